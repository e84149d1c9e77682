#pragma once
// The measured layout of text objects: a text is stored by its box in map
// units, and the font it is drawn with is the one that fills that box at the
// view's scale. Drawing, the select tool, the text tool and the object pages
// all size and lay out texts through these functions.
#include <cstdint>

#include "core/types.h"
#include "draw/surface.h"
#include "geometry/mapobject.h"
#include "geometry/rect.h"

struct CoordTransform;

// Selects the font and measures the lines of the first `length` bytes (split
// at line feeds; a final line feed starts no counted line). The line count (0
// for a null text), the greatest width and the first line of that width.
std::int32_t TextMeasureLines(DrawSurface* w, const char* text, std::int32_t length, const FontStyle* font,
                              std::int32_t* widest, const char** line, std::int32_t* lineLength);
// Measures the lines; with more than one, the rectangle's height becomes one
// line's share of it at the spacing. The line count.
std::int32_t TextSpacingScale(DrawSurface* w, const char* text, std::int32_t length, int spacing, DRect* rect,
                              const FontStyle* font, const char** line, std::int32_t* lineLength);
// The rectangle a block of text takes from `origin` in view units: widened by
// 1.2 when asked (texts that scale with the map), each line `lineHeight` high
// when that is above 0 (the widths scale with it), else the font's own. A
// negative length means the text ends at its zero.
void TextMeasureBlock(DrawSurface* w, const FontStyle* font, const char* text, std::int32_t length,
                      const DPoint* origin, int widen, int spacing, int keepSize, double lineHeight,
                      DRect* out);
void TextMeasureBlockSimple(DrawSurface* w, const FontStyle* font, const char* text, std::int32_t length,
                            const DPoint* origin, int widen, int spacing, double lineHeight, DRect* out);
// The largest real font size whose line height fits `target`; 0 when none does.
Flag16 TextFitFontHeight(double target, DrawSurface* w, FontStyle* font);
// Refines the size for the width: by width, the first smaller size whose line
// fits; otherwise, among the sizes of the same line height, the one whose
// width (less the 1.2 margin) comes closest.
void TextFitFontWidth(const char* text, std::int32_t length, double target, int byWidth, FontStyle* font,
                      DrawSurface* w);
// Sizes a font to a view box of a text; 0 when no size fits its height.
Flag16 TextObjFontAtScale(DrawSurface* w, const DRect* box, const char* text, int spacing,
                          std::int32_t length, int byWidth, FontStyle* font);
// The font a text object is drawn with at a transform: `font` (the text's
// own or the style that draws it) sized to fill its box, unless the text
// keeps its size.
void TextObjDisplayFont(DrawSurface* w, const MapObject* o, const CoordTransform* t, FontStyle* font);
// The text's unrotated box in view coordinates.
void TextObjRotatedBox(const MapObject* o, const CoordTransform* t, DRect* out);
// Measures the text again from a view anchor (the box's top left) and sets its
// box, height, turned corners, bounds and label-line end. With `lineHeight`
// above 0 its lines keep that view height.
Flag16 TextObjLayout(DrawSurface* w, MapObject* o, const CoordTransform* t, const DPoint* anchor,
                     double lineHeight = 0);
// The view height of one line of the text as it stands.
double TextObjLineHeight(DrawSurface* w, const MapObject* o, const CoordTransform* t);
// A new font, anchor or angle (each may be null) and the layout again; without
// a font the text keeps its line height on the view: `lineHeight` when above
// 0 (measured before its string changed), else the one it has.
Flag16 TextObjUpdateLayout(DrawSurface* w, MapObject* o, const CoordTransform* t, const FontStyle* font,
                           const DPoint* anchor, const std::int16_t* angle, double lineHeight = 0);
// The measured box of a text in view coordinates, unturned, as it draws at
// the transform: the font fitted to its box (a text that keeps its size and
// stands for no label: its own box).
void TextObjComputeBox(DrawSurface* w, const MapObject* o, const CoordTransform* t, DRect* out);
// Sizes a font as the window draws a text of it: a sample line measured in
// the font (with the margin of texts that scale with the map), and the font
// fitted back into that box.
void TextSampleFontAtScale(DrawSurface* w, FontStyle* font);
// The text object of typed characters (into an initialised object), laid
// out from the view anchor (its top left) in the font.
Flag16 TextObjInitTyped(DrawSurface* w, MapObject* o, const CoordTransform* t, const FontStyle* font,
                        const char* text, std::int32_t length, const DPoint* anchor);

// The layout of a text object at an anchor (data coordinates), placed by its
// placement and label offset and turned by its angle about the anchor: the
// data rectangle of the turned box and the data height of the upright one;
// `view`, when given, gets the upright box in view coordinates.
Flag16 TextLayoutRect(DrawSurface* w, const MapObject* o, const CoordTransform* t, const IntPoint* anchor,
                      IntRect* rect, std::int32_t* height, DRect* view = nullptr);
// The same from a box already measured on the view at a view anchor.
Flag16 ObjTextLayoutView(const MapObject* o, const DPoint* anchor, const CoordTransform* t, const DRect* box,
                         IntRect* rect, std::int32_t* height);
// A new text object at a label point (data coordinates): the text, angle
// (tenths of a degree), placement (0..8) and label offset (points) with the
// justification its placement gives, in the font and pen, laid out in the
// window at the transform; null when it cannot be made.
MemHandle ObjNewText(DrawSurface* w, const CoordTransform* t, const FontStyle* font, const PenStyle* pen,
                     const IntPoint* labelPoint, const char* text, std::int16_t angle, std::int16_t placement,
                     std::int16_t offset);
