// The toolkit's library, opened on the first call that needs it, and the
// window layer's calls passed on to it (see native_module.h).
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/path.h"
#include "core/platform.h"
#include "platform/native/native_module.h"
#include "platform/native/native_text.h"

namespace {

int NativeHostPathToOs(const char* path, char* out, size_t size) {
    return PathToOs(path, out, size) ? 1 : 0;
}

const PwlNativeHost kNativeHost = {pwl_native_text_to_utf8, pwl_native_text_from_utf8,
                                   pwl_native_text_from_utf8_quiet, pwl_native_text_loss, NativeHostPathToOs};

// Without its toolkit the program cannot show, draw or print anything: it says
// why and ends, as it does when its resources are missing.
const PwlNativeEntries* LoadNative() {
    std::string path = ProgramLibraryFolder();
    path += kPwlNativeLibrary;
    void* lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    auto entry = lib ? reinterpret_cast<PwlNativeEntryFunction>(dlsym(lib, kPwlNativeEntryName)) : nullptr;
    const PwlNativeEntries* entries = entry ? entry(&kNativeHost) : nullptr;
    if (!entries) {
        const char* why = lib ? "it has no table of entries" : dlerror();
        std::fprintf(stderr, "The library %s could not be loaded: %s\n", path.c_str(), why ? why : "");
        std::exit(1);
    }
    return entries;
}

const PwlNativeEntries& Native() {
    static const PwlNativeEntries* entries = LoadNative();
    return *entries;
}

}  // namespace

#define PWL_NATIVE_FORWARD(R, name, params, args) \
    R name params {                               \
        return Native().name args;                \
    }
PWL_NATIVE_ENTRIES(PWL_NATIVE_FORWARD)
#undef PWL_NATIVE_FORWARD
