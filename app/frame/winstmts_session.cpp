// Session statements the frame carries out: Beep, PrintWin, Set
// ProgressBars, Randomize, Set Area, Distance and Paper Units, the DDE
// statements, Stop, Continue, Reproject and the debugging statement.
#include <cstdio>
#include <cstring>
#include <string>

#include "coordsys/sessioncs.h"
#include "core/apprec.h"
#include "core/errors.h"
#include "core/file.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/path.h"
#include "core/progress.h"
#include "core/strings.h"
#include "core/utils.h"
#include "frame/winprint.h"
#include "frame/winreg.h"
#include "frame/winstmts.h"
#include "kestrel/clauses.h"
#include "kestrel/cmdinfo.h"
#include "kestrel/dde.h"
#include "kestrel/dispatch.h"
#include "kestrel/kwids.h"
#include "kestrel/lexer.h"
#include "kestrel/program.h"
#include "kestrel_lib/random.h"
#include "pwlwin/src/pwl_window.h"
#include "res/msgids.h"

namespace {

// Like the other handlers here, this steps past its own keyword first and returns 1 when the
// statement is done, 0 when it failed.
Flag16 BeepStmt() {
    AdvanceToken();
    pwl_beep();
    return 1;
}

// Whether the print output may go to a file: a new file in an existing
// folder, or with Overwrite one that is there already.
Flag16 PathCanCreate(const char* path, bool overwrite) {
    // An empty path or an existing folder is refused even with Overwrite.
    if (!path[0] || PathIsFolder(path)) return 0;
    if (PathFileExists(path, kFileKindAnyName)) return overwrite ? 1 : 0;
    char folder[kPathSize];
    StrCopyBounded(folder, path, sizeof folder);
    // A bare file name has no slash and so no folder to check; it is accepted as it stands.
    char* slash = std::strrchr(folder, '/');
    if (!slash) return 1;
    // For "/out.txt" the slash is the whole folder and is kept, so "/" is tested; "/tmp/out.txt"
    // is cut to "/tmp".
    if (slash == folder)
        slash[1] = '\0';
    else
        *slash = '\0';
    return PathIsFolder(folder);
}

// Reads all clauses and checks window, kind and path before touching any print setting, so a
// refused statement leaves those settings as they were.
Flag16 PrintWinStmt() {
    AdvanceToken();  // "printwin"
    std::int32_t id = 0;
    int kind = 0;
    if (!ParseWindowClause(&id, &kind, kWinKindNone)) return 0;
    bool interactive = false, overwrite = false, toFile = false;
    std::string path;
    while (!WinStmtAtEnd()) {
        if (TestKeyword(kKwInteractive)) {
            AdvanceToken();
            interactive = true;
        } else if (TestKeyword(kKwFile)) {
            AdvanceToken();
            MemHandle h = nullptr;
            if (!ParsePathExpr(&h)) return 0;
            // The text is copied because the handle is freed on the next line, while the path is
            // needed until the print is over.
            path = h ? static_cast<const char*>(h) : "";
            FreeHandle(&h);
            toFile = true;
            // Overwrite is recognised only directly after the path; anywhere else it ends in the
            // syntax error below.
            if (TestKeyword(kKwOverwrite)) {
                AdvanceToken();
                overwrite = true;
            }
        } else {
            return ReportSyntaxHere();
        }
    }
    // An id of 0 skips the lookup and gets the same error as an id that matches no window.
    PwlWindow* window = id ? pwl_win_from_word(id) : nullptr;
    if (!window) {
        ReportError(kSevError, kMsgNoSuchWindow, "0");
        return 0;
    }
    // The range test relies on the kinds from kWinKindMap to kWinKindGraph staying consecutive.
    if (!((kind >= kWinKindMap && kind <= kWinKindGraph) || kind == kWinKindCartLegend ||
          kind == kWinKind3D)) {
        ReportError(kSevError, kMsgWindowCannotOpenClose);
        return 0;
    }
    if (toFile && !PathCanCreate(path.c_str(), overwrite)) {
        ReportError(kSevError, kMsgFileOpenError, ":", path.c_str());
        return 0;
    }
    // A failed attempt clears the window's file setting again, and the general file error is added
    // only when nothing else has been reported.
    if (toFile && !PrintToFileSet(window, path.c_str())) {
        PrintToFileSet(window, nullptr);
        if (!ErrCount()) ReportError(kSevError, kMsgFileOpenError, ":", path.c_str());
        return 0;
    }
    // The flag is the inverse of the Interactive clause. It goes back to 0 right after the print,
    // whether that worked or not, so it cannot affect a later one.
    PrintSetNonInteractive(interactive ? 0 : 1);
    Flag16 ok = PrintWindow(window);
    PrintSetNonInteractive(0);
    // The output file is for this print only.
    PrintToFileSet(window, nullptr);
    if (!ok && !ErrCount()) ReportError(kSevError, kMsgWindowCannotOpenClose);
    return ok;
}

// The running script progress bar: its procedure is called for each step and
// sets the count through "ProgressBar = n" (-1: finished).
struct ScriptProgress {
    KsxApp* app;
    // The reference ParseProcedureRef gave, handed to CallProcedure on each step.
    std::uint32_t procedure;
    std::int32_t count, range;
    std::int16_t finished;
    // The step function gets back to this record through the task's data pointer, so the record
    // must stay in place while the task runs.
    ProgressTask task;
};
// Non-null only while ProgressBarStmt runs a bar. It points to a local of that call, so it must be
// null again before the call returns. The "ProgressBar = n" form reaches the running bar through
// it.
ScriptProgress* gProgress = nullptr;

// Calls the procedure once and turns its count into the task's amount. Returns 1 to be called
// again, 0 to end the run.
Flag16 ScriptProgressStep(ProgressTask* task) {
    auto* p = static_cast<ScriptProgress*>(task->data);
    if (p->finished) return 0;
    Flag16 running = CallProcedure(p->app, p->procedure);
    // With count 25, range 200 and total 1000 the amount is 125. The product is formed as a double
    // because count times total can pass 32 bits.
    task->amount = p->range > 0
                       ? static_cast<std::int32_t>(static_cast<double>(p->count) * task->total / p->range)
                       : task->total;
    if (task->amount > task->total) task->amount = task->total;
    if (ErrCount() || !running) return 0;
    // The procedure may have set -1 during this very call, so the flag is tested again.
    return p->finished ? 0 : 1;
}

// Handles two forms: "ProgressBar = n", used by the procedure while the bar runs, and the form
// that starts a bar and stays here until it ends.
Flag16 ProgressBarStmt() {
    AdvanceToken();  // "progressbar"
    if (TestKeyword(kKwEq)) {
        AdvanceToken();
        std::int32_t n = 0;
        if (!ParseIntExpr(&n)) return 0;
        // With no bar running the value is read and dropped, and the statement still succeeds.
        if (gProgress) {
            if (n == -1) {
                gProgress->finished = 1;
                // A count equal to the range makes the step set the amount to the full total.
                gProgress->count = gProgress->range;
            } else {
                gProgress->count = n;
            }
        }
        return 1;
    }
    MemHandle caption = nullptr;
    if (!ParseStringExpr(&caption)) return 0;
    std::string title = caption ? static_cast<const char*>(caption) : "";
    FreeHandle(&caption);
    if (!ExpectKeyword(kKwCalling)) return 0;
    std::int32_t procedure = 0;
    if (!ParseProcedureRef(&procedure)) return 0;
    std::int32_t range = 100;
    if (TestKeyword(kKwRange)) {
        AdvanceToken();
        if (!ParseIntExpr(&range)) return 0;
        if (range < 1) {
            ReportError(kSevError, kMsgValueNotBetween, "1", "2147483647");
            return 0;
        }
    }
    KsxApp* app = RunningKsx();
    // One bar at a time: a procedure called by a running bar cannot start a second, which would
    // overwrite gProgress.
    if (!app || gProgress) {
        ReportError(kSevError, kMsgStatementFailed);
        return 0;
    }
    ScriptProgress progress{app, static_cast<std::uint32_t>(procedure), 0, range, 0, {}};
    ProgressTaskInit(&progress.task, &progress, title.c_str(), 1, 1);
    progress.task.step = ScriptProgressStep;
    gProgress = &progress;
    Flag16 completed = app->noProgressBars ? 1 : 0;
    // With bars switched off the procedure is still called until it ends, so the program's work
    // gets done without a display.
    if (app->noProgressBars) {
        // The condition does the work, so the body is empty.
        while (ScriptProgressStep(&progress.task)) {
        }
    } else {
        completed = ProgressRun(&progress.task);
    }
    gProgress = nullptr;
    // A cancel is the program's to see (CommandInfo), not an error of the statement.
    if (progress.task.cancelled && ErrCount() == 1 && ErrFirstCode() == kMsgOperationCancelled) ErrClear();
    if (ErrCount()) return 0;
    ClearCommandInfo();
    // Field 1 tells the program whether the bar ran to its end; it is 0 after a cancel.
    SetCommandInfo(1, kValLogical, completed && !progress.task.cancelled ? 1 : 0);
    SetCommandInfo(0, kValInteger, 0);
    return 1;
}

// The setting is stored inverted in the running program, or else in the first loaded one. With
// neither, the statement succeeds and changes nothing.
Flag16 SetProgressBarsStmt() {
    AdvanceToken();  // "progressbars"
    int on = ParseOnOff(1);
    KsxApp* app = RunningKsx();
    if (!app) app = FirstLoadedApp();
    if (app) app->noProgressBars = static_cast<std::int16_t>(on ? 0 : 1);
    return 1;
}

Flag16 RandomizeStmt() {
    AdvanceToken();  // "randomize"
    std::int32_t seed = 0;
    if (TestKeyword(kKwWith)) {
        AdvanceToken();
        if (!ParseIntExpr(&seed)) return 0;
    } else {
        // The mask drops the sign bit, so a clock seed lies between 0 and 2147483647; a seed given
        // by With may be negative.
        seed = static_cast<std::int32_t>(TickCount100() & 0x7fffffff);
    }
    RandomizeSplitSeed(seed);
    return 1;
}

Flag16 SetUnitsStmt() {
    // Read before the token advances, since the three statements share this handler and only this
    // keyword tells them apart.
    KeywordId which = CurrentKeyword();
    AdvanceToken();  // "area", "distance" or "paper"
    if (!TestKeyword(kKwUnits)) {
        ReportExpected(kKwUnits);
        return 0;
    }
    // Area is 2, distance 1 and paper 0; the same number selects the units to parse and the
    // setting to change.
    int kind = which == kKwArea ? 2 : which == kKwDistance ? 1 : 0;
    std::int16_t unit = 0;
    if (!ParseUnitsClause(kind, &unit)) return 0;
    SetCurrentUnits(kind, unit);
    return 1;
}

// The channel and the texts after it, read whole before anything is done.
struct DdeStatement {
    std::int32_t channel = 0;
    MemHandle texts[2] = {nullptr, nullptr};
    // Frees whatever was read on every way out, including when the second text fails to parse
    // after the first.
    ~DdeStatement() {
        for (MemHandle& h : texts) FreeHandle(&h);
    }
    // The pointer is good only while this record lives; a text without a handle reads as empty.
    const char* Text(int i) const { return texts[i] ? static_cast<const char*>(LockHandle(texts[i])) : ""; }
    std::string ChannelText() const {
        // The longest value, -2147483648, takes 11 characters and the terminator.
        char text[16];
        std::snprintf(text, sizeof text, "%ld", static_cast<long>(channel));
        return text;
    }
};

// Reads `channel [, text]...`; the channel must be a conversation of the program's (696).
Flag16 ReadDdeStatement(int texts, DdeStatement* s) {
    AdvanceToken();
    if (!ParseIntExpr(&s->channel)) return 0;
    // `texts` must not exceed 2, the size of the array in DdeStatement.
    for (int i = 0; i < texts; ++i) {
        if (!ExpectKeyword(kKwComma)) return 0;
        if (!ParseStringExpr(&s->texts[i])) return 0;
    }
    // Checked after the texts, so a syntax error is reported before an unknown channel.
    if (!DdeConvKnown(s->channel)) {
        ReportError(kSevError, kMsgDdeNoConversation, s->ChannelText().c_str());
        return 0;
    }
    return 1;
}

// DDEExecute channel, command.
Flag16 DdeExecuteStmt() {
    DdeStatement s;
    if (!ReadDdeStatement(1, &s)) return 0;
    const char* command = s.Text(0);
    // The length leaves out the terminating zero.
    if (DdeClientExecute(s.channel, command, std::strlen(command))) return 1;
    ReportError(kSevError, kMsgDdeExecuteRefused, s.ChannelText().c_str(), DdeLastFailure());
    return 0;
}

// DDEPoke channel, item, data.
Flag16 DdePokeStmt() {
    DdeStatement s;
    if (!ReadDdeStatement(2, &s)) return 0;
    const char* data = s.Text(1);
    if (DdeClientPoke(s.channel, s.Text(0), data, std::strlen(data))) return 1;
    ReportError(kSevError, kMsgDdeNoAnswer, s.ChannelText().c_str(), DdeLastFailure());
    return 0;
}

// DDETerminate channel.
Flag16 DdeTerminateStmt() {
    DdeStatement s;
    if (!ReadDdeStatement(0, &s)) return 0;
    if (DdeClientDisconnect(s.channel)) return 1;
    ReportError(kSevError, kMsgDdeNoAnswer, s.ChannelText().c_str(), LoadResString(kStrDdeNotOpenedHere));
    return 0;
}

// Ends every conversation the running program opened (outside programs,
// those opened under "INTERPRET"): the same name they were opened under.
Flag16 DdeTerminateAllStmt() {
    AdvanceToken();
    AppRec* app = RunningApp();
    DdeClientDisconnectByName(app && app->programPath[0] ? app->programPath : kDdeInterpretName);
    return 1;
}

Flag16 StopStmt() {
    AdvanceToken();
    return 1;
}

Flag16 ContinueStmt() {
    AdvanceToken();
    ReportError(kSevError, kMsgContinueNothing);
    return 0;
}

// Reproject select-list From table: read and set aside.
Flag16 ReprojectStmt() {
    AdvanceToken();
    while (!WinStmtAtEnd() && !TestKeyword(kKwFrom)) AdvanceToken();
    // The loop above stops at From or at the end of the statement, so a list without From fails
    // here.
    if (!ExpectKeyword(kKwFrom)) return 0;
    char name[32];
    if (!ParseNameExpr(name)) return 0;
    return 1;
}

// ovdebug Map { Statistics | Styles }: no effect.
Flag16 DebugStmt() {
    AdvanceToken();
    if (!ExpectKeyword(kKwMap)) return 0;
    if (TestKeyword(kKwStatistics) || TestKeyword(kKwStyles)) {
        AdvanceToken();
        return 1;
    }
    if (ErrCount() == 0) ReportError(kSevError, kMsgStatementFailed);
    return 0;
}

}  // namespace

// Nonzero `on` installs the handlers, 0 puts null in their place. The second keyword is 0 except
// for the Set statements, which are told apart by it.
void WinStmtsSessionInstall(int on) {
    StatementInstall(kKwBeep, 0, on ? BeepStmt : nullptr);
    StatementInstall(kKwPrintWin, 0, on ? PrintWinStmt : nullptr);
    StatementInstall(kKwProgressBar, 0, on ? ProgressBarStmt : nullptr);
    StatementInstall(kKwSet, kKwProgressBars, on ? SetProgressBarsStmt : nullptr);
    StatementInstall(kKwRandomize, 0, on ? RandomizeStmt : nullptr);
    for (KeywordId id : {kKwArea, kKwDistance, kKwPaper})
        StatementInstall(kKwSet, id, on ? SetUnitsStmt : nullptr);
    StatementInstall(kKwDdeExecute, 0, on ? DdeExecuteStmt : nullptr);
    StatementInstall(kKwDdePoke, 0, on ? DdePokeStmt : nullptr);
    StatementInstall(kKwDdeTerminate, 0, on ? DdeTerminateStmt : nullptr);
    StatementInstall(kKwDdeTerminateAll, 0, on ? DdeTerminateAllStmt : nullptr);
    StatementInstall(kKwStop, 0, on ? StopStmt : nullptr);
    StatementInstall(kKwContinue, 0, on ? ContinueStmt : nullptr);
    StatementInstall(kKwReproject, 0, on ? ReprojectStmt : nullptr);
    StatementInstall(kKwOvDebug, 0, on ? DebugStmt : nullptr);
}

void WinStmtsInstall(int on) {
    WinStmtsSetWindowInstall(on);
    WinStmtsChromeInstall(on);
    WinStmtsSessionInstall(on);
}
