// Query tables: their rows come from the query engine, not from a data file.
#include "res/msgids.h"
#include "tables/driverops.h"
#include "tables/tabfile.h"

namespace {

Flag16 QueryTypeClause(const TypeClauseWriter&, std::string* out) {
    *out = TypeClauseWord(kStrTypeQuery);
    return 1;
}

}  // namespace

const TableDriverOps kQueryDriverOps = {
    .name = "query",
    .flags = kDriverOpsQueryDefinition,
    .fileKinds = {67},
    .create = DriverOpsNothing,
    .typeClause = QueryTypeClause,
};
