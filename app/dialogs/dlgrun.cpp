// The dialog runner and its trampoline: the current dialog with its callback
// and resource id, and a stack of the dialogs it interrupted.
#include "dialogs/dlgrun.h"

#include <new>

#include "core/alerts.h"
#include "core/boxes.h"
#include "core/errors.h"
#include "core/messages.h"
#include "core/strings.h"
#include "dialogs/dlghelp.h"
#include "dialogs/hooks.h"
#include "dialogs/piccontrol.h"
#include "draw/drawbusy.h"
#include "res/msgids.h"

namespace {

// Compared in RunDialog and DlgIsUserDialog: a dialog with this id puts no prompt in the status
// bar and does not count as a user dialog.
constexpr std::int32_t kProgressDialogId = 4000;

// One interrupted dialog, with what the trampoline needs to go on serving it. PushCurrent
// allocates the nodes; PopInto or the destroy branch of the trampoline deletes them.
struct DialogNode {
    DialogNode* next;
    PwlWindow* dialog;
    DlgCallback callback;
    std::int32_t resourceId;
};

// The dialog being served now. Between a Run function's call and the create event the callback is
// set already, while the window may still be null.
struct Current {
    PwlWindow* dialog = nullptr;
    DlgCallback callback = nullptr;
    std::int32_t resourceId = 0;
};

Current gCurrentDialog;
// Head is the dialog interrupted last. The current dialog is not in this list.
DialogNode* gStack = nullptr;
std::int32_t gModalDepth = 0;
// True while RunDialogLoop should go on; DlgDialogLoopEnd clears it from inside an event handler.
bool gWaitLoop = false;
PwlWindow* gSyncTarget = nullptr;

// Pushes the current triple (if a dialog is current) before another starts.
void PushCurrent() {
    // Either field is enough to count as current: a dialog whose create event has not come yet has
    // a callback but no window.
    if (!gCurrentDialog.callback && !gCurrentDialog.dialog) return;
    auto* node = new (std::nothrow)
        DialogNode{gStack, gCurrentDialog.dialog, gCurrentDialog.callback, gCurrentDialog.resourceId};
    // Without memory the dialog still runs; the interrupted one loses its callback.
    if (node) gStack = node;
}

// Makes the dialog interrupted last current again. With an empty stack the current triple is
// blanked, so DlgCurrentId gives 0 and DlgCurrentWindow null.
void PopInto() {
    DialogNode* head = gStack;
    if (!head) {
        gCurrentDialog = Current{};
        return;
    }
    // The triple is copied out and the head moved on before the node is deleted.
    gCurrentDialog = Current{head->dialog, head->callback, head->resourceId};
    gStack = head->next;
    delete head;
}

// Finds the stack entry of a window, or null. On a hit prev receives the entry before it, null for
// the head; on a miss prev is not written.
DialogNode* NodeOf(PwlWindow* dialog, DialogNode** prev) {
    DialogNode* before = nullptr;
    for (DialogNode* n = gStack; n; before = n, n = n->next)
        if (n->dialog == dialog) {
            if (prev) *prev = before;
            return n;
        }
    return nullptr;
}

// Calls the optional hook with creating 1 after the create callback and 0 after a control event;
// without a hook nothing happens.
void ApplyRules(PwlWindow* dialog, std::int32_t id, int creating) {
    const DialogsHooks* h = &DialogsGetHooks();
    if (h && h->dialogRulesApply) h->dialogRulesApply(dialog, id, creating);
}

// Asked before PushCurrent in each Run function, so a refused dialog leaves the current triple and
// the stack as they were.
Flag16 RefusedWhileSuppressed() {
    if (!GetSuppressAlerts()) return 0;
    ReportError(kSevError, kMsgDialogWhileSuppressed);
    return 1;
}

}  // namespace

// Each window event comes in here and is routed by window: first to the current dialog, then to a
// stacked one. A window found in neither place has no callback and the result is 0, but the
// bookkeeping below still runs.
std::int32_t DlgCallbackTrampoline(PwlWindow* dialog, PwlEvent* event) {
    if (!event) return 0;
    // The callback works on a copy, so what it changes in the event does not reach the caller, and
    // the switch below still sees the kind that arrived.
    PwlEvent passed = *event;
    if (event->kind == kPwlEvClose) {
        passed = PwlEvent{};
        passed.kind = kPwlEvControl;
        // The same control id that DlgSendCancel uses, so a close request and a sent Cancel look
        // alike to the callback.
        passed.control.id = 2;
    }
    // The dialog's callback and resource id, read before the callback may end it.
    if (event->kind == kPwlEvCreate) gCurrentDialog.dialog = dialog;
    // Kept in locals because the callback may open another dialog, which pushes the current
    // triple, or end this one, which pops it.
    DlgCallback callback = nullptr;
    std::int32_t id = 0;
    if (dialog == gCurrentDialog.dialog) {
        callback = gCurrentDialog.callback;
        id = gCurrentDialog.resourceId;
    } else if (DialogNode* n = NodeOf(dialog, nullptr)) {
        callback = n->callback;
        id = n->resourceId;
    }
    std::int32_t result = callback ? callback(dialog, &passed) : 0;
    switch (event->kind) {
        case kPwlEvCreate:
            // Runs after the create callback, so the rules see the controls as the callback has
            // set them up.
            ApplyRules(dialog, id, 1);
            break;
        case kPwlEvDestroy:
            // A later dialog made at the same place must not find this one's lists.
            CtlComboUntrackAll(dialog);
            if (dialog == gCurrentDialog.dialog) {
                // The current dialog ended: the one it interrupted takes its place.
                PopInto();
            } else {
                // A dialog below the current one ended first. Its node is unlinked in place and
                // the current dialog stays; without a node before it, the head itself moves on.
                DialogNode* prev = nullptr;
                if (DialogNode* n = NodeOf(dialog, &prev)) {
                    (prev ? prev->next : gStack) = n->next;
                    delete n;
                }
            }
            break;
        case kPwlEvControl:
            // The callback may have destroyed the dialog, so the window is checked before the hook
            // touches it.
            if (pwl_win_is_valid(dialog)) ApplyRules(dialog, id, 0);
            break;
        default:
            break;
    }
    return result;
}

std::int32_t RunDialog(std::int32_t kind, std::int32_t resourceId, std::uint32_t eventMask,
                       DlgCallback callback, PwlAttrValue data) {
    if (RefusedWhileSuppressed()) return 0;
    PushCurrent();
    // The window stays null until the create event brings it; callback and id must be in place
    // before creation, because the trampoline reads them during that event.
    gCurrentDialog = Current{nullptr, callback, resourceId};
    if (DlgHelpAvailable() && resourceId != 0 && resourceId != kProgressDialogId)
        DlgStatusMessage(LoadResString(kStrStatusUserDialog));
    std::int32_t (*trampoline)(PwlWindow*, PwlEvent*) = DlgCallbackTrampoline;
    PwlWindow* made =
        pwl_dlg_create_from_res(kind, resourceId, eventMask, reinterpret_cast<void*>(trampoline), data);
    return made ? 1 : 0;
}

PwlWindow* RunModelessDialog(const PwlControlDef* definition, std::uint32_t eventMask, DlgCallback callback,
                             PwlAttrValue data) {
    if (RefusedWhileSuppressed()) return nullptr;
    PushCurrent();
    // Only the callback changes here, as opposed to RunNumberedDialog, which replaces the whole
    // triple.
    gCurrentDialog.callback = callback;
    std::int32_t (*trampoline)(PwlWindow*, PwlEvent*) = DlgCallbackTrampoline;
    return pwl_dlg_create_from_def(definition, eventMask, reinterpret_cast<void*>(trampoline), data);
}

PwlWindow* RunNumberedDialog(std::int32_t number, const PwlControlDef* definition, std::uint32_t eventMask,
                             DlgCallback callback, PwlAttrValue data) {
    if (RefusedWhileSuppressed()) return nullptr;
    PushCurrent();
    // The number takes the place of a resource id, so DlgCurrentId and the rules hook receive it.
    gCurrentDialog = Current{nullptr, callback, number};
    std::int32_t (*trampoline)(PwlWindow*, PwlEvent*) = DlgCallbackTrampoline;
    return pwl_dlg_create_from_def(definition, eventMask, reinterpret_cast<void*>(trampoline), data);
}

std::int32_t DlgCurrentId() {
    return gCurrentDialog.resourceId;
}

PwlWindow* DlgCurrentWindow() {
    return gCurrentDialog.dialog;
}

Flag16 DlgIsUserDialog() {
    return DlgHelpAvailable() && gCurrentDialog.resourceId != 0 &&
                   gCurrentDialog.resourceId != kProgressDialogId
               ? 1
               : 0;
}

// Only a valid modal dialog gets the event, but the answer is 1 for any current window. The event
// goes straight through the trampoline, so the callback may end the dialog before this returns.
Flag16 DlgSendCancel() {
    PwlWindow* d = gCurrentDialog.dialog;
    if (!d) return 0;
    if (pwl_win_is_valid(d) && pwl_win_get_type(d) == kPwlTypeModal) {
        PwlEvent e{};
        e.kind = kPwlEvControl;
        e.control.id = 2;
        DlgCallbackTrampoline(d, &e);
    }
    return 1;
}

void DlgBeginModal(PwlWindow*, int countNesting) {
    // The window layer centres a dialog over its owner, and there is neither
    // a splash window nor a digitizer to release here.
    if (countNesting) ++gModalDepth;
}

Flag16 DlgEndModal(PwlWindow* dialog, int countNesting) {
    // The key is read first, before the clean-up and the redraw below.
    Flag16 escape = KeyPressedWhileForeground(0);
    if (dialog) PicCtlRemoveDialog(dialog);
    // Only the outermost end redraws the status bar: from depth 2 the first call leaves 1 and does
    // nothing more, the second reaches 0 and redraws. The test for a positive depth keeps an extra
    // end from going below zero.
    if (countNesting && gModalDepth > 0 && --gModalDepth == 0) DlgStatusRedraw();
    return escape;
}

std::int32_t DlgModalDepth() {
    return gModalDepth;
}

void RunDialogLoop() {
    gWaitLoop = true;
    // Each round handles the pending events, then waits for input with 100 as the limit passed to
    // the layer.
    while (gWaitLoop) {
        if (!pwl_app_process_pending()) {
            // A quit ends the wait at once, with the frame usable again.
            gWaitLoop = false;
            if (PwlWindow* f = DlgFrameWindow(); f && pwl_win_is_valid(f)) {
                pwl_win_enable(f, 1);
                pwl_win_set_front(f);
            }
            return;
        }
        // The flag is tested again because a handler may have ended the loop during the round;
        // without this test the loop would wait once more before leaving. Headless runs make a
        // single round.
        if (!gWaitLoop || pwl_app_is_headless()) break;
        pwl_app_wait_input(100);
    }
    gWaitLoop = false;
}

void DlgDialogLoopEnd() {
    gWaitLoop = false;
}

int AskQuestion(const char* button1, const char* button2, const char* button3, const char* text) {
    // Answered before the default button attribute is touched, so a suppressed question leaves no
    // setting behind.
    if (GetSuppressAlerts()) return 1;
    pwl_attr_set(nullptr, kPwlAttrAlertDefaultButton, 4);
    return AskUser(button1, button2, button3, text);
}

void WinSetSyncTarget(PwlWindow* window) {
    gSyncTarget = window;
}

PwlWindow* WinSyncTarget() {
    return gSyncTarget;
}

#if ORV_TEST_HOOKS
// Counts interrupted dialogs only: with one dialog open over another the result is 1.
int DlgStackDepth() {
    int n = 0;
    for (DialogNode* p = gStack; p; p = p->next) ++n;
    return n;
}
#endif
