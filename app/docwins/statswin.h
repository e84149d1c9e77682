#pragma once
// The statistics window (kind 15): one floating window, made hidden at
// start, that shows for the selection one row per numeric column of the
// selection's table: the column, the sum of its values over the selected
// rows and their average, under a heading with the selection's name and row
// count. Each change of the selection is applied row by row (added rows add,
// removed rows subtract); everything is summed again only when the selection
// was replaced, its table changed, or the window is shown again. It is
// hidden rather than closed, and its shown state checks command 607.
#include <cstdint>
#include <vector>

#include "core/types.h"
#include "frame/floatwin.h"
#include "geometry/styles.h"

struct PwlWindow;
struct PwlEvent;
struct PwlRect;
struct TableRec;
struct CoordTransform;

struct StatsWinRecord {
    ScrollState scroll;  // its shown flag first
    FontStyle font;
    std::int32_t lineHeight;
    std::int32_t nameWidth;
    std::int32_t numberWidth;
    std::int32_t selectedRows;  // the selected rows that were fetched and counted
    TableRec* table;            // the table of the selection's rows, or none
    // Per numeric column, in column order: its column index, the sum of its
    // values and how many rows had one.
    std::vector<int> columns;
    std::vector<double> sums;
    std::vector<std::int32_t> counts;
};

PwlWindow* StatsWinCreate(const PwlRect* position);
PwlWindow* StatsWinWindow();
StatsWinRecord* StatsWinRecordOf();
void StatsWinFree();

// Sums every selected row again (the table may change with the selection).
void StatsWinRecompute(StatsWinRecord* rec, PwlWindow* window);
// Adds (add 1) or subtracts one row's values; a row that cannot be read is left out.
void StatsWinApplyRow(std::int32_t row, StatsWinRecord* rec, int add);
// The text shown instead of the table (1), or 0 when the table is shown.
Flag16 StatsWinMessage(const StatsWinRecord* rec, char* buffer, int size);
void StatsWinLayout(PwlWindow* w, StatsWinRecord* rec);
void StatsWinDraw(PwlWindow* w, StatsWinRecord* rec, const CoordTransform* t, int exporting);

// Window export: a hidden window sums its figures again first, so that the
// picture is current; the picture is then laid out and drawn on the export's
// device from its top left corner.
void StatsWinExportBegin(PwlWindow* window);
Flag16 StatsWinExportDraw(PwlWindow* window, PwlWindow* device);

// Before the menus are shown: a window that is shown or shown through
// others and whose table is no longer the selection's sums it again.
void StatsWinMenus();
void StatsWindowEventHandler(PwlWindow* window, PwlEvent* event, void* record);
