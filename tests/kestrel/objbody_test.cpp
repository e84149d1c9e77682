// Object bodies of the Create statements, read straight from clause text.
#include "kestrel/objbody.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "coordsys/coordsys.h"
#include "coordsys/sessioncs.h"
#include "geometry/collection.h"
#include "geometry/mapobject.h"
#include "geometry/objattr.h"
#include "geometry/rect.h"
#include "kestrel/lexer.h"
#include "tests/kestrel/kestrel_test_util.h"

namespace {

using BodyFn = Flag16 (*)(MapObject*, const CoordSysRec*);

// An object read by one body from text; the id of the token after it.
struct ParsedObject {
    // Freed by the destructor, so strings and nodes reached through it are valid as long as the
    // ParsedObject is.
    MapObject o;
    Flag16 ok = 0;
    // Stays 0 when the body used up the whole text.
    KeywordId next = 0;
    std::string ids;
    ParsedObject(BodyFn body, const char* text, const CoordSysRec* given = nullptr) {
        // Done before the body runs, so that the destructor has a well-formed object to free even
        // when the body fails part-way.
        InitMapObject(&o, kObjNone);
        QueuedErrors q;
        CoordSysRec cs;
        // The body gets a copy of the session's current system, unless the test hands in one of
        // its own.
        GetCurrentCoordSys(&cs);
        if (given) cs = *given;
        {
            TextCursor cursor(text);
            ok = body(&o, &cs);
            // The token left over has to be looked at inside this scope, while the cursor over the
            // text still exists.
            next = HaveToken() ? CurrentKeyword() : 0;
        }
        // Taken before q goes out of scope, so that tests can compare the numbers after
        // construction.
        ids = OrvTestQueuedIds();
    }
    ~ParsedObject() { ObjFreeData(&o); }
};

// Sections count from 0, and the attribute of a section is kAttrSectionNodes plus its index. A
// result of -1 means that no count was stored.
std::int32_t SectionNodes(const MapObject& o, int section) {
    std::int32_t n = -1;
    GetObjectAttribute(&o, kAttrSectionNodes + section, &n);
    return n;
}

}  // namespace

TEST(ObjBody, RegionDropsRepeatedFirstNode) {
    // Four nodes are announced, but the last equals the first. The ring is closed without it, so 3
    // are stored.
    ParsedObject r(ParseRegionBody, "1 4 (0, 0) (1, 0) (1, 1) (0, 0)");
    ASSERT_EQ(r.ok, 1) << r.ids;
    EXPECT_EQ(r.o.kind, kObjRegion);
    EXPECT_EQ(r.o.u.poly.sectionCount, 1);
    EXPECT_EQ(SectionNodes(r.o, 0), 3);
    // Without the repeat all four are kept.
    ParsedObject s(ParseRegionBody, "1 4 (0, 0) (1, 0) (1, 1) (0, 1)");
    ASSERT_EQ(s.ok, 1) << s.ids;
    EXPECT_EQ(SectionNodes(s.o, 0), 4);
    EXPECT_TRUE(SameRect(s.o.bounds, Box(0, 0, 1, 1)));
}

TEST(ObjBody, PolylineSections) {
    // No sections at all is still a valid polyline, and the clauses after the count are read: the
    // pen colour arrives as 255.
    ParsedObject none(ParsePlineBody, "Multiple 0 Pen (2, 2, 255)");
    ASSERT_EQ(none.ok, 1) << none.ids;
    EXPECT_EQ(none.o.kind, kObjPolyline);
    EXPECT_EQ(none.o.u.poly.sectionCount, 0);
    EXPECT_EQ(none.o.pen.colour, 255u);

    ParsedObject two(ParsePlineBody, "Multiple 2 2 (0, 0) (1, 1) 3 (2, 2) (3, 3) (4, 2) Smooth");
    ASSERT_EQ(two.ok, 1) << two.ids;
    EXPECT_EQ(two.o.u.poly.sectionCount, 2);
    // Adding both counts, 2 + 3 = 5, keeps the check free of the order in which sections are
    // stored.
    EXPECT_EQ(SectionNodes(two.o, 0) + SectionNodes(two.o, 1), 5);
    EXPECT_EQ(two.o.u.poly.flags & kPolySmooth, 1u);

    // Without Multiple one section follows.
    ParsedObject one(ParsePlineBody, "3 (0, 0) (1, 1) (2, 0)");
    ASSERT_EQ(one.ok, 1) << one.ids;
    EXPECT_EQ(one.o.u.poly.sectionCount, 1);
    EXPECT_EQ(SectionNodes(one.o, 0), 3);

    // Counts are number tokens.
    ParsedObject expr(ParsePlineBody, "1 + 1 (0, 0) (1, 1)");
    EXPECT_EQ(expr.ok, 0);
    // Three nodes are announced and two follow, which fails and also queues a message.
    ParsedObject missing(ParsePlineBody, "3 (0, 0) (1, 1)");
    EXPECT_EQ(missing.ok, 0);
    EXPECT_FALSE(missing.ids.empty());
}

TEST(ObjBody, TextAngleAndSpacing) {
    struct Case {
        const char* clauses;
        int angle;         // tenths
        unsigned spacing;  // bits 3-4
        unsigned justify;  // bits 1-2
    };
    // Angles are brought into one turn: -90 becomes 270 degrees, stored as 2700, and 450 becomes
    // 90, stored as 900. Spacing ends as one of three codes: 1.04 gives 0, 1.4 and 1.5 give 1,
    // 1.96 gives 2. When a clause is repeated the last one counts, so Right followed by Left ends
    // as 0.
    const Case cases[] = {
        {"", 0, 0, 0},
        {"Angle 45", 450, 0, 0},
        {"Angle -90", 2700, 0, 0},
        {"Angle 450", 900, 0, 0},
        {"Spacing 1.4", 0, 1, 0},
        {"Spacing 1.96", 0, 2, 0},
        {"Spacing 1.04", 0, 0, 0},
        {"Spacing 1.5 Justify Center", 0, 1, 1},
        {"Justify Right Angle 10", 100, 0, 2},
        {"Justify Right Justify Left", 0, 0, 0},
    };
    for (const Case& c : cases) {
        std::string text = std::string("\"abc\" (0, 0) (2, 1) ") + c.clauses;
        ParsedObject t(ParseTextBody, text.c_str());
        ASSERT_EQ(t.ok, 1) << c.clauses << " " << t.ids;
        EXPECT_EQ(t.o.kind, kObjText);
        EXPECT_EQ(t.o.u.text.angle, c.angle) << c.clauses;
        // Spacing and justification are two-bit fields of one flags word, so each is shifted down
        // and masked with 3 to keep the other out of the result.
        EXPECT_EQ((t.o.u.text.flags >> 3) & 3u, c.spacing) << c.clauses;
        EXPECT_EQ((t.o.u.text.flags >> 1) & 3u, c.justify) << c.clauses;
    }
    // A long text is not turned.
    std::string longText = "\"" + std::string(300, 'a') + "\" (0, 0) (2, 1) Angle 45";
    // The Angle clause is still accepted and all 300 characters are kept; just the angle is
    // dropped, 0 in place of 450.
    ParsedObject t(ParseTextBody, longText.c_str());
    ASSERT_EQ(t.ok, 1) << t.ids;
    EXPECT_EQ(t.o.u.text.length, 300);
    EXPECT_EQ(t.o.u.text.angle, 0);
}

TEST(ObjBody, TextBoxLabelLineAndErrors) {
    ParsedObject t(ParseTextBody, "\"a\\nb\" (0, 0) (2, 1) Label Line Arrow (5, 5)");
    ASSERT_EQ(t.ok, 1) << t.ids;
    // The clause text holds a backslash and an n, which the body turns into one line break. That
    // is why the length is 3 and not 4.
    EXPECT_STREQ(static_cast<const char*>(t.o.data), "a\nb");
    EXPECT_EQ(t.o.u.text.length, 3);
    IntPoint lo = Int(0, 0), hi = Int(2, 1), end = Int(5, 5);
    EXPECT_EQ(t.o.u.text.height, hi.y - lo.y);
    EXPECT_EQ((t.o.u.text.flags >> 5) & 7u, 2u);
    EXPECT_EQ(t.o.u.text.lineEnd.x, end.x);
    // The text box ends at (2, 1), but the bounds also take in the end of the label line at (5,
    // 5).
    EXPECT_TRUE(SameRect(t.o.bounds, Box(0, 0, 5, 5)));

    // Without a label line the label point is the box's centre.
    ParsedObject plain(ParseTextBody, "\"a\" (0, 0) (2, 2)");
    ASSERT_EQ(plain.ok, 1);
    EXPECT_EQ(plain.o.u.text.lineEnd.x, Int(1, 1).x);
    EXPECT_TRUE(SameRect(plain.o.bounds, Box(0, 0, 2, 2)));

    // Each text starts with a valid string and box, so the single report 845 comes from the
    // clause: an unknown justification, an unknown line kind, Label without Line, and a label line
    // without its end point.
    const char* bad[] = {
        "\"a\" (0, 0) (2, 1) Justify Up",
        "\"a\" (0, 0) (2, 1) Label Line Dotted (1, 1)",
        "\"a\" (0, 0) (2, 1) Label Simple (1, 1)",
        "\"a\" (0, 0) (2, 1) Label Line",
    };
    for (const char* text : bad) {
        ParsedObject b(ParseTextBody, text);
        EXPECT_EQ(b.ok, 0) << text;
        EXPECT_EQ(b.ids, "845") << text;
    }
}

TEST(ObjBody, TextEscapes) {
    struct Case {
        const char* in;
        const char* out;
    };
    // A doubled backslash becomes one, and the n after it stays a letter. CR LF and a lone CR both
    // become one line feed. Other escapes, such as \t, and a backslash at the very end are left as
    // they are.
    const Case cases[] = {
        {"a\\nb", "a\nb"}, {"a\\\\nb", "a\\nb"}, {"a\r\nb", "a\nb"},
        {"a\rb", "a\nb"},  {"a\\tb", "a\\tb"},   {"end\\", "end\\"},
    };
    for (const Case& c : cases) {
        char buffer[32];
        // Decoding rewrites the text in place, so the literal is first copied into a writable
        // buffer.
        std::snprintf(buffer, sizeof buffer, "%s", c.in);
        DecodeTextEscapes(buffer);
        EXPECT_STREQ(buffer, c.out) << c.in;
    }
}

TEST(ObjBody, ArcAngles) {
    // Axes that run the same way inside and out: the angles are only brought
    // into order, a negative start turned positive and the end above it.
    CoordSysRec plain;
    CSysInitPlain(&plain);
    ParsedObject a(ParseArcBody, "(0, 0) (200, 200) -90 45", &plain);
    ASSERT_EQ(a.ok, 1) << a.ids;
    EXPECT_EQ(a.o.kind, kObjArc);
    // The start -90 plus a full turn is 270 degrees, or 2700 tenths. The end, 45, would then lie
    // below the start, so it gets a turn too: 405 degrees, or 4050. An end above 3600 is therefore
    // normal.
    EXPECT_EQ(a.o.u.arc.start, 2700);
    EXPECT_EQ(a.o.u.arc.end, 4050);
    // A quarter arc from 0 to 90 degrees covers the upper right quarter of its ellipse.
    ParsedObject q(ParseArcBody, "(0, 0) (200, 200) 0 90", &plain);
    ASSERT_EQ(q.ok, 1) << q.ids;
    // The ellipse has its centre at (100, 100). The bounds cover the drawn part of the arc, not
    // the whole ellipse.
    EXPECT_TRUE(SameRect(q.o.bounds, IntRect{100, 100, 200, 200}));
    // Across 0 degrees: from 270 to 90 the right half.
    ParsedObject r(ParseArcBody, "(0, 0) (200, 200) 270 90", &plain);
    ASSERT_EQ(r.ok, 1) << r.ids;
    EXPECT_TRUE(SameRect(r.o.bounds, IntRect{100, 0, 200, 200}));

    // Longitude runs the other way inside: the arc is mirrored, so the
    // angles swap and turn, and it covers the same ground.
    ParsedObject m(ParseArcBody, "(0, 0) (2, 2) 0 90");
    ASSERT_EQ(m.ok, 1) << m.ids;
    IntPoint a0 = Int(0, 0), a2 = Int(2, 2);
    // Applies where x runs backwards inside. Mirroring turns an angle t into 180 - t, so 0 and 90
    // become 180 and 90, and swapping them puts the smaller first: 900 to 1800.
    if (a0.x > a2.x) {
        EXPECT_EQ(m.o.u.arc.start, 900);
        EXPECT_EQ(m.o.u.arc.end, 1800);
    }
    EXPECT_TRUE(SameRect(m.o.bounds, Box(1, 1, 2, 2)));
}

TEST(ObjBody, CollectionParts) {
    // Two parts read; the third part's word is left for the caller.
    ParsedObject c(ParseCollectionBody,
                   "2 Region 1 3 (0, 0) (1, 0) (1, 1) Pline 2 (0, 0) (2, 2) Multipoint 1 (5, 5)");
    ASSERT_EQ(c.ok, 1) << c.ids;
    EXPECT_EQ(c.o.kind, kObjCollection);
    EXPECT_TRUE(ObjCollHasRegion(&c.o));
    EXPECT_TRUE(ObjCollHasPolyline(&c.o));
    EXPECT_FALSE(ObjCollHasMultipoint(&c.o));
    // The count 2 ends the body after the polyline, although another valid part follows.
    EXPECT_EQ(c.next, 2119);  // "multipoint"
    EXPECT_TRUE(SameRect(c.o.bounds, Box(0, 0, 2, 2)));

    // Without a leading count the parts are read to the end of the text, and the multipoint may
    // come before the region.
    ParsedObject all(ParseCollectionBody, "Multipoint 2 (5, 5) (6, 6) Region 1 3 (0, 0) (1, 0) (1, 1)");
    ASSERT_EQ(all.ok, 1) << all.ids;
    EXPECT_TRUE(ObjCollHasMultipoint(&all.o));
    EXPECT_TRUE(ObjCollHasRegion(&all.o));
    EXPECT_TRUE(SameRect(all.o.bounds, Box(0, 0, 6, 6)));

    struct Bad {
        const char* text;
        const char* ids;
    };
    // A collection holds one part of each kind at most, and a second one has its own message
    // number for each kind.
    const Bad bad[] = {
        {"Region 1 3 (0, 0) (1, 0) (1, 1) Region 1 3 (0, 0) (1, 0) (1, 1)", "1362"},
        {"Pline 2 (0, 0) (1, 1) Pline 2 (0, 0) (1, 1)", "1363"},
        {"Multipoint 1 (0, 0) Multipoint 1 (1, 1)", "1364"},
    };
    for (const Bad& b : bad) {
        ParsedObject o(ParseCollectionBody, b.text);
        EXPECT_EQ(o.ok, 0) << b.text;
        EXPECT_EQ(o.ids, b.ids) << b.text;
        // The first part was read without trouble before the repeat was met, yet a refused
        // collection keeps none of its parts.
        EXPECT_FALSE(ObjCollHasRegion(&o.o) || ObjCollHasPolyline(&o.o) || ObjCollHasMultipoint(&o.o));
    }
}

TEST(ObjBody, FrameClauses) {
    ParsedObject alone(ParseFrameBody, "(0, 0) (4, 3) FillFrame");
    ASSERT_EQ(alone.ok, 1) << alone.ids;
    EXPECT_EQ(alone.o.kind, kObjFrame);
    // FillFrame by itself means on; bit 0 holds the setting, and Off clears it in the next case.
    EXPECT_EQ(alone.o.u.frame.flags & 1, 1);
    ParsedObject off(ParseFrameBody, "(0, 0) (4, 3) FillFrame Off Brush (2, 255, 0)");
    ASSERT_EQ(off.ok, 1) << off.ids;
    EXPECT_EQ(off.o.u.frame.flags & 1, 0);
    EXPECT_EQ(off.o.brush.foreColour, 255u);
    // No window has the title: window and kind are cleared.
    ParsedObject title(ParseFrameBody, "(0, 0) (4, 3) Title \"Map\"");
    ASSERT_EQ(title.ok, 1) << title.ids;
    EXPECT_EQ(title.o.u.frame.window, 0);
    // The title itself stays with the frame for its stored record.
    EXPECT_STREQ(title.o.u.frame.windowTitle, "Map");
}

TEST(ObjBody, RoundRectCorner) {
    ParsedObject r(ParseRoundRectBody, "(0, 0) (4, 3) 0.5 Pen (1, 2, 0)");
    ASSERT_EQ(r.ok, 1) << r.ids;
    EXPECT_EQ(r.o.kind, kObjRoundRect);
    // The corner is given in program units and stored as an internal length. The absolute value is
    // needed because x may run backwards inside, which would make the difference negative.
    EXPECT_EQ(r.o.u.roundRect.cornerX, std::abs(Int(0.5, 0).x - Int(0, 0).x));
    EXPECT_EQ(r.o.u.roundRect.cornerY, r.o.u.roundRect.cornerX);
}

TEST(ObjBody, AngleExpr) {
    struct Case {
        const char* text;
        int tenths;
    };
    // 359.99 degrees rounds to 3600 tenths, a full turn, and so wraps to 0. 720.5 loses two turns
    // and leaves half a degree, 5 tenths.
    const Case cases[] = {{"45", 450}, {"-90", 2700}, {"360", 0}, {"359.99", 0}, {"720.5", 5}};
    for (const Case& c : cases) {
        QueuedErrors q;
        // No case expects -1, so an angle that was never stored would show.
        std::int16_t a = -1;
        TextCursor cursor(c.text);
        ASSERT_EQ(ParseAngleExpr(&a), 1) << c.text;
        EXPECT_EQ(a, c.tenths) << c.text;
    }
}
