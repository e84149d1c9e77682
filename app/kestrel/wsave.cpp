// Saving the session as a workspace: the version mark and header, the table
// statements, the windows' statements through the window subsystems' hooks,
// and the file written beside the old one and renamed over it.
#include "kestrel/wsave.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/basics.h"
#include "core/charset.h"
#include "core/errors.h"
#include "core/file.h"
#include "core/identifier.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/path.h"
#include "core/strings.h"
#include "core/tempfile.h"
#include "core/utils.h"
#include "geometry/styleclause.h"
#include "geometry/styles.h"
#include "kestrel/expr.h"
#include "kestrel/hooks.h"
#include "kestrel/runtext.h"
#include "res/msgids.h"
#include "tables/collink.h"
#include "tables/opentables.h"
#include "tables/predicates.h"
#include "tables/querydef.h"
#include "tables/rowfetch.h"
#include "tables/storedexpr.h"
#include "tables/tabledriver.h"
#include "tables/tablerec.h"
#include "values/value.h"
#include "winkinds/registry.h"
#include "winkinds/winkind.h"

namespace {

int gMark = 400;
std::vector<TableRec*> gMarked;
// The tables written so far: their added columns follow all tables.
std::vector<TableRec*> gWritten;
// The workspace a full save writes (see WsCurrentWorkspace).
FileHandle gWritingWorkspace = 0;
int gIncludeQueries = 0;
// What the text being written leaves out because the workspace does not keep
// the table it shows: told to the user once a saved workspace is written.
std::vector<std::string> gLeftLayers, gLeftWindows;

// A query table whose Select statement is kept.
bool KeepsSelectText(const TableRec* t) {
    return t && t->kind == kTableQuery && (t->queryDef.tables || t->queryDef.fields);
}

// The open tables that the sub-selects of a query's Select read.
std::vector<TableRec*> SubSelectTables(const TableRec* t) {
    std::vector<TableRec*> tables;
    const char* names =
        t->queryDef.subSelectTables ? static_cast<const char*>(t->queryDef.subSelectTables) : "";
    std::string name;
    for (const char* p = names;; ++p) {
        if (*p && *p != ',') {
            if (*p != ' ' || !name.empty()) name += *p;
            continue;
        }
        while (!name.empty() && name.back() == ' ') name.pop_back();
        if (!name.empty()) tables.push_back(FindTableByName(name.c_str()));
        name.clear();
        if (!*p) break;
    }
    return tables;
}

// A query that a workspace can make again by its Select statement. A Select
// that read a variable or called a program's function, or that reads a table
// the workspace does not reopen, would fail where the workspace runs, and
// every window after it that shows the table with it.
bool HasStoredQuery(const TableRec* t) {
    if (!KeepsSelectText(t) || t->queryReadsSession) return false;
    for (int i = 0; i < t->sourceCount && i < kMaxBaseTables; ++i)
        if (t->sources[i] == t || !WsTableWritable(t->sources[i])) return false;
    for (TableRec* sub : SubSelectTables(t))
        if (sub == t || !WsTableWritable(sub)) return false;
    return true;
}

bool IsMarked(const TableRec* t) {
    for (TableRec* m : gMarked)
        if (m == t) return true;
    return false;
}

void Unmark(const TableRec* t) {
    for (auto it = gMarked.begin(); it != gMarked.end(); ++it)
        if (*it == t) {
            gMarked.erase(it);
            return;
        }
}

std::string Joined(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& n : names) {
        if (!text.empty()) text += ", ";
        text += n;
    }
    return text;
}

void ReportNames(MessageId id, const std::vector<std::string>& names) {
    if (!names.empty()) ReportError(kSevNotice, id, Joined(names).c_str());
}

// The tables a full save leaves marked are the ones it could not write: each
// is named, with why, so that no table goes missing from the session unsaid.
void ReportTablesLeftOut(bool queriesSaved) {
    std::vector<std::string> session, notSaved, other;
    for (TableRec* t = TableUserListFirst(); t; t = t->next) {
        // The unnamed selection is no table of the user's.
        if (!IsMarked(t) || TblIsWindowTable(t) || !t->alias[0]) continue;
        if (KeepsSelectText(t) && t->queryReadsSession)
            session.emplace_back(t->alias);
        else if (KeepsSelectText(t) && !queriesSaved)
            notSaved.emplace_back(t->alias);
        else
            other.emplace_back(t->alias);
    }
    ReportNames(kMsgWsQueriesReadSession, session);
    ReportNames(kMsgWsQueriesNotSaved, notSaved);
    ReportNames(kMsgWsTablesNotKept, other);
}

std::string Folder(const std::string& path) {
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// A table path as the workspace names it: relative to the workspace's folder
// when it lies inside it, without the definition's extension.
std::string TablePath(const char* full, const std::string& workspaceFolder, bool absolute) {
    std::string path = full;
    if (!absolute && !workspaceFolder.empty() && path.size() > workspaceFolder.size() &&
        StrEqualNoCaseN(path.c_str(), workspaceFolder.c_str(), workspaceFolder.size()))
        path = path.substr(workspaceFolder.size());
    if (path.size() > 4 && StrEqualNoCase(path.c_str() + path.size() - 4, ".tab"))
        path.resize(path.size() - 4);
    return path;
}

std::string Quoted(const std::string& text) {
    return WsQuote(text);
}

// A column that Add Column added: the workspace adds it again after the tables.
bool IsDerivedColumn(const QueryColumn& c) {
    return c.expression && StoredExprBytes(c.expression)[1] == kCodeConstDerived;
}

}  // namespace

// The columns a view rearranged from its base: "ReProject" with each column's
// expression (and its name where it differs).
Flag16 WsWriteReproject(TableRec* t, BaseTableRec* base, std::string* out) {
    QueryColumn* cols = TableColumns(t);
    if (!cols || t->columnCount <= 0 || !base) return 1;
    std::vector<std::string> texts, names;
    int own = 0;
    for (int i = 0; i < t->columnCount; ++i)
        if (!IsDerivedColumn(cols[i])) ++own;
    bool same = own == base->columnCount;
    int n = 0;
    for (int i = 0; i < t->columnCount; ++i) {
        if (IsDerivedColumn(cols[i])) continue;
        char text[257] = {};
        int type = 0, width = 0;
        if (!cols[i].expression ||
            !ExpressionToText(static_cast<ExprCode>(cols[i].expression), &type, &width, text, sizeof text))
            StrCopyBounded(text, cols[i].name, sizeof text);
        texts.emplace_back(text);
        names.emplace_back(cols[i].name);
        if (same && (n >= base->columnCount || !StrEqualNoCase(text, base->columns[n].name) ||
                     !StrEqualNoCase(cols[i].name, base->columns[n].name)))
            same = false;
        ++n;
    }
    if (same) return 1;
    *out += "ReProject\n  ";
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (i) *out += ",\n  ";
        *out += texts[i];
        if (!StrEqualNoCase(names[i].c_str(), texts[i].c_str())) *out += " " + Quoted(names[i].substr(0, 64));
    }
    *out += "  From ";
    *out += t->alias;
    *out += "\n";
    return 1;
}

std::string WsQuote(const std::string& text, std::size_t maxChars) {
    std::string cut = text.substr(0, maxChars);
    // Room for every character written as a Chr$ join.
    std::vector<char> out(cut.size() * 16 + 8);
    StrQuoteDouble(out.data(), cut.c_str(), out.size());
    return out.data();
}

std::string WsName(const char* name) {
    if (!name) name = "";
    if (name[0] && IsValidIdentifier(name)) return name;
    return WsQuote(name, 64);
}

std::string WsNumber(double value, int shortForm) {
    char buf[64];
    std::snprintf(buf, sizeof buf, shortForm ? "%g" : "%.10g", value);
    return buf;
}

Flag16 WsBlockFits(std::string* out, std::size_t blockStart, int flags, std::size_t small,
                   std::size_t large) {
    std::size_t limit = (flags & kWsLimit32K) ? small : (flags & kWsLimit64K) ? large : 0;
    if (!limit || out->size() < limit) return 1;
    out->resize(blockStart);
    return 0;
}

void WsSetIncludeQueries(int on) {
    gIncludeQueries = on ? 1 : 0;
}

Flag16 WsIncludeQueries() {
    return static_cast<Flag16>(gIncludeQueries);
}

void WsNoteLeftOut(int what, const std::string& name) {
    (what == kWsLeftLayer ? gLeftLayers : gLeftWindows).push_back(name);
}

Flag16 WsTableMarked(const TableRec* t) {
    return IsMarked(t) ? 1 : 0;
}

void WsResetVersion() {
    gMark = 400;
}

void WsRequireVersion(int version) {
    if (version > gMark) gMark = version;
}

void WsRequireStyleVersion(const PenStyle& pen) {
    if (pen.width >= 10) WsRequireVersion(450);
}

namespace {
std::string TrimmedClause(const char* text) {
    std::string s = text;
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}
}  // namespace

std::string WsPenClause(const PenStyle& pen) {
    char text[kStyleClauseSize];
    PenClauseText(pen, text, sizeof text);
    WsRequireStyleVersion(pen);
    return TrimmedClause(text);
}

std::string WsLineClause(const PenStyle& pen) {
    char text[kStyleClauseSize];
    LineClauseText(pen, text, sizeof text);
    WsRequireStyleVersion(pen);
    return TrimmedClause(text);
}

std::string WsBrushClause(const BrushStyle& brush) {
    char text[kStyleClauseSize];
    BrushClauseText(brush, text, sizeof text);
    return TrimmedClause(text);
}

std::string WsSymbolClause(const SymbolStyle& symbol) {
    char text[kStyleClauseSize * 2];
    SymbolClauseText(symbol, text, sizeof text);
    return TrimmedClause(text);
}

std::string WsFontClause(const FontStyle& font) {
    char text[kStyleClauseSize];
    FontClauseText(font, text, sizeof text);
    return TrimmedClause(text);
}

int WsVersionMark() {
    return gMark;
}

const char* WsHeaderText(int mark) {
    struct Entry {
        int mark;
        MessageId text;
    } static const kHeaders[] = {
        {410, kStrWorkspaceHeader410}, {450, kStrWorkspaceHeader450}, {500, kStrWorkspaceHeader500},
        {550, kStrWorkspaceHeader550}, {600, kStrWorkspaceHeader600}, {650, kStrWorkspaceHeader650},
        {700, kStrWorkspaceHeader700}, {750, kStrWorkspaceHeader750}, {780, kStrWorkspaceHeader780},
    };
    for (const Entry& e : kHeaders)
        if (e.mark == mark) return LoadResString(e.text);
    return LoadResString(kStrWorkspaceHeader400);
}

Flag16 WsTableWritable(const TableRec* t) {
    if (!t) return 0;
    if (gIncludeQueries && HasStoredQuery(t)) return 1;
    return TblIsEditable(t) ? 1 : 0;
}

void WsMarkTable(TableRec* t) {
    if (!t) return;
    if (!IsMarked(t)) gMarked.push_back(t);
    // A query is re-run from its tables: they are written before it.
    if (gIncludeQueries && HasStoredQuery(t)) {
        for (int i = 0; i < t->sourceCount && i < kMaxBaseTables; ++i)
            if (t->sources[i] && t->sources[i] != t && WsTableWritable(t->sources[i]))
                WsMarkTable(t->sources[i]);
        for (TableRec* sub : SubSelectTables(t))
            if (sub != t) WsMarkTable(sub);
    }
}

void WsClearMarks(int value) {
    gMarked.clear();
    gWritten.clear();
    if (!value) return;
    for (TableRec* t = TableUserListFirst(); t; t = t->next) gMarked.push_back(t);
}

Flag16 WsWriteTable(std::string* out, TableRec* t, FileHandle workspace, int absolutePaths) {
    if (HasStoredQuery(t)) {
        MemHandle text = nullptr;
        Flag16 ok = QueryDefBuild(&text, &t->queryDef, t);
        if (ok && text) {
            const char* p = static_cast<const char*>(LockHandle(text));
            std::string select = p ? p : "";
            UnlockHandle(text);
            // The clause texts are statement text as it was typed; a line
            // break inside one would split the statement.
            for (char& c : select)
                if (c == '\n' || c == '\r') c = ' ';
            while (!select.empty() && select.back() == ' ') select.pop_back();
            *out += select;
            *out += "\n";
        }
        if (text) FreeHandle(&text);
        return ok;
    }
    std::string options;
    if (t->hidden) options += " Hide";
    options += " Interactive";
    if (t->readOnlyOpen) options += " ReadOnly";
    BaseTableRec* base = t->baseCount > 0 ? t->bases[0] : nullptr;
    // Raster images and grids reopen from their definitions as tables do.
    if (!base || !base->definition ||
        (t->kind != kTableBase && t->kind != kTableQuery && t->kind != kTableRaster))
        return 0;
    char full[kPathSize] = {}, folder[kPathSize] = {};
    FileGetPath(base->definition, full);
    if (workspace > 0) FileGetPath(workspace, folder);
    std::string path = TablePath(full, Folder(folder), absolutePaths != 0);
    *out +=
        MessageFill(LoadResString(kStrWorkspaceOpenTable), {Quoted(path).c_str(), t->alias, options.c_str()});
    if (t->kind == kTableBase) return WsWriteReproject(t, base, out);
    return 1;
}

Flag16 WsWriteTables(std::string* out, FileHandle workspace, int absolutePaths) {
    for (TableRec* t = TableUserListFirst(); t; t = t->next) {
        if (!IsMarked(t)) continue;
        if (!WsTableWritable(t)) continue;  // a query stays marked for the pass with queries
        Unmark(t);
        if (!WsWriteTable(out, t, workspace, absolutePaths)) return 0;
        gWritten.push_back(t);
    }
    return 1;
}

Flag16 WsWriteDerivedColumns(std::string* out) {
    for (TableRec* t : gWritten) {
        BaseTableRec* base = t && t->baseCount > 0 ? t->bases[0] : nullptr;
        for (int e = 0; base && e < ColumnLinkCount(base); ++e) {
            ColumnLink* link = ColumnLinkAt(base, e);
            if (!link || link->table != t) continue;
            std::string column = WsName(link->column.name);
            if (link->type != kValFloat) {
                column += std::string(" ") +
                          LoadResString(static_cast<MessageId>(kMsgTypeChar - kValString + link->type));
                if (link->type == kValString) column += "(" + std::to_string(link->column.width) + ")";
                if (link->type == kValDecimal)
                    column += "(" + std::to_string(link->column.width) + "," +
                              std::to_string(link->column.decimals) + ")";
            }
            std::string head = LoadResString(kStrStmtAddColumn);
            const std::size_t at = head.find("%s");
            if (at != std::string::npos) head.replace(at, 2, WsName(t->alias));
            head += " (" + column + ")";
            // A column that follows its tables is added again the same way,
            // when the table it reads is reopened as well.
            const bool sourceWritten =
                link->kind == kLinkDynamic && link->definition &&
                std::find(gWritten.begin(), gWritten.end(), link->source) != gWritten.end();
            if (sourceWritten) {
                *out += head + static_cast<const char*>(link->definition) + "\n";
                continue;
            }
            // Otherwise it keeps the values it holds, one for each row in order.
            if (!AcquireTable(t)) return 0;
            std::string values;
            std::int32_t rows = TableRowCount(t);
            for (std::int32_t n = 1; n <= rows; ++n) {
                std::int16_t end = 0;
                if (!FetchRow(t, kFetchRow, n, nullptr, nullptr, &end)) break;
                const ValueCell* v = ColumnLinkFetch(link, base->file.currentRow);
                char text[511] = {};
                if (v && v->type != kValNone) ValueToPlainText(v, text, sizeof text, -1);
                if (n > 1) values += n % 10 == 1 ? ",\n " : ",";
                values +=
                    ValueTypeIsNumber(link->type) ? std::string(text[0] ? text : "0") : WsQuote(text, 510);
            }
            ReleaseTable(t);
            if (rows > 0) *out += head + " Values " + values + "\n";
        }
    }
    return 1;
}

// ---- the windows -------------------------------------------------------------------------

namespace {

// The writer of a registered window's kind, when it writes.
const WsKindWriter* WsWriterOf(const WinEntry* entry) {
    const WinKindOps* ops = entry ? WinKindGetOps(entry->kind) : nullptr;
    return ops && ops->workspace && ops->workspace->write ? ops->workspace : nullptr;
}

Flag16 WsWriteEntry(WinEntry* entry, WsWindowWrite* write) {
    const WsKindWriter* w = WsWriterOf(entry);
    // A kind whose owner installs no writer is not rebuilt.
    if (!w) return 1;
    return w->write(entry->window, entry->kindData, write);
}

// The kinds of pass 1, in the registry's order of windows.
bool WsFirstPassKind(int kind) {
    switch (kind) {
        case kWinKindMap:
        case kWinKindBrowser:
        case kWinKindGraph:
        case kWinKindStatement:
        case kWinKind3D:
        case kWinKindMessage:
        case kWinKindRuler:
        case kWinKindInfo:
        case kWinKindLegend:
        case kWinKindStatistics:
        // The status bar's line is written as its popup's (kind 18), which
        // stands only while a pane's list is open.
        case kWinKindStatusPopup:
            return true;
        default:
            return false;
    }
}

const char* const kWsMaximizedLines =
    "Dim WorkspaceMaximizedWindow As Integer\nWorkspaceMaximizedWindow = Frontwindow()\n";

}  // namespace

Flag16 WsWriteWindow(PwlWindow* window, std::string* out, int sizeState, std::string* preserve, int flags) {
    WsWindowWrite write{out, flags, sizeState, preserve};
    return WsWriteEntry(WinEntryOf(window), &write);
}

Flag16 WsWriteAllWindows(std::string* out) {
    int maximisedKind = 0;
    std::string preserve;
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < WinEntryCount(); ++i) {
            WinEntry* e = WinEntryAt(i);
            if (!e || !e->window) continue;
            bool wanted = pass == 0 ? WsFirstPassKind(e->kind) : e->kind == kWinKindLayout;
            if (!wanted) continue;
            std::string held;
            WsWindowWrite write{out, 0, -1, &held};
            if (!WsWriteEntry(e, &write)) return 0;
            if (write.sizeState != 2) continue;
            maximisedKind = e->kind;
            if (e->kind == kWinKindMap) {
                preserve = held;
            } else if (e->kind != kWinKindStatement) {
                *out += kWsMaximizedLines;
            }
        }
    }
    if (maximisedKind == kWinKindStatement) {
        *out += "Set Window Kestrel Max\n";
    } else if (maximisedKind) {
        *out += "Set Window WorkspaceMaximizedWindow Max\n";
        if (!preserve.empty()) {
            std::size_t at = preserve.find("%s");
            if (at != std::string::npos) preserve.replace(at, 2, "WorkspaceMaximizedWindow");
            *out += preserve;
        }
        *out += "Undim WorkspaceMaximizedWindow\n";
    }
    return 1;
}

void WsMarkWindowTables(PwlWindow* window) {
    WinEntry* e = WinEntryOf(window);
    const WsKindWriter* w = WsWriterOf(e);
    if (w && w->markTables) w->markTables(e->window, e->kindData);
}

Flag16 WsAnyPartialSegments() {
    for (int i = 0; i < WinEntryCount(); ++i) {
        WinEntry* e = WinEntryAt(i);
        const WsKindWriter* w = WsWriterOf(e);
        if (w && w->partialSegments && w->partialSegments(e->window, e->kindData)) return 1;
    }
    return 0;
}

FileHandle WsCurrentWorkspace() {
    return gWritingWorkspace;
}

Flag16 WsSessionText(std::string* out, FileHandle workspace) {
    WsResetVersion();
    struct Writing {
        explicit Writing(FileHandle f) { gWritingWorkspace = f; }
        ~Writing() { gWritingWorkspace = 0; }
    } writing(workspace);
    std::string body = "!Charset ";
    body += CsName(SysCharset());
    body += "\n";
    if (WsAnyPartialSegments()) WsRequireVersion(410);
    WsClearMarks(1);
    gLeftLayers.clear();
    gLeftWindows.clear();
    std::int16_t saveQueries = 0;
    PrefsGet(&saveQueries, 0, 1172, sizeof saveQueries);
    bool ok = WsWriteTables(&body, workspace, 0) != 0;
    if (ok && saveQueries) {
        WsSetIncludeQueries(1);
        ok = WsWriteTables(&body, workspace, 0) != 0;
    }
    if (ok) ok = WsWriteDerivedColumns(&body) != 0;
    // Only the tables this save could not write are still marked.
    std::vector<TableRec*> leftOut = gMarked;
    if (ok) ok = WsWriteAllWindows(&body) != 0;
    if (ok && KestrelGetHooks()->writeDigitizer) ok = KestrelGetHooks()->writeDigitizer(&body) != 0;
    WsSetIncludeQueries(0);
    if (ok) {
        gMarked = leftOut;
        ReportTablesLeftOut(saveQueries != 0);
        ReportNames(kMsgWsLayersLeftOut, gLeftLayers);
        ReportNames(kMsgWsWindowsLeftOut, gLeftWindows);
    }
    gLeftLayers.clear();
    gLeftWindows.clear();
    gMarked.clear();
    gWritten.clear();
    *out = std::string(WsHeaderText(WsVersionMark())) + body;
    return ok ? 1 : 0;
}

Flag16 WsWindowText(PwlWindow* window, int flags, std::string* out) {
    if (!window || !out) return 0;
    out->clear();
    WsClearMarks(0);
    gLeftLayers.clear();
    gLeftWindows.clear();
    if (flags & kWsQueries) WsSetIncludeQueries(1);
    WsMarkWindowTables(window);
    WsSetIncludeQueries(0);
    bool ok = true;
    if (!(flags & kWsNoTables)) {
        ok = WsWriteTables(out, 0, 1) != 0;
        if (ok && (flags & kWsQueries)) {
            WsSetIncludeQueries(1);
            ok = WsWriteTables(out, 0, 1) != 0;
        }
        if (ok) ok = WsWriteDerivedColumns(out) != 0;
    }
    if (flags & kWsQueries) WsSetIncludeQueries(1);
    if (ok) ok = WsWriteWindow(window, out, -1, nullptr, flags | kWsSingle) != 0;
    WsSetIncludeQueries(0);
    // A window's text is read while statements run, where a report would fail
    // the statement that asked for it: the text is what it is.
    gLeftLayers.clear();
    gLeftWindows.clear();
    gMarked.clear();
    gWritten.clear();
    if (!ok) out->clear();
    return ok ? 1 : 0;
}

FileHandle WindowToWorkspaceText(PwlWindow* window, int flags) {
    std::string text;
    if (!WsWindowText(window, flags, &text)) return 0;
    char path[kPathSize] = {};
    if (!TempFileName(path, nullptr)) return 0;
    FileHandle file = FileNewHandleChecked(path, kFileKindAnyName);
    bool ok = file > 0 && FileOpen(file, kFileAccessCreate, nullptr) >= 0;
    if (ok) FileSetCharset(file, SysCharset());
    if (ok)
        ok = FileWrite(file, text.data(), static_cast<std::int32_t>(text.size())) ==
             static_cast<std::int32_t>(text.size());
    if (ok) ok = FileSetLength(file, static_cast<std::int32_t>(text.size())) >= 0 && FileFlush(file);
    if (!ok) {
        if (file > 0) {
            FileClose(file);
            FileDelete(file);
            FileRelease(file);
        } else {
            PathRemove(path);
        }
        return 0;
    }
    FileSeek(file, 0, SEEK_SET);
    return file;
}

Flag16 SaveWorkspace(const char* path) {
    if (!path || !path[0]) return 0;
    // The whole text first: the header depends on what the sections need.
    FileHandle target = FileNewHandleChecked(path, kFileKindAnyName);
    std::string text;
    bool ok = target > 0 && WsSessionText(&text, target) != 0;
    if (target > 0) FileRelease(target);
    // Written beside the old workspace and renamed over it.
    char tmpPath[kPathSize + 16];
    std::snprintf(tmpPath, sizeof tmpPath, "%s.new", path);
    FileHandle file = ok ? FileNewHandleChecked(tmpPath, kFileKindAnyName) : 0;
    if (ok) ok = file > 0 && FileOpen(file, kFileAccessCreate, nullptr) >= 0;
    if (ok)
        ok = FileWrite(file, text.data(), static_cast<std::int32_t>(text.size())) ==
                 static_cast<std::int32_t>(text.size()) &&
             FileFlush(file);
    if (file > 0 && FileClose(file) < 0) ok = false;
    if (ok) ok = PathRename(tmpPath, path) == 0;
    if (file > 0) {
        if (!ok) FileDelete(file);
        FileRelease(file);
    }
    if (!ok) {
        PathRemove(tmpPath);
        ReportError(kSevError, kMsgWorkspaceSaveFailed, path);
        return 0;
    }
    return 1;
}

Flag16 CloseAllTables() {
    bool ok = true;
    // Tables that depend on others first, walking again from the head after each.
    for (int pass = 0; pass < 2; ++pass) {
        for (;;) {
            TableRec* pick = nullptr;
            for (TableRec* t = TableUserListFirst(); t && !pick; t = t->next)
                if (pass == 1 || t->sourceCount > 0 || t->kind == kTableQuery) pick = t;
            if (!pick) break;
            std::string stmt = std::string(LoadResString(kStrCloseTableWord)) + " " + pick->alias;
            if (!ExecStatementText(stmt.c_str(), 1)) {
                ok = false;
                break;
            }
        }
    }
    return ok ? 1 : 0;
}
