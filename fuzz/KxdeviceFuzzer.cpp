// kxdevice's request handler: the input is one HTTP request as the server
// hands it over. Its first line is the HTTP method and target, the next lines
// up to an empty one are headers ("Name: value"), the rest is the body.
// Requests go to a server with authentication and to one without, both
// with the control token "fuzz-token", so that inputs reach the control API
// and script faults, and to a server of the ONVIF face without WS-Security,
// so that SOAP inputs reach its operations. In a Digest Authorization header, the harness puts a
// nonce it has just been issued in place of the text NONCE and the right
// response in place of RESPONSE, so that inputs get past the authentication.
//
// The device is built once; each input gets new faults in front of it,
// nonces and handlers, and the device's tables are restored after an input
// that wrote them, so that every input runs on the same state and leaves nothing
// allocated behind (libFuzzer runs a costly leak check after an input that
// allocated more than it freed).
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "DigestAuth.h"
#include "FuzzCheck.h"
#include "OnvifService.h"
#include "RequestHandler.h"
#include "SimDevice.h"

using namespace kxdevice;

namespace {

const char kUser[] = "admin";
const char kRealm[] = "kxdevice";
const char kPassword[] = "fuzz-password";

// The device and what restores it: built once, as parsing the profile and
// building the device cost more than a request.
struct Device {
    Device()
        : profile(simdevice::CSimDevice::BuiltInProfile()), device(std::make_shared<simdevice::CSimDevice>(profile)) {}

    void Restore() {
        for (const Json::Value& channel : profile["channels"])
            device->SetTable(channel["channel"].asInt(), channel["table"]);
        written = false;
    }

    const Json::Value profile;
    std::shared_ptr<simdevice::CSimDevice> device;
    bool written = false;
};

Device& TheDevice() {
    static Device device;
    return device;
}

// One server of one input: the handler as kxdevice's main builds it.
struct Served {
    Served(bool withAuth, bool onvifFace) : faults(TheDevice().device) {
        Device& shared = TheDevice();
        std::string password = kPassword;
        if (withAuth) auth = std::make_unique<DigestAuth>(kUser, kRealm, password, std::chrono::seconds(300));
        HandlerSettings settings;
        settings.maxBody = 1 << 16;
        settings.controlToken = "fuzz-token";
        handler = std::make_unique<RequestHandler>(faults, faults, auth.get(), settings,
                                                   [&shared] { shared.written = true; });
        if (onvifFace) {
            OnvifSettings face;
            face.channels = shared.device->Channels();
            onvif = std::make_unique<OnvifService>(faults, faults, nullptr, face);
            handler->ServeOnvif(onvif.get());
        }
    }
    simdevice::CFaultyDevice faults;
    std::unique_ptr<DigestAuth> auth;
    std::unique_ptr<OnvifService> onvif;
    std::unique_ptr<RequestHandler> handler;
};

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// Fills in NONCE and RESPONSE of a Digest Authorization header.
void Sign(HttpRequest& request, DigestAuth& auth) {
    for (auto& header : request.headers) {
        if (header.first != "Authorization") continue;
        std::map<std::string, std::string> challenge;
        ParseDigestHeader(auth.Challenges(false).front(), challenge);
        ReplaceAll(header.second, "NONCE", challenge["nonce"]);
        std::map<std::string, std::string> f;
        if (header.second.find("RESPONSE") == std::string::npos || !ParseDigestHeader(header.second, f)) continue;
        const std::string algorithm = f.count("algorithm") != 0 ? f["algorithm"] : "MD5";
        if (algorithm != "SHA-256" && algorithm != "MD5") continue;
        const std::string ha1 = DigestHex(algorithm, f["username"] + ":" + f["realm"] + ":" + kPassword);
        const std::string ha2 = DigestHex(algorithm, request.method + ":" + f["uri"]);
        ReplaceAll(header.second, "RESPONSE",
                   DigestHex(algorithm, ha1 + ":" + f["nonce"] + ":" + f["nc"] + ":" + f["cnonce"] + ":auth:" + ha2));
    }
}

HttpRequest ParseInput(const std::string& input) {
    HttpRequest request;
    request.remoteAddr = "127.0.0.1";
    std::size_t at = input.find('\n');
    const std::string first = input.substr(0, at);
    const std::size_t space = first.find(' ');
    request.method = first.substr(0, space);
    request.target = space == std::string::npos ? "/jsonrpc" : first.substr(space + 1);
    request.path = request.target.substr(0, request.target.find('?'));
    while (at != std::string::npos) {
        const std::size_t next = input.find('\n', at + 1);
        const std::string line = input.substr(at + 1, next == std::string::npos ? std::string::npos : next - at - 1);
        at = next;
        if (line.empty()) break;
        const std::size_t colon = line.find(':');
        std::string value = colon == std::string::npos ? "" : line.substr(colon + 1);
        value.erase(0, value.find_first_not_of(' ') == std::string::npos ? value.size() : value.find_first_not_of(' '));
        request.headers.emplace_back(line.substr(0, colon), value);
    }
    if (at != std::string::npos) request.body = input.substr(at + 1);
    return request;
}

bool NoLineBreak(const std::string& text) { return text.find_first_of("\r\n") == std::string::npos; }

void Check(const HttpRequest& request, const HttpResponse& response, bool onvifFace) {
    const int s = response.status;
    FUZZ_CHECK(s == 200 || s == 400 || s == 401 || s == 403 || s == 404 || s == 405 || s == 413 || s == 500,
               std::to_string(s));
    for (const auto& header : response.headers)
        FUZZ_CHECK(NoLineBreak(header.first) && NoLineBreak(header.second), header.second);
    FUZZ_CHECK(response.holdMs >= 0 && response.holdMs <= simdevice::kMaxDelayMs + 10000,
               std::to_string(response.holdMs));
    // The ONVIF face answers its refusals as SOAP faults, not JSON.
    if (onvifFace) return;
    if (s != 200) {
        FUZZ_CHECK(response.delivery == Delivery::Send, request.target);
        FUZZ_CHECK(response.body.find("\"result\":false") != std::string::npos, response.body);
    }
    if (s == 401) FUZZ_CHECK(response.headers.size() == 2, "two challenges");
}

void Serve(bool withAuth, bool onvifFace, HttpRequest request) {
    Served served(withAuth, onvifFace);
    if (served.auth) Sign(request, *served.auth);
    // Several requests in a row, so that scripted faults act on the next one
    // and a signed request is sent again.
    for (int i = 0; i < 2; ++i) Check(request, served.handler->Handle(request), onvifFace);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const HttpRequest request = ParseInput(std::string(reinterpret_cast<const char*>(data), size));
    Serve(false, false, request);
    Serve(true, false, request);
    Serve(false, true, request);
    Device& device = TheDevice();
    if (device.written) device.Restore();
    return 0;
}
