// Label settings of a layer: defaults, the checks of the setters, the font
// angle, the zoom range converted once, comparisons, the bound expression and
// label texts cut at a character boundary.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "coordsys/units.h"
#include "core/charset.h"
#include "core/errors.h"
#include "core/memory.h"
#include "kestrel/expr.h"
#include "kestrel/runstate.h"
#include "mapwin/labelstate.h"
#include "mapwin/maphost.h"
#include "mapwin/maplayer.h"
#include "mapwin/maprec.h"
#include "tables/opentables.h"
#include "tables/tablerec.h"

namespace {

// Exercises the label settings of a map layer through functions that take a LabelState and
// wrappers that take the LayerRec holding it. StateHolder builds a zeroed layer, gives it a label
// state and frees that state at scope exit, so a test starts from fresh defaults without a table.
// Setters report acceptance in their return value, and the getters then show whether a refused
// value left the old one in place. The fixture near the end opens two real tables, because binding
// and evaluating an expression needs a table and a current row.
struct StateHolder {
    LayerRec layer{};
    StateHolder() { layer.labelState = LabelStateCreate(&layer); }
    ~StateHolder() { LabelStateFree(&layer.labelState); }
    LabelState* s() const { return layer.labelState; }
};

TEST(LabelState, DefaultsOfANewState) {
    StateHolder h;
    LabelState* s = h.s();
    ASSERT_NE(nullptr, s);
    // Starting at -1 shows that the 0 and 100000 checked below were really written by the getter.
    double lo = -1, hi = -1;
    EXPECT_EQ(1, LabelStateGetVisibility(s, &lo, &hi));
    EXPECT_EQ(0, lo);
    EXPECT_EQ(100000.0, hi);
    EXPECT_TRUE(LabelStateGetNoOverlap(s));
    EXPECT_TRUE(LabelStateGetNoDuplicates(s));
    EXPECT_FALSE(LabelStateGetParallel(s));
    EXPECT_FALSE(LabelStateGetPartialSegments(s));
    EXPECT_EQ(0, LabelStateGetLineKind(s));
    EXPECT_EQ(INT_MAX, LabelStateGetMax(s));
    EXPECT_EQ(2, LabelStateGetOffset(s));
    // A new state carries -1 here; the conversion test further down puts a real unit in the field
    // itself before it relies on the range.
    EXPECT_EQ(-1, s->zoomUnits);
    EXPECT_EQ(0, LabelStateGetPosition(s));
    // With a null destination the getter only answers whether a custom font is set, and a new
    // state has none.
    EXPECT_FALSE(LabelStateGetFont(s, nullptr));
    EXPECT_TRUE(s->status & kLabelStCollecting);
    EXPECT_TRUE(s->status & kLabelStEditsSaved);
    EXPECT_FALSE(s->status & kLabelStShallow);
    // The current slot is a pointer to the screen entry, not an index, so it has to stay in step
    // with wherever the placed entries live.
    EXPECT_EQ(&s->placed[kLabelPassScreen], s->placedCurrent);
    // One entry exists before any expression is set; the binding test below reads the table from
    // entry 0.
    EXPECT_EQ(1, s->entryCount);
}

TEST(LabelState, NullStateFailsEverywhere) {
    // The mode 1, the toggle -1 and the offset 10 are values a real state accepts, so the null
    // pointer is the only reason for these calls to fail.
    EXPECT_FALSE(LabelStateSetPosition(nullptr, 1));
    EXPECT_FALSE(LabelStateSetVisibility(nullptr, 1, 0, 0));
    EXPECT_FALSE(LabelStateSetParallel(nullptr, -1));
    EXPECT_FALSE(LayerLabelSetOffset(nullptr, 10));
    EXPECT_FALSE(LayerHasLabels(nullptr));
}

TEST(LabelState, LayerOffsetAcceptsUpTo200) {
    struct Case {
        int offset;
        bool accepted;
        int stored;
    } cases[] = {{0, true, 0}, {200, true, 200}, {201, false, 200}, {5000, false, 200}};
    // One layer serves all rows in order, so a refused row must still read the last accepted
    // value: 201 and 5000 both leave the 200 stored by the second row.
    StateHolder h;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        EXPECT_EQ(c.accepted, LayerLabelSetOffset(&h.layer, c.offset) != 0);
        EXPECT_EQ(c.stored, LayerLabelGetOffset(&h.layer));
    }
}

TEST(LabelState, VisibilityModeOutsideRangeIsRefused) {
    StateHolder h;
    // Mode 0 is stored first so the refused rows have something to keep: after 2 and -2 the getter
    // still answers 0.
    ASSERT_TRUE(LabelStateSetVisibility(h.s(), 0, 5, 50));
    struct Case {
        int mode;
        bool accepted;
        int after;
    } cases[] = {{2, false, 0}, {-2, false, 0}, {1, true, 1}, {-1, true, -1}, {0, true, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        EXPECT_EQ(c.accepted, LabelStateSetVisibility(h.s(), c.mode, 5, 50) != 0);
        double lo = 0, hi = 0;
        EXPECT_EQ(c.after, LabelStateGetVisibility(h.s(), &lo, &hi));
        // The getter fills in the range in modes 1 and -1 too, not only in mode 0 where the range
        // decides.
        EXPECT_EQ(5, lo);
        EXPECT_EQ(50, hi);
    }
    // Layer wrappers: the zoom range means mode 0, on/off mean 1 and -1.
    EXPECT_TRUE(LayerLabelSetZoomRange(&h.layer, 1, 2));
    double lo = 0, hi = 0;
    EXPECT_TRUE(LayerLabelZoomRange(&h.layer, &lo, &hi));
    // A zoom range does not count as "on": this query is true for mode 1 only, although labels can
    // still show inside the range.
    EXPECT_FALSE(LayerLabelVisibilityOn(&h.layer));
    EXPECT_TRUE(LayerLabelSetVisibility(&h.layer, 1));
    EXPECT_TRUE(LayerLabelVisibilityOn(&h.layer));
    // Switching to mode 1 makes the range query fail, so its result has to be checked before lo
    // and hi are used.
    EXPECT_FALSE(LayerLabelZoomRange(&h.layer, &lo, &hi));
}

TEST(LabelState, ParallelToggleTwiceRestores) {
    // The value -1 flips the stored flag, so both starts are tried: 0 reads 1 and then 0, while 1
    // reads 0 and then 1. A setter that took -1 as plain "on" would pass the first step from 0 and
    // fail the second.
    for (int start : {0, 1}) {
        StateHolder h;
        ASSERT_TRUE(LabelStateSetParallel(h.s(), start));
        ASSERT_TRUE(LabelStateSetParallel(h.s(), -1));
        EXPECT_EQ(start == 0, LabelStateGetParallel(h.s()) != 0);
        ASSERT_TRUE(LabelStateSetParallel(h.s(), -1));
        EXPECT_EQ(start, LabelStateGetParallel(h.s()));
    }
}

TEST(LabelState, FontAngleIsZeroedAndClearingKeepsTheBytes) {
    StateHolder h;
    FontStyle f{};
    std::strcpy(f.faceName, "Arial");
    f.pointSize = 12;
    f.foreColour = 0x123456;
    // This angle is meant to be lost: it must read back as 0 while the size and colour survive.
    f.angle = 33.5;
    ASSERT_TRUE(LabelStateSetFont(h.s(), &f));
    FontStyle got{};
    EXPECT_EQ(1, LabelStateGetFont(h.s(), &got));
    EXPECT_EQ(0.0, got.angle);
    EXPECT_EQ(12, got.pointSize);
    EXPECT_EQ(0x123456u, got.foreColour);
    // Null clears the custom font but keeps the bytes, which comparisons still see.
    ASSERT_TRUE(LabelStateSetFont(h.s(), nullptr));
    EXPECT_EQ(0, LabelStateGetFont(h.s(), &got));
    EXPECT_EQ(12, got.pointSize);
    StateHolder other;
    f.angle = 0;
    ASSERT_TRUE(LabelStateSetFont(other.s(), &f));
    // The fonts are equal although only the second state has a custom font switched on, since the
    // comparison goes by the stored style. Setting f.angle to 0 matches what the first state kept
    // after its 33.5 was dropped.
    EXPECT_TRUE(LayerLabelFontEqual(&h.layer, &other.layer));
}

TEST(LabelState, ZoomRangeInMilesConvertedOnceToKilometres) {
    StateHolder h;
    LabelState* s = h.s();
    // The unit is written straight into the field, so the 1 and 10 set next are miles.
    s->zoomUnits = kUnitMile;
    ASSERT_TRUE(LabelStateSetVisibility(s, 0, 1, 10));
    EXPECT_EQ(kUnitMile, s->zoomUnits);  // set units are kept
    // 10 miles are 16.09 km: a 16 km zoom is inside, 17 km outside.
    EXPECT_TRUE(LabelStateZoomVisible(16.0, s, kUnitKilometre));
    // The visibility check is not read-only: it rewrote the range in the unit asked for and
    // recorded that unit, which tells the next call that nothing is left to convert.
    EXPECT_EQ(kUnitKilometre, s->zoomUnits);
    EXPECT_NEAR(16.0934, s->zoomMax, 1e-3);
    EXPECT_NEAR(1.60934, s->zoomMin, 1e-4);
    // A zoom of 17 is the telling value. Converted a second time, the upper end would be 16.0934 *
    // 1.60934, about 25.9, and 17 would wrongly be inside.
    EXPECT_FALSE(LabelStateZoomVisible(17.0, s, kUnitKilometre));
    EXPECT_NEAR(16.0934, s->zoomMax, 1e-3);  // not converted a second time
    // Both ends are inside.
    EXPECT_TRUE(LabelStateZoomVisible(s->zoomMax, s, kUnitKilometre));
    EXPECT_TRUE(LabelStateZoomVisible(s->zoomMin, s, kUnitKilometre));
    // The lower end was converted as well: 1 lies below 1.609 km but would be inside a range still
    // starting at 1.
    EXPECT_FALSE(LabelStateZoomVisible(1.0, s, kUnitKilometre));
}

TEST(LabelState, ModesOneAndMinusOneIgnoreTheZoom) {
    StateHolder h;
    // A range of 0 to 0 would shut out a zoom of 1e9, so the true answer can only come from the
    // mode.
    ASSERT_TRUE(LabelStateSetVisibility(h.s(), 1, 0, 0));
    EXPECT_TRUE(LabelStateZoomVisible(1e9, h.s(), kUnitMile));
    ASSERT_TRUE(LabelStateSetVisibility(h.s(), -1, 0, 0));
    EXPECT_FALSE(LabelStateZoomVisible(50, h.s(), kUnitMile));
}

TEST(LabelState, LayersWithoutStatesCompareEqualInOffsetAndMaximum) {
    LayerRec a{}, b{};
    EXPECT_TRUE(LayerLabelOffsetEqual(&a, &b));
    EXPECT_TRUE(LayerLabelMaxEqual(&a, &b));
    StateHolder h;
    // A missing state compares equal to an untouched one, whose offset is the default 2, so layers
    // need no state made just to be compared.
    EXPECT_TRUE(LayerLabelOffsetEqual(&a, &h.layer));
}

TEST(LabelState, SettingsComparisonStopsAtEachDifference) {
    using Setter = void (*)(LayerRec*);
    // The lambdas below capture nothing, which is what lets them convert to the plain function
    // pointer Setter.
    struct Case {
        const char* what;
        Setter change;
    } cases[] = {
        {"offset", [](LayerRec* l) { LayerLabelSetOffset(l, 9); }},
        {"max", [](LayerRec* l) { LayerLabelSetMax(l, 7); }},
        {"line", [](LayerRec* l) { LayerLabelSetLineKind(l, 2); }},
        {"parallel", [](LayerRec* l) { LayerLabelSetParallel(l, 1); }},
        {"position", [](LayerRec* l) { LayerLabelSetPosition(l, 8); }},
        {"auto", [](LayerRec* l) { LayerLabelSetAuto(l, 1); }},
        {"overlap", [](LayerRec* l) { LayerLabelSetNoOverlap(l, 0); }},
        {"duplicates", [](LayerRec* l) { LayerLabelSetNoDuplicates(l, 0); }},
        {"partial", [](LayerRec* l) { LayerLabelSetPartialSegments(l, 1); }},
        {"zoom", [](LayerRec* l) { LayerLabelSetZoomRange(l, 1, 2); }},
        {"pen",
         [](LayerRec* l) {
             PenStyle p{3, 2, 0, 0xFF};
             LayerSetLabelLinePen(l, &p);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row gets a fresh pair that is first shown to be equal, so the single change is the
        // only possible cause of the difference.
        StateHolder a, b;
        EXPECT_TRUE(LayerLabelSettingsEqual(&a.layer, &b.layer));
        c.change(&b.layer);
        EXPECT_FALSE(LayerLabelSettingsEqual(&a.layer, &b.layer));
    }
}

TEST(LabelState, CutTextNeverSplitsADoubleByteCharacter) {
    char plain[400];
    // This gives 399 letters and a terminator; the buffer must stay longer than kLabelTextMax, or
    // there is nothing to cut.
    std::memset(plain, 'a', sizeof plain - 1);
    plain[sizeof plain - 1] = 0;
    LabelCutText(plain, kLabelTextMax);
    EXPECT_EQ(static_cast<std::size_t>(kLabelTextMax), std::strlen(plain));
    char shorter[] = "short";
    LabelCutText(shorter, kLabelTextMax);
    EXPECT_STREQ("short", shorter);
}

// With a double-byte system character set a lead byte at the cut is dropped
// together with its trail byte.
TEST(LabelState, CutTextAtLeadByteInDoubleByteCharset) {
    // The character set applies to the whole process, so the old one is saved here and put back at
    // the end for the tests that follow.
    CharsetCode saved = SysCharset();
    SetSysCharset(kCharsetWindowsJapanese);
    ASSERT_TRUE(CharsetIsLeadByte(kCharsetWindowsJapanese, 0x82));
    // The casts are needed where char is signed, because 0x82 and 0xA0 would be narrowing
    // conversions inside the braces.
    char text[8] = {'a', 'b', static_cast<char>(0x82), static_cast<char>(0xA0), 'c', 0, 0, 0};
    char copy[8];
    std::memcpy(copy, text, sizeof text);
    LabelCutText(copy, 3);  // the third byte leads a two-byte character
    EXPECT_STREQ("ab", copy);
    // The cut works in place, so the second case needs the five bytes copied in again.
    std::memcpy(copy, text, sizeof text);
    LabelCutText(copy, 4);
    // A cut after byte 4 falls behind the trail byte 0xA0, so the pair is whole and nothing of it
    // is dropped.
    EXPECT_EQ(4u, std::strlen(copy));
    SetSysCharset(saved);
}

// Expressions bound to tables.
struct LabelExprTest : ::testing::Test {
    void SetUp() override {
        ASSERT_TRUE(MapWinHostEnsure());
        MapWinStart();
        ErrClear();
        // Both tables have a column Name but different rows, so one compiled expression is valid
        // in each and its value tells which table was read.
        ASSERT_EQ(1, RunStatements("Create Table EA (Name Char(10), N Integer) File \"ea.tab\"\n"
                                   "Create Table EB (Name Char(10), N Integer) File \"eb.tab\"\n"
                                   "Insert Into EA (Name, N) Values (\"alpha\", 1)\n"
                                   "Insert Into EB (Name, N) Values (\"beta\", 2)\n",
                                   0, 0, nullptr));
        a = FindTableByName("EA");
        b = FindTableByName("EB");
        ASSERT_NE(nullptr, a);
        ASSERT_NE(nullptr, b);
    }
    // Tables are closed while the map window code is still running. GoogleTest also calls this
    // after a failed assertion in SetUp, so it may meet a half-built fixture.
    void TearDown() override {
        RunStatements("Close All\n", 0, 0, nullptr);
        MapWinStop();
        ErrClear();
    }
    TableRec* a = nullptr;
    TableRec* b = nullptr;
};

TEST_F(LabelExprTest, BoundExpressionRebindsForAnotherTableOnly) {
    StateHolder h;
    MemHandle code = nullptr;
    std::uint8_t info = 0;
    ASSERT_TRUE(CompileExpressionText("Name", &code, &info));
    ASSERT_TRUE(LabelStateSetExpr(h.s(), a, code));
    EXPECT_EQ(a, h.s()->boundTable);
    EXPECT_EQ(a, LabelStateEntries(h.s())[0].table);
    MemHandle first = nullptr, again = nullptr, other = nullptr;
    ASSERT_TRUE(LabelStateGetBoundExpr(h.s(), a, &first));
    ASSERT_TRUE(LabelStateGetBoundExpr(h.s(), a, &again));
    // The same table gives back the same handle, so repeated requests do not bind anew.
    EXPECT_EQ(first, again);
    // Asking for b moves the one boundTable from a to b, so this getter changes the state.
    ASSERT_TRUE(LabelStateGetBoundExpr(h.s(), b, &other));
    EXPECT_EQ(b, h.s()->boundTable);
    MemHandle same = nullptr;
    ASSERT_TRUE(LabelStateGetBoundExpr(h.s(), b, &same));
    EXPECT_EQ(other, same);
    // Evaluated against each table's current row.
    char text[256];
    ASSERT_TRUE(RunStatements("Fetch First From EA\nFetch First From EB\n", 0, 0, nullptr) == 1);
    // The binding is on b at this point, so this call has to switch back to a and the next one to
    // b; a stale binding would give the other table's text.
    ASSERT_TRUE(LabelStateEvalText(h.s(), a, text, sizeof text));
    EXPECT_STREQ("alpha", text);
    ASSERT_TRUE(LabelStateEvalText(h.s(), b, text, sizeof text));
    EXPECT_STREQ("beta", text);
    char exprText[64];
    ASSERT_TRUE(LabelStateGetExprText(h.s(), a, exprText, sizeof exprText));
    EXPECT_STREQ("Name", exprText);
}

TEST_F(LabelExprTest, LayerDefaultsTakeTheFirstColumnAndObjectClass) {
    MemHandle hl = nullptr;
    LayerRec* layer = nullptr;
    ASSERT_TRUE(LayerAlloc(&hl, &layer));
    LayerInit(layer, a);
    ASSERT_NE(nullptr, layer->labelState);
    // Differs from a bare state, where parallel is off and no custom font is set: LayerInit, given
    // a table, turns both on.
    EXPECT_TRUE(LayerLabelGetParallel(layer));
    FontStyle f{};
    EXPECT_TRUE(LayerGetLabelFont(layer, &f));
    PenStyle p{};
    ASSERT_TRUE(LayerGetLabelLinePen(layer, &p));
    EXPECT_EQ(1, p.width);
    EXPECT_EQ(2u, p.pattern);
    EXPECT_EQ(0u, p.colour);
    EXPECT_FALSE(LayerLabelGetAuto(layer));
    EXPECT_TRUE(LayerLabelGetNoOverlap(layer));
    char text[64];
    ASSERT_TRUE(LayerGetLabelExprText(layer, text, sizeof text));
    EXPECT_STREQ("Name", text);
    // The layer goes while its table is still open, since TearDown closes the tables only after
    // this.
    LayerFree(&hl, layer);
}

}  // namespace
