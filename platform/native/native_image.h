#pragma once
// Image files through the toolkit's image writers and readers (the window
// layer's image files, pwlwin/src/pwl_imagefile.h, say what each does).
#include <cstddef>
#include <cstdint>

int pwl_native_image_write_dpi(const uint32_t* pixels, int width, int height, const char* path,
                               const char* format, int dpiX, int dpiY);
int pwl_native_image_read(const char* path, int* width, int* height, uint32_t* pixels, int capacity);
int pwl_native_image_decode(const void* bytes, size_t size, int* width, int* height, uint32_t* pixels,
                            int capacity);
int pwl_native_image_count(const char* path);
int pwl_native_image_read_at(const char* path, int index, int* width, int* height, uint32_t* pixels,
                             int capacity);
