// The layout's dialogs, built from definition lists.
#include "docwins/layoutdlgs.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "coordsys/units.h"
#include "core/boxes.h"
#include "core/errors.h"
#include "core/messages.h"
#include "dialogs/dlgdef.h"
#include "dialogs/dlgrun.h"
#include "docwins/layout.h"
#include "docwins/layoutsys.h"
#include "frame/help.h"
#include "frame/winreg.h"
#include "frame/winwrap.h"
#include "mapwin/mapstatus.h"
#include "pwlwin/src/pwl_ctl.h"
#include "pwlwin/src/pwl_window.h"
#include "res/msgids.h"

namespace {

// The one event set that every dialog here asks for. The procedures act on create, close and
// control events.
constexpr std::uint32_t kLydEvents = 0x48023;

void LydCheck(PwlWindow* d, int id, int on) {
    if (PwlWindow* c = pwl_ctl_get(d, id)) pwl_ctl_set_checked(c, on ? 1 : 0);
}

// Marks `id` and hands every member of the range first..last to it, one at a time, as its radio
// group. The ids of a group must therefore be consecutive. If `id` has no control, nothing
// changes.
void LydRadio(PwlWindow* d, int id, int first, int last) {
    PwlWindow* chosen = pwl_ctl_get(d, id);
    if (!chosen) return;
    for (int i = first; i <= last; ++i)
        if (PwlWindow* m = pwl_ctl_get(d, i)) pwl_ctl_check_radio(chosen, &m, 1);
}

void LydSetText(PwlWindow* d, int id, const char* text) {
    if (PwlWindow* c = pwl_ctl_get(d, id)) pwl_win_set_title(c, text);
}

void LydEnable(PwlWindow* d, int id, int on) {
    if (PwlWindow* c = pwl_ctl_get(d, id)) WinEnable(c, on);
}

// Replaces the list's contents. Rows follow the order of `items`, which lets the callers use a row
// number as an index into their own data. A `selected` outside the list selects nothing.
void LydFillList(PwlWindow* d, int id, const std::vector<std::string>& items, int selected) {
    PwlWindow* list = pwl_ctl_get(d, id);
    if (!list) return;
    pwl_list_clear(list);
    for (const std::string& s : items) pwl_list_insert(list, -1, s.c_str());
    if (selected >= 0 && selected < static_cast<int>(items.size())) pwl_list_select(list, selected, 1);
}

// Gives -1 when the control is missing, so callers treat that like a list without a selection.
int LydListSelected(PwlWindow* d, int id) {
    PwlWindow* list = pwl_ctl_get(d, id);
    return list ? pwl_list_first_selected(list) : -1;
}

// Accepts a number with blanks after it and nothing else: "2.5 " reads as 2.5, while "2.5 in" and
// an empty field fail. `out` is written on success alone.
bool LydReadNumber(PwlWindow* d, int id, double* out) {
    const std::string t = DialogFieldText(d, id, 64);
    char* end = nullptr;
    const double v = std::strtod(t.c_str(), &end);
    if (end == t.c_str()) return false;
    while (end && *end == ' ') ++end;
    if (end && *end) return false;
    *out = v;
    return true;
}

std::string LydNumber(double v) {
    char text[48];
    // %g drops trailing zeros and keeps six significant digits, so 100 shows as "100" and 0.125 as
    // "0.125".
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

// ---- New Layout ----

struct LydNewState {
    // Belongs to the caller and is written while the dialog is open.
    NewLayoutChoice* choice;
    // In the same order as the list box rows, so the selected row is the index of the window.
    std::vector<PwlWindow*> windows;
};

// The three radio ids are also the values stored in NewLayoutChoice::choice. Renumbering them
// changes what callers receive and the value they pass in.
enum : int { kIdNewOne = 4, kIdNewAll = 5, kIdNewNone = 6, kIdNewList = 7, kIdNewHelp = 8 };

std::int32_t LydNewProc(PwlWindow* w, PwlEvent* e) {
    auto* s = reinterpret_cast<LydNewState*>(pwl_win_get_data(w));
    if (!s) return 1;
    if (e->kind == kPwlEvCreate) {
        std::vector<std::string> titles;
        // The first window is preselected when the caller's window is not among those listed.
        int selected = 0;
        for (std::size_t i = 0; i < s->windows.size(); ++i) {
            char title[100] = {};
            LayoutSysTitle(s->windows[i], title, sizeof title);
            titles.push_back(title);
            if (s->windows[i] == s->choice->window) selected = static_cast<int>(i);
        }
        LydFillList(w, kIdNewList, titles, selected);
        LydRadio(w, s->choice->choice, kIdNewOne, kIdNewNone);
        // 4 is kIdNewOne: the list can be used just while the choice is a single window.
        LydEnable(w, kIdNewList, s->choice->choice == 4);
    } else if (e->kind == kPwlEvClose) {
        pwl_win_destroy(w);
    } else if (e->kind == kPwlEvControl) {
        const int id = e->control.id;
        if (id >= kIdNewOne && id <= kIdNewNone) {
            // The choice is stored at each click, before OK, so after a cancel it may differ from
            // what the caller passed in. `ok` tells whether it counts.
            s->choice->choice = static_cast<std::int16_t>(id);
            LydRadio(w, id, kIdNewOne, kIdNewNone);
            LydEnable(w, kIdNewList, id == kIdNewOne);
        } else if (id == 1) {
            if (s->choice->choice == kIdNewOne) {
                const int i = LydListSelected(w, kIdNewList);
                // The row is checked against the window list. With no row selected the window
                // becomes null and the kind 0, and the dialog is still accepted.
                s->choice->window = i >= 0 && i < static_cast<int>(s->windows.size())
                                        ? s->windows[static_cast<std::size_t>(i)]
                                        : nullptr;
                s->choice->kind = s->choice->window ? LayoutSysKindOf(s->choice->window) : 0;
            }
            // This is the one place that reports acceptance; the close box and Cancel leave `ok`
            // as it came in.
            s->choice->ok = 1;
            pwl_win_destroy(w);
        } else if (id == 2) {
            pwl_win_destroy(w);
        } else if (id == kIdNewHelp) {
            ShowHelpTopic(1, 1570);
        }
    }
    return 1;
}

// ---- zoom ----

enum : int { kIdZoomField = 4 };

std::int32_t LydZoomProc(PwlWindow* w, PwlEvent* e) {
    // The window data is the caller's number itself, with no state struct around it. Closing or
    // cancelling writes -1 there, which LayoutZoomDialog reads as no answer.
    auto* percent = reinterpret_cast<double*>(pwl_win_get_data(w));
    if (!percent) return 1;
    if (e->kind == kPwlEvCreate) {
        LydSetText(w, kIdZoomField, LydNumber(*percent).c_str());
        // Selects the whole text, so that typing replaces the old percentage.
        if (PwlWindow* c = pwl_ctl_get(w, kIdZoomField)) pwl_ctl_set_text_sel(c, 0, 32767);
    } else if (e->kind == kPwlEvClose) {
        *percent = -1;
        pwl_win_destroy(w);
    } else if (e->kind == kPwlEvControl) {
        if (e->control.id == 1) {
            double v = 0;
            // Unreadable, zero and negative input is refused and the dialog stays open; written as
            // !(v > 0), the test refuses NaN too. A positive number outside the range is not
            // refused but pulled to the nearer limit: 3 becomes 6.25 and 1000 becomes 800.
            if (!LydReadNumber(w, kIdZoomField, &v) || !(v > 0)) {
                ReportError(kSevError, kMsgNumberOutOfRange, "6.25", "800");
                return 1;
            }
            *percent = std::clamp(v, 6.25, 800.0);
            pwl_win_destroy(w);
        } else if (e->control.id == 2) {
            *percent = -1;
            pwl_win_destroy(w);
        }
    }
    return 1;
}

// ---- options ----

struct LydOptionsState {
    LayoutOptionsValues* v;
    // Set by OK alone. The dialog's values cannot show this, as some of them change at each click.
    std::int16_t ok;
};

// Off, active and on must stay consecutive and in this order, because frameContents (0, 1, 2) is
// the distance from kIdOptOff.
enum : int {
    kIdOptOff = 4,
    kIdOptActive = 5,
    kIdOptOn = 6,
    kIdOptRuler = 7,
    kIdOptBreaks = 8,
    kIdOptAcross = 9,
    kIdOptAcrossLabel = 10,
    kIdOptDown = 11,
    kIdOptDownLabel = 12,
    kIdOptPaper = 13,
    kIdOptTotal = 14,
    kIdOptHelp = 16,
    kIdOptAutoscroll = 17
};

// Shows the paper size and the size of the whole layout for the given page counts. The counts are
// passed in so that numbers still being typed can be shown without storing them in `v`.
void LydOptionsShowSizes(PwlWindow* w, const LayoutOptionsValues* v, std::int32_t across, std::int32_t down) {
    char text[200];
    LayoutDlgSizeText(text, sizeof text, v->paperWidth, v->paperHeight, v->unit);
    LydSetText(w, kIdOptPaper, MessageFill(LoadResString(kStrLayoutPaperLabel), {text, nullptr}).c_str());
    // The first page counts with its full paper size and each further page adds its printable
    // part. With paper 12240 wide and 10800 printable, three pages across give 12240 + 2 * 10800 =
    // 33840 twips.
    LayoutDlgSizeText(text, sizeof text, v->paperWidth + (across - 1) * v->printableWidth,
                      v->paperHeight + (down - 1) * v->printableHeight, v->unit);
    LydSetText(w, kIdOptTotal, MessageFill(LoadResString(kStrLayoutTotalLabel), {text, nullptr}).c_str());
    LydSetText(w, kIdOptAcrossLabel, LoadResString(across == 1 ? kStrLayoutPageOne : kStrLayoutPages));
    LydSetText(w, kIdOptDownLabel, LoadResString(down == 1 ? kStrLayoutPageOne : kStrLayoutPages));
}

std::int32_t LydOptionsProc(PwlWindow* w, PwlEvent* e) {
    auto* s = reinterpret_cast<LydOptionsState*>(pwl_win_get_data(w));
    if (!s) return 1;
    LayoutOptionsValues* v = s->v;
    // The most pages allowed, counted in full paper widths. A paper size of zero would divide by
    // zero, so it allows one page.
    const std::int32_t acrossLimit = v->paperWidth > 0 ? kLayoutMaxTwips / v->paperWidth : 1;
    const std::int32_t downLimit = v->paperHeight > 0 ? kLayoutMaxTwips / v->paperHeight : 1;
    if (e->kind == kPwlEvCreate) {
        LydRadio(w, kIdOptOff + v->frameContents, kIdOptOff, kIdOptOn);
        LydCheck(w, kIdOptRuler, v->ruler);
        LydCheck(w, kIdOptBreaks, v->pageBreaks);
        LydCheck(w, kIdOptAutoscroll, v->autoscroll);
        LydSetText(w, kIdOptAcross, std::to_string(v->pagesAcross).c_str());
        LydSetText(w, kIdOptDown, std::to_string(v->pagesDown).c_str());
        LydOptionsShowSizes(w, v, v->pagesAcross, v->pagesDown);
    } else if (e->kind == kPwlEvClose) {
        pwl_win_destroy(w);
    } else if (e->kind == kPwlEvControl) {
        const int id = e->control.id;
        if (id >= kIdOptOff && id <= kIdOptOn) {
            v->frameContents = static_cast<std::int16_t>(id - kIdOptOff);
            LydRadio(w, id, kIdOptOff, kIdOptOn);
        } else if (id == kIdOptRuler || id == kIdOptBreaks || id == kIdOptAutoscroll) {
            // A box turns over with each click.
            std::int16_t& on = id == kIdOptRuler    ? v->ruler
                               : id == kIdOptBreaks ? v->pageBreaks
                                                    : v->autoscroll;
            // `on` refers to the field in the caller's values, so the box is changed there at once
            // and not at OK.
            on = on ? 0 : 1;
            LydCheck(w, id, on);
        } else if (id == kIdOptAcross || id == kIdOptDown) {
            std::int32_t across = 0, down = 0;
            // The sizes follow the typing. While either field is empty or out of range the last
            // good sizes stay on show and no error appears, since the user may be halfway through
            // a number.
            if (LayoutDlgReadCount(DialogFieldText(w, kIdOptAcross, 16).c_str(), acrossLimit, &across) &&
                LayoutDlgReadCount(DialogFieldText(w, kIdOptDown, 16).c_str(), downLimit, &down))
                LydOptionsShowSizes(w, v, across, down);
        } else if (id == 1) {
            std::int32_t across = 0, down = 0;
            // The fields are read again because typed counts are never stored on the way. Both
            // must be good before either is stored; otherwise the dialog stays open.
            if (!LayoutDlgReadCount(DialogFieldText(w, kIdOptAcross, 16).c_str(), acrossLimit, &across) ||
                !LayoutDlgReadCount(DialogFieldText(w, kIdOptDown, 16).c_str(), downLimit, &down)) {
                ReportError(kSevError, kMsgNumberOutOfRange, "1",
                            std::to_string(std::max(acrossLimit, downLimit)).c_str());
                return 1;
            }
            v->pagesAcross = across;
            v->pagesDown = down;
            s->ok = 1;
            pwl_win_destroy(w);
        } else if (id == 2) {
            pwl_win_destroy(w);
        } else if (id == kIdOptHelp) {
            ShowHelpTopic(1, 1550);
        }
    }
    return 1;
}

// ---- align ----

struct LydAlignState {
    LayoutAlignValues* v;
    std::int16_t ok;
};

enum : int { kIdAlignHType = 4, kIdAlignHRef = 5, kIdAlignVType = 6, kIdAlignVRef = 7, kIdAlignHelp = 8 };

// Splits a resource string at its semicolons into list rows. Empty pieces are kept, so "a;;b"
// gives three rows and "a;" gives "a" and an empty one. That matters because a row's position is
// its value.
std::vector<std::string> LydItems(MessageId id) {
    std::vector<std::string> out;
    std::string all = LoadResString(id);
    std::size_t at = 0;
    while (at <= all.size()) {
        const std::size_t semi = all.find(';', at);
        out.push_back(all.substr(at, semi == std::string::npos ? std::string::npos : semi - at));
        // Without a further semicolon the piece just added was the last. A string with none gives
        // a single row.
        if (semi == std::string::npos) break;
        at = semi + 1;
    }
    return out;
}

std::int32_t LydAlignProc(PwlWindow* w, PwlEvent* e) {
    auto* s = reinterpret_cast<LydAlignState*>(pwl_win_get_data(w));
    if (!s) return 1;
    if (e->kind == kPwlEvCreate) {
        // The row number is the stored value, so the order of the words in the resource strings
        // has to match the cases in LayoutAlignOffsets: 0 leaves the axis alone, 1 takes the near
        // edge, 2 the centre, 3 the far edge and 4 spreads.
        LydFillList(w, kIdAlignHType, LydItems(kStrLayoutAlignHorizontal), s->v->hType);
        LydFillList(w, kIdAlignHRef, LydItems(kStrLayoutAlignReference), s->v->hRef);
        LydFillList(w, kIdAlignVType, LydItems(kStrLayoutAlignVertical), s->v->vType);
        LydFillList(w, kIdAlignVRef, LydItems(kStrLayoutAlignVerticalReference), s->v->vRef);
    } else if (e->kind == kPwlEvClose) {
        pwl_win_destroy(w);
    } else if (e->kind == kPwlEvControl) {
        const int id = e->control.id;
        if (id == 1) {
            auto pick = [&](int control, std::int16_t* out) {
                const int i = LydListSelected(w, control);
                // A list without a selection keeps its earlier value. Nothing is written before
                // OK, so cancelling leaves all four values unchanged.
                if (i >= 0) *out = static_cast<std::int16_t>(i);
            };
            pick(kIdAlignHType, &s->v->hType);
            pick(kIdAlignHRef, &s->v->hRef);
            pick(kIdAlignVType, &s->v->vType);
            pick(kIdAlignVRef, &s->v->vRef);
            s->ok = 1;
            pwl_win_destroy(w);
        } else if (id == 2) {
            pwl_win_destroy(w);
        } else if (id == kIdAlignHelp) {
            ShowHelpTopic(1, 1590);
        }
    }
    return 1;
}

// ---- shadow ----

struct LydShadowState {
    double x, y;  // in the paper unit
    // The unit of x and y, also used for the labels beside the fields and for the upper limit.
    int unit;
    std::int16_t ok;
};

enum : int { kIdShadowX = 4, kIdShadowY = 5, kIdShadowXUnit = 6, kIdShadowYUnit = 7, kIdShadowHelp = 8 };

std::int32_t LydShadowProc(PwlWindow* w, PwlEvent* e) {
    auto* s = reinterpret_cast<LydShadowState*>(pwl_win_get_data(w));
    if (!s) return 1;
    if (e->kind == kPwlEvCreate) {
        LydSetText(w, kIdShadowX, LydNumber(s->x).c_str());
        LydSetText(w, kIdShadowY, LydNumber(s->y).c_str());
        const std::string unit = UnitShortNameText(s->unit);
        LydSetText(w, kIdShadowXUnit, unit.c_str());
        LydSetText(w, kIdShadowYUnit, unit.c_str());
        if (PwlWindow* c = pwl_ctl_get(w, kIdShadowX)) pwl_ctl_set_text_sel(c, 0, 32767);
    } else if (e->kind == kPwlEvClose) {
        pwl_win_destroy(w);
    } else if (e->kind == kPwlEvControl) {
        const int id = e->control.id;
        if (id == 1) {
            double most = 0;
            // The upper limit is 5 inches, expressed in the dialog's unit; in centimetres it is
            // 12.7.
            UnitsConvert(&most, s->unit, 5, kUnitInch);
            double x = 0, y = 0;
            // Both numbers must pass before either is stored. The small allowance lets the limit
            // itself through when the conversion comes out a hair below the number typed.
            if (!LydReadNumber(w, kIdShadowX, &x) || !LydReadNumber(w, kIdShadowY, &y) || x < 0 || y < 0 ||
                x > most + 1e-9 || y > most + 1e-9) {
                ReportError(kSevError, kMsgNumberOutOfRange, "0",
                            (LydNumber(most) + " " + UnitShortNameText(s->unit)).c_str());
                return 1;
            }
            s->x = x;
            s->y = y;
            s->ok = 1;
            pwl_win_destroy(w);
        } else if (id == 2) {
            pwl_win_destroy(w);
        } else if (id == kIdShadowHelp) {
            ShowHelpTopic(1, 1580);
        }
    }
    return 1;
}

}  // namespace

Flag16 NewLayoutDialog(NewLayoutChoice* choice) {
    // The state lives on this stack frame, and LydNewProc reaches it by pointer while the dialog
    // runs.
    LydNewState s{choice, {}};
    for (PwlWindow* w : LayoutSysDocumentWindows()) {
        const int k = LayoutSysKindOf(w);
        // The Info, statistics and legend windows only while they are shown.
        if (k == kWinKindMap || k == kWinKindBrowser || k == kWinKindGraph || k == kWinKind3D ||
            ((k == kWinKindMessage || k == kWinKindInfo || k == kWinKindStatistics) && WinIsShown(w)))
            s.windows.push_back(w);
    }
    const std::string title = LoadResString(kStrLayoutNewTitle), one = LoadResString(kStrLayoutNewOne),
                      all = LoadResString(kStrLayoutNewAll), none = LoadResString(kStrLayoutNewNone),
                      cancel = LoadResString(kStrCancel), help = LoadResString(kStrLayoutHelpButton);
    // The first entry is the dialog itself and an empty one ends the table. The four numbers are
    // top, left, bottom and right, so the buttons share the row from 114 to 128. Ids 1 and 2 are
    // OK and Cancel, as the procedures test them.
    const PwlControlDef defs[] = {
        DialogDef(kPwlTypeModal, 40, 40, 170, 280, title.c_str(), 0),
        DialogDef(kPwlCtlRadio, 6, 8, 16, 230, one.c_str(), kIdNewOne),
        DialogDef(kPwlCtlListBox, 18, 20, 80, 230, "", kIdNewList),
        DialogDef(kPwlCtlRadio, 84, 8, 94, 230, all.c_str(), kIdNewAll),
        DialogDef(kPwlCtlRadio, 98, 8, 108, 230, none.c_str(), kIdNewNone, kPwlCtlRadioGroupEnd),
        DialogDef(kPwlCtlPushButton, 114, 8, 128, 58, "OK", 1, kPwlCtlDefault),
        DialogDef(kPwlCtlPushButton, 114, 64, 128, 114, cancel.c_str(), 2),
        DialogDef(kPwlCtlPushButton, 114, 120, 128, 170, help.c_str(), kIdNewHelp),
        PwlControlDef{},
    };
    // The result says that the dialog ran, not that it was accepted; that is in choice->ok. It is
    // set here but never cleared, so the caller has to start it at 0.
    return RunNumberedDialog(1570, defs, kLydEvents, LydNewProc, reinterpret_cast<PwlAttrValue>(&s)) ? 1 : 0;
}

Flag16 LayoutZoomDialog(double* percent) {
    const std::string title = LoadResString(kStrLayoutZoomTitle), label = LoadResString(kStrLayoutZoomLabel),
                      cancel = LoadResString(kStrCancel);
    const PwlControlDef defs[] = {
        DialogDef(kPwlTypeModal, 40, 40, 100, 220, title.c_str(), 0),
        DialogDef(kPwlCtlText, 8, 8, 18, 100, label.c_str(), 3),
        DialogDef(kPwlCtlEdit, 6, 104, 20, 170, "", kIdZoomField),
        DialogDef(kPwlCtlPushButton, 30, 8, 44, 58, "OK", 1, kPwlCtlDefault),
        DialogDef(kPwlCtlPushButton, 30, 64, 44, 114, cancel.c_str(), 2),
        PwlControlDef{},
    };
    if (!RunNumberedDialog(1560, defs, kLydEvents, LydZoomProc, reinterpret_cast<PwlAttrValue>(percent)))
        return 0;
    // After a cancel *percent is -1, so a caller that needs the old zoom must keep its own copy.
    return *percent > 0 ? 1 : 0;
}

// Writes "width by height" text for two lengths in twips, each with two decimals and the unit's
// name, put together by a resource pattern. Text longer than `size` is cut off and still
// terminated.
void LayoutDlgSizeText(char* out, int size, std::int32_t width, std::int32_t height, int unit) {
    double w = 0, h = 0;
    // Twips become inches first and then the wanted unit: 12240 twips are 8.5 inches.
    UnitsConvert(&w, unit, width / static_cast<double>(kTwipsPerInch), kUnitInch);
    UnitsConvert(&h, unit, height / static_cast<double>(kTwipsPerInch), kUnitInch);
    char ws[32], hs[32];
    std::snprintf(ws, sizeof ws, "%.2f", w);
    std::snprintf(hs, sizeof hs, "%.2f", h);
    // A unit without a name leaves the number followed by a blank.
    const char* name = UnitLongName(unit);
    const std::string a = std::string(ws) + " " + (name ? name : ""),
                      b = std::string(hs) + " " + (name ? name : "");
    std::snprintf(out, static_cast<std::size_t>(size), "%s",
                  MessageFill(LoadResString(kStrLayoutSizeText), {a.c_str(), b.c_str()}).c_str());
}

// Reads a whole page count from 1 to `limit`, with blanks allowed around it. "2 " is taken; "0",
// "2x", "2.5" and an empty field are refused, and `out` then keeps its value.
Flag16 LayoutDlgReadCount(const char* text, std::int32_t limit, std::int32_t* out) {
    if (!text) return 0;
    while (*text == ' ') ++text;
    if (!*text) return 0;
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    while (end && *end == ' ') ++end;
    // strtol returns the largest long for a number too big to hold, so the comparison with a
    // smaller limit refuses that as well.
    if (!end || *end || v < 1 || v > limit) return 0;
    *out = static_cast<std::int32_t>(v);
    return 1;
}

Flag16 LayoutOptionsDialog(LayoutOptionsValues* values) {
    LydOptionsState s{values, 0};
    const std::string title = LoadResString(kStrLayoutOptionsTitle),
                      contents = LoadResString(kStrLayoutOptionsContents),
                      off = LoadResString(kStrLayoutWordOff), active = LoadResString(kStrLayoutWordActive),
                      on = LoadResString(kStrLayoutWordOn), ruler = LoadResString(kStrLayoutOptionsRuler),
                      breaks = LoadResString(kStrLayoutOptionsBreaks),
                      autoscroll = LoadResString(kStrLayoutOptionsAutoscroll),
                      across = LoadResString(kStrLayoutOptionsAcross),
                      down = LoadResString(kStrLayoutOptionsDown), cancel = LoadResString(kStrCancel),
                      help = LoadResString(kStrLayoutHelpButton);
    // The labels use the ids 3, 18 and 19, which are not in the enum because the procedure never
    // refers to them. The fields with empty text are filled when the dialog is created.
    const PwlControlDef defs[] = {
        DialogDef(kPwlTypeModal, 40, 40, 210, 300, title.c_str(), 0),
        DialogDef(kPwlCtlText, 6, 8, 16, 250, contents.c_str(), 3),
        // The middle choice's label is the long one: it takes most of the row.
        DialogDef(kPwlCtlRadio, 18, 16, 28, 56, off.c_str(), kIdOptOff),
        DialogDef(kPwlCtlRadio, 18, 60, 28, 196, active.c_str(), kIdOptActive),
        DialogDef(kPwlCtlRadio, 18, 200, 28, 250, on.c_str(), kIdOptOn, kPwlCtlRadioGroupEnd),
        DialogDef(kPwlCtlCheckBox, 34, 8, 44, 250, ruler.c_str(), kIdOptRuler),
        DialogDef(kPwlCtlCheckBox, 48, 8, 58, 250, breaks.c_str(), kIdOptBreaks),
        DialogDef(kPwlCtlCheckBox, 62, 8, 72, 250, autoscroll.c_str(), kIdOptAutoscroll),
        DialogDef(kPwlCtlText, 78, 8, 88, 250, "", kIdOptPaper),
        DialogDef(kPwlCtlText, 94, 8, 104, 90, across.c_str(), 18),
        DialogDef(kPwlCtlEdit, 92, 94, 106, 140, "", kIdOptAcross),
        DialogDef(kPwlCtlText, 94, 144, 104, 250, "", kIdOptAcrossLabel),
        DialogDef(kPwlCtlText, 110, 8, 120, 90, down.c_str(), 19),
        DialogDef(kPwlCtlEdit, 108, 94, 122, 140, "", kIdOptDown),
        DialogDef(kPwlCtlText, 110, 144, 120, 250, "", kIdOptDownLabel),
        DialogDef(kPwlCtlText, 126, 8, 136, 250, "", kIdOptTotal),
        DialogDef(kPwlCtlPushButton, 146, 8, 160, 58, "OK", 1, kPwlCtlDefault),
        DialogDef(kPwlCtlPushButton, 146, 64, 160, 114, cancel.c_str(), 2),
        DialogDef(kPwlCtlPushButton, 146, 120, 160, 170, help.c_str(), kIdOptHelp),
        PwlControlDef{},
    };
    if (!RunNumberedDialog(1550, defs, kLydEvents, LydOptionsProc, reinterpret_cast<PwlAttrValue>(&s)))
        return 0;
    // Radio and check box clicks have already gone into `values`, even when this is 0. Callers
    // that must not see cancelled changes have to pass a copy.
    return s.ok;
}

Flag16 LayoutAlignDialog(LayoutAlignValues* values) {
    // The procedure changes `values` on OK alone, so a caller may pass its remembered settings and
    // find them intact after a cancel.
    LydAlignState s{values, 0};
    const std::string title = LoadResString(kStrLayoutAlignTitle),
                      across = LoadResString(kStrLayoutAlignAcross),
                      down = LoadResString(kStrLayoutAlignDown),
                      relative = LoadResString(kStrLayoutAlignRelative), cancel = LoadResString(kStrCancel),
                      help = LoadResString(kStrLayoutHelpButton);
    const PwlControlDef defs[] = {
        DialogDef(kPwlTypeModal, 40, 40, 214, 300, title.c_str(), 0),
        DialogDef(kPwlCtlText, 6, 8, 16, 120, across.c_str(), 9),
        DialogDef(kPwlCtlListBox, 18, 8, 72, 120, "", kIdAlignHType),
        DialogDef(kPwlCtlText, 6, 130, 16, 250, relative.c_str(), 10),
        DialogDef(kPwlCtlListBox, 18, 130, 50, 250, "", kIdAlignHRef),
        DialogDef(kPwlCtlText, 76, 8, 86, 120, down.c_str(), 11),
        DialogDef(kPwlCtlListBox, 88, 8, 142, 120, "", kIdAlignVType),
        DialogDef(kPwlCtlText, 76, 130, 86, 250, relative.c_str(), 12),
        DialogDef(kPwlCtlListBox, 88, 130, 120, 250, "", kIdAlignVRef),
        DialogDef(kPwlCtlPushButton, 150, 8, 164, 58, "OK", 1, kPwlCtlDefault),
        DialogDef(kPwlCtlPushButton, 150, 64, 164, 114, cancel.c_str(), 2),
        DialogDef(kPwlCtlPushButton, 150, 120, 164, 170, help.c_str(), kIdAlignHelp),
        PwlControlDef{},
    };
    // 1590 is also the topic its Help button opens; the other dialogs with a Help button pair
    // their numbers in the same way.
    if (!RunNumberedDialog(1590, defs, kLydEvents, LydAlignProc, reinterpret_cast<PwlAttrValue>(&s)))
        return 0;
    return s.ok;
}

// Edits a shadow offset held in twips in the unit given. On a cancel or a failed run it returns 0
// and leaves dx and dy alone.
Flag16 LayoutShadowDialog(std::int32_t* dx, std::int32_t* dy, int unit) {
    LydShadowState s{};
    // From twips through inches to the unit shown: 180 twips appear as 0.125 inch.
    UnitsConvert(&s.x, unit, *dx / static_cast<double>(kTwipsPerInch), kUnitInch);
    UnitsConvert(&s.y, unit, *dy / static_cast<double>(kTwipsPerInch), kUnitInch);
    s.unit = unit;
    const std::string title = LoadResString(kStrLayoutShadowTitle),
                      across = LoadResString(kStrLayoutShadowAcross),
                      down = LoadResString(kStrLayoutShadowDown), cancel = LoadResString(kStrCancel),
                      help = LoadResString(kStrLayoutHelpButton);
    const PwlControlDef defs[] = {
        DialogDef(kPwlTypeModal, 40, 40, 110, 240, title.c_str(), 0),
        DialogDef(kPwlCtlText, 8, 8, 18, 90, across.c_str(), 9),
        DialogDef(kPwlCtlEdit, 6, 94, 20, 150, "", kIdShadowX),
        DialogDef(kPwlCtlText, 8, 154, 18, 190, "", kIdShadowXUnit),
        DialogDef(kPwlCtlText, 26, 8, 36, 90, down.c_str(), 10),
        DialogDef(kPwlCtlEdit, 24, 94, 38, 150, "", kIdShadowY),
        DialogDef(kPwlCtlText, 26, 154, 36, 190, "", kIdShadowYUnit),
        DialogDef(kPwlCtlPushButton, 46, 8, 60, 58, "OK", 1, kPwlCtlDefault),
        DialogDef(kPwlCtlPushButton, 46, 64, 60, 114, cancel.c_str(), 2),
        DialogDef(kPwlCtlPushButton, 46, 120, 60, 170, help.c_str(), kIdShadowHelp),
        PwlControlDef{},
    };
    if (!RunNumberedDialog(1580, defs, kLydEvents, LydShadowProc, reinterpret_cast<PwlAttrValue>(&s)))
        return 0;
    // The dialog can run to its end and still have been cancelled, so its own flag is tested
    // before the numbers are used.
    if (!s.ok) return 0;
    double ix = 0, iy = 0;
    // The way back swaps the units, then the inches are rounded to whole twips below: 0.32 cm is
    // about 181.4 twips and becomes 181. Rounding also keeps a tiny conversion error from turning
    // 180 into 179.
    UnitsConvert(&ix, kUnitInch, s.x, unit);
    UnitsConvert(&iy, kUnitInch, s.y, unit);
    *dx = static_cast<std::int32_t>(std::lround(ix * kTwipsPerInch));
    *dy = static_cast<std::int32_t>(std::lround(iy * kTwipsPerInch));
    return 1;
}
