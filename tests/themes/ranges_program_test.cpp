// Create Ranges in a compiled program: the bounds of a ranges theme land in
// the program's float array, low and high in turn; its refusals.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/ksxasm.h"
#include "tests/support/progrun.h"

namespace {

// A table of values in three clusters (0..20, 100..120, 200..220 by 10),
// saved for the programs to open.
std::vector<double> ClusteredValues() {
    std::vector<double> v;
    for (int base : {0, 100, 200})
        for (int k = 0; k <= 20; k += 10) v.push_back(base + k);
    return v;
}

std::string ValuesTable(const std::vector<double>& values) {
    std::string s =
        std::string(kWorkspaceHeader) + "Create Table Vals (V Float, W Char(4)) File \"vals.tab\"\n";
    for (double x : values) s += "Insert Into Vals (V, W) Values (" + std::to_string(x) + ", \"x\")\n";
    return s + "Commit Table Vals\nClose Table Vals\n";
}

// A program that opens the table, runs Create Ranges with the clauses and
// prints the array's first `count` elements on one line.
std::string RangesProgram(const std::string& type, const std::string& clauses, int count) {
    std::string print = "{\"bounds\"";
    for (int i = 1; i <= count; ++i) print += " \" \" & g:b[" + std::to_string(i) + "] &";
    print += "}";
    return "version 780\ncharset WindowsLatin1\nglobal " + type +
           " b array 1\nproc Main\n"
           "  stmt Open Table {\"vals.tab\"} As {@Vals}\n"
           "  stmt Create Ranges " +
           clauses + " Into Variable {&g:b}\n  stmt Print " + print + "\n  end_program\nend\n";
}

std::vector<double> Bounds(const std::string& out) {
    std::vector<double> v;
    const std::size_t at = out.find("bounds");
    if (at == std::string::npos) return v;
    std::istringstream line(out.substr(at + 6, out.find('\n', at) - at - 6));
    for (double x = 0; line >> x;) v.push_back(x);
    return v;
}

RunResult RunRanges(const std::string& program, const std::string& tag,
                    const std::vector<double>& values = ClusteredValues()) {
    RunOptions o;
    PrepareRunFolders(&o);
    RunResult made = RunStatements(ValuesTable(values), o, "vals.kws");
    if (made.exitCode != 0) return made;
    std::vector<std::uint8_t> bytes;
    std::string why;
    if (!ksxasm::Assemble(program, &bytes, &why)) {
        RunResult r;
        r.err = "assembler: " + why;
        r.exitCode = -1;
        return r;
    }
    WriteTextFile(o.workDir + "/" + tag + ".ksx", std::string(bytes.begin(), bytes.end()));
    return RunProgram({tag + ".ksx"}, o);
}

TEST(RangesProgram, EqualRangesAndNaturalBreaksFillTheArray) {
    // Equal ranges over 0..220 by 4: steps of 55, low and high in turn.
    RunResult equal = RunRanges(
        RangesProgram("float", "From {@Vals} With {@V} Use {\"Equal Ranges\"} Number {4} Round {1}", 8),
        "equal");
    ASSERT_EQ(equal.exitCode, 0) << equal.Describe();
    const std::vector<double> e = Bounds(equal.out);
    ASSERT_EQ(e.size(), 8u) << equal.Describe();
    const double want[] = {0, 55, 55, 110, 110, 165, 165, 220};
    for (int i = 0; i < 8; ++i) EXPECT_NEAR(e[static_cast<std::size_t>(i)], want[i], 1e-9) << equal.out;

    // Natural breaks in three: each break falls in a gap between clusters.
    RunResult natural = RunRanges(
        RangesProgram("float", "From {@Vals} With {@V} Use {\"Natural Break\"} Number {3} Round {1}", 6),
        "natural");
    ASSERT_EQ(natural.exitCode, 0) << natural.Describe();
    const std::vector<double> n = Bounds(natural.out);
    ASSERT_EQ(n.size(), 6u) << natural.Describe();
    EXPECT_LE(n[0], 0) << natural.out;
    EXPECT_GE(n[5], 220) << natural.out;
    for (int i : {1, 2}) {
        EXPECT_GE(n[static_cast<std::size_t>(i)], 20) << natural.out;
        EXPECT_LE(n[static_cast<std::size_t>(i)], 100) << natural.out;
    }
    for (int i : {3, 4}) {
        EXPECT_GE(n[static_cast<std::size_t>(i)], 120) << natural.out;
        EXPECT_LE(n[static_cast<std::size_t>(i)], 200) << natural.out;
    }
}

// Equal count over the six example towns' populations gives each range the
// values numpy's array_split of the sorted values gives it (2 2 2; 2 2 1 1;
// 2 1 1 1 1), with the program's own rounding and with none.
TEST(RangesProgram, EqualCountSplitsTheValuesAsEvenlyAsTheyGo) {
    const std::vector<double> towns = {202800, 144000, 472400, 162100, 264700, 145700};
    struct Case {
        int ranges;
        std::vector<int> counts;
    };
    const Case cases[] = {{3, {2, 2, 2}}, {4, {2, 2, 1, 1}}, {5, {2, 1, 1, 1, 1}}};
    for (const char* round : {"", " Round {1}", " Round {1000}", " Round {10000}"})
        for (const Case& c : cases) {
            const std::string tag =
                "count" + std::to_string(c.ranges) + "r" + std::to_string(std::strlen(round));
            RunResult r = RunRanges(RangesProgram("float",
                                                  "From {@Vals} With {@V} Use {\"Equal Count\"} Number {" +
                                                      std::to_string(c.ranges) + "}" + round,
                                                  2 * c.ranges),
                                    tag, towns);
            ASSERT_EQ(r.exitCode, 0) << tag << r.Describe();
            const std::vector<double> b = Bounds(r.out);
            ASSERT_EQ(b.size(), static_cast<std::size_t>(2 * c.ranges)) << tag << r.Describe();
            std::vector<int> counts(static_cast<std::size_t>(c.ranges), 0);
            for (double v : towns)
                for (int i = 0; i < c.ranges; ++i) {
                    const double lo = b[static_cast<std::size_t>(2 * i)],
                                 hi = b[static_cast<std::size_t>(2 * i + 1)];
                    if (v >= lo && (v < hi || (i == c.ranges - 1 && v <= hi))) {
                        ++counts[static_cast<std::size_t>(i)];
                        break;
                    }
                }
            EXPECT_EQ(counts, c.counts) << tag << ": " << r.out;
        }
}

// Values given to one decimal, ranged at the default step of 0.1: every bound
// between two ranges is the next range's first value itself (78.6 / 0.1 is
// 785.99999999999994, which a plain floor would take down to 78.5).
TEST(RangesProgram, EqualCountBoundsAreTheDecimalValuesTheyPartAt) {
    const std::vector<double> values = {12.3, 15.1, 22.7, 31.4, 40.2, 44.8, 51.9, 55.5,
                                        60.1, 63.3, 66.6, 70.2, 72.4, 75.0, 77.7, 78.6,
                                        80.3, 83.3, 86.1, 88.8, 91.2, 94.4, 97.9};
    RunResult r =
        RunRanges(RangesProgram("float", "From {@Vals} With {@V} Use {\"Equal Count\"} Number {5}", 10),
                  "decimals", values);
    ASSERT_EQ(r.exitCode, 0) << r.Describe();
    const std::vector<double> b = Bounds(r.out);
    ASSERT_EQ(b.size(), 10u) << r.Describe();
    // 23 values in five: 5, 5, 5, 4 and 4.
    const double want[] = {12.3, 44.8, 44.8, 66.6, 66.6, 78.6, 78.6, 88.8, 88.8, 97.9};
    for (int i = 0; i < 10; ++i)
        EXPECT_NEAR(b[static_cast<std::size_t>(i)], want[i], 1e-9) << i << ": " << r.out;
}

TEST(RangesProgram, RefusalsAreReported) {
    struct Case {
        const char* tag;
        const char* type;
        const char* clauses;
        const char* message;  // null: the statement fails without one of its own
    };
    const Case cases[] = {
        {"intarray", "integer", "From {@Vals} With {@V}", "Wrong type of value."},
        {"textvalue", "float", "From {@Vals} With {@W}", "Wrong type of value."},
        {"method", "float", "From {@Vals} With {@V} Use {\"Middle\"}",
         "Middle is not a way of computing ranges"},
        {"notopen", "float", "From {@Nowhere} With {@V}", "Nowhere is not open"},
        {"number1", "float", "From {@Vals} With {@V} Number {1}", nullptr},
        {"number17", "float", "From {@Vals} With {@V} Number {17}", nullptr},
    };
    for (const Case& c : cases) {
        RunResult r = RunRanges(RangesProgram(c.type, c.clauses, 2), c.tag);
        ASSERT_TRUE(r.started) << c.tag << r.Describe();
        EXPECT_NE(r.exitCode, 0) << c.tag << r.Describe();
        EXPECT_EQ(r.out.find("bounds"), std::string::npos) << c.tag << r.Describe();
        if (c.message) {
            EXPECT_NE(r.err.find(c.message), std::string::npos) << c.tag << r.Describe();
        } else {
            EXPECT_EQ(r.err.find("Wrong type"), std::string::npos) << c.tag << r.Describe();
            EXPECT_EQ(r.err.find("Syntax error"), std::string::npos) << c.tag << r.Describe();
        }
    }
}

}  // namespace
