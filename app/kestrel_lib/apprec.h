#pragma once
// The record of a running compiled Kestrel application, as far as the core
// services read it.
#include "core/types.h"

struct ProcFrame {
    ProcFrame* next;
    std::int32_t line;           // current line number
    std::uint8_t sourceIndex;    // index into the source-file name table
    std::int16_t onErrorSet;     // nonzero when an OnError handler is set
    std::int32_t handlerPos;     // code position of the handler
    std::int32_t resumePos;      // where the handler resumes
    std::int16_t inHandler;
    std::int32_t codePos;        // current code position relative to the procedure start
};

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
    std::int16_t dateFormatFlag;  // nonzero: dates read month first
    std::int16_t syntaxVersion;
    const unsigned char* sourceNames;  // source-file names, each with a length byte
    std::uint32_t sourceNamesSize;
    SavedTablePos* savedPositions;
    std::uint8_t csysIndex;       // current coordinate system (session table index)
    std::int16_t units[3];        // current paper, distance and area units
    char programPath[260];        // full path of the program file; empty when unknown
};

// The running application, or null when no program runs.
AppRec* RunningApp();
void SetRunningApp(AppRec* app);

Flag16 CodeSeek(AppRec* program, ProcFrame* frame, std::int32_t position);
std::int32_t CodeTell(AppRec* program, ProcFrame* frame);
