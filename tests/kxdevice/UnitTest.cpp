// The parts of kxdevice that need no socket: fault parsing, the faults in
// force, the digest check and its nonce table, the slowing of wrong logins,
// the ids of replies, the URL, the loopback check of the control API, a
// fault's time on the faults' own clock.
#include <chrono>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "DigestAuth.h"
#include "LoginThrottle.h"
#include "KxdeviceProcess.h"
#include "ManualFaultEnv.h"
#include "RequestHandler.h"
#include "ServerUrl.h"
#include "SimDevice.h"

namespace {

using namespace kxdevice;
using simdevice::CFaultyDevice;
using simdevice::Fault;
using simdevice::FaultKind;
using simdevice::ParseFault;
using simdevice::Status;

// Both texts are requests that the built-in device answers without error when no fault is in
// force. They name different methods, so a fault set on one can be told apart from a fault set on
// both.
const char* const kGetConfig = R"({"method":"configManager.getConfig","params":{"channel":0,"name":"Encode"}})";
const char* const kGetCaps = R"({"method":"encode.getConfigCaps","params":{"channel":0}})";

// Each call builds a new device, so nothing one test does to its device reaches the next.
std::shared_ptr<simdevice::CSimDevice> BuiltInDevice() {
    return std::make_shared<simdevice::CSimDevice>(simdevice::CSimDevice::BuiltInProfile());
}

// Goes straight to the device, past HTTP, login and the request handler, so a test sees the
// device's own status and error code. Only the text is set; the rest of the request keeps its
// defaults.
simdevice::Reply Ask(simdevice::IDevice& device, const std::string& text) {
    simdevice::Request request;
    request.text = text;
    return device.Answer(request);
}

// Kinds that take no number must leave the argument at 0. Replace does too, since what follows its
// colon is text and not a number; that text may be empty, but the colon has to be there, as the
// bare "*=replace" in the next test is refused.
TEST(FaultParse, AcceptsEveryKindWithItsArgument) {
    struct Case {
        const char* text;
        FaultKind kind;
        long arg;
        // clang-format off
    } cases[] = {
        {"configManager.getConfig=delay:250", FaultKind::Delay, 250},
        {"*=error:1234", FaultKind::Error, 1234},
        {"encode.getConfigCaps=garbage", FaultKind::Garbage, 0},
        {"encode.getConfigCaps=truncate", FaultKind::Truncate, 0},
        {"configManager.getConfig=close", FaultKind::Close, 0},
        {"encode.getConfigCaps=unsupported", FaultKind::Unsupported, 0},
        {"configManager.getConfig=huge:100000", FaultKind::Huge, 100000},
        {"*=drop:30", FaultKind::Drop, 30},
        {"configManager.setConfig=ignore", FaultKind::Ignore, 0},
        {"*=adapt", FaultKind::Adapt, 0},
        {"configManager.getConfig=offline:5", FaultKind::Offline, 5},
        {"configManager.getConfig=replace:{\"a\":1}", FaultKind::Replace, 0},
        {"configManager.getConfig=replace:", FaultKind::Replace, 0},
    };
    // clang-format on
    for (const Case& c : cases) {
        const Fault fault = ParseFault(c.text);
        EXPECT_EQ(fault.kind, c.kind) << c.text;
        EXPECT_EQ(fault.arg, c.arg) << c.text;
        // The written form has no place for a count, so the parser has to leave it negative.
        EXPECT_LT(fault.count, 0) << c.text;
        // The way back has to give the very same text, argument included: "*=drop:30" parses to
        // Drop with 30 and is written as "*=drop:30" again.
        EXPECT_EQ(simdevice::FaultText(fault), c.text);
    }
    // A reply's text is everything after the kind.
    EXPECT_EQ(ParseFault("*=replace:a:b=c").text, "a:b=c");
}

// The texts cover a missing method, a missing or unknown kind, an argument that is absent, not a
// number, out of range or not wanted, and trailing characters as in "12abc". The bounds show in
// drop:101, huge:0 and offline:0. Ignore and adapt are refused on methods that read, though the
// wildcard may carry adapt.
TEST(FaultParse, RefusesMalformedFaultsWithAReason) {
    for (const char* text :
         {"", "delay:5", "=delay:5", "*=", "*=slow", "*=delay", "*=delay:", "*=delay:x", "*=delay:-1",
          "*=delay:999999999", "*=garbage:3", "*=drop:101", "*=huge:0", "configManager.getConfig=ignore",
          "encode.getConfigCaps=adapt", "*=offline:0", "*=error:12abc", "*=replace"}) {
        // An accepted text is recorded as a failure without leaving the loop, so the remaining
        // texts are still tried. Only std::invalid_argument counts as a refusal; an exception of
        // another type fails the test.
        try {
            ParseFault(text);
            ADD_FAILURE() << "accepted '" << text << "'";
        } catch (const std::invalid_argument& error) {
            EXPECT_STRNE(error.what(), "") << text;
        }
    }
}

TEST(FaultParse, RefusesAMethodTheDeviceLacksNamingTheMethodsItHas) {
    // Names are matched whole and with their case: getconfig is not getConfig, and "*.*" is no
    // pattern, since the wildcard is the bare "*".
    for (const char* text : {"nosuch.method=delay:5", "configManager.getconfig=error:1", "*.*=garbage"}) {
        try {
            ParseFault(text);
            ADD_FAILURE() << "accepted '" << text << "'";
        } catch (const std::invalid_argument& error) {
            const std::string reason = error.what();
            EXPECT_NE(reason.find("no method"), std::string::npos) << reason;
            for (const char* method :
                 {"configManager.getConfig", "configManager.setConfig", "encode.getConfigCaps", "system.listMethod"})
                EXPECT_NE(reason.find(method), std::string::npos) << reason;
        }
    }
    EXPECT_NO_THROW(ParseFault("system.listMethod=delay:5"));
}

// Three faults are in force at first, two of them on getConfig. The outage hides that method's
// error:2 until its second is over; then getConfig fails with its own 2 and getConfigCaps, which
// has no fault of its own, with the wildcard's 1.
TEST(FaultTable, TheMethodsOwnFaultWinsOverTheWildcardAndOutagesEnd) {
    auto env = std::make_shared<testsupport::ManualFaultEnv>();
    CFaultyDevice faults(BuiltInDevice(), env);
    faults.AddFault(ParseFault("*=error:1"));
    faults.AddFault(ParseFault("configManager.getConfig=error:2"));
    faults.AddFault(ParseFault("configManager.getConfig=offline:1"));
    EXPECT_EQ(Ask(faults, kGetConfig).status, Status::Unanswered);
    // The clock is moved by hand, so the one-second outage ends without the test having to wait.
    env->Advance(std::chrono::seconds(2));
    const simdevice::Reply own = Ask(faults, kGetConfig);
    EXPECT_EQ(own.status, Status::Failed);
    EXPECT_EQ(own.errorCode, 2);
    EXPECT_EQ(Ask(faults, kGetCaps).errorCode, 1);
    faults.AddFault(ParseFault("*=error:3"));  // replaces, does not add
    // The three are the new wildcard error, getConfig's error and its outage: a fault whose time
    // has passed stays listed until it is cleared.
    EXPECT_EQ(faults.Faults().size(), 3u);
    faults.ClearFaults();
    EXPECT_EQ(Ask(faults, kGetConfig).status, Status::Ok);
}

// Gives each test its own authenticator with a lifetime of 300 seconds, a clock that the test
// moves, and one nonce issued at the clock's start.
class DigestCheck : public ::testing::Test {
protected:
    DigestCheck() : auth("admin", "kxdevice", password, std::chrono::seconds(300), [this] { return clock; }) {
        nonce = kxtest::ChallengeField(auth.Challenges(false)[0], "nonce");
    }
    // The password and the clock must stay declared before auth. Members are built in the order of
    // declaration, and auth's constructor takes the password and a callback that reads the clock.
    // The constructor also empties this string, so tests sign with kxtest::kPassword instead.
    std::string password = kxtest::kPassword;
    DigestAuth::Clock::time_point clock{};  // the time the authenticator sees
    DigestAuth auth;
    std::string nonce;
};

TEST_F(DigestCheck, ForgetsThePasswordAndOffersSha256ThenMd5) {
    EXPECT_TRUE(password.empty());
    const std::vector<std::string> challenges = auth.Challenges(true);
    ASSERT_EQ(challenges.size(), 2u);
    EXPECT_EQ(kxtest::ChallengeField(challenges[0], "algorithm"), "SHA-256");
    EXPECT_EQ(kxtest::ChallengeField(challenges[1], "algorithm"), "MD5");
    EXPECT_EQ(kxtest::ChallengeField(challenges[0], "realm"), "kxdevice");
    EXPECT_EQ(kxtest::ChallengeField(challenges[0], "qop"), "auth");
    EXPECT_EQ(kxtest::ChallengeField(challenges[0], "stale"), "true");
    // A challenge that is not stale leaves the field out or blank; both read as empty here.
    EXPECT_EQ(kxtest::ChallengeField(auth.Challenges(false)[0], "stale"), "");
}

// The count belongs to the nonce, not to the algorithm. SHA-256 uses 1, so MD5 on the same nonce
// needs a higher one and takes 3; the gap is allowed. Sending either header a second time is a
// replay.
TEST_F(DigestCheck, AcceptsBothAlgorithmsAndIncreasingCountsOnly) {
    for (const char* algorithm : {"SHA-256", "MD5"}) {
        const std::string first = kxtest::DigestAuthorization(algorithm, "admin", kxtest::kPassword, nonce,
                                                              algorithm[0] == 'S' ? "00000001" : "00000003", "c1");
        EXPECT_EQ(auth.Check("POST", "/jsonrpc", first), AuthResult::Ok) << algorithm;
        EXPECT_EQ(auth.Check("POST", "/jsonrpc", first), AuthResult::Replay) << algorithm;
    }
    // Count 2 was never used, but it lies below the 3 already seen, so it is refused as a replay
    // as well.
    const std::string lower = kxtest::DigestAuthorization("MD5", "admin", kxtest::kPassword, nonce, "00000002", "c2");
    EXPECT_EQ(auth.Check("POST", "/jsonrpc", lower), AuthResult::Replay);
}

// A nonce answers until its lifetime has passed, then only as stale, and a
// new challenge's nonce answers again.
TEST_F(DigestCheck, NoncesExpireAfterTheirLifetime) {
    const auto answer = [&](const std::string& n, const char* nc) {
        return auth.Check("POST", "/jsonrpc",
                          kxtest::DigestAuthorization("SHA-256", "admin", kxtest::kPassword, n, nc, "c"));
    };
    // The limit is inclusive: at exactly 300 seconds the nonce still answers, and one millisecond
    // later it is stale. The counts keep rising, so a refusal can only come from the nonce's age
    // and not from a replay.
    clock += std::chrono::seconds(300);
    EXPECT_EQ(answer(nonce, "00000001"), AuthResult::Ok);
    clock += std::chrono::milliseconds(1);
    EXPECT_EQ(answer(nonce, "00000002"), AuthResult::Stale);
    const std::string fresh = kxtest::ChallengeField(auth.Challenges(true)[0], "nonce");
    EXPECT_EQ(answer(fresh, "00000001"), AuthResult::Ok);
    EXPECT_EQ(answer(nonce, "00000003"), AuthResult::Stale);
}

// Each header departs from a good one in one respect. A header that is present but unusable, be it
// another scheme or an unclosed quote, is Wrong; only an empty one is Missing. An unknown nonce is
// Stale even though the password is right, as for an expired nonce.
TEST_F(DigestCheck, RefusesWhatDoesNotMatchTheRequestOrTheAccount) {
    const std::string nc = "00000001";
    EXPECT_EQ(auth.Check("POST", "/jsonrpc", ""), AuthResult::Missing);
    EXPECT_EQ(auth.Check("POST", "/jsonrpc", "Basic YWRtaW46eA=="), AuthResult::Wrong);
    EXPECT_EQ(auth.Check("POST", "/jsonrpc", "Digest username=\"admin"), AuthResult::Wrong);
    EXPECT_EQ(auth.Check("POST", "/jsonrpc", kxtest::DigestAuthorization("MD5", "admin", "wrong", nonce, nc, "c")),
              AuthResult::Wrong);
    EXPECT_EQ(
        auth.Check("POST", "/jsonrpc", kxtest::DigestAuthorization("MD5", "other", kxtest::kPassword, nonce, nc, "c")),
        AuthResult::Wrong);
    // Signed for another path or method.
    EXPECT_EQ(auth.Check("POST", "/jsonrpc",
                         kxtest::DigestAuthorization("MD5", "admin", kxtest::kPassword, nonce, nc, "c", "/x")),
              AuthResult::Wrong);
    EXPECT_EQ(
        auth.Check("PUT", "/jsonrpc", kxtest::DigestAuthorization("MD5", "admin", kxtest::kPassword, nonce, nc, "c")),
        AuthResult::Wrong);
    // A nonce this server never issued.
    EXPECT_EQ(
        auth.Check("POST", "/jsonrpc", kxtest::DigestAuthorization("MD5", "admin", kxtest::kPassword, "abcd", nc, "c")),
        AuthResult::Stale);
}

// The table of nonces stays bounded however many challenges go out, the
// oldest going first; expired ones go as new ones come.
TEST_F(DigestCheck, TheNonceTableIsBoundedAndForgetsTheOldestFirst) {
    std::string newest;
    // The fixture's nonce was issued before these, so it is the oldest and has long been pushed
    // out when the loop ends.
    for (std::size_t i = 0; i < kMaxNonces + 100; ++i)
        newest = kxtest::ChallengeField(auth.Challenges(false)[0], "nonce");
    EXPECT_LE(auth.NonceCount(), kMaxNonces);
    const auto answer = [&](const std::string& n) {
        return auth.Check("POST", "/jsonrpc",
                          kxtest::DigestAuthorization("SHA-256", "admin", kxtest::kPassword, n, "00000001", "c"));
    };
    EXPECT_EQ(answer(nonce), AuthResult::Stale);  // the first of all
    EXPECT_EQ(answer(newest), AuthResult::Ok);
    // One second past the lifetime, every nonce in the table has expired. The next call for
    // challenges clears them out and adds its own, which leaves exactly one.
    clock += std::chrono::seconds(301);
    auth.Challenges(false);
    EXPECT_EQ(auth.NonceCount(), 1u);
}

// A client that reads only the first challenge and knows no SHA-256 gets
// MD5 first; every other client SHA-256 first.
TEST_F(DigestCheck, TheChallengesComeInTheOrderTheClientCanUse) {
    struct Case {
        const char* userAgent;
        const char* first;
    } cases[] = {{"Python-urllib/3.11", "MD5"},
                 {"curl/7.88.1", "SHA-256"},
                 {"", "SHA-256"},
                 {"python-requests/2.28", "SHA-256"},
                 {"Wget/1.21.3", "SHA-256"}};
    for (const Case& c : cases) {
        const std::vector<std::string> challenges = auth.Challenges(false, ChallengeOrderFor(c.userAgent));
        ASSERT_EQ(challenges.size(), 2u);
        EXPECT_EQ(kxtest::ChallengeField(challenges[0], "algorithm"), c.first) << c.userAgent;
        // Both challenges of one reply carry the same nonce, so whichever algorithm the client
        // picks, its counts go to the same entry.
        EXPECT_EQ(kxtest::ChallengeField(challenges[0], "nonce"), kxtest::ChallengeField(challenges[1], "nonce"));
    }
}

// Wrong logins from one address are refused at once for a few, then each
// held longer, then the address is locked out: even the right password is
// refused, unchecked, until the lock-out ends. Another address logs in
// all along.
TEST_F(DigestCheck, WrongLoginsSlowTheirPeerAndThenLockItOut) {
    CFaultyDevice faults(BuiltInDevice());
    // The throttle reads the same clock as the authenticator, so moving it ages lock-outs and
    // nonces together.
    LoginThrottle throttle(ThrottleSettings{}, [this] { return clock; });
    RequestHandler handler(faults, faults, &auth, HandlerSettings{1 << 20, "tok"}, nullptr, &throttle);
    // Logs in as a client does: a bare request fetches the challenge, and a second one answers it
    // with a new nonce and count 1. The bare request does not count as a wrong login. The
    // parameter hides the fixture's password, which is empty by now.
    const auto login = [&](const std::string& peer, const std::string& password) {
        HttpRequest request;
        request.method = "POST";
        request.target = request.path = "/jsonrpc";
        request.body = kGetConfig;
        request.remoteAddr = peer;
        const HttpResponse challenge = handler.Handle(request);
        const std::string fresh = kxtest::ChallengeField(challenge.headers.at(0).second, "nonce");
        request.headers = {
            {"Authorization", kxtest::DigestAuthorization("SHA-256", "admin", password, fresh, "00000001", "c")}};
        return handler.Handle(request);
    };
    // Five wrong logins go unheld, then the hold starts at 250 ms and doubles up to a ceiling of
    // 2000. The tenth still gets a 401; the lock-out meets the request after it.
    const int holds[] = {0, 0, 0, 0, 0, 250, 500, 1000, 2000, 2000};
    for (int hold : holds) {
        const HttpResponse wrong = login("127.0.0.2", "wrong");
        EXPECT_EQ(wrong.status, 401);
        EXPECT_EQ(wrong.holdMs, hold);
        EXPECT_EQ(wrong.logDevice, "auth-wrong");
    }
    // This request carries no Authorization at all, yet gets 429 and not a 401 with a challenge:
    // the lock-out is looked at before the login.
    HttpRequest locked;
    locked.method = "POST";
    locked.target = locked.path = "/jsonrpc";
    locked.remoteAddr = "127.0.0.2";
    const HttpResponse refused = handler.Handle(locked);
    EXPECT_EQ(refused.status, 429);
    EXPECT_EQ(refused.logDevice, "auth-locked");
    ASSERT_EQ(refused.headers.size(), 1u);
    EXPECT_EQ(refused.headers[0], std::make_pair(std::string("Retry-After"), std::string("30")));
    EXPECT_EQ(login("127.0.0.3", kxtest::kPassword).status, 200);
    // The clock has stood still since the lock-out began, so 29 seconds fall short of the
    // announced 30, and one more second ends it exactly.
    clock += std::chrono::seconds(29);
    EXPECT_EQ(login("127.0.0.2", kxtest::kPassword).status, 429);
    clock += std::chrono::seconds(1);
    EXPECT_EQ(login("127.0.0.2", kxtest::kPassword).status, 200);
    EXPECT_EQ(login("127.0.0.2", "wrong").holdMs, 0);  // a right login ended the run
}

// Every reply carries the request's own id, whatever its type; a request
// without one gets the device's.
TEST(RequestIds, RepliesEchoTheRequestsId) {
    // The handler gets no authenticator here, so requests need no login. The request refused by
    // the device still has HTTP status 200, with its id in the reply.
    CFaultyDevice faults(BuiltInDevice());
    RequestHandler handler(faults, faults, nullptr, HandlerSettings{1 << 20, "tok"}, nullptr);
    struct Case {
        const char* id;  // as written in the request
        const char* params;
        // clang-format off
    } cases[] = {
        {"7", R"({"channel":0,"name":"Encode"})"},
        {"\"abc\"", R"({"channel":0,"name":"Encode"})"},
        {"12345678901", R"({"channel":0,"name":"Encode"})"},
        {"null", R"({"channel":0,"name":"Encode"})"},
        {"42", R"({"channel":9,"name":"Encode"})"},  // refused by the device
    };
    // clang-format on
    for (const Case& c : cases) {
        HttpRequest request;
        request.method = "POST";
        request.target = request.path = "/jsonrpc";
        // The id is pasted in as written, quotes included, so that a string stays a string and a
        // number a number. 12345678901 does not fit in 32 bits and must come back whole.
        request.body =
            std::string(R"({"id":)") + c.id + R"(,"method":"configManager.getConfig","params":)" + c.params + "}";
        const HttpResponse response = handler.Handle(request);
        EXPECT_EQ(response.status, 200) << c.id;
        const Json::Value reply = kxtest::ParseJson(response.body);
        // The expected id is parsed inside an array, so that a bare value such as 7 or null
        // becomes part of an ordinary JSON document. Comparing parsed values checks the type along
        // with the content.
        EXPECT_EQ(reply["id"], kxtest::ParseJson(std::string("[") + c.id + "]")[0]) << c.id << ": " << response.body;
    }
}

// The port is written even where it is the scheme's default, and an address that already has
// brackets does not get a second pair.
TEST(ServerUrl, BracketsIpv6Addresses) {
    EXPECT_EQ(ServerUrl("http", "::1", 80), "http://[::1]:80");
    EXPECT_EQ(ServerUrl("https", "127.0.0.1", 8443), "https://127.0.0.1:8443");
    EXPECT_EQ(ServerUrl("http", "[fe80::1]", 1), "http://[fe80::1]:1");
}

TEST(ControlPeer, OnlyLoopbackAddressesCount) {
    for (const char* address : {"127.0.0.1", "127.1.2.3", "::1", "::ffff:127.0.0.1"})
        EXPECT_TRUE(IsLoopback(address)) << address;
    for (const char* address :
         {"10.0.0.1", "192.168.1.127", "::ffff:10.0.0.1", "fe80::1", "", "localhost", "128.0.0.1"})
        EXPECT_FALSE(IsLoopback(address)) << address;
}

// The token is right both times and only the peer's address changes, so the 403 is due to the
// address alone. The refused request must also leave the list of faults empty.
TEST(ControlPeer, AHandlerRefusesControlFromAnotherMachine) {
    CFaultyDevice faults(BuiltInDevice());
    RequestHandler handler(faults, faults, nullptr, HandlerSettings{1 << 20, "tok"}, nullptr);
    HttpRequest request;
    request.method = "POST";
    request.target = request.path = "/control/faults";
    request.headers = {{"X-Control-Token", "tok"}};
    request.body = "*=garbage";
    request.remoteAddr = "10.1.2.3";
    EXPECT_EQ(handler.Handle(request).status, 403);
    EXPECT_TRUE(faults.Faults().empty());
    request.remoteAddr = "127.0.0.1";
    EXPECT_EQ(handler.Handle(request).status, 200);
    EXPECT_EQ(faults.Faults().size(), 1u);
}

// An outage goes by the faults' clock: the method's requests are closed
// unanswered, others answered, until its seconds have passed.
TEST(OfflineFault, ClosesTheMethodsRequestsUntilItsOutageEnds) {
    auto env = std::make_shared<testsupport::ManualFaultEnv>();
    CFaultyDevice faults(BuiltInDevice(), env);
    RequestHandler handler(faults, faults, nullptr, HandlerSettings{1 << 20, "tok"}, nullptr);
    faults.AddFault(ParseFault("configManager.getConfig=offline:1"));
    const auto post = [&handler](const std::string& body) {
        HttpRequest request;
        request.method = "POST";
        request.target = request.path = "/jsonrpc";
        request.body = body;
        request.remoteAddr = "127.0.0.1";
        return handler.Handle(request);
    };
    // During the outage the reply is dropped at once: no hold and no body, unlike a delay.
    const HttpResponse refused = post(kGetConfig);
    EXPECT_EQ(refused.delivery, Delivery::Drop);
    EXPECT_EQ(refused.holdMs, 0);
    EXPECT_TRUE(refused.body.empty());
    EXPECT_EQ(post(kGetCaps).delivery, Delivery::Send);
    // After 999 ms the outage of one second still holds; the next millisecond makes it 1000 and
    // ends it, so the end itself is already outside the outage.
    env->Advance(std::chrono::milliseconds(999));
    EXPECT_EQ(post(kGetConfig).delivery, Delivery::Drop);
    env->Advance(std::chrono::milliseconds(1));
    const HttpResponse answered = post(kGetConfig);
    EXPECT_EQ(answered.delivery, Delivery::Send);
    EXPECT_EQ(answered.status, 200);
    EXPECT_TRUE(kxtest::ParseJson(answered.body)["result"].asBool()) << answered.body;
}

}  // namespace
