// The one-time key of serve's address, the cookie it is exchanged for and
// the 401 for every request without that cookie.
#include <gtest/gtest.h>

#include "serve/PageAccess.h"

namespace {

using kxcommon::ShellReply;
using kxcommon::ShellRequest;
using kxconfig::PageAccess;

ShellRequest Request(const std::string& method, const std::string& target, const std::string& cookie = "") {
    ShellRequest request;
    request.method = method;
    request.target = target;
    request.path = target.substr(0, target.find('?'));
    if (!cookie.empty()) request.headers.push_back({"Cookie", cookie});
    return request;
}

std::string HeaderOf(const ShellReply& reply, const std::string& name) {
    for (const auto& header : reply.headers) {
        if (header.first == name) return header.second;
    }
    return "";
}

// The cookie's "name=value" out of the exchange's Set-Cookie.
std::string TakeKey(PageAccess& access) {
    ShellReply reply;
    EXPECT_FALSE(access.Admit(Request("GET", "/?key=" + access.Key()), reply));
    EXPECT_EQ(reply.status, 303);
    EXPECT_EQ(HeaderOf(reply, "Location"), "/");
    const std::string cookie = HeaderOf(reply, "Set-Cookie");
    return cookie.substr(0, cookie.find(';'));
}

TEST(PageAccess, TheKeyOpensThePageOnceForACookieThatIsHttpOnlyAndSameSiteStrict) {
    PageAccess access(8088);
    EXPECT_EQ(access.Key().size(), 32u);
    ShellReply reply;
    ASSERT_FALSE(access.Admit(Request("GET", "/?key=" + access.Key()), reply));
    const std::string setCookie = HeaderOf(reply, "Set-Cookie");
    EXPECT_EQ(setCookie.rfind("kxconfig-8088=", 0), 0u) << setCookie;
    for (const char* attribute : {"; Path=/", "; HttpOnly", "; SameSite=Strict"}) {
        EXPECT_NE(setCookie.find(attribute), std::string::npos) << attribute << " in " << setCookie;
    }
    const std::string value = setCookie.substr(14, setCookie.find(';') - 14);
    EXPECT_EQ(value.size(), 32u);
    EXPECT_NE(value, access.Key());

    // Spent: the same address in another browser opens nothing.
    ShellReply again;
    EXPECT_FALSE(access.Admit(Request("GET", "/?key=" + access.Key()), again));
    EXPECT_EQ(again.status, 401);
    EXPECT_EQ(HeaderOf(again, "Set-Cookie"), "");
    // In the browser that holds the cookie it leads to the page, without
    // the key and without a new cookie.
    ShellReply back;
    EXPECT_FALSE(access.Admit(Request("GET", "/?key=" + access.Key(), "kxconfig-8088=" + value), back));
    EXPECT_EQ(back.status, 303);
    EXPECT_EQ(HeaderOf(back, "Location"), "/");
    EXPECT_EQ(HeaderOf(back, "Set-Cookie"), "");
}

TEST(PageAccess, OnlyTheCookieLetsRequestsThroughAndEverythingElseIs401) {
    PageAccess access(8088);
    const std::string key = access.Key();
    const std::string other = PageAccess(8088).Key();
    // Before the key is taken, nothing but the key gets in.
    // clang-format off
    const ShellRequest before[] = {
        Request("GET", "/"),
        Request("GET", "/api/items"),
        Request("GET", "/?key=" + other),
        Request("GET", "/?key=" + key.substr(1)),
        Request("GET", "/?key="),
        Request("GET", "/?other=" + key),
        Request("GET", "/api/items?key=" + key),
        Request("POST", "/?key=" + key),
        Request("GET", "/page.js?key=" + key),
    };
    // clang-format on
    for (const ShellRequest& request : before) {
        ShellReply reply;
        EXPECT_FALSE(access.Admit(request, reply)) << request.method << " " << request.target;
        EXPECT_EQ(reply.status, 401) << request.method << " " << request.target;
        EXPECT_EQ(HeaderOf(reply, "Set-Cookie"), "") << request.target;
    }
    const std::string cookie = TakeKey(access);
    const std::string value = cookie.substr(cookie.find('=') + 1);
    struct Case {
        ShellRequest request;
        bool admitted;
    };
    // clang-format off
    const Case after[] = {
        {Request("GET", "/", cookie), true},
        {Request("GET", "/api/items", cookie), true},
        {Request("POST", "/api/commit", cookie), true},
        {Request("GET", "/page.js", "theme=dark; " + cookie + "; lang=en"), true},
        {Request("GET", "/"), false},
        {Request("POST", "/api/set"), false},
        {Request("GET", "/", "kxconfig-8088=" + std::string(value.size(), '0')), false},
        {Request("GET", "/", "kxconfig-8088=" + value.substr(1)), false},
        {Request("GET", "/", "kxconfig-8088="), false},
        {Request("GET", "/", "kxconfig-8089=" + value), false},
        {Request("GET", "/", "xkxconfig-8088=" + value), false},
    };
    // clang-format on
    for (const Case& c : after) {
        ShellReply reply;
        EXPECT_EQ(access.Admit(c.request, reply), c.admitted)
            << c.request.method << " " << c.request.target << " " << c.request.Header("Cookie");
        if (!c.admitted) {
            EXPECT_EQ(reply.status, 401) << c.request.Header("Cookie");
        }
    }
}

TEST(PageAccess, TheRefusalShowsTheWayInAndNothingElse) {
    PageAccess access(8088);
    ShellReply page;
    access.Admit(Request("GET", "/"), page);
    EXPECT_EQ(page.contentType.rfind("text/html", 0), 0u);
    EXPECT_NE(page.body.find("the address that <code>kxconfig serve</code> printed"), std::string::npos);
    EXPECT_EQ(page.body.find("<script"), std::string::npos);
    EXPECT_EQ(page.body.find(access.Key()), std::string::npos);
    ShellReply api;
    access.Admit(Request("POST", "/api/set"), api);
    EXPECT_EQ(api.contentType.rfind("application/json", 0), 0u);
    EXPECT_NE(api.body.find("\"error\""), std::string::npos);
}

TEST(PageAccess, ReadsTheQueryAndTheCookieHeader) {
    struct Case {
        const char* text;
        const char* value;
    };
    // clang-format off
    const Case queries[] = {
        {"/?key=abc", "abc"},
        {"/?a=1&key=abc&b=2", "abc"},
        {"/?akey=abc", ""},
        {"/?key", ""},
        {"/key=abc", ""},
        {"/?", ""},
    };
    const Case cookies[] = {
        {"key=abc", "abc"},
        {"a=1; key=abc; b=2", "abc"},
        {"a=1;key=abc", "abc"},
        {"akey=abc", ""},
        {"key=", ""},
        {"", ""},
    };
    // clang-format on
    for (const Case& c : queries) EXPECT_EQ(kxconfig::QueryValue(c.text, "key"), c.value) << c.text;
    for (const Case& c : cookies) EXPECT_EQ(kxconfig::CookieValue(c.text, "key"), c.value) << c.text;
}

}  // namespace
