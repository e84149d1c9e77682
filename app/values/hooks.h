#pragma once
// The value cells' start-up (see core/layer.h for the pattern).

// Object values copy, free and size their objects through the object model.
void ValuesStart();
