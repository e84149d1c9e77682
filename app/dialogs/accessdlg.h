#pragma once
// The Access dialogs: choosing the tables of a database to open, giving a
// database's password, and naming a new Access table (its database and, for
// a new database, its format).
#include <cstdint>

#include "core/types.h"

struct PwlWindow;

// What a new Access table is to be; a text that is empty leaves its handle unset.
struct AccessTableDesc {
    MemHandle databasePath;
    MemHandle tableName;
    MemHandle password;
    int version;
};

// The table chooser's record (owned by the caller).
struct AccessChooserData {
    const char* path;
    const char* password;
    MemHandle chosen;  // key list of the chosen table names
    int count;
    int failed;
};

constexpr int kAccessPasswordMax = 20;
constexpr int kAccessTableNameMax = 64;

// 1 unless the dialog failed; the chosen names and their number are in data.
Flag16 AccessTableDialog(const char* path, const char* password, AccessChooserData* data, int* chosen);
// 1 when a password was accepted (password: kAccessPasswordMax + 1 bytes).
Flag16 AccessPasswordDialog(const char* path, char* password, int* version);
// Makes sure an existing database can be opened, asking for its password
// when needed; a database file that does not exist succeeds with version 0.
Flag16 AccessFileCheck(const char* path, char* password, int* version);
// 1 when the dialog ran; accepted tells whether the user confirmed. path
// holds kPathSize bytes, tableName kAccessTableNameMax + 1, password kAccessPasswordMax + 1.
Flag16 AccessNewTableDialog(char* path, char* tableName, char* password, int* version, int* accepted);
// Gives the path the .mdb extension, runs the dialog and, when confirmed,
// fills the description.
Flag16 AccessNewTableCheck(const char* path, AccessTableDesc* description);
void AccessTableDescSet(AccessTableDesc* description, const char* path, const char* tableName,
                        const char* password, int version);
void AccessTableDescFree(AccessTableDesc* description);

// Fills a list with the database's tables; 0 when they cannot be listed.
Flag16 AccessFillTableList(const char* password, PwlWindow* list, const char* path);
// The format list for a new database (version 0), else the version's name.
void AccessShowVersion(PwlWindow* dialog, int version);
// A control's text becomes the file-name part of a path.
void CtlSetFileName(const char* path, PwlWindow* control);
