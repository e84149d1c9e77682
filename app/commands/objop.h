#pragma once
// The object operations whose results belong to table rows (buffer, Voronoi,
// offset, combine, the operations against the editing target, disaggregate,
// split at a node): their working record, the rule of each target column
// (blank, a value, a sum or proportion, an average), the rules remembered
// between runs, the statement builder with its Data clause, the data
// aggregation dialog and the commands.
#include <cstdint>
#include <string>
#include <vector>

#include "core/types.h"
#include "values/value.h"

struct PwlWindow;
struct TableRec;
struct BaseTableRec;

enum : std::int16_t {
    kOpBuffer = 0,
    kOpVoronoi = 1,
    kOpOffset = 2,
    kOpCombine = 3,
    kOpSplit = 4,
    kOpErase = 5,
    kOpIntersect = 6,
    kOpOverlay = 7,
    kOpDisaggregate = 8,
    kOpSplitCutter = 9,
    kOpSplitAtNode = 10,
};

// The record's state after a page: cancelled, finished, next or back.
enum : std::int16_t { kOpStateCancel = 0, kOpStateDone = 1, kOpStateMove = 2 };

// The methods of a column rule.
enum : std::uint32_t { kRuleBlank = 0, kRuleValue = 1, kRuleSum = 2, kRuleAverage = 3 };

// One rule word per target column: bits 0-7 the column's type, 8-15 the
// chosen source or weight list index, 16-19 the method, bit 20 a typed value
// is in the fixed list, 21 its node exists, 22 the sample was fetched.
std::uint32_t RuleType(std::uint32_t rule);
std::uint32_t RuleSource(std::uint32_t rule);
std::uint32_t RuleMethod(std::uint32_t rule);
std::uint32_t RuleWithType(std::uint32_t rule, std::uint32_t type);
std::uint32_t RuleWithSource(std::uint32_t rule, std::uint32_t index);
std::uint32_t RuleWithMethod(std::uint32_t rule, std::uint32_t method);
constexpr std::uint32_t kRuleTyped = 1u << 20, kRuleNode = 1u << 21, kRuleSampled = 1u << 22;

struct ObjOpFixedValue {
    std::int32_t column;
    ValueCell value;
};

struct ObjOpRecord {
    std::int16_t op = 0;
    std::int16_t state = 0;
    TableRec* dataTable = nullptr;    // whose row gives the dialog's sample values
    TableRec* targetTable = nullptr;  // its columns get the rules
    TableRec* sourceTable = nullptr;  // whose rows are processed
    std::int16_t useSelection = 0;    // the source is written "Selection"
    std::int32_t sampleRow = 0;
    PwlWindow* dialog = nullptr;
    PwlWindow* columnList = nullptr;
    int sourceListId = 0;
    std::int16_t rulesRemembered = 0;
    std::int16_t intoTarget = 0;
    std::int16_t wantData = 0;
    std::int16_t firstFill = 0;
    std::int16_t numeric = 0, typed = 0;
    std::int16_t sourceDiffers = 0;
    std::int32_t lastSourceItem = 0;  // the list's last item: no column
    std::int32_t columnCount = 0;
    std::int32_t selectedCount = 0;
    std::int32_t currentColumn = -1;
    std::int16_t error = 0;
    std::int32_t commonMethod = 0x7FFF;
    std::vector<std::uint32_t> rules;
    std::vector<ObjOpFixedValue> fixedValues;
    std::string statement;
    std::int16_t dataStarted = 0;
    // Per operation.
    std::int16_t onePerRow = 0;  // combine: grouping by a column
    std::int32_t groupColumn = -1;
    std::int16_t collection = 0, all = 0;
    std::int16_t newTable = 0;
    std::int16_t back = 0;  // the data page offers Back
    // Buffer.
    double distance = 1.0;
    std::int32_t smoothness = 12;
    std::int16_t bufferFlag = 1;
    std::int16_t oneForAll = 1;
    std::int32_t distanceColumn = 0;
    std::int16_t distanceUnit = 0;
    std::int16_t distanceType = 0;  // 0 spherical, 1 Cartesian
    std::int16_t useExpression = 0;
    std::string expression;
    std::int32_t smoothMin = 3, smoothMax = 100;
    // Offset.
    double angle = 0;
    double offsetDistance = 1.0;
    std::int16_t offsetUnit = 0;
    std::int16_t offsetIntoTable = 1;
    std::int16_t cartesian = 0;
    std::int16_t sphericalAllowed = 1, cartesianAllowed = 1;
    // Split at a node: the node's index.
    std::int32_t node = 0;

    ObjOpRecord() = default;
    ObjOpRecord(const ObjOpRecord&) = delete;
    ObjOpRecord& operator=(const ObjOpRecord&) = delete;
    ~ObjOpRecord();
};

// The source and target of a command started from a window; 0 when the
// selection has no table.
Flag16 ObjOpFromSelection(ObjOpRecord* record, TableRec* target);
// Whether the source's columns differ from the target's, and whether the
// remembered rules apply to this run.
void ObjOpCompareTables(ObjOpRecord* record, BaseTableRec* source, BaseTableRec* target);
// One rule per target column, from memory when it applies.
Flag16 ObjOpAllocRules(ObjOpRecord* record);
// Remembers the rules of a finished page and frees the run's parts.
void ObjOpFinish(ObjOpRecord* record);
// The remembered rules and pages let go of a table that goes.
void ObjOpForgetTable(TableRec* table);
void ObjOpDisaggregateForget(TableRec* table);
// Builds the statement at once when there is no column to fill (or for an
// overlay), else runs the data aggregation dialog of that number.
void ObjOpRunAggregation(ObjOpRecord* record, int dialogNumber);
// The statement of the record into record->statement; 0 when an item failed.
Flag16 ObjOpBuildStatement(ObjOpRecord* record);
// The function word and list text of a method for the record's operation,
// and whether the rule names a second column.
struct ColumnRuleWord {
    const char* word;      // statement word, "" for none
    std::string listText;  // shown in the list
    bool second;
};
ColumnRuleWord ColumnRuleFunction(const ObjOpRecord* record, std::uint32_t rule);
// The visible columns of the target table, in order.
int ObjOpColumnCount(const ObjOpRecord* record);
std::string ObjOpColumnName(const ObjOpRecord* record, int column);
int ObjOpColumnType(const ObjOpRecord* record, int column);
// The list texts of the source (differing source) or weight list.
std::vector<std::string> ObjOpSourceItems(const ObjOpRecord* record);
// A fixed value of a column, or null.
const ValueCell* ObjOpFixedOf(const ObjOpRecord* record, int column);
Flag16 ObjOpSetFixed(ObjOpRecord* record, int column, const ValueCell* value);

// The data aggregation page (dialogs 6240 and 6280).
void DlgDataAggregation(ObjOpRecord* record, int dialogNumber);

// The commands; window null for the Table menu's forms.
Flag16 ObjectsCombineCmd(PwlWindow* window);
Flag16 ObjectsBufferCmd(PwlWindow* window);
Flag16 ObjectsVoronoiCmd(PwlWindow* window);
Flag16 ObjectsOffsetCmd(PwlWindow* window);
Flag16 ObjectsTargetOpCmd(PwlWindow* window, std::int16_t operation);
Flag16 ObjectsDisaggregateCmd(PwlWindow* window);
Flag16 ObjectsSplitAtNodeCmd(PwlWindow* window);
Flag16 TableCombineByColumnCmd();
