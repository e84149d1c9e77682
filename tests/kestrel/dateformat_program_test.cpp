// Set Format Date through the built program, in a locale that writes dates
// as day, month and year between dots: "Local" (as at start) gives that form,
// "Neutral" month, day and year between slashes, both to Str$ of a date and
// to the reading of date texts; FormatDate$ keeps the locale's pattern, and
// SystemInfo names the setting in force. Set Format Number does the same for
// numbers.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/progrun.h"
#include "tests/support/testlocale.h"

namespace {

RunResult RunWithDottedDates(const std::string& body) {
    RunOptions o;
    PrepareRunFolders(&o);
    if (!UseDottedDates(&o)) return RunResult{};
    return RunStatements(std::string(kWorkspaceHeader) + "Dim d As Date\nd = NumberToDate(20261220)\n" + body,
                         o, "dates.kws");
}

TEST(DateFormatSetting, StrOfADateAndDateTextsFollowTheSetting) {
    const struct {
        const char* what;
        const char* body;
        const char* out;
    } cases[] = {
        {"at start", "Print Str$(d)\nPrint SystemInfo(11)\nPrint Str$(StringToDate(\"21.12.2026\"))\n",
         "20.12.2026\nLocal\n21.12.2026\n"},
        {"neutral",
         "Set Format Date \"Neutral\"\nPrint Str$(d)\nPrint SystemInfo(11)\n"
         "Print Str$(StringToDate(\"12/21/2026\"))\nPrint Str$(StringToDate(\"12-22-2026\"))\n",
         "12/20/2026\nNeutral\n12/21/2026\n12/22/2026\n"},
        {"local again, in any case of the word",
         "Set Format Date \"neutral\"\nSet Format Date \"LOCAL\"\nPrint Str$(d)\nPrint SystemInfo(11)\n"
         "Print Str$(StringToDate(\"23.12.2026\"))\n",
         "20.12.2026\nLocal\n23.12.2026\n"},
        {"FormatDate$ keeps the locale's pattern",
         "Print FormatDate$(d)\nSet Format Date \"Neutral\"\nPrint FormatDate$(d)\n",
         "20.12.2026\n20.12.2026\n"},
        {"the number setting",
         "Print SystemInfo(10)\nSet Format Number \"Neutral\"\nPrint SystemInfo(10)\n"
         "Set Format Number \"Local\"\nPrint SystemInfo(10)\n",
         "Local\nNeutral\nLocal\n"},
        {"eight digits are read under either",
         "Print Str$(StringToDate(\"20270102\"))\nSet Format Date \"Neutral\"\n"
         "Print Str$(StringToDate(\"20270102\"))\n",
         "02.01.2027\n01/02/2027\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const RunResult r = RunWithDottedDates(c.body);
        EXPECT_TRUE(r.Succeeded()) << r.Describe();
        EXPECT_EQ(r.out, c.out) << r.Describe();
    }
}

// A text in the other form is no date under the setting in force: the run
// stops with the error instead of taking another day.
TEST(DateFormatSetting, ATextInTheOtherFormIsRefused) {
    const struct {
        const char* what;
        const char* body;
    } cases[] = {
        {"slashes under the locale's form", "Print Str$(StringToDate(\"12/21/2026\"))\n"},
        {"dots under the neutral form",
         "Set Format Date \"Neutral\"\nPrint Str$(StringToDate(\"21.12.2026\"))\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const RunResult r = RunWithDottedDates(std::string(c.body) + "Print \"went on\"\n");
        ASSERT_TRUE(r.started) << r.Describe();
        EXPECT_NE(r.exitCode, 0) << r.Describe();
        EXPECT_EQ(r.out.find("went on"), std::string::npos) << r.Describe();
        EXPECT_EQ(r.out.find("2026"), std::string::npos) << r.Describe();
        EXPECT_NE(r.err, "") << r.Describe();
    }
}

// Set Format Number "Neutral" gives numbers a decimal point and thousands
// commas whatever the locale writes; "Local" (as at start) the locale's.
TEST(NumberFormatSetting, FormatNumberFollowsTheSetting) {
    RunOptions o;
    PrepareRunFolders(&o);
    ASSERT_TRUE(UseCommaNumbers(&o));
    const RunResult r = RunStatements(std::string(kWorkspaceHeader) +
                                          "Print FormatNumber$(1234.5)\nSet Format Number \"Neutral\"\n"
                                          "Print FormatNumber$(1234.5)\nPrint SystemInfo(10)\n"
                                          "Set Format Number \"Local\"\nPrint FormatNumber$(1234.5)\n",
                                      o, "numbers.kws");
    EXPECT_TRUE(r.Succeeded()) << r.Describe();
    EXPECT_EQ(r.out, "1.234,5\n1,234.5\nNeutral\n1.234,5\n") << r.Describe();
}

}  // namespace
