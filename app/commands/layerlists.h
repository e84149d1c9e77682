#pragma once
// Lists of the layers of a map in dialogs: one entry per layer that passes
// a filter, and the chosen entry back to its layer.
#include <cstddef>

#include "core/types.h"

struct PwlWindow;
struct LayerRec;
struct LayerList;

using LayerFilter = Flag16 (*)(const LayerRec* layer);

// A thematic layer as lists describe it: the kind of theme alone (a grid, or
// without expressions), else the table, the kind and the expressions, as
// "Zones (Ranges V)", cut to the buffer with its closing parenthesis kept.
Flag16 ThmLayerDescribe(const LayerRec* layer, char* buffer, std::size_t size, int withExpressions);
// The layers' names (a thematic layer by its description), then the extra
// entries of `options`.
void DlgFillNamedList(PwlWindow* dialog, int id, const LayerList* layers, LayerFilter filter, int options);
// The layer whose entry is the control's text; null when none.
LayerRec* DlgGetListItemByName(PwlWindow* dialog, int id, const LayerList* layers);
// Layers whose table can be edited (or holds edits) and that can take a theme.
Flag16 LayerFilterEditableThemable(const LayerRec* layer);
