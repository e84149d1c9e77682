// Query files read with the statement lexer, and the recording of clause texts.
#include "kestrel/queryfile.h"

#include <memory>
#include <string>

#include "core/apprec.h"
#include "core/boxes.h"
#include "core/file.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/strings.h"
#include "kestrel/kwids.h"
#include "kestrel/lexer.h"
#include "kestrel/runstate.h"
#include "res/msgids.h"
#include "tables/querydef.h"
#include "values/value.h"

namespace {

constexpr FileKind kQueryFileKind = 67;

// A token and a line of a query file, as the statement lexer reads them.
constexpr int kQueryTokenSize = 2201;
constexpr int kQueryLineSize = 2201;

MemHandle* gRecordingSlot = nullptr;  // the clause being recorded

void RecordHook(const ValueCell* token) {
    if (gRecordingSlot) RecordTokenText(gRecordingSlot, token);
}

bool IsStringToken(const ValueCell* token) {
    return token->type == kValString || token->type == kValStringLit || token->type == kValChar;
}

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

Flag16 LoadQueryFile(QueryDef* def, const char* path) {
    if (!def || !path) return 0;
    FileHandle h = FileNewHandleChecked(path, kQueryFileKind);
    if (h <= 0) return 0;
    if (FileOpenStream(h, kFileAccessRead, nullptr) <= 0) {
        FileRelease(h);
        return 0;
    }
    // The whole file is one text: clauses may be spread over lines or share one.
    std::string text;
    char line[kQueryLineSize];
    while (FileStreamReadLine(line, sizeof line, h)) text += line;
    bool readError = FileStreamHasError(h) != 0;
    FileClose(h);
    FileRelease(h);
    if (readError) return 0;

    QueryDefFree(def);
    // A Select being recorded does not record the query file's tokens.
    MemHandle* savedTarget = gRecordingSlot;
    gRecordingSlot = nullptr;
    bool ok = ReadQueryText(def, text.c_str()) != 0;
    gRecordingSlot = savedTarget;
    return ok ? 1 : 0;
}

Flag16 SelectKeepClauseBuffer(MemHandle* slot, std::uint32_t reserve, int start) {
    if (GetRunMode() != 0) return 1;
    if (start) {
        Flag16 ok = TextBufferGrow(slot, reserve);
        gRecordingSlot = ok ? slot : nullptr;
        LexSetRecorder(gRecordingSlot ? RecordHook : nullptr);
        return ok;
    }
    if (gRecordingSlot && slot && gRecordingSlot != slot) {
        if (*slot) FreeHandle(slot);
        *slot = *gRecordingSlot;
        *gRecordingSlot = nullptr;
    }
    gRecordingSlot = nullptr;
    LexSetRecorder(nullptr);
    return 1;
}

Flag16 RecordTokenText(MemHandle* slot, const ValueCell* token) {
    if (GetRunMode() != 0 || !token) return 1;
    auto text = std::make_unique<char[]>(kQueryTokenSize);
    TokenText(token, text.get(), kQueryTokenSize);
    // Strings keep their quotes so that the clause reads back as it was written.
    return SelectAppendClause(slot, text.get(), IsStringToken(token) ? 1 : 0) &&
                   SelectAppendClause(slot, " ", 0)
               ? 1
               : 0;
}
