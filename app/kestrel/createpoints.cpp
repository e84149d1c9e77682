// Points from coordinate columns, row by row under the progress dialog.
#include "kestrel/createpoints.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "coordsys/prjlist.h"
#include "core/errors.h"
#include "core/messages.h"
#include "core/progress.h"
#include "core/utils.h"
#include "geometry/mapobject.h"
#include "geometry/objstyle.h"
#include "kestrel/runtext.h"
#include "res/msgids.h"
#include "tables/objstore.h"
#include "tables/rowfetch.h"
#include "tables/searchcursor.h"
#include "tables/tablerec.h"
#include "values/value.h"

namespace {

// Compared with differences of TickCount100; a step that has used this much returns 1 and is to be
// called again.
constexpr std::uint32_t kCreatePointsSlice = 200;

// Lives on the stack of CreatePointsRun and carries the run from one step to the next. The row
// field holds the last row begun, so a new step goes on with row + 1.
struct CreatePointsState {
    CreatePointsSettings* settings;
    std::int32_t row;
    std::int32_t rows;
    bool failed;
};

// Evaluates the column for the current row, so FetchRow must come first. The error is cleared when
// exactly one was added; with two or more they stay. The cell is freed on both outcomes.
bool CreatePointsValue(TableRec* t, int column, double* out) {
    const int before = ErrCount();
    ValueCell v{};
    bool ok = QueryColumnEval(&TableColumns(t)[column], &v) && ValueToDouble(&v, out);
    FreeValue(&v);
    // A value that is no number leaves no error behind.
    if (!ok && ErrCount() == before + 1) ErrClear();
    return ok;
}

// An object row of 0 or less means the row has no object. The object is set to kObjNone before the
// fetch, and its data is freed whether or not the fetch filled it.
bool CreatePointsRowHasObject(TableRec* t, std::int32_t row) {
    SearchCursor c{};
    bool has = false;
    if (SearchCursorOpen(&c, t)) {
        MapObject o;
        InitMapObject(&o, kObjNone);
        const std::int32_t objectRow = TableObjectRowOf(t, row);
        has = objectRow > 0 && SearchCursorFetch(&c, objectRow, 0, &o, nullptr) && o.kind != kObjNone;
        ObjFreeData(&o);
    }
    SearchCursorClose(&c);
    return has;
}

// Returns 1 when its time is used up and rows remain, 0 when the run is over. The done mark is set
// just when the rows are exhausted, not after a cancel or a refused store.
Flag16 CreatePointsStep(ProgressTask* task) {
    auto* s = static_cast<CreatePointsState*>(task->data);
    CreatePointsSettings* p = s->settings;
    TableRec* t = p->table;
    const CoordSysRec& tableCs = BaseTableOf(t)->mapPart.coordsys;
    const std::uint32_t start = TickCount100();
    while (s->row < s->rows) {
        // Rows count from 1: with 3 rows the loop takes 1, 2 and 3. Counting up before the work
        // means that a continue cannot meet the same row again.
        const std::int32_t row = ++s->row;
        task->amount = std::min(task->total, s->row * 100);
        std::int16_t end = 0;
        if (!FetchRow(t, kFetchRow, row, nullptr, nullptr, &end) || end ||
            TableBaseRowOf(t, row, nullptr) <= 0)
            continue;
        const bool had = CreatePointsRowHasObject(t, row);
        if (had && !p->replaceObjects) {
            ++p->skipped;
            continue;
        }
        // The object check ran a search cursor over the same table, so the row is fetched again
        // before its columns are evaluated.
        FetchRow(t, kFetchRow, row, nullptr, nullptr, nullptr);
        double x = 0, y = 0;
        // A row without two usable numbers gets no point and counts neither as created nor as
        // skipped.
        if (!CreatePointsValue(t, p->xColumn, &x) || !CreatePointsValue(t, p->yColumn, &y)) continue;
        // The factors apply before the coordinate system: 2500 with a factor of 0.001 is read as
        // 2.5.
        DPoint xy{x * p->xFactor, y * p->yFactor}, geo{};
        DatumRec datum{};
        // Two conversions by way of geographic coordinates: out of the chosen system, then into
        // the table's own integer coordinates. The datum filled by the first is handed to the
        // second.
        CSysCoordsToGeo(&xy, &geo, &datum, &p->coordSys, 1);
        IntPoint ip{};
        CSysGeoToInt(&geo, &datum, &ip, &tableCs, 1);
        MapObject point;
        InitMapObject(&point, kObjPoint);
        ObjSetPointAndSymbol(&point, &ip, &p->symbol);
        const Flag16 stored = CreatePointsStore(p, &point, row);
        ObjFreeData(&point);
        if (!stored) {
            // Set for a refused store alone, so a cancelled run still makes CreatePointsRun return
            // 1.
            s->failed = true;
            return 0;
        }
        ++p->created;
        if (ProgressTaskCancelled(task)) return 0;
        if (TickCount100() - start >= kCreatePointsSlice) return 1;
    }
    task->done = 1;
    return 0;
}

// The buffer must hold at least 256 characters, the size given to MessageFill.
const char* CreatePointsProgressText(ProgressTask* task, char* buffer) {
    const CreatePointsSettings* p = static_cast<CreatePointsState*>(task->data)->settings;
    char a[16], b[16];
    std::snprintf(a, sizeof a, "%d", p->created);
    std::snprintf(b, sizeof b, "%d", p->skipped);
    MessageFill(buffer, 256, LoadResString(kMsgCreatePointsCounts), {a, b});
    return buffer;
}

}  // namespace

Flag16 CreatePointsStore(CreatePointsSettings* p, MapObject* point, std::int32_t row) {
    // The table's store replaces a row's object and adds a missing one alike.
    return ObjStoreInTableRow(p->table, row, point, nullptr, nullptr, -1);
}

Flag16 CreatePointsHasNumericColumns(const TableRec* table) {
    if (!table) return 0;
    auto* columns = static_cast<const QueryColumn*>(table->columns);
    int n = 0;
    for (int i = 0; i < table->columnCount; ++i) {
        const int type = columns[i].type;
        if (type == 2 || type == 3 || type == 4 || type == 8) ++n;
    }
    return n >= 2;
}

Flag16 TableBeginPointRun(TableRec* t, const CoordSysRec* coordsys) {
    BaseTableRec* base = BaseTableOf(t);
    if (!base || !base->mapPart.storageKind) {
        char clause[1024];
        if (!coordsys || !CoordSysToClause(coordsys, clause, sizeof clause, 1)) return 0;
        std::string text = std::string("Create Map For ") + t->alias + " " + clause;
        if (!ExecStatementText(text.c_str(), 0)) return 0;
        // Looked up again, because the statement just run is what gives the table its map storage.
        base = BaseTableOf(t);
        if (!base || !base->mapPart.storageKind) return 0;
    }
    // Taken last, so the earlier returns of 0 leave nothing to release. A success must be matched
    // by ReleaseTable, as CreatePointsEndWrite does.
    return AcquireTable(t);
}

Flag16 CreatePointsBeginWrite(CreatePointsSettings* p) {
    return TableBeginPointRun(p->table, &p->coordSys);
}

void CreatePointsEndWrite(CreatePointsSettings* p) {
    ReleaseTable(p->table);
}

Flag16 CreatePointsRun(CreatePointsSettings* p) {
    TableRec* t = p->table;
    if (!t || p->xColumn < 0 || p->yColumn < 0 || p->xColumn >= t->columnCount ||
        p->yColumn >= t->columnCount)
        return 0;
    if (!CreatePointsBeginWrite(p)) return 0;
    p->created = p->skipped = 0;
    CreatePointsState s{p, 0, TableRowCount(t), false};
    std::string title = MessageFill(LoadResString(kMsgCreatePointsTitle), {t->alias});
    ProgressTask task{};
    // An empty table still gets a total of 1; the first step then finds no row, marks the task
    // done and the run succeeds.
    ProgressTaskInit(&task, &s, title.c_str(), 1, std::max<std::int32_t>(s.rows, 1));
    task.step = CreatePointsStep;
    task.statusText = CreatePointsProgressText;
    ProgressRun(&task);
    CreatePointsEndWrite(p);
    return s.failed ? 0 : 1;
}
