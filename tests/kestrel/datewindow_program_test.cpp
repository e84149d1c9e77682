// The two-digit-year window of a running compiled program, through the built
// program: a program reads two-digit years by its own window (the session's
// when it was loaded, none for an older program, or what its Set Date Window
// made it), and the session's statements keep the session's window before,
// while and after the program runs.
#include <gtest/gtest.h>

#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include "kestrel_lib/builtins.h"
#include "tests/support/ksxasm.h"
#include "tests/support/progrun.h"

namespace {

std::string Fn(const char* name) {
    return std::to_string(BuiltinLookup(name, 9999));
}

// The year StringToDate gives each of the texts 1/2/49, 1/2/50, 1/2/79 and
// 1/2/80, on one line after `tag`.
const char* const kTexts[] = {"1/2/49", "1/2/50", "1/2/79", "1/2/80"};

std::string ProgramYears(const std::string& tag) {
    std::string e = "{\"" + tag + "\"";
    for (const char* t : kTexts)
        e += " \" \" & \"" + std::string(t) + "\" fn:" + Fn("StringToDate") + "/1 fn:" + Fn("Year") + "/1 &";
    return "  stmt Print " + e + "}\n";
}

std::string SessionYears(const std::string& tag) {
    std::string s = "Print \"" + tag + "\"";
    for (const char* t : kTexts) s += " & \" \" & Year(StringToDate(\"" + std::string(t) + "\"))";
    return s + "\n";
}

// The years under a window: -1 joins the current century.
std::string Expected(const std::string& tag, int window) {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    const int century = (tm.tm_year + 1900) / 100 * 100;
    std::string s = tag;
    for (int y : {49, 50, 79, 80})
        s += " " + std::to_string(window < 0 ? century + y : y < window ? 2000 + y : 1900 + y);
    return s + "\n";
}

bool WriteProgram(const std::string& path, const std::string& listing) {
    std::vector<std::uint8_t> bytes;
    std::string error;
    if (!ksxasm::Assemble(listing, &bytes, &error)) {
        ADD_FAILURE() << error;
        return false;
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

TEST(DateWindowOfAProgram, TwoDigitYearsFollowTheRunningProgramsWindow) {
    const struct {
        const char* what;
        const char* session;  // the session's Set Date Window before the program
        int sessionWindow;
        int version;
        const char* own;  // the program's own Set Date Window, or none
        int programWindow;
    } cases[] = {
        {"a program without a window of its own keeps the session's", "50", 50, 780, nullptr, 50},
        {"a program's own window", "50", 50, 780, "{80}", 80},
        {"a program's own window while the session has none", "Off", -1, 780, "{30}", 30},
        {"a program that turns its window off", "50", 50, 780, "Off", -1},
        {"a program older than windows has none", "50", 50, 450, nullptr, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RunOptions o;
        PrepareRunFolders(&o);
        std::string listing = "version " + std::to_string(c.version) +
                              "\ncharset WindowsLatin1\nsources \"w.kb\"\nproc Main\n  line 2\n" +
                              ProgramYears("before");
        if (c.own) listing += std::string("  stmt Set Date Window ") + c.own + "\n" + ProgramYears("own");
        listing += "  stmt Print {1 fn:" + Fn("DateWindow") + "/1 \" \" & 2 fn:" + Fn("DateWindow") +
                   "/1 &}\n  end_program\nend\n";
        ASSERT_TRUE(WriteProgram(o.workDir + "/w.ksx", listing));
        const RunResult r =
            RunStatements(std::string(kWorkspaceHeader) + "Set Date Window " + c.session + "\n" +
                              SessionYears("session") + "Run Application \"w.ksx\"\n" +
                              SessionYears("after") + "Print DateWindow(1) & \" \" & DateWindow(2)\n",
                          o, "w.kws");
        const std::string session = std::to_string(c.sessionWindow);
        std::string out = Expected("session", c.sessionWindow) +
                          Expected("before", c.version >= 550 ? c.sessionWindow : -1);
        if (c.own) out += Expected("own", c.programWindow);
        out += session + " " + std::to_string(c.programWindow) + "\n" + Expected("after", c.sessionWindow) +
               session + " " + session + "\n";
        EXPECT_TRUE(r.Succeeded()) << r.Describe();
        EXPECT_EQ(r.out, out) << r.Describe();
    }
}

}  // namespace
