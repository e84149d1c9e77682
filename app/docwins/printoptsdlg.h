#pragma once
// The print options dialogs of browser, graph and 3D map windows (their
// kinds' printOptionsDialog).
#include <cstdint>

struct PwlWindow;
struct PwlEvent;

std::int32_t PrintOptsBrowserDlg(PwlWindow* dialog, PwlEvent* event);
std::int32_t PrintOptsLayoutDlg(PwlWindow* dialog, PwlEvent* event);
std::int32_t PrintOpts3DDlg(PwlWindow* dialog, PwlEvent* event);
void PrintOptsLayoutUpdate(PwlWindow* dialog, int show);
void PrintOpts3DUpdate(PwlWindow* dialog, int show, int widthFlag, int heightFlag);
// Each runs its dialog over the settings of the print being set up; 1 when OK wrote them back.
std::int16_t BrowserPrintOptionsDialog();
std::int16_t GraphPrintOptionsDialog();
std::int16_t View3DPrintOptionsDialog();
