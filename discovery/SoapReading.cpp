#include "discovery/SoapReading.h"

#include "XmlNames.h"

namespace discovery {

namespace {

const std::size_t kMaxQName = 256;

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

bool ReadEnvelope(std::string_view datagram, ReadMessage& message) {
    // No DOCTYPE is read: a datagram cannot declare entities of its own.
    const unsigned options = pugi::parse_default & ~pugi::parse_doctype;
    if (!message.doc.load_buffer(datagram.data(), datagram.size(), options)) return false;
    pugi::xml_node envelope = message.doc.document_element();
    const char* soap = nullptr;
    for (const char* uri : {ns::kSoap12, ns::kSoap11}) {
        if (onvif::Is(envelope, uri, "Envelope")) soap = uri;
    }
    if (soap == nullptr) return false;
    message.header = onvif::Child(envelope, soap, "Header");
    message.body = onvif::Child(envelope, soap, "Body");
    for (pugi::xml_node child : message.body.children()) {
        if (child.type() != pugi::node_element) continue;
        message.names = VersionOfNamespace(onvif::NamespaceOf(child));
        if (message.names != nullptr) {
            message.operation = child;
            return true;
        }
    }
    return false;
}

std::string HeaderText(const ReadMessage& message, const char* local) {
    for (WsdVersion version : kVersions) {
        const char* uri = NamesOf(version).addressing;
        pugi::xml_node node = onvif::Child(message.header, uri, local);
        if (node) return onvif::Text(node);
    }
    return std::string();
}

std::vector<std::string> Words(const std::string& text, std::size_t limit, std::size_t maxWord) {
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < text.size() && words.size() < limit) {
        while (i < text.size() && IsSpace(text[i])) ++i;
        const std::size_t start = i;
        while (i < text.size() && !IsSpace(text[i])) ++i;
        if (i > start && i - start <= maxWord) words.push_back(text.substr(start, i - start));
    }
    return words;
}

std::vector<QName> QNames(pugi::xml_node context, std::size_t limit) {
    std::vector<QName> names;
    for (const std::string& word : Words(onvif::Text(context), limit, kMaxQName)) {
        const std::size_t colon = word.find(':');
        const std::string prefix = colon == std::string::npos ? std::string() : word.substr(0, colon);
        const std::string local = colon == std::string::npos ? word : word.substr(colon + 1);
        names.push_back(QName{onvif::ResolvePrefix(context, prefix), local});
    }
    return names;
}

}  // namespace discovery
