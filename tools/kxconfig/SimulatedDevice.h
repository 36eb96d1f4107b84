// The device of a run: a simulated device from the built-in profile, a
// profile file or the state file, with the behaviours the run asks for,
// logged in through the SDK for the length of the run.
#ifndef KXCONFIG_SIMULATEDDEVICE_H
#define KXCONFIG_SIMULATEDDEVICE_H

#include <memory>
#include <string>

#include "Options.h"

namespace simdevice {
class CSimDevice;
}

namespace kxconfig {

class SimulatedDevice {
public:
    // Throws UsageError when the profile or state file cannot be used.
    explicit SimulatedDevice(const RunOptions& options);
    ~SimulatedDevice();
    SimulatedDevice(const SimulatedDevice&) = delete;
    SimulatedDevice& operator=(const SimulatedDevice&) = delete;

    long Login() const { return m_login; }

    // Writes the device as it is now to the state file, when the run keeps
    // one. Throws DeviceError when it cannot be written.
    void SaveState() const;

private:
    std::shared_ptr<simdevice::CSimDevice> m_device;
    std::string m_statePath;
    long m_login = 0;
};

}  // namespace kxconfig

#endif
