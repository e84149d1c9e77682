// Distances rounded to significant digits and written plain, exponential or
// as degrees, minutes and seconds.
#include "mapwin/distance.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Text(double v, UnitDisplayFormat f) {
    char b[64];
    FormatDistanceText(b, sizeof b, v, &f);
    return b;
}

TEST(DistanceText, SignificantDigits) {
    UnitDisplayFormat f{7, kNoDecimalLimit, 4, 0};
    EXPECT_DOUBLE_EQ(1235, NumRoundSignificant(1234.56, &f));
    EXPECT_NEAR(0.01235, NumRoundSignificant(0.012345, &f), 1e-12);
    EXPECT_DOUBLE_EQ(0, NumRoundSignificant(0, &f));
    EXPECT_EQ("1235", Text(1234.56, f));
    EXPECT_EQ("0.01235", Text(0.012345, f));
    EXPECT_EQ("1.235e+08", Text(1.2345e8, f));
    EXPECT_EQ("0.000", Text(0, f));       // plain, never exponential
    EXPECT_EQ("10.00", Text(9.9999, f));  // carried into the next power of ten: 4 digits again
    UnitDisplayFormat two{7, 2, 10, 0};
    EXPECT_EQ("3.14", Text(3.14159, two));
    char small[4];
    FormatDistanceText(small, sizeof small, 123456.0, &f);  // bounded by the buffer
    EXPECT_STREQ("123", small);
}

TEST(DistanceText, DegreesMinutesSeconds) {
    UnitDisplayFormat f{kUnitDegree, kNoDecimalLimit, 4, 1};
    std::string t = Text(-0.5, f);
    EXPECT_EQ(0u, t.find("-0"));
    EXPECT_NE(std::string::npos, t.find(" 30'"));
    EXPECT_NE(std::string::npos, t.find(" 0\""));
    t = Text(12.5, f);
    EXPECT_EQ(0u, t.find("12"));
    EXPECT_NE(std::string::npos, t.find(" 30'"));
}

}  // namespace
