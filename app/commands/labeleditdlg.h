#pragma once
// The edit dialog of one placed label: its font, position, label line,
// angle, offset and text, applied to that label alone.
#include "core/types.h"

struct PwlWindow;
struct LayerRec;
struct TableRec;
struct MapObject;

// Runs the dialog over a copy of the label; 1 when the label was changed.
Flag16 LabelEditDialogRun(PwlWindow* window, LayerRec* layer, TableRec* table, const MapObject* label);
// Fills (1) or empties (0) the map tools' way to the dialog.
void LabelEditInstall(int on);
