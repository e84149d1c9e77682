// The statement runner: one loop over the statements of a text, a statement
// file or a compiled procedure, with the whole interpreter state saved before
// and restored after, so runs nest freely.
#include "kestrel/runstate.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

#include "core/apprec.h"
#include "core/errors.h"
#include "core/memory.h"
#include "core/messages.h"
#include "kestrel/clauses.h"
#include "kestrel/dispatch.h"
#include "kestrel/kwids.h"
#include "kestrel/lexcache.h"
#include "kestrel/program.h"
#include "kestrel/wintext.h"
#include "kestrel_lib/appfiles.h"
#include "res/msgids.h"
#include "tables/tablerec.h"

namespace {

struct InterpreterState {
    std::uint8_t programRunState = kProgramRunning;
    std::int16_t pendingSyntaxVersion = 0;
    std::int16_t nestedCompile = 0;
    std::uint8_t disposition = kDispositionNone;
    IncludeFrame* include = nullptr;
    TableDefinitionContext definition{};
};

InterpreterState gState;
void (*gAppExitHook)(int, int) = nullptr;
Flag16 gExitRequested = 0;
// Event processing of the running program (Set Event Processing Off).

}  // namespace

IncludeFrame* CurrentIncludeFrame() {
    return gState.include;
}
void SetCurrentIncludeFrame(IncludeFrame* frame) {
    gState.include = frame;
}
std::int16_t PendingSyntaxVersion() {
    return gState.pendingSyntaxVersion;
}
void SetPendingSyntaxVersion(std::int16_t version) {
    gState.pendingSyntaxVersion = version;
}
std::uint8_t ProgramRunState() {
    return gState.programRunState;
}
void SetProgramRunState(std::uint8_t state) {
    gState.programRunState = state;
}
std::uint8_t HandlerDisposition() {
    return gState.disposition;
}
void SetHandlerDisposition(std::uint8_t disposition) {
    gState.disposition = disposition;
}
std::int16_t NestedCompileFlag() {
    return gState.nestedCompile;
}
void SetNestedCompileFlag(std::int16_t flag) {
    gState.nestedCompile = flag;
}
TableDefinitionContext* CurrentDefinitionContext() {
    return &gState.definition;
}

namespace {
// The lexer's state as a run leaves it: the token text is copied up to its
// end, not the whole buffer (a run of one short statement copies it twice).
void CopyLexerStateUsed(LexerState* to, const LexerState* from) {
    constexpr std::size_t head = offsetof(LexerState, buffer);
    constexpr std::size_t tail = offsetof(LexerState, scan);
    static_assert(tail >= head + sizeof from->buffer, "the token buffer lies between head and tail");
    std::memcpy(static_cast<void*>(to), static_cast<const void*>(from), head);
    const std::size_t used = strnlen(from->buffer, sizeof from->buffer - 1) + 1;
    std::memcpy(to->buffer, from->buffer, used);
    std::memcpy(reinterpret_cast<char*>(to) + tail, reinterpret_cast<const char*>(from) + tail,
                sizeof(LexerState) - tail);
}
}  // namespace

void SaveInterpreterContext(InterpreterContext* block) {
    block->includeFrame = gState.include;
    block->includeHandle = gState.include ? gState.include->handle : nullptr;
    block->lexFile = LexCurrentFile();
    CopyLexerStateUsed(&block->lexer, &gLexer);
    block->nestedCompile = gState.nestedCompile;
    block->runMode = GetRunMode();
    block->programRunState = gState.programRunState;
    block->syntaxVersion = SyntaxVersion();
    block->definition = gState.definition;

    // A new run starts from a clean source; the token cell and text stay as
    // they are (they are overwritten by the first token).
    gState.include = nullptr;
    LexSetCurrentFile(nullptr);
    gLexer.scan = nullptr;
    gLexer.fileReading = 0;
    gLexer.cursor = nullptr;
    gLexer.replayLine = nullptr;
    gState.nestedCompile = 0;
    SetRunMode(kRunText);
    gState.definition = TableDefinitionContext{};
    gState.programRunState = kProgramRunning;
    SetSyntaxVersion(kSyntaxUnrestricted);
}

void RestoreInterpreterContext(const InterpreterContext* block) {
    gState.include = block->includeFrame;
    LexSetCurrentFile(block->lexFile);
    CopyLexerStateUsed(&gLexer, &block->lexer);
    gState.nestedCompile = block->nestedCompile;
    SetRunMode(block->runMode);
    gState.programRunState = block->programRunState;
    SetSyntaxVersion(block->syntaxVersion);
    gState.definition = block->definition;
}

namespace {
// Runs nest through statements that run text; a text that runs itself must
// end in an error, not in the stack running out.
constexpr int kMaxRunNesting = 64;
int gRunNesting = 0;
// A run at the top starts from what anything outside it may have changed,
// and lets go of the table files its statements kept open.
struct RunNestingGuard {
    RunNestingGuard() {
        if (++gRunNesting == 1) {
            ExprCacheInvalidate();
            TableHoldOpens(1);
        }
    }
    ~RunNestingGuard() {
        if (--gRunNesting == 0) {
            TableHoldOpens(0);
            ExprCacheInvalidate();
        }
    }
    RunNestingGuard(const RunNestingGuard&) = delete;
    RunNestingGuard& operator=(const RunNestingGuard&) = delete;
};

// The saved state of the run at each nesting depth, made once and kept: a
// program that runs one statement text a row pays no allocation for it.
InterpreterContext* SavedContextAt(int depth) {
    static MemHandle handles[kMaxRunNesting + 1];
    static InterpreterContext* blocks[kMaxRunNesting + 1];
    if (depth < 0 || depth > kMaxRunNesting) return nullptr;
    if (!blocks[depth] && !AllocHandle(sizeof(InterpreterContext), &handles[depth], &blocks[depth]))
        return nullptr;
    return blocks[depth];
}
}  // namespace

int RunNestingDepth() {
    return gRunNesting;
}

Flag16 RunStatements(const char* text, FileHandle file, std::int32_t linesRead,
                     TableDefinitionContext* definition) {
    RunNestingGuard nesting;
    if (gRunNesting > kMaxRunNesting) {
        ReportError(kSevError, kMsgTooComplex);
        return 0;
    }
    InterpreterContext* ctx = SavedContextAt(gRunNesting);
    if (!ctx) return 0;
    SaveInterpreterContext(ctx);
    WindowTextRunStarts(gRunNesting);
    // What a restricted run compiles is compiled anew and checked.
    if (WindowTextFunctionsRestricted()) ExprCacheInvalidate();

    if (definition) gState.definition = *definition;
    if (gState.pendingSyntaxVersion) {
        SetSyntaxVersion(gState.pendingSyntaxVersion);
        gState.pendingSyntaxVersion = 0;
    }

    Flag16 result = 1;
    bool sourceReady = true;
    MemHandle frameHandle = nullptr;
    IncludeFrame* frame = nullptr;
    if (text) {
        SetRunMode(kRunText);
        LexBeginText(text);
    } else if (file > 0) {
        SetRunMode(kRunText);
        if (AllocHandle(sizeof(IncludeFrame), &frameHandle, &frame)) {
            frame->handle = frameHandle;
            frame->statementLine = 0;
            gState.include = frame;
            LexBeginFile(frame, file, linesRead);
        } else {
            sourceReady = false;
            result = 0;
        }
    } else {
        SetRunMode(kRunProgram);
        gState.programRunState = kProgramRunning;
    }

    AppRec* endedApp = nullptr;
    if (sourceReady) {
        AdvanceToken();
        for (;;) {
            // An include line stops the reading until the statement before it
            // has run; what the include meets is an error of its own line.
            if (frame && result && !HaveToken() && frame->includePending) {
                frame->statementLine = frame->includeLine;
                if (LexTakeInclude() < 0) {
                    result = 0;
                    break;
                }
                AdvanceToken();
                continue;
            }
            if (!result || !HaveToken() || gExitRequested ||
                (GetRunMode() == kRunProgram && gState.programRunState != kProgramRunning))
                break;
            // The parser reads ahead into the next statement, so its line is
            // taken before the statement runs.
            if (frame) frame->statementLine = frame->line;
            result = DispatchStatement();
        }
        if (frame) {
            LexEndFile(frame);
            LexSetCurrentFile(nullptr);
            gState.include = nullptr;
            FreeHandle(&frameHandle);
        }
        if (GetRunMode() == kRunProgram) {
            if (gState.programRunState == kProgramEnding || !result) {
                endedApp = RunningApp();
                if (!endedApp || AppIsLoaded(endedApp)) EndApplication(static_cast<KsxApp*>(endedApp), 1);
                CloseAppFiles(endedApp);
            } else {
                EndApplicationIfIdle();
            }
        }
    }

    if (definition) *definition = gState.definition;
    RestoreInterpreterContext(ctx);
    WindowTextRunEnds(gRunNesting);

    if (result && ErrCount() != 0) result = 0;
    if (endedApp && RunningApp() == endedApp) gState.programRunState = kProgramEnding;
    return result;
}

// ---- End, Error, Event, Set Event Processing ------------------------------

std::int16_t EventProcessingOff() {
    KsxApp* app = RunningKsx();
    return app ? app->eventProcessingOff : 0;
}

void SetAppExitHook(void (*hook)(int ask, int flags)) {
    gAppExitHook = hook;
}
void AppExit(int ask) {
    if (gAppExitHook)
        gAppExitHook(ask, 0);
    else
        gExitRequested = 1;
}
Flag16 AppExitRequested() {
    return gExitRequested;
}
void ClearAppExitRequest() {
    gExitRequested = 0;
}

void EndRunningApplication() {
    if (RunningApp()) gState.programRunState = kProgramEnding;
}

Flag16 EndStatement() {
    AdvanceToken();
    if (!ExpectKeyword(kKwOrvane)) return 0;
    int interactive = 0;
    if (TestKeyword(kKwInteractive)) {
        interactive = 1;
        AdvanceToken();
    }
    // Headless: no frame to close, so the running of statements stops.
    AppExit(interactive);
    return 1;
}

Flag16 ErrorStatement() {
    AdvanceToken();
    std::int32_t number = 0;
    if (!ParseIntExpr(&number)) return 0;
    if (number > 0 && ResStringExists(number)) {
        ReportError(kSevError, number);
    } else {
        char text[24];
        std::snprintf(text, sizeof text, "%ld", static_cast<long>(number));
        ReportError(kSevError, kMsgErrorNumber, text);
    }
    return 0;
}

Flag16 EventStatement() {
    AdvanceToken();
    std::uint8_t value = 0;
    if (TestKeyword(kKwClear))
        value = kDispositionClear;
    else if (TestKeyword(kKwPass))
        value = kDispositionPass;
    if (!value) {
        char word[32];
        word[0] = '\0';
        if (HaveToken()) TokenText(CurrentToken(), word, sizeof word);
        ReportError(kSevError, kMsgEventWord, word);
        return 1;
    }
    AdvanceToken();
    if (GetRunMode() == kRunProgram) gState.disposition = value;
    return 1;
}

Flag16 SetEventProcessing() {
    // Entered on "event" (the Set dispatcher consumed "set").
    AdvanceToken();
    if (!ExpectKeyword(kKwProcessing)) return 0;
    int on = ParseOnOff(1);
    // The running program's own setting: it ends with the program.
    KsxApp* app = RunningKsx();
    if (GetRunMode() == kRunProgram && app) app->eventProcessingOff = on ? 0 : 1;
    return 1;
}
