/*
 * Prints the failed condition with its place and detail, flushing stderr because abort need not do
 * so.
 */
#include "FuzzCheck.h"

#include <cstdio>
#include <cstdlib>

namespace fuzzsupport {

void FailCheck(const char* file, int line, const char* condition, const std::string& detail) {
    std::fprintf(stderr, "%s:%d: invariant broken: %s\n  %s\n", file, line, condition, detail.c_str());
    std::fflush(stderr);
    std::abort();
}

}  // namespace fuzzsupport
