// Open Report starts the report designer named in the settings with the
// report path as its one argument, whatever characters the path holds; a
// designer that is missing or cannot be started gives its message.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "tests/support/progrun.h"

namespace {

bool TextHas(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// A stand-in designer in its own folder that notes each start and then its
// arguments, one a line between brackets (written whole, then renamed).
std::string WriteDesigner(const std::string& folder, bool executable) {
    const std::string bin = folder + "/designer";
    mkdir(bin.c_str(), 0755);
    const std::string script = bin + "/orvane-reports";
    WriteTextFile(script,
                  "#!/bin/sh\n"
                  "out=\"$(dirname \"$0\")\"\n"
                  "echo started >> \"$out/starts.txt\"\n"
                  "{ echo \"$#\"; for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done; } > \"$out/args.tmp\"\n"
                  "mv \"$out/args.tmp\" \"$out/args.txt\"\n");
    chmod(script.c_str(), executable ? 0755 : 0644);
    return bin;
}

void PointSettingsAt(const RunOptions& o, const std::string& bin) {
    WriteTextFile(o.registry,
                  "[HKEY_LOCAL_MACHINE\\Software\\Report Designer\\Reports]\n\"Path\"=\"" + bin + "\"\n");
}

TEST(ReportDesigner, OpenReportStartsTheDesignerOnceWithThePathAsItsOneArgument) {
    RunOptions o;
    PrepareRunFolders(&o);
    const std::string bin = WriteDesigner(o.folder, true);
    PointSettingsAt(o, bin);
    // A blank, a quote and a ';': no shell may read any of them.
    const std::string report = o.workDir + "/my rep\"ort; touch hacked.rpt";
    ASSERT_TRUE(WriteTextFile(report, "report"));
    RunResult r = RunStatements(std::string(kWorkspaceHeader) + "Open Report \"" + o.workDir +
                                    "/my rep\"\"ort; touch hacked.rpt\"\nPrint \"done\"\n",
                                o);
    ASSERT_TRUE(r.Succeeded()) << r.Describe();
    EXPECT_TRUE(TextHas(r.out, "done")) << r.Describe();
    ASSERT_TRUE(WaitUntil([&] { return !ReadTextFile(bin + "/args.txt").empty(); }, 10000)) << r.Describe();
    EXPECT_EQ(ReadTextFile(bin + "/args.txt"), "1\n[" + report + "]\n");
    EXPECT_EQ(ReadTextFile(bin + "/starts.txt"), "started\n");
    struct stat st;
    EXPECT_NE(stat((o.workDir + "/hacked.rpt").c_str(), &st), 0);
    EXPECT_NE(stat((bin + "/hacked.rpt").c_str(), &st), 0);
}

struct FailCase {
    const char* what;
    bool designer;    // a designer file is there
    bool executable;  // and may be run
    const char* message;
};

TEST(ReportDesigner, AMissingOrUnstartableDesignerGivesItsMessageAndFailsTheFile) {
    const FailCase cases[] = {
        {"no designer", false, false,
         "The report designer could not be found: it is neither in the program's folder nor named in the "
         "settings."},
        {"not executable", true, false,
         "The report designer could not be started: Permission to start the program was denied."},
    };
    for (const FailCase& c : cases) {
        RunOptions o;
        PrepareRunFolders(&o);
        if (c.designer) PointSettingsAt(o, WriteDesigner(o.folder, c.executable));
        ASSERT_TRUE(WriteTextFile(o.workDir + "/a.rpt", "report"));
        RunResult r = RunStatements(
            std::string(kWorkspaceHeader) + "Print \"before\"\nOpen Report \"a.rpt\"\nPrint \"after\"\n", o);
        EXPECT_TRUE(r.started && !r.timedOut) << c.what << "\n" << r.Describe();
        EXPECT_NE(r.exitCode, 0) << c.what << "\n" << r.Describe();
        EXPECT_TRUE(TextHas(r.err, "test.kws:5")) << c.what << "\n" << r.Describe();
        EXPECT_TRUE(TextHas(r.err, c.message)) << c.what << "\n" << r.Describe();
        EXPECT_FALSE(TextHas(r.out, "after")) << c.what << "\n" << r.Describe();
    }
}

}  // namespace
