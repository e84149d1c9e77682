#pragma once
// Metafile files of our own writer: an enhanced metafile (.emf) or a
// placeable Windows metafile (.wmf) whose one drawing record stretches a
// 24-bit device-independent bitmap of the picture over its frame.
#include <cstdint>

// pixels: width x height 0x00RRGGBB words, rows top-down; dpi gives the
// frame's physical size. Written beside the file and renamed over it, so a
// failed write leaves no partial file. 1 on success.
int pwl_metafile_write_emf(const uint32_t* pixels, int width, int height, int dpi, const char* path);
// Width and height at most 32767 (the format's 16-bit fields).
int pwl_metafile_write_wmf(const uint32_t* pixels, int width, int height, int dpi, const char* path);
