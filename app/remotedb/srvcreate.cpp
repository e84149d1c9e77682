/*
 * Builds and runs the SQL that makes and drops tables on a remote server, worded for the
 * connection's kind, which DialectOf works out again at each use. SrvCreateTable is the full path:
 * it checks that the table is absent, runs the create statement, adds the key's unique index,
 * registers Oracle geometry metadata and, when asked, makes the spatial index. When a step after
 * the create statement fails, it drops the table and returns 0. Column names must be plain
 * identifiers, while table names are put in the dialect's form.
 */
#include "remotedb/srvcreate.h"

#include "coordsys/prjlist.h"
#include "core/errors.h"
#include "remotedb/srvsdo.h"
#include "remotedb/srvsession.h"
#include "remotedb/srvsql.h"
#include "remotedb/srvstmt.h"
#include "res/msgids.h"

namespace {

// None stands for a kind with no known statements, which the callers refuse. Sqlite gets the same
// text as Quoted except for the key column.
enum class CreateDialect { None, Oracle, Quoted, Sqlite, Qv };

// SQLite and PostgreSQL, the servers this system runs beside, take the
// quoted form of the Informix servers.
CreateDialect DialectOf(const SrvConnection* c) {
    // A prefix test, so "Oracle_Spatial" lands here too; the steps that need that kind test for it
    // by its full name.
    if (SrvKindStartsWith(c, "Oracle")) return CreateDialect::Oracle;
    if (SrvKindIs(c, "SQL Server QV")) return CreateDialect::Qv;
    if (SrvKindIs(c, "IUS") || SrvKindStartsWith(c, "Informix") || SrvKindStartsWith(c, "ACCESS") ||
        SrvKindStartsWith(c, "PostgreSQL"))
        return CreateDialect::Quoted;
    if (SrvKindStartsWith(c, "SQLite")) return CreateDialect::Sqlite;
    return CreateDialect::None;
}

// Oracle takes the name plain (as its dialect writes it, in its case rules);
// the others between the connection's identifier quotes.
std::string TableSql(const SrvConnection* c, const char* table) {
    if (DialectOf(c) == CreateDialect::Oracle) return SqlIdentifierPlain(c->quote, table);
    return SrvQuoteIdentifier(c, table);
}

// The suffix is joined before quoting so that it ends up inside the quotes: with double quotes,
// ROADS and "_IDX" give "ROADS_IDX", not "ROADS"_IDX.
std::string IndexSql(const SrvConnection* c, const char* table, const char* suffix) {
    return TableSql(c, (std::string(table) + suffix).c_str());
}

// SQL Server with the spatial extension: its key is an identity column.
std::string QvTypeText(const SrvColumnDef& col) {
    // Width and decimals are bytes, which to_string turns into number text, not characters: type 2
    // with 10 and 2 gives " DECIMAL(10,2)". The leading space in each type parts it from the
    // column name.
    const std::string w = std::to_string(col.width), dec = std::to_string(col.decimals);
    switch (col.type) {
        case 1:
            return " VARCHAR(" + w + ")";
        case 2:
            return " DECIMAL(" + w + "," + dec + ")";
        case 3:
            return " INT";
        case 4:
        case 6:
            return " SMALLINT";
        case 5:
            return " DATETIME";
        case 8:
            return " FLOAT";
        case kSrvColumnObject:
            return " ST_SPATIAL";
        case kSrvColumnKey:
            return " INT PRIMARY KEY IDENTITY";
        case kSrvColumnStyle:
            return " VARCHAR(254)";
        default:
            return "";
    }
}

std::string TypeText(CreateDialect d, const SrvColumnDef& col) {
    const bool oracle = d == CreateDialect::Oracle;
    const std::string w = std::to_string(col.width), dec = std::to_string(col.decimals);
    switch (col.type) {
        case 1:
            return oracle ? " VARCHAR2(" + w + ")" : " varchar(" + w + ")";
        case 2:
            return oracle ? " NUMBER(" + w + "," + dec + ")" : " decimal(" + w + "," + dec + ")";
        case 3:
            return oracle ? " NUMBER" : " integer";
        case 4:
            return oracle ? " NUMBER" : " smallint";
        case 5:
            return oracle ? " DATE" : " date";
        // Oracle reads CHAR without a length as one character.
        case 6:
            return oracle ? " CHAR" : " smallint";
        case 8:
            return oracle ? " NUMBER" : " float";
        case kSrvColumnObject:
            return oracle ? " mdsys.sdo_geometry" : " st_spatial";
        case kSrvColumnKey:
            if (d == CreateDialect::Sqlite) return " integer not null";  // SQLite has no serial type
            // A serial column is numbered by the server, an Oracle NUMBER is not;
            // SrvCreatedKeyIsNumbered must agree with this choice.
            return oracle ? " NUMBER NOT NULL" : " serial";
        case kSrvColumnStyle:
            return oracle ? " VARCHAR2(254)" : " varchar(254)";
        default:
            return "";
    }
}

// For statements whose rows nobody reads: the statement is closed at once, and a null one means
// failure. No message is reported here.
bool RunAndClose(SrvConnection* c, const std::string& sql) {
    SrvStatement* st = SrvRunSql(c, sql.c_str());
    if (!st) return false;
    SrvCloseStatement(c, st);
    return true;
}

// An empty list is refused as well, since it would give a create statement without columns.
bool ColumnNamesUsable(const std::vector<SrvColumnDef>& columns) {
    for (const SrvColumnDef& col : columns)
        if (!SqlIsPlainIdentifier(col.name.c_str())) return false;
    return !columns.empty();
}

// One of the extension's procedures on the table's geometry column: the
// user, table, column and key go in as literals.
bool RunQvProcedure(SrvConnection* c, const char* procedure, const char* table, const char* geometry,
                    const char* key, const char* tail) {
    // A null key becomes an empty literal. The tail is added unquoted, so it can carry further
    // arguments such as ", null, null, null".
    std::string sql = std::string(procedure) + " " + SqlQuoteLiteral(c->userName) + ", " +
                      SqlQuoteLiteral(table) + "," + SqlQuoteLiteral(geometry) + ", " +
                      SqlQuoteLiteral(key ? key : "") + tail;
    return RunAndClose(c, sql);
}

}  // namespace

Flag16 SrvQvDespatializeColumn(const char* table, const char* geometry, const char* key, SrvConnection* c) {
    return RunQvProcedure(c, "sp_qv_despatialize_column", table, geometry, key, "") ? 1 : 0;
}

Flag16 SrvQvDropTable(const char* table, const char* geometry, const char* key, SrvConnection* c) {
    // The procedures name the table, so they run while it still exists. Their results are ignored
    // so that the drop is tried anyway, and empty names, as SrvDropTable passes them, leave just
    // the drop.
    if (geometry && geometry[0] && key && key[0]) {
        RunQvProcedure(c, "sp_qv_drop_rtree", table, geometry, key, "");
        SrvQvDespatializeColumn(table, geometry, key, c);
    }
    RunAndClose(c, "drop table " + TableSql(c, table));
    return 1;
}

bool SrvQvCreateTableText(const SrvConnection* c, const char* table, const std::vector<SrvColumnDef>& columns,
                          std::string* out) {
    out->clear();
    if (!table || !table[0] || !ColumnNamesUsable(columns)) return false;
    *out = "create table " + SrvQuoteIdentifier(c, table) + " (";
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (i) *out += ",";
        *out += SqlIdentifierPlain(c->quote, columns[i].name.c_str()) + QvTypeText(columns[i]);
    }
    *out += ")";
    return true;
}

// For a Quoted server with double quotes, table ROADS with key ID and a 20-wide char NAME gives:
// create table "ROADS" (ID serial,NAME varchar(20)). On false the output is left empty.
bool SrvCreateTableSql(const SrvConnection* c, const char* table, const std::vector<SrvColumnDef>& columns,
                       std::string* out) {
    out->clear();
    CreateDialect d = DialectOf(c);
    if (d == CreateDialect::Qv) return SrvQvCreateTableText(c, table, columns, out);
    // Column names go into the text as they stand: only identifiers do.
    if (d == CreateDialect::None || !table || !table[0] || !ColumnNamesUsable(columns)) return false;
    *out = "create table " + TableSql(c, table) + " (";
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (i) *out += ",";
        *out += SqlIdentifierPlain(c->quote, columns[i].name.c_str()) + TypeText(d, columns[i]);
    }
    *out += ")";
    return true;
}

Flag16 SrvCreateTableByKind(SrvConnection* c, const char* table, const std::vector<SrvColumnDef>& columns) {
    std::string text;
    if (!SrvCreateTableSql(c, table, columns, &text)) return 0;
    // A refused text and a failed run both give 0; the message is left to SrvCreateTable.
    if (!RunAndClose(c, text)) return 0;
    ErrClear();
    return 1;
}

// ROADS with key ID gives an index named ROADS_IDX. The name comes from the table alone, so a
// second key index on the same table would clash with it.
Flag16 SrvCreateKeyIndex(SrvConnection* c, const char* table, const char* key) {
    if (DialectOf(c) == CreateDialect::None || !SqlIsPlainIdentifier(key)) return 0;
    if (DialectOf(c) == CreateDialect::Qv) return 1;  // the primary key is its index
    return RunAndClose(c, "create unique index " + IndexSql(c, table, "_IDX") + " on " + TableSql(c, table) +
                              "(" + SqlIdentifierPlain(c->quote, key) + ")")
               ? 1
               : 0;
}

Flag16 SrvCreateSpatialTable(SrvConnection* c, const char* table, const char* geometry, const char* key,
                             const CoordSysRec*) {
    ErrClear();
    // Starts as false, so a kind that none of the branches below matches ends in the error message
    // and 0.
    bool ok = false;
    if (DialectOf(c) == CreateDialect::Qv)
        ok = RunQvProcedure(c, "exec sp_qv_spatialize_column", table, geometry, key, "") &&
             RunQvProcedure(c, "exec sp_qv_create_rtree", table, geometry, key, ", null, null, null");
    if (SrvKindIs(c, "Oracle_Spatial")) ok = SrvOracleCreateSpatialIndex(table, geometry, c) != 0;
    if (SrvKindIs(c, "IUS") && SqlIsPlainIdentifier(geometry))
        ok = RunAndClose(c, "create index " + IndexSql(c, std::string("JQ").append(table).c_str(), "IND") +
                                " on " + TableSql(c, table) + "(" + SqlIdentifierPlain(c->quote, geometry) +
                                " Jq_Ops) using rtree");
    if (!ok) ReportError(kSevError, kMsgSrvSpatialIndexFailed, table);
    return ok ? 1 : 0;
}

// 1 means that the drop was sent, not that it worked; 0 means that the kind is unknown.
Flag16 SrvDropTable(const char* table, SrvConnection* c) {
    if (DialectOf(c) == CreateDialect::None) return 0;
    if (DialectOf(c) == CreateDialect::Qv) return SrvQvDropTable(table, "", "", c);
    RunAndClose(c, "drop table " + TableSql(c, table));
    return 1;
}

Flag16 SrvCreateTable(SrvConnection* c, const char* table, const std::vector<SrvColumnDef>& columns,
                      const CoordSysRec* coordSys, int spatial) {
    // The lookup uses the name in the form the create statement will give it, so that both mean
    // the same table.
    bool exists = SrvTableExists(c, TableSql(c, table).c_str()) != 0;
    ErrClear();
    if (exists) {
        ReportError(kSevError, kMsgSrvTableExists, table);
        return 0;
    }
    ErrClear();
    const SrvColumnDef* key = nullptr;
    const SrvColumnDef* geometry = nullptr;
    // The first key and the first object column count; later ones of the same type are still
    // created but get no index.
    for (const SrvColumnDef& col : columns) {
        if (col.type == kSrvColumnKey && !key) key = &col;
        if (col.type == kSrvColumnObject && !geometry) geometry = &col;
    }
    // Nothing was made yet when this fails, so there is nothing to drop, unlike in the steps
    // below.
    if (!SrvCreateTableByKind(c, table, columns)) {
        ReportError(kSevError, kMsgSrvCreateTableFailed, table);
        return 0;
    }
    if (key && !SrvCreateKeyIndex(c, table, key->name.c_str())) {
        ReportError(kSevError, kMsgSrvKeyIndexFailed, table);
        SrvDropTable(table, c);
        return 0;
    }
    if (!geometry) return 1;
    if (SrvKindIs(c, "Oracle_Spatial")) {
        // Without a coordinate system of its own the column is in longitude
        // and latitude, as the catalogue of such a table would be.
        CoordSysRec fallback{};
        const CoordSysRec* cs = coordSys;
        if (!cs && ClauseToCoordSys(&fallback, "CoordSys Earth Projection 1, 104", 1)) cs = &fallback;
        if (!cs || !SrvOracleRegisterMetadata(c, table, geometry->name.c_str(), cs)) {
            SrvDropTable(table, c);
            ReportError(kSevError, kMsgSrvOracleMetadataFailed, table);
            return 0;
        }
    }
    // Without the flag an Oracle geometry column is still registered, but it has no spatial index.
    if (!spatial) return 1;
    if (!SrvCreateSpatialTable(c, table, geometry->name.c_str(), key ? key->name.c_str() : nullptr,
                               coordSys)) {
        // What the extension registered of the table goes with it.
        if (DialectOf(c) == CreateDialect::Qv)
            SrvQvDropTable(table, geometry->name.c_str(), key ? key->name.c_str() : "", c);
        else
            SrvDropTable(table, c);
        // SrvCreateSpatialTable has already reported the failure, so no second message is added.
        return 0;
    }
    return 1;
}

std::string SrvCreatedTableRef(const SrvConnection* c, const char* table) {
    return TableSql(c, table ? table : "");
}

Flag16 SrvCanCreateTables(SrvConnection* c) {
    return c && DialectOf(c) != CreateDialect::None ? 1 : 0;
}

// On Oracle and SQLite the key is a plain not-null number, so the inserting code must supply its
// values.
bool SrvCreatedKeyIsNumbered(const SrvConnection* c) {
    const CreateDialect d = DialectOf(c);
    return d == CreateDialect::Quoted || d == CreateDialect::Qv;
}
