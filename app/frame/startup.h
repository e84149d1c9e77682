#pragma once
// Start-up and shut-down of the program's runtime.
#include "core/platform.h"
#include "core/types.h"

// Loads the resource library from the program's library folder, allocates the
// error queue, installs the floating-point handler and reads the locale. On
// failure writes a clear message to `why` and returns 0.
Flag16 RuntimeStart(char* why, std::size_t whySize);
void RuntimeStop();
