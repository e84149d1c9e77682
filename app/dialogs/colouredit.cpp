// The colour editor dialog: the red, green and blue fields and the hue,
// saturation and brightness fields follow each other, out-of-range entries are
// put back to their limit at once, and OK hands the colour back.
#include "dialogs/colouredit.h"

#include <cstdio>
#include <string>
#include <vector>

#include "core/basics.h"
#include "core/messages.h"
#include "dialogs/dlgdef.h"
#include "dialogs/dlgrun.h"
#include "dialogs/hooks.h"
#include "dialogs/popup.h"
#include "pwlwin/src/pwl_ctl.h"
#include "pwlwin/src/pwl_draw.h"
#include "pwlwin/src/pwl_window.h"
#include "res/msgids.h"

namespace {

constexpr int kOk = 1, kCancel = 2, kHelp = 17, kSample = 16;
// First ids of four runs of three: component i has the id base + i, so fields take 4 to 9 and bars
// 10 to 15. The event ranges and the loops depend on the runs staying unbroken.
constexpr int kRedField = 4, kHueField = 7, kRedBar = 10, kHueBar = 13;
constexpr std::int32_t kHelpTopic = 1750;

// The current colour in both forms, shared by all the functions here. Both are kept because rgb
// cannot give back every hsv: a grey has no hue of its own.
std::uint32_t gRgb = 0, gHsv = 0;
// Set while the dialog writes its own fields, whose change events it then ignores.
bool gFilling = false;
// The sample's rectangle in the dialog's pixels, found from its control.
PwlRect gSampleRect{};

// Ties one run of the dialog to the caller's colour; stored becomes true only if OK changed it.
struct Run {
    std::uint32_t* colour;
    bool stored = false;
};

// Index 0 is the highest of the three bytes: 0x123456 gives 0x12, 0x34 and 0x56 for 0, 1 and 2.
int Component(std::uint32_t packed, int index) {
    return static_cast<int>((packed >> (16 - 8 * index)) & 0xFF);
}

// The reverse of Component. Each part must lie in 0..255, or it would spill into its neighbour.
std::uint32_t Pack(int a, int b, int c) {
    return (static_cast<std::uint32_t>(a) << 16) | (static_cast<std::uint32_t>(b) << 8) |
           static_cast<std::uint32_t>(c);
}

// The integer in a field, or false when it holds none.
bool FieldInt(PwlWindow* dialog, int id, int* value) {
    PwlWindow* c = pwl_ctl_get(dialog, id);
    if (!c) return false;
    char text[32];
    pwl_win_get_title(c, text, sizeof text);
    StrTrimLeft(text);
    StrTrimRight(text);
    // The number must reach the end of the trimmed text, so " 12 " is accepted and "12x" is not.
    const char* end = StrToInt(text, value);
    return end && *end == '\0';
}

// A field that already reads as the value is left alone: with 12, the text " 12" keeps its space,
// so the entry being typed is not rewritten.
void SetFieldInt(PwlWindow* dialog, int id, int value) {
    PwlWindow* c = pwl_ctl_get(dialog, id);
    if (!c) return;
    int now = 0;
    if (FieldInt(dialog, id, &now) && now == value) return;
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    pwl_win_set_title(c, text);
}

void SetBar(PwlWindow* dialog, int id, int value) {
    if (PwlWindow* c = pwl_ctl_get(dialog, id)) pwl_scroll_set_pos(c, 2, value);
}

// Only marks the area; the painting happens in the update event.
void RedrawSample(PwlWindow* dialog) {
    if (pwl_win_is_valid(dialog)) pwl_win_invalidate_rect(dialog, &gSampleRect);
}

// Both setters end here, with the two forms of one colour. The fields and bars are written first,
// then the globals are replaced.
void ShowBoth(PwlWindow* dialog, std::uint32_t rgb, std::uint32_t hsv) {
    // Compared before gRgb is overwritten. A change of hsv alone, such as the hue of a grey, needs
    // no new sample.
    bool changed = rgb != gRgb;
    // Only the call that raised the flag lowers it again.
    bool outer = !gFilling;
    gFilling = true;
    for (int i = 0; i < 3; ++i) {
        SetFieldInt(dialog, kRedField + i, Component(rgb, i));
        SetBar(dialog, kRedBar + i, Component(rgb, i));
        SetFieldInt(dialog, kHueField + i, Component(hsv, i));
        SetBar(dialog, kHueBar + i, Component(hsv, i));
    }
    gRgb = rgb;
    gHsv = hsv;
    if (outer) gFilling = false;
    if (changed) RedrawSample(dialog);
}

// Reads the three fields from `first`; an unreadable or out-of-range entry
// becomes its limit and is written back.
std::uint32_t ReadTriple(PwlWindow* dialog, int first, const int limits[3]) {
    int v[3];
    for (int i = 0; i < 3; ++i) {
        // Values on either side go to the upper limit: for red, both 300 and -5 become 255.
        if (!FieldInt(dialog, first + i, &v[i]) || v[i] < 0 || v[i] > limits[i]) {
            v[i] = limits[i];
            gFilling = true;
            SetFieldInt(dialog, first + i, v[i]);
            gFilling = false;
        }
    }
    return Pack(v[0], v[1], v[2]);
}

constexpr int kRgbLimits[3] = {255, 255, 255};
// Hue runs in 240 steps, 0 to 239, whereas saturation and value include 240.
constexpr int kHsvLimits[3] = {239, 240, 240};

void DrawSample(PwlWindow* dialog) {
    ColourSampleDraw(dialog, gSampleRect.top, gSampleRect.left, gSampleRect.bottom, gSampleRect.right, gRgb);
}

// The sample control is only a placeholder: its client area is converted to dialog coordinates and
// the control is hidden. Without it the rectangle stays empty and ColourSampleDraw paints nothing.
void FindSampleRect(PwlWindow* dialog) {
    gSampleRect = PwlRect{};
    PwlWindow* c = pwl_ctl_get(dialog, kSample);
    if (!c) return;
    PwlRect r{};
    pwl_win_get_client_rect(c, &r);
    // pwl_point_make takes the horizontal part first, although PwlPoint stores the vertical one
    // first.
    PwlPoint corners[2] = {pwl_point_make(r.left, r.top), pwl_point_make(r.right, r.bottom)};
    pwl_win_translate_points(c, dialog, corners, 2);
    gSampleRect = PwlRect{pwl_point_v(corners[0]), pwl_point_h(corners[0]), pwl_point_v(corners[1]),
                          pwl_point_h(corners[1])};
    pwl_win_show(c, 0);
}

}  // namespace

void ColourDialogSetRgb(std::uint32_t rgb, PwlWindow* dialog) {
    // The hue starts from the current one, so a conversion that leaves it unset does not make it
    // jump to 0. Note the output order: saturation, hue, value.
    std::int32_t s = 0, h = Component(gHsv, 0), v = 0;
    RgbToHsv240(rgb, &s, &h, &v);
    ShowBoth(dialog, rgb, Pack(h, s, v));
}

// Keeps the given triple as it is and derives only rgb, so rounding cannot alter the hue fields
// during editing. The conversion returns blue, red, green, and Pack restores the order.
void ColourDialogSetHsv(std::uint32_t hsv, PwlWindow* dialog) {
    std::int32_t r = 0, g = 0, b = 0;
    HsvToRgb240(hsv, &b, &r, &g);
    ShowBoth(dialog, Pack(r, g, b), hsv);
}

// After the dialog has closed this is still the last colour shown, even when the user cancelled.
std::uint32_t ColourDialogCurrentRgb() {
    return gRgb;
}

std::uint32_t ColourDialogCurrentHsv() {
    return gHsv;
}

// Field and bar events build a new triple and pass it to a setter only if it differs from the
// current one, which updates everything else. The caller's colour is written by OK alone.
std::int32_t ColourEditDlgProc(PwlWindow* dialog, PwlEvent* event) {
    auto* run = reinterpret_cast<Run*>(pwl_win_get_data(dialog));
    switch (event->kind) {
        case kPwlEvCreate: {
            // Comes before the first colour is set, because that already invalidates the sample's
            // rectangle.
            FindSampleRect(dialog);
            // The ranges have to be in place before ShowBoth sets the bar positions.
            for (int i = 0; i < 6; ++i)
                if (PwlWindow* bar = pwl_ctl_get(dialog, kRedBar + i))
                    pwl_scroll_set_range(bar, 2, 0, i < 3 ? 255 : i == 3 ? 239 : 240);
            std::uint32_t given = run && run->colour ? *run->colour & 0xFFFFFF : 0;
            // The complement first, so that every field, bar and the sample are filled.
            gRgb = ~given & 0xFFFFFF;
            ColourDialogSetRgb(given, dialog);
            return 1;
        }
        case kPwlEvUpdate:
            DrawSample(dialog);
            return 1;
        case kPwlEvControl:
            break;
        default:
            return 1;
    }
    int id = event->control.id;
    // Ends the loop in which writing a field would raise an event that writes the fields again.
    if (gFilling) return 1;
    if (id >= kRedField && id < kRedField + 3) {
        if (event->control.a != 0) return 1;  // focus changes
        std::uint32_t rgb = ReadTriple(dialog, kRedField, kRgbLimits);
        if (rgb != gRgb) ColourDialogSetRgb(rgb, dialog);
    } else if (id >= kHueField && id < kHueField + 3) {
        if (event->control.a != 0) return 1;
        std::uint32_t hsv = ReadTriple(dialog, kHueField, kHsvLimits);
        if (hsv != gHsv) ColourDialogSetHsv(hsv, dialog);
    } else if (id >= kRedBar && id < kRedBar + 3) {
        int i = id - kRedBar;
        std::int32_t v = Component(gRgb, i);
        SpinStep(event->control.a, event->control.b, &v, 255, 0);
        // Only the bar's own component changes: stepping green up by one turns 0x102030 into
        // 0x102130.
        int c[3] = {Component(gRgb, 0), Component(gRgb, 1), Component(gRgb, 2)};
        c[i] = v;
        std::uint32_t rgb = Pack(c[0], c[1], c[2]);
        if (rgb != gRgb) ColourDialogSetRgb(rgb, dialog);
    } else if (id >= kHueBar && id < kHueBar + 3) {
        int i = id - kHueBar;
        std::int32_t v = Component(gHsv, i);
        // Hue alone passes 1 as the last argument; its limit is 239 against 240 for the other two.
        SpinStep(event->control.a, event->control.b, &v, kHsvLimits[i], i == 0);
        int c[3] = {Component(gHsv, 0), Component(gHsv, 1), Component(gHsv, 2)};
        c[i] = v;
        std::uint32_t hsv = Pack(c[0], c[1], c[2]);
        if (hsv != gHsv) ColourDialogSetHsv(hsv, dialog);
    } else if (id == kOk) {
        // OK reads the red, green and blue fields again and does not correct them: an invalid
        // entry keeps the dialog open.
        int v[3];
        for (int i = 0; i < 3; ++i)
            if (!FieldInt(dialog, kRedField + i, &v[i]) || v[i] < 0 || v[i] > 255) return 1;
        if (run && run->colour) {
            std::uint32_t chosen = Pack(v[0], v[1], v[2]);
            // Must precede the write, which would make both sides equal. Bits above the low 24 do
            // not count as a change.
            run->stored = chosen != (*run->colour & 0xFFFFFF);
            *run->colour = chosen;
        }
        pwl_win_destroy(dialog);
    } else if (id == kCancel) {
        // Nothing was stored, so DlgRun1750 returns 0 and the colour stays as given.
        pwl_win_destroy(dialog);
    } else if (id == kHelp) {
        DlgShowHelp(1, kHelpTopic);
    }
    return 1;
}

Flag16 DlgRun1750(std::uint32_t* colour) {
    if (!colour) return 0;
    // Copied: the ten texts outlast the resource ring's slots.
    auto text = [](MessageId id) { return std::string(LoadResString(id)); };
    const std::string title = text(kStrColourEditTitle), ok = text(kStrColourEditOk),
                      cancel = text(kStrCancel), help = text(kStrColourEditHelp);
    const std::string labels[6] = {text(kStrColourEditRed),        text(kStrColourEditGreen),
                                   text(kStrColourEditBlue),       text(kStrColourEditHue),
                                   text(kStrColourEditSaturation), text(kStrColourEditValue)};
    // The entries point into the strings above, which therefore have to outlive the dialog.
    std::vector<PwlControlDef> defs;
    defs.push_back(DialogDef(kPwlTypeModal, 30, 30, 146, 290, title.c_str(), 0));
    for (int i = 0; i < 6; ++i) {
        // Rows are 16 units apart, so the hue row, i = 3, starts at 56.
        int top = 8 + i * 16;
        defs.push_back(DialogDef(kPwlCtlText, top + 2, 8, top + 12, 58, labels[i].c_str(), 0));
        // For i = 3 the id is 7 - 3 + 3 = 7, the hue field. The bars need no such case, as their
        // ids run on from red to value.
        defs.push_back(
            DialogDef(kPwlCtlEdit, top, 60, top + 12, 90, "", (i < 3 ? kRedField : kHueField - 3) + i));
        defs.push_back(DialogDef(kPwlCtlHScroll, top + 1, 94, top + 11, 190, "", kRedBar + i));
    }
    defs.push_back(DialogDef(kPwlCtlGroupBox, 8, 198, 56, 252, "", kSample));
    defs.push_back(
        DialogDef(kPwlCtlPushButton, 8 + 6 * 16, 8, 8 + 6 * 16 + 14, 58, ok.c_str(), kOk, kPwlCtlDefault));
    defs.push_back(
        DialogDef(kPwlCtlPushButton, 8 + 6 * 16, 64, 8 + 6 * 16 + 14, 114, cancel.c_str(), kCancel));
    defs.push_back(DialogDef(kPwlCtlPushButton, 8 + 6 * 16, 120, 8 + 6 * 16 + 14, 170, help.c_str(), kHelp));
    defs.push_back(PwlControlDef{});
    // Lives on this stack frame and is reached through the dialog's data until it closes.
    Run run{colour};
    if (!RunModelessDialog(defs.data(), 0xffffffffu, ColourEditDlgProc, reinterpret_cast<PwlAttrValue>(&run)))
        return 0;
    return run.stored ? 1 : 0;
}
