#pragma once
// The info tool: what lies under a click. The program has no Info window
// yet, so the rows go where Print output goes (the message window).
#include <vector>

struct PwlWindow;
struct PwlEvent;
struct ToolHit;

enum : int { kToolIdInfo = 15 };

void InfoToolEvent(PwlWindow* window, PwlEvent* event);
// One hit: its row's columns, one line each; several: one line per hit
// with the layer's text for its row; none: nothing.
void InfoWinShowHits(PwlWindow* window, const std::vector<ToolHit>& hits);
