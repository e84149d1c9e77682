#pragma once
// The presets of Alter OrvaneDialog applied to a dialog as it opens (and
// after each of its control events, so that disabled and hidden controls
// stay so).
#include <cstdint>

#include "core/types.h"

struct PwlWindow;
struct ValueCell;

// all: the dialog is being created (values are set); otherwise only the
// values of controls that are also disabled or hidden are set again.
void DlgRulesApply(PwlWindow* dialog, std::int32_t number, int all);
void DlgPresetsInstall(int install);
