// The Device service (devicemgmt.wsdl): the clock, the services and their
// addresses, the capabilities, the device's identity.
#include <ctime>

#include "OnvifOperations.h"
#include "OnvifSoap.h"
#include "XmlNames.h"

namespace kxdevice {

const char* const kDevicePath = "/onvif/device_service";
const char* const kMediaPath = "/onvif/media_service";
const char* const kMedia2Path = "/onvif/media2_service";

namespace {

// The ONVIF version the services follow, as GetServices reports it.
const int kVersionMajor = 2;
const int kVersionMinor = 60;

void AddDateTime(pugi::xml_node parent, const char* name, const std::tm& parts) {
    pugi::xml_node dateTime = parent.append_child(name);
    pugi::xml_node time = dateTime.append_child("tt:Time");
    Add(time, "tt:Hour", parts.tm_hour);
    Add(time, "tt:Minute", parts.tm_min);
    Add(time, "tt:Second", parts.tm_sec);
    pugi::xml_node date = dateTime.append_child("tt:Date");
    Add(date, "tt:Year", parts.tm_year + 1900);
    Add(date, "tt:Month", parts.tm_mon + 1);
    Add(date, "tt:Day", parts.tm_mday);
}

void GetSystemDateAndTime(OnvifCall& call) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(call.context.now);
    std::tm parts{};
    gmtime_r(&seconds, &parts);
    pugi::xml_node info =
        call.body.append_child("tds:GetSystemDateAndTimeResponse").append_child("tds:SystemDateAndTime");
    Add(info, "tt:DateTimeType", "Manual");
    Add(info, "tt:DaylightSavings", "false");
    Add(info.append_child("tt:TimeZone"), "tt:TZ", "UTC0");
    AddDateTime(info, "tt:UTCDateTime", parts);
    AddDateTime(info, "tt:LocalDateTime", parts);
}

void AddVersion(pugi::xml_node parent) {
    pugi::xml_node version = parent.append_child("tds:Version");
    Add(version, "tt:Major", kVersionMajor);
    Add(version, "tt:Minor", kVersionMinor);
}

void AddService(pugi::xml_node response, const char* ns, const std::string& address, pugi::xml_node* capabilities) {
    pugi::xml_node service = response.append_child("tds:Service");
    Add(service, "tds:Namespace", ns);
    Add(service, "tds:XAddr", address);
    if (capabilities != nullptr) *capabilities = service.append_child("tds:Capabilities");
    AddVersion(service);
}

void GetServices(OnvifCall& call) {
    const bool include = onvif::Text(onvif::Child(call.request, onvif::ns::kDevice, "IncludeCapability")) == "true";
    pugi::xml_node response = call.body.append_child("tds:GetServicesResponse");
    const std::string& base = call.context.baseUrl;
    const int profiles = 2 * call.tables.ChannelCount();
    pugi::xml_node capabilities;
    AddService(response, onvif::ns::kDevice, base + kDevicePath, include ? &capabilities : nullptr);
    if (include) {
        pugi::xml_node device = capabilities.append_child("tds:Capabilities");
        pugi::xml_node security = device.append_child("tds:Security");
        security.append_attribute("UsernameToken") = call.context.tokenAuth;
        security.append_attribute("HttpDigest") = call.context.digestAuth;
    }
    AddService(response, onvif::ns::kMedia, base + kMediaPath, include ? &capabilities : nullptr);
    if (include) {
        pugi::xml_node media = capabilities.append_child("trt:Capabilities");
        media.append_child("trt:ProfileCapabilities").append_attribute("MaximumNumberOfProfiles") = profiles;
        media.append_child("trt:StreamingCapabilities").append_attribute("RTP_RTSP_TCP") = true;
    }
    if (!call.context.media2) return;
    AddService(response, onvif::ns::kMedia2, base + kMedia2Path, include ? &capabilities : nullptr);
    if (include) {
        pugi::xml_node media2 = capabilities.append_child("tr2:Capabilities");
        media2.append_child("tr2:ProfileCapabilities").append_attribute("MaximumNumberOfProfiles") = profiles;
        media2.append_child("tr2:StreamingCapabilities").append_attribute("RTSPStreaming") = true;
    }
}

void GetCapabilities(OnvifCall& call) {
    bool device = false;
    bool media = false;
    const std::vector<pugi::xml_node> categories = onvif::Children(call.request, onvif::ns::kDevice, "Category");
    for (pugi::xml_node category : categories) {
        const std::string name = onvif::Text(category);
        device = device || name == "All" || name == "Device";
        media = media || name == "All" || name == "Media";
        if (name != "All" && name != "Device" && name != "Media")
            throw SoapError(
                SoapFault{false, {"ter:ActionNotSupported", "ter:NoSuchService"}, "no " + name + " service"});
    }
    if (categories.empty()) device = media = true;
    pugi::xml_node capabilities =
        call.body.append_child("tds:GetCapabilitiesResponse").append_child("tds:Capabilities");
    if (device) Add(capabilities.append_child("tt:Device"), "tt:XAddr", call.context.baseUrl + kDevicePath);
    if (!media) return;
    pugi::xml_node section = capabilities.append_child("tt:Media");
    Add(section, "tt:XAddr", call.context.baseUrl + kMediaPath);
    pugi::xml_node streaming = section.append_child("tt:StreamingCapabilities");
    Add(streaming, "tt:RTPMulticast", "false");
    Add(streaming, "tt:RTP_TCP", "true");
    Add(streaming, "tt:RTP_RTSP_TCP", "true");
}

void GetDeviceInformation(OnvifCall& call) {
    pugi::xml_node response = call.body.append_child("tds:GetDeviceInformationResponse");
    Add(response, "tds:Manufacturer", "kxdevice");
    Add(response, "tds:Model", call.context.model);
    Add(response, "tds:FirmwareVersion", "1.0");
    Add(response, "tds:SerialNumber", call.context.serial);
    Add(response, "tds:HardwareId", "kxdevice-sim");
}

}  // namespace

const std::vector<OnvifOperation>& DeviceOperations() {
    static const std::vector<OnvifOperation> operations = {
        {"GetSystemDateAndTime", GetSystemDateAndTime, true},
        {"GetServices", GetServices},
        {"GetCapabilities", GetCapabilities},
        {"GetDeviceInformation", GetDeviceInformation},
    };
    return operations;
}

}  // namespace kxdevice
