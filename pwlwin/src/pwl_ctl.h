#pragma once
// Controls, lists, scroll bars and dialogs of the layer. A control is a
// PwlWindow record of kind 0x200 whose parent receives its control events
// (kind 15); a dialog is a record of kind 0x100.
#include <string>
#include <vector>

#include "pwlwin/src/pwl_window.h"

// Control types (PwlWindowType values).
enum : int32_t {
    kPwlCtlPushButton = 10,
    kPwlCtlRadio = 11,
    kPwlCtlCheckBox = 12,
    kPwlCtlHScroll = 13,
    kPwlCtlVScroll = 14,
    kPwlCtlEdit = 15,
    kPwlCtlText = 16,
    kPwlCtlListBox = 17,
    kPwlCtlListButton = 18,
    kPwlCtlListEdit = 19,
    kPwlCtlListView = 20,  // rows of texts in columns (pwl_views.h)
    kPwlCtlTreeView = 21,  // items under parents (pwl_views.h)
    kPwlCtlGroupBox = 22,
    kPwlCtlIcon = 24,
    kPwlCtlBitmapView = 26,
};

// Control flags.
enum : uint32_t {
    kPwlCtlDisabled = 0x1,
    kPwlCtlChecked = 0x4,
    kPwlCtlDefault = 0x8,
    kPwlCtlInvisible = 0x10,
    kPwlCtlRadioGroupEnd = 0x20,
    kPwlCtlReadOnly = 0x200,  // list box: no selection notifications
    kPwlCtlMultiple = 0x400,
    kPwlCtlPassword = 0x800,  // edit: what is typed is shown as bullets
    kPwlCtlCentre = 0x4000,
    kPwlCtlRight = 0x8000,
    kPwlCtlNativeStyle = 0x10000,
    kPwlCtlOwnerDraw = 0x20000,  // list box: its parent draws the items (pwl_olist.h)
};

// ---------------------------------------------------------------------------
// Controls.

PwlWindow* pwl_ctl_create(int32_t type, const PwlRect* rect, const char* title, PwlWindow* parent,
                          uint32_t flags, PwlAttrValue data, int32_t id);                            // 64
PwlWindow* pwl_ctl_create_from_def(const PwlControlDef* def, PwlWindow* parent, PwlAttrValue data);  // 65
PwlFlag pwl_ctl_is_checked(PwlWindow* control);                                                      // 66
void pwl_ctl_set_checked(PwlWindow* control, int16_t state);                                         // 198
void pwl_ctl_check_radio(PwlWindow* selected, PwlWindow* const* controls, int count);                // 199
void pwl_ctl_set_text_sel(PwlWindow* control, int32_t first, int32_t last);                          // 200
PwlWindow* pwl_ctl_get(PwlWindow* window, int32_t id);                                               // 235
int32_t pwl_ctl_get_id(PwlNwnd native);
int32_t pwl_ctl_classify(PwlNwnd native);
PwlWindow* pwl_ctl_adopt_native(int32_t type, PwlNwnd native, PwlWindow* parent);
// Presses a button as the user would: its control event follows at once.
PwlFlag pwl_ctl_click(PwlWindow* control);

// The control event of a native notification; 1 when an event was sent.
PwlFlag pwl_ev_control(PwlNwnd parent, int32_t id, PwlNwnd control, uint32_t code);
// The control event of a list view's or tree view's notification; the
// handler's answer (0 when no event was sent).
intptr_t pwl_ev_notify(PwlNwnd parent, const PwlNativeNotify* notify);
// The scroll event of a window bar, or the control event of a scroll-bar control (lp).
void pwl_ev_scroll(PwlWindow* w, uint32_t msg, uintptr_t wp, intptr_t lp);
// The window procedures of control records (control, dialog control, list-edit part).
intptr_t pwl_ctl_proc(PwlWindow* w, uint32_t msg, uintptr_t wp, intptr_t lp);

// ---------------------------------------------------------------------------
// Lists (types 17, 18, 19). Soft error states: 1 out of memory, 3 text read
// failed, 4 bad index or native failure, 6 nothing selected.

PwlFlag pwl_list_insert(PwlWindow* list, int32_t index, const void* text_or_list);      // 137
PwlFlag pwl_list_clear(PwlWindow* list);                                                // 138
int32_t pwl_list_count(PwlWindow* list);                                                // 139
int32_t pwl_list_count_selected(PwlWindow* list);                                       // 140
PwlFlag pwl_list_delete(PwlWindow* list, int32_t index);                                // 141
PwlStringList* pwl_list_get_all(PwlWindow* list);                                       // 142
PwlFlag pwl_list_get_text(PwlWindow* list, int32_t index, char* buffer, int32_t size);  // 143
PwlFlag pwl_list_get_selected_text(PwlWindow* list, char* buffer, int32_t size);        // 144
PwlStringList* pwl_list_get_selected(PwlWindow* list);                                  // 145
int32_t pwl_list_first_selected(PwlWindow* list);                                       // 146
PwlFlag pwl_list_is_selected(PwlWindow* list, int32_t index);                           // 147
void pwl_list_resume(PwlWindow* list);                                                  // 148
PwlFlag pwl_list_select(PwlWindow* list, int32_t index, int16_t flag);                  // 149
void pwl_list_suspend(PwlWindow* list);                                                 // 150
PwlFlag pwl_list_find_selected(PwlWindow* list, char* buffer, int32_t size, int32_t* index);

// ---------------------------------------------------------------------------
// Owner-drawn lists (list boxes made with kPwlCtlOwnerDraw, pwl_olist.cpp).
// Each visible item is drawn by the list's parent: it receives an event of
// kind kPwlEvProgram with code kPwlProgramDrawItem whose data is a
// PwlDrawItem, draws the item into the list's image through a window DC of
// the list's native window (pwl_native_draw_driver()->window_dc) and answers
// nonzero. The list's mouse messages (in its client coordinates) and keys
// reach its procedure first; a procedure the program puts in its place may
// keep a message from the list (a nonzero answer) or hand it on.

constexpr int32_t kPwlProgramDrawItem = 107;
enum : uint32_t { kPwlDrawSelected = 1, kPwlDrawFocus = 2, kPwlDrawDisabled = 4 };
struct PwlDrawItem {
    PwlWindow* control;
    int32_t id;
    int32_t item;
    uint32_t state;  // kPwlDraw bits
    PwlRect rect;    // in the list's client coordinates
};
// The event of a native draw-item request; the handler's answer.
intptr_t pwl_ev_draw_item(PwlWindow* parent, const PwlNativeDrawItem* item);

using PwlCtlProc = intptr_t (*)(PwlWindow* control, uint32_t msg, uintptr_t wparam, intptr_t lparam);
// Puts a procedure in place of the control's (null gives the layer's back);
// the one it replaced (null for the layer's own).
PwlCtlProc pwl_ctl_set_proc(PwlWindow* control, PwlCtlProc proc);
// What the layer does with a control's message when no procedure replaced it: a
// replacing procedure hands on here what it does not handle itself.
intptr_t pwl_win_call_native_proc(PwlWindow* control, uint32_t msg, uintptr_t wparam, intptr_t lparam);
// Hands a mouse message (PWLM_LBUTTONDOWN, UP, DBLCLK, MOUSEMOVE; lparam the
// point) to an owner-drawn list's own handling, past its procedure.
PwlFlag pwl_list_native_input(PwlWindow* list, uint32_t msg, intptr_t lparam);
// The first visible item (-1 for an empty list), and making an item the first.
int32_t pwl_list_top_index(PwlWindow* list);
PwlFlag pwl_list_set_top_index(PwlWindow* list, int32_t index);
// The height of the list's items in pixels (-1 for an empty list).
int32_t pwl_list_item_height(PwlWindow* list);
// Replaces an item's text in place: selection, caret and scrolling stay.
PwlFlag pwl_list_set_text(PwlWindow* list, int32_t index, const char* text);
// Draws an item again.
PwlFlag pwl_list_redraw_item(PwlWindow* list, int32_t index);
// The mouse for a control alone (no repeated moves), and its release.
void pwl_ctl_capture(PwlWindow* control);
void pwl_ctl_release_capture();
// A timer of the control's own number: PWLM_TIMER with the id reaches its procedure.
PwlFlag pwl_ctl_set_timer(PwlWindow* control, int32_t id, int32_t interval_ms);
void pwl_ctl_kill_timer(PwlWindow* control, int32_t id);

// ---------------------------------------------------------------------------
// Scroll bars: bar 0 horizontal, 1 vertical of a window, 2 a scroll-bar control.

int32_t pwl_scroll_get_pos(PwlWindow* window, int bar);                             // 218
int32_t pwl_scroll_get_proportion(PwlWindow* window, int bar);                      // 219
void pwl_scroll_get_range(PwlWindow* window, int bar, int32_t* min, int32_t* max);  // 220
void pwl_scroll_set_pos(PwlWindow* window, int bar, int32_t position);              // 221
void pwl_scroll_set_proportion(PwlWindow* window, int bar, int32_t proportion);     // 222
void pwl_scroll_set_range(PwlWindow* window, int bar, int32_t min, int32_t max);    // 223

// ---------------------------------------------------------------------------
// Dialogs.

// Directory (261), extension without the dot (6) and name (257).
struct PwlFileSpec {
    char directory[261];
    char type[6];
    char name[257];
};

PwlWindow* pwl_dlg_create_from_def(const PwlControlDef* defs, uint32_t event_mask, void* handler,
                                   PwlAttrValue data);  // 72
PwlWindow* pwl_dlg_create_from_res(int32_t type, int32_t id, uint32_t event_mask, void* handler,
                                   PwlAttrValue data);  // 73
PwlNwnd pwl_win_get_modal_owner(int32_t type);          // 603
// 0 error, 1 cancelled, 2 a file was chosen and written into the record.
int16_t pwl_dlg_open_file(PwlFileSpec* spec, const char* prompt);  // 118
// The open dialog in which several files may be chosen: their full paths (the
// file system's names, in order) in `chosen`, the first also in `spec`.
int16_t pwl_dlg_open_files(PwlFileSpec* spec, const char* prompt, std::vector<std::string>* chosen);
int16_t pwl_dlg_save_file(PwlFileSpec* spec, const char* prompt);  // 119
// The folder chooser on folder (a buffer of size bytes, the starting
// folder in, the chosen one out); the same answers. Cancelled when headless.
int16_t pwl_dlg_choose_folder(char* folder, int size, const char* prompt);

// The in-memory dialog template (the classic wide-character layout).
PwlFlag pwl_dlg_template_build(const PwlControlDef* defs, void** handle, void** address);
void pwl_dlg_template_free(void* ignored, void* handle);
uint32_t pwl_dlg_item_style(const PwlControlDef* entry);
// Resets the radio-group state between builds.
void pwl_dlg_item_style_reset();

// The window procedure of dialog records.
intptr_t pwl_dlg_proc(PwlWindow* w, uint32_t msg, uintptr_t wp, intptr_t lp);
// The layer's own dialogs (alerts, help, text input) when the resource
// library has no compiled template of that number.
const PwlControlDef* pwl_dlg_builtin(int32_t id);

// 1 when nothing can be shown to a user (an offscreen run).
PwlFlag pwl_app_is_headless();

// Modal dialogs of a run that cannot show them answer at once. A test seam
// takes that place: it is called with each modal dialog once it has been
// created, and may set values and press buttons before the default answer.
#if ORV_TEST_HOOKS
using PwlDlgTestDriver = void (*)(PwlWindow* dialog, void* context);
void pwl_dlg_set_test_driver(PwlDlgTestDriver driver, void* context);
// The answer file dialogs give in a run without a display (null: cancel).
void pwl_dlg_set_test_file(const char* path);
// The next file dialog that offers server tables answers with that entry.
void pwl_dlg_set_test_server_entry(int on);
// The answer of the folder chooser in a run without a display (null or empty: cancel).
void pwl_dlg_set_test_folder(const char* folder);
#endif
