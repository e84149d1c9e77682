// Temporary names, renaming a handle's file and deleting groups of files.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "core/errors.h"
#include "core/file.h"
#include "core/tempfile.h"
#include "tests/files/files_test.h"
#include "tests/support/testsupport.h"

namespace {
// Checks how temporary names are chosen and claimed, how a file handle follows a rename, and how a
// group of files is deleted together or not at all. Names are built from a four-digit counter that
// is shared between calls, so SetUp puts it back to 0 and the first name of a test ends in 0001.
// Each test works in a folder named after itself, which lets it compare complete paths.
class TempTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = FilesTestDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
        TempFileSetCounters(0);
        ErrClear();
    }
    void TearDown() override { ErrClear(); }
    std::string dir;
    HandleScope scope;
};

TEST_F(TempTest, NamesCountUpSkipTakenOnesAndWrap) {
    char out[kPathSize];
    ASSERT_EQ(TempFileName(out, dir.c_str()), 1);
    EXPECT_EQ(std::string(out), dir + "~MAP0001.TMP");
    EXPECT_TRUE(Exists(out));  // claimed at once, exclusively
    WriteBytes(dir + "~MAP0002.TMP", "taken");
    WriteBytes(dir + "~map0003.tmp", "taken under another case");
    // Numbers 2 and 3 are taken, the latter in small letters only, so the next free one is 4.
    ASSERT_EQ(TempFileName(out, dir.c_str()), 1);
    EXPECT_EQ(std::string(out), dir + "~MAP0004.TMP");
    EXPECT_EQ(ReadBytes(dir + "~MAP0002.TMP"), "taken");
    // The counter holds the last number used: after 9998 comes 9999, and then it wraps to 0000.
    TempFileSetCounters(9998);
    ASSERT_EQ(TempFileName(out, dir.c_str()), 1);
    EXPECT_EQ(std::string(out), dir + "~MAP9999.TMP");
    ASSERT_EQ(TempFileName(out, dir.c_str()), 1);
    EXPECT_EQ(std::string(out), dir + "~MAP0000.TMP");
}

TEST_F(TempTest, ExtensionPatternAndDefaultFolder) {
    char out[kPathSize];
    // The extension is added exactly as given, dot included; null gives a bare TMP without a dot.
    ASSERT_EQ(TempFileNameExt(out, dir.c_str(), nullptr), 1);
    EXPECT_EQ(std::string(out), dir + "~MAP0001TMP");
    // Both functions draw on one counter, so this name continues with 0002.
    ASSERT_EQ(TempFileNameExt(out, dir.c_str(), ".dbf"), 1);
    EXPECT_EQ(std::string(out), dir + "~MAP0002.dbf");
    ASSERT_EQ(TempFileName(out, nullptr), 1);
    struct stat st;
    char folder[kPathSize];
    FolderGetText(TempFolderGet(), folder);
    // rfind with position 0 matches only at the start, so this tests that the path begins with the
    // folder.
    EXPECT_EQ(std::string(out).rfind(folder, 0), 0u);
    ASSERT_EQ(::stat(folder, &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);             // private to the process owner
    FileHandle t = FileNewHandleFor(0, nullptr, 0);  // neither base nor path: a temporary file
    ASSERT_GT(t, 0);
    char tname[kPathSize];
    FileGetName(t, tname);
    // FileGetName gives the name without its folder.
    EXPECT_EQ(std::string(tname).rfind("~MAP", 0), 0u);
    FileRelease(t);
    FileHandle h = TempFileNewHandle(dir.c_str());
    ASSERT_GT(h, 0);
    ASSERT_EQ(FileOpen(h, kFileAccessCreate, nullptr), h);
    FileClose(h);
    FileRelease(h);
}

TEST_F(TempTest, EveryNameTakenEndsWithAFailure) {
    // Takes all 10000 names the counter can form with this extension. Each descriptor is closed at
    // once, or the process would run out of them.
    for (int i = 0; i < 10000; ++i) {
        char n[32];
        std::snprintf(n, sizeof n, "~MAP%04d.x", i);
        int fd = ::open((dir + n).c_str(), O_CREAT | O_WRONLY, 0600);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
    char out[kPathSize];
    // The search must stop after one full round and report the failure instead of going on
    // forever.
    EXPECT_EQ(TempFileNameExt(out, dir.c_str(), ".x"), 0);
    EXPECT_EQ(OrvTestQueuedIds(), "19706");
    ASSERT_EQ(TempFileName(out, dir.c_str()), 1);  // the other pattern is free
}

TEST_F(TempTest, AFolderThatCannotBeWrittenIsReported) {
    char out[kPathSize];
    EXPECT_EQ(TempFileName(out, (dir + "missing/").c_str()), 0);
    EXPECT_EQ(OrvTestQueuedIds(), "370");
}

TEST_F(TempTest, RenameHandleFollowsTheFile) {
    WriteBytes(dir + "old.tab", "content");
    FileHandle h = FileNewHandleAny((dir + "old.tab").c_str(), 1);
    // A name without a folder keeps the file in the folder it is in.
    ASSERT_EQ(FileRenameHandle(&h, "new.tab", 0), 1);
    char path[kPathSize];
    FileGetPath(h, path);
    EXPECT_EQ(std::string(path), dir + "new.tab");
    EXPECT_EQ(ReadBytes(dir + "new.tab"), "content");
    EXPECT_FALSE(Exists(dir + "old.tab"));
    // A name that exists (also under another case) is refused.
    WriteBytes(dir + "other.tab", "other");
    EXPECT_EQ(FileRenameHandle(&h, "OTHER.TAB", 0), 0);
    // Even the file's own name in another case counts as existing.
    EXPECT_EQ(FileRenameHandle(&h, "NEW.tab", 0), 0);
    EXPECT_EQ(OrvTestQueuedIds(), "859");
    EXPECT_EQ(ReadBytes(dir + "other.tab"), "other");
    FileRelease(h);
}

TEST_F(TempTest, DeleteGroupIsAllOrNothing) {
    std::vector<FileHandle> hs;
    for (const char* n : {"a.tab", "a.dat", "a.map"}) {
        WriteBytes(dir + n, n);
        hs.push_back(scope.New(dir + n));
    }
    EXPECT_EQ(FileDeleteGroup(hs.data(), 3), 1);
    for (const char* n : {"a.tab", "a.dat", "a.map"}) EXPECT_FALSE(Exists(dir + n));
    // An empty group counts as success.
    EXPECT_EQ(FileDeleteGroup(hs.data(), 0), 1);

    // The second file cannot be renamed (it is missing): all stay.
    WriteBytes(dir + "a.tab", "1");
    WriteBytes(dir + "a.map", "3");
    // The handles from the first part are used again. a.tab stands before the missing a.dat, so it
    // must be back under its own name afterwards.
    EXPECT_EQ(FileDeleteGroup(hs.data(), 3), 0);
    EXPECT_EQ(ReadBytes(dir + "a.tab"), "1");
    EXPECT_EQ(ReadBytes(dir + "a.map"), "3");
    // No placeholder names are left behind.
    int tmp = 0;
    // The counter started at 0 and few names were drawn, so the first ten numbers are enough to
    // look at.
    for (int i = 0; i < 10; ++i) {
        char n[32];
        std::snprintf(n, sizeof n, "~MAP%04d.TMP", i);
        if (Exists(dir + n)) ++tmp;
    }
    EXPECT_EQ(tmp, 0);
}
}  // namespace
