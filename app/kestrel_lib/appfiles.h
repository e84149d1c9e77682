#pragma once
// Files that a running program opens by number (Open File ... As #n): one
// table per application, and the reads and writes of the file statements.
#include <cstdint>

#include "core/types.h"

struct AppRec;
struct ValueCell;

enum : int {
    kAppFileInput = 0,
    kAppFileOutput = 1,
    kAppFileAppend = 2,
    kAppFileRandom = 3,
    kAppFileBinary = 4
};
enum : int { kAppAccessRead = 1, kAppAccessWrite = 2, kAppAccessReadWrite = 3 };
// Kinds of a read: Get, an Input # item, a Line Input.
enum : int { kAppReadGet = 3, kAppReadItem = 4, kAppReadLine = 5 };
// Kinds of a write: Put, a line (text and a line end), an item.
enum : int { kAppWritePut = 0, kAppWriteLine = 1, kAppWriteItem = 2 };

constexpr std::int32_t kAppRecordLimit = 32768;
constexpr std::int32_t kAppLineLimit = 32767;

// access 0 lets the open decide (read and write when it can, else read).
// recordLength is used in Random mode only; byteOrder 1 is high-low.
Flag16 OpenAppFile(const char* path, int mode, int access, std::int32_t fileNumber, int byteOrder,
                   std::int32_t recordLength, int charset, const char* fileType);
Flag16 CloseAppFile(std::int32_t fileNumber);
// position from 1: a record in Random mode, a byte otherwise.
Flag16 SeekAppFile(std::int32_t fileNumber, std::int32_t position);
// position 0: where the file is. The variable keeps its type; at the end of
// the file it is left as it was and the end-of-file flag is set.
Flag16 ReadAppFileValue(std::int32_t fileNumber, std::int32_t position, ValueCell* variable, int kind);
Flag16 WriteAppFileValue(int kind, std::int32_t fileNumber, std::int32_t position, const ValueCell* value,
                         int quoteStrings);
// Closes every file of the application (null: the files opened outside programs).
void CloseAppFiles(AppRec* app);
// Whether a file of the running application holds the path.
bool AppFileHoldsPath(const char* path);

// What the file functions read of an open file; 0 after a report when the number is not open.
Flag16 AppFileEof(std::int32_t fileNumber, int* eof);
Flag16 AppFileLength(std::int32_t fileNumber, std::int32_t* length);
// The next position (from 1): a record in Random mode, a byte otherwise.
Flag16 AppFilePosition(std::int32_t fileNumber, std::int32_t* position);
// FileAttr: attribute 2 gives the mode (1 input, 2 output, 4 random, 8 append, 32 binary).
Flag16 AppFileMode(std::int32_t fileNumber, int* mode);
