#pragma once
// The label options dialog of one layer of the Layer Control's working list.
#include "core/types.h"

struct LayerRec;
struct MapWinRec;
struct PwlWindow;

// Edits the working layer's label settings; 1 when confirmed. A layer with a theme has none.
Flag16 LabelOptionsDialogRun(MapWinRec* map, LayerRec* working);

// The nine label positions as both label dialogs offer them, in control
// order: the position clause's own words, and where each button stands in
// the 3 by 3 grid (row, column).
inline constexpr const char* kLabelPositionWords[9] = {"Center", "Above Left", "Above", "Above Right", "Left",
                                                       "Right",  "Below Left", "Below", "Below Right"};
inline constexpr int kLabelPositionCell[9][2] = {{1, 1}, {0, 0}, {0, 1}, {0, 2}, {1, 0},
                                                 {1, 2}, {2, 0}, {2, 1}, {2, 2}};

// The nine position pictures on the picture controls firstId .. firstId + 8:
// a toggle button each, showing the anchor as a dot and the label's lines
// where that position puts them; the picture of `pressed` shows pressed.
void LabelPositionPictures(PwlWindow* dialog, int firstId, int pressed);
// Shows the picture of `pressed` pressed and the other eight released.
void LabelPositionPress(PwlWindow* dialog, int firstId, int pressed);
