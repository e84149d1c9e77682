/*
 * Keeps the one table of callbacks through which dialogs reach the program around them; each
 * wrapper calls its slot, or gives 0, null or nothing while the slot is empty.
 */
#include "dialogs/hooks.h"

namespace {
DialogsHooks gHooks{};
ORV_HOOK_TABLE(DialogsHooks, gHooks, kDialogsHookSlots);
}  // namespace

void DialogsSetHooks(const DialogsHooks* hooks) {
    // The table is replaced whole, so a slot left null here loses its earlier callback.
    gHooks = hooks ? *hooks : DialogsHooks{};
}

const DialogsHooks& DialogsGetHooks() {
    return gHooks;
}

Flag16 DlgShowHelp(std::int32_t kind, std::int32_t topic) {
    return gHooks.helpShow ? gHooks.helpShow(kind, topic) : 0;
}

Flag16 DlgHelpAvailable() {
    return gHooks.helpAvailable ? gHooks.helpAvailable() : 0;
}

void DlgStatusMessage(const char* text) {
    if (gHooks.statusMessage) gHooks.statusMessage(text);
}

void DlgStatusRedraw() {
    if (gHooks.statusRedraw) gHooks.statusRedraw();
}

PwlWindow* DlgFrameWindow() {
    return gHooks.frameWindow ? gHooks.frameWindow() : nullptr;
}

void DlgDocumentPaintHold(int hold) {
    if (gHooks.documentPaintHold) gHooks.documentPaintHold(hold);
}
