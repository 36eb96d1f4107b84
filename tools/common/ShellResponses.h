// A ShellReply onto a connection of libmicrohttpd: queued whole or cut
// halfway, or written straight to the connection for a request whose body
// is still coming (libmicrohttpd queues a reply only before or after it).
#ifndef KXCOMMON_SHELLRESPONSES_H
#define KXCOMMON_SHELLRESPONSES_H

#include <microhttpd.h>

#include "common/HttpServerShell.h"

namespace kxcommon {

// Queues `reply`; NoAnswer queues nothing and closes the connection.
MHD_Result QueueReply(MHD_Connection* connection, const ShellReply& reply);

// Writes `reply` whole on the connection, over TLS where it has it, and ends
// the sending side; the caller then returns MHD_NO so that the connection
// closes without reading the rest of the request.
void WriteReplyAndClose(MHD_Connection* connection, const ShellReply& reply);

}  // namespace kxcommon

#endif
