#pragma once
// The handler's checksums, paths and files. Paths inside its files may be
// written with backslashes and drive letters; both separators are taken, and
// a path is opened with its backslashes turned into slashes (a name not
// found as spelt is looked for in its folder without regard to case).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace photo {

using TStr = std::string;

// ---- Checksums ----
inline constexpr std::uint32_t kCrcStoreStart = 0xE9C317D3;
inline constexpr std::uint32_t kCrcPlainStart = 0xFFFFFFFF;
// The sealed checksum's own start value and final mask.
inline constexpr std::uint32_t kCrcSealedStart = 0x6D2B79F5;
inline constexpr std::uint32_t kCrcSealedMask = 0x5A17C3E9;

std::uint32_t CrcUpdate(const void* data, std::size_t length, std::uint32_t reg);
std::uint32_t CrcRun(const void* data, std::size_t length, std::uint32_t* reg);
std::uint32_t CrcNonZero(const void* data, std::size_t length, std::uint32_t start);
// Raises "Data is Corrupted..." unless expected is 0 or matches.
void CrcVerify(const void* data, std::size_t length, std::uint32_t expected, std::uint32_t start);
std::uint16_t Fold16(std::uint32_t value);
std::uint16_t CrcFold16(const void* data, std::size_t length, std::uint32_t start);
void CrcFold16Verify(const void* data, std::size_t length, std::uint16_t expected, std::uint32_t start);
std::uint32_t PlainCrc(const void* data, std::size_t length);
std::uint32_t SealedCrc(const void* data, std::size_t length);

// ---- Paths ----
bool IsSeparator(char c);
// 1 an absolute path (a slash, or a letter, a colon and a backslash), 2 two
// leading separators; 0 otherwise. 1 and 2 are full paths.
int PathKind(const char* path);
std::size_t ExtLength(const TStr& path);
void CutExt(TStr* path);
TStr NamePart(const TStr& path);
void CutToFolder(TStr* path);
int PathDepth(const TStr& path);
void JoinPath(TStr* folder, const char* text);
void SetModuleFolder(const char* path, bool cut);
TStr ModuleFolder();
TStr HostBaseName();
TStr ModulePath(const char* name);
// Module folder + "/" + name; raises "Attempt to overflow character buffer".
void ModulePathBuf(const char* name, char* buffer, std::size_t size);
std::size_t NamePos(const char* path);
std::size_t ExtPos(const char* path);
void SetExt(char* path, std::size_t size, const char* extension);
TStr SubText(const char* text, std::size_t start, std::size_t count);
// The last folder name and the file name; empty when there is no folder name.
TStr ParentAndName(const char* path);
// The text after the root (a drive's letter and colon, a share's name, the
// leading slash); null for other paths.
const char* AfterRoot(const char* path);
// 0 the same text, 1 the same file reached through different names, 2
// different files, -1 not decidable.
int SameFile(const char* a, const char* b);
// The path as this system opens it: backslashes become slashes; a name not
// found as spelt is taken from its folder when one matches without regard
// to case.
TStr SystemPath(const char* path);

// ---- Files ----
bool FileExistsAt(const char* path);
// Whether the path names a regular file (never a pipe or device, whose reads
// could wait for ever).
bool IsRegularFile(const char* path);
bool PathExists(const char* path);
int FileSize64(const char* path, std::uint32_t size[2]);
int FileSize32(const char* path, std::uint32_t* size);
bool ReadFilePart(const char* path, void* buffer, std::uint64_t offset, std::size_t length);
// The open-file dialog of the program, when it offers one.
bool AskOpenFile(const char* title, const char* filter, char* name, std::size_t size);

// A read-only view of a file's range.
class TFileMapping {
  public:
    ~TFileMapping() { Close(); }
    // flags bit 0 sequential access; size 0: the file's length less the offset.
    const void* Open(const char* path, int flags, std::uint64_t size, std::uint64_t offset);
    void Close();
    std::uint64_t Size() const { return size_; }

  private:
    int fd_ = -1;
    void* view_ = nullptr;
    void* base_ = nullptr;
    std::size_t mapped_ = 0;
    std::uint64_t size_ = 0, offset_ = 0;
};

class TStdioFile {
  public:
    ~TStdioFile() { Close(); }
    bool Open(const char* path, const char* mode);
    void OpenOrThrow(const char* path, const char* mode);
    void Close();
    // flags 0x20 drop leading, 0x40 trailing white space; false at the end.
    bool ReadLine(char* buffer, std::size_t size, int flags);
    std::FILE* Stream() const { return file_; }
    unsigned Lines() const { return lines_; }
    const char* Path() const { return path_; }

  private:
    std::FILE* file_ = nullptr;
    unsigned lines_ = 0;
    char path_[260] = {};
};

// One owned block; "Out of Memory" when it cannot be had.
class TMallocPtr {
  public:
    explicit TMallocPtr(std::size_t size);
    ~TMallocPtr();
    TMallocPtr(const TMallocPtr&) = delete;
    TMallocPtr& operator=(const TMallocPtr&) = delete;
    void Resize(std::size_t size);
    std::uint8_t* Get() const { return data_; }
    std::size_t Size() const { return size_; }

  private:
    std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
};

}  // namespace photo
