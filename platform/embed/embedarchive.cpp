/*
 * Packs integers and strings into a byte string, low byte first, and reads them back. Writes
 * append to bytes_, while reads advance at_ and throw EmbedArchiveEnd when too few bytes remain.
 */
#include "platform/embed/embedarchive.h"

void EmbedArchive::Write8(std::uint8_t v) {
    bytes_ += static_cast<char>(v);
}
void EmbedArchive::Write16(std::uint16_t v) {
    Write8(static_cast<std::uint8_t>(v & 0xFF));
    Write8(static_cast<std::uint8_t>(v >> 8));
}
void EmbedArchive::Write32(std::uint32_t v) {
    Write16(static_cast<std::uint16_t>(v & 0xFFFF));
    Write16(static_cast<std::uint16_t>(v >> 16));
}
void EmbedArchive::WriteBytes(const std::string& bytes) {
    bytes_ += bytes;
}

// The prefix grows with the length: 254 is one byte, 255 becomes FF FF 00, and 65534 becomes FF FF
// FF and four bytes, since FFFE in the 16-bit place is the reader's wide marker.
void EmbedArchive::WriteString(const std::string& text) {
    const std::size_t n = text.size();
    if (n < 0xFF) {
        Write8(static_cast<std::uint8_t>(n));
    } else if (n < 0xFFFE) {
        Write8(0xFF);
        Write16(static_cast<std::uint16_t>(n));
    } else {
        Write8(0xFF);
        Write16(0xFFFF);
        Write32(static_cast<std::uint32_t>(n));
    }
    WriteBytes(text);
}

std::uint8_t EmbedArchive::Read8() {
    if (at_ >= bytes_.size()) throw EmbedArchiveEnd{};
    return static_cast<std::uint8_t>(bytes_[at_++]);
}
std::uint16_t EmbedArchive::Read16() {
    std::uint16_t lo = Read8();
    return static_cast<std::uint16_t>(lo | (Read8() << 8));
}
std::uint32_t EmbedArchive::Read32() {
    std::uint32_t lo = Read16();
    return lo | (static_cast<std::uint32_t>(Read16()) << 16);
}
std::string EmbedArchive::ReadBytes(std::size_t n) {
    // Comparing with what remains avoids the overflow that at_ + n could have.
    if (n > bytes_.size() - at_) throw EmbedArchiveEnd{};
    std::string out = bytes_.substr(at_, n);
    at_ += n;
    return out;
}

// The caller sets *wide to false first; the marker is accepted once, so the recursion goes one
// level deep.
std::size_t EmbedArchive::ReadLength(bool* wide) {
    std::uint8_t b = Read8();
    if (b < 0xFF) return b;
    std::uint16_t w = Read16();
    if (w == 0xFFFE && !*wide) {
        // The marker of 2-byte characters; the real prefix follows.
        *wide = true;
        return ReadLength(wide);
    }
    if (w < 0xFFFF) return w;
    return Read32();
}

std::string EmbedArchive::ReadString() {
    bool wide = false;
    std::size_t n = ReadLength(&wide);
    if (!wide) return ReadBytes(n);
    // Checked before reserve, so a false length throws instead of allocating.
    if (n > (bytes_.size() - at_) / 2) throw EmbedArchiveEnd{};
    std::string out;
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        std::uint16_t c = Read16();
        out += c < 0x100 ? static_cast<char>(c) : '?';
    }
    return out;
}
