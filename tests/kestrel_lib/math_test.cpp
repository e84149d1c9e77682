// Numbers, maths and the random generator.
#include <gtest/gtest.h>

#include <cmath>

#include "core/errors.h"
#include "kestrel_lib/random.h"
#include "tests/kestrel_lib/fntest.h"

namespace {

struct NumCase {
    const char* name;
    std::vector<double> args;
    double expected;
    // The expected cell type also decides which field of the result the test reads.
    int type;
};

}  // namespace

// Fix cuts towards zero and Int goes down, so -2.5 gives -2 and -3. Round goes to the nearest
// multiple of its second argument: 17 / 5 is 3.4, giving 15, and 18 / 5 is 3.6, giving 20. A step
// of 0 returns the value unchanged.
TEST(MathFunctions, Values) {
    const NumCase cases[] = {
        {"Abs", {-2.5}, 2.5, kValFloat},
        {"Sin", {0}, 0, kValFloat},
        {"Cos", {0}, 1, kValFloat},
        {"Atn", {1}, std::atan(1.0), kValFloat},
        {"Exp", {1}, std::exp(1.0), kValFloat},
        {"Log", {1}, 0, kValFloat},
        {"Sqr", {16}, 4, kValFloat},
        {"Tan", {0}, 0, kValFloat},
        {"Sgn", {0}, 0, kValFloat},
        {"Sgn", {-0.5}, -1, kValFloat},
        {"Sgn", {7}, 1, kValFloat},
        {"Fix", {-2.5}, -2, kValInteger},
        {"Int", {-2.5}, -3, kValInteger},
        {"Fix", {2.9}, 2, kValInteger},
        {"Int", {2.9}, 2, kValInteger},
        {"Minimum", {3, 2}, 2, kValFloat},
        {"Minimum", {2, 3}, 2, kValFloat},
        {"Maximum", {2, 3}, 3, kValFloat},
        {"Maximum", {3, 3}, 3, kValFloat},
        {"Round", {17, 5}, 15, kValFloat},
        {"Round", {18, 5}, 20, kValFloat},
        {"Round", {17.3, 0}, 17.3, kValFloat},
        {"Round", {3.14159, 0.01}, 3.14, kValFloat},
    };
    for (const NumCase& c : cases) {
        // Cells are built anew for each case because CallFn takes them over.
        std::vector<ValueCell> args;
        for (double a : c.args) args.push_back(N(a));
        FnOutcome r = CallFn(c.name, std::move(args));
        ASSERT_TRUE(r.ok) << c.name << " " << r.error;
        EXPECT_EQ(r.result.type, c.type) << c.name;
        // Integer results are in lng and floats in num; reading the other field would give a
        // meaningless number.
        double got = c.type == kValInteger ? r.result.lng : r.result.num;
        EXPECT_NEAR(got, c.expected, 1e-12) << c.name << "(" << c.args[0] << ")";
    }
}

// Covers two kinds of failure: a number outside the function's domain or range, such as Exp(1000),
// which overflows a double, and a cell of the wrong type.
TEST(MathFunctions, Errors) {
    // Maths errors: 634 with the error's text and the function's name.
    const struct {
        const char* name;
        double x;
    } maths[] = {{"Log", 0}, {"Log", -1}, {"Sqr", -1}, {"Asin", 2}, {"Acos", -3}, {"Exp", 1000}};
    for (const auto& m : maths) {
        FnOutcome r = CallFn(m.name, {N(m.x)});
        EXPECT_FALSE(r.ok) << m.name;
        EXPECT_EQ(r.errorId, 634) << m.name << "(" << m.x << ")";
    }
    // Bad arguments: 305 with the argument's number. Minimum reads its second
    // argument first, so two bad arguments blame the second.
    const struct {
        const char* name;
        int badFirst, badSecond;
        const char* blame;
    } bad[] = {{"Minimum", 1, 1, "2"}, {"Minimum", 1, 0, "1"}, {"Minimum", 0, 1, "2"}, {"Round", 1, 0, "1"}};
    for (const auto& b : bad) {
        // A bad argument is text that does not read as a number; the good ones are plain 1 and 2.
        FnOutcome r = CallFn(b.name, {b.badFirst ? T("abc") : N(1), b.badSecond ? T("x") : N(2)});
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.error.substr(r.error.find(':') + 1), b.blame) << b.name;
        ErrClear();
    }
}

// The generator keeps one seed for the process, so each part sets it before drawing.
TEST(MathFunctions, RandomSequence) {
    // Rnd(0) at the start gives 1 / 100,000,001 without advancing.
    RandomizeSplitSeed(0);
    FnOutcome r0 = CallFn("Rnd", {I(0)});
    ASSERT_TRUE(r0.ok);
    EXPECT_DOUBLE_EQ(r0.result.num, 1 / 100000001.0);
    // A negative argument reseeds: the same value twice.
    FnOutcome a = CallFn("Rnd", {I(-5)});
    FnOutcome b = CallFn("Rnd", {I(-5)});
    ASSERT_TRUE(a.ok && b.ok);
    EXPECT_DOUBLE_EQ(a.result.num, b.result.num);
    // The same seed gives the same sequence, inside (0, 1).
    RandomizeSplitSeed(12345);
    std::vector<double> first;
    // Stored so that the second run can be compared draw by draw; any state kept outside the seed
    // would make the two differ.
    for (int i = 0; i < 50; ++i) first.push_back(RandomNext(1));
    RandomizeSplitSeed(12345);
    for (int i = 0; i < 50; ++i) {
        double v = RandomNext(1);
        EXPECT_DOUBLE_EQ(v, first[i]);
        EXPECT_GT(v, 0.0);
        EXPECT_LT(v, 1.0);
    }
    // One step worked by hand: seed 12345 -> a = (((1*5821 + 2345*3141) % 10000) * 10000 + 2345^2) % 1e8 + 1.
    RandomizeSplitSeed(12345);
    // 12345 splits into 1 and its last four digits, 2345. Then 5821 + 7365645 = 7371466, whose
    // last four digits 1466 become 14660000; adding 5499025 and 1 gives a new seed of 20159026.
    std::int64_t b1 = 2345, a1 = 1;
    std::int64_t expect = ((((a1 * 5821 + b1 * 3141) % 10000) * 10000 + b1 * b1) % 100000000 + 1) % 100000000;
    RandomNext(1);
    EXPECT_EQ(RandomSeed(), expect);
    // Randomize splits the value.
    EXPECT_EQ(RandomizeSplitSeed(-1234567890), 12);
    EXPECT_EQ(RandomSeed(), 34567890);
    // The magnitude 2147483648 does not fit in a signed 32-bit integer, so negating the value must
    // not overflow; it splits into 21 and 47483648.
    EXPECT_EQ(RandomizeSplitSeed(INT32_MIN), 21);
    EXPECT_EQ(RandomSeed(), 47483648);
}
