// Query evaluation: access planning of the driving table, join steps between
// adjacent base tables, grouping, ordering and the row-id file of a result.
#include "kestrel/query.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/collate.h"
#include "core/errors.h"
#include "core/file.h"
#include "core/memory.h"
#include "core/strings.h"
#include "core/tempfile.h"
#include "geometry/mapobject.h"
#include "kestrel/expr.h"
#include "kestrel/kwids.h"
#include "res/msgids.h"
#include "tables/colindex.h"
#include "tables/indexfile.h"
#include "tables/indexkey.h"
#include "tables/memrows.h"
#include "tables/rowfetch.h"
#include "tables/searchcursor.h"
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
};

struct PlanNode {
    int op;
    int start, end;  // whole span, operator byte included
    int parent;
    int count;
    PlanItem items[3];
};

bool IsArithmetic(int op) {
    return (op >= kKwIntDiv && op <= kKwDivide) || op == kKwPower || op == kKwConcat;
}

bool IsNodeOp(int op) {
    return op == kKwOr || op == kKwAnd || op == kKwNot || (op >= kKwEq && op <= kKwGt) || op == kKwBetween ||
           op == kKwAny || op == kKwAll || op == kKwIn || (op >= kKwWithin && op <= kKwLike);
}

// Builds the operand items and nodes of a code block; false on an operation it does not know.
bool BuildPlanTree(const std::uint8_t* block, std::vector<PlanNode>* nodes) {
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
            PlanNode n{};
            n.op = op;
            n.start = item.start;
            n.end = end;
            n.parent = -1;
            n.count = pops < 3 ? pops : 3;
            for (int i = 0; i < n.count; ++i) n.items[i] = args[i];
            if (op == kKwAny || op == kKwAll) n.items[1].kind = kItemOther;
            int index = static_cast<int>(nodes->size());
            for (int i = 0; i < n.count; ++i)
                if (n.items[i].kind == kItemNode) (*nodes)[n.items[i].node].parent = index;
            nodes->push_back(n);
            item.kind = kItemNode;
            item.node = index;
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
    std::uint32_t size = GetHandleSize(&code);
    std::uint8_t* p = nullptr;
    if (!AllocHandle(size, &copy, &p)) return false;
    std::memcpy(p, code, size);
    std::memmove(p, static_cast<const std::uint8_t*>(code) + start, end - start);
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

void PlanFree(QueryAccessPlan* plan) {
    if (plan->detail) {
        auto* ip = static_cast<IndexPlan*>(plan->detail);
        IndexKeyFree(&ip->key);
        FreeValue(&ip->value);
        delete ip;
    }
    plan->detail = nullptr;
    FreeHandle(&plan->valueText);
}

int FindPathNode(const std::vector<PlanNode>& nodes, int index, TableRec* query, TableRec* driving) {
    if (index < 0) return -1;
    const PlanNode& n = nodes[index];
    if (n.op == kKwAnd) {
        for (int side : {1, 0}) {
            if (n.items[side].kind != kItemNode) continue;
            int found = FindPathNode(nodes, n.items[side].node, query, driving);
            if (found >= 0) return found;
        }
        return -1;
    }
    if (n.op != kKwEq || n.count != 2) return -1;
    int constSide = n.items[0].kind == kItemConstant ? 0 : n.items[1].kind == kItemConstant ? 1 : -1;
    if (constSide < 0) return -1;
    const PlanItem& col = n.items[1 - constSide];
    BaseTableRec* first = query->bases[0];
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

// Plans, prepares and strips one condition of the Where code.
bool PlanAccessPath(TableRec* query, TableRec* driving, QueryAccessPlan* plan) {
    std::memset(plan, 0, sizeof *plan);
    if (!query->condition || driving->kind == kTableQuery || query->baseCount < 1) return true;
    auto* block = static_cast<std::uint8_t*>(query->condition);
    std::vector<PlanNode> nodes;
    if (!BuildPlanTree(block, &nodes) || nodes.empty()) return true;
    int root = static_cast<int>(nodes.size()) - 1;
    int chosen = FindPathNode(nodes, root, query, driving);
    if (chosen < 0) return true;
    const PlanNode& n = nodes[chosen];
    int constSide = n.items[0].kind == kItemConstant ? 0 : 1;
    const PlanItem& col = n.items[1 - constSide];
    ValueCell value{};
    if (!EvaluateSpan(query->condition, n.items[constSide].start, n.items[constSide].end, &value))
        return false;
    char text[256];
    ValueToText(&value, text, sizeof text, -1, 0);
    char* kept = nullptr;
    if (AllocHandle(static_cast<std::uint32_t>(std::strlen(text) + 1), &plan->valueText, &kept))
        std::memcpy(kept, text, std::strlen(text) + 1);
    if (col.kind == kItemRowId) {
        std::int32_t row = 0;
        if (!ValueToInt(&value, &row)) {
            FreeValue(&value);
            return false;
        }
        plan->kind = kAccessRowId;
        plan->rowId = row;
        FreeValue(&value);
    } else {
        auto* ip = new IndexPlan{};
        BaseTableRec* base = query->bases[0];
        TableIndexOf(base, col.column, &ip->file, &ip->column);
        if (!IndexKeyInit(&ip->key, ip->column->key.cell.type, ip->column->key.width)) {
            FreeValue(&value);
            delete ip;
            return false;
        }
        ip->value = value;
        plan->kind = kAccessIndex;
        plan->column = col.column;
        plan->detail = ip;
    }
    BlankNode(block, nodes, chosen);
    return true;
}

// ---- join steps ----------------------------------------------------------------

struct Step {
    int op = 0;
    int outerColumn = -1, innerColumn = -1;
    IndexFile* file = nullptr;  // the inner column's index, when usable
    IndexColumn* index = nullptr;
    IndexKey key{};
    std::unordered_map<std::string, std::vector<std::int32_t>> rows;  // without an index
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

bool PlanJoins(TableRec* q, std::vector<Step>* steps) {
    steps->assign(q->baseCount - 1, Step{});
    std::vector<PlanNode> nodes;
    if (!q->condition || !BuildPlanTree(static_cast<std::uint8_t*>(q->condition), &nodes) || nodes.empty()) {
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
        bool equality = n.op == kKwEq && n.items[0].kind == kItemColumn && n.items[1].kind == kItemColumn;
        bool spatial = n.op >= kKwWithin && n.op <= kKwEntirelyWithin && n.items[0].kind == kItemObject &&
                       n.items[1].kind == kItemObject;
        if (!equality && !spatial) continue;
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
        Step& s = (*steps)[a];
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
bool OpenSteps(TableRec* q, std::vector<Step>* steps) {
    for (int i = 0; i + 1 < q->baseCount; ++i) {
        Step& s = (*steps)[i];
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

void CloseSteps(std::vector<Step>* steps) {
    for (Step& s : *steps)
        if (s.index) IndexKeyFree(&s.key);
}

// ---- evaluation -------------------------------------------------------------------

struct Evaluation {
    TableRec* q;
    TableRec* driving;
    QueryAccessPlan* plan;
    std::vector<Step>* steps;
    // Called with every accepted combination; false stops.
    bool (*accept)(void* data);
    void* data;
    bool failed = false;
};

bool Accepted(Evaluation* e) {
    if (!e->q->condition) return true;
    ValueCell v{};
    if (!EvaluateExpression(e->q->condition, &v)) {
        e->failed = true;
        return false;
    }
    bool ok = ValueIsTrue(&v) != 0;
    FreeValue(&v);
    return ok;
}

bool Descend(Evaluation* e, int d);

// The inner rows whose objects' bounds meet the outer object's; the Where
// condition then tests the operator itself. A row without an object joins nothing.
bool DescendSpatial(Evaluation* e, int d, BaseTableRec* outer, BaseTableRec* inner) {
    if (!outer->mapPart.storageKind || !inner->mapPart.storageKind) return true;
    MapObject object;
    InitMapObject(&object, kObjNone);
    if (!ObjectRefValid(outer, nullptr, 0, &object) || object.kind == kObjNone) {
        ObjFreeData(&object);
        return true;
    }
    IntRect bounds = object.bounds;
    ObjFreeData(&object);
    TableRec* innerTable = e->q->sources[d];
    std::vector<std::int32_t> rows;
    SearchCursor cursor;
    bool sameSystem = CSysSameAs(&outer->mapPart.coordsys, &inner->mapPart.coordsys, 0) != 0;
    bool opened = sameSystem ? SearchCursorOpenRect(&cursor, innerTable, &bounds) != 0
                             : SearchCursorOpen(&cursor, innerTable) != 0;
    if (opened) {
        MapObject found;
        InitMapObject(&found, kObjNone);
        while (SearchCursorNext(&cursor, 0, &found, nullptr)) {
            rows.push_back(found.rowId);
            ObjFreeData(&found);
            InitMapObject(&found, kObjNone);
        }
        ObjFreeData(&found);
    }
    SearchCursorClose(&cursor);
    std::sort(rows.begin(), rows.end());
    for (std::int32_t r : rows) {
        if (!BaseTableLoadRow(inner, r)) continue;
        if (!Descend(e, d + 1)) return false;
    }
    return true;
}

// Walks the inner tables from depth d; false when the walk must stop.
bool Descend(Evaluation* e, int d) {
    TableRec* q = e->q;
    // One From table positions all of its base tables itself.
    if (d >= q->baseCount || q->sourceCount < 2) {
        if (Accepted(e)) return e->accept(e->data);
        return !e->failed;
    }
    Step& s = (*e->steps)[d - 1];
    BaseTableRec* outer = q->bases[d - 1];
    BaseTableRec* inner = q->bases[d];
    if (s.op != kKwEq) return DescendSpatial(e, d, outer, inner);
    const ValueCell* value = &outer->columns[s.outerColumn].cell;
    if (s.index) {
        if (!MakeFieldKey(value, &s.key, outer->columns[s.outerColumn].decimals, IndexFileSortCrc(s.file)))
            return true;
        if (!IndexFindEntry(s.file, s.index, &s.key)) return true;
        std::uint8_t start[256];
        int width = s.index->key.width;
        std::memcpy(start, s.index->key.bytes, width);
        std::vector<std::int32_t> rows;
        do {
            if (std::memcmp(start, s.index->key.bytes, width) != 0) break;
            rows.push_back(s.index->key.row);
        } while (IndexNextEntry(s.file, s.index, nullptr));
        for (std::int32_t r : rows) {
            if (!BaseTableLoadRow(inner, r)) continue;
            if (!Descend(e, d + 1)) return false;
        }
        return true;
    }
    std::string key;
    if (!EqualityKey(value, &key)) return true;
    auto it = s.rows.find(key);
    if (it == s.rows.end()) return true;
    for (std::int32_t r : it->second) {
        if (!BaseTableLoadRow(inner, r)) continue;
        if (!Descend(e, d + 1)) return false;
    }
    return true;
}

bool DrivingRow(Evaluation* e, std::int32_t row) {
    if (!FetchRow(e->driving, kFetchRow, row, nullptr, nullptr, nullptr)) return true;
    return Descend(e, 1);
}

bool Evaluate(Evaluation* e) {
    QueryAccessPlan* plan = e->plan;
    if (plan && plan->kind == kAccessRowId) {
        if (plan->rowId >= 1 && plan->rowId <= TableRowCount(e->driving)) DrivingRow(e, plan->rowId);
        return !e->failed;
    }
    if (plan && plan->kind == kAccessIndex) {
        auto* ip = static_cast<IndexPlan*>(plan->detail);
        BaseTableRec* base = e->q->bases[0];
        int decimals = base->columns[plan->column].decimals;
        // A text longer than the indexed width matches no row.
        if (ValueIsStringFamily(ip->value.type) && ValueText(&ip->value) &&
            static_cast<int>(std::strlen(ValueText(&ip->value))) > ip->key.width)
            return true;
        if (!MakeFieldKey(&ip->value, &ip->key, decimals, IndexFileSortCrc(ip->file))) return true;
        if (!IndexFindEntry(ip->file, ip->column, &ip->key)) return true;
        std::uint8_t start[256];
        int width = ip->column->key.width;
        std::memcpy(start, ip->column->key.bytes, width);
        std::vector<std::int32_t> rows;
        do {
            if (std::memcmp(start, ip->column->key.bytes, width) != 0) break;
            rows.push_back(ip->column->key.row);
        } while (IndexNextEntry(ip->file, ip->column, nullptr));
        std::sort(rows.begin(), rows.end());
        for (std::int32_t r : rows)
            if (!DrivingRow(e, r)) break;
        return !e->failed;
    }
    std::int32_t count = TableRowCount(e->driving);
    for (std::int32_t r = 1; r <= count; ++r)
        if (!DrivingRow(e, r)) break;
    return !e->failed;
}

// ---- sort and group keys --------------------------------------------------------

void PutBigEndian(std::uint8_t* out, std::uint64_t v, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) {
        out[i] = static_cast<std::uint8_t>(v);
        v >>= 8;
    }
}

bool KeyItem(std::uint8_t* out, const SortKeyItem& item, QueryColumn* column) {
    ValueCell v{};
    if (!QueryColumnEval(column, &v)) return false;
    int type = item.type;
    if (column->aggregate) type = column->aggregate == kKwCount ? kValInteger : kValFloat;
    switch (type) {
        case kValString:
        case kValStringLit:
        case kValChar:
        case kValName:
        case kValNameLit: {
            const char* t = ValueText(&v);
            std::string s = t ? t : "";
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
            ValueToDouble(&v, &x);
            std::uint64_t bits;
            std::memcpy(&bits, &x, sizeof bits);
            bits = (bits >> 63) ? ~bits : bits ^ (1ull << 63);
            PutBigEndian(out, bits, 8);
            break;
        }
        case kValInteger: {
            std::int32_t n = 0;
            ValueToInt(&v, &n);
            PutBigEndian(out, static_cast<std::uint32_t>(n) ^ 0x80000000u, 4);
            break;
        }
        case kValSmallInt: {
            std::int16_t n = 0;
            ValueToSmallInt(&v, &n);
            PutBigEndian(out, static_cast<std::uint16_t>(n) ^ 0x8000u, 2);
            break;
        }
        case kValDate: {
            DateRec d{};
            ValueToDate(&v, &d);
            PutBigEndian(out, static_cast<std::uint16_t>(d.year), 2);
            out[2] = static_cast<std::uint8_t>(d.month);
            out[3] = static_cast<std::uint8_t>(d.day);
            break;
        }
        case kValLogical:
            out[0] = ValueIsTrue(&v) ? 1 : 0;
            break;
        default: {
            char text[256];
            ValueToText(&v, text, sizeof text, -1, 0);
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
    std::vector<std::int32_t> rowIds;  // baseCount per result row
    std::vector<std::uint8_t> orderKeys;
    std::unordered_map<std::string, std::int32_t> groupIndex;
    std::vector<Group> groups;
    bool failed = false;
};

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
            if (!QueryColumnEvalDouble(&col, &x)) x = 0;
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
    for (int i = 0; i < q->baseCount; ++i) c->rowIds.push_back(q->bases[i]->file.currentRow);
    if (c->ordering) {
        std::size_t at = c->orderKeys.size();
        c->orderKeys.resize(at + c->ordering->totalLength, 0);
        if (!QuerySortKeyBuild(&c->orderKeys[at], c->ordering, columns)) {
            ReportError(kSevError, kMsgOrderKeyFailed);
            c->failed = true;
            return false;
        }
    }
    return true;
}

// The permutation that orders `count` keys of `length` bytes, equal keys in arrival order.
std::vector<std::int32_t> OrderOf(const std::vector<std::uint8_t>& keys, int length, std::int32_t count) {
    std::vector<std::int32_t> order(count);
    for (std::int32_t i = 0; i < count; ++i) order[i] = i;
    const std::uint8_t* base = keys.data();
    std::stable_sort(order.begin(), order.end(), [&](std::int32_t a, std::int32_t b) {
        return std::memcmp(base + static_cast<std::size_t>(a) * length,
                           base + static_cast<std::size_t>(b) * length, length) < 0;
    });
    return order;
}

bool WriteRowIdFile(TableRec* q, const std::vector<std::int32_t>& ids) {
    FileHandle h = TempFileNewHandle(nullptr);
    if (h <= 0 || FileOpen(h, kFileAccessCreate, nullptr) < 0) {
        if (h > 0) FileRelease(h);
        ReportError(kSevError, kMsgRowIdFileFailed);
        return false;
    }
    std::vector<std::uint8_t> bytes(ids.size() * 4);
    for (std::size_t i = 0; i < ids.size(); ++i) {
        auto v = static_cast<std::uint32_t>(ids[i]);
        bytes[4 * i] = static_cast<std::uint8_t>(v);
        bytes[4 * i + 1] = static_cast<std::uint8_t>(v >> 8);
        bytes[4 * i + 2] = static_cast<std::uint8_t>(v >> 16);
        bytes[4 * i + 3] = static_cast<std::uint8_t>(v >> 24);
    }
    bool ok = bytes.empty() || FileWrite(h, bytes.data(), static_cast<std::int32_t>(bytes.size())) ==
                                   static_cast<std::int32_t>(bytes.size());
    FileClose(h);
    if (!ok) {
        FileDelete(h);
        FileRelease(h);
        ReportError(kSevError, kMsgRowIdFileFailed);
        return false;
    }
    q->rowIdFile = h;
    q->resultRows = q->baseCount ? static_cast<std::int32_t>(ids.size() / q->baseCount) : 0;
    return true;
}

// Code that reads column `column` of a base table.
bool PlainColumnRef(ExprCode* code, BaseTableRec* base, int column) {
    const int size = 5 + kExprPtrSize + 1;
    std::uint8_t* p = nullptr;
    if (!AllocHandle(static_cast<std::uint32_t>(size), code, &p)) return false;
    p[0] = kOpConstant;
    p[1] = kConstColumn;
    p[2] = 5;
    p[3] = 0;
    p[4] = kOpEnd;
    std::memcpy(p + 5, &base, kExprPtrSize);
    p[5 + kExprPtrSize] = static_cast<std::uint8_t>(column);
    return true;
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
        int type = columns[i].aggregate == kKwCount ? kValInteger
                   : columns[i].aggregate           ? kValFloat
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

bool Materialize(TableRec* q, TableRec* driving, QueryAccessPlan* plan, SortKeySpec* grouping,
                 SortKeySpec* ordering, std::vector<Step>* steps) {
    int acquired = 0;
    bool ok = true;
    for (; acquired < q->sourceCount; ++acquired)
        if (!AcquireTable(q->sources[acquired])) {
            ok = false;
            break;
        }
    if (ok && q->sourceCount > 1) ok = OpenSteps(q, steps);
    Collector c;
    c.q = q;
    c.grouping = grouping;
    c.ordering = grouping ? nullptr : ordering;
    if (ok) {
        Evaluation e{q, driving, plan, steps, CollectRow, &c};
        Evaluate(&e);
        // A Where that failed to evaluate ends the loop; its error stands.
        ok = !c.failed;
    }
    if (q->sourceCount > 1) CloseSteps(steps);
    if (ok && grouping) ok = BuildGroupedTable(q, &c);
    FreeGroups(&c);
    if (ok && grouping && ordering) {
        // Order the group rows, then keep them through a row-id file.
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
        if (ok) {
            std::vector<std::int32_t> order = OrderOf(keys, ordering->totalLength, count);
            std::vector<std::int32_t> ids;
            ids.reserve(order.size());
            for (std::int32_t i : order) ids.push_back(i + 1);
            ok = WriteRowIdFile(q, ids);
            if (ok) q->kind = kTableQuery;
        }
    } else if (ok && !grouping) {
        if (ordering) {
            std::int32_t count = q->baseCount ? static_cast<std::int32_t>(c.rowIds.size() / q->baseCount) : 0;
            std::vector<std::int32_t> order = OrderOf(c.orderKeys, ordering->totalLength, count);
            std::vector<std::int32_t> ids;
            ids.reserve(c.rowIds.size());
            for (std::int32_t i : order)
                for (int b = 0; b < q->baseCount; ++b)
                    ids.push_back(c.rowIds[static_cast<std::size_t>(i) * q->baseCount + b]);
            c.rowIds.swap(ids);
        }
        ok = WriteRowIdFile(q, c.rowIds);
        if (ok) q->kind = kTableQuery;
    }
    for (int i = acquired - 1; i >= 0; --i) ReleaseTable(q->sources[i]);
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

void QueryResultFree(TableRec* q) {
    if (!q) return;
    if (q->rowIdFile > 0) {
        FileDelete(q->rowIdFile);
        FileRelease(q->rowIdFile);
        q->rowIdFile = 0;
    }
}

Flag16 QueryPrepare(TableRec* q, SortKeySpec* grouping, SortKeySpec* ordering, int asView) {
    PlanFree(&gLastPlan);
    std::memset(&gLastPlan, 0, sizeof gLastPlan);
    if (!q || q->sourceCount < 1) return 0;
    TableRec* driving = q->sources[0];
    if (grouping && !grouping->present && grouping->count == 0) grouping = nullptr;
    if (ordering && ordering->count == 0) ordering = nullptr;
    std::vector<Step> steps;
    if (q->sourceCount >= 2) {
        if (!q->condition) {
            ReportError(kSevError, kMsgJoinNeedsWhere);
            return 0;
        }
        for (int i = 0; i < q->sourceCount; ++i)
            if (q->sources[i]->kind == kTableJoin || q->sources[i]->kind == kTableQuery ||
                q->sources[i]->baseCount != 1) {
                ReportError(kSevError, kMsgJoinOverQuery, q->sources[i]->alias);
                return 0;
            }
        if (!PlanJoins(q, &steps)) return 0;
    } else if (!q->condition && !grouping && !ordering &&
               (driving->kind == kTableBase || driving->kind == kTableFourth) && !asView) {
        // The source's rows one to one: nothing to evaluate.
        q->kind = kTableFourth;
        return 1;
    }
    QueryAccessPlan plan{};
    if (q->condition && !asView) {
        if (!AcquireTable(driving)) return 0;
        bool planned = PlanAccessPath(q, driving, &plan);
        ReleaseTable(driving);
        // A condition that the access path took over whole tests nothing more.
        const auto* rest = static_cast<const std::uint8_t*>(q->condition);
        while (rest && *rest == kOpFiller) ++rest;
        if (rest && *rest == kOpEnd) FreeHandle(&q->condition);
        if (!planned) {
            PlanFree(&plan);
            if (ErrCount() == 0) ReportError(kSevError, kMsgDataFileOpenFailed);
            return 0;
        }
    }
    Flag16 ok = Materialize(q, driving, &plan, grouping, ordering, &steps) ? 1 : 0;
    // The plan lives only for the preparation; what it was stays readable for tests.
    if (plan.detail) {
        auto* ip = static_cast<IndexPlan*>(plan.detail);
        IndexKeyFree(&ip->key);
        FreeValue(&ip->value);
        delete ip;
        plan.detail = nullptr;
    }
    gLastPlan = plan;
    return ok;
}
