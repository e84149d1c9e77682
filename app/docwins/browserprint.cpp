// Printing a browser: the grid across and then down pages, each page laid
// out for the printer's font metrics from a copy of the window's record, so
// the window itself keeps its view. The same drawing renders a browser into
// a rectangle of another window (a picture, a layout frame).
#include <algorithm>
#include <cmath>

#include "docwins/browser.h"
#include "docwins/browsersys.h"
#include "draw/drawbusy.h"
#include "draw/drawsurface.h"
#include "frame/winprint.h"
#include "frame/winreg.h"
#include "geometry/drawsvc.h"
#include "tables/tablerec.h"

namespace {

struct PageJob {
    BrowserRec page;  // shares the window's columns, never frees them
    PrintRect out{};
};

void LayOut(PageJob* job) {
    BrowserComputeLayout(&job->page, job->out.left, job->out.top, job->out.right, job->out.bottom, 1);
    BrowserBuildColumnEdges(&job->page, 1);
}

}  // namespace

Flag16 BrowserPrintSetup(PwlWindow* printWindow, void** data, PrintSettings* settings, int first) {
    BrowserRec* rec = BrowserFromWindow(settings->window);
    if (!rec) return 0;
    auto* job = static_cast<PageJob*>(*data);
    if (first || !job) {
        if (!job) {
            job = new PageJob;
            *data = job;
        }
        job->page = *rec;
        job->page.editor = nullptr;
        job->page.screen = 0;
        job->page.printing = 1;
        job->page.rowCount = TableRowCount(rec->table);
        job->page.firstRow = 1;
        job->page.firstColumn = 0;
        PrintOutputRect(settings, &job->out);
        // Fonts are measured and drawn at the printer's resolution.
        BrowserPrintDeviceBegin(settings->dpiY);
        BrowserMeasureFont(printWindow, &job->page);
        BrowserPrintDeviceEnd();
        LayOut(job);
        return job->page.columnCount > 0 ? 1 : 0;
    }
    // Across first, then down.
    BrowserRec& p = job->page;
    if (p.lastColumn + 1 < p.columnCount) {
        p.firstColumn = p.lastColumn + 1;
    } else {
        if (p.lastRow >= p.rowCount) return 0;
        p.firstColumn = 0;
        p.firstRow = p.lastRow + 1;
    }
    LayOut(job);
    return 1;
}

void BrowserPrintPage(PwlWindow* printWindow, void* data, PrintSettings* settings) {
    auto* job = static_cast<PageJob*>(data);
    if (!job) return;
    BrowserPrintDeviceBegin(settings->dpiY);
    BrowserDraw(printWindow, &job->page, 0);
    BrowserPrintDeviceEnd();
}

namespace {

void Finish(void* data) {
    auto* job = static_cast<PageJob*>(data);
    if (!job) return;
    job->page.columns = nullptr;
    job->page.columnCount = 0;
    delete job;
}

const WinPrintKindOps kOps{&BrowserPrintSetup, nullptr, &BrowserPrintPage, nullptr, &Finish};

}  // namespace

Flag16 BrowserPrint(PwlWindow* window, BrowserRec* rec) {
    if (!window || !rec) return 0;
    PrintSettings s;
    PrintSettingsInit(kWinKindBrowser, &s, window);
    return PrintWithCallback(&s, window, nullptr, &BrowserPrintPage, nullptr, &BrowserPrintSetup);
}

namespace {

// A copy of the window's record laid out over a rectangle of another
// window, its fonts measured at the resolution: whole columns and rows from
// the window's first row and column. The copy shares the columns.
void LaidOutCopy(PwlWindow* target, const BrowserRec* rec, int l, int t, int r, int b,
                 std::int32_t resolution, BrowserRec* copy) {
    *copy = *rec;
    copy->rowSlots.clear();
    copy->rowSlotCount = 0;
    copy->editor = nullptr;
    copy->screen = 0;
    copy->printing = 1;
    copy->rowCount = TableRowCount(rec->table);
    BrowserPrintDeviceBegin(resolution);
    BrowserMeasureFont(target, copy);
    BrowserPrintDeviceEnd();
    BrowserComputeLayout(copy, l, t, r, b, 1);
    BrowserBuildColumnEdges(copy, 1);
}

void ReleaseCopy(BrowserRec* copy) {
    copy->columns = nullptr;
    copy->columnCount = 0;
}

}  // namespace

Flag16 BrowserRenderInto(PwlWindow* window, PwlWindow* target, const IntRect* rect) {
    BrowserRec* rec = BrowserFromWindow(window);
    if (!rec || !target || !rect || rect->x2 <= rect->x1 || rect->y2 <= rect->y1) return 0;
    UserBreakPending(1);
    // The target's device: its resolution and the scale its drawing asks for.
    const DrawSurfaceInfo device = DrawSurfaceOf(target);
    const double scale = device.styleScale > 0 ? device.styleScale : 1;
    const std::int32_t resolution =
        std::max<std::int32_t>(8, static_cast<std::int32_t>(std::lround(device.resolution * scale)));
    BrowserRec copy;
    LaidOutCopy(target, rec, rect->x1, rect->y1, rect->x2, rect->y2, resolution, &copy);
    BrowserPrintDeviceBegin(resolution);
    BrowserDraw(target, &copy, 0);
    BrowserPrintDeviceEnd();
    ReleaseCopy(&copy);
    return 1;
}

void BrowserContentSize(PwlWindow* window, std::int32_t width, std::int32_t height, std::int32_t* outWidth,
                        std::int32_t* outHeight) {
    *outWidth = width;
    *outHeight = height;
    BrowserRec* rec = BrowserFromWindow(window);
    if (!rec || width <= 0 || height <= 0) return;
    BrowserRec copy;
    LaidOutCopy(window, rec, 0, 0, width, height, PenDeviceResolution(), &copy);
    *outWidth = std::min(width, copy.dataRight + 1);
    *outHeight = std::min(height, copy.dataBottom + 1);
    ReleaseCopy(&copy);
}

const WinPrintKindOps* BrowserPrintKindOps() {
    return &kOps;
}
