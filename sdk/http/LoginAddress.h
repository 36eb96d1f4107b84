// The address of a network login, from the caller's host, port and options.
#ifndef DEVICENETSDK_LOGINADDRESS_H
#define DEVICENETSDK_LOGINADDRESS_H

#include "DeviceConnection.h"
#include "DeviceNetSdk.h"

namespace devicenetsdk {

// The address, or false when the arguments do not make one: a host that is
// no host name or numeric address, a port outside 1..65535, a pin of the
// wrong form, or a pin or authorities for a login without TLS, whose
// credentials would then go in the clear.
bool LoginAddressOf(const char* host, int port, const SdkNetworkOptions& options, DeviceAddress& address);

}  // namespace devicenetsdk

#endif
