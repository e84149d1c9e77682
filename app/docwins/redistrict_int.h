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
    bool recountDue = false;  // the source changed outside the session
    std::string source;       // alias of the source table
    std::string column;       // the district column's name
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
Flag16 RedistrictStart(RedistrictSession* s);
void RedistrictEnd();
// A district value as statement text: quoted for a character column.
std::string RedistrictTypedValue(const RedistrictSession* s, const std::string& text);
std::string RedistrictUnassignedValue(const RedistrictSession* s);
// The index of the district whose text equals exactly, or -1.
int RedistrictFindDistrict(const RedistrictSession* s, const std::string& text);
// Adds a district row (empty text: a generated name); its index or -1.
int RedistrictAddDistrict(RedistrictSession* s, const std::string& text, bool unassigned);
// A new district with its theme value.
Flag16 RedistrictNewDistrict(RedistrictSession* s, const std::string& text);
void RedistrictSetCurrent(RedistrictSession* s, int index);
// The selection (only its rows of district `from` when given) goes to the target.
Flag16 RedistrictAssignSelection(RedistrictSession* s, const std::string* from);
Flag16 RedistrictDeleteDistrict(RedistrictSession* s, int index, bool ask);
// Style clause text (Pen, Brush, Symbol) applied to one district's theme entry.
Flag16 RedistrictSetDistrictStyle(RedistrictSession* s, const std::string& district,
                                  const std::string& clauses);
