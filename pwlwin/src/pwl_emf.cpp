// Enhanced metafiles: our display lists written as EMF records and read back
// from them. The writer emits only the state that changes between drawing
// calls; the reader rebuilds a state record before every drawing call.
#include "pwlwin/src/pwl_emf.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "core/charset.h"
#include "pwlwin/src/pwl_emf_int.h"
#include "pwlwin/src/pwl_sysmetrics.h"

namespace pwlmeta {

namespace {
// Characters for bytes 0x80 to 0x9F in Windows code page 1252, indexed by the byte less 0x80, so
// byte 0x80 gives 0x20AC. The five bytes that the page leaves undefined (0x81, 0x8D, 0x8F, 0x90
// and 0x9D) stand for themselves, so every entry holds a value.
const uint16_t kCp1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                  0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                  0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                  0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
}  // namespace

namespace {
// Each byte of the system set as UTF-16, built when the set changes; a byte
// without a character stands for itself. A double-byte set has no such
// table: its bytes go as WindowsLatin1's.
struct EmfByteTable {
    // The set that u was built for. The start value of -1 marks a table not yet built.
    int set = -1;
    uint16_t u[256] = {};
};

// Returns one static table that is rebuilt in place when the system set changes. A caller should
// look its character up at once, as both converters below do, and not keep the pointer across a
// change of set.
const uint16_t* emfByteTable() {
    static EmfByteTable t;
    const int set = SysCharset();
    if (t.set == set) return t.u;
    // The short circuit keeps CsUnicodeTable from being asked about a double-byte set. If it
    // returns false for a single-byte one, the loop writes all 256 entries, so nothing it may have
    // left in t.u survives.
    if (CharsetIsMultiByte(set) || !CsUnicodeTable(set, t.u)) {
        for (int b = 0; b < 256; ++b)
            t.u[b] = b >= 0x80 && b < 0xA0 ? kCp1252High[b - 0x80] : static_cast<uint16_t>(b);
    } else {
        // 0xFFFF marks a byte without a character in the table just filled. Such a byte takes its
        // own value, so that it still gives a usable UTF-16 unit.
        for (int b = 0; b < 256; ++b)
            if (t.u[b] == 0xFFFF) t.u[b] = static_cast<uint16_t>(b);
    }
    // The set is noted only once the table is full; until then the test at the top still sees the
    // old one.
    t.set = set;
    return t.u;
}
}  // namespace

uint16_t sysByteToUnicode(uint8_t c) {
    return emfByteTable()[c];
}

// The way back from sysByteToUnicode. ASCII passes straight through and the upper half of the
// table is searched from 0x80 up, so if two bytes share a character the lower one wins. A
// character that the set lacks becomes the set's replacement character, which means a text can
// lose characters on the way in.
uint8_t unicodeToSysByte(uint16_t u) {
    if (u < 0x80) return static_cast<uint8_t>(u);
    const uint16_t* t = emfByteTable();
    for (int b = 0x80; b < 256; ++b)
        if (t[b] == u) return static_cast<uint8_t>(b);
    return static_cast<uint8_t>(CsReplacementChar(SysCharset()));
}

// Writes a 40-byte bitmap header and then 24-bit rows. The pixels come in top row first, one word
// each as 0xRRGGBB, and width times height of them must be there.
void putDib(ByteOut* o, const int32_t* pixels, int32_t width, int32_t height) {
    // Rows are padded to a multiple of four bytes: a width of 5 takes 15 bytes and is stored in
    // 16. EmfWriter::bitmap works out the same figure for its size field, so the two must change
    // together.
    const uint32_t stride = (static_cast<uint32_t>(width) * 3 + 3) & ~3u;
    o->u32(40);
    o->i32(width);
    o->i32(height);
    o->u16(1);
    o->u16(24);
    o->u32(0);
    o->u32(stride * static_cast<uint32_t>(height));
    o->i32(3780);  // 96 pixels an inch
    o->i32(3780);
    o->u32(0);
    o->u32(0);
    // The positive height in the header means that the bottom row is stored first, hence the loop
    // from the last row down.
    for (int32_t y = height - 1; y >= 0; --y) {
        const int32_t* row = pixels + static_cast<size_t>(y) * width;
        for (int32_t x = 0; x < width; ++x) {
            const uint32_t v = static_cast<uint32_t>(row[x]);
            // Lowest byte first gives blue, green, red, the order of a 24-bit bitmap.
            o->u8(v);
            o->u8(v >> 8);
            o->u8(v >> 16);
        }
        for (uint32_t pad = static_cast<uint32_t>(width) * 3; pad < stride; ++pad) o->u8(0);
    }
}

// Turns the source rectangle of a packed bitmap into top-down 0xRRGGBB words. It returns false for
// a header it can't take, for bits that are too short and for a rectangle that misses the bitmap.
// Each check comes before the first write, so on false the outputs are as the caller left them.
bool readDib(const uint8_t* info, size_t infoSize, const uint8_t* bits, size_t bitsSize, int32_t sx,
             int32_t sy, int32_t sw, int32_t sh, int32_t* outW, int32_t* outH, std::vector<int32_t>* pixels) {
    if (infoSize < 40) return false;
    const uint32_t hsize = rd32(info);
    const int32_t width = rdi32(info + 4), rawHeight = rdi32(info + 8);
    const uint16_t planes = rd16(info + 12), bpp = rd16(info + 14);
    const uint32_t compression = rd32(info + 16), used = rd32(info + 32);
    // INT32_MIN is refused because the height is negated below and that value has no positive
    // counterpart. The limit of 1000000 on both sides keeps the later size products well inside 64
    // bits.
    if (hsize < 40 || hsize > infoSize || width <= 0 || width > 1000000 || rawHeight == 0 ||
        rawHeight == INT32_MIN || planes != 1)
        return false;
    const bool topDown = rawHeight < 0;
    const int32_t height = topDown ? -rawHeight : rawHeight;
    if (height > 1000000) return false;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return false;
    if (compression != 0 && !(compression == 3 && (bpp == 16 || bpp == 32))) return false;
    uint32_t colours = 0;
    // A used count of zero means a full palette, so 4 bits a pixel gives 16 colours. Depths above
    // 8 bits keep a count of zero and need no table.
    if (bpp <= 8) colours = used ? used : (1u << bpp);
    if (colours > 256) return false;
    // With compression 3, three 4-byte masks follow a 40-byte header. That compression is let
    // through only at 16 and 32 bits, where there are no colours, so here the 12 bytes matter just
    // for the size check below.
    size_t tableAt = hsize + (compression == 3 && hsize == 40 ? 12 : 0);
    if (tableAt + size_t{colours} * 4 > infoSize) return false;
    // The bits of a row rounded up to whole 32-bit units, in bytes. At 1 bit a pixel a width of 10
    // gives (10 + 31) / 32 = 1 unit, or 4 bytes; at 24 bits a width of 5 gives 4 units, or 16
    // bytes.
    const uint64_t stride = ((uint64_t{static_cast<uint32_t>(width)} * bpp + 31) / 32) * 4;
    if (stride * static_cast<uint64_t>(height) > bitsSize) return false;
    // The source rectangle, cut to the bitmap.
    int64_t x0 = std::max<int64_t>(0, sx), y0 = std::max<int64_t>(0, sy);
    // The far edges are added in 64 bits, since the start and size come from the file and their
    // sum may not fit in 32.
    int64_t x1 = std::min<int64_t>(width, int64_t{sx} + sw), y1 = std::min<int64_t>(height, int64_t{sy} + sh);
    if (x1 <= x0 || y1 <= y0) return false;
    int64_t w = x1 - x0, h = y1 - y0;
    // The smallest step that brings the result within kPictMaxBitmapPixels. Every step-th pixel
    // and row is then taken with no averaging: a width of 5 at step 2 keeps columns 0, 2 and 4,
    // which is (5 + 1) / 2 = 3.
    int64_t step = 1;
    while (((w + step - 1) / step) * ((h + step - 1) / step) > kPictMaxBitmapPixels) ++step;
    const int32_t cw = static_cast<int32_t>((w + step - 1) / step),
                  ch = static_cast<int32_t>((h + step - 1) / step);
    pixels->clear();
    pixels->reserve(static_cast<size_t>(cw) * ch);
    for (int32_t j = 0; j < ch; ++j) {
        const int64_t row = y0 + j * step;
        // Rows are counted from the top here. In a bottom-up bitmap of height 10, row 0 is
        // therefore stored row 9.
        const uint8_t* line = bits + stride * static_cast<uint64_t>(topDown ? row : height - 1 - row);
        for (int32_t i = 0; i < cw; ++i) {
            const int64_t x = x0 + i * step;
            uint32_t v = 0;
            if (bpp <= 8) {
                uint32_t index = 0;
                // Packed pixels start at the high end of the byte. At 4 bits an even x is the
                // upper half; at 1 bit x = 9 is byte 1 shifted right by 6.
                if (bpp == 8)
                    index = line[x];
                else if (bpp == 4)
                    index = (line[x / 2] >> (x % 2 ? 0 : 4)) & 15;
                else
                    index = (line[x / 8] >> (7 - x % 8)) & 1;
                // A pixel may name a colour beyond a short palette. It stays black, as reading its
                // entry would go past the table that was checked.
                if (index < colours) {
                    const uint8_t* q = info + tableAt + index * 4;
                    v = q[0] | (q[1] << 8) | (q[2] << 16);
                }
            } else if (bpp == 16) {
                uint32_t p = rd16(line + x * 2);
                // Five bits a channel, scaled so that 31 becomes 255; 16 becomes 16 * 255 / 31 =
                // 131.
                uint32_t r = (p >> 10) & 31, g = (p >> 5) & 31, b = p & 31;
                v = ((r * 255 / 31) << 16) | ((g * 255 / 31) << 8) | (b * 255 / 31);
            } else if (bpp == 24) {
                const uint8_t* q = line + x * 3;
                v = q[0] | (q[1] << 8) | (q[2] << 16);
            } else {
                // The top byte is not part of the colour and is dropped.
                v = rd32(line + x * 4) & 0xFFFFFF;
            }
            pixels->push_back(static_cast<int32_t>(v));
        }
    }
    *outW = cw;
    *outH = ch;
    return true;
}

}  // namespace pwlmeta

using namespace pwlmeta;

namespace {

// Record types by their numbers in the EMF format. The writer emits some of them and the reader
// has cases for more, such as the 16-bit point records. The values go into files, so they can't be
// renumbered.
enum : uint32_t {
    EMR_HEADER = 1,
    EMR_POLYGON = 3,
    EMR_POLYLINE = 4,
    EMR_SETWINDOWEXTEX = 9,
    EMR_SETWINDOWORGEX = 10,
    EMR_SETVIEWPORTEXTEX = 11,
    EMR_SETVIEWPORTORGEX = 12,
    EMR_SETBRUSHORGEX = 13,
    EMR_EOF = 14,
    EMR_SETMAPMODE = 17,
    EMR_SETBKMODE = 18,
    EMR_SETROP2 = 20,
    EMR_SETTEXTALIGN = 22,
    EMR_SETTEXTCOLOR = 24,
    EMR_SETBKCOLOR = 25,
    EMR_MOVETOEX = 27,
    EMR_INTERSECTCLIPRECT = 30,
    EMR_SAVEDC = 33,
    EMR_RESTOREDC = 34,
    EMR_SELECTOBJECT = 37,
    EMR_CREATEPEN = 38,
    EMR_CREATEBRUSHINDIRECT = 39,
    EMR_DELETEOBJECT = 40,
    EMR_ELLIPSE = 42,
    EMR_RECTANGLE = 43,
    EMR_ROUNDRECT = 44,
    EMR_ARC = 45,
    EMR_PIE = 47,
    EMR_LINETO = 54,
    EMR_SELECTCLIPRGN = 67,
    EMR_FILLRGN = 71,
    EMR_BITBLT = 76,
    EMR_STRETCHBLT = 77,
    EMR_STRETCHDIBITS = 81,
    EMR_EXTCREATEFONTINDIRECTW = 82,
    EMR_EXTTEXTOUTA = 83,
    EMR_EXTTEXTOUTW = 84,
    EMR_POLYGON16 = 86,
    EMR_POLYLINE16 = 87,
    EMR_POLYPOLYLINE16 = 90,
    EMR_POLYPOLYGON16 = 91,
};

// a + b + c without overflow, held to 32 bits.
int32_t sum(int64_t a, int64_t b, int64_t c) {
    return static_cast<int32_t>(std::clamp<int64_t>(a + b + c, INT32_MIN, INT32_MAX));
}

// The advance of each character of a text in the state's font.
void advances(const State& s, const uint8_t* text, int32_t n, std::vector<int32_t>* dx) {
    // Measures ever longer starts of the text and takes the differences: extents of 7, 12 and 20
    // give advances of 7, 5 and 8. The advances thus add up to the width of the whole text. A
    // measurement that fails repeats the one before and gives an advance of 0.
    PwlNativeDrawDriver* d = pwl_native_draw_driver();
    PwlNdc dc = d->memory_dc(nullptr);
    PwlNobj font = nullptr;
    if (s.fontFlag) {
        PwlNativeLogFont lf;
        std::memcpy(&lf, s.lf.data(), sizeof lf);
        // The face name is cut at 31 characters so that it is sure to end in a zero.
        lf.face[31] = 0;
        font = d->create_font(&lf);
        if (font) d->select(dc, font);
    }
    int prev = 0;
    for (int32_t i = 1; i <= n; ++i) {
        int w = 0, h = 0;
        if (!d->text_extent(dc, reinterpret_cast<const char*>(text), i, &w, &h)) w = prev;
        dx->push_back(w - prev);
        prev = w;
    }
    // The device context goes before the font, so the font is no longer selected anywhere when it
    // is deleted.
    d->delete_dc(dc);
    if (font) d->delete_object(font);
}

// The high bit of a handle marks a stock object, which exists without being created and is never
// deleted. The remaining bits are its index, 13 being the system font.
constexpr uint32_t kStock = 0x80000000u;
constexpr uint32_t kStockSystemFont = 13;

// ---------------------------------------------------------------------------
// Writer.

struct EmfWriter {
    ByteOut o;
    uint32_t records = 0;
    size_t at = 0;  // the record being written
    // It has to match the records written so far. state() compares with it to decide what to leave
    // out, and text() measures with its font.
    State cur;      // what a reader holds now
    // Handle slots: pens 1 and 2, brushes 3 and 4, fonts 5 and 6, a fill brush 7.
    uint32_t penSlot = kStock | 7, brushSlot = kStock | 0, fontSlot = kStock | kStockSystemFont;

    void begin(uint32_t type) {
        at = o.b.size();
        o.u32(type);
        // A place for the record's size, which end() fills in once the length is known.
        o.u32(0);
    }
    void end() {
        // The size covers the type and size fields as well. Everything put into a record must come
        // in multiples of four bytes, which is why strings and bitmap rows are padded.
        o.put32(at + 4, static_cast<uint32_t>(o.b.size() - at));
        ++records;
    }
    void simple(uint32_t type, std::initializer_list<int32_t> v) {
        begin(type);
        for (int32_t x : v) o.i32(x);
        end();
    }
    void rectl(int32_t l, int32_t t, int32_t r, int32_t b) {
        o.i32(l);
        o.i32(t);
        o.i32(r);
        o.i32(b);
    }
    void select(uint32_t ih) { simple(EMR_SELECTOBJECT, {static_cast<int32_t>(ih)}); }
    // Takes either sort of handle, so state() can pass the previous slot without asking whether it
    // was a stock object.
    void remove(uint32_t ih) {
        if (!(ih & kStock)) simple(EMR_DELETEOBJECT, {static_cast<int32_t>(ih)});
    }
    void createBrush(uint32_t ih, int32_t kind, int32_t colour, int32_t hatch) {
        simple(EMR_CREATEBRUSHINDIRECT, {static_cast<int32_t>(ih), kind, colour, hatch});
    }

    // Writes what differs between s and cur. For a pen, brush or font the new object is made in
    // the free slot of its pair and selected before the old one is deleted, so the object in use
    // is never the one removed. The first pen goes to slot 1 with nothing to delete; the second
    // goes to slot 2 and then slot 1 is deleted.
    void state(const State& s) {
        if (!s.samePen(cur)) {
            uint32_t slot = penSlot == 1 ? 2 : 1;
            // The zero is the second half of the pen's width point; the reader skips it too.
            simple(EMR_CREATEPEN, {static_cast<int32_t>(slot), s.penStyle, s.penWidth, 0, s.penColor});
            select(slot);
            remove(penSlot);
            penSlot = slot;
        }
        if (!s.sameBrush(cur)) {
            uint32_t slot = brushSlot == 3 ? 4 : 3;
            createBrush(slot, s.brushKind, s.brushColor, s.brushHatch);
            select(slot);
            remove(brushSlot);
            brushSlot = slot;
        }
        // A state without a font of its own selects the stock system font and needs no create
        // record.
        if (!s.sameFont(cur)) {
            uint32_t slot = kStock | kStockSystemFont;
            if (s.fontFlag) {
                slot = fontSlot == 5 ? 6 : 5;
                uint8_t lf[60];
                s.lfBytes(lf);
                begin(EMR_EXTCREATEFONTINDIRECTW);
                o.u32(slot);
                // The first 28 bytes are the numeric fields, the same in the narrow and the wide
                // font structure. The 32 face bytes that follow each become a UTF-16 unit, so the
                // record takes 12 + 28 + 64 = 104 bytes, the size the reader asks for.
                for (int i = 0; i < 28; ++i) o.u8(lf[i]);
                for (int i = 0; i < 32; ++i) o.u16(sysByteToUnicode(lf[28 + i]));
                end();
            }
            select(slot);
            remove(fontSlot);
            fontSlot = slot;
        }
        if (s.rop2 != cur.rop2) simple(EMR_SETROP2, {s.rop2});
        // 2 is opaque and 1 is transparent in the file.
        if (s.bkOpaque != cur.bkOpaque) simple(EMR_SETBKMODE, {s.bkOpaque ? 2 : 1});
        if (s.bk != cur.bk) simple(EMR_SETBKCOLOR, {s.bk});
        if (s.text != cur.text) simple(EMR_SETTEXTCOLOR, {s.text});
        if (s.bx != cur.bx || s.by != cur.by) simple(EMR_SETBRUSHORGEX, {s.bx, s.by});
        // Last, because every test above needs the old state.
        cur = s;
    }

    // The words are a count and then that many x, y pairs. The box is found first, since the
    // record stores it ahead of the points. With no points it stays 0, 0, -1, -1, an empty
    // rectangle.
    void points(uint32_t type, const int32_t* a) {
        const int32_t n = a[0];
        int32_t l = 0, t = 0, r = -1, b = -1;
        for (int32_t i = 0; i < n; ++i) {
            int32_t x = a[1 + 2 * i], y = a[2 + 2 * i];
            if (i == 0 || x < l) l = x;
            if (i == 0 || y < t) t = y;
            if (i == 0 || x > r) r = x;
            if (i == 0 || y > b) b = y;
        }
        begin(type);
        rectl(l, t, r, b);
        o.i32(n);
        for (int32_t i = 0; i < 2 * n; ++i) o.i32(a[1 + i]);
        end();
    }

    // The words are x, y, the length in bytes and the bytes packed four to a word. The record has
    // a fixed part of 76 bytes, the UTF-16 string and one advance per character. Three characters
    // take 6 bytes padded to 8, so their advances start at 84 and the record is 96 bytes long.
    void text(const int32_t* a) {
        const int32_t n = a[2];
        const auto* bytes = reinterpret_cast<const uint8_t*>(a + 3);
        const uint32_t strBytes = (static_cast<uint32_t>(n) * 2 + 3) & ~3u;
        begin(EMR_EXTTEXTOUTW);
        rectl(0, 0, -1, -1);
        o.u32(1);  // compatible graphics mode
        o.u32(0);  // scales: unused in that mode
        o.u32(0);
        o.i32(a[0]);
        o.i32(a[1]);
        o.u32(static_cast<uint32_t>(n));
        o.u32(76);  // the string follows the fixed part
        o.u32(0);   // no options
        rectl(0, 0, -1, -1);
        o.u32(76 + strBytes);  // each character's advance, after the string
        for (int32_t i = 0; i < n; ++i) o.u16(sysByteToUnicode(bytes[i]));
        for (uint32_t pad = static_cast<uint32_t>(n) * 2; pad < strBytes; ++pad) o.u8(0);
        std::vector<int32_t> dx;
        // The advances come from cur, so the state record that sets the text's font must have gone
        // through state() before this call.
        advances(cur, bytes, n, &dx);
        for (int32_t v : dx) o.i32(v);
        end();
    }

    // The words are left, top, right, bottom, kind, hatch and colour; note that the record wants
    // the colour before the hatch. The fill has a brush slot of its own, made and deleted around
    // the record and never selected, so cur and the slots that state() keeps are not disturbed.
    void fill(const int32_t* a) {
        createBrush(7, a[4], a[6], a[5]);
        begin(EMR_FILLRGN);
        // Bounds in a record include their last pixel while the rectangle's right and bottom do
        // not, hence the -1.
        rectl(a[0], a[1], sum(a[2], 0, -1), sum(a[3], 0, -1));
        // The region's size: a header of 32 bytes and one rectangle of 16. The rectangle is then
        // written twice, as the region's bounding box and as its only part.
        o.u32(48);
        o.u32(7);
        o.u32(32);  // region data: header, then one rectangle
        o.u32(1);
        o.u32(1);
        o.u32(16);
        rectl(a[0], a[1], a[2], a[3]);
        rectl(a[0], a[1], a[2], a[3]);
        end();
        remove(7);
    }

    // The words are x, y, width, height, the bitmap's width and height, the raster operation, a
    // flag for pixels, and the pixels from word 8 on. Without pixels the operation needs just the
    // target, and a 100-byte record with empty bitmap fields does.
    void bitmap(const int32_t* a) {
        if (!a[7]) {
            begin(EMR_BITBLT);
            rectl(a[0], a[1], sum(a[0], a[2], -1), sum(a[1], a[3], -1));
            o.i32(a[0]);
            o.i32(a[1]);
            o.i32(a[2]);
            o.i32(a[3]);
            o.i32(a[6]);
            o.i32(0);
            o.i32(0);
            for (uint32_t f : {0x3F800000u, 0u, 0u, 0x3F800000u, 0u, 0u}) o.u32(f);  // identity transform
            o.u32(0);
            for (int i = 0; i < 5; ++i) o.u32(0);  // usage, no bitmap
            end();
            return;
        }
        const int32_t cw = a[4], ch = a[5];
        // The same padded row size as putDib writes, times the rows.
        const uint32_t bits = ((static_cast<uint32_t>(cw) * 3 + 3) & ~3u) * static_cast<uint32_t>(ch);
        begin(EMR_STRETCHDIBITS);
        rectl(a[0], a[1], sum(a[0], a[2], -1), sum(a[1], a[3], -1));
        o.i32(a[0]);
        o.i32(a[1]);
        // The source rectangle is the whole bitmap, so its rows need no turning round for the
        // bottom-up order.
        o.i32(0);
        o.i32(0);
        o.i32(cw);
        o.i32(ch);
        // Offsets from the start of the record: the header at 80, right after the fixed part, and
        // the bits at 120, after its 40 bytes. They hold only while putDib writes exactly that
        // header and no palette.
        o.u32(80);
        o.u32(40);
        o.u32(120);
        o.u32(bits);
        o.u32(0);
        o.i32(a[6]);
        o.i32(a[2]);
        o.i32(a[3]);
        putDib(&o, a + 8, cw, ch);
        end();
    }

    // Intersecting can only make a clip smaller, so the old one is dropped first and the new
    // rectangle then applies in full. With a[0] zero the picture is left unclipped.
    void clip(const int32_t* a) {
        simple(EMR_SELECTCLIPRGN, {0, 5});  // no region, copy: the clip goes
        if (a[0]) simple(EMR_INTERSECTCLIPRECT, {a[1], a[2], a[3], a[4]});
    }

    // Mode 8 lets both axes scale freely. It must come first, because the extents have no effect
    // in a mode with fixed scales.
    void mapping(const int32_t* a) {
        simple(EMR_SETMAPMODE, {8});
        simple(EMR_SETWINDOWORGEX, {a[0], a[1]});
        simple(EMR_SETWINDOWEXTEX, {a[2], a[3]});
        simple(EMR_SETVIEWPORTORGEX, {a[4], a[5]});
        simple(EMR_SETVIEWPORTEXTEX, {a[6], a[7]});
    }
};

}  // namespace

// Turns a display list into a complete metafile in memory and returns 1, or 0 if the list is
// damaged. *out is assigned only at the very end, so a failure leaves it alone.
int pwl_emf_encode(const int32_t* words, size_t count, int dpi, std::vector<uint8_t>* out) {
    if (!words || !out || count < kPictHeader || words[0] != kPictMagic ||
        words[1] != static_cast<int32_t>(count))
        return 0;
    if (dpi <= 0) dpi = 96;
    const int32_t l = words[2], t = words[3], r = words[4], b = words[5];
    EmfWriter w;
    // The starting state belongs to the picture's top-left corner. The first state record in the
    // list is written as its differences from this.
    w.cur = initialState(l, t);
    // The header: bounds in pixels, frame in hundredths of a millimetre, the
    // reference device (dpi x 100 pixels over 2540 millimetres).
    const int32_t devPx = dpi * 100, devMm = 2540;
    // With devPx = dpi * 100 this comes to px * 2540 / dpi: at 96 dpi, 96 pixels are 2540
    // hundredths of a millimetre, one inch. The reader's px does the reverse from the device sizes
    // stored below.
    auto hmm = [&](int32_t px) {
        return static_cast<int32_t>(std::llround(static_cast<double>(px) * devMm * 100 / devPx));
    };
    w.begin(EMR_HEADER);
    w.rectl(l, t, r - 1, b - 1);
    w.rectl(hmm(l), hmm(t), hmm(r), hmm(b));
    w.o.u32(0x464D4520);  // " EMF"
    w.o.u32(0x10000);
    // These two fields sit at offsets 48 and 52 of the header, where put32 writes the totals at
    // the end. A field added before them would shift both offsets.
    w.o.u32(0);  // bytes, records, handles: below
    w.o.u32(0);
    // The handle count: slots 1 to 7 and slot 0, which the format keeps for the metafile itself.
    // The reader sizes its object table by it, so a new slot in the writer needs a higher count.
    w.o.u16(8);
    w.o.u16(0);
    const char16_t desc[] = u"Orvane\0EnhMetafile\0";
    const uint32_t descChars = sizeof desc / 2;  // the final terminator included
    w.o.u32(descChars);
    // The fixed header is 108 bytes long and the description follows it. Its 20 UTF-16 units bring
    // the header to 148 bytes.
    w.o.u32(108);
    w.o.u32(0);  // no palette
    w.o.i32(devPx);
    w.o.i32(devPx);
    w.o.i32(devMm);
    w.o.i32(devMm);
    w.o.u32(0);  // no pixel format, not OpenGL
    w.o.u32(0);
    w.o.u32(0);
    // The device size once more, in micrometres.
    w.o.i32(devMm * 1000);
    w.o.i32(devMm * 1000);
    for (uint32_t i = 0; i < descChars; ++i) w.o.u16(desc[i]);
    while (w.o.b.size() % 4) w.o.u8(0);
    w.end();
    w.simple(EMR_SETTEXTALIGN, {0});  // text from its top-left corner
    for (size_t i = kPictHeader; i < count;) {
        // Each entry is an operation, its length in words and its arguments, and the length counts
        // the first two words. Less than 2 is refused because the loop might then never move on,
        // and more than what is left because it would run past the list.
        if (count - i < 2 || words[i + 1] < 2 || static_cast<size_t>(words[i + 1]) > count - i) return 0;
        const int32_t* a = words + i + 2;
        switch (words[i]) {
            case kOpState: {
                State s;
                s.fromWords(a);
                w.state(s);
                break;
            }
            case kOpMoveTo:
                w.simple(EMR_MOVETOEX, {a[0], a[1]});
                break;
            case kOpLineTo:
                w.simple(EMR_LINETO, {a[0], a[1]});
                break;
            case kOpPolyline:
                w.points(EMR_POLYLINE, a);
                break;
            case kOpPolygon:
                w.points(EMR_POLYGON, a);
                break;
            case kOpRect:
                w.simple(EMR_RECTANGLE, {a[0], a[1], a[2], a[3]});
                break;
            case kOpEllipse:
                w.simple(EMR_ELLIPSE, {a[0], a[1], a[2], a[3]});
                break;
            case kOpRoundRect:
                w.simple(EMR_ROUNDRECT, {a[0], a[1], a[2], a[3], a[4], a[5]});
                break;
            case kOpPie:
                w.simple(EMR_PIE, {a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7]});
                break;
            case kOpArc:
                w.simple(EMR_ARC, {a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7]});
                break;
            case kOpInvert: {
                // Corners become a position and size, so 10, 20, 50, 60 is sent as 10, 20, 40, 40.
                // The last zero says there are no pixels, which makes this a target-only record
                // that the reader turns back into kOpInvert.
                const int32_t inv[8] = {
                    a[0], a[1], a[2] - a[0], a[3] - a[1], 0, 0, static_cast<int32_t>(kDstInvert), 0};
                w.bitmap(inv);
                break;
            }
            case kOpText:
                w.text(a);
                break;
            case kOpClip:
                w.clip(a);
                break;
            case kOpFillRect:
                w.fill(a);
                break;
            case kOpBitmap:
                w.bitmap(a);
                break;
            case kOpMapping:
                w.mapping(a);
                break;
            default:
                // An unknown operation fails the whole picture, so no file comes out with part of
                // the drawing left out.
                return 0;
        }
        i += static_cast<size_t>(words[i + 1]);
    }
    // No palette entries, their would-be offset, and the size of this record again: 8 + 12 = 20
    // bytes.
    w.simple(EMR_EOF, {0, 16, 20});
    // Only now are the totals known, with the end record counted in both.
    w.o.put32(48, static_cast<uint32_t>(w.o.b.size()));
    w.o.put32(52, w.records);
    *out = std::move(w.o.b);
    return 1;
}

// ---------------------------------------------------------------------------
// Reader.

namespace {

// One entry of the handle table. For a pen a, b and c are style, width and colour; for a brush
// they are kind, hatch and colour. A font uses lf, 60 bytes held as 15 words. Kind 0 is an empty
// slot, and selecting one changes nothing.
struct EmfObject {
    int kind = 0;  // 1 pen, 2 brush, 3 font
    int32_t a = 0, b = 0, c = 0;
    std::array<int32_t, 15> lf{};
};

// What EMR_SAVEDC keeps. map holds the window's four values and then the viewport's. The object
// table is not in here, so objects made after a save are still there after the restore.
struct Saved {
    State st;
    bool hasClip;
    int32_t clip[4];
    int32_t map[8];
    int32_t mode;
};

// Puts a stock object into the one part of the state it concerns. Brushes 0 to 4 run from white to
// black, so index 2 gives 0x808080; 5 is the hollow brush; pens 6, 7 and 8 are white, black and
// none. The fonts from 10 to 17 all become "no font of its own". Other indexes leave the state as
// it was.
void stockInto(uint32_t index, State* s) {
    static const int32_t greys[5] = {0xFFFFFF, 0xC0C0C0, 0x808080, 0x404040, 0};
    if (index <= 4) {
        s->brushKind = 0, s->brushHatch = 0, s->brushColor = greys[index];
    } else if (index == 5) {
        s->brushKind = 1, s->brushHatch = 0, s->brushColor = 0;
    } else if (index >= 6 && index <= 8) {
        s->penStyle = index == 8 ? 5 : 0, s->penWidth = 1, s->penColor = index == 6 ? 0xFFFFFF : 0;
    } else if (index >= 10 && index <= 17) {
        s->fontFlag = 0;
        s->lf.fill(0);
    }
}

// A rectangle given from its far side: its near corner and a positive size.
bool flip(int32_t* at, int32_t* size) {
    // A position of 50 with a size of -20 becomes 30 with a size of 20. False means that the
    // result doesn't fit in 32 bits, and the callers treat that as a damaged record.
    if (*size >= 0) return true;
    const int64_t near = int64_t{*at} + *size;
    if (*size == INT32_MIN || near < INT32_MIN) return false;
    *at = static_cast<int32_t>(near);
    *size = -*size;
    return true;
}

// Plays the records into lb, which holds the drawing state and the list being built. run() walks
// the file and record() handles one record at a time; false from record() means damage and ends
// the reading, while a record with nothing to draw returns true.
struct EmfReader {
    const uint8_t* p;
    size_t size;
    ListBuilder lb;
    std::vector<EmfObject> objects;
    std::vector<Saved> saved;
    // Mode 1, the default of a device context: one unit is one pixel.
    int32_t mode = 1;
    int32_t win[4] = {0, 0, 1, 1}, view[4] = {0, 0, 1, 1};

    // The file's extents count only in modes 7 and 8; otherwise both are given as 1. A zero extent
    // would make the scale meaningless, so such a mapping is not passed on and the last good one
    // stays in force until a later record completes it.
    void updateMapping() {
        int32_t m[8] = {win[0], win[1], 1, 1, view[0], view[1], 1, 1};
        if (mode == 7 || mode == 8) m[2] = win[2], m[3] = win[3], m[6] = view[2], m[7] = view[3];
        if (!m[2] || !m[3] || !m[6] || !m[7]) return;
        lb.mapping(m);
    }

    // Points of a record at 'at', n of them, 32 or 16 bits a coordinate.
    bool points(const uint8_t* r, uint32_t rsize, size_t at, uint32_t n, bool wide,
                std::vector<int32_t>* out) {
        const size_t each = wide ? 8 : 4;
        // The space left is divided rather than n multiplied, so a huge count can't wrap round. If
        // 'at' lies beyond the record the space is 0. A 44-byte record with its points at 28 has
        // room for two wide points or four narrow ones.
        if (n > 1000000 || n > (rsize - std::min<size_t>(rsize, at)) / each) return false;
        // The count goes first, the layout that the list's line operations and the writer's
        // points() use.
        out->assign(1, static_cast<int32_t>(n));
        for (uint32_t i = 0; i < n; ++i) {
            const uint8_t* q = r + at + i * each;
            out->push_back(wide ? rdi32(q) : rdi16(q));
            out->push_back(wide ? rdi32(q + 4) : rdi16(q + 2));
        }
        return true;
    }

    bool bitmapRecord(const uint8_t* r, uint32_t rsize, int32_t x, int32_t y, int32_t cx, int32_t cy,
                      uint32_t rop, int32_t sx, int32_t sy, int32_t sw, int32_t sh, uint32_t offBmi,
                      uint32_t cbBmi, uint32_t offBits, uint32_t cbBits, uint32_t usage,
                      bool bottomOrigin = false) {
        // The blit records and EMR_STRETCHDIBITS end up here with their fields in one order. A
        // negative target size is turned round first, so the list gets only positive ones.
        if (!flip(&x, &cx) || !flip(&y, &cy)) return false;
        // Without a bitmap the operation works on the target alone. Inverting has its own list
        // operation, which takes corners instead of a size; any other goes through as a bitmap
        // with no pixels.
        if (!cbBmi) {
            if (rop == kDstInvert)
                lb.draw(kOpInvert,
                        {x, y, static_cast<int32_t>(int64_t{x} + cx), static_cast<int32_t>(int64_t{y} + cy)});
            else
                lb.draw(kOpBitmap, {x, y, cx, cy, 0, 0, static_cast<int32_t>(rop), 0});
            return true;
        }
        // Each size is compared with what remains after its offset. Adding the two could wrap in
        // 32 bits and let a bad pair through.
        if (offBmi > rsize || cbBmi > rsize - offBmi || offBits > rsize || cbBits > rsize - offBits)
            return false;
        if (usage != 0) return true;  // palette indices: nothing to show them by
        if (!flip(&sx, &sw) || !flip(&sy, &sh)) return false;
        // The source of a bottom-up bitmap counts its rows from the bottom.
        if (bottomOrigin && cbBmi >= 12 && rdi32(r + offBmi + 8) > 0)
            sy = static_cast<int32_t>(
                std::clamp<int64_t>(int64_t{rdi32(r + offBmi + 8)} - sy - sh, INT32_MIN, INT32_MAX));
        std::vector<int32_t> pixels;
        int32_t w = 0, h = 0;
        if (!readDib(r + offBmi, cbBmi, r + offBits, cbBits, sx, sy, sw, sh, &w, &h, &pixels)) {
            // A bitmap that does not fit its own sizes is damage; one merely
            // outside its source rectangle draws nothing.
            return cbBmi >= 40 && sw >= 0 && sh >= 0 && (sw == 0 || sh == 0);
        }
        // The same word order as EmfWriter::bitmap reads. w and h are the sizes after any thinning
        // by readDib, while cx and cy keep the size on the picture.
        std::vector<int32_t> words = {x, y, cx, cy, w, h, static_cast<int32_t>(rop), 1};
        words.insert(words.end(), pixels.begin(), pixels.end());
        lb.draw(kOpBitmap, words);
        return true;
    }

    // Offsets count from the record's type field, so its own data starts at 8. Each case checks
    // the length with need() before it reads, because run() has only made sure of the first 8
    // bytes.
    bool record(uint32_t type, const uint8_t* r, uint32_t rsize) {
        auto need = [&](uint32_t n) { return rsize >= n; };
        auto I = [&](size_t at) { return rdi32(r + at); };
        switch (type) {
            case EMR_SETWINDOWORGEX:
            case EMR_SETWINDOWEXTEX:
            case EMR_SETVIEWPORTORGEX:
            case EMR_SETVIEWPORTEXTEX: {
                if (!need(16)) return false;
                int32_t* t = type == EMR_SETWINDOWORGEX     ? win
                             : type == EMR_SETWINDOWEXTEX   ? win + 2
                             : type == EMR_SETVIEWPORTORGEX ? view
                                                            : view + 2;
                t[0] = I(8), t[1] = I(12);
                updateMapping();
                return true;
            }
            case EMR_SETMAPMODE:
                if (!need(12)) return false;
                mode = I(8);
                updateMapping();
                return true;
            case EMR_SETBRUSHORGEX:
                if (!need(16)) return false;
                lb.st.bx = I(8), lb.st.by = I(12);
                return true;
            case EMR_SETBKMODE:
                if (!need(12)) return false;
                lb.st.bkOpaque = I(8) == 2 ? 1 : 0;
                return true;
            case EMR_SETROP2:
                if (!need(12)) return false;
                // A raster operation outside 1 to 16 is passed over and the previous one stays.
                if (I(8) >= 1 && I(8) <= 16) lb.st.rop2 = I(8);
                return true;
            case EMR_SETTEXTCOLOR:
            case EMR_SETBKCOLOR:
                if (!need(12)) return false;
                (type == EMR_SETTEXTCOLOR ? lb.st.text : lb.st.bk) = I(8) & 0xFFFFFF;
                return true;
            case EMR_SAVEDC: {
                // Limits how much memory a file full of save records can take.
                if (saved.size() > 4096) return false;
                Saved s{lb.st, lb.hasClip, {}, {}, mode};
                std::copy(lb.clip, lb.clip + 4, s.clip);
                std::copy(win, win + 4, s.map);
                std::copy(view, view + 4, s.map + 4);
                saved.push_back(s);
                return true;
            }
            case EMR_RESTOREDC: {
                if (!need(12)) return false;
                int32_t rel = I(8);
                // Only levels counted back from the newest are followed, -1 being the last save. A
                // positive level, or one deeper than the stack, is ignored and the reading goes
                // on.
                if (rel >= 0 || static_cast<size_t>(-static_cast<int64_t>(rel)) > saved.size()) return true;
                // With three saves and a level of -2 the stack is cut to 3 - 2 + 1 = 2. The second
                // save is then used and removed, leaving one, so the newer saves that were skipped
                // are gone as well.
                saved.resize(saved.size() + rel + 1);
                Saved s = saved.back();
                saved.pop_back();
                lb.st = s.st;
                mode = s.mode;
                std::copy(s.map, s.map + 4, win);
                std::copy(s.map + 4, s.map + 8, view);
                updateMapping();
                lb.setClip(s.hasClip, s.clip);
                return true;
            }
            case EMR_CREATEPEN:
            case EMR_CREATEBRUSHINDIRECT:
            case EMR_EXTCREATEFONTINDIRECTW: {
                if (!need(type == EMR_CREATEPEN ? 28 : type == EMR_CREATEBRUSHINDIRECT ? 24 : 104))
                    return false;
                uint32_t ih = rd32(r + 8);
                // Slot 0 stands for the metafile itself, and the table has as many slots as the
                // header declares. A slot already in use is simply overwritten.
                if (ih == 0 || ih >= objects.size()) return false;
                EmfObject obj;
                if (type == EMR_CREATEPEN) {
                    // The colour is at 24 because the width is a point whose second half, at 20,
                    // is not used.
                    obj.kind = 1, obj.a = I(12), obj.b = I(16), obj.c = I(24) & 0xFFFFFF;
                    obj.a &= 0xFF;  // the style without the end and join bits
                } else if (type == EMR_CREATEBRUSHINDIRECT) {
                    obj.kind = 2, obj.a = I(12), obj.b = I(20), obj.c = I(16) & 0xFFFFFF;
                    // Kinds other than hollow (1) and hatched (2) are drawn as solid. The hatch is
                    // cleared unless it counts, so equal brushes also compare equal.
                    if (obj.a != 1 && obj.a != 2) obj.a = 0;
                    if (obj.a != 2) obj.b = 0;
                } else {
                    obj.kind = 3;
                    uint8_t lf[60];
                    std::memcpy(lf, r + 12, 28);
                    // The face comes back to single bytes of the system set, the form that the
                    // state and the list use.
                    for (int i = 0; i < 32; ++i) lf[28 + i] = unicodeToSysByte(rd16(r + 40 + i * 2));
                    std::memcpy(obj.lf.data(), lf, 60);
                }
                objects[ih] = obj;
                return true;
            }
            // The values are copied into the state and no link to the slot is kept. Deleting or
            // reusing the slot afterwards leaves what is selected unchanged, just as the writer's
            // select-then-delete order expects.
            case EMR_SELECTOBJECT: {
                if (!need(12)) return false;
                uint32_t ih = rd32(r + 8);
                if (ih & kStock) {
                    stockInto(ih & ~kStock, &lb.st);
                    return true;
                }
                if (ih >= objects.size()) return false;
                const EmfObject& obj = objects[ih];
                if (obj.kind == 1)
                    lb.st.penStyle = obj.a, lb.st.penWidth = obj.b, lb.st.penColor = obj.c;
                else if (obj.kind == 2)
                    lb.st.brushKind = obj.a, lb.st.brushHatch = obj.b, lb.st.brushColor = obj.c;
                else if (obj.kind == 3)
                    lb.st.fontFlag = 1, lb.st.lf = obj.lf;
                return true;
            }
            case EMR_DELETEOBJECT: {
                if (!need(12)) return false;
                uint32_t ih = rd32(r + 8);
                if (ih >= objects.size()) return false;
                objects[ih] = EmfObject{};
                return true;
            }
            case EMR_MOVETOEX:
                if (!need(16)) return false;
                lb.plain(kOpMoveTo, {I(8), I(12)});
                return true;
            case EMR_LINETO:
                if (!need(16)) return false;
                lb.draw(kOpLineTo, {I(8), I(12)});
                return true;
            case EMR_POLYLINE:
            case EMR_POLYGON:
            case EMR_POLYLINE16:
            case EMR_POLYGON16: {
                if (!need(28)) return false;
                std::vector<int32_t> pts;
                bool wide = type == EMR_POLYLINE || type == EMR_POLYGON;
                // The points start at 28: type and size, the 16-byte bounds and the count at 24.
                if (!points(r, rsize, 28, rd32(r + 24), wide, &pts)) return false;
                lb.draw(type == EMR_POLYLINE || type == EMR_POLYLINE16 ? kOpPolyline : kOpPolygon, pts);
                return true;
            }
            case EMR_POLYPOLYLINE16:
            case EMR_POLYPOLYGON16: {
                if (!need(32)) return false;
                uint32_t polys = rd32(r + 24), total = rd32(r + 28);
                // The table of counts must fit before it is read, and the points are then measured
                // from its end. Two polygons with 3 and 4 points have their counts at 32, the
                // first points at 40 and the second lot at 40 + 3 * 4 = 52.
                if (polys > (rsize - 32) / 4) return false;
                size_t at = 32 + size_t{polys} * 4;
                if (total > (rsize - at) / 4) return false;
                // Added in 64 bits, so that large counts can't wrap round to a small total and
                // pass the check.
                uint64_t sum = 0;
                for (uint32_t k = 0; k < polys; ++k) sum += rd32(r + 32 + k * 4);
                if (sum > total) return false;
                for (uint32_t k = 0; k < polys; ++k) {
                    uint32_t n = rd32(r + 32 + k * 4);
                    std::vector<int32_t> pts;
                    if (!points(r, rsize, at, n, false, &pts)) return false;
                    lb.draw(type == EMR_POLYPOLYLINE16 ? kOpPolyline : kOpPolygon, pts);
                    at += size_t{n} * 4;
                }
                return true;
            }
            case EMR_RECTANGLE:
            case EMR_ELLIPSE:
                if (!need(24)) return false;
                lb.draw(type == EMR_RECTANGLE ? kOpRect : kOpEllipse, {I(8), I(12), I(16), I(20)});
                return true;
            case EMR_ROUNDRECT:
                if (!need(32)) return false;
                lb.draw(kOpRoundRect, {I(8), I(12), I(16), I(20), I(24), I(28)});
                return true;
            case EMR_ARC:
            case EMR_PIE:
                if (!need(40)) return false;
                lb.draw(type == EMR_ARC ? kOpArc : kOpPie,
                        {I(8), I(12), I(16), I(20), I(24), I(28), I(32), I(36)});
                return true;
            case EMR_INTERSECTCLIPRECT:
                if (!need(24)) return false;
                lb.clipIntersect(I(8), I(12), I(16), I(20));
                return true;
            case EMR_SELECTCLIPRGN: {
                if (!need(16)) return false;
                uint32_t cb = rd32(r + 8), mode5 = rd32(r + 12);
                if (cb > rsize - 16) return false;
                if (mode5 == 5 && cb == 0) {
                    lb.clipReset();
                } else if (cb >= 32) {
                    // A region: its bounding box, as our clips are rectangles.
                    const uint8_t* q = r + 16;
                    // Copying replaces the old clip, so that is dropped before the box is applied.
                    // The box follows the region's first four words; the test for 32 bytes makes
                    // sure it is all there.
                    if (mode5 == 5) lb.clipReset();
                    lb.clipIntersect(rdi32(q + 16), rdi32(q + 20), rdi32(q + 24), rdi32(q + 28));
                }
                return true;
            }
            case EMR_FILLRGN: {
                if (!need(36)) return false;
                uint32_t cb = rd32(r + 24), ih = rd32(r + 28);
                if (cb > rsize - 32 || cb < 32) return false;
                const uint8_t* q = r + 32;
                uint32_t n = rd32(q + 8);
                // The region's header has to be at least 32 bytes, and the rectangles it claims
                // have to fit in the rest of its data.
                if (rd32(q) < 32 || n > (cb - 32) / 16) return false;
                int32_t kind = 0, hatch = 0, colour = 0xFFFFFF;
                if (ih & kStock) {
                    State s;
                    stockInto(ih & ~kStock, &s);
                    kind = s.brushKind, hatch = s.brushHatch, colour = s.brushColor;
                } else {
                    if (ih >= objects.size()) return false;
                    // A slot without a brush has nothing to fill with, so the record is passed
                    // over rather than taken as damage.
                    if (objects[ih].kind != 2) return true;
                    kind = objects[ih].a, hatch = objects[ih].b, colour = objects[ih].c;
                }
                for (uint32_t k = 0; k < n; ++k) {
                    const uint8_t* rc = q + 32 + k * 16;
                    // Each rectangle becomes a fill of its own that carries its brush, so the
                    // brush selected in lb.st is neither used nor changed.
                    lb.plain(kOpFillRect,
                             {rdi32(rc), rdi32(rc + 4), rdi32(rc + 8), rdi32(rc + 12), kind, hatch, colour});
                }
                return true;
            }
            case EMR_BITBLT:
            case EMR_STRETCHBLT: {
                if (!need(type == EMR_BITBLT ? 100 : 108)) return false;
                int32_t cx = I(32), cy = I(36);
                // A plain blit copies without scaling and has no source size of its own; the
                // target's serves for both. The stretching record adds the two values at 100 and
                // 104.
                int32_t sw = type == EMR_BITBLT ? cx : I(100), sh = type == EMR_BITBLT ? cy : I(104);
                return bitmapRecord(r, rsize, I(24), I(28), cx, cy, rd32(r + 40), I(44), I(48), sw, sh,
                                    rd32(r + 84), rd32(r + 88), rd32(r + 92), rd32(r + 96), rd32(r + 80));
            }
            case EMR_STRETCHDIBITS:
                if (!need(80)) return false;
                return bitmapRecord(r, rsize, I(24), I(28), I(72), I(76), rd32(r + 68), I(32), I(36), I(40),
                                    I(44), rd32(r + 48), rd32(r + 52), rd32(r + 56), rd32(r + 60),
                                    rd32(r + 64), true);
            case EMR_EXTTEXTOUTA:
            case EMR_EXTTEXTOUTW: {
                if (!need(76)) return false;
                int32_t x = I(36), y = I(40);
                uint32_t n = rd32(r + 44), off = rd32(r + 48);
                const uint32_t each = type == EMR_EXTTEXTOUTW ? 2 : 1;
                // The limit on n keeps n * each small enough not to overflow. The advances in the
                // record are not read.
                if (n > 65535 || off > rsize || n * each > rsize - off) return false;
                std::vector<int32_t> words = {x, y, static_cast<int32_t>(n)};
                // Bytes are packed four to a word and rounded up, so 5 characters take 2 words.
                // The spare bytes are zero, which makes equal texts give equal words.
                std::vector<int32_t> packed((n + 3) / 4, 0);
                auto* bytes = reinterpret_cast<uint8_t*>(packed.data());
                for (uint32_t i = 0; i < n; ++i)
                    bytes[i] = each == 2 ? unicodeToSysByte(rd16(r + off + i * 2)) : r[off + i];
                words.insert(words.end(), packed.begin(), packed.end());
                lb.draw(kOpText, words);
                return true;
            }
            default:
                return true;  // records we do not draw are passed over
        }
    }

    // Checks the header, works out the picture's rectangle and then plays the records until the
    // end record. Nothing reaches *out before the whole file has been accepted.
    int run(std::vector<int32_t>* out) {
        // 88 bytes is the shortest header, and the fields read below all lie within it.
        if (size < 88 || rd32(p) != EMR_HEADER) return 0;
        const uint32_t hsize = rd32(p + 4);
        if (hsize < 88 || hsize % 4 || hsize > size || rd32(p + 40) != 0x464D4520) return 0;
        const uint32_t bytes = rd32(p + 48);
        // The header's own total rules from here on; anything after it in the buffer is not looked
        // at.
        if (bytes < hsize || bytes > size) return 0;
        const uint32_t handles = rd16(p + 56);
        if (handles == 0) return 0;
        objects.assign(handles, EmfObject{});
        // The frame in pixels of the reference device.
        double pxX = rdi32(p + 72), pxY = rdi32(p + 76), mmX = rdi32(p + 80), mmY = rdi32(p + 84);
        // Without a usable device size, 9600 pixels over 2540 millimetres are assumed, which is 96
        // pixels an inch.
        if (pxX <= 0 || pxY <= 0 || mmX <= 0 || mmY <= 0) pxX = pxY = 9600, mmX = mmY = 2540;
        // The reverse of the writer's hmm: 2540 hundredths of a millimetre on that device are 2540
        // * 9600 / 254000 = 96 pixels. Values are held within a thousand million either way before
        // the cast, so it can't overflow.
        auto px = [](int32_t v, double dev, double mm) {
            return static_cast<int32_t>(std::clamp<double>(std::llround(v * dev / (mm * 100)), -1e9, 1e9));
        };
        int32_t l = px(rdi32(p + 24), pxX, mmX), t = px(rdi32(p + 28), pxY, mmY);
        int32_t r = px(rdi32(p + 32), pxX, mmX), b = px(rdi32(p + 36), pxY, mmY);
        // An empty frame falls back on the bounds, which are already in pixels. They include their
        // last pixel, so right and bottom get one more.
        if (r <= l || b <= t) {
            l = rdi32(p + 8), t = rdi32(p + 12);
            r = static_cast<int32_t>(std::min<int64_t>(INT32_MAX, int64_t{rdi32(p + 16)} + 1));
            b = static_cast<int32_t>(std::min<int64_t>(INT32_MAX, int64_t{rdi32(p + 20)} + 1));
        }
        if (r <= l || b <= t) return 0;
        lb.begin(l, t, r, b);
        win[0] = view[0] = l, win[1] = view[1] = t;
        // With no mapping record the picture's window is its frame's corner.
        lb.map[0] = lb.emittedMap[0] = l, lb.map[1] = lb.emittedMap[1] = t;
        lb.map[4] = lb.emittedMap[4] = l, lb.map[5] = lb.emittedMap[5] = t;
        size_t at = hsize;
        bool ended = false;
        while (at < bytes) {
            if (bytes - at < 8) return 0;
            const uint32_t type = rd32(p + at), rsize = rd32(p + at + 4);
            // A size of at least 8 means that each round moves forward, and the last test keeps
            // the record inside the file before its fields are read.
            if (rsize < 8 || rsize % 4 || rsize > bytes - at) return 0;
            if (type == EMR_EOF) {
                ended = true;
                break;
            }
            if (type == EMR_HEADER || !record(type, p + at, rsize)) return 0;
            // Checked after every record because a small file can make a long list: one byte of a
            // 1-bit bitmap becomes eight words, or 32 bytes.
            if (lb.w.size() * 4 > static_cast<size_t>(kPictMaxBytes)) return 0;
            at += rsize;
        }
        // Running out of records without an end record means that the file was cut short.
        if (!ended) return 0;
        std::vector<int32_t> w = lb.finish();
        if (w.size() * 4 > static_cast<size_t>(kPictMaxBytes)) return 0;
        *out = std::move(w);
        return 1;
    }
};

}  // namespace

int pwl_emf_decode(const uint8_t* bytes, size_t size, std::vector<int32_t>* words) {
    if (!bytes || !words) return 0;
    // The reader works on the caller's bytes without copying them, so they must stay in place
    // until run() returns.
    EmfReader r{bytes, size, {}, {}, {}};
    return r.run(words);
}

// ---------------------------------------------------------------------------
// Pictures and files.

namespace {

// Asks for the size with no buffer, then fetches the data. The size must be a whole number of
// words, and the second call has to deliver exactly what the first announced.
bool pictureWords(PwlNobj picture, std::vector<int32_t>* words) {
    PwlNativeDrawDriver* d = pwl_native_draw_driver();
    int n = d->picture_bytes(picture, nullptr, 0);
    if (n <= 0 || n % 4) return false;
    words->assign(static_cast<size_t>(n) / 4, 0);
    return d->picture_bytes(picture, words->data(), n) == n;
}

int screenDpi() {
    int32_t x = 96, y = 96;
    pwl_sys_screen_dpi(&x, &y);
    return x > 0 ? x : 96;
}

// Writes to a file beside the target and renames it only when everything went well. A full disk or
// a failed write therefore leaves any earlier file at that path as it was, and the partial one is
// removed.
int saveBytes(const std::vector<uint8_t>& bytes, const char* path) {
    if (!path || !*path) return 0;
    const std::string temp = std::string(path) + ".part";
    FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f) return 0;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // Buffered data may be written only at the close, so its result counts too. fclose stands
    // first in the test so that the file is closed even after a failed write.
    ok = std::fclose(f) == 0 && ok;
    if (ok) ok = std::rename(temp.c_str(), path) == 0;
    if (!ok) std::remove(temp.c_str());
    return ok ? 1 : 0;
}

bool loadBytes(const char* path, std::vector<uint8_t>* out) {
    if (!path) return false;
    FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    out->clear();
    uint8_t buf[65536];
    size_t n = 0;
    bool ok = true;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
        // The limit is tested before the block is added, so the buffer never grows beyond
        // kPictMaxBytes. On failure *out may hold the part read so far.
        if (out->size() + n > static_cast<size_t>(kPictMaxBytes)) {
            ok = false;
            break;
        }
        out->insert(out->end(), buf, buf + n);
    }
    // fread returns 0 both at the end and on an error; this tells the two apart.
    ok = ok && !std::ferror(f);
    std::fclose(f);
    return ok;
}

PwlNobj fromWords(const std::vector<int32_t>& words) {
    return pwl_native_draw_driver()->create_picture(words.data(), words.size() * 4);
}

}  // namespace

// The steps are joined by &&, so encoding starts only with a list that was read in full. The
// screen's resolution sets the physical size written into the header.
int pwl_emf_from_picture(PwlNobj picture, std::vector<uint8_t>* out) {
    std::vector<int32_t> words;
    return pictureWords(picture, &words) && pwl_emf_encode(words.data(), words.size(), screenDpi(), out) ? 1
                                                                                                         : 0;
}

int pwl_wmf_from_picture(PwlNobj picture, std::vector<uint8_t>* out) {
    std::vector<int32_t> words;
    return pictureWords(picture, &words) && pwl_wmf_encode(words.data(), words.size(), out) ? 1 : 0;
}

// Null when the bytes are not a metafile the reader accepts; otherwise whatever the driver returns
// for the list.
PwlNobj pwl_emf_to_picture(const uint8_t* bytes, size_t size) {
    std::vector<int32_t> words;
    return pwl_emf_decode(bytes, size, &words) ? fromWords(words) : nullptr;
}

PwlNobj pwl_wmf_to_picture(const uint8_t* bytes, size_t size) {
    std::vector<int32_t> words;
    return pwl_wmf_decode(bytes, size, screenDpi(), &words) ? fromWords(words) : nullptr;
}

// The picture is encoded in full before the path is touched, so one that can't be encoded creates
// no file.
int pwl_emf_write_file(PwlNobj picture, const char* path) {
    std::vector<uint8_t> bytes;
    return pwl_emf_from_picture(picture, &bytes) ? saveBytes(bytes, path) : 0;
}

int pwl_wmf_write_file(PwlNobj picture, const char* path) {
    std::vector<uint8_t> bytes;
    return pwl_wmf_from_picture(picture, &bytes) ? saveBytes(bytes, path) : 0;
}

PwlNobj pwl_emf_read_file(const char* path) {
    std::vector<uint8_t> bytes;
    return loadBytes(path, &bytes) ? pwl_emf_to_picture(bytes.data(), bytes.size()) : nullptr;
}

PwlNobj pwl_wmf_read_file(const char* path) {
    std::vector<uint8_t> bytes;
    return loadBytes(path, &bytes) ? pwl_wmf_to_picture(bytes.data(), bytes.size()) : nullptr;
}
