// Note, Print, WFS Refresh Table and Set File Timeout.
#include "kestrel/statements.h"

#include <cstdio>
#include <cstring>

#include "core/apprec.h"
#include "core/boxes.h"
#include "core/charset.h"
#include "core/errors.h"
#include "core/file.h"
#include "core/memory.h"
#include "kestrel/clauses.h"
#include "kestrel/expr.h"
#include "kestrel/filestmts.h"
#include "kestrel/hooks.h"
#include "kestrel/kwids.h"
#include "kestrel/lexer.h"
#include "ogc/gmlfile.h"
#include "res/msgids.h"
#include "tables/opentables.h"

namespace {

// Shows expression values to the user and handles two small settings of tables and files. Note and
// Print evaluate the expression, refuse arrays and turn the value to plain text; Note shows it in
// a box, while Print sends it through a replaceable output function, which is standard output
// until SetPrintOutput installs another.
void StdoutPrint(const char* text) {
    CsWriteTerminal(stdout, text);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// Never null, since SetPrintOutput puts StdoutPrint in place of a null; callers need no test.
void (*gPrintOutput)(const char*) = StdoutPrint;

bool IsArrayValue(const ValueCell& v) {
    return v.type == kValArray || v.type == kValArray2;
}

}  // namespace

void SetPrintOutput(void (*output)(const char* text)) {
    gPrintOutput = output ? output : StdoutPrint;
}

void PrintOutputText(const char* text) {
    gPrintOutput(text ? text : "");
}

Flag16 NoteStatement() {
    AdvanceToken();
    ValueCell value;
    // Zeroed first, because FreeValue also runs when the evaluation fails.
    std::memset(&value, 0, sizeof value);
    if (!EvaluateExpressionText(&value, 0)) {
        FreeValue(&value);
        return 0;
    }
    if (IsArrayValue(value)) {
        ReportError(kSevError, kMsgBadType);
        return 0;
    }
    // A note is bounded by this buffer, unlike Print, which sizes its text to the value.
    char text[300];
    ValueToPlainText(&value, text, sizeof text, -1);
    FreeValue(&value);
    ShowWarningBox(text);
    return 1;
}

Flag16 PrintStatement() {
    AdvanceToken();
    // "Print #" writes to a file and is handed to WriteStatement, but only in a running program.
    if (TestKeyword(kKwHash)) {
        if (GetRunMode() != kRunProgram) {
            ReportError(kSevError, kMsgProgramOnly, "print");
            return 0;
        }
        return WriteStatement(0);
    }
    ValueCell value;
    std::memset(&value, 0, sizeof value);
    if (!EvaluateExpressionText(&value, 0)) {
        FreeValue(&value);
        ReportError(kSevError, kMsgPrintFailed);
        return 0;
    }
    if (IsArrayValue(value)) {
        ReportError(kSevError, kMsgBadType);
        return 0;
    }
    // The whole value: a long text (a window's workspace text) is not cut.
    int width = ValueDisplayWidth(&value);
    // A width of 0 becomes 1, so the block has at least two bytes with the closing null.
    if (width < 1) width = 1;
    MemHandle handle = nullptr;
    char* text = nullptr;
    Flag16 ok = AllocHandle(static_cast<std::uint32_t>(width + 1), &handle, &text);
    if (ok) {
        ValueToPlainText(&value, text, static_cast<std::size_t>(width + 1), -1);
        gPrintOutput(text);
        FreeHandle(&handle);
    }
    // Freed whether or not the text block could be allocated; ok carries that outcome.
    FreeValue(&value);
    return ok;
}

Flag16 WfsStatement() {
    AdvanceToken();
    if (!TestKeyword(kKwRefresh)) return 0;
    AdvanceToken();
    if (!ExpectKeyword(kKwTable)) return 0;
    char name[32];
    if (!ParseNameExpr(name)) return 0;
    if (!FindTableByName(name)) {
        ReportError(kSevError, kMsgTableNotOpen, name);
        return 0;
    }
    return WfsRefreshTable(name);
}

Flag16 SetFileTimeoutStmt() {
    // Entered on "file" (the Set dispatcher consumed "set").
    AdvanceToken();
    if (!ExpectKeyword(kKwTimeout)) return 0;
    std::int32_t seconds = 0;
    if (!ParseIntExpr(&seconds)) return 0;
    // A negative period counts as 0.
    if (seconds < 0) seconds = 0;
    FileSetShareRetryPeriod(seconds);
    return 1;
}
