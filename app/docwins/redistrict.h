#pragma once
// A redistricting session: the rows of a source table regrouped into
// districts by the value of a district column. The session keeps a districts
// table (one row per district with its count and sums), an individual-values
// theme on the source's map layer and a browser over the districts table.
// Every change runs as statement text; moving rows between districts moves
// their totals with update statements, so the districts table always equals
// a grouping of the source by the district column. Closing the browser ends
// the session.
#include <cstdint>
#include <string>

#include "core/types.h"
#include "geometry/stylegroup.h"

struct PwlWindow;
struct TableRec;

// Whether a session runs, its browser and its source table.
Flag16 RedistrictRunning();
PwlWindow* RedistrictGetWindow();
TableRec* RedistrictGetBaseTable();
// The districts table's name (the session's hidden table).
const char* RedistrictTableName();
// Whether a table name is the running session's source table (ignoring case).
Flag16 RedistrictMatchesName(const char* name);

// The menu commands of a running session: 705 assign the selection to the
// target district, 706 the selected row's district becomes the target, 707
// add a district, 708 delete the target district, 709 the browser options.
Flag16 RedistrictMenuCommand(int command);

// The districts browser closes: the session ends (called by the browser).
void RedistrictBrowserClosing(PwlWindow* window);
// A table goes: the session ends with its source table.
void RedistrictTableGoing(TableRec* table);
// Rows of a table changed (a row, or -1 for many; the column or -1): when
// they are the source's, changed outside the session, the totals follow.
void RedistrictSourceChanged(TableRec* table, std::int32_t row, std::int32_t column);
// After a statement or an edit: totals whose source changed are taken again.
void RedistrictSettle();
// A cell of the districts browser was clicked (the browser's column index):
// its district becomes the target; a Brush, Pen or Symbol cell opens that
// style of the district.
void RedistrictBrowserRowChosen(PwlWindow* window, std::int32_t row, std::int32_t column);
// The style a cell of the districts browser shows (the browser's row
// position and column index): 5 the district's brush, 6 its pen, 7 its
// symbol, into `styles`; 0 when the cell shows no style.
int RedistrictRowValues(PwlWindow* window, std::int32_t row, std::int32_t column, StyleGroup* styles);
// The workspace lines that start the session again.
Flag16 RedistrictWorkspaceText(PwlWindow* browser, int sizeState, std::string* out);

// The district order kept between sessions: 0 most recently used, 1
// alphabetical, 2 as made.
int RedistrictOrderGet();
void RedistrictOrderSet(int order);
// The running session takes an order (and the program with it): its
// browser shows the districts in that order at once.
void RedistrictSessionOrderSet(int order);

// Create Redistricter and Set Redistricter installed (1) or removed (0).
void RedistrictStatementsInstall(int on);
