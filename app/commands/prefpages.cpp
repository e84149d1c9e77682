// The address and window option defaults preference pages.
#include "commands/prefpages.h"

#include <cstring>
#include <string>

#include "commands/choicelist.h"
#include "commands/dlgvalues.h"
#include "core/basics.h"
#include "core/messages.h"
#include "dialogs/dlgdef.h"
#include "dialogs/dlgrun.h"
#include "frame/help.h"
#include "frame/notify.h"
#include "pwlwin/src/pwl_ctl.h"
#include "pwlwin/src/pwl_window.h"
#include "res/msgids.h"

namespace {

constexpr std::uint32_t kPrefPageEvents = 0x48023;
constexpr int kPrefPageHelp = 99;

// ---- The address number order: section 6, its first word ----
constexpr int kAddressDialog = 4140;
constexpr int kAddressSection = 6;
constexpr int kAddressSectionSize = 16;

struct AddressRun {
    std::uint8_t section[kAddressSectionSize] = {};
    Flag16 ok = 0;
};

std::int16_t SectionWord(const std::uint8_t* section, int offset) {
    std::int16_t v = 0;
    std::memcpy(&v, section + offset, sizeof v);
    return v;
}

void SetSectionWord(std::uint8_t* section, int offset, std::int16_t v) {
    std::memcpy(section + offset, &v, sizeof v);
}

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
