#pragma once
// A map's content: what the map is, apart from any window showing it. Its
// layers (first = top) with their themes and label settings, the cosmetic,
// image and overlay layers, the map's coordinate system, its extent (the
// whole bounds and the view in map units, the zoom and the scale), units,
// clipping, caption font and style scale. A map window holds one (maprec.h),
// and so does a cartographic legend; the automation map generator renders
// one that no window holds. Its layers point back at it (LayerRec::map).
//
// Where a content is seen: a viewport, the device rectangle in pixels that
// its view is mapped onto (a window's client area, the map generator's
// image). The view functions (mapview.h) take the content and a viewport;
// a render (maprender.h) takes the content and settings of its own.
#include <cstdint>

#include "coordsys/coordsys.h"
#include "core/types.h"
#include "geometry/rect.h"
#include "geometry/styles.h"
#include "mapwin/distance.h"
#include "mapwin/maplayer.h"

struct MapClipRec;
struct CartLegendRec;

struct MapContent {
    // The map's system. Its view mapping is the one the view functions last
    // set for a viewport (integer coordinates are that viewport's pixels).
    CoordSysRec coordSys;
    DRect wholeBounds;
    DRect view;
    DRect savedView;
    UnitDisplayFormat xyUnits;  // display byte: 0 decimal degrees, 1 DMS, 2 grid reference
    UnitDisplayFormat distanceUnits;
    UnitDisplayFormat areaUnits;
    std::uint16_t distanceType;  // 0 spherical, 1 Cartesian
    std::int16_t viewFlag;
    LayerList layers;
    LayerRec* cosmeticLayer;
    // The cosmetic table's change stamp when a workspace last kept its objects (0: never).
    std::uint32_t cosmeticSavedStamp;
    std::int16_t layerCount;
    LayerRec* editableLayer;
    double zoom;  // view width in distanceUnits
    double settledZoom;
    double scale;
    FontStyle captionFont;
    MapClipRec* clip;
    LayerRec* imageLayer;
    LayerRec* overlayLayer;
    double styleScale;                 // 0 means 1
    std::int16_t moveNodesOwn;         // the map has a Move Nodes value of its own
    std::int16_t moveNodes;            // that value (else the preference holds)
    struct CartLegendRec* cartLegend;  // set: the content is a cartographic legend's (mapwin/cartleg.h)
    // The holders of the content (MapContentHold); the last MapContentFree frees it.
    std::int32_t holders;
};

// A content with no layers (zero-filled, zoom 1, a plain system); null when
// there is no memory. The caller holds it once.
MapContent* MapContentCreate();
// Lets the caller's hold go; the last one frees the content with its layers
// (the cosmetic table with its layer), its clipping and its themes. *content
// becomes null.
void MapContentFree(MapContent** content);
// Frees the layers (the cosmetic and overlay layers among them) and the
// clipping, leaving an empty content to its holders (the map layer's stop).
void MapContentReleaseLayers(MapContent* content);
// One more holder: a content that outlives the window it came from (the map
// generator's) is held by both.
MapContent* MapContentHold(MapContent* content);
// Frees a layer that left its content (or never joined it): a cosmetic
// layer's table goes with it, a theme layer's theme too. *layer becomes null.
Flag16 MapContentFreeLayer(LayerRec** layer);
// Whether the content is one made and not yet freed.
Flag16 MapContentIsLive(const MapContent* content);
// Every content made and not yet freed, in the order they were made: a table
// that closes leaves the layers of those that no window shows as well.
int MapContentLiveCount();
MapContent* MapContentLiveAt(int index);
// The layers over the table leave the content and are freed (a table that
// closes under a content that no window shows); 1 when one did.
Flag16 MapContentDropTable(MapContent* content, const struct TableRec* table);

// The style scale in force (1 when the field holds 0); setting 1.0 stores 0.
double MapContentStyleScale(const MapContent* content);
void MapContentSetStyleScale(MapContent* content, double scale);

// Where a content is seen: the device rectangle, in pixels from (0, 0).
struct MapViewport {
    IntRect device;
};
// A viewport of width x height pixels (each at least 1).
MapViewport MapViewportOfSize(std::int32_t width, std::int32_t height);
