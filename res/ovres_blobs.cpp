// Data resources of the library: menus, accelerator tables, cursors, icons,
// bitmaps and raw data, found by kind and number or name.
#include "ovres_blobs.h"

#include <cstring>

extern "C" {

// Copies resource (kind, id) — or (kind, name) when name is not null — into
// buf, when buf holds it whole. Returns its size, or -1 when the library has
// no such resource; with a null buf only the size is returned.
__attribute__((visibility("default"))) int OvresGetResource(int kind, unsigned id, const char* name,
                                                            void* buf, int size) {
    for (unsigned i = 0; i < kOvresBlobCount; ++i) {
        const OvresBlob& b = kOvresBlobs[i];
        if (b.kind != kind) continue;
        if (name ? std::strcmp(b.name, name) != 0 : b.id != static_cast<long>(id)) continue;
        if (!buf) return static_cast<int>(b.length);
        if (size < 0 || static_cast<unsigned>(size) < b.length) return -1;
        std::memcpy(buf, b.bytes, b.length);
        return static_cast<int>(b.length);
    }
    return -1;
}
}
