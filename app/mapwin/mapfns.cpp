// The window functions: counting and naming windows, and WindowInfo over
// every window kind the registry knows; the installation of the whole family.
#include "mapwin/mapfns.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "coordsys/sessioncs.h"
#include "coordsys/units.h"
#include "core/apprec.h"
#include "core/errors.h"
#include "core/messages.h"
#include "frame/dispatch.h"
#include "frame/msgwin.h"
#include "frame/pads.h"
#include "frame/placement.h"
#include "frame/winhelpers.h"
#include "frame/winprint.h"
#include "frame/winreg.h"
#include "frame/winstmts.h"
#include "kestrel/kwids.h"
#include "kestrel/lexer.h"
#include "kestrel/wsave.h"
#include "kestrel_lib/fnargs.h"
#include "mapwin/cartleg.h"
#include "mapwin/mapfnswin.h"
#include "platform/native/native.h"
#include "pwlwin/src/pwl.h"
#include "pwlwin/src/pwl_print.h"
#include "pwlwin/src/pwl_window.h"
#include "res/msgids.h"
#include "values/value.h"
#include "winkinds/winkind.h"

namespace {

// Answers the language's questions about windows: which exist, what number each has, and what one
// window or button pad is like. A call arrives at one of the Bi... entry points, which wraps its
// cells in an FnCall and picks a function by the row's id. WindowInfo and WindowID turn their
// number argument into a WinTarget through ResolveWindow before reading anything, and that target
// may hold a kind without a window. Ids come from MapFnsIdOf and are looked up by RegisteredById,
// with 0 standing for no window. Sizes are worked out in inches and converted to the session's
// paper unit last. MapFnsInstall connects the handlers by name and disconnects them again.
std::string IdText(std::int32_t n) {
    return std::to_string(n);
}

// Kinds that "NumWindows" counts, and those that "NumAllWindows" leaves out.
bool CountedByNumWindows(int kind) {
    // The range test relies on the numeric order of the kind constants: a kind numbered between
    // the map and the graph is counted without being named here.
    return (kind >= kWinKindMap && kind <= kWinKindGraph) || kind == kWinKindCartLegend || kind == kWinKind3D;
}
// Lists exclusions, so a newly added kind is counted by NumAllWindows, and reachable by a negative
// window number, unless it is entered here.
bool CountedByNumAllWindows(int kind) {
    switch (kind) {
        case kWinKindNone:
        case kWinKindHidden:
        case kWinKindStatusBar:
        case kWinKindFrame:
        case kWinKindStatusPopup:
        case kWinKindGridPicker:
        case kWinKindRaster:
        case kWinKindToolWindow:
        case kWinKindImageStyle:
        case kWinKindToolbarManager:
            return false;
        default:
            return true;
    }
}

// The kind is preset to 0, which is the answer when the lookup fills nothing in.
int KindOf(PwlWindow* w) {
    int32_t kind = 0;
    GetWindowKind(w, &kind, nullptr);
    return kind;
}

// The n-th (from 1) registered window that a counter takes, or null.
PwlWindow* NthWindow(int n, bool all, int* count) {
    // The loop runs to the end of the registry even after the n-th window is found, because *count
    // must be the full total. Counting starts at 1, so n = 0 matches nothing and serves callers
    // that want only the total.
    int seen = 0;
    PwlWindow* found = nullptr;
    for (int i = 0; i < WinRegistryCount(); ++i) {
        WindowRec* r = WinRegistryAt(i);
        // The frame is left out by identity, whatever kind its record has; ResolveWindow reaches
        // it through 1011 instead.
        if (!r || !r->window || r->window == FrameWindow()) continue;
        if (all ? !CountedByNumAllWindows(r->kind) : !CountedByNumWindows(r->kind)) continue;
        if (++seen == n && !found) found = r->window;
    }
    if (count) *count = seen;
    return found;
}

// The session's window of a kind: the registry keeps the last of each
// document kind; the tool windows are looked for.
PwlWindow* SessionWindowOfKind(int kind) {
    if (PwlWindow* w = WinLastOfKind(kind)) return w;
    // Searched from the end, so among several windows of the kind the one latest in the registry
    // is taken.
    for (int i = WinRegistryCount() - 1; i >= 0; --i)
        if (WindowRec* r = WinRegistryAt(i); r && r->window && r->kind == kind) return r->window;
    return nullptr;
}

// A window argument resolved: the window (null for a kind without one) and its kind.
struct WinTarget {
    PwlWindow* window;
    int kind;
};

// WindowInfo 10: a map's first table, a cartographic legend's source map,
// and what the other kinds name of themselves.
Flag16 WindowInfoSubject(ValueCell* cell, const WinTarget* t) {
    PwlWindow* w = t->window;
    if (t->kind == kWinKindMap) return FnSetText(cell, MapFnsFirstTableName(MapContentOfWindow(w)));
    if (t->kind == kWinKindCartLegend) {
        MapWinRec* legend = w ? CartLegendOfWindow(w) : nullptr;
        return FnSetInt(cell, legend ? MapFnsIdOf(CartLegendSourceWindow(legend)) : 0);
    }
    std::string table;
    PwlWindow* map = nullptr;
    // The window may be null here, as when a session window such as the legend is not open. The
    // kind's own function is then not called, and the answer is 0 for a legend or an empty text
    // for the other kinds.
    const WinKindOps* ops = WinKindGetOps(t->kind);
    if (w && ops && ops->infoSubject) ops->infoSubject(w, &table, &map);
    if (t->kind == kWinKindLegend) return FnSetInt(cell, map ? MapFnsIdOf(map) : 0);
    return FnSetText(cell, table.c_str());
}

PwlWindow* RegisteredById(std::int32_t id) {
    // MapFnsIdOf gives 0 for a window that is not valid, so 0 must never find one.
    if (id == 0) return nullptr;
    PwlWindow* w = pwl_win_from_word(id);
    // Being a known window is not enough: one that is not in the registry is treated as not found.
    return w && WinIsRegistered(w) ? w : nullptr;
}

// 0 after a report. With quietNone a missing front window gives an empty target.
Flag16 ResolveWindow(std::int32_t n, WinTarget* t, bool quietNone) {
    *t = WinTarget{nullptr, 0};
    // The order of the tests decides what a number means: 0 is the front window, then come ids of
    // registered windows, then the fixed numbers from 1001 to 1011, and last positions in the
    // registry. A registered window whose id is 3 is therefore taken for 3 before the third
    // counted window is.
    if (n == 0) {
        PwlWindow* w = GetFrontWindow();
        if (!w) {
            // WindowID asks for this so that having no front window gives 0 instead of an error.
            if (quietNone) return 1;
            ReportError(kSevError, kMsgWindowNotFound, "0");
            return 0;
        }
        *t = WinTarget{w, KindOf(w)};
        return 1;
    }
    if (PwlWindow* w = RegisteredById(n)) {
        *t = WinTarget{w, KindOf(w)};
        return 1;
    }
    // These cases answer 1 even when the session has no such window open, so a caller gets the
    // kind with a null window and must test the window before using it. The numbers listed here
    // all return, so none of them falls through to the search by position.
    switch (n) {
        case 1001:
            *t = WinTarget{nullptr, kWinKindHelp};
            return 1;
        case 1002:
            ReportError(kSevError, kMsgWindowNotFound, LoadResString(kStrStatementWindowTitle));
            return 0;
        case 1003:
            *t = WinTarget{MessageWindow(), kWinKindMessage};
            return 1;
        case 1004:
        case 1005:
        case 1006:
            ReportError(kSevError, kMsgWindowNotFound, IdText(n).c_str());
            return 0;
        case 1007:
            *t = WinTarget{SessionWindowOfKind(kWinKindRuler), kWinKindRuler};
            return 1;
        case 1008:
            *t = WinTarget{SessionWindowOfKind(kWinKindInfo), kWinKindInfo};
            return 1;
        case 1009:
            *t = WinTarget{SessionWindowOfKind(kWinKindLegend), kWinKindLegend};
            return 1;
        case 1010:
            *t = WinTarget{SessionWindowOfKind(kWinKindStatistics), kWinKindStatistics};
            return 1;
        case 1011:
            *t = WinTarget{FrameWindow(), kWinKindFrame};
            return 1;
        default:
            break;
    }
    // The sign picks the counter: 3 is the third window that NumWindows counts, -3 the third that
    // NumAllWindows counts. A position beyond the total finds nothing and ends in the report
    // below.
    if (n >= -32767 && n <= 32767) {
        PwlWindow* w = NthWindow(n > 0 ? n : -n, n < 0, nullptr);
        if (w) {
            *t = WinTarget{w, KindOf(w)};
            return 1;
        }
    }
    ReportError(kSevError, kMsgWindowNotFound, IdText(n).c_str());
    return 0;
}

// Kinds with a fixed number report that number instead of their internal kind, matching the
// numbers in ResolveWindow. The statement window still has its type 1002 here, although
// ResolveWindow refuses 1002 as an argument.
int TypeNumber(int kind) {
    switch (kind) {
        case kWinKindHelp:
            return 1001;
        case kWinKindStatement:
            return 1002;
        case kWinKindMessage:
            return 1003;
        case kWinKindRuler:
            return 1007;
        case kWinKindInfo:
            return 1008;
        case kWinKindLegend:
            return 1009;
        case kWinKindStatistics:
            return 1010;
        case kWinKindFrame:
            return 1011;
        default:
            return kind;
    }
}

// Decides for WindowInfo 11 whether visibility is really asked of the platform; kinds outside this
// set are reported as shown. The first test depends on the order of the kind constants from
// message to legend.
bool FloatingKind(int kind) {
    return (kind >= kWinKindMessage && kind <= kWinKindLegend) || kind == kWinKindStatistics ||
           kind == kWinKindButtonPad || kind == kWinKindToolbar;
}

// The parameter names a function pointer held in the driver, such as is_minimized, so one helper
// serves several questions. A null or invalid window, one without a native handle, a missing
// driver and a driver that leaves that entry empty all give false.
bool NativeState(PwlWindow* w, int (*PwlNativeDriver::*test)(PwlNwnd)) {
    if (!pwl_win_is_valid(w) || !w->native) return false;
    PwlNativeDriver* d = pwl_native_driver();
    return d && d->*test && (d->*test)(w->native) != 0;
}

// Width, height, x, y of the window's outer rectangle in inches.
void OuterInches(PwlWindow* w, double out[4]) {
    // Cleared first, so that a window that is not valid, or whose rectangle cannot be read, gives
    // four zeros rather than leftover values.
    out[0] = out[1] = out[2] = out[3] = 0;
    if (!pwl_win_is_valid(w)) return;
    PwlRect r{};
    if (!pwl_win_get_outer_rect(w, &r)) return;
    const ScreenMetrics* m = FrameScreenMetrics();
    // 96 pixels per inch stands in when the screen's metrics are missing or not positive. At 96, a
    // window 480 pixels wide gives 480 / 96 = 5 inches.
    double px = m && m->ppiX > 0 ? m->ppiX : 96, py = m && m->ppiY > 0 ? m->ppiY : 96;
    out[0] = (r.right - r.left) / px;
    out[1] = (r.bottom - r.top) / py;
    out[2] = r.left / px;
    out[3] = r.top / py;
    // A document window's position is the one Position places: its client corner
    // less the frame, whatever frame the platform draws (none in a run without a desktop).
    if (w != FrameTaskWindow()) {
        // Only the position is replaced; width and height remain those of the outer rectangle.
        double position[2] = {0, 0};
        WinPositionInches(w, px, py, position);
        out[2] = position[0];
        out[3] = position[1];
    }
}

// The null check lets the results go straight into a text answer even when a keyword id has no
// text.
const char* WordText(int id) {
    const char* text = KeywordText(id);
    return text ? text : "";
}

// The texts of the printer option words.
const char* OnOff(std::int16_t word) {
    return WordText(word ? kKwOn : kKwOff);
}

// The window's printer record (its own, else a copy of the session's, which
// *owned receives for freeing); null when there is none.
const PwlPrintRecord* PrinterOf(PwlWindow* w, PwlPrintRecord** owned) {
    *owned = nullptr;
    // The window's own record is handed out with *owned still null, so the caller's later free
    // does not touch a record that belongs to the window.
    if (w)
        if (const PwlPrintRecord* own = WinPrinterGet(w)) return own;
    if (!PrinterHasDefault()) return nullptr;
    *owned = PrintRecordGet(w);
    return *owned;
}

Flag16 PrinterAttribute(const FnCall& call, PwlWindow* w, int attribute) {
    ValueCell* cell = call.Result();
    PwlPrintRecord* owned = nullptr;
    const PwlPrintRecord* p = PrinterOf(w, &owned);
    Flag16 ok = 0;
    // The device mode may be missing, and its fields mask tells which members are set. A member
    // whose bit is clear must not be read as a value, so orientation, copies and paper size each
    // fall back to 1.
    const PwlDevMode* dm = p ? p->dev_mode : nullptr;
    switch (attribute) {
        case 21:
            ok = FnSetText(cell, p ? pwl_print_device_name(p) : "");
            break;
        case 22:
            ok = FnSetInt(cell, dm && (dm->fields & kPwlDmOrientation) ? dm->orientation : 1);
            break;
        case 23:
            ok = FnSetInt(cell, dm && (dm->fields & kPwlDmCopies) ? dm->copies : 1);
            break;
        default:
            ok = FnSetInt(cell, dm && (dm->fields & kPwlDmPaperSize) ? dm->paper_size : 1);
            break;
    }
    // Freed only after the switch, because the device name and the device mode are read out of
    // this record. All cases leave through here, so a copied session record is not leaked.
    PrintRecordFree(owned);
    return ok;
}

// Attributes 29 to 40: the words of the print (type 2) and export (type 3) option blocks.
Flag16 OptionAttribute(const FnCall& call, PwlWindow* w, int attribute) {
    ValueCell* cell = call.Result();
    WinOptionBlock block{};
    // Attribute 40 is outside this range although it follows the export attributes: it reads the
    // print block.
    const bool exportBlock = attribute >= 35 && attribute <= 39;
    WinOptionBlockGet(w, exportBlock ? 3 : 2, &block);
    // The export block has no device-mode word: its attributes skip 32.
    int a = exportBlock ? (attribute <= 37 ? attribute - 6 : attribute - 5) : attribute;
    // Export attributes are now renumbered to their print counterparts: 35, 36 and 37 become 29,
    // 30 and 31, while 38 and 39 become 33 and 34, passing over 32. Print attributes keep their
    // number, and 40 reaches the default case.
    switch (a) {
        case 29:
            return FnSetText(cell, OnOff(block.w[3]));
        case 30:
            return FnSetText(cell, OnOff(block.w[0]));
        case 31:
            // A word other than 1 or 2 gives an empty text, not an error.
            return FnSetText(cell, block.w[1] == 1   ? WordText(kKwHalftone)
                                   : block.w[1] == 2 ? WordText(kKwErrordiffusion)
                                                     : "");
        case 32:
            return FnSetText(cell, block.w[2] == 1   ? WordText(kKwDevice)
                                   : block.w[2] == 2 ? WordText(kKwEmf)
                                                     : "");
        case 33:
            return FnSetText(cell, WordText(block.w[5] ? kKwRop : kKwDevice));
        case 34:
            return FnSetText(cell, WordText(block.w[6] ? kKwInternal : kKwDevice));
        default:
            return FnSetText(cell, OnOff(block.w[7]));
    }
}

Flag16 WindowInfo(const FnCall& call) {
    std::int32_t n = 0;
    std::int16_t attribute = 0;
    if (!FnArgInt(call, 1, &n)) return 0;
    if (!FnArgSmallInt(call, 2, &attribute)) return 0;
    WinTarget t{};
    // Without quietNone, asking for window 0 when nothing is in front is reported as an error.
    // Past this point the window can still be null, so the cases below check it or pass it to
    // helpers that do.
    if (!ResolveWindow(n, &t, false)) return 0;
    PwlWindow* w = t.window;
    ValueCell* cell = call.Result();
    switch (attribute) {
        case 1: {
            char title[257] = {};
            if (pwl_win_is_valid(w)) pwl_win_get_title(w, title, sizeof title);
            return FnSetText(cell, title);
        }
        case 3:
            return FnSetSmallInt(cell, static_cast<std::int16_t>(TypeNumber(t.kind)));
        case 4:
        case 5:
        case 6:
        case 7: {
            // The attribute less 4 indexes the array: 4 is the width, 5 the height, 6 the x and 7
            // the y position. Attribute 6 thus reads v[2], converted from inches to the paper
            // unit.
            double v[4];
            OuterInches(w, v);
            return FnSetDouble(cell, MapFnsInchesToPaper(v[attribute - 4]));
        }
        case 8:
            // The null test matters: with no front window and a target without a window, both
            // sides would be null and compare equal.
            return FnSetLogical(cell, w && w == GetFrontWindow());
        case 9: {
            // Minimized is tested first and so wins if the platform reports both states; 0 means
            // neither, and also a window without a native handle.
            std::int16_t state = NativeState(w, &PwlNativeDriver::is_minimized)   ? 1
                                 : NativeState(w, &PwlNativeDriver::is_maximized) ? 2
                                                                                  : 0;
            return FnSetSmallInt(cell, state);
        }
        case 10:
            return WindowInfoSubject(cell, &t);
        case 11:
            // A kind that does not float is answered as shown without asking the platform. A
            // floating one that has no window gives false.
            if (!FloatingKind(t.kind)) return FnSetLogical(cell, true);
            return FnSetLogical(cell, NativeState(w, &PwlNativeDriver::is_visible));
        case 12:
            // The low 32 bits of the native handle, the number Set Window takes back.
            return FnSetInt(cell, WinNativeNumber(w));
        case 13:
            return FnSetInt(cell, MapFnsIdOf(w));
        case 14:
        case 15: {
            // A window copied (15) leaves its position to the copy.
            std::string text;
            // The text is produced by the workspace writer, and a failure there makes the whole
            // call fail with no result set here.
            if (!WsWindowText(w, attribute == 15 ? kWsNoPosition : 0, &text)) return 0;
            return FnSetText(cell, text.c_str());
        }
        case 16:
            return FnSetLogical(cell, w ? WinCloseBoxState(w) != 0 : false);
        case 17:
        case 18:
            // The kind is tested first, so the map record is looked up only for a map; other
            // windows give false. The setting index is 0 for attribute 17 and 1 for 18.
            return FnSetLogical(
                cell, t.kind == kWinKindMap && MapFnsViewSetting(MapWinFromWindow(w), attribute - 17));
        case 19:
            return FnSetLogical(cell, MapLayoutSnapMode(w) != 0);
        case 20:
            // The snap threshold of a map or layout window (its own, else the preference's).
            if (t.kind == kWinKindMap || t.kind == kWinKindLayout)
                return FnSetSmallInt(cell, MapLayoutGetSnapThreshold(w));
            ReportError(kSevError, kMsgWindowCannotOpenClose, "2");
            return 0;
        case 21:
        case 22:
        case 23:
        case 24:
            return PrinterAttribute(call, w, attribute);
        case 25:
        case 26:
        case 27:
        case 28:
            // Attributes 25 to 28 become indexes 0 to 3 of the window's option lengths, which are
            // held in inches. A target without a window gives 0.
            return FnSetDouble(cell, MapFnsInchesToPaper(w ? WinOptionDoubleGet(w, attribute - 25) : 0.0));
        default:
            // The printer option words are tested after the numbered cases, so any attribute that
            // neither place knows is refused as an out-of-range second argument.
            if (attribute >= 29 && attribute <= 40) return OptionAttribute(call, w, attribute);
            return FnOutOfRange(call, 2);
    }
}

Flag16 WindowID(const FnCall& call) {
    std::int32_t n = 0;
    if (!FnArgInt(call, 1, &n)) return 0;
    // For 0, a window recorded as made over the front one takes precedence over the front window
    // itself, so this test must come before ResolveWindow.
    if (n == 0)
        if (PwlWindow* made = WinMadeOverFront()) return FnSetInt(call.Result(), MapFnsIdOf(made));
    WinTarget t{};
    if (!ResolveWindow(n, &t, true)) return 0;
    // A number that resolves to a kind without a window gives 0 here: 1001 is accepted without an
    // error but has no window to identify.
    return FnSetInt(call.Result(), MapFnsIdOf(t.window));
}

// The longest run of buttons in one row of the laid-out pad (separators not counted).
int PadWidthInButtons(const ButtonPadRec* pad) {
    // Buttons belong to the same row when their rectangles have the same top, so the pad must have
    // been laid out first. Five buttons with tops 2, 2, 2, 28 and 28 form rows of 3 and 2, and the
    // result is 3. A pad with no buttons, or only separators, gives 0.
    std::vector<std::pair<std::int16_t, int>> rows;
    for (const ButtonRec& b : pad->buttons) {
        if (b.kind == kPadButtonSeparator) continue;
        auto it =
            std::find_if(rows.begin(), rows.end(), [&](const auto& r) { return r.first == b.rect.top; });
        if (it == rows.end())
            rows.push_back({b.rect.top, 1});
        else
            ++it->second;
    }
    int widest = 0;
    for (const auto& r : rows) widest = std::max(widest, r.second);
    return widest;
}

Flag16 ButtonPadInfo(const FnCall& call) {
    const char* name = nullptr;
    std::int16_t attribute = 0;
    if (!FnArgText(call, 1, &name)) return 0;
    if (!FnArgSmallInt(call, 2, &attribute)) return 0;
    ButtonPadRec* pad = ButtonPadRecord(name, -1);
    if (!pad) {
        ReportError(kSevError, kMsgPadNameUnknown, name);
        return 0;
    }
    // Without a frame (headless runs) a pad has no window yet.
    PwlWindow* w = ButtonPadCurrentWindow(pad);
    // A pad without a window is taken to be an ordinary button pad, so its stored state can still
    // be read. A window of another kind is refused as a bad first argument.
    const int kind = w ? KindOf(w) : kWinKindButtonPad;
    if (kind != kWinKindButtonPad && kind != kWinKindToolbar) return FnBadArg(call, 1);
    ValueCell* cell = call.Result();
    const bool floating = !pad->fixed;
    switch (attribute) {
        case 1:
            return FnSetLogical(cell, pad->shown != 0);
        case 2:
            return FnSetSmallInt(cell, static_cast<std::int16_t>(PadWidthInButtons(pad)));
        case 3: {
            // Separators are skipped as they are in the width, so the two answers count the same
            // buttons.
            std::int16_t n = 0;
            for (const ButtonRec& b : pad->buttons)
                if (b.kind != kPadButtonSeparator) ++n;
            return FnSetSmallInt(cell, n);
        }
        case 4:
        case 5: {
            // The answer's type depends on the pad: a docked one gives its column or row as a
            // small integer, a floating one a length in paper units.
            if (!floating) return FnSetSmallInt(cell, attribute == 4 ? pad->dockCol : pad->dockRow);
            const ScreenMetrics* m = FrameScreenMetrics();
            const double ppi =
                m && (attribute == 4 ? m->ppiX : m->ppiY) > 0 ? (attribute == 4 ? m->ppiX : m->ppiY) : 96;
            // The stored floating rectangle is used, not the window's present one, so this works
            // without a window. A left edge of 192 pixels at 96 per inch is 2 inches before
            // conversion.
            const double pixels = attribute == 4 ? pad->floatRect.left : pad->floatRect.top;
            return FnSetDouble(cell, MapFnsInchesToPaper(pixels / ppi));
        }
        case 6:
            return FnSetInt(cell, MapFnsIdOf(w));
        default:
            return FnOutOfRange(call, 2);
    }
}

}  // namespace

Flag16 BiButtonPadInfo(ValueCell** top, const BuiltinFunctionRec* row) {
    FnCall call(top, row);
    return ButtonPadInfo(call);
}

PwlWindow* MapFnsRegistered(std::int32_t id) {
    return RegisteredById(id);
}

int MapFnsKindOf(PwlWindow* window) {
    // Unlike KindOf, this accepts null and answers 0 without a lookup.
    return window ? KindOf(window) : 0;
}

std::int32_t MapFnsIdOf(PwlWindow* window) {
    // The validity test comes before the serial is read, which lets callers pass a window they
    // have not checked and get 0 for none.
    return pwl_win_is_valid(window) ? window->serial : 0;
}

double MapFnsInchesToPaper(double inches) {
    // The result starts as the unconverted value, so that value stands if the conversion writes
    // nothing.
    double out = inches;
    UnitsConvert(&out, GetCurrentUnits(kUnitKindPaper), inches, kUnitInch);
    return out;
}

double MapFnsToCurrentDistance(double value, int unit, bool versioned) {
    // For callers that ask for it, programs written for a syntax version below 300 get the value
    // in the unit it came in, without conversion to the session's distance unit.
    if (versioned && SyntaxVersion() < 300) return value;
    double out = value;
    UnitsConvert(&out, GetCurrentUnits(kUnitKindDistance), value, unit);
    return out;
}

Flag16 BiWindowFns(ValueCell** top, const BuiltinFunctionRec* row) {
    FnCall call(top, row);
    // The two functions share this handler; the id in the function's row tells them apart, and an
    // id other than 1040 is taken as WindowID.
    return call.Id() == 1040 ? WindowInfo(call) : WindowID(call);
}

Flag16 BiWindowCounts(ValueCell** top, const BuiltinFunctionRec* row) {
    FnCall call(top, row);
    ValueCell* cell = call.Result();
    *cell = ValueCell{};
    // This id answers with a window's id, and 0 when there is no last document window; the other
    // ids handled here answer with a count.
    if (call.Id() == 1026) return FnSetInt(cell, MapFnsIdOf(GetLastDocumentWindow()));
    int count = 0;
    // Position 0 matches no window, so the search runs only for its total. Id 1057 selects the
    // wider rule that NumAllWindows uses.
    NthWindow(0, call.Id() == 1057, &count);
    return FnSetSmallInt(cell, static_cast<std::int16_t>(count));
}

void MapFnsInstall(int on) {
    struct Row {
        const char* name;
        BuiltinHandler handler;
    };
    // Several names may share one handler, which then distinguishes them by the id in the row. A
    // name must match the language's function table, and a new function of this family needs its
    // row here to be both connected and disconnected.
    static const Row kRows[] = {
        {"FrontWindow", BiWindowCounts},   {"NumWindows", BiWindowCounts},
        {"NumAllWindows", BiWindowCounts}, {"WindowInfo", BiWindowFns},
        {"WindowID", BiWindowFns},         {"MapperInfo", BiMapperInfo},
        {"LayerInfo", BiLayerInfo},        {"LabelFindFirst", BiLabelFind},
        {"LabelFindNext", BiLabelFind},    {"LabelFindByID", BiLabelFindByID},
        {"LabelInfo", BiLabelInfo},        {"Map3DInfo", BiMap3DInfo},
        {"PrismVuvUrir", BiMap3DInfo},     {"SearchPoint", BiSearchFns},
        {"SearchRect", BiSearchFns},       {"SearchRadius", BiSearchFns},
        {"SearchInfo", BiSearchInfo},      {"ButtonPadInfo", BiButtonPadInfo},
        {"CreateText", BiMapCreateText},
    };
    // The same table serves both directions: turning the family off installs null for exactly the
    // names that turning it on connected.
    for (const Row& r : kRows) BuiltinInstall(r.name, on ? r.handler : nullptr);
    // The handlers are disconnected before the search results and label state they leave behind
    // are dropped.
    if (!on) {
        SearchResultsFree(nullptr, 1);
        MapFnsLabelsForget();
    }
}
