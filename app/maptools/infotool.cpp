#include "maptools/infotool.h"

#include <vector>

#include "frame/winwrap.h"
#include "maptools/infowin.h"
#include "maptools/toolpick.h"
#include "mapwin/mapuisys.h"

void InfoToolEvent(PwlWindow* window, PwlEvent* event) {
    if (MapUiEventKind(event) != kMapUiMouseDown) return;
    CursorBeginWait();
    int h = 0, v = 0;
    MapUiEventMouse(event, &h, &v);
    std::vector<ToolHit> hits;
    const IntPoint pixel{h, v};
    ToolHitSearch(window, &hits, &pixel, 0, kHitSearchObjects | kHitSearchGrids);
    InfoWinShowHits(window, hits);
}
