// Insert Into <table> [(<column>, ...)] Values (<value>, ...), and Update.
#include "kestrel/insertstmt.h"

#include <cstdint>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/strings.h"
#include "kestrel/clauses.h"
#include "kestrel/expr.h"
#include "kestrel/kwids.h"
#include "kestrel/lexer.h"
#include "res/msgids.h"
#include "tables/rowpass.h"
#include "tables/tablerec.h"

namespace {

// "Into <name> [Private]" or the table name of Update: the open table, or null after a report.
TableRec* ReadTable(char name[32]) {
    if (!ParseNameExpr(name)) return nullptr;
    int includePrivate = 0;
    if (TestKeyword(kKwPrivate)) {
        AdvanceToken();
        includePrivate = 1;
    }
    TableRec* table = nullptr;
    if (!FindTableByNameEx(name, nullptr, &table, includePrivate) || !table) {
        ReportError(kSevError, kMsgTableNotOpen, name);
        return nullptr;
    }
    return table;
}

// The base-table column a value for the table's column goes to; -1 after a report.
int BaseColumnOf(TableRec* table, int column) {
    if (column == kColumnObject) return kColumnObject;
    QueryColumn* columns = TableColumns(table);
    BaseTableRec* base = nullptr;
    int baseColumn = -1;
    if (!columns || !ExprIsColumnRef(columns[column].expression, &base, &baseColumn) ||
        base != table->bases[0]) {
        ReportError(kSevError, kMsgNotBaseTableColumn, columns ? columns[column].name : "");
        return -1;
    }
    return baseColumn;
}

// "Select <expression>, ... From <table>": one new row per row of the source,
// each value computed from the source's row.
Flag16 InsertSelect(TableRec* table, const std::vector<int>& targets) {
    AdvanceToken();  // "select"
    std::vector<ExprCode> codes;
    auto freeCodes = [&]() {
        for (ExprCode& c : codes) FreeExprCode(&c);
    };
    for (;;) {
        ExprCode code = nullptr;
        if (!CompileExpression(&code, nullptr)) {
            freeCodes();
            return 0;
        }
        codes.push_back(code);
        if (!TestKeyword(kKwComma)) break;
        AdvanceToken();
    }
    if (!ExpectKeyword(kKwFrom)) {
        freeCodes();
        return 0;
    }
    char sourceName[32];
    if (!ParseNameExpr(sourceName)) {
        freeCodes();
        return 0;
    }
    TableRec* source = nullptr;
    if (!FindTableByName(sourceName, nullptr, &source) || !source) {
        ReportError(kSevError, kMsgTableNotOpen, sourceName);
        freeCodes();
        return 0;
    }
    if (codes.size() != targets.size()) {
        ReportError(kSevError, kMsgValueCount);
        freeCodes();
        return 0;
    }
    ColumnAssignment* list = nullptr;
    bool ok = true;
    for (std::size_t i = 0; ok && i < codes.size(); ++i) {
        int baseColumn = BaseColumnOf(table, targets[i]);
        ok = baseColumn >= 0 && BindExpressionNames(1, &source, &codes[i]) &&
             AssignmentListAppend(&list, baseColumn, codes[i]);
        if (ok) codes[i] = nullptr;  // the list owns it now
    }
    freeCodes();
    std::int32_t last = 0;
    if (ok) ok = TableInsertRows(table, list, source, 1, &last) != 0;
    AssignmentListFree(&list);
    return ok ? 1 : 0;
}

}  // namespace

Flag16 InsertStatement() {
    AdvanceToken();  // "insert"
    if (!ExpectKeyword(kKwInto)) return 0;
    char name[32];
    TableRec* table = ReadTable(name);
    if (!table) return 0;
    if (table->baseCount > 1) {
        ReportError(kSevError, kMsgJoin, name);
        return 0;
    }
    if (table->readOnlyBits != 0) {
        ReportError(kSevError, kMsgCannotChange, name);
        return 0;
    }
    std::vector<int> targets;
    targets.reserve(static_cast<std::size_t>(table->columnCount > 0 ? table->columnCount : 1));
    if (TestKeyword(kKwLParen)) {
        AdvanceToken();
        for (;;) {
            char column[32];
            if (!ParseNameExpr(column)) return 0;
            int number = -1;
            if (!TableColumnByName(table, column, &number) || number == kColumnRowId) {
                ReportError(kSevError, kMsgNoSuchColumn, column, table->alias);
                return 0;
            }
            targets.push_back(number);
            if (TestKeyword(kKwComma)) {
                AdvanceToken();
                continue;
            }
            if (!ExpectKeyword(kKwRParen)) return 0;
            break;
        }
    } else {
        for (int i = 0; i < table->columnCount; ++i) targets.push_back(i);
    }
    if (TestKeyword(kKwSelect)) return InsertSelect(table, targets);
    if (!ExpectKeyword(kKwValues) || !ExpectKeyword(kKwLParen)) return 0;
    ColumnAssignment* list = nullptr;
    std::size_t count = 0;
    bool ok = true;
    for (;;) {
        ExprCode code = nullptr;
        if (!CompileExpression(&code, nullptr)) {
            ok = false;
            break;
        }
        if (count < targets.size()) {
            int column = targets[count];
            int baseColumn = kColumnObject;
            if (column != kColumnObject) {
                QueryColumn* columns = TableColumns(table);
                BaseTableRec* base = nullptr;
                if (!columns || !ExprIsColumnRef(columns[column].expression, &base, &baseColumn) ||
                    base != table->bases[0]) {
                    ReportError(kSevError, kMsgNotBaseTableColumn, columns ? columns[column].name : "");
                    FreeExprCode(&code);
                    ok = false;
                    break;
                }
            }
            if (!BindExpressionNames(1, &table, &code) || !AssignmentListAppend(&list, baseColumn, code)) {
                FreeExprCode(&code);
                ok = false;
                break;
            }
        } else {
            FreeExprCode(&code);
        }
        ++count;
        if (TestKeyword(kKwComma)) {
            AdvanceToken();
            continue;
        }
        if (!ExpectKeyword(kKwRParen)) ok = false;
        break;
    }
    if (ok && count != targets.size()) {
        ReportError(kSevError, kMsgValueCount);
        ok = false;
    }
    std::int32_t last = 0;
    if (ok) ok = TableInsertRows(table, list, nullptr, 1, &last) != 0;
    AssignmentListFree(&list);
    return ok ? 1 : 0;
}

Flag16 UpdateWindowStatement() {
    AdvanceToken();  // "window"
    std::int32_t window = 0;
    int kind = 0;
    if (!ParseWindowClause(&window, &kind, 0)) return 0;
    if (!window) {
        ReportError(kSevError, kMsgWindowCannotOpenClose);
        return 0;
    }
    // Windows draw themselves when their layer is idle; there is nothing to hurry here.
    return 1;
}

Flag16 UpdateStatement() {
    AdvanceToken();  // "update"
    if (TestKeyword(kKwWindow)) return UpdateWindowStatement();
    char name[32];
    TableRec* table = ReadTable(name);
    if (!table) return 0;
    if (table->tableClass == kClassSeamless) {
        ReportError(kSevError, kMsgNoMapObjects, name);
        return 0;
    }
    if (table->baseCount < 1 || table->readOnlyBits != 0 || table->readOnlyTable) {
        ReportError(kSevError, kMsgCannotChange, name);
        return 0;
    }
    if (!ExpectKeyword(kKwSet)) return 0;
    ColumnAssignment* list = nullptr;
    bool ok = true;
    for (;;) {
        char column[32];
        if (!ParseNameExpr(column)) {
            ok = false;
            break;
        }
        int number = -1;
        if (!TableColumnByName(table, column, &number) || number == kColumnRowId) {
            ReportError(kSevError, kMsgNoSuchColumn, column, table->alias);
            ok = false;
            break;
        }
        const int baseColumn = BaseColumnOf(table, number);
        if (baseColumn < 0 || !ExpectKeyword(kKwEq)) {
            ok = false;
            break;
        }
        ExprCode code = nullptr;
        if (!CompileExpression(&code, nullptr) || !BindExpressionNames(1, &table, &code) ||
            !AssignmentListAppend(&list, baseColumn, code)) {
            if (code) FreeExprCode(&code);
            ok = false;
            break;
        }
        if (!TestKeyword(kKwComma)) break;
        AdvanceToken();
    }
    // "Where RowID = n" limits the change to one row.
    std::int32_t row = 0;
    if (ok && TestKeyword(kKwWhere)) {
        AdvanceToken();
        char word[32];
        ok = ParseNameExpr(word) != 0;
        if (ok && !StrEqualNoCase(word, "RowID")) {
            ReportError(kSevError, kMsgNoSuchColumn, word, table->alias);
            ok = false;
        }
        if (ok) ok = ExpectKeyword(kKwEq) && ParseIntExpr(&row);
        if (ok && (row < 1 || row > TableRowCount(table))) {
            const std::string number = std::to_string(row);
            ReportError(kSevError, kMsgUpdateRowMissing, name, number.c_str());
            ok = false;
        }
    }
    if (ok) ok = TableUpdateRows(table, nullptr, list, row, 1, 0) != 0;
    AssignmentListFree(&list);
    return ok ? 1 : 0;
}
