#pragma once
// List views (type 20: rows of texts in columns, one image each, in report
// form) and tree views (type 21: items under parents, addressed by handles).
// They are controls like the others: made with pwl_ctl_create or from a
// dialog's definition list, found with pwl_ctl_get. What they tell their
// parent arrives as a control event whose `a` is the notification code
// (PWLN_NM_, PWLN_LVN_, PWLN_TVN_ of platform/native/native.h) and whose
// `notify` carries the details.
//
// Selection changes made through these calls are told like the user's, as
// the platform's views do; insertions, deletions and expansions made here
// tell nothing. Failures answer 0 (or -1) and leave the soft error state:
// 4 bad record, index or native failure, 1 out of memory.
#include "pwlwin/src/pwl_ctl.h"

using PwlTreeItem = intptr_t;  // 0: no item (the root as a parent)

struct PwlNotify {
    PwlWindow* control;
    int32_t id;
    uint32_t code;
    int32_t item;  // list views: the item, -1 none
    PwlTreeItem handle;
    PwlTreeItem old_handle;         // tree selection: the item that had it
    uint32_t new_state, old_state;  // PWLN_VS_ bits
    int32_t action;                 // tree expansion: 1 collapsed, 2 expanded
    int32_t key;                    // key-down: the native key code (PWLK_)
    int16_t h, v;                   // a click, in the control's coordinates
    char*
        text;  // end of a label edit: the new label (the handler may change it in place), null when cancelled
    PwlAttrValue data;  // tree items: the data word
};

// Item states.
constexpr uint32_t kPwlViewFocused = PWLN_VS_FOCUSED;
constexpr uint32_t kPwlViewSelected = PWLN_VS_SELECTED;
constexpr uint32_t kPwlViewExpanded = PWLN_VS_EXPANDED;

// ---------------------------------------------------------------------------
// List views.

int32_t pwl_lview_count(PwlWindow* list);  // -1 on failure
PwlFlag pwl_lview_clear(PwlWindow* list);
// Inserts at index (-1 or past the end appends; a sorted list puts it in its
// place) with an image index (-1 none); the item's index, or -1.
int32_t pwl_lview_insert(PwlWindow* list, int32_t index, const char* text, int32_t image);
PwlFlag pwl_lview_delete(PwlWindow* list, int32_t index);
// The text of a cell; 0 when the index is bad or the text does not fit the
// buffer with its terminator (soft error state 4).
PwlFlag pwl_lview_get_text(PwlWindow* list, int32_t index, int32_t column, char* buffer, int32_t size);
PwlFlag pwl_lview_set_text(PwlWindow* list, int32_t index, int32_t column, const char* text);
// Every item's text of a column as a new list (data words: the indexes); as
// pwl_list_get_all, an item of 300 characters or more gives null and soft
// error state 4, and a good read keeps the caller's soft error state.
PwlStringList* pwl_lview_get_all(PwlWindow* list, int32_t column);
// Selects (flag 1) or deselects an item; index -1 every item.
PwlFlag pwl_lview_select(PwlWindow* list, int32_t index, int16_t flag);
PwlFlag pwl_lview_is_selected(PwlWindow* list, int32_t index);
// The first selected item after `after` (-1: from the start), or -1.
int32_t pwl_lview_next_selected(PwlWindow* list, int32_t after);
// The first item whose text equals `text` regardless of case, or -1.
int32_t pwl_lview_find(PwlWindow* list, const char* text);
int32_t pwl_lview_get_image(PwlWindow* list, int32_t index);
PwlFlag pwl_lview_set_image(PwlWindow* list, int32_t index, int32_t image);
int32_t pwl_lview_column_count(PwlWindow* list);
// Sets the header text of an existing column; 0 when there is none.
PwlFlag pwl_lview_column_set(PwlWindow* list, int32_t column, const char* text);
// Inserts a column (width -1 fits its text); its index, or -1.
int32_t pwl_lview_column_insert(PwlWindow* list, int32_t column, const char* text, int32_t width);
// A column's width (and header text into buffer when given), or -1.
int32_t pwl_lview_column_get(PwlWindow* list, int32_t column, char* buffer, int32_t size);
// The width of the area that shows the items.
int32_t pwl_lview_client_width(PwlWindow* list);
// Which rectangle: 0 the whole item, 1 its image, 2 its label, in the control's coordinates.
PwlFlag pwl_lview_item_rect(PwlWindow* list, int32_t index, int32_t part, PwlRect* rect);
// Takes the focus and edits the item's label; the end comes as PWLN_LVN_ENDLABELEDIT.
PwlFlag pwl_lview_edit_label(PwlWindow* list, int32_t index);
void pwl_lview_update(PwlWindow* list);

// ---------------------------------------------------------------------------
// Image lists of both kinds: bitmap resource `bitmap_id` of the resource
// library cut into images `width` pixels wide; with transparent, the colour
// of the top-left pixel becomes transparent. The number of images, or -1
// (a missing resource, a picture that cannot be read, a bad width).
int32_t pwl_view_set_images(PwlWindow* view, int32_t bitmap_id, int32_t width, int16_t transparent);
// Adds an image of width x height pixels (0x00RRGGBB, rows top-down) to the
// view's image list: its index, or -1. Null pixels empty the list (0).
int32_t pwl_view_add_image(PwlWindow* view, const uint32_t* pixels, int32_t width, int32_t height);
int32_t pwl_view_image_count(PwlWindow* view);
// A pixel of an image as 0xAARRGGBB, or -1.
int64_t pwl_view_image_pixel(PwlWindow* view, int32_t image, int32_t x, int32_t y);

// ---------------------------------------------------------------------------
// Tree views.

PwlFlag pwl_tview_clear(PwlWindow* tree);
// Inserts an item last under parent (0: at the root); its handle, or 0.
PwlTreeItem pwl_tview_insert(PwlWindow* tree, PwlTreeItem parent, const char* text, int32_t image,
                             PwlAttrValue data);
// Deletes an item and everything under it.
PwlFlag pwl_tview_delete(PwlWindow* tree, PwlTreeItem item);
int32_t pwl_tview_count(PwlWindow* tree);  // every item, -1 on failure
PwlFlag pwl_tview_get_text(PwlWindow* tree, PwlTreeItem item, char* buffer, int32_t size);
PwlFlag pwl_tview_set_text(PwlWindow* tree, PwlTreeItem item, const char* text);
PwlFlag pwl_tview_get_data(PwlWindow* tree, PwlTreeItem item, PwlAttrValue* data);
int32_t pwl_tview_get_image(PwlWindow* tree, PwlTreeItem item);
// The selected item, or 0.
PwlTreeItem pwl_tview_get_selected(PwlWindow* tree);
// Selects an item (0: none).
PwlFlag pwl_tview_select(PwlWindow* tree, PwlTreeItem item);
PwlFlag pwl_tview_expand(PwlWindow* tree, PwlTreeItem item, int16_t expand);
PwlFlag pwl_tview_is_expanded(PwlWindow* tree, PwlTreeItem item);
enum : int32_t { kPwlTreeParent = 0, kPwlTreeChild = 1, kPwlTreeNext = 2, kPwlTreeRoot = 4 };
// The parent, first child or next sibling of an item, or the first item at
// the root (item ignored); 0 when there is none.
PwlTreeItem pwl_tview_relative(PwlWindow* tree, PwlTreeItem item, int32_t which);
PwlFlag pwl_tview_item_rect(PwlWindow* tree, PwlTreeItem item, int32_t part, PwlRect* rect);
PwlFlag pwl_tview_edit_label(PwlWindow* tree, PwlTreeItem item);

#if ORV_TEST_HOOKS
// As the user would: a double click on an item's image (on_image) or label
// (list views: index; tree views: handle), and the end of the label edit
// under way with a new text (null: cancelled).
PwlFlag pwl_view_double_click(PwlWindow* view, intptr_t item, int on_image);
PwlFlag pwl_view_end_edit(PwlWindow* view, const char* text);
#endif
