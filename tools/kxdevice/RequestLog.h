// One line per request on standard error: what was asked, how it went and
// how long it took. Credentials never reach it.
#ifndef KXDEVICE_REQUESTLOG_H
#define KXDEVICE_REQUESTLOG_H

#include <string>

#include "RequestHandler.h"

namespace kxdevice {

class RequestLog {
public:
    // Writes "HTTPMETHOD PATH method=M channel=C http=S device=D Nms peer=ADDRESS";
    // a refused login shows as device=auth-wrong, a locked-out peer as
    // http=429 device=auth-locked.
    void Line(const HttpRequest& request, const HttpResponse& response, long durationMs);
};

}  // namespace kxdevice

#endif
