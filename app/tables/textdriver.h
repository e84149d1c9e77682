#pragma once
// The delimited-text table driver: one row per line, one field per piece.
#include <cstdint>

#include "core/types.h"

struct BaseFileRec;
struct ColumnDesc;

constexpr int kTextLineSize = 4096;

Flag16 TextTableCreate(BaseFileRec* file, ColumnDesc* columns);
Flag16 TextTableInit(BaseFileRec* file, ColumnDesc* columns);
Flag16 TextTableScanColumns(BaseFileRec* file, ColumnDesc** columns);
Flag16 TextTableOpen(BaseFileRec* file, int access);
Flag16 TextTableReopen(BaseFileRec* file);
Flag16 TextTableReadRow(BaseFileRec* file, std::int32_t row, ColumnDesc* columns);
Flag16 TextTableAppendRow(BaseFileRec* file, std::int32_t* row, ColumnDesc* columns);
Flag16 TextTableFree(BaseFileRec* file);

Flag16 TextRewind(BaseFileRec* file);
Flag16 TextSeekLine(BaseFileRec* file, std::int32_t line);
std::int32_t TextCountLines(BaseFileRec* file);
// Tokenizer over a line: pass the line to start, null to continue; null when no field is left.
struct TextSplitState {
    char* next;
    bool done;
    char field[kTextLineSize];
};
const char* TextSplitField(TextSplitState* state, char* line, int delimiter);
