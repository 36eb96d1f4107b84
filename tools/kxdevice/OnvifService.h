// The ONVIF face of a simulated device: SOAP requests at the Device, Media
// ver10 and Media2 service paths, dispatched by namespace and operation
// name through one table, authenticated (WS-Security UsernameToken, HTTP
// Digest, or both), and answered from the device's tables through its
// fault wrapper, whose ONVIF kinds (clock-skew, soap-fault, no-media2) it
// carries out itself.
#ifndef KXDEVICE_ONVIFSERVICE_H
#define KXDEVICE_ONVIFSERVICE_H

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "OnvifSecurity.h"
#include "OnvifSoap.h"
#include "RequestHandler.h"
#include "SimDevice.h"

namespace kxdevice {

enum class OnvifAuth { Token, Digest, Both };

// Parses "token", "digest", "both"; false for anything else.
bool ParseOnvifAuth(const std::string& text, OnvifAuth& auth);

struct OnvifSettings {
    OnvifAuth auth = OnvifAuth::Token;
    std::string scheme = "http";
    std::string model;
    std::string serial;
    std::vector<int> channels;  // the device's channel numbers
};

// A SOAP request above this size is refused (413): ONVIF requests are a few
// kilobytes.
constexpr std::size_t kMaxSoapBytes = 64 * 1024;

class OnvifService {
public:
    // `tokens` null serves without WS-Security (as --no-auth does); the
    // Digest check is the JSON face's, handed in by the request handler.
    OnvifService(simdevice::IDevice& device, simdevice::CFaultyDevice& faults,
                 std::unique_ptr<UsernameTokenCheck> tokens, OnvifSettings settings);

    // Whether `path` is one of the services' paths.
    static bool Serves(const std::string& path);

    using DigestCheck = std::function<std::unique_ptr<HttpResponse>(const HttpRequest&)>;
    // Serves one request; never throws. `digest` refuses a request without
    // a right HTTP Digest login (null when it may go on).
    HttpResponse Handle(const HttpRequest& request, const DigestCheck& digest, const std::function<void()>& onCommit);

private:
    struct Faults;
    Faults OnvifFaults() const;
    std::unique_ptr<HttpResponse> Refused(const HttpRequest& request, const SoapRequest& soap,
                                          const DigestCheck& digest, std::chrono::system_clock::time_point now);

    simdevice::IDevice& m_device;
    simdevice::CFaultyDevice& m_faults;
    std::unique_ptr<UsernameTokenCheck> m_tokens;
    OnvifSettings m_settings;
};

}  // namespace kxdevice

#endif
