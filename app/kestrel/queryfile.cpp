// Query files read with the statement lexer, for the table engine (TablesHooks).
#include "kestrel/queryfile.h"

#include <memory>

#include "core/boxes.h"
#include "core/messages.h"
#include "core/strings.h"
#include "kestrel/kwids.h"
#include "kestrel/lexer.h"
#include "kestrel/runstate.h"
#include "res/msgids.h"
#include "tables/querydef.h"

namespace {

// Reads the clause blocks from the lexer's current text.
bool ReadBlocks(QueryDef* def) {
    char word[kTokenBufferSize];
    AdvanceToken();
    while (HaveToken()) {
        TokenText(CurrentToken(), word, sizeof word);
        if (StrEqualNoCase(word, "browse")) {
            def->browse = 1;
            AdvanceToken();
            continue;
        }
        MemHandle* slot = QueryDefClauseSlot(def, word);
        if (!slot) {
            ShowWarningBox(LoadResString(kMsgQueryUnknownWord));
            return false;
        }
        AdvanceToken();
        if (!HaveToken() || CurrentKeyword() != kKwLBrace) return false;
        AdvanceToken();
        // Everything up to the matching brace is the clause.
        int depth = 0;
        while (HaveToken()) {
            KeywordId k = CurrentKeyword();
            if (k == kKwRBrace && depth == 0) break;
            if (k == kKwLBrace) ++depth;
            if (k == kKwRBrace) --depth;
            if (!RecordTokenText(slot, CurrentToken())) return false;
            AdvanceToken();
        }
        if (!HaveToken()) return false;  // no closing brace
        AdvanceToken();
    }
    return true;
}

}  // namespace

Flag16 ReadQueryText(QueryDef* def, const char* text) {
    auto saved = std::make_unique<InterpreterContext>();
    SaveInterpreterContext(saved.get());
    std::uint8_t savedMode = GetRunMode();
    SetRunMode(kRunText);
    LexBeginText(text);
    bool ok = ReadBlocks(def);
    SetRunMode(savedMode);
    RestoreInterpreterContext(saved.get());
    return ok ? 1 : 0;
}
