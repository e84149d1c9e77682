// Printing a browser: the grid across and then down pages, each page laid
// out for the printer's font metrics from a copy of the window's record, so
// the window itself keeps its view.
#include <algorithm>

#include "docwins/browser.h"
#include "frame/winprint.h"
#include "geometry/drawsvc.h"
#include "tables/tablerec.h"

void BrowserMeasureFont(PwlWindow* window, BrowserRec* rec);

namespace {

struct PageJob {
    BrowserRec page;  // shares the window's columns, never frees them
    PrintRect out{};
};

void LayOut(PageJob* job) {
    BrowserComputeLayout(&job->page, job->out.left, job->out.top, job->out.right, job->out.bottom, 1);
    BrowserBuildColumnEdges(&job->page, 1);
}

Flag16 StepPage(PwlWindow* printWindow, void** data, PrintSettings* settings, int first) {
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
        const std::int32_t screen = PenDeviceResolution();
        SetPenDeviceResolution(settings->dpiY);
        BrowserMeasureFont(printWindow, &job->page);
        SetPenDeviceResolution(screen);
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

void DrawBand(PwlWindow* printWindow, void* data, PrintSettings* settings) {
    auto* job = static_cast<PageJob*>(data);
    if (!job) return;
    const std::int32_t screen = PenDeviceResolution();
    SetPenDeviceResolution(settings->dpiY);
    BrowserDraw(printWindow, &job->page, 0);
    SetPenDeviceResolution(screen);
}

void Finish(void* data) {
    auto* job = static_cast<PageJob*>(data);
    if (!job) return;
    job->page.columns = nullptr;
    job->page.columnCount = 0;
    delete job;
}

const WinPrintKindOps kOps{&StepPage, nullptr, &DrawBand, nullptr, &Finish};

}  // namespace

void BrowserPrintInstall(int on) {
    WinPrintSetKindOps(2, on ? &kOps : nullptr);
}
