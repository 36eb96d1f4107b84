#include "device/OnvifConnection.h"

#include <sstream>

#include <json/reader.h>
#include <json/value.h>

#include "DeviceNetSdkOnvif.h"

namespace kxconfig {

namespace {

// What the SDK adds to this thread's last failure, or "".
std::string LastDetail() {
    char detail[512] = "";
    return SdkGetLastErrorDetail(detail, sizeof detail) > 0 ? std::string(detail) : std::string();
}

// A text the ONVIF login copies out, or "" when there is none.
template <typename Copy>
std::string Copied(Copy copy) {
    std::string text(64 * 1024, '\0');
    const int length = copy(&text[0], static_cast<int>(text.size()));
    text.resize(length > 0 ? static_cast<std::size_t>(length) : 0);
    return text;
}

std::string Member(const Json::Value& object, const char* name) {
    const Json::Value& value = object[name];
    return value.isString() ? value.asString() : std::string();
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty()) lines.push_back(line);
    }
    return lines;
}

}  // namespace

long OnvifConnection::LoginWith(const DeviceAddress& address, const std::string& user, const std::string& password,
                                const SdkNetworkOptions& options) const {
    return SdkLoginOnvifWith(address.host.c_str(), address.port, user.c_str(), password.c_str(), &options);
}

std::string OnvifConnection::Explain(int sdkError) const {
    const std::string& url = Address().url;
    switch (sdkError) {
        case SDK_ERR_SOAP_FAULT: {
            const std::string detail = LastDetail();
            return url + " refused the request (SOAP fault" + (detail.empty() ? "" : ": " + detail) + ")";
        }
        case SDK_ERR_REFUSED: {
            const std::string detail = LastDetail();
            return detail.empty() ? url + " refused the request" : detail;
        }
        case SDK_ERR_NOT_SUPPORTED: return url + " offers no ONVIF media service (Media or Media2)";
        default: return NetworkConnection::Explain(sdkError);
    }
}

std::vector<std::string> OnvifConnection::Services() const {
    const long handle = Handle();
    const std::string text = Copied([handle](char* out, int size) { return SdkOnvifServices(handle, out, size); });
    Json::Value services;
    std::string errors;
    std::istringstream in(text);
    if (text.empty() || !Json::parseFromStream(Json::CharReaderBuilder(), in, &services, &errors) ||
        !services.isArray()) {
        return {};
    }
    std::vector<std::string> lines;
    for (const Json::Value& service : services) {
        if (!service.isObject()) continue;
        const std::string version = Member(service, "version");
        lines.push_back(Member(service, "service") + (version.empty() ? "" : " " + version) + " at " +
                        Member(service, "address"));
    }
    return lines;
}

std::vector<std::string> OnvifConnection::TakeNotices() {
    const long handle = Handle();
    return Lines(Copied([handle](char* out, int size) { return SdkOnvifTakeWarnings(handle, out, size); }));
}

}  // namespace kxconfig
