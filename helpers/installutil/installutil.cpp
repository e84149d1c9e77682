// The installer's helpers: the clock, and one number written into the
// current user's part of the settings store.
#include <cstdint>
#include <ctime>
#include <string>

#include "platform/registry/registry.h"

#define ORV_INSTALLUTIL_EXPORT extern "C" __attribute__((visibility("default")))

ORV_INSTALLUTIL_EXPORT void OVGetTime(std::int32_t* out) {
    if (!out) return;
    // Seconds since 1970 in the documented 32 bits.
    *out = static_cast<std::int32_t>(std::time(nullptr));
}

ORV_INSTALLUTIL_EXPORT std::int32_t OVCreateRegUserDwValue(const char* subKey, const char* valueName,
                                                           std::int32_t value) {
    if (!subKey || !valueName) return 0;
    // Every missing level of the path is made, as the system's key creation does.
    std::string key = "HKEY_CURRENT_USER";
    std::string rest = subKey;
    for (char& c : rest)
        if (c == '/') c = '\\';
    std::size_t start = 0;
    while (start <= rest.size()) {
        std::size_t end = rest.find('\\', start);
        std::string part = rest.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!part.empty()) {
            key += "\\" + part;
            if (!RegStoreKeyExists(key) && !RegStoreCreateKey(key)) return 0;
        }
        if (end == std::string::npos) break;
        start = end + 1;
    }
    RegValue v;
    v.type = kRegDword;
    auto n = static_cast<std::uint32_t>(value);
    for (int b = 0; b < 4; ++b) v.data.push_back(static_cast<char>((n >> (8 * b)) & 0xff));
    return RegStoreSet(key, valueName, v) ? 1 : 0;
}
