// Spreadsheet tables: Lotus worksheets and Excel workbooks, read only.
#include "core/strings.h"
#include "res/msgids.h"
#include "tables/driverops.h"
#include "tables/tabfile.h"
#include "tables/tablerec.h"
#include "tables/wks.h"
#include "tables/xls.h"

namespace {

Flag16 LotusReadStructure(BaseFileRec* f, const char*, ColumnDesc** columns) {
    return WksOpenStructure(f, columns);
}

// The third parameter is ignored: whatever the caller keeps in its change marker stays as it was.
// ExcelOpen does the same.
Flag16 LotusOpen(BaseFileRec* f, int access, std::uint32_t*) {
    return WksDriverOpen(f, access);
}

Flag16 LotusReadRow(BaseFileRec* f, ColumnDesc* columns, std::int32_t row) {
    return WksReadRow(f, row, columns);
}

Flag16 ExcelReadStructure(BaseFileRec* f, const char*, ColumnDesc** columns) {
    return XlsOpenStructure(f, columns);
}

Flag16 ExcelOpen(BaseFileRec* f, int access, std::uint32_t*) {
    return XlsDriverOpen(f, access);
}

Flag16 ExcelReadRow(BaseFileRec* f, ColumnDesc* columns, std::int32_t row) {
    return XlsReadRow(f, row, columns);
}

Flag16 LotusTypeClause(const TypeClauseWriter& w, std::string* out) {
    *out = TypeClauseWord(kStrTypeLotus) + TypeClauseSheetOptions(w);
    return 1;
}

Flag16 ExcelTypeClause(const TypeClauseWriter& w, std::string* out) {
    *out = TypeClauseWord(kStrTypeExcel) + TypeClauseSheetOptions(w);
    return 1;
}

// Stores the sheet options twice: in the definition extras, and in the driver block of the table's
// file. Without extras it returns before touching either, so the two do not drift apart.
void SheetApplyTypeOptions(BaseTableRec* b, const DriverTypeOptions& o) {
    TableDefinitionExtras* x = TableDefinitionExtrasFor(b, 1);
    if (!x) return;
    x->sheetTitles = static_cast<std::uint8_t>(o.titles != 0);
    // The range is emptied first, so options without a range name also remove one set earlier.
    x->sheetRange[0] = '\0';
    if (o.rangeName) StrCopyBounded(x->sheetRange, o.rangeName, sizeof x->sheetRange);
    b->file.block.sheet.titles = x->sheetTitles;
    // This option goes to the driver block only; the extras get no copy of it here.
    b->file.block.sheet.interactive = static_cast<std::uint8_t>(o.interactive != 0);
    // The block's range is copied from the extras rather than from the options, so a name cut to
    // fit there is cut here too, and a missing name arrives as an empty text.
    StrCopyBounded(b->file.block.sheet.range, x->sheetRange, sizeof b->file.block.sheet.range);
}

}  // namespace

// With no append, write or delete entry, the table offers only reading; there is no initBlock
// either, so the sheet fields set in this file come from SheetApplyTypeOptions.
const TableDriverOps kLotusDriverOps = {
    .name = "Lotus",
    .flags = kDriverOpsTextBuffers | kDriverOpsRegistered,
    .fileKinds = {20},
    .openStructure = WksCheckStructure,
    .readStructure = LotusReadStructure,
    .open = LotusOpen,
    .close = WksDriverClose,
    .free = WksDriverFree,
    .readRow = LotusReadRow,
    .typeClause = LotusTypeClause,
    .applyTypeOptions = SheetApplyTypeOptions,
};

const TableDriverOps kExcelDriverOps = {
    .name = "Excel",
    .flags = kDriverOpsTextBuffers | kDriverOpsRegistered,
    .fileKinds = {21},
    .openStructure = XlsCheckStructure,
    .readStructure = ExcelReadStructure,
    .open = ExcelOpen,
    .close = XlsDriverClose,
    .free = XlsDriverFree,
    .readRow = ExcelReadRow,
    .typeClause = ExcelTypeClause,
    .applyTypeOptions = SheetApplyTypeOptions,
};
