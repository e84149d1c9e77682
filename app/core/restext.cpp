// The texts of the loaded resource library, read through its exported entry.
#include "core/restext.h"

#include <dlfcn.h>

namespace {
void* gResLib = nullptr;
using GetStringFn = int (*)(unsigned, char*, int);
GetStringFn gGetString = nullptr;
}  // namespace

void ResTextSetLibrary(void* handle) {
    gResLib = handle;
    gGetString = handle ? reinterpret_cast<GetStringFn>(dlsym(handle, "OvresGetString")) : nullptr;
}

void* ResTextLibrary() {
    return gResLib;
}

char* ResTextGet(int id, char* buffer, int size) {
    if (!gGetString || !buffer || size < 0 || id < 0) return nullptr;
    // size counts characters; the buffer holds one more for the NUL.
    if (gGetString(static_cast<unsigned>(id), buffer, size + 1) < 0) return nullptr;
    return buffer;
}
