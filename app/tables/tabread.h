#pragma once
// The clause reader of table definition files (.TAB): the header lines, the
// Definition Table clauses (File, Description, Type, Fields, ReadOnly) and the
// metadata section, read into a definition context without the statement
// language.
#include <cstdint>
#include <utility>
#include <vector>

#include "coordsys/coordsys.h"
#include "core/types.h"

struct ColumnDesc;
struct TableDefinitionContext;
struct MetadataNode;

// The newest definition version this program reads.
inline constexpr int kTableDefinitionVersionMax = 780;

// What TableDefinitionRead found.
enum : Flag16 {
    kDefinitionFailed = 0,      // reported, with the file's name and line where one is at fault
    kDefinitionRead = 1,        // the context's table holds the definition
    kDefinitionStatements = 2,  // a view, a saved query's Open Table lines or other statements: run the file
};

// A raster image's, grid's or web map's Type clause as read: the raster
// owner makes the table's raster record from it (TablesHooks::rasterDefine).
struct RasterClausePoint {
    double x, y;               // in the clause's Units, else the coordinate system's own
    std::int32_t column, row;  // pixels from the top left corner
    char label[32];            // empty: the owner names the point
};
struct RasterClauseRec {
    std::int16_t wms = 0;          // 1: Type "WMS"
    std::int16_t coordSysSet = 0;  // a CoordSys clause was given (a web map always has one)
    CoordSysRec coordSys{};        // with the system's default bounds when the clause gave none
    std::int16_t units = -1;       // the Units clause's unit; -1 without one
    std::vector<RasterClausePoint> points;
    std::vector<std::pair<std::int32_t, std::int32_t>> styles;  // RasterStyle code and value, in order
};
// Frees the context's raster clause and empties its slot.
void RasterClauseFree(RasterClauseRec** clause);

// Reads the definition file `context->file` into `context->table`. Nothing
// of the context or the table is changed when the answer is
// kDefinitionStatements.
Flag16 TableDefinitionRead(TableDefinitionContext* context);

// The clauses of a Definition Table statement that a file of statements holds
// (after its Open Table lines): `text` is what follows the words "Definition
// Table", its first line being line `firstLine` of the file `name`. Read as
// TableDefinitionRead reads them; 0 after a report, which names the file and
// line unless `name` is null (the caller's reports name the place).
Flag16 TableDefinitionReadClauses(TableDefinitionContext* context, const char* text, int firstLine,
                                  const char* name);

// The version lines after "!table", "!version" and "!charset" (read from
// `file`'s current line on): the context's versions, the warnings of a
// definition newer than this program, and its read-only mark. 0 when the
// definition is too new to read (reported).
Flag16 TableDefinitionReadVersions(TableDefinitionContext* context, FileHandle file, int version,
                                   const char* name);

// The File clause's data file: as named (from the definition's folder), else
// beside the definition, else on the search path; kept in the context.
Flag16 TableDefinitionSetDataFile(TableDefinitionContext* context, const char* name);
// A column's Index clause: its tree `number` of the index file beside the
// definition; without an index file the column opens unindexed, with a warning
// unless the context is quiet. 0 after a report.
Flag16 TableDefinitionBindIndex(TableDefinitionContext* context, ColumnDesc* column, int number, int unique);
// Takes the metadata section read for the definition: read-only, seamless
// and drill-down marks, and a shapefile's cache, coordinate system and styles.
void TableDefinitionTakeMetadata(TableDefinitionContext* context, MetadataNode* tree);
