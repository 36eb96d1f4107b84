// Faults and the request log as wrappers around the device model, without
// the SDK: what each passes on, and how they stack.
#include <memory>
#include <string>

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
        if (e.text != nullptr) EXPECT_EQ(e.text, reply.text);
        else EXPECT_EQ(model->Table(0), ParseJson(reply.text)["params"]["table"]);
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

TEST(DeviceWrappersNullTest, NeedADeviceToWrap) {
    EXPECT_THROW(simdevice::CFaultyDevice(nullptr), std::invalid_argument);
    EXPECT_THROW(simdevice::CLoggedDevice(nullptr), std::invalid_argument);
}

}  // namespace
