#pragma once
// The one application event handler: every event of every window, the frame
// included, comes here; it normalises the event, turns menu choices into
// commands, drops greyed commands, lets loaded Kestrel programs see the event
// first and calls the handler of the window's kind.
#include <cstdint>

#include "core/types.h"
#include "dialogs/events.h"
#include "geometry/styles.h"

struct PwlWindow;
struct PwlEvent;
struct WinKindOps;

// The payload of a style change (102): a font and the mask of the current
// style parts it changes (0: the window applies it to itself only).
struct StyleChangePayload {
    FontStyle font;
    std::uint32_t mask;
};

// Handlers of events: (window, event, the kind's own record). A window
// kind's own handler is the `handler` of its table (winkinds/winkind.h).
using FrameKindHandler = void (*)(PwlWindow* window, PwlEvent* event, void* record);
// The table of operations of a window's kind, or null (no window, or a kind
// without one).
const WinKindOps* FrameWindowKindOps(PwlWindow* window);
// The handler of the frame, of windows the registry does not know and of kinds
// without a handler; null restores the frame's own (commands to the command
// handler, nothing else).
void FrameSetDefaultHandler(FrameKindHandler handler);
void DefaultWindowEventHandler(PwlWindow* window, PwlEvent* event, void* record);

// What commands that no window kind handled run; null: the frame's own few
// (exit, the window commands).
using FrameCommandHandler = void (*)(PwlWindow* window, int32_t command);
void FrameSetCommandHandler(FrameCommandHandler handler);

// The application event handler the layer calls (and the rest of the program,
// for notifications and commands). Always 0.
int32_t DispatchWindowEvent(PwlWindow* window, PwlEvent* event);
// DispatchWindowEvent as the window layer takes a handler (the name alone is
// ambiguous where the interpreter's window stand-ins are visible too).
inline void* DispatchWindowEventHandler() {
    return reinterpret_cast<void*>(static_cast<int32_t (*)(PwlWindow*, PwlEvent*)>(&DispatchWindowEvent));
}
void FrameEventHook(PwlWindow* window, PwlEvent* event);

// Paint events are not handled while a progress task runs or a window prints.
void FrameSetPaintSuppressed(Flag16 suppressed);
Flag16 FramePaintSuppressed();
int FramePaintNesting();
// How many window events are being dispatched (nested dispatches count each).
int FrameDispatchDepth();

// The screen metrics every drawing and export reads.
struct ScreenMetrics {
    int16_t savedWidth, savedHeight, savedPpiX, savedPpiY;
    int16_t width, height, ppiX, ppiY;
    int16_t width2, height2;
    int16_t frameTop, frameLeft, frameBottom, frameRight;
    int16_t decorationV, decorationH;
};
ScreenMetrics* FrameScreenMetrics();
void ScreenMetricsInit();
// With apply and both sizes (inches) given, the resolutions become the
// screen's pixels over those sizes, rounded; otherwise, or when a result is
// 0, the sizes and resolutions go back to the screen's own.
void ScreenResolutionSet(int apply, double heightInches, double widthInches);
// The screen size stored in the preferences (section 0), in force.
void ScreenResolutionFromPrefs();
