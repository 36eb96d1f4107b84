// The ONVIF face's way into the simulated device: the same JSON calls the
// JSON face carries (getConfig, getConfigCaps, setConfig), through the
// device's fault wrapper, so that its rules and scripted faults apply to
// ONVIF operations too. What the calls met on the way (delays, the
// connection's faults) is gathered for the HTTP response.
#ifndef KXDEVICE_ONVIFTABLES_H
#define KXDEVICE_ONVIFTABLES_H

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <json/json.h>

#include "SimDevice.h"

namespace kxdevice {

// The device left the call unanswered (an outage, a drop).
struct DeviceUnanswered : std::runtime_error {
    DeviceUnanswered() : std::runtime_error("unanswered") {}
};

// A fault answered with a scripted text, which goes out as it is.
struct DeviceReplaced : std::runtime_error {
    explicit DeviceReplaced(std::string t) : std::runtime_error("replaced"), text(std::move(t)) {}
    std::string text;
};

class OnvifTables {
public:
    // `channels` are the device's channel numbers, in order: ONVIF's video
    // source N is channels[N-1]. `onCommit` runs after each write the
    // device stored.
    OnvifTables(simdevice::IDevice& device, std::vector<int> channels, std::function<void()> onCommit);

    int ChannelCount() const { return static_cast<int>(m_channels.size()); }
    // The table and capabilities of channel position `channel`. A refusal
    // of the device throws SoapError; an unanswered call DeviceUnanswered.
    Json::Value Table(int channel);
    Json::Value Caps(int channel);
    // Writes the whole table back (its revision as read).
    void Write(int channel, const Json::Value& table);

    // A support query, so that an operation that needs nothing of the
    // tables meets the device's outages, drops and delays too.
    void Probe();
    // The calls made so far.
    int Calls() const { return m_calls; }

    int DelayMs() const { return m_delayMs; }
    const std::vector<simdevice::Fault>& Carried() const { return m_carried; }
    // The fault notes of the calls ("ignored", ...), for the request log.
    const std::string& Notes() const { return m_notes; }

private:
    Json::Value Call(const std::string& method, int channel, const Json::Value* table, const char* member);
    // Sends one request; the reply's params.
    Json::Value Send(const Json::Value& request, const std::string& method, bool write);

    simdevice::IDevice& m_device;
    std::vector<int> m_channels;
    std::function<void()> m_onCommit;
    int m_calls = 0;
    int m_delayMs = 0;
    std::vector<simdevice::Fault> m_carried;
    std::string m_notes;
};

}  // namespace kxdevice

#endif
