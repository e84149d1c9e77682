#pragma once
// Point symbols: drawing and measuring vector, font and bitmap symbols, the
// conversion of vector symbols to characters of the program's symbol font,
// and the packing of font style words.
#include <cstdint>

#include "core/types.h"
#include "draw/surface.h"
#include "geometry/mapobject.h"
#include "geometry/rect.h"
#include "geometry/styleclause.h"
#include "geometry/styles.h"

struct CoordTransform;

// The face of the program's own symbol font.
inline constexpr char kSymbolFontFace[] = "Orvane Symbols";
// The symbol drawn when a font or bitmap symbol cannot be: vector shape 32, black, 12 points.
extern const SymbolStyle kDefaultSymbol;

// The symbol font's face (32 characters), looked up once.
void SymbolFontRecord(char out[32]);
// 1 when vector symbols are drawn as characters of the symbol font: the face
// is installed and the preference (section 0, byte 98) is 1.
Flag16 VectorSymbolsAsFontChars();
// 1 when the 32-character face field is the symbol font's face (the whole field compared).
Flag16 FaceIsSymbolFont(const char name[32]);

// Font symbol style word: bit 0 bold, 4 black outline, 5 shadow, 8 white
// outline (SymbolFontStyleWord reads it back, geometry/styleclause.h).
void SymbolSetFontStyle(SymbolStyle* symbol, std::uint32_t word);
// A copy, a vector symbol turned into a font symbol when VectorSymbolsAsFontChars says so.
void SymbolResolve(const SymbolStyle* symbol, SymbolStyle* out);

// Draws the symbol centred on a device point.
Flag16 DrawSymbol(DrawSurface* w, PwlPoint point, const SymbolStyle* symbol);
// Draws the symbol centred in a rectangle, sized as a sample.
Flag16 DrawSymbolInRect(DrawSurface* w, const PwlRect* rect, const SymbolStyle* symbol);
// Device height and width of the drawn symbol (either output may be null).
void SymbolPixelExtent(DrawSurface* w, const SymbolStyle* symbol, std::int32_t* height, std::int32_t* width);
// Half sizes around the symbol's point for handles and hit tests.
void SymbolHandleExtent(const SymbolStyle* symbol, std::int16_t* halfWidth, std::int16_t* halfHeight);
// Transforms a point of map data to the window and draws the symbol there;
// `raise` is the glyph-raise switch for this call (restored after).
Flag16 DrawSymbolAtMapPoint(DrawSurface* w, const IntPoint* point, const CoordTransform* t,
                            const SymbolStyle* symbol, int raise);
// The same at every node or defining point of an object.
Flag16 DrawSymbolAtNodes(DrawSurface* w, const MapObject* object, const CoordTransform* t,
                         const SymbolStyle* symbol, int raise);
// Rotates a device point about another, counter-clockwise on the screen.
void RotatePointTenths(std::int16_t angle, PwlPoint* point, PwlPoint centre);

// A face name into a 32-character field, zero-filled.
void FontNameCopy(const char* src, char dst[32]);

// The glyph-raise switch (on at start).
std::int16_t SymbolGlyphRaise();
void SymbolSetGlyphRaise(std::int16_t on);
// Forgets w's font caches and the symbol font look-up (tests, font changes,
// a drawing for another device).
void SymbolCachesReset(DrawSurface* w);
