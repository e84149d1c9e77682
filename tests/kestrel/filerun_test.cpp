// The file-header runner: workspaces and table definitions by their header
// lines, versions, character sets and error locations.
#include "kestrel/filerun.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

#include "core/basics.h"
#include "core/boxes.h"
#include "core/file.h"
#include "kestrel/filerun.h"
#include "kestrel/runstate.h"
#include "kestrel/variables.h"
#include "tests/kestrel/kestrel_test_util.h"

namespace {
// The folder prefix comes from the ORV_TEST_DATA_DIR macro when the build defines it, and
// otherwise from the OrvTestData helper; both forms look under kestrel/.
std::string Fixture(const char* name) {
#ifdef ORV_TEST_DATA_DIR
    return std::string(ORV_TEST_DATA_DIR) + "/kestrel/" + name;
#else
    return OrvTestData(std::string("kestrel/") + name);
#endif
}
}  // namespace

TEST(FileRun, WorkspaceRunsItsBody) {
    QueuedErrors q;
    PrintCapture out;
    // Interactive variables are cleared before and after the run, so that this test neither sees
    // values left by an earlier one nor passes its own on.
    InteractiveVarsClear();
    EXPECT_EQ(RunFileByHeader(Fixture("ok.kws").c_str(), 0, nullptr, 0), 1) << OrvTestQueuedIds();
    std::vector<std::string> want = {"first", "5"};
    EXPECT_EQ(PrintCapture::Lines(), want);
    // Correct output alone would not show a load that failed to unwind, so the depth and the
    // loading flag must both be back at zero.
    EXPECT_EQ(WorkspaceLoadDepth(), 0);
    EXPECT_EQ(WorkspaceLoading(), 0);
    InteractiveVarsClear();
}

TEST(FileRun, RefusedHeaders) {
    struct Case {
        const char* file;
        const char* ids;
        const char* text1;
        const char* text2;
    };
    // A null ids, text1 or text2 means that field is not checked for the case. Version 7.81 is
    // refused here while the files written further down with version 780 run, so the highest
    // accepted version lies right at that border.
    const Case cases[] = {
        {"version781.kws", "330", "version781.kws", "7.81"},
        {"badcharset.kws", "1283", "Klingon", nullptr},
        {"noheader.kws", "329", nullptr, nullptr},
        {"no-such-file.kws", nullptr, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        QueuedErrors q;
        PrintCapture out;
        EXPECT_EQ(RunFileByHeader(Fixture(c.file).c_str(), 0, nullptr, 0), 0) << c.file;
        EXPECT_TRUE(PrintCapture::Lines().empty()) << c.file;  // no statement ran
        ErrEntryView e;
        // A fatal assertion, because the view's texts are read next; if no error was queued the
        // test ends here and the remaining cases do not run.
        ASSERT_TRUE(ErrGetEntry(0, &e)) << c.file;
        if (c.text1) {
            EXPECT_STREQ(e.text1, c.text1) << c.file;
        }
        if (c.text2) {
            EXPECT_STREQ(e.text2, c.text2) << c.file;
        }
        // The ids are collected only after entry 0 has been examined, since the tests that call
        // this helper repeatedly expect just the newer errors each time.
        std::string ids = OrvTestQueuedIds();
        if (c.ids) {
            EXPECT_EQ(ids, c.ids) << c.file;
        }
        // A refused header must not leave a syntax version pending, or it could be applied to
        // whatever is run next.
        EXPECT_EQ(PendingSyntaxVersion(), 0) << c.file;
    }
}

TEST(FileRun, ErrorsNameTheFileLine) {
    QueuedErrors q;
    PrintCapture out;
    EXPECT_EQ(RunFileByHeader(Fixture("badline.kws").c_str(), 0, nullptr, 0), 0);
    // The single printed line shows that execution reached the body and that the statements before
    // the bad one took effect.
    EXPECT_EQ(PrintCapture::Lines().size(), 1u);
    ErrEntryView e;
    ASSERT_TRUE(ErrGetEntry(0, &e));
    EXPECT_EQ(e.messageId, 599) << (e.text1 ? e.text1 : "");
    ASSERT_NE(e.prefix, nullptr);
    EXPECT_NE(std::strstr(e.prefix, "badline.kws:5)"), nullptr) << e.prefix;
    // The statement's own error comes first and 328 follows it, so entry 0 is the one that carries
    // the useful location.
    EXPECT_EQ(OrvTestQueuedIds(), "599,328");
}

TEST(FileRun, ErrorsNameTheLineOfTheFailingStatement) {
    // The statement is read past its end before it runs; blank lines or a
    // continued statement must not move the reported line.
    struct Case {
        const char* file;
        const char* where;
    };
    const Case cases[] = {{"divzero.kws", "divzero.kws:4)"}, {"divzero2.kws", "divzero2.kws:4)"}};
    for (const Case& c : cases) {
        QueuedErrors q;
        PrintCapture out;
        EXPECT_EQ(RunFileByHeader(Fixture(c.file).c_str(), 0, nullptr, 0), 0) << c.file;
        // Printing "one" first proves that the failure happens while statements run, not while the
        // header is checked.
        EXPECT_EQ(PrintCapture::Lines(), std::vector<std::string>{"one"}) << c.file;
        ErrEntryView e;
        ASSERT_TRUE(ErrGetEntry(0, &e)) << c.file;
        ASSERT_NE(e.prefix, nullptr) << c.file;
        EXPECT_NE(std::strstr(e.prefix, c.where), nullptr) << c.file << ": " << e.prefix;
    }
}

TEST(FileRun, VersionFormat) {
    struct Case {
        int version;
        const char* text;
    };
    // The number is the major version times 100 plus the minor, and the minor is printed without
    // padding: 780 gives 7 and 80, but 705 gives 7 and 5, hence "7.5" and not "7.05". In the same
    // way 900 ends in a single zero.
    const Case cases[] = {{780, "7.80"}, {450, "4.50"}, {705, "7.5"}, {900, "9.0"}};
    for (const Case& c : cases) {
        char text[16];
        FormatVersionText(c.version, text, sizeof text);
        EXPECT_STREQ(text, c.text);
    }
}

namespace {
// Runs a table definition inside its constructor, so the result and the context fields are ready
// as soon as the object exists. Anything that must observe the run, such as the error queue or a
// reset of the box log, has to come before the declaration.
struct DefinitionRun {
    TableDefinitionContext ctx{};
    Flag16 result = 0;
    explicit DefinitionRun(const char* file) {
        ctx.file = FileNewHandleChecked(Fixture(file).c_str(), 1);
        // EXPECT is used because the fatal ASSERT macros return from the function and do not
        // compile in a constructor.
        EXPECT_NE(ctx.file, 0);
        ctx.active = 1;
        // The path is null here: the runner reads from the handle already stored in the context.
        result = RunFileByHeader(nullptr, 0, &ctx, 1);
    }
    ~DefinitionRun() {
        // A zero handle means the open failed, and then there is nothing to release.
        if (ctx.file) FileRelease(ctx.file);
    }
};
}  // namespace

TEST(FileRun, DefinitionVersions) {
    QueuedErrors q;
    // The log is shared between tests, so it is reset before the run for the count of 1 below to
    // mean this definition's box.
    FrameBoxLogReset();
    DefinitionRun run("newedit.tab");
    EXPECT_EQ(run.result, 1) << OrvTestQueuedIds();
    EXPECT_EQ(run.ctx.version, 450);
    EXPECT_EQ(run.ctx.readEntireVersion, 650);
    EXPECT_EQ(run.ctx.editVersion, 900);
    // An edit version of 900 does not make the run fail: the result stays 1, the table becomes
    // read-only and one box names the version, formatted as "9.0".
    EXPECT_EQ(run.ctx.readOnly, 1);
    EXPECT_EQ(FrameBoxLog()->count, 1);
    EXPECT_NE(std::strstr(FrameBoxLog()->lastText, "9.0"), nullptr) << FrameBoxLog()->lastText;
}

TEST(FileRun, OldDefinitionsByTheirThirdLine) {
    {
        QueuedErrors q;
        DefinitionRun run("old_open.tab");
        ErrEntryView e;
        ASSERT_TRUE(ErrGetEntry(0, &e));
        // Run as statements: the Open statement looked for its table.
        EXPECT_NE(std::strstr(e.text1, "x.TAB"), nullptr) << e.text1;
        EXPECT_EQ(run.ctx.legacy, 0);
    }
    {
        QueuedErrors q;
        // In this form a result of 0 comes together with legacy set to 1, so the flag has to be
        // read as well as the result.
        DefinitionRun run("old_legacy.tab");
        EXPECT_EQ(run.result, 0);
        EXPECT_EQ(run.ctx.legacy, 1);
    }
}

TEST(FileRun, DefinitionHeaderNeedsAContextAndAWorkspaceNone) {
    QueuedErrors q;
    EXPECT_EQ(RunFileByHeader(Fixture("newedit.tab").c_str(), 0, nullptr, 0), 0);
    EXPECT_EQ(OrvTestQueuedIds(), "329");
    TableDefinitionContext ctx{};
    ctx.file = FileNewHandleChecked(Fixture("ok.kws").c_str(), 44);
    EXPECT_EQ(RunFileByHeader(nullptr, 0, &ctx, 0), 0);
    // One 329 is expected again, not "329,329", which relies on the earlier call having emptied
    // the queue.
    EXPECT_EQ(OrvTestQueuedIds(), "329");
    FileRelease(ctx.file);
}

TEST(FileRun, CommandLineFilesStopAtEndOrvane) {
    ErrClear();
    PrintCapture out;
    // The exit request outlives a single run, so it is cleared at both ends to keep it from
    // reaching other tests.
    ClearAppExitRequest();
    std::string end = OrvTestTempDir() + "/end.kws";
    FILE* f = std::fopen(end.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("!Workspace\n!Version 780\nPrint \"bye\"\nEnd Orvane\nPrint \"never\"\n", f);
    std::fclose(f);
    std::string ok = Fixture("ok.kws");
    // The runner takes writable char pointers in the style of argv, so the array points into the
    // two strings, which must stay alive and unchanged during the call.
    char* paths[] = {end.data(), ok.data()};
    EXPECT_EQ(RunCommandLineFiles(2, paths), 0);
    // Only "bye" may appear. The Print after End Orvane would add "never", and starting the second
    // file would add "first" and "5".
    std::vector<std::string> want = {"bye"};
    EXPECT_EQ(PrintCapture::Lines(), want);
    ClearAppExitRequest();
    InteractiveVarsClear();
}

TEST(FileRun, LastWorkspaceIsRememberedButNotStartup) {
    QueuedErrors q;
    PrintCapture out;
    char none[260] = "";
    // The entry gets a known value first, so the check after the STARTUP run can tell whether that
    // run stored its own path.
    PrefsSet(none, 7, 0, sizeof none);
    std::string startup = OrvTestTempDir() + "/STARTUP.KWS";
    FILE* f = std::fopen(startup.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("!Workspace\n!Version 780\n", f);
    std::fclose(f);
    EXPECT_EQ(RunFileByHeader(startup.c_str(), 0, nullptr, 1), 1);
    char last[260];
    ASSERT_TRUE(PrefsGet(last, 7, 0, sizeof last));
    EXPECT_STREQ(last, "");
    std::string ok = Fixture("ok.kws");
    EXPECT_EQ(RunFileByHeader(ok.c_str(), 0, nullptr, 1), 1);
    ASSERT_TRUE(PrefsGet(last, 7, 0, sizeof last));
    // The path is stored just as it was passed in, folder included.
    EXPECT_EQ(std::string(last), ok);
    InteractiveVarsClear();
}

TEST(FileRun, IncludedFileErrorsNameTheIncludedLine) {
    QueuedErrors q;
    PrintCapture out;
    EXPECT_EQ(RunFileByHeader(Fixture("includes.kws").c_str(), 0, nullptr, 0), 0);
    std::vector<std::string> want = {"main", "included"};
    EXPECT_EQ(PrintCapture::Lines(), want);
    ErrEntryView e;
    ASSERT_TRUE(ErrGetEntry(0, &e));
    EXPECT_EQ(e.messageId, 599);
    ASSERT_NE(e.prefix, nullptr);
    EXPECT_NE(std::strstr(e.prefix, "included.kst:3)"), nullptr) << e.prefix;
    // The error arises inside the include, so this checks that the failing path also takes its
    // frame off the chain.
    EXPECT_EQ(CurrentIncludeFrame(), nullptr);
    EXPECT_EQ(FileOpenCount(), 0);  // the main file and the included one are closed
}

// Includes nest to a fixed depth: a chain deeper than that stops with the
// include's error at its own line, after the statements before it ran.
TEST(FileRun, IncludesNestToAFixedDepth) {
    std::string dir = OrvTestFolder("deepinclude");
    // Forty files make a chain of 39 includes, more than the depth allows; the last file includes
    // nothing, so the chain would end by itself if there were no limit.
    const int files = 40;
    for (int i = 0; i < files; ++i) {
        std::string text = i == 0 ? "!Workspace\n!Version 780\n" : "";
        text += "Print \"" + std::to_string(i) + "\"\n";
        if (i + 1 < files) text += "include \"d" + std::to_string(i + 1) + ".kst\"\n";
        // The temporary stream is closed at the end of this statement, so each file is complete
        // before the run starts. Binary mode keeps the line ends as written.
        std::ofstream(dir + "/d" + std::to_string(i) + (i == 0 ? ".kws" : ".kst"), std::ios::binary) << text;
    }
    QueuedErrors q;
    PrintCapture out;
    EXPECT_EQ(RunFileByHeader((dir + "/d0.kws").c_str(), 0, nullptr, 0), 0);
    EXPECT_EQ(PrintCapture::Lines().size(), 33u);
    ErrEntryView e;
    ASSERT_TRUE(ErrGetEntry(0, &e));
    EXPECT_EQ(e.messageId, 9822);
    ASSERT_NE(e.prefix, nullptr);
    EXPECT_NE(std::strstr(e.prefix, "d32.kst:2)"), nullptr) << e.prefix;
    EXPECT_EQ(CurrentIncludeFrame(), nullptr);
    EXPECT_EQ(FileOpenCount(), 0);
}
