#pragma once
// What automation calls below it: the program's map windows and the running
// compiled programs. Each table is the program's own, constant; tests that
// drive the automation objects without windows or programs put theirs in
// its place (only with ORV_TEST_HOOKS).
#include <cstddef>
#include <cstdint>

#include "core/types.h"
#include "interchange/hooks.h"

struct InterchangeServices {
    // Posts a menu command, as Run Menu Command does.
    void (*postMenuCommand)(int id);
    // The front window of the program and its kind (1 map); empty: none.
    std::int32_t (*frontWindow)();
    int (*windowKind)(std::int32_t window);

    // A map window: client size (resize gives back the size it really took);
    // centre and zoom in its own coordinates and distance unit; redraw, as
    // an export at the size (0: the window's side) will draw it.
    Flag16 (*mapResize)(std::int32_t window, std::int32_t* width, std::int32_t* height);
    Flag16 (*mapGetView)(std::int32_t window, double* x, double* y, double* zoom, std::int32_t* width,
                         std::int32_t* height);
    Flag16 (*mapCenterAt)(std::int32_t window, double x, double y);
    Flag16 (*mapSetZoom)(std::int32_t window, double zoom);
    Flag16 (*mapRedraw)(std::int32_t window, std::int32_t width, std::int32_t height);
    // Pixel position to window coordinates.
    Flag16 (*mapPixelToCoords)(std::int32_t window, std::int32_t px, std::int32_t py, double* x, double* y);
    // Longitude/latitude to the window's coordinates (project 1) and back (0).
    Flag16 (*mapConvert)(std::int32_t window, int project, double* x, double* y);
    // Writes the window into a file of the export format code, at the size.
    Flag16 (*mapExport)(std::int32_t window, const char* path, int format, std::int32_t width,
                        std::int32_t height, const char* copyright);
    // Searches the window's layers: mode 0 a point, 1 a rectangle, 2 the
    // ellipse inside it. Gives the hits (the array is the caller's to free with
    // delete[]) and their number.
    Flag16 (*mapSearch)(std::int32_t window, int mode, double x1, double y1, double x2, double y2,
                        AutoSearchHit** hits, std::int32_t* count);
    // Lengthens the segment from (x, y) along one axis (0 x, 1 y) until it is
    // `length` long in the window's distance unit; gives the far end.
    Flag16 (*mapAdjustLength)(std::int32_t window, int axis, double x, double y, double length, double* endX,
                              double* endY);
    // Discards the pending edits of the window's cosmetic layer.
    Flag16 (*mapClearCosmetic)(std::int32_t window);
};
const InterchangeServices& InterchangeGetServices();

// The running compiled programs, as automation sees them.
struct AutoAppRunTime {
    void* (*first)();
    void* (*next)(void* app);
    Flag16 (*stillRuns)(void* app);
    const char* (*path)(void* app);
    // Whether a text names the application's file, with or without folder and extension.
    Flag16 (*nameMatches)(void* app, const char* name);
    int (*globalCount)(void* app);
    const char* (*globalName)(void* app, int index);
    int (*globalType)(void* app, int index);
    Flag16 (*globalText)(void* app, int index, char* out, std::size_t size);  // 0 when the width is 0
    Flag16 (*globalSetText)(void* app, int index, const char* text);
    // Runs the handler of `slot` with the text in CommandInfo 1000; the result as text.
    Flag16 (*runHandler)(void* app, int slot, const char* text, char* result, std::size_t size);
    void (*queueDeferred)(void* app, const char* text);
    // Ends the application, its end handler run.
    void (*end)(void* app);
};
const AutoAppRunTime& InterchangeAppRunTime();

#if ORV_TEST_HOOKS
// Null gives the program's own back.
void InterchangeTestSetServices(const InterchangeServices* services);
void InterchangeSetAppRunTime(const AutoAppRunTime* runtime);
#endif
