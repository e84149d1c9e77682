// A window's own print set-up (its printer, page blocks and margins), the
// sizing of a window's picture on the page, and the printer set-up dialogs.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <numeric>

#include "core/basics.h"
#include "core/errors.h"
#include "core/messages.h"
#include "core/utils.h"
#include "frame/choicelist.h"
#include "frame/hooks.h"
#include "frame/notify.h"
#include "frame/printopts.h"
#include "frame/winprint.h"
#include "frame/winreg.h"
#include "frame/wsdocs.h"
#include "kestrel/filerun.h"
#include "pwlwin/src/pwl.h"
#include "pwlwin/src/pwl_print.h"
#include "res/msgids.h"

namespace {

// One window's print set-up, held by value in the map of options(). Block 0 is the one
// WinOptionWord reads, block 2 holds the page words a workspace sets for printing and block 3
// those for export. The doubles are written out as margins by WinPrintSettingsStatements.
struct WinOptions {
    // Owned by the record: WinPrinterSet stores a copy here, and whoever drops or replaces it must
    // call pwl_print_free_record, since the struct has no destructor. Null means the window has
    // made no choice of its own.
    PwlPrintRecord* printer = nullptr;  // the window's own printer choice
    int16_t printValue = 0;
    // While has[i] is false the content of blocks[i] is ignored and readers get the preferences
    // instead, so clearing the flag is enough to forget a block.
    bool has[4] = {};
    WinOptionBlock blocks[4] = {};
    uint32_t flags = 0;
    double doubles[4] = {};
};
constexpr uint32_t kWinOptionsChanged = 0x20;

// A std::map does not move its elements, so a WinOptions pointer stays valid while records of
// other windows are added; it ends with WinFreePrintSetup for its window or with
// WinPrintOptionsReset.
std::map<const PwlWindow*, WinOptions>& options() {
    static std::map<const PwlWindow*, WinOptions> m;
    return m;
}

// A new, zeroed option record for the window (replacing any it had).
WinOptions* WinOptionsCreate(PwlWindow* w) {
    // The assignment below does not free a printer the record may hold. WinOptionsRecord calls
    // this only after finding no record, so there is none to lose.
    if (!w) return nullptr;
    WinOptions& made = options()[w];
    made = WinOptions{};
    return &made;
}

// The window's option record, or null when it has none yet.
WinOptions* WinOptionsFind(PwlWindow* w) {
    if (!w) return nullptr;
    auto& m = options();
    auto it = m.find(w);
    return it != m.end() ? &it->second : nullptr;
}

// The window's option record, made on first use.
WinOptions* WinOptionsRecord(PwlWindow* w) {
    WinOptions* o = WinOptionsFind(w);
    return o ? o : WinOptionsCreate(w);
}

int16_t prefWord(int section, int offset) {
    int16_t v = 0;
    PrefsGet(&v, section, offset, 2);
    return v;
}

// Fills a block from preference section 13. Type 1 takes two words from there and constants for
// the rest; types 2 and 3 pick each word by its byte offset. An offset of -1 marks a word without
// a preference, which becomes 1: for type 3 these are w[2] and w[7]. Other types leave the block
// untouched.
void defaults(int type, WinOptionBlock* b) {
    static const int kOffsets2[8] = {12, 14, 4, 6, 8, 26, 10, 30};
    static const int kOffsets3[8] = {22, 24, -1, 16, 18, 28, 20, -1};
    switch (type) {
        case 1:
            *b = WinOptionBlock{{prefWord(13, 0), prefWord(13, 2), 1, 0, 0, 1, 0, 0}};
            break;
        case 2:
            for (int i = 0; i < 8; ++i) b->w[i] = prefWord(13, kOffsets2[i]);
            break;
        case 3:
            for (int i = 0; i < 8; ++i) b->w[i] = kOffsets3[i] < 0 ? 1 : prefWord(13, kOffsets3[i]);
            break;
        default:
            break;
    }
}

}  // namespace

// Gives the stored block, else the defaults. Reading types 1 to 3 stores nothing, so they follow
// later changes of the preferences until they are set. Type 0 is different: its first read fills
// it from the type 1 defaults and keeps it. Without a window type 0 has no default case and *b
// stays as it was, which is why the callers here pass zeroed blocks.
void WinOptionBlockGet(PwlWindow* w, int type, WinOptionBlock* b) {
    if (!b || type < 0 || type > 3) return;
    WinOptions* o = type == 0 ? WinOptionsRecord(w) : WinOptionsFind(w);
    if (type == 0 && o && !o->has[0]) {
        defaults(1, &o->blocks[0]);
        o->has[0] = true;
    }
    if (o && o->has[type]) {
        *b = o->blocks[type];
        return;
    }
    defaults(type, b);
}

// Once set, a block hides the preferences for this window until its has flag is cleared. Returns 0
// without a window or block, or for a type outside 0 to 3.
Flag16 WinOptionBlockSet(PwlWindow* w, int type, const WinOptionBlock* b) {
    WinOptions* o = WinOptionsRecord(w);
    if (!o || !b || type < 0 || type > 3) return 0;
    o->blocks[type] = *b;
    o->has[type] = true;
    return 1;
}

// Copies the block of the given type, stored or default, over block 0, so that WinOptionWord
// answers from it afterwards.
void WinOptionBlockDefault(PwlWindow* w, int type) {
    WinOptionBlock b{};
    WinOptionBlockGet(w, type, &b);
    WinOptionBlockSet(w, 0, &b);
}

void WinOptionBlockReset(PwlWindow* w) {
    WinOptionBlockDefault(w, 1);
}

// An index outside 0 to 7 gives 0. The first call for a window also creates its record and fixes
// block 0, through WinOptionBlockGet.
int16_t WinOptionWord(PwlWindow* w, int index) {
    if (index < 0 || index > 7) return 0;
    WinOptionBlock b{};
    WinOptionBlockGet(w, 0, &b);
    return b.w[index];
}

// Reading makes no record; a window without one and an index outside 0 to 3 both give 0.0, the
// same value as a margin never set.
double WinOptionDoubleGet(PwlWindow* w, int index) {
    WinOptions* o = WinOptionsFind(w);
    return o && index >= 0 && index < 4 ? o->doubles[index] : 0.0;
}

Flag16 WinOptionDoubleSet(PwlWindow* w, int index, double value) {
    WinOptions* o = WinOptionsRecord(w);
    if (!o || index < 0 || index > 3) return 0;
    o->doubles[index] = value;
    return 1;
}

// The bit stays set through WinPrintSetupFree, which clears only the printer and the doubles; it
// goes when the record itself is erased.
void WinOptionsMarkDirty(PwlWindow* w) {
    if (WinOptions* o = WinOptionsRecord(w)) o->flags |= kWinOptionsChanged;
}

Flag16 WinOptionsDirty(PwlWindow* w) {
    WinOptions* o = WinOptionsFind(w);
    return o && (o->flags & kWinOptionsChanged) ? 1 : 0;
}

int16_t WinPrintValueGet(PwlWindow* w) {
    WinOptions* o = WinOptionsFind(w);
    return o ? o->printValue : 0;
}

void WinPrintValueSet(PwlWindow* w, int16_t value) {
    if (WinOptions* o = WinOptionsRecord(w)) o->printValue = value;
}

// The record still owns what is returned: the pointer ends with the next WinPrinterSet or release
// for this window, so a caller that needs it longer must copy it.
const PwlPrintRecord* WinPrinterGet(PwlWindow* w) {
    WinOptions* o = WinOptionsFind(w);
    return o ? o->printer : nullptr;
}

// Stores a copy, so the caller keeps its own record and must still free it. A null record removes
// the window's choice.
Flag16 WinPrinterSet(PwlWindow* w, const PwlPrintRecord* record) {
    WinOptions* o = WinOptionsRecord(w);
    if (!o) return 0;
    // Copying before freeing means a failed copy leaves the old printer in place, and lets a
    // caller pass the very record the window already holds.
    PwlPrintRecord* copy = record ? pwl_print_copy_record(record) : nullptr;
    if (record && !copy) return 0;
    if (o->printer) pwl_print_free_record(o->printer);
    o->printer = copy;
    return 1;
}

// Drops the printer and the margins but keeps the record with its blocks, flags and print value.
void WinPrintSetupFree(PwlWindow* w) {
    WinOptions* o = WinOptionsFind(w);
    if (!o) return;
    if (o->printer) pwl_print_free_record(o->printer);
    // The record lives on, so the pointer must be cleared or a later release would free the same
    // printer twice.
    o->printer = nullptr;
    std::fill(o->doubles, o->doubles + 4, 0.0);
}

// Block 2 falls back to the preferences here. The broadcast comes last, so that a listener asking
// for the set-up sees it already released.
void WinReleaseExtras(PwlWindow* w) {
    WinPrintSetupFree(w);
    if (WinOptions* o = WinOptionsFind(w)) o->has[2] = false;
    BroadcastNotifyCode(13, w);
}

void WinOptionsFreeExtra(PwlWindow* w) {
    if (WinOptions* o = WinOptionsFind(w)) o->has[3] = false;
}

// The printer has to be freed before the erase, which would otherwise drop the only pointer to it.
void WinFreePrintSetup(PwlWindow* w) {
    WinPrintSetupFree(w);
    options().erase(w);
}

// Each printer is freed before the map is cleared, for the same reason as with a single window.
// WinOptions pointers taken earlier are invalid afterwards.
void WinPrintOptionsReset() {
    for (auto& [window, o] : options())
        if (o.printer) pwl_print_free_record(o.printer);
    options().clear();
}

// Changes the words of block 3 that the flags name and keeps the others at their stored or default
// values. For example, flags 0x240 take s[0] and s[1] only. Bit 0x400 carries words 4 and 5
// together; words 2 and 7 have no bit here.
Flag16 WinPrintOptionsUpdate(PwlWindow* w, const int16_t s[8], uint32_t flags) {
    if (!s) return 1;
    WinOptionBlock b{};
    WinOptionBlockGet(w, 3, &b);
    if (flags & 0x40) b.w[1] = s[1];
    if (flags & 0x100) b.w[3] = s[3];
    if (flags & 0x200) b.w[0] = s[0];
    if (flags & 0x400) b.w[4] = s[4], b.w[5] = s[5];
    if (flags & 0x800) b.w[6] = s[6];
    // Without a matching bit nothing is stored, since storing would turn the current preferences
    // into the window's own block.
    if (flags & (0x40 | 0x100 | 0x200 | 0x400 | 0x800)) WinOptionBlockSet(w, 3, &b);
    return 1;
}

// Builds the statements from what the window itself holds: blocks 2 and 3 appear only when they
// were set, never as copies of the preferences. A window without a record gives an empty string.
std::string WinPrintSettingsStatements(PwlWindow* w) {
    WinOptions* o = WinOptionsFind(w);
    if (!o) return std::string();
    WsPrinterRec p;
    // A printer of its own is kept when the preferences keep printers.
    if (o->printer && prefWord(14, 262) != 0) {
        p.hasPrinter = true;
        p.device = pwl_print_device_name(o->printer);
        // The bits in fields tell which members of dev_mode hold a value; a member without its bit
        // is left at the default of the written record.
        if (const PwlDevMode* dm = o->printer->dev_mode) {
            if (dm->fields & kPwlDmOrientation) p.orientation = dm->orientation;
            if (dm->fields & kPwlDmCopies) p.copies = static_cast<unsigned>(dm->copies);
            if (dm->fields & kPwlDmPaperSize) {
                p.paperSizeSet = true;
                p.paperSize = static_cast<unsigned>(dm->paper_size);
            }
        }
    }
    // All four values go along as soon as one of them is not zero, so margins of 0, 0, 0.5 and 0
    // are written as a full set, while four zeros count as no margins.
    for (int i = 0; i < 4; ++i) {
        p.margins[i] = o->doubles[i];
        if (o->doubles[i] != 0) p.hasMargins = true;
    }
    // The words are not in the order of the names: w[1] is the dither, w[2] the method and w[3]
    // the border. Word 4 is not written.
    if (o->has[2]) {
        const WinOptionBlock& b = o->blocks[2];
        p.hasOptions = true;
        p.trueColor = b.w[0] != 0;
        p.border = b.w[3] != 0;
        p.method = b.w[2];
        p.dither = b.w[1];
        p.rasterRop = b.w[5] != 0;
        p.vectorInternal = b.w[6] != 0;
        p.scalePatterns = b.w[7] != 0;
    }
    std::string text;
    WsWritePrinter(p, &text);
    if (o->has[3]) {
        const WinOptionBlock& b = o->blocks[3];
        WsExportSettingsRec e;
        e.trueColor = b.w[0] != 0;
        e.border = b.w[3] != 0;
        e.dither = b.w[1];
        e.rasterRop = b.w[5] != 0;
        e.vectorInternal = b.w[6] != 0;
        WsWriteExportSettings(e, &text);
    }
    return text;
}

// WinPrinterSet takes its own copy, so the record from PrintRecordGet still has to be freed here.
// The result is 1 once a record was obtained.
Flag16 WinStorePrinterSetup(PwlWindow* w) {
    if (!w || !PrinterHasDefault()) return 0;
    PwlPrintRecord* r = PrintRecordGet(w);
    if (!r) return 0;
    WinPrinterSet(w, r);
    WinOptionsMarkDirty(w);
    PrintRecordFree(r);
    return 1;
}

// ---------------------------------------------------------------------------
// Sizing on the page.

void PrinterPaperRect(PwlPrintRecord* record, PrintRect* rect) {
    if (!rect) return;
    int32_t w = 0, h = 0, ox = 0, oy = 0;
    // Coordinates count from the paper offset that pwl_print_get_paper reports, so the paper's own
    // corner is negative. Paper of 5100 by 6600 with offsets of 75 gives -75, -75, 5025, 6525.
    if (record && pwl_print_get_paper(record, &w, &h, &ox, &oy)) {
        *rect = PrintRect{-ox, -oy, w - ox, h - oy};
        return;
    }
    // Without a usable record the paper is taken as 8.5 by 11 inches at the resolution
    // pwl_attr_get gives. Multiplying by 17 before halving keeps the half inch: 96 dots give 816
    // by 1056.
    auto dx = static_cast<int32_t>(pwl_attr_get(nullptr, kPwlAttrDpiX));
    auto dy = static_cast<int32_t>(pwl_attr_get(nullptr, kPwlAttrDpiY));
    *rect = PrintRect{0, 0, dx * 17 / 2, dy * 11};
}

// The smaller of the two ratios lets both sides fit. A window of 800 by 600 on a page of 2400 by
// 3000 gives min(3, 5) = 3, a picture of 2400 by 1800. A window without a size gives 1, which also
// avoids dividing by zero.
static double fitScale(const PrintSettings* s, int32_t pw, int32_t ph) {
    if (s->winWidth <= 0 || s->winHeight <= 0) return 1.0;
    return std::min(static_cast<double>(pw) / s->winWidth, static_cast<double>(ph) / s->winHeight);
}

// Sets the wanted size and the page range in the active settings, in three stages: the whole page
// first, then the rule of the window kind, then the kind's own layoutPages, which may override
// both. Does nothing when no settings are active.
void PrintLayoutPages() {
    auto* s = const_cast<PrintSettings*>(PrintActiveSettings());
    if (!s) return;
    if (s->copies < 1) s->copies = 1;
    int32_t pw = 1, ph = 1;
    PrintPageRect(s, &pw, &ph, nullptr, nullptr);
    s->wantWidth = pw;
    s->wantHeight = ph;
    double k = fitScale(s, pw, ph);
    switch (s->kind) {
        case kWinKindMap:
            s->printScale = s->mapScale;
            if (!s->fixedPage) {
                s->wantWidth = RoundToInt(s->winWidth * k);
                s->wantHeight = RoundToInt(s->winHeight * k);
                // The picture grows by k, so the scale shrinks by it: a map scale of 12 with k = 3
                // prints at 4. The test keeps a zero k out of the division.
                if (k > 0) s->printScale = s->mapScale / k;
            }
            break;
        case kWinKindBrowser:
            // A range already chosen is kept; only without one are the pages reset to run from 1
            // to the end.
            if (!s->pageRange) {
                s->firstPage = 1;
                s->lastPage = kPrintLastPageAll;
            }
            break;
        case kWinKindGraph:
        case kWinKind3D:
            // Mode 0 keeps the window's own size and mode 1 fits it in proportion. With another
            // mode the size stays the whole page set above.
            if (s->sizeMode == 0) {
                s->wantWidth = s->winWidth;
                s->wantHeight = s->winHeight;
            } else if (s->sizeMode == 1) {
                s->wantWidth = RoundToInt(s->winWidth * k);
                s->wantHeight = RoundToInt(s->winHeight * k);
            }
            break;
        default:
            break;
    }
    // The kind's own page code has the last word (the map window's scale, for one).
    if (const WinPrintKindOps* ops = WinPrintKindOf(s->kind))
        if (ops->layoutPages) ops->layoutPages(s);
}

// Runs the dialog on a copy. On OK the old *job is freed and the copy takes its place, so other
// pointers to the old record become invalid; on Cancel the copy is freed and *job stays untouched.
Flag16 PrinterScalingCheck(PwlPrintRecord** job, PwlWindow* window) {
    if (!job || !*job) return 0;
    // The printers here never scale pages by themselves, so none is refused.
    PrintSettings* s = const_cast<PrintSettings*>(PrintActiveSettings());
    PrinterSetupRequest req{pwl_print_copy_record(*job), window, 0, 0, 0};
    if (!req.record) return 0;
    Flag16 accepted = PrinterApplySetup(&req);
    if (accepted) {
        PrintRecordFree(*job);
        *job = req.record;
        if (req.changed) BroadcastNotifyCode(13, window);
    } else {
        PrintRecordFree(req.record);
    }
    // The active settings keep the answer as well, for code that does not see this return value.
    if (s) s->state = accepted;
    return accepted;
}

// Returns 1 even when the dialog is cancelled; the choice itself shows in *record, which
// PrinterScalingCheck replaces only on OK.
Flag16 PrintWindowSetup(PwlPrintRecord** record, PwlWindow* window) {
    int32_t kind = 0;
    void* data = nullptr;
    GetWindowKind(window, &kind, &data);
    PrintSettings s;
    PrintSettingsInit(kind, &s, window);
    PrintComputeLayout(&s, record ? *record : nullptr, window, 1);
    (void)s;
    PrintLayoutPages();
    PrinterScalingCheck(record, window);
    return 1;
}

// ---------------------------------------------------------------------------
// The set-up dialogs.

int32_t PrinterCopies(const PwlPrintRecord* r) {
    // A record without a device mode, without the copies bit or with a count below 1 is taken as
    // one copy.
    if (!r || !r->dev_mode || !(r->dev_mode->fields & kPwlDmCopies)) return 1;
    return r->dev_mode->copies > 0 ? r->dev_mode->copies : 1;
}

// Clears both handles after freeing them, so a second call on the same structure finds nothing to
// free.
void PrinterRecFreeBlocks(PwlPrintHandles* h) {
    if (!h) return;
    if (h->dev_mode) pwl_gmem_free(h->dev_mode);
    if (h->dev_names) pwl_gmem_free(h->dev_names);
    h->dev_mode = h->dev_names = nullptr;
}

Flag16 PrinterSplitCopies(int32_t wanted, int32_t driverMax, int32_t* driverCopies, int32_t* passes) {
    // A result of 0 means no split, and the two outputs are not written, so the caller must test
    // it before reading them.
    if (wanted <= 1 || driverMax <= 1) return 0;
    if (driverMax >= wanted) {
        *driverCopies = wanted;
        *passes = 1;
        return 1;
    }
    for (int32_t n = driverMax; n >= 1; --n) {
        int32_t d = std::gcd(n, wanted);
        if (d > 1) {
            *driverCopies = wanted / d;
            *passes = d;
            return 1;
        }
    }
    // Reached when no number up to the driver's limit shares a factor with the wanted count: 7
    // copies with a limit of 5 end here.
    return 0;
}

// Tells whether two opposite margins leave some paper between them; margins that add up to exactly
// the paper size do not fit. With 150 and 150 at 600 per inch, 0.5 inch gives 127 tenths of a
// millimetre, which fits paper of 2100. An unknown paper size or resolution passes.
Flag16 PrinterMarginsFit(int32_t a, int32_t b, int32_t dpi, int32_t paperTenthMm) {
    if (paperTenthMm <= 0 || dpi <= 0) return 1;
    // Margins in thousandths of an inch times 254/1000 give tenths of a millimetre.
    double tenths = (static_cast<double>(a) + b) / dpi * 254.0;
    return tenths < paperTenthMm ? 1 : 0;
}

namespace {

// The options button of the print dialog: the options dialog of the kind
// being printed, over the settings of this print.
struct PrintOptsButtonRun {
    std::int32_t kind;
    // Set by an accepted options dialog and not cleared by a later cancelled one, because the
    // earlier changes are already in the settings.
    Flag16 accepted;
    PwlWindow* window;
};

// Runs while the print dialog is still open; PrinterApplySetup looks at accepted after that dialog
// closes.
void PrintOptsButtonPressed(void* context) {
    auto* run = static_cast<PrintOptsButtonRun*>(context);
    if (run && PrintOptionsDialog(run->kind)) run->accepted = 1;
}

// The printing options button: the window's own options, kept with it.
void PrintWinOptsButtonPressed(void* context) {
    auto* run = static_cast<PrintOptsButtonRun*>(context);
    if (run && run->window) WinOptions2Dialog(run->window);
}

// What the kind's table offers in the print dialog.
bool PrintKindHasOptions(std::int32_t kind) {
    const WinKindOps* ops = WinKindGetOps(kind);
    return ops && ops->printOptionsDialog;
}

bool PrintKindHasWindowOptions(std::int32_t kind) {
    const WinKindOps* ops = WinKindGetOps(kind);
    return ops && ops->printWindowOptions;
}

}  // namespace

// Runs the dialog directly on req->record, so a caller that wants its record unchanged on Cancel
// passes a copy, as PrinterScalingCheck does. Mode 0 brings back copies and pages, mode 1 copies
// and margins. Returns 0 on Cancel or a bad request, before any dialog result is written to the
// settings.
Flag16 PrinterApplySetup(PrinterSetupRequest* req) {
    if (!req || !req->record || (req->mode != 0 && req->mode != 1)) return 0;
    // The state before the dialog, needed afterwards to tell whether the record was really
    // changed.
    PwlPrintRecord* before = pwl_print_copy_record(req->record);
    if (!before) return 0;
    auto* s = const_cast<PrintSettings*>(PrintActiveSettings());
    int32_t copies = s ? s->copies : PrinterCopies(req->record);
    int32_t first = s ? s->firstPage : 1, last = s ? s->lastPage : kPrintLastPageAll;
    int32_t margins[4] = {};
    // The dialog takes margins in thousandths of an inch, the settings hold them in dots: 300 dots
    // at 600 per inch become 500. Without a resolution they stay 0.
    if (s && s->dpiX > 0 && s->dpiY > 0) {
        margins[0] = MulDivRound(s->marginLeft, 1000, s->dpiX);
        margins[1] = MulDivRound(s->marginRight, 1000, s->dpiX);
        margins[2] = MulDivRound(s->marginTop, 1000, s->dpiY);
        margins[3] = MulDivRound(s->marginBottom, 1000, s->dpiY);
    }
    // The comparison later uses the converted values, so rounding in the conversion alone does not
    // count as a change.
    int32_t kept[4];
    std::memcpy(kept, margins, sizeof kept);
    PrintOptsButtonRun options{s ? s->kind : 0, 0, s ? s->window : nullptr};
    const bool offerOptions = req->mode == 0 && s && PrintKindHasOptions(s->kind);
    const bool offerWindowOptions = req->mode == 0 && s && s->window && PrintKindHasWindowOptions(s->kind);
    if (offerOptions)
        pwl_print_set_dialog_button(0, LoadResString(kStrPrintOptsButton), PrintOptsButtonPressed, &options);
    if (offerWindowOptions)
        pwl_print_set_dialog_button(1, LoadResString(kStrPrintWinOptsButton), PrintWinOptsButtonPressed,
                                    &options);
    Flag16 ok = pwl_print_run_dialog(req->record, req->mode, &copies, &first, &last, margins);
    // The buttons hold the address of the local options variable, so they must be removed before
    // this function returns, on Cancel too.
    if (offerOptions) pwl_print_set_dialog_button(0, nullptr, nullptr, nullptr);
    if (offerWindowOptions) pwl_print_set_dialog_button(1, nullptr, nullptr, nullptr);
    if (!ok) {
        PrintRecordFree(before);
        return 0;
    }
    if (s) {
        s->copies = std::max(1, copies);
        const bool allPages = first == 1 && last == kPrintLastPageAll;
        // With pages 2 to 4 set in the options dialog and the print dialog still showing all
        // pages, the range 2 to 4 stays. If the print dialog returns 5 to 6, allPages is false and
        // that range replaces it.
        if (req->mode == 0 && !(options.accepted && s->pageRange && allPages)) {
            // A range chosen in the options stands unless the dialog chose one of its own.
            s->firstPage = first;
            s->lastPage = last;
            s->pageRange = allPages ? 0 : 1;
        } else if (req->mode != 0) {
            // The product is formed in 64 bits, as resolution times margin could exceed 32 bits.
            // 600 times 500 over 1000 gives back the 300 dots.
            s->marginLeft = static_cast<int32_t>(static_cast<int64_t>(s->dpiX) * margins[0] / 1000);
            s->marginRight = static_cast<int32_t>(static_cast<int64_t>(s->dpiX) * margins[1] / 1000);
            s->marginTop = static_cast<int32_t>(static_cast<int64_t>(s->dpiY) * margins[2] / 1000);
            s->marginBottom = static_cast<int32_t>(static_cast<int64_t>(s->dpiY) * margins[3] / 1000);
        }
    }
    bool changed = req->forceChanged || pwl_print_record_compare(before, req->record) != 0 ||
                   std::memcmp(kept, margins, sizeof kept) != 0;
    req->changed = changed ? 1 : 0;
    if (changed) {
        // Without a window in the request the choice goes to the last document window; if there is
        // none, it lives only in req->record.
        if (PwlWindow* w = req->window ? req->window : GetLastDocumentWindow()) {
            // A new paper size also marks the window's options as changed; a new printer or margin
            // alone does not.
            if (before->dev_mode && req->record->dev_mode &&
                before->dev_mode->paper_size != req->record->dev_mode->paper_size)
                WinOptionsMarkDirty(w);
            WinPrinterSet(w, req->record);
        }
    }
    PrintRecordFree(before);
    return 1;
}

Flag16 WinApplyPrinterRequest(PwlWindow* w, const WinPrinterRequest* req) {
    if (!w || !req) return 0;
    uint32_t flags = req->flags;
    // The mask 0x3e covers printer name, orientation, copies and paper. Margins and page words in
    // the same request are still applied, and a request left with no bits counts as done.
    if (prefWord(14, 264) == 0 && WorkspaceLoading()) {
        // Workspaces do not choose printers unless the preferences let them.
        flags &= ~0x3eu;
        if (!flags) return 1;
    }
    Flag16 result = 1;
    WinOptions* o = WinOptionsRecord(w);
    // This must come first: it also zeroes the margins and forgets block 2, which the steps below
    // then fill again from the request and the preferences.
    if (flags & 0x2) {
        WinPrintSetupFree(w);
        o->has[2] = false;
        PwlPrintRecord* named = req->printerName ? pwl_print_new_named_record(req->printerName) : nullptr;
        result = named ? 1 : 0;
        o->printer = named;
    }
    // A name that could not be opened ends here with a new default record, so the other settings
    // still apply, but the result stays 0 and no notification is sent.
    if (!o->printer) o->printer = pwl_print_new_record();
    if (PwlDevMode* dm = o->printer ? o->printer->dev_mode : nullptr) {
        // Only members whose bit is set in fields are written. The 0x4 test comes second, so a
        // request with both orientation bits ends with 1.
        if ((flags & 0x8) && (dm->fields & kPwlDmOrientation)) dm->orientation = 2;
        if ((flags & 0x4) && (dm->fields & kPwlDmOrientation)) dm->orientation = 1;
        if ((flags & 0x10) && (dm->fields & kPwlDmCopies)) dm->copies = req->copies;
        if ((flags & 0x20) && (dm->fields & kPwlDmPaperSize)) dm->paper_size = req->paper;
    }
    for (int i = 0; i < 4; ++i)
        if (flags & (0x1000u << i)) o->doubles[i] = req->values[i];
    // Starting from the stored or default block keeps the words the request does not name.
    WinOptionBlock b{};
    WinOptionBlockGet(w, 2, &b);
    const int16_t* r = req->pageWords;  // r2 to r8
    if (flags & 0x40) b.w[1] = r[1];
    if (flags & 0x80) b.w[2] = r[2];
    if (flags & 0x100) b.w[3] = r[3];
    if (flags & 0x200) b.w[0] = r[0];
    if (flags & 0x400) b.w[4] = r[4], b.w[5] = r[5];
    if (flags & 0x800) b.w[6] = r[6];
    if (flags & 0x10000) b.w[7] = req->lastWord;
    // The mask runs from 0x40 to 0x10000 and includes the margin bits 0x1000 to 0x8000, so a
    // request for margins alone also stores block 2 as the window's own.
    if (flags & 0x1ffc0u) WinOptionBlockSet(w, 2, &b);
    if (result) BroadcastNotifyCode(13, w);
    return result;
}

// Lets the user choose the default printer and keeps the choice in preference section 14. Cancel
// leaves the preferences unchanged.
Flag16 PrinterResetDefault() {
    PwlPrintRecord* r = PrintRecordGet(nullptr);
    if (!r) return 0;
    int16_t useStored = prefWord(14, 0);
    Flag16 ok = pwl_print_run_dialog(r, 0, nullptr, nullptr, nullptr, nullptr);
    if (ok) {
        // Zeroed in full because all 256 bytes go into the preferences, not just the name.
        char name[256] = {};
        std::snprintf(name, sizeof name, "%s", pwl_print_device_name(r));
        PwlPrintRecord* def = pwl_print_new_record();
        // Choosing the system's default printer keeps following it.
        useStored = def && std::strcmp(pwl_print_device_name(def), name) == 0 ? 0 : 1;
        PrintRecordFree(def);
        PrefsSet(&useStored, 14, 0, 2);
        // When the system's default is followed, the stored name, paper and orientation are left
        // as they were; the zero at offset 0 is what marks them as not in use.
        if (useStored && r->dev_mode) {
            PrefsSet(&r->dev_mode->paper_size, 14, 2, 2);
            PrefsSet(&r->dev_mode->orientation, 14, 4, 2);
            PrefsSet(name, 14, 6, 256);
        }
        PrintRecordReset();
    }
    PrintRecordFree(r);
    return ok;
}
