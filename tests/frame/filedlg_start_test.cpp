// The folder a file dialog starts in, and names between the file system's
// UTF-8 and the system character set (dialogs and dropped files).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "core/basics.h"
#include "core/charset.h"
#include "core/errors.h"
#include "core/path.h"
#include "dialogs/filedlg.h"
#include "dialogs/prefdlgs.h"
#include "dialogs/prefsfile.h"
#include "frame/cmdfiles.h"
#include "frame/timers.h"
#include "frame/wssave.h"
#include "frame_support.h"
#include "pwlwin/src/pwl_ctl.h"
#include "tests/support/testsupport.h"

namespace {

// "Städte" in WindowsLatin1 and in UTF-8.
const std::string kLatin =
    "St\xe4"
    "dte";
const std::string kUtf8 =
    "St\xc3\xa4"
    "dte";

struct KindFolders {
    KindFolders() { PrefsKindFoldersReset(); }
    ~KindFolders() { PrefsKindFoldersReset(); }
};

std::string Current() {
    char cwd[kPathSize] = {};
    CurrentFolderGet(cwd);
    std::string s = cwd;
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}

TEST(FileDlgStart, FolderComesFromTheCallerTheKindTheDefaultOrTheCurrentFolder) {
    KindFolders guard;
    const std::string tables = OrvTestFolder("start/tables");
    const std::string works = OrvTestFolder("start/works");
    const std::string other = OrvTestFolder("start/other");
    const std::string gone = OrvTestTempDir() + "/start/gone";
    const std::string cwd = Current();
    struct Case {
        const char* what;
        std::string defaultFolder;  // tables, and every kind without a folder of its own
        std::string kindFolder;     // of the case's kind (not set for a kind without one)
        std::string path;           // the caller's
        FileKind kind;
        std::string expected;
    };
    const Case cases[] = {
        {"bare name, kind with its folder", tables + "/", works + "/", "Plan.kws", 3, works},
        {"empty path, kind with its folder", tables + "/", works + "/", "", 16, works},
        {"kind without a folder of its own", tables + "/", "", "Parcels.dbf", 18, tables},
        {"full path wins over the kind", tables + "/", works + "/", other + "/Plan.kws", 3, other},
        {"caller's folder gone: the kind's", tables + "/", works + "/", gone + "/Plan.kws", 3, works},
        {"kind's folder gone: the default", tables + "/", gone + "/", "Plan.kws", 3, tables},
        {"kind's folder empty: the default", tables + "/", "", "Plan.kws", 67, tables},
        {"nothing exists: the current folder", gone + "/", gone + "/", "Plan.kws", 3, cwd},
        {"nothing remembered: the current folder", "", "", "Plan.kws", 16, cwd},
        {"relative folder of the caller", gone + "/", works + "/", "start/other/x.kws", 3, "start/other"},
    };
    // The tests run in a private current folder: the relative case's folder is made there.
    FolderCreateTree("start/other");
    for (const Case& c : cases) {
        PrefsSetKindFolder(1, c.defaultFolder.c_str());
        if (c.kind != 18) PrefsSetKindFolder(c.kind, c.kindFolder.c_str());
        EXPECT_EQ(FileDlgStartFolder(c.path.c_str(), c.kind), c.expected) << c.what;
    }
}

TEST(FileDlgStart, NextDialogOfAKindStartsInItsNewFolder) {
    FrameRun run;
    ASSERT_TRUE(run.ok);
    KindFolders guard;
    QueuedErrors queued;
    const std::string first = OrvTestFolder("next/first");
    const std::string second = OrvTestFolder("next/" + kLatin);
    // The user picks a bare name: the dialog gives it in the folder it started in.
    pwl_dlg_set_test_file("Plan.kws");
    PrefsSetKindFolder(3, (first + "/").c_str());
    char path[kPathSize] = "Untitled.kws";
    FileKind kind = 3;
    ASSERT_EQ(OpenFileDialogRun(path, "Open", 0, &kind), 2);
    EXPECT_EQ(std::string(path), first + "/Plan.kws");
    // As the folders dialog does on OK; the folder's name is not plain ASCII.
    PrefsSetKindFolder(3, (second + "/").c_str());
    std::strcpy(path, "Untitled.kws");
    ASSERT_EQ(SaveFileDialogRun(path, "Save", 0, &kind, nullptr, nullptr), 2);
    EXPECT_EQ(std::string(path), second + "/Plan.kws");
    EXPECT_EQ(kind, 3);
    // A chosen name the system character set cannot hold is refused.
    pwl_dlg_set_test_file((first + "/\xe6\x9d\xb1\xe4\xba\xac.kws").c_str());
    std::strcpy(path, "Untitled.kws");
    ErrClear();
    EXPECT_EQ(OpenFileDialogRun(path, "Open", 0, &kind), 0);
    EXPECT_STREQ(path, "Untitled.kws");
    EXPECT_NE(OrvTestQueuedIds().find("9793"), std::string::npos);
    pwl_dlg_set_test_file(nullptr);
    ErrClear();
}

TEST(FileDlgStart, FolderChangedInThePreferencesServesTheNextDialogOfItsKind) {
    FrameRun run;
    ASSERT_TRUE(run.ok);
    KindFolders guard;
    std::vector<char> section(7938);
    PrefsGet(section.data(), 11, 0, static_cast<int>(section.size()));
    const std::string programs = OrvTestFolder("prefs/programs");
    FolderPrefsModel model;
    FolderPrefsBegin(&model);
    FolderRowModify(&model, 4, programs.c_str());  // compiled programs, kind 16
    ASSERT_TRUE(FolderPrefsApply(&model));
    pwl_dlg_set_test_file("Tool.kbx");
    char path[kPathSize] = {};
    FileKind kind = 16;
    ASSERT_EQ(OpenFileDialogRun(path, "Open", 0, &kind), 2);
    EXPECT_EQ(std::string(path), programs + "/Tool.kbx");
    pwl_dlg_set_test_file(nullptr);
    PrefsSet(section.data(), 11, 0, static_cast<int>(section.size()));
    ErrClear();
}

TEST(FileDlgStart, WorkspaceSaveStartsFromTheLastNameAndKeepsTheChosenFolder) {
    FrameRun run;
    ASSERT_TRUE(run.ok);
    KindFolders guard;
    char saved[kPathSize] = {};
    PrefsGet(saved, 7, 0, kPathSize);
    const std::string works = OrvTestFolder("wssave/works");
    const std::string other = OrvTestFolder("wssave/other");
    char last[kPathSize] = {};
    std::snprintf(last, sizeof last, "%s/Old.kws", other.c_str());
    PrefsSet(last, 7, 0, kPathSize);
    PrefsSetKindFolder(3, (works + "/").c_str());
    // The user keeps the name offered: it is the last one, in the workspaces' folder.
    pwl_dlg_set_test_file("Old.kws");
    char path[kPathSize] = {};
    ASSERT_TRUE(WsChooseSavePath(path, sizeof path));
    EXPECT_EQ(std::string(path), works + "/Old.kws");
    // A name in another folder makes that folder the workspaces' folder.
    pwl_dlg_set_test_file((other + "/New.kws").c_str());
    ASSERT_TRUE(WsChooseSavePath(path, sizeof path));
    char folder[kPathSize] = {};
    PrefsGetKindFolder(3, folder, sizeof folder);
    EXPECT_EQ(std::string(folder), other + "/");
    pwl_dlg_set_test_file(nullptr);
    PrefsSet(saved, 7, 0, kPathSize);
    ErrClear();
}

TEST(FileDlgStart, NamesFromTheFileSystemKeepEveryCharacterOrAreRefused) {
    ASSERT_EQ(SysCharset(), kCharsetWindowsLatin1);
    char out[kPathSize];
    EXPECT_TRUE(PathFromOsExact(("/data/" + kUtf8 + ".tab").c_str(), out, sizeof out));
    EXPECT_EQ(std::string(out), "/data/" + kLatin + ".tab");
    EXPECT_FALSE(PathFromOsExact("/data/\xe6\x9d\xb1\xe4\xba\xac.tab", out, sizeof out));
    EXPECT_FALSE(PathFromOsExact(("/" + std::string(300, 'a')).c_str(), out, sizeof out));
}

TEST(DroppedNames, ArriveInTheSystemCharacterSetOrAreRefused) {
    FrameRun run;
    ASSERT_TRUE(run.ok);
    QueuedErrors queued;
    ASSERT_EQ(SysCharset(), kCharsetWindowsLatin1);
    // The folder as the file system spells it (UTF-8) and as the program does.
    const std::string latinFolder = OrvTestFolder("drops");
    std::ofstream(latinFolder + "/" + kUtf8 + ".TAB") << "!table\n";
    FrameStatementsClear();
    const std::string table = latinFolder + "/" + kUtf8 + ".tab";
    const std::string companion = latinFolder + "/" + kUtf8 + ".MAP";
    const std::string foreign = latinFolder + "/\xe6\x9d\xb1\xe4\xba\xac.tab";
    const char* paths[] = {table.c_str(), foreign.c_str(), companion.c_str()};
    DropFilesOpen(paths, 3);
    ASSERT_EQ(FrameStatementCount(), 2);
    EXPECT_EQ(std::string(FrameStatementAt(0)),
              "Open Table \"" + latinFolder + "/" + kLatin + ".tab\" Interactive");
    // The companion finds its table on disk under the UTF-8 name.
    EXPECT_EQ(std::string(FrameStatementAt(1)),
              "Open Table \"" + latinFolder + "/" + kLatin + ".TAB\" Interactive");
    EXPECT_EQ(OrvTestQueuedIds(), "466");
    FrameStatementsClear();
    ErrClear();
}

}  // namespace
