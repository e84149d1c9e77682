/*
 * Queries and reads Oracle geometries kept as rows of ordinate pairs in a table beside the
 * business table. The ordinate count is looked up first and sets the pairs per row in the link;
 * the select list, the joins and the row reader depend on it. The geometry items go last in the
 * select list, the join matches the geometry id, and the ordering keeps one geometry's rows
 * together in element order. The reader turns consecutive rows with the same id into one object
 * and leaves the statement on the first of them. Rectangle searches are not put into the SQL but
 * tested on the finished object.
 */
#include "remotedb/srvsdorel.h"

#include <cstring>
#include <string>
#include <vector>

#include "coordsys/coordsys.h"
#include "core/errors.h"
#include "core/strings.h"
#include "core/utils.h"
#include "geometry/mapobject.h"
#include "geometry/objderived.h"
#include "remotedb/srvcatalog.h"
#include "remotedb/srvlink.h"
#include "remotedb/srvrun.h"
#include "remotedb/srvsdo.h"
#include "remotedb/srvsession.h"
#include "remotedb/srvsql.h"
#include "remotedb/srvstmt.h"

namespace {

// Element first, then row within the element: SdoRowsToObject appends points in arrival order and
// starts a new section when SDO_ESEQ changes.
const char* const kSdoOrderKeys[] = {"SDO_ESEQ", "SDO_SEQ"};

// The geometry table of the link's table: its name and "_SDOGEOM" in the
// quotes, after the owner when the query names one.
std::string SdoGeometryTable(const SrvConnection* c, const ServerTableLink* link) {
    const SrvCatalogEntry* e = link->catalogEntry;
    const std::string table = SrvQuoteIdentifier(c, (std::string(e->tableName) + "_SDOGEOM").c_str());
    const SrvTableName* t = link->tableName;
    return t && t->owner[0] ? SrvQuoteIdentifier(c, t->owner) + "." + table : table;
}

// The business table as the join and the ordering name it: the query's
// alias, else the catalogue's table name.
std::string SdoBusinessTable(const SrvConnection* c, const ServerTableLink* link) {
    // Oracle no longer accepts the table's own name as a qualifier once the query gives it an
    // alias.
    const SrvTableName* t = link->tableName;
    if (t && t->alias[0]) return SrvQuoteIdentifier(c, t->alias);
    return SrvQuoteIdentifier(c, link->catalogEntry->tableName);
}

std::string SdoTrimmed(const std::string& text) {
    const std::size_t a = text.find_first_not_of(" \t\n\r");
    if (a == std::string::npos) return "";
    return text.substr(a, text.find_last_not_of(" \t\n\r") - a + 1);
}

// Whether a column of the current row holds what the copied row holds there.
bool SameCell(const SrvStatement* st, std::int32_t column, const SrvRowValues& row) {
    const auto k = static_cast<std::size_t>(column - 1);
    if (column < 1 || column > st->columnCount || k >= row.lengths.size()) return false;
    const SrvBoundColumn& b = st->columns[column - 1];
    if (b.length != row.lengths[k]) return false;
    const std::size_t n = b.length > 0 ? static_cast<std::size_t>(b.length) : 0;
    if (n == 0) return true;
    if (!b.buffer || n > row.bytes[k].size() || n > static_cast<std::size_t>(b.bufferSize)) return false;
    return std::memcmp(b.buffer, row.bytes[k].data(), n) == 0;
}

}  // namespace

// Returns 1 when a usable count was read. The link may be null, which makes this a mere test of
// the table; otherwise its ordinatePairs is set on success and left alone on failure.
Flag16 SrvOracleOrdinateCount(SrvConnection* c, ServerTableLink* link, const char* tableText) {
    if (!c || !tableText || std::strcmp(c->serverKind, "Oracle SDO Server") != 0) return 0;
    SrvTableName name{};
    if (!SrvParseTableName(c, &name, tableText) || !name.table[0]) {
        ErrClear();
        return 0;
    }
    std::string sql = "Select SDO_ORDCNT from ";
    if (name.owner[0]) sql += SrvQuoteIdentifier(c, name.owner) + ".";
    sql += SrvQuoteIdentifier(c, (std::string(name.table) + "_SDOLAYER").c_str());
    Flag16 found = 0;
    if (SrvStatement* st = SrvRunSql(c, sql.c_str())) {
        double count = 0;
        bool damaged = false;
        // The range guarantees at least one pair and a result that fits 16 bits: 65535 / 2 gives
        // 32767. An odd count is rounded down, so 5 gives 2 pairs.
        if (SrvFetchRow(c, st, kSrvFetchNext) && !st->endFlag && SrvColumnDouble(st, 1, &count, &damaged) &&
            count >= 2 && count < 65536) {
            found = 1;
            if (link) link->ordinatePairs = static_cast<std::int16_t>(static_cast<std::int32_t>(count) / 2);
        }
        SrvCloseStatement(c, st);
    }
    // A table without a layer table is an ordinary answer here, so the failed query's error is
    // dropped and only the result tells.
    ErrClear();
    return found;
}

// Replaces the item at index by the geometry items. They must stay the last ones and in this
// order, because SdoRowsToObject finds them by counting back from the end of the row: id, type,
// element, sequence, then X and Y by turns.
Flag16 SqlSelectAddSdoColumns(const SrvConnection* c, ServerTableLink* link, std::vector<std::string>* items,
                              const char* correlation, std::size_t index) {
    const SrvCatalogEntry* e = link->catalogEntry;
    if (!e || index >= items->size()) return 0;
    items->erase(items->begin() + static_cast<std::ptrdiff_t>(index));
    const std::string id = SrvQuoteIdentifier(c, e->spatialColumn);
    items->push_back(correlation && correlation[0] ? std::string(correlation) + "." + id : id);
    for (const char* column : {"SDO_ETYPE", "SDO_ESEQ", "SDO_SEQ"})
        items->push_back(SrvQuoteIdentifier(c, column));
    for (std::int32_t i = 1; i <= link->ordinatePairs; ++i) {
        items->push_back(SrvQuoteIdentifier(c, ("SDO_X" + std::to_string(i)).c_str()));
        items->push_back(SrvQuoteIdentifier(c, ("SDO_Y" + std::to_string(i)).c_str()));
    }
    return 1;
}

Flag16 SqlFromAddSdoGeomTable(const SrvConnection* c, std::string* from, const std::string& geometryTable) {
    // A query that names the geometry table itself gets it once.
    std::string plain = geometryTable;
    const std::size_t dot = plain.rfind('.');
    if (dot != std::string::npos) plain = plain.substr(dot + 1);
    char bare[400];
    // The search is for the bare name, without owner or quotes and in upper case, so that it is
    // found however the query spells it.
    StrUnquote(bare, plain.c_str(), c->quote[0] ? c->quote : "\"", sizeof bare);
    std::string upper = *from, name = bare;
    for (char& ch : upper) ch = static_cast<char>(ChrUpper(static_cast<unsigned char>(ch)));
    for (char& ch : name) ch = static_cast<char>(ChrUpper(static_cast<unsigned char>(ch)));
    if (upper.find(name) != std::string::npos) return 1;
    *from += "," + geometryTable;
    return 1;
}

// A condition "A=1 OR B=2" becomes "(A=1 OR B=2) AND" and the join; without the parentheses the
// join would bind to B=2 alone and A=1 would pair with every geometry row.
Flag16 SqlWhereAddSdoJoin(const SrvConnection* c, const ServerTableLink* link, std::string* where,
                          const std::string& table, const std::string& geometryTable) {
    std::string text = *where;
    while (!text.empty() && std::strchr(" \t\n\r", text.back())) text.pop_back();
    // The query's own condition stays whole before the join.
    const std::string join = table + "." + SrvQuoteIdentifier(c, link->catalogEntry->spatialColumn) + " = " +
                             geometryTable + "." + SrvQuoteIdentifier(c, "SDO_GID");
    *where = SdoTrimmed(text).empty() ? join : "(" + SdoTrimmed(text) + ") AND " + join;
    return 1;
}

// Adds the id, element and sequence keys behind the query's own order. "ORDER BY NAME FOR UPDATE"
// keeps NAME as the first key, gets the three keys after a comma, and ends with the FOR clause.
Flag16 SqlAddSdoOrder(const SrvConnection* c, const ServerTableLink* link, std::string* tail,
                      const std::string& table, const std::string& geometryTable) {
    std::string copy = *tail;
    char* cursor = copy.data();
    std::string scanned, kept;
    bool ordered = false;
    while (char* token = SqlNextToken(&cursor, cursor, " \t\n\r", 1)) {
        // The keys are not grouped columns, so a grouped query is refused; the tail is still
        // unchanged at this point.
        if (StrEqualNoCase(token, "GROUP")) return 0;
        if (StrEqualNoCase(token, "FOR")) {
            // The FOR clause has to follow ORDER BY in SQL, so the rest of the text is set aside
            // and put back after the keys.
            kept = std::string(token) + " " + cursor;
            break;
        }
        if (StrEqualNoCase(token, "ORDER")) ordered = true;
        if (!scanned.empty()) scanned += " ";
        scanned += token;
    }
    const char* q = c->quote;
    std::string keys = table + "." + SqlIdentifierPlain(q, link->catalogEntry->spatialColumn);
    for (const char* key : kSdoOrderKeys) keys += "," + geometryTable + "." + SqlIdentifierPlain(q, key);
    *tail = (scanned.empty() ? "" : scanned + " ") + (ordered ? "," : "ORDER BY ") + keys + " " +
            SdoTrimmed(kept) + " ";
    return 1;
}

// Returns 1 with the texts untouched when the link has no geometry rows to join. On 0 the from and
// where texts may already have been extended.
Flag16 SrvSdoAddJoins(SrvConnection* c, ServerTableLink* link, std::string* from, std::string* where,
                      std::string* tail) {
    // The select list was given the geometry items once the ordinate count was read.
    if (!link->catalogEntry || link->ordinatePairs < 1 || link->geometryColumnCount < 1) return 1;
    const std::string table = SdoBusinessTable(c, link), geometry = SdoGeometryTable(c, link);
    return SqlFromAddSdoGeomTable(c, from, geometry) && SqlWhereAddSdoJoin(c, link, where, table, geometry) &&
                   SqlAddSdoOrder(c, link, tail, table, geometry)
               ? 1
               : 0;
}

// The keys begin with a comma, to be appended to an order list that already has an entry. The
// geometry id is not among them, so that list must itself keep a geometry's rows together.
std::string SrvSdoRowOrder(const SrvConnection* c, const ServerTableLink* link) {
    const SrvCatalogEntry* e = link ? link->catalogEntry : nullptr;
    if (!e || e->kind != 8 || link->geometryColumnCount < 1) return "";
    const std::string geometry = SdoGeometryTable(c, link);
    std::string keys;
    for (const char* key : kSdoOrderKeys) keys += "," + geometry + "." + SqlIdentifierPlain(c->quote, key);
    return keys;
}

// The SQL condition lets every row through; the rectangle becomes the search object, and refine
// makes SdoRowsToObject test each object against it. A borrowed search, or one that already
// refines by an object, is left as it is.
void SqlCondOracleSdoRect(const SrvCatalogEntry* e, SrvSearchRecord* search, const DRect& r,
                          std::string* out) {
    *out = "1=1";
    if (!search || search->borrowed || (search->object && search->refine) || !e->coordSys) return;
    auto* box = new MapObject;
    InitMapObject(box, kObjRect);
    CSysCoordsRectToInt(&r, &box->bounds, e->coordSys);
    // The search owns its object here, and the object's data is released separately before the
    // record itself.
    if (search->object) {
        ObjFreeData(search->object);
        delete search->object;
    }
    search->object = box;
    delete search->objectCoordSys;
    search->objectCoordSys = new CoordSysRec(*e->coordSys);
    search->refine = 1;
}

// Expects the statement on a geometry's first row and consumes the rows up to the next geometry. A
// result of 1 may come with an empty object; 0 can come from the search test.
Flag16 SdoRowsToObject(SrvConnection* c, ServerTableLink* link, SrvStatement* st, MapObject* o,
                       const CurrentStylesRec& style, int refine) {
    ObjFreeData(o);
    InitMapObject(o, kObjNone);
    const SrvCatalogEntry* e = link->catalogEntry;
    const std::int32_t pairs = link->ordinatePairs;
    // The element type's column; the geometry id stands before it.
    const std::int32_t type = st->columnCount - (2 * pairs + 3) + 1;
    if (pairs < 1 || type < 2 || !e->coordSys) return 1;
    SrvRowValues first;
    // Later fetches overwrite the bound columns, so the first row is copied for the id comparison
    // and for putting back at the end.
    SrvRowCopyOut(st, &first);
    double value = 0;
    bool damaged = false;
    const int kind = SrvColumnDouble(st, type, &value, &damaged) ? static_cast<int>(value) : 0;
    double element = 0;
    SrvColumnDouble(st, type + 1, &element, &damaged);
    // Every row of the geometry is read, whatever it makes: none is left to
    // come as a row of its own.
    std::vector<std::vector<DPoint>> sections;
    std::vector<DPoint> points;
    bool end = false, more = false;
    for (;;) {
        for (std::int32_t i = 0; i < pairs; ++i) {
            DPoint p{};
            const bool x = SrvColumnDouble(st, type + 3 + 2 * i, &p.x, &damaged);
            // A pair counts only when both values could be read, so unfilled pairs at the end of a
            // row add no point.
            if (SrvColumnDouble(st, type + 4 + 2 * i, &p.y, &damaged) && x) points.push_back(p);
        }
        if (!SrvFetchRow(c, st, kSrvFetchNext)) break;  // reported; the next fetch fails as well
        end = st->endFlag != 0;
        const bool sameGeometry = !end && SameCell(st, type - 1, first);
        double next = 0;
        const bool sameElement =
            sameGeometry && SrvColumnDouble(st, type + 1, &next, &damaged) && next == element;
        if (!sameElement && !points.empty()) {
            sections.push_back(points);
            points.clear();
        }
        if (!sameGeometry) {
            more = !end;
            break;
        }
        element = next;
    }
    if (!points.empty()) sections.push_back(points);
    // The row that starts the next geometry comes with the next fetch; the
    // statement stands on this geometry's first row for its other columns.
    if (more) SrvHoldRow(st);
    // This must follow the hold, which needs the next geometry's row still in the columns, and
    // precede the point case, which reads its coordinates from the statement.
    SrvRowCopyIn(st, first);
    // The end may have been met while looking for further rows, but this geometry has still to be
    // delivered.
    st->endFlag = 0;
    if (damaged) link->objectUnreadable = 1;
    if (kind == 1) return ServerXYToPoint(link, e, style, o, st, type + 3, type + 4, refine);
    if (kind != 2 && kind != 3) {
        if (kind != 0 || !sections.empty()) link->objectUnreadable = 1;
        return 1;
    }
    const bool region = kind == 3;
    bool ok = ObjSetKind(o, region ? kObjRegion : kObjPolyline, 0) != 0;
    for (std::vector<DPoint>& ring : sections) {
        // The repeated closing point is dropped before counting: A, B, C, A leaves three points
        // and is kept, while A, B, A leaves two and is skipped.
        if (region && ring.size() > 1 && ring.front().x == ring.back().x && ring.front().y == ring.back().y)
            ring.pop_back();
        if (ring.size() < (region ? 3u : 2u)) continue;
        ok = ok && SdoAddSectionPoints(o, ring, e->coordSys);
    }
    if (!ok || ObjSectionCount(o) < 1) {
        // Rows that gave points but no usable section mark the object unreadable; a geometry
        // without points is simply empty.
        if (!ok || !sections.empty()) link->objectUnreadable = 1;
        ObjFreeData(o);
        InitMapObject(o, kObjNone);
        return 1;
    }
    ObjRecalc(o, 1);
    if (region) {
        o->pen = style.borderPen;
        o->brush = style.brush;
    } else {
        o->pen = style.linePen;
    }
    if (refine && link->search && link->search->refine) return SrvLinkObjectMatchesSearch(link, o);
    return 1;
}
