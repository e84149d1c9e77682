#pragma once
// Settings through one process-wide prepare-then-act pair, over the settings
// store of platform/registry.
#include "core/types.h"

using RegRoot = std::int32_t;
enum : RegRoot {
    kRegRootClassesRoot = 1,
    kRegRootCurrentUser = 2,
    kRegRootLocalMachine = 3,
    kRegRootUsers = 4
};

enum : int { kRegReadText = 1, kRegReadNumber = 2 };
enum : int { kRegWriteNumber = 2, kRegDeleteValue = 8, kRegDeleteKey = 16 };

// The common settings key of the program.
constexpr const char* kRegCommonKey = "Software\\Orvane\\Orvane\\Common";

void PrepareRegistryRead(RegRoot root, const char* subKey, const char* defaultText,
                         std::int32_t defaultNumber, const char* valueName, int flags);
// With kRegReadNumber: the number. With kRegReadText: the text into buffer
// (size - 1 characters and a zero) and its stored length.
std::int32_t ReadRegistryValue(char* buffer, int size);
void PrepareRegistryWrite(RegRoot root, const char* subKey, const char* text, std::int32_t number,
                          const char* valueName, int flags);
Flag16 WriteRegistrySettings();
