#pragma once
// The workspace writer: the statements that reopen a session's tables and
// rebuild its windows, and the object literals of objects that live only in
// a window.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/types.h"

struct MapObject;
struct CoordSysRec;
struct PenStyle;
struct BrushStyle;
struct SymbolStyle;
struct FontStyle;
struct PwlWindow;
struct TableRec;
struct BaseTableRec;

// The one quoting of every text that goes into a workspace (paths, aliases,
// column names, titles, expressions' texts): a double-quoted string in which
// a quote, a backslash or a line break can never end the string early or
// start a new statement. At most maxChars characters of the text are taken.
std::string WsQuote(const std::string& text, std::size_t maxChars = 4096);
// A name in a name position: the bare name when it is a valid identifier,
// else the quoted text (the name positions read string expressions too).
std::string WsName(const char* name);
// A number as the workspace writes it: "%.10g" (and "%g" for the short form).
std::string WsNumber(double value, int shortForm = 0);

// The required-version mark of the workspace being written.
void WsResetVersion();
void WsRequireVersion(int version);
void WsRequireStyleVersion(const PenStyle& pen);
// Style clauses as a workspace writes them, without the blank some clause
// writers end with; pens raise the version mark as their width needs.
std::string WsPenClause(const PenStyle& pen);
std::string WsLineClause(const PenStyle& pen);
std::string WsBrushClause(const BrushStyle& brush);
std::string WsSymbolClause(const SymbolStyle& symbol);
std::string WsFontClause(const FontStyle& font);
int WsVersionMark();
// The header text of a mark (the same length for every mark).
const char* WsHeaderText(int mark);

// One object literal: the text that Create and the object statements read
// back. Coordinates are in `csys`; the parenthesised form puts each point in
// parentheses and breaks long texts over lines.
Flag16 WsWriteObject(std::string* out, const MapObject* object, const CoordSysRec* csys, int parenthesised,
                     const char* variableName);

// Table statements: the statements of every marked writable table, in the
// order of the user table list, each table unmarked once written. While the
// include-queries flag is set, query tables with a stored definition count as
// writable and are written as their Select statements.
void WsSetIncludeQueries(int on);
Flag16 WsIncludeQueries();
Flag16 WsTableWritable(const TableRec* table);
Flag16 WsTableMarked(const TableRec* table);
// The window writers note a map layer ("name (map title)") or a window they
// leave out because the workspace does not keep its table; a saved workspace
// tells the user of them once it is written.
enum : int { kWsLeftLayer = 0, kWsLeftWindow = 1 };
void WsNoteLeftOut(int what, const std::string& name);
void WsMarkTable(TableRec* table);
void WsClearMarks(int value);
// One table's statement: its Open Table (or, for a query, its Select) and
// the ReProject of a table whose columns differ from its base's.
Flag16 WsWriteTable(std::string* out, TableRec* table, FileHandle workspace, int absolutePaths);
Flag16 WsWriteReproject(TableRec* table, BaseTableRec* base, std::string* out);
// After all tables: the columns Add Column added to the tables written. A
// column that follows a table written as well is added the same way again;
// any other keeps its values.
Flag16 WsWriteDerivedColumns(std::string* out);
Flag16 WsWriteTables(std::string* out, FileHandle workspace, int absolutePaths);

// Window-text flags.
enum : int {
    kWsNoPosition = 1,   // omit a map window's position line
    kWsQueries = 2,      // include query tables
    kWsNoTables = 4,     // omit the table statements
    kWsForceHidden = 8,  // write a special tool window even when hidden
    kWsSingle = 16,      // single-window text
    kWsLimit32K = 32,    // blocks ending at or beyond 32,767 bytes are dropped
    kWsLimit64K = 64,    // the same at 65,535
};

// Size limits of blocks in a window text: a block that would end at or beyond
// the limit of the flags is cut back to where it began (1 kept, 0 dropped).
// `small` and `large` are the limits for flags 32 and 64.
Flag16 WsBlockFits(std::string* out, std::size_t blockStart, int flags, std::size_t small = 32767,
                   std::size_t large = 65535);

// The windows: the registry's windows (winkinds/registry.h) in the order a
// workspace rebuilds them, each written by its kind's writer (WinKindOps::
// workspace, winkinds/winkind.h); a kind without one is not rebuilt.
// One window's statements with the window-text flags; sizeState -1 writes
// it in its own size state; preserve as WsWindowWrite says. 1 for a window
// without a writer (nothing written).
Flag16 WsWriteWindow(PwlWindow* window, std::string* out, int sizeState, std::string* preserve, int flags);
// Every window of the session (two passes: layouts last), the maximised
// window's lines at the end.
Flag16 WsWriteAllWindows(std::string* out);
// Marks the tables a window needs in a workspace, by its kind's writer.
void WsMarkWindowTables(PwlWindow* window);
// Whether any window has written labels that allow partial segments.
Flag16 WsAnyPartialSegments();

// The statements of one window (clipboard, data transfer, WindowInfo): its
// tables (absolute paths) unless flag 4, then the window with flag 16 added.
// The text version is what the temporary file gets.
Flag16 WsWindowText(PwlWindow* window, int flags, std::string* out);
// A temporary file holding the window's statements, or 0 (the file deleted).
FileHandle WindowToWorkspaceText(PwlWindow* window, int flags);

// Writes the session as a workspace at `path`, beside the old file and renamed
// over it; 0 without a path (the frame's WsSaveAsked asks for one).
Flag16 SaveWorkspace(const char* path);
// The text of a full save: the header, the "!Charset" line and every section.
Flag16 WsSessionText(std::string* out, FileHandle workspace);
// The workspace file a full save is writing (files that belong beside it,
// such as a graph's template, are named after it); 0 outside a full save.
FileHandle WsCurrentWorkspace();
// Closes every open table by statement: tables that depend on others first.
Flag16 CloseAllTables();
