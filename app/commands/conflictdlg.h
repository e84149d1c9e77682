#pragma once
// The commit-conflict dialog: a commit found a row changed by another
// session since it was read. Each column (and the object) is classified from
// its current, old and local values, resolved by a mode or by the user in
// dialog 7300, and handed back as codes: 0 keep the current value, 1 write
// the local one, 2 unchanged.
#include <cstdint>
#include <string>
#include <vector>

#include "core/types.h"

struct CommitConflictRow;
struct MapObject;
struct ValueCell;

// Classification codes.
enum : std::int16_t {
    kConflictSame = 10,       // current = old = local
    kConflictLocalOnly = 11,  // only the local edit changed it
    kConflictBoth = 12,       // both changed it, differently
    kConflictNoOld = 13,      // the current differs from the old but equals the local, or no old row
};

// The codes of every column and (at columnCount) of the object; the number
// of columns and objects that differ (codes 11 and 12).
int ConflictClassifyColumns(const CommitConflictRow* row, std::int16_t* codes);
// Resolution without asking (modes 1, 3, 4; other modes leave 11 and 12).
void ConflictResolveCodes(int mode, std::int16_t* codes, int count);
// Dialog 7300 over the row: -1 (no rows), 1 apply the choices, 2 cancelled,
// 3 keep every current value, 4 write every local value. The codes come back
// resolved. keyColumns names the columns shown as keys.
int ConflictDialogRun(const CommitConflictRow* row, std::int16_t* codes,
                      const std::vector<std::string>& keyColumns);
Flag16 ConflictValuesEqual(const ValueCell* a, const ValueCell* b, int decimals);
Flag16 ConflictObjectsEqual(const MapObject* a, const MapObject* b);
// The table engine's handler of commits in conflict (its hook).
int CommitConflictAsk(const CommitConflictRow* row, int mode, std::int16_t* codes);
void ConflictDialogInstall(int install);
