#pragma once
// Menus of layer windows: trees, native menus built on demand, at most a few
// built at a time (the menu cache), and changes of items by id.
#include "pwlwin/src/pwl_window.h"

void pwl_menu_free(PwlMenuItem* tree);                                      // 159
int32_t pwl_menu_set_checked(PwlWindow* window, int32_t id, int flag);      // 160
int32_t pwl_menu_set_enabled(PwlWindow* window, int32_t id, int flag);      // 161
PwlMenuItem* pwl_menu_get(PwlWindow* window);                               // 162
void pwl_menu_set(PwlWindow* window, PwlMenuItem* tree);                    // 163
void pwl_menu_update_font(PwlWindow* window, const PwlFont* font);          // 164
int32_t pwl_menu_set_item_text(PwlWindow* window, int32_t id, char* text);  // 165
void pwl_menu_redraw(PwlWindow* window);                                    // 166

// Window creation with a menu tree in place of a resource id.
PwlWindow* pwl_win_create_tree(int32_t type, const PwlRect* rect, const char* title, int32_t menu_id,
                               const PwlMenuItem* tree, PwlWindow* parent, uint32_t flags,
                               uint32_t event_mask, void* handler, PwlAttrValue data);

// Reads a menu in the resource library's text form; null when it holds no item.
PwlMenuItem* pwl_menu_parse_text(const char* text);
// Whether a window's menu is built natively right now, and its native bar.
PwlNmenu pwl_menu_native_of(PwlWindow* window);
