// Dialog control helpers and cursor zones.
#include "dialogs/dlghelp.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/strings.h"
#include "platform/native/native.h"
#include "pwlwin/src/pwl_ctl.h"
#include "pwlwin/src/pwl_window.h"

namespace {

// Gives dialogs their helpers for edit fields, lists and combos, and for mouse cursor zones.
// EditInsertTextCompute works out an insertion on plain strings, while CtlEditInsertText fetches
// the text and selection for it and writes the result back. The combo functions share two pieces
// of state: the tracked combos, each with the index of its own extra entry, and the id of the
// combo whose selection changed last. Zone lists are kept in ascending size, so a search from the
// front meets the smallest zone first.
constexpr const char* kNoCommaBefore = "!%&(*+,-/:;<=>?[\\^{|`";
// Holds the closing brackets where kNoCommaBefore holds the opening ones: no comma is wanted just
// after "(" or just before ")".
constexpr const char* kNoCommaAfter = "!%&)*+,-/:;<=>?]\\^}|`";

// Found by dialog pointer and control id; an entry stays until CtlComboUntrackAll is called for
// that dialog.
struct TrackedCombo {
    PwlWindow* dialog;
    int32_t id;
    int32_t extra;  // the list's own entry, or -1
};

std::vector<TrackedCombo>& TrackedCombos() {
    static std::vector<TrackedCombo> tracked;
    return tracked;
}

// The pointer leads into the vector, so it is good only until a combo is tracked or untracked.
TrackedCombo* TrackedComboOf(PwlWindow* dialog, int32_t id) {
    for (TrackedCombo& t : TrackedCombos())
        if (t.dialog == dialog && t.id == id) return &t;
    return nullptr;
}

// 0 means no change is noted. CtlComboChanged clears it when it answers.
int32_t gLastComboChanged = 0;
constexpr int32_t kLayerListType = 25;

// A control of any other type counts as missing, so callers need only one null test.
PwlWindow* ComboOf(PwlWindow* dialog, int32_t id) {
    PwlWindow* c = dialog && id ? pwl_ctl_get(dialog, id) : nullptr;
    if (!c) return nullptr;
    const int32_t type = pwl_win_get_type(c);
    return type == kPwlCtlListBox || type == kPwlCtlListButton || type == kPwlCtlListEdit ? c : nullptr;
}

int16_t Smaller(const PwlRect& r) {
    return static_cast<int16_t>(std::min(r.right - r.left, r.bottom - r.top));
}

}  // namespace

Flag16 EditInsertTextCompute(const char* text, int selStart, int selEnd, const char* insert, int caretOffset,
                             int withCommas, int withBlanks, int maxLength, char* out, int size, int* caret) {
    std::string t = text ? text : "";
    // Keeps the text within the 512 bytes, terminator included, that CtlEditInsertText works with.
    if (t.size() > 511) t.resize(511);
    int n = static_cast<int>(t.size());
    selStart = std::clamp(selStart, 0, n);
    // Limited from the corrected start, so a reversed range becomes an empty one: start 4 and end
    // 2 both become 4.
    selEnd = std::clamp(selEnd, selStart, n);
    std::string before = t.substr(0, selStart), after = t.substr(selEnd);
    std::string middle = insert ? insert : "";
    if (withCommas) {
        size_t b = before.find_last_not_of(' ');
        // Blanks are skipped to find the neighbouring character. Inserting x after "a" gives "a,
        // x", but after "SUM(" it gives "SUM(x".
        if (b != std::string::npos && !std::strchr(kNoCommaBefore, before[b])) middle = ", " + middle;
        size_t a = after.find_first_not_of(' ');
        if (a != std::string::npos && !std::strchr(kNoCommaAfter, after[a])) middle += ", ";
    } else if (withBlanks) {
        if (!before.empty() && before.back() != ' ') middle = " " + middle;
        if (!after.empty() && after.front() != ' ') middle += " ";
    }
    std::string result = before + middle + after;
    int length = static_cast<int>(result.size());
    // Each limit includes the terminator, so a maxLength of 10 accepts 9 characters. On refusal
    // `out` and `caret` are not written.
    if ((maxLength > 0 && length >= maxLength) || length >= 512 || length >= size) return 0;
    StrCopyBounded(out, result.c_str(), size);
    // The offset counts from the end of the inserted text, added separators included. Putting
    // "SUM()" into an empty field with offset -1 gives caret 4, between the brackets.
    if (caret) *caret = static_cast<int>(before.size() + middle.size()) + caretOffset;
    return 1;
}

void CtlEditSelectEnd(PwlWindow* dialog, int32_t id) {
    PwlWindow* edit = dialog ? pwl_ctl_get(dialog, id) : nullptr;
    if (!edit || !edit->native) return;
    pwl_native_driver()->control_op(edit->native, PWLN_CT_TEXT_SELECT, -1, -1, nullptr, 0);
}

Flag16 CtlEditGetSel(PwlWindow* dialog, int32_t id, int* start, int* end) {
    PwlWindow* edit = dialog ? pwl_ctl_get(dialog, id) : nullptr;
    if (!edit || !edit->native) return 0;
    // Starting at -1 makes a driver that fills in nothing count as a failure.
    int first = -1, last = -1;
    if (pwl_native_driver()->control_op(edit->native, PWLN_CT_SEL_GET, reinterpret_cast<intptr_t>(&first),
                                        reinterpret_cast<intptr_t>(&last), nullptr, 0) < 0 ||
        first < 0 || last < first)
        return 0;
    if (start) *start = first;
    if (end) *end = last;
    return 1;
}

Flag16 CtlEditInsertText(PwlWindow* dialog, int32_t id, int maxLength, const char* text, int caretOffset,
                         int withCommas, int withBlanks) {
    PwlWindow* edit = dialog ? pwl_ctl_get(dialog, id) : nullptr;
    if (!edit) return 0;
    char current[512] = {};
    pwl_win_get_title(edit, current, sizeof current);
    int n = static_cast<int>(std::strlen(current)), start = n, end = n;
    // The selection of the control (the caret when nothing is selected); a
    // control without a native one takes the insertion at its end.
    int first = n, last = n;
    // A selection that ends beyond the text read here is ignored, and the insertion goes to the
    // end.
    if (CtlEditGetSel(dialog, id, &first, &last) && last <= n) {
        start = first;
        end = last;
    }
    char result[512];
    int caret = 0;
    if (!EditInsertTextCompute(current, start, end, text, caretOffset, withCommas, withBlanks, maxLength,
                               result, sizeof result, &caret))
        return 0;
    pwl_win_set_title(edit, result);
    pwl_ctl_set_text_sel(edit, caret, caret);
    return 1;
}

int CtlComboFill(PwlWindow* dialog, int32_t id, const char* items, int show) {
    PwlWindow* list = dialog ? pwl_ctl_get(dialog, id) : nullptr;
    if (!list) return 0;
    // Without items the call can bracket a fill done by the caller: a nonzero `show` hides and
    // empties the list, and zero shows it again.
    if (!items) {
        if (show) {
            pwl_win_show(list, 0);
            pwl_list_clear(list);
        } else {
            pwl_win_show(list, 1);
        }
        return pwl_list_count(list);
    }
    // With `show` 0 the items are added to those already there.
    if (show) pwl_list_clear(list);
    const char* p = items;
    // Items are separated by semicolons. "A;;B" gives an empty middle item, while the trailing
    // semicolon of "A;" adds nothing.
    while (*p) {
        const char* end = std::strchr(p, ';');
        size_t n = end ? static_cast<size_t>(end - p) : std::strlen(p);
        std::string item(p, std::min<size_t>(n, 255));
        // The "(-" item is left out and takes no index: in "A;(-;B", B ends up at 1.
        if (item != "(-") pwl_list_insert(list, -1, item.c_str());
        if (!end) break;
        p = end + 1;
    }
    if (show) pwl_win_show(list, 1);
    return pwl_list_count(list);
}

int CtlComboDropHeight(int items, int itemHeight) {
    // Three items 16 high give 16 * 5 = 80; from 10 items on the height stays at 12 rows.
    return itemHeight * (std::min(items, 10) + 2);
}

int CursorZoneCompare(const CursorZone& a, const CursorZone& b) {
    return Smaller(a.rect) - Smaller(b.rect);
}

Flag16 CursorZoneAdd(CursorZoneList* list, int16_t zone, int16_t cursor, int32_t alternative,
                     const PwlRect& rect) {
    if (!list) return 0;
    CursorZone z{zone, cursor, rect, alternative};
    // Inserts after zones of equal size, so of two such zones that overlap the one added first
    // wins.
    auto at = std::upper_bound(list->begin(), list->end(), z, [](const CursorZone& a, const CursorZone& b) {
        return CursorZoneCompare(a, b) < 0;
    });
    list->insert(at, z);
    return 1;
}

int16_t CursorZoneHit(const CursorZoneList* list, int16_t h, int16_t v, const CursorZone** zone) {
    if (zone) *zone = nullptr;
    if (!list) return 0;
    for (const CursorZone& z : *list) {
        // The left and top edges belong to the zone, the right and bottom ones do not.
        bool inside = h >= z.rect.left && h < z.rect.right && v >= z.rect.top && v < z.rect.bottom;
        // A zone with id 0 does not end the search; a larger zone under the same point can still
        // be found.
        if (inside && z.zone != 0) {
            // Points into the list, so it is good only until the list changes.
            if (zone) *zone = &z;
            return z.zone;
        }
    }
    return 0;
}

Flag16 CursorZoneFind(const CursorZoneList* list, int16_t zone, const CursorZone** out) {
    if (out) *out = nullptr;
    if (!list) return 0;
    for (const CursorZone& z : *list)
        if (z.zone == zone) {
            if (out) *out = &z;
            return 1;
        }
    return 0;
}

int32_t CursorZoneCursorAt(const CursorZoneList* list, int16_t h, int16_t v, int32_t defaultCursor,
                           int alternative) {
    const CursorZone* z = nullptr;
    if (!CursorZoneHit(list, h, v, &z)) return defaultCursor;
    return alternative ? z->alternative : z->cursor;
}

void CursorZoneApply(const CursorZoneList* list, PwlWindow* window, PwlPoint point, int32_t defaultCursor,
                     int alternative) {
    if (!window) return;
    pwl_cursor_set(window, CursorZoneCursorAt(list, point.h, point.v, defaultCursor, alternative));
}

PwlWindow* CtlGetNative(PwlWindow* dialog, int32_t id) {
    if (!dialog) return nullptr;
    // Id 0 stands for the window passed in itself.
    return id == 0 ? dialog : pwl_ctl_get(dialog, id);
}

Flag16 CtlComboSetSel(PwlWindow* dialog, int32_t id, int32_t index) {
    PwlWindow* c = ComboOf(dialog, id);
    if (!c || index < 0 || index >= pwl_list_count(c)) return 0;
    return pwl_list_select(c, index, 1);
}

int32_t CtlComboCount(PwlWindow* dialog, int32_t id) {
    PwlWindow* c = ComboOf(dialog, id);
    return c ? pwl_list_count(c) : 0;
}

Flag16 CtlComboGetItem(PwlWindow* dialog, int32_t id, int32_t index, char* out, int32_t size) {
    if (!out || size <= 0) return 0;
    // Emptied first, so a failure leaves an empty string.
    out[0] = 0;
    PwlWindow* c = ComboOf(dialog, id);
    if (!c || index < 0 || index >= pwl_list_count(c)) return 0;
    char item[256] = {};
    if (!pwl_list_get_text(c, index, item, sizeof item)) return 0;
    StrCopyBounded(out, item, static_cast<size_t>(size));
    return 1;
}

void CtlComboNoteSelChange(int32_t id) {
    gLastComboChanged = id;
}

void CtlComboNoteEditChange() {
    gLastComboChanged = 0;
}

Flag16 CtlComboChanged(PwlWindow* dialog, int32_t id) {
    PwlWindow* c = dialog && id ? pwl_ctl_get(dialog, id) : nullptr;
    // Such a control always counts as changed, and the noted id is left as it was.
    if (c && pwl_win_get_type(c) == kLayerListType) return 1;
    // With id 0, `dialog` is taken to be the control itself and its own id is used.
    const int32_t wanted = id ? id : (dialog ? dialog->control_id : 0);
    const Flag16 changed = wanted != 0 && wanted == gLastComboChanged ? 1 : 0;
    // Asking uses up the note, even when the answer is 0 because another combo changed.
    gLastComboChanged = 0;
    return changed;
}

int32_t CtlComboGetSel(PwlWindow* dialog, int32_t id) {
    PwlWindow* c = ComboOf(dialog, id);
    if (!c) return -1;
    const int32_t chosen = pwl_list_first_selected(c);
    // With nothing selected the last item is returned, and an empty list gives -1.
    return chosen >= 0 ? chosen : pwl_list_count(c) - 1;
}

Flag16 CtlComboGetText(PwlWindow* dialog, int32_t id, char* out, int32_t size) {
    if (!out || size <= 0) return 0;
    out[0] = 0;
    PwlWindow* c = ComboOf(dialog, id);
    if (!c) return 0;
    // A list with an edit field gives the text in the field, which need not be one of its items.
    if (pwl_win_get_type(c) == kPwlCtlListEdit) {
        pwl_win_get_title(c, out, size);
        return 1;
    }
    const int32_t chosen = pwl_list_first_selected(c);
    return chosen >= 0 ? CtlComboGetItem(dialog, id, chosen, out, size) : 0;
}

Flag16 CtlComboFind(PwlWindow* dialog, int32_t id, int32_t* index, const char* text, int exact) {
    if (index) *index = -1;
    PwlWindow* c = ComboOf(dialog, id);
    if (!c || !text) return 0;
    const int32_t n = pwl_list_count(c);
    for (int32_t i = 0; i < n; ++i) {
        char item[256] = {};
        pwl_list_get_text(c, i, item, sizeof item);
        // Both ways compare the whole item, not a prefix; only the case rule differs.
        if (exact ? std::strcmp(item, text) == 0 : StrEqualNoCase(item, text)) {
            if (index) *index = i;
            return 1;
        }
    }
    return 0;
}

void CtlComboTrack(PwlWindow* dialog, int32_t id) {
    // Tracking a combo twice changes nothing, so its extra entry is kept.
    if (!dialog || !id || TrackedComboOf(dialog, id)) return;
    TrackedCombos().push_back(TrackedCombo{dialog, id, -1});
}

int32_t CtlComboExtraEntry(PwlWindow* dialog, int32_t id) {
    const TrackedCombo* t = TrackedComboOf(dialog, id);
    return t ? t->extra : -1;
}

void CtlComboSetExtraEntry(PwlWindow* dialog, int32_t id, int32_t index) {
    CtlComboTrack(dialog, id);
    if (TrackedCombo* t = TrackedComboOf(dialog, id)) t->extra = index;
}

Flag16 CtlComboUntrackAll(PwlWindow* dialog) {
    auto& all = TrackedCombos();
    all.erase(std::remove_if(all.begin(), all.end(),
                             [dialog](const TrackedCombo& t) { return t.dialog == dialog; }),
              all.end());
    return 0;
}

Flag16 CtlComboIsLast(PwlWindow* dialog, int32_t id, int32_t index) {
    const TrackedCombo* t = TrackedComboOf(dialog, id);
    // The test for 0 or more keeps an index of -1 from matching a combo that has no extra entry.
    return t && t->extra >= 0 && index == t->extra ? 1 : 0;
}

Flag16 CtlComboSetItems(PwlWindow* dialog, int32_t id, const std::vector<std::string>& items,
                        int32_t select) {
    PwlWindow* list = dialog ? pwl_ctl_get(dialog, id) : nullptr;
    if (!list) return 0;
    // The old index would point at an ordinary item after the refill. Combos without an extra
    // entry are not touched, so they do not become tracked here.
    if (CtlComboExtraEntry(dialog, id) >= 0) CtlComboSetExtraEntry(dialog, id, -1);
    pwl_list_suspend(list);
    pwl_list_clear(list);
    for (const std::string& item : items) pwl_list_insert(list, -1, item.c_str());
    pwl_list_resume(list);
    if (select >= 0 && select < static_cast<int32_t>(items.size())) pwl_list_select(list, select, 1);
    return 1;
}

Flag16 CtlComboSetItemText(PwlWindow* dialog, int32_t id, int32_t index, int32_t other, const char* text) {
    PwlWindow* list = dialog ? pwl_ctl_get(dialog, id) : nullptr;
    if (!list || !text) return 0;
    // An index of -1 means the item selected now.
    if (index == -1) index = pwl_list_first_selected(list);
    // Any item but `other` is simply selected; `text` is used only when index and `other` are the
    // same.
    if (index != other)
        return index >= 0 && index < pwl_list_count(list) ? pwl_list_select(list, index, 1) : 0;
    // The own entry stands just before `other`: replaced in place, or put there.
    int32_t at = other;
    // With `other` at 2, the first call inserts at 2 and moves that item to 3. The next call, with
    // `other` 3, finds the extra entry at 2 and replaces it, so entries do not pile up. The test
    // for more than 0 matters because "no extra entry" is -1, which would match an `other` of 0.
    if (CtlComboExtraEntry(dialog, id) == other - 1 && other > 0) {
        at = other - 1;
        pwl_list_delete(list, at);
    }
    char item[256];
    StrCopyBounded(item, text, sizeof item);
    pwl_list_insert(list, at, item);
    CtlComboSetExtraEntry(dialog, id, at);
    return pwl_list_select(list, at, 1);
}
