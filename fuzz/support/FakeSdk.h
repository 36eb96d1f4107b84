// A scripted device behind the three device network SDK calls. The fuzz
// programs define SdkTransmitJson, SdkIsMethodSupported and SdkGetLastError
// themselves (FakeSdk.cpp) instead of linking the stand-in SDK, so that every
// reply the library sees comes from the fuzz input.
#ifndef FUZZ_SUPPORT_FAKESDK_H
#define FUZZ_SUPPORT_FAKESDK_H

#include <map>
#include <set>
#include <string>
#include <vector>

#include <json/json.h>

namespace fuzzsupport {

// Login handles of the device; every other handle is refused.
constexpr long kLoginID = 41;
constexpr long kOtherLoginID = 42;

enum class SdkMethod { GetConfig, GetCaps, SetConfig, MethodSupport };

// One "configManager.setConfig" the device received.
struct SentTable {
    long loginID;
    int channel;
    Json::Value table;
    bool accepted;
};

class CFakeDevice {
public:
    // No channels, capability requests supported, no faults, nothing logged.
    void Reset();

    // Reply texts per channel; a channel without a reply is unknown to the
    // device. Texts may hold any bytes, zero bytes included.
    void SetConfigReply(int channel, const std::string& text) { m_config[channel] = text; }
    void SetCapsReply(int channel, const std::string& text) { m_caps[channel] = text; }
    void SetCapsSupported(bool supported) { m_capsSupported = supported; }
    // The next `count` calls of the method fail.
    void FailNext(SdkMethod method, int count) { m_failures[method] = count; }
    // A reply that does not fit the buffer fills it whole, without a
    // terminating zero byte, instead of failing.
    void SetFillOversized(bool fill) { m_fillOversized = fill; }

    // Every configuration buffer the device filled for the channel, as the
    // whole buffer after the reply was written.
    const std::set<std::string>& DeliveredConfigs(int channel) { return m_delivered[channel]; }
    const std::string& LastDeliveredConfig(int channel) { return m_lastDelivered[channel]; }
    std::vector<SentTable>& Commits() { return m_commits; }

    // Called by the SDK functions.
    int Transmit(long loginID, const char* request, int requestLength, char* reply, int replySize, void* reserved,
                 int timeoutMs);
    int IsMethodSupported(long loginID, const char* method, int* supported, int timeoutMs);
    int LastError() const { return m_lastError; }

private:
    int Fail(int code);
    bool TakeFailure(SdkMethod method);
    int Reply(const std::string& text, char* reply, int replySize);

    std::map<int, std::string> m_config;
    std::map<int, std::string> m_caps;
    std::map<SdkMethod, int> m_failures;
    bool m_capsSupported = true;
    bool m_fillOversized = false;
    std::map<int, std::set<std::string>> m_delivered;
    std::map<int, std::string> m_lastDelivered;
    std::vector<SentTable> m_commits;
    int m_lastError = 0;
};

// The one device behind every login handle of the fuzz programs.
CFakeDevice& FakeDevice();

}  // namespace fuzzsupport

#endif
