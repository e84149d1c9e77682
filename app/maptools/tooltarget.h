#pragma once
// What a tool acts on in a window: the object reference {layer, table}, the
// table and whether it may be edited, the window's label state, and the
// storing of drawn and edited objects into their rows.
#include <cstdint>

#include "core/types.h"
#include "geometry/rect.h"

struct PwlWindow;
struct LayerRec;
struct TableRec;
struct MapObject;
struct MapLabelState;
struct ObjRef;
struct CoordTransform;

Flag16 ObjRefEquals(const LayerRec* layer1, const TableRec* table1, const LayerRec* layer2,
                    const TableRec* table2);
void LayerRefInit(ObjRef* out, LayerRec* layer, TableRec* table);
// The table given, or the layer's own when none is.
void LayerResolveTable(LayerRec* layer, TableRec* table, LayerRec** layerOut, TableRec** tableOut);
// The table a tool acts on in the window and whether the layer may be
// edited; 0 in windows without tool targets.
Flag16 WinToolTarget(PwlWindow* window, LayerRec* layer, TableRec* table, TableRec** tableOut, int* editable);
// The label state of a map window; 0 when it has none.
Flag16 WinLabelState(PwlWindow* window, MapLabelState** out);
// Stores a newly drawn object as a new row of the map's editable layer
// (edit code 10); the reference receives the layer and table. 0 without an
// editable layer.
Flag16 ToolStoreNewObject(PwlWindow* window, MapObject* object, ObjRef* out);
// Writes an edited object back to its row with the edit code `mode`; a
// layer that may not be edited is refused with a message.
Flag16 ToolStoreObject(PwlWindow* window, MapObject* object, LayerRec* layer, TableRec* table,
                       const IntRect* previousBounds, int mode);
Flag16 WinIsMap(PwlWindow* window);
// The information dialog of an object (without one, of the window's first
// selected object), editable when its layer is; 1 when it was changed.
Flag16 ToolShowObjectInfo(PwlWindow* window, LayerRec* layer, TableRec* table, MapObject* object);
// What the drawing tools store into: the editable layer and its table (a
// reference of none without one), and the transform between the window's
// pixels and that table's coordinates; without an editable layer the
// transform is refused with a message.
ObjRef ToolTargetRef(PwlWindow* window);
Flag16 ToolTargetXform(PwlWindow* window, const CoordTransform** out);
// The same without a word to the user.
Flag16 ToolTargetXformQuiet(PwlWindow* window, const CoordTransform** out);
// A window kind without map layers whose windows keep drawn objects in a
// table of their own (a layout's page): the table, and the transform between
// the window's pixels and that table's coordinates (null: none now). The
// drawing tools store into it; null ops remove the kind.
struct ToolTargetKindOps {
    TableRec* (*table)(PwlWindow* window);
    const CoordTransform* (*transform)(PwlWindow* window);
};
void ToolTargetKindRegister(int kind, const ToolTargetKindOps* ops);
// Whether the window is of such a kind.
Flag16 ToolTargetIsTable(PwlWindow* window);
// The tool that picks a control point's map position for the raster image
// window: a press hands the map point (in the map's coordinate system) to it.
struct CoordSysRec;
void ControlPointToolEvent(PwlWindow* window, const CoordSysRec* coordSys, PwlEvent* event);
