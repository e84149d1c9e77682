// Every object kind of the bundled example tables, drawn into a 64 x 64
// window image, read back and checked pixel by pixel against the object's
// own geometry: areas filled inside and blank outside, lines inked along
// their segments and nowhere away from them, symbols at their points.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "coordsys/xform.h"
#include "core/errors.h"
#include "geometry/mapobject.h"
#include "kestrel/runstate.h"
#include "mapwin/objdraw.h"
#include "tables/opentables.h"
#include "tables/searchcursor.h"
#include "tables/tablerec.h"
#include "tests/support/colours.h"
#include "tests/support/drawwindow.h"

namespace fs = std::filesystem;

namespace {

// Draws objects from the example tables into a small window and compares the pixels with shapes
// computed here from the same coordinates. The tables are copied to the working folder, then
// opened one after another; up to three objects of each kind per table are fitted into the image,
// drawn and checked. Drawing and expectation share one transform, so both speak of the same place.
// Collections are checked part by part. A fatal failure leaves the cursor loop first and the test
// only after the cursor and table are closed.
constexpr int kSize = 64, kMargin = 6;

// Lines, borders, fills and symbols differ in colour, so a pixel tells which part of the style
// drew it. Text shares red with the symbols, and the checks for the two are separate.
ObjDrawStyle ExampleStyle() {
    ObjDrawStyle s{};
    s.linePen = PenStyle{1, 2, 0, kBlue};
    s.borderPen = PenStyle{1, 2, 0, kBlack};
    s.brush = BrushStyle{2, kMidGreen, kWhite, 0};
    std::strcpy(s.font.faceName, "Arial");
    s.font.pointSize = 8;
    s.font.foreColour = kRed;
    s.font.backColour = kWhite;
    s.symbol.shape = 32;
    s.symbol.colour = kRed;
    s.symbol.size = 9;
    s.symbol.kind = kSymbolVector;
    return s;
}

struct Seg {
    DPoint a, b;
};

// Projects the point onto the segment and clamps the position to its ends. From (0, 0) to (10, 0),
// the point (13, 4) projects to 1.3, is held at 1 and lies 5 away. A segment without length gives
// the distance to its single point, avoiding a division by zero.
double SegDistance(const Seg& s, double x, double y) {
    double dx = s.b.x - s.a.x, dy = s.b.y - s.a.y, len = dx * dx + dy * dy;
    double t = len > 0 ? ((x - s.a.x) * dx + (y - s.a.y) * dy) / len : 0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(s.a.x + t * dx - x, s.a.y + t * dy - y);
}

// The sections of an object with nodes, in view doubles.
std::vector<std::vector<DPoint>> Sections(const MapObject* o, const CoordTransform* t) {
    std::vector<std::vector<DPoint>> out;
    // Objects that are not of a poly kind are read as one section.
    int sections = ObjIsPolyKind(o) ? o->u.poly.sectionCount : 1;
    for (int s = 0; s < sections; ++s) {
        std::int32_t n = ObjSectionNodeCount(o, nullptr, s);
        std::vector<DPoint> ring;
        for (std::int32_t i = 0; i < n; ++i) {
            IntPoint p{};
            if (!ObjGetNodeAt(o, nullptr, s, i, &p)) continue;
            DPoint v;
            XformDataToViewPointsD(t, &p, &v, 1);
            ring.push_back(v);
        }
        out.push_back(ring);
    }
    return out;
}

// Sections are never joined to each other. Closing a ring that already repeats its first node adds
// a segment of no length, which the distance function copes with.
std::vector<Seg> Segments(const std::vector<std::vector<DPoint>>& rings, bool closed) {
    std::vector<Seg> out;
    for (const auto& r : rings) {
        for (std::size_t i = 1; i < r.size(); ++i) out.push_back({r[i - 1], r[i]});
        if (closed && r.size() > 2) out.push_back({r.back(), r.front()});
    }
    return out;
}

// Even-odd over all rings: holes are rings inside rings.
bool Inside(const std::vector<std::vector<DPoint>>& rings, double x, double y) {
    // Each edge that spans y and meets it to the right of x flips the answer, so a point in a hole
    // flips twice and ends up outside. Since one end must be above y and the other not, a shared
    // node counts once and level edges are passed over, which also keeps the division from meeting
    // zero.
    bool in = false;
    for (const auto& r : rings)
        for (std::size_t i = 0, j = r.size() - 1; i < r.size(); j = i++)
            if ((r[i].y > y) != (r[j].y > y) &&
                x < (r[j].x - r[i].x) * (y - r[i].y) / (r[j].y - r[i].y) + r[i].x)
                in = !in;
    return in;
}

double Nearest(const std::vector<Seg>& segs, double x, double y) {
    // Without segments the result stays huge, so every pixel then counts as far from the outline.
    double best = 1e300;
    for (const Seg& s : segs) best = std::min(best, SegDistance(s, x, y));
    return best;
}

// Whether a colour lies within `r` pixels of (x, y).
bool Near(const DrawTestWindow& win, std::uint32_t c, double x, double y, int r) {
    // Floor rather than a plain cast, which would pull -0.5 to pixel 0 instead of -1. A radius of
    // 1 searches a block of 3 by 3 pixels.
    int cx = static_cast<int>(std::floor(x)), cy = static_cast<int>(std::floor(y));
    for (int v = cy - r; v <= cy + r; ++v)
        for (int h = cx - r; h <= cx + r; ++h)
            if (win.px(h, v) == c) return true;
    return false;
}

// The example tables that carry objects, copied into the test's own folder
// so that opening them changes nothing in the tree.
std::vector<std::string> ExampleTables() {
    std::vector<std::string> names;
    for (const char* dir : {ORV_EXAMPLES_DIR, ORV_EXAMPLES_DIR "/data"}) {
        for (const auto& e : fs::directory_iterator(dir)) {
            if (e.path().extension() != ".tab") continue;
            fs::path map = e.path();
            map.replace_extension(".map");
            // A table with no .map file beside it is passed over, as only tables with objects are
            // of use here.
            if (!fs::exists(map)) continue;
            // All files that share the table's stem are copied, because a table is spread over
            // several files and opening it needs its companions.
            for (const auto& f : fs::directory_iterator(dir))
                if (f.path().stem() == e.path().stem())
                    fs::copy_file(f.path(), fs::current_path() / f.path().filename(),
                                  fs::copy_options::overwrite_existing);
            names.push_back(e.path().stem().string());
        }
    }
    // Directory order is unspecified; sorting gives the same order of tables on each run.
    std::sort(names.begin(), names.end());
    return names;
}

const char* KindName(int kind) {
    switch (kind) {
        case kObjPoint:
            return "point";
        case kObjLine:
            return "line";
        case kObjArc:
            return "arc";
        case kObjPolyline:
            return "polyline";
        case kObjRegion:
            return "region";
        case kObjText:
            return "text";
        case kObjRect:
            return "rectangle";
        case kObjRoundRect:
            return "rounded rectangle";
        case kObjEllipse:
            return "ellipse";
        case kObjMultipoint:
            return "multipoint";
        case kObjCollection:
            return "collection";
        default:
            return "other";
    }
}

void Check(DrawTestWindow& win, MapObject* o, const CoordTransform& t);

// Draws one object fitted into the image and checks its pixels.
void DrawAndCheck(DrawTestWindow& win, MapObject* o, const std::string& where) {
    SCOPED_TRACE(where + ": " + KindName(o->kind));
    IntRect b = o->bounds;
    // A point or a level line has no extent in one direction. Widening by 1000 on both sides keeps
    // the object centred and gives the scale below something to divide by.
    if (b.x2 - b.x1 < 2) b.x1 -= 1000, b.x2 += 1000;
    if (b.y2 - b.y1 < 2) b.y1 -= 1000, b.y2 += 1000;
    // Data y grows upwards, the image's downwards; the aspect is kept.
    double w = double(b.x2) - b.x1, h = double(b.y2) - b.y1;
    // The longer side gets 52 of the 64 pixels. An object 5200 wide and 2600 high has a scale of
    // 0.01, so the image spans 6400 units each way and the object covers 52 by 26 pixels in its
    // middle.
    double scale = (kSize - 2 * kMargin) / std::max(w, h);
    double cx = (double(b.x1) + b.x2) / 2, cy = (double(b.y1) + b.y2) / 2;
    IntRect data{
        static_cast<std::int32_t>(cx - kSize / scale / 2), static_cast<std::int32_t>(cy - kSize / scale / 2),
        static_cast<std::int32_t>(cx + kSize / scale / 2), static_cast<std::int32_t>(cy + kSize / scale / 2)};
    // The first y is the bottom edge and the second the top, which turns the picture upright in
    // the linear transform.
    IntRect view{0, kSize, kSize, 0};
    CoordTransform t;
    XformInitLinear(&t, &view, &data);
    if (o->kind != kObjCollection) {
        Check(win, o, t);
        return;
    }
    // A collection draws as its parts, each checked on its own in the same place.
    ObjDrawStyle style = ExampleStyle();
    win.fill(kWhite);
    ASSERT_TRUE(ObjDraw(win.w, o, &t, &style, 0, 0, 0, 0));
    // The whole collection need only leave some ink. The exact comparison follows for the parts
    // that exist, each drawn again on a white image.
    EXPECT_LT(win.count(kWhite, kSize, kSize), kSize * kSize);
    for (MapObject* p : {o->u.collection.region, o->u.collection.polyline, o->u.collection.multipoint})
        if (p) {
            SCOPED_TRACE(std::string("part ") + KindName(p->kind));
            Check(win, p, t);
        }
}

// Draws the object alone on white, demands some ink and then compares by kind. A failing ASSERT
// returns from this function only, so the caller has to ask for fatal failures itself.
void Check(DrawTestWindow& win, MapObject* o, const CoordTransform& t) {
    ObjDrawStyle style = ExampleStyle();
    win.fill(kWhite);
    ASSERT_TRUE(ObjDraw(win.w, o, &t, &style, 0, 0, 0, 0));
    int inked = 0;
    for (int v = 0; v < kSize; ++v)
        for (int x = 0; x < kSize; ++x) inked += win.px(x, v) != kWhite;
    ASSERT_GT(inked, 0);
    switch (o->kind) {
        case kObjRegion: {
            auto rings = Sections(o, &t);
            auto segs = Segments(rings, true);
            int filled = 0;
            for (int v = 0; v < kSize; ++v)
                for (int x = 0; x < kSize; ++x) {
                    // Geometry is tested at the centre of the pixel, hence the half.
                    double px = x + 0.5, py = v + 0.5;
                    if (Nearest(segs, px, py) < 2.0) continue;  // the outline and its rounding
                    std::uint32_t want = Inside(rings, px, py) ? kMidGreen : kWhite;
                    ASSERT_EQ(want, win.px(x, v)) << x << "," << v;
                    filled += want == kMidGreen;
                }
            // If all pixels lay within the outline's band or outside, the loop would have passed
            // without testing the fill, so at least one filled pixel must have been compared.
            EXPECT_GT(filled, 0);
            EXPECT_GT(win.count(kBlack, kSize, kSize), 0);  // the border
            break;
        }
        case kObjPolyline:
        case kObjLine: {
            std::vector<Seg> segs;
            if (o->kind == kObjLine) {
                // A line holds its two ends directly, so they are transformed here instead of
                // being read as nodes.
                IntPoint p[2] = {{o->u.line.x1, o->u.line.y1}, {o->u.line.x2, o->u.line.y2}};
                DPoint v[2];
                XformDataToViewPointsD(&t, p, v, 2);
                segs.push_back({v[0], v[1]});
            } else {
                segs = Segments(Sections(o, &t), false);
            }
            // The first pass shows that nothing is drawn two or more pixels away from the line;
            // the second shows that the line itself is there.
            for (int v = 0; v < kSize; ++v)
                for (int x = 0; x < kSize; ++x)
                    if (Nearest(segs, x + 0.5, v + 0.5) >= 2.0) {
                        ASSERT_EQ(kWhite, win.px(x, v)) << x << "," << v;
                    }
            for (const Seg& s : segs) {
                // Segments under 3 pixels are skipped. For the others the midpoint stands for the
                // whole, with a pixel of tolerance for rounding.
                if (std::hypot(s.b.x - s.a.x, s.b.y - s.a.y) < 3) continue;
                double mx = (s.a.x + s.b.x) / 2, my = (s.a.y + s.b.y) / 2;
                EXPECT_TRUE(Near(win, kBlue, mx, my, 1)) << mx << "," << my;
            }
            break;
        }
        case kObjPoint:
        case kObjMultipoint: {
            std::vector<DPoint> at;
            if (o->kind == kObjPoint) {
                IntPoint p{o->u.point.x, o->u.point.y};
                DPoint v;
                XformDataToViewPointsD(&t, &p, &v, 1);
                at.push_back(v);
            } else {
                for (const auto& r : Sections(o, &t)) at.insert(at.end(), r.begin(), r.end());
            }
            // A 9 point square: 12 pixels at 96 per inch, centred on each point.
            for (const DPoint& p : at) EXPECT_TRUE(Near(win, kRed, p.x, p.y, 1)) << p.x << "," << p.y;
            for (int v = 0; v < kSize; ++v)
                for (int x = 0; x < kSize; ++x) {
                    double d = 1e300;
                    // The larger of the two axis offsets is taken, so points at equal distance
                    // form a square like the symbol.
                    for (const DPoint& p : at)
                        d = std::min(d, std::max(std::abs(x + 0.5 - p.x), std::abs(v + 0.5 - p.y)));
                    // The symbol reaches 6 pixels from its centre, which leaves 2 to spare for
                    // rounding and smoothing.
                    if (d > 8) {
                        ASSERT_EQ(kWhite, win.px(x, v)) << x << "," << v;
                    }
                }
            break;
        }
        case kObjRect:
        case kObjEllipse: {
            // Filled inside the outline, blank outside it.
            DRect vb;
            XformDataRectToViewDRect(&t, &o->bounds, &vb);
            // The transform turns y over, so the ends may arrive in reverse order and are sorted
            // before they are compared.
            double l = std::min(vb.x1, vb.x2), r = std::max(vb.x1, vb.x2);
            double top = std::min(vb.y1, vb.y2), bottom = std::max(vb.y1, vb.y2);
            double ex = (l + r) / 2, ey = (top + bottom) / 2, ax = (r - l) / 2, ay = (bottom - top) / 2;
            int filled = 0;
            for (int v = 0; v < kSize; ++v)
                for (int x = 0; x < kSize; ++x) {
                    double px = x + 0.5, py = v + 0.5;
                    bool in = false, edge = false;
                    if (o->kind == kObjRect) {
                        in = px > l && px < r && py > top && py < bottom;
                        // The distance is to the sides' endless lines, so pixels beyond a corner
                        // but level with a side are skipped as well.
                        edge = std::min({std::abs(px - l), std::abs(px - r), std::abs(py - top),
                                         std::abs(py - bottom)}) < 2.0;
                    } else {
                        // The ellipse's own equation, with a band of two pixels about its outline.
                        double q = std::hypot((px - ex) / ax, (py - ey) / ay);
                        in = q < 1;
                        // On the outline q is 1, and its excess times the shorter half axis
                        // approximates pixels. With half axes 26 and 13, a q of 1.1 gives 1.3 and
                        // is skipped, while 1.2 gives 2.6 and is compared. Along the longer axis
                        // the band is therefore wider than two pixels.
                        edge = std::abs(q - 1) * std::min(ax, ay) < 2.0;
                    }
                    if (edge) continue;
                    ASSERT_EQ(in ? kMidGreen : kWhite, win.px(x, v)) << x << "," << v;
                    filled += in;
                }
            EXPECT_GT(filled, 0);
            break;
        }
        case kObjText:
            // The text's colour, and nothing outside its box.
            EXPECT_GT(win.count(kRed, kSize, kSize), 0);
            [[fallthrough]];
        default: {
            // Anything else stays within its own bounds.
            IntRect vb;
            XformDataToViewRect(&t, &o->bounds, &vb);
            // The turned y axis can leave the box upside down, and the comparisons below need its
            // first corner to be the smaller.
            RectNormalize(&vb);
            for (int v = 0; v < kSize; ++v)
                for (int x = 0; x < kSize; ++x)
                    if (x < vb.x1 - 2 || x > vb.x2 + 2 || v < vb.y1 - 2 || v > vb.y2 + 2) {
                        ASSERT_EQ(kWhite, win.px(x, v)) << x << "," << v;
                    }
            if (o->kind == kObjRoundRect) {
                // The centre is far from the rounded corners, so it must show the fill.
                EXPECT_EQ(kMidGreen, win.px((vb.x1 + vb.x2) / 2, (vb.y1 + vb.y2) / 2));
            }
            if (o->kind == kObjArc) {
                EXPECT_GT(win.count(kBlue, kSize, kSize), 0);
            }
            break;
        }
    }
}

TEST(ExampleKinds, EveryKindOfTheExampleTablesDrawsItsPixels) {
    std::vector<std::string> tables = ExampleTables();
    ASSERT_FALSE(tables.empty());
    // One window serves all objects; each check fills it white before drawing.
    DrawTestWindow win(kSize, kSize);
    ASSERT_TRUE(win.ok);
    std::set<int> kinds;
    for (const std::string& name : tables) {
        std::string alias = "Ex_" + name;
        ASSERT_EQ(
            1, RunStatements(("Open Table \"" + name + ".tab\" As " + alias + "\n").c_str(), 0, 0, nullptr))
            << name;
        TableRec* table = FindTableByName(alias.c_str());
        ASSERT_NE(nullptr, table) << name;
        // The first few objects of each kind in the table.
        std::map<int, int> drawn;
        SearchCursor cursor;
        // Close to the limits of 32-bit coordinates without reaching them, so the area search
        // passes over practically nothing.
        IntRect all{-2000000000, -2000000000, 2000000000, 2000000000};
        if (SearchCursorOpenArea(&cursor, table, &all, nullptr, 0, XformIdentity())) {
            MapObject o;
            InitMapObject(&o, kObjNone);
            // The same object is filled anew for each row, and its data is freed once after the
            // loop.
            while (SearchCursorNext(&cursor, 1, &o, nullptr)) {
                // Looking up a kind for the first time creates its count as 0. The limit of three
                // holds within one table, whereas the set of kinds gathers over all of them.
                if (o.kind == kObjNone || drawn[o.kind] >= 3) continue;
                ++drawn[o.kind];
                kinds.insert(o.kind);
                DrawAndCheck(win, &o, name + " row " + std::to_string(o.rowId));
                // Breaking out, not returning, lets the object, cursor and table be released
                // before the test ends below.
                if (HasFatalFailure()) break;
            }
            ObjFreeData(&o);
        }
        SearchCursorClose(&cursor);
        RunStatements(("Close Table " + alias + "\n").c_str(), 0, 0, nullptr);
        if (HasFatalFailure()) return;
    }
    // The examples hold areas, lines and points at least.
    EXPECT_TRUE(kinds.count(kObjRegion));
    // Either kind of line is enough, and likewise either kind of point.
    EXPECT_TRUE(kinds.count(kObjPolyline) || kinds.count(kObjLine));
    EXPECT_TRUE(kinds.count(kObjPoint) || kinds.count(kObjMultipoint));
    std::string seen;
    for (int k : kinds) seen += std::string(" ") + KindName(k);
    // Puts the kinds met into the test report, which shows what the example tables really covered.
    RecordProperty("kinds", seen);
    ErrClear();
}

}  // namespace
