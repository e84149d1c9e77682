#pragma once
// The plug-in's module-wide state from its start to its end: the settings
// record, the product INI file, the display measures, the message boxes, the
// log, the text pool and the colour-balance table.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "handlers/photo/ph_bitmap.h"

namespace photo {

inline constexpr std::size_t kConfigSize = 996;
// Fields of the settings record.
inline constexpr int kCfgScreenWidthIn = 8, kCfgScreenHeightIn = 16, kCfgPhysical = 56, kCfgBudget = 60,
                     kCfgGreyScale = 863, kCfgIgnoreTransparency = 867, kCfgDisplayDepth = 872;

// The settings record as loaded (996 bytes).
std::uint8_t* ConfigRecord();
// Platform: 0 Win32s, 1 Windows 95, 98 or Me, 2 Windows NT (this system counts as NT).
int Platform();
int ScreenWidthPx();
int ScreenHeightPx();
// The DPI table: 0 the screen's, 1 the draw resolution (100), 2 and 3 zero.
std::int32_t* DpiTable();
int ScreenBits();
bool GreyScaleMode();
bool IgnoreTransparency();

bool ModuleInit(const char* instancePath);
void ModuleExit();
bool ModuleStarted();

// A warning box titled "Skyloom MapHandler for Orvane" and the caption.
int HandlerMessageBox(const char* text, const char* caption);
void LogLine(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The plain form of a stored scrambled text, in a pool buffer.
const char* ScrambledText(const std::uint8_t* stored);
char* TextPool(std::size_t n);
std::string JoinPathBuf(const char* folder, const char* name);
std::string ReplaceExtension(const char* path, const char* extension);
std::string BaseName(const char* path);
// In place of the Windows folder: the user's config folder.
std::string WindowsDirPath(const char* name);

// The settings' loading steps (start-up runs them in order).
void LoadSettings();
void ReadProductIni();
void ReadIniFile(const std::string& path, std::vector<std::string>* reading);

// The colour-balance table.
struct ColourBalanceRecord {
    std::uint32_t key;
    ColorAdjust adjust;
    std::uint8_t carried[4];
};
void LoadColourBalance();
const ColourBalanceRecord* FindColourBalance(std::uint32_t productCode);
ColorAdjust ColourOffsets(const ColourBalanceRecord& record, bool grey);
// The mask the writer of the table applies to product codes.
inline constexpr std::uint32_t kColourBalanceMask = 0xC3A5;

}  // namespace photo
