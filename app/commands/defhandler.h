#pragma once
// The event handler of the frame and of the windows without a handler of
// their own: it forgets windows that go away, paints the frame's background,
// turns a chosen font into the current text style, passes commands to the
// front document window or the command dispatcher, and starts the exit when
// the window layer asks to quit.
#include <cstdint>

#include "geometry/styles.h"

struct PwlWindow;
struct PwlEvent;

// The style mask a font event's use code gives: 0 text, 1 and 2 the two
// label fonts, anything else none.
std::uint32_t FontUseMask(std::int32_t use);

void CommandsDefaultEventHandler(PwlWindow* window, PwlEvent* event, void* record);
// The font of the current styles (a style change with a mask).
void CurrentFontSet(const FontStyle& font);
