// The chooser's list box as a user works it, for the hotlink tests (the
// window layer's headers stay out of the map's).
#include "pwlwin/src/pwl_ctl.h"
#include "pwlwin/src/pwl_window.h"

namespace {
PwlWindow* ListOf(PwlWindow* popup) {
    return pwl_win_is_valid(popup) ? pwl_ctl_get(popup, 1) : nullptr;
}
}  // namespace

bool HotlinkTestLineText(PwlWindow* popup, int index, char* text, int size) {
    PwlWindow* list = ListOf(popup);
    return list && pwl_list_get_text(list, index, text, size);
}

// The down arrow typed into the list.
void HotlinkTestKeyDown(PwlWindow* popup) {
    if (PwlWindow* list = ListOf(popup))
        pwl_native_driver()->control_op(list->native, PWLN_CT_KEY, PWLK_DOWN, 0, nullptr, 0);
}

// The list box changes its selection as a click on the line does.
void HotlinkTestClickLine(PwlWindow* popup, int index) {
    if (PwlWindow* list = ListOf(popup))
        pwl_native_driver()->control_op(list->native, PWLN_CT_SET_CUR_SEL, index, 0, nullptr, 0);
}

// The list's client origin on the screen.
void HotlinkTestListOrigin(PwlWindow* popup, int* x, int* y) {
    *x = *y = 0;
    if (PwlWindow* list = ListOf(popup)) pwl_native_driver()->client_origin(list->native, x, y);
}
