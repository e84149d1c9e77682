// The default styles dialog over its copy of preferences section 4: the
// styles new objects take, and the pens and brushes that mark the selection
// and the editing target.
#include <cstring>
#include <string>

#include "core/basics.h"
#include "core/messages.h"
#include "dialogs/dlgdef.h"
#include "dialogs/dlgrun.h"
#include "dialogs/hooks.h"
#include "dialogs/piccontrol.h"
#include "dialogs/prefdlgs.h"
#include "dialogs/styledlg.h"
#include "dialogs/stylesample.h"
#include "geometry/mapobject.h"
#include "geometry/stylegroup.h"
#include "geometry/stylerec.h"
#include "pwlwin/src/pwl_ctl.h"
#include "pwlwin/src/pwl_window.h"
#include "res/msgids.h"

namespace {

// Edits a copy of the style section: one packed block with the styles of new objects, and six
// separate pens and brushes. StylePrefsBegin fills the copy; a click on a sample runs EditStyle,
// which writes an accepted style back into it, and ShowSample then draws that sample again from
// the copy. OK stores the copy and loads the block from the preferences into the global
// CurrentStyles. The ids in kStyleSlots, the two sample functions and the dialog's table have to
// agree.
constexpr int kStylesSection = 4;
constexpr int kStylesDialog = 4180;
constexpr int kStylesHelp = 14;

// The buttons 8 to 13: what each edits, where it is stored, the editor's options
// and the program's own value while none is stored.
struct StyleSlot {
    int id;
    int offset;
    // Chooses which of the two defaults below counts and whether the pen or the brush functions
    // handle the slot; the other default stays blank.
    bool pen;
    std::uint32_t options;
    PenStyle defaultPen;
    BrushStyle defaultBrush;
};
// Slots are found by id from the dialog and by offset from StylePrefsPen and StylePrefsBrush, so
// both must be unique. A slot's offset also has to leave room for its packed record before the
// next field.
const StyleSlot kStyleSlots[] = {
    {8, 38, true, 0x7, PenStyle{1, 46, 0, 0xFF0000}, BrushStyle{}},
    {9, 8, false, 0x38, PenStyle{}, BrushStyle{51, 0xFF0000, 0xFFFFFF, 0}},
    {10, 322, false, 0x10, PenStyle{}, BrushStyle{2, 0xFF0000, 0xFFFFFF, 0}},
    {11, 24, true, 0x7, PenStyle{1, 57, 0, 0xFF0000}, BrushStyle{}},
    {12, 30, false, 0x38, PenStyle{}, BrushStyle{68, 0xFF0000, 0xFFFFFF, 0}},
    {13, 330, false, 0x10, PenStyle{}, BrushStyle{2, 0x0000FF, 0xFFFFFF, 0}},
};

// Null means an offset that has no slot and so no default of its own.
const StyleSlot* SlotAt(int offset) {
    for (const StyleSlot& s : kStyleSlots)
        if (s.offset == offset) return &s;
    return nullptr;
}

// Used to recognise a pen or brush that was never stored: the copy starts out zeroed, and a record
// of zeros counts as unset.
bool AllZero(const std::uint8_t* p, int n) {
    for (int i = 0; i < n; ++i)
        if (p[i]) return false;
    return true;
}

// Takes the five styles one by one. PrefsApplyDefaultStyles writes the same five back, so a style
// added to one has to be added to the other.
void GroupFromCurrent(StyleGroup* g) {
    g->linePen = CurrentStyles.linePen;
    g->borderPen = CurrentStyles.borderPen;
    g->brush = CurrentStyles.brush;
    g->font = CurrentStyles.font;
    g->symbol = CurrentStyles.symbol;
}

}  // namespace

void StylePrefsBegin(StylePrefsModel* m) {
    m->section.assign(kMapPrefsSectionSize, 0);
    PrefsGet(m->section.data(), kStylesSection, 0, kMapPrefsSectionSize);
    // The last byte of the block serves as its mark: zero means that no block was stored. The
    // styles in force are then packed into the copy only; the preferences change when OK is
    // pressed.
    if (m->section[kPrefsStyleBlockAt + kStoredStyleBlockSize - 1] == 0) {
        StyleGroup g{};
        GroupFromCurrent(&g);
        StylePrefsSetBlock(m, g);
    }
}

void StylePrefsBlock(const StylePrefsModel& m, StyleGroup* g) {
    // The current styles go in first, so whatever the unpacking leaves alone still has a usable
    // value.
    GroupFromCurrent(g);
    UnpackStyleBlock(&m.section[kPrefsStyleBlockAt], g);
}

void StylePrefsSetBlock(StylePrefsModel* m, const StyleGroup& g) {
    PackStyleBlock(&g, &m->section[kPrefsStyleBlockAt]);
}

// The offset is not checked and must leave a whole record inside the section. An unset record at
// 38 gives the default of slot 8; at an offset without a slot the zeros are unpacked as they are.
PenStyle StylePrefsPen(const StylePrefsModel& m, int offset) {
    const StyleSlot* s = SlotAt(offset);
    if (AllZero(&m.section[static_cast<std::size_t>(offset)], kStoredPenSize) && s) return s->defaultPen;
    PenStyle pen{};
    UnpackPenRecord(&m.section[static_cast<std::size_t>(offset)], &pen);
    return pen;
}

void StylePrefsSetPen(StylePrefsModel* m, int offset, const PenStyle& pen) {
    PackPenRecord(&pen, &m->section[static_cast<std::size_t>(offset)]);
}

// Works like StylePrefsPen with the brush record's size: while the bytes at 322 are all zero, the
// default brush of slot 10 is returned.
BrushStyle StylePrefsBrush(const StylePrefsModel& m, int offset) {
    const StyleSlot* s = SlotAt(offset);
    if (AllZero(&m.section[static_cast<std::size_t>(offset)], kStoredBrushSize) && s) return s->defaultBrush;
    BrushStyle brush{};
    UnpackBrushRecord(&m.section[static_cast<std::size_t>(offset)], &brush);
    return brush;
}

void StylePrefsSetBrush(StylePrefsModel* m, int offset, const BrushStyle& brush) {
    PackBrushRecord(&brush, &m->section[static_cast<std::size_t>(offset)]);
}

Flag16 StylePrefsApply(StylePrefsModel* m) {
    // Storing comes first, because PrefsApplyDefaultStyles reads the block from the preferences
    // and not from this copy. When it fails, the current styles stay as they are.
    if (!PrefsSet(m->section.data(), kStylesSection, 0, kMapPrefsSectionSize)) return 0;
    PrefsApplyDefaultStyles();
    return 1;
}

void PrefsApplyDefaultStyles() {
    unsigned char block[kStoredStyleBlockSize] = {};
    PrefsGet(block, kStylesSection, kPrefsStyleBlockAt, kStoredStyleBlockSize);
    StyleGroup g{};
    // Filled with the current styles before unpacking, so a style that UnpackStyleBlock does not
    // set is written back unchanged below.
    GroupFromCurrent(&g);
    UnpackStyleBlock(block, &g);
    CurrentStyles.linePen = g.linePen;
    CurrentStyles.borderPen = g.borderPen;
    CurrentStyles.brush = g.brush;
    CurrentStyles.font = g.font;
    CurrentStyles.symbol = g.symbol;
}

namespace {

// Shared by the dialog function and its handler through the window's data. ok stays false unless
// the section was stored.
struct StylesRun {
    StylePrefsModel model;
    bool ok = false;
};

// The brush samples are outlined in a thin black frame, whatever the border pen.
StyleDlgRec FramedBrush(const BrushStyle& brush) {
    // Starts from an initialised record, so the fields not set here have the values of
    // StyleDlgRecInit.
    StyleDlgRec rec;
    StyleDlgRecInit(&rec);
    rec.borderPen = PenStyle{1, 2, 0, 0};
    rec.brush = brush;
    return rec;
}

// Draws from the dialog's copy, not from CurrentStyles, so a change shows before OK. Ids 4 to 7
// take their style from the block, the others from their slot.
void ShowSample(PwlWindow* d, const StylesRun* r, int id) {
    StyleGroup g{};
    StylePrefsBlock(r->model, &g);
    BitmapRec* picture = nullptr;
    // The region sample shows two styles of the block together, the border pen and the brush; the
    // line pen has its own sample, 5.
    if (id == 4) {
        StyleDlgRec rec;
        StyleDlgRecInit(&rec);
        rec.borderPen = g.borderPen;
        rec.brush = g.brush;
        picture = StyleSampleBrush(d, id, &rec);
    } else if (id == 5) {
        picture = StyleSamplePen(d, id, &g.linePen);
    } else if (id == 6) {
        picture = StyleSampleSymbol(d, id, &g.symbol);
    } else if (id == 7) {
        picture = StyleSampleFont(d, id, &g.font);
    } else {
        for (const StyleSlot& s : kStyleSlots) {
            if (s.id != id) continue;
            if (s.pen) {
                PenStyle pen = StylePrefsPen(r->model, s.offset);
                picture = StyleSamplePen(d, id, &pen);
            } else {
                StyleDlgRec rec = FramedBrush(StylePrefsBrush(r->model, s.offset));
                picture = StyleSampleBrush(d, id, &rec);
            }
        }
    }
    // A click on a sample opens its editor.
    PicCtlPutButton(d, id, picture);
}

// Runs the editor of one sample; true when it closed with OK.
bool EditStyle(StylesRun* r, int id) {
    // The editors work on local values, so a cancelled one leaves the copy untouched.
    StyleGroup g{};
    StylePrefsBlock(r->model, &g);
    bool ok = false;
    switch (id) {
        case 4: {
            StyleDlgRec rec;
            StyleDlgRecInit(&rec);
            rec.linePen = g.linePen;
            rec.borderPen = g.borderPen;
            rec.brush = g.brush;
            ok = StyleDlgRegion(&rec, nullptr, 0xE00038u) != 0;
            // The line pen is handed to the region editor but not taken back, so the style of
            // lines changes only through sample 5.
            if (ok) {
                g.borderPen = rec.borderPen;
                g.brush = rec.brush;
            }
            break;
        }
        case 5:
            ok = StyleDlgPen(&g.linePen, nullptr, 0x4007u) != 0;
            break;
        case 6:
            ok = StyleDlgSymbol(&g.symbol, nullptr, 0xFF0001C1u) != 0;
            break;
        case 7: {
            std::uint32_t changed = 0;
            ok = FontStyleDialog(&g.font, &changed, 0x1FBE00u) != 0;
            break;
        }
        default:
            for (const StyleSlot& s : kStyleSlots) {
                if (s.id != id) continue;
                if (s.pen) {
                    PenStyle pen = StylePrefsPen(r->model, s.offset);
                    ok = StyleDlgPen(&pen, nullptr, s.options) != 0;
                    // Stored at the slot's own offset. Until an editor is accepted the record may
                    // stay zero and keep giving the default.
                    if (ok) StylePrefsSetPen(&r->model, s.offset, pen);
                } else {
                    BrushStyle brush = StylePrefsBrush(r->model, s.offset);
                    ok = StyleDlgBrush(&brush, nullptr, s.options) != 0;
                    if (ok) StylePrefsSetBrush(&r->model, s.offset, brush);
                }
            }
            // Returns here because a slot is already written, if accepted; the block belongs to
            // ids 4 to 7 and must not be packed again for the others.
            return ok;
    }
    if (ok) StylePrefsSetBlock(&r->model, g);
    return ok;
}

std::int32_t StylesHandler(PwlWindow* d, PwlEvent* e) {
    auto* r = reinterpret_cast<StylesRun*>(pwl_win_get_data(d));
    if (!r) return 1;
    if (e->kind == kPwlEvCreate) {
        // Covers the four samples of the block, 4 to 7, and the six slots, 8 to 13.
        for (int id = 4; id <= 13; ++id) ShowSample(d, r, id);
        return 1;
    }
    if (e->kind == kPwlEvClose) {
        pwl_win_destroy(d);
        return 1;
    }
    if (e->kind != kPwlEvControl) return 1;
    const int id = e->control.id;
    if (id >= 4 && id <= 13) {
        // One redraw is enough, as no two samples show the same style.
        if (EditStyle(r, id)) ShowSample(d, r, id);
        return 1;
    }
    switch (id) {
        case kStylesHelp:
            DlgShowHelp(1, kStylesDialog);
            return 1;
        case 1:
            // The window is destroyed whether or not storing worked; StylePrefsDialog answers 1
            // only if it did.
            r->ok = StylePrefsApply(&r->model) != 0;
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

Flag16 StylePrefsDialog() {
    auto* run = new StylesRun;
    StylePrefsBegin(&run->model);
    // The table gets a pointer into this string, so it has to live until the dialog has ended.
    std::string cancel = LoadResString(kStrCancel);
    const PwlControlDef defs[] = {
        DialogDef(kPwlTypeModal, 30, 30, 196, 290, "Styles", 0),
        DialogDef(kPwlCtlText, 6, 6, 16, 250, "New objects:", 15),
        DialogDef(kPwlCtlText, 18, 6, 28, 60, "Region", 16),
        DialogDef(kPwlCtlBitmapView, 30, 6, 60, 56, "", 4),
        DialogDef(kPwlCtlText, 18, 66, 28, 120, "Line", 17),
        DialogDef(kPwlCtlBitmapView, 30, 66, 60, 116, "", 5),
        DialogDef(kPwlCtlText, 18, 126, 28, 180, "Symbol", 18),
        DialogDef(kPwlCtlBitmapView, 30, 126, 60, 176, "", 6),
        DialogDef(kPwlCtlText, 18, 186, 28, 250, "Text", 19),
        DialogDef(kPwlCtlBitmapView, 30, 186, 60, 246, "", 7),
        DialogDef(kPwlCtlText, 66, 6, 76, 250, "Selection:", 20),
        DialogDef(kPwlCtlBitmapView, 78, 6, 104, 56, "", 8),
        DialogDef(kPwlCtlBitmapView, 78, 66, 104, 116, "", 9),
        DialogDef(kPwlCtlBitmapView, 78, 126, 104, 176, "", 10),
        DialogDef(kPwlCtlText, 108, 6, 118, 250, "Editing target:", 21),
        DialogDef(kPwlCtlBitmapView, 120, 6, 146, 56, "", 11),
        DialogDef(kPwlCtlBitmapView, 120, 66, 146, 116, "", 12),
        DialogDef(kPwlCtlBitmapView, 120, 126, 146, 176, "", 13),
        DialogDef(kPwlCtlPushButton, 150, 6, 164, 56, "OK", 1, kPwlCtlDefault),
        DialogDef(kPwlCtlPushButton, 150, 60, 164, 110, cancel.c_str(), 2),
        DialogDef(kPwlCtlPushButton, 150, 114, 164, 164, "Help", kStylesHelp),
        PwlControlDef{},
    };
    // The handler uses the run during this call, so the result is read and the run deleted only
    // afterwards.
    RunModelessDialog(defs, kDlgEventMask, StylesHandler, reinterpret_cast<PwlAttrValue>(run));
    Flag16 ok = run->ok ? 1 : 0;
    delete run;
    return ok;
}
