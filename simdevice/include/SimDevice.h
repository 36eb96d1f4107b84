// A simulated network video device: the device model behind the stand-in
// device network SDK, also usable on its own (a server can serve it, a test
// can ask it directly).
//
// The device keeps, per channel, an "Encode" configuration table and an
// encode capability document, and answers the JSON remote procedure calls
// "configManager.getConfig", "configManager.setConfig",
// "encode.getConfigCaps" and "system.listMethod" with a status and a reply
// text. Faults and the request log are wrappers around a device, so that
// the model stays a model and any carrier (the SDK in this process, a
// network server) can stack them as it needs. Buffers, sizes, time-outs and
// error codes belong to whatever carries the requests.
#ifndef SIMDEVICE_SIMDEVICE_H
#define SIMDEVICE_SIMDEVICE_H

#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <json/json.h>

#if defined(_WIN32)
#if defined(SIMDEVICE_BUILDING)
#define SIMDEVICE_API __declspec(dllexport)
#else
#define SIMDEVICE_API __declspec(dllimport)
#endif
#else
#define SIMDEVICE_API __attribute__((visibility("default")))
#endif

namespace simdevice {

// One request as a carrier hands it to a device. Besides the text, the
// carrier passes what it knows of the call, for request logs only; the
// device model answers from the text alone.
struct SIMDEVICE_API Request {
    std::string text;      // the JSON request text as sent
    int timeoutMs = 0;     // the caller's time-out, where the carrier tells it
    int replySize = 0;     // the caller's reply buffer size (0 for support queries / unknown)
    long loginHandle = 0;  // the login it came over (0 when unknown)
};

enum class Status {
    Ok,             // answered: Reply::text is the reply (any text when scripted)
    BadRequest,     // not a JSON request, or params without an integer "channel"
    UnknownMethod,  // the device does not support the method
    BadChannel,     // no such channel
    Refused,        // refused (wrong "name", "table" not an object, ...)
    Failed,         // a scripted failure; Reply::errorCode carries the code it was scripted with
};

struct SIMDEVICE_API Reply {
    Status status = Status::Ok;
    std::string text;
    int errorCode = 0;  // Failed only
    int delayMs = 0;    // how long the device takes to answer (scripted); 0 = at once
};

// A device as whatever carries requests to it sees it. Whether a method is
// supported is asked with a request too:
//   {"method":"system.listMethod","params":{"name":"encode.getConfigCaps"}}
// answered {"id":N,"params":{"supported":true|false},"result":true}.
class SIMDEVICE_API IDevice {
public:
    virtual ~IDevice();
    // Answers one request. Implementations are safe to call from several
    // threads at once and do not throw for any request text.
    virtual Reply Answer(const Request& request) = 0;
};

// How the device treats written values it cannot take as they are.
struct SIMDEVICE_API Behaviour {
    // Clamp numbers outside the device's limits (frame rate, bit rate) to the
    // nearest allowed value, as many devices do, instead of storing them.
    bool adaptOutOfRange = false;
    // Drop written members the device does not know (not in its current
    // table) instead of keeping them.
    bool ignoreUnknownMembers = false;
};

// The device model: tables, capabilities, supported methods, behaviour.
// Every member is safe to call from several threads at once.
class SIMDEVICE_API CSimDevice : public IDevice {
public:
    // Builds the device from a profile:
    //   {"model": text, "methods": [supported method names] (optional),
    //    "behaviour": {"adaptOutOfRange": bool, "ignoreUnknownMembers": bool} (optional),
    //    "channels": [{"channel": n, "table": {...}, "caps": {...}}, ...]}
    // Throws std::invalid_argument when the profile is unusable.
    explicit CSimDevice(const Json::Value& profile);

    // The built-in two-channel camera.
    static const char* BuiltInProfileText();
    static Json::Value BuiltInProfile();
    // Parses a profile text; throws std::invalid_argument with the reason.
    static Json::Value ParseProfile(const std::string& text);

    // Answers from request.text alone; the other members are ignored. A
    // write changes the channel's table before the reply is made. The reply
    // always comes at once (delayMs 0).
    Reply Answer(const Request& request) override;

    // Whether the device supports `method`, as "system.listMethod" answers
    // and as the other methods check. "system.listMethod" itself always is.
    void SetMethodSupported(const std::string& method, bool supported);

    void SetBehaviour(const Behaviour& behaviour);
    Behaviour GetBehaviour() const;

    std::vector<int> Channels() const;
    Json::Value Table(int channel) const;  // null for an unknown channel
    void SetTable(int channel, const Json::Value& table);
    Json::Value Caps(int channel) const;
    void SetCaps(int channel, const Json::Value& caps);

    // The profile of the device as it is now (current tables), for saving a
    // device's state across runs.
    Json::Value ToProfile() const;

private:
    struct Channel {
        Json::Value table;
        Json::Value caps;
    };

    Reply AnswerListMethod(const Json::Value& params);
    Reply AnswerGetConfig(const Json::Value& params);
    Reply AnswerGetCaps(const Json::Value& params);
    Reply AnswerSetConfig(const Json::Value& params);
    Reply Answered(Json::Value params);
    Json::Value Adapted(int channel, const Json::Value& table) const;

    mutable std::mutex m_mutex;
    std::string m_model;
    std::map<int, Channel> m_channels;
    std::map<std::string, bool> m_supported;
    Behaviour m_behaviour;
    long m_nextId = 1;
};

// Scripted faults in front of another device: failures, replaced replies
// and delays, per method. A failed or replaced call does not reach the
// device behind; a delayed one does, and its reply carries the delay for the
// carrier to weigh against the caller's time-out. "system.listMethod" is a
// method like any other. Requests that do not parse pass through untouched.
// Safe to call from several threads at once.
class SIMDEVICE_API CFaultyDevice : public IDevice {
public:
    // Throws std::invalid_argument when `device` is null.
    explicit CFaultyDevice(std::shared_ptr<IDevice> device);

    Reply Answer(const Request& request) override;

    // `count` is the number of calls affected; a negative count affects
    // every call until ClearFaults. Failing takes precedence over replacing.
    void FailCalls(const std::string& method, int errorCode, int count = 1);
    void ReplaceReplies(const std::string& method, const std::string& replyText, int count = 1);
    // Every reply of `method` comes after `delayMs`, until ClearFaults.
    void SetDelay(const std::string& method, int delayMs);
    void ClearFaults();

private:
    struct Fault {
        int errorCode = 0;
        int failCount = 0;
        std::string replyText;
        int replaceCount = 0;
        int delayMs = 0;
    };
    // Takes one use of the method's scripted failure or replacement, if any.
    // Returns true with `reply` set when the call is answered here.
    bool TakeFault(const std::string& method, Reply& reply, int& delayMs);

    std::shared_ptr<IDevice> m_device;
    std::mutex m_mutex;
    std::map<std::string, Fault> m_faults;
};

// One request as a logged device received it.
struct SIMDEVICE_API LoggedRequest {
    std::string method;   // "method" of the request, or "" when it did not parse
    Json::Value request;  // the parsed request (null when it did not parse)
    int timeoutMs = 0;
    int replySize = 0;    // size of the caller's reply buffer (0 for support queries)
    long loginHandle = 0;
};

// Logs every request on its way to another device, in the order received,
// whatever the device behind makes of it. Safe to call from several threads
// at once.
class SIMDEVICE_API CLoggedDevice : public IDevice {
public:
    // Throws std::invalid_argument when `device` is null.
    explicit CLoggedDevice(std::shared_ptr<IDevice> device);

    Reply Answer(const Request& request) override;

    std::vector<LoggedRequest> Log() const;
    // The number of logged requests of `method`.
    std::size_t CountOf(const std::string& method) const;
    void ClearLog();

private:
    std::shared_ptr<IDevice> m_device;
    mutable std::mutex m_mutex;
    std::vector<LoggedRequest> m_log;
};

}  // namespace simdevice

#endif
