#pragma once
// The frame's status bar for the map window tests, apart from the geometry
// headers its window-layer types clash with.
#include <string>

// Makes the status bar once; whether it stands.
bool UiTestStatusBarMake();
// Takes it away again, so a later test's frame makes its own.
void UiTestStatusBarDrop();
// The text of one of its panes.
std::string UiTestPaneText(int pane);
