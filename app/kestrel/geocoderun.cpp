// Geocoding a table row by row with the address matcher.
#include "kestrel/geocoderun.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/boxes.h"
#include "core/errors.h"
#include "core/messages.h"
#include "core/progress.h"
#include "core/strings.h"
#include "core/utils.h"
#include "geometry/mapobject.h"
#include "geometry/objstyle.h"
#include "kestrel/addrmatch.h"
#include "kestrel/createpoints.h"
#include "kestrel/expr.h"
#include "res/msgids.h"
#include "tables/objstore.h"
#include "tables/rowfetch.h"
#include "tables/rowpass.h"
#include "tables/searchcursor.h"
#include "tables/tablerec.h"
#include "values/value.h"

namespace {

constexpr std::uint32_t kGeocodeSlice = 200;  // hundredths of a second per progress step

struct GeocodeRunState {
    GeocodeOptions* options;
    SearchCursor objects;
    std::int32_t rows;
};

// Reads the column from the table's current row, so the caller fetches the row first. A column out
// of range, such as -1, gives an empty text and false.
bool GeocodeText(TableRec* t, int column, char* buffer, std::size_t size) {
    buffer[0] = 0;
    if (column < 0 || column >= t->columnCount) return false;
    bool ok = QueryColumnText(&TableColumns(t)[column], buffer, size) != 0;
    StrTrimRight(buffer);
    return ok;
}

// Looks up the object row behind the table row with a cursor of its own. No object row, a failed
// fetch, an object of kind none or a cursor that cannot be opened all give false.
bool GeocodeRowHasObject(TableRec* t, std::int32_t row) {
    SearchCursor c{};
    bool has = false;
    if (SearchCursorOpen(&c, t)) {
        MapObject o;
        InitMapObject(&o, kObjNone);
        std::int32_t objectRow = TableObjectRowOf(t, row);
        has = objectRow > 0 && SearchCursorFetch(&c, objectRow, 0, &o, nullptr) && o.kind != kObjNone;
        ObjFreeData(&o);
    }
    SearchCursorClose(&c);
    return has;
}

// The result column's expression is traced to the base table and column that hold the value. When
// it is not a plain column reference, nothing is written.
void GeocodeWriteResult(GeocodeOptions* o, std::int32_t row) {
    TableRec* t = o->geocodeTable;
    if (o->resultColumn < 0 || o->resultColumn >= t->columnCount) return;
    BaseTableRec* base = nullptr;
    int column = -1;
    if (!ExprIsColumnRef(TableColumns(t)[o->resultColumn].expression, &base, &column) || !base) return;
    ColumnAssignment a{};
    a.column = column;
    a.valueKind = kAssignLiteral;
    MakeValue(&a.value, kValInteger, static_cast<std::int32_t>(o->resultCode));
    TableUpdateRows(t, base, &a, row, 1, 0);
    FreeValue(&a.value);
}

// Works through rows until the table ends, the user cancels or the slice is used up; 1 asks for
// another step. A cancel leaves runFlag at 0, which is how GeocodeRunEnd tells a stopped run from
// a finished one.
Flag16 GeocodeProgressStep(ProgressTask* task) {
    auto* s = static_cast<GeocodeRunState*>(task->data);
    const std::uint32_t start = TickCount100();
    while (!s->options->runFlag) {
        AddrMatchReset(s->options);
        GeocodeNextRow(s->options, 0);
        const GeocodeOptions* o = s->options;
        // A counted row is worth 100 units: 3 matched, 1 skipped and 2 not matched give 600, held
        // to the task's total.
        task->amount = std::min(task->total, (o->matched + o->skipped + o->notMatched) * 100);
        if (ProgressTaskCancelled(task)) return 0;
        if (TickCount100() - start >= kGeocodeSlice) break;
    }
    task->done = s->options->runFlag;
    return s->options->runFlag ? 0 : 1;
}

const char* GeocodeProgressText(ProgressTask* task, char* buffer) {
    GeocodeProgressLine(static_cast<GeocodeRunState*>(task->data)->options, buffer, 256);
    return buffer;
}

}  // namespace

void GeocodeProgressLine(const GeocodeOptions* o, char* buffer, int size) {
    char a[16], b[16], c[16];
    std::snprintf(a, sizeof a, "%d", o->matched);
    std::snprintf(b, sizeof b, "%d", o->notMatched);
    std::snprintf(c, sizeof c, "%d", o->skipped);
    MessageFill(buffer, static_cast<std::size_t>(size), LoadResString(kMsgGeoCounts), {a, b, c});
}

// Without retry it moves to the next readable row; with retry it matches the current row again,
// using the address and refining text now in the options. It gives 0 only when no point was stored
// and the run is not automatic, so the caller can change the address and retry.
Flag16 GeocodeNextRow(GeocodeOptions* o, int retry) {
    TableRec* t = o->geocodeTable;
    if (!retry) {
        const std::int32_t rows = TableRowCount(t);
        std::int16_t end = 0;
        std::int32_t row = o->firstRow ? 1 : static_cast<std::int32_t>(o->currentRow) + 1;
        o->firstRow = 0;
        // Rows that cannot be read are passed over.
        while (row <= rows && !FetchRow(t, kFetchRow, row, nullptr, nullptr, &end) && !end) ++row;
        // The end of the table also gives 1, like a finished row, so a loop must test runFlag to
        // know when to stop.
        if (row > rows || end) {
            o->runFlag = 1;
            return 1;
        }
        o->abbreviated = 0;
        o->resultCode = o->namePart = o->numberPart = o->refinePart = o->userPart = 0;
        o->currentRow = static_cast<std::uint32_t>(row);
    } else {
        // The failed first try was already counted; taking it back keeps one count per row. With 5
        // not matched it drops to 4, then either returns to 5 or matched goes up.
        --o->notMatched;
        FetchRow(t, kFetchRow, static_cast<std::int32_t>(o->currentRow), nullptr, nullptr, nullptr);
    }
    const auto row = static_cast<std::int32_t>(o->currentRow);
    if (TableBaseRowOf(t, row, nullptr) <= 0) {
        ++o->notMatched;
        return 1;
    }
    if (GeocodeRowHasObject(t, row)) {
        ++o->skipped;
        return 1;
    }
    FetchRow(t, kFetchRow, row, nullptr, nullptr, nullptr);
    if (o->resultColumn >= 0) {
        char text[64];
        GeocodeText(t, o->resultColumn, text, sizeof text);
        // A negative number already in the column makes the row pass as not matched: "-3" does so,
        // while an empty text reads as 0 and is tried. A retry goes ahead regardless.
        if (o->skipFailed && !retry && std::atol(text) < 0) {
            ++o->notMatched;
            return 1;
        }
    }
    if (!retry) {
        GeocodeText(t, o->addressColumn, o->address, sizeof o->address);
        StrCopyBounded(o->addressEntered, o->address, sizeof o->addressEntered);
        GeocodeText(t, o->refineTextColumn, o->refineText, sizeof o->refineText);
    }
    bool stored = false;
    if (AddrMatch(o)) {
        BaseTableRec* base = BaseTableOf(t);
        // Without map storage in the base table the point is not stored, so even a matched address
        // is counted as not matched.
        if (base && base->mapPart.storageKind) {
            IntPoint p;
            CSysGeoToInt(&o->point, &o->datum, &p, &base->mapPart.coordsys, 1);
            MapObject point;
            InitMapObject(&point, kObjPoint);
            ObjSetPointAndSymbol(&point, &p, &o->symbol);
            stored = GeocodeStoreObject(o, &point, row) != 0;
            ObjFreeData(&point);
        }
    }
    if (stored) ++o->matched;
    // Written on failure as well, since the skipFailed test of a later run reads this column.
    GeocodeWriteResult(o, row);
    if (!stored) ++o->notMatched;
    return stored || o->interaction == kAddrAutomatic ? 1 : 0;
}

Flag16 GeocodeStoreObject(GeocodeOptions* o, MapObject* object, std::int32_t row) {
    return ObjStoreInTableRow(o->geocodeTable, row, object, nullptr, nullptr, -1);
}

Flag16 GeocodeBeginWrite(GeocodeOptions* o) {
    // The geocode table gets a map part in the search table's system when it has none.
    BaseTableRec* search = BaseTableOf(o->searchTable);
    return TableBeginPointRun(o->geocodeTable, search ? &search->mapPart.coordsys : nullptr);
}

void GeocodeEndWrite(GeocodeOptions* o) {
    ReleaseTable(o->geocodeTable);
}

Flag16 GeocodeRunBegin(GeocodeOptions* o) {
    if (!o->geocodeTable || o->addressColumn < 0) return 0;
    if (!AddrMatchBegin(o)) return 0;
    // The matcher is already started here, so a failure to take the table has to end it again.
    if (!GeocodeBeginWrite(o)) {
        AddrMatchEnd(o);
        return 0;
    }
    o->runFlag = 0;
    o->firstRow = 1;
    o->matched = o->notMatched = o->skipped = 0;
    return 1;
}

// Belongs to a GeocodeRunBegin that gave 1, and undoes its two steps in reverse order.
Flag16 GeocodeRunEnd(GeocodeOptions* o) {
    const bool reached = o->runFlag != 0;
    GeocodeEndWrite(o);
    AddrMatchEnd(o);
    char a[16], b[16], c[16];
    std::snprintf(a, sizeof a, "%d", o->matched);
    std::snprintf(b, sizeof b, "%d", o->notMatched);
    std::snprintf(c, sizeof c, "%d", o->skipped);
    std::string summary = MessageFill(
        LoadResString(kMsgGeoSummary),
        {o->geocodeTable->alias, LoadResString(reached ? kStrGeoRunDone : kStrGeoRunStopped), a, b, c});
    ShowWarningBox(summary.c_str());
    return reached ? 1 : 0;
}

Flag16 GeocodeRunAutomatic(GeocodeOptions* o) {
    if (!GeocodeRunBegin(o)) return 0;
    GeocodeRunState s{o, {}, TableRowCount(o->geocodeTable)};
    ProgressTask task{};
    // An empty table is passed as one row; the first step then finds nothing to fetch and sets
    // runFlag at once, so the run counts as finished.
    ProgressTaskInit(&task, &s, LoadResString(kStrGeoTitle), 1, std::max<std::int32_t>(s.rows, 1));
    task.step = GeocodeProgressStep;
    task.statusText = GeocodeProgressText;
    ProgressRun(&task);
    return GeocodeRunEnd(o);
}
