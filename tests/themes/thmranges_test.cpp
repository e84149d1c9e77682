// Range computation: the cases of the methods on small tables, and each
// method against an independent computation in Python (numpy for counts,
// quantiles and the standard deviation; an exact Jenks for natural breaks).
#include "themes/thmranges.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/errors.h"
#include "res/msgids.h"
#include "tests/support/progrun.h"
#include "tests/themes/themetables.h"
#include "themes/theme.h"
#include "themes/thmclass.h"

namespace {

// Runs the range methods on small tables made by statements and compares the bounds with figures
// worked out by hand or by a Python script. Compute is the common path: it binds V to a new ranges
// theme, runs one method and hands back plain lows and highs in a RangeSet. The last test writes
// its data to a text file, lets the script compute breaks from it, and then loads the same numbers
// into a table for Compute. Other tests call the rounding helpers or ThmPrepare directly. Table
// names must match between ThemeTestTable and the closing statement at the end of each test.
struct RangeSet {
    std::vector<double> lows, highs;
};

// The bounds of n ranges of V by a method, as a ranges theme computes them.
bool Compute(TableRec* table, int method, int n, double step, RangeSet* out, int forceMode = 0,
             double force = 0, const char* secondary = nullptr) {
    ThemeHolder t(ThmNewRanges());
    if (!ThemeTestBind(t.t, table, {"V"})) return false;
    if (secondary && !ThmSetSecondaryExpr(t.t, secondary)) return false;
    t->s.n = n;
    t->s.roundStep = step;
    t->s.forceMode = static_cast<std::uint8_t>(forceMode);
    t->s.forceBreak = force;
    // ThmComputeRanges fills one flat array with two cells per range: the low of range i at 2 * i
    // and its high at 2 * i + 1. Four ranges therefore need eight cells.
    std::vector<ValueCell> cells(static_cast<std::size_t>(2 * n));
    // Cleared cells let the loops below read and free every one of them even when the computation
    // fails before filling them.
    for (ValueCell& c : cells) std::memset(&c, 0, sizeof c);
    const bool ok =
        ThmComputeRanges(&t->s, table, method, cells.data(), ThmExprAt(t.t, 0), t->s.secondary) != 0;
    // The count was written into the record by hand, with no call to ThmResizeEntries or
    // ThmAllocEntries, so it goes back to 0 before the holder frees the theme.
    t->s.n = 0;
    out->lows.clear();
    out->highs.clear();
    // The bounds are copied out whether or not the method succeeded, so a caller has to check the
    // result before using them.
    for (int i = 0; i < n; ++i) {
        double a = 0, b = 0;
        ValueToDouble(&cells[static_cast<std::size_t>(2 * i)], &a);
        ValueToDouble(&cells[static_cast<std::size_t>(2 * i + 1)], &b);
        out->lows.push_back(a);
        out->highs.push_back(b);
    }
    for (ValueCell& c : cells) FreeValue(&c);
    return ok;
}

// Counts the values in range i by the rule that a low bound belongs to its range and a high bound
// to the next one. Only the last range includes its high, otherwise the largest value would be
// counted nowhere.
int Counted(const RangeSet& r, const std::vector<double>& values, int i) {
    int n = 0;
    const bool last = i + 1 == static_cast<int>(r.lows.size());
    for (double v : values)
        if (v >= r.lows[static_cast<std::size_t>(i)] &&
            (v < r.highs[static_cast<std::size_t>(i)] || (last && v <= r.highs[static_cast<std::size_t>(i)])))
            ++n;
    return n;
}

TEST(ThemeRanges, DefaultRoundSteps) {
    // In these cases the step is the power of ten two places below the leading digit of the
    // spread: 870 - 3 = 867 gives 1, 8999 gives 10 and 0.5 gives 0.001. Equal bounds have no
    // spread and give 1.
    const struct {
        double lo, hi, step;
    } cases[] = {{3, 870, 1}, {1000, 9999, 10}, {5, 5, 1}, {0, 0.5, 0.001}};
    for (const auto& c : cases) {
        ValueCell a{}, b{};
        MakeNumberValue(c.lo, kValFloat, &a);
        MakeNumberValue(c.hi, kValFloat, &b);
        EXPECT_NEAR(c.step, ThmDefaultRoundStep(&a, &b), 1e-12) << c.lo << " " << c.hi;
    }
    // Rounding to two digits goes upwards here: 1234 becomes 1300, where the nearest would be
    // 1200. The third case, 24.68 to 25, is the same sum the density theme's dot value rests on
    // further down.
    EXPECT_EQ(1300, RoundToDigits(1234, 2, 0));
    EXPECT_NEAR(0.057, RoundToDigits(0.0567, 2, 0), 1e-12);
    EXPECT_EQ(25, RoundToDigits(1234.0 / 50, 2, 0));
    EXPECT_EQ(0, RoundToStepDirected(0.4, 1, 0));
    EXPECT_EQ(1, RoundToStepDirected(0.4, 1, 1));
}

TEST(ThemeRanges, EqualCountTakesThreeThreeTwoTwoOfTen) {
    std::vector<double> values;
    for (int i = 1; i <= 10; ++i) values.push_back(i);
    TableRec* table = ThemeTestTable("Ten", values);
    ASSERT_NE(nullptr, table);
    RangeSet r;
    ASSERT_TRUE(Compute(table, kThmMethodEqualCount, 4, 1, &r));
    // Ten values over four ranges leave two over, and the first two ranges take one each. With
    // whole-number bounds the breaks are 4, 7 and 9, giving 1-3, 4-6, 7-8 and 9-10.
    const int counts[4] = {3, 3, 2, 2};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(counts[i], Counted(r, values, i)) << i;
    EXPECT_EQ(1, r.lows[0]);
    EXPECT_EQ(10, r.highs[3]);
    RunText("Close Table Ten\n");
}

TEST(ThemeRanges, EqualRangesWithAndWithoutAForcedBreak) {
    TableRec* table = ThemeTestTable("Hundred", {0, 30, 55, 100});
    ASSERT_NE(nullptr, table);
    RangeSet r;
    ASSERT_TRUE(Compute(table, kThmMethodEqualRanges, 4, 1, &r));
    EXPECT_EQ((std::vector<double>{0, 25, 50, 75}), r.lows);
    EXPECT_EQ((std::vector<double>{25, 50, 75, 100}), r.highs);
    // The forced break of 40 becomes the end of the first range, and the other three share what is
    // left: (100 - 40) / 3 = 20 each, so the breaks after it are 60 and 80.
    ASSERT_TRUE(Compute(table, kThmMethodEqualRanges, 4, 1, &r, 3, 40));
    EXPECT_EQ((std::vector<double>{0, 40, 60, 80}), r.lows);
    EXPECT_EQ((std::vector<double>{40, 60, 80, 100}), r.highs);
    RunText("Close Table Hundred\n");
}

TEST(ThemeRanges, StandardDeviationOfOneValueCollapsesToTheMean) {
    // A sample deviation divides by the count less one, which is 0 for a single row. The method
    // must still succeed and put every bound on the mean.
    TableRec* table = ThemeTestTable("Lone", {7});
    ASSERT_NE(nullptr, table);
    RangeSet r;
    ASSERT_TRUE(Compute(table, kThmMethodStdDev, 4, 1, &r));
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(7, r.lows[static_cast<std::size_t>(i)]);
        EXPECT_EQ(7, r.highs[static_cast<std::size_t>(i)]);
    }
    RunText("Close Table Lone\n");
}

TEST(ThemeRanges, ChartAndDensityReferenceValues) {
    TableRec* pair = ThemeTestTable("Pair", {3}, {-2});
    ASSERT_NE(nullptr, pair);
    ThemeHolder pie(ThmNewPie());
    ASSERT_TRUE(ThemeTestBind(pie.t, pair, {"V", "W"}));
    double lo = 0, hi = 0;
    ASSERT_TRUE(ThmValueRange(pie.t, kThmPies, &lo, &hi));
    EXPECT_EQ(3, hi);  // 3 and -2: the negative part counts as 0
    RunText("Close Table Pair\n");
    TableRec* big = ThemeTestTable("Big", {3, 1234});
    ASSERT_NE(nullptr, big);
    ThemeHolder density(ThmNewDensity());
    ASSERT_TRUE(ThemeTestBind(density.t, big, {"V"}));
    ASSERT_TRUE(ThmPrepare(density.t));
    // The largest value over 50 is 1234 / 50 = 24.68, rounded up to two digits.
    EXPECT_EQ(25, ThmDensityDotValue(density.t));
    RunText("Close Table Big\n");
}

TEST(ThemeRanges, IndividualValuesStopAtSixteenHundred) {
    // The two counts sit on either side of the limit: 1600 different values still make one entry
    // each, while one more makes ThmPrepare fail and queue its message.
    for (int count : {1600, 1601}) {
        std::vector<double> values;
        for (int i = 0; i < count; ++i) values.push_back(i);
        const std::string name = "Many" + std::to_string(count);
        TableRec* table = ThemeTestTable(name, values);
        ASSERT_NE(nullptr, table);
        ThemeHolder t(ThmNewValues());
        ASSERT_TRUE(ThemeTestBind(t.t, table, {"V"}));
        // Messages stay queued between calls, so the queue is emptied first; whatever ErrIsQueued
        // finds afterwards then comes from this ThmPrepare.
        ErrClear();
        const bool ok = ThmPrepare(t.t) != 0;
        if (count == 1600) {
            EXPECT_TRUE(ok);
            EXPECT_EQ(1600, ThmEntryCountRaw(t.t));
            EXPECT_FALSE(ErrIsQueued(kMsgThemeTooManyValues));
        } else {
            EXPECT_FALSE(ok);
            EXPECT_TRUE(ErrIsQueued(kMsgThemeTooManyValues));
        }
        ErrClear();
        RunText("Close Table " + name + "\n");
    }
}

// ---- against Python ----------------------------------------------------------

const char* kPython = R"PY(
import sys
import numpy as np

def jenks(values, k):
    # Exact breaks: the partition of the sorted values into k classes with
    # the smallest sum of squared deviations.
    v = sorted(values)
    n = len(v)
    pre = [0.0] * (n + 1)
    pre2 = [0.0] * (n + 1)
    for i, x in enumerate(v):
        pre[i + 1] = pre[i] + x
        pre2[i + 1] = pre2[i] + x * x
    def cost(a, b):
        s = pre[b] - pre[a]
        return (pre2[b] - pre2[a]) - s * s / (b - a)
    inf = float("inf")
    best = [[inf] * (n + 1) for _ in range(k + 1)]
    cut = [[0] * (n + 1) for _ in range(k + 1)]
    best[0][0] = 0.0
    for c in range(1, k + 1):
        for b in range(c, n + 1):
            for a in range(c - 1, b):
                t = best[c - 1][a] + cost(a, b)
                if t < best[c][b]:
                    best[c][b] = t
                    cut[c][b] = a
    starts = []
    b = n
    for c in range(k, 0, -1):
        a = cut[c][b]
        starts.append(a)
        b = a
    starts.reverse()
    return [v[s] for s in starts[1:]]

data = {}
for line in open(sys.argv[1]):
    name, *nums = line.split()
    data[name] = np.array([float(x) for x in nums])
v, w, n = data["v"], data["w"], int(data["n"][0])
order = np.argsort(v, kind="stable")
vs, ws = v[order], w[order]
chunks = np.array_split(vs, n)
print("equalcount", *[repr(float(c[0])) for c in chunks[1:]])
cw = np.cumsum(ws)
share = ws.sum() / n
idx = [int(np.searchsorted(cw, (i + 1) * share, side="right")) for i in range(n - 1)]
print("quantile", *[repr(float(vs[min(i, len(vs) - 1)])) for i in idx])
mean, s = float(v.mean()), float(v.std(ddof=1))
f = (n - 1) // 2
bounds = []
for i in range(n):
    bounds += [min(max(mean - (f - i + 1) * s, v.min()), v.max()), min(max(mean - (f - i) * s, v.min()), v.max())]
print("stddev", *[repr(x) for x in bounds])
small = data["small"]
print("jenks", *[repr(float(x)) for x in jenks(list(small), int(data["k"][0]))])
)PY";

// Tries the fixed paths by opening them for reading, and falls back to the bare name, which the
// shell looks up in its search path.
std::string Python() {
    for (const char* p : {"/usr/bin/python3", "/bin/python3"})
        if (std::ifstream(p)) return p;
    return "python3";
}

// Writes the script into the current folder, runs it on dataFile and returns its output as name to
// numbers, one entry per printed line. A script that exits with an error gives an empty map with
// its output in *why; if the command cannot be started the map is empty and *why is untouched.
std::map<std::string, std::vector<double>> RunPython(const std::string& dataFile, std::string* why) {
    std::map<std::string, std::vector<double>> out;
    const std::string script = "ranges_check.py";
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before Python opens it.
    std::ofstream(script) << kPython;
    // Error output is joined to normal output so that a Python traceback ends up in *why.
    const std::string command = Python() + " " + script + " " + dataFile + " 2>&1";
    FILE* p = popen(command.c_str(), "r");
    if (!p) return out;
    std::string text;
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, p)) text += buffer;
    const int status = pclose(p);
    if (status != 0) {
        *why = text;
        return {};
    }
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string name;
        words >> name;
        double x = 0;
        while (words >> x) out[name].push_back(x);
    }
    return out;
}

// Importing numpy in a separate process also fails when there is no Python at all, so one check
// covers both.
bool NumpyMissing() {
    return std::system((Python() + " -c 'import numpy' >/dev/null 2>&1").c_str()) != 0;
}

TEST(ThemeRanges, MethodsAgreeWithAnIndependentComputation) {
    if (NumpyMissing()) {
        // Where the tools are required, a missing one fails the test instead of skipping it;
        // otherwise the comparison could drop out unnoticed.
        if (std::getenv("CI") || std::getenv("ORV_REQUIRE_TOOLS")) FAIL() << "python3 with numpy is missing";
        GTEST_SKIP() << "python3 with numpy is missing (scripts/install-deps installs it)";
    }
    // Distinct values in no order, and positive weights for the quantiles.
    std::vector<double> v, w;
    // A fixed seed and unsigned arithmetic, which wraps by definition, give the same numbers on
    // every run and platform.
    std::uint32_t seed = 12345;
    auto next = [&]() {
        seed = seed * 1103515245u + 12345u;
        return static_cast<double>((seed >> 8) % 100000) / 7.0;
    };
    for (int i = 0; i < 240; ++i) {
        // The draws are multiples of 1/7 and may repeat. The added i * 1e-6 separates repeats, and
        // as it stays below 0.00024 it cannot make two different draws equal.
        v.push_back(next() + i * 1e-6);
        // The remainder lies from 0 up to but not including 9, so each weight is at least 1 and
        // below 10.
        w.push_back(1 + std::fmod(next(), 9));
    }
    const int n = 5;
    // Three clear groups for the breaks.
    const std::vector<double> small{1, 2, 3, 4, 20, 21, 22, 23, 24, 60, 61, 62};
    std::ofstream data("ranges_data.txt");
    auto put = [&](const char* name, const std::vector<double>& x) {
        data << name;
        for (double d : x) {
            char b[40];
            // Seventeen significant digits bring a double back exactly. ThemeTestTable writes its
            // rows with the same format, so the script and the table start from identical values.
            std::snprintf(b, sizeof b, " %.17g", d);
            data << b;
        }
        data << "\n";
    };
    put("v", v);
    put("w", w);
    put("n", {static_cast<double>(n)});
    put("small", small);
    put("k", {3});
    // The file must be closed here, because unflushed text would be missing when the script reads
    // it.
    data.close();
    std::string why;
    auto expected = RunPython("ranges_data.txt", &why);
    ASSERT_FALSE(expected.empty()) << why;

    TableRec* table = ThemeTestTable("Random", v, w);
    ASSERT_NE(nullptr, table);
    RangeSet r;
    // Step 0 is used throughout this test, since the expected breaks are raw data values and
    // rounding would move them. Each range takes 240 / 5 = 48 rows, and its high is the first
    // value of the next group.
    ASSERT_TRUE(Compute(table, kThmMethodEqualCount, n, 0, &r));
    // A name the script did not print yields an empty vector from the map, so the size is checked
    // before anything is indexed.
    ASSERT_EQ(static_cast<std::size_t>(n - 1), expected["equalcount"].size());
    for (int i = 0; i < n - 1; ++i)
        EXPECT_DOUBLE_EQ(expected["equalcount"][static_cast<std::size_t>(i)],
                         r.highs[static_cast<std::size_t>(i)])
            << "equal count bound " << i;

    // W is the secondary expression. Break i is the first sorted value at which the running sum of
    // weights exceeds (i + 1) / 5 of their total.
    ASSERT_TRUE(Compute(table, kThmMethodQuantile, n, 0, &r, 0, 0, "W"));
    ASSERT_EQ(static_cast<std::size_t>(n - 1), expected["quantile"].size());
    for (int i = 0; i < n - 1; ++i)
        EXPECT_DOUBLE_EQ(expected["quantile"][static_cast<std::size_t>(i)],
                         r.highs[static_cast<std::size_t>(i)])
            << "quantile bound " << i;

    // For five ranges the script centres on the third, which runs from mean - s to the mean; the
    // first starts at mean - 3s and the last ends at mean + 2s. Bounds beyond the data are pulled
    // in to its minimum or maximum.
    ASSERT_TRUE(Compute(table, kThmMethodStdDev, n, 0, &r));
    ASSERT_EQ(static_cast<std::size_t>(2 * n), expected["stddev"].size());
    for (int i = 0; i < n; ++i) {
        // These bounds are computed, not picked from the data, so a different order of summing may
        // change the last digits and a small tolerance is allowed.
        EXPECT_NEAR(expected["stddev"][static_cast<std::size_t>(2 * i)], r.lows[static_cast<std::size_t>(i)],
                    1e-7)
            << "standard deviation low " << i;
        EXPECT_NEAR(expected["stddev"][static_cast<std::size_t>(2 * i + 1)],
                    r.highs[static_cast<std::size_t>(i)], 1e-7)
            << "standard deviation high " << i;
    }
    RunText("Close Table Random\n");

    TableRec* groups = ThemeTestTable("Groups", small);
    ASSERT_NE(nullptr, groups);
    ASSERT_TRUE(Compute(groups, kThmMethodNaturalBreak, 3, 0, &r));
    ASSERT_EQ(2u, expected["jenks"].size());
    // The script returns where the second and third groups start, 20 and 60, and these are the
    // highs of the first two ranges because a high belongs to the range after it.
    EXPECT_EQ(expected["jenks"][0], r.highs[0]);
    EXPECT_EQ(expected["jenks"][1], r.highs[1]);
    RunText("Close Table Groups\n");
}

}  // namespace
