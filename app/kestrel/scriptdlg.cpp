// Script-defined dialogs: the records that the Dialog statement builds, their
// automatic layout, and their run. Without a display the dialog answers with
// its defaults at once, as if OK were pressed, and a notice says so.
#include "kestrel/scriptdlg.h"

#include <algorithm>
#include <cstring>

#include "core/errors.h"
#include "core/memory.h"
#include "core/strings.h"
#include "geometry/mapobject.h"
#include "kestrel/clauses.h"
#include "kestrel/cmdinfo.h"
#include "kestrel/expr.h"
#include "kestrel/hooks.h"
#include "kestrel/kwids.h"
#include "kestrel/lexer.h"
#include "kestrel/program.h"
#include "kestrel/runstate.h"
#include "kestrel_lib/fnstyles.h"
#include "res/msgids.h"

namespace {

// Builds a dialog from a Dialog statement, runs it and hands the answers back to the program.
// DialogStatement parses the clauses into a ScriptDialog with its controls; DialogPush lays them
// out, puts the dialog on this shared stack and runs it through the display hook.
// ScriptDialogControlEvent records an event in the dialog before it calls the handler, whose
// reads, Alter Control and Dialog Preserve or Remove then act on the newest dialog. Positions and
// sizes below zero mean "not given" until DialogLayout fills them in, and radio, list and menu
// values count items from 1.
std::vector<ScriptDialog*> gDialogStack;  // open dialogs, newest last

struct KindWord {
    KeywordId id;
    std::int16_t kind;
};
// ParseControlKind uses 0 for "no such word", so a control kind with the value 0 could not be
// entered here. A new kind also needs its cases in DefaultSize, DialogLayout and
// ControlValueToCell.
const KindWord kControlKindWords[] = {
    {kKwButton, kCtlButton},
    {kKwOkbutton, kCtlOkButton},
    {kKwCancelbutton, kCtlCancelButton},
    {kKwCheckbox, kCtlCheckBox},
    {kKwRadiogroup, kCtlRadioGroup},
    {kKwGroupbox, kCtlGroupBox},
    {kKwStatictext, kCtlStaticText},
    {kKwEdittext, kCtlEditText},
    {kKwListbox, kCtlListBox},
    {kKwPopupmenu, kCtlPopupMenu},
    {kKwMultilistbox, kCtlMultiListBox},
    {kKwPenPicker, kCtlPenPicker},
    {kKwBrushpicker, kCtlBrushPicker},
    {kKwSymbolPicker, kCtlSymbolPicker},
    {kKwFontpicker, kCtlFontPicker},
    {kKwDocumentwindow, kCtlDocumentWindow},
};

// A range test: it depends on the OK button kind lying between the plain button and the Cancel
// button in the enumeration, with no other kind among them.
bool IsButton(int kind) {
    return kind >= kCtlButton && kind <= kCtlCancelButton;
}
// The picker kinds must stay contiguous, since ParseControlClauses also uses the distance from
// kCtlPenPicker as an index into its type table.
bool IsPicker(int kind) {
    return kind >= kCtlPenPicker && kind <= kCtlFontPicker;
}
// These kinds flow from left to right: DialogLayout puts one beside the previous one when neither
// x nor y was given.
bool IsLineControl(int kind) {
    return kind == kCtlStaticText || kind == kCtlEditText || kind == kCtlPopupMenu;
}

}  // namespace

// Gives the items as one list with semicolons, whichever way they were given: an array holding A
// and B becomes "A;B". The array is read anew at each call, so later changes to the variable show
// up. A variable that holds no array falls back to the control's own text, and an element without
// text keeps its place as an empty item.
std::string ScriptControlItems(const ScriptControl& c) {
    if (!c.items) return c.text;
    const ValueCell* cell = c.items;
    if (cell->type != kValArray || !cell->ptr) return c.text;
    const auto* block = static_cast<const VarBlock*>(cell->ptr);
    std::string all;
    for (int i = 0; i < block->count; ++i) {
        if (i) all += ';';
        const char* t = ValueText(&block->cells[i]);
        all += t ? t : "";
    }
    return all;
}

namespace {

// Returns 0 when text cannot be measured, which DialogTextUnits takes as the sign to estimate.
// That 0 is not cached, so a hook installed later is still used.
int AverageCharWidth() {
    static int cached = 0;
    const KestrelHooks* h = KestrelGetHooks();
    if (!h->dialogTextPixels) return 0;
    if (!cached) {
        // Without a hook of its own for this, the average comes from the 52 letters; adding 26
        // rounds to the nearest pixel, so 338 pixels give 364 / 52 = 7.
        int w = h->dialogAverageCharWidth
                    ? h->dialogAverageCharWidth()
                    : (h->dialogTextPixels("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") + 26) / 52;
        // At least 1, because the result is a divisor in DialogTextUnits and a cached 0 would mean
        // "not measured yet".
        cached = w > 0 ? w : 1;
    }
    return cached;
}

// Fills in only a width or height that is still negative, so sizes from the statement win. A group
// box is left alone, because DialogLayout derives its size from the controls inside it.
void DefaultSize(ScriptControl& c) {
    int text = DialogTextUnits(c.text.c_str());
    std::string items = ScriptControlItems(c);
    int w = 0, h = 0;
    switch (c.kind) {
        case kCtlButton:
        case kCtlOkButton:
        case kCtlCancelButton:
            // Short captions get the minimum: a text of 8 units would need 22, so the button
            // becomes 38 wide.
            w = std::max(38, text + 14);
            h = 14;
            break;
        case kCtlCheckBox:
            w = text + 14;
            h = 10;
            break;
        case kCtlRadioGroup:
            w = DialogItemsWidth(items.c_str()) + 14;
            // ControlBottom multiplies this by the number of items, so a given Height on a radio
            // group is also the height of one item.
            h = 10;  // per item
            break;
        case kCtlStaticText:
            w = text;
            h = 10;
            break;
        case kCtlEditText:
            w = 80;
            h = 12;
            break;
        case kCtlListBox:
        case kCtlMultiListBox:
            w = 80;
            h = 70;
            break;
        case kCtlPopupMenu:
            w = DialogItemsWidth(items.c_str()) + 20;
            h = 12;
            break;
        case kCtlDocumentWindow:
            w = h = 100;
            break;
        default:
            if (IsPicker(c.kind)) w = h = 20;
            break;
    }
    if (c.width < 0 && c.kind != kCtlGroupBox) c.width = static_cast<std::int16_t>(w);
    if (c.height < 0 && c.kind != kCtlGroupBox) c.height = static_cast<std::int16_t>(h);
}

// Returns the y where the next control may start, with a gap of 4 included. A radio group with
// three items of height 10 at y 6 gives 6 + 3 * 14 + 4 = 52.
int ControlBottom(const ScriptControl& c) {
    if (c.kind == kCtlRadioGroup) {
        // A group without items still takes up one row.
        int n = std::max(1, DialogItemCount(ScriptControlItems(c).c_str()));
        return c.y + n * (c.height + 4) + 4;
    }
    return c.y + c.height + 4;
}

// Rule for check boxes, radio groups, lists, pickers and document windows.
void PlaceBlock(ScriptControl& c, int cx, int* cy) {
    // The cursor only moves down here: a control given a position further up is placed there, but
    // does not pull later ones up with it.
    if (c.x < 0) c.x = static_cast<std::int16_t>(cx);
    if (c.y < 0) c.y = static_cast<std::int16_t>(*cy);
    *cy = std::max(*cy, ControlBottom(c));
}

// Grows the dialog's extent to hold the control plus a margin of 6.
void Widen(const ScriptControl& c, int cursorY, int* extentW, int* extentH) {
    // An automatic button has no x yet at this point; DialogLayout accounts for its width through
    // the row widths instead.
    if (c.x >= 0) *extentW = std::max(*extentW, c.x + c.width + 6);
    // The height of a radio group is per item, so its lower edge is taken from the cursor. That
    // already holds the gap of 4, and 2 more make the margin of 6.
    if (c.kind == kCtlRadioGroup)
        *extentH = std::max(*extentH, cursorY + 2);
    else
        *extentH = std::max(*extentH, c.y + c.height + 6);
}

// Looks in the app's own list and not in gDialogStack, so Preserve and Remove reach only a dialog
// that belongs to the running app.
Flag16 FindDialogOf(KsxApp* app, ScriptDialog** out) {
    *out = nullptr;
    if (!app || app->dialogs.empty()) return 0;
    *out = app->dialogs.back();
    return 1;
}

void RemoveFromApp(ScriptDialog* d) {
    // The app's list may be touched only while the app is loaded; FreeAppDialogs also sets d->app
    // to null.
    if (!d->app || !AppIsLoaded(d->app)) return;
    auto& list = d->app->dialogs;
    list.erase(std::remove(list.begin(), list.end(), d), list.end());
}

}  // namespace

// Gives the text width in quarters of an average character, rounded up: 45 pixels at an average of
// 7 give (180 + 6) / 7 = 26. Without text metrics each byte counts as 4 units, so "&Save" gives
// 16.
int DialogTextUnits(const char* text) {
    if (!text) return 0;
    std::string plain;
    for (const char* p = text; *p; ++p) {
        if (*p == '&') {
            // A double ampersand is one visible character, while a single one only marks the
            // access key and takes no width.
            if (p[1] == '&') {
                plain += '&';
                ++p;
            }
            continue;
        }
        plain += *p;
    }
    const KestrelHooks* h = KestrelGetHooks();
    int average = AverageCharWidth();
    if (!h->dialogTextPixels || average <= 0) return static_cast<int>(4 * plain.size());
    int pixels = h->dialogTextPixels(plain.c_str());
    return (4 * pixels + average - 1) / average;
}

// Counts separators plus one, so "A;B;" has three items, the last of them empty. Only a null or
// empty text has none.
int DialogItemCount(const char* text) {
    if (!text || !text[0]) return 0;
    int n = 1;
    for (const char* p = text; *p; ++p)
        if (*p == ';') ++n;
    return n;
}

// Copies item n, counted from 1: in "Red;Green;Blue", item 2 starts after one semicolon and is 5
// bytes long. Past the last item the result is 0 and the buffer holds an empty string.
Flag16 DialogItemText(const char* text, char* buffer, int n, std::size_t size) {
    if (!buffer || !size) return 0;
    buffer[0] = '\0';
    if (!text || n < 1) return 0;
    const char* p = text;
    for (int i = 1; i < n; ++i) {
        p = std::strchr(p, ';');
        if (!p) return 0;
        ++p;
    }
    const char* end = std::strchr(p, ';');
    std::size_t len = end ? static_cast<std::size_t>(end - p) : std::strlen(p);
    // An item that is too long is cut to leave room for the terminator, and still counts as found.
    if (len >= size) len = size - 1;
    std::memcpy(buffer, p, len);
    buffer[len] = '\0';
    return 1;
}

int DialogItemsWidth(const char* text) {
    int widest = 0;
    int n = DialogItemCount(text);
    char item[512];
    for (int i = 1; i <= n; ++i)
        if (DialogItemText(text, item, i, sizeof item)) widest = std::max(widest, DialogTextUnits(item));
    return widest;
}

// Places the controls in one pass in statement order, then aligns the buttons. Without text
// metrics, a static text "Name" goes to 6,6 with width 16, an edit text beside it to 26,6, and an
// OK button to y 22. The edit text sets the width to 26 + 80 + 6 = 112, the button the height to
// 22 + 14 + 6 = 42, and the button then moves to x 112 - 6 - 38 = 68.
void DialogLayout(ScriptDialog* d) {
    int cx = 6, cy = 6;
    int extentW = 0, extentH = 0;
    int rowWidth = 0, widestRow = 0, rowY = -1;
    std::vector<ScriptControl>& cs = d->controls;
    for (std::size_t i = 0; i < cs.size(); ++i) {
        ScriptControl& c = cs[i];
        DefaultSize(c);
        // The previous control has its final y by now, and its final x too unless it is an
        // automatic button, so neighbours can be placed against it.
        const ScriptControl* prev = i ? &cs[i - 1] : nullptr;
        if (IsButton(c.kind)) {
            // Consecutive buttons without a y share a row; any other control between them starts a
            // new one.
            if (c.y < 0) c.y = static_cast<std::int16_t>(prev && IsButton(prev->kind) ? prev->y : cy);
            cy = std::max(cy, c.y + c.height + 4);
            if (c.y != rowY) {
                rowWidth = 0;
                rowY = c.y;
            }
            // Automatic buttons add up their widths with gaps of 6, while a button with a given x
            // sets the row width to its own right edge.
            rowWidth = c.x >= 0 ? c.x + c.width : rowWidth + c.width + 6;
            widestRow = std::max(widestRow, rowWidth);
        } else if (IsLineControl(c.kind)) {
            // A given x or y breaks the line, even if only one of the two was given.
            bool sameLine = prev && IsLineControl(prev->kind) && c.x < 0 && c.y < 0;
            if (sameLine) {
                c.x = static_cast<std::int16_t>(prev->x + prev->width + 4);
                c.y = prev->y;
            } else {
                if (c.x < 0) c.x = static_cast<std::int16_t>(cx);
                if (c.y < 0) c.y = static_cast<std::int16_t>(cy);
            }
            cy = std::max(cy, c.y + c.height + 4);
        } else if (c.kind == kCtlGroupBox) {
            int savedX = cx;
            // The box starts at its given position or at the cursor, but is written back only
            // after its contents are placed, since they decide the final edges.
            int gx = c.x >= 0 ? c.x : cx;
            int gy = c.y >= 0 ? c.y : cy;
            cx = gx;
            // Leaves 4 units at the left side and 12 at the top for the frame and its caption.
            int ix = gx + 4, iy = gy + 12;
            int left = ix, top = iy, right = ix;
            bool any = false;
            std::size_t j = i + 1;
            // Only check boxes and radio groups that directly follow the box belong to it; the
            // first control of another kind ends the contents.
            for (; j < cs.size() && (cs[j].kind == kCtlCheckBox || cs[j].kind == kCtlRadioGroup); ++j) {
                ScriptControl& inner = cs[j];
                DefaultSize(inner);
                PlaceBlock(inner, ix, &iy);
                // The first inner control replaces the starting values, so that contents with
                // given positions further right or down are not stretched back to the default
                // corner.
                if (!any) {
                    left = inner.x;
                    top = inner.y;
                }
                left = std::min<int>(left, inner.x);
                top = std::min<int>(top, inner.y);
                right = std::max(right, inner.x + inner.width);
                any = true;
                Widen(inner, iy, &extentW, &extentH);
            }
            if (c.x < 0) c.x = static_cast<std::int16_t>(any ? left - 4 : gx);
            if (c.y < 0) c.y = static_cast<std::int16_t>(any ? top - 12 : gy);
            // With the box at 6,6 and one check box of 30 by 10 inside, that check box lands at
            // 10,18 and the inner cursor at 32. The box then gets width 40 + 4 - 6 = 38 and height
            // 32 - 6 = 26.
            if (c.width < 0) c.width = static_cast<std::int16_t>(right + 4 - c.x);
            if (c.height < 0) c.height = static_cast<std::int16_t>(iy - c.y);
            cx = savedX;
            cy = c.y + c.height + 4;
            Widen(c, cy, &extentW, &extentH);
            // The inner controls are already placed, so the loop's increment must land on the
            // first control after them. For an empty box this leaves i as it was.
            i = j - 1;
            continue;
        } else {
            PlaceBlock(c, cx, &cy);
        }
        Widen(c, cy, &extentW, &extentH);
    }
    // The buttons count here because Widen skipped their width. Two automatic buttons of 38 make a
    // row of 88, so the extent is at least 94, and the alignment below puts them at x 50 and x 6.
    extentW = std::max(extentW, widestRow + 6);
    // Automatic buttons are right-aligned in their rows, from the last one back.
    int rightEdge = 0, lastRow = -100000;
    // The decrement sits in the condition because k is unsigned and could never fall below zero to
    // end the loop.
    for (std::size_t k = cs.size(); k-- > 0;) {
        ScriptControl& c = cs[k];
        if (!IsButton(c.kind) || c.x >= 0) continue;
        // lastRow starts outside the range of a 16-bit y, so the first button met always sets up
        // its row.
        if (c.y != lastRow) {
            rightEdge = extentW - 6;
            lastRow = c.y;
        }
        c.x = static_cast<std::int16_t>(rightEdge - c.width);
        rightEdge = c.x - 6;
    }
    if (d->width < 0) d->width = static_cast<std::int16_t>(extentW);
    if (d->height < 0) d->height = static_cast<std::int16_t>(extentH);
}

// Replaces the cell's content with the control's answer, so the cell must be initialised
// beforehand. OK and Cancel buttons, and pickers without a style, succeed without touching the
// cell; callers that pass an empty cell recognise this by kValNone.
Flag16 ControlValueToCell(const ScriptDialog*, const ScriptControl* c, ValueCell* cell) {
    switch (c->kind) {
        case kCtlButton:
        case kCtlGroupBox:
            FreeValue(cell);
            return MakeValue(cell, kValSmallInt, 0);
        case kCtlCheckBox:
            FreeValue(cell);
            // Only the low byte decides, and only a 1 in it counts as checked.
            return MakeValue(cell, kValLogical, (c->value & 0xff) == 1 ? 1 : 0);
        case kCtlRadioGroup:
        case kCtlListBox:
        case kCtlPopupMenu:
        case kCtlMultiListBox: {
            int v = c->value;
            // For a multiple list, -1 means that reading stands before the first chosen item or
            // has run past the last; the program sees 0.
            if (c->kind == kCtlMultiListBox && v == -1) v = 0;
            // A radio group always answers with an item: a value of 5 among three items becomes 1.
            if (c->kind == kCtlRadioGroup && (v < 1 || v > DialogItemCount(ScriptControlItems(*c).c_str())))
                v = 1;
            FreeValue(cell);
            return MakeValue(cell, kValSmallInt, v < 0 ? 0 : v);
        }
        case kCtlStaticText:
        case kCtlEditText:
            FreeValue(cell);
            return MakeValue(cell, kValString, c->text.c_str());
        case kCtlDocumentWindow:
            FreeValue(cell);
            if (c->hostWindow) return MakeValue(cell, kValInteger, c->hostWindow);
            return MakeValue(cell, kValInteger, c->value < 0 ? 0 : c->value);
        case kCtlOkButton:
        case kCtlCancelButton:
            return 1;
        default:
            if (IsPicker(c->kind) && c->style.type != kValNone) {
                FreeValue(cell);
                return CopyValue(cell, &c->style);
            }
            return 1;
    }
}

ScriptDialog* TopScriptDialog() {
    return gDialogStack.empty() ? nullptr : gDialogStack.back();
}

// Finds a control of the newest open dialog, and reports an error when there is none. The pointer
// leads into the controls vector, so it must not be kept beyond the dialog's life.
Flag16 DialogFindControl(int id, ScriptControl** out) {
    *out = nullptr;
    ScriptDialog* d = TopScriptDialog();
    if (d) {
        // The control that caused the last event comes first, by its index. That way a handler
        // gets the right one even when several controls share an id; -1 asks for it directly.
        if (id == -1 || id == d->eventId) {
            if (d->eventIndex >= 0 && d->eventIndex < static_cast<int>(d->controls.size())) {
                *out = &d->controls[d->eventIndex];
                return 1;
            }
        }
        for (ScriptControl& c : d->controls)
            if (c.id == id) {
                *out = &c;
                return 1;
            }
    }
    char text[16];
    std::snprintf(text, sizeof text, "%d", id);
    ReportError(kSevError, kMsgControlNotFound, text);
    return 0;
}

// Takes item numbers counted from 0, while value counts from 1. Sorting is required because
// ScriptControlNextSelected looks for the next higher item, and -1 makes the next read start at
// the first.
void ScriptControlSetSelection(ScriptControl* c, const std::vector<std::int16_t>& items) {
    c->selected = items;
    std::sort(c->selected.begin(), c->selected.end());
    c->selectedLeft = static_cast<std::int16_t>(c->selected.size());
    c->value = -1;
}

// Steps through the chosen items, one per call. With items 0 and 2 chosen, value goes from -1 to
// 1, then 3, then back to -1, so ScriptDialogReadValue gives 1, 3, 0 and then starts over with 1.
void ScriptControlNextSelected(ScriptControl* c) {
    if (c->value == -1 && c->selectedLeft > 0 && !c->selected.empty()) {
        c->value = static_cast<std::int16_t>(c->selected.front() + 1);
        --c->selectedLeft;
        return;
    }
    // The next chosen item after the current one.
    for (std::int16_t item : c->selected)
        if (c->value >= 1 && item + 1 > c->value) {
            c->value = static_cast<std::int16_t>(item + 1);
            if (c->selectedLeft > 0) --c->selectedLeft;
            return;
        }
    // The end of the choice, or nothing chosen: rewinding here lets the program read the same
    // choice again.
    c->value = -1;
    c->selectedLeft = static_cast<std::int16_t>(c->selected.size());
}

// Reads a control for a running handler. This changes a multiple list, which moves on to its next
// chosen item at each read.
Flag16 ScriptDialogReadValue(int id, ValueCell* cell) {
    // The old content is overwritten without being freed, so the caller must pass a cell that owns
    // nothing.
    std::memset(cell, 0, sizeof *cell);
    if (!TopScriptDialog()) {
        ReportError(kSevError, kMsgNoDialogShown);
        return 0;
    }
    ScriptControl* c = nullptr;
    if (!DialogFindControl(id, &c)) return 0;
    if (c->kind == kCtlMultiListBox) ScriptControlNextSelected(c);
    if (!ControlValueToCell(TopScriptDialog(), c, cell)) return 0;
    // OK and Cancel buttons and pickers without a style leave the cell empty; the program gets 0
    // for them and not an empty value.
    if (cell->type == kValNone) return MakeValue(cell, kValSmallInt, 0);
    return 1;
}

Flag16 ScriptDialogTrigger(std::int16_t* id) {
    ScriptDialog* d = TopScriptDialog();
    if (!d) {
        ReportError(kSevError, kMsgNoDialogShown);
        return 0;
    }
    *id = d->eventId;
    return 1;
}

// Copies the answers into the variables named by Into, in control order, so the later control wins
// when two name the same variable.
void ScriptDialogAssignInto(ScriptDialog* d) {
    for (ScriptControl& c : d->controls) {
        if (!c.into) continue;
        // Must start out empty: ControlValueToCell frees the cell before it writes, and the
        // kValNone test below depends on it.
        ValueCell v{};
        if (!ControlValueToCell(d, &c, &v) || v.type == kValNone) continue;
        if (c.into->type == kValString || c.into->type == kValName)
            AssignValueGrow(c.into, &v);
        else
            AssignValue(c.into, &v);
        FreeValue(&v);
    }
}

// Takes one user action on a control, with item counted from 0, and returns 1 when the dialog must
// close. A control index outside the list is ignored and keeps the dialog open.
Flag16 ScriptDialogControlEvent(ScriptDialog* d, int index, int item) {
    if (index < 0 || index >= static_cast<int>(d->controls.size())) return 0;
    ScriptControl& c = d->controls[index];
    bool closing = false;
    if (c.kind == kCtlOkButton || c.kind == kCtlCancelButton) {
        closing = true;
        d->ok = c.kind == kCtlOkButton ? 1 : 0;
    } else if (c.kind == kCtlCheckBox) {
        c.value = c.value == 1 ? 0 : 1;
    } else if (c.kind == kCtlRadioGroup || c.kind == kCtlListBox || c.kind == kCtlPopupMenu) {
        c.value = static_cast<std::int16_t>(item + 1);
    } else if (c.kind == kCtlMultiListBox) {
        // Its items are read one by one from the first again.
        c.value = -1;
        c.selectedLeft = static_cast<std::int16_t>(c.selected.size());
    }
    // Recorded before the handler runs, because ScriptDialogTrigger and DialogFindControl answer
    // the handler from these two fields.
    d->eventId = c.id;
    d->eventIndex = static_cast<std::int16_t>(index);
    // The dialog's own handler runs only for an OK or Cancel button that has none itself; a
    // handler on the button takes its place.
    std::int32_t handler = c.handler ? c.handler : (closing ? d->handler : 0);
    if (handler && d->app && AppIsLoaded(d->app)) CallProcedure(d->app, static_cast<std::uint32_t>(handler));
    // The handler can end the program, and the dialog then closes whichever control was used.
    if (ProgramRunState() != kProgramRunning || !d->app || !AppIsLoaded(d->app)) return 1;
    // Dialog Remove closes the dialog from any control's handler. Clearing ok makes it count as
    // cancelled, even after an OK button.
    if (d->state == kDlgRemove) {
        d->ok = 0;
        return 1;
    }
    // Dialog Preserve holds for this one event: the state goes back to running, so the next OK or
    // Cancel closes the dialog unless its handler preserves it again.
    if (d->state == kDlgPreserve) {
        d->state = kDlgRunning;
        return 0;
    }
    return closing ? 1 : 0;
}

// Lays the dialog out, runs it until it is closed and assigns the answers. It does not take
// ownership of d; DialogStatement frees it afterwards.
Flag16 DialogPush(ScriptDialog* d) {
    DialogLayout(d);
    int radios = 0;
    for (const ScriptControl& c : d->controls)
        if (c.kind == kCtlRadioGroup) radios += DialogItemCount(ScriptControlItems(c).c_str());
    // The limit covers the items of all radio groups together. It is checked before the dialog
    // goes on the stack or is counted as open, so a refusal has nothing to undo.
    if (radios > 98) {
        ReportError(kSevError, kMsgTooManyRadioItems);
        return 0;
    }
    // Kept in a local variable because FreeAppDialogs sets d->app to null, and the open count
    // below still needs the app.
    KsxApp* app = d->app;
    d->state = kDlgRunning;
    gDialogStack.push_back(d);
    ++app->dialogsOpen;
    const KestrelHooks* h = KestrelGetHooks();
    Flag16 ok = 1;
    if (h->runScriptDialog) {
        // Only an OK event sets this to 1, so a dialog that is closed in some other way assigns
        // nothing.
        d->ok = 0;
        ok = h->runScriptDialog(d);
        if (d->ok && ProgramRunState() == kProgramRunning && d->state != kDlgRemove)
            ScriptDialogAssignInto(d);
    } else {
        // No display: the defaults are the answer, and the user of the
        // headless run is told.
        d->ok = 1;
        ScriptDialogAssignInto(d);
        ReportError(kSevNotice, kMsgDialogHeadless, d->title.c_str());
        if (ErrGetDisplayMode() == 1) ErrFlush(1);
    }
    // Removed by search and not by popping the last entry, since FreeAppDialogs may have taken it
    // off the stack already.
    gDialogStack.erase(std::remove(gDialogStack.begin(), gDialogStack.end(), d), gDialogStack.end());
    if (AppIsLoaded(app)) --app->dialogsOpen;
    return ok;
}

// Only the styles are owned by the controls. The items and into pointers refer to the program's
// variables and must not be freed here.
void DialogFree(ScriptDialog* d) {
    if (!d) return;
    for (ScriptControl& c : d->controls) FreeValue(&c.style);
    delete d;
}

void FreeAppDialogs(KsxApp* app) {
    for (ScriptDialog* d : app->dialogs) {
        // Taken off the stack before it is freed, or TopScriptDialog would go on handing out a
        // dialog that no longer exists.
        gDialogStack.erase(std::remove(gDialogStack.begin(), gDialogStack.end(), d), gDialogStack.end());
        d->app = nullptr;
        DialogFree(d);
    }
    app->dialogs.clear();
}

// ---- statements ------------------------------------------------------------------

namespace {

Flag16 ParseShort(std::int16_t* out) {
    std::int32_t n = 0;
    if (!ParseIntExpr(&n)) return 0;
    *out = static_cast<std::int16_t>(n);
    return 1;
}

// "Calling" procedure: an unknown procedure is reported and parsing goes on.
void ParseCalling(std::int32_t* offset) {
    AdvanceToken();
    std::int32_t off = 0;
    // The offset is written only on success, so after a bad name the handler keeps its earlier
    // value; 0 there means that nothing is called.
    if (ParseProcedureRef(&off)) {
        *offset = off;
    } else {
        // Reported already; the dialog is still built.
        if (HaveToken() && CurrentKeyword() != kKwEndOfStatement) AdvanceToken();
    }
}

Flag16 RefuseClause(const char* word) {
    ReportError(kSevError, kMsgWordAfterKeyword, word, KeywordText(kKwDialog));
    return 0;
}

// A picker without a Value shows the session's current style of its kind.
Flag16 DefaultPickerStyle(ScriptControl* c) {
    if (!IsPicker(c->kind) || c->style.type != kValNone) return 1;
    switch (c->kind) {
        case kCtlPenPicker:
            return FnMakePen(&c->style, CurrentStyles.linePen);
        case kCtlBrushPicker:
            return FnMakeBrush(&c->style, CurrentStyles.brush);
        case kCtlSymbolPicker:
            return FnMakeSymbol(&c->style, CurrentStyles.symbol);
        default:
            return MakeFontValue(&CurrentStyles.font, &c->style);
    }
}

// Reads clauses in any order until a word that is none of them, which stays current for
// DialogStatement to judge. A repeated clause replaces the earlier one.
Flag16 ParseControlClauses(ScriptDialog* d, ScriptControl& c) {
    for (;;) {
        KeywordId kw = CurrentKeyword();
        char word[64];
        // Fetched before any branch advances, so that RefuseClause can name the clause word
        // itself.
        CurrentTokenText(word, sizeof word);
        switch (kw) {
            case kKwPosition: {
                AdvanceToken();
                std::int32_t x = 0, y = 0;
                if (!ParseIntPair(&x, &y)) return 0;
                c.x = static_cast<std::int16_t>(x);
                c.y = static_cast<std::int16_t>(y);
                break;
            }
            case kKwWidth:
                AdvanceToken();
                if (!ParseShort(&c.width)) return 0;
                break;
            case kKwHeight:
                AdvanceToken();
                if (!ParseShort(&c.height)) return 0;
                break;
            case kKwId:
                AdvanceToken();
                if (!ParseShort(&c.id)) return 0;
                break;
            case kKwEnable:
            case kKwDisable:
                c.disabled = kw == kKwDisable;
                AdvanceToken();
                break;
            case kKwShow:
            case kKwHide:
                c.hidden = kw == kKwHide;
                AdvanceToken();
                break;
            case kKwCalling:
                if (c.kind == kCtlDocumentWindow) return RefuseClause(word);
                ParseCalling(&c.handler);
                break;
            case kKwTitle:
                // An edit text keeps its content in the same field as other controls keep their
                // caption, so a title would overwrite its value.
                if (c.kind == kCtlEditText || IsPicker(c.kind) || c.kind == kCtlDocumentWindow)
                    return RefuseClause(word);
                AdvanceToken();
                if (CurrentKeyword() == kKwFrom) {
                    AdvanceToken();
                    if (!ExpectKeyword(kKwVariable)) return 0;
                    int index = 0;
                    // Keeps a pointer to the variable's cell, not a copy of the array, so the
                    // variable must outlive the dialog.
                    if (!ParseVariableRef(&c.items, &index)) return 0;
                } else if (!ParseStringExprText(&c.text)) {
                    return 0;
                }
                break;
            case kKwValue: {
                if (IsButton(c.kind) || c.kind == kCtlGroupBox || c.kind == kCtlStaticText ||
                    c.kind == kCtlDocumentWindow)
                    return RefuseClause(word);
                AdvanceToken();
                ValueCell v{};
                if (!EvaluateExpressionText(&v, 0)) return 0;
                Flag16 ok = 1;
                if (c.kind == kCtlEditText) {
                    char text[4096];
                    ValueToText(&v, text, sizeof text, -1, 1);
                    c.text = text;
                } else if (IsPicker(c.kind)) {
                    // Indexed by kind, so its order must match the picker kinds: pen, brush,
                    // symbol, font.
                    static const std::uint8_t kTypes[] = {kValPen, kValBrush, kValSymbol, kValFont};
                    if (v.type != kTypes[c.kind - kCtlPenPicker]) {
                        ReportError(kSevError, kMsgBadType);
                        ok = 0;
                    } else {
                        // Frees the style of an earlier Value clause before the new one is copied
                        // in.
                        FreeValue(&c.style);
                        ok = CopyValue(&c.style, &v);
                    }
                } else {
                    std::int16_t n = 0;
                    ok = ValueToSmallInt(&v, &n);
                    // The number is not compared with the items here, as a Title clause may still
                    // follow.
                    c.value = n;
                }
                FreeValue(&v);
                if (!ok) return 0;
                break;
            }
            case kKwInto: {
                if (c.kind == kCtlDocumentWindow) return RefuseClause(word);
                AdvanceToken();
                int index = 0;
                if (!ParseVariableRef(&c.into, &index)) return 0;
                break;
            }
            case kKwPassword:
                if (c.kind != kCtlEditText) return RefuseClause(word);
                c.password = 1;
                AdvanceToken();
                break;
            default:
                (void)d;
                return 1;
        }
    }
}

// The control's kind word after Control, and past it; a word that names no
// kind is reported.
Flag16 ParseControlKind(std::int16_t* kind) {
    const KeywordId k = CurrentKeyword();
    *kind = 0;
    for (const KindWord& w : kControlKindWords)
        if (w.id == k) *kind = w.kind;
    if (!*kind) {
        char word[64] = {};
        CurrentTokenText(word, sizeof word);
        ReportError(kSevError, kMsgWordAfterKeyword, word, KeywordText(kKwControl));
        if (HaveToken()) AdvanceToken();
        return 0;
    }
    AdvanceToken();
    return 1;
}

}  // namespace

// Has two forms. Dialog Preserve and Dialog Remove come from a handler and only mark the current
// dialog; otherwise the statement builds a dialog, runs it to its end and frees it before it
// returns.
Flag16 DialogStatement() {
    char word[64];
    CurrentTokenText(word, sizeof word);
    KsxApp* app = RunningKsx();
    if (GetRunMode() != kRunProgram || !app) {
        ReportError(kSevError, kMsgProgramOnly, word);
        AdvanceToken();
        return 0;
    }
    AdvanceToken();
    KeywordId kw = CurrentKeyword();
    if (kw == kKwPreserve || kw == kKwRemove) {
        ScriptDialog* current = nullptr;
        if (!FindDialogOf(app, &current)) {
            CurrentTokenText(word, sizeof word);
            ReportError(kSevError, kMsgNoCurrentDialog, word);
            return 0;
        }
        // Nothing closes yet: ScriptDialogControlEvent looks at this state once the handler has
        // returned.
        current->state = kw == kKwPreserve ? kDlgPreserve : kDlgRemove;
        AdvanceToken();
        return 1;
    }
    auto* d = new ScriptDialog();
    d->app = app;
    // Until the dialog is in the app's list nothing else refers to it, so every early return while
    // parsing must free it here.
    auto fail = [&]() {
        DialogFree(d);
        return Flag16{0};
    };
    // The dialog's own clauses must come before the first Control; after that, the same words
    // belong to the control.
    for (bool more = true; more;) {
        switch (CurrentKeyword()) {
            case kKwTitle:
                AdvanceToken();
                if (!ParseStringExprText(&d->title)) return fail();
                break;
            case kKwWidth:
                AdvanceToken();
                if (!ParseShort(&d->width)) return fail();
                break;
            case kKwHeight:
                AdvanceToken();
                if (!ParseShort(&d->height)) return fail();
                break;
            case kKwPosition: {
                AdvanceToken();
                std::int32_t x = 0, y = 0;
                if (!ParseIntPair(&x, &y)) return fail();
                d->x = static_cast<std::int16_t>(x);
                d->y = static_cast<std::int16_t>(y);
                d->positionGiven = 1;
                break;
            }
            case kKwCalling:
                ParseCalling(&d->handler);
                break;
            default:
                more = false;
                break;
        }
    }
    if (CurrentKeyword() != kKwControl) {
        ReportError(kSevError, kMsgDialogNeedsControl);
        return fail();
    }
    while (CurrentKeyword() == kKwControl) {
        AdvanceToken();
        std::int16_t kind = 0;
        if (!ParseControlKind(&kind)) return fail();
        ScriptControl c{};
        c.kind = kind;
        if (!ParseControlClauses(d, c) || !DefaultPickerStyle(&c)) {
            // This control is not in the dialog's vector yet, so DialogFree would miss its style.
            FreeValue(&c.style);
            return fail();
        }
        // The plain copy takes over the style's content, which is why the local control is not
        // freed on this path.
        d->controls.push_back(c);
    }
    d->state = kDlgMade;
    // Registered before it runs, so that Dialog Preserve and Remove in a handler can find it, and
    // FreeAppDialogs can free it if the app goes away.
    app->dialogs.push_back(d);
    Flag16 ok = DialogPush(d);
    SetCommandInfo(1, kValLogical, d->ok ? 1 : 0);
    if (AppIsLoaded(app)) {
        RemoveFromApp(d);
        DialogFree(d);
    }
    return ok;
}

namespace {

// One Alter Control statement's change, read before it is applied.
struct AlterControlChange {
    std::int16_t id = 0;
    std::int16_t hidden = 0, disabled = 0;
    ValueCell* value = nullptr;  // the caller's, freed by it
    std::string title;
    // Null when the title was given as text.
    ValueCell* titleVar = nullptr;
};

// Applies the change to the control of its id in the top dialog; what: 1 value, 2 caption or
// items, 4 enable, 16 show.
Flag16 DialogReadControls(AlterControlChange& change, int what) {
    ScriptControl* c = nullptr;
    if (!DialogFindControl(change.id, &c)) return 0;
    // The title goes first so that a value in the same statement is checked against the new items:
    // with Title "A;B;C" and Value 3, the count must already be 3. A refused value leaves the new
    // title in place.
    if (what & 2) {
        if (c->kind == kCtlRadioGroup || c->kind == kCtlEditText || IsPicker(c->kind)) {
            ReportError(kSevError, kMsgControlTitleFixed);
            return 0;
        }
        if (change.titleVar) {
            c->items = change.titleVar;
        } else {
            c->text = change.title;
            // Without this, ScriptControlItems would go on reading the old array in place of the
            // new text.
            c->items = nullptr;
        }
        // The old value pointed into the old items. Lists start with nothing chosen, a popup menu
        // with its first item.
        if (c->kind == kCtlListBox || c->kind == kCtlMultiListBox) c->value = 0;
        if (c->kind == kCtlMultiListBox) c->selected.clear(), c->selectedLeft = 0;
        if (c->kind == kCtlPopupMenu) c->value = 1;
    }
    if (what & 1) {
        int count = DialogItemCount(ScriptControlItems(*c).c_str());
        std::int16_t n = 0;
        switch (c->kind) {
            case kCtlButton:
            case kCtlOkButton:
            case kCtlCancelButton:
            case kCtlGroupBox:
            case kCtlStaticText:
                ReportError(kSevError, kMsgControlHasNoValue);
                return 0;
            case kCtlEditText: {
                char text[4096];
                ValueToText(change.value, text, sizeof text, -1, 1);
                c->text = text;
                break;
            }
            case kCtlCheckBox:
                c->value = ValueIsTrue(change.value) ? 1 : 0;
                break;
            default:
                if (IsPicker(c->kind)) {
                    FreeValue(&c->style);
                    CopyValue(&c->style, change.value);
                    break;
                }
                if (!ValueToSmallInt(change.value, &n)) return 0;
                // Radio groups and popup menus must have an item chosen, while lists also accept 0
                // for none. With three items, 0 is good only for a list and 4 is refused for both.
                bool inRange = c->kind == kCtlRadioGroup || c->kind == kCtlPopupMenu ? n >= 1 && n <= count
                                                                                     : n >= 0 && n <= count;
                if (!inRange) {
                    ReportError(kSevError, kMsgControlValueRange);
                    return 0;
                }
                if (c->kind == kCtlMultiListBox) {
                    // 0 clears the choice; another item joins it.
                    std::vector<std::int16_t> items = n == 0 ? std::vector<std::int16_t>{} : c->selected;
                    if (n > 0 && std::find(items.begin(), items.end(), n - 1) == items.end())
                        items.push_back(static_cast<std::int16_t>(n - 1));
                    // With items 0 and 2 chosen, Value 2 adds item 1; the call sorts the choice to
                    // 0, 1, 2 and makes reading start again from the first.
                    ScriptControlSetSelection(c, items);
                    break;
                }
                c->value = n;
                break;
        }
    }
    // The flags are copied only if their clause was given, since the change holds 0 for a clause
    // that is absent.
    if (what & 4) c->disabled = change.disabled;
    if (what & 16) c->hidden = change.hidden;
    return 1;
}

}  // namespace

// Reads all clauses before it touches the control, so a syntax error in a later clause leaves the
// control as it was.
Flag16 AlterControlStmt() {
    char word[64];
    CurrentTokenText(word, sizeof word);
    if (GetRunMode() != kRunProgram) {
        ReportError(kSevError, kMsgProgramOnly, word);
        AdvanceToken();
        return 0;
    }
    std::int16_t id = 0;
    if (!ParseShort(&id)) return 0;
    int what = 0;
    std::int16_t hidden = 0, disabled = 0;
    ValueCell value{};
    std::string title;
    ValueCell* titleVar = nullptr;
    // Each exit after this point must go through here, because a Value clause may have left
    // content in the cell.
    auto done = [&](Flag16 r) {
        FreeValue(&value);
        return r;
    };
    for (bool more = true; more;) {
        switch (CurrentKeyword()) {
            case kKwShow:
            case kKwHide:
                // The keyword must be read before the token advances, as it is the only record of
                // which of the two words was given.
                hidden = CurrentKeyword() == kKwHide;
                what |= 16;
                AdvanceToken();
                break;
            case kKwEnable:
            case kKwDisable:
                disabled = CurrentKeyword() == kKwDisable;
                what |= 4;
                AdvanceToken();
                break;
            case kKwActive:
                what |= 8;
                AdvanceToken();
                break;
            case kKwValue:
                AdvanceToken();
                // A second Value clause replaces the first, whose content has to be freed before
                // the cell is reused.
                FreeValue(&value);
                if (!EvaluateExpressionText(&value, 0)) return done(0);
                what |= 1;
                break;
            case kKwTitle:
                AdvanceToken();
                if (CurrentKeyword() == kKwFrom) {
                    AdvanceToken();
                    if (!ExpectKeyword(kKwVariable)) return done(0);
                    int index = 0;
                    if (!ParseVariableRef(&titleVar, &index)) return done(0);
                } else if (!ParseStringExprText(&title)) {
                    return done(0);
                }
                what |= 2;
                break;
            default:
                more = false;
                break;
        }
    }
    // At least one clause is required; the word found in its place is reported.
    if (!what) {
        CurrentTokenText(word, sizeof word);
        ReportError(kSevError, kMsgWordAfterKeyword, word, KeywordText(kKwAlter));
        return done(0);
    }
    if (!TopScriptDialog()) {
        // Nothing is shown: said, and the program goes on.
        ReportError(kSevNotice, kMsgNoDialogShown);
        // In display mode 1 the notice is shown at once; otherwise it stays queued.
        if (ErrGetDisplayMode() == 1) ErrFlush(1);
        return done(1);
    }
    // The values follow the field order of the struct. hidden and disabled have the same type, so
    // swapping them would still compile.
    AlterControlChange change{id, hidden, disabled, &value, title, titleVar};
    Flag16 ok = DialogReadControls(change, what);
    return done(ok);
}
