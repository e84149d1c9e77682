#pragma once
// The bridge through which the system runs the standard handler procedures
// of loaded Kestrel programs (selection changed, window closed, ...).
#include "core/types.h"

struct AppRec;

constexpr int kHandlerSlots = 13;
enum : int {
    kHandlerStart = 0,
    kHandlerEnd = 1,
    kHandlerTool = 3,
    kHandlerSelection = 4,
    kHandlerWindowChanged = 5,
    kHandlerWindowClosed = 6,
    kHandlerFrontWindow = 7,
    kHandlerMessage = 8,
    kHandlerAddressMatch = 8,
    kHandlerActivation = 9,
    kHandlerSavePrompt = 10,
};

// Runs the handler of `slot` in every loaded application that has it enabled;
// 1 unless the last handler that ran passed the event on.
Flag16 RunAppHandlers(int slot);
// Whether a loaded application has the handler of `slot` enabled.
Flag16 AnyAppHasHandler(int slot);

Flag16 NotifyAppsSelection(int kind, std::int32_t row);
Flag16 NotifyAppsWindowChange(std::int32_t window, int changeKind);
Flag16 NotifyAppsWindowClose(std::int32_t window);
Flag16 NotifyAppsFrontWindow(std::int32_t window);
Flag16 NotifyAppsActivation(int state);
Flag16 NotifyAppsMessage(const char* text);

// A click of an application's tool (the current tool is a pad button whose
// command a program owns) in a window of kind 1 map, 2 browser or 3 layout.
// For a map or layout, (a, b) are the point's coordinates in the window's
// coordinate system; for a browser the column from 1 and the row. hasPoint 0:
// the window gave no position. 0 for other kinds, else RunToolHandler's result.
Flag16 NotifyAppsToolClick(int windowKind, int shift, int control, int hasPoint, double a, double b,
                           int command);
// Runs the procedure behind the tool's command; 1 unless the handler passed
// the event on (0 also when no application owns the command).
Flag16 RunToolHandler(int command);
