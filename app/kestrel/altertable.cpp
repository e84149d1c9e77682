/*
 * Parses and carries out a statement that changes the columns of an open table. The clauses are
 * first gathered into lists by kind, then applied to a working copy of the table's column list, so
 * a parse error or a conflicting name ends the statement before the table is touched. Only a
 * finished plan that differs from the present columns goes to TableRestructure, which gets the
 * whole new list rather than single edits.
 */
#include "kestrel/altertable.h"

#include <cstring>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/messages.h"
#include "core/strings.h"
#include "kestrel/clauses.h"
#include "kestrel/kwids.h"
#include "kestrel/lexer.h"
#include "res/msgids.h"
#include "tables/savecopy.h"
#include "tables/tabledriver.h"
#include "tables/tablerec.h"

namespace {

struct AlterColumn {
    std::string name;
    ColumnTypeSpec type;
};
struct AlterRename {
    std::string from, to;
};
// Repeated clauses of one kind add to the same list. The order between different kinds is not
// kept; AlterPlan applies them in its own fixed order.
struct AlterClauses {
    std::vector<std::string> drops, order;
    std::vector<AlterColumn> adds, modifies;
    std::vector<AlterRename> renames;
};

bool AlterClauseWord(KeywordId id) {
    return id == kKwDrop || id == kKwAdd || id == kKwRename || id == kKwModify || id == kKwOrder;
}

Flag16 AlterName(std::string* out) {
    char name[32];
    if (!ParseNameExpr(name)) return 0;
    *out = name;
    return 1;
}

// The type is zeroed before parsing so that a 0 left after a failure marks the case where the
// missing type has to be reported here.
Flag16 AlterDefinition(AlterColumn* out) {
    if (!AlterName(&out->name) || !CheckColumnName(out->name.c_str())) return 0;
    out->type = ColumnTypeSpec{};
    if (!ParseColumnType(&out->type)) {
        if (out->type.type == 0) ReportExpected(kKwChar);
        return 0;
    }
    return 1;
}

// One clause's comma list, entered on its word.
Flag16 AlterClause(AlterClauses* c) {
    // The clause word must be saved before the advance, since it decides how every item of the
    // comma list is read.
    KeywordId word = CurrentKeyword();
    AdvanceToken();
    for (;;) {
        Flag16 ok = 0;
        if (word == kKwDrop || word == kKwOrder) {
            std::string name;
            ok = AlterName(&name);
            (word == kKwDrop ? c->drops : c->order).push_back(name);
        } else if (word == kKwRename) {
            AlterRename r;
            // Old and new name follow each other with no word between them; only the new one has
            // to pass the column name check.
            ok = AlterName(&r.from) && AlterName(&r.to) && CheckColumnName(r.to.c_str());
            c->renames.push_back(r);
        } else {
            AlterColumn d;
            ok = AlterDefinition(&d);
            (word == kKwAdd ? c->adds : c->modifies).push_back(d);
        }
        // The item is already stored by now, even a half-read one, but a 0 makes the caller give
        // up the whole statement.
        if (!ok) return 0;
        if (!TestKeyword(kKwComma)) return 1;
        AdvanceToken();
    }
}

// Gives a position, or -1 when the name is absent. The position holds only until the list is
// erased from or reordered.
int AlterFind(const std::vector<RestructureColumn>& list, const std::string& name) {
    for (std::size_t i = 0; i < list.size(); ++i)
        if (StrEqualNoCase(list[i].name, name.c_str())) return static_cast<int>(i);
    return -1;
}

// Clears the sizes a type does not use: a decimal of 8,2 keeps both, a char of 20 gets 20 and 0,
// other types get 0 and 0.
void AlterSetType(RestructureColumn* c, const ColumnTypeSpec& spec) {
    c->type = spec.type;
    c->width = spec.type == kColChar || spec.type == kColDecimal ? spec.width : 0;
    c->decimals = spec.type == kColDecimal ? spec.decimals : 0;
}

// The new column list from the table's columns and the clauses, or false after a report.
bool AlterPlan(const BaseTableRec* b, const char* alias, const AlterClauses& c,
               std::vector<RestructureColumn>* out) {
    // The order is drop, rename, modify, add, order, however the statement was written. So modify
    // and order must use the new name of a renamed column, and a dropped name can be added again.
    std::vector<RestructureColumn>& list = *out;
    RestructureKeptColumns(b, &list);
    auto missing = [&](const std::string& name) {
        ReportError(kSevError, kMsgNoSuchColumn, name.c_str(), alias);
        return false;
    };
    for (const std::string& name : c.drops) {
        int at = AlterFind(list, name);
        if (at < 0) return missing(name);
        // Later drops search the shortened list, so naming a column twice reports it as missing
        // the second time.
        list.erase(list.begin() + at);
    }
    // Renames name the old columns, so all of them are found before any changes.
    std::vector<int> renamed;
    for (const AlterRename& r : c.renames) {
        int at = AlterFind(list, r.from);
        if (at < 0) return missing(r.from);
        for (int earlier : renamed)
            if (earlier == at) {
                ReportError(kSevError, kMsgPlainText,
                            MessageFill(LoadResString(kMsgAlterColumnTwice), {r.from.c_str()}).c_str());
                return false;
            }
        renamed.push_back(at);
    }
    // renamed runs parallel to c.renames. With columns a and b, renaming a to b and b to a swaps
    // them, because positions 0 and 1 were fixed beforehand.
    for (std::size_t i = 0; i < c.renames.size(); ++i)
        StrCopyBounded(list[static_cast<std::size_t>(renamed[i])].name, c.renames[i].to.c_str(),
                       sizeof list[0].name);
    for (const AlterColumn& m : c.modifies) {
        int at = AlterFind(list, m.name);
        if (at < 0) return missing(m.name);
        AlterSetType(&list[static_cast<std::size_t>(at)], m.type);
    }
    for (const AlterColumn& a : c.adds) {
        RestructureColumn r{};
        StrCopyBounded(r.name, a.name.c_str(), sizeof r.name);
        AlterSetType(&r, a.type);
        // Marks a column with no source column in the old table.
        r.from = -1;
        list.push_back(r);
    }
    // Clashes are judged on the final names only, which is what lets swaps and reused names
    // through.
    for (std::size_t i = 0; i < list.size(); ++i)
        for (std::size_t j = i + 1; j < list.size(); ++j)
            if (StrEqualNoCase(list[i].name, list[j].name)) {
                ReportError(kSevError, kMsgBadColumnName, list[j].name);
                return false;
            }
    if (!c.order.empty()) {
        std::vector<RestructureColumn> ordered;
        std::vector<bool> placed(list.size(), false);
        for (const std::string& name : c.order) {
            int at = AlterFind(list, name);
            if (at < 0) return missing(name);
            if (placed[static_cast<std::size_t>(at)]) {
                ReportError(kSevError, kMsgPlainText,
                            MessageFill(LoadResString(kMsgAlterColumnTwice), {name.c_str()}).c_str());
                return false;
            }
            placed[static_cast<std::size_t>(at)] = true;
            ordered.push_back(list[static_cast<std::size_t>(at)]);
        }
        // Columns the clause leaves out follow in their present order: a, b, c, d ordered by c, a
        // becomes c, a, b, d.
        for (std::size_t i = 0; i < list.size(); ++i)
            if (!placed[i]) ordered.push_back(list[i]);
        list = ordered;
    }
    if (list.empty()) {
        ReportError(kSevError, kMsgPlainText,
                    MessageFill(LoadResString(kMsgAlterNoColumnsLeft), {alias}).c_str());
        return false;
    }
    return true;
}

// A column counts as unchanged only at its old position, so one dropped and added again with the
// same definition is still a change. Width and decimals are compared just for the types that use
// them.
bool AlterChangesNothing(const BaseTableRec* b, const std::vector<RestructureColumn>& list) {
    if (static_cast<int>(list.size()) != b->columnCount) return false;
    for (int i = 0; i < b->columnCount; ++i) {
        const RestructureColumn& r = list[static_cast<std::size_t>(i)];
        const ColumnDesc& d = b->columns[i];
        const bool sized = d.cell.type == kColChar || d.cell.type == kColDecimal;
        if (r.from != i || !StrEqual(r.name, d.name) || r.type != d.cell.type ||
            (sized && r.width != d.width) || (d.cell.type == kColDecimal && r.decimals != d.decimals))
            return false;
    }
    return true;
}

}  // namespace

Flag16 AlterTableStmt() {
    char name[32];
    TableRec* t = ParseOpenTable(name);
    if (!t) return 0;
    if (!ExpectKeyword(kKwLParen)) return 0;
    AlterClauses clauses;
    // Clauses need no separator; the first word that starts no clause ends the loop and must be
    // the closing parenthesis.
    while (HaveToken() && AlterClauseWord(CurrentKeyword()))
        if (!AlterClause(&clauses)) return 0;
    if (!ExpectKeyword(kKwRParen)) return 0;
    if (TestKeyword(kKwInteractive)) AdvanceToken();
    // Only a table with exactly one base table, which it owns itself, can be altered.
    BaseTableRec* b = t->baseCount == 1 ? t->bases[0] : nullptr;
    if (t->kind != kTableBase || !b || b->owner != t) {
        ReportError(kSevError, kMsgNoBaseTable, t->alias);
        return 0;
    }
    std::vector<RestructureColumn> plan;
    if (!AlterPlan(b, t->alias, clauses, &plan)) return 0;
    // Success without a restructure, as with empty parentheses or a modify that repeats the
    // present type.
    if (AlterChangesNothing(b, plan)) return 1;
    return TableRestructure(t->alias, plan.data(), static_cast<int>(plan.size()));
}
