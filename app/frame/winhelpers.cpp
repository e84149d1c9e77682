#include "frame/winhelpers.h"

#include <cstring>
#include <string>

#include "core/strings.h"
#include "frame/winreg.h"
#include "pwlwin/src/pwl_ctl.h"
#include "pwlwin/src/pwl_window.h"

void DocWindowsEnableAll() {
    for (int i = 0; i < WinRegistryCount(); ++i)
        if (WindowRec* r = WinRegistryAt(i); r && pwl_win_is_valid(r->window)) pwl_win_enable(r->window, 1);
}

void DocWindowsEnableExcept(PwlWindow* window) {
    if (!WinIsRegistered(window)) {
        DocWindowsEnableAll();
        return;
    }
    for (int i = 0; i < WinRegistryCount(); ++i)
        if (WindowRec* r = WinRegistryAt(i); r && pwl_win_is_valid(r->window))
            pwl_win_enable(r->window, r->window == window ? 1 : 0);
}

void ListBoxReplaceItem(PwlWindow* list, int32_t index, const char* text) {
    if (!pwl_win_is_valid(list) || index < 0 || index >= pwl_list_count(list)) return;
    pwl_list_suspend(list);
    bool selected = pwl_list_is_selected(list, index) != 0;
    pwl_list_insert(list, index, text ? text : "");
    pwl_list_delete(list, index + 1);
    if (selected) pwl_list_select(list, index, 1);
    pwl_list_resume(list);
}

void ListBoxFillFromText(PwlWindow* list, const char* text) {
    if (!pwl_win_is_valid(list) || !text) return;
    const char* p = text;
    while (true) {
        const char* end = std::strchr(p, ';');
        std::size_t n = end ? static_cast<std::size_t>(end - p) : std::strlen(p);
        std::string item(p, n < 255 ? n : 255);
        if (item.compare(0, 2, "(-") != 0) pwl_list_insert(list, -1, item.c_str());
        if (!end) break;
        p = end + 1;
    }
}

int32_t ListCtlForEachSelected(PwlWindow* list, ListSelectedRoutine callback, void* data) {
    if (!pwl_win_is_valid(list) || !callback) return 1;
    int32_t answer = 1;
    pwl_list_suspend(list);
    int32_t n = pwl_list_count(list);
    for (int32_t i = 0; i < n; ++i) {
        if (!pwl_list_is_selected(list, i)) continue;
        char text[256] = {};
        pwl_list_get_text(list, i, text, sizeof text);
        answer = callback(text, i, data);
        if (!answer) break;
    }
    pwl_list_resume(list);
    return answer;
}
