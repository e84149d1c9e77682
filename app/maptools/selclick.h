#pragma once
// The select tool's clicks turned into selection changes: a plain click on
// an object selects it alone (one already selected keeps the selection), an
// added click (Shift) toggles it, a click on empty ground clears.
#include <cstdint>

#include "core/types.h"

struct PwlWindow;
struct PwlEvent;
struct MapObject;
struct ObjRef;
struct LayerRec;
struct TableRec;

void SelectionClearAll();
// The click on an object (add: the click extends the selection); 1 when the
// object is selected afterwards.
Flag16 SelectionClickObject(PwlWindow* window, const ObjRef* ref, const MapObject* object, int add);
Flag16 SelectionToggleObject(PwlWindow* window, const ObjRef* ref, const MapObject* object, int add);
// Whether the row of the tool's target table is selected.
Flag16 SelectionHasTargetRow(PwlWindow* window, LayerRec* layer, TableRec* table, std::int32_t row);
// Whether the window holds the selected labels.
Flag16 WinHasSelectedLabel(PwlWindow* window);
