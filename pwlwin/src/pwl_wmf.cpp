// Windows metafiles: our display lists written as 16-bit metafile records and
// read back from them, with or without the placeable header. A clip is taken
// off again by restoring the state saved before it, the only way the format has.
#include <cmath>

#include "pwlwin/src/pwl_emf.h"
#include "pwlwin/src/pwl_emf_int.h"

using namespace pwlmeta;

namespace {

// Function numbers, which sit in the third 16-bit word of a record, after its 32-bit size. The
// encoder writes part of this set; the reader also takes forms it never writes, such as
// META_POLYPOLYGON, META_EXTTEXTOUT and the two DIB blits.
enum : uint16_t {
    META_EOF = 0x0000,
    META_SAVEDC = 0x001E,
    META_SETBKMODE = 0x0102,
    META_SETMAPMODE = 0x0103,
    META_SETROP2 = 0x0104,
    META_RESTOREDC = 0x0127,
    META_SELECTOBJECT = 0x012D,
    META_SETTEXTALIGN = 0x012E,
    META_DELETEOBJECT = 0x01F0,
    META_SETBKCOLOR = 0x0201,
    META_SETTEXTCOLOR = 0x0209,
    META_SETWINDOWORG = 0x020B,
    META_SETWINDOWEXT = 0x020C,
    META_LINETO = 0x0213,
    META_MOVETO = 0x0214,
    META_CREATEPENINDIRECT = 0x02FA,
    META_CREATEFONTINDIRECT = 0x02FB,
    META_CREATEBRUSHINDIRECT = 0x02FC,
    META_POLYGON = 0x0324,
    META_POLYLINE = 0x0325,
    META_INTERSECTCLIPRECT = 0x0416,
    META_ELLIPSE = 0x0418,
    META_RECTANGLE = 0x041B,
    META_TEXTOUT = 0x0521,
    META_POLYPOLYGON = 0x0538,
    META_ROUNDRECT = 0x061C,
    META_PATBLT = 0x061D,
    META_ARC = 0x0817,
    META_PIE = 0x081A,
    META_EXTTEXTOUT = 0x0A32,
    META_DIBBITBLT = 0x0940,
    META_DIBSTRETCHBLT = 0x0B41,
    META_STRETCHDIB = 0x0F43,
    // Records that make an object, each taking the lowest free slot.
    META_CREATEPALETTE = 0x00F7,
    META_DIBCREATEPATTERNBRUSH = 0x0142,
    META_CREATEPATTERNBRUSH = 0x01F9,
    META_CREATEREGION = 0x06FF,
};

// The encoder writes this operation for kOpFillRect, and the reader turns a META_PATBLT carrying
// it back into one, so a fill survives the round trip.
constexpr uint32_t kPatCopy = 0x00F00021u;

// Saturates instead of wrapping, since a record parameter has 16 bits: 40000 becomes 32767, where
// a plain cast would give -25536 and throw the point to the other side of the drawing.
int16_t c16(int64_t v) {
    return static_cast<int16_t>(std::clamp<int64_t>(v, -32768, 32767));
}

// ---------------------------------------------------------------------------
// Writer.

struct WmfWriter {
    // Output so far. `at` is the offset of the record being written, and there is just one, so
    // records can't be nested: a begin() needs its end() before the next begin().
    ByteOut o;
    size_t at = 0;
    uint32_t maxRecord = 0;
    // Mirrors the object table that a player builds while it reads the records. Creation records
    // carry no index, so this copy must take and free slots in exactly the order the records are
    // written, or later selections name the wrong object.
    std::vector<bool> slots;
    uint16_t maxSlots = 0;
    // The state as last written to the records; state() compares against it to leave out what
    // hasn't changed.
    State cur;
    // Slots of the objects now selected, -1 until the first one has been made.
    int pen = -1, brush = -1, font = -1;
    // True while a META_SAVEDC made for a clip still waits for its META_RESTOREDC.
    bool clipSaved = false;
    // Window origin x and y, then width and height; window() swaps each pair for the record.
    int32_t win[4] = {0, 0, 1, 1};

    // Leaves a zero where the size belongs, because the length isn't known until end() patches it.
    void begin(uint16_t fn) {
        at = o.b.size();
        o.u32(0);
        o.u16(fn);
    }
    // The size counts 16-bit words and includes the size and function fields: a record with one
    // parameter takes 4 + 2 + 2 bytes, so 4 words. An odd byte would be lost in the division, so
    // callers that write bytes pad to an even length first.
    void end() {
        uint32_t words = static_cast<uint32_t>((o.b.size() - at) / 2);
        o.put32(at, words);
        maxRecord = std::max(maxRecord, words);
    }
    // Parameters as 16-bit words in the order given.
    void simple(uint16_t fn, std::initializer_list<int64_t> v) {
        begin(fn);
        for (int64_t x : v) o.u16(static_cast<uint16_t>(c16(x)));
        end();
    }
    // Picks the lowest free slot, the same choice a player makes for a creation record. maxSlots
    // keeps the highest table size reached, which the file header needs so that a player can size
    // its table.
    int take() {
        for (size_t i = 0; i < slots.size(); ++i)
            if (!slots[i]) {
                slots[i] = true;
                return static_cast<int>(i);
            }
        slots.push_back(true);
        maxSlots = static_cast<uint16_t>(std::max<size_t>(maxSlots, slots.size()));
        return static_cast<int>(slots.size() - 1);
    }
    // Deletes the object and frees its slot for the next take(). The replacement has to be
    // selected before this, so that the object being deleted is no longer in use. A negative slot
    // means nothing was made yet and writes no record.
    void release(int slot) {
        if (slot < 0) return;
        simple(META_DELETEOBJECT, {slot});
        slots[static_cast<size_t>(slot)] = false;
    }
    void select(int slot) { simple(META_SELECTOBJECT, {slot}); }
    // Colours need all their 32 bits, so they go around simple(), which would clamp them to 16.
    void u32rec(uint16_t fn, uint32_t v) {
        begin(fn);
        o.u32(v);
        end();
    }
    // Writes the brush and returns its slot without selecting it. The caller owns the slot and
    // must release it, after selecting another brush.
    int makeBrush(int32_t kind, int32_t colour, int32_t hatch) {
        begin(META_CREATEBRUSHINDIRECT);
        o.u16(static_cast<uint32_t>(kind));
        o.u32(static_cast<uint32_t>(colour));
        o.u16(static_cast<uint32_t>(hatch));
        end();
        return take();
    }

    // force: after a restore, every part of the state is written again.
    void state(const State& s, bool force) {
        if (force || !s.samePen(cur) || pen < 0) {
            if (!s.samePen(cur) || pen < 0) {
                begin(META_CREATEPENINDIRECT);
                o.u16(static_cast<uint32_t>(s.penStyle));
                o.u16(static_cast<uint16_t>(c16(s.penWidth)));
                o.u16(0);
                o.u32(static_cast<uint32_t>(s.penColor));
                end();
                int slot = take();
                select(slot);
                release(pen);
                pen = slot;
            } else {
                select(pen);
            }
        }
        if (force || !s.sameBrush(cur) || brush < 0) {
            if (!s.sameBrush(cur) || brush < 0) {
                int slot = makeBrush(s.brushKind, s.brushColor, s.brushHatch);
                select(slot);
                release(brush);
                brush = slot;
            } else {
                select(brush);
            }
        }
        if (force || !s.sameFont(cur) || font < 0) {
            if (!s.sameFont(cur) || font < 0) {
                // The system font is written as the empty logical font.
                uint8_t lf[60] = {};
                if (s.fontFlag) s.lfBytes(lf);
                begin(META_CREATEFONTINDIRECT);
                // The five leading 32-bit fields of the font shrink to 16 bits each, while the 40
                // bytes after them are copied as they are. That gives 10 + 40 bytes of parameters,
                // the layout the reader widens back to 60 bytes.
                for (int i = 0; i < 5; ++i) o.u16(static_cast<uint16_t>(c16(rdi32(lf + 4 * i))));
                for (int i = 20; i < 60; ++i) o.u8(lf[i]);
                end();
                int slot = take();
                select(slot);
                release(font);
                font = slot;
            } else {
                select(font);
            }
        }
        if (force || s.rop2 != cur.rop2) simple(META_SETROP2, {s.rop2});
        // The format uses 2 for an opaque background and 1 for a transparent one; the reader maps
        // 2 back to 1 and anything else to 0.
        if (force || s.bkOpaque != cur.bkOpaque) simple(META_SETBKMODE, {s.bkOpaque ? 2 : 1});
        if (force || s.bk != cur.bk) u32rec(META_SETBKCOLOR, static_cast<uint32_t>(s.bk));
        if (force || s.text != cur.text) u32rec(META_SETTEXTCOLOR, static_cast<uint32_t>(s.text));
        cur = s;
    }
    // Parameters of most records run backwards, so y goes before x and height before width.
    void window() {
        simple(META_SETWINDOWORG, {win[1], win[0]});
        simple(META_SETWINDOWEXT, {win[3], win[2]});
    }
    // `a` holds a count and then x, y pairs. Unlike the other coordinate records, points keep x
    // before y. The count is cut at 32767 and the loop uses the same limit, so that count and
    // coordinates agree.
    void points(uint16_t fn, const int32_t* a) {
        begin(fn);
        o.u16(static_cast<uint32_t>(std::min(a[0], 32767)));
        for (int32_t i = 0; i < 2 * std::min(a[0], 32767); ++i) o.u16(static_cast<uint16_t>(c16(a[1 + i])));
        end();
    }
    // Writes the operation first, then height, width, y and x. Sizes arrive as 64-bit values
    // because callers subtract two 32-bit edges, which could overflow in 32 bits.
    void patblt(uint32_t rop, int64_t x, int64_t y, int64_t w, int64_t h) {
        begin(META_PATBLT);
        o.u32(rop);
        for (int64_t v : {int64_t{h}, int64_t{w}, int64_t{y}, int64_t{x}})
            o.u16(static_cast<uint16_t>(c16(v)));
        end();
    }
};

}  // namespace

// Turns a display list into a metafile and returns 1, or returns 0 for a wrong magic word, a
// length word that differs from `count`, a bad operation length or an unknown operation. `*out` is
// assigned at the very end, so a failure leaves it as it was.
int pwl_wmf_encode(const int32_t* words, size_t count, std::vector<uint8_t>* out) {
    if (!words || !out || count < kPictHeader || words[0] != kPictMagic ||
        words[1] != static_cast<int32_t>(count))
        return 0;
    const int32_t l = words[2], t = words[3], r = words[4], b = words[5];
    WmfWriter w;
    w.cur = initialState(l, t);
    // META_HEADER: totals filled in at the end.
    w.o.u16(1);
    w.o.u16(9);
    w.o.u16(0x0300);
    w.o.u32(0);
    w.o.u16(0);
    w.o.u32(0);
    w.o.u16(0);
    // Subtracts in 64 bits and caps the result, since a list reaching from a large negative edge
    // to a large positive one has a span beyond 32 bits.
    auto span = [](int32_t lo, int32_t hi) {
        return static_cast<int32_t>(std::min<int64_t>(int64_t{hi} - lo, INT32_MAX));
    };
    w.win[0] = l, w.win[1] = t, w.win[2] = span(l, r), w.win[3] = span(t, b);
    // A mapping at the start gives the metafile its window.
    if (count > kPictHeader + 2 && words[kPictHeader] == kOpMapping)
        std::copy(words + kPictHeader + 2, words + kPictHeader + 6, w.win);
    // Mode 8 lets the window extent written next take effect; the reader too uses extents just for
    // modes 7 and 8.
    w.simple(META_SETMAPMODE, {8});
    w.window();
    w.simple(META_SETTEXTALIGN, {0});
    // The state equals `cur` here, but the three slots are still -1, so this creates and selects
    // the first pen, brush and font in slots 0, 1 and 2. No mode or colour record is written, as
    // those compare equal.
    w.state(w.cur, false);
    bool restored = false;
    for (size_t i = kPictHeader; i < count;) {
        // An operation is its code, its length in words counting these two, and then its
        // arguments. A length under 2 would keep the loop from moving on, and one past the end
        // would read beyond the list; both fail the encoding.
        if (count - i < 2 || words[i + 1] < 2 || static_cast<size_t>(words[i + 1]) > count - i) return 0;
        const int32_t* a = words + i + 2;
        switch (words[i]) {
            case kOpState: {
                State s;
                s.fromWords(a);
                s.bx = w.cur.bx, s.by = w.cur.by;  // the format keeps no brush origin
                w.state(s, restored);
                restored = false;
                break;
            }
            case kOpMoveTo:
                // Arguments go out in reverse, here and in the shapes below: the list has x before
                // y, the record y before x.
                w.simple(META_MOVETO, {a[1], a[0]});
                break;
            case kOpLineTo:
                w.simple(META_LINETO, {a[1], a[0]});
                break;
            case kOpPolyline:
                w.points(META_POLYLINE, a);
                break;
            case kOpPolygon:
                w.points(META_POLYGON, a);
                break;
            case kOpRect:
                w.simple(META_RECTANGLE, {a[3], a[2], a[1], a[0]});
                break;
            case kOpEllipse:
                w.simple(META_ELLIPSE, {a[3], a[2], a[1], a[0]});
                break;
            case kOpRoundRect:
                w.simple(META_ROUNDRECT, {a[5], a[4], a[3], a[2], a[1], a[0]});
                break;
            case kOpPie:
            case kOpArc:
                w.simple(words[i] == kOpPie ? META_PIE : META_ARC,
                         {a[7], a[6], a[5], a[4], a[3], a[2], a[1], a[0]});
                break;
            case kOpInvert:
                w.patblt(kDstInvert, a[0], a[1], int64_t{a[2]} - a[0], int64_t{a[3]} - a[1]);
                break;
            // The string is padded to a whole word and its position follows it. Five characters
            // take 5 + 1 bytes, so the record has 2 words of size, 1 of function, 1 of count, 3 of
            // string and 2 of position: 9 in all.
            case kOpText: {
                const int32_t n = std::min(a[2], 32767);
                const auto* bytes = reinterpret_cast<const uint8_t*>(a + 3);
                w.begin(META_TEXTOUT);
                w.o.u16(static_cast<uint32_t>(n));
                for (int32_t k = 0; k < n; ++k) w.o.u8(bytes[k]);
                if (n % 2) w.o.u8(0);
                w.o.u16(static_cast<uint16_t>(c16(a[1])));
                w.o.u16(static_cast<uint16_t>(c16(a[0])));
                w.end();
                break;
            }
            // At most one clip is saved at a time. The old one is undone before the new save,
            // because META_INTERSECTCLIPRECT can just shrink the clip, and a save made too early
            // would keep the old clip in it. A zero in a[0] means no clip, so nothing is saved
            // again.
            case kOpClip:
                if (w.clipSaved) {
                    w.simple(META_RESTOREDC, {-1});
                    w.clipSaved = false;
                    // The restore took back the objects and colours: they are set again.
                    w.state(w.cur, true);
                    // The window origin and extent are part of what the restore takes back, and a
                    // mapping may have changed them since the save.
                    w.window();
                }
                if (a[0]) {
                    w.simple(META_SAVEDC, {});
                    w.simple(META_INTERSECTCLIPRECT, {a[4], a[3], a[2], a[1]});
                    w.clipSaved = true;
                }
                break;
            // The fill carries its own brush, which must not disturb the drawing state. A
            // temporary brush is made and selected, the area filled, the regular brush selected
            // again and the temporary one released. `cur` stays true throughout, so the next
            // state() still compares correctly.
            case kOpFillRect: {
                int slot = w.makeBrush(a[4], a[6], a[5]);
                w.select(slot);
                w.patblt(kPatCopy, a[0], a[1], int64_t{a[2]} - a[0], int64_t{a[3]} - a[1]);
                w.select(w.brush);
                w.release(slot);
                break;
            }
            case kOpBitmap: {
                // Zero in a[7] means there are no pixels: the operation works on the destination
                // alone and fits a META_PATBLT.
                if (!a[7]) {
                    w.patblt(static_cast<uint32_t>(a[6]), a[0], a[1], a[2], a[3]);
                    break;
                }
                w.begin(META_STRETCHDIB);
                w.o.u32(static_cast<uint32_t>(a[6]));
                w.o.u16(0);  // RGB colours
                // In order: source height and width, source y and x (zero, as the whole bitmap is
                // used), then destination height, width, y and x.
                for (int64_t v : {int64_t{a[5]}, int64_t{a[4]}, int64_t{0}, int64_t{0}, int64_t{a[3]},
                                  int64_t{a[2]}, int64_t{a[1]}, int64_t{a[0]}})
                    w.o.u16(static_cast<uint16_t>(c16(v)));
                putDib(&w.o, a + 8, a[4], a[5]);
                // Records start at even offsets, so an odd total here means that this bitmap ended
                // on an odd byte.
                if (w.o.b.size() % 2) w.o.u8(0);
                w.end();
                break;
            }
            case kOpMapping:
                std::copy(a, a + 4, w.win);
                w.window();
                break;
            default:
                // An unknown operation fails the whole encoding instead of silently dropping part
                // of the drawing.
                return 0;
        }
        i += static_cast<size_t>(words[i + 1]);
    }
    // Closes a clip still open at the end, so that saves and restores balance.
    if (w.clipSaved) w.simple(META_RESTOREDC, {-1});
    w.simple(META_EOF, {});
    const uint32_t total = static_cast<uint32_t>(w.o.b.size() / 2);
    // The end record has been written by now, so both the total and the largest record take it
    // into account. Both are in words, and the total includes the header.
    w.o.put32(6, total);
    w.o.put16(10, w.maxSlots);
    w.o.put32(12, w.maxRecord);
    *out = std::move(w.o.b);
    return 1;
}

// Writes the 22 bytes that go before a metafile to give its bounds and its units per inch. The
// last word is the exclusive-or of the ten words before it: the two halves of the key give 0x5711,
// and bounds 0, 0, 100, 50 with 96 units per inch turn that into 0x5727. run() recomputes it and
// refuses a mismatch.
void pwl_wmf_placeable_header(int16_t left, int16_t top, int16_t right, int16_t bottom, uint16_t inch,
                              uint8_t out[22]) {
    ByteOut o;
    o.u32(0x9AC6CDD7);
    o.u16(0);
    o.u16(static_cast<uint16_t>(left));
    o.u16(static_cast<uint16_t>(top));
    o.u16(static_cast<uint16_t>(right));
    o.u16(static_cast<uint16_t>(bottom));
    o.u16(inch);
    o.u32(0);
    uint16_t sum = 0;
    for (int i = 0; i < 20; i += 2) sum ^= rd16(o.b.data() + i);
    o.u16(sum);
    std::copy(o.b.begin(), o.b.end(), out);
}

// ---------------------------------------------------------------------------
// Reader.

namespace {

// One slot of the object table; kind 0 marks it free. A pen keeps style, width and colour in a, b
// and c, a brush keeps kind, hatch and colour there, and a font uses `lf`, the 60-byte logical
// font as 15 words.
struct WmfObject {
    int kind = 0;  // 1 pen, 2 brush, 3 font, 4 anything else
    int32_t a = 0, b = 0, c = 0;
    std::array<int32_t, 15> lf{};
};

// What META_SAVEDC keeps. The object table isn't part of it: selecting copies an object's values
// into the state, so a restore works even if the object has been deleted since.
struct WmfSaved {
    State st;
    bool hasClip;
    int32_t clip[4];
    int32_t win[4];
};

// Plays the records into a list builder. The frame stays open until something needs it, because a
// file without the placeable header gives its size through window records that may come at any
// point before the drawing. The first six members are set by position in pwl_wmf_decode, so their
// order matters.
struct WmfReader {
    const uint8_t* p;
    size_t size;
    int dpi;
    ListBuilder lb;
    std::vector<WmfObject> objects;
    std::vector<WmfSaved> saved;
    bool placeable = false;
    int32_t frame[4] = {0, 0, 0, 0};
    bool haveFrame = false;
    bool haveOrg = false, haveExt = false;
    int32_t win[4] = {0, 0, 1, 1};
    int32_t mode = 1;
    // Extent of what was drawn, right and bottom exclusive. It starts inside out, which also tells
    // that nothing was drawn.
    int32_t bounds[4] = {INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};

    // Takes in one point; the far edges lie one past it, so the point (10, 20) alone gives 10, 20,
    // 11, 21. Callers with an exclusive corner pass it less one.
    void grow(int32_t x, int32_t y) {
        bounds[0] = std::min(bounds[0], x), bounds[1] = std::min(bounds[1], y);
        bounds[2] = std::max(bounds[2], x + 1), bounds[3] = std::max(bounds[3], y + 1);
    }
    // Builds the mapping as window origin and extent, then frame origin and extent. Extents count
    // just in modes 7 and 8; otherwise the drawing is merely shifted. With a window 1440 wide on a
    // frame 96 wide, x = 720 lands at 48. It does nothing before the frame is known, and decide()
    // calls it again then.
    void updateMapping() {
        if (!haveFrame) return;
        int32_t m[8] = {win[0], win[1], 1, 1, frame[0], frame[1], 1, 1};
        if ((mode == 7 || mode == 8) && haveExt) {
            m[2] = win[2], m[3] = win[3];
            m[6] = frame[2] - frame[0], m[7] = frame[3] - frame[1];
        }
        // A zero extent can't be scaled by, so the mapping set before stays in force.
        if (!m[2] || !m[3] || !m[6] || !m[7]) return;
        // One to one with the origins in place: no mapping at all.
        if (m[2] == m[6] && m[3] == m[7]) m[2] = m[3] = m[6] = m[7] = 1;
        // Writes the identity in one fixed form, the same eight values that decide() stores as
        // already emitted.
        if (m[2] == 1 && m[3] == 1 && m[6] == 1 && m[7] == 1 && m[0] == m[4] && m[1] == m[5])
            m[0] = m[4] = frame[0], m[1] = m[5] = frame[1];
        lb.mapping(m);
    }
    // The frame is known at the first drawing record: the placeable bounds,
    // else the window as set by then.
    void decide() {
        if (haveFrame) return;
        if (!placeable) {
            if (haveExt && win[2] > 0 && win[3] > 0) {
                frame[0] = win[0], frame[1] = win[1];
                frame[2] = win[0] + win[2], frame[3] = win[1] + win[3];
            } else {
                frame[0] = frame[1] = 0, frame[2] = frame[3] = 0;  // the drawing's bounds, at the end
            }
        }
        // Must be set before updateMapping() below, which returns at once without it.
        haveFrame = true;
        // Replaces the provisional frame that run() gave the builder.
        lb.w[2] = frame[0], lb.w[3] = frame[1], lb.w[4] = frame[2], lb.w[5] = frame[3];
        lb.st.bx = frame[0], lb.st.by = frame[1];
        std::fill(lb.emittedMap, lb.emittedMap + 8, 1);
        lb.emittedMap[0] = lb.emittedMap[4] = frame[0];
        lb.emittedMap[1] = lb.emittedMap[5] = frame[1];
        std::copy(lb.emittedMap, lb.emittedMap + 8, lb.map);
        updateMapping();
    }
    void draw(int32_t op, const std::vector<int32_t>& v) {
        decide();
        lb.draw(op, v);
    }
    void plain(int32_t op, const std::vector<int32_t>& v) {
        decide();
        lb.plain(op, v);
    }
    // Finds the lowest free slot, matching the numbering that files rely on. It doesn't mark the
    // slot: that happens when made() stores an object with a nonzero kind. -1 means the table is
    // full, and the decoding then fails.
    int take() {
        for (size_t i = 0; i < objects.size(); ++i)
            if (!objects[i].kind) return static_cast<int>(i);
        if (objects.size() >= 65535) return -1;
        objects.emplace_back();
        return static_cast<int>(objects.size() - 1);
    }
    bool made(const WmfObject& o) {
        int slot = take();
        if (slot < 0) return false;
        objects[static_cast<size_t>(slot)] = o;
        return true;
    }

    // Handles one record of `bytes` bytes, header included; run() has checked that it is at least
    // 6 bytes long and lies inside the file. False means malformed and ends the decoding. True
    // also covers records that are skipped on purpose.
    bool record(uint16_t fn, const uint8_t* r, uint32_t bytes) {
        const uint8_t* q = r + 6;  // parameters
        const uint32_t n = (bytes - 6) / 2;
        auto S = [&](uint32_t i) { return static_cast<int32_t>(rdi16(q + 2 * i)); };
        auto need = [&](uint32_t k) { return n >= k; };
        switch (fn) {
            case META_SETWINDOWORG:
            case META_SETWINDOWEXT:
                if (!need(2)) return false;
                if (fn == META_SETWINDOWORG)
                    win[0] = S(1), win[1] = S(0), haveOrg = true;
                else
                    win[2] = S(1), win[3] = S(0), haveExt = true;
                updateMapping();
                return true;
            case META_SETMAPMODE:
                if (!need(1)) return false;
                mode = S(0);
                updateMapping();
                return true;
            case META_SETBKMODE:
                if (!need(1)) return false;
                lb.st.bkOpaque = S(0) == 2 ? 1 : 0;
                return true;
            case META_SETROP2:
                if (!need(1)) return false;
                // An operation outside 1 to 16 is passed over, and the one in force stays.
                if (S(0) >= 1 && S(0) <= 16) lb.st.rop2 = S(0);
                return true;
            case META_SETBKCOLOR:
            case META_SETTEXTCOLOR:
                if (!need(2)) return false;
                (fn == META_SETBKCOLOR ? lb.st.bk : lb.st.text) = static_cast<int32_t>(rd32(q) & 0xFFFFFF);
                return true;
            case META_SAVEDC: {
                // Limits how deep saves can nest, so a file made of save records can't grow the
                // stack without end.
                if (saved.size() > 4096) return false;
                WmfSaved s{lb.st, lb.hasClip, {}, {}};
                std::copy(lb.clip, lb.clip + 4, s.clip);
                std::copy(win, win + 4, s.win);
                saved.push_back(s);
                return true;
            }
            case META_RESTOREDC: {
                if (!need(1)) return false;
                int32_t rel = S(0);
                // Counts back from the newest save, -1 being the newest. Zero, a positive number
                // or a count deeper than the stack is ignored.
                if (rel >= 0 || static_cast<size_t>(-rel) > saved.size()) return true;
                // Drops the saves newer than the wanted one, leaving it last. With three saved and
                // -2 asked for, the stack shrinks to two, the second is restored and popped, and
                // one remains.
                saved.resize(saved.size() + rel + 1);
                WmfSaved s = saved.back();
                saved.pop_back();
                lb.st = s.st;
                std::copy(s.win, s.win + 4, win);
                updateMapping();
                // The clip goes into the list, so the frame has to be settled first.
                decide();
                lb.setClip(s.hasClip, s.clip);
                return true;
            }
            case META_CREATEPENINDIRECT: {
                if (!need(5)) return false;
                WmfObject o;
                // Words are style, width, an unused second width, then the colour from byte 6 on.
                // The style keeps its low byte.
                o.kind = 1, o.a = S(0) & 0xFF, o.b = S(1), o.c = static_cast<int32_t>(rd32(q + 6) & 0xFFFFFF);
                return made(o);
            }
            case META_CREATEBRUSHINDIRECT: {
                if (!need(4)) return false;
                WmfObject o;
                o.kind = 2, o.a = S(0), o.c = static_cast<int32_t>(rd32(q + 2) & 0xFFFFFF), o.b = S(3);
                // Kinds other than 1 and 2 become a solid brush, and the hatch is cleared unless
                // the kind is 2.
                if (o.a != 1 && o.a != 2) o.a = 0;
                if (o.a != 2) o.b = 0;
                return made(o);
            }
            case META_CREATEFONTINDIRECT: {
                if (!need(9)) return false;
                uint8_t lf[60] = {};
                for (int i = 0; i < 5; ++i) {
                    int32_t v = S(static_cast<uint32_t>(i));
                    std::memcpy(lf + 4 * i, &v, 4);
                }
                // The face name may be cut short in the record, so whatever is there is copied and
                // the rest stays zero. With 12 parameter words, (12 - 5) * 2 = 14 bytes follow the
                // five sizes.
                const size_t rest = std::min<size_t>(40, (n - 5) * 2);
                std::memcpy(lf + 20, q + 10, rest);
                WmfObject o;
                o.kind = 3;
                std::memcpy(o.lf.data(), lf, 60);
                return made(o);
            }
            case META_CREATEPALETTE:
            case META_DIBCREATEPATTERNBRUSH:
            case META_CREATEPATTERNBRUSH:
            case META_CREATEREGION: {
                WmfObject o;
                // Palettes and regions must still fill a slot, or the indices of later objects
                // would shift. Selecting a kind 4 object changes nothing.
                o.kind = fn == META_DIBCREATEPATTERNBRUSH || fn == META_CREATEPATTERNBRUSH ? 2 : 4;
                o.c = 0x808080;  // a pattern shows as its middle grey
                return made(o);
            }
            case META_SELECTOBJECT: {
                if (!need(1)) return false;
                uint32_t ih = static_cast<uint16_t>(S(0));
                // An index past the table is malformed, while a free slot inside it is let through
                // and selects nothing.
                if (ih >= objects.size()) return false;
                const WmfObject& o = objects[ih];
                if (o.kind == 1)
                    lb.st.penStyle = o.a, lb.st.penWidth = o.b, lb.st.penColor = o.c;
                else if (o.kind == 2)
                    lb.st.brushKind = o.a, lb.st.brushHatch = o.b, lb.st.brushColor = o.c;
                else if (o.kind == 3) {
                    // An all-zero font is how the encoder writes the system font, so it turns the
                    // flag off again.
                    bool empty = std::all_of(o.lf.begin(), o.lf.end(), [](int32_t v) { return v == 0; });
                    lb.st.fontFlag = empty ? 0 : 1;
                    lb.st.lf = o.lf;
                }
                return true;
            }
            case META_DELETEOBJECT: {
                if (!need(1)) return false;
                uint32_t ih = static_cast<uint16_t>(S(0));
                if (ih >= objects.size()) return false;
                objects[ih] = WmfObject{};
                return true;
            }
            case META_MOVETO:
            case META_LINETO:
                if (!need(2)) return false;
                grow(S(1), S(0));
                if (fn == META_MOVETO)
                    plain(kOpMoveTo, {S(1), S(0)});
                else
                    draw(kOpLineTo, {S(1), S(0)});
                return true;
            case META_POLYLINE:
            case META_POLYGON: {
                if (!need(1)) return false;
                uint32_t k = static_cast<uint16_t>(S(0));
                // The count is read as unsigned, up to 65535, so 1 + 2 * k can't overflow and this
                // check covers the reads in the loop.
                if (n < 1 + 2 * k) return false;
                std::vector<int32_t> v = {static_cast<int32_t>(k)};
                for (uint32_t i = 0; i < k; ++i) {
                    v.push_back(S(1 + 2 * i));
                    v.push_back(S(2 + 2 * i));
                    grow(v[v.size() - 2], v.back());
                }
                draw(fn == META_POLYLINE ? kOpPolyline : kOpPolygon, v);
                return true;
            }
            case META_POLYPOLYGON: {
                if (!need(1)) return false;
                uint32_t polys = static_cast<uint16_t>(S(0));
                if (n < 1 + polys) return false;
                // The counts come first and the points of the polygons follow end to end. With
                // counts 3 and 4, the points start at word 3, the second polygon at word 9, and 17
                // words are needed. Each polygon becomes an operation of its own.
                uint32_t at = 1 + polys;
                for (uint32_t k = 0; k < polys; ++k) {
                    uint32_t c = static_cast<uint16_t>(S(1 + k));
                    if (n < at + 2 * c) return false;
                    std::vector<int32_t> v = {static_cast<int32_t>(c)};
                    for (uint32_t i = 0; i < c; ++i) {
                        v.push_back(S(at + 2 * i));
                        v.push_back(S(at + 2 * i + 1));
                        grow(v[v.size() - 2], v.back());
                    }
                    at += 2 * c;
                    draw(kOpPolygon, v);
                }
                return true;
            }
            case META_RECTANGLE:
            case META_ELLIPSE:
                if (!need(4)) return false;
                // Right and bottom are exclusive, so the last point covered is one less; grow()
                // adds that one back.
                grow(S(3), S(2)), grow(S(1) - 1, S(0) - 1);
                draw(fn == META_RECTANGLE ? kOpRect : kOpEllipse, {S(3), S(2), S(1), S(0)});
                return true;
            case META_ROUNDRECT:
                if (!need(6)) return false;
                grow(S(5), S(4)), grow(S(3) - 1, S(2) - 1);
                draw(kOpRoundRect, {S(5), S(4), S(3), S(2), S(1), S(0)});
                return true;
            case META_ARC:
            case META_PIE:
                if (!need(8)) return false;
                grow(S(7), S(6)), grow(S(5) - 1, S(4) - 1);
                draw(fn == META_ARC ? kOpArc : kOpPie, {S(7), S(6), S(5), S(4), S(3), S(2), S(1), S(0)});
                return true;
            case META_INTERSECTCLIPRECT:
                if (!need(4)) return false;
                decide();
                lb.clipIntersect(S(3), S(2), S(1), S(0));
                return true;
            case META_PATBLT: {
                if (!need(6)) return false;
                uint32_t rop = rd32(q);
                int32_t h = S(2), w = S(3), y = S(4), x = S(5);
                // A negative size reaches left or up from the corner. Moving the corner makes it
                // positive: x = 50 with w = -20 becomes x = 30 with w = 20.
                if (w < 0) x += w, w = -w;
                if (h < 0) y += h, h = -h;
                grow(x, y), grow(x + w - 1, y + h - 1);
                // Three outcomes: a fill that carries the current brush in its own arguments, an
                // inversion, or any other operation as a bitmap entry without pixels.
                if (rop == kPatCopy)
                    plain(kOpFillRect,
                          {x, y, x + w, y + h, lb.st.brushKind, lb.st.brushHatch, lb.st.brushColor});
                else if (rop == kDstInvert)
                    draw(kOpInvert, {x, y, x + w, y + h});
                else
                    draw(kOpBitmap, {x, y, w, h, 0, 0, static_cast<int32_t>(rop), 0});
                return true;
            }
            case META_TEXTOUT: {
                if (!need(1)) return false;
                uint32_t len = static_cast<uint16_t>(S(0));
                // The string fills whole words, so five characters take three, and y and x come
                // right after them.
                uint32_t strWords = (len + 1) / 2;
                if (n < 1 + strWords + 2) return false;
                int32_t y = S(1 + strWords), x = S(2 + strWords);
                text(x, y, q + 2, len);
                return true;
            }
            case META_EXTTEXTOUT: {
                if (!need(4)) return false;
                int32_t y = S(0), x = S(1);
                uint32_t len = static_cast<uint16_t>(S(2)), opts = static_cast<uint16_t>(S(3));
                // Either of the option bits 2 and 4 means that a rectangle of four words stands
                // before the string; it is stepped over. Words after the string aren't read.
                uint32_t at = 4 + ((opts & 6) ? 4 : 0);
                if (n < at + (len + 1) / 2) return false;
                text(x, y, q + 2 * at, len);
                return true;
            }
            case META_STRETCHDIB:
            case META_DIBSTRETCHBLT:
            case META_DIBBITBLT: {
                // rop, [usage], [source size], source corner, [destination size], destination corner, bitmap
                const bool usage = fn == META_STRETCHDIB;
                // Number of words before the bitmap: two for the operation, one more for the usage
                // in META_STRETCHDIB, then eight coordinates, or six for META_DIBBITBLT, which has
                // no separate source size.
                const uint32_t fixed = fn == META_DIBBITBLT ? 8 : (usage ? 11 : 10);
                if (!need(fixed)) return false;
                uint32_t rop = rd32(q);
                // The form without a bitmap has one reserved word after the operation.
                const bool bare = !usage && n == fixed + 1;
                uint32_t i = 2 + (usage || bare ? 1 : 0);
                int32_t sh = 0, sw = 0, sy = 0, sx = 0, dh = 0, dw = 0, dy = 0, dx = 0;
                if (fn == META_DIBBITBLT) {
                    sy = S(i), sx = S(i + 1), dh = S(i + 2), dw = S(i + 3), dy = S(i + 4), dx = S(i + 5);
                    sh = dh, sw = dw;
                } else {
                    sh = S(i), sw = S(i + 1), sy = S(i + 2), sx = S(i + 3);
                    dh = S(i + 4), dw = S(i + 5), dy = S(i + 6), dx = S(i + 7);
                }
                if (dw < 0) dx += dw, dw = -dw;
                if (dh < 0) dy += dh, dh = -dh;
                grow(dx, dy), grow(dx + dw - 1, dy + dh - 1);
                const uint8_t* dib = q + 2 * fixed;
                const size_t dibSize = bare ? 0 : (n - fixed) * 2;
                // Without a bitmap the operation works on the destination alone, and the entry
                // gets a zero pixel flag.
                if (dibSize == 0) {
                    draw(kOpBitmap, {dx, dy, dw, dh, 0, 0, static_cast<int32_t>(rop), 0});
                    return true;
                }
                if (dibSize < 40) return false;
                if (usage && S(2) != 0) return true;  // palette indices
                const uint32_t hsize = rd32(dib);
                const uint16_t bpp = rd16(dib + 14);
                const uint32_t used = rd32(dib + 32), compression = rd32(dib + 16);
                if (hsize < 40 || hsize > dibSize) return false;
                // At 8 bits per pixel or fewer a colour table follows the header. A zero entry
                // count stands for the full table, so 4 bits give 16 entries.
                uint32_t colours = bpp <= 8 ? (used ? used : (1u << std::min<uint16_t>(bpp, 8))) : 0;
                if (colours > 256) return false;
                // Offset of the pixels: header, 4 bytes per table entry, and 12 bytes of colour
                // masks when compression is 3 and the header is the 40-byte one. An 8-bit bitmap
                // with a full table has its pixels at 40 + 1024 = 1064. The check below keeps
                // `dibSize - info` from wrapping.
                size_t info = hsize + size_t{colours} * 4 + (compression == 3 && hsize == 40 ? 12 : 0);
                if (info > dibSize) return false;
                if (sw < 0) sx += sw, sw = -sw;
                if (sh < 0) sy += sh, sh = -sh;
                const int32_t height = rdi32(dib + 8);
                // A positive height means rows stored bottom up, with the source y counted from
                // the bottom. It is turned to count from the top: height 100, y 10 and 30 rows
                // give 100 - 10 - 30 = 60.
                if (height > 0)
                    sy = static_cast<int32_t>(
                        std::clamp<int64_t>(int64_t{height} - sy - sh, INT32_MIN, INT32_MAX));
                std::vector<int32_t> pixels;
                int32_t w = 0, h = 0;
                // No pixels are fine when the source rectangle is empty, and the record is then
                // skipped; otherwise the file is refused.
                if (!readDib(dib, info, dib + info, dibSize - info, sx, sy, sw, sh, &w, &h, &pixels))
                    return sw == 0 || sh == 0;
                std::vector<int32_t> v = {dx, dy, dw, dh, w, h, static_cast<int32_t>(rop), 1};
                v.insert(v.end(), pixels.begin(), pixels.end());
                draw(kOpBitmap, v);
                return true;
            }
            default:
                // Records without a case of their own are stepped over, so a file that holds them
                // still decodes.
                return true;
        }
    }

    // Packs the characters four to a word with zeros after the last: five characters take two
    // words, with three bytes left zero. The bounds grow by the anchor point alone, since the
    // text's size isn't measured here.
    void text(int32_t x, int32_t y, const uint8_t* s, uint32_t len) {
        grow(x, y);
        std::vector<int32_t> v = {x, y, static_cast<int32_t>(len)};
        std::vector<int32_t> packed((len + 3) / 4, 0);
        std::memcpy(packed.data(), s, len);
        v.insert(v.end(), packed.begin(), packed.end());
        draw(kOpText, v);
    }

    // Checks the headers, plays the records and fills `*out`, returning 1. On failure it returns 0
    // and leaves `*out` alone.
    int run(std::vector<int32_t>* out) {
        size_t at = 0;
        if (size >= 22 && rd32(p) == 0x9AC6CDD7u) {
            uint16_t sum = 0;
            for (int i = 0; i < 20; i += 2) sum ^= rd16(p + i);
            if (sum != rd16(p + 20)) return 0;
            const int32_t inch = rd16(p + 14);
            if (inch <= 0) return 0;
            // Placeable bounds are in units of 1/inch and become pixels at `dpi`: 2880 units at
            // 1440 to the inch make 2 inches, which is 192 pixels at 96 dpi.
            auto px = [&](int16_t v) {
                return static_cast<int32_t>(std::lround(static_cast<double>(v) * dpi / inch));
            };
            frame[0] = px(rdi16(p + 6)), frame[1] = px(rdi16(p + 8));
            frame[2] = px(rdi16(p + 10)), frame[3] = px(rdi16(p + 12));
            if (frame[2] < frame[0]) std::swap(frame[0], frame[2]);
            if (frame[3] < frame[1]) std::swap(frame[1], frame[3]);
            if (frame[2] <= frame[0] || frame[3] <= frame[1]) return 0;
            placeable = true;
            at = 22;
        }
        if (size - at < 18) return 0;
        const uint8_t* h = p + at;
        const uint16_t type = rd16(h), hwords = rd16(h + 2), version = rd16(h + 4);
        if ((type != 1 && type != 2) || hwords != 9 || (version != 0x0300 && version != 0x0100)) return 0;
        // Doubled in 64 bits, because a 32-bit word count could wrap. Bytes after the stated total
        // are ignored.
        const uint64_t total = uint64_t{rd32(h + 6)} * 2;
        if (total < 18 || total > size - at) return 0;
        const size_t endAt = at + static_cast<size_t>(total);
        lb.begin(0, 0, 1, 1);
        objects.reserve(rd16(h + 10));
        at += 18;
        bool ended = false;
        while (at < endAt) {
            if (endAt - at < 6) return 0;
            const uint64_t bytes = uint64_t{rd32(p + at)} * 2;
            const uint16_t fn = rd16(p + at + 4);
            // The minimum of 6 bytes keeps the loop moving, and keeps record() from computing a
            // parameter count below zero.
            if (bytes < 6 || bytes > endAt - at) return 0;
            if (fn == META_EOF) {
                ended = true;
                break;
            }
            if (!record(fn, p + at, static_cast<uint32_t>(bytes))) return 0;
            // Checked after each record, so a list that grows past the limit stops early.
            if (lb.w.size() * 4 > static_cast<size_t>(kPictMaxBytes)) return 0;
            at += static_cast<size_t>(bytes);
        }
        // Reaching the stated end without the end record counts as a cut-off file.
        if (!ended) return 0;
        // Settles the frame for a file in which no record has done so yet.
        decide();
        std::vector<int32_t> w = lb.finish();
        if (w.size() * 4 > static_cast<size_t>(kPictMaxBytes)) return 0;
        if (w[4] <= w[2] || w[5] <= w[3]) {
            // No window and no bounds given: the drawing's own extent.
            if (bounds[2] <= bounds[0] || bounds[3] <= bounds[1]) return 0;
            w[2] = bounds[0], w[3] = bounds[1], w[4] = bounds[2], w[5] = bounds[3];
        }
        *out = std::move(w);
        return 1;
    }
};

}  // namespace

// A `dpi` of zero or less falls back to 96. It matters just for files with the placeable header,
// where it sets the size of the frame.
int pwl_wmf_decode(const uint8_t* bytes, size_t size, int dpi, std::vector<int32_t>* words) {
    if (!bytes || !words) return 0;
    WmfReader r{bytes, size, dpi > 0 ? dpi : 96, {}, {}, {}};
    return r.run(words);
}
