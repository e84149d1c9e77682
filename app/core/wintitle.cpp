/*
 * Passes a title search to the window layer's hook; without one, finds nothing.
 */
#include "core/wintitle.h"

#include "core/hooks.h"

std::int32_t WinFindByTitle(const char* title, int* kind) {
    if (CoreGetHooks()->findWindowByTitle) return CoreGetHooks()->findWindowByTitle(title, kind);
    if (kind) *kind = 0;
    return 0;
}
