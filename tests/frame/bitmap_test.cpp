// Button pictures: the strips of the resource library, the size checks of a
// strip pair, the state rows made from a strip, and buttons drawn from them
// into pad windows.
#include "draw/bitmap.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/basics.h"
#include "core/errors.h"
#include "frame/pads.h"
#include "frame_support.h"
#include "kestrel/runtext.h"
#include "pwlwin/src/pwl_draw.h"
#include "pwlwin/src/pwl_imagefile.h"
#include "pwlwin/src/pwl_res.h"
#include "res/msgids.h"
#include "tests/support/testsupport.h"

namespace {

// Checks button pictures from the raw strips up to the pixels of a window. A resource provider
// serves generated PNGs, so BitmapButtonMake meets strips of exact sizes and its refusals can be
// read from the error queue. BitmapMakeStates is then given a small hand-made strip and single
// pixels of its four state rows are compared. The last group creates pads by statement, paints
// them through ButtonPadEventHandler and reads the window back. Provider, system colours and
// preferences are global, so whoever changes them sets them back.
constexpr std::uint32_t kFace = 0xC0C0C0;

// Bitmap resources served in place of the library's, as PNG bytes.
std::map<int, std::string>& Served() {
    static std::map<int, std::string> m;
    return m;
}

// Answers in two steps: a null buffer asks for the size, a second call with a buffer gets the
// bytes. Named resources, other kinds, unknown ids and a buffer that is too small all give -1, so
// a picture is never handed over cut short.
std::int32_t Provider(int kind, int id, const char* name, void* buffer, size_t size) {
    if (kind != kPwlResBitmap || name) return -1;
    auto it = Served().find(id);
    if (it == Served().end()) return -1;
    if (!buffer) return static_cast<std::int32_t>(it->second.size());
    if (size < it->second.size()) return -1;
    std::memcpy(buffer, it->second.data(), it->second.size());
    return static_cast<std::int32_t>(it->second.size());
}

// One flat colour is enough, because the size checks look only at width and height. The factors
// are widened before the multiplication so the product is not formed in int.
std::string WritePng(const std::string& file, int w, int h, std::uint32_t fill) {
    std::vector<std::uint32_t> px(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), fill);
    std::string path = OrvTestTempDir() + "/" + file;
    EXPECT_TRUE(pwl_image_write(px.data(), w, h, path.c_str(), "PNG"));
    return path;
}

// Swaps the provider for one scope. The destructor puts the earlier one back and empties the map,
// which is static and would otherwise carry its strips into the next test.
struct ServedStrips {
    PwlResProvider old;
    ServedStrips() { old = pwl_res_set_provider(Provider); }
    ~ServedStrips() {
        pwl_res_set_provider(old);
        Served().clear();
    }
    // The same file name serves for each strip, since the bytes are read into the map before the
    // next call overwrites the file.
    void serve(int id, int w, int h) { Served()[id] = OrvTestReadFile(WritePng("s.png", w, h, kFace)); }
};

// No entry and an entry without a first text both give an empty string, so a missing report shows
// up as a plain mismatch with the expected name.
std::string FirstText1() {
    ErrEntryView v{};
    if (!ErrGetEntry(0, &v) || !v.text1) return "";
    return v.text1;
}

struct StripCase {
    const char* name;
    int kind;
    // Width and height of the small strip, then of the large one.
    int sw, sh, lw, lh;
    int cells;  // 0: refused
    MessageId message;
    const char* names;  // "first" or "second": the strip the report names
};

class StripChecks : public ::testing::TestWithParam<StripCase> {};

TEST_P(StripChecks, SizesAreCheckedAndTheWrongStripNamed) {
    const StripCase& c = GetParam();
    ServedStrips served;
    QueuedErrors q;
    // A report names a resource by its id and a file by its path. These two strings start as the
    // ids and are replaced by paths for file cases, so one comparison at the end serves both.
    std::string first = "700", second = "701";
    if (c.kind == kBitmapFromResources) {
        served.serve(700, c.sw, c.sh);
        served.serve(701, c.lw, c.lh);
    } else {
        first = WritePng("small.png", c.sw, c.sh, kFace);
        second = WritePng("large.png", c.lw, c.lh, kFace);
    }
    ButtonImages* r = BitmapButtonMake(nullptr, c.kind, 700, 701, first.c_str(), second.c_str(), 0, 1,
                                       c.kind == kBitmapFromFiles);
    if (c.cells) {
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->cells, c.cells);
        ASSERT_NE(r->states, nullptr);
        EXPECT_EQ(r->states->width, c.sw);
        // The four state rows are stacked in one bitmap as wide as the strip, so its height is 4 *
        // 16 = 64.
        EXPECT_EQ(r->states->height, 4 * 16);
        EXPECT_EQ(ErrCount(), 0);
        BitmapPairFree(r);
        return;
    }
    EXPECT_EQ(r, nullptr);
    EXPECT_EQ(ErrFirstCode(), c.message);
    EXPECT_EQ(FirstText1(), std::string(c.names) == "first" ? first : second);
}

// A small cell is 18 by 16 pixels, a large one 26 by 24. Widths 180 and 260 both give 10 cells, 36
// and 52 both give 2. A large width of 234 gives 9 against 10, and 78 gives 3 against 2, so the
// second strip is named; 170 is no multiple of 18, so the first is.
INSTANTIATE_TEST_SUITE_P(
    Bitmaps, StripChecks,
    ::testing::Values(
        StripCase{"ten_cells", kBitmapFromResources, 180, 16, 260, 24, 10, 0, ""},
        StripCase{"large_nine_cells", kBitmapFromResources, 180, 16, 234, 24, 0, kMsgButtonResourceWidth,
                  "second"},
        StripCase{"small_too_high", kBitmapFromResources, 180, 17, 260, 24, 0, kMsgButtonResourceHeight,
                  "first"},
        StripCase{"large_too_low", kBitmapFromResources, 180, 16, 260, 23, 0, kMsgButtonResourceHeight,
                  "second"},
        StripCase{"small_not_cells", kBitmapFromResources, 170, 16, 260, 24, 0, kMsgButtonResourceWidth,
                  "first"},
        StripCase{"files_ok", kBitmapFromFiles, 36, 16, 52, 24, 2, 0, ""},
        StripCase{"file_height", kBitmapFromFiles, 36, 15, 52, 24, 0, kMsgButtonFileHeight, "first"},
        StripCase{"file_width", kBitmapFromFiles, 36, 16, 78, 24, 0, kMsgButtonFileWidth, "second"}),
    [](const ::testing::TestParamInfo<StripCase>& i) { return std::string(i.param.name); });

// Three ways to have no picture: the large strip is not served, the kind is 3, and the bytes
// cannot be decoded. Each gives null with an empty error queue, whereas a strip of the wrong size
// is reported.
TEST(Bitmaps, MissingBitmapGivesNullWithoutAReport) {
    ServedStrips served;
    QueuedErrors q;
    served.serve(700, 18, 16);
    EXPECT_EQ(BitmapButtonMake(nullptr, kBitmapFromResources, 700, 701, nullptr, nullptr, 0, 1, 0), nullptr);
    EXPECT_EQ(BitmapButtonMake(nullptr, 3, 700, 700, nullptr, nullptr, 0, 1, 0), nullptr);
    Served()[702] = "not a picture";
    EXPECT_EQ(BitmapLoad(nullptr, 702, nullptr, nullptr), nullptr);
    EXPECT_EQ(ErrCount(), 0);
}

TEST(Bitmaps, LibraryStripsPairUpAndHoldTheDefaultIcon) {
    FrameRun run;  // opens the resource library
    ASSERT_TRUE(run.ok);
    int count = 0;
    // Strips come in pairs, the small one at an odd id and the large one at the next. The first
    // missing small strip ends the loop, so pairs added without a gap are covered too; a small
    // strip without its large partner fails.
    for (int id = 9001;; id += 2) {
        int sw = 0, sh = 0, lw = 0, lh = 0;
        PixelBitmap* s = BitmapLoad(nullptr, id, &sw, &sh);
        if (!s) break;
        PixelBitmap* l = BitmapLoad(nullptr, id + 1, &lw, &lh);
        ASSERT_NE(l, nullptr) << id;
        EXPECT_EQ(sh, 16);
        EXPECT_EQ(lh, 24);
        EXPECT_EQ(sw / 18, lw / 26);
        count += sw / 18;
        BitmapFree(s);
        BitmapFree(l);
    }
    // Icon 34 is what a pad's button shows without an Icon clause.
    EXPECT_GT(count, 34);
}

// A strip of two cells: a black pixel at (5,5), yellow at (7,7), dark grey
// at the last column of the first cell.
PixelBitmap Sample() {
    PixelBitmap b;
    b.width = 36;
    b.height = 16;
    b.pixels.assign(36 * 16, kFace);
    // Pixels lie row by row, so (x, y) is at y * 36 + x. The grey one is at x = 17, the last
    // column of an 18-pixel cell, to show whether its highlight spills into the next cell.
    b.pixels[5 * 36 + 5] = 0x000000;
    b.pixels[7 * 36 + 7] = 0xFFFF00;
    b.pixels[3 * 36 + 17] = 0x808080;
    return b;
}

// Row r of the states starts at y = r * 16, so (5, 5) in row 2 is read at y = 37.
std::uint32_t At(const PixelBitmap* b, int row, int x, int y) {
    return b->at(x, row * 16 + y);
}

TEST(Bitmaps, StatesRowsFromAStrip) {
    PixelBitmap src = Sample();
    PixelBitmap* s = BitmapMakeStates(&src, 16, 36, 2, 1, 0);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->width, 36);
    EXPECT_EQ(s->height, 64);
    // Normal: the picture on the face colour.
    EXPECT_EQ(At(s, 0, 5, 5), 0x000000u);
    EXPECT_EQ(At(s, 0, 7, 7), 0xFFFF00u);
    EXPECT_EQ(At(s, 0, 0, 0), kFace);
    // Checked: the background is the white and face pattern.
    EXPECT_EQ(At(s, 1, 0, 0), kFace);
    EXPECT_EQ(At(s, 1, 1, 0), 0xFFFFFFu);
    EXPECT_EQ(At(s, 1, 5, 5), 0x000000u);
    // Disabled: dark shapes in the shadow colour, highlighted below right; light ones gone.
    EXPECT_EQ(At(s, 2, 5, 5), 0x808080u);
    EXPECT_EQ(At(s, 2, 6, 6), 0xFFFFFFu);
    EXPECT_EQ(At(s, 2, 7, 7), kFace);
    EXPECT_EQ(At(s, 2, 17, 3), 0x808080u);
    EXPECT_EQ(At(s, 2, 18, 4), kFace);  // the highlight stays in its own cell
    EXPECT_EQ(At(s, 3, 5, 5), 0x808080u);
    EXPECT_EQ(At(s, 3, 6, 6), 0xFFFFFFu);
    EXPECT_EQ(At(s, 3, 1, 0), 0xFFFFFFu);
    BitmapFree(s);

    // Without colour the pictures are grey.
    s = BitmapMakeStates(&src, 16, 36, 2, 0, 0);
    ASSERT_NE(s, nullptr);
    // 0xAA is 170, the average of yellow's channels 255, 255 and 0.
    EXPECT_EQ(At(s, 0, 7, 7), 0xAAAAAAu);
    BitmapFree(s);
    EXPECT_EQ(BitmapMakeStates(&src, 16, 54, 3, 1, 0), nullptr);  // wider than the source
}

TEST(Bitmaps, FacePixelsOfThePictureStayVisibleWithTheFlag) {
    std::uint32_t old = SysColourGet(0);
    SysColourSet(0, 0xD4D0C8);
    PixelBitmap src = Sample();
    src.pixels[2 * 36 + 2] = 0xD4D0C8;
    PixelBitmap* with = BitmapMakeStates(&src, 16, 36, 2, 1, 1);
    PixelBitmap* without = BitmapMakeStates(&src, 16, 36, 2, 1, 0);
    // The colour is restored before the first ASSERT, because a failing ASSERT returns at once and
    // would leave the changed face colour to later tests.
    SysColourSet(0, old);
    ASSERT_NE(with, nullptr);
    ASSERT_NE(without, nullptr);
    // With the flag the pixel is inverted, 0xD4D0C8 becoming 0x2B2F37, so it no longer melts into
    // the background. Without the flag it keeps the face colour.
    EXPECT_EQ(At(with, 0, 2, 2), (~0xD4D0C8u) & 0xFFFFFFu);
    EXPECT_EQ(At(without, 0, 2, 2), 0xD4D0C8u);
    EXPECT_EQ(At(with, 0, 0, 0), 0xD4D0C8u);  // the background takes the face colour
    BitmapFree(with);
    BitmapFree(without);
}

// The frame picks the border and the row picks the picture. Pressed shares picture row 0 with
// normal, so its look comes from the frame and the one-pixel shift alone. Both checked states
// share frame 3 and differ only in their row.
TEST(Bitmaps, StatesChooseFrameAndRow) {
    struct {
        int state, frame, row;
    } cases[] = {{kBtnDrawNormal, 0, 0},
                 {kBtnDrawPressed, 1, 0},
                 {kBtnDrawDisabled, 0, 2},
                 {kBtnDrawChecked, 3, 1},
                 {kBtnDrawDisabledChecked, 3, 3}};
    for (const auto& c : cases) {
        EXPECT_EQ(BitmapStateFrame(c.state), c.frame) << c.state;
        EXPECT_EQ(BitmapStateRow(c.state), c.row) << c.state;
    }
}

// ---- drawn into pad windows -------------------------------------------------------------------

std::uint32_t WindowPixel(PwlWindow* w, int x, int y) {
    PwlNdc dc = pwl_gdi_get_window_dc(pwl_app_get_instance(), w);
    auto native = static_cast<std::uint32_t>(pwl_gdi_drv()->get_pixel(dc, x, y));
    // Native pixels are red | green << 8 | blue << 16.
    return ((native & 0xFF) << 16) | (native & 0xFF00) | ((native >> 16) & 0xFF);
}

struct PadPictures {
    FrameRun run;
    PadPictures() {
        ButtonPadsTestReset();
        ButtonPadsInit();
        ButtonPadsSetStartupMode(0);
        MenuCreateRecord(0, "Bar;Open)102;(Grey)104;");
        // One enabled and one disabled command give the pads both a normal and a greyed button to
        // draw.
        MenuEnableCommand(102, 1);
        MenuEnableCommand(104, 0);
    }
    // The large-button test leaves preference 106 set and pictures of the large size loaded.
    // Setting it to zero comes first, so that the pictures loaded after it are the small ones
    // again.
    ~PadPictures() {
        std::int16_t zero = 0;
        PrefsSet(&zero, 0, 106, 2);
        ButtonPadsTestReset();
        ButtonPadImagesLoad();
        PadMetricsChoose(0);
    }
    // The pad's buttons painted into the frame's client area, a window of
    // a settled size.
    void paint(ButtonPadRec* p) {
        PwlEvent e{};
        e.kind = kPwlEvUpdate;
        ButtonPadEventHandler(run.frame(), &e, p);
    }
};

// How many pixels of the picture area of a button differ from states row `row` of its icon.
int PictureMismatches(PwlWindow* w, const ButtonRec& b, int row, int shift) {
    // Icon numbers run on through all strips, so each strip's cell count is taken off until the
    // rest falls inside one. With strips of 10 and 8 cells, icon 12 becomes cell 2 of the second.
    // The icon must be below the sum of the cells, or the loop would run past the last strip.
    const ButtonImageSet* set = ButtonPadImages();
    int icon = b.icon, strip = 0;
    while (icon >= set->strips[static_cast<std::size_t>(strip)]->cells)
        icon -= set->strips[static_cast<std::size_t>(strip++)]->cells;
    const ButtonImages* s = set->strips[static_cast<std::size_t>(strip)];
    int bad = 0;
    // The frame takes 3 pixels on each side, so a 24-pixel button leaves the 18 columns of a small
    // picture cell and a 32-pixel one the 26 of a large cell.
    for (int y = 0; y < set->cellHeight - 6; ++y)
        for (int x = 0; x < set->cellWidth - 6; ++x) {
            std::uint32_t want = s->states->at(icon * s->cellWidth + x, row * s->cellHeight + y);
            if (WindowPixel(w, b.rect.left + 3 + shift + x, b.rect.top + 3 + shift + y) != want) ++bad;
        }
    return bad;
}

TEST(PadPicturesDrawn, ButtonsShowTheirPicturesInTheirStates) {
    PadPictures r;
    ASSERT_TRUE(r.run.ok);
    const ButtonImageSet* set = ButtonPadImages();
    ASSERT_GE(set->strips.size(), 2u);
    ASSERT_NE(set->frames, nullptr);
    EXPECT_EQ(set->frames->width, 4 * 24);
    int last = set->total - 1;  // in the second strip
    std::string stmt =
        "Create ButtonPad \"P\" As PushButton Calling 102 Icon 0 PushButton Calling 102 Icon " +
        std::to_string(last) + " PushButton Calling 104 Icon 7 PushButton Calling 102 Width 4";
    ASSERT_TRUE(RunStatementText(stmt.c_str(), 0));
    ButtonPadRec* p = ButtonPadRecord("P", -1);
    ASSERT_NE(p, nullptr);
    r.paint(p);
    EXPECT_EQ(PictureMismatches(r.run.frame(), p->buttons[0], 0, 0), 0);
    EXPECT_EQ(PictureMismatches(r.run.frame(), p->buttons[1], 0, 0), 0);
    EXPECT_EQ(PictureMismatches(r.run.frame(), p->buttons[2], 2, 0), 0);  // greyed: the disabled row
    // The default icon 34 is drawn too, and differs from icon 0.
    EXPECT_EQ(p->buttons[3].icon, 34);
    EXPECT_EQ(PictureMismatches(r.run.frame(), p->buttons[3], 0, 0), 0);
    // Shows that the comparison can fail at all: the first term was just found to be 0, so the sum
    // is positive only if the drawn icon 34 differs from icon 0.
    EXPECT_GT(PictureMismatches(r.run.frame(), p->buttons[3], 0, 0) + PictureMismatches(
                                                                          r.run.frame(),
                                                                          [&] {
                                                                              ButtonRec b = p->buttons[3];
                                                                              b.icon = 0;
                                                                              return b;
                                                                          }(),
                                                                          0, 0),
              0);
    // The raised frame: highlight at the top left, dark at the bottom right.
    const PwlRect& b0 = p->buttons[0].rect;
    EXPECT_EQ(WindowPixel(r.run.frame(), b0.left, b0.top), SysColourGet(1));
    EXPECT_EQ(WindowPixel(r.run.frame(), b0.right - 1, b0.bottom - 1), SysColourGet(3));
    // Pressed: the picture one pixel down and right, in a sunken frame.
    BitmapDrawState(r.run.frame(), set, b0.left, b0.top, p->buttons[0].icon, kBtnDrawPressed);
    EXPECT_EQ(PictureMismatches(r.run.frame(), p->buttons[0], 0, 1), 0);
    EXPECT_EQ(WindowPixel(r.run.frame(), b0.left, b0.top), SysColourGet(3));
}

TEST(PadPicturesDrawn, AnIconBeyondTheStripsDrawsOnlyTheFrame) {
    PadPictures r;
    ASSERT_TRUE(r.run.ok);
    ASSERT_TRUE(RunStatementText("Create ButtonPad \"Q\" As PushButton Calling 102 Icon 5000", 0));
    ButtonPadRec* p = ButtonPadRecord("Q", -1);
    ASSERT_NE(p, nullptr);
    r.paint(p);
    const PwlRect& b = p->buttons[0].rect;
    EXPECT_EQ(WindowPixel(r.run.frame(), b.left, b.top), SysColourGet(1));
    // The area inside the 3-pixel frame must be plain face colour. ASSERT stops at the first wrong
    // pixel instead of reporting each one.
    for (int y = b.top + 3; y < b.bottom - 3; ++y)
        for (int x = b.left + 3; x < b.right - 3; ++x)
            ASSERT_EQ(WindowPixel(r.run.frame(), x, y), SysColourGet(0));
    EXPECT_EQ(BitmapDrawState(r.run.frame(), ButtonPadImages(), b.left, b.top, 5000, kBtnDrawNormal), 0);
    EXPECT_EQ(BitmapDrawState(r.run.frame(), ButtonPadImages(), b.left, b.top, 0, kBtnDrawNormal), 1);
}

TEST(PadPicturesDrawn, LargeButtonsRebuildThePictures) {
    PadPictures r;
    ASSERT_TRUE(r.run.ok);
    ASSERT_TRUE(RunStatementText("Create ButtonPad \"L\" As PushButton Calling 102 Icon 3", 0));
    std::int16_t one = 1;
    PrefsSet(&one, 0, 106, 2);
    // The preference has to be set before the rebuild, and the image set is fetched after it.
    // Pictures and button rectangles both change: 26 + 2 * 3 gives the width of 32, and four rows
    // of 24 give 96.
    ButtonPadsRebuild();
    const ButtonImageSet* set = ButtonPadImages();
    EXPECT_EQ(set->cellWidth, 32);
    EXPECT_EQ(set->frames->width, 4 * 32);
    for (const ButtonImages* s : set->strips) {
        EXPECT_EQ(s->cellHeight, 24);
        EXPECT_EQ(s->states->height, 96);
        EXPECT_EQ(s->states->width, s->cells * 26);
    }
    ButtonPadRec* p = ButtonPadRecord("L", -1);
    ASSERT_NE(p, nullptr);
    r.paint(p);
    EXPECT_EQ(p->buttons[0].rect.right - p->buttons[0].rect.left, 32);
    EXPECT_EQ(PictureMismatches(r.run.frame(), p->buttons[0], 0, 0), 0);
}

}  // namespace
