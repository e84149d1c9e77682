// The display options of one layer of the Layer Control's working list: its
// override styles, zoom range and the display switches of vector layers. The
// dialog edits a copy; OK gives the copy's settings to the working layer, and
// the map changes only when the Layer Control's OK runs its statements.
#include "commands/layerdisplay.h"

#include <cstdio>
#include <string>

#include "commands/dlgvalues.h"
#include "commands/imgstyles.h"
#include "coordsys/units.h"
#include "core/boxes.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/path.h"
#include "core/strings.h"
#include "dialogs/dlgdef.h"
#include "dialogs/dlgrun.h"
#include "dialogs/styledlg.h"
#include "frame/help.h"
#include "mapwin/maplayer.h"
#include "mapwin/maprec.h"
#include "mapwin/mapsearch.h"
#include "mapwin/mapstatus.h"
#include "pwlwin/src/pwl_ctl.h"
#include "pwlwin/src/pwl_window.h"
#include "raster/rasterdisplay.h"
#include "raster/rasterrec.h"
#include "raster/rastertable.h"
#include "res/msgids.h"
#include "tables/seamless.h"
#include "tables/tablerec.h"

namespace {

constexpr int kDisplayDialog = 4490;
enum : int {
    kLdOverride = 7,
    kLdZoomLayering = 9,
    kLdZoomMinCaption = 10,
    kLdZoomMin = 11,
    kLdZoomMinUnit = 12,
    kLdZoomMaxCaption = 13,
    kLdZoomMax = 14,
    kLdZoomMaxUnit = 15,
    kLdArrows = 16,
    kLdNodes = 17,
    kLdCentroids = 18,
    kLdRegionStyle = 20,
    kLdLineStyle = 21,
    kLdSymbolStyle = 22,
    kLdFont = 23,
    kLdImage = 24,
    kLdHelp = 25,
};

struct DisplayRun {
    MapWinRec* map = nullptr;
    LayerRec* working = nullptr;
    MemHandle copyHandle = nullptr;
    LayerRec* copy = nullptr;
    int units = 0;                    // the map's distance units, the dialog's
    double zoomMin = 0, zoomMax = 0;  // as shown, in the dialog's units
    bool wasVisible = false;
    bool accepted = false;
    // The kinds of objects the table holds: points, lines, regions, texts.
    bool kinds[4] = {false, false, false, false};
    // The picture's own display settings while the image styles window
    // previews the copy's on it.
    RasterDisplayRec tableDisplay{};
    RasterPartRec* shown = nullptr;  // the picture the window works on
    bool previewing = false;
    // A web map layer's picture of the map, opened as a raster of its own for the window.
    RasterPartRec webPicture{};
};

// One edited copy at a time.
bool gDisplayOpen = false;

bool LdThematic(const LayerRec* l) {
    return l->theme || l->themeNumber;
}

bool LdCosmetic(const LayerRec* l) {
    return (l->flags & kLayerCosmetic) != 0;
}

// A raster image layer whose table has its picture open, or a web map layer.
RasterPartRec* LdImagePart(const LayerRec* l) {
    if (!(LayerIsRaster(l) || LayerIsWmsImage(l)) || !LayerTableStillOpen(l)) return nullptr;
    RasterPartRec* part = RasterPartOf(l->table);
    return part && (LayerIsWmsImage(l) || ImageOf(part)) ? part : nullptr;
}

// What the image styles window works on: a raster layer's own picture; for a
// web map layer, the picture the map last fetched for it, opened on its own.
RasterPartRec* LdWindowPicture(DisplayRun* r) {
    RasterPartRec* part = LdImagePart(r->copy);
    if (!part || !LayerIsWmsImage(r->copy)) return part;
    if (ImageOf(&r->webPicture)) return &r->webPicture;
    const LayerRec* mapLayer = r->copy->sourceLayer ? r->copy->sourceLayer : r->working;
    char file[kPathSize] = {};
    if (!RasterWmsImageFile(part, mapLayer, file, sizeof file) || !PathGivenAndExists(file)) {
        ReportError(kSevError, kMsgRasterNoPicture);
        return nullptr;
    }
    return RasterTableOpen(file, &r->webPicture) ? &r->webPicture : nullptr;
}

bool LdOffered(const DisplayRun& r, int id) {
    if (id == kLdImage) return LdImagePart(r.copy) != nullptr;
    if (LdCosmetic(r.copy) || LdThematic(r.copy) || LayerIsRaster(r.copy) || LayerIsGrid(r.copy))
        return false;
    switch (id) {
        case kLdRegionStyle:
            return r.kinds[2];
        case kLdLineStyle:
            return r.kinds[1];
        case kLdSymbolStyle:
            return r.kinds[0];
        case kLdFont:
            return r.kinds[3];
        default:
            return false;
    }
}

// The override box, the style buttons and the display switches from the copy.
void LdShowStyles(PwlWindow* d, const DisplayRun& r) {
    const bool override = r.copy->globalChosen != 0;
    DlgSetChecked(d, kLdOverride, override);
    for (int id : {kLdRegionStyle, kLdLineStyle, kLdSymbolStyle, kLdFont, kLdImage}) {
        const bool offered = LdOffered(r, id);
        DlgShowControl(d, id, offered ? 1 : 0);
        DlgEnableControl(d, id, offered && override);
    }
    if (!LdThematic(r.copy)) {
        DlgSetChecked(d, kLdArrows, r.copy->flags & kLayerArrows);
        DlgSetChecked(d, kLdNodes, r.copy->flags & kLayerNodes);
        DlgSetChecked(d, kLdCentroids, r.copy->flags & kLayerCentroids);
    }
}

// The zoom group: enabled while zoom layering is on, the limits shown as read back.
void LdShowZoom(PwlWindow* d, DisplayRun* r) {
    const bool on = (r->copy->flags & kLayerZoomLayering) != 0;
    DlgSetChecked(d, kLdZoomLayering, on);
    for (int id = kLdZoomMinCaption; id <= kLdZoomMaxUnit; ++id) DlgEnableControl(d, id, on);
    if (!on) {
        DlgSetItemText(d, kLdZoomMin, "");
        DlgSetItemText(d, kLdZoomMax, "");
        return;
    }
    DlgSetDouble(d, kLdZoomMin, r->zoomMin);
    DlgSetDouble(d, kLdZoomMax, r->zoomMax);
    DlgTextToDouble(DlgControlText(d, kLdZoomMin).c_str(), &r->zoomMin);
    DlgTextToDouble(DlgControlText(d, kLdZoomMax).c_str(), &r->zoomMax);
}

// A limit typed: zoom layering goes on and the limit is kept in the dialog's
// units, which become the layer's.
void LdTakeLimit(PwlWindow* d, DisplayRun* r, int id) {
    // The limits can be typed only while zoom layering is on.
    if (!DlgGetDoubleChanged(d, id, id == kLdZoomMin ? &r->zoomMin : &r->zoomMax)) return;
    r->copy->flags |= kLayerZoomLayering;
    r->copy->zoomUnits = static_cast<std::uint16_t>(r->units);
    r->copy->zoomMin = r->zoomMin;
    r->copy->zoomMax = r->zoomMax;
    DlgSetChecked(d, kLdZoomLayering, true);
    for (int c = kLdZoomMinCaption; c <= kLdZoomMaxUnit; ++c) DlgEnableControl(d, c, true);
}

// The copy's own display record, made from the settings the layer shows now
// (the map layer's, else the picture's) the first time it needs one.
bool LdEnsureDisplay(DisplayRun* r) {
    LayerRec* c = r->copy;
    if (c->rasterDisplay) return true;
    c->rasterDisplay = RasterDisplayAlloc();
    if (!c->rasterDisplay) return false;
    RasterDisplayDefaults(c->rasterDisplay, c->table);
    const LayerRec* shown = r->working->rasterDisplay ? r->working : c->sourceLayer;
    if (shown && shown->rasterDisplay) RasterDisplayCopyIn(c->rasterDisplay, shown->rasterDisplay);
    return true;
}

// The image styles window over the picture, showing the copy's settings on
// it: the picture's own are kept and come back when the window ends.
void LdOpenImageStyles(DisplayRun* r) {
    // One image styles window at a time: one open already is brought forward.
    if (PwlWindow* open = RasterStylesWindowGet()) {
        pwl_win_set_front(open);
        return;
    }
    RasterPartRec* part = LdWindowPicture(r);
    if (!part || !LdEnsureDisplay(r)) return;
    r->shown = part;
    r->tableDisplay = part->display;
    RasterDisplayCopyOut(r->copy->rasterDisplay, &part->display);
    r->previewing = true;
    RasterStylesShow(r->copy->table);
    const std::string title = MessageFill(LoadResString(kStrImageStylesTitle), {part->path});
    if (!RasterStylesWindowOpen(r->copy->table, part, title.c_str(), LayerDisplayRasterCallback, r, 0) &&
        r->previewing)
        LayerDisplayRasterCallback(0, r);
}

// The image styles window does not outlive the dialog: what it shows is let go.
void LdEndImageStyles(DisplayRun* r) {
    if (r->previewing) RasterStylesWindowCancel();
    if (ImageOf(&r->webPicture)) RasterTableClose(&r->webPicture);
}

void LdRunStyleButton(DisplayRun* r, int id) {
    LayerRec* c = r->copy;
    switch (id) {
        case kLdRegionStyle: {
            StyleDlgRec s;
            StyleDlgRecInit(&s);
            s.borderPen = c->globalBorderPen;
            s.brush = c->globalBrush;
            if (StyleDlgRegion(&s)) {
                c->globalBorderPen = s.borderPen;
                c->globalBrush = s.brush;
            }
            break;
        }
        case kLdLineStyle: {
            PenStyle pen = c->globalLinePen;
            if (StyleDlgPen(&pen)) c->globalLinePen = pen;
            break;
        }
        case kLdSymbolStyle: {
            SymbolStyle symbol = c->globalSymbol;
            if (StyleDlgSymbol(&symbol)) c->globalSymbol = symbol;
            break;
        }
        case kLdFont: {
            FontStyle font = c->globalFont;
            std::uint32_t changed = 0;
            if (FontStyleDialog(&font, &changed)) c->globalFont = font;
            break;
        }
        default:
            break;
    }
}

}  // namespace

void LayerDisplayRasterCallback(Flag16 accepted, void* data) {
    auto* r = static_cast<DisplayRun*>(data);
    if (!r || !r->previewing) return;
    r->previewing = false;
    // A raster table closed meanwhile took its picture along.
    RasterPartRec* part = r->shown == &r->webPicture || LdImagePart(r->copy) ? r->shown : nullptr;
    r->shown = nullptr;
    if (!part) return;
    if (accepted && r->copy->rasterDisplay) RasterDisplayCopyIn(r->copy->rasterDisplay, &part->display);
    part->display = r->tableDisplay;
    RasterStylesShow(r->copy->table);
}

namespace {

std::int32_t LayerDisplayDialogProc(PwlWindow* d, PwlEvent* e) {
    auto* r = reinterpret_cast<DisplayRun*>(pwl_win_get_data(d));
    if (!r) return 1;
    if (e->kind == kPwlEvCreate) {
        DlgCenter(d);
        const std::string unit = UnitLongName(r->units) ? UnitLongName(r->units) : "";
        DlgSetItemText(d, kLdZoomMinUnit, unit.c_str());
        DlgSetItemText(d, kLdZoomMaxUnit, unit.c_str());
        const bool cosmetic = LdCosmetic(r->copy);
        for (int id : {kLdZoomLayering, kLdOverride, kLdArrows, kLdNodes, kLdCentroids})
            DlgEnableControl(d, id, !cosmetic);
        if (LdThematic(r->copy) || LayerIsRaster(r->copy) || LayerIsGrid(r->copy)) {
            for (int id : {kLdArrows, kLdNodes, kLdCentroids}) DlgEnableControl(d, id, false);
            DlgEnableControl(d, kLdOverride, LayerIsRaster(r->copy) != 0);
        }
        LdShowStyles(d, *r);
        LdShowZoom(d, r);
    } else if (e->kind == kPwlEvClose) {
        LdEndImageStyles(r);
        pwl_win_destroy(d);
    } else if (e->kind == kPwlEvControl) {
        LayerRec* c = r->copy;
        const int id = e->control.id;
        switch (id) {
            case kLdOverride:
                if (c->globalChosen) {
                    c->globalChosen = 0;
                    c->displayMode = r->wasVisible ? kLayerDisplayGraphic : kLayerDisplayOff;
                } else {
                    c->globalChosen = 1;
                    c->displayMode = kLayerDisplayGlobal;
                    if (LdImagePart(c)) LdEnsureDisplay(r);
                }
                LdShowStyles(d, *r);
                break;
            case kLdZoomLayering:
                c->flags ^= kLayerZoomLayering;
                if (c->flags & kLayerZoomLayering) {
                    c->zoomUnits = static_cast<std::uint16_t>(r->units);
                    c->zoomMin = r->zoomMin;
                    c->zoomMax = r->zoomMax;
                }
                LdShowZoom(d, r);
                break;
            case kLdZoomMin:
            case kLdZoomMax:
                // Taken when the focus leaves the limit, or with OK.
                if (e->control.a && !e->control.b) LdTakeLimit(d, r, id);
                break;
            case kLdArrows:
                c->flags ^= kLayerArrows;
                LdShowStyles(d, *r);
                break;
            case kLdNodes:
                c->flags ^= kLayerNodes;
                LdShowStyles(d, *r);
                break;
            case kLdCentroids:
                c->flags ^= kLayerCentroids;
                LdShowStyles(d, *r);
                break;
            case kLdRegionStyle:
            case kLdLineStyle:
            case kLdSymbolStyle:
            case kLdFont:
                LdRunStyleButton(r, id);
                break;
            case kLdImage:
                LdOpenImageStyles(r);
                break;
            case kLdHelp:
                ShowHelpTopic(1, DlgCurrentId());
                break;
            case 1:
                if (c->flags & kLayerZoomLayering) {
                    LdTakeLimit(d, r, kLdZoomMin);
                    LdTakeLimit(d, r, kLdZoomMax);
                    if (r->zoomMin > r->zoomMax) {
                        ShowWarningBox(LoadResString(kStrLayerDisplayZoomOrder));
                        return 1;
                    }
                }
                LdEndImageStyles(r);
                r->accepted = true;
                pwl_win_destroy(d);
                break;
            case 2:
                LdEndImageStyles(r);
                pwl_win_destroy(d);
                break;
            default:
                break;
        }
    }
    return 1;
}

}  // namespace

Flag16 LayerDisplayDialogRun(MapWinRec* map, LayerRec* working) {
    if (!map || !working || gDisplayOpen) return 0;
    DisplayRun r;
    r.map = map;
    r.working = working;
    if (!LayerNewCopy(working, &r.copyHandle, &r.copy) || !r.copy) return 0;
    gDisplayOpen = true;
    r.units = map->content->distanceUnits.unit;
    r.wasVisible = working->displayMode != kLayerDisplayOff;
    const std::uint16_t from = r.copy->zoomUnits ? r.copy->zoomUnits : static_cast<std::uint16_t>(r.units);
    UnitsConvert(&r.zoomMin, r.units, r.copy->zoomMin, from);
    UnitsConvert(&r.zoomMax, r.units, r.copy->zoomMax, from);
    if (r.copy->table) {
        // A seamless layer draws its sheets' objects, not the boundaries of its index.
        SeamlessIndexModeScope sheets(r.copy->table, 0);
        if (const BaseTableRec* base = BaseTableOf(r.copy->table)) {
            r.kinds[0] = base->mapPart.counterA > 0;
            r.kinds[1] = base->mapPart.counterB > 0;
            r.kinds[2] = base->mapPart.counterC > 0;
            r.kinds[3] = base->mapPart.counterD > 0;
        }
    }
    char name[32] = {};
    LayerGetName(working, name, sizeof name);
    char title[128];
    std::snprintf(title, sizeof title, LoadResString(kStrLayerDisplayTitle), name);
    const std::string override = LoadResString(kStrLayerDisplayOverride),
                      zoom = LoadResString(kStrLayerDisplayZoom), min = LoadResString(kStrLayerDisplayMin),
                      max = LoadResString(kStrLayerDisplayMax),
                      arrows = LoadResString(kStrLayerDisplayArrows),
                      nodes = LoadResString(kStrLayerDisplayNodes),
                      centroids = LoadResString(kStrLayerDisplayCentroids),
                      region = LoadResString(kStrLayerDisplayRegion),
                      line = LoadResString(kStrLayerDisplayLine),
                      symbol = LoadResString(kStrLayerDisplaySymbol),
                      font = LoadResString(kStrLayerDisplayFont),
                      image = LoadResString(kStrLayerDisplayImage), cancel = LoadResString(kStrCancel);
    const PwlControlDef defs[] = {
        DialogDef(kPwlTypeModal, 50, 50, 218, 330, title, 0),
        DialogDef(kPwlCtlCheckBox, 8, 8, 20, 200, override.c_str(), kLdOverride),
        DialogDef(kPwlCtlPushButton, 24, 8, 38, 70, region.c_str(), kLdRegionStyle),
        DialogDef(kPwlCtlPushButton, 24, 74, 38, 136, line.c_str(), kLdLineStyle),
        DialogDef(kPwlCtlPushButton, 24, 140, 38, 202, symbol.c_str(), kLdSymbolStyle),
        DialogDef(kPwlCtlPushButton, 24, 206, 38, 268, font.c_str(), kLdFont),
        // Raster and web map layers only, where the style buttons are not offered.
        DialogDef(kPwlCtlPushButton, 24, 8, 38, 70, image.c_str(), kLdImage),
        DialogDef(kPwlCtlCheckBox, 46, 8, 58, 200, zoom.c_str(), kLdZoomLayering),
        DialogDef(kPwlCtlText, 64, 20, 74, 80, min.c_str(), kLdZoomMinCaption),
        DialogDef(kPwlCtlEdit, 62, 84, 74, 160, "", kLdZoomMin),
        DialogDef(kPwlCtlText, 64, 164, 74, 268, "", kLdZoomMinUnit),
        DialogDef(kPwlCtlText, 80, 20, 90, 80, max.c_str(), kLdZoomMaxCaption),
        DialogDef(kPwlCtlEdit, 78, 84, 90, 160, "", kLdZoomMax),
        DialogDef(kPwlCtlText, 80, 164, 90, 268, "", kLdZoomMaxUnit),
        DialogDef(kPwlCtlCheckBox, 98, 8, 110, 200, arrows.c_str(), kLdArrows),
        DialogDef(kPwlCtlCheckBox, 112, 8, 124, 200, nodes.c_str(), kLdNodes),
        DialogDef(kPwlCtlCheckBox, 126, 8, 138, 200, centroids.c_str(), kLdCentroids),
        DialogDef(kPwlCtlPushButton, 146, 60, 160, 110, "OK", 1, kPwlCtlDefault),
        DialogDef(kPwlCtlPushButton, 146, 116, 160, 166, cancel.c_str(), 2),
        DialogDef(kPwlCtlPushButton, 146, 172, 160, 222, "Help", kLdHelp),
        PwlControlDef{},
    };
    RunNumberedDialog(kDisplayDialog, defs, kDlgEventMask, LayerDisplayDialogProc,
                      reinterpret_cast<PwlAttrValue>(&r));
    LdEndImageStyles(&r);
    if (r.accepted) {
        LayerCopySettings(working, r.copy);
        // The image settings, which the copy of the settings leaves with the layer that has them.
        if (r.copy->rasterDisplay) {
            if (!working->rasterDisplay) working->rasterDisplay = RasterDisplayAlloc();
            if (working->rasterDisplay) RasterDisplayCopyIn(working->rasterDisplay, r.copy->rasterDisplay);
        }
    }
    LayerFree(&r.copyHandle, r.copy);
    gDisplayOpen = false;
    return r.accepted ? 1 : 0;
}
