// The device behind the server: the simulated device model, which answers a
// request text with a status and a reply text, support queries
// ("system.listMethod") included.
#ifndef KXDEVICE_DEVICEADAPTER_H
#define KXDEVICE_DEVICEADAPTER_H

#include <memory>

#include "SimDevice.h"

namespace kxdevice {

using Request = simdevice::Request;
using Status = simdevice::Status;
using Reply = simdevice::Reply;

class DeviceAdapter {
public:
    explicit DeviceAdapter(std::shared_ptr<simdevice::CSimDevice> device) : m_device(std::move(device)) {}

    // Answers one request; thread-safe.
    Reply Answer(const Request& request) { return m_device->Answer(request); }

private:
    std::shared_ptr<simdevice::CSimDevice> m_device;
};

}  // namespace kxdevice

#endif
