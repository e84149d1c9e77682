#pragma once
// Edit Copy and Edit Paste: the selection's rows and map objects, or a whole
// window, go onto the clipboard in several formats at once and come back
// into a browser's table or a map's editable layer, in this process or in
// another one.
#include <cstdint>
#include <vector>

#include "core/types.h"

struct PwlWindow;
struct TableRec;
struct LayerRec;
struct MapWinRec;
struct MapObject;
struct CoordSysRec;

// Copy format bits (every caller asks for all of them: 223).
enum : int {
    kClipCopyText = 0x01,
    kClipCopyBitmap = 0x02,
    kClipCopyObjects = 0x04,
    kClipCopyRows = 0x10,
    kClipCopyWindow = 0x40,
    kClipCopyMetafile = 0x80,
    kClipCopyAll = 223,
};

// The Edit Copy command; gives the result of closing the clipboard.
Flag16 EditCopy(int formats);
// The selection's rows of `table` as "OVte" (0x10) and plain text (0x01); 1
// when the table has no columns, else the result of the last put.
Flag16 ClipCopyRowsText(TableRec* table, int formats);
// The selection's objects of `table` as "OVma" and "OVcs", placed by the map's
// layer when one is given; 0 when no row had an object.
Flag16 ClipCopyObjects(PwlWindow* window, TableRec* table, MapWinRec* map, LayerRec* layer, int formats);
// A put buffer of the window layer (a memory block), the wait cursor shown for
// large ones; null with message 379.
void* ClipAllocBuffer(std::uint32_t size);

// The Edit Paste command; 0 when there is no target.
Flag16 EditPaste();
// One row per line of the clipboard's rows text; their ids are appended to
// rowIds. 1 when the last insert succeeded.
Flag16 ClipPasteRowsText(TableRec* table, std::vector<std::int32_t>* rowIds, std::int16_t* editCode);
// The objects read from "OVma" into the rows given (new rows past them, or for
// every entry without rows), carried from the copied coordinate system to the
// target's. 0 when they cannot be placed (the two systems do not meet); into
// a layout (its window given) they are placed on its page as they showed.
Flag16 ClipPasteObjects(TableRec* table, std::vector<MapObject>* objects, const CoordSysRec& target,
                        const std::vector<std::int32_t>* rowIds, std::int16_t* editCode,
                        PwlWindow* layoutWindow = nullptr);
// Whether Edit Paste has something for the front window.
// The clipboard's plain text: typed on when a text is being typed in the
// window, else a text of a map window's editable layer in the middle of the
// window, in the current text font. 1 (also without text).
Flag16 ClipPasteText(PwlWindow* window, int windowKind, void* windowData);
// What stands for the reshaped object's selected nodes when they are copied:
// a point at a single node, else a polyline (or, for a whole ring, a region)
// of the range's nodes; null without a range of the object's row.
MemHandle ClipNodeRangeObject(const MapObject* object, TableRec* table, std::int32_t row);
Flag16 ClipPasteAllowed();
