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
    // An owner-drawn list asks its parent to draw one item: wparam the
    // control id, lparam a PwlNativeDrawItem that lives for the call. A
    // nonzero answer means the item was drawn into the list's image.
    PWLM_DRAWITEM = 43,
    // A list view or tree view tells its parent: wparam the control id,
    // lparam a PwlNativeNotify that lives for the call.
    PWLM_NOTIFY = 78,
    PWLM_NCDESTROY = 130,
    PWLM_KEYDOWN = 256,
    PWLM_CHAR = 258,
    PWLM_COMMAND = 273,
    PWLM_TIMER = 275,
    PWLM_HSCROLL = 276,
    PWLM_VSCROLL = 277,
    PWLM_CARETBLINK = 280,
    // A menu item is highlighted: wparam its id in the low word and its
    // flags in the high word (0x10 a submenu); 0xFFFF in the high word when
    // the menu closes.
    PWLM_MENUSELECT = 287,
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
    // The wheel: the delta (120 a notch) in the high word of wparam, the point in lparam.
    PWLM_MOUSEWHEEL = 522,
    PWLM_MDIACTIVATE = 546,
    // The pointer left the window's client area.
    PWLM_MOUSELEAVE = 675,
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
    PWLK_PAUSE = 19,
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
    PWLN_DIALOG = 4,     // a dialog box: a frame of its own whose client area holds controls
    PWLN_FOREIGN = 5,    // a window of another program that windows of ours are made in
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
    // A drop-down window: no decoration or placement of the window manager,
    // over every other window, never activated (a top-level window only).
    PWLN_WS_TOPMOST = 0x8000,
    // A tooltip: a popup of the tooltip window type that the window manager
    // neither frames, places nor lists, never activated (a top-level window only).
    PWLN_WS_TOOLTIP = 0x10000,
};

// Geometry value that asks for the system's default position or size.
enum : int { PWLN_DEFAULT = -32768 };

struct PwlNativeCreate {
    int kind;           // PWLN_TOPLEVEL ...
    const char* cls;    // class name (kept for diagnostics and the creation hook)
    const char* title;  // in the system character set, as every text of the driver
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
    PWLN_SW_SHOW_BEHIND = 6,  // show, the active window and the keyboard staying where they are
    PWLN_SW_SHOW_OVER = 7,    // as 6, but over the other windows (a floating window)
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

// Controls. A control is a child window of a native class ("Button",
// "Scrollbar", "Edit", "RICHEDIT", "Static", "Listbox", "Combobox", or any
// other name for a plain child) whose style word uses the classic bit layout:
// the class's own bits in the low 16, and these window bits above.
enum : uint32_t {
    PWLN_CS_GROUP = 0x00020000,
    PWLN_CS_TABSTOP = 0x00010000,
    PWLN_CS_VSCROLL = 0x00200000,
    PWLN_CS_HSCROLL = 0x00100000,
    PWLN_CS_BORDER = 0x00800000,
    PWLN_CS_DISABLED = 0x08000000,
    PWLN_CS_VISIBLE = 0x10000000,
};

// Notification codes a control sends to its parent as PWLM_COMMAND, with the
// control id in the low half of wparam, the code in the high half and the
// control's handle in lparam. Scroll-bar controls send PWLM_HSCROLL or
// PWLM_VSCROLL with their handle in lparam.
enum : uint32_t {
    PWLN_BN_CLICKED = 0,
    PWLN_LBN_SELCHANGE = 1,
    PWLN_LBN_DBLCLK = 2,
    PWLN_CBN_SETFOCUS = 3,
    PWLN_CBN_KILLFOCUS = 4,
    PWLN_CBN_EDITCHANGE = 5,
    PWLN_CBN_DROPDOWN = 7,
    PWLN_EN_SETFOCUS = 0x100,
    PWLN_EN_KILLFOCUS = 0x200,
    PWLN_EN_CHANGE = 0x300,
    PWLN_EN_ERRSPACE = 0x500,
};

// Operations of control_op; a and b as noted, text in or out.
enum : int {
    PWLN_CT_CHECK_GET = 1,      // -> 1 checked, 0 not
    PWLN_CT_CHECK_SET = 2,      // a state
    PWLN_CT_INSERT = 3,         // a index (-1 appends), text -> new index, or -1
    PWLN_CT_DELETE = 4,         // a index -> items left, or -1
    PWLN_CT_COUNT = 5,          // -> items
    PWLN_CT_RESET = 6,          // removes every item
    PWLN_CT_TEXT_LEN = 7,       // a index -> bytes of its text, or -1
    PWLN_CT_TEXT = 8,           // a index, text out (size) -> bytes, or -1
    PWLN_CT_GET_SEL = 9,        // a index -> 1 selected, 0 not, -1 bad index
    PWLN_CT_SET_SEL = 10,       // a index (-1 all), b flag (lists with several selections)
    PWLN_CT_CUR_SEL = 11,       // -> the current item, or -1
    PWLN_CT_SET_CUR_SEL = 12,   // a index, -1 none
    PWLN_CT_SET_REDRAW = 13,    // a flag; 1 also repaints
    PWLN_CT_TEXT_SELECT = 14,   // a first, b last character
    PWLN_CT_CLICK = 15,         // presses a button as the user would
    PWLN_CT_SET_DEFAULT = 16,   // a flag: shown as the default button
    PWLN_CT_SET_ICON = 17,      // a system icon id (32513 stop, 32514 question, 32515 warning)
    PWLN_CT_KEY = 18,           // a key code, b character (0 none): typed as the user would
    PWLN_CT_DOUBLE_CLICK = 19,  // a index: a list item double-clicked as the user would
    PWLN_CT_DROP_DOWN = 20,     // opens the list of a drop-down control
    // Edit controls; positions count bytes of the system character set.
    PWLN_CT_SEL_GET = 21,      // a int* first, b int* last of the selection
    PWLN_CT_SEL_TEXT = 22,     // text out (size) -> bytes of the selected text
    PWLN_CT_SEL_REPLACE = 23,  // text in: replaces the selection as typing would (undoable)
    PWLN_CT_CAN_UNDO = 24,     // -> 1 when the control can undo
    PWLN_CT_UNDO = 25,         // -> 1 when an edit was undone
    // a const PwlNativeLogFont* (native_draw.h): the control's font for all
    // its text; b the left margin in the low and the right one in the high
    // half, -1 to keep them.
    PWLN_CT_SET_FONT = 26,
    PWLN_CT_GET_FONT = 27,     // a PwlNativeLogFont* out: face, pixel height, weight, italic, underline
    PWLN_CT_LIMIT_TEXT = 28,   // a the most characters, 0 the largest
    PWLN_CT_TOP_INDEX = 29,    // list -> the first visible item, or -1 for an empty list
    PWLN_CT_ITEM_HEIGHT = 30,  // list: a index -> the item's height in pixels, or -1
    // Owner-drawn lists (list boxes of style 0x10): the program draws each
    // item (PWLM_DRAWITEM) and sees the mouse in the list first.
    PWLN_CT_SET_TOP_INDEX = 31,  // list: a the item to show at the top -> 1, or -1
    PWLN_CT_SET_ITEM_TEXT = 32,  // list: a index, text -> 1, or -1; selection and scrolling stay
    PWLN_CT_NATIVE_INPUT =
        33,  // list: a a mouse message | PWLN_MOD_ bits << 16, b its point: the list's own handling
    PWLN_CT_REDRAW_ITEM = 34,  // list: a index: drawn again
};

// One item of an owner-drawn list to draw, in the list's client coordinates.
enum : uint32_t { PWLN_DI_SELECTED = 1, PWLN_DI_FOCUS = 2, PWLN_DI_DISABLED = 4 };
struct PwlNativeDrawItem {
    PwlNwnd from;
    int id;
    int item;
    uint32_t state;
    int x, y, w, h;
};

// List views ("SysListView32": rows of texts in columns, one image each) and
// tree views ("SysTreeView32": items under parents). Their operations go
// through control_op with `a` pointing at a PwlNativeView (b, text and size
// unused). Tree items are handles that stay valid until their item is
// deleted; 0 is no item (the root as a parent), and a stale handle is ignored.
// Style bits of a list view: 1 report, 4 single selection, 8 selection shown
// always, 0x10 sorted ascending, 0x20 descending, 0x200 labels editable, 0x4000
// no column header. Of a tree view: 1 buttons, 2 lines, 4 lines at the root,
// 8 labels editable, 0x20 selection shown always.
enum : int {
    PWLN_VW_COUNT = 40,          // -> items (tree: every item)
    PWLN_VW_CLEAR = 41,          // removes every item
    PWLN_VW_INSERT = 42,         // list: item (-1 or past the end appends), text, image -> index; tree:
                                 // parent, text, image, data -> handle
    PWLN_VW_DELETE = 43,         // list: item; tree: handle (and its children) -> 1, or -1
    PWLN_VW_GET_TEXT = 44,       // item/handle, column, out/size -> bytes of the whole text, or -1
    PWLN_VW_SET_TEXT = 45,       // item/handle, column, text -> 1, or -1
    PWLN_VW_GET_STATE = 46,      // item/handle -> PWLN_VS_ bits, or -1
    PWLN_VW_SET_STATE = 47,      // item (-1 every item)/handle, state, mask -> 1, or -1
    PWLN_VW_NEXT_SELECTED = 48,  // list: the first selected item after `item` (-1 from the start), or -1
    PWLN_VW_FIND = 49,           // list: text -> first item whose text equals it regardless of case, or -1
    PWLN_VW_GET_IMAGE = 50,      // item/handle -> image index, -1 none
    PWLN_VW_SET_IMAGE = 51,      // item/handle, image -> 1, or -1
    PWLN_VW_SET_IMAGES = 52,     // data/size an encoded image strip (PNG, BMP ...), width of one image,
                                 // state 1: the top-left colour is transparent -> images, or -1
    PWLN_VW_IMAGE_COUNT = 53,    // -> images of the image list
    PWLN_VW_IMAGE_PIXEL = 54,    // image, x, y -> 0xAARRGGBB of that pixel, or -1
    PWLN_VW_COLUMN_COUNT = 55,   // list -> columns
    PWLN_VW_COLUMN_SET = 56,     // list: column, text -> 1, or -1 when there is no such column
    PWLN_VW_COLUMN_INSERT = 57,  // list: column, text, w width (-1 fits the text) -> index, or -1
    PWLN_VW_COLUMN_GET = 58,     // list: column, out/size -> width (w too), or -1
    PWLN_VW_CLIENT_WIDTH = 59,   // -> width of the area that shows the items
    PWLN_VW_ITEM_RECT = 60,      // item/handle, column 0 the whole item, 1 its image, 2 its label -> 1
                                 // and x, y, w, h in the control's coordinates, or -1
    PWLN_VW_EDIT_LABEL = 61,     // item/handle: the control takes the focus and edits the label -> 1
    PWLN_VW_END_EDIT = 62,       // text (null cancels): ends the label edit as the user would -> 1, or -1
    PWLN_VW_UPDATE = 63,         // repaints now
    PWLN_VW_EXPAND = 64,         // tree: handle, state 1 expand, 0 collapse -> 1, or -1
    PWLN_VW_RELATIVE = 65,       // tree: handle, state 0 parent, 1 first child, 2 next sibling,
                                 // 3 the selected item, 4 first root item -> handle, or 0
    PWLN_VW_GET_DATA = 66,       // tree: handle -> data in `data`, 1, or -1
    PWLN_VW_DOUBLE_CLICK = 67,   // item/handle, column 1 on its image, 0 on its label: as the user would
    PWLN_VW_ADD_IMAGE = 68,      // data w x h pixels 0x00RRGGBB -> the new image's index, or -1;
                                 // no data empties the image list -> 0
};

// Item states.
enum : uint32_t {
    PWLN_VS_FOCUSED = 0x1,
    PWLN_VS_SELECTED = 0x2,
    PWLN_VS_EXPANDED = 0x20,
};

struct PwlNativeView {
    int item;         // list item, -1 none
    intptr_t handle;  // tree item
    intptr_t parent;  // tree parent, 0 root
    int column;
    int image;  // -1 none
    uint32_t state;
    uint32_t mask;
    intptr_t data;     // tree item data
    const char* text;  // UTF-8 in
    char* out;         // text out
    int size;
    const void* bytes;  // an encoded image strip
    int byte_count;
    int x, y, w, h;
};

// What a view tells its parent (PWLM_NOTIFY).
enum : uint32_t {
    PWLN_NM_CLICK = 1,
    PWLN_NM_DBLCLK = 2,
    PWLN_LVN_ITEMCHANGED = 100,   // item, new and old state (selection)
    PWLN_LVN_KEYDOWN = 101,       // key
    PWLN_LVN_ENDLABELEDIT = 102,  // item, text (null: cancelled)
    PWLN_TVN_SELCHANGED = 200,    // handle the new selection, old_handle the old one
    PWLN_TVN_ITEMEXPANDED = 201,  // handle, action 1 collapsed, 2 expanded
    PWLN_TVN_KEYDOWN = 202,       // key
    PWLN_TVN_ENDLABELEDIT = 203,  // handle, text (null: cancelled)
};

struct PwlNativeNotify {
    PwlNwnd from;
    int id;
    uint32_t code;
    int item;  // list item, -1 none
    intptr_t handle;
    intptr_t old_handle;
    uint32_t new_state, old_state;
    int action;
    int key;           // PWLK_ code
    int x, y;          // the point, in the control's coordinates
    const char* text;  // UTF-8
    intptr_t data;     // tree item data
};

struct PwlNativeControl {
    const char* cls;
    const char* text;
    uint32_t style;
    int x, y, w, h;
    PwlNwnd parent;
    int id;
};

// The description of an open or save dialog. Texts are UTF-8; the filter
// holds pairs of terminated texts (name, patterns separated by ';'), ended by
// an empty text.
struct PwlNativeFileDialog {
    PwlNwnd owner;
    int save;
    const char* filter;
    int filter_index;
    const char* directory;
    const char* title;
    const char* default_ext;
    int confirm_overwrite;
    char file[1024];  // in: initial name; out: the chosen full path
    // The program's places: pairs of terminated texts (label, folder), ended
    // by an empty text. Null or empty: the system's places alone.
    const char* places;
    // The filter entry (from 1) that stands for the server tables, 0 none:
    // choosing it ends the dialog with answer 3, so the caller shows its
    // server-table chooser in the dialog's place.
    int server_entry;
    // A button of the caller's below the type list (its text in the system
    // character set, '&' before its key), null none: pressing it ends the
    // dialog with answer 4 and the path typed so far in `file`, for the
    // caller to show the dialog again after its own.
    const char* extra_button;
    // An open dialog in which several files may be chosen: each chosen full
    // path goes to add_chosen, in order (`file` holds the first). Null: one file.
    void (*add_chosen)(void* context, const char* path);
    void* chosen_context;
};

#if ORV_TEST_HOOKS
// Stands in for the user of the file dialogs that follow: called with the
// shown dialog instead of waiting for input; answers 2 to accept, 1 to cancel.
// The probe calls below work on that dialog. Null ends it.
using PwlNativeFileDialogDriver = int (*)(void* dialog, void* context);
void pwl_native_file_dialog_set_driver(PwlNativeFileDialogDriver driver, void* context);
int pwl_native_fdlg_place_count(void* dialog);
// The label of a place (into buffer), the index of the checked one (-1 none).
void pwl_native_fdlg_place_label(void* dialog, int index, char* buffer, int size);
int pwl_native_fdlg_checked_place(void* dialog);
// A click on a place's button; a move to a folder as the user would make it.
void pwl_native_fdlg_click_place(void* dialog, int index);
void pwl_native_fdlg_go_to(void* dialog, const char* folder);
void pwl_native_fdlg_set_name(void* dialog, const char* text);
void pwl_native_fdlg_name(void* dialog, char* buffer, int size);
void pwl_native_fdlg_directory(void* dialog, char* buffer, int size);
// The radio buttons: 1 the program's places, 0 the system's; and whether a bar is shown.
void pwl_native_fdlg_choose_places(void* dialog, int ours);
int pwl_native_fdlg_bar_visible(void* dialog, int ours);
// A press of the caller's button; 0 when the dialog has none.
int pwl_native_fdlg_press_extra(void* dialog);
#endif

// The folder chooser: folder holds the starting folder and receives the
// chosen one (UTF-8, at most size - 1 bytes). 2 chosen, 1 cancelled, 0 the
// choice does not fit. The file dialogs' test driver stands in for the user.
int pwl_native_choose_folder(PwlNwnd owner, const char* title, char* folder, int size);

// A picture of the shown top-level window titled `title` (into pngPath when
// given): the count of its colours (up to about 1000) and of its menu bar's
// items; 0 when no such window is shown.
int pwl_native_grab_window(const char* title, const char* pngPath, int* menuItems);

// The toolkit widget of a window, as an opaque pointer, for dialogs that
// plug-ins build with the toolkit themselves and want placed over it.
void* pwl_native_toolkit_widget(PwlNwnd window);

// Message box styles and answers.
enum : uint32_t {
    PWLN_MB_OK = 0,
    PWLN_MB_ICONSTOP = 0x10,
    PWLN_MB_ICONWARNING = 0x30,
    PWLN_MB_SYSTEMMODAL = 0x1000
};

// What assistive technology reads of a window that draws a grid of rows
// itself: its row and column counts, each column's title and each cell's
// text (rows and columns from 0), written as UTF-8 into `out` and cut to
// `size`; 0 when there is none. Called from the toolkit's accessibility
// while the program waits in its loop.
struct PwlNativeGridAccess {
    int (*rows)(void* data);
    int (*columns)(void* data);
    int (*title)(void* data, int column, char* out, int size);
    int (*cell)(void* data, int row, int column, char* out, int size);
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
    // Activates the document under the active one (which goes to the back), or
    // with backwards the one at the back.
    void (*mdi_next)(PwlNwnd client, int backwards);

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

    // 1 when nothing can be shown to a user (an offscreen or minimal platform):
    // modal windows must then answer without waiting.
    int (*is_headless)();
    // Controls.
    PwlNwnd (*create_control)(const PwlNativeControl* c);
    intptr_t (*control_op)(PwlNwnd w, int op, intptr_t a, intptr_t b, char* text, int size);
    // Class name, style word and id of a control; 0 when w is no control.
    int (*control_info)(PwlNwnd w, char* cls, int size, uint32_t* style, int* id);
    // The edit part of an editable drop-down list (made on first ask), or null.
    PwlNwnd (*control_edit_part)(PwlNwnd combo);
    // Children of a window in creation order; answers the count (up to max stored).
    int (*children)(PwlNwnd w, PwlNwnd* out, int max);
    // Scroll bars: bar 0 horizontal and 1 vertical of a window, 2 the scroll-bar control itself.
    void (*scroll_set_range)(PwlNwnd w, int bar, int min, int max, int redraw);
    void (*scroll_set_pos)(PwlNwnd w, int bar, int pos, int redraw);
    int (*scroll_get_pos)(PwlNwnd w, int bar);
    void (*scroll_get_range)(PwlNwnd w, int bar, int* min, int* max);
    // The common file dialog: 2 chosen (file filled), 1 cancelled, 0 failed.
    int (*file_dialog)(PwlNativeFileDialog* d);
    // A message box with an OK button; answers 1.
    int (*message_box)(PwlNwnd owner, const char* text, const char* title, uint32_t style);
    void (*beep)();
    // Shows a pop-up menu at a screen point until it closes; hover gets the id
    // of each item highlighted. Gives the chosen item's id, 0 for none (and at
    // once when headless).
    uint32_t (*menu_track)(PwlNmenu m, PwlNwnd owner, int x, int y, void (*hover)(uint32_t id, void* ctx),
                           void* ctx);
    // The style word a window or control was made with (PWLN_WS_ bits for
    // windows), 0 for a stale handle.
    uint32_t (*window_style)(PwlNwnd w);
    // Files dropped on a top-level window (null handler: drops refused).
    // The handler runs after the drop has ended, with the local paths (UTF-8).
    void (*accept_drops)(PwlNwnd w, void (*handler)(PwlNwnd w, const char* const* paths, int count));
    // Drags `size` bytes of data of the MIME type out of a window with the
    // copy action, until the button is let go (or Escape cancels); 1 when a
    // window took the data. Meanwhile the window's own events are handled.
    int (*drag_data)(PwlNwnd source, const char* mime, const void* bytes, int size);
    // Data of the MIME type dragged from another process onto a top-level
    // window (null handler: refused again). The handler runs after the drop
    // has ended, with the bytes and the drop point in screen coordinates.
    void (*accept_data_drops)(PwlNwnd w, const char* mime,
                              void (*handler)(PwlNwnd w, const void* bytes, int size, int x, int y));
    // The icon of a top-level or document window from width x height
    // 0x00RRGGBB words; pixels of the button-face grey C0C0C0 are see-through.
    // `application` also makes it the program's own icon (the windows that
    // have none of their own show it).
    void (*set_icon)(PwlNwnd w, const uint32_t* pixels, int width, int height, int application);
    // A pointer picture of the program's own from width x height 0x00RRGGBB
    // words (C0C0C0 see-through) with its hot spot; it lives for the run.
    // Null when the picture is not one.
    PwlNcursor (*cursor_from_pixels)(const uint32_t* pixels, int width, int height, int hot_x, int hot_y);
    // The frame a document window puts round its client area: the border on
    // the left, right and bottom and the border plus the caption on top.
    void (*document_frame)(int* left, int* top, int* right, int* bottom);
    // The outer width of a document window whose title bar shows `title`
    // whole beside its icon and buttons.
    int (*document_title_width)(const char* title);
    // A window of another program (a native window number of the system's)
    // in which windows of ours can be made as children; null when no such
    // window exists. The same number gives the same handle.
    PwlNwnd (*foreign_window)(uintptr_t id);
    // The process that owns a native window of the system's, from the window
    // or its nearest ancestor that names it; 0 when unknown.
    long (*window_owner_pid)(uintptr_t id);
    // Moves a child window into another parent: one of ours, or a native
    // window of the system's by its number (another program's), where it
    // lies as a window of its own at its place, kept inside the new parent.
    // Neither puts it back where it was made. 0 when the window or the
    // parent does not exist.
    int (*set_parent)(PwlNwnd w, PwlNwnd parent, uintptr_t foreignId);
    // A top-level window's own rectangle on the screen, the window manager's
    // decoration left out: where a frame put back at a later start stands
    // exactly as it stood.
    void (*get_own_rect)(PwlNwnd w, int* x, int* y, int* width, int* height);
    void (*set_own_rect)(PwlNwnd w, int x, int y, int width, int height);
    // A window's client area shown to assistive technology as a table of the
    // grid it draws (null: as a plain area again). `access` and `data` live
    // until they are taken back or the window is destroyed.
    void (*set_grid_access)(PwlNwnd w, const PwlNativeGridAccess* access, void* data);
    // Holds (1) or lets go (0) the user's input, nested: while held, a
    // press, key, move or wheel that reaches the toolkit is kept, in order,
    // and given to its window at the first process_input or wait_input after
    // the last let-go, before newer input. A modal dialog that ended in the
    // middle of the toolkit's input holds the rest until its caller resumes.
    void (*hold_input)(int hold);
    // While input is held: takes the oldest held press of the key (a PWLK_
    // code) out of what is kept, its release with it; 1 when there was one.
    int (*take_held_key)(uint32_t key);
};

// The driver over Qt Widgets. An offscreen run (QT_QPA_PLATFORM=offscreen) is
// the headless mode.
PwlNativeDriver* pwl_native_qt_driver();

// The driver in use: the Qt driver unless a test put another in its place.
PwlNativeDriver* pwl_native_driver();
void pwl_native_use_driver(PwlNativeDriver* driver);
