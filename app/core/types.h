#pragma once
// Basic types shared by the whole program.
#include <cstddef>
#include <cstdint>

// Result of most functions: 1 success, 0 failure (the failing function has
// already reported through ReportError).
using Flag16 = std::int16_t;

// A block from the program's one allocator. The handle and the data pointer are
// the same address.
using MemHandle = void*;

// Number of a text in the resource library.
using MessageId = int;

// Handle of the virtual file layer (1000 and above; 0 or -1 mean none).
using FileHandle = std::int32_t;

// Severities of error reports.
enum : std::int16_t { kSevSeparator = 0, kSevNotice = 1, kSevError = 4 };

// Internal integer coordinates of map objects stay within this range.
constexpr std::int32_t kCoordLimit = 1000000000;
