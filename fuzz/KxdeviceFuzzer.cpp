// kxdevice's request handler: the input is one HTTP request as the server
// hands it over. Its first line is the HTTP method and target, the next lines
// up to an empty one are headers ("Name: value"), the rest is the body.
// Requests go to a server with authentication and to one without, both
// with the control token "fuzz-token", so that inputs reach the control API
// and script faults; the faults are cleared after each input.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "DeviceAdapter.h"
#include "DigestAuth.h"
#include "Faults.h"
#include "FuzzCheck.h"
#include "RequestHandler.h"
#include "SimDevice.h"

using namespace kxdevice;

namespace {

struct Served {
    Served(bool withAuth)
        : device(std::make_shared<simdevice::CSimDevice>(simdevice::CSimDevice::BuiltInProfile())), adapter(device) {
        std::string password = "fuzz-password";
        if (withAuth) auth = std::make_unique<DigestAuth>("admin", "kxdevice", password, std::chrono::seconds(300));
        HandlerSettings settings;
        settings.maxBody = 1 << 16;
        settings.controlToken = "fuzz-token";
        handler = std::make_unique<RequestHandler>(adapter, faults, auth.get(), settings, nullptr, nullptr);
    }
    std::shared_ptr<simdevice::CSimDevice> device;
    DeviceAdapter adapter;
    FaultTable faults;
    std::unique_ptr<DigestAuth> auth;
    std::unique_ptr<RequestHandler> handler;
};

HttpRequest ParseInput(const std::string& input) {
    HttpRequest request;
    request.remoteAddr = "127.0.0.1";
    std::size_t at = input.find('\n');
    const std::string first = input.substr(0, at);
    const std::size_t space = first.find(' ');
    request.method = first.substr(0, space);
    request.target = space == std::string::npos ? "/jsonrpc" : first.substr(space + 1);
    request.path = request.target.substr(0, request.target.find('?'));
    while (at != std::string::npos) {
        const std::size_t next = input.find('\n', at + 1);
        const std::string line = input.substr(at + 1, next == std::string::npos ? std::string::npos : next - at - 1);
        at = next;
        if (line.empty()) break;
        const std::size_t colon = line.find(':');
        std::string value = colon == std::string::npos ? "" : line.substr(colon + 1);
        value.erase(0, value.find_first_not_of(' ') == std::string::npos ? value.size() : value.find_first_not_of(' '));
        request.headers.emplace_back(line.substr(0, colon), value);
    }
    if (at != std::string::npos) request.body = input.substr(at + 1);
    return request;
}

bool NoLineBreak(const std::string& text) { return text.find_first_of("\r\n") == std::string::npos; }

void Check(const HttpRequest& request, const HttpResponse& response) {
    const int s = response.status;
    FUZZ_CHECK(s == 200 || s == 400 || s == 401 || s == 403 || s == 404 || s == 405 || s == 413 || s == 500,
               std::to_string(s));
    for (const auto& header : response.headers)
        FUZZ_CHECK(NoLineBreak(header.first) && NoLineBreak(header.second), header.second);
    FUZZ_CHECK(response.holdMs >= 0 && response.holdMs <= kMaxDelayMs + 10000, std::to_string(response.holdMs));
    if (s != 200) {
        FUZZ_CHECK(response.delivery == Delivery::Send, request.target);
        FUZZ_CHECK(response.body.find("\"result\":false") != std::string::npos, response.body);
    }
    if (s == 401) FUZZ_CHECK(response.headers.size() == 2, "two challenges");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Served open(false);
    static Served guarded(true);
    const HttpRequest request = ParseInput(std::string(reinterpret_cast<const char*>(data), size));
    for (Served* served : {&open, &guarded}) {
        // Several requests in a row, so that scripted faults act on the next one.
        for (int i = 0; i < 2; ++i) Check(request, served->handler->Handle(request));
        served->faults.Clear();
        served->handler->FaultsChanged();
    }
    return 0;
}
