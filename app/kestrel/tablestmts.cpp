// Create Map For, Create Index, Drop, Rename Table and Fetch.
#include "kestrel/tablestmts.h"

#include <cstring>

#include "coordsys/coordsys.h"
#include "core/errors.h"
#include "core/file.h"
#include "core/memory.h"
#include "core/path.h"
#include "core/strings.h"
#include "geometry/rect.h"
#include "kestrel/clauses.h"
#include "kestrel/expr.h"
#include "kestrel/kwids.h"
#include "kestrel/lexcache.h"
#include "kestrel/lexer.h"
#include "res/msgids.h"
#include "tables/colindex.h"
#include "tables/idfile.h"
#include "tables/rowfetch.h"
#include "tables/tablemaint.h"
#include "tables/tablerec.h"

namespace {

// "(" column ")": the column's name as written.
Flag16 ParseColumnInParens(char column[32]) {
    // Emptied first, so a caller that gets 0 back holds an empty string even when the bracket or
    // the name was missing.
    column[0] = '\0';
    if (!ExpectKeyword(kKwLParen)) return 0;
    if (!RequireKeyword(kWantName)) return 0;
    // The text must be copied before the advance, which moves the cursor off the name.
    TokenText(CurrentToken(), column, 32);
    AdvanceToken();
    return ExpectKeyword(kKwRParen);
}

}  // namespace

// The coordinate system comes from one of three places: another open table's map part (Using), a
// CoordSys clause, or plain longitude/latitude when neither is written. Each branch fills the same
// local record, which then goes to the table engine with the name.
Flag16 CreateMapStmt(KeywordId) {
    AdvanceToken();  // "map"
    if (!ExpectKeyword(kKwFor)) return 0;
    char name[32];
    if (!ParseNameExpr(name)) return 0;
    CoordSysRec coordsys;
    if (TestKeyword(kKwUsing)) {
        AdvanceToken();
        char other[32];
        TableRec* table = ParseOpenTable(other);
        if (!table) return 0;
        BaseTableRec* base = BaseTableOf(static_cast<const TableRec*>(table));
        if (!base) {
            ReportError(kSevError, kMsgNoBaseTable, other);
            return 0;
        }
        // Copied by value, so the record passed on below is separate from the other table's own.
        coordsys = *MapPartCoordSysPtr(&base->mapPart);
    } else if (TestKeyword(kKwCoordSys)) {
        AdvanceToken();
        std::int16_t type = 0;
        ProjParams params;
        CSysParamsClear(&params);
        DRect bounds{0, 0, 0, 0};
        if (!ParseCoordSysClause(&type, &params, &bounds)) return 0;
        CSysInitWithBounds(&coordsys, type, &params, &bounds);
    } else {
        CSysDefaultLonLat(&coordsys);
    }
    return CreateMapForTableByName(name, &coordsys);
}

// The checks run from table to column to structure, and the first that fails decides the message.
// A linked join is refused before its column is even read.
Flag16 CreateIndexStmt(KeywordId) {
    AdvanceToken();  // "index"
    if (!ExpectKeyword(kKwOn)) return 0;
    char name[32];
    TableRec* table = ParseOpenTable(name);
    if (!table) return 0;
    if (table->kind == kTableLinkJoin) {
        ReportError(kSevError, kMsgNoMapObjects, name);
        return 0;
    }
    char column[32];
    if (!ParseColumnInParens(column)) return 0;
    int number = -1;
    // The object and row id columns can be found by name but cannot carry an index, so they get
    // the same message as an unknown column.
    if (!TableColumnByName(table, column, &number) || number == kColumnObject || number == kColumnRowId) {
        ReportError(kSevError, kMsgNoSuchColumn, column, table->alias);
        return 0;
    }
    // The index belongs to a base table, so the table must stand on exactly one. This test also
    // guarantees that bases[0] is not null in the call below.
    if (table->kind != kTableBase || table->baseCount != 1 || !table->bases[0]) {
        ReportError(kSevError, kMsgDerivedTable, table->alias);
        return 0;
    }
    return TableOpenColumnIndex(table->bases[0], number, 0, nullptr, nullptr);
}

// Takes only "drop" itself. The word after it is consumed here for a table, but DropMapStmt and
// DropIndexStmt skip their own, so it must still be current when they are called.
Flag16 DropStmt() {
    AdvanceToken();  // "drop"
    // A bare "Drop" gives 0, which matches none of the words below and ends in the report that
    // Table was expected.
    KeywordId word = HaveToken() ? CurrentKeyword() : 0;
    if (word == kKwTable) {
        AdvanceToken();
        char name[32];
        if (!ParseNameExpr(name)) return 0;
        return DropTable(name);
    }
    if (word == kKwMap) return DropMapStmt();
    if (word == kKwIndex) return DropIndexStmt();
    ReportExpected(kKwTable);
    return 0;
}

Flag16 RenameStmt() {
    AdvanceToken();  // "rename"
    if (!ExpectKeyword(kKwTable)) return 0;
    char name[32];
    TableRec* table = ParseOpenTable(name);
    if (!table) return 0;
    if (!ExpectKeyword(kKwTo)) return 0;
    MemHandle h = nullptr;
    if (!ParseTablePathExpr(&h)) return 0;
    char path[kPathSize];
    // A null handle counts as an empty path. The text is copied to the local buffer first because
    // the handle is freed on the next line.
    StrCopyBounded(path, h ? static_cast<const char*>(h) : "", sizeof path);
    FreeHandle(&h);
    // Must come before the search for '/', since that is the only character taken as the sign of a
    // folder.
    PathFixSeparators(path);
    // A bare new name stays in the table's own folder, not the current one.
    BaseTableRec* base = BaseTableOf(table);
    if (path[0] && !std::strchr(path, '/') && base && base->definition) {
        char folder[kPathSize] = {};
        FileGetPath(base->definition, folder);
        char* slash = std::strrchr(folder, '/');
        // The sum is the length of the joined path, and the strict comparison leaves room for the
        // terminator. With the definition at "/data/towns.tab" and the new name "cities.tab", the
        // slash is at 5, so 5 + 1 + 10 = 16 characters give "/data/cities.tab".
        if (slash && static_cast<std::size_t>(slash - folder) + 1 + std::strlen(path) < sizeof folder) {
            std::strcpy(slash + 1, path);
            StrCopyBounded(path, folder, sizeof path);
        }
    }
    return RenameTableFiles(name, path, nullptr);
}

Flag16 DropMapStmt() {
    AdvanceToken();  // "map"
    char name[32];
    if (!ParseNameExpr(name)) return 0;
    return DropMapPart(name);
}

// Here the object and row id columns get a message of their own, apart from the one for an unknown
// name. The table goes on as it is, without the base table checks of CreateIndexStmt.
Flag16 DropIndexStmt() {
    AdvanceToken();  // "index"
    char name[32];
    TableRec* table = ParseOpenTable(name);
    if (!table) return 0;
    char column[32];
    if (!ParseColumnInParens(column)) return 0;
    int number = -1;
    if (!TableColumnByName(table, column, &number)) {
        ReportError(kSevError, kMsgNoSuchColumn, column, table->alias);
        return 0;
    }
    if (number == kColumnObject || number == kColumnRowId) {
        ReportError(kSevError, kMsgNoIndexToDrop, column);
        return 0;
    }
    return DropColumnIndex(table, number);
}

namespace {
// A Fetch of a line met before: its direction, and the table its name found
// (the open tables are as they were while the kept stamp holds).
struct KeptFetch {
    // One of next, previous, first or last. A fetch by row number is not kept, because its row is
    // an expression to be evaluated on each run.
    int mode;
    TableRec* table;
};
constexpr int kKeptFetch = 1;
}  // namespace

// A line kept from an earlier run moves the cursor straight away, without its words being read
// again. Otherwise the statement is parsed in full, kept if its meaning cannot change between
// runs, and then carried out by table name.
Flag16 FetchStmt() {
    LexStatementSlot slot{};
    if (LexStatementSlotTake(&slot)) {
        KeptFetch kept{};
        if (LexKeptStatementFind(&slot, kKeptFetch, &kept, sizeof kept))
            return FetchStatementMoveTable(kept.table, kept.mode, 0);
    }
    AdvanceToken();  // "fetch"
    int mode = 0;
    std::int32_t row = 0;
    KeywordId word = HaveToken() ? CurrentKeyword() : 0;
    switch (word) {
        case kKwNext:
            mode = kFetchNext;
            break;
        case kKwPrev:
            mode = kFetchPrev;
            break;
        case kKwFirst:
            mode = kFetchFirst;
            break;
        case kKwLast:
            mode = kFetchLast;
            break;
        case kKwRec:
            mode = kFetchRow;
            break;
        default:
            ReportExpected(kKwNext);
            return 0;
    }
    AdvanceToken();
    if (mode == kFetchRow && !ParseIntExpr(&row)) return 0;
    if (!ExpectKeyword(kKwFrom)) return 0;
    // The table's name as it stands, when the text names it.
    char written[32] = {};
    // Looked at before ParseOpenTable moves past it; the comparison below needs the name as
    // written as well as the one found.
    const ValueCell* token = CurrentToken();
    if (slot.line && token && token->type == kValNameLit)
        StrCopyBounded(written, ValueText(token), sizeof written);
    char name[32];
    if (!ParseOpenTable(name)) return 0;
    // Only a literal table name may be kept, since an expression or a variable could name another
    // table next time. The last test catches a variable whose value happens to equal its own name,
    // which the text comparison alone would let through.
    if (slot.line && mode != kFetchRow && written[0] && StrEqual(written, name) &&
        !ExprNameIsVariable(name)) {
        KeptFetch kept{};
        kept.mode = mode;
        kept.table = TableMinFind(name);
        if (kept.table) LexKeptStatementStore(&slot, kKeptFetch, &kept, sizeof kept);
    }
    return FetchStatementMove(name, mode, row);
}
