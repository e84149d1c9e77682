/*
 * Prepares the process a fuzz target runs in and brackets each input. FuzzStart makes one private
 * folder, points the settings into it and starts the runtime; fresh folders and the FuzzInput
 * scope build their paths on the folder kept in gDir, so it has to run first. A FuzzInput moves
 * into the work folder and, on leaving scope, ends the input before going back. Seeds go to a
 * folder named by an environment variable instead.
 */
#include "fuzz/fuzzsupport.h"

#include <stdlib.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/errors.h"
#include "frame/startup.h"
#include "geometry/mapobject.h"
#include "kestrel/runstate.h"
#include "kestrel/statements.h"
#include "tables/colindex.h"
#include "tables/idfile.h"
#include "tables/indexfile.h"
#include "tables/indexkey.h"
#include "tables/opentables.h"
#include "tables/rowfetch.h"
#include "tables/searchcursor.h"
#include "tables/tabledriver.h"
#include "tables/tablerec.h"
#include "tables/tabopen.h"

namespace {

std::string gDir;

void RemoveDir() {
    if (gDir.empty()) return;
    std::error_code ec;
    std::filesystem::remove_all(gDir, ec);
}

void DropPrint(const char*) {}

}  // namespace

const std::string& FuzzDir() {
    return gDir;
}

void FuzzStart() {
    // A filled gDir doubles as the mark that set-up was done, so a second call does nothing.
    if (!gDir.empty()) return;
    // Memory-backed when there is such a folder: every input makes and removes files.
    struct stat st {};
    std::string base = stat("/dev/shm", &st) == 0 && access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    std::string tmpl = base + "/orvane-fuzz-XXXXXX";
    // mkdtemp replaces the six X characters in place, hence the writable buffer.
    char* dir = mkdtemp(tmpl.data());
    if (!dir) {
        std::fprintf(stderr, "cannot make a private folder\n");
        std::exit(1);
    }
    gDir = dir;
    std::atexit(RemoveDir);
    // The final 0 keeps a platform already chosen in the environment, while the two settings paths
    // below replace whatever was there.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("ORVANE_REGISTRY", (gDir + "/registry.txt").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (gDir + "/config").c_str(), 1);
    std::string work = gDir + "/work";
    mkdir(work.c_str(), 0700);
    char why[512];
    if (!RuntimeStart(why, sizeof why)) {
        std::fprintf(stderr, "cannot start the runtime: %s\n", why);
        std::exit(1);
    }
    ErrSetDisplayMode(2);
    ErrClear();
    SetPrintOutput(DropPrint);
}

std::string FuzzFreshFolder(const char* name) {
    std::string dir = gDir + "/" + name;
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    std::filesystem::create_directories(dir, ec);
    return dir;
}

bool FuzzLocalOnly(const std::uint8_t* data, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) {
        std::uint8_t c = data[i];
        // A zero byte is refused too, since code taking the text as a C string would stop there
        // and miss what follows.
        if (c == '/' || c == '\\' || c == ':' || c == '~' || c == 0) return false;
    }
    return true;
}

FuzzInput::FuzzInput() {
    // An empty saved means the caller's folder is unknown, and the destructor then stays where it
    // is.
    if (!getcwd(saved, sizeof saved)) saved[0] = 0;
    if (chdir((gDir + "/work").c_str()) != 0) std::abort();
}

FuzzInput::~FuzzInput() {
    FuzzEndInput();
    if (saved[0] && chdir(saved) != 0) std::abort();
}

bool FuzzWantSeeds() {
    return getenv("ORV_FUZZ_SEEDS") != nullptr;
}

void FuzzWriteSeed(const char* name, const std::string& bytes) {
    const char* dir = getenv("ORV_FUZZ_SEEDS");
    if (!dir) return;
    std::string path = std::string(dir) + "/" + name;
    FuzzWriteFile(path, bytes.data(), bytes.size());
}
