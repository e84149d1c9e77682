/*
 * Measures blocks of text and lays text objects out, working between view units and map data.
 * Going forward, a font and a text give a view box, which becomes the object's data box, turned
 * corners and bounds. Going back, the display font of a text that scales with the map is found
 * from the height and width of its stored box. Measuring selects fonts into the window and does
 * not restore the earlier one, so line heights and widths belong to the font selected last.
 */
#include "mapwin/textlayout.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "coordsys/xform.h"
#include "draw/text.h"
#include "geometry/objattr.h"
#include "geometry/textgeom.h"
#include "geometry/textobj.h"
#include "mapwin/objdraw.h"

namespace {

// TextMeasureBlock multiplies by this and TextFitFontWidth divides by it, so the two must use the
// same value.
constexpr double kTextMargin = 1.2;  // texts that scale with the map are measured this much wider
// Flag bit of texts that keep their point size at every zoom.
constexpr std::uint32_t kTextFixedSize = 0x100;
constexpr std::int32_t kTextLongest = 256;  // texts this long are never turned

// Rounds to the nearest whole size and holds it to 1 to 999, the same range TextFitFontHeight
// searches.
std::int16_t ClampSize(double size) {
    return static_cast<std::int16_t>(std::clamp(std::lround(size), 1L, 999L));
}

std::int32_t FontLineHeight(PwlWindow* w) {
    std::int32_t leading = 0, ascent = 0, descent = 0;
    DrawFontMetrics(w, &leading, &ascent, &descent);
    return leading + ascent + descent;
}

// The point size the device actually gave for the selected font.
std::int16_t RealFontSize(PwlWindow* w, std::int16_t asked) {
    FontStyle got{};
    FontRecFromDc(w, &got);
    return got.pointSize > 0 ? got.pointSize : asked;
}

int TextSpacingOf(const MapObject* o) {
    // Bits 3 and 4 of the flags, giving 0 to 3.
    return static_cast<int>((o->u.text.flags >> 3) & 3u);
}

const char* TextOf(const MapObject* o) {
    return static_cast<const char*>(ObjGetDataPtr(o));
}

DRect AsDRectOf(const IntRect& r) {
    return DRect{double(r.x1), double(r.y1), double(r.x2), double(r.y2)};
}

}  // namespace

// Splits at newlines, returns the number of lines and reports the widest one as a pointer into
// text. Without a font it measures with the one already selected. On equal widths the first line
// wins.
std::int32_t TextMeasureLines(PwlWindow* w, const char* text, std::int32_t length, const FontStyle* font,
                              std::int32_t* widest, const char** line, std::int32_t* lineLength) {
    if (widest) *widest = 0;
    if (line) *line = text;
    if (lineLength) *lineLength = 0;
    if (!text) return 0;
    if (font) FontSelectEx(w, font, 0);
    std::int32_t count = 0, best = -1;
    std::int32_t at = 0;
    // The second condition lets an empty text count as one line. A newline at the very end adds
    // none: "ab" plus a newline is one line, while an empty line in the middle does count.
    while (at < length || (at == 0 && length == 0)) {
        std::int32_t end = at;
        while (end < length && text[end] != '\n') ++end;
        const std::int32_t n = end - at;
        const std::int32_t width = n > 0 ? DrawTextWidth(w, text + at, n) : 0;
        ++count;
        if (width > best) {
            best = width;
            if (line) *line = text + at;
            if (lineLength) *lineLength = n;
        }
        if (end >= length) break;
        at = end + 1;
    }
    if (widest) *widest = std::max(best, 0);
    return count;
}

// Shrinks rect, which comes in as the height of the whole block, to the height of one line,
// keeping y1. A single line leaves it unchanged. The result is the line count.
std::int32_t TextSpacingScale(PwlWindow* w, const char* text, std::int32_t length, int spacing, DRect* rect,
                              const FontStyle* font, const char** line, std::int32_t* lineLength) {
    std::int32_t widest = 0;
    const std::int32_t n = TextMeasureLines(w, text, length, font, &widest, line, lineLength);
    if (n > 1 && rect) rect->y2 = rect->y1 + TextLineHeightOfBlock(n, rect->y2 - rect->y1, spacing);
    return n;
}

void TextMeasureBlock(PwlWindow* w, const FontStyle* font, const char* text, std::int32_t length,
                      const DPoint* origin, int widen, int spacing, int keepSize, double lineHeight,
                      DRect* out) {
    (void)keepSize;  // sizes are selected as asked: the device rounds them alike either way
    if (length < 0) length = text ? static_cast<std::int32_t>(std::strlen(text)) : 0;
    FontStyle f = *font;
    // The clamped size goes into a copy, so the caller's font stays as it was.
    f.pointSize = ClampSize(f.pointSize);
    FontSelectEx(w, &f, 0);
    // At least 1, because the width below is divided by it.
    const double h0 = std::max<std::int32_t>(FontLineHeight(w), 1);
    const double h = lineHeight > 0 ? lineHeight : h0;
    std::int32_t widest = 0;
    // No font is passed, as the clamped copy is already selected and must stay so.
    const std::int32_t n = TextMeasureLines(w, text, length, nullptr, &widest, nullptr, nullptr);
    // A given line height scales the width along with it. With a widest line of 100, a font height
    // of 16 and a wanted height of 24, the width is 150, and 180 once widened.
    double width = widest * h / h0;
    if (widen) width *= kTextMargin;
    const double height = TextBlockHeight(n, h, spacing);
    const DPoint o = origin ? *origin : DPoint{};
    *out = DRect{o.x, o.y, o.x + width, o.y + height};
}

void TextMeasureBlockSimple(PwlWindow* w, const FontStyle* font, const char* text, std::int32_t length,
                            const DPoint* origin, int widen, int spacing, double lineHeight, DRect* out) {
    TextMeasureBlock(w, font, text, length, origin, widen, spacing, 0, lineHeight, out);
}

// Finds the largest size whose line height does not exceed target, guessing each next size in
// proportion to the last height. Say a line is 1.25 times the size, rounded down, and target is
// 30: size 1 fits, 30 gives 37 and is too tall, 24 gives 30 and fits, 25 gives 31 and is too tall,
// so 24 is kept. Size 1 is tried first, so 0 means that even this was too tall; font then gets
// size 1.
Flag16 TextFitFontHeight(double target, PwlWindow* w, FontStyle* font) {
    const long t = std::clamp(std::lround(target), -32768L, 32767L);
    int size = 1, low = 1, high = 999, best = 1;
    Flag16 found = 0;
    FontStyle f = *font;
    while (high >= low) {
        size = std::clamp(size, low, high);
        f.pointSize = static_cast<std::int16_t>(size);
        FontSelectEx(w, &f, 0);
        const int r = RealFontSize(w, f.pointSize);
        const long h = FontLineHeight(w);
        if (t < h) {
            // The limits move past both the asked and the real size. This skips sizes the device
            // maps to the same font, and makes the range shrink on each pass so that the loop
            // ends.
            high = std::min(size, r) - 1;
        } else {
            found = 1;
            best = r;
            low = std::max(size, r) + 1;
        }
        if (h != 0) size = static_cast<int>(std::clamp(std::max(size, r) * t / h, -32768L, 32767L));
    }
    font->pointSize = static_cast<std::int16_t>(best);
    return found;
}

// Only ever lowers the size. With byWidth it steps down until the line fits target; otherwise it
// picks, among sizes of equal line height, the one whose width is nearest. The window may be left
// with another size than the one stored in font, so select the font again before drawing.
void TextFitFontWidth(const char* text, std::int32_t length, double target, int byWidth, FontStyle* font,
                      PwlWindow* w) {
    FontStyle f = *font;
    FontSelectEx(w, &f, 0);
    const std::int16_t r0 = RealFontSize(w, f.pointSize);
    const std::int32_t w0 = length > 0 ? DrawTextWidth(w, text, length) : 0;
    std::int16_t kept = r0;
    if (byWidth) {
        // A line that already fits leaves font exactly as asked, not replaced by the device's real
        // size.
        if (w0 <= target) return;
        std::int32_t width = w0;
        std::int16_t last = r0;
        for (int size = f.pointSize - 1; size > 0 && width > target; --size) {
            f.pointSize = static_cast<std::int16_t>(size);
            FontSelectEx(w, &f, 0);
            const std::int16_t r = RealFontSize(w, f.pointSize);
            // The device gave no smaller font than before, so measuring again would tell nothing
            // new.
            if (r >= last) continue;
            last = kept = r;
            width = length > 0 ? DrawTextWidth(w, text, length) : 0;
        }
    } else {
        // The box was made wider by the margin when it was laid out; this recovers the text's own
        // width.
        target /= kTextMargin;
        const std::int32_t h0 = FontLineHeight(w);
        double bestGap = std::fabs(w0 - target);
        std::int16_t last = r0;
        for (int size = f.pointSize - 1; size > 0; --size) {
            f.pointSize = static_cast<std::int16_t>(size);
            FontSelectEx(w, &f, 0);
            // A different line height would undo the height fit made before this call, so the
            // search stops there.
            if (FontLineHeight(w) != h0) break;
            const std::int16_t r = RealFontSize(w, f.pointSize);
            if (r >= last) continue;
            last = r;
            const double gap = std::fabs((length > 0 ? DrawTextWidth(w, text, length) : 0) - target);
            if (gap < bestGap) {
                bestGap = gap;
                kept = r;
            }
        }
    }
    font->pointSize = kept;
}

Flag16 TextObjFontAtScale(PwlWindow* w, const DRect* box, const char* text, int spacing, std::int32_t length,
                          int byWidth, FontStyle* font) {
    // A starting size, used just to find the widest line; the fitted size replaces it.
    font->pointSize = 12;
    DRect b = *box;
    DRectNormalize(&b);
    const char* line = text;
    std::int32_t lineLength = 0;
    TextSpacingScale(w, text, length, spacing, &b, font, &line, &lineLength);
    double height = b.y2 - b.y1, width = b.x2 - b.x1;
    // A box without height or width is treated as one unit, so there is still a target to fit.
    if (height == 0) height = 1;
    if (width == 0) width = 1;
    // Height is fitted first, then the width refines it. If no size fits, the fit is tried once
    // more after FontSelectForMeasure; a second failure returns 0 with the size left at 1.
    if (!TextFitFontHeight(height, w, font)) {
        FontSelectForMeasure(w, font);
        if (!TextFitFontHeight(height, w, font)) return 0;
    }
    TextFitFontWidth(line, lineLength, width, byWidth, font, w);
    return 1;
}

// The upright data box in view units; the text's angle is not applied. It is normalised because
// the transform may swap the sides.
void TextObjRotatedBox(const MapObject* o, const CoordTransform* t, DRect* out) {
    const DRect data = AsDRectOf(o->u.text.box);
    XformDataToViewDRect(t, &data, out);
    DRectNormalize(out);
}

// A fixed-size text leaves font untouched, so the caller must pass in a copy of the object's font.
void TextObjDisplayFont(PwlWindow* w, const MapObject* o, const CoordTransform* t, FontStyle* font) {
    if (o->u.text.flags & kTextFixedSize) return;
    DRect box{};
    TextObjRotatedBox(o, t, &box);
    TextObjFontAtScale(w, &box, TextOf(o), TextSpacingOf(o), o->u.text.length, 0, font);
}

// Places the text with the top left of its upright view box at anchor and rebuilds all stored
// geometry. A lineHeight of 0 takes the height from the font. If the box cannot be converted to
// map data, the object is left as it was.
Flag16 TextObjLayout(PwlWindow* w, MapObject* o, const CoordTransform* t, const DPoint* anchor,
                     double lineHeight) {
    if (!o || o->kind != kObjText || !anchor) return 0;
    ObjTextVariant& x = o->u.text;
    const bool fixed = (x.flags & kTextFixedSize) != 0;
    DRect view{};
    TextMeasureBlock(w, &x.font, TextOf(o), x.length, anchor, fixed ? 0 : 1, TextSpacingOf(o), 0, lineHeight,
                     &view);
    IntRect data{};
    if (!XformViewDRectToDataRect(t, &view, &data)) return 0;
    RectNormalize(&data);
    x.box = data;
    x.height = data.y2 - data.y1;
    // Needs the new box, and must run before the corners are read for the bounds.
    TextObjRotateBox(o);
    IntRect bounds{x.rotated[0].x, x.rotated[0].y, x.rotated[0].x, x.rotated[0].y};
    for (int i = 1; i < 4; ++i) RectExtendByPoint(&bounds, &x.rotated[i]);
    // A turned text is bounded by its four turned corners, an upright one by its box.
    o->bounds = x.angle ? bounds : data;
    std::int16_t lineKind = 0;
    GetObjectAttribute(o, kAttrTextLabelLine, &lineKind);
    // With a label line the bounds grow to take in its end point; without one, lineEnd is moved to
    // the middle of the bounds.
    if (lineKind)
        RectExtendByPoint(&o->bounds, &x.lineEnd);
    else
        RectCenter(&o->bounds, &x.lineEnd);
    return 1;
}

// The height of one line in view units, taken from the stored box rather than from the font's
// point size.
double TextObjLineHeight(PwlWindow* w, const MapObject* o, const CoordTransform* t) {
    DRect box{};
    TextObjRotatedBox(o, t, &box);
    FontStyle f = o->u.text.font;
    TextSpacingScale(w, TextOf(o), o->u.text.length, TextSpacingOf(o), &box, &f, nullptr, nullptr);
    return box.y2 - box.y1;
}

// Lays the text out again after a change. Without an anchor the top left of the present view box
// stays in place, and without an angle the present one is kept, except that a text of 256 or more
// is set upright.
Flag16 TextObjUpdateLayout(PwlWindow* w, MapObject* o, const CoordTransform* t, const FontStyle* font,
                           const DPoint* anchor, const std::int16_t* angle, double lineHeight) {
    if (!o || o->kind != kObjText) return 0;
    ObjTextVariant& x = o->u.text;
    DRect box{};
    TextObjRotatedBox(o, t, &box);
    const DPoint at = anchor ? *anchor : DPoint{box.x1, box.y1};
    if (angle) x.angle = *angle;
    if (x.length >= kTextLongest) x.angle = 0;
    // A new font sets the size anew, and a fixed-size text always takes it from its font.
    // Otherwise the line height is read from the present box, before the layout overwrites it, so
    // that a scaling text keeps its size on the map.
    if (font) {
        x.font = *font;
        lineHeight = 0;
    } else if (x.flags & kTextFixedSize) {
        lineHeight = 0;
    } else if (lineHeight <= 0) {
        lineHeight = TextObjLineHeight(w, o, t);
    }
    return TextObjLayout(w, o, t, &at, lineHeight);
}

void TextObjComputeBox(PwlWindow* w, const MapObject* o, const CoordTransform* t, DRect* out) {
    *out = DRect{};
    if (!o || o->kind != kObjText) return;
    const ObjTextVariant& x = o->u.text;
    DRect r{};
    TextObjRotatedBox(o, t, &r);
    const bool fixed = (x.flags & kTextFixedSize) != 0, label = (x.flags & 1u) != 0;
    // Only a fixed-size text without flag bit 0 keeps its stored box. The others are measured with
    // the font they are shown in, without the extra margin, from the same top left corner.
    if (!fixed || label) {
        FontStyle f = x.font;
        if (!fixed) TextObjDisplayFont(w, o, t, &f);
        std::int32_t widest = 0;
        const std::int32_t n = TextMeasureLines(w, TextOf(o), x.length, &f, &widest, nullptr, nullptr);
        r.x2 = r.x1 + widest;
        // FontLineHeight relies on TextMeasureLines having just selected f.
        r.y2 = r.y1 + TextBlockHeight(n, std::max<std::int32_t>(FontLineHeight(w), 1), TextSpacingOf(o));
    }
    *out = r;
}

// Sends a sample line through the same widening and fitting as a scaling text on the map, so the
// sample gets the size such a text would get. The fitted size replaces the one in font.
void TextSampleFontAtScale(PwlWindow* w, FontStyle* font) {
    static const char kSample[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    const auto n = static_cast<std::int32_t>(sizeof kSample - 1);
    const DPoint origin{};
    DRect box{};
    TextMeasureBlock(w, font, kSample, n, &origin, 1, 0, 0, 0, &box);
    TextObjFontAtScale(w, &box, kSample, 0, n, 0, font);
}

// Turns an existing object into an upright text. The old data is freed before text is copied, so
// text must not point into the object itself. If the copy fails, the old content is already gone.
Flag16 TextObjInitTyped(PwlWindow* w, MapObject* o, const CoordTransform* t, const FontStyle* font,
                        const char* text, std::int32_t length, const DPoint* anchor) {
    if (!o || !font || !text || length <= 0 || !anchor) return 0;
    ObjFreeData(o);
    InitMapObject(o, kObjText);
    // The string gives the text an end mark, as the caller passes a length.
    if (!ObjSetText(o, std::string(text, static_cast<std::size_t>(length)).c_str())) return 0;
    o->u.text.font = *font;
    o->u.text.angle = 0;
    // Clears the low flag byte, which holds the spacing and bit 0, but leaves the fixed-size bit,
    // which lies above it.
    o->u.text.flags &= ~0xFFu;
    return TextObjLayout(w, o, t, anchor);
}

namespace {

// The upright view box of a text placed at a view anchor, and the anchor.
Flag16 TextPlacedViewBox(PwlWindow* w, const MapObject* o, const CoordTransform* t, const IntPoint* anchor,
                         DRect* box, DPoint* at) {
    if (!w || !o || o->kind != kObjText || !anchor || !t) return 0;
    const ObjTextVariant& x = o->u.text;
    DPoint in{double(anchor->x), double(anchor->y)};
    if (!XformDataToViewDoubles(t, &in, at, 1)) return 0;
    const bool fixed = (x.flags & kTextFixedSize) != 0;
    DRect m{};
    const DPoint origin{};
    // Measured at the origin, since only width and height are needed; TextPlaceBox then finds the
    // corner from the placement.
    TextMeasureBlock(w, &x.font, TextOf(o), x.length, &origin, fixed ? 0 : 1, TextSpacingOf(o), 0, 0, &m);
    std::int16_t placement = 0, offset = 0;
    GetObjectAttribute(o, kAttrTextPlacement, &placement);
    GetObjectAttribute(o, kAttrTextLabelOffset, &offset);
    // The offset in points, in device units.
    const double d = std::trunc(offset * 10.0 * FontZoomFactor(w) / 720.0 + 0.5);
    const double width = m.x2 - m.x1, height = m.y2 - m.y1;
    double left = 0, top = 0;
    TextPlaceBox(placement, at->x, at->y, width, height, d, &left, &top);
    *box = DRect{left, top, left + width, top + height};
    return 1;
}

}  // namespace

// Converts a placed view box to map data. The height is that of the upright box, while rect
// encloses the box after turning it about anchor. With a null rect only the height is worked out.
Flag16 ObjTextLayoutView(const MapObject* o, const DPoint* anchor, const CoordTransform* t, const DRect* box,
                         IntRect* rect, std::int32_t* height) {
    if (!o || !anchor || !t || !box) return 0;
    IntRect upright{};
    if (!XformViewDRectToDataRect(t, box, &upright)) return 0;
    RectNormalize(&upright);
    if (height) *height = upright.y2 - upright.y1;
    if (!rect) return 1;
    DPoint c[4];
    RotatePointsTenths(box, anchor, o->u.text.angle, c);
    DRect turned{c[0].x, c[0].y, c[0].x, c[0].y};
    for (int i = 1; i < 4; ++i) {
        turned.x1 = std::min(turned.x1, c[i].x);
        turned.y1 = std::min(turned.y1, c[i].y);
        turned.x2 = std::max(turned.x2, c[i].x);
        turned.y2 = std::max(turned.y2, c[i].y);
    }
    if (!XformViewDRectToDataRect(t, &turned, rect)) return 0;
    RectNormalize(rect);
    return 1;
}

Flag16 TextLayoutRect(PwlWindow* w, const MapObject* o, const CoordTransform* t, const IntPoint* anchor,
                      IntRect* rect, std::int32_t* height, DRect* view) {
    DRect box{};
    DPoint at{};
    if (!TextPlacedViewBox(w, o, t, anchor, &box, &at)) return 0;
    // The caller gets the upright box, before any turning, and gets it even if the conversion that
    // follows fails.
    if (view) *view = box;
    return ObjTextLayoutView(o, &at, t, &box, rect, height);
}

// Makes a new text object beside a label point and returns its handle, which the caller then owns.
// Each failure after the object is made frees it and returns null.
MemHandle ObjNewText(PwlWindow* w, const CoordTransform* t, const FontStyle* font, const PenStyle* pen,
                     const IntPoint* labelPoint, const char* text, std::int16_t angle, std::int16_t placement,
                     std::int16_t offset) {
    if (!w || !t || !font || !pen || !labelPoint || !text) return nullptr;
    MemHandle h = nullptr;
    MapObject* o = nullptr;
    if (!NewMapObject(&h, &o, kObjText, 0)) return nullptr;
    std::int16_t zero = 0, justify = PlacementToJustification(placement);
    // The text comes first, because its length decides below whether the angle is kept.
    if (!ObjSetText(o, text)) {
        FreeMapObject(&h);
        return nullptr;
    }
    ObjTextVariant& x = o->u.text;
    x.lineEnd = *labelPoint;
    x.angle = x.length >= kTextLongest ? 0 : angle;
    // Placement and offset must be set before TextLayoutRect, which reads them back from the
    // object.
    SetObjectAttribute(o, kAttrTextPlacement, &placement);
    SetObjectAttribute(o, kAttrTextLabelOffset, &offset);
    SetObjectAttribute(o, kAttrTextSpacing, &zero);
    SetObjectAttribute(o, kAttrTextJustify, &justify);
    SetObjectAttribute(o, kAttrTextLabelLine, &zero);
    SetObjectAttribute(o, kAttrTextFlag0, &zero);
    SetObjectAttribute(o, kAttrTextFlag8, &zero);
    o->pen = *pen;
    x.font = *font;
    // The angle is kept in x.angle; the font itself stays upright.
    x.font.angle = 0;
    // The upright box at its place; it turns about its first data corner,
    // so that corner is first turned about the label point.
    DRect view{};
    std::int32_t height = 0;
    IntRect bounds{};
    if (!TextLayoutRect(w, o, t, labelPoint, &bounds, &height, &view)) {
        FreeMapObject(&h);
        return nullptr;
    }
    DPoint at{};
    DPoint in{double(labelPoint->x), double(labelPoint->y)};
    // The result is not tested, here and for the box below, since TextLayoutRect has already made
    // the same conversions with success.
    XformDataToViewDoubles(t, &in, &at, 1);
    IntRect upright{};
    XformViewDRectToDataRect(t, &view, &upright);
    RectNormalize(&upright);
    // The first data corner need not be the top left in the view, so it is converted back to find
    // the true pivot.
    IntPoint first{upright.x1, upright.y1};
    DPoint pivot{}, turned{};
    XformDataToViewPointsD(t, &first, &pivot, 1);
    const double a = x.angle * 3.14159265358979323846 / 1800.0;
    RotatePointAbout(&pivot, &at, &turned, std::cos(a), std::sin(a));
    // Shifts the upright box by the way its pivot moves. With the label at 0,0, the pivot at 10,4
    // and an angle of 1800 tenths, the pivot goes to -10,-4, so the box moves by -20,-8. Turning
    // it about its own corner then gives the same place as turning the whole box about the label.
    const DPoint topLeft{view.x1 + turned.x - pivot.x, view.y1 + turned.y - pivot.y};
    if (!TextObjLayout(w, o, t, &topLeft)) {
        FreeMapObject(&h);
        return nullptr;
    }
    return h;
}
