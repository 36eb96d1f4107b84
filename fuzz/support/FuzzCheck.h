// Invariant checks of the fuzz targets: a broken invariant prints what was
// expected and aborts, so that the fuzzer keeps the input as a crash.
#ifndef FUZZ_SUPPORT_FUZZCHECK_H
#define FUZZ_SUPPORT_FUZZCHECK_H

#include <string>

namespace fuzzsupport {

[[noreturn]] void FailCheck(const char* file, int line, const char* condition, const std::string& detail);

}  // namespace fuzzsupport

#define FUZZ_CHECK(condition, detail)                                                         \
    do {                                                                                      \
        if (!(condition)) ::fuzzsupport::FailCheck(__FILE__, __LINE__, #condition, (detail)); \
    } while (0)

#endif
