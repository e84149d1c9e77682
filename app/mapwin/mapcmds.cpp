// The map window's own commands, and the state of the menus and tools while
// a map is the front window.
#include "mapwin/mapcmds.h"

#include <string>

#include "coordsys/prjlist.h"
#include "coordsys/xform.h"
#include "coordsys/xformobject.h"
#include "core/boxes.h"
#include "core/identifier.h"
#include "core/messages.h"
#include "core/path.h"
#include "core/strings.h"
#include "core/utils.h"
#include "frame/digitizer.h"
#include "frame/menus.h"
#include "frame/notify.h"
#include "frame/tablefacts.h"
#include "frame/winwrap.h"
#include "geometry/mapobject.h"
#include "kestrel/runtext.h"
#include "mapwin/hooks.h"
#include "mapwin/mapclip.h"
#include "mapwin/mapevents.h"
#include "mapwin/maplayer.h"
#include "mapwin/maplists.h"
#include "mapwin/mapoptions.h"
#include "mapwin/mappipeline.h"
#include "mapwin/maprec.h"
#include "mapwin/mapreshape.h"
#include "mapwin/mapsearch.h"
#include "mapwin/mapstatus.h"
#include "mapwin/mapuisys.h"
#include "mapwin/mapview.h"
#include "mapwin/mapviewdlg.h"
#include "res/msgids.h"
#include "selection/selection.h"
#include "tables/edittarget.h"
#include "tables/objstore.h"
#include "tables/opentables.h"
#include "tables/predicates.h"
#include "tables/rowedit.h"
#include "tables/searchcursor.h"
#include "tables/tablerec.h"

namespace {

const MapWinHooks* H() {
    return MapWinGetHooks();
}

// Without the hook the answer is 0, the number of the select tool.
int CurrentTool() {
    return H()->toolCurrent ? H()->toolCurrent() : 0;
}

// Without the hook, commands are numbered from 1700: tool 9 gives 1709, which counts as a drawing
// command.
int CommandOfTool(int tool) {
    return H()->toolCommandOf ? H()->toolCommandOf(tool) : 1700 + tool;
}

bool RasterWindowOpen() {
    return H()->rasterWindowExists && H()->rasterWindowExists();
}

// The range has a gap: 1710 is not a drawing command and stays available without an editable
// layer.
bool IsDrawingCommand(int c) {
    return c == 1709 || (c >= 1711 && c <= 1718);
}

bool IsReshaping(const MapWinRec* rec) {
    return rec && rec->editMode == 1;
}

// The state a tool command takes in a map.
bool ToolCommandEnabled(MapWinRec* rec, int c, int vectorEditable) {
    // The tests run from the most specific to the general, and a command that none of them names
    // is enabled. ToolAllowedInMap repeats some of these rules, so a change here may be needed
    // there too.
    if (c == 1723) return IsReshaping(rec);
    if (c == 1719 || c == 1735) return false;
    if (c == 1730) return RasterWindowOpen();
    if (!vectorEditable && IsDrawingCommand(c)) return false;
    if ((c >= 1724 && c <= 1729) || c == 1731 || c == 1732) return false;
    // These four act on a layer whose objects can be selected, so one such layer must exist.
    if (c == 1703 || c == 1704 || c == 1722 || c == 1733) return MapWinTopSelectableLayer(rec) != nullptr;
    if (c == 1736) return MapWinHasHotlinkLayer(rec) != 0;
    return true;
}

Flag16 Run(const std::string& text) {
    return RunStatementText(text.c_str(), 1);
}

MapCosmeticSaveDialogFn gSaveDialog = nullptr;

// Command 812: the selected object becomes the clip region.
void ClipFromSelection(MapWinRec* rec) {
    // AskUser numbers its buttons from 0 in the order given. Here 1 is Replace, and any other
    // answer leaves the present clip alone.
    if (rec->content->clip && rec->content->clip->clipObject) {
        int answer = AskUser(LoadResString(kStrCancel), LoadResString(kStrReplace), nullptr,
                             LoadResString(kMsgClipReplace));
        if (answer != 1) return;
    }
    // The fetch must come first: it puts the selection on its first row, whose object the next
    // statement reads as Selection.obj. If either statement fails, the source object is not
    // touched.
    if (!Run("Fetch First From Selection")) return;
    if (!Run("Set Map Clipping Object Selection.obj")) return;
    TableRec* sel = SelectionGet()->table;
    BaseTableRec* base = sel ? TableObjectBase(sel) : nullptr;
    // The offer to delete the source comes after the clip has been set. The answer 1 is Discard
    // here, and the deletion covers the whole selection.
    if (base && base->mapPart.storageKind == 1) {
        int answer = AskUser(LoadResString(kStrKeep), LoadResString(kStrDiscard), nullptr,
                             LoadResString(kMsgClipDiscardSource));
        if (answer == 1) Run("Delete From Selection");
    }
    MenuCheckCommand(813, 1);
}

}  // namespace

// A raster table in the editable layer does not count, since drawing tools could store no vector
// objects in it.
Flag16 MapWinHasVectorEditLayer(const MapWinRec* rec) {
    return rec && rec->content->editableLayer && rec->content->editableLayer->table &&
                   !TblIsRaster(rec->content->editableLayer->table)
               ? 1
               : 0;
}

// Looser than the menu state: it does not ask for a selectable or hotlink layer. With no
// selectable layer, command 1703 is greyed by ToolCommandEnabled, yet its tool is allowed here.
Flag16 ToolAllowedInMap(MapWinRec* rec, int tool) {
    if (tool == kToolReshape) return IsReshaping(rec) ? 1 : 0;
    int c = CommandOfTool(tool);
    if (c == 1723) return IsReshaping(rec) ? 1 : 0;
    if (c == 1719 || c == 1735) return 0;
    if (c == 1730) return RasterWindowOpen() ? 1 : 0;
    if (IsDrawingCommand(c) && !MapWinHasVectorEditLayer(rec)) return 0;
    return 1;
}

void MapWinUpdateToolStates(MapWinRec* rec, int vectorEditable) {
    const int before = CurrentTool();
    int current = before;
    for (int c = kToolCmdFirst; c <= kToolCmdLast; ++c) {
        bool on = ToolCommandEnabled(rec, c, vectorEditable);
        MenuEnableCommand(c, on ? 1 : 0);
        // When the tool in use loses its command, the select tool takes over. Tool 0 is left out
        // of the test, as there is nothing further to fall back to. The current tool is read again
        // because the hook decides what is really selected.
        if (!on && current && CommandOfTool(current) == c) {
            if (H()->toolSelect) H()->toolSelect(0);  // the select tool
            current = CurrentTool();
        }
    }
    // The cursor and the pads follow a tool that changed.
    if (current != before && H()->toolSelect) H()->toolSelect(current);
}

// Returns the object class of the selection's table, or 0 when there is no selection or this map
// has no layer for it. *editable is cleared first, so it is valid on each return.
int16_t MapWinSelectionScan(MapWinRec* rec, int* editable) {
    if (editable) *editable = 0;
    TableRec* sel = SelectionGet()->table;
    LayerRec* layer = rec && sel ? MapWinSelectionLayer(rec) : nullptr;
    if (!layer) return 0;
    if (editable) *editable = (layer->flags & kLayerEditable) ? 1 : 0;
    return static_cast<int16_t>(TableMainObjectClass(sel));
}

// Works out a few flags from the editable layer, the target and the selection, then sets the menu
// items from them. It does nothing and returns 0 unless this map is the front window, because the
// menus are shared by all windows.
Flag16 MapWinUpdateMenus(MapWinRec* rec) {
    PwlWindow* window = rec ? rec->window : nullptr;
    if (!rec || MapUiFrontWindow() != window) return 0;
    // Updates are held back until the matching call with 0 near the end. A return added in between
    // would leave them held.
    MenuDeferUpdates(1);
    LayerRec* edit = rec->content->editableLayer;
    // E means a vector layer is editable; W adds that its table accepts edits. The null edit layer
    // is covered by E, which is tested first.
    const bool E = MapWinHasVectorEditLayer(rec);
    const bool W = E && TblIsEditable(edit->table);
    bool T = false, TB = false;
    if (edit) {
        // The target is looked at only when there is an editable layer, so without one both T and
        // TB stay false and command 1611 is greyed even if a target is set.
        T = TargetIsSet();
        TB = T && TableHasBase(edit->table, TargetTable());
    }
    TableRec* sel = SelectionGet()->table;
    // S means the selection belongs to a layer of this map. K is its object class, and 0 without
    // S, so tests such as K == 1 imply S.
    const bool S = sel && MapWinSelectionLayer(rec) != nullptr;
    int editable = 0;
    const int K = S ? MapWinSelectionScan(rec, &editable) : 0;
    // B narrows S to a selection in the editable layer; P below also asks that the selection
    // itself can be edited.
    const bool B = S && editable;
    const bool C = MapWinCosmeticTable(rec) != nullptr;
    bool R = IsReshaping(rec);
    const bool P = B && SelectionIsEditable();
    // Reshaping cannot outlast an editable selection. It is ended here, before
    // MapWinUpdateToolStates runs, so that command 1723 is greyed in the same pass.
    if (R && !P) {
        rec->editMode = 0;
        R = false;
    }
    // While reshaping, a zero from NodeSelGet greys 202 and 205; 206 does not depend on it.
    const bool N = R && P && !NodeSelGet(nullptr);

    MenuEnableCommand(111, 1);
    MenuEnableCommand(112, 1);
    // The one undo of the program, whichever table it belongs to.
    MenuEnableCommand(201, UndoMenuState(nullptr, 0));
    MenuEnableCommand(114, 0);
    MenuEnableCommand(115, 0);
    MenuEnableCommand(307, MapWinHasPlainUnlinkedLayer(rec));
    MenuEnableCommand(308, MapWinHasLegendLayer(rec));
    MapWinUpdateToolStates(rec, E ? 1 : 0);
    MenuEnableCommand(202, B && !N);
    // Enabled with no selection at all, and greyed only when a selection exists that has no layer
    // in this map.
    MenuEnableCommand(203, !sel || S);
    // Objects go into the editable layer; a copied window opens anywhere.
    // Another program may fill the clipboard at any time: Paste looks then.
    MenuEnableCommand(204, 1);
    MenuEnableCommand(205, B && !N);
    MenuEnableCommand(206, B);
    MenuEnableCommand(207, S && K == 1);
    MenuCheckCommand(1601, R);
    MenuEnableCommand(1601, P);
    for (int c : {1602, 1603, 1604, 1607, 1610, 1619, 1620, 1625}) MenuEnableCommand(c, B);
    // An editable layer that is switched off blocks the commands below. The null test guards the
    // read; with no editable layer W is false anyway.
    const bool shown = !edit || edit->displayMode != kLayerDisplayOff;
    for (int c : {1606, 1616, 1617, 1618, 1621, 1622, 1624}) MenuEnableCommand(c, W && S && shown);
    // Two ways lead here: a target in the editable table with some selected class, or an editable
    // selection of a class above 1. With no target, K = 1 leaves it greyed and K = 2 enables it.
    MenuEnableCommand(1605, (TB && K && TargetRowCount() >= 0) || (B && K > 1));
    MenuEnableCommand(1611, T);
    for (int c : {1612, 1613, 1614, 1615, 1623}) MenuEnableCommand(c, TB && K);
    MenuEnableCommand(1626, B && K == 1 && R);
    LayerRec* top = MapWinTopSelectableLayer(rec);
    MenuEnableCommand(303, top && !LayerIsSeamless(top) && !LayerIsGrid(top));
    MenuEnableGroup(700, 0);
    MenuEnableGroup(900, 0);
    MenuEnableGroup(1000, 0);
    MenuEnableGroup(1100, 0);
    // The group is switched on before its single commands are set, so the calls below have the
    // last word.
    MenuEnableGroup(800, 1);
    MenuEnableCommand(803, TabletIsActive());
    MenuEnableCommand(806, !MapWinViewIsSaved(rec->content));
    MenuEnableCommand(809, C);
    MenuEnableCommand(810, C);
    MenuEnableCommand(812, K == 1);
    // Enabling follows the presence of a clip object, while the check mark follows whether
    // clipping is on. A map can keep its region with clipping off.
    MenuEnableCommand(813, rec->content->clip && rec->content->clip->clipObject);
    MenuCheckCommand(813, rec->content->clip && MapWinClipOn(rec->content->clip));
    MenuEnableCommand(814, 0);
    MenuCheckCommand(815, rec->autoscroll);
    MenuEnableCommand(817, MapWinHasContinuousGrid(rec));
    MenuEnableCommand(818, MapWinHasEditableThemableLayer(rec));
    MenuEnableCommand(705, 0);
    MenuEnableCommand(706, 0);
    MenuDeferUpdates(0);
    MapWinStatusLayerText(rec);
    return 1;
}

void MapWinSetCosmeticSaveDialog(MapCosmeticSaveDialogFn run) {
    gSaveDialog = run;
}

// Discard is the first button here, so the answer to act on is 0, unlike the questions in
// ClipFromSelection. The result is 0 both on cancel and when there is no cosmetic table.
Flag16 MapWinDiscardCosmetic(MapWinRec* rec) {
    TableRec* cosmetic = MapWinCosmeticTable(rec);
    BaseTableRec* base = cosmetic ? TableObjectBase(cosmetic) : nullptr;
    if (!base) return 0;
    int answer = AskUser(LoadResString(kStrDiscard), LoadResString(kStrCancel), nullptr,
                         LoadResString(kMsgDiscardCosmetic));
    if (answer != 0) return 0;
    return TableRollback(base);
}

// Moves the layer's objects rather than copying them: each is converted to the target's coordinate
// system and stored, then the layer's own table is rolled back.
Flag16 LayerCopyObjectsToTable(TableRec* table, LayerRec* layer) {
    if (!table || !layer || !layer->table) return 0;
    BaseTableRec* target = TableObjectBase(table);
    if (!target) return 0;
    CoordSysRec from{};
    LayerGetCoordSys(layer, &from);
    CoordTransform t{};
    MakeTransform(&t, &from, &target->mapPart.coordsys);
    SearchCursor cursor;
    Flag16 ok = 1;
    if (SearchCursorOpen(&cursor, layer->table)) {
        MapObject o;
        InitMapObject(&o, kObjNone);
        // A failed store ends the loop, and the function returns before the rollback, so the layer
        // keeps its objects.
        while (ok && SearchCursorNext(&cursor, 1, &o, nullptr)) {
            XformObject(&o, &t);
            ok = ObjStoreInTableRow(table, 0, &o, nullptr, nullptr, 0);
            // The object is emptied and set up anew on each pass, so that no data of one row is
            // carried into the next or leaked.
            ObjFreeData(&o);
            InitMapObject(&o, kObjNone);
        }
        ObjFreeData(&o);
    }
    SearchCursorClose(&cursor);
    if (!ok) return 0;
    // The objects now live in the table; the layer's pending ones go.
    if (BaseTableRec* own = TableObjectBase(layer->table)) {
        // The rollback drops the pending changes of the whole table, so the notice names no single
        // row or area.
        TableRollback(own);
        NotifyTableChangedArea(own, nullptr, nullptr, 0, 0, 0);
    }
    return 1;
}

// Refreshes the menus only after a successful move; MapWinSaveCosmetic refreshes them again in any
// case.
Flag16 MapWinSaveCosmeticTo(MapWinRec* rec, TableRec* table) {
    if (!rec || !rec->content->cosmeticLayer || !table) return 0;
    if (!LayerCopyObjectsToTable(table, rec->content->cosmeticLayer)) return 0;
    MapWinUpdateMenus(rec);
    return 1;
}

// Two statements are needed: the first creates the table with a single ID column, the second makes
// it able to hold map objects in the map's coordinate system. Null is returned as soon as a step
// fails.
TableRec* MapWinNewTableForCosmetic(MapWinRec* rec, const char* path) {
    if (!rec || !path || !path[0]) return nullptr;
    char alias[kPathSize] = {};
    PathToAlias(path, alias);
    // The alias goes into the statements unquoted, so a file name that gives no valid identifier
    // is refused before anything is created.
    if (!IsValidIdentifier(alias)) return nullptr;
    // Sized for the worst case, each character doubled plus two quotes and the terminator: a path
    // buffer of 3 would need 2 * 3 + 3 = 9 bytes.
    char quoted[2 * kPathSize + 3] = {};
    StrQuoteDouble(quoted, path, sizeof quoted);
    std::string create = LoadResString(kStrStmtCreateTable);
    const std::size_t at = create.find("%s");
    if (at == std::string::npos) return nullptr;
    create.replace(at, 2, alias);
    // The closing bracket here belongs to one that the resource text has to open after the alias.
    create += std::string("ID Integer) File ") + quoted;
    if (!RunStatementText(create.c_str(), 1)) return nullptr;
    CoordSysRec sys{};
    MapWinSetCoordSysFromTable(rec->content, &sys);
    char clause[301] = {};
    if (!CoordSysToClause(&sys, clause, sizeof clause, 1)) return nullptr;
    std::string map = LoadResString(kStrStmtCreateMap);
    const std::size_t mat = map.find("%s");
    if (mat == std::string::npos) return nullptr;
    map.replace(mat, 2, alias);
    map += std::string(" ") + clause;
    if (!RunStatementText(map.c_str(), 1)) return nullptr;
    return FindTableByName(alias);
}

// The dialog hook supplies the table and says through `made` whether it is new. An existing table
// just receives the objects; a new one is also committed and added to the map. Without a hook, or
// when it returns null, nothing is saved and the result is 0.
Flag16 MapWinSaveCosmetic(MapWinRec* rec) {
    int made = 0;
    TableRec* table = gSaveDialog ? gSaveDialog(rec, &made) : nullptr;
    Flag16 ok = table ? MapWinSaveCosmeticTo(rec, table) : 0;
    if (ok && made) {
        // A new table keeps the objects once committed, and shows in the map.
        char alias[sizeof table->alias] = {};
        // The alias is copied out before the commit and the table looked up by it afterwards, so
        // nothing depends on the old record pointer staying valid.
        StrCopyBounded(alias, table->alias, sizeof alias);
        std::string commit = LoadResString(kStrStmtCommitTable);
        const std::size_t at = commit.find("%s");
        if (at != std::string::npos) {
            commit.replace(at, 2, alias);
            ok = RunStatementText(commit.c_str(), 1);
        }
        TableRec* kept = FindTableByName(alias);
        bool shown = false;
        // A table that already has a layer in this map is not added a second time. The loop ends
        // at once when the lookup found nothing.
        for (LayerRec* l = rec->content->layers.first; l && kept; l = l->next)
            shown = shown || l->table == kept;
        if (ok && kept && !shown) {
            std::string add = LoadResString(kStrStmtAddLayer);
            const std::size_t aat = add.find("%s");
            if (aat != std::string::npos) {
                add.replace(aat, 2, alias);
                // The result is not kept: the objects are already committed, so a failure to show
                // the layer does not turn the save into a failure.
                RunStatementText(add.c_str(), 1);
            }
        }
    }
    MapWinUpdateMenus(rec);
    return ok;
}

Flag16 MapWinSelectAll(MapWinRec* rec) {
    LayerRec* top = MapWinTopSelectableLayer(rec);
    // The same conditions under which MapWinUpdateMenus greys command 303, checked again because
    // the function can be called directly.
    if (!top || !top->table || LayerIsSeamless(top) || LayerIsGrid(top)) return 0;
    CursorBeginWait();
    // The window that makes the change hears of it too, but draws no whole-table change itself.
    const int done = SelectionUpdate(top->table, rec->window, -1, nullptr, 1, 1);
    // This window draws no whole-table change by itself, so without this call the new selection
    // would not appear.
    MapWinRedraw(rec);
    MapWinUpdateMenus(rec);
    return done ? 1 : 0;
}

// Returns 0 for a command handled here, even if it was cancelled or failed, and 1 for one left to
// the caller. The results of the called functions are dropped.
Flag16 MapWinCommand(std::int32_t command, MapWinRec* rec) {
    switch (command) {
        case 303:
            MapWinSelectAll(rec);
            return 0;
        case 809:
            MapWinSaveCosmetic(rec);
            return 0;
        case 810:
            MapWinDiscardCosmetic(rec);
            // MapWinDiscardCosmetic leaves the menus alone, so they are brought up to date here,
            // also after a cancel.
            MapWinUpdateMenus(rec);
            return 0;
        case 812:
            ClipFromSelection(rec);
            return 0;
        case 802:
        case 808:
            MapWinOptionsDialog(rec);
            MapWinUpdateMenus(rec);
            return 0;
        case 805:
            MapWinViewDialog(rec);
            return 0;
        case 806:
            MapWinPreviousView(rec);
            return 0;
        case 807:
            MapWinViewEntireDialog(rec);
            return 0;
        case 811:
            Run("Run Command WindowInfo(FrontWindow(),15)");
            return 0;
        case 813:
            // The statement is chosen from the present state: with clipping on it sends Off,
            // otherwise On. A map without clip settings also takes the On branch.
            Run(rec->content->clip && MapWinClipOn(rec->content->clip) ? "Set Map Clipping Off"
                                                                       : "Set Map Clipping On");
            return 0;
        case 815: {
            // Read before the statement runs, as the statement is what changes the state.
            bool checked = rec->autoscroll != 0;
            Run(std::string("Set Window FrontWindow() Autoscroll ") + (checked ? "Off" : "On") + " ");
            MapWinUpdateMenus(rec);
            return 0;
        }
        case 1601:
            // Toggles: edit mode 1 goes to 0, and any other value goes to 1.
            MapWinSetReshape(rec->editMode == 1 ? 0 : 1, rec);
            return 0;
        case 1610:
            EchoSetTargetOn(rec->content);
            MapWinUpdateMenus(rec);
            return 0;
        case 1611:
            EchoSetTargetOff();
            MapWinUpdateMenus(rec);
            return 0;
        default:
            return 1;
    }
}

// Null when there is no editable layer. The table may be a raster one; MapWinHasVectorEditLayer
// makes that distinction.
TableRec* WinEditableTable(const MapContent* map) {
    if (!map || !map->editableLayer) return nullptr;
    return map->editableLayer->table;
}

// Needs an editable table and otherwise returns 0 without running the statement. EchoSetTargetOff
// has no such condition, so a target can be cleared in any case.
Flag16 EchoSetTargetOn(const MapContent* map) {
    if (!WinEditableTable(map)) return 0;
    return Run("Set Target On");
}

Flag16 EchoSetTargetOff() {
    return Run("Set Target Off");
}
