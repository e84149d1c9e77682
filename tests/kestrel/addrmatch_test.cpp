// Address matching: house numbers split off addresses, their sides and
// positions along streets, abbreviations, and Find run by the program
// against small street tables.
#include "kestrel/addrmatch.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/file.h"
#include "geometry/mapobject.h"
#include "kestrel/addrabbrev.h"
#include "tests/support/progrun.h"

namespace {

// AddrSplitNumber edits the text in place: it stores the number, drops a letter or second number
// joined to it ("12B", "12-14") and leaves the street. The flag says whether the number is sought
// before the street (0) or after it (1). A lone "40" isn't split with flag 1, as no street would
// remain.
TEST(AddrSplitNumberTest, NumbersBeforeAndAfterTheStreet) {
    struct Case {
        const char* text;
        int after;
        int split;
        int number;
        const char* street;
    } cases[] = {
        {"12B MAIN", 0, 1, 12, "MAIN"},
        {"12-14 MAIN ST", 0, 1, 12, "MAIN ST"},
        {"  7 ELM RD", 0, 1, 7, "ELM RD"},
        {"MAIN ST", 0, 0, 0, "MAIN ST"},
        {"MAIN 12-14", 1, 1, 12, "MAIN"},
        {"MAIN ST 40", 1, 1, 40, "MAIN ST"},
        {"40", 1, 0, 0, "40"},
        {"MAIN ST", 1, 0, 0, "MAIN ST"},
    };
    for (const Case& c : cases) {
        // A writable copy is needed, since the function shortens the text it is given.
        char text[256];
        std::snprintf(text, sizeof text, "%s", c.text);
        std::int32_t n = 0;
        EXPECT_EQ(AddrSplitNumber(text, &n, c.after), c.split) << c.text;
        // Without a split there is no number to compare, but the text is still checked.
        if (c.split) {
            EXPECT_EQ(n, c.number) << c.text;
        }
        EXPECT_STREQ(text, c.street) << c.text;
    }
}

// The ranges are the first pair, side 1, and the second, side 2; a number must share the parity of
// its range. 150 in 100 to 198 lies at 50 * 100 / 98, cut to 51 percent. Where both ranges fit,
// the second wins: 150 in 102 to 198 gives 48 * 100 / 96 = 50. An odd 151 against two even ranges
// finds no side, 0.
TEST(AddrRangeTest, SidesAndPercents) {
    struct Case {
        // From and to of the first range, then from and to of the second. Either may run
        // downwards, as 198 to 100 does.
        std::int32_t n, r[4];
        // The inset is the percentage kept free at both ends. At 10 the range 198 to 100 puts 198
        // at 10 percent and 100 at 90; at 50 everything falls on the middle. A range of one
        // number, 120 to 120, also gives 50.
        int side, inset, percent;
    } cases[] = {
        {150, {100, 198, 101, 199}, 1, 0, 51}, {151, {100, 198, 101, 199}, 2, 0, 51},
        {150, {100, 198, 102, 198}, 2, 0, 50}, {151, {100, 198, 102, 198}, 0, 0, -1},
        {120, {120, 120, 0, 0}, 1, 0, 50},     {100, {100, 198, 0, 0}, 1, 50, 50},
        {198, {198, 100, 0, 0}, 1, 10, 10},    {100, {198, 100, 0, 0}, 1, 10, 90},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AddrRangeSide(c.n, c.r[0], c.r[1], c.r[2], c.r[3]), c.side) << c.n;
        // A percentage exists only for a number that has a side, so the -1 of the row with side 0
        // isn't compared.
        if (c.side) {
            EXPECT_EQ(AddrRangePercent(c.side, c.n, c.r, c.inset), c.percent) << c.n;
        }
    }
    const std::int32_t r[4] = {100, 198, 101, 199};
    // The distance is to the nearest end of either range: 250 - 199 = 51, against 250 - 198 = 52.
    EXPECT_EQ(AddrRangeDistance(250, r), 51);
}

// The position along a polyline is measured over |dx| + |dy| of its segments.
TEST(AddrRangeTest, PolylinePositionByLegLengths) {
    // House 50 in the range 0 to 100 lies at 50 percent. The legs measure 30 + 40 = 70 and 100,
    // together 170, and half of that is 85, which is 15 into the second leg: x = 30 + 15 = 45, y =
    // 40. With true lengths of 50 and 100 the point would fall at x = 55 instead.
    RunResult run =
        RunStatements(std::string(kWorkspaceHeader) +
                      "Set CoordSys NonEarth Units \"m\" Bounds (-1000, -1000) (1000, 1000)\n"
                      "Create Table S (Name Char(10), FromLeft Integer, ToLeft Integer, FromRight "
                      "Integer, ToRight Integer) File \"s\"\n"
                      "Create Map For S CoordSys NonEarth Units \"m\" Bounds (-1000, -1000) (1000, 1000)\n"
                      "Dim o As Object\n"
                      "Create Pline Into Variable o 3 (0, 0) (30, 40) (130, 40)\n"
                      "Insert Into S (Name, FromLeft, ToLeft, FromRight, ToRight, Obj) Values (\"HIGH\", 0, "
                      "100, 1, 99, o)\n"
                      "Commit Table S\nCreate Index On S (Name)\nFind Using S (Name)\n"
                      "Find \"50 HIGH\"\n"
                      "Print Str$(CommandInfo(3)) + \" \" + Str$(CommandInfo(1)) + \" \" + "
                      "Str$(CommandInfo(2))\n");
    ASSERT_TRUE(run.Succeeded()) << run.Describe();
    EXPECT_EQ(run.out, "1 45 40\n");
}

// Prints one line for each find: the result code, x, y and the row found. A failed find prints
// zeros after its code. The tests read the output back in this order, so a change here must be
// made in their expected lines and readers too.
std::string AddrPrintResult() {
    return "Print Str$(CommandInfo(3)) + \" \" + Str$(CommandInfo(1)) + \" \" + Str$(CommandInfo(2)) + \" \" "
           "+ "
           "Str$(CommandInfo(4))\n";
}

// Only the empty table and its map. Each test adds its own streets and then the commit, the index
// and the Find Using, so text appended to this runs on as one program.
const char kAddrStreetsTable[] =
    "Set CoordSys NonEarth Units \"m\" Bounds (-10000, -10000) (10000, 10000)\n"
    "Create Table Streets (Name Char(30), FromLeft Integer, ToLeft Integer, FromRight Integer, ToRight "
    "Integer) File \"streets\"\n"
    "Create Map For Streets CoordSys NonEarth Units \"m\" Bounds (-10000, -10000) (10000, 10000)\n";

// Result codes and points of the engine's stages, one address a line.
TEST(AddrFindTest, ResultCodesOfTheStages) {
    // All cases run in one program, and options set by one stay in force for those after it, so
    // their order matters. The offset of 10 set for "150 MAIN ST" still holds for the last case:
    // 60 in 2 to 98 is 58 * 100 / 96, cut to 60 percent, which is y = 100 on 5TH AVE, and 10 to
    // the left of that northward line is x = 490.
    std::string text = std::string(kWorkspaceHeader) + kAddrStreetsTable +
                       "Insert Into Streets (Name, FromLeft, ToLeft, FromRight, ToRight, Obj) Values (\"MAIN "
                       "ST\", 100, 198, 101, 199, CreateLine(0, 0, 1000, 0))\n"
                       "Insert Into Streets (Name, FromLeft, ToLeft, FromRight, ToRight, Obj) Values (\"5TH "
                       "AVE\", 2, 98, 1, 99, CreateLine(500, -500, 500, 500))\n"
                       "Insert Into Streets (Name, FromLeft, ToLeft, FromRight, ToRight, Obj) Values (\"OAK "
                       "LN\", 0, 0, 0, 0, CreateLine(0, 800, 100, 800))\n"
                       "Insert Into Streets (Name, FromLeft, ToLeft, FromRight, ToRight, Obj) Values (\"OAK "
                       "LN\", 0, 0, 0, 0, CreateLine(0, 900, 100, 900))\n"
                       "Commit Table Streets\nCreate Index On Streets (Name)\nFind Using Streets (Name)\n";
    struct Case {
        const char* find;
        const char* expect;
    } cases[] = {
        {"Find \"150 MAIN ST\"", "1 510 0 1"},
        {"Find \"151 MAIN ST\"", "1 510 0 1"},
        {"Find \"5TH AVE\"", "-41 0 0 0"},            // found whole; no number: nearest address, refused
        {"Find \"12 ELM\"", "-3 0 0 0"},              // unknown name
        {"Find \"12 ELM\" Interactive", "-3 0 0 0"},  // without a shown frame no dialog: the failure stands
        {"Find \"\"", "-4 0 0 0"},                    // empty address
        {"Find \"MAIN ST && 5TH AVE\"", "1 500 0 1"},
        {"Find \"500 MAIN ST\"", "-31 0 0 0"},  // above the span of the ranges
        {"Find \"2 OAK LN\"", "-31 0 0 0"},     // all ranges 0: above their span
        {"Find Options ClosestObj\nFind \"150 MAIN STR\"", "6 510 0 1"},
        {"Find Options ClosestAddr\nFind \"500 MAIN ST\"", "31 500 0 1"},
        {"Find Options Offset 10 Distance Units \"m\"\nFind \"150 MAIN ST\"", "1 510 10 1"},
        {"Find \"151 MAIN ST\"", "1 510 -10 1"},
        {"Find \"60 5TH AVE\"", "1 490 100 2"},
    };
    // The print follows its find directly, because CommandInfo tells of the latest find only.
    for (const Case& c : cases) text += std::string(c.find) + "\n" + AddrPrintResult();
    RunResult run = RunStatements(text);
    ASSERT_TRUE(run.Succeeded()) << run.Describe();
    std::istringstream lines(run.out);
    // Walks the cases in the order they were written into the program, so line and case stay
    // paired. If the output ends early, the line is empty and the comparison fails.
    for (const Case& c : cases) {
        std::string line;
        std::getline(lines, line);
        EXPECT_EQ(line, c.expect) << c.find;
    }
}

// 1,000 addresses along and beside a few streets: each point is computed
// here again from the street's ends, its range and the offset.
TEST(AddrFindTest, AThousandAddressesAlongAndBesideTheirStreets) {
    // The streets differ in ways that could upset the arithmetic: MAIN ST runs east, HIGH ST
    // north, RIVER RD has numbers that fall along the line, and MILL LANE is drawn towards the
    // south-west. The first range is even and the second odd on each of them, so a number fits one
    // side at most.
    struct Street {
        const char* name;
        double x1, y1, x2, y2;
        int f1, t1, f2, t2;
    } streets[] = {
        {"MAIN ST", 0, 0, 1000, 0, 100, 198, 101, 199},
        {"HIGH ST", 0, 0, 0, 2000, 2, 400, 1, 399},
        {"RIVER RD", -1000, -1000, 1000, 1000, 998, 500, 999, 501},
        {"MILL LANE", 300, 700, 100, 200, 10, 90, 11, 91},
    };
    std::string text = std::string(kWorkspaceHeader) + kAddrStreetsTable;
    char buffer[512];
    for (const Street& s : streets) {
        std::snprintf(buffer, sizeof buffer,
                      "Insert Into Streets (Name, FromLeft, ToLeft, FromRight, ToRight, Obj) Values (\"%s\", "
                      "%d, %d, %d, %d, CreateLine(%g, %g, %g, %g))\n",
                      s.name, s.f1, s.t1, s.f2, s.t2, s.x1, s.y1, s.x2, s.y2);
        text += buffer;
    }
    text +=
        "Commit Table Streets\nCreate Index On Streets (Name)\n"
        "Find Using Streets (Name) Options Offset 15 Distance Units \"m\" Inset 10 Percent\n";
    // With a fixed seed the standard prescribes the numbers mt19937 gives, so every run tests the
    // same addresses. The remainders below keep that true across libraries, which a standard
    // distribution would not.
    std::mt19937 random(7);
    struct Expect {
        int code;
        double x, y;
    };
    std::vector<Expect> expected;
    for (int i = 0; i < 1000; ++i) {
        const Street& s = streets[random() % 4];
        const int lo = std::min({s.f1, s.t1, s.f2, s.t2}), hi = std::max({s.f1, s.t1, s.f2, s.t2});
        // Reaches 20 below and 20 above the street's numbers, 80 to 219 for MAIN ST, so that
        // misses are tested too. HIGH ST and MILL LANE start too low for that, and max keeps their
        // numbers from falling below 1.
        const int n = std::max(1, lo - 20 + static_cast<int>(random() % static_cast<unsigned>(hi - lo + 41)));
        std::snprintf(buffer, sizeof buffer, "Find \"%d %s\"\n", n, s.name);
        text += buffer;
        text += AddrPrintResult();
        // Takes the ends in either order, as RIVER RD's ranges run downwards.
        auto within = [n](int a, int b) { return n >= std::min(a, b) && n <= std::max(a, b); };
        // A negative odd difference leaves -1 and not 1, so the remainder is compared with 0 and
        // never with 1.
        auto parity = [n](int a, int b) { return (n - a) % 2 == 0 && (n - b) % 2 == 0; };
        // The second range is tried first, the same preference AddrRangeSide shows in the test
        // above.
        int side = within(s.f2, s.t2) && parity(s.f2, s.t2)   ? 2
                   : within(s.f1, s.t1) && parity(s.f1, s.t1) ? 1
                                                              : 0;
        if (!side) {
            // -31 stands for a number outside the span of both ranges together, -21 for one within
            // it that fits neither side. The zeros are placeholders, since points are compared
            // only for codes above 0.
            expected.push_back({n < lo || n > hi ? -31 : -21, 0, 0});
            continue;
        }
        // From the range's first number at 10 percent to its last at 90, in
        // whole percents.
        const int f = side == 1 ? s.f1 : s.f2, t = side == 1 ? s.t1 : s.t2;
        const int span = t - f, low = std::min(f, t);
        // Integer division cuts to whole percents: 150 MAIN ST gives 50 * 80 / 98 = 40, so 50
        // percent and x = 500. The share is measured from the lower number and turned round for a
        // falling range: 600 RIVER RD gives 100 * 80 / 498 = 16, so 26, then 100 - 26 = 74 percent
        // along the line.
        int percent = 10 + std::abs((n - low) * 80 / span);
        if (span < 0) percent = 100 - percent;
        const double q = percent / 100.0;
        double x = s.x1 + (s.x2 - s.x1) * q, y = s.y1 + (s.y2 - s.y1) * q;
        const double length = std::hypot(s.x2 - s.x1, s.y2 - s.y1);
        const double left = side == 1 ? 1 : -1;  // the first range lies on the left
        // (-dy, dx) divided by the length is the unit vector to the left of the street's
        // direction, and 15 is the offset asked for in Find Using. On the eastward MAIN ST even
        // numbers come out at y = 15 and odd ones at y = -15.
        x += -(s.y2 - s.y1) / length * 15 * left;
        y += (s.x2 - s.x1) / length * 15 * left;
        expected.push_back({1, x, y});
    }
    RunOptions options;
    // One program runs all thousand finds, so it is given two minutes.
    options.timeoutMs = 120000;
    RunResult run = RunStatements(text, options);
    ASSERT_TRUE(run.Succeeded()) << run.Describe().substr(0, 2000);
    std::istringstream lines(run.out);
    int checked = 0;
    for (const Expect& e : expected) {
        int code = 0, row = 0;
        double x = 0, y = 0;
        // An assertion and not an expectation, because after one missing or malformed line the
        // stream fails and no later address could be read.
        ASSERT_TRUE(lines >> code >> x >> y >> row);
        EXPECT_EQ(code, e.code) << "address " << checked;
        // A failed find has no point, so only its code is compared.
        if (e.code > 0) {
            EXPECT_NEAR(x, e.x, 1.0) << "address " << checked;
            EXPECT_NEAR(y, e.y, 1.0) << "address " << checked;
        }
        ++checked;
    }
    EXPECT_EQ(checked, 1000);
}

// The abbreviation file of the user's settings folder: whole words, their
// case, cuts, deletions and sections that select nothing.
TEST(AddrFindTest, AbbreviationsNormaliseNamesThatAreNotFound) {
    RunOptions options;
    // Must come before the abbreviation file is written, because that file's path is built from
    // the configHome it prepares.
    PrepareRunFolders(&options);
    ::mkdir((options.configHome + "/orvane").c_str(), 0700);
    // Each section applies its entries in its own way: !WORD replaces whole words, !CUTWORD ends
    // the name at the word, !SUB deletes text even inside a word. !STR selects none of these, so
    // its entry has no effect. The backslash in S\!T makes the exclamation mark part of the entry.
    ASSERT_TRUE(
        WriteTextFile(options.configHome + "/orvane/orvane.ABB",
                      "!WORD\nST STREET\n\"RD\" \"ROAD\"\n!CUTWORD\nAPT\n!STR\nMAIN XXX\n!SUB\nQQ\nS\\!T\n"));
    // The streets are points, so a match returns the object's own position. The stored names are
    // written out in full, and none of the addresses below equals one as typed; a match can come
    // only through the abbreviations and is reported as 12 instead of 1. "ELM RD APT 7" is cut to
    // "ELM RD", becomes "ELM ROAD" and finds row 2.
    std::string text = std::string(kWorkspaceHeader) +
                       "Set CoordSys NonEarth Units \"m\" Bounds (-100, -100) (100, 100)\n"
                       "Create Table Streets (Name Char(30)) File \"places\"\n"
                       "Create Map For Streets CoordSys NonEarth Units \"m\" Bounds (-100, -100) (100, 100)\n"
                       "Insert Into Streets (Name, Obj) Values (\"Main Street\", CreatePoint(5, 6))\n"
                       "Insert Into Streets (Name, Obj) Values (\"ELM ROAD\", CreatePoint(7, 8))\n"
                       "Insert Into Streets (Name, Obj) Values (\"STAR ROAD\", CreatePoint(9, 10))\n"
                       "Commit Table Streets\nCreate Index On Streets (Name)\n"
                       "Find Using Streets (Name) Options Abbrs\n";
    struct Case {
        const char* address;
        const char* expect;
    } cases[] = {
        {"Main St", "12 5 6 1"},       // a capital, then small letters: Street
        {"ELM RD APT 7", "12 7 8 2"},  // the cut ends the name
        {"ELMQQ RD", "12 7 8 2"},      // a deletion leaves one blank
        {"STAR RD", "12 9 10 3"},      // ST inside a word stays
        {"ELMS!T RD", "12 7 8 2"},     // an escaped ! is part of an entry
        {"MAIN XXX", "-3 0 0 0"},      // its section keyword selects nothing
    };
    for (const Case& c : cases) text += std::string("Find \"") + c.address + "\"\n" + AddrPrintResult();
    // Repeats the address that gave 12 above. With abbreviations off it must fail, which shows
    // that the earlier match came from the file.
    text += "Find Options Abbrs Off\nFind \"Main St\"\n" + AddrPrintResult();
    RunResult run = RunStatements(text, options);
    ASSERT_TRUE(run.Succeeded()) << run.Describe();
    std::istringstream lines(run.out);
    for (const Case& c : cases) {
        std::string line;
        std::getline(lines, line);
        EXPECT_EQ(line, c.expect) << c.address;
    }
    std::string last;
    std::getline(lines, last);
    EXPECT_EQ(last, "-3 0 0 0");
}

// The text itself: the replaced word's case, and replacements that hold
// their own entry.
TEST(AbbrevApplyTest, CaseFollowsTheReplacedWord) {
    const std::string path = NewRunFolder("abbrev") + "/words.abb";
    // Entries before any section line act on whole words, which is why STAR stays whole. In the
    // !SUBSTR entry the escaped blank belongs to the replacement, so XX becomes "X Y" and AXXB
    // becomes "AX YB".
    ASSERT_TRUE(WriteTextFile(path, "ST STREET\nAVE AVENUE AVE\n!SUBSTR\nXX X\\ Y\n"));
    // Called before the load and again at the end, so that this test shares no loaded
    // abbreviations with others in the same process.
    AbbrevSessionFree();
    FileHandle h = FileNewHandleChecked(path.c_str(), 14);
    ASSERT_GT(h, 0);
    ASSERT_TRUE(AbbrevTableLoad(h));
    struct Case {
        const char* in;
        const char* out;
        int changed;
    } cases[] = {
        {"Main St", "Main Street", 1},   {"MAIN ST", "MAIN STREET", 1}, {"main st", "main street", 1},
        {"12 STAR RD", "12 STAR RD", 0}, {"1 AVE", "1 AVENUE", 1},      {"AXXB", "AX YB", 1},
    };
    for (const Case& c : cases) {
        // The replacement is made in place and may lengthen the text, "ST" to "STREET" for one, so
        // the buffer is far larger than the input and its size is passed as the limit.
        char text[256];
        std::snprintf(text, sizeof text, "%s", c.in);
        // Returns 1 when something was replaced and 0 when the text stays as it was. "1 AVE" must
        // stop at "1 AVENUE": the replacement begins with its own entry, and applying the entry to
        // it again would go on lengthening it.
        EXPECT_EQ(AbbrevApply(text, sizeof text), c.changed) << c.in;
        EXPECT_STREQ(text, c.out) << c.in;
    }
    AbbrevSessionFree();
    FileClose(h);
}

}  // namespace
