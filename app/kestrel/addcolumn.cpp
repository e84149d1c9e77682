// Add Column. The column is filled through an edit of the table, row by row
// through the row passes, so the change is pending and can be undone.
#include "kestrel/addcolumn.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/errors.h"
#include "kestrel/clauses.h"
#include "kestrel/expr.h"
#include "kestrel/kwids.h"
#include "kestrel/lexer.h"
#include "res/msgids.h"
#include "tables/rowfetch.h"
#include "tables/rowpass.h"
#include "tables/tablerec.h"
#include "values/value.h"

namespace {

constexpr int kMatchColumns = 1;
constexpr int kMatchGuess = 10;
constexpr int kGuessTries = 25;
constexpr int kGuessRows = 5;
constexpr int kGuessHits = 4;

struct AddColumnRequest {
    TableRec* target = nullptr;
    TableRec* source = nullptr;
    int match = kMatchGuess;
    int targetColumn = -1;  // join columns, as table columns
    int sourceColumn = -1;
    int fillColumn = -1;  // the table column being filled
    int aggregate = 0;    // keyword id, 0 the first matching row's value
    int proportion = 0;
    ExprCode value = nullptr;
    ExprCode weight = nullptr;
    std::uint8_t type = kValFloat;
};

bool NumericType(int type) {
    return type == kValDecimal || type == kValInteger || type == kValSmallInt || type == kValFloat;
}

// The value of a table column for the table's current row.
bool ColumnValue(TableRec* t, int column, ValueCell* out) {
    QueryColumn* cols = TableColumns(t);
    return cols && column >= 0 && column < t->columnCount && EvaluateExpression(cols[column].expression, out);
}

bool Equal(const ValueCell& a, const ValueCell& b) {
    int order = 1;
    return CompareValues(&a, &b, &order, 0) && order == 0;
}

// Guesses the join: sampled source values looked up in the target's indexed columns.
bool GuessJoin(AddColumnRequest* r) {
    QueryColumn* tcols = TableColumns(r->target);
    std::vector<int> probes;
    for (int i = 0; tcols && i < r->target->columnCount; ++i) {
        BaseTableRec* b = nullptr;
        int n = -1;
        if (ExprIsColumnRef(tcols[i].expression, &b, &n) && b && n >= 0 && n < b->columnCount &&
            b->columns[n].index)
            probes.push_back(i);
    }
    std::int32_t sourceRows = TableRowCount(r->source), targetRows = TableRowCount(r->target);
    if (probes.empty() || sourceRows < 1) return false;
    std::vector<std::vector<int>> hits(probes.size(), std::vector<int>(r->source->columnCount, 0));
    int read = 0, tries = 0;
    for (; tries < kGuessTries && read < kGuessRows; ++tries) {
        std::int32_t row = static_cast<std::int32_t>(static_cast<double>(std::rand()) * sourceRows / 32767.0);
        if (row < 1) row = 1;
        if (row > sourceRows) row = sourceRows;
        std::int16_t end = 0;
        if (!FetchRow(r->source, kFetchRow, row, nullptr, nullptr, &end)) continue;
        ++read;
        for (int sc = 0; sc < r->source->columnCount; ++sc) {
            ValueCell sv{};
            if (!ColumnValue(r->source, sc, &sv)) {
                FreeValue(&sv);
                continue;
            }
            for (std::size_t p = 0; p < probes.size(); ++p) {
                for (std::int32_t tr = 1; tr <= targetRows; ++tr) {
                    if (!FetchRow(r->target, kFetchRow, tr, nullptr, nullptr, &end)) continue;
                    ValueCell tv{};
                    bool same = ColumnValue(r->target, probes[p], &tv) && Equal(tv, sv);
                    FreeValue(&tv);
                    if (same) {
                        ++hits[p][sc];
                        break;
                    }
                }
            }
            FreeValue(&sv);
        }
    }
    ErrClear();  // values that could not be compared are no evidence
    if (read < kGuessRows || tries > kGuessTries - 1) return false;
    int best = 0;
    for (std::size_t p = 0; p < probes.size(); ++p)
        for (int sc = 0; sc < r->source->columnCount; ++sc)
            if (hits[p][sc] > best) {
                best = hits[p][sc];
                r->targetColumn = probes[p];
                r->sourceColumn = sc;
            }
    if (best < kGuessHits) return false;
    r->match = kMatchColumns;
    return true;
}

// The aggregate over the source rows that match the target's current row.
bool Aggregate(AddColumnRequest* r, const ValueCell* key, ValueCell* out) {
    double sum = 0, weights = 0, extreme = 0;
    std::int32_t matched = 0;
    bool first = true;
    std::int32_t rows = TableRowCount(r->source);
    for (std::int32_t s = 1; s <= rows; ++s) {
        std::int16_t end = 0;
        if (!FetchRow(r->source, kFetchRow, s, nullptr, nullptr, &end)) continue;
        ValueCell sv{};
        bool match = ColumnValue(r->source, r->sourceColumn, &sv) && Equal(*key, sv);
        FreeValue(&sv);
        if (!match) continue;
        ++matched;
        if (r->aggregate == kKwCount) continue;
        ValueCell v{};
        if (!EvaluateExpression(r->value, &v)) {
            FreeValue(&v);
            return false;
        }
        if (r->aggregate == 0) {
            // The first matching row gives the value.
            *out = v;
            return true;
        }
        double x = 0;
        bool ok = ValueToDouble(&v, &x) != 0;
        FreeValue(&v);
        if (!ok) return false;
        switch (r->aggregate) {
            case kKwSum:
            case kKwAvg:
                sum += x;
                break;
            case kKwMin:
                if (first || x < extreme) extreme = x;
                break;
            case kKwMax:
                if (first || x > extreme) extreme = x;
                break;
            case kKwWtavg: {
                ValueCell w{};
                double y = 0;
                bool wok = EvaluateExpression(r->weight, &w) && ValueToDouble(&w, &y);
                FreeValue(&w);
                if (!wok) return false;
                sum += x * y;
                weights += y;
                break;
            }
            default:
                break;
        }
        first = false;
    }
    if (matched == 0) return true;  // no matching row: the cell stays empty
    double result = 0;
    switch (r->aggregate) {
        case kKwCount:
            result = matched;
            break;
        case kKwSum:
            result = sum;
            break;
        case kKwAvg:
            result = sum / matched;
            break;
        case kKwMin:
        case kKwMax:
            result = extreme;
            break;
        case kKwWtavg:
            result = weights != 0 ? sum / weights : sum;
            break;
        default:
            return true;
    }
    return MakeNumberValue(result, kValFloat, out) != 0;
}

Flag16 FillColumn(AddColumnRequest* r) {
    QueryColumn* tcols = TableColumns(r->target);
    BaseTableRec* base = nullptr;
    int baseColumn = -1;
    if (!tcols || !ExprIsColumnRef(tcols[r->fillColumn].expression, &base, &baseColumn) || !base) {
        ReportError(kSevError, kMsgNotBaseTableColumn, tcols ? tcols[r->fillColumn].name : "");
        return 0;
    }
    if (!AcquireTable(r->target)) return 0;
    if (!AcquireTable(r->source)) {
        ReleaseTable(r->target);
        return 0;
    }
    bool ok = true;
    if (r->match == kMatchGuess && !GuessJoin(r)) {
        ReportError(kSevError, kMsgJoinNotFound);
        ok = false;
    }
    std::int32_t rows = TableRowCount(r->target);
    for (std::int32_t t = 1; ok && t <= rows; ++t) {
        std::int16_t end = 0;
        if (!FetchRow(r->target, kFetchRow, t, nullptr, nullptr, &end)) continue;
        ValueCell key{};
        ok = ColumnValue(r->target, r->targetColumn, &key);
        ValueCell result{};
        if (ok) ok = Aggregate(r, &key, &result);
        FreeValue(&key);
        // No matching row leaves the cell empty: a number column reads 0.
        if (ok && result.type == kValNone && NumericType(r->type))
            ok = MakeNumberValue(0, kValFloat, &result);
        if (ok) {
            ColumnAssignment node{};
            node.column = baseColumn;
            node.valueKind = kAssignLiteral;
            node.value = result;
            ok = TableUpdateRows(r->target, base, &node, t, 1, 0) != 0;
        }
        FreeValue(&result);
    }
    ReleaseTable(r->source);
    ReleaseTable(r->target);
    return ok ? 1 : 0;
}

// A table column named in a Where join: neither the object nor the row id.
bool JoinColumn(TableRec* t, int* column) {
    char name[32];
    if (!ParseNameExpr(name)) return false;
    if (!TableColumnByName(t, name, column) || *column == kColumnObject || *column == kColumnRowId) {
        ReportError(kSevError, kMsgNoSuchColumn, name, t->alias);
        return false;
    }
    return true;
}

TableRec* OpenTable(char name[32]) {
    if (!ParseNameExpr(name)) return nullptr;
    TableRec* t = nullptr;
    if (!FindTableByName(name, nullptr, &t) || !t) {
        ReportError(kSevError, kMsgAddColumnNoTable, name);
        return nullptr;
    }
    return t;
}

Flag16 AddColumnFrom(AddColumnRequest* r) {
    char sourceName[32];
    if (!ExpectKeyword(kKwFrom)) return 0;
    r->source = OpenTable(sourceName);
    if (!r->source || !ExpectKeyword(kKwSet) || !ExpectKeyword(kKwTo)) return 0;
    if (TestKeyword(kKwProportion)) {
        AdvanceToken();
        r->proportion = 1;
    }
    KeywordId word = HaveToken() ? CurrentKeyword() : 0;
    bool aggregate = word == kKwSum || word == kKwMin || word == kKwMax || word == kKwAvg ||
                     word == kKwWtavg || word == kKwCount;
    if (aggregate) {
        if (!NumericType(r->type)) {
            ReportError(kSevError, kMsgAggregateNotNumeric);
            return 0;
        }
        r->aggregate = word;
        AdvanceToken();
        if (!ExpectKeyword(kKwLParen)) return 0;
        if (word == kKwCount) {
            if (!ExpectKeyword(kKwTimes)) return 0;
        } else if (!CompileExpression(&r->value, nullptr)) {
            return 0;
        }
        if (word == kKwWtavg && (!ExpectKeyword(kKwComma) || !CompileExpression(&r->weight, nullptr)))
            return 0;
        if (!ExpectKeyword(kKwRParen)) return 0;
    } else if (!CompileExpression(&r->value, nullptr)) {
        return 0;
    }
    TableRec* both[2] = {r->source, r->target};
    if ((r->value && !BindExpressionNames(2, both, &r->value)) ||
        (r->weight && !BindExpressionNames(2, both, &r->weight)))
        return 0;
    if (TestKeyword(kKwWhere)) {
        AdvanceToken();
        KeywordId relation = HaveToken() ? CurrentKeyword() : 0;
        if (relation == kKwWithin || relation == kKwContains || relation == kKwIntersects) {
            // Matching by objects needs the spatial join of the query engine.
            ReportError(kSevError, kMsgNotAvailable, "Add Column ... Where Within");
            return 0;
        }
        if (!JoinColumn(r->target, &r->targetColumn) || !ExpectKeyword(kKwEq) ||
            !JoinColumn(r->source, &r->sourceColumn))
            return 0;
        r->match = kMatchColumns;
    }
    if (TestKeyword(kKwDynamic)) {
        // A column kept linked to its source belongs to the column links of
        // the table engine, which this build does not have.
        ReportError(kSevError, kMsgNotAvailable, "Add Column ... Dynamic");
        return 0;
    }
    return FillColumn(r);
}

}  // namespace

Flag16 AddColumnStmt() {
    AdvanceToken();  // "column"
    AddColumnRequest r;
    char name[32];
    r.target = OpenTable(name);
    if (!r.target || !ExpectKeyword(kKwLParen)) return 0;
    char column[32];
    if (!ParseNameExpr(column)) return 0;
    ColumnTypeSpec spec{};
    if (!TestKeyword(kKwRParen) && !ParseColumnType(&spec)) return 0;
    if (!ExpectKeyword(kKwRParen)) return 0;
    int existing = -1;
    bool exists =
        TableColumnByName(r.target, column, &existing) && existing >= 0 && existing < r.target->columnCount;
    if (spec.type != 0 && exists) {
        ReportError(kSevError, kMsgColumnExists, column);
        return 0;
    }
    if (exists) r.type = TableColumns(r.target)[existing].type;
    if (TestKeyword(kKwValues)) {
        if (exists) {
            ReportError(kSevError, kMsgValuesForExisting, column);
            return 0;
        }
    }
    if (!exists) {
        // New columns live in the column links of the table engine, which
        // this build does not have: only an existing column can be filled.
        ReportError(kSevError, kMsgAddColumnFailed, column);
        return 0;
    }
    r.fillColumn = existing;
    Flag16 ok = AddColumnFrom(&r);
    FreeExprCode(&r.value);
    FreeExprCode(&r.weight);
    return ok;
}

Flag16 AddStatement() {
    AdvanceToken();  // "add"
    if (TestKeyword(kKwColumn)) return AddColumnStmt();
    ReportError(kSevError, kMsgNotAvailable, "Add Map");
    return 0;
}
