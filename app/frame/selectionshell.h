#pragma once
// The frame's answers to the selection: its notices become notification
// events of the windows that show its tables, its menu commands are enabled
// and greyed, and the table engine's menu updates reach the menus.
void FrameSelectionShell(int on);
