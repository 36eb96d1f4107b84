// Every fault kind, scripted through the control API or the command line,
// as a client sees it on the wire.
#include <string>

#include <gtest/gtest.h>
#include <httplib.h>

#include "KxdeviceProcess.h"

namespace {

using namespace kxtest;

// Starts the built device program, scripts faults into it and checks the replies down to status,
// length, timing and closed connections. Most tests share one process: a fault goes in through
// /control/faults, a JSON request follows over a raw socket, and the reply is checked as bytes or
// as parsed JSON. Clearing the faults does not undo configuration changes, so a test that makes
// them has to put the old values back.
const char* const kGetConfig = "configManager.getConfig";

// One device without authentication for every case; each case scripts its
// faults and the next one starts from none.
class Faults : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_device = new KxdeviceProcess({"--no-auth", "--no-revisions"}, nullptr); }
    static void TearDownTestSuite() {
        delete s_device;
        s_device = nullptr;
    }
    // Clears the faults before each test, so one that fails halfway leaves none to the next. A
    // device that did not start is reported here, because the suite set-up does not check it.
    void SetUp() override {
        ASSERT_TRUE(s_device->Started());
        ASSERT_EQ(Control("DELETE", "")->status, 200);
    }

    // An empty token stands for the device's own, so this helper cannot send a request without the
    // header; a test of that needs its own client. A method other than GET or DELETE is sent as
    // POST.
    httplib::Result Control(const std::string& method, const std::string& body, const std::string& token = "") const {
        httplib::Client client("127.0.0.1", s_device->Port());
        client.set_read_timeout(5);
        const httplib::Headers headers{{"X-Control-Token", token.empty() ? s_device->Token() : token}};
        if (method == "GET") return client.Get("/control/faults", headers);
        if (method == "DELETE") return client.Delete("/control/faults", headers);
        return client.Post("/control/faults", headers, body, "text/plain");
    }
    // A failed ASSERT leaves only this helper, not the test that called it.
    void AddFault(const std::string& fault) const {
        const auto added = Control("POST", fault);
        ASSERT_TRUE(added);
        ASSERT_EQ(added->status, 200) << fault << ": " << added->body;
    }
    // Returns the raw exchange, so replies that are cut off, malformed or empty can still be
    // examined.
    RawReply Ask(const std::string& body, const std::string& headers = "", int timeoutMs = 5000) const {
        return RawExchange(s_device->Port(), PostText(body, headers), timeoutMs);
    }
    Json::Value AskJson(const std::string& body) const {
        const RawReply reply = Ask(body);
        EXPECT_EQ(reply.status, 200);
        return ParseJson(reply.body);
    }

    static KxdeviceProcess* s_device;
};

KxdeviceProcess* Faults::s_device = nullptr;

// The fault sits in the JSON only: AskJson also expects HTTP status 200.
TEST_F(Faults, ErrorAnswersAnErrorReplyWithTheCode) {
    AddFault("*=error:1234");
    const Json::Value reply = AskJson(GetConfigRequest());
    EXPECT_FALSE(reply["result"].asBool());
    EXPECT_EQ(reply["error"]["code"].asInt(), 1234);
}

TEST_F(Faults, BrokenBodiesComeWithTheirTrueLength) {
    for (const char* kind : {"garbage", "truncate"}) {
        // Removes the previous kind, so that each is seen alone.
        ASSERT_EQ(Control("DELETE", "")->status, 200);
        AddFault(std::string(kGetConfig) + "=" + kind);
        const RawReply reply = Ask(GetConfigRequest());
        EXPECT_EQ(reply.status, 200) << kind;
        EXPECT_FALSE(reply.body.empty()) << kind;
        EXPECT_FALSE(IsJson(reply.body)) << kind << ": " << reply.body;
        // The HTTP framing stays whole, so a client reads the full body and fails only when it
        // parses it.
        EXPECT_EQ(reply.contentLength, static_cast<long>(reply.body.size())) << kind;
    }
    // Truncated: the start of the real reply.
    EXPECT_EQ(Ask(GetConfigRequest()).body.compare(0, 6, "{\"id\":"), 0);
}

TEST_F(Faults, CloseSendsHalfOfTheAnnouncedBody) {
    AddFault(std::string(kGetConfig) + "=close");
    const RawReply reply = Ask(GetConfigRequest());
    EXPECT_TRUE(reply.closed);
    EXPECT_EQ(reply.status, 200);
    // Without this, an announced length of 0 would pass the next check with an empty body. The
    // half is rounded down: 301 announced would mean 150 sent.
    ASSERT_GT(reply.contentLength, 0);
    EXPECT_EQ(static_cast<long>(reply.body.size()), reply.contentLength / 2);
}

TEST_F(Faults, UnsupportedShowsInTheSupportQueryAndTheCall) {
    AddFault("encode.getConfigCaps=unsupported");
    EXPECT_FALSE(AskJson(SupportQuery("encode.getConfigCaps"))["params"]["supported"].asBool());
    // The fault marks only the method it names.
    EXPECT_TRUE(AskJson(SupportQuery(kGetConfig))["params"]["supported"].asBool());
    const Json::Value call = AskJson(R"({"method":"encode.getConfigCaps","params":{"channel":0}})");
    EXPECT_FALSE(call["result"].asBool());
    EXPECT_EQ(call["error"]["code"].asInt(), 404);
}

TEST_F(Faults, HugeRepliesHaveTheScriptedSize) {
    AddFault(std::string(kGetConfig) + "=huge:300000");
    const RawReply reply = Ask(GetConfigRequest());
    EXPECT_EQ(reply.body.size(), 300000u);
    // The padded reply must still be valid JSON that reports success.
    EXPECT_TRUE(ParseJson(reply.body)["result"].asBool());
}

TEST_F(Faults, DelayAnswersLate) {
    AddFault(std::string(kGetConfig) + "=delay:400");
    const RawReply reply = Ask(GetConfigRequest());
    EXPECT_EQ(reply.status, 200);
    // Only the lower bound is checked, since a busy machine may add any delay on top.
    EXPECT_GE(reply.elapsedMs, 400);
    EXPECT_TRUE(IsJson(reply.body));
}

TEST_F(Faults, DropHoldsPastTheClientsTimeOutThenClosesWithoutAnswer) {
    AddFault("*=drop:100");
    const RawReply dropped = Ask(GetConfigRequest(), "X-Request-Timeout: 200\r\n");
    EXPECT_TRUE(dropped.closed);
    EXPECT_TRUE(dropped.bytes.empty()) << dropped.bytes;
    // The client announces a 200 ms time-out, yet the connection is held for at least a second
    // before it closes.
    EXPECT_GE(dropped.elapsedMs, 1000);
    // The number is a percentage, so 0 drops nothing. The drop:100 above was not cleared, so this
    // also shows that the later fault for the same pattern wins.
    AddFault("*=drop:0");
    EXPECT_EQ(Ask(GetConfigRequest(), "X-Request-Timeout: 200\r\n").status, 200);
}

// The outage's end is checked on a clock of the test's own, without a
// socket (UnitTest.cpp).
TEST_F(Faults, OfflineClosesEveryRequestOfTheMethod) {
    AddFault(std::string(kGetConfig) + "=offline:60");
    const RawReply refused = Ask(GetConfigRequest());
    EXPECT_TRUE(refused.closed);
    EXPECT_TRUE(refused.bytes.empty());
    EXPECT_EQ(Ask(SupportQuery(kGetConfig)).status, 200);  // other methods answer
}

TEST_F(Faults, IgnoreKeepsTheOldValuesAndAdaptClampsThem) {
    // Reads the value back from the device each time, because a setConfig reply of true does not
    // prove that anything was stored.
    const auto fps = [this] { return AskJson(GetConfigRequest())["params"]["table"]["MainFormat"][0]["Video"]["FPS"]; };
    // Starts from 20, so an ignored change to 10 shows as 20 still being there.
    ASSERT_TRUE(AskJson(SetFpsRequest(20))["result"].asBool());
    AddFault("configManager.setConfig=ignore");
    EXPECT_TRUE(AskJson(SetFpsRequest(10))["result"].asBool());
    EXPECT_EQ(fps(), 20);
    ASSERT_EQ(Control("DELETE", "")->status, 200);
    AddFault("configManager.setConfig=adapt");
    EXPECT_TRUE(AskJson(SetFpsRequest(1000))["result"].asBool());
    EXPECT_EQ(fps(), 25);  // the built-in camera's FPSMax
    ASSERT_EQ(Control("DELETE", "")->status, 200);
    // With no fault set, the device stores 1000 unchanged, which shows that the 25 above came from
    // adapt.
    EXPECT_TRUE(AskJson(SetFpsRequest(1000))["result"].asBool());
    EXPECT_EQ(fps(), 1000);
    // Puts the frame rate back for the tests that share this process.
    ASSERT_TRUE(AskJson(SetFpsRequest(25))["result"].asBool());
}

TEST_F(Faults, TheControlApiNeedsTheTokenAndListsAndClears) {
    // One wrong token differs in length, the other has the right length but other characters.
    for (const std::string& token : {std::string("wrong"), std::string(s_device->Token().size(), '0')}) {
        const auto refused = Control("POST", "*=garbage", token);
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->status, 403);
    }
    httplib::Client client("127.0.0.1", s_device->Port());
    const auto bare = client.Get("/control/faults");
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->status, 403);
    // Had a refused request set its garbage fault, this reply would not parse.
    EXPECT_TRUE(IsJson(Ask(GetConfigRequest()).body));

    const auto bad = Control("POST", "*=melt");
    ASSERT_TRUE(bad);
    EXPECT_EQ(bad->status, 400);
    EXPECT_NE(bad->body.find("*=melt"), std::string::npos);
    AddFault("*=error:7");
    AddFault("encode.getConfigCaps=delay:10");
    const Json::Value listed = ParseJson(Control("GET", "")->body)["faults"];
    ASSERT_EQ(listed.size(), 2u);
    // Faults are listed in the order they were added, in the form they were sent.
    EXPECT_EQ(listed[0]["fault"], "*=error:7");
    ASSERT_EQ(Control("DELETE", "")->status, 200);
    EXPECT_EQ(ParseJson(Control("GET", "")->body)["faults"].size(), 0u);
    EXPECT_TRUE(AskJson(GetConfigRequest())["result"].asBool());
}

TEST(FaultsOnTheCommandLine, ApplyFromTheStartAndBadOnesAreNamed) {
    // Uses a process of its own, because these faults must be given at the start.
    KxdeviceProcess device({"--no-auth", "--fault", "configManager.getConfig=error:77"}, nullptr);
    ASSERT_TRUE(device.Started());
    EXPECT_EQ(ParseJson(RawExchange(device.Port(), PostText(GetConfigRequest())).body)["error"]["code"], 77);
    EXPECT_EQ(device.Stop(), 0);

    // In turn: an unknown kind, no method before the fault, a percentage above 100 and an unknown
    // method. Each ends the program with status 2 and nothing on standard output.
    for (const char* bad : {"configManager.getConfig=slow", "delay:5", "*=drop:200", "nosuch.method=delay:5"}) {
        const Exited exited = RunKxdevice({"--no-auth", "--port", "0", "--fault", bad}, nullptr);
        EXPECT_EQ(exited.status, 2) << bad;
        EXPECT_NE(exited.err.find(std::string("bad --fault '") + bad + "'"), std::string::npos) << exited.err;
        EXPECT_EQ(exited.out, "");
    }
}

}  // namespace
