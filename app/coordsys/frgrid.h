#pragma once
// The French grid of geocentric translations between NTF and the GRS 80 /
// WGS 84 datum ("gr3df97a.bin"), read node by node on demand.
#include <cstdint>

#include "core/types.h"

struct DatumRec;
struct DPoint;
struct FrenchGrid;

struct FrenchGridCell {
    int column, row, nextColumn, nextRow;
};

// Opens the support file at start-up; *out is null (and nothing is kept)
// when it is missing, short or its header is not a usable grid. The grid
// that opens becomes the active one.
Flag16 DatumGridLoad(FrenchGrid** out);
Flag16 DatumGridLoadPath(const char* path, FrenchGrid** out);
void DatumGridFree(FrenchGrid* grid);
FrenchGrid* FrenchGridActive();

Flag16 GridCellIndex(const DPoint* point, const FrenchGrid* grid, FrenchGridCell* cell);
Flag16 FrenchGridNode(FrenchGrid* grid, int column, int row, double* tx, double* ty, double* tz);
// GRS 80 / WGS 84 to NTF and back; false outside the grid or on a read error.
Flag16 FrenchGridToNtf(FrenchGrid* grid, const DatumRec* ntf, const DPoint* in, DPoint* out);
Flag16 FrenchGridFromNtf(FrenchGrid* grid, const DatumRec* ntf, const DPoint* in, DPoint* out);

struct EllipsoidParams;
// The French branch of DatumShift: when the active grid exists and the
// datums are NTF and GRS 80 / WGS 84 (zero shift), shifts every point (a
// point outside the grid goes through DatumShiftGeneral) and gives 1;
// otherwise 0 and nothing is touched.
Flag16 DatumShiftFrenchGrid(const DPoint* in, const DatumRec* src, const EllipsoidParams* srcEll, DPoint* out,
                            const DatumRec* dst, const EllipsoidParams* dstEll, std::uint32_t count);
