// The label options of one layer of the Layer Control's working list: the
// label expression, visibility and zoom range, font, label line, position,
// and the placement switches. The working layer is edited directly; the map
// changes when the Layer Control's OK runs its statements.
#include "commands/labeloptions.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "commands/dlgvalues.h"
#include "commands/pickers.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/strings.h"
#include "dialogs/dlgdef.h"
#include "dialogs/dlgrun.h"
#include "dialogs/piccontrol.h"
#include "dialogs/styledlg.h"
#include "dialogs/stylesample.h"
#include "frame/help.h"
#include "kestrel/expr.h"
#include "mapwin/labelstate.h"
#include "mapwin/maplayer.h"
#include "mapwin/maprec.h"
#include "mapwin/mapsearch.h"
#include "mapwin/mapstatus.h"
#include "pwlwin/src/pwl_ctl.h"
#include "pwlwin/src/pwl_window.h"
#include "res/msgids.h"

namespace {

// Moves a layer's label settings into a dialog record, lets the controls change that record, and
// writes it back to the same layer on OK. Switches, styles and position change the record as they
// are clicked, while the numbers and the expression are read from their controls when OK is
// pressed. The expression is compiled and tested against the layer's table only if its text
// differs from the layer's own. The last part draws the nine position pictures and is shared with
// the single-label dialog, so a change there shows in both.
constexpr int kLabelDialog = 5030;
// The largest signed 32-bit value stands for no limit on the number of labels, and the dialog
// shows it as an empty field.
constexpr std::int32_t kNoLimit = 2147483647;
enum : int {
    kLoExpr = 5,
    kLoOn = 7,
    kLoOff = 8,
    kLoRange = 9,
    kLoZoomMin = 10,
    kLoZoomMax = 11,
    kLoDuplicates = 13,
    kLoOverlap = 14,
    kLoMax = 16,
    kLoMinCaption = 17,
    kLoMaxCaption = 18,
    kLoMinUnit = 19,
    kLoMaxUnit = 20,
    kLoFont = 23,
    kLoLineNone = 24,
    kLoLineSimple = 25,
    kLoLineArrow = 26,
    kLoLinePen = 27,
    // Nine consecutive ids, since the position is the id less this one. Id 39 is taken by the next
    // control, so the range cannot grow.
    kLoPosition = 30,  // 30 .. 38
    kLoParallel = 39,
    kLoOffset = 40,
    kLoHelp = 44,
    kLoPartial = 45,
    kLoFontCaption = 46,
};

// The dialog's record of the label settings.
struct LabelDlgRec {
    MapWinRec* map = nullptr;
    LayerRec* layer = nullptr;
    char expr[256] = {};
    // Tells whether the layer's expression could be read into expr. While it is false, OK compiles
    // the text even if it looks unchanged.
    bool exprRead = false;
    FontStyle font{};
    PenStyle pen{};
    int lineKind = 0;
    int position = 0;
    // Overlap, duplicates and autoOff are the reverse of what the layer stores, so both loading
    // and applying negate them. No control changes autoOff; it is carried through from load to
    // apply.
    bool parallel = false, overlap = false, duplicates = false, autoOff = false, partial = false;
    int visibility = 3;  // 1 off, 2 within the zoom range, 3 on
    double zoomMin = 0, zoomMax = 0;
    int offset = 0;
    std::int32_t most = kNoLimit;
    bool accepted = false;
};

// Keeps the mode, the three radio buttons and the zoom fields together. The limits, their captions
// and their units can be used only in mode 2, the zoom range.
void LabelDlgSetVisibilityMode(int command, PwlWindow* d, LabelDlgRec* r) {
    r->visibility = command == kLoOn ? 3 : command == kLoOff ? 1 : 2;
    for (int id : {kLoOn, kLoOff, kLoRange}) DlgSetChecked(d, id, id == command);
    for (int id : {kLoZoomMin, kLoZoomMax, kLoMinUnit, kLoMaxUnit, kLoMinCaption, kLoMaxCaption})
        DlgEnableControl(d, id, r->visibility == 2);
}

// Any id other than the simple and arrow ones counts as no line. The pen sample is a picture
// control, so it is disabled both as a control and as a picture.
void LabelDlgSetLineKind(int command, LabelDlgRec* r, PwlWindow* d) {
    r->lineKind = command == kLoLineSimple ? 1 : command == kLoLineArrow ? 2 : 0;
    for (int id : {kLoLineNone, kLoLineSimple, kLoLineArrow}) DlgSetChecked(d, id, id == command);
    DlgEnableControl(d, kLoLinePen, r->lineKind != 0);
    PicCtlSetEnabled(d, kLoLinePen, r->lineKind != 0);
}

void LoShowPosition(PwlWindow* d, const LabelDlgRec& r) {
    LabelPositionPress(d, kLoPosition, r.position);
}

// The font and the line pen as samples, each a button that edits its style.
void LoShowSamples(PwlWindow* d, const LabelDlgRec& r) {
    // Called again after each accepted style change, since the samples are pictures drawn from the
    // record and do not follow it by themselves.
    PicCtlPutButton(d, kLoFont, StyleSampleFont(d, kLoFont, &r.font));
    PicCtlPutButton(d, kLoLinePen, StyleSamplePen(d, kLoLinePen, &r.pen));
    // The pen button has just been given a new picture, so its enabled state is set again from the
    // line kind.
    PicCtlSetEnabled(d, kLoLinePen, r.lineKind != 0);
}

// Fills the record from the layer and the controls from the record. It returns false for a layer
// without labels, and the caller then closes the dialog with nothing accepted.
bool LabelDlgLoad(PwlWindow* d, LabelDlgRec* r) {
    LayerRec* l = r->layer;
    if (!LayerHasLabels(l)) return false;
    LayerGetLabelFont(l, &r->font);
    LayerGetLabelLinePen(l, &r->pen);
    r->lineKind = LayerLabelGetLineKind(l);
    // Values outside the known kinds and positions become 0, so that one radio button and one
    // picture can always be matched to them.
    if (r->lineKind < 0 || r->lineKind > 2) r->lineKind = 0;
    r->position = LayerLabelGetPosition(l);
    if (r->position < 0 || r->position > 8) r->position = 0;
    r->parallel = LayerLabelGetParallel(l);
    r->exprRead = LayerGetLabelExprText(l, r->expr, sizeof r->expr) != 0;
    r->overlap = !LayerLabelGetNoOverlap(l);
    r->partial = LayerLabelGetPartialSegments(l);
    r->duplicates = !LayerLabelGetNoDuplicates(l);
    r->autoOff = !LayerLabelGetAuto(l);
    // The zoom limits are shown with the map's distance unit beside them; a unit without a name
    // leaves the captions blank.
    const int unit = r->map->content->distanceUnits.unit;
    const char* name = UnitLongName(unit);
    DlgSetItemText(d, kLoMinUnit, name ? name : "");
    DlgSetItemText(d, kLoMaxUnit, name ? name : "");
    // A zoom range takes precedence; only without one does the plain on or off state decide
    // between 3 and 1.
    if (LayerLabelZoomRange(l, &r->zoomMin, &r->zoomMax))
        r->visibility = 2;
    else
        r->visibility = LayerLabelVisibilityOn(l) ? 3 : 1;
    DlgSetDouble(d, kLoZoomMin, r->zoomMin);
    DlgSetDouble(d, kLoZoomMax, r->zoomMax);
    // The limits are read back from the fields just filled, so the record holds the figures as
    // shown, after any rounding for display. The OK branch later hands these same values to the
    // reading of the fields.
    DlgTextToDouble(DlgControlText(d, kLoZoomMin).c_str(), &r->zoomMin);
    DlgTextToDouble(DlgControlText(d, kLoZoomMax).c_str(), &r->zoomMax);
    r->offset = LayerLabelGetOffset(l);
    r->most = LayerLabelGetMax(l);
    DlgSetInt(d, kLoOffset, r->offset);
    // Without this case the user would see 2147483647 in the field instead of an empty one.
    if (r->most == kNoLimit)
        DlgSetItemText(d, kLoMax, "");
    else
        DlgSetInt(d, kLoMax, r->most);
    // These two calls turn stored values back into control ids and run the click handlers, which
    // check the buttons and also enable or disable the dependent controls.
    LabelDlgSetLineKind(r->lineKind == 1   ? kLoLineSimple
                        : r->lineKind == 2 ? kLoLineArrow
                                           : kLoLineNone,
                        r, d);
    LabelDlgSetVisibilityMode(r->visibility == 2 ? kLoRange : r->visibility == 3 ? kLoOn : kLoOff, d, r);
    DlgSetChecked(d, kLoParallel, r->parallel);
    DlgSetChecked(d, kLoDuplicates, r->duplicates);
    DlgSetChecked(d, kLoOverlap, r->overlap);
    DlgSetChecked(d, kLoPartial, r->partial);
    LoShowPosition(d, *r);
    return true;
}

// The expression compiled against the layer's table, its names bound on a
// copy to find out whether they are the table's; none when any step fails.
ExprCode LabelExprCompile(const char* text, int tableCount, TableRec** tables) {
    ExprCode code = nullptr;
    if (!CompileExpressionText(text, &code, nullptr)) return nullptr;
    // Binding is tried on a duplicate, so the code handed back is still the compiled form with its
    // names not bound to this table.
    MemHandle trial = nullptr;
    void* bytes = nullptr;
    const std::uint32_t size = GetHandleSize(&code);
    // From here on the compiled code must be freed on each failing path, as the caller gets only a
    // null result.
    if (!AllocHandle(size, &trial, &bytes)) {
        FreeExprCode(&code);
        return nullptr;
    }
    std::memcpy(bytes, code, size);
    const Flag16 bound = BindExpressionNames(tableCount, tables, &trial);
    // Only the yes or no of the binding matters, so the copy goes at once in both cases.
    FreeHandle(&trial);
    if (!bound) {
        FreeExprCode(&code);
        return nullptr;
    }
    return code;
}

// Writes the record to the layer, settings first and the expression last. False means that the
// expression could not be set, and the dialog then stays open.
bool LabelDlgApply(LabelDlgRec* r) {
    LayerRec* l = r->layer;
    LayerLabelSetLineKind(l, r->lineKind);
    LayerLabelSetPosition(l, r->position);
    LayerSetLabelFont(l, &r->font);
    LayerSetLabelLinePen(l, &r->pen);
    LayerLabelSetParallel(l, r->parallel ? 1 : 0);
    LayerLabelSetNoOverlap(l, r->overlap ? 0 : 1);
    LayerLabelSetPartialSegments(l, r->partial ? 1 : 0);
    LayerLabelSetNoDuplicates(l, r->duplicates ? 0 : 1);
    LayerLabelSetAuto(l, r->autoOff ? 0 : 1);
    LayerLabelSetOffset(l, r->offset);
    LayerLabelSetMax(l, r->most);
    // The mode picks one of two setters: 2 stores the limits, while 3 and 1 store plain on and
    // off.
    if (r->visibility == 2)
        LayerLabelSetZoomRange(l, r->zoomMin, r->zoomMax);
    else
        LayerLabelSetVisibility(l, r->visibility == 3 ? 1 : 0);
    char was[256] = {};
    LayerGetLabelExprText(l, was, sizeof was);
    // An unchanged expression is left alone, which spares the compile and works even if the layer
    // has no source table at hand.
    if (r->exprRead && std::strcmp(was, r->expr) == 0) return true;
    TableRec* table = LayerGetSourceTable(l);
    if (!table) return false;
    // The text must compile and its names must be found in this one table; a null result refuses
    // the OK.
    ExprCode code = LabelExprCompile(r->expr, 1, &table);
    if (!code) return false;
    return LayerSetLabelExpr(l, table, code) != 0;
}

// Runs the dialog on the record passed as window data. Clicks are noted there at once, but the
// layer is written only in the OK branch.
std::int32_t LabelDialogProc(PwlWindow* d, PwlEvent* e) {
    auto* r = reinterpret_cast<LabelDlgRec*>(pwl_win_get_data(d));
    if (!r) return 1;
    if (e->kind == kPwlEvCreate) {
        DlgCenter(d);
        // Loading comes first because the steps below use the record's expression, position,
        // styles and line kind.
        if (!LabelDlgLoad(d, r)) {
            pwl_win_destroy(d);
            return 1;
        }
        TableRec* table = LayerGetSourceTable(r->layer);
        if (table) DlgFillColumnList(d, kLoExpr, &table, 1, nullptr, 0);
        if (r->exprRead) DlgSelectListText(d, kLoExpr, r->expr);
        // Set after the list selection so that the field shows the layer's exact text, even when
        // it is an expression and not a column of the list.
        DlgSetItemText(d, kLoExpr, r->expr);
        // Loading has already marked the position, but the pictures are created only here, so this
        // call presses the right one again.
        LabelPositionPictures(d, kLoPosition, r->position);
        LoShowSamples(d, *r);
    } else if (e->kind == kPwlEvClose) {
        pwl_win_destroy(d);
    } else if (e->kind == kPwlEvControl) {
        const int id = e->control.id;
        if (id >= kLoPosition && id < kLoPosition + 9) {
            r->position = id - kLoPosition;
            LoShowPosition(d, *r);
            return 1;
        }
        switch (id) {
            case kLoOn:
            case kLoOff:
            case kLoRange:
                LabelDlgSetVisibilityMode(id, d, r);
                break;
            case kLoDuplicates:
                // The switches are flipped in the record and the check mark is set from it, so the
                // record and not the control is what counts.
                r->duplicates = !r->duplicates;
                DlgSetChecked(d, id, r->duplicates);
                break;
            case kLoOverlap:
                r->overlap = !r->overlap;
                DlgSetChecked(d, id, r->overlap);
                break;
            case kLoParallel:
                r->parallel = !r->parallel;
                DlgSetChecked(d, id, r->parallel);
                break;
            case kLoPartial:
                r->partial = !r->partial;
                DlgSetChecked(d, id, r->partial);
                break;
            case kLoLineNone:
            case kLoLineSimple:
            case kLoLineArrow:
                LabelDlgSetLineKind(id, r, d);
                break;
            case kLoFont: {
                // Edited on a copy, so leaving the style dialog without success changes neither
                // the record nor the sample.
                FontStyle font = r->font;
                std::uint32_t changed = 0;
                if (FontStyleDialog(&font, &changed)) {
                    r->font = font;
                    LoShowSamples(d, *r);
                }
                break;
            }
            case kLoLinePen: {
                PenStyle pen = r->pen;
                if (StyleDlgPen(&pen)) {
                    r->pen = pen;
                    LoShowSamples(d, *r);
                }
                break;
            }
            case kLoHelp:
                ShowHelpTopic(1, kLabelDialog);
                break;
            case 1: {
                // Both numbers are read into locals, and the record takes them only once both have
                // passed. The defaults, no limit and 0, match how the fields are shown for such a
                // layer.
                std::int32_t most = kNoLimit, offset = 0;
                if (!DlgGetOptionalInt(d, kLoMax, &most, 1, kNoLimit, kNoLimit)) return 1;
                if (!DlgGetOptionalInt(d, kLoOffset, &offset, 0, 200, 0)) return 1;
                r->most = most;
                r->offset = offset;
                // The zoom fields are disabled in the other modes, so they are read only when the
                // range is in force.
                if (r->visibility == 2) {
                    DlgGetDoubleChanged(d, kLoZoomMin, &r->zoomMin);
                    DlgGetDoubleChanged(d, kLoZoomMax, &r->zoomMax);
                }
                // The text is cut to fit the 256-byte buffer, terminator included.
                StrCopyBounded(r->expr, DlgControlText(d, kLoExpr).c_str(), sizeof r->expr);
                // A refused expression keeps the dialog open for correction, with accepted still
                // false.
                if (!LabelDlgApply(r)) return 1;
                r->accepted = true;
                pwl_win_destroy(d);
                break;
            }
            case 2:
                pwl_win_destroy(d);
                break;
            default:
                break;
        }
    }
    return 1;
}

}  // namespace

Flag16 LabelOptionsDialogRun(MapWinRec* map, LayerRec* working) {
    // Layers that carry a theme are turned away before any dialog appears, and so are null
    // arguments.
    if (!map || !working || working->theme || working->themeNumber) return 0;
    LabelDlgRec r;
    r.map = map;
    r.layer = working;
    char name[32] = {};
    LayerGetName(working, name, sizeof name);
    char title[128];
    // The resource text serves as the format, so each translation of it must keep exactly one
    // string placeholder, for the layer's name. A long result is cut to 127 characters.
    std::snprintf(title, sizeof title, LoadResString(kStrLabelOptionsTitle), name);
    // The strings must outlive the dialog run, because the control list is built from their
    // character pointers.
    const std::string expr = LoadResString(kStrLabelOptionsExpr), on = LoadResString(kStrLabelOptionsOn),
                      off = LoadResString(kStrLabelOptionsOff), range = LoadResString(kStrLabelOptionsRange),
                      min = LoadResString(kStrLayerDisplayMin), max = LoadResString(kStrLayerDisplayMax),
                      dup = LoadResString(kStrLabelOptionsDuplicates),
                      overlap = LoadResString(kStrLabelOptionsOverlap),
                      most = LoadResString(kStrLabelOptionsMax), font = LoadResString(kStrFontFace),
                      none = LoadResString(kStrLabelOptionsLineNone),
                      simple = LoadResString(kStrLabelOptionsLineSimple),
                      arrow = LoadResString(kStrLabelOptionsLineArrow),
                      parallel = LoadResString(kStrLabelOptionsParallel),
                      offset = LoadResString(kStrLabelOptionsOffset),
                      partial = LoadResString(kStrLabelOptionsPartial), cancel = LoadResString(kStrCancel);
    std::vector<PwlControlDef> defs = {
        DialogDef(kPwlTypeModal, 40, 40, 300, 380, title, 0),
        DialogDef(kPwlCtlText, 8, 8, 18, 70, expr.c_str(), 3),
        DialogDef(kPwlCtlListEdit, 6, 74, 90, 330, "", kLoExpr),
        DialogDef(kPwlCtlRadio, 26, 8, 38, 80, on.c_str(), kLoOn),
        DialogDef(kPwlCtlRadio, 40, 8, 52, 80, off.c_str(), kLoOff),
        DialogDef(kPwlCtlRadio, 54, 8, 66, 150, range.c_str(), kLoRange, kPwlCtlRadioGroupEnd),
        DialogDef(kPwlCtlText, 70, 20, 80, 80, min.c_str(), kLoMinCaption),
        DialogDef(kPwlCtlEdit, 68, 84, 80, 150, "", kLoZoomMin),
        DialogDef(kPwlCtlText, 70, 154, 80, 230, "", kLoMinUnit),
        DialogDef(kPwlCtlText, 86, 20, 96, 80, max.c_str(), kLoMaxCaption),
        DialogDef(kPwlCtlEdit, 84, 84, 96, 150, "", kLoZoomMax),
        DialogDef(kPwlCtlText, 86, 154, 96, 230, "", kLoMaxUnit),
        DialogDef(kPwlCtlCheckBox, 104, 8, 116, 150, dup.c_str(), kLoDuplicates),
        DialogDef(kPwlCtlCheckBox, 118, 8, 130, 150, overlap.c_str(), kLoOverlap),
        DialogDef(kPwlCtlCheckBox, 132, 8, 144, 150, partial.c_str(), kLoPartial),
        DialogDef(kPwlCtlText, 150, 8, 160, 110, most.c_str(), 41),
        DialogDef(kPwlCtlEdit, 148, 114, 160, 170, "", kLoMax),
        DialogDef(kPwlCtlText, 170, 8, 180, 50, font.c_str(), kLoFontCaption),
        DialogDef(kPwlCtlBitmapView, 164, 54, 184, 150, "", kLoFont),
        DialogDef(kPwlCtlRadio, 188, 8, 200, 60, none.c_str(), kLoLineNone),
        DialogDef(kPwlCtlRadio, 188, 64, 200, 120, simple.c_str(), kLoLineSimple),
        DialogDef(kPwlCtlRadio, 188, 124, 200, 180, arrow.c_str(), kLoLineArrow, kPwlCtlRadioGroupEnd),
        DialogDef(kPwlCtlBitmapView, 186, 184, 204, 244, "", kLoLinePen),
        DialogDef(kPwlCtlCheckBox, 206, 8, 218, 150, parallel.c_str(), kLoParallel),
        DialogDef(kPwlCtlText, 222, 8, 232, 80, offset.c_str(), 42),
        DialogDef(kPwlCtlEdit, 220, 84, 232, 130, "", kLoOffset),
    };
    // The nine positions, a 3 by 3 grid of pictures right of the switches.
    for (int i = 0; i < 9; ++i) {
        // Cell rows are 24 apart and columns 42 apart: position 0 has cell 1, 1 and stands at top
        // 128, left 218, the middle of the grid.
        const int top = 104 + kLabelPositionCell[i][0] * 24, left = 176 + kLabelPositionCell[i][1] * 42;
        defs.push_back(DialogDef(kPwlCtlBitmapView, top, left, top + 22, left + 38, "", kLoPosition + i));
    }
    defs.push_back(DialogDef(kPwlCtlPushButton, 240, 80, 254, 130, "OK", 1, kPwlCtlDefault));
    defs.push_back(DialogDef(kPwlCtlPushButton, 240, 136, 254, 186, cancel.c_str(), 2));
    defs.push_back(DialogDef(kPwlCtlPushButton, 240, 192, 254, 242, "Help", kLoHelp));
    defs.push_back(PwlControlDef{});
    // The record lives on this stack frame and the procedure writes to it through the window data,
    // so the result can be read only after this call returns.
    RunNumberedDialog(kLabelDialog, defs.data(), kDlgEventMask, LabelDialogProc,
                      reinterpret_cast<PwlAttrValue>(&r));
    return r.accepted ? 1 : 0;
}

namespace {

// One position's picture, `wide` by `high`: white, the anchor a black dot in
// the middle, the label two grey lines beside, above or below it as the
// position puts them.
BitmapRec* LabelPositionPicture(int position, int wide, int high) {
    // A successful begin has to be matched by the end call below, which yields the finished
    // picture. If begin fails, the result is null and nothing is drawn.
    PwlWindow* s = StylePictureBegin(wide, high);
    if (!s) return nullptr;
    const PwlRect all{0, 0, static_cast<std::int16_t>(high), static_cast<std::int16_t>(wide)};
    StyleSampleFillRect(s, &all, 0xFFFFFF);
    // For a picture 30 wide and 22 high the anchor is at 15, 11 and the label box is 10 wide.
    // Above left puts the box at left 2, top 1; below right puts it at left 19, top 15.
    const int cx = wide / 2, cy = high / 2;
    const int row = kLabelPositionCell[position][0], column = kLabelPositionCell[position][1];
    // The label's box: a third of the picture wide, two lines high, its near
    // edge three pixels off the anchor.
    const int boxWide = std::max(6, wide / 3), boxHigh = 7;
    const int left = column == 0 ? cx - 3 - boxWide : column == 1 ? cx - boxWide / 2 : cx + 4;
    const int top = row == 0 ? cy - 3 - boxHigh : row == 1 ? cy - boxHigh / 2 : cy + 4;
    for (int line = 0; line < 2; ++line) {
        const int y = top + line * 4;
        // The second line is a third shorter, so the two read as text: a box 10 wide gives lines
        // of 10 and 7 pixels.
        const int right = left + boxWide - line * boxWide / 3;
        const PwlRect text{static_cast<std::int16_t>(y), static_cast<std::int16_t>(left),
                           static_cast<std::int16_t>(y + 1), static_cast<std::int16_t>(right)};
        StyleSampleFillRect(s, &text, 0x606060);
    }
    const PwlRect dot{static_cast<std::int16_t>(cy - 1), static_cast<std::int16_t>(cx - 1),
                      static_cast<std::int16_t>(cy + 1), static_cast<std::int16_t>(cx + 1)};
    StyleSampleFillRect(s, &dot, 0x000000);
    return StylePictureEnd(s);
}

}  // namespace

// Sizes, draws and attaches the nine pictures, then presses one. The dialog's controls must
// already exist, as the sizes are taken from them.
void LabelPositionPictures(PwlWindow* dialog, int firstId, int pressed) {
    for (int i = 0; i < 9; ++i) {
        // The picture fills its control, less the button's frame.
        int wide = 30, high = 22;
        if (PwlWindow* c = pwl_ctl_get(dialog, firstId + i)) {
            PwlRect area{};
            pwl_win_get_client_rect(c, &area);
            // Six pixels are left for the frame, so a client area 38 wide gives a picture 32 wide.
            // The lower bounds keep a tiny control from asking for an empty or negative size.
            wide = std::max(20, area.right - area.left - 6);
            high = std::max(14, area.bottom - area.top - 6);
        }
        BitmapRec* picture = LabelPositionPicture(i, wide, high);
        // A picture that could not be attached is still owned here and is freed; after a
        // successful create it must not be.
        if (picture && !PicCtlCreate(dialog, firstId + i, picture, 0, 0, kPicFlagToggle))
            GdiRecordFree(&picture);
    }
    LabelPositionPress(dialog, firstId, pressed);
}

void LabelPositionPress(PwlWindow* dialog, int firstId, int pressed) {
    // All nine states are set on each call, so exactly one picture is pressed for 0 to 8 and none
    // for a number outside that range.
    for (int i = 0; i < 9; ++i) PicCtlSetState(dialog, firstId + i, i == pressed ? 1 : 0);
}
