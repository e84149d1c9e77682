// The drawing primitives seen through a recording device: the point limits of
// one window-layer call, pen widths, patterned outlines, the dash walk, arrow
// heads and the cut of very large fills.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "draw/draw.h"
#include "draw/drawsurface.h"
#include "geometry/drawsvc.h"
#include "tests/support/drawrecorder.h"
#include "tests/support/testsupport.h"

namespace {

// A pen pattern file: records 0 to 2 solid, 3 a dash of 10 and a gap of 5.
std::string WritePatternFile(const std::vector<std::vector<std::uint8_t>>& records) {
    // Layout: 8 header bytes, one two-byte offset per record, then the records. The offset table
    // gets its full size here, so later appends don't move a record already placed.
    std::vector<std::uint8_t> bytes(8 + 2 * records.size(), 0);
    for (std::size_t i = 0; i < records.size(); ++i) {
        // The size before the append is where this record will start; it is stored low byte first.
        // Three 6-byte records followed by a 10-byte one start at 16, 22, 28 and 34, and the file
        // ends at 44 bytes.
        std::size_t off = bytes.size();
        bytes[8 + 2 * i] = static_cast<std::uint8_t>(off & 0xFF);
        bytes[9 + 2 * i] = static_cast<std::uint8_t>(off >> 8);
        bytes.insert(bytes.end(), records[i].begin(), records[i].end());
    }
    // The total is known only once every record is appended. It has 16 bits in the header and the
    // record count has 8, so larger inputs would be cut without notice.
    bytes[4] = static_cast<std::uint8_t>(bytes.size() & 0xFF);
    bytes[5] = static_cast<std::uint8_t>(bytes.size() >> 8);
    bytes[6] = static_cast<std::uint8_t>(records.size());
    // Each call overwrites the same file, so a path from an earlier call then leads to the newer
    // records.
    std::string path = OrvTestTempDir() + "/test.pen";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    return path;
}

const std::vector<std::uint8_t> kSolid = {1, 0, 0, 2, 1, 0};
const std::vector<std::uint8_t> kDash = {1, 0, 0, 7, 5, 2, 10, 3, 5, 0};

// Ties the loaded pattern records to a scope. The pattern functions take no handle, so without the
// free in the destructor a later test would still see these records. The temporary path string
// lives until the load call returns.
struct Patterns {
    explicit Patterns(const std::vector<std::vector<std::uint8_t>>& records) {
        PenPatternsLoadFile(WritePatternFile(records).c_str());
    }
    ~Patterns() { PenPatternsFree(); }
};

// Point i has h equal to i, so a test can read from any recorded point which index it came from.
// The v value runs through 0 to 6, which keeps the line from being straight. An n above 32768
// would not fit the 16-bit coordinates.
std::vector<PwlPoint> Line(int n) {
    std::vector<PwlPoint> p(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        p[static_cast<std::size_t>(i)] =
            PwlPoint{static_cast<std::int16_t>(i % 7), static_cast<std::int16_t>(i)};
    return p;
}

TEST(DrawPrimitives, LongPolylineGoesOutInPiecesOf599SharingEnds) {
    DrawRecorder rec;
    std::vector<PwlPoint> p = Line(1200);
    DrawOpenPolyline(kWin, p.data(), 1200);
    std::vector<DrawCall> calls = rec.of("polyline");
    ASSERT_EQ(3u, calls.size());
    // The pieces go out from the end of the line: points 601 to 1199, then 3 to 601, then 0 to 3.
    // Points 601 and 3 are sent twice so the pieces join, hence 599 + 599 + 4 = 1202 for 1200
    // points.
    const int sizes[3] = {599, 599, 4}, firsts[3] = {601, 3, 0};
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(static_cast<std::size_t>(sizes[i]), calls[i].points.size()) << i;
        EXPECT_EQ(firsts[i], calls[i].h(0)) << i;
        // Checks that the points inside a piece still run forwards, although the pieces themselves
        // come last part first.
        EXPECT_EQ(firsts[i] + sizes[i] - 1, calls[i].h(calls[i].points.size() - 1)) << i;
    }
}

// The recorder holds the current pen and brush in rec.pen and rec.brush, and each recorded call
// carries the pen it was drawn with. Comparing the two shows both the temporary change and the way
// back.
TEST(DrawPrimitives, PrimitivesPutThePenAndBrushBack) {
    DrawRecorder rec;
    rec.pen = DrawDevPen{25, 2, 0, 0x123456};
    rec.brush = DrawDevBrush{2, 0x654321};
    PwlRect r{0, 0, 10, 10};
    DrawRectangle(kWin, &r);
    ASSERT_EQ(1u, rec.calls.size());
    EXPECT_EQ(PenWidthPixels(25), rec.calls[0].pen.width);  // the device width while drawing
    EXPECT_EQ(25, rec.pen.width);                           // the width code afterwards
    EXPECT_EQ(0x654321u, rec.brush.colour);
}

// Small codes are pixels, with at least one pixel drawn. The expected values for 20 and 3000 fit
// 96 * (code - 10) / 720 in whole numbers: 960 / 720 gives 1, and 3000, cut to 2047, gives 96 *
// 2037 / 720 = 271.
TEST(DrawPrimitives, PenWidthCodes) {
    struct Case {
        int code, pixels;
    };
    // Clamped to 0..2047 by the primitives; -5 draws as 0, 3000 as 2047.
    for (Case c :
         {Case{-5, 1}, Case{0, 1}, Case{1, 1}, Case{5, 5}, Case{20, 1}, Case{3000, 96 * 2037 / 720}}) {
        DrawRecorder rec;
        rec.pen = DrawDevPen{c.code, 2, 0, 0};
        DrawLineTo(kWin, PwlPoint{5, 5});
        EXPECT_EQ(c.pixels, rec.calls[0].pen.width) << c.code;
    }
    // A device whose pixel widths grow four times (a printer at 384 per inch).
    const PenDevice printer{384, 4};
    // Code 1 remains a single pixel even on the device that widens pens, while code 3 becomes 3 *
    // 4 = 12.
    EXPECT_EQ(1, PenWidthPixels(1, printer));
    EXPECT_EQ(12, PenWidthPixels(3, printer));
    EXPECT_EQ(3, PenWidthPixels(3));  // the screen is left as it was
    // The scale is a fraction, not whole pixels. Code 1 gives 10 * 4 = 40; code 12 on a device of
    // 300 gives 10 * 300 * (12 - 10) / 720 = 8.33.
    EXPECT_DOUBLE_EQ(40.0, PenWidthScale(10, 1, printer));
    EXPECT_NEAR(8.33, PenWidthScale(10, 12, PenDevice{300, 0}), 0.01);
}

// The walk keeps what is left of a dash or gap when it reaches a vertex. On the first side, 12
// long, the dash takes 10 and the gap 2; the gap's other 3 are spent after the corner. Then come a
// dash to 13, a gap to 18 and a last dash cut to 2 by the end of the line.
TEST(DrawPrimitives, DashAndGapCarryOverVertices) {
    Patterns p({kSolid, kSolid, kSolid, kDash});
    DrawRecorder rec;
    rec.pen = DrawDevPen{1, 3, 0, 0xFF};
    // PwlPoint takes v first, then h, while the recorded a and b are h and v. {0, 12} therefore
    // shows up as "12,0".
    PwlPoint pts[3] = {{0, 0}, {0, 12}, {20, 12}};
    DrawOpenPolyline(kWin, pts, 3);
    std::vector<std::string> got;
    for (const DrawCall& c : rec.calls)
        if (c.op == "moveTo" || c.op == "lineTo")
            got.push_back(c.op + " " + std::to_string(c.a) + "," + std::to_string(c.b));
    std::vector<std::string> want = {"moveTo 0,0",   "lineTo 10,0",  "moveTo 12,0", "moveTo 12,3",
                                     "lineTo 12,13", "moveTo 12,18", "lineTo 12,20"};
    EXPECT_EQ(want, got);
    EXPECT_EQ(3, rec.pen.pattern);  // the caller's pen again
}

TEST(DrawPrimitives, WithoutPatternFileEveryPatternTakesThePlainPath) {
    // Starts from the state without a file, whatever ran before. Three records remain, and a
    // number beyond them, such as 5, still gets an answer.
    PenPatternsFree();
    EXPECT_EQ(3, PenPatternCount());
    EXPECT_EQ(1, PenPatternInfo(5));
    DrawRecorder rec;
    rec.pen = DrawDevPen{1, 7, 0, 0};
    PwlPoint pts[2] = {{0, 0}, {5, 5}};
    DrawOpenPolyline(kWin, pts, 2);
    ASSERT_EQ(1u, rec.of("polyline").size());
    // Pattern 7 reaches the device unchanged in one polyline call, so no dash walk took place.
    EXPECT_EQ(7, rec.of("polyline")[0].pen.pattern);
    rec.clear();
    DrawCurve(kWin, pts, 2);  // the curve goes through the built-in solid record
    EXPECT_TRUE(rec.of("polyline").empty());
    EXPECT_FALSE(rec.of("lineTo").empty());
}

TEST(DrawPrimitives, PatternedOvalIs65OutlinePointsFilledOnlyUnderASolidBrush) {
    // Record 3 has the same bytes as kSolid. A pen with pattern 3 thus takes the patterned path,
    // yet each outline segment comes out as one lineTo that can be counted.
    Patterns p({kSolid, kSolid, kSolid, {1, 0, 0, 2, 1, 0}});
    PwlRect r{0, 0, 40, 60};
    {
        DrawRecorder rec;
        rec.pen = DrawDevPen{1, 3, 0, 0};
        rec.brush = DrawDevBrush{1, 0};
        DrawOval(kWin, &r);
        EXPECT_TRUE(rec.of("polygon").empty());
        EXPECT_TRUE(rec.of("oval").empty());
        EXPECT_EQ(64u, rec.of("lineTo").size());  // a solid record: a line to each of the 64 later points
    }
    {
        DrawRecorder rec;
        rec.pen = DrawDevPen{1, 3, 0, 0};
        rec.brush = DrawDevBrush{2, 0xFF};
        DrawOval(kWin, &r);
        std::vector<DrawCall> fills = rec.of("polygon");
        ASSERT_EQ(1u, fills.size());
        EXPECT_EQ(65u, fills[0].points.size());
        EXPECT_EQ(1, fills[0].pen.pattern);  // filled with the hollow pen
        // The outline starts at the middle of the right side: the rectangle is 60 wide and 40
        // high, so h is 60 and v is 20.
        EXPECT_EQ(60, fills[0].h(0));
        EXPECT_EQ(20, fills[0].v(0));
    }
}

TEST(DrawPrimitives, ArcFromOneDirectionToTheSameIsAFullTurn) {
    Patterns p({kSolid, kSolid, kSolid, {1, 0, 0, 2, 1, 0}});
    DrawRecorder rec;
    rec.pen = DrawDevPen{1, 3, 0, 0};
    PwlRect r{0, 0, 200, 200};
    // The centre is (100, 100), and both given points, h 200 and h 300 at v 100, lie on the same
    // ray to its right. Only the direction counts, so start and end coincide and the arc must be
    // the whole circle, not an empty one.
    DrawArc(kWin, &r, 200, 100, 300, 100);
    std::vector<DrawCall> lines = rec.of("lineTo");
    ASSERT_EQ(64u, lines.size());
    EXPECT_EQ(200, lines.back().a);
    EXPECT_EQ(100, lines.back().b);
    // The outline's first point is reached by a move, so lines[15] is point 16 of 64, a quarter of
    // the way round.
    EXPECT_EQ(100, lines[15].a);  // a quarter turn counter-clockwise: the top
    EXPECT_EQ(0, lines[15].b);
}

TEST(DrawPrimitives, RoundedRectCornersAreCutToTheRectangle) {
    Patterns p({kSolid, kSolid, kSolid, {1, 0, 0, 2, 1, 0}});
    DrawRecorder rec;
    rec.pen = DrawDevPen{1, 3, 0, 0};
    rec.brush = DrawDevBrush{2, 0};
    PwlRect r{0, 0, 10, 20};
    // With corner sizes of zero the number of points stays at 33; the arc points merely collapse
    // onto the corner, here the top right one at h 20, v 0.
    DrawRoundedRect(kWin, &r, 0, 0);
    std::vector<DrawCall> fills = rec.of("polygon");
    ASSERT_EQ(1u, fills.size());
    ASSERT_EQ(33u, fills[0].points.size());
    for (int i = 2; i < 8; ++i) {  // the corner's arc points sit at the corner
        EXPECT_EQ(20, fills[0].h(i));
        EXPECT_EQ(0, fills[0].v(i));
    }
    rec.clear();
    // Corners of 100 are far larger than the 20 by 10 rectangle. Uncut, their arcs would put
    // points outside it.
    DrawRoundedRect(kWin, &r, 100, 100);
    fills = rec.of("polygon");
    ASSERT_EQ(1u, fills.size());
    for (std::size_t i = 0; i < fills[0].points.size(); ++i) {
        EXPECT_GE(fills[0].h(i), 0);
        EXPECT_LE(fills[0].h(i), 20);
        EXPECT_GE(fills[0].v(i), 0);
        EXPECT_LE(fills[0].v(i), 10);
    }
}

TEST(DrawPrimitives, ArrowHeadsScaleWithThePen) {
    DrawRecorder rec;
    rec.pen = DrawDevPen{5, 2, 0, 0xFF0000};
    DrawMoveTo(kWin, PwlPoint{0, 0});
    // The flags 0, 1 ask for a head at the end point only, so one polygon is expected.
    DrawArrow(kWin, PwlPoint{0, 100}, 0, 1);
    std::vector<DrawCall> heads = rec.of("polygon");
    ASSERT_EQ(1u, heads.size());
    // Head size 3 + 5: the head's corners lie 8 back from the tip and 8 to each side.
    EXPECT_EQ(100, heads[0].h(0));
    EXPECT_EQ(92, heads[0].h(1));
    EXPECT_EQ(8, heads[0].v(1));
    EXPECT_EQ(-8, heads[0].v(2));
    std::vector<DrawCall> shaft = rec.of("lineTo");
    ASSERT_EQ(1u, shaft.size());
    EXPECT_EQ(92, shaft[0].a);    // the shaft stops at the head's base
    // Unlike DrawRectangle, DrawArrow does not put the state back: the pen is left one wide and
    // the brush has taken the pen's colour. A caller who draws on must set both again.
    EXPECT_EQ(1, rec.pen.width);  // the head's pen stays set
    EXPECT_EQ(0xFF0000u, rec.brush.colour);
    rec.clear();
    DrawArrow(kWin, DrawCurrentPoint(kWin), 1, 1);  // zero length: nothing, not even the shaft
    EXPECT_TRUE(rec.calls.empty());
}

TEST(DrawPrimitives, HugeFillsAreCutIntoQuadrantsWithinTheLimits) {
    DrawRecorder rec;
    rec.brush = DrawDevBrush{2, 0xFF};
    rec.clip[0] = 0, rec.clip[1] = 0, rec.clip[2] = 1000, rec.clip[3] = 1000;
    std::vector<PwlPoint> p;
    for (int i = 0; i < 9000; ++i) {
        // A toothed ring: no two neighbours share a point.
        double a = 2 * 3.141592653589793 * i / 9000, radius = i % 2 ? 300 : 400;
        p.push_back(PwlPoint{static_cast<std::int16_t>(500 + radius * std::sin(a)),
                             static_cast<std::int16_t>(500 + radius * std::cos(a))});
    }
    // Closing the ring makes 9001 points, above the 8191 that one polygon call may carry here.
    p.push_back(p[0]);
    DrawPolygon(kWin, p.data(), static_cast<std::int32_t>(p.size()));
    std::size_t filled = 0;
    for (const DrawCall& c : rec.of("polygon")) {
        EXPECT_LE(c.points.size(), 8191u);
        // The pieces are filled with the hollow pen, since otherwise the cuts between them would
        // show as lines; the outline goes out separately as polylines.
        EXPECT_EQ(1, c.pen.pattern);
        filled += c.points.size();
    }
    EXPECT_GT(rec.of("polygon").size(), 1u);
    EXPECT_GE(filled, 9000u);
    for (const DrawCall& c : rec.of("polyline")) EXPECT_LE(c.points.size(), 599u);
    // 9001 points are 9000 segments, and a piece of 599 points covers 598 of them: 15 pieces cover
    // 8970 and a sixteenth takes the last 30.
    EXPECT_EQ(16u, rec.of("polyline").size());

    // On an output device, 300 points already take the cut fill.
    rec.clear();
    PwlWindow* page = DrawImageSurfaceCreate(8, 8);
    ASSERT_NE(nullptr, page);
    const DrawSurfaceInfo output = DrawOutputSurface(300);
    DrawSurfaceAttach(page, &output);
    std::vector<PwlPoint> q(p.begin(), p.begin() + 300);
    DrawPolygon(page, q.data(), 300);
    for (const DrawCall& c : rec.of("polygon")) EXPECT_LE(c.points.size(), 299u);
    EXPECT_GT(rec.of("polygon").size(), 1u);
    // The same 300 points that were just cut now go out as one polygon, until the restore.
    DrawStateSave(page);  // no limit on the page between save and restore
    rec.clear();
    DrawPolygon(page, q.data(), 300);
    ASSERT_EQ(1u, rec.of("polygon").size());
    DrawStateRestore(page);
    // The screen keeps its own limit meanwhile.
    rec.clear();
    DrawPolygon(kWin, q.data(), 300);
    EXPECT_EQ(1u, rec.of("polygon").size());
    DrawImageSurfaceDestroy(page);
}

TEST(DrawPrimitives, EachSurfaceKeepsItsOwnDrawingState) {
    DrawRecorder rec;
    rec.brush = DrawDevBrush{2, 0xFF};
    PwlWindow* a = DrawImageSurfaceCreate(8, 8);
    PwlWindow* b = DrawImageSurfaceCreate(8, 8);
    ASSERT_NE(nullptr, a);
    ASSERT_NE(nullptr, b);
    const DrawSurfaceInfo output = DrawOutputSurface(300);
    DrawSurfaceAttach(a, &output);
    // Both surfaces get the same device description, so any difference seen below comes from state
    // kept per surface.
    DrawSurfaceAttach(b, &output);
    // The pen position: each surface's own.
    DrawMoveTo(a, PwlPoint{10, 20});
    DrawMoveTo(b, PwlPoint{30, 40});
    EXPECT_EQ(20, DrawCurrentPoint(a).h);
    EXPECT_EQ(40, DrawCurrentPoint(b).h);
    // A path traced on one surface lifts its fill limit, not the other's.
    std::vector<PwlPoint> q;
    for (int i = 0; i < 300; ++i) {
        double t = 2 * 3.141592653589793 * i / 300, radius = i % 2 ? 300 : 400;
        q.push_back(PwlPoint{static_cast<std::int16_t>(500 + radius * std::sin(t)),
                             static_cast<std::int16_t>(500 + radius * std::cos(t))});
    }
    DrawStateSave(a);
    EXPECT_GT(DrawFillLimit(a), 300);
    // Only a was saved, so b keeps the output limit and still cuts the 300 points that a now fills
    // in one call.
    EXPECT_EQ(kDrawFillLimitOutput, DrawFillLimit(b));
    rec.clear();
    DrawPolygon(b, q.data(), 300);
    EXPECT_GT(rec.of("polygon").size(), 1u);
    rec.clear();
    DrawPolygon(a, q.data(), 300);
    EXPECT_EQ(1u, rec.of("polygon").size());
    DrawStateRestore(a);
    EXPECT_EQ(kDrawFillLimitOutput, DrawFillLimit(a));
    DrawImageSurfaceDestroy(a);
    DrawImageSurfaceDestroy(b);
}

TEST(DrawPrimitives, DamagedPatternFileCannotStallDrawing) {
    // A loop without elements and an unknown code.
    Patterns p(
        {kSolid, kSolid, kSolid, {1, 0, 0, 2, 5, 0}, {1, 0, 0, 2, 99, 0}, {1, 0, 0, 3, 5, 4, 0x11, 0}});
    // The three damaged records follow three solid ones, hence the numbers 3 to 5. The line is
    // only 100 long, so a walk that moves forward stays far below 1000 calls; one that stood still
    // would not return at all.
    for (int pattern : {3, 4, 5}) {
        DrawRecorder rec;
        rec.pen = DrawDevPen{1, pattern, 0, 0};
        PwlPoint pts[3] = {{0, 0}, {0, 50}, {50, 50}};
        DrawOpenPolyline(kWin, pts, 3);
        EXPECT_LT(rec.calls.size(), 1000u) << pattern;
    }
}

}  // namespace
