#include "frame/startup.h"

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "coordsys/datumgrid.h"
#include "coordsys/frgrid.h"
#include "coordsys/jgdgrid.h"
#include "core/charset.h"
#include "core/errors.h"
#include "core/file.h"
#include "core/messages.h"
#include "core/platform.h"
#include "core/registry.h"
#include "core/support.h"
#include "core/tempfile.h"
#include "core/utils.h"
#include "geometry/mapobject.h"
#include "kestrel/value.h"
#include "kestrel_lib/sessioncs.h"
#include "res/msgids.h"

namespace {
std::string gProgramFolder;

std::uint32_t ObjectDataSize(const MapObject* o) {
    std::int32_t bytes = 0;
    ObjDataSize(o, &bytes);
    return static_cast<std::uint32_t>(bytes);
}

// Object values copy, free and size their objects through the object model.
NadconSet* gNadcon = nullptr;
JgdGridState* gJgd = nullptr;
FrenchGrid* gFrenchGrid = nullptr;

std::int32_t CommonSettingNumber(const char* name, std::int32_t deflt) {
    PrepareRegistryRead(kRegRootLocalMachine, kRegCommonKey, nullptr, deflt, name, kRegReadNumber);
    return ReadRegistryValue(nullptr, 0);
}

// The datum grids are opened once; a grid whose files are not installed is
// simply not used.
void OpenDatumGrids() {
    if (CommonSettingNumber("NADCON", 1)) CheckDatumShiftFiles(&gNadcon);
    if (CommonSettingNumber("JGD2000", 1)) JgdGridOpen(&gJgd);
    DatumGridLoad(&gFrenchGrid);
    ErrClear();
}

void CloseDatumGrids() {
    JgdGridClose(gJgd);
    gJgd = nullptr;
    NadconFree(gNadcon);
    gNadcon = nullptr;
    DatumGridFree(gFrenchGrid);
    gFrenchGrid = nullptr;
}

void InstallValueObjectHooks() {
    static ValueObjectHooks hooks{};
    const ValueObjectHooks* current = ValueGetObjectHooks();
    if (current) hooks = *current;
    hooks.freeData = ObjFreeData;
    hooks.copy = ObjCopy;
    hooks.dataSize = ObjectDataSize;
    hooks.recordSize = sizeof(MapObject);
    ValueSetObjectHooks(&hooks);
}
std::string gLibraryFolder;

void FindFolders() {
    if (!gProgramFolder.empty()) return;
    char path[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) {
        gProgramFolder = "./";
    } else {
        path[n] = '\0';
        std::string p(path);
        gProgramFolder = p.substr(0, p.rfind('/') + 1);
    }
    gLibraryFolder = gProgramFolder + "../lib/";
}
}  // namespace

const char* ProgramFolder() {
    FindFolders();
    return gProgramFolder.c_str();
}

const char* ProgramLibraryFolder() {
    FindFolders();
    return gLibraryFolder.c_str();
}

Flag16 RuntimeStart(char* why, std::size_t whySize) {
    // The resource library is loaded by path from our own library folder only.
    std::string lib = std::string(ProgramLibraryFolder()) + "libOVRES780.so";
    if (!ResLibraryLoad(lib.c_str(), why, whySize)) return 0;
    if (!ErrQueueInit()) {
        if (why) std::snprintf(why, whySize, "cannot allocate the error queue");
        return 0;
    }
    InstallFpeHandler();
    if (!ObjScratchInit()) {
        if (why) std::snprintf(why, whySize, "%s", LoadResString(kMsgNoMemoryForObjects));
        return 0;
    }
    SetHandleCount(515);
    OsVersionInit();
    FileCacheInit();
    CsInit();
    TempFolderInit();
    SupportFoldersInit();
    InstallValueObjectHooks();
    OpenDatumGrids();
    InitSessionCoordSys();
    LocReadNumberFormat();
    LocReadDateFormat();
    LocForceNumericC();
    return 1;
}

void RuntimeStop() {
    CloseDatumGrids();
    FileCloseIdleAll();
    TempFolderShutdown();
    ObjScratchShutdown();
    ErrQueueShutdown();
    ResLibraryUnload();
}
