// What a failed libcurl transfer means for the SDK's caller.
#ifndef DEVICENETSDK_TRANSFERERRORS_H
#define DEVICENETSDK_TRANSFERERRORS_H

#include <curl/curl.h>

namespace devicenetsdk {

// The SDK error code of a transfer that ended with `result` (not CURLE_OK).
int TransferError(CURLcode result);

}  // namespace devicenetsdk

#endif
