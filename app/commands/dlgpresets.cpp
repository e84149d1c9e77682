// Dialog presets applied to the dialogs of the window layer.
#include "commands/dlgpresets.h"

#include <string>

#include "commands/dlgvalues.h"
#include "dialogs/dlgrun.h"
#include "dialogs/hooks.h"
#include "kestrel/dlgpresets.h"
#include "pwlwin/src/pwl_ctl.h"
#include "pwlwin/src/pwl_window.h"
#include "values/value.h"

namespace {

// Applies the presets stored for a numbered dialog much as a user would: a value is written into
// its control, or the control event of a click is sent, or both. DlgRulesApply works on its own
// copy of the presets in two passes, values first and then hiding and disabling, so that a handler
// run by a value cannot bring back a control meant to end hidden. gApplying stays set for the
// whole run and turns nested calls away, since the events sent here may lead to the presets being
// applied again. DlgPresetsInstall connects this to the dialog layer through its hooks.
bool gApplying = false;

std::string ValueText(const ValueCell& v) {
    char buffer[512] = {};
    ValueToPlainText(&v, buffer, sizeof buffer, -1);
    return buffer;
}

// Leaves *n untouched when it gives false. Decimals and floats lose their fraction toward zero, so
// 2.9 becomes 2 and picks the second row of a list.
bool Numeric(const ValueCell& v, std::int32_t* n) {
    switch (v.type) {
        case kValDecimal:
        case kValFloat:
            *n = static_cast<std::int32_t>(v.num);
            return true;
        case kValInteger:
            *n = v.lng;
            return true;
        case kValSmallInt:
            *n = v.shrt;
            return true;
        default:
            return false;
    }
}

// Calls the dialog's callback entry directly instead of queueing an event. What the handler does,
// closing the dialog included, can thus have happened on return, which is why DlgRulesApply tests
// the dialog again after each value.
void SendControlEvent(PwlWindow* dialog, std::int32_t id) {
    PwlEvent e{};
    e.kind = kPwlEvControl;
    e.control.id = static_cast<std::int16_t>(id);
    DlgCallbackTrampoline(dialog, &e);
}

void ApplyValue(PwlWindow* dialog, PwlWindow* control, const DlgPresetControl& c) {
    int type = pwl_win_get_type(control);
    switch (type) {
        case kPwlCtlPushButton:
            // A preset sets the caption alone; a control event here would count as pressing the
            // button.
            pwl_win_set_title(control, ValueText(c.value).c_str());
            break;
        case kPwlCtlEdit:
        case kPwlCtlListEdit:
        case kPwlCtlText:
        case kPwlCtlTreeView:
            pwl_win_set_title(control, ValueText(c.value).c_str());
            SendControlEvent(dialog, c.control);
            break;
        case kPwlCtlRadio:
            // The value is not looked at: having one is enough to choose this radio button.
            SendControlEvent(dialog, c.control);
            break;
        case kPwlCtlCheckBox:
            // Both sides are reduced to 0 or 1 before comparing. The event is sent when they
            // differ, so a box that already agrees is not toggled away from its preset.
            if ((pwl_ctl_is_checked(control) ? 1 : 0) != (ValueToLogical(&c.value) ? 1 : 0))
                SendControlEvent(dialog, c.control);
            break;
        case kPwlCtlListBox: {
            std::int32_t n = 0;
            // Preset numbers count from 1 and rows from 0: 3 selects row 2. A value that is no
            // number, or lies outside the list, leaves the selection alone.
            if (!Numeric(c.value, &n) || n < 1 || n > pwl_list_count(control)) break;
            // Rows selected earlier are cleared first, as a list box may hold several at once.
            for (int i = 0; i < pwl_list_count(control); ++i)
                if (pwl_list_is_selected(control, i)) pwl_list_select(control, i, 0);
            pwl_list_select(control, n - 1, 1);
            break;
        }
        case kPwlCtlListButton:
        case kPwlCtlListView: {
            std::int32_t n = 0;
            if (!Numeric(c.value, &n) || n < 1 || n > pwl_list_count(control)) break;
            pwl_list_select(control, n - 1, 1);
            SendControlEvent(dialog, c.control);
            break;
        }
        case 25:
            // A picker's dialog takes the value instead of opening.
            DlgPresetSetCurrent(&c.value);
            SendControlEvent(dialog, c.control);
            // Cleared at once, so that a picker opened later does not take this value and no
            // pointer stays behind to a cell DlgRulesApply is about to free.
            DlgPresetSetCurrent(nullptr);
            break;
        default:
            break;
    }
}

}  // namespace

void DlgRulesApply(PwlWindow* dialog, std::int32_t number, int all) {
    if (DlgRulesEmpty() || gApplying || !pwl_win_is_valid(dialog)) return;
    const DlgPresetDialog* d = DlgRulesFind(number);
    if (!d) return;
    gApplying = true;
    // A copy: the events the values send may run statements that change the table.
    DlgPresetDialog presets;
    presets.dialog = d->dialog;
    for (const DlgPresetControl& c : d->controls) {
        DlgPresetControl copy{c.control, c.flags, ValueCell{}};
        // A value that cannot be copied loses its flag, which keeps it from being applied and from
        // being freed below; its hide and disable flags still count.
        if ((c.flags & kPresetValue) && !CopyValue(&copy.value, &c.value)) copy.flags &= ~kPresetValue;
        presets.controls.push_back(copy);
    }
    for (const DlgPresetControl& c : presets.controls) {
        PwlWindow* control = pwl_ctl_get(dialog, c.control);
        if (!control || !(c.flags & kPresetValue)) continue;
        if (all || (c.flags & (kPresetDisable | kPresetHide))) ApplyValue(dialog, control, c);
        // A handler may have closed the dialog. Leaving the loop, not the function, still lets the
        // copies be freed and gApplying be reset.
        if (!pwl_win_is_valid(dialog)) break;
    }
    for (const DlgPresetControl& c : presets.controls) {
        PwlWindow* control = pwl_win_is_valid(dialog) ? pwl_ctl_get(dialog, c.control) : nullptr;
        // Hiding is tested first and loses nothing when both flags are set, because DlgShowControl
        // disables the control too.
        if (control && (c.flags & kPresetHide)) {
            DlgShowControl(dialog, c.control, 0);
        } else if (control && (c.flags & kPresetDisable)) {
            pwl_win_enable(control, 0);
        }
    }
    for (DlgPresetControl& c : presets.controls)
        if (c.flags & kPresetValue) FreeValue(&c.value);
    gApplying = false;
}

void DlgPresetsInstall(int install) {
    DialogsHooks h = DialogsGetHooks();
    // The hooks are read, changed in this one field and written back, so those set by others
    // survive.
    h.dialogRulesApply = install ? DlgRulesApply : nullptr;
    DialogsSetHooks(&h);
}
