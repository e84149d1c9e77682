#pragma once
// Window printing: the run's printer set-up (the default printer with the
// printer preferences applied), a set-up copy per print, the print settings
// of one print, the print loop over the window layer's print jobs, the
// scale services that drawing code uses while it draws for a printer, and
// direct print jobs for code that draws one item straight into the printer.
//
// A window kind prints through the page callbacks of its kind table
// (WinKindOps::print); a kind without callbacks cannot be printed.
#include <cstdint>
#include <string>

#include "core/types.h"

struct PwlWindow;
struct PwlPrintRecord;
struct PwlPrintHandles;

// One print of one window (zero-filled when made).
struct PrintSettings {
    int16_t state;  // 1 once the print loop runs
    int32_t kind;
    PwlWindow* window;
    int16_t printMode;  // 1 for 3D map windows, 2 for the others
    int16_t kindWord0;
    int32_t kindWord1, kindWord2;
    int16_t pageWidth, pageHeight;  // device pixels
    int16_t dpiX, dpiY;             // pixels per inch
    int16_t winHeight, winWidth;    // the window's client size at the printer's resolution
    int32_t outLeft, outTop, outRight, outBottom;
    int32_t pageLeft, pageTop, pageRight, pageBottom;  // the sheet in printable-area pixels
    int32_t marginLeft, marginRight, marginTop, marginBottom;
    int32_t wantWidth, wantHeight;  // set by the window kind's page code
    int32_t copies, firstPage, lastPage;
    // Sizing on paper (the print options of the kinds).
    int16_t sizeMode;   // 0 as on screen, 1 fit keeping proportions, 2 fill the page, 3 custom
    int16_t fixedPage;  // map windows fill the page exactly
    int16_t pageRange;  // browsers: 0 all pages, 1 the range
    int16_t distUnit;
    double mapScale, printScale, printedWidth, printedHeight;
    // Number format of printed lengths.
    int16_t paperUnit, decimals, base;
};

constexpr int32_t kPrintLastPageAll = 2147483647;

// The page callbacks of a window kind. `data` is the kind's own state for one
// print, which stepPage may make (first call) and the kind frees at the end.
struct WinPrintKindOps {
    // Moves to the next page (first: to the first one); 0 when there is none.
    Flag16 (*stepPage)(PwlWindow* printWindow, void** data, PrintSettings* settings, int first);
    // 0 passes over the page (it still counts).
    Flag16 (*preparePage)(PwlWindow* printWindow, void* data, PrintSettings* settings);
    // Draws the page into the print window; called once for each band.
    void (*drawBand)(PwlWindow* printWindow, void* data, PrintSettings* settings);
    // Sizes the window's picture on the page (optional): wanted output size,
    // print scale; called with the settings laid out on the page.
    void (*layoutPages)(PrintSettings* settings);
    // Frees `data` at the end of the print (optional).
    void (*finish)(void* data);
};
// The page callbacks of a kind (its table's print entry), or null.
const WinPrintKindOps* WinPrintKindOf(int kind);

// ---------------------------------------------------------------------------
// Printer set-up.

// A validated copy of the current set-up with the window's own printer
// applied; the caller frees it. Null (message 1970) without any set-up.
PwlPrintRecord* PrintRecordGet(PwlWindow* window);
void PrintRecordReset();
void PrintRecordFree(PwlPrintRecord* record);
void PrintRecordApplyPrefs(PwlPrintRecord** record);
// Sets or, with null, clears the file the next print goes to. Printing to a
// file needs no printer: without one the set-up is the file device.
Flag16 PrintToFileSet(PwlWindow* window, const char* path);
Flag16 PrinterHasDefaultCheck();
struct PrintMetrics {
    int16_t width, height, dpiX, dpiY;
};
Flag16 PrintPageMetrics(PwlPrintRecord* record, PrintMetrics* metrics);

// ---------------------------------------------------------------------------
// Print settings and the print loop.

void PrintSettingsInit(int32_t kind, PrintSettings* settings, PwlWindow* window);
void PrintComputeLayout(PrintSettings* settings, PwlPrintRecord* record, PwlWindow* window, int withMargins);
void PrintMarginsStore(PwlWindow* window);
void PrintPageRect(const PrintSettings* settings, int32_t* width, int32_t* height, int32_t* left,
                   int32_t* top);
struct PrintRect {
    int32_t left, top, right, bottom;
};
void PrintOutputRect(PrintSettings* settings, PrintRect* rect);

using PrintDrawBandFn = void (*)(PwlWindow* printWindow, void* data, PrintSettings* settings);
using PrintPreparePageFn = Flag16 (*)(PwlWindow* printWindow, void* data, PrintSettings* settings);
using PrintStepPageFn = Flag16 (*)(PwlWindow* printWindow, void** data, PrintSettings* settings, int first);
// Runs the print loop for the window; 1 when the document printed.
Flag16 PrintWithCallback(PrintSettings* settings, PwlWindow* window, void* data, PrintDrawBandFn drawBand,
                         PrintPreparePageFn preparePage, PrintStepPageFn stepPage);
// Prints a window through its kind's page callbacks.
Flag16 PrintWindow(PwlWindow* window);
// Print command 111: the most recently active document window.
void PrintFrontWindowCmd();
// While set, prints run without the print dialog (the language's print statement).
void PrintSetNonInteractive(Flag16 flag);
Flag16 PrintBusy();
const PrintSettings* PrintActiveSettings();

// ---------------------------------------------------------------------------
// Scaling while drawing for a printer.

void PrintSetScale(int32_t xResolution, int32_t yResolution);
void PrintClearScale();
int32_t PrintScaleFactor();
int32_t PointsToPixelsX(int32_t points);
int32_t PointsToPixelsY(int32_t points);

// ---------------------------------------------------------------------------
// Direct print jobs.

void PrintJobBegin(PwlWindow* window);
void PrintJobEnd(PwlWindow* window);
Flag16 PrintJobActive();

// ---------------------------------------------------------------------------
// Sizing on the page and the printer's set-up dialogs.

void PrintLayoutPages();
// The sheet in printable-area pixels; a letter sheet at screen resolution without a printer.
void PrinterPaperRect(PwlPrintRecord* record, PrintRect* rect);
// Refuses printers that scale by themselves (none do here) and runs the set-up.
Flag16 PrinterScalingCheck(PwlPrintRecord** job, PwlWindow* window);
Flag16 PrintWindowSetup(PwlPrintRecord** record, PwlWindow* window);

struct PrinterSetupRequest {
    PwlPrintRecord* record;
    PwlWindow* window;
    int16_t mode;  // 0 print dialog, 1 page set-up dialog
    int16_t changed;
    int16_t forceChanged;
};
Flag16 PrinterApplySetup(PrinterSetupRequest* request);
int32_t PrinterCopies(const PwlPrintRecord* record);
// Frees the device-mode and device-names blocks of a handles record and nulls them.
void PrinterRecFreeBlocks(PwlPrintHandles* handles);
Flag16 PrinterHasDefault();
// How a copy count is split between the driver (which makes at most
// `driverMax` itself) and the program's own passes; 0 leaves it as asked.
Flag16 PrinterSplitCopies(int32_t wanted, int32_t driverMax, int32_t* driverCopies, int32_t* passes);
// Whether margins (in dots at `dpi`) leave room on a paper side given in
// tenths of a millimetre.
Flag16 PrinterMarginsFit(int32_t marginA, int32_t marginB, int32_t dpi, int32_t paperTenthMm);

// ---------------------------------------------------------------------------
// A window's own print set-up: its printer, page blocks and margins.

struct WinOptionBlock {
    int16_t w[8];
};
void WinOptionBlockGet(PwlWindow* window, int type, WinOptionBlock* block);
Flag16 WinOptionBlockSet(PwlWindow* window, int type, const WinOptionBlock* block);
void WinOptionBlockDefault(PwlWindow* window, int type);
void WinOptionBlockReset(PwlWindow* window);
int16_t WinOptionWord(PwlWindow* window, int index);
double WinOptionDoubleGet(PwlWindow* window, int index);
Flag16 WinOptionDoubleSet(PwlWindow* window, int index, double value);
void WinOptionsMarkDirty(PwlWindow* window);
Flag16 WinOptionsDirty(PwlWindow* window);
int16_t WinPrintValueGet(PwlWindow* window);
void WinPrintValueSet(PwlWindow* window, int16_t value);
// The window's own printer (a record it keeps), or null.
const PwlPrintRecord* WinPrinterGet(PwlWindow* window);
Flag16 WinPrinterSet(PwlWindow* window, const PwlPrintRecord* record);
void WinPrintSetupFree(PwlWindow* window);
// The window's own printer and page block go (the defaults hold again);
// notification 13 tells the windows.
void WinReleaseExtras(PwlWindow* window);
// The window's own export options go.
void WinOptionsFreeExtra(PwlWindow* window);
void WinFreePrintSetup(PwlWindow* window);
// Forgets every window's print set-up (the registry's reset at the end of a run).
void WinPrintOptionsReset();
Flag16 WinPrintOptionsUpdate(PwlWindow* window, const int16_t settings[8], uint32_t flags);
Flag16 WinStorePrinterSetup(PwlWindow* window);

// The print and export settings of its own a workspace keeps for a window
// (printer statements and export statements in the workspace's words), "" when it has none.
std::string WinPrintSettingsStatements(PwlWindow* window);

// A printer request of the Set Window statement.
struct WinPrinterRequest {
    uint32_t flags;
    const char* printerName;  // flag 0x2
    int16_t copies;           // r0, flag 0x10
    int16_t paper;            // r1, flag 0x20
    int16_t pageWords[7];     // r2 to r8
    double values[4];         // d0 to d3, flags 0x1000 to 0x8000
    int16_t lastWord;         // r9, flag 0x10000
};
// Applies the request to the window's own printer and page block; 0 when a
// named printer cannot be read.
Flag16 WinApplyPrinterRequest(PwlWindow* window, const WinPrinterRequest* request);
// The preferences' default-printer choice: the printer dialog over the
// run's set-up, stored in the printer preferences; 1 when confirmed.
Flag16 PrinterResetDefault();
