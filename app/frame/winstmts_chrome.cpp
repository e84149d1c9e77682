// Show and Hide of the tool windows, StatusBar, Set Application Window and
// Set Next Document; the window numbers scripts pass for native windows, the
// snap settings of map and layout windows and the style-picker word.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "core/basics.h"
#include "core/errors.h"
#include "core/memory.h"
#include "core/strings.h"
#include "frame/floatwin.h"
#include "frame/placement.h"
#include "frame/smallcap.h"
#include "frame/statusbar.h"
#include "frame/winhelpers.h"
#include "frame/winreg.h"
#include "frame/winstmts.h"
#include "frame/wintoolstate.h"
#include "frame/winwrap.h"
#include "kestrel/clauses.h"
#include "kestrel/dispatch.h"
#include "kestrel/kwids.h"
#include "kestrel/lexer.h"
#include "platform/native/native.h"
#include "pwlwin/src/pwl_window.h"
#include "res/msgids.h"

namespace {

// Kept when the statements are uninstalled; WinStmtsChromeInstall resets only the flag below.
std::int16_t gStylePickerWord = 0;
// Records the last Show or Hide clause of StatusBar, not whether the bar is visible now.
Flag16 gStatusBarHidden = 0;
// The style of the next document window (window-layer attribute 10052).
constexpr std::int32_t kAttrNextDocumentStyle = 10052;

// The number goes through 32 unsigned bits first, so that a negative one is not widened with its
// sign: -1 prints as hwnd=4294967295.
void ReportNoWindow(std::int32_t number) {
    char text[32];
    std::snprintf(text, sizeof text, "hwnd=%lu",
                  static_cast<unsigned long>(static_cast<std::uint32_t>(number)));
    ReportError(kSevError, kMsgNoSuchWindow, text);
}

// Converts inches to pixels, rounding halves away from zero. At 96 dots per inch, 2.51 inches
// gives 240.96 and so 241. The clamp comes before the cast because converting an out-of-range
// double to a 16-bit integer is undefined; the added half is cut off again at either limit.
std::int16_t ToDevice(double inches, int vertical) {
    double v = inches * ScreenDotsPerInch(vertical);
    if (v > 32767) v = 32767;
    if (v < -32768) v = -32768;
    return static_cast<std::int16_t>(v < 0 ? v - 0.5 : v + 0.5);
}

// Shows or hides a tool window; the place (inches) only where given, and no
// size for the measurement window.
void ShowFloatWindow(PwlWindow* window, int useShow, int show, const double* position, const double* size) {
    int32_t kind = 0;
    GetWindowKind(window, &kind, nullptr);
    // Dropping the size here lets a ruler without a position take the short path below, which
    // passes no rectangle.
    if (kind == kWinKindRuler) size = nullptr;
    // With useShow 0 the window keeps its present visibility and only its place changes.
    int want = useShow ? show : FloatWinIsShown(window);
    if (!position && !size) {
        FloatWinShow(window, want, nullptr);
        return;
    }
    // Starts from the present rectangle, so whatever the caller did not give stays as it is.
    PwlRect place = WinPlaceInParent(window);
    if (position) {
        // Height and width are saved before left and top are overwritten, so that a move alone
        // keeps the size.
        std::int16_t h = place.bottom - place.top, w = place.right - place.left;
        // The position names the window's outer corner, as Set Window's does.
        std::int16_t corner[2] = {ToDevice(position[1], 1), ToDevice(position[0], 0)};
        // The corner array holds the vertical value first, while position holds the horizontal one
        // first; it is converted in place.
        WinPositionToClient(corner, WinIsToolStyleWindow(window));
        place.left = corner[1];
        place.top = corner[0];
        place.bottom = static_cast<std::int16_t>(place.top + h);
        place.right = static_cast<std::int16_t>(place.left + w);
    }
    // Runs after the position step, because right and bottom are measured from the new left and
    // top. With left 100 and a width of 2 inches at 96 dots per inch, right becomes 292.
    if (size) {
        place.right = static_cast<std::int16_t>(place.left + ToDevice(size[0], 0));
        place.bottom = static_cast<std::int16_t>(place.top + ToDevice(size[1], 1));
    }
    FloatWinShow(window, want, &place);
}

// The newest registered window of a kind (tool windows are not tracked as
// the last of their kind).
PwlWindow* NewestOfKind(int kind) {
    // Walks from the end of the registry, so of several windows of the kind the one registered
    // last wins; records whose window is no longer valid are passed over.
    for (int i = WinRegistryCount() - 1; i >= 0; --i)
        if (WindowRec* r = WinRegistryAt(i); r && r->kind == kind && pwl_win_is_valid(r->window))
            return r->window;
    return nullptr;
}

// The word is optional: Show Info and Show Info Palette mean the same.
void SkipPalette() {
    if (TestKeyword(kKwPalette)) AdvanceToken();
}

// Zero, negative and NaN values fail the first test. The upper limit keeps a pixel count within 16
// bits; at 96 dots per inch the message names 341.323 as the highest value.
Flag16 PositiveInches(double value) {
    if (value > 0 && value * ScreenDotsPerInch(0) <= 32767) return 1;
    char high[32];
    std::snprintf(high, sizeof high, "%g", 32767 / ScreenDotsPerInch(0));
    ReportError(kSevError, kMsgValueNotBetween, "0", high);
    return 0;
}

// Shared body of Show and Hide. It returns 0 after a reported error and 1 otherwise, and touches a
// window only once all clauses have been read, so a bad clause changes nothing.
Flag16 ShowHideStmt(int show) {
    AdvanceToken();  // "show" or "hide"
    // At the end of the tokens id is 0, which falls to the default case and reports an empty word.
    KeywordId id = HaveToken() ? CurrentKeyword() : 0;
    int kind = 0;
    bool takesSize = false;
    switch (id) {
        case kKwPen:
        case kKwBrush:
        case kKwLine:
        case kKwTool:
        case kKwSymbol:
            // Old palettes: accepted, nothing to show.
            AdvanceToken();
            SkipPalette();
            return 1;
        // Parsed in full, with an optional Min or Max, but no window is changed.
        case kKwCommand:
            AdvanceToken();
            if (!ExpectKeyword(kKwWindow)) return 0;
            if (TestKeyword(kKwMin) || TestKeyword(kKwMax)) AdvanceToken();
            return 1;
        case kKwInfo:
            kind = kWinKindInfo;
            takesSize = true;
            break;
        case kKwLegend:
            kind = kWinKindLegend;
            takesSize = true;
            break;
        case kKwStatistics:
            kind = kWinKindStatistics;
            takesSize = true;
            break;
        // takesSize stays false, so Width or Height after Ruler ends the clause loop and is left
        // unread.
        case kKwRuler:
            kind = kWinKindRuler;
            break;
        default: {
            char word[64];
            word[0] = '\0';
            if (HaveToken()) TokenText(CurrentToken(), word, sizeof word);
            ReportError(kSevError, kMsgShowHideWord, word);
            return 0;
        }
    }
    AdvanceToken();
    SkipPalette();
    double position[2] = {}, size[2] = {};
    bool hasPosition = false, hasWidth = false, hasHeight = false;
    // Hide reads no clauses; whatever follows the window's name is left to the caller.
    if (show) {
        // Clauses may come in any order, and a repeated one overwrites the earlier value. The
        // first word that is no clause ends the loop without an error and stays the current token.
        for (;;) {
            if (TestKeyword(kKwPosition)) {
                AdvanceToken();
                if (!ParsePointExpr(&position[0], &position[1])) return 0;
                hasPosition = true;
            } else if (takesSize && (TestKeyword(kKwWidth) || TestKeyword(kKwHeight))) {
                // Must be noted before AdvanceToken, which moves on from the word being tested.
                bool width = TestKeyword(kKwWidth);
                AdvanceToken();
                double v = 0;
                if (!ParseDoubleExpr(&v) || !PositiveInches(v)) return 0;
                (width ? size[0] : size[1]) = v;
                (width ? hasWidth : hasHeight) = true;
            } else {
                break;
            }
        }
    }
    // A tool window that does not exist is left alone.
    PwlWindow* window = NewestOfKind(kind);
    // Tested only after parsing, so the clauses are consumed and checked even when there is no
    // window to show.
    if (!window) return 1;
    if (!show) {
        ShowFloatWindow(window, 1, 0, nullptr, nullptr);
        return 1;
    }
    double* sizeArg = nullptr;
    if (hasWidth || hasHeight) {
        PwlRect place = WinPlaceInParent(window);
        // A missing dimension is filled in from the present rectangle, in inches because
        // ShowFloatWindow converts back: 240 pixels at 96 dots per inch become 2.5 inches and then
        // 240 again.
        if (!hasWidth) size[0] = (place.right - place.left) / ScreenDotsPerInch(0);
        if (!hasHeight) size[1] = (place.bottom - place.top) / ScreenDotsPerInch(1);
        sizeArg = size;
    }
    ShowFloatWindow(window, 1, 1, hasPosition ? position : nullptr, sizeArg);
    return 1;
}

Flag16 ShowStmt() {
    return ShowHideStmt(1);
}

Flag16 HideStmt() {
    return ShowHideStmt(0);
}

// Collects all clauses first and applies them after the loop, so a syntax error leaves the status
// bar as it was. A repeated clause counts with its last value.
Flag16 StatusBarStmt() {
    AdvanceToken();  // "statusbar"
    bool hasMessage = false;
    std::string message;
    // -1 marks a clause that was not given. modes[0] belongs to ViewDisplayPopup and modes[1] to
    // EditLayerPopup, the numbers StatusBarSetMode receives.
    int show = -1, modes[2] = {-1, -1};
    while (!WinStmtAtEnd()) {
        KeywordId id = CurrentKeyword();
        if (id == kKwMessage) {
            AdvanceToken();
            MemHandle text = nullptr;
            if (!ParseStringExpr(&text)) return 0;
            // The text is copied before its handle is freed, and a null handle counts as an empty
            // message. hasMessage therefore tells an empty message from no Message clause.
            message = text ? static_cast<const char*>(text) : "";
            FreeHandle(&text);
            hasMessage = true;
        } else if (id == kKwShow || id == kKwHide) {
            show = id == kKwShow ? 1 : 0;
            AdvanceToken();
        } else if (id == kKwEditlayerpopup || id == kKwViewdisplaypopup) {
            AdvanceToken();
            // A negative result means that neither On nor Off was read, hence the -1 passed as the
            // default.
            int v = ParseOnOff(-1);
            if (v < 0) {
                ReportExpected(kKwOn);
                return 0;
            }
            modes[id == kKwEditlayerpopup ? 1 : 0] = v;
        } else {
            char word[64];
            TokenText(CurrentToken(), word, sizeof word);
            ReportError(kSevError, kMsgSyntax, word);
            return 0;
        }
    }
    if (hasMessage) StatusBarSetMessage(message.c_str());
    for (int which = 0; which < 2; ++which)
        if (modes[which] >= 0) StatusBarSetMode(which, modes[which]);
    // Without Show or Hide, both the bar's visibility and the flag stay as they are.
    if (show >= 0) {
        StatusBarShow(show);
        gStatusBarHidden = show ? 0 : 1;
    }
    return 1;
}

Flag16 SetApplicationWindowStmt() {
    AdvanceToken();  // "application"
    if (!ExpectKeyword(kKwWindow)) return 0;
    std::int32_t number = 0;
    if (!ParseIntExpr(&number)) return 0;
    // Our own windows are tried first, and the display is asked only when none matches. Number 0
    // skips both and leaves native null.
    PwlWindow* window = number ? WinFromNativeNumber(number) : nullptr;
    // A window of another program that embeds ours stands in for the frame.
    PwlNwnd native = window   ? static_cast<PwlNwnd>(pwl_win_native_of(window))
                     : number ? WinForeignNative(number)
                              : nullptr;
    if (number && !native) {
        // Reported, but the statement goes on without a change.
        ReportNoWindow(number);
        return 1;
    }
    // Reached with a null native only for number 0, which clears the modal owner.
    pwl_attr_set(nullptr, kPwlAttrModalOwner, reinterpret_cast<PwlAttrValue>(native));
    return 1;
}

// Both settings are stored without a window, and only after the whole statement has parsed, so a
// syntax error in a later clause discards an earlier Parent or Style.
Flag16 SetNextDocumentStmt() {
    AdvanceToken();  // "next"
    if (!ExpectKeyword(kKwDocument)) return 0;
    bool hasParent = false, hasStyle = false;
    PwlWindow* parent = nullptr;
    PwlNwnd foreignParent = nullptr;
    std::int32_t style = 0;
    while (!WinStmtAtEnd()) {
        if (TestKeyword(kKwParent)) {
            AdvanceToken();
            std::int32_t number = 0;
            if (!ParseIntExpr(&number)) return 0;
            PwlWindow* w = number ? WinFromNativeNumber(number) : nullptr;
            PwlNwnd foreign = nullptr;
            if (number && !w) {
                // A window of the companion map server may hold ours; any
                // other program's may not: the clause is dropped.
                if (WinIsSameProgram(static_cast<std::uint32_t>(number))) foreign = WinForeignNative(number);
                if (!foreign) {
                    ReportError(kSevError, kMsgOperationNotSupported);
                    // The number has already been read, so the loop goes on with the next clause.
                    // A parent accepted earlier in the statement stays in force.
                    continue;
                }
            }
            // Both are set together, so a later Parent clause fully replaces an earlier one.
            // Parent 0 leaves both null and, with hasParent set, clears the attribute.
            parent = w;
            foreignParent = foreign;
            hasParent = true;
        } else if (TestKeyword(kKwStyle)) {
            AdvanceToken();
            if (!ParseIntExpr(&style)) return 0;
            hasStyle = true;
        } else {
            char word[64];
            TokenText(CurrentToken(), word, sizeof word);
            ReportError(kSevError, kMsgSyntax, word);
            return 0;
        }
    }
    if (hasParent)
        pwl_attr_set(nullptr, kPwlAttrNativeParent,
                     reinterpret_cast<PwlAttrValue>(parent ? pwl_win_native_of(parent) : foreignParent));
    if (hasStyle) pwl_attr_set(nullptr, kAttrNextDocumentStyle, style);
    return 1;
}

}  // namespace

PwlWindow* WinFromNativeNumber(std::int32_t number) {
    // Needed because WinNativeNumber gives 0 for a window without a native handle, so 0 would
    // otherwise match such a window.
    if (number == 0) return nullptr;
    auto matches = [number](PwlWindow* w) {
        return pwl_win_is_valid(w) && (w->serial == number || WinNativeNumber(w) == number);
    };
    for (int i = 0; i < WinRegistryCount(); ++i)
        if (WindowRec* r = WinRegistryAt(i); r && matches(r->window)) return r->window;
    // The task window is tested on its own, after the registry, so it is found even when it has no
    // record there.
    auto* task = reinterpret_cast<PwlWindow*>(pwl_attr_get(nullptr, kPwlAttrTaskWindow));
    return matches(task) ? task : nullptr;
}

PwlNwnd WinForeignNative(std::int32_t number) {
    PwlNativeDriver* d = pwl_native_driver();
    if (!number || !d || !d->foreign_window) return nullptr;
    // Widened through 32 unsigned bits, so a negative script number becomes a handle with zero
    // upper bits instead of a sign-extended one.
    return d->foreign_window(static_cast<std::uintptr_t>(static_cast<std::uint32_t>(number)));
}

namespace {
// The base name (no folder, no extension) of the program file a /proc link names.
std::string ProgramBaseName(const std::string& link) {
    char path[4096] = {};
    const ssize_t n = readlink(link.c_str(), path, sizeof path - 1);
    if (n <= 0) return std::string();
    // readlink writes no terminating zero, so the string is built from the returned length.
    std::string name(path, static_cast<std::size_t>(n));
    // Without a slash rfind gives npos, and adding 1 wraps to 0, which keeps the whole name.
    name = name.substr(name.rfind('/') + 1);
    // Cuts at the first dot, not the last: /opt/bin/tool.real.exe gives tool.
    return name.substr(0, name.find('.'));
}
}  // namespace

// Finds the owner's process id through the driver and reads that process's exe link. out is left
// untouched when there is no process id, but is emptied when the link cannot be read.
Flag16 WinProcessName(std::uint32_t nativeWindow, std::string* out) {
    if (!nativeWindow || !out) return 0;
    PwlNativeDriver* d = pwl_native_driver();
    const long pid = d && d->window_owner_pid ? d->window_owner_pid(nativeWindow) : 0;
    if (pid <= 0) return 0;
    *out = ProgramBaseName("/proc/" + std::to_string(pid) + "/exe");
    return out->empty() ? 0 : 1;
}

Flag16 WinIsSameProgram(std::uint32_t nativeWindow) {
    // Window number 0 counts as ours; a window whose owner cannot be named does not.
    if (!nativeWindow) return 1;
    std::string name;
    const std::string ours = ProgramBaseName("/proc/self/exe");
    if (!WinProcessName(nativeWindow, &name) || ours.empty()) return 0;
    return StrEqualNoCase(name.c_str(), ours.c_str()) || StrEqualNoCase(name.c_str(), "Geoframe") ? 1 : 0;
}

std::int32_t WinNativeNumber(PwlWindow* window) {
    void* native = pwl_win_is_valid(window) ? pwl_win_native_of(window) : nullptr;
    // Keeps the low 32 bits, so a handle such as 0x80000001 appears to scripts as -2147483647.
    // WinFromNativeNumber compares against this same form.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(native)));
}

// Does nothing for a window without tool state. Any mode above 0 is stored as 1, and pixel values
// below -1 leave the threshold alone.
void MapLayoutSetSnapThreshold(PwlWindow* window, int mode, int pixels) {
    MapLayoutToolState* t = WinToolStateOf(window);
    if (!t) return;
    if (mode >= 0) t->snapMode = static_cast<std::int16_t>(mode ? 1 : 0);
    if (pixels == -1)
        t->snapThreshold = kSnapThresholdPreference;
    else if (pixels >= 0)
        t->snapThreshold = static_cast<std::int16_t>(pixels);
}

std::int16_t MapLayoutGetSnapThreshold(PwlWindow* window) {
    const MapLayoutToolState* t = WinToolStateOf(window);
    // A threshold of 0 is a real setting and does not fall back to the preference.
    if (t && t->snapThreshold >= 0) return t->snapThreshold;
    std::int16_t pref = 0;
    PrefsGet(&pref, 4, 20, 2);
    return pref;
}

Flag16 MapLayoutHasSnapThreshold(PwlWindow* window) {
    const MapLayoutToolState* t = WinToolStateOf(window);
    return t && t->snapThreshold >= 0 ? 1 : 0;
}

// A window without tool state reads as snap off.
Flag16 MapLayoutSnapMode(PwlWindow* window) {
    const MapLayoutToolState* t = WinToolStateOf(window);
    return t && t->snapMode ? 1 : 0;
}

std::int16_t GetStylePickerWord() {
    return gStylePickerWord;
}

void SetStylePickerWord(std::int16_t value) {
    gStylePickerWord = value;
}

Flag16 StatusBarHiddenByStatement() {
    return gStatusBarHidden;
}

void WinStmtsChromeInstall(int on) {
    StatementInstall(kKwShow, 0, on ? ShowStmt : nullptr);
    StatementInstall(kKwHide, 0, on ? HideStmt : nullptr);
    StatementInstall(kKwStatusBar, 0, on ? StatusBarStmt : nullptr);
    // For the Set pairs the handler starts on the second word, which is why each one first steps
    // past application or next.
    StatementInstall(kKwSet, kKwApplication, on ? SetApplicationWindowStmt : nullptr);
    StatementInstall(kKwSet, kKwNext, on ? SetNextDocumentStmt : nullptr);
    // Only the flag is reset; the status bar itself is neither shown nor hidden here.
    if (!on) gStatusBarHidden = 0;
}
