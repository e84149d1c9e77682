#pragma once
// The label tool, object tips and the pointer's position: what lies under
// the pointer, told the map's way. The label tool (14) labels the object
// under a click (a label of its own, kept as an edited label) and drags a
// placed label to a new place; object tips show the object's label text in
// a tooltip while the pointer rests over it; the status bar shows where the
// pointer is in map units when the map's status display asks for it.
#include <cstdint>

#include "core/types.h"

struct PwlWindow;
struct PwlEvent;
struct MapWinRec;
struct LayerRec;
struct TableRec;
struct MapObject;
struct IntPoint;

enum : int { kToolIdLabel = 14 };

void LabelToolEvent(PwlWindow* window, PwlEvent* event);
// Asks the map window to label the object at the window point: a point
// object at its own place, a line at the nearest point of its line, anything
// else at the point. 0 outside map windows or when the layer shows no labels.
Flag16 LabelObjectAt(PwlWindow* window, LayerRec* layer, TableRec* table, MapObject* object,
                     const IntPoint* pixel);

// Every move and button release of a map window: with the tips preference on
// and a select, label, info or hotlink tool, the tip of the object under the
// pointer is asked for.
void ToolObjectTips(PwlWindow* window, MapWinRec* map, PwlEvent* event);
void ObjectTipShow(PwlWindow* window, PwlEvent* event);
// The tip text of the object under the remembered point (trimmed, line
// breaks as line feeds); its length, 0 when there is none.
std::int32_t ObjectTipText(char* text, std::int32_t size);
// Forgets the remembered window of the tips (the window closes).
void ObjectTipForget(PwlWindow* window);

// The pointer's position shown in the status bar (map and cartographic
// legend windows whose status display shows it).
void ToolStatusPosition(PwlWindow* window, MapWinRec* map, const IntPoint* pixel);
