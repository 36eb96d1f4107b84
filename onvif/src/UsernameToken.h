// WS-Security's UsernameToken with a PasswordDigest, as ONVIF devices take
// it: Base64(SHA-1(nonce + created + password)), with a fresh 16-byte nonce
// and the creation time on the device's clock.
#ifndef ONVIF_USERNAMETOKEN_H
#define ONVIF_USERNAMETOKEN_H

#include <chrono>
#include <string>

namespace onvif {

// Base64 of `bytes`.
std::string Base64(const std::string& bytes);

// Base64(SHA-1(nonce + created + password)); `nonce` as raw bytes.
std::string PasswordDigest(const std::string& nonce, const std::string& created, const std::string& password);

// xs:dateTime in UTC with milliseconds: "2024-05-01T12:00:00.250Z".
std::string XsDateTime(std::chrono::system_clock::time_point when);

// The wsse:Security header element, with its own namespace declarations,
// for `user` at `deviceNow`. Empty when no random nonce could be made.
std::string SecurityHeader(const std::string& user, const std::string& password,
                           std::chrono::system_clock::time_point deviceNow);

// `text` with &, <, >, " and ' escaped, for element text and attributes.
std::string XmlEscape(const std::string& text);

}  // namespace onvif

#endif
