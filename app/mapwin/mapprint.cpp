// Map windows printed: the picture (the map's view at the printed size and
// scale) is centred on the whole pages it needs and printed tile by tile;
// each page's part of the map is drawn at the printer's resolution, so that
// pens in points, symbols and text keep their sizes on paper.
#include "mapwin/mapprint.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "coordsys/units.h"
#include "core/errors.h"
#include "core/utils.h"
#include "draw/drawdev.h"
#include "frame/winprint.h"
#include "frame/winreg.h"
#include "geometry/drawsvc.h"
#include "mapwin/mapexport.h"
#include "mapwin/maprec.h"
#include "mapwin/maprender.h"
#include "mapwin/mapsys.h"
#include "mapwin/mapview.h"
#include "res/msgids.h"

namespace {

IntRect gWhole{};
IntRect gViewOnPage{};

// ---- the print loop's callbacks ----

Flag16 StepPage(PwlWindow*, void** data, PrintSettings* s, int first) {
    auto* job = static_cast<MapPrintJob*>(*data);
    if (first && !job) {
        job = new (std::nothrow) MapPrintJob{};
        if (!job) {
            ReportError(kSevError, kMsgOutOfMemory);
            return 0;
        }
        *data = job;
        if (!MapPrintJobInit(job, s->window, s)) return 0;
    }
    return job ? MapWinPrintBand(nullptr, job, first) : 0;
}

void DrawBand(PwlWindow* printWindow, void* data, PrintSettings* s) {
    auto* job = static_cast<MapPrintJob*>(data);
    if (job) MapWinPrintPage(printWindow, MapWinFromWindow(s->window), job);
}

// The scale of the print: the map's own, or as much larger as the picture
// grew to fit the page.
void Layout(PrintSettings* s) {
    MapWinRec* rec = MapWinFromWindow(s->window);
    if (!rec) return;
    s->distUnit = rec->content->distanceUnits.unit;
    s->mapScale = rec->content->scale;
    s->printScale = s->mapScale;
    if (!s->fixedPage && s->winWidth > 0 && s->winHeight > 0) {
        std::int32_t pw = 1, ph = 1;
        PrintPageRect(s, &pw, &ph, nullptr, nullptr);
        const double k =
            std::min(static_cast<double>(pw) / s->winWidth, static_cast<double>(ph) / s->winHeight);
        if (k > 0) s->printScale = s->mapScale / k;
    }
}

// A legend prints at its own size: its frames are laid out in inches with
// texts in points, which a larger picture would pull apart.
void LayoutLegend(PrintSettings* s) {
    MapWinRec* rec = MapWinFromWindow(s->window);
    if (!rec) return;
    s->distUnit = rec->content->distanceUnits.unit;
    s->mapScale = rec->content->scale;
    s->printScale = s->mapScale;
}

void Finish(void* data) {
    auto* job = static_cast<MapPrintJob*>(data);
    MapPrintJobEnd(job);
    delete job;
}

const WinPrintKindOps kMapPrint = {StepPage, nullptr, DrawBand, Layout, Finish};
const WinPrintKindOps kLegendPrint = {StepPage, nullptr, DrawBand, LayoutLegend, Finish};

}  // namespace

const IntRect* MapPrintWholePicture() {
    return &gWhole;
}

const IntRect* MapPrintViewOnPage() {
    return &gViewOnPage;
}

Flag16 MapPrintJobInit(MapPrintJob* job, PwlWindow* window, const PrintSettings* s) {
    MapWinRec* rec = MapWinFromWindow(window);
    if (!job || !rec || !s) return 0;
    *job = MapPrintJob{};
    job->window = window;
    job->resolution = s->dpiX > 0 ? s->dpiX : static_cast<std::int16_t>(PenDeviceResolution());
    std::int32_t pw = 1, ph = 1, l = 0, t = 0;
    PrintPageRect(s, &pw, &ph, &l, &t);
    job->page = IntRect{l, t, l + pw, t + ph};
    job->pictureWidth = std::max<std::int32_t>(1, s->wantWidth);
    job->pictureHeight = std::max<std::int32_t>(1, s->wantHeight);
    job->distUnit = s->distUnit;
    job->zoomFactor = s->printScale > 0 ? s->printScale : rec->content->scale;
    job->paperUnit = s->paperUnit > 0 ? s->paperUnit : static_cast<std::int16_t>(kUnitInch);
    job->savedSys = rec->content->coordSys;
    job->savedView = rec->content->view;
    job->savedSavedView = rec->content->savedView;
    return 1;
}

Flag16 MapWinPrintBand(void*, MapPrintJob* job, int firstPage) {
    MapWinRec* rec = job ? MapWinFromWindow(job->window) : nullptr;
    if (!rec) return 0;
    const std::int32_t pw = std::max(1, job->page.x2 - job->page.x1);
    const std::int32_t ph = std::max(1, job->page.y2 - job->page.y1);
    const std::int32_t W = job->pictureWidth, H = job->pictureHeight;
    if (firstPage) {
        gWhole = IntRect{0, 0, W, H};
        // Centred on the whole pages the picture needs.
        job->marginH = static_cast<int>(((static_cast<std::int64_t>(W) + pw - 1) / pw * pw - W) / 2);
        job->marginV = static_cast<int>(((static_cast<std::int64_t>(H) + ph - 1) / ph * ph - H) / 2);
        // The width of the picture on paper, times the print's scale, is its width on the map.
        const double inches = static_cast<double>(W) / std::max<std::int16_t>(1, job->resolution);
        double paper = inches;
        UnitsConvert(&paper, job->paperUnit, inches, kUnitInch);
        const double zoom = paper * job->zoomFactor;
        const DPoint centre{(job->savedView.x1 + job->savedView.x2) / 2,
                            (job->savedView.y1 + job->savedView.y2) / 2};
        job->sys = job->savedSys;
        if (zoom > 0 && std::isfinite(zoom))
            CSysSetViewByCenter(&job->sys, &gWhole, &centre, zoom, job->distUnit);
        else
            CSysSetViewMapping(&job->sys, &gWhole, &job->savedView);
        job->tile = IntRect{-job->marginH, -job->marginV, pw - job->marginH, ph - job->marginV};
        job->pageCopy = job->page;
        // The map's view on the first page.
        double h1 = job->savedView.x1 * job->sys.scaleX + job->sys.offsetX;
        double h2 = job->savedView.x2 * job->sys.scaleX + job->sys.offsetX;
        double v1 = job->savedView.y1 * job->sys.scaleY + job->sys.offsetY;
        double v2 = job->savedView.y2 * job->sys.scaleY + job->sys.offsetY;
        gViewOnPage =
            IntRect{RoundToInt(std::min(h1, h2)) + job->page.x1, RoundToInt(std::min(v1, v2)) + job->page.y1,
                    RoundToInt(std::max(h1, h2)) + job->page.x1, RoundToInt(std::max(v1, v2)) + job->page.y1};
    } else if (job->tile.x2 < W) {
        job->tile = IntRect{job->tile.x2, job->tile.y1, job->tile.x2 + pw, job->tile.y2};
    } else if (job->tile.y2 >= H) {
        return 0;
    } else {
        job->tile = IntRect{-job->marginH, job->tile.y2, pw - job->marginH, ph + job->tile.y2};
    }
    ++job->pages;
    return 1;
}

Flag16 PrintPageFrame(MapPrintJob* job, IntRect* outRect, const CoordSysRec*) {
    if (!job || !outRect) return 0;
    // The whole picture in page coordinates: picture pixel p lies at page.x1 + p - tile.x1.
    const IntRect picture{job->page.x1 - job->tile.x1, job->page.y1 - job->tile.y1,
                          job->page.x1 - job->tile.x1 + job->pictureWidth,
                          job->page.y1 - job->tile.y1 + job->pictureHeight};
    IntRect r{std::max(picture.x1, job->page.x1), std::max(picture.y1, job->page.y1),
              std::min(picture.x2, job->page.x2), std::min(picture.y2, job->page.y2)};
    *outRect = r;
    return r.x2 > r.x1 && r.y2 > r.y1 ? 1 : 0;
}

Flag16 MapWinPrintPage(PwlWindow* window, MapWinRec* rec, MapPrintJob* job) {
    if (!rec || !job || !window) return 0;
    IntRect out{};
    if (!PrintPageFrame(job, &out, &job->sys)) return 0;
    // Drawn straight onto the page, so that the printer or the PDF gets the
    // map's text, lines and regions as they are: the whole picture's system
    // moved by whole pixels onto the page (picture pixel p at page.x1 + p -
    // tile.x1), so that neighbouring pages meet without a seam, and clipped
    // to the part of the picture this page shows.
    const int shiftX = job->page.x1 - job->tile.x1, shiftY = job->page.y1 - job->tile.y1;
    CoordSysRec sys = job->sys;
    CSysShiftViewOrigin(&sys, shiftX, shiftY);
    const IntRect picture{shiftX, shiftY, shiftX + job->pictureWidth, shiftY + job->pictureHeight};
    const MapRenderLegends legends{IntRect{0, 0, job->pictureWidth, job->pictureHeight},
                                   IntPoint{-shiftX, -shiftY}, rec->window};
    MapRenderTarget target = MapTargetOfPrinter(window);
    MapRenderView view{};
    MapRenderViewOfSystem(&sys, &picture, &view);
    MapRenderSettings settings = MapRenderSettingsFor(kMapOutputPrint, view);
    settings.resolution = job->resolution;
    settings.legends = &legends;
    // The caption of one output is drawn once, then goes.
    settings.caption = rec->captionText;
    const std::int32_t state = DrawDev()->saveState(window);
    const std::int16_t clip[4] = {static_cast<std::int16_t>(out.y1), static_cast<std::int16_t>(out.x1),
                                  static_cast<std::int16_t>(out.y2), static_cast<std::int16_t>(out.x2)};
    DrawDev()->setClip(window, clip);
    MapRenderResult result{static_cast<MapLabelState*>(rec->labelState), 0};
    const Flag16 drawn = MapRender(rec->content, settings, &target, &result);
    MapWinSetCaption(rec, nullptr);
    if (WinOptionWord(window, 3)) {
        // The frame of the whole picture, on the sides this page shows.
        const int right = picture.x2 - 1, bottom = picture.y2 - 1;
        MapSysFill(window, picture.x1, picture.y1, picture.x2, picture.y1 + 1, 0);
        MapSysFill(window, picture.x1, bottom, picture.x2, bottom + 1, 0);
        MapSysFill(window, picture.x1, picture.y1, picture.x1 + 1, picture.y2, 0);
        MapSysFill(window, right, picture.y1, right + 1, picture.y2, 0);
    }
    DrawDev()->restoreState(window, state);
    return drawn;
}

void MapPrintJobEnd(MapPrintJob*) {}

Flag16 MapWinPrint(MapWinRec* rec) {
    PwlWindow* window = rec ? rec->window : nullptr;
    if (!window || !rec) return 0;
    PrintSettings s;
    PrintSettingsInit(rec->content->cartLegend ? kWinKindCartLegend : kWinKindMap, &s, window);
    return PrintWithCallback(&s, window, nullptr, DrawBand, nullptr, StepPage);
}

const WinPrintKindOps* MapPrintKindOps(int legend) {
    // A cartographic legend prints as the map it is, at its own size.
    return legend ? &kLegendPrint : &kMapPrint;
}
