#pragma once
// How selected objects and the objects of the editing target are drawn over
// a map: the highlight styles and the highlight of one object.
#include "core/types.h"
#include "mapwin/mappipeline.h"

struct PwlWindow;
struct MapObject;
struct CoordTransform;

// The selection's highlight: line pen, no border pen, brush and symbol colour
// from the preferences, the program's own red highlight while they are unset.
void MapSelectionHighlightStyles(MapRowStyle* out);
// The editing target's styles (the preferences' target styles, or the
// program's own blue ones while they are unset).
void MapTargetHighlightStyles(MapRowStyle* out);
// Draws one object highlighted: points, texts and multipoints as filled boxes
// in the symbol colour, every other kind with the styles (a transparent brush
// made opaque on white).
Flag16 MapDrawHighlight(PwlWindow* window, MapObject* object, const CoordTransform* transform,
                        const MapRowStyle* styles);
