/*
 * Lets an automation client load a workspace, then move, size, search and export its map. Putting
 * the centre, zoom or image size only stores the value; MapGenUpdateView compares it with what was
 * last applied and pushes the differences through the service hooks. Loading a workspace takes a
 * hold on the front window's map, and the later calls work on that map through Map(). Errors
 * reported on the way are collected with AutoTakeOverErrors, and Invoke turns them into an
 * exception for the client.
 */
#include "interchange/automapgen.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "coordsys/coordsys.h"
#include "coordsys/sessioncs.h"
#include "core/alerts.h"
#include "core/errors.h"
#include "core/strings.h"
#include "interchange/automation.h"
#include "interchange/autotables.h"
#include "interchange/hooks.h"
#include "interchange/selection.h"
#include "interchange/services.h"
#include "kestrel/filerun.h"
#include "kestrel/windows.h"
#include "res/msgids.h"
#include "selection/selection.h"
#include "winkinds/winkind.h"

namespace {

// The case numbers in Member are the row positions here, counted from 0. A property that can be
// read and written takes two rows with the same id, get before put. A new row shifts every case
// after it, and the count in kIOVMapGen must follow.
const AutoMember kMapGenMembers[] = {
    {"Application", 0x60010000, kAutoGet, "", 'o'},
    {"Parent", 0x60010001, kAutoGet, "", 'o'},
    {"SuppressDlgs", 0x60010002, kAutoGet, "", 'b'},
    {"SuppressDlgs", 0x60010002, kAutoPut, "b", 0},
    {"LongLat", 0x60010004, kAutoGet, "", 'b'},
    {"LongLat", 0x60010004, kAutoPut, "b", 0},
    {"Workspace", 0x60010006, kAutoPut, "s", 0},
    {"KSApp", 0x60010007, kAutoPut, "s", 0},
    {"CenterX", 0x60010008, kAutoGet, "", 'd'},
    {"CenterX", 0x60010008, kAutoPut, "d", 0},
    {"CenterY", 0x6001000a, kAutoGet, "", 'd'},
    {"CenterY", 0x6001000a, kAutoPut, "d", 0},
    {"Zoom", 0x6001000c, kAutoGet, "", 'd'},
    {"Zoom", 0x6001000c, kAutoPut, "d", 0},
    {"ImageWidth", 0x6001000e, kAutoGet, "", 'i'},
    {"ImageWidth", 0x6001000e, kAutoPut, "i", 0},
    {"ImageHeight", 0x60010010, kAutoGet, "", 'i'},
    {"ImageHeight", 0x60010010, kAutoPut, "i", 0},
    {"Process", 0x60010012, kAutoGet, "", 'i'},
    {"ZoomCenterMap", 0x60010013, kAutoMethod, "", 0},
    {"RenderMap", 0x60010014, kAutoMethod, "", 0},
    {"ZoomMap", 0x60010015, kAutoMethod, "d", 0},
    {"ClickCenterMap", 0x60010016, kAutoMethod, "ii", 0},
    {"ClickCenterZoomMap", 0x60010017, kAutoMethod, "iid", 0},
    {"MapGenHandler", 0x60010018, kAutoMethod, "s", 0},
    {"ExportMap", 0x60010019, kAutoMethod, "ss", 0},
    {"ClearCosmeticLayer", 0x6001001a, kAutoMethod, "", 0},
    {"SQLUnselectAll", 0x6001001b, kAutoMethod, "", 0},
    {"SearchPoint", 0x6001001c, kAutoMethod, "dd", 'o'},
    {"SearchRect", 0x6001001d, kAutoMethod, "dddd", 'o'},
    {"SearchRadius", 0x6001001e, kAutoMethod, "ddd", 'o'},
    {"SearchRadiusExt", 0x6001001f, kAutoMethod, "dddd", 'o'},
    {"GetTable", 0x60010020, kAutoMethod, "s", 'o'},
    {"ScreenToMap", 0x60010021, kAutoMethod, "ii", 'P'},
    {"RefreshProperties", 0x60010022, kAutoMethod, "", 0},
    {"ExportMapEX", 0x60010023, kAutoMethod, "sss", 0},
};
const AutoInterface kIOVMapGen = {"IOVMapGen", kMapGenMembers, 36};

constexpr int kHandlerMapGen = 12;

struct ExportFormat {
    const char* name;
    int code;
};
// No format may use code 0, because the lookup returns 0 for an unknown name.
const ExportFormat kExportFormats[] = {
    {"JPEG", 54}, {"JP2", 74}, {"TIFF", 48}, {"TIFFCMYK", 73}, {"PNG", 64},
    {"PSD", 65},  {"BMP", 31}, {"WMF", 35},  {"EMF", 72},
};

// The text in the program's character set, copied out of the shared buffer.
std::string OwnCopy(const std::string& text) {
    const char* converted = BstrToAnsi(text);
    return converted ? converted : "";
}

// The bound is fixed here, so `out` must have room for 260 characters.
void CopyPath(char* out, const std::string& text) {
    const char* converted = BstrToAnsi(text);
    StrCopyBounded(out, converted ? converted : "", 260);
}

}  // namespace

// A factor above 1 divides the zoom and one below -1 multiplies it: from 100, factor 2 gives 50
// and factor -2 gives 200. Anything from -1 to 1 leaves the zoom as it is, which is how a click
// that only centres passes 1.0.
double MapGenZoomAfter(double zoom, double factor) {
    if (factor > 1) return zoom / factor;
    if (factor < -1) return zoom * std::fabs(factor);
    return zoom;
}

int MapGenExportFormat(const char* fileType) {
    if (!fileType) return 0;
    for (const ExportFormat& f : kExportFormats)
        if (StrEqualNoCase(f.name, fileType)) return f.code;
    return 0;
}

AutoMapGen::AutoMapGen() = default;

AutoMapGen::~AutoMapGen() {
    MapGenLetGo();
}

// Built afresh for each hook call, so a hook sees the image size as it stands at that moment,
// including one that mapResize has just corrected.
AutoMapRef AutoMapGen::Map() const {
    return AutoMapRef{window, map, imageWidth, imageHeight};
}

// Gives back the hold that mapHold took. Clearing the pointer makes a second call harmless, which
// matters because closing a session, loading a workspace and the destructor all come through here.
void AutoMapGen::MapGenLetGo() {
    const InterchangeServices& hooks = InterchangeGetServices();
    if (map && hooks.mapLetGo) hooks.mapLetGo(map);
    map = nullptr;
}

const AutoInterface& AutoMapGen::Interface() const {
    return kIOVMapGen;
}

// The error record is cleared first, so that an error left from an earlier call isn't charged to
// this one. Members return kAutoOk even after they reported an error; the raised flag is what
// turns that into kAutoException. A status other than kAutoOk from the dispatch goes back
// unchanged.
int AutoMapGen::Invoke(int member, AutoArgs& args, AutoVariant* result, AutoException* exception) {
    AutoErrorFields* errors = AutoMapGenErrors();
    errors->raised = false;
    int status = AutoObject::Invoke(member, args, result, exception);
    if (status != kAutoOk) return status;
    if (errors->raised) {
        if (exception) {
            exception->code = errors->code;
            exception->text = AnsiToBstr(errors->message);
        }
        return kAutoException;
    }
    return kAutoOk;
}

// Returns 1 when a map is held. Otherwise it reports why not, either no window at all or a window
// that gave no map, and returns 0. Callers must then take over the errors themselves.
Flag16 AutoMapGen::MapGenCheckWindow() {
    // The map the workspace's map window showed, whether a window shows it still or not.
    if (map) return 1;
    if (!window) {
        char text[32];
        // The handle shown is a plain 0 because this branch is reached only when `window` is 0.
        std::snprintf(text, sizeof text, "hwnd=%lu", 0ul);
        ReportError(kSevError, kMsgNoSuchWindow, text);
        return 0;
    }
    ReportError(kSevError, kMsgWindowNotMapOrLayout);
    return 0;
}

// Reads the map's real view back into the properties, dropping any centre, zoom or size that was
// put but not applied. The applied centre and zoom are set along with them, so the next unforced
// update finds no change of view to push. The applied size is left alone, so a size that differs
// from it still leads to a resize.
void AutoMapGen::MapGenSyncWindow() {
    const InterchangeServices& hooks = InterchangeGetServices();
    if (!map || !hooks.mapGetView) return;
    double x = 0, y = 0, z = 0;
    std::int32_t w = 0, h = 0;
    if (!hooks.mapGetView(Map(), &x, &y, &z, &w, &h)) return;
    zoom = appliedZoom = z;
    centerWinX = appliedX = x;
    centerWinY = appliedY = y;
    // centerWinX and centerWinY stay in the map's own coordinates; centerX and centerY are what
    // the client sees, in longitude and latitude when longLat is set.
    centerX = x;
    centerY = y;
    if (longLat && hooks.mapConvert) hooks.mapConvert(Map(), 0, &centerX, &centerY);
    imageWidth = w;
    imageHeight = h;
}

// The hold on the map goes back before the session is closed. Zeroing the applied size makes the
// first update after the next load resize the map, unless the requested size is itself 0.
void AutoMapGen::MapGenCloseSession() {
    MapGenLetGo();
    SessionCloseAll(0);
    workspaceLoaded = 0;
    appliedHeight = appliedWidth = 0;
    appliedZoom = 0;
    window = 0;
}

// An empty path closes the session, and the path already loaded, compared without case, does
// nothing. Any other path closes the loaded workspace before the new one runs.
void AutoMapGen::MapGenLoadWorkspace() {
    if (!workspacePath[0]) {
        MapGenCloseSession();
        return;
    }
    if (workspaceLoaded && StrEqualNoCase(loadedWorkspace, workspacePath)) return;
    if (workspaceLoaded) MapGenCloseSession();
    // After a failed run workspaceLoaded is 0, so putting the same path again makes a new attempt
    // instead of being skipped as already loaded.
    if (!RunFileByHeader(workspacePath, 0, nullptr, 0)) {
        workspaceLoaded = 0;
        AutoTakeOverErrors(AutoMapGenErrors());
        return;
    }
    workspaceLoaded = 1;
    const InterchangeServices& hooks = InterchangeGetServices();
    window = hooks.frontWindow ? hooks.frontWindow() : 0;
    // The generator holds the map the front map window shows: it keeps working
    // on it when no window shows it any more.
    MapGenLetGo();
    // Only a window of the map kind yields a map. With another kind, `map` stays null and
    // MapGenCheckWindow reports it when a later member needs the map.
    if (window && hooks.windowKind && hooks.windowKind(window) == kWinKindMap && hooks.mapHold)
        map = hooks.mapHold(window);
    StrCopyBounded(loadedWorkspace, workspacePath, sizeof loadedWorkspace);
    // This comes after the workspace has run, so it replaces whatever coordinate system was
    // current by then.
    CoordSysRec lonLat;
    CSysDefaultLonLat(&lonLat);
    std::uint8_t index = 0;
    if (CoordSysTableIntern(&lonLat, &index)) SetCurrentCoordSysIndex(index);
    MapGenSyncWindow();
}

// Ends the first running application whose path equals appPath, so appPath must name the one to
// end, not the one to start. The loop leaves right after rt.end, so rt.next is never asked to go
// on from an ended application.
void AutoMapGen::MapGenEndApp() {
    const AutoAppRunTime& rt = InterchangeAppRunTime();
    if (appRunning && rt.first && rt.next && rt.path && rt.end) {
        for (void* a = rt.first(); a; a = rt.next(a)) {
            const char* path = rt.path(a);
            if (path && StrEqualNoCase(path, appPath)) {
                rt.end(a);
                break;
            }
        }
    }
    appRunning = 0;
}

// Expects the wanted path already in appPath. The same application still marked as running is left
// alone, another one is ended first, and an empty path only ends the current one.
void AutoMapGen::MapGenStartApp() {
    if (appPath[0]) {
        if (appRunning && StrEqualNoCase(startedApp, appPath)) return;
        if (appRunning) {
            // MapGenEndApp searches by appPath, so the old path is put there for the call and the
            // wanted one restored after it. Going from "a" to "b", appPath reads "b", "a" while
            // ending, then "b" again for the run.
            char wanted[260];
            StrCopyBounded(wanted, appPath, sizeof wanted);
            StrCopyBounded(appPath, startedApp, sizeof appPath);
            MapGenEndApp();
            StrCopyBounded(appPath, wanted, sizeof appPath);
        }
        if (RunFileByHeader(appPath, 0, nullptr, 0)) {
            appRunning = 1;
            StrCopyBounded(startedApp, appPath, sizeof startedApp);
        } else {
            appRunning = 0;
            AutoTakeOverErrors(AutoMapGenErrors());
        }
    } else if (appRunning) {
        // The same loan of appPath as above, after which it is emptied again as the client asked.
        StrCopyBounded(appPath, startedApp, sizeof appPath);
        MapGenEndApp();
        appPath[0] = 0;
    }
}

// Mode 1 applies the stored properties, mode 2 also zooms by `factor`, and mode 3 first centres on
// the image pixel (x, y) and then zooms. `force` pushes size and view even when nothing differs.
// Without a loaded workspace the call does nothing and reports nothing.
void AutoMapGen::MapGenUpdateView(int mode, int force, double factor, std::int32_t x, std::int32_t y) {
    if (!workspaceLoaded) return;
    const InterchangeServices& hooks = InterchangeGetServices();
    if (mode >= 1 && mode <= 3 && MapGenCheckWindow()) {
        bool redraw = false;
        if (imageWidth != appliedWidth || imageHeight != appliedHeight || force) {
            std::int32_t w = imageWidth, h = imageHeight;
            // The hook may change the size it is given; on success the client's width and height
            // take the values it settled on.
            if (hooks.mapResize && hooks.mapResize(Map(), &w, &h)) {
                imageWidth = w;
                imageHeight = h;
            }
            appliedWidth = imageWidth;
            appliedHeight = imageHeight;
            redraw = true;
        }
        // The applied centre is kept in map coordinates, so a centre in longitude and latitude is
        // converted (direction 1) before the two are compared. Direction 0 converts the other way.
        double cx = centerX, cy = centerY;
        if (longLat && hooks.mapConvert) hooks.mapConvert(Map(), 1, &cx, &cy);
        if (cx != appliedX || cy != appliedY || zoom != appliedZoom || force) {
            appliedX = centerWinX = cx;
            appliedY = centerWinY = cy;
            appliedZoom = zoom;
            if (hooks.mapCenterAt) hooks.mapCenterAt(Map(), cx, cy);
            if (hooks.mapSetZoom) hooks.mapSetZoom(Map(), zoom);
            redraw = true;
        }
        // A zoom step draws once, after its own change of zoom.
        if (redraw && mode == 1 && hooks.mapRedraw) hooks.mapRedraw(Map(), imageWidth, imageHeight);
        if (mode == 3) {
            // The pixel is translated only after the pending size, centre and zoom have been
            // pushed, so it refers to the view those properties describe. Starting from the
            // current centre means that without the hook the map stays where it is.
            double px = centerWinX, py = centerWinY;
            if (hooks.mapPixelToCoords) hooks.mapPixelToCoords(Map(), x, y, &px, &py);
            if (hooks.mapCenterAt) hooks.mapCenterAt(Map(), px, py);
            centerWinX = appliedX = px;
            centerWinY = appliedY = py;
            centerX = px;
            centerY = py;
            if (longLat && hooks.mapConvert) hooks.mapConvert(Map(), 0, &centerX, &centerY);
        }
        if (mode == 2 || mode == 3) {
            // Redraws even when the factor leaves the zoom unchanged, since in mode 3 the centre
            // has moved and nothing has been drawn yet.
            zoom = appliedZoom = MapGenZoomAfter(zoom, factor);
            if (hooks.mapSetZoom) hooks.mapSetZoom(Map(), zoom);
            if (hooks.mapRedraw) hooks.mapRedraw(Map(), imageWidth, imageHeight);
        }
    }
    // Runs when the window check failed too, so its report reaches the client.
    AutoTakeOverErrors(AutoMapGenErrors());
}

void AutoMapGen::ExportMap(const char* fileType, const char* fileSpec, const char* copyright) {
    char target[260];
    char type[32];
    StrCopyBounded(target, fileSpec ? fileSpec : "", sizeof target);
    StrCopyBounded(type, fileType ? fileType : "", sizeof type);
    int format = MapGenExportFormat(type);
    // An unknown format is told even when there is no window to export.
    if (!format) {
        ReportError(kSevError, kMsgUnknownTableType, type);
    } else if (MapGenCheckWindow()) {
        const InterchangeServices& hooks = InterchangeGetServices();
        char note[128];
        StrCopyBounded(note, copyright ? copyright : "", sizeof note);
        // A missing hook counts as a failed export, so the client gets an error and not a silent
        // success.
        if (!hooks.mapExport ||
            !hooks.mapExport(Map(), target, format, imageWidth, imageHeight, copyright ? note : nullptr))
            ReportError(kSevError, kMsgUnknownTableType, type);
    }
    AutoTakeOverErrors(AutoMapGenErrors());
}

// shape: 0 point (x, y), 1 rectangle (x1, y1, x2, y2), 2 radius (x, y, r),
// 3 radius through an outer point (x, y, ox, oy).
AutoObject* AutoMapGen::Search(int shape, const double* v) {
    // Each shape is reduced to two points in map coordinates and a mode for mapSearch: 0 for a
    // point, 1 for a rectangle, 2 for the box around a radius. The result carries one reference
    // for the caller; null means that the search could not be done.
    const InterchangeServices& hooks = InterchangeGetServices();
    AutoObject* made = nullptr;
    if (MapGenCheckWindow()) {
        auto project = [&](double* x, double* y) {
            if (longLat && hooks.mapConvert) hooks.mapConvert(Map(), 1, x, y);
        };
        double x1 = v[0], y1 = v[1], x2 = v[0], y2 = v[1];
        int mode = 0;
        bool ok = true;
        if (shape == 0) {
            project(&x1, &y1);
            x2 = x1;
            y2 = y1;
        } else if (shape == 1) {
            x2 = v[2];
            y2 = v[3];
            project(&x1, &y1);
            project(&x2, &y2);
            mode = 1;
        } else if (shape == 2) {
            project(&x1, &y1);
            double cx = x1, cy = y1, ex = cx, ey = cy, fx = cx, fy = cy;
            // The radius is measured separately along x (0) and y (1), because the same length can
            // span different amounts of map units. With centre (10, 20) and end points (13, 20)
            // and (10, 24), the box runs from 7 to 13 and from 16 to 24. If either measurement
            // fails, no search is made.
            ok = hooks.mapAdjustLength && hooks.mapAdjustLength(Map(), 0, cx, cy, v[2], &ex, &ey) &&
                 hooks.mapAdjustLength(Map(), 1, cx, cy, v[2], &fx, &fy);
            double rx = std::fabs(ex - cx), ry = std::fabs(fy - cy);
            x1 = cx - rx;
            x2 = cx + rx;
            y1 = cy - ry;
            y2 = cy + ry;
            mode = 2;
        } else {
            // The larger of the two distances is used for both axes, each keeping its sign, which
            // makes a square around the centre. Centre (0, 0) and outer point (3, -5) give the
            // corners (-5, 5) and (5, -5), so the first corner need not be the smaller one. The
            // square is built in the client's coordinates and projected afterwards.
            double dx = v[2] - v[0], dy = v[3] - v[1];
            if (std::fabs(dx) < std::fabs(dy))
                dx = std::copysign(std::fabs(dy), dx);
            else
                dy = std::copysign(std::fabs(dx), dy);
            x1 = v[0] - dx;
            y1 = v[1] - dy;
            x2 = v[0] + dx;
            y2 = v[1] + dy;
            project(&x1, &y1);
            project(&x2, &y2);
            mode = 2;
        }
        AutoSearchHit* hits = nullptr;
        std::int32_t count = 0;
        if (ok && hooks.mapSearch) ok = hooks.mapSearch(Map(), mode, x1, y1, x2, y2, &hits, &count);
        if (ok) {
            std::vector<AutoSearchHit> list;
            // The hits are copied because the array is freed below. Finding nothing still makes a
            // result object from an empty list, which keeps it apart from a failed search.
            for (std::int32_t i = 0; hits && i < count; ++i) list.push_back(hits[i]);
            made = AutoSearchInfoNew(this, std::move(list));
            if (!made) ReportError(kSevError, kMsgNoMemoryForOperation);
        }
        // The hook's array belongs to this method and must come from new[]. Null is fine here, as
        // when no search was made.
        delete[] hits;
    }
    if (!made) AutoTakeOverErrors(AutoMapGenErrors());
    if (made) made->AddRef();
    return made;
}

int AutoMapGen::Member(int member, AutoArgs& args, AutoVariant* result) {
    const InterchangeServices& hooks = InterchangeGetServices();
    switch (member) {
        case 0:
        case 1: {
            *result = AutoServerObjectValue();
            return kAutoOk;
        }
        case 2:
            *result = AutoVariant::Bool(GetSuppressAlerts() != 0);
            return kAutoOk;
        case 3:
            SetSuppressAlerts(args[0].n ? 1 : 0);
            return kAutoOk;
        case 4:
            *result = AutoVariant::Bool(longLat != 0);
            return kAutoOk;
        case 5:
            // With a map held, the visible centre is worked out again from the map coordinates, so
            // a centre that was put but not yet applied is lost. Without one only the flag
            // changes.
            longLat = args[0].n ? 1 : 0;
            if (map) {
                centerX = centerWinX;
                centerY = centerWinY;
                if (longLat && hooks.mapConvert) hooks.mapConvert(Map(), 0, &centerX, &centerY);
            }
            return kAutoOk;
        case 6:
            CopyPath(workspacePath, args[0].text);
            MapGenLoadWorkspace();
            return kAutoOk;
        case 7:
            CopyPath(appPath, args[0].text);
            MapGenStartApp();
            return kAutoOk;
        case 8:
            *result = AutoVariant::Double(centerX);
            return kAutoOk;
        case 9:
            centerX = args[0].d;
            return kAutoOk;
        case 10:
            *result = AutoVariant::Double(centerY);
            return kAutoOk;
        case 11:
            centerY = args[0].d;
            return kAutoOk;
        case 12:
            *result = AutoVariant::Double(zoom);
            return kAutoOk;
        case 13:
            zoom = args[0].d;
            return kAutoOk;
        case 14:
            *result = AutoVariant::Int32(imageWidth);
            return kAutoOk;
        case 15:
            imageWidth = args[0].n;
            return kAutoOk;
        case 16:
            *result = AutoVariant::Int32(imageHeight);
            return kAutoOk;
        case 17:
            imageHeight = args[0].n;
            return kAutoOk;
        case 18:
            *result = AutoVariant::Int32(static_cast<std::int32_t>(getpid()));
            return kAutoOk;
        case 19:
            // Unforced: the map is redrawn only if the size, centre or zoom differs from what was
            // applied.
            MapGenUpdateView(1, 0, 1.0, 0, 0);
            return kAutoOk;
        case 20:
            // Forced: pushes and redraws even when nothing was changed.
            MapGenUpdateView(1, 1, 1.0, 0, 0);
            return kAutoOk;
        case 21:
            MapGenUpdateView(2, 1, args[0].d, 0, 0);
            return kAutoOk;
        case 22:
            MapGenUpdateView(3, 1, 1.0, args[0].n, args[1].n);
            return kAutoOk;
        case 23:
            MapGenUpdateView(3, 1, args[2].d, args[0].n, args[1].n);
            return kAutoOk;
        case 24: {
            // Runs the handler in the first running application whose path is appPath, and drops
            // the text it writes to `out`. If none matches, nothing runs and no error is raised
            // here.
            const AutoAppRunTime& rt = InterchangeAppRunTime();
            const char* t = BstrToAnsi(args[0].text);
            std::string text = t ? t : "";
            if (rt.first && rt.next && rt.path && rt.runHandler)
                for (void* a = rt.first(); a; a = rt.next(a)) {
                    const char* path = rt.path(a);
                    if (path && StrEqualNoCase(path, appPath)) {
                        char out[512];
                        rt.runHandler(a, kHandlerMapGen, text.c_str(), out, sizeof out);
                        break;
                    }
                }
            AutoTakeOverErrors(AutoMapGenErrors());
            return kAutoOk;
        }
        case 25:
        case 35: {
            // Each text is copied before the next is converted, because the conversions share one
            // buffer.
            std::string type = OwnCopy(args[0].text);
            std::string target = OwnCopy(args[1].text);
            std::string note = member == 35 ? OwnCopy(args[2].text) : std::string();
            ExportMap(type.c_str(), target.c_str(), member == 35 ? note.c_str() : nullptr);
            return kAutoOk;
        }
        case 26:
            // Without a map this quietly does nothing, unlike the members that go through
            // MapGenCheckWindow.
            if (map && hooks.mapClearCosmetic) hooks.mapClearCosmetic(Map());
            return kAutoOk;
        case 27:
            SelectionSetRow(nullptr, 0, -1, 0);
            return kAutoOk;
        case 28:
        case 29:
        case 30:
        case 31: {
            // The search members follow one another in the order of Search's shapes, so member 30
            // becomes shape 2. Values a shape doesn't take stay 0.
            double v[4] = {};
            for (std::size_t i = 0; i < args.size() && i < 4; ++i) v[i] = args[i].d;
            *result = AutoVariant::Object(Search(member - 28, v));
            return kAutoOk;
        }
        case 32: {
            char name[256];
            const char* t = BstrToAnsi(args[0].text);
            StrCopyBounded(name, t ? t : "", sizeof name);
            AutoObject* table = nullptr;
            bool selection = StrEqualNoCase(name, "Selection");
            // The name "Selection" gives a table only while there is a selection; otherwise the
            // client receives a null object and no error.
            if (!selection || SelectionGet()->table) table = AutoTableNew(this, name);
            if (table) table->AddRef();
            *result = AutoVariant::Object(table);
            return kAutoOk;
        }
        case 33: {
            // The result stays unset and the status is still kAutoOk; Invoke makes the exception
            // from the errors taken over here.
            if (!MapGenCheckWindow()) {
                AutoTakeOverErrors(AutoMapGenErrors());
                return kAutoOk;
            }
            double x = 0, y = 0;
            // The pixel is read against the view the map has now, so a centre or zoom that was put
            // but not applied has no effect on the answer.
            if (hooks.mapPixelToCoords) hooks.mapPixelToCoords(Map(), args[0].n, args[1].n, &x, &y);
            if (longLat && hooks.mapConvert) hooks.mapConvert(Map(), 0, &x, &y);
            AutoVariant point;
            point.kind = AutoVariant::kPoint;
            point.d = x;
            point.d2 = y;
            *result = point;
            return kAutoOk;
        }
        case 34:
            MapGenSyncWindow();
            return kAutoOk;
    }
    return kAutoMemberNotFound;
}
