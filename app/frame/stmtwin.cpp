// The statement window.
#include "frame/stmtwin.h"

#include <new>
#include <string>
#include <utility>
#include <vector>

#include "core/errors.h"
#include "core/messages.h"
#include "frame/appinit.h"
#include "frame/dispatch.h"
#include "frame/editctl.h"
#include "frame/floatwin.h"
#include "frame/menus.h"
#include "frame/msgwin.h"
#include "frame/tile.h"
#include "frame/winreg.h"
#include "frame/winwrap.h"
#include "kestrel/hooks.h"
#include "kestrel/runtext.h"
#include "platform/native/native.h"
#include "pwlwin/src/pwl_window.h"
#include "res/msgids.h"

namespace {

constexpr std::int32_t kEditId = 100;
constexpr int kCmdStatementWindow = 608;

// The first field is the window that scrolls (the wheel reads it so).
struct StatementWinRec {
    PwlWindow* edit = nullptr;
    ProgEditCtl* control = nullptr;
    Flag16 shown = 0;
};

PwlWindow* gWindow = nullptr;
StatementWinRec* gRecord = nullptr;
bool gRunningTyped = false;

void FitEdit(PwlWindow* w, StatementWinRec* r) {
    if (!r || !r->control) return;
    PwlRect client{};
    pwl_win_get_client_rect(w, &client);
    CtlShowAt(r->control, &client, 0);
}

void SetCheck() {
    MenuCheckCommand(kCmdStatementWindow, gRecord && gRecord->shown ? 1 : 0);
}

// Text of the control with its line breaks as "\n".
std::string Normalised(const char* text) {
    std::string out;
    for (const char* p = text; *p; ++p) {
        if (*p == '\r') {
            out += '\n';
            if (p[1] == '\n') ++p;
        } else {
            out += *p;
        }
    }
    return out;
}

// The statement window opens at the bottom of the document area, above the
// message window when that stands there, so that both can be read.
PwlRect StatementWindowPlace() {
    PwlRect area{};
    FrameGetClientArea(&area);
    int bottom = area.bottom - 8;
    const MessageWinRec* m = MessageWindowRecord();
    if (PwlWindow* messages = MessageWindow(); messages && m && m->shown) {
        PwlRect r{};
        pwl_win_get_outer_rect(messages, &r);
        if (r.bottom > area.bottom - 40 && r.top - 8 - (area.top + 80) > 0) bottom = r.top - 8;
    }
    int height = (area.bottom - area.top) / 4;
    if (height < 80) height = 80;
    if (bottom - height < area.top) height = bottom - area.top;
    PwlRect where{static_cast<std::int16_t>(bottom - height), static_cast<std::int16_t>(area.left + 8),
                  static_cast<std::int16_t>(bottom),
                  static_cast<std::int16_t>(area.left + (area.right - area.left) * 2 / 3)};
    if (where.bottom - where.top < 40 || where.right - where.left < 80) where = PwlRect{300, 20, 420, 520};
    return where;
}

void Record(const char* text) {
    if (gRunningTyped) return;
    StatementWindowEcho(text);
}

}  // namespace

PwlWindow* StatementWindow() {
    return gWindow;
}

PwlWindow* StatementWindowEnsure() {
    if (gWindow) return gWindow;
    // A run without windows has no place for it (and maybe no display to make it on).
    if (FrameModesGet()->windowless) return nullptr;
    auto* r = new (std::nothrow) StatementWinRec{};
    if (!r) return nullptr;
    // Made hidden, for the first statement echoed: the window in front keeps
    // the front and the menu bar its menus.
    PwlWindow* front = GetFrontWindow();
    PwlRect where = StatementWindowPlace();
    PwlWindow* w = WinCreate({.rect = &where,
                              .title = LoadResString(kStrStatementWindowTitle),
                              .layerType = kPwlTypeDocument,
                              .resizable = 1,
                              .closeBox = 1,
                              .kind = kWinKindStatement,
                              .kindData = r});
    if (!w) {
        delete r;
        return nullptr;
    }
    WinSetTitleByKind(w, kWinKindStatement);
    PwlRect client{};
    pwl_win_get_client_rect(w, &client);
    r->control = CtlCreate(&client, w, kEditId, 1);
    if (!r->control) {
        WinUnregister(w);
        pwl_win_destroy(w);
        delete r;
        return nullptr;
    }
    EditLimitText(r->control, 0);
    r->edit = r->control->control;
    gWindow = w;
    gRecord = r;
    if (front != w) WinKeepFront(front);
    return w;
}

Flag16 StatementWindowIsShown() {
    return gRecord && gRecord->shown ? 1 : 0;
}

Flag16 StatementWindowShow(int show) {
    if (show < 0) show = StatementWindowIsShown() ? 0 : 1;
    if (!show && !gWindow) {
        SetCheck();
        return 1;
    }
    if (!StatementWindowEnsure()) return 0;
    gRecord->shown = show ? 1 : 0;
    pwl_win_show(gWindow, show ? 1 : 0);
    if (show) WinPlaceAsPlacedWhileHidden(gWindow);
    if (show) {
        WinRaise(gWindow);
        CtlSetFocus(gRecord->control, 1);
    }
    WinListShownChanged(gWindow);
    SetCheck();
    return 1;
}

std::string StatementWindowText() {
    if (!gRecord || !gRecord->control) return "";
    std::string buffer(1 << 16, '\0');
    CtlGetText(gRecord->control, buffer.data(), static_cast<int>(buffer.size()));
    return Normalised(buffer.c_str());
}

void StatementWindowSetText(const char* text) {
    if (!StatementWindowEnsure()) return;
    EditSetLongText(gRecord->control, text ? text : "");
}

void StatementWindowSelect(std::int32_t first, std::int32_t last) {
    if (gRecord) EditSetSel(gRecord->control, first, last);
}

void StatementWindowEcho(const char* text) {
    if (!text || !text[0] || !StatementWindowEnsure()) return;
    std::string all = StatementWindowText();
    if (!all.empty() && all.back() != '\n') all += '\n';
    std::string add = Normalised(text);
    if (add.back() != '\n') add += '\n';
    all += add;
    // A long session keeps its most recent statements.
    constexpr std::size_t kKeep = 60000;
    if (all.size() > kKeep) {
        std::size_t cut = all.find('\n', all.size() - kKeep);
        all.erase(0, cut == std::string::npos ? all.size() - kKeep : cut + 1);
    }
    EditSetLongText(gRecord->control, all.c_str());
    // The caret after the last statement, nothing selected: what is typed next
    // goes below the history instead of replacing it.
    const auto end = static_cast<std::int32_t>(all.size());
    EditSetSel(gRecord->control, end, end);
}

std::string StatementLinesAt(const std::string& text, std::int32_t first, std::int32_t last,
                             std::int32_t* end) {
    auto size = static_cast<std::int32_t>(text.size());
    if (first < 0 || first > size) first = size;
    if (last < 0 || last > size) last = size;
    if (last < first) std::swap(first, last);
    // A selection that ends at the start of a line does not take that line.
    if (last > first && text[static_cast<std::size_t>(last - 1)] == '\n') --last;
    std::size_t begin = text.rfind('\n', first > 0 ? static_cast<std::size_t>(first - 1) : 0);
    begin = (first == 0 || begin == std::string::npos) ? 0 : begin + 1;
    std::size_t stop = text.find('\n', static_cast<std::size_t>(last));
    if (stop == std::string::npos) stop = text.size();
    if (end) *end = static_cast<std::int32_t>(stop);
    return begin < stop ? text.substr(begin, stop - begin) : std::string();
}

std::int32_t StatementLineAfter(const std::string& text, std::int32_t end, bool* insert) {
    const auto size = static_cast<std::int32_t>(text.size());
    if (end < 0 || end > size) end = size;
    *insert = true;
    // An empty line right after is the new line already.
    if (end < size && text[static_cast<std::size_t>(end)] == '\n') {
        const std::int32_t next = end + 1;
        if (next == size || text[static_cast<std::size_t>(next)] == '\n') {
            *insert = false;
            return next;
        }
    }
    return end;
}

Flag16 StatementTextRunTyped(const char* text) {
    if (!text) return 0;
    bool blank = true;
    for (const char* p = text; *p && blank; ++p)
        if (*p != ' ' && *p != '\t' && *p != '\n' && *p != '\r') blank = false;
    if (blank) return 1;
    gRunningTyped = true;
    Flag16 ok = ExecStatementText(text, 0);
    gRunningTyped = false;
    // The errors of typed statements are read in the message window.
    int count = ErrCount();
    if (count > 0) {
        if (!MessageWindow()) CreateWindow1003(nullptr);
        // Taken out of the queue first: the window showing itself runs events,
        // and an event would show queued errors as an alert box.
        std::vector<std::string> lines;
        if (MessageWindow())
            for (int i = 0; i < count; ++i)
                if (const char* line = ErrFormatEntry(i)) lines.emplace_back(line);
        if (!MessageWindow()) ErrFlush(0);
        ErrClear();
        for (const std::string& line : lines) MessageWinPrint(line.c_str());
        // Covered by the statement window, the error would go unseen; raised in
        // front only, the keyboard stays with the statement window for the next line.
        if (PwlWindow* messages = MessageWindow(); messages && gWindow && WinOverlap(messages, gWindow))
            pwl_native_driver()->raise_window(messages->native);
    }
    return ok;
}

Flag16 StatementWindowRunSelection() {
    if (!gRecord || !gRecord->control) return 0;
    std::int32_t first = 0, last = 0, end = 0;
    EditGetSel(gRecord->control, &first, &last);
    const std::string text = StatementWindowText();
    const std::string lines = StatementLinesAt(text, first, last, &end);
    // The caret goes to a new line below before the lines run, so that the
    // next statement typed is a line of its own, and Enter runs it alone.
    bool insert = true;
    const std::int32_t at = StatementLineAfter(text, end, &insert);
    EditSetSel(gRecord->control, at, at);
    if (insert && gRecord->edit && gRecord->edit->native)
        pwl_native_driver()->control_op(gRecord->edit->native, PWLN_CT_SEL_REPLACE, 0, 0,
                                        const_cast<char*>("\n"), 0);
    return StatementTextRunTyped(lines.c_str());
}

void StatementWinEventHandler(PwlWindow* window, PwlEvent* event, void* record) {
    auto* r = static_cast<StatementWinRec*>(record);
    if (!event) return;
    int kind = event->kind == kEvInternal ? EventSubtype(event) : event->kind;
    switch (kind) {
        case kPwlEvSize:
            FitEdit(window, r);
            break;
        case kPwlEvFocus:
            if (event->focus.active && r) {
                MenuFrontWindowChanged(0);
                CtlSetFocus(r->control, 1);
            }
            break;
        case kPwlEvClose:
            // Closing hides: what was typed stays for the next time.
            StatementWindowShow(0);
            break;
        case kPwlEvDestroy:
            if (window == gWindow) {
                gWindow = nullptr;
                gRecord = nullptr;
            }
            if (r) {
                CtlDestroy(&r->control);
                delete r;
            }
            SetCheck();
            break;
        case kPwlEvChar:
            if (event->key.key == 13 && r) {
                if (event->key.control || event->key.shift) {
                    // A new line without running.
                    if (r->edit && r->edit->native)
                        pwl_native_driver()->control_op(r->edit->native, PWLN_CT_SEL_REPLACE, 0, 0,
                                                        const_cast<char*>("\n"), 0);
                } else {
                    StatementWindowRunSelection();
                }
                break;
            }
            DefaultWindowEventHandler(window, event, record);
            break;
        case kEvCommand: {
            int32_t command = EventCommand(event);
            if (command >= 201 && command <= 205 && r && EditCtlEventHandler(window, r->control, event))
                break;
            DefaultWindowEventHandler(window, event, record);
            break;
        }
        default:
            break;
    }
}

void StatementWindowInstall(int install) {
    StatementKindInstall(install);
    KestrelHooks up = *KestrelGetHooks();
    up.statementRecord = install ? Record : nullptr;
    KestrelSetHooks(&up);
    if (!install && gWindow) {
        PwlWindow* w = gWindow;
        WinUnregister(w);
        if (gRecord) CtlDestroy(&gRecord->control);
        if (pwl_win_is_valid(w)) pwl_win_destroy(w);
        StatementWinRec* r = gRecord;
        gWindow = nullptr;
        gRecord = nullptr;
        if (r) {
            CtlDestroy(&r->control);
            delete r;
        }
    }
}
