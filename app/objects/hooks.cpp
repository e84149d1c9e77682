/*
 * Routes the engine's questions about the editing target and the program state to callbacks kept
 * in one shared table, answering null or 0, or doing nothing, while a callback is unset; the two
 * selection calls go straight to the selection module.
 */
#include "objects/hooks.h"

#include "selection/selection.h"

namespace {
ObjectsHooks gHooks{};
}

void ObjectsSetHooks(const ObjectsHooks* hooks) {
    gHooks = hooks ? *hooks : ObjectsHooks{};
}

const ObjectsHooks* ObjectsGetHooks() {
    return &gHooks;
}

TableRec* ObjectsTargetTable() {
    return gHooks.targetTable ? gHooks.targetTable() : nullptr;
}

Flag16 ObjectsTargetRows(IdSet* rows) {
    return gHooks.targetRows ? gHooks.targetRows(rows) : 0;
}

void ObjectsTargetClear(TableRec* table) {
    if (gHooks.targetClear) gHooks.targetClear(table);
}

void ObjectsSelectionClear() {
    SelectionClear(nullptr);
}

void ObjectsSelectionAdd(TableRec* table, std::int32_t row) {
    SelectionUpdate(table, nullptr, row, nullptr, 1, 0);
}

Flag16 ObjectsProgramRunning() {
    return gHooks.programRunning ? gHooks.programRunning() : 0;
}
