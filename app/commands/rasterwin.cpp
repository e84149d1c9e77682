// The raster image window: the picture drawn through the raster engine at
// 2^z window pixels a picture pixel, the control points as crosses with their
// names, their list with each point's distance from the fit, and the point
// dialog that a click on the picture, New Point, Edit and a map pick open.
#include "commands/rasterwin.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "commands/dlgvalues.h"
#include "commands/pickers.h"
#include "commands/projchooser.h"
#include "coordsys/coordsys.h"
#include "coordsys/prjlist.h"
#include "coordsys/units.h"
#include "core/boxes.h"
#include "core/errors.h"
#include "core/messages.h"
#include "core/strings.h"
#include "dialogs/dlgdef.h"
#include "dialogs/dlgrun.h"
#include "draw/draw.h"
#include "frame/help.h"
#include "frame/menus.h"
#include "frame/winhelpers.h"
#include "geometry/styles.h"
#include "mapwin/hooks.h"
#include "mapwin/mapstatus.h"
#include "mapwin/mapuisys.h"
#include "mapwin/rasterlayer.h"
#include "pwlwin/src/pwl_ctl.h"
#include "pwlwin/src/pwl_draw.h"
#include "pwlwin/src/pwl_res.h"
#include "pwlwin/src/pwl_sysmetrics.h"
#include "pwlwin/src/pwl_window.h"
#include "raster/hooks.h"
#include "raster/rasterbind.h"
#include "raster/rasterrec.h"
#include "raster/rastertable.h"
#include "res/msgids.h"
#include "tables/predicates.h"
#include "tables/tabledriver.h"
#include "tables/tablerec.h"
#include "winkinds/winkind.h"

namespace {

// Lets the user tie pixels of a picture to map positions and fits a registration to the pairs.
// RasterWindowOpen copies the definition's points into one RasterWinRec, reached through
// gRasterWin and the window's data; clicks, buttons and map picks edit that copy, and CloseWindow
// writes it back on OK and then calls the opener's done function. Each point holds a pixel, a
// world position and the shown form of that position, which must be brought into step after a
// change of either. After a change of zoom, origin or size the view is clamped before it is drawn
// and before the bars are set.
constexpr int kRasterWinHelp = 6370, kRasterPointHelp = 6360;
enum : int {
    kRwAccept = 4,
    kRwCancel = 5,
    kRwZoomIn = 6,
    kRwZoomOut = 7,
    kRwEdit = 8,
    kRwUnits = 9,
    kRwProjection = 10,
    kRwDelete = 11,
    kRwGoTo = 12,
    kRwList = 13,
    kRwStatus = 18,
    kRwNew = 19,
    kRwHelp = 20,
    kRwPick = 21,
    kRwHeading = 22,
    kRwHBar = 30,
    kRwVBar = 31,
};
// Powers of two: the view goes from 1/32 of the picture's size up to 32 times.
constexpr int kRwZoomMin = -5, kRwZoomMax = 5;
constexpr int kRwPickCommand = 1730, kRwPickTool = 24, kRwChooseDialog = 6410, kRwUnitsDialog = 6350;
constexpr int kRwPictureCursor = 138;       // the cross-hair of the resource library
constexpr std::int32_t kRwBarRange = 1000;  // a bar's positions, whatever the picture's size
constexpr int kRwMargin = 25;               // window pixels the view may pass the picture's right and bottom
constexpr int kRwControlsLeft = 300;        // dialog units: the controls' column, the picture left of it
constexpr std::uint32_t kRwBackground = 0xC0C0C0, kRwCrossOuter = 0xFFFFFF, kRwCrossInner = 0xFF0000;

using DoneFn = void (*)(Flag16, void*);

// Made by RasterWindowOpen and deleted by CloseWindow. The image and the definition belong to the
// opener and are not freed here; the definition is written when the user accepts.
struct RasterWinRec {
    PwlWindow* window = nullptr;
    RasterImageRec* image = nullptr;
    RasterDefRec* def = nullptr;
    DoneFn done = nullptr;
    void* data = nullptr;
    std::int32_t width = 0, height = 0;
    std::int32_t left = 0, top = 0;  // the view origin in picture pixels
    int zoom = 0;
    // The left and top edges are inside, the right and bottom ones outside. LayOut keeps it at
    // least one pixel wide and high.
    PwlRect area{};  // the picture's part of the window, in window pixels
    RasterDisplayRec display{};
    // In the order of the list's rows, so a row number is also the index here; FillList must
    // follow each change.
    std::vector<RasterControlPoint> points;
    CoordSysRec coordSys{};
    // True shows and takes map positions in degrees, false in the coordinate system's own unit.
    bool degrees = true;
    std::string title;
    // A press on the picture, placed when the button goes up.
    bool pressed = false;
    // Where the button went down. The point is placed there, even if the pointer has moved by the
    // time the button goes up.
    int pressH = 0, pressV = 0;
    bool overPicture = false;  // the pointer is the cross-hair there
};

// The one open window, null when there is none. The dialogs compare their own pointer with it
// before they use the record, since the window may have gone in the meantime.
RasterWinRec* gRasterWin = nullptr;

// One run of the point dialog: the point is stored when OK is pressed, so a
// click queued while a dialog ends never sees a half-made point.
struct PointEditRec {
    RasterWinRec* win = nullptr;
    RasterControlPoint point{};
    int row = -1;  // the point replaced, -1 for a new one
    // Fills the pixel fields and puts the first focus on the map position; otherwise the dialog
    // starts in the pixel fields.
    bool pixelKnown = false;
    bool mapKnown = false;  // an existing point's, or one picked in a map
    // The map position as the fields first showed it: left alone, the
    // position keeps its every digit (a snapped node's exact coordinates).
    std::string shownX, shownY;
    bool accepted = false;
};

void StorePoint(RasterWinRec* r, int row, const RasterControlPoint& point);

// Window pixels for each picture pixel: zoom -2 gives 0.25, zoom 3 gives 8.
double ZoomScale(int z) {
    return std::ldexp(1.0, z);
}

// The margin is fixed in the window, so its size in picture pixels depends on the zoom: 100 at
// zoom -2, and at zoom 5 the 25/32 would cut to 0 and is raised to 1.
std::int32_t MarginPixels(const RasterWinRec& r) {
    return std::max<std::int32_t>(1, static_cast<std::int32_t>(kRwMargin / ZoomScale(r.zoom)));
}

// Picture pixels seen across the area.
std::int32_t VisibleWidth(const RasterWinRec& r) {
    // Cut to whole pixels: an area 400 wide shows 1600 at zoom -2 and 50 at zoom 3.
    return static_cast<std::int32_t>((r.area.right - r.area.left) / ZoomScale(r.zoom));
}
std::int32_t VisibleHeight(const RasterWinRec& r) {
    return static_cast<std::int32_t>((r.area.bottom - r.area.top) / ZoomScale(r.zoom));
}

// Keeps the view origin in range. A picture 1000 wide with 400 visible at zoom 0 lets left run
// from 0 to 625, the margin of 25 included. When everything fits, the upper limit is raised to 0,
// which holds the origin at the corner and gives std::clamp the ordered limits it needs.
void ClampView(RasterWinRec* r) {
    const std::int32_t maxLeft = std::max(0, r->width + MarginPixels(*r) - VisibleWidth(*r));
    const std::int32_t maxTop = std::max(0, r->height + MarginPixels(*r) - VisibleHeight(*r));
    r->left = std::clamp(r->left, 0, maxLeft);
    r->top = std::clamp(r->top, 0, maxTop);
}

bool InArea(const RasterWinRec& r, int h, int v) {
    return h >= r.area.left && h < r.area.right && v >= r.area.top && v < r.area.bottom;
}

// A window point's picture pixel.
void PixelOf(const RasterWinRec& r, int h, int v, std::int32_t* x, std::int32_t* y) {
    // Rounds down, so each window pixel inside a magnified picture pixel gives that same pixel: at
    // zoom 2 with left 10, a point 7 in from the edge gives 10 + 1 = 11.
    const double s = ZoomScale(r.zoom);
    *x = r.left + static_cast<std::int32_t>(std::floor((h - r.area.left) / s));
    *y = r.top + static_cast<std::int32_t>(std::floor((v - r.area.top) / s));
}

// A picture pixel's window point.
PwlPoint WindowOf(const RasterWinRec& r, double x, double y) {
    // Gives the upper left corner of the pixel as it is drawn. The result is 16 bits wide and
    // takes the vertical value first, so DrawWindow drops points outside the view before it asks.
    const double s = ZoomScale(r.zoom);
    return PwlPoint{static_cast<std::int16_t>(std::lround(r.area.top + (y - r.top) * s)),
                    static_cast<std::int16_t>(std::lround(r.area.left + (x - r.left) * s))};
}

// Type 0 is the non-earth system, which has no longitude and latitude and so cannot be shown in
// degrees.
bool EarthSystem(const CoordSysRec& cs) {
    return CSysGetType(&cs) != 0;
}

int DisplayUnit(const RasterWinRec& r) {
    return r.degrees ? static_cast<int>(kUnitDegree) : CSysGetUnits(&r.coordSys);
}

std::string UnitText(int unit) {
    const char* n = UnitLongName(unit);
    // A unit without a long name is shown by its short one.
    return n ? n : UnitShortNameText(unit);
}

// A shown position from the world one and back, by the display unit.
void ShownFromWorld(const RasterWinRec& r, RasterControlPoint* p) {
    DPoint world{p->worldX, p->worldY}, shown = world;
    // In the system's own unit the shown numbers are the world numbers themselves; just degrees
    // need the conversion, which takes the target first.
    if (r.degrees) PointConvertUnits(&shown, kUnitDegree, &world, CSysGetUnits(&r.coordSys), &r.coordSys);
    p->displayX = shown.x;
    p->displayY = shown.y;
}
void WorldFromShown(const RasterWinRec& r, RasterControlPoint* p) {
    DPoint shown{p->displayX, p->displayY}, world = shown;
    // The reverse of ShownFromWorld. Going there and back can alter the last digits, so the point
    // dialog calls it just when a position was really typed.
    if (r.degrees) PointConvertUnits(&world, CSysGetUnits(&r.coordSys), &shown, kUnitDegree, &r.coordSys);
    p->worldX = world.x;
    p->worldY = world.y;
}

std::string NumberText(double v, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, v);
    return text;
}

// The fit of the points as a definition fits them, for the residuals.
bool FitOfPoints(const RasterWinRec& r, RasterDefRec* fitted) {
    *fitted = RasterDefRec{};
    // The points are fitted in a scratch definition, and the window's real one stays as it is. The
    // caller has to free the scratch one whatever the result, as FillList and CloseWindow do.
    fitted->coordSys = r.coordSys;
    if (!RasterDefSetPoints(fitted, r.points.data(), static_cast<int>(r.points.size()))) return false;
    return RasterDefFit(fitted) != 0;
}

// How far a point's map position lies from where the fit puts its pixel, in the display unit.
double Residual(const RasterWinRec& r, const RasterDefRec& fitted, const RasterControlPoint& p) {
    // The first three coefficients give x, the next three y. With 2, 0, 100 and 0, -2, 500, pixel
    // (10, 20) lands on (120, 460); a point entered at (123, 456) is then 3 and 4 away, a residual
    // of 5 when the system's own unit is shown.
    const double* a = fitted.registration;
    RasterControlPoint at = p;
    at.worldX = a[0] * p.imageX + a[1] * p.imageY + a[2];
    at.worldY = a[3] * p.imageX + a[4] * p.imageY + a[5];
    // The fitted position is turned into the display unit before the distance is taken, as the
    // point's shown position is in that unit already.
    ShownFromWorld(r, &at);
    return std::hypot(at.displayX - p.displayX, at.displayY - p.displayY);
}

int SelectedPoint(const RasterWinRec& r) {
    PwlWindow* list = pwl_ctl_get(r.window, kRwList);
    const int row = list ? pwl_list_first_selected(list) : -1;
    // A row outside the points counts as no selection, so a result of 0 or more can be used as an
    // index directly.
    return row >= 0 && row < static_cast<int>(r.points.size()) ? row : -1;
}

// A control that does not exist yet is passed over.
void Enable(PwlWindow* w, int id, bool on) {
    if (PwlWindow* c = pwl_ctl_get(w, id)) pwl_win_enable(c, on ? 1 : 0);
}

// Brings the buttons and the hint into line with the list: with a point chosen the next click on
// the picture moves it, without one the click places a new point. Has to run whenever the
// selection may have changed.
void SelectionChanged(RasterWinRec* r) {
    const bool chosen = SelectedPoint(*r) >= 0;
    for (int id : {kRwEdit, kRwDelete, kRwGoTo}) Enable(r->window, id, chosen);
    DlgSetItemText(r->window, kRwStatus,
                   LoadResString(chosen ? kStrRasterClickToMove : kStrRasterClickToPlace));
}

void ZoomStates(RasterWinRec* r) {
    Enable(r->window, kRwZoomIn, r->zoom < kRwZoomMax);
    Enable(r->window, kRwZoomOut, r->zoom > kRwZoomMin);
}

// Builds the rows afresh, all of them, because the fit depends on every point and moving one
// changes the residuals of the others. keep is the row to select afterwards, -1 for none.
void FillList(RasterWinRec* r, int keep) {
    PwlWindow* list = pwl_ctl_get(r->window, kRwList);
    if (!list) return;
    RasterDefRec fitted{};
    const bool fit = FitOfPoints(*r, &fitted);
    // Degrees get six decimals, other units two; the point dialog uses the same numbers.
    const int decimals = r->degrees ? 6 : 2;
    // Held back while the rows are replaced; the matching resume has to follow on every way out.
    pwl_list_suspend(list);
    pwl_list_clear(list);
    for (const RasterControlPoint& p : r->points) {
        std::string row = std::string(p.name) + "\t" + NumberText(p.displayX, decimals) + "\t" +
                          NumberText(p.displayY, decimals) + "\t";
        // Without a fit, as with too few points, the last column holds a fixed text in place of a
        // number.
        row += fit ? NumberText(Residual(*r, fitted, p), decimals) : LoadResString(kStrRasterNoResidual);
        pwl_list_insert(list, -1, row.c_str());
    }
    pwl_list_resume(list);
    RasterDefFree(&fitted);
    const int n = static_cast<int>(r->points.size());
    // A row past the end falls back to the last one: row 4 of 4 points becomes row 3. With no
    // points this gives -1, and nothing is selected.
    if (keep >= n) keep = n - 1;
    if (keep >= 0) pwl_list_select(list, keep, 1);
    const std::string unit = UnitText(DisplayUnit(*r));
    DlgSetItemText(r->window, kRwHeading,
                   MessageFill(LoadResString(kStrRasterListHeading), {unit.c_str()}).c_str());
    // Comes last because it reads the selection made above.
    SelectionChanged(r);
}

// Marks the picture's area alone, so the controls beside it are not drawn again.
void Repaint(RasterWinRec* r) {
    PwlRect all = r->area;
    pwl_win_invalidate_rect(r->window, &all);
}

// The picture plus the margin the view may pass it by, along one axis.
std::int32_t ScrollExtent(const RasterWinRec& r, bool vertical) {
    return (vertical ? r.height : r.width) + MarginPixels(r);
}

// The bars show the view origin as a share of the picture and its margin.
void SetBars(RasterWinRec* r) {
    for (const bool vertical : {false, true}) {
        PwlWindow* bar = pwl_ctl_get(r->window, vertical ? kRwVBar : kRwHBar);
        if (!bar) continue;
        // Computed in 64 bits, as a large picture's origin times 1000 can pass the 32-bit range.
        // The lower limit of 1 keeps the divisions below from dividing by zero.
        const std::int64_t extent = std::max<std::int32_t>(1, ScrollExtent(*r, vertical));
        const std::int64_t origin = vertical ? r->top : r->left;
        const std::int64_t visible =
            std::clamp<std::int64_t>(vertical ? VisibleHeight(*r) : VisibleWidth(*r), 0, extent);
        pwl_scroll_set_range(bar, 2, 0, kRwBarRange);
        // With a width of 2000 and a margin of 25 the extent is 2025: 405 visible pixels make a
        // thumb of 200, and an origin of 810 puts it at position 400.
        pwl_scroll_set_proportion(bar, 2, static_cast<std::int32_t>(visible * kRwBarRange / extent));
        pwl_scroll_set_pos(bar, 2, static_cast<std::int32_t>(origin * kRwBarRange / extent));
    }
}

// A bar's step: a tenth of the view a line, the view less a tenth a page,
// the thumb's share of the picture and margin.
void Scroll(RasterWinRec* r, bool vertical, int code, int thumb) {
    const std::int32_t visible = vertical ? VisibleHeight(*r) : VisibleWidth(*r);
    // With 400 pixels visible a line is 40 and a page 360, so a tenth of the old view stays in
    // sight. The lower limit of 1 keeps a tiny view moving.
    const std::int32_t line = std::max(1, visible / 10), page = std::max(1, visible - visible / 10);
    // A reference into the record: ClampView's correction shows up in origin, and the comparison
    // below sees the place really reached.
    std::int32_t& origin = vertical ? r->top : r->left;
    const std::int32_t before = origin;
    switch (code) {
        case 1:
            origin -= line;
            break;
        case 2:
            origin += line;
            break;
        case 3:
            origin -= page;
            break;
        case 4:
            origin += page;
            break;
        case 5:
        case 6:
            // The reverse of SetBars: position 400 of an extent of 2025 gives pixel 810. The
            // product is taken in 64 bits before the division.
            origin = static_cast<std::int32_t>(static_cast<std::int64_t>(std::clamp(thumb, 0, kRwBarRange)) *
                                               ScrollExtent(*r, vertical) / kRwBarRange);
            break;
        default:
            return;
    }
    ClampView(r);
    // A step against the end changes nothing and draws nothing. The bars are still set, which puts
    // a thumb dragged too far back in place.
    if (origin != before) Repaint(r);
    SetBars(r);
}

void DrawCross(PwlWindow* w, PwlPoint at, int half, std::uint32_t colour, int width) {
    // Two lines through the point, each reaching half to either side, in a pen of the given width
    // and colour.
    DrawSetPenValues(w, width, 2, colour);
    DrawMoveTo(w, PwlPoint{at.v, static_cast<std::int16_t>(at.h - half)});
    DrawLineTo(w, PwlPoint{at.v, static_cast<std::int16_t>(at.h + half)});
    DrawMoveTo(w, PwlPoint{static_cast<std::int16_t>(at.v - half), at.h});
    DrawLineTo(w, PwlPoint{static_cast<std::int16_t>(at.v + half), at.h});
}

void DrawWindow(RasterWinRec* r) {
    PwlWindow* w = r ? r->window : nullptr;
    DrawSetPenValues(w, 1, 2, kRwBackground);
    BrushStyle back{2, kRwBackground, kRwBackground, 0};
    DrawSetBrush(w, &back);
    PwlRect area = r->area;
    // The whole area is filled before the picture goes on, so the part beyond the picture's edge
    // does not keep old content.
    DrawRectangle(w, &area);
    const double s = ZoomScale(r->zoom);
    // The right and bottom edges of what is shown, in picture pixels, held to the picture: with
    // width 1000, left 700 and 400 visible, x2 is 1000 and at zoom 0 the target is 300 wide.
    const double x2 = std::min<double>(r->width, r->left + VisibleWidth(*r));
    const double y2 = std::min<double>(r->height, r->top + VisibleHeight(*r));
    // When the view lies wholly in the margin there is no picture to draw, and an empty or
    // reversed rectangle must not reach the engine.
    if (x2 > r->left && y2 > r->top && r->image) {
        const OvPixelRect source{static_cast<double>(r->left), static_cast<double>(r->top), x2, y2};
        // The target is computed from the clipped source, so both keep the same scale and the last
        // columns are not stretched over the margin.
        const OvIntRect dest{r->area.left, r->area.top,
                             r->area.left + static_cast<std::int32_t>((x2 - r->left) * s),
                             r->area.top + static_cast<std::int32_t>((y2 - r->top) * s)};
        const RasterDisplayRec& d = r->display;
        RasterDrawImage(r->image, &source, w, nullptr, &dest, 0, ColourRgbSwap(d.transparentColour),
                        d.greyScale, d.contrast, d.brightness, d.alpha);
    }
    for (const RasterControlPoint& p : r->points) {
        // Done in picture pixels and before WindowOf, whose 16-bit result could not hold a point
        // far outside the view.
        if (p.imageX < r->left || p.imageY < r->top || p.imageX > x2 || p.imageY > y2) continue;
        const PwlPoint at = WindowOf(*r, p.imageX, p.imageY);
        // A point on the right or bottom edge passes the test above but can land just outside the
        // area, over the bar.
        if (!InArea(*r, at.h, at.v)) continue;
        // The thin cross lies on a wider white one, which sets it off from a dark picture.
        DrawCross(w, at, 6, kRwCrossOuter, 3);
        DrawCross(w, at, 5, kRwCrossInner, 1);
        pwl_draw_text(w, at.h + 4, at.v + 7 + 10, p.name, static_cast<std::int32_t>(std::strlen(p.name)));
    }
}

// ---- the point dialog --------------------------------------------------------

std::int32_t PointDialogProc(PwlWindow* w, PwlEvent* e) {
    auto* edit = reinterpret_cast<PointEditRec*>(pwl_win_get_data(w));
    RasterWinRec* r = edit ? edit->win : nullptr;
    // Compared before anything in the record is read: the raster window may have closed while this
    // dialog was up, and its record would then be gone.
    if (!r || r != gRasterWin) return 1;
    RasterControlPoint& p = edit->point;
    const int decimals = r->degrees ? 6 : 2;
    if (e->kind == kPwlEvCreate) {
        DlgCenter(w);
        // The same 31 characters that are taken from the field on OK.
        DlgLimitText(w, 4, 31);
        DlgSetItemText(w, 4, p.name);
        if (edit->pixelKnown) {
            DlgSetItemText(w, 7, std::to_string(p.imageX).c_str());
            DlgSetItemText(w, 8, std::to_string(p.imageY).c_str());
        }
        // A new point that comes from a click has no map position yet, so its fields stay empty
        // and have to be filled before OK is accepted.
        if (edit->row >= 0 || edit->mapKnown) {
            edit->shownX = NumberText(p.displayX, decimals);
            edit->shownY = NumberText(p.displayY, decimals);
            DlgSetItemText(w, 5, edit->shownX.c_str());
            DlgSetItemText(w, 6, edit->shownY.c_str());
        }
        // Starts at what is still to be entered: the map position when the pixel is known, the
        // pixel when the point came from a map.
        DlgFocusControl(w, edit->pixelKnown ? 5 : 7);
        if (PwlWindow* c = pwl_ctl_get(w, edit->pixelKnown ? 5 : 7)) pwl_ctl_set_text_sel(c, 0, -1);
    } else if (e->kind == kPwlEvClose) {
        edit->accepted = false;
        pwl_win_destroy(w);
    } else if (e->kind == kPwlEvControl) {
        const int id = e->control.id;
        if (id == 1) {
            double px = 0, py = 0, mx = 0, my = 0;
            // The far edges are allowed: a picture 1000 wide takes 0 to 1000. A value that does
            // not read as a number gets the same message as one out of range.
            if (!DlgTextToDouble(DlgControlText(w, 7).c_str(), &px) ||
                !DlgTextToDouble(DlgControlText(w, 8).c_str(), &py) || px < 0 || py < 0 || px > r->width ||
                py > r->height) {
                const std::string wd = std::to_string(r->width), ht = std::to_string(r->height);
                ShowWarningBox(
                    MessageFill(LoadResString(kStrRasterPixelRange), {wd.c_str(), ht.c_str()}).c_str());
                DlgFocusControl(w, 7);
                return 1;
            }
            // An unreadable map value keeps the dialog open with the focus on its field; nothing
            // has been written to the point so far.
            if (!DlgTextToDouble(DlgControlText(w, 5).c_str(), &mx)) {
                DlgFocusControl(w, 5);
                return 1;
            }
            if (!DlgTextToDouble(DlgControlText(w, 6).c_str(), &my)) {
                DlgFocusControl(w, 6);
                return 1;
            }
            StrCopyBounded(p.name, DlgControlText(w, 4).substr(0, 31).c_str(), sizeof p.name);
            // A name left empty is replaced by the default one for the next number: with 4 points,
            // number 5.
            if (!p.name[0]) RasterPointName(static_cast<int>(r->points.size()) + 1, p.name, sizeof p.name);
            // Typed fractions are rounded to whole pixels, 12.6 to 13.
            p.imageX = static_cast<std::int32_t>(std::lround(px));
            p.imageY = static_cast<std::int32_t>(std::lround(py));
            // The texts are compared, not the numbers: a position of 12.3456789 is shown as
            // 12.345679, and reading that back would lose digits. A field that was empty at the
            // start never counts as unchanged.
            const bool sameX = !edit->shownX.empty() && DlgControlText(w, 5) == edit->shownX;
            const bool sameY = !edit->shownY.empty() && DlgControlText(w, 6) == edit->shownY;
            if (!sameX || !sameY) {
                // Each axis is replaced on its own, so an edited x leaves the full digits of the
                // shown y. The world position is then worked out from both.
                if (!sameX) p.displayX = mx;
                if (!sameY) p.displayY = my;
                WorldFromShown(*r, &p);
            }
            edit->accepted = true;
            // Stored while the window's record is known to be the open one, before this dialog
            // goes away.
            StorePoint(r, edit->row, p);
            pwl_win_destroy(w);
        } else if (id == 2) {
            edit->accepted = false;
            pwl_win_destroy(w);
        } else if (id == 12) {
            ShowHelpTopic(1, kRasterPointHelp);
        }
    }
    return 1;
}

// Runs the point dialog on a record that belongs to the caller and returns whether OK stored the
// point. The labels carry the current display unit, so they are made anew for each run.
bool RunPointDialog(PointEditRec* edit) {
    RasterWinRec* r = edit->win;
    const std::string title = LoadResString(edit->row >= 0 ? kStrRasterPointTitle : kStrRasterNewPointTitle),
                      name = LoadResString(kStrRasterPointName), px = LoadResString(kStrRasterPixelX),
                      py = LoadResString(kStrRasterPixelY), cancel = LoadResString(kStrCancel),
                      unit = UnitText(DisplayUnit(*r)),
                      mx = MessageFill(LoadResString(kStrRasterMapX), {unit.c_str()}),
                      my = MessageFill(LoadResString(kStrRasterMapY), {unit.c_str()});
    // The table points into the strings above, which therefore have to live until the dialog has
    // ended. The empty last entry closes it.
    const PwlControlDef defs[] = {
        DialogDef(kPwlTypeModal, 60, 60, 180, 320, title.c_str(), 0),
        DialogDef(kPwlCtlText, 8, 8, 18, 100, name.c_str(), 3),
        DialogDef(kPwlCtlEdit, 6, 104, 18, 252, "", 4),
        DialogDef(kPwlCtlText, 26, 8, 36, 100, mx.c_str(), 9),
        DialogDef(kPwlCtlEdit, 24, 104, 36, 252, "", 5),
        DialogDef(kPwlCtlText, 44, 8, 54, 100, my.c_str(), 10),
        DialogDef(kPwlCtlEdit, 42, 104, 54, 252, "", 6),
        DialogDef(kPwlCtlText, 62, 8, 72, 100, px.c_str(), 13),
        DialogDef(kPwlCtlEdit, 60, 104, 72, 252, "", 7),
        DialogDef(kPwlCtlText, 80, 8, 90, 100, py.c_str(), 14),
        DialogDef(kPwlCtlEdit, 78, 104, 90, 252, "", 8),
        DialogDef(kPwlCtlPushButton, 100, 8, 114, 58, "OK", 1, kPwlCtlDefault),
        DialogDef(kPwlCtlPushButton, 100, 64, 114, 114, cancel.c_str(), 2),
        DialogDef(kPwlCtlPushButton, 100, 120, 114, 170, "Help", 12),
        PwlControlDef{},
    };
    edit->accepted = false;
    // The record travels as the window's data, where PointDialogProc finds it; it may stand on the
    // caller's stack because the dialog ends before this returns.
    RunNumberedDialog(kRasterPointHelp, defs, kDlgEventMask, PointDialogProc,
                      reinterpret_cast<PwlAttrValue>(edit));
    return edit->accepted;
}

// The dialog's point as a new one (row -1, appended) or in place of point row.
void StorePoint(RasterWinRec* r, int row, const RasterControlPoint& point) {
    // The selection stays where it was: none after a new point, so the next
    // click places another.
    if (row >= 0 && row < static_cast<int>(r->points.size()))
        r->points[static_cast<std::size_t>(row)] = point;
    else
        r->points.push_back(point);
    // With row -1 nothing is selected afterwards; a replaced point stays selected. The picture is
    // marked as well, since the cross may have moved.
    FillList(r, row);
    Repaint(r);
}

void EditPoint(RasterWinRec* r, int row, const RasterControlPoint& start, bool pixelKnown) {
    PointEditRec edit;
    edit.win = r;
    edit.point = start;
    edit.row = row;
    // A point that is in the list already has its pixel, whatever the caller says.
    edit.pixelKnown = pixelKnown || row >= 0;
    RunPointDialog(&edit);
}

// A point with a default name and everything else zero. It joins the list when the dialog stores
// it, so a cancel leaves no trace.
RasterControlPoint NewPoint(const RasterWinRec& r) {
    RasterControlPoint p{};
    RasterPointName(static_cast<int>(r.points.size()) + 1, p.name, sizeof p.name);
    return p;
}

// ---- the window ------------------------------------------------------------

PwlRect InPixels(int top, int left, int bottom, int right) {
    PwlRect r{static_cast<std::int16_t>(top), static_cast<std::int16_t>(left),
              static_cast<std::int16_t>(bottom), static_cast<std::int16_t>(right)};
    // Converted in place from dialog units to pixels, as pairs of a horizontal and a vertical
    // value; the vertical ones therefore come second.
    pwl_units_convert(&r.left, &r.top, 2, 0);
    pwl_units_convert(&r.right, &r.bottom, 2, 0);
    return r;
}

int BarThickness(int metric) {
    const int t = pwl_sys_metric(metric);
    // A bar needs some thickness even when the system gives none, and 16 pixels stand in.
    return t > 0 ? t : 16;
}

// The picture's area left of the controls, its bars along its bottom and right.
void LayOut(RasterWinRec* r) {
    PwlRect client{};
    pwl_win_get_client_rect(r->window, &client);
    // Just its left edge is used: the controls' column is laid out in dialog units, and the
    // picture has to end short of it in pixels.
    const PwlRect column = InPixels(0, kRwControlsLeft, 0, kRwControlsLeft);
    const int hBar = BarThickness(kPwlSmHScrollHeight), vBar = BarThickness(kPwlSmVScrollWidth);
    r->area = PwlRect{static_cast<std::int16_t>(client.top + 4), static_cast<std::int16_t>(client.left + 4),
                      static_cast<std::int16_t>(client.bottom - 4 - hBar),
                      static_cast<std::int16_t>(column.left - 6 - vBar)};
    // In a very small window the edges could cross. At least one pixel is kept each way, so the
    // area is not empty or reversed.
    if (r->area.bottom <= r->area.top) r->area.bottom = static_cast<std::int16_t>(r->area.top + 1);
    if (r->area.right <= r->area.left) r->area.right = static_cast<std::int16_t>(r->area.left + 1);
    const PwlRect hRect{r->area.bottom, r->area.left, static_cast<std::int16_t>(r->area.bottom + hBar),
                        r->area.right};
    const PwlRect vRect{r->area.top, r->area.right, r->area.bottom,
                        static_cast<std::int16_t>(r->area.right + vBar)};
    for (const bool vertical : {false, true}) {
        const PwlRect& place = vertical ? vRect : hRect;
        const int id = vertical ? kRwVBar : kRwHBar;
        // The first layout creates the bars and later ones move them, so LayOut can run at each
        // change of size.
        if (PwlWindow* bar = pwl_ctl_get(r->window, id))
            pwl_win_move(bar, &place);
        else
            pwl_ctl_create(vertical ? kPwlCtlVScroll : kPwlCtlHScroll, &place, "", r->window, 0, 0, id);
    }
}

// The largest zoom, up to 1:1, at which the whole picture fits.
int FittingZoom(const RasterWinRec& r) {
    // A picture of 3000 by 2000 in an area of 800 by 600 is tried at 3000, 1500 and 750 wide, and
    // the last gives zoom -2. The smallest zoom is returned without a test, so a huge picture may
    // still not fit there.
    const int w = r.area.right - r.area.left, h = r.area.bottom - r.area.top;
    for (int z = 0; z > kRwZoomMin; --z)
        if (r.width * ZoomScale(z) <= w && r.height * ZoomScale(z) <= h) return z;
    return kRwZoomMin;
}

std::vector<PwlControlDef> WindowControls() {
    // Static because the returned table keeps pointers into these texts after the function has
    // ended. They are loaded once, at the first call.
    static const std::string status = LoadResString(kStrRasterClickToPlace),
                             add = LoadResString(kStrRasterNewPoint),
                             edit = LoadResString(kStrRasterEditPoint),
                             del = LoadResString(kStrRasterDeletePoint),
                             go = LoadResString(kStrRasterGoToPoint), in = LoadResString(kStrRasterZoomIn),
                             out = LoadResString(kStrRasterZoomOut),
                             proj = LoadResString(kStrRasterProjection),
                             units = LoadResString(kStrRasterUnits),
                             pick = LoadResString(kStrRasterPickFromMap), cancel = LoadResString(kStrCancel);
    const int c = kRwControlsLeft;
    return {
        DialogDef(kPwlCtlText, 6, c, 16, c + 170, "", kRwHeading),
        DialogDef(kPwlCtlListBox, 18, c, 120, c + 170, "", kRwList),
        DialogDef(kPwlCtlText, 124, c, 144, c + 170, status.c_str(), kRwStatus),
        DialogDef(kPwlCtlPushButton, 148, c, 162, c + 82, add.c_str(), kRwNew),
        DialogDef(kPwlCtlPushButton, 148, c + 88, 162, c + 170, edit.c_str(), kRwEdit),
        DialogDef(kPwlCtlPushButton, 166, c, 180, c + 82, del.c_str(), kRwDelete),
        DialogDef(kPwlCtlPushButton, 166, c + 88, 180, c + 170, go.c_str(), kRwGoTo),
        DialogDef(kPwlCtlPushButton, 184, c, 198, c + 82, in.c_str(), kRwZoomIn),
        DialogDef(kPwlCtlPushButton, 184, c + 88, 198, c + 170, out.c_str(), kRwZoomOut),
        DialogDef(kPwlCtlPushButton, 202, c, 216, c + 82, proj.c_str(), kRwProjection),
        DialogDef(kPwlCtlPushButton, 202, c + 88, 216, c + 170, units.c_str(), kRwUnits),
        DialogDef(kPwlCtlPushButton, 220, c, 234, c + 170, pick.c_str(), kRwPick, kPwlCtlDisabled),
        DialogDef(kPwlCtlPushButton, 242, c, 256, c + 54, "OK", kRwAccept, kPwlCtlDefault),
        DialogDef(kPwlCtlPushButton, 242, c + 58, 256, c + 112, cancel.c_str(), kRwCancel),
        DialogDef(kPwlCtlPushButton, 242, c + 116, 256, c + 170, "Help", kRwHelp),
    };
}

// The map tool that picks control points (command 1730) lives while the window does.
void PickTool(bool on) {
    // The map windows' functions are reached through hooks that may be empty, hence the tests
    // before each call.
    const MapWinHooks* h = MapWinGetHooks();
    MenuEnableCommand(kRwPickCommand, on ? 1 : 0);
    if (on) {
        if (h->toolSelect) h->toolSelect(kRwPickTool);
    } else if (h->toolCurrent && h->toolCurrent() == kRwPickTool && h->toolSelect) {
        // The tool is put back just when the picking one is still active, so a tool the user has
        // chosen since stays.
        h->toolSelect(0);
    }
}

// Ends the window, with the points written back when accept is set. A refused accept returns with
// the window still open; otherwise r is gone afterwards, and callers must not touch it again
// without checking gRasterWin.
void CloseWindow(RasterWinRec* r, bool accept) {
    if (accept) {
        // The fit has six unknowns and each point gives two equations, so it takes three points at
        // least.
        if (r->points.size() < 3) {
            ShowWarningBox(LoadResString(kMsgRasterTooFewPoints));
            return;
        }
        // Tried on a scratch definition first: points without a fit, such as three on one line,
        // are refused before the real definition has been touched.
        RasterDefRec fitted{};
        const bool fit = FitOfPoints(*r, &fitted);
        RasterDefFree(&fitted);
        if (!fit) {
            ShowWarningBox(LoadResString(kMsgRasterNoFit));
            return;
        }
        RasterDefSetPoints(r->def, r->points.data(), static_cast<int>(r->points.size()));
        r->def->coordSys = r->coordSys;
        if (r->degrees)
            r->def->flags |= kRasterDefDegrees;
        else
            r->def->flags &= static_cast<std::uint16_t>(~kRasterDefDegrees);
        // Fitted again on the definition itself, after its points and system are in place, as the
        // trial's result was thrown away.
        RasterDefFit(r->def);
    }
    // Cleared before anything else is taken down, so a dialog still holding the record, or a
    // question whether the window exists, no longer finds it.
    gRasterWin = nullptr;
    PickTool(false);
    PwlWindow* w = r ? r->window : nullptr;
    // Without its data the handler ignores the events that the destruction still sends.
    pwl_win_set_data(w, 0);
    pwl_win_destroy(w);
    // Copied out because the record is deleted before the call. By then no window is open, so the
    // function called may open another.
    const DoneFn done = r->done;
    void* data = r->data;
    delete r;
    if (done) done(accept ? 1 : 0, data);
}

void ChangeProjection(RasterWinRec* r, int row) {
    // The chooser works on a copy; a cancel, or a choice equal to the old system, leaves the
    // window as it was.
    CoordSysRec chosen = r->coordSys;
    if (!ProjChooseForSystem(&chosen, 1, r->title.c_str())) return;
    r->coordSys = chosen;
    // The display unit follows the system: no degrees for a non-earth one, and always degrees for
    // one whose own unit they are.
    if (!EarthSystem(chosen)) r->degrees = false;
    if (CSysGetUnits(&chosen) == kUnitDegree) r->degrees = true;
    // The shown numbers stay and are read anew in the chosen system, so a typed 500000 is still
    // 500000 while its world position changes. ApplyUnits goes the other way round.
    for (RasterControlPoint& p : r->points) WorldFromShown(*r, &p);
    FillList(r, row);
}

// One run of the display-unit dialog: the units offered and the one chosen.
// The choice takes effect when OK is pressed, as the point dialog's does.
struct UnitsRun {
    RasterWinRec* win = nullptr;
    int row = -1;  // the point list's selection, kept
    // In the order of the dialog's list, so the chosen row is the index here.
    std::vector<int> units;
    int current = 0;
};

void ApplyUnits(RasterWinRec* r, int row, bool degrees) {
    if (degrees == r->degrees) return;
    r->degrees = degrees;
    // The world positions stay, and the shown ones are worked out from them in the new unit; the
    // points do not move on the map.
    for (RasterControlPoint& p : r->points) ShownFromWorld(*r, &p);
    FillList(r, row);
}

std::int32_t UnitsDialogProc(PwlWindow* w, PwlEvent* e) {
    auto* run = reinterpret_cast<UnitsRun*>(pwl_win_get_data(w));
    if (!run) return 1;
    PwlWindow* list = pwl_ctl_get(w, 4);
    if (e->kind == kPwlEvCreate) {
        DlgCenter(w);
        if (list) {
            // Inserted in the order of run->units, on which the reading of the row below depends.
            for (int unit : run->units) pwl_list_insert(list, -1, UnitText(unit).c_str());
            pwl_list_select(list, run->current, 1);
        }
        DlgFocusControl(w, 4);
    } else if (e->kind == kPwlEvClose) {
        pwl_win_destroy(w);
    } else if (e->kind == kPwlEvControl) {
        const int id = e->control.id;
        // OK, or a double click on an entry.
        if (id == 1 || (id == 4 && e->control.a)) {
            const int row = list ? pwl_list_first_selected(list) : -1;
            // Applied when a valid row is chosen and the raster window is still the open one. The
            // dialog closes either way.
            if (row >= 0 && row < static_cast<int>(run->units.size()) && run->win == gRasterWin)
                ApplyUnits(run->win, run->row, run->units[static_cast<std::size_t>(row)] == kUnitDegree);
            pwl_win_destroy(w);
        } else if (id == 2) {
            pwl_win_destroy(w);
        }
    }
    return 1;
}

// The unit the map coordinates are shown and typed in: the coordinate
// system's own, or degrees for an earth system.
void ChangeUnits(RasterWinRec* r, int row) {
    UnitsRun run;
    run.win = r;
    run.row = row;
    const int own = CSysGetUnits(&r->coordSys);
    run.units.push_back(own);
    // An earth system in metres offers metres and degrees; one in degrees, or a non-earth one,
    // offers its own unit alone.
    if (EarthSystem(r->coordSys) && own != kUnitDegree) run.units.push_back(kUnitDegree);
    // The list opens on the unit in use; should none match, current stays at the first entry.
    const int shown = DisplayUnit(*r);
    for (std::size_t i = 0; i < run.units.size(); ++i)
        if (run.units[i] == shown) run.current = static_cast<int>(i);
    const std::string title = LoadResString(kStrRasterUnitsTitle),
                      label = LoadResString(kStrRasterUnitsLabel), cancel = LoadResString(kStrCancel);
    const PwlControlDef defs[] = {
        DialogDef(kPwlTypeModal, 60, 60, 138, 230, title.c_str(), 0),
        DialogDef(kPwlCtlText, 6, 8, 16, 160, label.c_str(), 3),
        DialogDef(kPwlCtlListBox, 18, 8, 52, 160, "", 4),
        DialogDef(kPwlCtlPushButton, 58, 8, 72, 58, "OK", 1, kPwlCtlDefault),
        DialogDef(kPwlCtlPushButton, 58, 64, 72, 114, cancel.c_str(), 2),
        PwlControlDef{},
    };
    // The run stands on the stack, which holds because the dialog has ended when this returns.
    RunNumberedDialog(kRwUnitsDialog, defs, kDlgEventMask, UnitsDialogProc,
                      reinterpret_cast<PwlAttrValue>(&run));
}

void CentreOn(RasterWinRec* r, int row) {
    if (row < 0) return;
    const RasterControlPoint& p = r->points[static_cast<std::size_t>(row)];
    // Half the view goes to each side: a point at 500 with 400 visible gives left 300. Near an
    // edge the clamping moves the point off the centre.
    r->left = p.imageX - VisibleWidth(*r) / 2;
    r->top = p.imageY - VisibleHeight(*r) / 2;
    ClampView(r);
    Repaint(r);
    SetBars(r);
}

void Zoom(RasterWinRec* r, int by) {
    const int z = r->zoom + by;
    // A step past either end is ignored, though the buttons are switched off there as well.
    if (z < kRwZoomMin || z > kRwZoomMax) return;
    // The centre has to be taken before the zoom changes, as the visible size depends on it. With
    // left 100 and 400 visible it is 300; zooming in leaves 200 visible, and left becomes 200.
    const std::int32_t cx = r->left + VisibleWidth(*r) / 2, cy = r->top + VisibleHeight(*r) / 2;
    r->zoom = z;
    r->left = cx - VisibleWidth(*r) / 2;
    r->top = cy - VisibleHeight(*r) / 2;
    // Clamped under the new zoom, because both the margin and the limits have changed with it.
    ClampView(r);
    ZoomStates(r);
    Repaint(r);
    SetBars(r);
}

void OnControl(RasterWinRec* r, const PwlEvent* e) {
    // Read once, before a dialog or a question runs, so that each command works on the point that
    // was chosen when it was given.
    const int row = SelectedPoint(*r);
    switch (e->control.id) {
        case kRwAccept:
        case kRwCancel:
            // The record may be deleted by this call, so the case returns at once.
            CloseWindow(r, e->control.id == kRwAccept);
            return;
        case kRwZoomIn:
        case kRwZoomOut:
            Zoom(r, e->control.id == kRwZoomIn ? 1 : -1);
            return;
        case kRwList:
            // A set control.a is the double click, which edits; a plain selection just updates the
            // buttons and the hint.
            if (e->control.a && row >= 0) EditPoint(r, row, r->points[static_cast<std::size_t>(row)], true);
            // The point dialog may have run in between, so the record is checked against the open
            // window before it is used.
            if (gRasterWin == r) SelectionChanged(r);
            return;
        case kRwEdit:
            if (row >= 0) EditPoint(r, row, r->points[static_cast<std::size_t>(row)], true);
            return;
        case kRwUnits:
            ChangeUnits(r, row);
            return;
        case kRwProjection:
            ChangeProjection(r, row);
            return;
        case kRwDelete: {
            if (row < 0) return;
            const std::string ask = MessageFill(LoadResString(kStrRasterDeleteAsk),
                                                {r->points[static_cast<std::size_t>(row)].name});
            // 0 is the first button, OK; every other answer keeps the point.
            if (AskUser("OK", LoadResString(kStrCancel), nullptr, ask.c_str()) != 0) return;
            r->points.erase(r->points.begin() + row);
            // Nothing is selected afterwards, so the next click places a new point and does not
            // move the neighbour that slid into the row.
            FillList(r, -1);
            Repaint(r);
            return;
        }
        case kRwGoTo:
            CentreOn(r, row);
            return;
        case kRwNew:
            EditPoint(r, -1, NewPoint(*r), false);
            return;
        case kRwHelp:
            ShowHelpTopic(1, kRasterWinHelp);
            return;
        case kRwPick:
            PickTool(true);
            return;
        case kRwHBar:
        case kRwVBar:
            // Bars that report as controls carry the step in a and the thumb's position in b;
            // scroll events reach the same function from the handler below.
            Scroll(r, e->control.id == kRwVBar, e->control.a, e->control.b);
            return;
        default:
            return;
    }
}

std::int32_t RasterWindowHandler(PwlWindow* w, PwlEvent* e) {
    auto* r = reinterpret_cast<RasterWinRec*>(pwl_win_get_data(w));
    // The data is empty once CloseWindow has let go of the window.
    if (!r) return 1;
    switch (e->kind) {
        case kPwlEvCreate: {
            // Set here already, because the steps below look up controls through it and the create
            // call has not yet returned to RasterWindowOpen.
            r->window = w;
            const std::vector<PwlControlDef> defs = WindowControls();
            for (const PwlControlDef& d : defs) pwl_ctl_create_from_def(&d, w, 0);
            DlgSetTabStops(w, kRwList, kStrRasterListTabs);
            // The order matters: the layout gives the area, the area the fitting zoom, the zoom
            // the limits for the origin, and the bars show the result.
            LayOut(r);
            r->zoom = FittingZoom(*r);
            ZoomStates(r);
            ClampView(r);
            SetBars(r);
            RasterAttachWindow(r->image ? r->image->image : 0, w);
            // Map positions can be picked while a map is in front.
            if (PwlWindow* front = MapUiFrontWindow()) {
                const bool map = MapUiWindowKind(front) == kWinKindMap;
                MenuEnableCommand(kRwPickCommand, map ? 1 : 0);
                Enable(w, kRwPick, map);
                if (map) PickTool(true);
            }
            FillList(r, -1);
            break;
        }
        case kPwlEvSize:
            LayOut(r);
            // Another size shows another number of pixels, so an origin that was allowed before
            // may now lie past the limit.
            ClampView(r);
            SetBars(r);
            pwl_win_invalidate_rect(w, nullptr);
            break;
        case kPwlEvHScroll:
        case kPwlEvVScroll:
            Scroll(r, e->kind == kPwlEvVScroll, e->scroll.code, e->scroll.position);
            break;
        case kPwlEvUpdate:
            DrawWindow(r);
            break;
        case kPwlEvMouseDown:
            // A press outside the picture clears the mark, and the release that follows it does
            // nothing.
            r->pressed = InArea(*r, e->mouse.h, e->mouse.v);
            r->pressH = e->mouse.h;
            r->pressV = e->mouse.v;
            break;
        case kPwlEvMouseMove: {
            // The cross-hair over the picture, the arrow elsewhere: changed as the pointer crosses its edge.
            const bool over = InArea(*r, e->mouse.h, e->mouse.v);
            if (over != r->overPicture) {
                r->overPicture = over;
                pwl_cursor_set(w, over ? kRwPictureCursor : 0);
                pwl_cursor_apply(w, 0);
            }
            break;
        }
        case kPwlEvMouseUp: {
            // The dialog opens once the button is up: the press holds the mouse for this window.
            if (!r->pressed) break;
            // Cleared before the dialog opens, so one press places one point.
            r->pressed = false;
            std::int32_t x = 0, y = 0;
            PixelOf(*r, r->pressH, r->pressV, &x, &y);
            // With a small picture the area reaches past its edge, and a click on the empty part
            // is ignored. Negative pixels cannot come up, as the press lay in the area and the
            // origin is 0 or more.
            if (x > r->width || y > r->height) break;
            const int row = SelectedPoint(*r);
            // A chosen point keeps its name and map position and gets the new pixel; without one a
            // fresh point starts there. Both are copies until OK stores them.
            RasterControlPoint p = row >= 0 ? r->points[static_cast<std::size_t>(row)] : NewPoint(*r);
            p.imageX = x;
            p.imageY = y;
            EditPoint(r, row, p, true);
            break;
        }
        case kPwlEvChar: {
            // Enter edits the selected point; without one it is the default button, Esc cancels.
            const int row = SelectedPoint(*r);
            if (e->key.key == '\r' || e->key.key == '\n') {
                if (row >= 0)
                    EditPoint(r, row, r->points[static_cast<std::size_t>(row)], true);
                else
                    CloseWindow(r, true);
            } else if (e->key.key == 27) {
                CloseWindow(r, false);
            }
            break;
        }
        case kPwlEvClose:
            CloseWindow(r, false);
            break;
        case kPwlEvControl:
            OnControl(r, e);
            break;
        default:
            break;
    }
    // A case above may have closed the window and deleted the record, so nothing after the switch
    // uses r.
    return 1;
}

// The part after the last slash: "/maps/photo.tif" gives "photo.tif". A null path gives an empty
// name.
std::string FileTitle(const char* path) {
    std::string name = path ? path : "";
    const std::size_t slash = name.find_last_of('/');
    if (slash != std::string::npos) name.erase(0, slash + 1);
    return name;
}

}  // namespace

Flag16 RasterWindowOpen(MemHandle image, RasterDefRec* def, TableRec* /*registered*/, DoneFn done, void* data,
                        int silent) {
    // One window at a time. This refusal and the next one return 0 without calling done, so the
    // caller has to handle them through the result.
    if (gRasterWin) {
        ReportError(kSevError, kMsgRasterWindowOpen);
        return 0;
    }
    auto* rec = static_cast<RasterImageRec*>(image);
    if (!rec || !def) {
        ReportError(kSevError, kMsgRasterNoPicture);
        return 0;
    }
    const RasterPartRec* part = RasterPartOfDef(def);
    const std::string file = FileTitle(part ? part->path : nullptr);
    // Points count as a registration even in a non-earth system, whose type 0 alone would look
    // like none.
    const bool hasSystem = CSysGetType(&def->coordSys) != 0 || def->count > 0;
    if (!hasSystem && !silent) {
        std::string bare = file;
        const std::size_t dot = bare.find_last_of('.');
        // The ending is cut for the question, "photo.tif" to "photo"; a name that begins with its
        // one dot is kept whole.
        if (dot != std::string::npos && dot > 0) bare.resize(dot);
        const std::string ask = MessageFill(LoadResString(kStrRasterAskRegister), {bare.c_str()});
        // Without windows the question is not asked and the picture is shown plain, as when the
        // user picks the first button.
        if (FrameIsHeadless() || AskUser(LoadResString(kStrRasterShowPlain),
                                         LoadResString(kStrRasterRegister), nullptr, ask.c_str()) == 0)
            silent = 1;
    }
    if (silent || FrameIsHeadless()) {
        RasterRegisterSilentDefaults(rec, def, 0, hasSystem ? 1 : 0);
        // Here done runs before this function returns, with 1 as after an accepted window. What it
        // needs must be ready before the call.
        if (done) done(1, data);
        return 1;
    }
    auto* r = new RasterWinRec;
    r->image = rec;
    r->def = def;
    r->done = done;
    r->data = data;
    r->width = rec->width;
    r->height = rec->height;
    r->title = MessageFill(LoadResString(kStrRasterWindowTitle), {file.c_str()});
    if (def->count > 0) {
        // Copied, so that a cancel can drop the changes and leave the definition's own points
        // alone.
        r->points.assign(def->points, def->points + def->count);
        r->coordSys = def->coordSys;
        r->degrees = (def->flags & kRasterDefDegrees) != 0;
    } else {
        CSysFromPreferences(&r->coordSys);
        // A new registration starts in degrees when the preferred system is an earth one.
        r->degrees = EarthSystem(r->coordSys);
    }
    // The shown positions are derived from the world ones, in the unit settled just above, before
    // the list is first filled.
    for (RasterControlPoint& p : r->points) ShownFromWorld(*r, &p);
    if (part)
        r->display = part->display;
    else
        r->display.brightness = r->display.contrast = 50, r->display.alpha = 255;
    // Set before the window is made, so that RasterWindowExists already says 1 for whatever the
    // create event sets off.
    gRasterWin = r;
    PwlRect rect = InPixels(30, 30, 30 + 270, 30 + kRwControlsLeft + 180);
    PwlWindow* w =
        ModelessWindowCreate(&rect, r->title.c_str(), 0, reinterpret_cast<void*>(&RasterWindowHandler),
                             reinterpret_cast<std::intptr_t>(r));
    // Everything is undone, and done hears 0 as it would after a cancel.
    if (!w) {
        gRasterWin = nullptr;
        delete r;
        if (done) done(0, data);
        return 0;
    }
    r->window = w;
    pwl_win_show(w, 1);
    pwl_win_invalidate_rect(w, nullptr);
    return 1;
}

Flag16 RasterWindowExists() {
    return gRasterWin ? 1 : 0;
}

PwlWindow* RasterWindowGet() {
    return gRasterWin ? gRasterWin->window : nullptr;
}

Flag16 RasterControlPointsDialog(const DPoint* mapPoint, const CoordSysRec* coordSys) {
    RasterWinRec* r = gRasterWin;
    if (!r) {
        ReportError(kSevError, kMsgRasterNoWindow);
        return 0;
    }
    // Without a map position there is nothing to enter; the call ends quietly.
    if (!mapPoint) return 0;
    DPoint world = *mapPoint;
    // Between two earth systems the position goes through longitude and latitude into the window's
    // own system. If either is non-earth there is no such way, and the numbers are taken as they
    // stand.
    if (coordSys && CSysGetType(coordSys) != 0 && EarthSystem(r->coordSys)) {
        DPoint lonLat{};
        CSysUnprojectPoints(mapPoint, &lonLat, coordSys, 1);
        CSysProjectPoints(&lonLat, &world, &r->coordSys, 1);
    }
    // As with a click on the picture: a chosen point gets the new map position and keeps its
    // pixel, otherwise a new point starts with it.
    const int row = SelectedPoint(*r);
    RasterControlPoint p = row >= 0 ? r->points[static_cast<std::size_t>(row)] : NewPoint(*r);
    p.worldX = world.x;
    p.worldY = world.y;
    // The fields show this rounded, while the point keeps the world position exactly as picked
    // unless the user types over it.
    ShownFromWorld(*r, &p);
    PointEditRec edit;
    edit.win = r;
    edit.point = p;
    edit.row = row;
    // A new point from a map has no pixel yet, so its pixel fields stay empty and get the focus.
    edit.pixelKnown = row >= 0;
    edit.mapKnown = true;
    return RunPointDialog(&edit) ? 1 : 0;
}

void RasterWindowInstall(int on) {
    // The present hooks are copied, changed and set again, so the entries other parts have
    // installed are kept. The map's hooks are handled the same way.
    RasterHooks raster = *RasterGetHooks();
    raster.windowOpen = on ? RasterWindowOpen : nullptr;
    raster.windowExists = on ? RasterWindowExists : nullptr;
    RasterSetHooks(&raster);
    MapWinHooks map = *MapWinGetHooks();
    map.rasterWindowExists = on ? RasterWindowExists : nullptr;
    map.rasterPointPicked = on ? RasterControlPointsDialog : nullptr;
    MapWinSetHooks(&map);
}

TableRec* RasterChooseTable(TableFilter filter, RasterPartRec** part) {
    *part = nullptr;
    std::vector<std::string> names;
    // A cancel and an empty choice both give null, with no error reported here.
    if (!DlgChooseTable(kRwChooseDialog, filter, &names, 0) || names.empty()) return nullptr;
    TableRec* table = nullptr;
    if (!FindTableByName(names.front().c_str(), nullptr, &table) || !table) return nullptr;
    RasterPartRec* found = RasterPartOf(table);
    // A table without a loaded picture cannot be registered. The part is set for the caller
    // together with a table, so it may be used once the result is not null.
    if (!found || !found->image) {
        ReportError(kSevError, kMsgRasterNoPicture);
        return nullptr;
    }
    *part = found;
    return table;
}

Flag16 RasterCmd413() {
    RasterPartRec* part = nullptr;
    TableRec* table = RasterChooseTable(TblIsRasterNotWms, &part);
    if (!table) return 0;
    // The window edits the definition inside the table's own part, and RasterRegisterUpdate gets
    // the table when it ends. As the window may stay open after this returns, both have to last
    // until then.
    return RasterWindowOpen(part->image, &part->def, table, RasterRegisterUpdate, table, 0);
}
