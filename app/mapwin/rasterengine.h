#pragma once
// What the raster image style window asks of the raster engine: the display
// options of one raster table, its transparency settings (saved and put back
// for Cancel), the colour adjustment of one colour, and the preview.
#include <cstdint>

#include "core/types.h"

struct TableRec;

struct RasterTransparency {
    std::int16_t on;
    std::uint32_t colour;       // blue-green-red
    std::int16_t translucency;  // 0..255, 255 opaque
};

// The two adjustment values (0..100 each).
Flag16 RasterSetOptionPair(TableRec* table, std::int32_t first, std::int32_t second);
// The colour option: 0 colour, 1 grey.
Flag16 RasterSetOptionValue(TableRec* table, std::int32_t value);
Flag16 RasterSetTransparencyMode(TableRec* table, std::int16_t on);
Flag16 RasterSetTransparentColour(TableRec* table, std::uint32_t colour);
Flag16 RasterSaveTransparency(TableRec* table, RasterTransparency* out);
Flag16 RasterRestoreTransparency(TableRec* table, const RasterTransparency* saved);
Flag16 RasterGetTransparency(TableRec* table, RasterTransparency* out);
// A colour (blue-green-red) as the engine shows it with a colour mode and the
// two adjustment values.
std::uint32_t RasterSetColorAdjust(std::uint32_t colour, std::int16_t mode, std::int32_t first,
                                   std::int32_t second);
// The colour of the preview under a point (preview coordinates); 0 when
// nothing is shown there.
Flag16 RasterPreviewColourAt(TableRec* table, int zoom, int x, int y, std::uint32_t* colour);
