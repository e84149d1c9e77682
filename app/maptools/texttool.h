#pragma once
// The text tool: a click in a map starts typing in place; Enter starts a new
// line, Backspace takes the last character (or the line break) away, and the
// end of typing (Esc, another click of the tool, another tool, the window
// losing the focus or closing) makes the text an object of the window's
// editable layer. One text is typed at a time in the whole program.
#include "core/types.h"
#include "geometry/rect.h"

struct PwlWindow;
struct PwlEvent;

enum : int { kToolIdText = 9 };
// The machine's own codes beside the keys.
enum : int { kTypingBegin = 1001, kTypingEnd = 1002, kTypingRedraw = 1003 };
constexpr int kTypingMax = 2048;

void TextToolEvent(PwlWindow* window, PwlEvent* event);
// One code: 0 for the end codes and while re-entered, 1 otherwise.
Flag16 TextTypingKey(PwlWindow* window, int code, const IntPoint* point);
void TextTypingEnd(PwlWindow* window);
void TextTypingRedraw(PwlWindow* window);
Flag16 TextTypingActive();
int TextTypingLength();
// The text typed so far (lines end with line feeds).
const char* TextTypingText();
// The window typing runs in, or null.
PwlWindow* TextTypingWindow();
// Stores the text in the window's editable layer at the window point (its
// top left); an empty text stores nothing and one trailing line feed is dropped.
Flag16 TextTypingCreateObject(PwlWindow* window, const char* text, int length, const IntPoint* anchor);
