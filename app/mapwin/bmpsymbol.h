#pragma once
// Custom bitmap symbols: the sorted list of the ".BMP" files of the custom
// symbol folder, the shape codes that stand for them (32 + index), their
// sizes, and their drawing centred on a point, stretched or at their own
// size, with or without their white background, in their own colours or in
// the symbol's colour. Recently drawn files are kept decoded in a 16-slot cache.
#include <cstdint>

#include "core/types.h"
#include "draw/surface.h"
#include "geometry/rect.h"
#include "geometry/styleclause.h"
#include "geometry/styles.h"

// Bitmap style word bits of SymbolStyle::bitmapStyle.
enum : std::uint32_t {
    kBmpShowBackground = 0x01,
    kBmpApplyColour = 0x02,
    kBmpLargeImage = 0x04,
    kBmpNativeSize = 0x08,
    kBmpExplicitSize = 0x10,
};

// Loads the list from the default folder (start-up).
Flag16 SymbolBitmapsInit();
// Frees the list and the cache and loads the list from `folder` (empty or null: the default).
Flag16 SymbolBitmapsReload(const char* folder);
void SymbolBitmapsFree();
// The changed flag (set by every reload), cleared by reading it.
Flag16 SymbolBitmapsChangedTake();
std::int32_t SymbolBitmapCount();
// The listed file name of index i (0-based); 0 past the end.
Flag16 SymbolBitmapListName(std::int32_t index, char out[32]);

void SymbolBitmapNameOfShape(SymbolStyle* symbol);
void SymbolBitmapShapeOfName(SymbolStyle* symbol);
Flag16 SymbolBitmapPrepare(SymbolStyle* symbol);
Flag16 SymbolBitmapNeedsTransparency(SymbolStyle* symbol);
// The style value is read back with SymbolGetBitmapStyle (geometry/styleclause.h).
void SymbolSetBitmapStyle(SymbolStyle* symbol, std::int16_t value);
void SymbolSetBitmapName(SymbolStyle* symbol, const char* name);
void SymbolGetBitmapName(const SymbolStyle* symbol, char out[32]);

// The box a bitmap symbol fills on w's device (null: the screen), its size times scale.
void SymbolBitmapPixelExtent(DrawSurface* w, const SymbolStyle* symbol, double scale, std::int32_t* height,
                             std::int32_t* width);
// Draws centred on a device point; 1 when drawn.
Flag16 SymbolBitmapDraw(DrawSurface* w, const SymbolStyle* symbol, PwlPoint point);

// Size limits of a symbol file: larger images are refused when listed.
constexpr std::int32_t kBmpMaxSide = 4096;
constexpr std::int32_t kBmpMaxFileBytes = 64 * 1024 * 1024;
