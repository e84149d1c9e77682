#pragma once
// Raster images and grids in the windows: the raster image window that
// places control points, the raster commands, and the notifications of the
// windows that show a raster table.
void AnalysisStart();
void AnalysisStop();
