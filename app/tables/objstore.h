#pragma once
// Storing an object in a table row and removing it, with the redraw
// notifications of the areas that changed.
#include <cstdint>

#include "core/types.h"
#include "geometry/idset.h"
#include "geometry/rect.h"

struct MapObject;
struct TableRec;

// The selection, the layout windows and the window notifications are
// reached through tables/hooks.h.

Flag16 ObjStoreInTableRow(TableRec* table, std::int32_t row, MapObject* object, void* editOwner,
                          const IntRect* previousBounds, std::int32_t tag);
Flag16 ObjDeleteFromTableRow(TableRec* table, std::int32_t row, void* editOwner);
