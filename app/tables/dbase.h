#pragma once
// The dBASE table driver: rows of a .DBF file, every value held as text.
#include <cstdint>

#include "core/types.h"

struct BaseFileRec;
struct ColumnDesc;

Flag16 DbfCreate(BaseFileRec* file, ColumnDesc* columns);
Flag16 DbfOpen(BaseFileRec* file, ColumnDesc* columns);
Flag16 DbfReadStructure(BaseFileRec* file, ColumnDesc** columns);
Flag16 DriverBufferFree(BaseFileRec* file);
Flag16 DbfReadRow(BaseFileRec* file, std::int32_t row, ColumnDesc* columns);
Flag16 DbfAppendRow(BaseFileRec* file, std::int32_t* row, ColumnDesc* columns);
Flag16 DbfWriteRow(BaseFileRec* file, std::int32_t row, ColumnDesc* columns);
Flag16 DbfDeleteRow(BaseFileRec* file, std::int32_t row);
Flag16 DbfHasMemo(BaseFileRec* file);
// The field name (11 bytes) for a column name; convert: names used unchanged.
void DbfFieldName(const char* columnName, char* field, int convert, int charset);
// Whether field names are used unchanged (the ReportLocalizeFieldNames setting).
void DbfSetLocalizeFieldNames(int on);
