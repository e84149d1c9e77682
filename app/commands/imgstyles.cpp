// The image styles window of a raster table (Table > Raster > Adjust Image
// Styles): brightness, contrast, translucency and grey scale of the picture,
// shown on the maps at once while they change; OK keeps them in the table's
// definition, Cancel puts the saved ones back.
#include "commands/imgstyles.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "commands/dlgvalues.h"
#include "commands/gridlookdlg.h"
#include "commands/pickers.h"
#include "core/errors.h"
#include "core/messages.h"
#include "dialogs/dlgdef.h"
#include "dialogs/dlgrun.h"
#include "pwlwin/src/pwl_ctl.h"
#include "pwlwin/src/pwl_window.h"
#include "raster/rasterrec.h"
#include "raster/rastertable.h"
#include "res/msgids.h"
#include "tables/predicates.h"
#include "tables/tablerec.h"

namespace {

enum : int {
    kIsOk = 1,
    kIsCancel = 2,
    kIsBrightness = 5,
    kIsContrast = 6,
    kIsTranslucency = 7,
    kIsGrey = 8,
    kIsBrightnessText = 9,
    kIsContrastText = 10,
    kIsTranslucencyText = 11,
};

struct ImageStylesRun {
    TableRec* table;
    RasterPartRec* part;
    bool accepted = false;
};

int Translucency(const RasterDisplayRec& d) {
    return std::clamp(static_cast<int>(std::lround((255 - d.alpha) / 2.55)), 0, 100);
}

void ShowStyles(PwlWindow* d, const RasterDisplayRec& r) {
    const struct {
        int bar, text, value;
    } sliders[] = {{kIsBrightness, kIsBrightnessText, std::clamp<int>(r.brightness, 0, 100)},
                   {kIsContrast, kIsContrastText, std::clamp<int>(r.contrast, 0, 100)},
                   {kIsTranslucency, kIsTranslucencyText, Translucency(r)}};
    for (const auto& s : sliders) {
        if (PwlWindow* bar = pwl_ctl_get(d, s.bar)) pwl_scroll_set_pos(bar, 2, s.value);
        DlgSetControlText(d, s.text, (std::to_string(s.value) + "%").c_str());
    }
    DlgSetChecked(d, kIsGrey, r.greyScale != 0);
}

std::int32_t ImageStylesProc(PwlWindow* d, PwlEvent* e) {
    auto* run = reinterpret_cast<ImageStylesRun*>(pwl_win_get_data(d));
    if (!run) return 1;
    RasterDisplayRec& r = run->part->display;
    switch (e->kind) {
        case kPwlEvCreate:
            for (int id : {kIsBrightness, kIsContrast, kIsTranslucency})
                if (PwlWindow* bar = pwl_ctl_get(d, id)) pwl_scroll_set_range(bar, 2, 0, 100);
            ShowStyles(d, r);
            return 1;
        case kPwlEvClose:
            pwl_win_destroy(d);
            return 1;
        case kPwlEvControl:
            break;
        default:
            return 1;
    }
    const int id = e->control.id;
    bool changed = false;
    if (id == kIsBrightness || id == kIsContrast) {
        std::int32_t& field = id == kIsBrightness ? r.brightness : r.contrast;
        const std::int32_t v =
            SliderStep(e->control.a, e->control.b, std::clamp<std::int32_t>(field, 0, 100));
        changed = v != field;
        field = v;
    } else if (id == kIsTranslucency) {
        const std::int32_t t = SliderStep(e->control.a, e->control.b, Translucency(r));
        if (t != Translucency(r)) {
            r.alpha = static_cast<std::int32_t>(255 - 2.55 * t);
            changed = true;
        }
    } else if (id == kIsGrey) {
        r.greyScale = r.greyScale ? 0 : 1;
        changed = true;
    } else if (id == kIsOk) {
        run->accepted = true;
        pwl_win_destroy(d);
        return 1;
    } else if (id == kIsCancel) {
        pwl_win_destroy(d);
        return 1;
    }
    if (changed) {
        ShowStyles(d, r);
        RasterStylesShow(run->table);
    }
    return 1;
}

}  // namespace

Flag16 RasterCmd414() {
    std::vector<std::string> names;
    // Plain pictures only: a grid's colours are its inflections.
    if (!DlgChooseTable(6410, TblIsImageRaster, &names, 0) || names.empty()) return 0;
    TableRec* table = nullptr;
    if (!FindTableByName(names.front().c_str(), nullptr, &table) || !table) return 0;
    RasterPartRec* part = RasterPartOf(table);
    if (!part || !part->image) {
        ReportError(kSevError, kMsgRasterNoPicture);
        return 0;
    }
    part->savedDisplay = part->display;
    ImageStylesRun run{table, part};
    auto text = [](MessageId id) { return std::string(LoadResString(id)); };
    const std::string title = MessageFill(LoadResString(kStrImageStylesTitle), {part->path}),
                      brightness = text(kStrPictureBrightness), contrast = text(kStrPictureContrast),
                      translucency = text(kStrPictureTranslucency), grey = text(kStrPictureGrey),
                      cancel = text(kStrCancel);
    const PwlControlDef defs[] = {
        DialogDef(kPwlTypeModal, 40, 40, 130, 330, title.c_str(), 0),
        DialogDef(kPwlCtlText, 10, 8, 20, 80, brightness.c_str(), 0),
        DialogDef(kPwlCtlHScroll, 10, 82, 20, 230, "", kIsBrightness),
        DialogDef(kPwlCtlText, 10, 236, 20, 280, "", kIsBrightnessText),
        DialogDef(kPwlCtlText, 26, 8, 36, 80, contrast.c_str(), 0),
        DialogDef(kPwlCtlHScroll, 26, 82, 36, 230, "", kIsContrast),
        DialogDef(kPwlCtlText, 26, 236, 36, 280, "", kIsContrastText),
        DialogDef(kPwlCtlText, 42, 8, 52, 80, translucency.c_str(), 0),
        DialogDef(kPwlCtlHScroll, 42, 82, 52, 230, "", kIsTranslucency),
        DialogDef(kPwlCtlText, 42, 236, 52, 280, "", kIsTranslucencyText),
        DialogDef(kPwlCtlCheckBox, 58, 8, 68, 120, grey.c_str(), kIsGrey),
        DialogDef(kPwlCtlPushButton, 70, 150, 84, 210, "OK", kIsOk, kPwlCtlDefault),
        DialogDef(kPwlCtlPushButton, 70, 216, 84, 276, cancel.c_str(), kIsCancel),
        PwlControlDef{},
    };
    RunNumberedDialog(6430, defs, kDlgEventMask, ImageStylesProc, reinterpret_cast<PwlAttrValue>(&run));
    RasterStylesDone(run.accepted ? 1 : 0, table);
    return run.accepted ? 1 : 0;
}
