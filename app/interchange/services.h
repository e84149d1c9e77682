#pragma once
// What automation calls below it: the program's maps (the contents of map
// windows, shown or held on their own) and the running compiled programs. Each table is the program's own,
// constant; tests that drive the automation objects without windows or programs put theirs in its place (only
// with ORV_TEST_HOOKS).
#include <cstddef>
#include <cstdint>

#include "core/types.h"
#include "interchange/hooks.h"

struct MapContent;

// The map the generator works on: the content it holds (mapHold) and the
// window that showed it (0: none). Once no window shows the content any more,
// its viewport is the generator's image, width x height pixels.
struct AutoMapRef {
    std::int32_t window;
    MapContent* content;
    std::int32_t width, height;
};

struct InterchangeServices {
    // Posts a menu command, as Run Menu Command does.
    void (*postMenuCommand)(int id);
    // The front window of the program and its kind (kWinKindMap ...); empty: none.
    std::int32_t (*frontWindow)();
    int (*windowKind)(std::int32_t window);
    // The content a map window shows, held for the caller until mapLetGo (so
    // that it outlives the window); null for a window that is no map.
    MapContent* (*mapHold)(std::int32_t window);
    void (*mapLetGo)(MapContent* content);

    // The map: client size (resize gives back the size it really took);
    // centre and zoom in its own coordinates and distance unit; redraw, as
    // an export at the size (0: the window's side) will draw it.
    Flag16 (*mapResize)(const AutoMapRef& map, std::int32_t* width, std::int32_t* height);
    Flag16 (*mapGetView)(const AutoMapRef& map, double* x, double* y, double* zoom, std::int32_t* width,
                         std::int32_t* height);
    Flag16 (*mapCenterAt)(const AutoMapRef& map, double x, double y);
    Flag16 (*mapSetZoom)(const AutoMapRef& map, double zoom);
    Flag16 (*mapRedraw)(const AutoMapRef& map, std::int32_t width, std::int32_t height);
    // Pixel position to the map's coordinates.
    Flag16 (*mapPixelToCoords)(const AutoMapRef& map, std::int32_t px, std::int32_t py, double* x, double* y);
    // Longitude/latitude to the map's coordinates (project 1) and back (0).
    Flag16 (*mapConvert)(const AutoMapRef& map, int project, double* x, double* y);
    // Writes the map into a file of the export format code, at the size.
    Flag16 (*mapExport)(const AutoMapRef& map, const char* path, int format, std::int32_t width,
                        std::int32_t height, const char* copyright);
    // Searches the map's layers: mode 0 a point, 1 a rectangle, 2 the
    // ellipse inside it. Gives the hits (the array is the caller's to free with
    // delete[]) and their number.
    Flag16 (*mapSearch)(const AutoMapRef& map, int mode, double x1, double y1, double x2, double y2,
                        AutoSearchHit** hits, std::int32_t* count);
    // Lengthens the segment from (x, y) along one axis (0 x, 1 y) until it is
    // `length` long in the map's distance unit; gives the far end.
    Flag16 (*mapAdjustLength)(const AutoMapRef& map, int axis, double x, double y, double length,
                              double* endX, double* endY);
    // Discards the pending edits of the map's cosmetic layer.
    Flag16 (*mapClearCosmetic)(const AutoMapRef& map);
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
