/*
 * Draws and measures point symbols of three kinds: vector shapes, font characters and bitmaps. A
 * style first goes through SymbolResolve, which can turn a vector symbol into a character of the
 * symbol font, and the work then branches on the resulting kind. Font characters whose face is not
 * realised, and some bitmaps that cannot be drawn, fall back to a vector shape. Font selections
 * and measurements are cached per window, while the symbol face, the answer to whether it is
 * available and the glyph raise switch are shared by all windows. SymbolCachesReset makes the
 * cached font facts be found again.
 */
#include "mapwin/symbol.h"

#include <cmath>
#include <cstring>
#include <numbers>

#include "coordsys/xform.h"
#include "core/basics.h"
#include "core/utils.h"
#include "draw/drawstate.h"
#include "draw/drawsurface.h"
#include "draw/text.h"
#include "frame/timers.h"
#include "geometry/drawsvc.h"
#include "geometry/objwalk.h"
#include "mapwin/bmpsymbol.h"
#include "mapwin/objdraw.h"
#include "mapwin/symbolfile.h"

// DrawFallback takes only the shape from here; colour and size come from the symbol that could not
// be drawn.
const SymbolStyle kDefaultSymbol = [] {
    SymbolStyle s{};
    s.shape = 32;
    s.colour = 0;
    s.size = 12;
    s.kind = kSymbolVector;
    return s;
}();

namespace {

constexpr int kPrefsVectorAsFont = 98;  // section 0: 1 draws vector symbols as symbol-font characters

char gSymbolFace[32] = {};
bool gFaceToLookUp = true;
bool gFontTested = false;
Flag16 gFontAnswer = 0;
// While nonzero, the characters in kRaiseRows are drawn higher than centred. RaiseScope changes it
// for the length of one call.
std::int16_t gGlyphRaise = 1;

struct RaiseRow {
    const char* face;
    int code;
    int divisor;
};
// A divisor of 2 lifts the character by half its ascent, so an ascent of 12 pixels moves it up 6.
const RaiseRow kRaiseRows[2] = {{kSymbolFontFace, 55, 2}, {kSymbolFontFace, 68, 2}};

// The fields that decide whether a selected font is the asked one.
bool SameFace(const FontStyle* a, const FontStyle* b) {
    // Size and colours are left out, so one answer serves a face at every size. Only the first 22
    // characters of the names are compared.
    return a->style == b->style && a->halo == b->halo && a->allCaps == b->allCaps &&
           a->expanded == b->expanded && std::strncmp(a->faceName, b->faceName, 22) == 0;
}

// What was last realised, measured and selected on a window, kept with it.
struct RealizedCache {
    bool valid = false;
    FontStyle font{};
    Flag16 answer = 0;
};

// Ascent and descent hold for a font at one scale, the width for a single character as well. The
// separate haveWidth lets a new character in the same font be measured without selecting the font
// again.
struct MetricsCache {
    bool valid = false;
    double scale = 0;
    FontStyle font{};
    std::int32_t ascent = 0, descent = 0, width = 0;
    char character = 0;
    bool haveWidth = false;
};

// The window's font record does not tell at what scale it was selected, so the scale is remembered
// here.
struct SelectCache {
    bool valid = false;
    double scale = 0;
};

struct SymbolFontCaches {
    RealizedCache realized;
    MetricsCache metrics;
    SelectCache select;
};

SymbolFontCaches& FontCachesOf(PwlWindow* w) {
    return DrawStateExtraOf<SymbolFontCaches>(w);
}

// On a cache miss this reads back the font the window really has, so the caller must have selected
// the asked one beforehand. Only the last face is remembered.
Flag16 SymbolFontIsRealized(const FontStyle* font, PwlWindow* w) {
    RealizedCache& realized = FontCachesOf(w).realized;
    if (realized.valid && SameFace(&realized.font, font)) return realized.answer;
    realized.valid = true;
    realized.font = *font;
    FontStyle actual{};
    realized.answer = FontRecFromDc(w, &actual) && SameFace(&actual, font) ? 1 : 0;
    return realized.answer;
}

void SymbolToFontRecord(const SymbolStyle* s, FontStyle* f) {
    // These records are later compared with memcmp, so every byte not set below must be zero, or
    // equal fonts would look different.
    std::memset(f, 0, sizeof *f);
    f->foreColour = s->colour & 0xFFFFFF;
    f->pointSize = s->size;
    FontNameCopy(s->fontName, f->faceName);
    // The white outline wins over flag 0x10, which gives a black halo.
    if (s->whiteOutline) {
        f->halo = 1;
        f->backColour = 0xFFFFFF;
    } else if (s->fontFlags & 0x10) {
        f->halo = 1;
        f->backColour = 0;
    }
    // Bit 0x10 is dropped because it has already become the halo above.
    f->style = s->fontFlags & 0x23;
}

void SymbolFontSelect(PwlWindow* w, const FontStyle* font, std::int16_t angle) {
    FontStyle current{};
    std::int16_t currentAngle = 0;
    const double scale = ObjStyleScale(w) * DrawSurfaceOf(w).resolution;
    SelectCache& selected = FontCachesOf(w).select;
    // Selecting is skipped only if the window still holds this very font at this angle and the
    // scale is unchanged, since other drawing may have selected another font in between.
    if (WinGetFontRecord(w, &current, &currentAngle) && std::memcmp(&current, font, sizeof current) == 0 &&
        currentAngle == angle && selected.valid && selected.scale == scale)
        return;
    FontSelectEx(w, font, angle);
    selected = {true, scale};
}

void SymbolGlyphMetrics(PwlWindow* w, const FontStyle* font, char c, std::int32_t* ascent,
                        std::int32_t* descent, std::int32_t* width) {
    FontStyle current{};
    std::int16_t angle = 0;
    const double scale = ObjStyleScale(w) * DrawSurfaceOf(w).resolution;
    MetricsCache& metrics = FontCachesOf(w).metrics;
    // The cached numbers count only while the window holds this font unrotated. After a rotated
    // glyph the angle differs, so the font is selected level and measured again.
    const bool same = WinGetFontRecord(w, &current, &angle) &&
                      std::memcmp(&current, font, sizeof current) == 0 && angle == 0 && metrics.valid &&
                      metrics.scale == scale && std::memcmp(&metrics.font, font, sizeof *font) == 0;
    if (!same) {
        SymbolFontSelect(w, font, 0);
        std::int32_t leading = 0;
        DrawFontMetrics(w, &leading, &metrics.ascent, &metrics.descent);
        metrics.valid = true;
        metrics.scale = scale;
        metrics.font = *font;
        metrics.haveWidth = false;
    }
    if (!metrics.haveWidth || metrics.character != c) {
        // This measures in the window's current font, which the steps above have ensured is the
        // asked one.
        metrics.width = DrawTextWidth(w, &c, 1);
        metrics.character = c;
        metrics.haveWidth = true;
    }
    *ascent = metrics.ascent;
    *descent = metrics.descent;
    *width = metrics.width;
}

int SymbolGlyphRaiseDivisor(const FontStyle* font, int c) {
    if (!gGlyphRaise) return 1;
    int d = 1;
    for (const RaiseRow& r : kRaiseRows)
        if (c == r.code && std::strcmp(font->faceName, r.face) == 0) d = r.divisor;
    return d;
}

PwlPoint VectorExtentAt(std::int16_t size, double scale, std::int32_t resolution) {
    std::int16_t first = 0, second = 0;
    VectorSymbolExtent(size, &first, &second, scale, resolution);
    // PwlPoint takes the vertical part first, so outputs of 10 and 14 become v = 14, h = 10.
    return PwlPoint{second, first};  // the first output is the horizontal part
}

Flag16 DrawVector(PwlWindow* w, PwlPoint point, std::int16_t shape, std::uint32_t colour, std::int16_t size) {
    return VectorSymbolDraw(w, shape, colour, point,
                            VectorExtentAt(size, ObjStyleScale(w), DrawSurfaceOf(w).resolution));
}

Flag16 DrawFallback(PwlWindow* w, PwlPoint point, const SymbolStyle* s) {
    return DrawVector(w, point, kDefaultSymbol.shape, s->colour, s->size);
}

Flag16 DrawResolved(PwlWindow* w, PwlPoint point, const SymbolStyle* s) {
    switch (s->kind) {
        case kSymbolVector:
            return DrawVector(w, point, s->shape, s->colour, s->size);
        case kSymbolFont: {
            // Character codes up to 32 draw nothing and report 0, without a fallback.
            if (s->shape <= 32) return 0;
            const char c = static_cast<char>(s->shape);
            FontStyle font;
            SymbolToFontRecord(s, &font);
            std::int32_t ascent = 0, descent = 0, width = 0;
            SymbolGlyphMetrics(w, &font, c, &ascent, &descent, &width);
            // This must follow the measuring, which leaves the font selected on the window. If
            // another face was substituted, its character could be a different picture, so a
            // vector shape is drawn instead.
            if (!SymbolFontIsRealized(&font, w)) return DrawFallback(w, point, s);
            // Centres the character cell on the point: a width of 11 puts the left edge 6 pixels
            // to the left, and an ascent of 12 with a descent of 4 puts the top 8 above.
            int left = point.h - (width + 1) / 2;
            int top = point.v - (ascent + descent + 1) / 2;
            const int d = SymbolGlyphRaiseDivisor(&font, static_cast<unsigned char>(c));
            if (d != 1) top -= ascent / d;
            PwlPoint corner{static_cast<std::int16_t>(top), static_cast<std::int16_t>(left)};
            // The corner is turned about the symbol's point, so a rotated glyph swings around its
            // centre. Measuring was done level, and only now is the font selected at the angle.
            RotatePointTenths(s->rotation, &corner, point);
            SymbolFontSelect(w, &font, s->rotation);
            TextOutStyled(w, corner.h, corner.v + ascent, c);
            return 1;
        }
        case kSymbolBitmap:
            if (SymbolBitmapDraw(w, s, point)) return 1;
            // A bitmap symbol with a shape from 1 to 31 that fails to draw stays undrawn; other
            // shapes get the fallback.
            if (s->shape >= 1 && s->shape <= 31) return 0;
            return DrawFallback(w, point, s);
        default:
            return 0;
    }
}

struct NodeCtx {
    PwlWindow* w;
    const CoordTransform* t;
    const SymbolStyle* symbol;
};

Flag16 DrawSymbolAtNodeCallback(const IntPoint* p, void* user) {
    auto* c = static_cast<NodeCtx*>(user);
    PwlPoint d{};
    if (XformDataToWindowPoints(c->t, p, &d, 1)) DrawSymbol(c->w, d, c->symbol);
    // Returns 1 even if the node could not be converted or drawn, so the walk is not told of a
    // failure.
    return 1;
}

// Restores the previous setting on every way out of the scope, so early returns and nested calls
// do not leak a changed switch.
struct RaiseScope {
    std::int16_t saved;
    explicit RaiseScope(int on) : saved(gGlyphRaise) { gGlyphRaise = static_cast<std::int16_t>(on ? 1 : 0); }
    ~RaiseScope() { gGlyphRaise = saved; }
};

}  // namespace

void SymbolFontRecord(char out[32]) {
    if (gFaceToLookUp) {
        FontLookup(kSymbolFontFace, gSymbolFace);
        gFaceToLookUp = false;
    }
    std::memcpy(out, gSymbolFace, 32);
}

Flag16 VectorSymbolsAsFontChars() {
    if (!gFontTested) {
        // Set before the test, so a missing hidden window also counts as the answer "no" until the
        // caches are reset.
        gFontTested = true;
        gFontAnswer = 0;
        PwlWindow* hidden = HiddenOwnerWindow();
        if (hidden) {
            FontStyle f{};
            f.pointSize = 12;
            SymbolFontRecord(f.faceName);
            FontSelect(hidden, &f);
            gFontAnswer = SymbolFontIsRealized(&f, hidden);
        }
    }
    if (!gFontAnswer) return 0;
    std::uint8_t byte = 0;
    // The preference is read on each call, so changing it needs no reset, unlike the font answer
    // above.
    PrefsGet(&byte, 0, kPrefsVectorAsFont, 1);
    return byte == 1 ? 1 : 0;
}

Flag16 FaceIsSymbolFont(const char name[32]) {
    char face[32];
    SymbolFontRecord(face);
    // All 32 bytes are compared, including those after the terminator, so the name must be padded
    // the same way as the looked-up face.
    return std::memcmp(face, name, 32) == 0 ? 1 : 0;
}

void SymbolSetFontStyle(SymbolStyle* symbol, std::uint32_t word) {
    // A word of 0x111 gives font flags 0x11 and a white outline; SymbolToFontRecord then makes
    // that a white halo with style 1.
    symbol->fontFlags = word & 0x31;
    symbol->whiteOutline = (word & 0x100) ? 1 : 0;
    symbol->fontFlag2 = 0;
    symbol->fontFlag3 = 0;
}

void SymbolResolve(const SymbolStyle* symbol, SymbolStyle* out) {
    if (symbol->kind != kSymbolVector || !VectorSymbolsAsFontChars()) {
        if (out != symbol) *out = *symbol;
        return;
    }
    // Built in a local first, so out may be the same record as symbol. Rotation and font flags
    // start at zero.
    SymbolStyle s{};
    s.kind = kSymbolFont;
    SymbolFontRecord(s.fontName);
    s.size = symbol->size;
    // Masked to 24 bits, a colour of 0xFFFFFFFF would come out white; it is turned into black
    // here.
    s.colour = symbol->colour == 0xFFFFFFFFu ? 0 : symbol->colour;
    // Characters sit one code above the shapes: shape 32 becomes character 33, the lowest that
    // DrawResolved accepts.
    s.shape = static_cast<std::int16_t>(symbol->shape + 1);
    *out = s;
}

Flag16 DrawSymbol(PwlWindow* w, PwlPoint point, const SymbolStyle* symbol) {
    SymbolStyle s;
    SymbolResolve(symbol, &s);
    return DrawResolved(w, point, &s);
}

Flag16 DrawSymbolInRect(PwlWindow* w, const PwlRect* rect, const SymbolStyle* symbol) {
    SymbolStyle s;
    SymbolResolve(symbol, &s);
    const int width = rect->right - rect->left, height = rect->bottom - rect->top;
    if (s.kind == kSymbolFont || s.kind == kSymbolBitmap) {
        if (s.size == 0) s.size = 10;  // the picker's large samples would be 12
        PwlPoint centre{static_cast<std::int16_t>(rect->top + (height + 1) / 2),
                        static_cast<std::int16_t>(rect->left + (width + 1) / 2)};
        // Raising is off for samples, so that each character sits in the middle of its rectangle.
        RaiseScope raise(0);
        // A sample keeps its own size whatever the drawing it is in is scaled by.
        DrawSurfaceInfo own = DrawSurfaceOf(w);
        own.styleScale = 1.0;
        const DrawSurfaceInfo* before = DrawSurfaceAttach(w, &own);
        const Flag16 drawn = DrawResolved(w, centre, &s);
        // The attached description is a local variable, so the former one must be back before this
        // returns.
        DrawSurfaceAttach(w, before);
        return drawn;
    }
    if (s.kind != kSymbolVector) return 0;
    PwlPoint extent;
    // A vector symbol of size 0 fills the shorter side: a rectangle 40 by 30 gives an extent of 30
    // by 30.
    if (s.size == 0) {
        const std::int16_t side = static_cast<std::int16_t>(width < height ? width : height);
        extent = PwlPoint{side, side};
    } else {
        extent = VectorExtentAt(s.size, 1.0, DrawSurfaceOf(w).resolution);
    }
    PwlRect box;
    VectorSymbolBounds(s.shape, &box, extent);
    const int boxW = box.right - box.left, boxH = box.top - box.bottom;
    // The box is measured upwards from the symbol's point, which need not be its middle. With a
    // height of 40, top 8 and bottom -4, the point lands 14 + 8 = 22 below the rectangle's top,
    // leaving 14 pixels above and below the shape.
    PwlPoint centre{static_cast<std::int16_t>(rect->top + (height - boxH + 1) / 2 + box.top),
                    static_cast<std::int16_t>(rect->left + (width - boxW + 1) / 2 - box.left)};
    return VectorSymbolDraw(w, s.shape, s.colour, centre, extent);
}

void SymbolPixelExtent(PwlWindow* w, const SymbolStyle* symbol, std::int32_t* height, std::int32_t* width) {
    // At the symbol's own size on w's device.
    const double scale = 1.0;
    const std::int32_t resolution = DrawSurfaceOf(w).resolution;
    SymbolStyle s;
    SymbolResolve(symbol, &s);
    if (s.kind == kSymbolVector) {
        PwlRect box;
        VectorSymbolBounds(s.shape, &box, VectorExtentAt(s.size, scale, resolution));
        if (height) *height = std::abs(box.bottom - box.top);
        if (width) *width = std::abs(box.right - box.left);
    } else if (s.kind == kSymbolFont) {
        FontStyle font;
        SymbolToFontRecord(&s, &font);
        std::int32_t ascent = 0, descent = 0, wd = 0;
        // Without a window a font symbol cannot be measured and its extent stays 0 by 0.
        if (w) SymbolGlyphMetrics(w, &font, static_cast<char>(s.shape), &ascent, &descent, &wd);
        if (height) *height = ascent + descent;
        if (width) *width = wd;
    } else if (s.kind == kSymbolBitmap) {
        SymbolBitmapPixelExtent(w, &s, scale, height, width);
    }
}

// Gives half extents, rounded up for unrotated symbols, so 9 pixels become 5. An unknown kind
// leaves both outputs untouched.
void SymbolHandleExtent(const SymbolStyle* symbol, std::int16_t* halfWidth, std::int16_t* halfHeight) {
    SymbolStyle s;
    SymbolResolve(symbol, &s);
    if (s.kind == kSymbolVector) {
        std::int16_t first = 0, second = 0;
        VectorSymbolExtent(s.size, &first, &second, 1.0, PenDeviceResolution());
        *halfWidth = static_cast<std::int16_t>((first + 1) / 2);
        *halfHeight = static_cast<std::int16_t>((second + 1) / 2);
    } else if (s.kind == kSymbolFont) {
        std::int32_t h = 0, wd = 0;
        SymbolPixelExtent(HiddenOwnerWindow(), &s, &h, &wd);
        if (s.rotation != 0) {
            // A rotated glyph gets the same reach both ways, about half the diagonal of a square
            // on its longer side: 20 by 12 gives 14.
            const std::int32_t m = 7 * (h > wd ? h : wd) / 10;
            *halfWidth = *halfHeight = static_cast<std::int16_t>(m);
        } else {
            *halfWidth = static_cast<std::int16_t>((wd + 1) / 2);
            *halfHeight = static_cast<std::int16_t>((h + 1) / 2);
        }
        FontStyle font;
        SymbolToFontRecord(&s, &font);
        const int d = SymbolGlyphRaiseDivisor(&font, s.shape);
        // A raised character reaches further from its point: with a height of 20 and a divisor of
        // 2, the half height grows from 10 to 20.
        if (d != 1) *halfHeight = static_cast<std::int16_t>(*halfHeight + h / d);
    } else if (s.kind == kSymbolBitmap) {
        std::int32_t h = 0, wd = 0;
        SymbolBitmapPixelExtent(nullptr, symbol, 1.0, &h, &wd);
        *halfWidth = static_cast<std::int16_t>((wd + 1) / 2);
        *halfHeight = static_cast<std::int16_t>((h + 1) / 2);
    }
}

Flag16 DrawSymbolAtMapPoint(PwlWindow* w, const IntPoint* point, const CoordTransform* t,
                            const SymbolStyle* symbol, int raise) {
    RaiseScope scope(raise);
    PwlPoint p{};
    // A point the transform cannot place is not drawn and gives 0.
    if (!XformDataToWindowPoints(t, point, &p, 1)) return 0;
    return DrawSymbol(w, p, symbol);
}

Flag16 DrawSymbolAtNodes(PwlWindow* w, const MapObject* object, const CoordTransform* t,
                         const SymbolStyle* symbol, int raise) {
    RaiseScope scope(raise);
    NodeCtx c{w, t, symbol};
    return ObjForEachNode(object, DrawSymbolAtNodeCallback, &c);
}

void RotatePointTenths(std::int16_t angle, PwlPoint* point, PwlPoint centre) {
    if (angle == 0) return;
    const double dh = point->h - centre.h, dv = point->v - centre.v;
    const double r = std::sqrt(dh * dh + dv * dv);
    // The angle is in tenths of a degree, counterclockwise on screen; v grows downwards, hence the
    // sign changes. At 900, a point 10 to the right of the centre moves to 10 above it.
    const double theta = std::atan2(-dv, dh) + angle / 10.0 * std::numbers::pi / 180.0;
    point->h = static_cast<std::int16_t>(centre.h + RoundToInt(r * std::cos(theta)));
    point->v = static_cast<std::int16_t>(centre.v - RoundToInt(r * std::sin(theta)));
}

void FontNameCopy(const char* src, char dst[32]) {
    // The zero fill pads the name for bytewise comparisons, and copying at most 31 characters
    // keeps the last byte as terminator.
    std::memset(dst, 0, 32);
    if (!src) return;
    std::size_t n = strnlen(src, 31);
    std::memcpy(dst, src, n);
}

std::int16_t SymbolGlyphRaise() {
    return gGlyphRaise;
}

void SymbolSetGlyphRaise(std::int16_t on) {
    // Stays in force for all windows until changed again; any nonzero value turns raising on.
    gGlyphRaise = on;
}

void SymbolCachesReset(PwlWindow* w) {
    // Only this window's caches are emptied, while the face and its availability below are looked
    // up anew for all windows. The raise switch keeps its value.
    FontCachesOf(w) = SymbolFontCaches{};
    gFaceToLookUp = true;
    gFontTested = false;
    gFontAnswer = 0;
}
