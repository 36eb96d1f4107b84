// Elements matched by namespace URI and local name, never by prefix: devices
// write tt:, tr2:, ns1:, a default namespace or none of them, and the
// prefix a device picks means nothing.
#ifndef ONVIF_XMLNAMES_H
#define ONVIF_XMLNAMES_H

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

namespace onvif {

// The namespaces of the operations and types the endpoint reads and writes.
namespace ns {
inline constexpr const char* kSoap = "http://www.w3.org/2003/05/soap-envelope";
inline constexpr const char* kSoap11 = "http://schemas.xmlsoap.org/soap/envelope/";  // old devices' replies
inline constexpr const char* kSchema = "http://www.onvif.org/ver10/schema";
inline constexpr const char* kDevice = "http://www.onvif.org/ver10/device/wsdl";
inline constexpr const char* kMedia = "http://www.onvif.org/ver10/media/wsdl";
inline constexpr const char* kMedia2 = "http://www.onvif.org/ver20/media/wsdl";
inline constexpr const char* kError = "http://www.onvif.org/ver10/error";
inline constexpr const char* kSecurity =
    "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-secext-1.0.xsd";
inline constexpr const char* kUtility =
    "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-utility-1.0.xsd";
}  // namespace ns

// The part of a name after its prefix.
std::string_view LocalName(const char* name);

// The namespace URI of an element's or a QName text's prefix, resolved
// through the xmlns declarations in scope at `context`; "" when none is
// declared.
std::string ResolvePrefix(pugi::xml_node context, std::string_view prefix);

// The namespace URI of an element's name.
std::string NamespaceOf(pugi::xml_node element);

// Whether `element` is {ns}local.
bool Is(pugi::xml_node element, const char* ns, const char* local);

// The first child element {ns}local of `parent`, or an empty node.
pugi::xml_node Child(pugi::xml_node parent, const char* ns, const char* local);

// Every child element {ns}local of `parent`, in order.
std::vector<pugi::xml_node> Children(pugi::xml_node parent, const char* ns, const char* local);
// The first `limit` of them.
std::vector<pugi::xml_node> Children(pugi::xml_node parent, const char* ns, const char* local, std::size_t limit);

// An unqualified attribute by local name (ONVIF's attributes carry no
// namespace, but some devices prefix them anyway).
pugi::xml_attribute Attribute(pugi::xml_node element, const char* local);

// An element's text with the white space around it removed.
std::string Text(pugi::xml_node element);

// The prefix ("" for the default namespace) that names `uri` at `context`,
// or none when no declaration in scope does.
std::optional<std::string> PrefixFor(pugi::xml_node context, const char* uri);

// Copies `element` into `into` (emptied first) with every namespace
// declaration in scope at it written on the copy, so that the copy means
// the same when it is sent without the envelope it came in.
void CopyWithNamespaces(pugi::xml_node element, pugi::xml_document& into);

}  // namespace onvif

#endif
