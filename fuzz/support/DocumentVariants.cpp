#include "DocumentVariants.h"

#include <climits>
#include <map>

#include <json/json.h>

#include "BuiltInDevice.h"

namespace fuzzsupport {
namespace {

const ChannelDocuments& DocumentsOf(int channel) {
    for (const ChannelDocuments& c : BuiltInDocuments())
        if (c.channel == channel) return c;
    return BuiltInDocuments().front();
}

std::string Nested(const std::string& head, int depth, const std::string& tail) {
    return head + std::string(static_cast<std::size_t>(depth), '[') +
           std::string(static_cast<std::size_t>(depth), ']') + tail;
}

// The table with a "Pad" member that brings its reply to `length` bytes.
std::string PaddedConfigReply(const Json::Value& table, std::size_t length) {
    Json::Value padded = table;
    padded["Pad"] = "";
    const std::size_t base = ConfigReplyText(padded).size();
    padded["Pad"] = std::string(length > base ? length - base : 0, 'p');
    return ConfigReplyText(padded);
}

std::vector<std::string> MakeConfigVariants(int channel) {
    const Json::Value& own = DocumentsOf(channel).table;
    const std::string reply = ConfigReplyText(own);
    std::vector<std::string> v{reply, "", "null", "[1,2]", "{\"params\":{\"table\":{}}}"};

    Json::Value t = own;
    t["MainFormat"].resize(1);
    t.removeMember("ExtraFormat");
    v.push_back(ConfigReplyText(t));

    t = own;
    t["MainFormat"] = Json::Value(Json::objectValue);
    t["MainFormat"]["0"] = own["MainFormat"][0];
    t["ExtraFormat"] = "x";
    v.push_back(ConfigReplyText(t));

    t = own;
    for (const char* stream : {"MainFormat", "ExtraFormat"}) {
        Json::Value& e = t[stream][0];
        e["Video"]["FPS"] = "25";
        e["Video"]["Width"] = "1920";
        e["Video"]["Height"] = 1e10;
        e["Video"]["Compression"] = 5;
        e["Video"]["Profile"] = Json::Value(Json::arrayValue);
        e["Video"]["BitRateControl"] = Json::Value(Json::objectValue);
        e["Video"]["Quality"] = "4";
        e["Video"]["GOP"] = 2.5;
        e["Video"]["SVCTLayer"] = true;
        e["Audio"] = "none";
        e["AudioEnable"] = "yes";
        e["VideoEnable"] = Json::Value(Json::objectValue);
    }
    v.push_back(ConfigReplyText(t));

    v.push_back(reply.substr(0, reply.size() / 2));
    v.push_back(PaddedConfigReply(own, 11000));
    v.push_back(PaddedConfigReply(own, 10200));
    v.push_back(Nested("{\"params\":{\"table\":{\"MainFormat\":", 1200, "}}}"));
    {
        Json::Value doc;
        doc["params"]["table"] = own;
        v.push_back("/* device */\n" + doc.toStyledString() + "// end\n");
    }

    t = own;
    for (const char* stream : {"MainFormat", "ExtraFormat"}) {
        Json::Value& video = t[stream][0]["Video"];
        video["FPS"] = 1e308;
        video["Width"] = static_cast<Json::Int64>(INT_MIN) - 1;
        video["Height"] = static_cast<Json::Int64>(1) << 32;
        video["BitRate"] = static_cast<Json::Int64>(LLONG_MAX);
        video["SVCTLayer"] = static_cast<Json::UInt64>(ULLONG_MAX);
        video["Quality"] = -1;
        video["QualityRange"] = 1e-300;
        t[stream][0]["Audio"]["Frequency"] = -1e300;
    }
    v.push_back(ConfigReplyText(t));

    v.push_back(reply + std::string(1, '\0') + "{garbage");

    t = own;
    t["MainFormat"] = Json::Value(Json::arrayValue);
    t["MainFormat"].append(1);
    t["MainFormat"].append("x");
    t["MainFormat"].append(Json::Value());
    t["ExtraFormat"] = Json::Value(Json::arrayValue);
    t["ExtraFormat"].append(Json::Value(Json::arrayValue));
    t["ExtraFormat"].append(true);
    v.push_back(ConfigReplyText(t));

    v.push_back("{\"params\":{\"table\":[1]}}");
    v.push_back("{\"params\":\"table\"}");

    t = own;
    for (const char* stream : {"MainFormat", "ExtraFormat"}) {
        t[stream][0]["Video"] = Json::Value(Json::arrayValue);
        t[stream][0]["Audio"] = 7;
    }
    v.push_back(ConfigReplyText(t));
    return v;
}

std::vector<std::string> MakeCapsVariants(int channel) {
    const Json::Value& own = DocumentsOf(channel).caps;
    const std::string reply = CapsReplyText(own);
    std::vector<std::string> v{
        reply, "", "{}", "{\"params\":{\"caps\":[]}}", "{\"params\":{\"caps\":{}}}", "{\"params\":{\"caps\":\"x\"}}",
        "[1]"};

    Json::Value c = own;
    for (const char* stream : {"MainFormat", "ExtraFormat"}) {
        Json::Value& video = c[stream][0]["Video"];
        video["ResolutionTypes"] = Json::Value(Json::arrayValue);
        video["ResolutionTypes"].append(1);
        video["ResolutionTypes"].append(Json::Value());
        video["ResolutionTypes"].append(Json::Value(Json::objectValue));
        video["ResolutionTypes"].append("720P");
        video["CompressionTypes"] = Json::Value(Json::arrayValue);
        video["CompressionTypes"].append(Json::Value(Json::objectValue));
        video["CompressionTypes"].append("H.264");
        video["H264Profile"] = "High";
        video["BitRateOptions"] = Json::Value(Json::arrayValue);
        video["BitRateOptions"].append("a");
        video["BitRateOptions"].append("b");
        video["FPSMax"] = "30";
        video["IndividualResolution"] = Json::Value(Json::arrayValue);
        c[stream][0]["Audio"]["CompressionTypes"] = 5;
    }
    c["ExtraFormat"][1]["Video"]["IndividualResolution"]["H.264"] = "720P";
    c["ExtraFormat"][1]["Video"]["IndividualResolution"]["H.265"][0] = 1;
    v.push_back(CapsReplyText(c));

    c = own;
    for (int i = 0; i < 1500; ++i) c["MainFormat"][0]["Video"]["ResolutionTypes"].append("1920x1080");
    {
        Json::Value two;
        two["params"]["caps"].append(c);
        two["params"]["caps"].append(Json::Value(Json::objectValue));
        v.push_back(CompactJson(two));
    }

    c = own;
    c["Pad"] = std::string(33000, 'p');
    v.push_back(CapsReplyText(c));
    v.push_back(Nested("{\"params\":{\"caps\":", 1200, "}}"));

    c = own;
    for (const char* stream : {"MainFormat", "ExtraFormat"}) {
        Json::Value& video = c[stream][0]["Video"];
        video["FPSMax"] = 1e300;
        video["BitRateOptions"] = Json::Value(Json::arrayValue);
        video["BitRateOptions"].append(static_cast<Json::Int64>(INT_MIN) - 1);
        video["BitRateOptions"].append(1e20);
    }
    c["MainFormat"][1]["Video"]["FPSMax"] = -5;
    v.push_back(CapsReplyText(c));

    c = own;
    c["MainFormat"].resize(1);
    c.removeMember("ExtraFormat");
    v.push_back(CapsReplyText(c));

    v.push_back(reply + std::string(1, '\0') + "{garbage");
    return v;
}

}  // namespace

const std::vector<std::string>& ConfigReplyVariants(int channel) {
    static std::map<int, std::vector<std::string>> variants;
    auto it = variants.find(channel);
    if (it == variants.end()) it = variants.emplace(channel, MakeConfigVariants(channel)).first;
    return it->second;
}

const std::vector<std::string>& CapsReplyVariants(int channel) {
    static std::map<int, std::vector<std::string>> variants;
    auto it = variants.find(channel);
    if (it == variants.end()) it = variants.emplace(channel, MakeCapsVariants(channel)).first;
    return it->second;
}

}  // namespace fuzzsupport
