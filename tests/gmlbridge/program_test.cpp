// The GML library in the shipped program: orvanepro loads it (its shut-down
// destroys the clients of the run, binding the library for it), binds its
// eleven names, and at the end ends it and unloads it; the run is otherwise
// untouched, and under the sanitizers nothing of the start is left.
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
    RunResult r = RunStatements(std::string(kWorkspaceHeader) + "Print \"the run goes on\"\n", options);
    ASSERT_TRUE(r.Succeeded()) << r.Describe();
    EXPECT_TRUE(TextHas(r.out, "the run goes on"));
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
