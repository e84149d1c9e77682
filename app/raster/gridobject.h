#pragma once
// The program's record of one grid file: its size, place, value range and
// colour table as the grid engine reads them, with the interpolator that
// made it and the settings the grid dialogs show. The record keeps no grid
// open between calls.
#include <cstddef>
#include <cstdint>

#include "core/types.h"
#include "raster/rasterrec.h"

struct TableRec;
class NamedParamListBase;

struct GridObject {
    char path[260];
    TableRec* table;  // the grid's table; may be absent
    double minimum, maximum;
    std::int32_t columns, rows;
    char coordSys[300];  // the grid's CoordSys clause
    double west, south, east, north;
    InflectionBlock* block;  // the colour table, zeroed when made
    char interpolator[65];
    char version[5];
    std::int32_t cellCount;
    std::int32_t border;
    char description[33];  // the recorded clip table's name
    char infoText[260];    // the grid file a theme makes or shows
};

// An empty record: no table, no file, options 0, texts empty.
void GridObjectInit(GridObject* grid);
// The zeroed colour table; 0 when memory runs out.
Flag16 GridObjectAllocPalette(GridObject* grid);
// Frees the colour table; the record is empty again.
void GridObjectRelease(GridObject* grid);
// Every field of `from`, with a colour table of its own (a zeroed one when
// `from` has none); 0 when memory runs out.
Flag16 GridObjectCopy(GridObject* grid, const GridObject* from);
// The file path, cut to the buffer.
Flag16 GridGetFileName(const GridObject* grid, char* buffer, std::size_t size);
// Reads the grid file at `path` into the record: colour table, value range,
// size (the cell count becomes the smaller side), CoordSys clause and
// rectangle; hands the table's recorded hillshade file to the engine. The
// grid is closed again in every case. 1 or 0.
Flag16 GridOpenFile(GridObject* grid, const char* path);
// The whole colour table into `destination`.
Flag16 GridCopyPalette(const GridObject* grid, InflectionBlock* destination);
void GridSetDescription(GridObject* grid, const char* text);
Flag16 GridGetDescription(const GridObject* grid, char* buffer, std::size_t size);
// 1 when the grid's table records another interpolator than the record's
// (letter case aside), another version (when both have one), or other
// parameters than `params`; 0 when they agree or without a table.
Flag16 GridMetadataDiffers(const GridObject* grid, NamedParamListBase* params);
