#pragma once
// The dialogs of cartographic legends: creating a legend or adding frames in
// three steps, the legend window's properties, its layout, and one frame's
// texts, fonts and border. Each writes one statement of only what changed.
#include <cstdint>
#include <string>
#include <vector>

#include "core/types.h"
#include "mapwin/cartleg.h"

struct PwlWindow;
struct LayerRec;

// What the create dialog asks for.
struct CartLegendCreateFrame {
    std::int32_t layer = 0;  // 0-based in the map
    bool ownTitle = false, ownSubtitle = false;
    std::string title, subtitle;
    bool items = false;  // column and label were set
    std::string column, label;
};
struct CartLegendCreateRequest {
    bool add = false;
    std::int32_t window = 0;  // the map (create) or the legend (add)
    std::string legendTitle;
    bool scrollBars = true;
    std::int32_t orientation = kCartPortrait;
    std::int32_t styleSize = 0;
    CartDefaultFrame defaults;
    bool border = false;
    std::vector<CartLegendCreateFrame> frames;
};
std::string CartLegendCreateStatementText(const CartLegendCreateRequest& request);
Flag16 CartLegendCreateStatement(const CartLegendCreateRequest& request);
// From a map window: a new legend; from a legend window: frames for the layers it lacks.
void CartLegendCreateDialog(PwlWindow* window);

// The window properties: title, scroll bars, autoscroll, smart pan.
struct CartWinPropsData {
    std::int32_t window = 0;
    std::string title;
    bool scrollBars = true, autoscroll = false, smartPan = false;
};
std::string CartWinPropsWrite(const CartWinPropsData& initial, const CartWinPropsData& edited);
void CartLegendPropsDialog(PwlWindow* window);

// The layout: refresh, orientation, align, style size.
struct CartLayoutData {
    bool refresh = true;
    bool orientationGiven = true;
    std::int32_t orientation = kCartPortrait;
    bool align = true;
    bool styleSizeGiven = false;
    bool large = false;
};
std::string CartLayoutDlgWrite(const CartLayoutData& data, std::int32_t window);
void CartLegendLayoutDialog(PwlWindow* window);

// One frame: its texts and fonts, border and entry labels.
struct CartStyleEntryData {
    std::string label;
    bool changed = false;
};
struct CartStyleDlgData {
    std::int32_t window = 0, frame = 0;  // frame: 1-based
    std::string title, subtitle;
    FontStyle titleFont{}, subtitleFont{}, entryFont{};
    bool border = false;
    PenStyle borderPen{0, 1, 0, 0};
    std::vector<CartStyleEntryData> entries;
};
std::string CartStyleDlgWriteAlter(const CartStyleDlgData& initial, const CartStyleDlgData& edited);
void CartLegendStyleDialog(PwlWindow* window, LayerRec* frame);

// A title placeholder typed literally is kept so by the statement's expansion.
std::string LegendTextEscapeTitle(const std::string& text);
std::string LegendTextEscapeAll(const std::string& text);

// Legend > Properties: the frame's style, or the window's properties without a frame.
void CartLegendPropertiesCmd(PwlWindow* window);
