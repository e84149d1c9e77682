// A program's dialog on the desktop, in three system character sets: its
// title shows the characters the set's bytes stand for, the edit field's text
// comes back byte for byte, and a character typed that the set cannot hold is
// stored as the set's replacement character (never as raw UTF-8) and told in
// the status bar. In a double-byte set, Return in the statement window runs
// the line the caret stands on, however many double-byte characters come before.
#include <gtest/gtest.h>

#include <string>

#include "tests/desktop/deskscreen.h"
#include "tests/support/deskcase.h"

namespace {

struct DeskTextCase {
    const char* set;
    const char* bytes;   // a text in the set
    const char* utf8;    // the same text
    const char* typed;   // typed as UTF-8: a character the set holds, then one it cannot
    const char* stored;  // what the field hands back for it
};

const DeskTextCase kDeskTextCases[] = {
    {"WindowsLatin1",
     "St\xE4"
     "dte \xD8re",
     "St\xC3\xA4"
     "dte \xC3\x98re",
     "\xC3\xA9\xC4\xA7", "\xE9_"},
    {"WindowsCyrillic", "\xCC\xEE\xF1\xEA\xE2\xE0", "\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0",
     "\xD0\x96\xC4\xA7", "\xC6_"},
    {"WindowsJapanese", "\x93\x8C\x8B\x9E", "\xE6\x9D\xB1\xE4\xBA\xAC", "A\xC4\xA7", "A_"},
};

class SysTextDesk : public DeskCase {};

std::string TitlesOf(DeskProgram& app) {
    std::string all = "windows:";
    for (const WindowInfo& w : app.Windows()) all += " [" + w.title + "]";
    return all;
}

TEST_F(SysTextDesk, DialogTitlesAndEditsSpeakTheSystemSet) {
    if (DeskNotReady()) return;
    const std::string program = OrvProgramPath();
    for (const DeskTextCase& c : kDeskTextCases) {
        SCOPED_TRACE(c.set);
        RunOptions o;
        PrepareRunFolders(&o);
        ASSERT_TRUE(
            WriteTextFile(o.registry, std::string("[HKEY_CURRENT_USER\\Software\\Orvane\\Orvane\\Common]\n"
                                                  "\"SystemCharset\"=\"") +
                                          c.set + "\"\n"));
        const std::string work = o.workDir;
        // Two dialogs: the first shows the text in its title and its edit, the
        // second takes what is typed; each answer goes into a table.
        // Chr$ is row 39 of the built-in functions: the quotes about the answer.
        const std::string insert =
            "  stmt Run Command {\"Insert Into T (A) Values (\" 34 fn:39/1 & g:answer & 34 fn:39/1 & \")\" "
            "&}\n";
        std::string listing =
            std::string("version 780\ncharset ") + c.set + "\nglobal string answer\nproc Main\n";
        listing += std::string("  stmt Dialog Title {\"") + c.bytes + " 1\"} Control EditText Value {\"" +
                   c.bytes + "\"} ID {1} Into {&g:answer} Control OKButton\n" + insert;
        listing +=
            "  stmt Dialog Title {\"Typed\"} Control EditText Value {\"\"} ID {1} Into {&g:answer} "
            "Control OKButton\n" +
            insert + "  stmt Run Command {\"Commit Table T\"}\n";
        // The rows onto the clipboard, held there while another program reads them.
        listing +=
            "  stmt Run Command {\"Select * From T\"}\n"
            "  stmt Run Command {\"Run Menu Command 203\"}\n"
            "  stmt Dialog Title {\"Copied\"} Control OKButton\nend\n";
        ASSERT_TRUE(WriteTextFile(work + "/ask.lst", listing));
        ChildSpec spec;
        spec.argv = {program.substr(0, program.rfind('/')) + "/ksxasm", work + "/ask.lst", work + "/ask.ksx"};
        ChildProcess assembler;
        std::string why;
        ASSERT_TRUE(assembler.Start(spec, &why)) << why;
        ASSERT_TRUE(assembler.WaitExit(ScaledMs(10000)));
        ASSERT_EQ(assembler.ExitCode(), 0);
        ASSERT_TRUE(WriteTextFile(work + "/ask.kws", std::string("!Workspace\n!Version 780\n!Charset ") +
                                                         c.set + "\nCreate Table T (A Char (40)) File \"" +
                                                         work + "/t.tab\"\nRun Application \"" + work +
                                                         "/ask.ksx\"\n"));
        DeskProgram app;
        ASSERT_TRUE(desk.Launch(&app, {work + "/ask.kws"}, o, &why)) << why;
        WindowInfo frame = app.WaitForTitle("Orvane");
        ASSERT_NE(frame.id, 0u) << app.Err();
        // The title as the desktop shows it: the set's characters.
        WindowInfo first = app.WaitForTitle(std::string(c.utf8) + " 1");
        ASSERT_NE(first.id, 0u) << app.Err() << TitlesOf(app);
        desk.Activate(first.id);
        desk.Key("Return");
        WindowInfo typed = app.WaitForTitle("Typed");
        ASSERT_NE(typed.id, 0u) << app.Err();
        desk.Activate(typed.id);
        frame = desk.Info(frame.id);
        const Rect band{frame.area.x, frame.area.y + frame.area.h - 24, frame.area.w, 24};
        const Image before = desk.WaitForStill(band);
        // Into the edit: the white field in the dialog's upper part.
        typed = desk.Info(typed.id);
        const Image dialog = desk.WaitForStill(typed.area);
        int fieldX = -1, fieldY = -1;
        for (int y = 2; y < dialog.height / 2 && fieldY < 0; ++y)
            for (int x = 2; x + 12 < dialog.width && fieldY < 0; ++x) {
                bool white = true;
                for (int k = 0; k < 12 && white; ++k) white = dialog.At(x + k, y) == Rgb{255, 255, 255};
                if (white) fieldX = x + 6, fieldY = y + 3;
            }
        ASSERT_GE(fieldY, 0) << "no edit field in the dialog";
        desk.Click(typed.area.x + fieldX, typed.area.y + fieldY);
        ASSERT_TRUE(desk.Type(c.typed));
        // The status bar tells of the replaced character.
        bool told = false;
        desk.WaitForPicture(
            band, [&](const Image& now) { return CountDiffering(now, before) > 20; }, 10000, &told);
        EXPECT_TRUE(told) << "the status bar said nothing of the replaced character";
        desk.Key("Return");
        const std::string data = work + "/t.dat";
        ASSERT_TRUE(WaitUntil([&] { return ReadTextFile(data).find(c.stored) != std::string::npos; },
                              ScaledMs(15000)))
            << ReadTextFile(data) << app.Err();
        // The first answer is the text's own bytes: nothing changed on the way.
        EXPECT_NE(ReadTextFile(data).find(c.bytes), std::string::npos) << ReadTextFile(data);

        // Another program reads the copied rows as UTF-8 text.
        WindowInfo copiedBox = app.WaitForTitle("Copied");
        ASSERT_NE(copiedBox.id, 0u) << app.Err();
        ASSERT_TRUE(WriteTextFile(work + "/clip.py",
                                  "import sys, tkinter\n"
                                  "root = tkinter.Tk()\n"
                                  "root.withdraw()\n"
                                  "open(sys.argv[1], 'wb').write(root.clipboard_get().encode('utf-8'))\n"));
        ChildSpec clipSpec;
        clipSpec.argv = {"python3", work + "/clip.py", work + "/copied.txt"};
        clipSpec.env = {"DISPLAY=" + desk.Display(), "PATH=/usr/bin:/bin", "HOME=" + work};
        ChildProcess clip;
        ASSERT_TRUE(clip.Start(clipSpec, &why)) << why;
        ASSERT_TRUE(clip.WaitExit(ScaledMs(20000)));
        const std::string copied = ReadTextFile(work + "/copied.txt");
        EXPECT_NE(copied.find(std::string(c.utf8) + "\r\n"), std::string::npos) << copied;
        desk.Activate(copiedBox.id);
        desk.Key("Return");
        app.Close();
    }
}

// Positions in an edit are bytes of the set: the caret at the start of the
// second line, after a line of double-byte characters, is on that line.
TEST_F(SysTextDesk, TheStatementWindowRunsTheCaretsLineAfterDoubleByteText) {
    if (DeskNotReady()) return;
    ASSERT_TRUE(WriteTextFile(options.registry,
                              "[HKEY_CURRENT_USER\\Software\\Orvane\\Orvane\\Common]\n"
                              "\"SystemCharset\"=\"WindowsJapanese\"\n"));
    const std::string work = options.workDir;
    DeskProgram app;
    WindowInfo frame = LaunchFrame(&app, {});
    ASSERT_NE(frame.id, 0u);
    desk.Activate(frame.id);
    const Image shot = desk.WaitForStill(frame.area, 300);
    const std::vector<Rect> titles = MenuBarTitles(shot, MenuBarBand(shot));
    ASSERT_TRUE(ToggleStatementWindow(&desk, frame, titles));
    // Eight double-byte characters (16 bytes, 8 characters) end the first line.
    ASSERT_TRUE(desk.Type("Create Table One (X Integer) File \"" + work +
                          "/one.tab\" ' \xE6\x9D\xB1\xE4\xBA\xAC\xE6\x9D\xB1\xE4\xBA\xAC"
                          "\xE6\x9D\xB1\xE4\xBA\xAC\xE6\x9D\xB1\xE4\xBA\xAC"));
    ASSERT_TRUE(desk.Key("Return", kModCtrl));
    ASSERT_TRUE(desk.Type("Create Table Two (X Integer) File \"" + work + "/two.tab\""));
    ASSERT_TRUE(desk.Key("Home"));
    ASSERT_TRUE(desk.Key("Return"));
    EXPECT_TRUE(WaitUntil([&] { return !ReadTextFile(work + "/two.tab").empty(); }, ScaledMs(15000)))
        << app.Err();
    EXPECT_TRUE(ReadTextFile(work + "/one.tab").empty()) << "the first line ran";
    app.Close();
}

// Text pasted from another program comes in as the set's bytes: a statement
// copied there as UTF-8 puts the Latin-1 bytes into the table.
TEST_F(SysTextDesk, TextPastedFromAnotherProgramArrivesInTheSystemSet) {
    if (DeskNotReady()) return;
    ASSERT_TRUE(WriteTextFile(options.registry,
                              "[HKEY_CURRENT_USER\\Software\\Orvane\\Orvane\\Common]\n"
                              "\"SystemCharset\"=\"WindowsLatin1\"\n"));
    const std::string work = options.workDir;
    ASSERT_TRUE(WriteTextFile(work + "/t.kws",
                              "!Workspace\n!Version 780\n!Charset WindowsLatin1\n"
                              "Create Table T (A Char (40)) File \"" +
                                  work + "/t.tab\"\n"));
    // The other program holds the clipboard until it is stopped.
    ASSERT_TRUE(WriteTextFile(work + "/hold.py",
                              "import sys, tkinter\n"
                              "root = tkinter.Tk()\n"
                              "root.withdraw()\n"
                              "root.clipboard_clear()\n"
                              "root.clipboard_append(open(sys.argv[1], 'rb').read().decode('utf-8'))\n"
                              "root.update()\n"
                              "open(sys.argv[2], 'w').write('held')\n"
                              "root.after(60000, root.destroy)\n"
                              "root.mainloop()\n"));
    ASSERT_TRUE(WriteTextFile(work + "/clip.txt",
                              "Insert Into T (A) Values (\"St\xC3\xA4"
                              "dte \xC3\x98re\")"));
    std::string why;
    ChildSpec holdSpec;
    holdSpec.argv = {"python3", work + "/hold.py", work + "/clip.txt", work + "/held.txt"};
    holdSpec.env = {"DISPLAY=" + desk.Display(), "PATH=/usr/bin:/bin", "HOME=" + work};
    ChildProcess hold;
    ASSERT_TRUE(hold.Start(holdSpec, &why)) << why;
    ASSERT_TRUE(WaitUntil([&] { return !ReadTextFile(work + "/held.txt").empty(); }, ScaledMs(20000)))
        << "the other program did not take the clipboard";
    DeskProgram app;
    WindowInfo frame = LaunchFrame(&app, {work + "/t.kws"});
    ASSERT_NE(frame.id, 0u);
    desk.Activate(frame.id);
    const Image shot = desk.WaitForStill(frame.area, 300);
    const std::vector<Rect> titles = MenuBarTitles(shot, MenuBarBand(shot));
    ASSERT_TRUE(ToggleStatementWindow(&desk, frame, titles));
    ASSERT_TRUE(desk.Key("v", kModCtrl));
    ASSERT_TRUE(desk.Key("Return"));
    ASSERT_TRUE(desk.Key("Return", kModCtrl));
    ASSERT_TRUE(desk.Type("Commit Table T"));
    ASSERT_TRUE(desk.Key("Return"));
    const std::string data = work + "/t.dat";
    EXPECT_TRUE(WaitUntil(
        [&] {
            return ReadTextFile(data).find(
                       "St\xE4"
                       "dte \xD8re") != std::string::npos;
        },
        ScaledMs(15000)))
        << ReadTextFile(data) << app.Err();
    EXPECT_EQ(ReadTextFile(data).find("\xC3"), std::string::npos) << "raw UTF-8 stored";
    hold.Kill();
    app.Close();
}

}  // namespace
