#pragma once
// The editing target of windows, as the object statements reach it.
#include <cstdint>

#include "core/types.h"

struct MapObject;

// Puts a new object into a window's editing target. No map or layout windows
// exist in this build, so there is no target: message 9600, result 0; the
// caller keeps and frees the object.
Flag16 ToolTargetObjRef(std::int32_t window, MapObject* object, std::int32_t* ref);
