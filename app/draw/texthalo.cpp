// The effects of the program's fonts: a text drawn several times.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "draw/drawdev.h"
#include "draw/drawsurface.h"
#include "draw/text.h"
#include "draw/texteffects.h"
#include "geometry/drawsvc.h"

namespace {

constexpr std::uint32_t kGrey = 0x808080, kLightGrey = 0xC0C0C0, kBlack = 0;

// The effects in force for one call, with a copy of the surface's record. Being a copy, it still
// holds the original colours while the drawing selects others on the surface.
struct Effects {
    FontStyle font{};
    std::int16_t angle = 0;
    bool shadow = false, halo = false, caps = false, expanded = false;
    bool any() const { return shadow || halo || caps || expanded; }
};

// A surface without a selected font has no effects, so its text goes straight to the device.
Effects Current(PwlWindow* w) {
    Effects e;
    if (!WinGetFontRecord(w, &e.font, &e.angle)) return e;
    e.shadow = (e.font.style & 32) != 0;
    // An opaque font gets no halo, even when its record asks for one.
    e.halo = e.font.halo != 0 && !e.font.opaque;
    e.caps = e.font.allCaps != 0;
    e.expanded = e.font.expanded != 0;
    return e;
}

// n screen pixels on w's device (one and two: the bounds of shadows and halos).
std::int32_t OutputMinPixels(PwlWindow* w, std::int32_t n) {
    // Never less than n, however the device scales.
    return std::max(n, PrintScaleValue(w, n));
}

// The text as drawn: spaced out and capitalised as the font asks.
std::string TextEffectCopy(const Effects& e, const char* text, std::int32_t length) {
    std::string t;
    if (e.expanded) {
        // Room for a blank after every character and a final zero: "abc" gets 7 bytes, and the 5
        // of "a b c" are kept.
        t.assign(static_cast<std::size_t>(length) * 2 + 1, '\0');
        std::int32_t n = TextSpaceOut(t.data(), text, length, static_cast<std::int32_t>(t.size()));
        t.resize(static_cast<std::size_t>(n));
    } else {
        t.assign(text, static_cast<std::size_t>(length));
    }
    if (e.caps)
        for (char& c : t) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return t;
}

// Leading is left out. The sizes of shadow and halo are shares of this height.
std::int32_t Height(PwlWindow* w) {
    std::int32_t l = 0, a = 0, d = 0;
    DrawDev()->fontMetrics(w, &l, &a, &d);
    return a + d;
}

void Plain(PwlWindow* w, int h, int v, const std::string& t) {
    DrawDev()->text(w, h, v, t.data(), static_cast<std::int32_t>(t.size()));
}

void TextDrawFilled(PwlWindow* w, std::uint32_t colour, int h, int v, const std::string& t) {
    // A colour the device shows exactly is drawn as text; one it can only
    // dither would go through a path fill, which these true-colour images
    // never need.
    (void)DrawDev()->nearestColour(w, colour);
    Plain(w, h, v, t);
}

// Paints from back to front: the shadow, the halo, then the text itself. Each layer needs its own
// colour, so the font is selected again for each one, and the surface's record changes with it
// until the last line restores it.
void TextDrawEffects(PwlWindow* w, int h, int v, const char* text, std::int32_t length, const Effects& e,
                     bool filled) {
    std::string t = TextEffectCopy(e, text, length);
    if (t.empty()) return;
    std::int32_t H = Height(w);
    std::int32_t d1 = 0, d2 = 0;
    FontStyle copy = e.font;
    if (e.shadow) {
        std::uint32_t shadow = kGrey;
        if (e.font.opaque) Plain(w, h, v, t);
        // The shadow must stand out from the text and from a background that is painted. Grey
        // gives way to light grey when either of them is grey, and to black when one of them is
        // light grey as well.
        if ((e.font.foreColour & 0xFFFFFF) == kGrey ||
            ((e.font.backColour & 0xFFFFFF) == kGrey && (e.font.opaque || e.halo)))
            shadow =
                ((e.font.backColour & 0xFFFFFF) == kLightGrey || (e.font.foreColour & 0xFFFFFF) == kLightGrey)
                    ? kBlack
                    : kLightGrey;
        copy.foreColour = shadow;
        FontSelectEx(w, &copy, e.angle);
        // The halo covers twice its width, so the shadow is pushed out by that much more. With a
        // height of 100, a halo width of 2 and a shadow offset of 5, the shadow is 9 from (h, v)
        // and the text 2.
        std::int32_t o = e.halo ? 2 * TextHaloWidth(w, H) : 0;
        o += TextShadowOffset(w, H);
        Plain(w, h + o, v + o, t);
    }
    if (e.halo) {
        copy = e.font;
        copy.foreColour = e.font.backColour;
        FontSelectEx(w, &copy, e.angle);
        std::int32_t width = 0, step = 1;
        TextHaloStep(w, &e.font, H, &width, &step);
        // Draws the text over a grid from h to h + 2 * width, and the same in y. The min makes the
        // last position fall on the far edge even when step does not divide the distance. A step
        // equal to the width gives 3 by 3 positions, of which the centre is left to the text
        // itself. The step must be at least 1 or the loop would not end.
        for (int x = h;; x = std::min(x + step, h + 2 * width)) {
            for (int y = v;; y = std::min(y + step, v + 2 * width)) {
                if (x != h + width || y != v + width) Plain(w, x, y, t);
                if (y >= v + 2 * width) break;
            }
            if (x >= h + 2 * width) break;
        }
    }
    if (e.shadow || e.halo) {
        FontStyle own = e.font;
        // The text goes on top without its background, which would otherwise cover the shadow
        // already drawn.
        if (e.shadow && e.font.opaque) own.opaque = 0;
        FontSelectEx(w, &own, e.angle);
        if (e.halo) d1 = d2 = TextHaloWidth(w, H);
    }
    if (filled)
        TextDrawFilled(w, e.font.foreColour, h + d1, v + d2, t);
    else
        Plain(w, h + d1, v + d2, t);
    // FontSelectEx has stored the last layer's record as the surface's font. Without this the next
    // call would read that one as the caller's.
    if (e.shadow || e.halo) FontSelectEx(w, &e.font, e.angle);
}

}  // namespace

// The output is cleared first and at most size - 1 bytes are written, so it is always terminated.
// It never ends in an added blank: "abc" with a size of 4 gives "a b", and with 3 just "a".
std::int32_t TextSpaceOut(char* out, const char* text, std::int32_t count, std::int32_t size) {
    if (size <= 0) return 0;
    std::memset(out, 0, static_cast<std::size_t>(size));
    std::int32_t n = count < 0 ? static_cast<std::int32_t>(std::strlen(text)) : count;
    std::int32_t written = 0;
    for (std::int32_t i = 0; i < n && text[i]; ++i) {
        if (written + 1 > size - 1) break;
        out[written++] = text[i];
        // A blank only with room for it and the character after it.
        if (i + 1 < n && text[i + 1]) {
            if (written + 2 > size - 1) break;
            out[written++] = ' ';
        }
    }
    return written;
}

// A twentieth of the height, cut to whole pixels, but at least one screen pixel on the device: a
// height of 50 gives 2.
std::int32_t TextShadowOffset(PwlWindow* w, std::int32_t height) {
    return std::max(static_cast<std::int32_t>(0.05 * height), OutputMinPixels(w, 1));
}

std::int32_t TextHaloWidth(PwlWindow* w, std::int32_t height) {
    std::int32_t width = static_cast<std::int32_t>(0.04 * height);
    // Four hundredths of the height, held between one and two screen pixels as the device scales
    // them.
    return std::clamp(width, OutputMinPixels(w, 1), OutputMinPixels(w, 2));
}

void TextHaloStep(PwlWindow* w, const FontStyle* font, std::int32_t height, std::int32_t* width,
                  std::int32_t* step) {
    *width = TextHaloWidth(w, height);
    // An installed outline face keeps its shape at any offset, so the halo
    // needs no more positions than its width.
    if (*width <= 1 || FontIsInstalled(font->faceName)) {
        *step = *width;
        return;
    }
    *step = 1;
    if (*width > 3)
        while (*width / *step > 3) ++*step;
}

std::int32_t TextWidthWithEffects(PwlWindow* w, const char* text, std::int32_t length) {
    Effects e = Current(w);
    if (!e.any()) return DrawDev()->textWidth(w, text, length);
    // Measures the same altered copy that TextDrawEffects draws, then adds the same shadow and
    // halo distances, so that layout and drawing agree. A change to one needs the same change in
    // the other.
    std::string t = TextEffectCopy(e, text, length);
    if (t.empty()) return 0;
    std::int32_t H = Height(w);
    std::int32_t width = DrawDev()->textWidth(w, t.data(), static_cast<std::int32_t>(t.size()));
    if (e.shadow) width += TextShadowOffset(w, H);
    if (e.halo) width += 2 * TextHaloWidth(w, H);
    return width;
}

void TextMetricsWithEffects(PwlWindow* w, std::int32_t* leading, std::int32_t* ascent,
                            std::int32_t* descent) {
    std::int32_t l = 0, a = 0, d = 0;
    DrawDev()->fontMetrics(w, &l, &a, &d);
    Effects e = Current(w);
    if (e.any()) {
        // Taken before the halo enlarges the ascent and descent, so the shadow offset matches the
        // one used in drawing. With 80 and 20, a halo of 2 and a shadow of 5, the result is 82 and
        // 27.
        std::int32_t H = a + d;
        if (e.halo) {
            a += TextHaloWidth(w, H);
            d += TextHaloWidth(w, H);
        }
        if (e.shadow) d += TextShadowOffset(w, H);
    }
    if (leading) *leading = l;
    if (ascent) *ascent = a;
    if (descent) *descent = d;
}

void TextDrawWithEffects(PwlWindow* w, int h, int v, const char* text, std::int32_t length) {
    Effects e = Current(w);
    if (e.any())
        TextDrawEffects(w, h, v, text, length, e, false);
    else
        DrawDev()->text(w, h, v, text, length);
}

// Differs from TextDrawWithEffects in that the letters, though not their shadow or halo, go
// through TextDrawFilled.
void TextOutStyled(PwlWindow* w, int h, int v, char character) {
    Effects e = Current(w);
    if (e.any())
        TextDrawEffects(w, h, v, &character, 1, e, true);
    else
        TextDrawFilled(w, e.font.foreColour, h, v, std::string(1, character));
}
