#pragma once
// Drawing a raster image or grid layer into a map's drawing: the part of the
// picture under the area being drawn, scaled onto it through the raster
// engine with the layer's (or its table's) display settings.
#include "core/types.h"
#include "draw/surface.h"
#include "platform/native/native_draw.h"
#include "raster/rasterrec.h"

struct MapDrawCtx;
struct LayerRec;

// Whether a picture must be drawn into an off-screen image first: the window
// records an enhanced metafile and the picture is translucent or (unless
// the window's sixth option word says the device does it) transparent.
bool RasterNeedsOffscreen(DrawSurface* window, const RasterDisplayRec* display);
// Draws part of a picture (source in pixels) onto a rectangle of the window
// (through dc when one is given, else the window's own).
Flag16 RasterDrawImage(RasterImageRec* rec, const OvPixelRect* source, DrawSurface* window, PwlNdc dc,
                       const OvIntRect* destination, int extra, std::uint32_t colour, int grey, int contrast,
                       int brightness, int alpha);
// The layer drawn in a map's drawing (its context's target, transform and
// rectangle). 1 when drawn or when nothing was to be drawn; 0 when the picture failed.
Flag16 RasterLayerDraw(const MapDrawCtx* ctx, LayerRec* layer);
