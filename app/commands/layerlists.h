#pragma once
// Lists of the layers of a map in dialogs: one entry per layer that passes
// a filter, and the chosen entry back to its layer.
#include "core/types.h"

struct PwlWindow;
struct LayerRec;
struct LayerList;

using LayerFilter = Flag16 (*)(const LayerRec* layer);

// The layers' names (a thematic layer named with its theme number), then the
// extra entries of `options`.
void DlgFillNamedList(PwlWindow* dialog, int id, const LayerList* layers, LayerFilter filter, int options);
// The layer whose entry is the control's text; null when none.
LayerRec* DlgGetListItemByName(PwlWindow* dialog, int id, const LayerList* layers);
// Layers whose table can be edited (or holds edits) and that can take a theme.
Flag16 LayerFilterEditableThemable(const LayerRec* layer);
