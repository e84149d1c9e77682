#pragma once
// Image files of the imaging kit's formats, written from 32-bit pixels.
#include <cstddef>
#include <cstdint>

// Writes width x height pixels (0x00RRGGBB words, rows top-down) as `format`
// ("PNG", "JPEG", "BMP", "TIFF", "GIF"). The image is written beside the file
// and renamed over it, so a failed write leaves no partial file. 1 on success.
int pwl_image_write(const uint32_t* pixels, int width, int height, const char* path, const char* format);
// The same with the picture's resolution (pixels per inch, 0: none) stored in the file.
int pwl_image_write_dpi(const uint32_t* pixels, int width, int height, const char* path, const char* format,
                        int dpiX, int dpiY);
// Reads an image file back into 0x00RRGGBB pixels (pixels may be null to ask
// only the size). 1 on success.
int pwl_image_read(const char* path, int* width, int* height, uint32_t* pixels, int capacity);
// Decodes an image held in memory (any of the formats above) into 0x00RRGGBB
// pixels, as pwl_image_read does for a file. 1 on success.
int pwl_image_decode(const void* bytes, size_t size, int* width, int* height, uint32_t* pixels, int capacity);
// The number of images a file holds (an icon file holds several), 0 when it
// is no image file Qt reads.
int pwl_image_count(const char* path);
// Image `index` (from 0) of such a file as 0xAARRGGBB pixels (pixels may be
// null to ask only the size). 1 on success.
int pwl_image_read_at(const char* path, int index, int* width, int* height, uint32_t* pixels, int capacity);
