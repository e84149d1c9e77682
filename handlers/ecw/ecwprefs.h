#pragma once
// The ECW handler's preferences, kept in the program's settings through the
// host the raster engine hands over, and the handler's other services: its
// messages and its own folder.
#include <cstdint>
#include <string>

#include "handlers/include/rasterhandler.h"

// The host of the program (null before the engine hands it over).
void EcwSetHost(const RasterHandlerHost* host);
// A message box titled "Error".
void EcwError(const std::string& text);
// printf into a string.
std::string EcwFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The folder of the program that loaded the handler, without a trailing separator.
std::string EcwProgramFolder();
// The handler's folder: "Brightfold" beside the program folder or one above
// it (at most ten folders up), also under "zqt" or "Program Files/zqt";
// "NotFound" when there is none, with the folders tried.
std::string EcwFindHandlerFolder(const std::string& start, std::string* tried);

// Preference keys the handler uses.
enum : std::int32_t {
    kEcwPrefHandlerFolder = 2,
    kEcwPrefMonitorEnable = 29,
    kEcwPrefMonitorCutoff = 30,
    kEcwPrefMonitorWait = 31,
    kEcwPrefMonitorCancel = 32,
};

// The caller's buffer of VantelGetStringPref holds this many bytes: a longer
// value is cut (the text and its zero fit).
inline constexpr std::size_t kEcwPrefTextSize = 1024;

// The four exports (by name) for the handler's callers: a number, a text
// into the caller's buffer (or the row's default text when the key cannot
// be read; for an unknown key no text at all), and writing either.
RH_EXPORT std::int32_t VantelGetIntPref(std::int32_t key);
RH_EXPORT char* VantelGetStringPref(std::int32_t key, char* buffer);
RH_EXPORT void VantelSetIntPref(std::int32_t key, std::int32_t value);
RH_EXPORT void VantelSetStringPref(std::int32_t key, const char* value);
