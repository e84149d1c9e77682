#pragma once
// The Objects menu of map windows: each command checks the selected objects,
// gathers its settings in a dialog and builds one Objects statement, which
// it runs (and so echoes in the statement window); the statement handlers do
// the geometry. This header holds the frame the commands share and the
// single-dialog commands (convex hull, enclose, check, clean, snap and thin).
// The operations with column rules are in objop.h, rotation in rotatecmd.h.
#include <cstdint>
#include <string>

#include "core/types.h"
#include "mapwin/mapcmds.h"
#include "objects/objengine.h"

struct PwlWindow;
struct TableRec;
struct BaseTableRec;
struct MapWinRec;

enum : std::int16_t {
    kObjCmdHull = 2,
    kObjCmdEnclose = 3,
    kObjCmdCheck = 4,
    kObjCmdSnap = 5,
    kObjCmdDisaggregate = 6,
};

// The working record of a single-dialog command, zero-filled at its start.
// The hull command keeps its two flags in the first words of the options
// (selfInt: one hull for all, overlap: a point is selected), the enclose
// command its Region flag in the first.
struct ObjectsCmdRecord {
    std::int16_t kind;
    ObjectsOptions options;
    TableRec* selectionTable;
    TableRec* targetTable;
    BaseTableRec* baseTable;
    std::int16_t answer;        // 1 when the dialog was confirmed
    std::int16_t useSelection;  // the statement names its source "Selection"
    std::int16_t spare;
};

// The map window a command of the Objects menu acts on: the front window
// when it is a map, else null.
PwlWindow* ObjectsCmdWindow();
// Step 3 of every command: the selection's table and base, and the target;
// 0 (silently) when one is missing. The Selection flag is set.
Flag16 ObjectsCmdTables(PwlWindow* window, ObjectsCmdRecord* record);
// Runs a statement a command built (recorded, errors queued); its flag.
Flag16 ObjectsCmdRun(const std::string& statement);
// A table's name as it may stand in statement text (empty when it cannot).
std::string ObjectsCmdTableName(const TableRec* table);
// The commands' remembered settings forget a table that goes (on: installed).
void ObjectsCmdChoicesInstall(int on);
// Whether a remembered table is the owner of a base now (same table again).
Flag16 ObjectsCmdSameTable(const TableRec* remembered, BaseTableRec* base);
// The map window's distance and area units and distance type (defaults
// without a map).
std::int16_t ObjectsCmdDistanceUnit(PwlWindow* window);
std::int16_t ObjectsCmdAreaUnit(PwlWindow* window);
std::int16_t ObjectsCmdDistanceType(PwlWindow* window);

// Unit lists: the distance units (areas 0) or the area units, by short
// name, with `current` chosen; the chosen unit back (fallback when none).
void DlgFillUnitList(PwlWindow* dialog, int id, int areas, int current);
std::int16_t DlgGetListUnit(PwlWindow* dialog, int id, int areas, std::int16_t fallback);

Flag16 ObjectsConvexHullCmd(PwlWindow* window);
Flag16 ObjectsEncloseCmd(PwlWindow* window);
Flag16 ObjectsCheckCmd(PwlWindow* window);
Flag16 ObjectsCleanCmd(PwlWindow* window);

// The statements the dialogs lead to (exposed for their own sake: a
// statement is fixed by the record alone).
std::string ObjectsHullStatement(const ObjectsCmdRecord& record);
std::string ObjectsEncloseStatement(const ObjectsCmdRecord& record);
std::string ObjectsCheckStatement(const ObjectsCmdRecord& record);
std::string ObjectsCleanStatement(const ObjectsCmdRecord& record);

// Snap and thin (command 1620).
struct SnapThinOptions {
    std::int16_t snap;
    double nodeTolerance;
    double vectorTolerance;
    std::int16_t toleranceUnit;
    std::int16_t thin;
    double bend;
    double distance;
    std::int16_t thinUnit;
    std::int16_t cull;
    double cullArea;
    std::int16_t areaUnit;
    std::int16_t region;  // the selected objects are areas
    std::int16_t answer;
};
Flag16 ObjectsSnapCmd(PwlWindow* window);
void SnapDefaultSettings(SnapThinOptions* settings, PwlWindow* window);
// Reads the table's snap keys over the settings; a key the table lacks
// leaves its field alone.
void SnapOptionsFromMetadata(SnapThinOptions* settings, BaseTableRec* base);
// Appends the Tolerance, Thin and Cull clauses.
void SnapOptionsText(const SnapThinOptions* settings, std::string* text);
// The remembered settings of the last run on the same table, else the defaults.
void SnapInitSettings(SnapThinOptions* settings, BaseTableRec* base, PwlWindow* window);
