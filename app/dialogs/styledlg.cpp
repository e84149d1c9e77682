// The line, fill and region style dialogs (one handler for 6150, 6170 and
// 3300) and their entries, with the presets programs give them.
#include "dialogs/styledlg.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/messages.h"
#include "dialogs/colourfile.h"
#include "dialogs/dlgdef.h"
#include "dialogs/dlgrun.h"
#include "dialogs/hooks.h"
#include "dialogs/piccontrol.h"
#include "dialogs/pickersample.h"
#include "dialogs/styledlg_int.h"
#include "dialogs/stylepalette.h"
#include "dialogs/stylesample.h"
#include "draw/draw.h"
#include "geometry/mapobject.h"
#include "geometry/objstyle.h"
#include "kestrel/dlgpresets.h"
#include "pwlwin/src/pwl_ctl.h"
#include "pwlwin/src/pwl_window.h"
#include "res/msgids.h"
#include "values/value.h"

namespace {

// The id in rec->dialogId picks the control groups, the style bits and the help topic. The fill
// dialog edits the brush, the line dialog the border pen, and the region dialog both.
constexpr std::int32_t kLineDialog = 6150, kFillDialog = 6170, kRegionDialog = 3300;
// Help topics of the three dialogs.
constexpr std::int32_t kLineHelp = 6150, kFillHelp = 6170, kRegionHelp = 3300;

// Control ids shared by the three dialogs; a dialog creates just the ones its groups need. Ids 1
// and 2 are OK and Cancel, and group boxes nobody has to reach are given id 0.
enum : int {
    kIdFillPattern = 4,
    kIdFore = 5,
    kIdBack = 6,
    kIdLinePattern = 7,
    kIdPixelWidth = 8,
    kIdPenColour = 9,
    kIdSample = 10,
    kIdForeLabel = 11,
    kIdBackCheck = 12,
    kIdPenColourLabel = 13,
    kIdPenPatternLabel = 14,
    kIdFillLabel = 15,
    kIdWidthGroup = 16,
    kIdHelp = 17,
    kIdInterleave = 18,
    kIdPoints = 19,
    kIdPointsRadio = 20,
    kIdPixelsRadio = 21,
};

// The bits that stand for the pen's width, pattern and colour in the record's allowed, mixed and
// changed masks.
struct StyPenBits {
    std::uint32_t width, pattern, colour;
};

// One dialog's run: its record and what the dialog keeps beside it.
struct StyleDlgRun {
    // The caller's record, edited in place while the dialog runs; the handler keeps no second copy
    // of the style.
    StyleDlgRec* rec = nullptr;
    // Holds bit 0x80 of the pen pattern while the dialog runs, so that the pattern field is a
    // plain pattern number.
    bool interleave = false;
    // When false, the points radio and the points list stay disabled and just pixel widths can be
    // chosen.
    bool pointsAllowed = true;
    // True while the code itself writes the points text, so that StyleDlgProc ignores control
    // events this sets off.
    bool filling = false;
};

// Line and region dialogs both edit rec->borderPen but report it under different bits. Code that
// tests or marks pen bits has to go through here, or the region dialog would use the line pen's
// bits.
StyPenBits StyBitsOf(std::int32_t dialog) {
    return dialog == kRegionDialog ? StyPenBits{kStyleBorderWidth, kStyleBorderPattern, kStyleBorderColour}
                                   : StyPenBits{kStylePenWidth, kStylePenPattern, kStylePenColour};
}

bool StyHasFill(std::int32_t dialog) {
    return dialog == kFillDialog || dialog == kRegionDialog;
}
bool StyHasLine(std::int32_t dialog) {
    return dialog == kLineDialog || dialog == kRegionDialog;
}

// The pointer given to RunNumberedDialog by StyRunPenBrushDialog. It points into that function's
// stack frame, so it must not be kept after the dialog ends.
StyleDlgRun* StyRunOf(PwlWindow* d) {
    return reinterpret_cast<StyleDlgRun*>(pwl_win_get_data(d));
}

// A field that has become a picture control is switched through the picture layer, any other
// control through its window. Ids the current dialog lacks are passed over, so callers need not
// check.
void StyEnable(PwlWindow* d, int id, bool on) {
    if (PicCtlFind(d, id)) {
        PicCtlSetEnabled(d, id, on ? 1 : 0);
        return;
    }
    if (PwlWindow* c = pwl_ctl_get(d, id)) pwl_win_enable(c, on ? 1 : 0);
}

void StyCheck(PwlWindow* d, int id, bool on) {
    if (PwlWindow* c = pwl_ctl_get(d, id)) pwl_ctl_set_checked(c, on ? 1 : 0);
}

void StyShow(PwlWindow* d, int id, bool on) {
    if (PwlWindow* c = pwl_ctl_get(d, id)) pwl_win_show(c, on ? 1 : 0);
}

// Records a choice by the user: the part counts as changed, and it no longer stands for several
// differing values, so its mixed bit goes.
void StyMark(StyleDlgRec* r, std::uint32_t bit) {
    r->changed |= bit;
    r->mixed &= ~bit;
}

// The content area of a picker field.
bool StyFieldRect(PwlWindow* d, int id, PwlRect* out) {
    PwlWindow* c = pwl_ctl_get(d, id);
    if (!c) return false;
    PicCtlSharedInit();
    pwl_win_get_client_rect(c, out);
    RectShrinkForPicText(out);
    // An area with nothing left after shrinking counts as failure, so no picture of zero or
    // negative size is begun.
    return out->right > out->left && out->bottom > out->top;
}

// A field's picture: the text, or what `draw` puts on the white area.
template <typename Draw>
BitmapRec* StyFieldPicture(PwlWindow* d, int id, Draw draw) {
    PwlRect area{};
    if (!StyFieldRect(d, id, &area)) return nullptr;
    const int w = area.right - area.left, h = area.bottom - area.top;
    PwlWindow* s = StylePictureBegin(w, h);
    if (!s) return nullptr;
    // PwlRect runs top, left, bottom, right, so the height comes before the width here. The
    // drawing gets a rectangle starting at 0,0 of the picture, not at the field's place in the
    // dialog.
    draw(s, PwlRect{0, 0, static_cast<std::int16_t>(h), static_cast<std::int16_t>(w)});
    return StylePictureEnd(s);
}

BitmapRec* StyFieldText(PwlWindow* d, int id, MessageId text) {
    return PicTextRender(d, id, LoadResString(text));
}

// Takes over `content`: it goes to the picture control, or is freed here when there is no palette
// template or the control can't be made. Callers must not use or free it afterwards.
void StySetField(PwlWindow* d, int id, BitmapRec* content, int palette, std::int32_t selected) {
    const PickerParams* t = StylePaletteTemplate(palette);
    if (!t || !content) {
        GdiRecordFree(&content);
        return;
    }
    // The template is shared by the fields that use this palette, so the dialog, id and selected
    // cell are set in a copy.
    PickerParams g = *t;
    g.dialog = d;
    g.id = id;
    g.selected = selected;
    // On later calls the control exists already: its picture is replaced, and the layout hook is
    // given the parameters again so that the grid learns the new selection.
    if (PicCtlFind(d, id)) {
        PicCtlSetContent(d, id, content);
        if (DialogsGetHooks().pickerLayout) DialogsGetHooks().pickerLayout(&g, 0xFFFFFFFFu);
        return;
    }
    if (!PicCtlCreateFromPicture(d, id, content, kPicFlagPicture, &g)) GdiRecordFree(&content);
}

// A mixed pattern shows the "mixed" text before the pattern value is looked at, since that value
// then speaks for just part of the selection. Patterns 0 and 1 show the "none" text, higher ones a
// drawn swatch.
void StyShowFillPattern(PwlWindow* d, StyleDlgRun* run) {
    const BrushStyle& b = run->rec->brush;
    BitmapRec* content = nullptr;
    if (run->rec->mixed & kStyleBrushPattern)
        content = StyFieldText(d, kIdFillPattern, kStrStyleMixed);
    else if (b.pattern <= 1)
        content = StyFieldText(d, kIdFillPattern, kStrSampleNone);
    else
        content = StyFieldPicture(d, kIdFillPattern, [&](PwlWindow* s, const PwlRect& r) {
            // The swatch is black on white whatever the brush's own colours are, so a pattern
            // stays visible even when both colours are equal.
            BrushStyle shown{b.pattern, 0x000000, 0xFFFFFF, 0};
            DrawSetBrush(s, &shown);
            DrawSetHollowPen(s);
            // The rectangle goes one past the area on the right and bottom, because with a hollow
            // pen its last row and column could otherwise stay unfilled.
            PwlRect all{r.top, r.left, static_cast<std::int16_t>(r.bottom + 1),
                        static_cast<std::int16_t>(r.right + 1)};
            DrawRectangle(s, &all);
        });
    StySetField(d, kIdFillPattern, content, kPaletteFillPattern, FillPatternCellOf(b.pattern));
}

void StyShowColours(PwlWindow* d, StyleDlgRun* run) {
    StyleDlgRec* r = run->rec;
    // The control is bound to the address of the record's own colour, so the record must stay in
    // place until ColorControlForget runs on destroy.
    ColorControlBind(d, kIdFore, &r->brush.foreColour);
    ColorControlDraw(d, kIdFore, r->brush.foreColour, (r->mixed & kStyleBrushFore) ? 1 : 0);
    ColorControlBind(d, kIdBack, &r->brush.backColour);
    // Without a hatch (pattern below 3), or with a transparent brush, the background field shows
    // white. The record keeps its backColour, which appears again once a hatch is chosen or the
    // box is ticked.
    const bool white = r->brush.pattern < 3 || r->brush.transparent;
    ColorControlDraw(d, kIdBack, white ? 0xFFFFFF : r->brush.backColour,
                     (r->mixed & kStyleBrushBack) ? 1 : 0);
    // The box means "has a background", the reverse of the record's transparent flag.
    StyCheck(d, kIdBackCheck, !r->brush.transparent);
}

void StyShowLinePattern(PwlWindow* d, StyleDlgRun* run) {
    const StyPenBits bits = StyBitsOf(run->rec->dialogId);
    const PenStyle& p = run->rec->borderPen;
    BitmapRec* content = nullptr;
    if (run->rec->mixed & bits.pattern)
        content = StyFieldText(d, kIdLinePattern, kStrStyleMixed);
    else if (p.pattern <= 1)
        content = StyFieldText(d, kIdLinePattern, kStrSampleNone);
    else
        content = StyFieldPicture(d, kIdLinePattern, [&](PwlWindow* s, const PwlRect& r) {
            // Drawn one pixel wide and black, so the field shows the pattern alone, not the pen's
            // width or colour. The mask takes off the interleave bit.
            PenStyle line{1, p.pattern & 0x7F, 0, 0x000000};
            DrawSetPen(s, &line);
            const std::int16_t mid = static_cast<std::int16_t>((r.top + r.bottom) / 2);
            // PwlPoint has the vertical coordinate first: a level line across the middle, kept a
            // little inside both ends.
            PwlPoint points[2] = {{mid, static_cast<std::int16_t>(r.left + 2)},
                                  {mid, static_cast<std::int16_t>(r.right - 3)}};
            DrawOpenPolyline(s, points, 2);
        });
    const PickerParams* t = StylePaletteTemplate(kPaletteLinePattern);
    // Grid cells count from 0 and patterns from 1, so pattern 2 selects cell 1 and pattern 0 is
    // raised from -1 to cell 0. The upper limit matters when the grid is short: a pattern past its
    // end selects the last cell.
    const std::int32_t last = t ? t->lastItem : 0;
    StySetField(d, kIdLinePattern, content, kPaletteLinePattern,
                std::clamp<std::int32_t>(static_cast<std::int32_t>(p.pattern & 0x7F) - 1, 0, last));
}

// The pixel-width field: the line of the width; its grid the seven widths.
void StyShowPixelWidth(PwlWindow* d, StyleDlgRun* run) {
    const PenStyle& p = run->rec->borderPen;
    // A width kept in points has no pixel line of its own, so the field then shows a line of 1
    // pixel.
    const int pixels = PenWidthCodeIsPixels(p.width) ? std::clamp<int>(p.width, 1, 7) : 1;
    BitmapRec* content = StyFieldPicture(d, kIdPixelWidth, [&](PwlWindow* s, const PwlRect& r) {
        // The band is centred by its height: with 3 pixels and the middle at 7 it runs from 6 to
        // 9, which is three rows.
        const int mid = (r.top + r.bottom) / 2;
        const PwlRect band{static_cast<std::int16_t>(mid - pixels / 2), static_cast<std::int16_t>(r.left + 2),
                           static_cast<std::int16_t>(mid - pixels / 2 + pixels),
                           static_cast<std::int16_t>(r.right - 2)};
        StyleSampleFillRect(s, &band, 0x000000);
    });
    if (!content) return;
    PwlRect area{};
    StyFieldRect(d, kIdPixelWidth, &area);
    PickerParams g{};
    // This grid is built for this one control on each call, not taken from a shared palette
    // template. It is a little wider than the field but never under 30: a 20-wide area gives 36, a
    // 10-wide one 30.
    if (!BuildPenWidthPicker(d, kIdPixelWidth, &g, std::max(30, area.right - area.left + 16), 12, &p)) {
        GdiRecordFree(&content);
        return;
    }
    if (PicCtlFind(d, kIdPixelWidth)) {
        PicCtlSetContent(d, kIdPixelWidth, content);
        if (DialogsGetHooks().pickerLayout) DialogsGetHooks().pickerLayout(&g, 0xFFFFFFFFu);
        return;
    }
    // When the control can't be made, nobody has taken the two pictures, so both the field's
    // content and the grid's own picture are freed.
    if (!PicCtlCreateFromPicture(d, kIdPixelWidth, content, kPicFlagPicture, &g)) {
        GdiRecordFree(&content);
        GdiRecordFree(&g.picture);
    }
}

void StyShowPoints(PwlWindow* d, StyleDlgRun* run) {
    const PenStyle& p = run->rec->borderPen;
    char text[32];
    // A pixel width has no point value, so the list then shows the text for 0 points.
    FormatPenWidth(PenWidthCodeIsPixels(p.width) ? PointWidthCode(0) : p.width, text, sizeof text);
    if (PwlWindow* c = pwl_ctl_get(d, kIdPoints)) {
        // Setting the title can come back as a control event for kIdPoints. Without the flag it
        // would be read as typing and could overwrite the width in the record.
        run->filling = true;
        pwl_win_set_title(c, text);
        run->filling = false;
    }
}

void StyShowSample(PwlWindow* d, StyleDlgRun* run) {
    PwlWindow* c = pwl_ctl_get(d, kIdSample);
    if (!c) return;
    PwlRect area{};
    pwl_win_get_client_rect(c, &area);
    RectShrinkBy6(&area);
    BitmapRec* picture = nullptr;
    if (run->rec->dialogId == kLineDialog) {
        PenStyle pen = run->rec->borderPen;
        // The interleave bit is kept out of the record while the dialog runs, so it is put back on
        // this copy to make the sample show it.
        if (run->interleave) pen.pattern |= 0x80;
        picture = StyleSamplePenRect(d, kIdSample, &pen, &area);
    } else {
        StyleDlgRec shown = *run->rec;
        // The fill dialog has no line group, so its sample is drawn from a copy whose border has
        // pattern 1, which is no line. The record's own border pen stays as it was.
        if (shown.dialogId == kFillDialog) shown.borderPen = PenStyle{1, 1, 0, 0};
        picture = StyleSampleBrushRect(d, kIdSample, &shown, &area);
    }
    if (!picture) return;
    if (PicCtlFind(d, kIdSample))
        PicCtlSetContent(d, kIdSample, picture);
    else if (!PicCtlCreate(d, kIdSample, picture, 0, 0, 0))
        GdiRecordFree(&picture);
}

// Works out the state of the controls from the record alone, so it can be run after any change and
// in any number. A part is enabled when the caller allows it and the present pattern makes use of
// it.
void StyApplyEnabling(PwlWindow* d, StyleDlgRun* run) {
    const StyleDlgRec& r = *run->rec;
    const std::int32_t id = r.dialogId;
    if (StyHasLine(id)) {
        const StyPenBits b = StyBitsOf(id);
        const std::uint32_t pattern = r.borderPen.pattern & 0x7F;
        const bool patternOn = (r.allowed & b.pattern) != 0;
        StyEnable(d, kIdPenPatternLabel, patternOn);
        StyEnable(d, kIdLinePattern, patternOn);
        // Patterns 0 and 1 draw no line, so colour and width are switched off while the pattern
        // list stays open to leave that state.
        const bool colourOn = pattern > 1 && (r.allowed & b.colour);
        StyEnable(d, kIdPenColourLabel, colourOn);
        StyEnable(d, kIdPenColour, colourOn);
        const bool widthOn = pattern > 1 && (r.allowed & b.width);
        const bool pixels = PenWidthCodeIsPixels(r.borderPen.width) != 0;
        StyEnable(d, kIdWidthGroup, widthOn);
        StyEnable(d, kIdPixelsRadio, widthOn);
        StyEnable(d, kIdPointsRadio, widthOn && run->pointsAllowed);
        StyEnable(d, kIdPixelWidth, widthOn && pixels);
        StyEnable(d, kIdPoints, widthOn && !pixels && run->pointsAllowed);
        // The radios follow the unit of the stored width, not the click, so the width has to be
        // stored before this runs.
        StyCheck(d, kIdPixelsRadio, pixels);
        StyCheck(d, kIdPointsRadio, !pixels);
    }
    if (StyHasFill(id)) {
        const std::uint32_t pattern = r.brush.pattern;
        const bool patternOn = (r.allowed & kStyleBrushPattern) != 0;
        StyEnable(d, kIdFillLabel, patternOn);
        StyEnable(d, kIdFillPattern, patternOn);
        // Pattern 1 paints nothing, so it needs no foreground; a background needs a hatch, which
        // starts at pattern 3.
        const bool foreOn = pattern != 1 && (r.allowed & kStyleBrushFore);
        StyEnable(d, kIdForeLabel, foreOn);
        StyEnable(d, kIdFore, foreOn);
        const bool backOn = pattern > 2 && (r.allowed & kStyleBrushBack);
        StyEnable(d, kIdBackCheck, backOn);
        // The check box stays enabled for a transparent brush, since it is the way to turn the
        // background on again; just the colour field is switched off.
        StyEnable(d, kIdBack, backOn && !r.brush.transparent);
    }
}

// First fill of the dialog, on the create event. Enabling comes last because the fields become
// picture controls during the steps before it, and StyEnable handles those differently.
void StyShowAll(PwlWindow* d, StyleDlgRun* run) {
    StyleDlgRec* r = run->rec;
    if (StyHasFill(r->dialogId)) {
        StyShowFillPattern(d, run);
        StyShowColours(d, run);
    }
    if (StyHasLine(r->dialogId)) {
        StyShowPixelWidth(d, run);
        // The list is filled while it is still empty, before StyShowPoints puts the current width
        // into its edit.
        if (PwlWindow* list = pwl_ctl_get(d, kIdPoints)) {
            if (pwl_list_count(list) == 0) FillPointWidthList(list);
        }
        StyShowPoints(d, run);
        StyShowLinePattern(d, run);
        ColorControlBind(d, kIdPenColour, &r->borderPen.colour);
        ColorControlDraw(d, kIdPenColour, r->borderPen.colour,
                         (r->mixed & StyBitsOf(r->dialogId).colour) ? 1 : 0);
        if (r->dialogId == kLineDialog) {
            StyCheck(d, kIdInterleave, run->interleave);
            // The check box is part of the line dialog's layout but is hidden unless the caller
            // allows interleaving.
            StyShow(d, kIdInterleave, (r->allowed & kStylePenInterleave) != 0);
        }
    }
    StyShowSample(d, run);
    StyApplyEnabling(d, run);
}

// A point width typed into the edit: its code clamped to 10..2047, the text
// corrected when it had to be; `ended`: the typing is over.
void StyPointsTyped(PwlWindow* d, StyleDlgRun* run, bool ended) {
    PwlWindow* c = pwl_ctl_get(d, kIdPoints);
    if (!c) return;
    char text[64] = "";
    pwl_win_get_title(c, text, sizeof text);
    double points = 0;
    std::int32_t code = 0;
    bool readable = StyleReadNumber(text, &points);
    // Numbers beyond 300 either way skip the conversion and get a code outside the range, which is
    // then clamped: 500 gives 4000 and then 2047, -400 gives 0 and then 10.
    code = !readable ? 0 : points > 300 ? 4000 : points < -300 ? 0 : PointsToPenWidthCode(points);
    bool corrected = false;
    if (readable && code > 2047) code = 2047, corrected = true;
    if (readable && code < 10) code = 10, corrected = true;
    // Text that isn't a number, such as an edit emptied on the way to a new value, leaves both the
    // text and the record alone.
    if (!readable) return;
    // Code 10 is let through while the user is still typing, as more digits may follow; once the
    // typing is over it becomes 11.
    if (ended && code == 10) code = 11, corrected = true;
    StyleDlgRec* r = run->rec;
    if (corrected) {
        char shown[32];
        FormatPenWidth(code, shown, sizeof shown);
        run->filling = true;
        pwl_win_set_title(c, shown);
        // The corrected text is selected as a whole, so the next key typed replaces it.
        pwl_ctl_set_text_sel(c, 0, 32767);
        run->filling = false;
    }
    // Code 10 is a passing state of the edit and isn't stored, so the record keeps its former
    // width until the number grows.
    if (code == 10) return;
    if (r->borderPen.width != code) {
        r->borderPen.width = static_cast<std::int16_t>(code);
        StyMark(r, StyBitsOf(r->dialogId).width);
        // StyleDlgProc returns straight after this method for kIdPoints, so the sample and the
        // enabling are brought up to date here.
        StyShowSample(d, run);
        StyApplyEnabling(d, run);
    }
}

void StyFillPatternChosen(PwlWindow* d, StyleDlgRun* run) {
    StyleDlgRec* r = run->rec;
    const std::int32_t cell =
        DialogsGetHooks().pickerGetSelection ? DialogsGetHooks().pickerGetSelection(d, kIdFillPattern) : -1;
    // A negative cell means no selection, or no picker hook at all; the brush then stays as it is.
    if (cell < 0) return;
    const std::uint32_t pattern = FillPatternOfCell(cell);
    r->brush.pattern = pattern;
    StyMark(r, kStyleBrushPattern);
    // A hatch whose two colours are the same would not show: one of them changes.
    if (pattern != 1 && pattern != 2 && !r->brush.transparent &&
        !(r->mixed & (kStyleBrushFore | kStyleBrushBack)) &&
        (r->brush.foreColour & 0xFFFFFF) == (r->brush.backColour & 0xFFFFFF)) {
        // White on white gets a black foreground; any other equal pair, such as red on red, gets a
        // white background. The change is marked like a choice by the user, so the caller takes it
        // over too. Only the low 24 bits are compared, and nothing is done while either colour is
        // mixed.
        if ((r->brush.foreColour & 0xFFFFFF) == 0xFFFFFF) {
            r->brush.foreColour = 0x000000;
            StyMark(r, kStyleBrushFore);
        } else {
            r->brush.backColour = 0xFFFFFF;
            StyMark(r, kStyleBrushBack);
        }
    }
    StyShowFillPattern(d, run);
    StyShowColours(d, run);
}

void StyColourChosen(PwlWindow* d, StyleDlgRun* run, int id) {
    StyleDlgRec* r = run->rec;
    std::uint32_t* colour = id == kIdFore   ? &r->brush.foreColour
                            : id == kIdBack ? &r->brush.backColour
                                            : &r->borderPen.colour;
    const std::uint32_t bit = id == kIdFore   ? kStyleBrushFore
                              : id == kIdBack ? kStyleBrushBack
                                              : StyBitsOf(r->dialogId).colour;
    // The picker gets the address of the record's colour along with its mixed state. The part is
    // marked when the picker reports a choice, so a dropped list leaves the masks alone.
    if (StylePickerFillList(d, id, colour, (r->mixed & bit) ? 1 : 0)) StyMark(r, bit);
}

std::int32_t StyHelpTopicOf(std::int32_t dialog) {
    return dialog == kLineDialog ? kLineHelp : dialog == kFillDialog ? kFillHelp : kRegionHelp;
}

// Handles the events of all three dialogs. Choices go straight into the record; OK and Cancel
// differ in r->result, which StyRunPenBrushDialog reads once the dialog has ended.
std::int32_t StyleDlgProc(PwlWindow* d, PwlEvent* e) {
    StyleDlgRun* run = StyRunOf(d);
    if (!run || !run->rec) return 1;
    StyleDlgRec* r = run->rec;
    switch (e->kind) {
        case kPwlEvCreate:
            StyShowAll(d, run);
            return 1;
        case kPwlEvDestroy:
            // Drops the colour bindings, which point into the record, and the dialog's picture
            // controls. It sits in the destroy event so that OK, Cancel and closing all pass
            // through it.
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
    // These events come from text the dialog wrote itself, not from the user.
    if (run->filling) return 1;
    const int id = e->control.id;
    const std::uint32_t before = r->changed;
    const StyPenBits bits = StyBitsOf(r->dialogId);
    switch (id) {
        case 1:
            r->result = 1;
            pwl_win_destroy(d);
            return 1;
        case 2:
            r->result = 0;
            pwl_win_destroy(d);
            return 1;
        case kIdHelp:
            DlgShowHelp(1, StyHelpTopicOf(r->dialogId));
            return 1;
        case kIdFillPattern:
            StyFillPatternChosen(d, run);
            break;
        case kIdFore:
        case kIdBack:
        case kIdPenColour:
            StyColourChosen(d, run, id);
            break;
        case kIdLinePattern: {
            const std::int32_t cell = DialogsGetHooks().pickerGetSelection
                                          ? DialogsGetHooks().pickerGetSelection(d, kIdLinePattern)
                                          : -1;
            if (cell < 0) return 1;
            // The reverse of the cell worked out in StyShowLinePattern: cell 0 is pattern 1. The
            // interleave bit isn't lost by this, as it is kept in the run.
            r->borderPen.pattern = static_cast<std::uint32_t>(cell + 1);
            StyMark(r, bits.pattern);
            StyShowLinePattern(d, run);
            break;
        }
        // A click in the grid and the pixels radio do the same: the width comes from the grid's
        // selected cell. Switching back from points therefore takes the width the pixel field is
        // showing.
        case kIdPixelWidth:
        case kIdPixelsRadio: {
            const std::int32_t cell = DialogsGetHooks().pickerGetSelection
                                          ? DialogsGetHooks().pickerGetSelection(d, kIdPixelWidth)
                                          : 0;
            r->borderPen.width = PixelWidthOfCell(cell);
            StyMark(r, bits.width);
            StyShowPixelWidth(d, run);
            break;
        }
        case kIdPointsRadio: {
            char text[64] = "";
            if (PwlWindow* c = pwl_ctl_get(d, kIdPoints)) pwl_win_get_title(c, text, sizeof text);
            double points = 0;
            // Turning to points always needs a usable width, so unreadable text gives code 12, a
            // negative number 11 and anything over 300 gives 2047. The text is then written again
            // from the code.
            std::int32_t code = !StyleReadNumber(text, &points) ? 12
                                : points > 300                  ? 2047
                                : points < 0                    ? 11
                                                                : PointsToPenWidthCode(points);
            code = std::clamp<std::int32_t>(code, 11, 2047);
            r->borderPen.width = static_cast<std::int16_t>(code);
            StyMark(r, bits.width);
            StyShowPoints(d, run);
            break;
        }
        case kIdPoints:
            StyPointsTyped(d, run, e->control.a == 1 && e->control.b == 0);
            return 1;
        case kIdBackCheck:
            // The flag is turned over in the record and the box is set from it in StyShowColours,
            // so the two can't drift apart. It is reported under the background's bit.
            r->brush.transparent = r->brush.transparent ? 0 : 1;
            StyMark(r, kStyleBrushBack);
            StyShowColours(d, run);
            break;
        case kIdInterleave:
            // Kept in the run; the bit joins the pen pattern after the dialog has ended.
            run->interleave = !run->interleave;
            StyCheck(d, kIdInterleave, run->interleave);
            StyMark(r, kStylePenInterleave);
            break;
        default:
            return 1;
    }
    if (r->changed != before || id == kIdFore || id == kIdBack || id == kIdPenColour) StyShowSample(d, run);
    StyApplyEnabling(d, run);
    return 1;
}

// The controls of the three dialogs, in dialog units.
struct StyStyleDlgTexts {
    // StyDefsFor passes the c_str() of these strings to DialogDef, so this object has to live
    // until the dialog has ended.
    std::string title, fill, border, pattern, fore, back, colour, style, width, pixels, points, interleave,
        ok, cancel, help, sample;
};

StyStyleDlgTexts StyTextsFor(std::int32_t dialog) {
    auto t = [](MessageId id) { return std::string(LoadResString(id)); };
    StyStyleDlgTexts x;
    x.title = t(dialog == kLineDialog   ? kStrLineStyleTitle
                : dialog == kFillDialog ? kStrFillStyleTitle
                                        : kStrRegionStyleTitle);
    x.fill = t(kStrStyleFill);
    x.border = t(dialog == kLineDialog ? kStrStyleLine : kStrStyleBorder);
    x.pattern = t(kStrStylePattern);
    x.fore = t(kStrStyleForeground);
    x.back = t(kStrStyleBackground);
    x.colour = t(kStrStyleColour);
    x.style = t(kStrStyleStyle);
    x.width = t(kStrStyleWidth);
    x.pixels = t(kStrStylePixels);
    x.points = t(kStrStylePoints);
    x.interleave = t(kStrStyleInterleave);
    x.ok = t(kStrStyleOk);
    x.cancel = t(kStrCancel);
    x.help = t(kStrStyleHelp);
    x.sample = t(kStrStyleSample);
    return x;
}

// Positions are top, left, bottom, right. The line group starts at 70 below a fill group, or at 6
// alone, which gives heights of 94 for fill, 116 for line and 180 for region. The buttons stand 20
// above the bottom.
std::vector<PwlControlDef> StyDefsFor(std::int32_t dialog, const StyStyleDlgTexts& x) {
    std::vector<PwlControlDef> defs;
    const bool fill = StyHasFill(dialog), line = StyHasLine(dialog);
    const int lineTop = fill ? 70 : 6;
    const int bottom = (line ? lineTop + 86 : 70) + 24;
    defs.push_back(DialogDef(kPwlTypeModal, 30, 30, 30 + bottom, 30 + 250, x.title.c_str(), 0));
    if (fill) {
        defs.push_back(DialogDef(kPwlCtlGroupBox, 4, 6, 64, 160, x.fill.c_str(), 0));
        defs.push_back(DialogDef(kPwlCtlText, 18, 12, 28, 58, x.pattern.c_str(), kIdFillLabel));
        defs.push_back(DialogDef(kPwlCtlBitmapView, 14, 62, 30, 150, "", kIdFillPattern));
        defs.push_back(DialogDef(kPwlCtlText, 34, 12, 44, 58, x.fore.c_str(), kIdForeLabel));
        defs.push_back(DialogDef(kPwlCtlBitmapView, 31, 62, 45, 112, "", kIdFore));
        defs.push_back(DialogDef(kPwlCtlCheckBox, 49, 10, 59, 60, x.back.c_str(), kIdBackCheck));
        defs.push_back(DialogDef(kPwlCtlBitmapView, 46, 62, 60, 112, "", kIdBack));
    }
    if (line) {
        const int t = lineTop;
        defs.push_back(DialogDef(kPwlCtlGroupBox, t - 2, 6, t + 80, 160, x.border.c_str(), 0));
        defs.push_back(DialogDef(kPwlCtlText, t + 12, 12, t + 22, 58, x.style.c_str(), kIdPenPatternLabel));
        defs.push_back(DialogDef(kPwlCtlBitmapView, t + 9, 62, t + 23, 150, "", kIdLinePattern));
        defs.push_back(DialogDef(kPwlCtlText, t + 28, 12, t + 38, 58, x.colour.c_str(), kIdPenColourLabel));
        defs.push_back(DialogDef(kPwlCtlBitmapView, t + 25, 62, t + 39, 112, "", kIdPenColour));
        defs.push_back(DialogDef(kPwlCtlGroupBox, t + 41, 10, t + 76, 156, x.width.c_str(), kIdWidthGroup));
        defs.push_back(DialogDef(kPwlCtlRadio, t + 52, 14, t + 62, 58, x.pixels.c_str(), kIdPixelsRadio));
        defs.push_back(DialogDef(kPwlCtlBitmapView, t + 50, 62, t + 64, 100, "", kIdPixelWidth));
        defs.push_back(DialogDef(kPwlCtlRadio, t + 64, 14, t + 74, 58, x.points.c_str(), kIdPointsRadio,
                                 kPwlCtlRadioGroupEnd));
        defs.push_back(DialogDef(kPwlCtlListEdit, t + 62, 62, t + 120, 110, "", kIdPoints));
        if (dialog == kLineDialog)
            defs.push_back(
                DialogDef(kPwlCtlCheckBox, t + 82, 12, t + 92, 100, x.interleave.c_str(), kIdInterleave));
    }
    defs.push_back(DialogDef(kPwlCtlGroupBox, 4, 166, 64, 244, x.sample.c_str(), 0));
    defs.push_back(DialogDef(kPwlCtlBitmapView, 14, 172, 60, 238, "", kIdSample));
    const int b = bottom - 20;
    defs.push_back(DialogDef(kPwlCtlPushButton, b, 80, b + 14, 124, x.ok.c_str(), 1, kPwlCtlDefault));
    defs.push_back(DialogDef(kPwlCtlPushButton, b, 130, b + 14, 174, x.cancel.c_str(), 2));
    defs.push_back(DialogDef(kPwlCtlPushButton, b, 180, b + 14, 224, x.help.c_str(), kIdHelp));
    // The list is handed on as a bare pointer without a count, so this zeroed entry marks its end
    // and must stay last.
    defs.push_back(PwlControlDef{});
    return defs;
}

// Runs one of the three dialogs over the record; 1 on OK.
Flag16 StyRunPenBrushDialog(StyleDlgRec* rec, bool pointsAllowed) {
    // The create event already uses the shared palettes, so they must be ready before the dialog
    // runs.
    StylePickersEnsure();
    StyleDlgRun run;
    run.rec = rec;
    run.pointsAllowed = pointsAllowed;
    if (StyHasLine(rec->dialogId)) {
        // A width of 0 is the hollow pen; the interleave bit is the check box's.
        if (rec->borderPen.width == 0) {
            rec->borderPen.width = 1;
            rec->borderPen.pattern = 1;
        }
        // Pattern 0x82, for example, becomes interleave on and pattern 2. The handler compares and
        // stores plain pattern numbers, so the bit has to be gone before it starts.
        run.interleave = (rec->borderPen.pattern & 0x80) != 0;
        rec->borderPen.pattern &= 0x7F;
    }
    const StyStyleDlgTexts texts = StyTextsFor(rec->dialogId);
    std::vector<PwlControlDef> defs = StyDefsFor(rec->dialogId, texts);
    rec->result = 0;
    rec->changed = 0;
    // Taken after the adjustments above, so a cancelled run leaves the adjusted pen in the record,
    // and the brush isn't put back at all. The entries below therefore pass a local record and
    // copy from it on success alone.
    const PenStyle keptPen = rec->borderPen;
    // The destroy event is added to the mask because the handler's cleanup depends on getting it.
    RunNumberedDialog(rec->dialogId, defs.data(), kDlgEventMask | (1u << kPwlEvDestroy), StyleDlgProc,
                      reinterpret_cast<PwlAttrValue>(&run));
    // The interleave bit goes back before the cancel check, so that a cancelled run overwrites it
    // together with the rest of the pen.
    if (run.interleave && rec->dialogId == kLineDialog) rec->borderPen.pattern |= 0x80;
    if (!rec->result) rec->borderPen = keptPen;
    return rec->result ? 1 : 0;
}

}  // namespace

// Reads a number as the user typed it. Blanks around it are allowed, anything else after it is
// not: " 2 " is read and "2 pt" is refused. On failure `value` isn't touched.
bool StyleReadNumber(const char* text, double* value) {
    if (!text) return false;
    char buffer[64];
    // The text is turned into plain number form in place, so this works on a copy; text over 63
    // characters is cut off.
    std::snprintf(buffer, sizeof buffer, "%s", text);
    DelocalizeNumberText(buffer);
    const char* s = buffer;
    while (*s == ' ') ++s;
    if (!*s) return false;
    char* end = nullptr;
    const double v = std::strtod(s, &end);
    // strtod also accepts words for infinity and not-a-number, which must not reach the width
    // calculations.
    if (end == s || !std::isfinite(v)) return false;
    while (end && *end == ' ') ++end;
    if (end && *end) return false;
    *value = v;
    return true;
}

void StylePickersEnsure() {
    // Pictures of a window layer that has ended since are made again.
    // So is a colour grid of a table that has been replaced (the custom colour editor).
    const PickerParams* t = StylePaletteTemplate(kPaletteColour);
    // From display class 3 up, the colour grid must end at the present total of custom colours; a
    // different total, or none, means the grid is out of date. Lower classes skip this test.
    const bool sameTable =
        PickerDisplayClass() < 3 || (CustomColourTotal() > 0 && t && t->lastItem == CustomColourTotal());
    // A bitmap handle can outlive its object, so the driver is asked whether the handle still
    // names one before the pictures are used again.
    if (t && sameTable && t->picture && t->picture->bitmap &&
        pwl_native_draw_driver()->object_kind(t->picture->bitmap))
        return;
    StylePickersFree();
    StylePickersInit();
}

// Resets the whole record to default styles. It also wipes the masks and the dialog id, so callers
// set those afterwards.
void StyleDlgRecInit(StyleDlgRec* record) {
    if (!record) return;
    *record = StyleDlgRec{};
    record->linePen = PenStyle{1, 2, 0, 0};
    record->borderPen = PenStyle{1, 2, 0, 0};
    record->brush = BrushStyle{2, 0xFFFFFF, 0xFFFFFF, 0};
    record->symbol = SymbolStyle{};
    record->symbol.shape = 35;
    record->symbol.colour = 0x000000;
    record->symbol.size = 12;
    record->symbol.kind = kSymbolVector;
}

// Lets the user edit a pen, or takes it from a preset. Returns 1 when the pen was set; on cancel
// neither `pen` nor `changed` is written.
Flag16 StyleDlgPen(PenStyle* pen, std::uint32_t* changed, std::uint32_t allowed, std::uint32_t mixed) {
    if (!pen) return 0;
    // While a preset is current no dialog is shown. A preset that is empty or isn't a pen makes
    // the call fail like a cancel, rather than opening the dialog after all.
    if (const ValueCell* preset = nullptr; DlgCurrentPreset(&preset)) {
        if (!preset || preset->type != kValPen || !GetPenOfValue(preset, pen)) return 0;
        // A preset gives the complete pen, so every part is reported as changed.
        if (changed) *changed = 0xFFFFFFFFu;
        return 1;
    }
    StyleDlgRec rec;
    StyleDlgRecInit(&rec);
    rec.borderPen = *pen;
    rec.allowed = allowed;
    rec.mixed = mixed;
    rec.dialogId = kLineDialog;
    if (!StyRunPenBrushDialog(&rec, true)) return 0;
    *pen = rec.borderPen;
    if (changed) *changed = rec.changed;
    return 1;
}

// The same course as StyleDlgPen with the brush in place of the pen: preset first, otherwise the
// fill dialog on a local record.
Flag16 StyleDlgBrush(BrushStyle* brush, std::uint32_t* changed, std::uint32_t allowed, std::uint32_t mixed) {
    if (!brush) return 0;
    if (const ValueCell* preset = nullptr; DlgCurrentPreset(&preset)) {
        if (!preset || preset->type != kValBrush || !GetBrushOfValue(preset, brush)) return 0;
        if (changed) *changed = 0xFFFFFFFFu;
        return 1;
    }
    StyleDlgRec rec;
    StyleDlgRecInit(&rec);
    rec.brush = *brush;
    rec.allowed = allowed;
    rec.mixed = mixed;
    rec.dialogId = kFillDialog;
    if (!StyRunPenBrushDialog(&rec, true)) return 0;
    *brush = rec.brush;
    if (changed) *changed = rec.changed;
    return 1;
}

Flag16 StyleDlgRegion(StyleDlgRec* record, std::uint32_t* changed, std::uint32_t allowed,
                      std::uint32_t mixed) {
    if (!record) return 0;
    if (const ValueCell* preset = nullptr; DlgCurrentPreset(&preset)) {
        // A region has two parts, so a preset may be a brush or a pen. It sets just the matching
        // part of the record and leaves the other, though all bits are reported as changed.
        if (preset && preset->type == kValBrush && GetBrushOfValue(preset, &record->brush)) {
            if (changed) *changed = 0xFFFFFFFFu;
            return 1;
        }
        if (preset && preset->type == kValPen && GetPenOfValue(preset, &record->borderPen)) {
            if (changed) *changed = 0xFFFFFFFFu;
            return 1;
        }
        return 0;
    }
    StyleDlgRec rec;
    StyleDlgRecInit(&rec);
    rec.linePen = record->linePen;
    rec.borderPen = record->borderPen;
    rec.brush = record->brush;
    rec.allowed = allowed;
    rec.mixed = mixed;
    rec.dialogId = kRegionDialog;
    if (!StyRunPenBrushDialog(&rec, true)) return 0;
    // The region dialog has no controls for the line pen or the symbol, so just the border pen and
    // the brush are copied back.
    record->borderPen = rec.borderPen;
    record->brush = rec.brush;
    if (changed) *changed = rec.changed;
    return 1;
}

Flag16 StyleDlgPenForRegion(PenStyle* pen) {
    if (!pen) return 0;
    // A preset needs no grid, so this goes through StyleDlgPen before the shared palette is
    // touched.
    if (const ValueCell* preset = nullptr; DlgCurrentPreset(&preset)) return StyleDlgPen(pen, nullptr, 7, 0);
    // Done before the grid is cut down: if the pictures were first rebuilt inside
    // StyRunPenBrushDialog, the short grid could be replaced by the full one.
    StylePickersEnsure();
    // Only "none" and "solid" for a border, the full grid again afterwards.
    BuildLinePatternPalette(2);
    StyleDlgRec rec;
    StyleDlgRecInit(&rec);
    rec.borderPen = *pen;
    // The interleave bit is left out, so its check box stays hidden.
    rec.allowed = kStylePenWidth | kStylePenPattern | kStylePenColour;
    rec.dialogId = kLineDialog;
    // Passing false keeps the points controls disabled, so the border's width is chosen in pixels.
    const Flag16 ok = StyRunPenBrushDialog(&rec, false);
    // The palette is shared with the other style dialogs, so the full grid comes back after a
    // cancel as well as after OK.
    BuildLinePatternPalette(-1);
    if (ok) *pen = rec.borderPen;
    return ok;
}
