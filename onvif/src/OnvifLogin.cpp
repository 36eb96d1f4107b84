// SdkLoginOnvif and SdkLoginOnvifWith: the device's clock, its services and
// the media service to use, then a login onto the ONVIF endpoint.
#include <memory>
#include <string>
#include <vector>

#include "DeviceNetSdkEndpoint.h"
#include "DeviceNetSdkOnvif.h"
#include "LoginAddress.h"
#include "OnvifEndpoint.h"
#include "OnvifLogins.h"
#include "XmlNames.h"

namespace {

using onvif::CSoapTransport;
using onvif::ServiceInfo;
using Clock = std::chrono::steady_clock;

// How long the whole login may take when it sets no cap: three or four
// operations, each a round trip or two with digest.
const int kLoginTimeoutMs = 10000;

// GetServices, or GetCapabilities from a device that answers GetServices
// with a fault or with something else than its services (old devices).
int LearnServices(CSoapTransport& transport, Clock::time_point deadline, std::vector<ServiceInfo>& services) {
    pugi::xml_document reply;
    pugi::xml_node body;
    int error =
        transport.Call(onvif::Service::Device, onvif::kGetServicesAction, onvif::kGetServices, deadline, reply, body);
    const bool unknown = error == SDK_ERR_SOAP_FAULT || error == SDK_ERR_HTTP_STATUS || error == SDK_ERR_BAD_REPLY;
    if (error == SDK_OK && onvif::ReadServices(body, services)) return SDK_OK;
    if (error != SDK_OK && !unknown) return error;
    error = transport.Call(onvif::Service::Device, onvif::kGetCapabilitiesAction, onvif::kGetCapabilities, deadline,
                           reply, body);
    if (error != SDK_OK) return error;
    return onvif::ReadCapabilities(body, services) ? SDK_OK : SDK_ERR_BAD_REPLY;
}

// The media service to use, and where the Device service really is.
int ChooseMedia(CSoapTransport& transport, const std::vector<ServiceInfo>& services, onvif::MediaVersion& version) {
    const std::string device = onvif::AddressOf(services, onvif::ns::kDevice);
    if (!device.empty()) transport.SetAddress(onvif::Service::Device, device);
    const std::optional<onvif::MediaVersion> media = onvif::PreferredMedia(services);
    if (!media) {
        devicenetsdk::RecordErrorDetail("the device offers neither Media2 nor Media");
        return SDK_ERR_NOT_SUPPORTED;
    }
    version = *media;
    const bool two = version == onvif::MediaVersion::Media2;
    transport.SetAddress(two ? onvif::Service::Media2 : onvif::Service::Media,
                         onvif::AddressOf(services, two ? onvif::ns::kMedia2 : onvif::ns::kMedia));
    return SDK_OK;
}

}  // namespace

extern "C" long SdkLoginOnvifWith(const char* host, int port, const char* user, const char* password,
                                  const SdkNetworkOptions* options) {
    const auto start = Clock::now();
    devicenetsdk::RecordErrorDetail("");
    SdkNetworkOptions way{};
    if (options != nullptr) way = *options;
    devicenetsdk::DeviceAddress address;
    if (!devicenetsdk::LoginAddressOf(host, port, way, address) || user == nullptr || password == nullptr) {
        return devicenetsdk::FailLogin(SDK_ERR_INVALID_ARGUMENT);
    }
    const devicenetsdk::CCallLimits limits(way.capTimeoutMs, way.deadlineMs, start);
    // The login has no caller's time-out of its own: the cap bounds it when
    // there is one.
    const devicenetsdk::CallBudget budget = way.capTimeoutMs > 0 ? limits.For(way.capTimeoutMs, SDK_LIMIT_CAP)
                                                                 : limits.For(kLoginTimeoutMs, SDK_LIMIT_CALL);
    devicenetsdk::RecordTimeoutLimit(budget.limit, budget.limitMs);
    if (budget.timeoutMs <= 0) return devicenetsdk::FailLogin(SDK_ERR_TIMEOUT);
    const Clock::time_point deadline = start + std::chrono::milliseconds(budget.timeoutMs);

    auto transport = std::make_unique<CSoapTransport>(address, user, password);
    std::vector<ServiceInfo> services;
    onvif::MediaVersion version = onvif::MediaVersion::Media2;
    int error = transport->LearnClock(deadline);
    if (error == SDK_OK) error = LearnServices(*transport, deadline, services);
    if (error == SDK_OK) error = ChooseMedia(*transport, services, version);
    if (error != SDK_OK) return devicenetsdk::FailLogin(error);

    auto endpoint = std::make_shared<onvif::COnvifEndpoint>(std::move(transport), version, std::move(services), limits);
    // A refusal here is the login's (some cameras answer GetServices to
    // anyone); another failure is left to the first call, which reads again.
    error = endpoint->Prepare(deadline);
    if (error == SDK_ERR_LOGIN_REFUSED) return devicenetsdk::FailLogin(error);
    devicenetsdk::RecordErrorDetail("");
    const long handle = SdkLoginEndpoint(endpoint);
    if (handle != 0) onvif::RememberLogin(handle, endpoint);
    return handle;
}

extern "C" long SdkLoginOnvif(const char* host, int port, const char* user, const char* password, int capTimeoutMs) {
    SdkNetworkOptions options{};
    options.capTimeoutMs = capTimeoutMs;
    return SdkLoginOnvifWith(host, port, user, password, &options);
}
