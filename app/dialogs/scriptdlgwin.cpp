// Script-defined dialogs over the window layer's dialogs.
#include "dialogs/scriptdlgwin.h"

#include <deque>
#include <string>
#include <vector>

#include "dialogs/dlgdef.h"
#include "dialogs/dlgrun.h"
#include "dialogs/styledlg.h"
#include "geometry/styleclause.h"
#include "geometry/styles.h"
#include "kestrel/scriptdlg.h"
#include "pwlwin/src/pwl_ctl.h"
#include "pwlwin/src/pwl_window.h"

namespace {

// Native ids: the OK button takes 1 and the Cancel button 2, so that Enter and
// Escape reach them; every other control (and each radio item) one from 100 on.
constexpr int kFirstId = 100;

// Ties one native control back to its script control. A radio group has one entry per item, other
// controls one each: for an OK button, a radio group of three and a check box the ids are 1, then
// 100 to 102, then 103, with control indexes 0, 1, 1, 1 and 2.
struct NativeItem {
    int id;
    int control;  // index into the dialog's controls
    int item;     // radio item from 0; 0 otherwise
};

// State of one dialog run, reached by the handler through the window's data. It lives on the stack
// of FrameRunScriptDialog and borrows the dialog; items is complete before the window opens, so
// pointers into it stay good.
struct Running {
    ScriptDialog* dialog;
    std::vector<NativeItem> items;
    // Kept alive while the definitions point at them; a deque never moves its strings.
    std::deque<std::string> titles;
};

bool IsPicker(int kind) {
    // Holds only as long as the picker kinds follow one another in the enumeration from pen to
    // font.
    return kind >= kCtlPenPicker && kind <= kCtlFontPicker;
}

// A picker's sample: its style in the clause notation, "(1,2,0)" for a pen.
std::string PickerCaption(const ScriptControl& c) {
    char text[kStyleClauseSize] = "";
    switch (c.style.type) {
        case kValPen: {
            PenStyle pen{};
            if (GetPenOfValue(&c.style, &pen)) PenClauseText(pen, text, sizeof text);
            break;
        }
        case kValBrush: {
            BrushStyle brush{};
            if (GetBrushOfValue(&c.style, &brush)) BrushClauseText(brush, text, sizeof text);
            break;
        }
        case kValSymbol: {
            SymbolStyle symbol{};
            if (GetSymbolOfValue(&c.style, &symbol)) SymbolClauseText(symbol, text, sizeof text);
            break;
        }
        case kValFont: {
            FontStyle font{};
            if (GetFontOfValue(&c.style, &font)) FontClauseText(font, text, sizeof text);
            break;
        }
        default:
            break;
    }
    std::string caption = text;
    // Cuts what precedes the first parenthesis; text without one stays whole, and a style that
    // yields no text gives an empty caption.
    std::size_t open = caption.find('(');
    if (open != std::string::npos) caption.erase(0, open);
    while (!caption.empty() && caption.back() == ' ') caption.pop_back();
    return caption;
}

// The picker's style dialog over its style; 1 when the user took a new style.
Flag16 EditPickerStyle(ScriptControl* c) {
    // The new value is built apart from the control's, so a cancelled dialog or a failed
    // conversion leaves the old style in place.
    ValueCell made{};
    Flag16 ok = 0;
    switch (c->kind) {
        case kCtlPenPicker: {
            PenStyle pen{};
            if (!GetPenOfValue(&c->style, &pen) || !StyleDlgPen(&pen)) return 0;
            ok = MakePenValue(&made, pen.width, pen.pattern, static_cast<std::int32_t>(pen.colour));
            break;
        }
        case kCtlBrushPicker: {
            BrushStyle brush{};
            if (!GetBrushOfValue(&c->style, &brush) || !StyleDlgBrush(&brush)) return 0;
            // A transparent brush passes -1 in place of its background colour.
            ok = MakeBrushValue(&made, brush.pattern, static_cast<std::int32_t>(brush.foreColour),
                                brush.transparent ? -1 : static_cast<std::int32_t>(brush.backColour));
            break;
        }
        case kCtlSymbolPicker: {
            SymbolStyle symbol{};
            if (!GetSymbolOfValue(&c->style, &symbol) || !StyleDlgSymbol(&symbol)) return 0;
            ok = MakeSymbolValue(&symbol, &made);
            break;
        }
        case kCtlFontPicker: {
            FontStyle font{};
            if (!GetFontOfValue(&c->style, &font) || !FontStyleDialog(&font, &font)) return 0;
            ok = MakeFontValue(&font, &made);
            break;
        }
        default:
            return 0;
    }
    if (!ok) {
        FreeValue(&made);
        return 0;
    }
    // The old style is released before it is overwritten. The control then owns what made holds,
    // so made must not be freed as well.
    FreeValue(&c->style);
    c->style = made;
    return 1;
}

std::vector<std::string> SplitItems(const ScriptControl& c) {
    std::vector<std::string> out;
    std::string all = ScriptControlItems(c);
    int n = DialogItemCount(all.c_str());
    for (int i = 1; i <= n; ++i) {
        char text[256];
        // An item that cannot be read becomes an empty string, so later items keep their
        // positions; item 3 is at index 2.
        if (!DialogItemText(all.c_str(), text, i, sizeof text)) text[0] = '\0';
        out.emplace_back(text);
    }
    return out;
}

int NativeType(int kind) {
    switch (kind) {
        case kCtlButton:
        case kCtlOkButton:
        case kCtlCancelButton:
        case kCtlPenPicker:
        case kCtlBrushPicker:
        case kCtlSymbolPicker:
        case kCtlFontPicker:
            // A picker is a button showing its style; a click opens its style dialog.
            return kPwlCtlPushButton;
        case kCtlCheckBox:
            return kPwlCtlCheckBox;
        case kCtlGroupBox:
        case kCtlDocumentWindow:
            return kPwlCtlGroupBox;
        case kCtlEditText:
            return kPwlCtlEdit;
        case kCtlListBox:
        case kCtlMultiListBox:
            return kPwlCtlListBox;
        case kCtlPopupMenu:
            return kPwlCtlListButton;
        default:
            return kPwlCtlText;
    }
}

// Lays out the definition list: the dialog frame, the controls in record order with their entries
// in run->items, then an empty definition that ends the list, since no count goes with it.
void BuildDefs(Running* run, std::vector<PwlControlDef>* defs) {
    ScriptDialog* d = run->dialog;
    int next = kFirstId;
    run->titles.push_back(d->title);
    // A negative coordinate puts that edge at 40: y -1 with height 100 gives top 40 and bottom
    // 140.
    int top = d->y < 0 ? 40 : d->y, left = d->x < 0 ? 40 : d->x;
    defs->push_back(DialogDef(kPwlTypeModal, top, left, top + d->height, left + d->width,
                              run->titles.back().c_str(), 0, 0));
    for (std::size_t i = 0; i < d->controls.size(); ++i) {
        const ScriptControl& c = d->controls[i];
        int flags = (c.disabled ? kPwlCtlDisabled : 0) | (c.hidden ? kPwlCtlInvisible : 0);
        if (c.kind == kCtlRadioGroup) {
            std::vector<std::string> items = SplitItems(c);
            // The record counts from 1, the loop from 0. With four items value 3 marks index 2,
            // while 0 or 9 falls back to the first item.
            int selected = c.value >= 1 && c.value <= static_cast<int>(items.size()) ? c.value - 1 : 0;
            for (std::size_t k = 0; k < items.size(); ++k) {
                run->titles.push_back(items[k]);
                // Items stack with a gap of 4: at y 10 and height 16 they start at 10, 30 and 50.
                int y = c.y + static_cast<int>(k) * (c.height + 4);
                // The end flag on the last item keeps it from forming one group with radio buttons
                // that follow.
                int f = flags | (static_cast<int>(k) == selected ? kPwlCtlChecked : 0) |
                        (k + 1 == items.size() ? kPwlCtlRadioGroupEnd : 0);
                defs->push_back(DialogDef(kPwlCtlRadio, y, c.x, y + c.height, c.x + c.width,
                                          run->titles.back().c_str(), next, f));
                run->items.push_back({next++, static_cast<int>(i), static_cast<int>(k)});
            }
            continue;
        }
        int id = c.kind == kCtlOkButton ? 1 : c.kind == kCtlCancelButton ? 2 : next++;
        if (c.kind == kCtlOkButton) flags |= kPwlCtlDefault;
        if (c.kind == kCtlCheckBox && c.value == 1) flags |= kPwlCtlChecked;
        if (c.kind == kCtlMultiListBox) flags |= kPwlCtlMultiple;
        if (c.kind == kCtlEditText && c.password) flags |= kPwlCtlPassword;
        // Lists and popup menus keep this empty title, since FillLists inserts their items once
        // the window exists.
        const char* title = "";
        if (IsPicker(c.kind)) {
            run->titles.push_back(PickerCaption(c));
            title = run->titles.back().c_str();
        } else if (c.kind != kCtlListBox && c.kind != kCtlMultiListBox && c.kind != kCtlPopupMenu) {
            run->titles.push_back(c.text);
            title = run->titles.back().c_str();
        }
        defs->push_back(
            DialogDef(NativeType(c.kind), c.y, c.x, c.y + c.height, c.x + c.width, title, id, flags));
        run->items.push_back({id, static_cast<int>(i), 0});
    }
    defs->push_back(PwlControlDef{});
}

// Null for an id without an entry, such as Escape's 2 in a dialog without a Cancel button.
const NativeItem* ItemById(const Running* run, int id) {
    for (const NativeItem& n : run->items)
        if (n.id == id) return &n;
    return nullptr;
}

// Rebuilds each list from the record and so discards the selection in the window; a caller that
// wants to keep it must read it back first.
void FillLists(PwlWindow* w, Running* run) {
    for (const NativeItem& n : run->items) {
        const ScriptControl& c = run->dialog->controls[n.control];
        if (c.kind != kCtlListBox && c.kind != kCtlMultiListBox && c.kind != kCtlPopupMenu) continue;
        PwlWindow* list = pwl_ctl_get(w, n.id);
        if (!list) continue;
        pwl_list_clear(list);
        for (const std::string& t : SplitItems(c)) pwl_list_insert(list, -1, t.c_str());
        if (c.kind == kCtlMultiListBox) {
            // The selected rows count from 0, as ReadSelection stores them, but value counts from
            // 1 and needs the shift below.
            for (std::int16_t item : c.selected) pwl_list_select(list, item, 1);
        } else if (c.value >= 1) {
            pwl_list_select(list, c.value - 1, 1);
        }
    }
}

// A multiple-selection list's chosen items, read one by one by the program.
void ReadSelection(PwlWindow* list, ScriptControl* c) {
    std::vector<std::int16_t> items;
    int32_t n = pwl_list_count(list);
    for (int32_t i = 0; i < n && i < 32767; ++i)
        if (pwl_list_is_selected(list, i)) items.push_back(static_cast<std::int16_t>(i));
    // Skipped when the rows match and value is -1, so events that change nothing leave the
    // control's selection state alone.
    if (items != c->selected || c->value != -1) ScriptControlSetSelection(c, items);
}

// The record takes what the user set in the window.
void ReadBack(PwlWindow* w, Running* run, int except) {
    ScriptDialog* d = run->dialog;
    for (const NativeItem& n : run->items) {
        if (n.control == except) continue;
        ScriptControl& c = d->controls[n.control];
        PwlWindow* ctl = pwl_ctl_get(w, n.id);
        if (!ctl) continue;
        switch (c.kind) {
            case kCtlCheckBox:
                c.value = pwl_ctl_is_checked(ctl) ? 1 : 0;
                break;
            case kCtlRadioGroup:
                // Each radio item is visited in turn, and only the checked one writes: item index
                // 2 stores 3. With none checked the value stays.
                if (pwl_ctl_is_checked(ctl)) c.value = static_cast<std::int16_t>(n.item + 1);
                break;
            case kCtlMultiListBox:
                ReadSelection(ctl, &c);
                break;
            case kCtlListBox:
            case kCtlPopupMenu: {
                // The first row gives 1 and no selection gives -1, which FillLists takes as
                // nothing to select.
                int32_t first = pwl_list_first_selected(ctl);
                c.value = static_cast<std::int16_t>(first >= 0 ? first + 1 : -1);
                break;
            }
            case kCtlEditText: {
                char text[32768];
                pwl_win_get_title(ctl, text, sizeof text);
                c.text = text;
                break;
            }
            default:
                break;
        }
    }
}

// The window shows what the record holds after a handler (Alter Control).
void ShowRecord(PwlWindow* w, Running* run) {
    ScriptDialog* d = run->dialog;
    for (const NativeItem& n : run->items) {
        const ScriptControl& c = d->controls[n.control];
        PwlWindow* ctl = pwl_ctl_get(w, n.id);
        if (!ctl) continue;
        pwl_win_enable(ctl, c.disabled ? 0 : 1);
        pwl_win_show(ctl, c.hidden ? 0 : 1);
        switch (c.kind) {
            case kCtlCheckBox:
                pwl_ctl_set_checked(ctl, c.value == 1 ? 1 : 0);
                break;
            case kCtlRadioGroup:
                // Values below 1 show the first item as checked, the fallback BuildDefs uses when
                // it opens the dialog.
                pwl_ctl_set_checked(ctl, c.value == n.item + 1 || (c.value < 1 && n.item == 0) ? 1 : 0);
                break;
            case kCtlButton:
            case kCtlOkButton:
            case kCtlCancelButton:
            case kCtlGroupBox:
            case kCtlStaticText:
            case kCtlEditText: {
                char now[32768];
                pwl_win_get_title(ctl, now, sizeof now);
                // Unchanged text is not set again, so ordinary events leave an edit field as the
                // user has it.
                if (c.text != now) pwl_win_set_title(ctl, c.text.c_str());
                break;
            }
            default:
                if (IsPicker(c.kind)) {
                    std::string caption = PickerCaption(c);
                    char now[256];
                    pwl_win_get_title(ctl, now, sizeof now);
                    if (caption != now) pwl_win_set_title(ctl, caption.c_str());
                }
                break;
        }
    }
    FillLists(w, run);
}

// A control event passes through up to three stages: ReadBack brings the record up to date,
// ScriptDialogControlEvent runs the control's handler, and a nonzero result destroys the window
// while zero leads to ShowRecord, which displays what the handler changed. Edit, text, group and
// document controls stop after the first stage. Closing the window, or Escape without a Cancel
// button, sets ok to 0 and skips the handler.
int32_t ScriptDialogHandler(PwlWindow* w, PwlEvent* e) {
    auto* run = reinterpret_cast<Running*>(pwl_win_get_data(w));
    if (!run) return 1;
    ScriptDialog* d = run->dialog;
    switch (e->kind) {
        case kPwlEvCreate:
            d->nativeWindow = w;
            FillLists(w, run);
            // A document window control reads as its window's id, the parent a
            // program gives the document window it shows there.
            for (const NativeItem& n : run->items) {
                ScriptControl& c = d->controls[n.control];
                PwlWindow* host = c.kind == kCtlDocumentWindow ? pwl_ctl_get(w, n.id) : nullptr;
                if (host) c.hostWindow = host->serial;
            }
            return 1;
        case kPwlEvClose:
            d->ok = 0;
            pwl_win_destroy(w);
            return 1;
        case kPwlEvControl: {
            const NativeItem* n = ItemById(run, e->control.id);
            if (!n) {
                // Escape in a dialog without a Cancel button.
                if (e->control.id == 2) {
                    d->ok = 0;
                    pwl_win_destroy(w);
                }
                return 1;
            }
            const ScriptControl& c = d->controls[n->control];
            // Typing and focus changes only update the record.
            if (c.kind == kCtlEditText || c.kind == kCtlStaticText || c.kind == kCtlGroupBox ||
                c.kind == kCtlDocumentWindow) {
                ReadBack(w, run, -1);
                return 1;
            }
            if (IsPicker(c.kind)) {
                ReadBack(w, run, -1);
                // A cancelled style dialog ends the event; a new style shows
                // and reaches the control's handler.
                int index = n->control;
                if (!EditPickerStyle(&d->controls[index])) return 1;
                // Shown before the handler runs, so the new style is visible meanwhile, and again
                // after it for the handler's own changes.
                if (pwl_win_is_valid(w)) ShowRecord(w, run);
                if (ScriptDialogControlEvent(d, index, 0)) {
                    pwl_win_destroy(w);
                    return 1;
                }
                if (pwl_win_is_valid(w)) ShowRecord(w, run);
                return 1;
            }
            int item = n->item;
            if (c.kind == kCtlListBox || c.kind == kCtlMultiListBox || c.kind == kCtlPopupMenu) {
                // Falls back to the dialog window when the event names no control. The row is
                // passed counting from 0, with 0 also standing for no selection.
                int32_t first = pwl_list_first_selected(e->control.control ? e->control.control : w);
                item = first >= 0 ? first : 0;
            }
            int index = n->control;
            // Check boxes and radio items are toggled by the record (the event
            // below), then shown from it.
            ReadBack(w, run, index);
            // ReadBack has just left this control out, and a multiple selection does not fit in
            // the single item number, so it is read here.
            if (c.kind == kCtlMultiListBox) {
                PwlWindow* list = pwl_ctl_get(w, n->id);
                if (list) ReadSelection(list, &d->controls[index]);
            }
            if (ScriptDialogControlEvent(d, index, item)) {
                pwl_win_destroy(w);
                return 1;
            }
            // The window is tested because the handler ran in between and could have destroyed it.
            if (pwl_win_is_valid(w)) ShowRecord(w, run);
            return 1;
        }
        case kPwlEvDestroy:
            d->nativeWindow = nullptr;
            return 1;
        default:
            return 1;
    }
}

}  // namespace

Flag16 FrameRunScriptDialog(ScriptDialog* dialog) {
    if (!dialog) return 0;
    // The window's data points at this local, so it must last until RunModelessDialog is through
    // with the window.
    Running run{dialog, {}, {}};
    std::vector<PwlControlDef> defs;
    BuildDefs(&run, &defs);
    int32_t (*handler)(PwlWindow*, PwlEvent*) = ScriptDialogHandler;
    PwlWindow* made =
        RunModelessDialog(defs.data(), 0xffffffffu, handler, reinterpret_cast<PwlAttrValue>(&run));
    // Also covers a window that was never made or sent no destroy event.
    dialog->nativeWindow = nullptr;
    // The result tells whether a window was made, not how the user closed it.
    return made ? 1 : 0;
}
