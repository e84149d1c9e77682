#pragma once
// The custom-colour editor: a modeless window with a grid of the custom
// colours, 16 to a row, edited one at a time in the colour dialog and taken
// over on OK (and saved to the colour file when asked).
#include <cstdint>
#include <vector>

#include "core/types.h"
#include "pwlwin/src/pwl_window.h"

struct ColourGrid {
    PwlRect place{};  // the grid's rectangle in the window
    int total = 0;    // entries of the colour table: count + 15
    int count = 0;    // the colours that can be edited
    int cellWidth = 0, cellHeight = 0;
    int focus = 0;
    Flag16 save = 0;
    std::vector<std::uint32_t> colours;
};

// Lays the grid out in `place` for `count` colours.
void ColourGridLayout(ColourGrid* grid, const PwlRect& place, int count);
// The cell under a window point; -1 outside the grid or past the colours.
int ColourGridCellAt(const ColourGrid& grid, int v, int h);
PwlRect ColourGridCellRect(const ColourGrid& grid, int cell);
// Where an arrow key (301 up, 302 down, 303 right, 304 left) moves the focus.
int ColourGridMove(const ColourGrid& grid, int key);

// Opens the editor; 1 also when it is open already, 0 when it cannot be made.
Flag16 ColourEditorCommand();
PwlWindow* ColourEditorWindow();
ColourGrid* ColourEditorGrid();
std::int32_t ColourEditorEventHandler(PwlWindow* window, PwlEvent* event);
