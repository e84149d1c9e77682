#pragma once
// The raster and grid code's start: it fills the table engine's raster slots,
// the interpreter's raster clauses, the raster tables' definition writer and
// the grid statements; its stop empties them again.
void RasterStart();
void RasterStop();
