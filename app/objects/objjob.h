#pragma once
// Inside the Objects engine: the job record of one statement, shared by the
// set-up, the row loop, the target runs and the Voronoi step.
#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "coordsys/coordsys.h"
#include "core/progress.h"
#include "geometry/mapobject.h"
#include "objects/objengine.h"
#include "tables/searchcursor.h"

struct BaseTableRec;
struct TableRec;
struct TopoIds;

// A result waiting for the end of the run: a new row (row 0) or a row
// rewritten in place, with its Data values.
struct PendingWrite {
    std::int32_t row;  // row of the write table, 0 for a new row
    MemHandle object;  // owned; null: only the values change
    std::vector<std::pair<std::int32_t, ValueCell>> values;
    bool select;
};

struct ObjectsJob {
    std::int32_t op = 0;
    TableRec* source = nullptr;
    TableRec* target = nullptr;  // where results go: the given target, else the source's base table
    BaseTableRec* sourceBase = nullptr;
    BaseTableRec* targetBase = nullptr;
    bool separate = false;
    bool sameTable = false;  // target and source share their base table
    CoordSysRec cs{};        // the session's system (the source's)
    std::uint8_t csIndex = 0;
    SearchCursor cursor{};
    bool cursorOpen = false;
    bool sourceAcquired = false, targetAcquired = false;
    DataItem* data = nullptr;
    std::int32_t groupColumn = kGroupNone;
    const BufferBlock* buffer = nullptr;
    ValueCell* variable = nullptr;
    std::int32_t givenRow = 0;
    bool givenTaken = false;  // the given row went into the run
    ObjectsOptions options{};
    SnapSettings snap{};
    OffsetSettings offset{};
    IntPoint displacement{0, 0};
    std::int16_t explodeAll = 0, explodeCollection = 0, encloseWord = 0;
    std::int32_t plineNode = 0;
    std::int32_t stepsPerRow = 1;
    // Rows of the source, in groups.
    std::vector<std::vector<std::int32_t>> groups;
    std::size_t groupIndex = 0, rowIndex = 0;
    std::int32_t rowCount = 0;
    MemHandle session = nullptr;
    ProgressTask task{};
    bool failed = false;
    bool written = false;
    bool useDeleteSet = false;
    bool clipToTarget = false;
    std::set<std::int32_t> deleteRows;  // base rows of the source
    std::vector<PendingWrite> writes;
    // Current objects of rows rewritten earlier in this run (clean, by base row).
    std::map<std::int32_t, MemHandle> current;
    // Group state.
    std::int32_t groupCount = 0;
    MemHandle accumulator = nullptr;  // merge
    MemHandle collection = nullptr;   // union of mixed classes
    std::vector<MemHandle> groupObjects;
    int groupClass = 0;
    bool collectionMode = false;
    double wholeArea = 0;
    std::int32_t lastRow = 0;  // source row of the object in hand (explode, pline)
    std::int32_t partCount = 0;

    ObjectsJob() = default;
    ObjectsJob(const ObjectsJob&) = delete;
    ObjectsJob& operator=(const ObjectsJob&) = delete;
    ~ObjectsJob();
};

// Class of an object for grouping: 3 area, 2 linear, 1 point, 4 collection, 0 other.
int ObjClassOf(const MapObject* o);

// Opens the tables, the cursors and the coordinate systems; 0 after a report.
Flag16 ObjectsOpenTables(ObjectsJob* job);
void ObjectsCloseTables(ObjectsJob* job);
// The object of a source row (1-based row of the source table) into o; the
// row is read too. 0 when the row has no object.
Flag16 ObjectsFetchSource(ObjectsJob* job, std::int32_t row, MapObject* o);
std::int32_t ObjectsBaseRow(ObjectsJob* job, std::int32_t row);
// Queues a result; the object is consumed. sourceRow 0: no source row.
Flag16 ObjectsWriteResult(ObjectsJob* job, std::int32_t sourceRow, MemHandle* object);
// A result geometry made into an object, after its node and section counts
// were checked; null after a report.
MemHandle ObjectsResultObject(ObjectsJob* job, void* geometry);
// Writes what the run queued: inserts, rewrites, deletes and selection.
Flag16 ObjectsApplyWrites(ObjectsJob* job);
// The Data values of the item list, finished for one result (share: the
// proportion of a part, or a negative value for none).
void ObjectsCaptureValues(ObjectsJob* job, double share,
                          std::vector<std::pair<std::int32_t, ValueCell>>* out);
// A copy of an object in another table's coordinate system (null when it cannot be made).
MemHandle ObjectsTransformCopy(const MapObject* o, const CoordSysRec* from, const CoordSysRec* to);

// Runs the task under the job: 1 when it completed without failure.
Flag16 ObjectsRunTask(ObjectsJob* job, ProgressStep step, MessageId title);

Flag16 VoronoiStep(ProgressTask* task);

// Regions that share vertices merged along their common edges.
MemHandle ObjRegionMerge(const MapObject* a, const MapObject* b);
