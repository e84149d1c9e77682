// Whether a table is on show: the window side of the table predicates.
#include "commands/tablefacts.h"
#include "frame/winreg.h"

Flag16 TableShownInMapOrBrowser(const TableRec* table) {
    if (!table) return 0;
    for (int i = 0; i < WinRegistryCount(); ++i) {
        const WindowRec* r = WinRegistryAt(i);
        if (!r || (r->kind != kWinKindMap && r->kind != kWinKindBrowser)) continue;
        for (const TableRec* shown : r->shownTables)
            if (shown == table) return 1;
    }
    return 0;
}
