// Stand-in for the symbol drawing of the map window until the symbol set and
// the symbol fonts exist: every drawn symbol is a square of its size and
// colour, font symbols are their character in their face.
#include <cmath>
#include <cstdio>

#include "coordsys/xform.h"
#include "frame/draw.h"
#include "frame/font.h"
#include "mapwin/objdraw.h"
#include "mapwin/symbol.h"

Flag16 DrawSymbolAtMapPoint(PwlWindow* w, const IntPoint* point, const CoordTransform* t,
                            const SymbolStyle* symbol, int scaled) {
    if (symbol->kind == kSymbolVector && symbol->shape == 31) return 1;  // shape 31 draws nothing
    PwlPoint p{};
    XformDataToWindowPoints(t, point, &p, 1);
    double size = symbol->size * FontZoomFactor() / 72.0;
    if (scaled) size *= ObjGetOutputScale();
    int half = static_cast<int>(size / 2);
    if (half < 1) half = 1;
    if (symbol->kind == kSymbolFont) {
        FontStyle f{};
        std::snprintf(f.faceName, sizeof f.faceName, "%s", symbol->fontName);
        f.pointSize = static_cast<std::int16_t>(symbol->size);
        f.foreColour = symbol->colour;
        f.backColour = 0xFFFFFF;
        FontSelect(w, &f);
        char c = static_cast<char>(symbol->shape);
        std::int32_t l = 0, a = 0, d = 0;
        DrawFontMetrics(w, &l, &a, &d);
        DrawTextAt(w, p.h - DrawTextWidth(w, &c, 1) / 2, p.v + (a - d) / 2, &c, 1);
        return 1;
    }
    DrawSetPenValues(w, 1, 2, symbol->colour);
    DrawBrushRec b{2, symbol->colour, 0xFFFFFF, 0};
    DrawSetBrushRecord(w, &b);
    PwlRect r{static_cast<std::int16_t>(p.v - half), static_cast<std::int16_t>(p.h - half),
              static_cast<std::int16_t>(p.v + half), static_cast<std::int16_t>(p.h + half)};
    DrawRectangle(w, &r);
    return 1;
}
