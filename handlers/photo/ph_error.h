#pragma once
// Error codes, the handler's exception class, the message file and the logs.
//
// An error code: message number in bits 0-11 (0 none, 1 already reported,
// 2 the run-time library's text, 3 and up a text of the message file),
// severity in bits 12-13, bit 14 when a detail format and its arguments
// follow, the location number (a text of the message file's second table)
// in bits 16-31.
#include <cstdarg>
#include <cstdint>
#include <string>

namespace photo {

inline constexpr std::uint32_t kErrDetail = 0x4000;
inline constexpr std::uint32_t kErrMessageStamp = 0x35FBF689;

// Reports a code (detail format and arguments follow with bit 14); the box's
// result, or the code itself for message number 1.
int ReportErrorCode(std::uint32_t code, ...);
int ReportErrorCodeV(std::uint32_t code, std::va_list args);
// As ReportErrorCode, returning -1 / its result / null.
int ErrReturn(std::uint32_t code, ...);
int ErrReport(std::uint32_t code, ...);
void* ErrNull(std::uint32_t code, ...);
std::uint32_t LastErrorCode();

// The message file: 0, or -1 after a message.
int ErOpen(const char* path, std::uint32_t stamp);
// The text of a number of table 0 (messages) or 1 (locations); empty on failure.
void erGetStr(int table, int number, char* buffer, std::size_t size);
// Forgets the message file (module end).
void ErClose();

// Message keys of Ex, in their table order.
enum ExKey : int {
    kExUnknownMsgId,
    kExForeign,
    kExStd,
    kExStdOutOfMemory,
    kExBadCast,
    kExBadTypeid,
    kExBadException,
    kExOutOfRange,
    kExInvalidArgument,
    kExOverflowError,
    kExIosFailure,
    kExMsgDisp,
    kExNoMsg,
    kExGetLastError,
    kExFileExists,
    kExFileNotFound,
    kExNoFilesFound,
    kExCantCreateFile,
    kExCantOpenFile,
    kExCantRemoveFile,
    kExCantRenameFile,
    kExFileRead,
    kExFileWrite,
    kExFileSeek,
    kExCopyFile,
    kExFileTypeMismatch,
    kExNotFullPath,
    kExSameFile,
    kExInvalidRecordLength,
    kExUnsupportedFormat,
    kExInsufficientAccess,
    kExFolderNotFound,
    kExMemBufferOverflow,
    kExCharBufferOverflow,
    kExArrayBounds,
    kExOutOfMemory,
    kExParamRange,
    kExInvalidParameter,
    kExInvalidCombination,
    kExIllegalRequest,
    kExInsufficientData,
    kExUnexpected,
    kExIncorrectData,
    kExUpdateSoftware,
    kExUnimplemented,
    kExErrorEncountered,
    kExVersionMismatch,
    kExAborted,
    kExNullPointer,
    kExMissingParameter,
    kExFailed,
    kExTStrIndex,
    kExTStrNumber,
    kExFileName,
    kExLineNumber,
    kExDataCorrupted,
    kExInvalidLayout,
    kExRecordLengthMismatch,
    kExMySql,
    kExMySqlQuery,
    kExMySqlSelect,
    kExParsingError,
    kExKeyCount
};
const char* ExKeyText(ExKey key);

class Ex {
  public:
    explicit Ex(ExKey key);
    Ex(ExKey key, const char* detail);
    // An exception of a text of its own (the pixel operations' "Invalid
    // Pixel Format" and "Invalid BitsPerPixel").
    static Ex Text(const char* text);
    void Append(const char* text);
    ExKey Key() const { return key_; }
    const char* What() const { return text_.c_str(); }

  private:
    ExKey key_;
    std::string text_;  // at most 511 characters
};

// Reports the exception being handled (inside a catch), with a context.
void ReportException(const char* context);
using ExCallback = void (*)(const char* text, const char* caption);
// Installs the callback (null: the default box); the one before.
ExCallback SetExCallback(ExCallback callback);
void ExMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));
void ShowMessageF(const char* format, ...) __attribute__((format(printf, 1, 2)));
const char* FormatStatic(const char* format, ...) __attribute__((format(printf, 1, 2)));
void ShowLastSystemError();

// The trace log (<config folder>/<program>.log) and its scrambled lines.
void LogPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void LogScrambled(const char* format, ...) __attribute__((format(printf, 1, 2)));
void LogClose();
// A length byte, then the bytes XOR the key.
void ScrambleText(const char* text, std::uint8_t* buffer, std::size_t size);
void UnscrambleText(const std::uint8_t* scrambled, char* text, std::size_t size);

}  // namespace photo
