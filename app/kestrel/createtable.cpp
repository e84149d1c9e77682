/*
 * Parses a Create Table statement into a zero-filled base record and has the files made from it.
 * The columns come first, either from a list in parentheses or from an open table, and the clauses
 * after them adjust type, version, description, path and visibility. Only when the whole statement
 * is read are the table name and the data path checked, since the path depends on the driver
 * chosen. One scoped owner holds the record throughout, so each parser can report and return 0
 * without cleaning up the record.
 */
#include "kestrel/createtable.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/errors.h"
#include "core/file.h"
#include "core/memory.h"
#include "core/path.h"
#include "core/strings.h"
#include "kestrel/clauses.h"
#include "kestrel/deftable.h"
#include "kestrel/kwids.h"
#include "res/msgids.h"
#include "tables/predicates.h"
#include "tables/tabfile.h"
#include "tables/tabledriver.h"
#include "tables/tablemaint.h"
#include "tables/tablerec.h"
#include "values/value.h"

namespace {

// The base record the statement fills; what it still holds at the end goes.
struct WorkTable {
    // Zero-filled so that the destructor can run at any stage of the parse: fields not reached yet
    // read as null or 0. It may itself be null, which CreateTableStmt tests.
    BaseTableRec* b = static_cast<BaseTableRec*>(std::calloc(1, sizeof(BaseTableRec)));
    WorkTable() = default;
    // A copy would free the same record twice.
    WorkTable(const WorkTable&) = delete;
    WorkTable& operator=(const WorkTable&) = delete;
    ~WorkTable() {
        if (!b) return;
        ColumnDescsFree(b->columns, b->columnCount);
        FreeHandle(&b->description);
        TableDefinitionExtrasDrop(b);
        if (b->definition > 0) FileRelease(b->definition);
        std::free(b);
    }
};

// Grows the column array by one zero-filled descriptor.
ColumnDesc* AddColumn(BaseTableRec* b) {
    // The limit is tested before growing, and the report names the count that the refused column
    // would have made.
    if (b->columnCount >= kTableMaxColumns) {
        char count[16];
        std::snprintf(count, sizeof count, "%d", b->columnCount + 1);
        ReportError(kSevError, kMsgBadFieldCount, count, b->alias);
        return nullptr;
    }
    // Kept apart from b->columns until it is known to be good: when realloc fails the old array
    // stays valid and WorkTable still frees it.
    auto* grown =
        static_cast<ColumnDesc*>(std::realloc(b->columns, sizeof(ColumnDesc) * (b->columnCount + 1)));
    if (!grown) {
        ReportError(kSevError, kMsgOutOfMemory);
        return nullptr;
    }
    b->columns = grown;
    ColumnDesc* c = &grown[b->columnCount++];
    // realloc leaves the added part undefined, so it is cleared here; UsingTable relies on this
    // for the fields it does not copy. The returned pointer holds until the next call, which may
    // move the array.
    std::memset(static_cast<void*>(c), 0, sizeof *c);
    return c;
}

// "( <name> <type> [, ...] )", entered on "(".
Flag16 ColumnList(BaseTableRec* b) {
    AdvanceToken();
    for (;;) {
        // Also reached after a comma, so both "( )" and a list that ends in ",)" are refused for
        // want of a name.
        if (!HaveToken() || TestKeyword(kKwRParen)) {
            ReportExpected(kWantName);
            return 0;
        }
        char name[32];
        if (!ParseNameExpr(name) || !CheckColumnName(name)) return 0;
        // Names are compared without regard to case: "Id" followed by "ID" is refused.
        for (int i = 0; i < b->columnCount; ++i) {
            if (StrEqualNoCase(b->columns[i].name, name)) {
                ReportError(kSevError, kMsgBadColumnName, name);
                return 0;
            }
        }
        ColumnTypeSpec spec{};
        if (!ParseColumnType(&spec)) {
            // With a type of 0 the missing type word is reported here; for other failures nothing
            // is added.
            if (spec.type == 0) ReportExpected(kKwChar);
            return 0;
        }
        ColumnDesc* c = AddColumn(b);
        if (!c) return 0;
        StrCopyBounded(c->name, name, sizeof c->name);
        c->cell.type = spec.type;
        c->width = spec.width;
        c->decimals = spec.decimals;
        FillSimpleWidth(c);
        if (TestKeyword(kKwComma)) {
            AdvanceToken();
            continue;
        }
        return ExpectKeyword(kKwRParen);
    }
}

// "Using <table>": the columns of an open base table, entered on "Using".
Flag16 UsingTable(BaseTableRec* b) {
    AdvanceToken();
    char name[32];
    TableRec* t = ParseOpenTable(name);
    if (!t) return 0;
    if (!TblCanEditObjects(t)) {
        ReportError(kSevError, kMsgNoObjectEdits, t->alias);
        return 0;
    }
    if (!TblIsWritableBase(t)) {
        ReportError(kSevError, kMsgNotWritableBase, t->alias);
        return 0;
    }
    // Columns are copied from the first base table, not from the query columns of the open table.
    const BaseTableRec* source = t->baseCount > 0 ? t->bases[0] : nullptr;
    if (!source || !source->columns || source->columnCount < 1) {
        ReportError(kSevError, kMsgColumnsUnreadable, t->alias);
        return 0;
    }
    for (int i = 0; i < source->columnCount; ++i) {
        const ColumnDesc& from = source->columns[i];
        // May move b->columns but not the source array, so the reference to the source column
        // stays good.
        ColumnDesc* c = AddColumn(b);
        if (!c) return 0;
        StrCopyBounded(c->name, from.name, sizeof c->name);
        c->cell.type = from.cell.type;
        c->width = from.width;
        c->decimals = from.decimals;
    }
    return 1;
}

Flag16 CreateTypeClause(BaseTableRec* b) {
    AdvanceToken();
    TableTypeRec rec;
    // Cleared before parsing, since TableTypeRecFree runs on the record even when the parse fails.
    // That is also why a refusal below sets ok to 0 and does not return.
    std::memset(&rec, 0, sizeof rec);
    std::int16_t linked = 0, wfs = 0;
    Flag16 ok = ParseTableTypeClause(&rec, 3, &linked, &wfs);
    if (ok) {
        // Only these drivers can make a new data file here (Access says itself why it cannot).
        int d = rec.driverType;
        bool creatable = d == kDriverNative || d == kDriverDbase || d == kDriverText ||
                         d == kDriverCsvCreate || d == kDriverAccess;
        if (!creatable || linked || wfs || rec.noOptions || rec.foreignDbase) {
            ReportError(kSevError, kMsgNotAvailable, "Create Table of this type");
            ok = 0;
        }
    }
    if (ok) ok = ApplyTableType(b, rec, linked);
    TableTypeRecFree(&rec);
    return ok;
}

Flag16 VersionClause(BaseTableRec* b) {
    AdvanceToken();
    std::int32_t v = 0;
    if (!ParseIntExpr(&v)) return 0;
    // Four digits at most: 99 and 10000 are refused, 100 and 9999 are taken.
    if (v < 100 || v > 9999) {
        char text[16];
        std::snprintf(text, sizeof text, "%d", static_cast<int>(v));
        ReportError(kSevError, kMsgCannotConvert, text);
        return 0;
    }
    TableSetVersions(b, v);
    return 1;
}

// A path that an open file holds cannot become the new table's definition;
// the File clause and the default "<name>.TAB" are checked alike.
Flag16 CheckDefinitionPath(char* defPath) {
    // Made absolute in place before the lookup, so that the handle search gets the full path. The
    // buffer must have room for kPathSize characters, as both callers provide.
    if (!PathMakeAbsoluteChecked(defPath)) {
        ReportError(kSevError, kMsgFileNameTooLong, "260");
        return 0;
    }
    if (FileFindHandle(defPath, kFileKindTab) > 0) {
        ReportError(kSevError, kMsgPathInUse, defPath);
        return 0;
    }
    return 1;
}

Flag16 FileClause(char* defPath) {
    AdvanceToken();
    MemHandle h = nullptr;
    if (!ParseTablePathExpr(&h)) return 0;
    // The path is copied out so that the handle can be freed before the check, which may fail.
    StrCopyBounded(defPath, static_cast<const char*>(h), kPathSize);
    FreeHandle(&h);
    PathFixSeparators(defPath);
    return CheckDefinitionPath(defPath);
}

}  // namespace

Flag16 CreateTableStmt(KeywordId) {
    AdvanceToken();
    // A failed Create Table leaves no last-opened table behind for the Open statement's readers.
    SetLastOpenedTable(nullptr);
    WorkTable work;
    BaseTableRec* b = work.b;
    if (!b) {
        ReportError(kSevError, kMsgOutOfMemory);
        return 0;
    }
    char name[32];
    if (!ParseNameExpr(name)) return 0;
    StrCopyBounded(b->alias, name, sizeof b->alias);
    // Defaults go in before the clauses are read, so that Type and Version can replace them.
    b->file.driverType = kDriverNative;
    DriverBlockInit(kDriverNative, &b->file.block);
    TableSetVersions(b, 300);

    if (TestKeyword(kKwLParen)) {
        if (!ColumnList(b)) return 0;
    } else if (TestKeyword(kKwUsing)) {
        if (!UsingTable(b)) return 0;
    } else {
        ReportExpected(kKwLParen);
        return 0;
    }

    char defPath[kPathSize] = {};
    bool hide = false;
    // Clauses come in any order. When one is repeated each is applied in turn, so a second File
    // path replaces the first. A word that starts no clause ends the loop without a report and
    // stays the current token.
    for (bool more = true; more && HaveToken();) {
        Flag16 ok = 1;
        if (TestKeyword(kKwFile))
            ok = FileClause(defPath);
        else if (TestKeyword(kKwType))
            ok = CreateTypeClause(b);
        else if (TestKeyword(kKwDescription))
            ok = ParseDescriptionClause(b);
        else if (TestKeyword(kKwVersion))
            ok = VersionClause(b);
        else if (TestKeyword(kKwHide)) {
            AdvanceToken();
            hide = true;
        } else
            more = false;
        if (!ok) return 0;
    }

    // Without a File clause the definition is "<name>.TAB" in the current
    // folder; the name is an identifier, so it names a file in that folder only.
    if (!defPath[0]) {
        std::snprintf(defPath, sizeof defPath, "%s.TAB", name);
        if (!CheckDefinitionPath(defPath)) return 0;
    }
    // Unlike the parsers above, a result other than 0 means the name was refused.
    if (CheckNewTableName(name, 1)) return 0;
    int driver = b->file.driverType;
    char dataPath[kPathSize];
    // The data file takes the definition's path with the extension of the driver's file kind, so
    // the Type clause must have been read by now.
    PathCopyWithKindExt(dataPath, defPath, DriverFileKind(driver));
    if (FileFindHandle(dataPath, kFileKindAnyName) > 0) {
        ReportError(kSevError, kMsgFileAlreadyOpen, dataPath);
        return 0;
    }
    // Comes after the clauses and so overrides a Version clause for this driver.
    if (driver == kDriverAccess) TableSetVersions(b, 410);
    b->definition = FileNewHandleChecked(defPath, kFileKindTab);
    if (b->definition <= 0) {
        b->definition = 0;
        return 0;
    }
    for (int i = 0; i < b->columnCount; ++i) b->columns[i].index = nullptr;
    b->file.columnCount = b->columnCount;
    // The definition handle is released by CreateTableFiles in every case.
    Flag16 ok = CreateTableFiles(b, hide ? 1 : 0);
    // The handle is already released; without this the destructor of WorkTable would release it a
    // second time.
    b->definition = 0;
    return ok;
}
