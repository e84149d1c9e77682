// Image files through the toolkit's image writers and readers.
#include "pwlwin/src/pwl_imagefile.h"

#include "platform/native/native_image.h"

// Passes a resolution of 0 by 0, which stores none in the file, so this entry and
// pwl_image_write_dpi share one native writer.
int pwl_image_write(const uint32_t* pixels, int width, int height, const char* path, const char* format) {
    return pwl_native_image_write_dpi(pixels, width, height, path, format, 0, 0);
}

int pwl_image_write_dpi(const uint32_t* pixels, int width, int height, const char* path, const char* format,
                        int dpiX, int dpiY) {
    return pwl_native_image_write_dpi(pixels, width, height, path, format, dpiX, dpiY);
}

// The size can be asked for first with null pixels; the caller then allocates width times height
// words and calls again. The native reader's result is handed back unchanged.
int pwl_image_read(const char* path, int* width, int* height, uint32_t* pixels, int capacity) {
    return pwl_native_image_read(path, width, height, pixels, capacity);
}

int pwl_image_decode(const void* bytes, size_t size, int* width, int* height, uint32_t* pixels,
                     int capacity) {
    return pwl_native_image_decode(bytes, size, width, height, pixels, capacity);
}

int pwl_image_count(const char* path) {
    return pwl_native_image_count(path);
}

int pwl_image_read_at(const char* path, int index, int* width, int* height, uint32_t* pixels, int capacity) {
    return pwl_native_image_read_at(path, index, width, height, pixels, capacity);
}
