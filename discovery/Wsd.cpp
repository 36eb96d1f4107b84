#include "discovery/Wsd.h"

namespace discovery {

namespace {

const WsdNames kRows[] = {
    {WsdVersion::April2005, "http://schemas.xmlsoap.org/ws/2005/04/discovery",
     "http://schemas.xmlsoap.org/ws/2004/08/addressing", "urn:schemas-xmlsoap-org:ws:2005:04:discovery",
     "http://schemas.xmlsoap.org/ws/2004/08/addressing/role/anonymous"},
    {WsdVersion::Oasis11, "http://docs.oasis-open.org/ws-dd/ns/discovery/2009/01",
     "http://www.w3.org/2005/08/addressing", "urn:docs-oasis-open-org:ws-dd:ns:discovery:2009:01",
     "http://www.w3.org/2005/08/addressing/anonymous"},
};

}  // namespace

const WsdNames& NamesOf(WsdVersion version) {
    for (const WsdNames& names : kRows) {
        if (names.version == version) return names;
    }
    return kRows[0];
}

const WsdNames* VersionOfNamespace(const std::string& uri) {
    for (const WsdNames& names : kRows) {
        if (uri == names.discovery) return &names;
    }
    return nullptr;
}

}  // namespace discovery
