#pragma once
// Storing an object in a table row and removing it, with the redraw
// notifications of the areas that changed.
#include <cstdint>

#include "core/types.h"
#include "geometry/idset.h"
#include "geometry/rect.h"

struct MapObject;
struct TableRec;

// Services of the selection, the layout windows and the window notifications
// that object storing calls. Unset entries mean: no selection, no node-range
// selection, no layout windows, nothing to notify.
struct ObjStoreHooks {
    TableRec* (*selectionTable)();
    const IdSet* (*selectionRows)();
    Flag16 (*nodeSelActive)();
    void (*nodeSelClear)();
    void (*selectionSetRow)(TableRec* table, std::int32_t row);
    Flag16 (*canMoveToRow)(TableRec* table, std::int32_t row);
    void (*layoutTextUpdate)(TableRec* table, MapObject* text);
    void (*notifyNewObject)(TableRec* table, std::int32_t row, const DRect* area, const MapObject* object);
    void (*notifyFrameWindow)(TableRec* table);
};
void ObjStoreSetHooks(const ObjStoreHooks* hooks);

Flag16 ObjStoreInTableRow(TableRec* table, std::int32_t row, MapObject* object, void* editOwner,
                          const IntRect* previousBounds, std::int32_t tag);
Flag16 ObjDeleteFromTableRow(TableRec* table, std::int32_t row, void* editOwner);
