// Export of a table to DXF: release 12 (AC1009), or for version 13 the form
// of the releases from 13 on as AutoCAD 2000 writes it (AC1015: handles,
// owners, subclass markers and the objects section), ASCII with the chosen
// decimal places or binary. Each row's object becomes entities on the layer
// of its Layer column (else the table's name); with attribute data each row
// is a block inserted with its values as attributes, and with the region
// option a region of several polygons is a block of its own. The file is
// written beside its name and takes it only when whole.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "coordsys/coordsys.h"
#include "core/boxes.h"
#include "core/charset.h"
#include "core/errors.h"
#include "core/file.h"
#include "core/messages.h"
#include "core/path.h"
#include "core/strings.h"
#include "geometry/collection.h"
#include "geometry/mapobject.h"
#include "geometry/objattr.h"
#include "interchange/dxfcolour.h"
#include "interchange/dxfgeom.h"
#include "interchange/dxfread.h"
#include "interchange/filestmts.h"
#include "kestrel/clauses.h"
#include "kestrel/kwids.h"
#include "kestrel/lexer.h"
#include "res/msgids.h"
#include "tables/rowfetch.h"
#include "tables/searchcursor.h"
#include "tables/tablerec.h"

namespace {

// Turns the map objects of an open table into the bytes of a DXF file in two passes.
// DxfExportClauses reads the statement's options, then walks the rows with a cursor;
// Exporter::Convert breaks each object into simple Items and, through Coord, widens the drawing's
// extents. Write runs after the last row, because the header, the viewport, the line type patterns
// and the attribute height depend on the final extents, and the layer table on the full list of
// layers. It sends its groups to a GroupWriter, which hides the difference between ASCII and
// binary. WriteFile then stores the finished string.
constexpr double kPi = 3.14159265358979323846;
constexpr FileKind kKindDxf = 26;

// The defaults describe a plain export: release 12, ASCII, six decimal places, no blocks, and an
// existing file left alone. The two rectangles have meaning only while transformSet is true.
struct ExportOptions {
    bool overwrite = false;
    bool preserveRegions = false;
    bool preserveData = false;
    bool binary = false;
    int places = 6;
    int version = 12;
    bool transformSet = false;
    DRect dxfRect{}, tableRect{};
};

// ---- the group writer ----------------------------------------------------------------

class GroupWriter {
  public:
    // A binary file opens with the sentinel text followed by CR, LF, byte 1A and a zero byte, so
    // these must be in the buffer before the first group. An ASCII file has no such head.
    GroupWriter(bool binary, bool later, int places) : binary_(binary), later_(later), places_(places) {
        if (binary_) {
            out_ = LoadResString(kStrDxfBinarySentinel);
            out_ += "\r\n\x1a";
            out_ += '\0';
        }
    }
    const std::string& Bytes() const { return out_; }

    void Text(int code, const std::string& value) {
        Code(code);
        if (binary_) {
            out_ += value;
            out_ += '\0';
        } else {
            out_ += value;
            out_ += '\n';
        }
    }
    // In binary the reader finds the next group by the width of this value, so the width must
    // follow from the group code: 1, 4 or 8 bytes where DxfGroupValueKind says so, else 2. The low
    // byte goes first: 66 in a two-byte group becomes 42 00 in hex.
    void Int(int code, long long value) {
        Code(code);
        if (!binary_) {
            out_ += std::to_string(value);
            out_ += '\n';
            return;
        }
        int bytes = 2;
        switch (DxfGroupValueKind(code, nullptr)) {
            case kDxfBool:
                bytes = 1;
                break;
            case kDxfInt32:
                bytes = 4;
                break;
            case kDxfInt64:
                bytes = 8;
                break;
            default:
                break;
        }
        auto v = static_cast<unsigned long long>(value);
        for (int i = 0; i < bytes; ++i) out_ += static_cast<char>((v >> (8 * i)) & 255);
    }
    void Real(int code, double value) {
        Code(code);
        // Infinity and NaN would print as words in ASCII, which no DXF number field can hold, so
        // they become 0.
        if (!std::isfinite(value)) value = 0;
        if (binary_) {
            std::uint64_t bits = 0;
            std::memcpy(&bits, &value, sizeof bits);
            for (int i = 0; i < 8; ++i) out_ += static_cast<char>((bits >> (8 * i)) & 255);
            return;
        }
        // The largest double has 309 digits before the point; with a sign, the point and the 16
        // places the parser allows that makes 327 characters, so 400 leaves room.
        char text[400];
        std::snprintf(text, sizeof text, "%.*f", places_, value);
        out_ += text;
        out_ += '\n';
    }
    // DXF keeps x, y and z of one point under codes ten apart: code 11 gives groups 11, 21 and 31.
    // The z is written as 0.
    void Point(int code, DPoint p) {
        Real(code, p.x);
        Real(code + 10, p.y);
        Real(code + 20, 0);
    }

  private:
    // Codes are encoded in three ways. ASCII pads them to three columns on their own line. Binary
    // from release 13 on uses two bytes, low byte first, so 330 becomes 4A 01 in hex. Binary
    // release 12 uses one byte and keeps 255 as an escape, after which a two-byte code follows.
    void Code(int code) {
        if (!binary_) {
            char text[16];
            std::snprintf(text, sizeof text, "%3d\n", code);
            out_ += text;
        } else if (later_) {
            out_ += static_cast<char>(code & 255);
            out_ += static_cast<char>((code >> 8) & 255);
        } else if (code >= 255) {
            out_ += static_cast<char>(255);
            out_ += static_cast<char>(code & 255);
            out_ += static_cast<char>((code >> 8) & 255);
        } else {
            out_ += static_cast<char>(code);
        }
    }

    bool binary_;
    bool later_;
    int places_;
    std::string out_;
};

// ---- what a row becomes ---------------------------------------------------------------

enum class Kind : std::uint8_t { kPoint, kLine, kPolyline, kCircle, kArc, kEllipse, kText };

// One drawing primitive in drawing coordinates, with kind telling which fields count. Major is the
// longer half axis as a vector from the centre, and minorRatio the shorter half axis divided by
// it, so it is at most 1. The angle of a text is in degrees, like those of an arc.
struct Item {
    Kind kind = Kind::kPoint;
    std::vector<DPoint> points;  // polyline: its nodes; circle, arc, ellipse, text: the centre or anchor
    bool closed = false;
    double radius = 0, minorRatio = 1, start = 0, end = 0;  // arc: degrees
    DPoint major{};
    std::string text;
    double height = 0, angle = 0;
    std::uint32_t colour = 0;
    int lineClass = 0;
};

// What one table row contributes. The anchor is where its attributes are placed, and attributes
// holds column name and cell text in column order; it stays empty unless attribute data was asked
// for.
struct Row {
    std::string layer;
    std::vector<Item> items;
    bool asBlock = false;
    std::vector<std::pair<std::string, std::string>> attributes;
    DPoint anchor{};
};

// Reduces a pen pattern number to an index into kLineTypeNames. Patterns up to 2 are continuous,
// which is why points and texts pass 2; 3 and 4 are dotted, 10 to 13 dash-dot, and the rest
// dashed.
int LineClassOf(std::uint32_t pattern) {
    if (pattern <= 2) return 0;
    if (pattern == 3 || pattern == 4) return 1;
    if (pattern >= 10 && pattern <= 13) return 3;
    return 2;
}

// The order must match the results of LineClassOf and the order of the patterns in Write, since
// one index serves the three of them.
const char* const kLineTypeNames[] = {"CONTINUOUS", "DOT", "DASHED", "DASHDOT"};

// Gathers the converted rows and then writes them. It keeps references to the options and the
// coordinate system, so both must outlive the conversion; Write itself works from the options,
// rows, layers and extents and no longer needs the table.
struct Exporter {
    const ExportOptions& o;
    const CoordSysRec& cs;
    std::vector<Row> rows;
    std::vector<std::string> layers;
    int skipped = 0;
    DRect extents{};
    bool any = false;

    Exporter(const ExportOptions& options, const CoordSysRec& coordSys) : o(options), cs(coordSys) {}

    // Carries a point from tableRect to dxfRect in proportion, each axis by itself. With table x
    // from 0 to 10 and DXF x from 100 to 300, x = 5 gives 100 + 5 * 200 / 10 = 200. The sides of
    // tableRect must not be zero, as they are the divisors.
    DPoint Map(DPoint p) const {
        if (!o.transformSet) return p;
        const DRect& t = o.tableRect;
        const DRect& d = o.dxfRect;
        return {d.x1 + (p.x - t.x1) * (d.x2 - d.x1) / (t.x2 - t.x1),
                d.y1 + (p.y - t.y1) * (d.y2 - d.y1) / (t.y2 - t.y1)};
    }
    double ScaleX() const {
        return o.transformSet ? (o.dxfRect.x2 - o.dxfRect.x1) / (o.tableRect.x2 - o.tableRect.x1) : 1;
    }
    double ScaleY() const {
        return o.transformSet ? (o.dxfRect.y2 - o.dxfRect.y1) / (o.tableRect.y2 - o.tableRect.y1) : 1;
    }

    // Converts a stored integer point to table coordinates, applies the transform, and widens the
    // extents by the result. The first point seeds the extents, so a drawing far from the origin
    // does not have 0,0 drawn into its bounds. Take object coordinates through here, or the header
    // will not cover them.
    DPoint Coord(IntPoint ip) {
        DPoint d{};
        CSysIntToCoords(&ip, &d, &cs, 1);
        DPoint p = Map(d);
        if (!any) extents = {p.x, p.y, p.x, p.y};
        any = true;
        extents.x1 = std::min(extents.x1, p.x), extents.y1 = std::min(extents.y1, p.y);
        extents.x2 = std::max(extents.x2, p.x), extents.y2 = std::max(extents.y2, p.y);
        return p;
    }

    // Returns the nodes of section s, or an empty list when it has none or they cannot be read.
    // Callers treat the empty list as nothing to draw. The count is raised to 0 before sizing the
    // buffer, as a negative one would turn into a huge size.
    std::vector<DPoint> Section(const MapObject* obj, int s) {
        std::int32_t n = ObjSectionNodeCount(obj, nullptr, s);
        std::vector<IntPoint> ip(static_cast<std::size_t>(std::max(n, 0)));
        std::vector<DPoint> pts;
        if (n <= 0 || !ObjGetNodes(obj, s, 0, ip.data(), n)) return pts;
        for (IntPoint p : ip) pts.push_back(Coord(p));
        return pts;
    }

    static Item Styled(Kind kind, std::uint32_t colour, std::uint32_t pattern) {
        Item i;
        i.kind = kind;
        i.colour = colour;
        i.lineClass = LineClassOf(pattern);
        return i;
    }

    // The entities of one object; false when DXF has nothing for it.
    bool Convert(const MapObject* obj, Row* row) {
        // Areas take the brush's foreground colour when the brush has a pattern of 2 or more, else
        // the pen colour. The DXF entities written here are outlines, so this is how a fill colour
        // survives.
        std::uint32_t colour = obj->pen.colour;
        bool filled = obj->brush.pattern >= 2;
        std::uint32_t areaColour = filled ? obj->brush.foreColour : obj->pen.colour;
        switch (obj->kind) {
            case kObjPoint: {
                Item i = Styled(Kind::kPoint, obj->u.point.symbol.colour, 2);
                i.points.push_back(Coord({obj->u.point.x, obj->u.point.y}));
                row->items.push_back(i);
                return true;
            }
            // The two calls to Coord keep the start before the end, so the direction of the line
            // is kept.
            case kObjLine: {
                Item i = Styled(Kind::kLine, colour, obj->pen.pattern);
                i.points = {Coord({obj->u.line.x1, obj->u.line.y1}), Coord({obj->u.line.x2, obj->u.line.y2})};
                row->items.push_back(i);
                return true;
            }
            case kObjPolyline:
            case kObjRegion: {
                bool region = obj->kind == kObjRegion;
                int n = ObjSectionCount(obj);
                // Each section becomes a polyline of its own, closed for a region. Sections with
                // fewer than two nodes are dropped, so the row can end up without items although
                // the result is true; DxfExportClauses tests for that separately.
                for (int s = 0; s < n; ++s) {
                    Item i = Styled(Kind::kPolyline, region ? areaColour : colour, obj->pen.pattern);
                    i.points = Section(obj, s);
                    i.closed = region;
                    if (i.points.size() >= 2) row->items.push_back(std::move(i));
                }
                // A region of one polygon needs no grouping, so just those with several become a
                // block.
                if (region && n > 1 && o.preserveRegions) row->asBlock = true;
                return n > 0;
            }
            case kObjMultipoint: {
                std::vector<DPoint> pts = Section(obj, 0);
                for (DPoint p : pts) {
                    Item i = Styled(Kind::kPoint, obj->u.multipoint.symbol.colour, 2);
                    i.points.push_back(p);
                    row->items.push_back(i);
                }
                return !pts.empty();
            }
            case kObjRect:
            case kObjRoundRect: {
                // Both kinds become a closed polyline through the four corners of the bounds; the
                // rounding of corners is not carried over.
                const IntRect& b = obj->bounds;
                Item i = Styled(Kind::kPolyline, areaColour, obj->pen.pattern);
                i.points = {Coord({b.x1, b.y1}), Coord({b.x2, b.y1}), Coord({b.x2, b.y2}),
                            Coord({b.x1, b.y2})};
                i.closed = true;
                row->items.push_back(i);
                return true;
            }
            case kObjEllipse:
            case kObjArc: {
                bool arc = obj->kind == kObjArc;
                const IntRect& b = arc ? obj->u.arc.rect : obj->bounds;
                // The two corners may change places after the transform, for example when it flips
                // an axis, so the half axes are taken as absolute values.
                DPoint lo = Coord({b.x1, b.y1}), hi = Coord({b.x2, b.y2});
                DPoint c{(lo.x + hi.x) / 2, (lo.y + hi.y) / 2};
                double rx = std::fabs(hi.x - lo.x) / 2, ry = std::fabs(hi.y - lo.y) / 2;
                Item i =
                    Styled(arc ? Kind::kArc : Kind::kCircle, arc ? colour : areaColour, obj->pen.pattern);
                i.points = {c};
                if (arc) {
                    // Arc angles are stored in tenths of a degree: 450 becomes 45.0.
                    i.start = obj->u.arc.start / 10.0;
                    i.end = obj->u.arc.end / 10.0;
                }
                // The comparison is relative to the larger half axis, so rounding in the
                // coordinate conversion does not turn a circle into an ellipse, whatever the
                // units. With half axes near 1000 the allowed difference is 0.000001.
                if (std::fabs(rx - ry) <= 1e-9 * std::max(rx, ry)) {
                    i.radius = rx;
                } else if (o.version >= 13 && !arc) {
                    i.kind = Kind::kEllipse;
                    // The major axis must be the longer one to keep the ratio at or below 1. Half
                    // axes of 4 and 2 give (4, 0) and 0.5; half axes of 2 and 4 give (0, 4) and
                    // again 0.5.
                    i.major = rx >= ry ? DPoint{rx, 0} : DPoint{0, ry};
                    i.minorRatio = rx >= ry ? ry / rx : rx / ry;
                } else {
                    // An ellipse release 12 cannot hold is written as its outline.
                    std::vector<DPoint> pts;
                    // Elliptical arcs come here for both versions, since the branch above takes
                    // full ellipses only. The angles are turned into radians: 45 degrees becomes
                    // about 0.785. A full ellipse runs from 0 to 2 pi.
                    double t0 = arc ? i.start * kPi / 180 : 0, t1 = arc ? i.end * kPi / 180 : 2 * kPi;
                    DxfEllipsePoints(c, {rx, 0}, {0, ry}, t0, t1, &pts);
                    // On a full turn the last point falls on the first. It is dropped because the
                    // closed flag already joins the ends, and a repeated node would add a side of
                    // no length.
                    if (!arc) pts.pop_back();
                    i.kind = Kind::kPolyline;
                    i.points = pts;
                    i.closed = !arc;
                }
                // A box without width or height gives no entity. The negated form also turns away
                // NaN, for which a plain test for zero or less would be false.
                if (!(rx > 0) || !(ry > 0)) return false;
                row->items.push_back(i);
                return true;
            }
            case kObjText: {
                const ObjTextVariant& t = obj->u.text;
                if (!obj->data || t.length <= 0) return false;
                // One byte more than the text length leaves room for the closing zero that c_str
                // relies on below.
                std::string buffer(static_cast<std::size_t>(t.length) + 1, '\0');
                if (!GetObjectAttribute(obj, kAttrTextString, buffer.data())) return false;
                const char* text = buffer.c_str();
                DPoint lo = Coord({t.box.x1, t.box.y1}), hi = Coord({t.box.x2, t.box.y2});
                std::string all = text;
                std::vector<std::string> lines;
                std::size_t at = 0;
                // Splits at line feeds and keeps empty pieces, because a blank line still takes up
                // height. There is at least one piece, even without a line feed, so the division
                // below never has a zero divisor.
                while (true) {
                    std::size_t nl = all.find('\n', at);
                    lines.push_back(all.substr(at, nl == std::string::npos ? std::string::npos : nl - at));
                    if (nl == std::string::npos) break;
                    at = nl + 1;
                }
                double h = std::fabs(hi.y - lo.y) / static_cast<double>(lines.size());
                double a = t.angle / 10.0 * kPi / 180;
                // One TEXT a line, downwards from the top of the box, turned about its corner.
                for (std::size_t k = 0; k < lines.size(); ++k) {
                    if (lines[k].empty()) continue;
                    // The distance of this line's foot above the bottom of the box, before
                    // turning. A box 6 high with three lines gives h = 2, so the lines stand at 4,
                    // 2 and 0. The point below turns that offset about the lower left corner: at
                    // 90 degrees an offset of 4 up becomes 4 to the left.
                    double dy = h * static_cast<double>(lines.size() - 1 - k);
                    Item i = Styled(Kind::kText, t.font.foreColour, 2);
                    i.points = {{lo.x - dy * std::sin(a), lo.y + dy * std::cos(a)}};
                    i.text = lines[k];
                    i.height = h;
                    i.angle = t.angle / 10.0;
                    row->items.push_back(i);
                }
                return true;
            }
            case kObjCollection: {
                bool ok = false;
                // The parts add their items to the same row, so a collection remains one row and,
                // if its region asks for it, one block. Convert stands before the "or" so that it
                // runs even after an earlier part has succeeded.
                for (ObjectKind k : {kObjRegion, kObjPolyline, kObjMultipoint}) {
                    const MapObject* part = ObjCollPart(obj, k);
                    if (part) ok = Convert(part, row) || ok;
                }
                return ok;
            }
            default:
                return false;
        }
    }

    // ---- writing ----

    std::string CodePage() const {
        const char* name = CsIconvName(SysCharset());
        if (name && StrEqualNoCaseN(name, "CP", 2)) return std::string("ANSI_") + (name + 2);
        return "ANSI_1252";
    }

    // Hands out hexadecimal handles in rising order, the first being 20. One instance must serve
    // the whole file, since a handle may occur just once in it.
    struct Handles {
        unsigned next = 0x20;
        std::string Make() {
            char t[16];
            std::snprintf(t, sizeof t, "%X", next++);
            return t;
        }
    };

    // Writes the groups that begin an entity; the caller follows with the geometry. Without a
    // style no colour or line type is written, so the entity takes those of its layer. The owner
    // is the handle of the block record that holds the entity, and is used from release 13 on.
    void Entity(GroupWriter& w, Handles& h, const std::string& owner, const char* type, const char* subclass,
                const std::string& layer, const Item* style) {
        bool later = o.version >= 13;
        w.Text(0, type);
        if (later) {
            w.Text(5, h.Make());
            w.Text(330, owner);
            w.Text(100, "AcDbEntity");
        }
        w.Text(8, layer);
        if (style) {
            // Class 0 needs no group, because the layers in Write are continuous themselves.
            if (style->lineClass != 0) w.Text(6, kLineTypeNames[style->lineClass]);
            // Group 62 can name only an indexed colour, so the nearest one is written; the later
            // form adds the exact 24-bit value in group 420.
            w.Int(62, DxfNearestAci(style->colour));
            if (later) w.Int(420, style->colour & 0xFFFFFF);
        }
        if (later && subclass) w.Text(100, subclass);
    }

    // Writes one Item with the groups its entity type requires. The same code serves the BLOCKS
    // and the ENTITIES sections; only the owner differs.
    void WriteItem(GroupWriter& w, Handles& h, const std::string& owner, const std::string& layer,
                   const Item& i) {
        bool later = o.version >= 13;
        switch (i.kind) {
            case Kind::kPoint:
                Entity(w, h, owner, "POINT", "AcDbPoint", layer, &i);
                w.Point(10, i.points[0]);
                break;
            case Kind::kLine:
                Entity(w, h, owner, "LINE", "AcDbLine", layer, &i);
                w.Point(10, i.points[0]);
                w.Point(11, i.points[1]);
                break;
            case Kind::kPolyline:
                // The later form keeps a polyline in one entity, with the node count ahead of the
                // x and y pairs. Release 12 has no LWPOLYLINE, so the nodes follow as VERTEX
                // entities, announced by group 66 and ended by SEQEND.
                if (later) {
                    Entity(w, h, owner, "LWPOLYLINE", "AcDbPolyline", layer, &i);
                    w.Int(90, static_cast<long long>(i.points.size()));
                    w.Int(70, i.closed ? 1 : 0);
                    for (DPoint p : i.points) {
                        w.Real(10, p.x);
                        w.Real(20, p.y);
                    }
                } else {
                    Entity(w, h, owner, "POLYLINE", nullptr, layer, &i);
                    w.Int(66, 1);
                    w.Point(10, {0, 0});
                    w.Int(70, i.closed ? 1 : 0);
                    for (DPoint p : i.points) {
                        w.Text(0, "VERTEX");
                        w.Text(8, layer);
                        w.Point(10, p);
                    }
                    w.Text(0, "SEQEND");
                    w.Text(8, layer);
                }
                break;
            case Kind::kCircle:
                Entity(w, h, owner, "CIRCLE", "AcDbCircle", layer, &i);
                w.Point(10, i.points[0]);
                w.Real(40, i.radius);
                break;
            case Kind::kArc:
                Entity(w, h, owner, "ARC", "AcDbCircle", layer, &i);
                w.Point(10, i.points[0]);
                w.Real(40, i.radius);
                // An arc has two subclass parts: centre and radius belong to AcDbCircle, the
                // angles to AcDbArc, so the marker has to stand between them.
                if (later) w.Text(100, "AcDbArc");
                w.Real(50, i.start);
                w.Real(51, i.end);
                break;
            case Kind::kEllipse:
                Entity(w, h, owner, "ELLIPSE", "AcDbEllipse", layer, &i);
                w.Point(10, i.points[0]);
                w.Point(11, i.major);
                w.Real(40, i.minorRatio);
                // The start and end parameters are in radians, unlike the angles of an arc; 0 to 2
                // pi is the full ellipse. Convert creates this kind only for version 13.
                w.Real(41, 0);
                w.Real(42, 2 * kPi);
                break;
            case Kind::kText:
                Entity(w, h, owner, "TEXT", "AcDbText", layer, &i);
                w.Point(10, i.points[0]);
                // A text height of zero is not usable in DXF, so a text from a flat box gets
                // height 1.
                w.Real(40, i.height > 0 ? i.height : 1);
                w.Text(1, i.text);
                if (i.angle != 0) w.Real(50, i.angle);
                if (later) w.Text(100, "AcDbText");
                break;
        }
    }

    // Makes an attribute tag from a column name: letters and digits in upper case, anything else
    // an underscore, so "Pop 2000" becomes POP_2000. The cast keeps bytes above 127 from reaching
    // the character tests as negative numbers.
    static std::string Tag(const std::string& name) {
        std::string t;
        for (char c : name)
            t += std::isalnum(static_cast<unsigned char>(c)) || c == '_'
                     ? static_cast<char>(std::toupper(static_cast<unsigned char>(c)))
                     : '_';
        return t.empty() ? "VALUE" : t;
    }

    // One two-hundredth of the longer side of the drawing: 5 for a drawing 1000 wide. A drawing of
    // a single point has no size and gets 1.
    double AttributeHeight() const {
        double size = std::max(extents.x2 - extents.x1, extents.y2 - extents.y1);
        return size > 0 ? size / 200 : 1;
    }

    // The number is the row's position plus one, counted over rows that are no blocks as well, so
    // names may have gaps. The block record, the block and its insert must pass the same n to meet
    // under one name.
    std::string BlockName(std::size_t n) const { return "ROW" + std::to_string(n + 1); }
    bool IsBlock(const Row& r) const { return r.asBlock || o.preserveData; }

    // Opens a symbol table; the caller writes the records and the closing ENDTAB. The handle is
    // ignored for release 12.
    void TableHead(GroupWriter& w, const char* name, const std::string& handle, int count,
                   const char* subclass2 = nullptr) {
        w.Text(0, "TABLE");
        w.Text(2, name);
        if (o.version >= 13) {
            w.Text(5, handle);
            w.Text(330, "0");
            w.Text(100, "AcDbSymbolTable");
        }
        w.Int(70, count);
        if (o.version >= 13 && subclass2) w.Text(100, subclass2);
    }

    // Begins a table record with a fresh handle and the owning table's handle; the caller adds the
    // groups special to its type. DIMSTYLE passes 105, as its records keep their handle there
    // instead of in group 5.
    void Record(GroupWriter& w, Handles& h, const char* type, const std::string& table, const char* subclass,
                const std::string& name, int handleCode = 5) {
        w.Text(0, type);
        if (o.version >= 13) {
            w.Text(handleCode, h.Make());
            w.Text(330, table);
            w.Text(100, "AcDbSymbolTableRecord");
            w.Text(100, subclass);
        }
        w.Text(2, name);
        w.Int(70, 0);
    }

    std::string Write() {
        bool later = o.version >= 13;
        GroupWriter w(o.binary, later, o.places);
        Handles h;
        if (!any) extents = {0, 0, 1, 1};
        // Handles the sections refer to before they are written.
        std::string modelRecord = h.Make(), paperRecord = h.Make(), rootDict = h.Make(), groupDict = h.Make();
        // Runs parallel to rows, with an empty string where a row is no block. The handles are
        // made now because the BLOCK_RECORD table, the BLOCKS section and the entities inside the
        // blocks must name the same one.
        std::vector<std::string> blockRecords;
        for (std::size_t n = 0; n < rows.size(); ++n)
            blockRecords.push_back(IsBlock(rows[n]) ? h.Make() : "");

        w.Text(0, "SECTION");
        w.Text(2, "HEADER");
        w.Text(9, "$ACADVER");
        w.Text(1, later ? "AC1015" : LoadResString(kStrDxfVersion12));
        w.Text(9, "$DWGCODEPAGE");
        w.Text(3, CodePage());
        w.Text(9, "$EXTMIN");
        w.Point(10, {extents.x1, extents.y1});
        w.Text(9, "$EXTMAX");
        w.Point(10, {extents.x2, extents.y2});
        if (later) {
            // The seed is the next handle a program may give out, so it must lie above those used
            // here. FFFFFF is 16,777,215, far beyond the start at 20 hex.
            w.Text(9, "$HANDSEED");
            w.Text(5, "FFFFFF");
        }
        w.Text(0, "ENDSEC");
        if (later) {
            w.Text(0, "SECTION");
            w.Text(2, "CLASSES");
            w.Text(0, "ENDSEC");
        }

        w.Text(0, "SECTION");
        w.Text(2, "TABLES");
        // The handle of the table now being written, replaced for each new table. The records name
        // it as their owner, so it must be set before TableHead and left alone until ENDTAB.
        std::string t;
        if (later) {
            t = h.Make();
            TableHead(w, "VPORT", t, 1);
            Record(w, h, "VPORT", t, "AcDbViewportTableRecord", "*Active");
            w.Point(10, {0, 0});
            w.Point(11, {1, 1});
            // Opens the view on the middle of the extents, a tenth higher than they are. The small
            // minimum keeps the view height above zero when the drawing is a point or a level
            // line.
            w.Point(12, {(extents.x1 + extents.x2) / 2, (extents.y1 + extents.y2) / 2});
            w.Real(40, std::max(extents.y2 - extents.y1, 1e-9) * 1.1);
            w.Real(41, 1.5);
            w.Text(0, "ENDTAB");
        }
        t = later ? h.Make() : "";
        // The count is the four line types below, plus ByBlock and ByLayer in the later form.
        TableHead(w, "LTYPE", t, later ? 6 : 4);
        if (later) {
            for (const char* name : {"ByBlock", "ByLayer"}) {
                Record(w, h, "LTYPE", t, "AcDbLinetypeTableRecord", name);
                w.Text(3, "");
                w.Int(72, 65);
                w.Int(73, 0);
                w.Real(40, 0);
            }
        }
        // Continuous, dotted, dashed and dash-dot, in units of the drawing.
        double unit = std::max(extents.x2 - extents.x1, extents.y2 - extents.y1) / 500;
        if (!(unit > 0)) unit = 1;
        // Positive lengths are dashes, negative ones gaps and 0 is a dot. Extents 1000 wide give a
        // unit of 2, so DASHED is 4, -2. The unit follows the size of the drawing so that patterns
        // neither merge into a solid line nor stretch beyond sight.
        const std::vector<std::vector<double>> patterns = {
            {}, {0, -unit}, {unit * 2, -unit}, {unit * 2, -unit, 0, -unit}};
        for (int k = 0; k < 4; ++k) {
            Record(w, h, "LTYPE", t, "AcDbLinetypeTableRecord", kLineTypeNames[k]);
            w.Text(3, "");
            w.Int(72, 65);
            w.Int(73, static_cast<long long>(patterns[static_cast<std::size_t>(k)].size()));
            // Group 40 holds the length of one whole repeat, gaps included, hence the absolute
            // values: with a unit of 2, DASHDOT adds up to 4 + 2 + 0 + 2 = 8.
            double total = 0;
            for (double v : patterns[static_cast<std::size_t>(k)]) total += std::fabs(v);
            w.Real(40, total);
            for (double v : patterns[static_cast<std::size_t>(k)]) {
                w.Real(49, v);
                if (later) w.Int(74, 0);
            }
        }
        w.Text(0, "ENDTAB");
        t = later ? h.Make() : "";
        TableHead(w, "LAYER", t, static_cast<int>(layers.size()) + 1);
        // Layer 0 must exist, since the BLOCK entities lie on it. It goes first, and the loop
        // leaves out a second one that came from the data.
        std::vector<std::string> all = {"0"};
        for (const std::string& l : layers)
            if (l != "0") all.push_back(l);
        for (const std::string& l : all) {
            Record(w, h, "LAYER", t, "AcDbLayerTableRecord", l);
            w.Int(62, 7);
            w.Text(6, later ? "Continuous" : "CONTINUOUS");
            if (later) w.Text(390, "0");
        }
        w.Text(0, "ENDTAB");
        t = later ? h.Make() : "";
        TableHead(w, "STYLE", t, 1);
        Record(w, h, "STYLE", t, "AcDbTextStyleTableRecord", later ? "Standard" : "STANDARD");
        w.Real(40, 0);
        w.Real(41, 1);
        w.Real(50, 0);
        w.Int(71, 0);
        w.Real(42, 1);
        w.Text(3, "txt");
        w.Text(4, "");
        w.Text(0, "ENDTAB");
        if (later) {
            // Written although empty: the later form expects the full set of nine symbol tables.
            for (const char* name : {"VIEW", "UCS"}) {
                t = h.Make();
                TableHead(w, name, t, 0);
                w.Text(0, "ENDTAB");
            }
            t = h.Make();
            TableHead(w, "APPID", t, 1);
            Record(w, h, "APPID", t, "AcDbRegAppTableRecord", "ACAD");
            w.Text(0, "ENDTAB");
            t = h.Make();
            TableHead(w, "DIMSTYLE", t, 1, "AcDbDimStyleTable");
            Record(w, h, "DIMSTYLE", t, "AcDbDimStyleTableRecord", "Standard", 105);
            w.Text(0, "ENDTAB");
            t = h.Make();
            TableHead(w, "BLOCK_RECORD", t, 2);
            // Record is not used here because it would make new handles, while other parts of the
            // file refer to those set aside at the start. The owner is read from t by reference,
            // so t must still hold this table's handle at each call.
            auto blockRecord = [&](const std::string& handle, const std::string& name) {
                w.Text(0, "BLOCK_RECORD");
                w.Text(5, handle);
                w.Text(330, t);
                w.Text(100, "AcDbSymbolTableRecord");
                w.Text(100, "AcDbBlockTableRecord");
                w.Text(2, name);
            };
            blockRecord(modelRecord, "*Model_Space");
            blockRecord(paperRecord, "*Paper_Space");
            for (std::size_t n = 0; n < rows.size(); ++n)
                if (!blockRecords[n].empty()) blockRecord(blockRecords[n], BlockName(n));
            w.Text(0, "ENDTAB");
        }
        w.Text(0, "ENDSEC");

        w.Text(0, "SECTION");
        w.Text(2, "BLOCKS");
        // Opens a block under the given record; endBlock must follow with the same record. Bit 2
        // of group 70 says that the block holds attribute definitions. The base point stays at the
        // origin, so the contents can keep their drawing coordinates.
        auto block = [&](const std::string& record, const std::string& name, const std::string& layer,
                         bool attributes, bool paper) {
            w.Text(0, "BLOCK");
            if (later) {
                w.Text(5, h.Make());
                w.Text(330, record);
                w.Text(100, "AcDbEntity");
                if (paper) w.Int(67, 1);
            }
            w.Text(8, layer);
            if (later) w.Text(100, "AcDbBlockBegin");
            w.Text(2, name);
            w.Int(70, attributes ? 2 : 0);
            w.Point(10, {0, 0});
            w.Text(3, name);
            if (later) w.Text(1, "");
        };
        auto endBlock = [&](const std::string& record, const std::string& layer, bool paper) {
            w.Text(0, "ENDBLK");
            if (later) {
                w.Text(5, h.Make());
                w.Text(330, record);
                w.Text(100, "AcDbEntity");
                if (paper) w.Int(67, 1);
            }
            w.Text(8, layer);
            if (later) w.Text(100, "AcDbBlockEnd");
        };
        // The model and paper space blocks are present but empty; the model's entities go to the
        // ENTITIES section and name modelRecord as their owner.
        if (later) {
            block(modelRecord, "*Model_Space", "0", false, false);
            endBlock(modelRecord, "0", false);
            block(paperRecord, "*Paper_Space", "0", false, true);
            endBlock(paperRecord, "0", true);
        }
        double attributeHeight = AttributeHeight();
        for (std::size_t n = 0; n < rows.size(); ++n) {
            const Row& r = rows[n];
            if (!IsBlock(r)) continue;
            // A row whose cells could not be fetched has no attributes and becomes a block without
            // them. The ENTITIES section repeats this test, and the two must agree.
            bool attributes = o.preserveData && !r.attributes.empty();
            block(blockRecords[n], BlockName(n), "0", attributes, false);
            for (const Item& i : r.items) WriteItem(w, h, blockRecords[n], r.layer, i);
            if (attributes) {
                for (const auto& [name, value] : r.attributes) {
                    // One definition for each column: the prompt is the column's name, the tag its
                    // cleaned form. Flag 1 makes the attribute invisible, so the data travels with
                    // the block without covering the drawing.
                    Entity(w, h, blockRecords[n], "ATTDEF", "AcDbText", r.layer, nullptr);
                    w.Point(10, r.anchor);
                    w.Real(40, attributeHeight);
                    w.Text(1, "");
                    if (later) w.Text(100, "AcDbAttributeDefinition");
                    w.Text(3, name);
                    w.Text(2, Tag(name));
                    w.Int(70, 1);
                }
            }
            endBlock(blockRecords[n], "0", false);
        }
        w.Text(0, "ENDSEC");

        w.Text(0, "SECTION");
        w.Text(2, "ENTITIES");
        // Plain rows write their items here directly; a block row writes just an insert, as its
        // items are already in the BLOCKS section.
        for (std::size_t n = 0; n < rows.size(); ++n) {
            const Row& r = rows[n];
            if (!IsBlock(r)) {
                for (const Item& i : r.items) WriteItem(w, h, modelRecord, r.layer, i);
                continue;
            }
            bool attributes = o.preserveData && !r.attributes.empty();
            Entity(w, h, modelRecord, "INSERT", "AcDbBlockReference", r.layer, nullptr);
            // Group 66 announces that ATTRIB entities follow, up to the SEQEND below. It may be
            // written only when both really come, hence the shared condition.
            if (attributes) w.Int(66, 1);
            w.Text(2, BlockName(n));
            // Inserting at the origin a block whose base point is the origin leaves its contents
            // at their true coordinates.
            w.Point(10, {0, 0});
            if (!attributes) continue;
            for (const auto& [name, value] : r.attributes) {
                Entity(w, h, modelRecord, "ATTRIB", "AcDbText", r.layer, nullptr);
                w.Point(10, r.anchor);
                w.Real(40, attributeHeight);
                w.Text(1, value);
                if (later) w.Text(100, "AcDbAttribute");
                // The tag ties the value to its ATTDEF in the block, so both must come from Tag
                // with the same column name.
                w.Text(2, Tag(name));
                w.Int(70, 1);
            }
            Entity(w, h, modelRecord, "SEQEND", nullptr, r.layer, nullptr);
        }
        w.Text(0, "ENDSEC");

        if (later) {
            w.Text(0, "SECTION");
            w.Text(2, "OBJECTS");
            // The root dictionary comes first in the section and points to the group dictionary,
            // whose handle was set aside at the start because it is named here before it is
            // written.
            w.Text(0, "DICTIONARY");
            w.Text(5, rootDict);
            w.Text(330, "0");
            w.Text(100, "AcDbDictionary");
            w.Int(281, 1);
            w.Text(3, "ACAD_GROUP");
            w.Text(350, groupDict);
            w.Text(0, "DICTIONARY");
            w.Text(5, groupDict);
            w.Text(330, rootDict);
            w.Text(100, "AcDbDictionary");
            w.Int(281, 1);
            w.Text(0, "ENDSEC");
        }
        // The end marker tells a reader that the file is whole; the import in this program counts
        // a file without it as cut short.
        w.Text(0, "EOF");
        return w.Bytes();
    }
};

// Replaces characters that layer names may not hold, and control characters, with underscores, and
// cuts trailing spaces: "Roads/Main " becomes "Roads_Main". If nothing is left the result is layer
// 0. The unsigned cast keeps accented letters from looking like control characters.
std::string LayerName(const std::string& text) {
    std::string n;
    for (char c : text)
        n += std::strchr("<>/\\\":;?*|=`", c) || static_cast<unsigned char>(c) < ' ' ? '_' : c;
    while (!n.empty() && n.back() == ' ') n.pop_back();
    return n.empty() ? "0" : n;
}

// Writes the bytes beside the path, then gives them its name.
bool WriteFile(const std::string& path, const std::string& bytes) {
    // Until the rename at the end the bytes go to this second name, so a failure while writing
    // leaves a file already at the path as it was.
    std::string spare = path + "~";
    FileHandle f = FileNewHandleChecked(spare.c_str(), kKindDxf);
    if (f <= 0) return false;
    bool ok = FileOpen(f, kFileAccessCreate, nullptr) > 0;
    for (std::size_t at = 0; ok && at < bytes.size();) {
        // Writes at most 1,048,576 bytes a time, so the count fits the 32-bit number passed to
        // FileWrite. A short write clears ok and ends the loop.
        auto n = static_cast<std::int32_t>(std::min<std::size_t>(bytes.size() - at, 1 << 20));
        ok = FileWrite(f, bytes.data() + at, n) == n;
        at += static_cast<std::size_t>(n);
    }
    // A failed close counts as a failed write, and the file then does not get its final name.
    if (FileClose(f) < 0) ok = false;
    FileRelease(f);
    if (ok) ok = PathRename(spare.c_str(), path.c_str()) == 0;
    if (!ok) {
        PathRemove(spare.c_str());
        ReportError(kSevError, kMsgCreateFailed);
    }
    return ok;
}

}  // namespace

// Takes the clauses in any order until a keyword it does not know, which is left as the current
// token; a repeated setting takes the last value given. Returns 0 after an error or when there are
// no rows to write, else the result of WriteFile.
Flag16 DxfExportClauses(const std::string& alias, const std::string& path) {
    ExportOptions o;
    for (;;) {
        KeywordId id = HaveToken() ? CurrentKeyword() : 0;
        if (id == kKwOverwrite) {
            AdvanceToken();
            o.overwrite = true;
        } else if (id == kKwPreserve) {
            AdvanceToken();
            // PRESERVE has two forms, told apart by the next keyword: MULTIPOLYGONRGNS AS BLOCKS,
            // or ATTRIBUTEDATA.
            if (TestKeyword(kKwMultipolygonrgns)) {
                AdvanceToken();
                if (!ExpectKeyword(kKwAs) || !ExpectKeyword(kKwBlocks)) return 0;
                o.preserveRegions = true;
            } else {
                if (!ExpectKeyword(kKwAttributedata)) return 0;
                o.preserveData = true;
            }
        } else if (id == kKwAscii) {
            AdvanceToken();
            o.binary = false;
            if (TestKeyword(kKwDecimalplaces)) {
                AdvanceToken();
                std::int32_t n = 0;
                if (!ParseIntExpr(&n)) return 0;
                // Out-of-range places are drawn to the nearest limit without an error: 20 becomes
                // 16 and -3 becomes 0. The upper limit also bounds the text that GroupWriter::Real
                // has to hold.
                o.places = std::clamp<std::int32_t>(n, 0, 16);
            }
        } else if (id == kKwBinary) {
            AdvanceToken();
            o.binary = true;
        } else if (id == kKwVersion) {
            AdvanceToken();
            std::int32_t v = 0;
            if (!ParseIntExpr(&v)) return 0;
            if (v != 12 && v != 13) {
                ReportError(kSevError, kMsgDxfExportVersion, std::to_string(v).c_str());
                return 0;
            }
            o.version = v;
        } else if (id == kKwTransform) {
            // Unlike the other branches this one does not advance first; the clause's parser is
            // called with its keyword still current.
            if (!ParseTransformClause(&o.dxfRect, &o.tableRect)) return 0;
            o.transformSet = true;
        } else {
            break;
        }
    }
    TableRec* t = nullptr;
    if (!FindTableByName(alias.c_str(), nullptr, &t)) t = nullptr;
    if (!t) {
        ReportError(kSevError, kMsgTableNotOpen, alias.c_str());
        return 0;
    }
    // The table must be a base table with map storage, as the coordinate system used below is read
    // from its map part.
    BaseTableRec* base = t->kind == kTableBase ? BaseTableOf(t) : nullptr;
    if (!base || base->mapPart.storageKind == 0) {
        ReportError(kSevError, kMsgExportUnusable, t->alias);
        return 0;
    }
    char found[kPathSize];
    if (!o.overwrite && PathFindCase(path.c_str(), found, sizeof found)) {
        ReportError(kSevError, kMsgExportFileExists, path.c_str());
        return 0;
    }
    // From here to ReleaseTable there must be no early return, or the table would stay acquired
    // and the cursor open. Failures in between are carried in ok instead.
    if (!AcquireTable(t)) return 0;
    Exporter ex(o, base->mapPart.coordsys);
    QueryColumn* columns = TableColumns(t);
    int layerColumn = -1;
    // The name is compared without regard to case, and the column must hold text. With several
    // matches the last one wins; -1 means that rows go on the layer named after the table.
    for (int i = 0; i < t->columnCount; ++i)
        if (StrEqualNoCase(columns[i].name, "Layer") && ValueIsStringFamily(columns[i].type)) layerColumn = i;
    std::string tableLayer = LayerName(t->alias);
    SearchCursor c;
    bool ok = SearchCursorOpen(&c, t) != 0;
    MapObject obj;
    InitMapObject(&obj, kObjNone);
    // The same object is filled anew for each row and its data freed once after the loop, so
    // Convert copies what it needs into the row.
    while (ok && SearchCursorNext(&c, 1, &obj, nullptr)) {
        Row row;
        std::int16_t end = 0;
        // The fetch brings the columns to the object's own row before their texts are read. If it
        // fails the object is still exported, on the table's layer and without attributes.
        bool fetched = FetchRow(t, kFetchRow, obj.rowId, nullptr, nullptr, &end) != 0;
        row.layer = tableLayer;
        if (fetched) {
            for (int i = 0; i < t->columnCount; ++i) {
                char text[512] = {};
                if (!QueryColumnText(&columns[i], text, sizeof text)) {
                    text[0] = '\0';
                    ErrClear();  // a cell that cannot be shown is left empty
                }
                if (i == layerColumn && text[0]) row.layer = LayerName(text);
                // Empty cells are added too, so each fetched row carries the same set of tags.
                if (o.preserveData) row.attributes.emplace_back(columns[i].name, text);
            }
        }
        // An object without a DXF form and one that yielded no entities, such as a text of blank
        // lines, are both counted for the warning at the end.
        if (!ex.Convert(&obj, &row) || row.items.empty()) {
            ++ex.skipped;
            continue;
        }
        row.anchor = row.items.front().points.empty() ? DPoint{} : row.items.front().points.front();
        // Layers are listed once, in order of first use. This has to happen before the row is
        // moved away below, since the move takes its layer name along.
        if (std::find(ex.layers.begin(), ex.layers.end(), row.layer) == ex.layers.end())
            ex.layers.push_back(row.layer);
        ex.rows.push_back(std::move(row));
    }
    ObjFreeData(&obj);
    SearchCursorClose(&c);
    ReleaseTable(t);
    if (!ok) return 0;
    if (ex.rows.empty()) {
        ReportError(kSevError, kMsgExportNoRows, t->alias);
        return 0;
    }
    if (ex.skipped > 0)
        ShowWarningBox(
            MessageFill(LoadResString(kMsgExportSkipped), {std::to_string(ex.skipped).c_str()}).c_str());
    // The whole file is built in memory before anything is created on disk.
    return WriteFile(path, ex.Write());
}
