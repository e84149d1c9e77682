// The map window's part of the window statements: the Set Window settings a
// map keeps in its record, its layers and coordinate system for the
// statements that name the window (its kind table's entries), Autolabel,
// and Reload Symbols.
#include "mapwin/winstmts_map.h"

#include <string>

#include "coordsys/coordsys.h"
#include "coordsys/xform.h"
#include "coordsys/xformobject.h"
#include "core/errors.h"
#include "core/memory.h"
#include "core/messages.h"
#include "frame/hooks.h"
#include "frame/notify.h"
#include "frame/placement.h"
#include "frame/tile.h"
#include "frame/winstmts.h"
#include "geometry/mapobject.h"
#include "kestrel/clauses.h"
#include "kestrel/dispatch.h"
#include "kestrel/hooks.h"
#include "kestrel/kwids.h"
#include "kestrel/lexer.h"
#include "mapwin/autolabel.h"
#include "mapwin/bmpsymbol.h"
#include "mapwin/hooks.h"
#include "mapwin/maplayer.h"
#include "mapwin/maplists.h"
#include "mapwin/mappipeline.h"
#include "mapwin/maprec.h"
#include "mapwin/mapsearch.h"
#include "mapwin/mapsys.h"
#include "mapwin/mapupdate.h"
#include "mapwin/symbolfile.h"
#include "res/msgids.h"
#include "tables/objstore.h"
#include "tables/rowedit.h"
#include "winkinds/winkind.h"

std::int16_t MapWindowOption(PwlWindow* window, int option, int value) {
    MapWinRec* rec = MapWinFromWindow(window);
    if (!rec) return 0;
    switch (option) {
        case kWinOptScrollBars:
            rec->scrollBars = static_cast<std::int16_t>(value ? 1 : 0);
            return 1;
        case kWinOptAutoscroll:
            rec->autoscroll = static_cast<std::uint8_t>(value ? 1 : 0);
            return 1;
        case kWinOptSmartPan:
            rec->smartPan = static_cast<std::uint8_t>(value ? 1 : 0);
            return 1;
        case kWinOptSnapMode:
            if (MapWinGetHooks()->snapModeSet) MapWinGetHooks()->snapModeSet(window, value);
            return 1;
        case kWinOptTitleDefault:
            // A legend's own title is not made from its frames' tables.
            if (rec->content->cartLegend)
                MapSysSetTitle(window, LoadResString(kStrLegendWindowTitle));
            else
                MapWinUpdateTitle(rec);
            return 1;
        default:
            return 0;
    }
}

int MapKindRefLayerCount(PwlWindow* window) {
    MapWinRec* map = window ? MapWinFromWindow(window) : nullptr;
    return map ? map->content->layerCount : 0;
}

std::int16_t MapKindRefLayerName(PwlWindow* window, int index, char* buffer, std::size_t size) {
    MapWinRec* map = window ? MapWinFromWindow(window) : nullptr;
    LayerRec* l = map ? LayerListNth(&map->content->layers, index) : nullptr;
    if (!l) return 0;
    LayerGetName(l, buffer, static_cast<int>(size));
    return 1;
}

// The coordinate system of a map window for a CoordSys Window clause, with
// the bounds of its own system.
std::int16_t MapKindCoordSys(PwlWindow* window, CoordSysRec* out, DRect* bounds) {
    MapWinRec* rec = window ? MapWinFromWindow(window) : nullptr;
    if (!rec || !out) return 0;
    *out = *MapWinStatementCoordSys(rec);
    if (bounds) CSysGetBounds(out, bounds, CSysGetUnits(out));
    return 1;
}

// A statement's new object (in the window's system) into the map's editable
// layer, else its cosmetic layer; the row it took.
std::int16_t MapKindInsertObject(PwlWindow* window, MapObject* object, std::int32_t* rowId) {
    if (rowId) *rowId = 0;
    MapWinRec* rec = window ? MapWinFromWindow(window) : nullptr;
    if (!object || !rec) return 0;
    LayerRec* layer = nullptr;
    MapEditLayerArgs args{window, &layer, nullptr, nullptr};
    MapWinEditLayerInfo(&args);
    if (!layer) layer = rec->content->cosmeticLayer;
    if (!layer || !layer->table) {
        ReportError(kSevError, kMsgNotAvailable, "Editing target");
        return 0;
    }
    // The statement built the object in the window's system; the editable
    // layer's table may keep its coordinates in another.
    BaseTableRec* base = TableObjectBase(layer->table);
    if (base) {
        CoordTransform t{};
        MakeTransform(&t, &base->mapPart.coordsys, MapWinStatementCoordSys(rec));
        if (!XformIsIdentity(&t) &&
            !XformObjectWith(object, &t, t.points[kSlotSecondToFirst], t.rects[kSlotSecondToFirst]))
            return 0;
    }
    constexpr std::int32_t kEditNewObjectRow = 10;
    if (!ObjStoreInTableRow(layer->table, 0, object, nullptr, nullptr, kEditNewObjectRow)) return 0;
    if (rowId) *rowId = object->rowId;
    // The windows that show the table draw it again with the stored object.
    if (base) NotifyTableChangedArea(base, nullptr, nullptr, 0, 0, 0);
    MapWinInvalidate(MapWinFromWindow(window));
    return 1;
}

// The Map statement's window: at the statement's place, or of its size at the next default place.
std::int16_t MapKindOpen(TableRec* const* tables, int count, const std::int16_t* initialRect,
                         int positioned) {
    if (!initialRect) return MapWinOpenTables(tables, count, nullptr, nullptr);
    std::int16_t rect[4] = {initialRect[0], initialRect[1], initialRect[2], initialRect[3]};
    if (positioned)
        WinPositionRectToClient(rect);  // the statement's Position names the window's outer corner
    else
        WinDefaultDocumentRect(rect, rect[2] - rect[0], rect[3] - rect[1]);
    return MapWinOpenTables(tables, count, rect, nullptr);
}

namespace {

// Autolabel [Window w] [Selection | Layer l] { Overlap | Duplicates } [On | Off] ...
Flag16 AutolabelStmt() {
    AdvanceToken();  // "autolabel"
    std::int32_t id = 0;
    int kind = 0;
    if (!ParseWindowClause(&id, &kind, kWinKindMap)) return 0;
    PwlWindow* window = MapWinFromId(id);
    MapWinRec* map = kind == kWinKindMap ? MapWinFromWindow(window) : nullptr;
    if (!map) {
        ReportError(kSevError, kMsgNotMap);
        return 0;
    }
    bool selection = false;
    LayerRec* layer = nullptr;
    if (TestKeyword(kKwSelection)) {
        AdvanceToken();
        selection = true;
    } else if (TestKeyword(kKwLayer)) {
        AdvanceToken();
        int index = -1;
        if (!ParseLayerRef(id, &index)) return 0;
        layer = MapWinGetLayer(MapContentOfWindow(window), index);
        if (!layer) {
            ReportError(kSevError, kMsgNoSuchLayer, "");
            return 0;
        }
    }
    std::uint32_t options = 0;
    while (!WinStmtAtEnd()) {
        std::uint32_t bit = TestKeyword(kKwOverlap)      ? static_cast<std::uint32_t>(kAutolabelOverlap)
                            : TestKeyword(kKwDuplicates) ? static_cast<std::uint32_t>(kAutolabelDuplicates)
                                                         : 0u;
        if (!bit) {
            char word[64];
            TokenText(CurrentToken(), word, sizeof word);
            ReportError(kSevError, kMsgSyntax, word);
            return 0;
        }
        AdvanceToken();
        if (ParseOnOff(1))
            options |= bit;
        else
            options &= ~bit;
    }
    AutolabelSetOptions(options);
    return AutolabelRun(map, layer, selection ? 1 : 0);
}

// Reload Symbols | Reload Custom Symbols From folder.
Flag16 ReloadStmt() {
    AdvanceToken();  // "reload"
    if (TestKeyword(kKwSymbols)) {
        AdvanceToken();
        SetStylePickerWord(1);
        return StyleFileLoad();
    }
    if (!ExpectKeyword(kKwCustom) || !ExpectKeyword(kKwSymbols) || !ExpectKeyword(kKwFrom)) return 0;
    MemHandle folder = nullptr;
    if (!ParsePathExpr(&folder)) return 0;
    std::string path = folder ? static_cast<const char*>(folder) : "";
    FreeHandle(&folder);
    return SymbolBitmapsReload(path.c_str());
}

}  // namespace

void WinStmtsMapInstall(int on) {
    StatementInstall(kKwAutolabel, 0, on ? AutolabelStmt : nullptr);
    StatementInstall(kKwReload, 0, on ? ReloadStmt : nullptr);
}
