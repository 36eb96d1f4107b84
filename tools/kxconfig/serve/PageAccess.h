// Who may see the page and use the API: the browser that opened the address
// serve printed. That address carries a one-time key; the first request
// with it is answered with a cookie of a fresh random value and sent on to
// the address without the key. From then on every request needs the
// cookie; without it the page and the API answer 401 and show nothing of
// the device. Another account of this machine, or on the network, that can
// reach the port never sees the key, and so never the cookie.
//
// The cookie is HttpOnly (no script reads it) and SameSite=Strict (no other
// site's page makes the browser send it). Its name carries the port,
// because cookies do not keep ports apart: two runs side by side keep one
// cookie each.
#ifndef KXCONFIG_SERVE_PAGEACCESS_H
#define KXCONFIG_SERVE_PAGEACCESS_H

#include <mutex>
#include <string>

#include "common/HttpServerShell.h"

namespace kxconfig {

class PageAccess {
public:
    // For the server bound to `port`; makes the one-time key. Throws
    // std::runtime_error when the random generator fails.
    explicit PageAccess(int port);

    // The one-time key, for the address serve prints and nowhere else.
    const std::string& Key() const { return m_key; }

    // True when `request` may go on. Otherwise `reply` is the answer: the
    // key exchanged for the cookie (303 to "/"), the address with a key
    // again in a browser that holds the cookie (303 to "/"), or 401.
    // Callable from any thread.
    bool Admit(const kxcommon::ShellRequest& request, kxcommon::ShellReply& reply);

private:
    bool HoldsCookie(const kxcommon::ShellRequest& request) const;
    bool TakeKey(const std::string& key);

    std::string m_cookieName;
    std::string m_key;
    mutable std::mutex m_mutex;
    bool m_keyTaken = false;
    std::string m_cookie;  // "" until the key is taken
};

// The value of `name` in the query of `target` ("/?key=abc"); "" when it
// has none.
std::string QueryValue(const std::string& target, const std::string& name);

// The value of cookie `name` in a Cookie header ("a=1; b=2"); "" when it
// has none.
std::string CookieValue(const std::string& header, const std::string& name);

}  // namespace kxconfig

#endif
