// The frame's native message hook.
#include "frame/framehook.h"

#include <set>

#include "dialogs/dlghelp.h"
#include "dialogs/piccontrol.h"
#include "frame/chrome.h"
#include "frame/dispatch.h"
#include "frame/gridpicker.h"
#include "frame/hooks.h"
#include "frame/smallcap.h"
#include "frame/timers.h"
#include "platform/native/native.h"
#include "pwlwin/src/pwl_ctl.h"
#include "pwlwin/src/pwl_window.h"

namespace {

Flag16 gHandled = 0;
uint32_t gMessageTime = 0;
Flag16 gEscape = 0;
// The windows that asked to be told when the pointer leaves them.
std::set<PwlNwnd> gLeaveRequests;

void SendCancel(PwlWindow* window) {
    if (!window) return;
    PwlEvent event{};
    EventMakeInternal(&event, kEvCancel, nullptr);
    pwl_win_dispatch_event(window, &event);
}

int32_t HandleFrameMessages(PwlNwnd, uint32_t, uintptr_t, intptr_t) {
    return 0;
}

}  // namespace

void TrackMouseLeave(PwlWindow* window) {
    if (window && window->native) gLeaveRequests.insert(window->native);
}

uint32_t FrameMessageTime() {
    return gMessageTime;
}

Flag16 FrameTakeEscape() {
    Flag16 e = gEscape;
    gEscape = 0;
    return e;
}

namespace {

// A drop-down list's notification: a choice the user made is noted for
// CtlComboChanged, an edit of its text forgets the last one.
void NoteComboChange(uintptr_t wparam, intptr_t lparam) {
    if (!lparam) return;
    PwlWindow* c = pwl_win_from_native(reinterpret_cast<PwlNwnd>(lparam));
    if (!c || c->kind != kPwlKindControl) return;
    const int32_t type = pwl_win_get_type(c);
    if (type != kPwlCtlListButton && type != kPwlCtlListEdit) return;
    const auto code = static_cast<std::uint32_t>((wparam >> 16) & 0xFFFF);
    if (code == PWLN_LBN_SELCHANGE)
        CtlComboNoteSelChange(static_cast<int32_t>(wparam & 0xFFFF));
    else if (code == PWLN_CBN_EDITCHANGE)
        CtlComboNoteEditChange();
}

}  // namespace

int32_t FrameMessageHook(intptr_t nativeWord, intptr_t messageWord, intptr_t wparam, intptr_t lparam,
                         intptr_t resultWord) {
    auto native = reinterpret_cast<PwlNwnd>(nativeWord);
    auto message = static_cast<uint32_t>(messageWord);
    auto* result = reinterpret_cast<int32_t*>(resultWord);
    Flag16 saved = gHandled;
    gHandled = 0;
    gMessageTime = pwl_native_driver()->tick_count() / 10;
    PwlWindow* window = native ? pwl_win_from_native(native) : nullptr;
    int32_t answer = 0;
    if (FrameChromeMessage(window, message, static_cast<uintptr_t>(wparam), lparam, &answer)) {
        if (result) *result = answer;
        gHandled = saved;
        return 1;
    }
    // An open grid picker closes when its dialog is closed.
    if (message == PWLM_CLOSE && native) PickerReleaseForHwnd(native);
    // The program's picture controls paint themselves and track their own presses.
    if (native) {
        Flag16 taken = 0;
        intptr_t picAnswer =
            BitmapCtlWndProc(native, message, static_cast<uintptr_t>(wparam), lparam, &taken);
        if (taken) {
            if (result) *result = static_cast<int32_t>(picAnswer);
            gHandled = saved;
            return 1;
        }
    }
    // The non-client messages of small-caption tool windows.
    if (window && WinIsToolStyleWindow(window)) {
        intptr_t capAnswer = 0;
        if (SmallCaptionWndProc(native, message, static_cast<uintptr_t>(wparam), lparam, &capAnswer)) {
            if (result) *result = static_cast<int32_t>(capAnswer);
            gHandled = saved;
            return 1;
        }
    }
    switch (message) {
        case PWLM_TIMER:
            answer = TimerDispatch(window, static_cast<int32_t>(wparam), &gHandled);
            break;
        case PWLM_KEYDOWN:
            if (wparam == PWLK_ESCAPE && window) {
                gEscape = 1;
                SendCancel(window);
            }
            break;
        case PWLM_COMMAND:
            gEscape = 0;
            NoteComboChange(static_cast<uintptr_t>(wparam), lparam);
            break;
        case PWLM_MOUSELEAVE:
            if (native && gLeaveRequests.erase(native) && window && FrameGetHooks()->toolFeedbackErase)
                FrameGetHooks()->toolFeedbackErase(window);
            break;
        case PWLM_NCDESTROY:
            // A window that goes while the pointer is over it is told nothing more.
            gLeaveRequests.erase(native);
            break;
        default:
            answer = HandleFrameMessages(native, message, static_cast<uintptr_t>(wparam), lparam);
            break;
    }
    if (result) *result = answer;
    Flag16 handled = gHandled;
    gHandled = saved;
    return handled;
}
