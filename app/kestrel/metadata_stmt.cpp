/*
 * Runs the statements that read and change a table's metadata, and loads the metadata section of a
 * table definition file. MetadataStatement picks the table form, which works through a chain of
 * set, drop and traverse clauses, or the traverse form, which steps or ends a traversal begun by
 * the first. The two forms share gTraversals: the table form adds a record and stores its id in a
 * program variable, and the traverse form finds the record again by that id. Records live until
 * they are destroyed by id or MetadataTraversalsFreeAll runs. BeginMetadataStatement stands apart:
 * it parses the section into a new tree, hands that to the definition context and ends the reading
 * of the file.
 */
#include "kestrel/metadata_stmt.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/file.h"
#include "core/memory.h"
#include "kestrel/clauses.h"
#include "kestrel/expr.h"
#include "kestrel/lexer.h"
#include "kestrel/runstate.h"
#include "res/msgids.h"
#include "tables/metadata.h"
#include "tables/opentables.h"
#include "tables/shapefile.h"
#include "tables/tabread.h"
#include "values/value.h"

namespace {

// Traversals of the statement window. Statements name them by a small
// integer id: a record's address does not fit the language's 32-bit integers.
struct Traversal {
    std::int32_t id;
    // Owned by the list: whoever removes the entry deletes the record.
    MetadataTraversal* record;
};
std::vector<Traversal> gTraversals;
// Counts up and is not reset when the traversals are freed, so an old id left in a variable does
// not match a newer traversal.
std::int32_t gNextId = 1;

MetadataTraversal* FindTraversal(std::int32_t id) {
    for (const Traversal& t : gTraversals)
        if (t.id == id) return t.record;
    return nullptr;
}

// A string expression as a std::string; false when it could not be read.
bool ReadString(std::string* out) {
    MemHandle h = nullptr;
    if (!ParseStringExpr(&h)) return false;
    *out = h ? static_cast<const char*>(h) : "";
    FreeHandle(&h);
    return true;
}

bool ReadKey(std::string* key) {
    if (!ReadString(key)) return false;
    // Traversal keys are read back into a buffer of kMetaPathLimit + 1 bytes, and the same limit
    // is applied here to keys coming in.
    if (key->size() > static_cast<std::size_t>(kMetaPathLimit)) {
        ReportError(kSevError, kMsgMetadataKeyTooLong, "240");
        return false;
    }
    return true;
}

// The variable named by the current token; the cursor moves past it.
ValueCell* ResolveNamedVariable() {
    char name[64];
    // The name is taken before the cursor moves, since it comes from the current token. On failure
    // the cursor stays on that token.
    TokenText(CurrentToken(), name, sizeof name);
    const ExprVariableHooks* hooks = ExprGetVariableHooks();
    ValueCell* cells = nullptr;
    int index = -1;
    void* app = nullptr;
    if (!name[0] || !hooks || !hooks->resolve || !hooks->resolve(name, &cells, &index, &app) || !cells) {
        ReportError(kSevError, kMsgUnknownName, name[0] ? name : nullptr);
        return nullptr;
    }
    AdvanceToken();
    return &cells[index];
}

bool AssignInt(ValueCell* target, std::int32_t n) {
    ValueCell v;
    std::memset(&v, 0, sizeof v);
    MakeValue(&v, kValInteger, static_cast<int>(n));
    bool ok = AssignValue(target, &v) != 0;
    FreeValue(&v);
    return ok;
}

bool AssignText(ValueCell* target, const char* text) {
    ValueCell v;
    std::memset(&v, 0, sizeof v);
    // The value cell holds its own string, so it is freed after the assignment whether or not that
    // worked.
    if (!MakeValue(&v, kValString, text)) return false;
    bool ok = AssignValueGrow(target, &v) != 0;
    FreeValue(&v);
    return ok;
}

Flag16 MetadataTableStatement() {
    AdvanceToken();
    char name[32];
    if (!ParseNameExpr(name)) return 0;
    TableRec* table = FindTableByName(name);
    if (!table) {
        ReportError(kSevError, kMsgTableNotOpen, name);
        return 0;
    }
    // Clauses take effect as they are read and nothing is rolled back: if the second of two SetKey
    // clauses fails, the first is already saved. The first token that starts no clause ends the
    // statement with success, even when there were no clauses.
    for (;;) {
        if (TestKeyword(kKwSetKey)) {
            AdvanceToken();
            std::string key, value;
            if (!ReadKey(&key) || !ExpectKeyword(kKwTo) || !ReadString(&value)) return 0;
            if (!TableMetadataSetAndSave(table, key.c_str(), value.c_str())) return 0;
        } else if (TestKeyword(kKwDropKey)) {
            AdvanceToken();
            std::string key;
            if (!ReadKey(&key)) return 0;
            if (TestKeyword(kKwHierarchical)) {
                AdvanceToken();
                if (!MetadataStmtDropKey(table, key.c_str())) return 0;
            } else {
                // The flat drop makes sure that the table has metadata and can be written before
                // it clears the one value; the hierarchical drop leaves all its work to
                // MetadataStmtDropKey.
                if (!TableMetadata(table, 1) || !TableMetadataWritable(table)) return 0;
                int hadValue = 0;
                // A key without a value has nothing to drop; that is no failure.
                if (!MetadataClearValue(table, key.c_str(), &hadValue) && hadValue) return 0;
            }
        } else if (TestKeyword(kKwSetTraverse)) {
            AdvanceToken();
            std::string key;
            if (!ReadKey(&key)) return 0;
            bool hierarchical = false;
            if (TestKeyword(kKwHierarchical)) {
                AdvanceToken();
                hierarchical = true;
            }
            if (!ExpectKeyword(kKwInto) || !ExpectKeyword(kKwId)) return 0;
            // The variable is resolved before the record is allocated, so an unknown name leaves
            // nothing to release.
            ValueCell* target = ResolveNamedVariable();
            if (!target) return 0;
            auto* record = new (std::nothrow) MetadataTraversal();
            if (!record) {
                ReportError(kSevError, kMsgOutOfMemory);
                return 0;
            }
            Flag16 started = hierarchical ? MetadataTraverseStart(table, key.c_str(), record)
                                          : MetadataTraverseStartFlat(table, key.c_str(), record);
            // The record is not in the list yet, so a failed start must delete it here.
            if (!started) {
                delete record;
                return 0;
            }
            std::int32_t id = gNextId++;
            // From here the list owns the record, and a failed assignment below must not delete
            // it.
            gTraversals.push_back(Traversal{id, record});
            if (!AssignInt(target, id)) return 0;
        } else {
            return 1;
        }
    }
}

Flag16 MetadataTraverseStatement() {
    AdvanceToken();
    std::int32_t id = 0;
    if (!ParseIntExpr(&id)) return 0;
    MetadataTraversal* t = FindTraversal(id);
    if (!t) {
        char text[16];
        std::snprintf(text, sizeof text, "%d", static_cast<int>(id));
        ReportError(kSevError, kMsgMetadataNoTraversal, text);
        return 0;
    }
    if (TestKeyword(kKwNext)) {
        AdvanceToken();
        if (!ExpectKeyword(kKwInto) || !ExpectKeyword(kKwKey)) return 0;
        // Both variables are resolved before the traversal advances, so a misspelt name does not
        // use up an entry.
        ValueCell* keyVar = ResolveNamedVariable();
        if (!keyVar || !ExpectKeyword(kKwInto) || !ExpectKeyword(kKwValue)) return 0;
        ValueCell* valueVar = ResolveNamedVariable();
        if (!valueVar) return 0;
        std::string key, value;
        // At the end of the traversal the advance fails and both strings stay empty. The statement
        // still succeeds, so a program's loop sees the end by the empty key.
        if (MetadataTraverseAdvance(t)) {
            char keyText[kMetaPathLimit + 1];
            MetadataEnumKey(t, sizeof keyText, keyText);
            key = keyText;
            int size = MetadataEnumValueSize(t);
            // At least one zeroed byte is allocated, so a size of 0 still gives a buffer that
            // reads as an empty string.
            std::vector<char> buf(static_cast<std::size_t>(size > 0 ? size : 1));
            MetadataEnumValue(t, static_cast<int>(buf.size()), buf.data());
            value = buf.data();
        }
        // The key goes first; if its assignment fails, the value variable is left unchanged.
        return AssignText(keyVar, key.c_str()) && AssignText(valueVar, value.c_str()) ? 1 : 0;
    }
    if (TestKeyword(kKwDestroy)) {
        AdvanceToken();
        for (auto it = gTraversals.begin(); it != gTraversals.end(); ++it) {
            if (it->id == id) {
                delete it->record;
                gTraversals.erase(it);
                // Erasing invalidates the iterator, so the loop must stop here.
                break;
            }
        }
        return 1;
    }
    ReportError(kSevError, kMsgMetadataTraverseWord);
    return 0;
}

}  // namespace

void MetadataTraversalsFreeAll() {
    for (Traversal& t : gTraversals) delete t.record;
    gTraversals.clear();
}

int MetadataTraversalCount() {
    return static_cast<int>(gTraversals.size());
}

Flag16 BeginMetadataStatement() {
    TableDefinitionContext* ctx = CurrentDefinitionContext();
    IncludeFrame* frame = CurrentIncludeFrame();
    // Valid only while a table definition is being read from an open file, because the section's
    // text is taken straight from that file rather than through tokens.
    if (!ctx || !ctx->active || !frame || !frame->file) {
        ReportError(kSevError, kMsgRefused, "begin_metadata");
        return 0;
    }
    if (ctx->stage == 2) return 0;
    TableMetadataTree* tree = MetadataNew();
    if (!tree) return 0;
    // A section that fails to parse frees its tree, so the definition context receives only a
    // complete one.
    if (!MetadataParseSection(tree, frame->file)) {
        MetadataFree(tree);
        return 0;
    }
    // The context takes over the tree here; it must not be freed below this line.
    TableDefinitionTakeMetadata(ctx, tree);
    // The section is the last thing a definition file holds: nothing after it
    // is read as statements.
    LexDropPeek();
    FileStreamSeek(frame->file, 0, SEEK_END);
    // Moving the file position is not enough, because the lexer may still point into text it has
    // already read; clearing both pointers makes it drop that too.
    gLexer.scan = nullptr;
    gLexer.cursor = nullptr;
    return 1;
}

Flag16 MetadataStatement() {
    // Each handler is entered on its own keyword and steps past it itself, so only the statement's
    // first word is skipped here.
    AdvanceToken();
    if (TestKeyword(kKwTable)) return MetadataTableStatement();
    if (TestKeyword(kKwTraverse)) return MetadataTraverseStatement();
    ReportError(kSevError, kMsgMetadataWord);
    return 0;
}
