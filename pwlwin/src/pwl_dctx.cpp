// The draw context of every drawing window and the small caches of native
// pens, brushes and fonts shared by all windows. Setters only store values;
// the native objects are found or made when a primitive draws.
#include <cstring>
#include <unordered_map>
#include <vector>

#include "pwlwin/src/pwl_draw.h"
#include "pwlwin/src/pwl_gdi_state.h"
#include "pwlwin/src/pwl_print.h"
#include "pwlwin/src/pwl_res.h"
#include "pwlwin/src/pwl_winstate.h"

namespace {

// Keeps a PwlDrawContext for each window that has asked for one, in a map beside the window
// records, and turns it into pens, brushes, fonts, colours and modes selected on a device context.
// A primitive takes its DC from pwl_gdi_get_window_dc; the select functions then read the context
// through entryOf, search the caches held by pwl_gdi() and create what is missing through the
// native driver. One window at a time owns the cached window DC. The caches own their objects, so
// a cached object is deselected from the DCs that eachHoldingDc visits before it is deleted. A
// change of application instance starts caches and contexts afresh.
struct CtxEntry {
    int32_t serial;
    PwlDrawContext dc;
    int16_t smooth;
};

// Keyed by the record's address. Growing an unordered_map does not move its elements, which is why
// gLastCtx and callers of pwl_dctx_of may hold pointers into it until the entry is erased.
std::unordered_map<const PwlWindow*, CtxEntry>& contexts() {
    static std::unordered_map<const PwlWindow*, CtxEntry> m;
    return m;
}

// The entry asked for last: a drawing asks its window's several times a
// shape. An entry's address holds until it is erased, which forgets it here.
struct LastCtx {
    const PwlWindow* window = nullptr;
    int32_t serial = 0;
    CtxEntry* entry = nullptr;
};
LastCtx gLastCtx;

// Null forgets every window. The shortcut is dropped before the erase, so it cannot be left
// pointing at a freed entry.
void forgetContexts(const PwlWindow* w) {
    if (!w || gLastCtx.window == w) gLastCtx = LastCtx{};
    if (w)
        contexts().erase(w);
    else
        contexts().clear();
}

}  // namespace

PwlGdiState& pwl_gdi() {
    static PwlGdiState s;
    PwlInstance* inst = pwl_app_get_instance();
    // The state belongs to one application instance. When another is current, the old handles and
    // stamps are dropped together with the contexts, so nothing recorded under the former instance
    // is looked up again.
    if (s.owner != inst) {
        s = PwlGdiState{};
        s.owner = inst;
        forgetContexts(nullptr);
    }
    return s;
}

PwlNativeDrawDriver* pwl_gdi_drv() {
    return pwl_native_draw_driver();
}

// Swaps the first and third bytes and drops the top one: 0x112233 becomes 0x332211. Colours given
// to the driver in this file pass through here; the cache keys keep the PwlColor form.
uint32_t pwl_color_native(PwlColor c) {
    return ((c >> 16) & 0xff) | (c & 0xff00) | ((c & 0xff) << 16);
}

// The top byte is ignored here and in isWhite, just as pwl_color_native drops it.
static bool isBlack(PwlColor c) {
    return (c & 0xffffff) == 0;
}
static bool isWhite(PwlColor c) {
    return (c & 0xffffff) == 0xffffff;
}

int pwl_gdi_line_rop(int32_t mode) {
    static const int rops[8] = {PWLN_R2_COPYPEN,     PWLN_R2_MASKPEN,    PWLN_R2_NOTXORPEN,
                                PWLN_R2_MERGENOTPEN, PWLN_R2_NOTCOPYPEN, PWLN_R2_MASKNOTPEN,
                                PWLN_R2_XORPEN,      PWLN_R2_MERGEPEN};
    // The mask keeps the index inside the table for any stored mode, since pwl_dctx_set_mode does
    // not check it: mode 9 gives entry 1, PWLN_R2_MASKPEN.
    return rops[mode & 7];
}

uint32_t pwl_gdi_transfer_rop(int32_t mode) {
    static const uint32_t rops[8] = {0x00CC0020, 0x008800C6, 0x00990066, 0x00BB0226,
                                     0x00330008, 0x00220326, 0x00660046, 0x00EE0086};
    return rops[mode & 7];
}

PwlDrawContext* pwl_dctx_init(PwlDrawContext* out) {
    if (!out) return nullptr;
    // Clears padding as well as fields. pwl_gdi_select_font compares fonts byte by byte, so stray
    // bytes would make equal fonts miss the cache.
    std::memset(out, 0, sizeof *out);
    out->pen = PwlPen{1, kPwlPatSolid, 0, kPwlBlack};
    out->brush = PwlBrush{kPwlPatSolid, kPwlWhite};
    out->mode = 0;
    pwl_font_make(0, 0, 12, &out->font);
    out->fore = kPwlBlack;
    out->back = kPwlWhite;
    out->opaque_text = 0;
    return out;
}

static bool isDrawWindow(PwlWindow* w) {
    return pwl_win_check_kind(w, kPwlMaskDraw) != 0;
}

static bool isPrintWindow(PwlWindow* w) {
    return w && (w->kind & kPwlKindPrint);
}

static CtxEntry* entryOf(PwlWindow* w) {
    if (!pwl_win_is_valid(w)) return nullptr;
    // Called for its side effect: after a change of instance it clears gLastCtx and the map, so it
    // has to run before the shortcut below is trusted.
    pwl_gdi();
    if (gLastCtx.window == w && gLastCtx.serial == w->serial) return gLastCtx.entry;
    auto& m = contexts();
    auto it = m.find(w);
    // The serial tells a new window from an earlier one whose record lay at the same address. On a
    // mismatch the old entry is overwritten with defaults instead of handing down the former
    // window's colours.
    if (it == m.end() || it->second.serial != w->serial) {
        CtxEntry e{w->serial, {}, 0};
        pwl_dctx_init(&e.dc);
        const PwlRect& c = w->clip_rect;
        // An all-zero clip rectangle counts as not yet set and becomes the whole area. This
        // happens only when the context is created, so an empty clip set later stays empty.
        if (!c.top && !c.left && !c.bottom && !c.right) w->clip_rect = kPwlWholeRect;
        it = m.insert_or_assign(w, e).first;
    }
    gLastCtx = LastCtx{w, w->serial, &it->second};
    return &it->second;
}

PwlDrawContext* pwl_dctx_of(PwlWindow* w) {
    CtxEntry* e = entryOf(w);
    return e ? &e->dc : nullptr;
}

// The smoothing flag lives beside the PwlDrawContext, not in it, so saving and putting back a
// context with pwl_dctx_get and pwl_dctx_set leaves it alone.
void pwl_dctx_set_smooth(PwlWindow* w, int on) {
    if (CtxEntry* e = entryOf(w)) e->smooth = on ? 1 : 0;
}

int pwl_dctx_smooth(PwlWindow* w) {
    CtxEntry* e = entryOf(w);
    return e && e->smooth ? 1 : 0;
}

void pwl_gdi_apply_smooth(PwlWindow* w, PwlNdc dc) {
    if (dc) pwl_gdi_drv()->set_smooth(dc, pwl_dctx_smooth(w));
}

// A context the checks reach only after the kind test.
static PwlDrawContext* checked(PwlWindow* w, int32_t code) {
    // Each public getter and setter passes its own error code, so the raised error names the call
    // that was given a window of the wrong kind. The caller then does nothing.
    if (!isDrawWindow(w)) {
        pwl_err_raise(code);
        return nullptr;
    }
    return pwl_dctx_of(w);
}

// While the override attribute is set, the program's font is replaced by a native descriptor. The
// font is zeroed first so that equal overrides compare equal in the font cache; without a
// descriptor it stays zero apart from the size mark. The setters call this after storing, so the
// override wins.
static void applyFontOverride(PwlDrawContext* dc) {
    if (!pwl_attr_get(nullptr, kPwlAttrFontOverride)) return;
    std::memset(&dc->font, 0, sizeof dc->font);
    dc->font.size = kPwlFontNative;
    const void* desc = reinterpret_cast<const void*>(pwl_attr_get(nullptr, kPwlAttrFontOverrideDesc));
    if (desc)
        std::memcpy(reinterpret_cast<char*>(&dc->font) + kPwlFontDescOffset, desc, sizeof(PwlNativeLogFont));
}

// Returns out in every case and leaves it untouched on failure, so the return value does not tell
// whether the window had a context.
PwlDrawContext* pwl_dctx_get(PwlWindow* w, PwlDrawContext* out) {
    PwlDrawContext* dc = checked(w, kPwlErrDctxGet);
    if (dc && out) *out = *dc;
    return out;
}

void pwl_dctx_set(PwlWindow* w, const PwlDrawContext* src) {
    PwlDrawContext* dc = checked(w, kPwlErrDctxSet);
    if (!dc) return;
    // A null source keeps the present values, but the font override is still applied.
    if (src) *dc = *src;
    applyFontOverride(dc);
}

void pwl_dctx_set_brush(PwlWindow* w, const PwlBrush* brush) {
    PwlDrawContext* dc = checked(w, kPwlErrDctxBrush);
    if (dc && brush) dc->brush = *brush;
}

void pwl_dctx_set_font(PwlWindow* w, const PwlFont* font, int quality) {
    PwlDrawContext* dc = checked(w, kPwlErrDctxFont);
    if (!dc) return;
    if (font) dc->font = *font;
    // Clears the bit that createFont reads to choose lf.quality: options 3 becomes 1, and the
    // quality goes from 2 to 1. It works on the current font even when no new font is given.
    if (quality) dc->font.options &= ~2;
    applyFontOverride(dc);
}

void pwl_dctx_set_pen(PwlWindow* w, const PwlPen* pen) {
    PwlDrawContext* dc = checked(w, kPwlErrDctxPen);
    if (dc && pen) dc->pen = *pen;
}

void pwl_dctx_set_back_color(PwlWindow* w, PwlColor c) {
    if (PwlDrawContext* dc = checked(w, kPwlErrDctxBack)) dc->back = c;
}

void pwl_dctx_set_fore_color(PwlWindow* w, PwlColor c) {
    if (PwlDrawContext* dc = checked(w, kPwlErrDctxFore)) dc->fore = c;
}

void pwl_dctx_set_mode(PwlWindow* w, int32_t mode) {
    if (PwlDrawContext* dc = checked(w, kPwlErrDctxMode)) dc->mode = mode;
}

// ---------------------------------------------------------------------------
// Device contexts.

static PwlNdc overrideOf(PwlWindow* w) {
    // The DC set in the window record goes before the attribute. Neither is owned by this code,
    // which deletes only w->dc.
    if (w->override_dc) return static_cast<PwlNdc>(w->override_dc);
    return reinterpret_cast<PwlNdc>(pwl_attr_get(w, kPwlAttrDcOverride));
}

static PwlNdc cachedOrNew(PwlInstance* inst, PwlWindow* w) {
    if (w->dc) return static_cast<PwlNdc>(w->dc);
    PwlGdiState& g = pwl_gdi();
    // Only one window holds a cached DC, so the previous owner gives its up before a new one is
    // asked for. The owner is checked first because its record may no longer be valid.
    if (g.dc_owner && pwl_win_is_valid(g.dc_owner)) pwl_gdi_release_window_dc(inst, g.dc_owner);
    g.dc_owner = nullptr;
    PwlNdc dc = pwl_gdi_drv()->window_dc(w->native);
    if (!dc) return nullptr;
    // Owner and w->dc are set together, and only on success; a failed request leaves no owner and
    // the next call tries again.
    g.dc_owner = w;
    w->dc = dc;
    return dc;
}

PwlNdc pwl_gdi_get_window_dc(PwlInstance* inst, PwlWindow* w) {
    if (!pwl_win_is_valid(w)) return nullptr;
    if (PwlNdc o = overrideOf(w)) return o;
    return cachedOrNew(inst, w);
}

PwlNdc pwl_gdi_get_text_dc(PwlInstance* inst, PwlWindow* w) {
    if (!pwl_win_is_valid(w)) return nullptr;
    // This attribute takes the place of the window's own DC for text. Unlike
    // pwl_gdi_get_window_dc, the function does not look at the window's override DC.
    if (PwlAttrValue t = pwl_attr_get(nullptr, 10029)) return reinterpret_cast<PwlNdc>(t);
    return cachedOrNew(inst, w);
}

// Selecting a stock object pushes out whatever cached object of that type the DC held, which frees
// the cached one for deletion. A zero flag leaves that type as it is.
void pwl_gdi_select_stock(PwlNdc dc, int brush, int pen, int font) {
    PwlNativeDrawDriver* d = pwl_gdi_drv();
    if (brush) d->select(dc, d->stock(PWLN_STOCK_WHITE_BRUSH));
    if (pen) d->select(dc, d->stock(PWLN_STOCK_BLACK_PEN));
    if (font) d->select(dc, d->stock(PWLN_STOCK_SYSTEM_FONT));
}

void pwl_gdi_release_window_dc(PwlInstance*, PwlWindow* w) {
    if (!pwl_win_is_valid(w) || !w->dc) return;
    auto* dc = static_cast<PwlNdc>(w->dc);
    // The cached objects outlive this DC, so they are deselected before it is deleted.
    pwl_gdi_select_stock(dc, 1, 1, 1);
    pwl_gdi_drv()->delete_dc(dc);
    w->dc = nullptr;
    PwlGdiState& g = pwl_gdi();
    if (g.dc_owner == w) g.dc_owner = nullptr;
}

void pwl_no_op() {}

// The layer's end: the update region and every cached object go.
void pwl_gdi_release() {
    PwlGdiState& g = pwl_gdi();
    pwl_gdi_delete_all_cached();
    if (g.update_region) pwl_gdi_drv()->delete_object(g.update_region);
    g.update_region = nullptr;
    forgetContexts(nullptr);
}

void pwl_gdi_window_gone(PwlWindow* w) {
    if (!w) return;
    PwlGdiState& g = pwl_gdi();
    if (w->dc) {
        // The DC goes first, and with w->dc null the cache clearing below no longer visits it.
        // Clearing the context and the window pointers in the shared state keeps a later window at
        // the same address from being taken for this one.
        pwl_gdi_drv()->delete_dc(static_cast<PwlNdc>(w->dc));
        w->dc = nullptr;
    }
    if (g.dc_owner == w) g.dc_owner = nullptr;
    if (g.last_brush_window == w) g.last_brush_window = nullptr;
    forgetContexts(w);
    pwl_gdi_delete_all_cached();
}

// Every DC that may hold a cached object: the drawing windows' cached DC
// (else their override DC) and the shared DC.
template <typename F>
static void eachHoldingDc(F f, bool both) {
    // With both set, a window that has a cached DC and an override has each visited; otherwise the
    // override is visited only when there is no cached DC. The callback may meet the same DC more
    // than once, so it has to bear repetition.
    for (PwlWindow* w = pwl_ws().head; w; w = w->next) {
        if (!(w->kind & kPwlMaskDraw)) continue;
        PwlNdc o = overrideOf(w);
        if (w->dc) f(static_cast<PwlNdc>(w->dc));
        if (o && (both || !w->dc)) f(o);
    }
    if (PwlAttrValue shared = pwl_attr_get(nullptr, kPwlAttrDcOverride)) f(reinterpret_cast<PwlNdc>(shared));
}

// Takes the entry that the next object goes into (the first empty one, else
// the least recently used), deselecting and deleting what it held.
template <typename Entry>
static Entry* takeSlot(Entry* entries, int count, int kind, int stockId) {
    Entry* slot = nullptr;
    // Empty means no native object, not unused: a font entry that stands for the stock system font
    // has none and may be taken here. Callers therefore fill in the whole key.
    for (int i = 0; i < count && !slot; ++i)
        if (!entries[i].native) slot = &entries[i];
    if (!slot) {
        slot = &entries[0];
        // The smallest stamp is the longest unused: with stamps 7, 3, 9, 5, 8 entry 1 is given up.
        for (int i = 1; i < count; ++i)
            if (entries[i].stamp < slot->stamp) slot = &entries[i];
    }
    if (slot->native) {
        PwlNativeDrawDriver* d = pwl_gdi_drv();
        PwlNobj evicted = slot->native;
        eachHoldingDc(
            [&](PwlNdc dc) {
                // Selecting the stock object is the way to learn what the DC held. If that was not
                // the evicted object it is put back, so a DC in the middle of a drawing keeps its
                // own pen, brush or font.
                PwlNobj was = d->select(dc, d->stock(stockId));
                if (was && was != evicted) d->select(dc, was);
            },
            true);
        (void)kind;
        // The entry is emptied even when deletion fails, so the cache never offers an object it
        // has tried to delete.
        if (!d->delete_object(evicted)) pwl_err_raise(kPwlErrGdiDeleteEvicted);
        *slot = Entry{};
    }
    return slot;
}

// The pen belongs to the cache or is a stock object, so callers do not delete it, and a later
// request may evict it. A null pen leaves widthOut unset.
PwlNobj pwl_gdi_get_pen(PwlWindow* w, const PwlPen* pen, int* widthOut) {
    if (!pen) return nullptr;
    PwlNativeDrawDriver* d = pwl_gdi_drv();
    // Only the low 16 bits count, as a signed number: 0x10003 is 3. Width 0 draws as 1, but the
    // cache key keeps the 0, so those two widths take separate entries.
    int16_t width16 = static_cast<int16_t>(pen->width & 0xffff);
    int width = width16 == 0 ? 1 : width16;
    PwlNobj result = nullptr;
    // Plain one-pixel pens in black, white or hollow come from stock and take none of the five
    // cache entries.
    if (pen->style == 0 && width == 1) {
        if (pen->pattern == kPwlPatHollow) {
            result = d->stock(PWLN_STOCK_NULL_PEN);
        } else if (pen->pattern == kPwlPatSolid && isBlack(pen->color)) {
            result = d->stock(PWLN_STOCK_BLACK_PEN);
        } else if (pen->pattern == kPwlPatSolid && isWhite(pen->color)) {
            result = d->stock(PWLN_STOCK_WHITE_PEN);
        }
    }
    if (!result) {
        PwlGdiState& g = pwl_gdi();
        int print = isPrintWindow(w) ? 1 : 0;
        for (auto& e : g.pens)
            if (e.native && e.width == width16 && e.pattern == pen->pattern && e.style == pen->style &&
                e.color == pen->color && e.print == print) {
                e.stamp = ++g.pen_stamp;
                result = e.native;
                break;
            }
        if (!result) {
            int style = PWLN_PS_SOLID, nativeWidth = width;
            if (pen->pattern == kPwlPatHollow) {
                style = PWLN_PS_NULL;
                nativeWidth = 0;
            } else if (pen->pattern == 9 || pen->pattern == 255) {
                // For these two patterns a pen is never solid: style 2 gives dashes and any other
                // style dots.
                style = pen->style == 2 ? PWLN_PS_DASH : PWLN_PS_DOT;
            } else {
                style = pen->style == 1 ? PWLN_PS_DOT : pen->style == 2 ? PWLN_PS_DASH : PWLN_PS_SOLID;
            }
            result = d->create_pen(style, nativeWidth, pwl_color_native(pen->color));
            // The slot is taken only once the new pen exists, so a failed creation does not cost a
            // cached pen.
            if (result) {
                PwlPenEntry* slot = takeSlot(g.pens, 5, PWLN_OBJ_PEN, PWLN_STOCK_BLACK_PEN);
                slot->width = width16;
                slot->pattern = pen->pattern;
                slot->style = pen->style;
                slot->color = pen->color;
                slot->print = print;
                slot->native = result;
                slot->stamp = ++g.pen_stamp;
            }
        }
    }
    // A hollow pen reports width 0 whatever its record says, so callers can tell that no line is
    // drawn.
    if (widthOut) *widthOut = pen->pattern == kPwlPatHollow ? 0 : width;
    return result;
}

// Returns the pen's width for the caller's geometry; 0 means either a hollow pen or a window
// without a context.
int pwl_gdi_select_pen(PwlWindow* w, PwlNdc dc) {
    PwlDrawContext* ctx = pwl_dctx_of(w);
    if (!ctx) return 0;
    int width = 0;
    PwlNativeDrawDriver* d = pwl_gdi_drv();
    PwlNobj pen = pwl_gdi_get_pen(w, &ctx->pen, &width);
    if (pen) d->select(dc, pen);
    d->set_rop2(dc, pwl_gdi_line_rop(ctx->mode));
    d->set_bk_mode(dc, 0);
    return width;
}

void pwl_gdi_set_mode_opaque(PwlWindow*, PwlNdc dc, int32_t mode) {
    pwl_gdi_drv()->set_rop2(dc, pwl_gdi_line_rop(mode));
    pwl_gdi_drv()->set_bk_mode(dc, 1);
}

// The scale of bitmap patterns on the window: while drawing for output
// (attribute 10058) with opaque pattern backgrounds, the output's resolution
// over the screen's (a printer's, or attributes 10056 and 10057), so a
// pattern keeps its size on paper. False when no scale applies.
static bool patternScale(PwlWindow* w, double* xr, double* yr) {
    // Both conditions have to hold before the DPI values matter: output drawing is on, and
    // attribute 105 is not set.
    if (!pwl_attr_get(nullptr, 10058) || pwl_attr_get(nullptr, 105)) return false;
    const auto screenX = static_cast<double>(pwl_attr_get(nullptr, kPwlAttrDpiX));
    const auto screenY = static_cast<double>(pwl_attr_get(nullptr, kPwlAttrDpiY));
    double x = 0, y = 0;
    if (w && (w->kind & kPwlKindPrint)) {
        x = pwl_print_get_dpi_x();
        y = pwl_print_get_dpi_y();
    } else {
        x = static_cast<double>(pwl_attr_get(nullptr, 10056));
        y = static_cast<double>(pwl_attr_get(nullptr, 10057));
    }
    *xr = x >= 1 && screenX >= 1 ? x / screenX : 1.0;
    *yr = y >= 1 && screenY >= 1 ? y / screenY : 1.0;
    return true;
}

// Loads bitmap resource pattern - 10 as a monochrome pattern. Resources of
// the layer carry patterns as 8 rows of 8 bits; without one there is no
// pattern brush and the caller fills solid. Stretched to the output's
// resolution it is marked so, and belongs to that output alone.
static PwlNobj patternBrush(PwlWindow* w, int32_t pattern, PwlColor, int16_t* stretched) {
    uint8_t rows[8];
    *stretched = 0;
    // Pattern 11 asks for bitmap 1. Pattern 10 and below would ask for 0 or less, which
    // pwl_gdi_pattern_bits refuses.
    if (!pwl_gdi_pattern_bits(pattern - 10, rows)) return nullptr;
    PwlNativeDrawDriver* d = pwl_gdi_drv();
    double xr = 1, yr = 1;
    PwlNobj bmp = nullptr;
    if (patternScale(w, &xr, &yr) && (xr != 1.0 || yr != 1.0)) {
        // At 600 dpi against a 96 dpi screen the ratio is 6.25, so the 8 by 8 pattern becomes 50
        // by 50 with a stride of 7 bytes. Sizes outside 1 to 4096 give no pattern and the caller
        // fills solid.
        const int width = static_cast<int>(8 * xr), height = static_cast<int>(8 * yr);
        if (width < 1 || height < 1 || width > 4096 || height > 4096) return nullptr;
        const int stride = (width + 7) / 8;
        std::vector<uint8_t> bits(static_cast<size_t>(stride) * static_cast<size_t>(height), 0);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                // Each output pixel takes the nearest source cell. At width 50, column 25 maps to
                // source column 4, tested with mask 0x08; the leftmost pixel is the highest bit of
                // its byte.
                const int sx = x * 8 / width, sy = y * 8 / height;
                if (rows[sy] & (0x80 >> sx))
                    bits[static_cast<size_t>(y) * static_cast<size_t>(stride) + static_cast<size_t>(x / 8)] |=
                        static_cast<uint8_t>(0x80 >> (x % 8));
            }
        bmp = d->create_bitmap(width, height, 1, bits.data(), stride);
        *stretched = 1;
    } else {
        bmp = d->create_bitmap(8, 8, 1, rows, 1);
    }
    if (!bmp) return nullptr;
    PwlNobj brush = d->create_brush(PWLN_BS_PATTERN, 0, 0, bmp);
    // The bitmap serves only to make the brush and is deleted whether or not that worked.
    d->delete_object(bmp);
    // Without a brush the mark is cleared, so the solid brush that the caller makes in its place
    // can be found in the cache again.
    if (!brush) *stretched = 0;
    return brush;
}

PwlNobj pwl_gdi_get_brush(PwlWindow* w, const PwlBrush* brush) {
    if (!brush) return nullptr;
    PwlGdiState& g = pwl_gdi();
    PwlNativeDrawDriver* d = pwl_gdi_drv();
    // Stretched brushes are passed over because they fit one output's resolution and the key does
    // not say which. They occupy an entry until evicted, and each request for one makes a new
    // brush.
    for (auto& e : g.brushes)
        if (e.native && !e.stretched && e.pattern == brush->pattern && e.color == brush->color) {
            e.stamp = ++g.brush_stamp;
            return e.native;
        }
    int32_t p = brush->pattern;
    if (p == 0 || p == 1) return d->stock(PWLN_STOCK_NULL_BRUSH);
    // Stock brushes serve black and white for these patterns. They are returned without being
    // cached, so they cannot be evicted or deleted.
    if (p == 2 || p == 9 || p == 10 || p == 11) {
        if (isWhite(brush->color)) return d->stock(PWLN_STOCK_WHITE_BRUSH);
        if (isBlack(brush->color)) return d->stock(PWLN_STOCK_BLACK_BRUSH);
    }
    uint32_t native = pwl_color_native(brush->color);
    PwlNobj made = nullptr;
    int16_t stretched = 0;
    if (p >= 11) made = patternBrush(w, p, brush->color, &stretched);
    if (!made && p >= 3 && p <= 8) {
        static const int hatches[6] = {PWLN_HS_HORIZONTAL, PWLN_HS_VERTICAL, PWLN_HS_BDIAGONAL,
                                       PWLN_HS_FDIAGONAL,  PWLN_HS_CROSS,    PWLN_HS_DIAGCROSS};
        // Patterns 3 to 8 index the table from 0: pattern 5 takes entry 2, PWLN_HS_BDIAGONAL.
        made = d->create_brush(PWLN_BS_HATCHED, hatches[p - 3], native, nullptr);
    }
    // The last resort for all that is left: solid patterns, bitmap patterns that could not be
    // loaded, and a hatch the driver refused.
    if (!made) made = d->create_brush(PWLN_BS_SOLID, 0, native, nullptr);
    if (!made) return nullptr;
    PwlBrushEntry* slot = takeSlot(g.brushes, 10, PWLN_OBJ_BRUSH, PWLN_STOCK_WHITE_BRUSH);
    slot->pattern = brush->pattern;
    slot->color = brush->color;
    slot->native = made;
    slot->stretched = stretched;
    slot->stamp = ++g.brush_stamp;
    return made;
}

int pwl_gdi_select_brush(PwlWindow* w, PwlNdc dc) {
    PwlDrawContext* ctx = pwl_dctx_of(w);
    if (!ctx) return 0;
    PwlGdiState& g = pwl_gdi();
    PwlNativeDrawDriver* d = pwl_gdi_drv();
    // Another window may have another pattern origin, so brushes still selected for the previous
    // window are deselected before this one's is chosen.
    if (g.last_brush_window != w) {
        pwl_gdi_realign_brushes(0);
        g.last_brush_window = w;
    }
    PwlNobj brush = pwl_gdi_get_brush(w, &ctx->brush);
    // Noted at each selection, so the next realignment knows that a brush is in use and has to be
    // selected afresh.
    g.realign_pending = 1;
    if (!isPrintWindow(w)) {
        int ox = 0, oy = 0;
        d->get_window_origin(dc, &ox, &oy);
        // The origin follows the window's pattern offset less the DC's window origin: offset 10
        // with origin 4 gives 6. It is set before the brush is selected because the native system
        // applies it to the next brush selected.
        d->set_brush_origin(dc, w->pattern_h - ox, w->pattern_v - oy);
    }
    // A failure is raised but does not stop the drawing: the modes are still set and the result is
    // 1.
    if (!brush || !d->select(dc, brush)) pwl_err_raise(kPwlErrGdiSelectBrush);
    d->set_rop2(dc, pwl_gdi_line_rop(ctx->mode));
    if (ctx->brush.pattern == 1 || ctx->brush.pattern == 2) {
        d->set_bk_mode(dc, 0);
    } else {
        d->set_bk_color(dc, pwl_color_native(ctx->back));
        // A monochrome pattern brush has no colours of its own and paints with the DC's text and
        // background colours. This overwrites the text colour, so pwl_gdi_select_font has to run
        // again before text is drawn.
        d->set_text_color(dc, pwl_color_native(ctx->brush.color));
        // The background is left transparent only when attribute 105 is set and the pattern is 8
        // or less. With it set, pattern 5 shows what lies beneath between its lines, while pattern
        // 12 still paints its background.
        d->set_bk_mode(dc, !(pwl_attr_get(nullptr, 105) && ctx->brush.pattern <= 8));
    }
    return 1;
}

// A nonzero flag only records that realignment is due, which costs nothing while drawing; zero
// carries it out if it is due.
void pwl_gdi_realign_brushes(int flag) {
    PwlGdiState& g = pwl_gdi();
    if (flag) {
        g.realign_pending = 1;
        return;
    }
    if (!g.realign_pending) return;
    PwlNativeDrawDriver* d = pwl_gdi_drv();
    // Brushes take their origin afresh at the next selection; deselecting them is all it takes here.
    eachHoldingDc([&](PwlNdc dc) { d->select(dc, d->stock(PWLN_STOCK_WHITE_BRUSH)); }, false);
    g.realign_pending = 0;
}

void pwl_gdi_realign_now() {
    // Marking first makes the second call run even when no brush selection was pending.
    pwl_gdi_realign_brushes(1);
    pwl_gdi_realign_brushes(0);
}

static void fontDesc(const PwlFont* f, PwlNativeLogFont* lf) {
    std::memcpy(lf, reinterpret_cast<const char*>(f) + kPwlFontDescOffset, sizeof *lf);
}

static PwlNobj createFont(PwlNdc, const PwlFont* f, PwlWindow* w) {
    PwlNativeLogFont lf{};
    if (f->size == kPwlFontNative) {
        fontDesc(f, &lf);
    } else {
        int dpi = static_cast<int>(pwl_attr_get(nullptr, kPwlAttrDpiY));
        if (dpi <= 0) dpi = 96;
        // Points become pixels by integer division: 12 points at 96 dpi give -16, and 10 points
        // give -13. A negative height asks for the character height without internal leading.
        lf.height = -(dpi * f->size / 72);
        lf.weight = (f->style & 1) ? 700 : 400;
        lf.italic = (f->style & 2) ? 1 : 0;
        lf.underline = (f->style & 4) ? 1 : 0;
        lf.strike_out = (f->style & 8) ? 1 : 0;
        lf.charset = static_cast<uint8_t>(f->charset);
        lf.quality = (f->options & 2) ? 2 : 1;
        // On a print window family 0 counts as 32 in the pitch byte. The face name is chosen from
        // the unchanged family, so it stays empty and the native font mapper decides.
        int family = isPrintWindow(w) ? (f->family ? f->family : 32) : (f->family & 0xff);
        lf.pitch_family = static_cast<uint8_t>(((f->options & 1) ? 1 : 2) | family);
        const char* face = f->family == 16   ? "Times New Roman"
                           : f->family == 32 ? "Arial"
                           : f->family == 48 ? "Courier New"
                                             : "";
        std::strncpy(lf.face, face, sizeof lf.face - 1);
    }
    return pwl_gdi_drv()->create_font(&lf);
}

void pwl_gdi_select_font(PwlWindow* w, PwlNdc dc) {
    PwlDrawContext* ctx = pwl_dctx_of(w);
    if (!ctx || !dc) return;
    PwlGdiState& g = pwl_gdi();
    PwlNativeDrawDriver* d = pwl_gdi_drv();
    int print = isPrintWindow(w) ? 1 : 0;
    ++g.font_stamp;
    PwlFontEntry* slot = nullptr;
    for (auto& e : g.fonts)
        if (e.used && e.print == print && std::memcmp(&e.key, &ctx->font, sizeof e.key) == 0) {
            slot = &e;
            break;
        }
    if (!slot) {
        slot = takeSlot(g.fonts, 10, PWLN_OBJ_FONT, PWLN_STOCK_SYSTEM_FONT);
        slot->key = ctx->font;
        slot->print = print;
        slot->used = 1;
    }
    slot->stamp = g.font_stamp;
    PwlNobj font = nullptr;
    // A screen font without a family is the stock system font. Its cache entry keeps a null native
    // handle, so the stock object is never put up for deletion.
    if (ctx->font.size != kPwlFontNative && ctx->font.family == 0 && !print) {
        font = d->stock(PWLN_STOCK_SYSTEM_FONT);
    } else {
        // Created on first use. After a failure the handle stays null and the next selection of
        // this font tries again, while the text is drawn in the system font.
        if (!slot->native) {
            slot->native = createFont(dc, &ctx->font, w);
            if (!slot->native) pwl_err_raise(kPwlErrGdiCreateFont);
        }
        font = slot->native;
    }
    if (!font || !d->select(dc, font))
        if (!d->select(dc, d->stock(PWLN_STOCK_SYSTEM_FONT))) pwl_err_raise(kPwlErrGdiSelectFont);
    d->set_bk_color(dc, pwl_color_native(ctx->back));
    d->set_text_color(dc, pwl_color_native(ctx->fore));
    d->set_bk_mode(dc, ctx->opaque_text ? 1 : 0);
}

// Empties the brush cache only; pens and fonts stay. Brushes are deselected first because the
// native system does not delete an object properly while a DC holds it.
void pwl_gdi_flush_cache() {
    PwlGdiState& g = pwl_gdi();
    PwlNativeDrawDriver* d = pwl_gdi_drv();
    eachHoldingDc([&](PwlNdc dc) { d->select(dc, d->stock(PWLN_STOCK_WHITE_BRUSH)); }, false);
    for (auto& e : g.brushes) {
        if (e.native && !d->delete_object(e.native)) pwl_err_raise(kPwlErrGdiDeleteBrush);
        e = PwlBrushEntry{};
    }
}

void pwl_gdi_delete_all_cached() {
    PwlGdiState& g = pwl_gdi();
    PwlNativeDrawDriver* d = pwl_gdi_drv();
    // All three types are deselected in one pass before any deletion. Each entry is then reset
    // even if its deletion raises an error.
    eachHoldingDc([&](PwlNdc dc) { pwl_gdi_select_stock(dc, 1, 1, 1); }, false);
    for (auto& e : g.pens) {
        if (e.native && !d->delete_object(e.native)) pwl_err_raise(kPwlErrGdiDeletePen);
        e = PwlPenEntry{};
    }
    for (auto& e : g.brushes) {
        if (e.native && !d->delete_object(e.native)) pwl_err_raise(kPwlErrGdiDeleteBrush);
        e = PwlBrushEntry{};
    }
    for (auto& e : g.fonts) {
        if (e.native && !d->delete_object(e.native)) pwl_err_raise(kPwlErrGdiDeleteFont);
        e = PwlFontEntry{};
    }
}

template <typename Entry>
static int listCached(const Entry* entries, int count, PwlNobj* out, int max) {
    // Returns the number of cached objects, not the number written: with 7 brushes and max 4 it
    // writes 4 and returns 7. A null out only counts. The handles still belong to the cache.
    int n = 0;
    for (int i = 0; i < count; ++i)
        if (entries[i].native) {
            if (out && n < max) out[n] = entries[i].native;
            ++n;
        }
    return n;
}
int pwl_gdi_cached_pens(PwlNobj* out, int max) {
    return listCached(pwl_gdi().pens, 5, out, max);
}
int pwl_gdi_cached_brushes(PwlNobj* out, int max) {
    return listCached(pwl_gdi().brushes, 10, out, max);
}
int pwl_gdi_cached_fonts(PwlNobj* out, int max) {
    return listCached(pwl_gdi().fonts, 10, out, max);
}

// ---------------------------------------------------------------------------
// Pattern origin, paths, saved states and region clips.

PwlWindow* pwl_win_offset_pattern(PwlWindow* w, int32_t dh, int32_t dv) {
    if (!w) return nullptr;
    // C++ remainder keeps the dividend's sign, as the origin needs.
    w->pattern_h = (w->pattern_h + dh) % 32;
    // Offsets 30 and 5 give 3, and -3 and -30 give -1. An unstretched pattern repeats every 8
    // pixels, so dropping multiples of 32 does not shift it. The new origin takes effect when a
    // brush is next selected.
    w->pattern_v = (w->pattern_v + dv) % 32;
    return w;
}

int32_t pwl_gdi_begin_path(PwlWindow* w) {
    PwlNdc dc = pwl_gdi_get_window_dc(pwl_app_get_instance(), w);
    if (!dc) return 0;
    return pwl_gdi_drv()->begin_path(dc) ? 1 : 0;
}

int32_t pwl_gdi_end_path(PwlWindow* w, PwlNobj* region) {
    PwlNdc dc = pwl_gdi_get_window_dc(pwl_app_get_instance(), w);
    if (!dc || !pwl_gdi_drv()->end_path(dc)) return 0;
    // Without a region pointer the path is closed and stays on the DC for the caller to use. A
    // region made here is not recorded anywhere, so it is the caller's to delete.
    if (region) {
        *region = pwl_gdi_drv()->path_to_region(dc);
        if (!*region) return 0;
    }
    return 1;
}

int32_t pwl_gdi_save_dc(PwlWindow* w) {
    if (!w) return 0;
    PwlNdc dc = pwl_gdi_get_window_dc(pwl_app_get_instance(), w);
    // The number returned is what pwl_gdi_restore_dc takes; 0 means nothing was saved.
    return dc ? pwl_gdi_drv()->save_dc(dc) : 0;
}

int32_t pwl_gdi_restore_dc(PwlWindow* w, int32_t id) {
    PwlNdc dc = pwl_gdi_get_window_dc(pwl_app_get_instance(), w);
    return dc ? pwl_gdi_drv()->restore_dc(dc, id) : 0;
}

int32_t pwl_gdi_clip_to_region(PwlWindow* w, PwlNobj region) {
    PwlNdc dc = pwl_gdi_get_window_dc(pwl_app_get_instance(), w);
    if (!dc) return 0;
    PwlNativeDrawDriver* d = pwl_gdi_drv();
    // The state is saved before clipping because PWLN_RGN_AND narrows the existing clip and only a
    // restore can widen it again. The window has room for one saved number, so a clip is ended
    // with pwl_gdi_unclip_region before the next begins.
    int id = d->save_dc(dc);
    w->clip_saved = reinterpret_cast<void*>(static_cast<intptr_t>(id));
    if (!id || d->select_clip(dc, region, PWLN_RGN_AND) == PWLN_CLIP_ERROR) {
        // A failed clip drops the state just saved, so the DC's save stack is left as it was
        // found.
        if (id) d->restore_dc(dc, id);
        w->clip_saved = nullptr;
        w->clip_region = nullptr;
        return 0;
    }
    w->clip_region = region;
    return id;
}

void pwl_gdi_unclip_region(PwlWindow* w) {
    // clip_region doubles as the mark that a clip is active, so calling this without one does
    // nothing. The region itself is not deleted here.
    if (!pwl_win_is_valid(w) || !w->clip_region) return;
    PwlNdc dc = pwl_gdi_get_window_dc(pwl_app_get_instance(), w);
    if (dc) pwl_gdi_drv()->restore_dc(dc, static_cast<int>(reinterpret_cast<intptr_t>(w->clip_saved)));
    w->clip_saved = nullptr;
    w->clip_region = nullptr;
}

// For objects the caller owns. A pen, brush or font obtained from the caches must not come here,
// as its entry would go on offering the dead handle.
int32_t pwl_gdi_delete_object(PwlNobj o) {
    return pwl_gdi_drv()->delete_object(o);
}

PwlFlag pwl_gdi_pattern_bits(int32_t number, uint8_t rows[8]) {
    if (number < 1) return 0;
    // Only a full 8 bytes count as a pattern; after a 0 result the contents of rows are not to be
    // used.
    return pwl_res_load(kPwlResBitmap, number, nullptr, rows, 8) == 8 ? 1 : 0;
}
