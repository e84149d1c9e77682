#pragma once
// Compiled Kestrel programs: the loaded applications, their procedure frames
// and variables, the code stream the interpreter reads in run mode 2, calls of
// procedures from outside the program, ending applications and the deferred
// statement queue.
#include <cstdint>
#include <string>
#include <vector>

#include "core/apprec.h"
#include "core/types.h"
#include "values/value.h"

struct ScriptDialog;

// Sizes of the compiled file's fixed records.
constexpr int kKsxHeaderSize = 64;
constexpr int kKsxNamesBlockSize = 20;
constexpr int kKsxVarRecordSize = 8;
constexpr int kKsxProcHeaderSize = 40;
constexpr int kKsxBodyOffset = 256;  // where the body starts for versions above 299
constexpr std::uint32_t kKsxTrailer = 1000000;
constexpr int kKsxHandlerCount = 13;
constexpr int kHandlerSlotTool = 3;  // the program's own tool

// Variable types that only compiled programs have: an array cell (28) and a
// structure cell (29) point at a VarBlock of element or member cells.
constexpr std::uint8_t kValStruct = kValArray2;

// One declared library of an application.
struct DeclaredLibrary {
    void* handle;  // null until first use
    std::string path;
    std::vector<std::string> functions;
};

struct SharedTable {
    std::uint32_t offset;
    ValueCell* cells;
    std::int32_t count;
};

struct KsxFrame : ProcFrame {
    std::uint32_t base;
    std::uint32_t codeOffset, poolOffset, localsOffset, sharedOffset;
    std::uint16_t poolSize, textEntries, localCount, sharedCount, moduleIndex;
    std::uint8_t resultType;
    std::vector<std::uint8_t> pool;
    ValueCell* locals;
    ValueCell* shared;
    std::int32_t savedPos;     // the caller's position when this frame called on
    std::int16_t inStatement;  // token mode
    std::int32_t restartPos;   // start of the statement that may fail (Resume form 2)
    std::int16_t handlerEntered;
    ValueCell result;
    std::uint8_t keptTruth;  // the last condition of code 253
};

struct KsxApp : AppRec {
    KsxApp* next;
    std::vector<std::uint8_t> bytes;  // the whole file, for its tables
    std::uint32_t headerPos;
    std::uint32_t globalsOffset, procsOffset, structsOffset, namesOffset, libsOffset;
    std::uint16_t globalCount, procCount, libCount;
    std::uint32_t names[5];
    std::uint16_t version;
    std::int32_t charset;
    ValueCell* globals;
    ValueCell* pending;  // pending call arguments
    std::int32_t pendingCount;
    ValueCell result;
    std::uint8_t lastResultType;
    std::uint32_t handlerOffset[kKsxHandlerCount];
    std::int16_t handlerEnabled[kKsxHandlerCount];
    std::vector<DeclaredLibrary> libraries;
    std::vector<SharedTable> sharedTables;
    std::vector<std::vector<std::uint8_t>> moduleNames;  // flat source-name lists, one per module
    std::int32_t frameCount;
    std::int32_t runFloor;  // the run ends when the frames drop to this count
    std::int16_t endsSession;
    std::int16_t ending;
    std::int16_t eventProcessingOff;
    std::int16_t progressRuns;
    std::int16_t noProgressBars;         // Set ProgressBars Off
    std::vector<ScriptDialog*> dialogs;  // current one last
    std::int32_t dialogsOpen;
};

// ---- loading -------------------------------------------------------------
// Loads the program whose body starts at `bodyPos` of the open file. The
// loaded application keeps the file. 1, or 0 after reporting (the file is
// then closed and released, nothing stays loaded).
Flag16 LoadCompiledProgram(FileHandle file, const char* path, std::uint32_t bodyPos, int version, int charset,
                           int endsSession, KsxApp** app, std::uint32_t* mainOffset);

// ---- the loaded applications -----------------------------------------------
KsxApp* FirstLoadedApp();
// The loaded applications as the notification runners walk them (null or 0
// for an application that is not loaded).
AppRec* LoadedAppFirst();
AppRec* LoadedAppNext(AppRec* app);
std::int32_t LoadedAppHandlerOffset(AppRec* app, int slot);
std::int16_t LoadedAppHandlerEnabled(AppRec* app, int slot);
Flag16 LoadedAppCall(AppRec* app, std::int32_t offset);
Flag16 AppIsLoaded(const AppRec* app);
KsxApp* RunningKsx();

// Runs one procedure of an application to its end; 1 when an application
// runs after the call.
Flag16 CallProcedure(KsxApp* app, std::uint32_t offset);
// Ends an application (null: the running one).
void EndApplication(KsxApp* app, int runEndHandler);
Flag16 EndApplicationIfIdle();
// Ends every loaded application (shut-down, tests).
void EndAllApplications();

// Frames and variables.
Flag16 EnterProcedure(KsxApp* app, std::uint32_t absoluteOffset);
Flag16 ReturnFromProcedure(KsxApp* app);
void FreeProcFrame(KsxFrame* frame);
Flag16 LoadVariableCells(KsxApp* app, std::uint32_t tableOffset, int count, ValueCell** cells);
Flag16 LoadStructureCells(KsxApp* app, ValueCell* cell, int structureIndex);
Flag16 ArraySetSize(KsxApp* app, ValueCell* cell, std::int32_t count, int type, int structureIndex,
                    int width);
void FreeVariableCells(ValueCell* cells, int count);
void FreeVariableCell(ValueCell* cell);

// The code stream (installed into the lexer and the expression compiler).
void NextCompiledToken();
struct ExprWork;
Flag16 ReadCompiledExpression(ExprWork* work);
Flag16 CodeFlushErrors();
// Reads an argument list into the application's pending arguments.
Flag16 ReadArgumentList(KsxApp* app, KsxFrame* frame);

// Declared library calls.
Flag16 CallDeclaredFunction(int libraryIndex, int functionIndex, int resultType);
void* LoadDeclaredLibrary(const char* programFile, const char* name);
void FreeDeclaredLibraries(KsxApp* app);
// Off: declared calls fail as if no library were found (the fuzz target runs
// programs from its input with them off).
void DeclaredCallsSetEnabled(int on);

// Deferred statements, addressed to an application by its path (or to none).
Flag16 QueueDeferredStatement(const char* appPath, const char* text);
void RunDeferredStatements();
int DeferredStatementCount();

// Names and lookups for automation and DDE.
Flag16 AppNameMatches(const char* name, const char* path);
Flag16 FindAppByName(const char* name, char* pathBuffer, std::size_t size);
Flag16 AppListName(char* buffer, std::size_t size, int restart);
Flag16 AppProcNameAt(KsxApp* app, const char* name, std::uint32_t* offset);
int AppGlobalType(KsxApp* app, int index);
Flag16 AppGlobalName(KsxApp* app, int index, char* buffer, std::size_t size);
Flag16 AppGlobalSetText(KsxApp* app, int index, const char* text);
// The index of a global by name, without regard to case; -1 when none.
int AppGlobalIndexByName(KsxApp* app, const std::string& name);
// The cell a reference written as text names in the application: a local of
// the current procedure or a global, then ".member" and "(element)" parts.
Flag16 AppVarRefFromText(const char* text, KsxApp* app, ValueCell** array, int* cell);
// The variable a server query names: of `app`, else of the running
// compiled program, else among the interactive variables.
Flag16 CompiledVarRefForQuery(KsxApp* app, const char* text, ValueCell** array, int* cell);
Flag16 AppAutomationQuery(const char* appPath, const char* text, ValueCell* result);
// Runs the notification handler of the application (null: the first) with
// the text in CommandInfo 1000; always 0.
Flag16 AppAutomationNotify(const char* appPath, const char* text);
// A global's display width (null buffer), or its plain text at automatic
// precision (1, or 0 for an index outside the globals, an array or a structure).
int AppGlobalValueText(KsxApp* app, int index, char* buffer, std::size_t size);
// Runs the handler of `slot` with `text` in CommandInfo 1000 and copies the
// application's result; 0 when the handler is not enabled or ends the application.
Flag16 AppRunHandlerText(KsxApp* app, int slot, const char* text, ValueCell* result);
Flag16 AnyAppHasHandler3(int kind);

// Run Application <path>: runs a program, workspace or other statement file.
Flag16 RunApplicationStmt();

// Runs a compiled program named by path (the file runner's program branch).
Flag16 RunProgramFile(FileHandle file, const char* path, int version, int endsSession);

// Shared between the run-time files.
void KsxNameOnly(const char* path, char* out, std::size_t size);
void UnlinkApp(KsxApp* app);
void SetModuleNames(KsxApp* app, int module);
KsxFrame* CurrentFrame(KsxApp* app);
// Resolves a variable reference read from the code (kind byte already read).
Flag16 ReadCompiledVarRef(KsxApp* app, KsxFrame* frame, int kind, ValueCell** cells, int* index,
                          std::uint8_t* access);
// Stores `value` (taken over) into cells[index]: converted to the cell's type
// for a plain assignment code, else moved in; a global's DDE clients hear of it.
Flag16 AssignVariableValue(ValueCell* cells, int index, KsxApp* app, int assignCode, int varCode,
                           ValueCell* value);
// Compiles and evaluates one expression of the code stream.
Flag16 ReadEvaluate(ValueCell* value);

// A program run that ended in an error not taken by a trap (read and cleared).
void NoteProgramFailure();
Flag16 TakeProgramFailure();

// For the clause parsers: a variable of the running program named by a
// reference expression, and a procedure of the running program by name.
Flag16 ProgramVariableRef(ValueCell** cell, int* index);
Flag16 ProgramProcedureOffset(const char* name, std::uint32_t* offset);

#if ORV_TEST_HOOKS
// The next check between statements (idle files, Ctrl+Break, pending events)
// is due at once.
void ProgramIdleCheckDue();
#endif

// Installs the program run time into the interpreter's hooks.
void ProgramStart();
