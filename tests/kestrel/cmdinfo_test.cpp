// CommandInfo slots and Set Command Info.
#include "kestrel/cmdinfo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "kestrel_lib/hooks.h"
#include "tests/kestrel/kestrel_test_util.h"
#include "values/value.h"

namespace {
// Reads one slot as text so that a test can compare it in a single expression. A slot that cannot
// be read gives "<unset>", and the cell filled by a successful read is freed before the text is
// returned.
std::string SlotText(int slot) {
    ValueCell c;
    if (!GetCommandInfo(&c, slot)) return "<unset>";
    char text[128];
    ValueToPlainText(&c, text, sizeof text, -1);
    FreeValue(&c);
    return text;
}
int gConversions = 0;
// The two offsets differ so that swapped coordinates would show, and the counter reveals a point
// that is converted twice.
void Shift(double* x, double* y) {
    ++gConversions;
    *x += 100;
    *y += 200;
}
}  // namespace

TEST(CommandInfo, CallbackTextOfSlotsOneToFifteen) {
    ClearCommandInfo();
    char text[256];
    CommandInfoToText(text, sizeof text);
    EXPECT_STREQ(text, "");
    SetCommandInfo(1, kValInteger, 7);
    SetCommandInfo(3, kValString, "abc");
    CommandInfoToText(text, sizeof text);
    // Slot 2 is unset but keeps its place as an empty field, while nothing is written for the
    // unset slots after 3.
    EXPECT_STREQ(text, "7,,abc");
    ClearCommandInfo();
}

TEST(CommandInfo, ClearKeepsSlotThousand) {
    SetCommandInfo(1000, kValInteger, 5);
    SetCommandInfo(4, kValInteger, 6);
    ClearCommandInfo();
    EXPECT_EQ(SlotText(1000), "5");
    EXPECT_EQ(SlotText(4), "<unset>");
    EXPECT_EQ(SlotText(0), "<unset>");
    EXPECT_EQ(SlotText(32), "<unset>");
    ClearCommandInfoSlot(1000);
    EXPECT_EQ(SlotText(1000), "<unset>");
}

TEST(CommandInfo, PendingPointsAreConvertedOnce) {
    ClearCommandInfo();
    gConversions = 0;
    CommandInfoSetPendingPoints(2, 1, 2, 3, 4, Shift);
    // The points (1, 2) and (3, 4) land in slots 1, 2 and 5, 6: 1 + 100 = 101, 2 + 200 = 202, 3 +
    // 100 = 103, 4 + 200 = 204.
    EXPECT_EQ(SlotText(1), "101");
    EXPECT_EQ(SlotText(2), "202");
    EXPECT_EQ(SlotText(5), "103");
    EXPECT_EQ(SlotText(6), "204");
    // One call for each point: reading four slots must not convert again.
    EXPECT_EQ(gConversions, 2);
    EXPECT_EQ(CommandInfoPendingMode(), 0);
    ClearCommandInfo();
}

TEST(CommandInfo, SetCommandInfoStatement) {
    QueuedErrors q;
    ClearCommandInfo();
    EXPECT_EQ(RunStatements("Set Command Info 2 To \"two\", 31 To 1 + 1", 0, 0, nullptr), 1)
        << OrvTestQueuedIds();
    EXPECT_EQ(SlotText(2), "two");
    EXPECT_EQ(SlotText(31), "2");
    // 31 was accepted above, so 0 and 32 are the nearest numbers outside the accepted range.
    EXPECT_EQ(RunStatements("Set Command Info 0 To 5", 0, 0, nullptr), 0);
    EXPECT_EQ(OrvTestQueuedIds(), "975");
    EXPECT_EQ(RunStatements("Set Command Info 32 To 5", 0, 0, nullptr), 0);
    EXPECT_EQ(OrvTestQueuedIds(), "975");
    ClearCommandInfo();
}

// The function library reads the slots through the hook the interpreter fills at start-up.
TEST(CommandInfoHook, LibraryReadsTheSlots) {
    ClearCommandInfo();
    SetCommandInfo(5, kValInteger, 42);
    ValueCell v{};
    ASSERT_TRUE(KestrelLibCommandInfo(&v, 5));
    std::int32_t n = 0;
    ASSERT_TRUE(ValueToInt(&v, &n));
    EXPECT_EQ(n, 42);
    FreeValue(&v);
    ValueCell unset{};
    EXPECT_FALSE(KestrelLibCommandInfo(&unset, 6));
    FreeValue(&unset);
    ClearCommandInfo();
}
