// The error code of the last failed SDK call, one per thread.
#ifndef DEVICENETSDK_LASTERROR_H
#define DEVICENETSDK_LASTERROR_H

namespace devicenetsdk {

// Records `code` as this thread's last error. Returns 0, what the C calls
// return on failure, so that a call can end with `return Fail(code);`.
int Fail(int code);

}  // namespace devicenetsdk

#endif
