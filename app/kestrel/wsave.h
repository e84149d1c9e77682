#pragma once
// The workspace writer: the statements that reopen a session's tables and
// rebuild its windows, and the object literals of objects that live only in
// a window.
#include <cstdint>
#include <string>

#include "core/types.h"

struct MapObject;
struct CoordSysRec;
struct PenStyle;
struct TableRec;

// The required-version mark of the workspace being written.
void WsResetVersion();
void WsRequireVersion(int version);
void WsRequireStyleVersion(const PenStyle& pen);
int WsVersionMark();
// The header text of a mark (the same length for every mark).
const char* WsHeaderText(int mark);

// One object literal: the text that Create and the object statements read
// back. Coordinates are in `csys`; the parenthesised form puts each point in
// parentheses and breaks long texts over lines.
Flag16 WsObjectLiteral(std::string* out, const MapObject* object, const CoordSysRec* csys, int parenthesised,
                       const char* variableName);

// Table statements: the statements of every marked writable table, in the
// order of the user table list, each table unmarked once written.
Flag16 WsTableWritable(const TableRec* table);
void WsMarkTable(TableRec* table);
void WsClearMarks(int value);
Flag16 WsTableStatement(std::string* out, TableRec* table, FileHandle workspace, int absolutePaths);
Flag16 WsWriteTables(std::string* out, FileHandle workspace, int absolutePaths);

// What the window subsystems add to a workspace: every window's statements.
// An empty hook writes no windows.
struct WorkspaceWindowHooks {
    Flag16 (*writeWindows)(std::string* out);
};
void WorkspaceSetWindowHooks(const WorkspaceWindowHooks* hooks);

// Writes the session as a workspace at `path`, beside the old file and renamed
// over it. A null path asks for one (the frame's save dialog); 0 when cancelled.
Flag16 SaveWorkspace(const char* path);
// Closes every open table by statement: tables that depend on others first.
Flag16 CloseAllTables();
