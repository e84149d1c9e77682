// The file statements.
#include "kestrel/filestmts.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "core/apprec.h"
#include "core/charset.h"
#include "core/errors.h"
#include "core/file.h"
#include "core/memory.h"
#include "core/path.h"
#include "core/strings.h"
#include "kestrel/clauses.h"
#include "kestrel/expr.h"
#include "kestrel/keyword_table.h"
#include "kestrel/kwids.h"
#include "kestrel/lexer.h"
#include "kestrel/variables.h"
#include "kestrel_lib/appfiles.h"
#include "res/msgids.h"
#include "values/value.h"

namespace {

// Outside compiled programs these statements are refused.
bool ProgramOnly(const char* word) {
    if (GetRunMode() == kRunProgram) return true;
    // The word serves only to name the statement in the message.
    ReportError(kSevError, kMsgProgramOnly, word);
    return false;
}

// ["#"] <number>
Flag16 ReadFileNumber(std::int32_t* number, bool hashRequired) {
    if (TestKeyword(kKwHash)) {
        AdvanceToken();
    } else if (hashRequired) {
        // The "#" is known to be absent here, so this call is made for its error report.
        return ExpectKeyword(kKwHash);
    }
    return ParseIntExpr(number);
}

// A variable: a compiled program's reference, or a variable of the session.
ValueCell* ReadVariable() {
    ValueCell* token = HaveToken() ? CurrentToken() : nullptr;
    if (!token) {
        ReportExpected(kWantName);
        return nullptr;
    }
    // A compiled reference carries an array of cells in ptr and the place within it in extra.
    if (token->type == kValVarRef && token->ptr) {
        ValueCell* cells = static_cast<ValueCell*>(token->ptr);
        AdvanceToken();
        return &cells[token->extra];
    }
    char name[33];
    TokenText(token, name, sizeof name);
    // Keywords are not looked up, so a session variable cannot be reached through a reserved word;
    // -1 sends them to the same error as an unknown name.
    int index = token->type == kValKeyword ? -1 : InteractiveVarFind(name);
    if (index < 0) {
        ReportError(kSevError, kMsgNoSuchVariableAssign, name);
        return nullptr;
    }
    AdvanceToken();
    // The caller gets the session's own cell, not a copy: reading into it assigns the variable,
    // and it must not be freed.
    return &InteractiveVarCells()[index];
}

// Line Input takes a whole line as text, so lineOnly leaves just the two character types. Get, Put
// and Input # also accept numbers, dates and logicals.
bool ReadableType(int type, bool lineOnly) {
    if (type == kValString || type == kValChar) return true;
    if (lineOnly) return false;
    return type == kValDecimal || type == kValFloat || type == kValInteger || type == kValSmallInt ||
           type == kValDate || type == kValLogical;
}

// "get"/"put" ["#"] n "," [position] "," variable
Flag16 GetOrPut(bool put) {
    if (!ProgramOnly(put ? "put" : "get")) return 0;
    AdvanceToken();
    std::int32_t number = 0;
    if (!ReadFileNumber(&number, false) || !ExpectKeyword(kKwComma)) return 0;
    std::int32_t position = 0;
    // A second comma straight after the first means that no position was given: "get 1,,x" leaves
    // 0, while "get 1,5,x" gives 5. The comma is only tested here, and is consumed below in both
    // cases.
    if (!TestKeyword(kKwComma)) {
        if (!ParseIntExpr(&position)) return 0;
        // An explicit 0 passes and is the same as leaving the position out.
        if (position < 0) {
            ReportError(kSevError, kMsgFilePositionBad);
            return 0;
        }
    }
    if (!ExpectKeyword(kKwComma)) return 0;
    ValueCell* variable = ReadVariable();
    if (!variable) return 0;
    if (!ReadableType(variable->type, false)) {
        ReportError(kSevError, kMsgBadType);
        return 0;
    }
    if (put) return WriteAppFileValue(kAppWritePut, number, position, variable, 0);
    return ReadAppFileValue(number, position, variable, kAppReadGet);
}

}  // namespace

// Reads the clauses in one fixed order: path, For, Access, As, Len, ByteOrder, Charset, FileType.
// A clause out of order is not recognised. The file is opened only by the last call, so an error
// in any clause leaves nothing open.
Flag16 OpenFileStatement() {
    if (!ProgramOnly("open")) return 0;
    AdvanceToken();  // "file"
    MemHandle pathHandle = nullptr;
    if (!ParseStringExpr(&pathHandle)) return 0;
    // Copied so that the handle can be freed at once; the many early returns below then have
    // nothing to release.
    std::string path = pathHandle ? static_cast<const char*>(pathHandle) : "";
    FreeHandle(&pathHandle);
    // Without a For clause the file is random, and so needs a Len clause.
    int mode = kAppFileRandom;
    if (TestKeyword(kKwFor)) {
        AdvanceToken();
        KeywordId word = HaveToken() ? CurrentKeyword() : 0;
        switch (word) {
            case kKwInput:
                mode = kAppFileInput;
                break;
            case kKwOutput:
                mode = kAppFileOutput;
                break;
            case kKwAppend:
                mode = kAppFileAppend;
                break;
            case kKwRandom:
                mode = kAppFileRandom;
                break;
            case kKwBinary:
                mode = kAppFileBinary;
                break;
            default:
                ReportError(kSevError, kMsgFileModeWord);
                return 0;
        }
        AdvanceToken();
    }
    // Input and Output imply their access; the other modes pass 0 unless an Access clause follows.
    int access = mode == kAppFileInput ? kAppAccessRead : mode == kAppFileOutput ? kAppAccessWrite : 0;
    if (TestKeyword(kKwAccess)) {
        AdvanceToken();
        // Marks an Access clause with neither Read nor Write after it, which the check below
        // refuses.
        access = -1;
        if (TestKeyword(kKwRead)) {
            AdvanceToken();
            access = kAppAccessRead;
            // Only the order Read Write is understood. After Write, a following Read is left where
            // As is expected and fails there.
            if (TestKeyword(kKwWrite)) {
                AdvanceToken();
                access = kAppAccessReadWrite;
            }
        } else if (TestKeyword(kKwWrite)) {
            AdvanceToken();
            access = kAppAccessWrite;
        }
        // What remains allowed: Input takes Read alone, Output and Append take Write or Read
        // Write, and Random and Binary take any of the three.
        bool bad = access < 0 || (access == kAppAccessRead && mode == kAppFileOutput) ||
                   (access == kAppAccessReadWrite && mode == kAppFileInput) ||
                   (access == kAppAccessRead && mode == kAppFileAppend) ||
                   (access == kAppAccessWrite && mode == kAppFileInput);
        if (bad) {
            ReportError(kSevError, kMsgAccessForMode);
            return 0;
        }
    }
    if (!ExpectKeyword(kKwAs)) return 0;
    std::int32_t number = 0;
    if (!ReadFileNumber(&number, false)) return 0;
    std::int32_t length = 0;
    bool haveLength = false;
    if (TestKeyword(kKwLen)) {
        if (mode != kAppFileRandom) {
            ReportError(kSevError, kMsgClauseNotAllowed, KeywordText(kKwLen));
            return 0;
        }
        AdvanceToken();
        if (!ExpectKeyword(kKwEq) || !ParseIntExpr(&length)) return 0;
        // Kept apart from the value because "len = 0" counts as given.
        haveLength = true;
    }
    if (mode == kAppFileRandom && !haveLength) {
        ReportError(kSevError, kMsgRandomNeedsLen);
        return 0;
    }
    int byteOrder = 0;
    if (TestKeyword(kKwByteorder)) {
        if (mode != kAppFileRandom && mode != kAppFileBinary) {
            ReportError(kSevError, kMsgClauseNotAllowed, KeywordText(kKwByteorder));
            return 0;
        }
        AdvanceToken();
        if (TestKeyword(kKwLowhigh)) {
            byteOrder = 0;
        } else if (TestKeyword(kKwHighlow)) {
            byteOrder = 1;
        } else {
            ReportError(kSevError, kMsgByteOrderWord);
            return 0;
        }
        AdvanceToken();
    }
    // The OEM character set applies unless a Charset clause replaces it.
    std::int16_t charset = static_cast<std::int16_t>(CsOemCharset());
    if (TestKeyword(kKwCharset) && !ParseCharsetClause(&charset)) return 0;
    char fileType[5] = "TEXT";
    if (TestKeyword(kKwFiletype)) {
        AdvanceToken();
        MemHandle type = nullptr;
        if (!ParseStringExpr(&type)) return 0;
        const char* t = type ? static_cast<const char*>(type) : "";
        // Always fills four characters: "AB" is padded with two blanks and "TEXTS" is cut to
        // "TEXT". The pointer stops at the terminator, and the fifth byte keeps the zero from the
        // initialiser.
        for (int i = 0; i < 4; ++i) fileType[i] = *t ? *t++ : ' ';
        FreeHandle(&type);
    }
    // Modes without a Len clause arrive here with 0 and pass. The limit itself is already too
    // long.
    if (length < 0 || length >= kAppRecordLimit) {
        ReportError(kSevError, kMsgRecordTooLong);
        return 0;
    }
    return OpenAppFile(path.c_str(), mode, access, number, byteOrder, length, charset, fileType);
}

Flag16 CloseFileStatement() {
    if (!ProgramOnly("close")) return 0;
    AdvanceToken();  // "file"
    std::int32_t number = 0;
    if (!ReadFileNumber(&number, false)) return 0;
    return CloseAppFile(number);
}

// Shared by Input # and Line Input, whose entries have consumed the keywords before it. The "#" is
// required here, unlike in Open, Close, Get, Put and Seek.
Flag16 InputStatement(int lineInput) {
    std::int32_t number = 0;
    if (!ReadFileNumber(&number, true)) return 0;
    // At least one variable is needed. The loop test leaves the comma in place for ExpectKeyword
    // at the top, and Line Input stops after one variable.
    do {
        if (!ExpectKeyword(kKwComma)) return 0;
        ValueCell* variable = ReadVariable();
        if (!variable) return 0;
        if (!ReadableType(variable->type, lineInput != 0)) {
            ReportError(kSevError, kMsgBadType);
            return 0;
        }
        // Each value is read before the next name is parsed, so an error at the third variable
        // comes after two reads from the file.
        if (!ReadAppFileValue(number, 0, variable, lineInput ? kAppReadLine : kAppReadItem)) return 0;
    } while (!lineInput && TestKeyword(kKwComma));
    return 1;
}

Flag16 InputHashStatement() {
    if (!ProgramOnly("input")) return 0;
    AdvanceToken();  // "input"
    return InputStatement(0);
}

Flag16 LineInputStatement() {
    if (!ProgramOnly("LINE INPUT")) return 0;
    AdvanceToken();  // "line"
    if (!ExpectKeyword(kKwInput)) return 0;
    return InputStatement(1);
}

// Write # sends its items one at a time and then ends the line; with "a" and 2 it makes four
// calls: item, comma, item, line end. Print # sends its single expression and the line end in one
// call.
Flag16 WriteStatement(int writeFlag) {
    std::int32_t number = 0;
    if (!ReadFileNumber(&number, true)) return 0;
    bool first = true;
    while (TestKeyword(kKwComma)) {
        AdvanceToken();
        ValueCell value{};
        if (!EvaluateExpressionText(&value, 0)) {
            // Freed on failure too, since the evaluation may have stopped with the value partly
            // built.
            FreeValue(&value);
            return 0;
        }
        Flag16 ok = 1;
        // Print # leaves here after its first expression, so the code below the branch serves
        // Write # alone, apart from the empty line at the end.
        if (!writeFlag) {
            ok = WriteAppFileValue(kAppWriteLine, number, 0, &value, 0);
            FreeValue(&value);
            return ok;
        }
        // The comma goes before every item except the first, so none trails at the end. Its last
        // argument is 0 where an item has 1, which keeps the separator from being quoted.
        if (!first) {
            ValueCell comma{};
            ok = ParseValue(",", kValString, -1, 0, 1, &comma) &&
                 WriteAppFileValue(kAppWriteItem, number, 0, &comma, 0);
            FreeValue(&comma);
        }
        if (ok) ok = WriteAppFileValue(kAppWriteItem, number, 0, &value, 1);
        FreeValue(&value);
        if (!ok) return 0;
        first = false;
    }
    // The line ends; with nothing written it is an empty line.
    return WriteAppFileValue(kAppWriteLine, number, 0, nullptr, 0);
}

Flag16 WriteHashStatement() {
    if (!ProgramOnly("write")) return 0;
    AdvanceToken();  // "write"
    return WriteStatement(1);
}

Flag16 GetStatement() {
    return GetOrPut(false);
}

Flag16 PutStatement() {
    return GetOrPut(true);
}

Flag16 SeekStatement() {
    if (!ProgramOnly("seek")) return 0;
    AdvanceToken();
    std::int32_t number = 0, position = 0;
    if (!ReadFileNumber(&number, false) || !ExpectKeyword(kKwComma) || !ParseIntExpr(&position)) return 0;
    // Positions count from 1 here; the 0 that Get and Put accept as "not given" has no meaning for
    // Seek.
    if (position < 1) {
        ReportError(kSevError, kMsgFilePositionBad);
        return 0;
    }
    return SeekAppFile(number, position);
}

Flag16 KillStatement() {
    AdvanceToken();  // "kill"
    MemHandle pathHandle = nullptr;
    if (!ParseStringExpr(&pathHandle)) return 0;
    char path[kPathSize];
    const char* given = pathHandle ? static_cast<const char*>(pathHandle) : "";
    // Measured before the copy cuts the text: a shortened path could name a different file, and
    // that one would be removed.
    bool fits = std::strlen(given) < sizeof path;
    StrCopyBounded(path, given, sizeof path);
    FreeHandle(&pathHandle);
    // Done before the lookups below, so that they and the removal all work on the same spelling of
    // the path. PathRemove stands last in the test and runs only when every other check has
    // passed.
    PathFixSeparators(path);
    // A file someone holds open is not pulled from under them.
    if (!fits || !path[0] || FileFindHandle(path, kFileKindAnyName) > 0 || AppFileHoldsPath(path) ||
        PathRemove(path) != 0) {
        ReportError(kSevError, kMsgKillFailed, path);
        return 0;
    }
    return 1;
}
