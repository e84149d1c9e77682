#include "tables/hooks.h"

#include "core/memory.h"
#include "tables/opentables.h"
#include "tables/rowfetch.h"
#include "values/hooks.h"
#include "values/value.h"

namespace {
TablesHooks gHooks{};
ORV_HOOK_TABLE(TablesHooks, gHooks, kTablesHookSlots);
}  // namespace

void TablesSetHooks(const TablesHooks* hooks) {
    gHooks = hooks ? *hooks : TablesHooks{};
}

const TablesHooks* TablesGetHooks() {
    return &gHooks;
}

Flag16 TablesEvaluate(MemHandle code, ValueCell* result) {
    return gHooks.evaluate ? gHooks.evaluate(code, result) : 0;
}

Flag16 TablesExprCodeEqual(MemHandle a, MemHandle b) {
    return gHooks.codeEqual ? gHooks.codeEqual(a, b) : 0;
}

Flag16 TablesExprIsColumnRef(MemHandle code, BaseTableRec** table, int* column) {
    return gHooks.isColumnRef ? gHooks.isColumnRef(code, table, column) : 0;
}

Flag16 TablesExprRefersToTable(MemHandle code, BaseTableRec* table) {
    return gHooks.refersToTable ? gHooks.refersToTable(code, table) : 0;
}

Flag16 TablesExprToText(MemHandle code, int* type, int* width, char* buffer, std::size_t size) {
    if (gHooks.toText) return gHooks.toText(code, type, width, buffer, size);
    if (buffer && size) buffer[0] = '\0';
    return 0;
}

void TablesFreeExprCode(MemHandle* code) {
    if (gHooks.freeCode) {
        gHooks.freeCode(code);
    } else if (code && *code) {
        FreeHandle(code);
    }
}

void TablesStart() {
    ValuesHooks values = *ValuesGetHooks();
    values.kindText = ObjectKindText;
    values.refValid = [](BaseTableRec* table, char* text, std::size_t size) {
        return ObjectRefValid(table, text, size, nullptr);
    };
    values.finishRef = ObjectValueFinish;
    ValuesSetHooks(&values);
}
