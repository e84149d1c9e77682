#pragma once
// The record of a running compiled Kestrel application, as far as the core
// services read it.
#include "core/types.h"

struct ProcFrame {
    ProcFrame* next;
    std::int32_t line;         // current line number
    std::uint8_t sourceIndex;  // index into the source-file name table
    std::int16_t onErrorSet;   // nonzero when an OnError handler is set
    std::int32_t handlerPos;   // code position of the handler
    std::int32_t resumePos;    // where the handler resumes
    std::int16_t inHandler;
    std::int32_t codePos;    // current code position relative to the procedure start
    std::int32_t codeStart;  // absolute file position of the procedure's code
};

// The code window of a program file: 2,048 bytes of the file kept in memory.
constexpr int kCodeWindowSize = 2048;

struct SavedTablePos {
    SavedTablePos* next;
    void* table;
    std::int32_t row;
};

struct AppRec {
    ProcFrame* frames;            // the list of procedure frames
    ProcFrame* current;           // the current frame
    std::int16_t errorTrap;       // set while the OnError handler runs
    std::int16_t errorHandler;    // set by an OnError statement with a target
    std::int16_t neutralNumbers;  // the "number" setting of the application
    std::int16_t dateWindow;      // two-digit-year window, -1 for the current century
    std::int16_t neutralDates;    // the "date" setting: nonzero writes and reads dates month first
    std::int16_t syntaxVersion;
    const unsigned char* sourceNames;  // source-file names, each with a length byte
    std::uint32_t sourceNamesSize;
    SavedTablePos* savedPositions;
    std::uint8_t csysIndex;  // current coordinate system (session table index)
    std::int16_t units[3];   // current paper, distance and area units
    char programPath[260];   // full path of the program file; empty when unknown
    FileHandle file;         // the program file, open for the whole run
    std::int32_t fileLength;
    std::int32_t windowStart;   // file position of the window's first byte
    std::int32_t windowOffset;  // read offset inside the window
    std::int32_t windowFilled;  // bytes of the window read from the file
    std::uint8_t window[kCodeWindowSize];
};

// How statements run now, read by every layer: 0 while statement text runs, 2
// while a compiled program runs; and the language version of the running
// source (kSyntaxUnrestricted outside a versioned program). The interpreter
// sets both and saves them with the rest of its state.
constexpr std::int16_t kSyntaxUnrestricted = 9999;
enum : std::uint8_t { kRunText = 0, kRunProgram = 2 };
std::uint8_t GetRunMode();
void SetRunMode(std::uint8_t mode);
std::int16_t SyntaxVersion();
void SetSyntaxVersion(std::int16_t version);

// The running application, or null when no program runs.
AppRec* RunningApp();
void SetRunningApp(AppRec* app);

// The code window. Reads give 1, or 0 after message 857 (past the file's end
// or a failed read). The lower bound of a refill is the frame's code start.
Flag16 CodeRefill(AppRec* program, std::int32_t lowerBound);
Flag16 CodeReadByte(AppRec* program, ProcFrame* frame, std::uint8_t* byte);
Flag16 CodeReadWord(AppRec* program, ProcFrame* frame, std::uint16_t* word);
Flag16 CodeReadLong(AppRec* program, ProcFrame* frame, std::uint32_t* value);
// Positions are offsets from the frame's code start; a seek always refills.
Flag16 CodeSeek(AppRec* program, ProcFrame* frame, std::int32_t position);
std::int32_t CodeTell(AppRec* program, ProcFrame* frame);
// Copies the index-th name of the program's source-file name table; empty
// outside run mode 2.
Flag16 ReadAppProcName(AppRec* program, int index, char* buffer, std::size_t size);
