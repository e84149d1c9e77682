#include "core/assert.h"

#include <cstdio>
#include <cstdlib>

// Defined in every build, so that objects built with and without the checks link together.
void OrvAssertFailed(const char* condition, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: invariant failed: %s\n", file, line, condition);
    std::fflush(stderr);
    std::abort();
}
