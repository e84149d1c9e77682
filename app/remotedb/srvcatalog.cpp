// The server's map catalogue. The catalogue's own column names are written
// in the connection's identifier quotes in every statement, so that servers
// that fold unquoted names to lower case read the same columns each time.
#include "remotedb/srvcatalog.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "coordsys/prjlist.h"
#include "core/errors.h"
#include "core/messages.h"
#include "core/progress.h"
#include "core/strings.h"
#include "core/utils.h"
#include "geometry/styleclause.h"
#include "remotedb/hooks.h"
#include "remotedb/srvcond.h"
#include "remotedb/srvdriver.h"
#include "remotedb/srvlink.h"
#include "remotedb/srvrun.h"
#include "remotedb/srvsdo.h"
#include "remotedb/srvsession.h"
#include "remotedb/srvsql.h"
#include "remotedb/srvstmt.h"
#include "res/msgids.h"

namespace {

// One buffer serves every call of SrvCatalogName, so the pointer it returns holds only until the
// next call rewrites the text. The callers here copy it into a std::string while building their
// statement.
char gCatalogName[781];

// The order is a contract: SrvLoadCatalogEntry decodes the result by position, 1 to 12 in this
// order, and SrvMakeTableMappable lists its VALUES in the same order. Moving or inserting a name
// means changing both.
const char* const kCatalogColumns[] = {"SPATIALTYPE",      "TABLENAME", "OWNERNAME",   "SPATIALCOLUMN",
                                       "DB_X_LL",          "DB_Y_LL",   "DB_X_UR",     "DB_Y_UR",
                                       "COORDINATESYSTEM", "SYMBOL",    "XCOLUMNNAME", "YCOLUMNNAME"};

// Twelve significant digits, not twelve decimals: 1234567.891234 is written as 1234567.89123.
// Bounds read back from the catalogue can therefore differ slightly from the doubles that were
// stored.
std::string Number12(double x) {
    char text[64];
    std::snprintf(text, sizeof text, "%.12g", x);
    return text;
}

// A column named by the user: plain when it is a plain identifier, else in quotes.
// Runs a probe; whether it ran. Its errors are cleared either way.
Flag16 Probe(SrvConnection* c, const std::string& sql) {
    SrvStatement* st = SrvRunSql(c, sql.c_str());
    if (!st) {
        ErrClear();
        return 0;
    }
    // No row is fetched, so a query that finds nothing still counts as having run. An existing but
    // empty catalogue passes the probe.
    SrvCloseStatement(c, st);
    return 1;
}

// A length of -1 marks a null value, which gives the same empty text as a blank column. The scan
// stops at the buffer's size, so a value that fills it without a terminator is not overrun.
// Trailing blanks and tabs are dropped, so a padded "ROADS   " compares as "ROADS".
std::string ColumnText(const SrvBoundColumn* b) {
    if (b->length == -1 || !b->buffer) return "";
    std::string text(static_cast<const char*>(b->buffer),
                     strnlen(static_cast<const char*>(b->buffer), static_cast<std::size_t>(b->bufferSize)));
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
    return text;
}

bool IsTextCode(std::uint8_t code) {
    return code == kSrvTypeChar || code == kSrvTypeChar2;
}

bool IsNumberCode(std::uint8_t code) {
    return code == kSrvTypeDecimal || code == kSrvTypeInteger || code == kSrvTypeSmallInt ||
           code == kSrvTypeFloat;
}

// Copies eight bytes as a double whatever the column's type code, so the column must have been
// bound as a double. Null gives 0, so a caller for whom null matters has to test the length
// itself, as SrvLoadCatalogEntry does for the spatial type.
double ColumnNumber(const SrvBoundColumn* b) {
    double x = 0;
    if (b->length != -1 && b->buffer) std::memcpy(&x, b->buffer, sizeof x);
    return x;
}

// The WHERE clause of the catalogue row of a table.
std::string RowCondition(const SrvConnection* c, const char* table, const char* owner) {
    // Without an owner the condition matches on the table name alone, and so covers rows of that
    // name under every owner.
    std::string text = "WHERE " + SrvQuoteIdentifier(c, "TABLENAME") + " = " + SqlQuoteLiteral(table);
    if (owner) text += " AND " + SrvQuoteIdentifier(c, "OWNERNAME") + " = " + SqlQuoteLiteral(owner);
    return text;
}

// What SrvComputeTableBounds shares with BoundsScanStep from one call of the step to the next. The
// pointers are borrowed; SrvComputeTableBounds releases what they point to after the run.
struct BoundsScan {
    SrvConnection* connection;
    ServerTableLink* link;
    SrvStatement* statement;
    MapObject* object;
    // In the integer coordinates of the objects' bounds, converted to table coordinates only after
    // the scan.
    IntRect accumulated;
    std::int32_t rows;
    std::int32_t counter;
    bool first;
    // The step returns 0 both at the end of the rows and on an error or a cancel; this flag tells
    // them apart.
    bool failed;
};

// An inside-out rectangle: the low corner starts at the largest 32-bit value and the high corner
// at the smallest, so the first object's bounds replace all four sides. An x1 that still equals
// kEmptyLow afterwards means no object was met.
constexpr std::int32_t kEmptyLow = 2147483647;
constexpr std::int32_t kEmptyHigh = -2147483647 - 1;

// Reads rows for one time slice and returns 1 while rows may remain, keeping its place in the open
// statement and in BoundsScan. It returns 0 when the scan is over, for whatever reason.
Flag16 BoundsScanStep(ProgressTask* task) {
    auto* scan = static_cast<BoundsScan*>(task->data);
    if (scan->first) {
        scan->first = false;
        scan->accumulated = IntRect{kEmptyLow, kEmptyLow, kEmptyHigh, kEmptyHigh};
        scan->rows = 0;
    }
    std::uint32_t began = TickCount100();
    while (TickCount100() - began < 200) {
        if (!SrvFetchRow(scan->connection, scan->statement, kSrvFetchNext)) {
            scan->failed = true;
            return 0;
        }
        // The fetch also succeeds at the end of the rows and only sets endFlag, so this test must
        // come before the row is turned into an object.
        if (scan->statement->endFlag) {
            task->amount = task->total;
            task->done = 1;
            return 0;
        }
        if (!ServerRowToObject(scan->connection, scan->link, scan->statement, scan->object, 0, 1)) {
            scan->failed = true;
            return 0;
        }
        ++scan->rows;
        // A row without an object is counted in rows but leaves the bounds alone.
        if (scan->object->kind != kObjNone) {
            const IntRect& r = scan->object->bounds;
            scan->accumulated.x1 = std::min(scan->accumulated.x1, r.x1);
            scan->accumulated.y1 = std::min(scan->accumulated.y1, r.y1);
            scan->accumulated.x2 = std::max(scan->accumulated.x2, r.x2);
            scan->accumulated.y2 = std::max(scan->accumulated.y2, r.y2);
        }
        // The same object is filled for each row, so its data is released and it is made empty
        // again before the next fetch. An early return skips this; SrvComputeTableBounds then
        // frees what is left.
        ObjFreeData(scan->object);
        InitMapObject(scan->object, kObjNone);
        // The number of rows is not known beforehand, so the counter runs from 0 to 9999 and
        // starts again, which keeps the amount at 999900 or below however long the table is.
        scan->counter = (scan->counter + 1) % 10000;
        task->amount = scan->counter * 100;
        // A cancel counts as a failure, so bounds gathered from only part of the table are not
        // handed back.
        if (ProgressTaskCancelled(task)) {
            scan->failed = true;
            return 0;
        }
    }
    return 1;
}

}  // namespace

// The entry owns its coordinate system, which is released with it. A null entry is allowed.
void SrvCatalogEntryFree(SrvCatalogEntry* e) {
    if (!e) return;
    delete e->coordSys;
    delete e;
}

const char* SrvCatalogName(const SrvConnection* c) {
    SrvQualifiedName(c, gCatalogName, "", LoadResString(kStrSrvCatalogOwner),
                     LoadResString(kStrSrvCatalogTable));
    return gCatalogName;
}

// Splits the user's text into its parts and puts them together again in the connection's own
// quoting, so that the statements built here name a table in one way. A null text is treated as
// empty.
std::string SrvTableRefText(const SrvConnection* c, const char* tableText) {
    SrvTableName name{};
    SrvParseTableName(c, &name, tableText ? tableText : "");
    return SrvQualifiedNameText(c, name.qualifier, name.owner, name.table);
}

Flag16 SrvCatalogExists(SrvConnection* c) {
    return Probe(c, std::string("SELECT 1 FROM ") + SrvCatalogName(c));
}

// All three rendition columns are named in one statement, so a catalogue that lacks any of them
// fails the probe as a whole.
Flag16 SrvCatalogHasRendition(SrvConnection* c) {
    return Probe(c, "select " + SrvQuoteIdentifier(c, "RENDITIONTYPE") + ", " +
                        SrvQuoteIdentifier(c, "RENDITIONCOLUMN") + ", " +
                        SrvQuoteIdentifier(c, "RENDITIONTABLE") + " from " + SrvCatalogName(c));
}

Flag16 SrvCatalogHasRowCount(SrvConnection* c) {
    return Probe(c, "select " + SrvQuoteIdentifier(c, "NUMBER_ROWS") + " from " + SrvCatalogName(c));
}

// Must run before rows are read or written: SrvCatalogSelectRow, SrvLoadCatalogEntry and
// SrvMakeTableMappable choose their columns by these flags. The flags are cleared first, so
// nothing remains from an earlier probe when the catalogue is not there.
void SrvProbeCatalog(SrvConnection* c) {
    c->catalogPresent = c->catalogRendition = c->catalogRowCount = 0;
    if (!SrvCatalogExists(c)) return;
    c->catalogPresent = 1;
    if (SrvCatalogHasRendition(c)) c->catalogRendition = 1;
    if (SrvCatalogHasRowCount(c)) c->catalogRowCount = 1;
}

// The result holds the twelve fixed columns, then the three rendition columns and the row count,
// each group only if its probe found it. SrvLoadCatalogEntry relies on exactly this layout. The
// caller closes the statement.
SrvStatement* SrvCatalogSelectRow(SrvConnection* c, const char* tableText) {
    std::string extra;
    if (c->catalogRendition)
        extra += "," + SrvQuoteIdentifier(c, "RENDITIONTYPE") + ", " +
                 SrvQuoteIdentifier(c, "RENDITIONCOLUMN") + ", " + SrvQuoteIdentifier(c, "RENDITIONTABLE");
    if (c->catalogRowCount) extra += "," + SrvQuoteIdentifier(c, "NUMBER_ROWS");
    std::string text = tableText ? tableText : "";
    if (SrvKindIsNoCase(c, "IUS"))
        for (char& ch : text) ch = static_cast<char>(ChrLower(static_cast<unsigned char>(ch)));
    SrvTableName name{};
    SrvParseTableName(c, &name, text.c_str());
    std::string sql = "SELECT ";
    for (std::size_t i = 0; i < sizeof kCatalogColumns / sizeof kCatalogColumns[0]; ++i) {
        if (i) sql += ", ";
        sql += SrvQuoteIdentifier(c, kCatalogColumns[i]);
    }
    sql += " " + extra + " FROM " + SrvCatalogName(c) + " ";
    // An owner shorter than two characters is left out of the condition, as is any owner on an
    // "IUS" server; the row is then found by table name alone.
    bool withOwner = std::strlen(name.owner) >= 2 && !SrvKindIsNoCase(c, "IUS");
    sql += RowCondition(c, name.table, withOwner ? name.owner : nullptr) + " ";
    return SrvRunSql(c, sql.c_str());
}

// Splits a spatial type into its whole part and its first decimal: 13.3 gives kind 13 and class
// digit 3. Both parts are stored even when the result is 0, so callers must look at the result
// before using them.
Flag16 SrvSpatialTypeParts(double spatialType, std::int32_t* kind, std::int32_t* classDigit) {
    double whole = std::floor(spatialType);
    auto k = static_cast<std::int32_t>(whole);
    // The small addend makes up for binary fractions: 13.1 - 13 times 10 comes to about
    // 0.9999999999999964, which floor alone would turn into 0 instead of 1.
    auto digit = static_cast<std::int32_t>(std::floor((spatialType - whole) * 10 + 1e-14));
    if (kind) *kind = k;
    if (classDigit) *classDigit = digit;
    // Accepts kind 1 and kinds 4 to 14. With the digit test below, 4.0 and 14.3 pass, while 2.1
    // and 5.4 do not.
    if (k < 1 || k > 14 || k == 2 || k == 3) return 0;
    return digit >= 0 && digit <= 3 ? 1 : 0;
}

// Reads the catalogue row of a table once per link. The entry is attached to the link before the
// query runs, so a failed load is remembered too, and later calls answer from its valid flag
// without asking the server again.
Flag16 SrvLoadCatalogEntry(SrvConnection* c, ServerTableLink* link, const char* tableText) {
    if (!link->search) link->search = new SrvSearchRecord{};
    if (link->catalogEntry) return link->catalogEntry->valid;
    auto* e = new SrvCatalogEntry{};
    link->catalogEntry = e;
    SrvStatement* st = SrvCatalogSelectRow(c, tableText);
    if (!st) {
        e->valid = 0;
        ErrClear();
        return 0;
    }
    if (!SrvFetchRow(c, st, kSrvFetchNext) || st->endFlag || st->columnCount < 1) {
        e->valid = 0;
        ErrClear();
        SrvCloseStatement(c, st);
        return 0;
    }
    bool ok = true;
    int optional = 0;  // which optional column comes next: 0 rendition type, 1 column, 2 table, 3 row count
    // Without the rendition columns, column 13 is already the row count, so decoding starts at
    // that stage.
    if (!c->catalogRendition) optional = 3;
    for (std::int32_t i = 1; ok && i <= st->columnCount; ++i) {
        const SrvBoundColumn* b = &st->columns[i - 1];
        std::uint8_t code = b->typeCode;
        switch (i) {
            case 1:
                // The spatial type is the one numeric column that must not be null, since a null
                // would otherwise be read as kind 0. The first column that does not fit ends the
                // loop.
                ok = IsNumberCode(code) && b->length != -1;
                if (ok) {
                    e->spatialType = ColumnNumber(b);
                    ok = SrvSpatialTypeParts(e->spatialType, &e->kind, &e->classDigit) != 0;
                    // The digit as a single bit, so that digit 3 gives mask 8.
                    e->classMask = 1u << e->classDigit;
                }
                break;
            case 2:
            case 3:
            case 4: {
                ok = IsTextCode(code);
                char* field = i == 2 ? e->tableName : i == 3 ? e->ownerName : e->spatialColumn;
                if (ok) StrCopyBounded(field, ColumnText(b).c_str(), 129);
                break;
            }
            case 5:
            case 6:
            case 7:
            case 8:
                ok = IsNumberCode(code);
                if (ok) e->bounds[i - 5] = ColumnNumber(b);
                break;
            case 9:
                ok = IsTextCode(code);
                if (ok) {
                    // Attached to the entry before parsing, so a clause that cannot be read still
                    // leaves the record to SrvCatalogEntryFree.
                    e->coordSys = new CoordSysRec{};
                    ok = ClauseToCoordSys(e->coordSys, ColumnText(b).c_str(), 1) != 0;
                }
                break;
            case 10:
                ok = IsTextCode(code);
                // The result is ignored on purpose: SrvParseStyleText first fills in the current
                // styles, so an empty style text does not make the entry invalid.
                if (ok) SrvParseStyleText(&e->style, ColumnText(b).c_str());
                break;
            case 11:
            case 12:
                ok = IsTextCode(code);
                if (ok) StrCopyBounded(i == 11 ? e->xColumn : e->yColumn, ColumnText(b).c_str(), 129);
                break;
            default:
                if (optional == 0) {
                    ok = IsNumberCode(code);
                    if (ok) e->renditionType = static_cast<std::int32_t>(ColumnNumber(b));
                    optional = 1;
                } else if (optional == 1) {
                    ok = IsTextCode(code);
                    if (ok) StrCopyBounded(e->renditionColumn, ColumnText(b).c_str(), 129);
                    optional = 2;
                } else if (optional == 2) {
                    optional = 3;  // the rendition table is never read
                } else {
                    ok = IsNumberCode(code);
                    if (ok) e->rowCount = ColumnNumber(b);
                    optional = 4;
                }
                break;
        }
    }
    if (!ok) {
        e->valid = 0;
        ErrClear();
    } else {
        e->valid = 1;
    }
    if (ok && e->kind == 13) {
        // Without its dimensions from the server's metadata the table cannot be used.
        e->oracle815 = c->oracle815;
        SrvOracleLoadTableInfo(c, e);
        e->valid = e->dimensions >= 2 ? 1 : 0;
    } else {
        e->dimensions = 0;
    }
    SrvCloseStatement(c, st);
    if (e->valid && e->kind == 12) SrvDb2LoadRtreeIndex(c, e);
    if (e->valid && (e->kind == 1 || e->kind == 4 || e->kind == 14)) e->pointLike = 1;
    return ok ? 1 : 0;
}

// Tells whether an object may go into a table of the entry's class. A missing object counts as
// kind 0, which classes 0 to 3 all accept; a missing entry or any other digit refuses everything.
// Class 3 is written as a list of exclusions: 3, 7 to 12, and 15 upwards.
Flag16 SrvObjectKindFilter(const SrvCatalogEntry* e, const MapObject* o) {
    int kind = o ? o->kind : 0;
    switch (e ? e->classDigit : -1) {
        case 0:
            return kind == 0 || kind == kObjPoint || kind == 6 || kind == 13;
        case 1:
            return kind == 0 || kind == 2 || kind == 4 || kind == 6;
        case 2:
            return kind == 0 || kind == 5 || kind == 6;
        case 3:
            return !(kind == 3 || (kind >= 7 && kind <= 12) || kind >= 15);
        default:
            return 0;
    }
}

// Only a fetched row counts. A query that could not run gives 0 as well, with its errors cleared,
// so 0 does not prove that the catalogue was readable.
Flag16 SrvCatalogRowExists(SrvConnection* c, const char* tableText) {
    SrvTableName name{};
    SrvParseTableName(c, &name, tableText ? tableText : "");
    std::string sql = std::string("SELECT 1 FROM ") + SrvCatalogName(c) + " " +
                      RowCondition(c, name.table, name.owner[0] ? name.owner : nullptr);
    SrvStatement* st = SrvRunSql(c, sql.c_str());
    if (!st) {
        ErrClear();
        return 0;
    }
    bool found = SrvFetchRow(c, st, kSrvFetchNext) && !st->endFlag;
    SrvCloseStatement(c, st);
    ErrClear();
    return found ? 1 : 0;
}

// The plain opposite of SrvCatalogRowExists, and therefore also 1 when the query itself failed.
Flag16 SrvCatalogRowMissing(SrvConnection* c, const char* tableText) {
    return SrvCatalogRowExists(c, tableText) ? 0 : 1;
}

// Without an owner the connection's user is taken. The result is 1 whether or not the statement
// ran, so it cannot be used to confirm the deletion.
Flag16 SrvCatalogDelete(SrvConnection* c, const char* table, const char* owner) {
    const char* who = owner ? owner : c->userName;
    std::string sql = std::string("delete from ") + SrvCatalogName(c) + " where " +
                      SrvQuoteIdentifier(c, "TABLENAME") + " = " + SqlQuoteLiteral(table) + "  and " +
                      SrvQuoteIdentifier(c, "OWNERNAME") + " = " + SqlQuoteLiteral(who);
    if (SrvStatement* st = SrvRunSql(c, sql.c_str())) SrvCloseStatement(c, st);
    return 1;
}

// Writes the entry's bounds back to the row named by the table and owner the entry was read with.
// A result of 1 means the statement ran, not that a row matched.
Flag16 SrvUpdateTableBounds(SrvConnection* c, const SrvCatalogEntry* e) {
    std::string sql = std::string("update ") + SrvCatalogName(c) + " set " +
                      SrvQuoteIdentifier(c, "DB_X_LL") + " =  " + Number12(e->bounds[0]) + ", " +
                      SrvQuoteIdentifier(c, "DB_Y_LL") + " = " + Number12(e->bounds[1]) + ", " +
                      SrvQuoteIdentifier(c, "DB_X_UR") + " = " + Number12(e->bounds[2]) + ", " +
                      SrvQuoteIdentifier(c, "DB_Y_UR") + " = " + Number12(e->bounds[3]) + " where " +
                      SrvQuoteIdentifier(c, "TABLENAME") + " = " + SqlQuoteLiteral(e->tableName) + "  and " +
                      SrvQuoteIdentifier(c, "OWNERNAME") + " = " + SqlQuoteLiteral(e->ownerName);
    SrvStatement* st = SrvRunSql(c, sql.c_str());
    if (!st) return 0;
    SrvCloseStatement(c, st);
    return 1;
}

// Widens the bounds in memory to take in r and returns 1 if a side moved; the sides are not drawn
// in. Bounds 0, 0, 10, 10 with r 5, 5, 12, 8 become 0, 0, 12, 10. Storing the result is a separate
// step, SrvUpdateTableBounds.
Flag16 SrvCatalogGrowBounds(const DRect* r, SrvCatalogEntry* e) {
    if (!e || !e->coordSys) return 0;
    Flag16 changed = 0;
    DRect b{e->bounds[0], e->bounds[1], e->bounds[2], e->bounds[3]};
    IntRect asInt{};
    CSysCoordsRectToInt(&b, &asInt, e->coordSys);
    // Bounds that come out as all zeros in integer coordinates stand for a table without objects.
    // They are turned inside out, so that the comparisons below take over r whole instead of
    // joining it to a meaningless point.
    if (asInt.x1 == 0 && asInt.y1 == 0 && asInt.x2 == 0 && asInt.y2 == 0) {
        e->bounds[0] = e->bounds[1] = 1.7976931348623157e308;
        e->bounds[2] = e->bounds[3] = -1.7976931348623157e308;
        changed = 1;
    }
    if (r->x1 < e->bounds[0]) e->bounds[0] = r->x1, changed = 1;
    if (r->y1 < e->bounds[1]) e->bounds[1] = r->y1, changed = 1;
    if (r->x2 > e->bounds[2]) e->bounds[2] = r->x2, changed = 1;
    if (r->y2 > e->bounds[3]) e->bounds[3] = r->y2, changed = 1;
    return changed;
}

Flag16 SrvCatalogUpdateBoundsRows(SrvConnection* c, const CoordSysRec*, const char* owner, const char* table,
                                  const DRect* b, std::int32_t rows) {
    std::string sql = std::string("UPDATE ") + SrvCatalogName(c) + " SET " +
                      SrvQuoteIdentifier(c, "DB_X_LL") + "=" + Number12(b->x1) + ", " +
                      SrvQuoteIdentifier(c, "DB_Y_LL") + "=" + Number12(b->y1) + ", " +
                      SrvQuoteIdentifier(c, "DB_X_UR") + "=" + Number12(b->x2) + ", " +
                      SrvQuoteIdentifier(c, "DB_Y_UR") + "=" + Number12(b->y2);
    // The row count is written only where SrvProbeCatalog found its column; naming a column that
    // is not there would make the whole update fail.
    if (c->catalogRowCount) sql += ", " + SrvQuoteIdentifier(c, "NUMBER_ROWS") + "=" + std::to_string(rows);
    // With no owner, every row of this table name is updated, whoever owns it.
    if (owner && owner[0])
        sql += " WHERE " + SrvQuoteIdentifier(c, "OWNERNAME") + " = " + SqlQuoteLiteral(owner) + " AND  " +
               SrvQuoteIdentifier(c, "TABLENAME") + " = " + SqlQuoteLiteral(table);
    else
        sql += " WHERE  " + SrvQuoteIdentifier(c, "TABLENAME") + " = " + SqlQuoteLiteral(table);
    SrvStatement* st = SrvRunSql(c, sql.c_str());
    if (!st) return 0;
    SrvCloseStatement(c, st);
    return 1;
}

// Reads the whole table through a temporary link, with BoundsScanStep run by the progress task.
// The bounds and the row count are set only on success. The link, the statement and the object are
// all released here.
Flag16 SrvComputeTableBounds(SrvConnection* c, const char* owner, const char* table, const CoordSysRec* cs,
                             DRect* bounds, std::int32_t* rows) {
    std::string sql = "select OBJECT from ";
    if (owner && owner[0])
        sql += SrvQuoteIdentifier(c, owner) + "." + SrvQuoteIdentifier(c, table);
    else
        sql += SrvQuoteIdentifier(c, table);
    ServerTableLink* link = SrvLinkNew(c);
    std::string display;
    SrvStatement* st = SrvLinkOpenFromSql(c, link, sql.c_str(), &display, 0);
    if (!st) {
        SrvLinkFree(link);
        return 0;
    }
    MapObject object;
    InitMapObject(&object, kObjNone);
    BoundsScan scan{c, link, st, &object, {}, 0, 0, true, false};
    ProgressTask task;
    ProgressTaskInit(&task, &scan, LoadResString(kStrSrvBoundsProgress), 1, 10000);
    task.step = BoundsScanStep;
    Flag16 ran = ProgressRun(&task);
    Flag16 result = 0;
    if (ran && !scan.failed) {
        IntRect r = scan.accumulated;
        // A table without objects leaves the inside-out start values, which must not be converted.
        // The all-zero rectangle used instead is the one SrvCatalogGrowBounds recognises as no
        // bounds yet.
        if (r.x1 == kEmptyLow) r = IntRect{0, 0, 0, 0};
        CSysIntRectToCoords(&r, bounds, cs);
        if (rows) *rows = scan.rows;
        result = 1;
    }
    ObjFreeData(&object);
    SrvCloseStatement(c, st);
    SrvLinkFree(link);
    return result;
}

// Runs a select on the table and looks only at whether it was accepted, so an empty table exists
// as well.
Flag16 SrvCheckTableExists(SrvConnection* c, const char* tableText, int report) {
    std::string sql = "select 1 from " + SrvTableRefText(c, tableText);
    SrvStatement* st = SrvRunSql(c, sql.c_str());
    Flag16 ok = st ? 1 : 0;
    if (st) SrvCloseStatement(c, st);
    // The server's own error is cleared before the report, so that the user sees the message about
    // the missing table in its place.
    ErrClear();
    if (!ok && report) ReportError(kSevError, kMsgSrvTableMissing, tableText ? tableText : "");
    return ok;
}

Flag16 SrvCheckColumnExists(SrvConnection* c, const char* tableText, const char* column, int report) {
    // Checked first so that a failure of the next statement can be put down to the column. A
    // missing table is reported even when report is 0.
    if (!SrvCheckTableExists(c, tableText, 1)) return 0;
    std::string sql =
        "select " + SqlIdentifierPlain(c->quote, column) + " from " + SrvTableRefText(c, tableText);
    SrvStatement* st = SrvRunSql(c, sql.c_str());
    Flag16 ok = st ? 1 : 0;
    if (st) SrvCloseStatement(c, st);
    ErrClear();
    if (!ok && report)
        ReportError(kSevError, kMsgSrvColumnMissing, column ? column : "", tableText ? tableText : "");
    return ok;
}

Flag16 SrvStyleColumnHasValues(const char* column, const char* tableText, SrvConnection* c) {
    const std::string sql = "select 1 from " + SrvTableRefText(c, tableText) + " where " +
                            SrvQuoteIdentifier(c, column) + " is not null";
    SrvStatement* st = SrvRunSql(c, sql.c_str());
    if (!st) {
        ErrClear();
        return 0;
    }
    // One fetched row settles the question, so the rest of the result is not read.
    const Flag16 found = SrvFetchRow(c, st, kSrvFetchNext) && !st->endFlag ? 1 : 0;
    SrvCloseStatement(c, st);
    ErrClear();
    return found;
}

Flag16 SrvBoundsFitCoordSys(const CoordSysRec* cs, const DRect* b) {
    // Written as a negated comparison so that a NaN, for which every comparison is false, is
    // refused together with corners in the wrong order.
    if (!(b->x1 <= b->x2 && b->y1 <= b->y2)) return 0;
    // The corners in internal integer coordinates, computed without clamping.
    DPoint corners[2] = {{b->x1, b->y1}, {b->x2, b->y2}};
    DPoint internal[2];
    CSysCoordsToInternalD(corners, internal, cs, 2);
    // The limit of 1e9 keeps both corners well inside the 32-bit integer range, which ends at
    // 2147483647. The negated form turns away NaN here too.
    for (const DPoint& p : internal)
        if (!(p.x >= -1e9 && p.x <= 1e9 && p.y >= -1e9 && p.y <= 1e9)) return 0;
    return 1;
}

std::string SrvStyleClauseText(const CurrentStylesRec* s) {
    char symbol[kStyleClauseSize * 2], line[kStyleClauseSize], border[kStyleClauseSize],
        brush[kStyleClauseSize];
    SymbolClauseText(s->symbol, symbol, sizeof symbol);
    PenClauseText(s->linePen, line, sizeof line);
    PenClauseText(s->borderPen, border, sizeof border);
    BrushClauseText(s->brush, brush, sizeof brush);
    return std::string(symbol) + " " + line + border + brush;
}

// The styles are complete on every return, because they start as a copy of the current ones. The
// result is 0 when no parser is hooked in or the text is empty, and otherwise whatever the hook
// answers.
Flag16 SrvParseStyleText(CurrentStylesRec* s, const char* text) {
    *s = CurrentStyles;
    const RemoteDbHooks* hooks = RemoteDbGetHooks();
    if (!hooks->parseStyleText || !text || !text[0]) return 0;
    return hooks->parseStyleText(s, text);
}

// Adds the catalogue row for a table: first the table, its columns and the absence of a row are
// checked, then the coordinate system and bounds are settled, then the row is inserted. Bounds
// taken from the data come last, as an update of the new row.
Flag16 SrvMakeTableMappable(SrvConnection* c, const char* tableText, double spatialType,
                            const char* spatialColumn, const char* xColumn, const char* yColumn,
                            const CoordSysRec* coordSys, const char* styleText, const char* renditionColumn,
                            int boundsMode, const DRect* givenBounds) {
    if (!SrvCheckTableExists(c, tableText, 1)) return 0;
    for (const char* column : {spatialColumn, xColumn, yColumn})
        if (column && column[0] && !SrvCheckColumnExists(c, tableText, column, 1)) return 0;
    if (SrvCatalogRowExists(c, tableText)) {
        ReportError(kSevError, kMsgSrvAlreadyMappable, tableText);
        return 0;
    }
    SrvTableName name{};
    if (!SrvParseTableName(c, &name, tableText)) return 0;
    if (c->ownerUsage && !name.owner[0] && SrvKindIs(c, "IUS"))
        StrCopyBounded(name.owner, c->userName, sizeof name.owner);
    CoordSysRec cs{};
    bool haveCs = coordSys != nullptr;
    if (haveCs) cs = *coordSys;
    // Only the whole part is compared, since the decimal carries the class digit: 13.1 and 13.3
    // both come here.
    if (std::floor(spatialType) == 13) {
        // The server's own description of the column decides.
        CoordSysRec server{};
        const char* owner = name.owner[0] ? name.owner : c->userName;
        const bool read =
            spatialColumn && SrvOracleReadCoordSys(c, owner, name.table, spatialColumn, &server);
        // A caller's system on another datum is refused before the server's description replaces
        // it; otherwise the two would be exchanged silently.
        if (read && haveCs && !CSysSameDatumAs(&cs, &server, 0)) {
            ReportError(kSevError, kMsgSrvOracleCoordSys);
            return 0;
        }
        if (read) {
            cs = server;
            haveCs = true;
        } else if (!haveCs) {
            // After the reason (no metadata row, an SRID unknown here), if any.
            ReportError(kSevError, kMsgDbmsNoSpatialKind);
            return 0;
        }
        // When the server's description could not be read but the caller gave a system, that
        // system is used and the errors of the attempt are dropped.
        ErrClear();
    }
    if (!haveCs) {
        ReportError(kSevError, kMsgSrvNoCoordSys);
        return 0;
    }
    // Kind 5 becomes kind 14 and keeps its class digit: 5.2 turns into 14.2.
    if (SrvKindIs(c, "SQL Server QV") && std::floor(spatialType) == 5) spatialType += 9;
    DRect bounds{};
    if (boundsMode == kSrvBoundsGiven && givenBounds) {
        if (!SrvBoundsFitCoordSys(&cs, givenBounds)) {
            ReportError(kSevError, kMsgSrvBoundsOutside);
            return 0;
        }
        bounds = *givenBounds;
    } else {
        // Also reached for bounds from the data, where the full extent of the coordinate system
        // stands in the row until the scan replaces it, and when given bounds were announced but
        // not passed.
        CSysGetBounds(&cs, &bounds, CSysGetUnits(&cs));
    }
    char clause[256];
    if (!CoordSysToClause(&cs, clause, sizeof clause, 1)) return 0;
    const char* p = clause;
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r') ++p;
    const char* wordEnd = p;
    while (*wordEnd && *wordEnd != ' ' && *wordEnd != '\t' && *wordEnd != '\n' && *wordEnd != '\r') ++wordEnd;
    // The catalogue stores the clause without its leading keyword, so "CoordSys Earth" is kept as
    // "Earth". The first word must be exactly these eight letters with something after it;
    // anything else gives 0.
    if (!StrEqualNoCaseN(p, "CoordSys", 8) || wordEnd - p != 8 || !*wordEnd) return 0;
    std::string csText = wordEnd + 1;
    char typeText[32];
    std::snprintf(typeText, sizeof typeText, "%.2f", spatialType);
    std::string columns;
    for (const char* col : kCatalogColumns) {
        if (!columns.empty()) columns += ", ";
        columns += SrvQuoteIdentifier(c, col);
    }
    if (c->catalogRendition)
        columns += ", " + SrvQuoteIdentifier(c, "RENDITIONTYPE") + ", " +
                   SrvQuoteIdentifier(c, "RENDITIONCOLUMN") + ", " + SrvQuoteIdentifier(c, "RENDITIONTABLE");
    // A column that is not named is stored as this word instead of an empty text.
    auto orNoColumn = [](const char* s) { return s && s[0] ? s : "NO_COLUMN"; };
    std::string sql = std::string("INSERT INTO ") + SrvCatalogName(c) + " (" + columns + ") VALUES ( " +
                      typeText + "," + SqlQuoteLiteral(name.table) + "," +
                      SqlQuoteLiteral(name.owner[0] ? name.owner : "OWNER") + "," +
                      SqlQuoteLiteral(orNoColumn(spatialColumn)) + "," + Number12(bounds.x1) + "," +
                      Number12(bounds.y1) + "," + Number12(bounds.x2) + "," + Number12(bounds.y2) + "," +
                      SqlQuoteLiteral(csText.c_str()) + "," + SqlQuoteLiteral(styleText ? styleText : "") +
                      "," + SqlQuoteLiteral(orNoColumn(xColumn)) + "," + SqlQuoteLiteral(orNoColumn(yColumn));
    if (c->catalogRendition && renditionColumn && renditionColumn[0])
        sql += ",1," + SqlQuoteLiteral(renditionColumn) + ",NULL)";
    else if (c->catalogRendition)
        sql += ",0,NULL,NULL)";
    else
        sql += ")";
    SrvStatement* st = SrvRunSql(c, sql.c_str());
    if (!st) return 0;
    SrvCloseStatement(c, st);
    ErrClear();
    // The row already exists at this point, so if the scan or the update fails it is deleted
    // again. The deletion passes the same "OWNER" fallback as the insert; a null would make
    // SrvCatalogDelete look under the connection's user instead.
    if (boundsMode == kSrvBoundsFromData) {
        DRect computed{};
        std::int32_t rows = 0;
        const char* owner = name.owner[0] ? name.owner : nullptr;
        if (!SrvComputeTableBounds(c, owner, name.table, &cs, &computed, &rows) ||
            !SrvCatalogUpdateBoundsRows(c, &cs, owner, name.table, &computed, rows)) {
            SrvCatalogDelete(c, name.table, name.owner[0] ? name.owner : "OWNER");
            return 0;
        }
    }
    return 1;
}

Flag16 SrvCatalogSetStyle(SrvConnection* c, const char* tableText, const char* styleText,
                          const char* renditionColumn, int renditionFlag) {
    bool hasColumn = renditionColumn && renditionColumn[0];
    // Asked without a report so that the message below, naming both table and column, is the one
    // shown for a missing column.
    if (c->catalogRendition && hasColumn && !SrvCheckColumnExists(c, tableText, renditionColumn, 0)) {
        char what[400];
        std::snprintf(what, sizeof what, "%s named %s", tableText ? tableText : "", renditionColumn);
        ReportError(kSevError, kMsgSrvRenditionMissing, what);
        return 0;
    }
    if (!c->catalogRendition && hasColumn) {
        ReportError(kSevError, kMsgSrvNoRendition);
        return 0;
    }
    SrvTableName name{};
    if (!SrvParseTableName(c, &name, tableText)) return 0;
    std::string sql = std::string("UPDATE ") + SrvCatalogName(c) + " SET " + SrvQuoteIdentifier(c, "SYMBOL") +
                      " = " + SqlQuoteLiteral(styleText ? styleText : "");
    // Without the flag the rendition columns keep their values and only the style changes. With
    // the flag but no column, the type is set to 0 and the column name to an empty text, which
    // switches the rendition off.
    if (c->catalogRendition && renditionFlag)
        sql += ", " + SrvQuoteIdentifier(c, "RENDITIONTYPE") + " = " + (hasColumn ? "1" : "0") + ", " +
               SrvQuoteIdentifier(c, "RENDITIONCOLUMN") + " = " +
               SqlQuoteLiteral(hasColumn ? renditionColumn : "");
    sql += " " + RowCondition(c, name.table, name.owner[0] ? name.owner : nullptr);
    // The update runs in its own transaction: the statement is closed before the commit, whose
    // result is the function's result, and a failed update is rolled back.
    if (!SrvCallBeginTransaction(c)) return 0;
    SrvStatement* st = SrvRunSql(c, sql.c_str());
    if (st) {
        SrvCloseStatement(c, st);
        return SrvCallCommit(c);
    }
    SrvCallRollback(c);
    return 0;
}
