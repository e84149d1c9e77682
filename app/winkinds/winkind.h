#pragma once
// Window kinds: the number a window's record carries and the language's
// WindowInfo answers. The interpreter names windows by kind as well as the
// frame and the windows above it, so the names live here, below them all,
// with the table of each kind's operations that the frame and the
// interpreter dispatch through and the registry of windows
// (winkinds/registry.h).
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/types.h"

enum WindowKind : int32_t {
    kWinKindNone = 0,
    kWinKindMap = 1,
    kWinKindBrowser = 2,
    kWinKindLayout = 3,
    kWinKindGraph = 4,
    kWinKindHelp = 5,
    // A text document window: an edit control that keeps its own events and
    // scroll bars, with the statement window's icon; printed without options.
    kWinKindTextEditor = 6,
    kWinKindStatement = 7,
    kWinKindMessage = 8,
    kWinKindToolPicker = 9,
    kWinKindStylePicker = 10,
    kWinKindRuler = 11,
    kWinKindInfo = 12,
    kWinKindLegend = 13,
    kWinKindHidden = 14,
    kWinKindStatistics = 15,
    // The status bar along the frame's foot, and the popup list a click on
    // one of its first panes opens over it.
    kWinKindStatusBar = 16,
    kWinKindFrame = 17,
    kWinKindStatusPopup = 18,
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

// The document windows (the Window menu lists them), and the kinds that take
// the front and the menus' window-specific part as well (the help window).
Flag16 WinKindIsDocument(int kind);
Flag16 WinKindIsDocumentLike(int kind);

struct CoordSysRec;
struct DRect;
struct PwlEvent;
struct PwlRect;
struct PwlWindow;
struct MapObject;
struct TableRec;
struct WinPrintKindOps;

// One window's part of a workspace, as the workspace writer (kestrel/wsave.h)
// hands it to the window's kind.
struct WsWindowWrite {
    std::string* out;  // the window's statements are appended here
    int flags;         // the window-text flags (kestrel/wsave.h: kWsSingle ...)
    // In: the size state to write the window in (1 minimised, 2 maximised,
    // else 0; -1: the window's own); out: the one it was written in.
    int sizeState = -1;
    // Where a maximised window of a full save puts the statement that gives
    // it its own setting back once the workspace has opened ("%s" names the
    // window; a map's Preserve); null: the window's text keeps it.
    std::string* preserve = nullptr;
};

// A window kind's workspace writer (its table's `workspace` entry). The frame
// writes the lines every window shares around the kind's own statements
// (frame/wssave.h: WsWriteKindWindow).
struct WsKindWriter {
    // The window's statements; 0 when it could not be written.
    Flag16 (*write)(PwlWindow* window, void* record, WsWindowWrite* write);
    // Marks the tables the window shows (WsMarkTable); null marks nothing.
    void (*markTables)(PwlWindow* window, void* record);
    // Whether the window shows labels with partial segments; null: 0.
    Flag16 (*partialSegments)(PwlWindow* window, void* record);
};

// What a window kind does for the frame and the interpreter. The kind's own
// library registers one table at its start (WinKindRegister); an empty entry
// is the behaviour written beside it, and a kind without a table has none of
// these (it is shown and closed by the frame alone).
struct WinKindOps {
    // ---- Events, tools and the status bar ----
    // Every event of a window of the kind (the window, the event, the kind's
    // own record). Empty: the frame's default handler.
    void (*handler)(PwlWindow* window, PwlEvent* event, void* record);
    // What the kind frees of a window of its own closed without its close
    // event (CloseDocumentWindow). Empty: nothing.
    void (*release)(PwlWindow* window);
    // The window became the one the status bar shows: it writes its pane
    // texts (StatusBarSetPaneText). Empty: the panes stay empty.
    void (*statusPanes)(PwlWindow* window);
    // The status bar's popups: the first pane's display mode (1 zoom,
    // 0 scale, 2 position), whether a layer (of `layerRefCount`, 0-based from
    // the top) may be made editable, and the editable layer (-1 none, 0 the
    // cosmetic layer, else 1-based). The layer popup lists the layers that
    // may be made editable, by `layerRefName`. Empty: zoom, none editable.
    std::int32_t (*displayMode)(PwlWindow* window);
    std::int16_t (*layerEditable)(PwlWindow* window, std::int32_t layer);
    std::int32_t (*editableLayer)(PwlWindow* window);
    // The middle-button pan: the view's width in its distance units (the
    // pan's steps are parts of it) and a move of the view by distances.
    // Empty: steps of 0, no move.
    double (*viewWidth)(PwlWindow* window, void* record);
    void (*panBy)(PwlWindow* window, void* record, double vertical, double horizontal);
    // The pan of a kind that moves a camera by display offsets instead.
    // Empty: nothing.
    void (*moveCamera)(PwlWindow* window, void* record, int h, int v);
    // One notch of the mouse wheel (120 in, -120 out) at the client point
    // (h, v); the frame adds a smooth wheel's small deltas up into notches.
    // A kind with it also takes the wheel over the frame while it is the
    // front window. Empty: the wheel is left to the window (Ctrl scrolls it).
    void (*wheel)(PwlWindow* window, void* record, std::int32_t notch, int h, int v);
    // 1: a kind without a wheel operation whose front window Ctrl+wheel over
    // the frame still scrolls. Empty: the frame keeps such a wheel.
    std::int16_t wheelScrollsFromFrame;
    // 1 when the window has a shortcut menu of its own variant (a graph
    // holding a chart). Empty: 0.
    std::int16_t (*shortcutVariant)(PwlWindow* window);
    // The window was repainted from its off-screen buffer: the marks drawn
    // over the picture (the ruler's) go back on top. Empty: nothing.
    void (*redrawExtras)(PwlWindow* window);
    // The window's picture reached the screen (a redraw's end, a repaint
    // from its buffer, a scroll): its overlay layer is drawn again over
    // `client`. Empty: nothing.
    void (*overlayRedraw)(PwlWindow* window, const PwlRect* client);
    // Where a click of a program's tool lies (client h, v), in the window's
    // coordinates; 1 when it has one. Empty: the click carries no position.
    std::int16_t (*toolPointFacts)(PwlWindow* window, void* record, int h, int v, double* a, double* b);
    // Before the menus' states are worked out, once for the kind: its windows
    // bring what they show up to date (the statistics window sums the
    // selection again when it is no longer of its table). Empty: nothing.
    void (*beforeMenuStates)();

    // ---- Layers, coordinate systems, objects and saving ----
    // Opens a window of the kind over tables (the Map statement; initialRect
    // {top, left, bottom, right} in pixels or null; not positioned: the next
    // default place). Empty: the kind's windows are not opened by statement.
    std::int16_t (*open)(TableRec* const* tables, int count, const std::int16_t* initialRect, int positioned);
    // The window's layers: the count, and a layer's name by 0-based index
    // from the top into `buffer` (0 when there is none). A statement's layer
    // reference is matched against these names, and the status bar's layer
    // popup names its layers by them. Empty: no layers.
    int (*layerRefCount)(PwlWindow* window);
    std::int16_t (*layerRefName)(PwlWindow* window, int index, char* buffer, std::size_t size);
    // Puts a statement's new object (in the window's coordinate system) into
    // the window's editing target (a map's editable layer, else its cosmetic
    // layer; a layout's own table) and gives its row. Empty: the kind's
    // windows take no objects (the statement says so).
    std::int16_t (*insertObject)(PwlWindow* window, MapObject* object, std::int32_t* ref);
    // Shows a row of a table in the window (Set Window ... Table ... Rec, the
    // Info window's); 1 when shown. Empty: 0, the setting shows nothing.
    std::int16_t (*showRow)(PwlWindow* window, TableRec* table, std::int32_t row);
    // The window's coordinate system, and the bounds a CoordSys Window clause
    // takes from it. Empty: the window has none.
    std::int16_t (*coordSys)(PwlWindow* window, CoordSysRec* out, DRect* bounds);
    // The workspace writer of the kind (above). Empty: its windows are not
    // rebuilt by a workspace.
    const WsKindWriter* workspace;
    // What a window would lose that only a workspace keeps: for the layers of
    // `table` (null: every layer and the cosmetic objects), the kinds asked
    // about. Empty: nothing.
    int (*saveNeeds)(PwlWindow* window, TableRec* table, int themes, int labels, int cosmetic);
    // A Set Window setting the kind keeps in its own record (the
    // FrameWindowOption codes of frame/winstmts.h); 1 when the window took it.
    // Empty: 0, the kind keeps no such setting.
    std::int16_t (*windowOption)(PwlWindow* window, int option, int value);
    // What WindowInfo 10 names of a window of the kind: the table it shows
    // (a browser's, a layout's own, a graph's title table) into *table, or
    // the map window it belongs to into *map (a legend's; null: none).
    // Empty: nothing, an empty text.
    void (*infoSubject)(PwlWindow* window, std::string* table, PwlWindow** map);
    // Whether a window (its kind record) shows its own legend. Empty: 0.
    std::int16_t (*showsLegend)(void* record);
    // Calls `each` with the kind record of every map window the window shows
    // (with legends, also cartographic legend windows) until it gives nonzero;
    // with bitmaps, also 1 for a bitmap symbol that needs transparency. Gives
    // the last answer. Empty: 0, it shows no maps.
    std::int32_t (*forEachMap)(PwlWindow* window, int legends, std::int32_t (*each)(void* record, void* data),
                               void* data);

    // ---- Printing and export ----
    // The page callbacks of the kind (frame/winprint.h). Empty: the kind cannot be printed.
    const WinPrintKindOps* print;
    // The kind's print options dialog, which the print dialog's Options
    // button runs over the settings of the print being set up
    // (frame/printopts.h); 1 when OK wrote them back. Empty: the print
    // dialog offers no Options button.
    std::int16_t (*printOptionsDialog)();
    // 1: the print dialog offers the window's printing options (its border,
    // colours and patterns on paper; frame/choicelist.h). Empty: no
    // such button, as for a kind that prints text or charts those options
    // do not touch.
    std::int16_t printWindowOptions;
};

// Registers the kind's table (the table stays the caller's); null takes it back.
void WinKindRegister(int kind, const WinKindOps* ops);
// The kind's table, or null.
const WinKindOps* WinKindGetOps(int kind);
// The table of a window the language names by id and its kind (as the
// Window clause found it), with the window in *window (null when the id
// names none); null without a table or a window.
const WinKindOps* WinKindOpsOfId(std::int32_t id, int kind, PwlWindow** window);
