// The registry of table drivers by driver type, and the list of built-in
// drivers. A new driver fills its table in its own file and adds one line to
// kBuiltIn.
#include "tables/driverops.h"

#include "tables/tablerec.h"

namespace {

struct BuiltIn {
    int type;
    const TableDriverOps* ops;
};

constexpr BuiltIn kBuiltIn[] = {
    {kDriverNone, &kNoDriverOps},
    {kDriverDbase, &kDbaseDriverOps},
    {kDriverLotus, &kLotusDriverOps},
    {kDriverText, &kTextDriverOps},
    {kDriverExcel, &kExcelDriverOps},
    {kDriverNative, &kNativeDriverOps},
    {kDriverNoRows, &kNoRowsDriverOps},
    {kDriverAccess, &kAccessDriverOps},
    {kDriverQuery, &kQueryDriverOps},
    {kDriverServer, &kServerDriverOps},
    {kDriverMemory, &kMemoryDriverOps},
    {kDriverCsvCreate, &kCsvCreateDriverOps},
    {kDriverShapefile, &kShapefileDriverOps},
};

// Made at compile time (addresses of the drivers' tables are constants), so
// that it is there before any static initialiser runs and a lookup is a load.
struct Registry {
    const TableDriverOps* ops[kDriverTypeLimit] = {};
};

constexpr Registry BuiltInRegistry() {
    Registry r{};
    for (const BuiltIn& b : kBuiltIn) r.ops[b.type] = b.ops;
    return r;
}

constinit Registry gRegistry = BuiltInRegistry();

}  // namespace

Flag16 TableDriverRegister(int type, const TableDriverOps* ops) {
    if (type < 0 || type >= kDriverTypeLimit) return 0;
    gRegistry.ops[type] = ops;
    return 1;
}

const TableDriverOps& TableDriverOpsOf(int type) {
    // A type without a registered driver: every operation is refused.
    static const TableDriverOps kUnknown = {.name = "unknown"};
    const TableDriverOps* ops = TableDriverOpsFor(type);
    return ops ? *ops : kUnknown;
}

void DriverApplyTypeOptions(BaseTableRec* b, int type, const DriverTypeOptions& o) {
    if (const auto apply = TableDriverOpsOf(type).applyTypeOptions)
        apply(b, o);
    else
        b->file.block.dbf.charset = o.charset;
}

const TableDriverOps* TableDriverOpsFor(int type) {
    if (type < 0 || type >= kDriverTypeLimit) return nullptr;
    return gRegistry.ops[type];
}

Flag16 DriverReadDefinition(int type, TableDefinitionContext* definition) {
    const auto read = TableDriverOpsOf(type).readDefinition;
    return read ? read(definition) : 0;
}

Flag16 DriverOpenSavedQuery(const char* definitionPath, const char* alias) {
    const auto open = TableDriverOpsOf(kDriverQuery).openSavedQuery;
    return open ? open(definitionPath, alias) : 0;
}

Flag16 DriverRefreshRows(TableRec* view) {
    const auto refresh = TableDriverOpsOf(kDriverQuery).refreshRows;
    return refresh ? refresh(view) : 1;
}

void DriverReleaseTable(TableRec* table) {
    if (const auto release = TableDriverOpsOf(kDriverQuery).releaseTable) release(table);
}

Flag16 DriverCommitLinked(BaseTableRec* table, int mode) {
    const auto commit = TableDriverOpsOf(kDriverServer).commit;
    return commit ? commit(table, mode) : 1;
}

void DriverRowAppended(BaseFileRec* f, std::int32_t row) {
    f->rowCount = row;
    f->currentRow = row;
}

Flag16 DriverOpsNothing(BaseFileRec*, ColumnDesc*) {
    return 1;
}

Flag16 DriverOpsOpenNothing(BaseFileRec*, int, std::uint32_t*) {
    return 1;
}
