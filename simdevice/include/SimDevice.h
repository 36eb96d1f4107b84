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
// network server) can stack them as it needs. Buffers, sizes, time-outs,
// error codes and connections belong to whatever carries the requests.
#ifndef SIMDEVICE_SIMDEVICE_H
#define SIMDEVICE_SIMDEVICE_H

#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <json/json.h>

#include "SimDeviceExport.h"
#include "SimFaults.h"

namespace simdevice {

// One request as a carrier hands it to a device. Besides the text, the
// carrier passes what it knows of the call, for request logs; the device
// model answers from the text alone, and clamps a write where a fault in
// front sets `adaptOutOfRange`.
struct SIMDEVICE_API Request {
    std::string text;              // the JSON request text as sent
    int timeoutMs = 0;             // the caller's time-out, where the carrier tells it
    int replySize = 0;             // the caller's reply buffer size (0 for support queries / unknown)
    long loginHandle = 0;          // the login it came over (0 when unknown)
    bool adaptOutOfRange = false;  // clamp this write as Behaviour::adaptOutOfRange does
};

enum class Status {
    Ok,             // answered: Reply::text is the reply (any text when scripted)
    BadRequest,     // not a JSON request, or params without an integer "channel"
    UnknownMethod,  // the device does not support the method
    BadChannel,     // no such channel
    Refused,        // refused (wrong "name", "table" not an object, ...)
    Failed,         // a scripted failure; Reply::errorCode carries the code it was scripted with
    Conflict,       // a write whose table carries a revision that is not the current one (Behaviour::revisions)
    Unanswered,     // no answer comes (a scripted outage or drop): the caller waits in vain
};

struct SIMDEVICE_API Reply {
    Status status = Status::Ok;
    std::string text;
    int errorCode = 0;  // Failed only
    int delayMs = 0;    // how long the device takes to answer (scripted); 0 = at once
    // Where a fault answered in the device's place: a word for the carrier's
    // log ("error:77", "ignored", "offline"), and for a refusal the words
    // the device gives with it ("scripted failure"). "" when the device did.
    std::string faultNote;
    std::string refusal;
    // The faults of this call that only the connection shows (FaultCarrier::
    // Connection), one per kind, for the carrier to carry out.
    std::vector<Fault> carried;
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
    // Count each channel's writes: the table sent carries the count as
    // "Revision" (from 1), and a write whose table does not carry the
    // current one is refused (Status::Conflict) and changes nothing, so that
    // a client never writes over a table that it has not read. Kept out of
    // the tables themselves (Table, ToProfile).
    bool revisions = false;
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

    // Answers from request.text, a write adapted when the behaviour or
    // request.adaptOutOfRange says so; the other members are ignored. A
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
        Json::Int64 revision = 1;
        // The compact texts of the table as sent (with its revision) and of
        // the capabilities, made on the first read after a change: a read
        // costs a copy, not a walk of the whole table.
        std::string tableText;
        std::string capsText;
    };

    Reply AnswerListMethod(const Json::Value& params);
    Reply AnswerGetConfig(const Json::Value& params);
    Reply AnswerGetCaps(const Json::Value& params);
    Reply AnswerSetConfig(const Json::Value& params, bool adapt);
    Reply Answered(Json::Value params);
    Reply AnsweredWith(const char* member, const std::string& text, const char* before, const char* after);
    Json::Value Adapted(int channel, const Json::Value& table, bool adapt) const;

    mutable std::mutex m_mutex;
    std::string m_model;
    std::map<int, Channel> m_channels;
    std::map<std::string, bool> m_supported;
    Behaviour m_behaviour;
    long m_nextId = 1;
};

// Scripted faults (SimFaults.h) in front of another device, per method; a
// method's own fault of a kind wins over one of "*". A call that a fault
// answers does not reach the device behind. First an outage or a drawn
// drop leaves the call unanswered (Status::Unanswered, the fault in
// Reply::carried); then unsupported, error and replace answer in the
// device's place, then a support query about an unsupported method and an
// ignored write. Delay and adapt shape the calls that are answered, and
// the connection's other kinds go along with them in Reply::carried. Each
// use of a fault counts against its count. "system.listMethod" is a method
// like any other. Requests that do not parse pass through untouched. Safe
// to call from several threads at once.
class SIMDEVICE_API CFaultyDevice : public IDevice {
public:
    // Throws std::invalid_argument when `device` or `env` is null.
    explicit CFaultyDevice(std::shared_ptr<IDevice> device, std::shared_ptr<IFaultEnv> env = SystemFaultEnv());

    Reply Answer(const Request& request) override;

    // Adds a fault; one of the same method and kind is replaced, and a
    // count of 0 lifts it. An outage starts now. Throws
    // std::invalid_argument as CheckFault does.
    void AddFault(const Fault& fault);
    // The faults in force in the order they were added, outages that are
    // over included.
    std::vector<Fault> Faults() const;
    void ClearFaults();

    // `count` is the number of calls affected; a negative count affects
    // every call until ClearFaults. Failing takes precedence over replacing.
    void FailCalls(const std::string& method, int errorCode, int count = 1);
    void ReplaceReplies(const std::string& method, const std::string& replyText, int count = 1);
    // Every reply of `method` comes after `delayMs`, until ClearFaults.
    void SetDelay(const std::string& method, int delayMs);

private:
    struct Entry {
        Fault fault;
        std::chrono::steady_clock::time_point ends;  // Offline: the end of the outage
    };
    struct Plan;

    // Decides what the faults do to one call, taking one use of each fault
    // that acts on it. Returns false when the device behind is to answer.
    bool Decide(const Json::Value& request, Plan& plan);
    // An outage or a drawn drop: the call goes unanswered.
    bool Unanswered(const std::vector<std::size_t>& faults, Plan& plan);
    // The delay and the connection's faults of an answered call.
    void Accompany(const std::vector<std::size_t>& faults, Plan& plan);
    // The faults that answer in the device's place; false when none does.
    bool AnsweredByFault(const Json::Value& request, const std::vector<std::size_t>& faults,
                         std::chrono::steady_clock::time_point now, Reply& reply);
    // The fault of each kind in force for `method` now, as indices into m_faults.
    std::vector<std::size_t> InForce(const std::string& method, std::chrono::steady_clock::time_point now) const;
    const Entry* Find(const std::vector<std::size_t>& faults, FaultKind kind) const;
    // Find, taking one use of the fault found.
    const Entry* Use(const std::vector<std::size_t>& faults, FaultKind kind);

    std::shared_ptr<IDevice> m_device;
    std::shared_ptr<IFaultEnv> m_env;
    mutable std::mutex m_mutex;
    std::vector<Entry> m_faults;
};

// One request as a logged device received it.
struct SIMDEVICE_API LoggedRequest {
    std::string method;   // "method" of the request, or "" when it did not parse
    Json::Value request;  // the parsed request (null when it did not parse)
    int timeoutMs = 0;
    int replySize = 0;  // size of the caller's reply buffer (0 for support queries)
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
