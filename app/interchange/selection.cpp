/*
 * Turns row numbers into selection updates and searches the menus for an item by native id. A
 * range is first gathered into one id set, translated to base table rows for a query, and then
 * applied in a single SelectionUpdate. The menu lookups share one recursive walk that reaches
 * menus only through the interchange hooks, and report nothing found when the needed hooks are not
 * set.
 */
#include "interchange/selection.h"

#include "core/memory.h"
#include "geometry/idset.h"
#include "interchange/hooks.h"
#include "kestrel/cmdinfo.h"
#include "mapwin/mapfnswin.h"
#include "selection/selection.h"
#include "tables/rowfetch.h"
#include "tables/tablerec.h"
#include "values/value.h"

namespace {

constexpr int kMenuDepthMax = 16;

// The walk shared by both lookups; gives the hit's item.
bool MenuWalk(const void* menu, std::int32_t key, AutoMenuItem* hit, bool setInfo, int depth) {
    const InterchangeHooks& hooks = InterchangeGetHooks();
    // The depth limit ends the recursion should a menu contain itself: depths 0 to 16 are walked,
    // 17 gives up.
    if (!menu || !hooks.menuItemCount || !hooks.menuItem || depth > kMenuDepthMax) return false;
    int count = hooks.menuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        AutoMenuItem item{};
        if (!hooks.menuItem(menu, i, &item)) continue;
        bool found = false;
        // An item that opens a submenu is never a hit itself; only the items below it are
        // compared.
        if (item.flags & kMenuItemSubMenu) {
            const void* sub = hooks.menuFind ? hooks.menuFind(item.id) : nullptr;
            found = sub && MenuWalk(sub, key, hit, setInfo, depth + 1);
        } else if (item.nativeId == key) {
            *hit = item;
            found = true;
        }
        if (found) {
            // Each level on the way back writes its own item's value, so the
            // top level's is what stays.
            if (setInfo) {
                // For a hit with value 3 below a top-level item with value 1, slot 8 gets 3 first
                // and then 1.
                SetCommandInfo(8, kValSmallInt, static_cast<int>(item.value));
                SetCommandInfo(0, kValInteger, static_cast<std::int32_t>(0));
            }
            return true;
        }
    }
    return false;
}

}  // namespace

Flag16 SelectionSetRow(TableRec* table, std::int32_t window, std::int32_t row, int mode) {
    return static_cast<Flag16>(SelectionUpdate(table, MapFnsRegistered(window), row, nullptr, mode, 0));
}

Flag16 SelectionSetRowRange(TableRec* table, std::int32_t window, std::int32_t first, std::int32_t last,
                            int select, int all) {
    IdSet set = nullptr;
    if (!table || !IdSetCreate(&set)) return static_cast<Flag16>(select);
    BaseTableRec* base = BaseTableOf(table);
    // Where BaseTableOf gives none, the last of the table's bases stands in.
    if (!base && table->baseCount > 0) base = table->bases[table->baseCount - 1];
    for (std::int32_t row = first; row <= last; ++row) {
        // The selection is kept by base row id, so a query's row is translated; ids of 0 or less
        // are skipped.
        std::int32_t id = table->kind == kTableQuery ? TableBaseRowOf(table, row, base) : row;
        if (id <= 0) continue;
        bool wanted = true;
        if (!all) {
            bool selected = base && SelectionGet()->base == base && SelectionHasRow(table, id);
            // Only a change of state is wanted: with select 1 and rows 2 to 4 where 3 is already
            // selected, the set becomes 2 and 4.
            wanted = select ? !selected : selected;
        }
        if (wanted) IdSetAdd(&set, id);
    }
    SelectionUpdate(table, MapFnsRegistered(window), 0, &set, select, 0);
    FreeHandle(&set);
    return static_cast<Flag16>(select);
}

std::int32_t MenuFindByKey(std::int32_t nativeId, const void* menu, std::int16_t* value) {
    AutoMenuItem hit{};
    if (!MenuWalk(menu, nativeId, &hit, true, 0)) return 0;
    if (value) *value = hit.value;
    return hit.id;
}

const char* MenuFindTextByKey(const void* menu, std::int32_t nativeId) {
    AutoMenuItem hit{};
    if (!MenuWalk(menu, nativeId, &hit, false, 0)) return nullptr;
    return hit.text;
}
