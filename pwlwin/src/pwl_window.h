#pragma once
// Window records, events, the event loop and the window operations of the
// layer. The program addresses windows only by PwlWindow records.
#include "platform/native/native.h"
#include "pwlwin/src/pwl.h"
#include "pwlwin/src/pwl_slist.h"

// Kind bits (the first field of every record).
enum PwlKind : uint16_t {
    kPwlKindTask = 0x0001,
    kPwlKindMdiTask = 0x0002,
    kPwlKindDrawTask = 0x0004,
    kPwlKindDetDoc = 0x0008,  // dialog-based document
    kPwlKindDoc = 0x0010,
    kPwlKindMdiDoc = 0x0020,
    kPwlKindChild = 0x0040,
    kPwlKindPrint = 0x0080,
    kPwlKindDialog = 0x0100,
    kPwlKindControl = 0x0200,
    kPwlKindScreen = 0x0400,
    kPwlKindTaskNoWindow = 0x0800,
    kPwlKindSurface = 0x1000,     // an image drawn on like a window (pwl_surface_create)
    kPwlKindUtility = 0x2000,     // class table only
    kPwlKindListEdit = 0x4000,    // edit part of a list edit
    kPwlKindDetDocSave = 0x8000,  // class table only
};

inline bool pwl_kind_is_task(uint16_t k) {
    return k & (kPwlKindTask | kPwlKindMdiTask | kPwlKindDrawTask);
}

// Window type numbers.
enum PwlWindowType : int32_t {
    kPwlTypeEditPart = 0,
    kPwlTypeDocument = 1,
    kPwlTypePlain = 2,
    kPwlTypeDouble = 3,
    kPwlTypePrint = 4,
    kPwlTypeTask = 5,
    kPwlTypeScreen = 6,
    kPwlTypeNoBorder = 7,
    kPwlTypeModal = 8,
    kPwlTypeModeless = 9,
    kPwlTypeGroupBox = 22,
};

// Creation flags.
enum : uint32_t {
    kPwlWinResizable = 0x1,
    kPwlWinCloseBox = 0x2,
    kPwlWinHScroll = 0x4,
    kPwlWinVScroll = 0x8,
    kPwlWinInvisible = 0x10,
    kPwlWinDisabled = 0x20,
    kPwlWinIconizable = 0x80,
    kPwlWinIconized = 0x100,
    kPwlWinNoMenu = 0x800,
    kPwlWinMaximized = 0x1000,
};

// Record flags.
enum : uint32_t { kPwlWinFlagDestroyed = 2 };

// Rectangle coordinate asking for the native default.
constexpr int16_t kPwlDefaultCoord = static_cast<int16_t>(0x8001);

struct PwlScrollRec {
    int32_t min, max, proportion;
};

// x, y of the top-left corner, height and width; height below 1 = no caret.
struct PwlCaretRec {
    int16_t x, y, height, width;
    int32_t extra1, extra2;
};

struct PwlMenuRec;
struct PwlNotify;  // what a list view or tree view tells (pwl_views.h)

struct PwlWindow {
    uint16_t kind;
    int32_t type;
    void* dc;
    void* override_dc;
    void* offscreen_dc;
    void* picture;
    void* displaced;
    PwlMenuRec* menu;
    PwlNwnd native;
    PwlWindow* parent;
    PwlAttrValue data;
    void* handler;  // called through call_dispatch
    uint32_t event_mask;
    uint32_t flags;
    PwlWindow* top;
    PwlWindow* next;
    void* clip_region;
    void* clip_saved;
    PwlScrollRec hscroll;
    PwlScrollRec vscroll;
    PwlRect clip_rect;  // drawing kinds
    int32_t control_id;
    void* saved_proc;
    PwlWindow* focus;  // the window inside this top-level window that last had the focus
    PwlNcursor cursor;
    int16_t cursor_id;
    PwlCaretRec caret;
    int16_t has_hscroll;
    int16_t has_vscroll;
    int32_t creating;  // 1 from allocation until creation ends: events are deferred
    int32_t paint_nesting;
    int32_t invalidate_pending;
    int32_t pattern_h, pattern_v;
    int32_t serial;  // what string lists carry in their 32-bit data word
    // What the program above keeps with a drawing window (pwl_win_set_draw_data).
    const void* draw_data;
    // The drawing code's own record of the window, freed with it (pwl_win_set_draw_state).
    void* draw_state;
    void (*draw_state_free)(void* state);
    // Surfaces: the image's size and the bitmap selected into its DC.
    int32_t surface_width, surface_height;
    void* surface_bitmap;
    // Controls: the height of a drop-down list, the edit part of a list edit.
    int32_t list_height;
    PwlWindow* edit_part;
    // Dialogs: the windows disabled while a modal one runs, its resource id,
    // its definition list and whether that list is the layer's to free.
    PwlStringList* disabled;
    int32_t resource_id;
    const PwlControlDef* defs;
    int32_t defs_owned;
    int32_t from_resource;
    int32_t modal_result;  // -1 while a modal dialog runs
    int32_t adopted;       // a control of a dialog template
};

// ---------------------------------------------------------------------------
// Events.

enum PwlEventKind : int32_t {
    kPwlEvCreate = 0,
    kPwlEvDestroy = 1,
    kPwlEvFocus = 2,
    kPwlEvSize = 3,
    kPwlEvUpdate = 4,
    kPwlEvClose = 5,
    kPwlEvMouseDown = 6,
    kPwlEvMouseUp = 7,
    kPwlEvMouseMove = 8,
    kPwlEvMouseDouble = 9,
    kPwlEvChar = 10,
    kPwlEvVScroll = 11,
    kPwlEvHScroll = 12,
    kPwlEvMenu = 13,
    kPwlEvFont = 14,
    kPwlEvControl = 15,
    kPwlEvTimer = 16,
    kPwlEvQuit = 17,
    // The program's own events: a code and one pointer (the owner-drawn
    // lists' item drawing is code 107 with a PwlDrawItem).
    kPwlEvProgram = 18,
};

// The layer's font record as the font menu keeps it (80 bytes).
struct PwlFont {
    int16_t style;    // 1 bold, 2 italic, 4 underline
    int16_t options;  // 1 fixed pitch, 2 proof quality
    int16_t charset;
    int16_t family;  // 16 serif, 32 sans serif, 48 fixed pitch, 0 none
    int16_t size;    // points
    int16_t pad;
    char face[32];
    uint8_t reserved[36];
};
static_assert(sizeof(PwlFont) == 80);

struct PwlKeyRecord {
    int16_t key, shift, control;
};

struct PwlEvent {
    int32_t kind;
    union {
        struct {
            int16_t active;
        } focus;
        struct {
            int16_t height, width;
        } size;
        PwlRect update;
        struct {
            int16_t v, h, shift, control, button;
        } mouse;
        PwlKeyRecord key;
        struct {
            int32_t code;
            int16_t position;
        } scroll;
        struct {
            int32_t id;
            int16_t shift, control;
        } menu;
        struct {
            PwlFont font;
            int32_t part;
        } font;
        struct {
            int16_t id;
            int32_t type;
            PwlWindow* control;
            int32_t a;  // scroll code, or focus-change flag / double-click flag
            int16_t b;  // position, or gained flag
            // List and tree views: a is the notification code, and this the
            // notification, valid while the event is handled.
            PwlNotify* notify;
        } control;
        struct {
            int32_t id;
        } timer;
        struct {
            int32_t query;
        } quit;
        struct {
            int32_t code;
            void* data;
        } program;
    };
};

// The program's application configuration; kept by pwl_app_run for the run.
struct PwlAppConfig {
    int16_t menu_bar;
    uint16_t about_box;
    const char* app_name;
    const char* short_title;
    const char* task_title;
};

// ---------------------------------------------------------------------------
// Windows.

PwlWindow* pwl_win_create(int32_t type, const PwlRect* rect, const char* title, int32_t menu_id,
                          PwlWindow* parent, uint32_t flags, uint32_t event_mask, void* handler,
                          PwlAttrValue data);  // 241
// The first entry describes the window; lists with control entries wait for the control layer.
PwlWindow* pwl_win_create_from_def(const PwlControlDef* defs, PwlWindow* parent, uint32_t event_mask,
                                   void* handler,
                                   PwlAttrValue data);  // 242
PwlWindow* pwl_win_create_from_res(int32_t window_id, PwlWindow* parent, uint32_t event_mask, void* handler,
                                   PwlAttrValue data);    // 243
void pwl_win_destroy(PwlWindow* window);                  // 248
PwlWindow* pwl_win_from_native(PwlNwnd native);           // 53
PwlFlag pwl_win_is_native_known(PwlNwnd native);          // 52
PwlStringList* pwl_win_list_titled();                     // 48
PwlStringList* pwl_win_list_enabled(PwlNwnd skip);        // 604
void pwl_win_list_enable(PwlStringList* list, int flag);  // 605
// A toolkit dialog run modally (files, folders, printing): the program's
// windows are disabled for its run, and afterwards enabled again with the
// keyboard back where it was.
struct PwlModalRun {
    PwlStringList* disabled = nullptr;
    PwlNwnd focus = nullptr;
};
PwlModalRun pwl_win_modal_begin(PwlNwnd skip);
void pwl_win_modal_end(PwlModalRun* run);
// The keyboard back to the window that had it before a modal run, when it is still there.
void pwl_win_focus_return(PwlNwnd prior);
PwlWindow* pwl_win_from_word(int32_t word);  // the record of a list's data word
PwlAttrValue* pwl_app_user_word1();          // 191
PwlAttrValue* pwl_app_user_word2();          // 192

// Internal walks of the window list (one cursor: walks do not nest).
void pwl_win_list_reset();
PwlWindow* pwl_win_list_next(int (*predicate)(PwlWindow*, const void*), const void* argument);

// Events.
int32_t pwl_win_dispatch_event(PwlWindow* window, PwlEvent* event);  // 18

// The event loop.
int16_t pwl_app_run(void* kept, void* task_handler, PwlAppConfig* config);  // 275
// The run up to its loop: the instance finished, the task window made.
PwlFlag pwl_app_start(void* kept, void* task_handler, PwlAppConfig* config);
PwlFlag pwl_app_process_pending();  // 151
// Waits up to `milliseconds` (-1: without end) for input while the queue is empty.
void pwl_app_wait_input(int32_t milliseconds);
PwlFlag pwl_app_pump(uint32_t first, uint32_t last, PwlNwnd window);
// Processes what is pending while the window lives: once it is gone, the
// messages after the one that ended it wait for the loop outside.
PwlFlag pwl_app_pump_while(PwlWindow* window);
PwlFlag pwl_key_translate(PwlNwnd native, uint32_t message, uintptr_t wparam, intptr_t lparam,
                          PwlKeyRecord* key);
void pwl_app_accept_quit();  // 117

// The layer's queue: what the native side feeds, and what the layer posts to itself.
void pwl_queue_post(PwlNwnd native, uint32_t message, uintptr_t wparam, intptr_t lparam, uint32_t mods);
// The modifier bits (PWLN_MOD_) of the message being handled.
uint32_t pwl_msg_mods();
int pwl_queue_count();
PwlFlag pwl_queue_holds(PwlNwnd native, uint32_t message);
// Whether a key-down of `key` with at least the modifier bits `mods` waits in
// the queue; when one does, every keyboard message of the queue is dropped.
PwlFlag pwl_queue_take_key(uint32_t key, uint32_t mods);
// The window procedure every message of a layer window goes through.
intptr_t pwl_win_proc(PwlNwnd native, uint32_t msg, uintptr_t wparam, intptr_t lparam);

// Window operations.
PwlAttrValue pwl_win_get_data(PwlWindow* window);                                            // 43
void pwl_win_set_data(PwlWindow* window, PwlAttrValue data);                                 // 49
void* pwl_win_get_handler(PwlWindow* window);                                                // 45
void pwl_win_set_handler(PwlWindow* window, void* handler);                                  // 51
uint32_t pwl_win_get_event_mask(PwlWindow* window);                                          // 44
void pwl_win_set_event_mask(PwlWindow* window, uint32_t mask);                               // 50
int32_t pwl_win_get_type(PwlWindow* window);                                                 // 47
PwlWindow* pwl_win_get_parent(PwlWindow* window);                                            // 46
char* pwl_win_get_title(PwlWindow* window, char* buffer, int size);                          // 254
void pwl_win_set_title(PwlWindow* window, const char* text);                                 // 259, 257
void pwl_win_enable(PwlWindow* window, int flag);                                            // 249
void pwl_win_show(PwlWindow* window, int flag);                                              // 260
void pwl_win_set_front(PwlWindow* window);                                                   // 258
PwlRect* pwl_win_get_client_rect(PwlWindow* window, PwlRect* rect);                          // 250
PwlRect* pwl_win_get_outer_rect(PwlWindow* window, PwlRect* rect);                           // 253
void pwl_win_move(PwlWindow* window, const PwlRect* rect);                                   // 256
PwlWindow* pwl_win_get_focus();                                                              // 251
PwlWindow* pwl_win_get_focus_top();                                                          // 252
void pwl_win_translate_points(PwlWindow* from, PwlWindow* to, PwlPoint* points, int count);  // 255
PwlFont* pwl_font_make(int family, int style, int size, PwlFont* out);                       // 133
PwlStringList* pwl_font_list();                                                              // 135
// The client area in the coordinates pwl_win_move places the window in (a
// document of the document area: the area's, below the frame's bars).
PwlRect* pwl_win_get_placed_client_rect(PwlWindow* window, PwlRect* rect);

// Caret.
void pwl_caret_hide(PwlWindow* window);                             // 54
void pwl_caret_set_pos(PwlWindow* window, int h, int v);            // 55
void pwl_caret_set_size(PwlWindow* window, int width, int height);  // 56
PwlFlag pwl_caret_show(PwlWindow* window);
void pwl_caret_refresh(int force);
void pwl_caret_focus_in(PwlWindow* window);
void pwl_caret_focus_out(PwlWindow* window);
void pwl_caret_destroy();

// Cursors, capture and timers.
void pwl_cursor_set(PwlWindow* window, int id);  // 69
int pwl_cursor_get(PwlWindow* window);           // 245
void pwl_cursor_apply(PwlWindow* window, int check);
void pwl_cursor_obscure();  // 67
void pwl_cursor_unobscure();
void pwl_cursor_set_wait();  // 71
void pwl_cursor_end_wait();
void pwl_mouse_capture(PwlWindow* window);                         // 70
void pwl_mouse_release();                                          // 68
int32_t pwl_timer_create(PwlWindow* window, int32_t interval_ms);  // 186
PwlFlag pwl_timer_kill(int32_t id);                                // 180
void pwl_timer_kill_window(PwlNwnd native);

// Files dropped on a top-level window reach the handler once the drop has
// ended; a null handler refuses drops again.
using PwlDropHandler = void (*)(PwlWindow* window, const char* const* paths, int count);
void pwl_win_accept_drops(PwlWindow* window, PwlDropHandler handler);
// Data of a MIME type dragged from another process onto a top-level window
// reaches the handler once the drop has ended, with the drop point on the
// screen; a null handler refuses it again.
using PwlDataDropHandler = void (*)(PwlWindow* window, const void* bytes, int size, int x, int y);
void pwl_win_accept_data_drops(PwlWindow* window, const char* mime, PwlDataDropHandler handler);
// The window's client area shown to assistive technology as the table of
// the grid it draws (null: as a plain area again); `access` and `data` live
// until taken back or the window is destroyed.
void pwl_win_set_grid_access(PwlWindow* window, const PwlNativeGridAccess* access, void* data);
// Drags the data out of a window (the copy action) until the button is let
// go; 1 when another window took it.
PwlFlag pwl_win_drag_data(PwlWindow* source, const char* mime, const void* bytes, int size);
