// A simulated network video device: the device model behind the stand-in
// device network SDK, also usable on its own.
//
// The device keeps, per channel, an "Encode" configuration table and an
// encode capability document, answers the JSON remote procedure calls
// "configManager.getConfig", "configManager.setConfig" and
// "encode.getConfigCaps", logs every request it receives and lets tests
// script faults (failures, unsupported methods, replaced replies, delays).
#ifndef SIMDEVICE_SIMDEVICE_H
#define SIMDEVICE_SIMDEVICE_H

#include <cstddef>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <json/json.h>

#define SIMDEVICE_API __attribute__((visibility("default")))

namespace simdevice {

// One request as the device received it.
struct SIMDEVICE_API LoggedRequest {
    std::string method;   // "method" of the request, or "" when it did not parse
    Json::Value request;  // the parsed request (null when it did not parse)
    int timeoutMs = 0;
    int replySize = 0;    // size of the caller's reply buffer (0 for support queries)
    long loginHandle = 0;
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

class SIMDEVICE_API CSimDevice {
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

    // Answers one request. Returns 0 and writes the reply with its zero byte
    // into `reply` when it fits, or returns an SDK error code; a reply that
    // does not fit is an error, never a truncated text.
    int Transmit(long loginHandle, const char* request, int requestLength, char* reply, int replySize,
                 int timeoutMs);
    // Answers whether the device supports a method. Returns 0 or an error code.
    int IsMethodSupported(long loginHandle, const std::string& method, int timeoutMs, bool& supported);

    // Scripted faults. `count` is the number of calls affected; a negative
    // count affects every call until ClearFaults.
    void FailCalls(const std::string& method, int errorCode, int count = 1);
    void ReplaceReplies(const std::string& method, const std::string& replyText, int count = 1);
    // Answers after `delayMs`; a delay longer than the caller's time-out
    // fails with SDK_ERR_TIMEOUT. The delay is simulated, not slept.
    void SetDelay(const std::string& method, int delayMs);
    void SetMethodSupported(const std::string& method, bool supported);
    void ClearFaults();

    void SetBehaviour(const Behaviour& behaviour);
    Behaviour GetBehaviour() const;

    std::vector<LoggedRequest> Log() const;
    std::size_t CountOf(const std::string& method) const;
    void ClearLog();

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
    struct Fault {
        int errorCode = 0;
        int failCount = 0;
        std::string replyText;
        int replaceCount = 0;
        int delayMs = 0;
    };

    int Answer(const Json::Value& request, std::string& replyText);
    int AnswerGetConfig(const Json::Value& params, std::string& replyText);
    int AnswerGetCaps(const Json::Value& params, std::string& replyText);
    int AnswerSetConfig(const Json::Value& params, std::string& replyText);
    int TakeFault(const std::string& method, int timeoutMs, std::string& replacement);
    Json::Value Adapted(int channel, const Json::Value& table) const;

    mutable std::mutex m_mutex;
    std::string m_model;
    std::map<int, Channel> m_channels;
    std::map<std::string, bool> m_supported;
    std::map<std::string, Fault> m_faults;
    std::vector<LoggedRequest> m_log;
    Behaviour m_behaviour;
    long m_nextId = 1;
};

}  // namespace simdevice

#endif
