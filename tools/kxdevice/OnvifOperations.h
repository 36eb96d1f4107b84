// What an ONVIF operation works with, and the operations of each service
// (OnvifDevice.cpp, OnvifMedia.cpp, OnvifMedia2.cpp), which OnvifService
// dispatches by namespace and name.
#ifndef KXDEVICE_ONVIFOPERATIONS_H
#define KXDEVICE_ONVIFOPERATIONS_H

#include <chrono>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "OnvifTables.h"

namespace kxdevice {

// What the operations know of the server and the request.
struct OnvifContext {
    std::string baseUrl;  // "http://HOST:PORT", as the client reached the device
    bool media2 = true;   // false: the device has Media ver10 alone
    bool tokenAuth = true;
    bool digestAuth = false;
    std::chrono::system_clock::time_point now;  // the device's clock
    std::string model;
    std::string serial;
};

struct OnvifCall {
    pugi::xml_node request;  // the operation's element
    pugi::xml_node body;     // the reply's env:Body, which the operation fills
    OnvifTables& tables;
    const OnvifContext& context;
};

using OnvifHandler = void (*)(OnvifCall&);

struct OnvifOperation {
    const char* name;
    OnvifHandler handler;
    bool open = false;  // answered without authentication
};

// The services' paths and namespaces.
extern const char* const kDevicePath;  // "/onvif/device_service"
extern const char* const kMediaPath;
extern const char* const kMedia2Path;

const std::vector<OnvifOperation>& DeviceOperations();
const std::vector<OnvifOperation>& MediaOperations();
const std::vector<OnvifOperation>& Media2Operations();

}  // namespace kxdevice

#endif
