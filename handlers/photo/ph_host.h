#pragma once
// What the aerial-photo handler asks of its surroundings, in place of the
// platform it was made for: the program's boxes, settings and file dialog
// (through the host the engine hands over), the user's config folder (in
// place of the Windows folder), the module's and the program's paths, the
// physical memory and the screen.
#include <cstdint>
#include <string>

struct RasterHandlerHost;

namespace photo {

// The host of the loading engine (copied; null: none).
void SetHost(const RasterHandlerHost* host);
// A box: style 0 a warning with OK, 1 a question; 1 for OK or Yes. Without a
// host the text goes to standard error and a question answers No.
int HostMessageBox(const char* text, const char* title, int style);
// A value of the program's settings; false when there is none.
bool HostReadSetting(const char* root, const char* key, const char* name, std::string* data, int* type);
// An existing file chosen by the user; false when none was.
bool HostAskOpenFile(const char* title, const char* filter, char* name, int size);

// The user's config folder of the program ($XDG_CONFIG_HOME/orvane, else
// ~/.config/orvane), created when missing; it stands for the Windows folder.
std::string UserConfigFolder();
// The handler library's own path, and the running program's.
std::string ModuleFilePath();
std::string HostExecutablePath();
// The logged-on user's name and the computer's.
std::string UserName();
std::string ComputerName();
// Bytes of physical memory.
std::uint64_t PhysicalMemory();
// The screen in pixels, and its size in millimetres (0 when unknown).
void ScreenMetrics(int* widthPx, int* heightPx, int* widthMm, int* heightMm);

}  // namespace photo
