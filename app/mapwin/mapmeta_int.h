#pragma once
// Between the two halves of the map window's metafile outputs.
#include <cstdint>

#include "core/types.h"
#include "draw/surface.h"

// Opens an enhanced-metafile picture on the window: a frame of frameWidth x
// frameHeight with width x height logical pixels scaled onto it. 1 on success.
Flag16 MapMetaOpen(DrawSurface* window, std::int32_t frameWidth, std::int32_t frameHeight, std::int32_t width,
                   std::int32_t height);
void* MapMetaClose(DrawSurface* window);
void MapMetaDestroy(void* picture);
