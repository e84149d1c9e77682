#pragma once
// Little-endian bytes for the tests that write record-structured files of
// other programs (worksheets, workbooks) from their record layouts.
#include <cstdint>
#include <cstring>
#include <string>

inline std::string LeU16(int v) {
    std::string s(2, '\0');
    s[0] = static_cast<char>(v & 0xFF);
    s[1] = static_cast<char>((v >> 8) & 0xFF);
    return s;
}

inline std::string LeU32(std::uint32_t v) {
    return LeU16(static_cast<int>(v & 0xFFFF)) + LeU16(static_cast<int>(v >> 16));
}

inline std::string LeDouble(double v) {
    std::string s(8, '\0');
    std::memcpy(s.data(), &v, 8);
    return s;
}

// A record: 16-bit type, 16-bit body length, the body.
inline std::string LeRecord(int type, const std::string& body) {
    return LeU16(type) + LeU16(static_cast<int>(body.size())) + body;
}
