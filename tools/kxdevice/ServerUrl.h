// The URL of a served device as a client writes it: an IPv6 address in
// brackets ("http://[::1]:8080").
#ifndef KXDEVICE_SERVERURL_H
#define KXDEVICE_SERVERURL_H

#include <string>

namespace kxdevice {

std::string ServerUrl(const std::string& scheme, const std::string& address, int port);

}  // namespace kxdevice

#endif
