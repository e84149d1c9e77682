#pragma once
// Map > Create 3D Map and Map > Create Prism Map: dialogs over the front map
// window that build the Create Map3D or Create PrismMap statement and run it,
// so that the action shows in the statement window and can be replayed.
#include <cstdint>
#include <string>

struct PwlWindow;

// What a create dialog works on: its answer and the statement it built.
struct View3DCreateRecord {
    std::int16_t done = 0;
    std::string statement;
    PwlWindow* window = nullptr;  // the source map window
    std::uint32_t lightColour = 0xFFFFFF, background = 0xFFFFFF;
    int unitItems = 0;  // unit entries before the "(None)" entry
    std::string expression;
};

void Map3DCreateDialog(PwlWindow* window);
void PrismMapCreateDialog(PwlWindow* window);
// The 3D window's Properties: scale, light and colours (a 3D map's
// resolution, a prism map's height expression), changed at once on OK.
void View3DDialogRun(PwlWindow* window);
// The 3D window's View: a preview of the camera, turned, moved and zoomed by
// the dialog's buttons, given to the window on Apply or OK.
void View3DViewDialogRun(PwlWindow* window);
