// Label drags: the press on a placed label, the box that follows the
// pointer (drawn inverting, so drawing it again takes it away) and the drop.
#include "mapwin/labeldrag.h"

#include <algorithm>
#include <cstdlib>

#include "coordsys/xform.h"
#include "draw/draw.h"
#include "frame/notify.h"
#include "frame/offscreen.h"
#include "geometry/mapobject.h"
#include "geometry/objattr.h"
#include "geometry/rect.h"
#include "mapwin/labeledit.h"
#include "mapwin/labellists.h"
#include "mapwin/labelpass.h"
#include "mapwin/maphighlight.h"
#include "mapwin/maplayer.h"
#include "mapwin/maplists.h"
#include "mapwin/maprec.h"

namespace {

enum : int { kPress = 6, kRelease = 7, kMove = 8 };
// A press that moves less than this is a click.
constexpr int kDragSlop = 3;
// Half the side of the square a press looks in for a label.
constexpr int kPickTolerance = 3;

struct Drag {
    PwlWindow* window = nullptr;
    LayerRec* layer = nullptr;
    TableRec* table = nullptr;
    MapObject label{};  // a copy of the label as it was pressed
    IntPoint box[4]{};  // its box in window pixels
    IntPoint press{}, last{};
    bool moved = false;
    bool shown = false;  // the moved box is on the window
};
Drag gDrag;

// The label's box moved by (dx, dy), as an outline.
void DrawMovedBox(PwlWindow* w, int dx, int dy) {
    WinDrawBegin(w, 0);
    FeedbackDrawMode(w, 1);
    DrawSetPenValues(w, 1, 2, 0x000000);
    BrushStyle hollow{1, 0, 0xFFFFFF, 1};
    DrawSetBrush(w, &hollow);
    PwlPoint pts[5];
    for (int i = 0; i < 5; ++i)
        pts[i] = PwlPoint{ClampToWinShort(gDrag.box[i % 4].y + dy), ClampToWinShort(gDrag.box[i % 4].x + dx)};
    DrawOpenPolyline(w, pts, 5);
    FeedbackDrawMode(w, 0);
    WinDrawEnd(w, 1);
}

void HideMovedBox() {
    if (!gDrag.shown) return;
    DrawMovedBox(gDrag.window, gDrag.last.x - gDrag.press.x, gDrag.last.y - gDrag.press.y);
    gDrag.shown = false;
}

void EndDrag() {
    ObjFreeData(&gDrag.label);
    gDrag = Drag{};
}

// One label's highlight, drawn or taken away (it inverts).
void DrawOneSelected(PwlWindow* w, MapLabelState* m, const LayerTableRef& lt, std::int32_t row) {
    MapObject* label = nullptr;
    if (!MapLabelObjectOfRow(m, row, lt.layer->labelState, &label) || !label) return;
    WinDrawBegin(w, 0);
    ObjDrawInWindow(w, lt.layer, lt.table, label);
    WinDrawEnd(w, 1);
}

Flag16 Press(PwlWindow* w, MapWinRec* map, int h, int v, int shift) {
    auto* m = static_cast<MapLabelState*>(map->labelState);
    MapObject copy;
    InitMapObject(&copy, kObjNone);
    LayerTableRef lt{};
    if (!MapLabelPickAt(map, h, v, &copy, &lt)) return 0;
    const std::int32_t row = copy.rowId;
    LabelClickSelect(&lt, row, w, shift);
    // Shift took it out of the selection: nothing to drag.
    if (!LabelIsSelected(m, row, lt.layer->labelState)) {
        ObjFreeData(&copy);
        return 1;
    }
    if (gDrag.window) EndDrag();
    gDrag.window = w;
    gDrag.layer = lt.layer;
    gDrag.table = lt.table;
    gDrag.label = copy;
    GetObjectAttribute(&copy, kAttrTextRotatedBox, gDrag.box);
    gDrag.press = gDrag.last = IntPoint{h, v};
    return 1;
}

}  // namespace

Flag16 LabelClickSelect(const LayerTableRef* ref, std::int32_t row, PwlWindow* window, int add) {
    MapWinRec* map = MapWinFromWindow(window);
    auto* m = map ? static_cast<MapLabelState*>(map->labelState) : nullptr;
    if (!m) return 0;
    MapLabelState* holder = nullptr;
    const bool any = MapLabelSelectionOwner(&holder, nullptr) && MapLabelSelectionSize(holder) > 0;
    const bool here = any && holder == m;
    bool changed = false;
    // Labels of one map at a time: those of another go.
    if (any && !here) {
        LabelSelectionChanged();
        changed = true;
    }
    Flag16 result = 1;
    if (row <= 0 || !ref || !ref->layer || !ref->layer->labelState) {
        if (!add && here) {
            LabelSelectionChanged();
            changed = true;
        }
        result = 0;
    } else if (LabelIsSelected(m, row, ref->layer->labelState)) {
        if (add) {
            DrawOneSelected(window, m, *ref, row);
            MapLabelSetSelected(m, row, ref->layer->labelState, 0);
            changed = true;
        }
    } else {
        changed = true;
        // A plain click selects the label alone.
        if (!add || !here) LabelSelectionChanged();
        const bool alone = !add || !here;
        if (MapLabelSetSelected(m, row, ref->layer->labelState, 1)) {
            if (alone)
                MapLabelDrawSelected(m, window, 0);
            else
                DrawOneSelected(window, m, *ref, row);
        }
    }
    // The menus follow (Edit Clear acts on the selected labels).
    if (changed) FrontWinSendNotify(kNotifyMenusRebuilt);
    return result;
}

Flag16 MapLabelPickAt(MapWinRec* map, int h, int v, MapObject* copy, LayerTableRef* lt) {
    auto* m = map ? static_cast<MapLabelState*>(map->labelState) : nullptr;
    if (!m || !copy || !lt || !MapLabelAnyPlaced(m, 1)) return 0;
    IntRect r{h - kPickTolerance, v - kPickTolerance, h + kPickTolerance, v + kPickTolerance};
    if (MapLabelBeginScan(m, &r, 0) <= 0) return 0;
    if (!MapLabelNextHit(m, copy, lt) || !lt->layer || !lt->layer->labelState) {
        ObjFreeData(copy);
        return 0;
    }
    return 1;
}

Flag16 MapLabelMouseEvent(MapWinRec* map, int kind, int h, int v, int shift) {
    PwlWindow* w = map ? map->window : nullptr;
    if (!w || !map) return 0;
    if (kind == kPress) return Press(w, map, h, v, shift);
    if (gDrag.window != w) return 0;
    if (kind == kMove) {
        const int dx = h - gDrag.press.x, dy = v - gDrag.press.y;
        if (!gDrag.moved && std::abs(dx) < kDragSlop && std::abs(dy) < kDragSlop) return 1;
        gDrag.moved = true;
        HideMovedBox();
        gDrag.last = IntPoint{h, v};
        DrawMovedBox(w, dx, dy);
        gDrag.shown = true;
        return 1;
    }
    if (kind != kRelease) return 0;
    HideMovedBox();
    // The layer may have gone while the button was down.
    bool layerThere = gDrag.layer == map->content->cosmeticLayer;
    for (LayerRec* l = map->content->layers.first; l && !layerThere; l = l->next)
        layerThere = l == gDrag.layer;
    if (!layerThere) {
        EndDrag();
        return 1;
    }
    const int dx = h - gDrag.press.x, dy = v - gDrag.press.y;
    if (gDrag.moved || std::abs(dx) >= kDragSlop || std::abs(dy) >= kDragSlop) {
        // The label point goes as far as the pointer went.
        IntPoint anchor{}, view{};
        GetObjectAttribute(&gDrag.label, kAttrTextAnchor, &anchor);
        XformDataToViewPoints(&gDrag.layer->mapTransform, &anchor, &view, 1);
        IntPoint drop{view.x + dx, view.y + dy};
        LabelDragEnd(map, gDrag.layer, gDrag.table, &gDrag.label, &drop);
    }
    EndDrag();
    return 1;
}

Flag16 MapLabelDragActive(const PwlWindow* w) {
    return w && gDrag.window == w ? 1 : 0;
}

void MapLabelDragCancel(PwlWindow* w) {
    if (!w || gDrag.window != w) return;
    HideMovedBox();
    EndDrag();
}
