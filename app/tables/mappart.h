#pragma once
// Object storage of a base table: one set of operations over a map file with
// its R-tree (kind 1), an object list in memory (kind 2) and a part that only
// keeps a coordinate system and bounds (kind 3). Server tables (kind 4) are
// refused here.
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "core/types.h"
#include "tables/mapfile.h"
#include "tables/maptree.h"
#include "tables/tablerec.h"

enum : std::int16_t { kStorageMapFile = 1, kStorageList = 2, kStorageBoundsOnly = 3, kStorageServer = 4 };

// A node of the object list: a copy of the object and its row.
struct MapListNode {
    MemHandle object;
    std::int32_t row;
};

// What MapPartRec::storage points at for kinds 1 and 2.
struct MapPartStorage {
    MapFileState map;                // kind 1
    std::vector<MapListNode> nodes;  // kind 2, in list order
    // Where each row's (first) node stands in `nodes`: kept up to date while
    // the list grows at its end, made again at the next look-up after a
    // change that moves nodes (mappart.cpp changes `nodes` only through it).
    std::unordered_map<std::int32_t, std::size_t> rowAt;
    bool rowAtValid;
    std::int32_t changeCount;  // raised by every store, replace and delete
    std::int32_t largestData;
    std::int32_t scanBufferSize;
};

struct MapPartWriteContext {
    MapPartRec* part;
};

// An object list that its table fills as scans ask for objects: before a
// scan steps, `area` makes the list hold every object inside the rectangle
// (null: every object); before a row's object is fetched, `row` reads that
// object. Objects read this way are no change of the list. `styles` gives a
// style list the table's styles without reading every object.
struct MapPartFeed {
    Flag16 (*area)(MapPartRec* part, const IntRect* rect, void* data);
    Flag16 (*row)(MapPartRec* part, std::int32_t row, void* data);
    // The table's own styles for a style list (null: those of the objects).
    Flag16 (*styles)(MapPartRec* part, struct StyleListRec* list, void* data);
};

// Adds an object read through the feed (appended, no change of the list).
Flag16 MapPartFeedObject(MapPartRec* part, const MapObject* object, std::int32_t row);
// Forgets every object read through the feed.
void MapPartFeedReset(MapPartRec* part);

struct MapPartScan {
    MapPartRec* part;
    std::int32_t changeCount;
    bool boundsAsked;
    MapTreeScan tree;
    std::size_t next;  // kind 2: next node
    MapFilterFn filter;
    void* filterData;
    IntRect rect;  // the rectangle of MapPartScanOpenRect
    bool hasRect;
    bool fed;
};

Flag16 MapPartInit(MapPartRec* part, int storageKind, BaseTableRec* owner, int fileKind,
                   const CoordSysRec* coordsys, int temporary, int withId);
Flag16 MapPartInitOpen(MapPartRec* part, int storageKind, BaseTableRec* owner, int withId);
Flag16 MapPartOpen(MapPartRec* part, int access);
Flag16 MapPartClose(MapPartRec* part);
// Reads the header and styles of a map file again (after the file was put back).
Flag16 MapPartReload(MapPartRec* part);
void MapPartTeardown(MapPartRec* part);
MapPartStorage* MapPartStorageOf(const MapPartRec* part);

Flag16 MapPartWriteBegin(MapPartWriteContext* ctx, MapPartRec* part);
void MapPartWriteEnd(MapPartWriteContext* ctx, MapPartRec* part);
Flag16 MapPartStoreObject(MapPartWriteContext* ctx, MapPartRec* part, const MapObject* object,
                          std::int32_t row, std::int32_t hint);
// Stores an object of a bulk load in spatial order into a map file part, as
// MapTreeAppendSorted places it (`order` from MapTreeAppendBegin); the part's
// extent and counters follow as with MapPartStoreObject.
struct MapTreeAppendState;
Flag16 MapPartStoreSorted(MapPartWriteContext* ctx, MapPartRec* part, MapTreeAppendState* order,
                          const MapObject* object, std::int32_t row);
Flag16 MapPartUpdateObject(MapPartWriteContext* ctx, MapPartRec* part, const MapObject* object,
                           std::int32_t row, std::int32_t hint);
Flag16 MapPartDeleteObject(MapPartWriteContext* ctx, MapPartRec* part, std::int32_t row);
void MapPartNoteObject(MapPartRec* part, const MapObject* object);
// Records that the row's object is deleted. In an object list this is a node
// whose object has kind 0 (scans pass over it), so that the list of a pending
// edit without a row map still says which stored objects are gone; other
// storage kinds delete the row's object.
Flag16 MapPartMarkDeleted(MapPartWriteContext* ctx, MapPartRec* part, std::int32_t row);
// What the part holds for a row: 0 nothing, 1 an object, 2 a deletion mark.
int MapPartRowEntry(MapPartRec* part, std::int32_t row);

// Whether the part's own style tables cannot give its objects' styles
// exactly (an object list has none).
Flag16 MapPartStylesIncomplete(const MapPartRec* part);
// Opens the part for reading and adds its style-table entries to the list;
// 1 when any entry was added.
struct StyleListRec;
Flag16 MapPartStyleList(MapPartRec* part, StyleListRec* list);

Flag16 MapPartScanOpen(MapPartScan* scan, MapPartRec* part);
Flag16 MapPartScanOpenRect(MapPartScan* scan, MapPartRec* part, const IntRect* rect);
// The rectangle open for drawing a view area; a fed list reads the objects
// of the area first.
Flag16 MapPartScanOpenArea(MapPartScan* scan, MapPartRec* part, const IntRect* rect);
void ScanSetFilter(MapPartScan* scan, MapFilterFn filter, void* data);
// Next object; position gets the record address (kind 1) or node index (kind 2).
Flag16 MapPartScanNext(MapPartScan* scan, int withData, MapObject* object, std::int32_t* position);
Flag16 MapPartScanFetch(MapPartScan* scan, std::int32_t row, int withData, MapObject* object);
void MapPartScanClose(MapPartScan* scan);

// Rewrites a map file without holes. The new row addresses go into a fresh
// .ID file that replaces the old one only once it is complete.
Flag16 MapPartPack(MapPartRec* part);
// Moves the .ID file and the map file to newPath (extensions by file kind);
// when the map file cannot move, the .ID file goes back.
Flag16 MapPartRename(MapPartRec* part, const char* newPath);

// Keeps a number inside a fixed-width text field and prints it there.
void FormatFixedDecimal(char* buffer, int width, int decimals, double value);
