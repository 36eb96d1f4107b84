#include "SoapChannel.h"

#include "XmlNames.h"

namespace onvif {

const char* ServiceNamespace(Service service) {
    switch (service) {
        case Service::Device: return ns::kDevice;
        case Service::Media: return ns::kMedia;
        case Service::Media2: return ns::kMedia2;
    }
    return "";
}

}  // namespace onvif
