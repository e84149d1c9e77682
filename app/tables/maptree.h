#pragma once
// The R-tree over the blocks of a map file: index nodes above object blocks.
#include <vector>

#include "tables/mapcursor.h"
#include "tables/mapfile.h"

// Offered each node rectangle (isRecord 0) and each record's bounds (isRecord 1);
// nonzero accepts.
using MapFilterFn = int (*)(const IntRect* rect, int isRecord, void* data);
// Records the file address of a row's object (0 removes it); nonzero on success.
using MapRowStoreFn = int (*)(std::int32_t row, std::int32_t address, void* data);
// Gives the file address of a row's object; nonzero when the row has one.
using MapRowLookupFn = int (*)(std::int32_t row, std::int32_t* address, void* data);

struct MapTreeScan {
    // The walk's block buffer and level stack.
    MapCursorState cursor;
    // The block the buffer holds, of which file, at which change count (0: none).
    std::int32_t blockPos;
    const MapFileState* blockFile;
    std::int32_t blockChange;
    bool started;
    bool spatialOrder;
    bool failed;  // the search ended on a damaged block or record
};

void MapTreeScanInit(MapTreeScan* scan, int spatialOrder);
// Next object of a depth-first search; 1 with an object, 0 at the end.
Flag16 MapTreeSearchNext(MapTreeScan* scan, MapFileState* mf, int withData, MapFilterFn filter,
                         void* filterData, MapObject* object, std::int32_t* position);
Flag16 MapTreeFetchRow(MapFileState* mf, std::int32_t row, int withData, MapRowLookupFn lookup,
                       void* lookupData, MapFilterFn filter, void* filterData, MapObject* object,
                       std::int32_t* position);
Flag16 MapTreeInsert(MapFileState* mf, const MapObject* object, std::int32_t row, MapRowStoreFn store,
                     void* storeData);
Flag16 MapTreeDelete(MapFileState* mf, std::int32_t row, MapRowLookupFn lookup, void* lookupData,
                     ObjectKind* oldKind);
// Deletes the row's record and inserts the object in its place; when the
// insert fails the row keeps its old object (0). A row without an object is
// a plain insert. The old kind goes to the part's counters.
Flag16 MapTreeReplace(MapFileState* mf, const MapObject* object, std::int32_t row, MapRowLookupFn lookup,
                      void* lookupData, MapRowStoreFn store, void* storeData, ObjectKind* oldKind);
// A bulk load of objects that come in spatial order: each goes on in the leaf
// the one before went to while it fits, else into a new leaf beside the one
// an insert would choose, so no leaf is searched for or split. The state
// lives from the first object to the last and holds the leaf being filled:
// MapTreeAppendEnd writes it, gives its rows their addresses (0 when that
// fails) and frees the state.
struct MapTreeAppendState;
MapTreeAppendState* MapTreeAppendBegin();
Flag16 MapTreeAppendEnd(MapTreeAppendState* state);
Flag16 MapTreeAppendSorted(MapFileState* mf, MapTreeAppendState* state, const MapObject* object,
                           std::int32_t row, MapRowStoreFn store, void* storeData);
// Takes back the deletion of a row's record (a replace whose insert failed).
Flag16 MapTreeUndelete(MapFileState* mf, std::int32_t address, std::int32_t row);
// Rewrites the file in spatial order without deleted records, replacing it
// (a new file renamed over the old one); the new address of every row goes
// through `store` once the new file is in place.
Flag16 MapTreePack(MapFileState* mf, MapPartRec* part, MapRowStoreFn store, void* storeData);
Flag16 MapTreeSampleRect(MapFileState* mf, IntRect* rect);
