// The GML library in the shipped program: orvanepro loads it at the first
// use (here a GML import, whose file is missing), binds its eleven names, and
// at the end ends it and unloads it; a run that never uses it never loads it,
// and under the sanitizers nothing of the start is left.
#include <gtest/gtest.h>

#include <string>

#include "gmlbridge/gmlbridge.h"
#include "tests/support/progrun.h"
#include "tests/support/testsupport.h"

namespace {

// The line of the loader's trace that names an event of a library.
bool Traced(const std::string& trace, const char* event, const char* library) {
    for (std::size_t at = trace.find(event); at != std::string::npos; at = trace.find(event, at + 1)) {
        std::size_t end = trace.find('\n', at);
        if (trace.substr(at, end - at).find(library) != std::string::npos) return true;
    }
    return false;
}

TEST(GmlLibraryInProgram, TheProgramLoadsStartsEndsAndUnloadsIt) {
    RunOptions options;
    options.env.push_back({"LD_DEBUG", "files"});
    // Nothing uses the library: it is never loaded.
    RunResult plain = RunStatements(std::string(kWorkspaceHeader) + "Print \"the run goes on\"\n", options);
    ASSERT_TRUE(plain.Succeeded()) << plain.Describe();
    EXPECT_FALSE(Traced(plain.err, "calling init:", "/lib/libgmlbridge.so")) << plain.err.substr(0, 4000);
    // An import of a missing file: it fails with its message, the library bound for it.
    RunResult r = RunStatements(std::string(kWorkspaceHeader) + "Print \"the run goes on\"\n" +
                                    "Import \"nowhere.gml\" Type \"GML\" Into \"nowhere.tab\"\n",
                                options);
    ASSERT_TRUE(r.started && !r.timedOut && r.signal == 0) << r.Describe();
    EXPECT_NE(r.exitCode, 0);
    EXPECT_TRUE(TextHas(r.out, "the run goes on"));
    EXPECT_TRUE(TextHas(r.err, "nowhere.gml")) << r.err.substr(r.err.size() > 2000 ? r.err.size() - 2000 : 0);
    // Loaded from the program's own library folder, with its text library beside it.
    EXPECT_TRUE(Traced(r.err, "calling init:", "/lib/libgmlbridge.so")) << r.err.substr(0, 4000);
    EXPECT_TRUE(Traced(r.err, "calling init:", "/lib/libLexibank.so"));
    // Every name is there: bound, and ended and unloaded before the program ends.
    for (const char* name : kGmlBoundNames)
        EXPECT_FALSE(TextHas(r.err, std::string("undefined symbol: ") + name));
    EXPECT_TRUE(Traced(r.err, "calling fini:", "/lib/libgmlbridge.so"));
    EXPECT_TRUE(Traced(r.err, "calling fini:", "/lib/libLexibank.so"));
}

}  // namespace
