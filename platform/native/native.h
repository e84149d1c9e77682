#pragma once
// The native window system beneath the window layer: one driver table of the
// services the layer calls. The header is free of toolkit types; windows,
// menus and cursors are opaque handles that only the driver dereferences.
// Every entry accepts a stale or null handle and then does nothing (or
// answers 0), so a wrong argument in the layer can never crash the driver.

#include <cstdint>

typedef struct PwlNativeWindow_* PwlNwnd;
typedef struct PwlNativeMenu_* PwlNmenu;
typedef struct PwlNativeCursor_* PwlNcursor;

// Message numbers carried by the layer's queue and its window procedures.
enum : uint32_t {
    PWLM_CREATE = 1,
    PWLM_MOVE = 3,
    PWLM_SIZE = 5,
    PWLM_ACTIVATE = 6,
    PWLM_SETFOCUS = 7,
    PWLM_KILLFOCUS = 8,
    PWLM_PAINT = 15,
    PWLM_CLOSE = 16,
    PWLM_QUERYENDSESSION = 17,
    PWLM_QUIT = 18,
    PWLM_ENDSESSION = 22,
    PWLM_SETCURSOR = 32,
    PWLM_NCDESTROY = 130,
    PWLM_KEYDOWN = 256,
    PWLM_CHAR = 258,
    PWLM_COMMAND = 273,
    PWLM_TIMER = 275,
    PWLM_HSCROLL = 276,
    PWLM_VSCROLL = 277,
    PWLM_CARETBLINK = 280,
    PWLM_ENTERIDLE = 289,
    PWLM_MOUSEFIRST = 512,
    PWLM_MOUSEMOVE = 512,
    PWLM_LBUTTONDOWN = 513,
    PWLM_LBUTTONUP = 514,
    PWLM_LBUTTONDBLCLK = 515,
    PWLM_RBUTTONDOWN = 516,
    PWLM_RBUTTONUP = 517,
    PWLM_RBUTTONDBLCLK = 518,
    PWLM_MBUTTONDOWN = 519,
    PWLM_MBUTTONUP = 520,
    PWLM_MBUTTONDBLCLK = 521,
    PWLM_MOUSELAST = 521,
    PWLM_MDIACTIVATE = 546,
};

// Modifier bits carried by every queued message: the key state as it was when
// the input happened, which the layer reads as the "live" state while it
// handles that message.
enum : uint32_t { PWLN_MOD_SHIFT = 1, PWLN_MOD_CONTROL = 2, PWLN_MOD_ALT = 4 };

// Native key codes of key-down messages.
enum : uint32_t {
    PWLK_BACK = 8,
    PWLK_TAB = 9,
    PWLK_CLEAR = 12,
    PWLK_RETURN = 13,
    PWLK_SHIFT = 16,
    PWLK_CONTROL = 17,
    PWLK_MENU = 18,
    PWLK_ESCAPE = 27,
    PWLK_SPACE = 32,
    PWLK_PRIOR = 33,
    PWLK_NEXT = 34,
    PWLK_END = 35,
    PWLK_HOME = 36,
    PWLK_LEFT = 37,
    PWLK_UP = 38,
    PWLK_RIGHT = 39,
    PWLK_DOWN = 40,
    PWLK_INSERT = 45,
    PWLK_DELETE = 46,
    PWLK_HELP = 47,
    PWLK_F1 = 112,
    PWLK_F15 = 126,
    PWLK_F16 = 127,
};

// One message of the layer's queue (also what the loop hook is shown).
struct PwlNativeMessage {
    PwlNwnd hwnd;
    uint32_t message;
    uintptr_t wparam;
    intptr_t lparam;
    uint32_t time;
    uint32_t mods;
};

// What the layer gives the driver: a way to call a window procedure now
// (the driver's synchronous notifications) and its queue for input.
struct PwlNativeSink {
    intptr_t (*send)(PwlNwnd w, uint32_t msg, uintptr_t wp, intptr_t lp);
    void (*post)(PwlNwnd w, uint32_t msg, uintptr_t wp, intptr_t lp, uint32_t mods);
};

// What kind of native window to make.
enum : int {
    PWLN_TOPLEVEL = 0,   // a frame of its own on the screen
    PWLN_CHILD = 1,      // a window inside its parent's client area
    PWLN_MDICLIENT = 2,  // the document area of a frame
    PWLN_MDICHILD = 3,   // a document window inside a document area
};

// Style bits of a native window.
enum : uint32_t {
    PWLN_WS_CAPTION = 0x1,
    PWLN_WS_SIZEBOX = 0x2,
    PWLN_WS_SYSMENU = 0x4,
    PWLN_WS_MINBOX = 0x8,
    PWLN_WS_MAXBOX = 0x10,
    PWLN_WS_HSCROLL = 0x20,
    PWLN_WS_VSCROLL = 0x40,
    PWLN_WS_VISIBLE = 0x80,
    PWLN_WS_DISABLED = 0x100,
    PWLN_WS_MINIMIZE = 0x200,
    PWLN_WS_MAXIMIZE = 0x400,
    PWLN_WS_BORDER = 0x800,
    PWLN_WS_DLGFRAME = 0x1000,
    PWLN_WS_POPUP = 0x2000,
    PWLN_WS_CHILD = 0x4000,
};

// Geometry value that asks for the system's default position or size.
enum : int { PWLN_DEFAULT = -32768 };

struct PwlNativeCreate {
    int kind;           // PWLN_TOPLEVEL ...
    const char* cls;    // class name (kept for diagnostics and the creation hook)
    const char* title;  // UTF-8 in, system character set handled by the layer
    uint32_t style;     // PWLN_WS_ bits
    // The client rectangle, in the parent's client coordinates (screen
    // coordinates for top-level frames); the driver grows it into its frame.
    int x, y, w, h;
    PwlNwnd parent;
    intptr_t param;  // handed back as lparam of PWLM_CREATE
};

// Show commands.
enum : int {
    PWLN_SW_HIDE = 0,
    PWLN_SW_SHOWNA = 1,  // show without activating
    PWLN_SW_SHOW = 2,    // show and activate
    PWLN_SW_MAXIMIZE = 3,
    PWLN_SW_MINIMIZE_NA = 4,  // minimise without activating
    PWLN_SW_RESTORE = 5,
};

// Native menu item flags.
enum : uint32_t {
    PWLN_MF_GRAYED = 0x1,
    PWLN_MF_DISABLED = 0x2,
    PWLN_MF_CHECKED = 0x8,
    PWLN_MF_POPUP = 0x10,
    PWLN_MF_MENUBARBREAK = 0x20,
    PWLN_MF_SEPARATOR = 0x800,
};

struct PwlNativeMenuItem {
    uint32_t id;  // 0xFFFFFFFF for a pop-up
    uint32_t flags;
    PwlNmenu sub;
    char text[200];
};

struct PwlNativeCaret {
    PwlNwnd owner;
    int x, y, w, h;
    int visible;
};

// System metric indexes (the numbering the attribute rows name).
enum : int {
    PWLN_SM_CXSCREEN = 0,
    PWLN_SM_CYSCREEN = 1,
    PWLN_SM_CXVSCROLL = 2,
    PWLN_SM_CYHSCROLL = 3,
    PWLN_SM_CYCAPTION = 4,
    PWLN_SM_CXBORDER = 5,
    PWLN_SM_CYBORDER = 6,
    PWLN_SM_CXDLGFRAME = 7,
    PWLN_SM_CYDLGFRAME = 8,
    PWLN_SM_CXICON = 11,
    PWLN_SM_CYICON = 12,
    PWLN_SM_CYMENU = 15,
    PWLN_SM_MOUSEPRESENT = 19,
    PWLN_SM_CXHSCROLL = 21,
    PWLN_SM_CXFRAME = 32,
    PWLN_SM_CYFRAME = 33,
};

struct PwlNativeDriver {
    const char* name;
    // Starts the toolkit when needed; the sink receives every native input.
    int (*init)(const PwlNativeSink* sink);
    // Forgets the sink and destroys every window the driver still holds.
    void (*shutdown)();

    PwlNwnd (*create_window)(const PwlNativeCreate* c);
    // Destroys a window and its descendants; each gets PWLM_NCDESTROY,
    // children first, before its handle goes stale.
    void (*destroy_window)(PwlNwnd w);
    int (*is_window)(PwlNwnd w);
    void (*show_window)(PwlNwnd w, int how);
    // The outer rectangle, in the parent's client coordinates.
    void (*move_window)(PwlNwnd w, int x, int y, int width, int height);
    void (*get_client_size)(PwlNwnd w, int* width, int* height);
    // The outer rectangle in screen coordinates.
    void (*get_outer_rect)(PwlNwnd w, int* x, int* y, int* width, int* height);
    // Client origin in screen coordinates.
    void (*client_origin)(PwlNwnd w, int* x, int* y);
    int (*is_visible)(PwlNwnd w);
    int (*is_enabled)(PwlNwnd w);
    int (*is_minimized)(PwlNwnd w);
    int (*is_maximized)(PwlNwnd w);
    void (*enable_window)(PwlNwnd w, int enable);
    void (*set_title)(PwlNwnd w, const char* text);
    int (*get_title)(PwlNwnd w, char* buffer, int size);
    void (*raise_window)(PwlNwnd w);
    void (*place_behind)(PwlNwnd w, PwlNwnd after);
    void (*invalidate)(PwlNwnd w);
    PwlNwnd (*get_parent)(PwlNwnd w);

    // Keyboard focus; changing it sends PWLM_KILLFOCUS and PWLM_SETFOCUS.
    void (*set_focus)(PwlNwnd w);
    PwlNwnd (*get_focus)();

    // Document areas.
    PwlNwnd (*mdi_active)(PwlNwnd client, int* maximized);
    void (*mdi_activate)(PwlNwnd child);
    void (*mdi_arrange)(PwlNwnd client, int how);  // 0 tile, 1 cascade, 2 icons

    // Input.
    uint32_t (*tick_count)();
    void (*process_input)();  // feeds pending toolkit input into the sink, never waits
    void (*wait_input)(int ms);
    uint32_t (*modifiers)();

    // Timers post PWLM_TIMER with the id in wparam.
    int (*set_timer)(PwlNwnd w, int id, unsigned ms);
    void (*kill_timer)(PwlNwnd w, int id);

    // Menus: bars and pop-ups made of items addressed by position.
    PwlNmenu (*menu_create)(int bar);
    void (*menu_destroy)(PwlNmenu m);  // destroys its pop-ups too
    int (*menu_insert)(PwlNmenu m, int pos, uint32_t flags, uint32_t id, const char* text, PwlNmenu sub);
    int (*menu_remove)(PwlNmenu m, int pos);  // takes the item out, keeps its pop-up alive
    int (*menu_count)(PwlNmenu m);
    int (*menu_item)(PwlNmenu m, int pos, PwlNativeMenuItem* out);
    int (*menu_set_flags)(PwlNmenu m, int pos, uint32_t mask, uint32_t flags);
    int (*menu_set_text)(PwlNmenu m, int pos, const char* text);
    void (*window_set_menu)(PwlNwnd w, PwlNmenu m);
    PwlNmenu (*window_get_menu)(PwlNwnd w);
    void (*menu_redraw)(PwlNwnd w);
    int (*menu_live_count)(int bars_only);
    // Presses a menu item as a user would: PWLM_COMMAND is posted to the window.
    int (*menu_activate)(PwlNwnd w, uint32_t id);

    // Cursors: 0 arrow, 1 text, 3 cross, 4 wait; others are not built in.
    PwlNcursor (*cursor_system)(int id);
    void (*cursor_set)(PwlNwnd w, PwlNcursor c);
    int (*cursor_show)(int show);  // returns the new show count
    void (*cursor_pos)(int* x, int* y);
    PwlNwnd (*window_at_cursor)();
    void (*capture)(PwlNwnd w);
    void (*release_capture)();
    PwlNwnd (*get_capture)();

    // The one caret of the process.
    int (*caret_create)(PwlNwnd w, int width, int height);
    void (*caret_destroy)();
    void (*caret_move)(int x, int y);
    void (*caret_show)(int show);
    void (*caret_info)(PwlNativeCaret* out);

    int (*metric)(int index);

    // Calls back with every font family of the display; device fonts have type bit 2.
    void (*font_families)(void (*each)(const char* name, int type, void* ctx), void* ctx);
};

// The driver over Qt Widgets. An offscreen run (QT_QPA_PLATFORM=offscreen) is
// the headless mode.
PwlNativeDriver* pwl_native_qt_driver();

// The driver in use: the Qt driver unless a test put another in its place.
PwlNativeDriver* pwl_native_driver();
void pwl_native_use_driver(PwlNativeDriver* driver);
