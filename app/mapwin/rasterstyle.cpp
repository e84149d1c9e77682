// The raster image style window: the values being edited, the preview and
// its swatch, and applying or discarding the changes at the end.
#include "mapwin/rasterstyle.h"

#include <cstdio>

#include "core/messages.h"
#include "dialogs/drawbusy_dlg.h"
#include "frame/dispatch.h"
#include "frame/help.h"
#include "frame/winreg.h"
#include "frame/winwrap.h"
#include "pwlwin/src/pwl_window.h"
#include "raster/rasterbind.h"
#include "res/msgids.h"

namespace {

// The number is right-aligned to at least three places so that values of different length line up:
// 7 gives "  7%", 100 gives "100%". The buffer holds even the longest int.
std::string PercentText(int value) {
    char text[16];
    std::snprintf(text, sizeof text, "%3d%%", value);
    return text;
}

// The picked colour as the engine shows it with the colour mode and the
// two adjustment values; as it is when the engine cannot tell.
std::uint32_t AdjustedColour(const ImageStyleState* s) {
    // The top byte is taken first, so 0x102030 splits into 0x10, 0x20 and 0x30. Note the order in
    // the call below: the contrast (second) goes before the brightness (first).
    const auto c = static_cast<std::uint32_t>(s->pickedColour);
    const RgbBytes rgb{static_cast<std::uint8_t>(c >> 16), static_cast<std::uint8_t>(c >> 8),
                       static_cast<std::uint8_t>(c)};
    std::uint32_t out = 0;
    if (!s->image || !RasterAdjustColour(s->image, rgb, s->colourMode, s->second, s->first, &out)) return c;
    return out & 0xFFFFFF;
}

// Zooming in is possible below the upper limit and zooming out above the lower one, so at a limit
// just one of the two is left enabled.
void ShowZoomLimits(ImageStyleState* s) {
    s->controls.zoomInEnabled = s->zoom < kImageStyleZoomMax;
    s->controls.zoomOutEnabled = s->zoom > kImageStyleZoomMin;
}

// Shared end of every edit that alters what is shown. The redraw flag must be set before the
// paint, which recomputes the swatch only when it finds the flag set.
void Changed(ImageStyleState* s) {
    s->swatchRedraw = 1;
    s->controls.check18 = s->transparencyOn != 0;
    ImageStylePaint(s);
}

}  // namespace

// Turns opacity into a percentage the other way round: 255 gives 0 and 0 gives 100. The fraction
// is dropped, so 200 gives 55 / 2.55 = 21.57, shown as 21.
int TranslucencyPercent(std::int32_t translucency) {
    return static_cast<int>((255 - translucency) / 2.55);
}

// Dropping the fraction here can only lower the result by less than one step, so a percentage
// survives the way there and back: 50 gives 127.5, kept as 127, and 128 / 2.55 = 50.2 reads as 50
// again.
std::int32_t TranslucencyFromPercent(int percent) {
    return static_cast<std::int32_t>(255 - percent * 2.55);
}

// Applies one scroll action, holds the value to 0..100 and tells whether it moved. A page down
// from 95 gives 105, held to 100, and reports a change; a second one reports none. The text is
// rewritten either way, and may be null.
bool PercentScrollStep(std::string* text, int code, int thumb, std::int32_t* value) {
    std::int32_t v = *value;
    switch (code) {
        case kScrollLineUp:
            v -= 1;
            break;
        case kScrollLineDown:
            v += 1;
            break;
        case kScrollPageUp:
            v -= 10;
            break;
        case kScrollPageDown:
            v += 10;
            break;
        case kScrollThumb:
            v = thumb;
            break;
        default:
            break;
    }
    if (v < 0) v = 0;
    if (v > 100) v = 100;
    // Compared after the clamping and before the store, so pushing against an end counts as no
    // change.
    bool changed = v != *value;
    *value = v;
    if (text) *text = PercentText(v);
    return changed;
}

// Codes 1 to 4 shift down to 0 to 3, both thumb codes become one, and everything else, 0 included,
// becomes the end code.
int ImageStyleScrollCode(int layerCode) {
    switch (layerCode) {
        case 1:
        case 2:
        case 3:
        case 4:
            return layerCode - 1;
        case 5:
        case 6:
            return kScrollThumb;
        default:
            return kScrollEnd;
    }
}

// The state made here is freed by ImageStyleWindowEnd. Without a display record the edited values
// keep their initial ones.
ImageStyleState* ImageStyleStateNew(TableRec* table, RasterImageRec* image, RasterDisplayRec* display,
                                    ImageStyleDone done, void* user, PwlWindow* owner) {
    auto* s = new ImageStyleState;
    s->table = table;
    s->image = image;
    s->display = display;
    s->done = done;
    s->user = user;
    s->owner = owner;
    if (display) {
        s->first = display->brightness;
        s->second = display->contrast;
        s->colourMode = display->greyScale ? 1 : 0;
        s->transparencyOn = display->transparent;
        s->pickedColour = static_cast<std::int32_t>(display->transparentColour & 0xFFFFFF);
        // A colour counts as chosen when transparency is on or the record already knows one. This
        // decides later whether the colour is written back.
        s->colourChosen = display->transparent || display->colourKnown;
        s->colourPicked = s->colourChosen ? 1 : 0;
        s->translucency = display->alpha;
    }
    return s;
}

// Saves the engine's transparency for a cancel and notes the starting values, which
// ImageStyleWindowEnd compares to see what must be sent again.
void ImageStyleCreate(ImageStyleState* s) {
    if (s->image) RasterSaveTransparency(s->image);
    s->startFirst = s->first;
    s->startSecond = s->second;
    s->startMode = s->colourMode;
    ImageStyleControls& c = s->controls;
    c.bar12 = s->first;
    c.bar13 = s->second;
    c.text14 = PercentText(s->first);
    c.text15 = PercentText(s->second);
    int percent = TranslucencyPercent(s->translucency);
    c.bar22 = percent;
    c.text23 = PercentText(percent);
    c.radio8 = s->colourMode == 0;
    c.radio9 = s->colourMode == 1;
    c.check18 = s->transparencyOn != 0;
    s->picking = 0;
    s->swatchRedraw = 1;
    if (!s->colourPicked) {
        s->pickedColour = 0;
        s->colourPicked = 1;
    }
    ShowZoomLimits(s);
}

void ImageStylePaint(ImageStyleState* s) {
    if (s->image) RasterSetTransparencyMode(s->image, s->transparencyOn);
    s->controls.previewDrawn = true;
    // The flag is cleared once served, so a plain repaint keeps the swatch already worked out.
    if (s->swatchRedraw) {
        if (s->transparencyOn && s->colourPicked) {
            s->controls.swatch = AdjustedColour(s);
        } else {
            s->controls.swatch = kImageStyleSwatchGrey;
        }
        s->swatchRedraw = 0;
    }
    s->controls.markerShown = s->transparencyOn && s->colourPicked;
}

// Takes a colour only while picking is armed by control 19, and disarms it again, so each pick
// needs a new request. Picking also switches transparency on.
void ImageStylePick(ImageStyleState* s, std::uint32_t colour, int x, int y) {
    if (!s->picking) return;
    s->pickedColour = static_cast<std::int32_t>(colour);
    s->colourPicked = 1;
    s->colourChosen = true;
    s->pickX = x;
    s->pickY = y;
    s->transparencyOn = 1;
    s->picking = 0;
    s->controls.text20.clear();
    if (s->image) RasterSetTransparency(s->image, 1, colour & 0xFFFFFF);
    Changed(s);
}

// Only a press inside the preview counts; its right and bottom edges lie outside. The scale test
// also keeps the divisions below from dividing by zero.
void ImageStyleMouse(ImageStyleState* s, bool press, int x, int y) {
    if (!s->picking || !press || !s->image || s->previewScale <= 0 || x < s->previewLeft ||
        x >= s->previewRight || y < s->previewTop || y >= s->previewBottom)
        return;
    // The picture's pixel under the point, as the preview shows it.
    const auto px = static_cast<std::int32_t>((x - s->previewLeft) / s->previewScale);
    // Window distance over scale, fraction dropped: at scale 2, a point 5 below the top is picture
    // row 2. The test that follows drops points beyond the picture's own size.
    const auto py = static_cast<std::int32_t>((y - s->previewTop) / s->previewScale);
    std::uint32_t colour = 0;
    if (px < 0 || py < 0 || px >= s->image->width || py >= s->image->height ||
        !RasterGetPixelColor(s->image, px, py, &colour))
        return;
    ImageStylePick(s, colour & 0xFFFFFF, x, y);
}

// The colour is written only if one was really chosen; otherwise the record keeps its old colour,
// while the other settings are copied regardless.
void ImageStyleCopyToDisplay(const ImageStyleState* s, RasterDisplayRec* d) {
    if (!s || !d) return;
    d->brightness = s->first;
    d->contrast = s->second;
    d->greyScale = s->colourMode;
    d->transparent = s->transparencyOn;
    if (s->colourChosen) {
        d->transparentColour = static_cast<std::uint32_t>(s->pickedColour);
        d->colourKnown = 1;
    }
    d->alpha = s->translucency;
}

// Cases that end with break go on to Changed and repaint; those that return skip it. Controls 4
// and 5 must return, because ending the window deletes the state.
void ImageStyleControl(PwlWindow* window, ImageStyleState** state, int control, int code, int thumb) {
    ImageStyleState* s = *state;
    if (!s) return;
    ImageStyleControls& c = s->controls;
    switch (control) {
        case 4:
            ImageStyleWindowEnd(window, 1, state);
            return;
        case 5:
            if (s->image) RasterRestoreTransparency(s->image);
            ImageStyleWindowEnd(window, 0, state);
            return;
        case 6:
            if (s->zoom < kImageStyleZoomMax) ++s->zoom;
            ShowZoomLimits(s);
            break;
        case 7:
            if (s->zoom > kImageStyleZoomMin) --s->zoom;
            ShowZoomLimits(s);
            break;
        case 8:
        case 9:
            s->colourMode = control == 8 ? 0 : 1;
            c.radio8 = s->colourMode == 0;
            c.radio9 = s->colourMode == 1;
            if (s->image) RasterSetOptionValue(s->image, s->colourMode == 1 ? 0 : 1);
            break;
        case 12:
        case 13: {
            std::int32_t* value = control == 12 ? &s->first : &s->second;
            // A scroll that moves nothing leaves here, sparing the engine call and the repaint.
            if (!PercentScrollStep(control == 12 ? &c.text14 : &c.text15, code, thumb, value)) return;
            (control == 12 ? c.bar12 : c.bar13) = *value;
            if (s->image)
                RasterSetOptionPair(s->image, static_cast<std::int16_t>(s->first),
                                    static_cast<std::int16_t>(s->second));
            break;
        }
        case 18:
            s->transparencyOn = s->transparencyOn ? 0 : 1;
            break;
        case 19:
            // Only arms the pick and shows the prompt; nothing is repainted until ImageStylePick
            // takes a colour and clears the prompt.
            s->picking = 1;
            c.text20 = LoadResString(kStrPickTransparent);
            return;
        case 22: {
            // The bar works in percent while the state keeps 0..255. Returning on no change
            // matters: 200 shows as 21, and converting 21 back would give 201.
            std::int32_t percent = TranslucencyPercent(s->translucency);
            if (!PercentScrollStep(&c.text23, code, thumb, &percent)) return;
            c.bar22 = percent;
            s->translucency = TranslucencyFromPercent(percent);
            break;
        }
        case 24:
            ShowHelpTopic(0, kImageStyleHelpTopic);
            return;
        default:
            return;
    }
    Changed(s);
}

// Ends the editing: enables the other windows, closes this one if given, applies the values when
// asked, then frees the state and nulls the caller's pointer. A null window means that it is
// closing already.
void ImageStyleWindowEnd(PwlWindow* window, int apply, ImageStyleState** state) {
    ImageStyleState* s = *state;
    if (!s) return;
    if (s->owner) {
        WinEnable(s->owner, 1);
    } else {
        WinCursor cursor;
        for (PwlWindow* w = NextDocumentWindow(1, &cursor); w; w = NextDocumentWindow(0, &cursor))
            if (w != window) WinEnable(w, 1);
    }
    s->closed = true;
    if (window) {
        // The window no longer owns the state: closing it must not free it again.
        if (WindowRec* record = WinGetRecord(window)) record->kindData = nullptr;
        CloseDocumentWindow(window);
    }
    if (apply) {
        const auto first = static_cast<std::int16_t>(s->first), second = static_cast<std::int16_t>(s->second);
        // A changed mode sends the mode and then both values; with the mode unchanged, the values
        // are sent only if one of them differs from the start.
        if (s->image && s->colourMode != s->startMode) {
            RasterSetOptionValue(s->image, s->colourMode == 1 ? 0 : 1);
            RasterSetOptionPair(s->image, first, second);
        } else if (s->image && (s->first != s->startFirst || s->second != s->startSecond)) {
            RasterSetOptionPair(s->image, first, second);
        }
        ImageStyleCopyToDisplay(s, s->display);
    }
    // The callback and its argument are copied out because the state is gone before the call. It
    // runs last, when the display record already holds any applied values.
    ImageStyleDone done = s->done;
    void* user = s->user;
    delete s;
    *state = nullptr;
    if (done) done(user, apply);
}

void ImageStyleWindowEventHandler(PwlWindow* window, PwlEvent* event, void* record) {
    // A local pointer: ending the window nulls this copy, while the window record's own pointer is
    // cleared separately.
    auto* state = static_cast<ImageStyleState*>(record);
    if (!state || !event) return;
    // Keys move between the controls first (arrows within the colour-mode
    // group); Esc becomes Cancel.
    if ((event->kind == kPwlEvChar || event->kind == kEvCommand) &&
        DlgKeyNavigate(window, event, kImageStyleHelpTopic, 5, 1))
        return;
    switch (event->kind) {
        case kPwlEvCreate:
            ImageStyleCreate(state);
            break;
        case kPwlEvUpdate:
            ImageStylePaint(state);
            break;
        case kPwlEvMouseDown:
        case kPwlEvMouseMove:
            // Moves arrive with press false and so pick nothing.
            ImageStyleMouse(state, event->kind == kPwlEvMouseDown, event->mouse.h, event->mouse.v);
            break;
        case kPwlEvControl:
            ImageStyleControl(window, &state, event->control.id, ImageStyleScrollCode(event->control.a),
                              event->control.b);
            break;
        case kEvCommand:
            ImageStyleControl(window, &state, EventCommand(event));
            break;
        case kPwlEvClose:
            // The window is closing already: end the state without closing it again.
            if (WindowRec* rec = WinGetRecord(window)) rec->kindData = nullptr;
            if (state->image) RasterRestoreTransparency(state->image);
            ImageStyleWindowEnd(nullptr, 0, &state);
            break;
        default:
            break;
    }
}

// Frees a state still attached to the window, as a cancel. The endings above clear kindData first,
// so after them this returns at once and nothing is freed twice.
void ImageStyleWindowRelease(PwlWindow* window) {
    WindowRec* record = WinGetRecord(window);
    if (!record || !record->kindData) return;
    auto* state = static_cast<ImageStyleState*>(record->kindData);
    record->kindData = nullptr;
    if (state->image) RasterRestoreTransparency(state->image);
    ImageStyleWindowEnd(nullptr, 0, &state);
}
