#pragma once
// The print options dialog of map windows (the map kind's printOptionsDialog).
#include <cstdint>

struct PwlWindow;
struct PwlEvent;

std::int32_t PrintOptsMapDlg(PwlWindow* dialog, PwlEvent* event);
void PrintOptsMapInit(PwlWindow* dialog);
void PrintOptsMapUpdate(int scaleChanged, PwlWindow* dialog, int widthFlag, int heightFlag, int fixedRadio,
                        int show);
// Runs it over the settings of the print being set up; 1 when OK wrote them back.
std::int16_t MapPrintOptionsDialog();
