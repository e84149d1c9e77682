// Add Column. An existing column is filled through an edit of the table, row
// by row through the row passes, so the change is pending and can be undone.
// A new column is a column link of the table engine: its values are kept
// while the table is open, and a dynamic one follows its tables.
#include "kestrel/addcolumn.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "core/errors.h"
#include "kestrel/clauses.h"
#include "kestrel/deftable.h"
#include "kestrel/dispatch.h"
#include "kestrel/expr.h"
#include "kestrel/kwids.h"
#include "kestrel/lexer.h"
#include "kestrel/wsave.h"
#include "res/msgids.h"
#include "tables/colindex.h"
#include "tables/collink.h"
#include "tables/indexfile.h"
#include "tables/indexkey.h"
#include "tables/indexref.h"
#include "tables/rowfetch.h"
#include "tables/rowpass.h"
#include "tables/tablerec.h"
#include "values/value.h"

namespace {

constexpr int kMatchColumns = 1;
constexpr int kMatchWithin = 2;
constexpr int kMatchContains = 3;
constexpr int kMatchIntersects = 4;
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
    ExprCode relation = nullptr;  // the object relation of a spatial match
    ExprCode overlap[2] = {};     // the proportions of overlap, source of target and target of source
    ExprCode centroids[2] = {};   // source centroid within the target, target centroid within the source
    std::uint8_t type = kValFloat;
    int width = 8;
    int decimals = 0;
    bool dynamic = false;
    ColumnLink* link = nullptr;  // a new column
};

void FreeRequest(AddColumnRequest* r) {
    FreeExprCode(&r->value);
    FreeExprCode(&r->weight);
    FreeExprCode(&r->relation);
    for (int i = 0; i < 2; ++i) {
        FreeExprCode(&r->overlap[i]);
        FreeExprCode(&r->centroids[i]);
    }
}

// An expression over both tables, from text that names them by alias.
bool CompileBoth(AddColumnRequest* r, const std::string& text, ExprCode* out) {
    TableRec* both[2] = {r->source, r->target};
    return CompileExpressionText(text.c_str(), out, nullptr) && BindExpressionNames(2, both, out);
}

// The spatial match: the object relation and, for Proportion, the overlap measures.
bool CompileSpatial(AddColumnRequest* r) {
    static const char* const kRelation[] = {"Within", "Contains", "Intersects"};
    std::string t = std::string(r->target->alias) + ".Obj", s = std::string(r->source->alias) + ".Obj";
    if (!CompileBoth(r, t + " " + kRelation[r->match - kMatchWithin] + " " + s, &r->relation)) return false;
    if (!r->proportion) return true;
    return CompileBoth(r, "ProportionOverlap(" + s + ", " + t + ")", &r->overlap[0]) &&
           CompileBoth(r, "ProportionOverlap(" + t + ", " + s + ")", &r->overlap[1]) &&
           CompileBoth(r, t + " Contains " + s, &r->centroids[0]) &&
           CompileBoth(r, t + " Within " + s, &r->centroids[1]);
}

bool Truth(ExprCode code) {
    ValueCell v{};
    bool ok = EvaluateExpression(code, &v) && ValueIsTrue(&v);
    FreeValue(&v);
    return ok;
}

// The weight of the current pair of objects by their overlap (order 0: the
// share of the source object, 1: of the target's). Where no overlap can be
// measured, a centroid inside the other object counts whole.
double AddColumnProportion(AddColumnRequest* r, int order) {
    ValueCell v{};
    double w = 0;
    bool ok = EvaluateExpression(r->overlap[order], &v) && ValueToDouble(&v, &w);
    FreeValue(&v);
    if (ok) return w;
    ErrClear();
    bool inside = Truth(r->centroids[0]) || Truth(r->centroids[1]);
    ErrClear();
    return inside ? 1 : 0;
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

// One indexed column of the target: its index, open, and the key it seeks.
struct AddColumnProbe {
    IndexRef ref{};
    IndexKey key{};
    int column = -1;
    std::vector<int> hits;  // per source column
};

void AddColumnProbesFree(std::vector<AddColumnProbe>* probes) {
    for (AddColumnProbe& p : *probes) {
        IndexRefClose(&p.ref);
        IndexKeyClear(&p.key);
    }
    probes->clear();
}

// A probe for every target column that is a base column with an index; any
// failure frees them all.
bool AddColumnProbesOpen(TableRec* target, std::vector<AddColumnProbe>* probes) {
    probes->clear();
    QueryColumn* cols = TableColumns(target);
    for (int i = 0; cols && i < target->columnCount; ++i) {
        BaseTableRec* b = nullptr;
        int n = -1;
        if (!ExprIsColumnRef(cols[i].expression, &b, &n) || !b || n < 0 || n >= b->columnCount ||
            !b->columns[n].index)
            continue;
        probes->emplace_back();
        AddColumnProbe& p = probes->back();
        IndexRefInit(&p.ref);
        p.column = i;
        if (!IndexRefForColumnIndex(target, b, n, &p.ref) || !IndexRefMakeKey(&p.ref, &p.key) ||
            !IndexRefOpen(&p.ref)) {
            AddColumnProbesFree(probes);
            return false;
        }
    }
    return true;
}

// Whether the target has a row whose probe column holds the value.
bool AddColumnProbeSeek(AddColumnProbe& p, const ValueCell& value, int decimals) {
    std::uint16_t sortCheck = p.ref.openFile ? IndexFileSortCrc(p.ref.openFile) : 0;
    if (!MakeFieldKey(&value, &p.key, decimals, sortCheck)) return false;
    IndexKey found{};
    IndexRefMakeKey(&p.ref, &found);
    bool hit = IndexRefSeek(&p.ref, kSeekFind, &p.key, &found) != 0;
    IndexKeyClear(&found);
    return hit;
}

// Guesses the join: sampled source values looked up in the target's indexed columns.
bool TableUpdateColumnScan(AddColumnRequest* r) {
    std::vector<AddColumnProbe> probes;
    if (!AddColumnProbesOpen(r->target, &probes)) {
        ErrClear();
        return false;
    }
    std::int32_t sourceRows = TableRowCount(r->source);
    if (probes.empty() || sourceRows < 1) {
        AddColumnProbesFree(&probes);
        return false;
    }
    for (AddColumnProbe& p : probes) p.hits.assign(static_cast<std::size_t>(r->source->columnCount), 0);
    QueryColumn* scols = TableColumns(r->source);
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
            for (AddColumnProbe& p : probes)
                if (AddColumnProbeSeek(p, sv, scols ? scols[sc].decimals : 0))
                    ++p.hits[static_cast<std::size_t>(sc)];
            FreeValue(&sv);
        }
    }
    std::vector<std::vector<int>> hits;
    std::vector<int> columns;
    for (AddColumnProbe& p : probes) {
        hits.push_back(p.hits);
        columns.push_back(p.column);
    }
    AddColumnProbesFree(&probes);
    ErrClear();  // values that could not be compared are no evidence
    if (read < kGuessRows || tries > kGuessTries - 1) return false;
    int best = 0;
    for (std::size_t p = 0; p < hits.size(); ++p)
        for (int sc = 0; sc < r->source->columnCount; ++sc)
            if (hits[p][static_cast<std::size_t>(sc)] > best) {
                best = hits[p][static_cast<std::size_t>(sc)];
                r->targetColumn = columns[p];
                r->sourceColumn = sc;
            }
    if (best < kGuessHits) return false;
    r->match = kMatchColumns;
    return true;
}

// The aggregate over the source rows that match the target's current row.
bool AddColumnAggregate(AddColumnRequest* r, const ValueCell* key, ValueCell* out) {
    double sum = 0, weights = 0, extreme = 0;
    std::int32_t matched = 0;
    bool first = true;
    std::int32_t rows = TableRowCount(r->source);
    for (std::int32_t s = 1; s <= rows; ++s) {
        std::int16_t end = 0;
        if (!FetchRow(r->source, kFetchRow, s, nullptr, nullptr, &end)) continue;
        bool match = false;
        if (r->relation) {
            match = Truth(r->relation);
            ErrClear();  // an object that cannot be compared matches nothing
        } else {
            ValueCell sv{};
            match = ColumnValue(r->source, r->sourceColumn, &sv) && Equal(*key, sv);
            FreeValue(&sv);
        }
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
        bool weighted = r->proportion && r->relation;
        double w = weighted ? AddColumnProportion(r, 0) : 1;
        switch (r->aggregate) {
            case kKwSum:
                sum += w * x;
                break;
            case kKwAvg:
                sum += w * x;
                weights += weighted ? AddColumnProportion(r, 1) : 1;
                break;
            case kKwMin:
                if (first || x < extreme) extreme = x;
                break;
            case kKwMax:
                if (first || x > extreme) extreme = x;
                break;
            case kKwWtavg: {
                ValueCell wv{};
                double y = 0;
                bool wok = EvaluateExpression(r->weight, &wv) && ValueToDouble(&wv, &y);
                FreeValue(&wv);
                if (!wok) return false;
                if (weighted) y *= w;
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
            result = weights != 0 ? sum / weights : sum;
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

bool HasObjects(TableRec* t) {
    BaseTableRec* b = BaseTableOf(static_cast<const TableRec*>(t));
    return b && (b->mapPart.storageKind == 1 || b->mapPart.storageKind == 2);
}

// Without a column to match by, two tables with objects match by them: the
// target's objects contain the source's when the target has more areas than
// points, else they lie within the source's.
bool GuessSpatial(AddColumnRequest* r) {
    if (!HasObjects(r->target) || !HasObjects(r->source)) return false;
    BaseTableRec* b = BaseTableOf(static_cast<const TableRec*>(r->target));
    r->match = b->mapPart.counterC > b->mapPart.counterA ? kMatchContains : kMatchWithin;
    return CompileSpatial(r);
}

// Computes the value for every row of the target and hands it to store
// (target row, base row, value).
template <class Store>
Flag16 ComputeRows(AddColumnRequest* r, Store store) {
    if (!AcquireTable(r->target)) return 0;
    if (!AcquireTable(r->source)) {
        ReleaseTable(r->target);
        return 0;
    }
    bool ok = true;
    if (r->match == kMatchGuess && !TableUpdateColumnScan(r) && !GuessSpatial(r)) {
        ReportError(kSevError, kMsgJoinNotFound);
        ok = false;
    }
    BaseTableRec* base = r->target->bases[0];
    std::int32_t rows = TableRowCount(r->target);
    for (std::int32_t t = 1; ok && t <= rows; ++t) {
        std::int16_t end = 0;
        if (!FetchRow(r->target, kFetchRow, t, nullptr, nullptr, &end)) continue;
        std::int32_t baseRow = base ? base->file.currentRow : 0;
        ValueCell key{};
        if (!r->relation) ok = ColumnValue(r->target, r->targetColumn, &key);
        ValueCell result{};
        if (ok) ok = AddColumnAggregate(r, &key, &result);
        FreeValue(&key);
        // No matching row leaves the cell empty: a number column reads 0.
        if (ok && result.type == kValNone && ValueTypeIsNumber(r->type))
            ok = MakeNumberValue(0, kValFloat, &result);
        if (ok) ok = store(t, baseRow, &result);
        FreeValue(&result);
    }
    ReleaseTable(r->source);
    ReleaseTable(r->target);
    return ok ? 1 : 0;
}

Flag16 ColumnLinkUpdate(AddColumnRequest* r) {
    QueryColumn* tcols = TableColumns(r->target);
    BaseTableRec* base = nullptr;
    int baseColumn = -1;
    if (!tcols || !ExprIsColumnRef(tcols[r->fillColumn].expression, &base, &baseColumn) || !base) {
        ReportError(kSevError, kMsgNotBaseTableColumn, tcols ? tcols[r->fillColumn].name : "");
        return 0;
    }
    return ComputeRows(r, [&](std::int32_t t, std::int32_t, ValueCell* result) {
        ColumnAssignment node{};
        node.column = baseColumn;
        node.valueKind = kAssignLiteral;
        node.value = *result;
        return TableUpdateRows(r->target, base, &node, t, 1, 0) != 0;
    });
}

Flag16 ColumnLinkCompute(AddColumnRequest* r) {
    return ComputeRows(r, [&](std::int32_t, std::int32_t baseRow, ValueCell* result) {
        return ColumnLinkStoreValue(r->link, baseRow, result) != 0;
    });
}

// A dynamic column computes again from the request it keeps.
Flag16 Recompute(ColumnLink*, void* data) {
    return ColumnLinkCompute(static_cast<AddColumnRequest*>(data));
}

void DisposeRequest(void* data) {
    auto* r = static_cast<AddColumnRequest*>(data);
    FreeRequest(r);
    delete r;
}

std::string ExprText(ExprCode code) {
    char text[512] = {};
    int type = 0, width = 0;
    if (!code || !ExpressionToText(code, &type, &width, text, sizeof text)) return std::string();
    return text;
}

// The clause that defines a dynamic column, as Add Column reads it, so that a
// workspace can add the column again over the tables as they are then.
std::string DefinitionText(const AddColumnRequest* r) {
    std::string text = " From " + std::string(WsName(r->source->alias)) + " Set To ";
    if (r->proportion) text += "Proportion ";
    if (r->aggregate == kKwCount) {
        text += "Count(*)";
    } else if (r->aggregate) {
        const char* keyword = KeywordText(r->aggregate);
        std::string word = keyword ? keyword : "";
        if (!word.empty() && word[0] >= 'a' && word[0] <= 'z')
            word[0] = static_cast<char>(word[0] - 'a' + 'A');
        text += word + "(" + ExprText(r->value);
        if (r->aggregate == kKwWtavg) text += ", " + ExprText(r->weight);
        text += ")";
    } else {
        text += ExprText(r->value);
    }
    switch (r->match) {
        case kMatchColumns:
            text += " Where COL" + std::to_string(r->targetColumn + 1) + " = COL" +
                    std::to_string(r->sourceColumn + 1);
            break;
        case kMatchWithin:
            text += " Where Within";
            break;
        case kMatchContains:
            text += " Where Contains";
            break;
        case kMatchIntersects:
            text += " Where Intersects";
            break;
        default:
            break;
    }
    return text + " Dynamic";
}

// Adds the new column and fills it; a failed fill takes the column away again.
Flag16 AddColumnFrom(AddColumnRequest* r, const char* name) {
    if (r->dynamic && (ExprUsesObjectColumn(r->value) || (r->weight && ExprUsesObjectColumn(r->weight)))) {
        ReportError(kSevError, kMsgDynamicObject, name);
        return 0;
    }
    if (!ColumnLinkAdd(r->target, name, r->type, r->width, r->decimals, &r->link)) return 0;
    if (!ColumnLinkCompute(r)) {
        ColumnLinkRemove(r->link);
        r->link = nullptr;
        ReportError(kSevError, kMsgAddColumnFailed, name);
        return 0;
    }
    TableNotifyLayers(r->target, -1, -1);
    if (!r->dynamic) return 1;
    // The link keeps the request, with its compiled expressions, for as long as it follows its tables.
    auto* kept = new (std::nothrow) AddColumnRequest(*r);
    if (!kept) {
        ReportError(kSevError, kMsgOutOfMemory);
        return 1;  // the values are there; the column only does not follow
    }
    *r = AddColumnRequest{};  // the expressions now belong to the kept copy
    ColumnLinkMakeDynamic(kept->link, kept->source, Recompute, DisposeRequest, kept);
    ColumnLinkSetDefinition(kept->link, DefinitionText(kept).c_str());
    return 1;
}

// The plain column that a value list fills; a refusal is followed by 979 with
// the name, so the user learns which column did not come.
Flag16 AddColumnCheck(TableRec* table, const char* name, int type, int width, int decimals,
                      ColumnLink** link) {
    if (ColumnLinkAdd(table, name, type, width, decimals, link)) return 1;
    if (!ErrIsQueued(kMsgAddColumnFailed)) ReportError(kSevError, kMsgAddColumnFailed, name);
    return 0;
}

// "Values <v1>, <v2>, ...": the n-th value goes into the n-th row.
Flag16 AddColumnValues(AddColumnRequest* r, const char* name) {
    AdvanceToken();  // "values"
    if (!AddColumnCheck(r->target, name, r->type, r->width, r->decimals, &r->link)) return 0;
    if (!AcquireTable(r->target)) {
        ColumnLinkRemove(r->link);
        return 0;
    }
    BaseTableRec* base = r->target->bases[0];
    std::int32_t rows = TableRowCount(r->target);
    bool ok = true;
    for (std::int32_t n = 1; ok; ++n) {
        ValueCell v{};
        ok = EvaluateExpressionText(&v, 0) != 0;
        std::int16_t end = 0;
        if (ok && (n > rows || !FetchRow(r->target, kFetchRow, n, nullptr, nullptr, &end))) {
            // More values than rows: there is no row to take this one.
            ReportError(kSevError, kMsgAddColumnFailed, name);
            ok = false;
        }
        if (ok) ok = AddColumnReadRows(r->link, &v, TableBaseRowOf(r->target, n, base)) != 0;
        FreeValue(&v);
        if (!ok || !TestKeyword(kKwComma)) break;
        AdvanceToken();
    }
    ReleaseTable(r->target);
    // The values stored before a failure stay.
    TableNotifyLayers(r->target, -1, -1);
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

// "From <table> Set To <value> [Where ...] [Dynamic]": the request is read; the caller fills.
Flag16 AddColumnPrepare(AddColumnRequest* r) {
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
        if (!ValueTypeIsNumber(r->type)) {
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
            AdvanceToken();
            r->match = relation == kKwWithin     ? kMatchWithin
                       : relation == kKwContains ? kMatchContains
                                                 : kMatchIntersects;
            for (TableRec* t : {r->target, r->source}) {
                if (!HasObjects(t)) {
                    ReportError(kSevError, kMsgNoMapObjects, t->alias);
                    return 0;
                }
            }
            if (!CompileSpatial(r)) return 0;
        } else {
            if (!JoinColumn(r->target, &r->targetColumn) || !ExpectKeyword(kKwEq) ||
                !JoinColumn(r->source, &r->sourceColumn))
                return 0;
            r->match = kMatchColumns;
        }
    }
    if (TestKeyword(kKwDynamic)) {
        AdvanceToken();
        r->dynamic = true;
    }
    return 1;
}

}  // namespace

Flag16 AddColumnRun() {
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
    if (exists) {
        r.type = TableColumns(r.target)[existing].type;
    } else if (spec.type != 0) {
        r.type = static_cast<std::uint8_t>(spec.type);
        ColumnDesc d{};
        d.cell.type = r.type;
        d.width = static_cast<std::uint8_t>(spec.width);
        d.decimals = static_cast<std::uint8_t>(spec.decimals);
        FillSimpleWidth(&d);
        r.width = d.width;
        r.decimals = d.decimals;
    }
    Flag16 ok = 0;
    if (TestKeyword(kKwValues)) {
        if (exists) {
            ReportError(kSevError, kMsgValuesForExisting, column);
            return 0;
        }
        ok = AddColumnValues(&r, column);
    } else if (AddColumnPrepare(&r)) {
        if (exists) {
            // An existing column is filled through an edit; it follows nothing afterwards.
            r.fillColumn = existing;
            ok = ColumnLinkUpdate(&r);
        } else {
            ok = AddColumnFrom(&r, column);
        }
    }
    FreeRequest(&r);
    return ok;
}

Flag16 AddStatement() {
    AdvanceToken();  // "add"
    if (TestKeyword(kKwColumn)) return AddColumnRun();
    if (StatementHandler addMap = InstalledAddMapStatement(); addMap && TestKeyword(kKwMap)) return addMap();
    if (HaveToken())
        if (StatementHandler owned = InstalledStatementPair(kKwAdd, CurrentKeyword())) return owned();
    ReportError(kSevError, kMsgNotAvailable, "Add Map");
    return 0;
}
