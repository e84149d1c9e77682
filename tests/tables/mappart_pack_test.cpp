// Packing and renaming a map part with its .ID file.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "coordsys/coordsys.h"
#include "core/path.h"
#include "core/progress.h"
#include "geometry/mapobject.h"
#include "tables/idfile.h"
#include "tables/mappart.h"
#include "tables/tablerec.h"
#include "tests/support/tablefactory.h"
#include "tests/tables/mapfile_testutil.h"

namespace {

// The names are sorted because readdir promises no order, so two listings can be compared
// directly. A folder that cannot be opened gives an empty list.
std::vector<std::string> FolderEntries(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d)) names.push_back(e->d_name);
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string PathOf(FileHandle h) {
    char p[kPathSize] = {};
    FileGetPath(h, p);
    return p;
}

// Rectangles of different rows never overlap and x1 alone tells the row: row 3 spans 300 to 350
// and row 4 starts at 400.
IntRect RowRect(std::int32_t row) {
    return IntRect{row * 100, 0, row * 100 + 50, 50};
}

// Stores 400 rectangles, deletes those of the odd rows and closes the part again, so a test starts
// with 200 live objects and a file that has room to shrink. The part stays initialised while
// closed, which lets the tests ask its handles for paths and lengths.
class PackedPart : public ::testing::Test {
  protected:
    void SetUp() override {
        ErrClear();
        CSysDefaultLonLat(&cs_);
        base_ = BaseTableMinNew("PACK_T");
        base_->file.rowCount = kRows;
        ASSERT_TRUE(MapPartInit(&part_, kStorageMapFile, base_, -1, &cs_, 1, 1)) << ErrorText();
        ASSERT_TRUE(MapPartOpen(&part_, kFileAccessUpdate)) << ErrorText();
        MapPartWriteContext ctx{};
        MapPartWriteBegin(&ctx, &part_);
        for (std::int32_t r = 1; r <= kRows; ++r) {
            OwnedObj o;
            ASSERT_TRUE(ObjSetKind(o.o, kObjRect, 0));
            o->bounds = RowRect(r);
            ASSERT_TRUE(MapPartStoreObject(&ctx, &part_, o.o, r, -1)) << ErrorText();
        }
        for (std::int32_t r = 1; r <= kRows; r += 2) ASSERT_TRUE(MapPartDeleteObject(&ctx, &part_, r));
        MapPartWriteEnd(&ctx, &part_);
        ASSERT_TRUE(MapPartClose(&part_));
    }
    void TearDown() override {
        MapPartTeardown(&part_);
        BaseTableMinFree(base_);
    }
    // Every even row has its object, every odd row none.
    void ExpectRows() {
        // Opens and closes the part itself, so it must be called while the part is closed. A
        // failed assertion leaves only this helper, not the calling test.
        ASSERT_TRUE(MapPartOpen(&part_, kFileAccessRead)) << ErrorText();
        MapPartScan scan;
        ASSERT_TRUE(MapPartScanOpen(&scan, &part_));
        for (std::int32_t r = 1; r <= kRows; ++r) {
            OwnedObj o;
            bool live = r % 2 == 0;
            EXPECT_EQ(live ? 1 : 0, MapPartScanFetch(&scan, r, 1, o.o)) << "row " << r;
            if (live) {
                EXPECT_EQ(RowRect(r).x1, o->bounds.x1) << "row " << r;
            }
        }
        MapPartScanClose(&scan);
        MapPartClose(&part_);
    }
    // Asked for again at each use instead of being kept in a variable, so the tests follow
    // whatever file the part holds after a pack or rename.
    FileHandle MapHandle() { return MapPartStorageOf(&part_)->map.file; }
    static constexpr std::int32_t kRows = 400;
    CoordSysRec cs_;
    BaseTableRec* base_ = nullptr;
    MapPartRec part_{};
};

TEST_F(PackedPart, PackShrinksTheFileAndKeepsEveryRowsObject) {
    std::string folder = PathOf(MapHandle());
    folder = folder.substr(0, folder.rfind('/'));
    auto entriesBefore = FolderEntries(folder);
    std::int32_t before = FileGetLength(MapHandle());
    struct stat idBefore {
    }, idAfter{};
    // The inode number belongs to the file and not to its name: it survives writes in place but
    // changes when another file takes over the name.
    ASSERT_EQ(0, stat(PathOf(part_.idFile).c_str(), &idBefore));
    ASSERT_TRUE(MapPartPack(&part_)) << ErrorText();
    EXPECT_LT(FileGetLength(MapHandle()), before);
    // The .ID was replaced by a complete new file, not patched in place.
    ASSERT_EQ(0, stat(PathOf(part_.idFile).c_str(), &idAfter));
    EXPECT_NE(idBefore.st_ino, idAfter.st_ino);
    ExpectRows();
    EXPECT_EQ(entriesBefore, FolderEntries(folder));  // no temporary file left behind
    // A second pack over the packed files changes nothing that can be read.
    ASSERT_TRUE(MapPartPack(&part_)) << ErrorText();
    ExpectRows();
}

TEST_F(PackedPart, FailedPackLeavesFilesAndRowsAsTheyWere) {
    std::string folder = PathOf(MapHandle());
    folder = folder.substr(0, folder.rfind('/'));
    auto entriesBefore = FolderEntries(folder);
    std::int32_t before = FileGetLength(MapHandle());
    // Counters that disagree with the records make the pack refuse.
    part_.counterC += 1;
    EXPECT_FALSE(MapPartPack(&part_));
    EXPECT_EQ(1666, ErrFirstCode());
    ErrClear();
    // The counter is put back before the rows are read, so ExpectRows runs on the same state as
    // before the refused pack.
    part_.counterC -= 1;
    EXPECT_EQ(before, FileGetLength(MapHandle()));
    EXPECT_EQ(entriesBefore, FolderEntries(folder));
    ExpectRows();
}

// Cancelling the progress of a pack fails it and leaves the files alone.
TEST_F(PackedPart, CancelledPackLeavesFilesAsTheyWere) {
    std::int32_t before = FileGetLength(MapHandle());
    // The poll answers 1 for any task, so the pack is cancelled the first time it asks.
    ProgressSetCancelPoll([](ProgressTask*) -> Flag16 { return 1; });
    EXPECT_FALSE(MapPartPack(&part_));
    // The poll is set globally; left in place it would also cancel the pack further down, which
    // has to succeed.
    ProgressSetCancelPoll(nullptr);
    EXPECT_TRUE(ErrIsQueued(1285));
    EXPECT_TRUE(ErrIsQueued(1666));
    ErrClear();
    EXPECT_EQ(before, FileGetLength(MapHandle()));
    ExpectRows();
    // The same part packs normally after the cancelled attempt, so the failure left no state
    // behind that blocks a retry.
    ASSERT_TRUE(MapPartPack(&part_)) << ErrorText();
    ExpectRows();
}

TEST_F(PackedPart, RenameMovesBothFilesAndUndoesTheIdMoveOnFailure) {
    std::string oldMap = PathOf(MapHandle()), oldId = PathOf(part_.idFile);
    // The target is a stem without extension; the rename gives each of the two files its own
    // ending.
    std::string target = OrvTestTempDir() + "/packmoved";
    ASSERT_TRUE(MapPartRename(&part_, target.c_str())) << ErrorText();
    std::string newMap = PathOf(MapHandle()), newId = PathOf(part_.idFile);
    // Searching backwards from position 0 can match only at the start, so this checks that the new
    // path begins with the target.
    EXPECT_EQ(0, newMap.rfind(target, 0)) << newMap;
    EXPECT_EQ(0, newId.rfind(target, 0)) << newId;
    EXPECT_NE(newMap, newId);
    EXPECT_EQ(0, PathAccess(newMap.c_str(), 0));
    EXPECT_EQ(0, PathAccess(newId.c_str(), 0));
    EXPECT_NE(0, PathAccess(oldMap.c_str(), 0));
    EXPECT_NE(0, PathAccess(oldId.c_str(), 0));
    ExpectRows();

    // A file already at the map file's new place: the map cannot move, the .ID comes back.
    std::string blocked = OrvTestTempDir() + "/packblocked";
    // The ending is cut from the path the rename produced, so the blocking file gets exactly the
    // name the map would take, in whatever spelling the part uses.
    std::string blockedMap = blocked + newMap.substr(target.size());
    std::FILE* f = std::fopen(blockedMap.c_str(), "wb");
    ASSERT_NE(nullptr, f);
    std::fclose(f);
    EXPECT_FALSE(MapPartRename(&part_, blocked.c_str()));
    ErrClear();
    // Both handles must still name the places of the first, successful rename, and no .ID may
    // remain under the blocked stem.
    EXPECT_EQ(newId, PathOf(part_.idFile));
    EXPECT_EQ(newMap, PathOf(MapHandle()));
    EXPECT_EQ(0, PathAccess(newId.c_str(), 0));
    EXPECT_NE(0, PathAccess((blocked + newId.substr(target.size())).c_str(), 0));
    ExpectRows();
    std::remove(blockedMap.c_str());
}

// Object blocks (type 2) in a map file, counted block by block.
int ObjectBlocks(MapFileState* mf) {
    int bs = mf->header.blockSize, n = 0;
    std::vector<unsigned char> b(static_cast<std::size_t>(bs));
    std::int32_t length = FileGetLength(mf->file);
    // The start is rounded up to a whole block: a minimum of 700 with blocks of 512 bytes would
    // give 1024. A partial block at the end of the file is not read.
    for (std::int32_t pos = (kMapFirstBlockMin + bs - 1) / bs * bs; pos + bs <= length; pos += bs)
        if (MapBlockRead(mf, pos, b.data()) && GetI16(b.data()) == kBlockObjects) ++n;
    return n;
}

// A few thousand objects in clusters, stored in random order: after the pack
// every row reaches its own object through the new .ID, with fewer object
// blocks than the inserts needed.
TEST(MapPartPackClusters, RowsKeepTheirObjectsInFewerBlocks) {
    ErrClear();
    CoordSysRec cs;
    CSysDefaultLonLat(&cs);
    const std::int32_t rows = 2500;
    BaseTableRec* base = BaseTableMinNew("PACK_CLUSTERS");
    base->file.rowCount = rows;
    MapPartRec part{};
    ASSERT_TRUE(MapPartInit(&part, kStorageMapFile, base, -1, &cs, 1, 1)) << ErrorText();
    ASSERT_TRUE(MapPartOpen(&part, kFileAccessUpdate)) << ErrorText();
    // The fixed seed makes a failure repeatable with the same library.
    std::mt19937 rng(77);
    // Centres spread over 100 million units while the members of a cluster stay within 20000 of
    // theirs, so objects of one cluster lie close together and clusters mostly far apart.
    std::uniform_int_distribution<std::int32_t> centre(-50000000, 50000000), spread(-20000, 20000);
    std::vector<IntPoint> clusters;
    for (int i = 0; i < 25; ++i) clusters.push_back(IntPoint{centre(rng), centre(rng)});
    std::uniform_int_distribution<int> pick(0, 24);
    // One element more than there are rows, so a row id indexes it directly and element 0 stays
    // unused.
    std::vector<IntRect> truth(static_cast<std::size_t>(rows) + 1);
    MapPartWriteContext ctx{};
    MapPartWriteBegin(&ctx, &part);
    for (std::int32_t r = 1; r <= rows; ++r) {
        // Consecutive rows usually fall into different clusters, so the insert order says little
        // about where objects lie.
        const IntPoint& c = clusters[static_cast<std::size_t>(pick(rng))];
        std::int32_t x = c.x + spread(rng), y = c.y + spread(rng);
        OwnedObj o;
        ASSERT_TRUE(ObjSetKind(o.o, kObjRect, 0));
        // Sizes vary with the row, 100 to 399 wide and 100 to 299 high: row 301 is 101 wide and
        // 201 high.
        o->bounds = IntRect{x, y, x + 100 + r % 300, y + 100 + r % 200};
        truth[static_cast<std::size_t>(r)] = o->bounds;
        ASSERT_TRUE(MapPartStoreObject(&ctx, &part, o.o, r, -1)) << ErrorText();
    }
    MapPartWriteEnd(&ctx, &part);
    // Counted before the close, because the blocks are read through the open map file; the count
    // after the pack needs the part opened again.
    int blocksBefore = ObjectBlocks(&MapPartStorageOf(&part)->map);
    ASSERT_TRUE(MapPartClose(&part));

    ASSERT_TRUE(MapPartPack(&part)) << ErrorText();
    ASSERT_TRUE(MapPartOpen(&part, kFileAccessRead)) << ErrorText();
    int blocksAfter = ObjectBlocks(&MapPartStorageOf(&part)->map);
    // Compares in whole numbers that less than nine tenths of the blocks remain: from 100 blocks
    // at most 89 may be left.
    EXPECT_LT(blocksAfter * 10, blocksBefore * 9) << "before " << blocksBefore << ", after " << blocksAfter;
    MapPartScan scan;
    ASSERT_TRUE(MapPartScanOpen(&scan, &part));
    for (std::int32_t r = 1; r <= rows; ++r) {
        OwnedObj o;
        ASSERT_EQ(1, MapPartScanFetch(&scan, r, 1, o.o)) << "row " << r;
        const IntRect& t = truth[static_cast<std::size_t>(r)];
        // The row id comes back with the object, so a .ID entry that leads to another row's record
        // is caught even if the rectangles were alike.
        EXPECT_EQ(r, o->rowId);
        EXPECT_TRUE(o->bounds.x1 == t.x1 && o->bounds.y1 == t.y1 && o->bounds.x2 == t.x2 &&
                    o->bounds.y2 == t.y2)
            << "row " << r;
    }
    MapPartScanClose(&scan);
    MapPartClose(&part);
    MapPartTeardown(&part);
    BaseTableMinFree(base);
    EXPECT_EQ(0, ErrCount());
}

}  // namespace
