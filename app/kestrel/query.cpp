// Query evaluation: access planning of the driving table, join steps between
// adjacent base tables, grouping, ordering and the row-id file of a result.
#include "kestrel/query.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "coordsys/sessioncs.h"
#include "core/boxes.h"
#include "core/byteorder.h"
#include "core/charset.h"
#include "core/collate.h"
#include "core/errors.h"
#include "core/file.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/strings.h"
#include "core/tempfile.h"
#include "geometry/mapobject.h"
#include "kestrel/expr.h"
#include "kestrel/hooks.h"
#include "kestrel/kwids.h"
#include "res/msgids.h"
#include "selection/selection.h"
#include "tables/colindex.h"
#include "tables/indexfile.h"
#include "tables/indexkey.h"
#include "tables/memrows.h"
#include "tables/nativedat.h"
#include "tables/opentables.h"
#include "tables/queryrowids.h"
#include "tables/rowfetch.h"
#include "tables/searchcursor.h"
#include "tables/storedexpr.h"
#include "tables/tablerec.h"

namespace {

QueryAccessPlan gLastPlan{};

// ---- plan tree of a Where code ----------------------------------------------

enum : std::uint8_t {
    kItemColumn = 1,
    kItemConstant = 2,
    kItemOther = 3,
    kItemNode = 4,
    kItemRowId = 5,
    kItemObject = 6,
    kItemSubSelect = 7
};

struct PlanItem {
    std::uint8_t kind;
    int start, end;  // code byte span [start, end)
    int node;        // producing node, or -1
    BaseTableRec* base;
    int column;
    TableRec* rowIdTable;
    TableRec* sub;  // the query of a sub-select
};

struct PlanNode {
    int op;
    int start, end;  // whole span, operator byte included
    int parent;
    int count;
    PlanItem items[3];
    int comparison;  // any and all: the comparison applied to each list value
    bool subList;    // any and all: the list is the rows of a sub-select
};

bool IsArithmetic(int op) {
    return (op >= kKwIntDiv && op <= kKwDivide) || op == kKwPower || op == kKwConcat;
}

bool IsNodeOp(int op) {
    return op == kKwOr || op == kKwAnd || op == kKwNot || (op >= kKwEq && op <= kKwGt) || op == kKwBetween ||
           op == kKwAny || op == kKwAll || op == kKwIn || (op >= kKwWithin && op <= kKwLike);
}

// A node of the operator over the operand items it takes; `item` becomes the
// one item (of kind node) that stands for them.
void QueryPlanAddNode(std::vector<PlanNode>* nodes, const std::vector<PlanItem>& args, PlanItem* item, int op,
                      int type, int operand, int end) {
    const int pops = static_cast<int>(args.size());
    PlanNode n{};
    n.op = op;
    n.start = item->start;
    n.end = end;
    n.parent = -1;
    n.count = pops < 3 ? pops : 3;
    for (int i = 0; i < n.count; ++i) n.items[i] = args[static_cast<std::size_t>(i)];
    if (op == kKwAny || op == kKwAll) {
        n.comparison = operand;
        n.subList = type == 255 && n.items[1].kind == kItemSubSelect;
        if (!n.subList) n.items[1].kind = kItemOther;
    }
    int index = static_cast<int>(nodes->size());
    for (int i = 0; i < n.count; ++i)
        if (n.items[i].kind == kItemNode) (*nodes)[n.items[i].node].parent = index;
    nodes->push_back(n);
    item->kind = kItemNode;
    item->node = index;
}

// Builds the operand items and nodes of a code block; false on an operation it does not know.
bool ExprBuildPlanTree(const std::uint8_t* block, std::vector<PlanNode>* nodes) {
    std::vector<PlanItem> stack;
    const std::uint8_t* p = block;
    for (;;) {
        while (*p == kOpFiller) ++p;
        int at = static_cast<int>(p - block);
        int type = 0, operand = 0;
        int op = ExprNextOp(&p, &type, &operand);
        int end = static_cast<int>(p - block);
        if (op == kOpEnd) break;
        PlanItem item{};
        item.start = at;
        item.end = end;
        item.node = -1;
        if (op == kOpConstant) {
            const std::uint8_t* payload = block + operand;
            switch (type) {
                case kConstColumn:
                    item.kind = kItemColumn;
                    item.base = static_cast<BaseTableRec*>(ExprReadPtr(payload));
                    item.column = payload[kExprPtrSize];
                    break;
                case kConstObjectColumn:
                    item.kind = kItemObject;
                    item.base = static_cast<BaseTableRec*>(ExprReadPtr(payload));
                    break;
                case kConstRowId:
                    item.kind = kItemRowId;
                    item.rowIdTable = static_cast<TableRec*>(ExprReadPtr(payload));
                    break;
                case kConstSubSelect:
                case kConstSubSelectCorr:
                    item.kind = kItemSubSelect;
                    item.sub = static_cast<TableRec*>(ExprReadPtr(payload));
                    break;
                case kConstDerived:
                case kConstThird:
                    item.kind = kItemOther;
                    break;
                default:
                    item.kind = kItemConstant;
                    break;
            }
            stack.push_back(item);
            continue;
        }
        if (op == kOpVarProgram1 || op == kOpVarInteractive || op == kOpVarProgram2 || op == kOpVarProgram3) {
            item.kind = kItemConstant;
            stack.push_back(item);
            continue;
        }
        int pops = 0;
        bool node = IsNodeOp(op);
        if (op == kOpCallBuiltin || op == kOpCallLibrary || op == kOpCallProgram)
            pops = type;
        else if (op == kKwNegate || op == kKwNot)
            pops = 1;
        else if (op == kKwBetween)
            pops = 3;
        else if (op == kKwAny || op == kKwAll)
            pops = type == 255 ? 2 : type + 1;
        else if (IsArithmetic(op) || node)
            pops = 2;
        else
            return false;
        if (static_cast<int>(stack.size()) < pops) return false;
        std::vector<PlanItem> args(stack.end() - pops, stack.end());
        stack.resize(stack.size() - pops);
        item.start = pops ? args[0].start : at;
        if (node) {
            QueryPlanAddNode(nodes, args, &item, op, type, operand, end);
        } else {
            bool constant = op == kKwNegate || IsArithmetic(op) || pops > 0;
            for (const PlanItem& a : args)
                if (a.kind != kItemConstant) constant = false;
            item.kind = constant ? kItemConstant : kItemOther;
        }
        stack.push_back(item);
    }
    return stack.size() <= 1;
}

// The span to blank when a node is taken over: the node, and its parent's
// `and` byte when the parent is an `and`.
void BlankNode(std::uint8_t* block, const std::vector<PlanNode>& nodes, int index) {
    const PlanNode& n = nodes[index];
    ExprFillPadding(block + n.start, n.end - n.start);
    if (n.parent >= 0 && nodes[n.parent].op == kKwAnd) block[nodes[n.parent].end - 1] = kOpFiller;
}

// Evaluates the constant span of a code block on its own.
bool EvaluateSpan(ExprCode code, int start, int end, ValueCell* out) {
    MemHandle copy = nullptr;
    if (!StoredExprCopy(code, &copy)) return false;
    std::uint8_t* p = ExprBytes(copy);
    std::memmove(p, ExprBytes(code) + start, end - start);
    p[end - start] = kOpEnd;
    bool ok = EvaluateExpression(copy, out) != 0;
    FreeHandle(&copy);
    return ok;
}

// ---- access plan --------------------------------------------------------------

struct IndexPlan {
    IndexFile* file;
    IndexColumn* column;
    IndexKey key;
    ValueCell value;
};

// A search of the driving table's objects by the bounds of a constant object;
// the exact relation is tested by the condition's own code on each candidate.
struct SpatialPlan {
    IntRect bounds;
    bool empty;           // the constant has no object: no row can relate to it
    ExprCode test;        // the taken condition on its own
    std::uint8_t system;  // the driving table's coordinate system
};

void PlanDetailFree(QueryAccessPlan* plan) {
    if (!plan->detail) return;
    if (plan->kind == kAccessIndex) {
        auto* ip = static_cast<IndexPlan*>(plan->detail);
        IndexKeyFree(&ip->key);
        FreeValue(&ip->value);
        delete ip;
    } else if (plan->kind == kAccessSpatial) {
        auto* sp = static_cast<SpatialPlan*>(plan->detail);
        FreeHandle(&sp->test);
        delete sp;
    }
    plan->detail = nullptr;
}

void QueryAccessPlanFree(QueryAccessPlan* plan) {
    PlanDetailFree(plan);
    FreeHandle(&plan->valueText);
}

bool IsSpatialOp(int op) {
    return op >= kKwWithin && op <= kKwEntirelyWithin;
}

// The driving base table carries objects in a coordinate system.
bool HasObjects(const BaseTableRec* b) {
    return b && b->mapPart.storageKind != 0 && b->mapPart.coordsys.type != 0;
}

bool ConstantSide(const PlanItem& item) {
    return item.kind == kItemConstant || item.kind == kItemSubSelect;
}

// The comparison a node makes and which operand is its constant side; false
// when the node cannot serve as an access path. `x = any (select ...)` (and
// `x in (select ...)`) compares the column with each row of the sub-select.
bool NodeShape(const PlanNode& n, int* op, int* constSide) {
    if (n.op == kKwAny) {
        if (!n.subList || n.count != 2) return false;
        *op = n.comparison;
        *constSide = 1;
    } else {
        if ((n.op != kKwEq && !IsSpatialOp(n.op)) || n.count != 2) return false;
        *op = n.op;
        *constSide = ConstantSide(n.items[0]) ? 0 : ConstantSide(n.items[1]) ? 1 : -1;
        if (*constSide < 0) return false;
    }
    return *op == kKwEq || IsSpatialOp(*op);
}

int QueryPlanFindPath(const std::vector<PlanNode>& nodes, int index, TableRec* query, TableRec* driving) {
    if (index < 0) return -1;
    const PlanNode& n = nodes[index];
    if (n.op == kKwAnd) {
        for (int side : {1, 0}) {
            if (n.items[side].kind != kItemNode) continue;
            int found = QueryPlanFindPath(nodes, n.items[side].node, query, driving);
            if (found >= 0) return found;
        }
        return -1;
    }
    int op = 0, constSide = -1;
    if (!NodeShape(n, &op, &constSide)) return -1;
    const PlanItem& col = n.items[1 - constSide];
    BaseTableRec* first = query->bases[0];
    if (IsSpatialOp(op))
        return col.kind == kItemObject && col.base == first && HasObjects(first) ? index : -1;
    if (col.kind == kItemColumn && col.base == first && !first->edit) {
        if (col.column < 0 || col.column >= first->columnCount) return -1;
        int type = first->columns[col.column].cell.type;
        if (type == kColDecimal || type == kColDate) return -1;
        if (!TableIndexOf(first, col.column, nullptr, nullptr)) return -1;
        return index;
    }
    if (col.kind == kItemRowId && col.rowIdTable == driving) return index;
    return -1;
}

// A copy of the code that evaluates only the span [start, end).
bool CopySpan(ExprCode code, int start, int end, ExprCode* out) {
    if (!StoredExprCopy(code, out)) return false;
    std::uint8_t* p = ExprBytes(*out);
    // The operand data after the operations keeps its offsets.
    std::memmove(p, ExprBytes(code) + start, end - start);
    p[end - start] = kOpEnd;
    return true;
}

bool PlanSpatial(TableRec* query, const PlanNode& n, ValueCell* value, QueryAccessPlan* plan) {
    BaseTableRec* base = query->bases[0];
    auto* sp = new SpatialPlan{};
    int op = 0, constSide = 0;
    NodeShape(n, &op, &constSide);
    plan->kind = kAccessSpatial;
    plan->detail = sp;
    // Stated with the row's object first.
    plan->op = constSide == 0 ? MirrorOperator(op) : op;
    CoordSysTableIntern(&base->mapPart.coordsys, &sp->system);
    // The objects of a sub-select are searched for one by one when the walk starts.
    if (plan->sub) return true;
    if (!CopySpan(query->condition, n.start, n.end, &sp->test)) return false;
    if (value->type == kValObjectRef) ExprResolveOperand(value);
    if (value->type != kValObject) {
        ReportError(kSevError, kMsgBadOperands);
        return false;
    }
    if (!value->ptr || static_cast<const MapObject*>(value->ptr)->kind == kObjNone) {
        sp->empty = true;
        return true;
    }
    // The search rectangle is in the table's own coordinate system.
    std::uint8_t system = 0;
    ValueCell target{};
    target.type = kValObject;
    if (CoordSysTableIntern(&base->mapPart.coordsys, &system)) target.extra = system;
    if (!TransformObjectValue(value, &target)) return false;
    sp->bounds = static_cast<const MapObject*>(value->ptr)->bounds;
    return true;
}

bool QuerySetupAccess(TableRec* query, QueryAccessPlan* plan, const std::vector<PlanNode>& nodes, int chosen);
bool QueryPlanStart(TableRec* query, QueryAccessPlan* plan, const PlanNode& n, int op, ValueCell* value);

// Plans, prepares and strips one condition of the Where code.
bool QueryPlanAccessPath(TableRec* query, TableRec* driving, QueryAccessPlan* plan) {
    std::memset(plan, 0, sizeof *plan);
    // Only a table whose rows are its base table's rows one to one can be searched so.
    if (!query->condition || query->baseCount < 1) return true;
    if (driving->kind != kTableBase && driving->kind != kTableFourth) return true;
    std::uint8_t* block = ExprBytes(query->condition);
    std::vector<PlanNode> nodes;
    if (!ExprBuildPlanTree(block, &nodes) || nodes.empty()) return true;
    int root = static_cast<int>(nodes.size()) - 1;
    int chosen = QueryPlanFindPath(nodes, root, query, driving);
    if (chosen < 0) return true;
    return QuerySetupAccess(query, plan, nodes, chosen);
}

// Stores the plan of the chosen node: the constant side computed (or the
// sub-select kept), the search prepared, and the condition stripped from the code.
bool QuerySetupAccess(TableRec* query, QueryAccessPlan* plan, const std::vector<PlanNode>& nodes,
                      int chosen) {
    std::uint8_t* block = ExprBytes(query->condition);
    const PlanNode& n = nodes[chosen];
    int op = 0, constSide = 0;
    NodeShape(n, &op, &constSide);
    ValueCell value{};
    char text[256];
    if (n.items[constSide].kind == kItemSubSelect) {
        // The values are the sub-select's rows, taken when the walk starts.
        plan->sub = n.items[constSide].sub;
        StrCopyBounded(text, LoadResString(kMsgWordSubSelect), sizeof text);
    } else {
        if (!EvaluateSpan(query->condition, n.items[constSide].start, n.items[constSide].end, &value))
            return false;
        ValueToText(&value, text, sizeof text, -1, 0);
    }
    char* kept = nullptr;
    if (AllocHandle(static_cast<std::uint32_t>(std::strlen(text) + 1), &plan->valueText, &kept))
        std::memcpy(kept, text, std::strlen(text) + 1);
    if (!QueryPlanStart(query, plan, n, op, &value)) return false;
    BlankNode(block, nodes, chosen);
    return true;
}

// The plan's search prepared from the computed constant (taken over) or the
// kept sub-select: the index key, the row id, or the spatial transform.
bool QueryPlanStart(TableRec* query, QueryAccessPlan* plan, const PlanNode& n, int op, ValueCell* value) {
    int shapeOp = 0, constSide = 0;
    NodeShape(n, &shapeOp, &constSide);
    const PlanItem& col = n.items[1 - constSide];
    if (IsSpatialOp(op)) {
        bool ok = PlanSpatial(query, n, value, plan);
        FreeValue(value);
        return ok;
    }
    if (col.kind == kItemRowId) {
        std::int32_t row = 0;
        bool ok = plan->sub || ValueToInt(value, &row) != 0;
        plan->kind = kAccessRowId;
        plan->rowId = row;
        FreeValue(value);
        return ok;
    }
    auto* ip = new IndexPlan{};
    BaseTableRec* base = query->bases[0];
    TableIndexOf(base, col.column, &ip->file, &ip->column);
    if (!IndexKeyInit(&ip->key, ip->column->key.cell.type, ip->column->key.width)) {
        FreeValue(value);
        delete ip;
        return false;
    }
    ip->value = *value;
    *value = ValueCell{};
    plan->kind = kAccessIndex;
    plan->column = col.column;
    plan->detail = ip;
    return true;
}

// ---- join steps ----------------------------------------------------------------

// Index look-ups of join keys kept for one evaluation, at most this many keys.
constexpr std::size_t kJoinKeyCacheMax = 1 << 20;

struct JoinPlanStep {
    int op = 0;
    int outerColumn = -1, innerColumn = -1;
    IndexFile* file = nullptr;  // the inner column's index, when usable
    IndexColumn* index = nullptr;
    IndexKey key{};
    // Without an index: the inner rows of each key, made in one pass. With one:
    // the rows of the keys looked up so far.
    std::unordered_map<std::string, std::vector<std::int32_t>> rows;
};

// A key text of a value that equal values share: strings through the collation.
bool EqualityKey(const ValueCell* v, std::string* out) {
    out->clear();
    if (ValueIsStringFamily(v->type)) {
        const char* t = ValueText(v);
        std::string s = t ? t : "";
        while (!s.empty() && s.back() == ' ') s.pop_back();
        s.push_back('\0');
        StrMapBytes(&s[0], NormTableMain());
        out->assign("s");
        out->append(s.c_str());
        return true;
    }
    if (v->type == kValDate) {
        char text[32];
        ValueToText(v, text, sizeof text, -1, 0);
        out->assign("d");
        out->append(text);
        return true;
    }
    double x = 0;
    if (!ValueToDouble(v, &x)) return false;
    if (x == 0) x = 0;
    out->assign("n");
    out->append(reinterpret_cast<const char*>(&x), sizeof x);
    return true;
}

int BaseIndex(const TableRec* q, const BaseTableRec* b) {
    for (int i = 0; i < q->baseCount; ++i)
        if (q->bases[i] == b) return i;
    return -1;
}

enum : int { kJoinNone = 0, kJoinEquality = 1, kJoinSpatial = 2 };

// Whether a Where node can define a join step: "=" between two plain column
// references, or a spatial operator between two object columns.
int JoinConditionKind(const PlanNode& n) {
    if (n.op == kKwEq && n.items[0].kind == kItemColumn && n.items[1].kind == kItemColumn)
        return kJoinEquality;
    if (n.op >= kKwWithin && n.op <= kKwEntirelyWithin && n.items[0].kind == kItemObject &&
        n.items[1].kind == kItemObject)
        return kJoinSpatial;
    return kJoinNone;
}

bool QueryPlanJoins(TableRec* q, std::vector<JoinPlanStep>* steps) {
    steps->assign(q->baseCount - 1, JoinPlanStep{});
    std::vector<PlanNode> nodes;
    if (!q->condition || !ExprBuildPlanTree(ExprBytes(q->condition), &nodes) || nodes.empty()) {
        ReportError(kSevError, kMsgJoinNotPlanned);
        return false;
    }
    std::vector<int> work{static_cast<int>(nodes.size()) - 1};
    while (!work.empty()) {
        int index = work.back();
        work.pop_back();
        const PlanNode& n = nodes[index];
        if (n.op == kKwAnd) {
            // The right-hand side is walked first, so the last condition written wins.
            if (n.items[0].kind == kItemNode) work.push_back(n.items[0].node);
            if (n.items[1].kind == kItemNode) work.push_back(n.items[1].node);
            continue;
        }
        const int kind = JoinConditionKind(n);
        if (kind == kJoinNone) continue;
        const bool spatial = kind == kJoinSpatial;
        int a = BaseIndex(q, n.items[0].base), b = BaseIndex(q, n.items[1].base);
        if (a < 0 || b < 0 || a == b) continue;
        int ca = n.items[0].column, cb = n.items[1].column;
        int op = n.op;
        if (a > b) {
            std::swap(a, b);
            std::swap(ca, cb);
            op = MirrorOperator(op);
        }
        if (b != a + 1) {
            ReportError(kSevError, kMsgJoinNotAdjacent);
            ReportError(kSevError, kMsgJoinNotPlanned);
            return false;
        }
        JoinPlanStep& s = (*steps)[a];
        if (s.op) continue;
        s.op = op;
        s.outerColumn = spatial ? kColumnObject : ca;
        s.innerColumn = spatial ? kColumnObject : cb;
    }
    for (int i = 0; i + 1 < q->baseCount; ++i) {
        if ((*steps)[i].op) continue;
        ReportError(kSevError, kMsgJoinMissing, q->bases[i]->alias, q->bases[i + 1]->alias);
        ReportError(kSevError, kMsgJoinNotPlanned);
        return false;
    }
    return true;
}

// Readies the inner side of each step: its index, or a key table built by one pass.
bool QueryJoinOpen(TableRec* q, std::vector<JoinPlanStep>* steps) {
    for (int i = 0; i + 1 < q->baseCount; ++i) {
        JoinPlanStep& s = (*steps)[i];
        BaseTableRec* inner = q->bases[i + 1];
        TableRec* innerTable = q->sources[i + 1];
        if (s.op != kKwEq) {
            // Objects are found through the inner table's spatial search.
            continue;
        }
        if (!inner->edit && TableIndexOf(inner, s.innerColumn, &s.file, &s.index)) {
            if (IndexKeyInit(&s.key, s.index->key.cell.type, s.index->key.width)) continue;
        }
        s.file = nullptr;
        s.index = nullptr;
        std::int32_t count = TableRowCount(innerTable);
        std::string key;
        for (std::int32_t r = 1; r <= count; ++r) {
            if (!BaseTableLoadRow(inner, r)) continue;
            if (!EqualityKey(&inner->columns[s.innerColumn].cell, &key)) continue;
            s.rows[key].push_back(r);
        }
    }
    return true;
}

// ---- direct Where tests ---------------------------------------------------------

// A Where made only of comparisons between columns and constants (or two
// columns), joined by And, Or and Not, is tested straight on the row buffers:
// the very comparisons the evaluator makes, without its value stack. Only
// pairs that always compare are taken, so no row fails here where the
// evaluator would have reported; the rest goes to the evaluator.
struct DirectOperand {
    BaseTableRec* base = nullptr;  // the column's table, or null for a constant
    int column = 0;
    const ValueCell* constant = nullptr;
    // A number column read from its field in the record each row read fills,
    // while the walk leaves the column itself unread.
    const BaseFileRec* rawFile = nullptr;
    std::int32_t rawOffset = 0;
    mutable ValueCell rawCell{};
};

struct DirectTerm {
    int op = 0;  // And, Or, Not, Between or a comparison
    DirectOperand items[3];
    int children[2] = {-1, -1};
    bool numbers = false;  // every operand a number
    // A comparison of a text column with a text constant: which item is the
    // constant, and its text mapped once as the comparison maps both sides.
    int textConstant = -1;
    std::string mapped;
    const unsigned char* table = nullptr;
    bool multiByte = false;
    // Such a comparison tested on the column's bytes in the record each row
    // read fills, while the walk leaves the column itself unread.
    const BaseFileRec* rawFile = nullptr;
    std::int32_t rawOffset = 0;
    std::int32_t rawWidth = 0;
    // A comparison of an integer field read raw with a number constant: which
    // item is the field, the constant, and the integer nearest it. Another
    // integer lies at least half a unit from the constant, far past the
    // nearly-equal tolerance, so only that one needs CompareNumbers.
    int rawInteger = -1;
    double constantNumber = 0;
    std::int32_t nearestInteger = 0;
};

struct DirectWhere {
    std::vector<DirectTerm> terms;  // children before their parents; the last is the whole Where
    std::deque<ValueCell> constants;
    // The file whose fields the terms read raw, and the record they read:
    // the one each row read fills, or where the driver holds it.
    const BaseFileRec* rawFile = nullptr;
    const std::uint8_t* record = nullptr;
    DirectWhere() = default;
    DirectWhere(const DirectWhere&) = delete;
    DirectWhere& operator=(const DirectWhere&) = delete;
    ~DirectWhere() {
        for (ValueCell& v : constants) FreeValue(&v);
    }
};

enum : std::uint8_t { kSortNone, kSortNumber, kSortText, kSortDate, kSortLogical };

int SortOfType(int type) {
    if (type == kValLogical) return kSortLogical;
    if (type == kValDate) return kSortDate;
    if (ValueIsStringFamily(type)) return kSortText;
    if (type == kValDecimal || type == kValInteger || type == kValSmallInt || type == kValFloat)
        return kSortNumber;
    return kSortNone;
}

bool IsVariableOp(int op) {
    return op == kOpVarProgram1 || op == kOpVarInteractive || op == kOpVarProgram2 || op == kOpVarProgram3;
}

// A span of literal numbers and texts, a negated number or a variable: what
// gives the same value for every row and cannot fail.
bool PlainConstantSpan(const std::uint8_t* block, int start, int end, bool variables) {
    const std::uint8_t* p = block + start;
    int previous = -1;
    while (p < block + end) {
        if (*p == kOpFiller) {
            ++p;
            continue;
        }
        int type = 0, operand = 0;
        int op = ExprNextOp(&p, &type, &operand);
        if (op == kOpConstant && (type == kConstNumber || type == kConstString)) {
            previous = type == kConstNumber ? 1 : 2;
            continue;
        }
        if (op == kKwNegate && previous == 1) continue;
        if (variables && IsVariableOp(op)) {
            previous = 3;
            continue;
        }
        return false;
    }
    return true;
}

// `record`: the record a raw field is read from (DirectWhere::record).
const ValueCell* DirectValue(const DirectOperand& o, const std::uint8_t* record = nullptr) {
    if (o.rawFile && DatRecordNumber(record, o.rawOffset, &o.rawCell)) return &o.rawCell;
    return o.base ? &o.base->columns[o.column].cell : o.constant;
}

int DirectSort(const DirectOperand& o) {
    return SortOfType(DirectValue(o)->type);
}

// Whether two operands always compare: the same kind, or a logical on either
// side. A text constant against a date column becomes a date once, as the
// evaluator would make it for every row.
bool DirectPair(DirectOperand& a, DirectOperand& b) {
    for (DirectOperand* text : {&a, &b}) {
        DirectOperand* other = text == &a ? &b : &a;
        if (text->base || DirectSort(*text) != kSortText || DirectSort(*other) != kSortDate) continue;
        auto* cell = const_cast<ValueCell*>(text->constant);
        DateRec d{};
        // A text that is no date is the evaluator's to report, as it runs; the
        // queue can be put back only when it was empty.
        if (ErrCount() > 0) return false;
        if (!ValueToDate(cell, &d)) {
            ErrClear();
            return false;
        }
        FreeValue(cell);
        std::memset(cell, 0, sizeof *cell);
        cell->type = kValDate;
        cell->date = d;
    }
    int x = DirectSort(a), y = DirectSort(b);
    if (x == kSortNone || y == kSortNone) return false;
    return x == y || x == kSortLogical || y == kSortLogical;
}

// Readies a comparison of a text column with a text constant for
// CompareMappedTo: the constant mapped once, as StrCompareMapped maps it.
void MapTextConstant(DirectTerm* t) {
    for (int k = 0; k < 2; ++k) {
        const DirectOperand& c = t->items[k];
        const DirectOperand& column = t->items[1 - k];
        if (c.base || !column.base || DirectSort(c) != kSortText || DirectSort(column) != kSortText) continue;
        const unsigned char* table = NormTableMain();
        if (!table) return;
        const char* text = ValueText(c.constant);
        std::string mapped = text ? text : "";
        mapped.push_back('\0');
        StrMapBytes(&mapped[0], table);
        t->mapped.assign(mapped.c_str(), std::strlen(mapped.c_str()));
        t->table = table;
        t->multiByte = CharsetIsMultiByte(SysCharset()) != 0;
        t->textConstant = k;
        return;
    }
}

// StrCompareMapped(a, b) where `mapped` is b already mapped through `table`
// and a is the n bytes at `a` (none of them zero): a is mapped byte by byte
// as it is compared, a lead byte and the byte after it left as they are.
int CompareMappedSpan(const char* a, std::size_t n, const std::string& mapped, const unsigned char* table,
                      bool multiByte) {
    const auto* y = reinterpret_cast<const unsigned char*>(mapped.c_str());
    if (!multiByte) {
        // One byte a character: the same comparison without the lead-byte test per byte.
        const auto* s = reinterpret_cast<const unsigned char*>(a);
        for (std::size_t k = 0;; ++k) {
            const unsigned char x = k < n ? table[s[k]] : 0;
            if (x != y[k]) return x < y[k] ? -1 : 1;
            if (!x) return 0;
        }
    }
    const char* end = a + n;
    std::size_t j = 0;
    for (const char* p = a;; ++p) {
        unsigned char x = 0;
        bool pair = false;
        if (p < end) {
            pair = multiByte && StrIsLeadByte(p) && p + 1 < end;
            x = pair ? static_cast<unsigned char>(*p) : table[static_cast<unsigned char>(*p)];
        }
        if (x != y[j]) return x < y[j] ? -1 : 1;
        if (!x) return 0;
        ++j;
        if (pair) {
            ++p;
            x = static_cast<unsigned char>(*p);
            if (x != y[j]) return x < y[j] ? -1 : 1;
            ++j;
        }
    }
}

int CompareMappedTo(const char* a, const std::string& mapped, const unsigned char* table, bool multiByte) {
    return CompareMappedSpan(a, std::strlen(a), mapped, table, multiByte);
}

// The offset just past the last operation of a code block.
int CodeEnd(const std::uint8_t* block) {
    int last = 0;
    for (const std::uint8_t* p = block;;) {
        if (*p == kOpFiller) {
            ++p;
            continue;
        }
        int type = 0, operand = 0;
        if (ExprNextOp(&p, &type, &operand) == kOpEnd) return last;
        last = static_cast<int>(p - block);
    }
}

// The direct form of a Where, or null when a part of it needs the evaluator.
// Variables count as constants only when nothing in the query can change them.
std::unique_ptr<DirectWhere> MakeDirectWhere(ExprCode code, bool variables) {
    const std::uint8_t* block = ExprBytes(code);
    if (!block) return nullptr;
    std::vector<PlanNode> nodes;
    if (!ExprBuildPlanTree(block, &nodes) || nodes.empty() || nodes.back().end != CodeEnd(block))
        return nullptr;
    auto w = std::make_unique<DirectWhere>();
    w->terms.resize(nodes.size());
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const PlanNode& n = nodes[i];
        DirectTerm& t = w->terms[i];
        t.op = n.op;
        if (n.parent < 0 && i + 1 != nodes.size()) return nullptr;
        if (n.op == kKwAnd || n.op == kKwOr || n.op == kKwNot) {
            for (int k = 0; k < n.count; ++k) {
                if (n.items[k].kind != kItemNode) return nullptr;
                t.children[k] = n.items[k].node;
            }
            continue;
        }
        bool comparison = n.op >= kKwEq && n.op <= kKwGt;
        if (!comparison && n.op != kKwBetween) return nullptr;
        if (n.count != (comparison ? 2 : 3)) return nullptr;
        for (int k = 0; k < n.count; ++k) {
            const PlanItem& item = n.items[k];
            DirectOperand& o = t.items[k];
            if (item.kind == kItemColumn) {
                if (!item.base || item.column < 0 || item.column >= item.base->columnCount) return nullptr;
                o.base = item.base;
                o.column = item.column;
                continue;
            }
            if (item.kind != kItemConstant || !PlainConstantSpan(block, item.start, item.end, variables))
                return nullptr;
            ValueCell v{};
            if (!EvaluateSpan(code, item.start, item.end, &v)) return nullptr;
            w->constants.push_back(v);
            o.constant = &w->constants.back();
        }
        if (!DirectPair(t.items[0], t.items[1])) return nullptr;
        if (!comparison && !DirectPair(t.items[0], t.items[2])) return nullptr;
        t.numbers = true;
        for (int k = 0; k < n.count; ++k)
            if (DirectSort(t.items[k]) != kSortNumber) t.numbers = false;
        if (comparison) MapTextConstant(&t);
    }
    return w;
}

double NumberOf(const ValueCell* c) {
    return c->type == kValInteger ? c->lng : c->type == kValSmallInt ? c->shrt : c->num;
}

// CompareValues of two numbers without its conversions where the answer is
// plain: both integers, equal, or too far apart to be nearly equal (nearly
// equal numbers share their exponent, so they differ by less than 2e-15 of
// either).
int CompareNumbers(const ValueCell* a, const ValueCell* b) {
    bool ia = a->type == kValInteger || a->type == kValSmallInt;
    bool ib = b->type == kValInteger || b->type == kValSmallInt;
    if (ia && ib) {
        std::int32_t x = a->type == kValInteger ? a->lng : a->shrt;
        std::int32_t y = b->type == kValInteger ? b->lng : b->shrt;
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    double x = NumberOf(a), y = NumberOf(b);
    if (x == y) return 0;
    if (std::fabs(x - y) >= 4e-15 * std::max(std::fabs(x), std::fabs(y))) return x < y ? -1 : 1;
    int r = -2;
    CompareValues(a, b, &r, 0);
    return r;
}

int DirectCompare(const DirectTerm& t, const ValueCell* a, const ValueCell* b) {
    if (t.numbers) return CompareNumbers(a, b);
    if (t.textConstant >= 0) {
        const char* x = ValueText(t.textConstant == 1 ? a : b);
        int r = CompareMappedTo(x ? x : "", t.mapped, t.table, t.multiByte);
        return t.textConstant == 1 ? r : -r;
    }
    int r = -2;
    CompareValues(a, b, &r, 0);
    return r;
}

int RecordTextCompare(const DirectTerm& t, const std::uint8_t* record) {
    std::size_t n = 0;
    const char* x = DatRecordText(record, t.rawOffset, t.rawWidth, &n);
    int r = CompareMappedSpan(x ? x : "", x ? n : 0, t.mapped, t.table, t.multiByte);
    return t.textConstant == 1 ? r : -r;
}

bool OpHolds(int op, int r) {
    switch (op) {
        case kKwEq:
            return r == 0;
        case kKwNe:
            return r != 0;
        case kKwLe:
            return r != 1;
        case kKwGe:
            return r != -1;
        case kKwLt:
            return r == -1;
        default:
            return r == 1;
    }
}

// Readies a comparison of a raw integer field with a number constant for the
// short test of DirectTest.
void PrepareRawInteger(DirectTerm* t) {
    t->rawInteger = -1;
    if (!t->numbers || t->op < kKwEq || t->op > kKwGt) return;
    for (int k = 0; k < 2; ++k) {
        const DirectOperand& field = t->items[k];
        const DirectOperand& c = t->items[1 - k];
        if (!field.rawFile || c.base || !c.constant) continue;
        if (field.rawCell.type != kValInteger && field.rawCell.type != kValSmallInt) continue;
        const double v = NumberOf(c.constant);
        if (!(std::fabs(v) < 2147483647.0)) continue;
        t->rawInteger = k;
        t->constantNumber = v;
        t->nearestInteger = static_cast<std::int32_t>(std::lround(v));
        return;
    }
}

bool DirectTest(const DirectWhere& w, int index) {
    const DirectTerm& t = w.terms[index];
    if (t.rawInteger >= 0) {
        const DirectOperand& field = t.items[t.rawInteger];
        if (DatRecordNumber(w.record, field.rawOffset, &field.rawCell)) {
            const std::int32_t x = field.rawCell.type == kValInteger ? field.rawCell.lng : field.rawCell.shrt;
            if (x != t.nearestInteger) {
                const int r = x < t.constantNumber ? -1 : 1;
                return OpHolds(t.op, t.rawInteger == 0 ? r : -r);
            }
        }
    }
    switch (t.op) {
        case kKwAnd:
            return DirectTest(w, t.children[0]) && DirectTest(w, t.children[1]);
        case kKwOr:
            return DirectTest(w, t.children[0]) || DirectTest(w, t.children[1]);
        case kKwNot:
            return !DirectTest(w, t.children[0]);
        case kKwBetween: {
            const ValueCell* v = DirectValue(t.items[0], w.record);
            if (DirectCompare(t, v, DirectValue(t.items[1], w.record)) < 0) return false;
            return DirectCompare(t, v, DirectValue(t.items[2], w.record)) <= 0;
        }
        default:
            break;
    }
    // Equality of a field with a text needs no order: the bytes are matched as they are mapped.
    if (t.rawFile && !t.multiByte && (t.op == kKwEq || t.op == kKwNe))
        return DatRecordTextEquals(w.record, t.rawOffset, t.rawWidth, t.mapped, t.table) == (t.op == kKwEq);
    int r = t.rawFile
                ? RecordTextCompare(t, w.record)
                : DirectCompare(t, DirectValue(t.items[0], w.record), DirectValue(t.items[1], w.record));
    return OpHolds(t.op, r);
}

// Whether any code of a query's columns calls a program's function (which may
// change a variable between rows).
bool ColumnsCallPrograms(TableRec* q) {
    QueryColumn* columns = TableColumns(q);
    for (int i = 0; columns && i < q->columnCount; ++i) {
        for (MemHandle code : {columns[i].expression, columns[i].weight}) {
            for (const std::uint8_t* p = ExprBytes(code); p;) {
                if (*p == kOpFiller) {
                    ++p;
                    continue;
                }
                int type = 0, operand = 0;
                int op = ExprNextOp(&p, &type, &operand);
                if (op == kOpEnd) break;
                if (op == kOpCallProgram || op == kOpCallLibrary) return true;
            }
        }
    }
    return false;
}

// ---- evaluation -------------------------------------------------------------------

// The walk over the combinations of one query: the driving table's rows (all
// of them, or those its access plan delivers) and, below each, the inner
// rows that each join step finds for the row above it.
struct EvalState {
    TableRec* q = nullptr;
    TableRec* driving = nullptr;
    QueryAccessPlan plan{};
    std::vector<JoinPlanStep> steps;
    bool stepsOpen = false;
    std::uint8_t restart = 1;  // 0 continue, 1 from the first row, 2 from drivingRow + 1
    bool active = false;
    bool failed = false;  // the Where condition could not be evaluated
    std::int32_t drivingRow = 0;
    // The driving rows an index or spatial plan delivers, and the next of them.
    std::vector<std::int32_t> planRows;
    std::size_t planNext = 0;
    bool planStarted = false;
    // Per depth from 1: the inner rows found for the current outer row.
    struct Level {
        std::vector<std::int32_t> rows;
        std::size_t next = 0;
    };
    std::vector<Level> levels;
    // The Where tested on the row buffers, made at the first row of a walk.
    std::unique_ptr<DirectWhere> direct;
    ExprCode directFrom = nullptr;
    bool directTried = false;
    // The driving table's rows as a sequential walk reads them.
    RowScan scan{};
    // The combinations that asked for a break since the walk started.
    std::uint32_t breakAsks = 0;
};

std::unordered_map<const TableRec*, EvalState*> gEvals;
bool gInterrupted = false;

EvalState* EvalOf(const TableRec* q) {
    auto it = gEvals.find(q);
    return it == gEvals.end() ? nullptr : it->second;
}

void QueryJoinClose(std::vector<JoinPlanStep>* steps) {
    for (JoinPlanStep& s : *steps) {
        if (s.index) IndexKeyFree(&s.key);
        s.index = nullptr;
        s.file = nullptr;
        s.rows.clear();
    }
}

void EvalFree(const TableRec* q) {
    EvalState* st = EvalOf(q);
    if (!st) return;
    gEvals.erase(q);
    QueryJoinClose(&st->steps);
    PlanDetailFree(&st->plan);
    FreeHandle(&st->plan.valueText);
    delete st;
}

bool Joined(const EvalState* st) {
    return st->q->sourceCount > 1 && st->q->baseCount > 1;
}

// Rows of `index` whose key equals the one just searched for, in index order.
void CollectEqualEntries(IndexFile* file, IndexColumn* index, std::vector<std::int32_t>* rows) {
    std::uint8_t start[256];
    int width = index->key.width;
    std::memcpy(start, index->key.bytes, width);
    do {
        if (std::memcmp(start, index->key.bytes, width) != 0) break;
        rows->push_back(index->key.row);
    } while (IndexNextEntry(file, index, nullptr));
}

// The inner rows whose objects' bounds meet the outer object's; the Where
// condition then tests the relation itself. A row without an object joins nothing.
void SpatialCandidates(EvalState* st, int d, BaseTableRec* outer, BaseTableRec* inner,
                       std::vector<std::int32_t>* rows) {
    if (!outer->mapPart.storageKind || !inner->mapPart.storageKind) return;
    MapObject object;
    InitMapObject(&object, kObjNone);
    if (!ObjectRefValid(outer, nullptr, 0, &object) || object.kind == kObjNone) {
        ObjFreeData(&object);
        return;
    }
    IntRect bounds = object.bounds;
    ObjFreeData(&object);
    TableRec* innerTable = st->q->sources[d];
    SearchCursor cursor;
    bool sameSystem = CSysSameAs(&outer->mapPart.coordsys, &inner->mapPart.coordsys, 0) != 0;
    bool opened = sameSystem ? SearchCursorOpenRect(&cursor, innerTable, &bounds) != 0
                             : SearchCursorOpen(&cursor, innerTable) != 0;
    if (opened) {
        MapObject found;
        InitMapObject(&found, kObjNone);
        while (SearchCursorNext(&cursor, 0, &found, nullptr)) {
            rows->push_back(found.rowId);
            ObjFreeData(&found);
            InitMapObject(&found, kObjNone);
        }
        ObjFreeData(&found);
    }
    SearchCursorClose(&cursor);
    std::sort(rows->begin(), rows->end());
}

// A text that equal search keys share (the key as MakeFieldKey made it).
bool SearchKeyText(const IndexKey* key, std::string* out) {
    const ValueCell& c = key->cell;
    if (c.type == kValString) {
        const char* t = ValueText(&c);
        if (!t) return false;
        out->assign("s");
        out->append(t);
        return true;
    }
    double x = 0;
    if (c.type == kValDate || !ValueToDouble(&c, &x)) return false;
    out->assign("n");
    out->append(reinterpret_cast<const char*>(&x), sizeof x);
    return true;
}

// Finds the inner rows of step d - 1 for the current row of base table d - 1.
void FillLevel(EvalState* st, int d) {
    EvalState::Level& level = st->levels[d];
    level.rows.clear();
    level.next = 0;
    JoinPlanStep& s = st->steps[d - 1];
    BaseTableRec* outer = st->q->bases[d - 1];
    BaseTableRec* inner = st->q->bases[d];
    if (s.op != kKwEq) {
        SpatialCandidates(st, d, outer, inner, &level.rows);
        return;
    }
    const ValueCell* value = &outer->columns[s.outerColumn].cell;
    if (s.index) {
        if (!MakeFieldKey(value, &s.key, outer->columns[s.outerColumn].decimals, IndexFileSortCrc(s.file)))
            return;
        // Outer rows often share a key: each key is looked up in the index once per evaluation.
        std::string cached;
        bool cacheable = SearchKeyText(&s.key, &cached);
        if (cacheable) {
            auto hit = s.rows.find(cached);
            if (hit != s.rows.end()) {
                level.rows = hit->second;
                return;
            }
        }
        if (IndexFindEntry(s.file, s.index, &s.key)) CollectEqualEntries(s.file, s.index, &level.rows);
        if (cacheable && s.rows.size() < kJoinKeyCacheMax) s.rows.emplace(std::move(cached), level.rows);
        return;
    }
    std::string key;
    if (!EqualityKey(value, &key)) return;
    auto it = s.rows.find(key);
    if (it != s.rows.end()) level.rows = it->second;
}

void UseRecordText(EvalState* st, DirectWhere* w);

// The direct form of the query's Where, made at the first row of a walk; null
// when the evaluator tests it.
DirectWhere* DirectOf(EvalState* st) {
    if (!st->directTried || st->directFrom != st->q->condition) {
        st->directTried = true;
        st->directFrom = st->q->condition;
        st->direct = MakeDirectWhere(st->q->condition, !ColumnsCallPrograms(st->q));
        if (st->direct) UseRecordText(st, st->direct.get());
    }
    return st->direct.get();
}

bool Accepted(EvalState* st) {
    if (!st->q->condition) return true;
    if (DirectWhere* w = DirectOf(st)) {
        if (w->rawFile) w->record = DatRecordOf(w->rawFile);
        return DirectTest(*w, static_cast<int>(w->terms.size()) - 1);
    }
    ValueCell v{};
    if (!EvaluateExpression(st->q->condition, &v)) {
        st->failed = true;
        return false;
    }
    bool ok = ValueIsTrue(&v) != 0;
    FreeValue(&v);
    return ok;
}

// The exact relation of a spatial plan for the driving row just read.
bool SpatialTest(EvalState* st) {
    auto* sp = static_cast<SpatialPlan*>(st->plan.detail);
    ValueCell v{};
    if (!EvaluateExpression(sp->test, &v)) {
        ErrClear();
        return false;
    }
    bool ok = ValueIsTrue(&v) != 0;
    FreeValue(&v);
    return ok;
}

// Each value of a sub-select's first column, in row order; rows that cannot
// be read are passed over. False when the walk stopped on an error.
template <typename Fn>
bool ForEachSubValue(TableRec* sub, Fn fn) {
    const ExprSubSelectHooks* hooks = ExprGetSubSelectHooks();
    if (!hooks->rowValue) return false;
    for (std::int32_t row = 1;; ++row) {
        ValueCell v{};
        int errors = ErrCount();
        Flag16 got = hooks->rowValue(sub, row, 1, &v);
        if (!got) {
            FreeValue(&v);
            return ErrCount() == errors;
        }
        if (v.type != kValNone) fn(&v);
        FreeValue(&v);
    }
}

// The index entries whose key equals a value; a text longer than the indexed
// width matches no row.
void IndexRows(EvalState* st, IndexPlan* ip, const ValueCell* value) {
    BaseTableRec* base = st->q->bases[0];
    int decimals = base->columns[st->plan.column].decimals;
    if (ValueIsStringFamily(value->type) && ValueText(value) &&
        static_cast<int>(std::strlen(ValueText(value))) > ip->key.width)
        return;
    if (!MakeFieldKey(value, &ip->key, decimals, IndexFileSortCrc(ip->file))) return;
    if (IndexFindEntry(ip->file, ip->column, &ip->key))
        CollectEqualEntries(ip->file, ip->column, &st->planRows);
}

// The driving rows whose objects' bounds meet `object` (in the table's
// system); with `exact`, only those the plan's operator relates to it.
void SpatialRows(EvalState* st, const IntRect& bounds, const ValueCell* exact) {
    auto* sp = static_cast<SpatialPlan*>(st->plan.detail);
    SearchCursor cursor;
    if (SearchCursorOpenRect(&cursor, st->driving, &bounds)) {
        MapObject found;
        InitMapObject(&found, kObjNone);
        while (SearchCursorNext(&cursor, exact ? 1 : 0, &found, nullptr)) {
            bool take = true;
            if (exact) {
                ValueCell row{};
                row.type = kValObject;
                row.ptr = &found;
                row.extra = sp->system;
                take = SpatialOperator(&row, exact, st->plan.op) != 0;
            }
            if (take) st->planRows.push_back(found.rowId);
            ObjFreeData(&found);
            InitMapObject(&found, kObjNone);
        }
        ObjFreeData(&found);
    }
    SearchCursorClose(&cursor);
}

// The driving rows of an index, row-id or spatial plan, each once, in row order.
void StartPlan(EvalState* st) {
    st->planStarted = true;
    st->planRows.clear();
    st->planNext = 0;
    QueryAccessPlan* plan = &st->plan;
    std::int32_t rowCount = TableRowCount(st->driving);
    if (plan->kind == kAccessIndex) {
        auto* ip = static_cast<IndexPlan*>(plan->detail);
        if (plan->sub)
            ForEachSubValue(plan->sub, [&](const ValueCell* v) { IndexRows(st, ip, v); });
        else
            IndexRows(st, ip, &ip->value);
    } else if (plan->kind == kAccessSpatial) {
        auto* sp = static_cast<SpatialPlan*>(plan->detail);
        if (plan->sub) {
            ValueCell target{};
            target.type = kValObject;
            target.extra = sp->system;
            int errors = ErrCount();
            ForEachSubValue(plan->sub, [&](const ValueCell* v) {
                // A row without an object relates to nothing.
                if (v->type != kValObject || !v->ptr ||
                    static_cast<const MapObject*>(v->ptr)->kind == kObjNone)
                    return;
                ValueCell object{};
                if (!CopyValue(&object, v)) return;
                if (TransformObjectValue(&object, &target))
                    SpatialRows(st, static_cast<const MapObject*>(object.ptr)->bounds, &object);
                FreeValue(&object);
            });
            // Sub-select rows whose objects cannot be used are passed over without a report.
            if (ErrCount() > errors) ErrClear();
        } else if (!sp->empty) {
            SpatialRows(st, sp->bounds, nullptr);
        }
    } else if (plan->kind == kAccessRowId) {
        auto add = [&](std::int32_t row) {
            if (row >= 1 && row <= rowCount) st->planRows.push_back(row);
        };
        if (plan->sub) {
            ForEachSubValue(plan->sub, [&](const ValueCell* v) {
                std::int32_t row = 0;
                if (ValueToInt(v, &row)) add(row);
            });
        } else {
            add(plan->rowId);
        }
    }
    std::sort(st->planRows.begin(), st->planRows.end());
    st->planRows.erase(std::unique(st->planRows.begin(), st->planRows.end()), st->planRows.end());
}

// The driving table's next row in order (QueryNextSequentialRow without the look-up).
Flag16 SequentialRow(EvalState* st, std::int16_t* end) {
    TableRec* q = st->q;
    TableRec* from = q->kind == kTableBase || q->kind == kTableFourth ? q : st->driving;
    if (st->scan.table != from || !from) RowScanStart(&st->scan, from);
    std::int32_t row = st->drivingRow + 1;
    Flag16 loaded = RowScanNext(&st->scan, row, end);
    if (!*end) st->drivingRow = row;
    return loaded;
}

// The access plan's candidate rows are gathered again when the next walk starts.
void QueryAccessPlanRestart(EvalState* st) {
    st->planStarted = false;
    st->planRows.clear();
    st->planNext = 0;
}

// Positions the driving table on the next candidate row of the access plan
// that satisfies it (1), or sets atEnd (0).
Flag16 QueryAccessPlanNext(EvalState* st, const std::int32_t* onlyRow, bool* atEnd) {
    *atEnd = false;
    if (!st->planStarted) StartPlan(st);
    for (;;) {
        if (st->planNext >= st->planRows.size()) {
            *atEnd = true;
            return 0;
        }
        std::int32_t row = st->planRows[st->planNext++];
        if (onlyRow && row != *onlyRow) {
            if (row > *onlyRow) {
                *atEnd = true;
                return 0;
            }
            continue;
        }
        if (!FetchRow(st->driving, kFetchRow, row, nullptr, nullptr, nullptr)) continue;
        if (st->plan.kind == kAccessSpatial && !st->plan.sub && !SpatialTest(st)) continue;
        st->drivingRow = row;
        return 1;
    }
}

// Positions the driving table on its next row; false at the end.
bool NextDrivingRow(EvalState* st, const std::int32_t* onlyRow) {
    for (;;) {
        if (st->plan.kind != kAccessNone) {
            bool atEnd = false;
            return QueryAccessPlanNext(st, onlyRow, &atEnd) != 0;
        }
        std::int16_t end = 0;
        if (onlyRow && st->drivingRow + 1 != *onlyRow) {
            if (st->drivingRow >= *onlyRow) return false;
            st->drivingRow = *onlyRow - 1;
        }
        if (SequentialRow(st, &end)) return true;
        if (end) return false;
    }
}

// Whether the user asked to stop the walk, told once. Each of a walk's first
// combinations asks, then every 64th: the clock the question reads costs
// more than testing a row.
bool BreakAsked(EvalState* st, MessageId breakMessage) {
    if (!breakMessage) return false;
    const std::uint32_t n = ++st->breakAsks;
    if ((n > 1024 && (n & 63) != 0) || !KestrelUserBreak()) return false;
    char text[256];
    TableFormatMessage(text, sizeof text, breakMessage, nullptr, nullptr);
    ShowWarningBox(text);
    gInterrupted = true;
    st->active = false;
    return true;
}

// The native file a walk of one table in row order may read record by
// record: its Where tested whole on the fields of the record, no column of
// the row decoded (WalkColumns left none to read), no edit or row cache in
// the way. Null when the rows take the general way.
BaseTableRec* RecordWalkBase(EvalState* st) {
    TableRec* q = st->q;
    TableRec* from = q->kind == kTableBase || q->kind == kTableFourth ? q : st->driving;
    if (!from || !q->condition || from->kind != kTableBase || from->joinByIndex || from->baseCount < 1)
        return nullptr;
    BaseTableRec* b = from->bases[0];
    if (!b || b->file.driverType != kDriverNative || (b->edit && !b->bypassEdit) || b->file.rowCache)
        return nullptr;
    // The direct form first: it may leave more columns unread.
    if (!DirectOf(st) || !DatReadsNoColumn(&b->file, b->columns)) return nullptr;
    return b;
}

// EvaluateNext over such a file: the rows read and tested as RowScanNext and
// Accepted would, without the steps between them.
bool RecordWalkNext(EvalState* st, BaseTableRec* b, MessageId breakMessage) {
    TableRec* from = st->q->kind == kTableBase || st->q->kind == kTableFourth ? st->q : st->driving;
    DirectWhere& w = *st->direct;
    const int top = static_cast<int>(w.terms.size()) - 1;
    TableActivityFlag = 1;
    for (;;) {
        if (BreakAsked(st, breakMessage)) return false;
        const std::int32_t row = st->drivingRow + 1;
        if (row > b->file.rowCount + b->appendedRows) {
            st->active = false;
            return false;
        }
        st->drivingRow = row;
        from->currentRow = row;
        w.record = DatRecordInPlace(&b->file, row);
        if (!w.record) {
            TableClearRowBuffers(from);
            continue;
        }
        if (DirectTest(w, top)) return true;
    }
}

// The core of QueryEvaluateRows.
bool EvaluateNext(EvalState* st, MessageId breakMessage, const std::int32_t* onlyRow) {
    if (!st->active) return false;
    const int deepest = Joined(st) ? st->q->baseCount - 1 : 0;
    int d = deepest;
    if (st->restart) {
        if (st->restart == 1) {
            QueryAccessPlanRestart(st);
            st->drivingRow = 0;
            st->scan = RowScan{};
            st->breakAsks = 0;
            st->directTried = false;
            st->direct.reset();
            // The index look-ups of an earlier walk may no longer hold.
            for (JoinPlanStep& s : st->steps)
                if (s.index) s.rows.clear();
        }
        st->restart = 0;
        d = 0;
        st->failed = false;
    }
    gInterrupted = false;
    if (deepest == 0 && !onlyRow && st->plan.kind == kAccessNone)
        if (BaseTableRec* b = RecordWalkBase(st)) return RecordWalkNext(st, b, breakMessage);
    if (static_cast<int>(st->levels.size()) < deepest + 1) st->levels.resize(deepest + 1);
    for (;;) {
        if (BreakAsked(st, breakMessage)) return false;
        if (d == 0) {
            if (!NextDrivingRow(st, onlyRow)) {
                st->active = false;
                return false;
            }
            if (deepest == 0) {
                if (Accepted(st)) return true;
                if (st->failed) {
                    st->active = false;
                    return false;
                }
                continue;
            }
            FillLevel(st, 1);
            d = 1;
            continue;
        }
        EvalState::Level& level = st->levels[d];
        if (level.next >= level.rows.size()) {
            --d;
            continue;
        }
        std::int32_t row = level.rows[level.next++];
        if (!BaseTableLoadRow(st->q->bases[d], row)) continue;
        if (d < deepest) {
            FillLevel(st, d + 1);
            ++d;
            continue;
        }
        if (Accepted(st)) return true;
        if (st->failed) {
            st->active = false;
            return false;
        }
    }
}

// A walk for a query that QueryPrepare did not set up: its joins planned and readied.
EvalState* EvalNew(TableRec* q) {
    EvalFree(q);
    auto* st = new EvalState{};
    st->q = q;
    st->driving = q->sourceCount > 0 ? q->sources[0] : q;
    gEvals[q] = st;
    return st;
}

// ---- sort and group keys --------------------------------------------------------

void PutBigEndian(std::uint8_t* out, std::uint64_t v, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) {
        out[i] = static_cast<std::uint8_t>(v);
        v >>= 8;
    }
}

// What QueryColumnEval gives for a column whose code (an aggregate's: its
// argument) is a plain reference to a base table's column, read where the
// row holds it, without a copy; null for any other code.
const ValueCell* PlainColumnValue(const QueryColumn* column) {
    BaseTableRec* base = nullptr;
    int number = 0;
    if (!column->expression || !StoredExprColumnRef(column->expression, &base, &number)) return nullptr;
    const ValueCell* v = BaseColumnValue(base, number);
    // A text column without its text is the evaluator's to report.
    return v && ValueIsStringFamily(v->type) && !ValueText(v) ? nullptr : v;
}

bool KeyItem(std::uint8_t* out, const SortKeyItem& item, QueryColumn* column) {
    ValueCell v{};
    const ValueCell* in = PlainColumnValue(column);
    if (!in) {
        if (!QueryColumnEval(column, &v)) return false;
        in = &v;
    }
    int type = item.type;
    if (column->aggregate) type = column->aggregate == kKwCount ? kValInteger : kValFloat;
    switch (type) {
        case kValString:
        case kValStringLit:
        case kValChar:
        case kValName:
        case kValNameLit: {
            const char* t = ValueText(in);
            // One buffer for every key: a key is made for each row.
            static std::string s;
            s.assign(t ? t : "");
            s.push_back('\0');
            StrMapBytes(&s[0], NormTableMain());
            std::size_t n =
                std::min<std::size_t>(std::strlen(s.c_str()), item.width > 0 ? item.width - 1 : 0);
            std::memcpy(out, s.c_str(), n);
            break;
        }
        case kValDecimal:
        case kValFloat: {
            double x = 0;
            ValueToDouble(in, &x);
            std::uint64_t bits;
            std::memcpy(&bits, &x, sizeof bits);
            bits = (bits >> 63) ? ~bits : bits ^ (1ull << 63);
            PutBigEndian(out, bits, 8);
            break;
        }
        case kValInteger: {
            std::int32_t n = 0;
            ValueToInt(in, &n);
            PutBigEndian(out, static_cast<std::uint32_t>(n) ^ 0x80000000u, 4);
            break;
        }
        case kValSmallInt: {
            std::int16_t n = 0;
            ValueToSmallInt(in, &n);
            PutBigEndian(out, static_cast<std::uint16_t>(n) ^ 0x8000u, 2);
            break;
        }
        case kValDate: {
            DateRec d{};
            ValueToDate(in, &d);
            PutBigEndian(out, static_cast<std::uint16_t>(d.year), 2);
            out[2] = static_cast<std::uint8_t>(d.month);
            out[3] = static_cast<std::uint8_t>(d.day);
            break;
        }
        case kValLogical:
            out[0] = ValueIsTrue(in) ? 1 : 0;
            break;
        default: {
            char text[256];
            ValueToText(in, text, sizeof text, -1, 0);
            std::size_t n = std::min<std::size_t>(std::strlen(text), item.width);
            std::memcpy(out, text, n);
            break;
        }
    }
    FreeValue(&v);
    if (item.descending)
        for (int i = 0; i < item.width; ++i) out[i] = static_cast<std::uint8_t>(~out[i]);
    return true;
}

// The columns of each base table that a query's walk reads: those its Where
// and its joins name, and those of its columns that a grouping evaluates or
// an ordering keys on. While it lives, the native driver decodes
// only those; afterwards each table's current row is read whole again. Left
// unset when something in the query may read other columns (a function, a
// derived column, an object, a sub-select, a name looked up as it runs) or a
// source is not a base table.
class WalkColumns {
  public:
    WalkColumns(EvalState* st, const SortKeySpec* grouping, const SortKeySpec* ordering);
    ~WalkColumns();
    WalkColumns(const WalkColumns&) = delete;
    WalkColumns& operator=(const WalkColumns&) = delete;
    bool Serves(const EvalState* st) const { return set_ && st == st_; }
    // Text columns that only the Where names and that it only compares with
    // text constants are compared in the record and left unread, and so are
    // number columns that only the Where reads.
    void UseRecordText(DirectWhere* w);

  private:
    // What a column is read for: the Where, or anything else (a grouping, an ordering, a join).
    enum : std::uint8_t { kReadOther = 1, kReadCondition = 2 };
    bool Mark(ExprCode code, std::uint8_t why);
    EvalState* st_;
    TableRec* q_;
    std::vector<std::vector<std::uint8_t>> marks_;
    bool set_ = false;
    bool recordText_ = false;
    WalkColumns* outer_ = nullptr;
};

// The walk whose column reads are set, innermost first.
WalkColumns* gWalkColumnsActive = nullptr;

void UseRecordText(EvalState* st, DirectWhere* w) {
    if (gWalkColumnsActive && gWalkColumnsActive->Serves(st)) gWalkColumnsActive->UseRecordText(w);
}

void WalkColumns::UseRecordText(DirectWhere* w) {
    if (q_->baseCount != 1 || marks_.size() != 1) return;
    BaseTableRec* b = q_->bases[0];
    const auto count = static_cast<std::size_t>(b->columnCount);
    if (marks_[0].size() != count) return;
    // Every use of the column must be such a comparison.
    std::vector<int> uses(count, 0), comparisons(count, 0);
    for (const DirectTerm& t : w->terms) {
        for (const DirectOperand& o : t.items)
            if (o.base == b && o.column >= 0 && static_cast<std::size_t>(o.column) < count) ++uses[o.column];
        if (t.textConstant < 0) continue;
        const DirectOperand& c = t.items[1 - t.textConstant];
        if (c.base == b && c.column >= 0 && static_cast<std::size_t>(c.column) < count)
            ++comparisons[c.column];
    }
    for (std::size_t column = 0; column < count; ++column) {
        if (uses[column] == 0 || uses[column] != comparisons[column] || marks_[0][column] != kReadCondition)
            continue;
        std::int32_t offset = 0, width = 0;
        if (!DatTextFieldPlace(&b->file, b->columns, static_cast<int>(column), &offset, &width)) continue;
        for (DirectTerm& t : w->terms) {
            if (t.textConstant < 0) continue;
            const DirectOperand& c = t.items[1 - t.textConstant];
            if (c.base != b || c.column != static_cast<int>(column)) continue;
            t.rawFile = &b->file;
            w->rawFile = &b->file;
            t.rawOffset = offset;
            t.rawWidth = width;
        }
        marks_[0][column] = 0;
        recordText_ = true;
    }
    // A number column that only the Where reads is read from its field as each term compares it.
    for (std::size_t column = 0; column < count; ++column) {
        std::int32_t offset = 0;
        if (uses[column] == 0 || marks_[0][column] != kReadCondition ||
            !DatNumberFieldPlace(&b->file, b->columns, static_cast<int>(column), &offset))
            continue;
        for (DirectTerm& t : w->terms)
            for (DirectOperand& o : t.items) {
                if (o.base != b || o.column != static_cast<int>(column)) continue;
                o.rawFile = &b->file;
                w->rawFile = &b->file;
                o.rawOffset = offset;
                o.rawCell = ValueCell{};
                o.rawCell.type = b->columns[column].cell.type;
            }
        marks_[0][column] = 0;
        recordText_ = true;
    }
    for (DirectTerm& t : w->terms) PrepareRawInteger(&t);
    // The driver takes the changed marks afresh.
    if (recordText_) DatReadOnlyColumns(&b->file, marks_[0].data());
}

bool WalkColumns::Mark(ExprCode code, std::uint8_t why) {
    const std::uint8_t* block = ExprBytes(code);
    if (!block) return true;
    for (const std::uint8_t* p = block;;) {
        if (*p == kOpFiller) {
            ++p;
            continue;
        }
        int type = 0, operand = 0;
        int op = ExprNextOp(&p, &type, &operand);
        if (op == kOpEnd) return true;
        if (op == kOpCallProgram || op == kOpCallLibrary || op == kOpCallBuiltin) return false;
        if (op != kOpConstant) continue;
        if (type == kConstColumn) {
            const std::uint8_t* payload = block + operand;
            int i = BaseIndex(q_, static_cast<BaseTableRec*>(ExprReadPtr(payload)));
            int column = payload[kExprPtrSize];
            if (i < 0 || column >= static_cast<int>(marks_[i].size())) return false;
            marks_[i][column] |= why;
        } else if (type != kConstNumber && type != kConstString && type != kConstRowId) {
            return false;
        }
    }
}

WalkColumns::WalkColumns(EvalState* st, const SortKeySpec* grouping, const SortKeySpec* ordering)
    : st_(st), q_(st->q) {
    TableRec* q = q_;
    if (q->sourceCount != q->baseCount || q->baseCount < 1) return;
    for (int i = 0; i < q->baseCount; ++i) {
        TableRec* s = q->sources[i];
        BaseTableRec* b = q->bases[i];
        if (!s || s->kind != kTableBase || s->baseCount != 1 || s->bases[0] != b || !b || b->edit ||
            b->file.driverType != kDriverNative || b->file.rowCache || DatReadsOnlySome(&b->file))
            return;
        for (int j = 0; j < i; ++j)
            if (q->bases[j] == b) return;
        marks_.emplace_back(static_cast<std::size_t>(b->columnCount), 0);
    }
    if (!Mark(q->condition, kReadCondition)) return;
    QueryColumn* columns = TableColumns(q);
    if (grouping) {
        for (int i = 0; columns && i < q->columnCount; ++i)
            if (!Mark(columns[i].expression, kReadOther) || !Mark(columns[i].weight, kReadOther)) return;
    } else if (ordering) {
        for (int k = 0; k < ordering->count && k < kSortKeyItemsMax; ++k) {
            int i = ordering->items[k].column;
            if (!columns || i < 0 || i >= q->columnCount || !Mark(columns[i].expression, kReadOther)) return;
        }
    }
    // A sub-select that gives the driving rows reads its own rows, maybe of the same tables, during the walk.
    if (st->plan.kind == kAccessSpatial || st->plan.sub) return;
    for (std::size_t d = 0; d < st->steps.size() && d + 1 < marks_.size(); ++d) {
        const JoinPlanStep& s = st->steps[d];
        if (s.op != kKwEq) return;
        if (s.outerColumn < 0 || s.outerColumn >= static_cast<int>(marks_[d].size())) return;
        marks_[d][s.outerColumn] |= kReadOther;
    }
    set_ = true;
    for (int i = 0; i < q->baseCount && set_; ++i)
        set_ = DatReadOnlyColumns(&q->bases[i]->file, marks_[i].data()) != 0;
    if (!set_)
        for (int i = 0; i < q->baseCount; ++i) DatReadOnlyColumns(&q->bases[i]->file, nullptr);
    if (set_) {
        outer_ = gWalkColumnsActive;
        gWalkColumnsActive = this;
    }
}

WalkColumns::~WalkColumns() {
    if (!set_) return;
    gWalkColumnsActive = outer_;
    // The record the comparisons read is only the walk's to trust.
    if (recordText_) {
        st_->direct.reset();
        st_->directTried = false;
    }
    for (int i = 0; i < q_->baseCount; ++i) {
        BaseTableRec* b = q_->bases[i];
        DatReadOnlyColumns(&b->file, nullptr);
        if (b->file.currentRow > 0) BaseTableLoadRow(b, b->file.currentRow);
    }
}

// ---- materialising ------------------------------------------------------------

struct Group {
    std::vector<ValueCell> values;   // per query column: first row's value, or the aggregate
    std::vector<double> acc;         // per query column: the running aggregate
    std::vector<double> weight;      // per query column: weight sums of WtAvg
    std::vector<std::uint8_t> seen;  // per query column: an input was counted
    std::int32_t count = 0;
};

struct Collector {
    TableRec* q;
    SortKeySpec* grouping;
    SortKeySpec* ordering;
    std::vector<std::uint8_t> orderKeys;  // one sort key per result row, in row order
    std::unordered_map<std::string, std::int32_t> groupIndex;
    std::vector<Group> groups;
    // An unordered result's row ids not yet written, and how many rows they are.
    std::vector<unsigned char> pendingIds;
    std::int32_t pendingRows = 0;
    bool failed = false;
};

// Writes the pending row ids of an unordered result.
bool FlushRowIds(Collector* c) {
    if (c->pendingRows == 0) return true;
    bool ok = QueryRowIdAppendRecords(c->q, c->pendingIds.data(), c->pendingRows) != 0;
    c->pendingIds.clear();
    c->pendingRows = 0;
    return ok;
}

bool CollectRow(void* data) {
    auto* c = static_cast<Collector*>(data);
    TableRec* q = c->q;
    QueryColumn* columns = TableColumns(q);
    if (c->grouping) {
        std::string key;
        if (c->grouping->count > 0) {
            key.assign(c->grouping->totalLength, '\0');
            if (!QuerySortKeyBuild(reinterpret_cast<std::uint8_t*>(&key[0]), c->grouping, columns)) {
                ReportError(kSevError, kMsgGroupKeyFailed);
                c->failed = true;
                return false;
            }
        }
        auto it = c->groupIndex.find(key);
        Group* g = nullptr;
        bool fresh = it == c->groupIndex.end();
        if (fresh) {
            c->groupIndex.emplace(key, static_cast<std::int32_t>(c->groups.size()));
            c->groups.emplace_back();
            g = &c->groups.back();
            g->values.assign(q->columnCount, ValueCell{});
            g->acc.assign(q->columnCount, 0);
            g->weight.assign(q->columnCount, 0);
            g->seen.assign(q->columnCount, 0);
        } else {
            g = &c->groups[it->second];
        }
        std::int32_t n = g->count;
        ++g->count;
        for (int i = 0; i < q->columnCount; ++i) {
            QueryColumn& col = columns[i];
            if (!col.aggregate) {
                if (fresh && !QueryColumnEval(&col, &g->values[i])) ClearValue(&g->values[i]);
                continue;
            }
            if (col.aggregate == kKwCount) continue;
            double x = 0;
            const ValueCell* plain = PlainColumnValue(&col);
            if (plain ? !ValueToDouble(plain, &x) : !QueryColumnEvalDouble(&col, &x)) x = 0;
            double& a = g->acc[i];
            switch (col.aggregate) {
                case kKwSum:
                    a += x;
                    break;
                case kKwMin:
                    a = n == 0 ? x : std::min(a, x);
                    break;
                case kKwMax:
                    a = n == 0 ? x : std::max(a, x);
                    break;
                case kKwAvg:
                    a = (x + n * a) / (n + 1);
                    break;
                case kKwWtavg: {
                    ValueCell w{};
                    double wx = 0;
                    if (col.weight && EvaluateExpression(col.weight, &w)) ValueToDouble(&w, &wx);
                    FreeValue(&w);
                    double s = g->weight[i];
                    if (s + wx != 0) a = (s * a + wx * x) / (s + wx);
                    g->weight[i] = s + wx;
                    break;
                }
                default:
                    break;
            }
        }
        return true;
    }
    // The row ids go straight to the row-id file; an ordered result keeps
    // them beside its sort keys until the rows have their places.
    ++q->resultRows;
    if (!c->ordering) {
        // Written in pieces of many rows.
        constexpr std::int32_t kPieceRows = 4096;
        const std::size_t at = c->pendingIds.size();
        c->pendingIds.resize(at + 4u * q->baseCount);
        for (int i = 0; i < q->baseCount; ++i)
            PutI32(&c->pendingIds[at + 4u * i], q->bases[i] ? q->bases[i]->file.currentRow : 0);
        if (++c->pendingRows < kPieceRows || FlushRowIds(c)) return true;
        c->failed = true;
        return false;
    }
    const std::size_t length = static_cast<std::size_t>(c->ordering->totalLength);
    std::size_t at = c->orderKeys.size();
    c->orderKeys.resize(at + length + 4u * q->baseCount, 0);
    if (!QuerySortKeyBuild(&c->orderKeys[at], c->ordering, columns)) {
        ReportError(kSevError, kMsgOrderKeyFailed);
        c->failed = true;
        return false;
    }
    for (int i = 0; i < q->baseCount; ++i)
        PutI32(&c->orderKeys[at + length + 4u * i], q->bases[i]->file.currentRow);
    return true;
}

// The permutation that orders `count` keys of `length` bytes, `stride`
// bytes apart, equal keys in arrival order.
// With `carry` (an offset in each key's stride) the result holds, in that
// order, the four bytes each key carries there instead of its place: a
// result of one table then writes its row ids without going back to the keys.
std::vector<std::int32_t> OrderOf(const std::vector<std::uint8_t>& keys, int length, int stride,
                                  std::int32_t count, int carry = -1) {
    // Each key's first eight bytes as one number that orders as the bytes
    // do, beside its place: most comparisons end there without reaching the
    // keys, and the place settles equal keys as a stable sort would.
    struct Entry {
        std::uint64_t head;
        std::int32_t index;
        std::int32_t carried;
    };
    const std::uint8_t* base = keys.data();
    const int headBytes = std::min(length, 8);
    std::vector<Entry> entries(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i) {
        const std::uint8_t* k = base + static_cast<std::size_t>(i) * stride;
        std::uint64_t head = 0;
        for (int j = 0; j < 8; ++j) head = (head << 8) | (j < headBytes ? k[j] : 0u);
        std::int32_t carried = 0;
        if (carry >= 0) std::memcpy(&carried, k + carry, 4);
        entries[static_cast<std::size_t>(i)] = {head, i, carried};
    }
    const int rest = length - headBytes;
    std::sort(entries.begin(), entries.end(), [&](const Entry& a, const Entry& b) {
        if (a.head != b.head) return a.head < b.head;
        if (rest > 0) {
            const int r = std::memcmp(base + static_cast<std::size_t>(a.index) * stride + 8,
                                      base + static_cast<std::size_t>(b.index) * stride + 8, rest);
            if (r != 0) return r < 0;
        }
        return a.index < b.index;
    });
    std::vector<std::int32_t> order(static_cast<std::size_t>(count));
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = carry >= 0 ? entries[i].carried : entries[i].index;
    return order;
}

// Writes an ordered result's rows to its row-id file in `order`: each row's
// ids follow its sort key of `length` bytes in `keys` (`stride` bytes a row);
// without keys and with `ids`, `order` holds a one-table result's row ids as
// they are written; without either, the result is the rows of the grouped
// table and row v is its row v + 1.
bool QueryRowIdWriteOrdered(TableRec* q, const std::vector<std::int32_t>& order, const std::uint8_t* keys,
                            int length, int stride, bool ids = false) {
    const int bases = q->baseCount;
    // Written in pieces of many rows.
    constexpr std::size_t kPieceRows = 4096;
    std::vector<unsigned char> piece;
    piece.reserve(kPieceRows * 4 * bases);
    std::int32_t n = 0;
    for (std::size_t k = 0; k < order.size(); ++k) {
        const std::int32_t v = order[k];
        const std::size_t at = piece.size();
        piece.resize(at + 4u * bases);
        if (keys)
            std::memcpy(&piece[at], keys + static_cast<std::size_t>(v) * stride + length, 4u * bases);
        else if (ids)
            std::memcpy(&piece[at], &v, 4);
        else
            PutI32(&piece[at], v + 1);
        if (piece.size() < kPieceRows * 4 * bases && k + 1 < order.size()) continue;
        const auto size = static_cast<std::int32_t>(piece.size());
        if (FileWrite(q->rowIdFile, piece.data(), size) != size) {
            ReportError(kSevError, kMsgRowIdFileFailed);
            return false;
        }
        n += size / (4 * bases);
        piece.clear();
    }
    q->resultRows = n;
    return true;
}

// Code that reads column `column` of a base table.
bool PlainColumnRef(ExprCode* code, BaseTableRec* base, int column) {
    return StoredExprColumn(base, column, code) != 0;
}

// The grouped result: a table of rows held in memory, one per group, which the
// query's columns then read.
bool BuildGroupedTable(TableRec* q, Collector* c) {
    QueryColumn* columns = TableColumns(q);
    int n = q->columnCount;
    BaseTableRec* b = BaseTableNew(q->alias);
    if (!b) return false;
    b->columns = ColumnDescsAlloc(n > 0 ? n : 1);
    if (!b->columns) {
        BaseTableMinFree(b);
        return false;
    }
    b->columnCount = n;
    b->file.driverType = kDriverMemory;
    b->file.columnCount = n;
    b->readOnly = 255;
    for (int i = 0; i < n; ++i) {
        ColumnDesc& d = b->columns[i];
        StrCopyBounded(d.name, columns[i].name, sizeof d.name);
        int type = columns[i].aggregate == kKwCount ? static_cast<int>(kValInteger)
                   : columns[i].aggregate           ? static_cast<int>(kValFloat)
                                                    : columns[i].type;
        if (type == kValObjectRef) type = kValInteger;
        d.cell.type = static_cast<std::uint8_t>(type);
        d.decimals = columns[i].decimals;
        if (type == kValString) {
            int width = columns[i].displayWidth > 0 ? columns[i].displayWidth : 254;
            d.width = static_cast<std::uint8_t>(width);
            InitValueString(&d.cell, kValString, width);
        }
    }
    MemoryRowsCreate(&b->file, b->columns);
    bool ok = true;
    std::int32_t next = 0;
    for (Group& g : c->groups) {
        for (int i = 0; i < n && ok; ++i) {
            ColumnDesc& d = b->columns[i];
            ValueCell v{};
            if (columns[i].aggregate == kKwCount)
                MakeNumberValue(g.count, kValInteger, &v);
            else if (columns[i].aggregate)
                MakeNumberValue(g.acc[i], kValFloat, &v);
            else
                CopyValue(&v, &g.values[i]);
            if (v.type == kValNone) {
                std::uint8_t t = d.cell.type;
                ClearValue(&d.cell);
                d.cell.type = t;
            } else if (!AssignValueGrow(&d.cell, &v)) {
                ok = false;
            }
            FreeValue(&v);
        }
        std::int32_t row = ++next;
        if (ok && !BaseFileAppendRow(&b->file, b->columns, &row)) {
            ReportError(kSevError, kMsgGroupRowAppend);
            ok = false;
        }
        if (!ok) break;
    }
    if (!ok) {
        BaseTableFree(b);
        return false;
    }
    // The query now reads the result table.
    for (int i = 0; i < q->baseCount; ++i) q->references[i] = q->bases[i];
    q->referenceCount = static_cast<std::int16_t>(q->baseCount);
    for (int i = 0; i < kMaxBaseTables; ++i) q->bases[i] = nullptr;
    q->bases[0] = b;
    q->baseCount = 1;
    q->objectBase = 0;
    q->sourceCount = 0;
    for (int i = 0; i < kMaxBaseTables; ++i) q->sources[i] = nullptr;
    b->owner = q;
    q->readOnlyBits = 255;
    q->readOnlyTable = 1;
    q->live = 1;
    for (int i = 0; i < n; ++i) {
        QueryColumn& col = columns[i];
        FreeHandle(&col.expression);
        FreeHandle(&col.weight);
        if (!PlainColumnRef(&col.expression, b, i)) return false;
        col.type = b->columns[i].cell.type;
        col.aggregate = 0;
        col.editable = 0;
    }
    q->kind = kTableBase;
    return true;
}

void FreeGroups(Collector* c) {
    for (Group& g : c->groups)
        for (ValueCell& v : g.values) FreeValue(&v);
    c->groups.clear();
}

// Readies the walk's join steps (acquired tables only).
bool OpenEvalSteps(EvalState* st) {
    if (!Joined(st) || st->stepsOpen) return true;
    st->stepsOpen = true;
    return QueryJoinOpen(st->q, &st->steps);
}

// Runs the walk and keeps each accepted combination (a group row, or the row
// ids with the order key). Reports what it cannot do; an evaluation error of
// the Where condition ends the walk and stands.
bool Collect(EvalState* st, Collector* c) {
    st->restart = 1;
    st->active = true;
    while (EvaluateNext(st, kMsgQueryInterrupted, nullptr))
        if (!CollectRow(c)) return false;
    return !c->failed;
}

bool AcquireSources(TableRec* q, int* acquired) {
    for (*acquired = 0; *acquired < q->sourceCount; ++*acquired)
        if (!AcquireTable(q->sources[*acquired])) return false;
    return true;
}

void ReleaseSources(TableRec* const* sources, int acquired) {
    for (int i = acquired - 1; i >= 0; --i) ReleaseTable(sources[i]);
}

bool QueryMaterialize(EvalState* st, SortKeySpec* grouping, SortKeySpec* ordering) {
    TableRec* q = st->q;
    // A grouped result takes the place of the From tables, so the list to
    // release is kept aside.
    TableRec* sources[kMaxBaseTables] = {};
    for (int i = 0; i < q->sourceCount && i < kMaxBaseTables; ++i) sources[i] = q->sources[i];
    int acquired = 0;
    bool ok = AcquireSources(q, &acquired);
    if (ok) ok = OpenEvalSteps(st);
    if (ok && !grouping) ok = QueryRowIdFilesCreate(q, 1) != 0;
    Collector c;
    c.q = q;
    c.grouping = grouping;
    c.ordering = grouping ? nullptr : ordering;
    // The keys of a one-table result have room for every row at once: pages
    // that no key reaches are never touched, and the keys are not copied as they grow.
    if (ok && c.ordering && q->baseCount == 1 && st->driving) {
        const std::int64_t rows = TableRowCount(st->driving);
        const std::int64_t bytes = rows * (c.ordering->totalLength + 4);
        if (rows > 0 && bytes < (std::int64_t{1} << 32)) c.orderKeys.reserve(static_cast<std::size_t>(bytes));
    }
    if (ok) {
        WalkColumns reads(st, c.grouping, c.ordering);
        ok = Collect(st, &c);
        if (ok && !FlushRowIds(&c)) ok = false;
    }
    QueryJoinClose(&st->steps);
    st->stepsOpen = false;
    if (ok && grouping) ok = BuildGroupedTable(q, &c);
    FreeGroups(&c);
    if (ok && grouping && ordering) {
        // Order the group rows, then keep them through a row-id file.
        ok = QueryRowIdFilesCreate(q, 1) != 0;
        QueryColumn* columns = TableColumns(q);
        std::int32_t count = q->bases[0]->file.rowCount;
        std::vector<std::uint8_t> keys(static_cast<std::size_t>(count) * ordering->totalLength, 0);
        for (std::int32_t r = 1; r <= count && ok; ++r) {
            if (!BaseTableLoadRow(q->bases[0], r)) continue;
            if (!QuerySortKeyBuild(&keys[static_cast<std::size_t>(r - 1) * ordering->totalLength], ordering,
                                   columns)) {
                ReportError(kSevError, kMsgOrderKeyFailed);
                ok = false;
            }
        }
        if (ok)
            ok = QueryRowIdWriteOrdered(q, OrderOf(keys, ordering->totalLength, ordering->totalLength, count),
                                        nullptr, 0, 0);
        if (ok) q->kind = kTableQuery;
    } else if (ok && !grouping && ordering) {
        const int stride = ordering->totalLength + 4 * q->baseCount;
        const int length = ordering->totalLength;
        if (q->baseCount == 1) {
            std::vector<std::int32_t> ids = OrderOf(c.orderKeys, length, stride, q->resultRows, length);
            c.orderKeys = std::vector<std::uint8_t>();
            ok = QueryRowIdWriteOrdered(q, ids, nullptr, 0, 0, true);
        } else {
            ok = QueryRowIdWriteOrdered(q, OrderOf(c.orderKeys, length, stride, q->resultRows),
                                        c.orderKeys.data(), length, stride);
        }
    }
    if (!grouping && ok && !q->viewLive) q->kind = kTableQuery;
    // A live view keeps its kind; its row-id file is found again when its tables change.
    QueryRowIdFilesClose(q);
    ReleaseSources(sources, acquired);
    if (!ok && ErrCount() == 0) ReportError(kSevError, kMsgDataFileOpenFailed);
    return ok;
}

}  // namespace

int MirrorOperator(int op) {
    switch (op) {
        case kKwWithin:
            return kKwContains;
        case kKwContains:
            return kKwWithin;
        case kKwContainsEntire:
            return kKwEntirelyWithin;
        case kKwEntirelyWithin:
            return kKwContainsEntire;
        default:
            return op;
    }
}

void ExprFillPadding(std::uint8_t* code, int length) {
    if (code && length > 0) std::memset(code, kOpFiller, length);
}

Flag16 QuerySortKeyBuild(std::uint8_t* key, const SortKeySpec* spec, QueryColumn* columns) {
    std::memset(key, 0, spec->totalLength);
    int at = 0;
    for (int i = 0; i < spec->count; ++i) {
        const SortKeyItem& item = spec->items[i];
        if (!KeyItem(key + at, item, &columns[item.column])) return 0;
        at += item.width;
    }
    return 1;
}

const QueryAccessPlan* QueryLastPlan() {
    return &gLastPlan;
}

Flag16 QueryInterrupted() {
    return gInterrupted ? 1 : 0;
}

void QueryResultFree(TableRec* q) {
    if (!q) return;
    EvalFree(q);
    QueryRowIdFilesDelete(q);
}

namespace {

// The checks and join plan of a query over several tables.
bool PlanFromTables(TableRec* q, std::vector<JoinPlanStep>* steps) {
    if (!q->condition) {
        ReportError(kSevError, kMsgJoinNeedsWhere);
        return false;
    }
    for (int i = 0; i < q->sourceCount; ++i)
        if (q->sources[i]->kind == kTableJoin || q->sources[i]->kind == kTableQuery ||
            q->sources[i]->baseCount != 1) {
            ReportError(kSevError, kMsgJoinOverQuery, q->sources[i]->alias);
            return false;
        }
    return QueryPlanJoins(q, steps);
}

// Plans the driving table's access path on the query's condition, which it strips.
bool PlanDriving(EvalState* st) {
    TableRec* q = st->q;
    if (!q->condition) return true;
    if (!AcquireTable(st->driving)) return false;
    bool planned = QueryPlanAccessPath(q, st->driving, &st->plan);
    ReleaseTable(st->driving);
    // A condition that the access path took over whole tests nothing more.
    const std::uint8_t* rest = ExprBytes(q->condition);
    while (rest && *rest == kOpFiller) ++rest;
    if (rest && *rest == kOpEnd) FreeHandle(&q->condition);
    if (!planned && ErrCount() == 0) ReportError(kSevError, kMsgDataFileOpenFailed);
    return planned;
}

void KeepPlan(EvalState* st) {
    QueryAccessPlanFree(&gLastPlan);
    gLastPlan = st->plan;
    gLastPlan.detail = nullptr;
    st->plan.valueText = nullptr;
}

bool BaseChangedSince(const TableRec* view) {
    for (int i = 0; i < view->baseCount; ++i)
        if (view->bases[i] && view->bases[i]->changeStamp > view->viewStamp) return true;
    return false;
}

std::vector<const TableRec*> gRefreshing;

}  // namespace

Flag16 QueryViewRefresh(TableRec* view) {
    if (!view || !view->viewLive) return 1;
    if (view->viewCurrent && !BaseChangedSince(view)) return 1;
    if (std::find(gRefreshing.begin(), gRefreshing.end(), view) != gRefreshing.end()) return 1;
    gRefreshing.push_back(view);
    std::uint32_t stamp = TableChangeCounter();
    // The rows are found from the view's tables as they are now; the planner
    // strips a working copy of the condition, never the view's own.
    ExprCode own = view->condition;
    ExprCode working = nullptr;
    bool ok = true;
    if (own) ok = StoredExprCopy(own, &working) != 0;
    QueryResultFree(view);
    view->resultRows = 0;
    EvalState* st = EvalNew(view);
    view->condition = working;
    if (ok && Joined(st)) ok = QueryPlanJoins(view, &st->steps);
    if (ok) ok = PlanDriving(st);
    if (ok) ok = QueryMaterialize(st, nullptr, nullptr);
    FreeHandle(&view->condition);
    view->condition = own;
    EvalFree(view);
    view->viewStamp = stamp;
    view->viewCurrent = 1;
    // A view in use keeps its new rows open for its reads, as its first acquire did.
    if (ok && view->acquireCount > 0) ok = QueryRowIdFilesOpen(view) != 0;
    gRefreshing.erase(std::find(gRefreshing.begin(), gRefreshing.end(), view));
    return ok ? 1 : 0;
}

namespace {

bool CodeHoldsSubSelect(ExprCode code) {
    for (const std::uint8_t* p = ExprBytes(code); p;) {
        int type = 0, operand = 0;
        int op = ExprNextOp(&p, &type, &operand);
        if (op == kOpEnd) break;
        if (op == kOpConstant && (type == kConstSubSelect || type == kConstSubSelectCorr)) return true;
    }
    return false;
}

}  // namespace

Flag16 QueryMergeView(TableRec* q, TableRec* view) {
    if (!q || !view || !view->viewLive) return 1;
    // A sub-select of the view's condition stays the view's: its rows are read as they are.
    if (view->condition && CodeHoldsSubSelect(view->condition)) return 1;
    ExprCode merged = nullptr;
    if (view->condition) {
        if (q->condition) {
            if (!ExprCodeAnd(q->condition, view->condition, &merged)) return 0;
        } else {
            if (!StoredExprCopy(view->condition, &merged)) return 0;
        }
    }
    // The query reads the view's tables itself; its columns already read their base tables.
    q->sourceCount = view->sourceCount;
    for (int i = 0; i < kMaxBaseTables; ++i)
        q->sources[i] = i < view->sourceCount ? view->sources[i] : nullptr;
    q->baseCount = view->baseCount;
    for (int i = 0; i < kMaxBaseTables; ++i) q->bases[i] = i < view->baseCount ? view->bases[i] : nullptr;
    if (merged) {
        FreeHandle(&q->condition);
        q->condition = merged;
    }
    return 1;
}

Flag16 QueryPrepare(TableRec* q, SortKeySpec* grouping, SortKeySpec* ordering, int asView) {
    QueryAccessPlanFree(&gLastPlan);
    std::memset(&gLastPlan, 0, sizeof gLastPlan);
    if (!q || q->sourceCount < 1) return 0;
    TableRec* driving = q->sources[0];
    if (grouping && !grouping->present && grouping->count == 0) grouping = nullptr;
    if (ordering && ordering->count == 0) ordering = nullptr;
    if (asView) {
        // Its joins are checked now; its rows are found when it is first read.
        std::vector<JoinPlanStep> steps;
        if (q->sourceCount >= 2 && !PlanFromTables(q, &steps)) return 0;
        q->kind = kTableJoin;
        q->viewLive = 1;
        q->viewCurrent = 0;
        return 1;
    }
    // A Select with a condition over a live view reads the view's own tables
    // under both conditions, so that their indexes serve it.
    if (q->sourceCount == 1 && q->condition && q->sources[0]->viewLive && !QueryMergeView(q, q->sources[0]))
        return 0;
    driving = q->sources[0];
    if (q->sourceCount < 2 && !q->condition && !grouping && !ordering &&
        (driving->kind == kTableBase || driving->kind == kTableFourth)) {
        // The source's rows one to one: nothing to evaluate.
        q->kind = kTableFourth;
        return 1;
    }
    EvalState* st = EvalNew(q);
    bool ok = q->sourceCount < 2 || PlanFromTables(q, &st->steps);
    if (ok) ok = PlanDriving(st);
    if (ok) ok = QueryMaterialize(st, grouping, ordering);
    // The plan lives only for the preparation; what it was stays readable for tests.
    KeepPlan(st);
    EvalFree(q);
    return ok ? 1 : 0;
}

Flag16 QueryRestart(TableRec* q) {
    if (!q) return 0;
    EvalState* st = EvalOf(q);
    if (!st) {
        st = EvalNew(q);
        if (Joined(st) && !QueryPlanJoins(q, &st->steps)) {
            EvalFree(q);
            return 0;
        }
    }
    if (!OpenEvalSteps(st)) return 0;
    st->restart = 1;
    st->active = true;
    return 1;
}

Flag16 QueryInitTemp(TableRec* q, std::int32_t row) {
    if (!QueryRestart(q)) return 0;
    EvalState* st = EvalOf(q);
    st->restart = 2;
    st->drivingRow = row - 1;
    QueryAccessPlanRestart(st);
    return 1;
}

Flag16 QueryEvaluateRows(TableRec* q, MessageId breakMessage, const std::int32_t* onlyRow) {
    EvalState* st = EvalOf(q);
    return st && EvaluateNext(st, breakMessage, onlyRow) ? 1 : 0;
}

void QueryFreeCursors(TableRec* q) {
    EvalState* st = EvalOf(q);
    if (!st) return;
    st->active = false;
    QueryJoinClose(&st->steps);
    st->stepsOpen = false;
}

Flag16 QueryNextSequentialRow(TableRec* q, std::int16_t* end) {
    if (end) *end = 0;
    EvalState* st = EvalOf(q);
    TableRec* from = q && (q->kind == kTableBase || q->kind == kTableFourth) ? q : st ? st->driving : nullptr;
    if (!st || !from) {
        if (end) *end = 1;
        return 0;
    }
    std::int32_t row = st->drivingRow + 1;
    if (row > TableRowCount(from)) {
        if (end) *end = 1;
        return 0;
    }
    st->drivingRow = row;
    return FetchRow(from, kFetchRow, row, nullptr, nullptr, nullptr);
}

Flag16 QueryPruneColumns(TableRec* q) {
    Flag16 dropped = 0;
    QueryColumn* columns = TableColumns(q);
    for (int i = q->columnCount - 1; i >= 0; --i) {
        const std::uint8_t* block = ExprBytes(columns[i].expression);
        bool drop = false;
        for (const std::uint8_t* p = block; p && !drop;) {
            int type = 0, operand = 0;
            int op = ExprNextOp(&p, &type, &operand);
            if (op == kOpEnd) break;
            if (op == kOpConstant && type == kConstRowId) drop = true;
            if (op == kOpConstant && type == kConstDerived && q->viewLive) drop = true;
        }
        if (drop) {
            QueryColumnRemove(&q->columns, &q->columnCount, i);
            columns = TableColumns(q);
            dropped = 1;
        }
    }
    return dropped;
}

Flag16 SelectionRebuild(char* nameOut) {
    const SelectionState* sel = SelectionGet();
    TableRec* source = sel->table;
    if (!source || !sel->base || SelectionIsEmpty()) return 0;
    const IdSet* selected = SelectionIds();
    if (!selected) return 0;
    if (!AcquireTable(source)) return 0;
    auto* q = static_cast<TableRec*>(std::calloc(1, sizeof(TableRec)));
    bool ok = q != nullptr;
    if (ok) {
        // The source's rows and columns, without its condition, joins or definition texts.
        q->plainOpen = 1;
        q->tableClass = source->tableClass;
        q->sourceCount = 1;
        q->sources[0] = source;
        q->baseCount = source->baseCount;
        for (int i = 0; i < source->baseCount && i < kMaxBaseTables; ++i) q->bases[i] = source->bases[i];
        q->objectBase = source->objectBase;
        q->readOnlyBits = source->readOnlyBits;
        // A table held only by programs' opens hands its copy to the user.
        q->hidden = source->plainOpen == 0 && source->countedOpens >= 1 ? 0 : source->hidden;
        QueryColumn* from = TableColumns(source);
        for (int i = 0; ok && from && i < source->columnCount; ++i) {
            QueryColumn c{};
            ok = QueryColumnCopy(&c, &from[i]) != 0;
            if (!ok) break;
            QueryColumn* array = nullptr;
            ok = q->columns
                     ? ResizeHandle(static_cast<std::uint32_t>(sizeof(QueryColumn) * (q->columnCount + 1)),
                                    &q->columns, &array) != 0
                     : AllocHandle(static_cast<std::uint32_t>(sizeof(QueryColumn)), &q->columns, &array) != 0;
            if (!ok) {
                QueryColumnFree(&c);
                break;
            }
            array[q->columnCount++] = c;
        }
    }
    if (ok) {
        // Columns that read a row id cannot be carried by the copy.
        QueryPruneColumns(q);
        NextQueryName(q->alias);
    }
    // One row of the new table for each selected id that the source still holds, in id order.
    if (ok) ok = QueryRowIdFilesCreate(q, 1) != 0;
    if (ok) {
        IdSetIter it{};
        for (std::int32_t id = IdSetNext(selected, 1, &it); ok && id > 0; id = IdSetNext(selected, 0, &it)) {
            std::int32_t row = TableFindDerivedRow(source, id, sel->base);
            if (row < 1 || !FetchRow(source, kFetchRow, row, nullptr, nullptr, nullptr)) continue;
            ++q->resultRows;
            ok = QueryRowIdAppend(q) != 0;
        }
        QueryRowIdFilesClose(q);
    }
    ReleaseTable(source);
    if (!ok) {
        if (q) {
            QueryResultFree(q);
            QueryColumn* columns = TableColumns(q);
            for (int i = 0; i < q->columnCount; ++i) QueryColumnFree(&columns[i]);
            FreeHandle(&q->columns);
            std::free(q);
        }
        ReportError(kSevError, kMsgSelectionRebuildFailed);
        return 0;
    }
    q->kind = kTableQuery;
    if (nameOut) StrCopyBounded(nameOut, q->alias, 32);
    TableRegister(q);
    return 1;
}
