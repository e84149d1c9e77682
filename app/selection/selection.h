#pragma once
// The one selection of the program: a set of row ids of one base table,
// reached through the table in which the rows were selected (the selection
// table). Every change goes through SelectionUpdate and is announced once to
// the windows that show a table on the same base (code 1) and to the running
// programs. The name "Selection" in a statement finds a table that holds
// exactly the selected rows, built when needed.
#include <cstddef>
#include <cstdint>

#include "core/types.h"
#include "geometry/idset.h"

struct PwlWindow;
struct TableRec;
struct BaseTableRec;

struct SelectionState {
    TableRec* table;                // where the rows were selected, or the table built to hold them
    BaseTableRec* base;             // whose row ids `ids` holds
    IdSet ids;                      // null: no selection
    std::int16_t stale;             // the table may hold rows that are not selected
    std::int32_t dropLock;          // raised while the table engine drops a table
    std::int16_t reshapeCandidate;  // nothing, or exactly one point, line, arc, polyline or region
};

// Menu commands whose state follows the selection.
enum : std::int32_t { kCmdSelectionClear = 304, kCmdSelectionFind = 306, kCmdSelectionInvert = 311 };

// The state (never null).
const SelectionState* SelectionGet();
// The selected ids, or null without a selection.
const IdSet* SelectionIds();
// The base a table's row ids belong to: its object base, else its last base.
BaseTableRec* SelectionBaseOf(const TableRec* table);

// The central change. row: one row id, 0 with an id list, -1 for every row
// of the table (mode nonzero selects all, 0 clears). mode: 1 add, 0 remove,
// anything else toggles. replace: the earlier selection goes first. Gives the
// effective mode (1 added, 0 removed), the mode for the whole-table forms, or
// 0 when there was nothing to do.
int SelectionUpdate(TableRec* table, PwlWindow* window, std::int32_t row, const IdSet* ids, int mode,
                    int replace);
// Empties the selection (the unnamed table of a Select without a target closes with it).
void SelectionClear(PwlWindow* window);
// 1 and the selection table in both outs (the second may be null), else 0
// and the outs untouched.
Flag16 SelectionGetTable(TableRec** table, TableRec** second);
// With a selection table: it and its base (with `flag`, the base that
// carries the table's objects); the result says whether the base is known.
// Without one both outs are null and the result 0.
Flag16 SelectionGetTables(TableRec** table, BaseTableRec** base, int flag);
// 1 when the table shares the selection's base and the row id is selected.
Flag16 SelectionHasRow(TableRec* table, std::int32_t row);
Flag16 SelectionIsEmpty();
// 0, 1, or 2 for two or more.
int SelectionCount();
// The selected rows that carry an object, counted up to two.
int SelectionScanObjects();
// Whether the selection can be reshaped (the reshape-candidate flag).
Flag16 SelectionIsEditable();
// The selection table's alias, else its base's, else "Selection".
void SelectionDisplayName(char* buffer, std::size_t size);
// A name buffer (at least 32 characters) that reads "Selection" is given the
// alias of a table of exactly the selected rows; 1 when it was replaced. When
// that cannot be done a warning says so and the buffer is left as it was.
Flag16 SelectionTableByName(char* name);
// Whether the selection counts as one more open table for the menu states.
Flag16 SelectionCountsAsTable();
// Whether SelectionInfo has a selection to describe.
Flag16 SelectionInfoAvailable();
// The enabled state of Find Selection.
Flag16 SelectionAllowsCmd306();
// Invert Selection: the rows of the base's table that were not selected.
Flag16 SelectionInvertCommand(PwlWindow* window);
// A table record is being torn down (under the drop lock).
void SelectionTableDropped(TableRec* table);
// Clears the selection when its rows belong to this base.
void SelectionClearIfBase(BaseTableRec* base);
// Sets the selection table and derives the base; null frees the ids.
void SelectionSetTable(TableRec* table);
// The table engine drops a table: raise (1) or lower (0) the drop lock.
void SelectionDropLock(int raise);

// ---- The node range of the reshaped object ----
struct NodeRange {
    std::int32_t section;
    std::int32_t first;
    std::int32_t last;
};
struct MapObject;

// The range (when `range` is given); the result says whether one is selected.
Flag16 NodeSelGet(NodeRange* range);
// 1 and the node when the range holds exactly one node.
Flag16 NodeSelSingleNode(std::int32_t* node);
// A range is selected and covers a whole closed section.
Flag16 NodeSelActive();
// Whether a node of a section lies in the range (closed kinds: also one lap on).
Flag16 NodeSelContains(const MapObject* object, int section, std::int32_t node);
// Ranges of more than one node: polylines and regions.
Flag16 NodeSelKindAllowsRange(const MapObject* object);
void NodeSelClear(PwlWindow* window);
Flag16 NodeSelSet(PwlWindow* window, const MapObject* object, int section, std::int32_t node);
// Makes the range the selection, announcing only the nodes whose state changed.
Flag16 NodeSelUpdate(PwlWindow* window, const MapObject* object, const NodeRange* range);
// Normalises a range against the object; 1 when it covers a whole closed section.
Flag16 NodeSelNormalize(NodeRange* range, const MapObject* object);
// Every row-selection change drops the range without a notice.
void NodeSelInvalidate();
