// Register Table, Save File, Run, Terminate Application and the Set
// statements of the session.
#include "kestrel/sessionstmts.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cstring>
#include <string>
#include <vector>

#include "coordsys/prjlist.h"
#include "core/alerts.h"
#include "core/apprec.h"
#include "core/charset.h"
#include "core/dates.h"
#include "core/errors.h"
#include "core/file.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/path.h"
#include "core/strings.h"
#include "core/utils.h"
#include "geometry/objwalk.h"
#include "kestrel/clauses.h"
#include "kestrel/dispatch.h"
#include "kestrel/filerun.h"
#include "kestrel/hooks.h"
#include "kestrel/kwids.h"
#include "kestrel/lexer.h"
#include "kestrel/menustmt.h"
#include "kestrel/runstate.h"
#include "kestrel/runtext.h"
#include "kestrel/serverstmt.h"
#include "kestrel/wintext.h"
#include "kestrel_lib/appfiles.h"
#include "ogc/gmlfile.h"
#include "res/msgids.h"
#include "tables/driverops.h"
#include "tables/register.h"
#include "tables/shapefile.h"

// Parses and carries out the statements that register tables, copy files, start or end programs
// and change settings. A statement function is entered with its own keyword as the current token,
// steps past it, parses the arguments and then acts, giving 0 when it fails. Text arguments arrive
// in memory handles, which TakeText turns into strings. Register takes the longest path: the type
// clause chooses between the raster hook, the WFS maker, the server definition and the plain table
// write. Date and number settings go to a running program's record or else to the session, while
// the drag threshold is kept here.
extern char** environ;

namespace {

// Counted in hundredths of a second, so 50 stands for 0.5 s; SetDragStatement keeps it within 0 to
// 200.
std::int32_t gDragThreshold = 50;  // half a second

// Copies the text out before freeing the handle, so the caller owns a plain string and must not
// use the handle's text again. A null handle gives an empty string.
std::string TakeText(MemHandle* h) {
    std::string text = *h ? static_cast<const char*>(*h) : "";
    FreeHandle(h);
    return text;
}

// Both kinds of slash part a path, so "C:\apps\x.mbx" and "/apps/x.mbx" both give "x.mbx". The
// result points into the argument and lives no longer than it does.
const char* FileNamePart(const char* path) {
    const char* name = path;
    for (const char* p = path; *p; ++p)
        if (*p == '/' || *p == '\\') name = p + 1;
    return name;
}

// Whether any file handle or program file holds the path.
bool PathHeld(const char* path) {
    // Two lists are asked because a file may be open through a file handle or be held by a
    // program; a hit in either is enough.
    return FileFindHandle(path, kFileKindAnyName) > 0 || AppFileHoldsPath(path);
}

// Copies `from` over `to`: a new file beside the target, renamed over it once
// complete; with append the copy is added to the target's end.
Flag16 CopyFile(const char* from, const char* to, bool append) {
    FileHandle source = FileNewHandleAny(from, kFileKindAnyName);
    if (source <= 0) return 0;
    std::string spare = std::string(to) + "~new";
    // Appending must write to the target itself, so only a full copy goes through the spare file,
    // and only a full copy leaves an old target whole when the writing fails.
    const char* written = append ? to : spare.c_str();
    FileHandle target = FileNewHandleAny(written, kFileKindAnyName);
    // The contents are copied only once the target has opened; a failed open leaves ok at 0 and
    // falls through to the common clean-up below.
    Flag16 ok = target > 0 && FileCopyContents(source, target, append ? 1 : 0);
    // Both handles are given back before the rename, so no handle of this function is still on the
    // spare file when it takes the target's name.
    if (target > 0) FileRelease(target);
    FileRelease(source);
    if (ok && !append) ok = PathRename(spare.c_str(), to) == 0;
    // After a successful rename the spare name no longer exists; the removal matters when the copy
    // or the rename failed and a partial file is left behind.
    if (!append) PathRemove(spare.c_str());
    // The general message is for a failure that nothing below has reported; an earlier, more exact
    // report is not doubled.
    if (!ok && ErrCount() == 0) ReportError(kSevError, kMsgFileCopyFailed, to);
    return ok;
}

// The words of a command line: blanks part them, double quotes hold blanks.
std::vector<std::string> SplitCommandLine(const std::string& line) {
    std::vector<std::string> words;
    std::string word;
    bool quoted = false, have = false;
    for (char c : line) {
        if (c == '"') {
            quoted = !quoted;
            // A quote alone starts a word, so "" yields an empty argument instead of vanishing.
            have = true;
        } else if ((c == ' ' || c == '\t') && !quoted) {
            // Testing have keeps a run of several blanks from producing empty words.
            if (have) words.push_back(word);
            word.clear();
            have = false;
        } else {
            word += c;
            have = true;
        }
    }
    // The last word has no blank after it to push it.
    if (have) words.push_back(word);
    return words;
}

// Starts the program named first on the line with the other words as its
// arguments; no shell reads the line.
Flag16 StartProgram(const std::string& line) {
    std::vector<std::string> words = SplitCommandLine(line);
    // A line that is empty or all blanks has no program name, and argv[0] would not exist.
    if (words.empty()) {
        ReportError(kSevError, kMsgRunProgramFailed, line.c_str());
        return 0;
    }
    std::vector<char*> argv;
    // The pointers lead into the strings of words, so that vector must stay alive and unchanged
    // until the spawn call has returned.
    for (std::string& w : words) argv.push_back(w.data());
    // posix_spawnp finds the end of the arguments by this null entry.
    argv.push_back(nullptr);
    pid_t pid = 0;
    // A name without a slash is looked up along PATH. The call returns an error number rather than
    // setting errno, so anything but 0 is a failure.
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
        ReportError(kSevError, kMsgRunProgramFailed, line.c_str());
        return 0;
    }
    return 1;
}

// The clauses of a shapefile or WFS table after its type, in any order:
// CoordSys, Symbol, LineStyle Pen, RegionStyle Pen Brush and
// PersistentCache On|Off.
Flag16 RegisterOptionClauses(ShapefileTableSpec* spec) {
    // The spec is set up here, so a caller must fill in its own fields, such as the path, after
    // this function and not before it.
    ShapefileSpecInit(spec);
    for (;;) {
        // The end of the statement counts as keyword 0, which matches no clause and so ends the
        // loop with success. An unknown word ends it the same way and is left as the current token
        // for the caller, for example Into.
        KeywordId id = HaveToken() ? CurrentKeyword() : 0;
        if (id == kKwCoordSys) {
            AdvanceToken();
            std::int16_t type = 0;
            ProjParams params;
            CSysParamsClear(&params);
            DRect bounds{0, 0, 0, 0};
            if (!ParseCoordSysClause(&type, &params, &bounds)) return 0;
            CSysInitWithBounds(&spec->coordSys, type, &params, &bounds);
            // Tells ShapefileRegisterClauses that the statement named a system, so the .prj file
            // is not consulted.
            spec->coordSysSet = 1;
        } else if (id == kKwSymbol) {
            if (!ParseSymbolClause(&spec->styles.symbol)) return 0;
            // Each style parsed also sets its flag, which marks that part of styles as given by
            // the statement.
            spec->styleFlags |= kShapeStyleSymbol;
        } else if (id == kKwLinestyle) {
            AdvanceToken();
            if (!ParsePenClause(&spec->styles.linePen)) return 0;
            spec->styleFlags |= kShapeStyleLinePen;
        } else if (id == kKwRegionstyle) {
            AdvanceToken();
            if (!ParsePenClause(&spec->styles.regionPen)) return 0;
            spec->styleFlags |= kShapeStyleRegionPen;
            // The Brush is optional after the region pen, but it is accepted only here, directly
            // behind that pen.
            if (CurrentKeyword() == kKwBrush) {
                if (!ParseBrushClause(&spec->styles.brush)) return 0;
                spec->styleFlags |= kShapeStyleBrush;
            }
        } else if (id == kKwPersistentcache) {
            AdvanceToken();
            spec->persistentCache = static_cast<std::int16_t>(ParseOnOff(1));
        } else {
            return 1;
        }
    }
}

// A shapefile's clauses: without a CoordSys clause the .prj gives the system
// when it can; the .cpg gives the character set unless the type clause named
// another.
Flag16 ShapefileRegisterClauses(const char* source, ShapefileTableSpec* spec, std::int16_t* charset) {
    // The statement's clauses are read first, because they decide whether the companion files are
    // needed at all.
    if (!RegisterOptionClauses(spec)) return 0;
    StrCopyBounded(spec->path, source, sizeof spec->path);
    if (!spec->coordSysSet) {
        std::string clause;
        // A .prj that is absent or cannot be turned into a system is no error; coordSysSet then
        // stays as it was.
        if (ShapefilePrjClause(source, &clause) && ClauseToCoordSys(&spec->coordSys, clause.c_str(), 1))
            spec->coordSysSet = 1;
    }
    int code = 0;
    // A character set equal to the system's counts as not named, so the .cpg may replace it; any
    // other value came from the type clause and stands.
    if (*charset == SysCharset() && ShapefileCpgCharset(source, &code) == 1)
        *charset = static_cast<std::int16_t>(code);
    return 1;
}

// Reads the source path and the type, then leaves by one of several routes. A quoted raster, grid
// or WMS type goes to the hook, a WFS type to WfsRegisterTable, and the rest share the Into clause
// and the open-file check before the definition is written. From the type clause on, rec must be
// freed on every way out.
Flag16 RegisterTableStatement() {
    AdvanceToken();  // "table"
    MemHandle sourceHandle = nullptr;
    if (!ParsePathExpr(&sourceHandle)) return 0;
    std::string source = TakeText(&sourceHandle);
    if (!ExpectKeyword(kKwType)) return 0;
    // Raster, grid and web-map definitions are written by their owner.
    if (HaveToken() && CurrentToken()->type == kValStringLit) {
        const char* word = ValueText(CurrentToken());
        // Counts along with the loop, so the hook receives 0 for raster, 1 for grid and 2 for WMS.
        int kind = 0;
        for (KeywordId id : {kKwRaster, kKwGrid, kKwWms}) {
            if (word && StrEqualNoCase(word, KeywordText(id))) {
                const KestrelHooks* up = KestrelGetHooks();
                if (!up->rasterRegister) {
                    ReportError(kSevError, kMsgNotAvailable, "Register Table (raster)");
                    return 0;
                }
                // Steps past the type word, so the hook starts at whatever follows it.
                AdvanceToken();
                return up->rasterRegister(source.c_str(), kind);
            }
            ++kind;
        }
    }
    // Zeroed at the start, so that TableTypeRecFree has a defined record to work on even when the
    // type clause fails halfway.
    TableTypeRec rec{};
    std::int16_t linked = 0, wfs = 0;
    if (!ParseTableTypeClause(&rec, 1, &linked, &wfs)) {
        TableTypeRecFree(&rec);
        return 0;
    }
    if (wfs) {
        // A WFS table description: the table is made beside it, or where Into
        // says, with the character set, system and default styles given.
        std::int16_t charset = rec.options.charset;
        // A loop, so the clause may be repeated; the last one wins over the character set of the
        // type clause.
        while (TestKeyword(kKwCharset))
            if (!ParseCharsetClause(&charset)) {
                TableTypeRecFree(&rec);
                return 0;
            }
        // The character set has already been copied out and nothing else of rec is needed on this
        // route.
        TableTypeRecFree(&rec);
        ShapefileTableSpec options;
        if (!RegisterOptionClauses(&options)) return 0;
        // Done after the clauses, because RegisterOptionClauses runs the spec's initialiser first.
        StrCopyBounded(options.path, source.c_str(), sizeof options.path);
        char made[kPathSize];
        if (TestKeyword(kKwInto)) {
            AdvanceToken();
            MemHandle into = nullptr;
            if (!ParseTablePathExpr(&into)) return 0;
            StrCopyBounded(made, TakeText(&into).c_str(), sizeof made);
        } else {
            // Without Into the definition's name is derived from the source path.
            PathCompanionName(made, source.c_str());
        }
        PathFixSeparators(made);
        return WfsRegisterTable(source.c_str(), made, &options, charset);
    }
    // Reached only by a linked type that is not WFS, since the WFS route has returned above.
    if (linked) {
        TableTypeRecFree(&rec);
        ReportError(kSevError, kMsgNotAvailable, "Register Table (WFS)");
        return 0;
    }
    ShapefileTableSpec shapes;
    bool shapefile = rec.foreignDbase != 0;
    if (shapefile) {
        // Set before the open-file check and the write, both of which are shared with the other
        // types; the write below picks its driver from this field.
        rec.driverType = kDriverShapefile;
        // The character set is passed by address, so one found in the .cpg lands in rec.options
        // and reaches the write through the options built below.
        if (!ShapefileRegisterClauses(source.c_str(), &shapes, &rec.options.charset)) {
            TableTypeRecFree(&rec);
            return 0;
        }
    }
    char definition[kPathSize];
    if (TestKeyword(kKwInto)) {
        AdvanceToken();
        MemHandle into = nullptr;
        if (!ParseTablePathExpr(&into)) {
            TableTypeRecFree(&rec);
            return 0;
        }
        StrCopyBounded(definition, TakeText(&into).c_str(), sizeof definition);
    } else {
        PathCompanionName(definition, source.c_str());
    }
    PathFixSeparators(definition);
    // An open file cannot be registered.
    const char* held = PathHeld(source.c_str()) ? source.c_str()
                       : PathHeld(definition)   ? definition
                                                : nullptr;
    if (held) {
        TableTypeRecFree(&rec);
        ReportError(kSevError, kMsgRegisterFileOpen, held);
        return 0;
    }
    // A reference into rec, not a copy: everything read through it must be used before rec is
    // freed.
    const TableTypeOptions& o = rec.options;
    if (rec.driverType == kDriverServer) {
        // The result is kept in a variable so that rec can be freed after the call that still
        // reads its options.
        Flag16 done = RegisterServerTable(definition, o);
        TableTypeRecFree(&rec);
        return done;
    }
    // The range and table names are passed as pointers into rec's own text, so RegisterTableWrite
    // has to finish before TableTypeRecFree.
    DriverTypeOptions options{o.charset,
                              static_cast<unsigned char>(o.delimiter),
                              o.titles,
                              static_cast<const char*>(o.rangeName),
                              static_cast<const char*>(o.tableName),
                              o.interactive};
    Flag16 ok = RegisterTableWrite(definition, source.c_str(), rec.driverType, options,
                                   shapefile ? &shapes : nullptr);
    TableTypeRecFree(&rec);
    return ok;
}

}  // namespace

// The file-name comparison makes a program match when only the folder differs: "/a/Tool.mbx" and
// "/b/tool.mbx" are the same to it. A null on either side matches nothing.
Flag16 SamePath(const char* a, const char* b) {
    if (!a || !b) return 0;
    if (StrEqualNoCase(a, b)) return 1;
    return StrEqualNoCase(FileNamePart(a), FileNamePart(b)) ? 1 : 0;
}

std::int32_t DragThreshold() {
    return gDragThreshold;
}

// The stored flag asks for neutral dates, the opposite sense of the result, so it is turned round:
// stored 1 gives 0.
int SessionDateFormatFlag() {
    return DateGetFormatFlag() ? 0 : 1;
}

// Turned round like the date flag: a neutral setting gives 0, a local one 1.
int SessionNumberFormatFlag() {
    return LocGetNeutralFormat() ? 0 : 1;
}

Flag16 RegisterStatement() {
    AdvanceToken();  // "register"
    if (!TestKeyword(kKwTable)) {
        ReportExpected(kKwTable);
        return 0;
    }
    return RegisterTableStatement();
}

Flag16 SaveStatement() {
    AdvanceToken();  // "save"
    KeywordId word = HaveToken() ? CurrentKeyword() : 0;
    // An installed handler takes over Save Window while the current token is still "window";
    // without one the word is refused below with the other two.
    if (word == kKwWindow && InstalledSaveWindowStatement()) return InstalledSaveWindowStatement()();
    if (word == kKwWorkspace || word == kKwOvw || word == kKwWindow) {
        ReportError(kSevError, kMsgRefused,
                    word == kKwWorkspace ? "Save Workspace"
                    : word == kKwOvw     ? "Save Ovw"
                                         : "Save Window");
        // Steps past the refused word, once the message has been made.
        AdvanceToken();
        return 0;
    }
    if (word != kKwFile) {
        ReportExpected(kKwWindow);
        return 0;
    }
    AdvanceToken();
    MemHandle fromHandle = nullptr, toHandle = nullptr;
    if (!ParsePathExpr(&fromHandle)) return 0;
    std::string from = TakeText(&fromHandle);
    if (!ExpectKeyword(kKwAs) || !ParsePathExpr(&toHandle)) return 0;
    std::string to = TakeText(&toHandle);
    bool append = false;
    if (TestKeyword(kKwAppend)) {
        AdvanceToken();
        append = true;
    }
    // Both ends are tested before anything is written, so a refusal leaves the disk as it was.
    for (const std::string* p : {&from, &to}) {
        if (PathHeld(p->c_str())) {
            ReportError(kSevError, kMsgFileAlreadyOpen, p->c_str());
            return 0;
        }
    }
    // A file copied onto itself would be lost.
    char a[kPathSize], b[kPathSize];
    // The paths are compared as PathFindCase resolves them, so two spellings of one file are
    // caught even if their letters differ in case. If either lookup fails, the test does not apply
    // and the copy goes on.
    if (PathFindCase(from.c_str(), a, sizeof a) && PathFindCase(to.c_str(), b, sizeof b) && StrEqual(a, b)) {
        ReportError(kSevError, kMsgFileCopyFailed, to.c_str());
        return 0;
    }
    return CopyFile(from.c_str(), to.c_str(), append);
}

Flag16 RunStatement() {
    AdvanceToken();  // "run"
    KeywordId word = HaveToken() ? CurrentKeyword() : 0;
    // The menu form is handed over with "menu" still the current token, unlike the other three,
    // whose word is stepped past here.
    if (word == kKwMenu) return RunMenuCommandStmt();
    if (word == kKwCommand || word == kKwApplication || word == kKwProgram) {
        AdvanceToken();
        MemHandle textHandle = nullptr;
        // Only an application is named by a path expression; a command or a program line is
        // ordinary text.
        if (!(word == kKwApplication ? ParsePathExpr(&textHandle) : ParseStringExpr(&textHandle))) return 0;
        std::string text = TakeText(&textHandle);
        if (word == kKwCommand) {
            // Lives until ExecStatementText has returned, so it spans the whole run of the inner
            // statement.
            WindowTextCarry carry;
            return ExecStatementText(text.c_str(), 0);
        }
        if (word == kKwApplication) return RunFileByHeader(text.c_str(), 0, nullptr, 1);
        return StartProgram(text);
    }
    char text[32];
    text[0] = '\0';
    if (HaveToken()) TokenText(CurrentToken(), text, sizeof text);
    // Names the word found and the keyword it followed; the rest of the statement is then skipped.
    ReportError(kSevError, kMsgWordAfterKeyword, text, KeywordText(kKwRun));
    SkipStatement();
    return 0;
}

Flag16 TerminateStatement() {
    AdvanceToken();  // "terminate"
    if (!ExpectKeyword(kKwApplication)) return 0;
    MemHandle pathHandle = nullptr;
    if (!ParsePathExpr(&pathHandle)) return 0;
    std::string path = TakeText(&pathHandle);
    // Only the running application is known to this build; no match is no error.
    AppRec* app = RunningApp();
    // An empty recorded path is left out of the comparison. SamePath lets the statement name the
    // program by its file name alone.
    if (app && app->programPath[0] && SamePath(app->programPath, path.c_str())) EndRunningApplication();
    return 1;
}

Flag16 SetHandlerStatement() {
    AdvanceToken();  // "handler"
    char name[64];
    name[0] = '\0';
    if (HaveToken()) TokenText(CurrentToken(), name, sizeof name);
    int index = -1;
    // With no token the name is still empty, and the same message covers a missing and an unknown
    // handler.
    if (!HaveToken() || !HandlerNameIndex(name, &index)) {
        ReportError(kSevError, kMsgNoSuchHandler, name);
        return 0;
    }
    AdvanceToken();
    // The On or Off is read to move past it; its value is not kept.
    ParseOnOff(1);
    // The handler slots belong to loaded programs; outside one the statement has no effect.
    return 1;
}

Flag16 SetDateWindowStatement() {
    AdvanceToken();  // "date"
    if (!TestKeyword(kKwWindow)) {
        char word[32];
        word[0] = '\0';
        if (HaveToken()) TokenText(CurrentToken(), word, sizeof word);
        ReportError(kSevError, kMsgSyntax, word);
        return 0;
    }
    AdvanceToken();
    // -1 stands for Off, which lies outside the 0 to 99 a window year may take.
    std::int16_t value = -1;
    if (TestKeyword(kKwOff)) {
        AdvanceToken();
    } else {
        std::int32_t n = 0;
        if (!ParseIntExpr(&n)) return 0;
        // The range is tested on the full 32-bit number, before the cast: 65541 would shrink to 5
        // and pass if it were cast first.
        if (n < 0 || n > 99 || !DateWindowIsValid(static_cast<std::int16_t>(n))) {
            ReportError(kSevError, kMsgDateWindowRange);
            return 0;
        }
        value = static_cast<std::int16_t>(n);
    }
    // Only a program in the program run mode gets the setting in its own record; in other modes
    // the session's window changes.
    AppRec* app = GetRunMode() == kRunProgram ? RunningApp() : nullptr;
    if (app)
        app->dateWindow = value;
    else
        DateWindowSet(value);
    return 1;
}

Flag16 SetFormatStatement() {
    AdvanceToken();  // "format"
    KeywordId word = HaveToken() ? CurrentKeyword() : 0;
    if (word != kKwDate && word != kKwNumber) {
        char text[32];
        text[0] = '\0';
        if (HaveToken()) TokenText(CurrentToken(), text, sizeof text);
        ReportError(kSevError, kMsgFormatWord, text);
        return 0;
    }
    AdvanceToken();
    MemHandle textHandle = nullptr;
    if (!ParseStringExpr(&textHandle)) return 0;
    std::string text = TakeText(&textHandle);
    // -1 means that no known format text has matched yet; 1 is local and 0 neutral.
    int flag = -1;
    // Trailing blanks are dropped for numbers only; a date format text must match as written.
    if (word == kKwNumber) {
        while (!text.empty() && text.back() == ' ') text.pop_back();
        if (StrEqualNoCase(text.c_str(), LoadResString(kStrFormatLocalNumber))) flag = 1;
    } else if (StrEqualNoCase(text.c_str(), LoadResString(kStrFormatLocalDate))) {
        flag = 1;
    }
    // The neutral text is shared by dates and numbers, so it is tested after the local text of
    // either kind.
    if (flag < 0 && StrEqualNoCase(text.c_str(), LoadResString(kStrFormatNeutral))) flag = 0;
    if (flag < 0) {
        ReportError(kSevError, word == kKwDate ? kMsgDateFormatText : kMsgNumberFormatText, text.c_str());
        return 0;
    }
    AppRec* app = RunningApp();
    if (word == kKwDate) {
        // The stored flag asks for neutral dates: "Local" clears it.
        if (app)
            app->neutralDates = static_cast<std::int16_t>(flag ? 0 : 1);
        else
            DateSetFormatFlag(static_cast<std::int16_t>(flag ? 0 : 1));
    } else {
        // Stored in the same turned-round sense as the dates: local gives 0, neutral 1.
        if (app)
            app->neutralNumbers = static_cast<std::int16_t>(flag ? 0 : 1);
        else
            LocSetNeutralFormat(static_cast<std::int16_t>(flag ? 0 : 1));
    }
    return 1;
}

Flag16 SetDragStatement() {
    AdvanceToken();  // "drag"
    if (!ExpectKeyword(kKwThreshold)) return 0;
    double seconds = 0;
    if (!ParseDoubleExpr(&seconds)) return 0;
    // Values out of range are pulled to the nearest limit without a message.
    if (seconds < 0) seconds = 0;
    if (seconds > 2) seconds = 2;
    // The added half rounds to the nearest hundredth: 0.256 s gives 25.6 + 0.5 = 26.1, stored as
    // 26.
    gDragThreshold = static_cast<std::int32_t>(seconds * 100 + 0.5);
    return 1;
}

Flag16 SetResolutionStatement() {
    AdvanceToken();  // "resolution"
    std::int32_t n = 0;
    if (!ParseIntExpr(&n)) return 0;
    // No range is tested here; the setter's own result becomes the statement's.
    return ObjSetCurveResolution(n);
}
