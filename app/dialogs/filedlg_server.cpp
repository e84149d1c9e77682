// Server tables in the file dialogs: the connections in the type list, the
// owner and table lists of the chosen connection, and the check of the table
// name on OK.
#include "dialogs/filedlg_server.h"

#include <cstring>

#include "core/boxes.h"
#include "core/messages.h"
#include "core/path.h"
#include "core/strings.h"
#include "res/msgids.h"

namespace {

// Keeps the state of the file dialog's server controls. Each data source becomes an entry at the
// end of the type list; choosing one loads its connection, which fills the owner list, and the
// owner in turn fills the table list. FileDlgServerBegin must run first, because it sets
// firstServerEntry, from which an entry's connection is counted. The chosen connection, owner and
// table travel in the record that SrvOpenTableRecord returns, shared by these routines.
// FileDlgServerEnd closes the round and depends on whether ServerTableChoose accepted a name.
void Copy(char* dst, const std::string& src, std::size_t size) {
    StrCopyBounded(dst, src.c_str(), size);
}

SrvConnection* EntryConnection(const FileDlgServerState* state, int entry) {
    // With six file types before the servers, entry 8 is connection 2. A file type gives a
    // negative index and so null.
    int i = entry - state->firstServerEntry;
    if (state->firstServerEntry < 0 || i < 0 || i >= static_cast<int>(state->connections.size()))
        return nullptr;
    return state->connections[static_cast<std::size_t>(i)].connection;
}

bool IsServerEntry(const FileDlgServerState* state, int entry) {
    return state->enabled && state->firstServerEntry >= 0 && entry >= state->firstServerEntry &&
           entry - state->firstServerEntry < static_cast<int>(state->connections.size());
}

// The listing value of the table-listing settings, kept for the whole run.
std::int32_t gListing = 0;

void Warn(MessageId id, const char* name) {
    std::string text = MessageFill(LoadResString(id), {name});
    ShowWarningBox(text.c_str());
}

}  // namespace

std::string ServerCompactText(const char* text, int width) {
    std::string t = text ? text : "";
    // Below 4 there is no room for the dots and a character, so the text is returned whole, longer
    // than the width.
    if (width < 4 || static_cast<int>(t.size()) <= width) return t;
    // Keep the last element whole where it fits, as a shortened path does.
    std::size_t slash = t.find_last_of("/\\");
    std::string tail = slash == std::string::npos ? std::string() : t.substr(slash);
    std::size_t room = static_cast<std::size_t>(width) - 3;
    // The last element alone fills the room, so only the end of the text is kept behind the dots.
    if (tail.size() >= room) return "..." + t.substr(t.size() - room);
    // With width 12, "C:/data/maps/x.db" has room for 9 characters; the tail "/x.db" takes 5 and
    // the front 4, which gives "C:/d.../x.db". A text without a slash has no tail and ends in the
    // dots.
    return t.substr(0, room - tail.size()) + "..." + tail;
}

Flag16 ServerControlsCreate(FileDlgServerState* state) {
    ServerDlgControls& c = state->controls;
    if (!c.present) return 0;
    c.serverShown = false;
    c.databaseShown = false;
    c.ownerEnabled = !state->save;
    c.connectTip = LoadResString(kStrServerConnectTip);
    // FileDlgServerBegin calls this before the server entries join the list, so the size tested is
    // that of the entries already there.
    if (c.typeList.size() > 7) c.typeDropCount += 3;
    return 1;
}

void FileDlgServerBegin(FileDlgServerState* state, std::int32_t flags, int save, FileKind kind,
                        ServerCallerRec* caller) {
    state->save = save != 0;
    state->kind = kind;
    state->caller = caller;
    state->tableChosen = false;
    state->serverMode = false;
    state->lastLoaded = -1;
    // Starts from the value the last refresh left, even one made in an earlier dialog.
    state->listing = gListing;
    // Done before the early returns, because FileDlgServerEnd passes state->saved on even when the
    // server entries are off.
    SrvConnectionRestore(&state->saved);
    if (!(flags & (kFileDlgServerEntries | kFileDlgServersOnly))) {
        state->enabled = false;
        return;
    }
    state->enabled = ServerControlsCreate(state) != 0;
    if (!state->enabled) return;
    state->onlyServers = (flags & kFileDlgServersOnly) != 0;
    if (state->onlyServers) {
        state->controls.typeList.clear();
        state->controls.typeSel = -1;
    }
    // Taken after the list may have been cleared, so with servers only the first connection is
    // entry 0.
    state->firstServerEntry = static_cast<int>(state->controls.typeList.size());
    if (kind == kFileKindServerTable) {
        // A copy, since loading an entry writes the record's label anew.
        std::string label = SrvOpenTableRecord()->label;
        ServerListConnections(state, kServerSelectMatching, label.c_str());
        // A list the caller brought along takes the place of the service in ServerListTables
        // during the call above. Clearing it afterwards makes later listings ask the service, and
        // ServerTableChoose then appends to an empty list.
        if (caller && caller->tables) caller->tables->clear();
        state->controls.tableNameFocused = true;
    } else {
        ServerListConnections(state, kServerSelectNone, nullptr);
    }
    // Cleared only now, because the listing above uses the name to select the current table.
    SrvOpenTableRecord()->table[0] = '\0';
}

void ServerListConnections(FileDlgServerState* state, int mode, const char* currentLabel) {
    ServerDlgControls& c = state->controls;
    state->connections.clear();
    if (!state->services.listDataSources || !state->services.listDataSources(&state->connections))
        state->connections.clear();
    if (state->firstServerEntry < 0) state->firstServerEntry = static_cast<int>(c.typeList.size());
    // Drops the server entries of an earlier call, so that listing again does not add them twice.
    if (static_cast<int>(c.typeList.size()) > state->firstServerEntry)
        c.typeList.resize(static_cast<std::size_t>(state->firstServerEntry));
    if (c.typeSel >= static_cast<int>(c.typeList.size())) c.typeSel = -1;
    // The entry loaded before may now name another connection.
    state->lastLoaded = -1;
    int matching = -1;
    for (const SrvDataSource& source : state->connections) {
        // The first of several equal labels is taken.
        if (mode == kServerSelectMatching && matching < 0 && currentLabel && source.label == currentLabel)
            matching = static_cast<int>(c.typeList.size());
        c.typeList.push_back(source.label);
    }
    int select = -1;
    switch (mode) {
        case kServerSelectFirst:
            if (!state->connections.empty()) select = state->firstServerEntry;
            break;
        case kServerSelectLast:
            // Without any connection this is the last file type, or -1 for an empty list.
            select = static_cast<int>(c.typeList.size()) - 1;
            break;
        case kServerSelectMatching:
            if (matching >= 0) {
                select = matching;
            } else {
                // The table belonged to a connection that is no longer listed, so its name is
                // dropped and the first entry of the list is selected.
                SrvOpenTableRecord()->table[0] = '\0';
                select = c.typeList.empty() ? -1 : 0;
            }
            break;
        default:
            // The mode without a selection leaves typeSel alone and loads nothing.
            return;
    }
    if (select < 0) return;
    c.typeSel = select;
    FileDlgServerTypeChange(state, select);
}

void ServerModeSwitch(FileDlgServerState* state, bool on) {
    ServerDlgControls& c = state->controls;
    c.serverShown = on;
    c.fileShown = !on;
    c.placesEnabled = !on;
    // Only hiding is done here; ServerShowDatabaseText shows the text again when an entry has one.
    if (!on) c.databaseShown = false;
}

Flag16 FileDlgServerTypeChange(FileDlgServerState* state, int entry) {
    ServerDlgControls& c = state->controls;
    if (!IsServerEntry(state, entry)) {
        if (state->serverMode) {
            ServerModeSwitch(state, false);
            state->serverMode = false;
            // Leaving server mode carries the table name over as the file name. This happens once
            // per switch, since serverMode is already off for the next file type chosen.
            c.fileName = c.tableName;
        }
        return 0;
    }
    // Set before the entry is loaded, because ServerOwnerChange finds the connection through
    // typeSel.
    c.typeSel = entry;
    if (!state->serverMode) {
        ServerModeSwitch(state, true);
        state->serverMode = true;
        // When saving, the file name is proposed as the table name without folder and extension:
        // "/a/roads.tab" becomes "roads".
        if (state->save) {
            char bare[kPathSize];
            std::string name = c.fileName;
            std::size_t slash = name.rfind('/');
            if (slash != std::string::npos) name = name.substr(slash + 1);
            c.tableName = PathDropExtension(name.c_str(), bare);
        }
    }
    // Choosing the same entry again does not query the server a second time. ServerListConnections
    // resets lastLoaded, which forces a load after the list has changed.
    if (entry != state->lastLoaded) {
        ServerLoadEntry(state, entry);
        state->lastLoaded = entry;
    }
    return 1;
}

void ServerShowDatabaseText(FileDlgServerState* state, const char* text) {
    ServerDlgControls& c = state->controls;
    if (text && *text) {
        c.databaseText = ServerCompactText(text, kServerDatabaseWidth);
        c.databaseShown = true;
    } else {
        c.databaseText.clear();
        c.databaseShown = false;
    }
}

void ServerLoadEntry(FileDlgServerState* state, int entry) {
    int i = entry - state->firstServerEntry;
    if (!IsServerEntry(state, entry)) return;
    const SrvDataSource& source = state->connections[static_cast<std::size_t>(i)];
    OpenServerTableRec* record = SrvOpenTableRecord();
    record->connection = source.connection;
    Copy(record->label, source.label, sizeof record->label);
    Copy(record->connectText, source.connectText, sizeof record->connectText);
    Copy(record->databaseText, source.databaseText, sizeof record->databaseText);
    Copy(record->driverName, source.driverName, sizeof record->driverName);
    std::string database = record->databaseText;
    ServerShowDatabaseText(state, database.c_str());
    ServerListOwners(state, source.connection);
    // With owners, ServerListOwners has already listed the tables through ServerOwnerChange.
    // Without any, they are asked for here with an empty owner.
    if (state->owners.empty()) {
        std::string table = record->table;
        ServerListTables(state, source.connection, "", table.c_str());
    }
    state->kind = kFileKindServerTable;
}

void ServerListOwners(FileDlgServerState* state, SrvConnection* connection) {
    ServerDlgControls& c = state->controls;
    state->owners.clear();
    // When the service reports failure, whatever it had put into the list is thrown away.
    if (!state->services.listOwners || !state->services.listOwners(connection, &state->owners))
        state->owners.clear();
    c.ownerCombo.clear();
    c.ownerSel = -1;
    if (state->owners.empty()) {
        c.ownerEnabled = false;
        SrvOpenTableRecord()->owner[0] = '\0';
        return;
    }
    int select = -1;
    for (std::size_t i = 0; i < state->owners.size(); ++i) {
        c.ownerCombo.push_back(state->owners[i].name);
        // The first owner marked as default wins; with none marked, the first in the list is
        // selected.
        if (state->owners[i].isDefault && select < 0) select = static_cast<int>(i);
    }
    if (select < 0) select = 0;
    c.ownerSel = select;
    // Needs ownerSel and the filled combo, as it takes the owner's name from them.
    ServerOwnerChange(state);
    c.ownerEnabled = !state->save;
}

void ServerOwnerChange(FileDlgServerState* state) {
    ServerDlgControls& c = state->controls;
    OpenServerTableRec* record = SrvOpenTableRecord();
    if (c.ownerSel >= 0 && c.ownerSel < static_cast<int>(c.ownerCombo.size()))
        Copy(record->owner, c.ownerCombo[static_cast<std::size_t>(c.ownerSel)], sizeof record->owner);
    else
        record->owner[0] = '\0';
    // Local copies, so the listing does not read from the shared record while the service runs.
    std::string owner = record->owner;
    std::string table = record->table;
    ServerListTables(state, EntryConnection(state, c.typeSel), owner.c_str(), table.c_str());
}

void ServerListTables(FileDlgServerState* state, SrvConnection* connection, const char* owner,
                      const char* currentTable) {
    ServerDlgControls& c = state->controls;
    std::vector<std::string> names;
    // A list the caller supplies goes before the service, whatever connection or owner is asked
    // for.
    if (state->caller && state->caller->tables && !state->caller->tables->empty()) {
        names = *state->caller->tables;
    } else if (state->services.listTables) {
        std::int32_t option = state->caller ? state->caller->listOption : 0;
        if (!state->services.listTables(connection, owner ? owner : "", state->listing, option, &names))
            names.clear();
    }
    c.tableList = names;
    c.tableSel = -1;
    // Only opening looks for the current table, and the comparison is exact as to case. When
    // saving, the name in the field is left as it is.
    if (!state->save && currentTable && *currentTable) {
        for (std::size_t i = 0; i < c.tableList.size(); ++i)
            if (c.tableList[i] == currentTable) {
                c.tableSel = static_cast<int>(i);
                c.tableName = c.tableList[i];
                return;
            }
    }
    // Marks the first row without taking its name over; tableName changes only once a row is
    // selected.
    if (!c.tableList.empty()) c.tableSel = 0;
}

void ServerTableSelected(FileDlgServerState* state, int item) {
    ServerDlgControls& c = state->controls;
    if (item < 0 || item >= static_cast<int>(c.tableList.size())) return;
    c.tableSel = item;
    c.tableName = c.tableList[static_cast<std::size_t>(item)];
}

void ServerTableDoubleClick(FileDlgServerState* state) {
    // Only raises the flag; the name is not checked here.
    state->controls.okPosted = true;
}

void ServerConnectPressed(FileDlgServerState* state) {
    // The list is read again after a successful connect and its last entry is selected. A
    // cancelled or failed connect leaves list and selection as they were.
    if (state->services.connect && state->services.connect())
        ServerListConnections(state, kServerSelectLast, nullptr);
    state->controls.typeListFocused = true;
}

void ServerRefreshPressed(FileDlgServerState* state) {
    std::int32_t before = state->listing;
    // The tables are listed again only when the value really changed, and the new value is kept
    // for later dialogs.
    if (state->services.refresh && state->services.refresh(&state->listing) && state->listing != before) {
        gListing = state->listing;
        ServerOwnerChange(state);
    }
}

Flag16 ServerTableChoose(FileDlgServerState* state) {
    ServerDlgControls& c = state->controls;
    char name[kSrvNameSize];
    StrCopyBounded(name, c.tableName.c_str(), sizeof name);
    if (!name[0]) return 0;
    SrvConnection* connection = EntryConnection(state, c.typeSel);
    if (state->save) {
        // A missing service counts as a no, so saving is refused unless the connection's kind is
        // confirmed.
        if (!state->services.isKnownKind || !state->services.isKnownKind(connection)) {
            Warn(kMsgServerKindUnknown, nullptr);
            return 0;
        }
        if (state->caller && state->caller->checkHasSourceTable &&
            !(state->services.isSpatial && state->services.isSpatial(connection))) {
            Warn(kMsgServerNotSpatial, nullptr);
            return 0;
        }
    }
    std::vector<std::string>* out = state->caller ? state->caller->tables : nullptr;
    std::vector<std::string> shown = c.tableList;
    bool listed = false;
    for (const std::string& item : shown) {
        // The shown tables go to the caller during the search, each cut to kSrvNameSize - 1
        // characters. The loop therefore runs to the end even after the name is found.
        if (out) out->push_back(item.substr(0, kSrvNameSize - 1));
        if (StrEqualNoCase(item.c_str(), name)) listed = true;
    }
    MessageId refusal = 0;
    // Opening needs a name from the list, compared without regard to case. Saving refuses a listed
    // name and then asks the server too, since the list may not show every table.
    if (!state->save) {
        if (!listed) refusal = kMsgServerTableNotFound;
    } else if (listed) {
        refusal = kMsgServerTableListed;
    } else if (state->services.tableExists &&
               state->services.tableExists(connection, SrvOpenTableRecord()->owner, name)) {
        refusal = kMsgServerTableExists;
    }
    if (refusal) {
        Warn(refusal, name);
        // A refusal must leave no names behind, or ServerListTables would take them for a list
        // supplied by the caller.
        if (out) out->clear();
        return 0;
    }
    StrCopyBounded(SrvOpenTableRecord()->table, name, sizeof SrvOpenTableRecord()->table);
    // Set only after every check has passed; FileDlgServerEnd answers 2 on the strength of it.
    state->tableChosen = true;
    return 1;
}

int FileDlgServerEnd(FileDlgServerState* state) {
    state->connections.clear();
    state->owners.clear();
    if (state->enabled && state->tableChosen) {
        if (state->caller) SrvConnectionRestore(&state->caller->record);
        return 2;
    }
    // Without a chosen table, the connection state held since FileDlgServerBegin is handed back.
    SrvConnectionSave(state->saved);
    return 1;
}
