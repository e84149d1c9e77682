/*
 * Writes and reads integers and doubles as bytes with the lowest byte first, whatever the byte
 * order of the machine. The signed forms go through the unsigned ones or an unsigned cast, so a
 * value written by one routine comes back unchanged from its partner. Callers provide the room: 2,
 * 4 or 8 bytes, with no alignment needed.
 */
#pragma once
// Little-endian integers in stored forms (files, records, blobs).
#include <cstdint>
#include <cstring>

inline void PutU16(unsigned char* p, std::uint32_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}
inline void PutI16(unsigned char* p, std::int16_t v) {
    p[0] = static_cast<unsigned char>(v);
    // Shifting the unsigned form keeps the sign out of the shift: -2 is stored as FE FF.
    p[1] = static_cast<unsigned char>(static_cast<std::uint16_t>(v) >> 8);
}
inline void PutU32(unsigned char* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}
inline void PutI32(unsigned char* p, std::int32_t v) {
    PutU32(p, static_cast<std::uint32_t>(v));
}
inline std::uint16_t GetU16(const unsigned char* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::int16_t GetI16(const unsigned char* p) {
    return static_cast<std::int16_t>(GetU16(p));
}
inline std::uint32_t GetU32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline std::int32_t GetI32(const unsigned char* p) {
    return static_cast<std::int32_t>(GetU32(p));
}
// IEEE doubles, little-endian.
inline void PutF64(unsigned char* p, double v) {
    // The double's bits are copied into an integer and then written bytewise, so 1.0 ends in F0
    // 3F.
    std::uint64_t u = 0;
    std::memcpy(&u, &v, sizeof u);
    for (int i = 0; i < 8; ++i) p[i] = static_cast<unsigned char>(u >> (8 * i));
}
inline double GetF64(const unsigned char* p) {
    std::uint64_t u = 0;
    for (int i = 0; i < 8; ++i) u |= static_cast<std::uint64_t>(p[i]) << (8 * i);
    double v = 0;
    std::memcpy(&v, &u, sizeof v);
    return v;
}
