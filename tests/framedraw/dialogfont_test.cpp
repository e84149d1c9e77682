// The dialog font: from the preferences or the system font, handed to the
// window layer, measured for the dialog units and taken back with the list.
#include <gtest/gtest.h>

#include <cstring>

#include "dialogs/font_dialog.h"
#include "draw/text.h"
#include "tests/support/drawwindow.h"

namespace {

FontStyle Pref(const char* face, std::int16_t size, std::uint32_t style = 0) {
    FontStyle f{};
    std::strncpy(f.faceName, face, sizeof f.faceName - 1);
    f.pointSize = size;
    f.style = style;
    return f;
}

TEST(DialogFont, PreferenceSizesTheFontAndItsUnits) {
    DrawTestWindow win(16, 16);
    ASSERT_TRUE(win.ok);
    ASSERT_TRUE(FontListInit());
    FontStyle small = Pref("Liberation Sans", 8), large = Pref("Liberation Sans", 16, 1);
    DialogFontSetPreference(&small);
    ASSERT_TRUE(DialogFontInit());
    char face[32];
    EXPECT_EQ(8, DialogFontCurrent(face));
    EXPECT_STREQ("Liberation Sans", face);
    const std::int32_t avg8 = FontAvgCharWidth(), line8 = DialogFontLineHeight();
    EXPECT_GT(avg8, 2);
    EXPECT_GT(line8, 8);
    DialogFontSetPreference(&large);
    ASSERT_TRUE(DialogFontInit());
    EXPECT_EQ(16, DialogFontCurrent(face));
    // Twice the size: about twice the units (bold widens a little more).
    EXPECT_GE(FontAvgCharWidth(), 2 * avg8 - 1);
    EXPECT_NEAR(DialogFontLineHeight(), 2 * line8, 3);
    // Freeing the font list takes the dialog font from the layer.
    DialogFontsFree();
    EXPECT_EQ(0, DialogFontCurrent(face));
    EXPECT_STREQ("", face);
    DialogFontSetPreference(nullptr);
}

TEST(DialogFont, WithoutAPreferenceTheSystemFontUnderAnInstalledFace) {
    DrawTestWindow win(16, 16);
    ASSERT_TRUE(win.ok);
    ASSERT_TRUE(FontListInit());
    DialogFontSetPreference(nullptr);
    ASSERT_TRUE(DialogFontInit());
    char face[32];
    std::int32_t size = DialogFontCurrent(face);
    EXPECT_GT(size, 0);
    EXPECT_LT(size, 30);
    EXPECT_TRUE(FontIsInstalled(face)) << face;  // not the missing classic face
    EXPECT_GT(FontAvgCharWidth(), 0);
    DialogFontsFree();
}

}  // namespace
