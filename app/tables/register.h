#pragma once
// Registering a foreign file (dBASE, delimited text, ...) as a table: a
// definition file written beside it that names its columns and driver
// settings; and refreshing that definition when the file has changed.
#include "core/types.h"

struct BaseTableRec;
struct DriverTypeOptions;
struct ShapefileTableSpec;

// Inspects the source through its driver and writes the definition (a new
// file beside any old one, renamed over it once complete). 754 when the
// definition cannot be written, 755 when the source cannot be read; an old
// definition stays as it was in both cases.
// A shapefile (its spec given) is registered from its dBASE file, with its
// coordinate system, cache setting and default styles in the metadata.
Flag16 RegisterTableWrite(const char* definitionPath, const char* sourcePath, int driverType,
                          const DriverTypeOptions& options, const ShapefileTableSpec* shapefile = nullptr);

// Whether the source's time is later than the definition's; 923 when either
// cannot be examined.
Flag16 FileTimesCompare(const char* sourcePath, const char* definitionPath, int* sourceNewer);

// While a table is opened from its definition: when its registered source is
// newer, the columns are read from the source again and the definition is
// written anew; indexed columns that keep their name and type keep their
// index. Nothing is done for drivers whose files are not registered.
Flag16 ForeignTableRefresh(const char* sourcePath, const char* definitionPath, BaseTableRec* baseTable);
