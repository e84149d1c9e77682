// Table, column and selection functions.
#include "kestrel_lib/fnargs.h"
#include "kestrel_lib/fnfamilies.h"

namespace {

bool IsNumberType(int type) {
    return type == kValDecimal || type == kValInteger || type == kValSmallInt || type == kValFloat;
}

}  // namespace

Flag16 BiTableFns(ValueCell** top, const BuiltinFunctionRec* row) {
    FnCall call(top, row);
    const ValueCell* table = call.Arg(1);
    if (!ValueIsStringFamily(table->type) && !IsNumberType(table->type)) return FnBadArg(call, 1);
    // The open-table registry is not built yet.
    return FnNotAvailable(call);
}

Flag16 BiSelectionInfo(ValueCell** top, const BuiltinFunctionRec* row) {
    FnCall call(top, row);
    std::int16_t attr = 0;
    if (!FnArgSmallInt(call, 1, &attr)) return 0;
    if (attr < 1 || attr > 3) return FnOutOfRange(call, 1);
    return FnNotAvailable(call);
}
