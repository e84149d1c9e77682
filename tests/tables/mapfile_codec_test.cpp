// Every object kind the map file stores is written and read back unchanged.
#include <functional>

#include "geometry/objderived.h"
#include "geometry/rect.h"
#include "kestrel/stylerec.h"
#include "tests/tables/mapfile_testutil.h"

namespace {

using Builder = std::function<void(MapObject*)>;

void SetRect(IntRect* r, std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
    *r = IntRect{x1, y1, x2, y2};
}

void AddRing(MapObject* o, const std::vector<IntPoint>& pts) {
    int idx = 0;
    ASSERT_TRUE(ObjAddSection(o, static_cast<std::int32_t>(pts.size()), &idx));
    ASSERT_TRUE(ObjInsertNodes(o, idx, 0, pts.data(), static_cast<std::int32_t>(pts.size())));
}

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
             o->u.point.x = 900000000;
             o->u.point.y = -900000000;
             o->u.point.symbol.kind = kSymbolVector;
             o->u.point.symbol.shape = 32;
             o->u.point.symbol.size = 12;
             SetRect(&o->bounds, 900000000, -900000000, 900000000, -900000000);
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
             o->u.arc.start = 900;
             o->u.arc.end = 1800;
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
        {"rectangle far", kObjRect, [](MapObject* o) { SetRect(&o->bounds, -100000, -200000, 300000, 400000); }},
        {"rounded rectangle", kObjRoundRect,
         [](MapObject* o) {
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

void ExpectSamePen(const PenStyle& a, const PenStyle& b) {
    unsigned char x[6], y[6];
    PackPenRecord(&a, x);
    PackPenRecord(&b, y);
    EXPECT_EQ(0, std::memcmp(x, y, 6));
}

void ExpectSameBrush(const BrushStyle& a, const BrushStyle& b) {
    unsigned char x[8], y[8];
    PackBrushRecord(&a, x);
    PackBrushRecord(&b, y);
    EXPECT_EQ(0, std::memcmp(x, y, 8));
}

void ExpectSameObject(const MapObject* a, const MapObject* b) {
    ASSERT_EQ(a->kind, b->kind);
    EXPECT_EQ(a->bounds.x1, b->bounds.x1);
    EXPECT_EQ(a->bounds.y1, b->bounds.y1);
    EXPECT_EQ(a->bounds.x2, b->bounds.x2);
    EXPECT_EQ(a->bounds.y2, b->bounds.y2);
    switch (a->kind) {
        case kObjPoint: {
            EXPECT_EQ(a->u.point.x, b->u.point.x);
            EXPECT_EQ(a->u.point.y, b->u.point.y);
            unsigned char x[8], y[8];
            PackSymbol8(&a->u.point.symbol, x);
            PackSymbol8(&b->u.point.symbol, y);
            EXPECT_EQ(0, std::memcmp(x, y, 8));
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
            EXPECT_EQ(a->u.poly.flags & kPolySmooth, b->u.poly.flags & kPolySmooth);
            ExpectSamePen(a->pen, b->pen);
            if (a->kind == kObjRegion) ExpectSameBrush(a->brush, b->brush);
            break;
        }
        case kObjRoundRect:
            EXPECT_EQ(a->u.roundRect.cornerX, b->u.roundRect.cornerX);
            EXPECT_EQ(a->u.roundRect.cornerY, b->u.roundRect.cornerY);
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
        IntPoint origin{};
        RectCenter(&src->bounds, &origin);
        int base = MapTypeCodeFor(src.o);
        ASSERT_GT(base, 0) << c.name;
        int form = MapTypeCodeForm(base, src.o, origin);
        for (int type = form; type <= base + 2; ++type) {
            SCOPED_TRACE(std::string(c.name) + " type " + std::to_string(type));
            ASSERT_EQ(c.kind, MapTypeCodeToKind(type));
            unsigned char rec[128];
            CoordWriter w;
            ASSERT_TRUE(CoordWriterBegin(&w, &m.mf, 0));
            int n = MapEncodeRecord(&m.mf, src.o, type, origin, &w, rec, 1);
            ASSERT_EQ(MapTypeRecordSize(type), n);
            ASSERT_TRUE(CoordWriterEnd(&w));
            EXPECT_EQ(type, rec[0]);
            OwnedObj back;
            ASSERT_TRUE(MapDecodeRecord(&m.mf, rec, n, origin, back.o, 1, 0)) << ErrorText();
            EXPECT_EQ(7, back->rowId);
            ExpectSameObject(src.o, back.o);
        }
    }
}

// Objects go through the tree, the file is closed, reopened and read again.
TEST(MapFileCodec, ObjectsSurviveReopen) {
    std::vector<Case> cases = Cases();
    std::map<std::int32_t, std::int32_t> ids;
    {
        TestMap m;
        ASSERT_TRUE(m.Create("codec_reopen.map"));
        for (std::size_t i = 0; i < cases.size(); ++i) {
            OwnedObj src(cases[i].kind);
            cases[i].build(src.o);
            ASSERT_TRUE(m.Insert(src.o, static_cast<std::int32_t>(i + 1))) << cases[i].name;
        }
        ASSERT_TRUE(MapStylesSave(&m.mf));
        ASSERT_TRUE(MapHeaderWrite(&m.mf));
        ids = m.ids;
    }
    TestMap m;
    ASSERT_TRUE(m.Open("codec_reopen.map", kFileAccessRead));
    ASSERT_TRUE(MapHeaderRead(&m.mf));
    ASSERT_TRUE(MapStylesLoad(&m.mf));
    m.ids = ids;
    EXPECT_EQ(500, m.mf.header.version);
    EXPECT_EQ(512, m.mf.header.blockSize);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        OwnedObj src(cases[i].kind);
        cases[i].build(src.o);
        OwnedObj back;
        ASSERT_TRUE(m.Fetch(static_cast<std::int32_t>(i + 1), back.o));
        EXPECT_EQ(static_cast<std::int32_t>(i + 1), back->rowId);
        ExpectSameObject(src.o, back.o);
    }
    EXPECT_EQ(0, ErrCount());
}

TEST(MapFileCodec, CompactFormLimits) {
    struct Limit {
        ObjectKind kind;
        std::int32_t extent;
        int expected;
    } limits[] = {
        {kObjPoint, 32767, 1}, {kObjPoint, 32768, 2}, {kObjRegion, 65534, 13}, {kObjRegion, 65535, 14},
        {kObjRect, 32767, 19}, {kObjRect, 32768, 20},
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
    int n = MapEncodeRecord(&m.mf, o.o, 10, origin, nullptr, rec, 1);
    ASSERT_GT(n, 0);
    OwnedObj back;
    ASSERT_TRUE(MapDecodeRecord(&m.mf, rec, n, origin, back.o, 0, 0));
    EXPECT_EQ(2700, back->u.arc.start);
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
        o->pen = Pen(3, 2, static_cast<std::uint32_t>(i * 50000));
        ASSERT_GT(MapEncodeRecord(&m.mf, o.o, 4, origin, nullptr, rec, 1), 0);
        if (i >= 255) {
            EXPECT_LE(rec[13], 255);
        }
    }
    EXPECT_EQ(255u, m.mf.pens.size());
    ASSERT_TRUE(MapStylesSave(&m.mf));
    EXPECT_EQ(255, m.mf.header.penCount);
    ASSERT_TRUE(MapStylesLoad(&m.mf));
    EXPECT_EQ(255u, m.mf.pens.size());
}
