#pragma once
// The interpreter state: the token source, the run mode of the statement being
// run, the program run state and the language version of the running source.
// One process-wide instance; every nested run saves it whole and restores it.
#include "core/types.h"
#include "kestrel/lexer.h"

struct AppRec;
struct BaseTableRec;

// The statement file a run reads. The lexer reads it through the embedded
// state (current file of the include stack and its line number), which is
// what error locations show.
struct IncludeFrame : LexFileState {
    MemHandle handle;            // the block this frame lives in
    std::int32_t statementLine;  // line of the statement being run; 0 before the first
};

// State of a table definition file being run; all zeros outside such a run.
struct TableDefinitionContext {
    std::int16_t active;            // nonzero while a definition file runs
    std::uint8_t stage;             // 1 Definition Table begun, 2 Create View, 3 raster/WMS type, 4 query loaded
    BaseTableRec* table;            // the table being filled
    MemHandle dataFileName;         // from the File clause
    FileHandle file;                // the definition file itself
    MemHandle rasterRecord;         // raster or WMS record of the type clause
    std::int16_t quietIndex;        // no warning for a missing index file
    std::uint8_t openMode;          // copied by Create View
    MemHandle shapefileRecord;
    MemHandle wfsRecord;
    std::int16_t legacy;            // 1: old-format definition read by the legacy reader
    MemHandle metadataTree;
    std::int16_t metadataWritable;
    std::int16_t seamless;
    std::int16_t drillDown;
    // Versions from the header lines, for the table being read.
    std::int16_t version;
    std::int16_t readEntireVersion;
    std::int16_t editVersion;
    std::int16_t readOnly;  // 1: the edit version is newer than this program
};

constexpr std::int16_t kSyntaxUnrestricted = 9999;

// Run modes.
enum : std::uint8_t { kRunText = 0, kRunProgram = 2 };
// Program run states.
enum : std::uint8_t { kProgramRunning = 1, kProgramEnding = 2 };
// Handler dispositions set by the Event statement.
enum : std::uint8_t { kDispositionNone = 0, kDispositionPass = 1, kDispositionClear = 2 };

// 0 while statement text runs, 2 while a compiled program runs.
std::uint8_t GetRunMode();
void SetRunMode(std::uint8_t mode);
IncludeFrame* CurrentIncludeFrame();
void SetCurrentIncludeFrame(IncludeFrame* frame);
std::int16_t SyntaxVersion();
void SetSyntaxVersion(std::int16_t version);
std::int16_t PendingSyntaxVersion();
void SetPendingSyntaxVersion(std::int16_t version);
std::uint8_t ProgramRunState();
void SetProgramRunState(std::uint8_t state);
std::uint8_t HandlerDisposition();
void SetHandlerDisposition(std::uint8_t disposition);
// Raised by the expression compiler while it compiles a Select used as a value.
std::int16_t NestedCompileFlag();
void SetNestedCompileFlag(std::int16_t flag);
// The live definition context (all zeros outside a definition file run).
TableDefinitionContext* CurrentDefinitionContext();

// Copies the index-th name of the program's source-file name table; empty
// outside run mode 2.
Flag16 ReadAppProcName(AppRec* program, int index, char* buffer, std::size_t size);

// The saved state of one run.
struct InterpreterContext {
    IncludeFrame* includeFrame;
    MemHandle includeHandle;
    LexFileState* lexFile;
    LexerState lexer;          // text position, source kind, token cell and token text
    std::int16_t nestedCompile;
    std::uint8_t runMode;
    std::uint8_t programRunState;
    std::int16_t syntaxVersion;
    TableDefinitionContext definition;
};

// Copies the live state into `block` and clears it for a new run.
void SaveInterpreterContext(InterpreterContext* block);
void RestoreInterpreterContext(const InterpreterContext* block);

// Runs statements from exactly one source: `text`, or the open statement file
// `file` (positioned after its header, `linesRead` lines before that point), or
// neither for the current procedure of the running compiled program. The
// definition context, when given, is copied in before and back after the run.
Flag16 RunStatements(const char* text, FileHandle file, std::int32_t linesRead, TableDefinitionContext* definition);

// What the compiled-program side supplies; without it a program run ends at once.
struct ProgramRunHooks {
    void (*endApplication)(AppRec* app, int runEndHandler);
    void (*endApplicationIfIdle)();
};
void SetProgramRunHooks(const ProgramRunHooks* hooks);

// Handlers of the statements that end or steer a run.
Flag16 EndStatement();
Flag16 ErrorStatement();
Flag16 EventStatement();
Flag16 SetEventProcessing();
// Set by "Set Event Processing Off" while a program runs.
std::int16_t EventProcessingOff();

// What End Orvane calls to leave the program (the frame installs it); the
// default ends a headless run once the current statement returns.
void SetAppExitHook(void (*hook)(int ask, int flags));
// Set by End Orvane when no frame handles the exit: the headless main job
// stops running further files.
Flag16 AppExitRequested();
void ClearAppExitRequest();
