// The selection's announcements reach the windows and the menus.
#include "frame/selectionshell.h"

#include "frame/menus.h"
#include "frame/notify.h"
#include "selection/hooks.h"

namespace {

// A selection notice as the windows' notification event.
void SelectionNotify(SelectionNotice* n) {
    NotifyEvent e{};
    e.code = n->code;
    e.subcode = n->second;
    e.sender = n->window;
    e.row = n->row;
    e.shortValue = n->mode;
    e.ids = n->ids;
    e.nodeSection = n->section;
    e.nodeFirst = n->first;
    e.nodeLast = n->last;
    if (n->base)
        NotifyTableWindows(n->base, &e);
    else if (n->table)
        NotifyWindowsShowingTable(n->table, &e);
}

}  // namespace

void FrameSelectionShell(int on) {
    SelectionHooks h = *SelectionGetHooks();
    h.notify = on ? SelectionNotify : nullptr;
    h.broadcast = on ? BroadcastNotify : nullptr;
    h.enableCommand = on ? MenuEnableCommand : nullptr;
    SelectionSetHooks(&h);
}
