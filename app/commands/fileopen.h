#pragma once
// The Open road of the File menu: the open-file dialog, the Open statement of
// each chosen table and the view a newly opened table is shown in, and the
// dialogs of Open Workspace and Run Program.
#include <cstdint>
#include <string>
#include <vector>

#include "core/types.h"

struct TableRec;

// The view a table is shown in after an Open: 0 none, 1 browser, 2 new map,
// 16 added to the most recent map window, 32 chosen by the table.
enum : std::int32_t {
    kViewNone = 0,
    kViewBrowser = 1,
    kViewNewMap = 2,
    kViewAddToMap = 16,
    kViewAutomatic = 32
};
std::int32_t OpenDlgGetFlags();
void OpenDlgSetFlags(std::int32_t view);

// Open (serverForm 0) with a file kind, -1 for the remembered one. 0 when
// cancelled or failed.
Flag16 FileOpenCommand(int serverForm, int kind);
// Opens one table file by the Open statement and shows it by the preferred
// view; the password may be null.
Flag16 OpenTableFromDialog(const char* password, const char* path);
Flag16 OpenTableFile(const char* path);
// Registers a dBASE, delimited text or worksheet file as a table beside it
// (or takes the definition an earlier registration left there); definition
// receives its path. 0 for another kind or a failed registration. A picture
// without a definition is registered (in the raster image window when it
// places nothing itself) and opens when that ends: definition comes back empty.
Flag16 RegisterForeignFileSimple(const char* path, int kind, std::string* definition);
// A foreign file chosen in the Open dialog registered by its kind: a
// shapefile with its options dialog, the others as above. *cancelled tells a
// cancel of the dialog apart from a failure.
Flag16 RegisterForeignFile(const char* path, int kind, std::string* definition, bool* cancelled);
// The automatic view of a table just opened (the language's
// OpenTableViewChoice answers with it); 0 when the most recent map window has
// no map record.
Flag16 FileOpenViewChoice(int* view, int mappable, TableRec* table);

// Open Workspace and Run Program: the dialog with `title`, then the run
// statement of each chosen file. lastPath (kPathSize) may be null.
Flag16 RunFilesCommand(MessageId title, int kind, int several, char* lastPath);
// One run statement per file; the folder of the first is remembered for kind.
Flag16 RunFilesByStatement(const std::vector<std::string>& files, int kind);
// The path of the workspace Open Workspace ran last.
char* LastWorkspaceBuffer();
// The file name an open table belongs to (the name itself for no table).
void TableFileNameOf(char* out, int size, const char* alias);

// Open Report...: a report file chosen in the open dialog is opened in the
// report designer through the Open Report statement.
Flag16 CmdOpenReportFile1803(std::int32_t command);

// The statement text of a format whose "%s" takes a quoted path or name.
std::string StatementWithQuoted(MessageId format, const char* text);
// The statement text of a format whose "%s" takes a table name as it stands.
std::string StatementWithName(MessageId format, const char* name);
