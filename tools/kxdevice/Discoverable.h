// kxdevice --discoverable: each of its devices answers WS-Discovery Probes
// for its ONVIF face, with an endpoint of its own and its scopes, and says
// Hello at the start and Bye at the stop.
#ifndef KXDEVICE_DISCOVERABLE_H
#define KXDEVICE_DISCOVERABLE_H

#include <memory>
#include <string>
#include <vector>

#include "ServerOptions.h"
#include "discovery/Responder.h"

namespace kxdevice {

// The name of device `number` (from 1) of the process in its scopes and in
// the inventory: "dev001", ..., or --name (NAME-001, ... with --devices).
std::string DiscoveryName(const ServerOptions& options, int number);

// The targets of the process's devices, one per port, each named by
// DiscoveryName and with an endpoint drawn from what names it on this host,
// so that a restart keeps it.
discovery::ResponderSettings DiscoverySettings(const ServerOptions& options, const std::vector<int>& ports);

// Starts answering Probes (Hello sent). Throws std::runtime_error when the
// discovery port cannot be used.
std::unique_ptr<discovery::Responder> StartDiscovery(const ServerOptions& options, const std::vector<int>& ports);

}  // namespace kxdevice

#endif
