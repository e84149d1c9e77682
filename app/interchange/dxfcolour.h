#pragma once
// Colours of DXF files: the colour index and its nearest match.
#include <cstdint>

// The RGB value of a colour index (7, the foreground, is black).
std::uint32_t DxfAciColour(int index);
// The index nearest to an RGB value (black gives 7).
int DxfNearestAci(std::uint32_t rgb);
