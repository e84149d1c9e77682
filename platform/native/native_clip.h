#pragma once
// The clipboard beneath the window layer. Formats are MIME types; text is
// handed over in the system character set and kept on the clipboard as
// Unicode text. Bitmaps travel as drawing-service bitmaps.
#include <cstddef>
#include <cstdint>

#include "platform/native/native_draw.h"

struct PwlNativeClipDriver {
    int (*empty)();
    int (*has)(const char* mime);
    // Copies the data of a format into a new buffer of malloc memory (the
    // caller frees it); text comes with a terminating zero. Null when absent.
    void* (*get)(const char* mime, size_t* size);
    int (*put)(const char* mime, const void* data, size_t size);
    PwlNobj (*get_bitmap)();  // a new 32-bit bitmap, or null
    int (*put_bitmap)(PwlNobj bitmap);
};

PwlNativeClipDriver* pwl_native_clip_driver();

// The MIME types of the text and bitmap formats.
#define PWLN_MIME_TEXT "text/plain"
#define PWLN_MIME_IMAGE "image/png"
