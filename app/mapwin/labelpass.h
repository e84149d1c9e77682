#pragma once
// Label passes during map drawing: the hooks the drawing pipeline calls (begin
// of a redraw, begin or skip of a layer, each drawn object, the label passes
// of a range of layers), the pass context that decides whether placed labels
// are reused, and the drawing of one label.
#include <cstdint>

#include "core/types.h"
#include "draw/surface.h"
#include "geometry/mapobject.h"
#include "geometry/rect.h"

struct MapWinRec;
struct MapContent;
struct MapDrawCtx;
struct MapRenderCtx;
struct LayerRec;
struct LabelState;
struct MapLabelState;
struct MapLabelEntry;
struct PwlWindow;
struct TableRec;
struct CoordTransform;

// Pipeline hooks, into the labels of the render's context (rc->labels).
// rect {top, left, bottom, right} or null (the rectangle drawn).
void MapLabelBeginRedraw(const MapRenderCtx* rc, const std::int16_t* updateRect, int fullRedraw);
Flag16 LayerLabelBeginPass(const MapRenderCtx* rc, LayerRec* layer);
void LayerLabelSkipPass(LayerRec* layer);
void LayerLabelCollect(const MapRenderCtx* rc, LayerRec* layer, const MapObject* object);
Flag16 MapWinDrawLabels(MapDrawCtx* ctx, int fromIndex, int toIndex, int endPass);

Flag16 MapWinAnyLayerLabels(const MapContent* map, int checkCandidates);

// Pass context.
void MapLabelBeginDraw(MapLabelState* m, const IntRect* clientRect, const IntRect* updateRect,
                       DrawSurface* window, double zoom, const DRect* view, double outputScale, int screen,
                       int fullRedraw);
void MapLabelEndPass(MapLabelState* m, int userBreak);
// 1 when a kept label of the row is shown in this pass (labelObject set),
// 0 when the row has none (a new label is built), -1 when a kept one is refused.
int MapLabelAcceptCandidate(MapLabelState* m, LabelState* state, std::int32_t row, TableRec* table,
                            MapObject** labelObject, int* listFound, const CoordTransform* t);
// The next label of the state in the current list to draw again; cursor null starts.
Flag16 MapLabelNextCached(MapLabelState* m, LabelState* state, MapObject** labelObject,
                          MapLabelEntry** cursor);
// After the window scrolled by dx, dy pixels; 1 when the whole window must be drawn again.
Flag16 MapLabelScroll(MapLabelState* m, int dx, int dy);
// The region (MapObject of kind 5) covering the current view rectangle in
// the data coordinates of the transform; create rebuilds it.
MemHandle MapLabelBuildViewRegion(MapLabelState* m, int create, const CoordTransform* t);
// The view region of the pass, built on first use (null without a view).
MemHandle LabelStateViewRegion(MapLabelState* m, const CoordTransform* t);
Flag16 MapLabelEntryListed(MapLabelState* m, const MapLabelEntry* e);

// Draws one label (its callout line, then its text) into the window.
Flag16 MapLabelDrawObject(DrawSurface* window, const MapObject* label, const LayerRec* layer,
                          const CoordTransform* t);

// The selected labels of the current screen list drawn over the window, each
// as a selection (inverting, so a second drawing takes it away); deselect
// clears every selected label, those of the kept list too.
void MapLabelDrawSelected(MapLabelState* m, PwlWindow* window, int deselect);
// The selected labels, when this window's map holds the label selection.
void MapWinDrawSelectedLabels(PwlWindow* window);
// The object selection changed: the selected labels are taken away.
void LabelSelectionChanged();
