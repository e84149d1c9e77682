// The window side of the map window's scroll bars.
#include "frame/winreg.h"
#include "frame/winwrap.h"
#include "mapwin/mapscroll.h"

Flag16 MapSysHasScrollBars(PwlWindow* window) {
    WindowRec* r = window ? WinGetRecord(window) : nullptr;
    return r && (r->hScroll || r->vScroll) ? 1 : 0;
}

void MapSysSetScrollBar(PwlWindow* window, int bar, int range, int position) {
    WinSetScrollRange(window, bar, 0, range);
    WinSetScrollPos(window, bar, position);
}
