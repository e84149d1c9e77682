#pragma once
// The print options dialogs of the window kinds, run from the print dialog
// over the settings of the print being set up (PrintActiveSettings).
#include <cstdint>

#include "core/types.h"

struct PwlWindow;
struct PwlEvent;

// Makes the working copy of the current settings unless it exists; 0 without
// settings or memory.
Flag16 PrintOptsCopyMake();
std::int32_t PrintOptsBrowserDlg(PwlWindow* dialog, PwlEvent* event);
std::int32_t PrintOptsLayoutDlg(PwlWindow* dialog, PwlEvent* event);
std::int32_t PrintOptsMapDlg(PwlWindow* dialog, PwlEvent* event);
std::int32_t PrintOpts3DDlg(PwlWindow* dialog, PwlEvent* event);
void PrintOptsLayoutUpdate(PwlWindow* dialog, int show);
void PrintOptsMapInit(PwlWindow* dialog);
void PrintOptsMapUpdate(int scaleChanged, PwlWindow* dialog, int widthFlag, int heightFlag, int fixedRadio,
                        int show);
void PrintOpts3DUpdate(PwlWindow* dialog, int show, int widthFlag, int heightFlag);
// The options dialog of a window kind (map, browser, graph, 3D map); 1 when OK wrote the settings back.
Flag16 PrintOptionsDialog(std::int32_t kind);
