// The ranges styles dialog of the theme settings: one sample per range in
// legend order and the default entry's, each opening the style picker of the
// layer's object class; the ramp (none, colour, size) that spreads the first
// and last ranges' styles over the others; and what the entries apply.
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "commands/dlgvalues.h"
#include "commands/pickers.h"
#include "commands/thmwizard.h"
#include "core/messages.h"
#include "dialogs/dlgdef.h"
#include "dialogs/dlghelp.h"
#include "dialogs/dlgrun.h"
#include "dialogs/piccontrol.h"
#include "dialogs/styledlg.h"
#include "dialogs/stylesample.h"
#include "frame/help.h"
#include "geometry/stylecmp.h"
#include "pwlwin/src/pwl_ctl.h"
#include "pwlwin/src/pwl_window.h"
#include "res/msgids.h"
#include "themes/thmlegend.h"
#include "themes/thmstyles.h"

namespace {

// Used for the dialog and for its help topic alike.
constexpr int kRsDialog = 6500;
// One sample control exists for each of these, with ids 11 to 26. Ranges beyond the sixteenth row
// get no sample.
constexpr int kRsMaxSamples = 16;

// The state of one run. The two modes are remembered apart because the theme has a single rampMode
// for both kinds of ramp; switching from colour to size and back thus returns to the colour mode
// picked before.
struct RangesStyleRun {
    ThemeRec* theme;  // the theme being edited
    ThemeRec* work;   // the working copy
    bool accepted = false;
    std::uint8_t colourMode = 0;  // the ramp modes chosen last in this run
    std::uint8_t sizeMode = 0;
};

// Whether the ramp section is shown, kept from one run of the dialog to the next.
bool gRsExtraShown = false;
// The first and last ids are passed to DlgToggleExpanded as the ends of the section, so the list
// must keep 28 at the front and 41 at the end.
constexpr int kRsExtraIds[] = {28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41};

std::string ThmStyleLabel(int n) {
    return DlgResItem(kStrThemeRangesStylesLabels, n);
}

// A dominant class outside 1 to 4 is treated as 3, the class drawn and edited with brushes.
// ThmEntrySample makes the same choice, which keeps a sample and the picker behind it on one
// class.
int RsClass(ThemeRec* t) {
    const int c = ThmDominantClass(t);
    return c >= 1 && c <= 4 ? c : 3;
}

}  // namespace

// Draws one sample the way the theme would apply the entry. A plain colour rectangle is enough
// when just the colour is applied; otherwise the sample is a symbol, a pen or a brush with its
// border, according to the class. An entry below 0 asks for the inflection colour instead of an
// entry.
void ThmEntrySample(PwlWindow* d, int id, ThemeRec* t, int entry) {
    const int c = ThmDominantClass(t);
    const int cls = c >= 1 && c <= 4 ? c : 3;
    const int apply = t->s.apply;
    BitmapRec* picture = nullptr;
    if (entry < 0) {
        const std::uint32_t c = cls == 1   ? t->s.inflection.symbol.colour
                                : cls == 3 ? t->s.inflection.brush.foreColour
                                           : t->s.inflection.linePen.colour;
        picture = StyleSampleColorRect(d, id, c);
    } else if (apply == 1 || cls == 4) {
        picture = StyleSampleColorRect(d, id, ThmEntryColor(t, entry));
    } else if (cls == 1) {
        SymbolStyle s{};
        StyleDlgRec rec;
        StyleDlgRecInit(&rec);
        s = rec.symbol;
        // With only the size applied, a fixed shape and size are set as the starting point. This
        // has to come before the entry is resolved into the same record, or it would overwrite the
        // entry's result.
        if (apply == 2) {
            s.shape = 40;
            s.size = 36;
        }
        ThmEntryResolveSymbol(t, entry, &s);
        picture = StyleSampleSymbol(d, id, &s);
    } else if (cls == 2) {
        // Gives the pen defined values before ThmEntryResolvePen works on it.
        PenStyle p{1, 2, 0, 0};
        ThmEntryResolvePen(t, entry, &p);
        picture = StyleSamplePen(d, id, &p);
    } else if (apply == 15) {
        StyleDlgRec rec;
        StyleDlgRecInit(&rec);
        ThmEntryResolveBrush(t, entry, &rec.brush);
        ThmEntryResolveBorderPen(t, entry, &rec.borderPen);
        picture = StyleSampleBrush(d, id, &rec);
    }
    PicCtlPut(d, id, picture);
}

namespace {

// The samples stand in legend order, which can run against the entry order, so a row must be
// mapped before an entry is read or changed.
int RsRowEntry(const ThemeRec* t, int row) {
    return ThmLegendRowEntry(&t->s, kThmRanges, row);
}

// Draws a sample for each range up to the sixteenth, and in control 10 the default entry, which is
// entry 0.
void RsDrawAll(PwlWindow* d, ThemeRec* t) {
    const int shown = t->s.n < kRsMaxSamples ? t->s.n : kRsMaxSamples;
    for (int row = 0; row < shown; ++row) ThmEntrySample(d, 11 + row, t, RsRowEntry(t, row));
    ThmEntrySample(d, 10, t, 0);
}

// Sets the visible, enabled and checked controls from the theme after each event. The handler
// changes the theme and leaves the controls to this, so a new setting has to be reflected here as
// well.
void RsAfterEvent(PwlWindow* d, ThemeRec* t) {
    const int cls = RsClass(t);
    // A ramp of sizes makes sense for symbols and lines; the other classes do not get the choice.
    DlgShowControl(d, 7, cls == 1 || cls == 2);
    DlgSetChecked(d, 5, t->s.use != 1 && t->s.use != 2);
    DlgSetChecked(d, 6, t->s.use == 1);
    DlgSetChecked(d, 7, t->s.use == 2);
    // A ramp must change something the entries apply, so the colour ramp is disabled while just
    // sizes are applied, and the size ramp while just colours are.
    DlgEnableControl(d, 6, t->s.apply != 2);
    DlgEnableControl(d, 7, t->s.apply != 1);
    // With the section folded, its controls are hidden and their states need no care until it is
    // opened again.
    if (!gRsExtraShown) {
        for (int id : kRsExtraIds) DlgShowControl(d, id, false);
        return;
    }
    for (int id : {28, 34, 35, 37, 39, 40, 41}) DlgShowControl(d, id, true);
    DlgShowControl(d, 38, cls == 1 || cls == 2);
    DlgShowControl(d, 36, cls >= 1 && cls <= 3);
    DlgSetChecked(d, 36, t->s.apply != 1 && t->s.apply != 2);
    DlgSetChecked(d, 37, t->s.apply == 1);
    DlgSetChecked(d, 38, t->s.apply == 2);
    const int use = t->s.use;
    // The colour modes and the size modes occupy the same place in the dialog, so exactly one of
    // the two groups is shown. Without a ramp the colour modes are shown but disabled.
    const bool colourModes = use != 2, sizeModes = use == 2;
    for (int id : {29, 30}) DlgShowControl(d, id, colourModes);
    for (int id : {31, 32, 33}) DlgShowControl(d, id, sizeModes);
    for (int id = 29; id <= 33; ++id) DlgEnableControl(d, id, use == 1 || use == 2);
    DlgEnableControl(d, 28, use == 1 || use == 2);
    DlgSetChecked(d, 29, t->s.rampMode == 0);
    DlgSetChecked(d, 30, t->s.rampMode == 1);
    // The first size mode also stands for a value that is neither of the other two, so one button
    // of the group is checked whatever rampMode holds.
    DlgSetChecked(d, 31, t->s.rampMode != kThmSizeConst && t->s.rampMode != kThmSizeLog);
    DlgSetChecked(d, 32, t->s.rampMode == kThmSizeConst);
    DlgSetChecked(d, 33, t->s.rampMode == kThmSizeLog);
    for (int id : {34, 39, 40}) DlgEnableControl(d, id, use == 1);
    // The lowest bit of rampFlags says that the inflection is on. It counts for a colour ramp
    // alone, so its colour sample is disabled for other uses.
    const bool inflect = use == 1 && (t->s.rampFlags & 1u) != 0;
    DlgEnableControl(d, 35, inflect);
    DlgEnableControl(d, 41, inflect);
}

// The inflection list: none, then the ranges 2 .. n-1 that can turn the ramp.
void RsFillInflection(PwlWindow* d, ThemeRec* t) {
    std::vector<std::string> items{LoadResString(kStrPickerNone)};
    for (int i = 2; i <= t->s.n - 1; ++i) items.push_back(std::to_string(i));
    CtlComboSetItems(d, 34, items, 0);
    int chosen = 0;
    if (t->s.rampFlags & 1u) {
        // The index is forced into 2 to n - 1. With 5 ranges the items are none, 2, 3 and 4, so an
        // index of 7 becomes 4 and takes position 3. With 2 ranges there is no inner range: the
        // index becomes 1, its position 0, and the inflection is switched off.
        if (t->s.inflectionIndex <= 1) t->s.inflectionIndex = 2;
        if (t->s.inflectionIndex > t->s.n - 1) t->s.inflectionIndex = t->s.n - 1;
        chosen = t->s.inflectionIndex - 1;
        if (chosen < 1 || chosen >= static_cast<int>(items.size())) {
            chosen = 0;
            t->s.rampFlags &= ~1u;
        }
    }
    DlgListChoose(d, 34, chosen);
}

// Spreads the ramp first and draws afterwards, so the samples show the new styles. With no ramp in
// use the entries stay as they are and are just drawn again.
void RsRebuild(PwlWindow* d, ThemeRec* t) {
    if (t->s.use) ThmRampEntryStyles(t);
    RsDrawAll(d, t);
    ThmEntrySample(d, 35, t, -1);
}

// Handles the events of the dialog. The cases alter the working copy and redraw the samples; those
// that break then go through RsAfterEvent, which brings the other controls into line.
std::int32_t RangesStyleProc(PwlWindow* d, PwlEvent* e) {
    auto* r = reinterpret_cast<RangesStyleRun*>(pwl_win_get_data(d));
    if (!r) return 1;
    ThemeRec* t = r->work;
    if (e->kind == kPwlEvCreate) {
        const int n = t->s.n;
        // Hides the sample controls for which the theme has no range.
        for (int row = n; row < kRsMaxSamples; ++row) DlgShowControl(d, 11 + row, false);
        // The two texts label the left and right ends of the row of samples. In ascending order
        // entry 1 is on the left; otherwise entry n is.
        const bool up = (t->s.options & kThmOptAscending) != 0;
        const ThemeEntry* first = ThmEntryAt(t, up ? 1 : n);
        const ThemeEntry* last = ThmEntryAt(t, up ? n : 1);
        if (first) DlgSetItemText(d, 8, first->legend);
        if (last) DlgSetItemText(d, 9, last->legend);
        // May switch the inflection off in the theme, so it has to run before RsAfterEvent enables
        // the controls that depend on it.
        RsFillInflection(d, t);
        RsDrawAll(d, t);
        ThmEntrySample(d, 35, t, -1);
        DlgToggleExpanded(d, kRsExtraIds[0], kRsExtraIds[std::size(kRsExtraIds) - 1], 27,
                          gRsExtraShown ? 1 : 0, 0);
        RsAfterEvent(d, t);
        return 1;
    }
    if (e->kind == kPwlEvClose) {
        pwl_win_destroy(d);
        return 1;
    }
    if (e->kind != kPwlEvControl) return 1;
    const int id = e->control.id;
    switch (id) {
        case 1:
            r->accepted = true;
            pwl_win_destroy(d);
            return 1;
        case 2:
            pwl_win_destroy(d);
            return 1;
        case 5:
            // Turning the ramp off keeps the styles it gave to the entries; they can then be
            // edited one by one.
            t->s.use = 0;
            RsDrawAll(d, t);
            break;
        case 6:
            t->s.use = 1;
            t->s.rampMode = r->colourMode;
            // A colour ramp would have no effect while just sizes are applied, so the theme moves
            // to applying colours. If everything is applied, that stays.
            if (t->s.apply == 2) t->s.apply = 1;
            RsRebuild(d, t);
            break;
        case 7:
            t->s.use = 2;
            t->s.rampMode = r->sizeMode;
            // The mirror of the colour case: a theme that applied just colours moves to applying
            // sizes.
            if (t->s.apply == 1) t->s.apply = 2;
            RsRebuild(d, t);
            break;
        case 27:
            gRsExtraShown = !gRsExtraShown;
            DlgToggleExpanded(d, kRsExtraIds[0], kRsExtraIds[std::size(kRsExtraIds) - 1], 27,
                              gRsExtraShown ? 1 : 0, 0);
            break;
        case 29:
        case 30:
            // Button 29 gives mode 0 and button 30 gives mode 1. The mode is kept in the run as
            // well, for a later return to the colour ramp.
            r->colourMode = static_cast<std::uint8_t>(id - 29);
            t->s.rampMode = r->colourMode;
            RsRebuild(d, t);
            break;
        case 31:
        case 32:
        case 33:
            r->sizeMode = id == 31 ? kThmSizeSqrt : id == 32 ? kThmSizeConst : kThmSizeLog;
            t->s.rampMode = r->sizeMode;
            RsRebuild(d, t);
            break;
        case 34: {
            const int chosen = DlgListChosenIndex(d, 34);
            const bool wasOn = (t->s.rampFlags & 1u) != 0;
            if (chosen <= 0) {
                t->s.rampFlags &= ~1u;
                if (wasOn) RsRebuild(d, t);
            } else {
                // Position 0 is none and position 1 is range 2, so the range is the position plus
                // 1. The ramp is spread again only if the inflection was off or moves to another
                // range.
                const int index = chosen + 1;
                const bool changed = !wasOn || t->s.inflectionIndex != index;
                t->s.inflectionIndex = index;
                t->s.rampFlags |= 1u;
                if (changed) RsRebuild(d, t);
            }
            break;
        }
        case 35: {
            int border = 0;
            // An apply value of 1 restricts the picker to the colour, which is all that the ramp's
            // turning point needs here.
            if (ThmEntryStylePick(RsClass(t), 1, &t->s.inflection, &border)) RsRebuild(d, t);
            break;
        }
        case 36:
            t->s.apply = 15;
            RsDrawAll(d, t);
            break;
        case 37:
            t->s.apply = 1;
            // A ramp already in use becomes a colour ramp, since sizes are no longer applied. With
            // no ramp in use none is started.
            if (t->s.use) {
                t->s.use = 1;
                t->s.rampMode = r->colourMode;
            }
            RsRebuild(d, t);
            break;
        case 38:
            t->s.apply = 2;
            // Likewise, a ramp in use becomes a size ramp with the size mode chosen last.
            if (t->s.use) {
                t->s.use = 2;
                t->s.rampMode = r->sizeMode;
            }
            RsRebuild(d, t);
            break;
        case 42:
            ShowHelpTopic(1, kRsDialog);
            break;
        default:
            if (id == 10 || (id >= 11 && id < 11 + kRsMaxSamples && id - 11 < t->s.n)) {
                // For the default entry in control 10 this gives -1, so the row may be used only
                // after the id has been checked.
                const int row = id - 11;
                const int entry = id == 10 ? 0 : RsRowEntry(t, row);
                // The picker works on this copy, and the entry is written only when it reports a
                // change.
                ThemeStyleSet set{};
                ThmEntryGetStyleSet(t, entry, &set);
                int border = 0;
                if (ThmEntryStylePick(RsClass(t), t->s.apply, &set, &border)) {
                    // A null border pen is passed when the border was not changed, so that the
                    // call sets the other styles alone.
                    ThmEntrySetStyles(&t->s, entry, &set.brush, &set.linePen, &set.symbol,
                                      border ? &set.borderPen : nullptr);
                    // With 5 ranges, rows 1 to 3 are middle ranges and rows 0 and 4 are the ends.
                    // If the ramp stayed on for a middle range, RsRebuild below would spread it
                    // again over the style just picked.
                    if (id != 10 && row > 0 && row < t->s.n - 1) {
                        t->s.use = 0;  // a middle range of its own: the ramp no longer holds
                    } else if (id != 10) {
                        // An end range picked anew also supplies the theme's base styles, and
                        // RsRebuild then spreads a ramp in use from the new end.
                        t->s.baseBrush = set.brush;
                        t->s.baseLinePen = set.linePen;
                        t->s.baseSymbol = set.symbol;
                    }
                    // The picker returned 0 but reported the border, so the border alone is
                    // stored. The ramp is not spread again, just the samples are redrawn.
                    RsRebuild(d, t);
                } else if (border) {
                    ThmEntrySetStyles(&t->s, entry, nullptr, nullptr, nullptr, &set.borderPen);
                    RsDrawAll(d, t);
                }
            }
            break;
    }
    RsAfterEvent(d, t);
    return 1;
}

}  // namespace

// Opens the picker for the class and writes the result into the set. Returns 1 when the main style
// changed; a border change is reported apart through borderChanged, so a caller that offers
// borders must look at both. Cancelling, or picking the same style again, returns 0.
Flag16 ThmEntryStylePick(int cls, int apply, ThemeStyleSet* set, int* borderChanged) {
    // Cleared at the start so that the early returns report no border change.
    if (borderChanged) *borderChanged = 0;
    switch (cls) {
        case 1: {
            SymbolStyle s = set->symbol;
            const std::uint32_t option = apply == 1 ? 128u : apply == 2 ? 256u : 0xFF0001C1u;
            if (!StyleDlgSymbol(&s, nullptr, option) || SymbolEqual(&s, &set->symbol)) return 0;
            set->symbol = s;
            // The new colour is carried to the pen and the brush too, so the set keeps one colour
            // whichever of its styles is used later.
            set->linePen.colour = s.colour;
            set->brush.foreColour = s.colour;
            return 1;
        }
        case 2: {
            PenStyle p = set->linePen;
            const std::uint32_t option = apply == 1 ? 4u : apply == 2 ? 1u : 16391u;
            if (!StyleDlgPen(&p, nullptr, option) || PenEqual(&p, &set->linePen)) return 0;
            set->linePen = p;
            set->symbol.colour = p.colour;
            set->brush.foreColour = p.colour;
            return 1;
        }
        case 3: {
            bool changed = false;
            if (apply == 1) {
                BrushStyle b = set->brush;
                // Just the low 24 bits of the foreground colour are compared, so a difference in
                // the top byte alone is no change.
                if (!StyleDlgBrush(&b, nullptr, 16) ||
                    (b.foreColour & 0xFFFFFF) == (set->brush.foreColour & 0xFFFFFF))
                    return 0;
                set->brush = b;
                // Borders are offered only when everything is applied and the caller can receive
                // the result. With any other value for this class no picker opens and 0 is
                // returned.
                changed = true;
            } else if (apply == 15 && borderChanged) {
                StyleDlgRec rec;
                StyleDlgRecInit(&rec);
                rec.brush = set->brush;
                rec.borderPen = set->borderPen;
                if (!StyleDlgRegion(&rec, nullptr, 14680120u)) return 0;
                *borderChanged = PenEqual(&rec.borderPen, &set->borderPen) ? 0 : 1;
                // Stored before the brushes are compared, because an unchanged brush returns 0 and
                // the caller still reads the new border from the set.
                set->borderPen = rec.borderPen;
                if (BrushEqual(&rec.brush, &set->brush)) return 0;
                set->brush = rec.brush;
                changed = true;
            }
            if (!changed) return 0;
            set->linePen.colour = set->brush.foreColour;
            set->symbol.colour = set->brush.foreColour;
            return 1;
        }
        case 4: {
            // Class 4 gets the same pen option as a line with only its colour applied, whatever
            // the theme applies. The result stays in the line pen and is not carried to the symbol
            // or the brush.
            PenStyle p = set->linePen;
            if (!StyleDlgPen(&p, nullptr, 4) || PenEqual(&p, &set->linePen)) return 0;
            set->linePen = p;
            return 1;
        }
        default:
            return 0;
    }
}

// Edits a clone of a ranges theme and returns 1 once its settings were copied back. Another kind
// of theme, a failed clone or Cancel gives 0 and leaves the caller's theme alone.
Flag16 ThmRangesStyleDialog(ThemeRec* theme) {
    if (!theme || theme->kind != kThmRanges) return 0;
    RangesStyleRun run{theme, ThmClone(theme)};
    if (!run.work) return 0;
    const std::string title = LoadResString(kStrThemeRangesStylesTitle);
    const std::string none = ThmStyleLabel(0), colour = ThmStyleLabel(1), size = ThmStyleLabel(2);
    const std::string all = ThmStyleLabel(3), colourOnly = ThmStyleLabel(4), sizeOnly = ThmStyleLabel(5);
    const std::string others = ThmStyleLabel(6), more = ThmStyleLabel(7), modes = ThmStyleLabel(8);
    const std::string rgb = ThmStyleLabel(9), hsv = ThmStyleLabel(10), sqrtText = ThmStyleLabel(11);
    const std::string linear = ThmStyleLabel(12), logText = ThmStyleLabel(13), inflection = ThmStyleLabel(14);
    const std::string range = ThmStyleLabel(15), colourText = ThmStyleLabel(16);
    // Built as a vector because the samples are added in a loop; the label strings above stay
    // alive until the dialog has ended.
    std::vector<PwlControlDef> defs;
    defs.push_back(DialogDef(kPwlTypeModal, 40, 40, 260, 430, title.c_str(), 0));
    defs.push_back(DialogDef(kPwlCtlRadio, 8, 8, 20, 120, none.c_str(), 5));
    defs.push_back(DialogDef(kPwlCtlRadio, 22, 8, 34, 120, colour.c_str(), 6));
    defs.push_back(DialogDef(kPwlCtlRadio, 36, 8, 48, 120, size.c_str(), 7, kPwlCtlRadioGroupEnd));
    defs.push_back(DialogDef(kPwlCtlText, 56, 8, 66, 180, "", 8));
    defs.push_back(DialogDef(kPwlCtlText, 56, 190, 66, 370, "", 9, kPwlCtlRight));
    // The division gives 22, and the samples are squares of that side: the first spans 8 to 30
    // across and the sixteenth 338 to 360.
    const int width = 360 / kRsMaxSamples;
    for (int i = 0; i < kRsMaxSamples; ++i)
        defs.push_back(
            DialogDef(kPwlCtlBitmapView, 70, 8 + i * width, 70 + width, 8 + (i + 1) * width, "", 11 + i));
    defs.push_back(DialogDef(kPwlCtlText, 100, 8, 110, 120, others.c_str(), 43));
    defs.push_back(DialogDef(kPwlCtlBitmapView, 96, 124, 118, 148, "", 10));
    defs.push_back(DialogDef(kPwlCtlPushButton, 130, 8, 144, 100, more.c_str(), 27));
    defs.push_back(DialogDef(kPwlCtlPushButton, 130, 180, 144, 240, "OK", 1, kPwlCtlDefault));
    defs.push_back(DialogDef(kPwlCtlPushButton, 130, 246, 144, 306, LoadResString(kStrCancel), 2));
    defs.push_back(DialogDef(kPwlCtlPushButton, 130, 312, 144, 372, "Help", 42));
    // The ramp section below the buttons.
    defs.push_back(DialogDef(kPwlCtlText, 156, 8, 166, 140, modes.c_str(), 28));
    // The two colour modes and the first two size modes below have the same coordinates.
    // RsAfterEvent shows one group at a time.
    defs.push_back(DialogDef(kPwlCtlRadio, 170, 8, 182, 140, rgb.c_str(), 29));
    defs.push_back(DialogDef(kPwlCtlRadio, 184, 8, 196, 140, hsv.c_str(), 30, kPwlCtlRadioGroupEnd));
    defs.push_back(DialogDef(kPwlCtlRadio, 170, 8, 182, 140, sqrtText.c_str(), 31));
    defs.push_back(DialogDef(kPwlCtlRadio, 184, 8, 196, 140, linear.c_str(), 32));
    defs.push_back(DialogDef(kPwlCtlRadio, 198, 8, 210, 140, logText.c_str(), 33, kPwlCtlRadioGroupEnd));
    defs.push_back(DialogDef(kPwlCtlText, 156, 150, 166, 300, inflection.c_str(), 39));
    defs.push_back(DialogDef(kPwlCtlText, 172, 150, 182, 220, range.c_str(), 40));
    defs.push_back(DialogDef(kPwlCtlListButton, 170, 222, 240, 300, "", 34));
    defs.push_back(DialogDef(kPwlCtlText, 190, 150, 200, 220, colourText.c_str(), 41));
    defs.push_back(DialogDef(kPwlCtlBitmapView, 186, 222, 206, 262, "", 35));
    defs.push_back(DialogDef(kPwlCtlRadio, 156, 310, 168, 420, all.c_str(), 36));
    defs.push_back(DialogDef(kPwlCtlRadio, 170, 310, 182, 420, colourOnly.c_str(), 37));
    defs.push_back(DialogDef(kPwlCtlRadio, 184, 310, 196, 420, sizeOnly.c_str(), 38, kPwlCtlRadioGroupEnd));
    defs.push_back(PwlControlDef{});
    RunNumberedDialog(kRsDialog, defs.data(), 0x48023, RangesStyleProc, reinterpret_cast<PwlAttrValue>(&run));
    Flag16 changed = 0;
    // Only the settings part goes back to the caller's theme, not the whole clone, and the result
    // counts as a change only if that copy succeeds.
    if (run.accepted && ThmSettingsCopy(&theme->s, &run.work->s)) {
        DlgSetModeValue(1);
        changed = 1;
    }
    ThmFreeHandle(&run.work);
    return changed;
}
