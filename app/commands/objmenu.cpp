// The Objects menu's command numbers to their handlers, each given the map
// window in front (the commands act on that map's selection and editable
// layer), and the Table menu's object operations.
#include "commands/objmenu.h"

#include "commands/dispatch.h"
#include "commands/objcmds.h"
#include "commands/objop.h"
#include "commands/rotatecmd.h"

namespace {

// Convert to Polyline and Convert to Region: the selected objects in place.
Flag16 ObjectsConvertCmd(PwlWindow* window, bool region) {
    // The window is only a guard here: the statement works on the selection, so without a map
    // window in front nothing is run and 0 comes back.
    if (!window) return 0;
    return ObjectsCmdRun(region ? "Update Selection Set Obj = ConvertToRegion(Obj)"
                                : "Update Selection Set Obj = ConvertToPline(Obj)");
}

}  // namespace

// The front window is looked up once, before the number is known, and handed on as it is.
// ObjectsConvertCmd makes its own test for null.
Flag16 ObjectsMenuCommand(std::int32_t command) {
    PwlWindow* window = ObjectsCmdWindow();
    switch (command) {
        case 1604:
            return ObjectsConvertCmd(window, false);
        case 1605:
            return ObjectsCombineCmd(window);
        case 1606:
            return ObjectsBufferCmd(window);
        case 1607:
            return ObjectsConvertCmd(window, true);
        case 1610:
            return EchoSetTargetOn(MapContentOfWindow(window));
        case 1611:
            return EchoSetTargetOff();
        case 1612:
        case 1613:
        case 1614:
        case 1615:
            // The four numbers map onto consecutive operation codes, so their order must match the
            // enum from kOpSplit to kOpOverlay. For example 1614 gives 4 + 2 = 6, kOpIntersect.
            return ObjectsTargetOpCmd(window, static_cast<std::int16_t>(kOpSplit + (command - 1612)));
        case 1616:
            return ObjectsConvexHullCmd(window);
        case 1617:
            return ObjectsEncloseCmd(window);
        case 1618:
            return ObjectsCheckCmd(window);
        case 1619:
            return ObjectsCleanCmd(window);
        case 1620:
            return ObjectsSnapCmd(window);
        case 1621:
            return ObjectsDisaggregateCmd(window);
        case 1622:
            return ObjectsVoronoiCmd(window);
        case 1623:
            // kOpSplitCutter is 9, outside the run of codes 4 to 7, so the sum used for 1612 to
            // 1615 cannot reach it.
            return ObjectsTargetOpCmd(window, kOpSplitCutter);
        case 1624:
            return ObjectsOffsetCmd(window);
        case 1625:
            return ObjectsRotateCmd(window);
        case 1626:
            return ObjectsSplitAtNodeCmd(window);
        default:
            // Numbers without a case, such as 1608 and 1609, end here too.
            return CommandNotBuilt(command);
    }
}

Flag16 TableObjectsCommand(std::int32_t command) {
    switch (command) {
        case 406:
            return TableCombineByColumnCmd();
        case 419:
            // The null window selects the Table menu's form of the command that the Objects menu
            // starts with a window.
            return ObjectsBufferCmd(nullptr);
        case 420:
            return ObjectsVoronoiCmd(nullptr);
        default:
            return CommandNotBuilt(command);
    }
}
