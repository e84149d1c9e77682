// The editing target's state.
#include "tables/edittarget.h"

#include "core/basics.h"
#include "core/memory.h"
#include "geometry/stylerec.h"
#include "tables/hooks.h"
#include "tables/observe.h"
#include "tables/tablerec.h"

namespace {

// A null base means that no target is set. The target owns the id set, which Forget frees, and
// count is kept by hand beside it, so code that adds or removes ids must adjust count as well.
struct Target {
    BaseTableRec* base = nullptr;
    TableRec* owner = nullptr;
    IdSet ids = nullptr;
    std::int32_t count = 0;
};

Target gTarget;

void Forget() {
    gTarget.base = nullptr;
    gTarget.owner = nullptr;
    gTarget.count = 0;
    if (gTarget.ids) FreeHandle(&gTarget.ids);
    gTarget.ids = nullptr;
}

}  // namespace

bool TargetIsSet() {
    return gTarget.base != nullptr;
}

BaseTableRec* TargetTable() {
    return gTarget.base;
}

TableRec* TargetOwnerTable() {
    return gTarget.owner;
}

IdSet* TargetObjectList() {
    return gTarget.base ? &gTarget.ids : nullptr;
}

std::int32_t TargetRowCount() {
    return gTarget.count;
}

bool TargetHasRow(TableRec* table, std::int32_t row) {
    if (!gTarget.base || !table || table->baseCount < 1) return false;
    int number = table->objectBase;
    // objectBase counts from 1, and 0 or less picks the last base table. With three base tables, 2
    // gives index 1 and 0 gives index 2, while 5 gives index 4 and is refused below.
    int index = number > 0 ? number - 1 : table->baseCount - 1;
    if (index < 0 || index >= table->baseCount || index >= kMaxBaseTables) return false;
    if (table->bases[index] != gTarget.base) return false;
    return IdSetContains(&gTarget.ids, row) != 0;
}

Flag16 TargetAddRows(BaseTableRec* base, const IdSet* ids) {
    if (!gTarget.base && base && ids) {
        IdSet fresh = nullptr;
        // The set is created before any field changes, so a failure leaves no half-set target. An
        // empty id list still makes the table the target, with a count of 0.
        if (!IdSetCreate(&fresh)) return 0;
        gTarget.base = base;
        gTarget.owner = base->owner;
        gTarget.ids = fresh;
        gTarget.count = 0;
    }
    // Rows of another table are ignored, yet the result is 1; 0 is returned only when a set cannot
    // be created or extended.
    if (!base || base != gTarget.base || !ids) return 1;
    IdSetIter it{};
    for (std::int32_t id = IdSetNext(ids, 1, &it); id > 0; id = IdSetNext(ids, 0, &it)) {
        // Skipping ids already present keeps count equal to the rows held: adding 5 and 8 to a
        // target of 3 and 5 gives 3 rows, not 4. If an add fails, the ids added before it stay.
        if (IdSetContains(&gTarget.ids, id)) continue;
        if (!IdSetAdd(&gTarget.ids, id)) return 0;
        ++gTarget.count;
    }
    return 1;
}

void TargetRemoveRows(BaseTableRec* base, const IdSet* ids) {
    if (!gTarget.base || !gTarget.ids || !ids || base != gTarget.base) return;
    IdSetIter it{};
    for (std::int32_t id = IdSetNext(ids, 1, &it); id > 0; id = IdSetNext(ids, 0, &it)) {
        if (!IdSetContains(&gTarget.ids, id)) continue;
        // Taking out the last row drops the whole target. It is cleared before the observers are
        // told, so they find none set, and the loop must end here because the set is gone.
        if (gTarget.count <= 1) {
            Forget();
            TableTell(&TableObserverOps::targetChanged, 4);
            return;
        }
        IdSetRemove(&gTarget.ids, id);
        --gTarget.count;
    }
}

void TargetClearForTable(BaseTableRec* base) {
    if (!gTarget.base || !gTarget.ids || base != gTarget.base) return;
    // The observers receive the owner and the id set, so they must be told before Forget frees the
    // set.
    TableTell(&TableObserverOps::targetRowsChanged, gTarget.owner, &gTarget.ids);
    Forget();
}

void TargetClear() {
    Forget();
}

Flag16 TargetCountCheck(int allowMany, std::int32_t* count) {
    std::int32_t n = gTarget.base ? gTarget.count : 0;
    if (count) *count = n;
    // The count is handed out even when the check fails: with 5 rows and allowMany 0, count
    // becomes 5 and the result 0. No rows give 0 in either mode.
    return n >= 1 && (allowMany || n <= 1) ? 1 : 0;
}

namespace {
TargetDrawStyles gDrawStyles{};
constexpr int kPrefsStyles = 4;
constexpr int kTargetPenOffset = 24;
constexpr int kTargetBrushOffset = 30;
constexpr int kTargetColourBrushOffset = 330;
}  // namespace

void LoadDefaultStyles(TargetDrawStyles* styles) {
    unsigned char pen[6] = {}, brush[8] = {}, colour[8] = {};
    PrefsGet(pen, kPrefsStyles, kTargetPenOffset, sizeof pen);
    PrefsGet(brush, kPrefsStyles, kTargetBrushOffset, sizeof brush);
    PrefsGet(colour, kPrefsStyles, kTargetColourBrushOffset, sizeof colour);
    UnpackPenRecord(pen, &styles->pen);
    // The border does not come from the preferences; it is fixed here. Of the third record only
    // the foreground colour is used.
    styles->border = PenStyle{};
    styles->border.width = 0;
    styles->border.pattern = 1;
    UnpackBrushRecord(brush, &styles->brush);
    BrushStyle c{};
    UnpackBrushRecord(colour, &c);
    styles->colour = c.foreColour;
}

const TargetDrawStyles* TargetCurrentDrawStyles() {
    return &gDrawStyles;
}

void TargetTakenFromSelection() {
    // Call this once the rows are in the target: with none set it does nothing. The selection is
    // emptied and the styles loaded before the observers hear, so what they redraw uses the new
    // state.
    if (!gTarget.base) return;
    if (TablesUp().selectionClear) TablesUp().selectionClear();
    LoadDefaultStyles(&gDrawStyles);
    TableTell(&TableObserverOps::targetRowsChanged, gTarget.owner, &gTarget.ids);
}
