#pragma once
// Table > Raster > Adjust Image Styles: the display settings of a plain
// raster table's picture.
#include "core/types.h"

Flag16 RasterCmd414();
