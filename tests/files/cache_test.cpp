// The block cache against a plain model of the file, and its behaviour under
// injected I/O errors and short transfers.
#include <errno.h>
#include <unistd.h>

#include <cstring>
#include <random>
#include <vector>

#include "core/errors.h"
#include "core/file.h"
#include "core/filecache.h"
#include "core/fileos.h"
#include "tests/files/files_test.h"
#include "tests/support/testsupport.h"

namespace {
// An OS table that forwards to the real one, with faults on request.
struct Faults {
    // Counts down by one for each failed call, so a test can set 1 for a single fault or 1000 for
    // a fault that lasts until it is reset.
    int failReads = 0;         // next n reads fail with EIO
    int failWrites = 0;        // next n writes fail with ENOSPC
    bool shortWrites = false;  // every write moves at most 7 bytes
    bool shortReads = false;   // every read moves at most 5 bytes
    // Calls are counted even when they are made to fail. Tests compare two readings of the
    // counter, so transfers made while setting up do not count.
    int writes = 0;
    int reads = 0;
} gFaults;

// The fault is decided before the size is cut, and errno is set before returning -1, as a failing
// read(2) would leave it.
long FaultRead(int fd, void* b, std::size_t n) {
    ++gFaults.reads;
    if (gFaults.failReads > 0) {
        --gFaults.failReads;
        errno = EIO;
        return -1;
    }
    // A cut read is a valid result, not an error: a caller that wants 512 bytes needs 103 calls to
    // get them.
    if (gFaults.shortReads && n > 5) n = 5;
    return FileOsDefault()->read(fd, b, n);
}

// A failed write reaches neither the descriptor nor the disk, so the tests can expect the old
// bytes in the file afterwards.
long FaultWrite(int fd, const void* d, std::size_t n) {
    ++gFaults.writes;
    if (gFaults.failWrites > 0) {
        --gFaults.failWrites;
        errno = ENOSPC;
        return -1;
    }
    // With this limit a 512-byte block takes 74 calls, the last one moving a single byte.
    if (gFaults.shortWrites && n > 7) n = 7;
    return FileOsDefault()->write(fd, d, n);
}

// Starts from a copy of the default table, so the entries other than read and write keep their
// real behaviour.
FileOsVfs MakeFaultyReadWrite() {
    FileOsVfs v = *FileOsDefault();
    v.read = FaultRead;
    v.write = FaultWrite;
    return v;
}
// Lives as long as the program, because FileOsSet is given its address. It is built during static
// initialisation, so FileOsDefault has to work before main.
const FileOsVfs kFaultyReadWrite = MakeFaultyReadWrite();

class CacheTest : public ::testing::Test {
  protected:
    // The geometry is set while no faults are pending, and the error queue is cleared last, so
    // tests that compare queued ids see just their own errors.
    void SetUp() override {
        dir = FilesTestDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
        gFaults = Faults();
        // The cases below count in blocks of the classic geometry.
        ASSERT_TRUE(FileCacheConfigure(kCacheBlockCount, kCacheBlockSize));
        FileOsSet(&kFaultyReadWrite);
        ErrClear();
    }
    // Faults are cleared first so that nothing done here can hit one. The handle scope is a
    // fixture member and is destroyed after this has run.
    void TearDown() override {
        gFaults = Faults();
        FileOsSet(nullptr);
        FileCacheConfigure(kCacheDefaultBlocks, kCacheDefaultBlockSize);
        ErrClear();
    }
    // The content is put on disk before the file is opened, so a test starts with a file of known
    // bytes. FileOpen returns the handle itself on success.
    FileHandle OpenNew(const std::string& name, const std::string& content) {
        WriteBytes(dir + name, content);
        FileHandle h = scope.New(dir + name);
        EXPECT_EQ(FileOpen(h, kFileAccessUpdate, nullptr), h);
        return h;
    }
    void RunModel(const std::string& prefix, bool scanReads = false);
    std::string dir;
    HandleScope scope;
};

// Each letter is 5 places after the one before (31 mod 26), so the text repeats every 26 bytes and
// a shifted read shows up. Neighbouring 512-byte blocks start 12 letters apart. A shorter pattern
// is a prefix of a longer one with the same seed, which some tests rely on.
std::string Pattern(std::size_t n, int seed) {
    std::string s(n, 0);
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + (i * 31 + seed) % 26);
    return s;
}

// Random reads (some of them sequential runs), writes, length changes and
// write-backs on several files at once, checked against strings. With
// scanReads, every other read takes the scan path (past the cache).
void CacheTest::RunModel(const std::string& prefix, bool scanReads) {
    ASSERT_TRUE(FileCachePresent());
    // The fixed seed gives the same sequence on each run, so the step number in a failure message
    // can be reproduced.
    std::mt19937 rng(12345);
    // Several files at once so that blocks of one file evict those of another.
    const int kFiles = 3;
    std::string model[kFiles];
    FileHandle h[kFiles];
    for (int f = 0; f < kFiles; ++f) {
        // Lengths of 3000, 3700 and 4400 bytes all end inside a block, in small and large
        // geometries alike.
        model[f] = Pattern(3000 + 700 * f, f);
        h[f] = OpenNew(prefix + std::to_string(f), model[f]);
    }
    for (int step = 0; step < 6000; ++step) {
        int f = static_cast<int>(rng() % kFiles);
        // Out of ten values, four read, four write, one changes the length and one flushes.
        int op = static_cast<int>(rng() % 10);
        std::int32_t len = static_cast<std::int32_t>(model[f].size());
        if (op < 4) {  // read
            // Starts up to 599 bytes past the end. The added 600 also keeps the divisor above zero
            // once a file has been cut to nothing.
            std::int32_t pos = static_cast<std::int32_t>(rng() % (len + 600));
            std::int32_t n = static_cast<std::int32_t>(rng() % 1500);
            FileSeek(h[f], pos, 0);
            std::string buf(static_cast<std::size_t>(n), '\0');
            // The choice depends on the step, so the follow-up reads of one step take the same
            // path as its first read.
            auto read = [&](char* into, std::int32_t size) {
                return scanReads && step % 2 == 0 ? FileReadScan(h[f], into, size)
                                                  : FileRead(h[f], into, size);
            };
            std::int32_t got = read(buf.data(), n);
            // For a length of 1000, a read of 300 at 900 should give 100 bytes, and one at 1200
            // none.
            std::int32_t want = pos >= len ? 0 : std::min(n, len - pos);
            ASSERT_EQ(got, want) << "step " << step;
            if (got > 0) {
                ASSERT_EQ(buf.substr(0, static_cast<std::size_t>(got)), model[f].substr(pos, got))
                    << "step " << step;
            }
            // The position moves by the bytes delivered, not by those asked for, and stays put
            // when the read starts past the end.
            ASSERT_EQ(FileTell(h[f]), pos + got);
            // Now and then the following bytes too, as a sequential reader would.
            for (int run = static_cast<int>(rng() % 4); got > 0 && run > 0; --run) {
                // No seek here: the read has to continue from the position the last one left, and
                // pos merely follows it for the model.
                pos += got;
                got = read(buf.data(), n);
                want = pos >= len ? 0 : std::min(n, len - pos);
                ASSERT_EQ(got, want) << "step " << step;
                if (got > 0) {
                    ASSERT_EQ(buf.substr(0, static_cast<std::size_t>(got)), model[f].substr(pos, got))
                        << "step " << step;
                }
            }
        } else if (op < 8) {  // write, sometimes past the end
            // May leave a gap of up to 1299 bytes after the old end. The size is at least 1, so an
            // empty write does not occur.
            std::int32_t pos = static_cast<std::int32_t>(rng() % (len + 1300));
            std::int32_t n = static_cast<std::int32_t>(1 + rng() % 1100);
            std::string data = Pattern(static_cast<std::size_t>(n), step);
            FileSeek(h[f], pos, 0);
            ASSERT_EQ(FileWrite(h[f], data.data(), n), n);
            // The gap must read as zeros. For a length of 1000 and 50 bytes written at 1200, the
            // model grows to 1200 with zeros, then to 1250, and then takes the data.
            if (pos > len) model[f].resize(static_cast<std::size_t>(pos), '\0');
            if (static_cast<std::size_t>(pos + n) > model[f].size())
                model[f].resize(static_cast<std::size_t>(pos + n));
            model[f].replace(static_cast<std::size_t>(pos), static_cast<std::size_t>(n), data);
        } else if (op == 8) {  // truncate or extend
            // Bytes gained by extending must be zeros, even where an earlier cut removed other
            // data, so old block contents must not reappear.
            std::int32_t to = static_cast<std::int32_t>(rng() % (len + 1500));
            ASSERT_EQ(FileSetLength(h[f], to), 0);
            model[f].resize(static_cast<std::size_t>(to), '\0');
        } else {  // write back now and then
            ASSERT_EQ(CacheFlush(h[f]), 1);
        }
        // Checked after each operation, so the reported length has to include changes that are
        // still waiting in the cache.
        ASSERT_EQ(FileGetLength(h[f]), static_cast<std::int32_t>(model[f].size())) << "step " << step;
    }
    // Closing must bring the remaining changes to disk; the final comparison is with the file
    // itself rather than with reads through the cache.
    for (int f = 0; f < kFiles; ++f) {
        ASSERT_EQ(FileClose(h[f]), 0);
        EXPECT_EQ(ReadBytes(dir + prefix + std::to_string(f)), model[f]) << f;
    }
}

TEST_F(CacheTest, RandomOperationsMatchAModel) {
    RunModel("r");
}

TEST_F(CacheTest, RandomOperationsMatchAModelInOtherGeometries) {
    // Few blocks (evictions, joined write-backs and read-ahead all the time), middling ones, the default.
    const int geometries[][2] = {
        {16, 4096}, {32, 512}, {64, 512}, {64, 1024}, {kCacheDefaultBlocks, kCacheDefaultBlockSize}};
    for (const auto& g : geometries) {
        // A failed ASSERT inside RunModel returns from that function alone and the loop goes on,
        // so the trace is needed to tell which geometry failed.
        SCOPED_TRACE(std::to_string(g[0]) + " blocks of " + std::to_string(g[1]));
        ASSERT_TRUE(FileCacheConfigure(g[0], g[1]));
        EXPECT_EQ(FileCacheBlockCount(), g[0]);
        EXPECT_EQ(FileCacheBlockSize(), g[1]);
        // The prefix holds just the block count, so the two geometries of 64 blocks share file
        // names. That works because OpenNew writes the content afresh.
        RunModel("g" + std::to_string(g[0]) + "_");
    }
}

TEST_F(CacheTest, ScanReadsMatchAModelAmongCachedChanges) {
    const int geometries[][2] = {{16, 512}, {64, 1024}, {kCacheDefaultBlocks, kCacheDefaultBlockSize}};
    for (const auto& g : geometries) {
        SCOPED_TRACE(std::to_string(g[0]) + " blocks of " + std::to_string(g[1]));
        ASSERT_TRUE(FileCacheConfigure(g[0], g[1]));
        RunModel("s" + std::to_string(g[0]) + "_", true);
    }
}

TEST_F(CacheTest, ScanReadsLeaveTheCacheAsItWas) {
    ASSERT_TRUE(FileCacheConfigure(64, 512));
    // 153677 bytes against a cache of 32 KB: the file could not fit even if the scan did use the
    // cache.
    std::string content = Pattern(300 * 512 + 77, 6);
    FileHandle h = OpenNew("scan", content);
    // One changed block in the middle, still only in the cache.
    FileSeek(h, 100 * 512 + 3, 0);
    ASSERT_EQ(FileWrite(h, "CHANGED", 7), 7);
    content.replace(100 * 512 + 3, 7, "CHANGED");
    ASSERT_EQ(CacheBlockCountOf(h), 1);
    FileSeek(h, 0, 0);
    // Taken after the write, so reads made for opening and for changing block 100 are left out.
    int readsBefore = gFaults.reads;
    std::string got;
    std::vector<char> buf(64 * 1024);
    // At 64 KB a call the content comes in three pieces, and a fourth call returns 0 and ends the
    // loop.
    for (std::int32_t n; (n = FileReadScan(h, buf.data(), static_cast<std::int32_t>(buf.size()))) > 0;)
        got.append(buf.data(), static_cast<std::size_t>(n));
    // The disk still has the old bytes of block 100 at this point, so the match shows that the
    // scan took the change from the cache.
    EXPECT_EQ(got, content);
    EXPECT_EQ(FileTell(h), static_cast<std::int32_t>(content.size()));
    // Nothing was taken into the cache, and the changed block is still waiting there.
    EXPECT_EQ(CacheBlockCountOf(h), 1);
    EXPECT_EQ(CacheIsDirty(h, 100), 1);
    // Large transfers: a handful for 150 KB, not one a block.
    EXPECT_LE(gFaults.reads - readsBefore, 8);
    // At and past the end: nothing, the position kept.
    EXPECT_EQ(FileReadScan(h, buf.data(), 10), 0);
    EXPECT_EQ(FileTell(h), static_cast<std::int32_t>(content.size()));
    ASSERT_EQ(FileClose(h), 0);
    EXPECT_EQ(ReadBytes(dir + "scan"), content);
}

TEST_F(CacheTest, SequentialReadsAreReadAhead) {
    ASSERT_TRUE(FileCacheConfigure(1024, 512));
    std::string content = Pattern(200 * 512 + 100, 4);
    FileHandle h = OpenNew("seq", content);
    int readsBefore = gFaults.reads;
    std::string got;
    char buf[100];
    // 100 does not divide 512, so some of these reads span two blocks, and the last data ends
    // exactly at the end of the file.
    for (std::int32_t n; (n = FileRead(h, buf, sizeof buf)) > 0;)
        got.append(buf, static_cast<std::size_t>(n));
    EXPECT_EQ(got, content);
    // 64 KB a transfer once the reader is seen to go on: a handful, not one a block.
    EXPECT_LE(gFaults.reads - readsBefore, 8);
    // Random reads take one block each.
    readsBefore = gFaults.reads;
    // Without this the blocks below would be answered from memory and no read would be counted.
    CacheDropFile(h);
    // No block follows the one before it, so the reader does not look sequential.
    for (std::int32_t block : {150, 20, 90}) {
        FileSeek(h, block * 512, 0);
        ASSERT_EQ(FileRead(h, buf, 10), 10);
        EXPECT_EQ(std::string(buf, 10), content.substr(static_cast<std::size_t>(block) * 512, 10));
    }
    EXPECT_EQ(gFaults.reads - readsBefore, 3);
}

TEST_F(CacheTest, AFailedReadAheadFallsBackToOneBlock) {
    ASSERT_TRUE(FileCacheConfigure(1024, 512));
    std::string content = Pattern(40 * 512, 5);
    FileHandle h = OpenNew("ra", content);
    char buf[512];
    ASSERT_EQ(FileRead(h, buf, 512), 512);
    gFaults.failReads = 1;  // the read-ahead of block 1 fails; the single read after it does not
    ASSERT_EQ(FileRead(h, buf, 512), 512);
    EXPECT_EQ(std::string(buf, 512), content.substr(512, 512));
    // -1 means the block is not cached: the failed transfer left nothing behind for block 2, and
    // the fallback fetched block 1 alone.
    EXPECT_EQ(CacheValidLength(h, 2), -1);
    ASSERT_EQ(FileRead(h, buf, 512), 512);
    EXPECT_EQ(std::string(buf, 512), content.substr(1024, 512));
}

TEST_F(CacheTest, ReadAcrossABlockBoundaryAndAtTheEnd) {
    std::string content = Pattern(1000, 3);
    FileHandle h = OpenNew("b", content);
    char buf[16] = {};
    // Bytes 508 to 511 come from block 0 and the other six from block 1.
    FileSeek(h, 508, 0);
    EXPECT_EQ(FileRead(h, buf, 10), 10);
    EXPECT_EQ(std::string(buf, 10), content.substr(508, 10));
    FileSeek(h, 1000, 0);
    EXPECT_EQ(FileRead(h, buf, 10), 0);
    EXPECT_EQ(FileTell(h), 1000);
    FileSeek(h, 4000, 0);
    EXPECT_EQ(FileRead(h, buf, 10), 0);
    // A position past the end is kept as it is, not pulled back to the length of 1000.
    EXPECT_EQ(FileTell(h), 4000);
    FileClose(h);
}

TEST_F(CacheTest, WholeBlockWriteAtTheEndExtendsTheFile) {
    FileHandle h = OpenNew("w", Pattern(1024, 1));
    std::string block = Pattern(512, 9);
    FileSeek(h, 1024, 0);
    int readsBefore = gFaults.writes;
    // The block starts exactly at the old end, so there are no old bytes to merge. The length on
    // disk grows now while the data waits in the cache until the close.
    EXPECT_EQ(FileWrite(h, block.data(), 512), 512);
    EXPECT_EQ(FileGetLength(h), 1536);
    EXPECT_EQ(ReadBytes(dir + "w").size(), 1536u);  // extended at once, zero-filled
    EXPECT_TRUE(CacheIsDirty(h, 2));
    (void)readsBefore;
    FileClose(h);
    EXPECT_EQ(ReadBytes(dir + "w"), Pattern(1024, 1) + block);
}

TEST_F(CacheTest, SmallWriteAcrossTheEndStaysInTheCache) {
    FileHandle h = OpenNew("s", Pattern(1024, 1));
    FileSeek(h, 1020, 0);
    EXPECT_EQ(FileWrite(h, "0123456789", 10), 10);
    EXPECT_EQ(FileGetLength(h), 1030);
    // Four of the ten bytes fill up block 1 and six begin block 2, whose valid length is therefore
    // 6.
    EXPECT_EQ(CacheValidLength(h, 2), 6);
    EXPECT_EQ(ReadBytes(dir + "s").size(), 1024u);  // not extended yet
    ASSERT_EQ(CacheFlush(h), 1);
    EXPECT_EQ(ReadBytes(dir + "s"), Pattern(1020, 1) + "0123456789");
    FileClose(h);
}

TEST_F(CacheTest, SetLengthToZeroKeepsBlockZeroOnly) {
    FileHandle h = OpenNew("z", Pattern(2000, 1));
    char buf[2000];
    FileRead(h, buf, 2000);
    // 2000 bytes take three full blocks and one of 464 bytes.
    EXPECT_EQ(CacheBlockCountOf(h), 4);
    EXPECT_EQ(FileSetLength(h, 0), 0);
    EXPECT_EQ(CacheBlockCountOf(h), 1);
    // Block 0 stays cached with no valid bytes, so the read below must give 0 and not the old
    // content.
    EXPECT_EQ(CacheValidLength(h, 0), 0);
    FileSeek(h, 0, 0);
    EXPECT_EQ(FileRead(h, buf, 10), 0);
    FileClose(h);
    EXPECT_EQ(ReadBytes(dir + "z"), "");
}

TEST_F(CacheTest, EvictingADirtyBlockWritesBackAllBlocksOfItsFile) {
    FileHandle a = OpenNew("a", Pattern(4 * 512, 1));
    FileHandle b = OpenNew("b", Pattern(kCacheBlockCount * 512 + 512, 2));
    // Written out of order and with block 1 left out, so the write-back must cope with blocks that
    // are neither sorted nor adjacent.
    for (int blk : {3, 0, 2}) {
        FileSeek(a, blk * 512 + 10, 0);
        ASSERT_EQ(FileWrite(a, "XY", 2), 2);
    }
    EXPECT_TRUE(CacheIsDirty(a, 0));
    // Touch 400 other blocks: a's blocks are the least recently used.
    std::string buf(512, '\0');
    for (int i = 0; i < kCacheBlockCount; ++i) {
        FileSeek(b, i * 512, 0);
        ASSERT_EQ(FileRead(b, buf.data(), 512), 512);
    }
    EXPECT_EQ(CacheBlockCountOf(a), 0);
    // Read before the file is closed, so the changes can have got there through the eviction
    // alone.
    std::string on = ReadBytes(dir + "a");
    for (int blk : {0, 2, 3}) EXPECT_EQ(on.substr(blk * 512 + 10, 2), "XY") << blk;
    FileClose(a);
    FileClose(b);
}

TEST_F(CacheTest, FailedReadIsNotTheEndOfTheFile) {
    FileHandle h = OpenNew("fr", Pattern(3000, 4));
    FileCloseNow(h);
    ASSERT_EQ(FileOpen(h, kFileAccessRead, nullptr), h);
    // The read below has to go to the disk to meet the injected fault.
    CacheDropFile(h);
    gFaults.failReads = 1;
    char buf[100];
    FileSeek(h, 600, 0);
    // The answer must be -1, because 0 would tell the caller that the file ends here.
    EXPECT_EQ(FileRead(h, buf, 100), -1);
    EXPECT_EQ(CacheValidLength(h, 1), -1);  // no block left behind
    FileSeek(h, 600, 0);
    EXPECT_EQ(FileRead(h, buf, 100), 100);
    EXPECT_EQ(std::string(buf, 100), Pattern(3000, 4).substr(600, 100));
    FileClose(h);
}

TEST_F(CacheTest, WriteIntoAGapNeverShowsBytesOfAnotherFile) {
    // Fill the cache with blocks of a file full of 'S'.
    FileHandle other = OpenNew("other", std::string(kCacheBlockCount * 512, 'S'));
    std::string buf(512, '\0');
    for (int i = 0; i < kCacheBlockCount; ++i) {
        FileSeek(other, i * 512, 0);
        FileRead(other, buf.data(), 512);
    }
    FileHandle h = OpenNew("gap", "");
    // Leaves a gap from 0 to 699 in an empty file: block 0 is untouched and the data starts 188
    // bytes into block 1. Buffers reused from the other file would show an S there if they were
    // not cleared.
    FileSeek(h, 700, 0);
    ASSERT_EQ(FileWrite(h, "end", 3), 3);
    FileSeek(h, 100, 0);
    ASSERT_EQ(FileWrite(h, "mid", 3), 3);
    std::string expect(703, '\0');
    expect.replace(700, 3, "end");
    expect.replace(100, 3, "mid");
    // The Q filling exposes bytes that FileRead counts as read but does not set.
    std::string got(703, 'Q');
    FileSeek(h, 0, 0);
    ASSERT_EQ(FileRead(h, got.data(), 703), 703);
    EXPECT_EQ(got, expect);
    FileClose(h);
    EXPECT_EQ(ReadBytes(dir + "gap"), expect);
    FileClose(other);
}

TEST_F(CacheTest, FailedWriteBackIsReportedAndKeptDirty) {
    FileHandle h = OpenNew("wb", Pattern(1000, 5));
    FileSeek(h, 10, 0);
    ASSERT_EQ(FileWrite(h, "CHANGED", 7), 7);
    // Large enough to outlast the attempts made below; the test ends the fault itself by setting
    // the count back to 0.
    gFaults.failWrites = 1000;
    EXPECT_EQ(FileClose(h), -1);
    EXPECT_EQ(OrvTestQueuedIds(), "19701");
    EXPECT_TRUE(CacheIsDirty(h, 0));
    // The file has to stay open after the failed close, since a later try still needs it to write
    // the kept block.
    EXPECT_TRUE(FileIsPhysicallyOpen(h));
    EXPECT_EQ(ReadBytes(dir + "wb"), Pattern(1000, 5));
    // Blocks of other files can still be cached while this one cannot be written.
    FileHandle r = OpenNew("other", Pattern(kCacheBlockCount * 512, 6));
    std::string buf(512, '\0');
    // As many blocks as the cache holds, with one place taken by the block that cannot be written,
    // so these blocks have to replace one another.
    for (int i = 0; i < kCacheBlockCount; ++i) {
        FileSeek(r, i * 512, 0);
        ASSERT_EQ(FileRead(r, buf.data(), 512), 512);
    }
    EXPECT_TRUE(CacheIsDirty(h, 0));
    gFaults.failWrites = 0;
    FileCloseIdle();  // the next try succeeds
    EXPECT_FALSE(FileIsPhysicallyOpen(h));
    std::string expect = Pattern(1000, 5);
    expect.replace(10, 7, "CHANGED");
    EXPECT_EQ(ReadBytes(dir + "wb"), expect);
    FileClose(r);
}

TEST_F(CacheTest, ReleasingAFileWhoseChangesCannotBeWrittenSaysSo) {
    FileHandle h = OpenNew("lost", Pattern(600, 1));
    FileSeek(h, 0, 0);
    ASSERT_EQ(FileWrite(h, "new", 3), 3);
    gFaults.failWrites = 1000;
    // The release goes through and the cached blocks are dropped although the write-back failed.
    // The queued error is what tells the caller that the change is lost.
    EXPECT_EQ(FileRelease(h), 1);
    EXPECT_EQ(OrvTestQueuedIds(), "19704");
    EXPECT_EQ(CacheBlockCountOf(h), 0);
}

TEST_F(CacheTest, FailedExtensionKeepsTheKnownLength) {
    FileHandle h = OpenNew("ext", Pattern(100, 1));
    // A local table, so the shared one must be set again before this goes out of scope, and before
    // the file is closed.
    FileOsVfs noGrow = kFaultyReadWrite;
    noGrow.truncate = [](int, std::int64_t) {
        errno = EFBIG;
        return -1;
    };
    FileOsSet(&noGrow);
    FileSeek(h, 2000, 0);
    // Writing at 2000 needs the file extended first. When that fails the write must fail as a
    // whole, and the length must not move to a size the disk does not have.
    EXPECT_EQ(FileWrite(h, "far", 3), -1);
    EXPECT_EQ(FileGetLength(h), 100);
    EXPECT_EQ(FileSetLength(h, 5000), -1);
    EXPECT_EQ(FileGetLength(h), 100);
    FileOsSet(&kFaultyReadWrite);
    FileClose(h);
}

TEST_F(CacheTest, ShortTransfersAreCompleted) {
    gFaults.shortWrites = true;
    gFaults.shortReads = true;
    std::string content = Pattern(1500, 7);
    FileHandle h = OpenNew("short", content);
    std::string data = Pattern(900, 8);
    FileSeek(h, 800, 0);
    // Covers bytes 800 to 1699, so the file grows from 1500 to 1700. The write-back then proceeds
    // 7 bytes at a time.
    ASSERT_EQ(FileWrite(h, data.data(), 900), 900);
    ASSERT_EQ(FileClose(h), 0);
    content.resize(1700);
    content.replace(800, 900, data);
    EXPECT_EQ(ReadBytes(dir + "short"), content);
    ASSERT_EQ(FileOpen(h, kFileAccessRead, nullptr), h);
    // Forces the final check through reads of 5 bytes, not blocks left over from the writing.
    CacheDropFile(h);
    std::string back(1700, '\0');
    EXPECT_EQ(FileRead(h, back.data(), 1700), 1700);
    EXPECT_EQ(back, content);
    FileClose(h);
}

TEST_F(CacheTest, The401stBlockReusesTheLeastRecentlyUsed) {
    FileHandle h = OpenNew("lru", Pattern((kCacheBlockCount + 1) * 512, 1));
    char c;
    // Touches blocks 0 to 400 in order, one more than fits. Just block 0, the oldest, should make
    // way, and block 1 must still be there.
    for (int i = 0; i <= kCacheBlockCount; ++i) {
        FileSeek(h, i * 512, 0);
        FileRead(h, &c, 1);
    }
    EXPECT_EQ(CacheValidLength(h, 0), -1);
    EXPECT_EQ(CacheValidLength(h, 1), 512);
    EXPECT_EQ(CacheValidLength(h, kCacheBlockCount), 512);
    FileClose(h);
}
}  // namespace
