#pragma once
// The native data file driver (.DAT): a DBF-form file whose integer, small
// integer, date and float fields hold raw little-endian binary values inside
// character fields, logical fields a binary 0 or 1, and decimal fields text.
#include <cstdint>

#include "core/types.h"

struct BaseFileRec;
struct ColumnDesc;

constexpr int kDatMaxColumns = 250;

Flag16 DatCreate(BaseFileRec* file, ColumnDesc* columns);
Flag16 DatCheckStructure(BaseFileRec* file, ColumnDesc* columns);
Flag16 DatReadRow(BaseFileRec* file, std::int32_t row, ColumnDesc* columns);
Flag16 DatAppendRow(BaseFileRec* file, std::int32_t* row, ColumnDesc* columns);
Flag16 DatWriteRow(BaseFileRec* file, std::int32_t row, ColumnDesc* columns);
