// Damaged map files holding frames and counted arrays: every read either
// succeeds or reports, and never reads or writes outside its buffers (the
// memory checkers watch this test).
#include <cstdint>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "coordsys/coordsys.h"
#include "tables/mappart.h"
#include "tables/tablerec.h"
#include "tests/tables/mapfile_testutil.h"

namespace {

// A path that cannot be opened gives an empty vector, because an iterator over a failed stream is
// already at its end. The test relies on this to tell which spelling of the extension exists.
std::vector<char> ReadFileChars(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Truncation matters for the shortened files: without it the tail of the longer file could stay
// behind.
void WriteFileChars(const std::string& path, const std::vector<char>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void Fill(MapObject* o, ObjectKind kind, int count, IntRect r) {
    ASSERT_TRUE(ObjSetKind(o, kind, 0));
    o->bounds = r;
    if (kind == kObjFrame) {
        std::strncpy(o->u.frame.windowTitle, "Harbour", sizeof o->u.frame.windowTitle - 1);
        return;
    }
    o->u.array.count = static_cast<std::uint8_t>(count);
    int element = kind == kObjArray12 ? 12 : 24;
    void* p = nullptr;
    ASSERT_TRUE(ObjDataAlloc(static_cast<std::uint32_t>(count * element), &o->data, &p, 0));
    auto* d = static_cast<unsigned char*>(p);
    // A pattern that wraps at 256, so neighbouring bytes differ. Nine elements of kind 12 take 108
    // bytes, 120 of kind 24 take 2880.
    for (int i = 0; i < count * element; ++i) d[i] = static_cast<unsigned char>(i * 7);
}

// Opens the map file, fetches each row and scans it all; what fails is
// reported. Gives the number of rows fetched.
int ReadEverything(BaseTableRec* owner) {
    int fetched = 0;
    MapPartRec part{};
    if (MapPartInitOpen(&part, kStorageMapFile, owner, 1) && MapPartOpen(&part, kFileAccessRead)) {
        MapPartScan scan;
        if (MapPartScanOpen(&scan, &part)) {
            for (int row = 1; row <= 3; ++row) {
                OwnedObj o;
                if (MapPartScanFetch(&scan, row, 1, o.o)) ++fetched;
            }
            OwnedObj o;
            // Damaged links could make a scan go round for ever, so it stops after 100 objects.
            for (int guard = 0; guard < 100 && MapPartScanNext(&scan, 1, o.o, nullptr); ++guard) {
            }
            MapPartScanClose(&scan);
        }
        MapPartClose(&part);
    }
    // Runs whether or not the opening worked, and the errors are cleared afterwards so that one
    // damaged round leaves none for the next.
    MapPartTeardown(&part);
    ErrClear();
    return fetched;
}

}  // namespace

TEST(MapFileFrameDamage, FramesAndArraysInADamagedFileAreReadSafely) {
    std::string base = OrvTestTempDir() + "/damaged_frames";
    BaseTableRec owner{};
    ASSERT_NO_FATAL_FAILURE(MapOwnerInit(&owner, base, 3));
    CoordSysRec cs;
    CSysDefaultLonLat(&cs);
    OwnedObj frame, small, big;
    Fill(frame.o, kObjFrame, 0, IntRect{10, 10, 20, 20});
    Fill(small.o, kObjArray12, 9, IntRect{30, 30, 40, 40});
    Fill(big.o, kObjArray24, 120, IntRect{-50, -50, -40, -40});
    const MapObject* objects[3] = {frame.o, small.o, big.o};
    ASSERT_NO_FATAL_FAILURE(MapPartStoreAll(&owner, &cs, objects, 3));
    std::string mapPath = base + ".map";
    // The extension may be written in either case, so the lower case is tried first and an empty
    // result leads to the upper case.
    std::vector<char> good = ReadFileChars(mapPath);
    if (good.empty()) {
        mapPath = base + ".MAP";
        good = ReadFileChars(mapPath);
    }
    ASSERT_GT(good.size(), 1024u);
    // Swaps the three letters of the extension for the two of the other file in the same case:
    // "damaged_frames.map" gives "damaged_frames.id".
    std::string idPath = mapPath.substr(0, mapPath.size() - 3) + (mapPath.back() == 'p' ? "id" : "ID");
    std::vector<char> goodId = ReadFileChars(idPath);

    // The control run: the undamaged file must give its three rows, or the rounds below would
    // prove nothing.
    ASSERT_EQ(3, ReadEverything(&owner));
    std::mt19937 rng(1234);
    // The seed is fixed, so a failing round can be run again. Damage starts at byte 512, which
    // leaves the first 512 bytes intact.
    std::uniform_int_distribution<std::size_t> at(512, good.size() - 1);
    for (int round = 0; round < 150; ++round) {
        SCOPED_TRACE(round);
        std::vector<char> bad = good;
        // One to four bytes are overwritten: round 0 changes one, round 3 up to four, as a
        // position may be drawn twice.
        for (int k = 0; k < 1 + round % 4; ++k) bad[at(rng)] = static_cast<char>(rng());
        WriteFileChars(mapPath, bad);
        // The count is ignored, since a damaged file may give any number of rows.
        ReadEverything(&owner);
    }
    // Lengths run 512, 609, 706 and so on. 97 shares no factor with 512, so the cuts fall at
    // changing places within a 512-byte stretch.
    for (std::size_t cut = 512; cut < good.size(); cut += 97) {
        SCOPED_TRACE(cut);
        WriteFileChars(mapPath,
                       std::vector<char>(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(cut)));
        ReadEverything(&owner);
    }
    WriteFileChars(mapPath, good);
    WriteFileChars(idPath, goodId);
    FileRelease(owner.definition);
}
