#pragma once
// The editing target of windows, as the object statements reach it.
#include <cstdint>

#include "core/types.h"

struct MapObject;

// Puts a new object into a window's editing target. No map or layout windows
// exist in this build, so there is no target: message 9600, result 0; the
// caller keeps and frees the object.
Flag16 ToolTargetObjRef(std::int32_t window, MapObject* object, std::int32_t* ref);

// "Set Target [On | Off]": On makes the selected rows' objects the editing
// target (tables/edittarget.h), Off clears it.
Flag16 SetTargetStatement();
// Clears the target, then takes every selected row whose object is neither a
// text nor a frame; message 984 when there is none.
Flag16 SetTargetFromSelection();
