// Choice lists and the window option dialogs.
#include "frame/choicelist.h"

#include <new>
#include <string>

#include "core/messages.h"
#include "dialogs/dlgdef.h"
#include "dialogs/dlghelp.h"
#include "dialogs/dlgrun.h"
#include "frame/dlgtext.h"
#include "frame/help.h"
#include "frame/winprint.h"
#include "frame/winreg.h"
#include "pwlwin/src/pwl_ctl.h"
#include "pwlwin/src/pwl_window.h"
#include "res/msgids.h"

namespace {

constexpr std::uint32_t kChoiceListEvents = 0x48023;

// Lives on the stack of WinOptsRun and reaches the event routine through the window's data
// pointer. The block is a working copy: controls change only this copy, and OK alone writes it
// back to the window.
struct WinOptsData {
    PwlWindow* window;
    int kind;
    int type;  // the option block: 3 export, 2 printing
    WinOptionBlock block{};
    ChoiceList choice{};
    Flag16 result = 0;
};

void WinOptsCheck(PwlWindow* w, int id, int on) {
    if (PwlWindow* c = pwl_ctl_get(w, id)) pwl_ctl_set_checked(c, on ? 1 : 0);
}

// Any non-zero word becomes 0, so after a flip the word is 0 or 1.
void WinOptsFlip(std::int16_t* word) {
    *word = *word ? 0 : 1;
}

// Export options: checks 4, 5, 6, 7 show words 3, 6, 5, 0; list 8 word 1.
void WinOptsShow3(PwlWindow* w, WinOptsData* d) {
    WinOptsCheck(w, 4, d->block.w[3]);
    WinOptsCheck(w, 5, d->block.w[6]);
    WinOptsCheck(w, 6, d->block.w[5]);
    WinOptsCheck(w, 7, d->block.w[0]);
}

// Printing options: radio 4 or 5 word 2; checks 6, 7, 8, 9, 11 words 3, 6, 5, 0, 7; list 10 word 1.
void WinOptsShow2(PwlWindow* w, WinOptsData* d) {
    // Only the value 2 selects radio 5; anything else, 0 included, shows as radio 4.
    DlgCheckRadio(w, d->block.w[2] == 2 ? 5 : 4, 4, 5);
    WinOptsCheck(w, 6, d->block.w[3]);
    WinOptsCheck(w, 7, d->block.w[6]);
    WinOptsCheck(w, 8, d->block.w[5]);
    WinOptsCheck(w, 9, d->block.w[0]);
    WinOptsCheck(w, 11, d->block.w[7]);
}

// Serves both forms, telling them apart by the block type. Handlers change words of the block and
// leave the controls alone; events that do not end the dialog fall through to the bottom, where
// the checks are set again from the block.
std::int32_t WinOptsEvent(PwlWindow* w, PwlEvent* e) {
    auto* d = reinterpret_cast<WinOptsData*>(pwl_win_get_data(w));
    if (!d) return 1;
    bool exportForm = d->type == 3;
    // The list has its own id in each form, since 8 is a check box among the printing options.
    int listId = exportForm ? 8 : 10;
    if (e->kind == kPwlEvCreate) {
        // The block must be read first, because its word 1 decides which row the list starts on.
        WinOptionBlockGet(d->window, d->type, &d->block);
        ChoiceListInit(&d->choice, w, listId);
        ChoiceListFill(&d->choice, d->block.w[1]);
        // A layout window cannot change word 3, so the check showing it is disabled: id 4 in the
        // export form, id 6 in the printing form.
        if (d->kind == kWinKindLayout)
            if (PwlWindow* c = pwl_ctl_get(w, exportForm ? 4 : 6)) pwl_win_enable(c, 0);
    } else if (e->kind == kPwlEvDestroy) {
        // The item table is freed here, not in the OK, Cancel and close branches, which merely
        // destroy the window.
        ChoiceListFree(&d->choice);
        return 1;
    } else if (e->kind == kPwlEvClose) {
        // Closing counts as Cancel: the result stays 0 and the edited block is dropped.
        pwl_win_destroy(w);
        return 1;
    } else if (e->kind == kPwlEvControl) {
        int id = e->control.id;
        std::int16_t* b = d->block.w;
        if (id == listId) {
            // The chosen row has to be taken over first, as ChoiceListValue answers from the
            // stored index and not from the control.
            ChoiceListTrack(&d->choice);
            b[1] = ChoiceListValue(&d->choice);
        } else if (id == 1) {
            // The result is the answer of the store itself, so pressing OK gives 0 when the store
            // does.
            d->result = WinOptionBlockSet(d->window, d->type, &d->block);
            pwl_win_destroy(w);
            return 1;
        } else if (id == 2) {
            pwl_win_destroy(w);
            return 1;
        } else if (id == 99) {
            ShowHelpTopic(1, exportForm ? 5012 : 1744);
        } else if (exportForm) {
            if (id == 4) WinOptsFlip(&b[3]);
            if (id == 5) WinOptsFlip(&b[6]);
            if (id == 6) WinOptsFlip(&b[5]);
            if (id == 7) WinOptsFlip(&b[0]);
        } else {
            if (id == 4) b[2] = 1;
            if (id == 5) b[2] = 2;
            if (id == 6) WinOptsFlip(&b[3]);
            if (id == 7) WinOptsFlip(&b[6]);
            if (id == 8) WinOptsFlip(&b[5]);
            if (id == 9) WinOptsFlip(&b[0]);
            if (id == 11) WinOptsFlip(&b[7]);
        }
    }
    if (pwl_win_is_valid(w)) exportForm ? WinOptsShow3(w, d) : WinOptsShow2(w, d);
    return 1;
}

// Type 3 runs the export form, other types the printing form. Gives 0 for a null window, when
// RunNumberedDialog answers 0, or when the dialog is left without OK.
Flag16 WinOptsRun(PwlWindow* window, int type) {
    if (!window) return 0;
    WinOptsData d;
    d.window = window;
    d.kind = 0;
    d.type = type;
    std::int32_t kind = 0;
    GetWindowKind(window, &kind, nullptr);
    d.kind = kind;
    // The control tables are built from raw pointers into these strings, so the strings must stay
    // alive until the dialog has returned.
    std::string cancel = LoadResString(kStrCancel);
    std::string s[] = {LoadResString(kStrOptTrueColour),
                       LoadResString(kStrOptBorder),
                       LoadResString(kStrOptTransparentRaster),
                       LoadResString(kStrOptTransparentVector),
                       LoadResString(kStrOptDither),
                       LoadResString(kStrOptUseDevice),
                       LoadResString(kStrOptUseEmf),
                       LoadResString(kStrOptScalePatterns),
                       LoadResString(kStrExportOptionsTitle),
                       LoadResString(kStrPrintOptionsTitle)};
    // The first entry is the dialog itself and the empty one ends the table. Numbers run top,
    // left, bottom, right, then the id after the text; the ids must agree with WinOptsEvent and
    // WinOptsShow3.
    const PwlControlDef exportDefs[] = {
        DialogDef(kPwlTypeModal, 40, 40, 150, 240, s[8].c_str(), 0),
        DialogDef(kPwlCtlCheckBox, 6, 8, 16, 190, s[1].c_str(), 4),
        DialogDef(kPwlCtlCheckBox, 20, 8, 30, 190, s[3].c_str(), 5),
        DialogDef(kPwlCtlCheckBox, 34, 8, 44, 190, s[2].c_str(), 6),
        DialogDef(kPwlCtlCheckBox, 48, 8, 58, 190, s[0].c_str(), 7),
        DialogDef(kPwlCtlText, 64, 8, 74, 70, s[4].c_str(), 12),
        DialogDef(kPwlCtlListButton, 62, 74, 110, 190, nullptr, 8),
        DialogDef(kPwlCtlPushButton, 86, 8, 100, 58, "OK", 1, kPwlCtlDefault),
        DialogDef(kPwlCtlPushButton, 86, 64, 100, 114, cancel.c_str(), 2),
        DialogDef(kPwlCtlPushButton, 86, 120, 100, 170, "Help", 99),
        PwlControlDef{},
    };
    // The ids differ from the export form beyond the radios: the check for word 3 is 6 here and 4
    // there.
    const PwlControlDef printDefs[] = {
        DialogDef(kPwlTypeModal, 40, 40, 190, 240, s[9].c_str(), 0),
        DialogDef(kPwlCtlRadio, 6, 8, 16, 190, s[5].c_str(), 4),
        DialogDef(kPwlCtlRadio, 20, 8, 30, 190, s[6].c_str(), 5, kPwlCtlRadioGroupEnd),
        DialogDef(kPwlCtlCheckBox, 34, 8, 44, 190, s[1].c_str(), 6),
        DialogDef(kPwlCtlCheckBox, 48, 8, 58, 190, s[3].c_str(), 7),
        DialogDef(kPwlCtlCheckBox, 62, 8, 72, 190, s[2].c_str(), 8),
        DialogDef(kPwlCtlCheckBox, 76, 8, 86, 190, s[0].c_str(), 9),
        DialogDef(kPwlCtlCheckBox, 90, 8, 100, 190, s[7].c_str(), 11),
        DialogDef(kPwlCtlText, 106, 8, 116, 70, s[4].c_str(), 12),
        DialogDef(kPwlCtlListButton, 104, 74, 150, 190, nullptr, 10),
        DialogDef(kPwlCtlPushButton, 126, 8, 140, 58, "OK", 1, kPwlCtlDefault),
        DialogDef(kPwlCtlPushButton, 126, 64, 140, 114, cancel.c_str(), 2),
        DialogDef(kPwlCtlPushButton, 126, 120, 140, 170, "Help", 99),
        PwlControlDef{},
    };
    if (!RunNumberedDialog(type == 3 ? 5012 : 1744, type == 3 ? exportDefs : printDefs, kChoiceListEvents,
                           type == 3 ? WinOptions3DialogProc : WinOptions2DialogProc,
                           reinterpret_cast<PwlAttrValue>(&d)))
        return 0;
    return d.result;
}

}  // namespace

// Has the same body as WinOptions2DialogProc; the form follows from the type in the dialog's data,
// not from which routine is installed.
std::int32_t WinOptions3DialogProc(PwlWindow* dialog, PwlEvent* event) {
    return WinOptsEvent(dialog, event);
}

std::int32_t WinOptions2DialogProc(PwlWindow* dialog, PwlEvent* event) {
    return WinOptsEvent(dialog, event);
}

Flag16 ChoiceItemsBuild(ChoiceItems* table) {
    if (!table) return 0;
    // No item has the value 0, which leaves 0 free as the "nothing chosen" answer of
    // ChoiceListValue.
    table->items = {{kStrChoiceFirst, 1}, {kStrChoiceSecond, 2}};
    return 1;
}

// Overwrites the items pointer without freeing it, so a list that was filled must go through
// ChoiceListFree before it is set up again.
void ChoiceListInit(ChoiceList* list, PwlWindow* dialog, int control) {
    if (!list) return;
    list->dialog = dialog;
    list->control = control;
    list->items = nullptr;
    list->index = 0;
}

// The new table is complete before the old one is deleted, so a failed allocation leaves the list
// as it was. A value of 2 selects row 1; a value not in the table, such as 0, selects row 0.
Flag16 ChoiceListFill(ChoiceList* list, std::int16_t value) {
    if (!list) return 0;
    auto* table = new (std::nothrow) ChoiceItems;
    if (!table || !ChoiceItemsBuild(table)) {
        delete table;
        return 0;
    }
    delete list->items;
    list->items = table;
    std::vector<std::string> texts;
    int selected = 0;
    for (std::size_t i = 0; i < table->items.size(); ++i) {
        texts.push_back(LoadResString(table->items[i].text));
        if (table->items[i].value == value) selected = static_cast<int>(i);
    }
    // The rows must be in the control before DlgListChoose can pick one.
    CtlComboSetItems(list->dialog, list->control, texts, 0);
    list->index = selected;
    DlgListChoose(list->dialog, list->control, selected);
    return 1;
}

void ChoiceListTrack(ChoiceList* list) {
    if (!list) return;
    int chosen = DlgListChosenIndex(list->dialog, list->control);
    // A negative index means no row is chosen, and the earlier choice is kept.
    if (chosen >= 0) list->index = chosen;
}

std::int16_t ChoiceListValue(const ChoiceList* list) {
    if (!list || !list->items || list->index < 0 ||
        list->index >= static_cast<int>(list->items->items.size()))
        return 0;
    return list->items->items[static_cast<std::size_t>(list->index)].value;
}

void ChoiceListFree(ChoiceList* list) {
    if (!list) return;
    delete list->items;
    // Clearing the pointer lets the list be freed again or refilled without deleting the table
    // twice.
    list->items = nullptr;
}

Flag16 WinOptions3Dialog(PwlWindow* window) {
    return WinOptsRun(window, 3);
}

Flag16 WinOptions2Dialog(PwlWindow* window) {
    return WinOptsRun(window, 2);
}
