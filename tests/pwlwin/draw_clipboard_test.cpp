// The clipboard's formats put and fetched again, and its misuse reports.
#include <cstring>

#include "platform/native/native_clip.h"
#include "tests/pwlwin/draw_support.h"

TEST(DrawClipboard, TextRoundTripsThroughAPreparedBuffer) {
    DrawWin dw;
    ASSERT_EQ(pwl_clip_open(1), 1);
    // Five bytes are four characters and the closing zero.
    char* buf = static_cast<char*>(pwl_clip_alloc(5));
    ASSERT_NE(buf, nullptr);
    std::memcpy(buf, "caf\xe9", 4);  // Latin-1
    // Format 0 is text. With no handle given, the put uses the buffer prepared by pwl_clip_alloc.
    EXPECT_EQ(pwl_clip_put(0, nullptr, 5, nullptr), 1);
    EXPECT_EQ(pwl_clip_close(), 1);

    ASSERT_EQ(pwl_clip_open(0), 1);
    EXPECT_EQ(pwl_clip_has_format(0, nullptr), 1);
    uint32_t size = 0;
    auto* text = static_cast<const char*>(pwl_clip_get(0, nullptr, &size));
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "caf\xe9");
    // The size may be larger than what was put, so the text's end is found by its zero and not by
    // the size.
    EXPECT_GE(size, 5u);
    EXPECT_EQ(pwl_clip_close(), 1);
    EXPECT_TRUE(WinLog::takeCodes().empty());
}

TEST(DrawClipboard, RegisteredFormatsAndBitmapsRoundTrip) {
    DrawWin dw;
    ASSERT_EQ(pwl_clip_open(1), 1);
    void* block = pwl_gmem_alloc(6);
    // The third byte is zero, so the block survives only if its length is carried along and it is
    // not treated as a string.
    std::memcpy(pwl_gmem_lock(block), "\x01\x02\x00\x03\x04\x05", 6);
    pwl_gmem_unlock(block);
    // The test does not free the block after this put. The bitmap put below is different: the test
    // still deletes it at the end.
    EXPECT_EQ(pwl_clip_put(2, "Orvane Objects", 6, block), 1);
    uint32_t bits[4] = {0x0000ff, 0x00ff00, 0xff0000, 0xffffff};
    PwlNobj bmp = pwl_gdi_drv()->create_bitmap(2, 2, 32, bits, 8);
    EXPECT_EQ(pwl_clip_put(1, nullptr, 0, bmp), 1);
    pwl_clip_close();

    ASSERT_EQ(pwl_clip_open(0), 1);
    // The same name in another case is the same format.
    EXPECT_EQ(pwl_clip_has_format(2, "ORVANE objects"), 1);
    EXPECT_EQ(pwl_clip_has_format(2, "Another"), 0);
    uint32_t size = 0;
    auto* data = static_cast<const uint8_t*>(pwl_clip_get(2, "Orvane Objects", &size));
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(size, 6u);
    EXPECT_EQ(std::memcmp(data, "\x01\x02\x00\x03\x04\x05", 6), 0);
    // A bitmap comes back as one block, with the descriptor first and the pixels from byte 24.
    auto* image = static_cast<uint8_t*>(pwl_clip_get(1, nullptr, &size));
    ASSERT_NE(image, nullptr);
    PwlBitmapDesc desc;
    std::memcpy(&desc, image, sizeof desc);
    EXPECT_EQ(desc.width, 2);
    EXPECT_EQ(desc.height, 2);
    // The field has 32 bits and holds just the low half of a 64-bit address, so the expected value
    // is cut down in the same way. It refers to this very block.
    EXPECT_EQ(desc.bits, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(image + 24)));
    PwlNobj back = pwl_bitmap_from_memory(image, size);
    ASSERT_NE(back, nullptr);
    uint32_t out[4] = {};
    pwl_gdi_drv()->bitmap_bits(back, out, sizeof out);
    EXPECT_EQ(std::memcmp(out, bits, sizeof bits), 0);
    pwl_gdi_drv()->delete_object(back);
    pwl_gdi_drv()->delete_object(bmp);
    pwl_clip_close();
    EXPECT_TRUE(WinLog::takeCodes().empty());
}

TEST(DrawClipboard, MisuseIsReported) {
    DrawWin dw;
    pwl_clip_open(1);
    // The second open is refused while the first still holds. The calls below go on working with
    // the clipboard as first opened.
    pwl_clip_open(0);
    EXPECT_EQ(WinLog::takeCodes(), std::vector<int32_t>{30707});
    // There is neither a handle nor a prepared buffer, so there is nothing to put.
    EXPECT_EQ(pwl_clip_put(0, nullptr, 0, nullptr), 0);
    EXPECT_EQ(WinLog::takeCodes(), std::vector<int32_t>{30718});
    EXPECT_EQ(pwl_clip_has_format(0, nullptr), 0);  // nothing was put
    pwl_clip_alloc(3);
    pwl_clip_alloc(3);
    EXPECT_EQ(WinLog::takeCodes(), (std::vector<int32_t>{30713, 30714}));
    void* handle = pwl_gmem_alloc(2);
    // Now a buffer is prepared and a handle is given as well, which is refused with the same code.
    // The handle stays with the caller, who frees it below.
    EXPECT_EQ(pwl_clip_put(0, nullptr, 2, handle), 0);
    EXPECT_EQ(WinLog::takeCodes(), std::vector<int32_t>{30718});
    pwl_gmem_free(handle);
    EXPECT_EQ(pwl_clip_get(0, nullptr, nullptr), nullptr);
    EXPECT_EQ(WinLog::takeCodes(), std::vector<int32_t>{30720});
    pwl_clip_has_format(9, nullptr);
    EXPECT_EQ(WinLog::takeCodes(), std::vector<int32_t>{30701});
    // A registered format is found by its name, so an empty name is reported with a code of its
    // own, unlike the unknown format number 9 before.
    EXPECT_EQ(pwl_clip_has_format(2, ""), 0);
    EXPECT_EQ(WinLog::takeCodes(), std::vector<int32_t>{30700});
    EXPECT_EQ(pwl_clip_put(4, nullptr, 0, nullptr), 0);  // no metafiles here
    EXPECT_EQ(pwl_clip_release(), 1);
    EXPECT_EQ(pwl_clip_close(), 1);
    // Closing a clipboard that is already closed succeeds and reports nothing, as the empty log
    // confirms.
    EXPECT_EQ(pwl_clip_close(), 1);
    EXPECT_TRUE(WinLog::takeCodes().empty());
}

TEST(DrawClipboard, PicturesRoundTripAndDamagedOnesAreRefused) {
    DrawWin dw;
    pwl_attr_set(nullptr, kPwlAttrPictureKind, 3);
    PwlRect frame{0, 0, 20, 20};
    ASSERT_EQ(pwl_pict_open(dw.w, &frame), 1);
    PwlRect r{2, 2, 12, 12};
    pwl_draw_rect(dw.w, &r);
    auto pict = static_cast<PwlNobj>(pwl_pict_close(dw.w));
    ASSERT_NE(pict, nullptr);
    ASSERT_EQ(pwl_clip_open(1), 1);
    EXPECT_EQ(pwl_clip_put(4, nullptr, 0, pict), 1);
    // The attribute was set to 3 above and reads 1 once the picture has been put.
    EXPECT_EQ(pwl_attr_get(nullptr, kPwlAttrPictureKind), 1);
    pwl_clip_close();

    ASSERT_EQ(pwl_clip_open(0), 1);
    EXPECT_EQ(pwl_clip_has_format(4, nullptr), 1);
    uint32_t size = 0;
    void* bytes = pwl_clip_get(4, nullptr, &size);
    ASSERT_NE(bytes, nullptr);
    PwlNobj back = pwl_gdi_drv()->create_picture(bytes, size);
    ASSERT_NE(back, nullptr);
    // The background colour shows where the picture drew: the outline at (2,2) is black, the
    // inside at (5,5) white, and (15,15), outside the rectangle, keeps the fill.
    dw.fill(0x00ff00);
    pwl_gdi_drv()->play_picture(dw.dc(), back, 0, 0, 20, 20);
    EXPECT_EQ(dw.px(2, 2), 0);
    EXPECT_EQ(dw.px(5, 5), 0xffffff);
    EXPECT_EQ(dw.px(15, 15), 0x00ff00);
    pwl_gdi_drv()->delete_object(back);
    pwl_clip_close();

    // A damaged picture on the clipboard is not handed out.
    ASSERT_EQ(pwl_clip_open(1), 1);
    std::vector<int32_t> bad = {0x464D5750, 8, 0, 0, 20, 20, 6, 40};  // a rectangle record far too long
    // Goes straight to the native driver, because pwl_clip_put takes a picture handle and not raw
    // bytes. The block is 8 * 4 = 32 bytes, less than the 40 in its last word.
    pwl_native_clip_driver()->put("application/x-orvane-picture", bad.data(), bad.size() * 4);
    pwl_clip_close();
    pwl_clip_open(0);
    pwl_err_set_state(0);
    // The format is there, but the check on fetching turns it down: null and a soft state, with
    // nothing for the caller to delete.
    EXPECT_EQ(pwl_clip_get(4, nullptr, &size), nullptr);
    EXPECT_EQ(pwl_err_get_state(), kPwlSoftBadArg);
    pwl_clip_close();
}
