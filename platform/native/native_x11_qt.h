#pragma once
// The X11 questions of windows of other programs, apart from the Qt sources
// (Xlib's macros would reach them in a unity batch).
#include <cstdint>

// The size of a window of the display; false when it does not exist.
bool NativeX11Size(std::uintptr_t id, int* width, int* height);
// The _NET_WM_PID of the window or its nearest ancestor; 0 when none.
long NativeX11OwnerPid(std::uintptr_t id);
