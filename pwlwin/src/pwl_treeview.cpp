// Tree views: items under parents, addressed by control record and item
// handle; a handle of a deleted item finds nothing.
#include "pwlwin/src/pwl_views.h"
#include "pwlwin/src/pwl_winstate.h"

namespace {

// Carries out tree view operations by filling a PwlNativeView request and sending it to the native
// driver. on() prepares the request for one item handle, callers add the fields their operation
// needs, and treeCall checks the control and passes the request on. The driver's answer then
// becomes a flag, a handle or a number, and a negative answer means failure. The request lives on
// the caller's stack, and data or text comes back through it.
PwlNativeView on(PwlTreeItem item) {
    PwlNativeView v{};
    v.item = -1;
    v.image = -1;
    v.handle = item;
    return v;
}

// Failure is reported twice: as a negative result and in the soft error state. The kind is tested
// before the type, so type is read only from a record that passed as a control.
intptr_t treeCall(PwlWindow* tree, int code, PwlNativeView* v) {
    if (!pwl_win_check_kind(tree, kPwlKindControl) || tree->type != kPwlCtlTreeView) {
        pwl_err_set_state(kPwlSoftBadLength);
        return -1;
    }
    intptr_t r = pwl_drv()->control_op(tree->native, code, reinterpret_cast<intptr_t>(v), 0, nullptr, 0);
    if (r < 0) pwl_err_set_state(kPwlSoftBadLength);
    return r;
}

// Zero counts as success, because only negative answers are failures.
PwlFlag treeFlag(intptr_t r) {
    return r < 0 ? 0 : 1;
}

}  // namespace

PwlFlag pwl_tview_clear(PwlWindow* tree) {
    PwlNativeView v = on(0);
    return treeFlag(treeCall(tree, PWLN_VW_CLEAR, &v));
}

PwlTreeItem pwl_tview_insert(PwlWindow* tree, PwlTreeItem parent, const char* text, int32_t image,
                             PwlAttrValue data) {
    if (!text) {
        pwl_err_set_state(kPwlSoftBadArg);
        return 0;
    }
    PwlNativeView v = on(0);
    v.parent = parent;
    v.text = text;
    v.image = image;
    v.data = data;
    intptr_t r = treeCall(tree, PWLN_VW_INSERT, &v);
    // Folds failure into 0, the handle value that stands for no item.
    return r < 0 ? 0 : r;
}

PwlFlag pwl_tview_delete(PwlWindow* tree, PwlTreeItem item) {
    PwlNativeView v = on(item);
    return treeFlag(treeCall(tree, PWLN_VW_DELETE, &v));
}

// Answers -1 on failure, so 0 really means an empty tree.
int32_t pwl_tview_count(PwlWindow* tree) {
    PwlNativeView v = on(0);
    return static_cast<int32_t>(treeCall(tree, PWLN_VW_COUNT, &v));
}

PwlFlag pwl_tview_get_text(PwlWindow* tree, PwlTreeItem item, char* buffer, int32_t size) {
    if (!buffer || size <= 0) {
        pwl_err_set_state(kPwlSoftBadLength);
        return 0;
    }
    PwlNativeView v = on(item);
    v.out = buffer;
    v.size = size;
    intptr_t n = treeCall(tree, PWLN_VW_GET_TEXT, &v);
    if (n < 0) return 0;
    // A length equal to size leaves no room for the terminator: size 4 takes "abc" but refuses
    // "abcd". The buffer is emptied so that no partial text is used.
    if (n >= size) {
        buffer[0] = 0;
        pwl_err_set_state(kPwlSoftBadLength);
        return 0;
    }
    return 1;
}

PwlFlag pwl_tview_set_text(PwlWindow* tree, PwlTreeItem item, const char* text) {
    if (!text) {
        pwl_err_set_state(kPwlSoftBadArg);
        return 0;
    }
    PwlNativeView v = on(item);
    v.text = text;
    return treeFlag(treeCall(tree, PWLN_VW_SET_TEXT, &v));
}

PwlFlag pwl_tview_get_data(PwlWindow* tree, PwlTreeItem item, PwlAttrValue* data) {
    PwlNativeView v = on(item);
    if (treeCall(tree, PWLN_VW_GET_DATA, &v) < 0) return 0;
    // A null data pointer is allowed and turns the call into a mere test that the item can be
    // read.
    if (data) *data = v.data;
    return 1;
}

int32_t pwl_tview_get_image(PwlWindow* tree, PwlTreeItem item) {
    PwlNativeView v = on(item);
    return static_cast<int32_t>(treeCall(tree, PWLN_VW_GET_IMAGE, &v));
}

// Uses the same driver operation as pwl_tview_relative. 0 stands for no selection as well as for a
// failed call.
PwlTreeItem pwl_tview_get_selected(PwlWindow* tree) {
    PwlNativeView v = on(0);
    v.state = 3;
    intptr_t r = treeCall(tree, PWLN_VW_RELATIVE, &v);
    return r < 0 ? 0 : r;
}

PwlFlag pwl_tview_select(PwlWindow* tree, PwlTreeItem item) {
    if (item == 0) {
        // Nothing selected: the selected item, if any, gives the selection up.
        PwlTreeItem current = pwl_tview_get_selected(tree);
        // Because 0 may also come from a failure, the record is checked again before having
        // nothing to deselect counts as success.
        if (!current) return pwl_win_check_kind(tree, kPwlKindControl) ? 1 : 0;
        PwlNativeView v = on(current);
        // mask names the bit to change; state is still 0 from on(), so the bit is cleared.
        v.mask = kPwlViewSelected;
        return treeFlag(treeCall(tree, PWLN_VW_SET_STATE, &v));
    }
    PwlNativeView v = on(item);
    v.mask = kPwlViewSelected;
    v.state = kPwlViewSelected;
    return treeFlag(treeCall(tree, PWLN_VW_SET_STATE, &v));
}

PwlFlag pwl_tview_expand(PwlWindow* tree, PwlTreeItem item, int16_t expand) {
    PwlNativeView v = on(item);
    v.state = expand ? 1u : 0u;
    return treeFlag(treeCall(tree, PWLN_VW_EXPAND, &v));
}

PwlFlag pwl_tview_is_expanded(PwlWindow* tree, PwlTreeItem item) {
    PwlNativeView v = on(item);
    intptr_t s = treeCall(tree, PWLN_VW_GET_STATE, &v);
    // The sign test comes first because -1 has every bit set and would look expanded.
    return s > 0 && (s & kPwlViewExpanded) ? 1 : 0;
}

PwlTreeItem pwl_tview_relative(PwlWindow* tree, PwlTreeItem item, int32_t which) {
    // An unknown relation answers 0 without reaching the driver or changing the error state.
    if (which != kPwlTreeParent && which != kPwlTreeChild && which != kPwlTreeNext && which != kPwlTreeRoot)
        return 0;
    PwlNativeView v = on(item);
    v.state = static_cast<uint32_t>(which);
    intptr_t r = treeCall(tree, PWLN_VW_RELATIVE, &v);
    return r < 0 ? 0 : r;
}

PwlFlag pwl_tview_edit_label(PwlWindow* tree, PwlTreeItem item) {
    PwlNativeView v = on(item);
    return treeFlag(treeCall(tree, PWLN_VW_EDIT_LABEL, &v));
}
