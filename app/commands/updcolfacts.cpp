// The statements of Update Column and what they ask of the tables.
#include <cstdio>
#include <cstring>
#include <vector>

#include "commands/fileopen.h"
#include "commands/tablefacts.h"
#include "commands/updcol.h"
#include "core/errors.h"
#include "core/identifier.h"
#include "core/messages.h"
#include "core/strings.h"
#include "kestrel/expr.h"
#include "kestrel/kwids.h"
#include "kestrel/lexer.h"
#include "kestrel/runtext.h"
#include "res/msgids.h"
#include "selection/selection.h"
#include "tables/predicates.h"
#include "tables/tabledriver.h"
#include "tables/tablerec.h"

namespace {

// Set by UpdColSetFixedTarget and read by UpdColSourceFilter, which looks at the table's alias.
// While it is not null it must point at a live table; null switches the alias test off.
TableRec* gFixedTarget = nullptr;

// Fills the first "%s" of a resource string by plain replacement, not printf, so other percent
// signs stay as they are. A string without "%s" comes back unchanged, and a null argument counts
// as empty.
std::string Formatted(MessageId id, const char* a) {
    std::string text = LoadResString(id);
    std::size_t at = text.find("%s");
    if (at != std::string::npos) text.replace(at, 2, a ? a : "");
    return text;
}

// A keyword without text becomes "", because the callers take its length or build a std::string
// from it, and both are undefined on null.
const char* Keyword(int id) {
    const char* text = KeywordText(id);
    return text ? text : "";
}

// Names that may go into statement text as they stand.
bool Plain(const char* name) {
    return name && IsValidIdentifier(name);
}

}  // namespace

std::string TableNameOrSelection(TableRec* table) {
    return table ? PickerTableAlias(table) : std::string(kSelectionName);
}

Flag16 TableHasNumericColumns(TableRec* table) {
    const QueryColumn* columns = TableColumns(table);
    for (int c = 0; columns && c < table->columnCount; ++c)
        if (ColumnIsNumeric(&columns[c])) return 1;
    return 0;
}

Flag16 TableHasMapObjects(TableRec* table) {
    return TableHasObjectColumn(table);
}

void UpdColSetFixedTarget(TableRec* table) {
    gFixedTarget = table;
}

// With a fixed target set, a table passes when its alias equals the target's, ignoring case. The
// edit test comes first and applies with or without a target.
Flag16 UpdColSourceFilter(const TableRec* table) {
    if (!TblCanEditObjects(table)) return 0;
    if (gFixedTarget && table && !StrEqualNoCase(table->alias, gFixedTarget->alias)) return 0;
    return 1;
}

// Count returns before the rest, so value, weight and the proportion word do not reach its text.
// For the value "Pop" another aggregate gives its keyword followed by "(Pop)", a weighted average
// adds the weight as second argument, and 0 or -1 gives plain "Pop".
std::string UpdColValueText(const char* value, const char* weight, int aggregate, int proportion) {
    std::string v = value ? value : "";
    if (aggregate == kKwCount) return std::string(LoadResString(kStrCountWord)) + "(*)";
    if (aggregate > 0) {
        std::string text;
        if (proportion) text = std::string(Keyword(kKwProportion)) + " ";
        text += std::string(Keyword(aggregate)) + "(" + v;
        if (aggregate == kKwWtavg) text += std::string(", ") + (weight ? weight : "");
        return text + ")";
    }
    return v;
}

int UpdColParseAggregate(const char* text, std::int16_t* proportion) {
    std::string t = text ? text : "";
    const char* word = Keyword(kKwProportion);
    std::size_t n = std::strlen(word);
    if (proportion) *proportion = 0;
    // The text must be longer than the word, which keeps substr(n + 1) within range. After a word
    // of ten letters the aggregate is read from index 11, past the one separating character.
    if (n && t.size() > n && StrEqualNoCaseN(t.c_str(), word, n)) {
        t = t.substr(n + 1);
        if (proportion) *proportion = 1;
    }
    if (StrEqualNoCase(t.c_str(), LoadResString(kStrAggValue))) return 0;
    for (int id : {kKwSum, kKwMin, kKwMax, kKwAvg, kKwCount, kKwWtavg})
        if (StrEqualNoCase(t.c_str(), Keyword(id))) return id;
    return -1;
}

std::string UpdColAggregateItems(int countOnly, int numericSource) {
    // A numeric source decides the list by itself; countOnly matters just for other sources. No
    // ";" is added between the last two strings, so any separator there has to come from the
    // strings.
    if (numericSource)
        return std::string(LoadResString(kStrAggValue)) + ";" + LoadResString(kStrAggNumeric) +
               LoadResString(kStrAggWeighted);
    std::string count = LoadResString(kStrCountWord);
    return countOnly ? count : std::string(LoadResString(kStrAggValue)) + ";" + count;
}

// Joins the aggregate's prefix and the value, cuts the result to the column name size, turns it
// into an identifier, and last makes it differ from the target's present names. That last step has
// to see the finished identifier.
std::string UpdColNewColumnName(TableRec* target, const char* value, int proportion, int aggregate) {
    std::string name;
    if (proportion) name += LoadResString(kStrAggProportionName);
    switch (aggregate) {
        case kKwSum:
            name += LoadResString(kStrAggSumName);
            break;
        case kKwMin:
            name += LoadResString(kStrAggMinName);
            break;
        case kKwMax:
            name += LoadResString(kStrAggMaxName);
            break;
        case kKwAvg:
            name += LoadResString(kStrAggAvgName);
            break;
        case kKwCount:
            name += LoadResString(kStrAggCountName);
            break;
        case kKwWtavg:
            name += LoadResString(kStrAggWtAvgName);
            break;
        default:
            break;
    }
    std::string v = value ? value : "";
    // A prefix of 8 characters leaves room for 24 of the value. The test also keeps the unsigned
    // subtraction from wrapping when the prefix alone fills the 32.
    if (name.size() < 32) name += v.substr(0, 32 - name.size());
    char buffer[64];
    StrCopyBounded(buffer, name.c_str(), 32);
    MakeValidIdentifier(buffer);
    ColumnNameSet used;
    const QueryColumn* columns = TableColumns(target);
    for (int c = 0; columns && c < target->columnCount; ++c) {
        char n[64];
        ColumnNameOrCol(n, sizeof n, &columns[c], c);
        used.Add(n);
    }
    MakeValidColumnName(buffer, &used);
    return buffer;
}

// Tries the relations in a fixed order and stops at the first that fits; a null table stands for
// the current selection. When it returns 0 the relation and the column numbers are left as they
// were.
Flag16 UpdColGuessJoin(JoinRecord* join, int proportion) {
    if (!join) return 0;
    TableRec* a = join->first ? join->first : CurrentSelectionTable();
    TableRec* b = join->second ? join->second : CurrentSelectionTable();
    if (!a || !b) return 0;
    if (proportion && TableHasMapObjects(a) && TableHasMapObjects(b)) {
        join->relation = 4;
        return 1;
    }
    // Columns of the same name and kind match.
    const QueryColumn* ca = TableColumns(a);
    const QueryColumn* cb = TableColumns(b);
    // The first table's column order decides. With Name, Pop against Pop, Name the match is
    // firstColumn 0 and secondColumn 1, both counted from 0. Kind means numeric or not, so two
    // numeric columns of different types still match.
    for (int i = 0; ca && i < a->columnCount; ++i)
        for (int j = 0; cb && j < b->columnCount; ++j)
            if (StrEqualNoCase(ca[i].name, cb[j].name) &&
                (ColumnIsNumeric(&ca[i]) ? 1 : 0) == (ColumnIsNumeric(&cb[j]) ? 1 : 0)) {
                join->relation = 1;
                join->firstColumn = i;
                join->secondColumn = j;
                return 1;
            }
    // Objects over objects: the target's contain the source's.
    if (TableHasMapObjects(a) && TableHasMapObjects(b)) {
        join->relation = 2;
        return 1;
    }
    return 0;
}

std::string UpdColUpdateText(const UpdateColumnState* s) {
    if (!s || !Plain(s->targetName) || !Plain(s->column)) return "";
    std::string text = LoadResString(kStrStmtUpdateColumn);
    // Each part takes the first "%s" still left, so the order is table, column, value. The value
    // goes last because it is free text: a "%s" inside it is not searched again.
    for (const std::string& part :
         {std::string(s->targetName), std::string(s->column), std::string(s->value)}) {
        std::size_t at = text.find("%s");
        if (at == std::string::npos) return "";
        text.replace(at, 2, part);
    }
    return text;
}

std::string UpdColAddColumnText(const UpdateColumnState* s) {
    if (!s || !Plain(s->targetName) || !Plain(s->sourceName) || !Plain(s->column)) return "";
    std::string typeClause;
    if (s->newColumn) {
        // Aggregates other than count keep this float type. Count gives an integer, and a value
        // without an aggregate takes the type of the expression itself.
        int type = kValFloat, width = 0, decimals = 0;
        if (s->aggregate == kKwCount) {
            type = kValInteger;
        } else if (s->aggregate <= 0) {
            // The value's own type, read from the compiled value over the source.
            ExprCode code = nullptr;
            TableRec* tables[1] = {s->source};
            int before = ErrCount();
            char shown[512];
            bool ok = CompileExpressionText(s->value, &code, nullptr) &&
                      BindExpressionNames(1, tables, &code) &&
                      ExpressionToText(code, &type, &width, shown, sizeof shown);
            if (ok && type == kValDecimal) {
                BaseTableRec* base = nullptr;
                int number = -1;
                // A bare column reference passes on the width and decimals of its base column, so
                // the new decimal column is declared like the one it copies.
                if (ExprIsColumnRef(code, &base, &number) && base && number >= 0 &&
                    number < base->columnCount) {
                    width = base->columns[number].width;
                    decimals = base->columns[number].decimals;
                }
            }
            FreeExprCode(&code);
            if (!ok) {
                // The general message is given when the error queue is still empty, so a more
                // exact error from the compiler is not doubled.
                if (before == 0 && ErrCount() == 0) ReportError(kSevError, kMsgExpressionInvalid);
                return "";
            }
        }
        char clause[64] = {};
        if (!ColumnTypeClauseText(type, width, decimals, clause, sizeof clause)) return "";
        typeClause = clause;
    }
    std::string text = Formatted(kStrStmtAddColumn, s->targetName);
    text += std::string("(") + s->column + (typeClause.empty() ? "" : " " + typeClause) + ")";
    text += Formatted(kStrStmtAddColumnFrom, s->sourceName);
    text += UpdColValueText(s->value, s->weight, s->aggregate, s->proportion);
    text += LoadResString(kStrStmtAddColumnWhere);
    if (s->join.relation == 1) {
        char match[64];
        std::string format = LoadResString(kStrStmtAddColumnMatch);
        // The record counts columns from 0 and the statement from 1: columns 0 and 2 are written
        // as 1 and 3.
        std::snprintf(match, sizeof match, format.c_str(), s->join.firstColumn + 1, s->join.secondColumn + 1);
        text += match;
    } else {
        // The record tells the relation from the first table's side, while the word is its
        // converse: first contains second becomes Within, and first within second becomes
        // Contains. Intersects reads the same both ways and also serves for other values.
        int word = s->join.relation == 2 ? kKwWithin : s->join.relation == 3 ? kKwContains : kKwIntersects;
        text += Keyword(word);
    }
    if (s->newColumn) {
        bool objects = false;
        for (const char* v : {s->value, s->weight}) {
            ExprCode code = nullptr;
            TableRec* tables[1] = {s->source};
            // This pass just asks whether the value or the weight reads an object column. Errors
            // it raises are cleared if the queue was empty before; otherwise the queue is left
            // alone so that earlier errors survive.
            int before = ErrCount();
            if (v[0] && CompileExpressionText(v, &code, nullptr) && BindExpressionNames(1, tables, &code) &&
                ExprUsesObjectColumn(code))
                objects = true;
            FreeExprCode(&code);
            if (before == 0 && ErrCount() > 0) ErrClear();
        }
        // The dynamic clause is added when neither the value nor the weight was found to use an
        // object column.
        if (!objects) text += LoadResString(kStrStmtAddColumnDynamic);
    }
    return text;
}

// An empty text means that a check failed while the statement was built; nothing runs and 0 is
// returned. UpdColUpdateRun follows the same rule.
Flag16 UpdColAddColumnRun(const UpdateColumnState* s) {
    std::string text = UpdColAddColumnText(s);
    if (text.empty()) return 0;
    return RunStatementText(text.c_str(), 1);
}

Flag16 UpdColUpdateRun(const UpdateColumnState* s) {
    std::string text = UpdColUpdateText(s);
    if (text.empty()) return 0;
    return RunStatementText(text.c_str(), 1);
}
