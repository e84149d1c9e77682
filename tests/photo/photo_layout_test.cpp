// The tests' writer against the documented field tables: the bytes it
// writes are where the tables put them, checked here field by field (and its
// checksum against zlib's CRC-32), and the handler's readers find in them
// what was written.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>

#include "handlers/photo/ph_files.h"
#include "handlers/photo/ph_image.h"
#include "handlers/photo/ph_store.h"
#include "handlers/photo/ph_tagfile.h"
#include "tests/photo/photofixture.h"

namespace phw {

namespace {

std::string Text(const Bytes& b, std::size_t at) {
    return std::string(reinterpret_cast<const char*>(b.data() + at));
}

std::string Saved(const std::string& name, const Bytes& bytes) {
    const std::string path = std::filesystem::absolute(name).string();
    EXPECT_TRUE(SaveFile(path, bytes));
    return path;
}

}  // namespace

TEST(PhotoLayout, TheChecksumIsTheStandardCrcWithoutItsInversions) {
    const std::uint8_t data[] = "The quick brown fox jumps over the lazy dog";
    const std::size_t n = sizeof data - 1;
    EXPECT_EQ(~Crc(data, n, 0xFFFFFFFF), crc32(0, data, static_cast<uInt>(n)));
    EXPECT_EQ(PlainCrc(data, n), ~static_cast<std::uint32_t>(crc32(0, data, static_cast<uInt>(n))));
    EXPECT_EQ(photo::CrcUpdate(data, n, 0x12345678), Crc(data, n, 0x12345678));
    EXPECT_EQ(photo::SealedCrc(data, n), SealedCrc(data, n));
}

TEST(PhotoLayout, StoreHeaderTablesAndChunksLieWhereTheTablesSay) {
    StoreSpec spec;
    spec.comments = {"made by the tests"};
    StrandSpec records{3, 10};
    records.data.assign(50, 0);
    for (int i = 0; i < 50; ++i) records.data[i] = static_cast<std::uint8_t>(i);
    records.chunkRecords = 2;  // three chunks: 20, 20 and 10 bytes
    records.spare = 30;
    spec.strands.push_back(records);
    StoreLayout layout;
    const Bytes file = WriteStore(spec, &layout);
    // The text lines of the first 316 bytes.
    EXPECT_EQ(Text(file, 0), "CStore v1.2");
    EXPECT_EQ(std::string(file.begin() + 12, file.begin() + 14), "\r\n");
    EXPECT_EQ(Text(file, 14), "Lumenvistas Map");
    EXPECT_EQ(Text(file, 36), "Version 2.6");
    EXPECT_EQ(std::string(file.begin() + 58, file.begin() + 77), "made by the tests\r\n");
    EXPECT_EQ(file[77], ' ');
    EXPECT_EQ(file[314], 0x1A);
    EXPECT_EQ(file[315], 0);
    // The checksums of the three ranges, from the store's start value.
    EXPECT_EQ(Get32(file, 316), StoreCrc(file.data(), 316));
    EXPECT_EQ(Get32(file, 320), StoreCrc(file.data() + 412, file.size() - 412));
    EXPECT_EQ(Get32(file, 324), StoreCrc(file.data() + 328, 84));
    // The tables.
    EXPECT_EQ(static_cast<std::int32_t>(Get32(file, 380)), layout.strandTablePos);
    EXPECT_EQ(Get32(file, 384), 16u);
    EXPECT_EQ(Get32(file, 392), 32u);
    EXPECT_EQ(Get32(file, 408), file.size());
    EXPECT_EQ(Get32(file, 404), 0xFFFFFFFFu);  // no free chunk
    const std::size_t s3 = layout.strandTablePos + 3 * 18;
    EXPECT_EQ(Get32(file, s3), 0u);                // the first chunk
    EXPECT_EQ(Get32(file, s3 + 4), 10u + 30u);     // the last chunk's allocation
    EXPECT_EQ(Get32(file, s3 + 8), 0x7FFFFFFFu);   // no free record known
    EXPECT_EQ(Get16(file, s3 + 12), 10u);          // record size
    EXPECT_EQ(Get16(file, s3 + 14), 2048u / 10u);  // records a growth step
    EXPECT_EQ(file[s3 + 16] & 3, 2);               // alignment 4
    // The ids without a strand are available, in order, through their second word.
    EXPECT_EQ(Get32(file, 396), 0u);
    EXPECT_EQ(static_cast<std::int32_t>(Get32(file, layout.strandTablePos)), -2);
    EXPECT_EQ(Get32(file, layout.strandTablePos + 4), 1u);
    EXPECT_EQ(Get32(file, layout.strandTablePos + 2 * 18 + 4), 4u);
    // The chunk chain: next, position, length.
    const std::size_t c0 = layout.chunkTablePos, c2 = layout.chunkTablePos + 24;
    EXPECT_EQ(Get32(file, c0), 1u);
    EXPECT_EQ(Get32(file, c0 + 8), 20u);
    EXPECT_EQ(Get32(file, c2), 0xFFFFFFFFu);
    EXPECT_EQ(Get32(file, c2 + 8), 10u);
    EXPECT_EQ(file[Get32(file, c2 + 4)], 40);
    EXPECT_EQ(Get32(file, 400), 3u);  // the first unused chunk header

    // The legacy layout keeps the same fields in its own order.
    spec.type = "Map File", spec.version = "Version 1.34", spec.legacyOrder = true;
    const Bytes legacy = WriteStore(spec);
    EXPECT_EQ(Get32(legacy, 392), Get32(file, 380));  // strand table position
    EXPECT_EQ(Get32(legacy, 396), Get32(file, 384));  // strand count
    EXPECT_EQ(Get32(legacy, 380), Get32(file, 396));  // first available strand
    EXPECT_EQ(Get32(legacy, 408), Get32(legacy, 408));

    // The handler reads the records back, chunk by chunk.
    photo::CStore store;
    ASSERT_EQ(store.Open(Saved("records.map", file).c_str(), "Lumenvistas Map", "Version 2.6", 6), 0);
    EXPECT_EQ(store.RecCount(3), 5);
    std::int32_t n = 0;
    const std::uint8_t* second = store.ChunkRecs(3, 1, &n);
    ASSERT_TRUE(second);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(second[0], 20);
    EXPECT_EQ(store.GetRecs(3, 4, 1)[9], 49);
    photo::CStore old;
    ASSERT_EQ(old.Open(Saved("legacy.map", legacy).c_str(), "Lumenvistas Map", "Version 2.6", 6), 0);
    EXPECT_TRUE(old.Converted);
    EXPECT_EQ(old.RecCount(3), 5);
}

TEST(PhotoLayout, TagHeadersCarryXoredLengthsChecksAndScrambledData) {
    TagFileSpec spec;
    spec.key = 0x0BADF00D;
    TagFileWriter w(spec);
    Bytes shortData(10), longData(100);
    for (int i = 0; i < 100; ++i) longData[i] = static_cast<std::uint8_t>(i + 1);
    for (int i = 0; i < 10; ++i) shortData[i] = static_cast<std::uint8_t>(200 + i);
    const std::uint64_t a = w.Add(0, 3, shortData), b = w.Add(1, 0, longData);
    const Bytes file = w.Finish();
    // The file header: "PT", "IM", layout 3, kind version, sealed checksum, length.
    EXPECT_EQ(file[0], 'P');
    EXPECT_EQ(file[1], 'T');
    EXPECT_EQ(file[2], 'I');
    EXPECT_EQ(file[3], 'M');
    EXPECT_EQ(file[4], 3);
    EXPECT_EQ(file[5], 6);
    EXPECT_EQ(Get32(file, 8), SealedCrc(file.data() + 12, 220));
    EXPECT_EQ(Get32(file, 20), spec.key);
    EXPECT_EQ(Get64(file, 24), file.size());
    EXPECT_EQ(Get64(file, 32), ~std::uint64_t{0});
    EXPECT_EQ(a, 232u + 12u);
    EXPECT_EQ(b, a + 10 + 12);
    // The tag header before the data.
    const std::size_t h = a - 12;
    EXPECT_EQ(Get32(file, h) ^ spec.key, 10u);
    EXPECT_EQ(file[h + 4], 0);
    EXPECT_EQ(file[h + 5], 3);
    EXPECT_EQ(Get16(file, h + 6), Fold16(StoreCrc(file.data() + h, 6)));
    EXPECT_EQ(Get32(file, h + 8), StoreCrc(shortData.data(), 10));
    // The scramble key: the file key, then the key XOR the format's constant.
    const std::uint32_t second = spec.key ^ kScrambleConstant;
    EXPECT_EQ(file[a] ^ shortData[0], spec.key & 0xFF);
    EXPECT_EQ(file[a + 4] ^ shortData[4], second & 0xFF);
    EXPECT_EQ(file[a + 9] ^ shortData[9],
              (spec.key >> 8) & 0xFF);  // all ten scrambled, byte i with key byte i mod 8
    EXPECT_NE(file[b + 23], longData[23]);
    EXPECT_EQ(file[b + 24], longData[24]);  // only the first 24 of a longer tag
    // The handler reads both tags back, and checks their CRCs.
    photo::TTagFile tags(Saved("tags.jim", file).c_str(), photo::kTagMustExist | photo::kTagReadOnly, nullptr,
                         nullptr, photo::kTagKindAny, 0);
    ASSERT_TRUE(tags.IsOpen());
    EXPECT_EQ(tags.NextTag(), 0);
    Bytes got(10);
    EXPECT_EQ(tags.Read(got.data(), 10), 0);
    EXPECT_EQ(got, shortData);
    EXPECT_EQ(tags.NextTag(), 1);
    // In two reads as in one.
    got.assign(100, 0);
    EXPECT_EQ(tags.Read(got.data(), 20), 0);
    EXPECT_EQ(tags.Read(got.data() + 20, 80), 0);
    EXPECT_EQ(got, longData);
    EXPECT_EQ(tags.NextTag(), -2);
}

TEST(PhotoLayout, ImageHeaderTileAndMapRecordsHoldTheirFields) {
    ImageSpec image;
    image.bits = 8;
    image.compression = Store::kRaw;
    image.pixelX = 0.5, image.pixelY = 0.25;
    image.palette = {0x112233, 0x445566};
    const Bytes header = ImageHeaderTag(image);
    ASSERT_EQ(header.size(), 76u + 256u * 4u);
    EXPECT_EQ(Get32(header, 0), PlainCrc(header.data() + 4, 72));
    EXPECT_EQ(header[4], 8);
    EXPECT_EQ(header[5], 0);
    EXPECT_EQ(header[6], 2);
    EXPECT_EQ(GetF64(header, 24), 0.5);
    EXPECT_EQ(GetF64(header, 32), 0.25);
    EXPECT_EQ(Get32(header, 56), 256u);
    EXPECT_EQ(static_cast<std::int32_t>(Get32(header, 60)), -1);
    // Entries blue, green, red, 0.
    EXPECT_EQ(header[76 + 4], 0x66);
    EXPECT_EQ(header[76 + 6], 0x44);
    EXPECT_EQ(header[76 + 7], 0);
    TileSpec tile{1000, 2000, 3, 2, [](int x, int y) { return static_cast<std::uint32_t>(x + 3 * y); }, {}};
    const Bytes tag = TileTag(image, tile);
    EXPECT_EQ(Get32(tag, 0), 1000u);
    EXPECT_EQ(Get32(tag, 4), 2000u);
    EXPECT_EQ(Get16(tag, 8), 3u);
    EXPECT_EQ(Get16(tag, 10), 2u);
    // Raw rows bottom first, each padded to 4 bytes.
    ASSERT_EQ(tag.size(), 12u + 8u);
    EXPECT_EQ(tag[12], 3);  // line 1, pixel 0
    EXPECT_EQ(tag[16], 0);  // line 0, pixel 0

    photofx::MosaicSet set = photofx::StandardMosaic();
    set.map.links.push_back({"C:\\maps\\other.map", Bytes(12, 9)});
    const Bytes h = MapHeader(set.map);
    ASSERT_EQ(h.size(), 1144u);
    EXPECT_EQ(Get32(h, 0), PlainCrc(h.data() + 4, 1140));
    EXPECT_EQ(Get16(h, 4), 5u);
    EXPECT_EQ(Get16(h, 6), 6u);
    EXPECT_EQ(Get32(h, 48), 2u);     // projection block version
    EXPECT_EQ(Get32(h, 52), 1014u);  // projection code
    EXPECT_EQ(Get32(h, 56), 1u);     // storage unit kind
    EXPECT_EQ(static_cast<std::int16_t>(Get16(h, 1080)), -1);
    EXPECT_EQ(static_cast<std::int16_t>(Get16(h, 818)), -1);
    const Bytes map = WriteMap(set.map).map;
    photo::CStore store;
    ASSERT_EQ(store.Open(Saved("fields.map", map).c_str(), "Lumenvistas Map", "Version 2.6", 6), 0);
    const std::uint8_t* layer = store.GetRecs(2, 0, 1);
    ASSERT_TRUE(layer);
    EXPECT_STREQ(reinterpret_cast<const char*>(layer), "Detail");
    EXPECT_EQ(photo::LeF64(layer + 224), photofx::kLeft);  // the transform's origin
    EXPECT_EQ(photo::LeF64(layer + 240), 1.0);             // its pixel width
    EXPECT_EQ(photo::LeF64(layer + 280), photofx::kTop - 200);
    EXPECT_EQ(static_cast<std::int16_t>(photo::LeU16(layer + 316)), -1);
    EXPECT_EQ(photo::LeU32(layer + 340), 1u);
    const std::uint8_t* rec = store.GetRecs(8, 0, 1);
    EXPECT_EQ(photo::LeU32(rec), 1u);
    EXPECT_STREQ(reinterpret_cast<const char*>(rec + 4), "C:\\mosaics\\detail.jim");
    EXPECT_EQ(photo::LeF64(rec + 264), 1.0);
    EXPECT_EQ(photo::LeU32(rec + 284), 1u);
    const std::uint8_t* link = store.GetRecs(14, 0, 1);
    EXPECT_STREQ(reinterpret_cast<const char*>(link + 4), "C:\\maps\\other.map");
    EXPECT_EQ(link[264], 9);
    // A stroke: its data strand and rectangle; its first item: length, kind,
    // tile position, rectangle, image record.
    const std::int32_t strokes = static_cast<std::int32_t>(photo::LeU32(layer + 348));
    const std::uint8_t* stroke = store.GetRecs(strokes, 0, 1);
    EXPECT_EQ(photo::LeU32(stroke + 16), 400u);
    EXPECT_EQ(photo::LeU32(stroke + 20), 100u);
    std::int32_t bytes = 0;
    const std::uint8_t* item = store.ChunkBytes(photo::LeI32(stroke), 0, &bytes);
    ASSERT_EQ(bytes, 4 * 26);
    EXPECT_EQ(photo::LeU16(item), 26u);
    EXPECT_EQ(item[2], 0);
    EXPECT_EQ(photo::LeU32(item + 4), set.map.layers[0].strokes[0].items[0].position);
    EXPECT_EQ(photo::LeU32(item + 26 + 8), 100u);
    EXPECT_EQ(photo::LeU16(item + 24), 0u);
}

}  // namespace phw
