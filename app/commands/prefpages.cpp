// The address and window option defaults preference pages.
#include "commands/prefpages.h"

#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "commands/choicelist.h"
#include "commands/dlgvalues.h"
#include "commands/objcmds.h"
#include "coordsys/units.h"
#include "core/basics.h"
#include "core/dates.h"
#include "core/messages.h"
#include "dialogs/dlgdef.h"
#include "dialogs/dlgrun.h"
#include "frame/help.h"
#include "frame/notify.h"
#include "frame/textbox.h"
#include "mapwin/mapstatus.h"
#include "pwlwin/src/pwl_ctl.h"
#include "pwlwin/src/pwl_window.h"
#include "res/msgids.h"

namespace {

constexpr std::uint32_t kPrefPageEvents = 0x48023;
constexpr int kPrefPageHelp = 99;

std::int16_t SectionWord(const std::uint8_t* section, int offset) {
    std::int16_t v = 0;
    std::memcpy(&v, section + offset, sizeof v);
    return v;
}

void SetSectionWord(std::uint8_t* section, int offset, std::int16_t v) {
    std::memcpy(section + offset, &v, sizeof v);
}

// ---- The system settings: section 0 ----
constexpr int kSystemDialog = 4110;
constexpr int kSystemSectionSize = 3808;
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
    kSysUndoBytes = 25,
    kSysExportCode = 26,
};
// The check boxes and their words; 18 also sets the word at 102.
constexpr int kSysChecks[][2] = {{9, 26}, {10, 28}, {kSysMeasured, 24}, {17, 98}, {18, 100}};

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
    const char* name = UnitLongName(r->shownUnit);
    DlgSetControlText(w, kSysWidthUnit, name ? name : "");
    DlgSetControlText(w, kSysHeightUnit, name ? name : "");
    if (!SectionWord(s, 24)) {
        DlgSetControlText(w, kSysWidth, "");
        DlgSetControlText(w, kSysHeight, "");
        return;
    }
    for (const auto& [id, offset] : {std::pair{kSysWidth, 16}, std::pair{kSysHeight, 8}}) {
        double shown = 0;
        UnitsConvert(&shown, r->shownUnit, SectionDouble(s, offset), kUnitInch);
        DlgSetDouble(w, id, shown);
    }
}

// A size typed: its absolute value in inches, and the measured size in use.
void SystemTypedSize(PwlWindow* w, SystemRun* r, int id) {
    double typed = 0;
    if (!DlgTextToDouble(DlgControlText(w, id).c_str(), &typed)) typed = 0;
    double inches = 0;
    UnitsConvert(&inches, kUnitInch, std::fabs(typed), r->shownUnit);
    SetSectionDouble(r->section.data(), id == kSysWidth ? 16 : 8, inches);
    SetSectionWord(r->section.data(), 24, 1);
    DlgSetChecked(w, kSysMeasured, true);
}

void SystemShowWindow(PwlWindow* w, const SystemRun* r) {
    const std::int16_t year = SectionWord(r->section.data(), 1174);
    const bool on = DateWindowIsValid(year) != 0;
    DlgCheckRadio(w, on ? kSysWindow : kSysNoWindow, kSysNoWindow, kSysWindow);
    DlgEnableControl(w, kSysWindowYear, on);
    if (on)
        DlgSetInt(w, kSysWindowYear, year);
    else
        DlgSetControlText(w, kSysWindowYear, "");
}

bool SystemRead(PwlWindow* w, SystemRun* r) {
    std::uint8_t* s = r->section.data();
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
    if (DateWindowIsValid(SectionWord(s, 1174))) {
        if (!DlgGetIntInRange(w, kSysWindowYear, &year, 0, 99)) return false;
        SetSectionWord(s, 1174, static_cast<std::int16_t>(year));
        DateWindowSet(static_cast<std::int16_t>(year));
    }
    SetSectionWord(s, 66, static_cast<std::int16_t>(rows));
    std::memcpy(s + 3796, &bytes, sizeof bytes);
    std::memcpy(s + 3800, &code, sizeof code);
    return true;
}

std::int32_t SystemPageProc(PwlWindow* w, PwlEvent* e) {
    auto* r = reinterpret_cast<SystemRun*>(pwl_win_get_data(w));
    if (!r) return 1;
    std::uint8_t* s = r->section.data();
    if (e->kind == kPwlEvCreate) {
        const std::int16_t colour = SectionWord(s, 0);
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
        const std::int16_t on = SectionWord(s, c[1]) ? 0 : 1;
        SetSectionWord(s, c[1], on);
        if (id == 18) SetSectionWord(s, 102, on);
        DlgSetChecked(w, id, on != 0);
        if (id == kSysMeasured) SystemShowSizes(w, r);
    }
    switch (id) {
        case kSysUnits:
            r->shownUnit = DlgGetListUnit(w, kSysUnits, 0, r->shownUnit);
            SetSectionWord(s, 30, r->shownUnit);
            SystemShowSizes(w, r);
            break;
        case kSysWidth:
        case kSysHeight:
            SystemTypedSize(w, r, id);
            break;
        case kSysNoWindow:
            SetSectionWord(s, 1174, -1);
            DateWindowSet(-1);
            SystemShowWindow(w, r);
            break;
        case kSysWindow:
            if (!DateWindowIsValid(SectionWord(s, 1174))) {
                SetSectionWord(s, 1174, 30);
                DateWindowSet(30);
            }
            SystemShowWindow(w, r);
            break;
        case 1:
            if (!SystemRead(w, r)) break;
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

// ---- The address number order: section 6, its first word ----
constexpr int kAddressDialog = 4140;
constexpr int kAddressSection = 6;
constexpr int kAddressSectionSize = 16;

struct AddressRun {
    std::uint8_t section[kAddressSectionSize] = {};
    Flag16 ok = 0;
};

std::int32_t AddressPageProc(PwlWindow* w, PwlEvent* e) {
    auto* r = reinterpret_cast<AddressRun*>(pwl_win_get_data(w));
    if (!r) return 1;
    if (e->kind == kPwlEvCreate) {
        DlgCheckRadio(w, SectionWord(r->section, 0) ? 5 : 4, 4, 5);
    } else if (e->kind == kPwlEvClose) {
        pwl_win_destroy(w);
    } else if (e->kind == kPwlEvControl) {
        const int id = e->control.id;
        if (id == 4 || id == 5) {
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
constexpr std::int32_t kNotifyWinDefaults = 40;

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

void WinDefaultsShow(PwlWindow* w, const WinDefaultsRun* r) {
    for (const WinDefaultsCheck& c : kWinDefaultsChecks)
        if (PwlWindow* box = pwl_ctl_get(w, c.id))
            pwl_ctl_set_checked(box, SectionWord(r->section, c.offset) ? 1 : 0);
    DlgCheckRadio(w, SectionWord(r->section, 4) == 2 ? 7 : 6, 6, 7);
}

std::int32_t WinDefaultsPageProc(PwlWindow* w, PwlEvent* e) {
    auto* r = reinterpret_cast<WinDefaultsRun*>(pwl_win_get_data(w));
    if (!r) return 1;
    if (e->kind == kPwlEvCreate) {
        for (int i = 0; i < 3; ++i) {
            ChoiceListInit(&r->lists[i], w, kWinDefaultsLists[i][0]);
            ChoiceListFill(&r->lists[i], SectionWord(r->section, kWinDefaultsLists[i][1]));
        }
        WinDefaultsShow(w, r);
        return 1;
    }
    if (e->kind == kPwlEvDestroy) {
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
        if (id == 4) r->changed = true;
    }
    for (int i = 0; i < 3; ++i) {
        if (kWinDefaultsLists[i][0] != id) continue;
        ChoiceListTrack(&r->lists[i]);
        SetSectionWord(r->section, kWinDefaultsLists[i][1], ChoiceListValue(&r->lists[i]));
        if (id == 5) r->changed = true;
    }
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
    run->section.assign(kSystemSectionSize, 0);
    PrefsGet(run->section.data(), 0, 0, kSystemSectionSize);
    // Never stored: the output resolution starts from the screen's.
    if (SectionLong(run->section.data(), 3800) == 0) {
        std::int16_t x = 0, y = 0;
        ScreenPixelsPerInch(&x, &y);
        const std::int32_t dpi = x > 0 ? x : 96;
        std::memcpy(run->section.data() + 3800, &dpi, sizeof dpi);
    }
    const std::int16_t unit = SectionWord(run->section.data(), 30);
    if (UnitLongName(unit)) run->shownUnit = unit;
    std::string cancel = LoadResString(kStrCancel);
    const PwlControlDef defs[] = {
        DialogDef(kPwlTypeModal, 30, 30, 256, 330, "System Settings", 0),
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
        DialogDef(kPwlCtlPushButton, 218, 8, 232, 58, "OK", 1, kPwlCtlDefault),
        DialogDef(kPwlCtlPushButton, 218, 64, 232, 114, cancel.c_str(), 2),
        DialogDef(kPwlCtlPushButton, 218, 120, 232, 170, "Help", kPrefPageHelp),
        PwlControlDef{},
    };
    RunNumberedDialog(kSystemDialog, defs, kPrefPageEvents, SystemPageProc,
                      reinterpret_cast<PwlAttrValue>(run));
    const Flag16 ok = run->ok;
    delete run;
    return ok;
}

Flag16 AddressPrefsDialog() {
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
    for (ChoiceList& l : run->lists) ChoiceListFree(&l);
    const Flag16 ok = run->ok;
    if (ok && run->changed) BroadcastNotify(kNotifyWinDefaults);
    delete run;
    return ok;
}
