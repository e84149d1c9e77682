#include "remotedb/srvlinktable.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/basics.h"
#include "core/boxes.h"
#include "core/errors.h"
#include "core/file.h"
#include "core/messages.h"
#include "core/progress.h"
#include "core/strings.h"
#include "core/utils.h"
#include "geometry/mapobject.h"
#include "geometry/objwalk.h"
#include "remotedb/hooks.h"
#include "remotedb/servergeom.h"
#include "remotedb/srvcatalog.h"
#include "remotedb/srvdriver.h"
#include "remotedb/srvkind.h"
#include "remotedb/srvlink.h"
#include "remotedb/srvlivetable.h"
#include "remotedb/srvrun.h"
#include "remotedb/srvsdo.h"
#include "remotedb/srvsession.h"
#include "remotedb/srvsql.h"
#include "remotedb/srvstmt.h"
#include "remotedb/srvtile.h"
#include "remotedb/srvtransfer.h"
#include "res/msgids.h"
#include "tables/commitconflict.h"
#include "tables/hooks.h"
#include "tables/mappart.h"
#include "tables/metadata.h"
#include "tables/rowedit.h"
#include "tables/rowfetch.h"
#include "tables/rowpass.h"
#include "tables/tabledriver.h"
#include "tables/tablemaint.h"
#include "tables/tablepack.h"
#include "tables/tablerec.h"
#include "values/value.h"

namespace {

// Set while the server's rows are copied in: those commits stay local.
bool gLinkCopying = false;

// The link query opened on the server and its result described as table columns.
struct LinkedQuery {
    SrvConnection* connection = nullptr;
    ServerTableLink* link = nullptr;
    SrvStatement* statement = nullptr;
    ColumnDesc* columns = nullptr;
    std::int32_t count = 0;
    CoordSysRec coordSys{};
    Flag16 editable = 0;
    Flag16 mappable = 0;
    std::vector<std::string> serverNames;  // the server's name of each column
    std::string alias;                     // the local table's
};

void ServerLinkRelease(LinkedQuery* q) {
    if (q->statement) SrvCloseStatement(q->connection, q->statement);
    q->statement = nullptr;
    if (q->columns) ColumnDescsFree(q->columns, q->count);
    q->columns = nullptr;
    if (q->link) SrvLinkFree(q->link);
    q->link = nullptr;
}

// The search geometry kept with the table goes into the link before its
// query is parsed.
bool LinkedQueryOpen(SrvConnection* c, const char* query, LinkedQuery* q, const std::string& searchText) {
    q->connection = c;
    q->link = SrvLinkNew(c);
    q->link->searchText = searchText;
    std::string display;
    q->statement = SrvLinkOpenFromSql(c, q->link, query, &display, 0);
    if (!q->statement || !SrvDescribeColumns(q->statement, q->link, &q->count, &q->columns, &q->coordSys,
                                             &q->editable, &q->mappable)) {
        if (!ErrCount()) ReportError(kSevError, kMsgSrvLinkCopyFailed, "");
        ServerLinkRelease(q);
        return false;
    }
    for (std::int32_t i = 1; i <= q->count; ++i) {
        q->serverNames.push_back(SrvColumnNameText(c, q->statement, i, 0));
    }
    return true;
}

std::string OneLine(const char* text) {
    std::string s = text ? text : "";
    for (char& ch : s)
        if (ch == '\n' || ch == '\r') ch = ' ';
    return s;
}

TableRec* LinkedTableByName(const char* alias) {
    TableRec* cursor = nullptr;
    TableRec* table = nullptr;
    if (!alias || !FindTableByName(alias, &cursor, &table) || !table) {
        ReportError(kSevError, kMsgTableNotOpen, alias ? alias : "");
        return nullptr;
    }
    return table;
}

BaseTableRec* LinkedBase(TableRec* table) {
    BaseTableRec* b = table && table->kind == kTableBase && table->baseCount == 1 ? table->bases[0] : nullptr;
    if (!b || !b->linked || EditEntryCount(b) > 0) {
        ReportError(kSevError, kMsgSrvNotLinked, table ? table->alias : "");
        return nullptr;
    }
    return b;
}

std::string MetaText(TableRec* table, MessageId key) {
    // A kept search geometry may be long: the whole value is read.
    const int size = TableMetadataValueSize(table, LoadResString(key));
    if (size <= 0) return "";
    std::vector<char> value(static_cast<std::size_t>(size) + 1, '\0');
    if (!TableMetadataGet(table, LoadResString(key), static_cast<int>(value.size()), value.data())) return "";
    return value.data();
}

// The column list of Create Table for the described columns.
std::string ColumnListText(const LinkedQuery& q) {
    std::string text;
    for (std::int32_t i = 0; i < q.count; ++i) {
        const ColumnDesc& col = q.columns[i];
        char part[96];
        switch (col.cell.type) {
            case kColChar:
            case kColChar25:
                std::snprintf(part, sizeof part, "Char(%d)", col.width < 1 ? 1 : col.width);
                break;
            case kColDecimal:
                std::snprintf(part, sizeof part, "Decimal(%d,%d)", col.width, col.decimals);
                break;
            case kColInteger:
                std::snprintf(part, sizeof part, "Integer");
                break;
            case kColSmallInt:
                std::snprintf(part, sizeof part, "SmallInt");
                break;
            case kColDate:
                std::snprintf(part, sizeof part, "Date");
                break;
            case kColLogical:
                std::snprintf(part, sizeof part, "Logical");
                break;
            default:
                std::snprintf(part, sizeof part, "Float");
                break;
        }
        if (i) text += ", ";
        text += col.name;
        text += " ";
        text += part;
    }
    return text;
}

// The state of a copy of the server's rows into the local table.
struct ServerCopyState {
    TableRec* table = nullptr;
    LinkedQuery* q = nullptr;
    MapObject object;
    std::vector<std::string> notes;
    std::int32_t rows = 0;
    ServerCopyState() { InitMapObject(&object, kObjNone); }
    ~ServerCopyState() { ObjFreeData(&object); }
    ServerCopyState(const ServerCopyState&) = delete;
    ServerCopyState& operator=(const ServerCopyState&) = delete;
};

// One step of the copy: the next result row and its object appended to the
// local table. 1 a row, 0 the end, -1 a failure.
int ServerFetchRowIntoTable(ServerCopyState* state) {
    LinkedQuery* q = state->q;
    Flag16 end = 0;
    if (!SrvFetchKeyRows(q->statement, q->link, q->count, q->columns, &state->object, &end))
        return end != 0 && !ErrCount() ? 0 : -1;
    if (end) return 0;
    // Reported with the row's key (its first column): an object that cannot
    // be read (the row is kept without it), and each cell its column cannot
    // hold as the server gave it.
    const char* alias = state->table->alias;
    if ((q->link->objectUnreadable || !q->link->cellNotes.empty()) && q->count > 0) {
        double key = 0;
        char text[64];
        std::snprintf(text, sizeof text, "%.15g",
                      ValueToDouble(&q->columns[0].cell, &key) ? key : static_cast<double>(state->rows + 1));
        if (q->link->objectUnreadable)
            state->notes.push_back(MessageFill(LoadResString(kMsgSrvRowObjectUnreadable), {text, alias}));
        for (const SrvCellNote& n : q->link->cellNotes)
            if (n.column >= 1 && n.column <= q->count)
                state->notes.push_back(SrvCellNoteText(n, q->columns[n.column - 1].name, text, alias));
    }
    ++state->rows;
    const bool appended =
        TableAppendRowValues(state->table, q->columns, q->mappable ? &state->object : nullptr) != 0;
    ObjFreeData(&state->object);
    InitMapObject(&state->object, kObjNone);
    return appended ? 1 : -1;
}

// Every result row of the open query appended to the table and committed,
// with the table's link switched off so that nothing goes back to the server.
bool ServerCopyRows(TableRec* table, LinkedQuery* q) {
    BaseTableRec* b = table->bases[0];
    gLinkCopying = true;
    ServerCopyState state;
    state.table = table;
    state.q = q;
    int step = 1;
    while ((step = ServerFetchRowIntoTable(&state)) == 1) {
    }
    bool ok = step == 0;
    if (ok)
        ok = TableCommit(b, 0) != 0;
    else
        TableRollback(b);
    gLinkCopying = false;
    SrvShowCellNotes(state.notes, table->alias);
    return ok;
}

SrvConnection* ServerLinkConnect(BaseTableRec* b, TableRec* table) {
    auto* c = static_cast<SrvConnection*>(b->connection);
    ServerSession* session = GetServerSession();
    if (c && session) {
        SrvWalkCursor walk{};
        SrvConnection* each = nullptr;
        bool alive = false;
        if (SrvConnectionWalk(1, &walk, &each)) {
            while (SrvConnectionWalk(2, &walk, &each) && each)
                if (each == c) alive = true;
            SrvConnectionWalk(3, &walk, &each);
        }
        if (alive) return c;
    }
    b->connection = nullptr;
    std::string connect = MetaText(table, kStrSrvLinkConnectKey);
    if (connect.empty()) {
        ReportError(kSevError, kMsgSrvLinkNoConnect, table->alias);
        return nullptr;
    }
    std::string toolkit = MetaText(table, kStrSrvLinkToolkitKey);
    c = SrvConnectNoScroll(toolkit.empty() ? nullptr : toolkit.c_str(), connect.c_str(), 0);
    b->connection = c;
    return c;
}

std::string ServerTableReference(SrvConnection* c, const ServerTableLink* link) {
    const SrvTableName* t = link->tableName;
    return SrvQualifiedNameText(c, t->qualifier, t->owner, t->table);
}

std::string Literal(SrvConnection* c, const ValueCell& v, int decimals) {
    char out[1200];
    SqlValueLiteral(c, out, &v, sizeof out, decimals);
    return out[0] ? out : "NULL";
}

bool SameValue(const ValueCell& a, const ValueCell& b) {
    char x[512] = {}, y[512] = {};
    ValueToPlainText(&a, x, sizeof x, -1);
    ValueToPlainText(&b, y, sizeof y, -1);
    return std::strcmp(x, y) == 0;
}

// Whether a server column carries the table's geometry (its X or Y columns):
// those are written with the object, not as values.
bool IsGeometryColumn(const LinkedQuery& q, const std::string& name) {
    const SrvCatalogEntry* entry = SrvLinkCatalogEntry(q.link);
    if (!entry || !q.mappable) return false;
    std::vector<std::string> items = {name};
    return SrvXYItemsAt(q.connection, q.link, items, 0) || SrvXYTileItemsAt(q.connection, q.link, items, 0);
}

bool ServerDeleteCondition(const LinkedQuery& q, const std::vector<ValueCell>& row, std::string* out) {
    out->clear();
    SrvConnection* c = q.connection;
    if (!q.link->keyInfo || q.link->keyInfo->columns.empty()) return false;
    for (const std::string& key : q.link->keyInfo->columns) {
        int found = -1;
        for (std::size_t i = 0; i < q.serverNames.size(); ++i)
            if (SrvNamesEqual(c, q.serverNames[i].c_str(), key.c_str())) found = static_cast<int>(i);
        if (found < 0 || static_cast<std::size_t>(found) >= row.size()) return false;
        if (!out->empty()) *out += " AND ";
        std::string literal = Literal(c, row[static_cast<std::size_t>(found)], q.columns[found].decimals);
        *out += SrvQuoteIdentifier(c, key.c_str());
        *out += literal == "NULL" ? std::string(" IS NULL") : " = " + literal;
    }
    return true;
}

// Whether two values are the same to the server: numbers by value, texts
// without their trailing blanks.
bool SameServerValue(const ValueCell& a, const ValueCell& b) {
    if (ValueTypeIsNumber(a.type) && ValueTypeIsNumber(b.type)) {
        double x = 0, y = 0;
        ValueToDouble(&a, &x);
        ValueToDouble(&b, &y);
        if (x == y) return true;  // infinities too
        double scale = std::fabs(x) > std::fabs(y) ? std::fabs(x) : std::fabs(y);
        return std::fabs(x - y) <= 1e-9 * (scale > 1 ? scale : 1);
    }
    char x[512] = {}, y[512] = {};
    ValueToPlainText(&a, x, sizeof x, -1);
    ValueToPlainText(&b, y, sizeof y, -1);
    StrTrimRight(x);
    StrTrimRight(y);
    return std::strcmp(x, y) == 0;
}

// The objects of a change when the table's objects are sent: as the table
// read it (none when the row had none), as the server holds it now, and as
// this edit leaves it.
struct ChangeObjects {
    bool used = false;
    MapObject old;
    MapObject current;
    MapObject none;
    ChangeObjects() {
        InitMapObject(&old, kObjNone);
        InitMapObject(&current, kObjNone);
        InitMapObject(&none, kObjNone);
    }
    ~ChangeObjects() {
        ObjFreeData(&old);
        ObjFreeData(&current);
    }
    ChangeObjects(const ChangeObjects&) = delete;
    ChangeObjects& operator=(const ChangeObjects&) = delete;
};

const MapObject* LocalObjectOf(const EditChange& change, const ChangeObjects& objects) {
    if (change.type == 3) return nullptr;
    if (change.objectKind == kEditObjectWritten && change.object) return change.object;
    if (change.objectKind == kEditObjectDeleted) return &objects.none;
    return &objects.old;
}

struct ObjectNodes {
    std::vector<IntPoint> points;
};

std::vector<IntPoint> NodesOfObject(const MapObject* o) {
    ObjectNodes n;
    ObjForEachNode(
        o,
        [](const IntPoint* p, void* user) -> Flag16 {
            static_cast<ObjectNodes*>(user)->points.push_back(*p);
            return 1;
        },
        &n);
    return n.points;
}

// Whether two objects have the same shape on the server: its coordinates
// come back through a decimal text, so one internal unit either way counts
// as the same place. Styles are the table's, not the server's.
bool SameServerObject(const MapObject& a, const MapObject& b) {
    if (a.kind != b.kind) return false;
    if (a.kind == kObjNone) return true;
    const auto near = [](std::int32_t x, std::int32_t y) {
        const std::int64_t d = static_cast<std::int64_t>(x) - static_cast<std::int64_t>(y);
        return d >= -1 && d <= 1;
    };
    if (a.kind == kObjPoint) return near(a.u.point.x, b.u.point.x) && near(a.u.point.y, b.u.point.y);
    const std::vector<IntPoint> x = NodesOfObject(&a), y = NodesOfObject(&b);
    if (x.size() != y.size()) return false;
    for (std::size_t i = 0; i < x.size(); ++i)
        if (!near(x[i].x, y[i].x) || !near(x[i].y, y[i].y)) return false;
    return near(a.bounds.x1, b.bounds.x1) && near(a.bounds.y1, b.bounds.y1) &&
           near(a.bounds.x2, b.bounds.x2) && near(a.bounds.y2, b.bounds.y2);
}

// The object of the change's row as the table read it from the server: from
// its map file (a linked copy) or the objects a live table read so far.
// False when the table keeps no objects to compare.
bool ServerCommitLoadRow(BaseTableRec* b, std::int32_t row, ChangeObjects* objects) {
    MapPartRec* part = &b->mapPart;
    const bool file = part->storageKind == kStorageMapFile;
    if (!file && part->storageKind != kStorageList) return false;
    // The map file is read only while the table is held.
    const bool held = file && b->owner && AcquireTable(b->owner);
    bool read = false;
    if (!file || MapPartOpen(part, kFileAccessRead)) {
        MapPartScan scan{};
        if (MapPartScanOpen(&scan, part)) {
            read = true;
            if (!MapPartScanFetch(&scan, row, 1, &objects->old)) {
                ObjFreeData(&objects->old);
                InitMapObject(&objects->old, kObjNone);
            }
            MapPartScanClose(&scan);
        }
        if (file) MapPartClose(part);
    }
    if (held) ReleaseTable(b->owner);
    return read;
}

// The object the server holds for the row now, read through the link's own
// query (its geometry items): 1 read, 0 no such row, -2 not readable.
int ReadServerObject(LinkedQuery& q, const std::string& where, MapObject* out) {
    SrvConnection* c = q.connection;
    const std::string sql = SqlAddCondition(q.link->sqlText.c_str(), where.c_str());
    // A search the query binds is bound here as well.
    SrvStatement* st = sql.find('?') != std::string::npos ? SrvLinkPrepareAndRun(c, q.link, sql.c_str())
                                                          : SrvRunSql(c, sql.c_str());
    if (!st) return -2;
    Flag16 end = 0;
    const Flag16 ok = SrvFetchKeyRows(st, q.link, q.count, q.columns, out, &end);
    const int state = end ? 0 : ok && !q.link->objectUnreadable ? 1 : -2;
    SrvCloseStatement(c, st);
    if (state == -2 && !ErrCount()) ReportError(kSevError, kMsgSrvLinkRefused, q.alias.c_str());
    return state;
}

// The server's row of a change read again: 1 unchanged since the table read
// it, 0 gone from the server, -1 changed by someone else, -2 not readable.
// current (when given) takes the server's values, one per column; a column
// that is not read again (the geometry's) keeps the value read before.
int SrvRowReadBack(LinkedQuery& q, const EditChange& change, const std::string& where,
                   std::vector<ValueCell>* current, ChangeObjects* objects) {
    SrvConnection* c = q.connection;
    std::string list;
    std::vector<std::int32_t> local;
    for (std::int32_t i = 0; i < q.count; ++i) {
        auto k = static_cast<std::size_t>(i);
        if (k >= change.oldValues.size() || IsGeometryColumn(q, q.serverNames[k])) continue;
        if (!list.empty()) list += ", ";
        list += SrvQuoteIdentifier(c, q.serverNames[k].c_str());
        local.push_back(i);
    }
    if (list.empty()) return 1;
    if (current) {
        current->assign(change.oldValues.size(), ValueCell{});
        for (std::size_t k = 0; k < change.oldValues.size(); ++k)
            CopyValue(&(*current)[k], &change.oldValues[k]);
    }
    std::string sql = "SELECT " + list + " FROM " + ServerTableReference(c, q.link) + " WHERE " + where;
    SrvStatement* st = SrvRunSql(c, sql.c_str());
    if (!st) return -2;
    int state = -2;
    if (SrvFetchRow(c, st, kSrvFetchNext)) {
        state = st->endFlag ? 0 : 1;
        for (std::size_t j = 0; state != 0 && state != -2 && j < local.size(); ++j) {
            const auto k = static_cast<std::size_t>(local[j]);
            ColumnDesc* column = &q.columns[local[j]];
            if (!SrvColumnToColumn(c, st, column, static_cast<std::int32_t>(j + 1))) {
                state = -2;
                break;
            }
            if (!SameServerValue(column->cell, change.oldValues[k])) state = -1;
            if (current) {
                FreeValue(&(*current)[k]);
                CopyValue(&(*current)[k], &column->cell);
            }
        }
    }
    SrvCloseStatement(c, st);
    // The object is compared like a column: another session may have moved it.
    if (objects && objects->used && (state == 1 || state == -1)) {
        const int read = ReadServerObject(q, where, &objects->current);
        if (read != 1) return read;
        if (state == 1 && !SameServerObject(objects->current, objects->old)) state = -1;
    }
    return state;
}

void FreeCells(std::vector<ValueCell>* cells) {
    for (ValueCell& v : *cells) FreeValue(&v);
    cells->clear();
}

// One commit of a linked table: how rows changed on the server meanwhile are
// settled. mode: 0 ask, 1 stop at the first, kConflictKeepAll the server's
// values win from now on, kConflictWriteAll this edit's values win.
struct ServerCommitRun {
    BaseTableRec* base = nullptr;
    int mode = 1;
    bool cancelled = false;
};

// The change's local row replaced by the given values in the pending edit
// (what the server holds after the commit).
bool ServerCommitApplyLocal(BaseTableRec* b, std::int32_t row, const std::vector<ValueCell>& values) {
    if (!b->edit || !EditColumnsClear(b)) return false;
    // The undo of the last change does not cover what the commit writes.
    b->edit->undoRowsLeft = -1;
    for (int i = 0; i < b->columnCount && static_cast<std::size_t>(i) < values.size(); ++i)
        if (!ColumnAssignValue(&b->edit->columns[i], &values[static_cast<std::size_t>(i)])) return false;
    return TableWriteRow(b, row, kWriteUpdate) != 0;
}

// A row changed on the server since it was read, or gone from it (gone):
// the handler (the dialog, or the standing choice) answers per column and
// for the object. merged takes, column by column, the server's value or this
// edit's; send tells whether anything goes to the server; objectCode is the
// answer for the object (kConflictUnchanged when objects are not sent). 0
// when the commit stops (reported).
bool SettleConflict(ServerCommitRun* run, LinkedQuery& q, const EditChange& change,
                    const std::vector<ValueCell>& current, const ChangeObjects& objects, bool gone,
                    std::vector<ValueCell>* merged, bool* send, std::int16_t* objectCode) {
    BaseTableRec* b = run->base;
    *objectCode = kConflictUnchanged;
    const auto ask = TablesUp().commitConflict;
    if (run->mode == 1 || !ask || !b->owner) {
        ReportError(kSevError, kMsgSrvLinkConflict, q.alias.c_str());
        return false;
    }
    const bool deleted = change.type == 3;
    const std::vector<ValueCell>& local = change.valuesChanged ? change.newValues : change.oldValues;
    const auto n = static_cast<std::size_t>(q.count);
    if (current.size() < n || change.oldValues.size() < n || (!deleted && local.size() < n)) {
        ReportError(kSevError, kMsgSrvLinkConflict, q.alias.c_str());
        return false;
    }
    std::vector<std::uint8_t> decimals(n);
    for (std::size_t i = 0; i < n; ++i) decimals[i] = q.columns[i].decimals;
    // An object the server holds unchanged is shown as the table has it, styles and all.
    const MapObject* currentObject = gone                                             ? &objects.none
                                     : SameServerObject(objects.current, objects.old) ? &objects.old
                                                                                      : &objects.current;
    CommitConflictRow row{b->owner,
                          change.row,
                          q.count,
                          current.data(),
                          change.oldValues.data(),
                          deleted ? nullptr : local.data(),
                          decimals.data(),
                          objects.used ? 1 : 0,
                          objects.used ? currentObject : nullptr,
                          objects.used ? &objects.old : nullptr,
                          objects.used ? LocalObjectOf(change, objects) : nullptr,
                          &b->mapPart.coordsys,
                          gone ? 1 : 0};
    std::vector<std::int16_t> codes(n + 1, kConflictUnchanged);
    const int answer = ask(&row, run->mode, codes.data());
    if (answer == kConflictKeepAll || answer == kConflictWriteAll) run->mode = answer;
    if (answer != kConflictApply && answer != kConflictKeepAll && answer != kConflictWriteAll) {
        run->cancelled = true;
        ReportError(kSevError, kMsgCommitCancelled, q.alias.c_str());
        return false;
    }
    if (objects.used) *objectCode = codes[n];
    bool anyKept = objects.used && codes[n] == kConflictKeepCurrent;
    bool allKept = !(objects.used && codes[n] == kConflictWriteLocal);
    for (std::size_t i = 0; i < n; ++i) {
        if (codes[i] == kConflictKeepCurrent)
            anyKept = true;
        else if (codes[i] == kConflictWriteLocal)
            allKept = false;
    }
    if (deleted) {
        // The server's row stays when any of its values is kept.
        *send = !anyKept;
        return true;
    }
    FreeCells(merged);
    merged->assign(n, ValueCell{});
    for (std::size_t i = 0; i < n; ++i)
        CopyValue(&(*merged)[i], codes[i] == kConflictKeepCurrent ? &current[i] : &local[i]);
    // A row gone from the server is saved anew unless every value stays as it is there (none).
    *send = gone ? answer != kConflictKeepAll && !allKept : !allKept;
    return true;
}

// The key column of a new row whose value the server makes: the link's one
// key column when the server numbers it itself, or when the row leaves a
// number key at 0 (the table has no empty numbers). -1 for none.
int ServerMadeKey(const LinkedQuery& q, const EditChange& change) {
    if (!q.link->keyInfo || q.link->keyInfo->columns.size() != 1) return -1;
    const std::string& key = q.link->keyInfo->columns[0];
    for (std::size_t i = 0; i < q.serverNames.size() && i < change.newValues.size(); ++i) {
        if (!SrvNamesEqual(q.connection, q.serverNames[i].c_str(), key.c_str())) continue;
        const ValueCell& v = change.newValues[i];
        double x = 0;
        if (q.columns[i].readOnly) return static_cast<int>(i);
        if (!ValueTypeIsNumber(v.type) || !ValueToDouble(&v, &x)) return -1;
        return x == 0 ? static_cast<int>(i) : -1;
    }
    return -1;
}

// What one change sends and what it leaves in the local copy afterwards.
struct ChangePlan {
    std::string sql;                    // empty: nothing to send
    int serverKey = -1;                 // a new row's key column that the server fills
    bool writeLocal = false;            // localRow replaces the local row
    std::vector<ValueCell> localRow;    // the row as the server holds it after the change
    const MapObject* object = nullptr;  // the object the statement writes (not owned)
    bool writeLocalObject = false;      // localObject replaces the local row's object
    MapObject localObject;
    bool deleteLocal = false;  // the server holds no such row: neither does the local copy
    MapObject ownObject;       // what object points at when no change holds it
    ChangePlan() {
        InitMapObject(&localObject, kObjNone);
        InitMapObject(&ownObject, kObjNone);
    }
    ~ChangePlan() {
        FreeCells(&localRow);
        ObjFreeData(&localObject);
        ObjFreeData(&ownObject);
    }
    ChangePlan(const ChangePlan&) = delete;
    ChangePlan& operator=(const ChangePlan&) = delete;
};

// The local row's object set to what the server holds after the commit.
bool WriteLocalObject(BaseTableRec* b, std::int32_t row, const MapObject& o) {
    if (!b->edit) return false;
    b->edit->undoRowsLeft = -1;
    if (o.kind == kObjNone) return TableWriteRow(b, row, kWriteObjectDelete) != 0;
    MapObject* slot = PendingEditObjectSlot(b);
    if (!slot) return false;
    ObjFreeData(slot);
    return ObjCopy(&o, slot) && TableWriteRow(b, row, kWriteObject);
}

bool ChangeStatement(ServerCommitRun* run, LinkedQuery& q, const EditChange& change, bool sendObjects,
                     ChangePlan* plan);

// A changed row that another session deleted on the server: it is saved
// again as a new row. When asked, the user chooses per column (and for the
// object) what the new row holds, or leaves the row deleted (the local copy
// then drops it too); the standing choice to keep the server's rows drops it
// without asking.
bool GoneRowStatement(ServerCommitRun* run, LinkedQuery& q, const EditChange& change, bool sendObjects,
                      const ChangeObjects& objects, ChangePlan* plan) {
    std::vector<ValueCell> merged;
    std::int16_t objectCode = kConflictWriteLocal;
    bool send = run->mode != kConflictKeepAll;
    if (run->mode == 0) {
        // The server holds nothing for the row: every current value is empty.
        std::vector<ValueCell> empty(change.oldValues.size(), ValueCell{});
        if (!SettleConflict(run, q, change, empty, objects, true, &merged, &send, &objectCode)) {
            FreeCells(&merged);
            return false;
        }
    }
    const MapObject* local = sendObjects ? LocalObjectOf(change, objects) : nullptr;
    if (!send) {
        FreeCells(&merged);
        plan->deleteLocal = true;
        return true;
    }
    const bool chosen = !merged.empty();
    const MapObject* object = objectCode == kConflictKeepCurrent ? nullptr : local;
    if (object && object->kind != kObjNone) {
        if (!ObjCopy(object, &plan->ownObject)) {
            FreeCells(&merged);
            return false;
        }
        object = &plan->ownObject;
    } else {
        object = nullptr;
    }
    EditChange again;
    again.type = 1;
    again.row = change.row;
    again.object = const_cast<MapObject*>(object);
    // The cells are the change's or merged's: again only borrows them.
    again.newValues = chosen ? merged : change.valuesChanged ? change.newValues : change.oldValues;
    bool ok = ChangeStatement(run, q, again, sendObjects, plan);
    plan->serverKey = -1;
    again.object = nullptr;
    again.newValues.clear();
    if (ok && chosen) {
        plan->writeLocal = true;
        plan->localRow = std::move(merged);
        // The object left out of the new row goes from the local copy too.
        if (!object && local && local->kind != kObjNone) plan->writeLocalObject = true;
    }
    FreeCells(&merged);
    return ok;
}

// A value a new row leaves at its default: no text, zero, no date.
bool ValueIsEmptyForServer(const ValueCell& v) {
    if (ValueTypeIsNumber(v.type)) {
        double x = 0;
        return !ValueToDouble(&v, &x) || x == 0;
    }
    char text[512] = {};
    ValueToPlainText(&v, text, sizeof text, -1);
    StrTrimRight(text);
    return text[0] == '\0';
}

bool ReportColumnNotSent(const LinkedQuery& q, std::int32_t column) {
    ReportError(kSevError, kMsgSrvColumnNotSent, q.columns[column].name, q.alias.c_str());
    return false;
}

// A new server row: every writable column's value and the object's
// geometry (by the storage kind). The server fills an identity key; a value
// given for another read-only column cannot be sent.
bool SrvRowInsert(LinkedQuery& q, const EditChange& change, bool sendObjects, ChangePlan* plan) {
    SrvConnection* c = q.connection;
    plan->serverKey = ServerMadeKey(q, change);
    std::string columns, values;
    for (std::int32_t i = 0; i < q.count && static_cast<std::size_t>(i) < change.newValues.size(); ++i) {
        const auto k = static_cast<std::size_t>(i);
        if (i == plan->serverKey || IsGeometryColumn(q, q.serverNames[k])) continue;
        if (q.columns[i].readOnly) {
            if (!ValueIsEmptyForServer(change.newValues[k])) return ReportColumnNotSent(q, i);
            continue;
        }
        if (!columns.empty()) {
            columns += ", ";
            values += ", ";
        }
        columns += SrvQuoteIdentifier(c, q.serverNames[k].c_str());
        values += Literal(c, change.newValues[k], q.columns[i].decimals);
    }
    if (sendObjects && change.object) {
        plan->object = change.object;
        std::string gc, gv;
        if (!SrvGeometryInsertParts(c, q.link, change.object, &gc, &gv)) return false;
        if (!gc.empty()) {
            columns += (columns.empty() ? "" : ", ") + gc;
            values += (values.empty() ? "" : ", ") + gv;
        }
    }
    // A table with a style column per row keeps the object's style there.
    std::string sc, sv;
    if (sendObjects && SrvStyleColumnParts(c, q.link, change.object, &sc, &sv) && !sc.empty()) {
        columns += (columns.empty() ? "" : ", ") + sc;
        values += (values.empty() ? "" : ", ") + sv;
    }
    const std::string table = ServerTableReference(c, q.link);
    plan->sql = columns.empty() ? "INSERT INTO " + table + " DEFAULT VALUES"
                                : "INSERT INTO " + table + " (" + columns + ") VALUES (" + values + ")";
    return true;
}

// The assignments of an update: each column whose value the change alters
// (after a conflict, as the server holds it); a read-only column's change
// cannot be sent, which is said (the change stays pending).
bool SrvRowUpdateSetList(LinkedQuery& q, const std::vector<ValueCell>& writes,
                         const std::vector<ValueCell>& against, bool settled, std::string* out) {
    SrvConnection* c = q.connection;
    for (std::int32_t i = 0; i < q.count; ++i) {
        const auto k = static_cast<std::size_t>(i);
        if (k >= writes.size() || k >= against.size()) break;
        if (IsGeometryColumn(q, q.serverNames[k])) continue;
        if (settled ? SameServerValue(writes[k], against[k]) : SameValue(writes[k], against[k])) continue;
        if (q.columns[i].readOnly) {
            if (settled) continue;
            return ReportColumnNotSent(q, i);
        }
        if (!out->empty()) *out += ", ";
        *out += SrvQuoteIdentifier(c, q.serverNames[k].c_str()) + " = " +
                Literal(c, writes[k], q.columns[i].decimals);
    }
    return true;
}

// The update of the server row the key condition picks: the assignments and
// the object's geometry (none: its columns emptied); nothing to send when
// neither changed.
bool SrvRowUpdate(LinkedQuery& q, std::string assignments, const MapObject* object, const std::string& where,
                  ChangePlan* plan) {
    SrvConnection* c = q.connection;
    if (object) {
        plan->object = object;
        std::string geometry;
        if (!SrvGeometryUpdateParts(c, q.link, object, &geometry)) return false;
        if (!geometry.empty()) assignments += (assignments.empty() ? "" : ", ") + geometry;
        std::string sc, sv;
        if (SrvStyleColumnParts(c, q.link, object, &sc, &sv) && !sc.empty())
            assignments += (assignments.empty() ? "" : ", ") + sc + " = " + sv;
    }
    if (assignments.empty()) return true;
    plan->sql = "UPDATE " + ServerTableReference(c, q.link) + " SET " + assignments + " WHERE " + where;
    return true;
}

// The delete of the server row the key condition picks.
void SrvDeleteWhere(LinkedQuery& q, const std::string& where, ChangePlan* plan) {
    plan->sql = "DELETE FROM " + ServerTableReference(q.connection, q.link) + " WHERE " + where;
}

// The statement that sends one change; empty when there is nothing to send.
bool ChangeStatement(ServerCommitRun* run, LinkedQuery& q, const EditChange& change, bool sendObjects,
                     ChangePlan* plan) {
    plan->sql.clear();
    // A row added and deleted again in the same edit never reached the server.
    if (change.type == 0) return true;
    if (change.type == 1) return SrvRowInsert(q, change, sendObjects, plan);
    std::string where;
    if (!ServerDeleteCondition(q, change.oldValues, &where)) {
        ReportError(kSevError, kMsgSrvLinkNoKey, q.link->tableName ? q.link->tableName->table : "");
        return false;
    }
    // A row someone else changed on the server since it was read is settled
    // first (asked, or the commit stops); one that is gone takes no delete,
    // and a change becomes a new row.
    std::vector<ValueCell> current;
    ChangeObjects objects;
    objects.used = sendObjects && ServerCommitLoadRow(run->base, change.row, &objects);
    int state = SrvRowReadBack(q, change, where, &current, &objects);
    if (state == -2) {
        FreeCells(&current);
        return false;
    }
    if (state == 0) {
        FreeCells(&current);
        if (change.type == 3) return true;
        return GoneRowStatement(run, q, change, sendObjects, objects, plan);
    }
    // The values the change writes: this edit's, or those the conflict settled.
    std::vector<ValueCell> merged;
    bool settled = false;
    std::int16_t objectCode = kConflictUnchanged;
    if (state == -1) {
        bool send = true;
        bool ok = SettleConflict(run, q, change, current, objects, false, &merged, &send, &objectCode);
        // The server's object kept: the local row takes it.
        if (ok && change.type == 2 && objectCode == kConflictKeepCurrent &&
            !SameServerObject(objects.current, *LocalObjectOf(change, objects))) {
            plan->writeLocalObject = true;
            ok = ObjCopy(&objects.current, &plan->localObject) != 0;
        }
        if (!ok || !send) {
            // Nothing goes to the server; the local row takes what it holds.
            if (ok && change.type == 2) {
                plan->writeLocal = true;
                plan->localRow = std::move(merged);
            }
            FreeCells(&merged);
            FreeCells(&current);
            return ok;
        }
        settled = change.type == 2;
    }
    if (change.type == 3) {
        FreeCells(&current);
        SrvDeleteWhere(q, where, plan);
        return true;
    }
    // The values written: this edit's, or those the conflict settled,
    // against what the server holds (its values after a conflict).
    std::string assignments;
    if ((change.valuesChanged || settled) &&
        !SrvRowUpdateSetList(q, settled ? merged : change.newValues, settled ? current : change.oldValues,
                             settled, &assignments)) {
        FreeCells(&merged);
        FreeCells(&current);
        return false;
    }
    if (settled) {
        plan->writeLocal = true;
        plan->localRow = std::move(merged);
    }
    FreeCells(&merged);
    FreeCells(&current);
    // The object written: this edit's, or after a conflict the one chosen
    // when it is not what the server holds.
    const MapObject* object = nullptr;
    if (sendObjects && settled) {
        const MapObject* local = LocalObjectOf(change, objects);
        if (objectCode == kConflictWriteLocal && local && !SameServerObject(*local, objects.current)) {
            // A cleared object is written as none (plan->ownObject starts empty).
            if (local->kind != kObjNone && !ObjCopy(local, &plan->ownObject)) return false;
            object = &plan->ownObject;
        }
    } else if (sendObjects && change.objectKind == kEditObjectWritten && change.object) {
        object = change.object;
    } else if (sendObjects && change.objectKind == kEditObjectDeleted) {
        // The object cleared: the server's geometry columns become NULL.
        object = &plan->ownObject;
    }
    return SrvRowUpdate(q, assignments, object, where, plan);
}

// The largest key in use on the server, read inside the commit's
// transaction, into the key column's cell.
bool ServerMaxKey(LinkedQuery& q, int key) {
    SrvConnection* c = q.connection;
    const auto k = static_cast<std::size_t>(key);
    const std::string sql = "SELECT MAX(" + SrvQuoteIdentifier(c, q.serverNames[k].c_str()) + ") FROM " +
                            ServerTableReference(c, q.link);
    SrvStatement* st = SrvRunSql(c, sql.c_str());
    const bool ok = st && SrvFetchRow(c, st, kSrvFetchNext) && !st->endFlag && st->columnCount >= 1 &&
                    st->columns[0].length != -1 && SrvColumnToColumn(c, st, &q.columns[key], 1);
    if (st) SrvCloseStatement(c, st);
    return ok;
}

// The key the server gave the row just inserted (its largest) stored into
// the new row's local copy.
bool ServerCommitFixKey(LinkedQuery& q, BaseTableRec* b, const EditChange& change, int key) {
    if (!ServerMaxKey(q, key)) {
        if (!ErrCount()) ReportError(kSevError, kMsgSrvLinkNoNewKey, q.alias.c_str());
        return false;
    }
    const auto k = static_cast<std::size_t>(key);
    std::vector<ValueCell> row(change.newValues.size(), ValueCell{});
    for (std::size_t i = 0; i < row.size(); ++i)
        CopyValue(&row[i], i == k ? &q.columns[key].cell : &change.newValues[i]);
    const bool ok = ServerCommitApplyLocal(b, change.row, row);
    FreeCells(&row);
    return ok;
}

// Whether an object's bounds, in a coordinate system, lie within the
// system's own bounds (edges count as inside).
bool SrvObjectInBounds(const MapObject* o, const CoordSysRec* cs, DRect* r) {
    IntRect area = o->bounds;
    if (o->kind == kObjPoint) area = IntRect{o->u.point.x, o->u.point.y, o->u.point.x, o->u.point.y};
    CSysIntRectToCoords(&area, r, cs);
    const DRect system = TileExtentOf(cs);
    return r->x1 >= system.x1 && r->y1 >= system.y1 && r->x2 <= system.x2 && r->y2 <= system.y2;
}

// An object written beyond the bounds in the table's catalogue row widens
// them, so that what reads the table by its extent finds it; an object
// outside the coordinate system's own bounds leaves them as they are.
bool WidenCatalogBounds(LinkedQuery& q, const MapObject* o) {
    SrvCatalogEntry* e = q.link->catalogEntry;
    if (!o || o->kind == kObjNone || !e || !e->valid || !e->coordSys) return true;
    DRect r{};
    if (!SrvObjectInBounds(o, e->coordSys, &r)) return true;
    if (!SrvCatalogGrowBounds(&r, e)) return true;
    return SrvUpdateTableBounds(q.connection, e) != 0;
}

// The changes of one commit sent in order; the server's transaction begins
// with the first change that sends anything.
struct ServerCommitWalk {
    ServerCommitRun run;
    LinkedQuery* q = nullptr;
    std::vector<EditChange>* changes = nullptr;
    bool sendObjects = false;
    std::size_t next = 0;
    bool begun = false;
    bool failed = false;
};

// The next change of the pending edit, or none at its end.
const EditChange* ServerCommitNextRecord(ServerCommitWalk* w) {
    return w->next < w->changes->size() ? &(*w->changes)[w->next++] : nullptr;
}

// The server write of one change as its plan has it: the statement, with the
// object bound as the storage kind takes it, and the catalogue's bounds
// widened for a written object.
bool ServerCommitSend(LinkedQuery& q, const ChangePlan& plan) {
    if (plan.sql.empty()) return true;
    SrvConnection* c = q.connection;
    const SrvCatalogEntry* e = q.link->catalogEntry;
    const MapObject* o = plan.object;
    const bool bound = o && o->kind != kObjNone && e &&
                       (e->kind == 5 || e->kind == 7 || e->kind == 11 || e->kind == 12 || e->kind == 13);
    bool ok = false;
    if (!bound) {
        // The object, when any, is in the statement's text.
        SrvStatement* st = SrvRunSql(c, plan.sql.c_str());
        ok = st != nullptr;
        if (st) SrvCloseStatement(c, st);
    } else if (SrvStatement* st = SrvPrepareSql(c, plan.sql.c_str())) {
        SrvGeometryParam param;
        ok = SrvBindGeometryParam(c, q.link, st, o, &param, 1) && SrvCallExecutePrep(c, st);
        SrvCloseStatement(c, st);
        SrvFreeGeometryParam(&param);
    }
    return ok && WidenCatalogBounds(q, o);
}

// One change sent to the server, its conflicts settled, and the local copy
// brought in line with what the server holds afterwards.
bool ServerCommitRow(ServerCommitWalk* w, const EditChange& change) {
    LinkedQuery& q = *w->q;
    SrvConnection* c = q.connection;
    if (change.type == 0) return true;
    if (!w->begun && !SrvCallBeginTransaction(c)) return false;
    w->begun = true;
    ChangePlan plan;
    if (!ChangeStatement(&w->run, q, change, w->sendObjects, &plan)) return false;
    bool ok = ServerCommitSend(q, plan);
    if (ok && !plan.sql.empty() && plan.serverKey >= 0)
        ok = ServerCommitFixKey(q, w->run.base, change, plan.serverKey);
    if (ok && plan.writeLocal) ok = ServerCommitApplyLocal(w->run.base, change.row, plan.localRow);
    if (ok && plan.writeLocalObject) ok = WriteLocalObject(w->run.base, change.row, plan.localObject);
    if (ok && plan.deleteLocal) {
        w->run.base->edit->undoRowsLeft = -1;
        ok = TableWriteRow(w->run.base, change.row, kWriteDelete) != 0;
    }
    return ok;
}

// Commits of more changes than this run as a progress task the user can cancel.
constexpr std::size_t kCommitDirectLimit = 50;
constexpr std::uint32_t kCommitSliceTicks = 200;  // hundredths of a second per step

Flag16 ServerCommitStep(ProgressTask* task) {
    auto* w = static_cast<ServerCommitWalk*>(task->data);
    const std::uint32_t start = TickCount100();
    while (const EditChange* change = ServerCommitNextRecord(w)) {
        if (!ServerCommitRow(w, *change)) {
            w->failed = true;
            return 0;
        }
        ProgressTaskAddDone(task, 1.0, 1.0);
        if (ProgressTaskCancelled(task)) return 0;
        if (TickCount100() - start >= kCommitSliceTicks) return 1;
    }
    task->done = 1;
    return 0;
}

// Every change sent; false when one failed or the user cancelled (the
// caller rolls the server's transaction back).
bool SendChanges(ServerCommitWalk* w, const char* alias) {
    if (w->changes->size() < kCommitDirectLimit) {
        while (const EditChange* change = ServerCommitNextRecord(w))
            if (!ServerCommitRow(w, *change)) return false;
        return true;
    }
    const std::string title = MessageFill(LoadResString(kStrSrvCommitProgress), {alias});
    ProgressTask task;
    ProgressTaskInit(&task, w, title.c_str(), 1, static_cast<std::int32_t>(w->changes->size()));
    task.step = ServerCommitStep;
    const Flag16 done = ProgressRun(&task);
    return done && !w->failed;
}

bool ServerMetaSet(TableRec* table, MessageId key, const std::string& value) {
    return TableMetadataSetAndSave(table, LoadResString(key), OneLine(value.c_str()).c_str()) != 0;
}

}  // namespace

// After an unlink: the columns of the open table on the base table are
// writable again; with clearAccess its access byte is cleared too.
void ServerLinkMarkColumns(BaseTableRec* b, bool clearAccess) {
    TableRec* table = b->owner;
    if (!table || table->baseCount < 1 || table->bases[0] != b) return;
    QueryColumn* shown = TableColumns(table);
    for (int i = 0; shown && i < table->columnCount && i < b->columnCount; ++i) shown[i].editable = 1;
    if (clearAccess) table->readOnlyBits = 0;
}

// The new linked table's alias must be a free, valid table name; without a
// path its file is the alias with the table extension.
bool ServerLinkCheckNames(const char* alias, const char* path, std::string* file) {
    if (!alias || !alias[0] || CheckNewTableName(alias, 1)) return false;
    *file = path && path[0] ? path : std::string(alias) + ".TAB";
    return true;
}

Flag16 ServerLinkTable(const char* query, const char* connectString, const char* toolkit, const char* alias,
                       const char* path, int readOnly, SrvConnection* live) {
    if (!query || !query[0]) {
        ErrClear();
        ReportError(kSevError, kMsgSrvLinkNoQueryText);
        return 0;
    }
    std::string file;
    if (!ServerLinkCheckNames(alias, path, &file)) return 0;
    SrvConnection* c =
        live ? live : SrvConnectNoScroll(toolkit && toolkit[0] ? toolkit : nullptr, connectString, 0);
    if (!c) return 0;
    // A driver other than the ODBC one is named again when the table reconnects.
    std::string driver = toolkit && toolkit[0] ? toolkit : "";
    if (driver.empty() && !StrEqualNoCase(c->driverName, LoadResString(kStrSrvDriverOdbc)) &&
        !StrEqualNoCase(c->driverName, LoadResString(kStrSrvDriverDefault)))
        driver = c->driverName;
    LinkedQuery q;
    if (!LinkedQueryOpen(c, query, &q, "")) return 0;
    // The area the query's conditions searched, kept with the table: it runs
    // again over the same area when the map window, the selection or the
    // variable it came from are gone.
    std::string spatial;
    if (!SrvBindSpatialParams(q.link, &spatial)) {
        if (!ErrCount()) ReportError(kSevError, kMsgSrvLinkCopyFailed, alias);
        ServerLinkRelease(&q);
        return 0;
    }
    char quotedAlias[100], quotedFile[2100];
    StrQuoteDouble(quotedAlias, alias, sizeof quotedAlias);
    StrQuoteDouble(quotedFile, file.c_str(), sizeof quotedFile);
    std::string create =
        std::string("Create Table ") + quotedAlias + " (" + ColumnListText(q) + ") File " + quotedFile;
    if (!RemoteDbExecStatement(create.c_str())) {
        ServerLinkRelease(&q);
        return 0;
    }
    TableRec* table = LinkedTableByName(alias);
    bool ok = table != nullptr;
    if (ok && q.mappable) ok = CreateMapForTableByName(alias, &q.coordSys) != 0;
    if (ok) ok = ServerCopyRows(table, &q);
    if (!ok) {
        if (!ErrCount()) ReportError(kSevError, kMsgSrvLinkCopyFailed, alias);
        ServerLinkRelease(&q);
        if (table) DropTable(alias);
        return 0;
    }
    BaseTableRec* b = table->bases[0];
    b->linked = 1;
    b->connection = c;
    // A column the server cannot take back (a text wider than a column of
    // the program holds, an expression) is read-only here from the start;
    // the definition keeps it so.
    QueryColumn* shown = TableColumns(table);
    for (std::int32_t i = 0; i < q.count && i < b->columnCount; ++i) {
        if (!q.columns[i].readOnly) continue;
        b->columns[i].readOnly = 1;
        if (shown && i < table->columnCount) shown[i].editable = 0;
    }
    bool objectsFixed = readOnly || (q.mappable && !SrvLinkGeometryUpdatable(c, q.link, q.statement));
    bool dataFixed = readOnly || !q.editable;
    ok = ServerMetaSet(table, kStrSrvLinkConnectKey, SrvConnStringForSave(c)) &&
         ServerMetaSet(table, kStrSrvLinkQueryKey, query);
    if (ok && !driver.empty()) ok = ServerMetaSet(table, kStrSrvLinkToolkitKey, driver);
    if (ok && objectsFixed && q.mappable) ok = ServerMetaSet(table, kStrSrvLinkObjectsReadOnlyKey, "TRUE");
    if (ok && dataFixed) ok = ServerMetaSet(table, kStrSrvLinkDataReadOnlyKey, "TRUE");
    if (ok && !spatial.empty()) ok = ServerMetaSet(table, kStrSrvLinkSpatialKey, spatial);
    if (ok) {
        if (objectsFixed && q.mappable) b->readOnly |= 2;
        if (dataFixed) b->readOnly |= 1;
    }
    ServerLinkRelease(&q);
    if (!ok) {
        DropTable(alias);
        return 0;
    }
    return 1;
}

Flag16 ServerCommit(BaseTableRec* b, int mode) {
    TableRec* table = b ? b->owner : nullptr;
    if (!table || gLinkCopying) return 1;
    std::string query = MetaText(table, kStrSrvLinkQueryKey);
    if (query.empty()) {
        ReportError(kSevError, kMsgSrvLinkNoQuery, table->alias);
        return 0;
    }
    SrvConnection* c = ServerLinkConnect(b, table);
    if (!c) {
        ReportError(kSevError, kMsgSrvLinkCommitConnect, table->alias);
        return 0;
    }
    std::vector<EditChange> changes;
    if (!EditCollectChanges(b, &changes)) return 0;
    LinkedQuery q;
    if (!LinkedQueryOpen(c, query.c_str(), &q, MetaText(table, kStrSrvLinkSpatialKey))) {
        EditChangesFree(&changes);
        ReportError(kSevError, kMsgSrvLinkCommitConnect, table->alias);
        return 0;
    }
    SrvCloseStatement(c, q.statement);
    q.statement = nullptr;
    q.alias = table->alias;
    bool sendObjects = q.mappable && !(b->readOnly & 2);
    bool ok = q.link->tableName != nullptr;
    if (!ok) ReportError(kSevError, kMsgSrvLinkNoKey, table->alias);
    ServerCommitWalk walk{};
    walk.run.base = b;
    walk.run.mode = mode == 0 ? 0 : 1;
    walk.q = &q;
    walk.changes = &changes;
    walk.sendObjects = sendObjects;
    if (ok) ok = SendChanges(&walk, table->alias);
    const bool begun = walk.begun;
    EditChangesFree(&changes);
    if (begun) {
        if (ok)
            ok = SrvCallCommit(c) != 0;
        else
            SrvCallRollback(c);
    }
    ServerLinkRelease(&q);
    if (!ok && !walk.run.cancelled) ReportError(kSevError, kMsgSrvLinkRefused, table->alias);
    return ok ? 1 : 0;
}

Flag16 ServerTableRefresh(const char* alias) {
    TableRec* table = LinkedTableByName(alias);
    if (!table) return 0;
    BaseTableRec* b = LinkedBase(table);
    if (!b) return 0;
    // A live table keeps no copy: only the numbering of its rows is read again.
    if (b->file.driverType == kDriverServer) {
        if (!ServerTableResync(b)) {
            ReportError(kSevError, kMsgSrvRefreshFailed, table->alias);
            return 0;
        }
        TableNotifyLayers(table, 0, 0);
        return 1;
    }
    std::string query = MetaText(table, kStrSrvLinkQueryKey);
    if (query.empty()) {
        ReportError(kSevError, kMsgSrvLinkNoQuery, table->alias);
        return 0;
    }
    SrvConnection* c = ServerLinkConnect(b, table);
    LinkedQuery q;
    if (!c || !LinkedQueryOpen(c, query.c_str(), &q, MetaText(table, kStrSrvLinkSpatialKey))) {
        ReportError(kSevError, kMsgSrvRefreshFailed, table->alias);
        return 0;
    }
    if (q.count != b->columnCount) {
        ServerLinkRelease(&q);
        ReportError(kSevError, kMsgSrvRefreshFailed, table->alias);
        return 0;
    }
    // The old rows go first; the local copy then holds the server's rows alone.
    std::uint8_t readOnly = b->readOnly;
    b->readOnly = 0;
    gLinkCopying = true;
    bool ok = TableDeleteRows(b, 0, 0) != 0 && TableCommit(b, 0) != 0;
    gLinkCopying = false;
    // Packing opens the table again from a plain copy of its files: the new
    // records take the link back.
    std::string kept = table->alias;
    if (ok) {
        PackRequest request{table, 1, 0};
        ok = PackTable(&request) != 0;
        TableRec* cursor = nullptr;
        table = nullptr;
        if (!FindTableByName(kept.c_str(), &cursor, &table) || !table || table->baseCount < 1) {
            ServerLinkRelease(&q);
            ReportError(kSevError, kMsgSrvLinkDamaged, kept.c_str());
            ReportError(kSevError, kMsgSrvRefreshFailed, kept.c_str());
            return 0;
        }
        b = table->bases[0];
        b->linked = 1;
        b->readOnly = 0;
        b->connection = c;
    }
    if (ok) ok = ServerCopyRows(table, &q);
    b->readOnly = readOnly;
    // The packed copy's definition was written as a plain table's: the link
    // is written back, or the table would open unlinked the next time.
    if (ok) ok = SaveTableDefinition(b) != 0;
    ServerLinkRelease(&q);
    if (!ok) {
        TableRollback(b);
        ReportError(kSevError, kMsgSrvRefreshFailed, table->alias);
        return 0;
    }
    TableNotifyLayers(table, 0, 0);
    return 1;
}

Flag16 UnlinkTable(const char* alias) {
    TableRec* table = LinkedTableByName(alias);
    if (!table) return 0;
    BaseTableRec* b = LinkedBase(table);
    if (!b) return 0;
    // A live table has no local rows to keep.
    if (b->file.driverType == kDriverServer) {
        ReportError(kSevError, kMsgSrvUnlinkFailed, table->alias);
        return 0;
    }
    std::int16_t linked = b->linked;
    std::uint8_t readOnly = b->readOnly;
    void* connection = b->connection;
    std::vector<std::int16_t> columnsFixed;
    for (int i = 0; i < b->columnCount; ++i) columnsFixed.push_back(b->columns[i].readOnly);
    b->linked = 0;
    b->readOnly = 0;
    b->connection = nullptr;
    // The columns the server could not take back are the table's own now.
    for (int i = 0; i < b->columnCount; ++i) b->columns[i].readOnly = 0;
    if (!MetadataStmtDropKey(table, LoadResString(kStrSrvLinkKey)) || !SaveTableDefinition(b)) {
        b->linked = linked;
        b->readOnly = readOnly;
        b->connection = connection;
        for (int i = 0; i < b->columnCount; ++i)
            b->columns[i].readOnly = columnsFixed[static_cast<std::size_t>(i)];
        ReportError(kSevError, kMsgSrvUnlinkFailed, table->alias);
        return 0;
    }
    ServerLinkMarkColumns(b, readOnly != 0);
    return 1;
}
