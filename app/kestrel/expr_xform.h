#pragma once
// The expression layer's move of an object value between two entries of the
// session's coordinate-system table.
#include "core/types.h"

struct MapObject;

// Brings `object`, in table entry `from`, into entry `to`, in place. 255
// stands for the current system on either side.
Flag16 ExprTransformObject(MapObject* object, int from, int to);
