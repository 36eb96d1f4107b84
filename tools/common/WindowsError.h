// The last error of a Windows call in the system's words, for the reasons
// that the tools give on Windows.
#ifndef KXCOMMON_WINDOWSERROR_H
#define KXCOMMON_WINDOWSERROR_H

#include <string>

namespace kxcommon {

// GetLastError()'s text without its final full stop and line end.
std::string LastErrorText();

}  // namespace kxcommon

#endif
