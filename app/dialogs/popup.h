#pragma once
// Colour conversions of the colour dialog (red, green and blue 0..255; hue
// 0..239, saturation and value 0..240), the step rule of spin and scroll
// events, and the device contexts through which drawing code reaches a
// window's drawing surface.
#include <cstdint>

#include "core/types.h"

struct PwlWindow;

// hue, saturation and value keep `hue` when the colour has no hue.
void RgbToHsv240(std::uint32_t rgb, std::int32_t* saturation, std::int32_t* hue, std::int32_t* value);
void HsvToRgb240(std::uint32_t hsv, std::int32_t* blue, std::int32_t* red, std::int32_t* green);
// Event codes 1 and 3 add one, 2 and 4 take one, 5 takes the thumb position;
// without wrap the value stays in 0..maximum, with wrap it runs round.
Flag16 SpinStep(std::int32_t event, std::int32_t thumb, std::int32_t* value, std::int32_t maximum, int wrap);

// The window's own drawing context override (an off-screen picture's), or null.
void* WinGetOwnDC(PwlWindow* w);
void* WinGetDC(PwlWindow* w);
void* WinGetDrawDC(PwlWindow* w);
Flag16 WinReleaseDrawDC(PwlWindow* w, void* dc);
void* WinGetOutputDC(PwlWindow* w);
Flag16 WinReleaseDC(PwlWindow* w, void* dc);
