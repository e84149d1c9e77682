#pragma once
// Pictures (the drawing services' display lists, native_pict.h) as the
// outside metafile formats: enhanced metafiles (EMF) and Windows metafiles
// (WMF, plain or with the placeable header). Readers check every record
// against its own sizes and the file's; a damaged file gives 0 and nothing.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/native/native_draw.h"

// The display list as EMF bytes; dpi is the reference device's resolution.
int pwl_emf_encode(const int32_t* words, size_t count, int dpi, std::vector<uint8_t>* out);
// EMF bytes as a display list; 0 for a damaged file.
int pwl_emf_decode(const uint8_t* bytes, size_t size, std::vector<int32_t>* words);
// The display list as Windows metafile bits (no placeable header);
// coordinates beyond 16 bits are cut to the nearest that fit.
int pwl_wmf_encode(const int32_t* words, size_t count, std::vector<uint8_t>* out);
// Windows metafile bytes, with or without the placeable header, as a display
// list; dpi gives the frame of a placeable file in pixels. 0 for a damaged file.
int pwl_wmf_decode(const uint8_t* bytes, size_t size, int dpi, std::vector<int32_t>* words);
// The 22-byte placeable header: bounds, units per inch and checksum.
void pwl_wmf_placeable_header(int16_t left, int16_t top, int16_t right, int16_t bottom, uint16_t inch,
                              uint8_t out[22]);

// A picture's bytes in a format, and a picture made from them (null when damaged).
int pwl_emf_from_picture(PwlNobj picture, std::vector<uint8_t>* out);
int pwl_wmf_from_picture(PwlNobj picture, std::vector<uint8_t>* out);
PwlNobj pwl_emf_to_picture(const uint8_t* bytes, size_t size);
PwlNobj pwl_wmf_to_picture(const uint8_t* bytes, size_t size);
// Files: written beside the target and renamed over it; a file read whole or refused.
int pwl_emf_write_file(PwlNobj picture, const char* path);
int pwl_wmf_write_file(PwlNobj picture, const char* path);
PwlNobj pwl_emf_read_file(const char* path);
PwlNobj pwl_wmf_read_file(const char* path);
