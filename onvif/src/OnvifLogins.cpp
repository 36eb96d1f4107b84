#include "OnvifLogins.h"

#include <map>
#include <mutex>

namespace onvif {

namespace {

struct Logins {
    std::mutex mutex;
    std::map<long, std::weak_ptr<COnvifEndpoint>> endpoints;
};

Logins& TheLogins() {
    static Logins logins;
    return logins;
}

}  // namespace

void RememberLogin(long handle, const std::shared_ptr<COnvifEndpoint>& endpoint) {
    Logins& logins = TheLogins();
    std::lock_guard<std::mutex> lock(logins.mutex);
    for (auto it = logins.endpoints.begin(); it != logins.endpoints.end();) {
        it = it->second.expired() ? logins.endpoints.erase(it) : std::next(it);
    }
    logins.endpoints[handle] = endpoint;
}

std::shared_ptr<COnvifEndpoint> LoginOf(long handle) {
    Logins& logins = TheLogins();
    std::lock_guard<std::mutex> lock(logins.mutex);
    const auto it = logins.endpoints.find(handle);
    return it == logins.endpoints.end() ? nullptr : it->second.lock();
}

}  // namespace onvif
