#pragma once
// What the GML import and the WFS tables share: a feature property's place
// in the table, the spare native table their rows fill, a cell of a host row
// put into a table column, and the library's geometry records as map objects
// (their texts measured as they lay out in their fonts).
#include <cstdint>
#include <string>
#include <vector>

#include "core/types.h"
#include "geometry/styles.h"
#include "gmlbridge/gmlbridge.h"

struct ColumnDesc;
struct CoordSysRec;
struct CoordTransform;
struct MapObject;
struct ShapefileTableSpec;
struct SpareTable;
struct TableRec;

struct GmlColumn {
    std::string name;
    int type;  // the library's type code
    int width, decimals;
    int column;  // in the table; -1 for the geometry and properties without a column
};

// The width of a text column still to be measured from the features.
inline constexpr int kGmlWidthUnmeasured = 0xFE;

// A spare native table with a column for each that has a place (names made
// identifiers, a text without width the widest, a decimal without width a
// float), its data in the character set, and with withMap a map in the
// system (interned for its objects in csIndex); null after its message.
TableRec* GmlSpareTable(SpareTable* work, const char* target, const std::vector<GmlColumn>& columns,
                        int count, int charset, const CoordSysRec* cs, bool withMap, std::uint8_t* csIndex);

// A cell of a host row into its table column: nothing empties it, a text is
// read as the column's type, numbers, dates and logicals go as they are.
// False when the cell's kind has no place in a column or its value none in
// this one.
bool GmlCellToColumn(const OVKSAllType* cell, ColumnDesc* column);

// How a geometry record becomes an object of the table: the record's points
// are in the grid of `cs`, taken into the table's grid through `xf` when the
// two systems differ; with recordStyles the record's own pen, brush, symbol
// and font texts style it (over the defaults); defaults (its flags say which)
// style what it covers, the current styles the rest; texts take `font`
// unless the record names one.
struct GmlObjectMaking {
    GmlRowDataFn data;
    const CoordSysRec* cs;
    const CoordTransform* xf;
    const CoordSysRec* tableCs;
    bool recordStyles;
    const ShapefileTableSpec* defaults;
};
// The record as a map object; kind 0 (nothing drawable) when it holds no
// geometry. False when an object of it cannot be made.
bool GmlGeometryObject(const unsigned char* cell, const GmlObjectMaking& making, MapObject* o);

// A text object of the string at the anchor (internal coordinates of the
// system): its box as the text lays out in the font, `height` in the
// system's units high (its leading included), placed by the justification
// (1 to 8 as the anchor's place: left, centre, right by bottom, middle, top;
// 0 lower left) and turned about the anchor by the angle (tenths of a degree).
bool GmlTextObject(MapObject* o, const char* text, const FontStyle& font, const IntPoint& anchor,
                   double height, int justification, int angle, const CoordSysRec* cs);
