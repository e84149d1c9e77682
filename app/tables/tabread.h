#pragma once
// The clause reader of table definition files (.TAB): the header lines, the
// Definition Table clauses (File, Description, Type, Fields, ReadOnly) and the
// metadata section, read into a definition context without the statement
// language.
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
    kDefinitionStatements = 2,  // a view, a raster or web map, or statements: run the file instead
};

// Reads the definition file `context->file` into `context->table`. Nothing
// of the context or the table is changed when the answer is
// kDefinitionStatements.
Flag16 TableDefinitionRead(TableDefinitionContext* context);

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
