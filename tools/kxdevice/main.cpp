// kxdevice: a simulated video device served over HTTP, for trying clients
// against a device on the network, faults included.
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <pthread.h>
#include <sys/stat.h>

#include "DeviceAdapter.h"
#include "DigestAuth.h"
#include "Faults.h"
#include "HttpServer.h"
#include "Options.h"
#include "Random.h"
#include "RequestHandler.h"
#include "RequestLog.h"
#include "SimDevice.h"
#include "StateFile.h"

namespace {

const int kExitUsage = 2;

struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

std::string ReadFileText(const std::string& path, const std::string& what) {
    std::ifstream file(path, std::ios::binary);
    if (!file) throw UsageError("cannot read " + what + " " + path);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The password from the file, else from the environment; "" when neither
// gives one. A file's final line break is not part of it.
std::string ReadPassword(const kxdevice::ServerOptions& options) {
    std::string password;
    if (!options.passwordFile.empty()) {
        password = ReadFileText(options.passwordFile, "password file");
        while (!password.empty() && (password.back() == '\n' || password.back() == '\r')) password.pop_back();
    } else if (const char* env = std::getenv("KXDEVICE_PASSWORD")) {
        password = env;
    }
    unsetenv("KXDEVICE_PASSWORD");
    return password;
}

// The state of an earlier run, else the profile file, else the built-in camera.
std::shared_ptr<simdevice::CSimDevice> MakeDevice(const kxdevice::ServerOptions& options) {
    struct stat info {};
    std::string source = "the built-in profile";
    Json::Value profile;
    try {
        if (!options.state.empty() && stat(options.state.c_str(), &info) == 0) {
            source = "state file " + options.state;
            profile = simdevice::CSimDevice::ParseProfile(ReadFileText(options.state, "state file"));
        } else if (!options.profile.empty()) {
            source = "profile " + options.profile;
            profile = simdevice::CSimDevice::ParseProfile(ReadFileText(options.profile, "profile"));
        } else {
            profile = simdevice::CSimDevice::BuiltInProfile();
        }
        return std::make_shared<simdevice::CSimDevice>(profile);
    } catch (const std::invalid_argument& error) {
        throw UsageError(source + " is not a usable device profile: " + error.what());
    }
}

int Serve(const kxdevice::ServerOptions& options) {
    using namespace kxdevice;
    FaultTable faults;
    for (const std::string& text : options.faults) {
        try {
            faults.Add(ParseFault(text));
        } catch (const std::invalid_argument& error) {
            throw UsageError("bad --fault '" + text + "': " + error.what());
        }
    }
    std::unique_ptr<DigestAuth> auth;
    if (!options.noAuth) {
        std::string password = ReadPassword(options);
        if (password.empty())
            throw UsageError("no password: set KXDEVICE_PASSWORD or give --password-file FILE (or serve with --no-auth)");
        auth = std::make_unique<DigestAuth>(options.user, "kxdevice", password,
                                            std::chrono::seconds(options.nonceLifetime));
    }
    const std::shared_ptr<simdevice::CSimDevice> device = MakeDevice(options);
    const bool profileAdapts = device->GetBehaviour().adaptOutOfRange;
    std::unique_ptr<StateFile> state;
    if (!options.state.empty()) state = std::make_unique<StateFile>(options.state, device);

    DeviceAdapter adapter(device);
    HandlerSettings handlerSettings;
    handlerSettings.maxBody = options.maxBody;
    handlerSettings.controlToken = RandomHex(16);
    RequestLog log;
    RequestHandler handler(
        adapter, faults, auth.get(), handlerSettings,
        [&state] {
            if (!state) return;
            try {
                state->Save();
            } catch (const std::exception& error) {
                std::cerr << "kxdevice: " << error.what() << std::endl;
            }
        },
        [device, profileAdapts](bool adapt) {
            simdevice::Behaviour behaviour = device->GetBehaviour();
            behaviour.adaptOutOfRange = profileAdapts || adapt;
            device->SetBehaviour(behaviour);
        });

    ServerSettings serverSettings;
    serverSettings.address = options.listen;
    serverSettings.port = options.port;
    serverSettings.tlsCert = options.tlsCert;
    serverSettings.tlsKey = options.tlsKey;
    serverSettings.maxBody = options.maxBody;
    serverSettings.readTimeoutMs = options.readTimeoutMs;
    serverSettings.threads = options.threads;
    HttpServer server(serverSettings, handler, log);
    const int port = server.Bind();

    // SIGINT and SIGTERM go to one thread that stops the server; every other
    // thread, httplib's workers included, inherits the blocked mask.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
    std::thread stopper([&server, stopSignals] {
        int signal = 0;
        sigwait(&stopSignals, &signal);
        server.Stop();
    });

    const std::string scheme = options.tlsCert.empty() ? "http" : "https";
    std::cout << "listening on " << scheme << "://" << options.listen << ":" << port << "\n"
              << "control token " << handlerSettings.controlToken << std::endl;
    const bool served = server.Run();
    pthread_kill(stopper.native_handle(), SIGTERM);
    stopper.join();
    return served ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const kxdevice::ParsedOptions parsed = kxdevice::ParseOptions(argc, argv);
    if (parsed.exit) return parsed.status;
    try {
        return Serve(parsed.options);
    } catch (const UsageError& error) {
        std::cerr << "kxdevice: " << error.what() << std::endl;
        return kExitUsage;
    } catch (const std::exception& error) {
        std::cerr << "kxdevice: " << error.what() << std::endl;
        return 1;
    }
}
