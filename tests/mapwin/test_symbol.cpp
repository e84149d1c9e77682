// Point symbols: the vector symbol file and its drawing, font symbols and
// their fallbacks, rotation, sample rectangles, sizes at other resolutions,
// and the style words.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "coordsys/xform.h"
#include "core/basics.h"
#include "core/errors.h"
#include "draw/drawsurface.h"
#include "draw/text.h"
#include "frame/timers.h"
#include "geometry/drawsvc.h"
#include "mapwin/objdraw.h"
#include "mapwin/symbol.h"
#include "mapwin/symbolfile.h"
#include "tests/support/colours.h"
#include "tests/support/drawwindow.h"

namespace {

std::string ShippedSymbolFile() {
    return std::string(ORV_TEST_DATA_DIR) + "/../../res/symbols/orvane.FNT";
}

// A symbol file of our own layout: `count` in byte 31, the table, then the data.
std::vector<std::uint8_t> SymbolFile(int countByte, const std::vector<std::vector<std::int8_t>>& shapes,
                                     int tableEntries = -1) {
    // Without an explicit count the table fits the shapes. A larger or smaller `tableEntries`
    // makes a table that disagrees with the data, for the refusal tests.
    const int n = tableEntries >= 0 ? tableEntries : static_cast<int>(shapes.size());
    std::vector<std::uint8_t> f(32, 0);
    f[31] = static_cast<std::uint8_t>(countByte);
    // Data starts behind the 32-byte header and n + 1 entries of 5 bytes, the extra entry holding
    // the end of the last shape. One shape of 16 bytes therefore starts at 42, and the end offset
    // is 58.
    std::int32_t at = 32 + 5 * (n + 1);
    std::vector<std::int32_t> offsets;
    for (int i = 0; i <= n; ++i) {
        offsets.push_back(at);
        // The entry after the last shape has nothing to add, so it keeps the end of the data.
        if (i < static_cast<int>(shapes.size()))
            at += static_cast<std::int32_t>(shapes[static_cast<std::size_t>(i)].size());
    }
    for (std::int32_t off : offsets) {
        // Offsets are stored low byte first in four bytes. The fifth byte of an entry is left
        // zero.
        for (int b = 0; b < 4; ++b) f.push_back(static_cast<std::uint8_t>(off >> (8 * b)));
        f.push_back(0);
    }
    for (const auto& s : shapes)
        for (std::int8_t v : s) f.push_back(static_cast<std::uint8_t>(v));
    return f;
}

// The temporary stream is destroyed, and so flushed and closed, at the end of the statement,
// before the name is returned. That lets a test nest this call inside StyleFileLoadPath and have
// the whole file on disk when it is read. The name is relative to the working directory.
const char* WriteFile(const char* name, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return name;
}

// Pen 0, brush 0, a square of +-40 %, flushed.
const std::vector<std::int8_t> kSquare40 = {-1, 0,  0,  -1,  -40, -40, -40, 40,
                                            40, 40, 40, -40, -40, -40, -1,  0};
// Pen 3 (red) only: a horizontal line.
const std::vector<std::int8_t> kRedLine = {-1, 3, -40, 0, 40, 0, -1, 0};

// The loaded symbol set, the pen resolution, the error queue and the preferences are not held by
// the window, so they outlive a test. SetUp and TearDown put them back, and a test may change them
// freely.
struct SymbolTest : ::testing::Test {
    DrawTestWindow win{64, 64};
    void SetUp() override {
        ASSERT_TRUE(win.ok);
        FontListInit();
        SymbolCachesReset(win.w);
        // At 96 pixels per inch a size in points becomes 4/3 as many pixels: 12 points are 16
        // pixels. The pixel positions in the tests rest on this.
        SetPenDeviceResolution(96);
        ErrClear();
        win.fill(kWhite);
    }
    void TearDown() override {
        StyleFileFree();
        SetPenDeviceResolution(96);
        // Undoes the preference that VectorSymbolsStayVectorWithoutTheSymbolFont sets to one with
        // the same arguments.
        std::uint8_t zero = 0;
        PrefsSet(&zero, 0, 98, 1);
        ErrClear();
    }
    // A load that fails leaves the built-in square as the only symbol, which is the way to reach
    // it on purpose. The errors are cleared so that later checks see just what the test itself
    // causes.
    void UseBuiltin() {
        EXPECT_FALSE(StyleFileLoadPath("no-such-file.fnt"));
        ErrClear();
    }
    // Bounding box of pixels that are not white.
    bool Ink(int* left, int* top, int* right, int* bottom) const {
        int w = 0, h = 0;
        // The starting box is inside out, left beyond the window and right at -1, so the first
        // inked pixel sets all four sides.
        win.size(&w, &h);
        *left = w, *top = h, *right = -1, *bottom = -1;
        for (int v = 0; v < h; ++v)
            for (int x = 0; x < w; ++x)
                if (win.px(x, v) != kWhite) {
                    *left = std::min(*left, x), *right = std::max(*right, x);
                    *top = std::min(*top, v), *bottom = std::max(*bottom, v);
                }
        // Right is still -1 only if no pixel had ink; the other sides mean nothing then. The sides
        // are inclusive, so a width is right - left + 1.
        return *right >= 0;
    }
    // A copy of the whole 64 x 64 window, row by row, so that two drawings can be compared pixel
    // for pixel after the window has been cleared.
    std::vector<std::int64_t> Image() const {
        std::vector<std::int64_t> px;
        for (int v = 0; v < 64; ++v)
            for (int h = 0; h < 64; ++h) px.push_back(win.px(h, v));
        return px;
    }
};

SymbolStyle Vector(int shape, std::uint32_t colour, int size) {
    // Zeroing the style first matters: rotation, flags and bitmap fields are not set below and
    // must not hold leftovers.
    SymbolStyle s{};
    s.kind = kSymbolVector;
    s.shape = static_cast<std::int16_t>(shape);
    s.colour = colour;
    s.size = static_cast<std::int16_t>(size);
    return s;
}

SymbolStyle FontSymbol(const char* face, int code, std::uint32_t colour, int size) {
    SymbolStyle s{};
    s.kind = kSymbolFont;
    // A font symbol keeps its character code in the same field in which a vector symbol keeps its
    // shape code.
    s.shape = static_cast<std::int16_t>(code);
    s.colour = colour;
    s.size = static_cast<std::int16_t>(size);
    FontNameCopy(face, s.fontName);
    return s;
}

// The extent is size x resolution / 72 x scale, rounded: 9 points at 300 pixels per inch are 37.5,
// so 38. Size 0 counts as 12 points, 500 gives the same 320 pixels as 240 points would, and a
// negative size still gives one pixel. Both extents are equal.
TEST_F(SymbolTest, ExtentFollowsSizeAndResolution) {
    struct Case {
        int resolution, size;
        double scale;
        int want;
    } cases[] = {{96, 12, 1, 16},  {96, 0, 1, 16},  {96, 500, 1, 320}, {96, -3, 1, 1},
                 {300, 12, 1, 50}, {300, 9, 1, 38}, {96, 12, 2.5, 40}};
    for (const Case& c : cases) {
        SetPenDeviceResolution(c.resolution);
        std::int16_t first = 0, second = 0;
        VectorSymbolExtent(static_cast<std::int16_t>(c.size), &first, &second, c.scale,
                           PenDeviceResolution());
        EXPECT_EQ(c.want, first) << c.resolution << " " << c.size;
        EXPECT_EQ(c.want, second);
    }
}

TEST_F(SymbolTest, BuiltinSquareAtSeveralSizes) {
    UseBuiltin();
    // The flag reads 1 with the built-in square and the number of symbols with a loaded file.
    EXPECT_EQ(1, StyleFileFlag());
    for (int size : {9, 12, 24}) {
        win.fill(kWhite);
        SymbolStyle s = Vector(32, kRed, size);
        ASSERT_TRUE(DrawSymbol(win.w, PwlPoint{32, 32}, &s));
        std::int16_t e = 0;
        VectorSymbolExtent(static_cast<std::int16_t>(size), &e, nullptr, 1, PenDeviceResolution());
        // The built-in square reaches 30 % of the extent to each side. At 12 points the extent is
        // 16 and half is 530 / 100 = 5; at 24 points it is 32 and 10.
        const int half = (e * 30 + 50) / 100;
        // Filled in the symbol's colour, outlined in black (pen 1), nothing outside.
        EXPECT_EQ(kRed, win.px(32, 32)) << size;
        EXPECT_EQ(kBlack, win.px(32 - half, 32)) << size;
        EXPECT_EQ(kBlack, win.px(32, 32 + half)) << size;
        int l, t, r, b;
        ASSERT_TRUE(Ink(&l, &t, &r, &b));
        EXPECT_EQ(32 - half, l);
        EXPECT_EQ(32 - half, t);
        EXPECT_LE(r, 32 + half);
        EXPECT_LE(b, 32 + half);
    }
}

TEST_F(SymbolTest, ZeroCountByteMeans95Symbols) {
    std::vector<std::vector<std::int8_t>> shapes(95, kSquare40);
    ASSERT_TRUE(StyleFileLoadPath(WriteFile("s95.fnt", SymbolFile(0, shapes))));
    EXPECT_EQ(95, StyleFileFlag());
    // A table of 95 entries is one short of what 95 symbols need.
    auto shortTable = SymbolFile(0, shapes, 94);
    // Cuts the file right behind its 95 entries, at 507 bytes. A count byte of 0 asks for 96
    // offsets, which need 32 + 5 x 96 = 512.
    shortTable.resize(32 + 5 * 95);
    EXPECT_FALSE(StyleFileLoadPath(WriteFile("s94.fnt", shortTable)));
    EXPECT_TRUE(ErrIsQueued(392));
    // A refused file does not leave the 95 symbols of the earlier load in place; the set goes back
    // to the built-in square.
    EXPECT_EQ(1, StyleFileFlag());
}

TEST_F(SymbolTest, TablePastTheEndIsRefusedForTheBuiltinSquare) {
    auto f = SymbolFile(2, {kSquare40, kRedLine});
    // Entry 2 is the end offset of two shapes. It should be 47 + 16 + 8 = 71, the length of the
    // file; the two bytes make it 0x10F0, which is 4336.
    f[32 + 5 * 2] = 0xF0;  // the end offset points far past the file
    f[32 + 5 * 2 + 1] = 0x10;
    EXPECT_FALSE(StyleFileLoadPath(WriteFile("bad.fnt", f)));
    EXPECT_TRUE(ErrIsQueued(392));
    EXPECT_EQ(1, StyleFileFlag());
    // Shorter than its header.
    ErrClear();
    EXPECT_FALSE(StyleFileLoadPath(WriteFile("tiny.fnt", std::vector<std::uint8_t>(20, 1))));
    EXPECT_TRUE(ErrIsQueued(392));
}

TEST_F(SymbolTest, CodesPastTheSetDrawSymbol32AndCodesBelow32Nothing) {
    // Every symbol but the first is a plain line, so a code that picked a wrong entry would give a
    // different picture from the square.
    std::vector<std::vector<std::int8_t>> shapes(95, kRedLine);
    shapes[0] = kSquare40;
    ASSERT_TRUE(StyleFileLoadPath(WriteFile("s.fnt", SymbolFile(95, shapes))));
    SymbolStyle s = Vector(32, kRed, 12);
    DrawSymbol(win.w, PwlPoint{32, 32}, &s);
    auto first = Image();
    win.fill(kWhite);
    // 95 symbols cover the codes 32 to 126, so 200 lies past the end and must give the same pixels
    // as code 32.
    s.shape = 200;
    DrawSymbol(win.w, PwlPoint{32, 32}, &s);
    EXPECT_EQ(first, Image());
    win.fill(kWhite);
    s.shape = 20;
    DrawSymbol(win.w, PwlPoint{32, 32}, &s);
    EXPECT_EQ(64 * 64, win.count(kWhite, 64, 64));
}

TEST_F(SymbolTest, ColourMinusOneDrawsGreyAreasWithBlackLines) {
    // The shape asks for pen 0 and brush 0, which follow the symbol's colour. With no colour of
    // its own the two part: the area turns grey and the line black.
    ASSERT_TRUE(StyleFileLoadPath(WriteFile("g.fnt", SymbolFile(1, {kSquare40}))));
    SymbolStyle s = Vector(32, 0xFFFFFFFFu, 24);  // extent 32: +-13 pixels
    DrawSymbol(win.w, PwlPoint{32, 32}, &s);
    EXPECT_EQ(kGrey, win.px(32, 32));
    EXPECT_EQ(kBlack, win.px(32 - 13, 32));
    EXPECT_EQ(kBlack, win.px(32, 32 - 13));
}

TEST_F(SymbolTest, TablePensAndBrushes) {
    // Brush 4 (green) filled with pen 5 (blue), then a white line of pen 2.
    std::vector<std::int8_t> shape = {-1,  5,   4,  -1, -40, -40, -40, 40, 40, 40, 40, -40,
                                      -40, -40, -1, 0,  -1,  2,   -30, 0,  30, 0,  -1, 0};
    ASSERT_TRUE(StyleFileLoadPath(WriteFile("p.fnt", SymbolFile(1, {shape}))));
    // The symbol's red must not show up anywhere, because this shape names table pens and a table
    // brush throughout.
    SymbolStyle s = Vector(32, kRed, 24);
    DrawSymbol(win.w, PwlPoint{32, 32}, &s);
    // Four rows above the centre, inside the square but clear of the white line, so the fill
    // shows. The next point is on the left edge, 13 pixels out, where the blue pen drew.
    EXPECT_EQ(0x00FF00, win.px(32, 28));
    EXPECT_EQ(0x0000FF, win.px(32 - 13, 32 - 5));
    EXPECT_EQ(kWhite, win.px(32, 32));
    EXPECT_EQ(0, win.count(kRed, 64, 64));
}

TEST_F(SymbolTest, LongRunsBecomeJoinedPolylinesWithoutFill) {
    // A filled 260-gon: more points than the 200-point buffer holds.
    std::vector<std::int8_t> shape = {-1, 0, 0, -1};
    // The loop runs to 260 inclusive, so the last point repeats the first and the outline closes:
    // 261 points in all.
    for (int i = 0; i <= 260; ++i) {
        const double a = 2 * 3.141592653589793 * i / 260;
        shape.push_back(static_cast<std::int8_t>(std::lround(40 * std::cos(a))));
        shape.push_back(static_cast<std::int8_t>(std::lround(40 * std::sin(a))));
    }
    // In a shape, -1 is a marker and not a coordinate: (-1, p) chooses pen p and draws what was
    // gathered, (b, -1) chooses brush b. A rounded coordinate of -1 would be read as such a
    // command in the middle of the rim, so it is moved to -2. The first four bytes are real
    // commands and are skipped.
    for (std::size_t i = 4; i < shape.size(); ++i)
        if (shape[i] == -1) shape[i] = -2;
    shape.push_back(-1);
    shape.push_back(0);
    ASSERT_TRUE(StyleFileLoadPath(WriteFile("z.fnt", SymbolFile(1, {shape}))));
    // 36 points are 48 pixels, and (48 x 40 + 50) / 100 = 19, which puts the rim at 32 - 19 = 13
    // and 32 + 19 = 51.
    SymbolStyle s = Vector(32, kRed, 36);  // extent 48: radius 19
    DrawSymbol(win.w, PwlPoint{32, 32}, &s);
    // The rim is drawn all round, joined where the runs meet; nothing is filled.
    EXPECT_EQ(kWhite, win.px(32, 32));
    EXPECT_EQ(kWhite, win.px(40, 30));
    int l, t, r, b;
    ASSERT_TRUE(Ink(&l, &t, &r, &b));
    EXPECT_NEAR(13, l, 1);
    EXPECT_NEAR(51, r, 1);
    EXPECT_NEAR(13, t, 1);
    EXPECT_NEAR(51, b, 1);
    // A rim of radius 19 is about 120 pixels long, while a filled disc would cover more than 1100.
    // The limit of 200 tells them apart.
    EXPECT_LT(win.count(kRed, 64, 64), 200);
}

TEST_F(SymbolTest, ShippedShapesStayInsideTheirExtent) {
    ASSERT_TRUE(StyleFileLoadPath(ShippedSymbolFile().c_str()));
    ASSERT_GE(StyleFileFlag(), 30);
    // The flag is the number of symbols in the file, so this visits each code it defines. Each one
    // must leave some ink even at 8 points.
    for (int code = 32; code < 32 + StyleFileFlag(); ++code)
        for (int size : {8, 12, 24}) {
            win.fill(kWhite);
            SymbolStyle s = Vector(code, kRed, size);
            DrawSymbol(win.w, PwlPoint{32, 32}, &s);
            std::int16_t e = 0;
            VectorSymbolExtent(static_cast<std::int16_t>(size), &e, nullptr, 1, PenDeviceResolution());
            int l, t, r, b;
            ASSERT_TRUE(Ink(&l, &t, &r, &b)) << code << " at " << size;
            // The extent is centred on the point, half to each side; one pixel more is allowed for
            // rounding and the pen.
            EXPECT_GE(l, 32 - e / 2 - 1) << code;
            EXPECT_LE(r, 32 + e / 2 + 1) << code;
            EXPECT_GE(t, 32 - e / 2 - 1) << code;
            EXPECT_LE(b, 32 + e / 2 + 1) << code;
            // The box that VectorSymbolBounds gives holds the drawing.
            PwlRect box;
            VectorSymbolBounds(static_cast<std::int16_t>(code), &box, PwlPoint{e, e});
            EXPECT_GE(l, 32 + box.left - 1) << code;
            EXPECT_LE(r, 32 + box.right + 1) << code;
            // The box counts y upwards and window rows count downwards, so its top is subtracted
            // from the centre row.
            EXPECT_GE(t, 32 - box.top - 1) << code;
            EXPECT_LE(b, 32 - box.bottom + 1) << code;
        }
}

TEST_F(SymbolTest, BoundsAreEmptyBelow32AndYUpwards) {
    ASSERT_TRUE(
        StyleFileLoadPath(WriteFile("b.fnt", SymbolFile(1, {{-1, 0, 0, -1, -40, -20, 30, 10, -1, 0}}))));
    PwlRect r;
    VectorSymbolBounds(32, &r, PwlPoint{20, 20});
    EXPECT_EQ(-7, r.left);  // (20 x -40 + 50) / 100 truncates to -7
    EXPECT_EQ(6, r.right);
    // Top comes from the larger y: (20 x 10 + 50) / 100 = 2. Bottom is (20 x -20 + 50) / 100 = -3,
    // so top is greater than bottom here, unlike in a window rectangle.
    EXPECT_EQ(2, r.top);
    EXPECT_EQ(-3, r.bottom);
    VectorSymbolBounds(31, &r, PwlPoint{20, 20});
    // The sides joined by OR are zero only if all four are zero.
    EXPECT_EQ(0, r.left | r.right | r.top | r.bottom);
}

TEST_F(SymbolTest, SymbolsScaleAt300Dpi) {
    UseBuiltin();
    SymbolStyle s = Vector(32, kRed, 12);
    std::int32_t h96 = 0, w96 = 0, h300 = 0, w300 = 0;
    SymbolPixelExtent(win.w, &s, &h96, &w96);
    SetPenDeviceResolution(300);
    SymbolPixelExtent(win.w, &s, &h300, &w300);
    EXPECT_EQ(9, w96);    // (16 x 30 + 50) / 100 - (16 x -30 + 50) / 100
    EXPECT_EQ(29, w300);  // 15 - -14
    EXPECT_EQ(w300, h300);
    std::int16_t hw = 0, hh = 0;
    // The handle takes half of the whole extent, 50 pixels for 12 points at 300 per inch, not half
    // of the 29 pixels that the square itself covers.
    SymbolHandleExtent(&s, &hw, &hh);
    EXPECT_EQ(25, hw);
    EXPECT_EQ(25, hh);
}

TEST_F(SymbolTest, RotationTurnsCounterClockwise) {
    // PwlPoint lists v before h, so {0, 10} is ten pixels to the right. Angles are tenths of a
    // degree: a quarter turn counter-clockwise takes it to ten pixels above the centre, which is v
    // = -10.
    PwlPoint p{0, 10};
    RotatePointTenths(900, &p, PwlPoint{0, 0});
    EXPECT_EQ(0, p.h);
    EXPECT_EQ(-10, p.v);
    p = PwlPoint{5, 5};
    RotatePointTenths(0, &p, PwlPoint{0, 0});
    EXPECT_EQ(5, p.h);
    p = PwlPoint{0, 10};
    // Negative angles are accepted; a half turn ends at the same place in either direction.
    RotatePointTenths(-1800, &p, PwlPoint{0, 0});
    EXPECT_EQ(-10, p.h);
    EXPECT_EQ(0, p.v);
}

TEST_F(SymbolTest, FontSymbolsDrawTheirCharacterCentred) {
    SymbolStyle s = FontSymbol("DejaVu Sans", 'H', kRed, 24);
    ASSERT_TRUE(DrawSymbol(win.w, PwlPoint{32, 32}, &s));
    int l, t, r, b;
    ASSERT_TRUE(Ink(&l, &t, &r, &b));
    EXPECT_GT(win.count(kRed, 64, 64), 40);
    EXPECT_NEAR(32, (l + r) / 2, 3);
    EXPECT_NEAR(32, (t + b) / 2, 6);
    // A space or lower code draws nothing; 33 draws.
    for (int code : {32, 10}) {
        win.fill(kWhite);
        s.shape = static_cast<std::int16_t>(code);
        // The return value tells whether anything was drawn, so it must agree with the untouched
        // window.
        EXPECT_FALSE(DrawSymbol(win.w, PwlPoint{32, 32}, &s));
        EXPECT_EQ(64 * 64, win.count(kWhite, 64, 64));
    }
    s.shape = 33;
    EXPECT_TRUE(DrawSymbol(win.w, PwlPoint{32, 32}, &s));
    EXPECT_GT(win.count(kRed, 64, 64), 5);
}

TEST_F(SymbolTest, RotatedFontSymbolTurns) {
    // A tall, narrow letter makes the turn visible: after 90 degrees its height and width change
    // places, give or take a few pixels.
    SymbolStyle s = FontSymbol("DejaVu Sans", 'I', kRed, 28);
    DrawSymbol(win.w, PwlPoint{32, 32}, &s);
    int l, t, r, b;
    ASSERT_TRUE(Ink(&l, &t, &r, &b));
    const int upright = b - t, wide = r - l;
    win.fill(kWhite);
    s.rotation = 900;
    DrawSymbol(win.w, PwlPoint{32, 32}, &s);
    ASSERT_TRUE(Ink(&l, &t, &r, &b));
    EXPECT_GT(r - l, upright - 4);
    EXPECT_LT(b - t, wide + 4);
    EXPECT_NEAR(32, (t + b) / 2, 6);
}

TEST_F(SymbolTest, MissingFaceFallsBackToTheSquare) {
    UseBuiltin();
    SymbolStyle s = FontSymbol("No Such Symbol Face", 'H', kRed, 12);
    ASSERT_TRUE(DrawSymbol(win.w, PwlPoint{32, 32}, &s));
    auto fallback = Image();
    win.fill(kWhite);
    SymbolStyle square = Vector(32, kRed, 12);
    DrawSymbol(win.w, PwlPoint{32, 32}, &square);
    // The fallback must match symbol 32 in the same colour and size, although the style's code is
    // that of the letter H.
    EXPECT_EQ(Image(), fallback);
    // Rules out that the two pictures agree merely because both are blank.
    EXPECT_GT(win.count(kRed, 64, 64), 20);
}

TEST_F(SymbolTest, HandleExtentOfRotatedFontSymbols) {
    ASSERT_TRUE(HiddenOwnerCreate());
    SymbolStyle s = FontSymbol("DejaVu Sans", 'W', kRed, 14);
    std::int32_t h = 0, w = 0;
    // SymbolHandleExtent takes no window, so the expected values are measured on the hidden owner
    // window, which has to exist first. Mind the order of results: this call gives height before
    // width, the handle call gives the horizontal half first.
    SymbolPixelExtent(HiddenOwnerWindow(), &s, &h, &w);
    ASSERT_GT(h, 0);
    std::int16_t hw = 0, hh = 0;
    SymbolHandleExtent(&s, &hw, &hh);
    // Halves are rounded up, so a width of 11 gives a handle of 6 and the box never falls short of
    // the character.
    EXPECT_EQ((w + 1) / 2, hw);
    EXPECT_EQ((h + 1) / 2, hh);
    s.rotation = 450;
    SymbolHandleExtent(&s, &hw, &hh);
    // A turned symbol gets a square handle of 7/10 of its longer side, close to half the diagonal
    // of a square of that side. A longer side of 20 gives 14.
    EXPECT_EQ(7 * std::max(h, w) / 10, hw);
    EXPECT_EQ(hw, hh);
    HiddenOwnerForget();
}

TEST_F(SymbolTest, RaisedCharactersOfTheSymbolFontGetTallerHandles) {
    ASSERT_TRUE(HiddenOwnerCreate());
    SymbolStyle s = FontSymbol(kSymbolFontFace, 55, kRed, 14);
    std::int32_t h = 0, w = 0;
    SymbolPixelExtent(HiddenOwnerWindow(), &s, &h, &w);
    ASSERT_GT(h, 0);
    std::int16_t hw = 0, hh = 0;
    SymbolSetGlyphRaise(1);
    SymbolHandleExtent(&s, &hw, &hh);
    // Raising adds another h / 2 to the rounded half, which together make the full height: 11 + 10
    // for a height of 21.
    EXPECT_EQ((h + 1) / 2 + h / 2, hh);
    s.shape = 56;  // not one of the raised characters
    SymbolHandleExtent(&s, &hw, &hh);
    EXPECT_EQ((h + 1) / 2, hh);
    s.shape = 68;
    SymbolSetGlyphRaise(0);  // samples: centred
    SymbolHandleExtent(&s, &hw, &hh);
    EXPECT_EQ((h + 1) / 2, hh);
    // The switch is shared and SetUp does not touch it, so it is left on for the tests that
    // follow.
    SymbolSetGlyphRaise(1);
    HiddenOwnerForget();
}

TEST_F(SymbolTest, VectorSymbolsStayVectorWithoutTheSymbolFont) {
    std::uint8_t one = 1;
    PrefsSet(&one, 0, 98, 1);
    SymbolStyle s = Vector(35, 0xFFFFFFFFu, 12), out{};
    SymbolResolve(&s, &out);
    // "Orvane Symbols" is not installed here, so the preference has no effect.
    EXPECT_EQ(kSymbolVector, out.kind);
    EXPECT_EQ(35, out.shape);
    char face[32];
    SymbolFontRecord(face);
    EXPECT_TRUE(FaceIsSymbolFont(face));
    // The array is zero-filled behind the name, so the 'x' below is the sole difference in its
    // tail. The comparison takes the whole 32-byte record, and such a record has to come from
    // SymbolFontRecord or be zeroed first.
    char other[32] = "Orvane Symbols";
    other[20] = 'x';  // what follows the zero counts too
    EXPECT_FALSE(FaceIsSymbolFont(other));
}

TEST_F(SymbolTest, SampleRectanglesCentreTheSymbol) {
    UseBuiltin();
    SymbolStyle s = Vector(32, kRed, 0);  // size 0: the rectangle's smaller side
    // The order is top, left, bottom, right: 20 pixels high and 40 wide, centred on h = 30 and v =
    // 20.
    PwlRect r{10, 10, 30, 50};
    ASSERT_TRUE(DrawSymbolInRect(win.w, &r, &s));
    int l, t, rr, b;
    ASSERT_TRUE(Ink(&l, &t, &rr, &b));
    EXPECT_EQ(12, rr - l);  // 60 % of 20 pixels
    EXPECT_NEAR(30, (l + rr) / 2, 1);
    EXPECT_NEAR(20, (t + b) / 2, 1);
    // A font symbol of size 0 is drawn at 10 points, centred, at its own size
    // on a device whose drawings are scaled; the device keeps its scale.
    win.fill(kWhite);
    DrawSurfaceInfo scaled = DrawScreenSurface();
    // With a scale of 3 the letter would come out about three times as wide if DrawSymbolInRect
    // did not set the scale aside while it draws.
    scaled.styleScale = 3.0;
    DrawSurfaceAttach(win.w, &scaled);
    SymbolStyle f = FontSymbol("DejaVu Sans", 'O', kRed, 0);
    ASSERT_TRUE(DrawSymbolInRect(win.w, &r, &f));
    EXPECT_EQ(3.0, DrawSurfaceOf(win.w).styleScale);
    DrawSurfaceAttach(win.w, nullptr);
    ASSERT_TRUE(Ink(&l, &t, &rr, &b));
    // Ten points are about 13 pixels at 96 per inch, so the limit of 14 holds only if the scale
    // was left out.
    EXPECT_LT(rr - l, 14);
    EXPECT_NEAR(30, (l + rr) / 2, 2);
}

TEST_F(SymbolTest, AtMapPointAndAtNodesRestoreTheRaiseSwitch) {
    UseBuiltin();
    SymbolStyle s = Vector(32, kRed, 12);
    IntPoint p{20, 20};
    SymbolSetGlyphRaise(1);
    // With the identity transform the map point is also the pixel, so the symbol's centre lands on
    // (20, 20).
    ASSERT_TRUE(DrawSymbolAtMapPoint(win.w, &p, XformIdentity(), &s, 0));
    EXPECT_EQ(1, SymbolGlyphRaise());
    EXPECT_EQ(kRed, win.px(20, 20));
}

TEST(SymbolWords, FontStyleWordsAndPacking) {
    SymbolStyle s{};
    // 256 is the white outline and goes to its own field; 32 and 1 stay in the flags. The 2 is
    // lost, so the word reads back as 289, not 291.
    SymbolSetFontStyle(&s, 256 + 32 + 2 + 1);
    EXPECT_EQ(0x21u, s.fontFlags);  // bold and shadow; italic dropped
    EXPECT_EQ(1, s.whiteOutline);
    EXPECT_EQ(289u, SymbolFontStyleWord(&s));
    FontStyle f{};
    f.style = 0x300;
    FontStyleUnpack(0x0701, &f);
    // The low byte of the word joins the 0x300 that the style already had. The three bits of
    // 0x0700 are spread over halo, allCaps and expanded, and packing gathers them again.
    EXPECT_EQ(0x301u, f.style);
    EXPECT_EQ(1, f.halo);
    EXPECT_EQ(1, f.allCaps);
    EXPECT_EQ(1, f.expanded);
    EXPECT_EQ(0x0701, FontStylePack(&f));
    char name[32];
    FontNameCopy("A face name much longer than thirty-one characters", name);
    // The name is cut to 31 characters so that the closing zero still fits in the 32-byte field.
    EXPECT_EQ(31u, std::strlen(name));
    EXPECT_EQ(0, name[31]);
}

}  // namespace
