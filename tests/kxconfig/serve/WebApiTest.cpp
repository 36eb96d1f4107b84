// kxconfig serve's API through the server on loopback, over the built-in
// simulated device: every route, and the refusals that keep other sites out.
#include <gtest/gtest.h>

#include "ServedApi.h"
#include "serve/ItemLabels.h"

namespace {

using kxtest::Answer;
using kxtest::ServedApi;

const Json::Value* Row(const Answer& items, const std::string& name) {
    for (const Json::Value& row : items.body["items"]) {
        if (row["name"].asString() == name) return &row;
    }
    return nullptr;
}

std::string Edits(ServedApi& served) {
    const Answer session = served.Get("/api/session");
    std::string names;
    for (const Json::Value& name : session.body["edits"]) names += (names.empty() ? "" : ",") + name.asString();
    return names;
}

TEST(ServeApi, PageCarriesTheTokenBehindStrictHeadersAndNoCookie) {
    ServedApi served;
    const Answer page = served.Get("/");
    ASSERT_EQ(page.status, 200);
    EXPECT_NE(page.text.find("content=\"" + served.Token() + "\""), std::string::npos);
    EXPECT_EQ(served.Token().size(), 32u);
    EXPECT_EQ(page.headers.count("Set-Cookie"), 0u);
    const std::string policy = page.headers.find("Content-Security-Policy")->second;
    EXPECT_NE(policy.find("script-src 'self'"), std::string::npos);
    EXPECT_NE(policy.find("frame-ancestors 'none'"), std::string::npos);
    EXPECT_EQ(page.headers.find("X-Frame-Options")->second, "DENY");
    EXPECT_EQ(page.headers.find("Cache-Control")->second, "no-store");
    const Answer script = served.Get("/page.js");
    EXPECT_EQ(script.status, 200);
    EXPECT_EQ(script.headers.find("Content-Type")->second.rfind("text/javascript", 0), 0u);
    EXPECT_NE(script.text.find("X-Session-Token"), std::string::npos);
    EXPECT_EQ(served.Get("/page.css").status, 200);
    EXPECT_EQ(served.Get("/secret.txt").status, 404);
    // Another run's page has another token.
    ServedApi other;
    EXPECT_NE(other.Token(), served.Token());
}

// Another account that reaches the port, or a browser that never opened
// the printed address, sees nothing of the device and changes nothing; the
// key of that address lets one browser in, once.
TEST(ServeApi, WithoutTheCookieOfTheKeyThePageAndTheApiAnswer401) {
    ServedApi served;
    const httplib::Headers token{{"X-Session-Token", served.Token()}};
    struct Case {
        const char* method;
        std::string path;
        httplib::Headers headers;
    };
    // clang-format off
    const Case cases[] = {
        {"GET", "/", {}},
        {"GET", "/index.html", {}},
        {"GET", "/?key=" + served.Key(), {}},
        {"GET", "/api/session", {}},
        {"GET", "/api/items", {}},
        {"GET", "/api/items/BitRate", {}},
        {"GET", "/api/diff", {}},
        {"GET", "/page.js", {}},
        {"POST", "/api/set", token},
        {"POST", "/api/commit", token},
        {"GET", "/", {{"Cookie", "kxconfig-" + std::to_string(served.Port()) + "=" + served.Token()}}},
    };
    // clang-format on
    for (const Case& c : cases) {
        const Answer answer = served.Stranger(c.method, c.path, c.headers);
        EXPECT_EQ(answer.status, 401) << c.method << " " << c.path;
        EXPECT_EQ(answer.headers.count("Set-Cookie"), 0u) << c.path;
        for (const std::string& secret : {std::string("BitRate"), std::string("Simulated"), served.Token()}) {
            EXPECT_EQ(answer.text.find(secret), std::string::npos) << c.path << " shows " << secret;
        }
    }
    EXPECT_NE(served.Stranger("GET", "/").text.find("printed"), std::string::npos);
    EXPECT_EQ(Edits(served), "");
    // The browser let in keeps its way in.
    EXPECT_EQ(served.Get("/").status, 200);
    EXPECT_EQ(served.Get("/api/items").status, 200);
}

TEST(ServeApi, ReadsTheSessionAndEveryItemWithChoicesAndLimits) {
    ServedApi served;
    const Answer session = served.Get("/api/session");
    ASSERT_EQ(session.status, 200) << session.text;
    EXPECT_EQ(session.body["channel"], 0);
    EXPECT_EQ(session.body["channels"].size(), 2u);
    EXPECT_EQ(session.body["device"], "Simulated two-channel IP camera");

    const Answer items = served.Get("/api/items");
    ASSERT_EQ(items.status, 200) << items.text;
    EXPECT_EQ(items.body["items"].size(), 23u);  // the 22 of dump and AudioSF
    const Json::Value& bitRate = *Row(items, "BitRate");
    EXPECT_EQ(bitRate["value"], 4096);
    EXPECT_EQ(bitRate["min"], 1024);
    EXPECT_EQ(bitRate["max"], 8192);
    EXPECT_EQ(bitRate["kind"], "number");
    const Json::Value& resolution = *Row(items, "Resolution");
    EXPECT_EQ(resolution["display"], "1080P");
    EXPECT_EQ(resolution["choices"].size(), 4u);

    // Labels and units for people who do not know the item names; every
    // item in one of the page's groups, with a label of its own.
    EXPECT_EQ(bitRate["label"], "Bit rate");
    EXPECT_EQ(bitRate["unit"], "kbit/s");
    EXPECT_EQ((*Row(items, "GOP"))["unit"], "frames");
    EXPECT_EQ((*Row(items, "Sub1Frame"))["group"], "extra");
    EXPECT_EQ((*Row(items, "Sub1AudioEncode"))["group"], "audio");
    EXPECT_EQ((*Row(items, "AudioSF"))["unit"], "Hz");
    for (const Json::Value& row : items.body["items"]) {
        const std::string group = row["group"].asString();
        EXPECT_TRUE(group == "main" || group == "extra" || group == "audio") << row["name"];
        EXPECT_EQ(row["label"].asString().find("Sub1"), std::string::npos) << "no label for " << row["name"];
    }
    // Each resolution offered with its frame size, under the run's standard.
    EXPECT_EQ(resolution["sizes"]["1080P"], "1920\u00d71080");
    EXPECT_EQ(resolution["sizes"]["D1"], "704\u00d7576");
    EXPECT_EQ(resolution["sizes"].size(), resolution["choices"].size());
    EXPECT_EQ(kxconfig::ResolutionSize("D1", 1), "704\u00d7480");
    EXPECT_EQ(kxconfig::ResolutionSize("720P", 1), "1280\u00d7720");
    EXPECT_EQ(kxconfig::ResolutionSize("1408x1024", 0), "");
    EXPECT_FALSE((*Row(items, "Sub1Ability"))["settable"].asBool());
    EXPECT_EQ((*Row(items, "AudioSF"))["display"], "main 8000, extra 8000");

    const Answer one = served.Get("/api/items/Sub1BitRate");
    ASSERT_EQ(one.status, 200) << one.text;
    EXPECT_EQ(one.body["item"]["value"], 1024);
    EXPECT_EQ(served.Get("/api/items/NoSuchItem").status, 400);
}

TEST(ServeApi, SetDiffAndCommitCheckAndVerifyAsTheCommandLineDoes) {
    ServedApi served;
    const Answer refused = served.Post("/api/set", R"({"item":"BitRate","value":99999})");
    EXPECT_EQ(refused.status, 400);
    EXPECT_NE(refused.body["error"].asString().find("outside the allowed range 1024..8192"), std::string::npos);
    EXPECT_EQ(Edits(served), "");

    const Answer set = served.Post("/api/set", R"({"item":"BitRate","value":"2048"})");
    ASSERT_EQ(set.status, 200) << set.text;
    EXPECT_EQ(set.body["before"], "4096");
    EXPECT_EQ(set.body["after"], "2048");
    // A change of encode mode offers the resolutions of the new mode.
    ASSERT_EQ(served.Post("/api/set", R"({"item":"EncodeMode","value":"H.265"})").status, 200);
    EXPECT_EQ((*Row(served.Get("/api/items"), "Resolution"))["choices"].size(), 3u);
    EXPECT_TRUE((*Row(served.Get("/api/items"), "EncodeMode"))["readBeforeEdits"].asBool());
    EXPECT_EQ(Edits(served), "BitRate,EncodeMode");

    const Answer diff = served.Get("/api/diff");
    ASSERT_EQ(diff.status, 200);
    ASSERT_EQ(diff.body["changes"].size(), 2u);
    EXPECT_EQ(diff.body["changes"][1]["item"], "BitRate");
    EXPECT_EQ(diff.body["changes"][1]["old"], "4096");
    EXPECT_EQ(diff.body["changes"][1]["new"], "2048");

    // Reading a reloading item anew would drop the edits: refused, with why.
    const Answer reload = served.Get("/api/items/EncodeMode");
    EXPECT_EQ(reload.status, 400);
    EXPECT_NE(reload.body["error"].asString().find("would drop this session's uncommitted edits"), std::string::npos);

    const Answer commit = served.Post("/api/commit");
    ASSERT_EQ(commit.status, 200) << commit.text;
    EXPECT_TRUE(commit.body["accepted"].asBool());
    ASSERT_EQ(commit.body["verify"].size(), 2u);
    EXPECT_EQ(commit.body["verify"][0]["result"], "applied");
    EXPECT_EQ(commit.body["verify"][1]["result"], "applied");
    EXPECT_EQ(Edits(served), "");
    EXPECT_EQ((*Row(served.Get("/api/items"), "BitRate"))["value"], 2048);
    EXPECT_EQ(served.Post("/api/commit").body["sent"], false);
}

TEST(ServeApi, ReloadDropsTheEditsAndChannelsChangeOnlyWithoutThem) {
    ServedApi served;
    ASSERT_EQ(served.Post("/api/set", R"({"item":"Frame","value":"10"})").status, 200);
    const Answer busy = served.Post("/api/channel", R"({"channel":1})");
    EXPECT_EQ(busy.status, 400);
    EXPECT_NE(busy.body["error"].asString().find("edits not committed (Frame, GOP)"), std::string::npos);

    ASSERT_EQ(served.Post("/api/reload").status, 200);
    EXPECT_EQ(Edits(served), "");
    EXPECT_EQ((*Row(served.Get("/api/items"), "Frame"))["value"], 25);

    const Answer moved = served.Post("/api/channel", R"({"channel":1})");
    ASSERT_EQ(moved.status, 200) << moved.text;
    EXPECT_EQ(moved.body["channel"], 1);
    EXPECT_EQ((*Row(served.Get("/api/items"), "EncodeMode"))["display"], "H.265");
    EXPECT_EQ(served.Post("/api/channel", R"({"channel":7})").status, 400);
}

std::string WithRevision(const std::string& body, Json::UInt64 revision) {
    const std::string field = "\"revision\":" + std::to_string(revision);
    return body == "{}" ? "{" + field + "}" : "{" + field + "," + body.substr(1);
}

// Two pages on one session: the one that has not seen the other's change
// can neither commit it unseen nor drop it, and the first is not told
// "nothing to commit" after the second committed its edit.
TEST(ServeApi, AChangeFromAPageThatHasNotSeenTheLatestOneIsRefused) {
    ServedApi served;
    const Json::UInt64 loaded = served.Get("/api/items").body["revision"].asUInt64();
    const Answer first = served.Post("/api/set", WithRevision(R"({"item":"BitRate","value":"2048"})", loaded));
    ASSERT_EQ(first.status, 200) << first.text;
    const Json::UInt64 afterSet = first.body["revision"].asUInt64();
    EXPECT_NE(afterSet, loaded);

    // clang-format off
    const std::pair<const char*, const char*> stale[] = {
        {"/api/set", R"({"item":"Frame","value":"20"})"},
        {"/api/commit", "{}"},
        {"/api/reload", "{}"},
        {"/api/channel", R"({"channel":0})"},
    };
    // clang-format on
    for (const auto& request : stale) {
        const Answer answer = served.Post(request.first, WithRevision(request.second, loaded));
        EXPECT_EQ(answer.status, 409) << request.first << ": " << answer.text;
        EXPECT_EQ(answer.body["error"], "another page changed this since you loaded it") << request.first;
    }
    EXPECT_EQ(Edits(served), "BitRate");
    EXPECT_EQ((*Row(served.Get("/api/items"), "BitRate"))["value"], 2048);

    // Reading shows the session as it is, with the revision to change it by;
    // a value the session refuses changes nothing, so the revision holds.
    const Answer shown = served.Get("/api/items");
    EXPECT_EQ(shown.body["revision"].asUInt64(), afterSet);
    EXPECT_EQ(served.Post("/api/set", WithRevision(R"({"item":"BitRate","value":1})", afterSet)).status, 400);
    const Answer commit = served.Post("/api/commit", WithRevision("{}", afterSet));
    ASSERT_EQ(commit.status, 200) << commit.text;
    ASSERT_EQ(commit.body["verify"].size(), 1u);
    EXPECT_EQ(commit.body["verify"][0]["item"], "BitRate");

    // The page that made the edit, still at its own revision, learns that
    // another page changed the session: it is not told nothing was set.
    const Answer late = served.Post("/api/commit", WithRevision("{}", afterSet));
    EXPECT_EQ(late.status, 409) << late.text;
    // A commit with nothing to send changes nothing.
    const Json::UInt64 committed = commit.body["revision"].asUInt64();
    EXPECT_EQ(served.Post("/api/commit", WithRevision("{}", committed)).body["sent"], false);
    EXPECT_EQ(served.Post("/api/reload", WithRevision("{}", committed)).status, 200);

    EXPECT_EQ(served.Post("/api/commit", R"({"revision":"latest"})").status, 400);
}

TEST(ServeApi, MalformedRequestsAndWrongMethodsAreRefusedInWords) {
    ServedApi served;
    struct Case {
        const char* method;
        const char* path;
        const char* body;
        int status;
        const char* words;
    };
    // clang-format off
    const Case cases[] = {
        {"POST", "/api/set", "{\"item\":", 400, "malformed JSON"},
        {"POST", "/api/set", R"({"value":"1"})", 400, "needs \"item\""},
        {"POST", "/api/set", R"({"item":"Sub1Ability","value":"1"})", 400, "query-only"},
        {"POST", "/api/set", R"({"item":"Frame","value":"10","force":"yes"})", 400, "true or false"},
        {"POST", "/api/channel", R"({"channel":"one"})", 400, "channel number"},
        {"POST", "/api/items", "{}", 405, "it takes GET"},
        {"GET", "/api/commit", "", 405, "it takes POST"},
        {"PUT", "/api/set", "{}", 405, "it takes POST"},
        {"POST", "/api/nothing", "{}", 404, "no such request"},
        {"POST", "/", "{}", 405, "not accepted"},
    };
    // clang-format on
    for (const Case& c : cases) {
        const Answer answer = served.Send(c.method, c.path, c.body, {{"X-Session-Token", served.Token()}});
        EXPECT_EQ(answer.status, c.status) << c.method << " " << c.path << " " << c.body;
        EXPECT_NE(answer.body["error"].asString().find(c.words), std::string::npos)
            << c.method << " " << c.path << ": " << answer.text;
    }
    EXPECT_EQ(Edits(served), "");
}

// Every changing route, each refused without the token, with a wrong one,
// from a foreign Origin and under a foreign Host; nothing changes.
TEST(ServeApi, RefusesChangesWithoutTheTokenAndForeignOriginsAndHosts) {
    ServedApi served;
    const std::string port = std::to_string(served.Port());
    const std::string token = served.Token();
    struct Refusal {
        const char* what;
        httplib::Headers headers;
        const char* words;
    };
    // clang-format off
    const Refusal refusals[] = {
        {"no token", {}, "no X-Session-Token header"},
        {"a wrong token", {{"X-Session-Token", std::string(token.size(), '0')}}, "not this server's"},
        {"a token of another length", {{"X-Session-Token", token + "0"}}, "not this server's"},
        {"a foreign Origin", {{"X-Session-Token", token}, {"Origin", "http://evil.example"}}, "evil.example"},
        {"an Origin on another port", {{"X-Session-Token", token}, {"Origin", "http://127.0.0.1:1"}}, "not accepted"},
        {"the null Origin", {{"X-Session-Token", token}, {"Origin", "null"}}, "not accepted"},
        {"a foreign Host", {{"X-Session-Token", token}, {"Host", "evil.example:" + port}}, "evil.example"},
        {"a Host on another port", {{"X-Session-Token", token}, {"Host", "127.0.0.1:1"}}, "answers to 127.0.0.1"},
    };
    // clang-format on
    // clang-format off
    const std::pair<const char*, const char*> routes[] = {
        {"/api/set", R"({"item":"BitRate","value":"2048"})"},
        {"/api/channel", R"({"channel":1})"},
        {"/api/commit", "{}"},
        {"/api/reload", "{}"},
    };
    // clang-format on
    for (const Refusal& refusal : refusals) {
        for (const auto& route : routes) {
            const Answer answer = served.PostWith(route.first, route.second, refusal.headers);
            EXPECT_EQ(answer.status, 403) << route.first << " with " << refusal.what;
            EXPECT_NE(answer.body["error"].asString().find(refusal.words), std::string::npos)
                << route.first << " with " << refusal.what << ": " << answer.text;
        }
    }
    EXPECT_EQ(Edits(served), "");
    EXPECT_EQ(served.Get("/api/session").body["channel"], 0);

    // Reading is refused under a foreign Host or Origin too (DNS rebinding),
    // the page included.
    for (const char* path : {"/", "/api/items", "/api/session"}) {
        EXPECT_EQ(served.Get(path, {{"Host", "evil.example:" + port}}).status, 403) << path;
        EXPECT_EQ(served.Get(path, {{"Origin", "http://evil.example:" + port}}).status, 403) << path;
    }
    // The page's own origin, by address or as localhost, is accepted.
    EXPECT_EQ(served
                  .PostWith("/api/set", R"({"item":"BitRate","value":"2048"})",
                            {{"X-Session-Token", token}, {"Origin", "http://" + served.Host()}})
                  .status,
              200);
    EXPECT_EQ(
        served
            .PostWith(
                "/api/set", R"({"item":"Frame","value":"20"})",
                {{"X-Session-Token", token}, {"Host", "localhost:" + port}, {"Origin", "http://localhost:" + port}})
            .status,
        200);
    EXPECT_EQ(Edits(served), "BitRate,Frame,GOP");  // GOP follows Frame
}

}  // namespace
