// Every object kind the map file stores is written and read back unchanged.
#include <fstream>
#include <functional>
#include <string>

#include "coordsys/coordsys.h"
#include "geometry/collection.h"
#include "geometry/objattr.h"
#include "geometry/objderived.h"
#include "geometry/rect.h"
#include "geometry/stylerec.h"
#include "tests/tables/mapfile_testutil.h"

namespace {

using Builder = std::function<void(MapObject*)>;

void SetRect(IntRect* r, std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
    *r = IntRect{x1, y1, x2, y2};
}

// Adds one section and fills it from node 0. It does not close the ring, because polylines use it
// too: callers building a region repeat the first point at the end. A failed ASSERT returns from
// this helper only, not from the test.
void AddRing(MapObject* o, const std::vector<IntPoint>& pts) {
    int idx = 0;
    ASSERT_TRUE(ObjAddSection(o, static_cast<std::int32_t>(pts.size()), &idx));
    ASSERT_TRUE(ObjInsertNodes(o, idx, 0, pts.data(), static_cast<std::int32_t>(pts.size())));
}

// A builder fills a new object of the given kind and depends on nothing else, so a test can run it
// again later to get the expected object instead of keeping the first one.
struct Case {
    const char* name;
    ObjectKind kind;
    Builder build;
};

PenStyle Pen(int width, int pattern, std::uint32_t colour) {
    PenStyle p{};
    p.width = static_cast<std::int16_t>(width);
    p.pattern = static_cast<std::uint32_t>(pattern);
    p.colour = colour;
    return p;
}

BrushStyle Brush(int pattern, std::uint32_t fore, std::uint32_t back) {
    BrushStyle b{};
    b.pattern = static_cast<std::uint32_t>(pattern);
    b.foreColour = fore;
    b.backColour = back;
    return b;
}

// The order and content of this list matter to other tests. EveryTypeCodeKeepsItsBytes hashes the
// records in this order, so adding, moving or changing a case changes its fixed hashes, and
// HeaderObjectCountsMustFitTheFile takes entry 0 as a point.
std::vector<Case> Cases() {
    return {
        {"point compact", kObjPoint,
         [](MapObject* o) {
             o->u.point.x = 1000;
             o->u.point.y = -2000;
             o->u.point.symbol.kind = kSymbolVector;
             o->u.point.symbol.shape = 35;
             o->u.point.symbol.size = 18;
             o->u.point.symbol.colour = 0xFF0000;
             SetRect(&o->bounds, 1000, -2000, 1000, -2000);
         }},
        {"point far", kObjPoint,
         [](MapObject* o) {
             // The bounds have no size, so their centre is the point itself. Tests that use the
             // centre as origin store an offset of 0, and the large coordinates come back through
             // the origin.
             o->u.point.x = 900000000;
             o->u.point.y = -900000000;
             o->u.point.symbol.kind = kSymbolVector;
             o->u.point.symbol.shape = 32;
             o->u.point.symbol.size = 12;
             SetRect(&o->bounds, 900000000, -900000000, 900000000, -900000000);
         }},
        {"font symbol", kObjPoint,
         [](MapObject* o) {
             SymbolStyle& s = o->u.point.symbol;
             // Clears whatever symbol the new object started with, so the fields set below are the
             // only ones that are not zero.
             s = SymbolStyle{};
             s.kind = kSymbolFont;
             s.shape = 65;
             s.size = 24;
             s.colour = 0x00FF00;
             s.fontFlags = 0x11;
             s.rotation = 450;
             std::strcpy(s.fontName, "Symbol Sans");
             o->u.point.x = -30;
             o->u.point.y = 40;
             SetRect(&o->bounds, -30, 40, -30, 40);
         }},
        {"custom symbol", kObjPoint,
         [](MapObject* o) {
             SymbolStyle& s = o->u.point.symbol;
             s = SymbolStyle{};
             s.kind = kSymbolBitmap;
             s.shape = 0;
             s.size = 16;
             s.colour = 0x0000FF;
             s.bitmapStyle = 0x9;
             std::strcpy(s.bitmapName, "PIN1.BMP");
             o->u.point.x = 70000;
             o->u.point.y = 80000;
             SetRect(&o->bounds, 70000, 80000, 70000, 80000);
         }},
        {"multipoint font symbol", kObjMultipoint,
         [](MapObject* o) {
             IntPoint pts[] = {{0, 0}, {100, 50}, {-40, 30}};
             ASSERT_TRUE(ObjMultipointAppend(o, 3, pts));
             // Bounds are worked out from the points, so this has to follow the append. The tests
             // take the centre of these bounds as the origin of the record.
             ObjUpdateBounds(o);
             o->u.multipoint.label = IntPoint{100, 50};
             SymbolStyle& s = o->u.multipoint.symbol;
             s = SymbolStyle{};
             s.kind = kSymbolFont;
             s.shape = 40;
             s.size = 9;
             s.rotation = 900;
             std::strcpy(s.fontName, "Map Symbols");
         }},
        {"multipoint wide vector", kObjMultipoint,
         [](MapObject* o) {
             std::vector<IntPoint> pts;
             // 300 points are more than a one-byte count can hold, and x runs up to 299000, too
             // wide a span for 16-bit offsets.
             for (int i = 0; i < 300; ++i) pts.push_back({i * 1000, -i * 700});
             ASSERT_TRUE(ObjMultipointAppend(o, 300, pts.data()));
             ObjUpdateBounds(o);
             SymbolStyle& s = o->u.multipoint.symbol;
             s = SymbolStyle{};
             s.kind = kSymbolVector;
             s.shape = 34;
             s.size = 10;
             s.colour = 0xFF;
         }},
        {"multipoint custom", kObjMultipoint,
         [](MapObject* o) {
             IntPoint pts[] = {{5, 5}, {6, 6}};
             ASSERT_TRUE(ObjMultipointAppend(o, 2, pts));
             ObjUpdateBounds(o);
             SymbolStyle& s = o->u.multipoint.symbol;
             s = SymbolStyle{};
             s.kind = kSymbolBitmap;
             s.shape = 0;
             s.size = 20;
             s.bitmapStyle = 0x3;
             std::strcpy(s.bitmapName, "FLAG.BMP");
         }},
        {"text", kObjText,
         [](MapObject* o) {
             ASSERT_TRUE(ObjSetText(o, "Main Street"));
             ObjTextVariant& t = o->u.text;
             t.angle = 300;
             t.height = 120;
             t.box = IntRect{0, 0, 900, 120};
             // The line end lies inside the box and no label line flag is set, so the bounds are
             // simply the box.
             t.lineEnd = IntPoint{450, 60};
             std::strcpy(t.font.faceName, "Serif");
             t.font.style = 1;
             t.font.foreColour = 0x112233;
             o->bounds = t.box;
         }},
        {"text with label line and point size", kObjText,
         [](MapObject* o) {
             // 600 characters is past the length of 256 from which ExpectSameObject expects the
             // angle to come back as 0.
             ASSERT_TRUE(ObjSetText(o, std::string(600, 'x').c_str()));
             ObjTextVariant& t = o->u.text;
             // 0x100 makes the point size the stored text size in place of the height, and 0x20
             // draws a label line to lineEnd.
             t.flags = 0x100 | 0x20;
             t.font.pointSize = 14;
             t.box = IntRect{100000, 100000, 900000, 200000};
             t.lineEnd = IntPoint{50000, 50000};
             std::strcpy(t.font.faceName, "Sans");
             o->pen = Pen(2, 2, 0xFF0000);
             // With a label line drawn, the object read back has bounds that reach lineEnd. They
             // must therefore start at 50000, not at the box's 100000, or the comparison of bounds
             // would fail.
             o->bounds = IntRect{50000, 50000, 900000, 200000};
         }},
        {"collection region and multipoint", kObjCollection,
         [](MapObject* o) {
             // This collection has no polyline part, so it also checks that an absent part is
             // still absent after reading.
             OwnedObj reg(kObjRegion);
             AddRing(reg.o, {{0, 0}, {100, 0}, {100, 100}, {0, 0}});
             ObjUpdateBounds(reg.o);
             reg->pen = Pen(3, 2, 0x00FF00);
             reg->brush = Brush(4, 0x123456, 0xFFFFFF);
             OwnedObj mp(kObjMultipoint);
             IntPoint pts[] = {{10, 10}, {-20, 30}};
             ASSERT_TRUE(ObjMultipointAppend(mp.o, 2, pts));
             ObjUpdateBounds(mp.o);
             mp->u.multipoint.symbol.kind = kSymbolVector;
             mp->u.multipoint.symbol.shape = 36;
             mp->u.multipoint.symbol.size = 14;
             ASSERT_TRUE(ObjCollAddObject(o, reg.o, 1));
             ASSERT_TRUE(ObjCollAddObject(o, mp.o, 1));
             ObjUpdateBounds(o);
         }},
        {"collection all parts wide", kObjCollection,
         [](MapObject* o) {
             OwnedObj reg(kObjRegion);
             AddRing(reg.o, {{0, 0}, {100000, 0}, {100000, 100000}, {0, 0}});
             // Several sections per part check that the node counts of each section are kept, not
             // just the total number of nodes.
             AddRing(reg.o, {{10, 10}, {20, 10}, {20, 20}, {10, 10}});
             ObjUpdateBounds(reg.o);
             OwnedObj pl(kObjPolyline);
             AddRing(pl.o, {{-5, -5}, {500, 700}});
             AddRing(pl.o, {{1, 2}, {3, 4}, {5, 6}});
             ObjUpdateBounds(pl.o);
             pl->pen = Pen(5, 7, 0xFF00FF);
             OwnedObj mp(kObjMultipoint);
             IntPoint pts[] = {{7, 7}};
             ASSERT_TRUE(ObjMultipointAppend(mp.o, 1, pts));
             ObjUpdateBounds(mp.o);
             mp->u.multipoint.symbol = SymbolStyle{};
             mp->u.multipoint.symbol.kind = kSymbolFont;
             mp->u.multipoint.symbol.shape = 70;
             mp->u.multipoint.symbol.size = 11;
             std::strcpy(mp->u.multipoint.symbol.fontName, "Pins");
             ASSERT_TRUE(ObjCollAddObject(o, reg.o, 1));
             ASSERT_TRUE(ObjCollAddObject(o, pl.o, 1));
             ASSERT_TRUE(ObjCollAddObject(o, mp.o, 1));
             ObjUpdateBounds(o);
         }},
        {"line", kObjLine,
         [](MapObject* o) {
             o->u.line = {-5, 7, 30000, 40};
             o->pen = Pen(3, 2, 0x00FF00);
             SetRect(&o->bounds, -5, 7, 30000, 40);
         }},
        {"line long", kObjLine,
         [](MapObject* o) {
             o->u.line = {-500000, 7, 800000, 4000000};
             o->pen = Pen(25, 5, 0x123456);
             SetRect(&o->bounds, -500000, 7, 800000, 4000000);
         }},
        {"arc", kObjArc,
         [](MapObject* o) {
             SetRect(&o->u.arc.rect, 0, 0, 200, 100);
             // A full turn is 3600, so this arc runs from a quarter turn to a half turn.
             o->u.arc.start = 900;
             o->u.arc.end = 1800;
             // The bounds are narrower than the arc's own rectangle (x2 is 100 against 200), so a
             // reader that mixed up the two would be caught.
             SetRect(&o->bounds, 0, 0, 100, 100);
             o->pen = Pen(2, 2, 0xFF);
         }},
        {"arc wide", kObjArc,
         [](MapObject* o) {
             SetRect(&o->u.arc.rect, -100000, -50000, 100000, 50000);
             o->u.arc.start = 0;
             o->u.arc.end = 2700;
             SetRect(&o->bounds, -100000, -50000, 100000, 50000);
         }},
        {"polyline one section", kObjPolyline,
         [](MapObject* o) {
             AddRing(o, {{0, 0}, {10, 5}, {20, -3}, {30, 0}});
             ObjUpdateBounds(o);
             o->u.poly.label = IntPoint{10, 5};
             o->pen = Pen(1, 2, 0xABCDEF);
         }},
        {"polyline smooth two sections", kObjPolyline,
         [](MapObject* o) {
             AddRing(o, {{0, 0}, {10, 5}});
             AddRing(o, {{100, 100}, {110, 120}, {130, 90}});
             ObjUpdateBounds(o);
             // The flag is added with |= to leave the other flag bits as they are;
             // ExpectSameObject compares this bit alone.
             o->u.poly.flags |= kPolySmooth;
             o->u.poly.label = IntPoint{100, 100};
         }},
        {"polyline wide", kObjPolyline,
         [](MapObject* o) {
             AddRing(o, {{-700000, 0}, {700000, 5}, {0, 900000}});
             ObjUpdateBounds(o);
             o->u.poly.label = IntPoint{0, 5};
         }},
        {"region with hole", kObjRegion,
         [](MapObject* o) {
             AddRing(o, {{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}, {0, 0}});
             // The second ring lies wholly inside the first.
             AddRing(o, {{200, 200}, {400, 200}, {400, 400}, {200, 200}});
             ObjUpdateBounds(o);
             o->u.poly.label = IntPoint{500, 700};
             o->pen = Pen(2, 2, 0x0000FF);
             o->brush = Brush(5, 0xFF00FF, 0x00FFFF);
         }},
        {"region wide", kObjRegion,
         [](MapObject* o) {
             AddRing(o, {{-400000, -400000}, {400000, -400000}, {0, 400000}, {-400000, -400000}});
             ObjUpdateBounds(o);
             o->u.poly.label = IntPoint{0, 0};
             o->brush = Brush(2, 0x808080, 0xFFFFFF);
         }},
        {"rectangle", kObjRect,
         [](MapObject* o) {
             SetRect(&o->bounds, -100, -200, 300, 400);
             o->brush = Brush(3, 0x102030, 0x405060);
         }},
        {"rectangle far", kObjRect,
         [](MapObject* o) { SetRect(&o->bounds, -100000, -200000, 300000, 400000); }},
        {"rounded rectangle", kObjRoundRect,
         [](MapObject* o) {
             // The outline is held in the bounds alone; only the corner sizes have fields of their
             // own.
             SetRect(&o->bounds, 0, 0, 500, 300);
             o->u.roundRect.cornerX = 40;
             o->u.roundRect.cornerY = 30;
             o->pen = Pen(4, 3, 0x111111);
         }},
        {"rounded rectangle far", kObjRoundRect,
         [](MapObject* o) {
             SetRect(&o->bounds, 0, 0, 5000000, 3000000);
             o->u.roundRect.cornerX = 400000;
             o->u.roundRect.cornerY = 300000;
         }},
        {"ellipse", kObjEllipse,
         [](MapObject* o) {
             SetRect(&o->bounds, 10, 20, 30, 40);
             o->brush = Brush(2, 0xFFFF00, 0xFFFFFF);
         }},
    };
}

// Compares the packed six-byte records instead of the structs, so padding and fields that the pen
// record does not carry cannot cause a mismatch.
void ExpectSamePen(const PenStyle& a, const PenStyle& b) {
    unsigned char x[6], y[6];
    PackPenRecord(&a, x);
    PackPenRecord(&b, y);
    EXPECT_EQ(0, std::memcmp(x, y, 6));
}

// Works like ExpectSamePen, on the eight bytes of the packed brush record.
void ExpectSameBrush(const BrushStyle& a, const BrushStyle& b) {
    unsigned char x[8], y[8];
    PackBrushRecord(&a, x);
    PackBrushRecord(&b, y);
    EXPECT_EQ(0, std::memcmp(x, y, 8));
}

// Checks the common fields for every kind, and the font or bitmap fields only where the kind uses
// them, so leftovers in unused fields do not count.
void ExpectSameSymbol(const SymbolStyle& a, const SymbolStyle& b) {
    EXPECT_EQ(a.kind, b.kind);
    EXPECT_EQ(a.size, b.size);
    EXPECT_EQ(a.shape, b.shape);
    if (a.kind != kSymbolFont || b.kind != kSymbolFont) {
        EXPECT_EQ(a.colour, b.colour);
    }
    if (a.kind == kSymbolFont) {
        EXPECT_EQ(a.colour, b.colour);
        EXPECT_EQ(a.rotation, b.rotation);
        EXPECT_EQ(a.fontFlags, b.fontFlags);
        EXPECT_STREQ(a.fontName, b.fontName);
    }
    if (a.kind == kSymbolBitmap) {
        EXPECT_EQ(a.bitmapStyle, b.bitmapStyle);
        EXPECT_STREQ(a.bitmapName, b.bitmapName);
    }
}

// The first argument is the source and the second the object read back. The order matters for long
// texts, whose angle is expected to be lost. For rectangles and ellipses the comparison of bounds
// here is the whole check of the geometry.
void ExpectSameObject(const MapObject* a, const MapObject* b) {
    ASSERT_EQ(a->kind, b->kind);
    EXPECT_EQ(a->bounds.x1, b->bounds.x1);
    EXPECT_EQ(a->bounds.y1, b->bounds.y1);
    EXPECT_EQ(a->bounds.x2, b->bounds.x2);
    EXPECT_EQ(a->bounds.y2, b->bounds.y2);
    switch (a->kind) {
        case kObjPoint:
            EXPECT_EQ(a->u.point.x, b->u.point.x);
            EXPECT_EQ(a->u.point.y, b->u.point.y);
            ExpectSameSymbol(a->u.point.symbol, b->u.point.symbol);
            break;
        case kObjMultipoint: {
            // The counts must match before the loop, which reads as many points from b as a has. A
            // plain EXPECT would go on and could read past the end of b.
            ASSERT_EQ(a->u.multipoint.count, b->u.multipoint.count);
            const IntPoint* pa = static_cast<const IntPoint*>(ObjGetDataPtr(a));
            const IntPoint* pb = static_cast<const IntPoint*>(ObjGetDataPtr(b));
            for (int i = 0; i < a->u.multipoint.count; ++i) {
                EXPECT_EQ(pa[i].x, pb[i].x) << "point " << i;
                EXPECT_EQ(pa[i].y, pb[i].y) << "point " << i;
            }
            EXPECT_EQ(a->u.multipoint.label.x, b->u.multipoint.label.x);
            EXPECT_EQ(a->u.multipoint.label.y, b->u.multipoint.label.y);
            ExpectSameSymbol(a->u.multipoint.symbol, b->u.multipoint.symbol);
            break;
        }
        case kObjLine:
            EXPECT_EQ(a->u.line.x1, b->u.line.x1);
            EXPECT_EQ(a->u.line.y1, b->u.line.y1);
            EXPECT_EQ(a->u.line.x2, b->u.line.x2);
            EXPECT_EQ(a->u.line.y2, b->u.line.y2);
            ExpectSamePen(a->pen, b->pen);
            break;
        case kObjArc:
            EXPECT_EQ(a->u.arc.rect.x1, b->u.arc.rect.x1);
            EXPECT_EQ(a->u.arc.rect.y2, b->u.arc.rect.y2);
            EXPECT_EQ(a->u.arc.start, b->u.arc.start);
            EXPECT_EQ(a->u.arc.end, b->u.arc.end);
            ExpectSamePen(a->pen, b->pen);
            break;
        case kObjPolyline:
        case kObjRegion: {
            // Stops on a different section count, since the loop uses the same index on both
            // objects; the node count of each section is guarded in the same way.
            ASSERT_EQ(ObjSectionCount(a), ObjSectionCount(b));
            for (int s = 0; s < ObjSectionCount(a); ++s) {
                ASSERT_EQ(ObjSections(a)[s].nodeCount, ObjSections(b)[s].nodeCount) << "section " << s;
                const IntPoint* pa = ObjSectionNodes(a, s);
                const IntPoint* pb = ObjSectionNodes(b, s);
                for (int i = 0; i < ObjSections(a)[s].nodeCount; ++i) {
                    EXPECT_EQ(pa[i].x, pb[i].x) << "section " << s << " node " << i;
                    EXPECT_EQ(pa[i].y, pb[i].y) << "section " << s << " node " << i;
                }
            }
            EXPECT_EQ(a->u.poly.label.x, b->u.poly.label.x);
            EXPECT_EQ(a->u.poly.label.y, b->u.poly.label.y);
            // Only the smooth bit is compared, so other poly flags may differ without failing the
            // test.
            EXPECT_EQ(a->u.poly.flags & kPolySmooth, b->u.poly.flags & kPolySmooth);
            ExpectSamePen(a->pen, b->pen);
            if (a->kind == kObjRegion) ExpectSameBrush(a->brush, b->brush);
            break;
        }
        case kObjText: {
            const ObjTextVariant& x = a->u.text;
            const ObjTextVariant& y = b->u.text;
            ASSERT_EQ(x.length, y.length);
            EXPECT_EQ(0, std::memcmp(ObjGetDataPtr(a), ObjGetDataPtr(b), static_cast<std::size_t>(x.length)));
            // Texts of 256 characters or more do not keep their angle, so 0 is expected in its
            // place: the 600-character case takes this branch, while "Main Street" must keep 300.
            EXPECT_EQ(x.length >= 256 ? 0 : x.angle, y.angle);
            EXPECT_EQ(x.flags, y.flags);
            EXPECT_EQ(x.box.x1, y.box.x1);
            EXPECT_EQ(x.box.y2, y.box.y2);
            EXPECT_EQ(x.lineEnd.x, y.lineEnd.x);
            EXPECT_EQ(x.lineEnd.y, y.lineEnd.y);
            // Only the size that is in use is compared: the point size with flag 0x100, otherwise
            // the height.
            if (x.flags & 0x100) {
                EXPECT_EQ(x.font.pointSize, y.font.pointSize);
            } else {
                EXPECT_EQ(x.height, y.height);
            }
            EXPECT_STREQ(x.font.faceName, y.font.faceName);
            EXPECT_EQ(x.font.style, y.font.style);
            EXPECT_EQ(x.font.foreColour, y.font.foreColour);
            ExpectSamePen(a->pen, b->pen);
            break;
        }
        case kObjCollection:
            for (ObjectKind k : {kObjRegion, kObjPolyline, kObjMultipoint}) {
                const MapObject* pa = ObjCollPart(a, k);
                const MapObject* pb = ObjCollPart(b, k);
                // A part must be present in both objects or in neither. Parts that exist are
                // compared by calling this function again, with its checks of bounds, pen and
                // brush.
                ASSERT_EQ(pa == nullptr, pb == nullptr) << "part " << k;
                if (pa) ExpectSameObject(pa, pb);
            }
            break;
        case kObjRoundRect:
            EXPECT_EQ(a->u.roundRect.cornerX, b->u.roundRect.cornerX);
            EXPECT_EQ(a->u.roundRect.cornerY, b->u.roundRect.cornerY);
            // Rounded rectangles add the corner check and then share the pen and brush checks with
            // plain rectangles and ellipses.
            [[fallthrough]];
        case kObjRect:
        case kObjEllipse:
            ExpectSamePen(a->pen, b->pen);
            ExpectSameBrush(a->brush, b->brush);
            break;
        default:
            break;
    }
}

}  // namespace

// Each member of each family: compact (when it fits), full, and inline styles.
TEST(MapFileCodec, EveryTypeCodeRoundTrips) {
    TestMap m;
    ASSERT_TRUE(m.Create("codec_members.map"));
    for (const Case& c : Cases()) {
        OwnedObj src(c.kind);
        c.build(src.o);
        src->rowId = 7;
        // Confirms that the builder really added parts. ExpectSameObject would accept two
        // collections that are both empty.
        if (c.kind == kObjCollection) {
            int mask = 0;
            ObjCollPartMask(src.o, &mask);
            EXPECT_NE(0, mask) << c.name;
        }
        IntPoint origin{};
        RectCenter(&src->bounds, &origin);
        int base = MapTypeCodeFor(src.o);
        ASSERT_GT(base, 0) << c.name;
        // Picks the smallest form that can hold the object. A compact region starts at 13 and runs
        // through 13, 14 and 15; a wide one starts at 14, because its coordinates do not fit form
        // 13.
        int form = MapTypeCodeForm(base, src.o, origin);
        for (int type = form; type <= base + 2; ++type) {
            SCOPED_TRACE(std::string(c.name) + " type " + std::to_string(type));
            ASSERT_EQ(c.kind, MapTypeCodeToKind(type));
            // The buffer must hold the largest record of any type; the size returned is checked
            // against MapTypeRecordSize below.
            unsigned char rec[128];
            CoordWriter w;
            ASSERT_TRUE(CoordWriterBegin(&w, &m.mf, 0));
            int n = WriteMapObject(&m.mf, src.o, type, origin, &w, rec, 1);
            ASSERT_EQ(MapTypeRecordSize(type), n);
            // The writer is ended before the object is read, because ReadMapObject needs the
            // coordinate data that went through it.
            ASSERT_TRUE(CoordWriterEnd(&w));
            EXPECT_EQ(type, rec[0]);
            OwnedObj back;
            // The origin must be the one used for writing, since compact records hold coordinates
            // relative to it.
            ASSERT_TRUE(ReadMapObject(&m.mf, rec, n, origin, back.o, 1, 0)) << ErrorText();
            EXPECT_EQ(7, back->rowId);
            ExpectSameObject(src.o, back.o);
        }
    }
}

// Objects go through the tree, the file is closed, reopened and read again.
TEST(MapFileCodec, ObjectsSurviveReopen) {
    std::vector<Case> cases = Cases();
    // The ids outlive the first TestMap, because Fetch on the second one needs them to find the
    // objects that were inserted through the first.
    std::map<std::int32_t, std::int32_t> ids;
    {
        TestMap m;
        ASSERT_TRUE(m.Create("codec_reopen.map"));
        for (std::size_t i = 0; i < cases.size(); ++i) {
            OwnedObj src(cases[i].kind);
            cases[i].build(src.o);
            ASSERT_TRUE(m.Insert(src.o, static_cast<std::int32_t>(i + 1))) << cases[i].name;
        }
        // Styles are saved before the header because saving them updates header fields such as
        // penCount. In the other order the file would keep the old counts.
        ASSERT_TRUE(MapStylesSave(&m.mf));
        ASSERT_TRUE(MapHeaderWrite(&m.mf));
        // Copied out before the scope ends, which destroys the map so that the file is opened
        // afresh below.
        ids = m.ids;
    }
    TestMap m;
    ASSERT_TRUE(m.Open("codec_reopen.map", kFileAccessRead));
    // The header is read before the styles, as it carries the counts that MapStylesSave put there.
    ASSERT_TRUE(MapHeaderRead(&m.mf));
    ASSERT_TRUE(MapStylesLoad(&m.mf));
    m.ids = ids;
    EXPECT_EQ(500, m.mf.header.version);
    EXPECT_EQ(512, m.mf.header.blockSize);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        // The expected object is built again from the same case, so nothing from the first session
        // is used except the ids.
        OwnedObj src(cases[i].kind);
        cases[i].build(src.o);
        OwnedObj back;
        ASSERT_TRUE(m.Fetch(static_cast<std::int32_t>(i + 1), back.o));
        EXPECT_EQ(static_cast<std::int32_t>(i + 1), back->rowId);
        ExpectSameObject(src.o, back.o);
    }
    // Each call may have succeeded and still queued an error; this makes sure none did.
    EXPECT_EQ(0, ErrCount());
}

// Each pair of limits sits on both sides of the step from the compact form to the full one, with
// the origin fixed at 0,0.
TEST(MapFileCodec, CompactFormLimits) {
    struct Limit {
        ObjectKind kind;
        std::int32_t extent;
        int expected;
    } limits[] = {
        {kObjPoint, 32767, 1}, {kObjPoint, 32768, 2}, {kObjRegion, 65534, 13}, {kObjRegion, 65535, 14},
        {kObjRect, 32767, 19}, {kObjRect, 32768, 20}, {kObjRegion, -1, 14},
    };
    for (const Limit& l : limits) {
        SCOPED_TRACE(l.extent);
        OwnedObj o(l.kind);
        IntPoint origin{0, 0};
        if (l.kind == kObjPoint) {
            o->u.point.x = l.extent;
            o->u.point.y = 0;
            SetRect(&o->bounds, l.extent, 0, l.extent, 0);
        } else if (l.kind == kObjRect) {
            SetRect(&o->bounds, 0, 0, l.extent, 10);
        } else if (l.extent < 0) {
            // Small, but its label point lies far away.
            AddRing(o.o, {{0, 0}, {100, 0}, {0, 10}, {0, 0}});
            ObjUpdateBounds(o.o);
            // The ring spans only 100 by 10 and would fit form 13 by itself. The label is 49950
            // from the centre at x = 50, beyond 32767, so the full form 14 is needed. It is set
            // after the bounds are updated and stays out of them.
            o->u.poly.label = IntPoint{50000, 0};
        } else {
            AddRing(o.o, {{0, 0}, {l.extent, 0}, {0, 10}, {0, 0}});
            ObjUpdateBounds(o.o);
        }
        EXPECT_EQ(l.expected, MapTypeCodeForm(MapTypeCodeFor(o.o), o.o, origin));
    }
}

// An arc whose end angle is not above its start comes back with 3600 added.
TEST(MapFileCodec, ArcEndAngleWraps) {
    TestMap m;
    ASSERT_TRUE(m.Create("codec_arc.map"));
    OwnedObj o(kObjArc);
    SetRect(&o->u.arc.rect, 0, 0, 100, 100);
    SetRect(&o->bounds, 0, 0, 100, 100);
    o->u.arc.start = 2700;
    o->u.arc.end = 900;
    unsigned char rec[128];
    IntPoint origin{50, 50};
    // An arc fits wholly in its record, so no coordinate writer is needed.
    int n = WriteMapObject(&m.mf, o.o, 10, origin, nullptr, rec, 1);
    ASSERT_GT(n, 0);
    OwnedObj back;
    ASSERT_TRUE(ReadMapObject(&m.mf, rec, n, origin, back.o, 0, 0));
    EXPECT_EQ(2700, back->u.arc.start);
    // The stored end of 900 is below the start of 2700, so a full turn is added: 900 + 3600 =
    // 4500. The end angle is thus always above the start after reading.
    EXPECT_EQ(4500, back->u.arc.end);
}

// More than 255 distinct pens: the table stops at 255 entries and later pens
// share the most similar entry.
TEST(MapFileCodec, PenTableFullSharesSimilarPen) {
    TestMap m;
    ASSERT_TRUE(m.Create("codec_pens.map"));
    unsigned char rec[128];
    IntPoint origin{0, 0};
    for (int i = 0; i < 300; ++i) {
        OwnedObj o(kObjLine);
        o->u.line = {0, 0, 10, 10};
        SetRect(&o->bounds, 0, 0, 10, 10);
        // Steps of 50000 keep all 300 colours distinct within 24 bits: the last is 299 * 50000 =
        // 14950000, below 0xFFFFFF. Width and pattern stay the same, so the colour alone makes
        // each pen new.
        o->pen = Pen(3, 2, static_cast<std::uint32_t>(i * 50000));
        // Writing must still succeed once the table is full; the pen is then replaced by a similar
        // one and no error is raised.
        ASSERT_GT(WriteMapObject(&m.mf, o.o, 4, origin, nullptr, rec, 1), 0);
        if (i >= 255) {
            EXPECT_LE(rec[13], 255);
        }
    }
    EXPECT_EQ(255u, m.mf.pens.size());
    ASSERT_TRUE(MapStylesSave(&m.mf));
    EXPECT_EQ(255, m.mf.header.penCount);
    // Loading into the same state must replace the table and not add to it, or the size would be
    // 510.
    ASSERT_TRUE(MapStylesLoad(&m.mf));
    EXPECT_EQ(255u, m.mf.pens.size());
}

// The record keeps the text box; the object read back reaches the label
// line's end when a label line is drawn.
TEST(MapFileCodec, TextBoundsIncludeDrawnLabelLine) {
    TestMap m;
    ASSERT_TRUE(m.Create("codec_text.map"));
    // Either of the flags 0x20 and 0x40 makes the label line count; with neither set, lineEnd must
    // be ignored.
    for (std::uint32_t flags : {0u, 0x20u, 0x40u}) {
        OwnedObj o(kObjText);
        ASSERT_TRUE(ObjSetText(o.o, "A"));
        o->u.text.flags = flags;
        o->u.text.box = IntRect{0, 0, 100, 20};
        o->u.text.lineEnd = IntPoint{-500, 300};
        // The source bounds leave lineEnd out, so when it shows up in the bounds read back, the
        // reader must have added it.
        o->bounds = o->u.text.box;
        unsigned char rec[128];
        CoordWriter w;
        ASSERT_TRUE(CoordWriterBegin(&w, &m.mf, 0));
        IntPoint origin{0, 0};
        int n = WriteMapObject(&m.mf, o.o, 16, origin, &w, rec, 1);
        ASSERT_GT(n, 0);
        ASSERT_TRUE(CoordWriterEnd(&w));
        IntRect mbr;
        // The bounds taken from the record alone cover just the text box, even when a label line
        // is drawn. They are smaller than the bounds of the object read back.
        ASSERT_TRUE(MapRecordBounds(rec, origin, &mbr));
        EXPECT_EQ(0, mbr.x1);
        EXPECT_EQ(20, mbr.y2);
        OwnedObj back;
        ASSERT_TRUE(ReadMapObject(&m.mf, rec, n, origin, back.o, 1, 0));
        // With a flag set the box 0,0 to 100,20 grows to take in -500,300, so x1 becomes -500 and
        // y2 becomes 300; without one it stays 0 and 20.
        EXPECT_EQ(flags ? -500 : 0, back->bounds.x1) << flags;
        EXPECT_EQ(flags ? 300 : 20, back->bounds.y2) << flags;
    }
}

// The coordinate system goes through the header unchanged.
TEST(MapFileCodec, CoordSysSurvivesCreateAndOpen) {
    ProjParams p;
    CSysParamsClear(&p);
    p.datum.ellipsoid = 28;
    p.units = 7;
    p.params[0] = 9.0;
    p.params[1] = 0.0;
    p.params[2] = 0.9996;
    p.params[3] = 500000;
    p.params[4] = 0;
    CoordSysRec utm;
    // The two offsets have different values and signs, so swapping them or losing a sign would
    // show in the checks below.
    CSysInitScaled(&utm, 8, &p, 100.0, 100.0, -5000.0, 2500.0);
    std::string path = OrvTestTempDir() + "/coordsys.map";
    // Removes any file left by an earlier run, so that MapFileCreate starts without one.
    std::remove(path.c_str());
    MapPartRec part{};
    {
        // The file is created directly and not through TestMap, because the coordinate system has
        // to be passed to MapFileCreate.
        MapFileState mf{};
        ASSERT_TRUE(MapFileCreate(&mf, &part, nullptr, path.c_str(), kFileKindAnyName, &utm, 0))
            << ErrorText();
        // These fields are set after the create call, so they reach the file only through
        // WriteMapFileHeader.
        part.bounds = IntRect{1, 2, 3, 4};
        part.counterC = 5;
        ASSERT_TRUE(WriteMapFileHeader(&mf, &part));
        // The file is closed first and its handle released second, since closing still uses the
        // handle. Both happen before the file is opened again below.
        FileClose(mf.file);
        FileRelease(mf.file);
    }
    TestMap m;
    ASSERT_TRUE(m.Open("coordsys.map", kFileAccessRead));
    MapPartRec back{};
    ASSERT_TRUE(ReadMapFileHeader(&m.mf, &back)) << ErrorText();
    EXPECT_EQ(8, CSysGetType(&back.coordsys));
    std::int16_t type = 0;
    ProjParams q;
    double sx, sy, ox, oy;
    // Reads the parameters back in the form they are stored in, so they can be compared with the
    // values given to CSysInitScaled.
    CSysGetStorageParams(&back.coordsys, &type, &q, &sx, &sy, &ox, &oy);
    EXPECT_EQ(28, q.datum.ellipsoid);
    EXPECT_EQ(7, q.units);
    EXPECT_DOUBLE_EQ(0.9996, q.params[2]);
    EXPECT_DOUBLE_EQ(500000, q.params[3]);
    EXPECT_DOUBLE_EQ(100.0, sx);
    EXPECT_DOUBLE_EQ(-5000.0, ox);
    EXPECT_DOUBLE_EQ(2500.0, oy);
    EXPECT_EQ(3, back.bounds.x2);
    EXPECT_EQ(5, back.counterC);
    EXPECT_EQ(2, m.mf.header.scaleDigits);
    // The header repeats the unit code of the projection, here the 7 set in p.units.
    EXPECT_EQ(7, m.mf.header.unitsCode);
}

// Without a map file: inline styles, bounds and per-kind fields survive.
TEST(MapFileCodec, RecordsWithoutMapFile) {
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        OwnedObj src(c.kind);
        c.build(src.o);
        src->rowId = 12;
        unsigned char rec[128];
        // There is no map file, so no style tables to point into: the record is always the inline
        // form, base + 2, even for an object that would fit the compact one.
        int n = MapFileWriteObjectAt(src.o, rec);
        ASSERT_EQ(MapTypeRecordSize(MapTypeCodeFor(src.o) + 2), n);
        EXPECT_EQ(MapTypeCodeFor(src.o) + 2, rec[0]);
        OwnedObj back;
        ASSERT_TRUE(MapFileReadObjectAt(rec, n, back.o));
        EXPECT_EQ(12, back->rowId);
        EXPECT_EQ(src->kind, back->kind);
        EXPECT_EQ(src->bounds.x1, back->bounds.x1);
        EXPECT_EQ(src->bounds.y2, back->bounds.y2);
        // Points, lines, arcs, rectangles and ellipses lie wholly in the record and are compared
        // in full. Texts, collections and objects with node lists are checked by kind, row id and
        // bounds only.
        if (c.kind == kObjPoint) ExpectSameObject(src.o, back.o);
        if (c.kind == kObjLine || c.kind == kObjArc || c.kind == kObjRect || c.kind == kObjEllipse ||
            c.kind == kObjRoundRect)
            ExpectSameObject(src.o, back.o);
    }
}

TEST(MapFileCodec, SectionAdjust) {
    struct Case {
        // The first argument stays at 3 throughout, so the type code alone decides between 12 and
        // 0.
        int type, expected;
    } cases[] = {{7, 12}, {13, 12}, {15, 12}, {38, 12}, {46, 0}, {51, 0}, {55, 0}, {57, 0}};
    for (const Case& c : cases) EXPECT_EQ(c.expected, MapFileSectionAdjust(3, c.type)) << c.type;
}

namespace {}  // namespace

// The stored layout of every record form does not move: the records, the
// coordinate data and the style tables they build give the same bytes as
// when the layout was fixed.
TEST(MapFileCodec, EveryTypeCodeKeepsItsBytes) {
    TestMap m;
    ASSERT_TRUE(m.Create("codec_bytes.map"));
    // This is the standard starting value of the 64-bit FNV hash. The running hash is passed from
    // record to record, so one changed byte, or a change in their order, alters the final value.
    std::uint64_t records = 14695981039346656037ull;
    for (const Case& c : Cases()) {
        OwnedObj src(c.kind);
        c.build(src.o);
        // The row id is part of each record, so it has to stay fixed for the hash to repeat.
        src->rowId = 9;
        IntPoint origin{};
        RectCenter(&src->bounds, &origin);
        int base = MapTypeCodeFor(src.o);
        for (int type = MapTypeCodeForm(base, src.o, origin); type <= base + 2; ++type) {
            unsigned char rec[128];
            CoordWriter w;
            ASSERT_TRUE(CoordWriterBegin(&w, &m.mf, 0));
            int n = WriteMapObject(&m.mf, src.o, type, origin, &w, rec, 1);
            ASSERT_GT(n, 0) << c.name << " " << type;
            ASSERT_TRUE(CoordWriterEnd(&w));
            records = Fnv(records, rec, static_cast<std::size_t>(n));
            unsigned char inlineRec[128];
            int k = MapFileWriteObjectAt(src.o, inlineRec);
            ASSERT_GT(k, 0);
            // The inline record does not depend on type, so it enters the hash once for every form
            // the loop writes. Moving it out of the loop would change the expected value.
            records = Fnv(records, inlineRec, static_cast<std::size_t>(k));
        }
    }
    ASSERT_TRUE(MapStylesSave(&m.mf));
    // The bytes are read back from disk by path, so everything still buffered has to be written
    // out first.
    ASSERT_TRUE(FileFlush(m.h));
    std::string bytes = OrvTestReadFile(m.path);
    std::uint64_t file =
        Fnv(14695981039346656037ull, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    // On a mismatch the new hash is printed in hexadecimal, so it can be compared with the
    // constant directly.
    EXPECT_EQ(records, 0xa7732a6baf9c0d55ull) << std::hex << records;
    EXPECT_EQ(file, 0x726c11fe07d11237ull)
        << std::hex << file << " (" << std::dec << bytes.size() << " bytes)";
}

// Object counts in the header must fit what the file can hold; a count near
// the top of the range would overflow when one more object is inserted.
TEST(MapFileCodec, HeaderObjectCountsMustFitTheFile) {
    {
        TestMap m;
        ASSERT_TRUE(m.Create("codec_counts.map"));
        for (std::int32_t i = 1; i <= 3; ++i) {
            OwnedObj src(kObjPoint);
            Cases()[0].build(src.o);
            ASSERT_TRUE(m.Insert(src.o, i));
        }
        // Sets the count to the three points inserted above, so the unchanged file is a valid
        // starting point for the cases below.
        m.mf.header.points = 3;
        ASSERT_TRUE(MapHeaderWrite(&m.mf));
    }
    const std::string path = OrvTestTempDir() + "/codec_counts.map";
    std::string original;
    {
        std::ifstream in(path, std::ios::binary);
        // Read once the map has been closed at the end of the block, so that the bytes are
        // complete.
        original.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Zero counts open even though the file holds three points: the counts must be plausible, not
    // exact. Negative counts are refused, and so are as many objects as the file has bytes, since
    // an object takes more than one.
    struct Case {
        std::int32_t points, lines, areas, others;
        bool opens;
    } cases[] = {
        {3, 0, 0, 0, true},
        {0, 0, 0, 0, true},
        {0x7FFFFFFF, 0, 0, 0, false},
        {-1, 0, 0, 0, false},
        {0, 0, 0, -5, false},
        {0x40000000, 0x40000000, 0, 0, false},  // the sum alone overflows 32 bits
        {3, 0, 0, static_cast<std::int32_t>(original.size()), false},
    };
    for (const Case& c : cases) {
        // Each case starts from the untouched bytes, so no count carries over from the case
        // before.
        std::string bytes = original;
        // The four counts lie next to each other in the header, four bytes apart, in this order:
        // offsets 60, 64, 68 and 72 from its start.
        const std::int32_t values[4] = {c.points, c.lines, c.areas, c.others};
        for (int k = 0; k < 4; ++k)
            PutI32(reinterpret_cast<unsigned char*>(&bytes[kMapHeaderOffset + 60 + 4 * k]), values[k]);
        {
            // The inner block closes the stream, so the patched file is fully written before it is
            // opened.
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        }
        TestMap m;
        // Opening succeeds for every case, even with bad counts; they are refused only when the
        // header is read and checked.
        ASSERT_TRUE(m.Open("codec_counts.map", kFileAccessRead));
        EXPECT_EQ(c.opens, MapHeaderReadChecked(&m.mf) != 0) << c.points << " " << c.others;
    }
}
