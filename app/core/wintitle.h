#pragma once
// Finding a window by its title, through the window layer (CoreHooks); none
// without it.
#include <cstdint>

// The window whose title is `title`, and its kind; 0 when there is none.
std::int32_t WinFindByTitle(const char* title, int* kind);
