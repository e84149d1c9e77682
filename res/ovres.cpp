// Entry points of the resource library. The program binds them by name after
// loading the library from its own library folder.
#include <cstring>

#include "ovres_table.h"

extern "C" {

__attribute__((visibility("default"))) const char* OvresVersion() {
    return "780";
}

// Copies text `id` into buf (at most size - 1 bytes and a NUL). Returns the
// number of bytes copied, or -1 when the library has no such text.
__attribute__((visibility("default"))) int OvresGetString(unsigned id, char* buf, int size) {
    unsigned lo = 0, hi = kOvresEntryCount;
    while (lo < hi) {
        unsigned mid = (lo + hi) / 2;
        if (kOvresEntries[mid].id < id)
            lo = mid + 1;
        else
            hi = mid;
    }
    if (lo >= kOvresEntryCount || kOvresEntries[lo].id != id) return -1;
    if (!buf || size <= 0) return (int)kOvresEntries[lo].length;
    unsigned n = kOvresEntries[lo].length;
    if (n > (unsigned)size - 1) n = (unsigned)size - 1;
    std::memcpy(buf, kOvresEntries[lo].text, n);
    buf[n] = '\0';
    return (int)n;
}
}
