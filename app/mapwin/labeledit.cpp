// Label edits: layer settings and single labels changed through one record,
// edited labels kept, drawn, discarded and written back; label queries.
#include "mapwin/labeledit.h"

#include <cmath>
#include <cstring>

#include "coordsys/xform.h"
#include "core/errors.h"
#include "core/memory.h"
#include "core/messages.h"
#include "geometry/idset.h"
#include "geometry/objattr.h"
#include "geometry/spatial.h"
#include "mapwin/labellists.h"
#include "mapwin/labelpass.h"
#include "mapwin/labelplace.h"
#include "mapwin/labelstate.h"
#include "mapwin/maplayer.h"
#include "mapwin/maprec.h"
#include "res/msgids.h"
#include "tables/rowfetch.h"
#include "tables/searchcursor.h"
#include "tables/tablerec.h"

namespace {

// Entry edit bits.
enum : std::uint16_t {
    // These bits share an entry's 16-bit flags word with kLabelEntrySelected and
    // kLabelEntryHidden, so a new one must clash with neither. A set bit means the label holds its
    // own value for that property; LayerLabelInfo and LabelEntryToEditRec translate the bits back
    // to the record's kLabelEd bits.
    kEdPosition = 1 << 1,
    kEdFont = 1 << 2,
    kEdPen = 1 << 3,
    kEdText = 1 << 4,
    kEdAngle = 1 << 5,
    kEdLabelPoint = 1 << 6,
    kEdLineKind = 1 << 7,
    kEdOffset = 1 << 8,
    kEdParallel = 1 << 9,
    kEdCallout = 1 << 10,
};

// The transform set on the map's label state for the current pass or row wins over the owner
// layer's own. The result is null when neither exists, so test it before converting points.
const CoordTransform* TransformOf(MapLabelState* m, const LabelState* s) {
    if (m && m->transform) return m->transform;
    return s && s->owner ? &s->owner->mapTransform : nullptr;
}

// Keeps the table's set of edited rows in step with the entries, and the saved flag with the set.
// Taking out the last row turns the flag on, and any other change turns it off: with rows 5 and 9
// in the set, removing 5 leaves the edits unsaved, then removing 9 empties the set and marks them
// saved.
void MarkEdited(LabelState* s, TableRec* table, std::int32_t row, bool add) {
    LabelTableEntry* te = LabelStateFindEntry(s, table, 1);
    if (!te) return;
    // The set is made on first use, because most of the calls below need one to work on.
    if (!te->editedRows) IdSetCreate(&te->editedRows);
    if (add)
        IdSetAdd(&te->editedRows, row);
    else
        IdSetRemove(&te->editedRows, row);
    if (!add && IdSetCount(&te->editedRows) == 0)
        s->status |= kLabelStEditsSaved;
    else
        s->status &= ~kLabelStEditsSaved;
}

// The record's properties onto the label object; with mark the entry's bits are set.
bool ApplyProps(MapLabelEntry* e, MapObject* o, const LabelEditRec* r, int mark, bool* needCallout) {
    bool changed = false;
    // With mark 0 the values come from a layer-wide change, so a property whose bit the label
    // already has is skipped: a label given its own font keeps it when the layer's font changes.
    // With mark set the value is applied regardless and the bit records it.
    auto take = [&](std::uint32_t present, std::uint16_t bit, int attr, const void* value) {
        if (!(r->present & present)) return;
        if (!mark && (e->flags & bit)) return;
        SetObjectAttribute(o, attr, value);
        if (mark) e->flags |= bit;
        changed = true;
    };
    take(kLabelEdPosition, kEdPosition, kAttrTextPlacement, &r->position);
    // The font goes in with angle 0 from a copy, so the caller's record stays as it was; a
    // rotation travels separately under kLabelEdAngle.
    FontStyle font = r->font;
    font.angle = 0;
    take(kLabelEdFont, kEdFont, kAttrTextFont, &font);
    take(kLabelEdPen, kEdPen, kAttrPen, &r->pen);
    take(kLabelEdLineKind, kEdLineKind, kAttrTextLabelLine, &r->lineKind);
    take(kLabelEdOffset, kEdOffset, kAttrTextLabelOffset, &r->offset);
    // Text, angle, label point and callout point do not go through take: when present they are
    // applied and their bits set whatever mark is.
    if ((r->present & kLabelEdText) && r->text) {
        SetObjectAttribute(o, kAttrTextString, static_cast<const char*>(r->text));
        e->flags |= kEdText;
        changed = true;
    }
    if (r->present & kLabelEdAngle) {
        SetObjectAttribute(o, kAttrTextAngle, &r->angle);
        // A fixed angle and following the line exclude each other, so setting one bit drops the
        // other; the parallel branch below does the reverse.
        e->flags = static_cast<std::uint16_t>((e->flags | kEdAngle) & ~kEdParallel);
        changed = true;
    }
    IntPoint oldLabel{}, oldCallout{};
    GetObjectAttribute(o, kAttrTextAnchor, &oldLabel);
    GetObjectAttribute(o, kAttrTextLineEnd, &oldCallout);
    bool pointsChanged = false;
    if (r->present & kLabelEdLabelPoint) {
        SetObjectAttribute(o, kAttrTextAnchor, &r->labelPoint);
        e->flags |= kEdLabelPoint;
        // Without a label line the line end has nothing to point at, so it moves along with the
        // label point.
        if ((r->present & kLabelEdAngleFromSegment) && !ObjTextHasLabelLine(o))
            SetObjectAttribute(o, kAttrTextLineEnd, &r->labelPoint);
        IntPoint callout{};
        GetObjectAttribute(o, kAttrTextLineEnd, &callout);
        // A label without a line may now be away from what it labels. Unless its line kind was set
        // on the label itself, the caller is asked to check, once the label is laid out, whether
        // it needs a line. The line end compared here is the one from before the record's own
        // callout point is applied below.
        if (!ObjTextHasLabelLine(o) && !(e->flags & kEdLineKind) &&
            (!(r->present & kLabelEdCallout) || callout.x != r->labelPoint.x || callout.y != r->labelPoint.y))
            *needCallout = true;
        pointsChanged = true;
        changed = true;
    }
    // Taken up for a single label's edit only: a layer-wide change reaches this method with mark 0
    // and leaves the label's angle alone here.
    if (mark && (r->present & kLabelEdParallel)) {
        e->flags = static_cast<std::uint16_t>((e->flags | kEdParallel) & ~kEdAngle);
        if (r->parallel == 0) SetObjectAttribute(o, kAttrTextAngle, &r->angle);
        changed = true;
    }
    if (r->present & kLabelEdCallout) {
        SetObjectAttribute(o, kAttrTextLineEnd, &r->calloutPoint);
        e->flags |= kEdCallout;
        pointsChanged = true;
        changed = true;
    }
    (void)oldLabel;
    (void)oldCallout;
    (void)pointsChanged;
    return changed;
}

// Searches the screen and kept lists by address. An entry of the frame list gives null, which is
// how LabelObjectPlacement comes to refuse it.
MapLabelList* ListHolding(MapLabelState* m, const MapLabelEntry* e) {
    MapLabelList* lists[2] = {&m->screen, &m->kept};
    for (MapLabelList* l : lists)
        for (MapLabelEntry* p = l->first; p; p = p->next)
            if (p == e) return l;
    return nullptr;
}

// The record onto one entry; the change of its edited state (+1, -1, 0).
int EntryApplyEdit(MapLabelState* m, MapLabelEntry* e, LabelEditRec* r) {
    // Read before ApplyProps sets any bits, since the return value is the difference between the
    // edited state before and after.
    bool wasEdited = MapLabelEntryIsEdited(e);
    MapObject* o = MapLabelEntryObject(e);
    bool needCallout = false;
    bool changed = ApplyProps(e, o, r, 1, &needCallout);
    if (r->present & kLabelEdVisibility) {
        // The visibility changes when "hidden now" equals "wanted visible". A hidden label with
        // visibility 1 compares 1 == 1, a change; the same label with visibility 0 compares 1 ==
        // 0, no change.
        changed = changed || ((e->flags & kLabelEntryHidden) != 0) == (r->visibility != 0);
        if (r->visibility) {
            e->flags &= static_cast<std::uint16_t>(~kLabelEntryHidden);
        } else {
            // A hidden label can't stay selected. The list's count, the map's count and the
            // entry's bit must go down together, because MapLabelReapplyState later takes the
            // map's count from the kept list's.
            if (e->flags & kLabelEntrySelected) {
                MapLabelList* l = ListHolding(m, e);
                if (l) --l->selected;
                e->flags &= static_cast<std::uint16_t>(~kLabelEntrySelected);
                if (--m->selected <= 0) {
                    m->selected = 0;
                    MapLabelState* holder = nullptr;
                    // The selection may belong to another map by now, so the holder is cleared
                    // only if it is this one.
                    if (MapLabelSelectionOwner(&holder, nullptr) && holder == m) MapLabelClearHolder(m);
                }
            }
            e->flags |= kLabelEntryHidden;
        }
    }
    const CoordTransform* t = TransformOf(m, e->state);
    // Runs after all properties are on the object and before the callout test, which needs the
    // text box in its new place.
    LabelObjRelayout(e->state, o, m, t);
    if (needCallout && t) {
        IntPoint callout{}, dev{};
        GetObjectAttribute(o, kAttrTextLineEnd, &callout);
        XformDataToViewPoints(t, &callout, &dev, 1);
        // The text box is in window pixels, so the line end is converted first. If it falls
        // outside the box, the label gets the layer's line kind and the bit for it, which makes
        // the line part of the label's own edits.
        if (!ObjTextBoxContains(o, &dev)) {
            std::int16_t kind = LabelStateGetLineKind(e->state);
            SetObjectAttribute(o, kAttrTextLabelLine, &kind);
            e->flags |= kEdLineKind;
        }
    }
    bool nowEdited = MapLabelEntryIsEdited(e);
    // A label that becomes edited, or stops being so, goes through MarkEdited, which settles the
    // saved flag as well. One that was edited before and still is needs only the flag cleared.
    if (nowEdited != wasEdited)
        MarkEdited(e->state, e->table, MapLabelEntryRow(e), nowEdited);
    else if (changed)  // a record that changes nothing (a refresh) leaves the saved state
        e->state->status &= ~kLabelStEditsSaved;
    return nowEdited == wasEdited ? 0 : nowEdited ? 1 : -1;
}

// A record copied by value shares these two handles with its source, so the copy must have them
// nulled or replaced before both are released, as LabelApplyEdit does.
void ReleaseRecord(LabelEditRec* r) {
    FreeHandle(&r->text);
    FreeHandle(&r->expr);
}

}  // namespace

// Zeroes the record without freeing anything, so a record that still owns text or an expression
// must be released first. The row decides how LabelApplyStatement reads the record: 0 means the
// layer's settings, another value one label.
void ObjHeaderClear(LabelEditRec* r, std::int32_t row) {
    if (!r) return;
    std::memset(r, 0, sizeof *r);
    r->row = row;
}

// Stores a private copy of the text, terminator included ("Main" takes 5 bytes), then cuts it to
// kLabelTextMax. The old text is freed first, so after a failed allocation the record has neither
// the old text nor the new.
Flag16 LabelEditSetText(LabelEditRec* r, const char* text) {
    if (!r || !text) return 0;
    FreeHandle(&r->text);
    std::size_t n = std::strlen(text);
    void* p = nullptr;
    if (!AllocHandle(static_cast<std::uint32_t>(n + 1), &r->text, &p)) return 0;
    std::memcpy(p, text, n + 1);
    LabelCutText(static_cast<char*>(p), kLabelTextMax);
    r->present |= kLabelEdText;
    r->valid = 1;
    return 1;
}

// Frees what the record owns, not the record; null is accepted.
void LabelEditRelease(LabelEditRec* r) {
    if (r) ReleaseRecord(r);
}

// Applies a record to one placed label, given as its entry or, with a null entry, found by its
// object. The label must be on the screen or kept list, otherwise 0 is returned and nothing
// changes. The record still belongs to the caller.
Flag16 LabelObjectPlacement(MapLabelState* m, MapObject* labelObject, MapLabelEntry* entry, LabelEditRec* r,
                            IntRect* rect) {
    if (!m || !r) return 0;
    MapLabelEntry* e = entry;
    if (!e) {
        MapLabelList* lists[2] = {&m->screen, &m->kept};
        for (MapLabelList* l : lists)
            for (MapLabelEntry* p = l->first; p && !e; p = p->next)
                if (MapLabelEntryObject(p) == labelObject) e = p;
    }
    MapLabelList* list = e ? ListHolding(m, e) : nullptr;
    if (!list) return 0;
    int change = EntryApplyEdit(m, e, r);
    // EntryApplyEdit reports +1, -1 or 0, and this adds it to the count of the list the entry is
    // on, before the entry may move to another list below.
    list->edited += change;
    m->frameStatus |= 1;
    // The kept list holds labels put aside, so one that is made visible moves to the screen list,
    // where shown labels are looked up.
    if (list == &m->kept && (r->present & kLabelEdVisibility) && r->visibility) {
        MapLabelListUnlink(&m->kept, e);
        MapLabelListAppend(&m->screen, e);
    }
    if (rect) {
        IntRect ext;
        MapLabelEntryExtent(m, MapLabelEntryObject(e), &ext, 1);
        // The area is widened, not replaced, so the caller must hand in a rectangle that is
        // already set.
        RectUnion(rect, &ext);
    }
    return 1;
}

// Builds the label of a row from the row's object and then applies the record to it. Returns 0
// when the row can't be fetched, gets no label, or the new label can't take the record. The record
// is left for the caller to release.
Flag16 MapLabelCreateFromRecord(MapLabelState* m, LayerRec* layer, LabelEditRec* r, IntRect* rect, int test) {
    if (!layer || !layer->labelState || !r) return 0;
    TableRec* table = r->table ? r->table : LayerGetSourceTable(layer);
    // Returns above this point hold nothing; once the table is acquired, every path must run
    // through the close and release at the end.
    if (!table || !AcquireTable(table)) return 0;
    Flag16 ok = 0;
    SearchCursor cursor;
    if (SearchCursorOpen(&cursor, table) && FetchRowByBaseRow(table, r->row)) {
        MapObject o;
        InitMapObject(&o, kObjRegion);
        if (SearchCursorFetch(&cursor, r->row, 1, &o, nullptr)) {
            o.rowId = r->row;
            // TransformOf prefers the map state's transform, which may be another layer's or null.
            // It is set to this layer's while the label is built and edited, then put back whether
            // or not that worked.
            const CoordTransform* saved = m ? m->transform : nullptr;
            if (m) m->transform = &layer->mapTransform;
            MapObject* label = LabelCreateForRow(m, layer->labelState, &o, table, &layer->mapTransform, test);
            if (label && m) {
                MapLabelList* list = MapLabelCurrentList(m);
                // The label just created is taken to be the last entry of the current list, so
                // nothing may be appended between the two calls.
                ok = LabelObjectPlacement(m, label, list->last, r, rect);
            }
            if (m) m->transform = saved;
            if (rect && ok) {
                IntRect dev;
                XformDataToViewRect(&layer->mapTransform, &o.bounds, &dev);
                // Converting to window pixels can swap the corners, so they are put in order
                // before the union. The row's object counts in the area along with its label.
                RectNormalize(&dev);
                RectUnion(rect, &dev);
            }
        }
        ObjFreeData(&o);
    }
    SearchCursorClose(&cursor);
    ReleaseTable(table);
    return ok;
}

Flag16 LabelApplyStatement(MapLabelState* m, LayerRec* layer, LabelEditRec* r, IntRect* rect,
                           std::int16_t* created) {
    // A record with a row edits or creates that one label; row 0 changes the layer's settings.
    // Either way the record is used up: its text and expression are freed on every path, failures
    // included, so the caller must not use them afterwards.
    if (created) *created = 0;
    if (!r || !r->valid || !layer) {
        if (r) ReleaseRecord(r);
        return 0;
    }
    LabelState* s = layer->labelState;
    if (r->row != 0) {
        if (!m || !s) {
            ReleaseRecord(r);
            return 0;
        }
        MapLabelEntry* e = nullptr;
        if (!MapLabelFindRow(m, r->row, s, kLabelListScreen, &e))
            MapLabelFindRow(m, r->row, s, kLabelListKept, &e);
        Flag16 ok;
        if (e) {
            // The place the label occupies now is noted before the edit moves it, so that the
            // caller can repaint both spots.
            if (rect) MapLabelEntryExtent(m, MapLabelEntryObject(e), rect, 1);
            // ApplyProps knows only a plain angle, so the direction of the segment is worked out
            // here, through the layer's transform, and handed on as kLabelEdAngle.
            if ((r->present & kLabelEdAngleFromSegment) && (r->present & kLabelEdLabelPoint)) {
                r->angle = LabelSegmentAngle(r->segment, &layer->mapTransform);
                r->present |= kLabelEdAngle;
            }
            ok = LabelObjectPlacement(m, nullptr, e, r, rect);
        } else {
            // There is no old place to repaint. LabelEditObject recognises a newly created label
            // by this zero area together with created.
            if (rect) *rect = IntRect{0, 0, 0, 0};
            ok = MapLabelCreateFromRecord(m, layer, r, rect, 0);
            if (created) *created = ok ? 1 : 0;
        }
        ReleaseRecord(r);
        return ok;
    }
    if (!s) {
        ReleaseRecord(r);
        return 0;
    }
    // The settings are applied in turn and the first failure stops the rest. Those already applied
    // stay in force, but the placed labels are not rebuilt for them.
    Flag16 ok = 1;
    std::uint32_t p = r->present;
    if (ok && (p & kLabelEdPosition)) ok = LayerLabelSetPosition(layer, r->position);
    if (ok && (p & kLabelEdFont)) ok = LayerSetLabelFont(layer, r->resetFont ? nullptr : &r->font);
    if (ok && (p & kLabelEdPen)) ok = LayerSetLabelLinePen(layer, &r->pen);
    if (ok && (p & kLabelEdLineKind)) ok = LayerLabelSetLineKind(layer, r->lineKind);
    if (ok && (p & kLabelEdOffset)) ok = LayerLabelSetOffset(layer, r->offset);
    if (ok && (p & kLabelEdParallel)) ok = LayerLabelSetParallel(layer, r->parallel);
    if (ok && (p & kLabelEdVisibility)) ok = LayerLabelSetVisibility(layer, r->visibility);
    if (ok && (p & kLabelEdAuto)) ok = LayerLabelSetAuto(layer, r->autoOn);
    if (ok && (p & kLabelEdNoOverlap)) ok = LayerLabelSetNoOverlap(layer, r->noOverlap);
    if (ok && (p & kLabelEdNoDuplicates)) ok = LayerLabelSetNoDuplicates(layer, r->noDuplicates);
    if (ok && (p & kLabelEdMax)) ok = LayerLabelSetMax(layer, r->maxLabels);
    if (ok && (p & kLabelEdExpr)) {
        ok = LayerSetLabelExpr(layer, r->table, r->expr);
        // Cleared whether or not the call worked, otherwise ReleaseRecord would free an expression
        // the state has taken.
        r->expr = nullptr;  // taken over by the state
    }
    if (ok && (p & kLabelEdPartial)) ok = LayerLabelSetPartialSegments(layer, r->partialSegments);
    if (ok && (p & kLabelEdZoom)) ok = LayerLabelSetZoomRange(layer, r->zoomMin, r->zoomMax);
    if (ok) MapLabelReapplyState(m, s, r);
    ReleaseRecord(r);
    return ok;
}

// Makes the placed labels fit new layer settings: unedited ones are dropped to be placed afresh,
// edited ones wait on the kept list. With a null record the edited labels keep their properties as
// they are.
void MapLabelReapplyState(MapLabelState* m, LabelState* s, LabelEditRec* r) {
    if (!m || !s) return;
    // The current labels are placed again; edited ones are kept aside.
    MapLabelList edited{};
    for (MapLabelEntry* e = m->screen.first; e;) {
        // The link is read first because the entry is relinked or freed below; the other loops
        // here do the same.
        MapLabelEntry* next = e->next;
        MapLabelListUnlink(&m->screen, e);
        if (MapLabelEntryIsEdited(e))
            MapLabelListAppend(&edited, e);
        else
            MapLabelEntryFree(e);
        e = next;
    }
    MapLabelListReset(&m->screen);
    MapLabelListClear(m, &m->frame);
    for (MapLabelEntry* e = edited.first; e;) {
        MapLabelEntry* next = e->next;
        MapLabelListAppend(&m->kept, e);
        e = next;
    }
    // The screen list is empty by now, so whatever is still selected is on the kept list.
    m->selected = m->kept.selected;
    if (m->selected <= 0) MapLabelClearHolder(m);  // the selected labels went with the rest
    // Unedited kept labels are stale for the new settings.
    for (MapLabelEntry* e = m->kept.first; e;) {
        MapLabelEntry* next = e->next;
        if (e->state == s && !MapLabelEntryIsEdited(e)) {
            MapLabelListUnlink(&m->kept, e);
            MapLabelEntryFree(e);
        }
        e = next;
    }
    if (r) {
        for (MapLabelEntry* e = m->kept.first; e;) {
            MapLabelEntry* next = e->next;
            if (e->state != s || !MapLabelEntryIsEdited(e)) {
                e = next;
                continue;
            }
            // A default or refresh statement throws the edits away; any other one gives the edited
            // labels the new settings where they hold none of their own.
            bool discard = (r->present & (kLabelEdDefault | kLabelEdRefresh)) != 0;
            // The statement is meant for one table's labels, so those of the layer's other tables
            // stay untouched.
            if ((r->present & kLabelEdSameTable) && r->table && e->table != r->table) {
                e = next;
                continue;
            }
            if (!discard) {
                // When the statement brings a new expression, the other properties go only to
                // labels that have their own text.
                if (!(r->present & kLabelEdExpr) || (e->flags & kEdText)) {
                    bool needCallout = false;
                    ApplyProps(e, MapLabelEntryObject(e), r, 0, &needCallout);
                }
            } else {
                // The row leaves the edited set before the entry is freed, since the table and row
                // are read from the entry.
                MarkEdited(s, e->table, MapLabelEntryRow(e), false);
                MapLabelListUnlink(&m->kept, e);
                MapLabelEntryFree(e);
            }
            e = next;
        }
    }
    m->zoom = -1;  // the next screen pass places the labels again
    m->frameStatus |= 1;
}

// Hides the selected labels through the normal edit path, so each becomes an edited label and
// drops out of the selection counts. One record serves them all because it owns no text. Nothing
// is repainted here; that is left to the caller.
void MapLabelHideSelected(MapLabelState* m, PwlWindow*) {
    if (!m) return;
    LabelEditRec r;
    ObjHeaderClear(&r, 0);
    r.valid = 1;
    r.present = kLabelEdVisibility;
    r.visibility = 0;
    MapLabelList* lists[2] = {&m->screen, &m->kept};
    for (MapLabelList* l : lists)
        for (MapLabelEntry* e = l->first; e;) {
            MapLabelEntry* next = e->next;
            if (e->flags & kLabelEntrySelected) LabelObjectPlacement(m, nullptr, e, &r, nullptr);
            e = next;
        }
}

// Looks at the map's entries on the screen and kept lists over all its layers, whereas
// LayerHasEditedLabels asks the row sets of a single layer.
Flag16 MapLabelHasEdits(const MapLabelState* m) {
    if (!m) return 0;
    const MapLabelList* lists[2] = {&m->screen, &m->kept};
    for (const MapLabelList* l : lists)
        for (const MapLabelEntry* e = l->first; e; e = e->next)
            if (MapLabelEntryIsEdited(e)) return 1;
    return 0;
}

// Discards the edits of all the map's layers after asking. 0 means no label state or a refusal; 1
// is returned even if there was nothing to discard. The window is not repainted here.
Flag16 MapLabelDiscardAllEdits(MapWinRec* map) {
    PwlWindow* window = map ? map->window : nullptr;
    auto* m = map ? static_cast<MapLabelState*>(map->labelState) : nullptr;
    if (!m) return 0;
    // MB_OKCANCEL; OK (also the answer while alerts are suppressed) discards.
    if (ShowMessageBox(window, LoadResString(kMsgLabelDiscardEdits), "Orvane", 1) != 1) return 0;
    MapLabelList* lists[2] = {&m->screen, &m->kept};
    for (MapLabelList* l : lists)
        for (MapLabelEntry* e = l->first; e;) {
            MapLabelEntry* next = e->next;
            if (MapLabelEntryIsEdited(e)) {
                MarkEdited(e->state, e->table, MapLabelEntryRow(e), false);
                // The entry is about to be freed, so its share of the map's selection count goes
                // first; the holder is let go below once the count is down to nothing.
                if (e->flags & kLabelEntrySelected) --m->selected;
                MapLabelListUnlink(l, e);
                MapLabelEntryFree(e);
            }
            e = next;
        }
    if (m->selected <= 0) {
        m->selected = 0;
        MapLabelClearHolder(m);
    }
    m->frameStatus |= 1;
    m->zoom = -1;
    return 1;
}

Flag16 LabelEditObject(PwlWindow* window, LayerRec* layer, LabelEditRec* r, MapLabelState* m,
                       int withLabels) {
    if (!r) return 0;
    IntRect area{};
    std::int16_t created = 0;
    // Kept apart because the label is looked up again after the statement has used up the record.
    const std::int32_t row = r->row;
    Flag16 ok = LabelApplyStatement(m, layer, r, &area, &created);
    if (!ok || !window || !m) return ok;
    // The label where it is now, as well as where it was.
    MapLabelEntry* e = nullptr;
    // The edit may have created the label or moved it from the kept list to the screen list, so an
    // entry found earlier would not do.
    if (layer && layer->labelState &&
        (MapLabelFindRow(m, row, layer->labelState, kLabelListScreen, &e) ||
         MapLabelFindRow(m, row, layer->labelState, kLabelListKept, &e)) &&
        e) {
        IntRect now{};
        MapLabelEntryExtent(m, MapLabelEntryObject(e), &now, 1);
        // An area that is still all zero stands for no earlier place, so the label's extent
        // replaces it; joining the two would stretch the repaint to the window's corner.
        if (created && area.x1 == 0 && area.y1 == 0 && area.x2 == 0 && area.y2 == 0)
            area = now;
        else
            RectUnion(&area, &now);
    }
    // The area a selected label's handles reach is repainted too.
    const int reach = MapLabelSelectedReach();
    // With a reach of 4, (10,20)-(50,30) becomes (6,16)-(54,34).
    area = IntRect{area.x1 - reach, area.y1 - reach, area.x2 + reach, area.y2 + reach};
    MapLabelInvalidateRect(window, m, &area, withLabels);
    return ok;
}

// Projects p on the segment and returns the squared distance, taken before the point is rounded.
// With a (0,0) and b (10,0), p (4,3) gives t = 40/100 = 0.4, point (4,0) and 9; p (15,3) gives t =
// 1.5, held to 1, so the end (10,0) and 25 + 9 = 34.
double NearestOnSegment(const IntPoint* a, const IntPoint* b, const IntPoint* p, IntPoint* out) {
    const double dx = static_cast<double>(b->x) - a->x, dy = static_cast<double>(b->y) - a->y;
    const double len2 = dx * dx + dy * dy;
    // When both ends coincide the length is 0, and t = 0 picks a instead of dividing by it.
    double t = len2 > 0 ? ((p->x - a->x) * dx + (p->y - a->y) * dy) / len2 : 0;
    t = t < 0 ? 0 : t > 1 ? 1 : t;
    const double x = a->x + t * dx, y = a->y + t * dy;
    if (out)
        *out = IntPoint{static_cast<std::int32_t>(std::lround(x)), static_cast<std::int32_t>(std::lround(y))};
    return (x - p->x) * (x - p->x) + (y - p->y) * (y - p->y);
}

Flag16 LabelDragEnd(MapWinRec* map, LayerRec* layer, TableRec* table, const MapObject* picked,
                    const IntPoint* drop) {
    // Turns a drop in window pixels into a label edit. The label point depends on what was picked:
    // a line's nearest point, a point object's own position, or the drop point for anything else.
    // The change itself goes through LabelEditObject, which also repaints.
    PwlWindow* window = map ? map->window : nullptr;
    if (!map || !layer || !layer->labelState || !picked || !drop) return 0;
    // The layer's labels shown in this pass: also a layer without automatic
    // labels, whose labels are the ones placed one at a time.
    if (!LabelStateVisible(layer->labelState, 0)) return 0;
    MapLabelState* m = static_cast<MapLabelState*>(map->labelState);
    if (!m) return 0;
    LabelEditRec r;
    ObjHeaderClear(&r, picked->rowId);
    r.table = table ? table : LayerGetSourceTable(layer);
    r.layer = layer;
    IntPoint at{};
    // Distances are measured in the layer's data coordinates, the same as the picked object's
    // nodes.
    XformViewToDataPoints(&layer->mapTransform, drop, &at, 1);
    IntPoint labelPoint = at;
    switch (picked->kind) {
        case kObjPolyline: {
            // The nearest point of the nearest segment, over every section.
            double best = -1;
            const int sections = picked->u.poly.sectionCount;
            for (int sec = 0; sec < sections; ++sec) {
                const std::int32_t n = ObjSectionNodeCount(picked, nullptr, sec);
                IntPoint prev{};
                for (std::int32_t i = 0; i < n; ++i) {
                    IntPoint cur{};
                    if (!ObjGetNodeAt(picked, nullptr, sec, i, &cur)) break;
                    if (i > 0) {
                        IntPoint on{};
                        double d = NearestOnSegment(&prev, &cur, &at, &on);
                        // A best below 0 means no segment has been tried. Equal distances keep the
                        // earlier segment, and its two ends are stored for the angle.
                        if (best < 0 || d < best) {
                            best = d;
                            labelPoint = on;
                            r.segment[0] = prev;
                            r.segment[1] = cur;
                        }
                    }
                    prev = cur;
                }
            }
            // On a layer with parallel labels the label turns to the segment it was dropped at;
            // LabelApplyStatement works out the angle from the stored ends.
            if (best >= 0 && LayerLabelGetParallel(layer)) r.present |= kLabelEdAngleFromSegment;
            break;
        }
        case kObjLine: {
            IntPoint a{picked->u.line.x1, picked->u.line.y1}, b{picked->u.line.x2, picked->u.line.y2};
            NearestOnSegment(&a, &b, &at, &labelPoint);
            break;
        }
        case kObjPoint:
            // A point has one possible label point, so the drop position has no influence on it.
            labelPoint = IntPoint{picked->u.point.x, picked->u.point.y};
            break;
        default:
            break;  // a region, or the label itself: the drop point
    }
    r.labelPoint = labelPoint;
    // Asking for visibility also brings a label from the kept list to the screen list in
    // LabelObjectPlacement.
    r.visibility = 1;
    r.present |= kLabelEdLabelPoint | kLabelEdVisibility;
    r.valid = 1;
    return LabelEditObject(window, layer, &r, m, 1);
}

// RebuildRow calls this with 0 before it builds an edited label again; applying the saved edits to
// the new label then adds the row back to the set.
void LabelStateMarkEdited(LabelState* s, TableRec* table, std::int32_t row, int add) {
    if (s) MarkEdited(s, table, row, add != 0);
}

// ---- workspace support ---------------------------------------------------------------

Flag16 LayerHasEditedLabels(const LayerRec* layer) {
    // Asks the row sets and not the placed entries, so edited rows count even when their labels
    // are not on a list at the moment.
    const LabelState* s = layer ? layer->labelState : nullptr;
    if (!s) return 0;
    const LabelTableEntry* e = LabelStateEntries(s);
    for (int i = 0; i < s->entryCount; ++i)
        if (e[i].editedRows && IdSetCount(&e[i].editedRows) > 0) return 1;
    return 0;
}

// A layer without a label state has nothing to save and gives 0.
Flag16 LayerLabelEditsUnsaved(const LayerRec* layer) {
    const LabelState* s = layer ? layer->labelState : nullptr;
    return s && !(s->status & kLabelStEditsSaved) ? 1 : 0;
}

void LayerMarkLabelEditsSaved(LayerRec* layer) {
    if (layer && layer->labelState) layer->labelState->status |= kLabelStEditsSaved;
}

// Steps through a layer's edited labels: start with a null cursor and call until 0 comes back. The
// cursor's entry must still exist at the next call, as its link is read. The record is zeroed for
// each label without freeing, so release its text between calls.
Flag16 LayerEditedLabelText(MapWinRec* map, LayerRec* layer, LabelEditRec* r, MapLabelEntry** cursor) {
    auto* m = map ? static_cast<MapLabelState*>(map->labelState) : nullptr;
    if (!m || !layer || !layer->labelState || !r || !cursor) return 0;
    LabelState* s = layer->labelState;
    // The current screen list, then the kept list.
    MapLabelEntry* e = nullptr;
    if (!*cursor) {
        e = m->screen.first;
    } else {
        e = (*cursor)->next;
        // At the end of the screen list the walk goes on with the kept list; ListHolding tells
        // which of the two the cursor is on.
        if (!e && ListHolding(m, *cursor) == &m->screen) e = m->kept.first;
    }
    for (;;) {
        while (e && !(e->state == s && MapLabelEntryIsEdited(e))) {
            MapLabelEntry* next = e->next;
            if (!next && ListHolding(m, e) == &m->screen) next = m->kept.first;
            e = next;
        }
        break;
    }
    *cursor = e;
    if (!e) return 0;
    return LabelEntryToEditRec(e, layer, r);
}

// The reverse of ApplyProps: only properties whose bit is set on the entry go into the record, so
// applying it to a rebuilt label restores the edits and leaves the rest to the layer. The record
// gets its own copy of the text, which the caller releases.
Flag16 LabelEntryToEditRec(const MapLabelEntry* e, LayerRec* layer, LabelEditRec* r) {
    if (!e || !r) return 0;
    const MapObject* o = MapLabelEntryObject(e);
    ObjHeaderClear(r, MapLabelEntryRow(e));
    r->table = e->table;
    r->layer = layer;
    r->valid = 1;
    if (e->flags & kEdPosition) {
        GetObjectAttribute(o, kAttrTextPlacement, &r->position);
        r->present |= kLabelEdPosition;
    }
    if (e->flags & kEdFont) {
        GetObjectAttribute(o, kAttrTextFont, &r->font);
        r->present |= kLabelEdFont;
    }
    if (e->flags & kEdPen) {
        r->pen = o->pen;
        r->present |= kLabelEdPen;
    }
    if (e->flags & kEdText) {
        LabelEditSetText(r, static_cast<const char*>(ObjGetDataPtr(o)));
    }
    if (e->flags & kEdAngle) {
        GetObjectAttribute(o, kAttrTextAngle, &r->angle);
        r->present |= kLabelEdAngle;
    }
    if (e->flags & kEdLabelPoint) {
        GetObjectAttribute(o, kAttrTextAnchor, &r->labelPoint);
        r->present |= kLabelEdLabelPoint;
    }
    if (e->flags & kEdCallout) {
        GetObjectAttribute(o, kAttrTextLineEnd, &r->calloutPoint);
        r->present |= kLabelEdCallout;
    }
    if (e->flags & kEdLineKind) {
        GetObjectAttribute(o, kAttrTextLabelLine, &r->lineKind);
        r->present |= kLabelEdLineKind;
    }
    if (e->flags & kEdOffset) {
        GetObjectAttribute(o, kAttrTextLabelOffset, &r->offset);
        r->present |= kLabelEdOffset;
    }
    if (e->flags & kEdParallel) {
        r->parallel = 1;
        r->present |= kLabelEdParallel;
    }
    // Visibility is recorded for hidden labels only; a label without it is simply shown.
    if (e->flags & kLabelEntryHidden) {
        r->visibility = 0;
        r->present |= kLabelEdVisibility;
    }
    return 1;
}

// ---- queries ---------------------------------------------------------------------------

namespace {

// The starting entry is itself a candidate, so going on from a match means passing its next. The
// search ends with the list it began in.
MapLabelEntry* FirstOf(MapLabelEntry* from, const LabelState* s, bool editedOnly) {
    for (MapLabelEntry* e = from; e; e = e->next)
        if (e->state == s && (!editedOnly || MapLabelEntryIsEdited(e))) return e;
    return nullptr;
}

// Mode 2 walks the screen list, mode 1 the edited entries of the kept list, mode 4 the frame list.
// With 7 and 8 on screen and an edited 12 kept, a walk gives 7 and 8 in mode 2, switches to mode 1
// for 12, then finds nothing and stores mode 0, which ends it.
bool SetCursor(LabelState* s, MapLabelState* m, MapLabelEntry* from, int mode) {
    MapLabelEntry* e = nullptr;
    if (mode == 2) {
        e = FirstOf(from, s, false);
        if (!e) {
            mode = 1;
            from = m->kept.first;
        }
    }
    if (mode == 1) e = FirstOf(from, s, true);
    if (mode == 4) e = FirstOf(from, s, false);
    s->findEntry = e;
    s->findMode = e ? mode : 0;
    return e != nullptr;
}

}  // namespace

// The position is stored in the layer's label state, so there is one walk per layer at a time, and
// LayerLabelFindByID moves it too.
Flag16 LayerLabelFindFirst(MapLabelState* m, LayerRec* layer, int screen) {
    LabelState* s = layer ? layer->labelState : nullptr;
    if (!s || !m) return 0;
    return SetCursor(s, m, screen ? m->screen.first : m->frame.first, screen ? 2 : 4) ? 1 : 0;
}

// Reads the link of the entry found last, so that entry must not have been freed in between.
Flag16 LayerLabelFindNext(MapLabelState* m, LayerRec* layer) {
    LabelState* s = layer ? layer->labelState : nullptr;
    if (!s || !m || !s->findEntry || !s->findMode) return 0;
    return SetCursor(s, m, s->findEntry->next, s->findMode) ? 1 : 0;
}

Flag16 LayerLabelFindByID(MapLabelState* m, LayerRec* layer, TableRec*, std::int32_t row, int screen) {
    LabelState* s = layer ? layer->labelState : nullptr;
    if (!s || !m) return 0;
    MapLabelEntry* e = nullptr;
    int mode = screen ? 2 : 4;
    MapLabelFindRow(m, row, s, screen ? kLabelListScreen : kLabelListFrame, &e);
    if (!e && screen) {
        MapLabelFindRow(m, row, s, kLabelListKept, &e);
        // An unedited kept label is not on show, merely held for reuse, so it counts as not found.
        if (e && !MapLabelEntryIsEdited(e)) e = nullptr;
        mode = 1;
    }
    s->findEntry = e;
    s->findMode = e ? mode : 0;
    return e ? 1 : 0;
}

// Describes the label the find calls stopped at; without one it returns 0. With wantObject 0 the
// caller gets the entry's own handle and must not free it; otherwise it gets a copy that it owns.
Flag16 LayerLabelInfo(LayerRec* layer, int wantObject, MemHandle* object, std::uint32_t* editFlags,
                      std::int16_t* edited, TableRec** table, std::int16_t* shown) {
    LabelState* s = layer ? layer->labelState : nullptr;
    if (object) *object = nullptr;
    if (!s || !s->findEntry) return 0;
    MapLabelEntry* e = s->findEntry;
    static const struct {
        std::uint16_t bit;
        std::uint32_t present;
    } kMap[] = {{kEdPosition, kLabelEdPosition},
                {kEdFont, kLabelEdFont},
                {kEdPen, kLabelEdPen},
                {kEdText, kLabelEdText},
                {kEdAngle, kLabelEdAngle},
                {kEdLabelPoint, kLabelEdLabelPoint},
                {kEdLineKind, kLabelEdLineKind},
                {kEdOffset, kLabelEdOffset},
                {kEdParallel, kLabelEdParallel},
                {kEdCallout, kLabelEdCallout},
                {kLabelEntryHidden, kLabelEdVisibility},
                {kLabelEntrySelected, kLabelEdSelected}};
    std::uint32_t flags = 0;
    for (const auto& k : kMap)
        if (e->flags & k.bit) flags |= k.present;
    if (editFlags) *editFlags = flags;
    if (edited) *edited = MapLabelEntryIsEdited(e) ? 1 : 0;
    if (table) *table = e->table;
    // Mode 1 means the label was found on the kept list, so it is reported as not shown.
    if (shown) *shown = s->findMode != 1 ? 1 : 0;
    if (!object) return 1;
    if (!wantObject) {
        *object = e->object;
        return 1;
    }
    MemHandle copy = ObjCloneIf(MapLabelEntryObject(e));
    // The other outputs are already filled in at this point, while the object stays null.
    if (!copy) return 0;
    auto* o = static_cast<MapObject*>(copy);
    std::int16_t zero = 0;
    SetObjectAttribute(o, kAttrTextFlag0, &zero);
    SetObjectAttribute(o, kAttrTextFlag8, &zero);
    // The text rectangle and bounds in the layer's data coordinates, from the box.
    IntPoint box[4];
    GetObjectAttribute(o, kAttrTextRotatedBox, box);
    IntRect dev, data;
    RectOfPoints(&dev, box, 4);
    XformViewToDataRect(&layer->mapTransform, &dev, &data);
    // The conversion to data coordinates can swap the corners, so they are put in order before
    // being stored as the box and bounds.
    RectNormalize(&data);
    o->u.text.box = data;
    o->bounds = data;
    *object = copy;
    return 1;
}

Flag16 LabelFontForRow(MapLabelState* m, LayerRec* layer, TableRec*, std::int32_t row, int screen,
                       FontStyle* font) {
    // Looks the label up without moving the layer's find position, and does not try the kept list.
    // A null font just asks whether the label is there.
    LabelState* s = layer ? layer->labelState : nullptr;
    MapLabelEntry* e = nullptr;
    if (!s || !m || !MapLabelFindRow(m, row, s, screen ? kLabelListScreen : kLabelListFrame, &e)) return 0;
    if (font) GetObjectAttribute(MapLabelEntryObject(e), kAttrTextFont, font);
    return 1;
}

// ---- line helpers ------------------------------------------------------------------------

namespace {
double Slope(const IntPoint* a, const IntPoint* b) {
    if (a->x == b->x) return 1000000.0;
    return (static_cast<double>(a->y) - b->y) / (static_cast<double>(a->x) - b->x);
}
}  // namespace

// Works on the endless line through a and b, not just the part between them. For (0,0) and (4,2),
// x = 3 gives 1.5, rounded to 2.
std::int32_t LineYAtX(const IntPoint* a, const IntPoint* b, std::int32_t x) {
    double s = Slope(a, b);
    return static_cast<std::int32_t>(std::lround(s * x + (b->y - s * b->x)));
}

// Divides by the slope, so a and b must differ in y; a vertical line returns its own x before the
// division.
std::int32_t LineXAtY(const IntPoint* a, const IntPoint* b, std::int32_t y) {
    double s = Slope(a, b);
    if (s == 1000000.0) return b->x;
    return static_cast<std::int32_t>(std::lround((y - (b->y - s * b->x)) / s));
}

// Moves p along one axis onto the line, not at right angles to it. For (0,0)-(4,2) the slope is
// 0.5, so (2,5) keeps its x and becomes (2,1); for (0,0)-(2,4) it is 2, so (5,2) keeps its y and
// becomes (1,2). Picking the axis by slope keeps the divisor in LineXAtY at 1 or more in size.
void LineProjectAxis(const IntPoint* a, const IntPoint* b, const IntPoint* p, IntPoint* out) {
    double s = Slope(a, b);
    if (std::fabs(s) >= 1)
        *out = IntPoint{LineXAtY(a, b, p->y), p->y};
    else
        *out = IntPoint{p->x, LineYAtX(a, b, p->x)};
}

// ---- edited labels in a pass -----------------------------------------------------------------

Flag16 LayerEditedLabelPass(MapLabelState* m, const MapContent* map, LayerRec* layer) {
    LabelState* s = layer ? layer->labelState : nullptr;
    // Having nothing to draw counts as success, so the pass goes on.
    if (!m || !map || !s || !LayerHasEditedLabels(layer)) return 1;
    const CoordTransform* t = &layer->mapTransform;
    // Stays set after the return, so later edits through TransformOf use this layer's transform
    // until it is changed.
    m->transform = t;
    bool recompute = (m->flags & kMapLabelPassOn) && (m->flags & kMapLabelRecompute);
    bool visible = LabelStateZoomVisible(map->zoom, s, static_cast<int>(map->distanceUnits.unit)) != 0;
    bool screenPass = MapLabelMode(m) == kLabelModeScreen;
    bool reuse = (m->flags & kMapLabelReuse) != 0;
    MapLabelList* lists[2] = {&m->screen, &m->kept};
    // A screen pass that does not reuse the placed labels begins with the kept list. As the screen
    // list comes first when it is walked at all, a label moved onto it below is not met a second
    // time.
    int first = screenPass && !reuse ? 1 : 0;
    for (int li = first; li < 2; ++li) {
        MapLabelList* list = lists[li];
        for (MapLabelEntry* e = list->first; e;) {
            MapLabelEntry* next = e->next;
            // During a recompute, labels outside the zoom range still go on to be laid out again,
            // and are skipped just after that.
            if (e->state != s || !MapLabelEntryIsEdited(e) || (e->flags & kLabelEntryHidden) ||
                (!recompute && !visible)) {
                e = next;
                continue;
            }
            MapObject* o = MapLabelEntryObject(e);
            if (recompute) LabelObjRelayout(s, o, m, t);
            if (!visible) {
                e = next;
                continue;
            }
            IntRect ext;
            MapLabelEntryExtent(m, o, &ext, 1);
            if (!RectsOverlap(&ext, m->currentView)) {
                e = next;
                continue;
            }
            // With reuse the count is left alone; otherwise an edited label in view takes up one
            // of the layer's placed labels.
            if (!reuse && s->placedCurrent) ++*s->placedCurrent;
            if (screenPass && list == &m->kept) {
                // Once drawn on screen the label belongs with the shown ones. The frame pass
                // leaves it on the kept list.
                MapLabelListUnlink(&m->kept, e);
                MapLabelListAppend(&m->screen, e);
            }
            MapLabelDrawObject(m->drawWindow, o, layer, t);
            e = next;
        }
    }
    return 1;
}
