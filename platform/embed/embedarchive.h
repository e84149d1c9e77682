#pragma once
// The framework's archive over the bytes of one stream: little-endian
// numbers and the framework's length-prefixed strings, read or written in
// the order a Serialize gives them. Reading past the end throws
// EmbedArchiveEnd, which the caller that opened the archive catches.
#include <cstdint>
#include <string>

struct EmbedArchiveEnd {};

class EmbedArchive {
  public:
    // A storing archive collects bytes; a loading one reads `bytes`.
    static EmbedArchive ForStoring() { return EmbedArchive(true, std::string()); }
    static EmbedArchive ForLoading(std::string bytes) { return EmbedArchive(false, std::move(bytes)); }
    bool IsStoring() const { return storing_; }
    bool IsLoading() const { return !storing_; }
    const std::string& Bytes() const { return bytes_; }
    std::size_t Position() const { return at_; }

    void Write8(std::uint8_t v);
    void Write16(std::uint16_t v);
    void Write32(std::uint32_t v);
    void WriteBytes(const std::string& bytes);
    // The length prefix (one byte; 0xFF and two bytes; 0xFF, 0xFFFF and four
    // bytes), then the 8-bit characters.
    void WriteString(const std::string& text);

    std::uint8_t Read8();
    std::uint16_t Read16();
    std::uint32_t Read32();
    std::string ReadBytes(std::size_t n);
    // Also the 2-byte character form (0xFF, 0xFFFE ahead of the prefix);
    // those characters become 8-bit ones (Latin-1, '?' for the rest).
    std::string ReadString();

  private:
    EmbedArchive(bool storing, std::string bytes) : storing_(storing), bytes_(std::move(bytes)) {}
    std::size_t ReadLength(bool* wide);
    bool storing_;
    std::string bytes_;
    std::size_t at_ = 0;
};
