/*
 * Converts colours between RGB and hue, saturation and value on a scale of 240, and works out the
 * next value of a spin control. The functions share no state and write their results through
 * pointers. Fractions are cut off, so converting there and back can shift a colour slightly.
 */
#include "dialogs/popup.h"

#include <algorithm>
#include <cmath>

// Red is in bits 16-23 here. Black and greys leave *hue unwritten, so the caller's earlier hue
// survives.
void RgbToHsv240(std::uint32_t rgb, std::int32_t* saturation, std::int32_t* hue, std::int32_t* value) {
    double r = ((rgb >> 16) & 0xFF) / 255.0, g = ((rgb >> 8) & 0xFF) / 255.0, b = (rgb & 0xFF) / 255.0;
    double mx = std::max({r, g, b}), mn = std::min({r, g, b});
    *value = static_cast<std::int32_t>(mx * 240);
    if (*value == 0) {
        *saturation = 0;
        return;
    }
    *saturation = static_cast<std::int32_t>((mx - mn) * 240 / mx);
    if (*saturation == 0) return;
    double d = mx - mn, h;
    if (mx == r)
        h = mn == g ? 5 + (mx - b) / d : 1 - (mx - g) / d;
    else if (mx == g)
        h = mn == b ? 1 + (mx - r) / d : 3 - (mx - b) / d;
    else
        h = mn == r ? 3 + (mx - g) / d : 5 - (mx - r) / d;
    *hue = static_cast<std::int32_t>(h * 40) % 240;
}

// Hue is in bits 16-23, value in the low byte. Hue 60 at full strength is sextant 1, halfway: red
// 127, green 255, blue 0.
void HsvToRgb240(std::uint32_t hsv, std::int32_t* blue, std::int32_t* red, std::int32_t* green) {
    double hue = (hsv >> 16) & 0xFF, sat = (hsv >> 8) & 0xFF, val = hsv & 0xFF;
    int sextant = static_cast<int>(hue / 40);
    double f = hue / 40 - sextant, v = val / 240, s = sat / 240;
    auto T = [](double x) { return static_cast<std::int32_t>(x); };
    std::int32_t V = T(v * 255), P = T(v * (1 - s) * 255), Q = T(v * (1 - s * f) * 255),
                 U = T(v * (1 - s * (1 - f)) * 255);
    std::int32_t rgb[6][3] = {{V, U, P}, {Q, V, P}, {P, V, U}, {P, Q, V}, {U, P, V}, {V, P, Q}};
    int k = sextant < 0 ? 0 : sextant > 5 ? 5 : sextant;
    *red = rgb[k][0];
    *green = rgb[k][1];
    *blue = rgb[k][2];
}

Flag16 SpinStep(std::int32_t event, std::int32_t thumb, std::int32_t* value, std::int32_t maximum, int wrap) {
    std::int32_t v = *value;
    switch (event) {
        case 1:
        case 3:
            ++v;
            break;
        case 2:
        case 4:
            --v;
            break;
        case 5:
            v = thumb;
            break;
        default:
            return 0;
    }
    if (wrap) {
        // With a maximum of 10, up from 10 gives 0 and down from 0 gives 10.
        if (v > maximum) v = 0;
        if (v < 0) v = maximum;
    } else {
        v = std::clamp(v, 0, maximum);
    }
    bool changed = v != *value;
    *value = v;
    return changed ? 1 : 0;
}
