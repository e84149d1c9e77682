#pragma once
// Resources of the resource library (the module of start-up word 27 and
// attribute 10038): strings, raw data, menus, accelerators, cursors, icons,
// bitmaps, and the resource stream over consecutive raw data resources.
#include "pwlwin/src/pwl.h"

// Resource kinds, numbered as the native resource types.
enum PwlResKind : int {
    kPwlResCursor = 1,
    kPwlResBitmap = 2,
    kPwlResIcon = 3,
    kPwlResMenu = 4,
    kPwlResString = 6,
    kPwlResAccelerators = 9,
    kPwlResRaw = 10,
};

// The loaded resource library (a dlopen handle). Set by the program's
// resource loader and by pwl_app_init; attribute 10038 reads and replaces it.
void pwl_res_set_library(void* handle);
void* pwl_res_get_library();

// Copies text `id` into buffer: at most size characters, the terminator
// included. A missing or empty text sets the soft error state to 2 and gives
// null; a text cut to the buffer sets it to 4.
char* pwl_res_get_string(int id, char* buffer, int size);  // 216
// Strings first..last (either order) as a new list, or null.
PwlStringList* pwl_res_get_string_list(int first, int last);  // 217
// Copies raw data resource `id` into buffer, which holds at least the
// resource's size; 1, or 0 when missing. Use pwl_res_size first.
PwlFlag pwl_res_load_raw(int id, void* buffer);  // 215
// As pwl_res_load_raw, refusing (0) a resource larger than size.
PwlFlag pwl_res_load_raw_bounded(int id, void* buffer, size_t size);

// Size in bytes of a resource of the given kind, by number (name null) or by
// name; -1 when missing.
int32_t pwl_res_size(int kind, int id, const char* name);
// Copies it into buffer (at most size bytes); bytes copied, or -1 when
// missing or larger than size.
int32_t pwl_res_load(int kind, int id, const char* name, void* buffer, size_t size);
// Icons of the resource library are 32 by 32 pixels of 0x00RRGGBB words: icon
// `id` into pixels (1024 words); 0 when it is missing or of another size.
constexpr int kPwlIconSide = 32;
PwlFlag pwl_res_load_icon(int id, uint32_t* pixels);
// Cursors of the resource library: the hot spot's column and row (two
// words), then 32 by 32 pixels as the icons have them. 0 when cursor `id`
// is missing or of another size, or its hot spot lies outside it.
PwlFlag pwl_res_load_cursor(int id, uint32_t* pixels, int* hot_x, int* hot_y);

// Where resources come from: by default the resource library's entries. A
// provider answers (kind, id or name) like pwl_res_load: with a null buffer the
// size, else the bytes copied (strings: terminated, cut to size); -1 missing.
using PwlResProvider = int32_t (*)(int kind, int id, const char* name, void* buffer, size_t size);
// Returns the previous provider; null restores the library.
PwlResProvider pwl_res_set_provider(PwlResProvider provider);

// Resource stream: one long byte sequence over raw resources; raw resource
// 10000 names its total length, first block id and block size.
struct PwlResourceStream {
    int32_t total_length;
    uint32_t position;
    int16_t block_size;
    uint16_t first_block;
    uint16_t loaded_block;  // 0 when none
    int32_t loaded_length;  // bytes the loaded block really holds
    char* buffer;           // block_size + 1 bytes
};
constexpr int kPwlResStreamHeader = 10000;
// Reads the header text of raw resource 10000 ("%ld %hd %hd").
PwlFlag pwl_rstream_header(int32_t* total, int16_t* first, int16_t* block);
PwlResourceStream* pwl_rstream_open();
size_t pwl_rstream_read(void* buffer, size_t element_size, size_t count, PwlResourceStream* stream);
int pwl_rstream_seek(PwlResourceStream* stream, int32_t offset, int origin);
void pwl_rstream_close(PwlResourceStream* stream);

// Units: 0 pixels, 1 character cells, 2 dialog units.
void pwl_units_convert(int16_t* h, int16_t* v, int from, int to);
// Fixes the dialog base units (else read from the display on first use).
void pwl_units_set_base(int bx, int by);
