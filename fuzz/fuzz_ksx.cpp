// Fuzzes compiled program files: every input is loaded and each of its
// procedures entered (header, pool, variable tables, code window) without
// running a statement; an input that names no path is then also run as a
// program, with declared library calls switched off.
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "core/charset.h"
#include "core/errors.h"
#include "core/file.h"
#include "fuzz/fuzzsupport.h"
#include "kestrel/filerun.h"
#include "kestrel/program.h"
#include "kestrel/runstate.h"

namespace {

const char kSeed[] = "!Kestrel Program\n!Version 780\n";

void LoadAndEnter(const std::string& path) {
    FileHandle file = FileNewHandleChecked(path.c_str(), kFileKindAnyName);
    if (!file) return;
    if (FileOpenStream(file, kFileAccessRead, nullptr) <= 0) {
        FileRelease(file);
        return;
    }
    KsxApp* app = nullptr;
    std::uint32_t main = 0;
    if (!LoadCompiledProgram(file, path.c_str(), kKsxBodyOffset, 780, SysCharset(), 0, &app, &main)) return;
    for (int i = 0; i < kKsxHandlerCount && AppIsLoaded(app); ++i)
        if (app->handlerOffset[i]) EnterProcedure(app, app->handlerOffset[i]);
    if (AppIsLoaded(app)) EndApplication(app, 0);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FuzzStart();
    DeclaredCallsSetEnabled(0);
    // The seeds are the example program and whatever the corpus holds.
    if (FuzzWantSeeds()) {
        FuzzWriteSeed("head.ksx", kSeed);
        std::exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput scope;
    std::string run = FuzzFreshFolder("run");
    std::string path = run + "/p.ksx";
    FuzzWriteFile(path, data, size);
    LoadAndEnter(path);
    ErrClear();
    // Statements of a program name files: run only inputs that name none.
    if (FuzzLocalOnly(data, size)) {
        if (chdir(run.c_str()) != 0) std::abort();
        RunFileByHeader(path.c_str(), 0, nullptr, 0);
        EndAllApplications();
        ClearAppExitRequest();
        if (chdir((FuzzDir() + "/work").c_str()) != 0) std::abort();
    }
    return 0;
}
