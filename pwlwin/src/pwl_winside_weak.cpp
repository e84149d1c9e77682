// Stand-ins for services of the window side, used only until its own
// definitions are linked in (theirs are strong and take precedence).
#include "pwlwin/src/pwl.h"

__attribute__((weak)) PwlFlag pwl_win_is_valid(const void*) {
    return 0;
}
__attribute__((weak)) PwlFlag pwl_win_check_kind(const void*, uint32_t) {
    return 0;
}
__attribute__((weak)) void* pwl_win_native_of(const void*) {
    return nullptr;
}
namespace {
int gMenuCacheCapacity = 7;
}
__attribute__((weak)) int pwl_menu_cache_capacity() {
    return gMenuCacheCapacity;
}
__attribute__((weak)) void pwl_menu_cache_set_capacity(int capacity) {
    gMenuCacheCapacity = capacity;
}
__attribute__((weak)) int pwl_menu_cache_count() {
    return 0;
}
