#include "ServerUrl.h"

namespace kxdevice {

std::string ServerUrl(const std::string& scheme, const std::string& address, int port) {
    const bool ipv6 = address.find(':') != std::string::npos && address.front() != '[';
    return scheme + "://" + (ipv6 ? "[" + address + "]" : address) + ":" + std::to_string(port);
}

}  // namespace kxdevice
