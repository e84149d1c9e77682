// Saving the session as a workspace: the version mark and header, the table
// statements, the windows' statements through the window subsystems' hooks,
// and the file written beside the old one and renamed over it.
#include "kestrel/wsave.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/charset.h"
#include "core/errors.h"
#include "core/file.h"
#include "core/messages.h"
#include "core/path.h"
#include "core/strings.h"
#include "core/utils.h"
#include "geometry/styles.h"
#include "kestrel/expr.h"
#include "kestrel/runtext.h"
#include "res/msgids.h"
#include "tables/predicates.h"
#include "tables/tabledriver.h"
#include "tables/tablerec.h"

namespace {

int gMark = 400;
WorkspaceWindowHooks gWindowHooks{};
std::vector<TableRec*> gMarked;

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
    std::vector<char> out(text.size() * 16 + 8);
    StrQuoteDouble(out.data(), text.c_str(), out.size());
    return out.data();
}

// The columns a view rearranged from its base: "ReProject" with each column's
// expression (and its name where it differs).
void Reproject(std::string* out, TableRec* t, BaseTableRec* base) {
    QueryColumn* cols = TableColumns(t);
    if (!cols || t->columnCount <= 0) return;
    std::vector<std::string> texts, names;
    bool same = t->columnCount == base->columnCount;
    for (int i = 0; i < t->columnCount; ++i) {
        char text[257] = {};
        int type = 0, width = 0;
        if (!cols[i].expression ||
            !ExpressionToText(static_cast<ExprCode>(cols[i].expression), &type, &width, text, sizeof text))
            StrCopyBounded(text, cols[i].name, sizeof text);
        texts.emplace_back(text);
        names.emplace_back(cols[i].name);
        if (same && (i >= base->columnCount || !StrEqualNoCase(text, base->columns[i].name) ||
                     !StrEqualNoCase(cols[i].name, base->columns[i].name)))
            same = false;
    }
    if (same) return;
    *out += "ReProject\n  ";
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (i) *out += ",\n  ";
        *out += texts[i];
        if (!StrEqualNoCase(names[i].c_str(), texts[i].c_str())) *out += " " + Quoted(names[i].substr(0, 64));
    }
    *out += "  From ";
    *out += t->alias;
    *out += "\n";
}

}  // namespace

void WsResetVersion() {
    gMark = 400;
}

void WsRequireVersion(int version) {
    if (version > gMark) gMark = version;
}

void WsRequireStyleVersion(const PenStyle& pen) {
    if (pen.width >= 10) WsRequireVersion(450);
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
    return t && TblIsEditable(t) ? 1 : 0;
}

void WsMarkTable(TableRec* t) {
    if (t && !IsMarked(t)) gMarked.push_back(t);
}

void WsClearMarks(int value) {
    gMarked.clear();
    if (!value) return;
    for (TableRec* t = TableUserListFirst(); t; t = t->next) gMarked.push_back(t);
}

Flag16 WsTableStatement(std::string* out, TableRec* t, FileHandle workspace, int absolutePaths) {
    std::string options;
    if (t->hidden) options += " Hide";
    options += " Interactive";
    if (t->readOnlyOpen) options += " ReadOnly";
    BaseTableRec* base = t->baseCount > 0 ? t->bases[0] : nullptr;
    if (!base || !base->definition || (t->kind != kTableBase && t->kind != kTableQuery)) return 0;
    char full[kPathSize] = {}, folder[kPathSize] = {};
    FileGetPath(base->definition, full);
    if (workspace > 0) FileGetPath(workspace, folder);
    std::string path = TablePath(full, Folder(folder), absolutePaths != 0);
    *out +=
        MessageFill(LoadResString(kStrWorkspaceOpenTable), {Quoted(path).c_str(), t->alias, options.c_str()});
    if (t->kind == kTableBase) Reproject(out, t, base);
    return 1;
}

Flag16 WsWriteTables(std::string* out, FileHandle workspace, int absolutePaths) {
    for (TableRec* t = TableUserListFirst(); t; t = t->next) {
        if (!IsMarked(t)) continue;
        Unmark(t);
        if (!WsTableWritable(t)) continue;
        if (!WsTableStatement(out, t, workspace, absolutePaths)) return 0;
    }
    return 1;
}

void WorkspaceSetWindowHooks(const WorkspaceWindowHooks* hooks) {
    gWindowHooks = hooks ? *hooks : WorkspaceWindowHooks{};
}

Flag16 SaveWorkspace(const char* path) {
    if (!path || !path[0]) return 0;  // choosing a file is the frame's part
    WsResetVersion();
    // The whole text first: the header depends on what the sections need.
    std::string body = "!Charset ";
    body += CsName(SysCharset());
    body += "\n";
    FileHandle target = FileNewHandleChecked(path, kFileKindAnyName);
    WsClearMarks(1);
    bool ok = target > 0 && WsWriteTables(&body, target, 0) != 0;
    if (ok && gWindowHooks.writeWindows) ok = gWindowHooks.writeWindows(&body) != 0;
    gMarked.clear();
    if (target > 0) FileRelease(target);
    std::string text = std::string(WsHeaderText(WsVersionMark())) + body;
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
