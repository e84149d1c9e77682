// The 3D map window's events: painting the scene's picture, turning and
// panning the camera with the mouse, zooming with the zoom tools and the
// wheel, keys, the Info tool's pick, notifications and the window's commands.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/errors.h"
#include "dialogs/events.h"
#include "docwins/view3d.h"
#include "docwins/view3d_vtk.h"
#include "docwins/winpicture.h"
#include "draw/scratchdc.h"
#include "frame/dispatch.h"
#include "frame/hooks.h"
#include "frame/menus.h"
#include "frame/notify.h"
#include "frame/winprint.h"
#include "frame/winreg.h"
#include "frame/winwrap.h"
#include "kestrel/runtext.h"
#include "maptools/infowin.h"
#include "maptools/toolpick.h"
#include "maptools/tools.h"
#include "mapwin/mapexport.h"
#include "mapwin/mapsys.h"
#include "pwlwin/src/pwl_draw.h"
#include "pwlwin/src/pwl_window.h"
#include "raster/rasterbind.h"
#include "raster/rasterrec.h"
#include "res/msgids.h"

namespace {

// Turns the events of a 3D window into operations on its scene and repaints the result. A change
// to the scene goes through the library's op table, then marks the record's picture as out of
// date; the next update event renders it again and blits it. Mouse presses are sorted by the
// current tool into zoom, pick or drag, and a drag runs on through move and release events using
// one shared drag state. Notifications are taken before other events and may close the window,
// after which the record must not be touched.
constexpr int kView3DMenu = 15, kView3DInfoCommand = 1707, kView3DStereoKey = 333;
constexpr int kView3DSelectCommand = 1701, kView3DGrabberCommand = 1702, kView3DZoomInCommand = 1705,
              kView3DZoomOutCommand = 1706;

// One drag serves all 3D windows.
struct View3DDrag {
    bool on = false;
    bool pan = false;
    // The pointer position up to which the drag has been applied, in window pixels. Each step
    // measures from here and then moves it on.
    int x = 0, y = 0;
} gView3DDrag;

// For finished changes: besides the repaint, the rest of the program is told. Drag steps and
// View3DPan call View3DInvalidate alone, so a drag sends one notification, on release.
void Changed(PwlWindow* w, View3DRec* rec) {
    View3DInvalidate(w, rec);
    NotifyWindowChanged(w);
}

// Paints from the cached picture when it is current and of the client size, otherwise renders
// first. When rendering fails nothing is painted and dirty keeps its value, so the next paint
// tries again.
void View3DRedraw(PwlWindow* w, View3DRec* rec) {
    int width = 0, height = 0;
    MapSysClientSize(w, &width, &height);
    // A window with no client area has nothing to render into; the cached picture stays as it was.
    if (width < 1 || height < 1) return;
    // A prism map's table may have changed without a word to the window.
    if (rec->variant == 2) rec->dirty = 1;
    if (rec->dirty || width != rec->shownW || height != rec->shownH) {
        std::vector<std::uint32_t> pixels;
        if (!View3DRenderPixels(w, width, height, &pixels)) return;
        rec->shown = std::move(pixels);
        rec->shownW = width;
        rec->shownH = height;
        rec->dirty = 0;
    }
    MapSysBlitPixels(w, 0, 0, rec->shownW, rec->shownH, rec->shown);
}

// The larger of the scene's x and y extents, heights left out. Bounds of 0..100 by 0..60 give 100,
// and the zoom code then refuses to go closer once the camera is within 10 of its focal point.
double SceneExtent(const Ov3DApi* api, View3DRec* rec) {
    double b[6] = {};
    api->op(rec->scene, kOv3DBounds, b);
    return std::max(b[1] - b[0], b[3] - b[2]);
}

// Zooms by a factor: the parallel scale, or a dolly.
void ZoomBy(const Ov3DApi* api, View3DRec* rec, double factor) {
    // The operation's return value tells whether the projection is parallel, and p[1] receives the
    // scale. A parallel scale is the world height in view, so it is divided: 100 with a factor of
    // 1.333 becomes about 75, which looks larger.
    double p[2] = {};
    if (api->op(rec->scene, kOv3DParallel, p) != 0) {
        double s = p[1] / factor;
        api->op(rec->scene, kOv3DParallelScale, &s);
    } else {
        api->op(rec->scene, kOv3DDolly, &factor);
        // A dolly moves the camera, so the old near and far planes could cut into the scene.
        api->op(rec->scene, kOv3DResetClipping, nullptr);
    }
}

// To be called after a camera move and before the next render, or a prism map would be lit from
// where the camera used to be.
void AfterCameraMove(const Ov3DApi* api, View3DRec* rec) {
    // A prism map's first light follows the camera.
    if (rec->variant == 2) api->op(rec->scene, kOv3DLightAtCamera, nullptr);
}

void View3DDragStep(PwlWindow* w, View3DRec* rec, int x, int y) {
    const Ov3DApi* api = View3DApi();
    if (!api || !rec->scene) return;
    if (gView3DDrag.pan) {
        // The pan takes the size of the last rendered picture, since the offsets are pixels of
        // that picture.
        double v[5] = {static_cast<double>(x - gView3DDrag.x), static_cast<double>(y - gView3DDrag.y), 1,
                       static_cast<double>(rec->shownW), static_cast<double>(rec->shownH)};
        api->op(rec->scene, kOv3DPan, v);
    } else {
        // A quarter of a degree a pixel: dragging 40 pixels to the left gives an azimuth of 10
        // degrees, and 40 pixels down an elevation of 10.
        double a = (gView3DDrag.x - x) * 0.25, e = (y - gView3DDrag.y) * 0.25;
        api->op(rec->scene, kOv3DAzimuth, &a);
        api->op(rec->scene, kOv3DElevation, &e);
        // Elevation turns the camera but leaves its view-up vector alone. Without this, repeated
        // steps would bring the two directions towards parallel, where the view is undefined.
        api->op(rec->scene, kOv3DOrthogonalize, nullptr);
        api->op(rec->scene, kOv3DResetClipping, nullptr);
    }
    AfterCameraMove(api, rec);
    gView3DDrag.x = x;
    gView3DDrag.y = y;
    View3DInvalidate(w, rec);
}

// The zoom tools: a click zooms about the point, which comes to the middle.
void View3DZoomTool(PwlWindow* w, View3DRec* rec, int x, int y, bool in) {
    const Ov3DApi* api = View3DApi();
    if (!api || !rec->scene || rec->busy) return;
    // Holds off another zoom or pan of this window until this one is done; the wheel and View3DPan
    // test the same flag.
    rec->busy = 1;
    double distance = 0;
    api->op(rec->scene, kOv3DDistance, &distance);
    // Too close to zoom in further: the click is dropped altogether, the pan included. Zooming out
    // has no such limit here.
    if (!(in && distance < 0.1 * SceneExtent(api, rec))) {
        // The offset that carries the clicked point to the middle. In an 800 x 600 picture a click
        // at (600, 300) gives (-200, 0). The pan comes before the zoom because the offset is
        // measured at the present scale.
        double v[5] = {rec->shownW / 2.0 - x, rec->shownH / 2.0 - y, 1, static_cast<double>(rec->shownW),
                       static_cast<double>(rec->shownH)};
        api->op(rec->scene, kOv3DPan, v);
        ZoomBy(api, rec, in ? 1.333 : 0.75);
        AfterCameraMove(api, rec);
        Changed(w, rec);
    }
    rec->busy = 0;
}

// The cell of a grid surface under a picked world point: the grid whose
// extent holds the point (edges included), its column and its row from the top.
bool GridCellAt(const View3DRec* rec, const double at[3], const View3DGridLayer** grid, std::int32_t* column,
                std::int32_t* row) {
    for (const View3DGridLayer& g : rec->grids) {
        // The edges are put in order first, so a grid whose west and east or south and north are
        // swapped is still found.
        const double x0 = std::min(g.west, g.east), x1 = std::max(g.west, g.east);
        const double y0 = std::min(g.south, g.north), y1 = std::max(g.south, g.north);
        // Grids without cells or without extent are passed over, which also keeps the divisions
        // below from dividing by zero.
        if (g.columns <= 0 || g.rows <= 0 || !(x1 > x0) || !(y1 > y0)) continue;
        if (!(at[0] >= x0 && at[0] <= x1 && at[1] >= y0 && at[1] <= y1)) continue;
        // With 100 columns over 0..50, x = 25.3 falls in column 50, while x = 50 gives 100 and is
        // brought back to 99 below.
        const double c = std::trunc((at[0] - x0) / (x1 - x0) * g.columns);
        // Rows count downwards from the north edge. With 10 rows over 0..100, y = 95 gives 0.5 and
        // so row 0; y = 0 gives 10, which the clamp turns into 9.
        const double r = std::trunc(g.rows - g.rows * (at[1] - y0) / (y1 - y0));
        // The far edges belong to the last column and row.
        *column = static_cast<std::int32_t>(std::min<double>(c, g.columns - 1));
        *row = static_cast<std::int32_t>(std::clamp<double>(r, 0, g.rows - 1));
        *grid = &g;
        // Where grids overlap, the first in the record's order wins.
        return true;
    }
    return false;
}

// The Info tool on a 3D map: the value of the grid cell under the point, as
// the Info window shows a cell of a grid layer.
void InfoPickCell(PwlWindow* window, View3DRec* rec, int x, int y) {
    const Ov3DApi* api = View3DApi();
    if (!api || !rec->scene) return;
    double at[3] = {};
    const View3DGridLayer* grid = nullptr;
    std::int32_t column = 0, row = 0;
    std::vector<ToolHit> hits;
    // Window rows count from the top and the library's from the bottom: in a picture 600 high, y =
    // 0 becomes 599.
    if (api->pick(rec->scene, x, rec->shownH - 1 - y, at) && GridCellAt(rec, at, &grid, &column, &row)) {
        RasterPartRec* part = RasterPartOf(grid->table);
        RasterImageRec* image = part ? ImageOf(part) : nullptr;
        double value = 0;
        if (image && GridCellValue(image, column, row, &value))
            hits.push_back(ToolHit{0, nullptr, grid->table, kToolHitGridCell, value});
    }
    // An empty hit list is passed on too, when the point misses the grids or the cell gives no
    // value.
    if (InfoWindow()) InfoWinShowHits(window, hits);
}

// The Info tool: the row of the prism under the point in the Info window.
void View3DPick(PwlWindow* window, View3DRec* rec, int x, int y) {
    const Ov3DApi* api = View3DApi();
    if (rec->variant == 1) return InfoPickCell(window, rec, x, y);
    if (!api || !rec->scene || rec->variant != 2 || !rec->prismTable) return;
    std::int32_t row = 0;
    // Unlike the grid pick, a miss leaves the Info window as it is.
    if (!api->pickRow(rec->scene, x, rec->shownH - 1 - y, &row)) return;
    if (InfoWindow()) InfoWinSetRows(rec->prismTable, row, 1, 0);
}

}  // namespace

void View3DWheelZoom(PwlWindow* window, std::int32_t delta) {
    View3DRec* rec = View3DFromWindow(window);
    const Ov3DApi* api = rec && rec->scene ? View3DApi() : nullptr;
    if (!api || rec->busy) return;
    double distance = 0;
    api->op(rec->scene, kOv3DDistance, &distance);
    if (delta > 0) {
        // The same limit as the zoom-in tool, tested before the step.
        if (!(distance > 0.1 * SceneExtent(api, rec))) return;
        ZoomBy(api, rec, 1.1);
    } else {
        // About the inverse of 1.1 (1.1 x 0.91 = 1.001), so a notch in and a notch out nearly
        // cancel. A delta of 0 also comes here.
        ZoomBy(api, rec, 0.91);
    }
    AfterCameraMove(api, rec);
    Changed(window, rec);
}

void View3DPan(PwlWindow* window, void* record, int h, int v) {
    auto* rec = static_cast<View3DRec*>(record);
    const Ov3DApi* api = rec && rec->scene ? View3DApi() : nullptr;
    if (!api || rec->busy) return;
    rec->busy = 1;
    // The offsets are quartered and passed with a divisor of 2, where the drag passes whole pixels
    // and 1: h = 40 is handed over as 10.
    double d[5] = {h / 4.0, v / 4.0, 2, static_cast<double>(rec->shownW), static_cast<double>(rec->shownH)};
    api->op(rec->scene, kOv3DPan, d);
    AfterCameraMove(api, rec);
    View3DInvalidate(window, rec);
    rec->busy = 0;
}

namespace {

void View3DSwapView(PwlWindow* w, View3DRec* rec) {
    const Ov3DApi* api = View3DApi();
    if (!api || !rec->scene) return;
    double now[14];
    // The present camera is read before the saved one overwrites it, and becomes the saved view
    // below. Swapping twice therefore returns to the start.
    View3DCamera(rec, now);
    api->op(rec->scene, kOv3DCameraPosition, rec->savedView);
    api->op(rec->scene, kOv3DCameraFocal, rec->savedView + 3);
    api->op(rec->scene, kOv3DCameraViewUp, rec->savedView + 6);
    // Values 9 to 11, the view-plane normal, are skipped because it follows from the position and
    // focal point; the clipping range starts at 12.
    api->op(rec->scene, kOv3DCameraClip, rec->savedView + 12);
    std::copy(now, now + 14, rec->savedView);
    AfterCameraMove(api, rec);
    Changed(w, rec);
}

void View3DToggleWireframe(PwlWindow* w, View3DRec* rec) {
    const Ov3DApi* api = View3DApi();
    if (!api || !rec->scene) return;
    // The flag lives in the record as well as in the scene, because View3DUpdateMenus restores the
    // menu's check mark from it when the window comes to the front.
    rec->wireframe = rec->wireframe ? 0 : 1;
    double on = rec->wireframe;
    api->op(rec->scene, kOv3DWireframe, &on);
    MenuCheckCommand(2104, rec->wireframe);
    Changed(w, rec);
}

// 3D Window > Reset: the camera back to where it shows the whole scene.
void View3DResetCamera(PwlWindow* w, View3DRec* rec) {
    const Ov3DApi* api = View3DApi();
    if (api && rec->scene) {
        api->op(rec->scene, kOv3DResetCamera, nullptr);
        AfterCameraMove(api, rec);
    }
    Changed(w, rec);
}

// Edit > Copy: the scene's picture at the window's size, as a bitmap.
Flag16 CopyPicture(PwlWindow* w) {
    auto bitmap = static_cast<PwlNobj>(WinRenderToMetafile(w, nullptr, 0, 0, kExportPng));
    if (!bitmap) return 0;
    Flag16 put = 0;
    if (pwl_clip_open(1)) {
        // The clipboard keeps a copy of the picture.
        put = pwl_clip_put(1, nullptr, 0, bitmap) ? 1 : 0;
        pwl_clip_close();
    }
    // The bitmap belongs to this function and is freed whether or not the clipboard took it.
    GdiDeleteObject(bitmap);
    return put;
}

// The tools a 3D window takes: select, grabber, zoom in and out, info; any
// other current tool gives way to the select tool.
void View3DUpdateTools() {
    const std::int32_t current = ToolCommandOf(ToolGetCurrent());
    if (current != 1701 && current != 1702 && current != 1705 && current != 1706 && current != 1707)
        ToolSelect(kView3DSelectCommand);
}

void View3DUpdateMenus(PwlWindow* w, View3DRec* rec) {
    // The menus are shared by all windows, so a window behind must not set them.
    if (w != GetFrontWindow()) return;
    MenuDeferUpdates(1);
    MenuEnableCommand(112, 1);
    MenuEnableCommand(111, 1);
    MenuEnableGroup(2100, 1);
    for (int group : {1900, 700, 800, 1000, 900, 1100, 1600}) MenuEnableGroup(group, 0);
    for (int c : {201, 202, 204, 205, 206, 207, 209, 303}) MenuEnableCommand(c, 0);
    MenuEnableCommand(203, 1);
    MenuCheckCommand(2104, rec->wireframe);
    View3DUpdateTools();
    MenuDeferUpdates(0);
}

// Gives 1 for a command it knows, even if the work itself failed, and 0 to let the default handler
// have it.
Flag16 View3DCommand(PwlWindow* w, View3DRec* rec, int command) {
    switch (command) {
        case 2101:
            View3DResetCamera(w, rec);
            return 1;
        case 203:
            CopyPicture(w);
            return 1;
        case 2104:
            View3DToggleWireframe(w, rec);
            return 1;
        case 2106:
            View3DSwapView(w, rec);
            return 1;
        case 2105:
            // A copy of the window: its own workspace text run again.
            RunStatementText("Run Command WindowInfo(FrontWindow(),15)", 1);
            return 1;
        case 2103:
            CursorBeginWait();
            View3DRefreshTextures(w, rec);
            Changed(w, rec);
            return 1;
        case 112:
            View3DPrint(w, rec);
            return 1;
        default:
            return 0;
    }
}

void View3DNotify(PwlWindow* w, View3DRec* rec, NotifyEvent* n) {
    switch (n->code) {
        case kNotifyTableLeaving:
        case kNotifyQueryChanged:
            // The close frees the record, so neither it nor the window may be used after this
            // line.
            View3DClose(w, rec);
            return;
        case kNotifyMenusRebuilt:
            View3DUpdateMenus(w, rec);
            return;
        case kNotifyTableRenamed:
            View3DSetTitle(w, rec);
            return;
        case kNotifyTableData:
        case kNotifyColumnValues:
        case kNotifyObjectStored:
            // A positive row limits the update to that row's object; 0 stands for no particular
            // row. Grid maps ignore these changes.
            if (rec->variant == 2) PrismUpdate(w, rec, n->row > 0 ? n->row : 0);
            return;
        default:
            return;
    }
}

}  // namespace

void View3DEventHandler(PwlWindow* window, PwlEvent* event, void* record) {
    auto* rec = static_cast<View3DRec*>(record);
    if (!event) return;
    if (NotifyEvent* n = EventNotify(event)) {
        if (rec) View3DNotify(window, rec, n);
        return;
    }
    if (!rec) {
        // Without a record there is no scene to act on, so the default handler takes the event.
        DefaultWindowEventHandler(window, event, record);
        return;
    }
    switch (event->kind) {
        case kPwlEvFocus:
            if (event->focus.active) {
                // The 3D window's own menu stands in the menu bar.
                MenuFrontWindowChanged(kView3DMenu);
                View3DUpdateMenus(window, rec);
            }
            return;
        case kPwlEvSize:
            View3DInvalidate(window, rec);
            return;
        case kPwlEvUpdate:
            View3DRedraw(window, rec);
            return;
        case kPwlEvClose:
            View3DClose(window, rec);
            return;
        case kPwlEvMouseDown: {
            if (event->mouse.button != 0) break;
            const std::int32_t tool = ToolCommandOf(ToolGetCurrent());
            // A press of the select, grabber or zoom tools keeps the view it starts from.
            if (tool != kView3DInfoCommand) View3DSaveView(rec);
            if (tool == kView3DZoomInCommand || tool == kView3DZoomOutCommand) {
                View3DZoomTool(window, rec, event->mouse.h, event->mouse.v, tool == kView3DZoomInCommand);
                return;
            }
            if (tool == kView3DInfoCommand) {
                View3DPick(window, rec, event->mouse.h, event->mouse.v);
                return;
            }
            gView3DDrag.on = true;
            gView3DDrag.pan = tool == kView3DGrabberCommand;
            gView3DDrag.x = event->mouse.h;
            gView3DDrag.y = event->mouse.v;
            pwl_cursor_set(window, 161);
            return;
        }
        case kPwlEvMouseMove:
            if (gView3DDrag.on) View3DDragStep(window, rec, event->mouse.h, event->mouse.v);
            return;
        case kPwlEvMouseUp:
            if (gView3DDrag.on) {
                // The last stretch up to the release point is applied before the drag ends.
                View3DDragStep(window, rec, event->mouse.h, event->mouse.v);
                gView3DDrag.on = false;
                pwl_cursor_set(window, 0);
                NotifyWindowChanged(window);
            }
            return;
        case kPwlEvChar:
            if (event->key.key == 'W' || event->key.key == 'w') {
                View3DToggleWireframe(window, rec);
                return;
            }
            if (event->key.key == kView3DStereoKey && event->key.shift) {
                // Shift+F3: red-blue stereo, for glasses of those colours.
                if (const Ov3DApi* api = rec->scene ? View3DApi() : nullptr) {
                    api->op(rec->scene, kOv3DStereo, nullptr);
                    Changed(window, rec);
                }
                return;
            }
            break;
        case kEvCommand:
            if (View3DCommand(window, rec, EventCommand(event))) return;
            break;
        default:
            break;
    }
    DefaultWindowEventHandler(window, event, record);
}

void View3DReleaseRecord(PwlWindow* window) {
    View3DRec* rec = View3DFromWindow(window);
    if (!rec) return;
    // The window lets go of the record before it is freed, so no pointer to freed memory stays
    // behind. The close then runs without a window.
    MapSysSetKindData(window, nullptr);
    View3DClose(nullptr, rec);
}

void View3DStart() {
    View3DStatementsInstall(1);
    View3DInfoInstall(1);
    View3DKindInstall(1);
}

void View3DStop() {
    // Windows are closed while the kind's operations are still registered; those are taken back
    // last.
    for (PwlWindow* w : MapSysWindowsOfKind(kView3DKind)) View3DClose(w, View3DFromWindow(w));
    View3DStatementsInstall(0);
    View3DInfoInstall(0);
    View3DKindInstall(0);
}
