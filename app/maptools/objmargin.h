#pragma once
// How far a drawn object reaches beyond its geometry in window pixels (its
// pen, its symbol, a direction arrow), and the repaint of its drawn area.
#include <cstdint>

#include "core/types.h"

struct PwlWindow;
struct MapObject;
struct LayerRec;
struct TableRec;

void ObjHandleMargin(const MapObject* object, std::int32_t* halfWidth, std::int32_t* halfHeight,
                     int withArrows);
// The margin with the direction arrows.
void ObjReferencePoint(const MapObject* object, std::int32_t* halfWidth, std::int32_t* halfHeight);
// Repaints the object's window rectangle grown by its margin.
void ObjInvalidateInWindow(PwlWindow* window, const MapObject* object, LayerRec* layer, TableRec* table);
