// Every operating-system call of the file layer goes through its OS table:
// a failure injected into each call is reported to the caller.
#include "core/fileos.h"

#include <errno.h>
#include <fcntl.h>

#include <cstring>
#include <string>

#include "core/errors.h"
#include "core/file.h"
#include "core/path.h"
#include "core/tempfile.h"
#include "res/msgids.h"
#include "tests/files/files_test.h"
#include "tests/support/testsupport.h"

namespace {

// The call to fail, and how often it was reached.
enum class Call {
    kNone,
    kStreamOpen,
    kStreamClose,
    kStreamRead,
    kStreamWrite,
    kStreamGetChar,
    kStreamSeek,
    kStreamFlush,
    kRename,
    kRemove,
    kAccess,
    kMakeFolder,
    kTouch,
    kExclusiveOpen,
    kLongRead,
    kListFolder,
    kCurrentFolder,
    kChangeFolder
};
Call gFail = Call::kNone;
// Calls of kinds other than the armed one do not count here.
int gReached = 0;
bool gStreamBroken = false;  // a failed stream call leaves the stream's error mark

bool Fails(Call c) {
    if (gFail != c) return false;
    ++gReached;
    return true;
}

const FileOsVfs* Real() {
    return FileOsDefault();
}

std::FILE* StreamOpen(int fd, const char* mode) {
    // The descriptor is left open on this path, so after the failure it is still the caller's to
    // close.
    if (Fails(Call::kStreamOpen)) {
        errno = EMFILE;
        return nullptr;
    }
    return Real()->streamOpen(fd, mode);
}
// The real close runs first, even when a failure is to be reported. Otherwise the stream and its
// descriptor would stay open after the test. The caller only sees a different result.
int StreamClose(std::FILE* f) {
    int r = Real()->streamClose(f);
    if (Fails(Call::kStreamClose)) {
        errno = EIO;
        return EOF;
    }
    return r;
}
// A count of 0 can mean the end of the file as well as an error. The mark set here is what lets
// the caller tell them apart.
std::size_t StreamRead(void* b, std::size_t size, std::size_t count, std::FILE* f) {
    if (Fails(Call::kStreamRead)) {
        gStreamBroken = true;
        return 0;
    }
    return Real()->streamRead(b, size, count, f);
}
std::size_t StreamWrite(const void* d, std::size_t size, std::size_t count, std::FILE* f) {
    if (Fails(Call::kStreamWrite)) {
        gStreamBroken = true;
        return 0;
    }
    return Real()->streamWrite(d, size, count, f);
}
int StreamGetChar(std::FILE* f) {
    if (Fails(Call::kStreamGetChar)) {
        gStreamBroken = true;
        return EOF;
    }
    return Real()->streamGetChar(f);
}
int StreamSeek(std::FILE* f, long offset, int whence) {
    if (Fails(Call::kStreamSeek)) {
        errno = EIO;
        return -1;
    }
    return Real()->streamSeek(f, offset, whence);
}
int StreamFlush(std::FILE* f) {
    if (Fails(Call::kStreamFlush)) {
        errno = ENOSPC;
        return EOF;
    }
    return Real()->streamFlush(f);
}
// An injected failure never reaches the real stream, whose own error mark stays clear, so the flag
// is joined in here. The flag is shared by all streams: once set, each of them reports an error
// until it is cleared.
int StreamError(std::FILE* f) {
    return gStreamBroken || Real()->streamError(f);
}
int Rename(const char* from, const char* to, int noReplace) {
    if (Fails(Call::kRename)) {
        errno = EACCES;
        return -1;
    }
    return Real()->rename(from, to, noReplace);
}
int Remove(const char* path) {
    if (Fails(Call::kRemove)) {
        errno = EACCES;
        return -1;
    }
    return Real()->remove(path);
}
int Access(const char* path, int how) {
    if (Fails(Call::kAccess)) {
        errno = EACCES;
        return -1;
    }
    return Real()->access(path, how);
}
int MakeFolder(const char* path, int mode) {
    if (Fails(Call::kMakeFolder)) {
        errno = EACCES;
        return -1;
    }
    return Real()->makeFolder(path, mode);
}
int Touch(int fd) {
    if (Fails(Call::kTouch)) {
        errno = EPERM;
        return -1;
    }
    return Real()->touch(fd);
}
// The flag is tested before Fails, so while kExclusiveOpen is armed, opens without O_EXCL still
// work and are not counted.
int Open(const char* path, int flags, int mode) {
    if ((flags & O_EXCL) && Fails(Call::kExclusiveOpen)) {
        errno = EACCES;
        return -1;
    }
    return Real()->open(path, flags, mode);
}
// The choice goes by the number of bytes asked for: a request for 8 goes through uncounted, a
// request for 9 fails.
long Read(int fd, void* b, std::size_t n) {
    // Reads beyond a file's first bytes fail.
    if (n > 8 && Fails(Call::kLongRead)) {
        errno = EIO;
        return -1;
    }
    return Real()->read(fd, b, n);
}

// On failure the callback is not called at all, so the caller gets no partial list.
int ListFolder(const char* path, int (*each)(const char* name, void* data), void* data) {
    if (Fails(Call::kListFolder)) {
        errno = EACCES;
        return -1;
    }
    return Real()->listFolder(path, each, data);
}

int CurrentFolder(char* out, std::size_t size) {
    if (Fails(Call::kCurrentFolder)) {
        errno = ENOENT;
        return -1;
    }
    return Real()->currentFolder(out, size);
}
int ChangeFolder(const char* path) {
    if (Fails(Call::kChangeFolder)) {
        errno = EACCES;
        return -1;
    }
    return Real()->changeFolder(path);
}

// Starting from a copy of the default table keeps the real function in every entry that is not
// replaced below.
FileOsVfs MakeFaulty() {
    FileOsVfs v = *FileOsDefault();
    v.open = Open;
    v.read = Read;
    v.streamOpen = StreamOpen;
    v.streamClose = StreamClose;
    v.streamRead = StreamRead;
    v.streamWrite = StreamWrite;
    v.streamGetChar = StreamGetChar;
    v.streamSeek = StreamSeek;
    v.streamFlush = StreamFlush;
    v.streamError = StreamError;
    v.rename = Rename;
    v.remove = Remove;
    v.access = Access;
    v.makeFolder = MakeFolder;
    v.touch = Touch;
    v.listFolder = ListFolder;
    v.currentFolder = CurrentFolder;
    v.changeFolder = ChangeFolder;
    return v;
}
// SetUp hands out the address of this table, so it has static lifetime and outlasts every test.
const FileOsVfs kFaulty = MakeFaulty();

class FileOsTest : public ::testing::Test {
  protected:
    // The faults are cleared before the table goes in, so nothing armed by an earlier test can hit
    // this one.
    void SetUp() override {
        dir = FilesTestDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
        gFail = Call::kNone;
        gReached = 0;
        gStreamBroken = false;
        FileOsSet(&kFaulty);
        ErrClear();
    }
    // This runs before the members are destroyed. The scope therefore closes and releases its
    // handles with nothing armed and the faulty table taken out.
    void TearDown() override {
        gFail = Call::kNone;
        FileOsSet(nullptr);
        ErrClear();
    }
    // Call this before Fail, so that preparing the file and opening the stream are not disturbed.
    // It uses EXPECT because the ASSERT macros need a function that returns void.
    FileHandle Stream(const std::string& name, const std::string& bytes, int access) {
        WriteBytes(dir + name, bytes);
        FileHandle h = scope.New(dir + name);
        EXPECT_EQ(FileOpenStream(h, access, nullptr), h);
        return h;
    }
    // The count starts again here, so each check of gReached covers only the calls since the
    // latest Fail.
    void Fail(Call c) {
        gFail = c;
        gReached = 0;
    }
    std::string dir;
    HandleScope scope;
};

TEST_F(FileOsTest, StreamOpenFailureIsReported) {
    WriteBytes(dir + "a.txt", "one\n");
    FileHandle h = scope.New(dir + "a.txt");
    Fail(Call::kStreamOpen);
    EXPECT_EQ(FileOpenStream(h, kFileAccessRead, nullptr), 0);
    // A count of one shows that the open is not tried again after the failure.
    EXPECT_EQ(gReached, 1);
    EXPECT_TRUE(ErrIsQueued(kMsgFileOpenError));
    EXPECT_FALSE(FileIsPhysicallyOpen(h));
}

TEST_F(FileOsTest, StreamReadFailuresAreNotTakenForTheEnd) {
    // Each reader returns true only when it got its data, so all three can be checked for false in
    // the same way.
    struct Case {
        const char* what;
        Call call;
        bool (*read)(FileHandle h);
    };
    const Case cases[] = {
        {"line", Call::kStreamGetChar,
         [](FileHandle h) {
             char line[64];
             return FileStreamReadLine(line, sizeof line, h) != nullptr;
         }},
        {"char", Call::kStreamGetChar, [](FileHandle h) { return FileStreamGetChar(h) >= 0; }},
        {"block", Call::kStreamRead,
         [](FileHandle h) {
             char buf[4];
             return FileStreamRead(buf, 1, sizeof buf, h) == sizeof buf;
         }},
    };
    for (const Case& c : cases) {
        // The flag is shared by all streams, so a mark left by the case before would make this new
        // stream look broken from the start.
        gStreamBroken = false;
        // The text is longer than any one reader asks for, so a failed read cannot be explained by
        // the end of the file.
        FileHandle h = Stream(std::string(c.what) + ".txt", "first line\nsecond\n", kFileAccessRead);
        Fail(c.call);
        EXPECT_FALSE(c.read(h)) << c.what;
        EXPECT_GE(gReached, 1) << c.what;
        EXPECT_TRUE(FileStreamHasError(h)) << c.what;
        gFail = Call::kNone;
        FileClose(h);
    }
}

TEST_F(FileOsTest, StreamWriteFailuresAreReturned) {
    FileHandle h = Stream("w.txt", "", kFileAccessCreate);
    Fail(Call::kStreamWrite);
    char text[] = "a line\nand more";
    EXPECT_EQ(FileStreamWriteText(text, h), -1);
    EXPECT_EQ(FileStreamPutChar('x', h), -1);
    EXPECT_EQ(FileStreamPutChar('\n', h), -1);
    EXPECT_EQ(FilePrintf(h, "%d\n", 7), -1);
    EXPECT_EQ(FileStreamWrite("abc", 1, 3, h), 0u);
    // Five calls were made above, and each must reach the stream write at least once. The bound
    // leaves room for a call that writes in several pieces.
    EXPECT_GE(gReached, 5);
    EXPECT_TRUE(FileStreamHasError(h));
    // gStreamBroken is still set, so the stream is closed while it reports an error. Whatever that
    // queues is dropped in TearDown.
    gFail = Call::kNone;
    FileClose(h);
}

TEST_F(FileOsTest, StreamSeekFailuresAreReturned) {
    FileHandle h = Stream("s.txt", "0123456789", kFileAccessRead);
    Fail(Call::kStreamSeek);
    EXPECT_EQ(FileStreamSeek(h, 4, SEEK_SET), -1);
    EXPECT_EQ(FileStreamLength(h), -1);
    // One count comes from the seek and one from the length, so FileStreamLength gives up at its
    // first failed seek.
    EXPECT_EQ(gReached, 2);
    gFail = Call::kNone;
    // The same stream gives the right length, 10 digits, once seeking works again.
    EXPECT_EQ(FileStreamLength(h), 10);
    FileClose(h);
}

// Unwritten text in a stream's buffer is lost when the flush or the close fails: say so.
TEST_F(FileOsTest, StreamFlushAndCloseFailuresReportLostChanges) {
    for (Call call : {Call::kStreamFlush, Call::kStreamClose}) {
        // Without this, the message queued in the flush round would satisfy the check in the close
        // round.
        ErrClear();
        FileHandle h = Stream(call == Call::kStreamFlush ? "f.txt" : "c.txt", "", kFileAccessCreate);
        char text[] = "kept in the buffer\n";
        ASSERT_EQ(FileStreamWriteText(text, h), 0);
        // The fault is armed after the text was accepted, so the write itself succeeds and the
        // loss can only show at the close.
        Fail(call);
        FileClose(h);  // a written stream closes at once
        EXPECT_EQ(gReached, 1) << static_cast<int>(call);
        EXPECT_TRUE(ErrIsQueued(kMsgFileChangesLost)) << static_cast<int>(call);
        // Even when the flush fails, the file must not be left open.
        EXPECT_FALSE(FileIsPhysicallyOpen(h));
        gFail = Call::kNone;
    }
}

TEST_F(FileOsTest, TouchFailureIsReported) {
    WriteBytes(dir + "empty.tab", "");
    FileHandle h = scope.New(dir + "empty.tab");
    Fail(Call::kTouch);
    EXPECT_FALSE(FileTouch(h));
    EXPECT_EQ(gReached, 1);
    EXPECT_TRUE(ErrIsQueued(kMsgFileChangesLost));
    gFail = Call::kNone;
    ErrClear();
    // The same handle works once the fault is gone, so a failed touch does not spoil it.
    EXPECT_TRUE(FileTouch(h));
    EXPECT_EQ(ErrCount(), 0);
}

TEST_F(FileOsTest, PathCallFailuresAreReturned) {
    WriteBytes(dir + "p.txt", "x");
    std::string from = dir + "p.txt", to = dir + "q.txt";
    Fail(Call::kRename);
    EXPECT_EQ(PathRename(from.c_str(), to.c_str()), -1);
    EXPECT_EQ(gReached, 1);
    Fail(Call::kRemove);
    EXPECT_EQ(PathRemove(from.c_str()), -1);
    EXPECT_EQ(gReached, 1);
    EXPECT_TRUE(Exists(from));
    Fail(Call::kAccess);
    EXPECT_EQ(PathAccess(from.c_str(), 0), -1);
    EXPECT_EQ(gReached, 1);
    Fail(Call::kMakeFolder);
    // Two levels are missing here, and every attempt to make a folder is refused, so not even the
    // upper one may appear.
    EXPECT_FALSE(FolderCreateTree((dir + "sub/deeper").c_str()));
    EXPECT_GE(gReached, 1);
    EXPECT_FALSE(Exists(dir + "sub"));
    gFail = Call::kNone;
    // The rename refused at the start now succeeds, which also shows that the source was left in
    // place.
    EXPECT_EQ(PathRename(from.c_str(), to.c_str()), 0);
    EXPECT_TRUE(Exists(to));
}

// Deleting a group renames every file aside first; a refused rename leaves them all in place.
TEST_F(FileOsTest, GroupDeleteRenameFailureKeepsTheFiles) {
    WriteBytes(dir + "g1.dat", "1");
    WriteBytes(dir + "g2.dat", "2");
    FileHandle handles[2] = {scope.New(dir + "g1.dat"), scope.New(dir + "g2.dat")};
    Fail(Call::kRename);
    EXPECT_FALSE(FileDeleteGroup(handles, 2));
    // Every rename is refused, including the first, so no file has moved when the call gives up.
    EXPECT_GE(gReached, 1);
    gFail = Call::kNone;
    EXPECT_TRUE(Exists(dir + "g1.dat"));
    EXPECT_TRUE(Exists(dir + "g2.dat"));
}

TEST_F(FileOsTest, TempFileCreationFailureIsReported) {
    char name[kPathSize];
    Fail(Call::kExclusiveOpen);
    EXPECT_FALSE(TempFileName(name, dir.c_str()));
    // A refused creation ends the search at once. A second count would mean that another name was
    // tried.
    EXPECT_EQ(gReached, 1);
    EXPECT_TRUE(ErrIsQueued(kMsgFileNotFoundOrDiskFull));
    gFail = Call::kNone;
    ErrClear();
    EXPECT_TRUE(TempFileName(name, dir.c_str()));
    // TempFileName does more than choose a name: the file exists when it returns.
    EXPECT_TRUE(Exists(name));
}

// A structured-storage file that cannot be read whole is reported, not opened as a plain file.
TEST_F(FileOsTest, CompoundReadFailureIsReported) {
    std::string bytes("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    // With the 8 bytes before them, the zeros make 608 bytes. The start can be read in a request
    // of 8, which Read lets through, but a larger request fails.
    bytes += std::string(600, '\0');
    WriteBytes(dir + "book.xls", bytes);
    FileHandle h = scope.New(dir + "book.xls");
    Fail(Call::kLongRead);
    EXPECT_EQ(FileOpenCompound(h, kFileAccessRead, nullptr, "Book"), -1);
    EXPECT_EQ(gReached, 1);
    EXPECT_TRUE(ErrIsQueued(kMsgFileOpenError));
    EXPECT_FALSE(FileIsPhysicallyOpen(h));
}

// A name in another case is found by listing the folder; a folder that cannot
// be listed leaves the file not found, and the open says so.
TEST_F(FileOsTest, FolderListingFailureIsReported) {
    WriteBytes(dir + "Mixed.TXT", "x");
    FileHandle h = scope.New(dir + "mixed.txt");
    Fail(Call::kListFolder);
    EXPECT_LT(FileOpen(h, kFileAccessRead, nullptr), 0);
    EXPECT_GE(gReached, 1);
    EXPECT_TRUE(ErrIsQueued(kMsgFileNotFoundOrDiskFull));
    gFail = Call::kNone;
    ErrClear();
    // With the listing working again, the same handle finds Mixed.TXT under the name mixed.txt.
    EXPECT_EQ(FileOpen(h, kFileAccessRead, nullptr), h);
    FileClose(h);
}

// Entering a file's folder: a folder that cannot be entered leaves nothing to return to.
TEST_F(FileOsTest, CurrentFolderFailuresLeaveTheFolderAlone) {
    char before[kPathSize], now[kPathSize];
    CurrentFolderGet(before);
    // An empty name here would make the comparison at the end meaningless.
    ASSERT_NE(before[0], 0);
    Fail(Call::kCurrentFolder);
    CurrentFolderGet(now);
    EXPECT_EQ(now[0], 0);
    EXPECT_EQ(gReached, 1);
    WriteBytes(dir + "f.txt", "x");
    FileHandle h = scope.New(dir + "f.txt");
    char saved[2 * kPathSize];
    // Arming this call releases the one before, so the current folder can be read again and only
    // the change of folder fails.
    Fail(Call::kChangeFolder);
    FileEnterFolder(h, saved);
    EXPECT_EQ(saved[0], 0);
    EXPECT_EQ(gReached, 1);
    gFail = Call::kNone;
    CurrentFolderGet(now);
    EXPECT_STREQ(now, before);
}

}  // namespace
