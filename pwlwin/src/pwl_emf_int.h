#pragma once
// Shared by the metafile codecs: little-endian byte output, the drawing
// state as a display list's state record holds it, and the builder that
// readers make display lists with.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/native/native_pict.h"

namespace pwlmeta {

// The raster operation that inverts the destination.
constexpr uint32_t kDstInvert = 0x00550009u;

struct ByteOut {
    std::vector<uint8_t> b;
    void u8(uint32_t v) { b.push_back(static_cast<uint8_t>(v & 255)); }
    void u16(uint32_t v) {
        u8(v);
        u8(v >> 8);
    }
    void u32(uint32_t v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    }
    void i32(int32_t v) { u32(static_cast<uint32_t>(v)); }
    void put32(size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>((v >> (8 * i)) & 255);
    }
    void put16(size_t at, uint32_t v) {
        b[at] = static_cast<uint8_t>(v & 255);
        b[at + 1] = static_cast<uint8_t>((v >> 8) & 255);
    }
};

inline uint32_t rd32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
inline int32_t rdi32(const uint8_t* p) {
    return static_cast<int32_t>(rd32(p));
}
inline uint16_t rd16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
inline int16_t rdi16(const uint8_t* p) {
    return static_cast<int16_t>(rd16(p));
}

// A byte of the system character set and UTF-16, both ways; a byte without a
// character stands for itself so that every byte comes back.
uint16_t sysByteToUnicode(uint8_t c);
uint8_t unicodeToSysByte(uint16_t u);

// The drawing state of a state record.
struct State {
    int32_t penStyle = 0, penWidth = 1, penColor = 0;
    int32_t brushKind = 0, brushHatch = 0, brushColor = 0xFFFFFF;
    int32_t rop2 = 13, bkOpaque = 1, bk = 0xFFFFFF, text = 0;
    int32_t bx = 0, by = 0;
    int32_t fontFlag = 0;
    std::array<int32_t, 15> lf{};

    bool samePen(const State& o) const {
        return penStyle == o.penStyle && penWidth == o.penWidth && penColor == o.penColor;
    }
    bool sameBrush(const State& o) const {
        return brushKind == o.brushKind && brushHatch == o.brushHatch && brushColor == o.brushColor;
    }
    bool sameFont(const State& o) const { return fontFlag == o.fontFlag && lf == o.lf; }
    void fromWords(const int32_t* a) {
        penStyle = a[0], penWidth = a[1], penColor = a[2];
        brushKind = a[3], brushHatch = a[4], brushColor = a[5];
        rop2 = a[6], bkOpaque = a[7], bk = a[8], text = a[9], bx = a[10], by = a[11], fontFlag = a[12];
        std::copy(a + 13, a + 28, lf.begin());
    }
    void toWords(std::vector<int32_t>* w) const {
        int32_t head[13] = {penStyle, penWidth, penColor, brushKind, brushHatch, brushColor, rop2,
                            bkOpaque, bk,       text,     bx,        by,         fontFlag};
        w->insert(w->end(), head, head + 13);
        w->insert(w->end(), lf.begin(), lf.end());
    }
    // The logical font's bytes (the native 60-byte form).
    void lfBytes(uint8_t out[60]) const { std::memcpy(out, lf.data(), 60); }
    void setLfBytes(const uint8_t in[60]) { std::memcpy(lf.data(), in, 60); }
};

// The state a reader starts from, for a frame whose top-left is (l, t).
inline State initialState(int32_t l, int32_t t) {
    State s;
    s.bx = l;
    s.by = t;
    return s;
}

// Builds a display list. Clip resets and mapping changes are held back until
// another record comes, so that a reset followed by a rectangle is one clip
// and the records of one mapping change make one mapping record.
struct ListBuilder {
    std::vector<int32_t> w;
    State st;
    bool hasClip = false;
    int32_t clip[4] = {0, 0, 0, 0};
    bool clipPending = false;
    int32_t map[8] = {0, 0, 1, 1, 0, 0, 1, 1};
    int32_t emittedMap[8] = {0, 0, 1, 1, 0, 0, 1, 1};
    bool mapPending = false;

    void begin(int32_t l, int32_t t, int32_t r, int32_t b) {
        w = {kPictMagic, 0, l, t, r, b};
        st = initialState(l, t);
    }
    void rec(int32_t op, const std::vector<int32_t>& payload) {
        w.push_back(op);
        w.push_back(static_cast<int32_t>(payload.size() + 2));
        w.insert(w.end(), payload.begin(), payload.end());
    }
    void flush() {
        if (mapPending) {
            mapPending = false;
            if (!std::equal(map, map + 8, emittedMap) && map[2] && map[3] && map[6] && map[7]) {
                rec(kOpMapping, std::vector<int32_t>(map, map + 8));
                std::copy(map, map + 8, emittedMap);
            }
        }
        if (clipPending) {
            clipPending = false;
            emitClip();
        }
    }
    void emitClip() {
        if (hasClip)
            rec(kOpClip, {1, clip[0], clip[1], clip[2], clip[3]});
        else
            rec(kOpClip, {0, 0, 0, 0, 0});
    }
    // A clip reset waits for a rectangle that may follow it.
    void clipReset() {
        flush();
        hasClip = false;
        clipPending = true;
    }
    void clipIntersect(int32_t l, int32_t t, int32_t r, int32_t b) {
        bool had = hasClip;
        clipPending = false;
        if (mapPending) flush();
        if (had) {
            l = std::max(l, clip[0]), t = std::max(t, clip[1]);
            r = std::min(r, clip[2]), b = std::min(b, clip[3]);
            if (r < l) r = l;
            if (b < t) b = t;
        }
        hasClip = true;
        clip[0] = l, clip[1] = t, clip[2] = r, clip[3] = b;
        emitClip();
    }
    void setClip(bool on, const int32_t* c) {
        flush();
        if (on == hasClip && (!on || std::equal(c, c + 4, clip))) return;
        hasClip = on;
        if (on) std::copy(c, c + 4, clip);
        emitClip();
    }
    void mapping(const int32_t m[8]) {
        std::copy(m, m + 8, map);
        if (clipPending) flush();
        mapPending = true;
    }
    void draw(int32_t op, const std::vector<int32_t>& payload) {
        flush();
        std::vector<int32_t> s;
        st.toWords(&s);
        rec(kOpState, s);
        rec(op, payload);
    }
    void plain(int32_t op, const std::vector<int32_t>& payload) {
        flush();
        rec(op, payload);
    }
    std::vector<int32_t> finish() {
        flush();
        w[1] = static_cast<int32_t>(w.size());
        return std::move(w);
    }
};

// A device-independent bitmap read into 0x00RRGGBB pixels, rows top-down,
// every step-th pixel when larger than a record may hold. Checked against
// the sizes it is given; false when it does not fit them.
bool readDib(const uint8_t* info, size_t infoSize, const uint8_t* bits, size_t bitsSize, int32_t sx,
             int32_t sy, int32_t sw, int32_t sh, int32_t* outW, int32_t* outH, std::vector<int32_t>* pixels);
// A 24-bit bottom-up DIB of pixels (40-byte header first).
void putDib(ByteOut* o, const int32_t* pixels, int32_t width, int32_t height);

}  // namespace pwlmeta
