#pragma once
// The window registry: every document and tool window of the program is a
// window-layer window whose data word holds its WindowRec. The registry keeps
// the records in creation order, answers the kind of a window, tracks the
// front window and the last window of each kind, and numbers equal titles.
#include <cstdint>
#include <vector>

#include "core/types.h"
#include "pwlwin/src/pwl.h"

struct PwlWindow;
struct PwlEvent;
struct TableRec;

// Window kinds.
enum WindowKind : int32_t {
    kWinKindNone = 0,
    kWinKindMap = 1,
    kWinKindBrowser = 2,
    kWinKindLayout = 3,
    kWinKindGraph = 4,
    kWinKindHelp = 5,
    kWinKindStatement = 7,
    kWinKindMessage = 8,
    kWinKindRuler = 11,
    kWinKindInfo = 12,
    kWinKindLegend = 13,
    kWinKindHidden = 14,
    kWinKindStatistics = 15,
    kWinKindStatusPane = 16,
    kWinKindFrame = 17,
    kWinKindStatusBar = 18,
    kWinKindButtonPad = 19,
    kWinKindGridPicker = 20,
    kWinKindRaster = 21,
    kWinKindToolWindow = 22,
    kWinKindImageStyle = 23,
    kWinKindToolbar = 25,
    kWinKindToolbarManager = 26,
    kWinKindCartLegend = 27,
    kWinKind3D = 28,
};
constexpr int kWinKindSlots = 29;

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

struct WindowRec {
    PwlWindow* window = nullptr;
    int32_t kind = 0;
    void* kindData = nullptr;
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
    int32_t background = -1;  // RGB, or -1 window colour, -2 highlight, -3 button face
    char title[100] = {};
    int16_t reshowMark = 0;
    int16_t explicitTitle = 0;
    int16_t closeBox = 1;
    int16_t closingGuard = 0;
    // Set by statements (Set Window): the contents read-only, and the snap
    // mode and own snap threshold of map and layout windows (-1: none of its own).
    int16_t readOnly = 0;
    int16_t snapMode = 0;
    int16_t snapThreshold = -1;
};

// Creates a registered window. A bar option is 0 (none), -1 (kept hidden) or
// shown. A null parent is the frame. Gives the window or null.
PwlWindow* WinCreate(const PwlRect* rect, const char* title, int32_t layerType, int optionA, int vBar,
                     int hBar, int optionB, PwlWindow* parent, int optionC, int optionD, int32_t background,
                     int32_t kind, void* kindData);
// Enters a filled record (the frame, windows made elsewhere); the record is copied.
Flag16 WinRegister(const WindowRec* record);
// Forgets a window; 0 when it had no record.
Flag16 WinUnregister(PwlWindow* window);

void GetWindowKind(PwlWindow* window, int32_t* kind, void** kindData);
WindowRec* WinGetRecord(PwlWindow* window);
Flag16 IsWindowOfKind(PwlWindow* window, int32_t kind);
PwlWindow* GetFrontWindow();
PwlWindow* GetLastDocumentWindow();
// The most recent window of a kind (null above 28).
PwlWindow* WinLastOfKind(int kind);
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

Flag16 WinIsRegistered(PwlWindow* window);
Flag16 WinKindExists(int kind);
Flag16 AnyDocumentWindow();
Flag16 WinKindIsDocument(int kind);
Flag16 WinKindIsDocumentLike(int kind);
void WinRegisteredNotify(PwlWindow* window, int kind);
Flag16 WinTestSetClosing(PwlWindow* window, int mark);
void WinEnableCloseBox(PwlWindow* window, int enable);
Flag16 WinCloseBoxState(PwlWindow* window);

// Titles.
void WinStripTitleNumber(char* title);
// Gives equal base titles ":1", ":2" ... in registry order; a title no other
// window has stays plain.
void WinMakeUniqueTitle(PwlWindow* window, const char* oldTitle, const char* newTitle);
void WinSetBaseTitle(PwlWindow* window, const char* title);
Flag16 WinFindByTitle(const char* title, int32_t* kind, PwlWindow** window);

// The frame's own record (kind 0) is entered by the initialisation.
PwlWindow* FrameWindow();

// Forgets every record (the end of a run, and tests).
void WinRegistryReset();

// What the registry calls when a window closes or becomes the front window:
// filled by the frame parts that care (menus, dependants).
struct WinRegistryHooks {
    void (*frontChanged)(PwlWindow* window, int kind);
    void (*windowClosing)(PwlWindow* window);
};
void WinRegistrySetHooks(const WinRegistryHooks* hooks);
