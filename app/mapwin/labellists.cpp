// The map label state: lists of placed labels, the overlap and duplicate
// rules, lookup and the process-wide label selection.
#include "mapwin/labellists.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <new>
#include <unordered_map>
#include <utility>
#include <vector>

#include "coordsys/xform.h"
#include "core/memory.h"
#include "core/strings.h"
#include "frame/notify.h"
#include "frame/offscreen.h"
#include "frame/winwrap.h"
#include "geometry/idset.h"
#include "geometry/objattr.h"
#include "geometry/spatial.h"
#include "mapwin/labelplace.h"
#include "mapwin/labelstate.h"
#include "mapwin/maphighlight.h"
#include "mapwin/maplayer.h"
#include "mapwin/maplists.h"
#include "mapwin/maprec.h"
#include "mapwin/maprender.h"
#include "mapwin/mapreshape.h"
#include "mapwin/mapuisys.h"

// Entries of a list by their label state and row, so that a redraw that
// reuses thousands of labels finds each in constant time.
struct MapLabelRowIndex {
    // The row is multiplied by a large odd constant before the XOR, so neighbouring rows of one
    // label state differ in many bits of the hash, not only the lowest ones.
    struct KeyHash {
        std::size_t operator()(const std::pair<const LabelState*, std::int32_t>& k) const {
            return std::hash<const void*>()(k.first) ^
                   (static_cast<std::size_t>(k.second) * 0x9E3779B97F4A7C15ull);
        }
    };
    // A multimap, because one list may hold several entries with the same state and row. The index
    // doesn't own the entries it points to.
    std::unordered_multimap<std::pair<const LabelState*, std::int32_t>, MapLabelEntry*, KeyHash> rows;
};

namespace {

// Lists shorter than this are searched in order.
constexpr std::int32_t kIndexFrom = 16;

// The key is read from the entry as it is now, so neither its state nor its object's row may
// change while it is in an indexed list: IndexRemove would look under the new key and leave the
// old pointer behind.
std::pair<const LabelState*, std::int32_t> KeyOf(const MapLabelEntry* e) {
    return {e->state, MapLabelEntryRow(e)};
}

// Needs list->index to be set on entry, but may leave it null. A caller that adds in a loop has to
// test the index again after each call.
void IndexAdd(MapLabelList* list, MapLabelEntry* e) {
    try {
        list->index->rows.emplace(KeyOf(e), e);
    } catch (const std::bad_alloc&) {
        // Without memory for the index the list is searched in order.
        delete list->index;
        list->index = nullptr;
    }
}

void IndexRemove(MapLabelList* list, MapLabelEntry* e) {
    if (!list->index) return;
    auto range = list->index->rows.equal_range(KeyOf(e));
    for (auto it = range.first; it != range.second; ++it)
        if (it->second == e) {
            list->index->rows.erase(it);
            return;
        }
}

// The map label state that holds selected labels (one map at a time).
MapLabelState* gSelectionHolder = nullptr;

// Every label state made and not yet freed (a map window's, a drawing's own):
// a layer whose label settings go takes its labels out of each.
std::vector<MapLabelState*>& LiveLabelStates() {
    // Created on first use. The vector only refers to the states; MapLabelStateCreate adds each
    // one and MapLabelStateFree takes it out before deleting it.
    static std::vector<MapLabelState*> live;
    return live;
}

// Gives loops over all lists a fixed order: 0 screen, 1 kept, 2 output, 3 frame. The index isn't
// checked, so i must be 0 to 3.
MapLabelList* ListsOf(MapLabelState* m, int i) {
    MapLabelList* lists[4] = {&m->screen, &m->kept, &m->output, &m->frame};
    return lists[i];
}

// Frees the entries and empties the list. The selection total of m spans all its lists, so each
// selected entry is subtracted here, while the list's own counts go with the reset.
void FreeList(MapLabelState* m, MapLabelList* list) {
    MapLabelEntry* e = list->first;
    while (e) {
        // Read before the entry is freed, since the link lives inside it.
        MapLabelEntry* next = e->next;
        if (e->flags & kLabelEntrySelected) --m->selected;
        MapLabelEntryFree(e);
        e = next;
    }
    MapLabelListReset(list);
    if (m->selected <= 0) {
        m->selected = 0;
        if (gSelectionHolder == m) gSelectionHolder = nullptr;
    }
}

bool Rotated(const MapObject* o) {
    std::int16_t a = 0;
    GetObjectAttribute(o, kAttrTextAngle, &a);
    // Whole turns count as unrotated: 3600 and -3600 give false, 900 gives true.
    return a % 3600 != 0;
}

MapLabelEntry* LinearFind(MapLabelList* list, std::int32_t row, const LabelState* state) {
    for (MapLabelEntry* e = list->first; e; e = e->next)
        if (e->state == state && MapLabelEntryRow(e) == row) return e;
    return nullptr;
}

// Short lists are walked. The first search of a list with at least 16 entries builds its index,
// which then stays, even if the list shrinks, until it is reset or an add runs out of memory.
// Append and unlink keep it in step with the list.
MapLabelEntry* FindIn(MapLabelList* list, std::int32_t row, const LabelState* state) {
    if (!list->index) {
        if (list->count < kIndexFrom) return LinearFind(list, row, state);
        list->index = new (std::nothrow) MapLabelRowIndex;
        if (!list->index) return LinearFind(list, row, state);
        try {
            // Reserving only saves rehashing, so a failure here is ignored and the index is filled
            // anyway.
            list->index->rows.reserve(static_cast<std::size_t>(list->count) * 2);
        } catch (const std::bad_alloc&) {
        }
        // IndexAdd drops the index when memory runs out, so the loop tests it on every step and
        // the search falls back to walking the list.
        for (MapLabelEntry* e = list->first; e && list->index; e = e->next) IndexAdd(list, e);
        if (!list->index) return LinearFind(list, row, state);
    }
    // The first in list order, as the ordered search finds it.
    auto range = list->index->rows.equal_range({state, row});
    MapLabelEntry* found = nullptr;
    for (auto it = range.first; it != range.second; ++it) {
        if (!found) {
            found = it->second;
            continue;
        }
        // The index has no order of its own, so duplicates are ranked by walking forward from the
        // candidate. If that walk meets the entry found so far, the candidate comes earlier. With
        // list order X, Y and Y found first, the walk from X reaches Y and X replaces it.
        for (MapLabelEntry* p = it->second->next; p; p = p->next)
            if (p == found) {
                found = it->second;
                break;
            }
    }
    return found;
}

}  // namespace

Flag16 MapLabelStateCreate(MapLabelState** state, const MapContent* map, PwlWindow* window, int units) {
    if (!state) return 0;
    *state = new (std::nothrow) MapLabelState{};
    if (!*state) return 0;
    MapLabelState* m = *state;
    try {
        // Registered before any further setup, so that MapLabelForgetState reaches every state
        // handed out. If the vector can't grow, the new state is deleted and creation fails.
        LiveLabelStates().push_back(m);
    } catch (const std::bad_alloc&) {
        delete m;
        *state = nullptr;
        return 0;
    }
    m->drawWindow = m->ownWindow = window;
    m->map = map;
    m->units = units;
    m->zoom = -1;
    // Points into the state itself, so a state must stay at its address; a byte copy would still
    // refer to the original's rectangle.
    m->currentView = &m->clientRect;
    return 1;
}

// Frees all labels of the state and sets the caller's pointer to null. Null, or a pointer to null,
// is accepted.
void MapLabelStateFree(MapLabelState** state) {
    if (!state || !*state) return;
    MapLabelState* m = *state;
    for (int i = 0; i < 4; ++i) FreeList(m, ListsOf(m, i));
    FreeMapObject(&m->viewRegion);
    // FreeList already clears the holder when the count reaches zero; this also covers a count
    // still above zero, so the global can't outlive the state.
    if (gSelectionHolder == m) gSelectionHolder = nullptr;
    auto& live = LiveLabelStates();
    live.erase(std::remove(live.begin(), live.end(), m), live.end());
    delete m;
    *state = nullptr;
}

void MapLabelSetUnits(MapLabelState* m, int units) {
    if (m) m->units = units;
}

// The mode occupies two bits of the flags, starting at bit 6. A null state reads as screen mode.
int MapLabelMode(const MapLabelState* m) {
    return m ? static_cast<int>((m->flags & kMapLabelModeMask) >> 6) : kLabelModeScreen;
}

void MapLabelSetMode(MapLabelState* m, int mode) {
    // Only the low two bits of mode are stored and the other flags stay as they are: mode 2 is
    // stored as 128, and mode 5 would be stored as 1.
    if (m) m->flags = (m->flags & ~kMapLabelModeMask) | (static_cast<std::uint32_t>(mode & 3) << 6);
}

// Both frame modes share one list, and everything except output and frame uses the screen list.
// Unlike MapLabelMode, this needs a non-null m.
MapLabelList* MapLabelCurrentList(MapLabelState* m) {
    switch (MapLabelMode(m)) {
        case kLabelModeOutput:
            return &m->output;
        case kLabelModeFrame:
        case kLabelModeFrameRender:
            return &m->frame;
        default:
            return &m->screen;
    }
}

MapObject* MapLabelEntryObject(const MapLabelEntry* e) {
    return e ? static_cast<MapObject*>(e->object) : nullptr;
}

// The row is held by the label object, not the entry. An entry without an object reports row 0.
std::int32_t MapLabelEntryRow(const MapLabelEntry* e) {
    const MapObject* o = MapLabelEntryObject(e);
    return o ? o->rowId : 0;
}

// Frees the entry and the object it owns, but touches no links, index or counts. The caller
// unlinks the entry first or resets the whole list.
void MapLabelEntryFree(MapLabelEntry* e) {
    if (!e) return;
    FreeMapObject(&e->object);
    delete e;
}

// The entry must already have its state, object and flags, because the index key and the counts
// are taken from them here. Its old links are overwritten, so it must not still be in a list. The
// selection total of the label state is left to the caller.
Flag16 MapLabelListAppend(MapLabelList* list, MapLabelEntry* e) {
    if (!list || !e) return 0;
    e->next = nullptr;
    e->prev = list->last;
    e->owner = list;
    if (list->last)
        list->last->next = e;
    else
        list->first = e;
    list->last = e;
    ++list->count;
    if (list->index) IndexAdd(list, e);
    if (e->flags & kLabelEntrySelected) ++list->selected;
    if (MapLabelEntryIsEdited(e)) ++list->edited;
    return 1;
}

Flag16 MapLabelListUnlink(MapLabelList* list, MapLabelEntry* e) {
    // The owner check rejects an entry of another list, whose removal would spoil both lists' ends
    // and counts.
    if (!list || !e || e->owner != list) return 0;
    if (e->prev)
        e->prev->next = e->next;
    else
        list->first = e->next;
    if (e->next)
        e->next->prev = e->prev;
    else
        list->last = e->prev;
    // Done while the entry still has its object and state, which form its key.
    IndexRemove(list, e);
    e->next = e->prev = nullptr;
    e->owner = nullptr;
    --list->count;
    // The counts go down by the entry's present condition, so code that changes the selected flag
    // or the edited condition of a listed entry must adjust the list's count at the same moment.
    if (e->flags & kLabelEntrySelected) --list->selected;
    if (MapLabelEntryIsEdited(e)) --list->edited;
    return 1;
}

// Forgets the entries without freeing them. Whoever calls this has freed them already or holds the
// first one and walks on from there.
void MapLabelListReset(MapLabelList* list) {
    if (!list) return;
    delete list->index;
    *list = MapLabelList{};
}

// Takes over the whole chain, its counts and its index. Entries still in the target are dropped,
// not freed, so it should be empty beforehand.
void MapLabelListMove(MapLabelList* to, MapLabelList* from) {
    if (!to || !from || to == from) return;
    MapLabelListReset(to);
    *to = *from;
    // Each entry names its list, and unlinking refuses a wrong owner, so all of them are
    // redirected.
    for (MapLabelEntry* e = to->first; e; e = e->next) e->owner = to;
    *from = MapLabelList{};
}

// Compares addresses only and never reads through e, so it can be asked about a pointer remembered
// from earlier.
Flag16 MapLabelEntryListed(MapLabelState* m, const MapLabelEntry* e) {
    if (!m || !e) return 0;
    for (int i = 0; i < 4; ++i)
        for (MapLabelEntry* p = ListsOf(m, i)->first; p; p = p->next)
            if (p == e) return 1;
    return 0;
}

// On success the new entry owns labelObject and the result is the current list's new length, at
// least 1. On 0 the object still belongs to the caller.
std::int32_t LabelStateAddPlaced(MapLabelState* m, LabelState* state, MemHandle labelObject,
                                 TableRec* table) {
    if (!m || !state || !labelObject) return 0;
    auto* e = new (std::nothrow) MapLabelEntry{};
    if (!e) return 0;
    e->table = table;
    e->state = state;
    e->object = labelObject;
    MapLabelList* list = MapLabelCurrentList(m);
    MapLabelListAppend(list, e);
    return list->count;
}

Flag16 LabelStateFitsAmongPlaced(MapLabelState* m, LabelState* state, const MapObject* label) {
    if (!m || !state) return 1;
    return MapLabelFitsAmongPlaced(m, state, label, nullptr);
}

// The rules come from the given state, but the label is compared with every entry of the current
// list, whichever layer it belongs to. The entry in except is skipped, so a label already placed
// can be tested without colliding with itself.
Flag16 MapLabelFitsAmongPlaced(MapLabelState* m, LabelState* state, const MapObject* label,
                               const MapLabelEntry* except) {
    if (!m || !state || !label) return 1;
    MapLabelList* list = MapLabelCurrentList(m);
    bool noDup = (state->flags & kLabelNoDuplicates) != 0;
    bool noOverlap = (state->flags & kLabelNoOverlap) != 0;
    const char* text = noDup ? static_cast<const char*>(ObjGetDataPtr(label)) : nullptr;
    IntPoint box[4];
    GetObjectAttribute(label, kAttrTextRotatedBox, box);
    IntRect bounds;
    RectOfPoints(&bounds, box, 4);
    bool rotated = Rotated(label);
    for (MapLabelEntry* e = list->first; e; e = e->next) {
        if (e == except) continue;
        const MapObject* other = MapLabelEntryObject(e);
        if (!other) continue;
        if (noDup && text) {
            const char* otherText = static_cast<const char*>(ObjGetDataPtr(other));
            // Byte for byte: texts differing in case are different labels.
            if (otherText && StrCompare(text, otherText) == 0) return 0;
        }
        if (noOverlap) {
            IntPoint obox[4];
            GetObjectAttribute(other, kAttrTextRotatedBox, obox);
            // Two unrotated labels need only a rectangle test. If either is turned, the real
            // corners are compared, because the upright bounds of a slanted label also cover empty
            // space at its corners.
            if (!rotated && !Rotated(other)) {
                IntRect ob;
                RectOfPoints(&ob, obox, 4);
                if (RectsOverlap(&bounds, &ob)) return 0;  // touching counts
            } else if (QuadsOverlap(box, obox, 0)) {
                return 0;
            }
        }
    }
    return 1;
}

// Turns the screen labels into the kept ones and leaves the screen list empty. Edited labels from
// the old kept list survive behind them; the rest are freed. With kept A (edited), B and screen C,
// D, the kept list becomes C, D, A.
void MapLabelCarryOver(MapLabelState* m) {
    if (!m) return;
    MapLabelList edited{};
    // The head is saved before the reset, which forgets the entries; from here the loop alone
    // decides what happens to each.
    MapLabelEntry* e = m->kept.first;
    MapLabelListReset(&m->kept);
    while (e) {
        MapLabelEntry* next = e->next;
        if (MapLabelEntryIsEdited(e)) {
            MapLabelListAppend(&edited, e);
        } else {
            if (e->flags & kLabelEntrySelected) --m->selected;
            MapLabelEntryFree(e);
        }
        e = next;
    }
    MapLabelListMove(&m->kept, &m->screen);
    // The next link is read first because appending clears it. Appending also makes the kept list
    // the owner in place of the local one.
    for (e = edited.first; e;) {
        MapLabelEntry* next = e->next;
        MapLabelListAppend(&m->kept, e);
        e = next;
    }
    if (m->selected <= 0) {
        m->selected = 0;
        if (gSelectionHolder == m) gSelectionHolder = nullptr;
    }
}

void MapLabelListClear(MapLabelState* m, MapLabelList* list) {
    if (m && list) FreeList(m, list);
}

// A list type other than the four named ones means the list of the current mode. The entry result
// is set to null first, so it is valid to read after a failed search.
Flag16 MapLabelFindRow(MapLabelState* m, std::int32_t row, const LabelState* state, int listType,
                       MapLabelEntry** entry) {
    if (entry) *entry = nullptr;
    if (!m) return 0;
    MapLabelList* list = nullptr;
    switch (listType) {
        case kLabelListKept:
            list = &m->kept;
            break;
        case kLabelListScreen:
            list = &m->screen;
            break;
        case kLabelListFrame:
            list = &m->frame;
            break;
        case kLabelListOutput:
            list = &m->output;
            break;
        default:
            list = MapLabelCurrentList(m);
            break;
    }
    MapLabelEntry* e = FindIn(list, row, state);
    if (entry) *entry = e;
    return e ? 1 : 0;
}

// Chooses the lists to search by mode. Frame modes look in the frame list, then in the screen list
// unless labels are reused. Screen mode during a pass without reuse looks only at kept labels.
// Other cases try the screen list, then the kept one.
Flag16 MapLabelFindPlaced(MapLabelState* m, std::int32_t row, const LabelState* state, int* listFound,
                          MapLabelEntry** entry) {
    if (listFound) *listFound = 0;
    if (entry) *entry = nullptr;
    if (!m) return 0;
    int mode = MapLabelMode(m);
    bool reuse = (m->flags & kMapLabelReuse) != 0;
    int order[2] = {0, 0};
    if (mode == kLabelModeFrame || mode == kLabelModeFrameRender) {
        order[0] = kLabelListFrame;
        if (!reuse) order[1] = kLabelListScreen;
    } else if (mode == kLabelModeScreen && (m->flags & kMapLabelPassOn) && !reuse) {
        order[0] = kLabelListKept;
    } else {
        order[0] = kLabelListScreen;
        order[1] = kLabelListKept;
    }
    for (int type : order) {
        // A zero marks an unused second place in the order.
        if (!type) continue;
        MapLabelEntry* e = nullptr;
        if (MapLabelFindRow(m, row, state, type, &e)) {
            if (listFound) *listFound = type;
            if (entry) *entry = e;
            return 1;
        }
    }
    return 0;
}

Flag16 MapLabelObjectOfRow(MapLabelState* m, std::int32_t row, const LabelState* state, MapObject** label) {
    if (label) *label = nullptr;
    MapLabelEntry* e = nullptr;
    if (!MapLabelFindRow(m, row, state, kLabelListScreen, &e))
        MapLabelFindRow(m, row, state, kLabelListKept, &e);
    if (label) *label = MapLabelEntryObject(e);
    return e ? 1 : 0;
}

Flag16 LabelIsSelected(MapLabelState* m, std::int32_t row, const LabelState* state) {
    // The total answers at once when nothing is selected, without a search.
    if (!m || m->selected <= 0) return 0;
    MapLabelEntry* e = nullptr;
    if (!MapLabelFindRow(m, row, state, kLabelListScreen, &e)) return 0;
    return (e->flags & kLabelEntrySelected) ? 1 : 0;
}

// Returns 1 only if the label was found on screen and its state changed; selecting a selected
// label gives 0. The list's count and the total of m move together.
Flag16 MapLabelSetSelected(MapLabelState* m, std::int32_t row, const LabelState* state, int on) {
    MapLabelEntry* e = nullptr;
    if (!MapLabelFindRow(m, row, state, kLabelListScreen, &e)) return 0;
    bool was = (e->flags & kLabelEntrySelected) != 0;
    if (was == (on != 0)) return 0;
    if (on) {
        e->flags |= kLabelEntrySelected;
        ++m->screen.selected;
        ++m->selected;
        gSelectionHolder = m;
    } else {
        e->flags &= static_cast<std::uint16_t>(~kLabelEntrySelected);
        --m->screen.selected;
        if (--m->selected <= 0) {
            m->selected = 0;
            if (gSelectionHolder == m) gSelectionHolder = nullptr;
        }
    }
    return 1;
}

// The answer is 0, 1 or 2, where 2 means two or more: seven selected labels also give 2.
int MapLabelSelectionSize(const MapLabelState* m) {
    if (!m || m->selected <= 0) return 0;
    return m->selected >= 2 ? 2 : 1;
}

Flag16 MapLabelSelectionOwner(MapLabelState** m, PwlWindow** window) {
    if (m) *m = gSelectionHolder;
    if (window) *window = gSelectionHolder ? gSelectionHolder->ownWindow : nullptr;
    return gSelectionHolder ? 1 : 0;
}

// With screen set only the screen list counts, otherwise the frame list does too. Kept and output
// labels aren't considered.
Flag16 MapLabelAnyPlaced(const MapLabelState* m, int screen) {
    if (!m) return 0;
    if (screen) return m->screen.count > 0 ? 1 : 0;
    return m->frame.count > 0 || m->screen.count > 0 ? 1 : 0;
}

Flag16 MapWinHasPlacedLabels(const MapWinRec* map, int screen) {
    return map ? MapLabelAnyPlaced(static_cast<const MapLabelState*>(map->labelState), screen) : 0;
}

namespace {

void ForgetStateIn(MapLabelState* m, LabelState* state) {
    for (int i = 0; i < 4; ++i) {
        MapLabelList* list = ListsOf(m, i);
        MapLabelEntry* e = list->first;
        while (e) {
            MapLabelEntry* next = e->next;
            if (e->state == state) {
                // The unlink corrects the list's counts but not the total of m, which has to be
                // lowered while the entry still exists.
                if (e->flags & kLabelEntrySelected) --m->selected;
                MapLabelListUnlink(list, e);
                MapLabelEntryFree(e);
            }
            e = next;
        }
    }
    if (m->selected <= 0) {
        m->selected = 0;
        if (gSelectionHolder == m) gSelectionHolder = nullptr;
    }
}

}  // namespace

// Entries hold plain pointers to their label state and later calls read its owner through them, so
// this has to run before that state is freed.
void MapLabelForgetState(LabelState* state) {
    if (!state) return;
    for (MapLabelState* m : LiveLabelStates()) ForgetStateIn(m, state);
}

// The text box is used as stored, while the callout point is in layer coordinates and goes through
// m->transform. Without m or a transform the callout is left out.
void MapLabelEntryExtent(MapLabelState* m, const MapObject* label, IntRect* out, int includeCallout) {
    IntPoint box[4];
    GetObjectAttribute(label, kAttrTextRotatedBox, box);
    RectOfPoints(out, box, 4);
    if (includeCallout && m && ObjTextHasLabelLine(label) && m->transform) {
        IntPoint callout{}, dev{};
        GetObjectAttribute(label, kAttrTextLineEnd, &callout);
        XformDataToViewPoints(m->transform, &callout, &dev, 1);
        // A rectangle of no size, so the union stretches the extent just far enough to reach the
        // callout point.
        IntRect p{dev.x, dev.y, dev.x, dev.y};
        RectUnion(out, &p);
    }
}

void MapLabelClearHolder(MapLabelState* m) {
    if (gSelectionHolder == m) gSelectionHolder = nullptr;
}

namespace {

// Null when the entry has no state or the state no layer; the extent then covers the text box
// alone.
const CoordTransform* EntryTransform(const MapLabelState* m, const MapLabelEntry* e) {
    return e && e->state && e->state->owner ? MapLayerXform(m ? m->render : nullptr, e->state->owner)
                                            : nullptr;
}

void EntryExtent(MapLabelState* m, const MapLabelEntry* e, IntRect* out, int includeCallout) {
    // The callout point goes through the label's own layer.
    const CoordTransform* saved = m->transform;
    // MapLabelEntryExtent takes the transform from m, so it is swapped for the call and put back
    // afterwards.
    m->transform = EntryTransform(m, e);
    MapLabelEntryExtent(m, MapLabelEntryObject(e), out, includeCallout);
    m->transform = saved;
}

// Changes only the flag and the counts, never the links, so a walk through the list can go on from
// the same entry.
void Deselect(MapLabelState* m, MapLabelEntry* e) {
    if (!(e->flags & kLabelEntrySelected)) return;
    e->flags &= static_cast<std::uint16_t>(~kLabelEntrySelected);
    if (e->owner) --e->owner->selected;
    if (--m->selected <= 0) {
        m->selected = 0;
        if (gSelectionHolder == m) gSelectionHolder = nullptr;
    }
}

bool Hidden(const MapLabelEntry* e) {
    return (e->flags & kLabelEntryHidden) != 0;
}

}  // namespace

// Walks the selected labels of the screen list, then the kept list. A null cursor starts, and at
// the end the cursor is null again, so one more call would start over. With A selected and B not
// on screen and C selected in kept, the calls give A, C, then 0. The entry in the cursor must stay
// listed between calls.
Flag16 MapLabelNextSelected(MapLabelState* m, int deselect, int screenOnly, MapObject** label,
                            LayerTableRef* lt, MapLabelEntry** cursor, IntRect* rect, int includeCallout) {
    if (label) *label = nullptr;
    if (lt) *lt = LayerTableRef{nullptr, nullptr};
    if (!m || !cursor) return 0;
    MapLabelEntry* e = nullptr;
    if (!*cursor) {
        // The list being walked is remembered in m: 2 for screen, 1 for kept, 0 when done. Two
        // such walks over one state can't be interleaved.
        m->selectList = 2;
        e = m->screen.first;
    } else {
        e = (*cursor)->next;
    }
    for (;;) {
        if (!e) {
            if (m->selectList != 2) break;
            m->selectList = 1;
            e = m->kept.first;
            continue;
        }
        if (!(e->flags & kLabelEntrySelected)) {
            e = e->next;
            continue;
        }
        const bool kept = m->selectList == 1;
        if (kept && screenOnly) {
            // Kept labels are only deselected, never handed out.
            if (!deselect) break;
            Deselect(m, e);
            e = e->next;
            continue;
        }
        // A kept label may have been laid out for an earlier view, so it is laid out again before
        // its object or extent is given to the caller.
        if (kept) LabelObjRelayout(e->state, MapLabelEntryObject(e), m, EntryTransform(m, e));
        if (deselect) Deselect(m, e);
        *cursor = e;
        if (label) *label = MapLabelEntryObject(e);
        if (lt) *lt = LayerTableRef{e->state ? e->state->owner : nullptr, e->table};
        if (rect) EntryExtent(m, e, rect, includeCallout);
        return 1;
    }
    m->selectList = 0;
    *cursor = nullptr;
    return 0;
}

Flag16 MapLabelNextSelectedLabel(MapLabelState* m, MapObject** label, LayerTableRef* lt,
                                 MapLabelEntry** cursor, IntRect* rect) {
    return MapLabelNextSelected(m, 0, 0, label, lt, cursor, rect, m ? m->includeCallout : 0);
}

Flag16 MapLabelNextSelectedAt(MapLabelState* m, int deselect, int screenOnly, MapObject** label,
                              LayerTableRef* lt, MapLabelEntry** cursor) {
    return MapLabelNextSelected(m, deselect, screenOnly, label, lt, cursor, nullptr, 0);
}

// Moves the screen labels that meet rect to the front of the list and returns how many there are.
// With A, B, C, D and hits B and D, the order becomes B, D, A, C and the result is 2. A null rect
// or no hit leaves the order alone and the scan empty.
std::int32_t MapLabelBeginScan(MapLabelState* m, const IntRect* rect, int includeCallout) {
    if (!m) return 0;
    m->scanCount = m->scanIndex = 0;
    if (!rect) return 0;
    // Hidden labels are looked for only when one of the two lists has edited entries; otherwise
    // the test is skipped.
    const bool skipHidden = m->screen.edited > 0 || m->kept.edited > 0;
    // The hits first, in their order, then the rest: only the links change,
    // so the counts and the row index stay as they are.
    std::vector<MapLabelEntry*> hits, rest;
    for (MapLabelEntry* e = m->screen.first; e; e = e->next) {
        bool hit = false;
        if (!(skipHidden && Hidden(e))) {
            IntRect ext{};
            EntryExtent(m, e, &ext, includeCallout);
            hit = RectsOverlap(&ext, rect) != 0;
        }
        (hit ? hits : rest).push_back(e);
    }
    if (hits.empty()) return 0;
    hits.insert(hits.end(), rest.begin(), rest.end());
    MapLabelEntry* prev = nullptr;
    for (MapLabelEntry* e : hits) {
        e->prev = prev;
        if (prev) prev->next = e;
        prev = e;
    }
    prev->next = nullptr;
    m->screen.first = hits.front();
    m->screen.last = prev;
    // By now hits also contains the rest, so the number of real hits is the difference of the two
    // sizes.
    m->scanCount = static_cast<std::int32_t>(hits.size() - rest.size());
    return m->scanCount;
}

namespace {

// The scan's n-th entry, counted from the front (a position, not a pointer,
// so that a list changed meanwhile never leaves a stale one).
MapLabelEntry* ScanEntryAt(const MapLabelState* m, std::int32_t n) {
    if (!m || n < 0 || n >= m->scanCount) return nullptr;
    MapLabelEntry* e = m->screen.first;
    while (e && n-- > 0) e = e->next;
    return e;
}

MapLabelEntry* ScanNext(MapLabelState* m) {
    MapLabelEntry* e = ScanEntryAt(m, m ? m->scanIndex : 0);
    // The position moves only when an entry was found, so calls past the end keep returning null.
    if (e) ++m->scanIndex;
    return e;
}

}  // namespace

// Shares its position with MapLabelNextHit: each successful step of either uses up one hit.
Flag16 MapLabelNextInScan(MapLabelState* m, IntRect* rect, int includeCallout) {
    MapLabelEntry* e = ScanNext(m);
    if (!e) return 0;
    if (rect) EntryExtent(m, e, rect, includeCallout);
    return 1;
}

Flag16 MapLabelNextHit(MapLabelState* m, MapObject* copy, LayerTableRef* lt) {
    MapLabelEntry* e = ScanNext(m);
    if (!e || !copy) return 0;
    // The copy must be an initialised object, since its old data is freed before the new data goes
    // in. The caller owns the result.
    ObjFreeData(copy);
    if (!ObjCopy(MapLabelEntryObject(e), copy)) {
        // After a failed copy the object is made empty, so no partial data is left in it. That hit
        // is still used up.
        InitMapObject(copy, kObjNone);
        return 0;
    }
    if (lt) *lt = LayerTableRef{e->state ? e->state->owner : nullptr, e->table};
    return 1;
}

MapLabelEntry* MapLabelScanEntry(const MapLabelState* m) {
    // The position already points past the entry last handed out, hence the minus one. Before the
    // first step this asks for -1 and gets null.
    return m ? ScanEntryAt(m, m->scanIndex - 1) : nullptr;
}

int MapLabelSelectedReach() {
    return HandleSizePixels() + HandleOffsetPixels() + 2;
}

void MapLabelInvalidateRect(PwlWindow* window, MapLabelState* m, const IntRect* rect, int withLabels) {
    if (!window || !rect) return;
    IntRect area = *rect;
    RectNormalize(&area);
    if (withLabels && m) {
        for (MapLabelEntry* e = m->screen.first; e; e = e->next) {
            IntRect ext{};
            EntryExtent(m, e, &ext, 1);
            // Tested against the given rect, not the growing area, so a label touched only by
            // another label's extent doesn't widen the repaint further.
            if (!RectsOverlap(&ext, rect)) continue;
            if (e->flags & kLabelEntrySelected) {
                const int reach = MapLabelSelectedReach();
                // Selection handles lie outside the text box, so a selected label's extent is
                // widened on all four sides to repaint them too.
                ext = IntRect{ext.x1 - reach, ext.y1 - reach, ext.x2 + reach, ext.y2 + reach};
            }
            RectUnion(&area, &ext);
        }
    }
    // The map's own picture is drawn again there, not only shown again.
    const std::int16_t dirty[4] = {ClampToWinShort(area.y1), ClampToWinShort(area.x1),
                                   ClampToWinShort(area.y2 + 1), ClampToWinShort(area.x2 + 1)};
    // The dirty rectangle is in the order top, left, bottom, right, with one added to the far
    // edges so that their last pixels are included: x 10 to 30 and y 20 to 40 give 20, 10, 41, 31.
    // The values are clamped because they are stored in 16 bits.
    WinOffscreenAddDirty(window, dirty);
    MapUiInvalidateRect(window, area.x1, area.y1, area.x2 + 1, area.y2 + 1, 0);
    FrontWinSendNotify(kNotifyMenusRebuilt);
    NotifyWindowChanged(window);
}
