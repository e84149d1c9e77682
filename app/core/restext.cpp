// The texts of the loaded resource library, read through its exported entry.
#include "core/restext.h"

#include <dlfcn.h>

#include <cstring>
#include <string>

#include "core/charset.h"

namespace {
void* gResLib = nullptr;
ResGetStringFn gGetString = nullptr;
}  // namespace

ResGetStringFn ResTextEntryOf(void* handle) {
    return handle ? reinterpret_cast<ResGetStringFn>(dlsym(handle, "OvresGetString")) : nullptr;
}

void ResTextSetLibrary(void* handle) {
    gResLib = handle;
    gGetString = ResTextEntryOf(handle);
}

void* ResTextLibrary() {
    return gResLib;
}

char* ResTextGet(int id, char* buffer, int size) {
    return ResTextGetWith(gGetString, id, buffer, size);
}

char* ResTextGetWith(ResGetStringFn getString, int id, char* buffer, int size) {
    if (!getString || !buffer || size < 0 || id < 0) return nullptr;
    // size counts characters; the buffer holds one more for the NUL.
    if (getString(static_cast<unsigned>(id), buffer, size + 1) < 0) return nullptr;
    // The library holds WindowsLatin1; under another system set its accented
    // characters (the degree mark) are spelled in that set.
    const CharsetCode set = SysCharset();
    if (set == kCharsetWindowsLatin1) return buffer;
    bool plain = true;
    for (const char* p = buffer; *p && plain; ++p) plain = static_cast<unsigned char>(*p) < 0x80;
    if (plain) return buffer;
    const std::string utf8 = CsTextToUtf8(buffer, -1, kCharsetWindowsLatin1);
    const std::string text =
        CsTextFromUtf8(utf8.data(), static_cast<std::ptrdiff_t>(utf8.size()), set, nullptr);
    std::size_t n =
        text.size() < static_cast<std::size_t>(size) ? text.size() : static_cast<std::size_t>(size);
    // A double-byte character is never cut in half.
    std::size_t keep = 0;
    while (keep < n) {
        const std::size_t step = CharsetIsLeadByte(set, static_cast<unsigned char>(text[keep])) ? 2 : 1;
        if (keep + step > n) break;
        keep += step;
    }
    std::memcpy(buffer, text.data(), keep);
    buffer[keep] = '\0';
    return buffer;
}
