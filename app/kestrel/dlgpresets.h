#pragma once
// Presets of the program's own dialogs, set by Alter OrvaneDialog: for a
// dialog, by its number, controls to disable, to hide or to give a value when
// it opens. The table lives for the run; the dialogs apply it as they open.
#include <cstdint>
#include <vector>

#include "core/types.h"
#include "values/value.h"

enum : std::int16_t { kPresetDisable = 1, kPresetHide = 2, kPresetValue = 4 };

struct DlgPresetControl {
    std::int32_t control = 0;
    std::int16_t flags = 0;
    ValueCell value{};  // owned when flags has kPresetValue
};

struct DlgPresetDialog {
    std::int32_t dialog = 0;
    std::vector<DlgPresetControl> controls;  // in the order first given
};

// Records one clause (dialog 0 is ignored); a value is deep-copied and a
// second value replaces the first.
Flag16 DlgRulesAdd(std::int32_t dialog, std::int32_t control, std::int16_t flag, const ValueCell* value);
// Removes every preset of the dialog.
void DlgRulesRemove(std::int32_t dialog);
// The presets of a dialog, or null.
const DlgPresetDialog* DlgRulesFind(std::int32_t dialog);
Flag16 DlgRulesEmpty();
void DlgRulesClear();

// While a custom control of a dialog is given its preset value, the value
// (the style dialogs take it instead of showing themselves): 1 and the value.
Flag16 DlgCurrentPreset(const ValueCell** value);
// The value being applied (null when none).
void DlgPresetSetCurrent(const ValueCell* value);

// Alter OrvaneDialog n { Default | Control m clause[, clause...] ... }, entered on "orvanedialog".
Flag16 AlterDialogStmt();
