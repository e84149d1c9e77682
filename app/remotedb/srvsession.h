#pragma once
// The root of server access and its connections: opening a connection by
// driver name and connect string (with the set-up that runs after every
// connect), closing, finding and numbering connections, the connect-string
// routines (login items, secrets removed), the names of the server kinds
// and the lists the database dialogs show.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/types.h"
#include "platform/srv/srvabi.h"

struct SrvCatalogEntry;

struct ServerSession {
    std::int32_t unused;
    SrvConnection* firstConnection;
    SrvConnection* lastConnection;
    SrvStatement* firstStatement;
    SrvStatement* lastStatement;
};

// The login items of a refused connect, asked for again.
struct SrvLoginRecord {
    std::int16_t result;  // 1 confirmed
    char server[32];
    char user[128];
    char password[128];
    char connect[1026];
};

ServerSession* GetServerSession();
// Made by the driver loader; the second destroys an empty one.
Flag16 SrvSessionCreate();
void SrvSessionDestroy();

Flag16 SrvCheckConnection(ServerSession* session, SrvConnection* connection);
SrvConnection* SrvConnectionById(ServerSession* session, std::int32_t number);
std::int32_t SrvNextConnectionNumber(ServerSession* session);
// Operation 1 starts a walk (loading the drivers when there is no session), 2
// gives the next connection (0 at the end), 3 ends it.
struct SrvWalkCursor {
    SrvConnection* next;
};
Flag16 SrvConnectionWalk(int operation, SrvWalkCursor* cursor, SrvConnection** out);

// The caller's buffer holds 1025 bytes; a login dialog writes the rebuilt string into it.
SrvConnection* SrvOpenConnection(const char* driverName, char* connectString);
SrvConnection* SrvConnectNoScroll(const char* driverName, const char* connectString, int forceNew);
SrvConnection* SrvFindConnection(const char* connectString, const char* driverName);
Flag16 SrvCloseConnection(SrvConnection* connection, int checkBusy);
Flag16 SrvDisconnectAll(SrvConnection* connection, int checkBusy);
void SrvFreeSession(ServerSession* session);

void ConnectStringParseLogin(SrvLoginRecord* login, const char* connectString);
// In place: the items PWD, UPWD, DLG and SCROLL removed.
void ConnectStringStripSecrets(char* text);
std::string ConnectStringStripped(const char* text);
std::string SrvConnStringForSave(const SrvConnection* connection);

// Attributes 1 to 5 of the language's connection information.
Flag16 SrvConnDriverName(const SrvConnection* connection, char* buffer, std::size_t size);
Flag16 SrvConnDbmsName(const SrvConnection* connection, char* buffer, std::size_t size);
Flag16 SrvConnAttrText3(const SrvConnection* connection, char* buffer, std::size_t size);
Flag16 SrvConnAttrText4(const SrvConnection* connection, char* buffer, std::size_t size);
Flag16 SrvConnQuoteChar(const SrvConnection* connection, char* buffer, std::size_t size);
std::string SrvConnLabel(const SrvConnection* connection);

// Server kinds.
Flag16 SrvIsSpatialServer(const SrvConnection* connection);
Flag16 SrvKnownServerKind(const SrvConnection* connection);
std::int16_t SrvServerKindCode(const SrvConnection* connection);
const char* SrvStyleColumnName(const SrvConnection* connection);
const char* SrvGeometryColumnName(const SrvConnection* connection);
const char* SrvKeyColumnName(const SrvConnection* connection);
bool SrvKindIs(const SrvConnection* connection, const char* kind);
bool SrvKindIsNoCase(const SrvConnection* connection, const char* kind);
bool SrvKindStartsWith(const SrvConnection* connection, const char* prefix);

// "MinNumberRows", read after every connect.
std::int32_t SrvMinNumberRows();
Flag16 SrvRtreeDisabled();
Flag16 SrvRtreeUsable(const SrvCatalogEntry* entry);

// Lists of the database dialogs.
int SrvAnyConnection();
Flag16 SrvListConnections(std::vector<SrvConnection*>* out);
struct SrvOwnerEntry {
    std::string name;
    bool isUser = false;
};
Flag16 SrvListOwnerEntries(SrvConnection* connection, std::vector<SrvOwnerEntry>* out);
// flags bit 0: every table; bit 1: only tables of the map catalogue (else only tables without a row).
Flag16 SrvListTableNames(SrvConnection* connection, const char* owner, std::int16_t tableKind, int flags,
                         std::vector<std::string>* out);
// 1 "ODBC", 2 "Oracle Spatial" by the driver's name; 0 otherwise.
int SrvDriverKind(std::size_t size, char* outName, const char* driverName);
void SrvDriverNameForKind(int kind, std::size_t size, char* out);
