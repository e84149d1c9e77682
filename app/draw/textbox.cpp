/*
 * Breaks text into lines that fit a width in pixels and draws them into rectangles, along with a
 * few small conversions. There are two ways to break: DrawTextBoxLines cuts after any character
 * through TextFitPrefix, and DrawTextParagraph wraps at blanks through WrapTextLine. Both measure
 * with the surface's current font, so the font has to be selected before any width is taken, and
 * it stays selected afterwards. Characters of one or two bytes are stepped over whole.
 */
#include "draw/textbox.h"

#include <algorithm>
#include <cstring>

#include "core/strings.h"
#include "draw/drawdev.h"
#include "draw/text.h"
#include "geometry/drawsvc.h"

namespace {

// A lead byte right before the terminator counts as one byte, so that no walk steps past the end
// of the text.
std::int32_t CharBytes(const char* p) {
    return StrIsLeadByte(p) && p[1] ? 2 : 1;
}

// The longest prefix that fits, or one character when none does.
std::int32_t LineBytes(PwlWindow* w, const char* text, std::int32_t width) {
    std::int32_t bytes = 0, pixels = 0;
    // Taking one character even when it is too wide keeps the loops of DrawTextBoxLines moving.
    // The result is 0 only for an empty text.
    if (!TextFitPrefix(text, width, w, &bytes, &pixels)) bytes = *text ? CharBytes(text) : 0;
    return bytes;
}

}  // namespace

// 0x00112233 becomes 0x00332211.
void ColourRgbSwap(std::uint32_t c, std::uint32_t* out) {
    *out = ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

void PwlRectFromRect(const IntRect* r, PwlRect* out) {
    *out = PwlRect{static_cast<std::int16_t>(r->y1), static_cast<std::int16_t>(r->x1),
                   static_cast<std::int16_t>(r->y2), static_cast<std::int16_t>(r->x2)};
}

void ScreenPixelsPerInch(std::int16_t* x, std::int16_t* y) {
    std::int16_t r = static_cast<std::int16_t>(PenDeviceResolution());
    if (x) *x = r;
    if (y) *y = r;
}

Flag16 TextFitPrefix(const char* text, std::int32_t width, PwlWindow* w, std::int32_t* bytes,
                     std::int32_t* pixels) {
    std::int32_t best = 0, bestPx = 0;
    for (const char* p = text; p && *p;) {
        std::int32_t n = static_cast<std::int32_t>(p - text) + CharBytes(p);
        // Measures the whole prefix each time instead of adding up characters, because a shadow or
        // halo widens a text once and not once per character. A width equal to the limit still
        // fits.
        std::int32_t px = DrawTextWidth(w, text, n);
        if (px > width) break;
        best = n;
        bestPx = px;
        p = text + n;
    }
    if (bytes) *bytes = best;
    if (pixels) *pixels = bestPx;
    return best > 0 ? 1 : 0;
}

void DrawTextBoxLines(PwlWindow* w, const PwlRect* rect, const FontStyle* font, const char* text,
                      int centre) {
    const DrawDevice* d = DrawDev();
    std::int16_t oldClip[4], r4[4] = {rect->top, rect->left, rect->bottom, rect->right};
    d->getClip(w, oldClip);
    d->setClip(w, r4);
    FontSelect(w, font);
    std::int32_t leading = 0, ascent = 0, descent = 0;
    DrawFontMetrics(w, &leading, &ascent, &descent);
    std::int32_t lineHeight = leading + ascent + descent;
    std::int32_t width = rect->right - rect->left;
    std::int32_t top = rect->top;
    if (centre && lineHeight > 0) {
        std::int32_t lines = 0;
        // A trial run with the same breaks as the drawing loop, only to count lines. Three lines
        // of 20 in a box 100 high start 20 below its top; a text too tall for the box starts at
        // the top.
        for (const char* p = text; p && *p; ++lines) {
            std::int32_t n = LineBytes(w, p, width);
            if (n <= 0) break;
            p += n;
        }
        std::int32_t room = rect->bottom - rect->top;
        if (lines * lineHeight <= room) top += (room - lines * lineHeight) / 2;
    }
    for (const char* p = text; p && *p && top < rect->bottom;) {
        std::int32_t n = LineBytes(w, p, width);
        if (n <= 0) break;
        std::int32_t h = rect->left;
        if (centre) h += (width - DrawTextWidth(w, p, n)) / 2;
        DrawTextAt(w, h, top + ascent, p, n);
        p += n;
        top += lineHeight;
        // Without a positive line height `top` would not advance, so one line is all that is
        // drawn.
        if (lineHeight <= 0) break;
    }
    d->setClip(w, oldClip);
}

const char* WrapTextLine(PwlWindow* w, std::int32_t width, const FontStyle* font, const char* text, char* out,
                         std::int32_t size) {
    FontSelect(w, font);
    if (size > 0) out[0] = 0;
    if (!text) return text;
    std::int32_t limit = size - 2;
    std::int32_t candidate = 0;
    bool blankPassed = false;
    for (std::int32_t i = 0; i < limit && text[i] && text[i] != '\r' && text[i] != '\n';) {
        std::int32_t next = i + CharBytes(text + i);
        // Checks the end of the character, not its start, so a two-byte character is never split
        // by the buffer's limit.
        if (next > limit || DrawTextWidth(w, text, next) > width) break;
        if (text[i] == ' ') blankPassed = true;
        char after = text[next];
        // Up to the first blank any character may end the line, so a long first word is broken.
        // After it only the end of a word may: if "one two th" of "one two three" fits, the line
        // is "one two".
        if (!blankPassed || after == ' ' || after == '\r' || after == '\n' || after == 0) candidate = next;
        i = next;
    }
    if (candidate > size - 1) candidate = size - 1;
    if (size > 0) {
        std::memcpy(out, text, static_cast<std::size_t>(candidate));
        out[candidate] = 0;
    }
    const char* rest = text + candidate;
    // Takes one line end only, so a second one makes an empty line on the next call. Blanks at the
    // break are dropped.
    if (*rest == '\r') ++rest;
    if (*rest == '\n') ++rest;
    while (*rest == ' ') ++rest;
    return rest;
}

// Moves the caller's rectangle down line by line and does not stop at its bottom. The buffer
// limits a line to 254 bytes, whatever the width.
void DrawTextParagraph(PwlWindow* w, PwlRect* rect, const FontStyle* font, const char* text) {
    FontSelect(w, font);
    std::int32_t leading = 0, ascent = 0, descent = 0;
    DrawFontMetrics(w, &leading, &ascent, &descent);
    std::int32_t lineHeight = leading + ascent + descent;
    char line[256];
    const char* p = text;
    for (int guard = 0; p && *p && guard < 10000; ++guard) {
        const char* rest = WrapTextLine(w, rect->right - rect->left, font, p, line, sizeof line);
        DrawTextAt(w, rect->left, rect->top + ascent, line, static_cast<std::int32_t>(std::strlen(line)));
        rect->top = static_cast<std::int16_t>(rect->top + lineHeight);
        if (rest == p) {
            // Nothing fitted: one character goes on the line so the text ends.
            rest = p + CharBytes(p);
        }
        p = rest;
    }
}
