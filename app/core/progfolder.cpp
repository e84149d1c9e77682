// Where the running program and its libraries are.
#include <unistd.h>

#include <climits>
#include <string>

#include "core/platform.h"

namespace {
std::string gProgramFolder;
std::string gLibraryFolder;

// Looks the folders up once; the "./" fallback is not empty either, so a failure is not retried.
// "/opt/app/bin/prog" gives "/opt/app/bin/" and "/opt/app/bin/../lib/".
void FindFolders() {
    if (!gProgramFolder.empty()) return;
    char path[PATH_MAX];
    // readlink adds no terminator, so one byte is kept back for it.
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
