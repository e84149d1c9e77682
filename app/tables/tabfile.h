#pragma once
// Table definition files (.TAB): writing a base table's definition, and the
// text handling of old line-oriented definitions.
#include <cstdint>
#include <string>

#include "core/path.h"
#include "core/types.h"
#include "tables/tablerec.h"

struct CoordSysRec;
struct MapObject;
struct TableDefinitionContext;

// Driver settings a definition names that the driver record does not hold yet
// (the sheet, Access and query-file drivers). Kept beside the base record.
struct TableDefinitionExtras {
    std::uint8_t sheetTitles;  // Lotus and Excel: the first row holds the titles
    char sheetRange[64];       // Lotus and Excel range; empty for the whole sheet
    char accessTable[128];     // Access: the database table
    char dataFile[kPathSize];  // the data file when the record has no handle for it
    // Query-file tables: the tables opened before the query runs.
    std::int32_t sourceCount;
    char sourcePaths[kMaxBaseTables][kPathSize];
    char sourceAliases[kMaxBaseTables][32];
};

// What a driver's Type clause writer is given, and the pieces it is built of.
struct TypeClauseWriter {
    const BaseTableRec* table;
    const TableDefinitionExtras* extras;  // null when the record has none
    bool legacy;                          // an old line-oriented definition
};
std::string TypeClauseWord(MessageId id);
std::string TypeClauseQuoted(const std::string& text);
// " Charset <name>": quoted, or the family name in old definitions.
std::string TypeClauseCharset(const TypeClauseWriter& writer, int charset);
// Titles and Range of a sheet table.
std::string TypeClauseSheetOptions(const TypeClauseWriter& writer);
std::string TypeClauseDelimiter(unsigned char delimiter);

// The extras of a base record (made zero-filled when create is set; else null
// when there are none). Dropped when the base record goes.
TableDefinitionExtras* TableDefinitionExtrasFor(const BaseTableRec* base, int create);
void TableDefinitionExtrasDrop(const BaseTableRec* base);

// Writes the base record's definition to a new file beside its definition
// file and renames it over the old one; on any failure the old file stays.
// A shapefile state or WFS table options (both a ShapefileTableSpec), when
// given, add their metadata keys first.
Flag16 WriteTableDefinition(BaseTableRec* base, const void* shapefileState, const void* wfsOptions);

// The versions that a coordinate system asks of a table; 1 when one was raised.
// Versions are {version, read-entire version, edit version}; they only rise.
Flag16 CoordSysVersions(const std::int32_t versions[3], std::int32_t out[3], const CoordSysRec* coordSys);
// The versions a table must carry to store the object; 1 when one was raised.
Flag16 VersionsForObject(const std::int32_t versions[3], std::int32_t out[3], const MapObject* object,
                         const BaseTableRec* base);
// Gathers the nodes of a region whose rings are out of order back into its
// sections, so that a table of the given versions can keep it as it is: 1 when
// repaired, 0 when the object is no such region, is too large, or the table's
// coordinate system asks a higher edit version anyway.
Flag16 RepairRegionForVersion(const std::int32_t versions[3], MapObject* object, const BaseTableRec* base);

// Reads an old definition (after its two header lines, the file open as a
// stream) into the context's base record: description, data file, driver and
// columns. Message 321 when no column is defined.
Flag16 ReadLegacyTableHeader(TableDefinitionContext* context, FileHandle file);
