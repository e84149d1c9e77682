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
#include "dialogs/dlgrun.h"
#include "docwins/view3d.h"
#include "docwins/view3d_vtk.h"
#include "frame/help.h"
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
    kId3DHelp = 24,
    kId3DUnitX = 25,
    kIdPrismLayer = 50,
    kIdPrismValue = 51,
};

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

// The picker on a colour button; the colour changes only on OK.
void View3DDlgPickColour(std::uint32_t* colour) {
    std::uint32_t rgb = *colour;
    if (DlgRun1750(&rgb)) *colour = rgb;
}

// Controls common to both dialogs: help, cancel, the colour buttons and a
// double click. True when the event was one of them.
bool View3DDlgCommon(PwlWindow* w, PwlEvent* e, View3DCreateRecord* r) {
    if (e->kind == kPwlEvMouseDouble) {
        ShowWarningBox(LoadResString(kStrView3DDoubleClick));
        return true;
    }
    if (e->kind != kPwlEvControl) return false;
    switch (e->control.id) {
        case kId3DHelp:
            ShowHelpTopic(1, DlgCurrentId());
            return true;
        case 2:
            pwl_win_destroy(w);
            return true;
        case kId3DLightColour:
            View3DDlgPickColour(&r->lightColour);
            return true;
        case kId3DBackground:
            View3DDlgPickColour(&r->background);
            return true;
        default:
            return false;
    }
}

bool View3DDlgCamera(PwlWindow* w, double* roll, double* elevation) {
    return DlgGetDoubleInRange(w, kId3DRoll, roll, 0, 360) &&
           DlgGetDoubleInRange(w, kId3DElevation, elevation, 0, 90);
}

bool Map3DDlgTake(PwlWindow* w, View3DCreateRecord* r) {
    double roll = 0, elevation = 0, light[3] = {}, scale = 0;
    int resX = 0, resY = 0;
    if (!View3DDlgCamera(w, &roll, &elevation)) return false;
    for (int i = 0; i < 3; ++i)
        if (!DlgGetDoubleInRange(w, kId3DLightX + i, &light[i], -DBL_MAX, DBL_MAX)) return false;
    if (!DlgGetIntInRange(w, kId3DResX, &resX, 2, INT_MAX) ||
        !DlgGetIntInRange(w, kId3DResY, &resY, 2, INT_MAX) ||
        !DlgGetDoubleInRange(w, kId3DScale, &scale, 0, DBL_MAX))
        return false;
    std::string units;
    PwlWindow* list = pwl_ctl_get(w, kId3DUnits);
    const int chosen = list ? pwl_list_first_selected(list) : -1;
    if (chosen >= 0 && chosen < r->unitItems)
        units = UnitShortNameText(DlgGetListUnit(w, kId3DUnits, 0, -1)).substr(0, 24);
    char text[2040] = {};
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
        r->statement += std::string(" Units ") + StrQuoteDouble(quoted, units.c_str(), sizeof quoted);
    }
    return true;
}

std::int32_t Map3DDlgProc(PwlWindow* w, PwlEvent* e) {
    auto* r = reinterpret_cast<View3DCreateRecord*>(pwl_win_get_data(w));
    if (!r) return 1;
    if (e->kind == kPwlEvCreate) {
        DlgSetControlText(w, kId3DRoll, "45");
        DlgSetControlText(w, kId3DElevation, "55");
        DlgSetControlText(w, kId3DLightX, "0");
        DlgSetControlText(w, kId3DLightY, "0");
        DlgSetControlText(w, kId3DLightZ, "1");
        DlgSetControlText(w, kId3DResX, "75");
        DlgSetControlText(w, kId3DResY, "75");
        DlgSetControlText(w, kId3DScale, "1");
        DlgFillUnitList(w, kId3DUnits, 0, -1);
        if (PwlWindow* list = pwl_ctl_get(w, kId3DUnits)) {
            r->unitItems = pwl_list_count(list);
            pwl_list_insert(list, -1, LoadResString(kStrPickerNone));
            for (int i = 0; i < r->unitItems; ++i) pwl_list_select(list, i, 0);
            pwl_list_select(list, r->unitItems, 1);
        }
        const std::int16_t unit = ObjectsCmdDistanceUnit(r->window);
        const std::string name = unit >= 0 ? UnitShortNameText(unit) : std::string();
        for (int i = 0; i < 3; ++i) DlgSetControlText(w, kId3DUnitX + i, name.c_str());
        DlgCenter(w);
        return 1;
    }
    if (View3DDlgCommon(w, e, r)) return 1;
    if (e->kind == kPwlEvControl && e->control.id == 1) {
        if (!Map3DDlgTake(w, r)) {
            View3DDlgRefused();
            return 1;
        }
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

TableRec* PrismChosenTable(PwlWindow* w, View3DCreateRecord* r) {
    MapWinRec* map = MapWinFromWindow(r->window);
    if (!map) return nullptr;
    const std::string chosen = DlgListChosenText(w, kIdPrismLayer);
    for (int i = 0; i < LayerListCount(&map->layers); ++i) {
        LayerRec* l = LayerListNth(&map->layers, i);
        char name[128] = {};
        LayerGetName(l, name, sizeof name);
        if (chosen == name && PrismLayerPasses(l)) return LayerGetSourceTable(l);
    }
    return nullptr;
}

void PrismFillValues(PwlWindow* w, View3DCreateRecord* r) {
    TableRec* tables[1] = {PrismChosenTable(w, r)};
    DlgFillColumnList(w, kIdPrismValue, tables, tables[0] ? 1 : 0, ColumnIsNumeric, kPickExpression);
    r->expression = DlgListChosenText(w, kIdPrismValue);
}

// The value list's last entry asks for an expression; any other entry is one.
void PrismValueChanged(PwlWindow* w, View3DCreateRecord* r) {
    PwlWindow* list = pwl_ctl_get(w, kIdPrismValue);
    if (!list) return;
    const int chosen = pwl_list_first_selected(list), last = pwl_list_count(list) - 1;
    const std::string none = LoadResString(kStrPickerNone);
    if (chosen >= 0 && chosen == last &&
        DlgListChosenText(w, kIdPrismValue) == LoadResString(kStrPickerExpression)) {
        char text[256] = {};
        if (r->expression != none && r->expression != LoadResString(kStrPickerExpression))
            StrCopyBounded(text, r->expression.c_str(), sizeof text);
        TableRec* tables[1] = {PrismChosenTable(w, r)};
        if (DlgRun3570(text, sizeof text, tables, tables[0] ? 1 : 0, 0) && text[0]) r->expression = text;
        if (!r->expression.empty()) DlgSelectListText(w, kIdPrismValue, r->expression.c_str());
        return;
    }
    r->expression = DlgListChosenText(w, kIdPrismValue);
    if (r->expression == none) r->expression.clear();
}

bool PrismDlgTake(PwlWindow* w, View3DCreateRecord* r) {
    if (r->expression.empty() || r->expression == LoadResString(kStrPickerExpression)) {
        ReportError(kSevError, kMsgNotAName);
        return false;
    }
    double roll = 0, elevation = 0;
    if (!View3DDlgCamera(w, &roll, &elevation)) return false;
    const std::string layer = DlgListChosenText(w, kIdPrismLayer);
    char text[2040] = {};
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
        DlgSetControlText(w, kId3DRoll, "45");
        DlgSetControlText(w, kId3DElevation, "55");
        std::vector<std::string> names;
        if (MapWinRec* map = MapWinFromWindow(r->window))
            for (int i = 0; i < LayerListCount(&map->layers); ++i) {
                LayerRec* l = LayerListNth(&map->layers, i);
                if (!PrismLayerPasses(l)) continue;
                char name[128] = {};
                LayerGetName(l, name, sizeof name);
                names.push_back(name);
            }
        DlgFillListFromNames(w, kIdPrismLayer, names);
        PrismFillValues(w, r);
        DlgCenter(w);
        return 1;
    }
    if (View3DDlgCommon(w, e, r)) return 1;
    if (e->kind != kPwlEvControl) return 1;
    if (e->control.id == kIdPrismLayer) {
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

void View3DDlgRun(View3DCreateRecord* r, int number, const PwlControlDef* defs, DlgCallback proc) {
    RunNumberedDialog(number, defs, kDlgEventMask, proc, reinterpret_cast<PwlAttrValue>(r));
    if (!r->done || r->statement.empty()) return;
    CursorBeginWait();
    RunStatementText(r->statement.c_str(), 1);
}

// The properties of a 3D window: what it changes, it changes at once.
struct View3DPropsRecord {
    View3DCreateRecord base;
    View3DRec* rec = nullptr;
};

std::uint32_t View3DRgbOf(const double* c) {
    auto byte = [](double v) { return static_cast<std::uint32_t>(std::clamp(v, 0.0, 1.0) * 255); };
    return (byte(c[0]) << 16) | (byte(c[1]) << 8) | byte(c[2]);
}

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
    if (!prism) {
        if (!DlgGetIntInRange(w, kId3DResX, &resX, 2, INT_MAX) ||
            !DlgGetIntInRange(w, kId3DResY, &resY, 2, INT_MAX))
            return false;
        for (int i = 0; i < 3; ++i)
            if (!DlgGetDoubleInRange(w, kId3DLightX + i, &light[i], -DBL_MAX, DBL_MAX)) return false;
    }
    const bool newExpression =
        prism && !p->base.expression.empty() && p->base.expression != rec->expressionText;
    if (newExpression) {
        // The height expression must read the prism table; the prisms keep their heights.
        ExprCode code = nullptr;
        std::uint8_t info = 0;
        TableRec* tables[1] = {rec->prismTable};
        const bool ok = CompileExpressionText(p->base.expression.c_str(), &code, &info) &&
                        BindExpressionNames(1, tables, &code);
        FreeExprCode(&code);
        if (!ok) return false;
    }
    double scale = 0;
    if (!DlgGetDoubleInRange(w, kId3DScale, &scale, 0, DBL_MAX)) return false;
    if (!prism) {
        api->op(rec->scene, kOv3DLightPosition, light);
        rec->resolutionX = resX;
        rec->resolutionY = resY;
    }
    if (newExpression) rec->expressionText = p->base.expression;
    rec->scale = scale;
    api->op(rec->scene, kOv3DScale, &rec->scale);
    double c[3] = {};
    View3DColourOf(p->base.lightColour, c);
    api->op(rec->scene, kOv3DLightColour, c);
    View3DColourOf(p->base.background, c);
    api->op(rec->scene, kOv3DBackgroundSet, c);
    View3DInvalidate(p->base.window, rec);
    return true;
}

std::int32_t View3DPropsProc(PwlWindow* w, PwlEvent* e) {
    auto* p = reinterpret_cast<View3DPropsRecord*>(pwl_win_get_data(w));
    if (!p) return 1;
    View3DRec* rec = p->rec;
    if (e->kind == kPwlEvCreate) {
        DlgSetDouble(w, kId3DScale, rec->scale);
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
            p->base.expression = rec->expressionText;
        }
        p->base.lightColour = View3DRgbOf(light + 3);
        p->base.background = View3DBackground(rec);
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

}  // namespace

void Map3DCreateDialog(PwlWindow* window) {
    if (!window) return;
    View3DCreateRecord r;
    r.window = window;
    auto s = [](MessageId id) { return std::string(LoadResString(id)); };
    const std::string title = s(kStrView3DCreateTitle), roll = s(kStrView3DCameraRoll),
                      elevation = s(kStrView3DCameraElevation), light = s(kStrView3DLightPosition),
                      resolution = s(kStrView3DResolution), scale = s(kStrView3DScale),
                      units = s(kStrView3DHeightUnits), colour = s(kStrView3DLightColour),
                      back = s(kStrView3DBackground), cancel = s(kStrCancel);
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
        DialogDef(kPwlCtlPushButton, 140, 40, 154, 90, "OK", 1, kPwlCtlDefault),
        DialogDef(kPwlCtlPushButton, 140, 96, 154, 146, cancel.c_str(), 2),
        DialogDef(kPwlCtlPushButton, 140, 152, 154, 202, "Help", kId3DHelp),
        PwlControlDef{},
    };
    View3DDlgRun(&r, kCreatePrismDialog, defs, PrismDlgProc);
}

void View3DPropertiesDialog(PwlWindow* window) {
    View3DRec* rec = window ? View3DFromWindow(window) : nullptr;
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
    std::vector<PwlControlDef> defs = {
        DialogDef(kPwlTypeModal, 40, 40, 180, 330, title.c_str(), 0),
        DialogDef(kPwlCtlText, 10, 8, 20, 120, scale.c_str(), 30),
        DialogDef(kPwlCtlEdit, 8, 124, 20, 180, "", kId3DScale),
    };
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
    defs.push_back(DialogDef(kPwlCtlPushButton, 120, 40, 134, 90, "OK", 1, kPwlCtlDefault));
    defs.push_back(DialogDef(kPwlCtlPushButton, 120, 96, 134, 146, cancel.c_str(), 2));
    defs.push_back(DialogDef(kPwlCtlPushButton, 120, 152, 134, 202, "Help", kId3DHelp));
    defs.push_back(PwlControlDef{});
    RunNumberedDialog(prism ? 7504 : 7501, defs.data(), kDlgEventMask, View3DPropsProc,
                      reinterpret_cast<PwlAttrValue>(&p));
}
