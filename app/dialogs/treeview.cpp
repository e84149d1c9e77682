// Tree-view controls of dialogs.
#include "dialogs/treeview.h"

namespace {

// The control functions below reach their tree through this lookup; a null dialog, no control
// found or a control of another kind gives null, and they then do nothing or return 0.
PwlWindow* Tree(PwlWindow* dialog, std::int32_t id) {
    PwlWindow* c = dialog ? pwl_ctl_get(dialog, id) : nullptr;
    return c && pwl_win_get_type(c) == kPwlCtlTreeView ? c : nullptr;
}

}  // namespace

void CtlTreeClear(PwlWindow* dialog, std::int32_t id) {
    if (PwlWindow* tree = Tree(dialog, id)) pwl_tview_clear(tree);
}

PwlTreeItem CtlTreeInsert(PwlWindow* dialog, std::int32_t id, const char* text, PwlAttrValue data,
                          std::int32_t image, PwlTreeItem parent) {
    PwlWindow* tree = Tree(dialog, id);
    // Null text goes in as an empty string; 0 stands for no item, so it also reports a missing
    // tree.
    return tree ? pwl_tview_insert(tree, parent, text ? text : "", image, data) : 0;
}

Flag16 CtlTreeSetImages(PwlWindow* dialog, std::int32_t id, std::int32_t bitmapId, std::int32_t width,
                        Flag16 transparent) {
    PwlWindow* tree = Tree(dialog, id);
    // Only a negative result counts as failure.
    return tree && pwl_view_set_images(tree, bitmapId, width, transparent) >= 0 ? 1 : 0;
}

PwlTreeItem CtlTreeGetSel(PwlWindow* dialog, std::int32_t id, PwlAttrValue* data) {
    PwlWindow* tree = Tree(dialog, id);
    PwlTreeItem item = tree ? pwl_tview_get_selected(tree) : 0;
    // The word is zeroed first, so the caller reads 0 when there is no tree or no selected item.
    if (data) {
        *data = 0;
        if (item) pwl_tview_get_data(tree, item, data);
    }
    return item;
}

Flag16 CtlTreeExpand(PwlWindow* dialog, std::int32_t id, PwlTreeItem item, Flag16 expand) {
    PwlWindow* tree = Tree(dialog, id);
    return tree ? pwl_tview_expand(tree, item, expand) : 0;
}

Flag16 CtlTreeNotifySelChange(const PwlNotify* notify, PwlTreeItem* item, PwlAttrValue* data) {
    if (!notify || notify->code != PWLN_TVN_SELCHANGED) return 0;
    if (item) *item = notify->handle;
    // Without an item the notification's own data word is ignored.
    if (data) *data = notify->handle ? notify->data : 0;
    return 1;
}
