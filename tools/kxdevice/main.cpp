// kxdevice: a simulated video device served over HTTP, for trying clients
// against a device on the network, faults included.
#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <thread>

#include <pthread.h>
#include <sys/stat.h>

#include "DeviceSelector.h"
#include "Discoverable.h"
#include "DigestAuth.h"
#include "HttpServer.h"
#include "RequestHandler.h"
#include "RequestLog.h"
#include "ServedDevice.h"
#include "ServerOptions.h"
#include "ServerUrl.h"
#include "SimDevice.h"
#include "StateFile.h"
#include "common/Files.h"
#include "common/ListenSocket.h"
#include "common/PasswordFile.h"
#include "common/RandomToken.h"
#include "common/StopSignals.h"

namespace {

const int kExitUsage = 2;

struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

std::string ReadFileText(const std::string& path, const std::string& what) {
    std::string text;
    std::string reason;
    if (!kxcommon::ReadRegularFile(path, kxcommon::kMaxInputBytes, text, reason)) {
        throw UsageError("cannot read " + what + " " + path + ": " + reason);
    }
    return text;
}

// The password of the file, else of the environment (kxcommon::TakePassword);
// "" when neither gives one.
std::string ReadPassword(const kxdevice::ServerOptions& options) {
    std::string password;
    std::string reason;
    if (!kxcommon::TakePassword(options.passwordFile, "KXDEVICE_PASSWORD", password, reason)) throw UsageError(reason);
    return password;
}

// The state of an earlier run, else the profile file, else the built-in camera.
std::shared_ptr<simdevice::CSimDevice> MakeDevice(const std::string& statePath, const std::string& profilePath) {
    struct stat info {};
    std::string source = "the built-in profile";
    Json::Value profile;
    try {
        if (!statePath.empty() && stat(statePath.c_str(), &info) == 0) {
            source = "state file " + statePath;
            profile = simdevice::CSimDevice::ParseProfile(ReadFileText(statePath, "state file"));
        } else if (!profilePath.empty()) {
            source = "profile " + profilePath;
            profile = simdevice::CSimDevice::ParseProfile(ReadFileText(profilePath, "profile"));
        } else {
            profile = simdevice::CSimDevice::BuiltInProfile();
        }
        return std::make_shared<simdevice::CSimDevice>(profile);
    } catch (const std::invalid_argument& error) {
        throw UsageError(source + " is not a usable device profile: " + error.what());
    }
}

// A setting for some of the devices ("7:..."), checked against their count.
kxdevice::Selected ForDevices(const std::string& text, int devices, const std::string& what) {
    try {
        kxdevice::Selected selected = kxdevice::SplitSelector(text);
        if (selected.devices.HighestNumber() > devices)
            throw std::invalid_argument("names device " + std::to_string(selected.devices.HighestNumber()) + " of " +
                                        std::to_string(devices));
        return selected;
    } catch (const std::invalid_argument& error) {
        throw UsageError("bad " + what + " '" + text + "': " + error.what());
    }
}

// The settings of device `number` (from 1) of the options' devices.
kxdevice::DeviceSettings SettingsOf(const kxdevice::ServerOptions& options, int number,
                                    const std::vector<kxdevice::Selected>& faults,
                                    const std::vector<kxdevice::Selected>& profiles, const std::string& password,
                                    const std::string& controlToken) {
    kxdevice::DeviceSettings settings;
    std::string profile = options.profile;
    for (const kxdevice::Selected& choice : profiles) {
        if (choice.devices.Selects(number, options.devices)) profile = choice.rest;
    }
    settings.model = MakeDevice(options.state, profile);
    // A write made from a reading that another client's write overtook is
    // refused, so that no client puts back what it did not read.
    simdevice::Behaviour behaviour = settings.model->GetBehaviour();
    behaviour.revisions = !options.noRevisions;
    settings.model->SetBehaviour(behaviour);
    for (const kxdevice::Selected& fault : faults) {
        if (fault.devices.Selects(number, options.devices))
            settings.faults.push_back(simdevice::ParseFault(fault.rest));
    }
    settings.user = options.user;
    settings.password = password;
    settings.noAuth = options.noAuth;
    settings.nonceLifetime = options.nonceLifetime;
    settings.statePath = options.state;
    settings.onvif = options.protocol == "onvif";
    kxdevice::ParseOnvifAuth(options.onvifAuth, settings.onvifSettings.auth);
    settings.onvifSettings.scheme = options.tlsCert.empty() ? "http" : "https";
    settings.onvifSettings.serial = kxdevice::DiscoveryName(options, number);
    settings.handler.maxBody = options.maxBody;
    settings.handler.controlToken = controlToken;
    settings.server.address = options.listen;
    settings.server.port = options.port == 0 ? 0 : options.port + number - 1;
    settings.server.tlsCert = options.tlsCert;
    settings.server.tlsKey = options.tlsKey;
    settings.server.maxBody = options.maxBody;
    settings.server.readTimeoutMs = options.readTimeoutMs;
    settings.server.threads = options.threads;
    // The device answers at once: a slow one's answer is held on a timer.
    settings.server.answersAtOnce = true;
    return settings;
}

// The kxconfig inventory of the devices: one row each, the password from
// kxdevice's own password file when it has one, else from the environment.
void WriteInventory(const kxdevice::ServerOptions& options, const std::string& scheme, const std::vector<int>& ports) {
    std::string passwordFile;
    if (!options.passwordFile.empty()) {
        char* absolute = realpath(options.passwordFile.c_str(), nullptr);
        passwordFile = absolute != nullptr ? absolute : options.passwordFile;
        std::free(absolute);
    }
    std::string text = "name,url,user,password_file\n";
    for (std::size_t i = 0; i < ports.size(); ++i) {
        text += kxdevice::DiscoveryName(options, static_cast<int>(i) + 1) + "," +
                kxdevice::ServerUrl(scheme, options.listen, ports[i]) + "," + options.user + "," + passwordFile + "\n";
    }
    std::string reason;
    if (!kxcommon::ReplaceFileText(options.inventoryOut, text, kxdevice::kTemporaryTag, reason)) {
        throw std::runtime_error("cannot write inventory " + options.inventoryOut + ": " + reason);
    }
}

// Many devices run many threads (each device's workers and listener): with
// the default stacks of several megabytes, a few hundred of them fill a
// 32-bit address space. Their work needs far less.
void SmallThreadStacks() {
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) return;
    if (pthread_attr_setstacksize(&attributes, 512 * 1024) == 0) pthread_setattr_default_np(&attributes);
    pthread_attr_destroy(&attributes);
}

int Serve(const kxdevice::ServerOptions& options) {
    using namespace kxdevice;
    if (options.port != 0 && options.port + options.devices - 1 > 65535)
        throw UsageError("--port " + std::to_string(options.port) + " leaves no room for " +
                         std::to_string(options.devices) + " devices");
    std::vector<Selected> faults;
    for (const std::string& text : options.faults) {
        faults.push_back(ForDevices(text, options.devices, "--fault"));
        try {
            simdevice::ParseFault(faults.back().rest);
        } catch (const std::invalid_argument& error) {
            throw UsageError("bad --fault '" + text + "': " + error.what());
        }
    }
    std::vector<Selected> profiles;
    for (const std::string& text : options.deviceProfiles) {
        profiles.push_back(ForDevices(text, options.devices, "--device-profile"));
        if (profiles.back().devices.HighestNumber() == 0 && profiles.back().rest == text)
            throw UsageError("bad --device-profile '" + text + "': expected SEL:FILE");
    }
    std::string password;
    if (!options.noAuth) {
        if (options.user.empty()) throw UsageError("--user needs a name: an empty one cannot log in");
        password = ReadPassword(options);
        if (password.empty())
            throw UsageError(
                "no password: set KXDEVICE_PASSWORD or give --password-file FILE (or serve with --no-auth)");
    }
    const std::string controlToken = kxcommon::RandomHex(16);
    if (options.devices > 1) SmallThreadStacks();
    RequestLog log;
    std::vector<std::unique_ptr<ServedDevice>> devices;
    for (int number = 1; number <= options.devices; ++number) {
        devices.push_back(
            std::make_unique<ServedDevice>(SettingsOf(options, number, faults, profiles, password, controlToken), log));
    }
    std::fill(password.begin(), password.end(), '\0');
    std::vector<int> ports;
    for (const auto& device : devices) ports.push_back(device->Bind());
    const std::string scheme = options.tlsCert.empty() ? "http" : "https";
    if (!options.inventoryOut.empty()) WriteInventory(options, scheme, ports);

    // Before the servers' threads start, which so inherit the blocked signals.
    kxcommon::StopSignals stopSignals;
    stopSignals.Watch([&devices] {
        for (const auto& device : devices) device->Stop();
    });

    // Its Hello goes out once the devices listen.
    std::unique_ptr<discovery::Responder> responder;
    if (options.discoverable) responder = StartDiscovery(options, ports);
    for (int port : ports) std::cout << "listening on " << ServerUrl(scheme, options.listen, port) << "\n";
    std::cout << "control token " << controlToken << std::endl;
    std::vector<std::thread> servers;
    std::vector<char> served(devices.size(), 0);
    for (std::size_t i = 1; i < devices.size(); ++i) {
        servers.emplace_back([&devices, &served, i] { served[i] = devices[i]->Run() ? 1 : 0; });
    }
    served[0] = devices[0]->Run() ? 1 : 0;
    for (std::thread& server : servers) server.join();
    if (responder) responder->Stop();
    return std::find(served.begin(), served.end(), 0) == served.end() ? 0 : 1;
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
    } catch (const kxcommon::PortInUseError& error) {
        std::cerr << "kxdevice: " << error.what() << std::endl;
        return kExitUsage;
    } catch (const std::exception& error) {
        std::cerr << "kxdevice: " << error.what() << std::endl;
        return 1;
    }
}
