// The digitizer set-up dialogs: the control-point list (3740), taking a
// tablet point (3750), a new or edited point (3760, 3770) and learning the
// buttons (3780). The two that wait for the puck poll the tablet every 10 ms
// while they are open, and on the control 8999 that stands for one poll.
#include "commands/digitizerdlg.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "commands/dlgvalues.h"
#include "commands/projchooser.h"
#include "coordsys/affine.h"
#include "coordsys/coordsys.h"
#include "coordsys/units.h"
#include "core/boxes.h"
#include "core/messages.h"
#include "core/strings.h"
#include "dialogs/dlgdef.h"
#include "dialogs/dlgrun.h"
#include "frame/digitizer.h"
#include "frame/help.h"
#include "frame/winwrap.h"
#include "maptools/digitizer.h"
#include "mapwin/distance.h"
#include "mapwin/maprec.h"
#include "mapwin/mapstatus.h"
#include "mapwin/mapuisys.h"
#include "pwlwin/src/pwl_ctl.h"
#include "pwlwin/src/pwl_window.h"
#include "res/msgids.h"
#include "winkinds/winkind.h"

namespace {

// The timer's kind serves as a bit number here, which adds the poll ticks to the events of dialogs
// 3750 and 3780. The other dialogs run with kDlgEventMask, as they do not poll.
constexpr std::uint32_t kDigDlgEvents = 0x48023 | (1u << kPwlEvTimer);
constexpr int kDigListDialog = 3740, kDigTakeDialog = 3750, kDigNewDialog = 3760, kDigEditDialog = 3770,
              kDigButtonsDialog = 3780;
constexpr int kDigPollControl = 8999;
constexpr int kDigUnitDegree = 13;
constexpr int kDigInches = 2;

// The set-up's record, for one run of the list dialog.
struct DigSetupRec {
    // The system the run began with; clearing the list puts it back as the projection.
    CoordSysRec callerSys{};
    DigitizerControlPoint point{};  // the point being entered or edited
    // A working copy. DigitizerSetupDialog stores it in the digitizer's state after OK, so a
    // cancelled run leaves the old calibration alone.
    std::vector<DigitizerControlPoint> points;
    // Button numbers count from 1, not from 0: the lowest bit of the tablet's button mask is
    // button 1.
    int button1 = 1, button2 = 2;
    // Unit code of the pair being typed and listed. It has to agree with degrees: kDigUnitDegree
    // when that is true, the projection's unit otherwise.
    int displayUnit = 0;
    // Shared by the nested dialogs, so it holds the answer of the one that closed last. Each Run
    // function clears it first and reads it right after its dialog returns, and a handler sets it
    // before destroying its window.
    bool confirmed = false;
    bool editing = false;  // the point has coordinates already
    // Tells which pair the user types: lon and lat when true, x and y when false. OtherPair
    // derives the pair not typed, so points carry both.
    bool degrees = true;
    CoordSysRec projection{};
};

// What the dialogs know of the tablet for the run.
struct DigTablet {
    int buttons = 0;
    // Tablet counts per inch. Code that divides by these falls back to 500 when a value is not
    // positive.
    double perInchX = 500, perInchY = 500;
    int decimals = 3;  // of a tablet position in the paper unit
    // Dialogs 3750 and 3780 while they poll.
    bool latched = false, captured = false;
    // Last position written to dialog 3750, kept so that the text changes only when the puck
    // moves. anyShown makes the first reading appear even if it is 0, 0.
    IntPoint shown{};
    bool anyShown = false;
    // Presses taken so far in dialog 3780: at 0 the next one sets button1, after that button2.
    int learned = 0;
    // Zero when no timer runs; PollStop relies on this to kill a timer once.
    int timer = 0;
};
// Kept at file level because DigitizerPointToUnits and DlgSetDistanceList need the resolution and
// have no parameter for it. DigitizerSetupDialog resets and fills it before opening the list.
DigTablet gDigTablet;

// Type 0 stands for a system that is not tied to the earth, so it has no lon and lat to convert
// to.
bool EarthProjection(const CoordSysRec& cs) {
    return CSysGetType(&cs) != 0;
}

std::string UnitName(int unit) {
    const char* n = UnitLongName(unit);
    return n ? n : "";
}

// A number with at most 10 significant digits and 25 characters.
std::string DigNumber(double v, int decimals) {
    char text[64];
    // Counts the digits before the point: 123456.789 has 6, which leaves room for at most 4
    // decimals, while 12.5 with 6 decimals asked keeps all 6. Values below 1 count as one digit,
    // which also keeps zero away from log10.
    const double magnitude = std::fabs(v) >= 1 ? std::floor(std::log10(std::fabs(v))) + 1 : 1;
    const int room = std::max(0, std::min(decimals, 10 - static_cast<int>(magnitude)));
    std::snprintf(text, sizeof text, "%.*f", room, v);
    std::string s = text;
    if (s.size() > 25) s.resize(25);
    return s;
}

int ProjectionUnit(const DigSetupRec& r) {
    // A projection of type 1 is lat/long and counts as degrees whatever its units field holds.
    return EarthProjection(r.projection) && CSysGetType(&r.projection) == 1 ? kDigUnitDegree
                                                                            : CSysGetUnits(&r.projection);
}

// The pair the user does not type, from the one typed.
void OtherPair(const DigSetupRec& r, DigitizerControlPoint* p) {
    // The degrees flag decides which pair is the source, so it must still describe the typed pair
    // when this is called. Lon travels in the x member and lat in y.
    if (r.degrees) {
        const DPoint in{p->lon, p->lat};
        DPoint out{};
        CSysProjectPoints(&in, &out, &r.projection, 1);
        p->x = out.x;
        p->y = out.y;
    } else {
        const DPoint in{p->x, p->y};
        DPoint out{};
        CSysUnprojectPoints(&in, &out, &r.projection, 1);
        p->lon = out.x;
        p->lat = out.y;
    }
}

// The fit through the points (map to tablet), with each point's residual.
bool FitPoints(std::vector<DigitizerControlPoint>* points) {
    std::vector<ControlPoint> fit;
    for (const DigitizerControlPoint& p : *points)
        fit.push_back(ControlPoint{0, p.x, p.y, p.tabletX, p.tabletY});
    AffineRec affine{};
    if (!AffineFromControlPoints(fit.data(), static_cast<int>(fit.size()), &affine)) return false;
    for (std::size_t i = 0; i < fit.size(); ++i) {
        // In paper units: the tablet's counts per inch may differ along x and y.
        AffineApplyToControlPoint(&fit[i], &affine, DigitizerPointToUnits);
        (*points)[i].residual = fit[i].residual;
    }
    return true;
}

std::string TabletText(const IntPoint& tablet) {
    DPoint u{};
    DigitizerPointToUnits(&tablet, &u);
    return DigNumber(u.x, gDigTablet.decimals) + ", " + DigNumber(u.y, gDigTablet.decimals);
}

void PollStart(PwlWindow* w) {
    // Both polling dialogs share these flags, so whatever an earlier dialog left has to be cleared
    // before the first tick.
    gDigTablet.latched = gDigTablet.captured = gDigTablet.anyShown = false;
    gDigTablet.learned = 0;
    TabletSetEnabled(1);
    gDigTablet.timer = pwl_timer_create(w, 10);
}

void PollStop() {
    // Called when a dialog closes and once more after its run returns. Clearing the timer id makes
    // the second call skip the kill, while the tablet is just switched off again.
    if (gDigTablet.timer) pwl_timer_kill(gDigTablet.timer);
    gDigTablet.timer = 0;
    TabletSetEnabled(0);
}

bool IsPoll(const PwlEvent* e) {
    // The poll control is also a control event, so the handlers must test for a poll before their
    // general control branch. The kind is checked before control.id is read.
    return e->kind == kPwlEvTimer || (e->kind == kPwlEvControl && e->control.id == kDigPollControl);
}

// ---- 3750: the tablet point --------------------------------------------------

std::int32_t TakePointProc(PwlWindow* w, PwlEvent* e) {
    // The record is the value passed to RunNumberedDialog; without it the handler does nothing
    // with the event.
    auto* r = reinterpret_cast<DigSetupRec*>(pwl_win_get_data(w));
    if (!r) return 1;
    if (e->kind == kPwlEvCreate) {
        DlgCenter(w);
        r->confirmed = false;
        PollStart(w);
    } else if (IsPoll(e)) {
        std::int32_t x = 0, y = 0;
        std::uint32_t buttons = 0;
        // A failed read changes nothing; the next tick tries again.
        if (!TabletReadState(&x, &y, &buttons)) return 1;
        const IntPoint at{x, y};
        if (!gDigTablet.anyShown || at.x != gDigTablet.shown.x || at.y != gDigTablet.shown.y) {
            DlgSetItemText(w, 4, TabletText(at).c_str());
            gDigTablet.shown = at;
            gDigTablet.anyShown = true;
        }
        // A button pressed takes the position; its release confirms it.
        if (buttons && !gDigTablet.captured) {
            r->point.tabletX = x;
            r->point.tabletY = y;
            // From here on the point is fixed while the button stays down. With button readings 0,
            // 1, 1, 0 on four ticks, the second tick's position is kept, the third may only change
            // the text shown, and the fourth closes the dialog.
            gDigTablet.captured = true;
        } else if (!buttons && gDigTablet.captured) {
            r->confirmed = true;
            PollStop();
            pwl_win_destroy(w);
        }
    } else if (e->kind == kPwlEvClose) {
        // confirmed is still false here: creation cleared it, and the release that sets it
        // destroys the window at once.
        PollStop();
        pwl_win_destroy(w);
    } else if (e->kind == kPwlEvControl) {
        const int id = e->control.id;
        // Neither button accepts a point. A press and release on the tablet is what confirms, so
        // both leave with confirmed false.
        if (id == 1 || id == 2) {
            r->confirmed = false;
            PollStop();
            pwl_win_destroy(w);
        } else if (id == 6) {
            ShowHelpTopic(1, kDigTakeDialog);
        }
    }
    return 1;
}

bool RunTakePoint(DigSetupRec* r) {
    // These strings are locals because the dialog definitions are built from their c_str()
    // pointers, which must stay good while the dialog runs.
    const std::string title = LoadResString(kStrDigitizerPointTitle),
                      text = LoadResString(kStrDigitizerClickPoint), cancel = LoadResString(kStrCancel);
    // The ids at the end of each entry are the ones TakePointProc tests, so the two must change
    // together. An empty PwlControlDef closes the array, as the call passes no count.
    const PwlControlDef defs[] = {
        DialogDef(kPwlTypeModal, 60, 60, 130, 300, title.c_str(), 0),
        DialogDef(kPwlCtlText, 6, 8, 26, 232, text.c_str(), 3),
        DialogDef(kPwlCtlText, 30, 8, 40, 232, "", 4),
        DialogDef(kPwlCtlPushButton, 48, 8, 62, 58, "OK", 1),
        DialogDef(kPwlCtlPushButton, 48, 64, 62, 114, cancel.c_str(), 2, kPwlCtlDefault),
        DialogDef(kPwlCtlPushButton, 48, 120, 62, 170, "Help", 6),
        PwlControlDef{},
    };
    r->confirmed = false;
    RunNumberedDialog(kDigTakeDialog, defs, kDigDlgEvents, TakePointProc, reinterpret_cast<PwlAttrValue>(r));
    // Stops the polling even if the window went away without passing through a branch of the
    // handler that does so.
    PollStop();
    return r->confirmed;
}

// ---- 3780: the buttons ----------------------------------------------------------

std::int32_t ButtonsProc(PwlWindow* w, PwlEvent* e) {
    auto* r = reinterpret_cast<DigSetupRec*>(pwl_win_get_data(w));
    if (!r) return 1;
    if (e->kind == kPwlEvCreate) {
        DlgCenter(w);
        r->confirmed = false;
        DlgSetItemText(w, 4, LoadResString(kStrDigitizerPressClick));
        PollStart(w);
    } else if (IsPoll(e)) {
        std::int32_t x = 0, y = 0;
        std::uint32_t buttons = 0;
        if (!TabletReadState(&x, &y, &buttons)) return 1;
        if (buttons && !gDigTablet.latched) {
            // Finds the lowest set bit, counted from 1: a mask of binary 100 gives button 3, and
            // 110 gives button 2. The loop ends because the mask is known not to be zero.
            int number = 1;
            while (!(buttons & 1u)) buttons >>= 1, ++number;
            if (gDigTablet.learned == 0) {
                r->button1 = number;
                DlgSetItemText(w, 4, LoadResString(kStrDigitizerPressDouble));
            } else {
                r->button2 = number;
            }
            ++gDigTablet.learned;
            // A button held down is seen on many ticks. The latch makes them count as one press
            // until a tick finds no button down.
            gDigTablet.latched = true;
        } else if (!buttons) {
            gDigTablet.latched = false;
            // The dialog closes on the release after the second press, not on the press itself.
            // After the first release learned is 1, so it stays open.
            if (gDigTablet.learned >= 2) {
                r->confirmed = true;
                PollStop();
                pwl_win_destroy(w);
            }
        }
    } else if (e->kind == kPwlEvClose) {
        PollStop();
        pwl_win_destroy(w);
    } else if (e->kind == kPwlEvControl && (e->control.id == 1 || e->control.id == 2)) {
        // button1 may already hold a newly learned number at this point; RunButtons puts both old
        // numbers back when confirmed is false.
        r->confirmed = false;
        PollStop();
        pwl_win_destroy(w);
    }
    return 1;
}

void RunButtons(DigSetupRec* r) {
    // ButtonsProc writes into the record as each press comes, so the old numbers are saved for a
    // cancelled run.
    const int b1 = r->button1, b2 = r->button2;
    const std::string title = LoadResString(kStrDigitizerButtonsTitle), cancel = LoadResString(kStrCancel);
    const PwlControlDef defs[] = {
        DialogDef(kPwlTypeModal, 60, 60, 120, 300, title.c_str(), 0),
        DialogDef(kPwlCtlText, 6, 8, 26, 232, "", 4),
        DialogDef(kPwlCtlPushButton, 36, 8, 50, 58, "OK", 1),
        DialogDef(kPwlCtlPushButton, 36, 64, 50, 114, cancel.c_str(), 2, kPwlCtlDefault),
        PwlControlDef{},
    };
    RunNumberedDialog(kDigButtonsDialog, defs, kDigDlgEvents, ButtonsProc, reinterpret_cast<PwlAttrValue>(r));
    PollStop();
    if (!r->confirmed) r->button1 = b1, r->button2 = b2;
}

// ---- 3760 and 3770: one point ---------------------------------------------------

void PointOkState(PwlWindow* w) {
    // The value is thrown away; what counts is whether both texts convert to a number.
    double v = 0;
    const bool both = DlgTextToDouble(DlgControlText(w, 5).c_str(), &v) &&
                      DlgTextToDouble(DlgControlText(w, 6).c_str(), &v);
    if (PwlWindow* ok = pwl_ctl_get(w, 1)) pwl_win_enable(ok, both ? 1 : 0);
}

std::int32_t PointProc(PwlWindow* w, PwlEvent* e) {
    auto* r = reinterpret_cast<DigSetupRec*>(pwl_win_get_data(w));
    if (!r) return 1;
    // The handler edits r->point in place. ListProc copies it into the list only after a confirmed
    // run, so cancelling leaves the listed point as it was.
    DigitizerControlPoint& p = r->point;
    if (e->kind == kPwlEvCreate) {
        DlgCenter(w);
        DlgLimitText(w, 4, 30);
        DlgSetItemText(w, 4, p.name);
        if (r->editing) {
            // The pair the user enters, with its unit beside each number.
            const UnitDisplayFormat format{
                static_cast<std::int16_t>(r->degrees ? kUnitDegree : r->displayUnit),
                static_cast<std::int16_t>(r->degrees ? 6 : 2), 10, 0};
            DlgSetPointValue(nullptr, w, 5, 7, r->degrees ? DPoint{p.lon, p.lat} : DPoint{p.x, p.y}, &format);
        } else {
            // A new point has no coordinates yet, so only the unit names are written and no zeros
            // appear as if they had been entered.
            const std::string unit = UnitName(r->displayUnit);
            DlgSetItemText(w, 7, unit.c_str());
            DlgSetItemText(w, 8, unit.c_str());
        }
        DlgSetItemText(w, 9, TabletText(IntPoint{p.tabletX, p.tabletY}).c_str());
        DlgFocusControl(w, 5);
        if (PwlWindow* x = pwl_ctl_get(w, 5)) pwl_ctl_set_text_sel(x, 0, -1);
        // Comes after the fields are filled, since it judges OK by their text.
        PointOkState(w);
    } else if (e->kind == kPwlEvClose) {
        r->confirmed = false;
        pwl_win_destroy(w);
    } else if (e->kind == kPwlEvControl) {
        const int id = e->control.id;
        if (id == 5 || id == 6) {
            PointOkState(w);
        } else if (id == 11) {
            // RunTakePoint writes to the same record that p refers to, and it does so on the
            // press. If the dialog is cancelled before the release, the position has already
            // changed, so the whole point is put back.
            DigitizerControlPoint kept = p;
            if (RunTakePoint(r))
                DlgSetItemText(w, 9, TabletText(IntPoint{p.tabletX, p.tabletY}).c_str());
            else
                p = kept;
        } else if (id == 12) {
            // Dialogs 3760 and 3770 share this handler, and both open the help topic of 3760.
            ShowHelpTopic(1, kDigNewDialog);
        } else if (id == 1) {
            double a = 0, b = 0;
            // Both numbers are read before anything is stored. If one does not convert, the dialog
            // stays open and the point is untouched.
            if (!DlgTextToDouble(DlgControlText(w, 5).c_str(), &a) ||
                !DlgTextToDouble(DlgControlText(w, 6).c_str(), &b))
                return 1;
            // The cut at 30 matches the limit set on the edit control, and the copy is bounded by
            // the size of the name field as well.
            StrCopyBounded(p.name, DlgControlText(w, 4).substr(0, 30).c_str(), sizeof p.name);
            if (r->degrees)
                p.lon = a, p.lat = b;
            else
                p.x = a, p.y = b;
            // Must follow the storing of the typed pair, which it reads. The fit needs x and y,
            // and the list may show either pair.
            OtherPair(*r, &p);
            r->confirmed = true;
            pwl_win_destroy(w);
        } else if (id == 2) {
            r->confirmed = false;
            pwl_win_destroy(w);
        }
    }
    return 1;
}

bool RunPoint(DigSetupRec* r, bool edit) {
    // New and edit share one layout; the title and the dialog number differ here, and r->editing,
    // set by the caller, decides whether coordinates are filled in.
    const std::string title = LoadResString(edit ? kStrDigitizerEditPointTitle : kStrDigitizerNewPointTitle),
                      name = LoadResString(kStrDigitizerName), take = LoadResString(kStrDigitizerTakePoint),
                      cancel = LoadResString(kStrCancel);
    const PwlControlDef defs[] = {
        DialogDef(kPwlTypeModal, 60, 60, 170, 300, title.c_str(), 0),
        DialogDef(kPwlCtlText, 8, 8, 18, 60, name.c_str(), 3),
        DialogDef(kPwlCtlEdit, 6, 64, 18, 232, "", 4),
        DialogDef(kPwlCtlText, 26, 8, 36, 60, "X", 13),
        DialogDef(kPwlCtlEdit, 24, 64, 36, 160, "", 5),
        DialogDef(kPwlCtlText, 26, 166, 36, 232, "", 7),
        DialogDef(kPwlCtlText, 44, 8, 54, 60, "Y", 14),
        DialogDef(kPwlCtlEdit, 42, 64, 54, 160, "", 6),
        DialogDef(kPwlCtlText, 44, 166, 54, 232, "", 8),
        DialogDef(kPwlCtlText, 62, 8, 72, 232, "", 9),
        DialogDef(kPwlCtlPushButton, 76, 8, 90, 120, take.c_str(), 11),
        DialogDef(kPwlCtlPushButton, 94, 8, 108, 58, "OK", 1, kPwlCtlDefault),
        DialogDef(kPwlCtlPushButton, 94, 64, 108, 114, cancel.c_str(), 2),
        DialogDef(kPwlCtlPushButton, 94, 120, 108, 170, "Help", 12),
        PwlControlDef{},
    };
    r->confirmed = false;
    RunNumberedDialog(edit ? kDigEditDialog : kDigNewDialog, defs, kDlgEventMask, PointProc,
                      reinterpret_cast<PwlAttrValue>(r));
    return r->confirmed;
}

// ---- 3740: the list ----------------------------------------------------------------

int SelectedRow(PwlWindow* w) {
    // A missing list reads as -1, which the callers treat as no row chosen.
    PwlWindow* list = pwl_ctl_get(w, 4);
    return list ? pwl_list_first_selected(list) : -1;
}

void ListRefresh(PwlWindow* w, DigSetupRec* r, int keep) {
    const std::string unit = UnitName(r->displayUnit);
    DlgSetItemText(w, 12, MessageFill(LoadResString(kStrDigitizerColumnX), {unit.c_str()}).c_str());
    DlgSetItemText(w, 13, MessageFill(LoadResString(kStrDigitizerColumnY), {unit.c_str()}).c_str());
    PwlWindow* list = pwl_ctl_get(w, 4);
    if (!list) return;
    // One changed point can move the fit and with it the residual of the others, so the fit is
    // made anew and the list is rebuilt as a whole, not just one row.
    const bool fit = FitPoints(&r->points);
    // Paired with the resume below, so the list is cleared and refilled while suspended. Nothing
    // in between may return early.
    pwl_list_suspend(list);
    pwl_list_clear(list);
    for (const DigitizerControlPoint& p : r->points)
        DlgSetDistanceList(list, &p, -1, r->degrees, fit, gDigTablet.decimals);
    pwl_list_resume(list);
    const int n = static_cast<int>(r->points.size());
    // Pulls the row back into the list: after the third of three points is removed, keep is 2 and
    // n is 2, so row 1 is selected. With no points keep becomes -1, nothing is selected, and the
    // edit and remove buttons are disabled.
    if (keep >= n) keep = n - 1;
    if (keep >= 0) pwl_list_select(list, keep, 1);
    const bool chosen = keep >= 0;
    if (PwlWindow* c = pwl_ctl_get(w, 7)) pwl_win_enable(c, chosen ? 1 : 0);
    if (PwlWindow* c = pwl_ctl_get(w, 6)) pwl_win_enable(c, chosen ? 1 : 0);
    if (PwlWindow* c = pwl_ctl_get(w, 8)) pwl_win_enable(c, n > 0 ? 1 : 0);
}

// The units offered: degree (for an earth projection in other units) and the
// projection's own; a lat/long projection offers degree, a non-earth one its unit.
std::vector<int> OfferedUnits(const DigSetupRec& r) {
    // For a projected system in metres this gives degree, then metre; for lat/long, degree alone.
    // ListProc turns the chosen row back into a unit by this same order, so the list must be
    // filled from this function.
    const int own = ProjectionUnit(r);
    std::vector<int> units;
    if (EarthProjection(r.projection) && own != kDigUnitDegree) units.push_back(kDigUnitDegree);
    units.push_back(own);
    return units;
}

void UnitsList(PwlWindow* w, DigSetupRec* r) {
    PwlWindow* list = pwl_ctl_get(w, 9);
    if (!list) return;
    const std::vector<int> units = OfferedUnits(*r);
    // A single offered unit leaves no choice, so the record is made to match it. This is how a
    // change to a non-earth projection ends typing in degrees.
    if (units.size() == 1) {
        r->degrees = units[0] == kDigUnitDegree;
        r->displayUnit = units[0];
    }
    pwl_list_clear(list);
    for (std::size_t i = 0; i < units.size(); ++i) {
        const std::string n = UnitName(units[i]);
        pwl_list_insert(list, -1, n.c_str());
        if (units[i] == r->displayUnit) pwl_list_select(list, static_cast<int>(i), 1);
    }
}

std::int32_t ListProc(PwlWindow* w, PwlEvent* e) {
    auto* r = reinterpret_cast<DigSetupRec*>(pwl_win_get_data(w));
    if (!r) return 1;
    if (e->kind == kPwlEvCreate) {
        DlgCenter(w);
        // The tab stops line up the columns that DlgSetDistanceList separates with tabs.
        DlgSetTabStops(w, 4, kStrDigitizerTabStops);
        char unit[64] = {};
        StrCopyBounded(unit, UnitName(MapWinPaperUnits()).c_str(), sizeof unit);
        DlgSetItemText(w, 14, MessageFill(LoadResString(kStrDigitizerTabletUnits), {unit}).c_str());
        if (PwlWindow* c = pwl_ctl_get(w, 10)) pwl_win_enable(c, EarthProjection(r->projection) ? 1 : 0);
        // With a single button there is nothing to tell apart, so learning is offered from two
        // buttons up.
        if (PwlWindow* c = pwl_ctl_get(w, 11)) pwl_win_enable(c, gDigTablet.buttons > 1 ? 1 : 0);
        // Goes before ListRefresh because it may change displayUnit and degrees, which the
        // headings and rows depend on.
        UnitsList(w, r);
        ListRefresh(w, r, r->points.empty() ? -1 : 0);
        return 1;
    }
    if (e->kind == kPwlEvClose) {
        r->confirmed = false;
        pwl_win_destroy(w);
        return 1;
    }
    if (e->kind != kPwlEvControl) return 1;
    const int id = e->control.id;
    // Read before the switch, since a refresh clears the list and the selection with it.
    const int row = SelectedRow(w);
    switch (id) {
        case 5: {  // Add
            r->point = DigitizerControlPoint{};
            // The suggested name counts on from the list: with three points present the new one
            // gets 4.
            const std::string number = std::to_string(r->points.size() + 1);
            StrCopyBounded(r->point.name,
                           MessageFill(LoadResString(kStrDigitizerPointName), {number.c_str()}).c_str(),
                           sizeof r->point.name);
            r->editing = false;
            // The coordinates are asked for only once a tablet position has been taken, and the
            // point joins the list only if both dialogs are confirmed.
            if (RunTakePoint(r) && RunPoint(r, false)) r->points.push_back(r->point);
            ListRefresh(w, r, static_cast<int>(r->points.size()) - 1);
            break;
        }
        case 4:  // a double click edits
            // With control.a zero this is a plain selection; the refresh sets the edit and remove
            // buttons to suit the row.
            if (!e->control.a) {
                ListRefresh(w, r, row);
                break;
            }
            [[fallthrough]];
        case 7:
            if (row >= 0 && row < static_cast<int>(r->points.size())) {
                // Edits a copy, which replaces the listed point only after OK.
                r->point = r->points[static_cast<std::size_t>(row)];
                r->editing = true;
                if (RunPoint(r, true)) r->points[static_cast<std::size_t>(row)] = r->point;
                ListRefresh(w, r, row);
            }
            break;
        case 6:
            if (row >= 0 && row < static_cast<int>(r->points.size())) {
                r->points.erase(r->points.begin() + row);
                // The same index now names the point that followed the removed one; ListRefresh
                // steps back if the last row went.
                ListRefresh(w, r, row);
            }
            break;
        case 8:
            // An answer of 0 means the first button, the one that discards the points.
            if (AskUser(LoadResString(kStrDiscard), LoadResString(kStrCancel), nullptr,
                        LoadResString(kStrDigitizerClearAsk)) == 0) {
                r->points.clear();
                // Clearing also drops a projection chosen in this run. The units depend on it, so
                // their list is rebuilt before the points are shown.
                r->projection = r->callerSys;
                UnitsList(w, r);
                ListRefresh(w, r, -1);
            }
            break;
        case 9: {  // the units the coordinates are typed in
            PwlWindow* list = pwl_ctl_get(w, 9);
            const std::vector<int> units = OfferedUnits(*r);
            const int chosen = list ? pwl_list_first_selected(list) : -1;
            // Choosing the current unit again does nothing, which saves a needless rebuild.
            if (chosen >= 0 && chosen < static_cast<int>(units.size()) &&
                units[static_cast<std::size_t>(chosen)] != r->displayUnit) {
                r->displayUnit = units[static_cast<std::size_t>(chosen)];
                // Nothing has to be converted here, as each point holds both pairs; the refresh
                // merely shows the other one.
                r->degrees = r->displayUnit == kDigUnitDegree;
                ListRefresh(w, r, row);
            }
            break;
        }
        case 10: {  // the projection; the pair not typed follows it
            // The chooser works on a copy, so cancelling it leaves the projection alone.
            CoordSysRec chosen = r->projection;
            if (ProjChooseForSystem(&chosen, 0, LoadResString(kStrDigitizerSetupTitle))) {
                r->projection = chosen;
                // Runs before UnitsList, which may change degrees. With degrees typed, lon and lat
                // stay and x and y are worked out in the new projection; otherwise x and y stay
                // and lon and lat follow.
                for (DigitizerControlPoint& p : r->points) OtherPair(*r, &p);
                if (PwlWindow* c = pwl_ctl_get(w, 10))
                    pwl_win_enable(c, EarthProjection(r->projection) ? 1 : 0);
                // A display in projection units moves to the new projection's unit. A display in
                // degrees is kept, unless UnitsList finds that degrees are not offered.
                if (r->displayUnit != kDigUnitDegree) r->displayUnit = ProjectionUnit(*r);
                UnitsList(w, r);
                ListRefresh(w, r, row);
            }
            break;
        }
        case 11:
            RunButtons(r);
            break;
        case 15:
            ShowHelpTopic(1, kDigListDialog);
            break;
        case 1:
        case 2:
            r->confirmed = id == 1;
            pwl_win_destroy(w);
            break;
        default:
            break;
    }
    return 1;
}

bool RunList(DigSetupRec* r) {
    const std::string title = LoadResString(kStrDigitizerSetupTitle), name = LoadResString(kStrDigitizerName),
                      residual = LoadResString(kStrDigitizerResidual), add = LoadResString(kStrDigitizerAdd),
                      edit = LoadResString(kStrDigitizerEdit), remove = LoadResString(kStrDigitizerRemove),
                      clear = LoadResString(kStrDigitizerClear),
                      projection = LoadResString(kStrDigitizerProjection),
                      buttons = LoadResString(kStrDigitizerButtons),
                      units = LoadResString(kStrDigitizerUnitsLabel), cancel = LoadResString(kStrCancel);
    // Ids 16, 17 and 18 are fixed labels; the others are used by ListProc and its helpers under
    // the same numbers.
    const PwlControlDef defs[] = {
        DialogDef(kPwlTypeModal, 30, 30, 230, 380, title.c_str(), 0),
        DialogDef(kPwlCtlText, 6, 8, 16, 80, name.c_str(), 16),
        DialogDef(kPwlCtlText, 6, 88, 16, 160, "", 12),
        DialogDef(kPwlCtlText, 6, 168, 16, 240, "", 13),
        DialogDef(kPwlCtlText, 6, 248, 16, 280, residual.c_str(), 17),
        DialogDef(kPwlCtlListBox, 18, 8, 120, 280, "", 4),
        DialogDef(kPwlCtlText, 124, 8, 134, 280, "", 14),
        DialogDef(kPwlCtlPushButton, 18, 288, 32, 344, add.c_str(), 5),
        DialogDef(kPwlCtlPushButton, 36, 288, 50, 344, edit.c_str(), 7),
        DialogDef(kPwlCtlPushButton, 54, 288, 68, 344, remove.c_str(), 6),
        DialogDef(kPwlCtlPushButton, 72, 288, 86, 344, clear.c_str(), 8),
        DialogDef(kPwlCtlText, 142, 8, 152, 80, units.c_str(), 18),
        DialogDef(kPwlCtlListButton, 140, 88, 200, 200, "", 9),
        DialogDef(kPwlCtlPushButton, 140, 208, 154, 280, projection.c_str(), 10),
        DialogDef(kPwlCtlPushButton, 140, 288, 154, 344, buttons.c_str(), 11),
        DialogDef(kPwlCtlPushButton, 172, 8, 186, 58, "OK", 1, kPwlCtlDefault),
        DialogDef(kPwlCtlPushButton, 172, 64, 186, 114, cancel.c_str(), 2),
        DialogDef(kPwlCtlPushButton, 172, 120, 186, 170, "Help", 15),
        PwlControlDef{},
    };
    r->confirmed = false;
    RunNumberedDialog(kDigListDialog, defs, kDlgEventMask, ListProc, reinterpret_cast<PwlAttrValue>(r));
    return r->confirmed;
}

}  // namespace

void DigitizerPointToUnits(const IntPoint* tablet, DPoint* out) {
    if (!tablet || !out) return;
    // Counts become inches first, then the paper unit: 1500 counts at 500 per inch are 3 inches.
    // The fallback keeps the division away from zero.
    const double x = tablet->x / (gDigTablet.perInchX > 0 ? gDigTablet.perInchX : 500);
    const double y = tablet->y / (gDigTablet.perInchY > 0 ? gDigTablet.perInchY : 500);
    UnitsConvert(&out->x, MapWinPaperUnits(), x, kDigInches);
    UnitsConvert(&out->y, MapWinPaperUnits(), y, kDigInches);
}

void DlgSetDistanceList(PwlWindow* list, const DigitizerControlPoint* p, int row, int degrees, int fit,
                        int decimals) {
    if (!list || !p) return;
    std::string text = p->name;
    const int d = degrees ? 6 : 2;
    text +=
        "\t" + DigNumber(degrees ? p->lon : p->x, d) + "\t" + DigNumber(degrees ? p->lat : p->y, d) + "\t";
    if (fit) {
        // The residual is in paper units already.
        text += DigNumber(p->residual, decimals);
    } else {
        text += LoadResString(kStrDigitizerNoFit);
    }
    if (row >= 0 && row < pwl_list_count(list)) pwl_list_delete(list, row);
    pwl_list_insert(list, row, text.c_str());
}

Flag16 DigitizerSetupDialog(const CoordSysRec* coordSys) {
    DigTablet& t = gDigTablet;
    // Starts from defaults, so no timer id, latch or resolution from an earlier run is carried
    // over.
    t = DigTablet{};
    t.buttons = TabletButtonCount();
    std::int32_t resX = 0, resY = 0;
    // These two values are compared with calResolutionX and calResolutionY and later stored there;
    // the counts per inch go with calSizeX and calSizeY. Keep the pairs together when changing
    // either side.
    TabletDimensionsGet(&resX, &resY);
    TabletResolutionGet(&t.perInchX, &t.perInchY);
    double inchesPerCount = 1.0 / (t.perInchX > 0 ? t.perInchX : 500);
    double one = 0;
    UnitsConvert(&one, MapWinPaperUnits(), inchesPerCount, kDigInches);
    // Chooses decimals so that one tablet count still shows. At 500 counts per inch a count is
    // 0.002 inch, and -log10 of that is about 2.7, giving 3 decimals; in millimetres it is 0.0508,
    // giving 1.
    t.decimals = one > 0 ? std::max(0, static_cast<int>(std::lround(-std::log10(one)))) : 3;

    DigSetupRec r;
    if (coordSys)
        r.callerSys = *coordSys;
    else
        CSysDefaultLonLat(&r.callerSys);
    DigitizerState* s = DigitizerStateGet();
    auto same = [](std::int32_t stored, double now) {
        // A stored 0 means no value was recorded and matches whatever the tablet reports. The
        // current value is rounded because the stored one is whole: 499.7 matches 500.
        return stored == 0 || stored == static_cast<std::int32_t>(std::lround(now));
    };
    // Stored points are in tablet counts, which mean another place on the tablet if its size or
    // resolution differs. In that case the dialog starts with an empty list.
    const bool reuse = !s->points.empty() && same(s->calResolutionX, resX) && same(s->calResolutionY, resY) &&
                       same(s->calSizeX, t.perInchX) && same(s->calSizeY, t.perInchY);
    if (reuse) {
        r.degrees = (s->flags & kDigDegrees) != 0;
        r.projection = s->coordSys;
        r.projection.flags &= ~kCSysRegAffine;
        r.button1 = s->clickButton;
        r.button2 = s->doubleButton;
        r.points = s->points;
    } else {
        // Without usable points the caller's system is the start, with degrees typed for an earth
        // system and the system's own unit otherwise.
        r.degrees = EarthProjection(r.callerSys);
        r.projection = r.callerSys;
    }
    // Needs both degrees and the projection settled, so it follows the two branches.
    r.displayUnit = r.degrees ? kDigUnitDegree : ProjectionUnit(r);
    // Up to here the digitizer's state has only been read, so a cancelled dialog returns 0 and
    // changes nothing.
    if (!RunList(&r)) return 0;
    // The calibration in the digitizer's state.
    s->points = r.points;
    CoordSysRec sys = r.projection;
    // Cleared here again, because the projection may have come from the caller's system or the
    // chooser with the flag set.
    sys.flags &= ~kCSysRegAffine;
    s->coordSys = sys;
    s->units = static_cast<std::int16_t>(r.degrees ? kDigUnitDegree : ProjectionUnit(r));
    if (r.degrees)
        s->flags |= kDigDegrees;
    else
        s->flags &= ~kDigDegrees;
    s->clickButton = static_cast<std::int16_t>(r.button1);
    s->doubleButton = static_cast<std::int16_t>(r.button2);
    // Stored beside the points so that the next run can tell whether they were taken on the same
    // tablet settings.
    s->calResolutionX = resX;
    s->calResolutionY = resY;
    s->calSizeX = static_cast<std::int32_t>(std::lround(t.perInchX));
    s->calSizeY = static_cast<std::int32_t>(std::lround(t.perInchY));
    // Calibration takes the whole state, so it comes after the fields are stored, and it is
    // skipped when there are no points to fit.
    if (!s->points.empty()) DigitizerCalibrate(s);
    // Confirming an empty list sets mode 0, and a list with points sets mode 1; the result of that
    // call is what the caller gets.
    return DigitizerModeSet(s->points.empty() ? 0 : 1);
}

Flag16 DigitizerSetupCommand() {
    PwlWindow* front = MapUiFrontWindow();
    // The kind is checked before the window is taken as a map. With no map in front the dialog
    // receives null and starts from the default lon/lat system.
    MapWinRec* map = front && MapUiWindowKind(front) == kWinKindMap ? MapWinFromWindow(front) : nullptr;
    return DigitizerSetupDialog(map ? &map->content->coordSys : nullptr);
}
