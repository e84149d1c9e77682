#pragma once
// The raster image style window (window kind 23): two adjustment values,
// translucency, a colour mode and a transparent colour picked from a preview
// of one raster table; applied to the table's display record on OK, put back
// on Cancel. What it changes of the picture goes to the raster engine
// through the table's open image.
#include <cstdint>
#include <string>

#include "core/types.h"
#include "raster/rasterrec.h"

struct PwlWindow;
struct PwlEvent;
struct TableRec;

constexpr int kImageStyleZoomMin = -5;
constexpr int kImageStyleZoomMax = 5;
constexpr int kImageStyleHelpTopic = 6430;
constexpr std::uint32_t kImageStyleSwatchGrey = 0xC0C0C0;

// Scroll codes of the adjustment bars (the window layer's scroll events
// count from 1: ImageStyleScrollCode).
enum ImageStyleScroll : int {
    kScrollLineUp = 0,
    kScrollLineDown = 1,
    kScrollPageUp = 2,
    kScrollPageDown = 3,
    kScrollThumb = 4,
    kScrollEnd = 8,
};

// The window's controls as the window shows them.
struct ImageStyleControls {
    std::string text14, text15, text23, text20;
    int bar12 = 0, bar13 = 0, bar22 = 0;  // positions, 0..100
    bool zoomInEnabled = true, zoomOutEnabled = true;
    bool check18 = false;
    bool radio8 = true, radio9 = false;
    std::uint32_t swatch = kImageStyleSwatchGrey;  // 0x00RRGGBB
    bool markerShown = false;
    bool previewDrawn = false;
};

using ImageStyleDone = void (*)(void* user, int apply);

struct ImageStyleState {
    TableRec* table = nullptr;
    RasterImageRec* image = nullptr;  // the table's open picture
    // Where the preview shows the picture, and the preview pixels a picture pixel takes.
    int previewLeft = 0, previewTop = 0, previewRight = 0, previewBottom = 0;
    double previewScale = 0;
    std::int32_t zoom = 0;
    ImageStyleDone done = nullptr;
    void* user = nullptr;
    RasterDisplayRec* display = nullptr;
    std::int32_t second = 50, first = 50;
    std::int16_t colourMode = 0;
    std::int16_t transparencyOn = 0;
    std::int16_t picking = 0;
    std::int16_t swatchRedraw = 0;
    std::int16_t colourPicked = 0;
    std::int32_t pickedColour = 0;  // 0x00RRGGBB
    bool colourChosen = false;      // the table knows a colour, or one was picked here
    std::int32_t translucency = 255;
    PwlWindow* owner = nullptr;

    // What the window started with (the picture keeps its own transparency
    // for Cancel): OK passes on what changed.
    std::int32_t startFirst = 50, startSecond = 50;
    std::int16_t startMode = 0;
    int pickX = 0, pickY = 0;
    bool closed = false;
    ImageStyleControls controls;
};

// A new state for a table, its open picture and its display record (the window frees it).
ImageStyleState* ImageStyleStateNew(TableRec* table, RasterImageRec* image, RasterDisplayRec* display,
                                    ImageStyleDone done, void* user, PwlWindow* owner);
// A scroll code of the window layer's scroll events (1 line up ... 5 and 6
// the thumb) as the bars take it.
int ImageStyleScrollCode(int layerCode);
// Creation, paint, a control, the mouse over the preview.
void ImageStyleCreate(ImageStyleState* state);
void ImageStylePaint(ImageStyleState* state);
void ImageStyleControl(PwlWindow* window, ImageStyleState** state, int control, int code = 0, int thumb = 0);
void ImageStyleMouse(ImageStyleState* state, bool press, int x, int y);
// A press while picking, with the colour (0x00RRGGBB) the engine found under the point.
void ImageStylePick(ImageStyleState* state, std::uint32_t colour, int x, int y);
// The values as the window shows them, into a display record (the maps show
// them while the window is open).
void ImageStyleCopyToDisplay(const ImageStyleState* state, RasterDisplayRec* display);

// A scroll event on a 0..100 value, shown as "%3d%%" in `text`; whether it changed.
bool PercentScrollStep(std::string* text, int code, int thumb, std::int32_t* value);
// Translucency 0..255 as the percentage shown, and back.
int TranslucencyPercent(std::int32_t translucency);
std::int32_t TranslucencyFromPercent(int percent);

// The handler of kind 23 (record: the window's ImageStyleState), and what
// frees the state of a window closed without its close event.
void ImageStyleWindowEventHandler(PwlWindow* window, PwlEvent* event, void* record);
void ImageStyleWindowRelease(PwlWindow* window);
// Installs (1) or removes (0) both for window kind 23.
void ImageStyleKindInstall(int on);
// Ends the window; with apply the changes go to the engine and the display
// record. Calls the completion callback and frees the state (*state null).
void ImageStyleWindowEnd(PwlWindow* window, int apply, ImageStyleState** state);
