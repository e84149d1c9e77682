#pragma once
// The grids that windows of the layer draw themselves, as assistive
// technology reads them through Qt's accessibility.
#include "platform/native/native.h"

class QObject;

// The grid a client area shows (and its data), or null when the object is no
// such area or shows none.
const PwlNativeGridAccess* pwl_native_grid_of(QObject* object, void** data);
// A client area took or gave up its grid: the interface Qt keeps for it is
// made anew on the next question.
void pwl_native_grid_changed(QObject* client);
