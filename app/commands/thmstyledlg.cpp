// The ranges styles dialog of the theme settings: one sample per range in
// legend order and the default entry's, each opening the style picker of the
// layer's object class; the ramp (none, colour, size) that spreads the first
// and last ranges' styles over the others; and what the entries apply.
#include <cstdio>
#include <string>
#include <vector>

#include "commands/dlgvalues.h"
#include "commands/thmwizard.h"
#include "core/messages.h"
#include "dialogs/dlgdef.h"
#include "dialogs/dlgrun.h"
#include "dialogs/piccontrol.h"
#include "dialogs/styledlg.h"
#include "dialogs/stylesample.h"
#include "frame/help.h"
#include "geometry/stylecmp.h"
#include "pwlwin/src/pwl_ctl.h"
#include "pwlwin/src/pwl_window.h"
#include "res/msgids.h"
#include "themes/thmstyles.h"

namespace {

constexpr int kRsDialog = 6500;
constexpr int kRsMaxSamples = 16;

struct RangesStyleRun {
    ThemeRec* theme;  // the theme being edited
    ThemeRec* work;   // the working copy
    bool accepted = false;
};

void RsCheck(PwlWindow* d, int id, bool on) {
    if (PwlWindow* c = pwl_ctl_get(d, id)) pwl_ctl_set_checked(c, on ? 1 : 0);
}
void RsEnable(PwlWindow* d, int id, bool on) {
    if (PwlWindow* c = pwl_ctl_get(d, id)) pwl_win_enable(c, on ? 1 : 0);
}

std::string ThmStyleLabel(int n) {
    const std::string all = LoadResString(kStrThemeRangesStylesLabels);
    std::size_t at = 0;
    for (int i = 0; i < n && at != std::string::npos; ++i) {
        at = all.find(';', at);
        if (at != std::string::npos) ++at;
    }
    if (at == std::string::npos) return std::string();
    const std::size_t end = all.find(';', at);
    return all.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

int RsClass(ThemeRec* t) {
    const int c = ThmDominantClass(t);
    return c >= 1 && c <= 4 ? c : 3;
}

void RsSample(PwlWindow* d, int id, ThemeRec* t, int entry) {
    const int cls = RsClass(t);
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
        if (apply == 2) {
            s.shape = 40;
            s.size = 36;
        }
        ThmEntryResolveSymbol(t, entry, &s);
        picture = StyleSampleSymbol(d, id, &s);
    } else if (cls == 2) {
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
    if (!picture) return;
    if (PicCtlFind(d, id))
        PicCtlSetContent(d, id, picture);
    else if (!PicCtlCreate(d, id, picture, 0, 0, 0))
        GdiRecordFree(&picture);
}

int RsRowEntry(const ThemeRec* t, int row) {
    const int n = t->s.n;
    if (row == n) return 0;
    return (t->s.options & kThmOptAscending) ? row + 1 : n - row;
}

void RsDrawAll(PwlWindow* d, ThemeRec* t) {
    const int shown = t->s.n < kRsMaxSamples ? t->s.n : kRsMaxSamples;
    for (int row = 0; row < shown; ++row) RsSample(d, 11 + row, t, RsRowEntry(t, row));
    RsSample(d, 10, t, 0);
}

void RsAfterEvent(PwlWindow* d, ThemeRec* t) {
    const int cls = RsClass(t);
    DlgShowControl(d, 7, cls == 1 || cls == 2);
    RsCheck(d, 5, t->s.use != 1 && t->s.use != 2);
    RsCheck(d, 6, t->s.use == 1);
    RsCheck(d, 7, t->s.use == 2);
    RsEnable(d, 6, t->s.apply != 2);
    RsEnable(d, 7, t->s.apply != 1);
    DlgShowControl(d, 38, cls == 1 || cls == 2);
    DlgShowControl(d, 36, cls >= 1 && cls <= 3);
    RsCheck(d, 36, t->s.apply != 1 && t->s.apply != 2);
    RsCheck(d, 37, t->s.apply == 1);
    RsCheck(d, 38, t->s.apply == 2);
}

void RsRebuild(PwlWindow* d, ThemeRec* t) {
    if (t->s.use) ThmRampEntryStyles(t);
    RsDrawAll(d, t);
}

std::int32_t RangesStyleProc(PwlWindow* d, PwlEvent* e) {
    auto* r = reinterpret_cast<RangesStyleRun*>(pwl_win_get_data(d));
    if (!r) return 1;
    ThemeRec* t = r->work;
    if (e->kind == kPwlEvCreate) {
        const int n = t->s.n;
        for (int row = n; row < kRsMaxSamples; ++row) DlgShowControl(d, 11 + row, false);
        const bool up = (t->s.options & kThmOptAscending) != 0;
        const ThemeEntry* first = ThmEntryAt(t, up ? 1 : n);
        const ThemeEntry* last = ThmEntryAt(t, up ? n : 1);
        if (first) DlgSetControlText(d, 8, first->legend);
        if (last) DlgSetControlText(d, 9, last->legend);
        RsDrawAll(d, t);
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
            t->s.use = 0;
            RsDrawAll(d, t);
            break;
        case 6:
            t->s.use = 1;
            if (t->s.apply == 2) t->s.apply = 1;
            RsRebuild(d, t);
            break;
        case 7:
            t->s.use = 2;
            if (t->s.apply == 1) t->s.apply = 2;
            RsRebuild(d, t);
            break;
        case 36:
            t->s.apply = 15;
            RsDrawAll(d, t);
            break;
        case 37:
            t->s.apply = 1;
            if (t->s.use) t->s.use = 1;
            RsRebuild(d, t);
            break;
        case 38:
            t->s.apply = 2;
            if (t->s.use) t->s.use = 2;
            RsRebuild(d, t);
            break;
        case 42:
            ShowHelpTopic(1, kRsDialog);
            break;
        default:
            if (id == 10 || (id >= 11 && id < 11 + kRsMaxSamples && id - 11 < t->s.n)) {
                const int row = id - 11;
                const int entry = id == 10 ? 0 : RsRowEntry(t, row);
                ThemeStyleSet set{};
                ThmEntryGetStyleSet(t, entry, &set);
                int border = 0;
                if (ThmEntryStylePick(RsClass(t), t->s.apply, &set, &border)) {
                    ThmEntrySetStyles(&t->s, entry, &set.brush, &set.linePen, &set.symbol,
                                      border ? &set.borderPen : nullptr);
                    if (id != 10 && row > 0 && row < t->s.n - 1) {
                        t->s.use = 0;  // a middle range of its own: the ramp no longer holds
                    } else if (id != 10) {
                        t->s.baseBrush = set.brush;
                        t->s.baseLinePen = set.linePen;
                        t->s.baseSymbol = set.symbol;
                    }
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

Flag16 ThmEntryStylePick(int cls, int apply, ThemeStyleSet* set, int* borderChanged) {
    if (borderChanged) *borderChanged = 0;
    switch (cls) {
        case 1: {
            SymbolStyle s = set->symbol;
            const std::uint32_t option = apply == 1 ? 128u : apply == 2 ? 256u : 0xFF0001C1u;
            if (!StyleDlgSymbol(&s, nullptr, option) || SymbolEqual(&s, &set->symbol)) return 0;
            set->symbol = s;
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
                if (!StyleDlgBrush(&b, nullptr, 16) ||
                    (b.foreColour & 0xFFFFFF) == (set->brush.foreColour & 0xFFFFFF))
                    return 0;
                set->brush = b;
                changed = true;
            } else if (apply == 15 && borderChanged) {
                StyleDlgRec rec;
                StyleDlgRecInit(&rec);
                rec.brush = set->brush;
                rec.borderPen = set->borderPen;
                if (!StyleDlgRegion(&rec, nullptr, 14680120u)) return 0;
                *borderChanged = PenEqual(&rec.borderPen, &set->borderPen) ? 0 : 1;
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
            PenStyle p = set->linePen;
            if (!StyleDlgPen(&p, nullptr, 4) || PenEqual(&p, &set->linePen)) return 0;
            set->linePen = p;
            return 1;
        }
        default:
            return 0;
    }
}

Flag16 ThmRangesStyleDialog(ThemeRec* theme) {
    if (!theme || theme->kind != kThmRanges) return 0;
    RangesStyleRun run{theme, ThmClone(theme)};
    if (!run.work) return 0;
    const std::string title = LoadResString(kStrThemeRangesStylesTitle);
    const std::string none = ThmStyleLabel(0), colour = ThmStyleLabel(1), size = ThmStyleLabel(2);
    const std::string all = ThmStyleLabel(3), colourOnly = ThmStyleLabel(4), sizeOnly = ThmStyleLabel(5);
    const std::string others = ThmStyleLabel(6);
    std::vector<PwlControlDef> defs;
    defs.push_back(DialogDef(kPwlTypeModal, 40, 40, 196, 420, title.c_str(), 0));
    defs.push_back(DialogDef(kPwlCtlRadio, 8, 8, 20, 120, none.c_str(), 5));
    defs.push_back(DialogDef(kPwlCtlRadio, 22, 8, 34, 120, colour.c_str(), 6));
    defs.push_back(DialogDef(kPwlCtlRadio, 36, 8, 48, 120, size.c_str(), 7, kPwlCtlRadioGroupEnd));
    defs.push_back(DialogDef(kPwlCtlText, 56, 8, 66, 180, "", 8));
    defs.push_back(DialogDef(kPwlCtlText, 56, 190, 66, 370, "", 9, kPwlCtlRight));
    const int width = 360 / kRsMaxSamples;
    for (int i = 0; i < kRsMaxSamples; ++i)
        defs.push_back(
            DialogDef(kPwlCtlBitmapView, 70, 8 + i * width, 70 + width, 8 + (i + 1) * width, "", 11 + i));
    defs.push_back(DialogDef(kPwlCtlText, 100, 8, 110, 120, others.c_str(), 43));
    defs.push_back(DialogDef(kPwlCtlBitmapView, 96, 124, 118, 148, "", 10));
    defs.push_back(DialogDef(kPwlCtlRadio, 8, 150, 20, 300, all.c_str(), 36));
    defs.push_back(DialogDef(kPwlCtlRadio, 22, 150, 34, 300, colourOnly.c_str(), 37));
    defs.push_back(DialogDef(kPwlCtlRadio, 36, 150, 48, 300, sizeOnly.c_str(), 38, kPwlCtlRadioGroupEnd));
    defs.push_back(DialogDef(kPwlCtlPushButton, 130, 180, 144, 240, "OK", 1, kPwlCtlDefault));
    defs.push_back(DialogDef(kPwlCtlPushButton, 130, 246, 144, 306, LoadResString(kStrCancel), 2));
    defs.push_back(DialogDef(kPwlCtlPushButton, 130, 312, 144, 372, "Help", 42));
    defs.push_back(PwlControlDef{});
    RunNumberedDialog(kRsDialog, defs.data(), 0x48023, RangesStyleProc, reinterpret_cast<PwlAttrValue>(&run));
    Flag16 changed = 0;
    if (run.accepted && ThmSettingsCopy(&theme->s, &run.work->s)) {
        DlgSetModeValue(1);
        changed = 1;
    }
    ThmFreeHandle(&run.work);
    return changed;
}
