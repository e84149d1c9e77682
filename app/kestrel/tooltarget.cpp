/*
 * Connects statements to the editing target in two ways. A single new object goes straight to the
 * insertObject operation of the window's kind. Set Target On instead finds the current selection,
 * translates its rows to rows of the base table, and collects those with a suitable object in an
 * id set for the target module. The old target is cleared before any of this, so a failed attempt
 * leaves no target rather than the previous one.
 */
#include "kestrel/tooltarget.h"

#include "core/errors.h"
#include "core/memory.h"
#include "geometry/idset.h"
#include "geometry/mapobject.h"
#include "kestrel/clauses.h"
#include "kestrel/lexer.h"
#include "res/msgids.h"
#include "tables/edittarget.h"
#include "tables/rowfetch.h"
#include "tables/searchcursor.h"
#include "tables/tablerec.h"
#include "winkinds/registry.h"
#include "winkinds/winkind.h"

Flag16 ToolTargetObjRef(std::int32_t window, MapObject* object, std::int32_t* ref) {
    // Zeroed before any check, so a caller that passes ref reads 0 after a refusal.
    if (ref) *ref = 0;
    const int kind = WinIdKind(window);
    PwlWindow* w = nullptr;
    const WinKindOps* ops = WinKindOpsOfId(window, kind, &w);
    if (!object || !ops || !ops->insertObject) {
        ReportError(kSevError, kMsgNotAvailable, "Editing target");
        return 0;
    }
    return ops->insertObject(w, object, ref);
}

namespace {

// Texts and layout frames are never targets.
bool TargetKind(const MapObject& o) {
    return ObjIsSimpleShape(&o) || ObjIsPointKind(&o) || o.kind == kObjCollection;
}

}  // namespace

Flag16 SetTargetFromSelection() {
    TargetClear();
    const char* alias = TableSelectionAlias();
    TableRec* selection = nullptr;
    if (alias && alias[0]) FindTableByNameEx(alias, nullptr, &selection, 1);
    BaseTableRec* base = selection ? BaseTableOf(selection) : nullptr;
    IdSet ids = nullptr;
    std::int32_t taken = 0;
    if (base && base->owner && AcquireTable(selection)) {
        SearchCursor cursor;
        if (IdSetCreate(&ids) && SearchCursorOpen(&cursor, base->owner)) {
            std::int32_t rows = TableRowCount(selection);
            for (std::int32_t row = 1; row <= rows; ++row) {
                std::int16_t end = 0;
                if (!FetchRow(selection, kFetchRow, row, nullptr, nullptr, &end)) continue;
                // The target is kept in base table rows, not selection rows. If selection rows 2
                // and 5 both come from base row 12, the set takes 12 once and taken rises by one.
                std::int32_t baseRow = TableBaseRowOf(selection, row, base);
                if (baseRow <= 0) continue;
                MapObject object;
                InitMapObject(&object, kObjNone);
                if (SearchCursorFetch(&cursor, baseRow, 1, &object, nullptr) && TargetKind(object) &&
                    !IdSetContains(&ids, baseRow) && IdSetAdd(&ids, baseRow))
                    ++taken;
                // Freed on every pass, taken or not, since only the row number is kept.
                ObjFreeData(&object);
            }
        }
        SearchCursorClose(&cursor);
        ReleaseTable(selection);
    }
    ErrClear();  // rows that could not be read are simply not taken
    Flag16 ok = 0;
    // A count above zero proves that base and ids exist; with zero the function returns below,
    // before base->owner is used.
    if (taken > 0) ok = TargetAddRows(base, &ids);
    if (ids) FreeHandle(&ids);
    if (taken == 0) {
        ReportError(kSevError, kMsgTargetNoObjects);
        return 0;
    }
    if (ok) TargetTakenFromSelection();
    TableNotifyLayers(base->owner, -1, -1);
    TableUpdateMenus();
    return ok;
}

Flag16 SetTargetStatement() {
    AdvanceToken();  // "target"
    int on = ParseOnOff(1);
    // A negative answer is a parse failure and leaves the present target alone.
    if (on < 0) return 0;
    if (on) return SetTargetFromSelection();
    TargetClear();
    TableUpdateMenus();
    return 1;
}
