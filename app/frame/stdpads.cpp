// The standard pads the frame starts with, docked at the top: the main pad
// (selection tools, zoom, pan, info, label, ruler and hotlink), the drawing
// pad and the tools pad. Their pictures are the program's button strips.
#include "frame/stdpads.h"

#include <cstring>
#include <iterator>

#include "core/strings.h"
#include "frame/pads.h"

namespace {

// Builds three docked pads from constant tables. Each table row is a StdButton, which Make turns
// into a ButtonRec inside a PadDefinition and hands to the pad code under a name and id.
// ButtonPadsCreateStandard runs Make once per table, so a button is added or moved by editing its
// table alone.
struct StdButton {
    std::int16_t kind;
    std::int16_t command;
    std::int32_t icon;
    // The separator is two characters, a backslash and the letter n, because the tables write it
    // with a doubled backslash; it is not a line break.
    const char* help;  // the status text, "\n" and the tooltip
};

constexpr std::int16_t kPush = 1;
constexpr std::int16_t kTool = kPadButtonTool;

// Icon numbers index the strips drawn by res/buttons/make_buttons.py.
constexpr StdButton kMain[] = {
    {kTool, 1701, 0, "Select objects\\nSelect"},
    {kTool, 1722, 1, "Select the objects inside a rectangle\\nMarquee Select"},
    {kTool, 1703, 2, "Select the objects inside a circle\\nRadius Select"},
    {kTool, 1733, 3, "Select the objects inside a polygon\\nPolygon Select"},
    {kTool, 1704, 4, "Select the objects inside a region\\nBoundary Select"},
    {kPush, 304, 5, "Unselect all\\nUnselect All"},
    {kPush, 311, 6, "Invert the selection\\nInvert Selection"},
    {kTool, 1705, 7, "Zoom in\\nZoom In"},
    {kTool, 1706, 8, "Zoom out\\nZoom Out"},
    {kTool, 1702, 10, "Move the view\\nGrabber"},
    {kTool, 1707, 11, "Show the values of an object\\nInfo"},
    {kTool, 1708, 12, "Label an object\\nLabel"},
    {kTool, 1710, 13, "Measure distances\\nRuler"},
    {kTool, 1736, 15, "Follow a hotlink\\nHotlink"},
};

constexpr StdButton kDrawing[] = {
    {kTool, 1711, 16, "Draw a symbol\\nSymbol"},
    {kTool, 1712, 17, "Draw a line\\nLine"},
    {kTool, 1713, 18, "Draw a polyline\\nPolyline"},
    {kTool, 1716, 19, "Draw an arc\\nArc"},
    {kTool, 1714, 20, "Draw a polygon\\nPolygon"},
    {kTool, 1715, 21, "Draw an ellipse\\nEllipse"},
    {kTool, 1717, 22, "Draw a rectangle\\nRectangle"},
    {kTool, 1718, 23, "Draw a rounded rectangle\\nRounded Rectangle"},
    {kTool, 1709, 24, "Type a text\\nText"},
    {kTool, 1719, 25, "Draw a layout frame\\nFrame"},
    {kTool, 1723, 27, "Add a node\\nAdd Node"},
};

// Icons are picked by number, not by position: these two neighbours use 47 and 14.
constexpr StdButton kTools[] = {
    {kTool, 1737, 47, "Rotate the selected objects\\nRotate"},
    {kTool, 1734, 14, "Drag the window to another program\\nDrag Window"},
};

template <std::size_t N>
void Make(const char* name, int id, const StdButton (&buttons)[N], std::int16_t col) {
    PadDefinition def;
    def.shown = 1;
    def.fixed = 1;
    // N is deduced from the table, so the width follows its length: 14 for kMain, 11 for kDrawing,
    // 2 for kTools.
    def.width = static_cast<std::int16_t>(N);
    def.dockRow = 0;
    def.dockCol = col;
    for (const StdButton& s : buttons) {
        ButtonRec b;
        b.kind = s.kind;
        b.command = s.command;
        b.icon = s.icon;
        // Only tool buttons request an id, one each; a push button such as command 304 keeps the
        // default of ButtonRec.
        if (s.kind == kTool) b.tool = static_cast<std::int16_t>(ButtonPadNewId());
        // The copy is bounded by the size of the help field, so a longer text would lose its end,
        // where the tooltip stands.
        StrCopyBounded(b.help, s.help, sizeof b.help);
        def.buttons.push_back(b);
    }
    ButtonPadCreateFromDef(name, id, &def);
}

}  // namespace

void ButtonPadsCreateStandard() {
    // All three pads share dock row 0, so the last argument, the dock column, must differ between
    // them.
    Make("Main", 1, kMain, 0);
    Make("Drawing", 2, kDrawing, 1);
    Make("Tools", 3, kTools, 2);
}
