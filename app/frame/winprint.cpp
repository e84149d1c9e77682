// Window printing over the window layer's print records and print jobs.
#include "frame/winprint.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "core/alerts.h"
#include "core/basics.h"
#include "core/errors.h"
#include "core/file.h"
#include "core/fileos.h"
#include "core/utils.h"
#include "frame/notify.h"
#include "frame/winreg.h"
#include "kestrel/windows.h"
#include "pwlwin/src/pwl_ctl.h"
#include "pwlwin/src/pwl_print.h"
#include "res/msgids.h"

namespace {

// Null until ensureSetup or a file record fills it. Callers of PrintRecordGet receive copies, so
// this record is freed only when it is replaced or reset.
PwlPrintRecord* gSetup = nullptr;  // the run's printer set-up

// Direct print jobs.
struct JobState {
    // Owned by the job from PrintJobBegin until PrintJobEnd frees it.
    PwlPrintRecord* record = nullptr;
    PrintMetrics metrics{};
    Flag16 active = 0;
};
JobState gJob;

// The print loop.
struct LoopState {
    // Set only while a document is open. PointsToPixelsX and PointsToPixelsY test it, so that
    // layout done before the document starts still uses the screen's resolution.
    PwlPrintRecord* printingTo = nullptr;
    // Borrowed from the caller of PrintWithCallback; it must be null again before loopProc
    // returns.
    PrintSettings* active = nullptr;
    int32_t scale = 0;
    Flag16 busy = 0;
    Flag16 nonInteractive = 0;
};
LoopState gLoop;

int32_t screenDpiX() {
    auto v = static_cast<int32_t>(pwl_attr_get(nullptr, kPwlAttrDpiX));
    return v > 0 ? v : 96;
}
int32_t screenDpiY() {
    auto v = static_cast<int32_t>(pwl_attr_get(nullptr, kPwlAttrDpiY));
    return v > 0 ? v : 96;
}

int16_t clamp16(int32_t v) {
    // Saturates where a plain cast would wrap: 40000 becomes 32767, not a negative size.
    return static_cast<int16_t>(std::clamp<int32_t>(v, -32768, 32767));
}

// A record of the file device: printing into a PDF instead of a printer.
bool isFileRecord(const PwlPrintRecord* record) {
    return record && std::strcmp(pwl_print_device_name(record), kPwlnPdfDevice) == 0;
}

// Makes the run's set-up on first use; 0 when there is no printer.
Flag16 ensureSetup() {
    if (gSetup) return 1;
    gSetup = pwl_print_new_record();
    if (!gSetup) return 0;
    // Passed by address because the stored printer's record may take the place of this one.
    PrintRecordApplyPrefs(&gSetup);
    return 1;
}

}  // namespace

const WinPrintKindOps* WinPrintKindOf(int kind) {
    const WinKindOps* ops = WinKindGetOps(kind);
    return ops ? ops->print : nullptr;
}

// ---------------------------------------------------------------------------
// Printer set-up.

void PrintRecordApplyPrefs(PwlPrintRecord** record) {
    if (!record || !*record) return;
    int16_t useStored = 0, paper = 1, orientation = 1;
    char name[256] = {};
    // Entry 14 is read piece by piece: a 2-byte switch at offset 0, the paper at 2, the
    // orientation at 4 and the 256-byte printer name at 6.
    PrefsGet(&useStored, 14, 0, 2);
    if (!useStored) return;
    PrefsGet(&paper, 14, 2, 2);
    PrefsGet(&orientation, 14, 4, 2);
    PrefsGet(name, 14, 6, 256);
    // The name fills the whole buffer when read, so the end is forced before it is used as a
    // string.
    name[255] = 0;
    PwlPrintRecord* stored = pwl_print_new_named_record(name);
    if (!stored) {
        // The printer is gone: the default printer is used from now on.
        int16_t zero = 0;
        // Clearing the switch makes later calls return early, and the caller's record stays as it
        // was.
        PrefsSet(&zero, 14, 0, 2);
        return;
    }
    if (stored->dev_mode) {
        // A value is written only where the device's own field bits say it is present.
        if (stored->dev_mode->fields & kPwlDmOrientation) stored->dev_mode->orientation = orientation;
        if (stored->dev_mode->fields & kPwlDmPaperSize) stored->dev_mode->paper_size = paper;
    }
    // Carries the file name over, so a chosen output file survives the change of printer. This
    // must come before the old record is freed.
    std::memcpy(stored->file_name, (*record)->file_name, sizeof stored->file_name);
    pwl_print_free_record(*record);
    *record = stored;
}

// Gives a copy of the run's set-up with the window's own printer settings laid over it. The caller
// owns the copy and frees it with PrintRecordFree; null means no set-up or a failed copy.
PwlPrintRecord* PrintRecordGet(PwlWindow* window) {
    if (!ensureSetup()) {
        ReportError(4, kMsgNoPrinterSetUp);
        return nullptr;
    }
    PwlPrintRecord* copy = pwl_print_copy_record(gSetup);
    if (!copy) return nullptr;
    // The window's record goes through a pair of handles into the copy; the handles' blocks belong
    // to this function and are freed here.
    if (const PwlPrintRecord* own = WinPrinterGet(window)) {
        PwlPrintHandles h{};
        if (pwl_print_record_to_handles(own, &h)) {
            pwl_print_record_from_handles(&h, copy);
            PrinterRecFreeBlocks(&h);
        }
    }
    // A file device record is valid as it stands; a printer record is checked.
    if (!isFileRecord(copy)) pwl_print_validate_record(copy);
    return copy;
}

void PrintRecordReset() {
    PrintRecordFree(gSetup);
    // ensureSetup returns at once for a non-null pointer, so without this line the freed record
    // would stay in use.
    gSetup = nullptr;
    ensureSetup();
}

void PrintRecordFree(PwlPrintRecord* record) {
    if (record) pwl_print_free_record(record);
}

Flag16 PrintToFileSet(PwlWindow*, const char* path) {
    // With no printer there is no file name to take away, so a null path succeeds; a real path
    // makes a file device record the run's set-up.
    if (!gSetup && !ensureSetup()) {
        if (!path) return 1;
        gSetup = pwl_print_new_file_record(path);
        return gSetup ? 1 : 0;
    }
    return pwl_print_set_file_name(gSetup, path);
}

Flag16 PrinterHasDefaultCheck() {
    return PrinterHasDefault();
}

Flag16 PrinterHasDefault() {
    // Found by trial: a new record can be made only when there is a default printer.
    PwlPrintRecord* r = pwl_print_new_record();
    if (!r) return 0;
    pwl_print_free_record(r);
    return 1;
}

Flag16 PrintPageMetrics(PwlPrintRecord* record, PrintMetrics* m) {
    int32_t h = 0, w = 0, dy = 0, dx = 0;
    // The escape fills height before width and vertical before horizontal resolution, the reverse
    // of PrintMetrics, hence the changed order below. On failure the caller's metrics stay
    // untouched.
    if (!pwl_app_escape(4000, reinterpret_cast<PwlAttrValue>(record), &h, &w, &dy, &dx)) return 0;
    if (m) *m = PrintMetrics{clamp16(w), clamp16(h), clamp16(dx), clamp16(dy)};
    pwl_print_validate_record(record);
    return 1;
}

// A set-up exists to print to: a printer, or the file device.
static Flag16 haveSetup() {
    return gSetup || PrinterHasDefault() ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Print settings.

void PrintSettingsInit(int32_t kind, PrintSettings* s, PwlWindow* window) {
    if (!s) return;
    FileCloseIdle();
    *s = PrintSettings{};
    s->kind = kind;
    s->window = window;
    s->printMode = kind == kWinKind3D ? 1 : 2;
    // A map fits the page unless its options say otherwise.
    if (kind == kWinKindMap) s->sizeMode = 2;
    // ensureSetup is reached only when a set-up or a default printer exists; otherwise one copy is
    // assumed.
    s->copies = (gSetup || PrinterHasDefault()) && ensureSetup() ? PrinterCopies(gSetup) : 1;
    s->firstPage = 1;
    // No upper limit: the printing then ends when the step callback gives 0.
    s->lastPage = kPrintLastPageAll;
    s->base = 10;
    s->paperUnit = 2;
}

void PrintComputeLayout(PrintSettings* s, PwlPrintRecord* record, PwlWindow* window, int withMargins) {
    if (!s) return;
    PrintMetrics m{};
    PwlPrintRecord* made = nullptr;
    // The second pointer marks a record made here, which is freed at the end; a record passed in
    // stays the caller's.
    if (!record && haveSetup()) record = made = PrintRecordGet(window);
    bool printer = record && PrintPageMetrics(record, &m);
    int32_t sx = screenDpiX(), sy = screenDpiY();
    // 8.5 by 11 inches: at 96 dots per inch this gives 96 * 17 / 2 = 816 by 1056 pixels.
    if (!printer) {
        // No printer: a letter page at the screen's resolution.
        m = PrintMetrics{clamp16(sx * 17 / 2), clamp16(sy * 11), clamp16(sx), clamp16(sy)};
    }
    s->pageWidth = m.width;
    s->pageHeight = m.height;
    s->dpiX = m.dpiX;
    s->dpiY = m.dpiY;
    PwlRect client{};
    if (window && pwl_win_is_valid(window)) pwl_win_get_client_rect(window, &client);
    // Converts the client size from screen to printer pixels: 800 pixels at 96 dpi become 5000 at
    // 600 dpi, the same size in inches.
    s->winWidth = clamp16(MulDivRound(client.right - client.left, m.dpiX, sx));
    s->winHeight = clamp16(MulDivRound(client.bottom - client.top, m.dpiY, sy));
    if (withMargins) {
        // Options 0 to 3 hold the left, right, top and bottom margins in inches. Without
        // withMargins, the margins already in the settings stand.
        s->marginLeft = RoundToInt(WinOptionDoubleGet(window, 0) * m.dpiX);
        s->marginRight = RoundToInt(WinOptionDoubleGet(window, 1) * m.dpiX);
        s->marginTop = RoundToInt(WinOptionDoubleGet(window, 2) * m.dpiY);
        s->marginBottom = RoundToInt(WinOptionDoubleGet(window, 3) * m.dpiY);
    }
    // Paper units are inches: one device pixel is 1/dpi of one.
    s->paperUnit = 2;
    // Enough decimals to tell device pixels apart in inches: log10(600) is about 2.78 and gives 3,
    // while 300 dpi gives 2.
    s->decimals = static_cast<int16_t>(m.dpiX > 0 ? std::lround(std::log10(static_cast<double>(m.dpiX))) : 0);
    s->base = 10;
    PrintRect page{};
    if (printer) {
        PrinterPaperRect(record, &page);
    } else {
        page = PrintRect{0, 0, m.width, m.height};
    }
    s->pageLeft = page.left;
    s->pageTop = page.top;
    s->pageRight = page.right;
    s->pageBottom = page.bottom;
    PrintRecordFree(made);
}

void PrintMarginsStore(PwlWindow* window) {
    // Margins are taken from the running print, so outside the print loop this does nothing. It is
    // the reverse of PrintComputeLayout: pixels divided by dpi give inches again.
    const PrintSettings* s = gLoop.active;
    if (!s || !window) return;
    if (s->dpiX > 0) {
        WinOptionDoubleSet(window, 0, static_cast<double>(s->marginLeft) / s->dpiX);
        WinOptionDoubleSet(window, 1, static_cast<double>(s->marginRight) / s->dpiX);
    }
    if (s->dpiY > 0) {
        WinOptionDoubleSet(window, 2, static_cast<double>(s->marginTop) / s->dpiY);
        WinOptionDoubleSet(window, 3, static_cast<double>(s->marginBottom) / s->dpiY);
    }
}

// One axis of the usable area: the page size, the sheet's extent and the two margins.
static void usableAxis(int32_t pageSize, int32_t lo, int32_t hi, int32_t marginLo, int32_t marginHi,
                       int32_t* size, int32_t* start) {
    // Example with a page of 4800, a sheet from -150 to 4950 and margins of 600: the extent is
    // 5100, and g is 4790, the printable size less 10 pixels.
    int32_t e = hi - lo;
    int32_t g = std::min(pageSize, e) - 10;
    // A negative start means the sheet begins before the printable area, so that strip plus 10
    // pixels is kept free: 10 + 150 = 160. Otherwise the spare room is split evenly between both
    // sides.
    int32_t a = lo < 0 ? 10 - lo : (e - g) / 2;
    // Margins count from the sheet's edge and can't be smaller than the unprintable strip. In the
    // example both stay 600, which leaves a size of 5100 - 1200 = 3900 starting at 600 - 150 =
    // 450.
    int32_t usedLo = std::max(marginLo, a);
    int32_t usedHi = std::max(marginHi, e - a - g);
    *size = std::max(1, e - usedLo - usedHi);
    *start = usedLo + lo;
}

void PrintPageRect(const PrintSettings* s, int32_t* width, int32_t* height, int32_t* left, int32_t* top) {
    // Null settings give a 1 by 1 area at the origin, so a caller never divides by a zero size.
    int32_t w = 1, h = 1, l = 0, t = 0;
    if (s) {
        usableAxis(s->pageWidth, s->pageLeft, s->pageRight, s->marginLeft, s->marginRight, &w, &l);
        usableAxis(s->pageHeight, s->pageTop, s->pageBottom, s->marginTop, s->marginBottom, &h, &t);
    }
    if (width) *width = w;
    if (height) *height = h;
    if (left) *left = l;
    if (top) *top = t;
}

void PrintOutputRect(PrintSettings* s, PrintRect* rect) {
    if (!s || !rect) return;
    int32_t w, h, l, t;
    PrintPageRect(s, &w, &h, &l, &t);
    // Both sides must fit; the picture is then centred. A picture 3000 wide in a usable width of
    // 3900 starts 450 pixels in from the left.
    if (s->wantWidth <= w && s->wantHeight <= h) {
        int32_t ol = l + (w - s->wantWidth) / 2, ot = t + (h - s->wantHeight) / 2;
        *rect = PrintRect{ol, ot, ol + s->wantWidth, ot + s->wantHeight};
    } else {
        // Too large: no margins, and the picture takes the whole usable area.
        s->marginLeft = s->marginRight = s->marginTop = s->marginBottom = 0;
        // Measured again because the usable area has grown with the margins gone. The zeroed
        // margins stay in the settings.
        PrintPageRect(s, &w, &h, &l, &t);
        *rect = PrintRect{l, t, l + w, t + h};
    }
    s->outLeft = rect->left;
    s->outTop = rect->top;
    s->outRight = rect->right;
    s->outBottom = rect->bottom;
}

// ---------------------------------------------------------------------------
// The print loop.

namespace {

// Travels through pwl_print_run as one integer and lives on PrintWithCallback's stack; data and
// printed carry results back.
struct LoopArgs {
    PrintSettings* settings;
    PwlWindow* window;
    void* data;
    PrintDrawBandFn drawBand;
    PrintPreparePageFn preparePage;
    PrintStepPageFn stepPage;
    Flag16 printed;
};

PwlWindow* beginDoc(PwlPrintRecord* record, PwlWindow* window) {
    char title[81] = {};
    if (window && pwl_win_is_valid(window)) pwl_win_get_title(window, title, sizeof title);
    FileCloseIdle();
    PwlWindow* pw = pwl_print_begin_doc(record, title);
    if (!pw) return nullptr;
    // Drawing code that asks the print window for its record finds an empty one.
    pwl_win_set_data(pw, reinterpret_cast<PwlAttrValue>(new WindowRec{}));
    // The print window has options of its own, so the source window's block 2 is copied into its
    // block 0, where loopProc reads it.
    WinOptionBlock block{};
    WinOptionBlockGet(window, 2, &block);
    WinOptionBlockSet(pw, 0, &block);
    pwl_attr_set(nullptr, 10058, block.w[1]);
    return pw;
}

Flag16 endDoc(PwlWindow* pw, PwlPrintRecord* record) {
    // Frees the record beginDoc allocated and clears the pointer before the document ends, so
    // nothing called from there can reach freed memory.
    delete reinterpret_cast<WindowRec*>(pwl_win_get_data(pw));
    pwl_win_set_data(pw, 0);
    WinFreePrintSetup(pw);
    pwl_attr_set(nullptr, 10058, 0);
    return pwl_print_end_doc(pw, record);
}

int32_t loopProc(intptr_t arg) {
    auto* a = reinterpret_cast<LoopArgs*>(arg);
    PrintSettings* s = a->settings;
    if (GetSuppressAlerts()) {
        ReportError(2, kMsgDialogWhileSuppressed);
        return 0;
    }
    if (!haveSetup()) {
        ReportError(4, kMsgNoPrinterSetUp);
        return 0;
    }
    PwlPrintRecord* record = PrintRecordGet(a->window);
    if (!record) return 0;
    FileCloseIdle();
    PrintComputeLayout(s, record, a->window, 1);
    // PrintLayoutPages takes no arguments, so the settings must be in place before it is called.
    gLoop.active = s;
    PrintLayoutPages();
    if (!gLoop.nonInteractive) {
        PrinterSetupRequest req{record, a->window, 0, 0, 0};
        if (!PrinterApplySetup(&req)) {
            // The settings belong to the caller and may be gone after the return, so the pointer
            // is dropped on this path too.
            gLoop.active = nullptr;
            PrintRecordFree(record);
            return 0;
        }
        // The set-up may hand back a different record; this one is printed with and freed from
        // here on.
        record = req.record;
    }
    FileCloseIdle();
    // Exit is refused while a print runs.
    gLoop.busy = 1;
    PrintFlagSet(1);
    PwlWindow* pw = beginDoc(record, a->window);
    if (pw) {
        pwl_cursor_set_wait();
        gLoop.printingTo = record;
        PrintSetScale(s->dpiX, s->dpiY);
        s->state = 1;
        PrintRect out{};
        PrintOutputRect(s, &out);
        WinOptionBlock block{};
        WinOptionBlockGet(pw, 0, &block);
        if (block.w[6]) {
            pwl_attr_set(nullptr, 10043, block.w[6]);
            // Printer pixels per screen pixel, rounded and held between 1 and 10: 600 / 96 = 6.25
            // gives 6, and 1200 / 96 = 12.5 is held to 10.
            pwl_attr_set(nullptr, 10044,
                         std::clamp(RoundToInt(static_cast<double>(s->dpiX) / screenDpiX()), 1, 10));
            pwl_attr_set(nullptr, 10045,
                         std::clamp(RoundToInt(static_cast<double>(s->dpiY) / screenDpiY()), 1, 10));
        } else {
            pwl_attr_set(nullptr, 10043, 0);
        }
        void* data = a->data;
        // The first call, with 1, starts the sequence and later ones, with 0, move on a page; 0 as
        // the answer ends it. With no callback there is exactly one page.
        Flag16 stepped = a->stepPage ? a->stepPage(pw, &data, s, 1) : 1;
        // Steps over the pages before the first one wanted: with firstPage 3 it runs twice. With
        // no callback, a first page above 1 prints nothing.
        for (int32_t p = 1; stepped && p < s->firstPage; ++p)
            stepped = a->stepPage ? a->stepPage(pw, &data, s, 0) : 0;
        // Computed in 64 bits so that a very large last page can't overflow; a last page before
        // the first gives no pages.
        int64_t count = static_cast<int64_t>(s->lastPage) - s->firstPage + 1;
        bool failed = false;
        for (int64_t page = 0; page < count && stepped; ++page) {
            // A page whose preparation gives 0 is left out, but the sequence still moves on.
            if (!a->preparePage || a->preparePage(pw, data, s)) {
                // Copies are made page by page, so two copies of two pages come out as 1, 1, 2, 2.
                for (int32_t c = 0; c < std::max(1, s->copies); ++c) {
                    FileCloseIdle();
                    if (!pwl_print_begin_page(record)) continue;
                    // Once a page has failed to end, the remaining copies of it are begun and
                    // ended without drawing, and the page loop then stops.
                    if (!failed)
                        while (pwl_print_next_band())
                            if (a->drawBand) a->drawBand(pw, data, s);
                    FileCloseIdle();
                    if (!pwl_print_end_page(record)) failed = true;
                }
            }
            if (failed) break;
            stepped = a->stepPage ? a->stepPage(pw, &data, s, 0) : 0;
        }
        // The step callback may have replaced the data; storing it lets PrintWithCallback pass the
        // final pointer to finish.
        a->data = data;
        FileCloseIdle();
        pwl_attr_set(nullptr, 10043, 0);
        gLoop.printingTo = nullptr;
        a->printed = endDoc(pw, record);
        pwl_cursor_end_wait();
    }
    // Reached whether or not the document could be started, so the busy state, the scale and the
    // record are undone in both cases.
    gLoop.busy = 0;
    PrintFlagSet(0);
    gLoop.active = nullptr;
    PrintClearScale();
    PrintRecordFree(record);
    return a->printed;
}

}  // namespace

Flag16 PrintWithCallback(PrintSettings* settings, PwlWindow* window, void* data, PrintDrawBandFn drawBand,
                         PrintPreparePageFn preparePage, PrintStepPageFn stepPage) {
    if (!settings) return 0;
    LoopArgs a{settings, window, data, drawBand, preparePage, stepPage, 0};
    pwl_print_run(&loopProc, reinterpret_cast<intptr_t>(&a));
    const WinPrintKindOps* ops = WinPrintKindOf(settings->kind);
    // Runs after a refused or failed print as well, so data made by the callbacks, or passed in by
    // the caller, is released as long as it isn't null.
    if (ops && ops->finish && a.data) ops->finish(a.data);
    return a.printed;
}

Flag16 PrintWindow(PwlWindow* window) {
    int32_t kind = 0;
    void* kindData = nullptr;
    GetWindowKind(window, &kind, &kindData);
    const WinPrintKindOps* ops = WinPrintKindOf(kind);
    if (!ops) return 0;
    PrintSettings s;
    PrintSettingsInit(kind, &s, window);
    return PrintWithCallback(&s, window, nullptr, ops->drawBand, ops->preparePage, ops->stepPage);
}

// With no printer installed, the desktop prints into a file that the print
// dialog names: each print offers the front window's title in the current folder.
static void fileStandsInForPrinter(PwlWindow* window) {
    const bool fileDevice = isFileRecord(gSetup);
    // Goes on only when the current set-up is missing or already a file device, the program has a
    // desktop, and no default printer exists.
    if ((gSetup && !fileDevice) || pwl_app_is_headless() || PrinterHasDefault()) return;
    char title[81] = {};
    if (window && pwl_win_is_valid(window)) pwl_win_get_title(window, title, sizeof title);
    // A slash in the title would be read as a folder: "A/B" becomes "A_B".
    for (char& c : title)
        if (c == '/') c = '_';
    char folder[kPwlPrintFileName] = {};
    if (FileOsGet()->currentFolder(folder, sizeof folder) != 0) folder[0] = 0;
    std::string path = std::string(folder) + "/" + (title[0] ? title : "Orvane") + ".pdf";
    // A path that doesn't fit the record's buffer is dropped whole, since a cut one would name
    // another file.
    const char* name = path.size() < kPwlPrintFileName ? path.c_str() : nullptr;
    if (fileDevice)
        pwl_print_set_file_name(gSetup, name);
    else
        gSetup = pwl_print_new_file_record(name);
}

void PrintFrontWindowCmd() {
    PwlWindow* w = GetLastDocumentWindow();
    if (GetSuppressAlerts()) {
        ReportError(2, kMsgDialogWhileSuppressed);
        return;
    }
    // Must come before PrintRecordGet, which reports an error when there is neither a printer nor
    // a file device.
    fileStandsInForPrinter(w);
    // A trial only: it shows that printing is possible and is freed again, as loopProc gets its
    // own record.
    PwlPrintRecord* r = PrintRecordGet(w);
    FileCloseIdle();
    if (!r) {
        BroadcastNotify(13);
        return;
    }
    PrintRecordFree(r);
    if (w) PrintWindow(w);
}

void PrintSetNonInteractive(Flag16 flag) {
    // Stays in force for later prints until it is set again; while it is set, loopProc skips the
    // printer set-up request.
    gLoop.nonInteractive = flag;
}

Flag16 PrintBusy() {
    return gLoop.busy;
}

const PrintSettings* PrintActiveSettings() {
    return gLoop.active;
}

// ---------------------------------------------------------------------------
// Scaling.

void PrintSetScale(int32_t xr, int32_t yr) {
    // The smaller axis decides: 600 by 300 dpi on a 96 dpi screen gives 6 and 3, so the factor is
    // 3.
    gLoop.scale = std::min(RoundToInt(static_cast<double>(xr) / screenDpiX()),
                           RoundToInt(static_cast<double>(yr) / screenDpiY()));
}

void PrintClearScale() {
    gLoop.scale = 0;
}

int32_t PrintScaleFactor() {
    return gLoop.scale;
}

int32_t PointsToPixelsX(int32_t points) {
    // A direct job's resolution comes first, then that of a document being printed, then the
    // screen's. With 72 points to the inch, 12 points are 100 pixels at 600 dpi and 16 at 96.
    int32_t dpi = screenDpiX();
    if (gJob.active)
        dpi = gJob.metrics.dpiX;
    else if (gLoop.active && gLoop.printingTo)
        dpi = gLoop.active->dpiX;
    return MulDivRound(points, dpi, 72);
}

int32_t PointsToPixelsY(int32_t points) {
    int32_t dpi = screenDpiY();
    if (gJob.active)
        dpi = gJob.metrics.dpiY;
    else if (gLoop.active && gLoop.printingTo)
        dpi = gLoop.active->dpiY;
    return MulDivRound(points, dpi, 72);
}

// ---------------------------------------------------------------------------
// Direct print jobs.

void PrintJobBegin(PwlWindow* window) {
    PwlPrintRecord* r = PrintRecordGet(window);
    if (!r) {
        // Having no printer isn't an error here: the report is cleared, and callers learn the
        // outcome from PrintJobActive.
        ErrClear();
        return;
    }
    pwl_print_validate_record(r);
    PwlNdc dc = pwl_print_get_dc(r, 1);
    // The device context is kept only in this attribute, from which PrintJobEnd fetches it for
    // release.
    pwl_attr_set(nullptr, 10029, reinterpret_cast<PwlAttrValue>(dc));
    PrintPageMetrics(r, &gJob.metrics);
    gJob.record = r;
    gJob.active = 1;
}

void PrintJobEnd(PwlWindow*) {
    auto dc = reinterpret_cast<PwlNdc>(pwl_attr_get(nullptr, 10029));
    // The context was made from the record, so it is released before the record is freed.
    if (dc) pwl_print_release_dc(dc);
    pwl_attr_set(nullptr, 10029, 0);
    gJob.metrics = PrintMetrics{};
    gJob.active = 0;
    PrintRecordFree(gJob.record);
    gJob.record = nullptr;
}

Flag16 PrintJobActive() {
    return gJob.active;
}
