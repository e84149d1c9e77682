// The metafile outputs' own pieces: the placeable header and its checksum,
// the bits written in pieces with short writes caught, and the extents of the
// metafile-picture block.
#include "mapwin/mapmeta.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "mapwin/maphost.h"
#include "platform/native/native_draw.h"
#include "pwlwin/src/pwl_draw.h"
#include "pwlwin/src/pwl_emf.h"

namespace {

struct Sink {
    std::vector<std::uint8_t> bytes;
    std::vector<std::int32_t> pieces;
    int failAt = -1;  // the piece that comes out short
    static std::int32_t Write(void* context, const void* data, std::int32_t length) {
        auto* s = static_cast<Sink*>(context);
        const int index = static_cast<int>(s->pieces.size());
        s->pieces.push_back(length);
        const std::int32_t took = index == s->failAt ? length / 2 : length;
        const auto* p = static_cast<const std::uint8_t*>(data);
        s->bytes.insert(s->bytes.end(), p, p + took);
        return took;
    }
};

// A picture whose metafile bits are large: a bitmap of width x height pixels.
void* BigPicture(int width, int height) {
    PwlNativeDrawDriver* d = pwl_native_draw_driver();
    PwlNdc rec = d->record_dc(0, 0, width, height);
    std::vector<std::uint32_t> bits(static_cast<std::size_t>(width) * height, 0x00336699);
    PwlNobj bmp = d->create_bitmap(width, height, 32, bits.data(), width * 4);
    PwlNdc mem = d->memory_dc(nullptr);
    d->select(mem, bmp);
    d->bit_blt(rec, 0, 0, width, height, mem, 0, 0, 0x00CC0020);
    d->delete_dc(mem);
    d->delete_object(bmp);
    return d->close_record(rec);
}

std::uint16_t U16(const std::vector<std::uint8_t>& b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

}  // namespace

TEST(MapMeta, PlaceableHeaderCarriesBoundsResolutionAndChecksum) {
    std::uint8_t h[22];
    pwl_wmf_placeable_header(0, 0, 999, 749, 96, h);
    const std::uint8_t key[4] = {0xD7, 0xCD, 0xC6, 0x9A};
    EXPECT_EQ(0, std::memcmp(h, key, 4));
    EXPECT_EQ(999, h[10] | (h[11] << 8));
    EXPECT_EQ(749, h[12] | (h[13] << 8));
    EXPECT_EQ(96, h[14] | (h[15] << 8));
    EXPECT_EQ(0x567B, h[20] | (h[21] << 8));  // 999 ^ 749 ^ 96 ^ 0x5711
}

TEST(MapMeta, BitsGoOutInPiecesAfterTheHeader) {
    Sink sink;
    MetafileSink s{Sink::Write, &sink};
    MetaSizeRect size{0, 0, 119, 99};
    ASSERT_EQ(1, PlaceableMetafileWrite(&s, BigPicture(120, 100), &size, 300));
    ASSERT_GE(sink.pieces.size(), 4u);
    EXPECT_EQ(22, sink.pieces[0]);
    std::int64_t bits = 0;
    for (std::size_t i = 1; i < sink.pieces.size(); ++i) {
        if (i + 1 < sink.pieces.size()) {
            EXPECT_EQ(16384, sink.pieces[i]);
        }
        EXPECT_LE(sink.pieces[i], 16384);
        bits += sink.pieces[i];
    }
    // The metafile's own header counts the same words, and a reader takes the file whole.
    EXPECT_EQ(static_cast<std::int64_t>(sink.bytes.size()), 22 + bits);
    EXPECT_EQ(bits / 2, U16(sink.bytes, 22 + 6) | (U16(sink.bytes, 22 + 8) << 16));
    EXPECT_EQ(300, U16(sink.bytes, 14));
    std::vector<std::int32_t> words;
    ASSERT_EQ(1, pwl_wmf_decode(sink.bytes.data(), sink.bytes.size(), 300, &words));
    EXPECT_EQ(119, words[4] - words[2]);  // the bounds at 300 a inch, read at 300
}

TEST(MapMeta, AShortWriteFailsAndNoPictureIsRefused) {
    for (int fail : {0, 1, 2}) {
        SCOPED_TRACE(fail);
        Sink sink;
        sink.failAt = fail;
        MetafileSink s{Sink::Write, &sink};
        MetaSizeRect size{0, 0, 119, 99};
        EXPECT_EQ(0, PlaceableMetafileWrite(&s, BigPicture(120, 100), &size, 96));
        EXPECT_EQ(static_cast<std::size_t>(fail + 1), sink.pieces.size());  // it stops at the short one
    }
    Sink sink;
    MetafileSink s{Sink::Write, &sink};
    MetaSizeRect size{0, 0, 9, 9};
    EXPECT_EQ(0, PlaceableMetafileWrite(&s, nullptr, &size, 96));
    EXPECT_TRUE(sink.pieces.empty());
}

TEST(MapMeta, PictureBlockExtentsKeepTheirProportion) {
    struct Case {
        std::int32_t w, h;
        int xres, yres;
        std::int32_t x, y;
    } cases[] = {
        {96, 48, 96, 96, 2540, 1270},       // an inch by half an inch
        {1000, 750, 300, 300, 8466, 6350},  // integer division
        {1890, 945, 96, 96, 32767, 16383},  // 50006 x 25003: the larger held to 32767
        {945, 1890, 96, 96, 16383, 32767}, {100, 100, 0, 0, 2645, 2645},  // no resolution: the screen's
    };
    for (const Case& c : cases) {
        std::int32_t x = 0, y = 0;
        MetafilePictExtents(c.w, c.h, c.xres, c.yres, &x, &y);
        EXPECT_EQ(c.x, x) << c.w << "x" << c.h;
        EXPECT_EQ(c.y, y) << c.w << "x" << c.h;
    }
}

TEST(MapMeta, PictureBlockHoldsModeExtentsAndHandleAndEndsTheMetafileKind) {
    ASSERT_TRUE(MapWinHostEnsure());  // the window layer holds the kind
    pwl_attr_set(nullptr, kPwlAttrPictureKind, 3);
    int handle = 0;
    MetaSizeRect size{0, 0, 95, 47};
    void* block = MetafilePictAlloc(&handle, &size, 96, 96);
    ASSERT_NE(nullptr, block);
    const auto* p = static_cast<const MetafilePict*>(pwl_gmem_lock(block));
    ASSERT_NE(nullptr, p);
    EXPECT_EQ(8, p->mapMode);
    EXPECT_EQ(2540, p->xExt);
    EXPECT_EQ(1270, p->yExt);
    EXPECT_EQ(&handle, p->handle);
    pwl_gmem_unlock(block);
    pwl_gmem_free(block);
    EXPECT_EQ(1, pwl_attr_get(nullptr, kPwlAttrPictureKind));
}
