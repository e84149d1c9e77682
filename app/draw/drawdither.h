#pragma once
// The dither brush of bitmap drawing.
#include <cstdint>

// An 8 x 8 pattern brush of alternating pixels (rows 0x55 and 0xAA) in the two
// colours (red x 65536 + green x 256 + blue): pixel (0, 0) has the first. The
// same brush comes back while the colours stay; other colours delete it and
// make a new one. Null when it cannot be made. DitherBrushFree deletes it.
void* DitherBrushGet(std::uint32_t colour1, std::uint32_t colour2);
void DitherBrushFree();
