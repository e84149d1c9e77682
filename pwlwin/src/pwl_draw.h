#pragma once
// Drawing in layer windows: the draw context with its cached pens, brushes
// and fonts, the primitives, updates and clipping, pictures and the clipboard.
#include "platform/native/native_draw.h"
#include "pwlwin/src/pwl_window.h"

// Pattern codes of pens and brushes.
enum : int32_t { kPwlPatHollow = 1, kPwlPatSolid = 2 };

struct PwlPen {
    int32_t width;    // signed 16-bit in the low half; 0 counts as 1
    int32_t pattern;  // 1 hollow, 2 solid, 9 and 255 broken
    int32_t style;    // 0 solid, 1 dotted, 2 dashed
    PwlColor color;
};

struct PwlBrush {
    int32_t pattern;
    PwlColor color;
};

// The font record is the layer's PwlFont; size 9999 says that the native font
// description (a PwlNativeLogFont) lies at kPwlFontDescOffset.
constexpr int16_t kPwlFontNative = 9999;
constexpr size_t kPwlFontDescOffset = 12;

struct PwlDrawContext {
    PwlPen pen;
    PwlBrush brush;
    int32_t mode;  // 0 to 7
    PwlFont font;
    PwlColor fore;
    PwlColor back;
    int32_t opaque_text;
};
static_assert(sizeof(PwlDrawContext) == 120);

constexpr PwlColor kPwlBlack = 0x07000000;
constexpr PwlColor kPwlWhite = 0x0BFFFFFF;

enum PwlDrawError : int32_t {
    kPwlErrClipFormatName = 30700,
    kPwlErrClipFormatKind = 30701,
    kPwlErrClipFetchedLocked = 30702,
    kPwlErrClipFetchedFree = 30703,
    kPwlErrClipPutLocked = 30704,
    kPwlErrClipPutFree = 30705,
    kPwlErrClipOpenTwice = 30707,
    kPwlErrClipEmpty = 30709,
    kPwlErrClipClose = 30711,
    kPwlErrClipPutHeld = 30713,
    kPwlErrClipPutAddrHeld = 30714,
    kPwlErrClipPutHandle = 30718,
    kPwlErrClipNoSize = 30720,
    kPwlErrGdiDeleteEvicted = 31101,
    kPwlErrGdiSelectBrush = 31107,
    kPwlErrGdiCreateFont = 31108,
    kPwlErrGdiSelectFont = 31109,
    kPwlErrGdiDeletePen = 31110,
    kPwlErrGdiDeleteBrush = 31111,
    kPwlErrGdiDeleteFont = 31112,
    kPwlErrDrawIcon = 31113,
    kPwlErrDrawCount = 31114,
    kPwlErrDrawRect = 31115,
    kPwlErrDrawRectNull = 31116,
    kPwlErrDrawOval = 31117,
    kPwlErrDrawRoundRect = 31118,
    kPwlErrDrawArc = 31119,
    kPwlErrDrawPie = 31120,
    kPwlErrDrawPolyline = 31121,
    kPwlErrDrawPolygon = 31122,
    kPwlErrDrawMoveTo = 31123,
    kPwlErrDrawLineArrows = 31124,
    kPwlErrDrawLineTo = 31125,
    kPwlErrDrawText = 31126,
    kPwlErrFontMetrics = 31127,
    kPwlErrFontWidth = 31128,
    kPwlErrScrollRectNull = 31130,
    kPwlErrScrollWindow = 31131,
    kPwlErrSetClipWindow = 31200,
    kPwlErrGetClipWindow = 31201,
    kPwlErrGetClipNull = 31202,
    kPwlErrDctxGet = 31203,
    kPwlErrDctxSet = 31204,
    kPwlErrDctxBrush = 31205,
    kPwlErrDctxFont = 31206,
    kPwlErrDctxPen = 31207,
    kPwlErrDctxBack = 31208,
    kPwlErrDctxFore = 31209,
    kPwlErrDctxMode = 31210,
    kPwlErrPictOpen = 33300,
    kPwlErrPictClose = 33301,
    kPwlErrPictDraw = 33302,
    kPwlErrPictLocked = 33303,
};

// ---------------------------------------------------------------------------
// Draw context.

PwlDrawContext* pwl_dctx_init(PwlDrawContext* out);                            // 86
PwlDrawContext* pwl_dctx_get(PwlWindow* window, PwlDrawContext* out);          // 102
void pwl_dctx_set(PwlWindow* window, const PwlDrawContext* dc);                // 116
void pwl_dctx_set_brush(PwlWindow* window, const PwlBrush* brush);             // 111
void pwl_dctx_set_font(PwlWindow* window, const PwlFont* font, int quality);   // 114
void pwl_dctx_set_pen(PwlWindow* window, const PwlPen* pen);                   // 112
void pwl_dctx_set_back_color(PwlWindow* window, PwlColor color);               // 110
void pwl_dctx_set_fore_color(PwlWindow* window, PwlColor color);               // 115
void pwl_dctx_set_mode(PwlWindow* window, int32_t mode);                       // 113
PwlNdc pwl_gdi_get_window_dc(PwlInstance* inst, PwlWindow* window);            // 608
PwlNdc pwl_gdi_get_text_dc(PwlInstance* inst, PwlWindow* window);              // 610
void pwl_gdi_select_font(PwlWindow* window, PwlNdc dc);                        // 607
void pwl_gdi_flush_cache();                                                    // 626
PwlWindow* pwl_win_offset_pattern(PwlWindow* window, int32_t dh, int32_t dv);  // 623
int32_t pwl_gdi_begin_path(PwlWindow* window);                                 // 616
int32_t pwl_gdi_end_path(PwlWindow* window, PwlNobj* region);                  // 617
int32_t pwl_gdi_save_dc(PwlWindow* window);                                    // 620
int32_t pwl_gdi_restore_dc(PwlWindow* window, int32_t id);                     // 621
int32_t pwl_gdi_clip_to_region(PwlWindow* window, PwlNobj region);             // 619
void pwl_gdi_unclip_region(PwlWindow* window);                                 // 627
int32_t pwl_gdi_delete_object(PwlNobj object);                                 // 618
void pwl_no_op();                                                              // 609

// Internal.
// The window side calls this when a record is freed: its context and DC go.
void pwl_gdi_window_gone(PwlWindow* window);
PwlDrawContext* pwl_dctx_of(PwlWindow* window);  // the window's own context (null: not a drawing window)
// Smooth drawing of a window (off for a new one): its lines, curves, filled
// shapes and text go onto its device with anti-aliasing (rectangles stay
// exact, the feedback modes keep their formula). The drawing layer sets it
// for the drawings of a device that asks for it; it stays with the window,
// whichever context the window draws through.
void pwl_dctx_set_smooth(PwlWindow* window, int on);
int pwl_dctx_smooth(PwlWindow* window);
// The window's smoothing given to the context it draws through now.
void pwl_gdi_apply_smooth(PwlWindow* window, PwlNdc dc);
int pwl_gdi_select_pen(PwlWindow* window, PwlNdc dc);
void pwl_gdi_set_mode_opaque(PwlWindow* window, PwlNdc dc, int32_t mode);
int pwl_gdi_select_brush(PwlWindow* window, PwlNdc dc);
PwlNobj pwl_gdi_get_pen(PwlWindow* window, const PwlPen* pen, int* width);
PwlNobj pwl_gdi_get_brush(PwlWindow* window, const PwlBrush* brush);
void pwl_gdi_release_window_dc(PwlInstance* inst, PwlWindow* window);
void pwl_gdi_realign_brushes(int flag);
void pwl_gdi_realign_now();
void pwl_gdi_delete_all_cached();
void pwl_gdi_select_stock(PwlNdc dc, int brush, int pen, int font);
int pwl_gdi_line_rop(int32_t mode);  // the native line raster operation of a mode
uint32_t pwl_gdi_transfer_rop(int32_t mode);
uint32_t pwl_color_native(PwlColor color);
// Cache read-outs for tests: the native objects held and their number.
int pwl_gdi_cached_pens(PwlNobj* out, int max);
int pwl_gdi_cached_brushes(PwlNobj* out, int max);
int pwl_gdi_cached_fonts(PwlNobj* out, int max);
PwlNativeDrawDriver* pwl_gdi_drv();

// ---------------------------------------------------------------------------
// Primitives.

void pwl_draw_line_arrows(PwlWindow* window, PwlPoint end, int at_start, int at_end);               // 91
int32_t pwl_draw_arc(PwlWindow* window, const PwlRect* bounds, int sh, int sv, int eh, int ev);     // 92
void pwl_draw_icon(PwlWindow* window, int h, int v, int32_t icon_id);                               // 93
void pwl_draw_line_to(PwlWindow* window, PwlPoint end);                                             // 94
int32_t pwl_draw_oval(PwlWindow* window, const PwlRect* bounds);                                    // 95
int32_t pwl_draw_pie(PwlWindow* window, const PwlRect* bounds, int sh, int sv, int eh, int ev);     // 96
void pwl_draw_polygon(PwlWindow* window, const PwlPoint* points, int32_t count);                    // 97
void pwl_draw_polyline(PwlWindow* window, const PwlPoint* points, int32_t count);                   // 98
int32_t pwl_draw_rect(PwlWindow* window, PwlRect* rect);                                            // 99
int32_t pwl_draw_round_rect(PwlWindow* window, const PwlRect* rect, int cw, int ch);                // 100
void pwl_draw_text(PwlWindow* window, int h, int v, const char* text, int32_t length);              // 101
void pwl_font_get_metrics(PwlWindow* window, int32_t* leading, int32_t* ascent, int32_t* descent);  // 103
int16_t pwl_font_text_width(PwlWindow* window, const char* text, int32_t length);                   // 104
int32_t pwl_draw_move_to(PwlWindow* window, PwlPoint point);                                        // 105

int32_t* pwl_points_to_native(int32_t count, const PwlPoint* points);
void pwl_draw_arrowhead(PwlWindow* window, PwlNdc dc, PwlPoint from, PwlPoint tip);
int32_t pwl_isqrt16(int32_t x);
int16_t pwl_font_text_extent(PwlNdc dc, const char* text, int32_t length);
// The arrowhead's three corners (tip first), as the fill draws them.
void pwl_arrowhead_points(int width, PwlPoint from, PwlPoint tip, int32_t out[6]);
// Releases the native point buffer (instance end).
void pwl_points_free();

// ---------------------------------------------------------------------------
// Update, clip and scroll.

constexpr PwlRect kPwlWholeRect = {0, 0, 30000, 30000};

int32_t pwl_win_invalidate_rect(PwlWindow* window, const PwlRect* rect);              // 237
int32_t pwl_win_needs_update(PwlWindow* window, const PwlRect* rect);                 // 238
int32_t pwl_win_update_now(PwlWindow* window);                                        // 239
int32_t pwl_win_scroll_rect(PwlWindow* window, const PwlRect* rect, int dh, int dv);  // 109
PwlRect* pwl_win_get_clip(PwlWindow* window, PwlRect* out);                           // 244
// The area of the window awaiting repaint: a rectangle (null: all) taken off
// it, whether any is left, and a copy as a new region object (the caller
// deletes it; null when the window has no native window).
int32_t pwl_win_validate_rect(PwlWindow* window, const PwlRect* rect);
int32_t pwl_win_has_update(PwlWindow* window);
PwlNobj pwl_win_update_region(PwlWindow* window);
void pwl_win_set_clip(PwlWindow* window, const PwlRect* rect);  // 246
PwlNdc pwl_gdi_begin_paint(PwlInstance* inst, PwlWindow* window, const PwlRect* paint);
void pwl_gdi_end_paint(PwlInstance* inst, PwlWindow* window);
void pwl_gdi_set_dc_clip(PwlNdc dc, const PwlRect* rect, PwlNobj extra, int mode);
// The update rectangle of the paint in progress (the whole rectangle outside one).
PwlRect pwl_update_rect();

// ---------------------------------------------------------------------------
// Surfaces: images that the drawing calls take as they take a window, whose
// client area is the image. They belong to no window and get no events.

// A white image of width x height (at most 32767 a side); null when it cannot be made.
PwlWindow* pwl_surface_create(int32_t width, int32_t height);
void pwl_surface_destroy(PwlWindow* surface);
// The image's pixels, 0x00RRGGBB, rows top-down, into out (width x height of them); 0 on failure.
int32_t pwl_surface_pixels(PwlWindow* surface, uint32_t* out, int32_t count);
// A word the drawing code above keeps with any drawing window or surface
// (the device it draws for); null until set, and after the window goes.
void pwl_win_set_draw_data(PwlWindow* window, const void* data);
const void* pwl_win_draw_data(PwlWindow* window);
// A record the drawing code above owns for a drawing window or surface (its
// state between drawing calls): `release` frees it when the window goes. 0
// when the window is not one.
PwlFlag pwl_win_set_draw_state(PwlWindow* window, void* state, void (*release)(void* state));
void* pwl_win_draw_state(PwlWindow* window);

// ---------------------------------------------------------------------------
// Pictures and bitmaps.

PwlFlag pwl_pict_open(PwlWindow* window, const PwlRect* frame);  // 108
PwlFlag pwl_pict_open_ex(PwlWindow* window, const PwlRect* frame, const PwlRect* logical,
                         const char* name);                                     // 615
void* pwl_pict_close(PwlWindow* window);                                        // 106
void pwl_pict_destroy(void* picture);                                           // 87
PwlFlag pwl_pict_draw(PwlWindow* window, PwlNobj bitmap, const PwlRect* dest);  // 107
PwlNdc pwl_pict_get_offscreen_dc(PwlWindow* window);                            // 622
PwlFlag pwl_pict_swap_dc(PwlWindow* window);                                    // 624
PwlNdc pwl_pict_make_offscreen(PwlWindow* window, int flatten);                 // 625
void* pwl_pict_lock(PwlNobj bitmap, uint32_t* size);                            // 88
PwlNobj pwl_pict_from_image(void* image, PwlRect* out);                         // 89
void pwl_pict_unlock();                                                         // 90
// Internal: plays the enhanced metafile recorded so far into dc; the recording
// DC that drawing goes on with (the same one), or null.
PwlNdc pwl_pict_flatten_emf(PwlWindow* window, PwlNdc dc);
// Internal: a bitmap as a movable memory image, and the checked way back.
void* pwl_bitmap_to_memory(PwlNobj bitmap);
PwlNobj pwl_bitmap_from_memory(const void* image, size_t size);
// The memory image's header.
struct PwlBitmapDesc {
    int32_t type;
    int32_t width;
    int32_t height;
    int32_t stride;
    int16_t planes;
    int16_t bpp;
    uint32_t bits;  // low word of the bits' address; the bits always follow the header
};
static_assert(sizeof(PwlBitmapDesc) == 24);

// ---------------------------------------------------------------------------
// Clipboard.

PwlFlag pwl_clip_open(int empty);                                                   // 62
PwlFlag pwl_clip_close();                                                           // 57
int32_t pwl_clip_has_format(int32_t kind, const char* name);                        // 58
void* pwl_clip_get(int32_t kind, const char* name, uint32_t* size);                 // 60
void* pwl_clip_alloc(uint32_t size);                                                // 61
PwlFlag pwl_clip_put(int32_t kind, const char* name, uint32_t size, void* handle);  // 63
PwlFlag pwl_clip_release();                                                         // 59
