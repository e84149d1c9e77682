#pragma once
// Query > Calculate Statistics: the count, extremes, sum, mean, variance and
// standard deviation of one numeric column of a table. No statement is built.
#include <cstdint>

#include "core/types.h"

struct TableRec;
struct ProgressTask;

struct ColumnStats {
    std::int32_t count = 0;
    double sum = 0, sumSquares = 0, minimum = 0, maximum = 0;
};

// The population forms; 0 when there are no rows (mean, variance) and a
// variance that rounding made negative counts as 0.
double ColumnStatsMean(const ColumnStats& s);
double ColumnStatsVariance(const ColumnStats& s);
double ColumnStatsDeviation(const ColumnStats& s);

// Scans column `column` (0-based) of the table under a progress run that
// can be cancelled; 1 when every row was read.
Flag16 ColumnStatsScan(TableRec* table, int column, ColumnStats* out);

// The command: choose the table and the column, scan, show the results.
Flag16 ColumnStatsCommand(std::int32_t command);
