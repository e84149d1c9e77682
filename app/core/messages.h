#pragma once
// Message texts by number, from the resource library.
#include <cstddef>
#include <initializer_list>
#include <string>

#include "core/types.h"

// The text of `id` in the next of ten 256-byte ring slots: valid for the next
// nine loads. A missing text shows one error box and gives an empty text.
const char* LoadResString(MessageId id);
// 1 when the resource library has a text for `id`; leaves the ring alone.
Flag16 ResStringExists(MessageId id);
// The whole of a text longer than a ring slot holds (menu definitions):
// 1 and the text, or 0 and an empty text when the library has none.
Flag16 LoadResLongText(MessageId id, std::string* out);

// The three texts that stand in when the library of texts cannot give them
// (the GML library's text source has the same three under its own numbers).
enum BuiltinTextKind : int { kBuiltinInternalError, kBuiltinSystemError, kBuiltinResourcesMissing };
const char* ResBuiltinText(BuiltinTextKind kind);

// Fills the places of a message text: ^N (N a digit below the number of
// arguments) takes argument N, a null argument giving nothing; "^^" gives one
// caret; any other caret stays as it is. A double-byte character is copied
// whole, so its second byte is never read as a caret. Arguments are copied as
// they are, never read for places. The one routine for every ^0/^1 text:
// resource texts are never used as printf formats.
std::string MessageFill(const char* text, std::initializer_list<const char*> args);
// The same into out: at most size - 1 bytes and a NUL, an argument cut where
// the space ends, a double-byte character of the text never split. Returns
// the length written.
std::size_t MessageFill(char* out, std::size_t size, const char* text,
                        std::initializer_list<const char*> args);

// Loading the resource library itself (start-up). Returns 1 when the library
// at `path` was loaded and its version string is "780"; otherwise fills `why`.
// Test hook: serve `text` for `id` ahead of the library (null removes it).
void ResSetTestText(MessageId id, const char* text);

Flag16 ResLibraryLoad(const char* path, char* why, std::size_t whySize);
void ResLibraryUnload();
Flag16 ResLibraryLoaded();
// The loaded resource library, as dlopen gave it (for the libraries that load its texts).
void* ResLibraryHandle();
const char* ResLibraryVersion();
