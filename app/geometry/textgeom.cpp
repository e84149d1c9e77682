/*
 * Computes the geometry of text objects and rewrites their strings. The box routines turn four
 * corners about a fixed one, RectRotateCorners for y growing downward and TextObjRotateBox for y
 * growing upward, so their sine terms have opposite signs. The string routines work on
 * zero-terminated text, except the handle copy, which takes a length.
 */
#include "geometry/textgeom.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/memory.h"
#include "core/strings.h"
#include "geometry/mapobject.h"

void RectRotateCorners(const DRect* r, int angle, DPoint c[4]) {
    // Tenths of a degree become radians here. At 900, a box 4 wide and 2 high at (0, 0) gets the
    // corners (0, 0), (0, -4), (2, -4) and (2, 0).
    const double t = angle / 10.0 * M_PI / 180.0;
    const double w = r->x2 - r->x1, h = r->y2 - r->y1;
    const double cs = std::cos(t), sn = std::sin(t);
    c[0] = DPoint{r->x1, r->y1};
    c[1] = DPoint{r->x1 + w * cs, r->y1 - w * sn};
    c[2] = DPoint{c[1].x + h * sn, c[1].y + h * cs};
    c[3] = DPoint{r->x1 + h * sn, r->y1 + h * cs};
}

void RectRotateBounds(DRect* r, int angle) {
    DPoint c[4];
    RectRotateCorners(r, angle, c);
    DRect out{c[0].x, c[0].y, c[0].x, c[0].y};
    for (const DPoint& p : c) {
        out.x1 = std::min(out.x1, p.x);
        out.y1 = std::min(out.y1, p.y);
        out.x2 = std::max(out.x2, p.x);
        out.y2 = std::max(out.y2, p.y);
    }
    *r = out;
}

double TextBlockHeight(int lines, double h, int spacing) {
    // No lines give height 0, and one line gives h at any spacing. Spacing adds only between
    // lines: three lines of height 10 take 30, 40 or 50 for codes 0, 1 and 2.
    if (lines <= 1) return h * (lines < 1 ? 0 : 1);
    switch (spacing) {
        case 1:
            return (1.5 * lines - 0.5) * h;
        case 2:
            return (2.0 * lines - 1) * h;
        default:
            return lines * h;
    }
}

double TextLineHeightOfBlock(int lines, double block, int spacing) {
    const double units = TextBlockHeight(lines, 1, spacing);
    // With no lines there are no units to divide by, so the block height comes back unchanged.
    return units > 0 ? block / units : block;
}

std::int32_t StrLfToCrLfHandle(MemHandle* handle, const char* text, std::int32_t n, char** out) {
    if (out) *out = nullptr;
    if (!handle || !text || n < 0) return 0;
    std::int32_t feeds = 0;
    for (std::int32_t i = 0; i < n; ++i)
        if (text[i] == '\n') ++feeds;
    char* p = nullptr;
    // Room for each added carriage return and the final zero: "a\nb" needs 3 + 1 + 1 bytes and
    // returns 4.
    if (!AllocHandle(static_cast<std::uint32_t>(n + feeds + 1), handle, &p)) return 0;
    std::int32_t k = 0;
    for (std::int32_t i = 0; i < n; ++i) {
        if (text[i] == '\n') p[k++] = '\r';
        p[k++] = text[i];
    }
    p[k] = 0;
    if (out) *out = p;
    return k;
}

std::int32_t StrRemoveCR(char* text) {
    if (!text) return 0;
    char* w = text;
    for (const char* r = text; *r; ++r) {
        if (r[0] == '\r' && r[1] == '\n') continue;
        *w++ = *r;
    }
    *w = 0;
    return static_cast<std::int32_t>(w - text);
}

void StrReplaceChar(char* text, int from, int to) {
    if (!text) return;
    // Stepping by whole characters keeps a trail byte that equals the searched value from being
    // replaced.
    for (char* p = text; *p; p = const_cast<char*>(StrNextChar(p)))
        if (!StrIsLeadByte(p) && static_cast<unsigned char>(*p) == static_cast<unsigned char>(from))
            *p = static_cast<char>(to);
}

std::int16_t PlacementToJustification(std::int16_t placement) {
    switch (placement) {
        case 1:
        case 4:
        case 6:
            return 2;
        case 3:
        case 5:
        case 8:
            return 0;
        default:
            return 1;
    }
}

// Corners of the text box turned by the angle about its lower left corner.
void TextObjRotateBox(MapObject* o) {
    ObjTextVariant& t = o->u.text;
    IntPoint c[4];
    RectCorners(&t.box, c);
    if (t.angle != 0) {
        const double a = t.angle * M_PI / 1800.0, ca = std::cos(a), sa = std::sin(a);
        const double ox = t.box.x1, oy = t.box.y1;
        for (IntPoint& p : c) {
            const double dx = p.x - ox, dy = p.y - oy;
            p = IntPoint{ClampToCoord(ox + dx * ca - dy * sa), ClampToCoord(oy + dx * sa + dy * ca)};
        }
    }
    std::memcpy(t.rotated, c, sizeof c);
}
