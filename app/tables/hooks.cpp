/*
 * Keeps the one table of upward hooks that TablesUp calls through, and in TablesStart copies the
 * values layer's hooks, replaces three entries and sets the copy back, so that the other entries
 * survive.
 */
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

void TablesStart() {
    ValuesHooks values = *ValuesGetHooks();
    values.kindText = ObjectKindText;
    // The lambda bridges the signatures: the hook has three parameters, and ObjectRefValid gets
    // null for its fourth.
    values.refValid = [](BaseTableRec* table, char* text, std::size_t size) {
        return ObjectRefValid(table, text, size, nullptr);
    };
    values.finishRef = ObjectValueFinish;
    ValuesSetHooks(&values);
}
