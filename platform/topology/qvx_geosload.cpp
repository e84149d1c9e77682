// The GEOS table, from the program's library OVGEOS780 opened on first use.
#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <string>
#include <type_traits>

#include "platform/topology/qvx_geosapi.h"

namespace {

// What a call answers when GEOS is not there: what GEOS answers when it fails.
template <typename F>
struct GeosAbsent;
template <typename R, typename... A>
struct GeosAbsent<R (*)(A...)> {
    static R Call(A...) {
        if constexpr (std::is_void_v<R>)
            return;
        else
            return R{};
    }
};

const QvxGeosTable kAbsent = {
#define QVX_GEOS_ABSENT(f) &GeosAbsent<decltype(&::f)>::Call,
    QVX_GEOS_FUNCTIONS(QVX_GEOS_ABSENT)
#undef QVX_GEOS_ABSENT
};

// The program's library folder: lib/ beside the folder of the running program.
std::string LibraryPath() {
    char path[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    std::string folder = "./";
    if (n > 0) {
        path[n] = '\0';
        std::string p(path);
        folder = p.substr(0, p.rfind('/') + 1);
    }
    return folder + "../lib/" + kQvxGeosLibrary;
}

const QvxGeosTable* Load() {
    const std::string path = LibraryPath();
    void* lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    using Entry = const QvxGeosTable* (*)();
    auto entry = lib ? reinterpret_cast<Entry>(dlsym(lib, "OvGeosTable")) : nullptr;
    const QvxGeosTable* table = entry ? entry() : nullptr;
    if (!table) {
        const char* why = lib ? "it has no GEOS table" : dlerror();
        std::fprintf(stderr, "The library %s could not be loaded: %s\n", path.c_str(), why ? why : "");
        if (lib) dlclose(lib);
        return &kAbsent;
    }
    return table;
}

}  // namespace

const QvxGeosTable& QvxGeosApi() {
    static const QvxGeosTable* table = Load();
    return *table;
}
