#include "tables/mapfile.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "coordsys/units.h"
#include "core/charset.h"
#include "core/errors.h"
#include "core/file.h"
#include "core/memory.h"
#include "core/path.h"
#include "core/utils.h"
#include "frame/wintitle_min.h"
#include "geometry/collection.h"
#include "geometry/objattr.h"
#include "geometry/objderived.h"
#include "kestrel/stylerec.h"
#include "mapwin/stylelist_min.h"
#include "res/msgids.h"

namespace {

// Record sizes of types 0..57; bit 7 marks types that keep coordinate data.
const unsigned char kTypeTable[58] = {0,         10,        14,        21,        14,
                                      22,        27,        34 | 0x80, 38 | 0x80, 43 | 0x80,  // 0-9
                                      26,        42,        47,        37 | 0x80, 41 | 0x80,
                                      53 | 0x80, 39 | 0x80, 53 | 0x80, 89 | 0x80, 15,  // 10-19
                                      23,        35,        19,        31,        43,
                                      15,        23,        35,        79,        87,  // 20-29
                                      99,        28 | 0x80, 36 | 0x80, 41 | 0x80, 32 | 0x80,
                                      40 | 0x80, 45 | 0x80, 36 | 0x80, 40 | 0x80, 45 | 0x80,  // 30-39
                                      22,        26,        57,        13,        17,
                                      55,        37 | 0x80, 41 | 0x80, 53 | 0x80, 36 | 0x80,  // 40-49
                                      40 | 0x80, 45 | 0x80, 50 | 0x80, 54 | 0x80, 92 | 0x80,
                                      61 | 0x80, 61 | 0x80, 116 | 0x80};  // 50-57

// The copy of the table in use; a file naming higher types loads its own over it.
unsigned char gTypeTable[kMapTypeTableSize];
int gHighestLoaded = 0;

void EnsureTypeTable() {
    if (gHighestLoaded) return;
    std::memset(gTypeTable, 0, sizeof gTypeTable);
    std::memcpy(gTypeTable, kTypeTable, sizeof kTypeTable);
    gHighestLoaded = kMapHighestType;
}

std::int32_t Tell(MapFileState* mf) {
    return mf->header.blockSize;
}

bool ReadAt(MapFileState* mf, std::int32_t pos, void* buf, std::int32_t size) {
    if (FileSeek(mf->file, pos, 0) != pos) return false;
    return FileRead(mf->file, buf, size) == size;
}

bool WriteAt(MapFileState* mf, std::int32_t pos, const void* buf, std::int32_t size) {
    if (FileSeek(mf->file, pos, 0) != pos) return false;
    return FileWrite(mf->file, buf, size) == size;
}

std::int32_t FirstBlock(std::int32_t blockSize) {
    return (kMapFirstBlockMin + blockSize - 1) / blockSize * blockSize;
}

int HeaderSizeFor(int version) {
    if (version < 200) return 105;
    if (version < 400) return 216;
    if (version < 500) return 256;
    return 312;
}

void PutRect(unsigned char* p, const IntRect& r) {
    PutI32(p, r.x1);
    PutI32(p + 4, r.y1);
    PutI32(p + 8, r.x2);
    PutI32(p + 12, r.y2);
}
IntRect GetRect(const unsigned char* p) {
    return IntRect{GetI32(p), GetI32(p + 4), GetI32(p + 8), GetI32(p + 12)};
}

std::int16_t Compact(std::int32_t v, std::int32_t origin) {
    return static_cast<std::int16_t>(v - origin);
}

void PutCompactPoint(unsigned char* p, std::int32_t x, std::int32_t y, const IntPoint& o) {
    PutI16(p, Compact(x, o.x));
    PutI16(p + 2, Compact(y, o.y));
}
IntPoint GetCompactPoint(const unsigned char* p, const IntPoint& o) {
    return IntPoint{o.x + GetI16(p), o.y + GetI16(p + 2)};
}
void PutCompactRect(unsigned char* p, const IntRect& r, const IntPoint& o) {
    PutCompactPoint(p, r.x1, r.y1, o);
    PutCompactPoint(p + 4, r.x2, r.y2, o);
}
IntRect GetCompactRect(const unsigned char* p, const IntPoint& o) {
    IntPoint a = GetCompactPoint(p, o), b = GetCompactPoint(p + 4, o);
    return IntRect{a.x, a.y, b.x, b.y};
}

// ---- Style tables ----

enum StyleKind { kStylePen = 1, kStyleBrush = 2, kStyleFont = 3, kStyleSymbol = 4 };

int DefSize(int kind) {
    switch (kind) {
        case kStylePen:
            return kStoredPenSize;
        case kStyleBrush:
            return kStoredBrushSize;
        case kStyleSymbol:
            return kStoredSymbol8Size;
        default:
            return 32;
    }
}

std::vector<MapStyleEntry>& TableFor(MapFileState* mf, int kind) {
    switch (kind) {
        case kStylePen:
            return mf->pens;
        case kStyleBrush:
            return mf->brushes;
        case kStyleSymbol:
            return mf->symbols;
        default:
            return mf->fonts;
    }
}

bool AllZero(const unsigned char* p, int n) {
    for (int i = 0; i < n; ++i)
        if (p[i]) return false;
    return true;
}

int PenScore(const PenStyle& a, const PenStyle& b) {
    if (a.pattern == 1 && b.pattern == 1) return 3000;
    int score = ColourSimilarity(a.colour, b.colour);
    bool pa = a.width < 10, pb = b.width < 10;
    if (pa == pb) {
        int wa = pa ? a.width : a.width - 10, wb = pb ? b.width : b.width - 10;
        int lo = wa < wb ? wa : wb, hi = wa < wb ? wb : wa;
        if (hi > 0) score += 1000 * lo / hi;
    }
    if (a.pattern == b.pattern) score += 1000;
    return score;
}

int BrushScore(const BrushStyle& a, const BrushStyle& b) {
    if (a.pattern == 1 && b.pattern == 1) return 3000;
    int score = ColourSimilarity(a.foreColour, b.foreColour);
    score += (a.pattern == 2 && b.pattern == 2) ? 1000 : ColourSimilarity(a.backColour, b.backColour);
    if (a.pattern == b.pattern) score += 1000;
    return score;
}

int SymbolScore(const SymbolStyle& a, const SymbolStyle& b) {
    int score = ColourSimilarity(a.colour, b.colour);
    int lo = a.size < b.size ? a.size : b.size, hi = a.size < b.size ? b.size : a.size;
    if (hi > 0) score += 1000 * lo / hi;
    if (a.shape == b.shape) score += 1000;
    return score;
}

PenStyle DefaultPen() {
    PenStyle p{};
    p.width = 1;
    p.pattern = 2;
    return p;
}
BrushStyle DefaultBrush() {
    BrushStyle b{};
    b.pattern = 1;
    b.backColour = 0xFFFFFF;
    return b;
}
SymbolStyle DefaultSymbol() {
    SymbolStyle s{};
    s.kind = kSymbolVector;
    s.shape = 32;
    s.size = 12;
    return s;
}

// Picks the 1-based index of a style, appending or reusing entries.
template <class Style, class Score>
int ChooseIndex(MapFileState* mf, int kind, const unsigned char* packed, const Style& style,
                const Style& deflt, const unsigned char* defltPacked, Score score,
                void (*unpack)(const unsigned char*, Style*), int keepCounts) {
    int n = DefSize(kind);
    if (std::memcmp(packed, defltPacked, n) == 0) return 0;
    std::vector<MapStyleEntry>& table = TableFor(mf, kind);
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (table[i].useCount >= 0 && std::memcmp(table[i].def, packed, n) == 0 &&
            !AllZero(table[i].def, n)) {
            if (keepCounts) table[i].useCount++;
            return static_cast<int>(i) + 1;
        }
    }
    mf->stylesDirty = true;
    if (table.size() < 255) {
        MapStyleEntry e{};
        e.useCount = 1;
        std::memcpy(e.def, packed, n);
        table.push_back(e);
        return static_cast<int>(table.size());
    }
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (AllZero(table[i].def, n) && table[i].useCount == 0) {
            std::memcpy(table[i].def, packed, n);
            table[i].useCount = 1;
            return static_cast<int>(i) + 1;
        }
    }
    if (!keepCounts) return 0;
    int best = -1, bestScore = score(style, deflt);
    for (std::size_t i = 0; i < table.size(); ++i) {
        Style s{};
        unpack(table[i].def, &s);
        int sc = score(style, s);
        if (sc > bestScore) {
            bestScore = sc;
            best = static_cast<int>(i);
        }
    }
    if (best < 0) return 0;
    table[best].useCount++;
    return best + 1;
}

void ReleaseIndex(MapFileState* mf, int kind, int index, int keepCounts) {
    std::vector<MapStyleEntry>& table = TableFor(mf, kind);
    if (!keepCounts || index <= 0 || index > static_cast<int>(table.size())) return;
    MapStyleEntry& e = table[index - 1];
    if (e.useCount > 0 && --e.useCount == 0) std::memset(e.def, 0, sizeof e.def);
    mf->stylesDirty = true;
}

// Packs the style and its kind's default, then picks the table index.
template <class Style, int N>
int StyleIndex(MapFileState* mf, int kind, const Style& style, const Style& deflt,
               void (*pack)(const Style*, unsigned char*), void (*unpack)(const unsigned char*, Style*),
               int (*score)(const Style&, const Style&), int keepCounts) {
    if (!mf) return 0;
    unsigned char packed[N], dp[N];
    pack(&style, packed);
    pack(&deflt, dp);
    return ChooseIndex<Style>(mf, kind, packed, style, deflt, dp, score, unpack, keepCounts);
}

int PenIndex(MapFileState* mf, const PenStyle& pen, int keepCounts) {
    return StyleIndex<PenStyle, 6>(mf, kStylePen, pen, DefaultPen(), PackPenRecord, UnpackPenRecord, PenScore,
                                   keepCounts);
}

int BrushIndex(MapFileState* mf, const BrushStyle& brush, int keepCounts) {
    return StyleIndex<BrushStyle, 8>(mf, kStyleBrush, brush, DefaultBrush(), PackBrushRecord,
                                     UnpackBrushRecord, BrushScore, keepCounts);
}

// Every record form stores its pen (and a filled kind its brush right after)
// the same way: one index byte each into the file's style tables, or in full
// (6 and 8 bytes) in the forms that carry their styles inline.
void PutPenBrush(MapFileState* mf, const MapObject* o, unsigned char* at, bool inlineStyles, bool withBrush,
                 int keepCounts) {
    if (inlineStyles) {
        PackPenRecord(&o->pen, at);
        if (withBrush) PackBrushRecord(&o->brush, at + 6);
    } else {
        at[0] = static_cast<unsigned char>(PenIndex(mf, o->pen, keepCounts));
        if (withBrush) at[1] = static_cast<unsigned char>(BrushIndex(mf, o->brush, keepCounts));
    }
}

int SymbolIndex(MapFileState* mf, const SymbolStyle& sym, int keepCounts) {
    return StyleIndex<SymbolStyle, 8>(mf, kStyleSymbol, sym, DefaultSymbol(), PackSymbol8, UnpackSymbol8,
                                      SymbolScore, keepCounts);
}

PenStyle PenAt(MapFileState* mf, int index, int keepCounts) {
    if (!mf || index <= 0 || index > static_cast<int>(mf->pens.size())) return DefaultPen();
    PenStyle p{};
    UnpackPenRecord(mf->pens[index - 1].def, &p);
    if (AllZero(mf->pens[index - 1].def, 6)) p = DefaultPen();
    ReleaseIndex(mf, kStylePen, index, keepCounts);
    return p;
}

BrushStyle BrushAt(MapFileState* mf, int index, int keepCounts) {
    if (!mf || index <= 0 || index > static_cast<int>(mf->brushes.size())) return DefaultBrush();
    BrushStyle b{};
    UnpackBrushRecord(mf->brushes[index - 1].def, &b);
    if (AllZero(mf->brushes[index - 1].def, 8)) b = DefaultBrush();
    ReleaseIndex(mf, kStyleBrush, index, keepCounts);
    return b;
}

// Reads back what PutPenBrush wrote.
void GetPenBrush(MapFileState* mf, const unsigned char* at, MapObject* o, bool inlineStyles, bool withBrush,
                 int keepCounts) {
    if (inlineStyles) {
        UnpackPenRecord(at, &o->pen);
        if (withBrush) UnpackBrushRecord(at + 6, &o->brush);
    } else {
        o->pen = PenAt(mf, at[0], keepCounts);
        if (withBrush) o->brush = BrushAt(mf, at[1], keepCounts);
    }
}

SymbolStyle SymbolAt(MapFileState* mf, int index, int keepCounts) {
    if (!mf || index <= 0 || index > static_cast<int>(mf->symbols.size())) return DefaultSymbol();
    SymbolStyle s{};
    UnpackSymbol8(mf->symbols[index - 1].def, &s);
    if (AllZero(mf->symbols[index - 1].def, 8)) s = DefaultSymbol();
    ReleaseIndex(mf, kStyleSymbol, index, keepCounts);
    return s;
}

// Font and bitmap names: matched exactly, no similarity fallback.
int NameIndex(MapFileState* mf, const char* name, int keepCounts) {
    if (!mf) return 0;
    unsigned char key[32] = {};
    std::strncpy(reinterpret_cast<char*>(key), name, 31);
    if (!key[0]) return 0;
    std::vector<MapStyleEntry>& table = mf->fonts;
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (std::memcmp(table[i].def, key, 32) == 0) {
            if (keepCounts) table[i].useCount++;
            return static_cast<int>(i) + 1;
        }
    }
    mf->stylesDirty = true;
    if (table.size() < 255) {
        MapStyleEntry e{};
        e.useCount = 1;
        std::memcpy(e.def, key, 32);
        table.push_back(e);
        return static_cast<int>(table.size());
    }
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (table[i].useCount == 0 && AllZero(table[i].def, 32)) {
            std::memcpy(table[i].def, key, 32);
            table[i].useCount = 1;
            return static_cast<int>(i) + 1;
        }
    }
    return 0;
}

// The name of a font-table index; empty for 0 or an index beyond the table.
void NameAt(MapFileState* mf, int index, int keepCounts, char out[32]) {
    std::memset(out, 0, 32);
    if (!mf || index <= 0 || index > static_cast<int>(mf->fonts.size())) return;
    std::memcpy(out, mf->fonts[index - 1].def, 31);
    ReleaseIndex(mf, kStyleFont, index, keepCounts);
}

void PutName32(unsigned char* p, const char* name) {
    std::memset(p, 0, 32);
    std::memcpy(p, name, strnlen(name, 31));
}
void GetName32(const unsigned char* p, char out[32]) {
    std::memcpy(out, p, 31);
    out[31] = 0;
}

// The fs8 form of a font symbol: its flags, outline and colour.
void PutSymbolFont8(unsigned char* p, const SymbolStyle& s) {
    FontStyle f{};
    f.style = s.fontFlags;
    f.halo = s.whiteOutline;
    f.foreColour = s.colour;
    PackFontStyle8(&f, p);
}
void GetSymbolFont8(const unsigned char* p, SymbolStyle* s) {
    FontStyle f{};
    UnpackFontStyle8(p, &f);
    s->fontFlags = f.style;
    s->whiteOutline = f.halo;
    s->colour = f.foreColour;
}

// Custom style bits: bits 0 and 1 of the bitmap style, and its bit 3 as bit 2.
std::uint8_t CustomBits(std::uint32_t style) {
    return static_cast<std::uint8_t>((style & 3) | ((style & 8) ? 4 : 0));
}
std::uint32_t CustomStyle(std::uint8_t bits) {
    return (bits & 3u) | ((bits & 4) ? 8u : 0u);
}

// The 15-byte symbol description of multipoints and collections.
void PutSymbolDesc(unsigned char* p, const SymbolStyle& sy) {
    std::memset(p, 0, 15);
    p[0] = sy.kind;
    if (sy.kind == kSymbolFont) {
        p[1] = static_cast<unsigned char>(sy.shape);
        p[2] = static_cast<unsigned char>(sy.size);
        PutSymbolFont8(p + 3, sy);
        PutI16(p + 11, sy.rotation);
    } else if (sy.kind == kSymbolBitmap) {
        p[14] = CustomBits(sy.bitmapStyle);
    }
}

// The symbol's style bytes after a description: `inlineForm` for the sym8 and
// 32-byte name of the inline member, else the symbol and font/name indexes.
void PutSymbolStyles(MapFileState* mf, unsigned char* p, const SymbolStyle& sy, bool inlineForm,
                     int keepCounts) {
    const char* name = sy.kind == kSymbolFont ? sy.fontName : sy.bitmapName;
    if (inlineForm) {
        if (sy.kind != kSymbolFont) PackSymbol8(&sy, p);
        if (sy.kind != kSymbolVector) PutName32(p + 8, name);
    } else {
        if (sy.kind != kSymbolFont) p[0] = static_cast<unsigned char>(SymbolIndex(mf, sy, keepCounts));
        if (sy.kind != kSymbolVector) p[1] = static_cast<unsigned char>(NameIndex(mf, name, keepCounts));
    }
}

SymbolStyle GetSymbolDesc(MapFileState* mf, const unsigned char* desc, const unsigned char* styles,
                          bool inlineForm, int keepCounts) {
    SymbolStyle sy{};
    std::uint8_t kind = desc[0] <= kSymbolBitmap ? desc[0] : static_cast<std::uint8_t>(kSymbolVector);
    if (kind != kSymbolFont) {
        if (inlineForm)
            UnpackSymbol8(styles, &sy);
        else
            sy = SymbolAt(mf, styles[0], keepCounts);
    }
    sy.kind = kind;
    char* name = kind == kSymbolFont ? sy.fontName : sy.bitmapName;
    if (kind != kSymbolVector) {
        if (inlineForm)
            GetName32(styles + 8, name);
        else
            NameAt(mf, styles[1], keepCounts, name);
    }
    if (kind == kSymbolFont) {
        sy.shape = desc[1];
        sy.size = desc[2];
        GetSymbolFont8(desc + 3, &sy);
        sy.rotation = GetI16(desc + 11);
    } else if (kind == kSymbolBitmap) {
        sy.bitmapStyle = CustomStyle(desc[14]);
    }
    return sy;
}

// ---- Texts ----

bool TextHasLabelLine(std::uint32_t flags) {
    return (flags & 0xE0) != 0;
}

std::uint32_t TextBits(const MapObject* o) {
    std::uint32_t f = o->u.text.flags;
    return (static_cast<std::uint32_t>(o->u.text.length) & 0xFFFF) | ((f & 0x100) ? 0x800000u : 0) |
           ((f & 0xFF) << 24);
}

bool WriteTextData(MapFileState* mf, const MapObject* o, CoordWriter* w, std::int32_t* address) {
    *address = 0;
    int n = o->u.text.length;
    if (n <= 0 || !w) return true;
    const char* text = static_cast<const char*>(ObjGetDataPtr(o));
    if (!text) return false;
    std::vector<char> buf(static_cast<std::size_t>(n) * 2 + 2, 0);
    std::memcpy(buf.data(), text, static_cast<std::size_t>(n));
    if (mf->charset && mf->charset != SysCharset() &&
        !CsConvertN(buf.data(), buf.size(), SysCharset(), mf->charset))
        return false;
    std::size_t len = std::strlen(buf.data());
    // One byte at a time, so that the reader meets the same block breaks.
    for (std::size_t i = 0; i < len; ++i) {
        std::int32_t addr = 0;
        if (!CoordWriterPut(w, &buf[i], 1, &addr)) return false;
        if (i == 0) *address = addr;
    }
    return true;
}

bool ReadTextData(MapFileState* mf, MapObject* o, std::int32_t coord, int length) {
    std::vector<char> buf(static_cast<std::size_t>(length) * 2 + 2, 0);
    if (length > 0) {
        CoordReader r;
        if (!CoordReaderBegin(&r, mf, coord)) return false;
        for (int i = 0; i < length; ++i)
            if (!CoordReaderGet(&r, &buf[static_cast<std::size_t>(i)], 1)) return false;
    }
    if (mf->charset && mf->charset != SysCharset() &&
        !CsConvertN(buf.data(), buf.size(), mf->charset, SysCharset()))
        return false;
    return ObjSetText(o, buf.data()) != 0;
}

// ---- Poly kinds ----

bool IsShortSectionType(int t) {
    return (t >= 13 && t <= 15) || (t >= 37 && t <= 39);
}
bool IsSingleSectionType(int t) {
    return t >= 7 && t <= 9;
}
bool IsCompactPolyType(int t) {
    return t == 7 || t == 13 || t == 37 || t == 46 || t == 49;
}
bool IsRegionType(int t) {
    return (t >= 13 && t <= 15) || (t >= 46 && t <= 48);
}

// Writes the section headers and nodes of a polyline or region.
bool WritePolyData(const MapObject* o, int type, const IntPoint& origin, CoordWriter* w,
                   std::int32_t* address, std::int32_t* storedSize) {
    int sections = static_cast<int>(ObjSectionCount(o));
    bool compact = IsCompactPolyType(type);
    bool shortSec = IsShortSectionType(type);
    int pointSize = compact ? 4 : 8;
    std::int32_t memSize = kStoredSectionRecSize * sections;
    const SectionRec* secs = ObjSections(o);
    std::int32_t nodesBefore = 0;
    bool first = true;
    auto put = [&](const void* b, int n) {
        std::int32_t addr = 0;
        if (!CoordWriterPut(w, b, n, &addr)) return false;
        if (first) {
            *address = addr;
            first = false;
        }
        return true;
    };
    auto putPoint = [&](std::int32_t x, std::int32_t y) {
        unsigned char b[8];
        if (compact) {
            PutCompactPoint(b, x, y, origin);
        } else {
            PutI32(b, x);
            PutI32(b + 4, y);
        }
        return put(b, pointSize);
    };
    std::int32_t totalNodes = 0;
    for (int s = 0; s < sections; ++s) totalNodes += secs[s].nodeCount;
    memSize += 8 * totalNodes;
    if (!IsSingleSectionType(type)) {
        for (int s = 0; s < sections; ++s) {
            unsigned char b[8];
            if (shortSec) {
                PutI16(b, static_cast<std::int16_t>(secs[s].nodeCount));
                if (!put(b, 2)) return false;
            } else {
                PutI32(b, secs[s].nodeCount);
                if (!put(b, 4)) return false;
            }
            PutI16(b, secs[s].holeCount);
            if (!put(b, 2)) return false;
            if (!putPoint(secs[s].bounds.x1, secs[s].bounds.y1) ||
                !putPoint(secs[s].bounds.x2, secs[s].bounds.y2))
                return false;
            std::int32_t off =
                kStoredSectionRecSize * sections + 8 * nodesBefore - (shortSec ? 4 * sections : 0);
            PutI32(b, off);
            if (!put(b, 4)) return false;
            nodesBefore += secs[s].nodeCount;
        }
    }
    for (int s = 0; s < sections; ++s) {
        const IntPoint* nodes = ObjSectionNodes(o, s);
        for (std::int32_t i = 0; i < secs[s].nodeCount; ++i)
            if (!putPoint(nodes[i].x, nodes[i].y)) return false;
    }
    if (first) *address = 0;
    if (IsSingleSectionType(type))
        *storedSize = compact ? (memSize - 28) / 2 : memSize - 28;
    else
        *storedSize = memSize - (shortSec ? 4 * sections : 0);
    return true;
}

bool ReadPolyDataFrom(CoordReader& r, MapObject* o, int type, std::int32_t storedSize, int sections,
                      const IntPoint& origin);

bool ReadPolyData(MapFileState* mf, MapObject* o, int type, std::int32_t coord, std::int32_t storedSize,
                  int sections, const IntPoint& origin) {
    CoordReader r;
    if (!CoordReaderBegin(&r, mf, coord)) return false;
    return ReadPolyDataFrom(r, o, type, storedSize, sections, origin);
}

bool ReadPolyDataFrom(CoordReader& r, MapObject* o, int type, std::int32_t storedSize, int sections,
                      const IntPoint& origin) {
    bool compact = IsCompactPolyType(type);
    bool shortSec = IsShortSectionType(type);
    int pointSize = compact ? 4 : 8;
    auto getPoint = [&](IntPoint* p) {
        unsigned char b[8];
        if (!CoordReaderGet(&r, b, pointSize)) return false;
        *p = compact ? GetCompactPoint(b, origin) : IntPoint{GetI32(b), GetI32(b + 4)};
        return true;
    };
    std::vector<std::int32_t> counts;
    std::vector<std::int16_t> holes;
    if (IsSingleSectionType(type)) {
        std::int32_t dataSize = compact ? storedSize * 2 + 28 : storedSize + 28;
        std::int32_t n = (dataSize - 28) / 8;
        if (n < 0 || n > kMapMaxNodes) return false;
        counts.push_back(n);
        holes.push_back(0);
    } else {
        if (sections < 0 || sections > kMaxSections) return false;
        std::int64_t total = 0;
        for (int s = 0; s < sections; ++s) {
            unsigned char b[4];
            std::int32_t n;
            if (shortSec) {
                if (!CoordReaderGet(&r, b, 2)) return false;
                n = GetI16(b);
            } else {
                if (!CoordReaderGet(&r, b, 4)) return false;
                n = GetI32(b);
            }
            if (!CoordReaderGet(&r, b, 2)) return false;
            std::int16_t h = GetI16(b);
            IntPoint a, c;
            if (!getPoint(&a) || !getPoint(&c) || !CoordReaderGet(&r, b, 4)) return false;
            if (n < 0) return false;
            total += n;
            if (total > kMapMaxNodes) return false;
            counts.push_back(n);
            holes.push_back(h);
        }
    }
    // Rebuild the node block exactly as stored: the sections are laid out
    // directly, since the editing calls would close region rings again.
    std::int64_t totalNodes = 0;
    for (std::int32_t n : counts) totalNodes += n;
    if (counts.empty()) return true;
    int first = 0;
    if (!ObjInsertSections(o, static_cast<int>(counts.size()), static_cast<std::int32_t>(totalNodes), 0,
                           &first))
        return false;
    char* base = static_cast<char*>(ObjGetDataPtr(o));
    if (!base) return false;
    std::intptr_t end = o->u.poly.dataSize;
    if (static_cast<std::int64_t>(GetHandleSize(&o->data)) < end + 8 * totalNodes) return false;
    for (std::size_t s = 0; s < counts.size(); ++s) {
        SectionRec* sec = ObjSections(o) + first + s;
        sec->nodeCount = 0;
        sec->nodeOffset = end;
        sec->holeCount = holes[s];
        IntRect box;
        RectSetEmpty(&box);
        for (std::int32_t i = 0; i < counts[s]; ++i) {
            IntPoint p;
            if (!getPoint(&p)) return false;
            std::memcpy(base + end + 8 * static_cast<std::intptr_t>(i), &p, 8);
            RectExtendByPoint(&box, &p);
        }
        sec->nodeCount = counts[s];
        sec->bounds = box;
        end += 8 * static_cast<std::intptr_t>(counts[s]);
        o->u.poly.dataSize = static_cast<std::int32_t>(end);
    }
    return true;
}

// Collections: the parts in the order region, polyline, multipoint, each
// with its label point and bounds before its data; compact (type 55) points
// are relative to the collection's origin.
bool PutPoint(CoordWriter* w, const IntPoint& p, bool compact, const IntPoint& origin, std::int32_t* addr) {
    unsigned char b[8];
    if (compact) {
        PutCompactPoint(b, p.x, p.y, origin);
    } else {
        PutI32(b, p.x);
        PutI32(b + 4, p.y);
    }
    std::int32_t a = 0;
    if (!CoordWriterPut(w, b, compact ? 4 : 8, &a)) return false;
    if (addr && !*addr) *addr = a;
    return true;
}

bool GetPoint(CoordReader& r, IntPoint* p, bool compact, const IntPoint& origin) {
    unsigned char b[8];
    if (!CoordReaderGet(&r, b, compact ? 4 : 8)) return false;
    *p = compact ? GetCompactPoint(b, origin) : IntPoint{GetI32(b), GetI32(b + 4)};
    return true;
}

bool WriteCollectionData(const MapObject* o, bool compact, const IntPoint& origin, CoordWriter* w,
                         std::int32_t* address, std::int32_t sizes[2], std::int32_t* points) {
    *address = 0;
    sizes[0] = sizes[1] = 0;
    *points = 0;
    const ObjectKind kinds[3] = {kObjRegion, kObjPolyline, kObjMultipoint};
    for (int k = 0; k < 3; ++k) {
        const MapObject* p = ObjCollPart(o, kinds[k]);
        if (!p) continue;
        const IntPoint label = kinds[k] == kObjMultipoint ? p->u.multipoint.label : p->u.poly.label;
        if (!PutPoint(w, label, compact, origin, address) ||
            !PutPoint(w, IntPoint{p->bounds.x1, p->bounds.y1}, compact, origin, address) ||
            !PutPoint(w, IntPoint{p->bounds.x2, p->bounds.y2}, compact, origin, address))
            return false;
        if (kinds[k] == kObjMultipoint) {
            const IntPoint* pts = static_cast<const IntPoint*>(ObjGetDataPtr(p));
            for (std::int32_t i = 0; i < p->u.multipoint.count; ++i)
                if (!PutPoint(w, pts[i], compact, origin, address)) return false;
            *points = p->u.multipoint.count;
        } else {
            std::int32_t first = 0, stored = 0;
            if (!WritePolyData(p, compact ? 46 : 47, origin, w, &first, &stored)) return false;
            sizes[k] = stored;
        }
    }
    return true;
}

// Reads the parts a record announces into the collection.
bool ReadCollectionData(MapFileState* mf, MapObject* o, const unsigned char* rec, bool compact,
                        const IntPoint& origin) {
    std::int32_t points = GetI32(rec + 9);
    std::int32_t sizes[2] = {GetI32(rec + 13), GetI32(rec + 17)};
    int sections[2] = {GetI16(rec + 21), GetI16(rec + 23)};
    if (points < 0 || points > kMapMaxNodes) return false;
    bool present[3] = {sections[0] > 0, sections[1] > 0, points > 0};
    if (!present[0] && !present[1] && !present[2]) return true;
    CoordReader r;
    if (!CoordReaderBegin(&r, mf, GetI32(rec + 5))) return false;
    const ObjectKind kinds[3] = {kObjRegion, kObjPolyline, kObjMultipoint};
    for (int k = 0; k < 3; ++k) {
        if (!present[k]) continue;
        IntPoint label, a, b;
        if (!GetPoint(r, &label, compact, origin) || !GetPoint(r, &a, compact, origin) ||
            !GetPoint(r, &b, compact, origin))
            return false;
        MemHandle h = nullptr;
        MapObject* part = nullptr;
        if (!NewMapObject(&h, &part, kinds[k], 0)) return false;
        bool ok;
        if (kinds[k] == kObjMultipoint) {
            std::vector<IntPoint> pts(static_cast<std::size_t>(points));
            ok = true;
            for (std::int32_t i = 0; ok && i < points; ++i) ok = GetPoint(r, &pts[i], compact, origin);
            ok = ok && ObjMultipointAppend(part, points, pts.data());
        } else {
            ok = ReadPolyDataFrom(r, part, compact ? 46 : 47, sizes[k], sections[k], origin);
        }
        if (ok) {
            ObjUpdateBounds(part);
            ok = ObjCollAddObject(o, part, 1) != 0;
        }
        FreeMapObject(&h);
        if (!ok) return false;
        MapObject* kept = ObjCollPart(o, kinds[k]);
        if (kept) {
            if (kinds[k] == kObjMultipoint)
                kept->u.multipoint.label = label;
            else
                kept->u.poly.label = label;
            kept->bounds = IntRect{a.x, a.y, b.x, b.y};
        }
    }
    return true;
}

// ---- Layout frames ----

constexpr int kFrameTitleSize = 60;

// The title goes into the record in the file's character set, cut to fit
// with its terminating zero.
void PutFrameTitle(MapFileState* mf, const MapObject* o, unsigned char* p) {
    char buf[kFrameTitleSize * 4] = {};
    std::memcpy(buf, o->u.frame.windowTitle, kFrameTitleSize - 1);
    if (mf && mf->charset && mf->charset != SysCharset() &&
        !CsConvertN(buf, sizeof(buf), SysCharset(), mf->charset))
        std::memcpy(buf, o->u.frame.windowTitle, kFrameTitleSize - 1);
    buf[kFrameTitleSize - 1] = 0;
    std::memcpy(p, buf, kFrameTitleSize);
}

void GetFrameTitle(MapFileState* mf, const unsigned char* p, MapObject* o) {
    char buf[kFrameTitleSize * 4] = {};
    std::memcpy(buf, p, kFrameTitleSize - 1);
    if (mf && mf->charset && mf->charset != SysCharset() &&
        !CsConvertN(buf, sizeof(buf), mf->charset, SysCharset())) {
        std::memset(buf, 0, sizeof(buf));
        std::memcpy(buf, p, kFrameTitleSize - 1);
    }
    buf[kFrameTitleSize - 1] = 0;
    std::memcpy(o->u.frame.windowTitle, buf, kFrameTitleSize);
}

// ---- Counted arrays (kinds 11 and 12) ----
// Kind 11 holds six i16 values an element (12 bytes in memory and on file);
// kind 12 an i32, an f64 and an i16, laid out in memory at offsets 0, 8 and
// 16 of a 24-byte element and stored as 14 bytes. Each field is one value
// of the coordinate chain.

constexpr int kArray12Element = 12;
constexpr int kArray24Element = 24;

bool WriteArrayData(const MapObject* o, CoordWriter* w, std::int32_t* address) {
    *address = 0;
    int n = o->u.array.count;
    if (n == 0) return true;
    const auto* d = static_cast<const unsigned char*>(ObjGetDataPtr(o));
    if (!d) return false;
    bool first = true;
    auto put = [&](const unsigned char* bytes, int size) {
        std::int32_t addr = 0;
        if (!CoordWriterPut(w, bytes, size, &addr)) return false;
        if (first) *address = addr;
        first = false;
        return true;
    };
    for (int i = 0; i < n; ++i) {
        unsigned char v[8];
        if (o->kind == kObjArray12) {
            const unsigned char* e = d + i * kArray12Element;
            for (int k = 0; k < 6; ++k) {
                std::int16_t x;
                std::memcpy(&x, e + 2 * k, 2);
                PutI16(v, x);
                if (!put(v, 2)) return false;
            }
        } else {
            const unsigned char* e = d + i * kArray24Element;
            std::int32_t a;
            double f;
            std::int16_t c;
            std::memcpy(&a, e, 4);
            std::memcpy(&f, e + 8, 8);
            std::memcpy(&c, e + 16, 2);
            PutI32(v, a);
            if (!put(v, 4)) return false;
            PutF64(v, f);
            if (!put(v, 8)) return false;
            PutI16(v, c);
            if (!put(v, 2)) return false;
        }
    }
    return true;
}

bool ReadArrayData(MapFileState* mf, MapObject* o, std::int32_t coord, int count) {
    int element = o->kind == kObjArray12 ? kArray12Element : kArray24Element;
    std::uint32_t need = static_cast<std::uint32_t>(count * element);
    if (count == 0) return true;
    if (!o->data || GetHandleSize(&o->data) < need) {
        if (o->data && !ObjBlockMayGrow(o)) return false;
        void* p = nullptr;
        if (!ObjDataAlloc(need, &o->data, &p, 1)) return false;
    }
    auto* d = static_cast<unsigned char*>(ObjGetDataPtr(o));
    if (!d) return false;
    std::memset(d, 0, need);
    CoordReader r;
    if (!CoordReaderBegin(&r, mf, coord)) return false;
    for (int i = 0; i < count; ++i) {
        unsigned char v[8];
        if (o->kind == kObjArray12) {
            unsigned char* e = d + i * kArray12Element;
            for (int k = 0; k < 6; ++k) {
                if (!CoordReaderGet(&r, v, 2)) return false;
                std::int16_t x = GetI16(v);
                std::memcpy(e + 2 * k, &x, 2);
            }
        } else {
            unsigned char* e = d + i * kArray24Element;
            if (!CoordReaderGet(&r, v, 4)) return false;
            std::int32_t a = GetI32(v);
            if (!CoordReaderGet(&r, v, 8)) return false;
            double f = GetF64(v);
            if (!CoordReaderGet(&r, v, 2)) return false;
            std::int16_t c = GetI16(v);
            std::memcpy(e, &a, 4);
            std::memcpy(e + 8, &f, 8);
            std::memcpy(e + 16, &c, 2);
        }
    }
    o->u.array.count = static_cast<std::uint8_t>(count);
    return true;
}

}  // namespace

void PutF64(unsigned char* p, double v) {
    std::uint64_t u;
    std::memcpy(&u, &v, 8);
    for (int i = 0; i < 8; ++i) p[i] = static_cast<unsigned char>(u >> (8 * i));
}

double GetF64(const unsigned char* p) {
    std::uint64_t u = 0;
    for (int i = 0; i < 8; ++i) u |= static_cast<std::uint64_t>(p[i]) << (8 * i);
    double v;
    std::memcpy(&v, &u, 8);
    return v;
}

int MapTypeRecordSize(int type) {
    EnsureTypeTable();
    if (type < 0 || type > 255) return 0;
    return gTypeTable[type] & 0x7F;
}

bool MapTypeHasData(int type) {
    EnsureTypeTable();
    if (type < 0 || type > 255) return false;
    return (gTypeTable[type] & 0x80) != 0;
}

ObjectKind MapTypeCodeToKind(int t) {
    if ((t >= 1 && t <= 3) || (t >= 40 && t <= 45)) return kObjPoint;
    if (t >= 4 && t <= 6) return kObjLine;
    if ((t >= 7 && t <= 9) || (t >= 37 && t <= 39) || (t >= 49 && t <= 51)) return kObjPolyline;
    if (t >= 10 && t <= 12) return kObjArc;
    if ((t >= 13 && t <= 15) || (t >= 46 && t <= 48)) return kObjRegion;
    if (t >= 16 && t <= 18) return kObjText;
    if (t >= 19 && t <= 21) return kObjRect;
    if (t >= 22 && t <= 24) return kObjRoundRect;
    if (t >= 25 && t <= 27) return kObjEllipse;
    if (t >= 28 && t <= 30) return kObjFrame;
    if (t >= 31 && t <= 33) return kObjArray12;
    if (t >= 34 && t <= 36) return kObjArray24;
    if (t >= 52 && t <= 54) return kObjMultipoint;
    if (t >= 55 && t <= 57) return kObjCollection;
    return kObjNone;
}

void MapFileReportDamaged(MapFileState* mf) {
    char path[kPathSize] = {};
    FileGetPath(mf->file, path);
    ReportError(kSevError, kMsgMapFileDamaged, path, nullptr);
}

void MapHeaderInitNew(MapFileHeader* h) {
    std::memset(h, 0, sizeof *h);
    h->version = 500;
    h->blockSize = 512;
    h->unitRatio = 1.0;
    h->highestType = kMapHighestType;
    h->datum = 28;
    h->projUnits = 7;
    h->scaleX = h->scaleY = 1.0;
    h->affineUnits = 7;
}

Flag16 MapHeaderWrite(MapFileState* mf) {
    EnsureTypeTable();
    MapFileHeader& h = mf->header;
    if (h.highestType < kMapHighestType) {
        h.highestType = kMapHighestType;
        if (!WriteAt(mf, 0, gTypeTable, kMapTypeTableSize)) return 0;
    }
    unsigned char b[kMapHeaderMax];
    std::memset(b, 0, sizeof b);
    PutI32(b, kMapMagic);
    PutI16(b + 4, h.version);
    PutI16(b + 6, h.blockSize);
    PutF64(b + 8, h.unitRatio);
    PutRect(b + 16, h.bounds);
    PutRect(b + 32, h.mapBounds);
    PutI32(b + 48, h.root);
    PutI32(b + 52, h.freeHead);
    PutI32(b + 56, h.styleHead);
    PutI32(b + 60, h.points);
    PutI32(b + 64, h.lines);
    PutI32(b + 68, h.areas);
    PutI32(b + 72, h.others);
    PutI32(b + 76, h.largestData);
    b[94] = h.unitsCode;
    b[95] = h.depth;
    b[96] = h.scaleDigits;
    b[97] = h.axisCode;
    b[98] = h.isLonLat;
    b[99] = h.highestType;
    b[100] = h.penCount;
    b[101] = h.brushCount;
    b[102] = h.symbolCount;
    b[103] = h.fontCount;
    b[104] = h.styleBlocks;
    b[109] = h.projType;
    b[110] = h.datum;
    b[111] = h.projUnits;
    PutF64(b + 112, h.scaleX);
    PutF64(b + 120, h.scaleY);
    PutF64(b + 128, h.offsetX);
    PutF64(b + 136, h.offsetY);
    for (int i = 0; i < 6; ++i) PutF64(b + 144 + 8 * i, h.projParams[i]);
    if (h.projType != 0) {
        for (int i = 0; i < 3; ++i) PutF64(b + 192 + 8 * i, h.datumShift[i]);
        for (int i = 0; i < 5; ++i) PutF64(b + 216 + 8 * i, h.datumExtra[i]);
    }
    b[256] = h.affineFlag & 1;
    b[257] = h.affineUnits;
    for (int i = 0; i < 6; ++i) PutF64(b + 264 + 8 * i, h.affine[i]);
    int size = HeaderSizeFor(h.version);
    if (!WriteAt(mf, kMapHeaderOffset, b, size)) return 0;
    return 1;
}

Flag16 MapHeaderRead(MapFileState* mf) {
    if (!MapHeaderReadChecked(mf)) {
        MapFileReportDamaged(mf);
        return 0;
    }
    return 1;
}

constexpr std::int64_t kMinObjectRecord = 5;

Flag16 MapHeaderReadChecked(MapFileState* mf) {
    EnsureTypeTable();
    unsigned char b[kMapHeaderMax];
    std::memset(b, 0, sizeof b);
    std::int32_t length = FileGetLength(mf->file);
    std::int32_t avail = length - kMapHeaderOffset;
    if (avail < 105) return 0;
    std::int32_t take = avail < kMapHeaderMax ? avail : kMapHeaderMax;
    if (!ReadAt(mf, kMapHeaderOffset, b, take)) return 0;
    if (GetI32(b) != kMapMagic) return 0;
    MapFileHeader& h = mf->header;
    std::memset(&h, 0, sizeof h);
    h.version = GetI16(b + 4);
    if (take < HeaderSizeFor(h.version)) return 0;
    h.blockSize = GetI16(b + 6);
    if (h.blockSize < 64 || (h.blockSize % 4) != 0) return 0;
    h.unitRatio = GetF64(b + 8);
    h.bounds = GetRect(b + 16);
    h.mapBounds = GetRect(b + 32);
    h.root = GetI32(b + 48);
    h.freeHead = GetI32(b + 52);
    h.styleHead = GetI32(b + 56);
    h.points = GetI32(b + 60);
    h.lines = GetI32(b + 64);
    h.areas = GetI32(b + 68);
    h.others = GetI32(b + 72);
    h.largestData = GetI32(b + 76);
    h.unitsCode = b[94];
    h.depth = b[95];
    h.scaleDigits = b[96];
    h.axisCode = b[97];
    h.isLonLat = b[98];
    h.highestType = b[99];
    h.penCount = b[100];
    h.brushCount = b[101];
    h.symbolCount = b[102];
    h.fontCount = b[103];
    h.styleBlocks = b[104];
    if (h.version >= 200) {
        h.projType = ProjTypeIsValid(b[109]) ? b[109] : 0;
        h.datum = EllipsoidIsValid(b[110]) ? b[110] : kEllipsoidWgs84;
        h.projUnits = UnitIsValid(b[111]) ? b[111] : 7;
        if (ProjParamCount(h.projType) > 6) return 0;
        h.scaleX = GetF64(b + 112);
        h.scaleY = GetF64(b + 120);
        h.offsetX = GetF64(b + 128);
        h.offsetY = GetF64(b + 136);
        for (int i = 0; i < 6; ++i) h.projParams[i] = GetF64(b + 144 + 8 * i);
        for (int i = 0; i < 3; ++i) h.datumShift[i] = GetF64(b + 192 + 8 * i);
        if (h.version >= 400)
            for (int i = 0; i < 5; ++i) h.datumExtra[i] = GetF64(b + 216 + 8 * i);
        if (h.version >= 500) {
            h.affineFlag = b[256] & 1;
            h.affineUnits = UnitIsValid(b[257]) ? b[257] : 7;
            for (int i = 0; i < 6; ++i) h.affine[i] = GetF64(b + 264 + 8 * i);
            if (h.affineFlag && h.affine[0] * h.affine[4] - h.affine[3] * h.affine[1] == 0) return 0;
        }
    } else {
        double scale = std::pow(10.0, h.scaleDigits);
        if (!h.isLonLat && h.unitRatio != 0) scale /= h.unitRatio;
        h.scaleX = h.scaleY = scale;
    }
    // The root, the free chain and the style chain must lie on block boundaries
    // inside the file.
    auto validPos = [&](std::int32_t pos) {
        return pos == 0 || (pos >= FirstBlock(h.blockSize) && pos % h.blockSize == 0 &&
                            static_cast<std::int64_t>(pos) + h.blockSize <= length);
    };
    if (!validPos(h.root) || !validPos(h.freeHead) || !validPos(h.styleHead)) return 0;
    if (h.depth > 32 || (h.root == 0) != (h.depth == 0)) return 0;
    // Every counted object has a record of at least a type byte and a row id
    // in the file; counts beyond that are damage and would overflow on insert.
    const std::int32_t counts[4] = {h.points, h.lines, h.areas, h.others};
    std::int64_t objects = 0;
    for (std::int32_t c : counts) {
        if (c < 0) return 0;
        objects += c;
    }
    if (objects * kMinObjectRecord > length) return 0;
    if (h.highestType > gHighestLoaded) {
        // Only the types this program does not know are taken from the file:
        // a damaged table must not change how every later file is read.
        unsigned char table[kMapTypeTableSize];
        if (!ReadAt(mf, 0, table, kMapTypeTableSize)) return 0;
        std::memcpy(gTypeTable + kMapHighestType + 1, table + kMapHighestType + 1,
                    kMapTypeTableSize - kMapHighestType - 1);
        gHighestLoaded = h.highestType;
    }
    return 1;
}

Flag16 MapFileFormat(MapFileState* mf) {
    EnsureTypeTable();
    MapHeaderInitNew(&mf->header);
    if (!WriteAt(mf, 0, gTypeTable, kMapTypeTableSize)) return 0;
    if (!MapHeaderWrite(mf)) return 0;
    std::int32_t first = FirstBlock(mf->header.blockSize);
    if (FileSetLength(mf->file, first) != 0) return 0;
    return 1;
}

Flag16 MapBlockRead(MapFileState* mf, std::int32_t pos, unsigned char* block) {
    std::int32_t bs = Tell(mf);
    if (pos < FirstBlock(bs) || pos % bs != 0 ||
        static_cast<std::int64_t>(pos) + bs > FileGetLength(mf->file))
        return 0;
    return ReadAt(mf, pos, block, bs) ? 1 : 0;
}

Flag16 MapBlockWrite(MapFileState* mf, std::int32_t pos, const unsigned char* block) {
    std::int32_t bs = Tell(mf);
    if (pos < FirstBlock(bs) || pos % bs != 0 || static_cast<std::int64_t>(pos) + bs > INT32_MAX) return 0;
    if (!WriteAt(mf, pos, block, bs)) return 0;
    mf->changeCount++;
    return 1;
}

std::int32_t MapBlockNew(MapFileState* mf) {
    std::int32_t bs = Tell(mf);
    std::vector<unsigned char> b(static_cast<std::size_t>(bs), 0);
    std::int32_t head = mf->header.freeHead;
    if (head) {
        unsigned char six[6];
        std::int32_t length = FileGetLength(mf->file);
        auto onBoundary = [&](std::int32_t p) {
            return p >= FirstBlock(bs) && p % bs == 0 && static_cast<std::int64_t>(p) + bs <= length;
        };
        if (onBoundary(head) && ReadAt(mf, head, six, 6) && GetI16(six) == kBlockFree) {
            std::int32_t next = GetI32(six + 2);
            // A next link off the block grid ends the chain rather than
            // handing out a block that overlaps live data.
            mf->header.freeHead = onBoundary(next) ? next : 0;
            if (!MapBlockWrite(mf, head, b.data())) return 0;
            return head;
        }
        mf->header.freeHead = 0;  // not a free block: the chain is dropped
    }
    std::int32_t length = FileGetLength(mf->file);
    std::int32_t pos = (length + bs - 1) / bs * bs;
    if (pos < FirstBlock(bs)) pos = FirstBlock(bs);
    if (!MapBlockWrite(mf, pos, b.data())) return 0;
    return pos;
}

Flag16 MapBlockFree(MapFileState* mf, std::int32_t pos) {
    std::int32_t bs = Tell(mf);
    std::int32_t length = FileGetLength(mf->file);
    if (pos + bs >= length) return FileSetLength(mf->file, pos) == 0 ? 1 : 0;
    std::vector<unsigned char> b(static_cast<std::size_t>(bs), 0);
    PutI16(b.data(), kBlockFree);
    PutI32(b.data() + 2, mf->header.freeHead);
    if (!MapBlockWrite(mf, pos, b.data())) return 0;
    mf->header.freeHead = pos;
    return 1;
}

Flag16 CoordWriterBegin(CoordWriter* w, MapFileState* mf, std::int32_t lastBlock) {
    w->mf = mf;
    w->first = 0;
    w->last = lastBlock;
    w->open = false;
    w->block.assign(static_cast<std::size_t>(mf->header.blockSize), 0);
    if (lastBlock) {
        if (!MapBlockRead(mf, lastBlock, w->block.data()) || GetI16(w->block.data()) != kBlockCoords)
            return 0;
        w->open = true;
    }
    return 1;
}

Flag16 CoordWriterPut(CoordWriter* w, const void* bytes, int size, std::int32_t* address) {
    if (!w) {  // a record encoded without a map file keeps no coordinate data
        if (address) *address = 0;
        return 1;
    }
    int bs = w->mf->header.blockSize;
    int used = w->open ? GetI16(w->block.data() + 2) : 0;
    if (!w->open || kCoordBlockData + used + size > bs) {
        std::int32_t pos = MapBlockNew(w->mf);
        if (!pos) return 0;
        if (w->open) {
            PutI32(w->block.data() + 4, pos);
            if (!MapBlockWrite(w->mf, w->last, w->block.data())) return 0;
        }
        std::fill(w->block.begin(), w->block.end(), 0);
        PutI16(w->block.data(), kBlockCoords);
        w->last = pos;
        if (!w->first) w->first = pos;
        w->open = true;
        used = 0;
    }
    std::memcpy(w->block.data() + kCoordBlockData + used, bytes, static_cast<std::size_t>(size));
    if (address) *address = w->last + kCoordBlockData + used;
    PutI16(w->block.data() + 2, static_cast<std::int16_t>(used + size));
    return 1;
}

Flag16 CoordWriterEnd(CoordWriter* w) {
    if (!w->open) return 1;
    return MapBlockWrite(w->mf, w->last, w->block.data());
}

Flag16 CoordReaderBegin(CoordReader* r, MapFileState* mf, std::int32_t address) {
    r->mf = mf;
    int bs = mf->header.blockSize;
    r->buf.assign(static_cast<std::size_t>(bs), 0);
    if (address <= 0) return 0;
    r->block = address - address % bs;
    r->offset = address % bs;
    if (r->offset < kCoordBlockData) return 0;
    if (!MapBlockRead(mf, r->block, r->buf.data()) || GetI16(r->buf.data()) != kBlockCoords) return 0;
    return 1;
}

Flag16 CoordReaderGet(CoordReader* r, void* bytes, int size) {
    int used = GetI16(r->buf.data() + 2);
    if (used < 0 || kCoordBlockData + used > static_cast<int>(r->buf.size())) return 0;
    if (r->offset + size > kCoordBlockData + used) {
        std::int32_t next = GetI32(r->buf.data() + 4);
        if (!next) return 0;
        if (!MapBlockRead(r->mf, next, r->buf.data()) || GetI16(r->buf.data()) != kBlockCoords) return 0;
        r->block = next;
        r->offset = kCoordBlockData;
        used = GetI16(r->buf.data() + 2);
        if (used < size || kCoordBlockData + used > static_cast<int>(r->buf.size())) return 0;
    }
    std::memcpy(bytes, r->buf.data() + r->offset, static_cast<std::size_t>(size));
    r->offset += size;
    return 1;
}

int MapTypeCodeFor(const MapObject* o) {
    switch (o->kind) {
        case kObjPoint:
            if (o->u.point.symbol.kind == kSymbolFont) return 40;
            if (o->u.point.symbol.kind == kSymbolBitmap) return 43;
            return 1;
        case kObjLine:
            return 4;
        case kObjArc:
            return 10;
        case kObjPolyline:
            if (ObjFitsCompactStorage(o)) return ObjSectionCount(o) == 1 ? 7 : 37;
            return 49;
        case kObjRegion:
            return ObjFitsCompactStorage(o) ? 13 : 46;
        case kObjText:
            return 16;
        case kObjRect:
            return 19;
        case kObjRoundRect:
            return 22;
        case kObjEllipse:
            return 25;
        case kObjFrame:
            return 28;
        case kObjArray12:
            return 31;
        case kObjArray24:
            return 34;
        case kObjMultipoint:
            return 52;
        case kObjCollection:
            return 55;
        default:
            return 0;
    }
}

int MapTypeCodeForm(int base, const MapObject* o, const IntPoint& origin) {
    const IntRect& b = o->kind == kObjArc ? o->u.arc.rect : o->bounds;
    bool spread = o->kind == kObjPolyline || o->kind == kObjRegion || o->kind == kObjMultipoint ||
                  o->kind == kObjCollection;
    bool compact;
    if (spread) {
        compact = static_cast<std::int64_t>(b.x2) - b.x1 <= 65534 &&
                  static_cast<std::int64_t>(b.y2) - b.y1 <= 65534;
        // The label point is stored relative to the same origin; one set
        // far outside the bounds needs the full form.
        if (compact && o->kind != kObjCollection) {
            IntPoint c{};
            RectCenter(&b, &c);
            const IntPoint& l = o->kind == kObjMultipoint ? o->u.multipoint.label : o->u.poly.label;
            std::int64_t dx = static_cast<std::int64_t>(l.x) - c.x, dy = static_cast<std::int64_t>(l.y) - c.y;
            compact = dx >= -32767 && dx <= 32767 && dy >= -32767 && dy <= 32767;
        }
    } else {
        auto near = [](std::int32_t v, std::int32_t c) {
            std::int64_t d = static_cast<std::int64_t>(v) - c;
            return d >= -32767 && d <= 32767;
        };
        compact =
            near(b.x1, origin.x) && near(b.x2, origin.x) && near(b.y1, origin.y) && near(b.y2, origin.y);
        if (o->kind == kObjText) {
            const IntRect& t = o->u.text.box;
            const IntPoint& e = o->u.text.lineEnd;
            compact = compact && near(t.x1, origin.x) && near(t.x2, origin.x) && near(t.y1, origin.y) &&
                      near(t.y2, origin.y) && near(e.x, origin.x) && near(e.y, origin.y);
        }
        if (o->kind == kObjArc) {
            const IntRect& m = o->bounds;
            compact = compact && near(m.x1, origin.x) && near(m.x2, origin.x) && near(m.y1, origin.y) &&
                      near(m.y2, origin.y);
        }
    }
    return compact ? base : base + 1;
}

int MapEncodeRecord(MapFileState* mf, const MapObject* o, int type, const IntPoint& origin, CoordWriter* data,
                    unsigned char* out, int keepCounts) {
    int size = MapTypeRecordSize(type);
    if (size <= 0) return 0;
    std::memset(out, 0, static_cast<std::size_t>(size));
    out[0] = static_cast<unsigned char>(type);
    PutI32(out + 1, o->rowId & ~kMapDeletedBit & 0x7FFFFFFF);
    const IntRect& b = o->bounds;
    switch (type) {
        case 1:
            PutCompactPoint(out + 5, o->u.point.x, o->u.point.y, origin);
            out[9] = static_cast<unsigned char>(SymbolIndex(mf, o->u.point.symbol, keepCounts));
            break;
        case 2:
        case 3:
            PutI32(out + 5, o->u.point.x);
            PutI32(out + 9, o->u.point.y);
            if (type == 2)
                out[13] = static_cast<unsigned char>(SymbolIndex(mf, o->u.point.symbol, keepCounts));
            else
                PackSymbol8(&o->u.point.symbol, out + 13);
            break;
        case 40:
        case 41:
        case 42: {
            const SymbolStyle& sy = o->u.point.symbol;
            out[5] = static_cast<unsigned char>(sy.shape);
            out[6] = static_cast<unsigned char>(sy.size);
            PutSymbolFont8(out + 7, sy);
            PutI16(out + 15, sy.rotation);
            if (type == 40) {
                PutCompactPoint(out + 17, o->u.point.x, o->u.point.y, origin);
                out[21] = static_cast<unsigned char>(NameIndex(mf, sy.fontName, keepCounts));
            } else {
                PutI32(out + 17, o->u.point.x);
                PutI32(out + 21, o->u.point.y);
                if (type == 41)
                    out[25] = static_cast<unsigned char>(NameIndex(mf, sy.fontName, keepCounts));
                else
                    PutName32(out + 25, sy.fontName);
            }
            break;
        }
        case 43:
        case 44:
        case 45: {
            const SymbolStyle& sy = o->u.point.symbol;
            out[6] = CustomBits(sy.bitmapStyle);
            if (type == 43) {
                PutCompactPoint(out + 7, o->u.point.x, o->u.point.y, origin);
                out[11] = static_cast<unsigned char>(SymbolIndex(mf, sy, keepCounts));
                out[12] = static_cast<unsigned char>(NameIndex(mf, sy.bitmapName, keepCounts));
            } else {
                PutI32(out + 7, o->u.point.x);
                PutI32(out + 11, o->u.point.y);
                if (type == 44) {
                    out[15] = static_cast<unsigned char>(SymbolIndex(mf, sy, keepCounts));
                    out[16] = static_cast<unsigned char>(NameIndex(mf, sy.bitmapName, keepCounts));
                } else {
                    PackSymbol8(&sy, out + 15);
                    PutName32(out + 23, sy.bitmapName);
                }
            }
            break;
        }
        case 4:
            PutCompactPoint(out + 5, o->u.line.x1, o->u.line.y1, origin);
            PutCompactPoint(out + 9, o->u.line.x2, o->u.line.y2, origin);
            out[13] = static_cast<unsigned char>(PenIndex(mf, o->pen, keepCounts));
            break;
        case 5:
        case 6:
            PutI32(out + 5, o->u.line.x1);
            PutI32(out + 9, o->u.line.y1);
            PutI32(out + 13, o->u.line.x2);
            PutI32(out + 17, o->u.line.y2);
            PutPenBrush(mf, o, out + 21, type == 6, false, keepCounts);
            break;
        case 10:
            PutI16(out + 5, o->u.arc.start);
            PutI16(out + 7, o->u.arc.end);
            PutCompactRect(out + 9, o->u.arc.rect, origin);
            PutCompactRect(out + 17, b, origin);
            out[25] = static_cast<unsigned char>(PenIndex(mf, o->pen, keepCounts));
            break;
        case 11:
        case 12:
            PutI16(out + 5, o->u.arc.start);
            PutI16(out + 7, o->u.arc.end);
            PutRect(out + 9, o->u.arc.rect);
            PutRect(out + 25, b);
            PutPenBrush(mf, o, out + 41, type == 12, false, keepCounts);
            break;
        case 19:
        case 25:
            PutCompactRect(out + 5, b, origin);
            PutPenBrush(mf, o, out + 13, false, true, keepCounts);
            break;
        case 20:
        case 26:
            PutRect(out + 5, b);
            PutPenBrush(mf, o, out + 21, false, true, keepCounts);
            break;
        case 21:
        case 27:
            PutRect(out + 5, b);
            PutPenBrush(mf, o, out + 21, true, true, keepCounts);
            break;
        case 22:
            PutI16(out + 5, static_cast<std::int16_t>(o->u.roundRect.cornerX));
            PutI16(out + 7, static_cast<std::int16_t>(o->u.roundRect.cornerY));
            PutCompactRect(out + 9, b, origin);
            PutPenBrush(mf, o, out + 17, false, true, keepCounts);
            break;
        case 23:
        case 24:
            PutI32(out + 5, o->u.roundRect.cornerX);
            PutI32(out + 9, o->u.roundRect.cornerY);
            PutRect(out + 13, b);
            PutPenBrush(mf, o, out + 29, type == 24, true, keepCounts);
            break;
        case 55:
        case 56:
        case 57: {
            bool compact = type == 55;
            IntPoint centre{};
            RectCenter(&b, &centre);
            std::int32_t coord = 0, sizes[2], points = 0;
            if (!WriteCollectionData(o, compact, centre, data, &coord, sizes, &points)) return 0;
            const MapObject* reg = ObjCollPart(o, kObjRegion);
            const MapObject* pl = ObjCollPart(o, kObjPolyline);
            const MapObject* mp = ObjCollPart(o, kObjMultipoint);
            PutI32(out + 5, coord);
            PutI32(out + 9, points);
            PutI32(out + 13, sizes[0]);
            PutI32(out + 17, sizes[1]);
            PutI16(out + 21, static_cast<std::int16_t>(reg ? ObjSectionCount(reg) : 0));
            PutI16(out + 23, static_cast<std::int16_t>(pl ? ObjSectionCount(pl) : 0));
            SymbolStyle sy = mp ? mp->u.multipoint.symbol : DefaultSymbol();
            PutSymbolDesc(out + 25, sy);
            PutSymbolStyles(mf, out + 40, sy, type == 57, keepCounts);
            PenStyle regionPen = reg ? reg->pen : DefaultPen();
            PenStyle linePen = pl ? pl->pen : DefaultPen();
            BrushStyle brush = reg ? reg->brush : DefaultBrush();
            if (type == 57) {
                PackPenRecord(&regionPen, out + 80);
                PackPenRecord(&linePen, out + 86);
                PackBrushRecord(&brush, out + 92);
                PutRect(out + 100, b);
            } else {
                out[42] = static_cast<unsigned char>(PenIndex(mf, regionPen, keepCounts));
                out[43] = static_cast<unsigned char>(PenIndex(mf, linePen, keepCounts));
                out[44] = static_cast<unsigned char>(BrushIndex(mf, brush, keepCounts));
                if (compact) {
                    PutI32(out + 45, centre.x);
                    PutI32(out + 49, centre.y);
                    PutCompactRect(out + 53, b, centre);
                } else {
                    PutRect(out + 45, b);
                }
            }
            break;
        }
        case 16:
        case 17:
        case 18: {
            const ObjTextVariant& tx = o->u.text;
            std::int32_t coord = 0;
            if (!WriteTextData(mf, o, data, &coord)) return 0;
            PutI32(out + 5, coord);
            PutI32(out + 9, static_cast<std::int32_t>(TextBits(o)));
            PutI16(out + 13, tx.angle);
            PackFontStyle8(&tx.font, out + 15);
            std::int32_t height = (tx.flags & 0x100) ? tx.font.pointSize : tx.height;
            if (type == 16) {
                PutCompactPoint(out + 23, tx.lineEnd.x, tx.lineEnd.y, origin);
                PutI16(out + 27, static_cast<std::int16_t>(height));
                out[29] = static_cast<unsigned char>(NameIndex(mf, tx.font.faceName, keepCounts));
                PutCompactRect(out + 30, tx.box, origin);
                out[38] = static_cast<unsigned char>(PenIndex(mf, o->pen, keepCounts));
            } else {
                PutI32(out + 23, tx.lineEnd.x);
                PutI32(out + 27, tx.lineEnd.y);
                PutI32(out + 31, height);
                if (type == 17) {
                    out[35] = static_cast<unsigned char>(NameIndex(mf, tx.font.faceName, keepCounts));
                    PutRect(out + 36, tx.box);
                    out[52] = static_cast<unsigned char>(PenIndex(mf, o->pen, keepCounts));
                } else {
                    PutName32(out + 35, tx.font.faceName);
                    PutRect(out + 67, tx.box);
                    PackPenRecord(&o->pen, out + 83);
                }
            }
            break;
        }
        case 52:
        case 53:
        case 54: {
            std::int32_t n = o->u.multipoint.count;
            const IntPoint* pts = static_cast<const IntPoint*>(ObjGetDataPtr(o));
            if (n < 0 || n > kMapMaxNodes || (n > 0 && !pts)) return 0;
            IntPoint centre{};
            RectCenter(&b, &centre);
            bool compact = type == 52;
            std::int32_t coord = 0;
            for (std::int32_t i = 0; i < n; ++i) {
                unsigned char pb[8];
                if (compact) {
                    PutCompactPoint(pb, pts[i].x, pts[i].y, centre);
                } else {
                    PutI32(pb, pts[i].x);
                    PutI32(pb + 4, pts[i].y);
                }
                std::int32_t addr = 0;
                if (!CoordWriterPut(data, pb, compact ? 4 : 8, &addr)) return 0;
                if (i == 0) coord = addr;
            }
            PutI32(out + 5, coord);
            PutI32(out + 9, n);
            const SymbolStyle& sy = o->u.multipoint.symbol;
            PutSymbolDesc(out + 13, sy);
            PutSymbolStyles(mf, out + 28, sy, type == 54, keepCounts);
            const IntPoint& lp = o->u.multipoint.label;
            if (type == 52) {
                PutCompactPoint(out + 30, lp.x, lp.y, centre);
                PutI32(out + 34, centre.x);
                PutI32(out + 38, centre.y);
                PutCompactRect(out + 42, b, centre);
            } else if (type == 53) {
                PutI32(out + 30, lp.x);
                PutI32(out + 34, lp.y);
                PutRect(out + 38, b);
            } else {
                PutI32(out + 68, lp.x);
                PutI32(out + 72, lp.y);
                PutRect(out + 76, b);
            }
            break;
        }
        case 7:
        case 8:
        case 9:
        case 13:
        case 14:
        case 15:
        case 37:
        case 38:
        case 39:
        case 46:
        case 47:
        case 48:
        case 49:
        case 50:
        case 51: {
            bool compact = IsCompactPolyType(type);
            IntPoint centre{};
            RectCenter(&b, &centre);
            const IntPoint& org = compact ? centre : origin;
            std::int32_t coord = 0, stored = 0;
            if (!WritePolyData(o, type, org, data, &coord, &stored)) return 0;
            std::uint32_t sizeField = (static_cast<std::uint32_t>(stored) & 0x7FFFFF) |
                                      ((o->u.poly.flags & kPolySmooth) ? 0x80000000u : 0);
            PutI32(out + 5, coord);
            PutI32(out + 9, static_cast<std::int32_t>(sizeField));
            bool region = IsRegionType(type);
            bool single = IsSingleSectionType(type);
            int at = 13;
            if (!single) {
                PutI16(out + 13, static_cast<std::int16_t>(ObjSectionCount(o)));
                at = 15;
            }
            if (compact) {
                PutCompactPoint(out + at, o->u.poly.label.x, o->u.poly.label.y, centre);
                PutI32(out + at + 4, centre.x);
                PutI32(out + at + 8, centre.y);
                PutCompactRect(out + at + 12, b, centre);
                PutPenBrush(mf, o, out + at + 20, false, region, keepCounts);
            } else {
                PutI32(out + at, o->u.poly.label.x);
                PutI32(out + at + 4, o->u.poly.label.y);
                PutRect(out + at + 8, b);
                bool inlineStyles = type == 9 || type == 15 || type == 39 || type == 48 || type == 51;
                PutPenBrush(mf, o, out + at + 24, inlineStyles, region, keepCounts);
            }
            break;
        }
        case 28:
        case 29:
        case 30:
            PutI32(out + 5, o->u.frame.flags & 1);
            PutFrameTitle(mf, o, out + 9);
            if (type == 28) {
                PutCompactRect(out + 69, b, origin);
                PutPenBrush(mf, o, out + 77, false, true, keepCounts);
            } else {
                PutRect(out + 69, b);
                PutPenBrush(mf, o, out + 85, type == 30, true, keepCounts);
            }
            break;
        case 31:
        case 32:
        case 33:
        case 34:
        case 35:
        case 36: {
            bool k11 = type <= 33;
            if (o->kind != (k11 ? kObjArray12 : kObjArray24)) {
                ReportError(kSevError, kMsgMapObjectKindNotStored, nullptr, nullptr);
                return 0;
            }
            std::int32_t coord = 0;
            if (!WriteArrayData(o, data, &coord)) return 0;
            std::int32_t dataSize = o->u.array.count * (k11 ? kArray12Element : kArray24Element);
            PutI32(out + 5, coord);
            int at;
            if (k11) {
                out[9] = o->u.array.flags & 1;
                out[10] = o->u.array.count;
                PutI32(out + 11, o->u.array.value);
                PutI32(out + 15, dataSize);
                at = 19;
            } else {
                PutI32(out + 9, o->u.array.value);
                out[13] = o->u.array.flags & 1;
                out[14] = o->u.array.count;
                PutI32(out + 15, dataSize);
                PutI32(out + 19, o->u.array.secondValue);
                at = 23;
            }
            bool compact = type == 31 || type == 34;
            bool inlinePen = type == 33 || type == 36;
            if (compact) {
                PutCompactRect(out + at, b, origin);
                out[at + 8] = static_cast<unsigned char>(PenIndex(mf, o->pen, keepCounts));
            } else {
                PutRect(out + at, b);
                if (inlinePen)
                    PackPenRecord(&o->pen, out + at + 16);
                else
                    out[at + 16] = static_cast<unsigned char>(PenIndex(mf, o->pen, keepCounts));
            }
            break;
        }
        default:
            ReportError(kSevError, kMsgMapObjectKindNotStored, nullptr, nullptr);
            return 0;
    }
    return size;
}

Flag16 MapRecordBounds(const unsigned char* rec, const IntPoint& origin, IntRect* out) {
    int t = rec[0];
    switch (t) {
        case 1: {
            IntPoint p = GetCompactPoint(rec + 5, origin);
            *out = IntRect{p.x, p.y, p.x, p.y};
            return 1;
        }
        case 2:
        case 3:
            *out = IntRect{GetI32(rec + 5), GetI32(rec + 9), GetI32(rec + 5), GetI32(rec + 9)};
            return 1;
        case 40:
        case 43: {
            IntPoint p = GetCompactPoint(rec + (t == 40 ? 17 : 7), origin);
            *out = IntRect{p.x, p.y, p.x, p.y};
            return 1;
        }
        case 41:
        case 42:
            *out = IntRect{GetI32(rec + 17), GetI32(rec + 21), GetI32(rec + 17), GetI32(rec + 21)};
            return 1;
        case 44:
        case 45:
            *out = IntRect{GetI32(rec + 7), GetI32(rec + 11), GetI32(rec + 7), GetI32(rec + 11)};
            return 1;
        case 4: {
            IntPoint a = GetCompactPoint(rec + 5, origin), b = GetCompactPoint(rec + 9, origin);
            RectFromPoints(out, &a, &b);
            return 1;
        }
        case 5:
        case 6: {
            IntPoint a{GetI32(rec + 5), GetI32(rec + 9)}, b{GetI32(rec + 13), GetI32(rec + 17)};
            RectFromPoints(out, &a, &b);
            return 1;
        }
        case 10:
            *out = GetCompactRect(rec + 17, origin);
            return 1;
        case 11:
        case 12:
            *out = GetRect(rec + 25);
            return 1;
        case 19:
        case 25:
            *out = GetCompactRect(rec + 5, origin);
            return 1;
        case 20:
        case 21:
        case 26:
        case 27:
            *out = GetRect(rec + 5);
            return 1;
        case 22:
            *out = GetCompactRect(rec + 9, origin);
            return 1;
        case 23:
        case 24:
            *out = GetRect(rec + 13);
            return 1;
        case 7: {
            IntPoint c{GetI32(rec + 17), GetI32(rec + 21)};
            *out = GetCompactRect(rec + 25, c);
            return 1;
        }
        case 55: {
            IntPoint c{GetI32(rec + 45), GetI32(rec + 49)};
            *out = GetCompactRect(rec + 53, c);
            return 1;
        }
        case 56:
            *out = GetRect(rec + 45);
            return 1;
        case 57:
            *out = GetRect(rec + 100);
            return 1;
        case 16:
            *out = GetCompactRect(rec + 30, origin);
            return 1;
        case 17:
            *out = GetRect(rec + 36);
            return 1;
        case 18:
            *out = GetRect(rec + 67);
            return 1;
        case 52: {
            IntPoint c{GetI32(rec + 34), GetI32(rec + 38)};
            *out = GetCompactRect(rec + 42, c);
            return 1;
        }
        case 53:
            *out = GetRect(rec + 38);
            return 1;
        case 54:
            *out = GetRect(rec + 76);
            return 1;
        case 8:
        case 9:
            *out = GetRect(rec + 21);
            return 1;
        case 13:
        case 37:
        case 46:
        case 49: {
            IntPoint c{GetI32(rec + 19), GetI32(rec + 23)};
            *out = GetCompactRect(rec + 27, c);
            return 1;
        }
        case 14:
        case 15:
        case 38:
        case 39:
        case 47:
        case 48:
        case 50:
        case 51:
        case 35:
        case 36:
            *out = GetRect(rec + 23);
            return 1;
        case 28:
            *out = GetCompactRect(rec + 69, origin);
            return 1;
        case 29:
        case 30:
            *out = GetRect(rec + 69);
            return 1;
        case 31:
            *out = GetCompactRect(rec + 19, origin);
            return 1;
        case 32:
        case 33:
            *out = GetRect(rec + 19);
            return 1;
        case 34:
            *out = GetCompactRect(rec + 23, origin);
            return 1;
        default:
            return 0;
    }
}

Flag16 MapDecodeRecord(MapFileState* mf, const unsigned char* rec, int recSize, const IntPoint& origin,
                       MapObject* o, int withData, int keepCounts) {
    if (!mf) withData = 0;
    int t = rec[0];
    if (t <= 0 || t > kMapHighestType || recSize < MapTypeRecordSize(t)) return 0;
    ObjDataRef keep;
    ObjSaveDataRef(o, &keep);
    ObjectKind kind = MapTypeCodeToKind(t);
    InitObjectKind(o, kind);
    ObjRestoreDataRef(o, &keep);
    o->rowId = GetI32(rec + 1) & ~kMapDeletedBit & 0x7FFFFFFF;
    if (!MapRecordBounds(rec, origin, &o->bounds)) {
        ReportError(kSevError, kMsgMapObjectKindNotStored, nullptr, nullptr);
        return 0;
    }
    switch (t) {
        case 1:
            o->u.point.x = o->bounds.x1;
            o->u.point.y = o->bounds.y1;
            o->u.point.symbol = SymbolAt(mf, rec[9], keepCounts);
            break;
        case 2:
        case 3:
            o->u.point.x = o->bounds.x1;
            o->u.point.y = o->bounds.y1;
            if (t == 2)
                o->u.point.symbol = SymbolAt(mf, rec[13], keepCounts);
            else
                UnpackSymbol8(rec + 13, &o->u.point.symbol);
            break;
        case 40:
        case 41:
        case 42: {
            SymbolStyle& sy = o->u.point.symbol;
            sy = SymbolStyle{};
            sy.kind = kSymbolFont;
            sy.shape = rec[5];
            sy.size = rec[6];
            GetSymbolFont8(rec + 7, &sy);
            sy.rotation = GetI16(rec + 15);
            if (t == 42)
                GetName32(rec + 25, sy.fontName);
            else
                NameAt(mf, rec[t == 40 ? 21 : 25], keepCounts, sy.fontName);
            o->u.point.x = o->bounds.x1;
            o->u.point.y = o->bounds.y1;
            break;
        }
        case 43:
        case 44:
        case 45: {
            SymbolStyle& sy = o->u.point.symbol;
            if (t == 45) {
                sy = SymbolStyle{};
                UnpackSymbol8(rec + 15, &sy);
                GetName32(rec + 23, sy.bitmapName);
            } else {
                sy = SymbolAt(mf, rec[t == 43 ? 11 : 15], keepCounts);
                NameAt(mf, rec[t == 43 ? 12 : 16], keepCounts, sy.bitmapName);
            }
            sy.kind = kSymbolBitmap;
            sy.bitmapStyle = CustomStyle(rec[6]);
            o->u.point.x = o->bounds.x1;
            o->u.point.y = o->bounds.y1;
            break;
        }
        case 4: {
            IntPoint a = GetCompactPoint(rec + 5, origin), b = GetCompactPoint(rec + 9, origin);
            o->u.line = {a.x, a.y, b.x, b.y};
            o->pen = PenAt(mf, rec[13], keepCounts);
            break;
        }
        case 5:
        case 6:
            o->u.line = {GetI32(rec + 5), GetI32(rec + 9), GetI32(rec + 13), GetI32(rec + 17)};
            GetPenBrush(mf, rec + 21, o, t == 6, false, keepCounts);
            break;
        case 10:
        case 11:
        case 12: {
            o->u.arc.start = GetI16(rec + 5);
            o->u.arc.end = GetI16(rec + 7);
            o->u.arc.rect = t == 10 ? GetCompactRect(rec + 9, origin) : GetRect(rec + 9);
            if (t == 10)
                o->pen = PenAt(mf, rec[25], keepCounts);
            else
                GetPenBrush(mf, rec + 41, o, t == 12, false, keepCounts);
            while (o->u.arc.end <= o->u.arc.start)
                o->u.arc.end = static_cast<std::int16_t>(o->u.arc.end + 3600);
            break;
        }
        case 19:
        case 25:
            GetPenBrush(mf, rec + 13, o, false, true, keepCounts);
            break;
        case 20:
        case 26:
            GetPenBrush(mf, rec + 21, o, false, true, keepCounts);
            break;
        case 21:
        case 27:
            GetPenBrush(mf, rec + 21, o, true, true, keepCounts);
            break;
        case 22:
            o->u.roundRect.cornerX = GetI16(rec + 5);
            o->u.roundRect.cornerY = GetI16(rec + 7);
            GetPenBrush(mf, rec + 17, o, false, true, keepCounts);
            break;
        case 23:
        case 24:
            o->u.roundRect.cornerX = GetI32(rec + 5);
            o->u.roundRect.cornerY = GetI32(rec + 9);
            GetPenBrush(mf, rec + 29, o, t == 24, true, keepCounts);
            break;
        case 55:
        case 56:
        case 57: {
            IntRect bounds = o->bounds;
            IntPoint centre = t == 55 ? IntPoint{GetI32(rec + 45), GetI32(rec + 49)} : IntPoint{0, 0};
            if (withData) {
                if (!ReadCollectionData(mf, o, rec, t == 55, centre)) {
                    ReportError(kSevError, kMsgMapFileCoordsDamaged, nullptr, nullptr);
                    return 0;
                }
                o->bounds = bounds;
            }
            PenStyle regionPen, linePen;
            BrushStyle brush;
            if (t == 57) {
                UnpackPenRecord(rec + 80, &regionPen);
                UnpackPenRecord(rec + 86, &linePen);
                UnpackBrushRecord(rec + 92, &brush);
            } else {
                regionPen = PenAt(mf, rec[42], keepCounts);
                linePen = PenAt(mf, rec[43], keepCounts);
                brush = BrushAt(mf, rec[44], keepCounts);
            }
            SymbolStyle sy = GetSymbolDesc(mf, rec + 25, rec + 40, t == 57, keepCounts);
            if (MapObject* p = ObjCollPart(o, kObjRegion)) {
                p->pen = regionPen;
                p->brush = brush;
            }
            if (MapObject* p = ObjCollPart(o, kObjPolyline)) p->pen = linePen;
            if (MapObject* p = ObjCollPart(o, kObjMultipoint)) p->u.multipoint.symbol = sy;
            break;
        }
        case 16:
        case 17:
        case 18: {
            ObjTextVariant& tx = o->u.text;
            std::uint32_t bits = static_cast<std::uint32_t>(GetI32(rec + 9));
            int length = static_cast<int>(bits & 0xFFFF);
            tx.flags = ((bits >> 24) & 0xFF) | ((bits & 0x800000) ? 0x100u : 0);
            tx.angle = length >= 256 ? 0 : GetI16(rec + 13);
            UnpackFontStyle8(rec + 15, &tx.font);
            std::int32_t height;
            tx.box = o->bounds;
            if (t == 16) {
                tx.lineEnd = GetCompactPoint(rec + 23, origin);
                height = GetI16(rec + 27);
                NameAt(mf, rec[29], keepCounts, tx.font.faceName);
                o->pen = PenAt(mf, rec[38], keepCounts);
            } else {
                tx.lineEnd = IntPoint{GetI32(rec + 23), GetI32(rec + 27)};
                height = GetI32(rec + 31);
                if (t == 17) {
                    NameAt(mf, rec[35], keepCounts, tx.font.faceName);
                    o->pen = PenAt(mf, rec[52], keepCounts);
                } else {
                    GetName32(rec + 35, tx.font.faceName);
                    UnpackPenRecord(rec + 83, &o->pen);
                }
            }
            if (tx.flags & 0x100)
                tx.font.pointSize = static_cast<std::int16_t>(height);
            else
                tx.height = height;
            if (TextHasLabelLine(tx.flags)) RectExtendByPoint(&o->bounds, &tx.lineEnd);
            tx.length = 0;
            if (withData && !ReadTextData(mf, o, GetI32(rec + 5), length)) {
                ReportError(kSevError, kMsgMapFileCoordsDamaged, nullptr, nullptr);
                return 0;
            }
            break;
        }
        case 52:
        case 53:
        case 54: {
            o->u.multipoint.symbol = GetSymbolDesc(mf, rec + 13, rec + 28, t == 54, keepCounts);
            IntPoint centre{};
            if (t == 52) {
                centre = IntPoint{GetI32(rec + 34), GetI32(rec + 38)};
                o->u.multipoint.label = GetCompactPoint(rec + 30, centre);
            } else if (t == 53) {
                o->u.multipoint.label = IntPoint{GetI32(rec + 30), GetI32(rec + 34)};
            } else {
                o->u.multipoint.label = IntPoint{GetI32(rec + 68), GetI32(rec + 72)};
            }
            std::int32_t n = GetI32(rec + 9);
            o->u.multipoint.count = 0;
            if (withData) {
                if (n < 0 || n > kMapMaxNodes) {
                    ReportError(kSevError, kMsgMapFileCoordsDamaged, nullptr, nullptr);
                    return 0;
                }
                std::vector<IntPoint> pts(static_cast<std::size_t>(n));
                bool ok = true;
                if (n > 0) {
                    CoordReader r;
                    ok = CoordReaderBegin(&r, mf, GetI32(rec + 5)) != 0;
                    for (std::int32_t i = 0; ok && i < n; ++i) {
                        unsigned char pb[8];
                        ok = CoordReaderGet(&r, pb, t == 52 ? 4 : 8) != 0;
                        if (ok)
                            pts[i] =
                                t == 52 ? GetCompactPoint(pb, centre) : IntPoint{GetI32(pb), GetI32(pb + 4)};
                    }
                }
                if (!ok || (n > 0 && !ObjMultipointAppend(o, n, pts.data()))) {
                    ReportError(kSevError, kMsgMapFileCoordsDamaged, nullptr, nullptr);
                    return 0;
                }
            }
            break;
        }
        case 7:
        case 8:
        case 9:
        case 13:
        case 14:
        case 15:
        case 37:
        case 38:
        case 39:
        case 46:
        case 47:
        case 48:
        case 49:
        case 50:
        case 51: {
            bool compact = IsCompactPolyType(t);
            bool region = IsRegionType(t);
            bool single = IsSingleSectionType(t);
            std::int32_t coord = GetI32(rec + 5);
            std::uint32_t sizeField = static_cast<std::uint32_t>(GetI32(rec + 9));
            int sections = single ? 1 : GetI16(rec + 13);
            int at = single ? 13 : 15;
            IntPoint centre{};
            if (compact) {
                centre = IntPoint{GetI32(rec + at + 4), GetI32(rec + at + 8)};
                o->u.poly.label = GetCompactPoint(rec + at, centre);
                GetPenBrush(mf, rec + at + 20, o, false, region, keepCounts);
            } else {
                o->u.poly.label = IntPoint{GetI32(rec + at), GetI32(rec + at + 4)};
                bool inlineStyles = t == 9 || t == 15 || t == 39 || t == 48 || t == 51;
                GetPenBrush(mf, rec + at + 24, o, inlineStyles, region, keepCounts);
            }
            if (sizeField & 0x80000000u) o->u.poly.flags |= kPolySmooth;
            if (withData) {
                IntRect bounds = o->bounds;
                IntPoint label = o->u.poly.label;
                if (!ReadPolyData(mf, o, t, coord, static_cast<std::int32_t>(sizeField & 0x7FFFFF), sections,
                                  centre)) {
                    ReportError(kSevError, kMsgMapFileCoordsDamaged, nullptr, nullptr);
                    return 0;
                }
                ObjUpdateBounds(o);
                o->bounds = bounds;
                o->u.poly.label = label;
            }
            break;
        }
        case 28:
        case 29:
        case 30: {
            // The framed window is the open window of that title (none when
            // no such window is open); the title is kept for writing back.
            o->u.frame.flags = static_cast<std::uint8_t>(GetI32(rec + 5) & 1);
            GetFrameTitle(mf, rec + 9, o);
            int kind = 0;
            o->u.frame.window = o->u.frame.windowTitle[0] ? WinFindByTitle(o->u.frame.windowTitle, &kind) : 0;
            o->u.frame.title = o->u.frame.window ? kind : 0;
            if (t == 28)
                GetPenBrush(mf, rec + 77, o, false, true, keepCounts);
            else
                GetPenBrush(mf, rec + 85, o, t == 30, true, keepCounts);
            break;
        }
        case 31:
        case 32:
        case 33:
        case 34:
        case 35:
        case 36: {
            bool k11 = t <= 33;
            int count;
            int at;
            o->u.array.secondValue = 0;
            if (k11) {
                o->u.array.flags = rec[9] & 1;
                count = rec[10];
                o->u.array.value = GetI32(rec + 11);
                at = 19;
            } else {
                o->u.array.value = GetI32(rec + 9);
                o->u.array.flags = rec[13] & 1;
                count = rec[14];
                o->u.array.secondValue = GetI32(rec + 19);
                at = 23;
            }
            if (t == 31 || t == 34)
                o->pen = PenAt(mf, rec[at + 8], keepCounts);
            else if (t == 33 || t == 36)
                UnpackPenRecord(rec + at + 16, &o->pen);
            else
                o->pen = PenAt(mf, rec[at + 16], keepCounts);
            o->u.array.count = 0;
            if (withData && !ReadArrayData(mf, o, GetI32(rec + 5), count)) {
                ReportError(kSevError, kMsgMapFileCoordsDamaged, nullptr, nullptr);
                return 0;
            }
            break;
        }
        default:
            ReportError(kSevError, kMsgMapObjectKindNotStored, nullptr, nullptr);
            return 0;
    }
    return 1;
}

Flag16 MapStylesLoad(MapFileState* mf) {
    mf->pens.clear();
    mf->brushes.clear();
    mf->symbols.clear();
    mf->fonts.clear();
    mf->styleBlocks.clear();
    int bs = mf->header.blockSize;
    std::vector<unsigned char> b(static_cast<std::size_t>(bs));
    std::int32_t pos = mf->header.styleHead;
    int guard = 0;
    while (pos) {
        if (++guard > 4096 || !MapBlockRead(mf, pos, b.data()) || GetI16(b.data()) != kBlockStyles) return 0;
        int blockIndex = static_cast<int>(mf->styleBlocks.size());
        mf->styleBlocks.push_back(pos);
        int used = GetI16(b.data() + 2);
        if (used < 0 || kCoordBlockData + used > bs) return 0;
        int off = 0;
        while (off < used) {
            const unsigned char* e = b.data() + kCoordBlockData + off;
            int kind = e[0];
            if (kind < 1 || kind > 4) return 0;
            int n = DefSize(kind);
            if (off + 5 + n > used) return 0;
            MapStyleEntry entry{};
            entry.key = blockIndex * bs + 8 + off;
            entry.useCount = GetI32(e + 1);
            // An unused entry keeps its place with an empty definition.
            if (entry.useCount != 0) std::memcpy(entry.def, e + 5, static_cast<std::size_t>(n));
            TableFor(mf, kind).push_back(entry);
            off += 5 + n;
        }
        pos = GetI32(b.data() + 4);
    }
    mf->stylesDirty = false;
    return 1;
}

Flag16 MapStylesSave(MapFileState* mf) {
    if (!mf->stylesDirty) return 1;
    // The tables are written again from the first style block on; blocks that
    // are no longer needed are freed.
    int bs = mf->header.blockSize;
    std::vector<unsigned char> b(static_cast<std::size_t>(bs), 0);
    std::vector<std::int32_t> blocks = mf->styleBlocks;
    std::size_t next = 0;
    std::int32_t current = 0;
    std::vector<std::int32_t> used;
    auto flush = [&](std::int32_t nextPos) {
        PutI32(b.data() + 4, nextPos);
        return MapBlockWrite(mf, current, b.data());
    };
    auto start = [&]() -> bool {
        std::int32_t pos = next < blocks.size() ? blocks[next++] : MapBlockNew(mf);
        if (!pos) return false;
        if (current && !flush(pos)) return false;
        current = pos;
        used.push_back(pos);
        std::fill(b.begin(), b.end(), 0);
        PutI16(b.data(), kBlockStyles);
        return true;
    };
    const int kinds[4] = {kStylePen, kStyleBrush, kStyleFont, kStyleSymbol};
    for (int kind : kinds) {
        for (MapStyleEntry& e : TableFor(mf, kind)) {
            int n = DefSize(kind);
            int usedBytes = current ? GetI16(b.data() + 2) : 0;
            if (!current || usedBytes + 8 + 5 + n > bs) {
                if (!start()) return 0;
                usedBytes = 0;
            }
            unsigned char* p = b.data() + kCoordBlockData + usedBytes;
            p[0] = static_cast<unsigned char>(kind);
            PutI32(p + 1, e.useCount);
            std::memcpy(p + 5, e.def, static_cast<std::size_t>(n));
            e.key = static_cast<std::int32_t>(used.size() - 1) * bs + 8 + usedBytes;
            PutI16(b.data() + 2, static_cast<std::int16_t>(usedBytes + 5 + n));
        }
    }
    if (current && !flush(0)) return 0;
    for (; next < blocks.size(); ++next) MapBlockFree(mf, blocks[next]);
    mf->styleBlocks = used;
    mf->header.styleHead = used.empty() ? 0 : used[0];
    mf->header.styleBlocks = static_cast<std::uint8_t>(used.size() > 255 ? 255 : used.size());
    mf->header.penCount = static_cast<std::uint8_t>(mf->pens.size());
    mf->header.brushCount = static_cast<std::uint8_t>(mf->brushes.size());
    mf->header.symbolCount = static_cast<std::uint8_t>(mf->symbols.size());
    mf->header.fontCount = static_cast<std::uint8_t>(mf->fonts.size());
    mf->stylesDirty = false;
    return 1;
}

// ---- Coordinate system and the map part ----

Flag16 MapHeaderToCoordSys(const MapFileHeader* h, CoordSysRec* cs) {
    ProjParams p;
    CSysParamsClear(&p);
    if (h->version < 200) {
        double scale = h->scaleX;
        if (h->isLonLat) {
            p.datum.ellipsoid = 0;
            p.axis = h->axisCode;
            CSysInitScaled(cs, 1, &p, scale, scale, 0, 0);
        } else {
            CSysParamsSetNonEarth(&p, 1, h->axisCode, h->unitsCode, 1);
            CSysInitScaled(cs, 0, &p, scale, scale, 0, 0);
        }
        return 1;
    }
    std::int16_t type = h->projType;
    if (type == 0) {
        CSysParamsSetNonEarth(&p, 1, h->axisCode, h->projUnits, 1);
    } else {
        p.datum.ellipsoid = h->datum;
        p.datum.dX = h->datumShift[0];
        p.datum.dY = h->datumShift[1];
        p.datum.dZ = h->datumShift[2];
        if (h->version >= 400) {
            p.datum.rX = h->datumExtra[0];
            p.datum.rY = h->datumExtra[1];
            p.datum.rZ = h->datumExtra[2];
            p.datum.scale = h->datumExtra[3];
            p.datum.primeMeridian = h->datumExtra[4];
        }
        if (type == 1) {
            p.axis = h->axisCode;
        } else {
            p.units = h->projUnits;
            int n = ProjParamCount(type);
            if (n > 6) return 0;
            for (int i = 0; i < n && i < 6; ++i) p.params[i] = h->projParams[i];
        }
    }
    if (h->version >= 500 && (h->affineFlag & 1)) {
        for (int i = 0; i < 6; ++i) p.affine[i] = h->affine[i];
        if (!AffineInvert(p.affine, p.affineInv)) return 0;
        p.affineFlags |= 1;
        p.affineUnits = h->affineUnits;
    }
    CSysInitScaled(cs, type, &p, h->scaleX, h->scaleY, h->offsetX, h->offsetY);
    return 1;
}

void MapHeaderFromCoordSys(MapFileHeader* h, const CoordSysRec* cs) {
    std::int16_t type = 0;
    ProjParams p;
    double sx = 1, sy = 1, ox = 0, oy = 0;
    CSysGetStorageParams(cs, &type, &p, &sx, &sy, &ox, &oy);
    h->projType = static_cast<std::uint8_t>(type);
    h->axisCode = static_cast<std::uint8_t>(CSysGetAxisCode(cs));
    h->isLonLat = type == 1 ? 1 : 0;
    h->scaleX = sx;
    h->scaleY = sy;
    h->offsetX = ox;
    h->offsetY = oy;
    std::int16_t units = type == 0 ? CSysParamsNonEarthUnits(&p) : p.units;
    h->projUnits = static_cast<std::uint8_t>(units);
    h->datum = type == 0 ? kEllipsoidWgs84 : p.datum.ellipsoid;
    std::memset(h->projParams, 0, sizeof h->projParams);
    int n = ProjParamCount(type);
    for (int i = 0; i < n && i < 6; ++i) h->projParams[i] = p.params[i];
    h->datumShift[0] = p.datum.dX;
    h->datumShift[1] = p.datum.dY;
    h->datumShift[2] = p.datum.dZ;
    h->datumExtra[0] = p.datum.rX;
    h->datumExtra[1] = p.datum.rY;
    h->datumExtra[2] = p.datum.rZ;
    h->datumExtra[3] = p.datum.scale;
    h->datumExtra[4] = p.datum.primeMeridian;
    h->affineFlag = p.affineFlags & 1;
    h->affineUnits = static_cast<std::uint8_t>(p.affineFlags & 1 ? p.affineUnits : 7);
    for (int i = 0; i < 6; ++i) h->affine[i] = (p.affineFlags & 1) ? p.affine[i] : 0.0;
    // The coordinate unit of the old header fields.
    int pu = type == 1 ? 13 : units;
    if (type != 1 && pu >= 0 && pu <= 7)
        h->unitsCode = static_cast<std::uint8_t>(pu);
    else if (pu == 8)
        h->unitsCode = 3;
    else
        h->unitsCode = 0;
    h->unitRatio = 1.0;
    if (type != 1 && pu != h->unitsCode) {
        double r = 1.0;
        UnitsConvert(&r, h->unitsCode, 1.0, pu);
        h->unitRatio = r;
    }
    double smaller = std::fabs(sx) < std::fabs(sy) ? std::fabs(sx) : std::fabs(sy);
    double digits = smaller > 0 ? std::floor(std::log10(smaller)) : 0;
    h->scaleDigits = static_cast<std::uint8_t>(digits < 0 ? 0 : (digits > 255 ? 255 : digits));
}

Flag16 ReadMapFileHeader(MapFileState* mf, MapPartRec* part) {
    if (!MapHeaderRead(mf)) return 0;
    CoordSysRec cs;
    if (!MapHeaderToCoordSys(&mf->header, &cs) || !MapStylesLoad(mf)) {
        MapFileReportDamaged(mf);
        return 0;
    }
    if (part) {
        const MapFileHeader& h = mf->header;
        part->extent = h.bounds;
        part->bounds = h.mapBounds;
        part->counterA = h.points;
        part->counterB = h.lines;
        part->counterC = h.areas;
        part->counterD = h.others;
        part->coordsys = cs;
        part->headerChanged = 0;
    }
    return 1;
}

Flag16 WriteMapFileHeader(MapFileState* mf, MapPartRec* part) {
    if (part) {
        MapFileHeader& h = mf->header;
        h.mapBounds = part->bounds;
        h.points = part->counterA;
        h.lines = part->counterB;
        h.areas = part->counterC;
        h.others = part->counterD;
        MapHeaderFromCoordSys(&h, &part->coordsys);
    }
    if (!MapStylesSave(mf) || !MapHeaderWrite(mf)) {
        char path[kPathSize] = {};
        FileGetPath(mf->file, path);
        ReportError(kSevError, kMsgMapFileWriteFailed, path, nullptr);
        return 0;
    }
    if (part) part->headerChanged = 0;
    return 1;
}

namespace {

// Texts in a map file are in the character set of its table's data file;
// 0 (the program's) for tables whose driver keeps none.
int OwnerCharset(const BaseTableRec* owner) {
    return owner ? BaseFileCharset(&owner->file) : 0;
}

}  // namespace

Flag16 MapFileCreate(MapFileState* mf, MapPartRec* part, BaseTableRec* owner, const char* path, int fileKind,
                     const CoordSysRec* coordsys, int temporary) {
    (void)temporary;
    FileHandle h = FileNewHandleFor(owner ? owner->definition : 0, path, fileKind);
    if (h <= 0) return 0;
    if (FileOpen(h, kFileAccessCreate, nullptr) < 0) {
        FileRelease(h);
        return 0;
    }
    mf->file = h;
    mf->pens.clear();
    mf->brushes.clear();
    mf->symbols.clear();
    mf->fonts.clear();
    mf->styleBlocks.clear();
    mf->stylesDirty = false;
    mf->changeCount = 0;
    mf->charset = OwnerCharset(owner);
    bool ok = MapFileFormat(mf) != 0;
    if (ok && coordsys) {
        MapHeaderFromCoordSys(&mf->header, coordsys);
        if (part) part->coordsys = *coordsys;
        ok = MapHeaderWrite(mf) != 0;
    }
    if (!ok) {
        char where[kPathSize] = {};
        FileGetPath(h, where);
        ReportError(kSevError, kMsgMapFileWriteFailed, where, nullptr);
        FileClose(h);
        FileDelete(h);
        FileRelease(h);
        mf->file = 0;
        return 0;
    }
    if (part) {
        part->extent = IntRect{0, 0, 0, 0};
        part->counterA = part->counterB = part->counterC = part->counterD = 0;
        part->headerChanged = 0;
    }
    return 1;
}

Flag16 MapFileOpen(MapFileState* mf, MapPartRec* part, BaseTableRec* owner, int fileKind) {
    FileHandle h = FileNewHandleFor(owner ? owner->definition : 0, nullptr, fileKind);
    if (h <= 0) return 0;
    if (FileOpen(h, kFileAccessRead, nullptr) < 0) {
        FileRelease(h);
        return 0;
    }
    mf->file = h;
    mf->changeCount = 0;
    mf->charset = OwnerCharset(owner);
    if (!ReadMapFileHeader(mf, part)) {
        FileClose(h);
        FileRelease(h);
        mf->file = 0;
        return 0;
    }
    const IntRect& b = mf->header.bounds;
    if (b.x1 == -2147483647 && b.y1 == -2147483647 && b.x2 == 2147483647 && b.y2 == 2147483647) {
        char path[kPathSize] = {};
        FileGetPath(h, path);
        ReportError(kSevNotice, kMsgMapFileNoExtent, path, nullptr);
    }
    return 1;
}

Flag16 MapFileReadObjectAt(const unsigned char* record, int recordSize, MapObject* object) {
    return MapDecodeRecord(nullptr, record, recordSize, IntPoint{0, 0}, object, 0, 0);
}

int MapFileWriteObjectAt(const MapObject* object, unsigned char* recordOut) {
    int base = MapTypeCodeFor(object);
    if (base <= 0) {
        ReportError(kSevError, kMsgMapObjectKindNotStored, nullptr, nullptr);
        return 0;
    }
    return MapEncodeRecord(nullptr, object, base + 2, IntPoint{0, 0}, nullptr, recordOut, 0);
}

int MapFileSectionAdjust(int sections, int type) {
    if ((type >= 7 && type <= 9) || (type >= 13 && type <= 15) || (type >= 37 && type <= 39))
        return 4 * sections;
    return 0;
}

Flag16 MapFileCollectStyles(MapFileState* mf, const MapPartRec* part, StyleListRec* list) {
    Flag16 added = 0;
    struct Class {
        std::int32_t objects;
        int kind;
        std::int32_t type;
    };
    const Class classes[3] = {{part->counterA, kStyleSymbol, kStyleSetSymbol},
                              {part->counterB, kStylePen, kStyleSetLine},
                              {part->counterC, kStyleBrush, kStyleSetArea}};
    for (const Class& c : classes) {
        if (c.objects <= 0) continue;
        std::int64_t counted = 0;
        auto add = [&](const unsigned char* def, std::int32_t count) {
            StyleSet set;
            StyleSetInit(&set, c.type);
            if (c.type == kStyleSetSymbol) {
                set.symbol = DefaultSymbol();
                if (def) UnpackSymbol8(def, &set.symbol);
            } else if (c.type == kStyleSetLine) {
                set.linePen = DefaultPen();
                if (def) UnpackPenRecord(def, &set.linePen);
            } else {
                set.borderPen = DefaultPen();
                set.brush = DefaultBrush();
                if (def) UnpackBrushRecord(def, &set.brush);
            }
            if (!StyleListAdd(list, &set, count)) return false;
            added = 1;
            return true;
        };
        for (const MapStyleEntry& e : TableFor(mf, c.kind)) {
            if (e.useCount <= 0) continue;
            if (!add(e.def, e.useCount)) return 0;
            counted += e.useCount;
        }
        if (counted < c.objects && !add(nullptr, static_cast<std::int32_t>(c.objects - counted))) return 0;
    }
    return added;
}
