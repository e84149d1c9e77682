/*
 * Converts colours from packed RGB to hue in degrees with saturation and value from 0 to 1, and
 * back. The two functions share no state and undo each other up to rounding: 0xFF00FF gives hue
 * 300, saturation 1 and value 1, which lead back to 0xFF00FF.
 */
#include "core/colour.h"

#include <algorithm>
#include <cmath>

#include "core/utils.h"

void ColorToHsv(std::uint32_t colour, double* hue, double* saturation, double* value) {
    double r = ((colour >> 16) & 0xFF) / 255.0;
    double g = ((colour >> 8) & 0xFF) / 255.0;
    double b = (colour & 0xFF) / 255.0;
    double mx = std::max({r, g, b});
    double mn = std::min({r, g, b});
    double s = mx > 0 ? (mx - mn) / mx : 0;
    double h = 0;
    // Greys and black have no hue and keep 0; the test also avoids dividing by a zero spread.
    if (s > 0) {
        double d = mx - mn;
        if (mx == r)
            h = 60 * (g - b) / d;
        else if (mx == g)
            h = 60 * (2 + (b - r) / d);
        else
            h = 60 * (4 + (r - g) / d);
        // Reds that lean to blue come out negative: 0xFF00FF gives -60, hence 300.
        if (h < 0) h += 360;
    }
    if (hue) *hue = h;
    if (saturation) *saturation = s;
    if (value) *value = mx;
}

std::uint32_t ColorRampHsv(double hue, double saturation, double value, std::uint32_t* colour) {
    double h = std::fmod(hue, 360.0);
    if (h < 0) h += 360;
    h /= 60;
    int sector = static_cast<int>(std::floor(h));
    double f = h - sector;
    double V = value * 255;
    int v = RoundToInt(V);
    int p = RoundToInt(V * (1 - saturation));
    int q = RoundToInt(V * (1 - saturation * f));
    int t = RoundToInt(V * (1 - saturation * (1 - f)));
    int r, g, b;
    // A tiny negative hue can round up to 360 when 360 is added, giving sector 6; the remainder
    // takes it back to 0.
    switch (sector % 6) {
        case 0:
            r = v;
            g = t;
            b = p;
            break;
        case 1:
            r = q;
            g = v;
            b = p;
            break;
        case 2:
            r = p;
            g = v;
            b = t;
            break;
        case 3:
            r = p;
            g = q;
            b = v;
            break;
        case 4:
            r = t;
            g = p;
            b = v;
            break;
        default:
            r = v;
            g = p;
            b = q;
            break;
    }
    // Saturation or value outside 0 to 1 would otherwise spill into the neighbouring channels.
    auto clamp = [](int x) { return static_cast<std::uint32_t>(std::clamp(x, 0, 255)); };
    std::uint32_t c = (clamp(r) << 16) | (clamp(g) << 8) | clamp(b);
    if (colour) *colour = c;
    return c;
}
