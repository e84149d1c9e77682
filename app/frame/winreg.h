#pragma once
// The window registry: every document and tool window of the program is a
// window-layer window whose data word holds its WindowRec. The records are
// the entries of the registry's core (winkinds/registry.h: creation order,
// ids, kinds, the front window and the last window of each kind); the frame
// adds what it alone keeps of a window: its scroll bars, title and placement,
// and numbers equal titles.
#include <cstdint>
#include <vector>

#include "core/types.h"
#include "pwlwin/src/pwl.h"
#include "winkinds/registry.h"
#include "winkinds/winkind.h"

struct PwlWindow;
struct PwlEvent;
struct TableRec;
struct MapLayoutToolState;

// Record flags.
enum : uint32_t {
    kWinRecOptionA = 0x1,
    kWinRecHBarHidden = 0x2,
    kWinRecVBarHidden = 0x4,
    kWinRecRepaintOwed = 0x8,
    kWinRecHBar = 0x10,
    kWinRecVBar = 0x20,
    kWinRecForeignParent = 0x100,
    kWinRecCloseAfterCreate = 0x200,
};

// A shown-tables entry standing for every table.
inline TableRec* WinTableAll() {
    return reinterpret_cast<TableRec*>(static_cast<intptr_t>(-1));
}

struct WinDependency {
    PwlWindow* window;  // the window this one depends on
    int32_t value;
};

struct WindowRec : WinEntry {
    bool hasShownTables = false;
    std::vector<TableRec*> shownTables;
    std::vector<WinDependency> dependencies;
    int32_t dependantCount = 0;  // how many windows list this one as a dependency
    int32_t closing = 0;
    PwlWindow* hScroll = nullptr;
    PwlWindow* vScroll = nullptr;
    uint32_t flags = 0;
    int32_t hBarHeight = 0;
    int32_t vBarWidth = 0;
    int32_t background = -1;       // RGB, or -1 window colour, -2 highlight, -3 button face
    int16_t eraseAfterScroll = 0;  // a scroll erases what still awaits repaint
    char title[100] = {};
    int16_t reshowMark = 0;
    int16_t explicitTitle = 0;
    int16_t closingGuard = 0;
    // Set Window ReadOnly: the contents read-only.
    int16_t readOnly = 0;
    // The interaction settings of a map or layout window, in the kind's own
    // record (given by the kind as the window is made; null for other kinds).
    MapLayoutToolState* toolState = nullptr;
    // The remembered placement: top, left, height, width of the client area.
    int16_t placement[4] = {};
    int16_t hasPlacement = 0;
    // Where a statement placed the window while it was hidden (its client
    // rectangle in its parent): the window takes it again as it is shown,
    // when its frame is known.
    PwlRect placeOnShow{};
    int16_t hasPlaceOnShow = 0;
};

// A window a statement shows takes, once, the place a statement gave it
// while it was hidden (its frame is known once it is shown).
void WinPlaceAsPlacedWhileHidden(PwlWindow* window);

// What a registered window is made with.
struct WinCreateRequest {
    const PwlRect* rect = nullptr;  // the client rectangle in the parent
    const char* title = nullptr;
    int32_t layerType = 1;  // the window layer's type (pwl_window.h: 1 a document window)
    int resizable = 0;      // a frame the user can resize
    // The window's own scroll bars: 0 none, -1 made but kept hidden, else shown.
    int vBar = 0;
    int hBar = 0;
    int closeBox = 0;
    PwlWindow* parent = nullptr;  // null: the frame
    int visible = 0;              // shown as it is made
    int enabled = 1;
    int32_t background = 0xFFFFFF;  // RGB, or -1 window colour, -2 highlight, -3 button face
    int32_t kind = 0;
    void* kindData = nullptr;  // the kind's own record
};

// Creates a registered window; gives the window or null.
PwlWindow* WinCreate(const WinCreateRequest& request);
// The request of a document window that the user can resize, scroll both
// ways and close (a browser, a layout, a legend, the statistics).
WinCreateRequest WinScrollingDocument(const PwlRect* rect, const char* title, int32_t kind, void* kindData);
// The same outside the document-area modes: the window is made a separate
// top-level window of the program (and in the mode without a maximise box,
// without one).
PwlWindow* WinCreateDocument(const WinCreateRequest& request);
// Enters a filled record (the frame, windows made elsewhere); the record is copied.
Flag16 WinRegister(const WindowRec* record);
// Forgets a window; 0 when it had no record.
Flag16 WinUnregister(PwlWindow* window);

void GetWindowKind(PwlWindow* window, int32_t* kind, void** kindData);
WindowRec* WinGetRecord(PwlWindow* window);
Flag16 IsWindowOfKind(PwlWindow* window, int32_t kind);
PwlWindow* WinBeingCreated();
void WinClearBeingCreated();

// Walks the registry in order. A walk survives the removal of the window it
// just returned.
struct WinCursor {
    int position = 0;
    WindowRec* last = nullptr;
};
PwlWindow* NextDocumentWindow(int restart, WinCursor* cursor);

// Index access for the delivery walks (null past the end).
int WinRegistryCount();
WindowRec* WinRegistryAt(int index);

// A document window the Window menu lists: one a person can see (a hidden
// one could not be brought to the front from there).
Flag16 WinInWindowList(PwlWindow* window);
// Whether a person can see the window (the Info, statistics and legend
// windows stand made but hidden until they are first shown).
Flag16 WinIsShown(PwlWindow* window);
void WinRegisteredNotify(PwlWindow* window, int kind);
// Gives the front back to `window` (null: no window) after a window made out
// of sight took it: the registry, the status bar and the menu bar follow,
// and nothing is raised or activated on the screen.
void WinKeepFront(PwlWindow* window);
Flag16 WinTestSetClosing(PwlWindow* window, int mark);

// Titles.
void WinStripTitleNumber(char* title);
// Gives equal base titles ":1", ":2" ... in registry order; a title no other
// window has stays plain.
void WinMakeUniqueTitle(PwlWindow* window, const char* oldTitle, const char* newTitle);
void WinSetBaseTitle(PwlWindow* window, const char* title);
Flag16 WinFindByTitle(const char* title, int32_t* kind, PwlWindow** window);

// The layer title of a window (empty for kind 0 or no window); kind 13 asked
// of a window that is no theme legend gives the title its legend would bear.
void WinGetTitle(int kind, PwlWindow* window, char* buffer, int size);
// Wraps a title in the legend title format (the old one for programs of
// syntax version below 500), in place and bounded by size.
void WinTitleFormat(char* title, int size);
void WinTitleFormatOld(char* title, int size);
// The base title from a name and the kind's word (not after an explicit
// title), numbered against equal titles.
// The window's title: the name, then (unless the title was set by hand) the
// kind's word, or `word` when given (a prism map names itself and its value).
void WinSetKindTitle(PwlWindow* window, int kind, const char* name, const char* word = nullptr);
// The automatic title of a window of a kind the registry names itself (the
// frame, the tool windows); a window of any other kind keeps its title.
void WinSetTitleByKind(PwlWindow* window, int kind);
// Every window whose repaint was held back (paint suppression) is invalidated.
void WinFlushPendingInvalidations();
// With no document-like window left: the status bar forgets its window and
// the menus go back to their no-document state.
void WinUpdateDocumentMenus();
// Whether any of the four values of a rectangle is nonzero.
Flag16 RectHasExtent(const double rect[4]);

// Any registered graph window whose graph shows its own legend.
Flag16 AnyGraphWithLegend();
// The callback with the kind record of a map window, or of each map a
// layout's frames show, until it gives nonzero; the second also takes
// cartographic legend windows and the layout's bitmap symbols that need
// transparency.
using MapRecordRoutine = int32_t (*)(void* record, void* data);
int32_t ForEachMapOfWindow(PwlWindow* window, MapRecordRoutine callback, void* data);
int32_t ForEachMapOfWindow2(PwlWindow* window, MapRecordRoutine callback, void* data);

// The interaction settings of a map or layout window, kept in its kind's
// record; null for any other window and for one whose record went.
MapLayoutToolState* WinToolStateOf(PwlWindow* window);
// The map and layout kinds give their record's settings as the window is
// made, and null before the record goes.
void WinSetToolState(PwlWindow* window, MapLayoutToolState* state);

// The frame's own record (kind 0) is entered by the initialisation.
PwlWindow* FrameWindow();

// Forgets every record (the end of a run, and tests).
void WinRegistryReset();
