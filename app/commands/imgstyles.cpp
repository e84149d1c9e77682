// The image styles window of a raster table (Table > Raster > Adjust Image
// Styles): brightness, contrast, translucency, grey scale and the transparent
// colour of the picture, picked from its preview, shown on the maps at once
// while they change; OK keeps them in the table's definition, Cancel puts the
// saved ones back.
#include "commands/imgstyles.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "commands/dlgvalues.h"
#include "commands/gridlookdlg.h"
#include "commands/pickers.h"
#include "commands/rasterwin.h"
#include "core/errors.h"
#include "core/messages.h"
#include "dialogs/dlgdef.h"
#include "dialogs/dlgrun.h"
#include "dialogs/piccontrol.h"
#include "dialogs/stylesample.h"
#include "frame/winreg.h"
#include "frame/winwrap.h"
#include "mapwin/rasterlayer.h"
#include "mapwin/rasterstyle.h"
#include "pwlwin/src/pwl_ctl.h"
#include "pwlwin/src/pwl_window.h"
#include "raster/rasterbind.h"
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
    kIsTransparent = 18,
    kIsPick = 19,
    kIsPrompt = 20,
    kIsPreview = 25,
    kIsSwatch = 26,
};
constexpr int kIsPreviewTop = 122, kIsPreviewLeft = 8, kIsPreviewBottom = 222, kIsPreviewRight = 282;
constexpr std::uint32_t kIsNoColour = 0xC0C0C0;

using StylesDone = void (*)(Flag16 accepted, void* data);

struct ImageStylesRun {
    TableRec* table;
    RasterPartRec* part;
    StylesDone done = nullptr;
    void* data = nullptr;
    bool modal = false;
    bool accepted = false;
    bool picking = false;
    // Where the preview shows the picture: its rectangle in the preview
    // control and the pixels a picture pixel takes there.
    PwlRect shown{};
    double scale = 0;
};

// The whole picture fitted into the preview, drawn with the settings as they
// stand (the transparent colour shows the grey beneath), and the swatch of
// the transparent colour.
void ShowPreview(PwlWindow* d, ImageStylesRun* run) {
    const RasterDisplayRec& r = run->part->display;
    auto* image = static_cast<RasterImageRec*>(run->part->image);
    if (pwl_ctl_get(d, kIsSwatch))
        PicCtlPut(d, kIsSwatch,
                  StyleSampleColorRect(d, kIsSwatch,
                                       r.transparent && r.colourKnown ? r.transparentColour : kIsNoColour));
    PwlWindow* control = pwl_ctl_get(d, kIsPreview);
    if (!control || !image || image->width <= 0 || image->height <= 0) return;
    PwlRect area{};
    pwl_win_get_client_rect(control, &area);
    const int w = area.right - area.left, h = area.bottom - area.top;
    if (w < 4 || h < 4) return;
    PwlWindow* surface = StylePictureBegin(w, h);
    if (!surface) return;
    const PwlRect all{0, 0, static_cast<std::int16_t>(h), static_cast<std::int16_t>(w)};
    StyleSampleFillRect(surface, &all, kIsNoColour);
    const double scale =
        std::min(static_cast<double>(w) / image->width, static_cast<double>(h) / image->height);
    const int dw = std::max(1, static_cast<int>(image->width * scale)),
              dh = std::max(1, static_cast<int>(image->height * scale));
    const int dx = (w - dw) / 2, dy = (h - dh) / 2;
    const OvPixelRect source{0, 0, static_cast<double>(image->width), static_cast<double>(image->height)};
    const OvIntRect dest{dx, dy, dx + dw, dy + dh};
    RasterSetTransparency(image, r.transparent && r.colourKnown ? 1 : 0, r.transparentColour);
    RasterDrawImage(image, &source, surface, nullptr, &dest, 0, ColourRgbSwap(r.transparentColour),
                    r.greyScale, r.contrast, r.brightness, r.alpha);
    PicCtlPut(d, kIsPreview, StylePictureEnd(surface));
    PicCtlReportPresses(d, kIsPreview, 1);
    run->shown = PwlRect{static_cast<std::int16_t>(dy), static_cast<std::int16_t>(dx),
                         static_cast<std::int16_t>(dy + dh), static_cast<std::int16_t>(dx + dw)};
    run->scale = scale;
}

// A press on the preview while picking: the picture's colour there becomes
// the transparent colour, and transparency goes on.
bool PickAt(PwlWindow* d, ImageStylesRun* run, int h, int v) {
    const PwlRect& a = run->shown;
    auto* image = static_cast<RasterImageRec*>(run->part->image);
    if (!run->picking || !image || run->scale <= 0 || h < a.left || h >= a.right || v < a.top ||
        v >= a.bottom)
        return false;
    const auto x = std::clamp(static_cast<std::int32_t>((h - a.left) / run->scale), 0, image->width - 1);
    const auto y = std::clamp(static_cast<std::int32_t>((v - a.top) / run->scale), 0, image->height - 1);
    std::uint32_t colour = 0;
    if (!RasterGetPixelColor(image, x, y, &colour)) return false;
    RasterDisplayRec& r = run->part->display;
    r.transparentColour = colour & 0xFFFFFF;
    r.colourKnown = 1;
    r.transparent = 1;
    run->picking = false;
    DlgSetItemText(d, kIsPrompt, "");
    return true;
}

// The translucency shown, a percentage, as the image style window's own reckoning has it.
int Translucency(const RasterDisplayRec& d) {
    return std::clamp(TranslucencyPercent(d.alpha), 0, 100);
}

void ShowStyles(PwlWindow* d, const RasterDisplayRec& r) {
    const struct {
        int bar, text, value;
    } sliders[] = {{kIsBrightness, kIsBrightnessText, std::clamp<int>(r.brightness, 0, 100)},
                   {kIsContrast, kIsContrastText, std::clamp<int>(r.contrast, 0, 100)},
                   {kIsTranslucency, kIsTranslucencyText, Translucency(r)}};
    for (const auto& s : sliders) {
        if (PwlWindow* bar = pwl_ctl_get(d, s.bar)) pwl_scroll_set_pos(bar, 2, s.value);
        DlgSetItemText(d, s.text, (std::to_string(s.value) + "%").c_str());
    }
    DlgSetChecked(d, kIsGrey, r.greyScale != 0);
    DlgSetChecked(d, kIsTransparent, r.transparent != 0);
}

PwlWindow* gStylesWindow = nullptr;

// The window goes, the document windows a modal one disabled come back, and
// the completion handler hears the outcome.
void StylesWindowEnd(PwlWindow* d, ImageStylesRun* run, bool accepted) {
    pwl_win_set_data(d, 0);
    if (gStylesWindow == d) gStylesWindow = nullptr;
    if (run->modal) {
        WinCursor cursor;
        for (PwlWindow* w = NextDocumentWindow(1, &cursor); w; w = NextDocumentWindow(0, &cursor))
            WinEnable(w, 1);
    }
    const StylesDone done = run->done;
    void* data = run->data;
    delete run;
    pwl_win_destroy(d);
    if (done) done(accepted ? 1 : 0, data);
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
            ShowPreview(d, run);
            return 1;
        case kPwlEvClose:
            StylesWindowEnd(d, run, false);
            return 1;
        case kPwlEvDestroy:
            // Gone without OK or Cancel (the program ends, its tables may be gone
            // already): only what the window holds is let go.
            pwl_win_set_data(d, 0);
            if (gStylesWindow == d) gStylesWindow = nullptr;
            delete run;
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
            r.alpha = TranslucencyFromPercent(t);
            changed = true;
        }
    } else if (id == kIsGrey) {
        r.greyScale = r.greyScale ? 0 : 1;
        changed = true;
    } else if (id == kIsPreview) {
        std::int32_t x = 0, y = 0;
        changed = PicCtlLastPress(d, kIsPreview, &x, &y) && PickAt(d, run, x, y);
    } else if (id == kIsTransparent) {
        // Without a colour yet, the box asks for one from the preview.
        if (r.colourKnown || r.transparent) {
            r.transparent = r.transparent ? 0 : 1;
            changed = true;
        } else {
            run->picking = true;
            DlgSetItemText(d, kIsPrompt, LoadResString(kStrPickTransparent));
            ShowStyles(d, r);
        }
    } else if (id == kIsPick) {
        run->picking = true;
        DlgSetItemText(d, kIsPrompt, LoadResString(kStrPickTransparent));
    } else if (id == kIsOk || id == kIsCancel) {
        StylesWindowEnd(d, run, id == kIsOk);
        return 1;
    }
    if (changed) {
        ShowStyles(d, r);
        ShowPreview(d, run);
        RasterStylesShow(run->table);
    }
    return 1;
}

}  // namespace

Flag16 RasterStylesWindowOpen(TableRec* table, RasterPartRec* part, const char* title,
                              void (*done)(Flag16, void*), void* data, int modal) {
    if (gStylesWindow && pwl_win_is_valid(gStylesWindow)) {
        pwl_win_set_front(gStylesWindow);
        return 1;
    }
    auto* image = part ? static_cast<RasterImageRec*>(part->image) : nullptr;
    if (!image) {
        ReportError(kSevError, kMsgRasterNoPicture);
        return 0;
    }
    // The picture shows its transparency as the part keeps it.
    const RasterDisplayRec& r = part->display;
    RasterSetTransparency(image, r.transparent && r.colourKnown ? 1 : 0, r.transparentColour);
    RasterGetImageInfo(image);
    auto* run = new ImageStylesRun{nullptr, part};
    run->table = table;
    run->done = done;
    run->data = data;
    run->modal = modal != 0;
    auto text = [](MessageId id) { return std::string(LoadResString(id)); };
    const std::string brightness = text(kStrPictureBrightness), contrast = text(kStrPictureContrast),
                      translucency = text(kStrPictureTranslucency), grey = text(kStrPictureGrey),
                      transparent = text(kStrImageStylesTransparent), pick = text(kStrImageStylesPick),
                      swatch = text(kStrImageStylesSwatch), cancel = text(kStrCancel);
    const PwlControlDef defs[] = {
        DialogDef(kPwlTypeModeless, 40, 40, 270, 330, title ? title : "", 0),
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
        DialogDef(kPwlCtlCheckBox, 92, 8, 102, 120, transparent.c_str(), kIsTransparent),
        DialogDef(kPwlCtlPushButton, 90, 124, 104, 190, pick.c_str(), kIsPick),
        DialogDef(kPwlCtlText, 92, 200, 102, 240, swatch.c_str(), 0),
        DialogDef(kPwlCtlBitmapView, 90, 242, 104, 282, "", kIsSwatch),
        DialogDef(kPwlCtlText, 108, 8, 118, 282, "", kIsPrompt),
        DialogDef(kPwlCtlBitmapView, kIsPreviewTop, kIsPreviewLeft, kIsPreviewBottom, kIsPreviewRight, "",
                  kIsPreview),
        PwlControlDef{},
    };
    PwlWindow* w = RunNumberedDialog(kImageStyleHelpTopic, defs, kDlgEventMask, ImageStylesProc,
                                     reinterpret_cast<PwlAttrValue>(run));
    if (!w || !pwl_win_is_valid(w)) {
        // Ended already (or never made): the run is gone with its window, or was never handed over.
        if (!w) {
            delete run;
            if (done) done(0, data);
            return 0;
        }
        return 1;
    }
    gStylesWindow = w;
    // A modal window keeps the document windows from the user's input while it is open.
    if (modal) {
        WinCursor cursor;
        for (PwlWindow* d = NextDocumentWindow(1, &cursor); d; d = NextDocumentWindow(0, &cursor))
            if (d != w) WinEnable(d, 0);
    }
    pwl_win_set_front(w);
    return 1;
}

PwlWindow* RasterStylesWindowGet() {
    return gStylesWindow && pwl_win_is_valid(gStylesWindow) ? gStylesWindow : nullptr;
}

void RasterStylesWindowCancel() {
    if (!gStylesWindow || !pwl_win_is_valid(gStylesWindow)) return;
    if (auto* run = reinterpret_cast<ImageStylesRun*>(pwl_win_get_data(gStylesWindow)))
        StylesWindowEnd(gStylesWindow, run, false);
}

Flag16 RasterCmd414() {
    // Plain pictures only: a grid's colours are its inflections.
    RasterPartRec* part = nullptr;
    TableRec* table = RasterChooseTable(TblIsImageRaster, &part);
    if (!table) return 0;
    part->savedDisplay = part->display;
    const std::string title = MessageFill(LoadResString(kStrImageStylesTitle), {part->path});
    // When the window closes the maps show what it kept, and OK keeps it in the definition.
    return RasterStylesWindowOpen(
        table, part, title.c_str(),
        [](Flag16 accepted, void* t) { RasterStylesDone(accepted, static_cast<TableRec*>(t)); }, table, 1);
}
