#pragma once
// The compiled-resource reader: window definitions, dialog definitions and
// menus compiled into one big-endian stream, stored in the resource library as
// consecutive raw data resources (see pwl_res.h, the resource stream).
#include "pwlwin/src/pwl.h"

// Opens the stream of the resource library (the name is not used). Sets the
// soft error state: 6 no stream, 1 read failure, 3 wrong magic or version.
PwlFlag pwl_res_open(const char* name);
void pwl_res_close();
// 1 when a stream is open.
PwlFlag pwl_res_is_open();

char* pwl_res_get_dlg_string(int dialog_id, int control_id, int key);  // 11
char* pwl_res_get_menu_string(int menu_id, int item_id, int key);      // 12
PwlControlDef* pwl_res_get_dlg_defs(int dialog_id);                    // 13
PwlMenuItem* pwl_res_get_menu(int menu_id);                            // 14
PwlControlDef* pwl_res_get_win_defs(int window_id);                    // 15
char* pwl_res_get_win_string(int window_id, int control_id, int key);  // 16
void pwl_res_free_defs(PwlControlDef* list);                           // 17
// Frees a tree the reader made (texts and sub-levels on the private heap).
void pwl_res_free_menu(PwlMenuItem* tree);

// Runs a field program ({operation, offset} pairs ending in operation 8)
// against destination; 1 when every step read its bytes.
PwlFlag pwl_res_read_fields(const int* program, void* destination);

// Index pages built so far (0 before the first lookup) and the loaded page.
int pwl_res_page_count();
int pwl_res_loaded_page();
