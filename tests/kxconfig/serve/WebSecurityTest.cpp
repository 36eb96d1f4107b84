// The Host, Origin and token checks on their own, over the cases of each.
#include <gtest/gtest.h>

#include "serve/WebSecurity.h"

namespace {

using kxconfig::RequestOrigin;
using kxconfig::WebSecurity;

// Checks WebSecurity objects directly, with no server or socket. Refusal takes a request's method,
// Host, Origin and token and returns the reason to turn it away, or an empty text when it is
// accepted, so one table of requests can cover each check. The further tests cover the host list
// that other bound addresses give and the form of new tokens.
TEST(WebSecurity, AcceptsOnlyTheBoundHostTheOwnOriginAndTheToken) {
    const WebSecurity loopback("127.0.0.1", 8088, "abc123");
    struct Case {
        RequestOrigin request;
        bool accepted;
    };
    // clang-format off
    const Case cases[] = {
        {{"GET", "127.0.0.1:8088", "", ""}, true},
        {{"GET", "localhost:8088", "", ""}, true},
        {{"GET", "LOCALHOST:8088", "", ""}, true},
        {{"GET", "127.0.0.1", "", ""}, false},
        {{"GET", "", "", ""}, false},
        {{"GET", "127.0.0.1:8089", "", ""}, false},
        {{"GET", "rebound.example:8088", "", ""}, false},
        {{"GET", "127.0.0.1:8088", "http://127.0.0.1:8088", ""}, true},
        {{"GET", "127.0.0.1:8088", "https://127.0.0.1:8088", ""}, false},
        {{"GET", "127.0.0.1:8088", "http://127.0.0.1:8088.evil.example", ""}, false},
        {{"POST", "127.0.0.1:8088", "", "abc123"}, true},
        {{"POST", "127.0.0.1:8088", "http://localhost:8088", "abc123"}, true},
        {{"POST", "127.0.0.1:8088", "", ""}, false},
        {{"POST", "127.0.0.1:8088", "", "abc124"}, false},
        {{"POST", "127.0.0.1:8088", "", "abc12"}, false},
        {{"OPTIONS", "127.0.0.1:8088", "http://evil.example", ""}, false},
        {{"DELETE", "127.0.0.1:8088", "", ""}, false},
    };
    // clang-format on
    for (const Case& c : cases) {
        const std::string refusal = loopback.Refusal(c.request);
        EXPECT_EQ(refusal.empty(), c.accepted)
            << c.request.method << " Host " << c.request.host << " Origin " << c.request.origin << ": " << refusal;
    }
}

TEST(WebSecurity, AnotherAddressIsItsOwnOnlyHost) {
    const WebSecurity lan("192.168.1.20", 9000, "t");
    // Bound to a LAN address, the server is not reachable as localhost, so that name is missing
    // here and refused below.
    EXPECT_EQ(lan.Hosts(), std::vector<std::string>{"192.168.1.20:9000"});
    EXPECT_FALSE(lan.Refusal({"GET", "localhost:9000", "", ""}).empty());
    const WebSecurity ipv6("::1", 9000, "t");
    // The outer parentheses keep the macro from splitting its arguments at the commas inside the
    // braces.
    EXPECT_EQ(ipv6.Hosts(), (std::vector<std::string>{"[::1]:9000", "localhost:9000"}));
}

TEST(WebSecurity, TokensAreFreshHex) {
    const std::string a = kxconfig::NewToken();
    EXPECT_EQ(a.size(), 32u);
    EXPECT_EQ(a.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_NE(a, kxconfig::NewToken());
}

}  // namespace
