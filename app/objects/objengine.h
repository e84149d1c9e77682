#pragma once
// The Objects engine: the object-processing statements read the objects of a
// source table and write new or changed objects into a target table (or a
// variable). Each entry runs one statement as a progress task over one
// topology session; a run that fails or is cancelled writes nothing.
#include <cstdint>

#include "core/types.h"
#include "geometry/idset.h"
#include "geometry/styles.h"
#include "values/value.h"

struct TableRec;

// Operation words (lexer keyword ids).
enum : std::int32_t {
    kObjOpSnap = 1313,
    kObjOpPline = 1325,
    kObjOpBuffer = 1390,
    kObjOpMerge = 1391,
    kObjOpUnion = 1392,
    kObjOpIntersect = 1393,
    kObjOpCheck = 1551,
    kObjOpSplit = 1831,
    kObjOpErase = 1832,
    kObjOpOverlay = 1833,
    kObjOpOffset = 1841,
    kObjOpConvexHull = 2085,
    kObjOpEnclose = 2086,
    kObjOpExplode = 2109,
    kObjOpClean = 2110,
    kObjOpVoronoi = 2124,
};

// Aggregate words of Data clause items.
enum : std::int16_t {
    kDataPlain = 0,
    kDataSum = 1288,
    kDataMin = 1289,
    kDataMax = 1290,
    kDataAvg = 1291,
    kDataCount = 1292,
    kDataProportion = 1835,
    kDataWtAvg = 1836,
};

// Options of Objects Check and Objects Clean.
struct ObjectsOptions {
    std::int16_t selfInt;
    std::int16_t overlap;
    std::int16_t gap;
    std::int16_t unused;
    double gapArea;
    std::int32_t gapUnits;
    SymbolStyle selfIntSymbol;
    PenStyle overlapPen;
    BrushStyle overlapBrush;
    PenStyle gapPen;
    BrushStyle gapBrush;
};
void InitObjectsOptions(ObjectsOptions* options);

// Objects Snap.
struct SnapSettings {
    std::int16_t toleranceGiven;
    double nodeTolerance;
    double vectorTolerance;
    std::int16_t toleranceUnits;
    std::int16_t thinGiven;
    double bend;
    double thinDistance;
    std::int16_t thinUnits;
    std::int16_t cullGiven;
    double cullArea;
    std::int16_t cullUnits;
};

// Objects Offset and Objects Move.
struct OffsetSettings {
    double angle;
    double distance;
    std::int16_t units;
    std::int16_t type;  // 0 spherical, 1 Cartesian
    std::int16_t move;  // Move: the objects change in place
};

// Create Object As Buffer: the width expression (bound to the source,
// evaluated per row), its units, the distance type and segments per circle.
struct BufferBlock {
    MemHandle width;
    std::int16_t units;
    std::int16_t type;
    std::int32_t resolution;
};

// One Data clause item: the target column, the expression (bound to the
// source table) and the value gathered over a group.
struct DataItem {
    DataItem* next;
    std::int32_t column;
    MemHandle code;
    std::int16_t aggregate;
    std::uint8_t kind;  // 2 an ordinary item, 3 the weight half of a wtavg item
    ValueCell value;
};

// Empties every item; aggregated items start at 0.
void DataReset(DataItem* list);
// Adds the current row of the source to the items (first: the group's first row).
void DataAggregateRow(DataItem* list, int first);
// Averages over count rows; weighted averages over their weight sums.
void DataFinish(DataItem* list, std::int32_t count);
// Proportion items scaled by a part's share of the whole.
void DataProportion(DataItem* list, double share);
// Every item takes the value of the current row, without aggregation.
void DataTakeRow(DataItem* list);
// Frees the list, its codes and values.
void DataFree(DataItem** list);

// Group by the source column's values (0-based); no grouping with -1; 254 for
// each row on its own (buffer and convex hull).
constexpr std::int32_t kGroupNone = -1;
constexpr std::int32_t kGroupRowId = 254;

// Create Object As (and the selection combiner): into `target` (null: the
// source), or into variable cell `variable` when given.
Flag16 ObjectsRunOp(std::int32_t operation, TableRec* source, TableRec* target, DataItem* data,
                    std::int32_t groupColumn, const BufferBlock* buffer, ValueCell* variable);
// The result goes into the given row of target (0: a new row); the source
// rows are deleted when target and source are one table.
Flag16 ObjectsRunOpRows(std::int32_t operation, TableRec* source, TableRec* target, DataItem* data,
                        std::int32_t targetRow);
Flag16 ObjectsExplode(TableRec* source, TableRec* target, DataItem* data, std::int16_t all,
                      std::int16_t collection);
Flag16 ObjectsPline(TableRec* source, TableRec* target, DataItem* data, std::int32_t node);
Flag16 ObjectsEnclose(TableRec* source, TableRec* target, DataItem* data, std::int16_t regionWord);
// options null: the defaults with SelfInt set.
Flag16 ObjectsCheck(TableRec* source, TableRec* target, DataItem* data, const ObjectsOptions* options);
Flag16 ObjectsSnap(TableRec* table, const SnapSettings* settings);
Flag16 ObjectsClean(TableRec* table, const ObjectsOptions* options);
Flag16 ObjectsOffset(TableRec* source, TableRec* target, DataItem* data, const OffsetSettings* settings);

// Split, Erase, Intersect and Overlay of the editing target's objects by the
// cutter table's objects (Clean: every object of one table against the others).
Flag16 ObjectsTargetRun(TableRec* cutters, TableRec* target, DataItem* data, std::int32_t operation);
// The editing target (tables/edittarget.h) as the statements see it: its
// table (null without one), its rows copied into a created set, and its
// clearing once the table's rows were replaced.
TableRec* ObjectsTargetTable();
Flag16 ObjectsTargetRows(IdSet* rows);
void ObjectsTargetClear(TableRec* table);
// A cutter from the lines of one table, added to the editing target's table.
Flag16 ObjectsCreateCutter(TableRec* lines, TableRec* target);
