#include "discovery/ProbeParser.h"

#include <algorithm>
#include <cctype>

#include "XmlNames.h"
#include "discovery/SoapReading.h"

namespace discovery {

namespace {

const std::size_t kMaxTerms = 32;
const std::size_t kMaxScope = 1024;

// The path of a scope with its last "/" gone, so that ".../name/x" and
// ".../name/x/" compare alike.
std::string WithoutSlash(std::string text) {
    if (!text.empty() && text.back() == '/') text.pop_back();
    return text;
}

// RFC 3986 matching as WS-Discovery uses it: the Probe's scope is the
// target's, or a leading part of it ending at a "/" of the target's path.
// Scheme and authority count in any letter case; this system's scopes keep
// them in lower case.
bool PrefixMatch(const std::string& wanted, const std::string& held) {
    const std::string want = WithoutSlash(wanted);
    const std::string have = WithoutSlash(held);
    if (have.size() < want.size()) return false;
    const bool same = std::equal(want.begin(), want.end(), have.begin(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    });
    return same && (have.size() == want.size() || have[want.size()] == '/');
}

// The rule a MatchBy names in either version: "rfc3986", "strcmp0" or
// another (which this system does not know).
std::string RuleOf(const std::string& matchBy) {
    if (matchBy.empty()) return "rfc3986";
    for (WsdVersion version : kVersions) {
        const std::string base = std::string(NamesOf(version).discovery) + "/";
        if (matchBy.compare(0, base.size(), base) == 0) return matchBy.substr(base.size());
    }
    return std::string();
}

bool ScopeMatches(const std::string& rule, const std::string& wanted, const std::string& held) {
    if (rule == "rfc3986") return PrefixMatch(wanted, held);
    if (rule == "strcmp0") return wanted == held;
    return false;
}

}  // namespace

bool ParseProbe(std::string_view datagram, ReceivedProbe& probe, std::size_t maxBytes) {
    if (datagram.size() > maxBytes) return false;
    ReadMessage message;
    if (!ReadEnvelope(datagram, message)) return false;
    if (!onvif::Is(message.operation, message.names->discovery, "Probe")) return false;
    probe.version = message.names->version;
    probe.messageId = HeaderText(message, "MessageID");
    if (probe.messageId.empty() || probe.messageId.size() > kMaxScope) return false;
    pugi::xml_node types = onvif::Child(message.operation, message.names->discovery, "Types");
    probe.types = QNames(types, kMaxTerms);
    pugi::xml_node scopes = onvif::Child(message.operation, message.names->discovery, "Scopes");
    probe.scopes = Words(onvif::Text(scopes), kMaxTerms, kMaxScope);
    probe.matchBy = onvif::Attribute(scopes, "MatchBy").value();
    return true;
}

bool Matches(const ReceivedProbe& probe, const Target& target) {
    for (const QName& type : probe.types) {
        if (std::find(target.types.begin(), target.types.end(), type) == target.types.end()) return false;
    }
    const std::string rule = RuleOf(probe.matchBy);
    for (const std::string& wanted : probe.scopes) {
        const bool held = std::any_of(target.scopes.begin(), target.scopes.end(),
                                      [&](const std::string& scope) { return ScopeMatches(rule, wanted, scope); });
        if (!held) return false;
    }
    return true;
}

}  // namespace discovery
