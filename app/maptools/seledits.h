#pragma once
// Edits of the selection by clicks and commands: a click on a node of the
// reshaped object, the smoothing of the selected polylines, and the style of
// the selected objects changed by the attributes a style picker changed.
#include <cstdint>

#include "core/types.h"
#include "geometry/mapobject.h"

struct PwlWindow;
struct LayerRec;
struct TableRec;
struct ObjRef;

// Edit codes of the style and smoothing changes.
enum : int {
    kEditCodeStyleLine = 16,
    kEditCodeStyleFill = 17,
    kEditCodeStyleFont = 18,
    kEditCodeStyleSymbol = 19,
    kEditCodeSmoothOn = 21,
    kEditCodeSmoothOff = 22
};

// A click on a node in reshape mode: it becomes the node range, or with
// extend the range grows from its anchor to it (the shorter way round a ring
// unless longWay).
Flag16 SelectionClickNode(PwlWindow* window, const ObjRef* ref, const MapObject* object, int section,
                          std::int32_t node, int extend, int longWay);
// Sets or clears the Smooth flag of every selected polyline.
Flag16 SelectionSetSmooth(PwlWindow* window, int smooth);
// Applies the parts of the styles named by the mask to one object; 1 when it changed.
Flag16 ObjApplyStyleMask(PwlWindow* window, MapObject* object, LayerRec* layer, TableRec* table,
                         const CurrentStylesRec* styles, std::uint32_t mask);
// Applies them to every selected object of the front window and stores them.
Flag16 SelectionApplyStyle(const CurrentStylesRec* styles, std::uint32_t mask);
