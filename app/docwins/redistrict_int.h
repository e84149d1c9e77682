#pragma once
// The session record and the operations the redistricting statements and
// menu commands share.
#include <cstdint>
#include <string>
#include <vector>

#include "core/types.h"

struct PwlWindow;

constexpr int kRedistrictMaxDistricts = 1600;

// One column of the districts table: 1 count, 2 sum, 3 percent (kept as a
// sum, shown as a share of the whole), 4 the district value, 5 brush, 6 pen
// and 7 symbol placeholders.
struct RedistrictValue {
    int kind = 1;
    std::string expression;  // kinds 2 and 3
    std::string header;
    int column = 0;    // 1-based in the districts table
    double total = 0;  // kind 3: over the whole source
    // Kind 3: the districts table's column that holds 100 / total, which the
    // browser multiplies the sum by; it follows the source's whole total.
    int factorColumn = 0;
};

struct RedistrictDistrict {
    std::string text;
    std::int32_t row = 0;   // in the districts table
    std::int32_t rows = 0;  // source rows in the district
    bool unassigned = false;
    bool added = false;
};

struct RedistrictSession {
    bool running = false;
    bool busy = false;
    bool recountDue = false;       // the source changed outside the session
    bool districtsEdited = false;  // the districts table changed outside the session
    std::string source;            // alias of the source table
    std::string column;            // the district column's name
    int columnNumber = 0;
    int type = 1;  // of the district column
    int width = 0;
    std::int32_t mapWindow = 0;
    int layerIndex = 0;     // the source layer's position (0-based)
    std::string layerName;  // the theme layer's name
    std::string table;      // the districts table
    PwlWindow* browser = nullptr;
    std::vector<RedistrictValue> values;
    std::vector<RedistrictDistrict> districts;
    int districtColumn = 1, countColumn = 0;
    int current = 0;  // index of the target district
    int order = 0;    // 0 most recently used, 1 alphabetical, 2 as made
    bool showUnassigned = true;
    std::string browserPlace;  // Position, Width and Height clauses of the browser
};

RedistrictSession* RedistrictState();
// Adds a value column: kind 1 count, 2 sum and 3 percent of an expression,
// 4 the district column (its name), 5 brush, 6 pen and 7 symbol.
Flag16 RedistrictValuesResize(std::vector<RedistrictValue>* values, int kind, const std::string& expression);
Flag16 RedistrictStart(RedistrictSession* s);
// Ends the running session: its districts table closes and the session's
// record is empty again (the name a single blank).
void RedistrictSessionFree();
// The busy flag: set while the session runs its own statements, whose change
// notifications are then no edits of the user's.
Flag16 RedistrictIsLocked(const RedistrictSession* s);
void RedistrictSetBusy(RedistrictSession* s, int busy);
// The source layer's position (0-based) in the map window as it is now,
// counted without the session's theme.
int RedistrictLayerIndex(const RedistrictSession* s);
// The district of a source row (fetched by number): 1 when the row was read,
// with the index of its district (-1 when its value names none) and the value.
Flag16 RedistrictDistrictValue(const RedistrictSession* s, std::int32_t row, int* index, std::string* value);
// The target district's text (empty when there is none).
void RedistrictCurrentDistrictName(const RedistrictSession* s, char* buffer, int size);
// A district value as statement text: quoted for a character column.
std::string RedistrictTypedValue(const RedistrictSession* s, const std::string& text);
std::string RedistrictUnassignedValue(const RedistrictSession* s);
// The index of the district whose text equals exactly, or -1.
int RedistrictFindDistrict(const RedistrictSession* s, const std::string& text);
// Adds a district row (empty text: a generated name); its index or -1.
int RedistrictAddDistrict(RedistrictSession* s, const std::string& text, bool unassigned);
// A new district with its theme value.
Flag16 RedistrictNewDistrict(RedistrictSession* s, const std::string& text);
void RedistrictSetCurrentDistrict(RedistrictSession* s, int index);
// The district of a source row becomes the target; a value that names no
// district is shown in a warning box.
Flag16 RedistrictSelectDistrict(RedistrictSession* s, std::int32_t row);
// What one source row adds to its district: the sums of the value columns
// in their order, and its district's text.
struct RedistrictRowTotals {
    std::string district;
    std::vector<double> sums;
};
Flag16 RedistrictReadRowTotals(const RedistrictSession* s, std::int32_t row, RedistrictRowTotals* totals);
// The totals updates that move one row from its district to the target
// (toTarget) or back, appended to a statement text; nothing when the row is
// in the target already.
Flag16 RedistrictMoveRow(RedistrictSession* s, std::int32_t row, int toTarget, std::string* statement);
// The selection (only its rows of district `from` when given) goes to the target.
Flag16 RedistrictAssignFromBrowser(RedistrictSession* s, const std::string* from);
Flag16 RedistrictDeleteDistrict(RedistrictSession* s, int index, bool ask);
// A district takes a new text: its source rows, its districts-table row and
// its theme value with it. The unassigned district keeps its text; a text
// that names another district is refused with a report.
Flag16 RedistrictRenameDistrict(RedistrictSession* s, int index, const std::string& text);
// Style clause text (Pen, Brush, Symbol) applied to one district's theme entry.
Flag16 RedistrictSetDistrictStyle(RedistrictSession* s, const std::string& district,
                                  const std::string& clauses);
// The brush, pen or symbol of a district (the value column's kind 5, 6 or 7)
// changed in its style dialog, which opens with the district's theme style.
Flag16 RedistrictBrowserEdit(RedistrictSession* s, int district, int value);
