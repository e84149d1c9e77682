#pragma once
// One entry of a dialog built in code: a control of `type` at a rectangle in
// dialog units with its title, id and flags (the title must outlive the dialog's creation).
#include <cstring>
#include <string>

#include "pwlwin/src/pwl_ctl.h"

inline PwlControlDef DialogDef(int type, int top, int left, int bottom, int right, const char* title, int id,
                               int flags = 0) {
    PwlControlDef d{};
    d.type = type;
    d.rect = PwlRect{static_cast<int16_t>(top), static_cast<int16_t>(left), static_cast<int16_t>(bottom),
                     static_cast<int16_t>(right)};
    d.title = const_cast<char*>(title);
    d.units = 2;
    d.word5 = id;
    d.flags = flags;
    return d;
}

// The text of control `id` of a dialog, at most capacity - 1 bytes (a caller
// that refuses overlong input asks for one byte more than a field holds).
inline std::string DialogFieldText(PwlWindow* dialog, int id, int capacity) {
    std::string t(static_cast<std::size_t>(capacity > 0 ? capacity : 1), '\0');
    if (PwlWindow* c = pwl_ctl_get(dialog, id)) pwl_win_get_title(c, t.data(), static_cast<int>(t.size()));
    t.resize(std::strlen(t.c_str()));
    return t;
}
