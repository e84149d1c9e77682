#pragma once
// The text entry points of text.h with the effects of the surface's font
// (texthalo.cpp); without effects they are the device's own calls.
#include <cstdint>

struct PwlWindow;

void TextDrawWithEffects(PwlWindow* w, int h, int v, const char* text, std::int32_t length);
std::int32_t TextWidthWithEffects(PwlWindow* w, const char* text, std::int32_t length);
void TextMetricsWithEffects(PwlWindow* w, std::int32_t* leading, std::int32_t* ascent, std::int32_t* descent);
