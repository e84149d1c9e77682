#pragma once
// The interpreter state: the token source, the run mode of the statement being
// run, the program run state and the language version of the running source.
// One process-wide instance; every nested run saves it whole and restores it.
#include "core/apprec.h"
#include "core/types.h"
#include "kestrel/lexer.h"
#include "tables/tabledef.h"

struct AppRec;

// The statement file a run reads. The lexer reads it through the embedded
// state (current file of the include stack and its line number), which is
// what error locations show.
struct IncludeFrame : LexFileState {
    MemHandle handle;            // the block this frame lives in
    std::int32_t statementLine;  // line of the statement being run; 0 before the first
};

// Program run states.
enum : std::uint8_t { kProgramRunning = 1, kProgramEnding = 2 };
// Handler dispositions set by the Event statement.
enum : std::uint8_t { kDispositionNone = 0, kDispositionPass = 1, kDispositionClear = 2 };

IncludeFrame* CurrentIncludeFrame();
void SetCurrentIncludeFrame(IncludeFrame* frame);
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

// The saved state of one run.
struct InterpreterContext {
    IncludeFrame* includeFrame;
    MemHandle includeHandle;
    LexFileState* lexFile;
    LexerState lexer;  // text position, source kind, token cell and token text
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
Flag16 RunStatements(const char* text, FileHandle file, std::int32_t linesRead,
                     TableDefinitionContext* definition);
// How many runs are nested now (0 outside any).
int RunNestingDepth();

// Ends the running program once its current statement returns (Terminate Application).
void EndRunningApplication();

// Handlers of the statements that end or steer a run.
Flag16 EndStatement();
Flag16 ErrorStatement();
Flag16 EventStatement();
Flag16 SetEventProcessing();
// Set by "Set Event Processing Off" for the running program (0 when none runs).
std::int16_t EventProcessingOff();

// What End Orvane calls to leave the program (the frame installs it); the
// default ends a headless run once the current statement returns.
void SetAppExitHook(void (*hook)(int ask, int flags));
// Leaves the program as End Orvane does (ask: the Interactive form).
void AppExit(int ask);
// Set by End Orvane when no frame handles the exit: the headless main job
// stops running further files.
Flag16 AppExitRequested();
void ClearAppExitRequest();
