#pragma once
// The state of a table definition file while it is read.
#include <cstdint>

#include "core/types.h"

struct BaseTableRec;
struct RasterClauseRec;

// State of a table definition file being run; all zeros outside such a run.
struct TableDefinitionContext {
    std::int16_t active;     // nonzero while a definition file runs
    std::uint8_t stage;      // 1 Definition Table begun, 2 Create View, 3 raster/WMS type, 4 query loaded
    BaseTableRec* table;     // the table being filled
    MemHandle dataFileName;  // from the File clause
    FileHandle file;         // the definition file itself
    RasterClauseRec* rasterClause;  // a raster's or web map's Type clause (tables/tabread.h)
    std::int16_t quietIndex;        // no warning for a missing index file
    std::uint8_t openMode;          // copied by Create View
    MemHandle shapefileRecord;
    MemHandle wfsRecord;
    std::int16_t legacy;  // 1: old-format definition read by the legacy reader
    MemHandle metadataTree;
    std::int16_t metadataWritable;
    std::int16_t seamless;
    std::int16_t drillDown;
    // Versions from the header lines, for the table being read.
    std::int16_t version;
    std::int16_t readEntireVersion;
    std::int16_t editVersion;
    std::int16_t readOnly;  // 1: the edit version is newer than this program
};
