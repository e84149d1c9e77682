// No raster engine is built: the transparency settings of each table are
// kept here so they can be saved and put back, colours are shown unadjusted
// and the preview shows no image.
#include <map>

#include "mapwin/rasterengine.h"

namespace {

// Keeps one options entry per table, keyed by the table's address, which is not dereferenced. The
// setters and the save and restore calls reach it through All(), where a lookup creates a missing
// entry with the defaults below, so tables need no registration. A null table returns 0 before any
// lookup.
struct RasterOptions {
    RasterTransparency transparency{0, 0, 255};
    std::int32_t first = 50, second = 50, colourOption = 0;
};

std::map<TableRec*, RasterOptions>& All() {
    static std::map<TableRec*, RasterOptions> all;
    return all;
}

}  // namespace

Flag16 RasterSetOptionPair(TableRec* table, std::int32_t first, std::int32_t second) {
    if (!table) return 0;
    All()[table].first = first;
    All()[table].second = second;
    return 1;
}

Flag16 RasterSetOptionValue(TableRec* table, std::int32_t value) {
    if (!table) return 0;
    All()[table].colourOption = value;
    return 1;
}

Flag16 RasterSetTransparencyMode(TableRec* table, std::int16_t on) {
    if (!table) return 0;
    All()[table].transparency.on = on;
    return 1;
}

Flag16 RasterSetTransparentColour(TableRec* table, std::uint32_t colour) {
    if (!table) return 0;
    All()[table].transparency.colour = colour;
    return 1;
}

// A table with no entry yet gains one here and yields off, colour 0 and translucency 255.
Flag16 RasterSaveTransparency(TableRec* table, RasterTransparency* out) {
    if (!table || !out) return 0;
    *out = All()[table].transparency;
    return 1;
}

Flag16 RasterRestoreTransparency(TableRec* table, const RasterTransparency* saved) {
    if (!table || !saved) return 0;
    // Replaces mode, colour and translucency together, undoing what the setters changed since the
    // save.
    All()[table].transparency = *saved;
    return 1;
}

Flag16 RasterGetTransparency(TableRec* table, RasterTransparency* out) {
    return RasterSaveTransparency(table, out);
}

std::uint32_t RasterSetColorAdjust(std::uint32_t colour, std::int16_t, std::int32_t, std::int32_t) {
    return colour;
}

Flag16 RasterPreviewColourAt(TableRec*, int, int, int, std::uint32_t* colour) {
    // Cleared even though the result is 0, so the caller's variable holds no stale colour.
    if (colour) *colour = 0;
    return 0;
}
