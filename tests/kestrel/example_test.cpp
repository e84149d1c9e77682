// The README's example statement file runs through the interpreter and prints
// one line per Print statement, with no error queued.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "coordsys/sessioncs.h"
#include "core/errors.h"
#include "kestrel/filerun.h"
#include "kestrel/runstate.h"
#include "kestrel/statements.h"

namespace {

// Takes the expected number of outputs from the script itself: lines that begin with Print are
// counted, the script is run with Capture as print output, and the two counts are compared.
// Capture receives nothing but the text, so the outputs gather in this global, which is cleared
// before the run.
std::vector<std::string> gPrinted;
void Capture(const char* text) {
    gPrinted.push_back(text ? text : "");
}

}  // namespace

TEST(FunctionsExample, EveryFamilyPrints) {
    std::string path = std::string(ORV_TEST_DATA_DIR) + "/../../examples/functions.kws";
    std::ifstream in(path);
    ASSERT_TRUE(in.good());
    std::string line;
    int prints = 0;
    // Only a Print at the very start of a line counts; an indented one would be printed but not
    // expected.
    while (std::getline(in, line))
        if (line.rfind("Print", 0) == 0) ++prints;
    gPrinted.clear();
    ErrClear();
    SetPrintOutput(Capture);
    Flag16 ok = RunFileByHeader(path.c_str(), 0, nullptr, 0);
    // Reset before the first check on the results, so that a failing assertion cannot leave
    // Capture installed.
    SetPrintOutput(nullptr);
    char errors[2048] = "";
    // The messages are copied out before ErrClear empties the queue, for use in the failure texts.
    ErrCollectText(1, errors, sizeof errors);
    ErrClear();
    EXPECT_TRUE(ok) << errors;
    EXPECT_EQ(static_cast<int>(gPrinted.size()), prints) << errors;
    for (const std::string& p : gPrinted) EXPECT_EQ(p.find("not available"), std::string::npos) << p;
    if (std::getenv("ORV_SHOW_PRINTS")) {
        for (const std::string& p : gPrinted) std::printf("%s\n", p.c_str());
    }
    ASSERT_GT(gPrinted.size(), 2u);
    EXPECT_EQ(gPrinted[0], "Abs(-2.5) = 2.5");
    EXPECT_EQ(gPrinted[1], "Sqr(16) = 4");
}
