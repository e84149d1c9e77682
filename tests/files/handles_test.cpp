// The file table: handles, open counts, the descriptor cap, sharing and
// whole-file operations.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <thread>

#include "core/apprec.h"
#include "core/boxes.h"
#include "core/errors.h"
#include "core/file.h"
#include "tests/files/files_test.h"
#include "tests/support/testsupport.h"

namespace {
class HandlesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = FilesTestDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
        ErrClear();
    }
    // The limit is a stored setting that outlives the test, so it goes back to 507, the highest
    // value that MaxFilesIsClamped allows. The scope releases its handles only after this.
    void TearDown() override {
        FileCloseIdle();
        SetMaxFiles(507);
        ErrClear();
    }
    std::string dir;
    HandleScope scope;
};

TEST_F(HandlesTest, TableGrowsBy100AndKeepsEarlierHandlesValid) {
    int before = FileSlotCount();
    std::vector<FileHandle> made;
    // Making 101 handles more than there are slots forces the table to grow. From an empty table
    // this makes 101 handles, which need 200 slots; from 100 slots it makes 201, which need 300.
    for (int i = 0; i < 101 + before; ++i) made.push_back(scope.New(dir + "f" + std::to_string(i)));
    EXPECT_GE(FileSlotCount(), 200);
    EXPECT_EQ(FileSlotCount() % 100, 0);
    for (FileHandle h : made) EXPECT_GE(FileCheckHandle(h), 0);
    EXPECT_EQ(made.front() >= kFileHandleBase, true);
}

TEST_F(HandlesTest, ReleasedSlotIsReusedAndStaleHandleNamesNewFile) {
    // This handle is made outside the scope because the test releases it itself, and its number
    // then passes to the second file.
    FileHandle a = FileNewHandleAny((dir + "a.txt").c_str(), 0);
    ASSERT_GT(a, 0);
    EXPECT_EQ(FileRelease(a), 1);
    FileHandle b = scope.New(dir + "b.txt");
    // The number is handed out again at once, so code that keeps a released handle reaches the new
    // file and gets no error.
    EXPECT_EQ(a, b);
    char name[256];
    FileGetName(a, name);
    EXPECT_STREQ(name, "b.txt");
}

TEST_F(HandlesTest, CheckedHandleRefusesSameKindOnly) {
    FileHandle a = scope.New(dir + "B.tab", 1);
    ASSERT_GT(a, 0);
    // The two names differ only in case and count as the same file. The same kind is refused with
    // 0 and message 432, while another kind gets its own handle.
    FileHandle other = FileNewHandleChecked((dir + "b.TAB").c_str(), 1);
    EXPECT_EQ(other, 0);
    EXPECT_EQ(OrvTestQueuedIds(), "432");
    FileHandle differentKind = FileNewHandleChecked((dir + "b.TAB").c_str(), 4);
    EXPECT_GT(differentKind, 0);
    // This handle is not in the scope. Once it is gone, the search with kind 0 below can only find
    // the first one.
    FileRelease(differentKind);
    EXPECT_EQ(FileFindHandle((dir + "B.TAB").c_str(), 0), a);
}

TEST_F(HandlesTest, InvalidHandlesAreReported) {
    EXPECT_EQ(FileCheckHandle(999), -1);
    EXPECT_EQ(FileCheckHandle(kFileHandleBase + 100000), -1);
    // Two bad handles were checked, yet the list holds a single 367.
    EXPECT_EQ(OrvTestQueuedIds(), "367");
    EXPECT_EQ(FileRead(5, nullptr, 0), -1);
    EXPECT_EQ(FileGetLength(5), -1);
    // For a bad handle the access is 1, not the -1 that the read and the length give.
    EXPECT_EQ(FileGetAccess(5), 1);
    FileHandle h = scope.New(dir + "x");
    EXPECT_EQ(FileClose(h), -1);  // not open
    // Only the close is listed, so the three calls with handle 5 queued nothing.
    EXPECT_EQ(OrvTestQueuedIds(), "366");
}

TEST_F(HandlesTest, OpenCountsUpgradeAndModeConflicts) {
    WriteBytes(dir + "t.dat", "hello");
    FileHandle h = scope.New(dir + "t.dat");
    ASSERT_EQ(FileOpen(h, kFileAccessRead, nullptr), h);
    ASSERT_EQ(FileOpen(h, kFileAccessRead, nullptr), h);
    EXPECT_EQ(FileGetOpenCount(h), 2);
    // Taken while the file is in use and compared after both closes: an idle file keeps its
    // descriptor and still counts.
    int open = FileOpenCount();
    FileClose(h);
    FileClose(h);
    EXPECT_EQ(FileGetOpenCount(h), 0);
    EXPECT_TRUE(FileIsPhysicallyOpen(h));  // read-only files stay open idle
    EXPECT_EQ(FileOpenCount(), open);

    // Read, then update by a second caller: reopened for update, count 2.
    ASSERT_EQ(FileOpen(h, kFileAccessRead, nullptr), h);
    ASSERT_EQ(FileOpen(h, kFileAccessUpdate, nullptr), h);
    EXPECT_EQ(FileGetAccess(h), kFileAccessUpdate);
    EXPECT_EQ(FileGetOpenCount(h), 2);
    // Update serves read.
    ASSERT_EQ(FileOpen(h, kFileAccessRead, nullptr), h);
    EXPECT_EQ(FileGetOpenCount(h), 3);
    // Stream mode while open in descriptor mode: refused.
    EXPECT_EQ(FileOpenStream(h, kFileAccessRead, nullptr), 0);
    EXPECT_EQ(OrvTestQueuedIds(), "964");
    // The refused stream open did not add to the count of 3, so three closes bring it to zero.
    FileClose(h);
    FileClose(h);
    FileClose(h);
    EXPECT_FALSE(FileIsPhysicallyOpen(h));  // update mode closes at the last close
}

TEST_F(HandlesTest, MissingFileAndCreateMode) {
    FileHandle h = scope.New(dir + "missing.dat");
    EXPECT_EQ(FileOpen(h, kFileAccessRead, nullptr), -1);
    EXPECT_EQ(OrvTestQueuedIds(), "370");
    // The handle whose open just failed can be used again, and create mode makes the missing file.
    EXPECT_EQ(FileOpen(h, kFileAccessCreate, nullptr), h);
    EXPECT_EQ(FileGetLength(h), 0);
    EXPECT_EQ(FileWrite(h, "abc", 3), 3);
    EXPECT_EQ(FileClose(h), 0);
    EXPECT_EQ(ReadBytes(dir + "missing.dat"), "abc");
}

TEST_F(HandlesTest, CaseInsensitiveLookupWhenExactNameIsMissing) {
    WriteBytes(dir + "Roads.TAB", "data");
    FileHandle h = scope.New(dir + "roads.tab");
    ASSERT_EQ(FileOpen(h, kFileAccessRead, nullptr), h);
    // The file has 4 bytes and no terminator. The zeroed buffer supplies one for the string
    // comparison.
    char buf[8] = {};
    EXPECT_EQ(FileRead(h, buf, 8), 4);
    EXPECT_STREQ(buf, "data");
    FileClose(h);
}

TEST_F(HandlesTest, MaxFilesIsClamped) {
    // The limit is held between 10 and 507: 3 is raised to 10, 1000 is lowered to 507, and 40 and
    // 10 are kept.
    struct Case {
        int stored;
        int limit;
    } cases[] = {{3, 10}, {1000, 507}, {40, 40}, {10, 10}};
    for (const Case& c : cases) {
        SetMaxFiles(c.stored);
        EXPECT_EQ(FileMaxFiles(), c.limit) << c.stored;
    }
}

TEST_F(HandlesTest, CapClosesOldestIdleAndReopensTransparently) {
    // Idle files of earlier tests also hold descriptors and would distort the counts below.
    FileCloseIdle();
    SetMaxFiles(10);
    std::vector<FileHandle> hs;
    for (int i = 0; i < 14; ++i) {
        WriteBytes(dir + "f" + std::to_string(i), "content " + std::to_string(i));
        hs.push_back(scope.New(dir + "f" + std::to_string(i)));
    }
    // Open and close (idle) each in turn: never more than ten descriptors.
    for (int round = 0; round < 2; ++round) {
        // With room for ten, opening file 10 closes file 0, and so on until file 13 closes file 3.
        // In the second round, opening file 0 closes file 4, so every file is found closed when
        // its turn comes, and its content must still be right.
        for (int i = 0; i < 14; ++i) {
            ASSERT_EQ(FileOpen(hs[i], kFileAccessRead, nullptr), hs[i]) << i;
            char buf[32] = {};
            std::int32_t n = FileRead(hs[i], buf, sizeof buf - 1);
            EXPECT_EQ(std::string(buf, n), "content " + std::to_string(i));
            FileClose(hs[i]);
            EXPECT_LE(FileOpenCount(), 10);
        }
    }
    // The oldest idle file was the one closed: file 0..3 are closed, 4..13 idle.
    FileCloseIdle();
    for (int i = 0; i < 10; ++i) ASSERT_EQ(FileOpen(hs[i], kFileAccessRead, nullptr), hs[i]);
    for (int i = 0; i < 10; ++i) FileClose(hs[i]);
    // Ten files are idle, so this open needs exactly one of them closed.
    ASSERT_EQ(FileOpen(hs[10], kFileAccessRead, nullptr), hs[10]);
    EXPECT_FALSE(FileIsPhysicallyOpen(hs[0]));  // opened first, idle longest
    EXPECT_TRUE(FileIsPhysicallyOpen(hs[9]));
    FileClose(hs[10]);

    // Ten files in use and no idle one: the eleventh fails with 368.
    FileCloseIdle();
    for (int i = 0; i < 10; ++i) ASSERT_EQ(FileOpen(hs[i], kFileAccessRead, nullptr), hs[i]);
    EXPECT_EQ(FileOpen(hs[10], kFileAccessRead, nullptr), -1);
    EXPECT_EQ(OrvTestQueuedIds(), "368");
    for (int i = 0; i < 10; ++i) FileClose(hs[i]);
}

TEST_F(HandlesTest, ChangedWhileClosedIsNoticedAndCacheDropped) {
    WriteBytes(dir + "c.dat", "first version");
    FileHandle h = scope.New(dir + "c.dat");
    std::uint32_t changed = 0;
    ASSERT_EQ(FileOpen(h, kFileAccessRead, &changed), h);
    EXPECT_EQ(changed, 0u);
    char buf[32] = {};
    FileRead(h, buf, 31);
    FileClose(h);
    // The close above only leaves the file idle. This one gives up the descriptor, so that the
    // next open has to look at the file on disk again.
    FileCloseNow(h);
    // Cached blocks outlive the descriptor, so old data could be served if the change went
    // unnoticed.
    EXPECT_GT(CacheBlockCountOf(h), 0);
    // The pause of 20 ms lets the second write get a later modification time.
    usleep(20000);
    WriteBytes(dir + "c.dat", "second version!");
    ASSERT_EQ(FileOpen(h, kFileAccessRead, &changed), h);
    EXPECT_EQ(changed, 1u);
    std::memset(buf, 0, sizeof buf);
    std::int32_t n = FileRead(h, buf, 31);
    EXPECT_EQ(std::string(buf, n), "second version!");
    FileClose(h);
}

TEST_F(HandlesTest, ReadOnlyFileForUpdateGoesThroughSharingRule) {
    WriteBytes(dir + "ro.dat", "x");
    // Mode 0444 takes away the right to write. The test needs an ordinary user, because these bits
    // do not stop root.
    chmod((dir + "ro.dat").c_str(), 0444);
    FileHandle h = scope.New(dir + "ro.dat");
    EXPECT_EQ(FileOpen(h, kFileAccessUpdate, nullptr), -1);
    EXPECT_EQ(OrvTestQueuedIds(), "825");  // headless: no question is asked
    EXPECT_EQ(FileOpen(h, kFileAccessRead, nullptr), h);
    FileClose(h);
}

TEST_F(HandlesTest, FailedUpgradeKeepsTheFileOpenForRead) {
    WriteBytes(dir + "up.dat", "x");
    chmod((dir + "up.dat").c_str(), 0444);
    FileHandle h = scope.New(dir + "up.dat");
    ASSERT_EQ(FileOpen(h, kFileAccessRead, nullptr), h);
    EXPECT_EQ(FileOpen(h, kFileAccessUpdate, nullptr), -1);
    EXPECT_EQ(OrvTestQueuedIds(), "825");
    // The failed upgrade neither adds to the count nor drops the first open: the count stays 1,
    // and the read below still works.
    EXPECT_EQ(FileGetOpenCount(h), 1);
    EXPECT_EQ(FileGetAccess(h), kFileAccessRead);
    char c = 0;
    EXPECT_EQ(FileRead(h, &c, 1), 1);
    EXPECT_EQ(c, 'x');
    FileClose(h);
}

TEST_F(HandlesTest, FileLockedByAnotherHolder) {
    WriteBytes(dir + "locked.dat", "keep me");
    int fd = ::open((dir + "locked.dat").c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    // A lock taken with flock belongs to this separate open of the file, so it conflicts with the
    // layer's own open even within one process.
    ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
    FileHandle h = scope.New(dir + "locked.dat");
    EXPECT_EQ(FileOpen(h, kFileAccessRead, nullptr), -1);
    EXPECT_EQ(OrvTestQueuedIds(), "825");
    // Create mode on a locked file fails silently and leaves its data.
    EXPECT_EQ(FileOpen(h, kFileAccessCreate, nullptr), -1);
    // The list holds only what was queued since the last check, so an empty one shows that this
    // failure was silent.
    EXPECT_EQ(OrvTestQueuedIds(), "");
    // The content survives, so create mode must not empty a file before it knows that it may have
    // it.
    EXPECT_EQ(ReadBytes(dir + "locked.dat"), "keep me");
    EXPECT_EQ(PathIsInUse((dir + "locked.dat").c_str()), 1);
    EXPECT_EQ(ErrCount(), 0);
    // The question, when one may be asked: Cancel gives 825.
    FrameSetHeadless(0);
    FrameSetQuestionAnswer(1);
    FrameBoxLogReset();
    EXPECT_EQ(FileOpen(h, kFileAccessUpdate, nullptr), -1);
    EXPECT_EQ(FrameBoxLog()->count, 1);
    EXPECT_EQ(OrvTestQueuedIds(), "825");
    // A running program with its own error handler is not asked.
    AppRec app = {};
    app.errorHandler = 1;
    SetRunningApp(&app);
    FrameBoxLogReset();
    EXPECT_EQ(FileOpen(h, kFileAccessUpdate, nullptr), -1);
    EXPECT_EQ(FrameBoxLog()->count, 0);
    // The record is a local variable, so the pointer to it must be withdrawn before the test ends.
    // The two settings after it are also put back for later tests.
    SetRunningApp(nullptr);
    FrameSetHeadless(1);
    FrameSetQuestionAnswer(0);
    EXPECT_EQ(OrvTestQueuedIds(), "825");
    ::close(fd);
    // Closing the only descriptor that held the lock releases it.
    EXPECT_EQ(PathIsInUse((dir + "locked.dat").c_str()), 0);
}

TEST_F(HandlesTest, RetryPeriodWaitsForTheOtherHolder) {
    WriteBytes(dir + "wait.dat", "free soon");
    int fd = ::open((dir + "wait.dat").c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
    // The other holder keeps the lock for 200 ms, so the first attempt meets it and only a later
    // one can succeed.
    std::thread other([fd] {
        usleep(200000);
        ::close(fd);
    });
    FileSetShareRetryPeriod(30);
    FileHandle h = scope.New(dir + "wait.dat");
    // This must not be an ASSERT: returning before the join would destroy a running thread, which
    // ends the program.
    EXPECT_EQ(FileOpen(h, kFileAccessRead, nullptr), h);
    // The period applies to the whole layer. Left on, it would make later tests wait for locked
    // files.
    FileSetShareRetryPeriod(0);
    other.join();
    EXPECT_EQ(OrvTestQueuedIds(), "");
    FileClose(h);
}

TEST_F(HandlesTest, SeekTellAndLength) {
    WriteBytes(dir + "s.dat", std::string(100, 'x'));
    FileHandle h = scope.New(dir + "s.dat");
    ASSERT_EQ(FileOpen(h, kFileAccessRead, nullptr), h);
    EXPECT_EQ(FileGetLength(h), 100);
    // From the end, 100 - 10 is 90; from there, 5 more is 95. The unknown origin 7 moves nothing
    // and returns the present position.
    EXPECT_EQ(FileSeek(h, -10, 2), 90);
    EXPECT_EQ(FileSeek(h, 5, 1), 95);
    EXPECT_EQ(FileSeek(h, 3, 7), 95);
    EXPECT_EQ(FileTell(h), 95);
    FileClose(h);
}

TEST_F(HandlesTest, PathCanCreateAndTouch) {
    std::string p = dir + "new.dat";
    // The check is not free of effects: it makes the file and leaves it there empty, which is why
    // the same question gets 0 next.
    EXPECT_EQ(PathCanCreate(p.c_str(), 0), 1);
    EXPECT_TRUE(Exists(p));
    EXPECT_EQ(ReadBytes(p), "");
    EXPECT_EQ(PathCanCreate(p.c_str(), 0), 0);  // exists
    EXPECT_EQ(PathCanCreate(p.c_str(), 1), 1);  // exists and is free
    EXPECT_EQ(PathCanCreate((dir + "no/such/folder/x").c_str(), 0), 0);
    EXPECT_EQ(ErrCount(), 0);

    FileHandle h = scope.New(p);
    EXPECT_EQ(FileTouch(h), 1);
    EXPECT_EQ(ReadBytes(p), "");  // an empty file stays empty
    WriteBytes(p, "z1");
    EXPECT_EQ(FileTouch(h), 1);
    EXPECT_EQ(ReadBytes(p), "z1");
    EXPECT_GT(FileGetModTime(h), 0);
}

TEST_F(HandlesTest, CopyContentsAndDelete) {
    std::string big(5000, 0);
    // As 7 is odd, the pattern runs through all 256 byte values before it repeats, zeros and line
    // ends included, so a copy that treats the data as text would show.
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7);
    WriteBytes(dir + "src", big);
    WriteBytes(dir + "dst", "old");
    FileHandle src = scope.New(dir + "src");
    FileHandle dst = scope.New(dir + "dst");
    EXPECT_EQ(FileCopyContents(src, dst, 0), 1);
    EXPECT_EQ(ReadBytes(dir + "dst"), big);
    // The last argument selects appending: the 5000 bytes are added to those already there, while
    // the call before replaced the old content.
    EXPECT_EQ(FileCopyContents(src, dst, 1), 1);
    EXPECT_EQ(ReadBytes(dir + "dst"), big + big);
    EXPECT_EQ(FileDelete(dst), 1);
    EXPECT_FALSE(Exists(dir + "dst"));
    EXPECT_GE(FileCheckHandle(dst), 0);  // the slot stays
}
}  // namespace
