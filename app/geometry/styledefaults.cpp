/*
 * Builds a repeatable set of styles from an index, so that neighbouring items look different. It
 * fills local styles with plain defaults, alters them by index and colour mode, and finally copies
 * them out through the pointers that are not null. Colours, greys, shapes and fill patterns run
 * through cycles of different lengths, which delays the point where a whole combination repeats. A
 * separate function turns the colour preference into a yes or no.
 */
#include "geometry/styledefaults.h"

#include <cstring>

#include "core/basics.h"
#include "core/colour.h"
#include "geometry/brushes.h"
#include "geometry/styles.h"

namespace {
const std::uint32_t kColours[12] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFF00FF, 0xFFFF00, 0x00FFFF,
                                    0x800000, 0x008000, 0x000080, 0x800080, 0x808000, 0x008080};
const std::uint32_t kGreys[5] = {0x000000, 0x404040, 0x808080, 0xC0C0C0, 0xFFFFFF};
const std::int16_t kShapes[6] = {32, 34, 33, 36, 37, 35};

// Each pass goes through HSV and back, keeping hue and value: two passes leave a quarter of the
// saturation.
std::uint32_t HalveSaturation(std::uint32_t colour, int times) {
    for (int i = 0; i < times; ++i) {
        double h, s, v;
        ColorToHsv(colour, &h, &s, &v);
        ColorRampHsv(h, s / 2, v, &colour);
    }
    return colour;
}
}  // namespace

void StyleDefaultForIndex(int n, const DefaultStyleSet& st, int colourOnly) {
    PenStyle pen{};
    pen.width = 1;
    pen.pattern = 2;
    pen.colour = 0;
    BrushStyle brush{};
    brush.pattern = 2;
    brush.foreColour = 0xFFFFFF;
    brush.backColour = 0xFFFFFF;
    FontStyle font{};
    std::strncpy(font.faceName, "Arial", sizeof font.faceName - 1);
    font.pointSize = 10;
    font.backColour = 0xFFFFFF;
    SymbolStyle sym{};
    sym.kind = kSymbolVector;
    sym.shape = 34;
    sym.size = 12;
    sym.colour = 0;

    // A negative index matches neither branch and keeps the plain defaults set above.
    if (n == 0) {
        brush.pattern = 1;  // the other default brush: hollow
        sym.shape = 40;
    } else if (n >= 1) {
        int k = n - 1;
        // The twelve colours come first in full, then at half and quarter saturation: n = 14 gives
        // k = 13, so the second colour halved once. At n = 37 the cycle starts again.
        std::uint32_t colour = HalveSaturation(kColours[k % 12], (k / 12) % 3);
        // Indexes 1 to 8 give patterns 11 to 18 once; from 9 on the rest repeat from 19. With a
        // count of 20, n = 20 gives 30 and n = 21 gives 19 again. The count must not be 8, which
        // would make the divisor zero.
        int pattern = n < 9 ? n + 10 : (n - 9) % (BrushPatternCount() - 8) + 19;
        brush.pattern = static_cast<std::uint32_t>(pattern);
        if (colourOnly) {
            pen.colour = colour;
            brush.foreColour = colour;
            font.foreColour = colour;
            sym.colour = colour;
        } else {
            brush.foreColour = 0x000000;
            brush.backColour = 0xFFFFFF;
            // The remainder by 4 leaves out the white fifth grey for pens, while symbols use all
            // five.
            pen.colour = kGreys[k % 4];
            sym.shape = kShapes[k % 6];
            sym.colour = kGreys[(k / 6) % 5];
        }
    }
    if (st.pen1) *st.pen1 = pen;
    // The second pen is the same thin black one whatever the index or colour mode.
    if (st.pen2) {
        PenStyle second{};
        second.width = 1;
        second.pattern = 2;
        *st.pen2 = second;
    }
    if (st.brush) *st.brush = brush;
    if (st.font) *st.font = font;
    if (st.symbol) *st.symbol = sym;
}

Flag16 DisplayIsColour(void*) {
    std::int16_t setting = 0;
    PrefsGet(&setting, 0, 0, sizeof setting);
    if (setting == 1) return 0;
    if (setting == 2) return 1;
    return 1;  // automatic: every display we draw on has more than one bit per pixel
}
