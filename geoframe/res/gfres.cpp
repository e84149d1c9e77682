// Entry points of the embedded map server's resource library GFRES780. The
// server binds them by name after loading the library from its library folder.
#include <cstring>

#include "ovres_blobs.h"
#include "ovres_table.h"

extern "C" {

// Copies string `id` into buf (at most size - 1 bytes and a NUL); the length,
// or -1 when the library has no such string.
__attribute__((visibility("default"))) int GfresGetString(unsigned id, char* buf, int size) {
    unsigned lo = 0, hi = kOvresEntryCount;
    while (lo < hi) {
        unsigned mid = (lo + hi) / 2;
        if (kOvresEntries[mid].id < id)
            lo = mid + 1;
        else
            hi = mid;
    }
    if (lo >= kOvresEntryCount || kOvresEntries[lo].id != id) return -1;
    if (!buf || size <= 0) return static_cast<int>(kOvresEntries[lo].length);
    unsigned n = kOvresEntries[lo].length;
    if (n > static_cast<unsigned>(size) - 1) n = static_cast<unsigned>(size) - 1;
    std::memcpy(buf, kOvresEntries[lo].text, n);
    buf[n] = '\0';
    return static_cast<int>(n);
}

// A data resource by kind and number: its bytes stay in the library.
__attribute__((visibility("default"))) int GfresGetResource(int kind, unsigned id, const char* name,
                                                            const char** bytes, unsigned* length) {
    for (unsigned i = 0; i < kOvresBlobCount; ++i) {
        const OvresBlob& b = kOvresBlobs[i];
        if (b.kind != kind) continue;
        if (name && *name ? std::strcmp(b.name, name) == 0 : b.id == static_cast<long>(id)) {
            *bytes = b.bytes;
            *length = b.length;
            return 1;
        }
    }
    return 0;
}
}
