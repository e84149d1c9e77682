#include "kestrel/deftable.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/boxes.h"
#include "core/errors.h"
#include "core/file.h"
#include "core/memory.h"
#include "core/path.h"
#include "core/strings.h"
#include "core/support.h"
#include "kestrel/clauses.h"
#include "kestrel/hooks.h"
#include "kestrel/kwids.h"
#include "kestrel/lexer.h"
#include "kestrel/runstate.h"
#include "res/msgids.h"
#include "tables/colindex.h"
#include "tables/driverops.h"
#include "tables/shapefile.h"
#include "tables/tabfile.h"
#include "tables/tabledef.h"
#include "tables/tabledriver.h"
#include "tables/tablerec.h"
#include "tables/tabread.h"

namespace {

// The data file: the clause's name, resolved as the table layer's reader does.
Flag16 FileClause(TableDefinitionContext* ctx) {
    AdvanceToken();
    MemHandle name = nullptr;
    if (!ParseStringExpr(&name)) return 0;
    Flag16 ok = TableDefinitionSetDataFile(ctx, static_cast<const char*>(name));
    FreeHandle(&name);
    return ok;
}

}  // namespace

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
                              0};
    DriverApplyTypeOptions(b, rec.driverType, options);
    // A live server table sends its committed edits to its server as a linked copy does.
    b->linked = static_cast<std::int16_t>(linked || rec.driverType == kDriverServer);
    return 1;
}

namespace {

// After "Type SHAPEFILE ...": the optional CoordSys clause and the record
// that the open hands to the shapefile conversion, with the current styles.
Flag16 ShapefileTypeClause(TableDefinitionContext* ctx) {
    ShapefileTableSpec* spec = nullptr;
    FreeHandle(&ctx->shapefileRecord);
    if (!AllocHandle(sizeof(ShapefileTableSpec), &ctx->shapefileRecord, &spec)) {
        ReportError(kSevError, kMsgOutOfMemory);
        return 0;
    }
    ShapefileSpecInit(spec);
    if (!TestKeyword(kKwCoordSys)) return 1;
    AdvanceToken();
    std::int16_t type = 0;
    ProjParams params;
    CSysParamsClear(&params);
    DRect bounds{0, 0, 0, 0};
    if (!ParseCoordSysClause(&type, &params, &bounds)) return 0;
    CSysInitWithBounds(&spec->coordSys, type, &params, &bounds);
    spec->coordSysSet = 1;
    return 1;
}

Flag16 DefinitionTypeClause(TableDefinitionContext* ctx, BaseTableRec* b) {
    AdvanceToken();
    char word[32];
    word[0] = '\0';
    if (HaveToken() && (TestKeyword(kWantString) || TestKeyword(kWantName))) {
        const char* text = ValueText(CurrentToken());
        StrCopyBounded(word, text ? text : "", sizeof word);
    }
    if (!word[0]) {
        ReportError(kSevError, kMsgTypeWord);
        return 0;
    }
    // Raster images, grids and web maps are read by their owner.
    const bool wms = StrEqualNoCase(word, "WMS");
    if (wms || StrEqualNoCase(word, "RASTER")) {
        const KestrelHooks* up = KestrelGetHooks();
        if (!up->rasterTypeClause) {
            ReportError(kSevError, kMsgNotAvailable, wms ? "Type WMS" : "Type RASTER");
            return 0;
        }
        AdvanceToken();
        return up->rasterTypeClause(ctx, wms ? 1 : 0);
    }
    TableTypeRec rec;
    std::memset(&rec, 0, sizeof rec);
    std::int16_t linked = 0, wfs = 0;
    Flag16 ok = ParseTableTypeClause(&rec, 0, &linked, &wfs);
    if (ok && rec.noOptions) {
        // A saved query: its Select is in the query file beside the definition, run at the open.
        TableTypeRecFree(&rec);
        ctx->stage = 4;
        return 1;
    }
    if (ok && wfs) {
        // A native table filled from a WFS server: its rows are its own, its
        // mark tells the refresh that it has a server.
        while (ok && TestKeyword(kKwCharset)) ok = ParseCharsetClause(&rec.options.charset);
        rec.driverType = kDriverNative;
        TableDefinitionExtras* extras = ok ? TableDefinitionExtrasFor(b, 1) : nullptr;
        if (extras) extras->wfs = 1;
    }
    // A shapefile's rows are its dBASE file, read through the shapefile driver, never written.
    bool shapefile = ok && rec.foreignDbase;
    if (shapefile) {
        rec.driverType = kDriverShapefile;
        b->readOnly = 255;
    }
    if (ok) ok = ApplyTableType(b, rec, linked);
    if (ok && shapefile) ok = ShapefileTypeClause(ctx);
    TableTypeRecFree(&rec);
    return ok;
}

void FreeColumnArray(ColumnDesc* columns, int count) {
    for (int i = 0; columns && i < count; ++i) {
        if (columns[i].index) {
            IndexColumnKeyFree(columns[i].index);
            std::free(columns[i].index);
            columns[i].index = nullptr;
        }
    }
    ColumnDescsFree(columns, count);
}

}  // namespace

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

namespace {

Flag16 IndexClause(TableDefinitionContext* ctx, ColumnDesc* c) {
    AdvanceToken();
    std::int32_t k = 0;
    if (!ParseIntExpr(&k)) return 0;
    bool unique = false;
    if (TestKeyword(kKwUnique)) {
        AdvanceToken();
        unique = true;
    }
    return TableDefinitionBindIndex(ctx, c, static_cast<int>(k), unique ? 1 : 0);
}

// One "<name> <type> [Index k [Unique]] [ReadOnly] ... ;" line.
Flag16 FieldLine(TableDefinitionContext* ctx, ColumnDesc* c) {
    if (!HaveToken()) {
        ReportExpected(kWantName);
        return 0;
    }
    if (!ParseNameExpr(c->name) || !CheckColumnName(c->name)) return 0;
    ColumnTypeSpec spec{};
    if (!ParseColumnType(&spec)) {
        if (spec.type == 0) ReportExpected(kKwChar);
        return 0;
    }
    c->cell.type = spec.type;
    c->width = spec.width;
    c->decimals = spec.decimals;
    FillSimpleWidth(c);
    if (TestKeyword(kKwIndex) && !IndexClause(ctx, c)) return 0;
    if (TestKeyword(kKwReadOnly)) {
        AdvanceToken();
        c->readOnly = 1;
    }
    // Words a later version may add before the ";" are passed over.
    while (HaveToken() && !TestKeyword(kKwSemicolon)) AdvanceToken();
    if (HaveToken()) AdvanceToken();
    return 1;
}

Flag16 FieldsClause(TableDefinitionContext* ctx, BaseTableRec* b) {
    AdvanceToken();
    if (!TestKeyword(kWantNumber)) {
        ReportExpected(kWantNumber);
        return 0;
    }
    double wanted = 0;
    if (!ValueToDouble(CurrentToken(), &wanted)) return 0;
    AdvanceToken();
    if (wanted < 1 || wanted > kTableMaxColumns || wanted != static_cast<int>(wanted)) {
        char text[32];
        std::snprintf(text, sizeof text, "%g", wanted);
        ReportError(kSevError, kMsgBadFieldCount, text, b->alias);
        return 0;
    }
    int n = static_cast<int>(wanted);
    ColumnDesc* columns = ColumnDescsAlloc(n);
    if (!columns) {
        ReportError(kSevError, kMsgOutOfMemory);
        return 0;
    }
    for (int i = 0; i < n; ++i) {
        if (!FieldLine(ctx, &columns[i])) {
            FreeColumnArray(columns, n);
            return 0;
        }
    }
    // Every line was read: only now does the base record take the columns.
    FreeColumnArray(b->columns, b->columnCount);
    b->columns = columns;
    b->columnCount = n;
    b->file.columnCount = n;
    return 1;
}

}  // namespace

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
    if (!ExpectKeyword(kKwTable)) return 0;
    ctx->stage = 1;
    BaseTableRec* b = ctx->table;
    Flag16 ok = 1;
    while (ok && HaveToken() && !TestKeyword(kKwBegin_metadata)) {
        if (TestKeyword(kKwFile)) {
            ok = FileClause(ctx);
        } else if (TestKeyword(kKwDescription)) {
            ok = ParseDescriptionClause(b);
        } else if (TestKeyword(kKwType)) {
            ok = DefinitionTypeClause(ctx, b);
        } else if (TestKeyword(kKwFields)) {
            ok = FieldsClause(ctx, b);
        } else if (TestKeyword(kKwReadOnly)) {
            AdvanceToken();
            b->readOnly = 255;
        } else {
            AdvanceToken();
        }
    }
    return ok;
}
