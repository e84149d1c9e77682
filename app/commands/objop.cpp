// The object operations' record, their column rules with the memory between
// runs, and the statement builder with its Data clause.
#include "commands/objop.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "commands/objcmds.h"
#include "commands/tablecmds.h"
#include "commands/tablefacts.h"
#include "coordsys/units.h"
#include "core/identifier.h"
#include "core/messages.h"
#include "core/utils.h"
#include "res/msgids.h"
#include "selection/selection.h"
#include "tables/edittarget.h"
#include "tables/rowedit.h"
#include "tables/tabledriver.h"
#include "tables/tablerec.h"

namespace {

// Both saving and restoring stop at this many columns; later columns of a wider table start blank
// on each run.
constexpr int kRememberedColumns = 250;

// What the last runs of each group (operations 0 to 3, 4 and above) left.
struct ObjOpRuleMemory {
    // Tables are recognised by pointer alone, so a table that goes must pass through
    // ObjOpForgetTable. A null target means that nothing is remembered for the group.
    TableRec* target = nullptr;
    TableRec* source = nullptr;  // of the last run with a differing source
    // Each entry is a rule word with only its method bits set, while the entries of `sources` are
    // plain list indexes.
    std::uint32_t methods[kRememberedColumns] = {};
    // Weight indexes and source column indexes count through different lists, so each kind has its
    // own row and neither overwrites the other.
    std::uint32_t sources[2][kRememberedColumns] = {};  // [1]: with a differing source
};
ObjOpRuleMemory gObjOpMemory[2];
std::int16_t gObjOpLastOp = -1;
// Unlike the rule memory, this flag and the Data choice below are shared by both groups.
std::int16_t gObjOpLastDiffers = 0;
std::int16_t gObjOpLastData = 1;

}  // namespace

// Losing the target discards the group's whole memory, because its rules belong to that table's
// columns. Losing only the source keeps the rules for runs without a differing source.
void ObjOpForgetTable(TableRec* table) {
    for (ObjOpRuleMemory& m : gObjOpMemory) {
        if (m.target == table) m = ObjOpRuleMemory{};
        if (m.source == table) m.source = nullptr;
    }
    ObjOpDisaggregateForget(table);
}

namespace {

// The result indexes gObjOpMemory, so a Buffer run can reuse the rules of a Combine run but not
// those of a Split.
int ObjOpGroup(const ObjOpRecord* r) {
    return r->op >= kOpSplit ? 1 : 0;
}

// Columns are compared by position, with exact case in the names; decimals count only for decimal
// columns. Both pointers must be valid, which ObjOpCompareTables checks first.
bool ObjOpSameStructure(const BaseTableRec* a, const BaseTableRec* b) {
    if (a->columnCount != b->columnCount) return false;
    for (int i = 0; i < a->columnCount; ++i) {
        const ColumnDesc& x = a->columns[i];
        const ColumnDesc& y = b->columns[i];
        if (std::strcmp(x.name, y.name) != 0 || x.cell.type != y.cell.type || x.width != y.width)
            return false;
        if (x.cell.type == kValDecimal && x.decimals != y.decimals) return false;
    }
    return true;
}

bool ObjOpIsNumericType(int type) {
    return ValueTypeIsNumber(type);
}

// The column's name as statement text.
std::string ObjOpStatementColumn(TableRec* table, int column) {
    // A column number of -1, the default of groupColumn, gives an empty string, as does a table
    // whose columns are unavailable.
    QueryColumn* columns = TableColumns(table);
    if (!columns || column < 0 || column >= table->columnCount) return "";
    char name[40] = {};
    ColumnNameOrCol(name, sizeof name, &columns[column], column);
    return name;
}

// The columns behind the source list: the source's columns (differing
// source) or the target's numeric ones (weights); the list adds "(-", the
// area item (weights only) and "(None)".
std::vector<int> ObjOpSourceColumns(const ObjOpRecord* r) {
    // The position in this vector is the index stored in a rule, not the column number. With
    // weights and target columns Name (text), Pop and Homes (numbers), the result is {1, 2}, so
    // index 0 means column 1.
    std::vector<int> numbers;
    TableRec* table = r->sourceDiffers ? r->sourceTable : r->targetTable;
    QueryColumn* columns = TableColumns(table);
    if (!columns) return numbers;
    for (int i = 0; i < table->columnCount; ++i)
        if (r->sourceDiffers || ObjOpIsNumericType(columns[i].type)) numbers.push_back(i);
    return numbers;
}

// The source or weight column a rule names, as statement text ("" for none).
std::string ObjOpChosenColumn(const ObjOpRecord* r, std::uint32_t rule) {
    std::vector<int> numbers = ObjOpSourceColumns(r);
    // Indexes past the real columns belong to the extra list items and give an empty string. With
    // two columns, 0 and 1 name a column and 2 onwards do not.
    const std::uint32_t index = RuleSource(rule);
    if (index >= numbers.size()) return "";
    return ObjOpStatementColumn(r->sourceDiffers ? r->sourceTable : r->targetTable,
                                numbers[static_cast<std::size_t>(index)]);
}

std::string ObjOpName(const TableRec* table) {
    std::string name = ObjectsCmdTableName(table);
    // Longer table names are cut to 31 characters before they enter a statement.
    if (name.size() > 31) name.resize(31);
    return name;
}

std::string ObjOpSourceName(const ObjOpRecord* r) {
    return r->useSelection ? std::string(kSelectionName) : ObjOpName(r->sourceTable);
}

std::string ObjOpFixedText(const ObjOpRecord* r, int column, const ValueCell* v) {
    char text[512] = {};
    ValueToPlainText(v, text, sizeof text, -1);
    // The target column's type decides about quoting, not the type of the typed value. The second
    // buffer is more than twice the first, which leaves room even if every character were doubled.
    if (ObjOpIsNumericType(ObjOpColumnType(r, column))) return text;
    char quoted[1100] = {};
    StrQuoteDouble(quoted, text, sizeof quoted);
    return quoted;
}

// One item of the Data clause; false when a typed value went missing.
bool ObjOpDataItem(ObjOpRecord* r, int column) {
    const std::uint32_t rule = r->rules[static_cast<std::size_t>(column)];
    const std::uint32_t method = RuleMethod(rule);
    // A blank rule is a success that writes nothing; false is kept for a real failure, which makes
    // the builder drop the whole statement.
    if (method == kRuleBlank) return true;
    const bool typed = (rule & kRuleTyped) != 0;
    const bool noSource = RuleSource(rule) == static_cast<std::uint32_t>(r->lastSourceItem);
    // A value rule with neither a column nor typed text has nothing to assign. This test comes
    // before the keyword is written, so such rules alone never start a clause.
    if (r->sourceDiffers && method == kRuleValue && noSource && !typed) return true;
    // The keyword is added with the first item that is really written, so a run whose rules are
    // all blank gets no clause at all.
    if (!r->dataStarted) {
        r->statement += std::string(" ") + LoadResString(kStrDataKeyword) + " ";
        r->dataStarted = 1;
    }
    const std::string own = ObjOpStatementColumn(r->targetTable, column);
    std::string item = own + "=";
    const ColumnRuleWord word = ColumnRuleFunction(r, rule);
    if (method == kRuleSum || method == kRuleAverage) {
        item += std::string(word.word) + "(";
        // With a differing source the chosen column replaces the target's own as the argument, as
        // in Pop=sum(People). Otherwise it follows as a weight, as in Pop=wtavg(Pop,Homes).
        if (word.second && r->sourceDiffers) {
            item += ObjOpChosenColumn(r, rule);
        } else {
            item += own;
            if (word.second) {
                item += ",";
                // In the weight list the area item stands just before the last one. With two
                // numeric columns the area is index 3 and lastSourceItem is 4, so 3 + 1 matches.
                if (RuleSource(rule) + 1 == static_cast<std::uint32_t>(r->lastSourceItem))
                    item += std::string(LoadResString(kStrPickerArea)) + "(obj,\"" +
                            UnitShortNameText(kUnitSquareMile) + "\")";
                else
                    item += ObjOpChosenColumn(r, rule);
            }
        }
        item += "),";
    } else {
        if (typed) {
            const ValueCell* v = ObjOpFixedOf(r, column);
            if (!v) return false;
            item += ObjOpFixedText(r, column, v);
        } else {
            // Without a differing source the column is assigned from itself, as in Name=Name.
            item += r->sourceDiffers ? ObjOpChosenColumn(r, rule) : own;
        }
        item += ",";
    }
    r->statement += item;
    return true;
}

// The format must take exactly one double; text beyond 63 characters is cut.
std::string ObjOpNumber(const char* format, double value) {
    char buffer[64] = {};
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

}  // namespace

// The record owns its fixed values, which is why it cannot be copied: two records would free the
// same ones. After ObjOpFinish the list is empty and nothing is left to free here.
ObjOpRecord::~ObjOpRecord() {
    for (ObjOpFixedValue& f : fixedValues) FreeValue(&f.value);
}

// As an example for the three readers, the rule 0x20305 has type 5, source index 3 and method 2, a
// sum.
std::uint32_t RuleType(std::uint32_t rule) {
    return rule & 0xFFu;
}
std::uint32_t RuleSource(std::uint32_t rule) {
    return (rule >> 8) & 0xFFu;
}
// The four-bit mask keeps kRuleTyped and the flags above it out of the method.
std::uint32_t RuleMethod(std::uint32_t rule) {
    return (rule >> 16) & 0xFu;
}
// The three setters clear their own field and mask the new value, so the other fields and the
// flags survive. A type or source index must fit in 0 to 255, a method in 0 to 15.
std::uint32_t RuleWithType(std::uint32_t rule, std::uint32_t type) {
    return (rule & ~0xFFu) | (type & 0xFFu);
}
std::uint32_t RuleWithSource(std::uint32_t rule, std::uint32_t index) {
    return (rule & ~0xFF00u) | ((index & 0xFFu) << 8);
}
std::uint32_t RuleWithMethod(std::uint32_t rule, std::uint32_t method) {
    return (rule & ~0xF0000u) | ((method & 0xFu) << 16);
}

int ObjOpColumnCount(const ObjOpRecord* r) {
    return r->targetTable ? r->targetTable->columnCount : 0;
}

std::string ObjOpColumnName(const ObjOpRecord* r, int column) {
    QueryColumn* columns = TableColumns(r->targetTable);
    return columns && column >= 0 && column < r->targetTable->columnCount ? columns[column].name : "";
}

// Type 0 stands for a column out of range or a table whose columns are unavailable.
int ObjOpColumnType(const ObjOpRecord* r, int column) {
    QueryColumn* columns = TableColumns(r->targetTable);
    return columns && column >= 0 && column < r->targetTable->columnCount ? columns[column].type : 0;
}

// The real columns come first and in the order of ObjOpSourceColumns, so a list position can be
// stored as the rule's source index. The "none" item must stay last and the area item directly
// before it, since the rule code finds both by counting back from lastSourceItem.
std::vector<std::string> ObjOpSourceItems(const ObjOpRecord* r) {
    std::vector<std::string> items;
    TableRec* table = r->sourceDiffers ? r->sourceTable : r->targetTable;
    QueryColumn* columns = TableColumns(table);
    for (int i : ObjOpSourceColumns(r)) items.push_back(columns[i].name);
    items.push_back("(-");
    if (!r->sourceDiffers) items.push_back(LoadResString(kStrPickerArea));
    items.push_back(LoadResString(kStrPickerNone));
    return items;
}

// The pointer leads into the record's vector, so it must not be kept across an ObjOpSetFixed that
// adds a column, or across ObjOpFinish.
const ValueCell* ObjOpFixedOf(const ObjOpRecord* r, int column) {
    for (const ObjOpFixedValue& f : r->fixedValues)
        if (f.column == column) return &f.value;
    return nullptr;
}

// The list holds at most one value per column. The old one is freed before the new one is copied,
// so `value` must not be the pointer that ObjOpFixedOf returned for the same column.
Flag16 ObjOpSetFixed(ObjOpRecord* r, int column, const ValueCell* value) {
    for (ObjOpFixedValue& f : r->fixedValues) {
        if (f.column != column) continue;
        FreeValue(&f.value);
        // Emptying the cell first means that a failed copy does not leave the freed contents
        // behind to be freed again.
        f.value = ValueCell{};
        return CopyValue(&f.value, value);
    }
    ObjOpFixedValue f{column, ValueCell{}};
    // The entry joins the list only after its copy has succeeded, and from then on the list owns
    // the value.
    if (!CopyValue(&f.value, value)) return 0;
    r->fixedValues.push_back(f);
    return 1;
}

// The last list item counts as "nothing chosen". Operations 0 to 3 merge or create whole objects
// and offer sum; the later ones offer proportion instead and take no weight for an average. Only
// an average over the target's own columns becomes wtavg, and only when a weight is chosen.
ColumnRuleWord ColumnRuleFunction(const ObjOpRecord* r, std::uint32_t rule) {
    const std::uint32_t method = RuleMethod(rule);
    const bool chosen = RuleSource(rule) != static_cast<std::uint32_t>(r->lastSourceItem);
    const bool low = r->op <= kOpCombine;
    switch (method) {
        case kRuleValue:
            return {"", LoadResString(kStrAggValue), r->sourceDiffers && chosen};
        case kRuleSum:
            if (low) return {"sum", LoadResString(kStrAggSum), r->sourceDiffers && chosen};
            return {"proportion", LoadResString(kStrAggProportion), r->sourceDiffers && chosen};
        case kRuleAverage:
            if (low)
                return {chosen && !r->sourceDiffers ? "wtavg" : "avg", LoadResString(kStrAggAverage), chosen};
            return {"avg", LoadResString(kStrAggAverage), false};
        default:
            return {"", "", false};
    }
}

Flag16 ObjOpFromSelection(ObjOpRecord* r, TableRec* target) {
    TableRec* table = nullptr;
    BaseTableRec* base = nullptr;
    if (!SelectionGetTables(&table, &base, 1) || !table || !base) return 0;
    r->sourceTable = table;
    // Into-target is tested first, so a Disaggregate with that flag goes to the editing target's
    // table and ignores the `target` argument. Operations outside both branches write back to the
    // table the selection came from.
    if (r->intoTarget) {
        r->dataTable = r->targetTable = TargetOwnerTable();
    } else if (r->op == kOpBuffer || r->op == kOpVoronoi || r->op == kOpOffset || r->op == kOpDisaggregate) {
        r->targetTable = target;
        r->dataTable = target;
    } else {
        r->targetTable = r->dataTable = table;
    }
    if (!r->targetTable) return 0;
    // This sets sourceDiffers and rulesRemembered, which ObjOpAllocRules reads, so it has to run
    // before the rules are made.
    ObjOpCompareTables(r, base, TableObjectBase(r->targetTable));
    r->columnCount = ObjOpColumnCount(r);
    return 1;
}

void ObjOpCompareTables(ObjOpRecord* r, BaseTableRec* source, BaseTableRec* target) {
    const int group = ObjOpGroup(r);
    bool differs = false;
    // For the other operations the source never counts as differing. Two tables with equal columns
    // do not differ either; a missing one on just one side does.
    if ((r->op <= kOpCombine || r->op == kOpDisaggregate) && source != target)
        differs = !source || !target || !ObjOpSameStructure(source, target);
    const ObjOpRuleMemory& m = gObjOpMemory[group];
    TableRec* targetOwner = target ? BaseTableOwner(target) : nullptr;
    // The remembered rules fit only when the previous run had the same kind of source and the same
    // target. With a differing source, that table must be the same as well.
    bool applies = (differs ? 1 : 0) == gObjOpLastDiffers && m.target && m.target == targetOwner;
    if (applies && differs) applies = source && m.source == BaseTableOwner(source);
    r->sourceDiffers = differs ? 1 : 0;
    r->rulesRemembered = applies ? 1 : 0;
    // The flag is replaced last, because the test above still needs the previous run's value.
    gObjOpLastDiffers = r->sourceDiffers;
}

Flag16 ObjOpAllocRules(ObjOpRecord* r) {
    r->columnCount = ObjOpColumnCount(r);
    // A zero rule word is a blank rule, so columns that memory does not cover are left unfilled.
    r->rules.assign(static_cast<std::size_t>(std::max(0, r->columnCount)), 0u);
    if (r->columnCount <= 0) return 1;
    if (r->rulesRemembered) {
        const ObjOpRuleMemory& m = gObjOpMemory[ObjOpGroup(r)];
        r->wantData = gObjOpLastData;
        for (int i = 0; i < std::min(r->columnCount, kRememberedColumns); ++i) {
            // Only the method is brought back. The typed flag is left out because ObjOpFinish has
            // freed the typed values it would refer to.
            std::uint32_t rule = RuleWithMethod(0, RuleMethod(m.methods[i]));
            if (r->op <= kOpCombine) rule = RuleWithSource(rule, m.sources[r->sourceDiffers ? 1 : 0][i]);
            r->rules[static_cast<std::size_t>(i)] = rule;
        }
    } else {
        r->wantData = 1;
    }
    return 1;
}

// An error makes the group forget its target, so the next run starts with fresh rules. A cancelled
// page, or a run without rules, leaves the memory as it was; any other run is saved. The run's
// parts are freed in all three cases.
void ObjOpFinish(ObjOpRecord* r) {
    ObjOpRuleMemory& m = gObjOpMemory[ObjOpGroup(r)];
    if (r->error) {
        m.target = nullptr;
        if (r->sourceDiffers) m.source = nullptr;
    } else if (!r->rules.empty() && r->state != kOpStateCancel) {
        BaseTableRec* target = r->targetTable ? TableObjectBase(r->targetTable) : nullptr;
        // The owner of the base table is stored, since ObjOpCompareTables looks for a match by
        // that same owner.
        m.target = target ? BaseTableOwner(target) : nullptr;
        if (r->sourceDiffers) {
            BaseTableRec* source = r->sourceTable ? TableObjectBase(r->sourceTable) : nullptr;
            m.source = source ? BaseTableOwner(source) : nullptr;
        }
        const int n = std::min(static_cast<int>(r->rules.size()), kRememberedColumns);
        for (int i = 0; i < n; ++i) {
            m.methods[i] = RuleWithMethod(0, RuleMethod(r->rules[static_cast<std::size_t>(i)]));
            if (r->op <= kOpCombine)
                m.sources[r->sourceDiffers ? 1 : 0][i] = RuleSource(r->rules[static_cast<std::size_t>(i)]);
        }
        gObjOpLastOp = r->op;
        gObjOpLastDiffers = r->sourceDiffers;
        gObjOpLastData = r->wantData;
    }
    r->rules.clear();
    for (ObjOpFixedValue& f : r->fixedValues) FreeValue(&f.value);
    r->fixedValues.clear();
    // The statement is gone after this, so a caller must have used it before finishing the record.
    r->statement.clear();
    r->wantData = 0;
}

void ObjOpRunAggregation(ObjOpRecord* r, int dialogNumber) {
    if (r->columnCount <= 0 || r->op == kOpOverlay) {
        // With no page to show, the state is set to done by hand, and wantData is cleared before
        // building so that no column items are written. The result is not returned: a failed build
        // shows as an empty statement.
        r->state = kOpStateDone;
        r->wantData = 0;
        ObjOpBuildStatement(r);
        return;
    }
    DlgDataAggregation(r, dialogNumber);
}

// Each failing path leaves the statement empty. Clearing the text and dataStarted at the start
// lets the same record be built again after its rules change.
Flag16 ObjOpBuildStatement(ObjOpRecord* r) {
    r->statement.clear();
    r->dataStarted = 0;
    const std::string source = ObjOpSourceName(r), target = ObjOpName(r->targetTable);
    // Only Combine may lack a target name, because its plain form names no table.
    if (source.empty() || (target.empty() && r->op != kOpCombine)) return 0;
    std::string& s = r->statement;
    // A local copy lets a move drop the column items without changing wantData, which ObjOpFinish
    // remembers for the next run.
    bool data = r->wantData != 0;
    switch (r->op) {
        case kOpCombine:
            if (r->onePerRow) {
                s = StatementFilled(kStrStmtCombineByColumn,
                                    {source, target, ObjOpStatementColumn(r->sourceTable, r->groupColumn)});
            } else {
                s = "Objects Combine";
                if (r->intoTarget) s += " Into Target";
            }
            break;
        case kOpBuffer: {
            // The expression is used only when it is switched on and not empty; otherwise the
            // number is written with up to ten significant digits, 0.5 as "0.5".
            std::string distance = r->useExpression && !r->expression.empty()
                                       ? r->expression
                                       : ObjOpNumber("%.10g", r->distance);
            s = StatementFilled(kStrStmtBuffer,
                                {source, distance, UnitShortNameText(r->distanceUnit),
                                 LoadResString(r->distanceType ? kStrWordCartesian : kStrWordSpherical),
                                 std::to_string(r->smoothness), target});
            if (!r->oneForAll) s += " Group by Rowid";
            break;
        }
        case kOpVoronoi:
            s = "Create Object As Voronoi from " + source + " Into Table " + target;
            break;
        case kOpOffset: {
            const bool move = !r->offsetIntoTable;
            s = std::string("objects ") + (move ? "Move" : "Offset into table " + target);
            s += " angle " + ObjOpNumber("%f", r->angle) + " distance " +
                 ObjOpNumber("%f", r->offsetDistance) + " units \"" + UnitShortNameText(r->offsetUnit) +
                 "\" type " + (r->cartesian ? "Cartesian" : "Spherical");
            // A move changes the objects in place: nothing to fill.
            if (move) data = false;
            break;
        }
        case kOpSplitAtNode:
            // The record counts nodes from 0 and the statement from 1, so index 0 is written as
            // node 1.
            s = "Objects Pline Split At Node " + std::to_string(static_cast<long>(r->node) + 1) +
                " Into Table " + target;
            break;
        case kOpDisaggregate:
            s = std::string("Objects ") +
                (r->collection ? "Disaggregate Collection Into Table "
                 : r->all      ? "Disaggregate All Into Table "
                               : "Disaggregate Into Table ") +
                target;
            if (r->intoTarget) s += " Into Target";
            break;
        default: {
            // kOpSplitCutter has no case or word of its own and ends up as "Split", like kOpSplit.
            const char* word = r->op == kOpErase       ? "Erase"
                               : r->op == kOpIntersect ? "Intersect"
                               : r->op == kOpOverlay   ? "Overlay"
                                                       : "Split";
            s = std::string("Objects ") + word;
            if (r->intoTarget) s += " Into Target";
            break;
        }
    }
    // Only the branches using StatementFilled could leave the text empty; the others start from
    // fixed words.
    if (s.empty()) return 0;
    if (data) {
        // Items follow the target's column order, and one failed item discards the whole statement
        // instead of leaving a partial one.
        for (int c = 0; c < static_cast<int>(r->rules.size()); ++c) {
            if (!ObjOpDataItem(r, c)) {
                s.clear();
                return 0;
            }
        }
        // Each item ends in a comma, so "Pop=sum(Pop),Name=Name," loses its last one here. The
        // dataStarted test makes sure that the comma came from an item.
        if (r->dataStarted && !s.empty() && s.back() == ',') s.pop_back();
    }
    return 1;
}
