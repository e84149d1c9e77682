#pragma once
// The one server table the database dialogs work on: its connection and
// names, its columns as the server describes them, the columns and
// conditions the user picked, and the query text built from them.
#include <cstdint>
#include <string>
#include <vector>

#include "core/types.h"

struct SrvConnection;
struct ServerTableLink;

struct SrvColumnEntry {
    std::int16_t chosen = 0;
    std::string name;  // at most 128 characters
    std::uint8_t type = 0;
    std::int16_t specialKind = 0;
};

struct SrvWhereRow {
    std::int16_t active = 0;
    std::int32_t firstControl = 0;
    std::string connector, column, op, value;
};

struct SrvWorkState {
    SrvConnection* connection = nullptr;  // not owned
    std::string connectText, driverName, qualifier, owner, table;
    ServerTableLink* link = nullptr;  // owned
    std::vector<SrvColumnEntry> columns;
    std::vector<std::int32_t> chosen;
    bool loaded = false;  // loadedName holds the names of `columns`
    std::string loadedQualifier, loadedOwner, loadedTable;
    SrvWhereRow rows[4];
    bool haveQuery = false;
    std::string query;
    std::string lastSql;  // at most 4,095 characters
};

SrvWorkState* SrvWork();
void SrvWorkSetConnection(SrvConnection* connection);
// The chosen table; the lists, rows and query are cleared when it changes.
void SrvWorkSetTable(SrvConnection* connection, const char* qualifier, const char* owner, const char* table);
void SrvWorkFreeLists();
void SrvOpenDialogReset();
void SrvWhereRowsReset();
Flag16 SrvLoadColumns(int force);
void SrvChooseNone();
void SrvSetChosen(int flag, int index);
void SrvChooseByName(const char* name, int flag);
void SrvChooseAll(int flag);
std::uint8_t SrvColumnTypeByName(const char* name);
struct SrvColumnCounts {
    int numeric = 0, floats = 0, character = 0;
};
SrvColumnCounts SrvColumnClassCounts();
void SrvQuerySet(const char* text);
void SrvQueryFree();
Flag16 SrvBuildQuery();
// The qualified name of the chosen table by the connection's naming rules.
std::string SrvWorkTableText();
