// The two-list chooser.
#include "commands/listpair.h"

#include <cstring>
#include <string>

#include "commands/dlgvalues.h"
#include "commands/exprdlg.h"
#include "commands/pickers.h"
#include "commands/updcol.h"
#include "core/messages.h"
#include "core/strings.h"
#include "dialogs/dlghelp.h"
#include "pwlwin/src/pwl_ctl.h"
#include "pwlwin/src/pwl_window.h"
#include "res/msgids.h"
#include "tables/predicates.h"

namespace {

// Keeps the two lists of a chooser dialog in step: entries move from a source list to a chosen
// list and back, and the chosen ones can be reordered. Each list has a parallel vector of numbers,
// one per entry, shared through Data(), so inserts and deletes go through ListCtlInsert and
// ListCtlDelete to keep both aligned. ListPairInit comes first, since it finds the controls and
// fills the source; DlgListMoveItems then carries out clicks, and DlgListButtonsUpdate derives the
// button states from what the lists hold afterwards. An entry's number is its place in the full
// source list, or -1 for one made in a dialog.
constexpr int kTextSize = 257;

std::map<PwlWindow*, std::vector<std::int32_t>>& Data() {
    static std::map<PwlWindow*, std::vector<std::int32_t>> data;
    return data;
}

bool IsList(PwlWindow* list) {
    if (!pwl_win_is_valid(list)) return false;
    int type = pwl_win_get_type(list);
    return type == kPwlCtlListBox || type == kPwlCtlListButton;
}

// Fits the vector to the control's present count before handing it out: entries the vector does
// not know yet get -1, surplus numbers at the end are dropped. The fit works only at the end, so
// an insert or delete in the middle must also change the vector at that index.
std::vector<std::int32_t>& DataOf(PwlWindow* list) {
    std::vector<std::int32_t>& d = Data()[list];
    auto n = static_cast<std::size_t>(pwl_list_count(list) > 0 ? pwl_list_count(list) : 0);
    if (d.size() < n) d.resize(n, -1);
    if (d.size() > n) d.resize(n);
    return d;
}

std::string TextAt(PwlWindow* list, int index) {
    char text[kTextSize] = {};
    pwl_list_get_text(list, index, text, sizeof text);
    return text;
}

// An entry is recognised by its text alone. These entries open a dialog and are themselves never
// moved to the chosen list.
bool IsSpecial(const std::string& text) {
    return text == LoadResString(kStrPickerAll) || text == LoadResString(kStrPickerExpression);
}

std::vector<int> Selected(PwlWindow* list) {
    std::vector<int> out;
    int n = list ? pwl_list_count(list) : 0;
    for (int i = 0; i < n; ++i)
        if (pwl_list_is_selected(list, i)) out.push_back(i);
    return out;
}

void SelectOnly(PwlWindow* list, int index) {
    int n = pwl_list_count(list);
    for (int i = 0; i < n; ++i)
        if (pwl_list_is_selected(list, i)) pwl_list_select(list, i, 0);
    if (index >= 0 && index < n) pwl_list_select(list, index, 1);
}

}  // namespace

std::int32_t ListCtlGetItemData(PwlWindow* list, int index) {
    if (!IsList(list)) return -1;
    std::vector<std::int32_t>& d = DataOf(list);
    return index >= 0 && index < static_cast<int>(d.size()) ? d[static_cast<std::size_t>(index)] : -1;
}

void ListCtlSetItemData(PwlWindow* list, int index, std::int32_t data) {
    if (!IsList(list)) return;
    std::vector<std::int32_t>& d = DataOf(list);
    if (index >= 0 && index < static_cast<int>(d.size())) d[static_cast<std::size_t>(index)] = data;
}

int ListCtlInsert(PwlWindow* list, int index, const char* text, std::int32_t data) {
    if (!IsList(list)) return -1;
    // Fetched before the control changes: afterwards DataOf would already have grown the vector,
    // and the insert below would add a second number for the same entry.
    std::vector<std::int32_t>& d = DataOf(list);
    int n = pwl_list_count(list);
    if (index < 0 || index > n) index = n;
    pwl_list_insert(list, index == n ? -1 : index, text);
    d.insert(d.begin() + index, data);
    return index;
}

void ListCtlDelete(PwlWindow* list, int index) {
    if (!IsList(list)) return;
    // Also fetched before the control changes, or DataOf would drop the last number instead of the
    // one at the index.
    std::vector<std::int32_t>& d = DataOf(list);
    if (index < 0 || index >= static_cast<int>(d.size())) return;
    pwl_list_delete(list, index);
    d.erase(d.begin() + index);
}

// Searches from the end for the last number below the wanted one and gives the place after it; -1
// means append. With {0, 1, 3, 4} and 2 wanted, the 1 at index 1 stops the search and the result
// is 2; with {0, 1} and 5 wanted it is -1, as for an empty vector.
int ListInsertPosOf(const std::vector<std::int32_t>& data, std::int32_t wanted) {
    int index = 0;
    for (int i = static_cast<int>(data.size()) - 1; i >= 0; --i)
        if (data[static_cast<std::size_t>(i)] < wanted) {
            index = i + 1;
            break;
        }
    return index == static_cast<int>(data.size()) ? -1 : index;
}

int ListCtlFindInsertPos(PwlWindow* list, std::int32_t data) {
    if (!IsList(list)) return -1;
    return ListInsertPosOf(DataOf(list), data);
}

Flag16 ListPairInit(ListPairRec* p, MessageId add, MessageId remove, MessageId up, MessageId down) {
    if (!p || !p->dialog) return 0;
    DlgSetItemText(p->dialog, p->addId, LoadResString(add));
    DlgSetItemText(p->dialog, p->removeId, LoadResString(remove));
    DlgSetItemText(p->dialog, p->upId, LoadResString(up));
    DlgSetItemText(p->dialog, p->downId, LoadResString(down));
    p->sourceCount = p->chosenCount = 0;
    p->source = pwl_ctl_get(p->dialog, p->sourceId);
    p->chosen = pwl_ctl_get(p->dialog, p->chosenId);
    // The numbers are kept by window pointer, so any left under this pointer from earlier use must
    // not pass to the new list.
    if (p->chosen) Data()[p->chosen].clear();
    if (p->table) ListPairFillSource(p);
    return p->source && p->chosen ? 1 : 0;
}

void ListPairFillSource(ListPairRec* p) {
    if (!p || !p->source) return;
    TableRec* tables[1] = {p->table};
    std::vector<std::string> names = PickerColumnNames(tables, 1, p->filter, 0);
    if ((p->flags & kPairNewColumn) && DlgColumnChooserQualifies(p->table))
        names.push_back(LoadResString(kStrPickerAll));
    if (p->flags & kPairExpression) names.push_back(LoadResString(kStrPickerExpression));
    CtlComboSetItems(p->dialog, p->sourceId, names, 0);
    std::vector<std::int32_t>& d = Data()[p->source];
    d.clear();
    for (std::size_t i = 0; i < names.size(); ++i) d.push_back(static_cast<std::int32_t>(i));
    // Taken entries are left out by text, but the others keep their numbers: with A, B, C and B
    // chosen, the source holds 0 and 2, and the gap shows where B belongs when it returns.
    if (p->flags & kPairTake) {
        int n = p->chosen ? pwl_list_count(p->chosen) : 0;
        for (int c = n - 1; c >= 0; --c) {
            int s = -1;
            if (ListPairFindText(c, p, &s)) ListCtlDelete(p->source, s);
        }
    }
}

Flag16 ListPairFindText(int chosenIndex, ListPairRec* p, int* sourceIndex) {
    if (!p || !p->source || !p->chosen) return 0;
    std::string text = TextAt(p->chosen, chosenIndex);
    int n = pwl_list_count(p->source);
    for (int i = 0; i < n; ++i)
        if (TextAt(p->source, i) == text) {
            if (sourceIndex) *sourceIndex = i;
            return 1;
        }
    return 0;
}

// Runs the dialog of the first selected entry if it is a special one, then appends the result to
// the source as the only selection, so that the caller can add it like an ordinary entry. 0 covers
// an ordinary entry as well as a cancelled dialog or an empty result.
Flag16 ListPairTakeSpecialItem(ListPairRec* p) {
    if (!p || !p->source) return 0;
    int chosen = pwl_list_first_selected(p->source);
    if (chosen < 0) return 0;
    std::string text = TextAt(p->source, chosen);
    char result[kTextSize] = {};
    if (text == LoadResString(kStrPickerExpression)) {
        TableRec* tables[1] = {p->table};
        if (!DlgRun3570(result, sizeof result, tables, 1, (p->flags & kPairNumeric) ? kExprExpectNumeric : 0))
            return 0;
    } else if (text == LoadResString(kStrPickerAll)) {
        if (!DlgRunColumnChooser(p->table, p->newColumnNumber, result)) return 0;
    } else {
        return 0;
    }
    if (!result[0]) return 0;
    int at = ListCtlInsert(p->source, -1, result, -1);
    SelectOnly(p->source, at);
    return 1;
}

void DlgListMoveItems(ListPairRec* p, std::int32_t id, int doubleClick) {
    if (!p || !p->source || !p->chosen) return;
    bool special = false;
    if (id == p->addId) {
        special = ListPairTakeSpecialItem(p) != 0;
    } else if (id == p->sourceId) {
        // A single click is enough for a special entry; an ordinary one needs a double click,
        // which then counts as the add button.
        special = ListPairTakeSpecialItem(p) != 0;
        if (!special && !doubleClick) return;
        id = p->addId;
    } else if (id == p->chosenId) {
        if (!doubleClick) return;
        id = p->removeId;
    }
    // Suspended only after the dialogs above and the early returns, so each suspend meets its
    // resume at the end.
    pwl_list_suspend(p->source);
    pwl_list_suspend(p->chosen);
    if (id == p->addId) {
        std::vector<int> picked = Selected(p->source);
        int last = -1;
        for (int i : picked) {
            std::string text = TextAt(p->source, i);
            if (text.empty() || IsSpecial(text)) continue;
            if (p->flags & kPairCopy)
                ListCtlInsert(p->chosen, -1, text.c_str(), ListCtlGetItemData(p->source, i));
            if (p->added) p->added(i, text.c_str());
            last = i;
        }
        // An entry made by a dialog leaves the source even without kPairTake, as it was put there
        // only to be added. Deleting from the highest index down keeps the remaining picked
        // indices valid.
        if ((p->flags & kPairTake) || special) {
            for (auto it = picked.rbegin(); it != picked.rend(); ++it) {
                std::string text = TextAt(p->source, *it);
                if (!text.empty() && !IsSpecial(text)) {
                    ListCtlDelete(p->source, *it);
                    // Keeps `last` in front of the entry that followed the picked ones. With 1 and
                    // 3 picked out of five, it goes from 3 to 1, and index 2 is then the former
                    // entry 4, which gets selected.
                    if (*it <= last) --last;
                }
            }
        }
        int n = pwl_list_count(p->source);
        int next = last + 1 < n ? last + 1 : n - 1;
        SelectOnly(p->source, -1);
        if (n > 0 && next >= 0) pwl_list_select(p->source, next, 1);
        SelectOnly(p->chosen, pwl_list_count(p->chosen) - 1);
    } else if (id == p->removeId) {
        std::vector<int> picked = Selected(p->chosen);
        int lowest = picked.empty() ? 0 : picked.front();
        for (auto it = picked.rbegin(); it != picked.rend(); ++it) {
            std::string text = TextAt(p->chosen, *it);
            std::int32_t data = ListCtlGetItemData(p->chosen, *it);
            ListCtlDelete(p->chosen, *it);
            // An entry numbered -1 came from a dialog and has no place in the source, so it is not
            // put back.
            if ((p->flags & kPairRestore) && data >= 0) {
                ListCtlInsert(p->source, ListCtlFindInsertPos(p->source, data), text.c_str(), data);
                if (pwl_list_count(p->source) == 1) pwl_list_select(p->source, 0, 1);
            }
            // Called after the entry is gone, highest index first; the index is the one it had
            // before its removal.
            if (p->removed) p->removed(*it, text.c_str());
        }
        int n = pwl_list_count(p->chosen);
        // The selection goes to the entry above the lowest removed one: removing 2 and 3 selects
        // 1. An emptied list gives -1, which selects nothing.
        int keep = lowest - 1 < 0 ? 0 : lowest - 1;
        if (keep >= n) keep = n - 1;
        SelectOnly(p->chosen, keep);
        if (p->table) ListPairFillSource(p);
    } else if (id == p->upId || id == p->downId) {
        std::vector<int> picked = Selected(p->chosen);
        if (!picked.empty()) {
            int at = picked.front(), n = pwl_list_count(p->chosen);
            std::string text = TextAt(p->chosen, at);
            std::int32_t data = ListCtlGetItemData(p->chosen, at);
            // Only the first selected entry moves, and its target stays within the list. The
            // target also holds after the delete: in a list of four, moving entry 2 down gives 3,
            // which is then the count and so means the end.
            int to = id == p->upId ? (at > 0 ? at - 1 : 0) : (at + 1 < n ? at + 1 : n - 1);
            ListCtlDelete(p->chosen, at);
            ListCtlInsert(p->chosen, to, text.c_str(), data);
            SelectOnly(p->chosen, to);
        }
    }
    pwl_list_resume(p->source);
    pwl_list_resume(p->chosen);
}

// s and k count the selected source and chosen entries, c all the chosen ones, f is the first
// selected chosen index and m the maximum. With c 3, m 4 and s 2, add is off because 5 exceeds 4,
// yet the source stays enabled so that a smaller selection can be made.
ListPairEnabled ListPairButtonStates(int s, int c, int k, int f, int m) {
    ListPairEnabled e{};
    e.add = s > 0 && c + s <= m;
    e.remove = c > 0 && k > 0;
    e.up = c > 1 && f > 0 && k == 1;
    e.down = c > 1 && f < c - 1 && k == 1;
    e.source = c < m;
    return e;
}

// DlgListMoveItems changes neither the stored counts nor the buttons, so this has to follow it,
// and any change of selection too.
void DlgListButtonsUpdate(ListPairRec* p) {
    if (!p || !p->source || !p->chosen) return;
    p->sourceCount = pwl_list_count(p->source);
    p->chosenCount = pwl_list_count(p->chosen);
    std::vector<int> chosen = Selected(p->chosen);
    ListPairEnabled e = ListPairButtonStates(static_cast<int>(Selected(p->source).size()), p->chosenCount,
                                             static_cast<int>(chosen.size()),
                                             chosen.empty() ? -1 : chosen.front(), p->maximum);
    const std::pair<std::int32_t, bool> states[] = {
        {p->addId, e.add}, {p->removeId, e.remove}, {p->upId, e.up}, {p->downId, e.down}};
    for (const auto& [id, on] : states)
        if (PwlWindow* c = pwl_ctl_get(p->dialog, id)) pwl_win_enable(c, on ? 1 : 0);
    pwl_win_enable(p->source, e.source ? 1 : 0);
}
