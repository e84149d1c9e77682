// Procedure frames and the code stream of a compiled program: between
// statements the stream carries out calls, jumps, assignments and error traps
// itself; inside a statement it hands tokens to the parsers, and expressions
// to the expression compiler.
#include <cstdio>
#include <cstring>
#include <new>

#include "core/charset.h"
#include "core/errors.h"
#include "core/file.h"
#include "core/utils.h"
#include "kestrel/dde.h"
#include "kestrel/expr.h"
#include "kestrel/hooks.h"
#include "kestrel/lexer.h"
#include "kestrel/program.h"
#include "kestrel/runstate.h"
#include "res/msgids.h"

namespace {

// Runs the byte code of a compiled program, one frame per active procedure. NextCompiledToken is
// the main loop: between statements it carries out codes itself, and after a statement code it
// lets TokenMode hand single tokens to the parsers until the end-of-statement code. Values in the
// stream go through EvaluateInto, whose compilation step is fed by ReadCompiledExpression, which
// turns stream bytes into expression code. A call first reads its arguments into the app's pending
// list, then EnterProcedure moves them into the new frame's locals. Failures travel through
// FailStep to the program's error trap, or end the run.
constexpr std::int32_t kMaxCallDepth = 2048;

// All these codes lie above 127, because TokenMode takes a byte below 128 as the first half of a
// two-byte keyword id. Some codes have one meaning between statements and another inside an
// expression: the statement code, for instance, starts a sub-select there.
enum : std::uint8_t {
    kCodeVarShared = 225,
    kCodeElse = 226,
    kCodeEndProgram = 227,
    kCodeEndSession = 228,
    kCodeCallLibraryExpr = 229,
    kCodeCallLibrary = 230,
    kCodeStoreResult = 231,
    kCodeCallProgramExpr = 232,
    kCodeResume = 233,
    kCodeOnError = 234,
    kCodeAssign = 235,
    kCodeSubscriptConst = 236,
    kCodeCall = 237,
    kCodeCallRelative = 238,
    kCodeJumpTrue = 239,
    kCodeConstant = 241,
    kCodeVarLocal = 242,
    kCodeVarGlobal = 243,
    kCodeCallRelativeExpr = 244,
    kCodeBuiltin = 245,
    kCodeJump = 246,
    kCodeJumpFalse = 247,
    kCodeReturn = 248,
    kCodeReplace = 249,
    kCodeLine = 250,
    kCodeSource = 251,
    kCodeStatement = 252,
    kCodeExpression = 253,
    kCodeEndStatement = 254,
    kCodeEndExpression = 255,
};

// Counts nested ReadCompiledExpression calls. At depth 1 inside a statement the end of an
// expression also fetches the parser's next token, so a wrong count would skip or lose tokens.
// SubSelectItem sets it to 0 for a while.
int gExprDepth = 0;
Flag16 gPendingError = 0;
// Stays set until TakeProgramFailure reads it, so a failure is still known after the run has
// stopped.
Flag16 gFailed = 0;

// Ends the run without freeing frames. The null cursor tells the parsers there is no token, and
// NextCompiledToken returns at once while the state is not running.
void Stop() {
    SetProgramRunState(kProgramEnding);
    gLexer.cursor = nullptr;
}

// Returns 0 so that a reader can report and fail in one statement. It does not stop the program;
// the caller has to do that.
Flag16 Malformed() {
    gFailed = 1;
    ReportError(kSevError, kMsgProgramCodeBad);
    return 0;
}

// Reads low byte first and one byte at a time, so the address needs no alignment: the bytes 1, 2,
// 0, 0 give 513.
std::uint32_t Rd32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint16_t Rd16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

// A value of `type` with nothing in it.
void EmptyOfType(ValueCell* cell, int type) {
    // The old content is overwritten, not freed, so the cell must not own anything on entry.
    std::memset(cell, 0, sizeof *cell);
    // All three text types end up as kValString, so a later assignment treats them alike.
    if (type == kValString || type == kValName || type == kValChar) {
        char* text = nullptr;
        cell->type = kValString;
        AllocValueString(0, cell, &text);
        return;
    }
    cell->type = static_cast<std::uint8_t>(type);
    ClearValue(cell);
}

// Assigns with conversion to the target's own type.
Flag16 AssignConverted(ValueCell* target, const ValueCell* value) {
    // The assignment has to land in the variable a reference leads to, not in the reference cell
    // itself.
    target = ValueFollowRefs(target);
    if (target->type == kValArray || target->type == kValStruct) {
        ReportError(kSevError, kMsgBadType);
        return 0;
    }
    // A target without a type of its own has nothing to convert to, so it takes over the type of
    // the value along with its content.
    if (target->type == kValVarRef || target->type == kValNone) {
        FreeValue(target);
        return CopyValue(target, value);
    }
    if (target->type == kValString || target->type == kValName) return AssignValueGrow(target, value);
    return AssignValue(target, value);
}

// Hands queued errors on after a failed step: to the armed trap, or shown;
// the program stops when no trap took them.
void FailStep() {
    // Callers may carry on with their loop afterwards: if the trap took the errors the run goes
    // on, otherwise Stop has changed the run state and the loop ends on its own check.
    gPendingError = 1;
    // A step can fail without queuing an error. A general message is added then, so the flush has
    // something to hand on.
    if (ErrCount() == 0) ReportError(kSevError, kMsgStatementFailed);
    if (!CodeFlushErrors()) {
        gFailed = 1;
        Stop();
    }
}

// Between statements, at most every 0.3 seconds: idle files close, Ctrl+Break
// ends the program, and pending events run unless the program switched event
// processing off or its error handler runs. False when the program must stop.
std::uint32_t gLastIdleCheck = 0;
bool IdleCheck(KsxApp* app) {
    std::uint32_t now = TickCount100();
    // Unsigned subtraction keeps this right when the counter wraps: now 5 and last 0xFFFFFFF0 give
    // 21, which is not yet due. The first difference that is due is 31.
    if (now - gLastIdleCheck <= 30) return true;
    gLastIdleCheck = now;
    FileCloseIdle();
    if (KestrelUserCancel()) {
        if (app->errorTrap) ErrClear();
        return false;
    }
    const KestrelHooks* h = KestrelGetHooks();
    if (h->idleEvents && !app->eventProcessingOff && !app->errorTrap) {
        h->idleEvents();
        // Event code may have unloaded the app or ended the run, so this is checked before
        // anything else touches the app.
        if (!AppIsLoaded(app) || ProgramRunState() != kProgramRunning) return false;
    }
    return true;
}

// Keeps the position of the statement's first code byte, so that Resume can run the whole
// statement again. While the trap is active nothing is recorded, or the handler's own statements
// would overwrite the position of the one that failed.
void RecordRestart(KsxApp* app, KsxFrame* f, std::int32_t codeAt) {
    if (f->onErrorSet && !app->errorTrap) f->restartPos = codeAt;
}

// Builds a keyword token in place and makes it the current one. The token is cleared first so that
// no text pointer or number from the previous token remains in it.
void SetKeyword(int id) {
    std::memset(&gLexer.token, 0, sizeof gLexer.token);
    gLexer.token.type = kValKeyword;
    gLexer.token.keyword = static_cast<std::uint16_t>(id);
    gLexer.keywordIndex = -1;
    gLexer.cursor = &gLexer.token;
    if (KeywordFlag(&gLexer.token)) ErrMarkStatement();
}

// The text of a pool entry at `offset` (NUL-terminated inside the pool).
const char* PoolText(KsxFrame* f, std::uint16_t offset) {
    // The search for the ending NUL is bounded by the pool, so a bad offset gives null instead of
    // a read past the end. With an empty pool every offset gives null.
    if (offset >= f->pool.size()) return nullptr;
    const void* end = std::memchr(f->pool.data() + offset, 0, f->pool.size() - offset);
    return end ? reinterpret_cast<const char*>(f->pool.data() + offset) : nullptr;
}

// The constant is stored as a type byte and a two-byte pool offset; the content is fetched from
// the frame's pool.
Flag16 ReadConstantToken(KsxApp* app, KsxFrame* f) {
    std::uint8_t type = 0;
    std::uint16_t off = 0;
    if (!CodeReadByte(app, f, &type) || !CodeReadWord(app, f, &off)) return 0;
    std::memset(&gLexer.token, 0, sizeof gLexer.token);
    gLexer.cursor = &gLexer.token;
    if (type == kValDecimal) {
        if (static_cast<std::size_t>(off) + 8 > f->pool.size()) return Malformed();
        double x = 0;
        // The number is copied out bytewise because its pool offset need not be aligned for a
        // double.
        std::memcpy(&x, f->pool.data() + off, 8);
        gLexer.token.type = kValDecimal;
        gLexer.token.num = x;
        return 1;
    }
    if (type == kValStringLit || type == kValNameLit || type == 22) {
        const char* text = PoolText(f, off);
        if (!text) return Malformed();
        std::size_t n = std::strlen(text);
        // Text longer than the lexer's buffer is cut, leaving one byte for the NUL.
        if (n > kTokenBufferSize - 1) n = kTokenBufferSize - 1;
        std::memcpy(gLexer.buffer, text, n);
        gLexer.buffer[n] = '\0';
        gLexer.token.type = type == 22 ? static_cast<int>(kValNameLit) : type;
        gLexer.token.ptr = gLexer.buffer;
        if (type == 22) {
            // A column by number: the name, ".COL" and the number's value.
            char name[kTokenBufferSize];
            // The name is set aside because evaluating the number reads on in the stream and may
            // put other text into the lexer's buffer.
            std::memcpy(name, gLexer.buffer, n + 1);
            ValueCell v{};
            if (!ReadEvaluate(&v)) return 0;
            std::int16_t col = 0;
            Flag16 ok = ValueToSmallInt(&v, &col);
            FreeValue(&v);
            if (!ok) return 0;
            // With the name T1 and the value 3 the token text becomes T1.COL3.
            std::snprintf(gLexer.buffer, kTokenBufferSize, "%.2180s.COL%d", name, col);
            // The token and the cursor are set up again, since the evaluation may have changed
            // both.
            std::memset(&gLexer.token, 0, sizeof gLexer.token);
            gLexer.token.type = kValNameLit;
            gLexer.token.ptr = gLexer.buffer;
            gLexer.cursor = &gLexer.token;
        }
        return 1;
    }
    // For the remaining types the token carries just the type; the offset has been read to keep
    // the stream in step but is not used.
    gLexer.token.type = type;
    return 1;
}

// Inside a statement: one token.
void TokenMode(KsxApp* app, KsxFrame* f) {
    // Line and source marks update the frame and loop on, since the parser must not see them; the
    // other codes yield one token or stop the run.
    for (;;) {
        std::uint8_t b = 0;
        if (!CodeReadByte(app, f, &b)) return Stop();
        switch (b) {
            case kCodeEndProgram:
            case kCodeEndSession: {
                if (b == kCodeEndSession) {
                    std::uint16_t id = 0;
                    if (!CodeReadWord(app, f, &id)) return Stop();
                    AppExit(id == kKwInteractive);
                }
                if (app->errorTrap) ErrClear();
                return Stop();
            }
            case kCodeConstant:
                if (!ReadConstantToken(app, f)) return Stop();
                return;
            case kCodeLine: {
                std::uint16_t line = 0;
                if (!CodeReadWord(app, f, &line)) return Stop();
                f->line = line;
                continue;
            }
            case kCodeSource: {
                std::uint8_t s = 0;
                if (!CodeReadByte(app, f, &s)) return Stop();
                f->sourceIndex = s;
                continue;
            }
            case kCodeExpression:
                // The expression code itself becomes the keyword. The stream then stands just
                // behind it, where the expression compiler starts reading once the parser asks for
                // a value.
                SetKeyword(kCodeExpression);
                return;
            case kCodeEndStatement:
                // With this cleared, the next NextCompiledToken call goes back to carrying out
                // codes between statements.
                f->inStatement = 0;
                SetKeyword(kKwEndOfStatement);
                return;
            default: {
                int id = b;
                // The low byte comes first: the bytes 5 and 1 give the id 5 + 256 = 261. A byte of
                // 128 or more is a complete id.
                if (b < 128) {
                    std::uint8_t hi = 0;
                    if (!CodeReadByte(app, f, &hi)) return Stop();
                    id = b + 256 * hi;
                }
                SetKeyword(id);
                return;
            }
        }
    }
}

// Compiles the expression at the stream position, evaluates it and frees the code again. On
// success the caller owns the value; on failure it has been released already.
Flag16 EvaluateInto(ValueCell* out) {
    // Cleared without freeing, so the caller must pass a cell that owns nothing. It also makes the
    // release after a failed binding harmless.
    std::memset(out, 0, sizeof *out);
    ExprCode code = nullptr;
    std::uint8_t cls = 0;
    if (!CompileExpression(&code, &cls)) return 0;
    Flag16 ok = 1;
    // The classes are ordered, and names stay unbound through compilation. Expressions up to the
    // program call class hold no names, so they skip the binding.
    if (cls > kExprClassProgramCall) ok = BindExpressionNames(0, nullptr, &code);
    if (ok) ok = EvaluateExpression(code, out);
    FreeExprCode(&code);
    if (!ok) FreeValue(out);
    return ok;
}

}  // namespace

#if ORV_TEST_HOOKS
void ProgramIdleCheckDue() {
    // Puts the last check 31 ticks back, just past the limit of 30, so that the next IdleCheck
    // does its work.
    gLastIdleCheck = TickCount100() - 31;
}
#endif

void NoteProgramFailure() {
    gFailed = 1;
}
// Reading the flag also clears it, so one failure is reported to one caller.
Flag16 TakeProgramFailure() {
    Flag16 failed = gFailed;
    gFailed = 0;
    return failed;
}

// Reads an expression that must come out as a variable reference and returns the cell it names.
// The cell belongs to the program's table, so the caller must not free it. On failure the outputs
// are null and -1.
Flag16 ProgramVariableRef(ValueCell** cell, int* index) {
    *cell = nullptr;
    *index = -1;
    ValueCell v{};
    if (!RunningKsx() || !EvaluateInto(&v)) return 0;
    if (v.type != kValVarRef || !v.ptr) {
        FreeValue(&v);
        ReportError(kSevError, kMsgNoVariableTable);
        return 0;
    }
    *cell = &static_cast<ValueCell*>(v.ptr)[v.extra];
    *index = v.extra;
    return 1;
}

Flag16 ProgramProcedureOffset(const char* name, std::uint32_t* offset) {
    KsxApp* app = RunningKsx();
    return app && GetRunMode() == kRunProgram && AppProcNameAt(app, name, offset) ? 1 : 0;
}

Flag16 ReadEvaluate(ValueCell* value) {
    return EvaluateInto(value);
}

// Accepts a null app, which lets ReadCompiledExpression ask for the frame before it checks the
// app.
KsxFrame* CurrentFrame(KsxApp* app) {
    return app ? static_cast<KsxFrame*>(app->current) : nullptr;
}

// The shared cells are left alone: they belong to the app's list of shared tables and outlive the
// call.
void FreeProcFrame(KsxFrame* frame) {
    if (!frame) return;
    FreeVariableCells(frame->locals, frame->localCount);
    FreeValue(&frame->result);
    delete frame;
}

// Builds a frame from the procedure header at this offset in the program's bytes. Once the frame
// is linked into the list, a failure just returns 0 and leaves the frame there, to be freed with
// the others.
Flag16 EnterProcedure(KsxApp* app, std::uint32_t offset) {
    // Frames live on the heap, so a program that calls itself without end
    // would take all memory: calls nest to a fixed depth.
    if (app->frameCount >= kMaxCallDepth) {
        ReportError(kSevError, kMsgNoStackSpace);
        return 0;
    }
    KsxFrame* caller = CurrentFrame(app);
    // By now the arguments have been read, so this position is just behind the whole call, where
    // ReturnFromProcedure carries on.
    if (caller) caller->savedPos = CodeTell(app, caller);
    const std::vector<std::uint8_t>& b = app->bytes;
    // The size is compared by subtraction after the first test, so a huge offset cannot wrap round
    // and pass.
    if (offset > b.size() || b.size() - offset < kKsxProcHeaderSize) return Malformed();
    auto* f = new (std::nothrow) KsxFrame();
    if (!f) {
        ReportError(kSevError, kMsgOutOfMemory);
        return 0;
    }
    const std::uint8_t* h = b.data() + offset;
    f->base = Rd32(h);
    f->codeOffset = Rd32(h + 4);
    f->poolOffset = Rd32(h + 8);
    f->localsOffset = Rd32(h + 12);
    f->poolSize = Rd16(h + 16);
    f->textEntries = Rd16(h + 18);
    f->localCount = Rd16(h + 20);
    f->resultType = h[24];
    f->sharedOffset = Rd32(h + 28);
    f->sharedCount = Rd16(h + 32);
    f->moduleIndex = Rd16(h + 34);
    // Byte 25 of the header is read as a source index from version 300 on; older programs keep the
    // frame's default.
    if (app->version >= 300) f->sourceIndex = h[25];
    // Added in 64 bits, since a 32-bit sum could wrap: 0xFFFFFFF0 + 0x20 would become 0x10 and
    // pass the range check.
    std::uint64_t codeStart = std::uint64_t{f->base} + f->codeOffset;
    // Up to this point the frame is in no list, so a failure has to delete it here. After linking,
    // deleting it would leave a dangling pointer in the list.
    auto bad = [&]() {
        delete f;
        return Malformed();
    };
    if (codeStart >= b.size()) return bad();
    f->codeStart = static_cast<std::int32_t>(codeStart);
    // Appended before anything that can fail, so a failure frees it with the rest.
    if (caller)
        caller->next = f;
    else
        app->frames = f;
    app->current = f;
    ++app->frameCount;
    if (f->poolSize) {
        std::uint64_t pool = std::uint64_t{f->base} + f->poolOffset;
        std::uint64_t entries = pool + f->poolSize;
        // The pool is followed by one three-byte entry per text, a type and a two-byte offset: a
        // pool of 100 bytes with 4 entries needs 112.
        std::uint64_t need = std::uint64_t{f->poolSize} + 3u * f->textEntries;
        if (pool > b.size() || b.size() - pool < need) return Malformed();
        f->pool.assign(b.begin() + static_cast<std::ptrdiff_t>(pool),
                       b.begin() + static_cast<std::ptrdiff_t>(pool + f->poolSize));
        f->pool.push_back(0);  // every text ends inside the pool
        for (int i = 0; i < f->textEntries; ++i) {
            const std::uint8_t* e = b.data() + entries + 3u * i;
            int type = e[0];
            std::uint16_t at = Rd16(e + 1);
            if (at >= f->poolSize) return Malformed();
            // Entries of the listed types are converted in place from the program's character set
            // to the system's; the others keep their stored bytes.
            if (type == 1 || type == 10 || type == 16 || type == 21 || type == 24)
                CsConvert(reinterpret_cast<char*>(f->pool.data() + at), app->charset, SysCharset());
        }
    }
    if (f->localCount) {
        if (!LoadVariableCells(app, static_cast<std::uint32_t>(f->base + f->localsOffset), f->localCount,
                               &f->locals)) {
            // Without this, FreeProcFrame would be told to free cells that were not loaded.
            f->localCount = 0;
            return 0;
        }
    }
    // Shared tables are keyed by their absolute offset: base 1000 and shared offset 200 give 1200.
    // The first call loads the table and later calls find it again, so its values last from one
    // call to the next.
    if (app->version >= 300 && f->sharedCount) {
        std::uint32_t at = f->base + f->sharedOffset;
        for (const SharedTable& t : app->sharedTables)
            if (t.offset == at) f->shared = t.cells;
        if (!f->shared) {
            ValueCell* cells = nullptr;
            if (!LoadVariableCells(app, at, f->sharedCount, &cells)) return 0;
            app->sharedTables.push_back({at, cells, f->sharedCount});
            f->shared = cells;
        }
    }
    if (app->pendingCount) {
        // Arguments beyond the number of locals are just freed, and locals without an argument
        // keep the value they were loaded with.
        for (int i = 0; i < app->pendingCount; ++i) {
            ValueCell* arg = &app->pending[i];
            if (i < f->localCount) {
                ValueCell* local = &f->locals[i];
                // Two references make the local share the caller's variable. A plain local given a
                // reference gets a converted copy of the target, a reference local given a plain
                // value takes that value over, and two plain cells convert.
                if (local->type == kValVarRef && arg->type == kValVarRef) {
                    *local = *arg;
                } else if (arg->type == kValVarRef) {
                    AssignConverted(local, ValueFollowRefs(arg));
                } else if (local->type == kValVarRef) {
                    *local = *arg;
                    // The local now owns the content, so the argument is blanked before it is
                    // freed below.
                    std::memset(arg, 0, sizeof *arg);
                } else {
                    AssignConverted(local, arg);
                }
            }
            FreeVariableCell(arg);
        }
        delete[] app->pending;
        app->pending = nullptr;
        app->pendingCount = 0;
    }
    SetModuleNames(app, f->moduleIndex);
    f->inHandler = 0;
    return CodeSeek(app, f, 0);
}

// Unlinks the current frame, hands its result to the app, and takes the caller up again behind the
// call.
Flag16 ReturnFromProcedure(KsxApp* app) {
    KsxFrame* f = CurrentFrame(app);
    if (!f) return 0;
    KsxFrame* prev = nullptr;
    // The list has links in one direction, so the frame before this one is found by walking from
    // the start.
    for (ProcFrame* p = app->frames; p && p != f; p = p->next) prev = static_cast<KsxFrame*>(p);
    if (prev)
        prev->next = nullptr;
    else
        app->frames = nullptr;
    app->current = prev;
    --app->frameCount;
    // The result has to move to the app before the frame is freed.
    if (f->resultType) {
        app->lastResultType = f->resultType;
        FreeValue(&app->result);
        if (f->result.type != kValNone) {
            app->result = f->result;
            // Blanked because the app owns the content now; FreeProcFrame would otherwise free it.
            std::memset(&f->result, 0, sizeof f->result);
        } else {
            // A procedure that is declared with a result but stored none returns an empty value of
            // its declared type.
            EmptyOfType(&app->result, f->resultType);
        }
    }
    // Returning out of an error handler counts as the end of the handling, so errors can be
    // trapped again.
    if (f->inHandler) app->errorTrap = 0;
    FreeProcFrame(f);
    // The outermost procedure has returned. There is no position to go back to, and the main loop
    // ends because it finds no frame.
    if (!prev) return 1;
    SetModuleNames(app, prev->moduleIndex);
    return CodeSeek(app, prev, prev->savedPos);
}

Flag16 CodeFlushErrors() {
    gPendingError = 0;
    return ErrFlush(0);
}

// The stream holds an access byte, a two-byte slot, the number of subscripts and then the
// subscripts. The result is a cell array with an index, not a single pointer, because argument
// references store that pair and AssignVariableValue compares the array with the globals.
Flag16 ReadCompiledVarRef(KsxApp* app, KsxFrame* f, int kind, ValueCell** cellsOut, int* indexOut,
                          std::uint8_t* access) {
    std::uint8_t extra = 0, subs = 0;
    std::uint16_t slot = 0;
    if (!CodeReadByte(app, f, &extra) || !CodeReadWord(app, f, &slot) || !CodeReadByte(app, f, &subs))
        return 0;
    if (access) *access = extra;
    ValueCell* cells = nullptr;
    int count = 0;
    if (kind == kCodeVarShared) {
        cells = f->shared;
        count = f->sharedCount;
    } else if (kind == kCodeVarLocal) {
        cells = f->locals;
        count = f->localCount;
    } else {
        cells = app->globals;
        count = app->globalCount;
    }
    if (!cells || slot >= count) {
        ReportError(kSevError, kMsgNoVariableTable);
        return 0;
    }
    int index = slot;
    // A reference cell leads to its target.
    while (cells[index].type == kValVarRef && cells[index].ptr) {
        ValueCell* target = &cells[index];
        cells = static_cast<ValueCell*>(target->ptr);
        index = target->extra;
    }
    for (int s = 0; s < subs; ++s) {
        std::int32_t n = 0;
        // Line and source marks may stand before a subscript, so the loop runs until a constant or
        // an expression has given the number.
        for (;;) {
            std::uint8_t b = 0;
            if (!CodeReadByte(app, f, &b)) return 0;
            if (b == kCodeSubscriptConst) {
                std::uint16_t w = 0;
                if (!CodeReadWord(app, f, &w)) return 0;
                // Read as signed, so a stored 0xFFFF becomes -1 and is refused by the range check
                // below.
                n = static_cast<std::int16_t>(w);
                break;
            }
            if (b == kCodeSource) {
                std::uint8_t x = 0;
                if (!CodeReadByte(app, f, &x)) return 0;
                f->sourceIndex = x;
                continue;
            }
            if (b == kCodeLine) {
                std::uint16_t w = 0;
                if (!CodeReadWord(app, f, &w)) return 0;
                f->line = w;
                continue;
            }
            ValueCell v{};
            // The byte just read served as the start code of the expression; evaluation continues
            // behind it.
            if (!EvaluateInto(&v)) return 0;
            Flag16 ok = ValueToInt(&v, &n);
            FreeValue(&v);
            if (!ok) return 0;
            break;
        }
        ValueCell* cell = &cells[index];
        if (cell->type != kValArray && cell->type != kValStruct) {
            ReportError(kSevError, kMsgSubscriptNotArray);
            return 0;
        }
        auto* block = static_cast<VarBlock*>(cell->ptr);
        // Subscripts count from 1: in a block of 5 cells, 1 to 5 are valid and 3 gives index 2.
        // The check also covers an array or structure without a block.
        if (!block || n < 1 || n > block->count) {
            ReportError(kSevError, cell->type == kValArray ? kMsgNegativeSize : kMsgMemberOutOfRange);
            return 0;
        }
        cells = block->cells;
        index = n - 1;
        // An element can itself be a reference, so it is followed before the next subscript is
        // applied or the result returned.
        while (cells[index].type == kValVarRef && cells[index].ptr) {
            ValueCell* target = &cells[index];
            cells = static_cast<ValueCell*>(target->ptr);
            index = target->extra;
        }
    }
    *cellsOut = cells;
    *indexOut = index;
    return 1;
}

// Uses up the value on both paths, so the caller must not free it afterwards, even when the
// assignment fails.
Flag16 AssignVariableValue(ValueCell* cells, int index, KsxApp* app, int assignCode, int varCode,
                           ValueCell* value) {
    Flag16 ok = 1;
    if (assignCode == kCodeAssign) {
        ok = AssignConverted(&cells[index], value);
        FreeValue(value);
    } else {
        // The replace code swaps the whole cell, type included, with no conversion. The content
        // moves over, and blanking the source keeps it from having two owners.
        FreeVariableCell(&cells[index]);
        cells[index] = *value;
        *value = ValueCell{};
    }
    // Clients watching a global hear of its new value.
    if (ok && varCode == kCodeVarGlobal && cells == app->globals) DdeAdviseTopic(app->programPath, index);
    return ok;
}

// Evaluates the arguments in the caller's frame, before the new one exists. The finished list
// waits in the app's pending fields, which are replaced only once all arguments have been read.
Flag16 ReadArgumentList(KsxApp* app, KsxFrame* f) {
    std::uint16_t count = 0;
    if (!CodeReadWord(app, f, &count)) return 0;
    auto* args = new (std::nothrow) ValueCell[count ? count : 1];
    if (!args) {
        ReportError(kSevError, kMsgOutOfMemory);
        return 0;
    }
    // Cleared cells own nothing, so the later cleanup can treat an argument that was only partly
    // made like any other.
    std::memset(args, 0, sizeof(ValueCell) * (count ? count : 1));
    auto fail = [&](int made) {
        FreeVariableCells(args, made);
        return Flag16{0};
    };
    for (int i = 0; i < count; ++i) {
        std::uint8_t declared = 0;
        if (!CodeReadByte(app, f, &declared)) return fail(i);
        std::uint8_t kind = 0;
        for (;;) {
            if (!CodeReadByte(app, f, &kind)) return fail(i);
            if (kind == kCodeLine) {
                std::uint16_t w = 0;
                if (!CodeReadWord(app, f, &w)) return fail(i);
                f->line = w;
                continue;
            }
            if (kind == kCodeSource) {
                if (!CodeReadByte(app, f, &f->sourceIndex)) return fail(i);
                continue;
            }
            break;
        }
        // A bare variable is passed by reference as its cell array and index, so the called
        // procedure can change it.
        if (kind == kCodeVarShared || kind == kCodeVarLocal || kind == kCodeVarGlobal) {
            ValueCell* cells = nullptr;
            int index = 0;
            if (!ReadCompiledVarRef(app, f, kind, &cells, &index, nullptr)) return fail(i);
            args[i].type = kValVarRef;
            args[i].ptr = cells;
            args[i].extra = index;
        } else if (kind == kCodeExpression) {
            ValueCell v{};
            if (!EvaluateInto(&v)) return fail(i);
            // Values for these declared types, or for none, are copied as they are. For other
            // types an empty value of the declared type is made first, and assigning to it does
            // the conversion.
            bool deep =
                declared == 1 || (declared >= 10 && declared <= 16) || declared == 21 || declared == 24;
            Flag16 ok = 1;
            if (deep || declared == 0) {
                ok = CopyValue(&args[i], &v);
            } else {
                EmptyOfType(&args[i], declared);
                ok = AssignValue(&args[i], &v);
            }
            FreeValue(&v);
            // Cell i may already hold something, so it is included in the cleanup; the earlier
            // exits pass i because it is still blank.
            if (!ok) return fail(i + 1);
        } else {
            Malformed();
            return fail(i);
        }
    }
    // Arguments left from an earlier call that no procedure took are freed before the list is
    // replaced.
    if (app->pending) FreeVariableCells(app->pending, app->pendingCount);
    app->pending = args;
    app->pendingCount = count;
    return 1;
}

// Returns with the cursor on one token, or with a null cursor when the run is over. Codes between
// statements are carried out in the loop, so many may run before one token comes back.
void NextCompiledToken() {
    gLexer.cursor = nullptr;
    KsxApp* app = RunningKsx();
    if (ProgramRunState() != kProgramRunning || !app) return;
    for (;;) {
        KsxFrame* f = CurrentFrame(app);
        // Running stops when the depth falls to the floor: with a floor of 3, frame 4 and deeper
        // run, and the return to 3 ends this run while the frames below stay untouched.
        if (!f || app->frameCount <= app->runFloor) return;
        if (f->inStatement) return TokenMode(app, f);
        if (!IdleCheck(app)) return Stop();
        // The event code may have changed the frames, so the current one is fetched again.
        f = CurrentFrame(app);
        if (!f || app->frameCount <= app->runFloor) return;
        // Taken before the code byte is read, since Resume has to find the start of the whole
        // step.
        std::int32_t at = CodeTell(app, f);
        std::uint8_t code = 0;
        if (!CodeReadByte(app, f, &code)) return Stop();
        switch (code) {
            case kCodeEndProgram:
                if (app->errorTrap) ErrClear();
                return Stop();
            case kCodeEndSession: {
                std::uint16_t id = 0;
                if (!CodeReadWord(app, f, &id)) return Stop();
                AppExit(id == kKwInteractive);
                if (app->errorTrap) ErrClear();
                return Stop();
            }
            case kCodeCallLibrary: {
                RecordRestart(app, f, at);
                std::uint16_t lib = 0, fn = 0;
                if (!CodeReadWord(app, f, &lib) || !CodeReadWord(app, f, &fn)) return Stop();
                if (!ReadArgumentList(app, f) || !CallDeclaredFunction(lib, fn, 0)) FailStep();
                break;
            }
            case kCodeCall:
            case kCodeCallRelative: {
                RecordRestart(app, f, at);
                std::uint32_t target = 0;
                if (!CodeReadLong(app, f, &target)) return Stop();
                // A relative target counts from the base of the calling frame: base 4096 and 300
                // give 4396.
                if (code == kCodeCallRelative) target += f->base;
                // A failed argument can be trapped, while a failure to enter the procedure stops
                // the run, since the new frame may be linked but only half filled.
                if (!ReadArgumentList(app, f)) {
                    FailStep();
                    break;
                }
                if (!EnterProcedure(app, target)) return Stop();
                break;
            }
            case kCodeStoreResult: {
                RecordRestart(app, f, at);
                ValueCell v{};
                if (!EvaluateInto(&v)) {
                    FailStep();
                    break;
                }
                // The old result is freed after the new one has been evaluated. Storing does not
                // return; the return code does that.
                FreeValue(&f->result);
                f->result = v;
                break;
            }
            case kCodeAssign:
            case kCodeReplace: {
                RecordRestart(app, f, at);
                std::uint8_t kind = 0;
                if (!CodeReadByte(app, f, &kind)) return Stop();
                if (kind != kCodeVarShared && kind != kCodeVarLocal && kind != kCodeVarGlobal) {
                    Malformed();
                    return Stop();
                }
                ValueCell* cells = nullptr;
                int index = 0;
                ValueCell v{};
                // The target comes first in the stream, so it is resolved before the value is
                // evaluated; swapping the two would read the bytes wrongly.
                if (!ReadCompiledVarRef(app, f, kind, &cells, &index, nullptr) || !EvaluateInto(&v)) {
                    FailStep();
                    break;
                }
                if (!AssignVariableValue(cells, index, app, code, kind, &v)) FailStep();
                break;
            }
            case kCodeExpression: {
                RecordRestart(app, f, at);
                ValueCell v{};
                if (!EvaluateInto(&v)) {
                    FailStep();
                    break;
                }
                // The truth is kept in the frame for the conditional jumps that follow, so a
                // called procedure's own tests do not disturb it.
                f->keptTruth = ValueIsTrue(&v) ? 1 : 0;
                FreeValue(&v);
                break;
            }
            case kCodeJumpTrue:
            case kCodeJumpFalse:
            case kCodeJump: {
                std::uint16_t to = 0;
                if (!CodeReadWord(app, f, &to)) return Stop();
                // A conditional jump is taken when its sense matches the kept truth: jump-false
                // with truth 0 compares false with false, and jumps.
                bool go = code == kCodeJump || (code == kCodeJumpTrue) == (f->keptTruth != 0);
                if (go && !CodeSeek(app, f, to)) return Stop();
                break;
            }
            case kCodeReturn:
                if (!ReturnFromProcedure(app)) return Stop();
                break;
            case kCodeOnError: {
                std::uint8_t b = 0;
                if (!CodeReadByte(app, f, &b)) return Stop();
                // This only arms or disarms the handler for the current frame: a jump code with a
                // position sets it, an else code switches it off.
                if (b == kCodeJump) {
                    std::uint16_t to = 0;
                    if (!CodeReadWord(app, f, &to)) return Stop();
                    f->onErrorSet = 1;
                    f->handlerPos = to;
                } else if (b == kCodeElse) {
                    f->onErrorSet = 0;
                } else {
                    Malformed();
                    return Stop();
                }
                break;
            }
            case kCodeResume: {
                std::uint8_t form = 0;
                if (!CodeReadByte(app, f, &form)) return Stop();
                std::uint16_t to = 0;
                // Form 3 alone carries a position in the stream; reading one for the other forms
                // would swallow the next code.
                if (form == 3 && !CodeReadWord(app, f, &to)) return Stop();
                if (!app->errorTrap) {
                    gFailed = 1;
                    ReportError(kSevError, kMsgResumeOutsideHandler);
                    return Stop();
                }
                // Form 1 goes to the frame's resume position, form 2 runs the recorded statement
                // again, and form 3 goes to the given position.
                std::int32_t where = form == 1 ? f->resumePos : form == 2 ? f->restartPos : to;
                if (form < 1 || form > 3) {
                    Malformed();
                    return Stop();
                }
                // The trap is lowered before running on, so that later errors can be trapped and
                // restart positions are recorded again.
                app->errorTrap = 0;
                f->inHandler = 0;
                ErrClear();
                if (!CodeSeek(app, f, where)) return Stop();
                break;
            }
            case kCodeLine: {
                std::uint16_t line = 0;
                if (!CodeReadWord(app, f, &line)) return Stop();
                f->line = line;
                break;
            }
            case kCodeSource:
                if (!CodeReadByte(app, f, &f->sourceIndex)) return Stop();
                break;
            case kCodeStatement:
                RecordRestart(app, f, at);
                f->inStatement = 1;
                // Hands out the first token right away; because inStatement is set, later calls go
                // straight to TokenMode.
                return TokenMode(app, f);
            default:
                Malformed();
                return Stop();
        }
        // The step may have ended the run or unloaded the app, so this is checked before the loop
        // uses the app again.
        if (ProgramRunState() != kProgramRunning || !AppIsLoaded(app)) {
            gLexer.cursor = nullptr;
            return;
        }
    }
}

// ---- expressions ---------------------------------------------------------------

namespace {

// The first argument picks the part of the expression to append to: 1 is the code, while EmitCall
// passes 0 for the constants. The offset is not needed for code.
Flag16 EmitBytes(ExprWork* w, const void* bytes, int n) {
    int at = 0;
    return ExprAppendBytes(1, w, &at, bytes, n);
}

// The first code byte holds the highest class met so far and is not lowered, so a simple item
// after a complex one does not hide it.
void RaiseClass(ExprWork* w, int cls) {
    if (w->code[0] < cls) w->code[0] = static_cast<std::uint8_t>(cls);
}

// Appends a pool constant to the expression being compiled, where ReadConstantToken would make a
// token of it.
Flag16 EmitConstantItem(KsxApp* app, KsxFrame* f, ExprWork* w, bool inExpression) {
    std::uint8_t type = 0;
    std::uint16_t off = 0;
    if (!CodeReadByte(app, f, &type) || !CodeReadWord(app, f, &off)) return 0;
    if (type == kValDecimal) {
        if (static_cast<std::size_t>(off) + 8 > f->pool.size()) return Malformed();
        double x = 0;
        std::memcpy(&x, f->pool.data() + off, 8);
        RaiseClass(w, kExprClassConstant);
        return ExprCompileOperand(w, kConstNumber, &x, sizeof x);
    }
    const char* text = PoolText(f, off);
    if (type == kValStringLit) {
        if (!text) return Malformed();
        // The length includes the NUL, so the stored constant ends itself.
        return ExprCompileOperand(w, kConstString, text, static_cast<int>(std::strlen(text)) + 1);
    }
    if (type == kValNameLit || type == 22) {
        if (!text) return Malformed();
        char name[kTokenBufferSize];
        std::size_t n = std::strlen(text);
        if (type == 22 && n > 64) n = 64;
        // Leaves room for the column suffix, which takes at most 11 bytes: .COL, six characters
        // for -32768 and the NUL.
        if (n > kTokenBufferSize - 40) n = kTokenBufferSize - 40;
        std::memcpy(name, text, n);
        name[n] = '\0';
        if (type == 22) {
            std::uint8_t unused = 0;
            // Inside an expression one more byte stands before the column number. It has to be
            // read, or the number's expression would start one byte early.
            if (inExpression && !CodeReadByte(app, f, &unused)) return 0;
            ValueCell v{};
            if (!EvaluateInto(&v)) return 0;
            std::int16_t col = 0;
            Flag16 ok = ValueToSmallInt(&v, &col);
            FreeValue(&v);
            if (!ok) return 0;
            std::snprintf(name + n, sizeof name - n, ".COL%d", col);
        }
        // Names are bound after compilation; their constant leaves room for a pointer.
        std::uint8_t buffer[kTokenBufferSize + 16] = {0};
        int len = static_cast<int>(std::strlen(name)) + 1;
        std::memcpy(buffer, name, static_cast<std::size_t>(len));
        // With 8-byte pointers the name A, 2 bytes with its NUL, is stretched to 9. The buffer is
        // zeroed, so the added bytes are zero.
        if (len < kExprPtrSize + 1) len = kExprPtrSize + 1;
        RaiseClass(w, kExprClassNames);
        return ExprCompileOperand(w, kConstName, buffer, len);
    }
    return Malformed();
}

Flag16 EmitVariable(KsxApp* app, KsxFrame* f, ExprWork* w, int kind) {
    ValueCell* cells = nullptr;
    int index = 0;
    std::uint8_t access = 0;
    if (!ReadCompiledVarRef(app, f, kind, &cells, &index, &access)) return 0;
    RaiseClass(w, kExprClassVariable);
    std::uint8_t op[kExprVarOpSize];
    op[0] = static_cast<std::uint8_t>(kind);
    op[1] = access;
    void* owner = app;
    // The raw pointers are copied bytewise, since they sit unaligned behind two single bytes. The
    // code is therefore valid only as long as the app and these cells stay where they are.
    std::memcpy(op + 2, &owner, kExprPtrSize);
    std::memcpy(op + 2 + kExprPtrSize, &cells, kExprPtrSize);
    // The index follows the pointers, low byte first: 300 is stored as 44 and 1.
    op[2 + 2 * kExprPtrSize] = static_cast<std::uint8_t>(index & 0xff);
    op[3 + 2 * kExprPtrSize] = static_cast<std::uint8_t>((index >> 8) & 0xff);
    return EmitBytes(w, op, kExprVarOpSize);
}

// A call item: op, argument count, then the offset of its payload among the
// constants: the 4-byte target, the result type and one byte per argument.
Flag16 EmitCall(KsxApp* app, KsxFrame* f, ExprWork* w, int code) {
    // The argument count is a single byte, so at most 255 type bytes follow the target and the
    // result type, and the payload fits.
    std::uint8_t payload[4 + 1 + 256];
    std::uint32_t target = 0;
    if (code == kCodeCallLibraryExpr) {
        std::uint16_t lib = 0, fn = 0;
        if (!CodeReadWord(app, f, &lib) || !CodeReadWord(app, f, &fn)) return 0;
        // Library and function share one number: library 2 and function 5 give 0x00050002.
        target = lib | (static_cast<std::uint32_t>(fn) << 16);
    } else {
        if (!CodeReadLong(app, f, &target)) return 0;
        // Made absolute here, while the frame that the offset is relative to is at hand.
        if (code == kCodeCallRelativeExpr) target += f->base;
    }
    std::uint8_t count = 0, result = 0;
    if (!CodeReadByte(app, f, &count) || !CodeReadByte(app, f, &result)) return 0;
    std::memcpy(payload, &target, 4);
    payload[4] = result;
    for (int i = 0; i < count; ++i)
        if (!CodeReadByte(app, f, &payload[5 + i])) return 0;
    int at = 0;
    if (!ExprAppendBytes(0, w, &at, payload, 5 + count)) return 0;
    RaiseClass(w, kExprClassProgramCall);
    std::uint8_t op[4] = {
        static_cast<std::uint8_t>(code == kCodeCallLibraryExpr ? kOpCallLibrary : kOpCallProgram), count,
        static_cast<std::uint8_t>(at & 0xff), static_cast<std::uint8_t>((at >> 8) & 0xff)};
    return EmitBytes(w, op, 4);
}

// A sub-select inside an expression: its Select comes as statement tokens up
// to the end-of-statement code; Any or All after it take its rows as their
// list, otherwise it is a value and must give one row. The tokens of the
// statement around it are left as they were.
Flag16 SubSelectItem(KsxApp* app, KsxFrame* f, ExprWork* w) {
    LexerState saved = gLexer;
    std::int16_t savedInStatement = f->inStatement;
    auto restore = [&]() {
        f->inStatement = savedInStatement;
        gLexer = saved;
        // The saved state came back as a plain copy, so the cursor and the text pointer are aimed
        // at the live lexer's own token and buffer again.
        if (gLexer.cursor) gLexer.cursor = &gLexer.token;
        if (gLexer.token.type == kValNameLit || gLexer.token.type == kValStringLit)
            gLexer.token.ptr = gLexer.buffer;
    };
    // Its own expressions are outermost expressions of its statement.
    int savedDepth = gExprDepth;
    // Counting from 0 makes each outermost expression of the Select fetch the token behind it, as
    // its parser expects, although an expression is already being read around it.
    gExprDepth = 0;
    // The destructor puts the outer depth back on each way out, including the early returns.
    struct DepthBack {
        int depth;
        ~DepthBack() { gExprDepth = depth; }
    } depthBack{savedDepth};
    // Makes AdvanceToken draw on the statement tokens that follow, even when the surrounding
    // expression stands outside a statement.
    f->inStatement = 1;
    AdvanceToken();
    if (!HaveToken() || CurrentKeyword() != kKwSelect) {
        restore();
        return Malformed();
    }
    TableRec* query = nullptr;
    Flag16 ok = ExprCompileSubSelect(w, &query);
    // The Select reads up to the end of its tokens, and no further.
    if (ok && (f->inStatement || !HaveToken() || CurrentKeyword() != kKwEndOfStatement)) {
        restore();
        return Malformed();
    }
    restore();
    if (!ok) return 0;
    // The next byte is looked at in advance: if it is not Any or All, the stream goes back so that
    // the main expression loop reads it.
    std::int32_t at = CodeTell(app, f);
    std::uint8_t next = 0;
    if (!CodeReadByte(app, f, &next)) return 0;
    if (next == kKwAny || next == kKwAll) {
        std::uint8_t op[3] = {next, 0, 0};
        if (!CodeReadByte(app, f, &op[1]) || !CodeReadByte(app, f, &op[2])) return 0;
        RaiseClass(w, kExprClassOperator);
        return EmitBytes(w, op, 3);
    }
    if (!CodeSeek(app, f, at)) return 0;
    return ExprSubSelectOneRow(query);
}

}  // namespace

// Translates stream bytes into expression code up to the end code. Subscripts and column numbers
// are evaluated on the way through EvaluateInto, which leads back into this function one level
// deeper.
Flag16 ReadCompiledExpression(ExprWork* w) {
    KsxApp* app = RunningKsx();
    KsxFrame* f = CurrentFrame(app);
    if (!app || !f) return Malformed();
    ++gExprDepth;
    struct DepthGuard {
        ~DepthGuard() { --gExprDepth; }
    } guard;
    // A failure leaves the stream somewhere inside the expression, so the run state goes to ending
    // instead of letting the loop read on from there.
    auto fail = [&]() {
        SetProgramRunState(kProgramEnding);
        return Flag16{0};
    };
    for (;;) {
        std::uint8_t b = 0;
        if (!CodeReadByte(app, f, &b)) return fail();
        switch (b) {
            case kKwAny:
            case kKwAll: {
                std::uint8_t op[3] = {b, 0, 0};
                if (!CodeReadByte(app, f, &op[1]) || !CodeReadByte(app, f, &op[2])) return fail();
                RaiseClass(w, kExprClassOperator);
                if (!EmitBytes(w, op, 3)) return fail();
                break;
            }
            case kCodeVarShared:
            case kCodeVarLocal:
            case kCodeVarGlobal:
                if (!EmitVariable(app, f, w, b)) return fail();
                break;
            case kCodeCallLibraryExpr:
            case kCodeCallProgramExpr:
            case kCodeCallRelativeExpr:
                if (!EmitCall(app, f, w, b)) return fail();
                break;
            case kCodeBuiltin: {
                std::uint16_t index = 0;
                std::uint8_t count = 0;
                if (!CodeReadWord(app, f, &index) || !CodeReadByte(app, f, &count)) return fail();
                // The two-byte index is stored low byte first, followed by the argument count.
                std::uint8_t op[4] = {kOpCallBuiltin, static_cast<std::uint8_t>(index & 0xff),
                                      static_cast<std::uint8_t>(index >> 8), count};
                RaiseClass(w, kExprClassBuiltin);
                if (!EmitBytes(w, op, 4)) return fail();
                break;
            }
            case kCodeConstant:
                if (!EmitConstantItem(app, f, w, true)) return fail();
                break;
            case kCodeLine: {
                std::uint16_t line = 0;
                if (!CodeReadWord(app, f, &line)) return fail();
                f->line = line;
                break;
            }
            case kCodeSource:
                if (!CodeReadByte(app, f, &f->sourceIndex)) return fail();
                break;
            case kCodeExpression:
                // Some callers have already read the start code and others leave it in the stream;
                // skipping it here serves both.
                break;
            case kCodeEndExpression:
                // The parser expects the token behind the expression to be current. Nested
                // expressions must not fetch it, because the bytes behind them still belong to the
                // outer one.
                if (f->inStatement && gExprDepth == 1) AdvanceToken();
                return 1;
            case kCodeStatement:
                if (!SubSelectItem(app, f, w)) return fail();
                break;
            default:
                // The remaining bytes are operators and go into the expression code unchanged.
                RaiseClass(w, kExprClassOperator);
                if (!ExprEmitByte(w, b)) return fail();
                break;
        }
    }
}
