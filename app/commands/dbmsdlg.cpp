// The database commands and their dialogs. Every choice ends in statements
// a person could type (Register Table, Server Link Table, Server Refresh,
// Unlink, the view statements), run through the statement runner, so the
// statement window and workspaces see them. The connect text that carries a
// password goes only to the driver: the statements name the open connection
// by its number, and the password field is wiped once the connection is made.
#include "commands/dbmsdlg.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "commands/dlgvalues.h"
#include "commands/fileopen.h"
#include "commands/pickers.h"
#include "commands/tablecmds.h"
#include "commands/tablefacts.h"
#include "core/boxes.h"
#include "core/errors.h"
#include "core/file.h"
#include "core/identifier.h"
#include "core/messages.h"
#include "core/path.h"
#include "core/strings.h"
#include "core/utils.h"
#include "dialogs/dlgdef.h"
#include "dialogs/dlgrun.h"
#include "dialogs/filedlg_server.h"
#include "dialogs/filedlgrun.h"
#include "dialogs/prefsfile.h"
#include "frame/help.h"
#include "frame/winwrap.h"
#include "kestrel/runtext.h"
#include "kestrel/windows.h"
#include "platform/srv/srvabi.h"
#include "pwlwin/src/pwl_ctl.h"
#include "pwlwin/src/pwl_window.h"
#include "remotedb/hooks.h"
#include "remotedb/srvconn.h"
#include "remotedb/srvcreate.h"
#include "remotedb/srvdriver.h"
#include "remotedb/srvsession.h"
#include "remotedb/srvwork.h"
#include "res/msgids.h"
#include "selection/selection.h"
#include "tables/predicates.h"
#include "tables/tablerec.h"
#include "winkinds/registry.h"
#include "winkinds/winkind.h"

namespace {

// Takes the user from a server connection to an opened table through modal dialogs that share one
// work state, reached by SrvWork(). A driver and a login make the connection, the chooser names
// the server table, and the open dialog lets columns, conditions or query text be edited before
// the query goes into a statement. Each dialog procedure writes its answer into a record reached
// through the window's data pointer, and the function that ran the dialog reads it afterwards. A
// built query stays in the work state until a change frees it. The disconnect, refresh, unlink and
// save-copy commands reuse the same pieces.
constexpr int kDbmsDriverDialog = 7002;
constexpr int kDbmsLoginDialog = 7230;
constexpr int kDbmsChooserDialog = 7245;
constexpr int kDbmsOpenDialog = 7001;
constexpr int kDbmsColumnsDialog = 7020;
constexpr int kDbmsSqlDialog = 7080;
constexpr int kDbmsDisconnectDialog = 7240;

// The buffer allows for a text made of quotes alone: every character doubled, two outer quotes and
// the terminator. Three quotes need 3 * 2 + 3 = 9 bytes.
std::string DbmsQuoted(const std::string& text) {
    std::vector<char> out(text.size() * 2 + 3);
    StrQuoteDouble(out.data(), text.c_str(), out.size());
    return out.data();
}

// Replaces the whole content of the list. A select outside the items, such as -1 or any index into
// an empty list, leaves no row chosen, and callers use -1 for just that.
void DbmsListFill(PwlWindow* w, int id, const std::vector<std::string>& items, int select) {
    PwlWindow* list = pwl_ctl_get(w, id);
    if (!list) return;
    pwl_list_clear(list);
    for (const std::string& s : items) pwl_list_insert(list, -1, s.c_str());
    if (select >= 0 && select < static_cast<int>(items.size())) pwl_list_select(list, select, 1);
}

int DbmsListSelected(PwlWindow* w, int id) {
    PwlWindow* list = pwl_ctl_get(w, id);
    return list ? pwl_list_first_selected(list) : -1;
}

// Rows come back in ascending order, which the columns dialog relies on when it takes the first or
// last of them to place the next selection.
std::vector<int> DbmsListAllSelected(PwlWindow* w, int id) {
    std::vector<int> rows;
    PwlWindow* list = pwl_ctl_get(w, id);
    for (int i = 0, n = list ? pwl_list_count(list) : 0; i < n; ++i)
        if (pwl_list_is_selected(list, i)) rows.push_back(i);
    return rows;
}

// Returns an empty text when the control is missing. The buffer leaves room for 259 characters and
// the terminator.
std::string DbmsListText(PwlWindow* w, int id, int item) {
    char text[260] = "";
    if (PwlWindow* list = pwl_ctl_get(w, id)) pwl_list_get_text(list, item, text, sizeof text);
    return text;
}

// An ODBC value that holds ';', '{', '}' or '=' (or blanks at its ends) is
// braced, with '}' doubled, so it stays one value of its item.
std::string DbmsOdbcValue(const char* value) {
    std::string v = value ? value : "";
    const bool plain =
        v.find_first_of(";{}=") == std::string::npos && (v.empty() || (v.front() != ' ' && v.back() != ' '));
    if (plain) return v;
    // Braces go round the whole value and an inner closing brace is doubled, so a}b becomes {a}}b}
    // and the last brace is the one that ends the value.
    std::string out = "{";
    for (char c : v) {
        out += c;
        if (c == '}') out += '}';
    }
    return out + "}";
}

// The characters are overwritten before the string is cleared, because clear() by itself resets
// the length and leaves the bytes in the buffer.
void DbmsWipe(std::string* secret) {
    std::fill(secret->begin(), secret->end(), '\0');
    secret->clear();
}

// ---- the driver and the login ------------------------------------------------------------------

struct DbmsDriverRun {
    std::vector<std::string> drivers;
    // Stays -1 when the dialog is cancelled or closed, and also when OK finds no row selected;
    // CmdServerConnect125 takes all three as no choice.
    int chosen = -1;
};

// List 17 of the driver dialog: the loaded drivers, the first chosen; a
// single driver is shown in a disabled list.
void SrvFillDriverList(PwlWindow* w, const std::vector<std::string>& drivers) {
    DbmsListFill(w, 17, drivers, 0);
    DlgEnableControl(w, 17, drivers.size() > 1);
}

std::int32_t SrvDriverDialogHandler(PwlWindow* w, PwlEvent* e) {
    auto* r = reinterpret_cast<DbmsDriverRun*>(pwl_win_get_data(w));
    // An event that arrives while the window carries no record is answered without being acted on.
    // The other dialog procedures begin with the same test.
    if (!r) return 1;
    if (e->kind == kPwlEvCreate) {
        pwl_win_set_title(w, LoadResString(kStrDbmsDriverTitle));
        SrvFillDriverList(w, r->drivers);
        return 1;
    }
    if (e->kind == kPwlEvClose) {
        pwl_win_destroy(w);
        return 1;
    }
    if (e->kind != kPwlEvControl) return 1;
    if (e->control.id == 1) {
        // The list was filled from r->drivers in order, so the row number serves directly as an
        // index into that vector.
        r->chosen = DbmsListSelected(w, 17);
        pwl_win_destroy(w);
    } else if (e->control.id == 2) {
        pwl_win_destroy(w);
    } else if (e->control.id == 4) {
        ShowHelpTopic(1, kDbmsDriverDialog);
    }
    return 1;
}

// The password stays in this record from the OK click until SrvLoginForKind has made the connect
// text and wipes it.
struct DbmsLoginRun {
    std::vector<std::string> sources;
    std::string source, user, password;
    bool ok = false;
};

std::int32_t DbmsLoginProc(PwlWindow* w, PwlEvent* e) {
    auto* r = reinterpret_cast<DbmsLoginRun*>(pwl_win_get_data(w));
    if (!r) return 1;
    if (e->kind == kPwlEvCreate) {
        pwl_win_set_title(w, LoadResString(kStrDbmsLoginTitle));
        DbmsListFill(w, 5, r->sources, 0);
        return 1;
    }
    if (e->kind == kPwlEvClose) {
        pwl_win_destroy(w);
        return 1;
    }
    if (e->kind != kPwlEvControl) return 1;
    if (e->control.id == 1) {
        const int at = DbmsListSelected(w, 5);
        // OK without a data source does nothing, and the dialog stays open for a choice.
        if (at < 0) return 1;
        r->source = r->sources[static_cast<std::size_t>(at)];
        r->user = DialogFieldText(w, 7, 128);
        r->password = DialogFieldText(w, 9, 128);
        // The field itself keeps nothing once it was read.
        if (PwlWindow* field = pwl_ctl_get(w, 9)) pwl_win_set_title(field, "");
        r->ok = true;
        pwl_win_destroy(w);
    } else if (e->control.id == 2) {
        // Cancel blanks the password field too, before the window is destroyed.
        if (PwlWindow* field = pwl_ctl_get(w, 9)) pwl_win_set_title(field, "");
        pwl_win_destroy(w);
    } else if (e->control.id == 4) {
        ShowHelpTopic(1, kDbmsLoginDialog);
    }
    return 1;
}

constexpr int kDbmsOracleLoginDialog = 7230;

// Dialog 7230, the login of a connect the Oracle driver refused: the user
// (5), the password (6) and the server (7); OK needs a user name and writes
// the connect string the login makes.
std::int32_t OracleLoginCallback(PwlWindow* w, PwlEvent* e) {
    auto* login = reinterpret_cast<SrvLoginRecord*>(pwl_win_get_data(w));
    if (!login) return 1;
    if (e->kind == kPwlEvCreate) {
        pwl_win_set_title(w, LoadResString(kStrDbmsOracleLoginTitle));
        // Set at creation, so Cancel and closing need no write of their own: SrvLoginDialog
        // reports a login only when OK has changed this to 1.
        login->result = 0;
        DlgSetItemText(w, 5, login->user);
        DlgSetItemText(w, 7, login->server);
        // A user name that is already known sends the cursor straight to the password; otherwise
        // the name has to be typed first.
        DlgFocusControl(w, login->user[0] ? 6 : 5);
        return 1;
    }
    if (e->kind == kPwlEvClose) {
        pwl_win_destroy(w);
        return 1;
    }
    if (e->kind != kPwlEvControl) return 1;
    if (e->control.id == 1) {
        const std::string user = DialogFieldText(w, 5, 128);
        if (user.empty()) {
            ShowWarningBox(LoadResString(kMsgDbmsLoginNoUser));
            DlgFocusControl(w, 5);
            return 1;
        }
        std::string password = DialogFieldText(w, 6, 128);
        const std::string server = DialogFieldText(w, 7, 32);
        // The field is blanked as soon as its text has been read. From here the password is in the
        // local string, and after the next step in login->connect, which the caller needs for its
        // new attempt.
        if (PwlWindow* field = pwl_ctl_get(w, 6)) pwl_win_set_title(field, "");
        std::snprintf(login->connect, sizeof login->connect, "SRVR=%s;UID=%s;PWD=%s;", server.c_str(),
                      user.c_str(), password.c_str());
        DbmsWipe(&password);
        login->result = 1;
        pwl_win_destroy(w);
    } else if (e->control.id == 2) {
        if (PwlWindow* field = pwl_ctl_get(w, 6)) pwl_win_set_title(field, "");
        pwl_win_destroy(w);
    } else if (e->control.id == 4) {
        ShowHelpTopic(1, kDbmsOracleLoginDialog);
    }
    return 1;
}

// Empty parts are dropped, so "a;;b;" gives a and b. After the last part start is one past the end
// of the text, which ends the loop; an empty text gives no parts.
std::vector<std::string> DbmsSplit(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find(separator, start);
        if (end == std::string::npos) end = text.size();
        if (end > start) parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// The login of a driver of the ODBC kind: the data sources of the user's
// and the system's ODBC settings, a user name and a password shown as
// bullets; the connect text it makes.
Flag16 SrvLoginForKind(const char* driver, std::string* connect) {
    char sources[4096] = "";
    SrvDriverInfoText(driver, sources, sizeof sources);
    DbmsLoginRun run;
    run.sources = DbmsSplit(sources, ';');
    // Without a data source the login list would be empty and OK could not be used, so the user is
    // told at once and no dialog is shown.
    if (run.sources.empty()) {
        ShowWarningBox(LoadResString(kMsgDbmsNoDataSource));
        return 0;
    }
    const std::string source = LoadResString(kStrDbmsDataSource), user = LoadResString(kStrDbmsUser),
                      password = LoadResString(kStrDbmsPassword), cancel = LoadResString(kStrCancel);
    const PwlControlDef defs[] = {
        DialogDef(kPwlTypeModal, 40, 40, 170, 300, "", 0),
        DialogDef(kPwlCtlText, 8, 8, 18, 250, source.c_str(), 4),
        DialogDef(kPwlCtlListBox, 20, 8, 76, 250, nullptr, 5),
        DialogDef(kPwlCtlText, 84, 8, 94, 80, user.c_str(), 6),
        DialogDef(kPwlCtlEdit, 82, 84, 94, 250, "", 7),
        DialogDef(kPwlCtlText, 100, 8, 110, 80, password.c_str(), 8),
        DialogDef(kPwlCtlEdit, 98, 84, 110, 250, "", 9, kPwlCtlPassword),
        DialogDef(kPwlCtlPushButton, 118, 74, 132, 134, "OK", 1, kPwlCtlDefault),
        DialogDef(kPwlCtlPushButton, 118, 140, 132, 200, cancel.c_str(), 2),
        DialogDef(kPwlCtlPushButton, 118, 206, 132, 250, "Help", 4),
        PwlControlDef{},
    };
    RunNumberedDialog(kDbmsLoginDialog, defs, kDlgEventMask, DbmsLoginProc,
                      reinterpret_cast<PwlAttrValue>(&run));
    // A cancelled login leaves *connect as it was. The record is wiped on this way out as well as
    // on the one below.
    if (!run.ok) {
        DbmsWipe(&run.password);
        return 0;
    }
    *connect = DbmsOdbcConnectText(run.source.c_str(), run.user.c_str(), run.password.c_str());
    // The connect text now carries the password on its own; SrvConnectDriver wipes that text once
    // the connect call has returned.
    DbmsWipe(&run.password);
    return 1;
}

// ---- the table chooser: the file dialog's server mode offering connections only -------------

enum : int {
    kIdChTables = 524,
    kIdChOwnerLabel = 525,
    kIdChOwner = 526,
    kIdChDatabaseLabel = 527,
    kIdChDatabase = 528,
    kIdChRefresh = 529,
    kIdChConnect = 530,
    kIdChName = 531,
    kIdChNameLabel = 1090,
    kIdChConnections = 1136,
    kIdChConnectionsLabel = 1137,
};

// state holds the lists, the selections and the typed name, and the server routines work on it
// without the window. The window is filled from it by DbmsChooserShow. ok records that
// ServerTableChoose accepted the table.
struct DbmsChooserRun {
    FileDlgServerState state;
    MessageId title = kStrDbmsChooseTableTitle;
    bool save = false;       // a new table is named
    bool plainName = false;  // ... by Server Create Table, which takes a plain name only
    bool ok = false;
};

// Brings the window in line with the state. Handlers change the state first and then come here, so
// a selection made in the window but not stored in the state is lost by this call.
void DbmsChooserShow(PwlWindow* w, DbmsChooserRun* r) {
    ServerDlgControls& c = r->state.controls;
    // A listed table is the one the name field takes until the user types another.
    if (c.tableSel >= 0 && c.tableName.empty()) ServerTableSelected(&r->state, c.tableSel);
    DbmsListFill(w, kIdChConnections, c.typeList, c.typeSel);
    DbmsListFill(w, kIdChOwner, c.ownerCombo, c.ownerSel);
    DlgEnableControl(w, kIdChOwner, c.ownerEnabled);
    DbmsListFill(w, kIdChTables, c.tableList, c.tableSel);
    DlgSetItemText(w, kIdChDatabase, c.databaseShown ? c.databaseText.c_str() : "");
    DlgSetItemText(w, kIdChName, c.tableName.c_str());
}

std::int32_t DbmsChooserProc(PwlWindow* w, PwlEvent* e) {
    auto* r = reinterpret_cast<DbmsChooserRun*>(pwl_win_get_data(w));
    if (!r) return 1;
    ServerDlgControls& c = r->state.controls;
    if (e->kind == kPwlEvCreate) {
        pwl_win_set_title(w, LoadResString(r->title));
        DbmsChooserShow(w, r);
        // A new table is named: its field takes the keys first.
        if (r->save) {
            // The selection runs from the start of the proposed name to far past its end, so the
            // first key typed replaces the whole name.
            if (PwlWindow* name = pwl_ctl_get(w, kIdChName)) pwl_ctl_set_text_sel(name, 0, 32767);
            DlgFocusControl(w, kIdChName);
        }
        return 1;
    }
    if (e->kind == kPwlEvClose) {
        pwl_win_destroy(w);
        return 1;
    }
    if (e->kind != kPwlEvControl) return 1;
    switch (e->control.id) {
        case 1:
            // The name goes into the state before any check, because ServerTableChoose is given
            // the state and not the window.
            c.tableName = DialogFieldText(w, kIdChName, kSrvNameSize);
            // Server n Create Table takes a plain name only: say so before the sheet, not after it.
            if (r->plainName && !c.tableName.empty() &&
                (c.tableName.size() > 31 || !IsValidIdentifier(c.tableName.c_str()))) {
                ShowWarningBox(
                    MessageFill(LoadResString(kMsgDbmsTableNameQuote), {c.tableName.c_str()}).c_str());
                return 1;
            }
            // A refused table leaves ok false and the dialog open, so the user can correct the
            // name or pick another.
            if (ServerTableChoose(&r->state)) {
                r->ok = true;
                pwl_win_destroy(w);
            }
            return 1;
        case 2:
            pwl_win_destroy(w);
            return 1;
        case kIdChConnections: {
            const int at = DbmsListSelected(w, kIdChConnections);
            // Picking the connection already in use changes nothing, which spares the reload and
            // keeps a name the user has typed.
            if (at < 0 || at == c.typeSel) return 1;
            // A name from the old connection must go first: DbmsChooserShow takes over the listed
            // table only when the name is empty.
            c.tableName.clear();
            FileDlgServerTypeChange(&r->state, at);
            break;
        }
        case kIdChOwner: {
            const int at = DbmsListSelected(w, kIdChOwner);
            if (at < 0 || at == c.ownerSel) return 1;
            c.ownerSel = at;
            // As with a new connection, the name of a table of the former owner is dropped before
            // the tables are listed again.
            c.tableName.clear();
            ServerOwnerChange(&r->state);
            break;
        }
        case kIdChTables: {
            const int at = DbmsListSelected(w, kIdChTables);
            ServerTableSelected(&r->state, at);
            // Only the name field is updated here. A full DbmsChooserShow would clear and refill
            // the very list the user is clicking in.
            DlgSetItemText(w, kIdChName, c.tableName.c_str());
            // A double click builds an OK event and passes it to this same procedure, so it goes
            // through the same name checks as the button.
            if (e->control.a == PWLN_LBN_DBLCLK) {
                ServerTableDoubleClick(&r->state);
                PwlEvent ok{};
                ok.kind = kPwlEvControl;
                ok.control.id = 1;
                return DbmsChooserProc(w, &ok);
            }
            return 1;
        }
        case kIdChConnect:
            // Connect and Refresh may change the lists in the state, so both leave the switch and
            // have the whole window filled again.
            ServerConnectPressed(&r->state);
            break;
        case kIdChRefresh:
            ServerRefreshPressed(&r->state);
            break;
        default:
            return 1;
    }
    DbmsChooserShow(w, r);
    return 1;
}

// The table-listing settings: every table, views too, catalogued ones only.
Flag16 SrvTableFilterDialog(std::int32_t* listing);

// save: the name of a new table is asked for (one the server has is refused);
// 2: a name Server Create Table takes.
Flag16 DbmsChooseServerTableRun(std::int32_t listOption, int save, MessageId title, const char* proposed,
                                OpenServerTableRec* chosen);

}  // namespace

Flag16 DbmsChooseServerTable(std::int32_t listOption, OpenServerTableRec* chosen) {
    return DbmsChooseServerTableRun(listOption, 0, kStrDbmsChooseTableTitle, nullptr, chosen);
}

namespace {

// Returns 1 and fills *chosen when a table was accepted, and 0 with *chosen untouched otherwise.
// The chooser's state lives on this stack frame and is opened and closed by the Begin and End
// calls around the dialog.
Flag16 DbmsChooseServerTableRun(std::int32_t listOption, int save, MessageId title, const char* proposed,
                                OpenServerTableRec* chosen) {
    DbmsChooserRun run;
    run.title = title;
    run.save = save != 0;
    // The value 2 asks for both a new name and a plain one. Save Copy passes 1, since its
    // statement puts the table name in quotes and can carry other names.
    run.plainName = save == 2;
    // The Connect and Refresh buttons reach these two functions through the state, so a connection
    // can be made without leaving the chooser.
    run.state.services.connect = CmdServerConnect125;
    run.state.services.refresh = SrvTableFilterDialog;
    // A new table goes to any server whose create statements are known.
    if (save) run.state.services.isKnownKind = SrvCanCreateTables;
    ServerCallerRec caller;
    caller.listOption = listOption;
    FileDlgServerBegin(&run.state, kFileDlgServersOnly, save ? 1 : 0, kFileKindServerTable, &caller);
    // This follows FileDlgServerBegin and clears the selection, so the field opens with the
    // proposed name and not with that of a listed table.
    if (proposed && proposed[0]) {
        run.state.controls.tableSel = -1;
        run.state.controls.tableName = proposed;
    }
    const std::string connection = LoadResString(kStrDbmsConnection), owner = LoadResString(kStrDbmsOwner),
                      database = LoadResString(kStrDbmsDatabase), tables = LoadResString(kStrDbmsTables),
                      name = LoadResString(kStrDbmsTableName), refresh = LoadResString(kStrDbmsRefresh),
                      connect = LoadResString(kStrDbmsConnect), cancel = LoadResString(kStrCancel);
    const PwlControlDef defs[] = {
        DialogDef(kPwlTypeModal, 40, 40, 250, 330, "", 0),
        DialogDef(kPwlCtlText, 8, 8, 18, 90, connection.c_str(), kIdChConnectionsLabel),
        DialogDef(kPwlCtlListButton, 6, 94, 80, 220, nullptr, kIdChConnections),
        DialogDef(kPwlCtlPushButton, 5, 226, 19, 320, connect.c_str(), kIdChConnect),
        DialogDef(kPwlCtlText, 26, 8, 36, 90, owner.c_str(), kIdChOwnerLabel),
        DialogDef(kPwlCtlListButton, 24, 94, 98, 220, nullptr, kIdChOwner),
        DialogDef(kPwlCtlPushButton, 23, 226, 37, 320, refresh.c_str(), kIdChRefresh),
        DialogDef(kPwlCtlText, 44, 8, 54, 90, database.c_str(), kIdChDatabaseLabel),
        DialogDef(kPwlCtlText, 44, 94, 54, 320, "", kIdChDatabase),
        DialogDef(kPwlCtlText, 60, 8, 70, 150, tables.c_str(), 20),
        DialogDef(kPwlCtlListBox, 72, 8, 170, 320, nullptr, kIdChTables),
        DialogDef(kPwlCtlText, 178, 8, 188, 90, name.c_str(), kIdChNameLabel),
        DialogDef(kPwlCtlEdit, 176, 94, 188, 320, "", kIdChName),
        DialogDef(kPwlCtlPushButton, 196, 190, 210, 250, "OK", 1, kPwlCtlDefault),
        DialogDef(kPwlCtlPushButton, 196, 256, 210, 320, cancel.c_str(), 2),
        PwlControlDef{},
    };
    RunNumberedDialog(kDbmsChooserDialog, defs, kDlgEventMask, DbmsChooserProc,
                      reinterpret_cast<PwlAttrValue>(&run));
    // FileDlgServerEnd is called after a cancelled dialog as well, to match the Begin above. The
    // record is copied out only when it answers 2 and OK had accepted a table.
    const int end = FileDlgServerEnd(&run.state);
    if (end != 2 || !run.ok) return 0;
    *chosen = caller.record;
    return 1;
}

struct DbmsListingRun {
    std::int32_t word = 0;
    bool ok = false;
};

std::int32_t SrvTableFilterHandler(PwlWindow* w, PwlEvent* e) {
    auto* r = reinterpret_cast<DbmsListingRun*>(pwl_win_get_data(w));
    if (!r) return 1;
    // Check box 5 + i stands for kBits[i], and the boxes do not follow the order of the bits: box
    // 6 is bit 8 and box 7 is bit 2. Boxes 5 and 7 checked give 1 | 2 = 3.
    static const int kBits[] = {1, 8, 2, 16};
    if (e->kind == kPwlEvCreate) {
        pwl_win_set_title(w, LoadResString(kStrDbmsListTitle));
        for (int i = 0; i < 4; ++i) DlgSetChecked(w, 5 + i, (r->word & kBits[i]) != 0);
        return 1;
    }
    if (e->kind == kPwlEvClose) {
        pwl_win_destroy(w);
        return 1;
    }
    if (e->kind != kPwlEvControl) return 1;
    if (e->control.id >= 5 && e->control.id <= 8)
        DlgSetChecked(w, e->control.id, !DlgIsChecked(w, e->control.id));
    if (e->control.id == 1) {
        // The word is built afresh from the four boxes, so a bit outside them does not survive OK.
        r->word = 0;
        for (int i = 0; i < 4; ++i)
            if (DlgIsChecked(w, 5 + i)) r->word |= kBits[i];
        r->ok = true;
        pwl_win_destroy(w);
    } else if (e->control.id == 2) {
        pwl_win_destroy(w);
    } else if (e->control.id == 4) {
        ShowHelpTopic(1, 7090);
    }
    return 1;
}

Flag16 SrvTableFilterDialog(std::int32_t* listing) {
    DbmsListingRun run;
    run.word = *listing;
    const std::string all = LoadResString(kStrDbmsListAll), views = LoadResString(kStrDbmsListViews),
                      mapped = LoadResString(kStrDbmsListMapped), system = LoadResString(kStrDbmsListSystem),
                      cancel = LoadResString(kStrCancel);
    const PwlControlDef defs[] = {
        DialogDef(kPwlTypeModal, 50, 50, 134, 260, "", 0),
        DialogDef(kPwlCtlCheckBox, 8, 8, 20, 200, all.c_str(), 5),
        DialogDef(kPwlCtlCheckBox, 22, 8, 34, 200, views.c_str(), 6),
        DialogDef(kPwlCtlCheckBox, 36, 8, 48, 200, mapped.c_str(), 7),
        DialogDef(kPwlCtlCheckBox, 50, 8, 62, 200, system.c_str(), 8),
        DialogDef(kPwlCtlPushButton, 68, 30, 82, 90, "OK", 1, kPwlCtlDefault),
        DialogDef(kPwlCtlPushButton, 68, 96, 82, 156, cancel.c_str(), 2),
        DialogDef(kPwlCtlPushButton, 68, 162, 82, 206, "Help", 4),
        PwlControlDef{},
    };
    RunNumberedDialog(7090, defs, kDlgEventMask, SrvTableFilterHandler, reinterpret_cast<PwlAttrValue>(&run));
    // OK with the same boxes as before returns 0 just as Cancel does, so the caller is told of a
    // change only when *listing has a new value.
    if (!run.ok || run.word == *listing) return 0;
    *listing = run.word;
    return 1;
}

// ---- the column and SQL dialogs ----------------------------------------------------------------

struct DbmsColumnsRun {
    bool ok = false;
};

// The left list shows the columns not chosen, in the order of s->columns; the right one follows
// s->chosen, whose entries are indexes into s->columns. A left row is therefore not a column
// index, which is why the handlers work with names.
void DbmsColumnsShow(PwlWindow* w, int availableSel, int chosenSel) {
    SrvWorkState* s = SrvWork();
    std::vector<std::string> available, chosen;
    for (const SrvColumnEntry& c : s->columns)
        if (!c.chosen) available.push_back(c.name);
    for (std::int32_t i : s->chosen) chosen.push_back(s->columns[static_cast<std::size_t>(i)].name);
    const bool none = chosen.empty();
    // An empty choice means all columns and is shown as one placeholder row. That row is no
    // column, so code that reads this list first has to check that s->chosen is not empty.
    if (none) chosen.push_back(LoadResString(kStrDbmsAllColumns));
    // Keeps the selection inside a list that has shrunk: asking for row 3 of three rows selects
    // row 2, and an empty list gives -1.
    availableSel = std::min(availableSel, static_cast<int>(available.size()) - 1);
    DbmsListFill(w, 8, available, availableSel);
    DbmsListFill(w, 14, chosen, none ? -1 : std::min(chosenSel, static_cast<int>(chosen.size()) - 1));
}

// Run after the lists change and after any other click in the dialog, since each button depends on
// the rows selected or on the number of chosen columns.
void DbmsColumnsButtons(PwlWindow* w) {
    const int chosenCount = static_cast<int>(SrvWork()->chosen.size());
    const std::vector<int> picked = DbmsListAllSelected(w, 14);
    PwlWindow* available = pwl_ctl_get(w, 8);
    DlgEnableControl(w, 9, !DbmsListAllSelected(w, 8).empty());
    DlgEnableControl(w, 10, available && pwl_list_count(available) > 0);
    // The placeholder row can be selected like any other, so the count of chosen columns is tested
    // along with the selection.
    DlgEnableControl(w, 11, !picked.empty() && chosenCount > 0);
    DlgEnableControl(w, 12, chosenCount > 0);
    // Moving works on a single row with a neighbour on that side. With three chosen columns and
    // row 2 picked, Up is enabled and Down is not, because 2 is not below 3 - 1.
    DlgEnableControl(w, 15, picked.size() == 1 && chosenCount > 0 && picked[0] > 0);
    DlgEnableControl(w, 16, picked.size() == 1 && chosenCount > 0 && picked[0] < chosenCount - 1);
}

std::int32_t SrvColumnsDialogHandler(PwlWindow* w, PwlEvent* e) {
    auto* r = reinterpret_cast<DbmsColumnsRun*>(pwl_win_get_data(w));
    if (!r) return 1;
    SrvWorkState* s = SrvWork();
    if (e->kind == kPwlEvCreate) {
        pwl_win_set_title(w, LoadResString(kStrDbmsColumnsTitle));
        DbmsColumnsShow(w, 0, 0);
        DbmsColumnsButtons(w);
        return 1;
    }
    if (e->kind == kPwlEvClose) {
        pwl_win_destroy(w);
        return 1;
    }
    if (e->kind != kPwlEvControl) return 1;
    int id = e->control.id;
    // A double click in either list is turned into the button that moves a column to the other
    // side, Add for list 8 and Remove for list 14.
    if (id == 8 && e->control.a == PWLN_LBN_DBLCLK) id = 9;
    if (id == 14 && e->control.a == PWLN_LBN_DBLCLK) id = 11;
    switch (id) {
        case 1:
            r->ok = true;
            pwl_win_destroy(w);
            return 1;
        case 2:
            pwl_win_destroy(w);
            return 1;
        case 4:
            ShowHelpTopic(1, kDbmsColumnsDialog);
            return 1;
        case 9: {
            const std::vector<int> rows = DbmsListAllSelected(w, 8);
            std::vector<std::string> names;
            for (int i : rows) names.push_back(DbmsListText(w, 8, i));
            for (const std::string& n : names) SrvChooseByName(n.c_str(), 1);
            // Selects the row that followed the last one added. With rows 2 and 3 added it stood
            // at 4 and now stands at 3 - 2 + 1 = 2; the same sum holds when the picked rows are
            // apart.
            DbmsColumnsShow(w, rows.empty() ? 0 : rows.back() - static_cast<int>(rows.size()) + 1,
                            static_cast<int>(s->chosen.size()) - 1);
            break;
        }
        case 11: {
            // With nothing chosen the list holds just the placeholder, whose text must not be
            // looked up as a column name.
            if (s->chosen.empty()) break;
            const std::vector<int> rows = DbmsListAllSelected(w, 14);
            std::vector<std::string> names;
            for (int i : rows) names.push_back(DbmsListText(w, 14, i));
            for (const std::string& n : names) SrvChooseByName(n.c_str(), 0);
            // After a removal the row above the first removed one is selected, or row 0 if there
            // was none above.
            DbmsColumnsShow(w, 0, rows.empty() ? 0 : std::max(0, rows.front() - 1));
            break;
        }
        case 10:
        case 12:
            SrvChooseAll(id == 10 ? 1 : 0);
            DbmsColumnsShow(w, 0, 0);
            break;
        case 15:
        case 16: {
            const std::vector<int> rows = DbmsListAllSelected(w, 14);
            const int count = static_cast<int>(s->chosen.size());
            if (rows.size() != 1) break;
            const int at = rows[0], to = id == 15 ? at - 1 : at + 1;
            // The buttons are disabled at the ends of the list, but the target row is checked
            // again here before it is used as an index.
            if (at < 0 || to < 0 || at >= count || to >= count) break;
            std::swap(s->chosen[static_cast<std::size_t>(at)], s->chosen[static_cast<std::size_t>(to)]);
            // A query built earlier lists the columns in the old order, so it is dropped and built
            // again when next needed.
            SrvQueryFree();
            DbmsColumnsShow(w, 0, to);
            break;
        }
        default:
            break;
    }
    DbmsColumnsButtons(w);
    return 1;
}

// Returns 1 when the choice stands and -1 when the dialog is cancelled or the columns cannot be
// loaded. The dialog edits the shared work state directly, so Cancel depends on the copies made
// here.
std::int32_t SrvColumnsDialog() {
    SrvWorkState* s = SrvWork();
    // Read before SrvLoadColumns, which can load a list that was not there. Cancel needs to know
    // whether there is an earlier list to put back.
    const bool hadList = s->loaded;
    const std::vector<SrvColumnEntry> columns = s->columns;
    const std::vector<std::int32_t> chosen = s->chosen;
    if (!SrvLoadColumns(0)) {
        ErrFlush(1);
        return -1;
    }
    const std::string available = LoadResString(kStrDbmsAvailable), picked = LoadResString(kStrDbmsChosen),
                      add = LoadResString(kStrListPairAdd), addAll = LoadResString(kStrDbmsAddAll),
                      remove = LoadResString(kStrListPairRemove),
                      removeAll = LoadResString(kStrDbmsRemoveAll), up = LoadResString(kStrListPairUp),
                      down = LoadResString(kStrListPairDown), cancel = LoadResString(kStrCancel);
    const PwlControlDef defs[] = {
        DialogDef(kPwlTypeModal, 40, 40, 230, 360, "", 0),
        DialogDef(kPwlCtlText, 6, 8, 16, 130, available.c_str(), 20),
        DialogDef(kPwlCtlListBox, 18, 8, 150, 130, nullptr, 8, kPwlCtlMultiple),
        DialogDef(kPwlCtlPushButton, 30, 136, 44, 210, add.c_str(), 9),
        DialogDef(kPwlCtlPushButton, 50, 136, 64, 210, addAll.c_str(), 10),
        DialogDef(kPwlCtlPushButton, 80, 136, 94, 210, remove.c_str(), 11),
        DialogDef(kPwlCtlPushButton, 100, 136, 114, 210, removeAll.c_str(), 12),
        DialogDef(kPwlCtlText, 6, 216, 16, 350, picked.c_str(), 21),
        DialogDef(kPwlCtlListBox, 18, 216, 134, 350, nullptr, 14, kPwlCtlMultiple),
        DialogDef(kPwlCtlPushButton, 138, 216, 152, 280, up.c_str(), 15),
        DialogDef(kPwlCtlPushButton, 138, 286, 152, 350, down.c_str(), 16),
        DialogDef(kPwlCtlPushButton, 164, 160, 178, 220, "OK", 1, kPwlCtlDefault),
        DialogDef(kPwlCtlPushButton, 164, 226, 178, 286, cancel.c_str(), 2),
        DialogDef(kPwlCtlPushButton, 164, 292, 178, 350, "Help", 4),
        PwlControlDef{},
    };
    DbmsColumnsRun run;
    RunNumberedDialog(kDbmsColumnsDialog, defs, kDlgEventMask, SrvColumnsDialogHandler,
                      reinterpret_cast<PwlAttrValue>(&run));
    if (run.ok) return 1;
    // Cancel puts back what the dialog opened with.
    if (hadList) {
        s->columns = columns;
        s->chosen = chosen;
    } else {
        // There was no list before the dialog, so the one it loaded is released and a later use
        // loads it again.
        SrvWorkFreeLists();
    }
    // A query may have been built from the lists that have just been undone, so it goes as well.
    SrvQueryFree();
    return -1;
}

// ---- the condition dialog: four rows of column, operator and value ---------------------------

struct DbmsWhereRun {
    bool ok = false;
};

bool DbmsWhereListed(const SrvColumnEntry& c) {
    // Binary columns take no condition; the object column takes the map's area.
    return c.type != kSrvTypeBinary;
}

// The areas an object row can name: the front map window's, and the
// selection when there is one.
std::vector<std::string> DbmsWhereAreas(int* preselect) {
    std::vector<std::string> areas;
    *preselect = -1;
    // Without a map window no area is offered, not even the selection, and *preselect stays -1.
    if (!WinIdLastOfKind(kWinKindMap)) return areas;
    areas.push_back(LoadResString(kStrSqlMapWindow));
    *preselect = 0;
    if (!SelectionIsEmpty()) {
        areas.push_back(LoadResString(kStrSqlSelection));
        *preselect = 1;
    }
    return areas;
}

// An object row shows its area list unless its operator sets no condition.
void DbmsWhereObjectValue(PwlWindow* w, int row) {
    // The controls of a row are numbered from firstControl: the connector is one below it, the
    // column is the number itself, then come the operator (+1), the area list (+2) and the value
    // edit (+3). The last two share one place in the dialog, so one has to be hidden when the
    // other is shown.
    const SrvWhereRow& r = SrvWork()->rows[row];
    const int b = r.firstControl;
    const int op = DbmsListSelected(w, b + 1);
    const bool area = r.active && op >= 0 && DbmsListText(w, b + 1, op) != LoadResString(kStrDbmsObjectAny);
    DlgShowControl(w, b + 2, area);
    DlgEnableControl(w, b + 2, area);
    DlgShowControl(w, b + 3, 0);
}

// Rebuilds a row from its SrvWhereRow, apart from the column list, which the create event fills.
// An inactive row gets empty, disabled controls.
void DbmsWhereRowShow(PwlWindow* w, int row) {
    const SrvWhereRow& r = SrvWork()->rows[row];
    const int b = r.firstControl;
    const bool on = r.active != 0;
    // The first row joins nothing before it, so it has no connector control.
    if (row > 0) {
        std::vector<std::string> connectors = DbmsSplit(LoadResString(kStrDbmsConnectors), ';');
        int at = 0;
        for (std::size_t i = 0; i < connectors.size(); ++i)
            if (connectors[i] == r.connector) at = static_cast<int>(i);
        DbmsListFill(w, b - 1, on ? connectors : std::vector<std::string>{}, on ? at : -1);
        DlgEnableControl(w, b - 1, on);
    }
    const std::uint8_t type = SrvColumnTypeByName(r.column.c_str());
    const bool object = on && type == kSrvTypeObject;
    // These four type codes get the numeric operators. Other types, unless the column is an
    // object, get the text operators.
    const bool numeric = type == 2 || type == 3 || type == 4 || type == 8;
    std::vector<std::string> ops;
    if (object) {
        // The area operator needs a map window to name an area, so without one the row offers just
        // the operator that sets no condition.
        if (WinIdLastOfKind(kWinKindMap)) ops.push_back(LoadResString(kStrDbmsObjectWithin));
        ops.push_back(LoadResString(kStrDbmsObjectAny));
    } else if (on) {
        ops = DbmsSplit(LoadResString(numeric ? kStrDbmsNumericOps : kStrDbmsTextOps), ';');
    }
    // The first operator is the default. It also applies when the stored operator is not in this
    // list, as after a change to a column of another type.
    int opAt = ops.empty() ? -1 : 0;
    for (std::size_t i = 0; i < ops.size(); ++i)
        if (ops[i] == r.op) opAt = static_cast<int>(i);
    DbmsListFill(w, b + 1, ops, opAt);
    DlgEnableControl(w, b + 1, on);
    if (object) {
        int preselect = -1;
        const std::vector<std::string> areas = DbmsWhereAreas(&preselect);
        // A stored area that is still on offer takes precedence over the suggested one.
        for (std::size_t i = 0; i < areas.size(); ++i)
            if (areas[i] == r.value) preselect = static_cast<int>(i);
        DbmsListFill(w, b + 2, areas, preselect);
        DbmsWhereObjectValue(w, row);
        return;
    }
    // The area list may be left over from an object column chosen earlier in this row, so it is
    // hidden before the edit is shown in the same place.
    DlgShowControl(w, b + 2, 0);
    DlgShowControl(w, b + 3, 1);
    DlgSetItemText(w, b + 3, on ? r.value.c_str() : "");
    DlgEnableControl(w, b + 3, on);
}

void DbmsWhereColumnChosen(PwlWindow* w, int row) {
    SrvWhereRow& r = SrvWork()->rows[row];
    const int at = DbmsListSelected(w, r.firstControl);
    const std::string text = at >= 0 ? DbmsListText(w, r.firstControl, at) : "";
    // Choosing the last entry, the one for no column, switches the row off in the same way as
    // having no selection.
    r.active = !text.empty() && text != LoadResString(kStrDbmsNoColumn) ? 1 : 0;
    r.column = r.active ? text : "";
    // The operator is cleared because the new column may take a different set; the first one of
    // that set is then shown. The stored value is kept.
    r.op.clear();
    DbmsWhereRowShow(w, row);
}

std::int32_t SrvWhereDialogHandler(PwlWindow* w, PwlEvent* e) {
    auto* run = reinterpret_cast<DbmsWhereRun*>(pwl_win_get_data(w));
    if (!run) return 1;
    SrvWorkState* s = SrvWork();
    if (e->kind == kPwlEvCreate) {
        pwl_win_set_title(w, LoadResString(kStrDbmsConditionsTitle));
        std::vector<std::string> names;
        for (const SrvColumnEntry& c : s->columns)
            if (DbmsWhereListed(c)) names.push_back(c.name);
        names.push_back(LoadResString(kStrDbmsNoColumn));
        for (int row = 0; row < 4; ++row) {
            const SrvWhereRow& r = s->rows[row];
            // Starts at the entry for no column, which is the last. It stays there for an inactive
            // row, or when the stored column is not in the list.
            int at = static_cast<int>(names.size()) - 1;
            for (std::size_t i = 0; r.active && i < names.size(); ++i)
                if (names[i] == r.column) at = static_cast<int>(i);
            DbmsListFill(w, r.firstControl, names, at);
            DbmsWhereRowShow(w, row);
        }
        return 1;
    }
    if (e->kind == kPwlEvClose) {
        pwl_win_destroy(w);
        return 1;
    }
    if (e->kind != kPwlEvControl) return 1;
    const int id = e->control.id;
    if (id == 1) {
        // Operators, connectors and values are read from the window only on OK; before that just
        // the column choices have been written to the rows. Inactive rows are passed over.
        for (SrvWhereRow& r : s->rows) {
            if (!r.active) continue;
            const int b = r.firstControl;
            // The first row starts at control 8 and has no connector. The other rows start at 13,
            // 18 and 23, with their connectors at 12, 17 and 22.
            if (b > 8) {
                const int at = DbmsListSelected(w, b - 1);
                r.connector = at >= 0 ? DbmsListText(w, b - 1, at) : "";
            }
            const int op = DbmsListSelected(w, b + 1);
            r.op = op >= 0 ? DbmsListText(w, b + 1, op) : "";
            if (SrvColumnTypeByName(r.column.c_str()) == kSrvTypeObject) {
                const int area = DbmsListSelected(w, b + 2);
                r.value = area >= 0 ? DbmsListText(w, b + 2, area) : "";
            } else {
                r.value = DialogFieldText(w, b + 3, 260);
            }
        }
        // A query built from the old conditions is dropped, so the next use builds one with the
        // new rows.
        SrvQueryFree();
        run->ok = true;
        pwl_win_destroy(w);
        return 1;
    }
    if (id == 2) {
        pwl_win_destroy(w);
        return 1;
    }
    if (id == 4) {
        ShowHelpTopic(1, 7040);
        return 1;
    }
    // The numbers of OK, Cancel and Help were dealt with above and lie below 8, so they cannot
    // match a row. A new operator matters just for an object column, where it decides whether the
    // area list is shown.
    for (int row = 0; row < 4; ++row) {
        if (id == s->rows[row].firstControl) DbmsWhereColumnChosen(w, row);
        if (id == s->rows[row].firstControl + 1 &&
            SrvColumnTypeByName(s->rows[row].column.c_str()) == kSrvTypeObject)
            DbmsWhereObjectValue(w, row);
    }
    return 1;
}

// Returns 5 when the conditions were accepted and -1 on Cancel or when the columns cannot be
// loaded. A choice of column writes to the work state at once, so the four rows are saved first.
std::int32_t SrvWhereDialog() {
    SrvWorkState* s = SrvWork();
    SrvWhereRow saved[4];
    for (int i = 0; i < 4; ++i) saved[i] = s->rows[i];
    SrvQueryFree();
    if (!SrvLoadColumns(0)) {
        ErrFlush(1);
        return -1;
    }
    // Loading a new list resets the rows: the saved ones belong to this table only when it was loaded.
    for (int i = 0; i < 4; ++i)
        if (saved[i].firstControl) s->rows[i] = saved[i];
    const std::string column = LoadResString(kStrDbmsColumn), op = LoadResString(kStrDbmsOperator),
                      value = LoadResString(kStrDbmsValue), cancel = LoadResString(kStrCancel);
    std::vector<PwlControlDef> defs = {
        DialogDef(kPwlTypeModal, 40, 40, 176, 400, "", 0),
        DialogDef(kPwlCtlText, 6, 56, 16, 150, column.c_str(), 40),
        DialogDef(kPwlCtlText, 6, 156, 16, 220, op.c_str(), 41),
        DialogDef(kPwlCtlText, 6, 226, 16, 390, value.c_str(), 42),
    };
    for (int row = 0; row < 4; ++row) {
        // Five numbers are set aside for each row. Row 2 starts at 8 + 10 = 18, with its connector
        // at 17, operator at 19, area list at 20 and edit at 21, and its top is 20 + 44 = 64. The
        // handler finds the controls through firstControl, so both numberings must agree.
        const int b = 8 + 5 * row;
        const int top = 20 + 22 * row;
        const auto t = static_cast<std::int16_t>(top);
        if (row > 0) defs.push_back(DialogDef(kPwlCtlListButton, t, 6, t + 60, 50, nullptr, b - 1));
        defs.push_back(DialogDef(kPwlCtlListButton, t, 56, t + 80, 150, nullptr, b));
        defs.push_back(DialogDef(kPwlCtlListButton, t, 156, t + 80, 220, nullptr, b + 1));
        // Created invisible, as the edit below lies in the same place; DbmsWhereObjectValue shows
        // the list when the row's column is an object.
        defs.push_back(DialogDef(kPwlCtlListButton, t, 226, t + 60, 390, nullptr, b + 2, kPwlCtlInvisible));
        defs.push_back(DialogDef(kPwlCtlEdit, t, 226, t + 12, 390, "", b + 3));
    }
    defs.push_back(DialogDef(kPwlCtlPushButton, 112, 200, 126, 260, "OK", 1, kPwlCtlDefault));
    defs.push_back(DialogDef(kPwlCtlPushButton, 112, 266, 126, 326, cancel.c_str(), 2));
    defs.push_back(DialogDef(kPwlCtlPushButton, 112, 332, 126, 390, "Help", 4));
    defs.push_back(PwlControlDef{});
    DbmsWhereRun run;
    RunNumberedDialog(7040, defs.data(), kDlgEventMask, SrvWhereDialogHandler,
                      reinterpret_cast<PwlAttrValue>(&run));
    if (run.ok) return 5;
    // Column choices made before Cancel are undone here, and the rows are again those the dialog
    // opened with.
    for (int i = 0; i < 4; ++i) s->rows[i] = saved[i];
    return -1;
}

struct DbmsSqlRun {
    bool ok = false;
};

// Returns at most 4095 characters, what the 4096-byte field takes with its terminator; the rest of
// a longer file is left out. *ok tells an empty file from one that could not be opened or read.
std::string DbmsSqlFileText(const char* path, bool* ok) {
    *ok = false;
    FILE* f = std::fopen(path, "rb");
    if (!f) return "";
    char buffer[4096];
    const std::size_t n = std::fread(buffer, 1, sizeof buffer, f);
    *ok = !std::ferror(f);
    std::fclose(f);
    return std::string(buffer, std::min<std::size_t>(n, 4095));
}

std::int32_t SrvSqlDialogHandler(PwlWindow* w, PwlEvent* e) {
    auto* r = reinterpret_cast<DbmsSqlRun*>(pwl_win_get_data(w));
    if (!r) return 1;
    SrvWorkState* s = SrvWork();
    if (e->kind == kPwlEvCreate) {
        pwl_win_set_title(w, LoadResString(kStrDbmsSqlTitle));
        // A query already present, perhaps one typed here earlier, is shown as it is. Only when
        // there is none is one built from the columns and conditions.
        if (!s->haveQuery) SrvBuildQuery();
        DlgSetItemText(w, 5, s->query.c_str());
        DlgEnableControl(w, 8, !s->lastSql.empty());
        return 1;
    }
    if (e->kind == kPwlEvClose) {
        pwl_win_destroy(w);
        return 1;
    }
    if (e->kind != kPwlEvControl) return 1;
    switch (e->control.id) {
        case 1: {
            const std::string text = DialogFieldText(w, 5, 4096);
            // An empty field leaves the query of the work state unchanged, and the dialog still
            // closes as accepted.
            if (!text.empty()) SrvQuerySet(text.c_str());
            r->ok = true;
            pwl_win_destroy(w);
            return 1;
        }
        case 2:
            pwl_win_destroy(w);
            return 1;
        case 4:
            ShowHelpTopic(1, kDbmsSqlDialog);
            return 1;
        case 6: {
            char path[kPathSize] = "";
            PrefsGetKindFolder(60, path, sizeof path);
            FileKind kind = 60;
            if (FileDlgOpen(path, LoadResString(kStrDbmsSqlLoadTitle), 0, &kind, nullptr) != 2) return 1;
            PrefsSetKindFolder(60, path);
            bool ok = false;
            const std::string text = DbmsSqlFileText(path, &ok);
            if (!ok) {
                ShowWarningBox(MessageFill(LoadResString(kMsgDbmsSqlLoadFailed), {path}).c_str());
                return 1;
            }
            // The loaded text goes into the field alone. The work state's query changes when OK is
            // pressed, so Cancel also discards a loaded file.
            DlgSetItemText(w, 5, text.c_str());
            return 1;
        }
        case 7: {
            const std::string text = DialogFieldText(w, 5, 4096);
            if (text.empty()) return 1;
            char path[kPathSize] = "";
            PrefsGetKindFolder(60, path, sizeof path);
            FileKind kind = 60;
            if (FileDlgSaveAs(path, LoadResString(kStrDbmsSqlSaveTitle), 0, &kind, nullptr, nullptr) != 2)
                return 1;
            PrefsSetKindFolder(60, path);
            FILE* f = std::fopen(path, "wb");
            // A file that cannot be opened and a write that falls short both end in the same
            // warning.
            const bool written = f && std::fwrite(text.data(), 1, text.size(), f) == text.size();
            if (f && std::fclose(f) != 0) (void)0;
            if (!written) ShowWarningBox(MessageFill(LoadResString(kMsgDbmsSqlSaveFailed), {path}).c_str());
            return 1;
        }
        case 8:
            // lastSql is the text SrvOpenQuery last took up, kept across tables. Like a loaded
            // file, it has no effect until OK.
            DlgSetItemText(w, 5, s->lastSql.c_str());
            return 1;
        default:
            return 1;
    }
}

void DbmsSqlDialog() {
    const std::string load = LoadResString(kStrDbmsLoad), save = LoadResString(kStrDbmsSave),
                      restore = LoadResString(kStrDbmsRestore), cancel = LoadResString(kStrCancel);
    const PwlControlDef defs[] = {
        DialogDef(kPwlTypeModal, 40, 40, 200, 360, "", 0),
        DialogDef(kPwlCtlEdit, 8, 8, 120, 350, "", 5),
        DialogDef(kPwlCtlPushButton, 128, 8, 142, 70, load.c_str(), 6),
        DialogDef(kPwlCtlPushButton, 128, 76, 142, 138, save.c_str(), 7),
        DialogDef(kPwlCtlPushButton, 128, 144, 142, 230, restore.c_str(), 8),
        DialogDef(kPwlCtlPushButton, 150, 160, 164, 220, "OK", 1, kPwlCtlDefault),
        DialogDef(kPwlCtlPushButton, 150, 226, 164, 286, cancel.c_str(), 2),
        DialogDef(kPwlCtlPushButton, 150, 292, 164, 350, "Help", 4),
        PwlControlDef{},
    };
    DbmsSqlRun run;
    RunNumberedDialog(kDbmsSqlDialog, defs, kDlgEventMask, SrvSqlDialogHandler,
                      reinterpret_cast<PwlAttrValue>(&run));
}

// ---- the open dialog ---------------------------------------------------------------------------

struct DbmsOpenRecord {
    // Holds the number of the button that ended the dialog: 1 for OK, 2 for Cancel or closing, 5
    // for Back.
    int result = 2;
    std::string path;
    bool useSql = false;
    bool toolkit = true;  // linked, through Server Link Table
    bool cache = true;
};

struct DbmsOpenRun {
    DbmsOpenRecord* record;
};

// Columns and conditions go with the built query, the SQL button with the typed one. The cache box
// is enabled for the live route alone, because the statement of the linked route has no cache
// clause.
void DbmsOpenApply(PwlWindow* w) {
    const bool sql = DlgIsChecked(w, 53);
    DlgEnableControl(w, 54, !sql);
    DlgEnableControl(w, 55, !sql);
    DlgEnableControl(w, 56, sql);
    DlgEnableControl(w, 59, !DlgIsChecked(w, 57));
}

}  // namespace

// *path is changed only when 1 is returned; by then it has an extension, lies in an existing
// folder and may replace any file of that name. Failures show their own message, except a declined
// replacement, which the user already knows of.
Flag16 ResolveTablePath(std::string* path) {
    std::string p = *path;
    if (p.empty()) {
        ShowWarningBox(LoadResString(kMsgDbmsPathEmpty));
        return 0;
    }
    if (PathIsFolder(p.c_str())) {
        ShowWarningBox(MessageFill(LoadResString(kMsgDbmsPathIsFolder), {p.c_str()}).c_str());
        return 0;
    }
    const std::size_t slash = p.rfind('/');
    const std::size_t dot = p.rfind('.');
    // The last dot counts as an extension only after the last slash, so /maps.old/roads has none
    // and becomes /maps.old/roads.TAB.
    const bool hasExt = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    if (!hasExt) {
        // The limit of 259 characters includes the four that are added: a path of 255 still fits
        // and one of 256 is refused.
        if (p.size() + 4 > 259) {
            ShowWarningBox(LoadResString(kMsgDbmsPathTooLong));
            return 0;
        }
        p += ".TAB";
    }
    if (FileFindHandle(p.c_str(), 1)) {
        ShowWarningBox(MessageFill(LoadResString(kMsgRegisterFileOpen), {p.c_str()}).c_str());
        return 0;
    }
    // slash was found before the extension was added and is still right, since that changes just
    // the end. /roads.TAB gives the folder "/", and a bare name gives the current folder.
    const std::string folder = slash == std::string::npos ? "." : p.substr(0, slash == 0 ? 1 : slash);
    const std::string ext = p.substr(p.rfind('.'));
    if (!PathIsFolder(folder.c_str()) || !StrEqualNoCase(ext.c_str(), ".TAB")) {
        ShowWarningBox(MessageFill(LoadResString(kMsgDbmsPathBadFolder), {p.c_str()}).c_str());
        return 0;
    }
    // The question comes last, so the user is not asked about a file that another check would then
    // refuse. Any answer but the first button means no.
    if (PathFileExists(p.c_str(), 0) &&
        AskQuestion(LoadResString(kStrDbmsReplace), LoadResString(kStrCancel), nullptr,
                    MessageFill(LoadResString(kMsgDbmsReplaceFile), {p.c_str()}).c_str()) != 1)
        return 0;
    *path = p;
    return 1;
}

namespace {

// The save-file dialog over the path of an edit: on OK the edit shows the
// path picked, and 1.
Flag16 SrvTablePathBrowse(PwlWindow* w, int edit) {
    char path[kPathSize] = "";
    StrCopyBounded(path, DialogFieldText(w, edit, 261).c_str(), sizeof path);
    FileKind kind = 1;
    // A cancelled browse leaves the edit as it was. A picked path is not checked here; that
    // happens when OK calls ResolveTablePath.
    if (FileDlgSaveAs(path, LoadResString(kStrDbmsOpenTitle), 0, &kind, nullptr, nullptr) != 2) return 0;
    DlgSetItemText(w, edit, path);
    return 1;
}

std::int32_t SrvOpenDialogHandler(PwlWindow* w, PwlEvent* e) {
    auto* r = reinterpret_cast<DbmsOpenRun*>(pwl_win_get_data(w));
    if (!r) return 1;
    DbmsOpenRecord* rec = r->record;
    if (e->kind == kPwlEvCreate) {
        pwl_win_set_title(w, LoadResString(kStrDbmsOpenTitle));
        DlgSetItemText(w, 50, rec->path.c_str());
        DlgCheckRadio(w, rec->toolkit ? 57 : 58, 57, 58);
        DlgSetChecked(w, 59, rec->cache);
        DlgCheckRadio(w, rec->useSql ? 53 : 52, 52, 53);
        DbmsOpenApply(w);
        return 1;
    }
    if (e->kind == kPwlEvClose) {
        rec->result = 2;
        pwl_win_destroy(w);
        return 1;
    }
    if (e->kind != kPwlEvControl) return 1;
    switch (e->control.id) {
        case 1:
        case 5: {
            std::string path = DialogFieldText(w, 50, 261);
            // Back skips the check and keeps the path as typed, even if it is unfinished. OK
            // resolves it, which may add the extension, and stays in the dialog with the cursor in
            // the field when it is refused.
            if (e->control.id == 1 && !ResolveTablePath(&path)) {
                DlgFocusControl(w, 50);
                return 1;
            }
            rec->path = path;
            rec->toolkit = DlgIsChecked(w, 57);
            rec->cache = DlgIsChecked(w, 59);
            rec->useSql = DlgIsChecked(w, 53);
            rec->result = e->control.id;
            pwl_win_destroy(w);
            return 1;
        }
        case 2:
            rec->result = 2;
            pwl_win_destroy(w);
            return 1;
        case 4:
            ShowHelpTopic(1, kDbmsOpenDialog);
            return 1;
        case 51:
            SrvTablePathBrowse(w, 50);
            return 1;
        case 52:
        case 53:
            DlgCheckRadio(w, e->control.id, 52, 53);
            break;
        case 57:
        case 58:
            DlgCheckRadio(w, e->control.id, 57, 58);
            break;
        case 59:
            DlgSetChecked(w, 59, !DlgIsChecked(w, 59));
            break;
        case 54:
            // The three dialogs opened from here change the shared work state and not this record,
            // so their results need not be looked at.
            SrvColumnsDialog();
            break;
        case 55:
            SrvWhereDialog();
            break;
        case 56:
            DbmsSqlDialog();
            break;
        default:
            break;
    }
    // Reached by the buttons and radios that left the switch, so the enabled controls follow the
    // radio that is now checked.
    DbmsOpenApply(w);
    return 1;
}

// One record serves the whole session. The route and the cache choice of the last dialog are
// therefore the starting values of the next.
DbmsOpenRecord& DbmsOpenSaved() {
    static DbmsOpenRecord record;
    return record;
}

}  // namespace

std::string SrvDefaultTablePath(const OpenServerTableRec& choice) {
    char folder[kPathSize] = "";
    PrefsGetKindFolder(kFileKindServerTable, folder, sizeof folder);
    std::string dir = folder;
    // Three folders are tried in turn: the one remembered for server tables, the one for kind 1,
    // and the current folder. One that no longer exists is passed over.
    if (dir.empty() || !PathIsFolder(dir.c_str())) {
        PrefsGetKindFolder(1, folder, sizeof folder);
        dir = folder;
    }
    if (dir.empty() || !PathIsFolder(dir.c_str())) {
        CurrentFolderGet(folder);
        dir = folder;
    }
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    std::string name = choice.table;
    // A slash or backslash in a server table's name would be read as part of the path, so a/b
    // becomes the file a_b.TAB.
    for (char& c : name)
        if (c == '/' || c == '\\') c = '_';
    return dir + "/" + name + ".TAB";
}

namespace {

// A file name cut at its last ".".
void FileNameCutExtension(std::string* name) {
    // Cuts at the last dot alone: roads.2.TAB becomes roads.2, and a name without a dot is left
    // whole.
    const std::size_t dot = name->rfind('.');
    if (dot != std::string::npos) name->resize(dot);
}

// Takes the last part of the path without its extension, at most 31 characters of it, and makes an
// identifier of that. /data/roads.TAB gives roads. The link statement writes the alias unquoted,
// so it has to be an identifier.
std::string DbmsAliasOfPath(const std::string& path) {
    std::string name = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
    FileNameCutExtension(&name);
    char alias[32] = "";
    StrCopyBounded(alias, name.c_str(), sizeof alias);
    MakeValidIdentifier(alias);
    return alias;
}

// The view of a table just opened: a map for one with objects, else a browser.
Flag16 SrvShowOpenedTable(const std::string& alias) {
    TableRec* table = FindTableByName(alias.c_str());
    if (!table) return 0;
    const MessageId format = TableHasObjectColumn(table) ? kStrStmtNewMap : kStrStmtBrowse;
    return RunStatementText(StatementWithName(format, alias.c_str()).c_str(), 1);
}

// The linked route: the query's rows copied into the local table file by a
// Server Link statement (the query in the statement as a quoted text).
Flag16 SrvOpenByToolkit(const char* query, const SrvConnection* connection, const char* alias,
                        const char* path) {
    return RunStatementText(DbmsLinkStatement(query, connection->number, alias, path).c_str(), 1);
}

// The live route: the query registered as a server table of the file and
// the file opened.
Flag16 SrvRegisterTableText(const char* query, const SrvConnection* connection, const char* driver,
                            const char* path, const char* alias, bool cache) {
    const std::string text = DbmsRegisterStatement(query, connection->number, driver, path, alias, cache);
    // The file is opened by a second statement, which makes sense only once the first has
    // registered it.
    if (!RunStatementText(text.c_str(), 1)) return 0;
    return RunStatementText(("Open Table " + DbmsQuoted(path) + " Interactive").c_str(), 1);
}

// Returns 1 when the statements that open the table succeeded. A query already in the work state,
// typed or built, is used as it stands; otherwise one is built from the chosen columns and
// conditions.
Flag16 SrvOpenQuery(const DbmsOpenRecord& rec, bool view = true) {
    SrvWorkState* s = SrvWork();
    if (!s->haveQuery && !SrvBuildQuery()) return 0;
    if (s->query.empty() || !s->connection) return 0;
    // Kept before the statement runs, so a query the server refuses can also be brought back in
    // the SQL dialog. The cut at 4095 matches the size of that dialog's field.
    s->lastSql = s->query.substr(0, 4095);
    const std::string alias = DbmsAliasOfPath(rec.path);
    const std::size_t slash = rec.path.rfind('/');
    if (slash != std::string::npos) PrefsSetKindFolder(1, rec.path.substr(0, slash).c_str());
    // toolkit picks one of two routes: linking copies the rows, and registering leaves them on the
    // server. The cache choice is passed on the second route only.
    if (rec.toolkit ? !SrvOpenByToolkit(s->query.c_str(), s->connection, alias.c_str(), rec.path.c_str())
                    : !SrvRegisterTableText(s->query.c_str(), s->connection, s->driverName.c_str(),
                                            rec.path.c_str(), alias.c_str(), rec.cache))
        return 0;
    // The table is open whatever becomes of its view; the runner reports a view that failed.
    if (view) SrvShowOpenedTable(alias);
    return 1;
}

// Whether the chosen table is the work state's: the same connection, owner
// and table.
bool SrvChoiceEquals(const OpenServerTableRec& choice) {
    const SrvWorkState* w = SrvWork();
    return w->connection == choice.connection && w->table == choice.table && w->owner == choice.owner;
}

// *result receives the button that ended the dialog, and the return value tells whether the table
// was opened. The caller needs both, since Back and a failed open each return 0.
Flag16 SrvOpenTableDialog(const OpenServerTableRec& choice, bool reset, int* result) {
    DbmsOpenRecord& rec = DbmsOpenSaved();
    const bool sameTable = SrvChoiceEquals(choice);
    // A new run starts from the remembered route and cache; Back keeps every choice.
    if (reset) rec.useSql = false;
    // After Back, picking the same table keeps its columns, conditions and path. Another table
    // resets the work state, because the old column choices do not belong to it.
    if (reset || !sameTable) {
        SrvWorkSetTable(choice.connection, choice.databaseText, choice.owner, choice.table);
        rec.path = SrvDefaultTablePath(choice);
        rec.useSql = false;
    }
    const std::string file = LoadResString(kStrDbmsTableFile), browse = LoadResString(kStrDbmsBrowse),
                      build = LoadResString(kStrDbmsBuildQuery), sql = LoadResString(kStrDbmsUseSql),
                      columns = LoadResString(kStrDbmsColumns),
                      conditions = LoadResString(kStrDbmsConditions),
                      sqlText = LoadResString(kStrDbmsSqlText), linked = LoadResString(kStrDbmsLinked),
                      live = LoadResString(kStrDbmsLive), cache = LoadResString(kStrDbmsCache),
                      back = LoadResString(kStrDbmsBack), cancel = LoadResString(kStrCancel);
    const PwlControlDef defs[] = {
        DialogDef(kPwlTypeModal, 40, 40, 206, 340, "", 0),
        DialogDef(kPwlCtlText, 8, 8, 18, 80, file.c_str(), 60),
        DialogDef(kPwlCtlEdit, 6, 84, 18, 260, "", 50),
        DialogDef(kPwlCtlPushButton, 5, 266, 19, 330, browse.c_str(), 51),
        DialogDef(kPwlCtlRadio, 28, 8, 40, 160, build.c_str(), 52),
        DialogDef(kPwlCtlRadio, 42, 8, 54, 160, sql.c_str(), 53, kPwlCtlRadioGroupEnd),
        DialogDef(kPwlCtlPushButton, 27, 170, 41, 250, columns.c_str(), 54),
        DialogDef(kPwlCtlPushButton, 27, 256, 41, 330, conditions.c_str(), 55),
        DialogDef(kPwlCtlPushButton, 41, 170, 55, 250, sqlText.c_str(), 56),
        DialogDef(kPwlCtlRadio, 66, 8, 78, 330, linked.c_str(), 57),
        DialogDef(kPwlCtlRadio, 80, 8, 92, 330, live.c_str(), 58, kPwlCtlRadioGroupEnd),
        DialogDef(kPwlCtlCheckBox, 94, 24, 106, 330, cache.c_str(), 59),
        DialogDef(kPwlCtlPushButton, 120, 8, 134, 68, back.c_str(), 5),
        DialogDef(kPwlCtlPushButton, 120, 140, 134, 200, "OK", 1, kPwlCtlDefault),
        DialogDef(kPwlCtlPushButton, 120, 206, 134, 266, cancel.c_str(), 2),
        DialogDef(kPwlCtlPushButton, 120, 272, 134, 330, "Help", 4),
        PwlControlDef{},
    };
    // The record outlives the dialog and may still hold the result of an earlier run, so it is set
    // to cancelled before the window opens.
    rec.result = 2;
    DbmsOpenRun run{&rec};
    RunNumberedDialog(kDbmsOpenDialog, defs, kDlgEventMask, SrvOpenDialogHandler,
                      reinterpret_cast<PwlAttrValue>(&run));
    *result = rec.result;
    if (rec.result != 1) return 0;
    return SrvOpenQuery(rec);
}

// ---- disconnect --------------------------------------------------------------------------------

// List 8 of the connection dialogs: the label of every open connection (no
// second one), in the session's order, with the item of `select` (-1: the
// last) chosen.
void SrvFillConnectionList(PwlWindow* w, std::vector<SrvDataSource>* sources, int select) {
    CursorBeginWait();
    sources->clear();
    // The rows of the list are in the order of this vector, so the handlers use a row number as an
    // index into it. Both are therefore replaced together.
    SrvListDataSources(sources);
    std::vector<std::string> labels;
    for (const SrvDataSource& d : *sources) labels.push_back(d.label);
    // With three connections a select of -1 becomes row 2; with none it stays -1 and nothing is
    // selected.
    DbmsListFill(w, 8, labels, select < 0 ? static_cast<int>(labels.size()) - 1 : select);
}

struct DbmsDisconnectRun {
    std::vector<SrvDataSource> sources;
    std::vector<SrvConnection*> chosen;
};

std::int32_t SrvDisconnectDialogHandler(PwlWindow* w, PwlEvent* e) {
    auto* r = reinterpret_cast<DbmsDisconnectRun*>(pwl_win_get_data(w));
    if (!r) return 1;
    if (e->kind == kPwlEvCreate) {
        pwl_win_set_title(w, LoadResString(kStrDbmsDisconnectTitle));
        SrvFillConnectionList(w, &r->sources, -1);
        return 1;
    }
    if (e->kind == kPwlEvClose) {
        pwl_win_destroy(w);
        return 1;
    }
    if (e->kind != kPwlEvControl) return 1;
    if (e->control.id == 1) {
        // The connections are only collected here. CmdServerDialog124 disconnects them after the
        // window is gone.
        for (int i : DbmsListAllSelected(w, 8))
            if (i < static_cast<int>(r->sources.size()))
                r->chosen.push_back(r->sources[static_cast<std::size_t>(i)].connection);
        pwl_win_destroy(w);
    } else if (e->control.id == 2) {
        pwl_win_destroy(w);
    }
    return 1;
}

Flag16 DbmsIsLinkedTable(const TableRec* table) {
    // Accepts a table that rests on exactly one base table which is linked. The order of the tests
    // matters: the count and the pointer are checked before the base is read.
    return table && table->kind == kTableBase && table->baseCount == 1 && table->bases[0] &&
           table->bases[0]->linked;
}

}  // namespace

// Serves as the login hook. The fields of the record fill the dialog, and its result and connect
// text carry the answer back.
Flag16 SrvLoginDialog(SrvLoginRecord* login) {
    if (!login) return 0;
    const std::string user = LoadResString(kStrDbmsUser), password = LoadResString(kStrDbmsPassword),
                      server = LoadResString(kStrDbmsOracleServer), cancel = LoadResString(kStrCancel);
    const PwlControlDef defs[] = {
        DialogDef(kPwlTypeModal, 40, 40, 110, 270, "", 0),
        DialogDef(kPwlCtlText, 10, 8, 20, 80, user.c_str(), 8),
        DialogDef(kPwlCtlEdit, 8, 84, 20, 250, "", 5),
        DialogDef(kPwlCtlText, 26, 8, 36, 80, password.c_str(), 9),
        DialogDef(kPwlCtlEdit, 24, 84, 36, 250, "", 6, kPwlCtlPassword),
        DialogDef(kPwlCtlText, 42, 8, 52, 80, server.c_str(), 10),
        DialogDef(kPwlCtlEdit, 40, 84, 52, 250, "", 7),
        DialogDef(kPwlCtlPushButton, 58, 74, 72, 134, "OK", 1, kPwlCtlDefault),
        DialogDef(kPwlCtlPushButton, 58, 140, 72, 200, cancel.c_str(), 2),
        DialogDef(kPwlCtlPushButton, 58, 206, 72, 250, "Help", 4),
        PwlControlDef{},
    };
    RunNumberedDialog(kDbmsOracleLoginDialog, defs, kDlgEventMask, OracleLoginCallback,
                      reinterpret_cast<PwlAttrValue>(login));
    return login->result == 1 ? 1 : 0;
}

void SrvLoginDialogInstall(int install) {
    // Starts from a copy of the hooks now in place, so that setting or removing this one leaves
    // the others as they are.
    RemoteDbHooks hooks = *RemoteDbGetHooks();
    hooks.loginDialog = install ? SrvLoginDialog : nullptr;
    RemoteDbSetHooks(&hooks);
}

// Empty items are left out: the source Sales with the user reader and no password gives
// DSN=Sales;UID=reader. Each value is braced on its own when it needs it.
std::string DbmsOdbcConnectText(const char* dataSource, const char* user, const char* password) {
    std::string text = "DSN=" + DbmsOdbcValue(dataSource);
    if (user && *user) text += ";UID=" + DbmsOdbcValue(user);
    if (password && *password) text += ";PWD=" + DbmsOdbcValue(password);
    return text;
}

std::string DbmsRegisterStatement(const char* query, std::int32_t connection, const char* driver,
                                  const char* path, const char* alias, int cache) {
    std::string q = query ? query : "";
    // Line breaks and tabs become blanks so that the statement stays on one line, whatever way the
    // query was typed.
    for (char& c : q)
        if (c == '\n' || c == '\r' || c == '\t') c = ' ';
    std::string text = "Register Table " + DbmsQuoted(alias ? alias : "") + " Type ODBC Table " +
                       DbmsQuoted(q) + " Connection Handle " + std::to_string(connection);
    // The driver and cache clauses are optional and come before Into. With connection 3, no driver
    // and the cache off, the text after the query reads Connection Handle 3 Cache Off Into and the
    // quoted path.
    if (driver && *driver) text += " Toolkit " + DbmsQuoted(driver);
    if (!cache) text += " Cache Off";
    return text + " Into " + DbmsQuoted(path ? path : "");
}

std::string DbmsLinkStatement(const char* query, std::int32_t connection, const char* alias,
                              const char* path) {
    std::string q = query ? query : "";
    for (char& c : q)
        if (c == '\n' || c == '\r' || c == '\t') c = ' ';
    // The alias is written without quotes, unlike the query and the path. Connection 2 and the
    // alias roads give Server 2 Link Table, the quoted query, then Into roads and, if there is a
    // path, the File clause.
    std::string text = "Server " + std::to_string(connection) + " Link Table " + DbmsQuoted(q) + " Into " +
                       std::string(alias ? alias : "");
    if (path && *path) text += " File " + DbmsQuoted(path);
    return text;
}

// Returns 1 once a connection is made and remembered. Having no driver, cancelling, and a failed
// login all give 0, so callers can simply stop.
Flag16 CmdServerConnect125() {
    if (!ServerDriversAvailable()) {
        ShowWarningBox(LoadResString(kMsgDbmsNoDriver));
        return 0;
    }
    DbmsDriverRun drivers;
    std::vector<int> kinds;
    for (int i = 0; i < SrvDriverCount(); ++i) {
        char name[64] = "", kindName[64] = "";
        if (!SrvDriverNameAt(i, name, sizeof name)) continue;
        const int kind = SrvDriverKind(sizeof kindName, kindName, name);
        if (kind != 1) continue;  // the data sources of ODBC are what a login can reach
        drivers.drivers.push_back(name);
        kinds.push_back(kind);
    }
    if (drivers.drivers.empty()) {
        ShowWarningBox(LoadResString(kMsgDbmsNoDriver));
        return 0;
    }
    const std::string label = LoadResString(kStrDbmsDriver), cancel = LoadResString(kStrCancel);
    const PwlControlDef defs[] = {
        DialogDef(kPwlTypeModal, 50, 50, 140, 260, "", 0),
        DialogDef(kPwlCtlText, 8, 8, 18, 200, label.c_str(), 16),
        DialogDef(kPwlCtlListBox, 20, 8, 70, 200, nullptr, 17),
        DialogDef(kPwlCtlPushButton, 76, 30, 90, 90, "OK", 1, kPwlCtlDefault),
        DialogDef(kPwlCtlPushButton, 76, 96, 90, 156, cancel.c_str(), 2),
        DialogDef(kPwlCtlPushButton, 76, 162, 90, 200, "Help", 4),
        PwlControlDef{},
    };
    RunNumberedDialog(kDbmsDriverDialog, defs, kDlgEventMask, SrvDriverDialogHandler,
                      reinterpret_cast<PwlAttrValue>(&drivers));
    // The index is -1 after Cancel, so it is checked before it is used.
    if (drivers.chosen < 0 || drivers.chosen >= static_cast<int>(drivers.drivers.size())) return 0;
    SrvConnection* c = SrvConnectDriver(drivers.drivers[static_cast<std::size_t>(drivers.chosen)].c_str());
    if (!c) return 0;
    // The server table chooser offers the new connection first.
    SrvConnectionRemember(c);
    return 1;
}

SrvConnection* SrvConnectDriver(const char* driver) {
    std::string connect;
    if (!SrvLoginForKind(driver, &connect)) return nullptr;
    // Old errors are cleared first. The test below for a single cancelled-login error would
    // otherwise count errors from before this connect.
    ErrClear();
    CursorBeginWait();
    SrvConnection* c = SrvConnectNoScroll(driver, connect.c_str(), 0);
    // Wiped straight after the call and before its result is looked at, so the text is gone on
    // both paths.
    DbmsWipe(&connect);
    if (!c) {
        // A login the user cancelled is no failure to tell of.
        if (ErrCount() == 1 && ErrFirstCode() == kMsgSrvLoginCancelled)
            ErrClear();
        else
            ErrFlush(1);
        return nullptr;
    }
    // The new connection becomes the one the work state uses, so later steps need not be told of
    // it.
    SrvWorkSetConnection(c);
    return c;
}

void SrvConnectionRemember(SrvConnection* c) {
    OpenServerTableRec record{};
    record.connection = c;
    StrCopyBounded(record.label, SrvConnLabel(c).c_str(), sizeof record.label);
    // What is remembered is the connect text as ConnectStringStripped returns it, not the full
    // string of the connection.
    StrCopyBounded(record.connectText, ConnectStringStripped(c->connectString).c_str(),
                   sizeof record.connectText);
    StrCopyBounded(record.databaseText, c->database, sizeof record.databaseText);
    StrCopyBounded(record.driverName, c->driverName, sizeof record.driverName);
    SrvConnectionSave(record);
}

Flag16 CmdServerDialog124() {
    DbmsDisconnectRun run;
    // With no open connection there is nothing to choose, and the command ends without a dialog.
    if (!SrvListDataSources(&run.sources)) return 0;
    const std::string label = LoadResString(kStrDbmsConnections), cancel = LoadResString(kStrCancel);
    const PwlControlDef defs[] = {
        DialogDef(kPwlTypeModal, 50, 50, 150, 280, "", 0),
        DialogDef(kPwlCtlText, 8, 8, 18, 220, label.c_str(), 7),
        DialogDef(kPwlCtlListBox, 20, 8, 80, 220, nullptr, 8, kPwlCtlMultiple),
        DialogDef(kPwlCtlPushButton, 86, 90, 100, 150, "OK", 1, kPwlCtlDefault),
        DialogDef(kPwlCtlPushButton, 86, 156, 100, 216, cancel.c_str(), 2),
        PwlControlDef{},
    };
    RunNumberedDialog(kDbmsDisconnectDialog, defs, kDlgEventMask, SrvDisconnectDialogHandler,
                      reinterpret_cast<PwlAttrValue>(&run));
    if (run.chosen.empty()) return 0;
    Flag16 ok = 1;
    for (SrvConnection* c : run.chosen) {
        // The work state lets go of the connection before it is closed; it would otherwise keep a
        // pointer to a connection that is gone.
        if (SrvWork()->connection == c) SrvWorkSetTable(nullptr, "", "", "");
        // A failed disconnect makes the result 0 but does not stop the loop, so the other chosen
        // connections are still closed.
        if (!RunStatementText(("Server " + std::to_string(c->number) + " Disconnect").c_str(), 1)) ok = 0;
    }
    return ok;
}

Flag16 DbmsOpenTableCommand() {
    if (!SrvAnyConnection() && !CmdServerConnect125()) return 0;
    Flag16 ok = 0;
    // The first pass starts afresh. Back ends the open dialog with 5 and leads to another pass
    // with reset false, which keeps the user's choices; any other result leaves the loop, as does
    // cancelling the chooser.
    for (bool reset = true;; reset = false) {
        OpenServerTableRec choice{};
        if (!DbmsChooseServerTable(0, &choice)) break;
        int result = 2;
        ok = SrvOpenTableDialog(choice, reset, &result);
        if (result != 5) break;
    }
    // Runs on every way out of the loop, so nothing of this run is carried into the next.
    SrvOpenDialogReset();
    return ok;
}

// The linked tables chosen in a table chooser, each given a statement.
Flag16 SrvLinkedTablesStatement(int dialog, const char* words) {
    std::vector<std::string> names;
    if (!DlgChooseTable(dialog, DbmsIsLinkedTable, &names, 1)) return 0;
    // As with disconnecting, one table that fails does not keep the others from their statements,
    // but the result tells of it.
    Flag16 ok = 1;
    for (const std::string& n : names)
        if (!RunStatementText((words + n).c_str(), 1)) ok = 0;
    return ok;
}

Flag16 CmdServerStatement416() {
    return SrvLinkedTablesStatement(7120, "Server Refresh ");
}

Flag16 CmdServerStatement417() {
    return SrvLinkedTablesStatement(7130, "Unlink ");
}

std::string SrvAppendTypeOdbcClause(const std::string& text, const OpenServerTableRec& choice) {
    // At most 128 characters of the name are used. A choice without a connection is written with
    // the number 0; connection 3 and the table roads give Type ODBC Connection 3 Table "roads".
    char table[129] = "";
    StrCopyBounded(table, choice.table, sizeof table);
    const std::int32_t number = choice.connection ? choice.connection->number : 0;
    return text + " Type ODBC Connection " + std::to_string(number) + " Table " + DbmsQuoted(table);
}

Flag16 SrvSaveCopyPathDialog(std::string* pathOut, const OpenServerTableRec& choice) {
    static std::string lastPath;
    std::string proposed = SrvDefaultTablePath(choice);
    if (proposed.empty()) proposed = lastPath;
    char path[kPathSize] = "";
    StrCopyBounded(path, proposed.c_str(), sizeof path);
    FileKind kind = 1;
    // Cancel returns before *pathOut or the remembered path is written.
    if (FileDlgSaveAs(path, LoadResString(kStrDbmsSaveCopyPathTitle), 0x1000000, &kind, nullptr, nullptr) !=
        2)
        return 0;
    lastPath = path;
    *pathOut = lastPath.substr(0, 259);
    return 1;
}

Flag16 DbmsSaveCopyCommand() {
    std::vector<std::string> names;
    if (!DlgChooseTable(2550, TblCanPack, &names, 0) || names.empty()) return 0;
    // The chooser can return an empty name; the statement needs a real one, so kSelectionName
    // takes its place.
    return DbmsSaveCopyOf(names[0].empty() ? std::string(kSelectionName) : names[0], "");
}

// Asks in a fixed order for a connection, then the server table, then the local file, since the
// file proposed is named after the table. Cancelling at any step returns 0 before a statement has
// run.
Flag16 DbmsSaveCopyOf(const std::string& alias, const std::string& clauses) {
    if (!SrvAnyConnection() && !CmdServerConnect125()) return 0;
    OpenServerTableRec choice{};
    char proposed[32] = "";
    // The name offered to the user is cut to 31 characters, while the statement below still uses
    // the full alias as its source.
    StrCopyBounded(proposed, alias.c_str(), sizeof proposed);
    if (!DbmsChooseServerTableRun(0, 1, kStrDbmsSaveCopyChooseTitle, proposed, &choice)) return 0;
    std::string path;
    if (!SrvSaveCopyPathDialog(&path, choice)) return 0;
    // clauses is added as it stands after the quoted table name, so it has to begin with its own
    // blank.
    const std::string text =
        SrvAppendTypeOdbcClause(StatementFilled(kStrStmtSaveCopy, {alias, DbmsQuoted(path)}), choice) +
        clauses;
    return RunStatementText(text.c_str(), 1);
}

namespace {

struct DbmsSaveChoiceRun {
    std::string text;
    int dialog = 7170;
    // The result codes are 1 to send the edits, 2 to keep them, 3 to discard them and 4 for
    // Cancel. It starts at 2 because the create event checks the keep radio, and OK may follow
    // without another click.
    int choice = 2;
};

std::int32_t SrvSaveChoiceHandler(PwlWindow* w, PwlEvent* e) {
    auto* r = reinterpret_cast<DbmsSaveChoiceRun*>(pwl_win_get_data(w));
    if (!r) return 1;
    if (e->kind == kPwlEvCreate) {
        pwl_win_set_title(w, LoadResString(kStrDbmsSaveChoiceTitle));
        DlgSetItemText(w, 8, r->text.c_str());
        DlgCheckRadio(w, 5, 5, 7);
        return 1;
    }
    if (e->kind == kPwlEvClose) {
        r->choice = 4;
        pwl_win_destroy(w);
        return 1;
    }
    if (e->kind != kPwlEvControl) return 1;
    switch (e->control.id) {
        case 5:
        case 6:
        case 7:
            DlgCheckRadio(w, e->control.id, 5, 7);
            // The radios stand in the order keep, send, discard, which differs from the codes: 5
            // gives 2, 6 gives 1 and 7 gives 3.
            r->choice = e->control.id == 5 ? 2 : e->control.id == 6 ? 1 : 3;
            break;
        case 1:
            pwl_win_destroy(w);
            break;
        case 2:
            r->choice = 4;
            pwl_win_destroy(w);
            break;
        case 4:
            ShowHelpTopic(1, r->dialog);
            break;
        default:
            break;
    }
    return 1;
}

}  // namespace

int DbmsSaveChoiceDialog(const char* alias, int allowCancel) {
    DbmsSaveChoiceRun run;
    char text[512] = "";
    StrCopyBounded(text, MessageFill(LoadResString(kStrDbmsSaveChoiceText), {alias ? alias : ""}).c_str(),
                   sizeof text);
    run.text = text;
    const std::string send = LoadResString(kStrDbmsSaveChoiceSend),
                      keep = LoadResString(kStrDbmsSaveChoiceKeep),
                      discard = LoadResString(kStrDbmsSaveChoiceDiscard), cancel = LoadResString(kStrCancel);
    const PwlControlDef withCancel[] = {
        DialogDef(kPwlTypeModal, 50, 50, 150, 300, "", 0),
        DialogDef(kPwlCtlText, 8, 8, 30, 290, "", 8),
        DialogDef(kPwlCtlRadio, 34, 8, 46, 290, keep.c_str(), 5),
        DialogDef(kPwlCtlRadio, 48, 8, 60, 290, send.c_str(), 6),
        DialogDef(kPwlCtlRadio, 62, 8, 74, 290, discard.c_str(), 7, kPwlCtlRadioGroupEnd),
        DialogDef(kPwlCtlPushButton, 82, 100, 96, 160, "OK", 1, kPwlCtlDefault),
        DialogDef(kPwlCtlPushButton, 82, 166, 96, 226, cancel.c_str(), 2),
        DialogDef(kPwlCtlPushButton, 82, 232, 96, 290, "Help", 4),
        PwlControlDef{},
    };
    // Without a way back the dialog has no Cancel, and closing it keeps the edits.
    const PwlControlDef withoutCancel[] = {
        withCancel[0], withCancel[1], withCancel[2], withCancel[3],
        withCancel[4], withCancel[5], withCancel[7], PwlControlDef{},
    };
    // The number also goes into the run record, so Help opens the topic of the variant that is on
    // screen.
    run.dialog = allowCancel ? 7170 : 7180;
    RunNumberedDialog(run.dialog, allowCancel ? withCancel : withoutCancel, kDlgEventMask,
                      SrvSaveChoiceHandler, reinterpret_cast<PwlAttrValue>(&run));
    // The window can still be closed when it has no Cancel button. Code 4 is then turned into 2,
    // so a caller that forbids cancelling does not receive it.
    if (!allowCancel && run.choice == 4) return 2;
    return run.choice;
}

// Passes 2, so the chooser holds the user to a plain identifier of at most 31 characters.
Flag16 DbmsChooseNewServerTable(MessageId title, const char* proposed, OpenServerTableRec* chosen) {
    return DbmsChooseServerTableRun(0, 2, title, proposed, chosen);
}

Flag16 DbmsOpenServerTableFile(const OpenServerTableRec& choice, const std::string& path, bool toolkit,
                               bool cache) {
    SrvWorkSetTable(choice.connection, choice.databaseText, choice.owner, choice.table);
    // A fresh record is used and not the session's, so the route and cache passed in do not become
    // the next starting values of the open dialog.
    DbmsOpenRecord rec;
    rec.path = path;
    rec.toolkit = toolkit;
    rec.cache = cache;
    // The query is built for the whole table just set, and the table is opened without a map or
    // browser window.
    const Flag16 ok = SrvBuildQuery() ? SrvOpenQuery(rec, false) : 0;
    SrvOpenDialogReset();
    return ok;
}

namespace {

constexpr int kDbmsPickConnectionDialog = 7245;

struct DbmsPickRun {
    std::vector<SrvDataSource> sources;
    SrvConnection* chosen = nullptr;
};

// OK is enabled only when there is a connection to pick, and this is checked again each time the
// list is filled.
void DbmsPickFill(PwlWindow* w, DbmsPickRun* r, int select) {
    SrvFillConnectionList(w, &r->sources, select);
    DlgEnableControl(w, 1, !r->sources.empty());
}

std::int32_t SrvPickConnectionHandler(PwlWindow* w, PwlEvent* e) {
    auto* r = reinterpret_cast<DbmsPickRun*>(pwl_win_get_data(w));
    if (!r) return 1;
    if (e->kind == kPwlEvCreate) {
        pwl_win_set_title(w, LoadResString(kStrSrvPickConnTitle));
        // The list opens on its first connection, unlike the disconnect dialog, which opens on the
        // last.
        DbmsPickFill(w, r, 0);
        return 1;
    }
    if (e->kind == kPwlEvClose) {
        pwl_win_destroy(w);
        return 1;
    }
    if (e->kind != kPwlEvControl) return 1;
    if (e->control.id == 1) {
        const int at = DbmsListSelected(w, 8);
        if (at < 0 || at >= static_cast<int>(r->sources.size())) return 1;
        r->chosen = r->sources[static_cast<std::size_t>(at)].connection;
        pwl_win_destroy(w);
    } else if (e->control.id == 2) {
        pwl_win_destroy(w);
    } else if (e->control.id == 9) {
        // After a successful connect the list is read again and its last row is selected. A
        // cancelled connect leaves the list and the selection alone.
        if (CmdServerConnect125()) DbmsPickFill(w, r, -1);
    }
    return 1;
}

}  // namespace

SrvConnection* SrvPickConnectionDialog() {
    DbmsPickRun run;
    const std::string label = LoadResString(kStrSrvPickConnSources), connect = LoadResString(kStrDbmsConnect),
                      cancel = LoadResString(kStrCancel);
    const PwlControlDef defs[] = {
        DialogDef(kPwlTypeModal, 50, 50, 150, 280, "", 0),
        DialogDef(kPwlCtlText, 8, 8, 18, 220, label.c_str(), 7),
        DialogDef(kPwlCtlListBox, 20, 8, 80, 220, nullptr, 8),
        DialogDef(kPwlCtlPushButton, 86, 8, 100, 84, connect.c_str(), 9),
        DialogDef(kPwlCtlPushButton, 86, 90, 100, 150, "OK", 1, kPwlCtlDefault),
        DialogDef(kPwlCtlPushButton, 86, 156, 100, 216, cancel.c_str(), 2),
        PwlControlDef{},
    };
    RunNumberedDialog(kDbmsPickConnectionDialog, defs, kDlgEventMask, SrvPickConnectionHandler,
                      reinterpret_cast<PwlAttrValue>(&run));
    // Null unless OK was pressed on a valid row; the connection itself still belongs to the
    // session.
    return run.chosen;
}

// Lets other code learn which alias the open route will give a file, by the same rule as
// SrvOpenQuery.
std::string DbmsAliasOfTablePath(const std::string& path) {
    return DbmsAliasOfPath(path);
}
