#pragma once
// The window-system layer: shared types, the layer instance, the error path
// and attribute access. Every other header of the layer builds on this one.
//
// The layer reaches the program only through the start-up record; nothing
// here includes Qt or a header of the program, but for the window
// coordinates it shares with the program's drawing (core/wincoords.h).
#include <cstddef>
#include <cstdint>

#include "core/wincoords.h"

using PwlFlag = int16_t;        // 1 success / true, 0 failure / false
using PwlAttrValue = intptr_t;  // attribute values hold pointers on 64-bit systems

// ---------------------------------------------------------------------------
// Rectangles and points (16-bit window coordinates, core/wincoords.h): a
// point is passed by value.

inline PwlPoint pwl_point_make(int16_t h, int16_t v) {
    return PwlPoint{v, h};
}
inline int16_t pwl_point_h(PwlPoint p) {
    return p.h;
}
inline int16_t pwl_point_v(PwlPoint p) {
    return p.v;
}

// Red in bits 16-23, green 8-15, blue 0-7; an index byte on top that the
// native conversion ignores.
using PwlColor = uint32_t;

// ---------------------------------------------------------------------------
// String lists.

constexpr uint16_t kPwlStringListMagic = 773;

struct PwlStringElem {
    PwlStringElem* next;
    int32_t data;  // "Refcon"
    char text[1];  // the copied text runs on past the record
};

struct PwlStringList {
    uint16_t magic;  // always kPwlStringListMagic
    PwlStringElem* first;
};

// ---------------------------------------------------------------------------
// Menu trees and definition lists.

// One item of a menu tree; a level is an array ended by an item with id 0. A
// tree owns its texts and sub-levels (blocks of the private heap).
struct PwlMenuItem {
    int32_t id;
    char* text;
    int32_t mnemonic;  // the underlined character, 0 none
    int32_t flags;     // kPwlMenu* bits
    PwlMenuItem* sub;  // the submenu's level, or null
    int32_t native_flags;
};
constexpr int32_t kPwlMenuEnabled = 1;
constexpr int32_t kPwlMenuChecked = 2;
constexpr int32_t kPwlMenuCheckable = 4;
constexpr int32_t kPwlMenuSeparator = 8;

// A font as a definition carries it (family, style bits, point size).
struct PwlDefFont {
    int32_t family;  // 0 any, 1 fixed, 2 serif, 8 sans serif
    int32_t style;   // bits 1, 2, 4, 8
    int32_t point_size;
};

// One entry of a definition list (a window, dialog or control); a list ends
// with an entry whose type is 0. Fields in the order of the entry's words.
struct PwlControlDef {
    int32_t type;       // a PwlWindowType
    PwlRect rect;       // in `units`
    char* title;        // owned by lists that the compiled-resource reader made
    int32_t units;      // 0 pixels, 1 character cells, 2 dialog units
    int32_t word5;      // dialog flags / control id / menu resource id / edit attributes (type 23)
    int32_t icon_id;    // type 24
    PwlMenuItem* menu;  // window entries: the menu tree, owned by the entry
    int32_t flags;      // control flags / window flags
    int32_t native_style;
    PwlDefFont font;          // type 23
    int32_t font_extra;       // type 23: two 16-bit values, the first in the low half
    int32_t font_control_id;  // type 23
};

// ---------------------------------------------------------------------------
// Start-up record and version block.

struct PwlVersionBlock {
    int16_t major, minor, revision;              // current
    int16_t old_major, old_minor, old_revision;  // oldest compatible
};

// The layer's own block; the program's is the same.
constexpr PwlVersionBlock kPwlVersion = {3, 2, 0, 3, 2, 0};

// Trampolines: a program function that takes the target first and calls it
// with the remaining arguments in the program's own calling convention.
using PwlTramp1 = int32_t (*)(void* f, intptr_t a);
using PwlTramp2 = int32_t (*)(void* f, intptr_t a, intptr_t b);
using PwlTramp4 = int32_t (*)(void* f, intptr_t a, intptr_t b, intptr_t c, intptr_t d);
using PwlTramp5 = int32_t (*)(void* f, intptr_t a, intptr_t b, intptr_t c, intptr_t d, intptr_t e);
using PwlTramp8 = int32_t (*)(void* f, intptr_t a, intptr_t b, intptr_t c, intptr_t d, intptr_t e, intptr_t g,
                              intptr_t h, intptr_t i);
// The creation hook gets pointers to the twelve native creation parameters.
using PwlTramp12 = int32_t (*)(void* f, void* p1, void* p2, void* p3, void* p4, void* p5, void* p6, void* p7,
                               void* p8, void* p9, void* p10, void* p11, void* p12);
using PwlFreeFn = void (*)(void* block);
using PwlAllocFn = void* (*)(size_t size);
using PwlReallocFn = void* (*)(void* block, size_t size);
using PwlErrorFn = void (*)(int32_t code);
using PwlHelpFn = void (*)();

// Filled by the program; it must stay valid until pwl_app_init returns.
struct PwlStartupRecord {
    const PwlVersionBlock* version_block;  //  0
    void* instance;                        //  1 the program's instance handle
    void* prev_instance;                   //  2 attribute 10002
    const char* command_line;              //  3 attribute 10000
    int32_t show_state;                    //  4 chooses attribute 10012
    int32_t argument_count;                //  5 program name included
    void* jump_buffer;                     //  6 kept; the layer unwinds with PwlUnwind instead
    PwlTramp2 call_dispatch;               //  7 (handler, window, event)
    PwlFreeFn heap_free_fn;                //  8 private blocks and string lists
    PwlAllocFn heap_alloc_fn;              //  9
    PwlReallocFn heap_realloc_fn;          // 10
    PwlFreeFn mem_free_fn;                 // 11 instance, window records, attribute store
    PwlAllocFn mem_alloc_fn;               // 12
    PwlReallocFn mem_realloc_fn;           // 13
    PwlTramp5 call_native_hook;            // 14 attribute 703
    PwlTramp5 call_key_hook;               // 15 attribute 702
    PwlTramp1 call_print_proc;             // 16
    PwlTramp1 call_print_start_hook;       // 17 attribute 10004
    PwlTramp4 call4;                       // 18 reached only through pwl_app_call4
    PwlErrorFn error_callback;             // 19 every reported error code
    PwlTramp2 call_loop_hook;              // 20 attribute 10017
    PwlTramp1 call_class_hook;             // 21 attribute 10016
    PwlTramp1 call_file_dialog_hook;       // 22 attribute 10020
    PwlTramp12 call_create_hook;           // 23 attribute 10019
    PwlHelpFn help_request;                // 24
    PwlTramp1 call_control_classifier;     // 25 attribute 10035
    PwlTramp8 call8;                       // 26 copied, never called
    void* resource_module;                 // 27 the resource library (a dlopen handle)
};

// Ending the application (task window destroyed, fatal error) throws this;
// the program catches it where it would have caught the long jump, so every
// destructor on the way runs.
struct PwlUnwind {
    int value;
};
[[noreturn]] void pwl_app_unwind(int value);

// ---------------------------------------------------------------------------
// The layer instance.

struct PwlWindow;  // the window record; its first 16-bit field holds the kind bits
struct PwlAttrRow;

constexpr int kPwlAttrRowCount = 94;

struct PwlInstance {
    PwlTramp2 call_dispatch;
    void* instance;
    void* prev_instance;
    void* resource_module;  // attribute 10038

    int32_t debug_mode;  // 2 undecided, 1 on, 0 off
    int32_t soft_error;  // the soft error state
    void* jump_buffer;
    void* app_run_arg;  // first argument of pwl_app_run, kept

    // Copies of start-up words 8 to 26.
    PwlFreeFn heap_free_fn;
    PwlAllocFn heap_alloc_fn;
    PwlReallocFn heap_realloc_fn;
    PwlFreeFn mem_free_fn;
    PwlAllocFn mem_alloc_fn;
    PwlReallocFn mem_realloc_fn;
    PwlTramp5 call_native_hook;
    PwlTramp5 call_key_hook;
    PwlTramp1 call_print_proc;
    PwlTramp1 call_print_start_hook;
    PwlTramp4 call4;
    PwlErrorFn error_callback;
    PwlTramp2 call_loop_hook;
    PwlTramp1 call_class_hook;
    PwlTramp1 call_file_dialog_hook;
    PwlTramp12 call_create_hook;
    PwlHelpFn help_request;
    PwlTramp1 call_control_classifier;
    PwlTramp8 call8;
    int32_t reserved;  // read by pwl_app_reserved, never set

    void* help_state;  // help viewer state (zero-filled block)

    int32_t file_arg_count;  // command-line arguments after the program name
    int32_t first_document;  // initially 1

    PwlAttrValue* attr_store;  // one value per attribute row, in row order
    PwlAttrValue attr_10039, attr_10042, attr_10043, attr_10044, attr_10045;
    PwlAttrValue shared_dc;     // attribute 10026 without a window
    PwlAttrValue accelerators;  // attribute 10027

    char short_title[10];     // string 30399
    char fatal_message[512];  // text of the last fatal box
    char last_warning[256];   // text of the last warning
    int32_t app_ending;       // set while the application ends
    char message[300];        // the text of the box being shown
    int32_t in_fatal;         // set by the first fatal error, never cleared

    // String utilities (the line steppers keep their state beside their code).
    char default_text[100];
    const char* arg_cursor;  // pwl_str_next_arg
    char font_name[64];      // pwl_font_name_collect
};

PwlFlag pwlwi_Begin(const PwlStartupRecord* record);   // ordinal 8
PwlFlag pwl_app_init(const PwlStartupRecord* record);  // ordinal 276
PwlInstance* pwl_app_get_instance();                   // ordinal 10
void pwlwi_End();                                      // ordinal 9

// (major * 100 + minor) * 1000 + revision on each side; see the .cpp.
PwlFlag pwl_version_compatible(const PwlVersionBlock* program, const PwlVersionBlock* layer);

// Memory through the start-up record's functions.
void pwl_mem_free(void* block);                   // 1
void* pwl_mem_alloc(size_t size);                 // 2
void* pwl_mem_realloc(void* block, size_t size);  // 3
void* pwl_mem_alloc_zeroed(size_t size);          // 197
void pwl_heap_free(void* block);
void* pwl_heap_alloc(size_t size);
void* pwl_heap_realloc(void* block, size_t size);
char* pwl_heap_strdup(const char* text);
int32_t pwl_app_call4(void* f, intptr_t a, intptr_t b, intptr_t c, intptr_t d);  // 4
int32_t pwl_app_reserved();                                                      // 5

// Movable global memory blocks (a handle that is locked to an address).
void* pwl_gmem_alloc(size_t size);                  // 153
void* pwl_gmem_realloc(void* handle, size_t size);  // 156
PwlFlag pwl_gmem_free(void* handle);                // 154
void* pwl_gmem_lock(void* handle);                  // 155
PwlFlag pwl_gmem_unlock(void* handle);              // 158
size_t pwl_gmem_size(void* handle);                 // 157

int32_t pwl_app_get_debug_mode();  // 193
void pwl_beep();                   // 188

// ---------------------------------------------------------------------------
// The error path.

void pwl_err_report_if(int condition, int32_t code);  // 23
void pwl_err_raise(int32_t code);
int32_t pwl_err_get_state();            // 19
void pwl_err_set_state(int32_t value);  // 20 and 24
// A failed assertion shows the fatal box and unwinds (PwlUnwind); it does not return.
void pwl_assert(int condition, const char* file, int line);                         // 21
void pwl_assert_text(const char* text, int condition, const char* file, int line);  // 22

// Window checks; defined by the window side (the window list is theirs).
PwlFlag pwl_win_is_valid(const void* pointer);
PwlFlag pwl_win_check_kind(const void* pointer, uint32_t mask);

// Kind masks of the checks.
constexpr uint32_t kPwlMaskCreated = 0x7f;
constexpr uint32_t kPwlMaskCaret = 0x7c;
constexpr uint32_t kPwlMaskShow = 0x37f;
constexpr uint32_t kPwlMaskDestroy = 0xb7f;
constexpr uint32_t kPwlMaskDraw = 0x10fc;
constexpr uint32_t kPwlMaskAny = 0xffffffffu;

// Error codes reported through the program's error callback.
enum PwlErrorCode : int32_t {
    kPwlErrWinListRemove = 30500,
    kPwlErrCaretHideWindow = 30604,
    kPwlErrCaretSizeWindow = 30606,
    kPwlErrCaretSizeKind = 30608,
    kPwlErrCaretSizeNegative = 30609,
    kPwlErrCursorWindow = 30900,
    kPwlErrCursorLoad = 30901,
    kPwlErrMouseMessage = 31300,
    kPwlErrFontMakeNull = 31700,
    kPwlErrShortTitleMissing = 32401,
    kPwlErrAcceleratorsMissing = 32402,
    kPwlErrFontCommand = 33003,
    kPwlErrAbortNoPrintWindow = 33500,
    kPwlErrAbortNoDialog = 33501,
    kPwlErrClassNoEntry = 34301,
    kPwlErrClassIconsFull = 34302,
    kPwlErrClassIconLoad = 34303,
    kPwlErrFocusNoControl = 34305,
    kPwlErrAttrUnknown = 34400,
    kPwlErrAttrReadOnly = 34402,
    kPwlErrAttrStore = 34404,
    // A mode attribute (10003 MDI, 10006 draw task, 10008 no task window) set
    // while another one is set.
    kPwlErrAttrSet10006With10003 = 34405,
    kPwlErrAttrSet10006With10008 = 34406,
    kPwlErrAttrSet10003With10006 = 34407,
    kPwlErrAttrSet10003With10008 = 34408,
    kPwlErrAttrSet10008With10006 = 34409,
    kPwlErrAttrSet10008With10003 = 34410,
    kPwlErrWinTitleNullWindow = 34600,
    kPwlErrWinTitleNullBuffer = 34601,
    kPwlErrWinSetFront = 34604,
    kPwlErrWinShow = 34606,
    kPwlErrWinMove = 34608,
    kPwlErrWinMoveNullRect = 34609,
    kPwlErrWinSetTitleWindow = 34611,
    kPwlErrWinSetTitleNull = 34612,
    kPwlErrWinTranslatePoints = 34613,
    kPwlErrWinDestroy = 34617,
    kPwlErrWinRectNull = 34620,
    kPwlErrWinRectWindow = 34621,
    kPwlErrWinRectKind = 34622,
    kPwlErrWinGetData = 34623,
    kPwlErrWinSetData = 34624,
    kPwlErrResFieldOp = 52524,
    kPwlErrResFieldOp4 = 52528,
    kPwlErrRectEmpty = 60000,
    kPwlErrRectOffset = 60001,
    kPwlErrRectContains = 60002,
    kPwlErrRectIntersect = 60003,
    kPwlErrRectSet = 60004,
    kPwlErrRectClear = 60005,
    kPwlErrStdPenWindow = 60800,
    kPwlErrStdPenNumber = 60801,
    kPwlErrStdBrushWindow = 60802,
    kPwlErrStdBrushNumber = 60803,
    kPwlErrDctxNull = 60804,
};

// Soft error states.
enum PwlSoftError : int32_t {
    kPwlSoftNone = 0,
    kPwlSoftNoMemory = 1,
    kPwlSoftNotFound = 2,  // resource missing
    kPwlSoftBadArg = 3,    // null argument, foreign element, bad stream
    kPwlSoftBadLength = 4,
    kPwlSoftNoStream = 6,
};

// ---------------------------------------------------------------------------
// Attributes (ordinal 168 reads, 187 writes).

PwlAttrValue pwl_attr_get(PwlWindow* window, int32_t id);                         // 168
void pwl_attr_set(PwlWindow* window, int32_t id, PwlAttrValue value);             // 187
void pwl_attr_set_privileged(PwlWindow* window, int32_t id, PwlAttrValue value);  // 196
PwlAttrValue pwl_attr_get_internal(PwlWindow* window, int32_t id);
// The writer behind the setters; force skips the read-only report.
PwlAttrValue pwl_attr_store(int32_t id, PwlWindow* window, PwlAttrValue value, int force);
// Row index of an id, or -1; the id and access kind of a row.
int pwl_attr_row_index(int32_t id);
int pwl_attr_row_id(int row);
enum PwlAttrAccess : int {
    kPwlAttrAccessStored = 0,          // kept in the store, the program may set it
    kPwlAttrAccessStoredReadOnly = 1,  // kept in the store; the program's set reports 34402
    kPwlAttrAccessStoredSetter = 2,    // kept in the store through a setter of its own
    kPwlAttrAccessGetterReadOnly = 3,  // answered by a routine; read-only
    kPwlAttrAccessGetterSetter = 4,    // answered and set by routines of its own
};
int pwl_attr_row_access(int row);
// Allocates the store and writes the start-up defaults (pwl_app_init).
PwlFlag pwl_attr_init_defaults();
void pwl_attr_free_store();
// The window side calls this when a window record leaves the window list.
void pwl_attr_window_gone(const PwlWindow* window);

// Attribute ids by name (the rows are numbered; these are the ones the layer
// itself reads).
enum PwlAttrId : int32_t {
    kPwlAttrWindowColor = 100,
    kPwlAttrMousePresent = 102,
    kPwlAttrAppConfig = 104,
    kPwlAttrScreenRecord = 300,
    kPwlAttrTaskWindow = 301,
    kPwlAttrScreenHeight = 400,
    kPwlAttrScreenWidth = 401,
    kPwlAttrDpiX = 402,
    kPwlAttrDpiY = 403,
    kPwlAttrWindowDc = 601,
    kPwlAttrNativeHandle = 602,
    kPwlAttrDebugLogName = 700,
    kPwlAttrKeyHook = 702,
    kPwlAttrNativeHook = 703,
    kPwlAttrFatalHook = 705,
    kPwlAttrCommandLine = 10000,
    kPwlAttrInstance = 10001,
    kPwlAttrPrevInstance = 10002,
    kPwlAttrMdiMode = 10003,
    kPwlAttrPrintStartHook = 10004,
    kPwlAttrNextIconId = 10005,
    kPwlAttrDrawTaskMode = 10006,
    kPwlAttrFirstDocFills = 10007,
    kPwlAttrNoTaskWindow = 10008,
    kPwlAttrTaskData = 10009,
    kPwlAttrTaskEventMask = 10010,
    kPwlAttrTaskRect = 10011,
    kPwlAttrTaskFlags = 10012,
    kPwlAttrFontOverride = 10013,
    kPwlAttrFontOverrideDesc = 10014,
    kPwlAttrLongTimerPeriod = 10015,
    kPwlAttrClassHook = 10016,
    kPwlAttrLoopHook = 10017,
    kPwlAttrMdiAsPopups = 10018,
    kPwlAttrCreateHook = 10019,
    kPwlAttrFileDialogHook = 10020,
    kPwlAttrMdiClient = 10021,
    kPwlAttrMenuCacheCapacity = 10023,
    kPwlAttrMenuCacheCount = 10024,
    kPwlAttrDrawTaskBrush = 10025,
    kPwlAttrDcOverride = 10026,
    kPwlAttrAccelerators = 10027,
    kPwlAttrControlFont = 10028,
    kPwlAttrFullCaption = 10030,
    kPwlAttrMdiAsChildren = 10033,
    kPwlAttrUpdateRegion = 10034,
    kPwlAttrClassifierHook = 10035,
    kPwlAttrResourceModule = 10038,
    kPwlAttrPictureKind = 10039,
    kPwlAttrNextDocSaveClass = 10040,
    kPwlAttrAlertDefaultButton = 10041,
    kPwlAttrModalOwner = 10050,
    kPwlAttrNativeParent = 10051,
    kPwlAttrNoWaitCursor = 10053,
    kPwlAttrMdiOpenBehind = 10055,
};

// ---------------------------------------------------------------------------
// Services of the window side (windows, events, menus, cursors, timers) that
// the foundation calls.

void* pwl_win_native_of(const void* window);  // attribute 602; null for anything else, no report
int pwl_menu_cache_capacity();                // attribute 10023
void pwl_menu_cache_set_capacity(int capacity);
int pwl_menu_cache_count();  // attribute 10024

// Warnings and the fatal box of the layer (text recorded in the instance).
void pwl_alert_warning(const char* text);
[[noreturn]] void pwl_alert_fatal(const char* text);
