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

// Degrees read back as typed: decimal degrees, degrees with minutes and
// seconds with or without their marks, the sign of the whole from the text.
TEST(DistanceText, DegreesReadAsTyped) {
    const struct {
        const char* text;
        bool reads;
        double value;
    } cases[] = {
        {"45.25", true, 45.25},
        {"45 15", true, 45.25},
        {"45 15 0", true, 45.25},
        {"  45\xB0"
         "15'",
         true, 45.25},
        {"45\xB0"
         "15'36\"",
         true, 45.26},
        {"45\xC2\xB0 15' 36\"", true, 45.26},
        {"-45 30", true, -45.5},
        {"0 30", true, 0.5},
        {"-0 30", true, -0.5},
        {"45", true, 45},
        {"45 x", true, 45},  // minutes that are no number count as 0
        {"", false, 0},
        {"   ", false, 0},
        {"north", false, 0},
    };
    for (const auto& c : cases) {
        double v = 99;
        EXPECT_EQ(DegreesFromText(c.text, &v) != 0, c.reads) << c.text;
        EXPECT_NEAR(v, c.reads ? c.value : 99, 1e-9) << c.text;
    }
    // What the degree format writes reads back as its value.
    UnitDisplayFormat f{kUnitDegree, kNoDecimalLimit, 6, 1};
    for (double x : {12.5, -0.5, -77.25, 179.999}) {
        double back = 0;
        ASSERT_TRUE(DegreesFromText(Text(x, f).c_str(), &back)) << Text(x, f);
        EXPECT_NEAR(back, x, 1e-4) << Text(x, f);
    }
}

}  // namespace
