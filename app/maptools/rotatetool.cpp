// The rotate tool: one click in a map gives the Rotate command its point.
#include "maptools/rotatetool.h"

#include "maptools/tools.h"
#include "mapwin/hooks.h"
#include "mapwin/maprec.h"
#include "mapwin/mapuisys.h"
#include "mapwin/mapview.h"

namespace {

// Waits for one click in a map and then sends the Rotate command again. RotatePickStart fills one
// shared record, RotateToolEvent ends the pick on a press or Esc, and the command's code can then
// fetch the point through RotatePickResult. A press stores the point before the pick ends, because
// ending it dispatches the command at once.
struct RotatePickState {
    bool active = false;
    bool taken = false;
    int notedTool = 0;
    DPoint point{};
    DatumRec datum{};
};
RotatePickState gRotatePick;

constexpr int kRotateEscape = 27;
constexpr int kRotateCharEvent = 10;

void RotatePickEnd(PwlWindow* window) {
    // Off before the calls below, so code they run sees no pick in progress.
    gRotatePick.active = false;
    ToolSelect(ToolCommandOf(gRotatePick.notedTool));
    ToolSetCursor(window, gRotatePick.notedTool, 0, -1);
    if (const MapWinHooks* h = MapWinGetHooks(); h && h->dispatchCommand)
        h->dispatchCommand(window, kCmdObjectsRotate);
}

}  // namespace

void RotatePickStart(int notedTool) {
    // A fresh record drops a point that an earlier pick left unread.
    gRotatePick = RotatePickState{};
    gRotatePick.active = true;
    // Noting the rotate tool itself would end the pick by selecting it again, so the select tool
    // takes its place.
    gRotatePick.notedTool = notedTool == kToolIdRotate ? kToolIdSelect : notedTool;
}

Flag16 RotatePickActive() {
    return gRotatePick.active ? 1 : 0;
}

Flag16 RotatePickResult(DPoint* point, DatumRec* datum) {
    const bool taken = gRotatePick.taken;
    if (taken) {
        if (point) *point = gRotatePick.point;
        if (datum) *datum = gRotatePick.datum;
    }
    // Cleared even when both pointers are null; a second call gives 0.
    gRotatePick.taken = false;
    return taken ? 1 : 0;
}

void RotateToolEvent(PwlWindow* window, PwlEvent* event) {
    if (!window || !event || !gRotatePick.active) return;
    const int kind = MapUiEventKind(event);
    if (kind == kMapUiMouseDown) {
        MapWinRec* rec = MapWinFromWindow(window);
        if (!rec) return;
        int h = 0, v = 0;
        MapUiEventMouse(event, &h, &v);
        DPoint map{};
        MapWinPixelToMap(rec->content, h, v, &map);
        CSysCoordsToGeo(&map, &gRotatePick.point, &gRotatePick.datum, &rec->content->coordSys, 1);
        gRotatePick.taken = true;
        RotatePickEnd(window);
    } else if (kind == kRotateCharEvent && MapUiEventKey(event) == kRotateEscape) {
        RotatePickEnd(window);
    }
}
