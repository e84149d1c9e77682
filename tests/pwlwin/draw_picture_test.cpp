// Bitmap pictures recorded into windows, drawn back, and carried as memory
// images; damaged images are refused.
#include <cstring>

#include "tests/pwlwin/draw_support.h"

// Between open and close the window's drawing goes into a bitmap of the frame's size, with the
// frame's left and top as pixel (0, 0). Close hands the bitmap to the caller, who has to destroy
// it.
TEST(DrawPicture, BitmapPictureRecordsTheWindowsDrawing) {
    DrawWin dw;
    pwl_attr_set(nullptr, kPwlAttrPictureKind, 1);
    PwlRect frame{10, 20, 30, 60};  // 40 wide, 20 high, origin (20, 10)
    ASSERT_EQ(pwl_pict_open(dw.w, &frame), 1);
    EXPECT_EQ(pwl_pict_open(dw.w, &frame), 0);  // already recording
    dw.pen(1, kPwlPatHollow, 0, 0);
    dw.brush(2, 0x000000FF);
    // Rectangles are top, left, bottom, right, so this one is 10 wide and 5 high at the frame's
    // origin. In the bitmap it covers h 0 to 9 and v 0 to 4; (10, 4) and (0, 5) are the first
    // pixels outside.
    PwlRect r{10, 20, 15, 30};
    pwl_draw_rect(dw.w, &r);
    auto bmp = static_cast<PwlNobj>(pwl_pict_close(dw.w));
    ASSERT_NE(bmp, nullptr);
    EXPECT_EQ(dw.w->override_dc, nullptr);
    int w = 0, h = 0, bpp = 0;
    ASSERT_TRUE(pwl_gdi_drv()->bitmap_info(bmp, &w, &h, &bpp));
    EXPECT_EQ(w, 40);
    EXPECT_EQ(h, 20);
    // The window itself was not drawn on.
    dw.fill(0xffffff);
    PwlRect dest{0, 0, 20, 40};
    EXPECT_EQ(pwl_pict_draw(dw.w, bmp, &dest), 1);
    EXPECT_EQ(dw.px(0, 0), 0xff0000);
    EXPECT_EQ(dw.px(9, 4), 0xff0000);
    EXPECT_EQ(dw.px(10, 4), 0xffffff);
    EXPECT_EQ(dw.px(0, 5), 0xffffff);
    // Drawn at twice the size.
    PwlRect big{0, 0, 40, 80};
    // On a green window, pixel (20, 9), just past the doubled 20 by 10 rectangle, comes out white.
    // The picture's unpainted background is copied too, not left transparent.
    dw.fill(0x00ff00);
    pwl_pict_draw(dw.w, bmp, &big);
    EXPECT_EQ(dw.px(19, 9), 0xff0000);
    EXPECT_EQ(dw.px(20, 9), 0xffffff);
    pwl_pict_destroy(bmp);
    EXPECT_EQ(pwl_gdi_drv()->object_kind(bmp), 0);
    EXPECT_TRUE(WinLog::takeCodes().empty());
}

TEST(DrawPicture, KitBitmapsAreRefusedAndTheKindGoesBackToBitmap) {
    DrawWin dw;
    PwlRect frame{0, 0, 10, 10};
    // Kind 4 is refused with 0, and after the refusal the kind reads 1, so a caller that wants
    // another kind has to set it again.
    pwl_attr_set(nullptr, kPwlAttrPictureKind, 4);
    EXPECT_EQ(pwl_pict_open(dw.w, &frame), 0);
    EXPECT_EQ(pwl_attr_get(nullptr, kPwlAttrPictureKind), 1);
    EXPECT_EQ(dw.w->override_dc, nullptr);
    EXPECT_EQ(pwl_pict_make_offscreen(dw.w, 1), nullptr);
    EXPECT_EQ(pwl_pict_swap_dc(dw.w), 0);
    PwlWindow* bad = reinterpret_cast<PwlWindow*>(&dw);
    EXPECT_EQ(pwl_pict_open(bad, &frame), 0);
    EXPECT_EQ(pwl_pict_close(bad), nullptr);
    EXPECT_EQ(pwl_pict_draw(bad, nullptr, &frame), 0);
    EXPECT_EQ(WinLog::takeCodes(), (std::vector<int32_t>{33300, 33301, 33302}));
}

namespace {

// The same drawing, made on whatever DC the window draws on at the moment.
void PictureScene(PwlWindow* w) {
    PwlPen pen{2, 2, 0, 0x00FF0000};
    pwl_dctx_set_pen(w, &pen);
    PwlBrush brush{7, 0x000000FF};  // cross hatch
    pwl_dctx_set_brush(w, &brush);
    PwlRect r{22, 32, 40, 60};
    pwl_draw_rect(w, &r);
    pwl_draw_oval(w, &r);
    pwl_draw_move_to(w, pwl_point_make(30, 20));
    pwl_draw_line_to(w, pwl_point_make(70, 45));
    // Mode 6 combines with the pixels already there, so the triangle depends on the background and
    // on the shapes drawn before it. A replay matches only if it keeps the order and starts from
    // the same background.
    pwl_dctx_set_mode(w, 6);
    PwlPoint tri[3] = {pwl_point_make(35, 25), pwl_point_make(65, 25), pwl_point_make(50, 44)};
    pwl_draw_polygon(w, tri, 3);
    pwl_dctx_set_mode(w, 0);
    pwl_draw_text(w, 34, 38, "Kw", 2);
}

}  // namespace

TEST(DrawPicture, MetafilePicturesReplayExactlyWhatWasDrawn) {
    DrawWin dw(100, 80);
    for (int kind : {2, 3}) {
        SCOPED_TRACE(kind);
        // The kind is back at 1 after a picture has been made, as the end of the loop checks, so
        // each pass sets it again.
        pwl_attr_set(nullptr, kPwlAttrPictureKind, kind);
        PwlRect frame{20, 30, 50, 80};
        dw.fill(0x808080);
        ASSERT_EQ(pwl_pict_open(dw.w, &frame), 1);
        EXPECT_EQ(pwl_pict_open(dw.w, &frame), 0);
        PictureScene(dw.w);
        auto pict = static_cast<PwlNobj>(pwl_pict_close(dw.w));
        ASSERT_NE(pict, nullptr);
        EXPECT_EQ(dw.px(40, 30), 0x808080);  // nothing of the scene reached the window

        // Drawn straight into the window, then played over a copy of the same background.
        dw.fill(0xffffff);
        PictureScene(dw.w);
        std::vector<int64_t> direct;
        for (int v = 0; v < 80; ++v)
            for (int h = 0; h < 100; ++h) direct.push_back(dw.px(h, v));
        dw.fill(0xffffff);
        EXPECT_EQ(pwl_gdi_drv()->play_picture(dw.dc(), pict, 30, 20, 100, 80), 1);
        size_t same = 0, inked = 0;
        for (int v = 0; v < 80; ++v)
            for (int h = 0; h < 100; ++h) {
                // The picture is clipped to its frame; the direct drawing is not.
                bool inFrame = h >= 30 && v >= 20;
                // Left of h 30 or above v 20 the window must still be white. The right and bottom
                // edges need no test here: the scene's coordinates end at h 70 and v 45, inside
                // the frame's 80 and 50.
                same += dw.px(h, v) == (inFrame ? direct[v * 100 + h] : 0xffffff);
                inked += direct[v * 100 + h] != 0xffffff;
            }
        // A scene that drew nothing would match trivially; this rules that out before all 100 * 80
        // pixels are required to agree.
        EXPECT_GT(inked, 100u);
        EXPECT_EQ(same, 8000u);

        // The bytes come back as the same picture; damaged ones are refused.
        int n = pwl_gdi_drv()->picture_bytes(pict, nullptr, 0);
        std::vector<int32_t> words(static_cast<size_t>(n) / 4);
        ASSERT_EQ(pwl_gdi_drv()->picture_bytes(pict, words.data(), n), n);
        PwlNobj again = pwl_gdi_drv()->create_picture(words.data(), words.size() * 4);
        EXPECT_NE(again, nullptr);
        pwl_gdi_drv()->delete_object(again);
        struct Spoil {
            const char* what;
            std::function<void(std::vector<int32_t>&)> f;
        };
        // The image is 32-bit words: the magic, the count, and from word 6 the records, each
        // starting with its op and its length in words. The truncated case lowers the count too,
        // so the header still agrees and the cut record itself has to be noticed. A length of 1
        // cannot even hold the op and length.
        std::vector<Spoil> spoils = {
            {"magic", [](std::vector<int32_t>& w) { w[0] = 0; }},
            {"count", [](std::vector<int32_t>& w) { w[1] += 1; }},
            {"truncated", [](std::vector<int32_t>& w) { w.resize(w.size() - 1), w[1] -= 1; }},
            {"record size", [](std::vector<int32_t>& w) { w[7] = 100000; }},
            {"record op", [](std::vector<int32_t>& w) { w[6] = 99; }},
            {"short record", [](std::vector<int32_t>& w) { w[7] = 1; }},
        };
        for (const Spoil& sp : spoils) {
            SCOPED_TRACE(sp.what);
            std::vector<int32_t> bad = words;
            sp.f(bad);
            EXPECT_EQ(pwl_gdi_drv()->create_picture(bad.data(), bad.size() * 4), nullptr);
        }
        // A polyline whose point count runs past its record.
        for (size_t i = 6; i < words.size(); i += static_cast<size_t>(words[i + 1]))
            if (words[i] == 5) {  // polygon
                std::vector<int32_t> bad = words;
                // The third word of a polygon record is its point count. The header and the record
                // length stay right, so the count has to be checked against the record's own
                // length.
                bad[i + 2] += 1;
                EXPECT_EQ(pwl_gdi_drv()->create_picture(bad.data(), bad.size() * 4), nullptr);
            }
        EXPECT_EQ(pwl_gdi_drv()->create_picture(words.data(), words.size() * 4 - 2), nullptr);
        pwl_pict_destroy(pict);
        EXPECT_EQ(pwl_gdi_drv()->object_kind(pict), 0);
        EXPECT_EQ(pwl_attr_get(nullptr, kPwlAttrPictureKind), 1);
    }
    EXPECT_TRUE(WinLog::takeCodes().empty());
}

TEST(DrawPicture, MemoryImagesRoundTripAndDamagedOnesAreRefused) {
    DrawWin dw;
    uint32_t bits[6] = {0x0000ff, 0x00ff00, 0xff0000, 0x123456, 0xabcdef, 0x000000};
    PwlNobj bmp = pwl_gdi_drv()->create_bitmap(3, 2, 32, bits, 12);
    uint32_t size = 0;
    auto* image = static_cast<uint8_t*>(pwl_pict_lock(bmp, &size));
    ASSERT_NE(image, nullptr);
    EXPECT_GE(size, 24u + 24u);
    PwlBitmapDesc desc;
    std::memcpy(&desc, image, sizeof desc);
    EXPECT_EQ(desc.width, 3);
    EXPECT_EQ(desc.height, 2);
    EXPECT_EQ(desc.bpp, 32);
    // The field holds 32 bits, so on a 64-bit build it is just the low half of the address: fit to
    // compare, not to follow.
    EXPECT_EQ(desc.bits, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(image + 24)));
    // A second lock reports that one is held.
    void* again = pwl_pict_lock(bmp, nullptr);
    EXPECT_EQ(WinLog::takeCodes(), std::vector<int32_t>{33303});
    PwlRect r{};
    PwlNobj back = pwl_pict_from_image(again, &r);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(r.right, 3);
    EXPECT_EQ(r.bottom, 2);
    uint32_t out[6] = {};
    pwl_gdi_drv()->bitmap_bits(back, out, sizeof out);
    EXPECT_EQ(std::memcmp(out, bits, sizeof bits), 0);
    pwl_gdi_drv()->delete_object(back);

    // Damaged descriptions: each is refused, none is read past its sizes.
    struct Bad {
        const char* what;
        std::function<void(PwlBitmapDesc&)> spoil;
    };
    // Each case spoils a fresh copy of the good description. The huge one has a matching stride,
    // 30000 * 4 = 120000, but its pixels would take 3,600,000,000 bytes, more than a signed 32-bit
    // integer holds. A stride of 4 is less than the 12 bytes that three pixels need.
    std::vector<Bad> bad = {
        {"type", [](PwlBitmapDesc& d) { d.type = 1; }},
        {"width", [](PwlBitmapDesc& d) { d.width = 0; }},
        {"height", [](PwlBitmapDesc& d) { d.height = -4; }},
        {"huge", [](PwlBitmapDesc& d) { d.width = 30000, d.height = 30000, d.stride = 120000; }},
        {"stride", [](PwlBitmapDesc& d) { d.stride = 4; }},
        {"depth", [](PwlBitmapDesc& d) { d.bpp = 24; }},
        {"planes", [](PwlBitmapDesc& d) { d.planes = 2; }},
    };
    std::vector<uint8_t> copy(image, image + size);
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.what);
        PwlBitmapDesc d = desc;
        b.spoil(d);
        std::memcpy(copy.data(), &d, sizeof d);
        EXPECT_EQ(pwl_bitmap_from_memory(copy.data(), copy.size()), nullptr);
    }
    // A block shorter than its bits is refused too.
    EXPECT_EQ(pwl_bitmap_from_memory(image, size - 1), nullptr);
    // The full size is accepted, so the refusal one byte short was for the size and nothing else.
    PwlNobj whole = pwl_bitmap_from_memory(image, size);
    EXPECT_NE(whole, nullptr);
    if (whole) pwl_gdi_drv()->delete_object(whole);

    // Destroying while locked warns, unlocks, and still deletes.
    pwl_pict_destroy(bmp);
    EXPECT_EQ(pwl_gdi_drv()->object_kind(bmp), 0);
    EXPECT_STREQ(pwl_app_get_instance()->last_warning, "Picture still locked.");
    pwl_pict_unlock();
}
