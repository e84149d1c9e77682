#include "core/secutil.h"

#include <dlfcn.h>

#include <string>

#include "core/path.h"
#include "core/platform.h"
#include "helpers/secutil/csecurityutil.h"

namespace {
struct SecBinding {
    int ntClass = 0;
    void* library = nullptr;
    CSecurityUtil* object = nullptr;
    Flag16 available = 0;
    bool tried = false;  // the helper was looked for
} gSec;

// The helper speaks the system's names of paths.
bool SecOsPath(const char* path, std::string* out) {
    if (!path || !*path) return false;
    char os[kPathSize * 4];
    if (!PathToOs(path, os, sizeof os)) return false;
    *out = os;
    return true;
}

// The object's type is the helper's own: the sanitizers' check of its
// dynamic type has nothing of ours to compare it with.
#define ORV_HELPER_OBJECT_CALL __attribute__((no_sanitize("vptr")))

// Loads the helper and makes its object, the first time a question needs it.
Flag16 SecReady() {
    if (gSec.object || gSec.tried) return gSec.available;
    gSec.tried = true;
    // Loaded quietly: a missing helper leaves the questions unanswered.
    std::string path = std::string(ProgramLibraryFolder()) + "libovsecutil.so";
    gSec.library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!gSec.library) {
        dlerror();
        gSec.available = 0;
        return 0;
    }
    auto create = reinterpret_cast<CreateCSecurityUtilFn>(dlsym(gSec.library, "CreateCSecurityUtil"));
    gSec.object = create ? create() : nullptr;
    gSec.available = gSec.object ? 1 : 0;
    return gSec.available;
}
}  // namespace

void LoadSecurityUtil(int isNtClass) {
    gSec.ntClass = isNtClass ? 1 : 0;
}

ORV_HELPER_OBJECT_CALL void UnloadSecurityUtil() {
    // The object frees itself in the library, through its first operation.
    delete gSec.object;
    gSec.object = nullptr;
    if (gSec.library) dlclose(gSec.library);
    gSec.library = nullptr;
    gSec.available = 0;
    gSec.tried = false;
}

ORV_HELPER_OBJECT_CALL Flag16 AccessGrantPath(const char* path) {
    if (!gSec.ntClass) return 1;
    std::string os;
    if (!SecReady() || !SecOsPath(path, &os)) return 0;
    return gSec.object->GrantPath(os.c_str()) ? 1 : 0;
}

ORV_HELPER_OBJECT_CALL Flag16 AccessCanWritePath(const char* path, Flag16* allowed) {
    if (!gSec.ntClass) {
        *allowed = 1;
        return 1;
    }
    std::string os;
    if (!SecReady() || !SecOsPath(path, &os)) return 0;
    *allowed = gSec.object->CheckPathAccess(os.c_str()) ? 1 : 0;
    return 1;
}

ORV_HELPER_OBJECT_CALL Flag16 AccessIsAdministrator(Flag16* isAdmin) {
    if (!gSec.ntClass) {
        *isAdmin = 1;
        return 1;
    }
    if (!SecReady()) return 0;
    *isAdmin = gSec.object->IsAdministrator() ? 1 : 0;
    return 1;
}
