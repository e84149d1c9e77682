// Printing a layout as a grid of sheets: each sheet carries one printable
// area's piece of the layout (the outer sheets their outer margins too),
// drawn at the printer's resolution; sheets without objects are skipped.
// Export draws the whole layout into a rectangle of another window.
#include <algorithm>
#include <cmath>
#include <new>

#include "core/errors.h"
#include "docwins/layout.h"
#include "docwins/layoutsys.h"
#include "frame/winprint.h"
#include "frame/winreg.h"
#include "res/msgids.h"

namespace {

// The state of one print run, handed between the callbacks as their data pointer:
// LayoutPrintNextPageProc makes it and LypFinish deletes it. The pages are in pixels of resX and
// resY, so these must stay the values the pages were computed with, or LypPageTwips converts them
// wrongly.
struct LypJob {
    std::vector<LayoutPrintPage> pages;
    std::size_t current = 0;
    std::int32_t resX = 300, resY = 300;
};

// Truncates: 12240 twips at 300 dpi are 2550 pixels. The product is taken in 64 bits because at
// 1200 dpi it outgrows 32 bits from about 1.8 million twips.
std::int32_t LypPixels(std::int32_t twips, std::int32_t res) {
    return static_cast<std::int32_t>(static_cast<std::int64_t>(twips) * res / kTwipsPerInch);
}

// The page's piece of the layout in twips.
IntRect LypPageTwips(const LayoutPrintPage& p, std::int32_t resX, std::int32_t resY) {
    // Undoes LypPixels up to truncation: 100 twips at 300 dpi become 20 pixels, and those come
    // back as 96 twips. A resolution of 0 counts as 1 to keep the division defined.
    auto back = [](std::int32_t px, std::int32_t res) {
        return static_cast<std::int32_t>(static_cast<std::int64_t>(px) * kTwipsPerInch / std::max(1, res));
    };
    return IntRect{back(p.page.x1, resX), back(p.page.y1, resY), back(p.page.x2, resX),
                   back(p.page.y2, resY)};
}

}  // namespace

// The first call builds the page list and stands on page 0; later calls move on by one and return
// 0 past the end. A job already in *data is reused, with its pages computed afresh. The layout is
// taken from the settings' window, not from the window passed in.
Flag16 LayoutPrintNextPageProc(PwlWindow*, void** data, PrintSettings* s, int first) {
    LayoutRec* layout = LayoutFromWindow(s->window);
    if (!layout) return 0;
    auto* job = static_cast<LypJob*>(*data);
    if (first) {
        if (!job) {
            job = new (std::nothrow) LypJob;
            if (!job) {
                ReportError(kSevError, kMsgOutOfMemory);
                return 0;
            }
            *data = job;
        }
        job->resX = s->dpiX > 0 ? s->dpiX : 300;
        job->resY = s->dpiY > 0 ? s->dpiY : 300;
        LayoutPrintPages(layout, job->resX, job->resY, s->pageLeft, s->pageTop, &job->pages);
        job->current = 0;
        return job->pages.empty() ? 0 : 1;
    }
    if (!job) return 0;
    ++job->current;
    return job->current < job->pages.size() ? 1 : 0;
}

// A page is printed only when an object lies on it.
Flag16 LayoutPrintPickProc(PwlWindow*, void* data, PrintSettings* s) {
    auto* job = static_cast<LypJob*>(data);
    LayoutRec* layout = LayoutFromWindow(s->window);
    if (!job || !layout || job->current >= job->pages.size()) return 0;
    const IntRect t = LypPageTwips(job->pages[job->current], job->resX, job->resY);
    std::vector<LayoutObject> objects;
    LayoutReadObjects(layout, &objects);
    bool any = false;
    for (const LayoutObject& o : objects) {
        // Normalizing works on a copy, since the overlap test below needs x1 <= x2 and y1 <= y2.
        IntRect r = o.object.bounds;
        RectNormalize(&r);
        // The comparisons are strict, so an object that merely touches the sheet's edge from
        // outside doesn't count. A line without width or height still counts when it lies inside
        // the sheet.
        if (r.x1 < t.x2 && r.x2 > t.x1 && r.y1 < t.y2 && r.y2 > t.y1) any = true;
    }
    LayoutObjectsFree(&objects);
    return any ? 1 : 0;
}

void LayoutPrintPageProc(PwlWindow* printWindow, void* data, PrintSettings* s) {
    auto* job = static_cast<LypJob*>(data);
    LayoutRec* layout = LayoutFromWindow(s->window);
    if (!job || !layout || job->current >= job->pages.size()) return;
    const LayoutPrintPage& p = job->pages[job->current];
    const IntRect t = LypPageTwips(p, job->resX, job->resY);
    // Twips to inches, the unit LayoutTransformFor is given: 2550 pixels at 300 dpi are 12240
    // twips and so 8.5 inches. These inches are mapped onto the page's sheet rectangle.
    const DRect inches{t.x1 / 1440.0, t.y1 / 1440.0, t.x2 / 1440.0, t.y2 / 1440.0};
    LayoutDrawTarget target;
    target.draw = printWindow;
    LayoutTransformFor(layout, &inches, &p.sheet, &target.transform, nullptr);
    target.zoom = 1;
    target.resolution = job->resY;
    target.printing = 1;
    // An object that spans several sheets is drawn for each of them, and the clip leaves just this
    // sheet's piece.
    target.clip = p.sheet;
    LayoutDrawObjects(layout, &target);
}

namespace {

// A run that ended before a job was made passes null, which delete accepts.
void LypFinish(void* data) {
    delete static_cast<LypJob*>(data);
}

const WinPrintKindOps kLypOps{&LayoutPrintNextPageProc, &LayoutPrintPickProc, &LayoutPrintPageProc, nullptr,
                              &LypFinish};

}  // namespace

// Lists the sheets row by row, left to right, with page as the piece of the layout and sheet as
// its place on the paper, both in pixels. With 12240 twips of paper, 11520 printable, 360 of
// margin on both sides and two pages across at 300 dpi, W is 4950. The first page spans 0 to 2475
// and the second 2475 to 4875; as 4875 >= 4950 - 80, that one is the last.
void LayoutPrintPages(const LayoutRec* layout, std::int32_t resX, std::int32_t resY, std::int32_t paperLeft,
                      std::int32_t paperTop, std::vector<LayoutPrintPage>* pages) {
    pages->clear();
    const LayoutPaper& p = layout->paper;
    const std::int32_t W = LypPixels(layout->totalWidth, resX), H = LypPixels(layout->totalHeight, resY);
    // Each length is truncated on its own, so the sum of the pages can fall a few pixels short of
    // W. The 5 extra pixels keep such a remainder from becoming a sheet of its own.
    const std::int32_t rm = LypPixels(LayoutRightMargin(layout), resX) + 5;
    const std::int32_t bm = LypPixels(LayoutBottomMargin(layout), resY) + 5;
    // At least one pixel, so that the loop moves forward on every step.
    const std::int32_t pw = std::max(1, LypPixels(p.printableWidth, resX));
    const std::int32_t ph = std::max(1, LypPixels(p.printableHeight, resY));
    const std::int32_t lm = LypPixels(p.leftMargin, resX), tm = LypPixels(p.topMargin, resY);
    LayoutPrintPage page;
    // The first sheet also carries the left and top margins, so it starts at the paper's corner
    // instead of at 0.
    page.page = IntRect{0, 0, lm + pw, tm + ph};
    page.sheet = IntRect{paperLeft, paperTop, paperLeft + page.page.x2, paperTop + page.page.y2};
    for (int guard = 0; guard < 100000; ++guard) {
        // The outer margins are added to a copy. The steps below start from the bare edges in
        // page, which would otherwise move by the margin.
        LayoutPrintPage out = page;
        // The outer sheets carry the layout's outer margins.
        if (out.page.x2 >= W - rm) {
            out.page.x2 += rm;
            out.sheet.x2 += rm;
        }
        if (out.page.y2 >= H - bm) {
            out.page.y2 += bm;
            out.sheet.y2 += bm;
        }
        pages->push_back(out);
        if (page.page.x2 < W - rm) {
            // The next column starts where this one ends and is one printable width wide. Its
            // sheet starts at 0, as the left margin belongs to the first column.
            const std::int32_t x = page.page.x2;
            page.page = IntRect{x, page.page.y1, x + pw, page.page.y2};
            page.sheet = IntRect{0, page.sheet.y1, pw, page.sheet.y2};
        } else if (page.page.y2 >= H - bm) {
            break;
        } else {
            // A new row goes back to the first column and takes the left margin again, but not the
            // top one.
            const std::int32_t y = page.page.y2;
            page.page = IntRect{0, y, lm + pw, y + ph};
            page.sheet = IntRect{paperLeft, 0, paperLeft + lm + pw, ph};
        }
    }
}

Flag16 LayoutPrint(PwlWindow* window, LayoutRec* layout) {
    if (!window || !layout) return 0;
    PrintSettings s;
    PrintSettingsInit(kWinKindLayout, &s, window);
    return PrintWithCallback(&s, window, nullptr, &LayoutPrintPageProc, &LayoutPrintPickProc,
                             &LayoutPrintNextPageProc);
}

// Fits layout->whole into rect. A resolution of 0 or less stands for the screen's horizontal one.
Flag16 LayoutRenderInto(PwlWindow* layoutWindow, PwlWindow* target, const IntRect* rect,
                        std::int32_t resolution) {
    LayoutRec* layout = LayoutFromWindow(layoutWindow);
    if (!layout || !target || !rect) return 0;
    int dx = 96, dy = 96;
    LayoutScreenDpi(&dx, &dy);
    const std::int32_t res = resolution > 0 ? resolution : dx;
    LayoutDrawTarget t;
    t.draw = target;
    LayoutTransformFor(layout, &layout->whole, rect, &t.transform, nullptr);
    const double wholeWidth = layout->whole.x2 - layout->whole.x1;
    // The target's width in inches over the layout's: 816 pixels at 96 are 8.5 inches, which for a
    // layout 17 inches wide gives 0.5. A layout without width gets 1 instead of a division by
    // zero.
    t.zoom = wholeWidth > 0 ? (static_cast<double>(rect->x2 - rect->x1) / res) / wholeWidth : 1;
    t.resolution = res;
    t.exporting = 1;
    t.clip = *rect;
    LayoutDrawObjects(layout, &t);
    return 1;
}

const WinPrintKindOps* LayoutPrintKindOps() {
    return &kLypOps;
}
