/*
 * Answers each title lookup with id 0 and kind 0.
 */
#include "frame/wintitle_min.h"

std::int32_t WinFindByTitle(const char* title, int* kind) {
    (void)title;
    if (kind) *kind = 0;
    return 0;
}
