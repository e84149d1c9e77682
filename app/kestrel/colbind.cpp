// Column binding of query columns.
#include "kestrel/colbind.h"

#include <cstring>
#include <string>

#include "core/strings.h"
#include "kestrel/kwids.h"
#include "tables/opentables.h"
#include "tables/tablerec.h"

namespace {

// Completes a query column from its compiled expression, which moves into the column and has its
// names bound to the query's tables. An aggregate then gets a heading such as Sum(x) and the type
// of its argument. A plain column reference copies the description of the base column, and other
// expressions are described by a derived column or by their own text. A name the column already
// has is kept on all these routes, and only a plain column reference can come out editable.
const char* AggregateWord(int id) {
    switch (id) {
        case kKwMin:
            return "Min";
        case kKwMax:
            return "Max";
        case kKwSum:
            return "Sum";
        case kKwAvg:
            return "Avg";
        default:
            return "WtAvg";
    }
}

}  // namespace

Flag16 BindAggregateColumn(QueryColumn* c, ExprCode* expression, int tableCount, TableRec** tables,
                           BaseTableRec** sourceTable) {
    // Cleared first, so it stays null after a failure, for aggregates and for expressions
    // described by their text.
    if (sourceTable) *sourceTable = nullptr;
    // Ownership passes here, before binding: even when a bind fails, the column holds the
    // expression and the caller's pointer is null.
    c->expression = *expression;
    *expression = nullptr;
    // Count uses neither its expression nor a weight, so nothing is bound for it.
    if (c->aggregate != kKwCount) {
        if (!BindExpressionNames(tableCount, tables, &c->expression)) return 0;
        if (c->weight && !BindExpressionNames(tableCount, tables, &c->weight)) return 0;
    }
    if (c->aggregate) {
        c->editable = 0;
        if (c->aggregate == kKwCount) {
            if (!c->name[0]) StrCopyBounded(c->name, "Count", sizeof c->name);
            c->type = kValInteger;
            c->decimals = 0;
            QueryColumnSetDisplay(c, kValInteger, 0);
            c->browserWidth = 5;
            return 1;
        }
        int type = 0, width = 0;
        char text[32];
        ExpressionToText(c->expression, &type, &width, text, 26);
        std::string argument = text;
        // Argument, comma and weight together are held to 24 characters: an argument of 10 makes
        // 11 with the comma, leaving 13 for the weight. The finished name "WtAvg(...)" is then at
        // most 31 long. An argument of 24 or more gets no weight.
        if (c->aggregate == kKwWtavg && argument.size() < 24) {
            char weight[32];
            ExpressionToText(c->weight, nullptr, nullptr, weight, sizeof weight);
            argument += ",";
            argument += std::string(weight).substr(0, argument.size() < 24 ? 24 - argument.size() : 0);
        }
        if (!c->name[0]) {
            std::string name = std::string(AggregateWord(c->aggregate)) + "(" + argument + ")";
            StrCopyBounded(c->name, name.c_str(), sizeof c->name);
        }
        c->type = static_cast<std::uint8_t>(type);
        c->decimals = 0;
        QueryColumnSetDisplay(c, type, width);
        QueryColumnBrowserWidth(c);
        return 1;
    }
    BaseTableRec* base = nullptr;
    int number = 0, type = 0, width = 0;
    // The range test guards the index into columns. A reference with a number outside the table's
    // own columns falls through to the derived case.
    if (ExprIsColumnRef(c->expression, &base, &number) && base && number >= 0 && number < base->columnCount) {
        const ColumnDesc& d = base->columns[number];
        if (!c->name[0]) StrCopyBounded(c->name, d.name, sizeof c->name);
        type = d.cell.type;
        width = d.width;
        c->decimals = d.decimals;
        // Only the low bit of readOnly decides whether the column can be edited.
        c->editable = base->readOnly & 1 ? 0 : 1;
        if (sourceTable) *sourceTable = base;
    } else if (ExprFirstColumnRef(c->expression, &base, &number, 1) && base) {
        // A derived (linked) column: its own description.
        int kind = 0;
        const char* name = BaseDerivedName(base, number, &type, &width, &kind);
        if (!c->name[0] && name) StrCopyBounded(c->name, name, sizeof c->name);
        c->decimals = 0;
        c->editable = 0;
        if (sourceTable) *sourceTable = base;
    } else {
        char text[40];
        // Neither a base nor a derived column: type and width come from the expression, and its
        // text serves as the name.
        ExpressionToText(c->expression, &type, &width, text, 33);
        if (!c->name[0]) StrCopyBounded(c->name, text, sizeof c->name);
        c->decimals = 0;
        c->editable = 0;
    }
    c->type = static_cast<std::uint8_t>(type);
    QueryColumnSetDisplay(c, type, width);
    QueryColumnBrowserWidth(c);
    return 1;
}
