/*
 * Reads and writes single settings in a registry-like store, in two stages. A Prepare call copies
 * the request into a static record, gRead or gWrite, and ReadRegistryValue or
 * WriteRegistrySettings then carries it out. Each record holds one request, so a second Prepare
 * call replaces the first, and nothing may come between a Prepare call and its use that prepares
 * another of the same sort. Both paths build the full key name with KeyPath before they reach the
 * store.
 */
#include "core/registry.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/errors.h"
#include "core/strings.h"
#include "platform/registry/registry.h"
#include "res/msgids.h"

namespace {
struct ReadSettings {
    RegRoot root;
    int flags;
    char subKey[260];
    char defaultText[260];
    std::int32_t defaultNumber;
    char valueName[64];
} gRead;

struct WriteSettings {
    int flags;
    std::int32_t number;
    RegRoot root;
    char subKey[260];
    char valueName[64];
    char text[260];
    int dataSize;
} gWrite;

const char* RootName(RegRoot root) {
    switch (root) {
        case kRegRootClassesRoot:
            return "HKEY_CLASSES_ROOT";
        case kRegRootCurrentUser:
            return "HKEY_CURRENT_USER";
        case kRegRootLocalMachine:
            return "HKEY_LOCAL_MACHINE";
        case kRegRootUsers:
            return "HKEY_USERS";
        default:
            return nullptr;
    }
}

void ReportDamaged(const char* path, int line) {
    char num[16];
    std::snprintf(num, sizeof num, "%d", line);
    ReportError(kSevError, kMsgSettingsDamaged, path, num);
}

// Registers the damage reporter as well, because reads and writes both pass here before touching
// the store. Root kRegRootCurrentUser with "A\B" gives "HKEY_CURRENT_USER\A\B"; an empty subkey
// gives the root alone, and an unknown root fails with the output unchanged.
bool KeyPath(RegRoot root, const char* subKey, std::string* out) {
    const char* r = RootName(root);
    if (!r) return false;
    RegStoreSetDamageReporter(ReportDamaged);
    *out = r;
    if (subKey && *subKey) *out += std::string("\\") + subKey;
    return true;
}

std::int32_t Dword(const RegValue& v) {
    std::uint32_t n = 0;
    // The lowest byte is stored first: 10 27 00 00 (hex) gives 0x2710, which is 10000. Without the
    // unsigned cast, a byte of 0x80 or more could extend its sign over the higher bytes.
    for (int b = 3; b >= 0; --b) n = (n << 8) | static_cast<unsigned char>(v.data[b]);
    return static_cast<std::int32_t>(n);
}
}  // namespace

void PrepareRegistryRead(RegRoot root, const char* subKey, const char* defaultText,
                         std::int32_t defaultNumber, const char* valueName, int flags) {
    std::memset(&gRead, 0, sizeof gRead);
    gRead.root = root;
    gRead.flags = flags;
    StrCopyBounded(gRead.subKey, subKey ? subKey : "", sizeof gRead.subKey);
    if (flags & kRegReadNumber)
        gRead.defaultNumber = defaultNumber;
    else
        StrCopyBounded(gRead.defaultText, defaultText ? defaultText : "", sizeof gRead.defaultText);
    StrCopyBounded(gRead.valueName, valueName ? valueName : "", sizeof gRead.valueName);
}

// The default applies when the root is unknown, the value is missing or it is too long; the caller
// cannot tell these apart. A value that is found but has an unsuitable type gives 0, not the
// default.
std::int32_t ReadRegistryValue(char* buffer, int size) {
    std::string key;
    RegValue v;
    bool found = KeyPath(gRead.root, gRead.subKey, &key) && RegStoreGet(key, gRead.valueName, &v);
    // The value is read into a 260-byte area: a longer one counts as unreadable.
    if (found && v.type == kRegText && v.data.size() + 1 > 260) found = false;
    // The limit for text includes its terminator: 259 characters pass and 260 do not. Binary data
    // may fill all 260 bytes.
    if (found && v.type == kRegBinary && v.data.size() > 260) found = false;
    if (found) {
        if (gRead.flags & kRegReadNumber) {
            if (v.type == kRegDword || (v.type == kRegBinary && v.data.size() == 4)) return Dword(v);
            // Text is read up to its first non-digit: "42abc" gives 42, and "abc" gives 0.
            if (v.type == kRegText)
                return static_cast<std::int32_t>(std::strtol(v.data.c_str(), nullptr, 10));
            return 0;
        }
        if (gRead.flags & kRegReadText) {
            if (v.type == kRegText) {
                if (buffer && size > 0)
                    StrCopyBounded(buffer, v.data.c_str(), static_cast<std::size_t>(size));
                // The length is that of the stored text even when the buffer is smaller or null.
                // It counts the terminator, so "abc" gives 4, while a converted number and the
                // default text are counted without it.
                return static_cast<std::int32_t>(v.data.size() + 1);
            }
            if (v.type == kRegDword) {
                char text[16];
                std::snprintf(text, sizeof text, "%ld", static_cast<long>(Dword(v)));
                if (buffer && size > 0) StrCopyBounded(buffer, text, static_cast<std::size_t>(size));
                return static_cast<std::int32_t>(std::strlen(text));
            }
            return 0;
        }
        return 0;
    }
    std::int32_t result = 0;
    if (gRead.flags & kRegReadNumber) result = gRead.defaultNumber;
    if (gRead.flags & kRegReadText) {
        if (buffer && size > 0) StrCopyBounded(buffer, gRead.defaultText, static_cast<std::size_t>(size));
        result = static_cast<std::int32_t>(std::strlen(gRead.defaultText));
    }
    return result;
}

void PrepareRegistryWrite(RegRoot root, const char* subKey, const char* text, std::int32_t number,
                          const char* valueName, int flags) {
    std::memset(&gWrite, 0, sizeof gWrite);
    gWrite.flags = flags;
    gWrite.root = root;
    StrCopyBounded(gWrite.subKey, subKey ? subKey : "", sizeof gWrite.subKey);
    StrCopyBounded(gWrite.valueName, valueName ? valueName : "", sizeof gWrite.valueName);
    // Only the number or the text is kept, as the flag says; the other argument is ignored. The
    // text field holds 259 characters and a zero, so what is written here stays within the limit
    // of ReadRegistryValue.
    if (flags & kRegWriteNumber) {
        gWrite.number = number;
        gWrite.dataSize = 4;
    } else {
        StrCopyBounded(gWrite.text, text ? text : "", sizeof gWrite.text);
        gWrite.dataSize = static_cast<int>(std::strlen(gWrite.text)) + 1;
    }
}

Flag16 WriteRegistrySettings() {
    std::string key;
    if (!KeyPath(gWrite.root, gWrite.subKey, &key)) return 0;
    // Deleting a value is tested first, so with both delete flags set the key itself stays. A
    // missing key gives 0.
    if (gWrite.flags & kRegDeleteValue) {
        if (!RegStoreKeyExists(key)) return 0;
        return RegStoreDeleteValue(key, gWrite.valueName) ? 1 : 0;
    }
    if (gWrite.flags & kRegDeleteKey) return RegStoreDeleteKey(key) ? 1 : 0;
    RegValue v;
    if (gWrite.flags & kRegWriteNumber) {
        v.type = kRegDword;
        v.data.assign(4, '\0');
        std::uint32_t n = static_cast<std::uint32_t>(gWrite.number);
        // Lowest byte first, the order Dword reads back: 258 is stored as 02 01 00 00.
        for (int b = 0; b < 4; ++b) v.data[b] = static_cast<char>((n >> (8 * b)) & 0xFF);
    } else {
        v.type = kRegText;
        v.data = gWrite.text;
    }
    // The store writes the whole file anew, so a failed write leaves no new key behind.
    return RegStoreSet(key, gWrite.valueName, v) ? 1 : 0;
}
