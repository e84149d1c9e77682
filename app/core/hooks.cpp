/*
 * Keeps the core's single hook table and brings the core's services up and down. The table starts
 * empty and is registered for the wiring check during static initialisation. `CoreSetHooks`
 * overwrites it in place, so a pointer from `CoreGetHooks` stays valid and shows the new hooks.
 * `CoreStart` can fail only at its first two steps, the resource library and the error queue.
 */
#include "core/hooks.h"

#include <cstdio>
#include <string>

#include "core/charset.h"
#include "core/errors.h"
#include "core/file.h"
#include "core/messages.h"
#include "core/platform.h"
#include "core/support.h"
#include "core/tempfile.h"
#include "core/utils.h"

namespace {
CoreHooks gHooks{};
ORV_HOOK_TABLE(CoreHooks, gHooks, kCoreHookSlots);
}  // namespace

void CoreSetHooks(const CoreHooks* hooks) {
    gHooks = hooks ? *hooks : CoreHooks{};
}
const CoreHooks* CoreGetHooks() {
    return &gHooks;
}

Flag16 CoreStatementFile(FileHandle* file, std::int32_t* line) {
    // With the hook empty, `file` and `line` stay unset, so callers must test the result first.
    return gHooks.statementFile ? gHooks.statementFile(file, line) : 0;
}

namespace {
// The resource library, by path from our own library folder only; its
// version string must read 780 (`why` tells otherwise).
Flag16 LoadResourceLibrary(char* why, std::size_t whySize) {
    std::string lib = std::string(ProgramLibraryFolder()) + "libOVRES780.so";
    return ResLibraryLoad(lib.c_str(), why, whySize);
}
void FreeResourceLibrary() {
    ResLibraryUnload();
}
}  // namespace

Flag16 CoreStart(char* why, std::size_t whySize) {
    if (!LoadResourceLibrary(why, whySize)) return 0;
    if (!ErrQueueInit()) {
        if (why) std::snprintf(why, whySize, "cannot allocate the error queue");
        return 0;
    }
    InstallFpeHandler();
    SetHandleCount(515);
    OsVersionInit();
    FileCacheInit();
    CsInit();
    StandardFoldersInit();
    LocReadNumberFormat();
    LocReadDateFormat();
    LocForceNumericC();
    return 1;
}

void CoreStop() {
    FileCloseIdleAll();
    TempFolderShutdown();
    // The queue and then the library go last, the reverse of their start.
    ErrQueueShutdown();
    FreeResourceLibrary();
}
