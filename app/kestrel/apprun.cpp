// Applications: calling a procedure from outside the program's own code,
// ending an application, the deferred-statement queue, the lookups by name
// and the program branch of the file runner.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>

#include "core/errors.h"
#include "core/file.h"
#include "core/memory.h"
#include "core/path.h"
#include "core/strings.h"
#include "kestrel/apphandlers.h"
#include "kestrel/clauses.h"
#include "kestrel/cmdinfo.h"
#include "kestrel/dde.h"
#include "kestrel/expr.h"
#include "kestrel/filerun.h"
#include "kestrel/hooks.h"
#include "kestrel/lexer.h"
#include "kestrel/menustmt.h"
#include "kestrel/program.h"
#include "kestrel/runstate.h"
#include "kestrel/scriptdlg.h"
#include "kestrel/variables.h"
#include "kestrel_lib/appfiles.h"
#include "res/msgids.h"
#include "winkinds/winkind.h"

namespace {

// Runs procedures of compiled applications on behalf of the system and ends the applications.
// CallProcedure is the shared way in for handlers, deferred statements and the main procedure: it
// sets the frames of the running application aside, runs the procedure and puts them back.
// ExpressionCall keeps the frames and raises runFloor instead. Code run this way may end its own
// application, so callers check AppIsLoaded before they touch the record again. The lookups by
// name read the tables in the program file's bytes and lead to cells that still belong to the
// application.
struct DeferredNode {
    KsxApp* app;  // null: for the preview helper application
    bool forNone;
    std::string text;
};
// Oldest first. A node with a null app and forNone false belonged to an application that has
// ended; RunDeferredStatements drops it.
std::deque<DeferredNode> gDeferred;
const char kPreviewApp[] = "previewdlg.ksx";

void FreeFrames(ProcFrame* first) {
    while (first) {
        ProcFrame* next = first->next;
        FreeProcFrame(static_cast<KsxFrame*>(first));
        first = next;
    }
}

// Calls one procedure of a program from inside an expression: the current
// frames stay, the call runs until its own frame has returned.
Flag16 ExpressionCall(int op, const std::uint8_t* payload, int count, ValueCell* args, ValueCell* result) {
    // Cleared first, so each failing return leaves the caller an empty cell.
    std::memset(result, 0, sizeof *result);
    KsxApp* app = RunningKsx();
    // On refusal the arguments are still owned here and must be freed; once they have moved to
    // app->pending this must not run.
    auto dropArgs = [&]() {
        for (int i = 0; i < count; ++i) FreeVariableCell(&args[i]);
    };
    if (!app || GetRunMode() != kRunProgram) {
        dropArgs();
        ReportError(kSevError, kMsgNotAvailable, "Call");
        return 0;
    }
    // The payload holds four bytes of target, one byte of result type and, from byte 5, one
    // declared type per argument. The target is copied out bytewise because the payload need not
    // be aligned.
    std::uint32_t target = 0;
    std::memcpy(&target, payload, 4);
    int resultType = payload[4];
    auto* pending = new ValueCell[count ? count : 1];
    std::memset(pending, 0, sizeof(ValueCell) * static_cast<std::size_t>(count ? count : 1));
    for (int i = 0; i < count; ++i) {
        // A value takes the argument's declared type; a reference stays one.
        int declared = payload[5 + i];
        // Declared type 0 means no conversion. Strings, arrays and structures also go through as
        // they are.
        if (declared && args[i].type != kValVarRef && args[i].type != declared &&
            !ValueIsStringFamily(declared) && declared != kValArray && declared != kValStruct) {
            ValueCell converted{};
            converted.type = static_cast<std::uint8_t>(declared);
            ClearValue(&converted);
            // The old value is freed only after the conversion has worked, since AssignValue reads
            // from it.
            if (AssignValue(&converted, &args[i])) {
                FreeValue(&args[i]);
                args[i] = converted;
            }
        }
        pending[i] = args[i];
        // The value now belongs to pending. Clearing the source cell keeps the two from freeing
        // the same contents.
        std::memset(&args[i], 0, sizeof args[i]);
    }
    if (app->pending) FreeVariableCells(app->pending, app->pendingCount);
    app->pending = pending;
    app->pendingCount = count;
    if (op == kOpCallLibrary) {
        // The target packs two numbers: 0x00020005 gives 5 from the low half and 2 from the high
        // half.
        Flag16 ok = CallDeclaredFunction(static_cast<int>(target & 0xffff), static_cast<int>(target >> 16),
                                         resultType);
        // The called function may have led to the end of the application, so its record is checked
        // before the result is taken from it.
        if (ok && AppIsLoaded(app)) {
            *result = app->result;
            // The result was moved, not copied; the cleared cell no longer claims the contents.
            std::memset(&app->result, 0, sizeof app->result);
        }
        return ok;
    }
    // The present depth becomes the floor: with 3 frames on the list the floor is 3, and the run
    // is over when the fourth, the called procedure's, has returned. The old floor is kept because
    // such calls can nest.
    std::int32_t floor = app->runFloor;
    app->runFloor = app->frameCount;
    if (!EnterProcedure(app, target)) {
        app->runFloor = floor;
        return 0;
    }
    Flag16 ok = RunStatements(nullptr, 0, 0, nullptr);
    // If the application has ended during the run, its floor and result are gone with the record.
    if (!AppIsLoaded(app)) return 0;
    app->runFloor = floor;
    // A stop inside the function stops the program around it too.
    if (ProgramRunState() != kProgramRunning) ok = 0;
    *result = app->result;
    std::memset(&app->result, 0, sizeof app->result);
    return ok;
}

}  // namespace

// The loaded applications as the notification runners walk them.
AppRec* LoadedAppFirst() {
    return FirstLoadedApp();
}
// A handler may have ended its application during the walk. Null then stops the walk, since the
// link to the next one can no longer be read from the record.
AppRec* LoadedAppNext(AppRec* app) {
    return AppIsLoaded(app) ? static_cast<KsxApp*>(app)->next : nullptr;
}
std::int32_t LoadedAppHandlerOffset(AppRec* app, int slot) {
    if (!AppIsLoaded(app) || slot < 0 || slot >= kKsxHandlerCount) return 0;
    return static_cast<std::int32_t>(static_cast<KsxApp*>(app)->handlerOffset[slot]);
}
std::int16_t LoadedAppHandlerEnabled(AppRec* app, int slot) {
    if (!AppIsLoaded(app) || slot < 0 || slot >= kKsxHandlerCount) return 0;
    return static_cast<KsxApp*>(app)->handlerEnabled[slot];
}
Flag16 LoadedAppCall(AppRec* app, std::int32_t offset) {
    if (!AppIsLoaded(app)) return 0;
    return CallProcedure(static_cast<KsxApp*>(app), static_cast<std::uint32_t>(offset));
}
namespace {

void* HookRunningApp() {
    return RunningApp();
}
Flag16 HookAppLoaded(void* app) {
    return AppIsLoaded(static_cast<AppRec*>(app));
}

// The text travels in command info slot 1000 and is cleared after the call, so a later handler
// does not find old text there.
Flag16 RunHandlerWithText(KsxApp* app, int slot, const char* text) {
    if (!app->handlerEnabled[slot] || !app->handlerOffset[slot]) return 0;
    SetCommandInfo(1000, kValString, text ? text : "");
    Flag16 ok = CallProcedure(app, app->handlerOffset[slot]);
    ClearCommandInfoSlot(1000);
    return ok;
}

// The first match in list order wins when several loaded programs share a file name.
KsxApp* AppByPath(const char* path) {
    for (KsxApp* a = FirstLoadedApp(); a; a = a->next)
        if (AppNameMatches(path, a->programPath)) return a;
    return nullptr;
}

}  // namespace

// Works also when app is the application already running: its own frames are set aside and the
// call starts on an empty list.
Flag16 CallProcedure(KsxApp* app, std::uint32_t offset) {
    if (!app || !AppIsLoaded(app)) return 0;
    KsxApp* previous = RunningKsx();
    // A nested call runs with a fresh frame list; the outer code resumes
    // exactly where it stopped.
    ProcFrame* detachedFirst = nullptr;
    ProcFrame* detachedCurrent = nullptr;
    std::int32_t detachedCount = 0, detachedFloor = 0, detachedPos = 0;
    if (previous && previous->current) {
        // Must be read before the frame list is emptied, as the position is asked for through the
        // current frame.
        detachedPos = CodeTell(previous, previous->current);
        detachedFirst = previous->frames;
        detachedCurrent = previous->current;
        detachedCount = previous->frameCount;
        detachedFloor = previous->runFloor;
        previous->frames = previous->current = nullptr;
        previous->frameCount = 0;
        previous->runFloor = 0;
    }
    SetRunningApp(app);
    SetPendingSyntaxVersion(static_cast<std::int16_t>(app->version));
    if (EnterProcedure(app, offset)) {
        if (!RunStatements(nullptr, 0, 0, nullptr)) NoteProgramFailure();
    } else {
        NoteProgramFailure();
        // A procedure that can't be entered ends the whole application, without running its end
        // handler.
        if (AppIsLoaded(app)) EndApplication(app, 0);
    }
    // Frames left by a stopped run are freed with the run.
    if (AppIsLoaded(app) && app->frames) {
        FreeFrames(app->frames);
        app->frames = app->current = nullptr;
        app->frameCount = 0;
    }
    // The procedure may have ended the application that was running before; then none is running
    // afterwards.
    if (previous != app) SetRunningApp(previous && AppIsLoaded(previous) ? previous : nullptr);
    if (detachedFirst) {
        if (previous && AppIsLoaded(previous)) {
            // Frames the nested run left on this list are freed before the saved list overwrites
            // the pointer.
            if (previous->frames) FreeFrames(previous->frames);
            previous->frames = detachedFirst;
            previous->current = detachedCurrent;
            previous->frameCount = detachedCount;
            previous->runFloor = detachedFloor;
            SetRunningApp(previous);
            // The nested run may have switched module and moved the reading position, so both are
            // set back before the outer code goes on.
            SetModuleNames(previous, static_cast<KsxFrame*>(detachedCurrent)->moduleIndex);
            CodeSeek(previous, detachedCurrent, detachedPos);
        } else {
            // The interrupted application ended while its frames were detached. EndApplication
            // could not see them, so they are freed here.
            FreeFrames(detachedFirst);
        }
    } else if (ErrCount()) {
        // Errors are flushed only when no outer code was interrupted; under a nested call they are
        // left for the outer run.
        ErrFlush(1);
    }
    // Tells whether an application is still running, not whether the procedure worked. Failures go
    // through NoteProgramFailure, which is why RunProgramFile asks TakeProgramFailure instead.
    return RunningApp() ? 1 : 0;
}

// A null app means the running one. The order matters: the end handler runs while globals and
// opened files still exist, the record leaves the list before its commands and dialogs are freed,
// and it is deleted last.
void EndApplication(KsxApp* app, int runEndHandler) {
    if (!app) app = RunningKsx();
    if (!app || !AppIsLoaded(app)) return;
    // A call that arrives while the first one is still at work only takes the record off the list;
    // the first call does the freeing.
    if (app->ending) {
        UnlinkApp(app);
        return;
    }
    app->ending = 1;
    // An open dialog unwinds first; the end is taken up again after it.
    if (app->dialogsOpen > 0) {
        // The mark is taken back so that the later call does the full work instead of stopping at
        // the test above.
        SetProgramRunState(kProgramEnding);
        app->ending = 0;
        return;
    }
    if (app->file > 0) {
        FreeFrames(app->frames);
        app->frames = app->current = nullptr;
        app->frameCount = 0;
        app->runFloor = 0;
        if (runEndHandler && app->handlerEnabled[1] && app->handlerOffset[1]) {
            // The handler runs on a record that is already marked ending.
            app->ending = 0;
            CallProcedure(app, app->handlerOffset[1]);
            // The handler can end the application itself. The nested call has then freed
            // everything, and nothing here may touch the record.
            if (!AppIsLoaded(app)) return;
            app->ending = 1;
            FreeFrames(app->frames);
            app->frames = app->current = nullptr;
            app->frameCount = 0;
        }
        FileClose(app->file);
        FileRelease(app->file);
        app->file = 0;
    }
    // The files the program opened by number close with it.
    CloseAppFiles(app);
    for (SharedTable& t : app->sharedTables) FreeVariableCells(t.cells, t.count);
    app->sharedTables.clear();
    FreeVariableCells(app->globals, app->globalCount);
    app->globals = nullptr;
    if (app->pending) FreeVariableCells(app->pending, app->pendingCount);
    app->pending = nullptr;
    app->pendingCount = 0;
    UnlinkApp(app);
    AppDdeTopicRemove(app->programPath);
    // Its menu items and buttons go while its commands still name it.
    if (KestrelGetHooks()->appCommandsRemove) KestrelGetHooks()->appCommandsRemove(app);
    AppCommandsFree(app, -1);
    FreeDeclaredLibraries(app);
    FreeAppDialogs(app);
    // Deferred statements of the application go with it.
    for (DeferredNode& n : gDeferred)
        if (n.app == app) n.app = nullptr, n.forNone = false;
    if (RunningApp() == app) SetRunningApp(nullptr);
    FreeValue(&app->result);
    // Read before the record is deleted, because the decision to exit comes after that.
    int endsSession = app->endsSession;
    if (KestrelGetHooks()->appEnded) KestrelGetHooks()->appEnded(app);
    delete app;
    if (endsSession && !AppExitRequested()) AppExit(0);
}

// Ends the running application when nothing can call into it any more: no open dialog, no progress
// run, no command and no handler.
Flag16 EndApplicationIfIdle() {
    KsxApp* app = RunningKsx();
    if (!app || app->dialogsOpen > 0 || app->progressRuns > 0) return 1;
    // A pending result type spares the application once. It is reset here, so the next call judges
    // by commands and handlers.
    if (app->lastResultType) {
        app->lastResultType = 0;
        return 1;
    }
    if (AppHasCommands(app)) return 1;
    // Starts at 1 because the start handler in slot 0 is no reason to stay. Only the offset
    // counts, so a disabled handler still keeps the application loaded.
    for (int i = 1; i < kKsxHandlerCount; ++i)
        if (app->handlerOffset[i]) return 1;
    EndApplication(app, 1);
    return 1;
}

void EndAllApplications() {
    while (KsxApp* app = FirstLoadedApp()) {
        // With a dialog count above 0 EndApplication would only put the end off, and this loop
        // would not get on.
        app->dialogsOpen = 0;
        EndApplication(app, 0);
        // Makes sure the list gets shorter on each pass, so the loop comes to an end.
        if (FirstLoadedApp() == app) UnlinkApp(app);
    }
    gDeferred.clear();
}

// ---- deferred statements ------------------------------------------------------

Flag16 QueueDeferredStatement(const char* appPath, const char* text) {
    KsxApp* app = nullptr;
    if (appPath && appPath[0]) {
        app = AppByPath(appPath);
        if (!app) return 0;
    }
    // A null app gets this far only when no path was given, since an unknown path has already
    // returned 0. Such a statement is meant for the preview helper.
    gDeferred.push_back({app, app == nullptr, text ? text : ""});
    return 1;
}

int DeferredStatementCount() {
    return static_cast<int>(gDeferred.size());
}

void RunDeferredStatements() {
    // Only statements queued before the call are taken: with two waiting, a third one added by the
    // first runs at the next call. The test for an empty queue is needed because a handler can
    // also lead to the queue being cleared.
    std::size_t n = gDeferred.size();
    for (std::size_t i = 0; i < n && !gDeferred.empty(); ++i) {
        // Copied and removed before it runs, since the handler may add to the queue and a
        // reference into it might not last.
        DeferredNode node = gDeferred.front();
        gDeferred.pop_front();
        if (node.forNone) {
            // Statements for no application go to the preview helper, when it runs.
            KsxApp* preview = AppByPath(kPreviewApp);
            // The statement goes to the back under the helper's own record and so waits for a
            // later call. If the helper is not loaded, it is dropped.
            if (preview) gDeferred.push_back({preview, false, node.text});
            continue;
        }
        if (node.app && AppIsLoaded(node.app)) RunHandlerWithText(node.app, 2, node.text.c_str());
    }
}

// ---- names ----------------------------------------------------------------------

Flag16 AppNameMatches(const char* name, const char* path) {
    if (!name || !path) return 0;
    if (StrEqualNoCase(name, path)) return 1;
    char file[kPathSize];
    KsxNameOnly(path, file, sizeof file);
    if (StrEqualNoCase(name, file)) return 1;
    // Only the last extension is cut: a file a.b.ksx answers to a.b.ksx and to a.b, but not to a.
    char* dot = std::strrchr(file, '.');
    if (dot) *dot = '\0';
    return StrEqualNoCase(name, file) ? 1 : 0;
}

Flag16 FindAppByName(const char* name, char* pathBuffer, std::size_t size) {
    for (KsxApp* a = FirstLoadedApp(); a; a = a->next) {
        if (pathBuffer) StrCopyBounded(pathBuffer, a->programPath, size);
        if (AppNameMatches(name, a->programPath)) return 1;
    }
    return 0;
}

Flag16 AppListName(char* buffer, std::size_t size, int restart) {
    // The place in the list is kept between calls, so there is one walk for all callers; a nonzero
    // restart begins it again.
    static KsxApp* cursor = nullptr;
    static bool started = false;
    if (restart || !started) {
        cursor = FirstLoadedApp();
        started = true;
    } else if (cursor && !AppIsLoaded(cursor)) {
        // The application at the cursor ended between two calls. Its next link is lost, so the
        // walk ends here with an empty name.
        cursor = nullptr;
    }
    if (!cursor) {
        if (buffer && size) buffer[0] = '\0';
        return 0;
    }
    StrCopyBounded(buffer, cursor->programPath, size);
    cursor = cursor->next;
    return 1;
}

Flag16 AppProcNameAt(KsxApp* app, const char* name, std::uint32_t* offset) {
    if (!app || !name) return 0;
    const std::vector<std::uint8_t>& b = app->bytes;
    std::uint64_t at = app->procsOffset;
    for (int i = 0; i < app->procCount; ++i) {
        // An entry is a four-byte offset, a length byte and the text, so a 4-letter name takes 9
        // bytes. Both the fixed part and the text are checked against the file's end before they
        // are read.
        if (at + 5 > b.size()) return 0;
        std::uint32_t off = 0;
        std::memcpy(&off, b.data() + at, 4);
        std::size_t n = b[at + 4];
        if (at + 5 + n > b.size()) return 0;
        std::string proc(reinterpret_cast<const char*>(b.data() + at + 5), n);
        if (StrEqualNoCase(proc.c_str(), name)) {
            *offset = off;
            return 1;
        }
        at += 5 + n;
    }
    return 0;
}

int AppGlobalType(KsxApp* app, int index) {
    if (!app || index < 0 || index >= app->globalCount || !app->globals) return 0;
    return app->globals[index].type;
}

Flag16 AppGlobalName(KsxApp* app, int index, char* buffer, std::size_t size) {
    if (!buffer || !size) return 0;
    buffer[0] = '\0';
    if (!app || index < 0 || index >= app->globalCount) return 0;
    const std::vector<std::uint8_t>& b = app->bytes;
    // The names have different lengths and no index, so the table is walked from its first entry
    // up to the wanted one.
    std::uint64_t at = app->names[0];
    for (int i = 0; i <= index; ++i) {
        if (at >= b.size()) return 0;
        std::size_t n = b[at];
        if (at + 1 + n > b.size()) return 0;
        if (i == index) {
            // A long name is cut to leave room for the closing zero: size 8 keeps 7 characters.
            std::size_t k = n < size - 1 ? n : size - 1;
            std::memcpy(buffer, b.data() + at + 1, k);
            buffer[k] = '\0';
            return 1;
        }
        at += 1 + n;
    }
    return 0;
}

// ---- variables named by text ------------------------------------------------

namespace {

// Names count in their first 32 characters.
constexpr std::size_t kVarNameSignificant = 32;

bool FileWord(const KsxApp* app, std::uint64_t at, std::uint32_t* out) {
    // Sums are made in 64 bits, so a 32-bit offset near its upper limit can't wrap round and pass
    // the test.
    if (at + 4 > app->bytes.size()) return false;
    std::memcpy(out, app->bytes.data() + at, 4);
    return true;
}

// The 0-based place of `name` among `count` names (a length byte and the
// text each) from `at`; -1 when absent or the table runs off the file. With
// `significant` 0 the whole names are compared.
int NameTableIndex(const KsxApp* app, std::uint64_t at, std::uint32_t count, const std::string& name,
                   std::size_t significant = kVarNameSignificant) {
    const std::vector<std::uint8_t>& b = app->bytes;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (at >= b.size()) return -1;
        const std::size_t n = b[at];
        if (at + 1 + n > b.size()) return -1;
        const std::string text(reinterpret_cast<const char*>(b.data() + at + 1), n);
        // With the default, two 40-letter names that differ only in letter 35 count as the same;
        // with 0 they do not.
        if (significant ? StrEqualNoCaseN(text.c_str(), name.c_str(), significant)
                        : StrEqualNoCase(text.c_str(), name.c_str()))
            return static_cast<int>(i);
        at += 1 + n;
    }
    return -1;
}

// The number of the procedure whose header is at `header`; -1 when none.
int ProcedureNumberAt(const KsxApp* app, std::uint32_t header) {
    std::uint64_t at = app->procsOffset;
    for (int i = 0; i < app->procCount; ++i) {
        std::uint32_t off = 0;
        // FileWord vouches for the four offset bytes only; the second test covers the length byte
        // that the step below reads.
        if (!FileWord(app, at, &off) || at + 4 >= app->bytes.size()) return -1;
        if (off == header) return i;
        at += 5 + app->bytes[at + 4];
    }
    return -1;
}

// The names of the current procedure's locals: the table of its number in
// the chain of local-name tables (number, next table, count, then names).
int LocalNameIndex(const KsxApp* app, const KsxFrame* f, const std::string& name) {
    // The frame's base is compared with the header offsets stored in the procedure table, which
    // gives the number that the local-name tables are filed under.
    const int number = ProcedureNumberAt(app, f->base);
    std::uint32_t link = app->names[1];
    // A link of 0 ends the chain. The guard allows one table more than there are procedures, so a
    // chain that runs in a circle ends too.
    for (int guard = 0; link && number >= 0 && guard <= app->procCount; ++guard) {
        std::uint32_t proc = 0, next = 0, count = 0;
        if (!FileWord(app, link, &proc) || !FileWord(app, link + 4, &next) ||
            !FileWord(app, link + 8, &count))
            return -1;
        if (proc == static_cast<std::uint32_t>(number)) return NameTableIndex(app, link + 12u, count, name);
        link = next;
    }
    return -1;
}

// A member of a structure type by name: the type's table in the chain of
// member-name tables (next table, count, then names), one per type in order.
int MemberNameIndex(const KsxApp* app, int structIndex, const std::string& name) {
    std::uint32_t link = app->names[2];
    // The tables carry no type number, so the place in the chain is the type's index and each
    // earlier link has to be followed.
    for (int i = 0; link && i <= structIndex && i < 65536; ++i) {
        std::uint32_t next = 0, count = 0;
        if (!FileWord(app, link, &next) || !FileWord(app, link + 4, &count)) return -1;
        if (i == structIndex) return NameTableIndex(app, link + 8u, count, name);
        link = next;
    }
    return -1;
}

// A reference holds the target's cell array in ptr and the index in extra. One with a null ptr is
// left as it stands, and the limit of 256 steps stops references that lead back to themselves.
void FollowReferences(ValueCell** cells, int* index) {
    for (int guard = 0; (*cells)[*index].type == kValVarRef && (*cells)[*index].ptr && guard < 256; ++guard) {
        // Bound to the old cell, so extra can still be read after *cells has been moved to the
        // target array.
        const ValueCell& ref = (*cells)[*index];
        *cells = static_cast<ValueCell*>(ref.ptr);
        *index = ref.extra;
    }
}

void SkipBlanks(const char** p) {
    while (**p == ' ' || **p == '\t') ++*p;
}

bool ReadRefName(const char** p, std::string* name) {
    SkipBlanks(p);
    name->clear();
    while (**p && !std::strchr(" \t.()", **p)) *name += *(*p)++;
    return !name->empty();
}

}  // namespace

int AppGlobalIndexByName(KsxApp* app, const std::string& name) {
    if (!app || app->globalCount <= 0) return -1;
    // Passes 0 to compare whole names, unlike locals and members, which match on their first 32
    // characters.
    return NameTableIndex(app, app->names[0], static_cast<std::uint32_t>(app->globalCount), name, 0);
}

Flag16 AppVarRefFromText(const char* text, KsxApp* app, ValueCell** array, int* cell) {
    *array = nullptr;
    *cell = -1;
    // The outputs are set to null and -1 before the first test, so a failing call never leaves an
    // old reference in them. On success they point into the application's own cells, not at a
    // copy.
    if (!app || !text || !AppIsLoaded(app)) return 0;
    const char* p = text;
    std::string name;
    if (!ReadRefName(&p, &name)) return 0;
    ValueCell* cells = nullptr;
    int index = -1;
    const KsxFrame* f = CurrentFrame(app);
    if (f && f->localCount && f->locals) {
        // Locals are tried first, so a local hides a global of the same name.
        index = LocalNameIndex(app, f, name);
        if (index >= 0 && index < f->localCount) cells = f->locals;
    }
    if (!cells && app->globals) {
        index = AppGlobalIndexByName(app, name);
        if (index >= 0) cells = app->globals;
    }
    if (!cells) return 0;
    // Done here and after each part, so that the type tests below see the target and not the
    // reference that leads to it.
    FollowReferences(&cells, &index);
    // For a(3).b the loop checks that a is an array of at least 3 elements, moves to its cell 2,
    // then looks up b among the members of the structure there.
    for (SkipBlanks(&p); *p; SkipBlanks(&p)) {
        ValueCell& at = cells[index];
        auto* block = static_cast<VarBlock*>(at.ptr);
        if (*p == '.') {
            ++p;
            if (!ReadRefName(&p, &name) || at.type != kValStruct || !block) return 0;
            const int member = MemberNameIndex(app, block->structIndex, name);
            if (member < 0 || member >= block->count) return 0;
            cells = block->cells;
            index = member;
        } else if (*p == '(') {
            char* end = nullptr;
            // The subscript has to be a plain number; a variable name or an expression between the
            // parentheses makes the call fail.
            const long n = std::strtol(p + 1, &end, 10);
            if (end == p + 1) return 0;
            p = end;
            SkipBlanks(&p);
            if (*p != ')' || at.type != kValArray || !block || n < 1 || n > block->count) return 0;
            ++p;
            cells = block->cells;
            // Subscripts count from 1 and cells from 0; the test above has already ruled out n
            // below 1 and above the count.
            index = static_cast<int>(n - 1);
        } else {
            ++p;  // nothing else names a part of a variable
            continue;
        }
        FollowReferences(&cells, &index);
    }
    *array = cells;
    *cell = index;
    return 1;
}

Flag16 CompiledVarRefForQuery(KsxApp* app, const char* text, ValueCell** array, int* cell) {
    *array = nullptr;
    *cell = -1;
    if (!app && GetRunMode() == kRunProgram) app = RunningKsx();
    if (app) return AppVarRefFromText(text, app, array, cell);
    // With no program to ask, the text is looked up as one name among the interactive variables;
    // members and subscripts are not taken apart here.
    const int index = text ? InteractiveVarFind(text) : -1;
    if (index < 0) return 0;
    *array = InteractiveVarCells();
    *cell = index;
    return 1;
}

Flag16 AppGlobalSetText(KsxApp* app, int index, const char* text) {
    if (!app || index < 0 || index >= app->globalCount || !app->globals || !text) return 0;
    ValueCell* cell = &app->globals[index];
    int type = cell->type;
    if (type == kValArray || type == kValStruct || type == kValVarRef) return 0;
    // A kValChar variable keeps its width in extra, so its text is parsed to that width; other
    // types use the length of the text given.
    int width = type == kValChar ? cell->extra : static_cast<int>(std::strlen(text));
    ValueCell parsed{};
    // The text is parsed into a separate cell, so text that doesn't fit the type leaves the old
    // value in place.
    if (!ParseValue(text, type, width, -1, 1, &parsed)) return 0;
    FreeValue(cell);
    *cell = parsed;
    return 1;
}

Flag16 AppRunHandlerText(KsxApp* app, int slot, const char* text, ValueCell* result) {
    std::memset(result, 0, sizeof *result);
    if (!app || !AppIsLoaded(app) || slot < 0 || slot >= kKsxHandlerCount) return 0;
    if (!app->handlerEnabled[slot] || !app->handlerOffset[slot]) return 0;
    // The returned flag is not used, because it only tells whether an application is running
    // afterwards.
    RunHandlerWithText(app, slot, text);
    if (!AppIsLoaded(app)) {
        // The handler ended its application and the result went with it. The caller gets an empty
        // string, which it can free like any other value.
        char* t = nullptr;
        result->type = kValString;
        AllocValueString(0, result, &t);
        return 0;
    }
    // A copy, so the application keeps its own result and the caller must free this one.
    return CopyValue(result, &app->result);
}

Flag16 AppAutomationQuery(const char* appPath, const char* text, ValueCell* result) {
    return AppRunHandlerText(appPath ? AppByPath(appPath) : FirstLoadedApp(), 11, text, result);
}

Flag16 AppAutomationNotify(const char* appPath, const char* text) {
    ValueCell ignored{};
    // Runs slot 12, where a query uses slot 11. A null path picks the first loaded application,
    // and whatever the handler returns is freed unread.
    AppRunHandlerText(appPath ? AppByPath(appPath) : FirstLoadedApp(), 12, text, &ignored);
    FreeValue(&ignored);
    return 0;
}

int AppGlobalValueText(KsxApp* app, int index, char* buffer, std::size_t size) {
    if (buffer && size) buffer[0] = '\0';
    if (!app || !AppIsLoaded(app) || index < 0 || index >= app->globalCount || !app->globals) return 0;
    const ValueCell* cell = &app->globals[index];
    if (cell->type == kValArray || cell->type == kValStruct || cell->type == kValVarRef) return 0;
    // The return value has two meanings: a width when there is no buffer, so the caller can size
    // one, and 1 or 0 for success when there is.
    if (!buffer) return ValueDisplayWidth(cell);
    if (!size) return 0;
    return ValueToPlainText(cell, buffer, size, -1) ? 1 : 0;
}

Flag16 AnyAppHasHandler3(int kind) {
    if (kind < kWinKindMap || kind > kWinKindLayout) return 0;
    for (KsxApp* a = FirstLoadedApp(); a; a = a->next)
        if (a->handlerEnabled[3] && a->handlerOffset[3]) return 1;
    return 0;
}

// ---- Run Application ------------------------------------------------------------

Flag16 RunApplicationStmt() {
    AdvanceToken();
    if (CurrentKeyword() != kKwApplication) {
        // The word after Run goes into the error text, so an unknown form is reported as Run
        // followed by that word, and the word is then stepped over.
        char word[64] = "";
        if (HaveToken()) TokenText(CurrentToken(), word, sizeof word);
        char name[80];
        std::snprintf(name, sizeof name, "Run %s", word);
        ReportError(kSevError, kMsgNotAvailable, name);
        if (HaveToken()) AdvanceToken();
        return 0;
    }
    AdvanceToken();
    MemHandle path = nullptr;
    if (!ParsePathExpr(&path)) return 0;
    // Copied out before the handle is freed, since the path is still needed for the run.
    std::string text = static_cast<const char*>(path) ? static_cast<const char*>(path) : "";
    FreeHandle(&path);
    return RunFileByHeader(text.c_str(), 0, nullptr, 0);
}

// ---- the file runner's program branch -------------------------------------------

Flag16 RunProgramFile(FileHandle file, const char* path, int version, int endsSession) {
    // From version 300 on the body starts at a fixed offset; for 299 and below it starts where the
    // file is positioned now, so the caller must not move the file in between.
    std::uint32_t body = version > 299 ? kKsxBodyOffset : static_cast<std::uint32_t>(FileStreamTell(file));
    KsxApp* app = nullptr;
    std::uint32_t main = 0;
    if (!LoadCompiledProgram(file, path, body, version, FileGetCharset(file), endsSession, &app, &main))
        return 0;
    if (!main) {
        // Without a main procedure the program waits for its handlers.
        EndApplicationIfIdle();
        return 1;
    }
    // Drops a failure noted by an earlier run, so that the answer below speaks only of this one.
    TakeProgramFailure();
    CallProcedure(app, main);
    return TakeProgramFailure() ? 0 : 1;
}

void ProgramStart() {
    LexSetCompiledReader(NextCompiledToken);
    ExprSetCompiledReader(ReadCompiledExpression);
    ExprSetProgramCallHook(ExpressionCall);
    const ExprVariableHooks* current = ExprGetVariableHooks();
    // Starts from the hooks already set, so that only the two entries below change and the others
    // keep working.
    ExprVariableHooks vars = current ? *current : ExprVariableHooks{};
    vars.runningApp = HookRunningApp;
    vars.appLoaded = HookAppLoaded;
    ExprSetVariableHooks(&vars);
}
