#pragma once
// What a table allows: one small question each, answered 1 or 0 without
// changing anything. Menus, toolbar buttons, the tables lists of dialogs and
// TableInfo use them as table filters.
#include <cstdint>

#include "core/types.h"

struct TableRec;
struct QueryDef;

// What the raster layer knows of a raster table (class 3).
struct TableRasterInfo {
    std::int16_t kind;  // 0 image, 1 grid, 2 WMS
    std::int16_t bitsPerPixel;
    std::int16_t option;      // the raster record's option word
    std::int16_t secondFlag;  // the second raster flag of a grid
    std::int16_t translucency;
};

// What the raster layer and the query engine know come through tables/hooks.h.

// Whether some table was opened with NoSave (the Open Table statement sets it).
void TableSetNoSaveSeen(int on);
Flag16 TableNoSaveSeen();

// The class most of the table's objects are of: 1 points, 2 lines, 3 regions,
// 4 the fourth counter.
int TableMainObjectClass(const TableRec* table);

Flag16 TblIsEditable(const TableRec* table);
Flag16 TblIsWindowTable(const TableRec* table);
Flag16 TblHasObjectsWritable(const TableRec* table);
Flag16 TblIsWritableBase(const TableRec* table);
Flag16 TblIsEditableBase(const TableRec* table);
Flag16 TblIsFullyEditableBase(const TableRec* table);
Flag16 TblIsRasterNotWms(const TableRec* table);
Flag16 TblIsRaster(const TableRec* table);
Flag16 TblIsImageRaster(const TableRec* table);
Flag16 TblIsWmsRaster(const TableRec* table);
Flag16 TblIsGridRaster(const TableRec* table);
Flag16 TblIsGridPlain(const TableRec* table);
Flag16 TblIsGridFlagged(const TableRec* table);
Flag16 TblIsRaster24Bit(const TableRec* table);
Flag16 TblRasterHasOption(const TableRec* table);
Flag16 TblRasterIsTranslucent(const TableRec* table);
Flag16 TblIsEditableWithObjects(const TableRec* table);
Flag16 TblIsNotTemporary(const TableRec* table);
Flag16 TblHasLinkFlag(const TableRec* table);
Flag16 TblIsDriverType10(const TableRec* table);
Flag16 TblCanSave(const TableRec* table);
Flag16 TblCanEditStructure(const TableRec* table);
Flag16 TblHasRecordedSelect(const TableRec* table);
Flag16 TblSelectionIsPrivate(const TableRec* table);
Flag16 TblHasPointObjects(const TableRec* table);
// Asks the windows of the base to finish their pending cell edits first.
Flag16 TblHasEditRecord(const TableRec* table);
Flag16 TblHasLinkFlag2(const TableRec* table);
Flag16 TblBaseHasPendingFlag(const TableRec* table);
Flag16 TblCanPack(const TableRec* table);
Flag16 TblCanEditObjects(const TableRec* table);
Flag16 TblCanEditObjectsNoSave(const TableRec* table);
Flag16 TblCanEditObjectsRec(const TableRec* table);
Flag16 TblHasNumericColumns(const TableRec* table);
Flag16 TblCanEditUnlocked(const TableRec* table);
Flag16 TblLinkFlagNoEdits(const TableRec* table);
Flag16 TblCanSaveNoPending(const TableRec* table);
Flag16 TblIsEditableBaseWithColumns(const TableRec* table);
Flag16 TblCanEditObjectsBase(const TableRec* table);
