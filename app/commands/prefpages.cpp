// The address and window option defaults preference pages.
#include "commands/prefpages.h"

#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "commands/dbmsdlg.h"
#include "commands/dlgvalues.h"
#include "commands/objcmds.h"
#include "commands/projchooser.h"
#include "coordsys/coordsys.h"
#include "coordsys/prjlist.h"
#include "coordsys/sessioncs.h"
#include "coordsys/units.h"
#include "core/basics.h"
#include "core/boxes.h"
#include "core/dates.h"
#include "core/messages.h"
#include "core/strings.h"
#include "dialogs/dlgdef.h"
#include "dialogs/dlgrun.h"
#include "draw/textbox.h"
#include "frame/choicelist.h"
#include "frame/help.h"
#include "frame/notify.h"
#include "frame/startupws.h"
#include "mapwin/mapstatus.h"
#include "pwlwin/src/pwl_ctl.h"
#include "pwlwin/src/pwl_window.h"
#include "raster/rasterbind.h"
#include "remotedb/srvdriver.h"
#include "remotedb/srvsession.h"
#include "res/msgids.h"

namespace {

// Runs five preference pages: system, start-up, map window, address and window defaults. Each
// entry point reads its sections with PrefsGet into a run record and passes that record to
// RunNumberedDialog as the window data. The page procedure changes the bytes of this copy as
// controls are used, OK writes the sections back whole with PrefsSet, and the entry point returns
// the record's ok. The sections are plain bytes addressed by fixed offsets, so a control's id, its
// offset and its line in the dialog table have to be changed together.
constexpr std::uint32_t kPrefPageEvents = 0x48023;
// The Help button's id on all five pages, well above the ids of the other controls.
constexpr int kPrefPageHelp = 99;

// Copies the two bytes out instead of casting the pointer, so the offset needs no alignment. There
// is no bounds check: offset + 2 must lie within the section.
std::int16_t SectionWord(const std::uint8_t* section, int offset) {
    std::int16_t v = 0;
    std::memcpy(&v, section + offset, sizeof v);
    return v;
}

// Changes the run record's copy; the stored preferences stay as they are until the page's
// PrefsSet.
void SetSectionWord(std::uint8_t* section, int offset, std::int16_t v) {
    std::memcpy(section + offset, &v, sizeof v);
}

// ---- The system settings: section 0 ----
constexpr int kSystemDialog = 4110;
// The start-up page also reads and writes section 0 at this size. The last field used here is the
// four-byte value at 3800, which ends at 3804.
constexpr int kSystemSectionSize = 3808;
// kSysNoWindow and kSysWindow must stay neighbours in this order, since DlgCheckRadio is given
// them as the first and last of a group.
enum : int {
    kSysUnits = 8,
    kSysMeasured = 11,
    kSysWidth = 12,
    kSysWidthUnit = 13,
    kSysHeight = 14,
    kSysHeightUnit = 15,
    kSysUndoRows = 16,
    kSysNoWindow = 20,
    kSysWindow = 21,
    kSysWindowYear = 22,
    kSysWindowLow = 23,
    kSysWindowHigh = 24,
    kSysUndoBytes = 25,
    kSysExportCode = 26,
};
// The check boxes and their words; 18 also sets the word at 102.
constexpr int kSysChecks[][2] = {{9, 26}, {10, 28}, {kSysMeasured, 24}, {17, 98}, {18, 100}};

// The state of one run of the system page. shownUnit governs what the size boxes display, while
// the sizes in the section stay in inches. ok is set by the OK button from the result of PrefsSet.
struct SystemRun {
    std::vector<std::uint8_t> section;
    std::int16_t shownUnit = kUnitInch;
    Flag16 ok = 0;
};

double SectionDouble(const std::uint8_t* section, int offset) {
    double v = 0;
    std::memcpy(&v, section + offset, sizeof v);
    return v;
}

void SetSectionDouble(std::uint8_t* section, int offset, double v) {
    std::memcpy(section + offset, &v, sizeof v);
}

std::int32_t SectionLong(const std::uint8_t* section, int offset) {
    std::int32_t v = 0;
    std::memcpy(&v, section + offset, sizeof v);
    return v;
}

// The screen sizes in the shown unit; empty while the measured size is off.
void SystemShowSizes(PwlWindow* w, const SystemRun* r) {
    const std::uint8_t* s = r->section.data();
    // A unit code without a name gives null, which is shown as an empty label.
    const char* name = UnitLongName(r->shownUnit);
    DlgSetItemText(w, kSysWidthUnit, name ? name : "");
    DlgSetItemText(w, kSysHeightUnit, name ? name : "");
    // The word at 24 is the "use this screen size" box. While it is 0 the size boxes are emptied,
    // but the stored sizes are kept and come back when the box is ticked again.
    if (!SectionWord(s, 24)) {
        DlgSetItemText(w, kSysWidth, "");
        DlgSetItemText(w, kSysHeight, "");
        return;
    }
    // The width is stored at 16 and the height at 8, the reverse of the order on the page. With
    // centimetres shown, a stored width of 10 inches appears as 25.4.
    for (const auto& [id, offset] : {std::pair{kSysWidth, 16}, std::pair{kSysHeight, 8}}) {
        double shown = 0;
        UnitsConvert(&shown, r->shownUnit, SectionDouble(s, offset), kUnitInch);
        DlgSetDouble(w, id, shown);
    }
}

// A size typed: its absolute value in inches, and the measured size in use.
void SystemTypedSize(PwlWindow* w, SystemRun* r, int id) {
    double typed = 0;
    // Text that is no number counts as 0, and SystemRead later takes a 0 size as no measured size.
    if (!DlgTextToDouble(DlgControlText(w, id).c_str(), &typed)) typed = 0;
    double inches = 0;
    UnitsConvert(&inches, kUnitInch, std::fabs(typed), r->shownUnit);
    SetSectionDouble(r->section.data(), id == kSysWidth ? 16 : 8, inches);
    SetSectionWord(r->section.data(), 24, 1);
    // Ticks the box alone: a call to SystemShowSizes here would rewrite the text the user is still
    // typing.
    DlgSetChecked(w, kSysMeasured, true);
}

// Gives the last two digits of a number from 0 up, with a leading zero: 7 gives "07", and 30 gives
// "30". A negative number does not come out as digits.
std::string TwoDigits(int n) {
    const char digits[3] = {static_cast<char>('0' + n / 10 % 10), static_cast<char>('0' + n % 10), 0};
    return digits;
}

// The two lines that say how two-digit years are read; 0 for no valid window.
Flag16 SystemDescribeWindow(PwlWindow* w, std::int16_t year) {
    if (!DateWindowIsValid(year)) return 0;
    // The window year is the first of the high part, and the year before it ends the low part: 30
    // gives "29" for the low line and "30" for the high one.
    const std::string low = TwoDigits(year - 1), high = TwoDigits(year);
    // For year 0 there is no low part and year - 1 would be -1, so the line is left blank. The
    // filled message is a temporary that lives until this call returns, long enough for its
    // c_str().
    DlgSetItemText(
        w, kSysWindowLow,
        year == 0 ? "" : MessageFill(LoadResString(kStrYearWindowLow), {low.c_str(), low.c_str()}).c_str());
    DlgSetItemText(w, kSysWindowHigh,
                   MessageFill(LoadResString(kStrYearWindowHigh), {high.c_str(), high.c_str()}).c_str());
    return 1;
}

// Sets the radio pair, the year box and the two explaining lines from the word at 1174. A word
// that is no valid window, such as the -1 written for "as written", means the window is off.
void SystemShowWindow(PwlWindow* w, const SystemRun* r) {
    const std::int16_t year = SectionWord(r->section.data(), 1174);
    const bool on = DateWindowIsValid(year) != 0;
    DlgCheckRadio(w, on ? kSysWindow : kSysNoWindow, kSysNoWindow, kSysWindow);
    for (int id : {kSysWindowYear, kSysWindowLow, kSysWindowHigh}) DlgEnableControl(w, id, on);
    if (on) {
        DlgSetInt(w, kSysWindowYear, year);
        SystemDescribeWindow(w, year);
    } else {
        DlgSetItemText(w, kSysWindowYear, "");
        DlgSetItemText(w, kSysWindowLow, LoadResString(kStrYearWindowNoneFirst));
        DlgSetItemText(w, kSysWindowHigh, LoadResString(kStrYearWindowNoneSecond));
    }
}

// A year typed: in force at once when it can be described; anything else but
// an empty box (a number being typed anew) brings the stored year back.
void SystemTypedWindow(PwlWindow* w, SystemRun* r) {
    const std::int16_t stored = SectionWord(r->section.data(), 1174);
    // With the window off there is no stored year to return to, so the box's events are ignored.
    if (!DateWindowIsValid(stored)) return;
    const std::string text = DlgControlText(w, kSysWindowYear);
    if (text.empty()) return;
    std::int32_t typed = -1;
    const char* end = StrToLong(text.c_str(), &typed);
    // The number must reach the end of the text and lie in 0 to 99: "45" is taken, while "4x" and
    // "100" go on to the restoring lines below.
    if (end && *end == '\0' && typed >= 0 && typed <= 99 &&
        SystemDescribeWindow(w, static_cast<std::int16_t>(typed))) {
        SetSectionWord(r->section.data(), 1174, static_cast<std::int16_t>(typed));
        DateWindowSet(static_cast<std::int16_t>(typed));
        return;
    }
    // The stored year goes back in first and is selected whole, the end position 32767 lying far
    // past two digits, so the user can type over it after the warning.
    DlgSetInt(w, kSysWindowYear, stored);
    if (PwlWindow* box = pwl_ctl_get(w, kSysWindowYear)) pwl_ctl_set_text_sel(box, 0, 32767);
    ShowWarningBox(MessageFill(LoadResString(kMsgIntegerOutOfRange), {"0", "99"}).c_str());
}

// Checks the page on OK and moves the typed numbers into the section. On false the dialog stays
// open; the three numbers are written at the end, after the last check, so a refused page leaves
// them unchanged.
bool SystemRead(PwlWindow* w, SystemRun* r) {
    std::uint8_t* s = r->section.data();
    // A measured size needs both sides. With a width of 12 and a height of 0, both are cleared and
    // the box's word is switched off.
    if (SectionDouble(s, 16) == 0 || SectionDouble(s, 8) == 0) {
        SetSectionWord(s, 24, 0);
        SetSectionDouble(s, 16, 0);
        SetSectionDouble(s, 8, 0);
    }
    int rows = 0, year = 0;
    std::int32_t bytes = 0, code = 0;
    if (!DlgGetIntInRange(w, kSysUndoRows, &rows, 0, 800)) return false;
    if (!DlgGetIntChecked(w, kSysUndoBytes, &bytes, 102400, 10000000)) return false;
    if (!DlgGetIntChecked(w, kSysExportCode, &code, 1, 1200)) return false;
    // The year is read when the window is on; otherwise its box is empty and disabled and has no
    // number to check.
    if (DateWindowIsValid(SectionWord(s, 1174))) {
        if (!DlgGetIntInRange(w, kSysWindowYear, &year, 0, 99)) return false;
        SetSectionWord(s, 1174, static_cast<std::int16_t>(year));
        DateWindowSet(static_cast<std::int16_t>(year));
    }
    // The row limit is at most 800 and fits a word. The byte limit, up to 10000000, does not, so
    // it takes four bytes at 3796.
    SetSectionWord(s, 66, static_cast<std::int16_t>(rows));
    std::memcpy(s + 3796, &bytes, sizeof bytes);
    std::memcpy(s + 3800, &code, sizeof code);
    return true;
}

// Loads the controls on creation, then changes the section copy with each control event. Nothing
// is stored before OK; Cancel and closing destroy the window with ok still 0.
std::int32_t SystemPageProc(PwlWindow* w, PwlEvent* e) {
    auto* r = reinterpret_cast<SystemRun*>(pwl_win_get_data(w));
    if (!r) return 1;
    std::uint8_t* s = r->section.data();
    if (e->kind == kPwlEvCreate) {
        const std::int16_t colour = SectionWord(s, 0);
        // The stored values 0 to 2 are the radios 4 to 6, so 2 checks control 6. A value outside
        // that range shows the first radio.
        DlgCheckRadio(w, 4 + (colour >= 0 && colour <= 2 ? colour : 0), 4, 6);
        DlgFillUnitList(w, kSysUnits, 0, r->shownUnit);
        for (const auto& c : kSysChecks) DlgSetChecked(w, c[0], SectionWord(s, c[1]) != 0);
        SystemShowSizes(w, r);
        DlgSetInt(w, kSysUndoRows, SectionWord(s, 66));
        DlgSetInt(w, kSysUndoBytes, SectionLong(s, 3796));
        DlgSetInt(w, kSysExportCode, SectionLong(s, 3800));
        SystemShowWindow(w, r);
        return 1;
    }
    if (e->kind == kPwlEvClose) {
        pwl_win_destroy(w);
        return 1;
    }
    if (e->kind != kPwlEvControl) return 1;
    const int id = e->control.id;
    if (id >= 4 && id <= 6) {
        SetSectionWord(s, 0, static_cast<std::int16_t>(id - 4));
        DlgCheckRadio(w, id, 4, 6);
    }
    for (const auto& c : kSysChecks) {
        if (c[0] != id) continue;
        // The stored word, not the box, decides the new state, and the box is then set to match
        // it.
        const std::int16_t on = SectionWord(s, c[1]) ? 0 : 1;
        SetSectionWord(s, c[1], on);
        if (id == 18) SetSectionWord(s, 102, on);
        DlgSetChecked(w, id, on != 0);
        if (id == kSysMeasured) SystemShowSizes(w, r);
    }
    switch (id) {
        case kSysUnits:
            r->shownUnit = DlgGetListUnit(w, kSysUnits, 0, r->shownUnit);
            // A new unit changes the display and the word at 30; the sizes in inches are left
            // alone and converted again.
            SetSectionWord(s, 30, r->shownUnit);
            SystemShowSizes(w, r);
            break;
        case kSysWidth:
        case kSysHeight:
            SystemTypedSize(w, r, id);
            break;
        case kSysWindowYear:
            SystemTypedWindow(w, r);
            break;
        case kSysNoWindow:
            // -1 is the stored form of "no window", the value DateWindowIsValid turns down in
            // SystemShowWindow.
            SetSectionWord(s, 1174, -1);
            DateWindowSet(-1);
            SystemShowWindow(w, r);
            break;
        case kSysWindow:
            // Choosing the window when none is set starts it at 30. A click while one is in use
            // keeps its year.
            if (!DateWindowIsValid(SectionWord(s, 1174))) {
                SetSectionWord(s, 1174, 30);
                DateWindowSet(30);
            }
            SystemShowWindow(w, r);
            break;
        case 1:
            // A refused value leaves the switch with the dialog still open, so the user can
            // correct it.
            if (!SystemRead(w, r)) break;
            // The result is noted before the window goes. The record outlives the window:
            // SystemPrefsDialog reads ok from it and then deletes it.
            r->ok = PrefsSet(s, 0, 0, kSystemSectionSize);
            pwl_win_destroy(w);
            break;
        case 2:
            pwl_win_destroy(w);
            break;
        case kPrefPageHelp:
            ShowHelpTopic(1, kSystemDialog);
            break;
        default:
            break;
    }
    return 1;
}

// ---- The start-up settings: sections 0, 1 and 14 ----
constexpr int kStartupDialog = 4120;
constexpr int kStartupFlags = 6;       // section 0: bit 0 save at exit, bit 4 ask first
constexpr int kStartupReopenWord = 2;  // section 1: open the session again at start
// These three ids must stay consecutive, because StartupPageProc sends the whole range to
// StartupToggle.
enum : int { kStartSave = 7, kStartAsk = 8, kStartReopen = 9 };
// The plain check boxes: control, section, offset.
constexpr int kStartupChecks[][3] = {{11, 0, 1172}, {12, 14, 262}, {13, 14, 264}};

// The server connection opened at start (section 1): its label, driver and
// connect text, the last with its secret items taken out.
constexpr int kStartupConnLabel = 4, kStartupConnLabelSize = 129;
// The three connection fields lie end to end: 4 + 129 = 133, 133 + 32 = 165, and 165 + 1025 =
// 1190, inside the 1192 bytes read for section 1. A change of one size moves the fields after it.
constexpr int kStartupConnDriver = 133, kStartupConnDriverSize = 32;
constexpr int kStartupConnText = 165, kStartupConnTextSize = 1025;
enum : int { kStartConnLabel = 14, kStartConnChoose = 15, kStartConnClear = 16 };

// The state of one run of the start-up page. While servers is false, the connection controls are
// hidden and the connection fields go back to the store as they were read.
struct StartupRun {
    std::vector<std::uint8_t> sections[3];  // 0, 1 and 14
    bool servers = false;
    Flag16 ok = 0;
};

// Maps a section number to its place in the array: 0 and 1 to themselves, any other number to the
// third. Callers pass 0, 1 or 14.
std::uint8_t* StartupSection(StartupRun* r, int section) {
    return r->sections[section == 0 ? 0 : section == 1 ? 1 : 2].data();
}

// Sets the controls from the section copies. The page procedure calls it after a control event
// too, so the links between the boxes need handling in the data alone.
void StartupShow(PwlWindow* w, StartupRun* r) {
    const std::int16_t flags = SectionWord(StartupSection(r, 0), kStartupFlags);
    const bool reopen = SectionWord(StartupSection(r, 1), kStartupReopenWord) != 0;
    DlgSetChecked(w, kStartSave, (flags & 1) != 0);
    // While the session reopens by itself, asking is shown unticked and disabled, yet its bit is
    // left in the flags.
    DlgSetChecked(w, kStartAsk, !reopen && (flags & 0x10) != 0);
    DlgEnableControl(w, kStartAsk, !reopen);
    DlgSetChecked(w, kStartReopen, reopen);
    for (const auto& c : kStartupChecks)
        DlgSetChecked(w, c[0], SectionWord(StartupSection(r, c[1]), c[2]) != 0);
    if (r->servers) {
        const char* label = reinterpret_cast<const char*>(StartupSection(r, 1) + kStartupConnLabel);
        // The length is bounded, so a label field without a terminating zero is not read past its
        // end.
        const std::string shown(label, strnlen(label, kStartupConnLabelSize - 1));
        DlgSetItemText(w, kStartConnLabel, shown.empty() ? LoadResString(kStrStatusNone) : shown.c_str());
        // The label stands for the whole connection: an empty one shows the "none" text and leaves
        // nothing to clear.
        DlgEnableControl(w, kStartConnClear, !shown.empty());
    }
}

void StartupSetText(std::uint8_t* section, int offset, int size, const char* text) {
    char* at = reinterpret_cast<char*>(section + offset);
    // The whole field is zeroed first, so a shorter text leaves no tail of the longer one before
    // it in the stored bytes.
    std::memset(at, 0, static_cast<std::size_t>(size));
    StrCopyBounded(at, text, static_cast<std::size_t>(size));
}

// A picked connection is stored by its label (without the number after the
// last ':'), its driver and its connect text without password items.
void StartupChooseConnection(StartupRun* r) {
    SrvConnection* c = SrvPickConnectionDialog();
    // Nothing picked: the connection stored before stays.
    if (!c) return;
    std::string label = SrvConnLabel(c);
    // A label "Sales:2" is stored as "Sales", and "a:b:2" as "a:b", since the search runs from the
    // end. Without a colon the label is kept whole.
    const std::size_t colon = label.rfind(':');
    if (colon != std::string::npos) label.resize(colon);
    // The connect text is stripped in a copy, because the live connection's own string must keep
    // its items. The copy is as long as the source array, so nothing is cut.
    std::vector<char> connect(sizeof c->connectString);
    StrCopyBounded(connect.data(), c->connectString, connect.size());
    ConnectStringStripSecrets(connect.data());
    std::uint8_t* s1 = StartupSection(r, 1);
    StartupSetText(s1, kStartupConnLabel, kStartupConnLabelSize, label.c_str());
    StartupSetText(s1, kStartupConnDriver, kStartupConnDriverSize, c->driverName);
    StartupSetText(s1, kStartupConnText, kStartupConnTextSize, connect.data());
    std::fill(connect.begin(), connect.end(), '\0');
}

// The three start-up boxes hang together: no asking while the session opens
// again by itself, and neither without the session being written.
void StartupToggle(StartupRun* r, int id) {
    std::uint8_t* s0 = StartupSection(r, 0);
    std::uint8_t* s1 = StartupSection(r, 1);
    std::int16_t flags = SectionWord(s0, kStartupFlags);
    // The state before the click; the branches below test it as the old value, even after the word
    // has been changed.
    const bool reopen = SectionWord(s1, kStartupReopenWord) != 0;
    if (id == kStartSave) {
        flags = static_cast<std::int16_t>(flags ^ 1);
        // Without a saved session there is nothing to open again, so reopening is switched off
        // along with saving.
        if (!(flags & 1)) SetSectionWord(s1, kStartupReopenWord, 0);
    } else if (id == kStartAsk) {
        flags = static_cast<std::int16_t>(flags ^ 0x10);
        // Asking implies saving: from flags 0, a click gives 0x10 and then 0x11.
        if (flags & 0x10) flags = static_cast<std::int16_t>(flags | 1);
    } else if (id == kStartReopen) {
        SetSectionWord(s1, kStartupReopenWord, reopen ? 0 : 1);
        // Switching reopening on also sets the save bit. Switching it off while saving turns
        // asking on: starting from flags 0, one click gives flags 1 and the next gives 0x11.
        if (!reopen)
            flags = static_cast<std::int16_t>(flags | 1);
        else if ((flags & 1) && !(flags & 0x10))
            flags = static_cast<std::int16_t>(flags | 0x10);
    }
    SetSectionWord(s0, kStartupFlags, flags);
}

// Applies a control event to the section copies and then redraws the page from them. OK and Cancel
// return before the redraw, as they destroy the window.
std::int32_t StartupPageProc(PwlWindow* w, PwlEvent* e) {
    auto* r = reinterpret_cast<StartupRun*>(pwl_win_get_data(w));
    if (!r) return 1;
    if (e->kind == kPwlEvCreate) {
        StartupShow(w, r);
        return 1;
    }
    if (e->kind == kPwlEvClose) {
        pwl_win_destroy(w);
        return 1;
    }
    if (e->kind != kPwlEvControl) return 1;
    const int id = e->control.id;
    if (id >= kStartSave && id <= kStartReopen) StartupToggle(r, id);
    // Both connection buttons are tied to the servers flag, which also decides whether they are
    // visible.
    if (id == kStartConnChoose && r->servers) StartupChooseConnection(r);
    if (id == kStartConnClear && r->servers) {
        std::uint8_t* s1 = StartupSection(r, 1);
        // All three fields are blanked together, so no driver or connect text stays behind without
        // its label.
        StartupSetText(s1, kStartupConnLabel, kStartupConnLabelSize, "");
        StartupSetText(s1, kStartupConnDriver, kStartupConnDriverSize, "");
        StartupSetText(s1, kStartupConnText, kStartupConnTextSize, "");
    }
    for (const auto& c : kStartupChecks) {
        if (c[0] != id) continue;
        std::uint8_t* s = StartupSection(r, c[1]);
        SetSectionWord(s, c[2], SectionWord(s, c[2]) ? 0 : 1);
    }
    if (id == 1) {
        // The sections are written in the order 0, 1, 14, and the chain stops at the first
        // failure: ok is then 0, though earlier sections may be stored already. The page closes
        // either way.
        r->ok = PrefsSet(r->sections[0].data(), 0, 0, kSystemSectionSize) &&
                PrefsSet(r->sections[1].data(), 1, 0, static_cast<int>(r->sections[1].size())) &&
                PrefsSet(r->sections[2].data(), 14, 0, static_cast<int>(r->sections[2].size()));
        pwl_win_destroy(w);
        return 1;
    }
    if (id == 2) {
        pwl_win_destroy(w);
        return 1;
    }
    if (id == kPrefPageHelp) ShowHelpTopic(1, kStartupDialog);
    // The connection chooser or the help call may have run in between, so the window is checked
    // before its controls are touched.
    if (pwl_win_is_valid(w)) StartupShow(w, r);
    return 1;
}

// ---- The map window defaults: section 4 ----
constexpr int kMapPrefsDialog = 4130;
// This section holds the page's words, the grid handler's name and the two projection clauses at
// 450 and 750.
constexpr int kMapPrefsSection = 4;
constexpr int kMapPrefsSize = 1056;
// The size of one clause field. The clauses fill 450 to 749 and 750 to 1049, and the word at 1050
// follows directly, so a longer clause would run into its neighbour.
constexpr int kMapPrefsClauseSize = 300;
enum : int { kMapSnap = 13, kMapTableProjection = 6, kMapSessionProjection = 7, kMapGridHandler = 27 };
// The handler name takes the 255 bytes from 59 to 313; the clipping word starts at 314.
constexpr int kMapHandlerOffset = 59, kMapHandlerSize = 255;
// Radio groups: first and last control, the word they set (0, 1, 2 in order).
constexpr int kMapRadios[][3] = {{4, 5, 0}, {9, 10, 18}, {24, 25, 54}, {35, 37, 56}, {28, 30, 314}};
// Pairs of a check box's id and the offset of its word in section 4, used both for showing the
// boxes and for toggling them.
constexpr int kMapChecks[][2] = {{14, 22},  {15, 44},  {16, 46},  {17, 48},  {18, 50},   {22, 52},
                                 {31, 316}, {32, 318}, {33, 320}, {38, 338}, {39, 1050}, {40, 1052}};

// The state of one run of the map page. handlers stays empty when the grid engine gives no list,
// and a picked description then matches nothing.
struct MapPrefsRun {
    std::vector<std::uint8_t> section;
    // The grid engine's file handlers, listed by description; the stored
    // name is the chosen one's.
    std::vector<OvGridHandlerInfo> handlers;
    Flag16 ok = 0;
};

// Reads the name with a bounded length, as a name that fills the field has no terminating zero.
std::string MapPrefsHandlerName(const MapPrefsRun& r) {
    const char* at = reinterpret_cast<const char*>(r.section.data() + kMapHandlerOffset);
    return std::string(at, strnlen(at, kMapHandlerSize));
}

// The list of the grid engine's handlers, the stored one selected.
bool MapPrefsFillHandlers(PwlWindow* w, MapPrefsRun* r) {
    PwlWindow* list = pwl_ctl_get(w, kMapGridHandler);
    std::int32_t count = 0;
    // Without a list control or any handler, the list is left as it is and the stored name is not
    // touched.
    if (!list || !GridEngineReadHeader(1, &count) || count <= 0) return false;
    r->handlers.assign(static_cast<std::size_t>(count), OvGridHandlerInfo{});
    if (!GridEngineReadInfo(1, r->handlers.data(), count)) {
        // Drops the records of a failed read, so MapPrefsHandlerPicked cannot match half-filled
        // ones.
        r->handlers.clear();
        return false;
    }
    const std::string stored = MapPrefsHandlerName(*r);
    int selected = -1;
    for (std::size_t i = 0; i < r->handlers.size(); ++i) {
        OvGridHandlerInfo& h = r->handlers[i];
        // Both texts are closed by force before they are compared or shown, so neither is read
        // beyond its array.
        h.name[sizeof h.name - 1] = h.description[sizeof h.description - 1] = '\0';
        pwl_list_insert(list, -1, h.description);
        // The first handler whose name matches, whatever the letter case, is selected. The rows
        // are added in the order of the vector, so its index serves as the row number below.
        if (selected < 0 && StrEqualNoCase(h.name, stored.c_str())) selected = static_cast<int>(i);
    }
    if (selected < 0) {
        // A stored name the engine lacks (or none yet): the list shows the
        // engine's default, and OK keeps what the list shows.
        char fallback[kGridHandlerNameSize] = "";
        GridEngineDefaultWriteHandler(1, fallback);
        fallback[sizeof fallback - 1] = '\0';
        // Row 0 is the last resort, in case the engine's default is not in its list either. The
        // count was checked above, so row 0 exists.
        selected = 0;
        for (std::size_t i = 0; i < r->handlers.size(); ++i)
            if (StrEqualNoCase(r->handlers[i].name, fallback)) selected = static_cast<int>(i);
        const OvGridHandlerInfo& h = r->handlers[static_cast<std::size_t>(selected)];
        std::memset(r->section.data() + kMapHandlerOffset, 0, kMapHandlerSize);
        // At most 254 bytes are copied into the field just zeroed, which leaves a terminating
        // zero. The change is in the copy and is stored on OK.
        std::memcpy(r->section.data() + kMapHandlerOffset, h.name, strnlen(h.name, kMapHandlerSize - 1));
    }
    pwl_list_select(list, selected, 1);
    return true;
}

// A picked description names the handler stored.
void MapPrefsHandlerPicked(PwlWindow* w, MapPrefsRun* r) {
    PwlWindow* list = pwl_ctl_get(w, kMapGridHandler);
    // The buffer has the size of the description field, so a picked text is not cut and can be
    // compared whole.
    char picked[sizeof(OvGridHandlerInfo::description)] = "";
    if (!list || !pwl_list_get_selected_text(list, picked, sizeof picked)) return;
    // The list gives back a description while the section keeps a name, hence this search. Of two
    // handlers with the same description the first is taken; without a match the stored name
    // stays.
    for (const OvGridHandlerInfo& h : r->handlers)
        if (std::strcmp(h.description, picked) == 0) {
            std::memset(r->section.data() + kMapHandlerOffset, 0, kMapHandlerSize);
            std::memcpy(r->section.data() + kMapHandlerOffset, h.name, strnlen(h.name, kMapHandlerSize - 1));
            return;
        }
}

// Sets the radio groups and check boxes from the section. The snap distance is left out, since
// this also runs after control events and would overwrite a number being typed.
void MapPrefsShow(PwlWindow* w, const MapPrefsRun* r) {
    const std::uint8_t* s = r->section.data();
    for (const auto& g : kMapRadios) {
        // The stored value counts from the group's first control: in the group 35 to 37, 2 checks
        // control 37. A value out of range, such as 3, shows the first one.
        const int v = SectionWord(s, g[2]);
        DlgCheckRadio(w, g[0] + (v >= 0 && v <= g[1] - g[0] ? v : 0), g[0], g[1]);
    }
    for (const auto& c : kMapChecks) DlgSetChecked(w, c[0], SectionWord(s, c[1]) != 0);
}

// A projection button: the clause at `offset` through the chooser, written
// back when the user confirmed a change.
void MapPrefsChooseProjection(MapPrefsRun* r, int offset) {
    // One byte more than the field, zeroed, so a clause that fills all 300 bytes still ends in a
    // zero.
    char clause[kMapPrefsClauseSize + 1] = {};
    std::memcpy(clause, r->section.data() + offset, kMapPrefsClauseSize);
    CoordSysRec rec{};
    // A clause that cannot be read, for example one that was never set, makes the chooser start
    // from the default longitude/latitude system.
    if (!ClauseToCoordSys(&rec, clause, 1)) CSysDefaultLonLat(&rec);
    Flag16 changed = 0;
    if (!ChooseCoordSys(&rec, 1, &changed) || !changed) return;
    char text[kMapPrefsClauseSize + 1] = {};
    // If the chosen system cannot be written as a clause, the field keeps its old one; it is not
    // cleared until the new text exists.
    if (!CoordSysToClause(&rec, text, sizeof text, 1)) return;
    // Zeroing the rest of the field also matters to OK, which compares all 300 bytes to see
    // whether the projection has changed.
    std::memset(r->section.data() + offset, 0, kMapPrefsClauseSize);
    std::memcpy(r->section.data() + offset, text, std::strlen(text));
}

// Handles the map page in the same way as the start-up page: an event changes the section copy,
// then MapPrefsShow redraws from it. The snap distance is the exception, shown on creation and
// read on OK.
std::int32_t MapPrefsPageProc(PwlWindow* w, PwlEvent* e) {
    auto* r = reinterpret_cast<MapPrefsRun*>(pwl_win_get_data(w));
    if (!r) return 1;
    std::uint8_t* s = r->section.data();
    if (e->kind == kPwlEvCreate) {
        MapPrefsShow(w, r);
        // The snap box is filled here once, so the later redraws leave the typed text alone.
        DlgSetInt(w, kMapSnap, SectionWord(s, 20));
        MapPrefsFillHandlers(w, r);
        return 1;
    }
    if (e->kind == kPwlEvClose) {
        pwl_win_destroy(w);
        return 1;
    }
    if (e->kind != kPwlEvControl) return 1;
    const int id = e->control.id;
    // The control's distance from the first of its group is the stored value: 28, 29 and 30 give
    // 0, 1 and 2.
    for (const auto& g : kMapRadios)
        if (id >= g[0] && id <= g[1]) SetSectionWord(s, g[2], static_cast<std::int16_t>(id - g[0]));
    for (const auto& c : kMapChecks)
        if (c[0] == id) SetSectionWord(s, c[1], SectionWord(s, c[1]) ? 0 : 1);
    if (id == kMapGridHandler) MapPrefsHandlerPicked(w, r);
    if (id == kMapTableProjection) MapPrefsChooseProjection(r, 450);
    if (id == kMapSessionProjection) MapPrefsChooseProjection(r, 750);
    if (id == 1) {
        int snap = 0;
        // A snap distance outside 0 to 50 keeps the page open, before anything is stored or the
        // session's projection is changed.
        if (!DlgGetIntInRange(w, kMapSnap, &snap, 0, 50)) return 1;
        SetSectionWord(s, 20, static_cast<std::int16_t>(snap));
        // A changed session projection is the one new statements use at once.
        char before[kMapPrefsClauseSize] = {};
        // The old clause has to be read before PrefsSet below replaces it, otherwise there would
        // be nothing to compare with.
        PrefsGet(before, kMapPrefsSection, 750, kMapPrefsClauseSize);
        if (std::memcmp(before, s + 750, kMapPrefsClauseSize) != 0) {
            char clause[kMapPrefsClauseSize + 1] = {};
            std::memcpy(clause, s + 750, kMapPrefsClauseSize);
            CoordSysRec rec{};
            std::uint8_t index = 0;
            // The parsed system is entered in the coordinate system table, and its index becomes
            // the current one. If either step fails the current system stays, but the page is
            // still stored.
            if (ClauseToCoordSys(&rec, clause, 1) && CoordSysTableIntern(&rec, &index))
                SetCurrentCoordSysIndex(index);
        }
        r->ok = PrefsSet(s, kMapPrefsSection, 0, kMapPrefsSize);
        pwl_win_destroy(w);
        return 1;
    }
    if (id == 2) {
        pwl_win_destroy(w);
        return 1;
    }
    if (id == kPrefPageHelp) ShowHelpTopic(1, kMapPrefsDialog);
    if (pwl_win_is_valid(w)) MapPrefsShow(w, r);
    return 1;
}

// ---- The address number order: section 6, its first word ----
constexpr int kAddressDialog = 4140;
constexpr int kAddressSection = 6;
constexpr int kAddressSectionSize = 16;

// The state of one run of the address page. It is small and of fixed size, so AddressPrefsDialog
// keeps it on its stack.
struct AddressRun {
    std::uint8_t section[kAddressSectionSize] = {};
    Flag16 ok = 0;
};

std::int32_t AddressPageProc(PwlWindow* w, PwlEvent* e) {
    auto* r = reinterpret_cast<AddressRun*>(pwl_win_get_data(w));
    if (!r) return 1;
    if (e->kind == kPwlEvCreate) {
        // The first word is 0 for a number before the street name; any other value shows the
        // second radio.
        DlgCheckRadio(w, SectionWord(r->section, 0) ? 5 : 4, 4, 5);
    } else if (e->kind == kPwlEvClose) {
        pwl_win_destroy(w);
    } else if (e->kind == kPwlEvControl) {
        const int id = e->control.id;
        if (id == 4 || id == 5) {
            // Control 4 stores 0 and control 5 stores 1, which matches the test made on creation.
            SetSectionWord(r->section, 0, static_cast<std::int16_t>(id - 4));
            DlgCheckRadio(w, id, 4, 5);
        } else if (id == 1) {
            r->ok = PrefsSet(r->section, kAddressSection, 0, kAddressSectionSize);
            pwl_win_destroy(w);
        } else if (id == 2) {
            pwl_win_destroy(w);
        } else if (id == kPrefPageHelp) {
            ShowHelpTopic(1, kAddressDialog);
        }
    }
    return 1;
}

// ---- The window option defaults: section 13, sixteen words ----
constexpr int kWinDefaultsDialog = 4170;
constexpr int kWinDefaultsSection = 13;
constexpr int kWinDefaultsSize = 34;
// The notice WindowDefaultsPrefsDialog broadcasts after a successful save in which a copy option
// was touched.
constexpr std::int32_t kNotifyWinDefaults = 40;

// The state of one run of the window defaults page. The choice lists are set up on creation and
// freed on the destroy event, then once more after the dialog, so ChoiceListFree has to accept a
// list that is already freed or was never set up.
struct WinDefaultsRun {
    std::uint8_t section[kWinDefaultsSize] = {};
    ChoiceList lists[3];
    bool changed = false;  // the copy options, which open windows take at once
    Flag16 ok = 0;
};

// The check boxes and the word each shows.
struct WinDefaultsCheck {
    int id, offset;
};
constexpr WinDefaultsCheck kWinDefaultsChecks[] = {{4, 0},   {8, 6},   {9, 10},  {10, 26}, {11, 12},
                                                   {13, 16}, {14, 20}, {15, 28}, {16, 22}, {18, 30}};
// The choice lists and their words.
constexpr int kWinDefaultsLists[3][2] = {{5, 2}, {12, 14}, {17, 24}};

// Shows the check boxes and the printing radios. The choice lists are filled on creation and keep
// track of their own choice, so they are not redrawn here.
void WinDefaultsShow(PwlWindow* w, const WinDefaultsRun* r) {
    for (const WinDefaultsCheck& c : kWinDefaultsChecks)
        if (PwlWindow* box = pwl_ctl_get(w, c.id))
            pwl_ctl_set_checked(box, SectionWord(r->section, c.offset) ? 1 : 0);
    // This pair stores 1 and 2, not 0 and 1: 2 is control 7, and any other value, an unset 0
    // included, shows control 6.
    DlgCheckRadio(w, SectionWord(r->section, 4) == 2 ? 7 : 6, 6, 7);
}

std::int32_t WinDefaultsPageProc(PwlWindow* w, PwlEvent* e) {
    auto* r = reinterpret_cast<WinDefaultsRun*>(pwl_win_get_data(w));
    if (!r) return 1;
    if (e->kind == kPwlEvCreate) {
        for (int i = 0; i < 3; ++i) {
            ChoiceListInit(&r->lists[i], w, kWinDefaultsLists[i][0]);
            // Each list starts at the value stored in its word: controls 5, 12 and 17 use the
            // words at 2, 14 and 24.
            ChoiceListFill(&r->lists[i], SectionWord(r->section, kWinDefaultsLists[i][1]));
        }
        WinDefaultsShow(w, r);
        return 1;
    }
    if (e->kind == kPwlEvDestroy) {
        // The lists are freed while the window is being destroyed, whichever way it was closed.
        for (ChoiceList& l : r->lists) ChoiceListFree(&l);
        return 1;
    }
    if (e->kind == kPwlEvClose) {
        pwl_win_destroy(w);
        return 1;
    }
    if (e->kind != kPwlEvControl) return 1;
    const int id = e->control.id;
    for (const WinDefaultsCheck& c : kWinDefaultsChecks) {
        if (c.id != id) continue;
        SetSectionWord(r->section, c.offset, SectionWord(r->section, c.offset) ? 0 : 1);
        // Marks the first copy option as touched. The flag is not taken back when the box is
        // clicked a second time, so the notice can go out with the value unchanged.
        if (id == 4) r->changed = true;
    }
    for (int i = 0; i < 3; ++i) {
        if (kWinDefaultsLists[i][0] != id) continue;
        // The list has to take in the new choice first; ChoiceListValue on the next line then
        // gives the value to store.
        ChoiceListTrack(&r->lists[i]);
        SetSectionWord(r->section, kWinDefaultsLists[i][1], ChoiceListValue(&r->lists[i]));
        if (id == 5) r->changed = true;
    }
    // id - 5 turns controls 6 and 7 into the stored 1 and 2 that WinDefaultsShow tests for.
    if (id == 6 || id == 7) SetSectionWord(r->section, 4, static_cast<std::int16_t>(id - 5));
    if (id == 1) {
        r->ok = PrefsSet(r->section, kWinDefaultsSection, 0, kWinDefaultsSize);
        pwl_win_destroy(w);
        return 1;
    }
    if (id == 2) {
        pwl_win_destroy(w);
        return 1;
    }
    if (id == kPrefPageHelp) ShowHelpTopic(1, kWinDefaultsDialog);
    if (pwl_win_is_valid(w)) WinDefaultsShow(w, r);
    return 1;
}

}  // namespace

Flag16 SystemPrefsDialog() {
    auto* run = new SystemRun;
    // The buffer gets its full size here, zeroed, because the page reads and writes fixed offsets
    // up to its end without a check.
    run->section.assign(kSystemSectionSize, 0);
    PrefsGet(run->section.data(), 0, 0, kSystemSectionSize);
    // Never stored: the output resolution starts from the screen's.
    if (SectionLong(run->section.data(), 3800) == 0) {
        std::int16_t x = 0, y = 0;
        ScreenPixelsPerInch(&x, &y);
        // When the screen gives no positive resolution, 96 is used, so the box starts with a value
        // inside the 1 to 1200 that OK accepts.
        const std::int32_t dpi = x > 0 ? x : 96;
        std::memcpy(run->section.data() + 3800, &dpi, sizeof dpi);
    }
    const std::int16_t unit = SectionWord(run->section.data(), 30);
    // A stored code that names no unit leaves the display in inches.
    if (UnitLongName(unit)) run->shownUnit = unit;
    std::string cancel = LoadResString(kStrCancel);
    // The table holds the bare pointer of the cancel text, so that string must live until
    // RunNumberedDialog returns. The numbers of a control are top, left, bottom and right, and its
    // id ties it to SystemPageProc.
    const PwlControlDef defs[] = {
        DialogDef(kPwlTypeModal, 30, 30, 282, 330, "System Settings", 0),
        DialogDef(kPwlCtlText, 6, 8, 16, 150, "Display:", 30),
        DialogDef(kPwlCtlRadio, 18, 8, 28, 100, "Automatic", 4),
        DialogDef(kPwlCtlRadio, 18, 104, 28, 190, "Monochrome", 5),
        DialogDef(kPwlCtlRadio, 18, 194, 28, 290, "Colour", 6, kPwlCtlRadioGroupEnd),
        DialogDef(kPwlCtlCheckBox, 32, 8, 42, 290, "Copy windows as text", 9),
        DialogDef(kPwlCtlCheckBox, 46, 8, 56, 290, "Copy windows as bitmaps", 10),
        DialogDef(kPwlCtlCheckBox, 60, 8, 70, 290, "Use this screen size for paper sizes:", kSysMeasured),
        DialogDef(kPwlCtlText, 74, 20, 84, 70, "Width:", 31),
        DialogDef(kPwlCtlEdit, 72, 74, 84, 140, "", kSysWidth),
        DialogDef(kPwlCtlText, 74, 144, 84, 220, "", kSysWidthUnit),
        DialogDef(kPwlCtlText, 88, 20, 98, 70, "Height:", 32),
        DialogDef(kPwlCtlEdit, 86, 74, 98, 140, "", kSysHeight),
        DialogDef(kPwlCtlText, 88, 144, 98, 220, "", kSysHeightUnit),
        DialogDef(kPwlCtlText, 102, 20, 112, 70, "Units:", 33),
        DialogDef(kPwlCtlListButton, 100, 74, 150, 180, nullptr, kSysUnits),
        DialogDef(kPwlCtlText, 118, 8, 128, 150, "Undo limit (rows):", 34),
        DialogDef(kPwlCtlEdit, 116, 154, 128, 220, "", kSysUndoRows),
        DialogDef(kPwlCtlText, 132, 8, 142, 150, "Undo limit (bytes):", 35),
        DialogDef(kPwlCtlEdit, 130, 154, 142, 220, "", kSysUndoBytes),
        DialogDef(kPwlCtlText, 146, 8, 156, 150, "Output resolution (dpi):", 36),
        DialogDef(kPwlCtlEdit, 144, 154, 156, 220, "", kSysExportCode),
        DialogDef(kPwlCtlCheckBox, 160, 8, 170, 290, "Use the current symbol font", 17),
        DialogDef(kPwlCtlCheckBox, 174, 8, 184, 290, "Copy windows as pictures", 18),
        DialogDef(kPwlCtlRadio, 188, 8, 198, 150, "Years of two digits as written", kSysNoWindow),
        DialogDef(kPwlCtlRadio, 202, 8, 212, 150, "Two-digit years from", kSysWindow, kPwlCtlRadioGroupEnd),
        DialogDef(kPwlCtlEdit, 200, 154, 212, 190, "", kSysWindowYear),
        DialogDef(kPwlCtlText, 216, 20, 226, 300, "", kSysWindowLow),
        DialogDef(kPwlCtlText, 228, 20, 238, 300, "", kSysWindowHigh),
        DialogDef(kPwlCtlPushButton, 244, 8, 258, 58, "OK", 1, kPwlCtlDefault),
        DialogDef(kPwlCtlPushButton, 244, 64, 258, 114, cancel.c_str(), 2),
        DialogDef(kPwlCtlPushButton, 244, 120, 258, 170, "Help", kPrefPageHelp),
        PwlControlDef{},
    };
    RunNumberedDialog(kSystemDialog, defs, kPrefPageEvents, SystemPageProc,
                      reinterpret_cast<PwlAttrValue>(run));
    // ok is copied out before the record that holds it is deleted.
    const Flag16 ok = run->ok;
    delete run;
    return ok;
}

Flag16 StartupPrefsDialog() {
    // Reads three whole sections, because this page's settings are spread over 0, 1 and 14. The
    // sizes given here are the ones OK writes back, so they must cover the offsets used: the last
    // word in section 14 is at 264.
    auto* run = new StartupRun;
    run->sections[0].assign(kSystemSectionSize, 0);
    run->sections[1].assign(1192, 0);
    run->sections[2].assign(268, 0);
    PrefsGet(run->sections[0].data(), 0, 0, kSystemSectionSize);
    PrefsGet(run->sections[1].data(), 1, 0, 1192);
    PrefsGet(run->sections[2].data(), 14, 0, 268);
    // The workspace's name is filled into the labels of the save and ask boxes.
    const std::string name = StartupWorkspaceName();
    const std::string save = MessageFill(LoadResString(kStrStartupSaveSession), {name.c_str()}),
                      ask = MessageFill(LoadResString(kStrStartupAskSave), {name.c_str()}),
                      reopen = LoadResString(kStrStartupReopen), title = LoadResString(kStrStartupTitle),
                      cancel = LoadResString(kStrCancel),
                      connection = LoadResString(kStrPrefsStartConnection),
                      choose = LoadResString(kStrPrefsChooseConnection),
                      clear = LoadResString(kStrPrefsClearConnection);
    run->servers = ServerDriversAvailable() != 0;
    // With server drivers a row for the connection made at start comes before the buttons.
    const int down = run->servers ? 34 : 0;
    // With server drivers the buttons move from 110 to 144 and the dialog's bottom from 150 to
    // 184, which makes room for the connection row at 108 to 136. Without them that row would lie
    // over the buttons, so its four controls are made invisible.
    const PwlControlDef defs[] = {
        DialogDef(kPwlTypeModal, 40, 40, 150 + down, 300, title.c_str(), 0),
        DialogDef(kPwlCtlText, 6, 8, 16, 280, "Workspace", 3),
        DialogDef(kPwlCtlCheckBox, 20, 8, 30, 280, save.c_str(), kStartSave),
        DialogDef(kPwlCtlCheckBox, 34, 20, 44, 280, ask.c_str(), kStartAsk),
        DialogDef(kPwlCtlCheckBox, 48, 8, 58, 280, reopen.c_str(), kStartReopen),
        DialogDef(kPwlCtlCheckBox, 64, 8, 74, 280, "Save query tables in workspaces", 11),
        DialogDef(kPwlCtlCheckBox, 78, 8, 88, 280, "Save window printers in workspaces", 12),
        DialogDef(kPwlCtlCheckBox, 92, 8, 102, 280, "Keep a printer set-up for each window", 13),
        DialogDef(kPwlCtlText, 108, 8, 118, 120, connection.c_str(), 17,
                  run->servers ? 0 : static_cast<int>(kPwlCtlInvisible)),
        DialogDef(kPwlCtlText, 108, 124, 118, 280, "", kStartConnLabel,
                  run->servers ? 0 : static_cast<int>(kPwlCtlInvisible)),
        DialogDef(kPwlCtlPushButton, 122, 124, 136, 196, choose.c_str(), kStartConnChoose,
                  run->servers ? 0 : static_cast<int>(kPwlCtlInvisible)),
        DialogDef(kPwlCtlPushButton, 122, 202, 136, 274, clear.c_str(), kStartConnClear,
                  run->servers ? 0 : static_cast<int>(kPwlCtlInvisible)),
        DialogDef(kPwlCtlPushButton, 110 + down, 8, 124 + down, 58, "OK", 1, kPwlCtlDefault),
        DialogDef(kPwlCtlPushButton, 110 + down, 64, 124 + down, 114, cancel.c_str(), 2),
        DialogDef(kPwlCtlPushButton, 110 + down, 120, 124 + down, 170, "Help", kPrefPageHelp),
        PwlControlDef{},
    };
    // The taller form with the connection row runs under its own number, 4121; the plain one is
    // 4120.
    RunNumberedDialog(run->servers ? kStartupDialog + 1 : kStartupDialog, defs, kPrefPageEvents,
                      StartupPageProc, reinterpret_cast<PwlAttrValue>(run));
    const Flag16 ok = run->ok;
    delete run;
    return ok;
}

Flag16 MapWindowPrefsDialog() {
    auto* run = new MapPrefsRun;
    run->section.assign(kMapPrefsSize, 0);
    PrefsGet(run->section.data(), kMapPrefsSection, 0, kMapPrefsSize);
    const std::string title = LoadResString(kStrMapWindowPrefsTitle), cancel = LoadResString(kStrCancel),
                      handler = LoadResString(kStrPrefsGridHandler);
    // The radios of a group carry consecutive ids and the last one is marked as the group's end.
    // MapPrefsShow and MapPrefsPageProc reckon the stored value from the first id, so a new radio
    // needs an id at the end of its group and a change in kMapRadios.
    const PwlControlDef defs[] = {
        DialogDef(kPwlTypeModal, 30, 30, 262, 420, title.c_str(), 0),
        DialogDef(kPwlCtlText, 6, 8, 16, 190, "When the window is resized, keep:", 41),
        DialogDef(kPwlCtlRadio, 18, 8, 28, 90, "The zoom", 4),
        DialogDef(kPwlCtlRadio, 18, 94, 28, 190, "The scale", 5, kPwlCtlRadioGroupEnd),
        DialogDef(kPwlCtlText, 32, 8, 42, 190, "Shared nodes move:", 42),
        DialogDef(kPwlCtlRadio, 44, 8, 54, 90, "Never", 9),
        DialogDef(kPwlCtlRadio, 44, 94, 54, 190, "In the edited layer", 10, kPwlCtlRadioGroupEnd),
        DialogDef(kPwlCtlText, 60, 8, 70, 130, "Snap distance (pixels):", 43),
        DialogDef(kPwlCtlEdit, 58, 134, 70, 180, "", kMapSnap),
        DialogDef(kPwlCtlCheckBox, 74, 8, 84, 190, "Metric distance and area units", 14),
        DialogDef(kPwlCtlCheckBox, 88, 8, 98, 190, "Scroll bars", 15),
        DialogDef(kPwlCtlCheckBox, 102, 8, 112, 190, "Ask to save cosmetic objects", 16),
        DialogDef(kPwlCtlCheckBox, 116, 8, 126, 190, "Ask to save edited labels", 17),
        DialogDef(kPwlCtlCheckBox, 130, 8, 140, 190, "Ask to save thematic maps", 18),
        DialogDef(kPwlCtlCheckBox, 144, 8, 154, 190, "Object tips", 22),
        DialogDef(kPwlCtlCheckBox, 158, 8, 168, 190, "Show the snap distance", 39),
        DialogDef(kPwlCtlCheckBox, 172, 8, 182, 190, "Scroll at the window's edge", 38),
        DialogDef(kPwlCtlText, 6, 200, 16, 380, "Distances:", 44),
        DialogDef(kPwlCtlRadio, 18, 200, 28, 290, "Spherical", 24),
        DialogDef(kPwlCtlRadio, 18, 294, 28, 380, "Cartesian", 25, kPwlCtlRadioGroupEnd),
        DialogDef(kPwlCtlText, 32, 200, 42, 380, "Coordinates:", 45),
        DialogDef(kPwlCtlRadio, 44, 200, 54, 260, "Decimal", 35),
        DialogDef(kPwlCtlRadio, 44, 264, 54, 320, "Degrees", 36),
        DialogDef(kPwlCtlRadio, 44, 324, 54, 380, "Grid", 37, kPwlCtlRadioGroupEnd),
        DialogDef(kPwlCtlText, 60, 200, 70, 380, "Clipping:", 46),
        DialogDef(kPwlCtlRadio, 72, 200, 82, 260, "Display all", 28),
        DialogDef(kPwlCtlRadio, 72, 264, 82, 320, "Display", 29),
        DialogDef(kPwlCtlRadio, 72, 324, 82, 380, "Overlay", 30, kPwlCtlRadioGroupEnd),
        DialogDef(kPwlCtlCheckBox, 88, 200, 98, 380, "Redraw maps as layers open", 31),
        DialogDef(kPwlCtlCheckBox, 102, 200, 112, 380, "Zoom layering for images", 32),
        DialogDef(kPwlCtlCheckBox, 116, 200, 126, 380, "Zoom layering for grids", 33),
        DialogDef(kPwlCtlCheckBox, 130, 200, 140, 380, "Scale as a ratio in the status bar", 40),
        DialogDef(kPwlCtlPushButton, 150, 200, 164, 380, "Projection of new tables...", kMapTableProjection),
        DialogDef(kPwlCtlPushButton, 168, 200, 182, 380, "Projection of the session...",
                  kMapSessionProjection),
        DialogDef(kPwlCtlText, 196, 200, 206, 270, handler.c_str(), 47),
        DialogDef(kPwlCtlListButton, 194, 272, 250, 380, nullptr, kMapGridHandler),
        DialogDef(kPwlCtlPushButton, 194, 8, 208, 58, "OK", 1, kPwlCtlDefault),
        DialogDef(kPwlCtlPushButton, 194, 64, 208, 114, cancel.c_str(), 2),
        DialogDef(kPwlCtlPushButton, 194, 120, 208, 170, "Help", kPrefPageHelp),
        PwlControlDef{},
    };
    RunNumberedDialog(kMapPrefsDialog, defs, kPrefPageEvents, MapPrefsPageProc,
                      reinterpret_cast<PwlAttrValue>(run));
    const Flag16 ok = run->ok;
    delete run;
    return ok;
}

Flag16 AddressPrefsDialog() {
    // The record may live on the stack, as the dialog has ended by the time RunNumberedDialog
    // returns.
    AddressRun run;
    PrefsGet(run.section, kAddressSection, 0, kAddressSectionSize);
    std::string cancel = LoadResString(kStrCancel);
    const PwlControlDef defs[] = {
        DialogDef(kPwlTypeModal, 40, 40, 110, 240, "Address Matching", 0),
        DialogDef(kPwlCtlText, 6, 8, 16, 190, "House numbers are written:", 3),
        DialogDef(kPwlCtlRadio, 20, 8, 30, 190, "Before the street name", 4),
        DialogDef(kPwlCtlRadio, 34, 8, 44, 190, "After the street name", 5, kPwlCtlRadioGroupEnd),
        DialogDef(kPwlCtlPushButton, 52, 8, 66, 58, "OK", 1, kPwlCtlDefault),
        DialogDef(kPwlCtlPushButton, 52, 64, 66, 114, cancel.c_str(), 2),
        DialogDef(kPwlCtlPushButton, 52, 120, 66, 170, "Help", kPrefPageHelp),
        PwlControlDef{},
    };
    RunNumberedDialog(kAddressDialog, defs, kPrefPageEvents, AddressPageProc,
                      reinterpret_cast<PwlAttrValue>(&run));
    return run.ok;
}

Flag16 WindowDefaultsPrefsDialog() {
    auto* run = new WinDefaultsRun;
    PrefsGet(run->section, kWinDefaultsSection, 0, kWinDefaultsSize);
    std::string cancel = LoadResString(kStrCancel);
    std::string trueColour = LoadResString(kStrOptTrueColour), border = LoadResString(kStrOptBorder),
                raster = LoadResString(kStrOptTransparentRaster),
                vector = LoadResString(kStrOptTransparentVector), dither = LoadResString(kStrOptDither),
                device = LoadResString(kStrOptUseDevice), emf = LoadResString(kStrOptUseEmf),
                patterns = LoadResString(kStrOptScalePatterns);
    // The colour and dither labels serve several controls, so the ids alone tell them apart: boxes
    // 4, 11 and 16 and lists 5, 12 and 17 belong to copying, printing and exporting in that order.
    // They must agree with kWinDefaultsChecks and kWinDefaultsLists.
    const PwlControlDef defs[] = {
        DialogDef(kPwlTypeModal, 30, 30, 250, 400, "Output Settings", 0),
        DialogDef(kPwlCtlText, 6, 8, 16, 180, "Copying", 19),
        DialogDef(kPwlCtlCheckBox, 20, 8, 30, 180, trueColour.c_str(), 4),
        DialogDef(kPwlCtlText, 36, 8, 46, 70, dither.c_str(), 20),
        DialogDef(kPwlCtlListButton, 34, 74, 80, 180, nullptr, 5),
        DialogDef(kPwlCtlText, 6, 190, 16, 360, "Printing", 21),
        DialogDef(kPwlCtlRadio, 20, 190, 30, 360, device.c_str(), 6),
        DialogDef(kPwlCtlRadio, 34, 190, 44, 360, emf.c_str(), 7, kPwlCtlRadioGroupEnd),
        DialogDef(kPwlCtlCheckBox, 48, 190, 58, 360, border.c_str(), 8),
        DialogDef(kPwlCtlCheckBox, 62, 190, 72, 360, vector.c_str(), 9),
        DialogDef(kPwlCtlCheckBox, 76, 190, 86, 360, raster.c_str(), 10),
        DialogDef(kPwlCtlCheckBox, 90, 190, 100, 360, trueColour.c_str(), 11),
        DialogDef(kPwlCtlCheckBox, 104, 190, 114, 360, patterns.c_str(), 18),
        DialogDef(kPwlCtlText, 120, 190, 130, 250, dither.c_str(), 22),
        DialogDef(kPwlCtlListButton, 118, 254, 164, 360, nullptr, 12),
        DialogDef(kPwlCtlText, 90, 8, 100, 180, "Exporting", 23),
        DialogDef(kPwlCtlCheckBox, 104, 8, 114, 180, border.c_str(), 13),
        DialogDef(kPwlCtlCheckBox, 118, 8, 128, 180, vector.c_str(), 14),
        DialogDef(kPwlCtlCheckBox, 132, 8, 142, 180, raster.c_str(), 15),
        DialogDef(kPwlCtlCheckBox, 146, 8, 156, 180, trueColour.c_str(), 16),
        DialogDef(kPwlCtlText, 162, 8, 172, 70, dither.c_str(), 24),
        DialogDef(kPwlCtlListButton, 160, 74, 206, 180, nullptr, 17),
        DialogDef(kPwlCtlPushButton, 190, 8, 204, 58, "OK", 1, kPwlCtlDefault),
        DialogDef(kPwlCtlPushButton, 190, 64, 204, 114, cancel.c_str(), 2),
        DialogDef(kPwlCtlPushButton, 190, 120, 204, 170, "Help", kPrefPageHelp),
        PwlControlDef{},
    };
    RunNumberedDialog(kWinDefaultsDialog, defs, kPrefPageEvents, WinDefaultsPageProc,
                      reinterpret_cast<PwlAttrValue>(run));
    // Frees the lists here as well, which covers a dialog that ended without a destroy event
    // reaching the page procedure.
    for (ChoiceList& l : run->lists) ChoiceListFree(&l);
    const Flag16 ok = run->ok;
    // The notice goes out after the section is stored, so a window that reads the defaults in
    // answer to it finds the new values. A cancelled page or a failed save sends none.
    if (ok && run->changed) BroadcastNotify(kNotifyWinDefaults);
    delete run;
    return ok;
}
