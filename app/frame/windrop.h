#pragma once
// The frame as a drop target of windows dragged out of another instance of
// the program: the drag carries the window's workspace statements (a 16-bit
// version, then the workspace text), which are run here as a workspace the
// user opens; the window they make takes its place at the drop point.
#include <cstdint>
#include <string>

#include "core/types.h"

struct PwlWindow;

// The MIME type of a window's workspace data.
inline constexpr char kWindowWorkspaceMime[] = "application/x-orvane-window-workspace";
// The version the program writes into the data.
inline constexpr std::uint16_t kWindowWorkspaceVersion = 780;

// The data of a window's workspace text: the version, the text and a closing zero.
std::string WindowWorkspaceData(const std::string& text);
// Registers the frame window as a drop target of such data; revoking it refuses them again.
void DropTargetRegister();
void DropTargetRevoke();
// What a drop of `size` bytes at a screen point does: a version above the
// program's is refused (message 330), otherwise the text runs as a
// workspace. 1 when it ran.
Flag16 WindowWorkspaceDropped(const void* bytes, int size, int screenX, int screenY);
