// Close Table, Close All, Save Table, Save Copy As, Revert Table, Delete
// Table, Rename Table and Append Rows.
#include "commands/tablecmds.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "commands/dbmsdlg.h"
#include "commands/fileopen.h"
#include "commands/pickers.h"
#include "commands/projchooser.h"
#include "commands/tablefacts.h"
#include "commands/tablestruct.h"
#include "coordsys/prjlist.h"
#include "core/boxes.h"
#include "core/errors.h"
#include "core/messages.h"
#include "core/path.h"
#include "core/strings.h"
#include "core/utils.h"
#include "dialogs/accessdlg.h"
#include "dialogs/dlgdef.h"
#include "dialogs/dlgrun.h"
#include "dialogs/filedlg_server.h"
#include "dialogs/filedlgrun.h"
#include "dialogs/prefsfile.h"
#include "frame/help.h"
#include "frame/recent.h"
#include "kestrel/runtext.h"
#include "pwlwin/src/pwl_ctl.h"
#include "pwlwin/src/pwl_window.h"
#include "remotedb/srvdriver.h"
#include "res/msgids.h"
#include "tables/predicates.h"
#include "tables/tablerec.h"

namespace {

constexpr int kTableKind = 1;
constexpr int kDbaseKind = 18;
constexpr int kAccessKind = 63;
constexpr int kSaveCopyRounds = 50;

// The save dialog's record of Save Copy As: whether it shows the projection
// button, whether the user changed the projection, and the system.
struct SaveAsHookRecord {
    // The dialog hook returns this value for event 3. It stays 0 when the table has no coordinate
    // system to start from.
    std::int16_t showProjection = 0;
    // Set only when a new system has been accepted. SaveCopyAsCommand adds a coordinate system
    // clause to the statement only in that case.
    std::int16_t projectionChanged = 0;
    CoordSysRec coordSys{};
};

// An empty name from the table chooser stands for the selection. Statements and messages need a
// real name, so it is replaced here.
std::string AliasOrSelection(const std::string& name) {
    return name.empty() ? std::string(kSelectionName) : name;
}

std::string DefaultTablePath(const std::string& alias) {
    return TableDefaultPath(alias, kTableKind);
}

// Keeps the closing slash, so "/data/towns.tab" gives "/data/". A path without a slash gives an
// empty string.
std::string TblCmdFolderOf(const std::string& path) {
    std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// A table made by a Select keeps its clauses: its query can be saved.
Flag16 TblHasQueryToSave(const TableRec* table) {
    // A null table counts as having no query.
    return table && table->queryDef.tables ? 1 : 0;
}

// Empty text is refused without being run. StatementFilled returns empty text when it cannot place
// all its values, so that failure ends here as an ordinary 0.
Flag16 TblCmdRun(const std::string& text) {
    return !text.empty() && RunStatementText(text.c_str(), 1) ? 1 : 0;
}

// The type clause of a copy saved as a file kind; false for a kind a copy
// cannot be saved as.
bool CopyTypeClause(int kind, std::string* clause) {
    // A plain table needs no type clause, so success with an empty string is a normal result. For
    // a refused kind the string is left as it was.
    if (kind == kTableKind) {
        clause->clear();
    } else if (kind == kDbaseKind) {
        *clause = std::string(" Type ") + LoadResString(kStrTypeDbase);
    } else {
        return false;
    }
    return true;
}

// Append Rows' two lists.
enum : int { kIdAppendFrom = 4, kIdAppendTo = 5, kIdAppendHelp = 6 };
constexpr int kAppendDialog = 2620;
constexpr std::uint32_t kAppendEvents = 0x48023;

struct AppendChoice {
    // The strings may hold a half-made choice, as when only one list had an entry picked. They
    // count only when chosen is true.
    std::string from, to;
    bool chosen = false;
};

// The window's data is the AppendChoice on the stack of AppendRowsCommand. The procedure writes
// its answer there, and the command reads it once the dialog has gone.
std::int32_t AppendRowsDialogProc(PwlWindow* w, PwlEvent* e) {
    auto* c = reinterpret_cast<AppendChoice*>(pwl_win_get_data(w));
    if (!c) return 1;
    if (e->kind == kPwlEvCreate) {
        pwl_win_set_title(w, LoadResString(kStrAppendTitle));
        // The lists use different filters: rows may come from any table that is not temporary, but
        // may go only into a base table that is fully editable.
        DlgFillTableList(w, kIdAppendFrom, TblIsNotTemporary, 0);
        DlgFillTableList(w, kIdAppendTo, TblIsFullyEditableBase, 0);
    } else if (e->kind == kPwlEvClose) {
        pwl_win_destroy(w);
    } else if (e->kind == kPwlEvControl) {
        int id = e->control.id;
        if (id == 1) {
            // Both texts are read before the window is destroyed, since the lists go with it. If
            // either is empty, the dialog stays open for another try.
            c->from = DlgListChosenText(w, kIdAppendFrom);
            c->to = DlgListChosenText(w, kIdAppendTo);
            c->chosen = !c->from.empty() && !c->to.empty();
            if (c->chosen) pwl_win_destroy(w);
        } else if (id == 2) {
            // Cancel and the close event leave chosen false, which the command takes as no answer.
            pwl_win_destroy(w);
        } else if (id == kIdAppendHelp) {
            ShowHelpTopic(1, kAppendDialog);
        }
    }
    return 1;
}

}  // namespace

// An empty alias or the selection's own name, in upper or lower case, gets a file name from the
// resources. Other aliases are looked up through TableFileNameOf. The extension is then set to
// suit the kind.
std::string TableDefaultPath(const std::string& alias, int kind) {
    char path[kPathSize] = {};
    if (alias.empty() || StrEqualNoCase(alias.c_str(), kSelectionName))
        StrCopyBounded(path, LoadResString(kStrSelectionFileName), sizeof path);
    else
        TableFileNameOf(path, sizeof path, alias.c_str());
    char out[kPathSize] = {};
    PathCopyWithKindExt(out, path, kind);
    return out;
}

std::string QuotedPath(const std::string& path) {
    // The buffer has room for a path in which every character is doubled, with four bytes over for
    // the quotes and the end.
    char quoted[2 * kPathSize + 4];
    StrQuoteDouble(quoted, path.c_str(), sizeof quoted);
    return quoted;
}

// Puts the texts into the "%s" places of the format from left to right. More texts than places
// gives an empty string, while places left over stay in the statement as they are.
std::string StatementFilled(MessageId format, std::initializer_list<std::string> texts) {
    std::string statement = LoadResString(format);
    std::size_t from = 0;
    for (const std::string& t : texts) {
        std::size_t at = statement.find("%s", from);
        if (at == std::string::npos) return "";
        statement.replace(at, 2, t);
        // The search goes on after the inserted text, so a "%s" inside a value is not taken for a
        // place. Filling "A %s B %s" with "x%s" and "y" puts the first text at 2, continues at 5,
        // and gives "A x%s B y".
        from = at + t.size();
    }
    return statement;
}

// Each chosen table gets its own statement. One failure makes the result 0 but does not keep the
// remaining tables from being closed.
Flag16 CloseTableCommand() {
    std::vector<std::string> names;
    if (!DlgChooseTable(2520, TblIsNotTemporary, &names, 1)) return 0;
    Flag16 ok = 1;
    for (const std::string& n : names) {
        std::string text = std::string(LoadResString(kStrCloseTableWord)) + " " + AliasOrSelection(n) + " " +
                           std::string(LoadResString(kStrLcInteractive));
        if (!TblCmdRun(text)) ok = 0;
    }
    return ok;
}

Flag16 CloseAllCommand() {
    return TblCmdRun(LoadResString(kStrStmtCloseAll));
}

// Returns 1 only if the commit statement ran successfully. SaveTableCommand relies on this before
// it touches the list of recent files.
Flag16 TableCommitRun(const char* alias) {
    return TblCmdRun(StatementWithName(kStrStmtCommitTable, alias));
}

Flag16 SaveTableCommand() {
    std::vector<std::string> names;
    if (!DlgChooseTable(2530, TblBaseHasPendingFlag, &names, 1)) return 0;
    Flag16 ok = 1;
    for (const std::string& n : names) {
        std::string alias = AliasOrSelection(n);
        if (!TableCommitRun(alias.c_str())) {
            ok = 0;
            // A table that could not be saved is not added to the recent files, and the loop goes
            // on with the next one.
            continue;
        }
        RecentFilesAdd(DefaultTablePath(alias).c_str(), 1, 1, kTableKind);
    }
    return ok;
}

Flag16 RevertTableCommand() {
    std::vector<std::string> names;
    if (!DlgChooseTable(2540, TblBaseHasPendingFlag, &names, 0)) return 0;
    Flag16 ok = 1;
    for (const std::string& n : names) {
        std::string alias = AliasOrSelection(n);
        // The question is asked for each table separately. Any answer but the first button skips
        // that table and does not count as a failure, so refusing them all still returns 1.
        std::string question = MessageFill(LoadResString(kStrAskRevertTable), {alias.c_str()});
        if (AskUser(LoadResString(kStrDiscard), LoadResString(kStrCancel), nullptr, question.c_str()) != 1)
            continue;
        if (!TblCmdRun(StatementWithName(kStrStmtRollbackTable, alias.c_str()))) ok = 0;
    }
    return ok;
}

// Event 3 asks whether the projection button is shown, and event 2 means that it was pressed.
// Other events, and a call without a record, are answered with 1.
Flag16 SaveAsDlgHook(int event, FileKind kind, const char*, void* data) {
    auto* r = static_cast<SaveAsHookRecord*>(data);
    if (!r) return 1;
    if (event == 3) return r->showProjection;
    if (event != 2) return 1;
    // The projection button: the user chooses on the record's copy.
    CoordSysRec chosen = r->coordSys;
    Flag16 changed = 0;
    // Leaving the chooser, or accepting it without a change, keeps the record as it is, including
    // a system chosen on an earlier press.
    if (!ChooseCoordSys(&chosen, 1, &changed) || !changed) return 1;
    // A table without extension cannot keep the projections of types 26 to 31.
    if (kind == 2 && chosen.type >= 26 && chosen.type <= 31) {
        ShowWarningBox(LoadResString(kStrSaveCopyProjectionRefused));
        return 1;
    }
    r->coordSys = chosen;
    r->projectionChanged = 1;
    return 1;
}

Flag16 SaveCopyAsCommand() {
    std::vector<std::string> names;
    if (!DlgChooseTable(2550, TblCanPack, &names, 0) || names.empty()) return 0;
    std::string alias = AliasOrSelection(names[0]);
    char path[kPathSize] = {};
    StrCopyBounded(path, DefaultTablePath(names[0]).c_str(), sizeof path);
    FileKind kind = kTableKind;
    // The table's coordinate system for the projection button; none, no button.
    SaveAsHookRecord hook;
    TableRec* table = FindTableOrSelection(alias.c_str(), nullptr);
    if (table && table->baseCount > 0 && table->bases[0] && table->bases[0]->mapPart.coordsys.type != 0) {
        hook.coordSys = table->bases[0]->mapPart.coordsys;
        hook.showProjection = 1;
    }
    const std::int32_t flags = 0x148 | (ServerDriversAvailable() ? kFileDlgServerEntries : 0);
    // An Access database asks for the new table's name (and password); a check that fails shows the dialog
    // again.
    AccessTableDesc access{};
    // Freed on every way out, the early returns included.
    struct AccessDescScope {
        AccessTableDesc* desc;
        ~AccessDescScope() { AccessTableDescFree(desc); }
    } accessScope{&access};
    bool passworded = false;
    for (int round = 0;; ++round) {
        // A dialog that keeps answering without its user ends the command.
        if (round >= kSaveCopyRounds || FileDlgSaveFull(path, LoadResString(kStrSaveCopyTitle), flags, &kind,
                                                        SaveAsDlgHook, &hook, nullptr, 0) != 2)
            return 0;
        if (kind != kAccessKind) break;
        AccessTableDescFree(&access);
        if (AccessNewTableCheck(path, &access)) {
            passworded = access.password && static_cast<const char*>(access.password)[0];
            break;
        }
    }
    std::string coordSys;
    if (hook.projectionChanged) {
        char clause[2048] = "";
        if (!CoordSysToClause(&hook.coordSys, clause, sizeof clause, 1)) return 0;
        coordSys = std::string(" ") + clause;
    }
    if (kind == kFileKindServerTable) return DbmsSaveCopyOf(alias, coordSys);
    std::string clause;
    if (kind == kAccessKind) {
        TableTypeSpec spec;
        auto text = [](MemHandle h) { return std::string(h ? static_cast<const char*>(h) : ""); };
        spec.databasePath = text(access.databasePath);
        spec.tableName = text(access.tableName);
        spec.password = text(access.password);
        spec.accessVersion = access.version;
        AccessTableDescFree(&access);
        // The definition beside the database, named after it.
        PathCopyWithKindExt(path, spec.databasePath.c_str(), kTableKind);
        CreateTableClauseText(&clause, kAccessKind, &spec);
        std::fill(spec.password.begin(), spec.password.end(), '\0');
    } else if (!CopyTypeClause(kind, &clause)) {
        ReportError(kSevError, kMsgNotAvailable, "Save Copy of this type");
        return 0;
    }
    std::string text = StatementFilled(kStrStmtSaveCopy, {alias, QuotedPath(path)}) + clause + coordSys;
    std::fill(clause.begin(), clause.end(), '\0');
    // A statement with a password is not recorded.
    const Flag16 ok = passworded ? ExecStatementText(text.c_str(), 1) : TblCmdRun(text);
    std::fill(text.begin(), text.end(), '\0');
    if (!ok) return 0;
    PrefsSetKindFolder(kTableKind, TblCmdFolderOf(path).c_str());
    RecentFilesAdd(path, 1, 1, kTableKind);
    return 1;
}

Flag16 SaveQueryCommand() {
    std::vector<std::string> names;
    if (!DlgChooseTable(2552, TblHasQueryToSave, &names, 0) || names.empty()) return 0;
    std::string alias = AliasOrSelection(names[0]);
    // The default file name in the folder of tables.
    std::string name = DefaultTablePath(names[0]);
    // Only the file name is kept from the default path, and the folder comes from the preferences.
    // "/a/Q.tab" with the folder "/b" starts the dialog at "/b/Q.tab". With no folder stored, the
    // bare name is used.
    std::size_t slash = name.find_last_of('/');
    if (slash != std::string::npos) name = name.substr(slash + 1);
    char folder[kPathSize] = {};
    PrefsGetKindFolder(kTableKind, folder, sizeof folder);
    std::string start = folder;
    if (!start.empty() && start.back() != '/') start += '/';
    char path[kPathSize] = {};
    StrCopyBounded(path, (start + name).c_str(), sizeof path);
    FileKind kind = kTableKind;
    if (FileDlgSaveAs(path, LoadResString(kStrSaveQueryTitle), 72, &kind, nullptr, nullptr) != 2) return 0;
    std::string text = StatementFilled(kStrStmtSaveCopy, {alias, QuotedPath(path)}) + " TYPE " +
                       LoadResString(kStrTypeQuery);
    // The chosen folder is remembered before the statement runs, so it is kept even if the save
    // fails. SaveCopyAsCommand does this only after success.
    PrefsSetKindFolder(kTableKind, TblCmdFolderOf(path).c_str());
    if (!TblCmdRun(text)) return 0;
    if (kind == kTableKind || kind == 3) RecentFilesAdd(path, 1, 1, kTableKind);
    return 1;
}

Flag16 DeleteTableCommand() {
    std::vector<std::string> names;
    if (!DlgChooseTable(2610, TblCanSave, &names, 1)) return 0;
    Flag16 ok = 0;
    for (const std::string& n : names) {
        std::string alias = AliasOrSelection(n);
        // The path is worked out while the table still exists, because the recent files entry has
        // to be removed by path after the drop.
        std::string path = DefaultTablePath(n);
        std::string question = MessageFill(LoadResString(kStrAskDeleteTable), {alias.c_str()});
        if (AskUser("OK", LoadResString(kStrCancel), nullptr, question.c_str()) != 1) continue;
        ok = TblCmdRun(StatementWithName(kStrStmtDropTable, alias.c_str()));
        // The entry is removed only when the drop succeeded, so a table that is still there stays
        // in the list.
        if (ok) RecentFilesRemove(path.c_str(), 1);
    }
    return ok;
}

// Each chosen table gets its own file dialog, which starts at the table's default path. Cancelling
// one skips that table only and does not lower the result.
Flag16 RenameTableCommand() {
    std::vector<std::string> names;
    if (!DlgChooseTable(2630, TblCanSaveNoPending, &names, 1)) return 0;
    Flag16 ok = 1;
    for (const std::string& n : names) {
        std::string alias = AliasOrSelection(n);
        char path[kPathSize] = {};
        StrCopyBounded(path, DefaultTablePath(n).c_str(), sizeof path);
        FileKind kind = kTableKind;
        if (FileDlgSaveAs(path, LoadResString(kStrRenameTableTitle), 0x1040, &kind, nullptr, nullptr) != 2)
            continue;
        if (!TblCmdRun(StatementFilled(kStrStmtRenameTable, {alias, QuotedPath(path)}))) ok = 0;
    }
    return ok;
}

Flag16 AppendRowsCommand() {
    AppendChoice c;
    // These strings must outlive the dialog, because the control definitions below hold pointers
    // into them and not copies.
    std::string cancel = LoadResString(kStrCancel);
    std::string from = LoadResString(kStrAppendFromLabel), to = LoadResString(kStrAppendToLabel);
    const PwlControlDef defs[] = {
        DialogDef(kPwlTypeModal, 40, 40, 120, 250, "", 0),
        DialogDef(kPwlCtlText, 8, 8, 18, 110, from.c_str(), 7),
        DialogDef(kPwlCtlListButton, 6, 114, 80, 240, nullptr, kIdAppendFrom),
        DialogDef(kPwlCtlText, 28, 8, 38, 110, to.c_str(), 8),
        DialogDef(kPwlCtlListButton, 26, 114, 100, 240, nullptr, kIdAppendTo),
        DialogDef(kPwlCtlPushButton, 56, 30, 70, 80, "OK", 1, kPwlCtlDefault),
        DialogDef(kPwlCtlPushButton, 56, 86, 70, 136, cancel.c_str(), 2),
        DialogDef(kPwlCtlPushButton, 56, 142, 70, 192, "Help", kIdAppendHelp),
        PwlControlDef{},
    };
    // A dialog that ran is not enough: chosen also has to be true, so Cancel ends the command here
    // with nothing appended.
    if (!RunNumberedDialog(kAppendDialog, defs, kAppendEvents, AppendRowsDialogProc,
                           reinterpret_cast<PwlAttrValue>(&c)) ||
        !c.chosen)
        return 0;
    // Both tables are looked up only to count their columns. The statement itself names them by
    // alias.
    TableRec* source = FindTableOrSelection(c.from.c_str(), nullptr);
    TableRec* target = FindTableOrSelection(c.to.c_str(), nullptr);
    if (!source || !target) return 0;
    // Columns are paired by position, not by name, and the shorter table sets the number. With 5
    // source and 3 target columns, entries for 1, 2 and 3 are written and the last two source
    // columns are left out.
    int n = std::min(PickerColumnCount(source), PickerColumnCount(target));
    std::string columns;
    for (int i = 1; i <= n; ++i) {
        if (i > 1) columns += ",";
        columns += StatementFilled(kStrStmtAppendColumn, {std::to_string(i)});
    }
    // The same column list is used twice, once for the target and once for the select, and this is
    // what pairs column i with column i. The list has no outer spaces, so the brackets and the
    // resource texts must supply the gaps around it.
    std::string text = StatementWithName(kStrStmtAppendInto, c.to.c_str()) + " (" + columns + ") " +
                       LoadResString(kStrStmtAppendSelect) + columns +
                       StatementWithName(kStrStmtAppendFrom, c.from.c_str());
    return TblCmdRun(text);
}
