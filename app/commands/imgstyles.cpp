// The image styles window of a raster table (Table > Raster > Adjust Image
// Styles): brightness, contrast, translucency, grey scale and the transparent
// colour of the picture, picked from its preview, shown on the maps at once
// while they change; OK keeps them in the table's definition, Cancel puts the
// saved ones back.
#include "commands/imgstyles.h"

#include <algorithm>
#include <string>
#include <vector>

#include "commands/dlgvalues.h"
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

// The window's values and what it does with them are the image style
// window's (mapwin/rasterstyle.h); this is its dialog on the screen.
struct ImageStylesRun {
    TableRec* table;
    RasterPartRec* part;
    StylesDone done = nullptr;
    void* data = nullptr;
    bool modal = false;
    PwlWindow* dialog = nullptr;
    ImageStyleState* state = nullptr;
};

// The whole picture fitted into the preview, drawn with the settings as they
// stand (the transparent colour shows the grey beneath), and the swatch of
// the transparent colour as the engine shows it.
void ShowPreview(PwlWindow* d, ImageStylesRun* run) {
    const RasterDisplayRec& r = run->part->display;
    auto* image = static_cast<RasterImageRec*>(run->part->image);
    ImageStyleState* s = run->state;
    if (pwl_ctl_get(d, kIsSwatch))
        PicCtlPut(d, kIsSwatch, StyleSampleColorRect(d, kIsSwatch, s->controls.swatch));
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
    s->previewLeft = dx;
    s->previewTop = dy;
    s->previewRight = dx + dw;
    s->previewBottom = dy + dh;
    s->previewScale = scale;
}

void ShowStyles(PwlWindow* d, const ImageStyleState* s) {
    const ImageStyleControls& c = s->controls;
    const struct {
        int bar, text, value;
    } sliders[] = {{kIsBrightness, kIsBrightnessText, c.bar12},
                   {kIsContrast, kIsContrastText, c.bar13},
                   {kIsTranslucency, kIsTranslucencyText, c.bar22}};
    for (const auto& b : sliders) {
        if (PwlWindow* bar = pwl_ctl_get(d, b.bar)) pwl_scroll_set_pos(bar, 2, b.value);
        DlgSetItemText(d, b.text, (std::to_string(b.value) + "%").c_str());
    }
    DlgSetChecked(d, kIsGrey, c.radio9);
    DlgSetChecked(d, kIsTransparent, c.check18);
    DlgSetItemText(d, kIsPrompt, c.text20.c_str());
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

// The style window's end (OK, Cancel, Esc): its values are in the display
// record or not, and the dialog goes.
void StylesStateDone(void* user, int apply) {
    auto* run = static_cast<ImageStylesRun*>(user);
    run->state = nullptr;
    StylesWindowEnd(run->dialog, run, apply != 0);
}

// The dialog's controls as the style window numbers them.
int StyleControlOf(const ImageStylesRun* run, int id) {
    switch (id) {
        case kIsOk:
            return 4;
        case kIsCancel:
            return 5;
        case kIsBrightness:
            return 12;
        case kIsContrast:
            return 13;
        case kIsTranslucency:
            return 22;
        case kIsGrey:
            return run->state->colourMode == 1 ? 8 : 9;
        case kIsTransparent:
            // Without a colour yet, the box asks for one from the preview.
            return run->state->colourChosen || run->state->transparencyOn ? 18 : 19;
        case kIsPick:
            return 19;
        default:
            return 0;
    }
}

std::int32_t ImageStylesProc(PwlWindow* d, PwlEvent* e) {
    auto* run = reinterpret_cast<ImageStylesRun*>(pwl_win_get_data(d));
    if (!run || !run->state) return 1;
    switch (e->kind) {
        case kPwlEvCreate:
            run->dialog = d;
            for (int id : {kIsBrightness, kIsContrast, kIsTranslucency})
                if (PwlWindow* bar = pwl_ctl_get(d, id)) pwl_scroll_set_range(bar, 2, 0, 100);
            ImageStyleCreate(run->state);
            ImageStylePaint(run->state);
            ShowStyles(d, run->state);
            ShowPreview(d, run);
            return 1;
        case kPwlEvClose: {
            ImageStyleState* state = run->state;
            ImageStyleControl(nullptr, &state, 5);
            return 1;
        }
        case kPwlEvDestroy:
            // Gone without OK or Cancel (the program ends, its tables may be gone
            // already): only what the window holds is let go.
            pwl_win_set_data(d, 0);
            if (gStylesWindow == d) gStylesWindow = nullptr;
            delete run->state;
            delete run;
            return 1;
        case kPwlEvControl:
            break;
        default:
            return 1;
    }
    const int id = e->control.id;
    ImageStyleState* state = run->state;
    if (id == kIsPreview) {
        std::int32_t x = 0, y = 0;
        if (PicCtlLastPress(d, kIsPreview, &x, &y)) ImageStyleMouse(state, true, x, y);
    } else if (const int control = StyleControlOf(run, id)) {
        ImageStyleControl(nullptr, &state, control, ImageStyleScrollCode(e->control.a), e->control.b);
        // OK and Cancel have ended the window and the run.
        if (!state) return 1;
    } else {
        return 1;
    }
    // The maps show the values while the window is open.
    ImageStyleCopyToDisplay(state, &run->part->display);
    ShowStyles(d, state);
    ShowPreview(d, run);
    RasterStylesShow(run->table);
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
    auto* run = new ImageStylesRun{table, part};
    run->done = done;
    run->data = data;
    run->modal = modal != 0;
    // The window's end is the run's: the dialog enables the document windows itself.
    run->state = ImageStyleStateNew(table, image, &part->display, StylesStateDone, run, nullptr);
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
            delete run->state;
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
    if (auto* run = reinterpret_cast<ImageStylesRun*>(pwl_win_get_data(gStylesWindow)); run && run->state) {
        ImageStyleState* state = run->state;
        ImageStyleControl(nullptr, &state, 5);
    }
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
