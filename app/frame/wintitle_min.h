#pragma once
// Finding a window by its title. No document windows exist in this build.
#include <cstdint>

// The window whose title is `title`, and its kind; 0 when there is none.
std::int32_t WinFindByTitle(const char* title, int* kind);
