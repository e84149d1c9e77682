// One label edit spread over the selected labels, and the labels of changed
// rows built again with their edits kept.
#include <climits>
#include <vector>

#include "geometry/idset.h"
#include "geometry/objattr.h"
#include "geometry/stylemerge.h"
#include "mapwin/labeledit.h"
#include "mapwin/labellists.h"
#include "mapwin/labelstate.h"
#include "mapwin/maplayer.h"
#include "mapwin/maplists.h"
#include "mapwin/maprec.h"
#include "mapwin/mapview.h"

namespace {

bool Edited(const MapLabelEntry* e) {
    return (e->flags & ~kLabelEntrySelected) != 0;
}

// An empty area that any union replaces.
IntRect NoArea() {
    return IntRect{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
}

void Repaint(PwlWindow* window, MapLabelState* m, const IntRect& area) {
    if (!window || area.x1 > area.x2 || area.y1 > area.y2) return;
    const int reach = MapLabelSelectedReach();
    IntRect r{area.x1 - reach, area.y1 - reach, area.x2 + reach, area.y2 + reach};
    MapLabelInvalidateRect(window, m, &r, 0);
}

// The placed label of a row taken away and built again from the row's data;
// an edited label keeps its edits. Returns whether a label was rebuilt.
bool RebuildRow(PwlWindow* window, MapLabelState* m, LayerRec* layer, std::int32_t row) {
    LabelState* s = layer->labelState;
    MapLabelEntry* e = nullptr;
    if (!MapLabelFindRow(m, row, s, kLabelListScreen, &e)) MapLabelFindRow(m, row, s, kLabelListKept, &e);
    if (!e) return false;
    MapLabelList* list = e->owner;
    const bool edited = Edited(e);
    LabelEditRec r;
    ObjHeaderClear(&r, row);
    // The edits survive the rebuild unchanged, so their saved state stays.
    const std::uint32_t saved = s->status & kLabelStEditsSaved;
    if (edited) {
        LabelEntryToEditRec(e, layer, &r);
        LabelStateMarkEdited(s, e->table, row, 0);
    }
    r.table = e->table;
    r.layer = layer;
    r.valid = 1;
    r.present |= kLabelEdRefresh;
    const bool rebuild = edited || list == &m->screen;
    IntRect area = NoArea();
    if (rebuild) MapLabelEntryExtent(m, MapLabelEntryObject(e), &area, 1);
    if (e->flags & kLabelEntrySelected) {
        if (--m->selected <= 0) {
            m->selected = 0;
            MapLabelClearHolder(m);
        }
    }
    // An unedited kept label is only a cache for reuse: with the row changed it is stale.
    MapLabelListUnlink(list, e);
    MapLabelEntryFree(e);
    if (rebuild) MapLabelCreateFromRecord(m, layer, &r, &area, edited ? 0 : 1);
    LabelEditRelease(&r);
    if (edited) s->status = (s->status & ~kLabelStEditsSaved) | saved;
    Repaint(window, m, area);
    return rebuild;
}

}  // namespace

Flag16 LabelApplyEdit(PwlWindow* window, MapLabelState* m, const LayerTableRef* lt, LabelEditRec* r,
                      std::uint32_t styleFlags) {
    if (!r) return 0;
    if (!m || !r->valid) {
        LabelEditRelease(r);
        return 0;
    }
    if (lt && lt->layer) {
        // Without a row the record would be taken for the whole layer's settings.
        if (r->row == 0) {
            LabelEditRelease(r);
            return 0;
        }
        if (!r->table) r->table = lt->table;
        r->layer = lt->layer;
        return LabelEditObject(window, lt->layer, r, m, 1);
    }
    // Applying moves labels between the lists, so the selected ones are gathered first.
    struct Target {
        LayerRec* layer;
        TableRec* table;
        std::int32_t row;
        FontStyle font;
        PenStyle pen;
    };
    std::vector<Target> targets;
    MapLabelEntry* cursor = nullptr;
    MapObject* label = nullptr;
    LayerTableRef ref{};
    while (MapLabelNextSelected(m, 0, 0, &label, &ref, &cursor, nullptr, 0)) {
        Target t{ref.layer, ref.table, MapLabelEntryRow(cursor), FontStyle{}, label->pen};
        GetObjectAttribute(label, kAttrTextFont, &t.font);
        targets.push_back(t);
    }
    const bool merge = targets.size() > 1;
    Flag16 ok = targets.empty() ? 0 : 1;
    for (const Target& t : targets) {
        LabelEditRec one = *r;
        one.text = nullptr;
        one.expr = nullptr;
        one.row = t.row;
        one.table = t.table;
        one.layer = t.layer;
        if ((r->present & kLabelEdText) && r->text &&
            !LabelEditSetText(&one, static_cast<const char*>(r->text))) {
            ok = 0;
            continue;
        }
        if (merge && (r->present & kLabelEdFont)) {
            // Only the chosen attributes; a label they leave as it was is not marked edited.
            one.font = t.font;
            if (!FontMergeAttrs(&one.font, &r->font, styleFlags)) one.present &= ~kLabelEdFont;
        }
        if (merge && (r->present & kLabelEdPen)) {
            one.pen = t.pen;
            if (!PenMergeAttrs(&one.pen, &r->pen, styleFlags)) one.present &= ~kLabelEdPen;
        }
        if (!t.layer || !LabelEditObject(window, t.layer, &one, m, 1)) ok = 0;
    }
    LabelEditRelease(r);
    return ok;
}

Flag16 MapLabelRowsChanged(MapWinRec* map, TableRec* table, std::int32_t row, const MemHandle* rowSet) {
    PwlWindow* window = map ? map->window : nullptr;
    auto* m = map ? static_cast<MapLabelState*>(map->labelState) : nullptr;
    if (!m || !table) return 0;
    const bool whole = row <= 0 && !(rowSet && *rowSet);
    for (LayerRec* l = map->content->layers.first; l; l = l->next) {
        LabelState* s = l->labelState;
        if (!s || !LayerMatchesTable(map, l, table, 0)) continue;
        if (!LayerLabelGetAuto(l) && !LayerHasEditedLabels(l)) continue;
        if (!whole) {
            if (row > 0) {
                RebuildRow(window, m, l, row);
            } else {
                IdSetIter it{};
                for (std::int32_t id = IdSetNext(rowSet, 1, &it); id > 0; id = IdSetNext(rowSet, 0, &it))
                    RebuildRow(window, m, l, id);
            }
            continue;
        }
        // Every row changed: the edited labels are built again with their edits,
        // the others are placed afresh by the next pass.
        std::vector<std::int32_t> rows;
        MapLabelList* lists[2] = {&m->screen, &m->kept};
        for (MapLabelList* list : lists)
            for (MapLabelEntry* e = list->first; e; e = e->next)
                if (e->state == s && Edited(e)) rows.push_back(MapLabelEntryRow(e));
        for (std::int32_t id : rows) RebuildRow(nullptr, m, l, id);
        MapLabelReapplyState(m, s, nullptr);
        if (window) {
            IntRect c{};
            MapWinClientRect(window, &c);
            MapLabelInvalidateRect(window, m, &c, 0);
        }
    }
    return 1;
}
