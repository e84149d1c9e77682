/*
 * Keeps the one list of table observers and lets an observer leave while an event is being told.
 * TableTell walks the list by index through TableObserverAt, with a TableObserverTelling alive to
 * count the nested events. While that count is above zero a leaving entry is only blanked, and the
 * end of the outermost event removes the blanks.
 */
#include "tables/observe.h"

#include <algorithm>
#include <vector>

namespace {

std::vector<TableObserverEntry> gTableObservers;
int gTableTelling = 0;  // events being told now (they may nest)

bool SameObserver(const TableObserverEntry& e, const TableObserverOps* ops, void* ctx) {
    return e.ops == ops && e.ctx == ctx;
}

}  // namespace

// Null ops are refused because a null marks a blanked entry.
Flag16 TableObserve(const TableObserverOps* ops, void* ctx) {
    if (!ops) return 0;
    for (const TableObserverEntry& e : gTableObservers)
        if (SameObserver(e, ops, ctx)) return 1;
    gTableObservers.push_back({ops, ctx});
    return 1;
}

void TableUnobserve(const TableObserverOps* ops, void* ctx) {
    for (TableObserverEntry& e : gTableObservers) {
        if (!SameObserver(e, ops, ctx)) continue;
        // While an event is told the entry only empties, so that the walk keeps its place.
        if (gTableTelling > 0) {
            e = TableObserverEntry{};
        } else {
            gTableObservers.erase(gTableObservers.begin() + (&e - gTableObservers.data()));
        }
        return;
    }
}

// Copies the entry out, since an observer may register another during the event and the vector may
// then move its storage.
Flag16 TableObserverAt(std::size_t index, TableObserverEntry* out) {
    if (index >= gTableObservers.size()) return 0;
    *out = gTableObservers[index];
    return 1;
}

TableObserverTelling::TableObserverTelling() {
    ++gTableTelling;
}

TableObserverTelling::~TableObserverTelling() {
    // With two nested events the inner end takes the count from 2 to 1 and returns; the outer end
    // reaches 0 and erases.
    if (--gTableTelling > 0) return;
    gTableObservers.erase(std::remove_if(gTableObservers.begin(), gTableObservers.end(),
                                         [](const TableObserverEntry& e) { return e.ops == nullptr; }),
                          gTableObservers.end());
}
