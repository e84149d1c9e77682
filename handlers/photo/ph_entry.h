#pragma once
// What the entry points stand on: the test of a map file, the module's
// entry on loading and unloading, and the height of a draw band.
#include <cstdint>

namespace photo {

inline constexpr int kProcessDetach = 0, kProcessAttach = 1;

// Whether the file starts as a map file does (its first 316 bytes).
bool IsMapFile(const char* path);
// Loading (attach) and unloading (detach) the plug-in: 1, or 0 refusing the load.
int DllEntryPoint(const char* instance, int reason, const void* reserved);
// The lines of a draw band for a line width and the output's height: about
// one screen of pixels, a multiple of 8 of at least 16, never taller than
// the output.
std::uint32_t StartDrawBandHeight(std::int32_t lineWidth, std::int32_t outputHeight);

}  // namespace photo
