#pragma once
// Table > Geocode and Query > Find: the record of a run from the session's
// last choices, the dialogs that change them, and the driver of a run (the
// automatic run or the match dialog over the geocode table's rows; the match
// dialog over a typed address).
#include "core/types.h"

struct GeocodeOptions;
struct PwlWindow;

// The record of a run (mode 1 Geocode, 0 Find) from the session's last
// choices and the preferences; window: Find's target window (null for none).
void GeocodeOptionsInit(GeocodeOptions* options, int mode, PwlWindow* window);
// The Geocode or Find dialog over the record; Cancel clears its run flag and
// leaves the session's choices as they were.
void GeocodeOptionsDialog(GeocodeOptions* options);
// A run: null options make a record of its own with GeocodeOptionsInit. The
// dialog comes again while the match dialog asks to respecify.
Flag16 GeocodeCommand(GeocodeOptions* options, int mode, PwlWindow* window);
