#include "XmlNames.h"

#include <cstring>

namespace onvif {

namespace {

std::string_view PrefixOf(const char* name) {
    const char* colon = std::strchr(name, ':');
    return colon ? std::string_view(name, static_cast<std::size_t>(colon - name)) : std::string_view();
}

bool IsDeclaration(const char* name) { return std::strcmp(name, "xmlns") == 0 || std::strncmp(name, "xmlns:", 6) == 0; }

std::string_view DeclaredPrefix(const char* name) {
    return name[5] == ':' ? std::string_view(name + 6) : std::string_view();
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

std::string_view LocalName(const char* name) {
    const char* colon = std::strchr(name, ':');
    return colon ? std::string_view(colon + 1) : std::string_view(name);
}

std::string ResolvePrefix(pugi::xml_node context, std::string_view prefix) {
    const std::string attribute = prefix.empty() ? std::string("xmlns") : "xmlns:" + std::string(prefix);
    for (pugi::xml_node node = context; node; node = node.parent()) {
        if (node.type() != pugi::node_element) {
            continue;
        }
        if (pugi::xml_attribute declared = node.attribute(attribute.c_str())) {
            return declared.value();
        }
    }
    return std::string();
}

std::string NamespaceOf(pugi::xml_node element) { return ResolvePrefix(element, PrefixOf(element.name())); }

bool Is(pugi::xml_node element, const char* ns, const char* local) {
    return element.type() == pugi::node_element && LocalName(element.name()) == local && NamespaceOf(element) == ns;
}

pugi::xml_node Child(pugi::xml_node parent, const char* ns, const char* local) {
    for (pugi::xml_node child : parent.children()) {
        if (Is(child, ns, local)) {
            return child;
        }
    }
    return pugi::xml_node();
}

std::vector<pugi::xml_node> Children(pugi::xml_node parent, const char* ns, const char* local) {
    return Children(parent, ns, local, static_cast<std::size_t>(-1));
}

std::vector<pugi::xml_node> Children(pugi::xml_node parent, const char* ns, const char* local, std::size_t limit) {
    std::vector<pugi::xml_node> found;
    for (pugi::xml_node child : parent.children()) {
        if (found.size() >= limit) {
            break;
        }
        if (Is(child, ns, local)) {
            found.push_back(child);
        }
    }
    return found;
}

pugi::xml_attribute Attribute(pugi::xml_node element, const char* local) {
    if (pugi::xml_attribute plain = element.attribute(local)) {
        return plain;
    }
    for (pugi::xml_attribute attribute : element.attributes()) {
        const std::string_view prefix = PrefixOf(attribute.name());
        if (!prefix.empty() && prefix != "xmlns" && LocalName(attribute.name()) == local) {
            return attribute;
        }
    }
    return pugi::xml_attribute();
}

std::string Text(pugi::xml_node element) {
    std::string_view text = element.text().get();
    while (!text.empty() && IsSpace(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsSpace(text.back())) {
        text.remove_suffix(1);
    }
    return std::string(text);
}

std::optional<std::string> PrefixFor(pugi::xml_node context, const char* uri) {
    for (pugi::xml_node node = context; node; node = node.parent()) {
        for (pugi::xml_attribute attribute : node.attributes()) {
            if (!IsDeclaration(attribute.name()) || std::strcmp(attribute.value(), uri) != 0) {
                continue;
            }
            // A nearer declaration of the same prefix may hide this one.
            const std::string prefix(DeclaredPrefix(attribute.name()));
            if (ResolvePrefix(context, prefix) == uri) {
                return prefix;
            }
        }
    }
    return std::nullopt;
}

void CopyWithNamespaces(pugi::xml_node element, pugi::xml_document& into) {
    into.reset();
    pugi::xml_node copy = into.append_copy(element);
    for (pugi::xml_node node = element.parent(); node; node = node.parent()) {
        for (pugi::xml_attribute attribute : node.attributes()) {
            // The nearest declaration of a prefix is the one in scope.
            if (IsDeclaration(attribute.name()) && !copy.attribute(attribute.name())) {
                copy.append_attribute(attribute.name()) = attribute.value();
            }
        }
    }
}

}  // namespace onvif
