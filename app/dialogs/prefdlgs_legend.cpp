// The legend defaults dialog over its copy of preferences section 12.
#include <cstring>
#include <string>

#include "core/basics.h"
#include "core/messages.h"
#include "dialogs/dlgdef.h"
#include "dialogs/dlgrun.h"
#include "dialogs/hooks.h"
#include "dialogs/prefdlgs.h"
#include "geometry/stylerec.h"
#include "pwlwin/src/pwl_ctl.h"
#include "pwlwin/src/pwl_draw.h"
#include "pwlwin/src/pwl_window.h"
#include "res/msgids.h"

namespace {

// Edits a copy of the legend section, with the fonts, texts and choice changed directly in its
// bytes and the pen held unpacked beside them. LegendPrefsBegin fills the copy and the pen fields,
// the event procedure changes them, and LegendPrefsApply packs the pen back before it stores
// everything. The texts stay in their edit fields until OK. The font and line buttons work through
// the dialogs given to LegendSetStyleDialogs, which therefore has to be called before they can
// change anything.
constexpr int kPenAt = 192;
// The fields lie end to end: 198 + 256 = 454, 454 + 256 = 710, and 710 + 256 = 966 is the choice
// word, whose two bytes end the section at 968.
constexpr int kTextAt[3] = {198, 454, 710};
constexpr int kTextSize = 256;
constexpr int kChoiceAt = 966;
constexpr int kLegendDialog = 1600;

// Shared by every run of the dialog. The pointers start null, and each is tested before it is
// called.
LegendStyleDialogs gDialogs{};

// Reads the pen from the preferences, not from the dialog's copy.
PenStyle StoredPen() {
    unsigned char raw[kStoredPenSize] = {};
    PrefsGet(raw, 12, kPenAt, kStoredPenSize);
    PenStyle pen{};
    UnpackPenRecord(raw, &pen);
    return pen;
}

}  // namespace

void LegendPrefsBegin(LegendPrefsModel* m) {
    m->section.assign(kLegendSectionSize, 0);
    PrefsGet(m->section.data(), 12, 0, kLegendSectionSize);
    PenStyle pen{};
    UnpackPenRecord(&m->section[kPenAt], &pen);
    LegendPrefsSetPen(m, pen);
    // The border has no flag of its own in the section: pattern 1, the pen of no line, means there
    // is none.
    m->border = pen.pattern != 1;
}

std::string LegendPrefsText(const LegendPrefsModel& m, int which) {
    if (which < 0 || which > 2) return {};
    const char* at = reinterpret_cast<const char*>(&m.section[static_cast<std::size_t>(kTextAt[which])]);
    // The length is bounded by the field, so a text without a terminator does not run on into the
    // next one.
    return std::string(at, strnlen(at, kTextSize));
}

// Clears the field before copying at most 255 characters, so it always ends in a zero. The text
// must therefore not point into the same field. Null leaves the field empty.
void LegendPrefsSetText(LegendPrefsModel* m, int which, const char* text) {
    if (which < 0 || which > 2) return;
    std::uint8_t* at = &m->section[static_cast<std::size_t>(kTextAt[which])];
    std::memset(at, 0, kTextSize);
    if (text) std::memcpy(at, text, strnlen(text, kTextSize - 1));
}

int LegendPrefsChoice(const LegendPrefsModel& m) {
    std::int16_t c = 0;
    std::memcpy(&c, &m.section[kChoiceAt], 2);
    // Any nonzero word counts as 1, so the result can be used directly to choose between the two
    // radio buttons.
    return c ? 1 : 0;
}

void LegendPrefsSetChoice(LegendPrefsModel* m, int choice) {
    std::int16_t c = choice ? 1 : 0;
    std::memcpy(&m->section[kChoiceAt], &c, 2);
}

// Points into the copy itself, so edits through it need no storing back; the pointer holds only
// until the section is filled anew. Index 2 gives byte 128.
std::uint8_t* LegendPrefsFont(LegendPrefsModel* m, int which) {
    return which >= 0 && which <= 2 ? &m->section[static_cast<std::size_t>(which * kLegendFontSize)]
                                    : nullptr;
}

void LegendPrefsPen(const LegendPrefsModel& m, PenStyle* pen) {
    *pen = PenStyle{};
    pen->width = m.penWidth;
    pen->pattern = m.penPattern;
    pen->colour = m.penColour;
}

void LegendPrefsSetPen(LegendPrefsModel* m, const PenStyle& pen) {
    m->penWidth = pen.width;
    m->penPattern = pen.pattern;
    m->penColour = pen.colour;
}

// Switching off leaves the pen in the model, so switching on again brings the same line back. A
// pen is fetched only when the model's own has pattern 1.
void LegendBorderToggle(LegendPrefsModel* m) {
    m->border = !m->border;
    if (!m->border || m->penPattern != 1) return;
    PenStyle pen = StoredPen();
    // The stored pen may be one of no line too; it then becomes a visible line but keeps its
    // colour.
    if (pen.pattern == 1) {
        pen.width = 1;
        pen.pattern = 2;
    }
    LegendPrefsSetPen(m, pen);
}

Flag16 LegendPrefsApply(LegendPrefsModel* m) {
    PenStyle pen{};
    LegendPrefsPen(*m, &pen);
    // Only the local pen is changed. The pattern 1 written here is what makes the next
    // LegendPrefsBegin find no border.
    if (!m->border) {
        pen.pattern = 1;
        pen.width = 0;
    }
    // The pen's bytes in the section are out of date until now, so this has to come before the
    // store.
    PackPenRecord(&pen, &m->section[kPenAt]);
    return PrefsSet(m->section.data(), 12, 0, kLegendSectionSize);
}

// Copies the two pointers, so the caller's structure need not stay alive; null takes them away
// again.
void LegendSetStyleDialogs(const LegendStyleDialogs* dialogs) {
    gDialogs = dialogs ? *dialogs : LegendStyleDialogs{};
}

namespace {

struct LegendRun {
    LegendPrefsModel model;
    bool ok = false;
};

std::string Field(PwlWindow* d, int id) {
    return DialogFieldText(d, id, kTextSize + 1);
}

void ShowBorder(PwlWindow* d, const LegendRun* r) {
    pwl_ctl_set_checked(pwl_ctl_get(d, 10), r->model.border ? 1 : 0);
    if (PwlWindow* pen = pwl_ctl_get(d, 11)) pwl_win_enable(pen, r->model.border);
}

std::int32_t LegendPrefsDialogProc(PwlWindow* d, PwlEvent* e) {
    auto* r = reinterpret_cast<LegendRun*>(pwl_win_get_data(d));
    if (!r) return 1;
    if (e->kind == kPwlEvCreate) {
        pwl_ctl_set_checked(pwl_ctl_get(d, LegendPrefsChoice(r->model) ? 14 : 13), 1);
        for (int i = 0; i < 3; ++i)
            if (PwlWindow* c = pwl_ctl_get(d, 4 + 2 * i))
                pwl_win_set_title(c, LegendPrefsText(r->model, i).c_str());
        ShowBorder(d, r);
        return 1;
    }
    if (e->kind == kPwlEvClose) {
        pwl_win_destroy(d);
        return 1;
    }
    if (e->kind != kPwlEvControl) return 1;
    switch (int id = e->control.id) {
        case 5:
        case 7:
        case 9:
            // Buttons 5, 7 and 9 give records 0, 1 and 2. The editor gets the record in the copy
            // itself, so its answer is not needed here.
            if (gDialogs.font) gDialogs.font(LegendPrefsFont(&r->model, (id - 5) / 2));
            if (PwlWindow* c = pwl_ctl_get(d, id)) pwl_win_invalidate_rect(c, nullptr);
            return 1;
        case 10:
            LegendBorderToggle(&r->model);
            ShowBorder(d, r);
            return 1;
        case 11:
            if (r->model.border && gDialogs.pen) {
                // The editor works on a local pen, so cancelling it leaves the model as it was.
                PenStyle pen{};
                LegendPrefsPen(r->model, &pen);
                if (gDialogs.pen(&pen)) LegendPrefsSetPen(&r->model, pen);
            }
            return 1;
        case 13:
        case 14: {
            // Control 13, Portrait, gives 0 and control 14, Landscape, gives 1, for the stored
            // choice and the radio array alike.
            LegendPrefsSetChoice(&r->model, id - 13);
            PwlWindow* radios[2] = {pwl_ctl_get(d, 13), pwl_ctl_get(d, 14)};
            pwl_ctl_check_radio(radios[id - 13], radios, 2);
            return 1;
        }
        case 12:
            DlgShowHelp(1, kLegendDialog);
            return 1;
        case 1:
            // The fields must be read before the section is stored and before the window holding
            // them is destroyed.
            for (int i = 0; i < 3; ++i) LegendPrefsSetText(&r->model, i, Field(d, 4 + 2 * i).c_str());
            r->ok = LegendPrefsApply(&r->model) != 0;
            pwl_win_destroy(d);
            return 1;
        case 2:
            pwl_win_destroy(d);
            return 1;
        default:
            return 1;
    }
}

}  // namespace

Flag16 LegendPrefsDialog() {
    auto* run = new LegendRun;
    LegendPrefsBegin(&run->model);
    std::string cancel = LoadResString(kStrCancel);
    const PwlControlDef defs[] = {
        DialogDef(kPwlTypeModal, 30, 30, 196, 330, "Legend Defaults", 0),
        DialogDef(kPwlCtlText, 8, 6, 18, 60, "Title:", 3),
        DialogDef(kPwlCtlEdit, 6, 62, 18, 220, "", 4),
        DialogDef(kPwlCtlPushButton, 5, 226, 19, 290, "Font...", 5),
        DialogDef(kPwlCtlText, 28, 6, 38, 60, "Subtitle:", 15),
        DialogDef(kPwlCtlEdit, 26, 62, 38, 220, "", 6),
        DialogDef(kPwlCtlPushButton, 25, 226, 39, 290, "Font...", 7),
        DialogDef(kPwlCtlText, 48, 6, 58, 60, "Text:", 16),
        DialogDef(kPwlCtlEdit, 46, 62, 58, 220, "", 8),
        DialogDef(kPwlCtlPushButton, 45, 226, 59, 290, "Font...", 9),
        DialogDef(kPwlCtlCheckBox, 68, 6, 80, 100, "Border", 10),
        DialogDef(kPwlCtlPushButton, 67, 104, 81, 168, "Line...", 11),
        DialogDef(kPwlCtlRadio, 90, 6, 102, 140, "Portrait", 13),
        DialogDef(kPwlCtlRadio, 90, 144, 102, 290, "Landscape", 14),
        DialogDef(kPwlCtlPushButton, 130, 6, 144, 56, "OK", 1, kPwlCtlDefault),
        DialogDef(kPwlCtlPushButton, 130, 60, 144, 110, cancel.c_str(), 2),
        DialogDef(kPwlCtlPushButton, 130, 114, 144, 164, "Help", 12),
        PwlControlDef{},
    };
    // The procedure reaches the run through the window's data, so it is deleted only after this
    // call.
    RunModelessDialog(defs, kDlgEventMask, LegendPrefsDialogProc, reinterpret_cast<PwlAttrValue>(run));
    Flag16 ok = run->ok ? 1 : 0;
    delete run;
    return ok;
}
