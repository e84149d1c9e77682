#pragma once
// The vector symbol set: point symbols 32 and up, each a short list of
// polylines and filled polygons in percent of the symbol's extent, read from
// the vector symbol file or taken from the built-in square.
#include <cstdint>

#include "core/types.h"
#include "draw/surface.h"
#include "geometry/rect.h"

// Loads the set from the support folders (the program's base name with the
// vector symbol extension); without a file the built-in square. 1 on success.
Flag16 StyleFileLoad();
// Loads the set from one file; on failure (reported) the built-in set is used and the result is 0.
Flag16 StyleFileLoadPath(const char* path);
// Frees the loaded set (the built-in square stays).
void StyleFileFree();
// The symbol count N of the loaded set.
std::int32_t StyleFileFlag();

// The pixel extent of a vector symbol of `size` points times scale on a
// device of `resolution` pixels per inch: first vertical, second horizontal.
void VectorSymbolExtent(std::int16_t size, std::int16_t* first, std::int16_t* second, double scale,
                        std::int32_t resolution);
// Draws symbol `code` centred on `centre`; `extent` holds the vertical (v) and
// horizontal (h) extents. The result of the last drawing call.
Flag16 VectorSymbolDraw(DrawSurface* w, std::int16_t code, std::uint32_t colour, PwlPoint centre,
                        PwlPoint extent);
// The bounding box of a symbol's drawing around its centre, y upwards (top holds the largest y).
void VectorSymbolBounds(std::int16_t code, PwlRect* rect, PwlPoint extent);
