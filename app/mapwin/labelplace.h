#pragma once
// Turning the drawn rows of a layer into label text objects: the candidates
// collected while the layer is drawn, walked in ascending row id up to the
// layer's maximum, each label anchored, angled, laid out in view coordinates
// and tested against the labels already placed.
#include <cstdint>

#include "core/types.h"
#include "draw/surface.h"
#include "geometry/mapobject.h"

struct LabelState;
struct MapLabelState;
struct TableRec;
struct CoordTransform;

// Tag bit of a candidate whose object is linear or a collection.
constexpr std::int32_t kLabelTagNodes = 0x40000000;

// The pass of a layer's labels, placed into `m` (the labels of the drawing
// under way: a render's, or those a map window keeps).
Flag16 LabelStateBeginPass(MapLabelState* m, LabelState* state);
void LabelStateSkipPass(LabelState* state);
void LabelStateCollectObject(const MapLabelState* m, LabelState* state, const MapObject* object,
                             const TableRec* table, const CoordTransform* transform);
// Whether the layer's labels show at the map's zoom (and, checkCandidates,
// whether the pass into m, or the screen's outside one, has rows to label).
Flag16 LabelStateVisible(LabelState* state, int checkCandidates, const MapLabelState* m = nullptr);
// The next candidate tag, or -1.
std::int32_t LabelStateNextCandidate(MapLabelState* m, LabelState* state, const TableRec* table,
                                     const CoordTransform* t);
// The next row that needs a label (labelObject null) or whose kept label is
// shown again (labelObject set); 0 when the walk is over.
Flag16 LabelStateNextRowToLabel(MapLabelState* m, LabelState* state, TableRec* table, std::int32_t* row,
                                MapObject** labelObject, int* withNodes, const CoordTransform* transform);
// The label of the table's current row, whose object is `object`; with test
// the label is refused (null) when it overlaps or repeats a placed one of m,
// and a label kept is placed in m. The result is owned by m's current list
// when placed, else by the caller.
MapObject* LabelCreateForRow(MapLabelState* m, LabelState* state, const MapObject* object, TableRec* table,
                             const CoordTransform* transform, int test);
void LabelStateEndPass(MapLabelState* m, LabelState* state);
// Lays a kept label out again in the current view (its box from its label point).
void LabelObjRelayout(LabelState* state, MapObject* label, MapLabelState* m, const CoordTransform* t);
Flag16 LabelAnchorForObject(MapLabelState* m, const MapObject* object, LabelState* state, IntPoint* anchor,
                            IntPoint segment[2], const CoordTransform* transform);
// The reading angle of a segment in tenths of a degree (0..3599), left to right on the device.
std::int16_t LabelSegmentAngle(const IntPoint segment[2], const CoordTransform* transform);
// Lays a label out on a window: its four-corner box in device coordinates.
Flag16 LabelLayoutBox(DrawSurface* window, const MapObject* label, const CoordTransform* transform,
                      IntPoint box[4]);
