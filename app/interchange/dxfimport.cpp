// The DXF import: the drawing is read whole, its entities are turned into
// shapes in the drawing's plane (inserts expanded, object coordinate systems
// applied), and only then are the tables made, so that a default coordinate
// system can hold every shape and a damaged file makes no table at all.
#include "interchange/dxfimport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <numbers>
#include <set>
#include <string>
#include <vector>

#include "coordsys/prjlist.h"
#include "coordsys/sessioncs.h"
#include "core/basics.h"
#include "core/boxes.h"
#include "core/errors.h"
#include "core/messages.h"
#include "core/path.h"
#include "core/strings.h"
#include "geometry/arcs.h"
#include "geometry/mapobject.h"
#include "geometry/objattr.h"
#include "geometry/objderived.h"
#include "geometry/objstyle.h"
#include "geometry/textgeom.h"
#include "interchange/dxfcolour.h"
#include "interchange/dxfdrawing.h"
#include "interchange/dxfgeom.h"
#include "interchange/dxfread.h"
#include "kestrel/textobj.h"
#include "res/msgids.h"
#include "tables/rowedit.h"
#include "tables/rowpass.h"
#include "tables/sparetable.h"
#include "tables/tabledriver.h"
#include "tables/tablemaint.h"
#include "tables/tablerec.h"
#include "values/value.h"

namespace {

// Inserts within inserts deeper than this are taken for a loop.
constexpr int kMaxDepth = 16;
// No drawing makes more shapes than this (inserts of inserts can multiply without end).
constexpr std::size_t kMaxShapes = 4000000;
// Nor does it take more steps than this, counting every entity and every
// place of a block's array however little they make: arrays of arrays of a
// block that makes nothing would otherwise run on past any shape count.
constexpr std::size_t kMaxVisits = 4 * kMaxShapes;
// Applied to rows and columns separately, so one insert can still ask for a million places;
// kMaxVisits bounds what that may cost.
constexpr int kMaxArray = 1000;

// Block and line type names are looked up in this form. The cast matters: toupper is undefined for
// a negative char, which bytes above 127 become where char is signed.
std::string Upper(const std::string& s) {
    std::string u = s;
    for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return u;
}

// ---- shapes ---------------------------------------------------------------------------

enum class ShapeKind : std::uint8_t { kPoint, kLine, kPolyline, kRegion, kEllipse, kArc, kText };

// An object to be, with coordinates already through the context's map and the import transform.
// MakeObject reads parts by kind: a point or text holds one point, a line, ellipse or arc two, a
// polyline one list, and a region one list per ring.
struct Shape {
    ShapeKind kind = ShapeKind::kPoint;
    std::vector<std::vector<DPoint>> parts;  // ellipse and arc: two corners; text: its anchor
    double start = 0, end = 0;               // arc: degrees
    std::string text;
    double width = 0, height = 0, angle = 0;  // text: box size and turn in degrees
    std::int16_t justify = 0;
    std::uint32_t colour = 0;
    int lineClass = 0;
    int fill = 0;  // 0 hollow, 1 solid, 2 hatched
    std::string layer;
    std::string handle;
    double elevation = 0;
    int attributes = -1;  // index into the attribute sets
};

// Shapes of several layers share one Output when their paths match without regard to case.
struct Output {
    std::string path;  // the table's definition
    std::vector<Shape> shapes;
};

using AttributeSet = std::vector<std::pair<std::string, std::string>>;

// What an entity inherits from where it stands. TopLevel fills the first one and Insert copies it
// for each nesting level, so a change inside a block does not leak back out. The pointers refer to
// locals of TopLevel and are shared by the levels below it.
struct Context {
    DxfAffine m;               // the entity's plane (block or world) into the drawing's
    std::string layer;         // the layer of an insert, for entities on layer "0"
    std::uint32_t colour = 0;  // BYBLOCK
    int lineClass = 0;
    int depth = 0;
    std::vector<std::vector<DPoint>>* rings = nullptr;  // an insert kept as one region
    // The top-level entity's row data.
    const std::string* handle = nullptr;
    double elevation = 0;
    int attributes = -1;
    std::size_t* made = nullptr;  // shapes the insert made
};

// Walks the drawing and gathers shapes. TopLevel picks the table in `out` and starts a Context,
// Entity chooses the handler by type, Insert calls Entity again for a block's contents, and shapes
// are added only by Emit. rq and d are references, so both must outlive this object.
struct Importer {
    const DxfImportRequest& rq;
    const DxfDrawing& d;
    DxfAffine root;
    std::vector<Output> outputs;
    std::vector<AttributeSet> attributeSets;
    std::map<std::string, int> skipped;  // entity type -> count
    std::set<std::string> active;        // blocks being inserted
    std::size_t shapeCount = 0, visits = 0;
    // tooLarge is what stops the loops. tooManyVisits is set together with it and only tells
    // DxfImport which message to give.
    bool tooLarge = false, tooManyVisits = false;

    // Counts one step of the walk; false once the walk has taken too many.
    bool Visit() {
        if (++visits > kMaxVisits) tooManyVisits = tooLarge = true;
        return !tooLarge;
    }
    // Points into outputs, so that vector must not grow during the walk. Emit uses it unchecked;
    // TopLevel returns early when it is null.
    Output* out = nullptr;

    Importer(const DxfImportRequest& r, const DxfDrawing& drawing) : rq(r), d(drawing) {}

    // Skipping is not an error: the totals by type go into one warning after the walk.
    void Skip(const std::string& type) { ++skipped[type]; }

    std::string Layer(const DxfEntity& e, const Context& c) const {
        std::string l = e.Text(8, "0");
        // Layer "0" inside a block stands for the layer of the insert: a line on "0" in a block
        // inserted on WALLS comes out on WALLS. At the top level "0" is a layer like the others.
        if (c.depth > 0 && (l == "0" || l.empty())) return c.layer;
        return l;
    }

    bool LayerHidden(const std::string& name) const {
        // A negative colour number marks a layer switched off, flag 1 a frozen one. A layer
        // missing from the table counts as visible.
        const DxfLayerInfo* l = d.Layer(name);
        return l && (l->colour < 0 || (l->flags & 1));
    }

    std::uint32_t Colour(const DxfEntity& e, const Context& c, const std::string& layer) const {
        // A true colour (420) beats the colour number. A missing number reads as 256, by layer,
        // and 0 takes the insert's colour. The mask keeps the 24 colour bits.
        if (e.Has(420)) return static_cast<std::uint32_t>(e.Int(420)) & 0xFFFFFF;
        std::int64_t aci = e.Int(62, 256);
        if (aci == 0) return c.colour;
        if (aci == 256 || aci > 256 || aci < 0) {
            const DxfLayerInfo* l = d.Layer(layer);
            if (!l) return 0;
            // The layer's true colour likewise beats its number; below zero means it has none.
            if (l->trueColour >= 0) return static_cast<std::uint32_t>(l->trueColour);
            return DxfAciColour(l->colour);
        }
        return DxfAciColour(static_cast<int>(aci));
    }

    int LineClassOf(const std::string& name) const {
        std::string n = Upper(name);
        // The drawing's own line types decide first; names it does not define are judged by their
        // wording. DASHDOT must be tested before DOT and DASH because it contains both: DASHDOT2
        // gives 3, not 1.
        auto it = d.lineTypes.find(n);
        if (it != d.lineTypes.end()) return it->second;
        if (n.find("DASHDOT") != std::string::npos || n.find("CENTER") != std::string::npos) return 3;
        if (n.find("DOT") != std::string::npos) return 1;
        if (n.find("DASH") != std::string::npos || n.find("HIDDEN") != std::string::npos) return 2;
        return 0;
    }

    int LineClass(const DxfEntity& e, const Context& c, const std::string& layer) const {
        std::string n = Upper(e.Text(6, "BYLAYER"));
        // Resolves to what Insert worked out for the insert itself, so the class carries down
        // through nested blocks.
        if (n == "BYBLOCK") return c.lineClass;
        if (n == "BYLAYER" || n.empty()) {
            const DxfLayerInfo* l = d.Layer(layer);
            return l ? LineClassOf(l->lineType) : 0;
        }
        return LineClassOf(n);
    }

    // The map of the entity's object coordinate system, after the context's.
    DxfAffine Ocs(const DxfEntity& e, const Context& c, double elevation) const {
        // DxfCompose applies its second argument first: the object plane into its parent, then the
        // parent into the drawing. Without groups 210 to 230 the normal is (0,0,1) and the
        // elevation changes nothing.
        return DxfCompose(c.m, DxfOcsToWorld(e.Real(210, 0), e.Real(220, 0), e.Real(230, 1), elevation));
    }

    // The reference points into out->shapes and may die with the next Emit, so callers fill in the
    // shape at once. Layer, colour and line class come from the entity, but handle, elevation and
    // attributes from the top-level one: the shapes of one insert share them.
    Shape& Emit(const DxfEntity& e, const Context& c, ShapeKind kind) {
        std::string layer = Layer(e, c);
        Shape s;
        s.kind = kind;
        s.layer = layer;
        s.colour = Colour(e, c, layer);
        s.lineClass = LineClass(e, c, layer);
        if (c.handle) s.handle = *c.handle;
        s.elevation = c.elevation;
        s.attributes = c.attributes;
        out->shapes.push_back(std::move(s));
        // The shape that passes the limit is still stored, so the caller gets a valid reference;
        // the walk ends at the next check of tooLarge.
        if (++shapeCount > kMaxShapes) tooLarge = true;
        if (c.made) ++*c.made;
        return out->shapes.back();
    }

    // A closed outline: a hollow region, or a ring of the insert's region.
    void Ring(const DxfEntity& e, const Context& c, std::vector<DPoint> ring, int fill) {
        // Outlines of fewer than three points vanish without being counted as skipped. While an
        // insert is gathered as one region, the ring's own layer, colour and fill are dropped too,
        // because TopLevel emits that region hollow and with the insert's properties.
        if (ring.size() < 3) return;
        if (c.rings) {
            c.rings->push_back(std::move(ring));
            return;
        }
        Shape& s = Emit(e, c, ShapeKind::kRegion);
        s.parts.push_back(std::move(ring));
        s.fill = fill;
    }

    void Rings(const DxfEntity& e, const Context& c, std::vector<std::vector<DPoint>> rings, int fill) {
        // Short rings go first, so a region is emitted only when something is left of it. The rest
        // stay together in one shape; sending each through Ring would make separate regions.
        rings.erase(std::remove_if(rings.begin(), rings.end(), [](const auto& r) { return r.size() < 3; }),
                    rings.end());
        if (rings.empty()) return;
        if (c.rings) {
            for (auto& r : rings) c.rings->push_back(std::move(r));
            return;
        }
        Shape& s = Emit(e, c, ShapeKind::kRegion);
        s.parts = std::move(rings);
        s.fill = fill;
    }

    void Line(const DxfEntity& e, const Context& c, std::vector<DPoint> points) {
        if (points.size() < 2) return;
        Shape& s = Emit(e, c, ShapeKind::kPolyline);
        s.parts.push_back(std::move(points));
    }

    // Runs after curves were cut into points in the entity's own plane. Mapping the vertices first
    // would spoil a bulge under unequal scales, where its arc becomes part of an ellipse.
    static void MapAll(const DxfAffine& m, std::vector<DPoint>* points) {
        for (DPoint& p : *points) p = m.Apply(p);
    }

    // ---- entity kinds ----

    void Point(const DxfEntity& e, const Context& c) {
        // Points, lines, ellipses, splines and 3D vertices hold world coordinates, so only the
        // context's map applies; entities drawn in an object plane go through Ocs instead.
        Shape& s = Emit(e, c, ShapeKind::kPoint);
        s.parts.push_back({c.m.Apply({e.Real(10), e.Real(20)})});
    }

    void LineEntity(const DxfEntity& e, const Context& c) {
        Shape& s = Emit(e, c, ShapeKind::kLine);
        s.parts.push_back({c.m.Apply({e.Real(10), e.Real(20)}), c.m.Apply({e.Real(11), e.Real(21)})});
    }

    // Vertices with bulges into points of the plane.
    static std::vector<DPoint> Bulged(const std::vector<DPoint>& v, const std::vector<double>& bulges,
                                      bool closed) {
        std::vector<DPoint> pts;
        if (v.empty()) return pts;
        // bulges[i] shapes the segment that leaves v[i], so both lists need equal length. A closed
        // outline has one more segment, back to v[0]: three vertices give i = 0, 1, 2 and a result
        // that ends on its first point again; an open one stops after i = 1.
        pts.push_back(v[0]);
        std::size_t n = v.size();
        for (std::size_t i = 0; i + 1 < n + (closed ? 1 : 0); ++i) {
            const DPoint& to = v[(i + 1) % n];
            DxfBulgePoints(v[i], to, bulges[i], &pts);
        }
        return pts;
    }

    void Outline(const DxfEntity& e, const Context& c, const DxfAffine& m, std::vector<DPoint> v,
                 const std::vector<double>& bulges, bool closed) {
        // A closing vertex that repeats the first is dropped.
        std::vector<double> b = bulges;
        // The repeat takes its own bulge with it: the closing segment is drawn with the bulge of
        // the vertex before it. Only an exact repeat counts.
        if (closed && v.size() > 1 && v.front().x == v.back().x && v.front().y == v.back().y) {
            v.pop_back();
            b.pop_back();
        }
        std::vector<DPoint> pts = Bulged(v, b, closed);
        MapAll(m, &pts);
        if (closed)
            Ring(e, c, std::move(pts), 0);
        else
            Line(e, c, std::move(pts));
    }

    void LwPolyline(const DxfEntity& e, const Context& c) {
        std::vector<DPoint> v;
        std::vector<double> bulges;
        // The vertices are a flat run of groups: 10 opens a vertex, and a 20 or 42 belongs to the
        // latest one. A vertex without a 42 keeps the bulge 0 it was opened with.
        for (const DxfItem& i : e.items) {
            if (i.code == 10) {
                v.push_back({i.real, 0});
                bulges.push_back(0);
            } else if (i.code == 20 && !v.empty()) {
                v.back().y = i.real;
            } else if (i.code == 42 && !bulges.empty()) {
                bulges.back() = i.real;
            }
        }
        Outline(e, c, Ocs(e, c, e.Real(38)), std::move(v), bulges, (e.Int(70) & 1) != 0);
    }

    void Polyline(const DxfEntity& e, const Context& c) {
        std::int64_t flags = e.Int(70);
        // One entity type holds several things, tested in this order: 64 is a polyface mesh, 16 a
        // polygon mesh, and otherwise it is a line, which 8 makes three-dimensional.
        if (flags & 64) {
            // A polyface mesh: vertices, then faces of up to four of them.
            std::vector<DPoint> vertices;
            std::vector<std::vector<DPoint>> faces;
            for (const DxfEntity& v : e.children) {
                std::int64_t vf = v.Int(70);
                // Flags 128 and 64 together mark a position, 128 alone a face that refers to
                // positions. The index check below sees only positions read so far, so they must
                // come before their faces.
                if ((vf & 128) && (vf & 64)) {
                    vertices.push_back(c.m.Apply({v.Real(10), v.Real(20)}));
                } else if (vf & 128) {
                    std::vector<DPoint> face;
                    for (int code = 71; code <= 74; ++code) {
                        // Indices count from 1, and a negative one marks a hidden edge, so -3
                        // means vertices[2]. Zero, as in the unused fourth place of a triangle,
                        // and indices out of range are passed over.
                        std::int64_t k = std::llabs(v.Int(code));
                        if (k >= 1 && k <= static_cast<std::int64_t>(vertices.size()))
                            face.push_back(vertices[static_cast<std::size_t>(k - 1)]);
                    }
                    faces.push_back(std::move(face));
                }
            }
            Rings(e, c, std::move(faces), 0);
            return;
        }
        if (flags & 16) {
            // A polygon mesh: lines along both directions of its grid.
            std::int64_t mCount = e.Int(71), nCount = e.Int(72);
            std::vector<DPoint> grid;
            for (const DxfEntity& v : e.children) grid.push_back(c.m.Apply({v.Real(10), v.Real(20)}));
            if (mCount < 1 || nCount < 1 || mCount * nCount > static_cast<std::int64_t>(grid.size())) {
                Skip("POLYLINE");
                return;
            }
            // The grid lies row after row: with nCount 3, row 1 and column 2 is grid[5]. A 2 by 3
            // mesh gives two lines of three points and then three lines of two.
            for (std::int64_t i = 0; i < mCount; ++i) {
                std::vector<DPoint> row(grid.begin() + i * nCount, grid.begin() + (i + 1) * nCount);
                Line(e, c, std::move(row));
            }
            for (std::int64_t j = 0; j < nCount; ++j) {
                std::vector<DPoint> col;
                for (std::int64_t i = 0; i < mCount; ++i)
                    col.push_back(grid[static_cast<std::size_t>(i * nCount + j)]);
                Line(e, c, std::move(col));
            }
            return;
        }
        bool threeD = (flags & 8) != 0;
        std::vector<DPoint> v;
        std::vector<double> bulges;
        for (const DxfEntity& x : e.children) {
            // Frame points of a fitted spline are not on the line.
            if (x.Int(70) & 16) continue;
            v.push_back({x.Real(10), x.Real(20)});
            bulges.push_back(threeD ? 0 : x.Real(42));
        }
        // A 2D polyline lies in its object plane at the elevation of the header's group 30; a 3D
        // one is already in the context's coordinates.
        DxfAffine m = threeD ? c.m : Ocs(e, c, e.Real(30));
        Outline(e, c, m, std::move(v), bulges, (flags & 1) != 0);
    }

    void Circle(const DxfEntity& e, const Context& c) {
        DxfAffine m = Ocs(e, c, e.Real(30));
        DPoint centre{e.Real(10), e.Real(20)};
        double r = std::fabs(e.Real(40));
        if (!(r > 0)) return;
        double scale = 0, turn = 0;
        bool mirrored = false;
        // An ellipse object is held as a rectangle, so it fits only while the map keeps circles
        // round, and it cannot serve as a ring of an insert's region. Radius 2, scale 3 and centre
        // (10,10) give the corners (4,4) and (16,16).
        if (!c.rings && DxfIsSimilarity(m, &scale, &turn, &mirrored)) {
            DPoint p = m.Apply(centre);
            double rr = r * scale;
            Shape& s = Emit(e, c, ShapeKind::kEllipse);
            s.parts.push_back({{p.x - rr, p.y - rr}, {p.x + rr, p.y + rr}});
            return;
        }
        std::vector<DPoint> pts;
        DxfArcPoints(centre, r, 0, 360, &pts);
        // The full circle ends where it began; removing the repeat leaves 72 points.
        pts.pop_back();
        MapAll(m, &pts);
        Ring(e, c, std::move(pts), 0);
    }

    void Arc(const DxfEntity& e, const Context& c) {
        DxfAffine m = Ocs(e, c, e.Real(30));
        DPoint centre{e.Real(10), e.Real(20)};
        double r = std::fabs(e.Real(40));
        if (!(r > 0)) return;
        double a1 = e.Real(50), a2 = e.Real(51);
        double scale = 0, turn = 0;
        bool mirrored = false;
        if (DxfIsSimilarity(m, &scale, &turn, &mirrored)) {
            DPoint p = m.Apply(centre);
            double rr = r * scale;
            Shape& s = Emit(e, c, ShapeKind::kArc);
            s.parts.push_back({{p.x - rr, p.y - rr}, {p.x + rr, p.y + rr}});
            // Under a mirror the angle v goes to turn - v, which also reverses the direction, so
            // the ends swap to keep the arc counter-clockwise: 10 to 80 with turn 0 becomes -80 to
            // -10.
            s.start = mirrored ? turn - a2 : turn + a1;
            s.end = mirrored ? turn - a1 : turn + a2;
            return;
        }
        std::vector<DPoint> pts;
        DxfArcPoints(centre, r, a1, a2, &pts);
        MapAll(m, &pts);
        Line(e, c, std::move(pts));
    }

    void Ellipse(const DxfEntity& e, const Context& c) {
        DPoint centre{e.Real(10), e.Real(20)};
        DPoint major{e.Real(11), e.Real(21)};
        double mz = e.Real(31);
        double ratio = e.Real(40, 1);
        double nx = e.Real(210, 0), ny = e.Real(220, 0), nz = e.Real(230, 1);
        // The minor axis: the normal crossed with the major axis, at the ratio.
        DPoint minor{(ny * mz - nz * major.y) * ratio, (nz * major.x - nx * mz) * ratio};
        // The cross product above used the normal as given, so its length is divided out here:
        // normal (0,0,2), major axis (3,0) and ratio 0.5 give (0,3) and then (0,1.5).
        double len = std::sqrt(nx * nx + ny * ny + nz * nz);
        if (len > 0) minor = {minor.x / len, minor.y / len};
        double t0 = e.Real(41, 0), t1 = e.Real(42, 2 * std::numbers::pi);
        // Two zero parameters also mean the whole ellipse; the 1e-9 allows for a 2 pi with rounded
        // digits.
        bool full = std::fabs(std::fabs(t1 - t0) - 2 * std::numbers::pi) < 1e-9 || (t0 == 0 && t1 == 0);
        DPoint p = c.m.Apply(centre), mj = c.m.ApplyVector(major), mn = c.m.ApplyVector(minor);
        double a = std::hypot(mj.x, mj.y), b = std::hypot(mn.x, mn.y);
        auto level = [](DPoint v, double l) { return std::fabs(v.y) <= 1e-9 * l; };
        auto upright = [](DPoint v, double l) { return std::fabs(v.x) <= 1e-9 * l; };
        // Only a whole ellipse whose mapped axes lie along x and y fits an ellipse object. A
        // turned, skewed or partial one, or one gathered for an insert's region, is cut into
        // points.
        if (full && !c.rings && a > 0 && b > 0 &&
            ((level(mj, a) && upright(mn, b)) || (upright(mj, a) && level(mn, b)))) {
            // When the major axis stands upright its length is the half height, so the two change
            // places.
            double hx = level(mj, a) ? a : b, hy = level(mj, a) ? b : a;
            Shape& s = Emit(e, c, ShapeKind::kEllipse);
            s.parts.push_back({{p.x - hx, p.y - hy}, {p.x + hx, p.y + hy}});
            return;
        }
        std::vector<DPoint> pts;
        DxfEllipsePoints(centre, major, minor, full ? 0 : t0, full ? 2 * std::numbers::pi : t1, &pts);
        MapAll(c.m, &pts);
        if (full) {
            pts.pop_back();
            Ring(e, c, std::move(pts), 0);
        } else {
            Line(e, c, std::move(pts));
        }
    }

    void Solid(const DxfEntity& e, const Context& c, bool face) {
        DxfAffine m = face ? c.m : Ocs(e, c, e.Real(30));
        // A missing fourth corner copies the third, and the test below then removes it to leave a
        // triangle.
        DPoint p[4] = {{e.Real(10), e.Real(20)},
                       {e.Real(11), e.Real(21)},
                       {e.Real(12), e.Real(22)},
                       {e.Real(13, e.Real(12)), e.Real(23, e.Real(22))}};
        // A solid's third and fourth corners are written crosswise.
        std::vector<DPoint> ring =
            face ? std::vector<DPoint>{p[0], p[1], p[2], p[3]} : std::vector<DPoint>{p[0], p[1], p[3], p[2]};
        if (ring[2].x == ring[3].x && ring[2].y == ring[3].y) ring.pop_back();
        // A face may also close its triangle by repeating the first corner instead of the third.
        if (face && ring.size() == 4 && ring[3].x == ring[0].x && ring[3].y == ring[0].y) ring.pop_back();
        MapAll(m, &ring);
        Ring(e, c, std::move(ring), face ? 0 : 1);
    }

    // The groups of a hatch's boundary, read in order from the path count on.
    struct Cursor {
        // Groups passed over while looking for a code are gone, so callers must ask for codes in
        // the order the file holds them. Asking for an absent one runs to the end, after which
        // reads give 0.
        const std::vector<DxfItem>& items;
        std::size_t at;
        const DxfItem* Next(int code) {
            // The next group of this code, without passing another code of the path's own.
            while (at < items.size()) {
                const DxfItem& i = items[at++];
                if (i.code == code) return &i;
            }
            return nullptr;
        }
        double Real(int code) {
            const DxfItem* i = Next(code);
            return i ? i->real : 0;
        }
        std::int64_t Int(int code) {
            const DxfItem* i = Next(code);
            return i ? i->integer : 0;
        }
    };

    void Hatch(const DxfEntity& e, const Context& c) {
        std::size_t start = 0;
        while (start < e.items.size() && e.items[start].code != 91) ++start;
        if (start == e.items.size()) return;
        // Reading starts after the path count, which keeps the 10 and 20 of the hatch's elevation
        // point from being taken for a vertex.
        Cursor k{e.items, start + 1};
        std::int64_t paths = e.items[start].integer;
        DxfAffine m = Ocs(e, c, e.Real(30));
        std::vector<std::vector<DPoint>> rings;
        // The count comes from the file, so the loop also stops at a fixed cap and when the groups
        // run out.
        for (std::int64_t n = 0; n < paths && n < 100000 && k.at < e.items.size(); ++n) {
            // Bit 2 marks a path given as one polyline with bulges; without it the path is a list
            // of separate edges.
            std::int64_t type = k.Int(92);
            std::vector<DPoint> ring;
            if (type & 2) {
                bool bulged = k.Int(72) != 0;
                // Read only to move the cursor on; the path is treated as closed whatever the flag
                // says.
                bool closed = k.Int(73) != 0;
                (void)closed;
                std::int64_t count = k.Int(93);
                std::vector<DPoint> v;
                std::vector<double> b;
                for (std::int64_t i = 0; i < count && i < 1000000 && k.at < e.items.size(); ++i) {
                    // The cursor moves with each read, so x and y go into variables one after the
                    // other; as arguments of one call their order of evaluation would not be
                    // fixed.
                    double x = k.Real(10), y = k.Real(20);
                    v.push_back({x, y});
                    double bulge = 0;
                    // Only a 42 directly at the cursor is taken. Looking for it with Next would
                    // run past the following vertices when this one has no bulge.
                    if (bulged && k.at < e.items.size() && e.items[k.at].code == 42)
                        bulge = e.items[k.at++].real;
                    b.push_back(bulge);
                }
                if (v.size() > 1 && v.front().x == v.back().x && v.front().y == v.back().y) {
                    v.pop_back();
                    b.pop_back();
                }
                ring = Bulged(v, b, true);
                // Bulged closes the outline by repeating its first point; rings are kept without
                // that repeat.
                if (!ring.empty()) ring.pop_back();
            } else {
                std::int64_t edges = k.Int(93);
                for (std::int64_t i = 0; i < edges && i < 1000000 && k.at < e.items.size(); ++i) {
                    std::int64_t edge = k.Int(72);
                    std::vector<DPoint> pts;
                    if (edge == 1) {
                        double x1 = k.Real(10), y1 = k.Real(20), x2 = k.Real(11), y2 = k.Real(21);
                        pts = {{x1, y1}, {x2, y2}};
                    } else if (edge == 2) {
                        double x = k.Real(10), y = k.Real(20), r = k.Real(40), a1 = k.Real(50),
                               a2 = k.Real(51);
                        bool ccw = k.Int(73) != 0;
                        if (ccw) {
                            DxfArcPoints({x, y}, r, a1, a2, &pts);
                        } else {
                            // Clockwise arcs give their angles as seen turned over.
                            DxfArcPoints({x, y}, r, -a2, -a1, &pts);
                            // A clockwise arc with angles 270 and 360 is sampled from -360 to
                            // -270, that is from 0 to 90 degrees; the reversal makes it run from
                            // 90 down to 0, in the path's own direction.
                            std::reverse(pts.begin(), pts.end());
                        }
                    } else if (edge == 3) {
                        double x = k.Real(10), y = k.Real(20), mx = k.Real(11), my = k.Real(21);
                        double ratio = k.Real(40), a1 = k.Real(50), a2 = k.Real(51);
                        bool ccw = k.Int(73) != 0;
                        // The major axis turned a quarter counter-clockwise and shortened: (4,0)
                        // at ratio 0.5 gives (0,2).
                        DPoint mn{-my * ratio, mx * ratio};
                        double t0 = a1 * std::numbers::pi / 180, t1 = a2 * std::numbers::pi / 180;
                        if (ccw) {
                            DxfEllipsePoints({x, y}, {mx, my}, mn, t0, t1, &pts);
                        } else {
                            DxfEllipsePoints({x, y}, {mx, my}, mn, -t1, -t0, &pts);
                            std::reverse(pts.begin(), pts.end());
                        }
                    } else if (edge == 4) {
                        int degree = static_cast<int>(k.Int(94));
                        // Both flags are read past and ignored: whether the curve has weights
                        // shows from the 42 after a control point.
                        k.Int(73);
                        k.Int(74);
                        std::int64_t knots = k.Int(95), controls = k.Int(96);
                        std::vector<double> kv;
                        std::vector<DPoint> cv;
                        std::vector<double> w;
                        for (std::int64_t j = 0; j < knots && j < 100000; ++j) kv.push_back(k.Real(40));
                        for (std::int64_t j = 0; j < controls && j < 100000; ++j) {
                            double x = k.Real(10), y = k.Real(20);
                            cv.push_back({x, y});
                            if (k.at < e.items.size() && e.items[k.at].code == 42)
                                w.push_back(e.items[k.at++].real);
                        }
                        // The sampler can leave points behind when it fails; the assignment
                        // replaces them, and the control polygon stands in for the curve.
                        if (!DxfSplinePoints(degree, cv, kv, w, &pts)) pts = cv;
                    } else {
                        // With an unknown edge type there is no telling where its groups end, so
                        // the path's other edges are given up and the ring keeps what it has.
                        break;
                    }
                    // Edges join end to start; a repeated joint is kept once.
                    for (const DPoint& p : pts)
                        if (ring.empty() || ring.back().x != p.x || ring.back().y != p.y) ring.push_back(p);
                }
                if (ring.size() > 1 && ring.front().x == ring.back().x && ring.front().y == ring.back().y)
                    ring.pop_back();
            }
            // The boundary objects it was made from are named after the path.
            std::int64_t sources = 0;
            if (k.at < e.items.size() && e.items[k.at].code == 97) sources = e.items[k.at++].integer;
            for (std::int64_t j = 0; j < sources && k.at < e.items.size() && e.items[k.at].code == 330; ++j)
                ++k.at;
            MapAll(m, &ring);
            // A ring that came out too short, even an empty one, is pushed as well; Rings filters
            // them.
            rings.push_back(std::move(ring));
        }
        // Group 70 is 1 for a solid fill; other values are taken as a pattern, and all patterns
        // share one hatched fill.
        Rings(e, c, std::move(rings), e.Int(70) == 1 ? 1 : 2);
    }

    void Spline(const DxfEntity& e, const Context& c) {
        int degree = static_cast<int>(e.Int(71, 3));
        std::vector<double> knots, weights;
        std::vector<DPoint> control, fit;
        // x and y arrive as separate groups, and a y completes the latest x of its own list: 20
        // goes with 10 for control points, 21 with 11 for fit points.
        for (const DxfItem& i : e.items) {
            if (i.code == 40) knots.push_back(i.real);
            if (i.code == 41) weights.push_back(i.real);
            if (i.code == 10) control.push_back({i.real, 0});
            if (i.code == 20 && !control.empty()) control.back().y = i.real;
            if (i.code == 11) fit.push_back({i.real, 0});
            if (i.code == 21 && !fit.empty()) fit.back().y = i.real;
        }
        std::vector<DPoint> pts;
        // Three attempts in turn: the control points as given, a curve solved through the fit
        // points, and last the bare points joined by straight lines.
        if (!DxfSplinePoints(degree, control, knots, weights, &pts)) {
            // Only the points it passes through: the curve is made through them.
            std::vector<DPoint> through;
            std::vector<double> throughKnots;
            // Drops whatever the failed attempt had already appended.
            pts.clear();
            int fitDegree = std::clamp(degree, 1, 3);
            // At degree 3 this asks for at least four fit points; fewer are joined straight. The
            // upper limit bounds the system to be solved.
            if (fit.size() > static_cast<std::size_t>(fitDegree) && fit.size() <= 100000 &&
                DxfSplineThrough(fitDegree, fit, &through, &throughKnots) &&
                DxfSplinePoints(fitDegree, through, throughKnots, {}, &pts)) {
            } else {
                pts = !fit.empty() ? fit : control;
            }
        }
        MapAll(c.m, &pts);
        bool closed = (e.Int(70) & 1) != 0;
        if (closed) {
            // The ends were computed and mapped separately, so they are compared with a small
            // tolerance rather than exactly.
            if (pts.size() > 1 &&
                std::hypot(pts.front().x - pts.back().x, pts.front().y - pts.back().y) < 1e-9)
                pts.pop_back();
            Ring(e, c, std::move(pts), 0);
        } else {
            Line(e, c, std::move(pts));
        }
    }

    // Serves LEADER, whose vertices are in 10 and 20, and MLINE, with 11 and 21; in both the y
    // code is the x code plus 10.
    void Vertices(const DxfEntity& e, const Context& c, int xCode, bool closed) {
        std::vector<DPoint> pts;
        for (const DxfItem& i : e.items) {
            if (i.code == xCode) pts.push_back({i.real, 0});
            if (i.code == xCode + 10 && !pts.empty()) pts.back().y = i.real;
        }
        MapAll(c.m, &pts);
        if (closed)
            Ring(e, c, std::move(pts), 0);
        else
            Line(e, c, std::move(pts));
    }

    // MTEXT formatting: paragraphs become line breaks, codes and braces go.
    static std::string PlainMText(const std::string& s) {
        // For example, {\H2;Room\P12} becomes Room, a line break and 12: the braces go, \H2; is
        // skipped up to its semicolon and \P turns into the break.
        std::string out;
        for (std::size_t i = 0; i < s.size(); ++i) {
            char ch = s[i];
            if (ch == '{' || ch == '}') continue;
            // A backslash at the very end has no code after it and stays as text.
            if (ch != '\\' || i + 1 >= s.size()) {
                out += ch;
                continue;
            }
            char code = s[++i];
            switch (code) {
                case 'P':
                case 'p':
                    if (code == 'P') {
                        out += '\n';
                    } else {
                        while (i < s.size() && s[i] != ';') ++i;
                    }
                    break;
                case '~':
                    out += ' ';
                    break;
                case '\\':
                case '{':
                case '}':
                    out += code;
                    break;
                case 'S': {
                    // A stacked fraction: a^b, a/b or a#b.
                    std::size_t stop = s.find(';', i + 1);
                    std::string body =
                        s.substr(i + 1, stop == std::string::npos ? std::string::npos : stop - i - 1);
                    for (char& b : body)
                        if (b == '^' || b == '#') b = '/';
                    out += body;
                    // i is left on the semicolon, which the loop's own step then passes. \S1^2;
                    // thus gives 1/2, and a fraction without a semicolon takes the rest of the
                    // text.
                    i = stop == std::string::npos ? s.size() : stop;
                    break;
                }
                // The backslash goes back in because Text runs DxfDrawingText on the result, and
                // without it the code could no longer be recognised.
                case 'U':
                case 'u':
                    // \U+XXXX is decoded with the drawing's texts.
                    out += '\\';
                    out += code;
                    break;
                // These switches have no argument and no semicolon. Left to the default case they
                // would swallow the text up to the next semicolon.
                case 'L':
                case 'l':
                case 'O':
                case 'o':
                case 'K':
                case 'k':
                case 'N':
                    break;
                default:
                    // \f...; \H...; \W...; \Q...; \T...; \A...; \C...; \c...
                    while (i < s.size() && s[i] != ';') ++i;
                    break;
            }
        }
        return out;
    }

    // A text at a point of its plane: the anchor, its size and turn in the drawing's plane.
    void Text(const DxfEntity& e, const Context& c, const DxfAffine& m, DPoint at, std::string text, double h,
              double degrees, double widthFactor, int hAlign, int vAlign) {
        // Decoding comes before measuring, since a coded character would otherwise count as
        // several.
        text = DxfDrawingText(d, text);
        if (text.empty() || !(h > 0)) return;
        int lines = 1;
        std::size_t longest = 0, current = 0;
        for (char ch : text) {
            if (ch == '\n') {
                ++lines;
                current = 0;
            } else {
                longest = std::max(longest, ++current);
            }
        }
        // No font is measured: a character counts as 0.6 of the height. Four letters at height 10
        // give a width of 24, and two lines a box 20 high.
        double w = 0.6 * h * static_cast<double>(longest) * (widthFactor > 0 ? widthFactor : 1);
        double boxH = h * lines;
        // The box's lower left corner, in the text's own turned frame.
        double dx = hAlign == 1 ? -w / 2 : hAlign == 2 ? -w : 0;
        double dy = vAlign == 3 ? -boxH : vAlign == 2 ? -boxH / 2 : 0;
        if (vAlign == 3 || lines == 1) dy += vAlign == 3 ? 0 : 0;
        double t = degrees * std::numbers::pi / 180;
        // The alignment offset runs along the text's own baseline, so it is turned by the text's
        // angle and added before m applies.
        DPoint corner{at.x + dx * std::cos(t) - dy * std::sin(t), at.y + dx * std::sin(t) + dy * std::cos(t)};
        // One factor has to serve both width and height, so unequal scales are averaged through
        // the area: 2 by 8 gives 4.
        double scale = std::sqrt(std::fabs(m.Det()));
        // Mapping the baseline as a vector picks up the turns and mirrors of the surrounding
        // inserts; adding their angles would miss a mirror.
        DPoint dir = m.ApplyVector({std::cos(t), std::sin(t)});
        Shape& s = Emit(e, c, ShapeKind::kText);
        s.parts.push_back({m.Apply(corner)});
        s.text = std::move(text);
        s.width = w * scale;
        s.height = boxH * scale;
        s.angle = std::atan2(dir.y, dir.x) * 180 / std::numbers::pi;
        s.justify = static_cast<std::int16_t>(hAlign == 1 ? 1 : hAlign == 2 ? 2 : 0);
    }

    void TextEntity(const DxfEntity& e, const Context& c, bool attribute) {
        DxfAffine m = Ocs(e, c, e.Real(30));
        // The vertical alignment sits in group 73 for TEXT but in 74 for ATTRIB.
        int h = static_cast<int>(e.Int(72)), v = static_cast<int>(e.Int(attribute ? 74 : 73));
        DPoint p10{e.Real(10), e.Real(20)};
        DPoint p11{e.Real(11, p10.x), e.Real(21, p10.y)};
        double height = e.Real(40), angle = e.Real(50);
        int hAlign = 0, vAlign = v;
        DPoint at = p10;
        if (h == 3 || h == 5) {
            // Aligned and fitted texts lie between their two points.
            angle = std::atan2(p11.y - p10.y, p11.x - p10.x) * 180 / std::numbers::pi;
        } else if (h != 0 || v != 0) {
            // Alignments other than left on the baseline are measured from the second point, which
            // falls back to the first when absent. Code 4, the middle, centres both ways.
            at = p11;
            hAlign = h == 4 ? 1 : h;
            if (h == 4) vAlign = 2;
        }
        Text(e, c, m, at, e.Text(1), height, angle, e.Real(41, 1), hAlign, vAlign);
    }

    void MText(const DxfEntity& e, const Context& c) {
        DxfAffine m = Ocs(e, c, e.Real(30));
        // A long text is split: the pieces in group 3 come first and group 1 holds the last one.
        std::string raw;
        for (const DxfItem& i : e.items)
            if (i.code == 3) raw += i.text;
        raw += e.Text(1);
        double angle = e.Real(50);
        // A direction vector takes precedence over the angle in group 50.
        if (e.Has(11)) angle = std::atan2(e.Real(21), e.Real(11)) * 180 / std::numbers::pi;
        int attach = static_cast<int>(e.Int(71, 1));
        if (attach < 1 || attach > 9) attach = 1;
        // The nine attachment points run row by row from the top left: 6 gives hAlign 2, right,
        // and vAlign 2, middle.
        int hAlign = (attach - 1) % 3;
        int vAlign = attach <= 3 ? 3 : attach <= 6 ? 2 : 1;
        Text(e, c, m, {e.Real(10), e.Real(20)}, PlainMText(raw), e.Real(40), angle, 1, hAlign, vAlign);
    }

    void Insert(const DxfEntity& e, const Context& c, bool dimension) {
        // A dimension is drawn by a block already in place, so it comes through here without
        // scale, turn, base or array, and a missing block is not counted as skipped.
        std::string name = Upper(e.Text(2));
        auto it = d.blocks.find(name);
        if (it == d.blocks.end()) {
            if (!dimension) Skip("INSERT");
            return;
        }
        const DxfBlock& block = it->second;
        // `active` holds just the blocks open on the present path, so a block may be inserted many
        // times side by side but not within itself, directly or through others.
        if (active.count(name) || c.depth >= kMaxDepth) {
            Skip(e.type);
            return;
        }
        std::string layer = Layer(e, c);
        // The copy passes on rings, handle, attributes and the counter of made shapes. Layer,
        // colour and line class are resolved against the outer context c, so BYBLOCK on the insert
        // itself refers to the block around it.
        Context inner = c;
        inner.depth = c.depth + 1;
        inner.layer = layer;
        inner.colour = Colour(e, c, layer);
        inner.lineClass = LineClass(e, c, layer);
        DxfAffine plane = dimension ? c.m : Ocs(e, c, e.Real(30));
        // A missing, zero or negative count means one column, as for rows below.
        int columns = dimension ? 1 : static_cast<int>(std::clamp<std::int64_t>(e.Int(70, 1), 1, kMaxArray));
        int rows = dimension ? 1 : static_cast<int>(std::clamp<std::int64_t>(e.Int(71, 1), 1, kMaxArray));
        double sx = e.Real(41, 1), sy = e.Real(42, 1);
        double columnGap = e.Real(44), rowGap = e.Real(45);
        active.insert(name);
        for (int row = 0; row < rows && !tooLarge; ++row) {
            // Visit stands in the condition so that places of an empty block are counted too; it
            // also turns false once tooLarge is set.
            for (int col = 0; col < columns && Visit(); ++col) {
                DxfAffine place =
                    dimension ? DxfAffine{}
                              : DxfInsertMap({e.Real(10), e.Real(20)}, sx, sy, e.Real(50),
                                             {block.baseX, block.baseY}, {col * columnGap, row * rowGap});
                // A point goes from the block to its place, then through the insert's object plane
                // and the context, both already joined in `plane`.
                inner.m = DxfCompose(plane, place);
                for (const DxfEntity& child : block.entities) {
                    Entity(child, inner);
                    if (tooLarge) break;
                }
            }
        }
        // Must be reached however the loops end, or later inserts of this block would be skipped
        // as loops; hence they are left by break and conditions, not by return.
        active.erase(name);
    }

    void Entity(const DxfEntity& e, const Context& c) {
        // Counted before the visibility test, so entities that draw nothing use up the allowance
        // as well.
        if (!Visit()) return;
        // The layer is the resolved one, so contents on "0" are hidden with the layer of their
        // insert. Group 60 is 1 for an entity marked invisible.
        if (rq.visibleOnly && (e.Int(60) == 1 || LayerHidden(Layer(e, c)))) return;
        const std::string& t = e.type;
        if (t == "POINT")
            Point(e, c);
        else if (t == "LINE" || t == "3DLINE")
            LineEntity(e, c);
        else if (t == "LWPOLYLINE")
            LwPolyline(e, c);
        else if (t == "POLYLINE")
            Polyline(e, c);
        else if (t == "CIRCLE")
            Circle(e, c);
        else if (t == "ARC")
            Arc(e, c);
        else if (t == "ELLIPSE")
            Ellipse(e, c);
        else if (t == "SOLID" || t == "TRACE")
            Solid(e, c, false);
        else if (t == "3DFACE")
            Solid(e, c, true);
        else if (t == "HATCH")
            Hatch(e, c);
        else if (t == "SPLINE")
            Spline(e, c);
        else if (t == "LEADER")
            Vertices(e, c, 10, false);
        else if (t == "MLINE")
            Vertices(e, c, 11, (e.Int(71) & 2) != 0);
        else if (t == "TEXT")
            TextEntity(e, c, false);
        else if (t == "MTEXT")
            MText(e, c);
        else if (t == "ATTRIB") {
            // Flag 1 marks an invisible attribute. It makes no text, though TopLevel still stores
            // its value when data is kept.
            if (!(e.Int(70) & 1)) TextEntity(e, c, true);
        } else if (t == "INSERT")
            Insert(e, c, false);
        else if (t == "DIMENSION")
            Insert(e, c, true);
        else if (t == "ATTDEF" || t == "SEQEND" || t == "VIEWPORT")
            return;  // templates of attributes and paper-space views draw nothing on the map
        else
            Skip(t);
    }

    // ---- the top level ----

    // The table of a layer, or null when the layer is not imported.
    Output* OutputFor(const std::string& layer, bool* blocks, bool* data) {
        std::string path = rq.into;
        *blocks = rq.preserveBlocks;
        *data = rq.preserveData;
        // An empty list sends every layer to the main table. Otherwise a layer's entry overrides
        // the request where it gives a value of its own; a negative preserve setting gives none.
        // When an entry is repeated, the last one wins.
        if (!rq.layers.empty()) {
            const DxfImportLayer* chosen = nullptr;
            for (const DxfImportLayer& l : rq.layers)
                if (StrEqualNoCase(l.name.c_str(), layer.c_str())) chosen = &l;
            if (!chosen) return nullptr;
            if (!chosen->into.empty()) path = chosen->into;
            if (chosen->preserveBlocks >= 0) *blocks = chosen->preserveBlocks != 0;
            if (chosen->preserveData >= 0) *data = chosen->preserveData != 0;
        }
        // Comparing paths as text works because DxfImport made them absolute and filled outputs
        // from the same entries.
        for (Output& o : outputs)
            if (StrEqualNoCase(o.path.c_str(), path.c_str())) return &o;
        return nullptr;
    }

    void TopLevel(const DxfEntity& e) {
        std::string layer = e.Text(8, "0");
        bool blocks = false, data = false;
        out = OutputFor(layer, &blocks, &data);
        if (!out) return;
        // Has to live until TopLevel returns: the contexts below hold a pointer to it, and Emit
        // copies from there.
        std::string handle = e.Text(5);
        Context c;
        c.m = root;
        c.handle = &handle;
        // Group 38 is the fallback because LWPOLYLINE keeps its elevation there.
        c.elevation = e.Real(30, e.Real(38));
        if (e.type != "INSERT") {
            Entity(e, c);
            return;
        }
        // Inserts go straight to Insert, past the test in Entity, so it is repeated here, ahead of
        // the attributes, which are hidden with their insert.
        if (rq.visibleOnly && (e.Int(60) == 1 || LayerHidden(layer))) return;
        // The attributes of an insert: columns of its rows, or texts.
        if (data && !e.children.empty()) {
            AttributeSet set;
            for (const DxfEntity& a : e.children)
                set.emplace_back(DxfDrawingText(d, a.Text(2)), DxfDrawingText(d, a.Text(1)));
            attributeSets.push_back(std::move(set));
            c.attributes = static_cast<int>(attributeSets.size()) - 1;
        } else {
            // Attributes are placed with the root map, not the block's, as their coordinates are
            // not the block's. c.made is still null, so they are not counted as shapes of the
            // insert.
            for (const DxfEntity& a : e.children) Entity(a, c);
        }
        std::vector<std::vector<DPoint>> rings;
        std::size_t made = 0;
        if (blocks) c.rings = &rings;
        c.made = &made;
        Insert(e, c, false);
        // Cleared first: with the pointer still set, Rings would push the rings back into the list
        // instead of emitting the region.
        c.rings = nullptr;
        if (!rings.empty()) Rings(e, c, std::move(rings), 0);
        // The region just emitted is counted through c.made as well, so 0 here means the insert
        // produced no shape at all.
        if (made == 0 && c.attributes >= 0) {
            // Attributes with nothing drawn keep their row at the insertion point.
            Shape& s = Emit(e, c, ShapeKind::kPoint);
            s.parts.push_back(
                {root.Apply(DxfOcsToWorld(e.Real(210, 0), e.Real(220, 0), e.Real(230, 1), e.Real(30))
                                .Apply({e.Real(10), e.Real(20)}))});
        }
    }
};

}  // namespace

// ---- tables ------------------------------------------------------------------------------

namespace {

enum class ColumnRole : std::uint8_t { kLayer, kHandle, kElevation, kAttribute };

// The position in the plan is also the column's number in the table; WriteTable relies on that
// when it assigns values.
struct ColumnPlan {
    std::string name;
    int type = kColChar;
    int width = 10;
    int decimals = 0;
    ColumnRole role = ColumnRole::kLayer;
    int attribute = -1;  // the attribute's tag index
};

std::uint32_t PenPattern(int lineClass) {
    switch (lineClass) {
        case 1:
            return 3;
        case 2:
            return 5;
        case 3:
            return 10;
        default:
            return 2;
    }
}

std::int16_t Tenths(double degrees) {
    // The result lies in 0 to 3599: -80 degrees becomes -800 and then 2800, while 359.97 rounds to
    // 3600 and is wrapped to 0 by the last modulo.
    long t = std::lround(std::fmod(degrees, 360.0) * 10.0);
    if (t < 0) t += 3600;
    return static_cast<std::int16_t>(t % 3600);
}

// The shape as a map object of the table's coordinate system; false when it
// holds nothing drawable.
bool MakeObject(const Shape& s, const CoordSysRec* cs, MapObject* o) {
    // Runs before anything can fail, because WriteTable frees the object whatever this returns.
    InitMapObject(o, kObjNone);
    PenStyle pen{1, PenPattern(s.lineClass), 0, s.colour};
    BrushStyle brush{s.fill == 0 ? 1u : s.fill == 1 ? 2u : 5u, s.colour, 0xFFFFFF, 1};
    auto begin = [&](ObjectKind kind) { return ObjSetKind(o, kind, 0) && ObjApplyCurrentStyle(o); };
    auto ints = [&](const std::vector<DPoint>& pts) {
        std::vector<IntPoint> ip(pts.size());
        // Goes to the integer grid of the table's coordinate system, where points that were
        // distinct may coincide.
        if (!pts.empty()) CSysCoordsToInt(pts.data(), ip.data(), cs, static_cast<std::uint32_t>(pts.size()));
        return ip;
    };
    switch (s.kind) {
        case ShapeKind::kPoint: {
            if (!begin(kObjPoint)) return false;
            IntPoint p = ints(s.parts[0])[0];
            SymbolStyle symbol = CurrentStyles.symbol;
            symbol.colour = s.colour;
            ObjSetPointAndSymbol(o, &p, &symbol);
            return true;
        }
        case ShapeKind::kLine: {
            if (!begin(kObjLine)) return false;
            std::vector<IntPoint> ip = ints(s.parts[0]);
            RectFromPoints(&o->bounds, &ip[0], &ip[1]);
            // The bounds alone do not tell which diagonal the line takes, so its two ends are
            // stored as well.
            SetObjectAttribute(o, kAttrLineEnds, ip.data());
            o->pen = pen;
            return true;
        }
        case ShapeKind::kPolyline:
        case ShapeKind::kRegion: {
            bool region = s.kind == ShapeKind::kRegion;
            if (!begin(region ? kObjRegion : kObjPolyline)) return false;
            for (const auto& part : s.parts) {
                std::vector<IntPoint> ip = ints(part);
                // Points that fall together in the table's grid are kept once.
                ip.erase(std::unique(
                             ip.begin(), ip.end(),
                             [](const IntPoint& a, const IntPoint& b) { return a.x == b.x && a.y == b.y; }),
                         ip.end());
                if (region && ip.size() > 1 && ip.front().x == ip.back().x && ip.front().y == ip.back().y)
                    ip.pop_back();
                // A part that shrinks away in the grid is left out on its own. The object fails
                // only when no part remains, and then without an error here, so WriteTable can
                // still write the row.
                if (ip.size() < (region ? 3u : 2u)) continue;
                int index = -1;
                auto n = static_cast<std::int32_t>(ip.size());
                if (!ObjAddSection(o, n, &index) || !ObjInsertNodes(o, index, 0, ip.data(), n)) return false;
            }
            if (ObjSectionCount(o) == 0) return false;
            o->pen = pen;
            if (region) o->brush = brush;
            ObjRecalc(o, 1);
            return true;
        }
        case ShapeKind::kEllipse: {
            if (!begin(kObjEllipse)) return false;
            std::vector<IntPoint> ip = ints(s.parts[0]);
            RectFromPoints(&o->bounds, &ip[0], &ip[1]);
            o->pen = pen;
            o->brush = brush;
            return true;
        }
        case ShapeKind::kArc: {
            if (!begin(kObjArc)) return false;
            const std::vector<DPoint>& dp = s.parts[0];
            std::vector<IntPoint> ip = ints(dp);
            RectFromPoints(&o->u.arc.rect, &ip[0], &ip[1]);
            o->u.arc.start = Tenths(s.start);
            o->u.arc.end = Tenths(s.end);
            // The table's grid may run the other way than the drawing's axes.
            int flipX = (dp[0].x < dp[1].x) != (ip[0].x < ip[1].x) ? 1 : 0;
            int flipY = (dp[0].y < dp[1].y) != (ip[0].y < ip[1].y) ? 1 : 0;
            // The angles were worked out for the drawing's axes. If y grows upwards there but
            // downwards in the grid, y1 < y2 turns into y1 > y2, flipY is 1 and the angles are
            // turned over to match.
            ArcAnglesNormalize(&o->u.arc.start, &o->u.arc.end, flipX, flipY);
            // Depends on the final rectangle and angles, so it has to follow the normalising.
            o->bounds = ArcObjComputeBounds(o);
            o->pen = pen;
            return true;
        }
        case ShapeKind::kText: {
            if (!begin(kObjText) || !ObjSetText(o, s.text.c_str())) return false;
            ObjTextVariant& t = o->u.text;
            t.font = CurrentStyles.font;
            t.font.foreColour = s.colour;
            // The anchor is the lower left corner, so the box is built upright from it.
            // TextObjRotateBox then turns it by t.angle, and only afterwards may the bounds and
            // the centre be taken from it.
            DPoint corners[2] = {s.parts[0][0], {s.parts[0][0].x + s.width, s.parts[0][0].y + s.height}};
            IntPoint ip[2];
            CSysCoordsToInt(corners, ip, cs, 2);
            RectFromPoints(&t.box, &ip[0], &ip[1]);
            t.height = t.box.y2 - t.box.y1;
            t.flags &= ~0xFEu;
            // A text longer than 255 is kept level, whatever its angle in the drawing.
            t.angle = t.length <= 255 ? Tenths(s.angle) : 0;
            std::int16_t j = s.justify;
            SetObjectAttribute(o, kAttrTextJustify, &j);
            TextObjScaleForCoordSys(&t.box, t.angle, cs);
            TextObjRotateBox(o);
            o->bounds = t.box;
            RectCenter(&t.box, &t.lineEnd);
            return true;
        }
    }
    return false;
}

bool ParseWhole(const std::string& text, bool* integer, double* value, int* decimals) {
    // The entire text must be one number, with spaces allowed around it: "12" is an integer,
    // "12.50" a number with 2 decimals, "1e3" a number but no integer, and "12 m" is refused.
    // Whole numbers beyond 2147483647 do not count as integers.
    const char* p = text.c_str();
    while (*p == ' ') ++p;
    if (!*p) return false;
    char* end = nullptr;
    double v = std::strtod(p, &end);
    while (end && *end == ' ') ++end;
    if (!end || *end || !std::isfinite(v)) return false;
    *value = v;
    const char* dot = std::strchr(p, '.');
    bool exponent = std::strpbrk(p, "eEnNiI") != nullptr;
    *integer = !dot && !exponent && std::fabs(v) <= 2147483647.0;
    *decimals = 0;
    if (dot) {
        const char* q = dot + 1;
        while (*q >= '0' && *q <= '9') ++q, ++*decimals;
    }
    return true;
}

// The columns of a table: its layer, what was asked to be stored, and one
// per attribute tag, typed by the values it holds.
std::vector<ColumnPlan> PlanColumns(const DxfImportRequest& rq, const Output& o,
                                    const std::vector<AttributeSet>& sets, std::vector<std::string>* tags) {
    std::vector<ColumnPlan> plan;
    std::size_t layerWidth = 10, handleWidth = 8;
    std::set<int> used;
    // Only attribute sets used by this table's shapes are noted, so a tag found solely in another
    // table's shapes makes no empty column here.
    for (const Shape& s : o.shapes) {
        layerWidth = std::max(layerWidth, s.layer.size());
        handleWidth = std::max(handleWidth, s.handle.size());
        if (s.attributes >= 0) used.insert(s.attributes);
    }
    ColumnNameSet names;
    auto add = [&](const std::string& name, int type, int width, int decimals, ColumnRole role,
                   int attribute) {
        // The column name is cut to 31 characters, but the tag list keeps the whole tag, which
        // WriteTable matches on.
        char n[32];
        StrCopyBounded(n, name.c_str(), sizeof n);
        MakeValidColumnName(n, &names);
        plan.push_back({n, type, width, decimals, role, attribute});
    };
    add("Layer", kColChar, static_cast<int>(std::min<std::size_t>(layerWidth, 254)), 0, ColumnRole::kLayer,
        -1);
    if (rq.storeHandles)
        add("Handle", kColChar, static_cast<int>(std::min<std::size_t>(handleWidth, 254)), 0,
            ColumnRole::kHandle, -1);
    if (rq.storeElevation) add("Elevation", kColFloat, 8, 0, ColumnRole::kElevation, -1);
    // Starts from the narrowest type; a value can only widen it, from integer to number to text.
    struct Stats {
        bool integer = true, number = true, any = false;
        std::size_t length = 1;
        int decimals = 0;
    };
    std::vector<Stats> stats;
    for (int index : used) {
        for (const auto& [tag, value] : sets[static_cast<std::size_t>(index)]) {
            // Tags match without regard to case and are numbered as they are first met. tags and
            // stats grow together, so one index serves both; tags must therefore come in empty.
            std::size_t k = 0;
            while (k < tags->size() && !StrEqualNoCase((*tags)[k].c_str(), tag.c_str())) ++k;
            if (k == tags->size()) {
                tags->push_back(tag);
                stats.emplace_back();
            }
            Stats& st = stats[k];
            st.length = std::max(st.length, value.size());
            bool whole = false;
            double v = 0;
            int dec = 0;
            // Blank values have already counted toward the width but say nothing about the type; a
            // tag with nothing but blanks stays text.
            bool blank = value.find_first_not_of(' ') == std::string::npos;
            if (blank) continue;
            st.any = true;
            if (!ParseWhole(value, &whole, &v, &dec)) {
                st.integer = st.number = false;
            } else {
                st.integer = st.integer && whole;
                st.decimals = std::max(st.decimals, dec);
            }
        }
    }
    for (std::size_t k = 0; k < tags->size(); ++k) {
        const Stats& st = stats[k];
        int attribute = static_cast<int>(k);
        const ColumnRole kAttr = ColumnRole::kAttribute;
        int width = static_cast<int>(std::min<std::size_t>(st.length, 254));
        if (st.any && st.integer) {
            if (rq.integerAsDecimal)
                add((*tags)[k], kColDecimal, std::min(20, width + 1), 0, kAttr, attribute);
            else
                add((*tags)[k], kColInteger, 4, 0, kAttr, attribute);
        } else if (st.any && st.number) {
            if (rq.floatAsDecimal) {
                // The values "12.50" and "3.125" have length 5 and at most 3 decimals, which gives
                // width 7 with 3 decimals. The decimals stay at least 2 below the width, even when
                // that is cut to 20.
                int w = std::min(20, width + 2);
                add((*tags)[k], kColDecimal, w, std::min(st.decimals, w - 2), kAttr, attribute);
            } else {
                add((*tags)[k], kColFloat, 8, 0, kAttr, attribute);
            }
        } else {
            add((*tags)[k], kColChar, width, 0, kAttr, attribute);
        }
    }
    return plan;
}

bool Literal(ColumnAssignment** list, std::int32_t column, ValueCell* v) {
    return AssignmentListAppendValue(list, column, v) != 0;
}

bool TextLiteral(ColumnAssignment** list, std::int32_t column, const std::string& text) {
    ValueCell v{};
    if (!MakeValue(&v, kValString, text.c_str())) return false;
    return Literal(list, column, &v);
}

// One table written whole and committed under a spare name.
bool WriteTable(const DxfImportRequest& rq, const Output& o, const std::vector<AttributeSet>& sets,
                const CoordSysRec& cs, SpareTable& work) {
    std::vector<std::string> tags;
    std::vector<ColumnPlan> plan = PlanColumns(rq, o, sets, &tags);
    if (!SpareTableBegin(&work, o.path.c_str(), kDriverNative, 0, o.path.c_str())) return false;
    // Only a description for SpareTableCreate; it is released below whether or not the table was
    // made.
    auto* b = static_cast<BaseTableRec*>(std::calloc(1, sizeof(BaseTableRec)));
    if (!b) {
        ReportError(kSevError, kMsgOutOfMemory);
        return false;
    }
    b->file.driverType = kDriverNative;
    DriverBlockInit(kDriverNative, &b->file.block);
    TableSetVersions(b, 300);
    b->columns = ColumnDescsAlloc(static_cast<int>(plan.size()));
    if (!b->columns) {
        std::free(b);
        ReportError(kSevError, kMsgOutOfMemory);
        return false;
    }
    b->columnCount = static_cast<int>(plan.size());
    for (std::size_t i = 0; i < plan.size(); ++i) {
        ColumnDesc& c = b->columns[i];
        StrCopyBounded(c.name, plan[i].name.c_str(), sizeof c.name);
        // The plan caps widths at 254, so narrowing them to 8 bits loses nothing.
        c.cell.type = static_cast<std::uint8_t>(plan[i].type);
        c.width = static_cast<std::uint8_t>(plan[i].width);
        c.decimals = static_cast<std::uint8_t>(plan[i].decimals);
    }
    TableRec* table = SpareTableCreate(&work, b);
    ColumnDescsFree(b->columns, b->columnCount);
    std::free(b);
    if (!table) return false;
    if (!CreateMapForTable(table, &cs)) {
        // A callee may already have reported the cause; the general message is added only when no
        // error stands.
        if (ErrCount() == 0) ReportError(kSevError, kMsgCreateFailed);
        return false;
    }
    std::uint8_t csIndex = 0;
    // Entered once per table; the value of each object below carries the index.
    if (!CoordSysTableIntern(&cs, &csIndex)) return false;
    bool ok = true;
    for (const Shape& s : o.shapes) {
        ColumnAssignment* list = nullptr;
        MapObject object;
        bool drawable = MakeObject(s, &cs, &object);
        // Two outcomes are told apart by the error count: a shape with nothing to draw still gets
        // its row, without an object, while a real error stops the table.
        if (!drawable && ErrCount() > 0) ok = false;
        for (std::size_t i = 0; ok && i < plan.size(); ++i) {
            const ColumnPlan& c = plan[i];
            auto column = static_cast<std::int32_t>(i);
            if (c.role == ColumnRole::kLayer) {
                ok = TextLiteral(&list, column, s.layer);
            } else if (c.role == ColumnRole::kHandle) {
                ok = TextLiteral(&list, column, s.handle);
            } else if (c.role == ColumnRole::kElevation) {
                ValueCell v{};
                ok = MakeNumberValue(s.elevation, kValFloat, &v) && Literal(&list, column, &v);
            } else if (s.attributes >= 0) {
                const AttributeSet& set = sets[static_cast<std::size_t>(s.attributes)];
                // The value is found by tag, since inserts may hold different tags in a different
                // order. A tag this insert lacks leaves the column unassigned.
                for (const auto& [tag, value] : set) {
                    if (!StrEqualNoCase(tag.c_str(), tags[static_cast<std::size_t>(c.attribute)].c_str()))
                        continue;
                    if (c.type == kColChar) {
                        ok = TextLiteral(&list, column, value);
                    } else if (value.find_first_not_of(' ') != std::string::npos) {
                        ValueCell v{};
                        // PlanColumns has parsed the non-blank values of a numeric column already,
                        // so strtod reads this one whole. Blanks are left unassigned rather than
                        // stored as 0.
                        double x = std::strtod(value.c_str(), nullptr);
                        int type = c.type == kColInteger ? kValInteger
                                   : c.type == kColFloat ? kValFloat
                                                         : kValDecimal;
                        ok = MakeNumberValue(x, type, &v) && Literal(&list, column, &v);
                    }
                    break;
                }
            }
        }
        if (ok && drawable) {
            ValueCell ov{};
            ok = MakeObjectValue(&object, csIndex, &ov) && Literal(&list, kColumnObject, &ov);
        }
        // Reached for undrawable shapes and after a failure too; the same holds for the list
        // below, which is why the loop breaks only after both.
        ObjFreeData(&object);
        std::int32_t last = 0;
        if (ok) ok = TableInsertRows(table, list, nullptr, 0, &last) != 0;
        AssignmentListFree(&list);
        if (!ok) break;
    }
    // The commit is tried only when all rows went in.
    return ok && TableCommit(table->bases[0], 0) != 0;
}

std::string TablePathFor(const std::string& given, const std::string& source) {
    char path[kPathSize];
    if (given.empty())
        PathCompanionName(path, source.c_str());
    else
        StrCopyBounded(path, given.c_str(), sizeof path);
    PathFixSeparators(path);
    // Absolute paths let the comparisons in DxfImport and OutputFor recognise one table given once
    // by name and once with its folder.
    PathMakeAbsoluteChecked(path);
    return path;
}

bool Exists(const std::string& path) {
    char found[kPathSize];
    return PathFindCase(path.c_str(), found, sizeof found) != 0;
}

}  // namespace

void DxfBoundsFromRect(const DRect& rect, DRect* out) {
    // Works on a copy, so out may be the same rectangle as rect.
    DRect r = rect;
    DRectNormalize(&r);
    double* v[] = {&r.x1, &r.y1, &r.x2, &r.y2};
    // Keeps the widening below finite: at the limits the width is 2e50, and ten times that is
    // still an ordinary double.
    for (double* x : v) *x = std::clamp(*x, -1e50, 1e50);
    double w = r.x2 - r.x1, h = r.y2 - r.y1;
    // Ten widths of room on either side: 0 to 100 becomes -1000 to 1100.
    out->x1 = r.x1 - 10 * w;
    out->x2 = r.x2 + 10 * w;
    out->y1 = r.y1 - 10 * h;
    out->y2 = r.y2 + 10 * h;
}

Flag16 DxfDefaultCoordSys(const DRect& bounds, CoordSysRec* out) {
    std::int16_t metric = 0;
    PrefsGet(&metric, 4, 22, 2);
    char clause[256];
    // Seventeen significant digits carry a double through text and back unchanged.
    std::snprintf(clause, sizeof clause,
                  "CoordSys NonEarth Units \"%s\" Bounds (%.17g, %.17g) (%.17g, %.17g)", metric ? "m" : "ft",
                  bounds.x1, bounds.y1, bounds.x2, bounds.y2);
    return ClauseToCoordSys(out, clause, 1);
}

Flag16 DxfImport(const DxfImportRequest& rq) {
    DxfReader* r = DxfReaderOpen(rq.source.c_str());
    if (!r) {
        if (ErrCount() == 0) ReportError(kSevError, kMsgFileExamineFailed, rq.source.c_str());
        return 0;
    }
    r->settings.suppressWarnings = rq.warnings ? 0 : 1;
    auto drawing = std::make_unique<DxfDrawing>();
    bool read = DxfDrawingRead(r, drawing.get());
    // Copied out because the reader is closed before the walk; the status text below is fetched
    // before closing for the same reason.
    DRect extents = r->extents;
    if (!read) {
        std::string where = DxfStatusText(r);
        DxfReaderClose(r);
        ReportError(kSevError, kMsgDxfFileError, rq.source.c_str(), where.c_str());
        return 0;
    }
    DxfReaderClose(r);
    const DxfDrawing& d = *drawing;
    // A layer named in the request must be in the layer table or on a top-level entity; otherwise
    // the import stops before anything is made.
    for (const DxfImportLayer& l : rq.layers) {
        if (!d.Layer(l.name)) {
            // Entities may name a layer the table of layers does not list.
            bool used = false;
            for (const DxfEntity& e : d.entities)
                if (StrEqualNoCase(e.Text(8, "0").c_str(), l.name.c_str())) used = true;
            if (!used) {
                ReportError(kSevError, kMsgDxfNoLayer, rq.source.c_str(), l.name.c_str());
                return 0;
            }
        }
    }

    // The tables in the order the statement names them, by their whole paths.
    DxfImportRequest whole = rq;
    std::string main = TablePathFor(rq.into, rq.source);
    // The walk uses this copy of the request, whose paths are all absolute, so that OutputFor
    // finds its tables by comparing text.
    whole.into = main;
    for (DxfImportLayer& l : whole.layers)
        if (!l.into.empty()) l.into = TablePathFor(l.into, rq.source);
    Importer im(whole, d);
    auto addOutput = [&](const std::string& path) {
        for (const Output& o : im.outputs)
            if (StrEqualNoCase(o.path.c_str(), path.c_str())) return;
        im.outputs.push_back({path, {}});
    };
    // With named layers, the main table is made only if one of them has no path of its own. The
    // list must be complete before the walk, as Importer keeps a pointer into it.
    if (rq.layers.empty()) addOutput(main);
    for (const DxfImportLayer& l : whole.layers) addOutput(l.into.empty() ? main : l.into);
    for (const Output& o : im.outputs) {
        // Tested for all tables before the walk, so one existing table refuses the whole import.
        if (Exists(o.path) && !rq.overwrite) {
            ReportError(kSevError, kMsgImportTableExists, o.path.c_str());
            return 0;
        }
    }
    // The drawing's plane into the table's: the transform, and the turn of y.
    if (rq.transformSet) {
        const DRect& s = rq.dxfRect;
        const DRect& t = rq.tableRect;
        // The axes are mapped separately: x from 0..100 to 500..700 gives a = 2 and c = 500, so 50
        // goes to 600. The source rectangle must have width and height, as both are divisors.
        im.root.a = (t.x2 - t.x1) / (s.x2 - s.x1);
        im.root.e = (t.y2 - t.y1) / (s.y2 - s.y1);
        im.root.c = t.x1 - s.x1 * im.root.a;
        im.root.f = t.y1 - s.y1 * im.root.e;
    }
    if (rq.autoflip) {
        DxfAffine flip;
        flip.e = -1;
        // Turns y over within the drawing's extents: for 10 to 30, f is 40 and 10 goes to 30. As
        // the inner map of DxfCompose it acts before the transform, in the drawing's own
        // coordinates.
        flip.f = extents.y1 + extents.y2;
        im.root = DxfCompose(im.root, flip);
    }
    for (const DxfEntity& e : d.entities) {
        im.TopLevel(e);
        // Asked first, since running out of visits sets tooLarge as well and would otherwise give
        // the other message.
        if (im.tooManyVisits) {
            ReportError(kSevError, kMsgDxfTooManySteps, rq.source.c_str(),
                        std::to_string(kMaxVisits).c_str());
            return 0;
        }
        if (im.tooLarge) {
            ReportError(kSevError, kMsgDxfTooLarge, rq.source.c_str(), std::to_string(kMaxShapes).c_str());
            return 0;
        }
    }
    if (!im.skipped.empty() && rq.warnings) {
        std::string list;
        for (const auto& [type, count] : im.skipped) {
            if (!list.empty()) list += ", ";
            list += type + " (" + std::to_string(count) + ")";
        }
        ShowWarningBox(MessageFill(LoadResString(kMsgDxfSkipped), {list.c_str()}).c_str());
    }
    CoordSysRec cs = rq.coordSys;
    if (!rq.coordSysSet) {
        // A non-earth system that holds every shape (the header's extents may be stale or missing).
        bool any = false;
        DRect all{};
        auto extend = [&](DPoint p) {
            // The first point sets the rectangle; starting from zeros would pull the origin into
            // it.
            if (!any) all = {p.x, p.y, p.x, p.y};
            any = true;
            all.x1 = std::min(all.x1, p.x), all.y1 = std::min(all.y1, p.y);
            all.x2 = std::max(all.x2, p.x), all.y2 = std::max(all.y2, p.y);
        };
        for (const Output& o : im.outputs)
            for (const Shape& s : o.shapes)
                for (const auto& part : s.parts)
                    for (DPoint p : part) {
                        extend(p);
                        if (s.kind == ShapeKind::kText) extend({p.x + s.width, p.y + s.height});
                    }
        if (!any) all = rq.transformSet ? rq.tableRect : extents;
        // A single point or a level line would give bounds without size, so one unit is added: a
        // point at 5 makes 5 to 6 and, once widened, -5 to 16.
        if (all.x2 - all.x1 <= 0) all.x2 = all.x1 + 1;
        if (all.y2 - all.y1 <= 0) all.y2 = all.y1 + 1;
        DRect bounds;
        DxfBoundsFromRect(all, &bounds);
        if (!DxfDefaultCoordSys(bounds, &cs)) {
            if (ErrCount() == 0) ReportError(kSevError, kMsgCreateFailed);
            return 0;
        }
    }
    // Every table is whole before any takes its name; a failure leaves none.
    std::vector<std::unique_ptr<SpareTable>> made;
    // The tables are held by pointer, so each SpareTable keeps its address while the vector grows.
    for (const Output& o : im.outputs) {
        made.push_back(std::make_unique<SpareTable>());
        if (!WriteTable(rq, o, im.attributeSets, cs, *made.back())) return 0;
    }
    // `made` was filled in step with outputs, so index i pairs a finished table with its path.
    for (std::size_t i = 0; i < made.size(); ++i)
        if (!SpareTablePlace(made[i].get(), 0, im.outputs[i].path.c_str())) return 0;
    return 1;
}
