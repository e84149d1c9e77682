#pragma once
// Window kinds: the number a window's record carries and the language's
// WindowInfo answers. The interpreter names windows by kind as well as the
// frame and the windows above it, so the names live here, with the table of
// each kind's operations that the frame and the interpreter dispatch through.
#include <cstddef>
#include <cstdint>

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

struct CoordSysRec;
struct DRect;
struct PwlWindow;
struct TableRec;
struct WinPrintKindOps;
struct WsKindWriter;

// What a window kind does for the frame and the interpreter. The kind's own
// library registers one table at its start (WinKindRegister); an empty entry
// is the behaviour written beside it, and a kind without a table has none of
// these (it is shown and closed by the frame alone).
struct WinKindOps {
    // ---- Events, tools and the status bar ----

    // ---- Layers, coordinate systems, objects and saving ----
    // Opens a window of the kind over tables (the Map statement; initialRect
    // {top, left, bottom, right} in pixels or null; not positioned: the next
    // default place). Empty: the kind's windows are not opened by statement.
    std::int16_t (*open)(TableRec* const* tables, int count, const std::int16_t* initialRect, int positioned);
    // The window's layers for a layer reference: the count, and a layer's
    // name by 0-based index (0 when there is none). Empty: no layers.
    int (*layerCount)(PwlWindow* window);
    std::int16_t (*layerName)(PwlWindow* window, int index, char* buffer, std::size_t size);
    // The window's coordinate system, and the bounds a CoordSys Window clause
    // takes from it. Empty: the window has none.
    std::int16_t (*coordSys)(PwlWindow* window, CoordSysRec* out, DRect* bounds);
    // The workspace writer of the kind (frame/wssave.h). Empty: its windows
    // are not rebuilt by a workspace.
    const WsKindWriter* workspace;
    // What a window would lose that only a workspace keeps: for the layers of
    // `table` (null: every layer and the cosmetic objects), the kinds asked
    // about. Empty: nothing.
    int (*saveNeeds)(PwlWindow* window, TableRec* table, int themes, int labels, int cosmetic);
    // A Set Window setting the kind keeps in its own record (the
    // FrameWindowOption codes of frame/winstmts.h); 1 when the window took it.
    // Empty: 0, the kind keeps no such setting.
    std::int16_t (*windowOption)(PwlWindow* window, int option, int value);
    // The automatic title of a window of the kind. Empty: the title stays as it is.
    void (*title)(PwlWindow* window);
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
};

// Registers the kind's table (the table stays the caller's); null takes it back.
void WinKindRegister(int kind, const WinKindOps* ops);
// The kind's table, or null.
const WinKindOps* WinKindGetOps(int kind);
// The table of a window the language names by id and its kind (as the
// Window clause found it), with the window in *window (null when the id
// names none); null without a table or a window.
const WinKindOps* WinKindOpsOfId(std::int32_t id, int kind, PwlWindow** window);
