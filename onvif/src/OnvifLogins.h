// The ONVIF logins by handle, for the calls that only an ONVIF login
// answers. The SDK owns the endpoints: an entry lapses when the SDK logs its
// handle out.
#ifndef ONVIF_ONVIFLOGINS_H
#define ONVIF_ONVIFLOGINS_H

#include <memory>

#include "OnvifEndpoint.h"

namespace onvif {

void RememberLogin(long handle, const std::shared_ptr<COnvifEndpoint>& endpoint);

// The endpoint of an ONVIF login still logged in, or null.
std::shared_ptr<COnvifEndpoint> LoginOf(long handle);

}  // namespace onvif

#endif
