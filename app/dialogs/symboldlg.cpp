// The symbol style dialog (3310): vector, font and bitmap symbols, their
// shape, colour, size, angle, font effects and bitmap options.
#include <algorithm>
#include <cmath>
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
#include "draw/text.h"
#include "kestrel/dlgpresets.h"
#include "pwlwin/src/pwl_ctl.h"
#include "pwlwin/src/pwl_window.h"
#include "res/msgids.h"
#include "values/value.h"

namespace {

// Edits one symbol style in a modal dialog and reports which of its properties were touched.
// StyleDlgSymbol copies the caller's style into a record on its stack, builds the controls and
// runs the dialog, and SymbolDlgProc then changes that record event by event. An edit writes its
// field, marks its bit, has SdShowKind bring the controls into line where they depend on it, and
// redraws the sample. The window's data points to the run state, whose filling flag keeps values
// set by the code from being taken for user input. After the dialog, the caller's style is written
// only on OK.
constexpr std::int32_t kSymbolDialog = 3310;
// These ids are used both in the control definitions and in the switch of SymbolDlgProc, so the
// two must agree. OK and Cancel have no name here and are the plain ids 1 and 2.
enum : int {
    kSdSize = 4,
    kSdColour = 5,
    kSdShape = 6,
    kSdSample = 7,
    kSdSizeLabel = 8,
    kSdFontLabel = 9,
    kSdColourLabel = 10,
    kSdReload = 11,
    kSdShapeLabel = 12,
    kSdFont = 13,
    kSdHalo = 14,
    kSdBorder = 15,
    kSdNoEffect = 16,
    kSdBold = 17,
    kSdShadow = 18,
    kSdAngleLabel = 19,
    kSdAngle = 20,
    kSdDegrees = 21,
    kSdEffects = 23,
    kSdStyles = 24,
    kSdBackground = 25,
    kSdApplyColour = 26,
    kSdHelp = 27,
    kSdNativeSize = 29,
};

// Lives on the stack of StyleDlgSymbol while the dialog runs and is reached through the window's
// data. It borrows rec and does not free it.
struct SymbolDlgRun {
    StyleDlgRec* rec = nullptr;
    SymbolStyle keptFont{};    // the font symbol's own fields while another kind shows
    SymbolStyle keptBitmap{};  // the bitmap symbol's own fields
    // Each turns true when a symbol of that kind is first left for another choice. Until then
    // there is nothing to bring back, and SdKindChosen keeps the fields already in the record.
    bool haveFont = false, haveBitmap = false;
    // True while the code fills controls. SymbolDlgProc drops control events during that time, so
    // a text set here is not read back as typed input and marked as changed.
    bool filling = false;
};

SymbolDlgRun* SdRunOf(PwlWindow* d) {
    return reinterpret_cast<SymbolDlgRun*>(pwl_win_get_data(d));
}

void SdShow(PwlWindow* d, int id, bool on) {
    if (PwlWindow* c = pwl_ctl_get(d, id)) pwl_win_show(c, on ? 1 : 0);
}
// Picture controls keep their enabled state in their own module, so they are tried first. Other
// ids go to the window itself, and an id without a control is ignored.
void SdEnable(PwlWindow* d, int id, bool on) {
    if (PicCtlFind(d, id)) {
        PicCtlSetEnabled(d, id, on ? 1 : 0);
        return;
    }
    if (PwlWindow* c = pwl_ctl_get(d, id)) pwl_win_enable(c, on ? 1 : 0);
}
void SdCheck(PwlWindow* d, int id, bool on) {
    if (PwlWindow* c = pwl_ctl_get(d, id)) pwl_ctl_set_checked(c, on ? 1 : 0);
}
// A property the user has set is changed and no longer mixed. Clearing the mixed bit matters for
// display too: SdShowSize leaves the field empty for as long as the size bit is mixed.
void SdMark(StyleDlgRec* r, std::uint32_t bits) {
    r->changed |= bits;
    r->mixed &= ~bits;
}

// The shape at the base of a symbol set stands for no symbol, and real shapes start one above it.
// With a base of 31, shape 31 is blank and 32 is not. Size and colour are disabled for a blank
// symbol.
bool SdBlank(const SymbolStyle& s) {
    return s.shape <= SymbolShapeBase(&s);
}

// Sets a text without letting the resulting event count as an edit. It leaves filling false on
// return, so a caller that holds the flag for a longer stretch must not call this in the middle of
// it.
void SdSetText(PwlWindow* d, SymbolDlgRun* run, int id, const char* text) {
    PwlWindow* c = pwl_ctl_get(d, id);
    if (!c) return;
    run->filling = true;
    pwl_win_set_title(c, text);
    run->filling = false;
}

void SdShowSample(PwlWindow* d, SymbolDlgRun* run) {
    PwlWindow* c = pwl_ctl_get(d, kSdSample);
    if (!c) return;
    PwlRect area{};
    pwl_win_get_client_rect(c, &area);
    // The picture is drawn for the area inside the control's margin, not for its whole client
    // rectangle.
    RectShrinkBy6(&area);
    // The sample works on a copy because the name hook may alter the symbol it is given, and the
    // record must keep the form the picker uses until OK is pressed.
    SymbolStyle shown = run->rec->symbol;
    if (shown.kind == kSymbolBitmap && DialogsGetHooks().symbolBitmapName)
        DialogsGetHooks().symbolBitmapName(&shown, 1);
    BitmapRec* picture = StyleSampleSymbolRect(d, kSdSample, &shown, &area);
    PicCtlPut(d, kSdSample, picture);
}

// Fills the list with the two built-in sets and the symbol fonts, sorted together without regard
// to case, and selects the entry that matches the symbol. It does not clear the list first, so it
// is meant for the single call in SdOpen.
void SdFillFontList(PwlWindow* d, const SymbolStyle& s) {
    PwlWindow* list = pwl_ctl_get(d, kSdFont);
    if (!list) return;
    std::vector<std::string> names;
    names.push_back(LoadResString(kStrSymbolSetVector));
    names.push_back(LoadResString(kStrSymbolSetBitmap));
    char face[64];
    for (std::int32_t n = 0; FontListGetNthSymbol(n, face, sizeof face); ++n) names.push_back(face);
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return StrCompareNoCase(a.c_str(), b.c_str()) < 0;
    });
    // The text to select is the set's name for vector and bitmap symbols and the font's own name
    // otherwise. strnlen bounds the read in case the name fills its array with no terminator.
    std::string want = s.kind == kSymbolVector ? LoadResString(kStrSymbolSetVector)
                       : s.kind == kSymbolBitmap
                           ? LoadResString(kStrSymbolSetBitmap)
                           : std::string(s.fontName, strnlen(s.fontName, sizeof s.fontName));
    // A font that is not among the listed ones is still offered, so the current style can be shown
    // as selected. It is added after the sort and therefore stands last.
    if (s.kind == kSymbolFont && std::find_if(names.begin(), names.end(), [&](const std::string& n) {
                                     return StrEqualNoCase(n.c_str(), want.c_str());
                                 }) == names.end())
        names.push_back(want);
    for (std::size_t i = 0; i < names.size(); ++i) {
        pwl_list_insert(list, -1, names[i].c_str());
        // The loop index serves as the list position, which holds because the list starts empty
        // and entries are appended in this order.
        if (StrEqualNoCase(names[i].c_str(), want.c_str())) pwl_list_select(list, static_cast<int>(i), 1);
    }
}

// The controls of the symbol's kind shown and enabled, then their values.
void SdShowKind(PwlWindow* d, SymbolDlgRun* run) {
    // Visibility comes first, then a broad enabling by kind, then the finer rules from the allowed
    // mask. The later calls override the earlier ones, so their order matters.
    const StyleDlgRec& r = *run->rec;
    const SymbolStyle& s = r.symbol;
    const bool font = s.kind == kSymbolFont, bitmap = s.kind == kSymbolBitmap,
               vector = s.kind == kSymbolVector;
    // Vector symbols show the bold and shadow boxes but have them disabled further down. For
    // bitmap symbols they are hidden, because the bitmap boxes occupy the same place in the
    // dialog.
    SdShow(d, kSdBold, font || vector);
    SdShow(d, kSdShadow, font || vector);
    for (int id : {kSdReload, kSdBackground, kSdApplyColour, kSdNativeSize}) SdShow(d, id, bitmap);
    for (int id : {kSdAngleLabel, kSdAngle, kSdDegrees}) SdShow(d, id, !bitmap);
    SdShow(d, kSdEffects, !bitmap);
    for (int id : {kSdHalo, kSdBorder, kSdNoEffect}) SdShow(d, id, !bitmap);
    for (int id : {kSdHalo, kSdBorder, kSdNoEffect, kSdAngleLabel, kSdAngle, kSdDegrees, kSdEffects})
        SdEnable(d, id, font);
    SdEnable(d, kSdStyles, font || bitmap);
    // Size can be edited only for a symbol that is not blank, when the caller allows it, and not
    // for a bitmap with style bit 0x8, the one the native size box switches.
    const bool sizeOn = !SdBlank(s) && (r.allowed & kStyleSymbolSize) && !(bitmap && (s.bitmapStyle & 0x8));
    SdEnable(d, kSdSize, sizeOn);
    SdEnable(d, kSdSizeLabel, sizeOn);
    if (vector) {
        SdEnable(d, kSdBold, false);
        SdEnable(d, kSdShadow, false);
    }
    if (bitmap) {
        // Style bit 0x4 rules out applying a colour: the box is disabled here and shown unchecked
        // below, even when bit 0x2 is set.
        SdEnable(d, kSdApplyColour, (r.allowed & kStyleBitmapApplyColour) && !(s.bitmapStyle & 0x4));
        SdEnable(d, kSdBackground, (r.allowed & kStyleBitmapBackground) != 0);
        SdEnable(d, kSdNativeSize, (r.allowed & kStyleBitmapNativeSize) != 0);
    }
    if (font) {
        SdEnable(d, kSdBold, (r.allowed & kStyleSymbolBold) != 0);
        SdEnable(d, kSdShadow, (r.allowed & kStyleSymbolShadow) != 0);
        const bool effects = (r.allowed & kStyleSymbolEffect) != 0;
        for (int id : {kSdHalo, kSdBorder, kSdNoEffect, kSdEffects}) SdEnable(d, id, effects);
        const bool angle = (r.allowed & kStyleSymbolAngle) != 0;
        for (int id : {kSdAngleLabel, kSdAngle, kSdDegrees}) SdEnable(d, id, angle);
        if (angle) {
            char text[32];
            // Rotation is stored in tenths of a degree, so 455 appears as 45.5. The text is
            // rewritten on each call for a font symbol with angles allowed, which is why the
            // handler for typed angles does not call this method: it would replace the text under
            // the user's cursor.
            FormatNumberAuto(s.rotation / 10.0, text, sizeof text, 1);
            SdSetText(d, run, kSdAngle, text);
        }
    }
    // The values.
    const bool shapeOn = (r.allowed & kStyleSymbolShape) != 0;
    SdEnable(d, kSdShape, shapeOn);
    SdEnable(d, kSdShapeLabel, shapeOn);
    // A blank symbol has no colour to choose, so picking a shape has to run this method again to
    // switch the control on or off.
    const bool colourOn = !SdBlank(s) && (r.allowed & kStyleSymbolColour);
    SdEnable(d, kSdColour, colourOn);
    SdEnable(d, kSdColourLabel, colourOn);
    if (font) {
        SdCheck(d, kSdBold, s.fontFlags & 0x1);
        SdCheck(d, kSdShadow, s.fontFlags & 0x20);
        // The three radio buttons are derived from two fields. A white outline wins over the
        // border bit 0x10, and no effect is what remains when neither is set.
        const int chosen = s.whiteOutline ? kSdHalo : (s.fontFlags & 0x10) ? kSdBorder : kSdNoEffect;
        for (int id : {kSdHalo, kSdBorder, kSdNoEffect}) SdCheck(d, id, id == chosen);
    }
    if (bitmap) {
        SdCheck(d, kSdBackground, s.bitmapStyle & 0x1);
        // The box is checked only when bit 0x2 is set and 0x4 is clear. A style of 0x2 shows it
        // checked, a style of 0x6 does not.
        SdCheck(d, kSdApplyColour, (s.bitmapStyle & 0x2) && !(s.bitmapStyle & 0x4));
        SdCheck(d, kSdNativeSize, s.bitmapStyle & 0x8);
    }
}

// A mixed size is shown as an empty field, since no single number would be right for the whole
// selection.
void SdShowSize(PwlWindow* d, SymbolDlgRun* run) {
    char text[16];
    if (run->rec->mixed & kStyleSymbolSize)
        text[0] = 0;
    else
        std::snprintf(text, sizeof text, "%d", run->rec->symbol.size);
    SdSetText(d, run, kSdSize, text);
}

void SdOpen(PwlWindow* d, SymbolDlgRun* run) {
    StyleDlgRec* r = run->rec;
    // Held while the lists are filled, so that inserting and selecting entries does not reach
    // SdSizeTyped or SdKindChosen.
    run->filling = true;
    if (PwlWindow* size = pwl_ctl_get(d, kSdSize)) {
        const std::string sizes = LoadResString(kStrSymbolSizes);
        std::size_t start = 0;
        // Splits the semicolon-separated sizes and skips empty pieces: "8;;10" gives 8 and 10.
        // After the last piece start lies past the end of the string, which stops the loop.
        while (start < sizes.size()) {
            std::size_t end = sizes.find(';', start);
            if (end == std::string::npos) end = sizes.size();
            if (end > start) pwl_list_insert(size, -1, sizes.substr(start, end - start).c_str());
            start = end + 1;
        }
    }
    SdFillFontList(d, r->symbol);
    // Both bits of the mask must be allowed before the user may choose another set; one of them
    // alone leaves the list disabled.
    SdEnable(d, kSdFont, (r->allowed & 0x82000000u) == 0x82000000u);
    run->filling = false;
    // This comes after filling is cleared because SdSetText raises and drops the flag by itself.
    SdShowSize(d, run);
    SymbolPickerSetup(&r->symbol, d, (r->mixed & kStyleSymbolShape) ? 1 : 0, 0);
    // The control is bound to the colour field inside the record, so the record must outlive the
    // binding. The destroy event ends it with ColorControlForget.
    ColorControlBind(d, kSdColour, &r->symbol.colour);
    ColorControlDraw(d, kSdColour, r->symbol.colour, (r->mixed & kStyleSymbolColour) ? 1 : 0);
    SdShowSample(d, run);
    SdShowKind(d, run);
}

// Takes a typed or chosen size into the record. Empty text changes nothing, so the user can clear
// the field before typing a new number.
void SdSizeTyped(PwlWindow* d, SymbolDlgRun* run) {
    PwlWindow* c = pwl_ctl_get(d, kSdSize);
    if (!c) return;
    StyleDlgRec* r = run->rec;
    char text[32] = "";
    pwl_win_get_title(c, text, sizeof text);
    double v = 0;
    if (!StyleReadNumber(text, &v)) {
        // Unreadable text is replaced by what the record holds, which is an empty field if the
        // size is still mixed.
        if (text[0]) SdShowSize(d, run);
        return;
    }
    // The fraction is dropped before the range check. 12.7 is stored as 12 and its text stays, 0.5
    // becomes 0 and is raised to 1, and 300 is lowered to 240; in the last two cases the field is
    // rewritten.
    int size = static_cast<int>(v);
    const int clamped = std::clamp(size, 1, 240);
    r->symbol.size = static_cast<std::int16_t>(clamped);
    SdMark(r, kStyleSymbolSize);
    if (clamped != size) SdShowSize(d, run);
}

// Switches the symbol to the set chosen in the list, keeping the shape's position as far as the
// new set allows. Restoring fields, setting the kind and limiting the shape must happen in this
// order, because the shape's range is asked of the updated symbol.
void SdKindChosen(PwlWindow* d, SymbolDlgRun* run) {
    PwlWindow* list = pwl_ctl_get(d, kSdFont);
    const int chosen = list ? pwl_list_first_selected(list) : -1;
    if (chosen < 0) return;
    char item[64] = "";
    pwl_list_get_text(list, chosen, item, sizeof item);
    StyleDlgRec* r = run->rec;
    SymbolStyle& s = r->symbol;
    const std::uint8_t before = s.kind;
    std::uint8_t kind = kSymbolFont;
    if (StrEqualNoCase(item, LoadResString(kStrSymbolSetVector)))
        kind = kSymbolVector;
    else if (StrEqualNoCase(item, LoadResString(kStrSymbolSetBitmap)))
        kind = kSymbolBitmap;
    // Choosing the current set again does nothing. For fonts the name has to match as well, since
    // moving from one font to another keeps the kind but changes the set.
    if (kind == before && (kind != kSymbolFont || StrEqualNoCase(item, s.fontName))) return;
    // Each kind's own fields go aside when it is left and come back with it.
    if (before == kSymbolFont) run->keptFont = s, run->haveFont = true;
    if (before == kSymbolBitmap) run->keptBitmap = s, run->haveBitmap = true;
    const std::int16_t shape = s.shape;
    if (kind == kSymbolFont) {
        // Clears the whole array so that no bytes of a longer earlier name remain after the new
        // one.
        std::memset(s.fontName, 0, sizeof s.fontName);
        StrCopyBounded(s.fontName, item, sizeof s.fontName);
        // Only the flags, outline and rotation come back. The name is the one just chosen, not the
        // one put aside.
        if (run->haveFont) {
            s.fontFlags = run->keptFont.fontFlags;
            s.whiteOutline = run->keptFont.whiteOutline;
            s.rotation = run->keptFont.rotation;
        }
    } else if (kind == kSymbolBitmap && run->haveBitmap) {
        std::memcpy(s.bitmapName, run->keptBitmap.bitmapName, sizeof s.bitmapName);
        s.bitmapStyle = run->keptBitmap.bitmapStyle;
        s.bitmapWidth = run->keptBitmap.bitmapWidth;
        s.bitmapHeight = run->keptBitmap.bitmapHeight;
    }
    s.kind = kind;
    // The bases of vector symbols and of the symbol fonts differ by one.
    if (before == kSymbolVector && kind == kSymbolFont) s.shape = static_cast<std::int16_t>(shape + 1);
    if (before == kSymbolFont && kind == kSymbolVector) s.shape = static_cast<std::int16_t>(shape - 1);
    // The base and count depend on the new kind and font, so both are read after those are set.
    // With a base of 31 and 10 symbols the shape is held within 31 to 41; an empty set leaves the
    // blank shape 31.
    const std::int16_t base = SymbolShapeBase(&s);
    const std::int32_t count = SymbolCount(&s);
    s.shape = static_cast<std::int16_t>(
        std::clamp<std::int32_t>(s.shape, base, base + std::max<std::int32_t>(count, 0)));
    SdMark(r, kStyleSymbolKind | kStyleSymbolFont | kStyleSymbolShape);
    // The mixed argument can be 0 because SdMark has just cleared the shape's mixed bit.
    SymbolPickerSetup(&s, d, 0, 0);
    SdShowKind(d, run);
}

std::int32_t SymbolDlgProc(PwlWindow* d, PwlEvent* e) {
    SymbolDlgRun* run = SdRunOf(d);
    if (!run || !run->rec) return 1;
    StyleDlgRec* r = run->rec;
    SymbolStyle& s = r->symbol;
    switch (e->kind) {
        case kPwlEvCreate:
            SdOpen(d, run);
            return 1;
        // The colour binding points into the record and the pictures belong to this window, so
        // both are given up before the window goes.
        case kPwlEvDestroy:
            ColorControlForget(d);
            PicCtlRemoveDialog(d);
            return 1;
        // Closing the window counts as Cancel: a result of 0 makes StyleDlgSymbol leave the
        // caller's style alone.
        case kPwlEvClose:
            r->result = 0;
            pwl_win_destroy(d);
            return 1;
        case kPwlEvControl:
            break;
        default:
            return 1;
    }
    // Events raised by the code's own changes to controls stop here. Create, destroy and close are
    // handled above, so they get through even while the flag is set.
    if (run->filling) return 1;
    const int id = e->control.id;
    switch (id) {
        // The name hook runs on the record itself here, as it did on the copy for the sample,
        // because this is the symbol the caller receives.
        case 1:
            if (s.kind == kSymbolBitmap && DialogsGetHooks().symbolBitmapName)
                DialogsGetHooks().symbolBitmapName(&s, 1);
            r->result = 1;
            pwl_win_destroy(d);
            return 1;
        case 2:
            r->result = 0;
            pwl_win_destroy(d);
            return 1;
        case kSdHelp:
            DlgShowHelp(1, kSymbolDialog);
            return 1;
        case kSdSize:
            if (e->control.a != 0) return 1;
            SdSizeTyped(d, run);
            break;
        case kSdShape: {
            // Without the picker hook the cell is -1 and the event is ignored. Cell 0 is the blank
            // shape at the base, so with a base of 31 cell 4 gives shape 35.
            const std::int32_t cell =
                DialogsGetHooks().pickerGetSelection ? DialogsGetHooks().pickerGetSelection(d, kSdShape) : -1;
            if (cell < 0) return 1;
            s.shape = static_cast<std::int16_t>(SymbolShapeBase(&s) + cell);
            SdMark(r, kStyleSymbolShape);
            SymbolPickerSetup(&s, d, 0, 1);
            // Going from blank to a real shape, or back, changes whether size and colour can be
            // edited.
            SdShowKind(d, run);
            break;
        }
        case kSdColour:
            if (StylePickerFillList(d, id, &s.colour, (r->mixed & kStyleSymbolColour) ? 1 : 0))
                SdMark(r, kStyleSymbolColour);
            break;
        case kSdFont:
            SdKindChosen(d, run);
            break;
        // Halo, border and no effect exclude each other. Each case writes both the outline field
        // and bit 0x10, so that the previous choice does not linger.
        case kSdHalo:
            s.whiteOutline = 1;
            s.fontFlags &= ~0x10u;
            SdMark(r, kStyleSymbolEffect);
            SdShowKind(d, run);
            break;
        case kSdBorder:
            s.whiteOutline = 0;
            s.fontFlags |= 0x10u;
            SdMark(r, kStyleSymbolEffect);
            SdShowKind(d, run);
            break;
        case kSdNoEffect:
            s.whiteOutline = 0;
            s.fontFlags &= ~0x10u;
            SdMark(r, kStyleSymbolEffect);
            SdShowKind(d, run);
            break;
        case kSdBold:
            // The check boxes flip the bit in the record, and SdShowKind then sets the box from
            // it. The record decides, not the state of the control.
            s.fontFlags ^= 0x1u;
            SdMark(r, kStyleSymbolBold);
            SdShowKind(d, run);
            break;
        case kSdShadow:
            s.fontFlags ^= 0x20u;
            SdMark(r, kStyleSymbolShadow);
            SdShowKind(d, run);
            break;
        case kSdBackground:
            s.bitmapStyle ^= 0x1u;
            SdMark(r, kStyleBitmapBackground);
            SdShowKind(d, run);
            break;
        case kSdApplyColour:
            s.bitmapStyle ^= 0x2u;
            SdMark(r, kStyleBitmapApplyColour);
            SdShowKind(d, run);
            break;
        case kSdNativeSize:
            // Besides the box, this bit decides whether the size controls are enabled, and
            // SdShowKind applies both.
            s.bitmapStyle ^= 0x8u;
            SdMark(r, kStyleBitmapNativeSize);
            SdShowKind(d, run);
            break;
        case kSdAngle: {
            if (e->control.a != 0) return 1;
            char text[32] = "";
            if (PwlWindow* c = pwl_ctl_get(d, kSdAngle)) pwl_win_get_title(c, text, sizeof text);
            double degrees = 0;
            if (!StyleReadNumber(text, &degrees)) {
                // Unreadable: no angle; the sample stays as it was, except for a lone minus.
                s.rotation = 0;
                SdMark(r, kStyleSymbolAngle);
                if (std::strcmp(text, "-") != 0) return 1;
                break;
            }
            // Brings the angle into 0 to 3599 tenths. -45 gives -450 and then 3150, and 725.5
            // gives 55. 359.97 rounds up to 3600, which is a full turn and is stored as 0.
            double tenths = std::round(std::fmod(degrees, 360.0) * 10);
            if (tenths < 0) tenths += 3600;
            s.rotation = static_cast<std::int16_t>(tenths >= 3600 ? 0 : tenths);
            SdMark(r, kStyleSymbolAngle);
            break;
        }
        case kSdReload:
            // The bitmaps are reloaded before the picker is invalidated and set up again, so that
            // the picker is built from the new list.
            if (DialogsGetHooks().symbolBitmapsReload) DialogsGetHooks().symbolBitmapsReload();
            SymbolPickerInvalidate();
            SymbolPickerSetup(&s, d, 0, 0);
            break;
        default:
            return 1;
    }
    // Reached by the cases that break; those that changed nothing visible or closed the window
    // have already returned.
    SdShowSample(d, run);
    return 1;
}

}  // namespace

Flag16 StyleDlgSymbol(SymbolStyle* symbol, std::uint32_t* changed, std::uint32_t allowed,
                      std::uint32_t mixed) {
    if (!symbol) return 0;
    // With a preset current, no dialog is shown and the style is taken from the preset's value. A
    // missing value, one of another type or a failed conversion returns 0. Success reports every
    // bit as changed.
    if (const ValueCell* preset = nullptr; DlgCurrentPreset(&preset)) {
        if (!preset || preset->type != kValSymbol || !GetSymbolOfValue(preset, symbol)) return 0;
        if (changed) *changed = 0xFFFFFFFFu;
        return 1;
    }
    StylePickersEnsure();
    StyleDlgRec rec;
    StyleDlgRecInit(&rec);
    // Editing works on this copy, which is what lets Cancel leave the caller's style and mask
    // untouched.
    rec.symbol = *symbol;
    // A bitmap symbol named by its file shows as its place in the list.
    if (rec.symbol.kind == kSymbolBitmap && DialogsGetHooks().symbolBitmapName)
        DialogsGetHooks().symbolBitmapName(&rec.symbol, 0);
    rec.allowed = allowed;
    rec.mixed = mixed;
    rec.dialogId = kSymbolDialog;
    SymbolDlgRun run;
    run.rec = &rec;
    // The texts are held in named strings because the definitions are given their character
    // pointers, which must stay valid until the dialog has run.
    auto t = [](MessageId id) { return std::string(LoadResString(id)); };
    const std::string title = t(kStrSymbolStyleTitle), font = t(kStrSymbolFontCaption),
                      shape = t(kStrSymbolSymbol), colour = t(kStrStyleColour), size = t(kStrSymbolSize),
                      angle = t(kStrSymbolRotation), effects = t(kStrSymbolEffects), halo = t(kStrSymbolHalo),
                      border = t(kStrSymbolBorder), none = t(kStrSymbolNoEffect), bold = t(kStrSymbolBold),
                      shadow = t(kStrSymbolShadow), background = t(kStrSymbolShowBackground),
                      apply = t(kStrSymbolApplyColour), actual = t(kStrSymbolActualSize),
                      reload = t(kStrSymbolReload), sample = t(kStrStyleSample), ok = t(kStrStyleOk),
                      cancel = t(kStrCancel), help = t(kStrStyleHelp);
    std::vector<PwlControlDef> defs;
    // Coordinates run top, left, bottom, right. This makes the dialog 170 high and 250 wide, and
    // the controls are placed relative to its corner.
    defs.push_back(DialogDef(kPwlTypeModal, 30, 30, 30 + 170, 30 + 250, title.c_str(), 0));
    defs.push_back(DialogDef(kPwlCtlText, 8, 8, 18, 50, font.c_str(), kSdFontLabel));
    defs.push_back(DialogDef(kPwlCtlListButton, 6, 52, 100, 160, "", kSdFont));
    defs.push_back(DialogDef(kPwlCtlText, 24, 8, 34, 50, shape.c_str(), kSdShapeLabel));
    defs.push_back(DialogDef(kPwlCtlBitmapView, 21, 52, 43, 110, "", kSdShape));
    defs.push_back(DialogDef(kPwlCtlText, 50, 8, 60, 50, colour.c_str(), kSdColourLabel));
    defs.push_back(DialogDef(kPwlCtlBitmapView, 47, 52, 61, 110, "", kSdColour));
    defs.push_back(DialogDef(kPwlCtlText, 68, 8, 78, 50, size.c_str(), kSdSizeLabel));
    defs.push_back(DialogDef(kPwlCtlListEdit, 66, 52, 130, 90, "", kSdSize));
    defs.push_back(DialogDef(kPwlCtlText, 86, 8, 96, 70, angle.c_str(), kSdAngleLabel));
    defs.push_back(DialogDef(kPwlCtlEdit, 84, 72, 96, 100, "", kSdAngle));
    defs.push_back(DialogDef(kPwlCtlText, 86, 102, 96, 112, "", kSdDegrees));
    defs.push_back(DialogDef(kPwlCtlGroupBox, 100, 6, 140, 80, effects.c_str(), kSdEffects));
    defs.push_back(DialogDef(kPwlCtlRadio, 110, 12, 120, 76, halo.c_str(), kSdHalo));
    defs.push_back(DialogDef(kPwlCtlRadio, 120, 12, 130, 76, border.c_str(), kSdBorder));
    defs.push_back(
        DialogDef(kPwlCtlRadio, 130, 12, 140, 76, none.c_str(), kSdNoEffect, kPwlCtlRadioGroupEnd));
    defs.push_back(DialogDef(kPwlCtlGroupBox, 100, 84, 140, 244, "", kSdStyles));
    defs.push_back(DialogDef(kPwlCtlCheckBox, 110, 90, 120, 160, bold.c_str(), kSdBold));
    defs.push_back(DialogDef(kPwlCtlCheckBox, 122, 90, 132, 160, shadow.c_str(), kSdShadow));
    // The bitmap boxes share the rectangle rows of bold and shadow. SdShowKind shows one group at
    // a time, so a control moved here must be checked against both groups.
    defs.push_back(DialogDef(kPwlCtlCheckBox, 110, 90, 120, 170, background.c_str(), kSdBackground));
    defs.push_back(DialogDef(kPwlCtlCheckBox, 122, 90, 132, 170, apply.c_str(), kSdApplyColour));
    defs.push_back(DialogDef(kPwlCtlCheckBox, 110, 172, 120, 242, actual.c_str(), kSdNativeSize));
    defs.push_back(DialogDef(kPwlCtlPushButton, 122, 172, 136, 242, reload.c_str(), kSdReload));
    defs.push_back(DialogDef(kPwlCtlGroupBox, 4, 166, 96, 244, sample.c_str(), 0));
    defs.push_back(DialogDef(kPwlCtlBitmapView, 14, 172, 92, 238, "", kSdSample));
    defs.push_back(DialogDef(kPwlCtlPushButton, 150, 80, 164, 124, ok.c_str(), 1, kPwlCtlDefault));
    defs.push_back(DialogDef(kPwlCtlPushButton, 150, 130, 164, 174, cancel.c_str(), 2));
    defs.push_back(DialogDef(kPwlCtlPushButton, 150, 180, 164, 224, help.c_str(), kSdHelp));
    // An empty definition ends the list, as no count is passed.
    defs.push_back(PwlControlDef{});
    RunNumberedDialog(kSymbolDialog, defs.data(), kDlgEventMask, SymbolDlgProc,
                      reinterpret_cast<PwlAttrValue>(&run));
    // The result is non-zero only after OK. The mask is optional, and on Cancel neither it nor the
    // style is written.
    if (!rec.result) return 0;
    *symbol = rec.symbol;
    if (changed) *changed = rec.changed;
    return 1;
}
