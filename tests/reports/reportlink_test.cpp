// Open Report starts the report designer named in the settings with the
// report path as its one argument, whatever characters the path holds; a
// designer that is missing or cannot be started gives its message. Create
// Report copies the table into an Access database beside the new report
// (read back with mdbtools) and starts the designer on the report.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "tests/support/mdbcheck.h"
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

// A designer that saves the report it is started on (its one argument) and ends.
std::string WriteSavingDesigner(const std::string& folder, bool saves) {
    const std::string bin = folder + "/designer";
    mkdir(bin.c_str(), 0755);
    const std::string script = bin + "/orvane-reports";
    WriteTextFile(script, std::string("#!/bin/sh\n"
                                      "printf '[%s]\\n' \"$1\" >> \"$(dirname \"$0\")/args.txt\"\n") +
                              (saves ? "echo report > \"$1\"\n" : "") + "exit 0\n");
    chmod(script.c_str(), 0755);
    return bin;
}

const char* const kParcels =
    "Create Table Parcels (Name Char(10), Area Float) File \"PARCELS.TAB\"\n"
    "Insert Into Parcels (Name, Area) Values (\"Lot 1\", 2.5)\n"
    "Insert Into Parcels (Name, Area) Values (\"Lot 2\", 4)\n"
    "Commit Table Parcels\n";

TEST(ReportDesigner, CreateReportCopiesTheTableBesideTheReportAndStartsTheDesigner) {
    ORV_REQUIRE_MDB_TOOLS();
    RunOptions o;
    PrepareRunFolders(&o);
    const std::string bin = WriteSavingDesigner(o.folder, true);
    PointSettingsAt(o, bin);
    RunResult r = RunStatements(std::string(kWorkspaceHeader) + kParcels +
                                    "Create Report From Table Parcels\n"
                                    "Create Report From Table Parcels\n"
                                    "Create Report From Table Parcels Into \"mine.rpt\" Interactive\n",
                                o);
    ASSERT_TRUE(r.Succeeded()) << r.Describe();
    // The reports folder is the tables' folder here: the report, then one numbered after it.
    const std::string w = o.workDir + "/";
    ASSERT_TRUE(WaitUntil(
        [&] {
            return ReadTextFile(bin + "/args.txt").size() > 10 &&
                   TextHas(ReadTextFile(bin + "/args.txt"), "mine.rpt");
        },
        10000));
    const std::string args = ReadTextFile(bin + "/args.txt");
    EXPECT_TRUE(TextHas(args, "[" + w + "PARCELS Report.rpt]\n")) << args;
    EXPECT_TRUE(TextHas(args, "[" + w + "PARCELS Report 1.rpt]\n")) << args;
    EXPECT_TRUE(TextHas(args, "[" + w + "mine.rpt]\n")) << args;
    EXPECT_EQ(MdbToolTables(w + "PARCELS Report.mdb"), (std::vector<std::string>{"PARCELS Report"}));
    EXPECT_EQ(MdbToolRows(w + "PARCELS Report 1.mdb", "PARCELS Report 1"),
              (std::vector<std::string>{"ORV_ID|Name|Area", "1|Lot 1|2.5", "2|Lot 2|4"}));
    EXPECT_EQ(MdbToolTables(w + "mine.mdb"), (std::vector<std::string>{"mine"}));
    // Nothing else of the copy stays beside the report.
    RunResult list = RunTool({"ls", "-A", o.workDir}, o.workDir);
    EXPECT_FALSE(TextHas(list.out, ".aid")) << list.out;
    EXPECT_FALSE(TextHas(list.out, "~MAP")) << list.out;
}

TEST(ReportDesigner, AReportTheDesignerDidNotSaveLeavesNoDataFile) {
    RunOptions o;
    PrepareRunFolders(&o);
    const std::string bin = WriteSavingDesigner(o.folder, false);
    PointSettingsAt(o, bin);
    RunResult r =
        RunStatements(std::string(kWorkspaceHeader) + kParcels +
                          "Create Report From Table Parcels Into \"kept.rpt\" Interactive\nPrint \"made\"\n",
                      o);
    ASSERT_TRUE(r.Succeeded()) << r.Describe();
    ASSERT_TRUE(WaitUntil([&] { return TextHas(ReadTextFile(bin + "/args.txt"), "kept.rpt"); }, 10000));
    struct stat st;
    EXPECT_TRUE(WaitUntil([&] { return stat((o.workDir + "/kept.mdb").c_str(), &st) != 0; }, 10000));
}

TEST(ReportDesigner, CreateReportWithoutADesignerOrItsLayoutComponentSaysSoAndMakesNothing) {
    for (bool designer : {false, true}) {
        RunOptions o;
        PrepareRunFolders(&o);
        if (designer) PointSettingsAt(o, WriteSavingDesigner(o.folder, true));
        // Without Interactive the report would be laid out by the designer's component.
        RunResult r = RunStatements(std::string(kWorkspaceHeader) + kParcels +
                                        (designer ? "Create Report From Table Parcels Into \"quiet.rpt\"\n"
                                                  : "Create Report From Table Parcels\n"),
                                    o);
        EXPECT_NE(r.exitCode, 0) << r.Describe();
        EXPECT_TRUE(TextHas(r.err, "New reports cannot be made")) << r.Describe();
        RunResult list = RunTool({"ls", "-A", o.workDir}, o.workDir);
        EXPECT_FALSE(TextHas(list.out, ".mdb")) << list.out;
    }
}

}  // namespace
