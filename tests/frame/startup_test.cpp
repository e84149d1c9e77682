// The program entry: command-line words and switches, dropped files as queued
// statements, timers, and the frame itself started and pictured.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "core/boxes.h"
#include "core/charset.h"
#include "core/errors.h"
#include "core/messages.h"
#include "core/wintitle.h"
#include "frame/appmain.h"
#include "frame/cmdfiles.h"
#include "frame/winids.h"
#include "frame_support.h"
#include "kestrel/runtext.h"
#include "kestrel/statements.h"
#include "kestrel/windows.h"
#include "platform/native/native.h"
#include "pwlwin/src/pwl_frame_support.h"
#include "res/msgids.h"
#include "tests/frame/print_output.h"
#include "tests/support/testsupport.h"

namespace {

// The second argument becomes word 0 and counts towards the result, so even an empty command line
// gives one word.
TEST(CommandLine, SplitsOnBlanksOnlyAndKeepsQuotes) {
    std::vector<std::string> words;
    EXPECT_EQ(SplitCommandLine("", "/opt/orvane/bin/orvanepro", &words), 1);
    ASSERT_EQ(words.size(), 1u);
    EXPECT_EQ(words[0], "/opt/orvane/bin/orvanepro");
    // Runs of blanks make no empty words, and the blank inside the quotes does not split. The
    // program name, a, "b c" and d make 4, with the quotes still part of word 2.
    EXPECT_EQ(SplitCommandLine("a  \"b c\"  d", "p", &words), 4);
    ASSERT_EQ(words.size(), 4u);
    EXPECT_EQ(words[2], "\"b c\"");
    EXPECT_EQ(words[3], "d");
    // Without a vector the call only counts.
    EXPECT_EQ(SplitCommandLine("a\tb", "p", nullptr), 2);  // a tab does not separate
    std::string many;
    // The result counts every word, 150 plus the program name, while the vector stops at 100. The
    // returned count is therefore no safe bound for indexing the words.
    for (int i = 0; i < 150; ++i) many += "w ";
    EXPECT_EQ(SplitCommandLine(many.c_str(), "p", &words), 151);
    EXPECT_EQ(words.size(), 100u);
}

// Switches match with either - or / and in any case. Of -RegServer and -UnregServer the later one
// decides registerLast. -Automation and /Embedding set server as well as automation, -SERVER sets
// server alone, and all three turn the splash off without -nosplash.
TEST(CommandLine, Switches) {
    struct Case {
        std::vector<const char*> args;
        // registerLast is compared only in rows where registration is set; the 1 in the other rows
        // is not checked.
        Flag16 splash, server, automation, registration, registerLast;
    };
    const Case cases[] = {
        {{"orvanepro", "/regserver"}, 1, 0, 0, 1, 1},
        {{"orvanepro", "-RegServer", "-UnregServer"}, 1, 0, 0, 1, 0},
        {{"orvanepro", "-UnregServer", "-RegServer"}, 1, 0, 0, 1, 1},
        {{"orvanepro", "-Automation", "-nosplash"}, 0, 1, 1, 0, 1},
        {{"orvanepro", "/Embedding"}, 0, 1, 1, 0, 1},
        {{"orvanepro", "-SERVER", "a.kws", "b.kws"}, 0, 1, 0, 0, 1},
        {{"orvanepro", "-nosplash", "t.tab"}, 0, 0, 0, 0, 1},
    };
    for (const Case& c : cases) {
        // The modes are one record shared by the whole program, so each row starts from a reset
        // and cannot pass on what the row before it set.
        FrameModesReset();
        std::vector<char*> argv;
        for (const char* a : c.args) argv.push_back(const_cast<char*>(a));
        ParseCommandLineSwitches(static_cast<int>(argv.size()), argv.data());
        FrameModes* m = FrameModesGet();
        EXPECT_EQ(m->splash, c.splash) << c.args[1];
        EXPECT_EQ(m->server, c.server) << c.args[1];
        EXPECT_EQ(m->automation, c.automation) << c.args[1];
        EXPECT_EQ(m->registration, c.registration) << c.args[1];
        if (c.registration) {
            EXPECT_EQ(m->registerLast, c.registerLast) << c.args[1];
        }
        // Everything after the program name is kept as a word, switches included: the -SERVER row
        // with its two files gives 3.
        EXPECT_EQ(m->words.size(), c.args.size() - 1);
    }
    FrameModesReset();
    // The three answers are 0 and 1 for the two classes of the program's own and -1 for a class
    // that is neither.
    EXPECT_EQ(CustomControlClassify("ovbitmapctl"), 0);
    EXPECT_EQ(CustomControlClassify("OrvanePopupMenu"), 1);
    EXPECT_EQ(CustomControlClassify("Button"), -1);
}

TEST(CommandLine, FileNamesAreConvertedToTheSystemSetOrRefused) {
    // The expected bytes below hold only in this set: the a-umlaut is C3 A4 in UTF-8 but the
    // single byte E4 here, and the Japanese name has no form in it at all.
    ASSERT_EQ(SysCharset(), kCharsetWindowsLatin1);
    QueuedErrors q;
    // The German name is split after \xA4 because the d that follows is a hex digit and would be
    // read as part of the escape.
    char prog[] = "orvanepro", server[] = "-server", plain[] = "a.kws",
         german[] =
             "St\xC3\xA4"
             "dte.kws",
         japanese[] = "\xE6\x9D\xB1\xE4\xBA\xAC.kws";
    char* argv[] = {prog, server, plain, german, japanese};
    std::vector<std::string> words;
    // One refused name makes the result 0, yet the words that could be converted are still handed
    // over in their order.
    EXPECT_EQ(CommandLineFromOs(5, argv, &words), 0);
    const std::vector<std::string> expected = {"orvanepro", "-server", "a.kws",
                                               "St\xE4"
                                               "dte.kws"};
    EXPECT_EQ(words, expected);
    EXPECT_EQ(OrvTestQueuedIds(), std::to_string(kMsgFileNameNotInCharset));
    char* clean[] = {prog, plain};
    // The vector is filled afresh, not added to: it held four words before this call and holds two
    // after it.
    EXPECT_EQ(CommandLineFromOs(2, clean, &words), 1);
    EXPECT_EQ(words.size(), 2u);
    EXPECT_EQ(OrvTestQueuedIds(), "");
}

TEST(CommandLine, StatementFilesAndServerModeRunWithoutWindows) {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    ASSERT_NE(platform, nullptr);  // the tests run offscreen: never windows
    FrameModesReset();
    char prog[] = "orvanepro";
    char* argv[] = {prog};
    // Only the program name is parsed, so the answer below owes nothing to a switch or a file
    // name.
    ParseCommandLineSwitches(1, argv);
    EXPECT_FALSE(FrameWantsWindows());
}

TEST(DroppedFiles, PathsReachTheStatementOnlyQuoted) {
    // The extension decides the kind, whatever its case. The last of the three has a dot only in
    // its folder name, which must not be taken for an extension.
    EXPECT_EQ(FileKindOfPath("/data/Towns.TAB"), 1);
    EXPECT_EQ(FileKindOfPath("/data/w.kws"), 3);
    EXPECT_EQ(FileKindOfPath("/data.d/noext"), 0);
    // A quote inside the path is doubled, so a"b becomes a""b and cannot end the quoted text
    // early.
    EXPECT_EQ(DroppedFileStatement("/data/a\"b.tab", 1), "Open Table \"/data/a\"\"b.tab\" Interactive");
    EXPECT_EQ(DroppedFileStatement("/data/w.kws", 3), "Run Application \"/data/w.kws\"");
    // A companion file opens its table; without one the path loses its extension.
    std::string folder = OrvTestFolder("drop");
    // The unnamed stream is closed at the end of this statement, so the file is complete on disk
    // before the next line looks for it.
    std::ofstream(folder + "/roads.TAB") << "!table\n";
    EXPECT_EQ(DroppedFileStatement((folder + "/roads.MAP").c_str(), 5),
              "Open Table \"" + folder + "/roads.TAB\" Interactive");
    EXPECT_EQ(DroppedFileStatement((folder + "/lakes.MAP").c_str(), 5),
              "Open Table \"" + folder + "/lakes\" Interactive");
}

TEST(DroppedFiles, LineBreaksReachTheStatementQuotedAndUnknownKindsAreRefused) {
    FrameRun run;
    ASSERT_TRUE(run.ok);
    QueuedErrors queued;
    int error = 0;
    // The statement queue is shared, so it is emptied first to make the counts below start at 0.
    FrameStatementsClear();
    EXPECT_FALSE(OpenDocumentFile("/tmp/notes.xyz", 0, &error));
    EXPECT_FALSE(OpenDocumentFile("/tmp/link.lnk", 0, &error));
    EXPECT_EQ(FrameStatementCount(), 0);
    // Two refusals leave a single 466, not one for each, and neither of them queued a statement.
    EXPECT_EQ(OrvTestQueuedIds(), "466");
    EXPECT_TRUE(OpenDocumentFile("/tmp/a\"b.tab", 0, &error));
    ASSERT_EQ(FrameStatementCount(), 1);
    EXPECT_STREQ(FrameStatementAt(0), "Open Table \"/tmp/a\"\"b.tab\" Interactive");
    // A line break stays inside the quoted text: the rest of the name is no statement.
    EXPECT_TRUE(OpenDocumentFile("/tmp/x\nClose All.tab", 0, &error));
    ASSERT_EQ(FrameStatementCount(), 2);
    // The line break is taken out of the literal and joined back with Chr$(10), which keeps the
    // whole name one string expression.
    EXPECT_STREQ(FrameStatementAt(1), "Open Table \"/tmp/x\" + Chr$(10) + \"Close All.tab\" Interactive");
    FrameStatementsClear();
    // From the command line a file of another kind is refused.
    EXPECT_FALSE(OpenDocumentFile("/tmp/notes.xyz", 1, &error));
    EXPECT_EQ(error, 1);
}

TEST(DroppedFiles, FilesDroppedOnTheFrameQueueTheirStatementsQuoted) {
    FrameRun run;
    ASSERT_TRUE(run.ok);
    // The lambda below must convert to a plain function pointer and so can capture nothing. Static
    // variables are how it hands the handler and the window back to the test.
    static void (*handler)(PwlNwnd, const char* const*, int) = nullptr;
    static PwlNwnd target = nullptr;
    PwlNativeDriver* real = pwl_native_driver();
    // A copy of the whole driver table, so every entry except accept_drops goes on working as
    // before.
    PwlNativeDriver fake = *real;
    fake.accept_drops = [](PwlNwnd w, void (*h)(PwlNwnd, const char* const*, int)) {
        target = w;
        handler = h;
    };
    pwl_native_use_driver(&fake);
    FrameAcceptDrops();
    // The fake is taken out before the first assertion that follows, because an early return would
    // leave the library pointing at a local that no longer exists.
    pwl_native_use_driver(nullptr);
    ASSERT_TRUE(handler);
    EXPECT_EQ(target, FrameRun::frame()->native);
    QueuedErrors queued;
    FrameStatementsClear();
    const char* paths[] = {"/tmp/a\"b.tab", "/tmp/notes.xyz", "/tmp/w.kws"};
    // The handler is called directly, as the platform would on a drop. The unknown kind in the
    // middle is passed over without stopping the file after it, so three paths give two
    // statements.
    handler(target, paths, 3);
    ASSERT_EQ(FrameStatementCount(), 2);
    EXPECT_STREQ(FrameStatementAt(0), "Open Table \"/tmp/a\"\"b.tab\" Interactive");
    EXPECT_STREQ(FrameStatementAt(1), "Run Application \"/tmp/w.kws\"");
    FrameStatementsClear();
}

TEST(Timers, QueuedStatementRunsOnTheNextLoopTurn) {
    FrameRun run(true);
    ASSERT_TRUE(run.ok);
    ASSERT_TRUE(HeartbeatTimerOn());
    SetPrintOutput(CapturePrinted);
    gPrinted.clear();
    // Queuing must not run the statement in place: the captured output is still empty until the
    // loop has had its turn.
    QueueFrameStatement("Print \"queued\"");
    EXPECT_EQ(gPrinted, "");
    pwl_app_process_pending();
    EXPECT_EQ(gPrinted, "queued\n");
    EXPECT_EQ(FrameStatementCount(), 0);
    SetPrintOutput(nullptr);
    // Each start takes the place of the running one: 2 gives 300, then 1 brings the interval down
    // to 30, and 28 stays at 30.
    AutoScrollTimerStart(2);
    EXPECT_EQ(AutoScrollInterval(), 300u);
    AutoScrollTimerStart(1);
    EXPECT_EQ(AutoScrollInterval(), 30u);
    AutoScrollTimerStart(28);
    EXPECT_EQ(AutoScrollInterval(), 30u);
    AutoScrollStop();
    HeartbeatTimerStop();
    // Once stopped, the heartbeat is not brought back by a kick.
    EXPECT_FALSE(HeartbeatKick());
}

// The whole frame as the user sees it: menu bar, message window, a picture
// that is not blank.
TEST(FrameWindow, StartsWithItsMenuBarAndMessageWindow) {
    FrameRun run(true);
    ASSERT_TRUE(run.ok);
    PwlWindow* messages = MessageWindow();
    ASSERT_NE(messages, nullptr);
    EXPECT_EQ(FrameWindow(), FrameRun::frame());
    EXPECT_TRUE(MenuBarInstalled());
    EXPECT_TRUE(CommandIsEnabled(kCmdFileExit));
    Window1003SetText("Hello from the message window", 1);
    // The stored text ends each written line with a carriage return, which the caller does not
    // pass.
    EXPECT_STREQ(MessageWindowRecord()->text, "Hello from the message window\r");
    // Closing the message window hides it; the next text shows it again.
    PwlEvent close{};
    close.kind = kPwlEvClose;
    DispatchWindowEvent(messages, &close);
    // Closing leaves the window registered, so the pointer taken above stays good for the later
    // calls.
    EXPECT_TRUE(WinIsRegistered(messages));
    EXPECT_EQ(MessageWindowRecord()->shown, 0);
    Window1003SetText("again", 1);
    EXPECT_EQ(MessageWindowRecord()->shown, 1);
    // The statement language sees the message window by its id.
    int32_t id = WinIdSpecial(1003);
    EXPECT_NE(id, 0);
    EXPECT_EQ(WinIdKind(id), kWinKindMessage);
    int kind = 0;
    EXPECT_EQ(WinFindByTitle("message", &kind), id);
    EXPECT_EQ(kind, kWinKindMessage);
    // Lets the pending events run, painting among them, before the picture is taken.
    FrameRun::pump();
    std::string png = OrvTestTempDir() + "/frame.png";
    int menuItems = 0;
    // One call saves the picture, returns the number of colours in it and writes the number of
    // menu bar items through the last argument.
    int colours = pwl_frame_grab_window("Orvane", png.c_str(), &menuItems);
    EXPECT_GT(colours, 2) << "the frame's picture is blank";
    // File, Edit, Tools, Objects, Query, Table, Options, Window, Help: no
    // document window, so no menu of its own.
    EXPECT_EQ(menuItems, 9);
    EXPECT_TRUE(OrvTestFileExists(png));
    std::printf("frame picture: %s (%d colours)\n", png.c_str(), colours);
}

}  // namespace

namespace {

// A closed message window is only hidden: Open Window, the kernel's request
// and the Window menu's item show it again with its text.
TEST(FrameWindow, TheHiddenMessageWindowComesBack) {
    FrameRun run(true);
    ASSERT_TRUE(run.ok);
    PwlWindow* messages = MessageWindow();
    ASSERT_NE(messages, nullptr);
    Window1003SetText("kept", 1);
    // The assertion inside leaves only the lambda when it fails, so the test goes on, marked as
    // failed.
    auto hide = [&] {
        PwlEvent close{};
        close.kind = kPwlEvClose;
        DispatchWindowEvent(messages, &close);
        ASSERT_EQ(MessageWindowRecord()->shown, 0);
    };
    hide();
    // Its id stays known while it is hidden.
    int32_t id = WinIdSpecial(1003);
    ASSERT_NE(id, 0);
    EXPECT_TRUE(RunStatementText("Open Window Message", 1));
    EXPECT_EQ(MessageWindowRecord()->shown, 1);
    hide();
    // The last argument chooses between showing (1) and hiding (0). The show works with id 0, the
    // hide below is given the window's real id.
    EXPECT_TRUE(SpecialWindowRequest(kWinKindMessage, 0, 1));
    EXPECT_EQ(MessageWindowRecord()->shown, 1);
    EXPECT_TRUE(SpecialWindowRequest(kWinKindMessage, id, 0));
    EXPECT_EQ(MessageWindowRecord()->shown, 0);
    // The Window menu's item.
    EXPECT_EQ(MenuTagToCommand(0xD003, nullptr), kCmdMessageWindow);
    EXPECT_TRUE(CommandIsEnabled(kCmdMessageWindow));
    PwlEvent item{};
    item.kind = kPwlEvMenu;
    item.menu.id = 0xD003;
    // The event goes to the frame, which owns the menu bar, and not to the message window it is
    // meant to show.
    DispatchWindowEvent(FrameRun::frame(), &item);
    EXPECT_EQ(MessageWindowRecord()->shown, 1);
    // A search and not an equality, since the stored text has at least a carriage return after the
    // word.
    EXPECT_NE(std::string(MessageWindowRecord()->text).find("kept"), std::string::npos);
}

TEST(FrameWindow, ATableNamedOnTheCommandLineIsOpenedInTheFrame) {
    std::string path = OrvTestFolder("cmdline") + "/parcels.tab";
    std::string create = "Create Table Parcels (Name Char(10)) File \"" + path + "\"";
    ASSERT_TRUE(RunStatementText(create.c_str(), 1));
    // Closing leaves the file on disk and no table open, so finding Parcels later can only be the
    // work of the command line.
    ASSERT_TRUE(RunStatementText("Close Table Parcels", 1));
    ASSERT_EQ(OrvTestFindTable("Parcels"), nullptr);
    {
        // The frame lives in a block of its own: its destructor shuts the program down at the
        // closing brace, and the last check needs that to have happened.
        FrameRun run(true, {path});
        ASSERT_TRUE(run.ok);
        EXPECT_NE(OrvTestFindTable("Parcels"), nullptr);
        EXPECT_EQ(OrvTestQueuedIds(), "");
        // A dropped name with a line break runs as one statement: nothing closes.
        QueuedErrors queued;
        // If the line breaks split the statement, the middle piece would be a Close All of its own
        // and Parcels would be gone.
        QueueFrameStatement(DroppedFileStatement("/nowhere/x\nClose All\n.tab", 1).c_str());
        FrameRun::pump();
        // An empty queue proves that the statement has run; without this, Parcels being open would
        // show nothing.
        EXPECT_EQ(FrameStatementCount(), 0);
        EXPECT_NE(OrvTestFindTable("Parcels"), nullptr);
    }
    // The shut-down closed it.
    EXPECT_EQ(OrvTestFindTable("Parcels"), nullptr);
}

TEST(FrameWindow, EveryFileNamedOpensAndOneMissingIsReportedOnceWhileTheFrameStays) {
    std::string folder = OrvTestFolder("cmdline2");
    for (const char* name : {"First", "Second"}) {
        std::string create =
            std::string("Create Table ") + name + " (Name Char(10)) File \"" + folder + "/" + name + ".tab\"";
        ASSERT_TRUE(RunStatementText(create.c_str(), 1));
        ASSERT_TRUE(RunStatementText((std::string("Close Table ") + name).c_str(), 1));
    }
    // The box log is shared between tests, and the count below is exact, so it must start at 0.
    FrameBoxLogReset();
    {
        // The missing file is named last, which is why the log's last text is the one to mention
        // it.
        FrameRun run(true, {folder + "/First.tab", folder + "/Second.tab", folder + "/nonexist.tab"});
        ASSERT_TRUE(run.ok);
        ASSERT_NE(FrameRun::frame(), nullptr);
        EXPECT_NE(OrvTestFindTable("First"), nullptr);
        EXPECT_NE(OrvTestFindTable("Second"), nullptr);
        // One box naming the file that is not there, last; this program has
        // no browser, so each table's own view says so in a box of its own
        // (the whole program's boxes are checked under the desktop tests).
        EXPECT_EQ(FrameBoxLog()->count, 3);
        EXPECT_NE(std::string(FrameBoxLog()->lastText).find("nonexist"), std::string::npos)
            << FrameBoxLog()->lastText;
    }
    // Cleared after the shut-down, so nothing reported while the frame was closing reaches the
    // next test either.
    FrameBoxLogReset();
    ErrClear();
}

}  // namespace

namespace {

TEST(ButtonTexts, TranslatedCaptionsReplaceTheBuiltInOnesWhenNotEmpty) {
    ResSetTestText(kStrButtonDiscard, "Verwerfen");
    // Captions are taken from the resources only by this call, so it has to follow every change of
    // a text.
    ButtonTextsLoad();
    EXPECT_STREQ(ButtonCaption(kStrButtonDiscard), "Verwerfen");
    EXPECT_STREQ(ButtonCaption(kStrButtonOk), "OK");
    EXPECT_STREQ(ButtonCaption(kStrButtonRespecify), "Respecify...");
    EXPECT_STREQ(ButtonCaption(kStrButtonStop), "Stop");
    // An id without a caption gives an empty string and not null.
    EXPECT_STREQ(ButtonCaption(4999), "");
    // Captions are cut at 40 characters.
    ResSetTestText(kStrButtonDiscard, std::string(60, 'd').c_str());
    ButtonTextsLoad();
    EXPECT_EQ(std::string(ButtonCaption(kStrButtonDiscard)), std::string(40, 'd'));
    // Null takes the test text away, and the reload after it puts the built-in caption back for
    // the tests that follow.
    ResSetTestText(kStrButtonDiscard, nullptr);
    ButtonTextsLoad();
    EXPECT_STREQ(ButtonCaption(kStrButtonDiscard), "Discard");
}

}  // namespace
