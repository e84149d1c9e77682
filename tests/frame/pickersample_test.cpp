// The colour pickers' palette entries: the fixed table of few-colour
// displays, the nearest named colour, and the recent slots' ages.
#include "dialogs/pickersample.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

TEST(PickerSamples, FixedColoursNearestColourAndRecentSlots) {
    // (250, 10, 10) is red; grey is index 2; on few colours index 11 holds 1.
    EXPECT_EQ(NearestPaletteColor(250 | 10 << 8 | 10 << 16), 7);
    EXPECT_EQ(NearestPaletteColor(128 | 128 << 8 | 128 << 16), 2);
    EXPECT_EQ(NearestPaletteColor(1), 0);  // never the twelfth entry
    PickerSetDisplayClass(2);
    std::uint32_t c = 0;
    ASSERT_TRUE(PickerColorByIndex(11, &c));
    EXPECT_EQ(c, 1u);
    ASSERT_TRUE(PickerColorByIndex(7, &c));
    EXPECT_EQ(c, 0xFFu);
    EXPECT_FALSE(PickerColorByIndex(12, &c));
    EXPECT_FALSE(PickerColorByIndex(-1, &c));
    // All ages equal: slot 0, then slot 1, then slot 2.
    PickerSetPaletteSize(40);
    PickerResetAges();
    EXPECT_EQ(PickerLargestEntry(), 25);
    EXPECT_EQ(PickerLargestEntry(), 26);
    EXPECT_EQ(PickerLargestEntry(), 27);
    // The palette-size index asks the custom dialog; without one nothing is chosen.
    PickerSetDisplayClass(8);
    EXPECT_FALSE(PickerColorByIndex(40, &c));
    PickerSetCustomColourDialog([](std::uint32_t* out) -> Flag16 {
        *out = 0x123456;
        return 1;
    });
    ASSERT_TRUE(PickerColorByIndex(40, &c));
    EXPECT_EQ(c, 0x123456u);
    PickerSetCustomColourDialog(nullptr);
    PickerSetPaletteSize(0);
    FreePickerBitmaps();
}

}  // namespace
