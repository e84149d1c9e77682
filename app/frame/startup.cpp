#include "frame/startup.h"

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/errors.h"
#include "core/messages.h"
#include "core/utils.h"

namespace {
std::string gProgramFolder;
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
    LocReadNumberFormat();
    LocReadDateFormat();
    LocForceNumericC();
    return 1;
}

void RuntimeStop() {
    ErrQueueShutdown();
    ResLibraryUnload();
}
