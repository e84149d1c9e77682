// Object values of table rows: a reference to a row's object becomes a copy
// of the object when the value is used.
#include <cstring>

#include "core/errors.h"
#include "res/msgids.h"
#include "tables/opentables.h"
#include "values/value.h"

Flag16 ObjectValueFromRow(BaseTableRec* table, const MapObject* object, ValueCell* cell) {
    int csys = 0;
    if (!object)
        object = BaseCurrentObject(table, &csys);
    else
        BaseCurrentObject(table, &csys);
    if (!MakeObjectValue(object, csys, cell)) {
        ReportError(kSevError, kMsgNoMemoryForOperation);
        return 0;
    }
    return 1;
}

Flag16 ObjectValueFinish(ValueCell* cell) {
    if (cell->type != kValObjectRef) return 1;
    auto* base = static_cast<BaseTableRec*>(cell->ptr);
    std::memset(cell, 0, sizeof *cell);
    cell->type = kValObject;
    if (!base) return 1;
    int csys = 0;
    const MapObject* object = BaseCurrentObject(base, &csys);
    if (!object) {
        cell->extra = csys & 0xff;
        return 1;
    }
    return ObjectValueFromRow(base, object, cell);
}
