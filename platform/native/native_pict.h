#pragma once
// The byte form of a picture (a display list of drawing calls), shared by the
// drawing services that record and play it and by the metafile codecs above
// them. Everything is 32-bit little-endian words. Header: magic, word count,
// frame left, top, right, bottom (right and bottom outside); then records of
// (op, word count including these two, payload). Coordinates are logical.
#include <cstdint>

constexpr int32_t kPictMagic = 0x464D5750;  // "PWMF"
constexpr int kPictHeader = 6;

enum PictOp : int32_t {
    // Pen style, width, colour; brush kind, hatch, colour; line raster
    // operation; background opaque, background colour, text colour; brush
    // origin x, y; font flag (0 the system font) and 15 words of the logical font.
    kOpState = 1,
    kOpMoveTo,     // x, y
    kOpLineTo,     // x, y
    kOpPolyline,   // count, then count (x, y) pairs
    kOpPolygon,    // count, then count (x, y) pairs
    kOpRect,       // l, t, r, b
    kOpEllipse,    // l, t, r, b
    kOpRoundRect,  // l, t, r, b, corner width, corner height
    kOpPie,        // l, t, r, b, x1, y1, x2, y2
    kOpArc,        // l, t, r, b, x1, y1, x2, y2
    kOpInvert,     // l, t, r, b
    kOpText,       // x, y, byte count, then the bytes packed four a word
    kOpClip,       // on, l, t, r, b: the clip is the frame, cut to the rectangle when on
    kOpFillRect,   // l, t, r, b, brush kind, hatch, colour (copied, whatever the raster operation)
    // x, y, w, h, source width, source height, raster operation, pixels flag,
    // then with the flag source width x source height 0x00BBGGRR words, rows top-down.
    kOpBitmap,
    // Window origin x, y, extent x, y; viewport origin x, y, extent x, y: the
    // records after it are in window units, scaled onto the viewport (frame units).
    kOpMapping,
    kOpLast = kOpMapping,
};

constexpr int kPictStateWords = 13 + 15;
// Pixels of one bitmap record at most.
constexpr int64_t kPictMaxBitmapPixels = int64_t{8} << 20;
// Bytes of a whole picture at most.
constexpr int64_t kPictMaxBytes = int64_t{256} << 20;
