// The raster image style window: percent steps of the bars, translucency as a
// percentage, the zoom limits, the swatch, picking a transparent colour, and
// OK or Cancel at the end, over the picture's own transparency.
#include "mapwin/rasterstyle.h"

#include <gtest/gtest.h>

#include <string>

#include "dialogs/drawbusy_dlg.h"
#include "frame/dispatch.h"
#include "pwlwin/src/pwl_window.h"
#include "raster/rasterbind.h"

namespace {

// One call of PercentScrollStep: the value before it, the scroll code and thumb position passed
// in, then the value and the return expected.
struct PercentCase {
    std::int32_t start;
    int code, thumb;
    std::int32_t expected;
    bool changed;
};

TEST(PercentScrollStep, StepsStayWithinZeroToHundred) {
    // A line step moves by 1 and a page step by 10, held to 0..100. The return tells whether the
    // value moved, not whether it was clamped: 95 plus a page would be 105, stops at 100 and
    // returns true, while 100 stays put and returns false. The end code ignores its thumb, so 33
    // stays 33 with a thumb of 90.
    const PercentCase cases[] = {
        {50, kScrollLineUp, 0, 49, true},    {50, kScrollLineDown, 0, 51, true},
        {50, kScrollPageUp, 0, 40, true},    {50, kScrollPageDown, 0, 60, true},
        {95, kScrollPageDown, 0, 100, true}, {100, kScrollPageDown, 0, 100, false},
        {5, kScrollPageUp, 0, 0, true},      {0, kScrollLineUp, 0, 0, false},
        {10, kScrollThumb, 77, 77, true},    {10, kScrollThumb, 140, 100, true},
        {33, kScrollEnd, 90, 33, false},
    };
    for (const PercentCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + " code " + std::to_string(c.code));
        std::int32_t v = c.start;
        std::string text;
        EXPECT_EQ(PercentScrollStep(&text, c.code, c.thumb, &v), c.changed);
        EXPECT_EQ(v, c.expected);
        char want[16];
        // The number is padded to three places, so 5 reads as two spaces and "5%".
        std::snprintf(want, sizeof want, "%3d%%", c.expected);
        EXPECT_EQ(text, want);  // any code rewrites the text
    }
    std::int32_t v = 95;
    // The text pointer may be null. The first step reaches 100 and the other two must not pass it.
    for (int i = 0; i < 3; ++i) PercentScrollStep(nullptr, kScrollPageDown, 0, &v);
    EXPECT_EQ(v, 100);
}

TEST(ImageStyleTranslucency, PercentAndStoredValue) {
    // The stored value runs against the percentage: 255 is opaque, or 0 percent. Half of 255 is
    // 127.5 and is stored as 127, which must read back as 50.
    EXPECT_EQ(TranslucencyPercent(255), 0);
    EXPECT_EQ(TranslucencyPercent(0), 100);
    EXPECT_EQ(TranslucencyPercent(127), 50);
    EXPECT_EQ(TranslucencyFromPercent(50), 127);
    EXPECT_EQ(TranslucencyFromPercent(0), 255);
    EXPECT_EQ(TranslucencyFromPercent(100), 0);
}

struct DoneLog {
    // The -1 in apply tells "never called" from Cancel (0) and OK (1).
    int calls = 0;
    int apply = -1;
};
void Done(void* user, int apply) {
    auto* log = static_cast<DoneLog*>(user);
    ++log->calls;
    log->apply = apply;
}

struct ImageStyle : ::testing::Test {
    int tableStorage = 0;
    // Only a non-null address to hand over. No table record lies behind it, so nothing run from
    // these tests may read its fields.
    TableRec* table = reinterpret_cast<TableRec*>(&tableStorage);
    RasterImageRec image{};  // the table's picture: its transparency, kept without an engine
    RasterDisplayRec display{};
    DoneLog log;
    ImageStyleState* state = nullptr;
    void SetUp() override {
        display.brightness = display.contrast = 50;  // the defaults of a new raster table
        display.alpha = 255;
        // Set before the state is made, so that Cancel has a known colour to bring back.
        RasterSetTransparency(&image, 1, 0x112233);
        state = ImageStyleStateNew(table, &image, &display, Done, &log, nullptr);
        ImageStyleCreate(state);
    }
    void TearDown() override {
        // A test whose window has already ended must leave state null, or it would be ended a
        // second time here.
        if (state) ImageStyleWindowEnd(nullptr, 0, &state);
    }
    // Passes the address of state, so OK and Cancel can null the fixture's pointer. The event
    // handler gets the pointer by value, and tests that end the window through it null state
    // themselves.
    void Control(int id, int code = 0, int thumb = 0) { ImageStyleControl(nullptr, &state, id, code, thumb); }
    // Joins the three colour bytes, red first, into 0xRRGGBB.
    std::uint32_t PictureColour() const {
        return (static_cast<std::uint32_t>(image.colour[0]) << 16) | (image.colour[1] << 8) | image.colour[2];
    }
};

TEST_F(ImageStyle, CreationShowsTheValues) {
    EXPECT_EQ(state->controls.text14, " 50%");
    EXPECT_EQ(state->controls.text15, " 50%");
    EXPECT_EQ(state->controls.text23, "  0%");  // opaque
    EXPECT_EQ(state->colourPicked, 1);
    // The picked colour starts at 0, although the picture already has 0x112233 as its transparent
    // colour.
    EXPECT_EQ(state->pickedColour, 0);
    EXPECT_EQ(state->picking, 0);
}

TEST_F(ImageStyle, ZoomStopsAtItsLimits) {
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(state->controls.zoomInEnabled);
        Control(6);
    }
    EXPECT_EQ(state->zoom, 5);
    EXPECT_FALSE(state->controls.zoomInEnabled);
    Control(6);
    EXPECT_EQ(state->zoom, 5);
    // Ten steps lead from 5 to -5; the two more show that the lower limit holds.
    for (int i = 0; i < 12; ++i) Control(7);
    EXPECT_EQ(state->zoom, -5);
    EXPECT_FALSE(state->controls.zoomOutEnabled);
    EXPECT_TRUE(state->controls.zoomInEnabled);
}

TEST_F(ImageStyle, PickingShowsThePromptAndSetsTheSwatch) {
    EXPECT_EQ(state->controls.swatch, kImageStyleSwatchGrey);
    Control(19);
    EXPECT_EQ(state->picking, 1);
    EXPECT_FALSE(state->controls.text20.empty());
    ImageStylePick(state, 0xFF0000 /* red */, 12, 30);
    EXPECT_EQ(state->picking, 0);
    EXPECT_EQ(state->transparencyOn, 1);
    EXPECT_TRUE(state->controls.check18);
    EXPECT_TRUE(state->controls.text20.empty());
    // Neutral brightness and contrast: the engine shows the colour as it is.
    EXPECT_EQ(state->controls.swatch, 0xFF0000u);
    // The pick reaches the picture at once, without waiting for OK.
    EXPECT_EQ(PictureColour(), 0xFF0000u);
    Control(18);  // transparency off: grey again
    EXPECT_EQ(state->controls.swatch, kImageStyleSwatchGrey);
    EXPECT_FALSE(state->controls.check18);
    ImageStylePick(state, 0x00FF00, 1, 1);  // not picking: ignored
    EXPECT_EQ(state->pickedColour, 0xFF0000);
}

TEST_F(ImageStyle, CancelAfterPickingRestoresTheTransparency) {
    Control(19);
    ImageStylePick(state, 0x445566, 3, 4);
    // Translucency goes from 0 to 10 percent in the window's state only, so alpha must still be
    // 255 after Cancel.
    Control(22, kScrollPageDown);
    EXPECT_EQ(PictureColour(), 0x445566u);
    Control(5);
    EXPECT_EQ(state, nullptr);
    EXPECT_EQ(log.calls, 1);
    EXPECT_EQ(log.apply, 0);
    EXPECT_EQ(image.transparency, 1);
    EXPECT_EQ(PictureColour(), 0x112233u);
    EXPECT_EQ(display.transparent, 0);  // the display record is left alone
    EXPECT_EQ(display.alpha, 255);
}

TEST_F(ImageStyle, OkAppliesTheValuesToTheDisplayRecord) {
    Control(12, kScrollPageDown);
    Control(13, kScrollThumb, 20);
    Control(22, kScrollThumb, 50);
    Control(9);
    // The state has to be checked before control 4, which ends the window and nulls the pointer.
    EXPECT_EQ(state->controls.text14, " 60%");
    EXPECT_EQ(state->translucency, 127);
    Control(4);
    EXPECT_EQ(state, nullptr);
    EXPECT_EQ(log.apply, 1);
    EXPECT_EQ(display.brightness, 60);
    EXPECT_EQ(display.contrast, 20);
    EXPECT_EQ(display.alpha, 127);
    EXPECT_EQ(display.greyScale, 1);
}

TEST_F(ImageStyle, TheHandlerTakesControlEvents) {
    PwlEvent event{};
    event.kind = kPwlEvControl;
    event.control.id = 12;
    event.control.a = 3;  // the window layer's page up
    ImageStyleWindowEventHandler(nullptr, &event, state);
    // The field first holds the brightness: a page up takes 50 to 40.
    EXPECT_EQ(state->first, 40);
    event.control.id = 6;
    for (int i = 0; i < 5; ++i) ImageStyleWindowEventHandler(nullptr, &event, state);
    EXPECT_FALSE(state->controls.zoomInEnabled);
}

TEST_F(ImageStyle, EscCancelsAndOtherKeysLeaveTheValues) {
    Control(12, kScrollPageDown);
    PwlEvent key{};
    key.kind = kPwlEvChar;
    key.key.key = kDlgKeyTab;  // no control has the focus: nothing moves
    ImageStyleWindowEventHandler(nullptr, &key, state);
    // Must stop the test on failure: a key that ended the window would have freed the state read
    // next.
    ASSERT_EQ(log.calls, 0);
    EXPECT_EQ(state->first, 60);
    key = PwlEvent{};
    key.kind = kPwlEvChar;
    key.key.key = kDlgKeyEsc;
    ImageStyleWindowEventHandler(nullptr, &key, state);
    state = nullptr;  // freed by the window's end
    EXPECT_EQ(log.calls, 1);
    EXPECT_EQ(log.apply, 0);
    EXPECT_EQ(display.brightness, 50);
}

TEST_F(ImageStyle, ClosingTheWindowDiscardsTheChanges) {
    Control(19);
    ImageStylePick(state, 0x445566, 3, 4);
    Control(12, kScrollPageDown);
    PwlEvent event{};
    event.kind = kPwlEvClose;
    // Closing takes the same way out as Cancel: one call with 0, and the picked colour is undone.
    ImageStyleWindowEventHandler(nullptr, &event, state);
    state = nullptr;  // freed by the window
    EXPECT_EQ(log.calls, 1);
    EXPECT_EQ(log.apply, 0);
    EXPECT_EQ(PictureColour(), 0x112233u);
    EXPECT_EQ(display.brightness, 50);
}

}  // namespace
