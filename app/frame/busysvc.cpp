// What the busy state needs of the window side: enabling the frame and
// handing the focus back, the key test, and the number of open dialogs.
#include "core/errors.h"
#include "dialogs/dlgrun.h"
#include "draw/drawbusy.h"
#include "frame/dispatch.h"
#include "frame/winwrap.h"
#include "platform/native/native.h"
#include "pwlwin/src/pwl_window.h"

namespace {

PwlNwnd FrameNative() {
    auto* task = reinterpret_cast<PwlWindow*>(pwl_attr_get(nullptr, kPwlAttrTaskWindow));
    return pwl_win_is_valid(task) ? task->native : nullptr;
}

void EnableFrame(int enable) {
    PwlNwnd frame = FrameNative();
    if (!frame) return;
    PwlNativeDriver* d = pwl_native_driver();
    d->enable_window(frame, enable);
    if (!enable || !AppIsActive()) return;
    // The focus goes back where the work took it from: a dialog keeps it,
    // else the active document window takes it.
    PwlNwnd focus = d->get_focus();
    PwlWindow* w = focus ? pwl_win_from_native(focus) : nullptr;
    if (w && (w->type == kPwlTypeModal || w->type == kPwlTypeModeless)) return;
    auto* client = reinterpret_cast<PwlWindow*>(pwl_attr_get(nullptr, kPwlAttrMdiClient));
    PwlNwnd area = pwl_win_is_valid(client) ? client->native : nullptr;
    if (PwlNwnd child = area ? d->mdi_active(area, nullptr) : nullptr) d->set_focus(child);
}

int KeyPressed(int which) {
    if (!AppIsForeground()) return 0;
    if (which == 0) return pwl_queue_take_key(PWLK_ESCAPE, 0);
    if (which == 1) return pwl_queue_take_key(PWLK_PAUSE, PWLN_MOD_CONTROL);
    return 0;
}

int ModalDialogs() {
    return DlgModalDepth();
}

}  // namespace

Flag16 AppIsActive() {
    PwlNwnd frame = FrameNative();
    if (!frame) return 0;
    PwlNativeDriver* d = pwl_native_driver();
    for (PwlNwnd w = d->get_focus(); w; w = d->get_parent(w))
        if (w == frame) return 1;
    return 0;
}

Flag16 AppIsForeground() {
    // Keys reach the program only while one of its windows holds the focus:
    // that is the foreground here, whether the frame or an outside host owns it.
    PwlNwnd focus = pwl_native_driver()->get_focus();
    return focus && pwl_win_is_native_known(focus) ? 1 : 0;
}

Flag16 BusyIdleCheck() {
    if (!FrameDisabledByBusy() || DlgModalDepth() || BusySuppressCount() || FrameDispatchDepth()) return 0;
    pwl_app_process_pending();
    ErrFlush(1);
    CursorBeginWait();
    return 1;
}

void BusyServicesInstall(int install) {
    if (!install) {
        BusySetServices(nullptr);
        return;
    }
    BusyServices s{};
    s.enableFrame = EnableFrame;
    s.keyPressed = KeyPressed;
    s.modalDialogs = ModalDialogs;
    BusySetServices(&s);
}
