// The block container's reading and its changes in memory, on the cases the
// format's rules decide: new stores, refused headers, upgrades, ranges over
// chunk boundaries, strand tables that grow, ids that are taken again, and
// space given back at the end.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "handlers/include/rasterhandler.h"
#include "handlers/photo/ph_error.h"
#include "handlers/photo/ph_host.h"
#include "handlers/photo/ph_store.h"
#include "tests/photo/photowriter.h"

namespace {

// Collects the text of the boxes in order. It is a global because the host takes a plain function
// pointer, which leaves CaptureBox no object to write to.
std::vector<std::string> gBoxes;

std::int32_t CaptureBox(const char* text, const char*, std::int32_t style) {
    gBoxes.push_back(text);
    return style == 1 ? 1 : 1;
}

// The handler's boxes, kept for the test.
struct Boxes {
    Boxes() {
        gBoxes.clear();
        // Static, so the pointer given to SetHost still points at a live object once the
        // constructor has returned. The first field holds the struct's own size.
        static const RasterHandlerHost host{sizeof(RasterHandlerHost), &CaptureBox, nullptr, nullptr,
                                            nullptr};
        photo::SetHost(&host);
        photo::ErOpen(ORV_PHOTO_LIB_DIR "/photohandler.erm", photo::kErrMessageStamp);
    }
    // Withdraws the host, so that a later test without a Boxes of its own adds nothing to gBoxes.
    ~Boxes() { photo::SetHost(nullptr); }
    std::string All() const {
        std::string s;
        for (const std::string& b : gBoxes) s += b + "\n";
        return s;
    }
    bool Has(const std::string& part) const { return All().find(part) != std::string::npos; }
};

// The absolute path is returned because tests look for it inside the box texts. A failed save is
// recorded but does not stop the test here.
std::string Save(const std::string& name, const phw::Bytes& bytes) {
    const std::string path = std::filesystem::absolute(name).string();
    EXPECT_TRUE(phw::SaveFile(path, bytes));
    return path;
}

// Strand 0 with 4-byte records: 16 bytes make 4 records, and at 2 records a chunk they fill two
// chunks of 8 bytes. Record 1 ends the first chunk and record 2 begins the second.
phw::StoreSpec TwoChunks() {
    phw::StoreSpec spec;
    phw::StrandSpec s{0, 4};
    s.data.assign(16, 7);
    s.chunkRecords = 2;
    spec.strands.push_back(s);
    return spec;
}

}  // namespace

TEST(PhotoStore, ANewStoreWithoutANameHoldsNoStrands) {
    photo::CStore store;
    EXPECT_EQ(store.Open(nullptr, nullptr, nullptr, 0), 1);
    EXPECT_EQ(store.HeaderI32(photo::kHdrLen), 412);
    EXPECT_EQ(store.HeaderI32(photo::kHdrNumStrndHdrs), 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(store.HeaderBytes()) + 14), "FileTypeUnknown");
}

TEST(PhotoStore, RefusesWhatIsNoStoreOrOfAnotherVersion) {
    Boxes boxes;
    photo::CStore store;
    // 600 bytes is more than the 412-byte header, so it is the content that is refused, not the
    // length.
    const std::string other = Save("other.map", phw::Bytes(600, 'x'));
    EXPECT_EQ(store.Open(other.c_str(), "Lumenvistas Map", nullptr, 6), -1);
    EXPECT_TRUE(boxes.Has("File \"" + other + "\" is not a Lumenvistas Map file")) << boxes.All();
    phw::StoreSpec spec = TwoChunks();
    spec.magic = "CStore v1.7";
    spec.checksums = false;
    const std::string v17 = Save("v17.map", phw::WriteStore(spec));
    gBoxes.clear();
    EXPECT_EQ(store.Open(v17.c_str(), nullptr, nullptr, 6), -1);
    EXPECT_EQ(photo::LastErrorCode() & 0xFFF, 65u);
    EXPECT_TRUE(boxes.Has("File: " + v17)) << boxes.All();
}

TEST(PhotoStore, OpensOldAndUncheckedHeadersAndRefusesABadChecksum) {
    Boxes boxes;
    phw::StoreSpec spec = TwoChunks();
    spec.checksums = false;
    photo::CStore store;
    EXPECT_EQ(store.Open(Save("zero.map", phw::WriteStore(spec)).c_str(), nullptr, nullptr, 6), 0);
    // A "CStore v1.1" store opened read-only is upgraded in memory, unasked.
    spec.magic = "CStore v1.1";
    EXPECT_EQ(store.Open(Save("v11.map", phw::WriteStore(spec)).c_str(), nullptr, nullptr, 6), 0);
    EXPECT_TRUE(store.Upgraded);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(store.HeaderBytes())), "CStore v1.2");
    EXPECT_TRUE(gBoxes.empty()) << boxes.All();
    // A checksum that is set and wrong.
    phw::Bytes bad = phw::WriteStore(TwoChunks());
    // Offset 420 lies past the 412-byte header, in the range the checksum at 320 covers. A single
    // flipped bit is certain to change a CRC.
    bad[420] ^= 1;
    const std::string path = Save("bad.map", bad);
    EXPECT_EQ(store.Open(path.c_str(), nullptr, nullptr, 6), -1);
    EXPECT_TRUE(boxes.Has("Data is Corrupted or is not being read from the file correctly (" + path + ")"))
        << boxes.All();
}

TEST(PhotoStore, ARangeOverTwoChunksIsReportedByGetRecsOnly) {
    Boxes boxes;
    photo::CStore store;
    ASSERT_EQ(store.Open(Save("two.map", phw::WriteStore(TwoChunks())).c_str(), nullptr, nullptr, 6), 0);
    EXPECT_TRUE(store.GetRecs(0, 0, 2));
    // Records 1 and 2 lie in different chunks. PeekRecs answers null and raises nothing, which has
    // to be checked before GetRecs, because that call adds the box.
    EXPECT_FALSE(store.PeekRecs(0, 1, 2));
    EXPECT_TRUE(gBoxes.empty());
    EXPECT_FALSE(store.GetRecs(0, 1, 2));
    EXPECT_EQ(photo::LastErrorCode() & 0xFFF, 91u);
    EXPECT_EQ(gBoxes.size(), 1u);
}

TEST(PhotoStore, AllocationInANewStoreFollowsTheFormatsRules) {
    photo::CStore store;
    ASSERT_EQ(store.Open(nullptr, nullptr, nullptr, 0), 1);
    ASSERT_EQ(store.CreateStrand(-1, 4, 100, 0, 0, 0, 0), 0);
    ASSERT_TRUE(store.PutRecs(0, -1, 1));
    // The positions add up from the header: the strand table at 412 takes 16 headers of 18 bytes,
    // up to 700; the first chunk is allotted 2000 bytes, up to 2700; the chunk table takes 32
    // headers of 12 bytes, up to 3084, the store's length.
    EXPECT_EQ(store.HeaderI32(photo::kHdrStrndHdrPos), 412);
    EXPECT_EQ(store.HeaderI32(photo::kHdrNumStrndHdrs), 16);
    photo::CStore::StrandFields f{};
    ASSERT_TRUE(store.Strand(0, &f));
    // A growth step is 2048 bytes in whole records: 2048 / 100 gives 20. The chunk's length counts
    // only the one record in use, 100 bytes, while its allocation is the full 2000.
    EXPECT_EQ(f.growRecs, 20);
    EXPECT_EQ(f.lastChnkAllocLen, 2000);
    std::int32_t next, pos, len;
    ASSERT_TRUE(store.ChunkHeader(f.firstChnk, &next, &pos, &len));
    EXPECT_EQ(pos, 700);
    EXPECT_EQ(len, 100);
    EXPECT_EQ(store.HeaderI32(photo::kHdrChnkHdrPos), 2700);
    EXPECT_EQ(store.HeaderI32(photo::kHdrNumChnkHdrs), 32);
    EXPECT_EQ(store.HeaderI32(photo::kHdrLen), 3084);
    EXPECT_EQ(store.HeaderI32(photo::kHdrAvailStrndHdr), 1);
    EXPECT_EQ(store.HeaderI32(photo::kHdrAvailChnkHdr), 1);
    // A strand beyond the table grows it to 48; the ids taken again come lowest first.
    ASSERT_EQ(store.CreateStrand(40, 4, 8, 0, 0, 0, 0), 40);
    // Id 40 needs 41 headers, and 48 is the next multiple of 16 that holds them.
    EXPECT_EQ(store.HeaderI32(photo::kHdrNumStrndHdrs), 48);
    for (int id = 1; id <= 7; ++id) ASSERT_EQ(store.CreateStrand(-1, 1, 0, 0, 0, 0, 0), id);
    ASSERT_EQ(store.DeleteStrand(7), 0);
    ASSERT_EQ(store.DeleteStrand(3), 0);
    EXPECT_EQ(store.CreateStrand(-1, 1, 0, 0, 0, 0, 0), 3);
    EXPECT_EQ(store.CreateStrand(-1, 1, 0, 0, 0, 0, 0), 7);
    EXPECT_EQ(store.CreateStrand(-1, 1, 0, 0, 0, 0, 0), 8);
    // Growing a byte strand by 200,000 bytes in pieces, then giving it all back.
    const std::int32_t before = store.HeaderI32(photo::kHdrLen);
    // Strand 5 was created with record size 0, so its length counts bytes.
    ASSERT_EQ(store.SetStrandLen(5, 200000, 2), 0);
    EXPECT_EQ(store.StrandLen(5), 200000);
    EXPECT_GT(store.HeaderI32(photo::kHdrLen), before + 200000 - 1);
    ASSERT_EQ(store.SetStrandLen(5, 0, 0), 0);
    EXPECT_EQ(store.StrandLen(5), 0);
    // Up to 4096 bytes may stay allotted beyond the earlier length.
    EXPECT_LE(store.HeaderI32(photo::kHdrLen), before + 4096);
}

TEST(PhotoStore, ConvertingAStrandKeepsItsRecordsAndId) {
    photo::CStore store;
    ASSERT_EQ(store.Open(nullptr, nullptr, nullptr, 0), 1);
    ASSERT_EQ(store.CreateStrand(-1, 4, 8, 0, 0, 0, 0), 0);
    for (int i = 0; i < 256; ++i) {
        std::uint8_t* r = store.PutRecs(0, -1, 1);
        ASSERT_TRUE(r);
        std::memset(r, i, 8);
    }
    const photo::csStrndDef wider{4, 12, 0, 0, 0, 0};
    // The callback writes byte 11 only. So bytes 0 to 7 of the new record were carried over by
    // ConvertStrand itself, and the zero in byte 8 is its filling. Record 200 keeps its 200s and
    // ends in 201.
    auto mark = [](const std::uint8_t* old, std::uint8_t* rec, void*) {
        rec[11] = static_cast<std::uint8_t>(old[0] + 1);
    };
    ASSERT_EQ(store.ConvertStrand(0, wider, mark, nullptr), 0);
    EXPECT_EQ(store.RecSize(0), 12);
    EXPECT_EQ(store.RecCount(0), 256);
    const std::uint8_t* r = store.GetRecs(0, 200, 1);
    ASSERT_TRUE(r);
    EXPECT_EQ(r[7], 200);
    EXPECT_EQ(r[8], 0);
    EXPECT_EQ(r[11], 201);
}
