// Pack Table: the table rewritten with the columns it has, which leaves its
// deleted rows behind; the map file packed in place.
#include "tables/tablepack.h"

#include <string>
#include <vector>

#include "core/errors.h"
#include "res/msgids.h"
#include "tables/mappart.h"
#include "tables/savecopy.h"
#include "tables/tabledriver.h"
#include "tables/tablerec.h"

namespace {

// Only a table over a native or dBASE file of its own can be rewritten.
bool PackableData(const TableRec* t) {
    if (t->kind != kTableBase || t->baseCount != 1 || !t->bases[0]) return false;
    const int driver = t->bases[0]->file.driverType;
    return driver == kDriverNative || driver == kDriverDbase;
}

}  // namespace

Flag16 TableRebuildData(const char* alias, const PackRequest* request) {
    TableRec* t = request ? request->table : nullptr;
    if (!t || !alias) return 0;
    BaseTableRec* b = t->bases[0];
    if (!b || b->definition <= 0 || !PackableData(t) || b->columnCount < 1) {
        ReportError(kSevError, kMsgCannotChange, alias);
        return 0;
    }
    // The same columns, each from itself.
    std::vector<RestructureColumn> same;
    RestructureKeptColumns(b, &same);
    return TableRestructure(alias, same.data(), b->columnCount);
}

Flag16 PackTable(const PackRequest* request) {
    TableRec* t = request ? request->table : nullptr;
    if (!t || t->baseCount < 1 || !t->bases[0]) return 0;
    BaseTableRec* b = t->bases[0];
    if (b->edit) {
        ReportError(kSevError, kMsgIndexPendingEdit, t->alias);
        return 0;
    }
    if (t->readOnlyBits || t->readOnlyTable || b->readOnly) {
        ReportError(kSevError, kMsgReadOnly);
        return 0;
    }
    // Rewriting the rows rewrites their objects too.
    if (request->data) {
        std::string alias = t->alias;
        return TableRebuildData(alias.c_str(), request);
    }
    if (!request->objects) return 1;
    return MapPartPack(&b->mapPart);
}
