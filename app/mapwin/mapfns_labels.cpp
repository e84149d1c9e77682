// The label cursor functions (LabelFindFirst, LabelFindNext, LabelFindByID,
// LabelInfo), and the legend and 3D window functions, whose windows this
// build does not make yet.
#include <map>
#include <string>

#include "coordsys/coordsys.h"
#include "coordsys/sessioncs.h"
#include "core/errors.h"
#include "core/strings.h"
#include "geometry/mapobject.h"
#include "geometry/objattr.h"
#include "kestrel_lib/fnargs.h"
#include "kestrel_lib/fnobjects.h"
#include "mapwin/hooks.h"
#include "mapwin/labeledit.h"
#include "mapwin/labellists.h"
#include "mapwin/labelstate.h"
#include "mapwin/mapfnsimpl.h"
#include "mapwin/maplayer.h"
#include "mapwin/maprec.h"
#include "mapwin/mapsearch.h"
#include "res/msgids.h"
#include "tables/tablerec.h"
#include "values/value.h"

namespace {

// Layers whose cursor was started for labels shown in the map only.
std::map<const LabelState*, bool>& MappedOnly() {
    // The marks must outlive one call: LabelFindNext gets no such argument and goes by what the
    // last LabelFindFirst or LabelFindByID stored for the layer. The state's address serves only
    // as a key here, and a state without an entry counts as not restricted.
    static std::map<const LabelState*, bool> marks;
    return marks;
}

// The cursor stands on an edited label that is not shown: a "mapped only"
// search passes it (and what follows is not shown either).
Flag16 KeepShownOnly(LayerRec* layer, Flag16 found) {
    LabelState* s = layer->labelState;
    // A hit on a layer that has no label state is turned into "not found".
    if (!found || !s) return 0;
    auto it = MappedOnly().find(s);
    // Clearing the entry and the mode ends the cursor, so a LabelInfo after this reports that
    // there is no current label instead of describing the hidden one.
    if (it != MappedOnly().end() && it->second && s->findMode == 1) {
        s->findEntry = nullptr;
        s->findMode = 0;
        return 0;
    }
    return 1;
}

// Takes a small integer as a logical: 0 is false, any other value true. When the argument can't be
// read, `*out` keeps its old value.
Flag16 ArgLogical(const FnCall& call, int k, bool* out) {
    std::int16_t n = 0;
    if (!FnArgSmallInt(call, k, &n)) return 0;
    *out = n != 0;
    return 1;
}

// Empties the buffer first, so the caller has a terminated string to report even if no name gets
// written. `size` must be at least 1.
void LabelLayerName(const LayerRec* layer, char* name, int size) {
    name[0] = 0;
    LayerGetName(layer, name, size);
}

}  // namespace

// Drops the marks of all layers at once; a search continued after this accepts labels that are not
// shown, until a new first search or search by ID sets a mark again.
void MapFnsLabelsForget() {
    MappedOnly().clear();
}

// Serves both LabelFindFirst and LabelFindNext, told apart by the argument count: three arguments
// start a new search, otherwise the cursor moves on under the mark stored earlier.
Flag16 BiLabelFind(ValueCell** top, const BuiltinFunctionRec* row) {
    FnCall call(top, row);
    MapWinRec* rec = nullptr;
    LayerRec* layer = nullptr;
    if (!MapFnsMapArg(call, 1, nullptr, &rec)) return 0;
    if (!MapFnsLayerArg(call, 2, rec, &layer)) return 0;
    Flag16 found = 0;
    if (call.argc == 3) {
        bool mapped = false;
        if (!ArgLogical(call, 3, &mapped)) return 0;
        // Set before the search because KeepShownOnly reads it right after. A new search
        // overwrites the old mark, so passing false lifts an earlier restriction.
        if (layer->labelState) MappedOnly()[layer->labelState] = mapped;
        found =
            KeepShownOnly(layer, LayerLabelFindFirst(static_cast<MapLabelState*>(rec->labelState), layer, 1));
    } else {
        found = KeepShownOnly(layer, LayerLabelFindNext(static_cast<MapLabelState*>(rec->labelState), layer));
    }
    // Finding nothing is a normal outcome: the result is false and the call succeeds. A return of
    // 0 is kept for arguments that fail.
    return FnSetLogical(call.Result(), found != 0);
}

Flag16 BiLabelFindByID(ValueCell** top, const BuiltinFunctionRec* row) {
    FnCall call(top, row);
    MapWinRec* rec = nullptr;
    LayerRec* layer = nullptr;
    std::int32_t rowId = 0;
    const char* tableName = nullptr;
    bool mapped = false;
    if (!MapFnsMapArg(call, 1, nullptr, &rec)) return 0;
    if (!MapFnsLayerArg(call, 2, rec, &layer)) return 0;
    if (!FnArgInt(call, 3, &rowId)) return 0;
    // Row numbers start at 1, so 0 and negative values are reported with the number given, before
    // the table name is looked at.
    if (rowId <= 0) {
        ReportError(kSevError, kMsgLabelRowInvalid, std::to_string(rowId).c_str());
        return 0;
    }
    if (!FnArgText(call, 4, &tableName)) return 0;
    // The source table is preferred and the layer's own table is the fallback. The name argument
    // is compared with the alias of the one chosen, ignoring case; an empty name accepts it as it
    // is.
    TableRec* table = LayerGetSourceTable(layer);
    if (!table) table = layer->table;
    // Seamless layers are not built: the layer's own table is the only one it names.
    if (tableName && *tableName && !(table && StrEqualNoCase(tableName, table->alias)))
        return FnBadArg(call, 4);
    if (!ArgLogical(call, 5, &mapped)) return 0;
    if (layer->labelState) MappedOnly()[layer->labelState] = mapped;
    Flag16 found = KeepShownOnly(
        layer, LayerLabelFindByID(static_cast<MapLabelState*>(rec->labelState), layer, table, rowId, 1));
    return FnSetLogical(call.Result(), found != 0);
}

Flag16 BiLabelInfo(ValueCell** top, const BuiltinFunctionRec* row) {
    FnCall call(top, row);
    MapWinRec* rec = nullptr;
    LayerRec* layer = nullptr;
    std::int16_t attribute = 0;
    if (!MapFnsMapArg(call, 1, nullptr, &rec)) return 0;
    if (!MapFnsLayerArg(call, 2, rec, &layer)) return 0;
    if (!FnArgSmallInt(call, 3, &attribute)) return 0;
    LabelState* s = layer->labelState;
    MemHandle own = nullptr;
    std::uint32_t editFlags = 0;
    std::int16_t edited = 0, shown = 0;
    TableRec* table = nullptr;
    // The order of the tests matters: the label is only queried once a state and a cursor entry
    // exist. This first query asks for no object copy, just the edit flags, the table and the
    // edited and shown marks that the cases below use.
    if (!s || !s->findEntry || !LayerLabelInfo(layer, 0, &own, &editFlags, &edited, &table, &shown)) {
        char name[256];
        LabelLayerName(layer, name, sizeof name);
        ReportError(kSevError, kMsgNoCurrentLabel, name);
        return 0;
    }
    ValueCell* cell = call.Result();
    const MapObject* label = MapLabelEntryObject(s->findEntry);
    // Attributes 9 to 19 each test one bit of the same flags, telling whether that property of
    // this label was edited.
    auto edit = [&](std::uint32_t bit) { return FnSetLogical(cell, (editFlags & bit) != 0); };
    switch (attribute) {
        case 1: {
            MemHandle copy = nullptr;
            // A second query, with 1 this time, asks for the label object itself. It is handed on
            // with the layer's coordinate system index, as its coordinates are the layer's.
            if (!LayerLabelInfo(layer, 1, &copy, nullptr, nullptr, nullptr, nullptr) || !copy) return 0;
            return SetObjectResult(cell, copy, MapFnsLayerCsysIndex(layer));
        }
        case 3:
        case 4: {
            // The label-line end is the point the label is attached to, in
            // the layer's data coordinates.
            IntPoint anchor{};
            if (label) GetObjectAttribute(label, kAttrTextLineEnd, &anchor);
            CoordSysRec from, current;
            LayerGetCoordSys(layer, &from);
            if (!GetCurrentCoordSys(&current)) return 0;
            DPoint p{};
            // The whole point is converted even though one coordinate is returned, because x and y
            // can depend on each other between systems. Attribute 3 then takes x and 4 takes y.
            FnIntToCurrent(&anchor, &p, 1, &from, MapFnsLayerCsysIndex(layer), &current,
                           CurrentCoordSysIndex());
            return FnSetDouble(cell, attribute == 3 ? p.x : p.y);
        }
        case 6:
            return FnSetInt(cell, MapLabelEntryRow(s->findEntry));
        case 7:
            return FnSetText(cell, table ? table->alias : "");
        case 8:
            return FnSetLogical(cell, edited != 0);
        case 9:
            return edit(kLabelEdVisibility);
        case 10:
            return edit(kLabelEdLabelPoint);
        case 11:
            return edit(kLabelEdOffset);
        case 12:
            return edit(kLabelEdFont);
        case 13:
            return edit(kLabelEdPen);
        case 14:
            return edit(kLabelEdText);
        case 15:
            return edit(kLabelEdLineKind);
        case 16:
            return edit(kLabelEdAngle);
        case 17:
            return edit(kLabelEdPosition);
        case 18:
            return edit(kLabelEdCallout);
        case 19:
            return edit(kLabelEdSelected);
        case 20:
            return FnSetLogical(cell, shown != 0);
        // The numbers 2 and 5 have no case, so they are out of range just as 0 or 21 are.
        default:
            return FnOutOfRange(call, 3);
    }
}

// The attributes of a 3D or prism map window, read by the window above.
Flag16 BiMap3DInfo(ValueCell** top, const BuiltinFunctionRec* row) {
    FnCall call(top, row);
    std::int32_t id = 0, attribute = 0;
    if (!FnArgInt(call, 1, &id) || !FnArgInt(call, 2, &attribute)) return 0;
    const auto info = MapWinGetHooks()->map3DInfo;
    // The hook fills the result cell itself and answers with a code: negative for an unknown
    // attribute, 0 for an id that is not a 3D window, 1 for success. With no hook installed the
    // code is 0, so every id is reported as not a 3D window.
    const int got = info ? info(id, attribute, call.Result()) : 0;
    if (got < 0) return FnOutOfRange(call, 2);
    if (got == 0) ReportError(kSevError, kMsgNot3DWindow, std::to_string(id).c_str());
    return got == 1 ? 1 : 0;
}
