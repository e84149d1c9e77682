#pragma once
// Server tables in the file dialogs: when the caller allows it, the type list
// also offers the open server connections, and choosing one turns the dialog
// into a table chooser. The controls are held as a plain record the dialog
// mirrors, so the behaviour does not depend on the window layer.
#include <cstdint>
#include <string>
#include <vector>

#include "core/path.h"
#include "core/types.h"
#include "remotedb/srvconn.h"

constexpr FileKind kFileKindServerTable = 75;
constexpr std::int32_t kFileDlgServerEntries = 0x400000;
constexpr std::int32_t kFileDlgServersOnly = 0x800000;
// Width of the database text, in characters, before it is shortened.
constexpr int kServerDatabaseWidth = 48;

// What the caller of a dialog passes and gets back.
struct ServerCallerRec {
    std::int32_t listOption = 0;                 // passed on to the table listing
    std::vector<std::string>* tables = nullptr;  // receives the names shown; when not empty, they are shown
    OpenServerTableRec record{};
    bool checkHasSourceTable = false;  // save: the table being saved has a base table
};

// The controls of the dialog that server mode uses.
struct ServerDlgControls {
    bool present = true;  // the dialog template has the server items
    std::vector<std::string> typeList;
    int typeSel = -1;
    int typeDropCount = 7;
    std::vector<std::string> tableList;
    int tableSel = -1;
    std::vector<std::string> ownerCombo;
    int ownerSel = -1;
    bool ownerEnabled = false;
    std::string databaseText;
    bool databaseShown = false;
    std::string tableName;
    std::string fileName;
    bool serverShown = false;  // table list, owner, refresh, table name field
    bool fileShown = true;     // look-in, shell view, radio buttons, file name field
    bool placesEnabled = true;
    bool tableNameFocused = false;
    bool typeListFocused = false;
    bool okPosted = false;
    std::string connectTip;  // the connect button's tooltip
};

// The services the dialog asks; the server layer's by default.
struct ServerDlgServices {
    Flag16 (*listDataSources)(std::vector<SrvDataSource>*) = SrvListDataSources;
    Flag16 (*listOwners)(SrvConnection*, std::vector<SrvOwner>*) = SrvListOwners;
    Flag16 (*listTables)(SrvConnection*, const char*, std::int32_t, std::int32_t,
                         std::vector<std::string>*) = SrvListTables;
    Flag16 (*isKnownKind)(SrvConnection*) = SrvConnIsKnownKind;
    Flag16 (*isSpatial)(SrvConnection*) = SrvConnIsSpatial;
    Flag16 (*tableExists)(SrvConnection*, const char*, const char*) = SrvTableExistsQuiet;
    // The connect command and the table-listing settings dialog, set by the
    // dialogs' owner: 1 when a connection was opened or the listing changed.
    Flag16 (*connect)() = nullptr;
    Flag16 (*refresh)(std::int32_t*) = nullptr;
};

struct FileDlgServerState {
    bool save = false;
    bool enabled = false;
    bool onlyServers = false;
    bool serverMode = false;
    int firstServerEntry = -1;
    int lastLoaded = -1;
    FileKind kind = 0;
    std::int32_t listing = 0;  // passed to the table listing; edited by the refresh button
    std::vector<SrvDataSource> connections;
    std::vector<SrvOwner> owners;
    ServerCallerRec* caller = nullptr;
    OpenServerTableRec saved{};
    bool tableChosen = false;
    ServerDlgControls controls;
    ServerDlgServices services;
};

// Mode of ServerListConnections.
enum ServerListMode : int { kServerSelectNone, kServerSelectFirst, kServerSelectLast, kServerSelectMatching };

// First show of a dialog offering server entries (flags 0x400000 or 0x800000).
void FileDlgServerBegin(FileDlgServerState* state, std::int32_t flags, int save, FileKind kind,
                        ServerCallerRec* caller);
Flag16 ServerControlsCreate(FileDlgServerState* state);
void ServerModeSwitch(FileDlgServerState* state, bool on);
void ServerListConnections(FileDlgServerState* state, int mode, const char* currentLabel);
void ServerLoadEntry(FileDlgServerState* state, int entry);
void ServerListOwners(FileDlgServerState* state, SrvConnection* connection);
void ServerOwnerChange(FileDlgServerState* state);
void ServerListTables(FileDlgServerState* state, SrvConnection* connection, const char* owner,
                      const char* currentTable);
void ServerShowDatabaseText(FileDlgServerState* state, const char* text);
// A type list selection; 1 when it was a server entry (the dialog keeps its filter).
Flag16 FileDlgServerTypeChange(FileDlgServerState* state, int entry);
void ServerTableSelected(FileDlgServerState* state, int item);
void ServerTableDoubleClick(FileDlgServerState* state);
void ServerConnectPressed(FileDlgServerState* state);
void ServerRefreshPressed(FileDlgServerState* state);
// OK in server mode: 1 accepts the table (the dialog closes), 0 keeps the dialog open.
Flag16 ServerTableChoose(FileDlgServerState* state);
// End of the run: 2 with the record copied to the caller when a table was
// chosen, else the record restored and 1.
int FileDlgServerEnd(FileDlgServerState* state);
// A path shortened to `width` characters with "..." in its middle.
std::string ServerCompactText(const char* text, int width);
