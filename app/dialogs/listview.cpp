// List-view controls of dialogs.
#include "dialogs/listview.h"

#include <strings.h>

#include <cstring>
#include <vector>

#include "core/basics.h"
#include "core/strings.h"
#include "platform/native/native.h"

namespace {

// A control of another type gives null just like a missing one, so the functions below need only
// one test before they use list-view calls.
PwlWindow* List(PwlWindow* dialog, std::int32_t id) {
    PwlWindow* c = dialog ? pwl_ctl_get(dialog, id) : nullptr;
    return c && pwl_win_get_type(c) == kPwlCtlListView ? c : nullptr;
}

// A cell's whole text, however long.
bool CellText(PwlWindow* list, std::int32_t item, std::int32_t column, std::vector<char>* text) {
    // The toolkit's error state is put back on both ways out, so failed tries with a small buffer
    // are not seen by the caller.
    int32_t saved = pwl_err_get_state();
    // A failed read is tried again with twice the buffer, from 512 bytes up to 1 MiB. A text of
    // 700 characters fails at 512 and is read at 1024.
    for (size_t size = 512; size <= (1u << 20); size *= 2) {
        text->assign(size, 0);
        pwl_err_set_state(0);
        if (pwl_lview_get_text(list, item, column, text->data(), static_cast<int32_t>(size))) {
            pwl_err_set_state(saved);
            return true;
        }
        // A row outside the list fails at any size, so larger buffers are not tried.
        if (item < 0 || item >= pwl_lview_count(list)) break;
    }
    pwl_err_set_state(saved);
    return false;
}

}  // namespace

Flag16 CtlListClear(PwlWindow* dialog, std::int32_t id) {
    PwlWindow* list = List(dialog, id);
    return list ? pwl_lview_clear(list) : 0;
}

void CtlListUpdate(PwlWindow* dialog, std::int32_t id) {
    if (PwlWindow* list = List(dialog, id)) pwl_lview_update(list);
}

void CtlListAppend(PwlWindow* dialog, std::int32_t id, const char* text, std::int32_t image) {
    PwlWindow* list = List(dialog, id);
    if (!list) return;
    // The current count is the index just past the last item, which makes the insertion an append.
    pwl_lview_insert(list, pwl_lview_count(list), text ? text : "", image);
}

Flag16 CtlListSelect(PwlWindow* dialog, std::int32_t id, std::int32_t index) {
    PwlWindow* list = List(dialog, id);
    if (!list || index < 0 || index >= pwl_lview_count(list)) return 0;
    return pwl_lview_select(list, index, 1);
}

std::int32_t CtlListGetSel(PwlWindow* dialog, std::int32_t id) {
    PwlWindow* list = List(dialog, id);
    return list ? pwl_lview_next_selected(list, -1) : -1;
}

Flag16 CtlListGetSelText(PwlWindow* dialog, std::int32_t id, char* out, int size) {
    PwlWindow* list = List(dialog, id);
    std::int32_t index = list ? pwl_lview_next_selected(list, -1) : -1;
    if (index < 0) return 0;
    // Without a buffer the call only asks whether something is selected. If the text cannot be
    // read the result is 0 and out keeps its content.
    if (out && size > 0) {
        std::vector<char> text;
        if (!CellText(list, index, 0, &text)) return 0;
        StrCopyBounded(out, text.data(), static_cast<std::size_t>(size));
    }
    return 1;
}

Flag16 CtlListSetColumn(PwlWindow* dialog, std::int32_t id, std::int32_t column, const char* text) {
    PwlWindow* list = List(dialog, id);
    if (!list || column < 0) return 0;
    if (column < pwl_lview_column_count(list)) {
        pwl_lview_column_set(list, column, text ? text : "");
        return 1;
    }
    // Column 0 is sized from the list: a client width of 200 gives 199. Other columns pass -1 and
    // leave the width to the toolkit.
    std::int32_t width = column == 0 ? pwl_lview_client_width(list) - 1 : -1;
    return pwl_lview_column_insert(list, column, text ? text : "", width) < 0 ? 0 : 1;
}

Flag16 CtlListNotifySelChange(PwlWindow*, std::int32_t, const PwlNotify* notify, std::int32_t* index) {
    // The same code also reports other state changes, such as an item losing its selection; only a
    // new state with the selected bit counts.
    if (!notify || notify->code != PWLN_LVN_ITEMCHANGED || !(notify->new_state & kPwlViewSelected)) return 0;
    if (index) *index = notify->item;
    return 1;
}

Flag16 CtlListNotifyEndEdit(PwlWindow* dialog, std::int32_t id, PwlNotify* notify, char* out, int size,
                            std::int32_t* index) {
    if (!notify || notify->code != PWLN_LVN_ENDLABELEDIT) return 0;
    Flag16 taken = 0;
    if (notify->text) {
        // The trimming changes the notification's own text, so later readers of it see the short
        // form. "  Road " is taken as "Road"; a label of blanks becomes empty and is refused.
        StrTrimLeft(notify->text);
        StrTrimRight(notify->text);
        if (*notify->text) {
            if (out && size > 0) StrCopyBounded(out, notify->text, static_cast<std::size_t>(size));
            if (index) *index = notify->item;
            taken = 1;
        }
    }
    // A dialog's edit field that holds the focus gets it again by way of the list.
    PwlNativeDriver* d = pwl_native_driver();
    PwlNwnd focus = d->get_focus();
    char cls[40] = {};
    PwlWindow* list = List(dialog, id);
    // This runs after a cancelled or blank edit too, since taken only decides the result. The
    // class name is compared without regard to case.
    if (list && focus && d->control_info(focus, cls, sizeof cls, nullptr, nullptr) &&
        strcasecmp(cls, "edit") == 0) {
        PwlNwnd listNative = reinterpret_cast<PwlNwnd>(pwl_attr_get(list, kPwlAttrNativeHandle));
        // Setting the focus on the field that already has it would not move it, so it goes to the
        // list first and then back.
        d->set_focus(listNative);
        d->set_focus(focus);
    }
    return taken;
}

Flag16 CtlListNotifyDelete(PwlWindow*, std::int32_t, const PwlNotify* notify) {
    return notify && notify->code == PWLN_LVN_KEYDOWN && notify->key == static_cast<int32_t>(PWLK_DELETE) ? 1
                                                                                                          : 0;
}

Flag16 CtlListNotifyDblClick(PwlWindow* dialog, std::int32_t id, const PwlNotify* notify, Flag16* hit) {
    if (!notify || notify->code != PWLN_NM_DBLCLK) return 0;
    if (hit) {
        *hit = 0;
        PwlWindow* list = List(dialog, id);
        PwlRect r{};
        // Right and bottom lie outside the image: with left 4 and right 20, positions 4 to 19 hit.
        // A double click beside the items leaves hit at 0, yet the function still returns 1.
        if (list && notify->item >= 0 && pwl_lview_item_rect(list, notify->item, 1, &r))
            *hit = notify->h >= r.left && notify->h < r.right && notify->v >= r.top && notify->v < r.bottom;
    }
    return 1;
}

std::int32_t CtlListCount(PwlWindow* dialog, std::int32_t id) {
    PwlWindow* list = List(dialog, id);
    std::int32_t n = list ? pwl_lview_count(list) : 0;
    // A negative count from the toolkit is turned into 0, so callers can use the result as a loop
    // bound.
    return n < 0 ? 0 : n;
}

Flag16 CtlListFind(PwlWindow* dialog, std::int32_t id, const char* text) {
    PwlWindow* list = List(dialog, id);
    // A null text finds nothing, and the selection then stays as it was.
    std::int32_t index = list && text ? pwl_lview_find(list, text) : -1;
    if (index < 0) return 0;
    pwl_lview_select(list, index, 1);
    return 1;
}

Flag16 CtlListSetImages(PwlWindow* dialog, std::int32_t id, std::int32_t bitmapId, std::int32_t width,
                        Flag16 transparent) {
    PwlWindow* list = List(dialog, id);
    // Any result from 0 up is success; only a negative one means failure.
    return list && pwl_view_set_images(list, bitmapId, width, transparent) >= 0 ? 1 : 0;
}

Flag16 CtlListSetItemText(PwlWindow* dialog, std::int32_t id, std::int32_t item, std::int32_t column,
                          const char* text) {
    PwlWindow* list = List(dialog, id);
    return list ? pwl_lview_set_text(list, item, column, text ? text : "") : 0;
}

void CtlListEditLabel(PwlWindow* dialog, std::int32_t id, std::int32_t item) {
    if (PwlWindow* list = List(dialog, id)) pwl_lview_edit_label(list, item);
}
