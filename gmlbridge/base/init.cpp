// The library's start-up and shut-down, in the order of their steps.
#include "gmlbridge/base/init.h"

#include <climits>
#include <cstring>
#include <new>
#include <string>

#include "core/errors.h"
#include "core/file.h"
#include "core/filecache.h"
#include "core/path.h"
#include "gmlbridge/base/errorlist.h"
#include "gmlbridge/base/files.h"
#include "gmlbridge/base/utiltext.h"
#include "gmlbridge/coordsys/gmlregistry.h"
#include "platform/topology/qvx.h"

namespace {
UtilInit* gUtilInit = nullptr;
constexpr int kUtilTermSteps = 8;
void (*gUtilTermSteps[kUtilTermSteps])() = {};
int gUtilTermStepCount = 0;

constexpr char kTextLibrary[] = "libLexibank.so";

// The text source lives as long as the library is loaded.
cResourceDLL* TextSourceObject() {
    static cResourceDLL source;
    return &source;
}
}  // namespace

bool UtilTextLibraryPath(const char* moduleName, char* out, std::size_t size) {
    char module[PATH_MAX];
    if (!out || !UtilModuleFileName(moduleName, module, sizeof module)) return false;
    std::string path = module;
    path.erase(path.rfind('/') + 1);
    path += kTextLibrary;
    if (path.size() + 1 > size) return false;
    std::memcpy(out, path.c_str(), path.size() + 1);
    return true;
}

UtilInit::UtilInit(std::uint32_t poolClassCount, const HeapPoolClass* poolClasses, int openFileCap,
                   bool closeAtOnce, GmlSharingRetryFn retry, int cacheBlockCount, int cacheBlockSize,
                   const char* moduleName) {
    // 1. The text source, with nothing loaded yet.
    cResourceDLL* source = TextSourceObject();
    if (!source->LibraryLoaded()) {
        char path[PATH_MAX];
        source->SetLibraryPath(UtilTextLibraryPath(moduleName, path, sizeof path) ? path : "");
    }
    UtilSetTextSource(source);
    // 2. The heap manager.
    if (!HeapManager::Create(poolClassCount, poolClasses)) throw kStepFailed;
    // 3. The error list.
    if (!UtilErrorListCreate()) {
        HeapManager::Destroy();
        throw kStepFailed;
    }
    // 4. The file layer: its table and the folder list.
    FileLayerConfigure(openFileCap, closeAtOnce ? 1 : 0, retry);
    FolderListSetLimit(kUtilFolderListLimit);
    // 5. The block cache.
    if (cacheBlockCount > 0) {
        if (!FileCacheConfigure(cacheBlockCount, cacheBlockSize)) {
            Undo();
            throw kStepFailed;
        }
        cacheMade_ = true;
    }
    // 6. The character sets; 7. the date and number settings.
    if (!UtilCharsetInit() || !UtilDateLocaleInit() || !UtilNumberLocaleInit()) {
        Undo();
        throw kStepFailed;
    }
    // 8. The coordinate systems.
    CoordSysLibraryStart();
}

UtilInit::~UtilInit() = default;

void UtilInit::Undo() {
    // The topology engine's context, made by the geometry's first set operation.
    qv_te_release();
    CoordSysLibraryEnd();
    UtilCharsetTerm();
    if (cacheMade_) FileCacheShutdown();
    cacheMade_ = false;
    FileLayerShutdown();
    FolderListClear();
    FolderListSetLimit(0);
    UtilErrorListDestroy();
    HeapManager::Destroy();
    // What the core's own code of the library queued.
    ErrQueueShutdown();
}

void UtilInit::Destroy() {
    Undo();
    delete this;
}

bool UtilInitCreate(std::uint32_t poolClassCount, const HeapPoolClass* poolClasses, int openFileCap,
                    bool closeAtOnce, GmlSharingRetryFn retry, int cacheBlockCount, int cacheBlockSize,
                    const char* moduleName) {
    if (gUtilInit) return false;
    // The object is not on the heap it makes.
    void* place = ::operator new(sizeof(UtilInit), std::nothrow);
    if (!place) return false;
    try {
        gUtilInit = new (place) UtilInit(poolClassCount, poolClasses, openFileCap, closeAtOnce, retry,
                                         cacheBlockCount, cacheBlockSize, moduleName);
    } catch (UtilInit::eCreateError) {
        ::operator delete(place);
        gUtilInit = nullptr;
        return false;
    }
    return true;
}

bool UtilInitialised() {
    return gUtilInit != nullptr;
}

bool InitUtilities(const char* moduleName, bool closeAtOnce, GmlSharingRetryFn retry) {
    return UtilInitCreate(0, nullptr, kUtilOpenFileCap, closeAtOnce, retry, kUtilCacheBlocks,
                          kUtilCacheBlockSize, moduleName);
}

bool UtilAtTerm(void (*step)()) {
    if (!step || gUtilTermStepCount >= kUtilTermSteps) return false;
    gUtilTermSteps[gUtilTermStepCount++] = step;
    return true;
}

void UtilTerm() {
    while (gUtilTermStepCount > 0) gUtilTermSteps[--gUtilTermStepCount]();
    if (!gUtilInit) return;
    UtilInit* init = gUtilInit;
    gUtilInit = nullptr;
    init->Destroy();
}
