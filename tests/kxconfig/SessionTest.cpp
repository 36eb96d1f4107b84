// The session of a kxconfig run on a simulated login, without the program:
// what each command returns, what reaches the device, and what a commit
// reports.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/Errors.h"
#include "session/ItemValues.h"
#include "KxconfigRun.h"
#include "session/Session.h"
#include "SimLogin.h"
#include "DeviceNetSdk.h"
#include "DeviceNetSdkSim.h"
#include "JsonDocument.h"
#include "SimDevice.h"
#include "device/SimulatedConnection.h"

namespace {

using namespace kxconfig;
using kxtest::At;

const ItemInfo& Item(const char* name) { return *FindItem(name); }

const DiffEntry* Find(const std::vector<DiffEntry>& diff, const char* name) {
    for (const DiffEntry& entry : diff) {
        if (std::string(entry.info->name) == name) return &entry;
    }
    return nullptr;
}

class SessionTest : public ::testing::Test {
protected:
    kxtest::SimLogin login;
    Session session{login.Handle(), StreamArgs()};
};

TEST_F(SessionTest, GetAnswersTheDevicesItems) {
    EXPECT_EQ(4096, At(session.Get(Item("BitRate"), false), "BitRate.nBitRate").asInt());
    EXPECT_EQ("1080P", At(session.Get(Item("Resolution"), false), "Resolution.Select.value").asString());
    EXPECT_EQ("H.264H", At(session.Get(Item("EncodeMode"), false), "EncodeMode.Select.value").asString());
}

// A value outside the device's choices or limits is refused before it
// reaches the session's configuration.
TEST_F(SessionTest, RefusedValuesLeaveNoEdit) {
    struct Row {
        const char* item;
        const char* value;
        const char* message;
    };
    // clang-format off
    const Row rows[] = {
        {"BitRate", "99999", "outside the allowed range 1024..8192"},
        {"Resolution", "960H", "not among the choices of Resolution"},
        {"BitRateControl", "ABR", "CBR, VBR"},
    };
    // clang-format on
    for (const Row& row : rows) {
        try {
            session.Set(Item(row.item), row.value, false);
            ADD_FAILURE() << row.item << " " << row.value << " was taken";
        } catch (const UsageError& error) {
            EXPECT_NE(std::string::npos, std::string(error.what()).find(row.message)) << error.what();
        }
    }
    EXPECT_EQ("", session.EditNames());
    EXPECT_TRUE(session.Diff().empty());
    EXPECT_FALSE(session.Commit(true).sentAnything);
    EXPECT_EQ(0u, login.Commits());
}

// A resolution set before the encode mode is checked against the choices
// of the new mode, as one set after it is; --force keeps it.
TEST(SessionModes, ModeChangeChecksThePendingResolution) {
    struct Row {
        const char* sizeItem;
        const char* size;
        const char* modeItem;
        const char* mode;
        bool force;
        const char* refusal;  // "" when taken
    };
    // clang-format off
    const Row rows[] = {
        {"Resolution", "1080P", "EncodeMode", "MJPG", false,
         "Resolution 1080P, set earlier, is not among the choices of encode mode MJPG: 720P, D1, CIF"},
        {"Sub1Resolution", "NHD", "Sub1EncodeMode", "MJPG", false,
         "Sub1Resolution NHD, set earlier, is not among the choices of encode mode MJPG: D1, CIF, QCIF"},
        {"Resolution", "720P", "EncodeMode", "MJPG", false, ""},
        {"Resolution", "1080P", "EncodeMode", "MJPG", true, ""},
        {"Resolution", "1080P", "EncodeMode", "H.265", false, ""},
    };
    // clang-format on
    for (const Row& row : rows) {
        kxtest::SimLogin login;
        Session session(login.Handle(), StreamArgs());
        session.Set(Item(row.sizeItem), row.size, false);
        const std::string label = std::string(row.size) + " then " + row.mode;
        try {
            session.Set(Item(row.modeItem), row.mode, row.force);
            EXPECT_STREQ("", row.refusal) << label << " was taken";
            EXPECT_EQ(std::string(row.sizeItem) + ", " + row.modeItem, session.EditNames()) << label;
        } catch (const UsageError& error) {
            EXPECT_NE(std::string::npos, std::string(error.what()).find(row.refusal)) << label << ": " << error.what();
            EXPECT_NE(std::string(), row.refusal) << label << ": " << error.what();
            EXPECT_NE(std::string::npos, std::string(error.what()).find("--force")) << error.what();
            // The refused mode is not in the session.
            EXPECT_EQ(row.sizeItem, session.EditNames()) << label;
        }
    }
}

// A frame rate sets the I-frame interval to twice its value: the set says
// so, marks a GOP edit of the session that it replaced, and the commit
// checks the interval too.
TEST(SessionFollowers, FrameSetsTheGopAndSaysSo) {
    struct Row {
        std::vector<std::pair<const char*, const char*>> sets;  // the last one is the frame rate
        const char* follower;                                   // "" when the interval does not change
        int before;
        int after;
        bool replaces;
        const char* edits;
    };
    // clang-format off
    const Row rows[] = {
        {{{"GOP", "100"}, {"Frame", "20"}}, "GOP", 100, 40, true, "GOP, Frame"},
        {{{"Frame", "20"}}, "GOP", 50, 40, false, "Frame, GOP"},
        {{{"Sub1GOP", "7"}, {"Sub1Frame", "5"}}, "Sub1GOP", 7, 10, true, "Sub1GOP, Sub1Frame"},
        {{{"Frame", "25"}}, "", 0, 0, false, "Frame"},  // already twice the rate
        {{{"GOP", "30"}, {"Frame", "15"}}, "", 0, 0, false, "GOP, Frame"},
    };
    // clang-format on
    for (const Row& row : rows) {
        kxtest::SimLogin login;
        Session session(login.Handle(), StreamArgs());
        SetResult last{};
        for (const auto& set : row.sets) last = session.Set(Item(set.first), set.second, false);
        const std::string label = std::string(row.sets.back().first) + " " + row.sets.back().second;
        EXPECT_EQ(row.edits, session.EditNames()) << label;
        if (row.follower[0] == '\0') {
            EXPECT_TRUE(last.followers.empty()) << label;
            continue;
        }
        ASSERT_EQ(1u, last.followers.size()) << label;
        const FollowedChange& followed = last.followers[0];
        EXPECT_STREQ(row.follower, followed.info->name);
        EXPECT_EQ(row.before, followed.before.asInt()) << label;
        EXPECT_EQ(row.after, followed.after.asInt()) << label;
        EXPECT_EQ(row.replaces, followed.replacesEdit) << label;

        const CommitResult commit = session.Commit(true);
        const VerifyEntry* checked = nullptr;
        for (const VerifyEntry& entry : commit.verify) {
            if (std::string(entry.info->name) == row.follower) checked = &entry;
        }
        ASSERT_NE(nullptr, checked) << label;
        EXPECT_EQ(row.after, checked->sent.asInt()) << label;
        EXPECT_EQ(Verdict::Applied, checked->verdict) << label;
    }
}

// A size names the choice of that size in the run's video standard; a
// value that the session already holds is shown unchanged, and stays an
// edit.
TEST(SessionValues, SizesAndUnchangedValues) {
    struct Row {
        const char* item;
        const char* value;
        bool ntsc;
        const char* shown;  // the value after the set, or the words of the refusal
        bool changed;
    };
    // clang-format off
    const Row rows[] = {
        {"Resolution", "1280x720", false, "720P", true},
        {"Resolution", "704x576", false, "D1", true},
        {"Resolution", "704x480", true, "D1", true},
        {"Sub1Resolution", "352x288", false, "CIF", true},
        {"Resolution", "1920x1080", false, "1080P", false},  // the size already held
        {"Resolution", "640x360", false, "not among the choices of Resolution", false},
        {"Resolution", "1080P", false, "1080P", false},
        {"BitRate", "4096", false, "4096", false},
        {"Frame", "25", false, "25", false},
    };
    // clang-format on
    for (const Row& row : rows) {
        kxtest::SimLogin login;
        StreamArgs args;
        args.videoStandard = row.ntsc ? 1 : 0;
        Session session(login.Handle(), args);
        const std::string label = std::string(row.item) + " " + row.value;
        try {
            const SetResult result = session.Set(Item(row.item), row.value, false);
            EXPECT_EQ(row.shown, DisplayValue(result.after)) << label;
            EXPECT_EQ(row.changed, result.changed) << label;
            EXPECT_EQ(row.item, session.EditNames()) << label;
        } catch (const UsageError& error) {
            EXPECT_NE(std::string::npos, std::string(error.what()).find(row.shown)) << label << ": " << error.what();
        }
    }
}

// Sets change the session alone: the diff compares them with what the
// device holds, and nothing is sent until the commit.
TEST_F(SessionTest, SetAndDiffSendNothing) {
    const SetResult set = session.Set(Item("BitRate"), "2048", false);
    EXPECT_EQ(4096, set.before.asInt());
    EXPECT_EQ(2048, set.after.asInt());
    EXPECT_EQ(2048, At(set.item, "BitRate.nBitRate").asInt());
    session.Set(Item("Frame"), "10", false);
    EXPECT_EQ("BitRate, Frame, GOP", session.EditNames());  // GOP follows Frame

    const std::vector<DiffEntry> diff = session.Diff();
    const DiffEntry* bitRate = Find(diff, "BitRate");
    const DiffEntry* frame = Find(diff, "Frame");
    ASSERT_NE(nullptr, bitRate);
    ASSERT_NE(nullptr, frame);
    EXPECT_EQ(4096, bitRate->device.asInt());
    EXPECT_EQ(2048, bitRate->session.asInt());
    EXPECT_EQ(25, frame->device.asInt());
    EXPECT_EQ(10, frame->session.asInt());
    EXPECT_EQ(nullptr, Find(diff, "Resolution"));

    EXPECT_EQ(0u, login.Commits());
    Session other(login.Handle(), StreamArgs());
    EXPECT_EQ(4096, At(other.Get(Item("BitRate"), false), "BitRate.nBitRate").asInt());
}

// A refused commit carries the code the device refused it with and keeps
// the edits, so that the same commit can be sent again.
TEST_F(SessionTest, RefusedCommitCarriesTheDevicesCode) {
    session.Set(Item("BitRate"), "2048", false);
    login.FailCommits(1777);
    const CommitResult refused = session.Commit(true);
    EXPECT_TRUE(refused.sentAnything);
    EXPECT_FALSE(refused.accepted);
    EXPECT_EQ(0, refused.channel);
    EXPECT_EQ(1777, refused.errorCode);
    EXPECT_TRUE(refused.verify.empty());
    EXPECT_EQ("BitRate", session.EditNames());

    const CommitResult again = session.Commit(false);
    EXPECT_TRUE(again.accepted);
    EXPECT_EQ(0, again.errorCode);
    EXPECT_EQ(2u, login.Commits());
    EXPECT_EQ("", session.EditNames());
    EXPECT_EQ(2048, At(session.Get(Item("BitRate"), false), "BitRate.nBitRate").asInt());
}

// On a device that clamps numbers and drops a member it does not know, the
// verification tells a value kept as sent from one the device adapted and
// one it did not apply; later reads show what the device kept.
TEST(SessionCommit, VerdictsOfWhatTheDeviceKept) {
    RunOptions options;
    options.adapt = true;
    options.ignore = {"SVCTLayer"};
    SimulatedConnection connection(options);
    Session session(connection.Login(), options.stream);
    struct Row {
        const char* item;
        const char* value;
        Verdict verdict;
        int before;
        int device;
    };
    // clang-format off
    const Row rows[] = {
        {"BitRate", "99999", Verdict::Adapted, 4096, 8192},
        {"SVCTLayer", "3", Verdict::NotApplied, 0, 0},
        {"Frame", "12", Verdict::Applied, 25, 12},
    };
    // clang-format on
    for (const Row& row : rows) session.Set(Item(row.item), row.value, true);

    const CommitResult result = session.Commit(true);
    EXPECT_TRUE(result.accepted);
    // The interval that follows the frame rate comes last.
    ASSERT_EQ(4u, result.verify.size());
    EXPECT_STREQ("GOP", result.verify[3].info->name);
    EXPECT_EQ(24, result.verify[3].device.asInt());
    EXPECT_EQ(Verdict::Applied, result.verify[3].verdict);
    for (std::size_t i = 0; i < 3; ++i) {
        const VerifyEntry& entry = result.verify[i];
        EXPECT_STREQ(rows[i].item, entry.info->name);
        EXPECT_EQ(std::stoi(rows[i].value), entry.sent.asInt()) << rows[i].item;
        EXPECT_EQ(rows[i].before, entry.before.asInt()) << rows[i].item;
        EXPECT_EQ(rows[i].device, entry.device.asInt()) << rows[i].item;
        EXPECT_EQ(VerdictName(rows[i].verdict), std::string(VerdictName(entry.verdict))) << rows[i].item;
    }
    EXPECT_EQ(8192, At(session.Get(Item("BitRate"), false), "BitRate.nBitRate").asInt());
}

}  // namespace

namespace {

// Two clients on one device, each with its own session: a commit carries
// only its own edits onto what the device holds, and stops before sending
// when the device changed an item it set since it read it.
TEST(SessionTwoClients, CommitCarriesItsEditsOntoTheDevicesTable) {
    struct Row {
        const char* firstItem;  // set by the first client, which commits last
        const char* firstValue;
        const char* otherItem;  // set and committed by the other client in between
        const char* otherValue;
        bool force;
        const char* refusal;  // "" when the first commit goes through
    };
    // clang-format off
    const Row rows[] = {
        {"BitRate", "2048", "Sub1BitRate", "512", false, ""},
        {"BitRate", "2048", "ImageQuality", "2", false, ""},
        {"BitRate", "2048", "BitRate", "3072", false,
         "the device's channel 0 changed since this run read it: BitRate (4096 when this run read it, now 3072); "
         "nothing was sent"},
        {"BitRate", "2048", "BitRate", "3072", true, ""},
    };
    // clang-format on
    for (const Row& row : rows) {
        const std::string label = std::string(row.firstItem) + " over " + row.otherItem;
        kxtest::SimLogin login;
        Session first(login.Handle(), StreamArgs());
        first.Set(Item(row.firstItem), row.firstValue, false);
        Session other(login.Handle(), StreamArgs());
        other.Set(Item(row.otherItem), row.otherValue, false);
        ASSERT_TRUE(other.Commit(false).accepted) << label;
        try {
            const CommitResult result = first.Commit(true, row.force);
            EXPECT_STREQ("", row.refusal) << label << " was sent";
            EXPECT_TRUE(result.accepted) << label;
        } catch (const DeviceError& error) {
            EXPECT_NE(std::string::npos, std::string(error.what()).find(row.refusal)) << label << ": " << error.what();
            EXPECT_NE(std::string(), row.refusal) << label << ": " << error.what();
            // Nothing sent, the edit kept for a later commit.
            EXPECT_EQ(row.firstItem, first.EditNames()) << label;
            EXPECT_EQ(1u, login.Commits()) << label;
        }
        Session reader(login.Handle(), StreamArgs());
        const std::string theirs =
            DisplayValue(CurrentValue(Item(row.otherItem), reader.Get(Item(row.otherItem), false)));
        const std::string mine =
            DisplayValue(CurrentValue(Item(row.firstItem), reader.Get(Item(row.firstItem), false)));
        if (row.otherItem != std::string(row.firstItem)) {
            EXPECT_EQ(row.otherValue, theirs) << label << ": the other client's commit was put back";
            EXPECT_EQ(row.firstValue, mine) << label;
        } else {
            EXPECT_EQ(row.refusal[0] == '\0' ? row.firstValue : row.otherValue, mine) << label;
        }
    }
}

}  // namespace

namespace {

// A device that counts its writes, with another client writing each time
// just before the first `writes` commits of this one arrive.
class ContestedDevice : public simdevice::IDevice {
public:
    explicit ContestedDevice(int writes) : m_writes(writes) {
        simdevice::Behaviour behaviour = m_device.GetBehaviour();
        behaviour.revisions = true;
        m_device.SetBehaviour(behaviour);
    }

    simdevice::Reply Answer(const simdevice::Request& request) override {
        if (request.text.find("configManager.setConfig") != std::string::npos) {
            ++m_commits;
            if (m_writes > 0) {
                --m_writes;
                WriteAsAnotherClient();
            }
        }
        return m_device.Answer(request);
    }

    int Commits() const { return m_commits; }
    simdevice::CSimDevice& Device() { return m_device; }

private:
    void WriteAsAnotherClient() {
        simdevice::Request read;
        read.text = R"({"method":"configManager.getConfig","params":{"channel":0,"name":"Encode"}})";
        Json::Value table = testsupport::ParseJsonDocument(m_device.Answer(read).text)["params"]["table"];
        table["MainFormat"][0]["Video"]["Quality"] = 2;
        Json::Value write;
        write["method"] = "configManager.setConfig";
        write["params"]["channel"] = 0;
        write["params"]["name"] = "Encode";
        write["params"]["table"] = table;
        simdevice::Request request;
        request.text = Json::writeString(Json::StreamWriterBuilder(), write);
        m_device.Answer(request);
    }

    simdevice::CSimDevice m_device{simdevice::CSimDevice::BuiltInProfile()};
    int m_writes;
    int m_commits = 0;
};

// A write that another client's overtook is read again and sent once more;
// a second refusal in a row is the commit's refusal, the edits kept.
TEST(SessionTwoClients, RefusedStaleWriteIsReadAgainAndSentOnce) {
    for (int contested : {1, 2}) {
        auto device = std::make_shared<ContestedDevice>(contested);
        const long handle = SdkLoginDevice(device);
        ASSERT_NE(0, handle);
        {
            Session session(handle, StreamArgs());
            session.Set(Item("BitRate"), "2048", false);
            const CommitResult result = session.Commit(true);
            EXPECT_EQ(2, device->Commits()) << contested;
            const Json::Value table = device->Device().Table(0);
            EXPECT_EQ(2, table["MainFormat"][0]["Video"]["Quality"].asInt()) << "the other client's write was lost";
            if (contested == 1) {
                EXPECT_TRUE(result.accepted);
                EXPECT_EQ(2048, table["MainFormat"][0]["Video"]["BitRate"].asInt());
                EXPECT_FALSE(table.isMember("Revision"));
            } else {
                EXPECT_FALSE(result.accepted);
                EXPECT_EQ(SDK_ERR_CONFLICT, result.errorCode);
                EXPECT_EQ("BitRate", session.EditNames());
            }
        }
        SdkLogout(handle);
    }
}

}  // namespace

namespace {

// A device on which another client writes just after this one's commit,
// before its read-back: the item sent, and others when `alsoOthers`.
class OvertakingDevice : public simdevice::IDevice {
public:
    explicit OvertakingDevice(bool alsoOthers) : m_alsoOthers(alsoOthers) {}

    simdevice::Reply Answer(const simdevice::Request& request) override {
        if (m_committed && request.text.find("configManager.getConfig") != std::string::npos) {
            m_committed = false;
            Json::Value table = m_device.Table(0);
            table["MainFormat"][0]["Video"]["BitRate"] = 3072;
            if (m_alsoOthers) table["MainFormat"][0]["Video"]["Quality"] = 2;
            m_device.SetTable(0, table);
        }
        if (request.text.find("configManager.setConfig") != std::string::npos) m_committed = true;
        return m_device.Answer(request);
    }

private:
    simdevice::CSimDevice m_device{simdevice::CSimDevice::BuiltInProfile()};
    bool m_alsoOthers;
    bool m_committed = false;
};

// A read-back that differs from what was sent names another client when
// the device's other items moved too; else it reads as the device's own.
TEST(SessionTwoClients, ReadBackNamesAnotherClientsWrite) {
    for (const bool alsoOthers : {true, false}) {
        const long handle = SdkLoginDevice(std::make_shared<OvertakingDevice>(alsoOthers));
        ASSERT_NE(0, handle);
        {
            Session session(handle, StreamArgs());
            session.Set(Item("BitRate"), "2048", false);
            const CommitResult result = session.Commit(true);
            ASSERT_TRUE(result.accepted);
            ASSERT_EQ(1u, result.verify.size());
            EXPECT_EQ(3072, result.verify[0].device.asInt());
            EXPECT_EQ(alsoOthers ? Verdict::ChangedByOther : Verdict::Adapted, result.verify[0].verdict)
                << VerdictName(result.verify[0].verdict);
            // Later reads show the device's values, not those sent.
            EXPECT_EQ(3072, At(session.Get(Item("BitRate"), false), "BitRate.nBitRate").asInt());
        }
        SdkLogout(handle);
    }
}

}  // namespace
