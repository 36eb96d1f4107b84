#include "discovery/Messages.h"

#include <sstream>

#include <pugixml.hpp>

namespace discovery {

namespace {

// The prefixes written for the types people know; others get t0, t1, ...
struct KnownPrefix {
    const char* ns;
    const char* prefix;
};
const KnownPrefix kTypePrefixes[] = {{ns::kNetwork, "dn"}, {ns::kDevice, "tds"}};

// One envelope under construction: s: SOAP 1.2, a: the version's
// addressing, d: its discovery namespace.
class Envelope {
public:
    Envelope(WsdVersion version, const char* action, const std::string& messageId) : m_names(NamesOf(version)) {
        pugi::xml_node envelope = m_doc.append_child("s:Envelope");
        envelope.append_attribute("xmlns:s") = ns::kSoap12;
        envelope.append_attribute("xmlns:a") = m_names.addressing;
        envelope.append_attribute("xmlns:d") = m_names.discovery;
        m_envelope = envelope;
        m_header = envelope.append_child("s:Header");
        m_body = envelope.append_child("s:Body");
        Header("a:Action", std::string(m_names.discovery) + "/" + action);
        Header("a:MessageID", messageId);
    }

    pugi::xml_node Header(const char* name, const std::string& text) {
        pugi::xml_node node = m_header.append_child(name);
        if (!text.empty()) node.text() = text.c_str();
        return node;
    }
    void Sequenced(const Sequence& sequence) {
        pugi::xml_node node = m_header.append_child("d:AppSequence");
        node.append_attribute("InstanceId") = sequence.instanceId;
        node.append_attribute("MessageNumber") = sequence.messageNumber;
    }
    pugi::xml_node Body(const char* name) { return m_body.append_child(name); }
    const WsdNames& Names() const { return m_names; }

    // "dn:NetworkVideoTransmitter tds:Device", their prefixes declared on the
    // envelope.
    std::string TypeList(const std::vector<QName>& types) {
        std::string list;
        int unknown = 0;
        for (const QName& type : types) {
            std::string prefix;
            for (const KnownPrefix& known : kTypePrefixes) {
                if (type.ns == known.ns) prefix = known.prefix;
            }
            if (prefix.empty()) prefix = "t" + std::to_string(unknown++);
            const std::string declaration = "xmlns:" + prefix;
            if (!m_envelope.attribute(declaration.c_str()))
                m_envelope.append_attribute(declaration.c_str()) = type.ns.c_str();
            list += (list.empty() ? "" : " ") + prefix + ":" + type.local;
        }
        return list;
    }

    std::string Text() const {
        std::ostringstream out;
        m_doc.save(out, "", pugi::format_raw);
        return out.str();
    }

private:
    const WsdNames& m_names;
    pugi::xml_document m_doc;
    pugi::xml_node m_envelope;
    pugi::xml_node m_header;
    pugi::xml_node m_body;
};

std::string Joined(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& word : words) text += (text.empty() ? "" : " ") + word;
    return text;
}

void Child(pugi::xml_node parent, const char* name, const std::string& text) {
    if (!text.empty()) parent.append_child(name).text() = text.c_str();
}

// The target's description inside a ProbeMatch or a Hello; a Bye carries
// its address alone.
void Describe(Envelope& envelope, pugi::xml_node parent, const Target& target, bool whole) {
    parent.append_child("a:EndpointReference").append_child("a:Address").text() = target.address.c_str();
    if (!whole) return;
    Child(parent, "d:Types", envelope.TypeList(target.types));
    Child(parent, "d:Scopes", Joined(target.scopes));
    Child(parent, "d:XAddrs", Joined(target.xaddrs));
    Child(parent, "d:MetadataVersion", std::to_string(target.metadataVersion));
}

std::string Announcement(WsdVersion version, const char* action, const std::string& messageId, const Target& target,
                         const Sequence& sequence) {
    Envelope envelope(version, action, messageId);
    envelope.Header("a:To", envelope.Names().multicastTo);
    envelope.Sequenced(sequence);
    Describe(envelope, envelope.Body((std::string("d:") + action).c_str()), target, std::string(action) == "Hello");
    return envelope.Text();
}

}  // namespace

QName VideoTransmitterType() { return QName{ns::kNetwork, "NetworkVideoTransmitter"}; }
QName DeviceType() { return QName{ns::kDevice, "Device"}; }

std::string ProbeMessage(WsdVersion version, const std::string& messageId, const std::vector<QName>& types) {
    Envelope envelope(version, "Probe", messageId);
    envelope.Header("a:ReplyTo", "").append_child("a:Address").text() = envelope.Names().anonymous;
    envelope.Header("a:To", envelope.Names().multicastTo);
    pugi::xml_node probe = envelope.Body("d:Probe");
    Child(probe, "d:Types", envelope.TypeList(types));
    return envelope.Text();
}

std::string ProbeMatchMessage(WsdVersion version, const std::string& messageId, const std::string& relatesTo,
                              const Target& target, const Sequence& sequence) {
    Envelope envelope(version, "ProbeMatches", messageId);
    envelope.Header("a:RelatesTo", relatesTo);
    envelope.Header("a:To", envelope.Names().anonymous);
    envelope.Sequenced(sequence);
    Describe(envelope, envelope.Body("d:ProbeMatches").append_child("d:ProbeMatch"), target, true);
    return envelope.Text();
}

std::string HelloMessage(WsdVersion version, const std::string& messageId, const Target& target,
                         const Sequence& sequence) {
    return Announcement(version, "Hello", messageId, target, sequence);
}

std::string ByeMessage(WsdVersion version, const std::string& messageId, const Target& target,
                       const Sequence& sequence) {
    return Announcement(version, "Bye", messageId, target, sequence);
}

}  // namespace discovery
