// The font style dialog: face, size, style bits, text and background colours
// and the background kind of one font, or the common font of several objects.
#include "dialogs/fontstyledlg.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/messages.h"
#include "core/strings.h"
#include "dialogs/dlgdef.h"
#include "dialogs/dlgrun.h"
#include "dialogs/hooks.h"
#include "dialogs/piccontrol.h"
#include "dialogs/styledlg.h"
#include "dialogs/styledlg_int.h"
#include "dialogs/stylepalette.h"
#include "dialogs/stylesample.h"
#include "draw/bitmap.h"
#include "draw/text.h"
#include "draw/textbox.h"
#include "kestrel/dlgpresets.h"
#include "pwlwin/src/pwl_ctl.h"
#include "pwlwin/src/pwl_window.h"
#include "res/msgids.h"
#include "values/value.h"

namespace {

constexpr std::int32_t kFontDialog = 3200;
// Ids 1 and 2 belong to the OK and Cancel buttons and stand as plain numbers in the dialog
// procedure and the control list. Static texts and group boxes get id 0.
enum : int {
    kFdFace = 4,
    kFdSize = 5,
    kFdBold = 6,
    kFdItalic = 7,
    kFdUnderline = 8,
    kFdShadow = 10,
    kFdSample = 11,
    kFdTextColour = 13,
    kFdBackColour = 16,
    kFdAllCaps = 19,
    kFdExpanded = 20,
    kFdNoBack = 21,
    kFdHalo = 22,
    kFdBox = 23,
    kFdHelp = 24,
};

// The window data of the dialog points to this. It lives on FontStyleDialog's stack together with
// the record, so both are valid only while that call runs the dialog.
struct FontStyleRun {
    FontStyleDlgRec* rec = nullptr;
    // True while the code itself writes to the controls. The dialog procedure then drops control
    // events, so a text set by the program is not taken for an entry of the user.
    bool filling = false;
};

FontStyleRun* FontRunOf(PwlWindow* d) {
    return reinterpret_cast<FontStyleRun*>(pwl_win_get_data(d));
}

void FdCheck(PwlWindow* d, int id, bool on) {
    if (PwlWindow* c = pwl_ctl_get(d, id)) pwl_ctl_set_checked(c, on ? 1 : 0);
}

// Picture controls, such as the colour fields, are switched through the picture control layer;
// other controls are enabled as plain windows. An id without a control is ignored.
void FdEnable(PwlWindow* d, int id, bool on) {
    if (PicCtlFind(d, id)) {
        PicCtlSetEnabled(d, id, on ? 1 : 0);
        return;
    }
    if (PwlWindow* c = pwl_ctl_get(d, id)) pwl_win_enable(c, on ? 1 : 0);
}

// A part set by the user counts as changed and has one common value from then on, so it leaves the
// mixed set in the same step.
void FdMark(FontStyleDlgRec* r, std::uint32_t bits) {
    r->changed |= bits;
    r->mixed &= ~bits;
}

// Faces are compared by what the lookup returns for both names, not by the raw strings. The buffer
// is cleared first, so all 32 bytes are defined even after a short name; FontSamplePicture copies
// the array whole.
void FdLookup(const char* face, char out[32]) {
    std::memset(out, 0, 32);
    FontLookup(face ? face : "", out);
}

// Draws the record's font into a new picture as large as the control's client area. Call it after
// the record has been updated, since nothing is read from the other controls.
void FdShowSample(PwlWindow* d, FontStyleRun* run) {
    PwlWindow* c = pwl_ctl_get(d, kFdSample);
    if (!c) return;
    PwlRect area{};
    pwl_win_get_client_rect(c, &area);
    BitmapRec* picture =
        FontSamplePicture(LoadResString(kStrFontDialogSample), &run->rec->font, &area, SysColourGet(5));
    PicCtlPut(d, kFdSample, picture);
}

// The colour control 16 follows the background kind.
void FdEnableBackground(PwlWindow* d, FontStyleRun* run) {
    const FontStyle& f = run->rec->font;
    // The colour matters only with a halo or a box, and may be edited only when the caller enabled
    // the background part. With halo 0 and opaque 1 the control is active if that part is enabled;
    // with both 0 it is inactive either way.
    FdEnable(d, kFdBackColour, (f.halo || f.opaque) && (run->rec->enabled & kFontPartBackground));
}

// Exactly one of the three is checked. Halo goes first, so a font with both halo and opaque set
// shows as halo.
void FdShowRadios(PwlWindow* d, const FontStyle& f) {
    const int chosen = f.halo ? kFdHalo : f.opaque ? kFdBox : kFdNoBack;
    for (int id : {kFdNoBack, kFdHalo, kFdBox}) FdCheck(d, id, id == chosen);
}

// Selects the first list entry whose looked-up face equals that of the font, regardless of case.
// When none matches, the selection is left as it is.
void FdSelectFace(PwlWindow* d, const FontStyle& f) {
    PwlWindow* list = pwl_ctl_get(d, kFdFace);
    if (!list) return;
    char want[32];
    FdLookup(f.faceName, want);
    for (int i = 0; i < pwl_list_count(list); ++i) {
        char item[64] = "";
        pwl_list_get_text(list, i, item, sizeof item);
        char got[32];
        FdLookup(item, got);
        if (StrEqualNoCase(got, want)) {
            pwl_list_select(list, i, 1);
            return;
        }
    }
}

// Fills the controls from the record. The face list must be filled before FdSelectFace searches
// it, and the filling flag covers the whole run so that the events of these writes are not handled
// as edits.
void FdOpen(PwlWindow* d, FontStyleRun* run) {
    FontStyleDlgRec* r = run->rec;
    run->filling = true;
    if (PwlWindow* list = pwl_ctl_get(d, kFdFace)) {
        char face[64];
        for (std::int32_t n = 0; FontListGetNthShown(n, face, sizeof face); ++n)
            pwl_list_insert(list, -1, face);
    }
    if (PwlWindow* size = pwl_ctl_get(d, kFdSize)) {
        if (r->enabled & kFontPartSize) {
            const std::string sizes = LoadResString(kStrFontSizes);
            std::size_t start = 0;
            // Splits the size list at semicolons and skips empty pieces: "8;10;;12" adds 8, 10 and
            // 12. After the last piece start lies past the end, which ends the loop.
            while (start < sizes.size()) {
                std::size_t end = sizes.find(';', start);
                if (end == std::string::npos) end = sizes.size();
                if (end > start) pwl_list_insert(size, -1, sizes.substr(start, end - start).c_str());
                start = end + 1;
            }
            // Objects with different sizes get an empty field, so the size in the record is not
            // shown as if they shared it.
            if (r->mixed & kFontPartSize)
                pwl_win_set_title(size, "");
            else
                CtlSetIntText(size, r->font.pointSize);
        } else {
            pwl_win_show(size, 0);
        }
    }
    FdSelectFace(d, r->font);
    FdShowSample(d, run);
    // The colour controls get the addresses of the colours inside the record, so the record must
    // not move while the dialog is open. A mixed part is drawn with the flag 1.
    ColorControlBind(d, kFdBackColour, &r->font.backColour);
    ColorControlDraw(d, kFdBackColour, r->font.backColour, (r->mixed & kFontPartBackground) ? 1 : 0);
    ColorControlBind(d, kFdTextColour, &r->font.foreColour);
    ColorControlDraw(d, kFdTextColour, r->font.foreColour, (r->mixed & kFontPartColour) ? 1 : 0);
    // The style masks 1, 2, 4 and 32 must agree with those the dialog procedure toggles for the
    // same four ids.
    FdCheck(d, kFdBold, r->font.style & 1);
    FdCheck(d, kFdItalic, r->font.style & 2);
    FdCheck(d, kFdUnderline, r->font.style & 4);
    FdCheck(d, kFdShadow, r->font.style & 32);
    FdCheck(d, kFdAllCaps, r->font.allCaps != 0);
    FdCheck(d, kFdExpanded, r->font.expanded != 0);
    FdShowRadios(d, r->font);
    // All three radio buttons hang on the background part alone; the halo part is not asked.
    for (int id : {kFdNoBack, kFdHalo, kFdBox}) FdEnable(d, id, (r->enabled & kFontPartBackground) != 0);
    FdEnableBackground(d, run);
    run->filling = false;
}

// The size typed: 1..999; an unreadable or clamped entry is rewritten.
void FdSizeTyped(PwlWindow* d, FontStyleRun* run) {
    PwlWindow* c = pwl_ctl_get(d, kFdSize);
    if (!c) return;
    FontStyleDlgRec* r = run->rec;
    char text[32] = "";
    pwl_win_get_title(c, text, sizeof text);
    double v = 0;
    bool readable = StyleReadNumber(text, &v);
    // An unreadable entry falls back to the size in the record. The limits are applied while the
    // value is still an int, before it is narrowed to 16 bits: 2000 becomes 999 and 0 becomes 1,
    // and both are written back to the field.
    int size = readable ? static_cast<int>(v) : r->font.pointSize;
    bool rewrite = !readable;
    if (size > 999) size = 999, rewrite = true;
    if (size < 1) size = 1, rewrite = true;
    if (size != r->font.pointSize) r->font.pointSize = static_cast<std::int16_t>(size);
    // Marked even when the number equals the old one, because typing a size into a mixed field
    // gives all the objects that size.
    FdMark(r, kFontPartSize);
    if (rewrite) {
        // The flag keeps this write from coming back as another size event. The whole text is then
        // selected, so the next key replaces it.
        run->filling = true;
        CtlSetIntText(c, r->font.pointSize);
        pwl_ctl_set_text_sel(c, 0, 32767);
        run->filling = false;
    }
}

// Keeps halo and opaque from being set together: choosing one clears the other, and the bits
// marked tell which of the two fields the choice touched.
void FdRadio(PwlWindow* d, FontStyleRun* run, int id) {
    FontStyleDlgRec* r = run->rec;
    FontStyle& f = r->font;
    // Read before any FdMark call, since FdMark clears these bits.
    const bool mixed = (r->mixed & (kFontPartHalo | kFontPartBackground)) != 0;
    if (id == kFdNoBack) {
        std::uint32_t bits = 0;
        if (f.halo) bits |= kFontPartHalo;
        if (f.opaque) bits |= kFontPartBackground;
        f.halo = 0;
        f.opaque = 0;
        FdMark(r, bits);
    } else if (id == kFdHalo) {
        f.halo = 1;
        if (f.opaque) {
            f.opaque = 0;
            // Going from box to halo alters two fields: opaque 1 and halo 0 become opaque 0 and
            // halo 1. Both bits are marked so that the change of each is reported.
            FdMark(r, kFontPartHalo | kFontPartBackground);
        } else {
            // With mixed objects the record's opaque 0 need not hold for each of them, so the
            // background part is reported too although only halo was written here.
            FdMark(r, mixed ? kFontPartHalo | kFontPartBackground : kFontPartHalo);
        }
    } else {
        f.opaque = 1;
        if (f.halo) {
            f.halo = 0;
            FdMark(r, kFontPartHalo | kFontPartBackground);
        } else {
            FdMark(r, mixed ? kFontPartHalo | kFontPartBackground : kFontPartBackground);
        }
    }
    FdShowRadios(d, f);
}

}  // namespace

// Edits go to the record only; OK sets its result to 1, Cancel and closing set 0, and
// FontStyleDialog reads it once the window is gone. Each control event updates the record and the
// marks first, then the background control and the sample, which are both derived from the record.
std::int32_t FontStyleDialogProc(PwlWindow* d, PwlEvent* e) {
    FontStyleRun* run = FontRunOf(d);
    // Events that arrive without window data are answered without touching a record.
    if (!run || !run->rec) return 1;
    FontStyleDlgRec* r = run->rec;
    switch (e->kind) {
        case kPwlEvCreate:
            FdOpen(d, run);
            return 1;
        case kPwlEvDestroy:
            // The colour controls were bound to addresses in the record, which ends with
            // FontStyleDialog's call, so the bindings are dropped along with the window.
            ColorControlForget(d);
            PicCtlRemoveDialog(d);
            return 1;
        case kPwlEvClose:
            r->result = 0;
            pwl_win_destroy(d);
            return 1;
        case kPwlEvControl:
            break;
        default:
            return 1;
    }
    if (run->filling) return 1;
    const int id = e->control.id;
    // redraw tells whether the sample has to be drawn again, wait whether the wait cursor shows
    // meanwhile. Cases that return early skip both the sample and the background control.
    bool redraw = true, wait = true;
    switch (id) {
        case 1:
            r->result = 1;
            pwl_win_destroy(d);
            return 1;
        case 2:
            r->result = 0;
            pwl_win_destroy(d);
            return 1;
        case kFdHelp:
            DlgShowHelp(1, kFontDialog);
            return 1;
        case kFdFace: {
            PwlWindow* list = pwl_ctl_get(d, kFdFace);
            const int chosen = list ? pwl_list_first_selected(list) : -1;
            if (chosen < 0) return 1;
            char item[64] = "";
            pwl_list_get_text(list, chosen, item, sizeof item);
            char face[32], current[32];
            FdLookup(item, face);
            FdLookup(r->font.faceName, current);
            // Picking the current face again changes nothing, unless the face was mixed: then the
            // same pick makes it the common face and has to be marked.
            if (StrEqualNoCase(face, current) && !(r->mixed & kFontPartFace)) return 1;
            std::memset(r->font.faceName, 0, sizeof r->font.faceName);
            StrCopyBounded(r->font.faceName, face, sizeof r->font.faceName);
            FdMark(r, kFontPartFace);
            break;
        }
        case kFdSize:
            // With a non-zero the size is only marked; the field is read, corrected and shown in
            // the sample on an event with a equal to 0.
            if (e->control.a != 0) {
                FdMark(r, kFontPartSize);
                return 1;
            }
            FdSizeTyped(d, run);
            break;
        case kFdBold:
        case kFdItalic:
        case kFdUnderline:
        case kFdShadow: {
            const std::uint32_t bit = id == kFdBold ? 1 : id == kFdItalic ? 2 : id == kFdUnderline ? 4 : 32;
            const std::uint32_t part = id == kFdBold        ? kFontPartBold
                                       : id == kFdItalic    ? kFontPartItalic
                                       : id == kFdUnderline ? kFontPartUnderline
                                                            : kFontPartShadow;
            // The record is toggled and the check is then set from it, so the two cannot drift
            // apart. Italic on a style of 5 gives 5 ^ 2 = 7, and a second click gives 5 again.
            r->font.style ^= bit;
            FdCheck(d, id, (r->font.style & bit) != 0);
            FdMark(r, part);
            break;
        }
        case kFdAllCaps:
            r->font.allCaps = r->font.allCaps ? 0 : 1;
            FdCheck(d, id, r->font.allCaps != 0);
            FdMark(r, kFontPartAllCaps);
            break;
        case kFdExpanded:
            r->font.expanded = r->font.expanded ? 0 : 1;
            FdCheck(d, id, r->font.expanded != 0);
            FdMark(r, kFontPartExpanded);
            break;
        case kFdTextColour:
            wait = false;
            // A result of 0 from the picker means nothing to take over: the part is not marked and
            // the sample stays.
            redraw =
                StylePickerFillList(d, id, &r->font.foreColour, (r->mixed & kFontPartColour) ? 1 : 0) != 0;
            if (redraw) FdMark(r, kFontPartColour);
            break;
        case kFdBackColour: {
            wait = false;
            // Kept in a local because FdMark clears the bit. With a mixed background the halo part
            // is marked as well, so the kind goes along with the colour.
            const bool mixed = (r->mixed & kFontPartBackground) != 0;
            redraw = StylePickerFillList(d, id, &r->font.backColour, mixed ? 1 : 0) != 0;
            if (redraw) FdMark(r, mixed ? kFontPartHalo | kFontPartBackground : kFontPartBackground);
            break;
        }
        case kFdNoBack:
        case kFdHalo:
        case kFdBox:
            wait = id != kFdBox;
            FdRadio(d, run, id);
            break;
        default:
            return 1;
    }
    // A radio button may just have switched the background kind, on which the colour control
    // depends.
    FdEnableBackground(d, run);
    if (redraw) {
        if (wait) pwl_cursor_set_wait();
        FdShowSample(d, run);
        if (wait) pwl_cursor_end_wait();
    }
    return 1;
}

BitmapRec* FontSamplePicture(const char* text, const FontStyle* font, const PwlRect* rect,
                             std::uint32_t background) {
    if (!font || !rect) return nullptr;
    const int w = rect->right - rect->left, h = rect->bottom - rect->top;
    PwlWindow* s = StylePictureBegin(w, h);
    if (!s) return nullptr;
    // The fields of the rectangle run top, left, bottom, right, hence height before width.
    const PwlRect all{0, 0, static_cast<std::int16_t>(h), static_cast<std::int16_t>(w)};
    StyleSampleFillRect(s, &all, background);
    // The size and the face are adjusted in a copy; the caller's font stays as it was.
    FontStyle f = *font;
    f.pointSize = static_cast<std::int16_t>(std::clamp<int>(f.pointSize, 1, 999));
    char face[32];
    FdLookup(f.faceName, face);
    std::memcpy(f.faceName, face, sizeof f.faceName);
    DrawTextBoxLines(s, &all, &f, text ? text : "", 1);
    return StylePictureEnd(s);
}

BitmapRec* FontSampleDefault(const PwlRect* rect) {
    if (!rect) return nullptr;
    const int w = rect->right - rect->left, h = rect->bottom - rect->top;
    PwlWindow* s = StylePictureBegin(w, h);
    if (!s) return nullptr;
    const PwlRect all{0, 0, static_cast<std::int16_t>(h), static_cast<std::int16_t>(w)};
    StyleSampleFillRect(s, &all, SysColourGet(18));
    const char* text = LoadResString(kStrStyleMixed);
    // A text wider than the picture starts at the left edge: width 100 and text 140 give -20,
    // raised to 0. The height is treated the same way.
    StylePictureText(s, std::max(0, (w - StylePictureTextWidth(text)) / 2),
                     std::max(0, (h - StylePictureLineHeight()) / 2), text);
    return StylePictureEnd(s);
}

void CtlSetIntText(PwlWindow* control, std::int16_t value) {
    if (!control) return;
    // The longest value, -32768, needs 7 bytes with its terminator.
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    pwl_win_set_title(control, text);
}

Flag16 FontStyleDialog(FontStyle* font, std::uint32_t* changed, std::uint32_t enabled, std::uint32_t mixed) {
    if (!font) return 0;
    // While a preset is current no window opens: the font comes from the preset value and all
    // parts are reported as changed. A missing preset or one of another type counts as a cancelled
    // dialog.
    if (const ValueCell* preset = nullptr; DlgCurrentPreset(&preset)) {
        if (!preset || preset->type != kValFont || !GetFontOfValue(preset, font)) return 0;
        if (changed) *changed = 0xFFFFFFFFu;
        return 1;
    }
    StylePickersEnsure();
    FontStyleDlgRec rec;
    // The dialog works on this copy, so the caller's font is not touched before OK.
    rec.font = *font;
    rec.enabled = enabled;
    rec.mixed = mixed;
    FontStyleRun run;
    run.rec = &rec;
    // The texts are kept in named strings because the control list is built from their c_str
    // pointers, which must stay valid until the dialog has ended.
    auto t = [](MessageId id) { return std::string(LoadResString(id)); };
    const std::string title = t(kStrTextStyleTitle), face = t(kStrFontFace), size = t(kStrFontSize),
                      styleGroup = t(kStrFontStyleGroup), bold = t(kStrFontBold), italic = t(kStrFontItalic),
                      underline = t(kStrFontUnderline), shadow = t(kStrFontShadow), caps = t(kStrFontAllCaps),
                      expanded = t(kStrFontExpanded), backGroup = t(kStrFontBackgroundGroup),
                      none = t(kStrFontNoBackground), halo = t(kStrFontHalo), box = t(kStrFontBox),
                      textColour = t(kStrFontTextColour), backColour = t(kStrFontBackColour),
                      sample = t(kStrStyleSample), ok = t(kStrStyleOk), cancel = t(kStrCancel),
                      help = t(kStrStyleHelp);
    std::vector<PwlControlDef> defs;
    // Coordinates run top, left, bottom, right: the dialog is 176 high and 250 wide, and the
    // controls below are placed relative to its corner.
    defs.push_back(DialogDef(kPwlTypeModal, 30, 30, 30 + 176, 30 + 250, title.c_str(), 0));
    defs.push_back(DialogDef(kPwlCtlText, 8, 8, 18, 60, face.c_str(), 0));
    defs.push_back(DialogDef(kPwlCtlListButton, 6, 62, 100, 180, "", kFdFace));
    defs.push_back(DialogDef(kPwlCtlText, 24, 8, 34, 60, size.c_str(), 0));
    defs.push_back(DialogDef(kPwlCtlListEdit, 22, 62, 100, 110, "", kFdSize));
    defs.push_back(DialogDef(kPwlCtlGroupBox, 40, 6, 100, 120, styleGroup.c_str(), 0));
    defs.push_back(DialogDef(kPwlCtlCheckBox, 50, 12, 60, 64, bold.c_str(), kFdBold));
    defs.push_back(DialogDef(kPwlCtlCheckBox, 62, 12, 72, 64, italic.c_str(), kFdItalic));
    defs.push_back(DialogDef(kPwlCtlCheckBox, 74, 12, 84, 64, underline.c_str(), kFdUnderline));
    defs.push_back(DialogDef(kPwlCtlCheckBox, 86, 12, 96, 64, shadow.c_str(), kFdShadow));
    defs.push_back(DialogDef(kPwlCtlCheckBox, 50, 66, 60, 118, caps.c_str(), kFdAllCaps));
    defs.push_back(DialogDef(kPwlCtlCheckBox, 62, 66, 72, 118, expanded.c_str(), kFdExpanded));
    defs.push_back(DialogDef(kPwlCtlGroupBox, 40, 126, 100, 244, backGroup.c_str(), 0));
    defs.push_back(DialogDef(kPwlCtlRadio, 50, 132, 60, 184, none.c_str(), kFdNoBack));
    defs.push_back(DialogDef(kPwlCtlRadio, 62, 132, 72, 184, halo.c_str(), kFdHalo));
    // The flag on the last radio button closes the group of three.
    defs.push_back(DialogDef(kPwlCtlRadio, 74, 132, 84, 184, box.c_str(), kFdBox, kPwlCtlRadioGroupEnd));
    defs.push_back(DialogDef(kPwlCtlText, 104, 8, 114, 70, textColour.c_str(), 0));
    defs.push_back(DialogDef(kPwlCtlBitmapView, 102, 72, 116, 120, "", kFdTextColour));
    defs.push_back(DialogDef(kPwlCtlText, 104, 126, 114, 194, backColour.c_str(), 0));
    defs.push_back(DialogDef(kPwlCtlBitmapView, 102, 196, 116, 244, "", kFdBackColour));
    defs.push_back(DialogDef(kPwlCtlGroupBox, 118, 6, 152, 244, sample.c_str(), 0));
    defs.push_back(DialogDef(kPwlCtlBitmapView, 128, 12, 148, 238, "", kFdSample));
    defs.push_back(DialogDef(kPwlCtlPushButton, 156, 80, 170, 124, ok.c_str(), 1, kPwlCtlDefault));
    defs.push_back(DialogDef(kPwlCtlPushButton, 156, 130, 170, 174, cancel.c_str(), 2));
    defs.push_back(DialogDef(kPwlCtlPushButton, 156, 180, 170, 224, help.c_str(), kFdHelp));
    // An empty definition ends the list, since only the pointer to the first entry is passed on,
    // without a count.
    defs.push_back(PwlControlDef{});
    RunNumberedDialog(kFontDialog, defs.data(), kDlgEventMask, FontStyleDialogProc,
                      reinterpret_cast<PwlAttrValue>(&run));
    // The result starts at 0, so a dialog that ends in any way but OK leaves font and changed
    // alone.
    if (!rec.result) return 0;
    *font = rec.font;
    if (changed) *changed = rec.changed;
    return 1;
}

// Runs the dialog with all parts enabled and none mixed. The copy lets font and result be the same
// object, and result is written only after OK.
Flag16 FontStyleDialog(const FontStyle* font, FontStyle* result) {
    if (!font || !result) return 0;
    FontStyle f = *font;
    if (!FontStyleDialog(&f, nullptr, kFontPartsAll, 0)) return 0;
    *result = f;
    return 1;
}
