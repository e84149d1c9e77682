#pragma once
// The one road by which objects of a table are read: all of them or those
// meeting a rectangle, with the table's pending edits laid over the stored
// objects, and query results visited through their row-id file.
#include <cstdint>

#include "core/types.h"
#include "geometry/rect.h"
#include "tables/mappart.h"
#include "tables/tablerec.h"

struct MapObject;
struct StyleListRec;
struct WindowRec;
struct CoordTransform;

enum : std::uint32_t {
    kCursorOpenedPart = 1,  // part 1 was opened by the cursor
    kCursorAcquired = 2,    // the table was acquired by the cursor
    kCursorRowIdMode = 4,   // a query result read through its row-id file
    kCursorRowIdOpened = 8  // the row-id file was opened by the cursor
};

// The rectangle filter of a rectangle open: the search rectangle (data
// coordinates), the window being drawn with its view transform, and the
// margins in pixels by which object rectangles are widened on the window.
struct MapRectFilter {
    IntRect rect;
    const WindowRec* window;
    const CoordTransform* transform;
    std::int32_t marginX, marginY;
};

// The scans' filters point into the cursor: it stays where it was opened
// (usually on the caller's stack) until it is closed.
struct SearchCursor {
    TableRec* table;
    TableRec* rowTable;
    BaseTableRec* base;
    BaseTableRec* baseCopy;
    PendingEdit* edit;
    PendingEdit* editCopy;
    MapPartRec* part1;
    MapPartRec* part2;  // the pending edit's objects, or null
    MapPartScan scan1;
    MapPartScan scan2;
    std::uint32_t flags;
    std::int32_t rowCounter;
    MapRectFilter filter1;  // of scan 1
    MapRectFilter filter2;  // of scan 2
};

// Object states of a row in a pending edit.
enum : int { kCursorRowUntouched = 0, kCursorRowEdited = 12, kCursorRowDeleted = 13 };

// On failure the cursor is left closed; close is still required (and harmless).
Flag16 SearchCursorOpen(SearchCursor* cursor, TableRec* table);
// Objects whose bounds meet or touch rect (data coordinates). With a
// transform and withPenMargin the rectangle is widened by half the width of
// an "MBRExtraPoints" pen; with a window (and its transform) each object's
// window rectangle, widened by that margin, must touch the window's update
// region.
Flag16 SearchCursorOpenRect(SearchCursor* cursor, TableRec* table, const IntRect* rect,
                            const WindowRec* window = nullptr, int withPenMargin = 0,
                            const CoordTransform* transform = nullptr);
// The same for drawing a window's view area; a server table's object cache
// would be refreshed for the area here (server storage is not built).
Flag16 SearchCursorOpenArea(SearchCursor* cursor, TableRec* table, const IntRect* rect,
                            const WindowRec* window, int withPenMargin, const CoordTransform* transform);
// After an interrupted redraw: object caches that were being filled forget
// their rectangle, so that later opens do not trust them.
void SearchCursorReset(SearchCursor* cursor);
// 1 with the next object in `object`, 0 at the end (and after it).
Flag16 SearchCursorNext(SearchCursor* cursor, int withData, MapObject* object, std::int32_t* position);
// The object of one row; 1 when the row has one.
Flag16 SearchCursorFetch(SearchCursor* cursor, std::int32_t row, int withData, MapObject* object,
                         std::int32_t* position);
void SearchCursorSetFilter(SearchCursor* cursor, MapFilterFn filter, void* data);
void SearchCursorGetFilter(const SearchCursor* cursor, MapFilterFn* filter, void** data);
// Whether part 1, or else part 2, holds a point, a line or an area object.
Flag16 SearchCursorHasCounterA(const SearchCursor* cursor);
Flag16 SearchCursorHasCounterB(const SearchCursor* cursor);
Flag16 SearchCursorHasCounterC(const SearchCursor* cursor);
// The distinct style sets of the objects the cursor visits, with their use
// counts, into the owner's list: from the map file's style tables when they
// answer exactly, else by a counting pass over the cursor (run as a progress
// task). 1 when the list then holds an entry.
Flag16 SearchCursorCollectStyles(SearchCursor* cursor, StyleListRec* list);
// The object state of a row in the cursor's pending edit (kCursorRow...).
int SearchCursorRowState(SearchCursor* cursor, std::int32_t row);
// Closes both scans, part 1 and the table as opened, and zeroes the record. Returns 0.
Flag16 SearchCursorClose(SearchCursor* cursor);
