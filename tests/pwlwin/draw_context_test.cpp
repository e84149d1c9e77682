// The draw context and the object caches: defaults, setters and their
// reports, the font override, stock pens and brushes, least-recently-used
// eviction, region clips and saved states.
#include <cstring>

#include "pwlwin/src/pwl_res.h"
#include "tests/pwlwin/draw_support.h"

// Drives the draw context of a window and the caches of pens, brushes and fonts that turn its
// settings into native objects. Each case makes a DrawWin, goes through the pwl_dctx or pwl_gdi
// calls, and then reads back the context, asks the native driver what a handle is or where it is
// selected, or samples pixels. The codes collected by WinLog serve as the error channel: some
// cases expect one exact code per bad call, others an empty log at the end. Handles are compared
// by identity, which is how a cached or stock object is told from a newly made one.
TEST(DrawContext, DefaultsAndSetters) {
    DrawWin dw;
    PwlDrawContext dc{};
    ASSERT_EQ(pwl_dctx_get(dw.w, &dc), &dc);
    EXPECT_EQ(dc.pen.width, 1);
    EXPECT_EQ(dc.pen.pattern, 2);
    EXPECT_EQ(dc.pen.color, kPwlBlack);
    EXPECT_EQ(dc.brush.pattern, 2);
    EXPECT_EQ(dc.brush.color, kPwlWhite);
    EXPECT_EQ(dc.mode, 0);
    EXPECT_EQ(dc.font.size, 12);
    EXPECT_EQ(dc.fore, kPwlBlack);
    EXPECT_EQ(dc.back, kPwlWhite);
    EXPECT_EQ(dc.opaque_text, 0);

    pwl_dctx_set_mode(dw.w, 6);
    pwl_dctx_set_back_color(dw.w, 0x112233);
    pwl_dctx_set_fore_color(dw.w, 0x445566);
    pwl_dctx_get(dw.w, &dc);
    EXPECT_EQ(dc.mode, 6);
    EXPECT_EQ(dc.back, 0x112233u);
    EXPECT_EQ(dc.fore, 0x445566u);
    // A null destination is a permitted call: it returns null and adds no code, as the empty log
    // at the end of the case confirms.
    EXPECT_EQ(pwl_dctx_get(dw.w, nullptr), nullptr);

    // The quality flag alone clears the proof-quality bit of the font.
    ASSERT_TRUE(dc.font.options & 2);
    // The null font means that the font already in the context is edited. The bit was asserted to
    // be set first, so the masked comparison proves a change: options of 2 would become 2 & ~2 =
    // 0, while the size stays.
    pwl_dctx_set_font(dw.w, nullptr, 1);
    PwlDrawContext after{};
    pwl_dctx_get(dw.w, &after);
    EXPECT_EQ(after.font.options, dc.font.options & ~2);
    EXPECT_EQ(after.font.size, dc.font.size);
    EXPECT_TRUE(WinLog::takeCodes().empty());
}

TEST(DrawContext, SettersOnAWindowThatDoesNotDrawReportAndChangeNothing) {
    DrawWin dw;
    // This pointer is not null but does not point at a PwlWindow, so the window check behind each
    // call has to catch more than null.
    PwlWindow* bad = reinterpret_cast<PwlWindow*>(&dw);
    PwlDrawContext dc{};
    PwlPen pen{3, 2, 0, 0};
    PwlBrush brush{3, 0};
    PwlFont font{};
    struct Case {
        std::function<void(PwlWindow*)> call;
        int32_t code;
    };
    std::vector<Case> cases = {
        {[&](PwlWindow* w) { pwl_dctx_get(w, &dc); }, 31203},
        {[&](PwlWindow* w) { pwl_dctx_set(w, &dc); }, 31204},
        {[&](PwlWindow* w) { pwl_dctx_set_brush(w, &brush); }, 31205},
        {[&](PwlWindow* w) { pwl_dctx_set_font(w, &font, 0); }, 31206},
        {[&](PwlWindow* w) { pwl_dctx_set_pen(w, &pen); }, 31207},
        {[&](PwlWindow* w) { pwl_dctx_set_back_color(w, 1); }, 31208},
        {[&](PwlWindow* w) { pwl_dctx_set_fore_color(w, 1); }, 31209},
        {[&](PwlWindow* w) { pwl_dctx_set_mode(w, 1); }, 31210},
    };
    for (const Case& c : cases) {
        // Each bad call must leave exactly one code, the same for a wrong window and for a null
        // one. Taking the codes after each call keeps one result out of the next comparison.
        c.call(bad);
        EXPECT_EQ(WinLog::takeCodes(), std::vector<int32_t>{c.code});
        c.call(nullptr);
        EXPECT_EQ(WinLog::takeCodes(), std::vector<int32_t>{c.code});
    }
    // The values offered above, pen width 3 and mode 1, differ from the defaults 1 and 0, so a
    // setting that leaked into the real window would show here.
    PwlDrawContext now{};
    pwl_dctx_get(dw.w, &now);
    EXPECT_EQ(now.pen.width, 1);
    EXPECT_EQ(now.mode, 0);
}

TEST(DrawContext, FontOverrideWinsOverEveryFontGiven) {
    DrawWin dw;
    PwlNativeLogFont desc{};
    desc.height = -20;
    desc.weight = 700;
    std::strcpy(desc.face, "DejaVu Sans");
    // The override has two parts, both set without a window: the description, passed by its
    // address, and the switch that makes it count.
    pwl_attr_set(nullptr, kPwlAttrFontOverrideDesc, reinterpret_cast<PwlAttrValue>(&desc));
    pwl_attr_set(nullptr, kPwlAttrFontOverride, 1);
    PwlFont f{};
    pwl_font_make(2, 1, 30, &f);
    pwl_dctx_set_font(dw.w, &f, 0);
    PwlDrawContext dc{};
    pwl_dctx_get(dw.w, &dc);
    // Here the size is a marker and not a height: kPwlFontNative says that the record carries a
    // native description at kPwlFontDescOffset. The size 30 of the given font is lost.
    EXPECT_EQ(dc.font.size, kPwlFontNative);
    EXPECT_EQ(dc.font.style, 0);
    EXPECT_EQ(std::memcmp(reinterpret_cast<char*>(&dc.font) + kPwlFontDescOffset, &desc, sizeof desc), 0);
    // Setting the whole context is the second way for a font to get in, so the override has to act
    // there as well.
    dc.font = f;
    pwl_dctx_set(dw.w, &dc);
    pwl_dctx_get(dw.w, &dc);
    EXPECT_EQ(dc.font.size, kPwlFontNative);
    // The other setters leave the font alone.
    pwl_attr_set(nullptr, kPwlAttrFontOverride, 0);
    pwl_dctx_set_mode(dw.w, 1);
    pwl_dctx_get(dw.w, &dc);
    EXPECT_EQ(dc.font.size, kPwlFontNative);
    int32_t ascent = 0;
    pwl_font_get_metrics(dw.w, nullptr, &ascent, nullptr);
    EXPECT_GE(ascent, 15);
}

TEST(DrawContext, StockPensAndBrushesTakeNoCacheSlot) {
    DrawWin dw;
    PwlNativeDrawDriver* d = pwl_gdi_drv();
    int width = -1;
    struct Case {
        PwlPen pen;
        int stock;
        int width;
    };
    // Pattern 1 gives the null pen whatever the colour and reports width 0. Pattern 2 in plain
    // black or white gives the stock pen, and an asked width of 0 is reported as 1.
    std::vector<Case> cases = {
        {{1, 1, 0, 0x123456}, PWLN_STOCK_NULL_PEN, 0},
        {{0, 1, 0, 0x123456}, PWLN_STOCK_NULL_PEN, 0},
        {{1, 2, 0, kPwlBlack}, PWLN_STOCK_BLACK_PEN, 1},
        {{0, 2, 0, kPwlWhite}, PWLN_STOCK_WHITE_PEN, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pwl_gdi_get_pen(dw.w, &c.pen, &width), d->stock(c.stock));
        EXPECT_EQ(width, c.width);
    }
    EXPECT_EQ(pwl_gdi_cached_pens(nullptr, 0), 0);
    // A hollow dotted pen is made and cached: null style, width 0.
    PwlPen dotted{1, 1, 1, 0};
    PwlNobj made = pwl_gdi_get_pen(dw.w, &dotted, &width);
    EXPECT_FALSE(d->is_stock(made));
    EXPECT_EQ(width, 0);
    EXPECT_EQ(pwl_gdi_cached_pens(nullptr, 0), 1);
    // An equal record finds the pen made before, and the width pointer may be null.
    EXPECT_EQ(pwl_gdi_get_pen(dw.w, &dotted, nullptr), made);

    // Pattern 0 gives the null brush whatever its colour, and white with pattern 2 and black with
    // pattern 9 have stock brushes too. Only red has to be made, which takes the count from 0 to
    // 1.
    PwlBrush white{2, kPwlWhite}, black{9, kPwlBlack}, hollow{0, 0x123}, red{2, 0xFF0000};
    EXPECT_EQ(pwl_gdi_get_brush(dw.w, &white), d->stock(PWLN_STOCK_WHITE_BRUSH));
    EXPECT_EQ(pwl_gdi_get_brush(dw.w, &black), d->stock(PWLN_STOCK_BLACK_BRUSH));
    EXPECT_EQ(pwl_gdi_get_brush(dw.w, &hollow), d->stock(PWLN_STOCK_NULL_BRUSH));
    EXPECT_EQ(pwl_gdi_cached_brushes(nullptr, 0), 0);
    PwlNobj r = pwl_gdi_get_brush(dw.w, &red);
    EXPECT_EQ(pwl_gdi_get_brush(dw.w, &red), r);
    EXPECT_EQ(pwl_gdi_cached_brushes(nullptr, 0), 1);
    // Flushing deletes the cached brushes, so a handle such as r must not be used afterwards. The
    // driver answers kind 0 for a deleted object, which is how this file tests for deletion.
    pwl_gdi_flush_cache();
    EXPECT_EQ(pwl_gdi_cached_brushes(nullptr, 0), 0);
    EXPECT_EQ(pwl_gdi_cached_pens(nullptr, 0), 1);  // pens stay
    EXPECT_EQ(d->object_kind(r), 0);
}

TEST(DrawContext, SixthPenEvictsTheLeastRecentlyUsedOne) {
    DrawWin dw;
    PwlNativeDrawDriver* d = pwl_gdi_drv();
    // A shared DC holds the first pen when it is evicted; the window's DC holds another.
    PwlNdc shared = d->memory_dc(nullptr);
    // The attribute makes the shared DC known to the library. Without it, eviction would have no
    // way to find that this DC, which is not the window's own, still holds the pen.
    pwl_attr_set(nullptr, kPwlAttrDcOverride, reinterpret_cast<PwlAttrValue>(shared));
    PwlNobj pens[6];
    for (int i = 0; i < 5; ++i) {
        // The colours run from 0x100000 to 0x500000, none of them black or white, so no stock pen
        // is used and all five take a slot. Pen 2 has 0x300000, the colour drawn with below.
        PwlPen p{2, 2, 0, static_cast<PwlColor>(0x100000 * (i + 1))};
        pens[i] = pwl_gdi_get_pen(dw.w, &p, nullptr);
        ASSERT_NE(pens[i], nullptr);
    }
    // Pen 0 is used again, so pen 1 is now the oldest.
    PwlPen p0{2, 2, 0, 0x100000};
    EXPECT_EQ(pwl_gdi_get_pen(dw.w, &p0, nullptr), pens[0]);
    // A pen should not be deleted while a DC has it selected, so the pen about to be evicted is
    // put into the shared DC to force that situation.
    d->select(shared, pens[1]);
    dw.pen(2, 2, 0, 0x300000);
    pwl_draw_move_to(dw.w, pwl_point_make(1, 1));
    pwl_draw_line_to(dw.w, pwl_point_make(9, 1));  // the window DC holds pen 2
    ASSERT_EQ(d->selected(dw.dc(), PWLN_OBJ_PEN), pens[2]);

    PwlPen sixth{2, 2, 0, 0x600000};
    pens[5] = pwl_gdi_get_pen(dw.w, &sixth, nullptr);
    // The cache holds five pens: the sixth replaces one and the count does not grow.
    EXPECT_EQ(pwl_gdi_cached_pens(nullptr, 0), 5);
    EXPECT_EQ(d->object_kind(pens[1]), 0);  // deleted
    for (int i : {0, 2, 3, 4, 5}) EXPECT_EQ(d->object_kind(pens[i]), PWLN_OBJ_PEN) << i;
    // The evicted pen was swapped for the stock black one in the DC that held it, while the
    // window's DC keeps pen 2, which is still cached.
    EXPECT_EQ(d->selected(shared, PWLN_OBJ_PEN), d->stock(PWLN_STOCK_BLACK_PEN));
    EXPECT_EQ(d->selected(dw.dc(), PWLN_OBJ_PEN), pens[2]);
    EXPECT_TRUE(WinLog::takeCodes().empty());
    // The attribute is cleared before the DC is deleted, so that it never names a dead DC.
    pwl_attr_set(nullptr, kPwlAttrDcOverride, 0);
    d->delete_dc(shared);
}

TEST(DrawContext, FontsAreCachedByTheirWholeRecord) {
    DrawWin dw;
    PwlFont a{}, b{};
    pwl_font_make(2, 0, 12, &a);
    pwl_font_make(2, 1, 12, &b);
    pwl_dctx_set_font(dw.w, &a, 0);
    // Measuring text makes the window use the font now in its context, so a measurement follows
    // each change. The order a, b, a ends with two cached fonts: the style alone separates a from
    // b, and the return to a finds its entry.
    pwl_font_text_width(dw.w, "x", 1);
    pwl_dctx_set_font(dw.w, &b, 0);
    pwl_font_text_width(dw.w, "x", 1);
    pwl_dctx_set_font(dw.w, &a, 0);
    pwl_font_text_width(dw.w, "x", 1);
    EXPECT_EQ(pwl_gdi_cached_fonts(nullptr, 0), 2);
    // Family 0 draws in the system font on a screen window; nothing is made for it.
    PwlFont none{};
    pwl_font_make(0, 0, 12, &none);
    pwl_dctx_set_font(dw.w, &none, 0);
    pwl_font_text_width(dw.w, "x", 1);
    EXPECT_EQ(pwl_gdi_drv()->selected(dw.dc(), PWLN_OBJ_FONT), pwl_gdi_drv()->stock(PWLN_STOCK_SYSTEM_FONT));
    EXPECT_EQ(pwl_gdi_cached_fonts(nullptr, 0), 2);
    pwl_gdi_delete_all_cached();
    EXPECT_EQ(pwl_gdi_cached_fonts(nullptr, 0), 0);
    EXPECT_TRUE(WinLog::takeCodes().empty());
}

TEST(DrawContext, RegionClipLimitsDrawingUntilUnclipped) {
    DrawWin dw;
    PwlNativeDrawDriver* d = pwl_gdi_drv();
    PwlNobj region = d->create_rect_region(10, 10, 20, 20);
    int id = pwl_gdi_clip_to_region(dw.w, region);
    EXPECT_GT(id, 0);
    dw.fill(0xffffff);
    dw.pen(1, kPwlPatHollow, 0, 0);
    dw.brush(2, kPwlBlack);
    PwlRect all{0, 0, 40, 40};
    pwl_draw_rect(dw.w, &all);
    // The region covers pixels 10 to 19 each way; its right and bottom edges at 20 are outside.
    EXPECT_EQ(dw.px(10, 10), 0);
    EXPECT_EQ(dw.px(19, 19), 0);
    EXPECT_EQ(dw.px(20, 10), 0xffffff);
    EXPECT_EQ(dw.px(9, 15), 0xffffff);
    pwl_gdi_unclip_region(dw.w);
    EXPECT_EQ(dw.w->clip_region, nullptr);
    pwl_draw_rect(dw.w, &all);
    EXPECT_EQ(dw.px(30, 30), 0);
    EXPECT_EQ(d->object_kind(region), PWLN_OBJ_REGION);  // still the caller's
    pwl_gdi_delete_object(region);

    // Saved states come back with their pen.
    int saved = pwl_gdi_save_dc(dw.w);
    EXPECT_GT(saved, 0);
    // The raster mode is changed directly on the DC, past the draw context, so only the saved
    // state can bring the copy mode back.
    d->set_rop2(dw.dc(), PWLN_R2_XORPEN);
    pwl_gdi_restore_dc(dw.w, saved);
    EXPECT_EQ(d->get_rop2(dw.dc()), PWLN_R2_COPYPEN);
    EXPECT_EQ(pwl_gdi_save_dc(nullptr), 0);
}

TEST(DrawContext, PathsBecomeRegions) {
    DrawWin dw;
    EXPECT_EQ(pwl_gdi_begin_path(dw.w), 1);
    dw.pen(1, 2, 0, 0x00FF0000);
    dw.fill(0xffffff);
    // A PwlRect is top, left, bottom, right, so this one spans 5 to 25 across and 5 to 15 down,
    // and the one-pixel probe at (10, 10) lies inside.
    PwlRect r{5, 5, 15, 25};
    pwl_draw_rect(dw.w, &r);
    EXPECT_EQ(dw.px(10, 10), 0xffffff);  // recorded, not drawn
    PwlNobj region = nullptr;
    EXPECT_EQ(pwl_gdi_end_path(dw.w, &region), 1);
    ASSERT_NE(region, nullptr);
    EXPECT_TRUE(pwl_gdi_drv()->rect_in_region(region, 10, 10, 11, 11));
    EXPECT_FALSE(pwl_gdi_drv()->rect_in_region(region, 30, 30, 31, 31));
    pwl_gdi_delete_object(region);
    EXPECT_EQ(pwl_gdi_end_path(dw.w, nullptr), 0);  // no path open
}

namespace {

// Bitmap 1 is a pattern of alternating rows (0x00 and 0xFF); icon 5 is red.
int32_t PatternProvider(int kind, int id, const char*, void* buffer, size_t size) {
    // The provider answers a null buffer with the size needed, a buffer that is too small or an
    // unknown resource with -1, and otherwise fills the buffer and returns the bytes written.
    if (kind == kPwlResBitmap && id == 1) {
        if (!buffer) return 8;
        if (size < 8) return -1;
        const uint8_t rows[8] = {0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF};
        std::memcpy(buffer, rows, 8);
        return 8;
    }
    if (kind == kPwlResIcon && id == 5) {
        // An icon is 32 by 32 pixels of 4 bytes: 1024 pixels, 4096 bytes.
        if (!buffer) return 4096;
        if (size < 4096) return -1;
        auto* px = static_cast<uint32_t*>(buffer);
        for (int i = 0; i < 1024; ++i) px[i] = 0xFF0000;
        return 4096;
    }
    return -1;
}

}  // namespace

TEST(DrawContext, BitmapPatternsComeFromTheResourcesAndFallBackToSolid) {
    DrawWin dw;
    // The provider is shared by the whole program, so the old one is kept and put back at the end.
    PwlResProvider old = pwl_res_set_provider(&PatternProvider);
    dw.fill(0x00ff00);
    dw.pen(1, kPwlPatHollow, 0, 0);
    dw.brush(11, 0x000000FF);  // bitmap 1
    pwl_dctx_set_back_color(dw.w, 0x00FFFF00);
    PwlRect r{0, 0, 8, 8};
    pwl_draw_rect(dw.w, &r);
    EXPECT_EQ(dw.px(3, 0), Native(0x000000FF));  // 0 bits: the brush colour
    EXPECT_EQ(dw.px(3, 1), Native(0x00FFFF00));  // 1 bits: the background colour
    // A pattern that the resources lack fills solid.
    dw.brush(12, 0x000000FF);
    pwl_draw_rect(dw.w, &r);
    EXPECT_EQ(dw.px(3, 1), Native(0x000000FF));
    // Icons are drawn with their top-left corner on the point.
    dw.fill(0xffffff);
    pwl_draw_icon(dw.w, 10, 5, 5);
    // Icon pixels hold red in the high byte and the window reads it in the low one, so 0xFF0000
    // comes back as 0x0000ff. At 32 pixels wide from 10, the last column is 41.
    EXPECT_EQ(dw.px(10, 5), 0x0000ffu);
    EXPECT_EQ(dw.px(41, 36), 0x0000ffu);
    EXPECT_EQ(dw.px(42, 36), 0xffffffu);
    pwl_draw_icon(dw.w, 50, 5, 6);  // no such icon: nothing
    EXPECT_EQ(dw.px(50, 5), 0xffffffu);
    pwl_res_set_provider(old);
    EXPECT_TRUE(WinLog::takeCodes().empty());
}
