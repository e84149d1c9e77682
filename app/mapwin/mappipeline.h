#pragma once
// Drawing a map: every layer bottom-up, then the cosmetic layer, into the
// window's off-screen picture (or the device being drawn for output).
#include <cstdint>
#include <list>

#include "core/types.h"
#include "draw/surface.h"
#include "geometry/mapobject.h"
#include "geometry/rect.h"
#include "geometry/styles.h"
#include "mapwin/mapclip.h"
#include "values/value.h"

struct PwlWindow;
struct PwlEvent;
struct MapContent;
struct MapWinRec;
struct MapRenderCtx;
struct LayerRec;
struct CoordTransform;

struct ThemeRec;
struct TableRec;

// One drawing pass.
struct MapDrawCtx {
    const MapRenderCtx* render;  // the render's context (render->draw, render->content)
    DrawSurface* window;         // what is drawn on (render->draw)
    const MapContent* rec;       // the content drawn, which the pass leaves as it was (render->content)
    int layerIndex;
    std::int16_t themesOnly;
    std::int32_t drawn;       // objects drawn in this pass
    MemHandle visibleThemes;  // IdSet: indexes of the visible ranges and values theme layers
    // The rows drawn in this pass that are selected, and that are in the
    // editing target, with the layer and table they were met in.
    LayerRec* selLayer;
    TableRec* selTable;
    MemHandle selRows;
    LayerRec* tgtLayer;
    TableRec* tgtTable;
    MemHandle tgtRows;  // null when no editing target is set
    // The sheets of seamless layers, each drawn as a layer of its own; they
    // last the pass, since the selection drawn at its end may name one.
    std::list<LayerRec> sheetLayers;
    MapClipWork clip;  // what the map's clipping builds for the drawing
};

// The styles one object is drawn with (line pen, border pen, brush, font, symbol).
using MapRowStyle = CurrentStylesRec;

// The tools' feedback (snap marks, rubber bands) is taken off a window's
// picture while something is drawn over it and put back afterwards; holds
// inside a hold do nothing.
class MapToolFeedbackHold {
  public:
    explicit MapToolFeedbackHold(PwlWindow* window);
    ~MapToolFeedbackHold();
    MapToolFeedbackHold(const MapToolFeedbackHold&) = delete;
    MapToolFeedbackHold& operator=(const MapToolFeedbackHold&) = delete;

  private:
    PwlWindow* window_;
};

// The paint of a map window: its picture when that is whole, else a redraw.
Flag16 MapWinPaint(MapWinRec* rec, PwlEvent* event);
// The layers, the cosmetic layer, the labels (into the context's) and (unless
// partial) the highlights, drawn on the context's target; rect {top, left,
// bottom, right} or null. Renders (maprender.h) and the partial redraws of
// the window call it.
Flag16 MapWinDrawLayers(const MapRenderCtx& rc, const std::int16_t* rect, int partial, int fromLayer,
                        int labels);
Flag16 MapWinDrawLayer(MapDrawCtx* ctx, LayerRec* layer, int cosmetic, int partial);
void MapWinRedraw(MapWinRec* rec);
void MapWinRefreshOrRedraw(MapWinRec* rec, int fromLayer);
// Draws the window's picture now, whether a paint is owed or not.
Flag16 MapWinRedrawNow(MapWinRec* rec);
// The picture is out of date: the window's next paint draws it (a redraw
// under way is stopped and begun again). Every change of the view, the
// layers, their styles or the selection ends here.
void MapWinInvalidate(MapWinRec* rec);
// Draws now when a paint is owed (for callers that need the picture before
// the next paint); 1 when nothing was owed.
Flag16 MapWinUpdateNow(MapWinRec* rec);

// The style of one row by its layer's kind (and the ranges and values themes
// folded over it); *draw 0 when the row is not drawn. 0 when a row of a
// theme's table cannot be fetched.
Flag16 MapLayerResolveRowStyle(MapDrawCtx* ctx, LayerRec* layer, int kind, LayerRec* above, int kindAbove,
                               MapObject* object, MapRowStyle* style, int* draw, int* styled);
// Draws one object by its layer's kind; *drawn tells whether it counts as drawn.
Flag16 MapDrawLayerObject(MapDrawCtx* ctx, LayerRec* layer, int kind, MapObject* object,
                          const MapRowStyle* style, int* drawn, int partFlags);
// The object with a style under the map's clipping (the drawing's clip work,
// or null: unclipped).
Flag16 MapDrawStyledObject(MapObject* object, DrawSurface* window, LayerRec* layer, MapClipWork* clip,
                           const CoordTransform* transform, const MapRowStyle* style, int showArrows,
                           int showCentroids, int showNodes, int partFlags);

// Dot density: the number of dots of a row's value, and their drawing.
std::int32_t DotDensityCount(const MapObject* object, const ThemeRec* theme, const ValueCell* value);
void DotDensityDraw(const ThemeRec* theme, const MapObject* object, DrawSurface* window,
                    const MapClipWork* clip, const CoordTransform* transform, std::int32_t count);

// Whether the row takes part in a ranges or values theme (value: the theme
// expression's value, filled here).
Flag16 ThmRowMatches(const ThemeRec* theme, std::int32_t row, ValueCell* value);
// The style of the entry the value falls in over the object's style; 0 when none applies.
Flag16 ThmApplyEntryStyle(const ThemeRec* theme, const ValueCell* value, const MapObject* object,
                          MapRowStyle* style);

// Every row of `ids` drawn as selected in the drawing through the layer's
// transform: with useEditMode in the map window's edit mode (the nodes show
// while reshaping, on its own screen), else plainly. 0 when a user break stopped it.
Flag16 LayerDrawSelectedRows(const MapDrawCtx* ctx, LayerRec* layer, TableRec* table, MemHandle ids,
                             const MapRowStyle* styles, int useEditMode);
// Partial redraws of a map window: the highlight of some rows of one layer
// (highlight on: the selection's highlight, off: the target's style); rows
// null with oneRow for a single row. Rows highlighted are added to
// `collected` when given.
Flag16 MapWinDrawSelectionRows(MapWinRec* rec, LayerRec* layer, TableRec* table, const MemHandle* rows,
                               std::int32_t oneRow, int knownPresent, MemHandle* collected, int highlight);
Flag16 MapWinPartialRedraw(MapWinRec* rec, LayerRec* layer, TableRec* table, const MemHandle* rows,
                           std::int32_t oneRow, int knownPresent, MemHandle* collected);
Flag16 MapWinDrawTargetRows(MapWinRec* rec, LayerRec* layer, TableRec* table, const MemHandle* rows);
// Whether the raster palette of the window changed (never with the images of this build).
Flag16 MapWinRasterPalettes(MapWinRec* rec, const std::int16_t* rect);
