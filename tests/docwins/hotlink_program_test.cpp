// A table's stored hotlink (its metadata keys under \ActiveObject) as a map
// layer takes it up: the mode by its keyword in any case or by its number,
// the relative switch by TRUE, FALSE, 1 or 0; the first key that is missing
// or does not read ends the loading, the keys before it kept, the rest left
// as they were.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/progrun.h"

namespace {

TEST(HotlinkProgram, StoredSettingsAreReadInOrderUntilOneDoesNotRead) {
    struct Case {
        const char* expr;
        const char* mode;      // null: no key
        const char* relative;  // null: no key
        const char* shown;     // expression|mode|relative as LayerInfo gives them
    } cases[] = {
        {"Name", "hotlink_mode_obj", "FALSE", "Name|1|F"},
        {"Name", "2", "0", "Name|2|F"},
        {"Name", "0", "1", "Name|0|T"},
        {"Name", " 1 ", "true", "Name|1|T"},
        // A mode out of range ends the loading: the relative key is not read.
        {"Name", "5", "FALSE", "Name|2|T"},
        {"Name", "objects", "FALSE", "Name|2|T"},
        // The mode is kept, the relative text does not read.
        {"Name", "1", "maybe", "Name|1|T"},
        {"Name", "1", "2", "Name|1|T"},
        {"Name", "1", nullptr, "Name|1|T"},
        // An expression that does not compile leaves the layer without one.
        {"NoSuchColumn", "1", "FALSE", "|2|T"},
    };
    std::string text = std::string(kWorkspaceHeader);
    std::string expected;
    int i = 0;
    for (const Case& c : cases) {
        const std::string t = "Spots" + std::to_string(++i);
        text += "Create Table " + t + " (Name Char(10)) File \"" + t + ".tab\"\n" + "Create Map For " + t +
                " CoordSys NonEarth Units \"m\" Bounds (0, 0) (100, 100)\n";
        auto key = [&](const char* name, const char* value) {
            if (value)
                text +=
                    "Metadata Table " + t + " SetKey \"\\ActiveObject\\" + name + "\" To \"" + value + "\"\n";
        };
        key("Expr", c.expr);
        key("Mode", c.mode);
        key("Relative", c.relative);
        text += "Map From " + t +
                "\n"
                "Print \"" +
                t +
                " \" + LayerInfo(FrontWindow(), 1, 34) + \"|\" + LayerInfo(FrontWindow(), 1, 35) + \"|\" + "
                "LayerInfo(FrontWindow(), 1, 36)\n";
        expected += t + " " + c.shown + "\n";
    }
    RunResult r = RunStatements(text);
    ASSERT_TRUE(r.Succeeded()) << r.Describe();
    EXPECT_EQ(expected, r.out) << r.Describe();
}

}  // namespace
