#pragma once
// Reshape mode of a map window: the select tool drags the nodes and the
// centroid of the one selected object, the add-node tool puts a node into
// one of its segments, and Clear deletes the selected nodes. Each edit is
// stored back into the object's row (13 node added, 14 nodes deleted, 15
// nodes or centroid moved) and takes the shared nodes of other objects along.
#include <cstdint>

#include "core/types.h"
#include "geometry/rect.h"

struct PwlWindow;
struct PwlEvent;
struct MapWinRec;
struct MapObject;
struct LayerRec;
struct TableRec;

enum : int { kEditCodeNodeAdded = 13, kEditCodeNodesDeleted = 14, kEditCodeNodesMoved = 15 };
// The add-node tool.
enum : int { kToolIdAddNode = 23 };

Flag16 MapWinIsReshaping(const MapWinRec* map);

// The select tool in a map in reshape mode, and the add-node tool.
void ReshapeToolEvent(PwlWindow* window, PwlEvent* event);
void AddNodeToolEvent(PwlWindow* window, PwlEvent* event);
// Ends a node drag or a node insertion without an edit (null: any window).
void ReshapeToolsAbort(PwlWindow* window);

// The edits of the reshaped object (offsets and points in its coordinates).
Flag16 ToolReshapeMoveNodes(PwlWindow* window, std::int32_t dx, std::int32_t dy);
Flag16 ToolReshapeMoveCentroid(PwlWindow* window, const IntPoint* point);
// A node before `index` of the section (exact: the point lies on the segment).
Flag16 ToolReshapeAddNode(PwlWindow* window, int section, std::int32_t index, const IntPoint* point,
                          int exact);
Flag16 ToolReshapeDeleteNodes(PwlWindow* window);
// Stores the edited object into its row (`rect`: its earlier bounds, repainted
// with the new ones) under the edit code; with updateNow the window is
// painted at once.
Flag16 ReshapeStoreObject(MapObject* object, PwlWindow* window, LayerRec* layer, TableRec* table,
                          const IntRect* rect, int code, int updateNow);

// Clear in a map: the selected nodes in reshape mode, else the selected rows
// of the map's editable layer (undoable). 0 when the window is no map.
Flag16 MapToolsClearCommand(PwlWindow* window);
