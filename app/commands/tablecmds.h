#pragma once
// The commands on whole open tables (close, save, revert, save a copy,
// delete, rename, append rows) and Query > Select. Each lets the user choose,
// builds one statement per table and runs it, so that it is recorded like a
// typed statement.
#include <string>

#include "core/path.h"
#include "core/types.h"

Flag16 CloseTableCommand();
Flag16 CloseAllCommand();
Flag16 SaveTableCommand();
Flag16 SaveCopyAsCommand();
// The save dialog's hook of Save Copy As: event 3 asks whether the dialog
// shows the projection button, event 2 is its press (the chooser on the
// record's system); `data` is the command's record.
Flag16 SaveAsDlgHook(int event, FileKind kind, const char* path, void* data);
Flag16 RevertTableCommand();
// File > Save Query: a query table's Select saved as a table of type QUERY.
Flag16 SaveQueryCommand();
Flag16 DeleteTableCommand();
Flag16 RenameTableCommand();
Flag16 AppendRowsCommand();
// Table > Import and Export: the file's kind chooses the format.
Flag16 ImportCommand();
Flag16 ExportCommand();
// One file of a kind into a new table; one table into a file of a kind.
Flag16 OpenFileByKind(const char* path, int kind);
Flag16 ExportByKind(const char* alias, const char* path, int kind);
// The commit statement of one table; its flag.
Flag16 TableCommitRun(const char* alias);

// Query > Select: the dialog, its statement and, when asked, a browser of
// the result.
Flag16 SelectCommand();
// The statement of the Select dialog; empty parts are left out.
std::string SelectStatementText(const std::string& table, const std::string& condition,
                                const std::string& order, const std::string& into);
// The statement text of a format whose "%s" places take the texts in order.
std::string StatementFilled(MessageId format, std::initializer_list<std::string> texts);
// The file a table is saved to by default, with the extension of `kind`
// (the selection's has a name of its own).
std::string TableDefaultPath(const std::string& alias, int kind);
// A path in double quotes, inner quotes doubled, as statements take it.
std::string QuotedPath(const std::string& path);
