#pragma once
// The window side's per-process state, shared by its source files only. It
// belongs to the current layer instance: a new instance starts it afresh.
#include <deque>
#include <unordered_map>
#include <vector>

#include "pwlwin/src/pwl_window.h"

struct PwlClassEntry {
    uint16_t kind;
    const char* base;
    int keyed;  // registered once per icon id
    int icon_ids[20];
    int icon_count;
    int registered;  // classes not keyed by icon
};

struct PwlTimerEntry {
    PwlNwnd native;  // null: free
    uint32_t interval;
    uint32_t start;
};

struct PwlMenuCacheNode;

// One accelerator: a key with its modifiers gives a command.
struct PwlAccel {
    uint32_t mods;
    uint32_t key;
    uint32_t command;
};

struct PwlWinState {
    PwlInstance* owner = nullptr;
    PwlNativeDriver* drv = nullptr;
    bool driver_ready = false;

    PwlWindow* head = nullptr;  // newest first
    PwlWindow* cursor = nullptr;
    PwlWindow* cache_win = nullptr;
    PwlNwnd cache_native = nullptr;
    const void* valid_ptr = nullptr;
    int valid_result = 0;

    PwlClassEntry classes[11] = {};
    // Windows of the program's own classes and their procedures (pwl_class.h).
    std::unordered_map<PwlNwnd, intptr_t (*)(PwlNwnd, uint32_t, uintptr_t, intptr_t)> class_windows;
    PwlNwnd mdi_client = nullptr;
    PwlNmenu window_menu = nullptr;
    char window_menu_title[50] = {};
    PwlNwnd utility = nullptr;
    PwlWindow* screen = nullptr;
    PwlWindow* task = nullptr;
    PwlAppConfig* config = nullptr;

    PwlEvent last_mouse = {};
    int quit_accepted = 0;
    int ignore_notifications = 0;
    uint32_t mods = 0;  // key state of the message being handled
    std::deque<PwlNativeMessage> queue;
    // The modal dialogs whose loops run, innermost last; `held` once the
    // dialog's end held the toolkit's input for its caller.
    struct ModalLoop {
        PwlWindow* dialog;
        bool held;
    };
    std::vector<ModalLoop> modal_loops;
    std::vector<PwlAccel> accelerators;
    int mdi_default_msg = 0;  // message being passed to the document-area default

    PwlTimerEntry timers[17] = {};
    uint32_t last_delivery[17] = {};

    // Caret: the native owner and what was last realised.
    PwlNwnd caret_owner = nullptr;
    PwlCaretRec caret_shown = {};
    int caret_height = 0;
    int caret_width = 0;

    // Menu cache.
    PwlMenuCacheNode* cache_newest = nullptr;
    PwlMenuCacheNode* cache_shown = nullptr;
    int cache_count = 0;
    int cache_capacity = 7;

    // Cursors and capture.
    PwlNcursor wait_saved = nullptr;
    int wait_pending = 0;
    int obscured = 0;
    int obscure_count = 0;
    PwlNwnd obscure_window = nullptr;
    int obscure_x = 0, obscure_y = 0;
    int current_cursor_id = -1;
    PwlNwnd captured = nullptr;
    int capture_flag = 0;
    int repeat_timer = 0;

    PwlNwnd open_dropdown = nullptr;  // the drop-down list now open

    PwlAttrValue user_word1 = 0, user_word2 = 0;
    int32_t serial = 0;
};

// The state of the current instance (started afresh for a new one).
PwlWinState& pwl_ws();

// Notifications are ignored while one of these lives (changes made by the
// layer itself, not by the user).
struct PwlQuietNotifications {
    int saved;
    PwlQuietNotifications() : saved(pwl_ws().ignore_notifications) { pwl_ws().ignore_notifications = 1; }
    ~PwlQuietNotifications() { pwl_ws().ignore_notifications = saved; }
};

// The instance's task window, or null when there is none (or it is gone).
PwlWindow* pwl_task_window();
// The native driver, started on first use.
PwlNativeDriver* pwl_drv();

// The window procedure every native message of a layer window goes through.
intptr_t pwl_win_proc(PwlNwnd native, uint32_t msg, uintptr_t wparam, intptr_t lparam);

// Window side internals used across its files.
void pwl_focus_gained(PwlWindow* w, PwlNwnd from);
void pwl_focus_lost(PwlWindow* w, PwlNwnd to);
PwlFlag pwl_queue_remove(PwlNwnd native, uint32_t message);
PwlFlag pwl_queue_holds(PwlNwnd native, uint32_t message);
void pwl_win_release(PwlWindow* w);
void pwl_win_forget_focus(PwlWindow* w);
int pwl_ev_mods_shift();
int pwl_ev_mods_control();

// Menus (pwl_menu.cpp).
struct PwlMenuItem;
PwlFlag pwl_menu_attach(PwlWindow* window, int32_t resource_id, const PwlMenuItem* tree);
void pwl_menu_detach(PwlWindow* window);
void pwl_menu_after_create(PwlWindow* window);
void pwl_menu_show(PwlWindow* window);
void pwl_menu_release_all();
PwlFont* pwl_menu_font_of(PwlWindow* window, int* has_font_menu);
PwlFlag pwl_menu_item_greyed(PwlWindow* window, uint32_t id);
