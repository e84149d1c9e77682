// The colour editor's sample, drawn with the program's primitives.
#include "dialogs/colouredit.h"
#include "draw/draw.h"

namespace {
constexpr std::uint32_t kGreyPen = 0x808080;
}

// An empty or inverted rectangle draws nothing, which covers a dialog without a sample control.
// Otherwise pen and brush are set on the window before the rectangle that uses them.
void ColourSampleDraw(PwlWindow* window, int top, int left, int bottom, int right, std::uint32_t rgb) {
    if (bottom <= top || right <= left) return;
    DrawSetPenValues(window, 1, 2, kGreyPen);
    // The colour comes first, white second.
    BrushStyle brush{2, rgb, 0xFFFFFF, 0};
    DrawSetBrush(window, &brush);
    PwlRect r{static_cast<std::int16_t>(top), static_cast<std::int16_t>(left),
              static_cast<std::int16_t>(bottom), static_cast<std::int16_t>(right)};
    DrawRectangle(window, &r);
}
