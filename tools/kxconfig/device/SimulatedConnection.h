// The connection to a simulated device in this process, built from the
// run's profile (see SimulatedProfile.h) with the behaviours the run asks
// for (for this run only), logged in through the SDK. Its state is the
// state file, when the run keeps one; a commit holds the state file's lock
// from the moment it reads the device again to the moment the state is
// written, so that runs and pages committing at once each see the others'
// commits.
#ifndef KXCONFIG_SIMULATEDCONNECTION_H
#define KXCONFIG_SIMULATEDCONNECTION_H

#include <memory>
#include <string>

#include <json/json.h>

#include "session/DeviceConnection.h"
#include "settings/RunOptions.h"
#include "core/StateLock.h"

namespace simdevice {
class CSimDevice;
}

namespace kxconfig {

class SimulatedConnection : public DeviceConnection {
public:
    // Builds the device. `commits`: the run may commit, so a state file
    // must be one that can be written. Throws UsageError when the profile
    // or state file cannot be used, before anything reaches the device.
    explicit SimulatedConnection(const RunOptions& options, bool commits = true);
    ~SimulatedConnection() override;
    SimulatedConnection(const SimulatedConnection&) = delete;
    SimulatedConnection& operator=(const SimulatedConnection&) = delete;

    long Login() override;
    void Logout() override;
    // Locks the state file and gives the device the tables that the state
    // file holds now.
    void BeginCommit() override;
    void EndCommit() override;
    // Writes the device's current tables to the state file, when the run
    // keeps one, as the device is without this run's --adapt and --ignore.
    void SaveState() override;
    // The profile's model.
    std::string Name() const override;
    // "": the tool's own messages name the simulated device's faults well.
    std::string Explain(int sdkError) const override;

private:
    std::unique_ptr<StateLock> m_lock;  // held from BeginCommit to EndCommit
    std::shared_ptr<simdevice::CSimDevice> m_device;
    std::string m_statePath;
    RunOptions m_options;
    Json::Value m_starting;  // the profile the device started from, before --ignore
    long m_login = 0;
};

}  // namespace kxconfig

#endif
