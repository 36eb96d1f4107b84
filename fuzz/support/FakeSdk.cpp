/*
 * Answers the three device network SDK calls from texts and faults scripted in one process-wide
 * device. Transmit parses each request, looks its method up in a table, and aborts through
 * FUZZ_CHECK when the reply size, time-out or parameters differ from what the library must send.
 * It then refuses the call with an error code or copies the channel's text into the caller's
 * buffer. Filled configuration buffers and received commits are logged for later comparison. This
 * state lasts until Reset, so a run that needs a fresh device must call it first.
 */
#include "FakeSdk.h"

#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>

#include "DeviceNetSdk.h"
#include "worker/EncodeConfigConvert.h"
#include "FuzzCheck.h"

namespace fuzzsupport {
namespace {

bool ParseRequest(const char* text, int length, Json::Value& request) {
    // One reader for every request: building one per call costs more than
    // parsing a short request.
    static const std::unique_ptr<Json::CharReader> reader(Json::CharReaderBuilder().newCharReader());
    // The object test lets Transmit index the result by member name, which jsoncpp permits just
    // for objects and null values.
    return reader->parse(text, text + length, &request, nullptr) && request.isObject();
}

using RequestPtr = std::shared_ptr<const Json::Value>;

// The parse of a request that is an object, or null. The library sends the
// same few requests again and again (fetches, and capability requests and
// commits of the device's own texts), so the parses of the first ones seen
// are kept for every run. The bound keeps a long run from leaving anything
// behind once it is reached, so that libFuzzer's leak check stays idle.
RequestPtr ParsedRequest(const char* text, int length) {
    static std::unordered_map<std::string, RequestPtr> kept;
    const std::size_t kMaxKept = 128;
    std::string key(text, static_cast<std::size_t>(length));
    auto it = kept.find(key);
    if (it != kept.end()) return it->second;
    auto parsed = std::make_shared<Json::Value>();
    if (!ParseRequest(text, length, *parsed)) parsed.reset();
    // Once 128 texts are kept, a new one is parsed on each call and freed with its last
    // RequestPtr.
    if (kept.size() < kMaxKept) kept.emplace(std::move(key), parsed);
    return parsed;
}

// What the library must pass with each request.
struct RequestShape {
    const char* method;
    SdkMethod kind;
    // Compared for equality in Transmit, so a larger buffer or a longer time-out breaks the check
    // too.
    int replySize;
    int timeoutMs;
};

// clang-format off
const RequestShape kShapes[] = {
    {"configManager.getConfig", SdkMethod::GetConfig, static_cast<int>(CEncodeConfigConvert::kConfigBufferSize), 3000},
    {"encode.getConfigCaps", SdkMethod::GetCaps, static_cast<int>(CEncodeConfigConvert::kCapsBufferSize), 5000},
    {"configManager.setConfig", SdkMethod::SetConfig, static_cast<int>(CEncodeConfigConvert::kConfigBufferSize), 7000},
};
// clang-format on

}  // namespace

// Assigns over the same object, so references from FakeDevice() stay valid while the logs, faults
// and last error are cleared.
void CFakeDevice::Reset() { *this = CFakeDevice(); }

// Returns 0, the failure result of the SDK calls, so that callers can return it directly. A
// successful call does not clear the code, so it has meaning only after a call that returned 0.
int CFakeDevice::Fail(int code) {
    m_lastError = code;
    return 0;
}

// Uses up one scripted fault: after FailNext(method, 2) two calls return true, and the third finds
// 0 and returns false.
bool CFakeDevice::TakeFailure(SdkMethod method) {
    auto it = m_failures.find(method);
    if (it == m_failures.end() || it->second <= 0) return false;
    --it->second;
    return true;
}

int CFakeDevice::Reply(const std::string& text, char* reply, int replySize) {
    // One byte is for the terminating zero: with replySize 10, 9 bytes fit and 10 do not. Buffer
    // bytes after the zero keep what the caller had there.
    if (text.size() + 1 <= static_cast<std::size_t>(replySize)) {
        std::memcpy(reply, text.data(), text.size());
        reply[text.size()] = '\0';
        return 1;
    }
    if (!m_fillOversized) return Fail(SDK_ERR_REPLY_TOO_LARGE);
    std::memcpy(reply, text.data(), static_cast<std::size_t>(replySize));
    return 1;
}

int CFakeDevice::Transmit(long loginID, const char* request, int requestLength, char* reply, int replySize,
                          void* reserved, int timeoutMs) {
    FUZZ_CHECK(request != nullptr && requestLength >= 0 && reply != nullptr, "SDK call without request or buffer");
    FUZZ_CHECK(reserved == nullptr, "the reserved SDK argument is not 0");
    const RequestPtr parsedRequest = ParsedRequest(request, requestLength);
    FUZZ_CHECK(parsedRequest != nullptr, std::string(request, static_cast<std::size_t>(requestLength)));
    // Const, because the parse may be shared with later requests: a const lookup of a missing
    // member yields null instead of inserting it.
    const Json::Value& parsed = *parsedRequest;
    const RequestShape* shape = nullptr;
    for (const RequestShape& s : kShapes) {
        if (parsed["method"] == s.method) shape = &s;
    }
    FUZZ_CHECK(shape != nullptr, "unknown method: " + parsed["method"].toStyledString());
    FUZZ_CHECK(replySize == shape->replySize && timeoutMs == shape->timeoutMs,
               std::string(shape->method) + ": reply size " + std::to_string(replySize) + ", time-out " +
                   std::to_string(timeoutMs));
    const Json::Value& params = parsed["params"];
    FUZZ_CHECK(params["channel"].isInt(), "request without an integer channel");
    const int channel = params["channel"].asInt();

    // A commit over an unknown handle still counts as sent (and refused), so
    // that the harness sees every channel the library tried to commit.
    const bool knownHandle = loginID == kLoginID || loginID == kOtherLoginID;
    if (!knownHandle && shape->kind != SdkMethod::SetConfig) return Fail(SDK_ERR_INVALID_HANDLE);
    // The handle is tested first so that a call over an unknown one does not use up a scripted
    // fault.
    const bool failed = knownHandle && TakeFailure(shape->kind);

    switch (shape->kind) {
        case SdkMethod::GetConfig: {
            FUZZ_CHECK(params["name"] == "Encode" && params["onlyLocal"] == true, "fetch without name or onlyLocal");
            if (failed) return Fail(SDK_ERR_TIMEOUT);
            auto it = m_config.find(channel);
            if (it == m_config.end()) return Fail(SDK_ERR_BAD_CHANNEL);
            if (Reply(it->second, reply, replySize) == 0) return 0;
            // The whole buffer, bytes after the terminator included, because the harness compares
            // it with the whole cached buffer. An oversized reply that failed is not logged.
            const std::string image(reply, static_cast<std::size_t>(replySize));
            m_delivered[channel].insert(image);
            m_lastDelivered[channel] = image;
            return 1;
        }
        case SdkMethod::GetCaps: {
            FUZZ_CHECK(params["stream"] == "Main", "capability request not for the main stream");
            if (failed) return Fail(SDK_ERR_TIMEOUT);
            auto it = m_caps.find(channel);
            if (it == m_caps.end()) return Fail(SDK_ERR_BAD_CHANNEL);
            return Reply(it->second, reply, replySize);
        }
        case SdkMethod::SetConfig: {
            FUZZ_CHECK(params["name"] == "Encode", "commit without the name Encode");
            const bool accepted = knownHandle && !failed && m_config.count(channel) != 0;
            // Logged before the refusals below, so that refused commits appear too, with accepted
            // false.
            m_commits.push_back({loginID, channel, params["table"], accepted});
            if (!knownHandle) return Fail(SDK_ERR_INVALID_HANDLE);
            if (!accepted) return Fail(failed ? SDK_ERR_TIMEOUT : SDK_ERR_BAD_CHANNEL);
            return Reply("{\"id\":1,\"params\":null,\"result\":true}", reply, replySize);
        }
        // No row of kShapes has this kind; such queries come in through IsMethodSupported.
        case SdkMethod::MethodSupport: break;
    }
    return Fail(SDK_ERR_UNKNOWN_METHOD);
}

// The result tells whether the query was answered, the flag whether the method is supported. On
// failure the flag keeps its preset 0.
int CFakeDevice::IsMethodSupported(long loginID, const char* method, int* supported, int timeoutMs) {
    FUZZ_CHECK(method != nullptr && supported != nullptr, "support query without method or flag");
    FUZZ_CHECK(*supported == 0, "support flag not preset to 0");
    FUZZ_CHECK(timeoutMs == 10000, "support query time-out " + std::to_string(timeoutMs));
    if (loginID != kLoginID && loginID != kOtherLoginID) return Fail(SDK_ERR_INVALID_HANDLE);
    if (TakeFailure(SdkMethod::MethodSupport)) return Fail(SDK_ERR_TIMEOUT);
    *supported = m_capsSupported && std::strcmp(method, "encode.getConfigCaps") == 0 ? 1 : 0;
    return 1;
}

CFakeDevice& FakeDevice() {
    static CFakeDevice device;
    return device;
}

}  // namespace fuzzsupport

extern "C" {

int SdkTransmitJson(long loginHandle, const char* request, int requestLength, char* reply, int replySize,
                    void* reserved, int timeoutMs) {
    return fuzzsupport::FakeDevice().Transmit(loginHandle, request, requestLength, reply, replySize, reserved,
                                              timeoutMs);
}

int SdkIsMethodSupported(long loginHandle, const char* method, int* supported, int timeoutMs) {
    return fuzzsupport::FakeDevice().IsMethodSupported(loginHandle, method, supported, timeoutMs);
}

int SdkGetLastError(void) { return fuzzsupport::FakeDevice().LastError(); }

}  // extern "C"
