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
// 1 the file was deleted, 0 there was none, -1 it could not be deleted.
int DeleteIfExists(const char* path);
// Copies the file over the target (replaced); the copy is not read-only.
// 0, or -1 on failure (a half-made target is removed).
int CopyFileArchive(const char* source, const char* target);
// Renames the source to the target, or, where renaming fails (another
// file system), copies it and deletes the source. -1 when the copy fails.
int MoveOrCopy(const char* source, const char* target, bool replace);
// Writes [offset, offset + length) of the file (made when missing) through
// a writable view; true when done.
bool WriteFilePart(const char* path, const void* data, std::uint64_t offset, std::size_t length);
// Moves the bytes from the offset to the end of the file `distance` bytes
// towards the end; raises "Can't Open File", "GetLastError", "File Seek
// Error", "File Read Error" or "File Write Error..." with the path.
void ShiftFileTail(const char* path, std::uint64_t offset, std::uint64_t distance);
// The open-file dialog of the program, when it offers one.
bool AskOpenFile(const char* title, const char* filter, char* name, std::size_t size);

// Creation modes of a file's view, as the system names them.
inline constexpr int kCreateNew = 1, kCreateAlways = 2, kOpenExisting = 3, kOpenAlways = 4;
// Share modes: other openers may read (1), read and write (3), or neither
// (0); -1 the default (read for a read-only view, none for a writable one).
inline constexpr int kShareDefault = -1, kShareNone = 0, kShareRead = 1, kShareReadWrite = 3;

// A view of a file's range.
class TFileMapping {
  public:
    ~TFileMapping() { Close(); }
    // flags bit 0 sequential access, bit 1 the size is added to the file's
    // length less the offset, bit 2 a view of a file that did not exist is
    // zeroed; size 0: the file's length less the offset. A writable view
    // beyond the file's end lengthens the file.
    void* Open(const char* path, bool writable, int flags, int creation, std::uint64_t size,
               std::uint64_t offset, int share = kShareDefault);
    // Flushes a writable view, unmaps it and closes the file.
    void Close();
    std::uint64_t Size() const { return size_; }
    bool Writable() const { return writable_; }
    bool Existed() const { return existed_; }

  private:
    int fd_ = -1;
    void* view_ = nullptr;
    void* base_ = nullptr;
    std::size_t mapped_ = 0;
    std::uint64_t size_ = 0, offset_ = 0;
    bool writable_ = false, existed_ = false;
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
