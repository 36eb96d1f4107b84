// The faults that only a connection shows (simdevice::FaultCarrier::
// Connection), which the device's fault wrapper hands over with its reply,
// carried out on the HTTP response: a held and dropped request, a body that
// is padded, replaced or cut, a connection closed halfway.
#ifndef KXDEVICE_CONNECTIONFAULTS_H
#define KXDEVICE_CONNECTIONFAULTS_H

#include <vector>

#include "RequestHandler.h"
#include "SimFaults.h"

namespace kxdevice {

// Carries `carried` out on `response`, the answer to a request whose client
// named `timeoutMs` (0: none).
void CarryFaults(const std::vector<simdevice::Fault>& carried, int timeoutMs, HttpResponse& response);

}  // namespace kxdevice

#endif
