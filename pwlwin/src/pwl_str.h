#pragma once
// Text functions of the layer: zero-terminated byte texts in the system
// character set. Nothing here allocates.
#include <cstdio>

#include "pwlwin/src/pwl.h"

char* pwl_str_cat(char* destination, const char* source);     // 174
int pwl_str_cmp(const char* a, const char* b);                // 175
char* pwl_str_copy(char* destination, const char* source);    // 176
int32_t pwl_str_len(const char* text);                        // 177
const char* pwl_str_last_sep(int ignored, const char* path);  // 261
// Longest command-line word (terminator included) that pwl_str_next_arg writes.
constexpr size_t kPwlArgMax = 260;
char* pwl_str_next_arg(char* out, const char* text);  // 262
// As pwl_str_next_arg, writing at most out_size bytes; a longer word is cut
// and the soft error state becomes 4.
char* pwl_str_next_arg_bounded(char* out, size_t out_size, const char* text);
void pwl_str_split_path(char* path, const char** drive, const char** directory, const char** name,
                        const char** extension);  // 263
const char* pwl_str_next_line(const char* text, int32_t length, int32_t* line_length,
                              int32_t* end_kind);                                             // 264
const char* pwl_res_get_string_or(int id, char* buffer, int size, const char* default_text);  // 265
PwlFlag pwl_str_wildcard_match(const char* text, const char* pattern, int exact_case);        // 266
// Appends to directory, which holds size bytes.
int pwl_str_make_wildcard(char* directory, size_t size, const char* extension);  // 267
char* pwl_str_strip_mnemonic(char* text, int16_t* mnemonic);                     // 268
// out holds out_size bytes.
const char* pwl_str_add_mnemonic(const char* text, int mnemonic, char* out, size_t out_size);  // 269
char* pwl_str_find_ext(int ignored, char* name);                                               // 270
int pwl_str_format(char* buffer, size_t size, const char* format, ...)
    __attribute__((format(printf, 3, 4)));       // 271
int pwl_str_icmp(const char* a, const char* b);  // 272
char* pwl_str_lower(char* text);                 // 273
char* pwl_str_upper(char* text);                 // 274

// Help-viewer line functions.
char* pwl_str_read_line(char* buffer, int size, FILE* stream);
void pwl_str_expand_tabs(char* line, int32_t* length, int32_t capacity, int tab_width);
void pwl_str_at_to_space(char* text);
void pwl_str_skip_blanks(const char* text, int32_t* index);

// Line stepper over a text buffer (ordinal 167).
const char* pwl_text_next_line(const char* text, int32_t length, int32_t* line_length, int32_t* status);

// Byte blocks and raw files.
int pwl_mem_compare(const void* a, const void* b, int32_t count);                                    // 169
void* pwl_mem_copy(void* destination, const void* source, int32_t count);                            // 170
void* pwl_mem_fill_pattern(void* destination, const void* pattern, int32_t length, int32_t repeat);  // 171
void* pwl_mem_fill(void* destination, int value, int32_t count);                                     // 172
int32_t pwl_file_read(int handle, void* buffer, int32_t count);                                      // 173
int32_t pwl_file_write(int handle, const void* buffer, int32_t count);                               // 178
