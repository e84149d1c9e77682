#pragma once
// Dialogs driven as a user would: once DriveDialog is the dialog runner's test
// driver, gDialogAct answers each dialog the runner shows.
#include <functional>
#include <string>

#include "platform/native/native.h"
#include "pwlwin/src/pwl_ctl.h"
#include "pwlwin/src/pwl_window.h"

inline std::function<void(PwlWindow*)> gDialogAct;

inline void DriveDialog(PwlWindow* dialog, void*) {
    if (gDialogAct) gDialogAct(dialog);
}

// The text of a control, empty when the dialog has no such control.
inline std::string ControlText(PwlWindow* dialog, int id) {
    char text[256] = "";
    if (PwlWindow* c = pwl_ctl_get(dialog, id)) pwl_win_get_title(c, text, sizeof text);
    return text;
}

// Text put in a field without the change event typing gives.
inline void SetControlText(PwlWindow* dialog, int id, const char* text) {
    pwl_win_set_title(pwl_ctl_get(dialog, id), text);
}

inline bool ControlEnabled(PwlWindow* dialog, int id) {
    PwlWindow* c = pwl_ctl_get(dialog, id);
    return c && c->native && pwl_native_driver()->is_enabled(c->native);
}

// A line of a list control.
inline std::string ListLine(PwlWindow* list, int index) {
    char text[300] = "";
    pwl_list_get_text(list, index, text, sizeof text);
    return text;
}

// A window's title as it stands.
inline std::string WindowTitle(PwlWindow* w) {
    char text[256] = "";
    pwl_win_get_title(w, text, sizeof text);
    return text;
}

// Whether a window is on the screen (false for none).
inline bool WindowShown(PwlWindow* w) {
    return w && w->native && pwl_native_driver()->is_visible(w->native);
}
