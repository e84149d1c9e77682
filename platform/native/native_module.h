#pragma once
// The toolkit beneath the window layer lives in a library of its own
// (libOVNATIVE780.so, beside the program's other libraries), which the program
// opens on the first call that needs the toolkit: a run without windows that
// never draws, prints or asks for a window does not load the toolkit's
// libraries at all. The program reaches the library through one table of
// entries, and the library reaches the program's own text and path
// conversions through the host table it is handed.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/native/native.h"
#include "platform/native/native_clip.h"
#include "platform/native/native_draw.h"
#include "platform/native/native_image.h"
#include "platform/native/native_print.h"

constexpr const char* kPwlNativeLibrary = "libOVNATIVE780.so";
constexpr const char* kPwlNativeEntryName = "OvNativeEntries";

// What the program lends the library.
struct PwlNativeHost {
    std::string (*text_to_utf8)(const char* text, int length);
    std::string (*text_from_utf8)(const char* utf8, int length);
    std::string (*text_from_utf8_quiet)(const char* utf8, int length, int* replaced);
    void (*text_loss)(int replaced);
    // A program path as the file system's name; 0 when it cannot be.
    int (*path_to_os)(const char* path, char* out, size_t size);
};

#define PWL_NATIVE_COMMON_ENTRIES(X)                                                                  \
    X(PwlNativeDriver*, pwl_native_qt_driver, (), ())                                                 \
    X(PwlNativeDriver*, pwl_native_driver, (), ())                                                    \
    X(void, pwl_native_use_driver, (PwlNativeDriver * driver), (driver))                              \
    X(PwlNativeClipDriver*, pwl_native_clip_driver, (), ())                                           \
    X(PwlNativeDrawDriver*, pwl_native_draw_driver, (), ())                                           \
    X(PwlNativePrintDriver*, pwl_native_print_driver, (), ())                                         \
    X(void, pwl_native_print_set_driver, (PwlNativePrintDriver * driver), (driver))                   \
    X(PwlNativePrintDriver*, pwl_native_print_system_driver, (), ())                                  \
    X(void, pwl_native_print_set_dialog_button, (int slot, const PwlnPrintDialogButton* button),      \
      (slot, button))                                                                                 \
    X(int, pwl_native_choose_folder, (PwlNwnd owner, const char* title, char* folder, int size),      \
      (owner, title, folder, size))                                                                   \
    X(void*, pwl_native_toolkit_widget, (PwlNwnd window), (window))                                   \
    X(int, pwl_native_grab_window, (const char* title, const char* pngPath, int* menuItems),          \
      (title, pngPath, menuItems))                                                                    \
    X(int, pwl_native_image_write_dpi,                                                                \
      (const uint32_t* pixels, int width, int height, const char* path, const char* format, int dpiX, \
       int dpiY),                                                                                     \
      (pixels, width, height, path, format, dpiX, dpiY))                                              \
    X(int, pwl_native_image_read,                                                                     \
      (const char* path, int* width, int* height, uint32_t* pixels, int capacity),                    \
      (path, width, height, pixels, capacity))                                                        \
    X(int, pwl_native_image_decode,                                                                   \
      (const void* bytes, size_t size, int* width, int* height, uint32_t* pixels, int capacity),      \
      (bytes, size, width, height, pixels, capacity))                                                 \
    X(int, pwl_native_image_count, (const char* path), (path))                                        \
    X(int, pwl_native_image_read_at,                                                                  \
      (const char* path, int index, int* width, int* height, uint32_t* pixels, int capacity),         \
      (path, index, width, height, pixels, capacity))

#if ORV_TEST_HOOKS
#define PWL_NATIVE_TEST_ENTRIES(X)                                                                     \
    X(void, pwl_native_file_dialog_set_driver, (PwlNativeFileDialogDriver driver, void* context),      \
      (driver, context))                                                                               \
    X(int, pwl_native_fdlg_place_count, (void* dialog), (dialog))                                      \
    X(void, pwl_native_fdlg_place_label, (void* dialog, int index, char* buffer, int size),            \
      (dialog, index, buffer, size))                                                                   \
    X(int, pwl_native_fdlg_checked_place, (void* dialog), (dialog))                                    \
    X(void, pwl_native_fdlg_click_place, (void* dialog, int index), (dialog, index))                   \
    X(void, pwl_native_fdlg_go_to, (void* dialog, const char* folder), (dialog, folder))               \
    X(void, pwl_native_fdlg_set_name, (void* dialog, const char* text), (dialog, text))                \
    X(void, pwl_native_fdlg_name, (void* dialog, char* buffer, int size), (dialog, buffer, size))      \
    X(void, pwl_native_fdlg_directory, (void* dialog, char* buffer, int size), (dialog, buffer, size)) \
    X(void, pwl_native_fdlg_choose_places, (void* dialog, int ours), (dialog, ours))                   \
    X(int, pwl_native_fdlg_bar_visible, (void* dialog, int ours), (dialog, ours))                      \
    X(int, pwl_native_toolkit_ring_fill,                                                               \
      (const int32_t* xy, int count, int width, int height, uint8_t* out), (xy, count, width, height, out))
#else
#define PWL_NATIVE_TEST_ENTRIES(X)
#endif

#define PWL_NATIVE_ENTRIES(X) PWL_NATIVE_COMMON_ENTRIES(X) PWL_NATIVE_TEST_ENTRIES(X)

struct PwlNativeEntries {
#define PWL_NATIVE_ENTRY_FIELD(R, name, params, args) R(*name) params;
    PWL_NATIVE_ENTRIES(PWL_NATIVE_ENTRY_FIELD)
#undef PWL_NATIVE_ENTRY_FIELD
};

// The library's one exported function: its entries, the host kept for the run.
using PwlNativeEntryFunction = const PwlNativeEntries* (*)(const PwlNativeHost* host);

// The host the library was handed (inside the library only).
const PwlNativeHost* pwl_native_host();
