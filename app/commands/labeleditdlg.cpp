// The label edit dialog: one label's record loaded from the placed label,
// edited, and only what differs from the untouched copy applied through the
// labelling engine, which places the label again and keeps it as edited.
#include "commands/labeleditdlg.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "commands/dlgvalues.h"
#include "commands/labeloptions.h"
#include "core/messages.h"
#include "dialogs/dlgdef.h"
#include "dialogs/dlgrun.h"
#include "dialogs/styledlg.h"
#include "frame/help.h"
#include "geometry/mapobject.h"
#include "geometry/objattr.h"
#include "geometry/stylecmp.h"
#include "mapwin/hooks.h"
#include "mapwin/labeledit.h"
#include "mapwin/labellists.h"
#include "mapwin/labelstate.h"
#include "mapwin/maplayer.h"
#include "mapwin/maplists.h"
#include "mapwin/maprec.h"
#include "pwlwin/src/pwl_ctl.h"
#include "pwlwin/src/pwl_window.h"
#include "res/msgids.h"

namespace {

// Runs a modal editor for one text label and turns what the user accepted into a sparse edit
// record. The entry function loads the label into a plain record, copies that record, and passes
// the first one to the dialog procedure as window data. Button presses change the record at once,
// while the typed fields are read on OK. After the dialog closes, the record is compared with the
// copy, and present bits mark the fields that go to the labelling engine. Cancel, closing the
// window, a failed load or an unchanged record ends with 0 and no edit applied.
constexpr int kLabelEditDialog = 3475;
enum : int {
    kLeFont = 4,
    kLePosition = 5,  // 5 .. 13
    // The three line ids must stay consecutive and in this order, because the line kind is the id
    // less this one: 14 gives 0, 15 gives 1 and 16 gives 2.
    kLeLineNone = 14,
    kLeLineSimple = 15,
    kLeLineArrow = 16,
    kLeLinePen = 17,
    kLeAngle = 18,
    kLeOffset = 19,
    kLeText = 20,
    kLeHelp = 21,
};

struct LabelEditDlgRec {
    FontStyle font{};
    PenStyle pen{};
    std::int16_t position = 0;
    std::int16_t lineKind = 0;
    // In degrees, while the label's own attribute counts tenths of a degree.
    double angle = 0;
    std::string text;
    // Raised on OK when the texts differ with carriage returns left out. The diff relies on this
    // flag and does not compare the texts again.
    bool textChanged = false;
    std::int16_t offset = 0;
    // Stays false on Cancel and on closing the window, which is how the entry function tells them
    // from OK.
    bool accepted = false;
};

// The label's attributes and text; false when any cannot be read.
bool LabelEditLoad(const MapObject* label, LabelEditDlgRec* r) {
    *r = LabelEditDlgRec{};
    std::int16_t angle = 0;
    if (!label || label->kind != kObjText || !GetObjectAttribute(label, kAttrTextFont, &r->font) ||
        !GetObjectAttribute(label, kAttrPen, &r->pen) ||
        !GetObjectAttribute(label, kAttrTextPlacement, &r->position) ||
        !GetObjectAttribute(label, kAttrTextLabelLine, &r->lineKind) ||
        !GetObjectAttribute(label, kAttrTextAngle, &angle) ||
        !GetObjectAttribute(label, kAttrTextLabelOffset, &r->offset))
        return false;
    // The attribute holds tenths of a degree, so 455 becomes 45.5 here; the diff scales it back.
    r->angle = angle / 10.0;
    const std::int16_t length = label->u.text.length;
    // One zero byte more than the text, so the loop below finds an end even when the length is
    // zero or negative and no string is fetched.
    std::vector<char> text(static_cast<std::size_t>(length > 0 ? length : 0) + 1, 0);
    if (length > 0 && !GetObjectAttribute(label, kAttrTextString, text.data())) return false;
    // The lines are edited as one text with CR-LF between them.
    for (const char* p = text.data(); *p; ++p) {
        if (*p == '\n') r->text += '\r';
        r->text += *p;
    }
    // An out-of-range position or line kind falls back to 0. This happens before the caller takes
    // its untouched copy, so the correction alone does not count as an edit.
    if (r->position < 0 || r->position > 8) r->position = 0;
    if (r->lineKind < 0 || r->lineKind > 2) r->lineKind = 0;
    return true;
}

// Serves both a click and the first display, so the record, the three radio buttons and the pen
// button stay in step. The pen can be edited only while a line is drawn.
void LabelEditSetLineKind(int command, LabelEditDlgRec* r, PwlWindow* d) {
    r->lineKind = static_cast<std::int16_t>(command - kLeLineNone);
    for (int id : {kLeLineNone, kLeLineSimple, kLeLineArrow}) DlgSetChecked(d, id, id == command);
    DlgEnableControl(d, kLeLinePen, r->lineKind != 0);
}

void LabelEditShowPosition(PwlWindow* d, const LabelEditDlgRec& r) {
    LabelPositionPress(d, kLePosition, r.position);
}

// Reduces text to bare LF line ends, the form the label itself uses. Comparing in this form keeps
// the CRs added for the edit control from looking like a change.
std::string WithoutCR(const std::string& text) {
    std::string out;
    for (char c : text)
        if (c != '\r') out += c;
    return out;
}

// OK: the angle (0 to 360), the offset (0 to 200) and the text; false keeps the dialog open.
bool LabelEditRead(LabelEditDlgRec* r, PwlWindow* d) {
    // Both numbers go into locals first, so a field out of range leaves the record as it was.
    double angle = 0;
    int offset = 0;
    if (!DlgGetDoubleInRange(d, kLeAngle, &angle, 0, 360)) return false;
    if (!DlgGetIntInRange(d, kLeOffset, &offset, 0, 200)) return false;
    std::string text = DlgControlText(d, kLeText);
    // The cut comes before the comparison and counts carriage returns too, so a text of many lines
    // reaches the limit a little earlier.
    if (text.size() > static_cast<std::size_t>(kLabelTextMax))
        text.resize(static_cast<std::size_t>(kLabelTextMax));
    if (WithoutCR(text) != WithoutCR(r->text)) {
        r->textChanged = true;
        r->text = text;
    }
    r->angle = angle;
    r->offset = static_cast<std::int16_t>(offset);
    return true;
}

// The edit record of what differs from the untouched copy; false when nothing does.
bool LabelEditDiff(LabelEditRec* edit, const LabelEditDlgRec& r, const LabelEditDlgRec& was,
                   std::int32_t row) {
    ObjHeaderClear(edit, row);
    if (!FontEqual(&r.font, &was.font)) {
        edit->font = r.font;
        edit->present |= kLabelEdFont;
    }
    if (!PenEqual(&r.pen, &was.pen)) {
        edit->pen = r.pen;
        edit->present |= kLabelEdPen;
    }
    if (r.position != was.position) {
        edit->position = r.position;
        edit->present |= kLabelEdPosition;
    }
    if (r.lineKind != was.lineKind) {
        edit->lineKind = r.lineKind;
        edit->present |= kLabelEdLineKind;
    }
    if (r.angle != was.angle) {
        // Back to tenths, with a full turn folded to zero: 45.5 gives 455 and 360 gives 0.
        // Rounding keeps a product just under a whole number from losing a tenth.
        edit->angle = static_cast<std::int16_t>(std::lround(std::fmod(r.angle, 360.0) * 10));
        edit->present |= kLabelEdAngle;
    }
    if (r.offset != was.offset) {
        edit->offset = r.offset;
        edit->present |= kLabelEdOffset;
    }
    // The label takes LF alone, so the CRs are dropped again. If the text cannot be set, the whole
    // edit is given up, including the fields already marked above.
    if (r.textChanged && !LabelEditSetText(edit, WithoutCR(r.text).c_str())) {
        LabelEditRelease(edit);
        return false;
    }
    if (!edit->present) return false;
    edit->valid = 1;
    return true;
}

// Handles the dialog's events on the record passed as window data. Each path returns 1, and the
// outcome reaches the caller only through the accepted flag.
std::int32_t LabelEditDialogProc(PwlWindow* d, PwlEvent* e) {
    auto* r = reinterpret_cast<LabelEditDlgRec*>(pwl_win_get_data(d));
    if (!r) return 1;
    if (e->kind == kPwlEvCreate) {
        DlgCenter(d);
        LabelPositionPictures(d, kLePosition, r->position);
        // The stored kind is turned back into its control id, so a kind of 2 acts like a click on
        // id 16.
        LabelEditSetLineKind(kLeLineNone + r->lineKind, r, d);
        DlgSetInt(d, kLeOffset, r->offset);
        DlgSetDouble(d, kLeAngle, r->angle);
        DlgSetItemText(d, kLeText, r->text.c_str());
        return 1;
    }
    if (e->kind == kPwlEvClose) {
        pwl_win_destroy(d);
        return 1;
    }
    if (e->kind != kPwlEvControl) return 1;
    const int id = e->control.id;
    // The nine pictures share one branch: id 5 is position 0 and id 13 is position 8. Id 14
    // already belongs to the line buttons, hence the strict upper bound.
    if (id >= kLePosition && id < kLePosition + 9) {
        r->position = static_cast<std::int16_t>(id - kLePosition);
        LabelEditShowPosition(d, *r);
        return 1;
    }
    switch (id) {
        case kLeFont: {
            // The style dialog works on a copy, so the record keeps its font unless that dialog
            // reports success.
            FontStyle font = r->font;
            std::uint32_t changed = 0;
            if (FontStyleDialog(&font, &changed, kFontPartsAll)) r->font = font;
            break;
        }
        case kLeLineNone:
        case kLeLineSimple:
        case kLeLineArrow:
            LabelEditSetLineKind(id, r, d);
            break;
        case kLeLinePen: {
            PenStyle pen = r->pen;
            if (StyleDlgPen(&pen, nullptr, 0x7)) r->pen = pen;
            break;
        }
        case kLeHelp:
            ShowHelpTopic(1, kLabelEditDialog);
            break;
        case 1:
            // A field that fails to read leaves the dialog open and the accepted flag unset.
            if (!LabelEditRead(r, d)) break;
            r->accepted = true;
            pwl_win_destroy(d);
            break;
        case 2:
            pwl_win_destroy(d);
            break;
        default:
            break;
    }
    return 1;
}

}  // namespace

// The label is read again for its row id after the dialog has closed, so the caller must keep it
// valid for the whole run.
Flag16 LabelEditDialogRun(PwlWindow* window, LayerRec* layer, TableRec* table, const MapObject* label) {
    if (!window || !layer || !label) return 0;
    // The labels of the map window the dialog edits.
    MapWinRec* map = MapWinFromWindow(window);
    MapLabelState* state = map ? static_cast<MapLabelState*>(map->labelState) : nullptr;
    LabelEditDlgRec r;
    if (!state || !LabelEditLoad(label, &r)) return 0;
    // Taken after loading and before the dialog, so it holds the corrected starting values that
    // the diff compares against.
    const LabelEditDlgRec untouched = r;
    // Named strings keep the c_str pointers in the control list valid until the dialog has
    // finished.
    const std::string font = LoadResString(kStrLayerDisplayFont),
                      none = LoadResString(kStrLabelOptionsLineNone),
                      simple = LoadResString(kStrLabelOptionsLineSimple),
                      arrow = LoadResString(kStrLabelOptionsLineArrow),
                      pen = LoadResString(kStrLayerDisplayLine),
                      offset = LoadResString(kStrLabelOptionsOffset), cancel = LoadResString(kStrCancel);
    std::vector<PwlControlDef> defs = {
        DialogDef(kPwlTypeModal, 40, 40, 196, 350, "Label Style", 0),
        DialogDef(kPwlCtlText, 8, 8, 18, 60, "Text:", 22),
        DialogDef(kPwlCtlEdit, 4, 64, 22, 300, "", kLeText, kPwlCtlMultiple),
        DialogDef(kPwlCtlPushButton, 26, 8, 40, 80, font.c_str(), kLeFont),
        DialogDef(kPwlCtlRadio, 48, 8, 60, 60, none.c_str(), kLeLineNone),
        DialogDef(kPwlCtlRadio, 62, 8, 74, 60, simple.c_str(), kLeLineSimple),
        DialogDef(kPwlCtlRadio, 76, 8, 88, 60, arrow.c_str(), kLeLineArrow, kPwlCtlRadioGroupEnd),
        DialogDef(kPwlCtlPushButton, 90, 8, 104, 80, pen.c_str(), kLeLinePen),
        DialogDef(kPwlCtlText, 112, 8, 122, 60, "Angle:", 23),
        DialogDef(kPwlCtlEdit, 110, 64, 122, 110, "", kLeAngle),
        DialogDef(kPwlCtlText, 128, 8, 138, 60, offset.c_str(), 24),
        DialogDef(kPwlCtlEdit, 126, 64, 138, 110, "", kLeOffset),
    };
    // The position pictures, a 3 by 3 grid around the anchor's.
    for (int i = 0; i < 9; ++i) {
        // Row and column come from the shared table: position 8 has cell 2, 2 and lands at top 76,
        // left 230.
        const int top = 28 + kLabelPositionCell[i][0] * 24, left = 150 + kLabelPositionCell[i][1] * 40;
        defs.push_back(DialogDef(kPwlCtlBitmapView, top, left, top + 22, left + 36, "", kLePosition + i));
    }
    defs.push_back(DialogDef(kPwlCtlPushButton, 148, 80, 162, 130, "OK", 1, kPwlCtlDefault));
    defs.push_back(DialogDef(kPwlCtlPushButton, 148, 136, 162, 186, cancel.c_str(), 2));
    defs.push_back(DialogDef(kPwlCtlPushButton, 148, 192, 162, 242, "Help", kLeHelp));
    // An empty definition closes the list, so further controls must be added before it.
    defs.push_back(PwlControlDef{});
    RunNumberedDialog(kLabelEditDialog, defs.data(), kDlgEventMask, LabelEditDialogProc,
                      reinterpret_cast<PwlAttrValue>(&r));
    if (!r.accepted) return 0;
    LabelEditRec edit{};
    if (!LabelEditDiff(&edit, r, untouched, label->rowId)) return 0;
    edit.table = table;
    edit.layer = layer;
    const LayerTableRef lt{layer, table};
    const Flag16 changed = LabelApplyEdit(window, state, &lt, &edit, 0);
    // Released only after the engine has used the edit, and whether or not it reported a change.
    LabelEditRelease(&edit);
    return changed;
}

void LabelEditInstall(int on) {
    // Starts from the hooks in force and replaces one entry, so hooks set by others survive.
    MapWinHooks hooks = *MapWinGetHooks();
    hooks.labelEditDialog = on ? &LabelEditDialogRun : nullptr;
    MapWinSetHooks(&hooks);
}
