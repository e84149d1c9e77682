#pragma once
// The selection checks that the menu commands of the Objects operations run
// before they open their dialogs: each scans the selected objects and
// reports one message when the selection does not suit the command. Each
// returns 1 when it suits, 0 after its message.
#include <cstdint>

#include "core/types.h"
#include "geometry/idset.h"

struct MapObject;
struct TableRec;

// A table and a set of its row ids.
struct ObjOpRowList {
    TableRec* table;
    std::int16_t word;
    IdSet ids;
};
Flag16 ObjOpRowSetAdd(ObjOpRowList* list, std::int32_t row);
void ObjOpRowSetFree(ObjOpRowList* list);
// Calls fn with the object of each row in id order until it answers 0; the
// last answer (0 without a set or a table).
using ObjOpRowFn = Flag16 (*)(const MapObject* object, void* user);
Flag16 TableForEachSelectedObject(ObjOpRowList* list, int fetch, ObjOpRowFn fn, void* user);
// The same walk over the rows of the editing target (0 without one).
Flag16 TargetForEachRow(int fetch, ObjOpRowFn fn, void* user);

Flag16 CheckSelectionForCmd1605();
Flag16 CheckSelectionForCmd1620(std::int16_t* areas);
Flag16 CheckSelectionForCmd1612(int mode, std::int16_t* targetHasObject);
Flag16 CheckSelectionForCmd1617();
Flag16 CheckSelectionForCmd1621();
Flag16 CheckSelectionForCmd1618();
Flag16 CheckSelectionForCmd1606();
Flag16 CheckSelectionForCmd1616(std::int16_t* sawPoint);
Flag16 CheckSelectionForCmd1622();
// nodeIndex: the selected node of the polyline (-1 when no node is selected).
Flag16 CheckSelectionForCmd1626(std::int32_t selectedNode, std::int32_t* nodeIndex);
