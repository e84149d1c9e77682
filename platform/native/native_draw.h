#pragma once
// Drawing services beneath the window layer: device contexts, pens, brushes,
// fonts, bitmaps and regions, and the primitives that draw with them. Every
// window draws into an off-screen 32-bit image of its own that is presented
// when the window paints, so what was drawn can be read back pixel by pixel
// without a display. Colours are native values: red | green << 8 | blue << 16.
// Every entry accepts a stale or null handle and then does nothing (or 0).
#include <cstddef>
#include <cstdint>

#include "platform/native/native.h"

typedef struct PwlNativeDc_* PwlNdc;
typedef struct PwlNativeGdiObject_* PwlNobj;

enum : int {
    PWLN_OBJ_PEN = 1,
    PWLN_OBJ_BRUSH = 2,
    PWLN_OBJ_FONT = 3,
    PWLN_OBJ_BITMAP = 4,
    PWLN_OBJ_REGION = 5,
    PWLN_OBJ_PICTURE = 6,
};

enum : int { PWLN_PS_SOLID = 0, PWLN_PS_DASH = 1, PWLN_PS_DOT = 2, PWLN_PS_NULL = 5 };
enum : int { PWLN_BS_SOLID = 0, PWLN_BS_NULL = 1, PWLN_BS_HATCHED = 2, PWLN_BS_PATTERN = 3 };
enum : int {
    PWLN_HS_HORIZONTAL = 0,
    PWLN_HS_VERTICAL = 1,
    PWLN_HS_FDIAGONAL = 2,
    PWLN_HS_BDIAGONAL = 3,
    PWLN_HS_CROSS = 4,
    PWLN_HS_DIAGCROSS = 5,
};
enum : int {
    PWLN_STOCK_WHITE_BRUSH = 0,
    PWLN_STOCK_BLACK_BRUSH = 4,
    PWLN_STOCK_NULL_BRUSH = 5,
    PWLN_STOCK_WHITE_PEN = 6,
    PWLN_STOCK_BLACK_PEN = 7,
    PWLN_STOCK_NULL_PEN = 8,
    PWLN_STOCK_SYSTEM_FONT = 13,
};
// Line raster operations: the codes 1 to 16, where code - 1 is the truth
// table of (pen, screen): bit 3 for (1,1), bit 2 (1,0), bit 1 (0,1), bit 0 (0,0).
enum : int {
    PWLN_R2_MASKNOTPEN = 3,
    PWLN_R2_NOTCOPYPEN = 4,
    PWLN_R2_XORPEN = 7,
    PWLN_R2_MASKPEN = 9,
    PWLN_R2_NOTXORPEN = 10,
    PWLN_R2_MERGENOTPEN = 12,
    PWLN_R2_COPYPEN = 13,
    PWLN_R2_MERGEPEN = 15,
};
// Region combination.
enum : int { PWLN_RGN_AND = 1, PWLN_RGN_OR = 2, PWLN_RGN_COPY = 5 };
// Clip box answers.
enum : int { PWLN_CLIP_ERROR = 0, PWLN_CLIP_NONE = 1, PWLN_CLIP_SIMPLE = 2, PWLN_CLIP_COMPLEX = 3 };

// A logical font (60 bytes: five 32-bit values, eight bytes, the face name).
struct PwlNativeLogFont {
    int32_t height;  // negative: the character height in pixels
    int32_t width;
    int32_t escapement;
    int32_t orientation;
    int32_t weight;  // 400 normal, 700 bold
    uint8_t italic, underline, strike_out, charset;
    uint8_t out_precision, clip_precision, quality, pitch_family;
    char face[32];
};
static_assert(sizeof(PwlNativeLogFont) == 60);

struct PwlNativeTextMetrics {
    int32_t height, ascent, descent, internal_leading, external_leading, ave_char_width;
};

struct PwlNativeDrawDriver {
    // Device contexts. A window DC draws into the window's image, which follows
    // the client size; a memory DC draws into the bitmap selected into it.
    PwlNdc (*window_dc)(PwlNwnd w);
    PwlNdc (*memory_dc)(PwlNdc compatible);
    void (*delete_dc)(PwlNdc dc);  // releases a window DC as well
    int (*is_dc)(PwlNdc dc);
    PwlNwnd (*dc_window)(PwlNdc dc);
    // Pixels, for tests and transfers: -1 outside the surface.
    int64_t (*get_pixel)(PwlNdc dc, int x, int y);
    int (*set_pixel)(PwlNdc dc, int x, int y, uint32_t color);
    int (*surface_size)(PwlNdc dc, int* width, int* height);

    // Objects.
    PwlNobj (*stock)(int id);
    PwlNobj (*create_pen)(int style, int width, uint32_t color);
    PwlNobj (*create_brush)(int kind, int hatch, uint32_t color, PwlNobj pattern);
    PwlNobj (*create_font)(const PwlNativeLogFont* lf);
    // bpp 1 (rows of bytes, 0 bits black) or 32 (0x00RRGGBB words); bits may be null (white).
    PwlNobj (*create_bitmap)(int width, int height, int bpp, const void* bits, int stride);
    PwlNobj (*create_rect_region)(int l, int t, int r, int b);
    int (*delete_object)(PwlNobj o);  // 0 for an object still selected somewhere
    int (*object_kind)(PwlNobj o);    // 0 for a stale handle
    int (*is_stock)(PwlNobj o);
    PwlNobj (*select)(PwlNdc dc, PwlNobj o);  // the displaced object of that kind, null on failure
    PwlNobj (*selected)(PwlNdc dc, int kind);
    int (*bitmap_info)(PwlNobj bmp, int* width, int* height, int* bpp);
    // Copies the bits as create_bitmap takes them; gives the byte count (bits null: only the count).
    int (*bitmap_bits)(PwlNobj bmp, void* bits, int size);

    // DC state.
    int (*set_rop2)(PwlNdc dc, int rop);
    int (*get_rop2)(PwlNdc dc);
    void (*set_bk_mode)(PwlNdc dc, int opaque);
    void (*set_bk_color)(PwlNdc dc, uint32_t color);
    void (*set_text_color)(PwlNdc dc, uint32_t color);
    void (*set_brush_origin)(PwlNdc dc, int x, int y);
    void (*set_window_origin)(PwlNdc dc, int x, int y);  // logical (x, y) lands on device (0, 0)
    void (*get_window_origin)(PwlNdc dc, int* x, int* y);
    int (*save_dc)(PwlNdc dc);             // state id, 0 on failure
    int (*restore_dc)(PwlNdc dc, int id);  // id < 0: that many states back
    void (*move_to)(PwlNdc dc, int x, int y);
    void (*current_pos)(PwlNdc dc, int* x, int* y);

    // Clipping (device units). The system clip is the paint's update area.
    int (*select_clip)(PwlNdc dc, PwlNobj region, int mode);  // null region removes the clip
    int (*get_clip_box)(PwlNdc dc, int* l, int* t, int* r, int* b);
    int (*has_clip)(PwlNdc dc);
    void (*set_system_clip)(PwlNdc dc, PwlNobj region);
    int (*combine_region)(PwlNobj dst, PwlNobj a, PwlNobj b, int mode);
    int (*rect_in_region)(PwlNobj region, int l, int t, int r, int b);
    int (*region_box)(PwlNobj region, int* l, int* t, int* r, int* b);  // PWLN_CLIP_ answer

    // Paths: between begin and end the shapes are recorded instead of drawn.
    int (*begin_path)(PwlNdc dc);
    int (*end_path)(PwlNdc dc);
    PwlNobj (*path_to_region)(PwlNdc dc);

    // Primitives, rectangles as (left, top, right, bottom) with right and bottom outside.
    int (*line_to)(PwlNdc dc, int x, int y);
    int (*polyline)(PwlNdc dc, const int32_t* xy, int count);
    int (*polygon)(PwlNdc dc, const int32_t* xy, int count);
    int (*rectangle)(PwlNdc dc, int l, int t, int r, int b);
    int (*ellipse)(PwlNdc dc, int l, int t, int r, int b);
    int (*round_rect)(PwlNdc dc, int l, int t, int r, int b, int cw, int ch);
    int (*pie)(PwlNdc dc, int l, int t, int r, int b, int x1, int y1, int x2, int y2);
    int (*arc)(PwlNdc dc, int l, int t, int r, int b, int x1, int y1, int x2, int y2);
    int (*invert_rect)(PwlNdc dc, int l, int t, int r, int b);
    int (*fill_rect)(PwlNdc dc, int l, int t, int r, int b, PwlNobj brush);
    // Three-operand transfer (the raster operation's index byte is bits 16-23).
    int (*bit_blt)(PwlNdc dst, int x, int y, int w, int h, PwlNdc src, int sx, int sy, uint32_t rop);
    int (*stretch_blt)(PwlNdc dst, int x, int y, int w, int h, PwlNdc src, int sx, int sy, int sw, int sh,
                       uint32_t rop);

    // Text (bytes in the system character set).
    int (*text_out)(PwlNdc dc, int x, int y, const char* text, int length);
    int (*text_extent)(PwlNdc dc, const char* text, int length, int* width, int* height);
    int (*text_metrics)(PwlNdc dc, PwlNativeTextMetrics* out);
    int (*char_trailing)(PwlNdc dc, unsigned char ch);  // the C width (negative: overhang)

    // Layer windows: invalidating, sending a pending paint now, scrolling pixels.
    void (*invalidate_rect)(PwlNwnd w, int has_rect, int l, int t, int r, int b);
    void (*update_now)(PwlNwnd w);
    int (*scroll)(PwlNwnd w, int l, int t, int r, int b, int dx, int dy);
    // The area awaiting repaint: validating takes a rectangle (has_rect 0: all)
    // off it; update_region copies it into a region object (out may be null)
    // and gives its PWLN_CLIP_ kind, PWLN_CLIP_NONE when nothing waits.
    void (*validate_rect)(PwlNwnd w, int has_rect, int l, int t, int r, int b);
    int (*update_region)(PwlNwnd w, PwlNobj out);

    // Pictures: a DC that records the drawing calls made on it (logical
    // coordinates, the frame's top-left as its origin) into a display list.
    PwlNdc (*record_dc)(int l, int t, int r, int b);
    PwlNobj (*close_record)(PwlNdc dc);                          // the picture; the DC is gone
    int (*picture_bytes)(PwlNobj picture, void* out, int size);  // out null: the byte count
    // A picture from its bytes, checked record by record; null when damaged.
    PwlNobj (*create_picture)(const void* bytes, size_t size);
    int (*play_picture)(PwlNdc dc, PwlNobj picture, int l, int t, int r, int b);
    // Plays a picture with its frame stretched over (l, t, r, b).
    int (*play_picture_into)(PwlNdc dc, PwlNobj picture, int l, int t, int r, int b);
    // On a recording DC: window origin x, y, extent x, y, viewport origin x, y,
    // extent x, y; what is drawn after it is in window units, scaled onto the
    // viewport (frame units). The DC's window origin becomes the window's.
    int (*record_mapping)(PwlNdc dc, const int32_t* mapping);
    // A picture of what a recording DC holds so far; the recording goes on.
    PwlNobj (*record_snapshot)(PwlNdc dc);
    // Lays w x h pixels, 0xAARRGGBB with the alpha not premultiplied, rows
    // `stride` pixels apart, over the DC at logical (x, y), within its clip.
    // A recording DC keeps them as a bitmap, white where nothing is drawn.
    int (*blend_argb)(PwlNdc dc, int x, int y, int w, int h, const uint32_t* pixels, int stride);
    // Smoothing (part of the saved state, off in a new DC): lines, curves,
    // polygons and text copied with the copy-pen operation are drawn with
    // anti-aliasing; rectangles stay exact and the other raster operations
    // keep their exact formula. Gives the state before.
    int (*set_smooth)(PwlNdc dc, int on);
    // On a print page: pw x ph pixels (as blend_argb takes them) laid over
    // the w x h rectangle at logical (x, y), scaled, and kept as one image of
    // their own resolution. 0 for a DC that draws no page (blend_argb lays
    // pixels on it at its own); with no pixels, whether the DC takes them.
    int (*place_argb)(PwlNdc dc, int x, int y, int w, int h, const uint32_t* pixels, int pw, int ph,
                      int stride);
};

PwlNativeDrawDriver* pwl_native_draw_driver();

#if ORV_TEST_HOOKS
// The toolkit's own aliased odd-even fill of the closed ring (count x, y
// pairs) on a one-bit mask of width x height: out (width * height bytes, row
// by row) gets 1 for each pixel inside. For the tests that hold the drawn
// polygon fill to it; 0 for bad arguments.
int pwl_native_toolkit_ring_fill(const int32_t* xy, int count, int width, int height, uint8_t* out);
#endif

// Hook-ups of the window driver: presenting a window's image on paint and
// forgetting it when the window goes.
// A window the program drew nothing into shows its own background.
void pwl_native_draw_present(PwlNwnd w, void* widget);
// A paint of (l, t, r, b) begins: that part no longer awaits repaint; it
// ends with pwl_native_draw_painted.
void pwl_native_draw_painting(PwlNwnd w, int l, int t, int r, int b);
void pwl_native_draw_painted(PwlNwnd w);
// A paint of (l, t, r, b): what the window's image already holds (drawn
// outside a paint, or moved by a scroll) need only be shown and is taken as
// shown. 0 when that is all of it; else 1 and box (l, t, r, b) bounds the
// rest, which the program must paint.
int pwl_native_draw_show_part(PwlNwnd w, int l, int t, int r, int b, int box[4]);
void pwl_native_draw_forget(PwlNwnd w);
// Copies (x, y, w, h) of a window's image onto a painter (a QPainter) at the
// same place: what an owner-drawn list's parent drew for one item.
void pwl_native_draw_copy_part(PwlNwnd w, void* painter, int x, int y, int width, int height);
