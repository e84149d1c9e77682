#pragma once
// Access databases (.mdb) as tables (driver type 8). The database engine is
// the platform's: its reader reads Jet 3 and Jet 4 files, its writer
// (platform/mdb/jetwrite.h) makes databases and tables and changes records,
// each change a transaction that replaces the database file whole. The
// engine's failures are reported as message 1342 with its reasons.
//
// Rows are numbered 1, 2, 3 ...; a row-key file (.aid, named after the
// table's definition) maps row N to the key of its record: the value of the
// table's auto-increment field, or, for a table without one, the place of the
// record in the file. Records added since the file was last seen become new
// last rows; a record that went reads as a deleted row. Row numbers never shift.
#include <cstdint>
#include <string>
#include <vector>

#include "core/types.h"

struct BaseFileRec;
struct ColumnDesc;
struct JetField;
struct MdbDatabase;

// ---- engine and databases -----------------------------------------------------

// Uses of the engine: every operation that works on a database takes one
// and gives it back at its end.
void AccessEngineTake();
void AccessEngineRelease();
int AccessEngineUses();

// Reports the engine's pending errors: 1342 with their descriptions joined
// (below 2,048 characters), 1343 when the engine gave none.
void AccessReportErrors();

// Opens a database, refusing a wrong password (3031); a missing file is
// created in the version given unless it is -1. Gives the engine's result
// code (0 success).
int AccessOpenDatabaseFile(int version, int promptPassword, int readOnly, const char* path,
                           const char* password, MdbDatabase** database);
int AccessCreateDatabase(const char* path, int version, MdbDatabase** database);
void AccessCloseDatabase(MdbDatabase** database);

// The version code of a database (AccessVersionCode) and whether the password
// was accepted; 0 after a report.
Flag16 AccessDatabaseVersion(const char* path, const char* password, int* version, int* passwordAccepted);
// The user tables of a database into a key list (sorted by name) and their count;
// a database without tables fails.
Flag16 AccessListTables(const char* path, const char* password, MemHandle* list, int* count);

// Transactions around the table commit: the writes to the table between
// them reach the database file together at the commit, or not at all.
Flag16 AccessBeginTrans(BaseFileRec* file);
Flag16 AccessCommitTrans(BaseFileRec* file);
Flag16 AccessRollback(BaseFileRec* file);

struct OleDateParts {
    int year, month, day, hour, minute, second;
    int weekday;  // 1 Sunday .. 7 Saturday
    int yearDay;  // 1 .. 366
};
// Days since 30 December 1899 with the time as a fraction of the day.
Flag16 OleDateFromParts(int day, int year, int month, int hour, int minute, int second, double* date);
Flag16 OleDateToParts(double date, OleDateParts* parts);

// 1.0 -> 1, 1.1 -> 2, 2.0 -> 3, 3.0 and 3.5 -> 4, 4.0 -> 5, otherwise 0.
int AccessVersionCode(double number);
// "Microsoft Access 2000" and the rest; "Unknown" for other codes.
const char* AccessVersionName(int code);
// The modification time of the database file (0 when it cannot be read).
std::int64_t AccessFileTime(const char* path);

// ---- the table driver -----------------------------------------------------------

// The field of a new table for a column; a decimal column other than
// decimal(20, 4) is made float. 0 for a column type no field holds.
Flag16 AccessFieldFromColumn(ColumnDesc* column, JetField* field);
Flag16 AccessCreateTable(BaseFileRec* file, ColumnDesc* columns);
Flag16 AccessOpenStructure(BaseFileRec* file, ColumnDesc* columns);
Flag16 AccessReadStructure(BaseFileRec* file, const char* path, ColumnDesc** columns);
Flag16 AccessFreeStructure(BaseFileRec* file);
Flag16 AccessRenameTable(BaseFileRec* file, const char* newName);
// Renames the table in its database and its row-key file with it.
Flag16 AccessRenameTableFiles(BaseFileRec* file, const char* newName, const char* newRowKeyPath);
Flag16 AccessDropTable(BaseFileRec* file);

Flag16 AccessOpenFile(BaseFileRec* file, int access, std::uint32_t* changed);
Flag16 AccessCloseFile(BaseFileRec* file);
// Whether the table's fields (as last read) still fit the definition's columns.
Flag16 AccessStructureFits(BaseFileRec* file, const ColumnDesc* columns);
// Reads row `row` into the columns' cells; 0 without a report for a row whose
// record is gone (deleted set) or whose key is 0.
Flag16 AccessReadRow(BaseFileRec* file, std::int32_t row, ColumnDesc* columns, int* deleted);
Flag16 AccessAppendRow(BaseFileRec* file, std::int32_t* row, ColumnDesc* columns);
Flag16 AccessWriteRow(BaseFileRec* file, std::int32_t row, ColumnDesc* columns);
Flag16 AccessDeleteRow(BaseFileRec* file, std::int32_t row);

// The row-key file's entry of a row (0 after a failure), for tests and checks.
std::int32_t AccessRowKey(BaseFileRec* file, std::int32_t row);
