// Insert Into <table> [(<column>, ...)] Values (<value>, ...), and Update.
#include "kestrel/insertstmt.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/apprec.h"
#include "core/errors.h"
#include "core/identifier.h"
#include "core/strings.h"
#include "kestrel/clauses.h"
#include "kestrel/expr.h"
#include "kestrel/kwids.h"
#include "kestrel/lexer.h"
#include "kestrel/windows.h"
#include "res/msgids.h"
#include "tables/rowpass.h"
#include "tables/tablerec.h"
#include "winkinds/winkind.h"

namespace {

// A name as ParseNameExpr reads it; `plain` says the text itself was the
// name (no variable or expression gave it).
Flag16 ReadNameOf(char name[32], bool* plain) {
    char text[32];
    *plain = false;
    if (!TakePlainName(text, sizeof text)) return ParseNameExpr(name);
    if (!IsValidIdentifier(text)) {
        ReportError(kSevError, kMsgNotAName);
        return 0;
    }
    StrCopyBounded(name, text, 32);
    *plain = true;
    return 1;
}

// "Into <name> [Private]" or the table name of Update: the open table, or null after a report.
TableRec* ReadTable(char name[32], bool* plain = nullptr, int* privateTables = nullptr) {
    bool plainName = false;
    if (!ReadNameOf(name, &plainName)) return nullptr;
    if (plain) *plain = plainName;
    int includePrivate = 0;
    if (TestKeyword(kKwPrivate)) {
        AdvanceToken();
        includePrivate = 1;
    }
    if (privateTables) *privateTables = includePrivate;
    TableRec* table = nullptr;
    if (!FindTableByNameEx(name, nullptr, &table, includePrivate) || !table) {
        ReportError(kSevError, kMsgTableNotOpen, name);
        return nullptr;
    }
    return table;
}

// The base-table column a value for the table's column goes to; -1 after a report.
int BaseColumnOf(TableRec* table, int column) {
    if (column == kColumnObject) return kColumnObject;
    QueryColumn* columns = TableColumns(table);
    BaseTableRec* base = nullptr;
    int baseColumn = -1;
    if (!columns || !ExprIsColumnRef(columns[column].expression, &base, &baseColumn) ||
        base != table->bases[0]) {
        ReportError(kSevError, kMsgNotBaseTableColumn, columns ? columns[column].name : "");
        return -1;
    }
    return baseColumn;
}

// "Select <expression>, ... From <table>": one new row per row of the source,
// each value computed from the source's row.
Flag16 InsertSelect(TableRec* table, const std::vector<int>& targets) {
    AdvanceToken();  // "select"
    std::vector<ExprCode> codes;
    auto freeCodes = [&]() {
        for (ExprCode& c : codes) FreeExprCode(&c);
    };
    for (;;) {
        ExprCode code = nullptr;
        if (!CompileExpression(&code, nullptr)) {
            freeCodes();
            return 0;
        }
        codes.push_back(code);
        if (!TestKeyword(kKwComma)) break;
        AdvanceToken();
    }
    if (!ExpectKeyword(kKwFrom)) {
        freeCodes();
        return 0;
    }
    char sourceName[32];
    if (!ParseNameExpr(sourceName)) {
        freeCodes();
        return 0;
    }
    TableRec* source = nullptr;
    if (!FindTableByName(sourceName, nullptr, &source) || !source) {
        ReportError(kSevError, kMsgTableNotOpen, sourceName);
        freeCodes();
        return 0;
    }
    if (codes.size() != targets.size()) {
        ReportError(kSevError, kMsgValueCount);
        freeCodes();
        return 0;
    }
    ColumnAssignment* list = nullptr;
    bool ok = true;
    for (std::size_t i = 0; ok && i < codes.size(); ++i) {
        int baseColumn = BaseColumnOf(table, targets[i]);
        ok = baseColumn >= 0 && BindExpressionNames(1, &source, &codes[i]) &&
             AssignmentListAppend(&list, baseColumn, codes[i]);
        if (ok) codes[i] = nullptr;  // the list owns it now
    }
    freeCodes();
    std::int32_t last = 0;
    if (ok) ok = TableInsertRows(table, list, source, 1, &last) != 0;
    AssignmentListFree(&list);
    return ok ? 1 : 0;
}

// ---- Insert statements kept by shape -----------------------------------
// A script that inserts row after row runs the same statement text with other
// values each time. The text with its lone literal values taken out (its
// shape) keeps what parsing it found: the table, and the base column each
// value goes to. A statement of a kept shape binds its literals and inserts
// without being parsed again, while nothing it was parsed against changed:
// the open tables and their columns, the language version, and every name
// it holds still being no variable.

// A literal value of the Values list: where it stands in the text.
struct InsertLiteralSpan {
    const char* at;
    std::uint32_t length;
    std::uint32_t keyAt;  // where its mark stands in the shape
    bool text;            // a string, else a number
};

struct InsertShape {
    std::string tableName;
    int privateTables = 0;
    TableRec* table = nullptr;
    std::uint32_t layoutSerial = 0;
    std::int16_t syntax = 0;
    std::vector<std::string> names;  // names the text holds (table and columns)
    std::vector<int> baseColumns;    // per value
    std::uint32_t endKey = 0;        // the shape's offset after the list's ")"
};

constexpr std::size_t kInsertShapeTextMax = 1024;
constexpr std::size_t kInsertShapesMax = 256;
constexpr char kInsertMarkNumber = '\x01';
constexpr char kInsertMarkText = '\x02';

std::unordered_map<std::string, InsertShape>& InsertShapes() {
    static std::unordered_map<std::string, InsertShape> shapes;
    return shapes;
}

// The shape found last: a run of inserts meets the same one again and again.
const std::string* gLastShapeKey = nullptr;
InsertShape* gLastShape = nullptr;

void ForgetShapes() {
    InsertShapes().clear();
    gLastShapeKey = nullptr;
    gLastShape = nullptr;
}

InsertShape* FindShape(const std::string& key) {
    if (gLastShapeKey && *gLastShapeKey == key) return gLastShape;
    auto& shapes = InsertShapes();
    auto found = shapes.find(key);
    if (found == shapes.end()) return nullptr;
    gLastShapeKey = &found->first;
    gLastShape = &found->second;
    return gLastShape;
}

// The buffers one Insert statement works in, kept from one statement to the
// next so that a run of inserts allocates nothing for them. An insert may run
// statements of its own: each level that runs at once has its own buffers.
struct InsertScratch {
    std::string key;
    std::vector<InsertLiteralSpan> spans;
    std::vector<ColumnAssignment> nodes;
    std::vector<std::size_t> textAt;
    std::string texts;
};

constexpr int kInsertScratchLevels = 4;
InsertScratch gInsertScratch[kInsertScratchLevels];
int gInsertScratchDepth = 0;

class InsertScratchHold {
  public:
    InsertScratchHold()
        : scratch_(gInsertScratchDepth < kInsertScratchLevels ? &gInsertScratch[gInsertScratchDepth]
                                                              : &own_) {
        ++gInsertScratchDepth;
    }
    ~InsertScratchHold() { --gInsertScratchDepth; }
    InsertScratchHold(const InsertScratchHold&) = delete;
    InsertScratchHold& operator=(const InsertScratchHold&) = delete;
    InsertScratch& operator*() { return *scratch_; }

  private:
    InsertScratch own_;
    InsertScratch* scratch_;
};

// The character before `p` (inside [begin, p)) that is not a space; 0 when none.
char InsertPrevMark(const char* begin, const char* p) {
    while (p > begin) {
        --p;
        if (*p != ' ' && *p != '\t') return *p;
    }
    return '\0';
}

bool InsertIsDigit(unsigned char c) {
    return c >= '0' && c <= '9';
}

// The characters that end a run of the shape's plain text: controls (and the
// end), quotes, a point, signs and digits.
struct InsertRunStops {
    bool stop[256] = {};
    constexpr InsertRunStops() {
        for (int c = 0; c < 0x20; ++c) stop[c] = true;
        stop[static_cast<unsigned char>('"')] = stop[static_cast<unsigned char>('\'')] = true;
        stop[static_cast<unsigned char>('.')] = true;
        stop[static_cast<unsigned char>('-')] = stop[static_cast<unsigned char>('+')] = true;
        for (int c = '0'; c <= '9'; ++c) stop[c] = true;
    }
};
constexpr InsertRunStops kInsertRunStops;

// ChrIsAlnum, without a call for the characters of plain ASCII.
bool InsertIsAlnum(unsigned char c) {
    if (c < 0x80) return InsertIsDigit(c) || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z');
    return ChrIsAlnum(c) != 0;
}

// Whether only a line end ("\n", "\r\n" or "\r") is left at p.
bool InsertIsLineEnd(const char* p) {
    if (*p == '\r') ++p;
    if (*p == '\n') ++p;
    return *p == '\0';
}

// Digits, or a point and a digit: what starts a number token.
bool InsertIsDigitStart(const char* p) {
    return InsertIsDigit(static_cast<unsigned char>(*p)) ||
           (*p == '.' && InsertIsDigit(static_cast<unsigned char>(p[1])));
}

// A number token with a sign before it or none.
bool InsertStartsNumber(const char* p) {
    return InsertIsDigitStart(*p == '-' || *p == '+' ? p + 1 : p);
}

// The end of the number token at p, as the lexer ends it: digits, a
// fraction, an exponent.
const char* InsertNumberEnd(const char* p) {
    while (InsertIsDigit(static_cast<unsigned char>(*p))) ++p;
    if (*p == '.') {
        ++p;
        while (InsertIsDigit(static_cast<unsigned char>(*p))) ++p;
    }
    if (*p == 'e' || *p == 'E') {
        const char* e = p + 1;
        if (*e == '+' || *e == '-') ++e;
        if (InsertIsDigit(static_cast<unsigned char>(*e))) {
            while (InsertIsDigit(static_cast<unsigned char>(*e))) ++e;
            p = e;
        }
    }
    return p;
}

char InsertNextMark(const char* p) {
    while (*p == ' ' || *p == '\t') ++p;
    return *p;
}

// The shape of the statement text after "insert": the text with each number
// or string that stands alone between "(" or "," and "," or ")" replaced by a
// mark; a line end closing the text is no part of it. False for a text that
// is not kept (long, several lines, comments, marks of its own, a multi-byte
// character set).
bool InsertShapeOf(const char* rest, std::string* key, std::vector<InsertLiteralSpan>* spans) {
    key->clear();
    spans->clear();
    if (!rest || SysCharsetIsMultiByte()) return false;
    std::size_t n = strnlen(rest, kInsertShapeTextMax + 1);
    if (n == 0 || n > kInsertShapeTextMax) return false;
    key->reserve(n);
    for (const char* p = rest; *p;) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c < 0x20 && c != '\t') {
            // A statement file's line reaches here with its line end, which
            // ends the shape as the end of the text does.
            if (InsertIsLineEnd(p)) break;
            return false;
        }
        if (c == '\'') return false;
        std::size_t length = 0;
        bool text = false;
        if (c == '"') {
            std::size_t i = 1;
            for (;;) {
                if (!p[i]) return false;
                if (p[i] == '"') {
                    if (p[i + 1] == '"') {
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                if (static_cast<unsigned char>(p[i]) < 0x20 && p[i] != '\t') return false;
                ++i;
            }
            length = i;
            text = true;
        } else if (InsertStartsNumber(p) &&
                   (p == rest || !InsertIsAlnum(static_cast<unsigned char>(p[-1])))) {
            // A sign right before the digits goes with them when the value is
            // the sign and the number alone (see InsertByShape).
            const char* digits = c == '-' || c == '+' ? p + 1 : p;
            length = static_cast<std::size_t>(InsertNumberEnd(digits) - p);
        }
        if (length == 0) {
            // The text up to the next character that may start a literal or stop the shape.
            const char* run = p + 1;
            while (!kInsertRunStops.stop[static_cast<unsigned char>(*run)]) ++run;
            key->append(p, static_cast<std::size_t>(run - p));
            p = run;
            continue;
        }
        const char before = InsertPrevMark(rest, p);
        const char after = InsertNextMark(p + length);
        if ((before == '(' || before == ',') && (after == ',' || after == ')') &&
            length < static_cast<std::size_t>(kTokenBufferSize - 1)) {
            spans->push_back(
                {p, static_cast<std::uint32_t>(length), static_cast<std::uint32_t>(key->size()), text});
            key->push_back(text ? kInsertMarkText : kInsertMarkNumber);
        } else {
            key->append(p, length);
        }
        p += length;
    }
    return true;
}

bool InsertShapeUsable() {
    if (GetRunMode() != kRunText || LexRecording() || gExprCompile.depth != 0 ||
        gExprCompile.subSelectDepth != 0 || gLexer.scan == nullptr)
        return false;
    if (!gLexer.fileReading) return true;
    // A line of a statement file: read whole, and no define stands for a name
    // (the statement itself must lie on the line: see InsertShapeKeep).
    const LexFileState* file = LexCurrentFile();
    return file && !file->longLine && file->defineCount == 0;
}

// Runs the statement through its kept shape: true when it did (the result in
// *result), false when the statement must be parsed.
bool InsertByShape(InsertScratch& scratch, Flag16* result) {
    const std::vector<InsertLiteralSpan>& spans = scratch.spans;
    const InsertShape* found = FindShape(scratch.key);
    if (!found) return false;
    const InsertShape& shape = *found;
    if (shape.layoutSerial != TableLayoutSerial() || shape.syntax != SyntaxVersion() ||
        spans.size() != shape.baseColumns.size() || spans.empty())
        return false;
    for (const std::string& name : shape.names)
        if (ExprNameIsVariable(name.c_str())) return false;
    // The open tables are as they were when the shape was kept (the layout
    // serial says so): its table is the one the name finds.
    TableRec* table = shape.table;
    if (table->baseCount > 1 || table->readOnlyBits != 0) return false;
    // The values go to the columns as they are, as a compiled literal would
    // give them; the list is the statement's own (an insert may run
    // statements of its own).
    std::vector<ColumnAssignment>& nodes = scratch.nodes;
    std::vector<std::size_t>& textAt = scratch.textAt;
    std::string& texts = scratch.texts;
    nodes.assign(spans.size(), ColumnAssignment{});
    textAt.assign(spans.size(), 0);
    texts.clear();
    for (std::size_t i = 0; i < spans.size(); ++i) {
        ColumnAssignment& a = nodes[i];
        a.column = shape.baseColumns[i];
        a.valueKind = kAssignLiteral;
        if (spans[i].text) {
            // The text between the quotes, a doubled quote made one, as the
            // lexer reads it (the shape found the string closed and short).
            a.value.type = kValStringLit;
            textAt[i] = texts.size();
            const char* q = spans[i].at + 1;
            const char* end = spans[i].at + spans[i].length - 1;
            while (q < end) {
                const void* quote = std::memchr(q, '"', static_cast<std::size_t>(end - q));
                const char* stop = quote ? static_cast<const char*>(quote) : end;
                texts.append(q, static_cast<std::size_t>(stop - q));
                if (!quote) break;
                texts.push_back('"');
                q = stop + 2;
            }
            texts.push_back('\0');
        } else {
            // The shape reads a number as the lexer does (digits, a fraction, an
            // exponent), and only one that ends before a "," or ")": read in place.
            // A sign is the operator it is for the parser: "+" leaves the
            // number as it is, "-" negates it as an evaluation would.
            const char* digits = spans[i].at;
            const char sign = *digits == '-' || *digits == '+' ? *digits++ : '\0';
            a.value.type = kValDecimal;
            ValueParseDouble(digits, &a.value.num, 0);
            if (sign == '-') {
                ValueCell number = a.value;
                if (!ValueUnaryArith(&a.value, &number)) return false;
            }
        }
    }
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        if (nodes[i].value.type == kValStringLit) nodes[i].value.ptr = texts.data() + textAt[i];
        nodes[i].next = i + 1 < nodes.size() ? &nodes[i + 1] : nullptr;
    }
    // The lexer goes on after the list's ")" as if it had read up to there.
    const InsertLiteralSpan& last = spans.back();
    gLexer.scan = last.at + last.length + (shape.endKey - last.keyAt - 1);
    AdvanceToken();
    std::int32_t lastRow = 0;
    bool ok = TableInsertRows(table, nodes.data(), nullptr, 1, &lastRow) != 0;
    if (ok) TableKeepForInserts(table->bases[0]);
    *result = ok ? 1 : 0;
    return true;
}

// What a parse of a statement of this shape found, kept when every value was
// a lone literal at the span the shape gives it and every name was plain.
struct InsertParseNotes {
    bool usable = false;
    bool plain = true;
    std::vector<const char*> valueStarts;  // text after the "(" or "," before each value
    std::vector<const char*> valueEnds;    // text after each value's one token; null: not one literal
    const char* listEnd = nullptr;
};

void InsertShapeKeep(const std::string& key, const std::vector<InsertLiteralSpan>& spans,
                     const InsertParseNotes& notes, const char* tableName, int privateTables, TableRec* table,
                     std::vector<std::string> names, const std::vector<int>& baseColumns, const char* rest) {
    if (!notes.usable || !notes.plain || !notes.listEnd || spans.empty() ||
        spans.size() != baseColumns.size() || notes.valueEnds.size() != spans.size())
        return;
    for (std::size_t i = 0; i < spans.size(); ++i) {
        const char* start = SkipSpaces(notes.valueStarts[i]);
        if (start != spans[i].at || notes.valueEnds[i] != spans[i].at + spans[i].length) return;
    }
    const InsertLiteralSpan& last = spans.back();
    if (notes.listEnd <= last.at + last.length) return;
    // Between the last value and the list's end the text is kept as it stands.
    const std::size_t tail = static_cast<std::size_t>(notes.listEnd - (last.at + last.length));
    const std::size_t endKey = last.keyAt + 1 + tail;
    if (endKey > key.size() || notes.listEnd > rest + std::strlen(rest)) return;
    auto& shapes = InsertShapes();
    if (shapes.size() >= kInsertShapesMax) ForgetShapes();
    InsertShape shape;
    shape.tableName = tableName;
    shape.privateTables = privateTables;
    shape.table = table;
    shape.layoutSerial = TableLayoutSerial();
    shape.syntax = SyntaxVersion();
    shape.names = std::move(names);
    shape.baseColumns = baseColumns;
    shape.endKey = static_cast<std::uint32_t>(endKey);
    shapes[key] = std::move(shape);
}

}  // namespace

Flag16 InsertStatement() {
    // The text after "insert", and its shape when it may be kept.
    const char* rest = gLexer.scan;
    // A statement file's line stays in its buffer until the next line is read.
    const std::uint32_t restLine = gLexer.lineSerial;
    InsertScratchHold hold;
    InsertScratch& scratch = *hold;
    const std::string& key = scratch.key;
    const std::vector<InsertLiteralSpan>& spans = scratch.spans;
    InsertParseNotes notes;
    notes.usable = InsertShapeUsable() && InsertShapeOf(rest, &scratch.key, &scratch.spans) && !spans.empty();
    if (notes.usable) {
        Flag16 result = 0;
        if (InsertByShape(scratch, &result)) return result;
    }
    AdvanceToken();  // "insert"
    if (!ExpectKeyword(kKwInto)) return 0;
    char name[32];
    int privateTables = 0;
    bool plainTable = false;
    TableRec* table = ReadTable(name, &plainTable, &privateTables);
    if (!table) return 0;
    if (table->baseCount > 1) {
        ReportError(kSevError, kMsgJoin, name);
        return 0;
    }
    if (table->readOnlyBits != 0) {
        ReportError(kSevError, kMsgCannotChange, name);
        return 0;
    }
    std::vector<std::string> names;
    if (notes.usable) {
        notes.plain = plainTable;
        names.emplace_back(name);
    }
    std::vector<int> targets;
    targets.reserve(static_cast<std::size_t>(table->columnCount > 0 ? table->columnCount : 1));
    if (TestKeyword(kKwLParen)) {
        AdvanceToken();
        for (;;) {
            char column[32];
            bool plainColumn = false;
            if (!ReadNameOf(column, &plainColumn)) return 0;
            int number = -1;
            if (!TableColumnByName(table, column, &number) || number == kColumnRowId) {
                ReportError(kSevError, kMsgNoSuchColumn, column, table->alias);
                return 0;
            }
            if (notes.usable) {
                notes.plain = notes.plain && plainColumn;
                names.emplace_back(column);
            }
            targets.push_back(number);
            if (TestKeyword(kKwComma)) {
                AdvanceToken();
                continue;
            }
            if (!ExpectKeyword(kKwRParen)) return 0;
            break;
        }
    } else {
        for (int i = 0; i < table->columnCount; ++i) targets.push_back(i);
    }
    if (TestKeyword(kKwSelect)) return InsertSelect(table, targets);
    if (!ExpectKeyword(kKwValues)) return 0;
    const char* valueStart = gLexer.scan;
    if (!ExpectKeyword(kKwLParen)) return 0;
    ColumnAssignment* list = nullptr;
    std::vector<int> baseColumns;
    std::size_t count = 0;
    bool ok = true;
    for (;;) {
        // A lone literal: its token, then "," or ")" right after it; or a
        // sign and a number token, with nothing between them.
        const ValueCell* first = CurrentToken();
        const bool literal = first && (first->type == kValDecimal || first->type == kValStringLit);
        const bool sign =
            first && first->type == kValKeyword && (first->keyword == kKwMinus || first->keyword == kKwPlus);
        const char* literalEnd = gLexer.scan;
        ExprCode code = nullptr;
        if (!CompileExpression(&code, nullptr)) {
            ok = false;
            break;
        }
        if (notes.usable) {
            if (sign && literalEnd && InsertIsDigitStart(literalEnd)) {
                // The number token right after the sign ends where the lexer ends it.
                const char* number = literalEnd;
                literalEnd = InsertNumberEnd(number);
            }
            const char* mark = (literal || sign) && literalEnd ? SkipSpaces(literalEnd) : nullptr;
            const bool one = mark && (*mark == ',' || *mark == ')') && gLexer.scan == mark + 1 &&
                             (TestKeyword(kKwComma) || TestKeyword(kKwRParen));
            notes.valueStarts.push_back(valueStart);
            notes.valueEnds.push_back(one ? literalEnd : nullptr);
        }
        if (count < targets.size()) {
            int column = targets[count];
            int baseColumn = kColumnObject;
            if (column != kColumnObject) {
                QueryColumn* columns = TableColumns(table);
                BaseTableRec* base = nullptr;
                if (!columns || !ExprIsColumnRef(columns[column].expression, &base, &baseColumn) ||
                    base != table->bases[0]) {
                    ReportError(kSevError, kMsgNotBaseTableColumn, columns ? columns[column].name : "");
                    FreeExprCode(&code);
                    ok = false;
                    break;
                }
            }
            if (!BindExpressionNames(1, &table, &code) || !AssignmentListAppend(&list, baseColumn, code)) {
                FreeExprCode(&code);
                ok = false;
                break;
            }
            baseColumns.push_back(baseColumn);
        } else {
            FreeExprCode(&code);
        }
        ++count;
        if (TestKeyword(kKwComma)) {
            valueStart = gLexer.scan;
            AdvanceToken();
            continue;
        }
        if (TestKeyword(kKwRParen) && gLexer.lineSerial == restLine) notes.listEnd = gLexer.scan;
        if (!ExpectKeyword(kKwRParen)) ok = false;
        break;
    }
    if (ok && count != targets.size()) {
        ReportError(kSevError, kMsgValueCount);
        ok = false;
    }
    if (ok && notes.usable)
        InsertShapeKeep(key, spans, notes, name, privateTables, table, std::move(names), baseColumns, rest);
    std::int32_t last = 0;
    if (ok) ok = TableInsertRows(table, list, nullptr, 1, &last) != 0;
    if (ok) TableKeepForInserts(table->bases[0]);
    AssignmentListFree(&list);
    return ok ? 1 : 0;
}

Flag16 UpdateWindowStatement() {
    // On "window", which starts the window clause.
    std::int32_t window = 0;
    int kind = 0;
    if (!ParseWindowClause(&window, &kind, kWinKindNone)) return 0;
    // A special window of a run without windows has nothing to draw.
    if (!window && (RunShowsWindows() || !kind)) {
        ReportError(kSevError, kMsgWindowCannotOpenClose);
        return 0;
    }
    // Windows draw themselves when their layer is idle; there is nothing to hurry here.
    return 1;
}

Flag16 UpdateStatement() {
    AdvanceToken();  // "update"
    if (TestKeyword(kKwWindow)) return UpdateWindowStatement();
    char name[32];
    TableRec* table = ReadTable(name);
    if (!table) return 0;
    if (table->tableClass == kClassSeamless) {
        ReportError(kSevError, kMsgNoMapObjects, name);
        return 0;
    }
    if (table->baseCount < 1 || table->readOnlyBits != 0 || table->readOnlyTable) {
        ReportError(kSevError, kMsgCannotChange, name);
        return 0;
    }
    if (!ExpectKeyword(kKwSet)) return 0;
    ColumnAssignment* list = nullptr;
    bool ok = true;
    for (;;) {
        char column[32];
        if (!ParseNameExpr(column)) {
            ok = false;
            break;
        }
        int number = -1;
        if (!TableColumnByName(table, column, &number) || number == kColumnRowId) {
            ReportError(kSevError, kMsgNoSuchColumn, column, table->alias);
            ok = false;
            break;
        }
        const int baseColumn = BaseColumnOf(table, number);
        if (baseColumn < 0 || !ExpectKeyword(kKwEq)) {
            ok = false;
            break;
        }
        ExprCode code = nullptr;
        if (!CompileExpression(&code, nullptr) || !BindExpressionNames(1, &table, &code) ||
            !AssignmentListAppend(&list, baseColumn, code)) {
            if (code) FreeExprCode(&code);
            ok = false;
            break;
        }
        if (!TestKeyword(kKwComma)) break;
        AdvanceToken();
    }
    // "Where RowID = n" limits the change to one row.
    std::int32_t row = 0;
    if (ok && TestKeyword(kKwWhere)) {
        AdvanceToken();
        char word[32];
        ok = ParseNameExpr(word) != 0;
        if (ok && !StrEqualNoCase(word, "RowID")) {
            ReportError(kSevError, kMsgNoSuchColumn, word, table->alias);
            ok = false;
        }
        if (ok) ok = ExpectKeyword(kKwEq) && ParseIntExpr(&row);
        if (ok && (row < 1 || row > TableRowCount(table))) {
            const std::string number = std::to_string(row);
            ReportError(kSevError, kMsgUpdateRowMissing, name, number.c_str());
            ok = false;
        }
    }
    if (ok) ok = TableUpdateRows(table, nullptr, list, row, 1, 0) != 0;
    AssignmentListFree(&list);
    return ok ? 1 : 0;
}
