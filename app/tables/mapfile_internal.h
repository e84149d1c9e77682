#pragma once
// What the map-file sources share: the record descriptors, byte helpers, the
// type table and the style-table calls of the records.
#include <cstdint>

#include "tables/mapfile.h"

namespace mapfile_detail {

// Record families: the records of one family share a layout and differ in form.
enum class RecFamily : std::uint8_t {
    kNone,
    kPoint,
    kFontPoint,
    kBitmapPoint,
    kLine,
    kArc,
    kRect,  // rectangles and ellipses
    kRoundRect,
    kPoly,  // polylines and regions
    kText,
    kFrame,
    kArray11,
    kArray24,
    kMultipoint,
    kCollection,
    kCount
};

enum RecForm : std::uint8_t { kRecFormCompact, kRecFormFull, kRecFormInline };

// Sections of polylines and regions: a region, one section without a count,
// section headers stored in the short form.
enum : std::uint8_t { kRecPolyRegion = 1, kRecPolySingle = 2, kRecPolyShort = 4 };

struct MapRecordType {
    std::uint8_t size;  // stored record size
    bool hasData;       // keeps coordinate data in data blocks
    ObjectKind kind;
    RecFamily family;
    RecForm form;
    std::uint8_t poly;  // kRecPoly* bits
};

// The descriptor of a record type; types without one get the empty descriptor.
const MapRecordType& MapRecordTypeOf(int type);

// The stored type table (bit 7: coordinate data) and the highest type it holds.
extern unsigned char gTypeTable[kMapTypeTableSize];
extern int gHighestLoaded;
void EnsureTypeTable();

// File access of the blocks.
std::int32_t Tell(MapFileState* mf);
bool ReadAt(MapFileState* mf, std::int32_t pos, void* buf, std::int32_t size);
bool WriteAt(MapFileState* mf, std::int32_t pos, const void* buf, std::int32_t size);
std::int32_t FirstBlock(std::int32_t blockSize);
int HeaderSizeFor(int version);

inline void PutRect(unsigned char* p, const IntRect& r) {
    PutI32(p, r.x1);
    PutI32(p + 4, r.y1);
    PutI32(p + 8, r.x2);
    PutI32(p + 12, r.y2);
}
inline IntRect GetRect(const unsigned char* p) {
    return IntRect{GetI32(p), GetI32(p + 4), GetI32(p + 8), GetI32(p + 12)};
}

inline std::int16_t Compact(std::int32_t v, std::int32_t origin) {
    return static_cast<std::int16_t>(v - origin);
}

inline void PutCompactPoint(unsigned char* p, std::int32_t x, std::int32_t y, const IntPoint& o) {
    PutI16(p, Compact(x, o.x));
    PutI16(p + 2, Compact(y, o.y));
}
inline IntPoint GetCompactPoint(const unsigned char* p, const IntPoint& o) {
    return IntPoint{o.x + GetI16(p), o.y + GetI16(p + 2)};
}
inline void PutCompactRect(unsigned char* p, const IntRect& r, const IntPoint& o) {
    PutCompactPoint(p, r.x1, r.y1, o);
    PutCompactPoint(p + 4, r.x2, r.y2, o);
}
inline IntRect GetCompactRect(const unsigned char* p, const IntPoint& o) {
    IntPoint a = GetCompactPoint(p, o), b = GetCompactPoint(p + 4, o);
    return IntRect{a.x, a.y, b.x, b.y};
}

// Style tables.
enum StyleKind { kStylePen = 1, kStyleBrush = 2, kStyleFont = 3, kStyleSymbol = 4 };
PenStyle DefaultPen();
BrushStyle DefaultBrush();
SymbolStyle DefaultSymbol();
int PenIndex(MapFileState* mf, const PenStyle& pen, int keepCounts);
int BrushIndex(MapFileState* mf, const BrushStyle& brush, int keepCounts);
int SymbolIndex(MapFileState* mf, const SymbolStyle& sym, int keepCounts);
int NameIndex(MapFileState* mf, const char* name, int keepCounts);
PenStyle PenAt(MapFileState* mf, int index, int keepCounts);
BrushStyle BrushAt(MapFileState* mf, int index, int keepCounts);
SymbolStyle SymbolAt(MapFileState* mf, int index, int keepCounts);
void NameAt(MapFileState* mf, int index, int keepCounts, char out[32]);
void PutPenBrush(MapFileState* mf, const MapObject* o, unsigned char* at, bool inlineStyles, bool withBrush,
                 int keepCounts);
void GetPenBrush(MapFileState* mf, const unsigned char* at, MapObject* o, bool inlineStyles, bool withBrush,
                 int keepCounts);
void PutName32(unsigned char* p, const char* name);
void GetName32(const unsigned char* p, char out[32]);
void PutSymbolFont8(unsigned char* p, const SymbolStyle& s);
void GetSymbolFont8(const unsigned char* p, SymbolStyle* s);
std::uint8_t CustomBits(std::uint32_t style);
std::uint32_t CustomStyle(std::uint8_t bits);
void PutSymbolDesc(unsigned char* p, const SymbolStyle& sy);
void PutSymbolStyles(MapFileState* mf, unsigned char* p, const SymbolStyle& sy, bool inlineForm,
                     int keepCounts);
SymbolStyle GetSymbolDesc(MapFileState* mf, const unsigned char* desc, const unsigned char* styles,
                          bool inlineForm, int keepCounts);

}  // namespace mapfile_detail
