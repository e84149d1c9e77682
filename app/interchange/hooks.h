#pragma once
// The services automation reaches in subsystems that are not built yet (the
// frame's visibility and menu commands, the map window, its export and its
// searches, the compiled-program run time). A hook left empty answers as a
// program without those windows would: no map window, no running
// applications, the frame hidden.
#include <cstdint>

#include "core/types.h"

struct TableRec;
struct CoordSysRec;

// One item of a menu record: flag 0x40 marks a sub-menu (its id names the menu).
struct AutoMenuItem {
    std::uint16_t flags;
    std::int32_t id;
    std::int32_t nativeId;
    std::int16_t value;
    const char* text;
};
constexpr std::uint16_t kMenuItemSubMenu = 0x40;

// One hit of a map search: the row, its table and the table's alias.
struct AutoSearchHit {
    std::int32_t rowId;
    TableRec* table;
    char alias[32];
};

struct InterchangeHooks {
    // The frame: whether it is visible (empty: hidden); show or hide it with
    // its floating windows (empty: nothing); post a menu command (empty: none).
    Flag16 (*frameVisible)();
    void (*frameShow)(int show);
    void (*postMenuCommand)(int id);
    // The front window of the program and its kind (1 map); empty: none.
    std::int32_t (*frontWindow)();
    int (*windowKind)(std::int32_t window);

    // A map window: client size (resize gives back the size it really took);
    // centre and zoom in its own coordinates and distance unit; redraw.
    Flag16 (*mapResize)(std::int32_t window, std::int32_t* width, std::int32_t* height);
    Flag16 (*mapGetView)(std::int32_t window, double* x, double* y, double* zoom, std::int32_t* width,
                         std::int32_t* height);
    Flag16 (*mapCenterAt)(std::int32_t window, double x, double y);
    Flag16 (*mapSetZoom)(std::int32_t window, double zoom);
    Flag16 (*mapRedraw)(std::int32_t window);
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

    // Menu records of the frame: the items of a menu in order, and the menu
    // record a sub-menu item's id names (empty: no menus).
    int (*menuItemCount)(const void* menu);
    Flag16 (*menuItem)(const void* menu, int index, AutoMenuItem* item);
    const void* (*menuFind)(std::int32_t id);

    // The projection chooser on a system (withBounds: the bounds may be
    // edited), with the dialog's title (null: the default); 1 when the user
    // chose one. Empty: no chooser (the dialogs that offer one disable it).
    Flag16 (*chooseCoordSys)(CoordSysRec* rec, int withBounds, const char* title);
};
void InterchangeSetHooks(const InterchangeHooks* hooks);
const InterchangeHooks& InterchangeGetHooks();

// The running compiled programs, as automation sees them (the program run
// time fills this; empty: no application runs).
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
void InterchangeSetAppRunTime(const AutoAppRunTime* runtime);
const AutoAppRunTime& InterchangeAppRunTime();
// Points the automation objects at the interpreter's loaded applications.
void InterchangeUseProgramRunTime();

void InterchangeStart();
void InterchangeStop();
