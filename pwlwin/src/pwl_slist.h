#pragma once
// String lists: ordered texts with a 32-bit data word each. The program owns
// a list it receives and frees it with pwl_slist_destroy.
#include "pwlwin/src/pwl.h"

PwlStringList* pwl_slist_create();               // 36
void pwl_slist_destroy(PwlStringList* list);     // 32
PwlFlag pwl_slist_is_list(const void* pointer);  // 39
// text may itself be a string list: its elements are moved over.
PwlFlag pwl_slist_add(PwlStringList* list, PwlStringElem* position, const char* text, int32_t data);  // 27
PwlFlag pwl_slist_add_sorted(PwlStringList* list, const char* text, int32_t data, int unique,
                             int case_sensitive);                                                   // 28
PwlFlag pwl_slist_remove(PwlStringList* list, PwlStringElem* element);                              // 38
PwlStringElem* pwl_slist_first(const PwlStringList* list);                                          // 34
PwlStringElem* pwl_slist_next(const PwlStringList* list, const PwlStringElem* element);             // 37
const char* pwl_slist_get(const PwlStringList* list, const PwlStringElem* element, int32_t* data);  // 35
const char* pwl_slist_get_at(const PwlStringList* list, int32_t index, int32_t* data);              // 33
int32_t* pwl_slist_data_ptr(PwlStringElem* element);                                                // 30
int32_t pwl_slist_count(const PwlStringList* list);                                                 // 29
void pwl_slist_dump(const PwlStringList* list);                                                     // 31
PwlFlag pwl_str_match(const char* text, const char* pattern, int case_sensitive);                   // 190

// The font enumeration's collector: inserts face_name sorted without regard
// to case, once; the data word is 1 for a device font (type bit 2).
PwlFlag pwl_font_name_collect(const char* face_name, const void* metrics, int32_t font_type,
                              PwlStringList* list);
