// Bitmap symbols: the folder's list and its order, shape codes and names,
// sizes, the colour rules of drawing, the cache, unreadable files and the fallbacks.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "core/errors.h"
#include "draw/text.h"
#include "geometry/drawsvc.h"
#include "mapwin/bmpsymbol.h"
#include "mapwin/objdraw.h"
#include "mapwin/symbol.h"
#include "mapwin/symbolfile.h"
#include "res/msgids.h"
#include "tests/support/colours.h"
#include "tests/support/drawwindow.h"

namespace {

void Put32(std::vector<std::uint8_t>& f, std::uint32_t v) {
    // Low byte first, the byte order of the bitmap format on any host.
    for (int i = 0; i < 4; ++i) f.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void Put16(std::vector<std::uint8_t>& f, std::uint32_t v) {
    for (int i = 0; i < 2; ++i) f.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// A bitmap file: `pixel(x, y)` gives 0x00RRGGBB for rows top-down. 8-bit
// files take their colours from a palette of the colours used.
std::vector<std::uint8_t> Bmp(int width, int height, int bits, std::uint32_t (*pixel)(int, int)) {
    std::vector<std::uint32_t> palette;
    if (bits == 8)
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (std::find(palette.begin(), palette.end(), pixel(x, y)) == palette.end())
                    palette.push_back(pixel(x, y));
    // The table is filled up to 256 entries after the colours are gathered, because the header
    // below announces 256. The pixel bytes are indexes into it, so the order of discovery must
    // stay as it is.
    if (bits == 8) palette.resize(256, 0);
    // Rows are padded to a multiple of 4 bytes: 2 pixels of 24 bits take 6 bytes and are stored in
    // 8.
    const int row = ((width * bits + 31) / 32) * 4;
    std::vector<std::uint8_t> f = {'B', 'M'};
    // Pixels start behind the 14-byte file header, the 40-byte info header and the colour table:
    // at 1078 for 8 bits, at 54 for 24.
    const std::uint32_t off = 54 + 4 * static_cast<std::uint32_t>(palette.size());
    Put32(f, off + row * height);
    Put32(f, 0);
    Put32(f, off);
    Put32(f, 40);
    Put32(f, width);
    Put32(f, height);
    Put16(f, 1);
    Put16(f, bits);
    Put32(f, 0);
    Put32(f, row * height);
    Put32(f, 2835);
    Put32(f, 2835);
    Put32(f, bits == 8 ? 256 : 0);
    Put32(f, 0);
    for (std::uint32_t c : palette) Put32(f, c);
    // A positive height in the header means that the bottom row comes first in the file, while
    // `pixel` counts rows from the top.
    for (int y = height - 1; y >= 0; --y) {
        std::vector<std::uint8_t> r;
        for (int x = 0; x < width; ++x) {
            std::uint32_t c = pixel(x, y);
            if (bits == 8) {
                r.push_back(static_cast<std::uint8_t>(std::find(palette.begin(), palette.end(), c) -
                                                      palette.begin()));
            } else {
                // 24-bit pixels are stored blue, green, red, which is the value 0x00RRGGBB from
                // its low byte up.
                r.push_back(static_cast<std::uint8_t>(c));
                r.push_back(static_cast<std::uint8_t>(c >> 8));
                r.push_back(static_cast<std::uint8_t>(c >> 16));
            }
        }
        r.resize(static_cast<std::size_t>(row), 0);
        f.insert(f.end(), r.begin(), r.end());
    }
    return f;
}

// A blue disc on white, with a near-white ring that is not transparent.
std::uint32_t Disc(int x, int y) {
    // Works with squared distances from (8, 8): the disc has radius 4, the ring reaches to 6. The
    // centre is fixed, so in the 40 x 40 image the disc sits in the upper left corner and not in
    // the middle.
    const int dx = x - 8, dy = y - 8, d = dx * dx + dy * dy;
    if (d <= 16) return kBlue;
    if (d <= 36) return 0xFEFEFE;
    return kWhite;
}
std::uint32_t Plain(int, int) {
    return kGreen;
}

void Write(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

SymbolStyle BitmapSymbol(const char* name, int size, std::uint32_t colour, int style) {
    SymbolStyle s{};
    s.kind = kSymbolBitmap;
    s.size = static_cast<std::int16_t>(size);
    s.colour = colour;
    SymbolSetBitmapName(&s, name);
    // The style value adds up 1 for a shown background, 2 for applying the symbol's colour and 4
    // for native size. The functions store it in bits of their own.
    SymbolSetBitmapStyle(&s, static_cast<std::int16_t>(style));
    return s;
}

// Each test starts from a freshly written folder, so one that deletes a file does not disturb the
// next. The list and cache are shared by the program, and TearDown frees them.
struct BitmapSymbolTest : ::testing::Test {
    DrawTestWindow win{64, 64};
    std::string folder = "bmpsyms/";
    void SetUp() override {
        ASSERT_TRUE(win.ok);
        SetPenDeviceResolution(96);
        ErrClear();
        ::mkdir(folder.c_str(), 0755);
        Write(folder + "A.BMP", Bmp(16, 16, 8, Disc));
        Write(folder + "b.bmp", Bmp(16, 16, 8, Disc));
        Write(folder + "C.BMP", Bmp(40, 20, 8, Plain));
        Write(folder + "TRUE.BMP", Bmp(40, 40, 24, Disc));  // 24 bits, 4.8 KiB
        Write(folder + "WIDE.BMP", Bmp(400, 200, 24, Plain));
        std::vector<std::uint8_t> broken = Bmp(16, 16, 8, Disc);
        // The full file has 1078 + 256 = 1334 bytes. At 300 it ends within the colour table, so
        // there is no pixel data at all.
        broken.resize(300);  // pixels cut off
        Write(folder + "BROKEN.BMP", broken);
        std::vector<std::uint8_t> huge = Bmp(2, 2, 24, Plain);
        // Bytes 18 to 21 of a bitmap file are its width, low byte first: 0x9C40 is 40,000. The
        // rest of the file still holds just 2 x 2 pixels.
        huge[18] = 0x40, huge[19] = 0x9C;  // claims 40,000 pixels across
        Write(folder + "HUGE.BMP", huge);
        Write(folder + "notes.txt", {'x'});
        // The reload succeeds although two bitmaps are unreadable; bad files are left out and do
        // not fail the folder.
        ASSERT_TRUE(SymbolBitmapsReload(folder.c_str()));
        win.fill(kWhite);
    }
    void TearDown() override {
        SymbolBitmapsFree();
        ErrClear();
    }
};

TEST_F(BitmapSymbolTest, ListIsSortedWithoutCaseAndSkipsBadFiles) {
    const char* want[] = {"A.BMP", "b.bmp", "C.BMP", "TRUE.BMP", "WIDE.BMP"};
    ASSERT_EQ(5, SymbolBitmapCount());
    for (int i = 0; i < 5; ++i) {
        char name[32];
        ASSERT_TRUE(SymbolBitmapListName(i, name));
        EXPECT_STREQ(want[i], name);
    }
    // The broken and oversized files are reported once each, not listed.
    EXPECT_TRUE(ErrIsQueued(kMsgBitmapSymbolUnreadable));
    EXPECT_GE(ErrCount(), 1);
    ErrClear();
    // Reading the same folder again meets the same bad files but queues nothing, as they have been
    // reported already.
    SymbolBitmapsReload(folder.c_str());
    EXPECT_EQ(0, ErrCount());
    SymbolStyle s = BitmapSymbol("b.bmp", 12, 0, 0);
    SymbolBitmapShapeOfName(&s);
    // Shape codes start at 32 for the first list entry, so entry 1 is 33.
    EXPECT_EQ(33, s.shape);
    SymbolBitmapNameOfShape(&s);
    EXPECT_STREQ("b.bmp", s.bitmapName);
    // Turning a code into a name uses the code up: the shape is 0 afterwards, and the name alone
    // identifies the bitmap.
    EXPECT_EQ(0, s.shape);
    SymbolSetBitmapName(&s, "MISSING.BMP");
    SymbolBitmapShapeOfName(&s);
    // 31, one below the first valid code, marks a name that is not in the list.
    EXPECT_EQ(31, s.shape);
    // Code 99 would be entry 67 of a list of five, so the name comes back empty.
    s.shape = 99;
    SymbolBitmapNameOfShape(&s);
    EXPECT_STREQ("", s.bitmapName);
}

TEST_F(BitmapSymbolTest, ChangedFlagReadsOnceAfterReload) {
    // The reload in SetUp raised the flag. Taking it also clears it, so the second call reads 0.
    EXPECT_EQ(1, SymbolBitmapsChangedTake());
    EXPECT_EQ(0, SymbolBitmapsChangedTake());
    SymbolBitmapsReload(folder.c_str());
    EXPECT_EQ(1, SymbolBitmapsChangedTake());
}

TEST_F(BitmapSymbolTest, StyleValueAndLargeImages) {
    SymbolStyle s = BitmapSymbol("TRUE.BMP", 12, 0, 7);
    // Seven becomes 0x0B because bit 0x04 is reserved for marking a large image; the three choices
    // use the bits around it.
    EXPECT_EQ(0x0Bu, s.bitmapStyle);
    EXPECT_EQ(7u, SymbolGetBitmapStyle(&s));
    // A 24-bit file is a large image although it is small.
    EXPECT_EQ(1, SymbolBitmapPrepare(&s));
    // Preparing the symbol adds the large-image bit, 0x0B to 0x0F, and the style value read back
    // stays 7.
    EXPECT_EQ(0x0Fu, s.bitmapStyle);
    EXPECT_EQ(7u, SymbolGetBitmapStyle(&s));
    EXPECT_EQ(0, SymbolBitmapNeedsTransparency(&s));  // background shown
    SymbolSetBitmapStyle(&s, 0);
    EXPECT_EQ(0x04u, s.bitmapStyle);  // bit 2 is kept
    EXPECT_EQ(1, SymbolBitmapNeedsTransparency(&s));
    SymbolStyle small = BitmapSymbol("A.BMP", 12, 0, 0);
    // An 8-bit image of 16 x 16 is not large. A null style is accepted and also answers 0.
    EXPECT_EQ(0, SymbolBitmapPrepare(&small));
    EXPECT_EQ(0, SymbolBitmapPrepare(nullptr));
}

TEST_F(BitmapSymbolTest, Sizes) {
    std::int32_t h = 0, w = 0;
    // With native size the 12 points play no part; the file's own 40 x 20 pixels count.
    SymbolStyle native = BitmapSymbol("C.BMP", 12, 0, 4);
    SymbolBitmapPixelExtent(nullptr, &native, 1.0, &h, &w);
    EXPECT_EQ(40, w);
    EXPECT_EQ(20, h);
    // A large image keeps its proportions at its size in points.
    SymbolStyle wide = BitmapSymbol("WIDE.BMP", 36, 0, 0);
    SymbolBitmapPixelExtent(nullptr, &wide, 1.0, &h, &w);
    // The size sets the height, 36 x 96 / 72 = 48, and the width follows from the image's 400 :
    // 200.
    EXPECT_EQ(48, h);
    EXPECT_EQ(96, w);
    // A small one is stretched to a square, at most 240 points.
    SymbolStyle square = BitmapSymbol("C.BMP", 300, 0, 0);
    SymbolBitmapPixelExtent(nullptr, &square, 1.0, &h, &w);
    // 300 points are cut to 240, and 240 x 96 / 72 = 320. The 40 x 20 shape of the file is given
    // up for a square.
    EXPECT_EQ(320, h);
    EXPECT_EQ(320, w);
    // 300 pixels per inch.
    SetPenDeviceResolution(300);
    SymbolBitmapPixelExtent(nullptr, &wide, 1.0, &h, &w);
    EXPECT_EQ(150, h);
    EXPECT_EQ(300, w);
    SymbolStyle a = BitmapSymbol("A.BMP", 12, 0, 0);
    SymbolBitmapPixelExtent(nullptr, &a, 1.0, &h, &w);
    EXPECT_EQ(50, h);
    EXPECT_EQ(50, w);
    SetPenDeviceResolution(96);
    // An explicit size of a large image.
    wide.bitmapStyle |= kBmpExplicitSize;
    wide.bitmapWidth = 30, wide.bitmapHeight = 10;
    SymbolBitmapPixelExtent(nullptr, &wide, 2.0, &h, &w);
    EXPECT_EQ(60, w);
    EXPECT_EQ(20, h);
}

TEST_F(BitmapSymbolTest, WhitePixelsShowTheMapUnlessTheBackgroundIsShown) {
    // A red ground shows which pixels were left alone; on white, a transparent pixel and a drawn
    // white one would look the same.
    win.fill(kRed);
    SymbolStyle s = BitmapSymbol("A.BMP", 12, 0, 4);  // native size, own colours, no background
    ASSERT_TRUE(DrawSymbol(win.w, PwlPoint{32, 32}, &s));
    EXPECT_EQ(kBlue, win.px(32, 32));
    // The 16 x 16 box starts at 32 - 8 = 24, so this is image pixel (13, 8), at squared distance
    // 25 and thus in the ring.
    EXPECT_EQ(0xFEFEFE, win.px(32 + 5, 32));  // near white is drawn
    EXPECT_EQ(kRed, win.px(32 - 7, 32 - 7));  // pure white is not
    win.fill(kRed);
    s = BitmapSymbol("A.BMP", 12, 0, 5);  // with background
    ASSERT_TRUE(DrawSymbol(win.w, PwlPoint{32, 32}, &s));
    EXPECT_EQ(kWhite, win.px(32 - 7, 32 - 7));
    EXPECT_EQ(kRed, win.px(32 - 9, 32 - 9));  // outside the 16 x 16 box
}

TEST_F(BitmapSymbolTest, ApplyColourPaintsEveryNonWhitePixel) {
    win.fill(kRed);
    SymbolStyle s = BitmapSymbol("A.BMP", 12, kGreen, 6);  // native size, apply colour
    ASSERT_TRUE(DrawSymbol(win.w, PwlPoint{32, 32}, &s));
    EXPECT_EQ(kGreen, win.px(32, 32));
    // The near-white ring takes the colour as well: only exact white is spared.
    EXPECT_EQ(kGreen, win.px(32 + 5, 32));
    EXPECT_EQ(kRed, win.px(32 - 7, 32 - 7));
    // A stretched drawing fills its box of 16 pixels at 12 points.
    win.fill(kWhite);
    // Style 1 leaves out native size, so the 40 x 20 image is fitted into 16 x 16 = 256 pixels,
    // each of them green.
    s = BitmapSymbol("C.BMP", 12, 0, 1);
    ASSERT_TRUE(DrawSymbol(win.w, PwlPoint{32, 32}, &s));
    EXPECT_EQ(256, win.count(kGreen, 64, 64));
}

TEST_F(BitmapSymbolTest, LargeImagesDrawInTheirOwnColours) {
    SymbolStyle s = BitmapSymbol("TRUE.BMP", 12, kRed, 6);  // apply colour is not for large images
    ASSERT_TRUE(DrawSymbol(win.w, PwlPoint{32, 32}, &s));
    // The box is centred on 32 and starts at 32 - 20 = 12, so image pixel (8, 8) lands on 20.
    EXPECT_EQ(kBlue, win.px(20, 20));  // the disc's centre at (8, 8) of a 40 x 40 box
    EXPECT_EQ(0, win.count(kRed, 64, 64));
}

TEST_F(BitmapSymbolTest, MissingFilesDrawNothingOrTheSquareAndAreReported) {
    SymbolStyle s = BitmapSymbol("GONE.BMP", 12, kRed, 0);
    SymbolBitmapShapeOfName(&s);
    // The code 31 stays in the style and decides the outcome below: such a symbol draws nothing,
    // while shape 0 with an unknown name falls back to the square.
    ASSERT_EQ(31, s.shape);
    ErrClear();
    EXPECT_FALSE(DrawSymbol(win.w, PwlPoint{32, 32}, &s));
    EXPECT_EQ(64 * 64, win.count(kWhite, 64, 64));
    EXPECT_TRUE(ErrIsQueued(kMsgBitmapSymbolNotListed));
    ErrClear();
    DrawSymbol(win.w, PwlPoint{32, 32}, &s);
    EXPECT_EQ(0, ErrCount());  // once per file
    // Shape 0 with a name that is not found: the default square.
    s.shape = 0;
    EXPECT_TRUE(DrawSymbol(win.w, PwlPoint{32, 32}, &s));
    EXPECT_GT(win.count(kRed, 64, 64), 20);
}

TEST_F(BitmapSymbolTest, CacheServesRepeatedDrawsAfterTheFileIsGone) {
    SymbolStyle s = BitmapSymbol("A.BMP", 12, 0, 4);
    ASSERT_TRUE(DrawSymbol(win.w, PwlPoint{32, 32}, &s));
    // With the file deleted, the second drawing can come only from memory. It is drawn elsewhere
    // on a cleared window, so old pixels cannot pass for it.
    std::remove((folder + "A.BMP").c_str());
    win.fill(kWhite);
    EXPECT_TRUE(DrawSymbol(win.w, PwlPoint{20, 20}, &s));
    EXPECT_EQ(kBlue, win.px(20, 20));
}

TEST_F(BitmapSymbolTest, ShippedSymbolsLoad) {
    SymbolBitmapsReload((std::string(ORV_TEST_DATA_DIR) + "/../../res/symbols").c_str());
    EXPECT_EQ(0, ErrCount());
    ASSERT_GE(SymbolBitmapCount(), 5);
    for (int i = 0; i < SymbolBitmapCount(); ++i) {
        char name[32];
        SymbolBitmapListName(i, name);
        win.fill(kWhite);
        // Size 18 is 24 pixels, and the background stays hidden, so the count below sees only
        // pixels that differ from white.
        SymbolStyle s = BitmapSymbol(name, 18, 0, 0);
        EXPECT_TRUE(DrawSymbol(win.w, PwlPoint{32, 32}, &s)) << name;
        EXPECT_GT(64 * 64 - win.count(kWhite, 64, 64), 10) << name;
    }
}

}  // namespace
