#include "kestrel/deftable.h"

#include <cstdint>
#include <string>

#include "core/errors.h"
#include "core/memory.h"
#include "kestrel/clauses.h"
#include "kestrel/kwids.h"
#include "kestrel/lexer.h"
#include "kestrel/runstate.h"
#include "res/msgids.h"
#include "tables/driverops.h"
#include "tables/tabledef.h"
#include "tables/tabledriver.h"
#include "tables/tablerec.h"
#include "tables/tabread.h"

// Shared with Create Table: the Description clause replaces the table's
// description.
Flag16 ParseDescriptionClause(BaseTableRec* b) {
    AdvanceToken();
    MemHandle text = nullptr;
    if (!ParseStringExpr(&text)) return 0;
    FreeHandle(&b->description);
    b->description = text;
    return 1;
}

// Moves what the table-type clause read into the base record.
Flag16 ApplyTableType(BaseTableRec* b, const TableTypeRec& rec, std::int16_t linked) {
    BaseFileRec& f = b->file;
    f.driverType = static_cast<std::uint8_t>(rec.driverType);
    DriverBlockInit(rec.driverType, &f.block);
    const TableTypeOptions& o = rec.options;
    DriverTypeOptions options{o.charset,
                              static_cast<unsigned char>(o.delimiter),
                              o.titles,
                              static_cast<const char*>(o.rangeName),
                              static_cast<const char*>(o.tableName),
                              0,
                              static_cast<const char*>(o.databasePath),
                              o.accessVersion,
                              static_cast<const char*>(o.password)};
    DriverApplyTypeOptions(b, rec.driverType, options);
    // A live server table sends its committed edits to its server as a linked copy does.
    b->linked = static_cast<std::int16_t>(linked || rec.driverType == kDriverServer);
    return 1;
}

void FillSimpleWidth(ColumnDesc* c) {
    switch (c->cell.type) {
        case kColInteger:
        case kColDate:
            c->width = 4;
            break;
        case kColSmallInt:
            c->width = 2;
            break;
        case kColLogical:
            c->width = 1;
            break;
        case kColFloat:
            c->width = 8;
            break;
        default:
            break;
    }
}

Flag16 DefinitionTableStmt() {
    TableDefinitionContext* ctx = CurrentDefinitionContext();
    if (GetRunMode() != kRunText || !ctx || !ctx->active || !ctx->table) {
        char word[64];
        TokenText(CurrentToken(), word, sizeof word);
        ReportError(kSevError, kMsgSyntax, word);
        if (HaveToken()) AdvanceToken();
        return 0;
    }
    AdvanceToken();
    if (!TestKeyword(kKwTable)) return ExpectKeyword(kKwTable);
    // The clauses, up to the metadata section, are the table layer's clause reader's.
    std::string text;
    std::int32_t firstLine = 0;
    if (!LexTakeLinesUntil("begin_metadata", &text, &firstLine)) {
        ReportExpected(kKwEndOfStatement);
        return 0;
    }
    AdvanceToken();
    // The statement runner names the file and line of what it reports.
    return TableDefinitionReadClauses(ctx, text.c_str(), firstLine, nullptr);
}
