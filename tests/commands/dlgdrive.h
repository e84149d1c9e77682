#pragma once
// Driving the command dialogs as a user would: control events, choosing a
// list entry by its text, typing into an edit and pressing a button.
#include <string>
#include <vector>

#include "dialogs/dlghelp.h"
#include "pwlwin/src/pwl_ctl.h"
#include "pwlwin/src/pwl_window.h"

inline void DlgDriveEvent(PwlWindow* dialog, int id, int type) {
    PwlEvent e{};
    e.kind = kPwlEvControl;
    e.control.id = static_cast<int16_t>(id);
    e.control.type = static_cast<int16_t>(type);
    pwl_win_dispatch_event(dialog, &e);
}

// The texts of a list's entries, top to bottom; none when there is no such list.
inline std::vector<std::string> DlgDriveListTexts(PwlWindow* dialog, int id) {
    std::vector<std::string> texts;
    PwlWindow* list = pwl_ctl_get(dialog, id);
    for (int i = 0; list && i < pwl_list_count(list); ++i) {
        char item[128] = "";
        pwl_list_get_text(list, i, item, sizeof item);
        texts.push_back(item);
    }
    return texts;
}

// Chooses the entry of a drop-down list by its text, as a click gives it.
inline bool DlgDriveChoose(PwlWindow* dialog, int id, const char* text) {
    PwlWindow* list = pwl_ctl_get(dialog, id);
    if (!list) return false;
    for (int i = 0; i < pwl_list_count(list); ++i) {
        char item[128] = "";
        pwl_list_get_text(list, i, item, sizeof item);
        if (std::string(item) == text) {
            pwl_list_select(list, i, 1);
            // The frame's native hook notes a choice the user makes as it goes by.
            CtlComboNoteSelChange(id);
            DlgDriveEvent(dialog, id, kPwlCtlListButton);
            return true;
        }
    }
    return false;
}

inline void DlgDriveType(PwlWindow* dialog, int id, const char* text) {
    pwl_win_set_title(pwl_ctl_get(dialog, id), text);
    DlgDriveEvent(dialog, id, kPwlCtlEdit);
}

inline void DlgDrivePress(PwlWindow* dialog, int id) {
    pwl_ctl_click(pwl_ctl_get(dialog, id));
}

inline std::string DlgDriveTitle(PwlWindow* dialog) {
    char title[128] = "";
    pwl_win_get_title(dialog, title, sizeof title);
    return title;
}
