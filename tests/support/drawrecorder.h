/*
 * Building a recorder fills a table of captureless functions and hands it to DrawSetDevice();
 * those functions find their way back through the static current(), so they work only while a
 * recorder is alive. Calls that would draw pass through rec(), which appends a DrawCall stamped
 * with the pen, brush and clip of that moment. Setting the pen, brush, colours or clip changes the
 * recorder's fields and leaves no call behind, while a font choice is recorded. A test draws, then
 * reads `calls` or asks of() for one kind.
 */
#pragma once
// A drawing device that records every call with its points instead of
// drawing, and keeps the pen, brush and clip the drawing layer sets, so that
// tests see exactly what would reach the window layer.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "draw/drawdev.h"

struct PwlWindow;

// The window the recorded calls name: none, since nothing reaches a window.
inline PwlWindow* const kWin = nullptr;

// What a call fills depends on `op`: `points` for polylines and polygons, `rect` for shapes with a
// frame, `a` to `d` for loose numbers in the order the device function took them, `text` for a
// string or a font face. The rest keep their defaults.
struct DrawCall {
    std::string op;
    std::vector<std::uint32_t> points;  // {v, h} words
    std::int16_t rect[4] = {0, 0, 0, 0};
    int a = 0, b = 0, c = 0, d = 0;
    DrawDevPen pen{};
    DrawDevBrush brush{};
    std::string text;
    std::int16_t clip[4] = {0, 0, 0, 0};

    // The casts to 16 bits bring back the sign: the word 0x000AFFFF reads as h 10, v -1. `i` must
    // be below points.size(); nothing checks it.
    int h(std::size_t i) const { return static_cast<std::int16_t>(points[i] >> 16); }
    int v(std::size_t i) const { return static_cast<std::int16_t>(points[i] & 0xFFFF); }
};

// One recorder at a time: a second takes over current(), and its end leaves no device installed,
// not the first one again.
struct DrawRecorder {
    // A static inside the function gives every source that includes this header the same pointer.
    static DrawRecorder*& current() {
        static DrawRecorder* r = nullptr;
        return r;
    }
    std::vector<DrawCall> calls;
    DrawDevPen pen{1, 2, 0, 0};
    DrawDevBrush brush{2, 0xFFFFFF};
    std::uint32_t fore = 0, back = 0xFFFFFF;
    int opaque = 0;
    std::int32_t patternsTransparent = 0;
    // Top, left, bottom, right. It equals the rectangle that a null clip restores below, so keep
    // the two alike.
    std::int16_t clip[4] = {0, 0, 30000, 30000};
    std::vector<std::string> families = {"DejaVu Sans", "Liberation Sans", "Liberation Serif",
                                         "Liberation Mono"};
    // Fixed metrics make measured text the same on every machine: three bytes are 21 wide whatever
    // the font.
    int charWidth = 7, ascent = 10, descent = 3, leading = 1;
    DrawDevice device{};

    DrawRecorder() {
        // The entries are matched to DrawDevice's members by position alone, so their order must
        // follow its declaration. None may capture, or it would not convert to a plain function
        // pointer.
        device = DrawDevice{
            [](PwlWindow*, std::int16_t h, std::int16_t v) { rec("moveTo", nullptr, 0).a = h, last().b = v; },
            [](PwlWindow*, std::int16_t h, std::int16_t v) { rec("lineTo", nullptr, 0).a = h, last().b = v; },
            [](PwlWindow*, const std::uint32_t* p, std::int32_t n) { rec("polyline", p, n); },
            [](PwlWindow*, const std::uint32_t* p, std::int32_t n) { rec("polygon", p, n); },
            [](PwlWindow*, const std::int16_t r[4]) { rect(rec("rectangle", nullptr, 0), r); },
            [](PwlWindow*, const std::int16_t r[4]) { rect(rec("oval", nullptr, 0), r); },
            [](PwlWindow*, const std::int16_t r[4], int sh, int sv, int eh, int ev) {
                // The reference points into `calls` and holds only until the next rec() makes the
                // vector grow.
                DrawCall& c = rec("arc", nullptr, 0);
                rect(c, r);
                c.a = sh, c.b = sv, c.c = eh, c.d = ev;
            },
            [](PwlWindow*, const std::int16_t r[4], int sh, int sv, int eh, int ev) {
                DrawCall& c = rec("pie", nullptr, 0);
                rect(c, r);
                c.a = sh, c.b = sv, c.c = eh, c.d = ev;
            },
            [](PwlWindow*, const std::int16_t r[4], int cw, int ch) {
                DrawCall& c = rec("roundRect", nullptr, 0);
                rect(c, r);
                c.a = cw, c.b = ch;
            },
            [](PwlWindow*, int h, int v, const char* t, std::int32_t n) {
                DrawCall& c = rec("text", nullptr, 0);
                c.a = h, c.b = v;
                // The length comes from `n`, so the text needs no terminating zero.
                c.text.assign(t, static_cast<std::size_t>(n));
            },
            [](PwlWindow*, std::int32_t* l, std::int32_t* a, std::int32_t* d) {
                if (l) *l = self().leading;
                if (a) *a = self().ascent;
                if (d) *d = self().descent;
            },
            [](PwlWindow*, const char*, std::int32_t n) -> std::int32_t { return n * self().charWidth; },
            [](PwlWindow*, DrawDevPen* o) { *o = self().pen; },
            [](PwlWindow*, const DrawDevPen* p) { self().pen = *p; },
            [](PwlWindow*, DrawDevBrush* o) { *o = self().brush; },
            [](PwlWindow*, const DrawDevBrush* b) { self().brush = *b; },
            [](PwlWindow*, std::uint32_t f, std::uint32_t b, int o) {
                // The colours are not stamped on a DrawCall; a test reads them from the recorder
                // itself.
                self().fore = f, self().back = b, self().opaque = o;
            },
            [](PwlWindow*, std::uint32_t* f, std::uint32_t* b, int* o) {
                if (f) *f = self().fore;
                if (b) *b = self().back;
                if (o) *o = self().opaque;
            },
            [](PwlWindow*, std::int32_t) {},
            [](PwlWindow*, const DrawLogFont* lf) { rec("font", nullptr, 0).text = lf->face; },
            [](PwlWindow*, std::int16_t r[4]) { std::memcpy(r, self().clip, sizeof self().clip); },
            [](PwlWindow*, const std::int16_t r[4]) {
                // A null rectangle means no clipping.
                static const std::int16_t whole[4] = {0, 0, 30000, 30000};
                std::memcpy(self().clip, r ? r : whole, sizeof self().clip);
            },
            [](PwlWindow*) -> std::int32_t { return 1; },
            [](PwlWindow*, std::int32_t) {},
            [](void (*each)(const char*, int, void*), void* ctx) {
                for (const std::string& f : self().families) each(f.c_str(), 4, ctx);
            },
            [](PwlWindow*, int x, int y, int w, int h, const std::uint32_t*, int, int, int sx, int sy, int sw,
               int sh) {
                DrawCall& c = rec("stretch", nullptr, 0);
                // The position and size become top, left, bottom, right: x 5, y 20, w 30, h 10 is
                // stored as {20, 5, 30, 35}. The source part goes to `a` to `d`, and the pixels
                // are not kept.
                c.rect[0] = static_cast<std::int16_t>(y), c.rect[1] = static_cast<std::int16_t>(x);
                c.rect[2] = static_cast<std::int16_t>(y + h), c.rect[3] = static_cast<std::int16_t>(x + w);
                c.a = sx, c.b = sy, c.c = sw, c.d = sh;
                return 1;
            },
            [](PwlWindow*, std::uint32_t c) { return c & 0xFFFFFF; },
            [](std::int32_t t) { self().patternsTransparent = t; },
            []() -> std::int32_t { return self().patternsTransparent; },
        };
        // Set before the device is installed, so that no device function can run without a
        // recorder to find.
        current() = this;
        DrawSetDevice(&device);
    }
    ~DrawRecorder() {
        // The reverse order of the constructor: the device goes first, while self() still works.
        DrawSetDevice(nullptr);
        current() = nullptr;
    }
    // A copy's destructor would remove the device and clear current() under the original.
    DrawRecorder(const DrawRecorder&) = delete;
    DrawRecorder& operator=(const DrawRecorder&) = delete;

    static DrawRecorder& self() { return *current(); }
    static DrawCall& last() { return self().calls.back(); }
    // The state is copied, so later pen, brush or clip changes leave earlier calls as they were. A
    // null `p` or an `n` of 0 or less records no points.
    static DrawCall& rec(const char* op, const std::uint32_t* p, std::int32_t n) {
        DrawCall c;
        c.op = op;
        if (p && n > 0) c.points.assign(p, p + n);
        c.pen = self().pen;
        c.brush = self().brush;
        std::memcpy(c.clip, self().clip, sizeof c.clip);
        self().calls.push_back(c);
        return self().calls.back();
    }
    static void rect(DrawCall& c, const std::int16_t r[4]) { std::memcpy(c.rect, r, sizeof c.rect); }

    // Copies in the order they were recorded, which stay good after clear().
    std::vector<DrawCall> of(const std::string& op) const {
        std::vector<DrawCall> out;
        for (const DrawCall& c : calls)
            if (c.op == op) out.push_back(c);
        return out;
    }
    // Forgets the calls only; pen, brush, colours and clip carry on into the next drawing.
    void clear() { calls.clear(); }
};

// Packs a point as DrawCall::h() and v() unpack it. Going through 16 unsigned bits keeps a
// negative v from spilling its sign into h: VH(10, -1) is 0x000AFFFF.
inline std::uint32_t VH(int h, int v) {
    return static_cast<std::uint32_t>(static_cast<std::uint16_t>(v)) |
           (static_cast<std::uint32_t>(static_cast<std::uint16_t>(h)) << 16);
}
