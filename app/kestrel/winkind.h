#pragma once
// Window kinds: the number a window's record carries and the language's
// WindowInfo answers. The interpreter names windows by kind as well as the
// frame and the windows above it, so the names live here.
#include <cstdint>

enum WindowKind : int32_t {
    kWinKindNone = 0,
    kWinKindMap = 1,
    kWinKindBrowser = 2,
    kWinKindLayout = 3,
    kWinKindGraph = 4,
    kWinKindHelp = 5,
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
