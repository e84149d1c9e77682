// What the theme dialogs show of a theme's values: the extreme bounds of its
// classes and the steps of the rounding list.
#include "themes/thmdlgvalues.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/themes/themetables.h"
#include "themes/theme.h"
#include "themes/thmranges.h"
#include "values/value.h"

namespace {

// Bounds of a type as a values theme holds them (a ranges theme keeps floats).
ValueCell Bound(double x, int type) {
    ValueCell c{};
    if (type == kValInteger || type == kValSmallInt) {
        c.type = static_cast<std::uint8_t>(type);
        if (type == kValInteger)
            c.lng = static_cast<std::int32_t>(x);
        else
            c.shrt = static_cast<std::int16_t>(x);
    } else if (type == kValDate) {
        MakeValueFromDouble(x, kValDate, &c);
    } else {
        MakeValueFromDouble(x, kValFloat, &c);
        c.type = static_cast<std::uint8_t>(type);
    }
    return c;
}

std::vector<double> Steps(double low, double high, int type) {
    ValueCell a = Bound(low, type), b = Bound(high, type);
    double steps[40];
    const int n = ThmRoundingSteps(&a, &b, steps, 40);
    FreeValue(&a);
    FreeValue(&b);
    return std::vector<double>(steps, steps + n);
}

TEST(RoundingList, StepsByTheSpreadAndTypeOfTheValues) {
    const struct {
        double low, high;
        int type;
        std::vector<double> steps;
    } cases[] = {
        // Integers from 0 to 5000: default step 10, then up to 100 steps of it.
        {0, 5000, kValInteger, {10, 100, 1000}},
        {0, 999, kValSmallInt, {10, 100}},
        // Floats from a millionth of the default step.
        {0, 1, kValFloat, {1e-8, 1e-7, 1e-6, 1e-5, 1e-4, 1e-3, 1e-2, 1e-1, 1}},
        {2.5, 2.5, kValDecimal, {1e-6, 1e-5, 1e-4, 1e-3, 1e-2, 1e-1, 1, 10, 100}},
        // Dates are not rounded.
        {20000, 30000, kValDate, {}},
    };
    for (const auto& c : cases) {
        const std::vector<double> got = Steps(c.low, c.high, c.type);
        ASSERT_EQ(got.size(), c.steps.size()) << c.low << " .. " << c.high << " type " << c.type;
        for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.steps[i], c.steps[i] * 1e-9);
    }
}

TEST(RoundingList, ExtremeBoundsOfTheClasses) {
    ThemeHolder t(ThmNewRanges());
    ASSERT_TRUE(ThmResizeEntries(t.t, 3));
    const double bounds[3][2] = {{-40, -30}, {-30, -20}, {-20, -5}};
    for (int i = 1; i <= 3; ++i) {
        ThemeEntry* e = ThmEntryAt(t.t, i);
        ASSERT_NE(e, nullptr);
        MakeValueFromDouble(bounds[i - 1][0], kValFloat, &e->low);
        MakeValueFromDouble(bounds[i - 1][1], kValFloat, &e->high);
    }
    ValueCell low{}, high{};
    ASSERT_TRUE(ThmEntryValueMin(t.t, &low));
    ASSERT_TRUE(ThmEntryValueMax(t.t, &high));
    double a = 0, b = 0;
    ValueToDouble(&low, &a);
    ValueToDouble(&high, &b);
    EXPECT_EQ(a, -40);
    // All negative: the largest of them, not the lowest positive double.
    EXPECT_EQ(b, -5);
    EXPECT_EQ(high.type, kValFloat);
    FreeValue(&low);
    FreeValue(&high);
    ThemeHolder none(ThmNewRanges());
    EXPECT_FALSE(ThmEntryValueMin(none.t, &low));
}

}  // namespace
