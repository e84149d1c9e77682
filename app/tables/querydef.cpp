// Query definitions, their recording and query files.
#include "tables/querydef.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>

#include "core/apprec.h"
#include "core/boxes.h"
#include "core/errors.h"
#include "core/file.h"
#include "core/identifier.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/strings.h"
#include "res/msgids.h"
#include "tables/tabledef.h"
#include "tables/tablerec.h"

namespace {

// Gathers the clause texts of a Select statement and puts them out in two forms.
// SelectAppendClause collects a clause piece by piece, QueryDefSave writes the clauses as
// word-and-braces blocks, and QueryDefBuild joins them into statement text. Growth goes through
// TextBufferGrow, which takes the slot because the handle in it may change, so a text pointer is
// fetched only after growing. A null handle means an absent clause, and both writers leave such a
// clause out or put a default in its place.
const char* Text(MemHandle h) {
    return h ? static_cast<const char*>(h) : nullptr;
}

bool Append(MemHandle* slot, const char* text) {
    std::size_t n = std::strlen(text);
    if (!TextBufferGrow(slot, static_cast<std::uint32_t>(n + 1))) return false;
    char* p = static_cast<char*>(*slot);
    std::strcat(p, text);
    return true;
}

// A text in double quotes, inner quotes doubled, so that it reads back as one string.
std::string Quoted(const char* text) {
    std::string out = "\"";
    for (const char* p = text; *p; ++p) {
        if (*p == '"') out += '"';
        out += *p;
    }
    return out + "\"";
}

// Cuts the Into text at its first blank, in the record itself.
void CutInto(MemHandle into) {
    // The cut changes the stored text for good: "Result Extra" becomes "Result" for every later
    // reader of the record.
    if (!into) return;
    char* p = static_cast<char*>(into);
    char* blank = std::strchr(p, ' ');
    if (blank) *blank = 0;
}

bool CopyText(MemHandle* out, MemHandle in) {
    *out = nullptr;
    // An absent clause counts as copied and stays null, so it does not turn into an empty one.
    if (!in) return true;
    return Append(out, Text(in));
}

}  // namespace

MemHandle* QueryDefClauseSlot(QueryDef* def, const char* word) {
    struct Entry {
        const char* word;
        MemHandle QueryDef::*slot;
    } static const entries[] = {{"fields", &QueryDef::fields}, {"tables", &QueryDef::tables},
                                {"where", &QueryDef::where},   {"group", &QueryDef::group},
                                {"order", &QueryDef::order},   {"into", &QueryDef::into}};
    // Case is ignored, so the capitalised words that QueryDefSave writes find their slots again.
    // The From paths and sub-select texts have no word here and give null. The result points into
    // def and lives no longer than it.
    for (const Entry& e : entries)
        if (StrEqualNoCase(word, e.word)) return &(def->*e.slot);
    return nullptr;
}

// Makes room for n more characters and the terminator, keeping the present text.
Flag16 TextBufferGrow(MemHandle* slot, std::uint32_t n) {
    if (!slot) return 0;
    if (!*slot) {
        void* p = nullptr;
        return AllocHandle(2 * n, slot, &p);
    }
    std::uint32_t size = GetHandleSize(slot);
    std::uint32_t length = static_cast<std::uint32_t>(strnlen(static_cast<const char*>(*slot), size));
    // With size 20 and length 12, n = 7 fits because 8 >= 8; n = 8 does not, and the handle grows
    // to 20 + 8 + 1 = 29 bytes.
    if (size - length >= n + 1) return 1;
    void* p = nullptr;
    return ResizeHandle(size + n + 1, slot, &p);
}

Flag16 SelectAppendClause(MemHandle* slot, const char* text, int quoted) {
    // In any other run mode nothing is recorded, yet the answer is success so that the caller
    // carries on.
    if (GetRunMode() != 0) return 1;
    if (!text) text = "";
    // With quoted set, a"b is stored as "a""b", and a null text as a pair of quotes.
    std::string piece = quoted ? Quoted(text) : std::string(text);
    return Append(slot, piece.c_str()) ? 1 : 0;
}

Flag16 QueryDefSave(FileHandle file, const QueryDef* def) {
    if (!def || FileOpenStream(file, kFileAccessCreate, nullptr) <= 0) return 0;
    // def is const, but the text behind its handle is still shortened here.
    CutInto(def->into);
    struct Block {
        const char* word;
        MemHandle text;
    } blocks[] = {{"Fields", def->fields}, {"Tables", def->tables}, {"Where", def->where},
                  {"Group", def->group},   {"Order", def->order},   {"Into", def->into}};
    bool ok = true;
    // A Where text of Pop > 5 becomes the line Where {Pop > 5}.
    for (const Block& b : blocks) {
        if (!b.text) continue;
        std::string out = std::string(b.word) + " {" + Text(b.text) + "}\n";
        if (FileStreamWriteText(out.data(), file) != 0) {
            ok = false;
            break;
        }
    }
    if (ok && def->browse) {
        char browse[] = "Browse\n";
        ok = FileStreamWriteText(browse, file) == 0;
    }
    // Checked even after a failed write, and the close runs on every path once the stream is open;
    // a failure in either makes the whole save fail.
    if (FileStreamHasError(file)) ok = false;
    if (FileClose(file) != 0) ok = false;
    return ok ? 1 : 0;
}

// Each part brings its own trailing blank, so parts can be left out freely. The statement is built
// in a local string and appended in one step at the end.
Flag16 QueryDefBuild(MemHandle* text, QueryDef* def, const TableRec* table) {
    if (GetRunMode() != 0) return 1;
    if (!text || !def) return 0;
    auto word = [](MessageId id) { return std::string(LoadResString(id)) + " "; };
    std::string out = word(kMsgWordSelect);
    out += def->fields ? std::string(Text(def->fields)) + " " : "* ";
    out += word(kMsgWordFrom);
    if (def->tables) out += Text(def->tables);
    out += " ";
    if (def->where) out += word(kMsgWordWhere) + Text(def->where) + " ";
    // Into stands before Group By and Order By in the statement. The name Selection is replaced by
    // the table's alias when there is one; any other name keeps its text and gets the NoSelect
    // word after it.
    if (def->into) {
        CutInto(def->into);
        const char* name = Text(def->into);
        out += word(kMsgWordInto);
        if (StrEqualNoCase(name, "Selection")) {
            out += (table && table->alias[0]) ? table->alias : name;
            out += " ";
        } else {
            out += std::string(name) + " " + word(kMsgWordNoSelect);
        }
    }
    if (def->group) out += word(kMsgWordGroupBy) + Text(def->group) + " ";
    if (def->order) out += word(kMsgWordOrderBy) + Text(def->order) + " ";
    return Append(text, out.c_str()) ? 1 : 0;
}

Flag16 QueryDefCopy(QueryDef* def, const QueryDef* source) {
    if (!def) return 0;
    // Old handles are overwritten, not freed, so def must not own texts when it comes in.
    std::memset(def, 0, sizeof *def);
    if (!source) return 1;
    bool ok = CopyText(&def->fromPaths, source->fromPaths) && CopyText(&def->fields, source->fields) &&
              CopyText(&def->tables, source->tables) && CopyText(&def->where, source->where) &&
              CopyText(&def->group, source->group) && CopyText(&def->order, source->order) &&
              CopyText(&def->into, source->into) && CopyText(&def->subSelectPaths, source->subSelectPaths) &&
              CopyText(&def->subSelectTables, source->subSelectTables);
    def->browse = source->browse;
    // The copying stops at the first failure; slots not reached are still null from the memset, so
    // freeing the record is correct at any point.
    if (!ok) QueryDefFree(def);
    return ok ? 1 : 0;
}

void QueryDefFree(QueryDef* def) {
    if (!def) return;
    // Frees the texts only; the record itself stays the caller's.
    for (MemHandle* h : {&def->fromPaths, &def->fields, &def->tables, &def->where, &def->group, &def->order,
                         &def->into, &def->subSelectPaths, &def->subSelectTables})
        if (*h) FreeHandle(h);
    def->browse = 0;
}
