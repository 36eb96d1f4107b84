// The media client sending changed configurations back: whole, as the
// device gave them, with only the changed members rewritten, and with the
// namespaces they use declared in the request.
#include <algorithm>
#include <functional>
#include <sstream>

#include <gtest/gtest.h>

#include "ConfigReader.h"
#include "DeviceNetSdk.h"
#include "DeviceNetSdkOnvif.h"
#include "MediaClient.h"
#include "MediaFixtures.h"
#include "XmlNames.h"

using namespace onvif;
using namespace onvif_test;

namespace {

const auto kDeadline = std::chrono::steady_clock::now() + std::chrono::hours(1);

const char* ServiceOf(MediaVersion version) { return version == MediaVersion::Ver10 ? ns::kMedia : ns::kMedia2; }

// An element's attributes (declarations aside) and its content, as text.
std::string Canonical(pugi::xml_node element) {
    std::vector<std::string> attributes;
    for (pugi::xml_attribute attribute : element.attributes()) {
        const std::string name = attribute.name();
        if (name != "xmlns" && name.rfind("xmlns:", 0) != 0) attributes.push_back(name + "=" + attribute.value());
    }
    std::sort(attributes.begin(), attributes.end());
    std::ostringstream out;
    for (const std::string& attribute : attributes) out << attribute << " ";
    for (pugi::xml_node child : element.children()) child.print(out, "", pugi::format_raw);
    return out.str();
}

// The configuration element with `token` in a fixture, copied.
void FixtureElement(const std::string& path, const std::string& token, pugi::xml_document& into) {
    pugi::xml_document reply;
    const std::string text = ReadFixture(path);
    ASSERT_TRUE(reply.load_string(text.c_str())) << path;
    const pugi::xml_node found =
        reply.find_node([&](pugi::xml_node node) { return token == node.attribute("token").value(); });
    ASSERT_TRUE(found) << token;
    CopyWithNamespaces(found, into);
}

// Every element of `element` names a namespace that is declared where it is.
void ExpectNamespacesDeclared(pugi::xml_node element) {
    EXPECT_NE("", NamespaceOf(element)) << element.name();
    for (pugi::xml_node child : element.children()) {
        if (child.type() == pugi::node_element) ExpectNamespacesDeclared(child);
    }
}

class MediaApply : public ::testing::Test {
protected:
    void Open(const std::vector<std::string>& directories, MediaVersion version) {
        m_version = version;
        LoadDevice(channel, directories);
        client = std::make_unique<CMediaClient>(channel, version);
        ASSERT_EQ(SDK_OK, client->Read(media, kDeadline));
        channel.ClearRequests();
    }

    int Apply(const MediaChanges& changes) { return client->Apply(changes, kDeadline); }

    // The one request of `operation`, parsed on its own as the device
    // parses it, and its Configuration.
    pugi::xml_node Sent(const std::string& operation) {
        const auto requests = channel.RequestsOf(operation);
        EXPECT_EQ(1u, requests.size());
        if (requests.empty() || !m_sent.load_string(requests[0].body.c_str())) return pugi::xml_node();
        const pugi::xml_node root = m_sent.document_element();
        EXPECT_TRUE(Is(root, ServiceOf(m_version), operation.c_str())) << requests[0].body;
        const pugi::xml_node persistence = Child(root, ServiceOf(m_version), "ForcePersistence");
        if (m_version == MediaVersion::Ver10) {
            EXPECT_EQ("true", Text(persistence));
        } else {
            EXPECT_FALSE(persistence);
        }
        const pugi::xml_node configuration = Child(root, ServiceOf(m_version), "Configuration");
        EXPECT_TRUE(configuration) << requests[0].body;
        ExpectNamespacesDeclared(root);
        return configuration;
    }

    CScriptedSoapChannel channel;
    std::unique_ptr<CMediaClient> client;
    MediaSnapshot media;

private:
    MediaVersion m_version = MediaVersion::Media2;
    pugi::xml_document m_sent;
};

struct VideoCase {
    const char* name;
    std::vector<std::string> directories;
    MediaVersion version;
    const char* token;
    const char* fixture;  // where the configuration was read from
    std::function<void(VideoEncoderConfig&)> change;
    std::function<void(pugi::xml_node)> expected;  // the same change, made by hand on the element as read
};

pugi::xml_node Tt(pugi::xml_node parent, const char* local) { return Child(parent, ns::kSchema, local); }

const VideoCase kVideoCases[] = {
    {"media2 attributes stay attributes",
     {"media2"},
     MediaVersion::Media2,
     "VEC_1",
     "media2/GetVideoEncoderConfigurations.xml",
     [](VideoEncoderConfig& c) {
         c.govLength = 60;
         c.profile = "High";
         c.bitrateLimit = 2048;
     },
     [](pugi::xml_node e) {
         e.attribute("GovLength").set_value("60");
         e.attribute("Profile").set_value("High");
         Tt(Tt(e, "RateControl"), "BitrateLimit").text().set("2048");
     }},
    {"media2 elements stay elements",
     {"media2", "media2-ns1"},
     MediaVersion::Media2,
     "VEC_1",
     "media2-ns1/GetVideoEncoderConfigurations.xml",
     [](VideoEncoderConfig& c) {
         c.govLength = 60;
         c.constantBitRate = true;
     },
     [](pugi::xml_node e) {
         Tt(e, "GovLength").text().set("60");
         Tt(Tt(e, "RateControl"), "ConstantBitRate").text().set("true");
     }},
    {"media2 members the device left out are added where the schema puts them",
     {"media2", "media2-each"},
     MediaVersion::Media2,
     "VEC_1",
     "media2-each/GetVideoEncoderConfigurations.xml",
     [](VideoEncoderConfig& c) {
         c.govLength = 32;
         c.profile = "High";
         c.hasRateControl = true;
         c.frameRateLimit = 12.5;
         c.bitrateLimit = kNoBitrateLimit;
     },
     [](pugi::xml_node e) {
         e.append_attribute("GovLength") = "32";
         e.append_attribute("Profile") = "High";
         pugi::xml_node rate = e.insert_child_before("RateControl", Tt(e, "Quality"));
         rate.append_attribute("xmlns") = ns::kSchema;
         rate.append_child("FrameRateLimit").text().set("12.5");
         rate.append_child("BitrateLimit").text().set("2147483647");
     }},
    {"media2 default namespaces",
     {"media2", "media2-default"},
     MediaVersion::Media2,
     "VEC_3",
     "media2-default/GetVideoEncoderConfigurations.xml",
     [](VideoEncoderConfig& c) { c.quality = 7; },
     [](pugi::xml_node e) { Tt(e, "Quality").text().set("7"); }},
    {"ver10 a new encoding's section goes before Multicast, which stays with SessionTimeout",
     {"ver10"},
     MediaVersion::Ver10,
     "VEC_2",
     "ver10/GetProfiles.xml",
     [](VideoEncoderConfig& c) {
         c.encoding = "H264";
         c.govLength = 30;
         c.profile = "Baseline";
     },
     [](pugi::xml_node e) {
         Tt(e, "Encoding").text().set("H264");
         pugi::xml_node h264 = e.insert_child_before("tt:H264", Tt(e, "Multicast"));
         h264.append_child("tt:GovLength").text().set("30");
         h264.append_child("tt:H264Profile").text().set("Baseline");
     }},
    {"ver10 prefixes of the SOAP 1.1 envelope",
     {"ver10", "ver10-ns1"},
     MediaVersion::Ver10,
     "VEC_3",
     "ver10-ns1/GetProfiles.xml",
     [](VideoEncoderConfig& c) {
         c.resolution = {320, 240};
         c.profile = "Simple";
     },
     [](pugi::xml_node e) {
         Tt(Tt(e, "Resolution"), "Width").text().set("320");
         Tt(Tt(e, "Resolution"), "Height").text().set("240");
         Tt(Tt(e, "MPEG4"), "Mpeg4Profile").text().set("SP");
     }},
};

}  // namespace

TEST_F(MediaApply, VideoConfigurationsGoBackWholeWithOnlyTheChangesRewritten) {
    for (const VideoCase& c : kVideoCases) {
        SCOPED_TRACE(c.name);
        channel = CScriptedSoapChannel();
        Open(c.directories, c.version);
        VideoEncoderConfig now = media.videoConfigs.at(c.token);
        c.change(now);
        MediaChanges changes;
        changes.video.push_back(now);
        ASSERT_EQ(SDK_OK, Apply(changes));

        const pugi::xml_node sent = Sent("SetVideoEncoderConfiguration");
        ASSERT_TRUE(sent);
        pugi::xml_document expected;
        FixtureElement(c.fixture, c.token, expected);
        c.expected(expected.document_element());
        EXPECT_EQ(Canonical(expected.document_element()), Canonical(sent));
        VideoEncoderConfig reread;
        ASSERT_TRUE(ReadVideoConfig(sent, c.version, reread));
        EXPECT_EQ(Describe(now), Describe(reread));
    }
}

// What was sent is what the next change starts from.
TEST_F(MediaApply, ASecondCommitStartsFromTheFirst) {
    Open({"media2"}, MediaVersion::Media2);
    VideoEncoderConfig now = media.videoConfigs.at("VEC_1");
    now.govLength = 60;
    MediaChanges changes;
    changes.video.push_back(now);
    ASSERT_EQ(SDK_OK, Apply(changes));
    channel.ClearRequests();
    ASSERT_EQ(SDK_OK, Apply(changes));
    EXPECT_STREQ("60", Sent("SetVideoEncoderConfiguration").attribute("GovLength").value());
}

TEST_F(MediaApply, AudioConfigurationsNameTheirEncodingAsTheVersionDoes) {
    Open({"ver10"}, MediaVersion::Ver10);
    AudioEncoderConfig now = media.audioConfigs.at("AEC_1");
    now.encoding = "MP4A-LATM";
    now.sampleRate = 16;
    MediaChanges changes;
    changes.audio.push_back(now);
    ASSERT_EQ(SDK_OK, Apply(changes));
    const pugi::xml_node sent = Sent("SetAudioEncoderConfiguration");
    EXPECT_EQ("AAC", Text(Child(sent, ns::kSchema, "Encoding")));
    EXPECT_EQ("16", Text(Child(sent, ns::kSchema, "SampleRate")));
    EXPECT_EQ("PT60S", Text(Child(sent, ns::kSchema, "SessionTimeout")));
    EXPECT_TRUE(Child(sent, ns::kSchema, "Multicast"));

    // ver10 has no name for L16: nothing is sent.
    channel.ClearRequests();
    changes.audio[0].encoding = "L16";
    EXPECT_EQ(SDK_ERR_INVALID_ARGUMENT, Apply(changes));
    EXPECT_TRUE(channel.Requests().empty());
}

TEST_F(MediaApply, Media2AudioConfiguration) {
    Open({"media2"}, MediaVersion::Media2);
    AudioEncoderConfig now = media.audioConfigs.at("AEC_2");
    now.bitrate = 128;
    MediaChanges changes;
    changes.audio.push_back(now);
    ASSERT_EQ(SDK_OK, Apply(changes));
    const pugi::xml_node sent = Sent("SetAudioEncoderConfiguration");
    EXPECT_EQ("128", Text(Child(sent, ns::kSchema, "Bitrate")));
    EXPECT_EQ("MP4A-LATM", Text(Child(sent, ns::kSchema, "Encoding")));
}

TEST_F(MediaApply, AudioAddedToAndRemovedFromProfiles) {
    struct Case {
        MediaVersion version;
        const char* directory;
        const char* add;
        std::vector<const char*> addMembers;
        const char* remove;
        std::vector<const char*> removeMembers;
    };
    const Case cases[] = {
        {MediaVersion::Ver10,
         "ver10",
         "AddAudioEncoderConfiguration",
         {"ProfileToken>Profile_2<", "ConfigurationToken>AEC_2<"},
         "RemoveAudioEncoderConfiguration",
         {"ProfileToken>Profile_1<"}},
        {MediaVersion::Media2,
         "media2",
         "AddConfiguration",
         {"ProfileToken>Profile_2<", "Type>AudioEncoder<", "Token>AEC_2<"},
         "RemoveConfiguration",
         {"ProfileToken>Profile_1<", "Type>AudioEncoder<"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.add);
        channel = CScriptedSoapChannel();
        Open({c.directory}, c.version);
        MediaChanges changes;
        changes.addAudio.push_back({"Profile_2", "AEC_2"});
        changes.removeAudio.push_back("Profile_1");
        ASSERT_EQ(SDK_OK, Apply(changes));
        ASSERT_EQ(2u, channel.Requests().size());
        EXPECT_EQ(c.add, channel.Requests()[0].operation);
        EXPECT_EQ(c.remove, channel.Requests()[1].operation);
        for (const char* member : c.addMembers) {
            EXPECT_NE(std::string::npos, channel.Requests()[0].body.find(member)) << channel.Requests()[0].body;
        }
        for (const char* member : c.removeMembers) {
            EXPECT_NE(std::string::npos, channel.Requests()[1].body.find(member)) << channel.Requests()[1].body;
        }
    }
}

TEST_F(MediaApply, StopsAtTheFirstError) {
    Open({"media2"}, MediaVersion::Media2);
    MediaChanges changes;
    changes.video.push_back(media.videoConfigs.at("VEC_1"));
    changes.video.push_back(media.videoConfigs.at("VEC_2"));
    changes.addAudio.push_back({"Profile_2", "AEC_2"});
    channel.Fail("SetVideoEncoderConfiguration", SDK_ERR_SOAP_FAULT);
    EXPECT_EQ(SDK_ERR_SOAP_FAULT, Apply(changes));
    EXPECT_EQ(1u, channel.Requests().size());

    // A configuration the last reading did not give.
    channel.ClearRequests();
    MediaChanges unknown;
    unknown.video.push_back(media.videoConfigs.at("VEC_1"));
    unknown.video[0].token = "VEC_9";
    EXPECT_EQ(SDK_ERR_INVALID_ARGUMENT, Apply(unknown));
    EXPECT_TRUE(channel.Requests().empty());
}
