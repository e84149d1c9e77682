// The create dialogs of 3D and prism maps: camera, light, resolution, scale
// and colours read and range-checked, then the statement text run.
#include "commands/view3ddlg.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "commands/dlgvalues.h"
#include "commands/exprdlg.h"
#include "commands/objcmds.h"
#include "commands/pickers.h"
#include "commands/tablefacts.h"
#include "coordsys/units.h"
#include "core/boxes.h"
#include "core/errors.h"
#include "core/messages.h"
#include "core/strings.h"
#include "core/utils.h"
#include "dialogs/colouredit.h"
#include "dialogs/dlgdef.h"
#include "dialogs/dlghelp.h"
#include "dialogs/dlgrun.h"
#include "dialogs/piccontrol.h"
#include "docwins/view3d.h"
#include "docwins/view3d_vtk.h"
#include "draw/scratchdc.h"
#include "frame/help.h"
#include "frame/notify.h"
#include "frame/winwrap.h"
#include "kestrel/expr.h"
#include "kestrel/runtext.h"
#include "mapwin/maplayer.h"
#include "mapwin/maprec.h"
#include "mapwin/mapsearch.h"
#include "pwlwin/src/pwl_ctl.h"
#include "pwlwin/src/pwl_window.h"
#include "res/msgids.h"
#include "tables/predicates.h"

namespace {

// The dialog numbers go to RunNumberedDialog. The control ids below are shared by the create and
// properties dialogs, which lets the same reading, swatch and button code serve them.
constexpr int kCreate3DDialog = 7500, kCreatePrismDialog = 7503;
enum : int {
    kId3DRoll = 11,
    kId3DElevation = 12,
    kId3DLightX = 13,
    kId3DLightY = 14,
    kId3DLightZ = 15,
    kId3DResX = 16,
    kId3DResY = 17,
    kId3DScale = 18,
    kId3DUnits = 19,
    kId3DLightColour = 20,
    kId3DBackground = 21,
    kId3DLightSwatch = 22,
    kId3DBackgroundSwatch = 23,
    kId3DHelp = 24,
    kId3DUnitX = 25,
    kIdPrismLayer = 50,
    kIdPrismValue = 51,
};

// Colours are packed as 0xRRGGBB: 0x336699 gives red 51, green 102 and blue 153.
int Red(std::uint32_t rgb) {
    return static_cast<int>((rgb >> 16) & 0xFF);
}
int Green(std::uint32_t rgb) {
    return static_cast<int>((rgb >> 8) & 0xFF);
}
int Blue(std::uint32_t rgb) {
    return static_cast<int>(rgb & 0xFF);
}

// A failed reading has given its warning already; the queued errors show
// and the dialog stays open.
void View3DDlgRefused() {
    ErrFlush(1);
}

// The sample of a colour under its button, framed in dark grey.
void View3DDlgSwatch(PwlWindow* w, int id, std::uint32_t rgb) {
    PwlWindow* c = pwl_ctl_get(w, id);
    if (!c) return;
    PwlRect area{};
    pwl_win_get_client_rect(c, &area);
    const int width = area.right - area.left, height = area.bottom - area.top;
    // Below 3 by 3 pixels the frame would cover the whole sample and leave no colour to see.
    if (width < 3 || height < 3) return;
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height),
                                      rgb & 0xFFFFFF);
    // Top and bottom rows first, then the left and right columns. In a 4 by 3 picture the bottom
    // row starts at index 8, and the right end of the middle row is index 7.
    for (int x = 0; x < width; ++x)
        pixels[static_cast<std::size_t>(x)] =
            pixels[static_cast<std::size_t>(height - 1) * static_cast<std::size_t>(width) + x] = 0x404040;
    for (int y = 0; y < height; ++y)
        pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width)] =
            pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + width - 1] = 0x404040;
    PwlNobj bitmap = pwl_native_draw_driver()->create_bitmap(width, height, 32, pixels.data(), width * 4);
    BitmapRec* picture = bitmap ? GdiObjectToRecord(&bitmap) : nullptr;
    // The picture record is taken from the bitmap before the bitmap is deleted, so these two steps
    // must keep their order. Without a bitmap the control is given a null picture.
    GdiDeleteObject(bitmap);
    PicCtlPut(w, id, picture);
}

void View3DDlgSwatches(PwlWindow* w, const View3DCreateRecord* r) {
    View3DDlgSwatch(w, kId3DLightSwatch, r->lightColour);
    View3DDlgSwatch(w, kId3DBackgroundSwatch, r->background);
}

// The picker on a colour button; the colour changes only on OK.
void View3DDlgPickColour(PwlWindow* w, View3DCreateRecord* r, std::uint32_t* colour) {
    // The picker works on a copy, so a cancelled choice leaves the record alone. Both swatches are
    // then drawn again, whichever colour was picked.
    std::uint32_t rgb = *colour;
    if (DlgRun1750(&rgb)) *colour = rgb;
    View3DDlgSwatches(w, r);
}

// Controls common to both dialogs: help, cancel, the colour buttons and a
// double click. True when the event was one of them.
bool View3DDlgCommon(PwlWindow* w, PwlEvent* e, View3DCreateRecord* r) {
    if (e->kind == kPwlEvMouseDouble) {
        ShowWarningBox(LoadResString(kStrView3DDoubleClick));
        return true;
    }
    // The swatch and preview pictures belong to the dialog's picture controls, and this drops them
    // when the dialog goes away.
    if (e->kind == kPwlEvDestroy) {
        PicCtlRemoveDialog(w);
        return true;
    }
    if (e->kind != kPwlEvControl) return false;
    switch (e->control.id) {
        case kId3DHelp:
            ShowHelpTopic(1, DlgCurrentId());
            return true;
        // Cancel closes the dialog without setting done, which is what View3DDlgRun checks before
        // it runs a statement.
        case 2:
            pwl_win_destroy(w);
            return true;
        case kId3DLightColour:
            View3DDlgPickColour(w, r, &r->lightColour);
            return true;
        case kId3DBackground:
            View3DDlgPickColour(w, r, &r->background);
            return true;
        default:
            return false;
    }
}

// Reads roll from 0 to 360 and elevation from 0 to 90 degrees. It stops at the first refused
// field, so one bad entry gives one warning.
bool View3DDlgCamera(PwlWindow* w, double* roll, double* elevation) {
    return DlgGetDoubleInRange(w, kId3DRoll, roll, 0, 360) &&
           DlgGetDoubleInRange(w, kId3DElevation, elevation, 0, 90);
}

// Reads the controls into locals and writes r->statement once they have all passed, so a refused
// value leaves no half-built statement behind.
bool Map3DDlgTake(PwlWindow* w, View3DCreateRecord* r) {
    double roll = 0, elevation = 0, light[3] = {}, scale = 0;
    int resX = 0, resY = 0;
    if (!View3DDlgCamera(w, &roll, &elevation)) return false;
    // The three light fields have consecutive ids, 13 to 15, so i picks both the control and the
    // coordinate. The wide limits accept any finite number.
    for (int i = 0; i < 3; ++i)
        if (!DlgGetDoubleInRange(w, kId3DLightX + i, &light[i], -DBL_MAX, DBL_MAX)) return false;
    if (!DlgGetIntInRange(w, kId3DResX, &resX, 2, INT_MAX) ||
        !DlgGetIntInRange(w, kId3DResY, &resY, 2, INT_MAX) ||
        !DlgGetDoubleInRange(w, kId3DScale, &scale, 0, DBL_MAX))
        return false;
    std::string units;
    PwlWindow* list = pwl_ctl_get(w, kId3DUnits);
    const int chosen = list ? pwl_list_first_selected(list) : -1;
    // The entry for no unit sits at index unitItems, after the real units. Choosing it, or having
    // no selection, leaves units empty and the Units clause out.
    if (chosen >= 0 && chosen < r->unitItems)
        units = UnitShortNameText(DlgGetListUnit(w, kId3DUnits, 0, -1)).substr(0, 24);
    char text[2040] = {};
    // The camera angles are entered as positive numbers and written negated: roll 45 and elevation
    // 55 become -45.000000 and -55.000000. The buffer holds even extreme light positions, since
    // the largest double printed with %lf takes about 317 characters and there are three of them.
    std::snprintf(
        text, sizeof text,
        "Create Map3D From Window %ld Camera Roll %lf Elevation %lf Light Position(%lf,%lf,%lf) Color "
        "RGB(%d,%d,%d) Resolution(%d,%d) Scale %g Background RGB(%d,%d,%d)",
        static_cast<long>(MapWinIdOf(r->window)), -roll, -elevation, light[0], light[1], light[2],
        Red(r->lightColour), Green(r->lightColour), Blue(r->lightColour), resX, resY, scale,
        Red(r->background), Green(r->background), Blue(r->background));
    r->statement = text;
    if (!units.empty()) {
        char quoted[80] = {};
        // The unit name is quoted because it is text inside a statement. Taking at most 24
        // characters of it above keeps it well within the 80 byte buffer.
        r->statement += std::string(" Units ") + StrQuoteDouble(quoted, units.c_str(), sizeof quoted);
    }
    return true;
}

std::int32_t Map3DDlgProc(PwlWindow* w, PwlEvent* e) {
    // The record travels as the window's data. Events that arrive before it is attached, or
    // without it, are answered without touching anything.
    auto* r = reinterpret_cast<View3DCreateRecord*>(pwl_win_get_data(w));
    if (!r) return 1;
    if (e->kind == kPwlEvCreate) {
        DlgSetItemText(w, kId3DRoll, "45");
        DlgSetItemText(w, kId3DElevation, "55");
        DlgSetItemText(w, kId3DLightX, "0");
        DlgSetItemText(w, kId3DLightY, "0");
        DlgSetItemText(w, kId3DLightZ, "1");
        DlgSetItemText(w, kId3DResX, "75");
        DlgSetItemText(w, kId3DResY, "75");
        DlgSetItemText(w, kId3DScale, "1");
        DlgFillUnitList(w, kId3DUnits, 0, -1);
        if (PwlWindow* list = pwl_ctl_get(w, kId3DUnits)) {
            // The units are counted before the extra entry is added, so unitItems is both the
            // number of real units and the index of the "none" entry. With 12 units, indexes 0 to
            // 11 are units and 12 is none.
            r->unitItems = pwl_list_count(list);
            pwl_list_insert(list, -1, LoadResString(kStrPickerNone));
            // Whatever the unit filler selected is cleared first, so that "none" is the one
            // selected entry when the dialog opens.
            for (int i = 0; i < r->unitItems; ++i) pwl_list_select(list, i, 0);
            pwl_list_select(list, r->unitItems, 1);
        }
        // The labels beside the light fields show the distance unit of the map window. A negative
        // unit means there is none, and the labels stay blank.
        const std::int16_t unit = ObjectsCmdDistanceUnit(r->window);
        const std::string name = unit >= 0 ? UnitShortNameText(unit) : std::string();
        for (int i = 0; i < 3; ++i) DlgSetItemText(w, kId3DUnitX + i, name.c_str());
        View3DDlgSwatches(w, r);
        DlgCenter(w);
        return 1;
    }
    if (View3DDlgCommon(w, e, r)) return 1;
    if (e->kind == kPwlEvControl && e->control.id == 1) {
        // A refused reading keeps the dialog open with its entries, so the user can correct the
        // one field.
        if (!Map3DDlgTake(w, r)) {
            View3DDlgRefused();
            return 1;
        }
        // done is set before the window is destroyed, because View3DDlgRun reads it as soon as the
        // dialog returns.
        r->done = 1;
        pwl_win_destroy(w);
    }
    return 1;
}

// Layers a prism map can be made of: editable (or with pending edits) and
// able to take a theme of their regions.
bool PrismLayerPasses(LayerRec* layer) {
    TableRec* t = layer ? LayerGetSourceTable(layer) : nullptr;
    return t && (TblIsEditable(t) || TblBaseHasPendingFlag(t)) && LayerCanThemeObjects(layer);
}

// Finds the layer again by its name in the list. Layers that do not pass the prism test are
// skipped even when their name matches, and null comes back when there is no map or no match.
TableRec* PrismChosenTable(PwlWindow* w, View3DCreateRecord* r) {
    MapWinRec* map = MapWinFromWindow(r->window);
    if (!map) return nullptr;
    const std::string chosen = DlgListChosenText(w, kIdPrismLayer);
    for (int i = 0; i < LayerListCount(&map->content->layers); ++i) {
        LayerRec* l = LayerListNth(&map->content->layers, i);
        // The names in the list are read through a buffer of this same size when the dialog opens.
        // Keep the two sizes equal, or a long name cut differently would no longer match.
        char name[128] = {};
        LayerGetName(l, name, sizeof name);
        if (chosen == name && PrismLayerPasses(l)) return LayerGetSourceTable(l);
    }
    return nullptr;
}

// Fills the value list from the chosen layer's table and takes the list's selection as the
// expression. It has to run again after each change of layer, since the columns belong to that
// layer's table.
void PrismFillValues(PwlWindow* w, View3DCreateRecord* r) {
    TableRec* tables[1] = {PrismChosenTable(w, r)};
    DlgFillColumnListByType(w, kIdPrismValue, tables, tables[0] ? 1 : 0, 1, kPickExpression);
    r->expression = DlgListChosenText(w, kIdPrismValue);
}

// The value list's "Expression..." entry asks for an expression; any other entry is one.
void PrismValueChanged(PwlWindow* w, View3DCreateRecord* r) {
    const std::string none = LoadResString(kStrPickerNone);
    char text[256] = {};
    // The present expression is offered as the starting text of the expression dialog. The "none"
    // entry is a label and not an expression, so it starts empty.
    if (r->expression != none) StrCopyBounded(text, r->expression.c_str(), sizeof text);
    TableRec* tables[1] = {PrismChosenTable(w, r)};
    DlgExpressionRequest request{tables, tables[0] ? 1 : 0, text, sizeof text, 0};
    DlgComboExpressionChoice(w, kIdPrismValue, &request);
    // The choice is read back from the list after the expression dialog, which covers both a plain
    // column and a newly entered expression. "None" is stored as empty, which PrismDlgTake
    // refuses.
    r->expression = DlgListChosenText(w, kIdPrismValue);
    if (r->expression == none) r->expression.clear();
}

bool PrismDlgTake(PwlWindow* w, View3DCreateRecord* r) {
    // The "Expression..." entry is a command and not a value. If it is still selected no
    // expression was given, and its label must not reach the statement.
    if (r->expression.empty() || r->expression == LoadResString(kStrPickerExpression)) {
        ReportError(kSevError, kMsgNotAName);
        return false;
    }
    double roll = 0, elevation = 0;
    if (!View3DDlgCamera(w, &roll, &elevation)) return false;
    const std::string layer = DlgListChosenText(w, kIdPrismLayer);
    char text[2040] = {};
    // Here too the angles are written negated. A prism map has no light position, resolution or
    // units to enter, and its scale is written as a fixed 1.0; it can be changed later in the
    // properties dialog.
    std::snprintf(
        text, sizeof text,
        "Create PrismMap From Window %ld %s With %s Camera Roll %lf Elevation %lf Light Color RGB(%d,%d,%d) "
        "Scale %g Background RGB(%d,%d,%d)",
        static_cast<long>(MapWinIdOf(r->window)), layer.c_str(), r->expression.c_str(), -roll, -elevation,
        Red(r->lightColour), Green(r->lightColour), Blue(r->lightColour), 1.0, Red(r->background),
        Green(r->background), Blue(r->background));
    r->statement = text;
    return true;
}

std::int32_t PrismDlgProc(PwlWindow* w, PwlEvent* e) {
    auto* r = reinterpret_cast<View3DCreateRecord*>(pwl_win_get_data(w));
    if (!r) return 1;
    if (e->kind == kPwlEvCreate) {
        DlgSetItemText(w, kId3DRoll, "45");
        DlgSetItemText(w, kId3DElevation, "55");
        // The list takes just the layers that pass, by the same test that PrismChosenTable applies
        // when it looks a name up again.
        std::vector<std::string> names;
        if (MapWinRec* map = MapWinFromWindow(r->window))
            for (int i = 0; i < LayerListCount(&map->content->layers); ++i) {
                LayerRec* l = LayerListNth(&map->content->layers, i);
                if (!PrismLayerPasses(l)) continue;
                char name[128] = {};
                LayerGetName(l, name, sizeof name);
                names.push_back(name);
            }
        CtlComboSetItems(w, kIdPrismLayer, names, 0);
        // This must follow the filling of the layer list, since it reads the chosen layer to know
        // whose columns to offer.
        PrismFillValues(w, r);
        View3DDlgSwatches(w, r);
        DlgCenter(w);
        return 1;
    }
    if (View3DDlgCommon(w, e, r)) return 1;
    if (e->kind != kPwlEvControl) return 1;
    if (e->control.id == kIdPrismLayer) {
        // A new layer brings a new set of columns, so the value list is rebuilt and the earlier
        // expression is replaced.
        PrismFillValues(w, r);
    } else if (e->control.id == kIdPrismValue) {
        PrismValueChanged(w, r);
    } else if (e->control.id == 1) {
        if (!PrismDlgTake(w, r)) {
            View3DDlgRefused();
            return 1;
        }
        r->done = 1;
        pwl_win_destroy(w);
    }
    return 1;
}

// Runs the dialog over the record and then the statement it left there. The statement runs after
// the dialog has closed, and not at all if it was cancelled.
void View3DDlgRun(View3DCreateRecord* r, int number, const PwlControlDef* defs, DlgCallback proc) {
    RunNumberedDialog(number, defs, kDlgEventMask, proc, reinterpret_cast<PwlAttrValue>(r));
    if (!r->done || r->statement.empty()) return;
    CursorBeginWait();
    RunStatementText(r->statement.c_str(), 1);
}

// The properties of a 3D window: what it changes, it changes at once.
struct View3DPropsRecord {
    // The create record is embedded so that the swatches, the colour buttons and the prism value
    // list work here unchanged; its statement and done are not used by this dialog.
    View3DCreateRecord base;
    View3DRec* rec = nullptr;
};

// Packs three fractions into 0xRRGGBB. They are clamped to 0..1 first, so a value outside cannot
// spill into the next byte, and the product is cut down to a whole number: 0.5 gives 127.
std::uint32_t View3DRgbOf(const double* c) {
    auto byte = [](double v) { return static_cast<std::uint32_t>(std::clamp(v, 0.0, 1.0) * 255); };
    return (byte(c[0]) << 16) | (byte(c[1]) << 8) | byte(c[2]);
}

// The other direction, from bytes to fractions: 255 becomes 1.0 and 51 becomes 0.2.
void View3DColourOf(std::uint32_t rgb, double out[3]) {
    out[0] = Red(rgb) / 255.0;
    out[1] = Green(rgb) / 255.0;
    out[2] = Blue(rgb) / 255.0;
}

// Every field is read and checked before anything changes, so a refused
// value leaves the window as it was.
bool View3DPropsApply(PwlWindow* w, View3DPropsRecord* p) {
    View3DRec* rec = p->rec;
    const Ov3DApi* api = rec->scene ? View3DApi() : nullptr;
    if (!api) return false;
    const bool prism = rec->variant == 2;
    int resX = 0, resY = 0;
    double light[3] = {};
    // A prism map's dialog has no resolution or light position fields, so these are read for the
    // other kind alone.
    if (!prism) {
        if (!DlgGetIntInRange(w, kId3DResX, &resX, 2, INT_MAX) ||
            !DlgGetIntInRange(w, kId3DResY, &resY, 2, INT_MAX))
            return false;
        for (int i = 0; i < 3; ++i)
            if (!DlgGetDoubleInRange(w, kId3DLightX + i, &light[i], -DBL_MAX, DBL_MAX)) return false;
    }
    // An unchanged expression is not compiled again, and an empty one keeps what the window has.
    const bool newExpression =
        prism && !p->base.expression.empty() && p->base.expression != rec->expressionText;
    if (newExpression) {
        // The height expression must read the prism table; the prisms keep their heights.
        ExprCode code = nullptr;
        std::uint8_t info = 0;
        TableRec* tables[1] = {rec->prismTable};
        // The compiled code serves as a check and is freed at once, on success or failure. What
        // the window keeps is the text.
        const bool ok = CompileExpressionText(p->base.expression.c_str(), &code, &info) &&
                        BindExpressionNames(1, tables, &code);
        FreeExprCode(&code);
        if (!ok) return false;
    }
    double scale = 0;
    if (!DlgGetDoubleInRange(w, kId3DScale, &scale, 0, DBL_MAX)) return false;
    if (!prism) {
        // From here on the window changes; a check added later belongs above this line.
        api->op(rec->scene, kOv3DLightPosition, light);
        // The grids are rebuilt only when the resolution differs from the window's, so a change of
        // colour or scale does not cost a rebuild. The new numbers are stored first, for the
        // rebuild to use.
        if (resX != rec->resolutionX || resY != rec->resolutionY) {
            rec->resolutionX = resX;
            rec->resolutionY = resY;
            View3DRebuildGrids(p->base.window, rec);
        }
    }
    if (newExpression) rec->expressionText = p->base.expression;
    rec->scale = scale;
    api->op(rec->scene, kOv3DScale, &rec->scale);
    // One scratch array carries both colours in turn, so each must be converted right before it is
    // handed to the scene.
    double c[3] = {};
    View3DColourOf(p->base.lightColour, c);
    api->op(rec->scene, kOv3DLightColour, c);
    View3DColourOf(p->base.background, c);
    api->op(rec->scene, kOv3DBackgroundSet, c);
    View3DInvalidate(p->base.window, rec);
    return true;
}

std::int32_t View3DPropsDialogProc(PwlWindow* w, PwlEvent* e) {
    auto* p = reinterpret_cast<View3DPropsRecord*>(pwl_win_get_data(w));
    if (!p) return 1;
    View3DRec* rec = p->rec;
    if (e->kind == kPwlEvCreate) {
        DlgSetDouble(w, kId3DScale, rec->scale);
        // View3DLight fills six numbers: the position in the first three and the colour in the
        // last three, which is why the colour is read from light + 3.
        double light[6] = {};
        View3DLight(rec, light);
        if (rec->variant != 2) {
            DlgSetInt(w, kId3DResX, rec->resolutionX);
            DlgSetInt(w, kId3DResY, rec->resolutionY);
            for (int i = 0; i < 3; ++i) DlgSetDouble(w, kId3DLightX + i, light[i]);
        } else {
            TableRec* tables[1] = {rec->prismTable};
            DlgFillColumnList(w, kIdPrismValue, tables, tables[0] ? 1 : 0, nullptr, kPickExpression);
            DlgSelectListText(w, kIdPrismValue, rec->expressionText.c_str());
            // Copying the stored text means that OK without touching the list compares equal in
            // View3DPropsApply and changes no expression.
            p->base.expression = rec->expressionText;
        }
        // The colours are taken from the window before the swatches are drawn, because the
        // swatches show the record and not the scene.
        p->base.lightColour = View3DRgbOf(light + 3);
        p->base.background = View3DBackground(rec);
        View3DDlgSwatches(w, &p->base);
        DlgCenter(w);
        return 1;
    }
    if (View3DDlgCommon(w, e, &p->base)) return 1;
    if (e->kind != kPwlEvControl) return 1;
    if (e->control.id == kIdPrismValue) {
        PrismValueChanged(w, &p->base);
    } else if (e->control.id == 1) {
        if (!View3DPropsApply(w, p)) {
            View3DDlgRefused();
            return 1;
        }
        pwl_win_destroy(w);
    }
    return 1;
}

// ---- the view dialog -----------------------------------------------------------

enum : int {
    // The turn and pan ids run without gaps because View3DPreviewMove subtracts the first id to
    // index its tables. Moving an id means moving its table row too.
    kIdViewApply = 28,
    kIdViewTurnFirst = 30,  // 30..37 turn, 38 reset
    kIdViewReset = 38,
    kIdViewPreview = 39,
    kIdViewPanFirst = 40,  // 40..47 pan
    kIdViewCloser = 48,
    kIdViewFarther = 49,
};

// The view dialog moves a camera of its own over the window's scene and
// hands it to the window on Apply or OK.
struct View3DViewRecord {
    PwlWindow* window = nullptr;
    View3DRec* rec = nullptr;
    // Indexes 0 to 2, 3 to 5, 6 to 8 and 9 to 11 hold the four triples, and 12 and 13 the clipping
    // range.
    double camera[14] = {};  // position, focal point, view up, view-plane normal, clipping range
};

// Hands four of the five parts to the scene; the view-plane normal at index 9 is not sent. The
// casts are there because op takes a pointer that is not const.
void View3DPutCamera(const Ov3DApi* api, void* scene, const double* c) {
    api->op(scene, kOv3DCameraPosition, const_cast<double*>(c));
    api->op(scene, kOv3DCameraFocal, const_cast<double*>(c + 3));
    api->op(scene, kOv3DCameraViewUp, const_cast<double*>(c + 6));
    api->op(scene, kOv3DCameraClip, const_cast<double*>(c + 12));
}

// The scene under the preview camera for the length of one step; the
// window's own camera (and a prism map's light with it) is put back after.
class View3DPreviewScope {
  public:
    View3DPreviewScope(const Ov3DApi* api, View3DViewRecord* p) : api_(api), p_(p) {
        // The window's camera has to be saved before the preview camera is put in its place, since
        // the scene holds one camera for both.
        View3DCamera(p->rec, saved_);
        View3DPutCamera(api, p->rec->scene, p->camera);
        if (p->rec->variant == 2) api->op(p->rec->scene, kOv3DLightAtCamera, nullptr);
    }
    ~View3DPreviewScope() {
        // Reads the camera back before the window's own is restored, so that whatever the step did
        // to it is kept in p_->camera for the next step.
        api_->op(p_->rec->scene, kOv3DCameraGet, p_->camera);
        View3DPutCamera(api_, p_->rec->scene, saved_);
        if (p_->rec->variant == 2) api_->op(p_->rec->scene, kOv3DLightAtCamera, nullptr);
    }
    // A copy would restore the window's camera a second time when it is destroyed, so copying is
    // ruled out.
    View3DPreviewScope(const View3DPreviewScope&) = delete;
    View3DPreviewScope& operator=(const View3DPreviewScope&) = delete;

  private:
    const Ov3DApi* api_;
    View3DViewRecord* p_;
    double saved_[14] = {};
};

// Renders the scene into a picture the size of the preview control. Without the renderer, the
// control or at least one pixel of room it leaves the preview as it is.
void View3DPreviewDraw(PwlWindow* d, View3DViewRecord* p) {
    const Ov3DApi* api = View3DApi();
    PwlWindow* c = pwl_ctl_get(d, kIdViewPreview);
    if (!api || !c) return;
    PwlRect area{};
    pwl_win_get_client_rect(c, &area);
    const int w = area.right - area.left, h = area.bottom - area.top;
    if (w < 1 || h < 1) return;
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    {
        View3DPreviewScope scope(api, p);
        // A failed rendering returns here and the old picture stays. The scope's destructor still
        // runs, so the window gets its camera back on this path as well.
        if (!api->render(p->rec->scene, w, h, pixels.data())) return;
    }
    PwlNobj bitmap = pwl_native_draw_driver()->create_bitmap(w, h, 32, pixels.data(), w * 4);
    BitmapRec* picture = bitmap ? GdiObjectToRecord(&bitmap) : nullptr;
    GdiDeleteObject(bitmap);
    PicCtlPut(d, kIdViewPreview, picture);
}

// The preview camera moved by one of the dialog's buttons; false for other controls.
bool View3DPreviewMove(PwlWindow* d, View3DViewRecord* p, int id) {
    const Ov3DApi* api = View3DApi();
    if (!api) return false;
    // Elevation, then azimuth, of buttons 30..37.
    static const double kTurns[8][2] = {{-5, 0}, {0, -5}, {5, 0}, {0, 5}, {-5, -5}, {-5, 5}, {5, -5}, {5, 5}};
    // Rows for buttons 40 to 47, horizontal step first and vertical second. Up is {0, -5} and
    // right is {5, 0}, so vertical steps count downwards.
    static const double kPans[8][2] = {{0, -5}, {5, 0}, {0, 5}, {-5, 0}, {5, -5}, {-5, -5}, {5, 5}, {-5, 5}};
    const bool turn = id >= kIdViewTurnFirst && id < kIdViewReset,
               pan = id >= kIdViewPanFirst && id < kIdViewCloser;
    // Refused before the scope is opened, so text labels and other controls disturb neither the
    // scene nor the preview.
    if (!turn && !pan && id != kIdViewReset && id != kIdViewCloser && id != kIdViewFarther) return false;
    void* scene = p->rec->scene;
    {
        View3DPreviewScope scope(api, p);
        if (turn) {
            // Button 34 takes row 4, {-5, -5}: lower and to the left. A zero part is skipped, so
            // the four straight buttons send a single operation.
            double e = kTurns[id - kIdViewTurnFirst][0], a = kTurns[id - kIdViewTurnFirst][1];
            if (e != 0) api->op(scene, kOv3DElevation, &e);
            if (a != 0) api->op(scene, kOv3DAzimuth, &a);
        } else if (pan) {
            PwlWindow* c = pwl_ctl_get(d, kIdViewPreview);
            PwlRect area{};
            if (c) pwl_win_get_client_rect(c, &area);
            // The pan is given the preview's size along with the step. At least 1 is passed for
            // width and height, even when the control is missing and the area is empty.
            double v[5] = {kPans[id - kIdViewPanFirst][0], kPans[id - kIdViewPanFirst][1], 2,
                           static_cast<double>(std::max(1, area.right - area.left)),
                           static_cast<double>(std::max(1, area.bottom - area.top))};
            api->op(scene, kOv3DPan, v);
        } else if (id == kIdViewReset) {
            // Position (0, 0, 1) looking at the origin with y up, and a clipping range of 0.1 to
            // 1000. This fixes the direction of view; kOv3DResetCamera then works from it.
            const double reset[14] = {0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0.1, 1000};
            View3DPutCamera(api, scene, reset);
            api->op(scene, kOv3DResetCamera, nullptr);
        } else {
            // The two factors are inverses, so one step closer and one step farther bring the
            // camera back to where it was, apart from rounding.
            double f = id == kIdViewCloser ? 1.2 : 1 / 1.2;
            api->op(scene, kOv3DDolly, &f);
        }
        // Done after every kind of move, because turning can leave the view-up vector out of
        // square and a moved camera needs new clipping planes.
        api->op(scene, kOv3DOrthogonalize, nullptr);
        api->op(scene, kOv3DResetClipping, nullptr);
    }
    // Drawn after the scope has closed, since it is the scope's end that stores the moved camera.
    // Drawn inside it, the preview would start from the camera before the move.
    View3DPreviewDraw(d, p);
    return true;
}

// Apply and OK: the window takes the preview camera.
void View3DViewApply(View3DViewRecord* p) {
    const Ov3DApi* api = View3DApi();
    if (!api) return;
    // The same camera stays in the record, so after Apply the dialog goes on from this view.
    View3DPutCamera(api, p->rec->scene, p->camera);
    // A prism map's light follows its camera, so it must be moved after the camera is in place.
    if (p->rec->variant == 2) api->op(p->rec->scene, kOv3DLightAtCamera, nullptr);
    View3DInvalidate(p->window, p->rec);
    NotifyWindowChanged(p->window);
}

std::int32_t View3DViewDialogProc(PwlWindow* w, PwlEvent* e) {
    auto* p = reinterpret_cast<View3DViewRecord*>(pwl_win_get_data(w));
    if (!p) return 1;
    switch (e->kind) {
        // The first picture is drawn from the camera that View3DViewDialogRun copied out of the
        // window, so the preview opens on the window's present view.
        case kPwlEvCreate:
            View3DPreviewDraw(w, p);
            DlgCenter(w);
            return 1;
        case kPwlEvDestroy:
            PicCtlRemoveDialog(w);
            return 1;
        case kPwlEvControl:
            break;
        default:
            return 1;
    }
    switch (e->control.id) {
        case 1:
            View3DViewApply(p);
            pwl_win_destroy(w);
            return 1;
        // Cancel drops the moves made since the last Apply. A view already applied stays in the
        // window.
        case 2:
            pwl_win_destroy(w);
            return 1;
        case kIdViewApply:
            View3DViewApply(p);
            return 1;
        case kId3DHelp:
            ShowHelpTopic(1, DlgCurrentId());
            return 1;
        default:
            // Any other control is offered to the camera moves, which ignore ids they do not know.
            View3DPreviewMove(w, p, e->control.id);
            return 1;
    }
}

}  // namespace

// Lays out the dialog and runs it; a null window does nothing. Map3DDlgProc fills the fields and
// builds the statement, which View3DDlgRun runs afterwards.
void Map3DCreateDialog(PwlWindow* window) {
    if (!window) return;
    View3DCreateRecord r;
    r.window = window;
    auto s = [](MessageId id) { return std::string(LoadResString(id)); };
    // The texts are kept in named strings because the definitions below take c_str() pointers,
    // which have to stay valid until the dialog has closed.
    const std::string title = s(kStrView3DCreateTitle), roll = s(kStrView3DCameraRoll),
                      elevation = s(kStrView3DCameraElevation), light = s(kStrView3DLightPosition),
                      resolution = s(kStrView3DResolution), scale = s(kStrView3DScale),
                      units = s(kStrView3DHeightUnits), colour = s(kStrView3DLightColour),
                      back = s(kStrView3DBackground), cancel = s(kStrCancel);
    // The four numbers of a definition are top, left, bottom and right. The empty definition at
    // the end marks the end of the list, as no count is passed.
    const PwlControlDef defs[] = {
        DialogDef(kPwlTypeModal, 40, 40, 236, 360, title.c_str(), 0),
        DialogDef(kPwlCtlText, 10, 8, 20, 120, roll.c_str(), 30),
        DialogDef(kPwlCtlEdit, 8, 124, 20, 180, "", kId3DRoll),
        DialogDef(kPwlCtlText, 26, 8, 36, 120, elevation.c_str(), 31),
        DialogDef(kPwlCtlEdit, 24, 124, 36, 180, "", kId3DElevation),
        DialogDef(kPwlCtlText, 42, 8, 52, 120, light.c_str(), 32),
        DialogDef(kPwlCtlEdit, 40, 124, 52, 164, "", kId3DLightX),
        DialogDef(kPwlCtlText, 42, 166, 52, 186, "", kId3DUnitX),
        DialogDef(kPwlCtlEdit, 40, 188, 52, 228, "", kId3DLightY),
        DialogDef(kPwlCtlText, 42, 230, 52, 250, "", kId3DUnitX + 1),
        DialogDef(kPwlCtlEdit, 40, 252, 52, 292, "", kId3DLightZ),
        DialogDef(kPwlCtlText, 42, 294, 52, 314, "", kId3DUnitX + 2),
        DialogDef(kPwlCtlText, 58, 8, 68, 120, resolution.c_str(), 33),
        DialogDef(kPwlCtlEdit, 56, 124, 68, 164, "", kId3DResX),
        DialogDef(kPwlCtlEdit, 56, 188, 68, 228, "", kId3DResY),
        DialogDef(kPwlCtlText, 74, 8, 84, 120, scale.c_str(), 34),
        DialogDef(kPwlCtlEdit, 72, 124, 84, 180, "", kId3DScale),
        DialogDef(kPwlCtlText, 90, 8, 100, 120, units.c_str(), 35),
        DialogDef(kPwlCtlListButton, 88, 124, 160, 228, nullptr, kId3DUnits),
        DialogDef(kPwlCtlPushButton, 110, 8, 124, 120, colour.c_str(), kId3DLightColour),
        DialogDef(kPwlCtlPushButton, 110, 124, 124, 236, back.c_str(), kId3DBackground),
        DialogDef(kPwlCtlBitmapView, 126, 8, 136, 120, "", kId3DLightSwatch),
        DialogDef(kPwlCtlBitmapView, 126, 124, 136, 236, "", kId3DBackgroundSwatch),
        DialogDef(kPwlCtlPushButton, 174, 60, 188, 110, "OK", 1, kPwlCtlDefault),
        DialogDef(kPwlCtlPushButton, 174, 116, 188, 166, cancel.c_str(), 2),
        DialogDef(kPwlCtlPushButton, 174, 172, 188, 222, "Help", kId3DHelp),
        PwlControlDef{},
    };
    View3DDlgRun(&r, kCreate3DDialog, defs, Map3DDlgProc);
}

void PrismMapCreateDialog(PwlWindow* window) {
    if (!window) return;
    View3DCreateRecord r;
    r.window = window;
    auto s = [](MessageId id) { return std::string(LoadResString(id)); };
    const std::string title = s(kStrPrismCreateTitle), roll = s(kStrView3DCameraRoll),
                      elevation = s(kStrView3DCameraElevation), layer = s(kStrPrismLayer),
                      value = s(kStrPrismValue), colour = s(kStrView3DLightColour),
                      back = s(kStrView3DBackground), cancel = s(kStrCancel);
    // Ids 30 to 33 belong to labels. They must stay clear of the ids that PrismDlgProc and the
    // shared code answer to.
    const PwlControlDef defs[] = {
        DialogDef(kPwlTypeModal, 40, 40, 200, 320, title.c_str(), 0),
        DialogDef(kPwlCtlText, 10, 8, 20, 100, layer.c_str(), 30),
        DialogDef(kPwlCtlListButton, 8, 104, 120, 270, nullptr, kIdPrismLayer),
        DialogDef(kPwlCtlText, 26, 8, 36, 100, value.c_str(), 31),
        DialogDef(kPwlCtlListButton, 24, 104, 136, 270, nullptr, kIdPrismValue),
        DialogDef(kPwlCtlText, 42, 8, 52, 100, roll.c_str(), 32),
        DialogDef(kPwlCtlEdit, 40, 104, 52, 160, "", kId3DRoll),
        DialogDef(kPwlCtlText, 58, 8, 68, 100, elevation.c_str(), 33),
        DialogDef(kPwlCtlEdit, 56, 104, 68, 160, "", kId3DElevation),
        DialogDef(kPwlCtlPushButton, 78, 8, 92, 120, colour.c_str(), kId3DLightColour),
        DialogDef(kPwlCtlPushButton, 78, 124, 92, 236, back.c_str(), kId3DBackground),
        DialogDef(kPwlCtlBitmapView, 94, 8, 104, 120, "", kId3DLightSwatch),
        DialogDef(kPwlCtlBitmapView, 94, 124, 104, 236, "", kId3DBackgroundSwatch),
        DialogDef(kPwlCtlPushButton, 140, 40, 154, 90, "OK", 1, kPwlCtlDefault),
        DialogDef(kPwlCtlPushButton, 140, 96, 154, 146, cancel.c_str(), 2),
        DialogDef(kPwlCtlPushButton, 140, 152, 154, 202, "Help", kId3DHelp),
        PwlControlDef{},
    };
    View3DDlgRun(&r, kCreatePrismDialog, defs, PrismDlgProc);
}

void View3DDialogRun(PwlWindow* window) {
    View3DRec* rec = window ? View3DFromWindow(window) : nullptr;
    // The dialog reads and changes the scene directly, so a window without one gets no dialog.
    if (!rec || !rec->scene) return;
    View3DPropsRecord p;
    p.base.window = window;
    p.rec = rec;
    const bool prism = rec->variant == 2;
    auto s = [](MessageId id) { return std::string(LoadResString(id)); };
    const std::string title = s(prism ? kStrPrismPropsTitle : kStrView3DPropsTitle),
                      scale = s(kStrView3DScale), light = s(kStrView3DLightPosition),
                      resolution = s(kStrView3DResolution), value = s(kStrPrismValue),
                      colour = s(kStrView3DLightColour), back = s(kStrView3DBackground),
                      cancel = s(kStrCancel);
    // A vector, because the rows depend on the kind of window. The first three entries are common
    // to both kinds.
    std::vector<PwlControlDef> defs = {
        DialogDef(kPwlTypeModal, 40, 40, 180, 330, title.c_str(), 0),
        DialogDef(kPwlCtlText, 10, 8, 20, 120, scale.c_str(), 30),
        DialogDef(kPwlCtlEdit, 8, 124, 20, 180, "", kId3DScale),
    };
    // A prism map gets its value list, and the other kind gets resolution and light position.
    // View3DPropsDialogProc and View3DPropsApply branch on the same variant and must agree with
    // the controls created here.
    if (prism) {
        defs.push_back(DialogDef(kPwlCtlText, 26, 8, 36, 120, value.c_str(), 31));
        defs.push_back(DialogDef(kPwlCtlListButton, 24, 124, 136, 300, nullptr, kIdPrismValue));
    } else {
        defs.push_back(DialogDef(kPwlCtlText, 26, 8, 36, 120, resolution.c_str(), 31));
        defs.push_back(DialogDef(kPwlCtlEdit, 24, 124, 36, 180, "", kId3DResX));
        defs.push_back(DialogDef(kPwlCtlEdit, 24, 188, 36, 244, "", kId3DResY));
        defs.push_back(DialogDef(kPwlCtlText, 42, 8, 52, 120, light.c_str(), 32));
        defs.push_back(DialogDef(kPwlCtlEdit, 40, 124, 52, 180, "", kId3DLightX));
        defs.push_back(DialogDef(kPwlCtlEdit, 40, 188, 52, 244, "", kId3DLightY));
        defs.push_back(DialogDef(kPwlCtlEdit, 40, 252, 52, 308, "", kId3DLightZ));
    }
    defs.push_back(DialogDef(kPwlCtlPushButton, 62, 8, 76, 120, colour.c_str(), kId3DLightColour));
    defs.push_back(DialogDef(kPwlCtlPushButton, 62, 124, 76, 236, back.c_str(), kId3DBackground));
    defs.push_back(DialogDef(kPwlCtlBitmapView, 78, 8, 88, 120, "", kId3DLightSwatch));
    defs.push_back(DialogDef(kPwlCtlBitmapView, 78, 124, 88, 236, "", kId3DBackgroundSwatch));
    defs.push_back(DialogDef(kPwlCtlPushButton, 120, 40, 134, 90, "OK", 1, kPwlCtlDefault));
    defs.push_back(DialogDef(kPwlCtlPushButton, 120, 96, 134, 146, cancel.c_str(), 2));
    defs.push_back(DialogDef(kPwlCtlPushButton, 120, 152, 134, 202, "Help", kId3DHelp));
    // Must be the last entry pushed, since it ends the list.
    defs.push_back(PwlControlDef{});
    RunNumberedDialog(prism ? 7504 : 7501, defs.data(), kDlgEventMask, View3DPropsDialogProc,
                      reinterpret_cast<PwlAttrValue>(&p));
}

void View3DViewDialogRun(PwlWindow* window) {
    View3DRec* rec = window ? View3DFromWindow(window) : nullptr;
    // The renderer is checked here as well, since every button of this dialog depends on it.
    if (!rec || !rec->scene || !View3DApi()) return;
    View3DViewRecord p;
    p.window = window;
    p.rec = rec;
    // The dialog starts from a copy of the window's camera, and the moves work on this copy.
    View3DCamera(rec, p.camera);
    auto s = [](MessageId id) { return std::string(LoadResString(id)); };
    const std::string title = s(kStrView3DViewTitle), turn = s(kStrView3DTurn), move = s(kStrView3DMove),
                      up = s(kStrView3DUp), down = s(kStrView3DDown), left = s(kStrView3DLeft),
                      right = s(kStrView3DRight), upLeft = s(kStrView3DUpLeft),
                      upRight = s(kStrView3DUpRight), downLeft = s(kStrView3DDownLeft),
                      downRight = s(kStrView3DDownRight), reset = s(kStrView3DReset),
                      closer = s(kStrView3DCloser), farther = s(kStrView3DFarther),
                      apply = s(kStrView3DApply), cancel = s(kStrCancel), higher = s(kStrView3DHigher),
                      lower = s(kStrView3DLower), turnLeft = s(kStrView3DTurnLeft),
                      turnRight = s(kStrView3DTurnRight), higherLeft = s(kStrView3DHigherLeft),
                      higherRight = s(kStrView3DHigherRight), lowerLeft = s(kStrView3DLowerLeft),
                      lowerRight = s(kStrView3DLowerRight);
    // Three columns of buttons beside the preview; a row of a grid at `top`.
    auto at = [](int top, int column, const std::string& text, int id) {
        // Columns start at 216, 274 and 332. A button is 56 wide, which leaves a gap of 2 before
        // the next.
        const int x = 216 + column * 58;
        return DialogDef(kPwlCtlPushButton, top, x, top + 14, x + 56, text.c_str(), id);
    };
    // The buttons lie as the directions they stand for, while their ids follow the order of kTurns
    // and kPans. "Higher" is id 32, row 2 of kTurns, {5, 0}; "up" is id 40, row 0 of kPans, {0,
    // -5}.
    const PwlControlDef defs[] = {
        DialogDef(kPwlTypeModal, 40, 40, 250, 440, title.c_str(), 0),
        DialogDef(kPwlCtlBitmapView, 8, 8, 168, 208, "", kIdViewPreview),
        DialogDef(kPwlCtlText, 8, 216, 18, 380, turn.c_str(), 50),
        at(20, 0, higherLeft, 36),
        at(20, 1, higher, 32),
        at(20, 2, higherRight, 37),
        at(36, 0, turnLeft, 31),
        at(36, 1, reset, kIdViewReset),
        at(36, 2, turnRight, 33),
        at(52, 0, lowerLeft, 34),
        at(52, 1, lower, 30),
        at(52, 2, lowerRight, 35),
        DialogDef(kPwlCtlText, 72, 216, 82, 380, move.c_str(), 51),
        at(84, 0, upLeft, 45),
        at(84, 1, up, 40),
        at(84, 2, upRight, 44),
        at(100, 0, left, 43),
        at(100, 2, right, 41),
        at(116, 0, downLeft, 47),
        at(116, 1, down, 42),
        at(116, 2, downRight, 46),
        at(140, 0, closer, kIdViewCloser),
        at(140, 1, farther, kIdViewFarther),
        DialogDef(kPwlCtlPushButton, 180, 96, 194, 156, "OK", 1, kPwlCtlDefault),
        DialogDef(kPwlCtlPushButton, 180, 162, 194, 222, apply.c_str(), kIdViewApply),
        DialogDef(kPwlCtlPushButton, 180, 228, 194, 288, cancel.c_str(), 2),
        DialogDef(kPwlCtlPushButton, 180, 294, 194, 354, "Help", kId3DHelp),
        PwlControlDef{},
    };
    RunNumberedDialog(7502, defs, kDlgEventMask, View3DViewDialogProc, reinterpret_cast<PwlAttrValue>(&p));
    // The preview rendered the scene at its own size: the window renders afresh.
    View3DInvalidate(window, rec);
}
