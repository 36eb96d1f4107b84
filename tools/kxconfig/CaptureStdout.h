// Runs a call with the process's standard output sent to a temporary file
// and returns what it printed. The library prints a failed commit's error
// code there, which would otherwise land inside the tool's own output.
#ifndef KXCONFIG_CAPTURESTDOUT_H
#define KXCONFIG_CAPTURESTDOUT_H

#include <functional>
#include <string>

namespace kxconfig {

std::string CaptureStdout(const std::function<void()>& call);

}  // namespace kxconfig

#endif
