// What the frame shell answers for the libraries below it.
#include "dialogs/hooks.h"
#include "frame/dispatch.h"
#include "frame/help.h"
#include "frame/hooks.h"
#include "frame/statusbar.h"
#include "frame/winreg.h"

namespace {

void DocumentPaintHold(int hold) {
    FrameSetPaintSuppressed(hold ? 1 : 0);
    if (!hold) WinFlushPendingInvalidations();
}

void DialogShell(bool on) {
    DialogsHooks h = DialogsGetHooks();
    h.helpShow = on ? ShowHelpTopic : nullptr;
    h.helpAvailable = on ? HelpAvailable : nullptr;
    h.statusMessage = on ? StatusBarSetMessage : nullptr;
    h.statusRedraw = on ? [] { StatusBarRedraw(0); } : static_cast<void (*)()>(nullptr);
    h.frameWindow = on ? FrameWindow : nullptr;
    h.documentPaintHold = on ? DocumentPaintHold : nullptr;
    DialogsSetHooks(&h);
}

}  // namespace

void FrameStart() {
    DialogShell(true);
}

void FrameStop() {
    DialogShell(false);
}
