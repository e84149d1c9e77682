// The Layout and Set Layout statements, what the interpreter and the frame
// ask of layouts through their hook tables (a layout's coordinate system, new
// objects into its table, the maps its frames show), and the kind's start.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "coordsys/sessioncs.h"
#include "coordsys/units.h"
#include "core/errors.h"
#include "docwins/layout.h"
#include "docwins/layoutsys.h"
#include "docwins/winexport.h"
#include "frame/hooks.h"
#include "frame/placement.h"
#include "frame/tile.h"
#include "kestrel/clauses.h"
#include "kestrel/dispatch.h"
#include "kestrel/hooks.h"
#include "kestrel/kwids.h"
#include "kestrel/lexer.h"
#include "maptools/hooks.h"
#include "maptools/tooltarget.h"
#include "mapwin/maprec.h"
#include "res/msgids.h"
#include "tables/objstore.h"
#include "tables/tablerec.h"
#include "winkinds/winkind.h"

namespace {

bool LysAtEnd() {
    return StatementEndsHere() != 0;
}

// The reporter's own result is passed on, so a clause loop reports the error and leaves the
// statement in one return.
Flag16 LysSyntax() {
    return ReportSyntaxHere();
}

// A length and its optional paper Units clause, in inches.
bool LysLength(double* inches) {
    if (!ParseDoubleExpr(inches)) return false;
    // Inches are the default, so a bare number passes through unchanged. With a clause the number
    // is converted from that unit: 2.54 in centimetres becomes 1.
    std::int16_t unit = kUnitInch;
    if (!ParseUnitsClause(0, &unit)) return false;
    double v = 0;
    UnitsConvert(&v, kUnitInch, *inches, unit);
    *inches = v;
    return true;
}

// Layout [Position (x, y) [Units]] [Width w [Units]] [Height h [Units]] [Min | Max]
Flag16 LayoutStatement() {
    AdvanceToken();  // "layout"
    // A width or height of 0 means not given. The -1 values of x and y are never used, because
    // both are read only once positioned is set.
    double x = -1, y = -1, width = 0, height = 0;
    bool positioned = false;  // a window's outer corner may lie above or left of the area
    int state = 0;
    // Clauses come in any order, and a repeated one overrides the earlier. Nothing is created
    // until the whole statement has parsed, so a syntax error leaves no window behind.
    for (;;) {
        if (TestKeyword(kKwPosition)) {
            AdvanceToken();
            if (!ParsePointExpr(&x, &y)) return 0;
            positioned = true;
            // One Units clause after the point covers both x and y.
            std::int16_t unit = kUnitInch;
            if (!ParseUnitsClause(0, &unit)) return 0;
            UnitsConvert(&x, kUnitInch, x, unit);
            UnitsConvert(&y, kUnitInch, y, unit);
        } else if (TestKeyword(kKwWidth)) {
            AdvanceToken();
            if (!LysLength(&width)) return 0;
        } else if (TestKeyword(kKwHeight)) {
            AdvanceToken();
            if (!LysLength(&height)) return 0;
        } else if (TestKeyword(kKwMin) || TestKeyword(kKwMax)) {
            // The word must be read before the token advances. 1 stands for Min and 2 for Max; 0
            // leaves the new window's state alone.
            state = TestKeyword(kKwMin) ? 1 : 2;
            AdvanceToken();
        } else if (LysAtEnd()) {
            break;
        } else {
            return LysSyntax();
        }
    }
    // The order is top, left, bottom, right, so y and the vertical dpi go into the even entries.
    // If no place or size is given, where stays null and LayoutCreate gets no rectangle.
    std::int16_t rect[4] = {};
    const std::int16_t* where = nullptr;
    if (positioned || width > 0 || height > 0) {
        int dx = 96, dy = 96;
        LayoutScreenDpi(&dx, &dy);
        // A missing, zero or negative size falls back to 6 by 4.5 inches, each side on its own.
        const double w = width > 0 ? width : 6, h = height > 0 ? height : 4.5;
        auto px = [](double v, int dpi) {
            // The clamp comes before the narrowing, so a huge length cannot wrap round in 16 bits:
            // 400 inches at 96 dpi is 38400 pixels and is held to 30000.
            return static_cast<std::int16_t>(std::clamp(std::lround(v * dpi), -30000L, 30000L));
        };
        if (positioned) {
            rect[0] = px(y, dy);
            rect[1] = px(x, dx);
            // Two clamped values can add up to 60000, so the sum is made as an int and capped
            // before it is narrowed. Position (1, 2) with no size at 96 dpi gives top 192, left
            // 96, bottom 192 + 432 = 624 and right 96 + 576 = 672.
            rect[2] = static_cast<std::int16_t>(std::min(30000, rect[0] + px(h, dy)));
            rect[3] = static_cast<std::int16_t>(std::min(30000, rect[1] + px(w, dx)));
            WinPositionRectToClient(rect);  // the position is the window's outer corner
        } else {
            // A size alone: the next default place, as a layout given nothing takes.
            WinDefaultDocumentRect(rect, px(h, dy), px(w, dx));
        }
        where = rect;
    }
    PwlWindow* window = nullptr;
    if (!LayoutCreate(where, &window)) {
        // The general message is reported only when the error count is still zero, so a more exact
        // one already reported is not followed by a second.
        if (!ErrCount()) ReportError(kSevError, kMsgNotAvailable, "Layout");
        return 0;
    }
    if (state) WinSetSizeState(window, state);
    return 1;
}

// Set Layout [Window w] clauses...
Flag16 SetLayoutStatement() {
    AdvanceToken();  // "layout"
    std::int32_t id = 0;
    int kind = 0;
    if (!ParseWindowClause(&id, &kind, kWinKindLayout)) return 0;
    PwlWindow* window = LayoutSysFromId(id);
    LayoutRec* layout = LayoutFromWindow(window);
    if (!layout) {
        ReportError(kSevError, kMsgNotLayout);
        return 0;
    }
    // Center, Zoom, Extents and Ruler are only gathered in the loop and applied after it in a
    // fixed order, so the order in which they are written does not matter.
    bool centreGiven = false, zoomGiven = false, zoomToFit = false, extentsToFit = false,
         extentsGiven = false;
    bool redraw = false;
    // The middle of the present view is the default centre, so Zoom alone zooms about the point
    // already in the middle.
    DPoint centre{(layout->view.x1 + layout->view.x2) / 2, (layout->view.y1 + layout->view.y2) / 2};
    double zoom = layout->zoom;
    std::int32_t across = layout->pagesAcross, down = layout->pagesDown;
    std::int16_t ruler = layout->ruler;
    for (;;) {
        if (TestKeyword(kKwCenter)) {
            AdvanceToken();
            double px = 0, py = 0;
            if (!ParsePointExpr(&px, &py)) return 0;
            CoordSysRec current{};
            DPoint in{px, py}, geo{}, raw{};
            DatumRec datum{};
            // The point is given in the session's coordinate system, so it goes through geographic
            // coordinates into the system of the layout's base table. Without either system it is
            // taken as it stands.
            if (GetCurrentCoordSys(&current) && layout->base) {
                CSysCoordsToGeo(&in, &geo, &datum, &current, 1);
                CSysGeoToRawUnits(&geo, &datum, &raw, &layout->base->mapPart.coordsys, 1);
                centre = raw;
            } else {
                centre = in;
            }
            centreGiven = true;
        } else if (TestKeyword(kKwZoom)) {
            AdvanceToken();
            if (TestKeyword(kKwTo)) {
                AdvanceToken();
                if (!ExpectKeyword(kKwFit)) return 0;
                zoomToFit = true;
            } else {
                double percent = 0;
                if (!ParseDoubleExpr(&percent)) return 0;
                // The statement takes a percentage and the record a factor: 50 becomes 0.5. The
                // limits also bound the divisor used for the new view width below.
                zoom = std::clamp(percent / 100, kLayoutZoomMin, kLayoutZoomMax);
                zoomGiven = true;
            }
        } else if (TestKeyword(kKwExtents)) {
            AdvanceToken();
            if (TestKeyword(kKwTo)) {
                AdvanceToken();
                if (!ExpectKeyword(kKwFit)) return 0;
                extentsToFit = true;
            } else {
                double a = 0, d = 0;
                if (!ParsePointExpr(&a, &d)) return 0;
                // The page counts are parsed as a point. They are clamped while still doubles,
                // because converting a double outside the int32 range is undefined; fractions are
                // then cut off, so 2.7 pages becomes 2.
                across = std::max<std::int32_t>(1, static_cast<std::int32_t>(std::clamp(a, 1.0, 2e9)));
                down = std::max<std::int32_t>(1, static_cast<std::int32_t>(std::clamp(d, 1.0, 2e9)));
                extentsGiven = true;
            }
        } else if (TestKeyword(kKwPagebreaks)) {
            AdvanceToken();
            const int on = ParseOnOff(-1);
            if (on < 0) return LysSyntax();
            // The old value must be compared before it is overwritten, so that setting the same
            // value again asks for no redraw.
            if (on != layout->pageBreaks) redraw = true;
            layout->pageBreaks = static_cast<std::int16_t>(on);
        } else if (TestKeyword(kKwFrame)) {
            AdvanceToken();
            if (!ExpectKeyword(kKwContents)) return 0;
            std::int16_t mode = 0;
            if (TestKeyword(kKwOn)) {
                mode = kFrameContentsOn;
            } else if (TestKeyword(kKwOff)) {
                mode = kFrameContentsOff;
            } else if (TestKeyword(kKwActive)) {
                mode = kFrameContentsActive;
            } else {
                char word[64] = {};
                CurrentTokenText(word, sizeof word);
                ReportError(kSevError, kMsgLayoutFrameContentsWord, word);
                return 0;
            }
            // This steps over the mode word for all three branches above; they only test it, and
            // the error branch needs it still current to quote it.
            AdvanceToken();
            if (mode != layout->frameContents) redraw = true;
            layout->frameContents = mode;
        } else if (TestKeyword(kKwRuler)) {
            AdvanceToken();
            const int on = ParseOnOff(-1);
            if (on < 0) return LysSyntax();
            ruler = static_cast<std::int16_t>(on);
        } else if (LysAtEnd()) {
            break;
        } else {
            return LysSyntax();
        }
    }
    // Both sides are reduced to on or off, so any two non-zero values count as the same setting.
    if ((ruler != 0) != (layout->ruler != 0)) {
        // The page stays where it is on the window: the view grows or shrinks by the bands.
        const CoordSysRec before = layout->viewSys;
        layout->ruler = ruler;
        // The area is measured after the ruler flag changes, but turned into page units with the
        // transform saved before it. With a scale of 96 and an offset of 20, a left edge moving
        // from pixel 20 to 0 moves the view's left from 0 to -20/96, about -0.21, and the page
        // keeps its place.
        const IntRect area = LayoutViewArea(window, layout);
        const double x1 = (area.x1 - before.offsetX) / before.scaleX,
                     x2 = (area.x2 - before.offsetX) / before.scaleX;
        const double y1 = (area.y1 - before.offsetY) / before.scaleY,
                     y2 = (area.y2 - before.offsetY) / before.scaleY;
        const DRect v{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
        LayoutSetViewRect(window, layout, &v, 0, 0);
        redraw = true;
    }
    // Extents come before the view, since Zoom To Fit below shows layout->whole and needs its
    // final size. If both forms of Extents are given, the explicit counts are applied last.
    if (extentsToFit) LayoutExtentsToFit(window, layout, 0);
    if (extentsGiven) {
        layout->pagesAcross = across;
        layout->pagesDown = down;
        LayoutUpdateExtent(window, layout);
        LayoutSetViewRect(window, layout, &layout->whole, 1, 1);
    }
    // Fitting the whole extent takes precedence over any Center or Zoom value in the same
    // statement.
    if (zoomToFit) {
        LayoutSetViewRect(window, layout, &layout->whole, 1, 1);
    } else if (centreGiven || zoomGiven) {
        // The view's width varies inversely with the zoom: 8 units wide at zoom 1 becomes 4 at
        // zoom 2. layout->zoom is read here, after the steps above, because it must belong to the
        // view being measured. With Center alone, zoom is the value the statement began with.
        const double width = (layout->view.x2 - layout->view.x1) * layout->zoom / zoom;
        LayoutSetView(window, layout, &centre, width, 1, 1);
    } else if (redraw) {
        LayoutChanged(window, layout);
    }
    return 1;
}

// ---- the hooks ----

}  // namespace

// On failure out and bounds are left untouched. The bounds are optional and come in the system's
// own units.
std::int16_t LayoutKindCoordSys(PwlWindow* window, CoordSysRec* out, DRect* bounds) {
    LayoutRec* layout = LayoutFromWindow(window);
    if (!layout || !out || !layout->base) return 0;
    *out = layout->base->mapPart.coordsys;
    if (bounds) CSysGetBounds(out, bounds, CSysGetUnits(out));
    return 1;
}

// A statement's new object (in the layout's system) into the layout's own table.
std::int16_t LayoutKindInsertObject(PwlWindow* window, MapObject* object, std::int32_t* ref) {
    // The reference is cleared first, so a caller sees 0 on every failing path.
    if (ref) *ref = 0;
    LayoutRec* layout = LayoutFromWindow(window);
    if (!layout || !object) {
        ReportError(kSevError, kMsgNotAvailable, "Editing target");
        return 0;
    }
    if (!ObjStoreInTableRow(layout->table, 0, object, nullptr, nullptr, 10)) return 0;
    // The row id is read from the object only after the store has succeeded.
    if (ref) *ref = object->rowId;
    // Only a new frame calls for the dependents to be rebuilt; other objects just need the repaint
    // below.
    if (object->kind == kObjFrame) LayoutRebuildDependents(window, layout);
    LayoutInvalidate(window);
    return 1;
}

// Calls each for every frame whose window is a map, until a call returns non-zero; that value is
// the result, and 0 means none did. A map shown in two frames is visited twice.
std::int32_t LayoutForEachMap(PwlWindow* window, int, std::int32_t (*each)(void*, void*), void* data) {
    LayoutRec* layout = LayoutFromWindow(window);
    if (!layout || !each) return 0;
    std::vector<LayoutObject> objects;
    LayoutReadObjects(layout, &objects);
    std::int32_t answer = 0;
    for (const LayoutObject& o : objects) {
        int kind = 0;
        PwlWindow* w = o.object.kind == kObjFrame ? LayoutFrameWindow(&o.object, &kind) : nullptr;
        MapWinRec* map = kind == kWinKindMap ? MapWinFromWindow(w) : nullptr;
        // The loop is left by break, not by return, so that the objects read above are still
        // freed.
        if (map && (answer = each(map, data)) != 0) break;
    }
    LayoutObjectsFree(&objects);
    return answer;
}

namespace {

void LysHooks(int on) {
    // The hook table is shared, so it is copied, one entry is changed and the whole is set again;
    // the other hooks keep their values.
    MapToolsHooks m = *MapToolsGetHooks();
    m.layoutSearchStep = on ? &LayoutSearchStep : nullptr;
    MapToolsSetHooks(&m);
    // The drawing tools put what they draw on the page, in its twips.
    static const ToolTargetKindOps kLayoutTarget{
        [](PwlWindow* w) {
            LayoutRec* layout = LayoutFromWindow(w);
            return layout ? layout->table : nullptr;
        },
        [](PwlWindow* w) -> const CoordTransform* {
            LayoutRec* layout = LayoutFromWindow(w);
            // The transform is given only when there is a table, so the two answers agree on
            // whether the layout can be drawn on.
            return layout && layout->table ? &layout->display : nullptr;
        },
    };
    ToolTargetKindRegister(kWinKindLayout, on ? &kLayoutTarget : nullptr);
}

}  // namespace

// The kind and the hooks are installed before the statements that can create layout windows.
void LayoutStart() {
    LayoutKindInstall(1);
    LysHooks(1);
    StatementInstall(kKwLayout, 0, &LayoutStatement);
    StatementInstall(kKwSet, kKwLayout, &SetLayoutStatement);
    WinExportStart();
}

void LayoutStop() {
    WinExportStop();
    // Windows are closed while the statements, hooks and window kind are still registered; those
    // go afterwards, with the kind last. Each layout is closed before its window is destroyed,
    // since its record is found through the window.
    for (PwlWindow* w : LayoutSysWindows()) {
        LayoutClose(w, LayoutFromWindow(w));
        LayoutSysDestroy(w);
    }
    StatementInstall(kKwLayout, 0, nullptr);
    StatementInstall(kKwSet, kKwLayout, nullptr);
    LysHooks(0);
    LayoutKindInstall(0);
}
