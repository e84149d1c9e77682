#pragma once
// Window kinds: the number a window's record carries and the language's
// WindowInfo answers. The interpreter names windows by kind as well as the
// frame and the windows above it, so the names live here, with the table of
// each kind's operations that the frame and the interpreter dispatch through.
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

struct PwlWindow;
struct WinPrintKindOps;

// What a window kind does for the frame and the interpreter. The kind's own
// library registers one table at its start (WinKindRegister); an empty entry
// is the behaviour written beside it, and a kind without a table has none of
// these (it is shown and closed by the frame alone).
struct WinKindOps {
    // ---- Events, tools and the status bar ----

    // ---- Layers, coordinate systems, objects and saving ----

    // ---- Printing and export ----
    // The page callbacks of the kind (frame/winprint.h). Empty: the kind cannot be printed.
    const WinPrintKindOps* print;
};

// Registers the kind's table (the table stays the caller's); null takes it back.
void WinKindRegister(int kind, const WinKindOps* ops);
// The kind's table, or null.
const WinKindOps* WinKindGetOps(int kind);
