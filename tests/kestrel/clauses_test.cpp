// The shared clause parsers and the CoordSys clause: tables of clause texts,
// parsed and written back.
#include "kestrel/clauses.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "coordsys/coordsys.h"
#include "coordsys/sessioncs.h"
#include "core/memory.h"
#include "geometry/rect.h"
#include "kestrel/hooks.h"
#include "tests/kestrel/kestrel_test_util.h"
#include "winkinds/registry.h"
#include "winkinds/winkind.h"

namespace {

std::string PenText(const PenStyle& p) {
    char t[96];
    std::snprintf(t, sizeof t, "Pen (%d, %u, %u)", p.width, p.pattern, p.colour);
    return t;
}
std::string BrushText(const BrushStyle& b) {
    char t[96];
    // Transparency shows only as a missing third number, so "Brush (2, 255)" coming back with two
    // numbers proves that the flag was set.
    if (b.transparent)
        std::snprintf(t, sizeof t, "Brush (%u, %u)", b.pattern, b.foreColour);
    else
        std::snprintf(t, sizeof t, "Brush (%u, %u, %u)", b.pattern, b.foreColour, b.backColour);
    return t;
}
// Writes one of three forms, chosen by kind. The white outline is folded back into the flags as
// 256, and the rotation is printed as stored, in tenths of a degree, so the expected texts differ
// from the input there.
std::string SymbolText(const SymbolStyle& s) {
    char t[160];
    if (s.kind == kSymbolBitmap)
        std::snprintf(t, sizeof t, "Symbol (\"%s\", %u, %d, %u)", s.bitmapName, s.colour, s.size,
                      s.bitmapStyle);
    else if (s.kind == kSymbolFont)
        std::snprintf(t, sizeof t, "Symbol (%d, %u, %d, \"%s\", %u, %d)", s.shape, s.colour, s.size,
                      s.fontName, s.fontFlags | (s.whiteOutline ? 256u : 0u), s.rotation);
    else
        std::snprintf(t, sizeof t, "Symbol (%d, %u, %d)", s.shape, s.colour, s.size);
    return t;
}
// The halo goes back into the style number as 256. The opaque flag has no place in the clause
// itself, so it is added after it to make it visible to the comparison.
std::string FontText(const FontStyle& f) {
    char t[160];
    std::snprintf(t, sizeof t, "Font (\"%s\", %u, %d, %u, %u) opaque %d", f.faceName,
                  f.style | (f.halo ? 256u : 0u), f.pointSize, f.foreColour, f.backColour, f.opaque);
    return t;
}

// One row for RunCases. A row that must fail still names its message, and empty ids mean that
// nothing may be queued.
struct ClauseCase {
    const char* text;
    const char* want;  // written back; null when the parse must fail
    const char* ids;   // messages queued
};

// Block has to be named by the caller because it cannot be deduced from the arguments; the types
// of parse and write are deduced.
template <class Block, class Parse, class Write>
void RunCases(const ClauseCase* cases, std::size_t count, Parse parse, Write write) {
    for (std::size_t i = 0; i < count; ++i) {
        const ClauseCase& c = cases[i];
        QueuedErrors q;
        // A zeroed block for each row keeps values of an earlier row from hiding a field that the
        // parser failed to set.
        Block block{};
        Flag16 ok;
        {
            TextCursor cursor(c.text);
            ok = parse(&block);
        }
        if (c.want) {
            EXPECT_EQ(ok, 1) << c.text;
            EXPECT_EQ(write(block), c.want) << c.text;
        } else {
            EXPECT_EQ(ok, 0) << c.text;
        }
        EXPECT_EQ(OrvTestQueuedIds(), c.ids) << c.text;
    }
}

}  // namespace

TEST(Clauses, Pen) {
    // Width 0 becomes 1 with pattern 2 but stays 0 with pattern 1. Width 10 with pattern 5 comes
    // back as width 1 and pattern 2. With four numbers the third is dropped, so (1, 2, 7, 255)
    // keeps 255 as the colour. Pattern 256 and the fractional width 1.5 give 465, a missing comma
    // 615 and a missing parenthesis 804.
    const ClauseCase cases[] = {
        {"Pen (0, 2, 0)", "Pen (1, 2, 0)", ""},
        {"Pen (0, 1, 0)", "Pen (0, 1, 0)", ""},
        {"Pen (10, 5, 255)", "Pen (1, 2, 255)", ""},
        {"Pen (1, 2, 7, 255)", "Pen (1, 2, 255)", ""},
        {"Line (3, 2, 16711680)", "Pen (3, 2, 16711680)", ""},
        {"Pen (1, 256, 0)", nullptr, "465"},
        {"Pen (1.5, 2, 0)", nullptr, "465"},
        {"Pen (1, 2 0)", nullptr, "615"},
        {"Pen 5", nullptr, "804"},
    };
    RunCases<PenStyle>(cases, sizeof cases / sizeof cases[0], ParsePenClause, PenText);
}

TEST(Clauses, Brush) {
    // Pattern 300 is refused rather than limited, with the same message as a pen pattern out of
    // range; a clause without its parenthesis has a message of its own.
    const ClauseCase cases[] = {
        {"Brush (2, 255)", "Brush (2, 255)", ""},
        {"Brush (2, 255, 0)", "Brush (2, 255, 0)", ""},
        {"Brush (300, 1)", nullptr, "465"},
        {"Brush \"x\"", nullptr, "805"},
    };
    RunCases<BrushStyle>(cases, sizeof cases / sizeof cases[0], ParseBrushClause, BrushText);
    QueuedErrors q;
    BrushStyle b{};
    TextCursor cursor("Brush (2, 255)");
    ASSERT_EQ(ParseBrushClause(&b), 1);
    // BrushText leaves out the back colour of a transparent brush, so the table cannot see it. It
    // is checked here that the parser still fills it, with the default background.
    EXPECT_EQ(b.backColour, ClauseDefaultBackground());
}

TEST(Clauses, Symbol) {
    // Rotations are brought into one turn and then rounded to tenths: -90 becomes 270 degrees and
    // so 2700, 360 becomes 0, and 45.25 gives 452.5, which is stored as 453. The shape must be a
    // whole number, so 35.5 fails.
    const ClauseCase cases[] = {
        {"Symbol (35, 255, 12)", "Symbol (35, 255, 12)", ""},
        {"Symbol (35.5, 0, 12)", nullptr, "465"},
        {"Symbol (\"PIN1-32.BMP\", 255, 24, 5)", "Symbol (\"PIN1-32.BMP\", 255, 24, 5)", ""},
        {"Symbol (65, 0, 18, \"Symbols\", 257, -90)", "Symbol (65, 0, 18, \"Symbols\", 257, 2700)", ""},
        {"Symbol (65, 0, 18, \"Symbols\", 0, 360)", "Symbol (65, 0, 18, \"Symbols\", 0, 0)", ""},
        {"Symbol (65, 0, 18, \"Symbols\", 0, 45.25)", "Symbol (65, 0, 18, \"Symbols\", 0, 453)", ""},
        {"Symbol 1", nullptr, "806"},
    };
    RunCases<SymbolStyle>(cases, sizeof cases / sizeof cases[0], ParseSymbolClause, SymbolText);
}

TEST(Clauses, Font) {
    // The opaque flag depends on the last number and on the halo. Without a back colour it is 0
    // and the colour is 16777215; with back colour 0 it is 1; with style 257, which holds the halo
    // bit 256, it is 0 again. A back colour of -1 is stored as the unsigned 4294967295 and also
    // leaves the font not opaque.
    const ClauseCase cases[] = {
        {"Font (\"Arial\", 1, 10, 255)", "Font (\"Arial\", 1, 10, 255, 16777215) opaque 0", ""},
        {"Font (\"Arial\", 1, 10, 255, 0)", "Font (\"Arial\", 1, 10, 255, 0) opaque 1", ""},
        {"Font (\"Arial\", 257, 10, 255, 0)", "Font (\"Arial\", 257, 10, 255, 0) opaque 0", ""},
        {"Font (\"Arial\", 1, 10, 255, -1)", "Font (\"Arial\", 1, 10, 255, 4294967295) opaque 0", ""},
        {"Font (\"Arial\", 40000, 10, 255)", nullptr, "465"},
        {"Font 3", nullptr, "807"},
    };
    RunCases<FontStyle>(cases, sizeof cases / sizeof cases[0], ParseFontClause, FontText);
}

TEST(Clauses, StyleMixFillsOnlyNamedStyles) {
    QueuedErrors q;
    StyleGroup g{};
    // A mark that no clause in the text touches: the later check for 9 shows that styles not named
    // keep their values.
    g.font.pointSize = 9;
    {
        // Line and Pen share one syntax but fill different members, linePen and borderPen, so both
        // can stand in one text without the later one replacing the earlier.
        TextCursor cursor("Line (2, 2, 1) Brush (3, 4) Pen (1, 5, 6) Print");
        EXPECT_EQ(ParseStyleClauses(&g), 1);
        EXPECT_EQ(CurrentKeyword(), 1607);  // stops before the next word
    }
    EXPECT_EQ(PenText(g.linePen), "Pen (2, 2, 1)");
    EXPECT_EQ(PenText(g.borderPen), "Pen (1, 5, 6)");
    EXPECT_EQ(BrushText(g.brush), "Brush (3, 4)");
    EXPECT_EQ(g.font.pointSize, 9);
    {
        // Finding no style clause returns 0 like a bad clause does, but queues nothing. The single
        // 465 expected at the end of the test belongs to pattern 999 below.
        TextCursor cursor("Print 1");
        EXPECT_EQ(ParseStyleClauses(&g), 0);
    }
    {
        TextCursor cursor("Pen (1, 999, 0)");
        EXPECT_EQ(ParseStyleClauses(&g), 0);
    }
    EXPECT_EQ(OrvTestQueuedIds(), "465");
}

TEST(Clauses, ColumnType) {
    struct Case {
        const char* text;
        Flag16 ok;
        int type, width, decimals;
    };
    // Sizes out of range are limited, not refused: Decimal (30, 40) becomes 20 and 18, Char (0)
    // becomes 1 and Char (300) becomes 254. The type is also compared when the parse fails: "Char
    // 5" has already stored type 1 when its parenthesis is missed, while an unknown word leaves 0.
    const Case cases[] = {
        {"Decimal (30, 40)", 1, 2, 20, 18},
        {"Decimal (1, 0)", 1, 2, 1, 0},
        {"Char (0)", 1, 1, 1, 0},
        {"Char (300)", 1, 1, 254, 0},
        {"Integer", 1, 3, 0, 0},
        {"SmallInt", 1, 4, 0, 0},
        {"Date", 1, 5, 0, 0},
        {"Logical", 1, 6, 0, 0},
        {"Float", 1, 8, 0, 0},
        {"Gizmo", 0, 0, 0, 0},
        {"Char 5", 0, 1, 0, 0},
    };
    for (const Case& c : cases) {
        QueuedErrors q;
        ColumnTypeSpec spec{};
        TextCursor cursor(c.text);
        EXPECT_EQ(ParseColumnType(&spec), c.ok) << c.text;
        EXPECT_EQ(spec.type, c.type) << c.text;
        // Width and decimals are compared only after a successful parse; the zeros in the failing
        // rows are fillers.
        if (c.ok) {
            EXPECT_EQ(spec.width, c.width) << c.text;
            EXPECT_EQ(spec.decimals, c.decimals) << c.text;
        }
    }
}

TEST(Clauses, Paths) {
    struct Case {
        const char* text;
        int kind;  // 0 plain, 1 table
        const char* want;
        const char* ids;
    };
    // Blanks before the extension and at the end are dropped, and backslashes become slashes. Only
    // the table parser adds an extension, so "/data/roads" gains .TAB with kind 1. An empty path
    // and a value that is not a string have different messages.
    const Case cases[] = {
        {"\"/data/roads   .tab\"", 0, "/data/roads.tab", ""},
        {"\"/data/roads  \"", 0, "/data/roads", ""},
        {"\"C:\\maps\\x.tab\"", 0, "C:/maps/x.tab", ""},
        {"\"/data/roads\"", 1, "/data/roads.TAB", ""},
        {"\"\"", 0, nullptr, "905"},
        {"5", 0, nullptr, "694"},
    };
    for (const Case& c : cases) {
        QueuedErrors q;
        // Starts as null and is freed after each row, so a row that fails passes through the same
        // release as one that succeeds.
        MemHandle path = nullptr;
        Flag16 ok;
        {
            TextCursor cursor(c.text);
            ok = c.kind ? ParseTablePathExpr(&path) : ParsePathExpr(&path);
        }
        if (c.want) {
            ASSERT_EQ(ok, 1) << c.text;
            EXPECT_STREQ(static_cast<char*>(path), c.want) << c.text;
            // The handle is at least 260 bytes long however short the path is, not cut to the
            // length of the text.
            EXPECT_EQ(GetHandleSize(&path) >= 260u, true);
        } else {
            EXPECT_EQ(ok, 0) << c.text;
        }
        EXPECT_EQ(OrvTestQueuedIds(), c.ids) << c.text;
        FreeHandle(&path);
    }
    QueuedErrors q;
    // The 260 letters, counted without the quotes, are already too many. The length is reported as
    // the first text of the message, hence "260" below.
    std::string longPath = "\"" + std::string(260, 'a') + "\"";
    MemHandle path = nullptr;
    TextCursor cursor(longPath.c_str());
    EXPECT_EQ(ParsePathExpr(&path), 0);
    ErrEntryView e;
    ASSERT_TRUE(ErrGetEntry(0, &e));
    EXPECT_EQ(e.messageId, 1299);
    EXPECT_STREQ(e.text1, "260");
}

TEST(Clauses, WordsAndNames) {
    QueuedErrors q;
    {
        TextCursor cursor("On Off Print");
        // The argument is only the fallback. On gives 1 although 0 is passed, and Off gives 0
        // although 1 is passed; the third call meets neither word, so it returns its own 7 and
        // leaves Print unread.
        EXPECT_EQ(ParseOnOff(0), 1);
        EXPECT_EQ(ParseOnOff(1), 0);
        EXPECT_EQ(ParseOnOff(7), 7);
        EXPECT_EQ(CurrentKeyword(), 1607);
    }
    // Starts at a value that is neither result, so the first check proves that the parser wrote to
    // it.
    std::int16_t type = 5;
    {
        TextCursor cursor("Type Cartesian");
        EXPECT_EQ(ParseDistanceType(&type), 1);
        EXPECT_EQ(type, 1);
    }
    {
        TextCursor cursor("Type Spherical");
        EXPECT_EQ(ParseDistanceType(&type), 1);
        EXPECT_EQ(type, 0);
    }
    {
        TextCursor cursor("Type Gizmo");
        EXPECT_EQ(ParseDistanceType(&type), 0);
    }
    char name[32];
    {
        TextCursor cursor("World");
        EXPECT_EQ(ParseNameExpr(name), 1);
        EXPECT_STREQ(name, "World");
    }
    {
        // The name comes from evaluating the expression: the two strings are joined first, and the
        // result is the same as for the bare word above.
        TextCursor cursor("\"Wor\" + \"ld\" = 5");
        EXPECT_EQ(ParseNameExpr(name), 1);  // the comparison is not taken into the name
        EXPECT_STREQ(name, "World");
    }
    {
        TextCursor cursor("\"two words\"");
        // The text is a valid string, but a blank is not allowed within a name.
        EXPECT_EQ(ParseNameExpr(name), 0);
    }
    char qualified[64];
    {
        TextCursor cursor("\"States.Pop\"");
        // The dot between table and column is accepted here as part of the name.
        EXPECT_EQ(ParseQualifiedNameExpr(qualified), 1);
        EXPECT_STREQ(qualified, "States.Pop");
    }
    // Two parses above fail, the unknown distance type and the name with a blank, yet only one
    // message is in the queue.
    EXPECT_EQ(OrvTestQueuedIds(), "689");
}

namespace {
// The frame's answer to window requests, which it gives only while the
// program shows windows.
Flag16 FakeWindowRequest(int, std::int32_t, int) {
    return 1;
}
}  // namespace

TEST(Clauses, WindowAndUnits) {
    const KestrelHooks savedHooks = *KestrelGetHooks();
    KestrelHooks shown = savedHooks;
    shown.specialWindowRequest = FakeWindowRequest;
    KestrelSetHooks(&shown);
    struct WinCase {
        const char* text;
        int wanted;
        Flag16 ok;
        int kind;
        const char* ids;
    };
    // A window may be given by word or by number, and both yield a kind. With wanted 0 any kind
    // will do; ToolPicker is refused with 313 because kind 1 is wanted. The kind is compared only
    // on success, so the 9 in that row is not checked.
    const WinCase wins[] = {
        {"Window Help", 0, 1, 5, ""},
        {"Window 1011", 0, 1, 17, ""},
        {"Window ToolPicker", 1, 0, 9, "313"},
        {"Window 1007", 0, 0, 0, "590"},  // the ruler window is not open
        {"Window 12345", 0, 0, 0, "590"},
        {"Print", 0, 1, 0, ""},  // no Window clause: the last window of the kind
    };
    for (const WinCase& c : wins) {
        QueuedErrors q;
        std::int32_t window = -1;
        int kind = -1;
        TextCursor cursor(c.text);
        EXPECT_EQ(ParseWindowClause(&window, &kind, c.wanted), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(kind, c.kind) << c.text;
        }
        EXPECT_EQ(OrvTestQueuedIds(), c.ids) << c.text;
    }
    KestrelSetHooks(&savedHooks);
    struct UnitCase {
        const char* text;
        int kind;
        Flag16 ok;
        int unit;
        const char* ids;
    };
    // The kind limits which units are accepted: "m" passes as kind 1 and fails as kind 2, and "sq
    // mi" passes as kind 2 and fails as kind 0, with a message that depends on the kind asked for.
    // An unknown name has a third message.
    const UnitCase units[] = {
        {"Units \"m\"", 1, 1, 7, ""},          {"Units \"sq mi\"", 2, 1, 14, ""},
        {"Units \"sq mi\"", 0, 0, 0, "645"},   {"Units \"m\"", 2, 0, 0, "647"},
        {"Units \"furlong\"", 1, 0, 0, "606"},
    };
    for (const UnitCase& c : units) {
        QueuedErrors q;
        std::int16_t unit = -1;
        TextCursor cursor(c.text);
        EXPECT_EQ(ParseUnitsClause(c.kind, &unit), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(unit, c.unit) << c.text;
        }
        EXPECT_EQ(OrvTestQueuedIds(), c.ids) << c.text;
    }
    std::int16_t unit = -1;
    TextCursor cursor("Print");
    // A missing Units clause is no error: the current units of that kind are returned. They are
    // session state, so the expected value is asked for and not written as a number.
    EXPECT_EQ(ParseUnitsClause(1, &unit), 1);
    EXPECT_EQ(unit, GetCurrentUnits(1));
}

TEST(Clauses, TableType) {
    struct Case {
        const char* text;
        int context;
        Flag16 ok;
        int driver;
        int linked, wfs;
        const char* ids;
    };
    // LINKED and WFS give the same driver type as NATIVE, 5, and are told apart only by the two
    // flags. LINKED is accepted in context 0 but refused in context 1 with 610, the message for an
    // unknown word.
    const Case cases[] = {
        {"NATIVE Charset \"WindowsLatin1\"", 0, 1, 5, 0, 0, ""},
        {"ascii Delimiter \",\" Titles", 0, 1, 3, 0, 0, ""},
        {"LINKED", 0, 1, 5, 1, 0, ""},
        {"LINKED", 1, 0, 0, 0, 0, "610"},
        {"WFS", 0, 1, 5, 0, 1, ""},
        {"SHAPEFILE", 0, 1, 1, 0, 0, ""},
        {"NATIVE Charset \"Klingon\"", 0, 0, 5, 0, 0, "1283"},
        {"GIZMO", 0, 0, 0, 0, 0, "610"},
        {"ACCESS Database \"x.mdb\" Version 2.0", 3, 0, 8, 0, 0, "1309"},
    };
    for (const Case& c : cases) {
        QueuedErrors q;
        TableTypeRec rec{};
        // Starting at -1 makes sure that a successful parse writes both flags, also when the
        // answer is 0.
        std::int16_t linked = -1, wfs = -1;
        {
            TextCursor cursor(c.text);
            EXPECT_EQ(ParseTableTypeClause(&rec, c.context, &linked, &wfs), c.ok) << c.text;
        }
        // Compared after failures too, because the driver type is stored before the options are
        // read: an unknown charset still leaves 5, and the refused ACCESS version leaves 8.
        EXPECT_EQ(rec.driverType, c.driver) << c.text;
        if (c.ok) {
            EXPECT_EQ(linked, c.linked) << c.text;
            EXPECT_EQ(wfs, c.wfs) << c.text;
        }
        EXPECT_EQ(OrvTestQueuedIds(), c.ids) << c.text;
        // Runs after failed parses as well; the record was zeroed first, so fields that the parser
        // never reached are empty.
        TableTypeRecFree(&rec);
    }
    QueuedErrors q;
    TableTypeRec rec{};
    std::int16_t linked = 0, wfs = 0;
    // The delimiter can be given as a character code instead of a string: 59 is the semicolon in
    // ASCII.
    TextCursor cursor("ASCII Delimiter 59 Titles Charset \"CodePage437\"");
    ASSERT_EQ(ParseTableTypeClause(&rec, 0, &linked, &wfs), 1);
    EXPECT_EQ(rec.options.delimiter, ';');
    EXPECT_EQ(rec.options.titles, 1);
    EXPECT_EQ(rec.options.charset, 34);
}

TEST(CoordSysClause, NonEarthAndLayout) {
    struct Case {
        const char* text;
        bool wantBounds;
        Flag16 ok;
        DRect bounds;
        const char* ids;
    };
    // That is about 694444.44 inches to each side of the origin, the range a layout gets without
    // naming any bounds.
    const double v = 1000000000.0 / 1440.0;  // a billion twips in inches
    // Corners may come in any order: (10, 10) (0, 0) is stored as 0, 0, 10, 10. A plane needs its
    // bounds only when the caller wants them, while a layout supplies its own. Affine values that
    // are all zero cannot be inverted and are refused with 1357.
    const Case cases[] = {
        {"NonEarth Units \"m\" Bounds (10, 10) (0, 0)", true, 1, {0, 0, 10, 10}, ""},
        {"NonEarth Units \"m\"", true, 0, {}, "615"},
        {"NonEarth Units \"m\"", false, 1, {}, ""},
        {"NonEarth Units \"m\" Bounds (0, 0) (5, 5)", false, 1, {}, ""},
        {"NonEarth Bounds (0, 0) (5, 5)", true, 0, {}, "615"},
        {"Layout Units \"in\"", true, 1, {-v, -v, v, v}, ""},
        {"NonEarth Units \"m\" Affine Units \"m\", 0, 0, 0, 0, 0, 0 Bounds (0, 0) (1, 1)",
         true,
         0,
         {},
         "1357"},
        {"Table nosuch", true, 0, {}, "311"},
        {"Window 999", true, 0, {}, "590"},
        {"Gizmo", true, 0, {}, "615"},
    };
    for (const Case& c : cases) {
        QueuedErrors q;
        std::int16_t type = -1;
        ProjParams params;
        std::memset(&params, 0, sizeof params);
        DRect bounds{};
        Flag16 ok;
        {
            TextCursor cursor(c.text);
            // A null pointer tells the parser that no bounds are wanted, which makes a missing
            // Bounds part acceptable for a plane.
            ok = ParseCoordSysClause(&type, &params, c.wantBounds ? &bounds : nullptr);
        }
        EXPECT_EQ(ok, c.ok) << c.text;
        if (ok) {
            EXPECT_EQ(type, 0) << c.text;
            if (c.wantBounds) {
                EXPECT_NEAR(bounds.x1, c.bounds.x1, 1e-6) << c.text;
                EXPECT_NEAR(bounds.y1, c.bounds.y1, 1e-6) << c.text;
                EXPECT_NEAR(bounds.x2, c.bounds.x2, 1e-6) << c.text;
                EXPECT_NEAR(bounds.y2, c.bounds.y2, 1e-6) << c.text;
            }
        }
        EXPECT_EQ(OrvTestQueuedIds(), c.ids) << c.text;
    }
}

TEST(CoordSysClause, LeadingFieldsAndAffine) {
    QueuedErrors q;
    std::int16_t type = -1;
    ProjParams params;
    std::memset(&params, 0, sizeof params);
    {
        TextCursor cursor("NonEarth Units \"ft\" Affine Units \"ft\", 2, 0, 10, 0, 2, 20");
        ASSERT_EQ(ParseCoordSysClause(&type, &params, nullptr), 1) << OrvTestQueuedIds();
    }
    EXPECT_EQ(CSysParamsNonEarthAspect(&params), 1);
    EXPECT_EQ(CSysParamsNonEarthAxis(&params), 1);
    EXPECT_EQ(CSysParamsNonEarthUnits(&params), 3);
    EXPECT_EQ(CSysParamsNonEarthOrientation(&params), 1);
    EXPECT_EQ(params.affineFlags & 1, 1);
    EXPECT_EQ(params.affineUnits, 3);
    // The six numbers are stored in the order written, so index 2 holds the shift of 10. The
    // inverse is worked out during the parse: a scale of 2 without rotation gives 2 / (2 * 2 - 0 *
    // 0) = 0.5 as its first value.
    EXPECT_DOUBLE_EQ(params.affine[2], 10);
    EXPECT_DOUBLE_EQ(params.affineInv[0], 0.5);
    {
        TextCursor cursor("Layout Units \"cm\" Bounds");
        ASSERT_EQ(ParseCoordSysClause(&type, &params, nullptr), 1);
        // A layout has type 0 just like a plane, so these fields set the two apart: 4 here, 1 for
        // the plane above.
        EXPECT_EQ(CSysParamsNonEarthAxis(&params), 4);
        EXPECT_EQ(CSysParamsNonEarthOrientation(&params), 4);
        EXPECT_EQ(CurrentKeyword(), 1556);  // "Bounds" is left for the caller
    }
    {
        TextCursor cursor("Earth");
        ASSERT_EQ(ParseCoordSysClause(&type, &params, nullptr), 1);
        EXPECT_EQ(type, 1);
    }
}

TEST(CoordSysClause, SetCoordSysMakesTheSystemCurrent) {
    QueuedErrors q;
    // The current system belongs to the session and outlives the test, so its index is kept and
    // set again at the end.
    std::uint8_t original = CurrentCoordSysIndex();
    // Starts from a known earth system. If the plane set next were already current, its index
    // would not change and the check for a difference would fail.
    ASSERT_EQ(RunStatements("Set CoordSys Earth", 0, 0, nullptr), 1) << OrvTestQueuedIds();
    std::uint8_t before = CurrentCoordSysIndex();
    EXPECT_EQ(RunStatements("Set CoordSys NonEarth Units \"m\" Bounds (0, 0) (100, 100)", 0, 0, nullptr), 1)
        << OrvTestQueuedIds();
    std::uint8_t after = CurrentCoordSysIndex();
    EXPECT_NE(after, before);
    CoordSysRec rec;
    ASSERT_TRUE(GetCurrentCoordSys(&rec));
    EXPECT_EQ(CSysGetType(&rec), 0);
    // Set CoordSys wants bounds, so the same plane without them fails with 615.
    EXPECT_EQ(RunStatements("Set CoordSys NonEarth Units \"m\"", 0, 0, nullptr), 0);
    EXPECT_EQ(CurrentCoordSysIndex(), after);  // a failed clause changes nothing
    EXPECT_EQ(OrvTestQueuedIds(), "615");
    SetCurrentCoordSysIndex(original);
}

TEST(CoordSysClause, EarthProjectionValues) {
    struct Case {
        const char* text;
        Flag16 ok;
        int type;
        const char* ids;
        const char* text1;
    };
    // Projection 1 uses nothing beyond the datum, so a further value is an error. The type is
    // already 1 when that row fails, and it is checked there too.
    const Case cases[] = {
        {"Earth", 1, 1, "", nullptr},
        {"Earth Projection 1, 104", 1, 1, "", nullptr},
        {"Earth Projection 1, 104, 5", 0, 1, "635", "1"},
        {"Earth Projection 1, 104 Bounds (-10, -5) (10, 5)", 1, 1, "", nullptr},
    };
    for (const Case& c : cases) {
        QueuedErrors q;
        std::int16_t type = -1;
        ProjParams params;
        std::memset(&params, 0, sizeof params);
        DRect bounds{};
        Flag16 ok;
        {
            TextCursor cursor(c.text);
            ok = ParseCoordSysClause(&type, &params, &bounds);
        }
        EXPECT_EQ(ok, c.ok) << c.text;
        EXPECT_EQ(type, c.type) << c.text;
        if (c.text1) {
            ErrEntryView e;
            ASSERT_TRUE(ErrGetEntry(0, &e)) << c.text;
            EXPECT_STREQ(e.text1, c.text1) << c.text;
        }
        EXPECT_EQ(OrvTestQueuedIds(), c.ids) << c.text;
        // Rows that name bounds are compared with the numbers in the text. The others must get the
        // defaults for the type and parameters just parsed, so these are computed here.
        if (ok && std::strstr(c.text, "Bounds")) {
            EXPECT_DOUBLE_EQ(bounds.x1, -10);
            EXPECT_DOUBLE_EQ(bounds.y2, 5);
        } else if (ok) {
            DRect def{};
            CSysDefaultBounds(type, &params, &def);
            EXPECT_DOUBLE_EQ(bounds.x1, def.x1) << c.text;
            EXPECT_DOUBLE_EQ(bounds.x2, def.x2) << c.text;
        }
    }
}

namespace {
// Two windows: 501 a map with three layers, 502 a browser; the ruler is 503.
char gFakeWindows[3];
// Each window is only the address of a byte in gFakeWindows: 501 maps to the first and 503 to the
// last, and other numbers give null. The addresses may be compared but must not be used as real
// windows.
PwlWindow* FakeWindowOf(std::int32_t w) {
    return w >= 501 && w <= 503 ? reinterpret_cast<PwlWindow*>(&gFakeWindows[w - 501]) : nullptr;
}
int FakeLayerCount(PwlWindow* w) {
    return w == FakeWindowOf(501) ? 3 : 0;
}
// The index is not checked here; it must stay below the count of 3 that FakeLayerCount reports for
// the map. Two names differ only in case, to test which of them a reference finds.
std::int16_t FakeLayerName(PwlWindow*, int i, char* buffer, std::size_t size) {
    const char* names[] = {"Roads", "ROADS", "Rivers"};
    std::snprintf(buffer, size, "%s", names[i]);
    return 1;
}
// Filled by a lambda that runs at once, so the table can be const. The operations not named here
// stay empty from the braces.
const WinKindOps kFakeMapKind = [] {
    WinKindOps ops{};
    ops.layerRefCount = FakeLayerCount;
    ops.layerRefName = FakeLayerName;
    return ops;
}();
// The three windows in the registry, the browser in front.
struct FakeWindows {
    FakeWindows() {
        for (WinEntry* e : {&ruler, &map, &browser}) {
            WinEntryAdd(e);
            // Every window is noted as front when it is added, so the last in the list, the
            // browser, ends up in front.
            WinEntryNoteFront(e->window, e->kind);
        }
        WinKindRegister(kWinKindMap, &kFakeMapKind);
    }
    ~FakeWindows() {
        // The registry was given the addresses of members of this object, so they must be taken
        // out before the object is gone.
        for (WinEntry* e : {&browser, &map, &ruler}) WinEntryRemove(e);
        WinKindRegister(kWinKindMap, savedMap);
    }
    WinEntry map{FakeWindowOf(501), 501, kWinKindMap};
    WinEntry browser{FakeWindowOf(502), 502, kWinKindBrowser};
    WinEntry ruler{FakeWindowOf(503), 503, kWinKindRuler};
    // Initialised before the constructor body runs, so it holds the map operations registered
    // earlier and the destructor can put them back.
    const WinKindOps* const savedMap = WinKindGetOps(kWinKindMap);
};
}  // namespace

TEST(Clauses, WindowsAndLayersWithOpenWindows) {
    FakeWindows windows;
    struct WinCase {
        const char* text;
        int wanted;
        Flag16 ok;
        std::int32_t window;
        const char* ids;
    };
    // The message for a wrong window depends on the kind wanted: 501 is a map, so asking for kinds
    // 2, 3, 4 and 27 gives four different ids. The number may be an expression, as in 500 + 2.
    // Without a clause, kind 2 finds the browser. The ruler, closed in the earlier test, is now
    // found as 503 by number and by word.
    const WinCase wins[] = {
        {"Window 501", 1, 1, 501, ""},  {"Window 502", 1, 0, 0, "313"},  {"Window 501", 2, 0, 0, "312"},
        {"Window 501", 3, 0, 0, "315"}, {"Window 501", 4, 0, 0, "314"},  {"Window 501", 27, 0, 0, "4112"},
        {"Window 1007", 0, 1, 503, ""}, {"Window Ruler", 0, 1, 503, ""}, {"Window 500 + 2", 2, 1, 502, ""},
        {"Print", 2, 1, 502, ""},
    };
    for (const WinCase& c : wins) {
        QueuedErrors q;
        std::int32_t window = -1;
        int kind = -1;
        TextCursor cursor(c.text);
        EXPECT_EQ(ParseWindowClause(&window, &kind, c.wanted), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(window, c.window) << c.text;
        }
        EXPECT_EQ(OrvTestQueuedIds(), c.ids) << c.text;
    }
    struct LayerCase {
        const char* text;
        std::int32_t window;
        Flag16 ok;
        int index;
        const char* ids;
    };
    // A layer number counts from 1 but the index from 0, so 2 gives index 1. An unknown name has
    // its own message, while a window that is not a map fails with 313 whatever the name.
    const LayerCase layers[] = {
        {"\"roads\"", 501, 1, 0, ""},  // differs only in case from two layers: the first wins
        {"\"Rivers\"", 501, 1, 2, ""},   {"2", 501, 1, 1, ""},
        {"\"Lakes\"", 501, 0, 0, "600"}, {"\"Roads\"", 502, 0, 0, "313"},
    };
    for (const LayerCase& c : layers) {
        QueuedErrors q;
        int index = -1;
        TextCursor cursor(c.text);
        EXPECT_EQ(ParseLayerRef(c.window, &index), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(index, c.index) << c.text;
        }
        EXPECT_EQ(OrvTestQueuedIds(), c.ids) << c.text;
    }
}

TEST(Clauses, ClosedRulerAndProcedures) {
    QueuedErrors q;
    std::int32_t window = 0;
    int kind = 0;
    {
        // A run that shows windows: the frame answers window requests.
        const KestrelHooks saved = *KestrelGetHooks();
        KestrelHooks h = saved;
        h.specialWindowRequest = FakeWindowRequest;
        KestrelSetHooks(&h);
        TextCursor cursor("Window 1007");
        EXPECT_EQ(ParseWindowClause(&window, &kind, 0), 0);
        KestrelSetHooks(&saved);
    }
    ErrEntryView e;
    ASSERT_TRUE(ErrGetEntry(0, &e));
    EXPECT_EQ(e.messageId, 590);
    EXPECT_STREQ(e.text1, "0");
    // Entries are read by position and ids are compared as a whole, so the queue has to be emptied
    // before the next step.
    ErrClear();
    // Without windows the ruler has no place: the clause names its kind alone.
    for (const char* text : {"Window 1007", "Window Ruler"}) {
        TextCursor cursor(text);
        // Set to -1 again for each text, so that the 0 expected below must come from the parser.
        window = -1;
        EXPECT_EQ(ParseWindowClause(&window, &kind, 0), 1) << text;
        EXPECT_EQ(window, 0) << text;
        EXPECT_EQ(kind, 11) << text;
    }
    EXPECT_EQ(OrvTestQueuedIds(), "");
    {
        // A kind wanted is still checked.
        TextCursor cursor("Window Message");
        EXPECT_EQ(ParseWindowClause(&window, &kind, 1), 0);
        EXPECT_EQ(OrvTestQueuedIds(), "313");
        ErrClear();
    }
    std::int32_t offset = -1;
    {
        TextCursor cursor("MyHandler");
        EXPECT_EQ(ParseProcedureRef(&offset), 0);  // no program is running
    }
    ASSERT_TRUE(ErrGetEntry(0, &e));
    EXPECT_EQ(e.messageId, 631);
    EXPECT_STREQ(e.text1, "MyHandler");
    ErrClear();
    double x = 0, y = 0, z = 0;
    std::int32_t a = 0, b = 0;
    {
        // One cursor serves four calls, each taking the next group. The last group lacks its comma
        // and gives the 615 expected at the end.
        TextCursor cursor("(1.5, -2) (3, 4) (1, 2, 3) (1 2)");
        EXPECT_EQ(ParsePointExpr(&x, &y), 1);
        EXPECT_EQ(ParseIntPair(&a, &b), 1);
        EXPECT_EQ(ParseTripleExpr(&x, &y, &z), 1);
        EXPECT_DOUBLE_EQ(z, 3);
        // Checked before the failing call, which is handed the same two variables.
        EXPECT_EQ(a, 3);
        EXPECT_EQ(b, 4);
        EXPECT_EQ(ParseIntPair(&a, &b), 0);
    }
    EXPECT_EQ(OrvTestQueuedIds(), "615");
}
