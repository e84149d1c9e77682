// Alter OrvaneDialog: the presets that disable, hide or fill controls of the
// program's own dialogs, kept for the run by dialog number.
#include "kestrel/dlgpresets.h"

#include <gtest/gtest.h>

#include "core/errors.h"
#include "kestrel/runtext.h"

namespace {

// Runs Alter OrvaneDialog statements as text and reads back the rules they leave, one entry per
// dialog holding one entry per control. Rules and queued errors outlive the statement that made
// them, so the fixture clears both before and after each test. Without that, dialog 6100, which
// three of the tests use, would still carry another test's controls.
struct Presets : ::testing::Test {
    void SetUp() override {
        DlgRulesClear();
        ErrClear();
    }
    void TearDown() override {
        DlgRulesClear();
        ErrClear();
    }
};

TEST_F(Presets, DisableAndHideAddTwoRulesForOneControl) {
    ASSERT_TRUE(ExecStatementText("Alter OrvaneDialog 6100 Control 5 Disable, Hide", 0));
    const DlgPresetDialog* d = DlgRulesFind(6100);
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(d->controls.size(), 1u);
    EXPECT_EQ(d->controls[0].control, 5);
    // The two settings share one entry, with both bits set in its flags.
    EXPECT_EQ(d->controls[0].flags, kPresetDisable | kPresetHide);
}

TEST_F(Presets, ValuesAreKeptAndASecondReplacesTheFirst) {
    ASSERT_TRUE(ExecStatementText("Alter OrvaneDialog 6100 Control 9 Value \"Pop\" Control 13 Value 0", 0));
    ASSERT_TRUE(ExecStatementText("Alter OrvaneDialog 6100 Control 9 Value \"Pop * 2\"", 0));
    const DlgPresetDialog* d = DlgRulesFind(6100);
    ASSERT_NE(d, nullptr);
    // The second statement for control 9 reuses its entry: the count stays 2, not 3, and 9 keeps
    // its place before 13.
    ASSERT_EQ(d->controls.size(), 2u);
    EXPECT_EQ(d->controls[0].control, 9);
    EXPECT_EQ(d->controls[0].flags, kPresetValue);
    EXPECT_EQ(d->controls[0].value.type, kValString);
    EXPECT_EQ(d->controls[1].control, 13);
}

TEST_F(Presets, DefaultDropsTheDialogsPresets) {
    ASSERT_TRUE(ExecStatementText("Alter OrvaneDialog 1870 Control 4 Disable", 0));
    ASSERT_TRUE(ExecStatementText("Alter OrvaneDialog 3570 Control 4 Hide", 0));
    ASSERT_TRUE(ExecStatementText("Alter OrvaneDialog 1870 Default", 0));
    EXPECT_EQ(DlgRulesFind(1870), nullptr);
    EXPECT_NE(DlgRulesFind(3570), nullptr);
    EXPECT_FALSE(DlgRulesEmpty());
}

TEST_F(Presets, AFailingClauseKeepsTheRulesBeforeIt) {
    EXPECT_FALSE(ExecStatementText("Alter OrvaneDialog 6100 Control 5 Disable Control 6 Shrink", 0));
    const DlgPresetDialog* d = DlgRulesFind(6100);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->controls[0].control, 5);
    ErrClear();
    EXPECT_FALSE(ExecStatementText("Alter OrvaneDialog 6100 Disable", 0));  // no Control
}

}  // namespace
