// The frame's part of a workspace: the lines every window shares and those
// of the frame's own windows, and the save dialog.
#include "frame/wssave.h"

#include <cstring>
#include <string>
#include <vector>

#include "core/basics.h"
#include "core/errors.h"
#include "core/messages.h"
#include "core/path.h"
#include "core/strings.h"
#include "core/utils.h"
#include "dialogs/filedlg.h"
#include "dialogs/prefsfile.h"
#include "frame/floatwin.h"
#include "frame/placement.h"
#include "frame/recent.h"
#include "frame/statusbar.h"
#include "frame/stmtwin.h"
#include "frame/winprint.h"
#include "frame/winreg.h"
#include "geometry/styleclause.h"
#include "kestrel/wsave.h"
#include "pwlwin/src/pwl_window.h"
#include "res/msgids.h"
#include "tables/opentables.h"
#include "tables/tablerec.h"

namespace {

// The position comes from WinPositionInches and the size from the placed client rectangle, both at
// the same scale: a client area of 960 by 480 pixels gives 10 by 5 inches.
void Rect(PwlWindow* window, double* left, double* top, double* width, double* height) {
    // What the statements that read these lines place: the outer corner of the
    // window's frame, and the size of its client area (the outer size would
    // grow the window by its frame at every save and reopen).
    PwlRect r{};
    pwl_win_get_placed_client_rect(window, &r);
    // The Map and Set Window statements read inches at 96 pixels an inch.
    const double rx = 96, ry = 96;
    double position[2] = {0, 0};
    WinPositionInches(window, rx, ry, position);
    *left = position[0];
    *top = position[1];
    *width = (r.right - r.left) / rx;
    *height = (r.bottom - r.top) / ry;
}

// Inches to the hundredth, as the dialogs show them.
std::string Inches(double v) {
    // The cast cuts towards zero, so the half is added with the sign of the value: 2.346 becomes
    // 235.1, then 235 and 2.35, and -1.239 becomes -124.4, then -124 and -1.24.
    double r = static_cast<double>(static_cast<long long>(v * 100 + (v < 0 ? -0.5 : 0.5))) / 100;
    return WsNumber(r, 1);
}

}  // namespace

// The buffer is emptied before the record is looked up, so a window without one leaves an empty
// text and 0. A title longer than the buffer is cut.
Flag16 WsWindowTitleText(PwlWindow* window, int kind, char* buffer, int size) {
    if (!buffer || size <= 0) return 0;
    buffer[0] = '\0';
    WindowRec* r = window ? WinGetRecord(window) : nullptr;
    if (!r) return 0;
    if (kind == kWinKindLegend || kind == kWinKindCartLegend) WsRequireVersion(500);
    std::string title = WsWindowShownTitle(window);
    // Only an automatic map title is rebuilt; one the user gave is kept word for word.
    if (kind == kWinKindMap && !r->explicitTitle) {
        // The map reopens over the tables the workspace reopens: its automatic
        // title names only those, and keeps its closing word.
        std::vector<std::string> words;
        std::string word;
        // Spaces and commas both end a word, and a run of them makes no empty words. The last word
        // has no separator after it, so it is added after the loop.
        for (char c : title) {
            if (c == ' ' || c == ',') {
                if (!word.empty()) words.push_back(word);
                word.clear();
            } else {
                word += c;
            }
        }
        if (!word.empty()) words.push_back(word);
        std::string tail = LoadResString(kStrWsMapTitleWord);
        while (!tail.empty() && tail.back() == ' ') tail.pop_back();
        while (!tail.empty() && tail.front() == ' ') tail.erase(0, 1);
        // A title without its closing word ends with a table's name.
        const bool closing =
            !words.empty() && !tail.empty() && words.back().compare(0, tail.size(), tail) == 0;
        // The closing word is left out of the table lookup. With "Map" as that word, "Roads,Towns
        // Map" has two tables; if Towns cannot be written, the result is "Roads Map".
        const std::size_t tables = closing ? words.size() - 1 : words.size();
        std::string rebuilt;
        for (std::size_t i = 0; i < tables; ++i) {
            TableRec* t = FindTableByName(words[i].c_str());
            // A word that names no open table, or a table the workspace will not reopen, is
            // dropped.
            if (!t || !WsTableWritable(t)) continue;
            if (!rebuilt.empty()) rebuilt += ",";
            rebuilt += words[i];
        }
        // When no table is left the closing word stands alone, without a leading space.
        if (closing) rebuilt += (rebuilt.empty() ? "" : " ") + words.back();
        title = rebuilt;
    }
    StrCopyBounded(buffer, title.c_str(), static_cast<std::size_t>(size));
    return 1;
}

// Minimised is tested before maximised, so it wins if both hold. An invalid window, or one without
// a native window or driver, counts as normal, 0.
int WinGetSizeState(PwlWindow* window) {
    if (!pwl_win_is_valid(window) || !window->native) return 0;
    PwlNativeDriver* d = pwl_native_driver();
    if (!d) return 0;
    return WinIsIconic(window) ? 1 : d->is_maximized(window->native) ? 2 : 0;
}

// Kinds without a fixed name are addressed as the front window, so lines using this name must be
// read right after the statement that opened the window.
const char* WsWindowName(int kind) {
    switch (kind) {
        case kWinKindHelp:
            return "Help";
        case kWinKindStatement:
            return "Kestrel";
        case kWinKindMessage:
            return "Message";
        case kWinKindRuler:
            return "Ruler";
        case kWinKindInfo:
            return "Info";
        case kWinKindLegend:
            return "Legend";
        case kWinKindStatistics:
            return "Statistics";
        case kWinKindFrame:
            return "Orvane";
        default:
            return "FrontWindow()";
    }
}

// The temporary texts live until the whole return expression is done, so their c_str pointers hold
// while MessageFill reads them.
std::string WsPositionLineAt(double left, double top) {
    return MessageFill(LoadResString(kStrWsPosition), {Inches(left).c_str(), Inches(top).c_str()});
}

std::string WsSizeLineWith(double width, double height, const char* stateWord) {
    return MessageFill(LoadResString(kStrWsSize), {Inches(width).c_str(), Inches(height).c_str(), stateWord});
}

// A state other than 1 or 2 puts an empty word in the line.
std::string WsSizeLineOf(double width, double height, int sizeState) {
    return WsSizeLineWith(width, height, sizeState == 1 ? "Min" : sizeState == 2 ? "Max" : "");
}

// Gives other writers the same measures that WsPositionLine and WsSizeLine use, so a record filled
// from it yields the same lines.
void WsWindowPlacement(PwlWindow* window, double* left, double* top, double* width, double* height) {
    Rect(window, left, top, width, height);
}

std::string WsPositionLine(PwlWindow* window) {
    double l, t, w, h;
    Rect(window, &l, &t, &w, &h);
    return WsPositionLineAt(l, t);
}

std::string WsSizeLine(PwlWindow* window, int sizeState) {
    double l, t, w, h;
    Rect(window, &l, &t, &w, &h);
    return WsSizeLineOf(w, h, sizeState);
}

// Succeeds only for a title the user set; an automatic one gives 0 and leaves the string alone.
// The title pointer may be null when only the answer is wanted.
Flag16 WsWindowUserTitle(PwlWindow* window, std::string* title) {
    WindowRec* r = WinGetRecord(window);
    if (!r || !r->explicitTitle) return 0;
    if (title) *title = WsWindowShownTitle(window);
    return 1;
}

std::string WsWindowShownTitle(PwlWindow* window) {
    WindowRec* r = window ? WinGetRecord(window) : nullptr;
    // The length is bounded by the array, so a title that fills it without a terminator is still
    // read correctly.
    return r ? std::string(r->title, strnlen(r->title, sizeof r->title)) : std::string();
}

// Maps and cartographic legends are passed over; the latter's own statement already has a Window
// Title clause. Having no user title is not a failure either, so 1 is returned.
Flag16 WsWriteTitle(PwlWindow* window, int kind, std::string* out) {
    std::string title;
    if (kind == kWinKindMap || kind == kWinKindCartLegend || !WsWindowUserTitle(window, &title)) return 1;
    *out += "Set Window ";
    *out += WsWindowName(kind);
    *out += " Title " + WsQuote(title, 100) + "\n";
    return 1;
}

// A hidden window is written only under force, and then without the Open Window line, so its place
// is kept but it is not opened.
Flag16 WsWriteSpecialWindow(PwlWindow* window, int kind, std::string* out, int force, const FontStyle* font) {
    bool shown = FloatWinIsShown(window) != 0;
    if (!shown && !force) return 1;
    const char* name = kind == kWinKindMessage  ? "Message"
                       : kind == kWinKindRuler  ? LoadResString(kStrWsRulerName)
                       : kind == kWinKindInfo   ? "Info"
                       : kind == kWinKindLegend ? LoadResString(kStrWsLegendName)
                                                : LoadResString(kStrWsStatisticsName);
    std::string n = name;
    *out += "Set Window " + n + "\n";
    *out += WsPositionLine(window);
    // The ruler gets a position but no size line.
    if (kind != kWinKindRuler) *out += WsSizeLine(window, 0);
    // A font is written only for the message, info and statistics windows; for others it is
    // ignored.
    if (font && (kind == kWinKindMessage || kind == kWinKindInfo || kind == kWinKindStatistics)) {
        char clause[kStyleClauseSize];
        FontClauseText(*font, clause, sizeof clause);
        *out += std::string("  ") + clause + "\n";
    }
    if (shown) *out += "Open Window " + n + "\n";
    return 1;
}

// Only the hidden state needs a line; a shown bar leaves no trace in the text.
Flag16 WsWriteStatusBar(std::string* out, int hidden) {
    if (hidden) *out += "StatusBar Hide\n";
    return 1;
}

Flag16 WsWriteStatementWindow(PwlWindow* window, std::string* out, int sizeState) {
    // Echoed statements make the window hidden; a workspace rebuilds it only
    // when the user had it shown.
    if (!StatementWindowIsShown()) return 1;
    *out += "Set Window Kestrel\n";
    *out += WsPositionLine(window);
    *out += WsSizeLine(window, sizeState);
    *out += "Open Window Kestrel\n";
    return 1;
}

// Runs the kind's own statements first, then adds the shared title and print lines unless ownLines
// says the kind takes care of them. The order is needed because most titles are addressed to
// FrontWindow(), which must already be this window.
Flag16 WsWriteKindWindow(PwlWindow* window, void* record, WsWindowWrite* write, WsKindStatements statements,
                         int ownLines) {
    // A negative size state means that the window itself is asked. The result is stored back, so
    // the caller sees the state that was used.
    const int state = write->sizeState >= 0 ? write->sizeState : WinGetSizeState(window);
    write->sizeState = state;
    // Only a maximised window keeps its own setting back for the end.
    Flag16 ok =
        statements(window, record, write->out, state, state == 2 ? write->preserve : nullptr, write->flags);
    // A failed writer ends here with its own result, so no title or settings follow a broken
    // statement.
    if (!ok || ownLines) return ok;
    int32_t kind = 0;
    GetWindowKind(window, &kind, nullptr);
    ok = WsWriteTitle(window, kind, write->out);
    // The window's own print and export settings (a map writes its own).
    if (ok && kind != kWinKindMap) *write->out += WinPrintSettingsStatements(window);
    return ok;
}

namespace {

// Fits the statement window's writer to the common signature; the record, preserve text and flags
// have no use here.
Flag16 StatementWindowStatements(PwlWindow* window, void*, std::string* out, int sizeState, std::string*,
                                 int) {
    return WsWriteStatementWindow(window, out, sizeState);
}

// One function serves all tool windows: it reads the kind back from the window, and the
// kWsForceHidden flag decides whether a hidden one is written.
Flag16 ToolWindowStatements(PwlWindow* window, void*, std::string* out, int, std::string*, int flags) {
    int32_t kind = 0;
    GetWindowKind(window, &kind, nullptr);
    return WsWriteSpecialWindow(window, kind, out, (flags & kWsForceHidden) != 0);
}

// The bar's state is global to the frame, so the window is not looked at.
Flag16 StatusBarStatements(PwlWindow*, void*, std::string* out, int, std::string*, int) {
    return WsWriteStatusBar(out, !StatusBarIsShown());
}

}  // namespace

// The writer is built on the first call and lasts until the program ends, so callers may keep the
// pointer but must not free it. The two writers below work the same way.
const WsKindWriter* WsStatementWindowWriter() {
    static const WsKindWriter kWriter{&WsKindWrite<&StatementWindowStatements>, nullptr, nullptr};
    return &kWriter;
}

const WsKindWriter* WsToolWindowWriter() {
    static const WsKindWriter kWriter{&WsKindWrite<&ToolWindowStatements>, nullptr, nullptr};
    return &kWriter;
}

const WsKindWriter* WsStatusBarWriter() {
    static const WsKindWriter kWriter{&WsKindWrite<&StatusBarStatements>, nullptr, nullptr};
    return &kWriter;
}

// Proposes the name of the last saved workspace and returns 1 only when a path was chosen;
// otherwise the caller's buffer is left untouched.
Flag16 WsChooseSavePath(char* path, std::size_t size) {
    char last[kPathSize] = {};
    PrefsGet(last, 7, 0, kPathSize - 1);
    last[kPathSize - 1] = '\0';
    // Only the name: the dialog starts in the workspaces' folder.
    const char* slash = std::strrchr(last, '/');
    // "/maps/town.wks" gives "town.wks". A stored path that is empty or ends in a slash leaves no
    // name, and the untitled one is used.
    std::string start = slash ? slash + 1 : last;
    if (start.empty()) {
        // The kind's extension carries its own dot.
        start = LoadResString(kStrWsUntitled);
        start += FileKindExtension(3);
    }
    char chosen[kPathSize] = {};
    StrCopyBounded(chosen, start.c_str(), sizeof chosen);
    FileKind kind = 3;
    int r = SaveFileDialogRun(chosen, LoadResString(kStrWsSaveTitle), 0, &kind, nullptr, nullptr);
    // Only the result 2 with a path that is not empty counts as a choice.
    if (r != 2 || !chosen[0]) return 0;
    PrefsSetKindFolder(3, chosen);
    StrCopyBounded(path, chosen, size);
    return 1;
}

void WsRecordSavePath(const char* path) {
    if (!path || !path[0]) return;
    char buf[kPathSize] = {};
    // PrefsSet is told the full kPathSize, so it is given a zero-filled buffer of that size
    // instead of the caller's possibly shorter text.
    StrCopyBounded(buf, path, sizeof buf);
    PrefsSet(buf, 7, 0, kPathSize);
    RecentFilesAdd(path, 1, 1, 3);
}

Flag16 WsSaveAsked() {
    char chosen[kPathSize] = {};
    if (!WsChooseSavePath(chosen, sizeof chosen)) return 0;
    std::size_t n = std::strlen(chosen);
    // The length test keeps the pointer inside the text. The last three letters are compared
    // without regard to case, so a path ending in "OVW" is turned away as well.
    if (n >= 3 && StrEqualNoCase(chosen + n - 3, "ovw")) {
        // The XML workspace document is written by its own dialog.
        ReportError(kSevError, kMsgNotAvailable, chosen);
        return 0;
    }
    // The path is recorded before the save, whose result is returned, so it is remembered whatever
    // that result is.
    WsRecordSavePath(chosen);
    return SaveWorkspace(chosen);
}
