// The dialog presets and their statement.
#include "kestrel/dlgpresets.h"

#include "core/errors.h"
#include "kestrel/clauses.h"
#include "kestrel/expr.h"
#include "kestrel/kwids.h"
#include "kestrel/lexer.h"
#include "res/msgids.h"

namespace {

// Keeps a table of preset controls per dialog, filled by AlterDialogStmt through DlgRulesAdd and
// read through DlgRulesFind. The table owns a deep copy of each preset value, and the copy is
// freed when it is replaced, when its dialog is removed or when the table is cleared. Separately,
// this pointer lends out the value being applied: DlgPresetSetCurrent sets it without copying, so
// the value must outlive its use and be reset to null afterwards.
const ValueCell* gPresetBeingApplied = nullptr;

std::vector<DlgPresetDialog>& Table() {
    static std::vector<DlgPresetDialog> table;
    return table;
}

DlgPresetDialog* Find(std::int32_t dialog) {
    for (DlgPresetDialog& d : Table())
        if (d.dialog == dialog) return &d;
    return nullptr;
}

// Frees the value only while its flag is set. The flag stays as it was, so a caller that keeps the
// entry must correct it.
void Release(DlgPresetControl* c) {
    if (c->flags & kPresetValue) FreeValue(&c->value);
    c->value = ValueCell{};
}

}  // namespace

Flag16 DlgCurrentPreset(const ValueCell** value) {
    if (!gPresetBeingApplied) return 0;
    if (value) *value = gPresetBeingApplied;
    return 1;
}

void DlgPresetSetCurrent(const ValueCell* value) {
    gPresetBeingApplied = value;
}

Flag16 DlgRulesAdd(std::int32_t dialog, std::int32_t control, std::int16_t flag, const ValueCell* value) {
    if (dialog == 0) return 0;
    ValueCell copy{};
    // Copying before the table is touched means that a failed copy leaves the old preset whole.
    if (flag == kPresetValue && value && !CopyValue(&copy, value)) return 0;
    DlgPresetDialog* d = Find(dialog);
    if (!d) {
        Table().push_back(DlgPresetDialog{dialog, {}});
        d = &Table().back();
    }
    DlgPresetControl* c = nullptr;
    for (DlgPresetControl& each : d->controls)
        if (each.control == control) c = &each;
    if (!c) {
        d->controls.push_back(DlgPresetControl{control, 0, ValueCell{}});
        c = &d->controls.back();
    }
    if (flag == kPresetValue) Release(c);
    c->flags = static_cast<std::int16_t>(c->flags | flag);
    if (flag == kPresetValue) {
        // The copy's ownership passes to the entry. With a null value the old one is already
        // released, so its flag must go too: flags 5 become 1, and the control keeps its other
        // presets.
        if (value)
            c->value = copy;
        else
            c->flags = static_cast<std::int16_t>(c->flags & ~kPresetValue);
    }
    return 1;
}

void DlgRulesRemove(std::int32_t dialog) {
    auto& table = Table();
    for (auto it = table.begin(); it != table.end(); ++it) {
        if (it->dialog != dialog) continue;
        for (DlgPresetControl& c : it->controls) Release(&c);
        // DlgRulesAdd keeps one entry per dialog, so the search can stop here, and it must,
        // because erasing invalidates the iterator.
        table.erase(it);
        return;
    }
}

// The pointer goes straight into the table, so adding or removing a dialog can invalidate it.
const DlgPresetDialog* DlgRulesFind(std::int32_t dialog) {
    return Find(dialog);
}

Flag16 DlgRulesEmpty() {
    return Table().empty() ? 1 : 0;
}

void DlgRulesClear() {
    for (DlgPresetDialog& d : Table())
        for (DlgPresetControl& c : d.controls) Release(&c);
    Table().clear();
}

// Each clause is recorded as soon as it is read, so a syntax error further on leaves the earlier
// clauses in force.
Flag16 AlterDialogStmt() {
    std::int32_t dialog = 0;
    if (!ParseIntExpr(&dialog)) return 0;
    if (TestKeyword(kKwDefault)) {
        AdvanceToken();
        DlgRulesRemove(dialog);
        return 1;
    }
    if (!TestKeyword(kKwControl)) {
        ReportError(kSevError, kMsgSyntax, "Alter OrvaneDialog");
        return 0;
    }
    while (TestKeyword(kKwControl)) {
        AdvanceToken();
        std::int32_t control = 0;
        if (!ParseIntExpr(&control)) return 0;
        for (;;) {
            if (TestKeyword(kKwDisable)) {
                AdvanceToken();
                DlgRulesAdd(dialog, control, kPresetDisable, nullptr);
            } else if (TestKeyword(kKwHide)) {
                AdvanceToken();
                DlgRulesAdd(dialog, control, kPresetHide, nullptr);
            } else if (TestKeyword(kKwValue)) {
                AdvanceToken();
                ValueCell value{};
                if (!EvaluateExpressionText(&value, 0)) return 0;
                DlgRulesAdd(dialog, control, kPresetValue, &value);
                // The table holds its own copy, so the evaluated value is still owned here.
                FreeValue(&value);
            } else {
                ReportError(kSevError, kMsgSyntax, "Alter OrvaneDialog");
                return 0;
            }
            if (!TestKeyword(kKwComma)) break;
            AdvanceToken();
        }
    }
    return 1;
}
