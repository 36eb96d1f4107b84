// ONVIF's scopes: onvif://www.onvif.org/KIND/VALUE, the value percent-encoded.
#ifndef DISCOVERY_SCOPES_H
#define DISCOVERY_SCOPES_H

#include <string>
#include <vector>

namespace discovery {

// The decoded value of the first scope of `kind` ("name", "hardware",
// "location"), or "" when there is none. Bytes that decode to control
// characters are left encoded.
std::string ScopeValue(const std::vector<std::string>& scopes, const std::string& kind);

// The scope of `kind` holding `value`, percent-encoded.
std::string MakeScope(const std::string& kind, const std::string& value);

std::string PercentDecoded(const std::string& text);

}  // namespace discovery

#endif
