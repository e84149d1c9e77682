// Spreadsheet tables (Lotus and Excel). The sheet drivers are not built yet:
// their file kinds and options are known, every operation is refused.
#include "core/strings.h"
#include "res/msgids.h"
#include "tables/driverops.h"
#include "tables/tabfile.h"

namespace {

Flag16 LotusTypeClause(const TypeClauseWriter& w, std::string* out) {
    *out = TypeClauseWord(kStrTypeLotus) + TypeClauseSheetOptions(w);
    return 1;
}

Flag16 ExcelTypeClause(const TypeClauseWriter& w, std::string* out) {
    *out = TypeClauseWord(kStrTypeExcel) + TypeClauseSheetOptions(w);
    return 1;
}

void ApplyTypeOptions(BaseTableRec* b, const DriverTypeOptions& o) {
    TableDefinitionExtras* x = TableDefinitionExtrasFor(b, 1);
    if (!x) return;
    x->sheetTitles = static_cast<std::uint8_t>(o.titles != 0);
    x->sheetRange[0] = '\0';
    if (o.rangeName) StrCopyBounded(x->sheetRange, o.rangeName, sizeof x->sheetRange);
}

}  // namespace

const TableDriverOps kLotusDriverOps = {
    .name = "Lotus",
    .flags = kDriverOpsTextBuffers | kDriverOpsStreamed,
    .fileKinds = {20},
    .typeClause = LotusTypeClause,
    .applyTypeOptions = ApplyTypeOptions,
};

const TableDriverOps kExcelDriverOps = {
    .name = "Excel",
    .flags = kDriverOpsTextBuffers,
    .fileKinds = {21},
    .typeClause = ExcelTypeClause,
    .applyTypeOptions = ApplyTypeOptions,
};
