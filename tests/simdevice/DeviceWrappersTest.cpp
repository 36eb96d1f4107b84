// Faults and the request log as wrappers around the device model, without
// the SDK: what each passes on, and how they stack.
#include <memory>
#include <string>
#include <vector>

#include "ManualFaultEnv.h"
#include "SimFixture.h"

using testsupport::ParseJson;

namespace {

using simdevice::Status;

const char* const kGetConfig = R"({"method":"configManager.getConfig","params":{"channel":0,"name":"Encode"}})";
const char* const kSetConfig =
    R"({"method":"configManager.setConfig","params":{"channel":0,"name":"Encode","table":{"A":1}}})";

simdevice::Request RequestOf(const std::string& text, long handle = 0) {
    simdevice::Request request;
    request.text = text;
    request.timeoutMs = 3000;
    request.replySize = 512;
    request.loginHandle = handle;
    return request;
}

class DeviceWrappersTest : public ::testing::Test {
protected:
    std::shared_ptr<simdevice::CSimDevice> model =
        std::make_shared<simdevice::CSimDevice>(simdevice::CSimDevice::BuiltInProfile());
    std::shared_ptr<simdevice::CFaultyDevice> faults = std::make_shared<simdevice::CFaultyDevice>(model);
    std::shared_ptr<simdevice::CLoggedDevice> log = std::make_shared<simdevice::CLoggedDevice>(faults);
};

// The log in front sees every call, faulted or not; a faulted call never
// reaches the model.
TEST_F(DeviceWrappersTest, LogInFrontSeesFaultedCalls) {
    const Json::Value before = model->Table(0);
    faults->FailCalls("configManager.setConfig", 4242);
    simdevice::Reply reply = log->Answer(RequestOf(kSetConfig, 7));
    EXPECT_EQ(Status::Failed, reply.status);
    EXPECT_EQ(4242, reply.errorCode);
    EXPECT_EQ(before, model->Table(0));

    reply = log->Answer(RequestOf(kSetConfig, 7));
    EXPECT_EQ(Status::Ok, reply.status);
    EXPECT_EQ(ParseJson(R"({"A":1})"), model->Table(0));

    const auto logged = log->Log();
    ASSERT_EQ(2u, logged.size());
    for (const auto& r : logged) {
        EXPECT_EQ("configManager.setConfig", r.method);
        EXPECT_EQ(ParseJson(kSetConfig), r.request);
        EXPECT_EQ(3000, r.timeoutMs);
        EXPECT_EQ(512, r.replySize);
        EXPECT_EQ(7, r.loginHandle);
    }
    EXPECT_EQ(2u, log->CountOf("configManager.setConfig"));
    log->ClearLog();
    EXPECT_TRUE(log->Log().empty());
}

// Stacked the other way, the log sees only what the faults let through.
TEST_F(DeviceWrappersTest, LogBehindSeesOnlyWhatPassed) {
    auto inner = std::make_shared<simdevice::CLoggedDevice>(model);
    simdevice::CFaultyDevice outer(inner);
    outer.FailCalls("configManager.getConfig", 4242);
    EXPECT_EQ(Status::Failed, outer.Answer(RequestOf(kGetConfig)).status);
    EXPECT_EQ(Status::Ok, outer.Answer(RequestOf(kGetConfig)).status);
    EXPECT_EQ(1u, inner->CountOf("configManager.getConfig"));
}

TEST_F(DeviceWrappersTest, FaultsCountDownPerMethod) {
    faults->FailCalls("configManager.getConfig", 4242, 2);
    faults->ReplaceReplies("configManager.getConfig", "", 1);
    faults->SetDelay("configManager.getConfig", 250);
    const struct {
        Status status;
        const char* text;  // null: the model's reply
    } expected[] = {{Status::Failed, ""}, {Status::Failed, ""}, {Status::Ok, ""}, {Status::Ok, nullptr}};
    for (const auto& e : expected) {
        const simdevice::Reply reply = log->Answer(RequestOf(kGetConfig));
        EXPECT_EQ(e.status, reply.status);
        EXPECT_EQ(250, reply.delayMs);  // on faulted and passed calls alike
        if (e.text != nullptr)
            EXPECT_EQ(e.text, reply.text);
        else
            EXPECT_EQ(model->Table(0), ParseJson(reply.text)["params"]["table"]);
    }
    // Other methods are untouched, and "system.listMethod" is one of them
    // until it is faulted itself.
    const std::string listMethod = R"({"method":"system.listMethod","params":{"name":"encode.getConfigCaps"}})";
    EXPECT_EQ(0, log->Answer(RequestOf(listMethod)).delayMs);
    faults->FailCalls("system.listMethod", 4243, -1);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(4243, log->Answer(RequestOf(listMethod)).errorCode);
    faults->ClearFaults();
    EXPECT_EQ(Status::Ok, log->Answer(RequestOf(listMethod)).status);
    EXPECT_EQ(0, log->Answer(RequestOf(kGetConfig)).delayMs);
    EXPECT_EQ(5u, log->CountOf("configManager.getConfig"));
    EXPECT_EQ(5u, log->CountOf("system.listMethod"));
}

// A text that is no request passes the faults to the model, which says so;
// the log keeps it without a method.
TEST_F(DeviceWrappersTest, TextThatIsNoRequestPassesThrough) {
    faults->FailCalls("", 4242, -1);
    EXPECT_EQ(Status::BadRequest, log->Answer(RequestOf("not json")).status);
    const auto logged = log->Log();
    ASSERT_EQ(1u, logged.size());
    EXPECT_EQ("", logged[0].method);
    EXPECT_TRUE(logged[0].request.isNull());
}

// Every kind in front of the model: what answers, whether the model is
// asked, and which faults go along for the carrier to carry out.
TEST_F(DeviceWrappersTest, EachKindAnswersOrPassesAndHandsTheConnectionsKindsOn) {
    const std::string listCaps = R"({"id":9,"method":"system.listMethod","params":{"name":"encode.getConfigCaps"}})";
    const std::string ignoredReply = R"({"id":0,"params":null,"result":true})";
    const std::string unsupportedReply = R"({"id":9,"params":{"supported":false},"result":true})";
    const struct {
        const char* fault;
        std::string request;
        Status status;
        bool reachesModel;
        const char* text;     // the reply's text, or null for the model's
        const char* carried;  // the faults handed on, "" for none
        // clang-format off
    } cases[] = {
        {"configManager.getConfig=unsupported", kGetConfig, Status::UnknownMethod, false, "", ""},
        {"encode.getConfigCaps=unsupported", listCaps, Status::Ok, false, unsupportedReply.c_str(), ""},
        {"*=error:77", listCaps, Status::Failed, false, "", ""},
        {"configManager.getConfig=replace:{}", kGetConfig, Status::Ok, false, "{}", ""},
        {"configManager.setConfig=ignore", kSetConfig, Status::Ok, false, ignoredReply.c_str(), ""},
        {"*=ignore", kGetConfig, Status::Ok, true, nullptr, ""},
        {"*=offline:5", kGetConfig, Status::Unanswered, false, "", "*=offline:5"},
        {"*=drop:100", kSetConfig, Status::Unanswered, false, "", "*=drop:100"},
        {"*=drop:0", kGetConfig, Status::Ok, true, nullptr, ""},
        {"configManager.getConfig=garbage", kGetConfig, Status::Ok, true, nullptr, "configManager.getConfig=garbage"},
        {"*=huge:5000", kGetConfig, Status::Ok, true, nullptr, "*=huge:5000"},
        {"configManager.getConfig=close", kSetConfig, Status::Ok, true, nullptr, ""},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        auto behind = std::make_shared<simdevice::CLoggedDevice>(model);
        simdevice::CFaultyDevice device(behind);
        device.AddFault(simdevice::ParseFault(c.fault));
        const Json::Value before = model->Table(0);
        const simdevice::Reply reply = device.Answer(RequestOf(c.request));
        EXPECT_EQ(c.status, reply.status);
        EXPECT_EQ(c.reachesModel ? 1u : 0u, behind->Log().size());
        if (c.text != nullptr)
            EXPECT_EQ(c.text, reply.text);
        else
            EXPECT_TRUE(ParseJson(reply.text)["result"].asBool()) << reply.text;
        if (!c.reachesModel) {
            EXPECT_EQ(before, model->Table(0));
        }
        std::string carried;
        for (const simdevice::Fault& fault : reply.carried) carried += simdevice::FaultText(fault);
        EXPECT_EQ(c.carried, carried);
        model->SetTable(0, before);
    }
}

// Adapt asks the model to clamp the writes it covers, and changes nothing
// of the model's own behaviour.
TEST_F(DeviceWrappersTest, AdaptClampsTheWritesItCovers) {
    Json::Value table = model->Table(0);
    table["MainFormat"][0]["Video"]["FPS"] = 1000;
    Json::Value write = ParseJson(kSetConfig);
    write["params"]["table"] = table;
    const std::string text = write.toStyledString();
    faults->AddFault(simdevice::ParseFault("*=adapt"));
    ASSERT_EQ(Status::Ok, log->Answer(RequestOf(text)).status);
    EXPECT_EQ(25, model->Table(0)["MainFormat"][0]["Video"]["FPS"].asInt());  // the built-in camera's FPSMax
    EXPECT_FALSE(model->GetBehaviour().adaptOutOfRange);
    faults->ClearFaults();
    ASSERT_EQ(Status::Ok, log->Answer(RequestOf(text)).status);
    EXPECT_EQ(1000, model->Table(0)["MainFormat"][0]["Video"]["FPS"].asInt());
}

// The draw and the clock come from the faults' environment; a drop that is
// not drawn takes no use of its count, and a fault goes with its last use.
TEST_F(DeviceWrappersTest, DropsAndOutagesGoByTheirEnvironment) {
    auto env = std::make_shared<testsupport::ManualFaultEnv>();
    simdevice::CFaultyDevice device(model, env);
    simdevice::Fault drop = simdevice::ParseFault("configManager.getConfig=drop:30");
    drop.count = 1;
    device.AddFault(drop);
    const struct {
        int percent;
        Status status;
    } draws[] = {{30, Status::Ok}, {29, Status::Unanswered}, {29, Status::Ok}};
    for (const auto& d : draws) {
        env->DrawPercent(d.percent);
        EXPECT_EQ(d.status, device.Answer(RequestOf(kGetConfig)).status) << d.percent;
    }
    EXPECT_TRUE(device.Faults().empty());

    device.AddFault(simdevice::ParseFault("*=offline:3"));
    env->Advance(std::chrono::milliseconds(2999));
    EXPECT_EQ(Status::Unanswered, device.Answer(RequestOf(kGetConfig)).status);
    env->Advance(std::chrono::milliseconds(1));
    EXPECT_EQ(Status::Ok, device.Answer(RequestOf(kGetConfig)).status);
    EXPECT_EQ(1u, device.Faults().size());  // listed until cleared
}

TEST_F(DeviceWrappersTest, RefusesFaultsOutsideTheirKindsBounds) {
    EXPECT_THROW(faults->SetDelay("configManager.getConfig", -1), std::invalid_argument);
    simdevice::Fault ignore;
    ignore.method = "configManager.getConfig";
    ignore.kind = simdevice::FaultKind::Ignore;
    EXPECT_THROW(faults->AddFault(ignore), std::invalid_argument);
    EXPECT_TRUE(faults->Faults().empty());
}

TEST(DeviceWrappersNullTest, NeedADeviceToWrap) {
    EXPECT_THROW(simdevice::CFaultyDevice(nullptr), std::invalid_argument);
    EXPECT_THROW(simdevice::CFaultyDevice(
                     std::make_shared<simdevice::CSimDevice>(simdevice::CSimDevice::BuiltInProfile()), nullptr),
                 std::invalid_argument);
    EXPECT_THROW(simdevice::CLoggedDevice(nullptr), std::invalid_argument);
}

}  // namespace
