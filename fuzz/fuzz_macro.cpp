// Fuzzes the reading of statement files with their directives: the input is
// a statement file whose defines are expanded and whose includes are taken as
// the runner takes them; every token is read. The input is also the file
// "inc.kst", so an include of that name nests the input into itself.
#include <cstdlib>
#include <string>

#include "core/errors.h"
#include "core/file.h"
#include "fuzz/fuzzsupport.h"
#include "kestrel/lexer.h"
#include "kestrel/runstate.h"

namespace {

void ReadEveryToken(const std::string& path) {
    FileHandle h = FileNewHandleAny(path.c_str(), 15);
    if (h <= 0) return;
    if (FileOpenStream(h, kFileAccessRead, nullptr) <= 0) {
        FileRelease(h);
        return;
    }
    LexFileState state{};
    LexBeginFile(&state, h, 0);
    for (AdvanceToken();; AdvanceToken()) {
        if (HaveToken()) {
            CurrentKeyword();
            continue;
        }
        if (LexTakeInclude() <= 0) break;
    }
    LexEndFile(&state);
    FileRelease(h);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FuzzStart();
    if (FuzzWantSeeds()) {
        FuzzWriteSeed("m1",
                      "define TWO 1 + 1\ndefine FOUR TWO * TWO ' a comment\nPrint FOUR & \"!quoted\"\n"
                      "define SELF self\nself\n");
        FuzzWriteSeed("m2", "define A0 x\ndefine A1 A0 A0\ndefine A2 A1 A1\ndefine A3 A2 A2\nPrint A3\n");
        FuzzWriteSeed("m3", "Print \"outer\"\ninclude \"inc.kst\"\ninclude x\nPrint \"after\"\n");
        std::exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput scope;
    // Includes name files: only inputs that name none outside the run folder.
    if (!FuzzLocalOnly(data, size)) return 0;
    std::string run = FuzzFreshFolder("run");
    FuzzWriteFile(run + "/m.kws", data, size);
    FuzzWriteFile(run + "/inc.kst", data, size);
    InterpreterContext saved;
    SaveInterpreterContext(&saved);
    ReadEveryToken(run + "/m.kws");
    RestoreInterpreterContext(&saved);
    ErrClear();
    return 0;
}
