// The options of Save Window As: the picture's size in the paper unit or in
// pixels and its resolution, kept in the window's proportions.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "coordsys/units.h"
#include "core/boxes.h"
#include "core/errors.h"
#include "core/messages.h"
#include "dialogs/dlgdef.h"
#include "dialogs/dlgrun.h"
#include "docwins/winexport.h"
#include "frame/help.h"
#include "mapwin/mapexport.h"
#include "pwlwin/src/pwl_ctl.h"
#include "pwlwin/src/pwl_window.h"
#include "res/msgids.h"

namespace {

constexpr std::uint32_t kWedEvents = 0x48023;
enum : int {
    kIdWedWindow = 4,
    kIdWedCustom = 5,
    kIdWedWidth = 6,
    kIdWedWidthUnit = 7,
    kIdWedHeight = 8,
    kIdWedHeightUnit = 9,
    kIdWedHelp = 10,
    kIdWedResolution = 12,
    kIdWedPixelWidth = 13,
    kIdWedPixelHeight = 15,
};

// The working state of one run of the dialog, reached through the window's data pointer. While
// `updating` is set, WedProc drops control events, so fields written by WedShow are not taken for
// the user's typing and fed back into the sizes.
struct WedState {
    ExportOptions* o;
    bool updating = false;
};

void WedSet(PwlWindow* d, int id, const std::string& text) {
    if (PwlWindow* c = pwl_ctl_get(d, id)) pwl_win_set_title(c, text.c_str());
}

// The decimals are held to 0 .. 6 whatever the record says; 6.5 with 2 decimals gives "6.50".
std::string WedNumber(double v, int decimals) {
    char text[48];
    std::snprintf(text, sizeof text, "%.*f", std::clamp(decimals, 0, 6), v);
    return text;
}

// Takes the whole field as one number, with trailing spaces allowed: "12 " reads as 12, while "",
// "abc" and "12x" return false. On false `*out` is untouched, so a half-typed entry leaves the
// record as it was.
bool WedRead(PwlWindow* d, int id, double* out) {
    const std::string t = DialogFieldText(d, id, 64);
    char* end = nullptr;
    const double v = std::strtod(t.c_str(), &end);
    if (end == t.c_str()) return false;
    while (end && *end == ' ') ++end;
    if (end && *end && *end != ' ') return false;
    *out = v;
    return true;
}

// Writes the record back into the fields. `except` is the field being typed in; it is skipped
// because rewriting it would replace the user's text in mid-entry. An `except` of 0 matches no
// field, so all are written.
void WedShow(PwlWindow* d, WedState* s, int except) {
    ExportOptions* o = s->o;
    s->updating = true;
    if (except != kIdWedWidth) WedSet(d, kIdWedWidth, WedNumber(o->width, o->decimals));
    if (except != kIdWedHeight) WedSet(d, kIdWedHeight, WedNumber(o->height, o->decimals));
    if (except != kIdWedResolution) WedSet(d, kIdWedResolution, std::to_string(o->resolution));
    if (except != kIdWedPixelWidth) WedSet(d, kIdWedPixelWidth, std::to_string(o->widthPixels));
    if (except != kIdWedPixelHeight) WedSet(d, kIdWedPixelHeight, std::to_string(o->heightPixels));
    const std::string unit = UnitShortNameText(o->unit);
    WedSet(d, kIdWedWidthUnit, unit);
    WedSet(d, kIdWedHeightUnit, unit);
    PwlWindow* chosen = pwl_ctl_get(d, o->customSize ? kIdWedCustom : kIdWedWindow);
    for (int id : {kIdWedWindow, kIdWedCustom})
        if (PwlWindow* m = pwl_ctl_get(d, id); m && chosen) pwl_ctl_check_radio(chosen, &m, 1);
    s->updating = false;
}

// Puts the size back to the window's own at the current resolution, the paper size following from
// the pixels. A base width of 800 on a 96 screen at resolution 300 gives 800 * 300 / 96 = 2500.
// The product is taken as a double so that it cannot overflow 32 bits, and fractions are cut off.
void WedWindowSize(ExportOptions* o) {
    o->widthPixels =
        static_cast<std::int32_t>(std::trunc(static_cast<double>(o->baseWidth) * o->resolution / o->screen));
    o->heightPixels =
        static_cast<std::int32_t>(std::trunc(static_cast<double>(o->baseHeight) * o->resolution / o->screen));
    ExportDlgSizeFromPixels(o);
}

std::int32_t WedProc(PwlWindow* w, PwlEvent* e) {
    auto* s = reinterpret_cast<WedState*>(pwl_win_get_data(w));
    if (!s) return 1;
    ExportOptions* o = s->o;
    if (e->kind == kPwlEvCreate) {
        ExportWindowBaseSize(o->window, &o->baseWidth, &o->baseHeight);
        // Both base sides are divisors in the proportion sums below, so neither may stay at 0.
        if (o->baseWidth < 1) o->baseWidth = 1;
        if (o->baseHeight < 1) o->baseHeight = 1;
        o->decimals = ExportDlgDecimals(o->unit, o->screen);
        if (o->resolution == o->screen) {
            o->widthPixels = o->baseWidth;
            o->heightPixels = o->baseHeight;
            ExportDlgSizeFromPixels(o);
        } else {
            // The paper size has to come from the window's pixels at the screen's resolution, so
            // that one stands in while it is worked out. Then the wanted resolution returns and
            // the pixels follow from the paper size: 960 pixels at 96 are 10 inches, which at 300
            // make 3000 pixels.
            const std::int32_t r = o->resolution;
            o->resolution = o->screen;
            o->widthPixels = o->baseWidth;
            o->heightPixels = o->baseHeight;
            ExportDlgSizeFromPixels(o);
            o->resolution = r;
            o->decimals = ExportDlgDecimals(o->unit, r);
            ExportDlgPixelsFromSize(o);
        }
        // The fit may lower the resolution in the record. If even that fails, the user is only
        // warned and the dialog still opens; the checks on OK then hold back a size out of range.
        if (!ExportDlgFitPixels(o)) ShowWarningBox(LoadResString(kStrExportTooLarge));
        o->customSize = 0;
        WedShow(w, s, 0);
        return 1;
    }
    if (e->kind == kPwlEvClose) {
        pwl_win_destroy(w);
        return 1;
    }
    if (e->kind != kPwlEvControl || s->updating) return 1;
    const int id = e->control.id;
    double v = 0;
    switch (id) {
        case kIdWedWidth:
            // An entry equal to the current value is no change and must not switch the dialog to a
            // custom size. The test is written as !(v > 0) so that a NaN, which fails every
            // comparison, is refused as well.
            if (!WedRead(w, id, &v) || std::fabs(v - o->width) < 1e-12 || !(v > 0)) return 1;
            o->customSize = 1;
            o->width = v;
            // The other side follows in the window's proportions: for a base of 800 by 600, a
            // width of 8 gives a height of 6.
            o->height = v * o->baseHeight / o->baseWidth;
            ExportDlgPixelsFromSize(o);
            WedShow(w, s, id);
            return 1;
        case kIdWedHeight:
            if (!WedRead(w, id, &v) || std::fabs(v - o->height) < 1e-12 || !(v > 0)) return 1;
            o->customSize = 1;
            o->height = v;
            o->width = v * o->baseWidth / o->baseHeight;
            ExportDlgPixelsFromSize(o);
            WedShow(w, s, id);
            return 1;
        case kIdWedResolution:
            // A new resolution keeps the paper size and recomputes the pixels. Values outside 1 ..
            // 32767 are passed over silently, as they turn up while a number is being typed.
            if (!WedRead(w, id, &v) || v < 1 || v > 32767 || static_cast<std::int32_t>(v) == o->resolution)
                return 1;
            o->resolution = static_cast<std::int32_t>(v);
            o->decimals = ExportDlgDecimals(o->unit, o->resolution);
            ExportDlgPixelsFromSize(o);
            WedShow(w, s, id);
            return 1;
        case kIdWedPixelWidth:
            if (!WedRead(w, id, &v) || static_cast<std::int32_t>(v) == o->widthPixels) return 1;
            // Only the side typed is clamped. The other is rounded from the proportions (1000 wide
            // on an 800 by 600 base gives 750) and may fall outside the limits, for instance to 0
            // on a very flat window; OK checks both sides.
            o->widthPixels = std::clamp(static_cast<std::int32_t>(v), 1, kExportMaxSide);
            o->heightPixels = static_cast<std::int32_t>(
                std::lround(o->widthPixels / (static_cast<double>(o->baseWidth) / o->baseHeight)));
            ExportDlgSizeFromPixels(o);
            o->customSize = 1;
            WedShow(w, s, id);
            return 1;
        case kIdWedPixelHeight:
            if (!WedRead(w, id, &v) || static_cast<std::int32_t>(v) == o->heightPixels) return 1;
            o->heightPixels = std::clamp(static_cast<std::int32_t>(v), 1, kExportMaxSide);
            o->widthPixels = static_cast<std::int32_t>(
                std::lround(o->heightPixels * static_cast<double>(o->baseWidth) / o->baseHeight));
            ExportDlgSizeFromPixels(o);
            o->customSize = 1;
            WedShow(w, s, id);
            return 1;
        case kIdWedWindow:
            // The sizes are reset only when coming from a custom size; choosing the window size
            // again just redraws the fields.
            if (o->customSize) {
                o->customSize = 0;
                WedWindowSize(o);
            }
            WedShow(w, s, 0);
            return 1;
        case kIdWedCustom:
            // The custom choice starts from the numbers already shown and changes none of them.
            o->customSize = 1;
            WedShow(w, s, 0);
            return 1;
        case kIdWedHelp:
            ShowHelpTopic(1, 5010);
            return 1;
        case 1: {
            // The paper limits are half an inch to 100 inches a side whatever the unit, so both
            // sides are converted first. The 1e-9 allows for rounding in the conversion, so that
            // 1.27 cm still counts as 0.5 inch. A refused entry leaves the dialog open with its
            // values.
            double wi = 0, hi = 0;
            UnitsConvert(&wi, kUnitInch, o->width, o->unit);
            UnitsConvert(&hi, kUnitInch, o->height, o->unit);
            const bool good = wi >= 0.5 - 1e-9 && wi <= 100 + 1e-9 && hi >= 0.5 - 1e-9 && hi <= 100 + 1e-9 &&
                              o->widthPixels >= 1 && o->widthPixels <= kExportMaxSide &&
                              o->heightPixels >= 1 && o->heightPixels <= kExportMaxSide &&
                              o->resolution >= 0 && o->resolution <= 32767;
            if (!good) {
                ReportError(kSevError, kMsgNumberOutOfRange, "1", "20000");
                return 1;
            }
            // `result` is set nowhere else in the dialog. Cancel and the close box leave it as it
            // came in, 0 in a fresh record, though the sizes in the record may have changed by
            // then.
            o->result = 1;
            pwl_win_destroy(w);
            return 1;
        }
        case 2:
            pwl_win_destroy(w);
            return 1;
        default:
            return 1;
    }
}

}  // namespace

Flag16 ExportOptionsDialog(ExportOptions* o) {
    // The state and the strings are locals that the dialog reaches by pointer, so they must stay
    // alive until the run below has returned.
    WedState s{o};
    const std::string title = LoadResString(kStrSaveWindowOptionsTitle),
                      own = LoadResString(kStrExportWindowSize), custom = LoadResString(kStrExportCustomSize),
                      width = LoadResString(kStrExportWidth), height = LoadResString(kStrExportHeight),
                      res = LoadResString(kStrExportResolution), pw = LoadResString(kStrExportPixelWidth),
                      ph = LoadResString(kStrExportPixelHeight), cancel = LoadResString(kStrCancel),
                      help = LoadResString(kStrLayoutHelpButton);
    // Each rectangle is given as top, left, bottom, right. The unit texts and the edit fields
    // start empty and are filled by WedShow on creation. No count is passed on, so the empty last
    // entry has to stay at the end.
    const PwlControlDef defs[] = {
        DialogDef(kPwlTypeModal, 40, 40, 196, 300, title.c_str(), 0),
        DialogDef(kPwlCtlRadio, 6, 8, 16, 250, own.c_str(), kIdWedWindow),
        DialogDef(kPwlCtlRadio, 20, 8, 30, 250, custom.c_str(), kIdWedCustom, kPwlCtlRadioGroupEnd),
        DialogDef(kPwlCtlText, 38, 16, 48, 100, width.c_str(), 20),
        DialogDef(kPwlCtlEdit, 36, 104, 50, 170, "", kIdWedWidth),
        DialogDef(kPwlCtlText, 38, 174, 48, 220, "", kIdWedWidthUnit),
        DialogDef(kPwlCtlText, 56, 16, 66, 100, height.c_str(), 21),
        DialogDef(kPwlCtlEdit, 54, 104, 68, 170, "", kIdWedHeight),
        DialogDef(kPwlCtlText, 56, 174, 66, 220, "", kIdWedHeightUnit),
        DialogDef(kPwlCtlText, 78, 8, 88, 160, res.c_str(), 22),
        DialogDef(kPwlCtlEdit, 76, 164, 90, 220, "", kIdWedResolution),
        DialogDef(kPwlCtlText, 98, 16, 108, 100, pw.c_str(), 14),
        DialogDef(kPwlCtlEdit, 96, 104, 110, 170, "", kIdWedPixelWidth),
        DialogDef(kPwlCtlText, 116, 16, 126, 100, ph.c_str(), 16),
        DialogDef(kPwlCtlEdit, 114, 104, 128, 170, "", kIdWedPixelHeight),
        DialogDef(kPwlCtlPushButton, 138, 8, 152, 58, "OK", 1, kPwlCtlDefault),
        DialogDef(kPwlCtlPushButton, 138, 64, 152, 114, cancel.c_str(), 2),
        DialogDef(kPwlCtlPushButton, 138, 120, 152, 170, help.c_str(), kIdWedHelp),
        PwlControlDef{},
    };
    if (!RunNumberedDialog(5010, defs, kWedEvents, WedProc, reinterpret_cast<PwlAttrValue>(&s))) return 0;
    return o->result;
}
