#pragma once
// What the server tests of the built program share.
#include <string>

#include "tests/support/progrun.h"

// A run that fails on purpose must still fail cleanly: no sanitizer report
// hides behind the expected non-zero status.
inline bool CleanFailure(const RunResult& r) {
    return r.started && !r.timedOut && r.signal == 0 && r.exitCode != 0 &&
           r.err.find("Sanitizer") == std::string::npos && r.err.find("runtime error") == std::string::npos;
}
