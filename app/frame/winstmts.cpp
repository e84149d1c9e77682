// Set Window: every clause is read and checked first into a working record,
// then the settings are applied in one fixed order, so that a bad clause
// leaves the window as it was.
#include "frame/winstmts.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "coordsys/units.h"
#include "core/apprec.h"
#include "core/basics.h"
#include "core/errors.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/strings.h"
#include "frame/dispatch.h"
#include "frame/floatwin.h"
#include "frame/help.h"
#include "frame/hooks.h"
#include "frame/notify.h"
#include "frame/placement.h"
#include "frame/smallcap.h"
#include "frame/stmtwin.h"
#include "frame/tile.h"
#include "frame/winhelpers.h"
#include "frame/winprint.h"
#include "frame/winreg.h"
#include "frame/winwrap.h"
#include "geometry/styles.h"
#include "kestrel/clauses.h"
#include "kestrel/dispatch.h"
#include "kestrel/kwids.h"
#include "kestrel/lexer.h"
#include "pwlwin/src/pwl_window.h"
#include "res/msgids.h"
#include "winkinds/winkind.h"

namespace {

// What a Set Window statement asks for; `has` says which parts were given.
enum : std::uint32_t {
    // Position sets X and Y together and the apply step tests X alone, so the two bits must stay a
    // pair. Width and Height are independent: one may be given while the window keeps the other.
    kHasX = 0x1,
    kHasY = 0x2,
    kHasWidth = 0x4,
    kHasHeight = 0x8,
    kHasSizeState = 0x10,
    kHasFront = 0x20,
    kHasTitle = 0x40,
    kHasShow = 0x80,
    kHasFont = 0x100,
    kHasScrollBars = 0x200,
    kHasAutoscroll = 0x400,
    kHasSmartPan = 0x800,
    kHasCloseBox = 0x1000,
    kHasSnapMode = 0x2000,
    kHasSnapThreshold = 0x4000,
    kHasAccess = 0x8000,
    kHasPermanent = 0x10000,
    kHasParent = 0x20000,
    kHasInfoRows = 0x40000,
    kHasHelpFile = 0x80000,
    kHasHelpContents = 0x100000,
    kHasHelpTopic = 0x200000,
    kHasPrinter = 0x400000,
    kHasExport = 0x800000,
};

// Printer request flags (WinApplyPrinterRequest) and export flags
// (WinPrintOptionsUpdate) that Set Window fills.
enum : std::uint32_t {
    kPrName = 0x2,
    kPrPortrait = 0x4,
    kPrLandscape = 0x8,
    kPrCopies = 0x10,
    kPrPaper = 0x20,
    // ParseOutputSetting sets the kOpt bits for Printer, where they join the request's flags, and
    // for Export, where they go to WinPrintOptionsUpdate. In a printer request they share one word
    // with the kPr bits, so the two groups must not overlap.
    kOptDither = 0x40,
    kOptMethod = 0x80,
    kOptBorder = 0x100,
    kOptTrueColor = 0x200,
    kOptRaster = 0x400,
    kOptVector = 0x800,
    // The first of four margin bits: the parser shifts it by the side's index (left 0, right 1,
    // top 2, bottom 3), so Bottom sets 0x1000 << 3 = 0x8000. The three bits above this one are
    // therefore taken, though they have no names here.
    kPrMarginLeft = 0x1000,
    kPrScalePatterns = 0x10000,
};

// Filled by the clause parsers and read by the apply steps. The bits in `has` are needed because 0
// is a real request for several fields: sizeState 0 is Restore, show 0 is Hide, readOnly 0 is
// Default Access.
struct SetWindowWork {
    std::uint32_t has = 0;
    double x = 0, y = 0, width = 0, height = 0;  // inches
    int sizeState = 0;
    bool titleDefault = false;
    std::string title;
    int show = 0;
    FontStyle font{};
    int scrollBars = 0, autoscroll = 0, smartPan = 0, closeBox = 0, snapMode = 0;
    int snapThreshold = 0;  // -1: the preference
    int readOnly = 0;
    std::int32_t parent = 0;
    char infoTable[32] = {};
    std::int32_t infoRow = 0;
    TableRec* infoTableRec = nullptr;
    int helpFile = 0;  // 1 a file, 2 the default file, 3 none
    std::string helpPath;
    std::int32_t helpTopic = 0;
    bool printerDefault = false;
    WinPrinterRequest printer{};
    std::string printerName;
    bool exportDefault = false;
    std::uint32_t exportFlags = 0;
    // By index: 0 true colour, 1 dither, 2 method, 3 border, 4 and 5 raster transparency, 6 vector
    // transparency. The Printer clause fills a local block of the same layout.
    std::int16_t exportWords[8] = {};
};

// Relies on the kinds from map to graph being numbered in a row: a new kind numbered between them
// would become a document kind here and be offered Title, Printer and Export.
bool IsDocumentKind(int kind) {
    return (kind >= kWinKindMap && kind <= kWinKindGraph) || kind == kWinKindCartLegend || kind == kWinKind3D;
}

// These kinds may be named without an existing window, can be moved to another parent, and are
// asked to show themselves before Front raises them.
bool IsFloatingSpecialKind(int kind) {
    return kind == kWinKindMessage || kind == kWinKindRuler || kind == kWinKindInfo ||
           kind == kWinKindLegend || kind == kWinKindStatistics;
}

// Gives the 0 that stops the statement, so a clause can report and fail in one return.
Flag16 NotForKind() {
    ReportError(kSevError, kMsgWindowCannotOpenClose);
    return 0;
}

// Copies the text and frees the handle at once, so the caller owns nothing but its string. A null
// handle gives an empty string; on failure `out` keeps its value.
Flag16 TakeText(std::string* out) {
    MemHandle h = nullptr;
    if (!ParseStringExpr(&h)) return 0;
    *out = h ? static_cast<const char*>(h) : "";
    FreeHandle(&h);
    return 1;
}

// On or Off must follow.
Flag16 RequireOnOff(int* value) {
    // The -1 passed in marks that neither word was found, which keeps that case apart from Off, 0.
    // The caller's value is written after the test, so a failure leaves it alone.
    int v = ParseOnOff(-1);
    if (v < 0) {
        ReportExpected(kKwOn);
        return 0;
    }
    *value = v;
    return 1;
}

// A paper distance with an optional Units clause, in inches; position values
// may be negative, sizes must be positive; either must fit the window layer's
// 16-bit device coordinates.
Flag16 ParsePaperValue(double* inches, bool size, int vertical) {
    double value = 0;
    if (!ParseDoubleExpr(&value)) return 0;
    std::int16_t unit = 0;
    if (!ParseUnitsClause(0, &unit)) return 0;
    double in = 0;
    // The arguments are the result, the target unit, the value and its own unit; 2 is the inch.
    UnitsConvert(&in, 2, value, unit);
    // The limit depends on the screen: at 96 dots per inch it is 32767 / 96, about 341.32 inches,
    // so 341 (32736 dots) passes and 342 (32832 dots) fails.
    double limit = 32767.0 / ScreenDotsPerInch(vertical);
    if ((size && in <= 0) || in > limit || in < -limit) {
        double low = 0, high = 0;
        // The message speaks in the statement's unit, so the bounds are converted back: for a
        // width in centimetres at 96 dots per inch they read 0 and 866.96.
        UnitsConvert(&low, unit, size ? 0.0 : -limit, 2);
        UnitsConvert(&high, unit, limit, 2);
        char a[32], b[32];
        std::snprintf(a, sizeof a, "%g", low);
        std::snprintf(b, sizeof b, "%g", high);
        ReportError(kSevError, kMsgValueNotBetween, a, b);
        return 0;
    }
    *inches = in;
    return 1;
}

// Position (x, y) [Units].
Flag16 ParsePositionClause(SetWindowWork* w) {
    AdvanceToken();
    if (!ExpectKeyword(kKwLParen)) return 0;
    double x = 0, y = 0;
    if (!ParseDoubleExpr(&x) || !ExpectKeyword(kKwComma) || !ParseDoubleExpr(&y) || !ExpectKeyword(kKwRParen))
        return 0;
    // One Units clause holds for both coordinates, so neither can be converted or checked before
    // it is read.
    std::int16_t unit = 0;
    if (!ParseUnitsClause(0, &unit)) return 0;
    double xi = 0, yi = 0;
    UnitsConvert(&xi, 2, x, unit);
    UnitsConvert(&yi, 2, y, unit);
    double hx = 32767.0 / ScreenDotsPerInch(0), hy = 32767.0 / ScreenDotsPerInch(1);
    if (xi > hx || xi < -hx || yi > hy || yi < -hy) {
        double low = 0, high = 0;
        // One pair of bounds has to serve both axes, so the narrower is quoted. With 96 dots
        // across and 120 down, x may reach about 341 inches and y about 273; the message names the
        // 273.
        UnitsConvert(&low, unit, -(hx < hy ? hx : hy), 2);
        UnitsConvert(&high, unit, hx < hy ? hx : hy, 2);
        char a[32], b[32];
        std::snprintf(a, sizeof a, "%g", low);
        std::snprintf(b, sizeof b, "%g", high);
        ReportError(kSevError, kMsgValueNotBetween, a, b);
        return 0;
    }
    w->x = xi;
    w->y = yi;
    w->has |= kHasX | kHasY;
    return 1;
}

// Both ends are allowed, and `out` is untouched when the number is refused. The bounds also fill
// the message, so Copies 0 reports 1 and 9999.
Flag16 ParseRange(std::int32_t* out, std::int32_t low, std::int32_t high) {
    std::int32_t n = 0;
    if (!ParseIntExpr(&n)) return 0;
    if (n < low || n > high) {
        char a[16], b[16];
        std::snprintf(a, sizeof a, "%ld", static_cast<long>(low));
        std::snprintf(b, sizeof b, "%ld", static_cast<long>(high));
        ReportError(kSevError, kMsgValueNotBetween, a, b);
        return 0;
    }
    *out = n;
    return 1;
}

// The output settings that Printer and Export share; `words` and `flags` are
// those of the option block and its request flags.
Flag16 ParseOutputSetting(KeywordId id, std::int16_t* words, std::uint32_t* flags, bool printer) {
    // The caller has merely looked at the setting's keyword, so it is passed here. A case must
    // leave the token behind its value, where both callers look for the next setting.
    AdvanceToken();
    int on = 0;
    switch (id) {
        // The frame is the block's fourth word (the word the print and
        // export drawings read), true colour its first.
        case kKwBorder:
            if (!RequireOnOff(&on)) return 0;
            words[3] = static_cast<std::int16_t>(on);
            *flags |= kOptBorder;
            return 1;
        case kKwTruecolor:
            if (!RequireOnOff(&on)) return 0;
            words[0] = static_cast<std::int16_t>(on);
            *flags |= kOptTrueColor;
            return 1;
        case kKwDither:
            if (TestKeyword(kKwHalftone)) {
                words[1] = 1;
            } else if (TestKeyword(kKwErrordiffusion)) {
                words[1] = 2;
            } else {
                ReportExpected(kKwHalftone);
                return 0;
            }
            AdvanceToken();
            *flags |= kOptDither;
            return 1;
        case kKwMethod:
            // Method belongs to printing. ParseExportClause does not hand this keyword over, and
            // the test holds the rule for another caller that might.
            if (!printer) return ReportSyntaxHere();
            if (TestKeyword(kKwDevice)) {
                words[2] = 1;
            } else if (TestKeyword(kKwEmf)) {
                words[2] = 2;
            } else {
                ReportExpected(kKwDevice);
                return 0;
            }
            AdvanceToken();
            *flags |= kOptMethod;
            return 1;
        case kKwTransparency: {
            // Raster and Vector may come in either order, and one is enough. Raster Internal
            // Vector Device gives words[4] = 1, words[5] = 0, words[6] = 0 and both flag bits; the
            // bits are what tells a chosen Device, stored as zeros, from no choice.
            bool any = false;
            for (;;) {
                if (TestKeyword(kKwRaster)) {
                    AdvanceToken();
                    if (TestKeyword(kKwDevice)) {
                        // The raster choice takes two words, and both are written so that a later
                        // choice clears an earlier one: Rop after Internal turns 1, 0 into 0, 1.
                        words[4] = 0, words[5] = 0;
                    } else if (TestKeyword(kKwInternal)) {
                        words[4] = 1, words[5] = 0;
                    } else if (TestKeyword(kKwRop)) {
                        words[4] = 0, words[5] = 1;
                    } else {
                        ReportExpected(kKwDevice);
                        return 0;
                    }
                    AdvanceToken();
                    *flags |= kOptRaster;
                } else if (TestKeyword(kKwVector)) {
                    AdvanceToken();
                    if (TestKeyword(kKwDevice)) {
                        words[6] = 0;
                    } else if (TestKeyword(kKwInternal)) {
                        words[6] = 1;
                    } else {
                        ReportExpected(kKwDevice);
                        return 0;
                    }
                    AdvanceToken();
                    *flags |= kOptVector;
                } else {
                    break;
                }
                any = true;
            }
            if (!any) {
                ReportExpected(kKwRaster);
                return 0;
            }
            return 1;
        }
        default:
            return ReportSyntaxHere();
    }
}

// Printer [Default] { Name | Copies | Papersize | Orientation | Scale Patterns | output settings | Margins }.
Flag16 ParsePrinterClause(SetWindowWork* w) {
    AdvanceToken();
    w->has |= kHasPrinter;
    // Settings go straight into the work record, so a second Printer clause adds to the first
    // unless it begins with Default. The block words wait in a local array until the clause has
    // been read.
    WinPrinterRequest& r = w->printer;
    // Block words in request order: r2 border, r3 dither, r4 method, r5 true colour, r6/r7 raster, r8 vector.
    std::int16_t words[8] = {};
    std::uint32_t flags = 0;
    if (TestKeyword(kKwDefault)) {
        AdvanceToken();
        w->printerDefault = true;
        // Settings after Default apply over the defaults.
        r = WinPrinterRequest{};
        w->printerName.clear();
    }
    for (;;) {
        // The 0 stands for the end of the text and matches no setting. A word that is no printer
        // setting also ends the loop and stays current, for ParseClause to take as the next
        // clause.
        KeywordId id = HaveToken() ? CurrentKeyword() : 0;
        if (id == kKwName) {
            AdvanceToken();
            if (!TakeText(&w->printerName)) return 0;
            r.flags |= kPrName;
        } else if (id == kKwCopies) {
            AdvanceToken();
            std::int32_t n = 0;
            if (!ParseRange(&n, 1, 9999)) return 0;
            r.copies = static_cast<std::int16_t>(n);
            r.flags |= kPrCopies;
        } else if (id == kKwPapersize) {
            AdvanceToken();
            std::int32_t n = 0;
            if (!ParseRange(&n, 1, 32767)) return 0;
            r.paper = static_cast<std::int16_t>(n);
            r.flags |= kPrPaper;
        } else if (id == kKwOrientation) {
            AdvanceToken();
            if (TestKeyword(kKwPortrait)) {
                // The two orientation bits exclude each other, so setting one clears the other and
                // the last word given wins.
                r.flags = (r.flags & ~kPrLandscape) | kPrPortrait;
            } else if (TestKeyword(kKwLandscape)) {
                r.flags = (r.flags & ~kPrPortrait) | kPrLandscape;
            } else {
                ReportExpected(kKwPortrait);
                return 0;
            }
            AdvanceToken();
        } else if (id == kKwScale) {
            AdvanceToken();
            if (!ExpectKeyword(kKwPatterns)) return 0;
            int on = 0;
            if (!RequireOnOff(&on)) return 0;
            r.lastWord = static_cast<std::int16_t>(on);
            r.flags |= kPrScalePatterns;
        } else if (id == kKwBorder || id == kKwTruecolor || id == kKwDither || id == kKwMethod ||
                   id == kKwTransparency) {
            if (!ParseOutputSetting(id, words, &flags, true)) return 0;
        } else if (id == kKwMargins) {
            AdvanceToken();
            // The sides come in free order, with one Units clause after them for the whole group.
            // The numbers are therefore kept unconverted, with a bit in `given` for a side that
            // was read: Left 1 Top 2 gives 0x1 | 0x4 = 0x5 and later the flags 0x1000 and 0x4000.
            double values[4] = {};
            std::uint32_t given = 0;
            for (;;) {
                KeywordId side = HaveToken() ? CurrentKeyword() : 0;
                int index = side == kKwLeft     ? 0
                            : side == kKwRight  ? 1
                            : side == kKwTop    ? 2
                            : side == kKwBottom ? 3
                                                : -1;
                if (index < 0) break;
                AdvanceToken();
                if (!ParseDoubleExpr(&values[index])) return 0;
                // The sign does not depend on the unit, so a negative margin is refused at once;
                // the upper bound has to wait for the conversion.
                if (values[index] < 0) {
                    ReportError(kSevError, kMsgValueNotBetween, "0", "100");
                    return 0;
                }
                given |= 1u << index;
            }
            if (!given) {
                ReportExpected(kKwLeft);
                return 0;
            }
            std::int16_t unit = 0;
            if (!ParseUnitsClause(0, &unit)) return 0;
            for (int i = 0; i < 4; ++i) {
                if (!(given & (1u << i))) continue;
                double in = 0;
                UnitsConvert(&in, 2, values[i], unit);
                // The bound is 100 inches whatever unit was written: 250 centimetres are about
                // 98.4 inches and pass, 260 are about 102.4 and fail.
                if (in > 100) {
                    ReportError(kSevError, kMsgValueNotBetween, "0", "100");
                    return 0;
                }
                r.values[i] = in;
                r.flags |= kPrMarginLeft << i;
            }
        } else {
            break;
        }
    }
    // The block words go to the request's places r2 to r8.
    if (flags & kOptTrueColor) r.pageWords[0] = words[0];
    // A word whose flag is clear is not copied; otherwise the zeros of the local block would
    // overwrite what an earlier Printer clause had stored.
    if (flags & kOptDither) r.pageWords[1] = words[1];
    if (flags & kOptMethod) r.pageWords[2] = words[2];
    if (flags & kOptBorder) r.pageWords[3] = words[3];
    if (flags & kOptRaster) r.pageWords[4] = words[4], r.pageWords[5] = words[5];
    if (flags & kOptVector) r.pageWords[6] = words[6];
    r.flags |= flags;
    return 1;
}

// Export [Default] { output settings }.
Flag16 ParseExportClause(SetWindowWork* w) {
    AdvanceToken();
    w->has |= kHasExport;
    if (TestKeyword(kKwDefault)) {
        AdvanceToken();
        // Clearing the flags drops the settings of an earlier Export clause; those after Default
        // are collected afresh.
        w->exportDefault = true;
        w->exportFlags = 0;
    }
    for (;;) {
        KeywordId id = HaveToken() ? CurrentKeyword() : 0;
        // Method is not in this list, so after Export it ends the clause, and ParseClause then
        // reports it as a syntax error.
        if (id != kKwBorder && id != kKwTruecolor && id != kKwDither && id != kKwTransparency) break;
        if (!ParseOutputSetting(id, w->exportWords, &w->exportFlags, false)) return 0;
    }
    return 1;
}

Flag16 ParseHelpClause(SetWindowWork* w, KeywordId id) {
    AdvanceToken();
    if (id == kKwFile) {
        if (TestKeyword(kKwDefault)) {
            AdvanceToken();
            w->helpFile = 2;
        } else if (TestKeyword(kKwOff)) {
            AdvanceToken();
            w->helpFile = 3;
        } else {
            MemHandle path = nullptr;
            if (!ParsePathExpr(&path)) return 0;
            w->helpPath = path ? static_cast<const char*>(path) : "";
            FreeHandle(&path);
            w->helpFile = 1;
        }
        w->has |= kHasHelpFile;
    } else if (id == kKwContents) {
        w->has |= kHasHelpContents;
    } else {
        // What remains is Id, the third keyword ParseClause sends here; topic numbers start at 0.
        if (!ParseRange(&w->helpTopic, 0, 2147483647)) return 0;
        w->has |= kHasHelpTopic;
    }
    return 1;
}

// One clause, checked against the window's kind.
Flag16 ParseClause(SetWindowWork* w, int kind) {
    // Entered with the clause's keyword as the current token, and left with the token behind the
    // clause, where SetWindowStatement looks for the next one. The results go into `w` and the
    // window itself is not touched, so a later bad clause can still stop the statement without
    // effect.
    KeywordId id = CurrentKeyword();
    bool help = kind == kWinKindHelp;
    switch (id) {
        case kKwPosition:
            if (help) return NotForKind();
            return ParsePositionClause(w);
        case kKwWidth:
        case kKwHeight: {
            // ApplySizeAndPlace makes the same exception for the pickers and the ruler when it
            // moves a window, so the two lists must agree.
            if (help || kind == kWinKindToolPicker || kind == kWinKindStylePicker || kind == kWinKindRuler)
                return NotForKind();
            AdvanceToken();
            bool width = id == kKwWidth;
            if (!ParsePaperValue(width ? &w->width : &w->height, true, width ? 0 : 1)) return 0;
            w->has |= width ? kHasWidth : kHasHeight;
            return 1;
        }
        case kKwMin:
        case kKwMax:
        case kKwRestore: {
            AdvanceToken();
            bool sized = (kind >= kWinKindMap && kind <= kWinKindHelp) || kind == kWinKindStatement ||
                         kind == kWinKindFrame || kind == kWinKindCartLegend || kind == kWinKind3D;
            if (!sized) {
                ReportError(kSevError, kMsgWindowNoSizeState);
                return 0;
            }
            // Restore is 0, the same normal state that ApplySizeAndPlace sets before it sizes a
            // window.
            w->sizeState = id == kKwMin ? 1 : id == kKwMax ? 2 : 0;
            w->has |= kHasSizeState;
            return 1;
        }
        case kKwFront:
            AdvanceToken();
            w->has |= kHasFront;
            return 1;
        case kKwTitle:
            if (!IsDocumentKind(kind) && kind != kWinKindFrame) return NotForKind();
            AdvanceToken();
            if (TestKeyword(kKwDefault)) {
                AdvanceToken();
                w->titleDefault = true;
            } else {
                if (!TakeText(&w->title)) return 0;
                w->titleDefault = false;
            }
            w->has |= kHasTitle;
            return 1;
        case kKwShow:
        case kKwHide:
            // Document windows are refused here; for the other kinds SpecialWindowRequest decides,
            // in the last step of Apply, whether the window can be shown or hidden.
            if (IsDocumentKind(kind)) return NotForKind();
            AdvanceToken();
            w->show = id == kKwShow ? 1 : 0;
            w->has |= kHasShow;
            return 1;
        case kKwFont:
            if (help) return NotForKind();
            if (!ParseFontClause(&w->font)) return 0;
            w->has |= kHasFont;
            return 1;
        case kKwScrollbars:
            AdvanceToken();
            // The value is read for other kinds too: the statement has to go on behind it, and a
            // missing On or Off is still an error.
            if (!RequireOnOff(&w->scrollBars)) return 0;
            // Only map and cartographic legend windows have them; others take no notice.
            if (kind == kWinKindMap || kind == kWinKindCartLegend) w->has |= kHasScrollBars;
            return 1;
        case kKwAutoscroll:
            if (kind != kWinKindMap && kind != kWinKindLayout && kind != kWinKindCartLegend)
                return NotForKind();
            AdvanceToken();
            if (!RequireOnOff(&w->autoscroll)) return 0;
            w->has |= kHasAutoscroll;
            return 1;
        case kKwSmart:
            if (kind != kWinKindMap && kind != kWinKindLayout && kind != kWinKindCartLegend)
                return NotForKind();
            AdvanceToken();
            if (!ExpectKeyword(kKwPan) || !RequireOnOff(&w->smartPan)) return 0;
            w->has |= kHasSmartPan;
            return 1;
        case kKwSysmenuclose:
            if (!IsDocumentKind(kind)) return NotForKind();
            AdvanceToken();
            if (!RequireOnOff(&w->closeBox)) return 0;
            w->has |= kHasCloseBox;
            return 1;
        case kKwSnap:
            if (kind != kWinKindMap && kind != kWinKindLayout) return NotForKind();
            AdvanceToken();
            // Three forms are taken: Snap Mode On, Snap Mode On Threshold 5, and Snap Threshold 5.
            // After the mode the threshold is optional; without the mode it is required.
            if (TestKeyword(kKwMode)) {
                AdvanceToken();
                if (!RequireOnOff(&w->snapMode)) return 0;
                w->has |= kHasSnapMode;
                // A workspace writes the window's own threshold after the mode.
                if (!TestKeyword(kKwThreshold)) return 1;
            }
            if (!ExpectKeyword(kKwThreshold)) return 0;
            if (TestKeyword(kKwDefault)) {
                AdvanceToken();
                // Outside the range 0 to 50, so it cannot be confused with a threshold.
                w->snapThreshold = -1;
            } else {
                std::int32_t n = 0;
                if (!ParseIntExpr(&n)) return 0;
                if (n < 0 || n > 50) {
                    ReportError(kSevError, kMsgSettingOutOfRange);
                    return 0;
                }
                w->snapThreshold = n;
            }
            w->has |= kHasSnapThreshold;
            return 1;
        case kKwReadOnly:
            if (kind != kWinKindBrowser && kind != kWinKindGraph && kind != kWinKindInfo &&
                kind != kWinKindLegend && kind != kWinKindCartLegend)
                return NotForKind();
            AdvanceToken();
            w->readOnly = 1;
            w->has |= kHasAccess;
            return 1;
        case kKwDefault:
            if (kind != kWinKindBrowser && kind != kWinKindInfo && kind != kWinKindLegend &&
                kind != kWinKindCartLegend)
                return NotForKind();
            AdvanceToken();
            if (!ExpectKeyword(kKwAccess)) return 0;
            w->readOnly = 0;
            w->has |= kHasAccess;
            return 1;
        case kKwPermanent:
            if (!help) return NotForKind();
            AdvanceToken();
            w->has |= kHasPermanent;
            return 1;
        case kKwParent:
            if (!IsFloatingSpecialKind(kind) && !IsDocumentKind(kind)) return NotForKind();
            AdvanceToken();
            // The number alone is read here; SetWindowStatement tests whether it names a window
            // once the last clause has been read.
            if (!ParseIntExpr(&w->parent)) return 0;
            w->has |= kHasParent;
            return 1;
        case kKwTable: {
            if (kind != kWinKindInfo) return NotForKind();
            AdvanceToken();
            // The table must already be open. Rows count from 1, and the upper bound is just the
            // largest 32-bit value, so whether the table has such a row is not tested here.
            w->infoTableRec = ParseOpenTable(w->infoTable);
            if (!w->infoTableRec) return 0;
            if (!ExpectKeyword(kKwRec)) return 0;
            if (!ParseRange(&w->infoRow, 1, 2147483647)) return 0;
            w->has |= kHasInfoRows;
            return 1;
        }
        case kKwFile:
        case kKwContents:
        case kKwId:
            if (!help) return NotForKind();
            return ParseHelpClause(w, id);
        case kKwOff:
            // "Off" alone stands for "File Off" of the help window.
            if (!help) return NotForKind();
            AdvanceToken();
            w->helpFile = 3;
            w->has |= kHasHelpFile;
            return 1;
        case kKwPrinter:
            if (!IsDocumentKind(kind)) return NotForKind();
            return ParsePrinterClause(w);
        case kKwExport:
            if (!IsDocumentKind(kind)) return NotForKind();
            return ParseExportClause(w);
        default:
            return ReportSyntaxHere();
    }
}

// A window without a native handle counts as hidden, and the driver is then not asked.
int Visible(PwlWindow* window) {
    return window->native && pwl_native_driver()->is_visible(window->native) ? 1 : 0;
}

// Hands an option to the routine of the window's kind, as the registry knows it. A kind without
// such a routine gives 0; Apply does not look at the result, so the setting then passes without a
// message.
Flag16 OwnerOption(PwlWindow* window, int option, int value) {
    std::int32_t kind = 0;
    void* record = nullptr;
    GetWindowKind(window, &kind, &record);
    const WinKindOps* ops = WinKindGetOps(kind);
    return ops && ops->windowOption ? ops->windowOption(window, option, value) : 0;
}

Flag16 ApplyHelp(const SetWindowWork& w) {
    Flag16 ok = 1;
    // The file comes first because Contents and Id open in it; a file that cannot be opened stops
    // both of them.
    if (w.has & kHasHelpFile) {
        if (w.helpFile == 1) {
            if (!HelpSetAltFile(w.helpPath.c_str(), 0)) {
                ReportError(kSevError, kMsgFileOpenError, "", w.helpPath.c_str());
                ok = 0;
            }
        } else {
            HelpSetAltFile(nullptr, 0);
        }
        if (ok) HelpSelectFile();
    }
    // The alternative help is asked for when this same statement names a file; Contents or Id
    // without one asks for kind 1.
    if (ok && (w.has & kHasHelpContents)) HelpContents(w.helpFile == 1 ? kHelpKindAlternative : 1);
    if (ok && (w.has & kHasHelpTopic)) ShowHelpTopic(w.helpFile == 1 ? kHelpKindAlternative : 1, w.helpTopic);
    // There is no help window of our own to show or hide: help opens in the desktop's browser.
    return ok;
}

Flag16 ApplyPrinter(PwlWindow* window, SetWindowWork& w) {
    // Default releases the window's own settings before anything is applied. With nothing after it
    // the flags are 0 and the work is done; Printer Default Copies 2 goes on with flag 0x10.
    if (w.printerDefault) {
        WinReleaseExtras(window);
        if (!w.printer.flags) {
            WinOptionsMarkDirty(window);
            return 1;
        }
    }
    if (w.printer.flags) {
        // The pointer borrows the text held in `w`, so `w` must outlive the request. Null stands
        // for a name that was not given or was empty.
        w.printer.printerName = w.printerName.empty() ? nullptr : w.printerName.c_str();
        if (!WinApplyPrinterRequest(window, &w.printer)) {
            // A running program gets the error and the statement stops here; in other run modes a
            // failed printer request does not stop the steps that follow.
            if (GetRunMode() == kRunProgram) {
                ReportError(kSevError, kMsgNoPrinterSetUp);
                return 0;
            }
            // Statement text goes on with the default printer.
            WinReleaseExtras(window);
        }
    }
    WinOptionsMarkDirty(window);
    return 1;
}

void ApplySizeAndPlace(PwlWindow* window, int kind, const SetWindowWork& w) {
    if (!(w.has & (kHasX | kHasWidth | kHasHeight))) return;
    // A minimised or maximised window is sized in its normal state.
    WinSetSizeState(window, 0);
    PwlRect client{};
    // Read after the return to the normal state, because this size supplies the height or width
    // the statement does not give.
    pwl_win_get_client_rect(window, &client);
    double dx = ScreenDotsPerInch(0), dy = ScreenDotsPerInch(1);
    std::int16_t size[2] = {static_cast<std::int16_t>(client.bottom - client.top),
                            static_cast<std::int16_t>(client.right - client.left)};
    // Rounds to the nearest dot: 2.51 inches at 96 dots per inch are 240.96, with the half 241.46,
    // cut to 241. ParsePaperValue has kept the size within 16 bits.
    if (w.has & kHasHeight) size[0] = static_cast<std::int16_t>(w.height * dy + 0.5);
    if (w.has & kHasWidth) size[1] = static_cast<std::int16_t>(w.width * dx + 0.5);
    // Measurement windows keep their size.
    bool keepSize = kind == kWinKindToolPicker || kind == kWinKindStylePicker || kind == kWinKindRuler;
    std::int16_t origin[2] = {0, 0};
    if (w.has & kHasX) {
        // The order is top, then left, as in a rectangle. The half takes the sign of the value
        // because the cast cuts towards zero: -0.25 inch at 96 dots is -24, and -24.5 is cut to
        // -24, where -24 + 0.5 would end as -23.
        origin[0] = static_cast<std::int16_t>(w.y * dy + (w.y < 0 ? -0.5 : 0.5));
        origin[1] = static_cast<std::int16_t>(w.x * dx + (w.x < 0 ? -0.5 : 0.5));
        // The position names the window's outer corner, its frame and caption included.
        if (window != FrameWindow()) WinPositionToClient(origin, WinIsToolStyleWindow(window));
    }
    // The frame is moved by a whole rectangle. Without a Position its corner comes from its
    // present client rectangle; with one the corner is used as given, without the correction for
    // frame and caption made for other windows.
    if (window == FrameWindow()) {
        PwlRect r{};
        pwl_win_get_client_rect(window, &r);
        PwlRect to{origin[0], origin[1], static_cast<std::int16_t>(origin[0] + size[0]),
                   static_cast<std::int16_t>(origin[1] + size[1])};
        if (!(w.has & kHasX))
            to = PwlRect{r.top, r.left, static_cast<std::int16_t>(r.top + size[0]),
                         static_cast<std::int16_t>(r.left + size[1])};
        pwl_win_move(window, &to);
        return;
    }
    // A hidden window's frame is not known until it is shown: it takes the
    // same place again then.
    const bool hidden = window->native && !pwl_native_driver()->is_visible(window->native);
    // Read before the move, while the old place is still there: it supplies the corner when no
    // Position was given, and the size for a kind that keeps its own.
    PwlRect place = WinPlaceInParent(window);
    WinMoveTo(window, Visible(window), (w.has & kHasX) ? origin : nullptr, keepSize ? nullptr : size);
    if (WindowRec* r = hidden ? WinGetRecord(window) : nullptr) {
        const int top = (w.has & kHasX) ? origin[0] : place.top,
                  left = (w.has & kHasX) ? origin[1] : place.left;
        // With the corner this makes the remembered rectangle: a hidden window at top 50, left 80,
        // given Height 2 and Width 3 at 96 dots per inch, is kept as 50, 80, 242, 368.
        const int height = keepSize ? place.bottom - place.top : size[0];
        const int width = keepSize ? place.right - place.left : size[1];
        r->placeOnShow =
            PwlRect{static_cast<std::int16_t>(top), static_cast<std::int16_t>(left),
                    static_cast<std::int16_t>(top + height), static_cast<std::int16_t>(left + width)};
        r->hasPlaceOnShow = 1;
    }
}

Flag16 Apply(PwlWindow* window, int kind, SetWindowWork& w) {
    // Null when the window has no record, so the steps that write to it test it first.
    WindowRec* rec = WinGetRecord(window);
    // 1. read-only or default access
    if ((w.has & kHasAccess) && rec) {
        rec->readOnly = static_cast<std::int16_t>(w.readOnly);
        // The record is written before the kind is told and before the Info window is laid out
        // again, so both can find the new value there.
        OwnerOption(window, kWinOptReadOnly, w.readOnly);
        // The Info window lays its lines out again, with or without their edit boxes.
        if (kind == kWinKindInfo) {
            PwlEvent size{};
            size.kind = kPwlEvSize;
            DispatchWindowEvent(window, &size);
        }
    }
    // 2. the row the Info window shows
    if (w.has & kHasInfoRows) {
        if (const WinKindOps* ops = WinKindGetOps(kind); ops && ops->showRow)
            ops->showRow(window, w.infoTableRec, w.infoRow);
    }
    // 3. printer settings; 4. export settings
    if ((w.has & kHasPrinter) && !ApplyPrinter(window, w)) return 0;
    if (w.has & kHasExport) {
        // The reset comes first and the settings after Default are written on top: Export Default
        // Border On frees the old options, then passes the border bit, 0x100.
        if (w.exportDefault) WinOptionsFreeExtra(window);
        if (w.exportFlags) WinPrintOptionsUpdate(window, w.exportWords, w.exportFlags);
    }
    // 5. title
    if (w.has & kHasTitle) {
        if (kind == kWinKindFrame) {
            pwl_win_set_title(window, w.titleDefault ? LoadResString(kStrFrameTitle) : w.title.c_str());
        } else if (w.titleDefault) {
            // Cleared before the kind is asked for its title, because the mark of a title set by
            // hand keeps the kind's word out of it.
            if (rec) rec->explicitTitle = 0;
            OwnerOption(window, kWinOptTitleDefault, 1);
        } else {
            WinSetBaseTitle(window, w.title.c_str());
            if (rec) rec->explicitTitle = 1;
        }
        // Windows titled after this one (its legends) take the new title.
        if (kind != kWinKindFrame) NotifyWindowChanged(window);
    }
    // 6. front
    if (w.has & kHasFront) {
        // The 1 is the same request that Show makes, so a hidden tool window is asked to appear
        // before it is raised.
        if (IsFloatingSpecialKind(kind)) SpecialWindowRequest(kind, window, 1);
        WinRaise(window);
    }
    // 7. scroll bars; 8. close command, autoscroll, smart pan, snap
    if (w.has & kHasScrollBars) {
        WinSetScrollBarsShown(window, w.scrollBars);
        OwnerOption(window, kWinOptScrollBars, w.scrollBars);
    }
    if (w.has & kHasCloseBox) WinEnableCloseBox(window, w.closeBox);
    if (w.has & kHasAutoscroll) OwnerOption(window, kWinOptAutoscroll, w.autoscroll);
    if (w.has & kHasSmartPan) OwnerOption(window, kWinOptSmartPan, w.smartPan);
    if (w.has & (kHasSnapMode | kHasSnapThreshold)) {
        if (w.has & kHasSnapMode) OwnerOption(window, kWinOptSnapMode, w.snapMode);
        // Both settings go in one call with marks for what was not given: -1 for the mode, but -2
        // for the threshold, where -1 already asks for the preference. Snap Threshold 5 alone
        // passes -1 and 5.
        MapLayoutSetSnapThreshold(window, (w.has & kHasSnapMode) ? w.snapMode : -1,
                                  (w.has & kHasSnapThreshold) ? w.snapThreshold : -2);
    }
    // 9. font: the window applies it itself
    if ((w.has & kHasFont) && kind != kWinKindFrame) {
        PwlEvent event{};
        StyleChangePayload change{w.font, 0};
        EventMakeInternal(&event, kEvStyleChange, &change);
        DispatchWindowEvent(window, &event);
    }
    // 10. position and size; 11. size state; 12. show or hide
    ApplySizeAndPlace(window, kind, w);
    // Must follow the sizing, which puts the window back in its normal state: Width 3 Min sizes
    // the window and then minimises it, while in the other order the minimising would be undone.
    if (w.has & kHasSizeState) WinSetSizeState(window, w.sizeState);
    if ((w.has & kHasShow) && !SpecialWindowRequest(kind, window, w.show)) {
        ReportError(kSevError, kMsgWindowCannotOpenClose);
        return 0;
    }
    return 1;
}

// Export starts a statement of its own, but in Set Window it is a clause when
// the line ends there or an export setting follows.
bool ExportIsClause() {
    if (CurrentKeyword() != kKwExport) return false;
    // Looks ahead in the text instead of advancing, so that Export stays the current token for
    // ParseClause or for the next statement. Export Border On is a clause; Export followed by a
    // table name is not, and ends Set Window.
    const char* p = gLexer.scan ? SkipSpaces(gLexer.scan) : nullptr;
    if (!p || !*p || *p == '\n' || *p == '\r') return true;
    int length = 0;
    int next = LexScanToken(p, &length);
    return next == kKwDefault || next == kKwBorder || next == kKwTruecolor || next == kKwDither ||
           next == kKwTransparency;
}

Flag16 SetWindowStatement() {
    std::int32_t id = 0;
    int kind = 0;
    // Entered on "window", which starts the window clause.
    if (!ParseWindowClause(&id, &kind, kWinKindNone)) return 0;
    PwlWindow* window = nullptr;
    // Finds the window the clauses apply to. Help, the statement window, the pickers and the
    // floating windows may leave it null and are dealt with after parsing; a remaining kind needs
    // an id.
    if (kind == kWinKindFrame) {
        window = FrameWindow();
        if (!window) {
            // Without a frame, the window held in the task window attribute stands in for it if it
            // is valid. Otherwise `window` stays null, and the statement is still parsed but
            // changes nothing.
            auto* task = reinterpret_cast<PwlWindow*>(pwl_attr_get(nullptr, kPwlAttrTaskWindow));
            window = pwl_win_is_valid(task) ? task : nullptr;
        }
    } else if (id) {
        window = pwl_win_from_word(id);
    } else if (kind != kWinKindHelp && kind != kWinKindStatement && kind != kWinKindToolPicker &&
               kind != kWinKindStylePicker && !IsFloatingSpecialKind(kind)) {
        // No Window clause and no document window to take.
        ReportError(kSevError, kMsgNoSuchWindow, "0");
        return 0;
    }
    SetWindowWork w;
    // Export can begin a statement, so the end test alone would stop at it; the second test lets
    // it through where it is a clause.
    while (!WinStmtAtEnd() || ExportIsClause()) {
        if (!ParseClause(&w, kind)) return 0;
    }
    // Checks that need the whole statement: nothing is changed before they pass.
    if (w.has & kHasParent) {
        // Accepted are 0 for the frame, the number of a window of the program, and that of a
        // foreign native window.
        if (w.parent != 0 && !WinFromNativeNumber(w.parent) && !WinForeignNative(w.parent)) {
            char text[32];
            // Printed as unsigned 32 bits, so a parent of -1 appears as hwnd=4294967295.
            std::snprintf(text, sizeof text, "hwnd=%lu",
                          static_cast<unsigned long>(static_cast<std::uint32_t>(w.parent)));
            ReportError(kSevError, kMsgNoSuchWindow, text);
            return 0;
        }
        if (!IsFloatingSpecialKind(kind)) {
            // Moving a document window under another native window needs it
            // made again from its workspace text, which this build cannot do yet.
            ReportError(kSevError, kMsgNotAvailable, "Set Window Parent");
            return 0;
        }
        // A floating tool window moves into its new parent (0: back into the frame).
        FloatWinSetParent(kind, w.parent);
        // The parent is dealt with, so its bit goes. If it was the sole clause the statement ends
        // here; otherwise the rest is applied after the move.
        w.has &= ~static_cast<std::uint32_t>(kHasParent);
        if (!w.has) return 1;
    }
    if (kind == kWinKindHelp) return ApplyHelp(w);
    if (kind == kWinKindStatement) {
        // Placed before it opens (a workspace sets it, then opens it).
        window = StatementWindowEnsure();
        // A run that gives no statement window counts as success, with the clauses left unapplied.
        return window ? Apply(window, kind, w) : 1;
    }
    if (kind == kWinKindToolPicker || kind == kWinKindStylePicker) return 1;
    // The frame or a floating window of a run without windows: nothing to change.
    if (!window) return 1;
    return Apply(window, kind, w);
}

}  // namespace

Flag16 WinStmtAtEnd() {
    return StatementEndsHere();
}

void WinStmtsSetWindowInstall(int on) {
    // Enters the routine under the word pair Set and Window, or null in its place when `on` is 0;
    // the parsing and applying above is reached through this entry.
    StatementInstall(kKwSet, kKwWindow, on ? SetWindowStatement : nullptr);
}
