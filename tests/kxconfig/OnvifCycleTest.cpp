// kxconfig on an ONVIF camera: kxdevice's ONVIF face (Media2, and the
// Media service alone) against its JSON face. Every item that ONVIF can
// express goes through the same set, commit and read-back on both faces with
// the same outcome; what ONVIF cannot express is refused in words; a
// camera's clock an hour off, a wrong password and the ONVIF faults end as
// a user would expect.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "KxconfigRun.h"
#include "KxdeviceProcess.h"

namespace {

using kxtest::At;
using kxtest::Kxconfig;
using kxtest::KxdeviceProcess;
using kxtest::Outcome;
using Args = std::vector<std::string>;

// KXCONFIG_PASSWORD for the runs in its scope.
class Password {
public:
    explicit Password(const char* value) { setenv("KXCONFIG_PASSWORD", value, 1); }
    ~Password() { unsetenv("KXCONFIG_PASSWORD"); }
};

Args With(Args first, const Args& then) {
    first.insert(first.end(), then.begin(), then.end());
    return first;
}

std::string JsonUrl(const KxdeviceProcess& device) { return "http://127.0.0.1:" + std::to_string(device.Port()); }
std::string OnvifUrl(const KxdeviceProcess& device) { return "onvif://127.0.0.1:" + std::to_string(device.Port()); }

std::string Styled(const Json::Value& value) { return value.toStyledString(); }

Outcome RunOn(const std::string& url, const Args& commands) {
    return Kxconfig(With({"--json", "--device", url, "--user", "admin"}, commands));
}

// What a commit's read-back said of each item: its name, what was sent,
// what the device holds, and the verdict.
std::string Verified(const Outcome& outcome) {
    const Json::Value document = kxtest::ParseJson(outcome.out);
    std::string text;
    for (const Json::Value& entry : At(kxtest::ResultOf(document, "commit"), "channels")[0]["verify"]) {
        text += entry["item"].asString() + " " + entry["sent"].toStyledString() + " " +
                entry["device"].toStyledString() + " " + entry["result"].asString() + "\n";
    }
    return text;
}

// An item without its list of choices: the Media service alone names
// fewer audio encodings (G711 is one, whichever law; no L16), so there only
// the value held is alike.
Json::Value Held(Json::Value item) {
    for (Json::Value& object : item) {
        if (!object.isObject() || !object.isMember("Size")) continue;
        for (int i = 0; i < object["Size"].asInt(); ++i) object.removeMember(std::to_string(i));
        object.removeMember("Size");
    }
    return item;
}

// A set and its commit on each face, and the item read back by a new run.
struct Cycle {
    const char* item;
    const char* value;
    bool media2Only;  // ONVIF has it in Media2 alone
};

// clang-format off
const Cycle kCycles[] = {
    {"BitRate",          "2048",   false},
    {"Frame",            "20",     false},
    {"GOP",              "40",     false},
    {"Resolution",       "720P",   false},
    {"EncodeMode",       "H.265",  true},
    {"BitRateControl",   "VBR",    true},
    {"ImageQuality",     "3",      false},
    {"AudioEncode",      "G.711Mu", false},
    {"AudioEnable",      "false",  false},
    {"Sub1BitRate",      "512",    false},
    {"Sub1Frame",        "10",     false},
    {"Sub1Resolution",   "CIF",    false},
};
// clang-format on

class OnvifCycle : public ::testing::TestWithParam<bool> {};  // true: the camera has Media2

TEST_P(OnvifCycle, EveryItemThatOnvifExpressesCommitsAsOnTheJsonFace) {
    const bool media2 = GetParam();
    const Password password(kxtest::kPassword);
    for (const Cycle& cycle : kCycles) {
        if (cycle.media2Only && !media2) continue;
        SCOPED_TRACE(cycle.item);
        KxdeviceProcess json({});
        KxdeviceProcess onvif(media2 ? Args{"--protocol", "onvif"}
                                     : Args{"--protocol", "onvif", "--fault", "no-media2"});
        ASSERT_TRUE(json.Started() && onvif.Started());
        const Args set = {"set", cycle.item, cycle.value, "commit"};
        const Outcome onJson = RunOn(JsonUrl(json), set);
        const Outcome onOnvif = RunOn(OnvifUrl(onvif), set);
        EXPECT_EQ(0, onJson.status) << onJson.err;
        EXPECT_EQ(onJson.status, onOnvif.status) << onOnvif.err;
        EXPECT_EQ(Verified(onJson), Verified(onOnvif)) << onOnvif.out;
        // A new run reads what the camera now holds.
        const Args get = {"get", cycle.item};
        const Json::Value jsonItem =
            At(kxtest::ResultOf(kxtest::ParseJson(RunOn(JsonUrl(json), get).out), "get"), "items")[cycle.item];
        const Json::Value onvifItem =
            At(kxtest::ResultOf(kxtest::ParseJson(RunOn(OnvifUrl(onvif), get).out), "get"), "items")[cycle.item];
        EXPECT_EQ(Styled(media2 ? jsonItem : Held(jsonItem)), Styled(media2 ? onvifItem : Held(onvifItem)));
    }
}

INSTANTIATE_TEST_SUITE_P(Media, OnvifCycle, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("Media2") : std::string("MediaOnly");
                         });

// What ONVIF has no setting for is refused in words, and nothing is sent.
TEST(Onvif, WhatOnvifCannotExpressIsRefusedInWords) {
    const Password password(kxtest::kPassword);
    KxdeviceProcess onvif({"--protocol", "onvif"});
    ASSERT_TRUE(onvif.Started());
    const Outcome outcome = RunOn(OnvifUrl(onvif), {"set", "SVCTLayer", "3", "commit"});
    EXPECT_EQ(1, outcome.status) << outcome.err;
    EXPECT_NE(std::string::npos, outcome.err.find("ONVIF has no setting")) << outcome.err;
}

// The outcomes a user meets on a real camera: its clock an hour off, a
// wrong password, a fault the camera answers with, a set it takes and
// ignores.
TEST(Onvif, FaultsEndAsAUserExpects) {
    const struct {
        Args faults;
        const char* password;
        Args commands;
        int status;
        const char* says;  // on standard error; "" for nothing
    } rows[] = {
        {{"--fault", "clock-skew:3600"}, kxtest::kPassword, {"set", "BitRate", "2048", "commit"}, 0, ""},
        {{"--fault", "clock-skew:-3600"}, kxtest::kPassword, {"dump"}, 0, ""},
        {{}, "wrong-password", {"dump"}, 1, "login refused"},
        {{"--fault", "*=delay:3000"}, kxtest::kPassword, {"--call-timeout", "500", "dump"}, 1, "within 500 ms"},
        {{"--fault", "*=close"}, kxtest::kPassword, {"dump"}, 1, "closed the connection"},
        {{"--fault", "*=garbage"}, kxtest::kPassword, {"dump"}, 1, "cannot be read"},
        {{"--fault", "*=huge:2000000"}, kxtest::kPassword, {"dump"}, 1, "larger than"},
        {{"--fault", "configManager.setConfig=ignore"},
         kxtest::kPassword,
         {"set", "BitRate", "2048", "commit"},
         1,
         "not applied"},
        {{"--fault", "soap-fault:SetVideoEncoderConfiguration"},
         kxtest::kPassword,
         {"set", "BitRate", "2048", "commit"},
         1,
         "SOAP fault"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.faults.empty() ? row.says : row.faults.back());
        const Password password(row.password);
        KxdeviceProcess onvif(With({"--protocol", "onvif"}, row.faults));
        ASSERT_TRUE(onvif.Started());
        const Outcome outcome = Kxconfig(With({"--device", OnvifUrl(onvif), "--user", "admin"}, row.commands));
        EXPECT_EQ(row.status, outcome.status) << outcome.err;
        EXPECT_NE(std::string::npos, outcome.err.find(row.says)) << outcome.err;
        if (row.status == 1 && std::string(row.says) == "login refused") {
            EXPECT_EQ(1, std::count(outcome.err.begin(), outcome.err.end(), '\n')) << outcome.err;
        }
        EXPECT_EQ(std::string::npos, (outcome.out + outcome.err).find(row.password));
    }
}

// info names the camera's ONVIF services; capture writes a profile that a
// run replays with no camera.
TEST(Onvif, InfoNamesTheServicesAndACaptureReplaysOffline) {
    const Password password(kxtest::kPassword);
    KxdeviceProcess onvif({"--protocol", "onvif"});
    ASSERT_TRUE(onvif.Started());
    const Outcome info = Kxconfig({"--table", "--device", OnvifUrl(onvif), "--user", "admin", "info"});
    EXPECT_EQ(0, info.status) << info.err;
    EXPECT_NE(std::string::npos, info.out.find("service: Media2 ")) << info.out;
    const Json::Value services =
        At(kxtest::ResultOf(kxtest::ParseJson(RunOn(OnvifUrl(onvif), {"info"}).out), "info"), "services");
    EXPECT_EQ(3u, services.size()) << services;
    kxtest::TempDir dir;
    const std::string profile = dir.Path("camera.json");
    const Outcome captured = Kxconfig({"--device", OnvifUrl(onvif), "--user", "admin", "capture", profile});
    ASSERT_EQ(0, captured.status) << captured.err;
    const Outcome live = RunOn(OnvifUrl(onvif), {"dump"});
    const Outcome replayed = Kxconfig({"--json", "--profile", profile, "dump"});
    EXPECT_EQ(0, replayed.status) << replayed.err;
    EXPECT_EQ(Styled(At(kxtest::ResultOf(kxtest::ParseJson(live.out), "dump"), "items")),
              Styled(At(kxtest::ResultOf(kxtest::ParseJson(replayed.out), "dump"), "items")));
}

// One inventory may hold both kinds of device: the fleet sets, commits and
// audits a JSON device and an ONVIF camera alike.
TEST(Onvif, AFleetMixesBothKinds) {
    KxdeviceProcess json({});
    KxdeviceProcess onvif({"--protocol", "onvif"});
    ASSERT_TRUE(json.Started() && onvif.Started());
    kxtest::TempDir dir;
    const std::string password = dir.Path("password");
    kxtest::WriteFile(password, std::string(kxtest::kPassword) + "\n");
    chmod(password.c_str(), 0600);
    const std::string inventory = dir.Path("site.csv");
    kxtest::WriteFile(inventory, "name,url,user,password_file\nlobby," + JsonUrl(json) + ",admin," + password +
                                     "\ngate," + OnvifUrl(onvif) + ",admin," + password + "\n");
    const Outcome set = Kxconfig({"--json", "--inventory", inventory, "set", "BitRate", "2345", "commit"});
    EXPECT_EQ(0, set.status) << set.err << set.out;
    const Outcome audit = Kxconfig({"--json", "--inventory", inventory, "get", "BitRate"});
    EXPECT_EQ(0, audit.status) << audit.err;
    const Json::Value devices = kxtest::ParseJson(audit.out)["results"][0]["devices"];
    ASSERT_EQ(2u, devices.size()) << audit.out;
    for (const Json::Value& device : devices) EXPECT_EQ(2345, device["items"]["BitRate"].asInt()) << device;
}

}  // namespace
