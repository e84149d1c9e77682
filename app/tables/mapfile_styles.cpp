// Map-file style tables: pens, brushes, symbols and names kept once in the
// file and referred to by index from the records.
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
#include "tables/mapfile.h"
#include "tables/mapfile_internal.h"

namespace mapfile_detail {

// ---- Style tables ----

int DefSize(int kind) {
    // The size returned here is the number of definition bytes that ChooseIndex compares and that
    // load and save copy, so it must match what the pack function of the kind writes. Font and
    // bitmap names fall to the default of 32 bytes.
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

// A kind that is not a pen, brush or symbol gets the font table, so a kind read from a file has to
// be checked first, as MapStylesLoad does. The reference is to the table in the state itself, so
// entries added through it are kept.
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

// A definition of zeros marks a free slot. ReleaseIndex clears an entry when its last use goes,
// and ChooseIndex, NameIndex and the readers such as PenAt test for it.
bool AllZero(const unsigned char* p, int n) {
    for (int i = 0; i < n; ++i)
        if (p[i]) return false;
    return true;
}

// Scores how close two pens are, for the search ChooseIndex makes when a table is full. Two pens
// of pattern 1 get a flat 3000 whatever their colour and width. Otherwise colour, width and
// pattern add up, so a pen that differs in one of them can still win.
int PenScore(const PenStyle& a, const PenStyle& b) {
    if (a.pattern == 1 && b.pattern == 1) return 3000;
    int score = ColourSimilarity(a.colour, b.colour);
    bool pa = a.width < 10, pb = b.width < 10;
    if (pa == pb) {
        // Widths below 10 and widths from 10 up are separate scales, compared only within the same
        // one. Widths 2 and 4 add 1000 * 2 / 4 = 500, widths 12 and 15 become 2 and 5 and add 400,
        // and widths 4 and 12 add nothing.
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
    // Between two brushes of pattern 2 the background colour is not compared; they get the full
    // 1000 for it.
    score += (a.pattern == 2 && b.pattern == 2) ? 1000 : ColourSimilarity(a.backColour, b.backColour);
    if (a.pattern == b.pattern) score += 1000;
    return score;
}

int SymbolScore(const SymbolStyle& a, const SymbolStyle& b) {
    int score = ColourSimilarity(a.colour, b.colour);
    int lo = a.size < b.size ? a.size : b.size, hi = a.size < b.size ? b.size : a.size;
    // The smaller size is taken against the larger: 12 against 16 adds 750. Two sizes of 0 add
    // nothing, which avoids a division by zero.
    if (hi > 0) score += 1000 * lo / hi;
    if (a.shape == b.shape) score += 1000;
    return score;
}

// Index 0 stands for this pen: ChooseIndex returns 0 for it without storing an entry, and PenAt
// returns it for index 0. Changing a field here changes how records already written with index 0
// are read. The same holds for the default brush and symbol.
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
    // The choice goes in steps: the default style gives 0, an equal entry is shared, otherwise an
    // entry is added or a freed slot filled, and only a full table falls back to the most similar
    // entry. Indexes start at 1 to leave 0 for the default.
    int n = DefSize(kind);
    if (std::memcmp(packed, defltPacked, n) == 0) return 0;
    std::vector<MapStyleEntry>& table = TableFor(mf, kind);
    for (std::size_t i = 0; i < table.size(); ++i) {
        // An entry with a negative use count or a zeroed definition is passed over, even if its
        // bytes equal the packed style.
        if (table[i].useCount >= 0 && std::memcmp(table[i].def, packed, n) == 0 &&
            !AllZero(table[i].def, n)) {
            if (keepCounts) table[i].useCount++;
            return static_cast<int>(i) + 1;
        }
    }
    mf->stylesDirty = true;
    // The limit of 255 keeps a new index within the single byte that PutPenBrush and
    // PutSymbolStyles write.
    if (table.size() < 255) {
        MapStyleEntry e{};
        e.useCount = 1;
        std::memcpy(e.def, packed, n);
        table.push_back(e);
        return static_cast<int>(table.size());
    }
    // Freed slots are filled in place and not removed from the vector, because an entry's position
    // is the index that records hold.
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (AllZero(table[i].def, n) && table[i].useCount == 0) {
            std::memcpy(table[i].def, packed, n);
            table[i].useCount = 1;
            return static_cast<int>(i) + 1;
        }
    }
    // A caller that keeps no use counts does not get a similar entry; the style becomes the
    // default.
    if (!keepCounts) return 0;
    // The score of the default style is the mark to beat, so an entry is taken only if it is
    // closer to the wanted style than index 0 would be. Among equal scores the first entry stays.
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

// Gives back one use of an entry. Index 0 and indexes past the table are ignored. When the count
// falls from 1 to 0 the definition is zeroed, which frees the slot while the entries behind it
// keep their indexes.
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
    // N must not be less than DefSize(kind), since ChooseIndex compares and copies that many bytes
    // from these buffers. The comparison is made on packed bytes, so two styles that pack alike
    // share one index.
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
    // Inline, a pen and brush take 14 bytes and the tables and use counts are not touched; by
    // index they take 2 bytes.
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

// With keepCounts set, reading also gives back one use of the entry, so it suits a record that is
// being taken out or rewritten. A plain read has to pass 0 or the entry may be freed while records
// still refer to it.
PenStyle PenAt(MapFileState* mf, int index, int keepCounts) {
    if (!mf || index <= 0 || index > static_cast<int>(mf->pens.size())) return DefaultPen();
    PenStyle p{};
    // The definition is unpacked and tested before ReleaseIndex, which may zero it. A freed slot
    // yields the default pen rather than a pen made of zeros.
    UnpackPenRecord(mf->pens[index - 1].def, &p);
    if (AllZero(mf->pens[index - 1].def, 6)) p = DefaultPen();
    ReleaseIndex(mf, kStylePen, index, keepCounts);
    return p;
}

// An index of 0 or beyond the table gives the default brush, so a record with an index that has no
// entry can still be read.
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
    // Nothing in the bytes tells the two forms apart, so inlineStyles and withBrush must be the
    // values used when writing.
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
    // The key is padded with zeros to 32 bytes, so one memcmp compares whole names. Only the first
    // 31 characters count; names that differ later share an entry.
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
    // The table is full and has no freed slot. The caller then stores 0, which NameAt reads back
    // as an empty name.
    return 0;
}

// The name of a font-table index; empty for 0 or an index beyond the table.
void NameAt(MapFileState* mf, int index, int keepCounts, char out[32]) {
    std::memset(out, 0, 32);
    if (!mf || index <= 0 || index > static_cast<int>(mf->fonts.size())) return;
    // At most 31 bytes are copied, so the zeroed last byte ends the name. The copy has to come
    // before ReleaseIndex, which may clear the entry.
    std::memcpy(out, mf->fonts[index - 1].def, 31);
    ReleaseIndex(mf, kStyleFont, index, keepCounts);
}

void PutName32(unsigned char* p, const char* name) {
    std::memset(p, 0, 32);
    // Names longer than 31 characters are cut, and the last byte stays zero.
    std::memcpy(p, name, strnlen(name, 31));
}
void GetName32(const unsigned char* p, char out[32]) {
    std::memcpy(out, p, 31);
    out[31] = 0;
}

// The fs8 form of a font symbol: its flags, outline and colour.
void PutSymbolFont8(unsigned char* p, const SymbolStyle& s) {
    // A font symbol borrows the packing of text styles for these three fields only; its font name
    // travels separately, through PutSymbolStyles.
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
    // Style 11 (bits 0, 1 and 3) packs to 3 | 4 = 7, and CustomStyle turns 7 back into 3 | 8 = 11.
    // Other bits are dropped, so style 4 packs to 0.
    return static_cast<std::uint8_t>((style & 3) | ((style & 8) ? 4 : 0));
}
std::uint32_t CustomStyle(std::uint8_t bits) {
    return (bits & 3u) | ((bits & 4) ? 8u : 0u);
}

// The 15-byte symbol description of multipoints and collections.
void PutSymbolDesc(unsigned char* p, const SymbolStyle& sy) {
    // Byte 0 is the kind, 1 the shape, 2 the size, 3 to 10 the font form, 11 and 12 the rotation,
    // and 14 the bitmap bits. A vector symbol fills only the kind here; the rest of it goes
    // through PutSymbolStyles.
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
    // A font symbol writes no symbol definition and a vector symbol no name. The bytes passed over
    // are left as they were, so a caller that wants them zero has to clear them first.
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
    // A kind above the known ones is read as a vector symbol, which also settles which style bytes
    // are used below.
    std::uint8_t kind = desc[0] <= kSymbolBitmap ? desc[0] : static_cast<std::uint8_t>(kSymbolVector);
    if (kind != kSymbolFont) {
        if (inlineForm)
            UnpackSymbol8(styles, &sy);
        else
            sy = SymbolAt(mf, styles[0], keepCounts);
    }
    // Set after the symbol definition has been read, because reading it fills `sy` and the kind in
    // the description has to win.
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

}  // namespace mapfile_detail

using namespace mapfile_detail;

// Any block or entry that does not fit makes the load return 0; what was read up to then stays in
// the tables.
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
        // The limit of 4096 blocks ends a chain that links back to itself.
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
            // An entry is one byte of kind, four of use count and the definition, so a pen with
            // its 6-byte definition takes 11 bytes. It has to end within the used part of the
            // block.
            if (off + 5 + n > used) return 0;
            MapStyleEntry entry{};
            // The key numbers the style blocks in chain order, not by file position. With 512-byte
            // blocks the entry at offset 11 of the second block gets 512 + 8 + 11 = 531.
            // MapStylesSave uses the same formula.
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
    // A block can be written only once the position of the next one is known, because that link is
    // stored at byte 4. The last block gets 0, which ends the loop in MapStylesLoad.
    auto flush = [&](std::int32_t nextPos) {
        PutI32(b.data() + 4, nextPos);
        return MapBlockWrite(mf, current, b.data());
    };
    auto start = [&]() -> bool {
        // Blocks of the old chain are used up in order before new ones are allocated.
        std::int32_t pos = next < blocks.size() ? blocks[next++] : MapBlockNew(mf);
        if (!pos) return false;
        // The filled block must go out before the shared buffer is cleared for the next one.
        if (current && !flush(pos)) return false;
        current = pos;
        used.push_back(pos);
        std::fill(b.begin(), b.end(), 0);
        PutI16(b.data(), kBlockStyles);
        return true;
    };
    const int kinds[4] = {kStylePen, kStyleBrush, kStyleFont, kStyleSymbol};
    for (int kind : kinds) {
        // Entries go out in table order, freed ones included, so that an index held by a record
        // finds the same entry after a reload.
        for (MapStyleEntry& e : TableFor(mf, kind)) {
            int n = DefSize(kind);
            int usedBytes = current ? GetI16(b.data() + 2) : 0;
            // An entry is not split across blocks. With 512-byte blocks and 11-byte pen entries,
            // 45 pens use 495 bytes; the next would need 495 + 8 + 11 = 514, so it starts a new
            // block.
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
    // Old blocks are freed only after the new chain is written. If all four tables are empty no
    // block was started, so the old ones are all freed and styleHead becomes 0.
    for (; next < blocks.size(); ++next) MapBlockFree(mf, blocks[next]);
    mf->styleBlocks = used;
    mf->header.styleHead = used.empty() ? 0 : used[0];
    mf->header.styleBlocks = static_cast<std::uint8_t>(used.size() > 255 ? 255 : used.size());
    mf->header.penCount = static_cast<std::uint8_t>(mf->pens.size());
    mf->header.brushCount = static_cast<std::uint8_t>(mf->brushes.size());
    mf->header.symbolCount = static_cast<std::uint8_t>(mf->symbols.size());
    mf->header.fontCount = static_cast<std::uint8_t>(mf->fonts.size());
    // Cleared only at the end, so after a failed save the next call tries again instead of
    // returning early.
    mf->stylesDirty = false;
    return 1;
}

Flag16 MapFileCollectStyles(MapFileState* mf, const MapPartRec* part, StyleListRec* list) {
    Flag16 added = 0;
    struct Class {
        std::int32_t objects;
        int kind;
        std::int32_t type;
    };
    // Each class pairs the part's object counter with the table that holds its styles. The counter
    // is needed because objects with index 0 leave no trace in a table.
    const Class classes[3] = {{part->counterA, kStyleSymbol, kStyleSetSymbol},
                              {part->counterB, kStylePen, kStyleSetLine},
                              {part->counterC, kStyleBrush, kStyleSetArea}};
    for (const Class& c : classes) {
        if (c.objects <= 0) continue;
        std::int64_t counted = 0;
        // A null definition stands for the default style. A brush entry says nothing about
        // borders, so area sets get the default border pen.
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
            // A failed add ends the whole collection with 0, though the sets added before it stay
            // in the list.
            if (!StyleListAdd(list, &set, count)) return false;
            added = 1;
            return true;
        };
        for (const MapStyleEntry& e : TableFor(mf, c.kind)) {
            if (e.useCount <= 0) continue;
            if (!add(e.def, e.useCount)) return 0;
            counted += e.useCount;
        }
        // Objects not covered by the use counts have the default style. With 10 point objects and
        // symbol entries used 4 and 3 times, the default symbol is added for the remaining 3.
        if (counted < c.objects && !add(nullptr, static_cast<std::int32_t>(c.objects - counted))) return 0;
    }
    return added;
}
