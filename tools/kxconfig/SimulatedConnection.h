// The connection to a simulated device in this process, built from the
// run's profile (see SimulatedProfile.h) with the behaviours the run asks
// for, logged in through the SDK. Its state is the state file, when the run
// keeps one.
#ifndef KXCONFIG_SIMULATEDCONNECTION_H
#define KXCONFIG_SIMULATEDCONNECTION_H

#include <memory>
#include <string>

#include "DeviceConnection.h"
#include "Options.h"

namespace simdevice {
class CSimDevice;
}

namespace kxconfig {

class SimulatedConnection : public DeviceConnection {
public:
    // Builds the device. Throws UsageError when the profile or state file
    // cannot be used.
    explicit SimulatedConnection(const RunOptions& options);
    ~SimulatedConnection() override;
    SimulatedConnection(const SimulatedConnection&) = delete;
    SimulatedConnection& operator=(const SimulatedConnection&) = delete;

    long Login() override;
    void Logout() override;
    // Writes the device's current tables to the state file, when the run
    // keeps one.
    void SaveState() override;
    // The profile's model.
    std::string Name() const override;
    // "": the tool's own messages name the simulated device's faults well.
    std::string Explain(int sdkError) const override;

private:
    std::shared_ptr<simdevice::CSimDevice> m_device;
    std::string m_statePath;
    long m_login = 0;
};

}  // namespace kxconfig

#endif
