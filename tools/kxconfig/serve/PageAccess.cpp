#include "serve/PageAccess.h"

#include <algorithm>

#include "serve/WebSecurity.h"

namespace kxconfig {

namespace {

using kxcommon::ShellReply;
using kxcommon::ShellRequest;

// Shown to a browser without the cookie: nothing of the device, only the
// way in.
const char* const kLockedPage =
    "<!doctype html>\n<html lang=\"en\">\n<head><meta charset=\"utf-8\"><title>kxconfig</title></head>\n"
    "<body>\n<h1>kxconfig</h1>\n"
    "<p>This page opens only from the address that <code>kxconfig serve</code> printed on its terminal "
    "(<code>serving http://&hellip;/?key=&hellip;</code>), in the browser that opened it first. "
    "Open that address; if it was opened already, start <code>kxconfig serve</code> again for a new one.</p>\n"
    "</body>\n</html>\n";

bool IsPage(const std::string& path) { return path == "/" || path == "/index.html"; }

ShellReply Locked(const std::string& path) {
    ShellReply reply;
    reply.status = 401;
    if (path.compare(0, 5, "/api/") == 0) {
        reply.contentType = "application/json; charset=utf-8";
        reply.body = "{\"error\":\"refused: open the address kxconfig serve printed on its terminal first\"}";
    } else {
        reply.contentType = "text/html; charset=utf-8";
        reply.body = kLockedPage;
    }
    return reply;
}

// Sends the browser on to the page's own address, which drops the key from
// the address bar.
ShellReply ToPage() {
    ShellReply reply;
    reply.status = 303;
    reply.headers.push_back({"Location", "/"});
    return reply;
}

}  // namespace

PageAccess::PageAccess(int port) : m_cookieName("kxconfig-" + std::to_string(port)), m_key(NewToken()) {}

bool PageAccess::Admit(const ShellRequest& request, ShellReply& reply) {
    const std::string key =
        IsPage(request.path) && IsReadOnlyMethod(request.method) ? QueryValue(request.target, "key") : "";
    if (HoldsCookie(request)) {
        if (key.empty()) return true;
        reply = ToPage();
        return false;
    }
    if (key.empty() || !TakeKey(key)) {
        reply = Locked(request.path);
        return false;
    }
    reply = ToPage();
    std::lock_guard<std::mutex> lock(m_mutex);
    reply.headers.push_back({"Set-Cookie", m_cookieName + "=" + m_cookie + "; Path=/; HttpOnly; SameSite=Strict"});
    return false;
}

bool PageAccess::HoldsCookie(const ShellRequest& request) const {
    const std::string value = CookieValue(request.Header("Cookie"), m_cookieName);
    std::lock_guard<std::mutex> lock(m_mutex);
    return !m_cookie.empty() && SameSecret(value, m_cookie);
}

// The key opens the page once: a copy of the address, from the terminal's
// scrollback or another account's look over a shoulder, opens nothing
// after that.
bool PageAccess::TakeKey(const std::string& key) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_keyTaken || !SameSecret(key, m_key)) return false;
    m_keyTaken = true;
    m_cookie = NewToken();
    return true;
}

std::string QueryValue(const std::string& target, const std::string& name) {
    const std::size_t question = target.find('?');
    if (question == std::string::npos) return "";
    std::size_t start = question + 1;
    while (start <= target.size()) {
        const std::size_t end = std::min(target.find('&', start), target.size());
        const std::string pair = target.substr(start, end - start);
        if (pair.compare(0, name.size() + 1, name + "=") == 0) return pair.substr(name.size() + 1);
        start = end + 1;
    }
    return "";
}

std::string CookieValue(const std::string& header, const std::string& name) {
    std::size_t start = 0;
    while (start < header.size()) {
        const std::size_t end = std::min(header.find(';', start), header.size());
        std::size_t first = header.find_first_not_of(' ', start);
        if (first < end && header.compare(first, name.size() + 1, name + "=") == 0) {
            first += name.size() + 1;
            return header.substr(first, header.find_last_not_of(' ', end - 1) + 1 - first);
        }
        start = end + 1;
    }
    return "";
}

}  // namespace kxconfig
