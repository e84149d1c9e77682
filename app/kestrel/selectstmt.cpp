// Select <list> From <table> [, <table>]... [Where <expr>] [Group By <list>]
// [Order By <list>] [Into <name>] [Noselect].
#include "kestrel/selectstmt.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/file.h"
#include "core/memory.h"
#include "core/path.h"
#include "core/strings.h"
#include "kestrel/clauses.h"
#include "kestrel/colbind.h"
#include "kestrel/expr.h"
#include "kestrel/hooks.h"
#include "kestrel/kwids.h"
#include "kestrel/lexer.h"
#include "kestrel/query.h"
#include "kestrel/queryfile.h"
#include "kestrel/runstate.h"
#include "res/msgids.h"
#include "tables/querydef.h"
#include "tables/rowfetch.h"
#include "tables/tabledef.h"
#include "tables/tablerec.h"

namespace {

struct SelectItem {
    char alias[32] = {};
    ExprCode code = nullptr;
    int aggregate = 0;
    ExprCode weight = nullptr;
};

struct SortItemText {
    ExprCode code = nullptr;  // a number constant, a name or an expression
    bool descending = false;
};

void FreeItems(std::vector<SelectItem>* items) {
    for (SelectItem& i : *items) {
        FreeExprCode(&i.code);
        FreeExprCode(&i.weight);
    }
    items->clear();
}

void FreeSortItems(std::vector<SortItemText>* items) {
    for (SortItemText& i : *items) FreeExprCode(&i.code);
    items->clear();
}

bool IsAggregateWord(int id) {
    return id == kKwCount || id == kKwSum || id == kKwMin || id == kKwMax || id == kKwAvg || id == kKwWtavg;
}

bool StringToken() {
    const ValueCell* t = HaveToken() ? CurrentToken() : nullptr;
    return t && (t->type == kValStringLit || t->type == kValString);
}

// An alias: a name, or a string for names that are not identifiers.
bool ParseAlias(char alias[32]) {
    if (StringToken()) {
        MemHandle text = nullptr;
        if (!ParseStringExpr(&text)) return false;
        StrCopyBounded(alias, static_cast<const char*>(text), 32);
        FreeHandle(&text);
        return true;
    }
    return ParseNameExpr(alias) != 0;
}

// "*" (returns with star set) or the items separated by ",".
bool ParseSelectList(std::vector<SelectItem>* items, bool* star) {
    *star = false;
    if (TestKeyword(kKwTimes)) {
        AdvanceToken();
        *star = true;
        return true;
    }
    for (;;) {
        SelectItem item;
        int word = HaveToken() ? CurrentKeyword() : 0;
        bool ok = true;
        if (IsAggregateWord(word)) {
            AdvanceToken();
            item.aggregate = word;
            ok = ExpectKeyword(kKwLParen) != 0;
            if (ok && word == kKwCount) {
                ok = ExpectKeyword(kKwTimes) && CompileExpressionText("1", &item.code, nullptr);
            } else if (ok) {
                ok = CompileExpression(&item.code, nullptr) != 0;
                if (ok && word == kKwWtavg)
                    ok = ExpectKeyword(kKwComma) && CompileExpression(&item.weight, nullptr);
            }
            if (ok) ok = ExpectKeyword(kKwRParen) != 0;
        } else {
            ok = CompileExpression(&item.code, nullptr) != 0;
        }
        if (ok && HaveToken() && !TestKeyword(kKwComma) && !TestKeyword(kKwFrom)) ok = ParseAlias(item.alias);
        items->push_back(item);
        if (!ok) return false;
        if (!TestKeyword(kKwComma)) return true;
        AdvanceToken();
    }
}

// A type an aggregate takes: numbers, dates and logicals, and the values of
// functions typed by their arguments (type 0), known only when they run.
bool AggregateInput(int type) {
    return type == kValDecimal || type == kValInteger || type == kValSmallInt || type == kValFloat ||
           type == kValDate || type == kValLogical || type == 0;
}

// The name text of a code that is one unbound name, or null.
const char* SingleName(ExprCode code) {
    const std::uint8_t* block = ExprBytes(code);
    if (!block) return nullptr;
    const std::uint8_t* p = block;
    int type = 0, operand = 0;
    if (ExprNextOp(&p, &type, &operand) != kOpConstant || type != kConstName) return nullptr;
    if (ExprNextOp(&p, nullptr, nullptr) != kOpEnd) return nullptr;
    return reinterpret_cast<const char*>(block + operand);
}

// The value of a code that is one number constant; false otherwise.
bool SingleNumber(ExprCode code, double* x) {
    const std::uint8_t* block = ExprBytes(code);
    if (!block) return false;
    const std::uint8_t* p = block;
    int type = 0, operand = 0;
    if (ExprNextOp(&p, &type, &operand) != kOpConstant || type != kConstNumber) return false;
    if (ExprNextOp(&p, nullptr, nullptr) != kOpEnd) return false;
    std::memcpy(x, block + operand, sizeof *x);
    return true;
}

// Binds the items to the From tables and makes the query columns.
bool BuildQueryColumns(TableRec* q, std::vector<SelectItem>* items, bool star) {
    std::vector<QueryColumn> columns;
    ColumnNameSet used;
    bool ok = true;
    if (star) {
        for (int t = 0; t < q->sourceCount && ok; ++t) {
            TableRec* s = q->sources[t];
            QueryColumn* sc = TableColumns(s);
            for (int i = 0; sc && i < s->columnCount; ++i) {
                QueryColumn c{};
                if (!QueryColumnCopy(&c, &sc[i])) {
                    ok = false;
                    break;
                }
                char name[32];
                StrCopyBounded(name, c.name, sizeof name);
                MakeValidColumnName(name, &used);
                StrCopyBounded(c.name, name, sizeof c.name);
                columns.push_back(c);
            }
        }
    } else {
        for (SelectItem& item : *items) {
            QueryColumn c{};
            StrCopyBounded(c.name, item.alias, sizeof c.name);
            c.aggregate = static_cast<std::int16_t>(item.aggregate);
            c.weight = item.weight;
            item.weight = nullptr;
            if (!BindAggregateColumn(&c, &item.code, q->sourceCount, q->sources, nullptr)) {
                QueryColumnFree(&c);
                ok = false;
                break;
            }
            // Aggregates take their inputs as numbers: a date as its number.
            if (item.aggregate && item.aggregate != kKwCount && !AggregateInput(c.type)) {
                QueryColumnFree(&c);
                ReportError(kSevError, kMsgNotComparable);
                ok = false;
                break;
            }
            // An alias is made a valid name; a derived name keeps its text and is only made unique.
            char name[32];
            StrCopyBounded(name, c.name, sizeof name);
            if (item.alias[0])
                MakeValidColumnName(name, &used);
            else
                used.MakeUnique(name);
            StrCopyBounded(c.name, name, sizeof c.name);
            columns.push_back(c);
        }
    }
    if (!ok) {
        for (QueryColumn& c : columns) QueryColumnFree(&c);
        return false;
    }
    if (columns.empty()) return true;
    QueryColumn* array = nullptr;
    MemHandle h = nullptr;
    if (!AllocHandle(static_cast<std::uint32_t>(sizeof(QueryColumn) * columns.size()), &h, &array)) {
        for (QueryColumn& c : columns) QueryColumnFree(&c);
        return false;
    }
    std::memcpy(array, columns.data(), sizeof(QueryColumn) * columns.size());
    q->columns = h;
    q->columnCount = static_cast<std::int32_t>(columns.size());
    return true;
}

bool ParseSortList(bool groupBy, std::vector<SortItemText>* items) {
    for (;;) {
        SortItemText item;
        if (!CompileExpression(&item.code, nullptr)) return false;
        if (TestKeyword(kKwAsc) || TestKeyword(kKwDesc)) {
            if (groupBy) {
                ReportError(kSevError, kMsgGroupByDirection);
                FreeExprCode(&item.code);
                return false;
            }
            item.descending = TestKeyword(kKwDesc) != 0;
            AdvanceToken();
        }
        items->push_back(item);
        if (!TestKeyword(kKwComma)) return true;
        AdvanceToken();
    }
}

int KeyWidth(const QueryColumn& c) {
    if (c.aggregate == kKwCount) return 4;
    if (c.aggregate) return 8;
    int type = 0, width = 0;
    ExpressionToText(c.expression, &type, &width, nullptr, 0);
    switch (type) {
        case kValString:
        case kValStringLit:
        case kValChar:
        case kValName:
        case kValNameLit:
            return (width > 0 ? width : c.displayWidth) + 1;
        case kValDecimal:
        case kValFloat:
            return 8;
        case kValInteger:
        case kValDate:
            return 4;
        case kValSmallInt:
            return 2;
        case kValLogical:
            return 1;
        case kValObjectRef:
            return 32;
        default:
            return 0;
    }
}

// The sort-key record of a Group By (groupBy) or Order By list.
bool BuildSortKeySpec(TableRec* q, bool groupBy, bool afterGroup, std::vector<SortItemText>* list,
                      SortKeySpec* spec) {
    std::memset(spec, 0, sizeof *spec);
    QueryColumn* columns = TableColumns(q);
    bool ok = true;
    for (SortItemText& item : *list) {
        if (spec->count == kSortKeyItemsMax) {
            ReportError(kSevError, groupBy ? kMsgGroupByTooMany : kMsgOrderByTooMany);
            ok = false;
            break;
        }
        MessageId bad = groupBy ? kMsgGroupByBadColumn : kMsgOrderByBadColumn;
        int column = -1;
        double x = 0;
        char text[256];
        text[0] = '\0';
        if (SingleNumber(item.code, &x)) {
            if (x < 1 || x > q->columnCount || x != static_cast<int>(x)) {
                char number[32];
                std::snprintf(number, sizeof number, "%d", static_cast<int>(x));
                ReportError(kSevError, bad, number);
                ok = false;
                break;
            }
            column = static_cast<int>(x) - 1;
        } else {
            // The name is kept aside: binding the code below replaces the block it lies in.
            const char* single = SingleName(item.code);
            const std::string held = single ? single : "";
            const char* name = single ? held.c_str() : nullptr;
            int number = -1;
            if (name && TableColumnByName(q, name, &number) && number != kColumnObject &&
                number != kColumnRowId)
                column = number;
            if (column < 0) {
                if (BindExpressionNames(q->sourceCount, q->sources, &item.code)) {
                    ExpressionToText(item.code, nullptr, nullptr, text, sizeof text);
                    for (int i = 0; i < q->columnCount; ++i)
                        if (!columns[i].aggregate && ExprCodeEqual(columns[i].expression, item.code)) {
                            column = i;
                            break;
                        }
                } else {
                    ErrClear();
                }
            }
            if (column < 0) {
                ReportError(kSevError, bad, name ? name : text);
                if (afterGroup) ReportError(kSevError, kMsgOrderByGroupedName);
                ok = false;
                break;
            }
        }
        if (groupBy && columns[column].aggregate) {
            ReportError(kSevError, bad, columns[column].name);
            ok = false;
            break;
        }
        int width = KeyWidth(columns[column]);
        if (width <= 0) {
            ReportError(kSevError, kMsgSortKeyType, text);
            ok = false;
            break;
        }
        SortKeyItem& k = spec->items[spec->count++];
        k.column = column;
        k.width = static_cast<std::uint8_t>(width > 255 ? 255 : width);
        k.descending = item.descending ? 1 : 0;
        k.type = columns[column].type;
        spec->totalLength += width;
        if (spec->totalLength >= 256) {
            ReportError(kSevError, groupBy ? kMsgGroupKeyTooLong : kMsgOrderKeyTooLong);
            ok = false;
            break;
        }
    }
    FreeSortItems(list);
    return ok;
}

TableRec* NewQueryRecord() {
    auto* q = static_cast<TableRec*>(std::calloc(1, sizeof(TableRec)));
    if (q) q->plainOpen = 1;
    return q;
}

// Closes a record that never became an open table.
void DropQueryRecord(TableRec* q) {
    if (!q) return;
    QueryResultFree(q);
    CloseTableRec(q, 1);
}

// Recording of the clause texts into the result's query definition: only
// for the outermost statement, and given up when a From table is a result
// whose definition cannot be written back.
struct Recording {
    bool active = false;
    QueryDef* def = nullptr;
    // A clause (or a sub-select's) read a variable or called a program.
    bool readsSession = false;
    void Start(MemHandle* slot) {
        if (active) SelectKeepClauseBuffer(slot, 64, 1);
    }
    void Stop(MemHandle* slot) {
        if (active) SelectKeepClauseBuffer(slot, 0, 0);
    }
    void Abandon() {
        if (!active) return;
        SelectKeepClauseBuffer(nullptr, 0, 0);
        QueryDefFree(def);
        active = false;
    }
};
bool gRecordingBusy = false;
// The outermost Select's recording while it runs: a sub-select adds its From
// tables to it instead of recording on its own.
Recording* gOuterRecording = nullptr;

// The file a From table is recorded by: a base table's data file, a view's definition.
void FromTablePath(TableRec* t, char* out) {
    out[0] = '\0';
    if (t->kind == kTableJoin) {
        if (t->definitionFile > 0) FileGetPath(t->definitionFile, out);
    } else if (t->baseCount > 0 && t->bases[0] && t->bases[0]->file.data > 0) {
        FileGetPath(t->bases[0]->file.data, out);
    }
}

// Drops the columns a query cannot carry: those that read a row id. A view
// also drops those that read a derived column; a Select keeps them.
// Adds the base tables of a source table (its own list, joins flattened) to
// the query's, noting the first that holds objects.
bool CollectBaseTables(TableRec* q, const TableRec* t) {
    for (int i = 0; i < t->baseCount; ++i) {
        if (q->baseCount == kMaxBaseTables) {
            ReportError(kSevError, kMsgTooManyFromTables, "10");
            return false;
        }
        BaseTableRec* b = t->bases[i];
        q->bases[q->baseCount++] = b;
        if (!q->objectBase && b && b->mapPart.storageKind != 0) q->objectBase = q->baseCount;
    }
    return true;
}

}  // namespace

// The Select after "select" (view: the Select of Create View, named viewName;
// check: parsed and bound, then dropped without evaluation).
Flag16 RunSelect(const char* viewName, bool check) {
    bool view = viewName != nullptr;
    // A Select inside a Where condition, run while that condition compiles.
    bool sub = InSubSelect() != 0;
    SetLastOpenedTable(nullptr);
    TableRec* q = NewQueryRecord();
    if (!q) return 0;
    Recording rec;
    rec.def = &q->queryDef;
    bool outermost = !gRecordingBusy;
    if (outermost) {
        gRecordingBusy = true;
        rec.active = true;
        gOuterRecording = &rec;
    }
    // A nested Select leaves the outer recording running: its tokens belong to the outer Where text.
    struct Done {
        Recording* rec;
        bool outermost;
        ~Done() {
            if (!outermost) return;
            SelectKeepClauseBuffer(nullptr, 0, 0);
            gRecordingBusy = false;
            gOuterRecording = nullptr;
        }
    } done{&rec, outermost};
    std::vector<SelectItem> items;
    std::vector<SortItemText> groupList, orderList;
    bool star = false;
    rec.Start(&q->queryDef.fields);
    bool listed = ParseSelectList(&items, &star);
    rec.Stop(&q->queryDef.fields);
    // What the clauses read decides whether their text can be run elsewhere;
    // a sub-select's clauses belong to the outer statement's text.
    auto noteSession = [&](ExprCode code) {
        if (!code || !ExprReadsSession(code)) return;
        rec.readsSession = true;
        if (gOuterRecording) gOuterRecording->readsSession = true;
    };
    for (const SelectItem& i : items) {
        noteSession(i.code);
        noteSession(i.weight);
    }
    if (!listed || !ExpectKeyword(kKwFrom)) {
        FreeItems(&items);
        DropQueryRecord(q);
        return 0;
    }
    bool ok = true;
    rec.Start(&q->queryDef.tables);
    for (;;) {
        char name[32];
        if (!ParseNameExpr(name)) {
            ok = false;
            break;
        }
        TableRec* t = nullptr;
        if (!FindTableByName(name, nullptr, &t) || !t) {
            ReportError(kSevError, kMsgTableNotOpen, name);
            ok = false;
            break;
        }
        if (view && (t->kind == kTableJoin || t->kind == kTableQuery)) {
            ReportError(kSevError, kMsgNoMapObjects, name);
            ok = false;
            break;
        }
        if (q->sourceCount == kMaxBaseTables) {
            ReportError(kSevError, kMsgTooManyFromTables, "10");
            ok = false;
            break;
        }
        q->sources[q->sourceCount++] = t;
        if (!outermost) {
            Recording* outer = gOuterRecording;
            if (outer && outer->active) {
                char path[kPathSize];
                FromTablePath(t, path);
                QueryDef* def = outer->def;
                if (def->subSelectTables) SelectAppendClause(&def->subSelectTables, ", ", 0);
                SelectAppendClause(&def->subSelectTables, t->alias, 0);
                if (def->subSelectPaths) SelectAppendClause(&def->subSelectPaths, "/", 0);
                SelectAppendClause(&def->subSelectPaths, path, 1);
            }
        } else if (t->kind != kTableBase && t->kind != kTableJoin) {
            rec.Abandon();
        } else if (rec.active) {
            char path[kPathSize];
            FromTablePath(t, path);
            if (q->sourceCount > 1) SelectAppendClause(&q->queryDef.fromPaths, "/", 0);
            SelectAppendClause(&q->queryDef.fromPaths, path, 1);
        }
        if (ok) ok = CollectBaseTables(q, t);
        if (!ok || !TestKeyword(kKwComma)) break;
        AdvanceToken();
    }
    rec.Stop(&q->queryDef.tables);
    if (view) q->viewLive = 1;
    if (ok) ok = BuildQueryColumns(q, &items, star);
    FreeItems(&items);
    if (ok) QueryPruneColumns(q);
    char into[32] = {};
    bool noselect = false, hasGroup = false, hasOrder = false;
    while (ok && HaveToken()) {
        if (view && !TestKeyword(kKwWhere)) break;
        if (TestKeyword(kKwWhere)) {
            AdvanceToken();
            std::int16_t saved = gExprCompile.subSelectAllowed;
            gExprCompile.subSelectAllowed = 1;
            ExprCode code = nullptr;
            rec.Start(&q->queryDef.where);
            ok = CompileExpression(&code, nullptr) != 0;
            rec.Stop(&q->queryDef.where);
            gExprCompile.subSelectAllowed = saved;
            if (ok) noteSession(code);
            if (ok) ok = BindExpressionNames(q->sourceCount, q->sources, &code) != 0;
            if (ok) {
                int type = 0;
                ok = ExpressionToText(code, &type, nullptr, nullptr, 0) != 0;
            }
            FreeHandle(&q->condition);
            q->condition = code;
        } else if (TestKeyword(kKwGroup)) {
            AdvanceToken();
            ok = ExpectKeyword(kKwBy) != 0;
            rec.Start(&q->queryDef.group);
            if (ok) ok = ParseSortList(true, &groupList);
            rec.Stop(&q->queryDef.group);
            hasGroup = true;
        } else if (TestKeyword(kKwOrder)) {
            AdvanceToken();
            ok = ExpectKeyword(kKwBy) != 0;
            rec.Start(&q->queryDef.order);
            if (ok) ok = ParseSortList(false, &orderList);
            rec.Stop(&q->queryDef.order);
            hasOrder = true;
        } else if (TestKeyword(kKwInto)) {
            AdvanceToken();
            rec.Start(&q->queryDef.into);
            if (TestKeyword(kKwSelection)) {
                AdvanceToken();
                into[0] = '\0';
            } else {
                ok = ParseNameExpr(into) != 0;
                if (ok && StrEqualNoCase(into, "Selection")) into[0] = '\0';
            }
            rec.Stop(&q->queryDef.into);
        } else if (TestKeyword(kKwNoselect)) {
            AdvanceToken();
            noselect = true;
        } else {
            break;
        }
    }
    if (ok && into[0]) {
        TableRec* holder = nullptr;
        if (CheckNewTableName(into, 1)) {
            if (FindTableByName(into, nullptr, &holder) && holder && TableIsEditable(holder)) {
                ok = false;
            } else {
                ErrClear();
            }
        }
    }
    SortKeySpec grouping{}, ordering{};
    bool anyAggregate = false;
    QueryColumn* columns = TableColumns(q);
    for (int i = 0; ok && i < q->columnCount; ++i)
        if (columns[i].aggregate) anyAggregate = true;
    if (ok && hasGroup) ok = BuildSortKeySpec(q, true, false, &groupList, &grouping);
    if (ok && hasOrder) ok = BuildSortKeySpec(q, false, hasGroup || anyAggregate, &orderList, &ordering);
    for (const SortItemText& i : groupList) noteSession(i.code);
    for (const SortItemText& i : orderList) noteSession(i.code);
    FreeSortItems(&groupList);
    FreeSortItems(&orderList);
    if (ok && (hasGroup || anyAggregate)) grouping.present = 1;
    if (ok && view) {
        StrCopyBounded(into, viewName, sizeof into);
        if (!q->condition) {
            ReportExpected(kKwWhere);
            ok = false;
        } else if (q->columnCount == 0) {
            ReportError(kSevError, kMsgNoObjectEdits, viewName);
            ok = false;
        } else if (anyAggregate) {
            // A view's rows are rows of its tables; it holds no groups.
            ReportError(kSevError, kMsgViewAggregate, viewName);
            ok = false;
        }
    }
    if (ok && noselect && !into[0]) {
        ReportError(kSevError, kMsgNoselectNeedsInto);
        ok = false;
    }
    if (ok && check) {
        // The check form: the text parses and binds; nothing is evaluated.
        DropQueryRecord(q);
        return ErrCount() == 0 ? 1 : 0;
    }
    if (ok) {
        StrCopyBounded(q->alias, into, sizeof q->alias);
        if (!q->alias[0]) NextQueryName(q->alias);
        q->queryReadsSession = rec.readsSession ? 1 : 0;
        ok = QueryPrepare(q, hasGroup || anyAggregate ? &grouping : nullptr, hasOrder ? &ordering : nullptr,
                          view ? 1 : 0) &&
             ErrCount() == 0;
    }
    if (!ok) {
        DropQueryRecord(q);
        return 0;
    }
    // A sub-select's result is registered even when empty: the condition reads it.
    if (view || sub || TableRowCount(q) > 0 || into[0]) {
        if (view) {
            // The tables a view reads stay open while it does.
            for (int i = 0; i < q->sourceCount; ++i) ++q->sources[i]->dependantCount;
            // Its condition reads its sub-selects' results each time its rows are found again.
            for (const std::uint8_t* p = ExprBytes(q->condition); p;) {
                int type = 0, operand = 0;
                int op = ExprNextOp(&p, &type, &operand);
                if (op == kOpEnd) break;
                if (op == kOpConstant && (type == kConstSubSelect || type == kConstSubSelectCorr)) {
                    auto* held = static_cast<TableRec*>(ExprReadPtr(ExprBytes(q->condition) + operand));
                    if (held) ++held->countedOpens;
                }
            }
        }
        TableRegister(q);
        SetLastOpenedTable(q);
        if (!noselect && !view && !sub) KestrelSelectTable(q);
    } else {
        if (!noselect) KestrelClearSelection();
        DropQueryRecord(q);
    }
    return 1;
}

Flag16 SelectStatement() {
    AdvanceToken();  // "select"
    return RunSelect(nullptr, false);
}

Flag16 CreateViewStmt(KeywordId) {
    AdvanceToken();  // "view"
    char name[32];
    if (!ParseNameExpr(name)) return 0;
    // A view saved as a table definition file opens under the file's alias and holds the file.
    TableDefinitionContext* ctx = CurrentDefinitionContext();
    bool fromDefinition = ctx && ctx->active && ctx->table && ctx->stage != 1;
    if (fromDefinition) StrCopyBounded(name, ctx->table->alias, sizeof name);
    if (CheckNewTableName(name, 1)) return 0;
    if (!ExpectKeyword(kKwAs) || !ExpectKeyword(kKwSelect)) return 0;
    if (!RunSelect(name, false)) return 0;
    if (fromDefinition) {
        TableRec* view = LastOpenedTable();
        if (view) {
            view->definitionFile = ctx->file;
            if (ctx->openMode)
                ++view->countedOpens;
            else
                view->plainOpen = 1;
        }
        ctx->stage = 2;
    }
    return 1;
}

// ---- sub-selects ---------------------------------------------------------------

namespace {

// The Select at the cursor ("select"), run for a condition being compiled.
TableRec* SubSelectCompile() {
    AdvanceToken();  // "select"
    if (!RunSelect(nullptr, false)) return nullptr;
    return LastOpenedTable();
}

int SubSelectColumnCount(TableRec* q) {
    return q ? q->columnCount : 0;
}

std::int32_t SubSelectRowCount(TableRec* q) {
    return q ? TableRowCount(q) : 0;
}

// Reading a sub-select's rows moves the rows of the base tables it reads,
// which the outer query may stand on: they are put back afterwards.
struct SavedRows {
    int count = 0;
    BaseTableRec* bases[2 * kMaxBaseTables] = {};
    std::int32_t rows[2 * kMaxBaseTables] = {};
    std::int32_t current = 0;
    void Save(TableRec* q) {
        current = q->currentRow;
        for (int i = 0; i < q->baseCount && count < 2 * kMaxBaseTables; ++i) Keep(q->bases[i]);
    }
    void Keep(BaseTableRec* b) {
        if (!b) return;
        bases[count] = b;
        rows[count++] = b->file.currentRow;
    }
    void Restore(TableRec* q) {
        for (int i = 0; i < count; ++i)
            if (bases[i]->file.currentRow != rows[i] && rows[i] > 0) BaseTableLoadRow(bases[i], rows[i]);
        q->currentRow = current;
    }
};

// The first column of row `row`: 0 past the last row; a row that cannot be
// read gives an empty cell, which comparisons pass over.
Flag16 SubSelectRowValue(TableRec* q, std::int32_t row, int, ValueCell* out) {
    std::memset(out, 0, sizeof *out);
    if (!q || q->columnCount < 1 || row < 1 || row > TableRowCount(q)) return 0;
    if (!AcquireTable(q)) return 0;
    SavedRows saved;
    saved.Save(q);
    Flag16 ok = 1;
    // `out` may be a cell of the evaluator's stack, which a nested evaluation
    // puts back when it ends: the value is made aside and moved in after.
    ValueCell v{};
    if (FetchRow(q, kFetchRow, row, nullptr, nullptr, nullptr)) {
        if (!QueryColumnEval(&TableColumns(q)[0], &v)) {
            FreeValue(&v);
            std::memset(&v, 0, sizeof v);
            ok = 0;
        } else if (v.type == kValObjectRef && !ExprResolveOperand(&v)) {
            // The object is taken while its row is current.
            ok = 0;
        }
    } else {
        v.type = kValNone;
    }
    saved.Restore(q);
    ReleaseTable(q);
    *out = v;
    return ok;
}

Flag16 SubSelectReadsBase(TableRec* q, BaseTableRec* base) {
    if (!q || !base) return 0;
    for (int i = 0; i < q->baseCount; ++i)
        if (q->bases[i] == base) return 1;
    // A grouped result keeps the tables it was made from.
    for (int i = 0; i < q->referenceCount && i < kMaxBaseTables; ++i)
        if (q->references[i] == base) return 1;
    return 0;
}

int SubSelectFirstType(TableRec* q) {
    return q && q->columnCount > 0 ? TableColumns(q)[0].type : 0;
}

void SubSelectDiscard(TableRec* q) {
    if (q) CloseTable(q);
}

}  // namespace

void SelectInstallSubSelectHooks() {
    ExprSubSelectHooks hooks{SubSelectCompile,   SubSelectColumnCount, SubSelectRowCount, SubSelectRowValue,
                             SubSelectReadsBase, SubSelectFirstType,   SubSelectDiscard};
    ExprSetSubSelectHooks(&hooks);
}

Flag16 SelectCheckText(const char* text) {
    LexerState saved = gLexer;
    LexBeginText(text);
    AdvanceToken();
    Flag16 ok = ExpectKeyword(kKwSelect);
    if (ok) ok = RunSelect(nullptr, true);
    if (ok && HaveToken()) {
        ReportExpected(kKwNone);
        ok = 0;
    }
    gLexer = saved;
    if (gLexer.cursor) gLexer.cursor = &gLexer.token;
    if (gLexer.token.type == kValNameLit || gLexer.token.type == kValStringLit)
        gLexer.token.ptr = gLexer.buffer;
    return ok;
}

Flag16 ParseSelectListFrom(TableRec** table, MemHandle* columns, std::int32_t* count) {
    *table = nullptr;
    *columns = nullptr;
    *count = 0;
    std::vector<SelectItem> items;
    bool star = false;
    bool ok = ParseSelectList(&items, &star) && ExpectKeyword(kKwFrom);
    char name[32] = {};
    TableRec* t = ok ? ParseOpenTable(name) : nullptr;
    if (!t) {
        FreeItems(&items);
        return 0;
    }
    TableRec* q = NewQueryRecord();
    if (!q) {
        FreeItems(&items);
        ReportError(kSevError, kMsgOutOfMemory);
        return 0;
    }
    q->sourceCount = 1;
    q->sources[0] = t;
    ok = BuildQueryColumns(q, &items, star);
    FreeItems(&items);
    if (ok) {
        *table = t;
        *columns = q->columns;
        *count = q->columnCount;
    }
    std::free(q);
    return ok ? 1 : 0;
}

Flag16 ParseSelectListText(const char* text, TableRec** table, MemHandle* columns, std::int32_t* count) {
    LexerState saved = gLexer;
    LexBeginText(text ? text : "");
    AdvanceToken();
    Flag16 ok = ParseSelectListFrom(table, columns, count);
    if (ok && HaveToken()) {
        ReportExpected(kKwNone);
        auto* c = static_cast<QueryColumn*>(*columns);
        for (int i = 0; c && i < *count; ++i) QueryColumnFree(&c[i]);
        if (*columns) FreeHandle(columns);
        *count = 0;
        ok = 0;
    }
    gLexer = saved;
    if (gLexer.cursor) gLexer.cursor = &gLexer.token;
    if (gLexer.token.type == kValNameLit || gLexer.token.type == kValStringLit)
        gLexer.token.ptr = gLexer.buffer;
    return ok;
}
