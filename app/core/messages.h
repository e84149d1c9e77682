#pragma once
// Message texts by number, from the resource library.
#include "core/types.h"

// The text of `id` in the next of ten 256-byte ring slots: valid for the next
// nine loads. A missing text shows one error box and gives an empty text.
const char* LoadResString(MessageId id);
// 1 when the resource library has a text for `id`; leaves the ring alone.
Flag16 ResStringExists(MessageId id);

// Loading the resource library itself (start-up). Returns 1 when the library
// at `path` was loaded and its version string is "780"; otherwise fills `why`.
// Test hook: serve `text` for `id` ahead of the library (null removes it).
void ResSetTestText(MessageId id, const char* text);

Flag16 ResLibraryLoad(const char* path, char* why, std::size_t whySize);
void ResLibraryUnload();
Flag16 ResLibraryLoaded();
const char* ResLibraryVersion();
