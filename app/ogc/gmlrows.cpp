// The rows and objects that the GML library's features become, for the GML
// import and the WFS tables alike.
#include "ogc/gmlrows.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "coordsys/coordsys.h"
#include "coordsys/sessioncs.h"
#include "coordsys/xform.h"
#include "core/errors.h"
#include "core/identifier.h"
#include "core/strings.h"
#include "geometry/mapobject.h"
#include "geometry/objattr.h"
#include "geometry/objderived.h"
#include "geometry/objstyle.h"
#include "geometry/textobj.h"
#include "ogc/hooks.h"
#include "res/msgids.h"
#include "tables/rowpass.h"
#include "tables/shapefile.h"
#include "tables/sparetable.h"
#include "tables/tabledriver.h"
#include "tables/tablemaint.h"
#include "tables/tablerec.h"
#include "values/value.h"

namespace {

// Reads a text such as "Pen(1, 2, 255)". The pen is written only when all three numbers were read,
// so a null or malformed text leaves the caller's earlier style as it was.
bool GmlParsePen(const char* text, PenStyle* pen) {
    int w = 0, p = 0;
    unsigned long c = 0;
    if (!text || std::sscanf(text, "Pen(%d, %d, %lu)", &w, &p, &c) != 3) return false;
    *pen = PenStyle{static_cast<std::int16_t>(w), static_cast<std::uint32_t>(p), 0,
                    static_cast<std::uint32_t>(c)};
    return true;
}

bool GmlParseBrush(const char* text, BrushStyle* brush) {
    int p = 0;
    unsigned long f = 0, b = 0;
    if (!text) return false;
    // Two numbers are enough: "Brush(2, 255)" is accepted with no background, "Brush(2, 255, 0)"
    // with background colour 0.
    const int n = std::sscanf(text, "Brush(%d, %lu, %lu)", &p, &f, &b);
    if (n < 2) return false;
    // Without a background colour the pattern's background is not painted.
    *brush = BrushStyle{static_cast<std::uint32_t>(p), static_cast<std::uint32_t>(f),
                        n == 3 ? static_cast<std::uint32_t>(b) : 0xFFFFFFu,
                        static_cast<std::uint8_t>(n == 3 ? 0 : 1)};
    return true;
}

// All four parts are needed, the quoted font name included; an empty name fails, and one over 63
// characters is cut. On failure the symbol keeps what the caller put there. The rotation is not
// part of the text, so the caller sets it from the record.
bool GmlParseSymbol(const char* text, SymbolStyle* symbol) {
    int shape = 0, size = 0;
    unsigned long colour = 0;
    char font[64] = {};
    if (!text || std::sscanf(text, "Symbol(%d, %lu, %d, \"%63[^\"]\"", &shape, &colour, &size, font) != 4)
        return false;
    symbol->kind = kSymbolFont;
    symbol->shape = static_cast<std::int16_t>(shape);
    symbol->colour = static_cast<std::uint32_t>(colour);
    symbol->size = static_cast<std::int16_t>(size);
    StrCopyBounded(symbol->fontName, font, sizeof symbol->fontName);
    return true;
}

// A text of the record's data, or null.
const char* GmlRecordText(const GmlObjectMaking& m, const unsigned char* cell, unsigned pos) {
    // The record holds a reference, not a pointer: 0 means no text, and others are turned into an
    // address by the resolver. That works only while the library calls Row, so the result is for
    // use at once and not for keeping.
    const unsigned ref = OvksGetU32(cell, pos);
    return ref ? static_cast<const char*>(m.data(ref)) : nullptr;
}

// The points of part k, taken into the table's grid.
bool GmlPartPoints(const GmlObjectMaking& m, const unsigned char* parts, unsigned k,
                   std::vector<IntPoint>* out, unsigned* holes) {
    // Part records lie one after another at a fixed size, so part 2 starts at twice kHostPartSize.
    // False means the part has no points or they could not be transformed, and callers treat it as
    // a part without geometry.
    const unsigned char* part = parts + kHostPartSize * k;
    const auto count = static_cast<std::int32_t>(OvksGetU32(part, kHostPartPointCountPos));
    if (holes) *holes = OvksGetU16(part, kHostPartHoleCountPos);
    const auto* p = static_cast<const IntPoint*>(m.data(OvksGetU32(part, kHostPartPointsPos)));
    // Cleared before the checks, so that a refused part does not leave the points of the part
    // before it.
    out->clear();
    if (!p || count <= 0) return false;
    // A copy, since the transform works in place and must not change the library's own data.
    // Without a transform the points are taken as already in the table's grid.
    out->assign(p, p + count);
    if (m.xf && !XformPoints(m.xf, out->data(), out->data(), static_cast<std::uint32_t>(count))) return false;
    return true;
}

}  // namespace

// Describes the table in a temporary base record, lets SpareTableCreate build the table from it,
// then adds the map and finds the index of the coordinate system for the object values. Each
// column number in the list must be -1 or below count, as it indexes the descriptors directly.
// Null on failure; the work record stays with the caller.
TableRec* GmlSpareTable(SpareTable* work, const char* target, const std::vector<GmlColumn>& columns,
                        int count, int charset, const CoordSysRec* cs, bool withMap, std::uint8_t* csIndex) {
    if (!SpareTableBegin(work, target, kDriverNative, 0, target)) return nullptr;
    // Zeroed, so whatever is not set below starts at 0.
    auto* b = static_cast<BaseTableRec*>(std::calloc(1, sizeof(BaseTableRec)));
    if (!b) {
        ReportError(kSevError, kMsgOutOfMemory);
        return nullptr;
    }
    b->file.driverType = kDriverNative;
    DriverBlockInit(kDriverNative, &b->file.block);
    // A charset of 0, as the GML import passes, keeps the one DriverBlockInit set.
    if (charset > 0) b->file.block.dbf.charset = charset;
    TableSetVersions(b, 300);
    // At least one descriptor is allocated even for a layer of geometry alone, so that a null
    // result can only mean failure; columnCount still says 0.
    b->columns = ColumnDescsAlloc(count > 0 ? count : 1);
    if (!b->columns) {
        std::free(b);
        ReportError(kSevError, kMsgOutOfMemory);
        return nullptr;
    }
    b->columnCount = count;
    for (const GmlColumn& g : columns) {
        // The geometry has no column of its own: it becomes the row's object.
        if (g.column < 0) continue;
        ColumnDesc& c = b->columns[g.column];
        char name[32];
        StrCopyBounded(name, g.name.c_str(), sizeof name);
        // The library's name may hold characters a column name cannot, so it is made a valid
        // identifier in a local buffer before it goes into the descriptor.
        MakeValidIdentifier(name);
        StrCopyBounded(c.name, name, sizeof c.name);
        switch (g.type) {
            case 1:
                c.cell.type = kColChar;
                // No width, or one above 254, becomes 254; a width of 40 stays 40. The cap also
                // keeps the value within the one byte that holds it.
                c.width = static_cast<std::uint8_t>(g.width > 0 ? std::min(254, g.width) : 254);
                break;
            case 2:
                // A number with a width becomes a fixed decimal; without one there is nothing to
                // size it by, and it is stored as a float.
                if (g.width > 0) {
                    c.cell.type = kColDecimal;
                    c.width = static_cast<std::uint8_t>(g.width);
                    c.decimals = static_cast<std::uint8_t>(g.decimals);
                } else {
                    c.cell.type = kColFloat;
                }
                break;
            case 3:
                c.cell.type = kColInteger;
                break;
            case 4:
                c.cell.type = kColSmallInt;
                break;
            case 5:
                c.cell.type = kColDate;
                break;
            case 6:
                c.cell.type = kColLogical;
                break;
            default:
                c.cell.type = kColFloat;
                break;
        }
    }
    TableRec* table = SpareTableCreate(work, b);
    // The description is only needed to create the table, so it is freed before the result is
    // looked at, whether the creation worked or not.
    ColumnDescsFree(b->columns, b->columnCount);
    std::free(b);
    if (!table) return nullptr;
    if (withMap && !CreateMapForTable(table, cs)) {
        if (ErrCount() == 0) ReportError(kSevError, kMsgCreateFailed);
        return nullptr;
    }
    // Done with or without a map, because the caller needs the index for each object value it
    // makes.
    if (!CoordSysTableIntern(cs, csIndex)) return nullptr;
    return table;
}

// Puts a library cell into a column by way of a value, so that ColumnAssignValue does the
// conversion to the column's type. False for a cell type with no column value, such as a geometry,
// and for a value that cannot be made or assigned.
bool GmlCellToColumn(const OVKSAllType* cell, ColumnDesc* column) {
    const unsigned char* b = cell->bytes;
    ValueCell v{};
    bool made = false;
    switch (b[kOvksTypePos]) {
        case kOvksNone:
            made = MakeValue(&v, kValString, "") != 0;
            break;
        case kOvksText: {
            // The text read as the column's type.
            const char* s = OvksCellText(cell);
            made = MakeValue(&v, kValString, s ? s : "") != 0;
            break;
        }
        case kOvksDecimal:
        case kOvksFloat:
            made = MakeNumberValue(OvksGetF64(b, kOvksValuePos), kValFloat, &v) != 0;
            break;
        case kOvksInteger:
            made = MakeNumberValue(OvksGetI32(b, kOvksValuePos), kValInteger, &v) != 0;
            break;
        case kOvksSmallInteger:
            made = MakeNumberValue(OvksGetI16(b, kOvksValuePos), kValSmallInt, &v) != 0;
            break;
        case kOvksDate: {
            // The date lies packed in four bytes: a 16-bit number first, then two single bytes.
            const DateRec d{static_cast<std::int16_t>(OvksGetI16(b, kOvksValuePos)),
                            static_cast<std::uint8_t>(OvksGetU8(b, kOvksValuePos + 2)),
                            static_cast<std::uint8_t>(OvksGetU8(b, kOvksValuePos + 3))};
            made = MakeValue(&v, kValDate, &d) != 0;
            break;
        }
        case kOvksLogical:
            made = MakeValue(&v, kValLogical, static_cast<int>(b[kOvksValuePos])) != 0;
            break;
        default:
            return false;
    }
    bool ok = made;
    // An empty cell carries an empty text, which suits a character column; for other types the
    // number is cleared directly instead of reading that text as a number.
    if (ok && b[kOvksTypePos] == kOvksNone && column->cell.type != kColChar) {
        // An empty number, date or logical: the column's empty value.
        std::memset(&column->cell.num, 0, sizeof column->cell.num);
    } else if (ok) {
        ok = ColumnAssignValue(column, &v) != 0;
    }
    // Reached after a failed assignment as well, so the value is released on both outcomes.
    FreeValue(&v);
    return ok;
}

// Builds a text object whose height is given in the units of the coordinate system and whose
// anchor is in the table's grid. The text is measured once at a fixed size, and only the
// proportions of that measure are used: the box is scaled to the height, shifted by the
// justification, then turned about the anchor. The angle is in tenths of a degree.
bool GmlTextObject(MapObject* o, const char* text, const FontStyle& font, const IntPoint& anchor,
                   double height, int justification, int angle, const CoordSysRec* cs) {
    if (!ObjSetKind(o, kObjText, 0) || !ObjApplyCurrentStyle(o) || !ObjSetText(o, text)) return false;
    ObjTextVariant& t = o->u.text;
    t.font = font;
    // Brought into 0 to 3599: -450 becomes 3150, and 3600 becomes 0.
    long turned = std::lround(angle % 3600);
    if (turned < 0) turned += 3600;
    t.angle = static_cast<std::int16_t>(turned);
    // The block the text takes at 72 points, and the font's leading.
    FontStyle measured = font;
    measured.pointSize = 72;
    double rw = 0, rh = 0;
    std::int32_t leading = 0, ascent = 0, descent = 0;
    const OgcHooks* up = OgcGetHooks();
    // Also taken when the hook reports no height, since rh divides the width below. Ten characters
    // then measure 432 by 72, and as ascent and descent add up to 72 with no leading, the height
    // is not enlarged further on.
    if (!up->textExtent || !up->textExtent(&measured, text, &rw, &rh, &leading, &ascent, &descent) ||
        !(rh > 0)) {
        // Nothing to measure on: each character three fifths of a line wide.
        rh = 72;
        rw = 0.6 * 72 * static_cast<double>(std::strlen(text));
        leading = 0;
        ascent = 58;
        descent = 14;
    }
    // The height in the grid: the given height at the anchor, and the leading above it.
    if (!(height > 0)) height = 1;
    // The height is turned into grid units by converting a point that far above the anchor and
    // taking the distance between the two. The absolute value serves a grid whose y runs either
    // way, and the result is kept above 0 so that the box does not collapse.
    DPoint at{};
    CSysIntToCoords(&anchor, &at, cs, 1);
    const DPoint top{at.x, at.y + height};
    IntPoint topGrid{};
    CSysCoordsToInt(&top, &topGrid, cs, 1);
    double g = std::fabs(static_cast<double>(topGrid.y) - anchor.y);
    if (!(g > 0)) g = 1;
    const double lines = static_cast<double>(ascent) + leading + descent;
    // With ascent 58, leading 4 and descent 10, a height of 720 grows by 4 * 720 / 72 = 40 to 760.
    if (lines > 0) g += leading * g / lines;
    const auto h = static_cast<std::int32_t>(std::lround(g));
    // The width follows the measured proportions: a text of 432 by 72 that is 100 high in the grid
    // becomes 600 wide.
    const auto d = static_cast<std::int32_t>(std::lround(rw * g / rh));
    // Placed by its justification: the anchor's place on the box.
    static const double kShift[9][2] = {{0, 0},     {0, -0.5}, {0, -1},    {-0.5, 0}, {-0.5, -0.5},
                                        {-0.5, -1}, {-1, 0},   {-1, -0.5}, {-1, -1}};
    // The codes 0 to 8 go through left, centre and right, each with bottom, middle and top; others
    // count as 0, the lower left corner on the anchor. Code 4 on a box of 600 by 100 shifts it by
    // -300 and -50, which centres it.
    const int j = justification >= 0 && justification <= 8 ? justification : 0;
    const double dx = std::round(kShift[j][0] * d), dy = std::round(kShift[j][1] * g);
    // Turned about the anchor: the box's lower left corner goes round it, and
    // the box turns about that corner.
    double x1 = anchor.x + dx, y1 = anchor.y + dy;
    // Only the corner's offset from the anchor is turned: at 900, a quarter turn, the offset
    // (-300, -50) becomes (50, -300).
    if (t.angle != 0) {
        const double a = t.angle * M_PI / 1800.0, ca = std::cos(a), sa = std::sin(a);
        const double ox = x1 - anchor.x, oy = y1 - anchor.y;
        x1 = anchor.x + ox * ca - oy * sa;
        y1 = anchor.y + ox * sa + oy * ca;
    }
    const IntPoint low{ClampToCoord(std::lround(x1)), ClampToCoord(std::lround(y1))};
    // The stored box is the unturned one, starting at the turned corner. It and the angle must be
    // set before TextObjRotateBox, which works out the turned corners from them.
    t.box = IntRect{low.x, low.y, ClampToCoord(static_cast<double>(low.x) + d),
                    ClampToCoord(static_cast<double>(low.y) + h)};
    t.height = h;
    t.flags &= ~0xFEu;
    TextObjRotateBox(o);
    // The bounds must enclose the turned corners, as the plain box does not cover a text set at an
    // angle.
    IntRect bounds{t.rotated[0].x, t.rotated[0].y, t.rotated[0].x, t.rotated[0].y};
    for (const IntPoint& c : t.rotated) {
        bounds.x1 = std::min(bounds.x1, c.x), bounds.y1 = std::min(bounds.y1, c.y);
        bounds.x2 = std::max(bounds.x2, c.x), bounds.y2 = std::max(bounds.y2, c.y);
    }
    o->bounds = bounds;
    RectCenter(&t.box, &t.lineEnd);
    return true;
}

// Makes the object of one geometry record. True with the object left as kObjNone means there was
// nothing to draw; false means the object could not be built. Styles are laid on in order, each
// over the one before: the current style, the defaults whose flag is set, then the record's own
// where it is read.
bool GmlGeometryObject(const unsigned char* b, const GmlObjectMaking& m, MapObject* o) {
    const int kind = b[kHostGeoKindPos];
    const unsigned partCount = OvksGetU32(b, kHostGeoPartCountPos);
    const auto* parts = static_cast<const unsigned char*>(m.data(OvksGetU32(b, kHostGeoPartsPos)));
    // With record styles off these texts stay null, which the parsers refuse, so the code below
    // needs no further test for it.
    const char* pen = m.recordStyles ? GmlRecordText(m, b, kHostGeoPenPos) : nullptr;
    const char* brush = m.recordStyles ? GmlRecordText(m, b, kHostGeoBrushPos) : nullptr;
    const char* symbolText = m.recordStyles ? GmlRecordText(m, b, kHostGeoSymbolPos) : nullptr;
    const ShapefileTableSpec* defaults = m.defaults;
    auto has = [defaults](std::uint8_t flag) { return defaults && (defaults->styleFlags & flag); };
    // The kind comes first, as the current style is applied to an object of that kind. Callers run
    // this only once they know the record has parts, so an empty geometry does not leave a
    // half-made object.
    auto begin = [o](ObjectKind k) { return ObjSetKind(o, k, 0) && ObjApplyCurrentStyle(o); };
    std::vector<IntPoint> points;
    switch (kind) {
        case kHostGeoPoint: {
            // A point takes the first point of the first part; anything further in the record is
            // not read.
            if (!parts || partCount == 0 || !GmlPartPoints(m, parts, 0, &points, nullptr)) return true;
            if (!begin(kObjPoint)) return false;
            // Chosen before the parse, which overwrites it only when the record has a complete
            // symbol text; the record's angle is taken only in that case.
            SymbolStyle symbol = has(kShapeStyleSymbol) ? defaults->styles.symbol : CurrentStyles.symbol;
            if (GmlParseSymbol(symbolText, &symbol))
                symbol.rotation = static_cast<std::int16_t>(OvksGetI16(b, kHostGeoSymbolAnglePos));
            return ObjSetPointAndSymbol(o, &points[0], &symbol) != 0;
        }
        case kHostGeoLine: {
            if (!parts || partCount == 0 || !GmlPartPoints(m, parts, 0, &points, nullptr) ||
                points.size() < 2)
                return true;
            if (!begin(kObjLine)) return false;
            // A line is the first two points; a record with fewer gives no object.
            o->u.line = {points[0].x, points[0].y, points[1].x, points[1].y};
            if (has(kShapeStyleLinePen)) o->pen = defaults->styles.linePen;
            PenStyle p{};
            if (GmlParsePen(pen, &p)) o->pen = p;
            ObjRecalc(o, 1);
            return true;
        }
        case kHostGeoPolyline:
        case kHostGeoRegion: {
            const bool region = kind == kHostGeoRegion;
            if (!parts || partCount == 0) return true;
            if (!begin(region ? kObjRegion : kObjPolyline)) return false;
            // Each part a section: a region's outer rings with the holes they
            // announce, all in one pass over the object's block, whatever their number.
            std::vector<IntPoint> nodes;
            std::vector<std::int32_t> counts;
            for (unsigned k = 0; k < partCount; ++k) {
                // A part that cannot be read is left out and the others still make the object.
                if (!GmlPartPoints(m, parts, k, &points, nullptr)) continue;
                // A region's rings are stored without the repeated closing point: (0,0), (0,5),
                // (5,5), (0,0) becomes three nodes. This must come before the size test, so that a
                // ring of two distinct points is dropped.
                if (region && points.size() > 1 && points.front().x == points.back().x &&
                    points.front().y == points.back().y)
                    points.pop_back();
                if (points.size() < (region ? 3u : 2u)) continue;
                // All nodes go into one run, with the length of each section in counts; both must
                // grow together, as the sections are told apart by the counts alone.
                nodes.insert(nodes.end(), points.begin(), points.end());
                counts.push_back(static_cast<std::int32_t>(points.size()));
            }
            if (!ObjAppendSections(o, static_cast<int>(counts.size()), counts.data(), nodes.data()))
                return false;
            // No part was usable, so the object is set back to none, which the caller stores as a
            // row without an object.
            if (ObjSectionCount(o) == 0) {
                ObjFreeData(o);
                InitMapObject(o, kObjNone);
                return true;
            }
            // The record's pen and brush are parsed after the defaults so that they win. A region
            // and a polyline have separate default pens, and only a region takes a brush.
            if (!region && has(kShapeStyleLinePen)) o->pen = defaults->styles.linePen;
            if (region && has(kShapeStyleRegionPen)) o->pen = defaults->styles.regionPen;
            if (region && has(kShapeStyleBrush)) o->brush = defaults->styles.brush;
            PenStyle p{};
            if (GmlParsePen(pen, &p)) o->pen = p;
            BrushStyle br{};
            if (region && GmlParseBrush(brush, &br)) o->brush = br;
            ObjRecalc(o, 1);
            return true;
        }
        case kHostGeoMultipoint: {
            if (!parts || partCount == 0 || !GmlPartPoints(m, parts, 0, &points, nullptr)) return true;
            if (!begin(kObjMultipoint)) return false;
            o->u.multipoint.symbol = has(kShapeStyleSymbol) ? defaults->styles.symbol : CurrentStyles.symbol;
            if (!ObjMultipointAppend(o, static_cast<std::int32_t>(points.size()), points.data()))
                return false;
            ObjRecalc(o, 1);
            return true;
        }
        case kHostGeoText: {
            const char* text = GmlRecordText(m, b, kHostGeoTextPos);
            // A text record with no characters or no anchor point draws nothing and is not an
            // error.
            if (!parts || partCount == 0 || !text || !*text || !GmlPartPoints(m, parts, 0, &points, nullptr))
                return true;
            FontStyle font = CurrentStyles.font;
            // The record's face replaces the current one only when it is given, but its colour is
            // taken whenever record styles are on.
            if (m.recordStyles) {
                const char* face = GmlRecordText(m, b, kHostGeoFontPos);
                if (face && *face) StrCopyBounded(font.faceName, face, sizeof font.faceName);
                font.foreColour = OvksGetU32(b, kHostGeoTextColourPos);
                if (OvksGetU16(b, kHostGeoFontStylePos) == 2) font.style |= 2u;
            }
            // The record's anchor code serves directly as the justification. The table's
            // coordinate system is passed along because the height is in its units while the
            // anchor point is already in the grid.
            return GmlTextObject(o, text, font, points[0], OvksGetF64(b, kHostGeoTextHeightPos),
                                 static_cast<int>(OvksGetU8(b, kHostGeoAnchorPos)),
                                 OvksGetI16(b, kHostGeoTextAnglePos), m.tableCs);
        }
        default:
            return true;  // no geometry, or a kind the program does not draw
    }
}
