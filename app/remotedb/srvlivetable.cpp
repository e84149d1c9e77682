#include "remotedb/srvlivetable.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "coordsys/coordsys.h"
#include "core/basics.h"
#include "core/boxes.h"
#include "core/charset.h"
#include "core/errors.h"
#include "core/file.h"
#include "core/messages.h"
#include "core/strings.h"
#include "geometry/mapobject.h"
#include "geometry/stylelist.h"
#include "remotedb/srvcatalog.h"
#include "remotedb/srvlink.h"
#include "remotedb/srvlinktable.h"
#include "remotedb/srvparse.h"
#include "remotedb/srvrun.h"
#include "remotedb/srvsdorel.h"
#include "remotedb/srvsession.h"
#include "remotedb/srvsql.h"
#include "remotedb/srvstmt.h"
#include "remotedb/srvtile.h"
#include "res/msgids.h"
#include "tables/driverops.h"
#include "tables/mappart.h"
#include "tables/metadata.h"
#include "tables/tabfile.h"
#include "tables/tablerec.h"
#include "values/value.h"

namespace {

constexpr const char* kLiveCacheKey = "\\CACHE";
constexpr const char* kLiveMbrSearchKey = "\\MBRSEARCH";
// Keys read when a table opens, and beyond the row asked for.
constexpr std::size_t kLiveFirstKeys = 49;
constexpr std::size_t kLiveKeysAhead = 50;

// The live link of one open server table.
struct LiveTable {
    BaseTableRec* owner = nullptr;
    std::string query;
    std::string searchText;  // the area its query searched, kept with the definition
    SrvConnection* connection = nullptr;
    ServerTableLink* link = nullptr;
    std::int32_t columnCount = 0;
    int keyColumn = -1;  // 0-based among the result columns
    std::string keyName;
    std::uint8_t keyType = 0;
    int keyDecimals = 0;
    std::vector<double> keys;  // the key of row r at r - 1
    std::map<double, std::int32_t> keyRows;
    std::vector<char> deleted;  // rows deleted on the server since they were numbered
    bool allFetched = false;
    bool editable = false;
    bool mappable = false;
    // The map part is an object list read as the map asks: which rows'
    // objects it holds (or that have none), the areas read so far (in the
    // table's coordinates) and whether every object has been read.
    ColumnDesc* scratch = nullptr;  // row buffers of the object reads
    std::vector<char> objectRead;
    std::vector<DRect> areasRead;
    bool allObjects = false;
    CoordSysRec coordSys{};
    std::int32_t fetchedRow = -1;  // the row read last, -1 none
    std::set<double> notedKeys;    // rows whose cells the user was told of
};

LiveTable* LiveOf(BaseFileRec* f) {
    return f ? static_cast<LiveTable*>(f->block.server.state) : nullptr;
}

const char* AliasOf(const LiveTable* t) {
    return t && t->owner && t->owner->alias[0] ? t->owner->alias : "";
}

std::string MetaValue(BaseTableRec* b, const char* key) {
    auto* tree = static_cast<TableMetadataTree*>(b ? b->metadata : nullptr);
    if (!tree) return "";
    int size = MetadataValueSize(tree, key);
    if (size <= 0) return "";
    std::vector<char> value(static_cast<std::size_t>(size) + 2, '\0');
    MetadataGet(tree, key, value.data(), static_cast<int>(value.size()));
    return value.data();
}

bool KeyTypeUsable(int type) {
    return type == kColDecimal || type == kColInteger || type == kColSmallInt || type == kColFloat;
}

// The name the statements give the link's table: its alias, else the
// table itself (owner-qualified for SQL Server).
std::string TableReference(const LiveTable& t) {
    SrvConnection* c = t.connection;
    const SrvTableName* n = t.link->tableName;
    if (n->alias[0]) return SrvQuoteIdentifier(c, n->alias);
    if ((SrvIsQvSqlServer(c) || SrvKindIsNoCase(c, "Microsoft SQL Server")) && n->owner[0])
        return SrvQuoteIdentifier(c, n->owner) + "." + SrvQuoteIdentifier(c, n->table);
    return SrvQuoteIdentifier(c, n->table);
}

std::string KeyReference(const LiveTable& t) {
    return TableReference(t) + "." + SrvQuoteIdentifier(t.connection, t.keyName.c_str());
}

// The statement the server runs for the link (read inside the spatial
// query procedure that takes it).
std::string ServerText(const LiveTable& t) {
    std::string inner;
    if (t.link->viaSpatialQuery && SpatialQueryUnwrap(t.link->sqlText.c_str(), &inner)) return inner;
    return t.link->sqlText;
}

// The key list's order: by key, and for Oracle's relational model the rows
// of one geometry together after it.
std::string KeyOrder(const LiveTable& t) {
    return KeyReference(t) + SrvSdoRowOrder(t.connection, t.link);
}

// That statement from its FROM up to its GROUP BY or ORDER BY: the query's
// spatial conditions in the server's own SQL, with the tables and joins
// they need.
std::string FromPart(const LiveTable& t) {
    const std::string query = ServerText(t);
    const char* text = query.c_str();
    const char* from = SqlFindFrom(text);
    if (!from) return "";
    const char* end = text + query.size();
    for (const char* cut : {SqlFindGroup(from), SqlFindOrder(from)})
        if (cut && cut > from && cut < end) end = cut;
    std::string part(from, static_cast<std::size_t>(end - from));
    while (!part.empty() && (part.back() == ' ' || part.back() == '\t')) part.pop_back();
    return part;
}

std::string KeyLiteral(const LiveTable& t, double key) {
    ValueCell cell{};
    // A whole key that an integer cell cannot hold is written as a float.
    bool whole = (t.keyType == kColSmallInt || t.keyType == kColInteger) && key > -2.0e9 && key < 2.0e9;
    int type = whole ? kValInteger : kValFloat;
    MakeNumberValue(key, type, &cell);
    char out[300];
    out[0] = '\0';
    SqlValueLiteral(t.connection, out, &cell, sizeof out, t.keyDecimals);
    FreeValue(&cell);
    return out[0] ? out : "NULL";
}

// A statement of the table's own: through the spatial query procedure when
// the link's statement goes through it.
std::string ThroughProcedure(const LiveTable& t, const std::string& sql) {
    return t.link->viaSpatialQuery ? SpatialQueryWrap(sql) : sql;
}

SrvStatement* RunText(const LiveTable& t, const std::string& sql) {
    if (sql.find('?') != std::string::npos) return SrvLinkPrepareAndRun(t.connection, t.link, sql.c_str());
    return SrvRunSql(t.connection, sql.c_str());
}

void AddKey(LiveTable* t, double key) {
    t->keys.push_back(key);
    t->deleted.push_back(0);
    t->objectRead.push_back(0);
    t->keyRows[key] = static_cast<std::int32_t>(t->keys.size());
}

// Whether the rows the server gives are sifted here by the search object
// (the server searched by its rectangle): the key lists then read each
// row's geometry as well and leave out the rows outside it.
bool KeysSifted(const LiveTable& t) {
    const SrvSearchRecord* search = t.link->search;
    return search && search->refine && search->object && t.link->geometryColumnCount > 0;
}

// The geometry items a sifted key list reads after the key.
std::string SiftItems(const LiveTable& t) {
    std::string items;
    if (!KeysSifted(t)) return items;
    const std::vector<std::string>& columns = t.link->columns;
    for (std::size_t i = columns.size() - static_cast<std::size_t>(t.link->geometryColumnCount);
         i < columns.size(); ++i)
        items += ", " + columns[i];
    return items;
}

// Reads the key list a statement gives until `target` keys are known (0: to
// its end); the end of the list sets allFetched.
bool ReadKeyList(LiveTable* t, const std::string& sql, std::size_t target) {
    SrvStatement* st = RunText(*t, sql);
    if (!st) return false;
    bool ok = true;
    const bool sifted = KeysSifted(*t);
    MapObject object;
    InitMapObject(&object, kObjNone);
    for (;;) {
        if (target && t->keys.size() >= target) break;
        if (!SrvFetchRow(t->connection, st, kSrvFetchNext)) {
            ok = false;
            break;
        }
        if (st->endFlag) {
            t->allFetched = true;
            break;
        }
        if (sifted) {
            const Flag16 meets = ServerRowToObject(t->connection, t->link, st, &object, 1, 1);
            ObjFreeData(&object);
            InitMapObject(&object, kObjNone);
            if (!meets) continue;
        }
        ValueCell cell{};
        cell.type = kValFloat;
        double value = 0;
        if (!SrvColumnToValue(t->connection, st, &cell, 1) || !ValueToDouble(&cell, &value)) {
            FreeValue(&cell);
            ok = false;
            break;
        }
        FreeValue(&cell);
        if (!t->keyRows.count(value)) AddKey(t, value);
    }
    SrvCloseStatement(t->connection, st);
    return ok;
}

// The key list from its start, the table's keys of 0 and above in order,
// until `limit` keys are known (0: all of them).
bool ServerFetchKeys(LiveTable* t, std::size_t limit) {
    const std::string from = FromPart(*t);
    if (from.empty()) {
        ReportError(kSevError, kMsgSrvLinkNoKey, AliasOf(t));
        return false;
    }
    const std::string key = KeyReference(*t);
    return ReadKeyList(t,
                       ThroughProcedure(*t, "SELECT " + key + SiftItems(*t) + " " +
                                                SqlAddCondition(from.c_str(), (key + " >= 0").c_str()) +
                                                " ORDER BY " + KeyOrder(*t)),
                       limit);
}

// The key list continued after the last key known, until `target` keys are
// known (0: to its end).
bool ServerFetchMoreKeys(LiveTable* t, std::size_t target) {
    if (t->keys.empty()) return ServerFetchKeys(t, target);
    const std::string from = FromPart(*t);
    if (from.empty()) {
        ReportError(kSevError, kMsgSrvLinkNoKey, AliasOf(t));
        return false;
    }
    const std::string key = KeyReference(*t);
    const std::string condition = key + " > " + KeyLiteral(*t, t->keys.back());
    return ReadKeyList(t,
                       ThroughProcedure(*t, "SELECT " + key + SiftItems(*t) + " " +
                                                SqlAddCondition(from.c_str(), condition.c_str()) +
                                                " ORDER BY " + KeyOrder(*t)),
                       target);
}

// The row fetch by key: the link's statement limited to the row of a key.
std::string ServerPrepareKeyLookup(const LiveTable& t, double key) {
    const std::string condition = KeyReference(t) + " = " + KeyLiteral(t, key);
    return ThroughProcedure(t, SqlAddCondition(ServerText(t).c_str(), condition.c_str()));
}

std::int32_t ServerRowCount(LiveTable* t) {
    std::string from = FromPart(*t);
    SrvStatement* st = from.empty() ? nullptr : RunText(*t, ThroughProcedure(*t, "SELECT COUNT(*) " + from));
    if (!st) {
        ErrClear();
        return 0;
    }
    double count = 0;
    if (SrvFetchRow(t->connection, st, kSrvFetchNext) && !st->endFlag) {
        ValueCell cell{};
        cell.type = kValFloat;
        if (SrvColumnToValue(t->connection, st, &cell, 1)) ValueToDouble(&cell, &count);
        FreeValue(&cell);
    }
    SrvCloseStatement(t->connection, st);
    return count > 0 && count < 2.0e9 ? static_cast<std::int32_t>(count) : 0;
}

void UpdateRowCount(LiveTable* t, BaseFileRec* f) {
    auto known = static_cast<std::int32_t>(t->keys.size());
    if (t->allFetched)
        f->rowCount = known;
    else if (known > f->rowCount)
        f->rowCount = known;
}

void LiveTableDelete(LiveTable* t) {
    if (!t) return;
    if (t->link) SrvLinkFree(t->link);
    if (t->scratch) ColumnDescsFree(t->scratch, t->columnCount);
    delete t;
}

// Opens the link query and describes its result; the columns are the
// caller's when it wants them.
bool ServerLinkOpen(LiveTable* t, std::int32_t* count, ColumnDesc** columns) {
    std::string display;
    t->link = SrvLinkNew(t->connection);
    t->link->searchText = t->searchText;
    SrvStatement* st = SrvLinkOpenFromSql(t->connection, t->link, t->query.c_str(), &display, 0);
    if (!st) return false;
    // The area the query searched stays with the definition, for the runs
    // where the map window, selection or variable it came from are gone.
    if (!SrvBindSpatialParams(t->link, &t->searchText)) {
        SrvCloseStatement(t->connection, st);
        return false;
    }
    Flag16 editable = 0, mappable = 0;
    bool ok = SrvDescribeColumns(st, t->link, count, columns, &t->coordSys, &editable, &mappable) != 0;
    int key = ok ? SrvFindKeyColumn(t->connection, st, t->link) : -1;
    if (ok &&
        (key < 0 || key >= *count || !KeyTypeUsable((*columns)[key].cell.type) || !t->link->tableName)) {
        ReportError(kSevError, kMsgSrvLinkNoKey, t->link->tableName ? t->link->tableName->table : AliasOf(t));
        ok = false;
    }
    if (ok) {
        t->keyColumn = key;
        t->keyName = t->link->keyInfo->columns.front();
        t->keyType = (*columns)[key].cell.type;
        t->keyDecimals = (*columns)[key].decimals;
        t->editable = editable != 0;
        t->mappable = mappable != 0;
        if (t->owner && !editable) t->owner->readOnly |= 1;
    }
    SrvCloseStatement(t->connection, st);
    return ok;
}

std::string FixedNumber(double x) {
    char text[64];
    std::snprintf(text, sizeof text, "%.8f", x);
    return text;
}

// The condition that limits the table's rows to a rectangle of its
// coordinates, by how the catalogue says its points are kept; empty when
// the storage kind has none here.
std::string AreaCondition(const LiveTable& t, const DRect& r) {
    const SrvCatalogEntry* e = t.link->catalogEntry;
    if (!e || !e->valid) return "";
    std::string alias = t.link->tableName && t.link->tableName->alias[0] ? t.link->tableName->alias : "";
    std::string x1 = FixedNumber(r.x1), y1 = FixedNumber(r.y1), x2 = FixedNumber(r.x2),
                y2 = FixedNumber(r.y2);
    std::string out;
    constexpr std::size_t room = 16384;
    if (e->kind == 1)
        TileFilterText(e, alias.c_str(), r, e->coordSys, x1.c_str(), y1.c_str(), x2.c_str(), y2.c_str(),
                       t.connection->quote, &out, room, 0);
    else if (e->kind == 4 || e->kind == 9 || e->kind == 10)
        XYFilterText(e, alias.c_str(), x1.c_str(), y1.c_str(), x2.c_str(), y2.c_str(), t.connection->quote,
                     &out, room, 0);
    // The tile form is key ranges and the rectangle, joined inside brackets.
    return out.empty() ? out : "(" + out + ")";
}

std::string KeyText(const LiveTable& t, double key) {
    char text[64];
    std::snprintf(text, sizeof text, "%.15g", key);
    (void)t;
    return text;
}

// The rows whose geometry could not be read, shown at once in one box (on
// standard error without windows): they are no failure of the draw or the
// statement that read them.
void ShowUnreadable(const LiveTable& t, const std::vector<double>& keys) {
    std::vector<std::string> notes;
    for (double key : keys)
        notes.push_back(
            MessageFill(LoadResString(kMsgSrvRowObjectUnreadable), {KeyText(t, key).c_str(), AliasOf(&t)}));
    SrvShowCellNotes(notes, AliasOf(&t));
}

// Runs a statement over the link's rows and keeps the object of each row
// not read before; a row whose geometry cannot be read is reported with its
// key and left without an object.
bool ReadObjects(LiveTable* t, MapPartRec* part, const std::string& sql, ColumnDesc* columns) {
    SrvStatement* st = RunText(*t, sql);
    if (!st) return false;
    bool ok = true;
    std::vector<double> unreadable;
    MapObject object;
    InitMapObject(&object, kObjNone);
    while (ok) {
        Flag16 end = 0;
        if (!SrvFetchKeyRows(st, t->link, t->columnCount, columns, &object, &end)) {
            ok = end != 0 && ErrCount() == 0;
            break;
        }
        if (end) break;
        double key = 0;
        auto known =
            ValueToDouble(&columns[t->keyColumn].cell, &key) ? t->keyRows.find(key) : t->keyRows.end();
        if (known != t->keyRows.end()) {
            auto i = static_cast<std::size_t>(known->second) - 1;
            if (!t->objectRead[i] && !t->deleted[i]) {
                t->objectRead[i] = 1;
                if (t->link->objectUnreadable)
                    unreadable.push_back(key);
                else if (object.kind != kObjNone)
                    ok = MapPartFeedObject(part, &object, known->second) != 0;
            }
        }
        ObjFreeData(&object);
        InitMapObject(&object, kObjNone);
    }
    ObjFreeData(&object);
    SrvCloseStatement(t->connection, st);
    ShowUnreadable(*t, unreadable);
    return ok;
}

bool AreaIsRead(const LiveTable& t, const DRect& r) {
    for (const DRect& a : t.areasRead)
        if (r.x1 >= a.x1 && r.y1 >= a.y1 && r.x2 <= a.x2 && r.y2 <= a.y2) return true;
    return false;
}

// The rectangle search: the link's statement limited to the rows whose
// points lie in a rectangle of the table's coordinates, by how the catalogue
// says they are kept; the whole statement without a rectangle or a
// condition of the storage kind (limited then stays false).
std::string ServerPrepareRectQuery(const LiveTable& t, const DRect* area, bool* limited) {
    const std::string condition = area ? AreaCondition(t, *area) : std::string();
    *limited = !condition.empty();
    return condition.empty() ? t.link->sqlText
                             : ThroughProcedure(t, SqlAddCondition(ServerText(t).c_str(), condition.c_str()));
}

// The row buffers of an object read: the columns as the server described
// them, apart from the table's, whose current row stays as it is.
ColumnDesc* ReadColumns(LiveTable* t) {
    return t->scratch;
}

Flag16 ServerScanOpen(MapPartRec* part, const IntRect* rect, void* data) {
    auto* t = static_cast<LiveTable*>(data);
    if (t->allObjects) return 1;
    ColumnDesc* columns = ReadColumns(t);
    if (!columns) return 0;
    // The numbering must be complete before rows are read by their keys.
    if (!t->allFetched && !ServerFetchMoreKeys(t, 0)) return 0;
    if (t->owner) UpdateRowCount(t, &t->owner->file);
    DRect area{};
    bool limited = false;
    if (rect) {
        CSysIntRectToCoords(rect, &area, &part->coordsys);
        if (AreaIsRead(*t, area)) return 1;
    }
    const std::string sql = ServerPrepareRectQuery(*t, rect ? &area : nullptr, &limited);
    if (!ReadObjects(t, part, sql, columns)) return 0;
    if (!limited)
        t->allObjects = true;
    else
        t->areasRead.push_back(area);
    return 1;
}

Flag16 ServerScanFetch(MapPartRec* part, std::int32_t row, void* data) {
    auto* t = static_cast<LiveTable*>(data);
    // A row beyond the keys read so far is numbered first.
    if (row > 0 && static_cast<std::size_t>(row) > t->keys.size() && !t->allFetched) {
        if (!ServerFetchMoreKeys(t, static_cast<std::size_t>(row) + kLiveKeysAhead)) return 0;
        if (t->owner) UpdateRowCount(t, &t->owner->file);
    }
    if (row < 1 || static_cast<std::size_t>(row) > t->keys.size()) return 1;
    auto i = static_cast<std::size_t>(row) - 1;
    if (t->allObjects || t->objectRead[i] || t->deleted[i]) return 1;
    ColumnDesc* columns = ReadColumns(t);
    if (!columns) return 0;
    if (!ReadObjects(t, part, ServerPrepareKeyLookup(*t, t->keys[i]), columns)) return 0;
    t->objectRead[i] = 1;
    return 1;
}

bool AnyByteSet(const void* data, std::size_t size) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i)
        if (p[i]) return true;
    return false;
}

// A style joins the list once; seen again, its count rises.
void StyleListAddOne(StyleListRec* list, const StyleSet& set) {
    StyleSet* entry = nullptr;
    if (StyleListFind(list, &set, &entry))
        StyleEntryAddCount(entry, 1);
    else
        StyleListAdd(list, &set, 1);
}

// The catalogue's styles of the table, by the kinds of object it holds; a
// style left all zero is none.
Flag16 ServerStyleList(MapPartRec*, StyleListRec* list, void* data) {
    auto* t = static_cast<LiveTable*>(data);
    const SrvCatalogEntry* e = t->link ? t->link->catalogEntry : nullptr;
    if (!e || !e->valid) return 0;
    const int kind = e->classDigit;
    if (kind != 1 && kind != 2 && AnyByteSet(&e->style.symbol, sizeof e->style.symbol)) {
        StyleSet set;
        StyleSetInit(&set, kStyleSetSymbol);
        set.symbol = e->style.symbol;
        StyleListAddOne(list, set);
    }
    if (kind != 0 && kind != 2 && AnyByteSet(&e->style.linePen, sizeof e->style.linePen)) {
        StyleSet set;
        StyleSetInit(&set, kStyleSetLine);
        set.linePen = e->style.linePen;
        StyleListAddOne(list, set);
    }
    if (kind != 0 && kind != 1 && AnyByteSet(&e->style.brush, sizeof e->style.brush) &&
        AnyByteSet(&e->style.borderPen, sizeof e->style.borderPen)) {
        StyleSet set;
        StyleSetInit(&set, kStyleSetArea);
        set.brush = e->style.brush;
        set.borderPen = e->style.borderPen;
        StyleListAddOne(list, set);
    }
    return StyleListCount(list) > 0 ? 1 : 0;
}

const MapPartFeed kLiveFeed = {ServerScanOpen, ServerScanFetch, ServerStyleList};

// The map part of a mappable table: an object list that the map fills as
// it asks, with the catalogue's bounds as its extent.
bool ServerPartInit(LiveTable* t, BaseTableRec* b) {
    if (!MapPartInit(&b->mapPart, kStorageList, b, -1, &t->coordSys, 0, 0)) return false;
    MapPartRec& part = b->mapPart;
    const SrvCatalogEntry* e = t->link->catalogEntry;
    DRect bounds{};
    if (e && e->valid && e->bounds[0] < e->bounds[2] && e->bounds[1] < e->bounds[3])
        bounds = DRect{e->bounds[0], e->bounds[1], e->bounds[2], e->bounds[3]};
    else
        CSysGetBounds(&t->coordSys, &bounds, CSysGetUnits(&t->coordSys));
    CSysCoordsRectToInt(&bounds, &part.extent, &part.coordsys);
    part.bounds = part.extent;
    switch (e ? e->classDigit : 3) {
        case 0:
            part.counterA = 1;
            break;
        case 1:
            part.counterB = 1;
            break;
        case 2:
            part.counterC = 1;
            break;
        default:
            part.counterA = part.counterB = 1;
            part.counterC = 2;
            break;
    }
    part.counterD = 0;
    part.headerChanged = 0;
    part.feed = &kLiveFeed;
    part.feedData = t;
    return true;
}

// ---- the driver's operations ----------------------------------------------------

// The link's values from the metadata keys of the table's definition: the
// query, the connect string and the driver (toolkit).
void ServerReadDefinitionKeys(LiveTable* t, BaseTableRec* b, std::string* connect, std::string* toolkit) {
    t->query = MetaValue(b, LoadResString(kStrSrvLinkQueryKey));
    t->searchText = MetaValue(b, LoadResString(kStrSrvLinkSpatialKey));
    *connect = MetaValue(b, LoadResString(kStrSrvLinkConnectKey));
    *toolkit = MetaValue(b, LoadResString(kStrSrvLinkToolkitKey));
}

Flag16 ServerLinkOpenStructure(BaseFileRec* f, ColumnDesc*) {
    BaseTableRec* b = f->block.server.owner;
    auto* t = new LiveTable;
    t->owner = b;
    std::string connect, toolkit;
    ServerReadDefinitionKeys(t, b, &connect, &toolkit);
    if (t->query.empty()) {
        ReportError(kSevError, kMsgSrvLinkNoQuery, AliasOf(t));
        LiveTableDelete(t);
        return 0;
    }
    if (connect.empty()) {
        ReportError(kSevError, kMsgSrvLinkNoConnect, AliasOf(t));
        LiveTableDelete(t);
        return 0;
    }
    t->connection = SrvConnectNoScroll(toolkit.empty() ? nullptr : toolkit.c_str(), connect.c_str(), 0);
    std::int32_t count = 0;
    ColumnDesc* described = nullptr;
    bool ok = t->connection && ServerLinkOpen(t, &count, &described);
    // The definition's columns are the server's as they were registered.
    if (ok && (!b || !ColumnDescsMatch(b, described, count))) {
        ReportError(kSevError, kMsgDataFileChanged, AliasOf(t));
        ok = false;
    }
    t->columnCount = count;
    if (ok && t->mappable)
        t->scratch = described;
    else if (described)
        ColumnDescsFree(described, count);
    // Rows sifted here, or read several server rows a row, are counted by
    // their keys alone.
    const bool countedHere = ok && (KeysSifted(*t) || !SrvSdoRowOrder(t->connection, t->link).empty());
    if (ok) ok = ServerFetchKeys(t, countedHere ? 0 : kLiveFirstKeys);
    if (ok && t->mappable && b) ok = ServerPartInit(t, b);
    if (!ok) {
        LiveTableDelete(t);
        return 0;
    }
    f->block.server.state = t;
    f->rowCount = t->allFetched ? static_cast<std::int32_t>(t->keys.size()) : ServerRowCount(t);
    UpdateRowCount(t, f);
    f->currentRow = 0;
    if (b) b->connection = t->connection;
    return 1;
}

Flag16 LiveOpen(BaseFileRec* f, int, std::uint32_t* changed) {
    if (changed) *changed = 0;
    return LiveOf(f) ? 1 : 0;
}

Flag16 LiveClose(BaseFileRec* f) {
    if (LiveTable* t = LiveOf(f)) t->fetchedRow = -1;
    return 1;
}

// The map part lets go of the link that fed it.
void ServerPartFree(LiveTable* t) {
    if (t && t->owner && t->owner->mapPart.feedData == t) {
        t->owner->mapPart.feed = nullptr;
        t->owner->mapPart.feedData = nullptr;
    }
}

Flag16 ServerLinkFree(BaseFileRec* f) {
    LiveTable* t = LiveOf(f);
    f->block.server.state = nullptr;
    if (t && t->owner && t->owner->connection == t->connection) t->owner->connection = nullptr;
    ServerPartFree(t);
    LiveTableDelete(t);
    return 1;
}

void BlankRow(ColumnDesc* columns, std::int32_t count) {
    for (std::int32_t i = 0; i < count; ++i) {
        if (columns[i].cell.type == kColChar)
            ColumnDescSetText(&columns[i], "");
        else
            ColumnDescSetTextOrEmpty(&columns[i], "");
    }
}

Flag16 ServerReadRow(BaseFileRec* f, ColumnDesc* columns, std::int32_t row) {
    LiveTable* t = LiveOf(f);
    if (!t || row < 1) return 0;
    auto wanted = static_cast<std::size_t>(row);
    if (t->keys.size() < wanted) {
        if (t->allFetched) return 0;
        bool ok = ServerFetchMoreKeys(t, wanted + kLiveKeysAhead);
        UpdateRowCount(t, f);
        if (!ok || t->keys.size() < wanted) return 0;
    }
    // Each read asks the server again: the caller's columns may have held
    // another file's row since, and the row may have changed on the server.
    t->fetchedRow = -1;
    if (t->deleted[wanted - 1]) {
        BlankRow(columns, t->columnCount);
        f->currentRow = row;
        return 1;
    }
    SrvStatement* st = RunText(*t, ServerPrepareKeyLookup(*t, t->keys[wanted - 1]));
    if (!st) return 0;
    MapObject object;
    InitMapObject(&object, kObjNone);
    Flag16 end = 0;
    bool ok = SrvFetchKeyRows(st, t->link, t->columnCount, columns, &object, &end) != 0;
    ObjFreeData(&object);
    SrvCloseStatement(t->connection, st);
    // A row someone removed on the server since it was numbered reads empty.
    if (ok && end) {
        BlankRow(columns, t->columnCount);
    } else if (!ok) {
        return 0;
    } else if (!t->link->cellNotes.empty() && t->notedKeys.insert(t->keys[wanted - 1]).second) {
        // Cells its columns cannot hold are told of once a row.
        std::vector<std::string> notes;
        const std::string key = KeyText(*t, t->keys[wanted - 1]);
        for (const SrvCellNote& n : t->link->cellNotes)
            if (n.column >= 1 && n.column <= t->columnCount)
                notes.push_back(SrvCellNoteText(n, columns[n.column - 1].name, key.c_str(), AliasOf(t)));
        SrvShowCellNotes(notes, AliasOf(t));
    }
    t->fetchedRow = row;
    f->currentRow = row;
    return 1;
}

// The server took the row at the commit: its key joins the numbering.
Flag16 ServerAppendRow(BaseFileRec* f, ColumnDesc* columns, std::int32_t* row) {
    LiveTable* t = LiveOf(f);
    if (!t) return 0;
    // The numbering must be complete before a row goes after its end.
    if (!t->allFetched && !ServerFetchMoreKeys(t, 0)) return 0;
    double key = 0;
    if (!ValueToDouble(&columns[t->keyColumn].cell, &key)) return 0;
    auto known = t->keyRows.find(key);
    if (known != t->keyRows.end()) {
        *row = known->second;
    } else {
        AddKey(t, key);
        *row = static_cast<std::int32_t>(t->keys.size());
    }
    // The engine keeps the new row's object itself.
    t->objectRead[static_cast<std::size_t>(*row) - 1] = 1;
    t->fetchedRow = -1;
    UpdateRowCount(t, f);
    f->currentRow = *row;
    return 1;
}

Flag16 ServerWriteRow(BaseFileRec* f, ColumnDesc* columns, std::int32_t row) {
    LiveTable* t = LiveOf(f);
    if (!t || row < 1 || static_cast<std::size_t>(row) > t->keys.size()) return 0;
    double key = 0;
    if (!ValueToDouble(&columns[t->keyColumn].cell, &key)) return 0;
    double& old = t->keys[static_cast<std::size_t>(row) - 1];
    if (old != key) {
        t->keyRows.erase(old);
        old = key;
        t->keyRows[key] = row;
    }
    t->objectRead[static_cast<std::size_t>(row) - 1] = 1;
    t->fetchedRow = -1;
    f->currentRow = row;
    return 1;
}

Flag16 ServerDeleteRow(BaseFileRec* f, std::int32_t row) {
    LiveTable* t = LiveOf(f);
    if (!t || row < 1 || static_cast<std::size_t>(row) > t->keys.size()) return 0;
    t->deleted[static_cast<std::size_t>(row) - 1] = 1;
    t->objectRead[static_cast<std::size_t>(row) - 1] = 1;
    t->fetchedRow = -1;
    f->currentRow = row;
    return 1;
}

Flag16 LiveTypeClause(const TypeClauseWriter&, std::string* out) {
    *out = TypeClauseWord(kStrTypeOdbc);
    return 1;
}

void LiveApplyTypeOptions(BaseTableRec* b, const DriverTypeOptions&) {
    b->file.block.server.owner = b;
}

const TableDriverOps kLiveServerOps = {
    .name = "server",
    // Text columns get their buffers at open: an edit that only adds rows
    // reads them back before any row of the server was read into them.
    .flags = kDriverOpsNoDataFile | kDriverOpsForeignData | kDriverOpsTextBuffers | kDriverOpsDataNotOwned |
             kDriverOpsRemote,
    .create = DriverOpsNothing,
    .openStructure = ServerLinkOpenStructure,
    .open = LiveOpen,
    .close = LiveClose,
    .free = ServerLinkFree,
    .readRow = ServerReadRow,
    .appendRow = ServerAppendRow,
    .writeRow = ServerWriteRow,
    .deleteRow = ServerDeleteRow,
    .typeClause = LiveTypeClause,
    .applyTypeOptions = LiveApplyTypeOptions,
    // Every table linked to a server, a linked copy too, sends its edits there.
    .commit = ServerCommit,
};

// ---- registering ---------------------------------------------------------------

std::string OneLineText(const std::string& text) {
    std::string s = text;
    for (char& ch : s)
        if (ch == '\n' || ch == '\r' || ch == '\t') ch = ' ';
    return s;
}

bool WriteDefinitionFile(const char* path, const std::string& text) {
    std::string temporary = std::string(path) + "~new";
    PathRemove(temporary.c_str());
    FileHandle h = FileNewHandleAny(temporary.c_str(), kFileKindAnyName);
    if (h <= 0) return false;
    bool ok = FileOpen(h, kFileAccessCreate, nullptr) >= 0;
    if (ok) {
        auto n = static_cast<std::int32_t>(text.size());
        ok = FileWrite(h, text.data(), n) == n;
        if (FileClose(h) != 0) ok = false;
    }
    FileRelease(h);
    if (ok) ok = PathRename(temporary.c_str(), path) == 0;
    if (!ok) PathRemove(temporary.c_str());
    return ok;
}

// The definition version of a server table: 650 when it keeps a search
// geometry, else 550 for the Oracle Spatial driver (its name compared
// without regard to case), else 500.
int ServerDefinitionVersion(const LiveTable& t, const char* toolkit) {
    if (!t.searchText.empty()) return 650;
    return StrEqualNoCase(toolkit ? toolkit : "", LoadResString(kStrSrvDriverOracle)) ? 550 : 500;
}

// The metadata block of a server table's definition: the query, the connect
// string without its secrets, the driver, the cache and MBR-search settings
// and, when the server cannot take changes, the data read-only key.
bool ServerWriteDefinition(const LiveTable& t, const ServerRegisterRequest& r, std::string* text) {
    TableMetadataTree* tree = MetadataNew();
    if (!tree) return false;
    // The secrets of the connect string never reach the file.
    const std::string connect = ConnectStringStripped(r.connect.c_str());
    bool ok = MetadataSet(tree, "\\IsReadOnly", "FALSE") &&
              MetadataSet(tree, LoadResString(kStrSrvLinkQueryKey), t.query.c_str()) &&
              MetadataSet(tree, LoadResString(kStrSrvLinkConnectKey), OneLineText(connect).c_str()) &&
              (r.toolkit.empty() ||
               MetadataSet(tree, LoadResString(kStrSrvLinkToolkitKey), OneLineText(r.toolkit).c_str())) &&
              MetadataSet(tree, kLiveCacheKey, r.cache ? "ON" : "OFF") &&
              MetadataSet(tree, kLiveMbrSearchKey, r.mbrSearch ? "ON" : "OFF") &&
              (t.searchText.empty() ||
               MetadataSetValue(tree, LoadResString(kStrSrvLinkSpatialKey), t.searchText.c_str())) &&
              (t.editable || MetadataSet(tree, LoadResString(kStrSrvLinkDataReadOnlyKey), "TRUE"));
    if (ok) {
        MetadataLineIO io{nullptr,
                          [](void* ctx, const char* line) {
                              *static_cast<std::string*>(ctx) += line;
                              *static_cast<std::string*>(ctx) += '\n';
                              return true;
                          },
                          text};
        ok = WriteMetadataBlockIO(tree, io) != 0;
    }
    MetadataFree(tree);
    return ok;
}

}  // namespace

Flag16 ServerRegisterTable(const char* definitionPath, const ServerRegisterRequest& r) {
    if (r.query.empty()) {
        ErrClear();
        ReportError(kSevError, kMsgSrvLinkNoQueryText);
        return 0;
    }
    SrvConnection* c =
        r.live ? r.live
               : SrvConnectNoScroll(r.toolkit.empty() ? nullptr : r.toolkit.c_str(), r.connect.c_str(), 0);
    if (!c) return 0;
    LiveTable t;
    t.connection = c;
    t.query = OneLineText(r.query);
    std::int32_t count = 0;
    ColumnDesc* columns = nullptr;
    bool ok = ServerLinkOpen(&t, &count, &columns);
    std::string text;
    if (ok) {
        text = std::string("!table\n!version ") +
               std::to_string(ServerDefinitionVersion(t, r.toolkit.c_str())) + "\n!charset " +
               CsName(SysCharset()) + "\n\nDefinition Table\n  Type " + TypeClauseWord(kStrTypeOdbc) + "\n";
        text += "  Fields " + std::to_string(count) + "\n";
        for (std::int32_t i = 0; ok && i < count; ++i) {
            MakeValidColumnName(columns, count, i);
            char type[64];
            ok = ColumnTypeClauseText(columns[i].cell.type, columns[i].width, columns[i].decimals, type,
                                      sizeof type) != 0;
            // A column the server cannot take back is read-only from the start.
            text += std::string("    ") + columns[i].name + " " + type +
                    (columns[i].readOnly ? " ReadOnly" : "") + " ;\n";
        }
    }
    if (ok) ok = ServerWriteDefinition(t, r, &text);
    if (ok && !WriteDefinitionFile(definitionPath, text)) {
        ReportError(kSevError, kMsgDefinitionWriteFailed, definitionPath, definitionPath);
        ok = false;
    }
    if (columns) ColumnDescsFree(columns, count);
    if (t.link) SrvLinkFree(t.link);
    t.link = nullptr;
    return ok ? 1 : 0;
}

Flag16 ServerTableResync(BaseTableRec* b) {
    LiveTable* t = b ? LiveOf(&b->file) : nullptr;
    if (!t) return 0;
    t->keys.clear();
    t->keyRows.clear();
    t->deleted.clear();
    t->allFetched = false;
    t->fetchedRow = -1;
    t->objectRead.clear();
    t->areasRead.clear();
    t->allObjects = false;
    if (b->mapPart.feed) MapPartFeedReset(&b->mapPart);
    if (!ServerFetchKeys(t, 0)) return 0;
    b->file.rowCount = static_cast<std::int32_t>(t->keys.size());
    b->file.currentRow = 0;
    return 1;
}

void ServerLiveTablesStart() {
    TableDriverRegister(kDriverServer, &kLiveServerOps);
}
