#pragma once
// The info tool: a click shows what lies under it in the Info window.
struct PwlWindow;
struct PwlEvent;

enum : int { kToolIdInfo = 15 };

void InfoToolEvent(PwlWindow* window, PwlEvent* event);
