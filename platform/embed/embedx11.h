#pragma once
// The few X11 calls of window embedding: the tree around a native window,
// moving a window of another program, the process that owns a window.
#include <cstdint>
#include <vector>

bool EmbedX11Present();
std::uint32_t EmbedX11Parent(std::uint32_t window);
std::vector<std::uint32_t> EmbedX11Children(std::uint32_t window);
bool EmbedX11Move(std::uint32_t window, int x, int y, int width, int height);
bool EmbedX11Geometry(std::uint32_t window, int* x, int* y, int* width, int* height);
bool EmbedX11Exists(std::uint32_t window);
// The top-level window a window lies in: the nearest ancestor (or itself)
// that the window manager manages (it has WM_STATE), else the ancestor just
// below the root; 0 when the window is gone.
std::uint32_t EmbedX11TopLevel(std::uint32_t window);
// Marks a window with the process that owns it (_NET_WM_PID).
void EmbedX11MarkProcess(std::uint32_t window);
void EmbedX11Flush();
// Takes the keys of `keysyms` with Control (whatever Num Lock and Caps Lock
// say) for a top-level window, also while the keyboard's focus is in a window
// of another program inside it (an object active in place).
bool EmbedX11GrabControlKeys(std::uint32_t window, const std::vector<unsigned long>& keysyms);
// The keysym of a key's code without modifiers; 0 when none.
unsigned long EmbedX11KeysymOf(unsigned keycode);
