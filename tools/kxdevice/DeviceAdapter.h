// The one place where kxdevice talks to the device model's request API. It
// offers the shape every carrier of requests uses (a request in, a reply
// with a status out) and answers support queries, which arrive as requests
// ("system.listMethod"), like every other method.
#ifndef KXDEVICE_DEVICEADAPTER_H
#define KXDEVICE_DEVICEADAPTER_H

#include <atomic>
#include <memory>
#include <string>

namespace simdevice {
class CSimDevice;
}

namespace kxdevice {

// One request as the server hands it to the device.
struct Request {
    std::string text;      // the JSON request text as received
    int timeoutMs = 0;     // the caller's time-out, when the client sent one
    int replySize = 0;     // unknown over HTTP: 0
    long loginHandle = 0;  // unknown over HTTP: 0
};

enum class Status {
    Ok,             // answered: Reply::text is the reply
    BadRequest,     // not a JSON request, or params without an integer "channel"
    UnknownMethod,  // the device does not support the method
    BadChannel,     // no such channel
    Refused,        // refused (wrong "name", "table" not an object, ...)
    Failed,         // any other failure; Reply::errorCode says which
};

struct Reply {
    Status status = Status::Ok;
    std::string text;
    int errorCode = 0;  // Failed only
    int delayMs = 0;    // how long the device takes to answer; 0 = at once
};

class DeviceAdapter {
public:
    explicit DeviceAdapter(std::shared_ptr<simdevice::CSimDevice> device);

    // Answers one request; thread-safe. "system.listMethod" with
    // params.name answers {"id":N,"params":{"supported":bool},"result":true}.
    Reply Answer(const Request& request);

private:
    Reply AnswerSupportQuery(const Request& request, const std::string& name);

    std::shared_ptr<simdevice::CSimDevice> m_device;
    std::atomic<long> m_nextId{1};
};

}  // namespace kxdevice

#endif
