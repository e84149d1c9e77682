// The probes after a connect. Each acts only on its own server kinds, and a
// server without the feature answers with a failing statement: so every
// probe empties the error queue, and nothing is said to the user.
#include "remotedb/srvprobe.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/errors.h"
#include "core/messages.h"
#include "core/strings.h"
#include "remotedb/srvdriver.h"
#include "remotedb/srvlink.h"
#include "remotedb/srvsdorel.h"
#include "remotedb/srvsession.h"
#include "remotedb/srvsql.h"
#include "remotedb/srvstmt.h"
#include "res/msgids.h"

namespace {

// Runs a text and closes it; whether it ran.
bool ProbeRuns(SrvConnection* c, const char* sql) {
    // A null statement counts as not run. The errors it queued stay in the queue, so the detecting
    // function must call ErrClear after its last probe.
    SrvStatement* st = SrvRunSql(c, sql);
    if (!st) return false;
    SrvCloseStatement(c, st);
    return true;
}

// Runs a text: whether it ran, and whether its first row came (with the
// first column's text, when it is text, copied to the room given).
struct ProbeAnswer {
    // Set with row false when the server accepted the statement but gave no rows. SrvSqsIsSpatial
    // takes that as a definite no, unlike a statement that failed.
    bool ran = false;
    bool row = false;
    // Stays false for a first column that is NULL or not of a character type, even when a row
    // came.
    bool text = false;
};

// The room is emptied before anything runs, so a caller may read it as a string after a failure, a
// missing row or a NULL.
ProbeAnswer ProbeFirstRow(SrvConnection* c, const char* sql, char* text = nullptr, std::size_t room = 0) {
    ProbeAnswer a;
    if (text && room) text[0] = '\0';
    SrvStatement* st = SrvRunSql(c, sql);
    if (!st) return a;
    a.ran = true;
    // A fetch can succeed and still only set endFlag because the rows have run out, so both are
    // tested before the row is believed.
    if (SrvFetchRow(c, st, kSrvFetchNext) && !st->endFlag) {
        a.row = true;
        const SrvBoundColumn* col = st->columnCount > 0 ? st->columns : nullptr;
        // A length of -1 marks NULL, when the buffer holds nothing worth reading.
        if (col && col->length != -1 && col->buffer &&
            (col->typeCode == kSrvTypeChar || col->typeCode == kSrvTypeChar2)) {
            a.text = true;
            if (text && room) StrCopyBounded(text, static_cast<const char*>(col->buffer), room);
        }
    }
    // The text is copied out before this close, because the column buffer is reached through the
    // statement.
    SrvCloseStatement(c, st);
    return a;
}

// The new kind decides which later tests apply. A server renamed to "IUS" no longer starts with
// "Informix", while "DB2_US" still starts with "DB2".
void SetKind(SrvConnection* c, const char* kind) {
    StrCopyBounded(c->serverKind, kind, sizeof c->serverKind);
}

}  // namespace

// The resource statement alone decides whether the kind is renamed. The version query after it
// only sets sqsFlag, which stays 0 when no version text comes.
Flag16 SrvDetectSqs(SrvConnection* c) {
    if (!SrvKindStartsWith(c, "SQL Server")) return 0;
    Flag16 found = 0;
    if (ProbeRuns(c, LoadResString(kStrSrvSqsProbe))) {
        SetKind(c, "Autometric SQS Server");
        c->sqsFlag = 0;
        char version[64];
        ProbeAnswer a = ProbeFirstRow(c, "SELECT @@SQSVERSION", version, sizeof version);
        const char* slash = a.text ? std::strchr(version, '/') : nullptr;
        // Only the character after the first slash is compared: a version ending in "/3.1" sets
        // the flag and one ending in "/2.9" leaves it 0. A text with no slash, or with nothing
        // after it, also leaves it 0.
        if (slash && slash[1] && std::strncmp(slash + 1, "3", 1) >= 0) c->sqsFlag = 1;
        found = 1;
    }
    // Sent to every server that passed the kind test, found or not. Its result is ignored, and
    // ErrClear drops the error of a server that does not know the command.
    ProbeRuns(c, "set coordinate format ddeg");
    ErrClear();
    return found;
}

Flag16 SrvDetectOracleSdo(SrvConnection* c) {
    if (!SrvKindStartsWith(c, "Oracle")) return 0;
    Flag16 found = 0;
    if (ProbeFirstRow(c, "select 1 from all_users where username = 'MDSYS'").row) {
        SetKind(c, "Oracle SDO Server");
        found = 1;
    }
    ErrClear();
    return found;
}

// Two signs are needed before the kind changes: the sysinherits table can be read, and the
// extension's own function runs. The version check comes last, so that the notice goes only to
// servers that have both.
Flag16 SrvDetectInformixSpatial(SrvConnection* c) {
    if (!SrvKindStartsWith(c, "Informix")) return 0;
    const bool objectRelational = ProbeRuns(c, "SELECT 1 FROM sysinherits");
    char id[64];
    ProbeAnswer a = ProbeFirstRow(c, "execute function jq_spatial_id()", id, sizeof id);
    // Seventeen characters are compared, the whole length of the literal, so "Stratavault.4.5.2"
    // passes and "Stratavault.4.4.9" does not. Anything after those characters is ignored.
    const bool newRelease = a.text && std::strncmp(id, "Stratavault.4.5.1", 17) >= 0;
    // The queue is emptied before the version notice is reported. Clearing it afterwards would
    // throw the notice away with the probe errors.
    ErrClear();
    if (!objectRelational || !a.ran) return 0;
    // strtod reads the leading number only, so "2.71 x" gives 2.71 and is refused. A version that
    // does not start with a number gives 0 and is refused as well.
    if (std::strtod(c->version, nullptr) < 2.8) {
        // Said now: the connection itself is good and the connect goes on.
        ReportError(kSevNotice, kMsgSrvInformixTooOld);
        ErrFlush(1);
        return 0;
    }
    if (newRelease) c->extensionLevel = 451;
    SetKind(c, "IUS");
    return 1;
}

// The driver's name is tested here and not the server kind, so the test still applies when an
// earlier probe has already renamed an Oracle server.
Flag16 SrvDetectOracleSpatial(SrvConnection* c) {
    if (std::strncmp(c->driverName, "ORAINET", 7) != 0) return 0;
    // Oracle keeps unquoted names in capitals in its catalogue views. SrvOracleHasGeometryColumn
    // compares this name with such an owner column, so it is raised even when the option turns out
    // to be missing.
    StrUpper(c->userName);
    Flag16 found = 0;
    if (ProbeFirstRow(c, "select value from v$option where parameter='Spatial'").row) {
        SetKind(c, "Oracle_Spatial");
        found = 1;
        char release[32];
        if (ProbeFirstRow(c, "select sdo_admin.sdo_version() from dual", release, sizeof release).text) {
            // The spatial release takes the place of the version already held, and only when the
            // server gave it as text. SrvOracleFilterText is later handed this field.
            StrCopyBounded(c->version, release, sizeof c->version);
            if (StrEqual(release, "8.1.5.0.0")) c->oracle815 = 1;
        }
    }
    ErrClear();
    return found;
}

Flag16 SrvDb2OpenSession(SrvConnection* c) {
    if (!SrvKindStartsWith(c, "DB2")) return 0;
    // Asked only so that a server without the extension fails here quietly.
    ProbeRuns(c, "SELECT * FROM QV2SCH.QV2_RTREE");
    ErrClear();
    // The kind and the level are set for every DB2 server, whatever the query above answered. Each
    // session statement below may fail without stopping the next.
    SetKind(c, "DB2_US");
    c->extensionLevel = 451;
    // The path comes first, because the two function calls after it carry no schema name and are
    // looked up along that path.
    for (const char* sql : {"SET CURRENT FUNCTION PATH = CURRENT FUNCTION PATH , QV2SCH",
                            "values(qv2_open_session())", "values(jq_set_geoformat('ORVANE'))"}) {
        if (!ProbeRuns(c, sql)) ErrClear();
    }
    return 1;
}

Flag16 SrvDb2CloseSession(SrvConnection* c) {
    if (!ProbeRuns(c, "values(qv2_close_session())")) ErrClear();
    return 1;
}

Flag16 SrvDb2SessionReady(SrvConnection* c) {
    // "DB2_US" also starts with "DB2", so without this test every call would open the session
    // again.
    if (SrvKindIs(c, "DB2_US")) return 1;
    return SrvDb2OpenSession(c);
}

Flag16 SrvIsIus(const SrvConnection* c) {
    return SrvKindIsNoCase(c, "IUS") ? 1 : 0;
}

Flag16 SrvIsOracleSpatial(const SrvConnection* c) {
    return SrvKindIsNoCase(c, "Oracle_Spatial") ? 1 : 0;
}

namespace {

// Whether the text runs and gives a row; the error queue is emptied either way.
bool ProbeGivesRow(SrvConnection* c, const std::string& sql, char* text = nullptr, std::size_t room = 0) {
    // A statement that ran without rows and one that failed both give false here. Callers that
    // must tell them apart use ProbeFirstRow directly.
    const ProbeAnswer a = ProbeFirstRow(c, sql.c_str(), text, room);
    ErrClear();
    return a.row;
}

// The name is zeroed before the checks, and a null connection or an empty table text never reaches
// the parser.
bool ProbeSplit(SrvConnection* c, const char* table, SrvTableName* name) {
    std::memset(name, 0, sizeof *name);
    return c && table && *table && SrvParseTableName(c, name, table);
}

}  // namespace

// A synonym is followed one step: when the name is not a table, its target is looked up and must
// itself be found among the tables. A synonym that points to a view therefore gives 0.
Flag16 SrvTableExistsOrSynonym(SrvConnection* c, const char* table) {
    SrvTableName name;
    if (!ProbeSplit(c, table, &name)) return 0;
    auto exists = [c](const char* t) {
        return ProbeGivesRow(c, "SELECT TABLE_NAME FROM ALL_TABLES WHERE TABLE_NAME = " + SqlQuoteLiteral(t));
    };
    if (exists(name.table)) return 1;
    char target[129] = "";
    if (!ProbeGivesRow(
            c, "SELECT TABLE_NAME FROM ALL_SYNONYMS WHERE SYNONYM_NAME = " + SqlQuoteLiteral(name.table),
            target, sizeof target) ||
        !target[0])
        return 0;
    return exists(target) ? 1 : 0;
}

Flag16 SrvStratavaultOracleProbe(SrvConnection* c, const char* table) {
    SrvTableName name;
    if (!table || !SrvIsStratavaultOracle(c) || !ProbeSplit(c, table, &name)) return 0;
    return ProbeGivesRow(
               c, "SELECT TABLE_NAME FROM QV_SCHEMA.QV_TABLES WHERE OWNER = " + SqlQuoteLiteral(name.owner) +
                      " AND TABLE_NAME = " + SqlQuoteLiteral(name.table))
               ? 1
               : 0;
}

Flag16 SrvSqsIsSpatial(SrvConnection* c, const char* table) {
    SrvTableName name;
    if (!table || !c || std::strcmp(c->serverKind, "Autometric SQS Server") != 0 ||
        !ProbeSplit(c, table, &name))
        return 0;
    // The owner and its dot are put in only when the reference named an owner. Otherwise the text
    // would begin with a bare dot.
    const std::string qualified =
        name.owner[0] ? std::string(name.owner) + "." + name.table : std::string(name.table);
    const ProbeAnswer a = ProbeFirstRow(c, ("sp_is_spatial " + SqlQuoteLiteral(qualified.c_str())).c_str());
    ErrClear();
    // An answer from the procedure is final, rows or none. The catalogue table below is asked only
    // when the procedure could not run.
    if (a.ran) return a.row ? 1 : 0;
    return ProbeGivesRow(c, "SELECT SPATIAL_COLUMN FROM SQS_SPATIAL_TABLES WHERE OWNER = " +
                                SqlQuoteLiteral(name.owner) +
                                " AND TABLE_NAME = " + SqlQuoteLiteral(name.table))
               ? 1
               : 0;
}

Flag16 SrvOracleOrdinateCountProbe(SrvConnection* c, const char* table) {
    return SrvOracleOrdinateCount(c, nullptr, table);
}

Flag16 SrvOracleHasGeometryColumn(SrvConnection* c, const char* table) {
    SrvTableName name;
    if (!ProbeSplit(c, table, &name)) return 0;
    // A reference without an owner is looked up under the connected user, whose name
    // SrvDetectOracleSpatial has put in capitals.
    return ProbeGivesRow(
               c, "select column_name from all_tab_columns where data_type = 'SDO_GEOMETRY' and owner = " +
                      SqlQuoteLiteral(name.owner[0] ? name.owner : c->userName) +
                      " and table_name = " + SqlQuoteLiteral(name.table))
               ? 1
               : 0;
}

Flag16 SrvKindMatchesResource(const SrvConnection* c) {
    return c && StrEqualNoCase(c->serverKind, LoadResString(kStrDbmsWordIngres)) ? 1 : 0;
}

// The result counts all matching columns, and may be larger than room: with room for 14 codes and
// 20 such columns it returns 20 and fills 14. A caller must clamp it before walking the codes.
std::int32_t SrvInformixColumnTypes(const char* tableText, SrvConnection* c, std::int32_t room,
                                    std::int32_t* codes) {
    for (std::int32_t i = 0; i < room; ++i) codes[i] = 0;
    if (!tableText) return 0;
    SrvTableName name{};
    if (!SrvParseTableName(c, &name, tableText)) {
        ErrClear();
        return 0;
    }
    // An extended_id of 0 belongs to a built-in type, so those columns are left out. The query
    // sets no order, so a code's index is not the column's position in the table.
    const std::string sql =
        "select sysxtdtypes.name from syscolumns, systables, sysxtdtypes where syscolumns.tabid = "
        "systables.tabid and syscolumns.extended_id <> 0 and syscolumns.extended_id = "
        "sysxtdtypes.extended_id and systables.owner = " +
        SqlQuoteLiteral(name.owner) + " and systables.tabname = " + SqlQuoteLiteral(name.table);
    SrvStatement* st = SrvRunSql(c, sql.c_str());
    if (!st) {
        ErrClear();
        return 0;
    }
    // Each length limits the comparison to the start of the type name, so blanks or further
    // letters after it do not matter. The first match ends the search, and a type that matches
    // none keeps code 0.
    struct TypeName {
        MessageId text;
        std::size_t length;
        std::int32_t code;
    } const kinds[] = {{kStrSrvIusGeocodeLineType, 15, 10},
                       {kStrSrvIusGeocodePointType, 13, 9},
                       {kStrSrvIusSpatialType, 10, 11}};
    std::int32_t rows = 0;
    while (SrvFetchRow(c, st, kSrvFetchNext) && !st->endFlag) {
        std::int32_t code = 0;
        const SrvBoundColumn* b = st->columnCount >= 1 ? &st->columns[0] : nullptr;
        if (b && b->length != -1 && b->buffer &&
            (b->typeCode == kSrvTypeChar || b->typeCode == kSrvTypeChar2)) {
            const char* text = static_cast<const char*>(b->buffer);
            // The buffer may lack a closing zero, so the scan stops at its size. A negative size
            // is raised to 0 first, since the cast would turn it into a huge one.
            const std::string type(text, strnlen(text, static_cast<std::size_t>(std::max(b->bufferSize, 0))));
            for (const TypeName& k : kinds) {
                if (StrEqualNoCaseN(type.c_str(), LoadResString(k.text), k.length)) {
                    code = k.code;
                    break;
                }
            }
        }
        if (rows < room) codes[rows] = code;
        ++rows;
    }
    SrvCloseStatement(c, st);
    ErrClear();
    return rows;
}

namespace {

Flag16 HasExtensionColumnOfCode(SrvConnection* c, const char* tableText, std::int32_t code) {
    std::int32_t codes[14];
    // Clamped to the array, because the count returned may exceed the 14 codes stored.
    const std::int32_t n = std::min<std::int32_t>(SrvInformixColumnTypes(tableText, c, 14, codes), 14);
    for (std::int32_t i = 0; i < n; ++i)
        if (codes[i] == code) return 1;
    return 0;
}

}  // namespace

Flag16 SrvHasExtensionColumn11(SrvConnection* c, const char* tableText) {
    return HasExtensionColumnOfCode(c, tableText, 11);
}

Flag16 SrvHasExtensionColumn9(SrvConnection* c, const char* tableText) {
    return HasExtensionColumnOfCode(c, tableText, 9);
}

Flag16 SrvHasExtensionColumn10(SrvConnection* c, const char* tableText) {
    return HasExtensionColumnOfCode(c, tableText, 10);
}
