// Statements, fetching and the conversion of fetched values.
#include "remotedb/srvstmt.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "coordsys/coordsys.h"
#include "core/boxes.h"
#include "core/errors.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/path.h"
#include "core/strings.h"
#include "core/utils.h"
#include "geometry/mapobject.h"
#include "remotedb/hooks.h"
#include "remotedb/srvcatalog.h"
#include "remotedb/srvdriver.h"
#include "remotedb/srvlink.h"
#include "remotedb/srvrun.h"
#include "remotedb/srvsession.h"
#include "remotedb/srvsql.h"
#include "res/msgids.h"
#include "tables/tabledriver.h"
#include "tables/tablerec.h"
#include "values/value.h"

namespace {

// Compares addresses and never reads through `st`, so SrvCheckStatement can pass it a pointer
// whose statement may already be gone. A null session counts as an empty list.
bool InStatementList(ServerSession* s, SrvStatement* st) {
    for (SrvStatement* it = s ? s->firstStatement : nullptr; it; it = it->next)
        if (it == st) return true;
    return false;
}

// The same test by address for connections; a statement keeps a plain pointer to its connection,
// and this tells whether that connection is still one of the session's.
bool ConnectionInList(ServerSession* s, SrvConnection* c) {
    for (SrvConnection* it = s ? s->firstConnection : nullptr; it; it = it->next)
        if (it == c) return true;
    return false;
}

// Makes a statement for connection `c` and appends it to the session's list, which owns it until
// SrvStatementFree. Returns null when the memory cannot be had. `s` must not be null, which
// SrvStatementByNumber checks first.
SrvStatement* StatementNew(ServerSession* s, SrvConnection* c) {
    MemHandle h = nullptr;
    SrvStatement* st = nullptr;
    if (!AllocHandle(sizeof(SrvStatement), &h, &st)) return nullptr;
    std::int32_t n = 1;
    // Takes the lowest number from 1 up that no listed statement has. With statements 1, 2 and 4
    // open the new one gets 3, so the numbers of freed statements come back into use.
    for (;; ++n) {
        bool used = false;
        for (SrvStatement* it = s->firstStatement; it && !used; it = it->next) used = it->number == n;
        if (!used) break;
    }
    st->number = n;
    st->connection = c;
    // Both ends of the list are kept, so appending needs no walk; an empty list has a null
    // `lastStatement` and the new statement becomes its head as well.
    if (s->lastStatement)
        s->lastStatement->next = st;
    else
        s->firstStatement = st;
    s->lastStatement = st;
    return st;
}

// A date text of the server ("YYYY-MM-DD" and whatever follows) as a date.
bool ParseServerDate(const char* text, DateRec* date) {
    // The three numbers must be there with a month of 1 to 12 and a day of 1 to 31. "2024-03-05
    // 10:20:00" gives 2024, 3, 5, since sscanf stops after the third number and the time is not
    // looked at. On failure `date` is left as it was.
    int y = 0, m = 0, d = 0;
    if (!text || std::sscanf(text, "%d-%d-%d", &y, &m, &d) != 3 || m < 1 || m > 12 || d < 1 || d > 31)
        return false;
    date->year = static_cast<std::int16_t>(y);
    date->month = static_cast<std::uint8_t>(m);
    date->day = static_cast<std::uint8_t>(d);
    return true;
}

// Goes through a temporary string value, so the assignment to the cell follows the rules of
// AssignValueGrow. The temporary is freed whether or not the assignment worked.
Flag16 AssignText(ValueCell* cell, const char* text) {
    ValueCell tmp{};
    if (!MakeValue(&tmp, kValString, text)) return 0;
    Flag16 ok = AssignValueGrow(cell, &tmp);
    FreeValue(&tmp);
    return ok;
}

// `type` is the type of the temporary number, not of the cell; AssignValue then brings it into the
// cell. Returns 0 when either step fails.
Flag16 AssignNumber(ValueCell* cell, double x, int type) {
    ValueCell tmp{};
    if (!MakeNumberValue(x, type, &tmp)) return 0;
    Flag16 ok = AssignValue(cell, &tmp);
    FreeValue(&tmp);
    return ok;
}

// A string cell receives the server's own text, with anything after the day still on it, while
// other cells go through a date value. A text that is no date is not an error: it ends as an empty
// text or the empty date.
Flag16 AssignDate(ValueCell* cell, const char* text) {
    DateRec date{};
    bool valid = ParseServerDate(text, &date);
    if (ValueIsStringFamily(cell->type)) return AssignText(cell, valid ? text : "");
    ValueCell tmp{};
    if (!valid) date = DateRec{};
    if (!MakeValue(&tmp, kValDate, &date)) return 0;
    Flag16 ok = AssignValue(cell, &tmp);
    FreeValue(&tmp);
    return ok;
}

// The empty value of a NULL: no text, zero, the empty date.
Flag16 AssignNull(ValueCell* cell, std::uint8_t code) {
    // The choice goes by the column's type code, not the cell's. A numeric cell gets a zero of its
    // own type; any other cell is given a float zero to take over.
    switch (code) {
        case kSrvTypeDecimal:
        case kSrvTypeInteger:
        case kSrvTypeSmallInt:
        case kSrvTypeFloat:
            return AssignNumber(
                cell, 0, ValueTypeIsNumber(cell->type) ? cell->type : static_cast<std::uint8_t>(kValFloat));
        case kSrvTypeLogical:
            return AssignNumber(cell, 0, kValInteger);
        case kSrvTypeDate:
            return AssignDate(cell, "");
        default:
            return AssignText(cell, "");
    }
}

// Gives the column's name for messages; it passes 0 as the last argument, where the code that
// builds table columns passes 1.
std::string ColumnLabel(SrvConnection* c, SrvStatement* s, std::int32_t column) {
    return SrvColumnNameText(c, s, column, 0);
}

// The hexadecimal text of a binary value, cut to `limit` bytes (the
// indicator is set to -2 after a cut).
std::string BinaryText(SrvBoundColumn* b, std::int32_t limit) {
    // A length of -2 marks a value already cut, whose full length is no longer known, so the limit
    // stands in for it. With a limit of 127 a length of 200 becomes 127 and is then marked -2.
    std::int32_t n = b->length;
    if (n == -2) n = limit;
    if (n > limit) {
        n = limit;
        b->length = -2;
    }
    // The buffer's size is a second bound, so bytes past its end are never read; a cut made here
    // does not change the indicator. Other negative lengths, such as the -1 of a NULL, give an
    // empty text.
    if (n > b->bufferSize) n = b->bufferSize;
    if (n < 0) n = 0;
    // HexEncodeBytes writes two digits a byte and a closing zero, hence the extra character, which
    // the resize below takes off again. Three bytes need 7 characters and leave a text of 6.
    std::string out(static_cast<std::size_t>(n) * 2 + 1, '\0');
    HexEncodeBytes(static_cast<const unsigned char*>(b->buffer), n, out.data());
    out.resize(static_cast<std::size_t>(n) * 2);
    return out;
}

// Whether a number of the server fits a value of the type: integers within
// their range, decimals finite (a float keeps any double).
bool SrvNumberFits(double x, int type) {
    // The upper bounds lie half a unit above the largest integer, so 32767.4 still passes as a
    // small integer and 32767.5 does not. A NaN fails both integer ranges, because comparisons
    // with it are false.
    switch (type) {
        case kValInteger:
            return x >= -2147483648.0 && x < 2147483647.5;
        case kValSmallInt:
            return x >= -32768.0 && x < 32767.5;
        case kValDecimal:
            return std::isfinite(x);
        default:
            return true;
    }
}

std::string FetchedNumberText(double x) {
    char text[64];
    std::snprintf(text, sizeof text, "%.15g", x);
    return text;
}

// Converts column `column` of the fetched row into `cell` by its type code;
// `ownType` stores numbers as the column's type, else as the cell's. A
// number the type cannot hold leaves the cell empty and is noted when a note
// is given, else it is reported with the column's name.
Flag16 ConvertColumn(SrvConnection* c, SrvStatement* s, std::int32_t column, ValueCell* cell, bool ownType,
                     std::int32_t binaryLimit, SrvCellNote* note) {
    // Columns count from 1 and the array from 0. The callers have checked that `columns` is there
    // and that the number is within the count, so neither is tested here.
    SrvBoundColumn* b = &s->columns[column - 1];
    std::uint8_t code = b->typeCode;
    // NULL has the length -1. Binary columns are left to their own case below, which also turns a
    // NULL into an empty text.
    if (b->length == -1 && code != kSrvTypeBinary) return AssignNull(cell, code);
    switch (code) {
        case kSrvTypeChar:
        case kSrvTypeChar2: {
            // The length search stops at the buffer's size, so a text that fills the buffer
            // without a closing zero is still read within bounds. Trailing blanks and tabs are
            // then dropped, which makes "AB   " into "AB".
            std::string text(
                static_cast<const char*>(b->buffer),
                strnlen(static_cast<const char*>(b->buffer), static_cast<std::size_t>(b->bufferSize)));
            while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
            return AssignText(cell, text.c_str());
        }
        case kSrvTypeDecimal:
        case kSrvTypeInteger:
        case kSrvTypeSmallInt:
        case kSrvTypeFloat: {
            double x = 0;
            // Numeric columns of all four types arrive as a double in the buffer. Copying the
            // bytes avoids any demand on the buffer's alignment.
            std::memcpy(&x, b->buffer, sizeof x);
            int type = cell->type;
            // A numeric cell keeps its own type unless `ownType` is set; a cell that is not
            // numeric takes the column's type in either case. The range check further down works
            // against the type picked here.
            if (ownType || !ValueTypeIsNumber(type)) {
                type = code == kSrvTypeDecimal    ? kValDecimal
                       : code == kSrvTypeInteger  ? kValInteger
                       : code == kSrvTypeSmallInt ? kValSmallInt
                                                  : kValFloat;
                // SrvDescribeColumns makes a float column of a decimal with a precision above 18.
                // This is the matching half: for such a column with a float cell the value stays a
                // float instead of being turned into a decimal.
                if (ownType && code == kSrvTypeDecimal && cell->type == kValFloat &&
                    c->entries->columnPrecision(c, s, column) >= 19)
                    type = kValFloat;
            }
            // Done before the range check, as a text can show a number of any size; a string cell
            // therefore never gets the unfit note or error.
            if (ValueIsStringFamily(cell->type)) return AssignText(cell, FetchedNumberText(x).c_str());
            if (!SrvNumberFits(x, type)) {
                // Without a note the error is reported at once and the cell is left untouched.
                // With one the caller goes on with the row: the cell gets its empty value, the
                // result is that of storing it, and the note keeps the number as text for a later
                // message.
                if (!note) {
                    ReportError(kSevError, kMsgSrvValueUnfit, FetchedNumberText(x).c_str(),
                                ColumnLabel(c, s, column).c_str());
                    return 0;
                }
                note->column = column;
                note->kind = kSrvCellUnfit;
                note->value = FetchedNumberText(x);
                return AssignNull(cell, code);
            }
            return AssignNumber(cell, x, type);
        }
        case kSrvTypeDate:
            return AssignDate(cell, static_cast<const char*>(b->buffer));
        case kSrvTypeLogical: {
            double x = 0;
            std::memcpy(&x, b->buffer, sizeof x);
            ValueCell tmp{};
            // The number is cut to an integer first and anything but 0 counts as true, so the
            // stored value is exactly 0 or 1.
            MakeValue(&tmp, kValLogical, static_cast<int>(x) != 0 ? 1 : 0);
            Flag16 ok = AssignValue(cell, &tmp);
            FreeValue(&tmp);
            return ok;
        }
        case kSrvTypeBinary:
            if (b->length == -1) return AssignText(cell, "");
            return AssignText(cell, BinaryText(b, binaryLimit).c_str());
        default:
            // A type code with no conversion is an error for this column alone; SrvFetchRow still
            // goes on to convert the others.
            ReportError(kSevError, kMsgSrvColumnType, ColumnLabel(c, s, column).c_str());
            return 0;
    }
}

// Puts the text into the connection's error buffer as well as reporting it, and returns 0 so that
// callers can return its result directly.
Flag16 ReportNoColumns(SrvConnection* c) {
    StrCopyBounded(c->errorText1, LoadResString(kStrSrvNoResultColumns), sizeof c->errorText1);
    ReportError(kSevError, kMsgSrvDriverText, c->errorText1);
    return 0;
}

// A failed fetch: Esc, the end of the rows, or the driver's own message.
Flag16 FetchFailed(SrvConnection* c, SrvStatement* s, std::int32_t direction) {
    // The user's break is asked for first, so it wins over whatever code the driver left behind.
    if (RemoteDbUserBreak()) {
        c->errorCode = kSrvCodeUserBreak;
        ReportError(kSevError, kMsgSrvUserBreak);
        return 0;
    }
    // Running out of rows is a success with `endFlag` set. Callers must therefore test the flag as
    // well as the result before they use the row.
    if (c->errorCode == kSrvCodeNoMoreRows) {
        s->endFlag = 1;
        return 1;
    }
    if (c->errorCode == kSrvCodeUserBreak) {
        ReportError(kSevError, kMsgSrvUserBreak);
        return 0;
    }
    // For this kind of connection a failed fetch in a direction other than the next row gets the
    // direction and an explanation added to the driver's text. This has to happen before
    // SrvReportConnError, which is given the connection and no text of its own.
    if (SrvKindIsNoCase(c, "STRATAVAULT/ORACLE") && direction != kSrvFetchNext) {
        const char* what = direction == kSrvFetchLast    ? ":Fetch Last. "
                           : direction == kSrvFetchFirst ? ":Fetch First. "
                           : direction == kSrvFetchPrev  ? ":Fetch Previous. "
                                                         : ":Fetch n. ";
        std::string text = std::string(c->errorText1) + what + LoadResString(kStrSrvFetchDirection);
        StrCopyBounded(c->errorText1, text.c_str(), sizeof c->errorText1);
    }
    SrvReportConnError(c);
    return 0;
}

// A value of a fetched row as text of an Insert statement of the language.
// A text longer than its column (at most 254 characters) is cut, and a
// number its column cannot hold (or one not finite, which the language
// cannot write) goes as 0; either is noted.
void AppendInsertValue(SrvConnection* c, SrvStatement* s, std::int32_t column, std::string* out,
                       SrvCellNote* note) {
    SrvBoundColumn* b = &s->columns[column - 1];
    char text[300];
    text[0] = '\0';
    // For a NULL `x` stays 0, so numeric columns write a zero; texts, dates and binary values
    // write an empty pair of quotes.
    bool null = b->length == -1;
    double x = 0;
    const std::uint8_t code = b->typeCode;
    const bool number = code == kSrvTypeDecimal || code == kSrvTypeInteger || code == kSrvTypeSmallInt ||
                        code == kSrvTypeLogical || code == kSrvTypeFloat;
    if (!null && b->buffer && number) std::memcpy(&x, b->buffer, sizeof x);
    // Returns true when it has dealt with the value: it fills the note and writes 0 itself, and
    // the caller must return without adding more. A NULL is never unfit. The finite test matters
    // for floats, since SrvNumberFits accepts any double for them.
    auto unfit = [&](int type) {
        if (null || (std::isfinite(x) && SrvNumberFits(x, type))) return false;
        note->column = column;
        note->kind = kSrvCellUnfit;
        note->value = FetchedNumberText(x);
        *out += "0";
        return true;
    };
    switch (b->typeCode) {
        case kSrvTypeChar:
        case kSrvTypeChar2: {
            std::string v;
            if (!null) {
                v.assign(
                    static_cast<const char*>(b->buffer),
                    strnlen(static_cast<const char*>(b->buffer), static_cast<std::size_t>(b->bufferSize)));
                while (!v.empty() && (v.back() == ' ' || v.back() == '\t')) v.pop_back();
                // The width of the table's column (SrvCreateResultTable).
                const std::int32_t w = c->entries->columnWidth(c, s, column);
                // Uses the same bounds, 1 to 254, as the CHAR width in SrvCreateResultTable. If
                // the two differed, texts could be longer than the column made for them. A width
                // of 400 gives 254, and a width of 0 gives 1.
                const std::size_t width = static_cast<std::size_t>(w > 254 ? 254 : (w < 1 ? 1 : w));
                if (v.size() > width) {
                    v.resize(width);
                    // The note keeps the width that the text was cut to, not the lost text;
                    // SrvCellNoteText puts it into the message.
                    note->column = column;
                    note->kind = kSrvCellCut;
                    note->value = std::to_string(width);
                }
                // A line break would end the statement: it becomes a blank.
                for (char& ch : v)
                    if (ch == '\n' || ch == '\r') ch = ' ';
            }
            // At most 254 characters arrive here. Even if quoting doubled each of them, 508
            // characters with two quotes and the closing zero come to 511 and fit.
            char quoted[600];
            StrQuoteDouble(quoted, v.c_str(), sizeof quoted);
            *out += quoted;
            return;
        }
        case kSrvTypeDecimal:
            if (unfit(kValDecimal)) return;
            // Writes the number right-aligned with the column's own precision and scale: 12.5 with
            // precision 6 and scale 2 becomes "12.50" with one blank before it.
            std::snprintf(text, sizeof text, "%*.*f",
                          static_cast<int>(c->entries->columnPrecision(c, s, column)),
                          static_cast<int>(c->entries->columnScale(c, s, column)), x);
            break;
        case kSrvTypeInteger:
        case kSrvTypeSmallInt:
        case kSrvTypeLogical:
            // Logical values are checked against the integer range as well. The check must come
            // before the cast to long, because casting a double that is out of range is undefined.
            if (unfit(b->typeCode == kSrvTypeSmallInt ? kValSmallInt : kValInteger)) return;
            std::snprintf(text, sizeof text, "%ld", static_cast<long>(x));
            break;
        case kSrvTypeDate: {
            DateRec d{};
            // The date is written as eight digits in quotes, so "2024-03-05" becomes "20240305".
            // NULL and a text that is no date both give the empty date, without a note.
            if (!null && ParseServerDate(static_cast<const char*>(b->buffer), &d))
                std::snprintf(text, sizeof text, "\"%04d%02d%02d\"", d.year, d.month, d.day);
            else
                std::snprintf(text, sizeof text, "\"\"");
            break;
        }
        case kSrvTypeFloat:
            if (unfit(kValFloat)) return;
            std::snprintf(text, sizeof text, "%.16g", x);
            break;
        case kSrvTypeBinary:
            if (null) {
                std::snprintf(text, sizeof text, "\"\"");
            } else {
                *out += "\"" + BinaryText(b, 127) + "\"";
                return;
            }
            break;
        default:
            return;
    }
    *out += text;
}

// Accepts a letter or underscore followed by letters, digits and underscores, 31 characters at
// most. SrvFetchRow puts the name unquoted into its statements, so a blank or a quote in it would
// change what they mean.
bool PlainName(const char* name) {
    if (!name || !name[0]) return false;
    if (!(ChrIsAlpha(static_cast<unsigned char>(name[0])) || name[0] == '_')) return false;
    for (const char* p = name; *p; ++p)
        if (!(ChrIsAlnum(static_cast<unsigned char>(*p)) || *p == '_')) return false;
    return std::strlen(name) <= 31;
}

Flag16 RunLanguage(const std::string& text) {
    return RemoteDbExecStatement(text.c_str());
}

}  // namespace

SrvStatement* SrvStatementByNumber(ServerSession* s, SrvConnection* c, std::int32_t number) {
    // The number -1 asks for a new statement. That path returns null without a message when the
    // session, the connection or the memory is lacking; an unknown number is reported.
    if (number == -1) {
        if (!c || !s) return nullptr;
        SrvStatement* st = StatementNew(s, c);
        if (st) st->endFlag = 0;
        return st;
    }
    for (SrvStatement* st = s ? s->firstStatement : nullptr; st; st = st->next)
        if (st->number == number) return st;
    ReportError(kSevError, kMsgSrvUnknownStatement);
    return nullptr;
}

Flag16 SrvCheckStatement(ServerSession* s, SrvStatement* st) {
    // The order matters: `st` is looked up by address first, and its `connection` is read only
    // once the statement is known to be in the list.
    if (!st || !InStatementList(s, st)) {
        ReportError(kSevError, kMsgSrvUnknownStatement);
        return 0;
    }
    if (!ConnectionInList(s, st->connection)) {
        ReportError(kSevError, kMsgSrvUnknownConnection);
        return 0;
    }
    return 1;
}

// Unlinks the statement and frees it with what it holds: the kept row and the two target names. It
// does not call the driver, so a statement that was executed or prepared has to be closed there
// first, as SrvCloseStatement does.
void SrvStatementFree(ServerSession* s, SrvStatement* st) {
    if (!s || !st) return;
    SrvStatement* prev = nullptr;
    for (SrvStatement* it = s->firstStatement; it; prev = it, it = it->next) {
        if (it != st) continue;
        if (prev)
            prev->next = it->next;
        else
            s->firstStatement = it->next;
        // When the last statement goes, its predecessor becomes the end of the list. For a list of
        // one that is null, which leaves both ends null as StatementNew expects.
        if (s->lastStatement == it) s->lastStatement = prev;
        break;
    }
    SrvDropHeldRow(st);
    std::free(st->targetTable);
    std::free(st->targetFile);
    // A statement is itself the memory handle it was allocated with, so its pointer serves as the
    // handle here.
    MemHandle h = st;
    FreeHandle(&h);
}

// Copies the lengths and the raw buffers, not converted values, so the row can be put back later
// and converted as if just fetched. A statement without columns gives an empty row.
void SrvRowCopyOut(const SrvStatement* st, SrvRowValues* row) {
    row->lengths.clear();
    row->bytes.clear();
    for (std::int32_t i = 0; st && st->columns && i < st->columnCount; ++i) {
        const SrvBoundColumn& b = st->columns[i];
        row->lengths.push_back(b.length);
        const auto* p = static_cast<const unsigned char*>(b.buffer);
        // A column without a buffer still adds an empty entry, which keeps the positions in
        // `bytes` and `lengths` in step with the columns.
        row->bytes.emplace_back(p, p && b.bufferSize > 0 ? p + b.bufferSize : p);
    }
}

void SrvRowCopyIn(SrvStatement* st, const SrvRowValues& row) {
    for (std::int32_t i = 0; st && st->columns && i < st->columnCount; ++i) {
        const auto k = static_cast<std::size_t>(i);
        // A saved row with fewer columns than the statement fills the first ones and leaves the
        // rest as they are.
        if (k >= row.lengths.size()) break;
        SrvBoundColumn& b = st->columns[i];
        b.length = row.lengths[k];
        // The bytes go back only when the saved size equals the buffer's present size, so a buffer
        // bound anew with another size is not overrun. The length is restored in either case.
        if (b.buffer && b.bufferSize > 0 && row.bytes[k].size() == static_cast<std::size_t>(b.bufferSize))
            std::memcpy(b.buffer, row.bytes[k].data(), row.bytes[k].size());
    }
}

// Keeps a copy of the row now in the buffers, so that the following SrvFetchRow for the next row
// delivers it again without asking the driver. A row kept earlier is replaced.
Flag16 SrvHoldRow(SrvStatement* st) {
    if (!st) return 0;
    SrvDropHeldRow(st);
    auto* row = new (std::nothrow) SrvRowValues;
    if (!row) return 0;
    SrvRowCopyOut(st, row);
    st->heldRow = row;
    return 1;
}

void SrvDropHeldRow(SrvStatement* st) {
    if (!st || !st->heldRow) return;
    // `heldRow` needs the cast back to its real type, or the vectors inside would not be
    // destroyed. Clearing the pointer afterwards lets this be called again without harm.
    delete static_cast<SrvRowValues*>(st->heldRow);
    st->heldRow = nullptr;
}

// Creates a statement, runs the text and returns the statement, which the caller must end with
// SrvCloseStatement. On failure the driver's error is reported, the statement is closed and freed,
// and the result is null.
SrvStatement* SrvRunSql(SrvConnection* c, const char* sql) {
    ServerSession* s = GetServerSession();
    SrvStatement* st = SrvStatementByNumber(s, c, -1);
    if (!st) return nullptr;
    if (!SrvCheckStatement(s, st)) {
        SrvStatementFree(s, st);
        return nullptr;
    }
    // Cleared first, so that a code found after the call belongs to this call and not to an
    // earlier one.
    c->errorCode = 0;
    if (!c->entries->execute(c, st, SrvTextToServer(c, sql).c_str())) {
        SrvReportConnError(c);
        c->entries->close(c, st, 1);
        SrvStatementFree(s, st);
        return nullptr;
    }
    return st;
}

// Works like SrvRunSql but leaves the statement prepared instead of executed. The parameter count
// is taken from the question marks of the text: "a = ? and b = ?" gives 2. A null text counts as
// none.
SrvStatement* SrvPrepareSql(SrvConnection* c, const char* sql) {
    ServerSession* s = GetServerSession();
    SrvStatement* st = SrvStatementByNumber(s, c, -1);
    if (!st) return nullptr;
    st->endFlag = 0;
    std::int32_t marks = 0;
    for (const char* p = sql ? sql : ""; *p; ++p)
        if (*p == '?') ++marks;
    st->parameterCount = marks;
    if (!SrvCheckStatement(s, st)) {
        SrvStatementFree(s, st);
        return nullptr;
    }
    c->errorCode = 0;
    if (!c->entries->prepare(c, st, SrvTextToServer(c, sql).c_str())) {
        SrvReportConnError(c);
        c->entries->close(c, st, 1);
        SrvStatementFree(s, st);
        return nullptr;
    }
    return st;
}

// The statement is freed only when the driver has closed it. If that fails it stays in the
// session's list, and the caller's pointer remains valid.
Flag16 SrvCloseStatement(SrvConnection* c, SrvStatement* st) {
    if (!c || !st) return 0;
    Flag16 r = c->entries->close(c, st, 1);
    if (r) SrvStatementFree(GetServerSession(), st);
    return r;
}

// A missing statement counts as being at its end, so a loop that runs until the end stops.
Flag16 SrvStatementEof(SrvConnection*, SrvStatement* st) {
    return st ? st->endFlag : 1;
}

// Works in two ways. With a target table it copies all remaining rows into that table in one call
// and ignores `direction`; otherwise it reads one row and converts the bound columns into their
// cells. A result of 1 can also mean that the rows have ended, so `endFlag` must be checked.
Flag16 SrvFetchRow(SrvConnection* c, SrvStatement* st, std::int32_t direction) {
    // A statement without result columns has no rows; it is at its end at once, and that is no
    // error.
    if (!st->columns) {
        st->endFlag = 1;
        return 1;
    }
    if (st->targetTable) {
        // Every remaining row into the native table of the statement.
        st->endFlag = 0;
        if (!SrvCreateResultTable(c, st)) return 0;
        std::string name = st->targetTable;
        RemoteDbUserBreak();
        Flag16 result = 1;
        bool failed = false;
        std::int32_t rows = 0;
        std::vector<std::string> notes;
        for (;;) {
            c->errorCode = 0;
            const Flag16 fetched = c->entries->fetch(c, st, st->columns, kSrvFetchNext);
            // Brings the row into the program's character set in the column buffers; it has to
            // come before AppendInsertValue, which reads and cuts the texts there.
            if (fetched) SrvRowFromServer(c, st);
            if (!fetched) {
                if (RemoteDbUserBreak()) {
                    c->errorCode = kSrvCodeUserBreak;
                    ReportError(kSevError, kMsgSrvUserBreak);
                    result = 0;
                } else if (c->errorCode == kSrvCodeNoMoreRows) {
                    st->endFlag = 1;
                } else if (c->errorCode == kSrvCodeUserBreak) {
                    ReportError(kSevError, kMsgSrvUserBreak);
                    result = 0;
                } else {
                    SrvReportConnError(c);
                    result = 0;
                }
                break;
            }
            std::string text = "Insert Into " + name + " Values(";
            std::string key;
            std::vector<SrvCellNote> cells;
            for (std::int32_t i = 1; i <= st->columnCount; ++i) {
                if (i > 1) text += ",";
                // Remembers where the value starts, so that the first column's text can be taken
                // out again as the row's key.
                const std::size_t at = text.size();
                SrvCellNote note;
                AppendInsertValue(c, st, i, &text, &note);
                if (i == 1) key = text.substr(at);
                if (note.kind) cells.push_back(note);
            }
            text += ")";
            ++rows;
            // The row is told of by its first value, as a linked table's by its key.
            if (key.size() >= 2 && key.front() == '"' && key.back() == '"')
                key = key.substr(1, key.size() - 2);
            for (const SrvCellNote& n : cells)
                notes.push_back(SrvCellNoteText(n, SrvColumnNameText(c, st, n.column, 1).c_str(),
                                                key.empty() ? std::to_string(rows).c_str() : key.c_str(),
                                                name.c_str()));
            if (!RunLanguage(text)) {
                result = 0;
                break;
            }
        }
        failed = result == 0;
        if (failed) {
            // No half-filled table is left behind.
            RunLanguage("Rollback Table " + name);
            RunLanguage("Drop Table " + name);
            return 0;
        }
        // The notes of all rows are shown together after the loop, so the user is not stopped at
        // each row. A copy that failed shows none, as its table has just been dropped.
        SrvShowCellNotes(notes, name.c_str());
        Flag16 committed = RunLanguage("Commit Table " + name);
        // Undoes the FastEdit and Undo settings that SrvCreateResultTable made for the loading. It
        // is run even if the commit failed; the result needs both to succeed.
        Flag16 reset = RunLanguage("Set Table " + name + " FastEdit Off Undo On");
        return result && committed && reset ? 1 : 0;
    }
    RemoteDbUserBreak();
    st->endFlag = 0;
    c->errorCode = 0;
    if (st->heldRow && direction == kSrvFetchNext) {
        // Read before, and already in the program's character set.
        SrvRowCopyIn(st, *static_cast<const SrvRowValues*>(st->heldRow));
        SrvDropHeldRow(st);
    } else {
        // A fetch in any other direction discards the kept row, which would otherwise turn up at a
        // later fetch of the next row, out of its place.
        SrvDropHeldRow(st);
        // FetchFailed returns 1 at the end of the rows, and the cells then keep what they held, as
        // no conversion is done.
        if (!c->entries->fetch(c, st, st->columns, direction)) return FetchFailed(c, st, direction);
        SrvRowFromServer(c, st);
    }
    Flag16 result = 1;
    for (std::int32_t i = 1; i <= st->columnCount; ++i) {
        SrvBoundColumn* b = &st->columns[i - 1];
        // A column without a destination was not bound to a cell and is passed over, its status
        // cell included. `destIndex` counts in whole cells from the destination.
        if (!b->destination) continue;
        ValueCell* cell = static_cast<ValueCell*>(b->destination) + b->destIndex;
        // A failed conversion makes the result 0 but does not stop the loop, so the other columns
        // still get their values. The limit of 16383 bytes allows 32766 hexadecimal digits.
        if (!ConvertColumn(c, st, i, cell, false, 16383, nullptr)) result = 0;
        // The length is stored after the conversion because that may have changed it: a binary
        // value that was cut shows as -2 in the status cell, and a NULL as -1.
        if (b->status) {
            ValueCell* status = static_cast<ValueCell*>(b->status) + b->statusIndex;
            AssignNumber(status, b->length, kValInteger);
        }
    }
    return result;
}

Flag16 SrvColumnToValue(SrvConnection* c, SrvStatement* st, ValueCell* cell, std::int32_t column) {
    if (!st || !st->columns) return ReportNoColumns(c);
    // With no cell there is nothing to store, which counts as success; the column number is then
    // not checked either.
    if (!cell) return 1;
    if (column < 1 || column > st->columnCount) {
        ReportError(kSevError, kMsgSrvColumnType, "");
        return 0;
    }
    SrvBoundColumn* b = &st->columns[column - 1];
    // Two digits a byte must fit the buffer's size less one, so a size of 255 allows 127 bytes. A
    // size too small for one byte gives a limit of 0 and an empty text.
    return ConvertColumn(c, st, column, cell, true, (b->bufferSize - 1) / 2 > 0 ? (b->bufferSize - 1) / 2 : 0,
                         nullptr);
}

// Returns the length indicator as it stands, which may be -1 for NULL or -2 for a cut binary
// value. 0 is also the answer for a column number out of range or a statement without columns.
std::int32_t SrvBoundColumnLength(SrvConnection* c, SrvStatement* st, std::int32_t column) {
    if (!st || !st->columns) return ReportNoColumns(c);
    if (column < 1 || column > st->columnCount) return 0;
    return st->columns[column - 1].length;
}

Flag16 SrvColumnUpdatable(SrvConnection* c, SrvStatement* st, std::int32_t column, const char* keyName) {
    if (c->entries->columnEditable(c, st, column)) {
        std::int32_t w = c->entries->columnWidth(c, st, column);
        std::uint8_t type = c->entries->columnType(c, st, column);
        bool text = type == kSrvTypeChar || type == kSrvTypeChar2;
        // A text column wider than 254 is not updatable even if the server allows it:
        // SrvDescribeColumns holds at most 254 characters of it, and writing those back would lose
        // the rest.
        return text && w > 254 ? 0 : 1;
    }
    const std::string nameText = SrvColumnNameText(c, st, column, 0);
    const char* name = nameText.c_str();
    // Columns the driver calls not editable may still pass by name: the geometry column, the key
    // column if one is given, and for the DB2 kind a column named by its own position, such as "3"
    // for column 3.
    if (StrEqualNoCase(name, "QV_GEOMETRY")) return 1;
    if (keyName && StrEqualNoCase(name, keyName)) return 1;
    if (SrvKindIs(c, "DB2_US")) {
        char number[16];
        std::snprintf(number, sizeof number, "%ld", static_cast<long>(column));
        if (StrEqual(name, number)) return 1;
    }
    return 0;
}

Flag16 SrvLinkGeometryUpdatable(SrvConnection* c, ServerTableLink* link, SrvStatement* st) {
    if (!link->search || !link->catalogEntry || link->search->editResult == 0) return 0;
    const SrvCatalogEntry* e = link->catalogEntry;
    if (!SrvKindIs(c, "SQL Server QV")) {
        std::int32_t n = st->columnCount;
        // The geometry columns are the last ones of the result. With 5 columns, 2 of them
        // geometry, columns 4 and 5 are checked, and one that is not updatable is enough to
        // refuse. The lower bound of 1 covers a result with fewer columns than the link expects.
        for (std::int32_t i = n - link->geometryColumnCount + 1; i <= n; ++i)
            if (i >= 1 && !SrvColumnUpdatable(c, st, i, e->spatialColumn)) return 0;
    }
    if (e->kind == 7 && !c->sqsFlag) return 0;
    // The relational model's geometry rows are not written by the program.
    if (e->kind == 8) return 0;
    if (e->kind == 13 && e->dimensions != 2) return 0;
    return 1;
}

// Describes the result's columns as those of a linked table, without the geometry columns at the
// end. On success the caller receives the array `*columns` and its count; on failure they are null
// and 0.
Flag16 SrvDescribeColumns(SrvStatement* st, ServerTableLink* link, std::int32_t* count, ColumnDesc** columns,
                          CoordSysRec* coordSys, Flag16* editable, Flag16* mappable) {
    SrvConnection* c = st->connection;
    *columns = nullptr;
    *count = 0;
    if (mappable) *mappable = 0;
    Flag16 canEdit = SrvLinkLoadTableInfo(c, link);
    std::int32_t n = SrvCallNumColumns(c, st);
    if (n < 0) return 0;
    // The geometry columns come last, so taking their count off leaves columns 1 to `n` as the
    // visible ones. A result with nothing but geometry is refused.
    n -= link->geometryColumnCount;
    if (n < 1) return 0;
    ColumnDesc* cols = ColumnDescsAlloc(n);
    if (!cols) {
        ReportError(kSevError, kMsgOutOfMemory);
        return 0;
    }
    bool anyWritable = false;
    for (std::int32_t i = 1; i <= n; ++i) {
        ColumnDesc* col = &cols[i - 1];
        std::string name = SrvColumnNameText(c, st, i, 1);
        if (name.empty()) {
            char generated[32];
            // Numbered from 0 here, so an unnamed first column becomes "_COL0"; the name then goes
            // through MakeValidColumnName like the others.
            std::snprintf(generated, sizeof generated, "_COL%ld", static_cast<long>(i - 1));
            name = generated;
        }
        StrCopyBounded(col->name, name.c_str(), sizeof col->name);
        MakeValidColumnName(cols, n, i - 1);
        if (!SrvColumnUpdatable(c, st, i, nullptr))
            col->readOnly = 1;
        else
            anyWritable = true;
        std::uint8_t type = SrvCallColumnType(c, st, i);
        std::int32_t width = SrvCallColumnWidth(c, st, i);
        if (width < 0) width = 0;
        switch (type) {
            case kSrvTypeChar:
            case kSrvTypeChar2:
                col->cell.type = kColChar;
                // `width` is stored in one byte, so it is limited before the cast: a text of 300
                // becomes 254, where the cast alone would make 44 of it.
                col->width = static_cast<std::uint8_t>(width >= 255 ? 254 : (width < 1 ? 1 : width));
                break;
            case kSrvTypeDecimal: {
                std::int32_t precision = SrvCallColumnPrecision(c, st, i);
                // A precision of 18 still gives a decimal column, of width 20; from 19 on the
                // column is a float. ConvertColumn tests for the same 19, and the two must be
                // changed together.
                if (precision > 18) {
                    col->cell.type = kColFloat;
                    col->width = 8;
                } else {
                    col->cell.type = kColDecimal;
                    col->width = static_cast<std::uint8_t>(precision + 2);
                    col->decimals = static_cast<std::uint8_t>(SrvCallColumnScale(c, st, i));
                }
                break;
            }
            case kSrvTypeInteger:
            case kSrvTypeSmallInt:
            case kSrvTypeDate:
            case kSrvTypeLogical:
            case kSrvTypeFloat:
                col->cell.type = type;
                col->width = static_cast<std::uint8_t>(width > 254 ? 254 : width);
                break;
            case kSrvTypeBinary:
            case kSrvTypeServerObject:
                col->cell.type = kColChar;
                // Binary values are shown as two digits a byte. 63 bytes give a width of 126; from
                // 64 bytes on the column gets the full 254.
                col->width =
                    static_cast<std::uint8_t>(width * 2 < 128 ? (width * 2 < 1 ? 1 : width * 2) : 254);
                break;
            default:
                // An unknown type gives up the whole description, so the array is freed here;
                // `*columns` has not been set to it yet.
                ColumnDescsFree(cols, n);
                return 0;
        }
    }
    Flag16 isMappable = 0;
    bool geometryWritable = false;
    if (link->search && link->search->editResult && link->catalogEntry) {
        if (coordSys && link->catalogEntry->coordSys) *coordSys = *link->catalogEntry->coordSys;
        isMappable = 1;
        geometryWritable = canEdit && SrvLinkGeometryUpdatable(c, link, st);
        if (geometryWritable) anyWritable = true;
    }
    // The server numbers an identity key itself: it is never written.
    if (SrvKindIs(c, "SQL Server QV") && SrvColumnIsIdentity(c, link, n, cols)) {
        // The flag is worked out again from the columns' `readOnly` marks as they stand after the
        // identity check, and starts from the geometry. A table whose one writable column was the
        // key thus ends as not editable.
        anyWritable = geometryWritable;
        for (std::int32_t i = 0; i < n; ++i) anyWritable = anyWritable || !cols[i].readOnly;
    }
    if (mappable) *mappable = isMappable;
    if (editable) *editable = canEdit && anyWritable ? 1 : 0;
    *columns = cols;
    *count = n;
    return 1;
}

// Reads on to the next row that ServerRowToObject accepts, filling `object`, and then puts the
// visible columns into `rows`. `*end` tells that the rows ran out; the result alone does not show
// it.
Flag16 SrvFetchKeyRows(SrvStatement* st, ServerTableLink* link, std::int32_t count, ColumnDesc* rows,
                       MapObject* object, Flag16* end) {
    SrvConnection* c = st->connection;
    Flag16 result = SrvFetchRow(c, st, kSrvFetchNext);
    while (result && !st->endFlag && !ServerRowToObject(c, link, st, object, 1, 1))
        result = SrvFetchRow(c, st, kSrvFetchNext);
    if (result && !st->endFlag) {
        // The result must have the visible columns plus the link's geometry columns. Any other
        // number means that the columns would not match `rows`, so the reading is ended with a
        // failure.
        if (st->columnCount != count + link->geometryColumnCount) {
            st->endFlag = 1;
            *end = 1;
            return 0;
        }
        // The link keeps the notes of one row, the latest; those of the row before are dropped
        // here.
        link->cellNotes.clear();
        for (std::int32_t i = 1; i <= count && result; ++i) {
            SrvCellNote note;
            result = SrvColumnToColumn(c, st, &rows[i - 1], i, &note);
            if (note.kind) link->cellNotes.push_back(note);
        }
    }
    *end = st->endFlag;
    return result;
}

Flag16 SrvColumnToColumn(SrvConnection* c, SrvStatement* st, ColumnDesc* column, std::int32_t index,
                         SrvCellNote* note) {
    ValueCell tmp{};
    // ConvertColumn looks at the cell's type to choose its conversion, so the temporary value is
    // given the type of the target column first.
    tmp.type = column->cell.type == kColChar ? static_cast<std::uint8_t>(kValString) : column->cell.type;
    if (tmp.type == kValString && !MakeValue(&tmp, kValString, "")) return 0;
    if (!st || !st->columns) {
        FreeValue(&tmp);
        return ReportNoColumns(c);
    }
    if (index < 1 || index > st->columnCount) {
        FreeValue(&tmp);
        ReportError(kSevError, kMsgSrvColumnType, "");
        return 0;
    }
    SrvBoundColumn* b = &st->columns[index - 1];
    if (!ConvertColumn(c, st, index, &tmp, true, (b->bufferSize - 1) / 2 > 0 ? (b->bufferSize - 1) / 2 : 0,
                       note)) {
        FreeValue(&tmp);
        return 0;
    }
    Flag16 ok = 1;
    if (column->cell.type == kColChar) {
        const char* text = ValueText(&tmp);
        // A width of 0 is taken as 254. The length is compared before the text is stored, since
        // the lost part could not be seen afterwards.
        const std::size_t width = column->width > 0 ? column->width : 254;
        // A text longer than the column is kept cut, and noted.
        if (note && text && std::strlen(text) > width) {
            note->column = index;
            note->kind = kSrvCellCut;
            note->value = std::to_string(width);
        }
        ok = ColumnDescSetText(column, text ? text : "");
    } else {
        FreeValue(&column->cell);
        // Remembers the column's type, because copying may replace it by the type of the fetched
        // value. If a numeric column comes out with another type, the number is made again in the
        // column's own type.
        ValueCell as{};
        as.type = column->cell.type;
        ok = CopyValue(&column->cell, &tmp);
        if (ok && column->cell.type != as.type && ValueTypeIsNumber(as.type)) {
            double x = 0;
            ValueToDouble(&tmp, &x);
            FreeValue(&column->cell);
            ok = MakeNumberValue(x, as.type, &column->cell);
        }
    }
    FreeValue(&tmp);
    return ok;
}

void SrvShowCellNotes(const std::vector<std::string>& notes, const char* table) {
    // Shows at most ten notes and then a line with the number of the others: 13 notes give ten
    // lines and a count of 3. With no notes no box appears.
    constexpr std::size_t kShown = 10;
    std::string text;
    for (std::size_t i = 0; i < notes.size() && i < kShown; ++i)
        text += (text.empty() ? "" : "\n") + notes[i];
    if (notes.size() > kShown)
        text += "\n" + MessageFill(LoadResString(kMsgSrvMoreNotes),
                                   {std::to_string(notes.size() - kShown).c_str(), table ? table : ""});
    if (!text.empty()) ShowWarningBox(text.c_str());
}

std::string SrvCellNoteText(const SrvCellNote& note, const char* column, const char* key, const char* table) {
    // The two messages take their parts in a different order: the cut text has its width last, the
    // unfit number has its value first.
    if (note.kind == kSrvCellCut)
        return MessageFill(LoadResString(kMsgSrvTextCut), {column, key, table, note.value.c_str()});
    return MessageFill(LoadResString(kMsgSrvCellUnfit), {note.value.c_str(), column, key, table});
}

// Tries a query on the table and takes its success as the answer. SrvRunSql reports an error if
// the table cannot be read; ErrClear removes it, since here that is an ordinary result.
Flag16 SrvTableExists(SrvConnection* c, const char* table) {
    std::string text = std::string("select 1 from ") + (table ? table : "");
    SrvStatement* st = SrvRunSql(c, text.c_str());
    Flag16 ok = st ? 1 : 0;
    if (st) SrvCloseStatement(c, st);
    ErrClear();
    return ok;
}

// Returns -1 when the query fails, no row comes, the value is NULL, as for an empty table, or the
// type is none of the three accepted below.
std::int32_t SrvMaxKeyValue(SrvConnection* c, const char* column, const char* table) {
    std::string text = "SELECT max(" + SrvQuoteIdentifier(c, column) + ") from " + (table ? table : "") + " ";
    SrvStatement* st = SrvRunSql(c, text.c_str());
    if (!st) return -1;
    std::int32_t result = -1;
    c->errorCode = 0;
    if (st->columns && st->columnCount >= 1 && c->entries->fetch(c, st, st->columns, kSrvFetchNext)) {
        SrvBoundColumn* b = &st->columns[0];
        if ((b->typeCode == kSrvTypeInteger || b->typeCode == kSrvTypeSmallInt ||
             b->typeCode == kSrvTypeFloat) &&
            b->length != -1) {
            double x = 0;
            // The number lies in the buffer as a double for integer columns too, as in
            // ConvertColumn, and must not be read as an integer.
            std::memcpy(&x, b->buffer, sizeof x);
            result = static_cast<std::int32_t>(x);
        }
    }
    SrvCloseStatement(c, st);
    return result;
}

// `out` must have room for two characters a byte and a closing zero: the bytes 0A and FF give
// "0AFF" and take 5. A length of 0 or less writes the zero alone.
void HexEncodeBytes(const unsigned char* in, std::int32_t length, char* out) {
    std::vector<char> text(static_cast<std::size_t>(length > 0 ? length : 0) * 2 + 1, '\0');
    for (std::int32_t i = 0; i < length; ++i)
        std::snprintf(&text[static_cast<std::size_t>(i) * 2], 3, "%2.2X", static_cast<unsigned>(in[i]));
    std::memcpy(out, text.data(), text.size());
}

// Once this is set, SrvFetchRow copies the rows into the named table instead of the bound cells.
// The names are copied and belong to the statement; a refused name leaves an earlier target in
// place.
Flag16 SrvSetFetchTarget(SrvStatement* st, const char* table, const char* file) {
    // The name goes into statement text of the language: a plain name only.
    if (!PlainName(table)) {
        ReportError(kSevError, kMsgSrvBadTargetName, table ? table : "");
        return 0;
    }
    std::free(st->targetTable);
    std::free(st->targetFile);
    st->targetTable = strdup(table);
    st->targetFile = file && file[0] ? strdup(file) : nullptr;
    return st->targetTable ? 1 : 0;
}

Flag16 SrvCreateResultTable(SrvConnection* c, SrvStatement* st) {
    if (!st->targetTable) return 0;
    std::string text = std::string("Create Table \"") + st->targetTable + "\" (";
    std::int32_t n = c->entries->numColumns(c, st);
    if (n < 0) SrvReportConnError(c);
    ColumnNameSet used;
    for (std::int32_t i = 1; i <= n; ++i) {
        if (i > 1) text += ",";
        std::string name = SrvColumnNameText(c, st, i, 1);
        if (c->errorCode) SrvReportConnError(c);
        if (name.empty()) {
            char generated[32];
            std::snprintf(generated, sizeof generated, "_COL%ld", static_cast<long>(i));
            name = generated;
        }
        // The name is limited to 255 characters, and 40 zero bytes are added, which end the text
        // and leave MakeValidColumnName room to change it in place. `used` is passed along for all
        // columns of the table.
        if (name.size() > 255) name.resize(255);
        std::vector<char> buffer(name.begin(), name.end());
        buffer.resize(buffer.size() + 40, '\0');
        MakeValidColumnName(buffer.data(), &used);
        text += buffer.data();
        text += " ";
        std::uint8_t type = SrvCallColumnType(c, st, i);
        char part[64];
        switch (type) {
            case kSrvTypeChar:
            case kSrvTypeChar2: {
                std::int32_t w = SrvCallColumnWidth(c, st, i);
                std::snprintf(part, sizeof part, "CHAR(%ld)",
                              static_cast<long>(w > 254 ? 254 : (w < 1 ? 1 : w)));
                break;
            }
            case kSrvTypeBinary: {
                // Two digits a byte, limited to 254, which agrees with the 127 bytes that
                // AppendInsertValue writes at most.
                std::int32_t w = SrvCallColumnWidth(c, st, i) * 2;
                std::snprintf(part, sizeof part, "CHAR(%ld)",
                              static_cast<long>(w > 254 ? 254 : (w < 1 ? 1 : w)));
                break;
            }
            // The precision is raised by 2 for the table's width: precision 5 and scale 2 give
            // DECIMAL(7,2). AppendInsertValue formats with the precision itself.
            case kSrvTypeDecimal:
                std::snprintf(part, sizeof part, "DECIMAL(%ld,%ld)",
                              static_cast<long>(SrvCallColumnPrecision(c, st, i) + 2),
                              static_cast<long>(SrvCallColumnScale(c, st, i)));
                break;
            case kSrvTypeInteger:
                std::snprintf(part, sizeof part, "INTEGER");
                break;
            case kSrvTypeSmallInt:
                std::snprintf(part, sizeof part, "SMALLINT");
                break;
            case kSrvTypeDate:
                std::snprintf(part, sizeof part, "DATE");
                break;
            case kSrvTypeLogical:
                std::snprintf(part, sizeof part, "LOGICAL");
                break;
            case kSrvTypeFloat:
                std::snprintf(part, sizeof part, "FLOAT");
                break;
            default:
                // Type 0 gives up without a message of its own here; other unknown types are
                // reported by the column's name. Nothing has been created yet, so there is nothing
                // to take back.
                if (type != 0)
                    ReportError(kSevError, kMsgSrvColumnType, SrvColumnNameText(c, st, i, 0).c_str());
                return 0;
        }
        text += part;
    }
    text += ")";
    if (st->targetFile) {
        char quoted[kPathSize * 2 + 4];
        StrQuoteDouble(quoted, st->targetFile, sizeof quoted);
        text += std::string(" File ") + quoted;
    }
    if (!RunLanguage(text)) return 0;
    // Sets the table up for loading many rows; SrvFetchRow turns both settings back after the
    // commit.
    return RunLanguage(std::string("Set Table ") + st->targetTable + " FastEdit On Undo Off");
}
