// Picture controls on the screen: the embossed disabled images of bitmap
// buttons, the painted buttons, picker fields and pictures (read back in
// pixels), and presses, releases and Space through the frame's message hook.
#include <gtest/gtest.h>

#include <vector>

#include "dialogs/hooks.h"
#include "dialogs/piccontrol.h"
#include "draw/bitmap.h"
#include "frame_support.h"
#include "pwlwin/src/pwl_ctl.h"
#include "pwlwin/src/pwl_draw.h"

namespace {

PwlNativeDrawDriver* Gdi() {
    return pwl_native_draw_driver();
}

constexpr uint32_t kFace = 0xC0C0C0, kHigh = 0xFFFFFF, kShadow = 0x808080, kRed = 0xFF0000,
                   kYellow = 0xFFFF00;

// An 8 x 8 image on the button face with a black 2 x 2 square at (3, 3) and
// a yellow pixel at (1, 6).
BitmapRec* Image() {
    std::vector<uint32_t> bits(64, kFace);
    for (int y = 3; y <= 4; ++y)
        for (int x = 3; x <= 4; ++x) bits[static_cast<size_t>(y * 8 + x)] = 0;
    bits[6 * 8 + 1] = kYellow;
    PwlNobj b = Gdi()->create_bitmap(8, 8, 32, bits.data(), 32);
    return GdiObjectToRecord(&b);
}

BitmapRec* Solid(int w, int h, uint32_t colour) {
    std::vector<uint32_t> bits(static_cast<size_t>(w * h), colour);
    PwlNobj b = Gdi()->create_bitmap(w, h, 32, bits.data(), w * 4);
    return GdiObjectToRecord(&b);
}

std::vector<uint32_t> Bits(const BitmapRec* b) {
    std::vector<uint32_t> out(static_cast<size_t>(b->width * b->height));
    Gdi()->bitmap_bits(b->bitmap, out.data(), static_cast<int>(out.size() * 4));
    for (uint32_t& p : out) p &= 0xFFFFFF;
    return out;
}

// A white surface of a size with a memory context drawing into it.
struct Surface {
    PwlNdc dc = nullptr;
    PwlNobj bitmap = nullptr, old = nullptr;
    Surface(int w, int h) {
        std::vector<uint32_t> white(static_cast<size_t>(w * h), 0xFFFFFF);
        bitmap = Gdi()->create_bitmap(w, h, 32, white.data(), w * 4);
        dc = Gdi()->memory_dc(nullptr);
        old = Gdi()->select(dc, bitmap);
    }
    ~Surface() {
        if (old) Gdi()->select(dc, old);
        Gdi()->delete_dc(dc);
        Gdi()->delete_object(bitmap);
    }
    // The pixel in the program's RGB order.
    uint32_t at(int x, int y) const {
        return pwl_color_native(static_cast<uint32_t>(Gdi()->get_pixel(dc, x, y)));
    }
};

// The whole frame, shown, so that the toolkit paints the controls itself.
struct PaintRun : FrameRun {
    PwlWindow* window = nullptr;
    PaintRun() : FrameRun(true) {
        if (!ok) return;
        window = FrameRun::window(kWinKindBrowser);
        PwlRect a{5, 5, 35, 125}, b{40, 5, 80, 125};
        pwl_ctl_create(kPwlCtlText, &a, "", window, 0, 0, 11);
        // A control of the program's own drawing, as dialogs make them (ids 1
        // and 2 of a document window are its scroll bars).
        pwl_ctl_create(kPwlCtlBitmapView, &b, "", window, 0, 0, 12);
    }
    ~PaintRun() {
        if (window) PicCtlRemoveDialog(window);
        PicCtlSharedFree();
    }
    PwlWindow* ctl(int id) const { return pwl_ctl_get(window, id); }
    // The control events the window saw.
    int clicks() const {
        int n = 0;
        for (const KindCall& c : KindLog::of(window))
            if (c.kind == kPwlEvControl) ++n;
        return n;
    }
};

intptr_t Point(int x, int y) {
    return static_cast<intptr_t>((static_cast<uint32_t>(y & 0xFFFF) << 16) |
                                 static_cast<uint32_t>(x & 0xFFFF));
}

TEST(PicCtlPaint, DisabledRowsEmbossTheDarkShapes) {
    PaintRun run;
    ASSERT_TRUE(run.ok && run.ctl(11));
    PicCtlRec* r = PicCtlCreate(run.window, 11, Image(), 0, 0, kPicFlagButton);
    ASSERT_TRUE(r && r->content);
    ASSERT_EQ(r->content->width, 8);
    ASSERT_EQ(r->content->height, 32);
    std::vector<uint32_t> px = Bits(r->content);
    auto at = [&](int row, int x, int y) { return px[static_cast<size_t>((row * 8 + y) * 8 + x)]; };
    // The normal row keeps the image.
    EXPECT_EQ(at(0, 3, 3), 0u);
    EXPECT_EQ(at(0, 1, 6), kYellow);
    EXPECT_EQ(at(0, 0, 0), kFace);
    for (int row = 2; row <= 3; ++row) {
        // The dark square in the shadow colour, its highlight one pixel down and right.
        EXPECT_EQ(at(row, 3, 3), kShadow) << row;
        EXPECT_EQ(at(row, 4, 4), kShadow) << row;
        EXPECT_EQ(at(row, 5, 5), kHigh) << row;
        EXPECT_EQ(at(row, 5, 4), kHigh) << row;
        // A light colour leaves no shape on a disabled button.
        EXPECT_NE(at(row, 1, 6), kYellow) << row;
    }
    EXPECT_EQ(at(2, 2, 7), kFace);
    EXPECT_EQ(at(2, 1, 6), kFace);
    EXPECT_EQ(at(2, 7, 0), kFace);
}

TEST(PicCtlPaint, ButtonsByStateAndPress) {
    PaintRun run;
    ASSERT_TRUE(run.ok && run.ctl(11));
    PicCtlRec* r = PicCtlCreate(run.window, 11, Image(), 0, 0, kPicFlagToggle);
    ASSERT_TRUE(r);
    ASSERT_EQ(r->width, 14);
    {
        Surface s(14, 14);
        BitmapCtlPaint(s.dc, r, 14, 14, 0);
        EXPECT_EQ(s.at(0, 0), kHigh);      // raised: light above and left
        EXPECT_EQ(s.at(13, 13), kShadow);  // dark below and right
        EXPECT_EQ(s.at(6, 6), 0u);         // the image at (3, 3)
        EXPECT_EQ(s.at(4, 9), kYellow);
        EXPECT_EQ(s.at(5, 5), kFace);
    }
    {
        // Pressed: the next frame (outlined) and the image a pixel further in.
        Surface s(14, 14);
        BitmapCtlPaint(s.dc, r, 14, 14, 1);
        EXPECT_EQ(s.at(0, 0), 0u);
        EXPECT_EQ(s.at(7, 7), 0u);
        EXPECT_EQ(s.at(6, 6), kFace);
        EXPECT_EQ(s.at(5, 10), kYellow);
    }
    {
        // Disabled: the embossed row.
        PicCtlSetEnabled(run.window, 11, 0);
        Surface s(14, 14);
        BitmapCtlPaint(s.dc, r, 14, 14, 0);
        EXPECT_EQ(s.at(6, 6), kShadow);
        EXPECT_EQ(s.at(8, 8), kHigh);
        EXPECT_NE(s.at(4, 9), kYellow);
        PicCtlSetEnabled(run.window, 11, 1);
    }
    {
        // With the focus: a window-frame line inside the edge, the image from one pixel in.
        r->focus = 1;
        Surface s(14, 14);
        BitmapCtlPaint(s.dc, r, 14, 14, 0);
        EXPECT_EQ(s.at(1, 1), SysColourGet(20));
        EXPECT_EQ(s.at(12, 7), SysColourGet(20));
        EXPECT_EQ(s.at(6, 6), 0u);
        r->focus = 0;
    }
}

TEST(PicCtlPaint, PickerFieldAndStaticPicture) {
    PaintRun run;
    ASSERT_TRUE(run.ok && run.ctl(11) && run.ctl(12));
    PicCtlRec* p = PicCtlCreateFromPicture(run.window, 11, Solid(20, 10, kRed), kPicFlagPicture, nullptr);
    ASSERT_TRUE(p);
    const int W = PicCtlSharedWidth(), w = p->width, h = p->height;
    ASSERT_EQ(w, 20 + W + 9);
    ASSERT_EQ(h, 20);
    {
        Surface s(w, h);
        BitmapCtlPaint(s.dc, p, w, h, 0);
        EXPECT_EQ(s.at(0, 0), SysColourGet(2));   // the outer bevel
        EXPECT_EQ(s.at(1, 1), SysColourGet(20));  // the sunken field
        EXPECT_EQ(s.at(5, 5), kRed);              // the picture, unscaled
        EXPECT_EQ(s.at(24, 14), kRed);
        EXPECT_EQ(s.at(2, 2), SysColourGet(18));  // the value area's frame without the focus
        EXPECT_EQ(s.at(3, 3), SysColourGet(18));
        // The drop button: face inside, the arrow in the button-text colour at its centre.
        const int bx = w - 1 - W;
        EXPECT_EQ(s.at(bx, h / 2), SysColourGet(20));
        EXPECT_EQ(s.at(bx + 1, h / 2), SysColourGet(1));  // released: light at the left
        const int cx = bx + W / 2, cy = h / 2;
        int ink = 0, face = 0;
        for (int y = cy - 3; y <= cy + 3; ++y)
            for (int x = cx - 4; x <= cx + 4; ++x) {
                if (s.at(x, y) == SysColourGet(3)) ++ink;
                if (s.at(x, y) == SysColourGet(0)) ++face;
            }
        EXPECT_GT(ink, 4);
        EXPECT_GT(face, 4);
    }
    {
        // Focused, pressed and disabled: the value frame highlighted, the arrow greyed.
        p->focus = 1;
        p->state = kPicStateDisabled;
        Surface s(w, h);
        BitmapCtlPaint(s.dc, p, w, h, 1);
        EXPECT_EQ(s.at(3, 3), SysColourGet(8));
        EXPECT_EQ(s.at(4, 4), SysColourGet(20));
        const int bx = w - 1 - W;
        EXPECT_EQ(s.at(bx + 1, h / 2), SysColourGet(2));  // pressed: shadow at the left
        int grey = 0, black = 0;
        for (int y = 3; y < h - 3; ++y)
            for (int x = bx + 3; x < w - 3; ++x) {
                if (s.at(x, y) == SysColourGet(7)) ++grey;
                if (s.at(x, y) == SysColourGet(3)) ++black;
            }
        EXPECT_GT(grey, 4);
        EXPECT_EQ(black, 0);
    }
    PicCtlRec* pic = PicCtlCreate(run.window, 12, Solid(6, 4, kRed), 10, 7, 0);
    ASSERT_TRUE(pic);
    Surface s(40, 20);
    BitmapCtlPaint(s.dc, pic, 40, 20, 0);
    EXPECT_EQ(s.at(10, 7), kRed);
    EXPECT_EQ(s.at(15, 10), kRed);
    EXPECT_EQ(s.at(9, 7), 0xFFFFFFu);
    EXPECT_EQ(s.at(16, 11), 0xFFFFFFu);
}

TEST(PicCtlPaint, TheControlPaintsThroughTheFrameHook) {
    PaintRun run;
    ASSERT_TRUE(run.ok && run.ctl(12));
    PwlNwnd native = run.ctl(12)->native;
    ASSERT_TRUE(native);
    PicCtlRec* r = PicCtlCreate(run.window, 12, Image(), 0, 0, kPicFlagButton | kPicFlagResize);
    ASSERT_TRUE(r);
    // The toolkit paints the control it was asked to repaint.
    FrameRun::pump();
    PwlNdc dc = Gdi()->window_dc(native);
    ASSERT_TRUE(dc);
    auto at = [&](int x, int y) {
        return pwl_color_native(static_cast<uint32_t>(Gdi()->get_pixel(dc, x, y)));
    };
    EXPECT_EQ(at(13, 13), kShadow);
    EXPECT_EQ(at(6, 6), 0u);
    EXPECT_EQ(at(4, 9), kYellow);
    pwl_win_proc(native, PWLM_PAINT, 0, 0);
    EXPECT_EQ(at(6, 6), 0u);
    // Pressed inside, the button paints pressed.
    pwl_win_proc(native, PWLM_LBUTTONDOWN, 0, Point(5, 5));
    pwl_win_proc(native, PWLM_PAINT, 0, 0);
    EXPECT_EQ(at(0, 0), 0u);
    EXPECT_EQ(at(7, 7), 0u);
    Gdi()->delete_dc(dc);
    pwl_win_proc(native, PWLM_LBUTTONUP, 0, Point(5, 5));
    EXPECT_EQ(run.clicks(), 1);
}

TEST(PicCtlPaint, PressesReleasesAndSpace) {
    PaintRun run;
    ASSERT_TRUE(run.ok && run.ctl(12));
    PwlNwnd native = run.ctl(12)->native;
    PicCtlRec* r = PicCtlCreate(run.window, 12, Image(), 0, 0, kPicFlagToggle);
    ASSERT_TRUE(r);
    // A release outside after a press inside: no command, the toggle unchanged.
    pwl_win_proc(native, PWLM_LBUTTONDOWN, 0, Point(3, 3));
    EXPECT_TRUE(BitmapCtlShowsPressed(r));
    pwl_win_proc(native, PWLM_MOUSEMOVE, 0, Point(40, 3));
    EXPECT_FALSE(BitmapCtlShowsPressed(r));
    pwl_win_proc(native, PWLM_LBUTTONUP, 0, Point(40, 3));
    EXPECT_EQ(run.clicks(), 0);
    EXPECT_EQ(r->state, kPicStateNormal);
    // Inside: one command and the toggle latched.
    pwl_win_proc(native, PWLM_LBUTTONDOWN, 0, Point(3, 3));
    pwl_win_proc(native, PWLM_LBUTTONUP, 0, Point(3, 3));
    EXPECT_EQ(run.clicks(), 1);
    EXPECT_EQ(r->state, kPicStatePressed);
    // A double click presses with origin 1.
    pwl_win_proc(native, PWLM_LBUTTONDBLCLK, 0, Point(3, 3));
    EXPECT_EQ(r->pressOrigin, 1);
    pwl_win_proc(native, PWLM_LBUTTONUP, 0, Point(3, 3));
    EXPECT_EQ(run.clicks(), 2);
    EXPECT_EQ(r->state, kPicStateNormal);
    // Space held (auto-repeat) presses once; its release sends one command.
    pwl_win_proc(native, PWLM_KEYDOWN, PWLK_SPACE, 1);
    EXPECT_TRUE(BitmapCtlShowsPressed(r));
    EXPECT_EQ(r->pressOrigin, 0);
    pwl_win_proc(native, PWLM_KEYDOWN, PWLK_SPACE, 1 | (intptr_t{1} << 30));
    pwl_win_proc(native, kBitmapCtlKeyUp, PWLK_SPACE, 1);
    pwl_win_proc(native, kBitmapCtlKeyUp, PWLK_SPACE, 1);
    EXPECT_EQ(run.clicks(), 3);
    EXPECT_EQ(r->state, kPicStatePressed);
    EXPECT_FALSE(BitmapCtlShowsPressed(r));
    // A static picture lets clicks through and sends nothing.
    PicCtlRemove(run.window, 12);
    PicCtlRec* pic = PicCtlCreate(run.window, 12, Solid(6, 4, kRed), 0, 0, 0);
    ASSERT_TRUE(pic);
    pwl_win_proc(native, PWLM_LBUTTONDOWN, 0, Point(2, 2));
    pwl_win_proc(native, PWLM_LBUTTONUP, 0, Point(2, 2));
    pwl_win_proc(native, PWLM_SETFOCUS, 0, 0);
    EXPECT_EQ(run.clicks(), 3);
    EXPECT_EQ(pic->focus, 0);
}

// What the picker popup saw.
struct PopupLog {
    int shows = 0, releases = 0, moves = 0, ups = 0, keys = 0;
    int x = 0, y = 0, key = 0, ctrl = -1;
};
PopupLog* gPopup = nullptr;

TEST(PicCtlPaint, PickerFieldsDriveTheirPopup) {
    PaintRun run;
    ASSERT_TRUE(run.ok && run.ctl(11) && run.ctl(12));
    DialogsHooks saved{};
    saved = DialogsGetHooks();
    PopupLog log;
    gPopup = &log;
    DialogsHooks h = saved;
    h.pickerShowPopup = [](PwlWindow*, int32_t id) -> Flag16 {
        gPopup->shows += id == 12;
        return 1;
    };
    h.pickerRelease = [](PwlWindow*, int32_t) { ++gPopup->releases; };
    h.pickerPopupMove = [](PwlWindow*, int32_t, int x, int y) {
        ++gPopup->moves;
        gPopup->x = x;
        gPopup->y = y;
    };
    h.pickerPopupRelease = [](PwlWindow*, int32_t, int x, int y) {
        ++gPopup->ups;
        gPopup->x = x;
        gPopup->y = y;
    };
    h.pickerPopupKey = [](PwlWindow*, int32_t, int32_t key, int ctrl) {
        ++gPopup->keys;
        gPopup->key = key;
        gPopup->ctrl = ctrl;
    };
    DialogsSetHooks(&h);
    PwlNwnd native = run.ctl(12)->native;
    PicCtlRec* p = PicCtlCreateFromPicture(run.window, 12, Solid(20, 10, kRed), kPicFlagPicture, nullptr);
    PicCtlRec* b = PicCtlCreate(run.window, 11, Image(), 0, 0, kPicFlagButton);
    ASSERT_TRUE(p && b);
    // A press opens the popup; moves outside the field and the release go to it.
    pwl_win_proc(native, PWLM_LBUTTONDOWN, 0, Point(3, 3));
    EXPECT_EQ(log.shows, 1);
    pwl_win_proc(native, PWLM_MOUSEMOVE, 0, Point(5, 200));
    EXPECT_EQ(log.moves, 1);
    EXPECT_EQ(log.y, 200);
    pwl_win_proc(native, PWLM_MOUSEMOVE, 0, Point(4, 4));  // back inside: the field's own
    EXPECT_EQ(log.moves, 1);
    pwl_win_proc(native, PWLM_LBUTTONUP, 0, Point(6, 150));
    EXPECT_EQ(log.ups, 1);
    EXPECT_EQ(log.x, 6);
    EXPECT_EQ(log.y, 150);
    EXPECT_EQ(run.clicks(), 0);  // a picker reports its choice through its grid
    // The navigation keys, with the Ctrl state; Alt+Down opens the popup.
    pwl_win_proc(native, PWLM_KEYDOWN, PWLK_LEFT, 1);
    EXPECT_EQ(log.key, 304);
    EXPECT_EQ(log.ctrl, 0);
    pwl_queue_post(native, PWLM_KEYDOWN, PWLK_PRIOR, 1, PWLN_MOD_CONTROL);
    FrameRun::pump();
    EXPECT_EQ(log.key, 305);
    EXPECT_EQ(log.ctrl, 1);
    const int keys = log.keys;
    pwl_queue_post(native, PWLM_KEYDOWN, PWLK_DOWN, 1, PWLN_MOD_ALT);
    FrameRun::pump();
    EXPECT_EQ(log.shows, 2);
    EXPECT_EQ(log.keys, keys);
    // Losing the focus closes it.
    pwl_win_proc(native, PWLM_KILLFOCUS, 0, 0);
    EXPECT_EQ(log.releases, 1);
    // A bitmap button ignores the navigation keys.
    pwl_win_proc(run.ctl(11)->native, PWLM_KEYDOWN, PWLK_UP, 1);
    EXPECT_EQ(log.keys, keys);
    DialogsSetHooks(&saved);
    gPopup = nullptr;
}

TEST(PicCtlPaint, PickerKeyCodes) {
    const int keys[][2] = {{PWLK_PRIOR, 305}, {PWLK_NEXT, 306}, {PWLK_END, 310},
                           {PWLK_HOME, 309},  {PWLK_LEFT, 304}, {PWLK_UP, 301},
                           {PWLK_RIGHT, 303}, {PWLK_DOWN, 302}, {PWLK_SPACE, 0}};
    for (const auto& k : keys) EXPECT_EQ(PickerKeyCode(k[0]), k[1]) << k[0];
}

}  // namespace
