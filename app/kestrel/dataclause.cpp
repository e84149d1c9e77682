// Data clause items and the tables of the object-processing statements.
#include "kestrel/dataclause.h"

#include <cstdlib>

#include "core/errors.h"
#include "kestrel/clauses.h"
#include "kestrel/expr.h"
#include "kestrel/kwids.h"
#include "kestrel/lexer.h"
#include "res/msgids.h"
#include "tables/rowedit.h"
#include "tables/tablerec.h"

namespace {

// Appends at the tail, so the list keeps the order of the clause. When it returns null the code
// has not been stored and remains the caller's to free.
DataItem* NewItem(DataItem** list, std::int32_t column, ExprCode code, std::int16_t aggregate,
                  std::uint8_t kind) {
    auto* it = static_cast<DataItem*>(std::calloc(1, sizeof(DataItem)));
    if (!it) return nullptr;
    it->column = column;
    it->code = code;
    it->aggregate = aggregate;
    it->kind = kind;
    DataItem** tail = list;
    while (*tail) tail = &(*tail)->next;
    *tail = it;
    return it;
}

// Frees the code when binding fails, so a caller never goes on with an expression whose names are
// unresolved.
bool Bound(TableRec* objectTable, ExprCode* code) {
    if (BindExpressionNames(1, &objectTable, code)) return true;
    FreeExprCode(code);
    return false;
}

// One expression, bound; null after a report.
bool ReadExpr(TableRec* objectTable, ExprCode* code) {
    *code = nullptr;
    // A failed compile can leave partial code behind, which is freed here.
    if (!CompileExpression(code, nullptr)) {
        if (*code) FreeExprCode(code);
        return false;
    }
    return Bound(objectTable, code);
}

// For sum, min, max and avg the keyword id itself is stored as the item's aggregate code; count
// and wtavg have codes of their own.
bool IsAggregateWord(KeywordId k) {
    return k == kKwSum || k == kKwMin || k == kKwMax || k == kKwAvg || k == kKwCount || k == kKwWtavg;
}

}  // namespace

// Each turn of the loop reads one item. Every failure leaves the loop by break and ends at
// DataFree, which takes the whole list, including items it held before the call.
Flag16 ParseDataClause(TableRec* table, TableRec* objectTable, DataItem** list, int aggregates,
                       int* plainItem, int oneItem) {
    if (plainItem) *plainItem = 0;
    BaseTableRec* target = table ? TableObjectBase(table) : nullptr;
    for (;;) {
        char name[32];
        if (!ParseNameExpr(name)) break;
        int number = -1;
        // The row id and the object are names the lookup can find, but they cannot be assigned.
        if (!TableColumnByName(table, name, &number) || number == kColumnRowId || number == kColumnObject) {
            ReportError(kSevError, kMsgNoSuchColumn, name, table->alias);
            break;
        }
        QueryColumn* columns = TableColumns(table);
        BaseTableRec* base = nullptr;
        int baseColumn = -1;
        // The column must refer directly to a column of the table's object base. The items store
        // that base column number: if column 0 of the table shows base column 3, the item holds 3.
        if (!columns || !ExprIsColumnRef(columns[number].expression, &base, &baseColumn) || base != target) {
            ReportError(kSevError, kMsgNotBaseTableColumn, name);
            break;
        }
        if (table->readOnlyBits || table->readOnlyTable) {
            ReportError(kSevError, kMsgColumnNotWritable, name);
            break;
        }
        if (!ExpectKeyword(kKwEq)) break;
        KeywordId word = HaveToken() ? CurrentKeyword() : 0;
        bool ok = true;
        if (aggregates && IsAggregateWord(word)) {
            AdvanceToken();
            if (!ExpectKeyword(kKwLParen)) break;
            if (word == kKwCount) {
                // count takes nothing but "*", so its item has no expression.
                ok = ExpectKeyword(kKwTimes) && NewItem(list, baseColumn, nullptr, kDataCount, 2);
            } else if (word == kKwWtavg) {
                if (oneItem) {
                    ReportError(kSevError, kMsgWtAvgOneItem);
                    break;
                }
                ExprCode value = nullptr, weight = nullptr;
                ok = ReadExpr(objectTable, &value);
                if (ok && !ExpectKeyword(kKwComma)) ok = false;
                if (ok) ok = ReadExpr(objectTable, &weight);
                // One wtavg makes two items on the same column: wtavg(Rate, Pop) appends Rate as
                // the weighted average of kind 2, then Pop as a sum of kind 3. The weight directly
                // follows its value in the list.
                if (ok)
                    ok = NewItem(list, baseColumn, value, kDataWtAvg, 2) &&
                         NewItem(list, baseColumn, weight, kDataSum, 3);
                if (!ok) {
                    if (value) FreeExprCode(&value);
                    if (weight) FreeExprCode(&weight);
                }
            } else {
                ExprCode code = nullptr;
                ok = ReadExpr(objectTable, &code) &&
                     NewItem(list, baseColumn, code, static_cast<std::int16_t>(word), 2);
                if (!ok && code) FreeExprCode(&code);
            }
            if (ok) ok = ExpectKeyword(kKwRParen);
        } else if (!aggregates && word == kKwProportion) {
            // Recognised when aggregates are off; with them on, the word goes to the plain branch
            // and is read as an expression.
            AdvanceToken();
            ExprCode code = nullptr;
            ok = ExpectKeyword(kKwLParen) && ReadExpr(objectTable, &code);
            if (ok)
                ok = NewItem(list, baseColumn, code, kDataProportion, 2) != nullptr;
            else if (code)
                FreeExprCode(&code);
            if (ok) ok = ExpectKeyword(kKwRParen);
        } else {
            ExprCode code = nullptr;
            ok = ReadExpr(objectTable, &code) && NewItem(list, baseColumn, code, kDataPlain, 2);
            if (!ok && code) FreeExprCode(&code);
            // Once set it stays set for the rest of the clause, so the caller learns of a single
            // plain item among aggregates.
            if (ok && aggregates && plainItem) *plainItem = 1;
        }
        if (!ok) break;
        if (TestKeyword(kKwComma)) {
            AdvanceToken();
            continue;
        }
        // An item without a comma after it ends the clause; the next token is left for the caller.
        return 1;
    }
    DataFree(list);
    return 0;
}

// The outputs are nulled first and filled after the last check, so a failure hands back no table.
// The baseTable pointer may be null. A table is refused when it has no object base or that base
// has no map storage.
Flag16 ResolveProcessTable(const char* name, TableRec** table, BaseTableRec** baseTable) {
    *table = nullptr;
    if (baseTable) *baseTable = nullptr;
    TableRec* t = nullptr;
    if (!FindTableByName(name, nullptr, &t) || !t) {
        ReportError(kSevError, kMsgTableNotOpen, name);
        return 0;
    }
    BaseTableRec* base = TableObjectBase(t);
    if (!base || base->mapPart.storageKind == 0) {
        ReportError(kSevError, kMsgCannotMap, name);
        return 0;
    }
    *table = t;
    if (baseTable) *baseTable = base;
    return 1;
}
