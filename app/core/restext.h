#pragma once
// Texts of the resource library. The window layer's resource calls
// (pwl_res_*) read them through here.

// The loaded resource library (null when none); the messages set it when they load it.
void ResTextSetLibrary(void* handle);
void* ResTextLibrary();
// Copies text `id` of the resource library into buffer (at most size
// characters and a NUL); returns buffer, or null when the text is missing.
char* ResTextGet(int id, char* buffer, int size);

// The same over any library of texts in the resource library's form (the GML
// library's Lexibank): its entry, and a text read through that entry.
using ResGetStringFn = int (*)(unsigned id, char* buffer, int size);
ResGetStringFn ResTextEntryOf(void* handle);
char* ResTextGetWith(ResGetStringFn getString, int id, char* buffer, int size);
