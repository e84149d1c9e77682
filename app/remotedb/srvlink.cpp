// The server table link and the small tests made on it.
#include "remotedb/srvlink.h"

#include <cctype>
#include <cstring>
#include <string>

#include "core/errors.h"
#include "core/strings.h"
#include "geometry/mapobject.h"
#include "remotedb/srvcatalog.h"
#include "remotedb/srvdriver.h"
#include "remotedb/srvsdo.h"
#include "remotedb/srvsession.h"
#include "remotedb/srvsql.h"
#include "remotedb/srvstmt.h"
#include "tables/tabledriver.h"

namespace {

// Kind 11 passes at any level, kind 14 only from level 455: at 451 it is refused, at 455 it
// passes.
bool TextRule(const SrvCatalogEntry* e) {
    return e->kind == 11 || (e->kind == 14 && e->extensionLevel >= 455);
}

// Copies the first column's buffer as the raw bytes of a double without looking at the type code,
// so the caller must check the type first. A missing statement, no columns or a length of -1 gives
// 0.
double FirstNumber(SrvStatement* st) {
    if (!st || !st->columns || st->columnCount < 1 || st->columns[0].length == -1) return 0;
    double x = 0;
    std::memcpy(&x, st->columns[0].buffer, sizeof x);
    return x;
}

}  // namespace

ServerTableLink* SrvLinkNew(SrvConnection* c) {
    auto* link = new ServerTableLink;
    link->connection = c;
    return link;
}

void SrvLinkFree(ServerTableLink* link) {
    if (!link) return;
    SrvLinkSetSpatialInfo(link, nullptr);
    if (link->searchObject) {
        // ObjFreeData releases what the object holds, and delete then frees the record itself, so
        // the order matters.
        ObjFreeData(link->searchObject);
        delete link->searchObject;
    }
    std::free(link->searchBlob);
    SdoBuffersFree(&link->oracleSearch);
    delete link;
}

std::int16_t SrvLinkColumnCount(const ServerTableLink* link) {
    return link ? static_cast<std::int16_t>(link->columns.size()) : 0;
}

// The entry still belongs to the link; the pointer must not be used after SrvLinkFree.
const SrvCatalogEntry* SrvLinkCatalogEntry(const ServerTableLink* link) {
    return link ? link->catalogEntry : nullptr;
}

std::int16_t SrvFindKeyColumn(SrvConnection* c, SrvStatement* st, const ServerTableLink* link) {
    if (!link->keyInfo || link->keyInfo->columns.size() != 1) return -1;
    const std::string& key = link->keyInfo->columns[0];
    // Statement columns count from 1 and the result from 0, so a match at i = 3 returns 2. A null
    // statement skips the loop and gives -1.
    for (std::int32_t i = 1; st && i <= st->columnCount; ++i) {
        const char* name = SrvCallColumnName(c, st, i);
        if (SrvNamesEqual(c, name, key.c_str())) return static_cast<std::int16_t>(i - 1);
    }
    return -1;
}

// Depends on SrvDetectQvSqlServer having run on the connection, since that call writes this name
// into serverKind.
Flag16 SrvIsQvSqlServer(const SrvConnection* c) {
    return c && StrEqualNoCase(c->serverKind, "SQL Server QV") ? 1 : 0;
}

// More than a test: a match also raises extensionLevel, which the object kind rules read.
Flag16 SrvIsStratavaultOracle(SrvConnection* c) {
    if (!c || !StrEqualNoCase(c->serverKind, "STRATAVAULT/ORACLE")) return 0;
    // Compared as text over seven characters, which relies on the zero-padded parts: "04.05.0"
    // sorts below and leaves the level alone, "04.06.0" sorts above and sets 451.
    if (std::strncmp(c->version, "04.05.1", 7) >= 0) c->extensionLevel = 451;
    return 1;
}

Flag16 SrvHasSpatialQueryProc(SrvConnection* c) {
    SrvStatement* st =
        SrvRunSql(c,
                  "select count(*) from sysobjects where id = object_id(N'[dbo].[sp_spatial_query]') "
                  "and OBJECTPROPERTY(id, N'IsProcedure') = 1");
    // A refused query counts as "no procedure"; its error is dropped so that it does not surface
    // later as a failure of other work.
    if (!st) {
        ErrClear();
        return 0;
    }
    bool found = false;
    // A fetch can succeed and still only report the end of the rows, so endFlag is tested before
    // the columns are read.
    if (SrvFetchRow(c, st, kSrvFetchNext) && !st->endFlag && st->columns) {
        std::uint8_t code = st->columns[0].typeCode;
        found = (code == kSrvTypeInteger || code == kSrvTypeSmallInt || code == kSrvTypeFloat) &&
                FirstNumber(st) > 0;
    }
    SrvCloseStatement(c, st);
    return found ? 1 : 0;
}

Flag16 SrvDetectQvSqlServer(SrvConnection* c) {
    // The kind is tested first, so other servers are never sent the sysobjects query.
    if (std::strncmp(c->serverKind, "Microsoft SQL Server", 20) != 0 || !SrvHasSpatialQueryProc(c)) return 0;
    // From here the answer is 1 even if the version cannot be read. A second call returns 0,
    // because the renamed kind no longer matches the test above.
    StrCopyBounded(c->serverKind, "SQL Server QV", sizeof c->serverKind);
    SrvStatement* st = SrvRunSql(c, "exec sp_spatial_query 'select JQ_Version() from Master.dbo.JQ_OneRow'");
    if (!st) {
        ErrClear();
        return 1;
    }
    if (SrvFetchRow(c, st, kSrvFetchNext) && !st->endFlag && st->columns &&
        (st->columns[0].typeCode == kSrvTypeChar || st->columns[0].typeCode == kSrvTypeChar2)) {
        const char* text = static_cast<const char*>(st->columns[0].buffer);
        // Five characters decide the level: "4.5.1" gives 451, "4.5.7" gives 455, and "4.5.3"
        // matches neither test and leaves the level as it was.
        if (std::strncmp(text, "4.5.1", 5) == 0)
            c->extensionLevel = 451;
        else if (std::strncmp(text, "4.5.5", 5) >= 0)
            c->extensionLevel = 455;
    }
    SrvCloseStatement(c, st);
    return 1;
}

Flag16 SrvColumnIsIdentity(SrvConnection* c, ServerTableLink* link, std::int32_t count, ColumnDesc* columns) {
    if (!c || !link || !link->keyInfo || link->keyInfo->columns.size() != 1 || !link->tableName) return 0;
    const std::string& key = link->keyInfo->columns[0];
    std::int32_t index = -1;
    // Stops at the first exact match; the index is needed again at the end to mark that column.
    for (std::int32_t i = 0; i < count && index < 0; ++i)
        if (key == columns[i].name) index = i;
    SrvConnection* second = c->second;
    if (index < 0 || !second) return 0;
    // The procedure takes its arguments as plain words: only identifiers go in.
    const SrvTableName* t = link->tableName;
    if (!SqlIsPlainIdentifier(t->table) || (t->owner[0] && !SqlIsPlainIdentifier(t->owner)) ||
        !SqlIsPlainIdentifier(key.c_str()))
        return 0;
    const std::string sql =
        std::string("sp_columns ") + t->table + " ," + t->owner + " ,@column_name = " + key;
    SrvStatement* st = SrvRunSql(second, sql.c_str());
    if (!st) {
        ErrClear();
        return 0;
    }
    Flag16 identity = 0;
    if (SrvFetchRow(second, st, kSrvFetchNext) && !st->endFlag && st->columnCount >= 6) {
        // The sixth result column of sp_columns is the type name, which reads like "int identity"
        // for an identity column.
        const SrvBoundColumn& b = st->columns[5];
        if (b.length != -1 && b.buffer && (b.typeCode == kSrvTypeChar || b.typeCode == kSrvTypeChar2)) {
            // The length is capped by bufferSize, so a text without a terminator is not read past
            // its buffer.
            std::string type(
                static_cast<const char*>(b.buffer),
                strnlen(static_cast<const char*>(b.buffer), static_cast<std::size_t>(b.bufferSize)));
            // The cast to unsigned char is required: tolower is undefined for negative values
            // other than EOF.
            for (char& ch : type) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            identity = type.find("identity") != std::string::npos ? 1 : 0;
        }
    }
    SrvCloseStatement(second, st);
    // ServerMadeKey takes a read-only key column as one the server fills, and SrvRowInsert then
    // leaves it out.
    if (identity) columns[index].readOnly = 1;
    return identity;
}

// No object, or one of kind kObjNone, passes for every class. Otherwise classDigit picks the
// kinds: class 3 takes all that classes 0, 1 and 2 take, plus kind 14 from level 451.
Flag16 SrvObjectKindAllowed(const SrvCatalogEntry* e, const MapObject* o) {
    int kind = o ? static_cast<int>(o->kind) : static_cast<int>(kObjNone);
    if (kind == kObjNone) return 1;
    std::int32_t level = e->extensionLevel;
    switch (e->classDigit) {
        case 0:
            if (kind == kObjPoint) return 1;
            // The kind depends on the extension's level: refused at 450, allowed at 451.
            if (kind == 13) return level >= 451;
            if (kind == 6) return TextRule(e);
            return 0;
        case 1:
            if (kind == 2 || kind == 4) return 1;
            if (kind == 6) return TextRule(e);
            return 0;
        case 2:
            if (kind == 5 || kind == 7) return 1;
            if (kind == 6) return TextRule(e);
            return 0;
        case 3:
            if (kind == kObjPoint || kind == 2 || kind == 4 || kind == 5 || kind == 7) return 1;
            if (kind == 13 || kind == 14) return level >= 451;
            if (kind == 6) return TextRule(e);
            return 0;
        default:
            return 0;
    }
}

// Unlike SrvObjectKindAllowed, this ignores extensionLevel and refuses kinds 6, 13 and 14 in every
// class.
Flag16 SrvObjectKindAllowedSqs(const SrvCatalogEntry* e, const MapObject* o) {
    int kind = o ? static_cast<int>(o->kind) : static_cast<int>(kObjNone);
    if (kind == kObjNone) return 1;
    switch (e->classDigit) {
        case 0:
            return kind == kObjPoint;
        case 1:
            return kind == 2 || kind == 4;
        case 2:
            return kind == 5 || kind == 9;
        case 3:
            return kind == kObjPoint || kind == 2 || kind == 4 || kind == 5;
        default:
            return 0;
    }
}
