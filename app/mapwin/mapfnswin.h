#pragma once
// The window side of the window and map functions: window ids, kinds and the
// handlers, without the map's geometry types (the window layer's headers
// name their points and rectangles differently).
#include <cstdint>

#include "core/types.h"
#include "kestrel_lib/builtins.h"

struct PwlWindow;
struct MapContent;
struct MapWinRec;
struct ValueCell;

// A registered window by its language id, or null.
PwlWindow* MapFnsRegistered(std::int32_t id);
int MapFnsKindOf(PwlWindow* window);
// The window's id as the language writes it (0 for none).
std::int32_t MapFnsIdOf(PwlWindow* window);

// Inches to the current paper units.
double MapFnsInchesToPaper(double inches);
// A distance in `unit` to the current distance units (kept as it is below
// syntax version 300 when `versioned`).
double MapFnsToCurrentDistance(double value, int unit, bool versioned);

// What WindowInfo asks of a map window: its first layer's table name, and
// its autoscroll (0) and smart pan (1) settings.
const char* MapFnsFirstTableName(const MapContent* map);
bool MapFnsViewSetting(const MapWinRec* rec, int which);

Flag16 BiWindowFns(ValueCell** top, const BuiltinFunctionRec* row);
Flag16 BiButtonPadInfo(ValueCell** top, const BuiltinFunctionRec* row);
Flag16 BiWindowCounts(ValueCell** top, const BuiltinFunctionRec* row);
Flag16 BiMapperInfo(ValueCell** top, const BuiltinFunctionRec* row);
Flag16 BiLayerInfo(ValueCell** top, const BuiltinFunctionRec* row);
Flag16 BiLabelFind(ValueCell** top, const BuiltinFunctionRec* row);
Flag16 BiLabelFindByID(ValueCell** top, const BuiltinFunctionRec* row);
Flag16 BiLabelInfo(ValueCell** top, const BuiltinFunctionRec* row);
Flag16 BiMap3DInfo(ValueCell** top, const BuiltinFunctionRec* row);
Flag16 BiSearchFns(ValueCell** top, const BuiltinFunctionRec* row);
Flag16 BiSearchInfo(ValueCell** top, const BuiltinFunctionRec* row);
Flag16 BiMapCreateText(ValueCell** top, const BuiltinFunctionRec* row);
// Forgets the label cursors' "mapped only" marks.
void MapFnsLabelsForget();
