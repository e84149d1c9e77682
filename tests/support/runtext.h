#pragma once
// Runs statement text through the interpreter, as the tests at the interpreter
// layer and above do; true when every statement ran.
#include <string>

#include "kestrel/runstate.h"

inline bool RunText(const std::string& text) {
    return RunStatements(text.c_str(), 0, 0, nullptr) == 1;
}
