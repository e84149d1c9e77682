// The programs' drawing tools: the current button names the handler, the
// draw mode and the ID; the points wait in CommandInfo in the window's map
// coordinates as the tool points of a plain click do.
#include "maptools/scripttools.h"

#include "coordsys/sessioncs.h"
#include "coordsys/xform.h"
#include "frame/pads.h"
#include "geometry/mapobject.h"
#include "kestrel/apphandlers.h"
#include "kestrel/cmdinfo.h"
#include "maptools/drawtools.h"
#include "mapwin/maprec.h"
#include "values/value.h"

namespace {

// Turns the current button's draw mode into an object kind and lets the entry code of the drawing
// tools follow the mouse with it. For a finished shape, ScriptToolCallPoints or
// ScriptToolCallShape fills CommandInfo and runs the button's handler. ScriptToolFacts clears
// CommandInfo first, so the points or the object must be set after it and before RunToolHandler.
DrawEntryRules RulesOfButton(int objectKind) {
    return DrawEntryRules{objectKind, ButtonCurrentDrawMode(), ButtonCurrentModifiers()};
}

void ScriptToolFacts(int shift, int ctrl) {
    ClearCommandInfo();
    SetCommandInfo(3, kValLogical, shift ? 1 : 0);
    SetCommandInfo(4, kValLogical, ctrl ? 1 : 0);
    const int id = ButtonCurrentId();
    // An ID of 0 reaches the handler as -1; other IDs pass unchanged.
    SetCommandInfo(7, kValSmallInt, id == 0 ? -1 : id);
}

}  // namespace

int ScriptDrawModeKind(int drawMode) {
    switch (drawMode) {
        case 30:
        case 31:
            return kObjEllipse;
        case 32:
            return kObjRect;
        case 33:
            return kObjLine;
        case 34:
            return kObjPoint;
        case 35:
            return kObjRegion;
        case 36:
            return kObjPolyline;
        default:
            return 0;
    }
}

Flag16 ScriptToolEvent(PwlWindow* window, PwlEvent* event) {
    const int mode = ButtonCurrentDrawMode();
    if (mode == 35 || mode == 36) return ScriptPolyToolEvent(window, event, ScriptDrawModeKind(mode));
    const int kind = ScriptDrawModeKind(mode);
    // A mode that draws nothing has kind 0 and is left unhandled, as is a window without a map
    // record.
    if (!kind || !MapWinFromWindow(window)) return 0;
    return TwoPointEntryEvent(window, event, RulesOfButton(kind));
}

Flag16 ScriptPolyToolEvent(PwlWindow* window, PwlEvent* event, int objectKind) {
    if (!MapWinFromWindow(window)) return 0;
    return PolyEntryEvent(window, event, RulesOfButton(objectKind));
}

Flag16 ScriptToolCallPoints(PwlWindow*, int count, const DPoint* p1, const DPoint* p2, int shift, int ctrl) {
    const int command = ButtonCurrentWord();
    // Tested before ScriptToolFacts, so a refused call leaves CommandInfo as it was.
    if (!p1 || command < kPadCustomCommand) return 0;
    ScriptToolFacts(shift, ctrl);
    const DPoint second = p2 ? *p2 : DPoint{};
    // A count other than 2 is passed on as one point, and p2 may then be null.
    CommandInfoSetPendingPoints(count == 2 ? 2 : 1, p1->x, p1->y, second.x, second.y, nullptr);
    return ::RunToolHandler(command);
}

Flag16 ScriptToolCallShape(PwlWindow* window, const MapObject* shape, int shift, int ctrl) {
    const int command = ButtonCurrentWord();
    MapWinRec* map = MapWinFromWindow(window);
    if (!shape || !map || !map->content->cosmeticLayer || command < kPadCustomCommand) return 0;
    // The object goes to the program in the coordinate system of the cosmetic layer.
    std::uint8_t index = kCoordSysCurrentIndex;
    // The value carries a one-byte table index instead of the whole coordinate system, and slot 1
    // gets the same index beside the object. If this or the next step fails, CommandInfo is still
    // untouched.
    if (!CoordSysTableIntern(&map->content->cosmeticLayer->mapTransform.second, &index)) return 0;
    ValueCell cell{};
    if (!MakeObjectValue(shape, index, &cell)) return 0;
    ScriptToolFacts(shift, ctrl);
    SetCommandInfo(1, kValObject, cell.ptr, static_cast<int>(index));
    return ::RunToolHandler(command);
}
