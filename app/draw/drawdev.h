#pragma once
// The device beneath the program's drawing layer: the window layer's draw
// calls in plain types, one table of functions. The window layer fills it by
// default; tests put a recording device in its place to see every call with
// its points. Points are {v, h} pairs of 16-bit values (vertical first, one
// 32-bit word each, v in the low half); rectangles are {top, left, bottom, right}.
#include <cstdint>

struct PwlWindow;

// A pen as the window's draw context keeps it: the width is a width code,
// which the drawing layer turns into device pixels before it draws.
struct DrawDevPen {
    std::int32_t width;
    std::int32_t pattern;  // 1 none, 2 solid, 3 and up the program's patterns
    std::int32_t style;
    std::uint32_t colour;  // red x 65536 + green x 256 + blue
};

struct DrawDevBrush {
    std::int32_t pattern;  // 1 hollow, 2 solid
    std::uint32_t colour;
};

// A logical font as the device takes it (the native description's layout).
struct DrawLogFont {
    std::int32_t height;  // negative: character height in pixels
    std::int32_t width;
    std::int32_t escapement;  // tenths of a degree
    std::int32_t orientation;
    std::int32_t weight;  // 400 normal, 700 bold
    std::uint8_t italic, underline, strikeOut, charset;
    std::uint8_t outPrecision, clipPrecision, quality, pitchFamily;
    char face[32];
};
static_assert(sizeof(DrawLogFont) == 60);

struct DrawDevice {
    void (*moveTo)(PwlWindow* w, std::int16_t h, std::int16_t v);
    void (*lineTo)(PwlWindow* w, std::int16_t h, std::int16_t v);
    void (*polyline)(PwlWindow* w, const std::uint32_t* points, std::int32_t count);
    void (*polygon)(PwlWindow* w, const std::uint32_t* points, std::int32_t count);
    void (*rectangle)(PwlWindow* w, const std::int16_t rect[4]);
    void (*oval)(PwlWindow* w, const std::int16_t rect[4]);
    void (*arc)(PwlWindow* w, const std::int16_t rect[4], int sh, int sv, int eh, int ev);
    void (*pie)(PwlWindow* w, const std::int16_t rect[4], int sh, int sv, int eh, int ev);
    void (*roundRect)(PwlWindow* w, const std::int16_t rect[4], int cornerWidth, int cornerHeight);
    void (*text)(PwlWindow* w, int h, int v, const char* text, std::int32_t length);
    void (*fontMetrics)(PwlWindow* w, std::int32_t* leading, std::int32_t* ascent, std::int32_t* descent);
    std::int32_t (*textWidth)(PwlWindow* w, const char* text, std::int32_t length);

    void (*getPen)(PwlWindow* w, DrawDevPen* out);
    void (*setPen)(PwlWindow* w, const DrawDevPen* pen);
    void (*getBrush)(PwlWindow* w, DrawDevBrush* out);
    void (*setBrush)(PwlWindow* w, const DrawDevBrush* brush);
    void (*setTextColours)(PwlWindow* w, std::uint32_t fore, std::uint32_t back, int opaque);
    void (*getTextColours)(PwlWindow* w, std::uint32_t* fore, std::uint32_t* back, int* opaque);
    void (*setMode)(PwlWindow* w, std::int32_t mode);  // 0 copy .. 7, as the window layer counts them
    void (*selectFont)(PwlWindow* w, const DrawLogFont* font);

    void (*getClip)(PwlWindow* w, std::int16_t rect[4]);
    void (*setClip)(PwlWindow* w, const std::int16_t rect[4]);
    std::int32_t (*saveState)(PwlWindow* w);
    void (*restoreState)(PwlWindow* w, std::int32_t id);

    // Every installed font family; type bit 2 marks device fonts.
    void (*fontFamilies)(void (*each)(const char* name, int type, void* ctx), void* ctx);
    // Copies 0x00RRGGBB pixels (rows top-down, `width` per row) from the source
    // rectangle stretched into the destination; 0 on failure.
    int (*stretchPixels)(PwlWindow* w, int x, int y, int width, int height, const std::uint32_t* pixels,
                         int pixelsWidth, int pixelsHeight, int sx, int sy, int sw, int sh);
    // The colour the device really shows for a wanted one (exact on true-colour devices).
    std::uint32_t (*nearestColour)(PwlWindow* w, std::uint32_t colour);
    // Whether pattern fills leave their background unpainted (window-layer attribute 105).
    void (*setPatternsTransparent)(std::int32_t transparent);
    std::int32_t (*patternsTransparent)();
};

// The device in use: the window layer's unless another was set.
const DrawDevice* DrawDev();
// Puts another device in place (null: the window layer's again).
void DrawSetDevice(const DrawDevice* device);
// The window layer's own device.
const DrawDevice* DrawWindowLayerDevice();
