// The scripted server driver, for tests of dialects that no server here runs:
// it answers from a script file named by the connect string (FILE=...) and
// writes every SQL text it is sent into a log. The script, one line each:
//   kind TEXT | version TEXT | quote Q | user NAME | database NAME | source NAME
//   owners 0|1 | qualifiers 0|1 | qualifier-first 0|1 | separator S
//   case N | quoted-case N | mode N | log PATH
//   refuse-connect CODE TEXT           the connect fails
//   password TEXT                      the connect fails unless its PWD item is TEXT
//   table OWNER NAME | owner NAME       what the listings give
//   column TABLE NAME TYPE [SPECIAL]    columns of a table listing
//   key TABLE COLUMN                    key columns of a table
//   on PATTERN                          a rule for SQL texts that match PATTERN
//     columns NAME:TYPE[:WIDTH[:PRECISION[:SCALE]]][:alias=A][:readonly], ...
//     row V1 | V2 | NULL | x'HEX' | sdo(GTYPE, SRID, X, Y; ELEMENTS; ORDINATES)
//     error CODE TEXT                   the text fails
//     fail-after N                      the fetch after N rows fails (a lost connection)
//     once                              the rule answers one text only
// Without a FILE item the script is the file ORV_SRVSCRIPT_FILE names (a
// connect string rebuilt by a login keeps no item of its own).
// A column of type OBJECT takes an Oracle geometry written as sdo(...): the
// element triples and the ordinates are lists separated by commas; a bound
// geometry parameter is logged in the same form, a binary one as x'HEX'.
// PATTERN is a text with * for any run of characters, compared without regard
// to case with the SQL text (runs of white space count as one blank). Texts
// that no rule matches run and give no rows. The driver's name is "SCRIPT",
// or the value of ORV_SRVSCRIPT_NAME.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "platform/srv/srvabi.h"
#include "platform/srv/srvtext.h"

// Stands in for a server behind the Srv* calls: SrvConnect parses a script into a ScriptConn kept
// in driverData, and the other calls answer from it. SrvExecute answers a text at once, while
// SrvPrepare, SrvBindParm and SrvExecutePrep run in that order and answer at the last step. Both
// ways end in Answer, which copies the matching rule's columns and rows into the statement's
// ScriptStmt and allocates the buffers that SrvFetch fills through PutRow. Failures go through the
// connection's error code and texts, with 0 as the usual return. The listing calls walk the
// script's tables, owners, columns and keys with an iterator held by the caller.
#define SRV_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// One result column of a rule. The defaults are what a bare NAME in a columns line gets: a text
// column of width 20 that can be edited.
struct ScriptColumn {
    std::string name;
    std::string alias;
    std::uint8_t code = kSrvTypeChar;
    std::int32_t width = 20;
    std::int32_t precision = 0;
    std::int32_t scale = 0;
    bool editable = true;
};

// A value is kept as its script text and is converted only when PutRow writes it to a buffer, so
// the same text can serve any column type.
struct ScriptValue {
    bool null = false;
    std::string text;
};

// A rule with errorCode 0 succeeds and a negative failAfter never breaks a fetch. The used flag
// lives in the connection's copy of the script, so a new connect makes a once rule available
// again.
struct ScriptRule {
    std::string pattern;
    std::vector<ScriptColumn> columns;
    std::vector<std::vector<ScriptValue>> rows;
    std::int16_t errorCode = 0;
    std::string errorText;
    int failAfter = -1;
    bool once = false;
    bool used = false;
};

// A column for the listing calls, tied to its table by name alone. It has no link to the
// ScriptColumn entries that describe query results.
struct ScriptListColumn {
    std::string table, name;
    std::uint8_t code = kSrvTypeChar;
    std::int16_t special = 0;
};

// Everything read from the script for one connection. SrvConnect allocates it and SrvDisconnect
// deletes it.
struct ScriptConn {
    std::string logPath;
    std::vector<ScriptRule> rules;
    std::vector<std::pair<std::string, std::string>> tables;  // owner, name
    std::vector<std::string> owners;
    std::vector<ScriptListColumn> columns;
    std::vector<std::pair<std::string, std::string>> keys;  // table, column
    std::string password;
    // Kept apart from the text so that a password line with no text still demands a match.
    bool needsPassword = false;
};

// State of one statement, created by EnsureStmt on the first execute or prepare and deleted by
// SrvClose with drop set. Columns and rows are copies, so moving the cursor or running again
// leaves the rule as it was read.
struct ScriptStmt {
    std::string sql;
    const ScriptRule* rule = nullptr;
    std::vector<ScriptColumn> columns;
    std::vector<std::vector<ScriptValue>> rows;
    int position = -1;  // the row the cursor stands on; -1 before the first
    int failAfter = -1;
    // Counts rows delivered since the last Answer, in any direction; it is not the cursor
    // position.
    int fetched = 0;
    bool prepared = false;
    // Parameter values already turned to text, with parameter 1 at index 0. They stay from one run
    // to the next and are cleared by SrvPrepare.
    std::vector<std::string> parameters;
    // The arrays of each OBJECT column's current value.
    std::vector<std::vector<std::int32_t>> sdoElements;
    // The geometry record in a column's buffer holds bare pointers into these arrays, so they must
    // outlive the caller's use of the fetched row.
    std::vector<std::vector<double>> sdoOrdinates;
};

// Position of one listing, owned by the caller's SrvIterState between the begin and end
// operations. In SrvIterateTables the table member holds the owner to filter by, in
// SrvIterateColumns the table name.
struct ScriptIter {
    std::size_t next = 0;
    std::string table;
};

char gScriptName[36] = "SCRIPT";

ScriptConn* ConnOf(SrvConnection* c) {
    return c ? static_cast<ScriptConn*>(c->driverData) : nullptr;
}
ScriptStmt* StmtOf(SrvStatement* s) {
    return s ? static_cast<ScriptStmt*>(s->driverData) : nullptr;
}

// Does nothing without a connection, so callers may pass a null one on. A call with no second text
// replaces the old one with an empty text.
void SetError(SrvConnection* c, std::int16_t code, const std::string& t1, const std::string& t2 = "") {
    if (!c) return;
    c->errorCode = code;
    SrvTextCopy(c->errorText1, t1.c_str(), sizeof c->errorText1);
    SrvTextCopy(c->errorText2, t2.c_str(), sizeof c->errorText2);
}

// A blank is written only when another character follows it, which drops blanks at both ends: "
// select\n  1 " becomes "select 1". Patterns and SQL texts both go through here, so line breaks
// and indentation do not affect a match. Blanks inside quoted literals shrink too.
std::string Collapse(const std::string& s) {
    std::string out;
    bool blank = false;
    for (char ch : s) {
        if (ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r') {
            blank = true;
            continue;
        }
        if (blank && !out.empty()) out.push_back(' ');
        blank = false;
        out.push_back(ch);
    }
    return out;
}

// Matches the whole text, not a part of it. At a star it tries the rest of the pattern at each
// remaining position, including the current one, so "a*b" matches both "ab" and "axxb". Several
// stars cause nested retries, which can be slow on long texts.
bool Glob(const char* p, const char* t) {
    for (; *p; ++p) {
        if (*p == '*') {
            while (p[1] == '*') ++p;
            // A star at the end accepts whatever is left, even nothing.
            if (!p[1]) return true;
            for (const char* s = t; *s; ++s)
                if (Glob(p + 1, s)) return true;
            return false;
        }
        if (!*t ||
            std::tolower(static_cast<unsigned char>(*p)) != std::tolower(static_cast<unsigned char>(*t)))
            return false;
        ++t;
    }
    return *t == '\0';
}

// Opens, appends and closes for each entry, so lines are on disk before the call returns and
// several connections can share a log. It finds the path through driverData, so it writes nothing
// before that is set or after it is cleared. A log that cannot be opened is ignored and does not
// fail the call.
void Log(SrvConnection* c, const std::string& line) {
    ScriptConn* sc = ConnOf(c);
    if (!sc || sc->logPath.empty()) return;
    std::FILE* f = std::fopen(sc->logPath.c_str(), "a");
    if (!f) return;
    std::string text = line;
    // Line breaks become blanks so that each entry stays on one line of the log.
    for (char& ch : text)
        if (ch == '\n' || ch == '\r') ch = ' ';
    std::fprintf(f, "%s\n", text.c_str());
    std::fclose(f);
}

std::uint8_t CodeOfWord(const std::string& w) {
    std::string u = w;
    for (char& ch : u) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    if (u == "CHAR" || u == "TEXT" || u == "VARCHAR") return kSrvTypeChar;
    if (u == "DECIMAL" || u == "NUMERIC") return kSrvTypeDecimal;
    if (u == "INTEGER" || u == "INT") return kSrvTypeInteger;
    if (u == "SMALLINT") return kSrvTypeSmallInt;
    if (u == "DATE") return kSrvTypeDate;
    if (u == "LOGICAL") return kSrvTypeLogical;
    if (u == "FLOAT" || u == "DOUBLE") return kSrvTypeFloat;
    if (u == "BINARY" || u == "BLOB") return kSrvTypeBinary;
    if (u == "CHAR2") return kSrvTypeChar2;
    if (u == "OBJECT") return kSrvTypeServerObject;
    // A word that is no known name is read as a numeric type code, which lets a script use types
    // without a name here. A word that is not a number gives 0.
    int n = std::atoi(w.c_str());
    return static_cast<std::uint8_t>(n);
}

// Returns at least one part, so callers can read index 0 unchecked. Two separators in a row give
// an empty part, so lines split at a blank need exactly one blank between words. Quotes are not
// regarded: a '|' inside a quoted row value still splits it.
std::vector<std::string> Split(const std::string& s, char sep) {
    std::vector<std::string> out;
    std::string cur;
    for (char ch : s) {
        if (ch == sep) {
            out.push_back(SrvTextTrim(cur));
            cur.clear();
        } else {
            cur.push_back(ch);
        }
    }
    out.push_back(SrvTextTrim(cur));
    return out;
}

// Reads the script line by line, writing server properties straight into the connection and the
// rest into sc. Unknown words are skipped, as are rule lines that come before the first "on". On
// failure the connection may already hold some of the script's properties; the caller sets the
// error from why and the code left in errorCode.
bool ReadScript(SrvConnection* c, const std::string& path, ScriptConn* sc, std::string* why) {
    std::ifstream in(path);
    if (!in) {
        *why = "cannot read the script " + path;
        return false;
    }
    std::string line;
    ScriptRule* rule = nullptr;
    while (std::getline(in, line)) {
        std::string t = SrvTextTrim(line);
        if (t.empty() || t[0] == '#') continue;
        std::size_t sp = t.find_first_of(" \t");
        std::string word = t.substr(0, sp);
        std::string rest = sp == std::string::npos ? "" : SrvTextTrim(t.substr(sp + 1));
        if (word == "kind") {
            SrvTextCopy(c->serverKind, rest.c_str(), sizeof c->serverKind);
        } else if (word == "version") {
            SrvTextCopy(c->version, rest.c_str(), sizeof c->version);
        } else if (word == "quote") {
            // The word none gives an empty quote text, for a server without quoted identifiers.
            SrvTextCopy(c->quote, rest == "none" ? "" : rest.c_str(), sizeof c->quote);
        } else if (word == "user") {
            SrvTextCopy(c->userName, rest.c_str(), sizeof c->userName);
        } else if (word == "database") {
            SrvTextCopy(c->database, rest.c_str(), sizeof c->database);
        } else if (word == "source") {
            SrvTextCopy(c->dataSource, rest.c_str(), sizeof c->dataSource);
        } else if (word == "owners") {
            c->ownerUsage = static_cast<std::int16_t>(std::atoi(rest.c_str()));
        } else if (word == "qualifiers") {
            c->qualifierUsage = static_cast<std::int16_t>(std::atoi(rest.c_str()));
        } else if (word == "qualifier-first") {
            c->qualifierLocation = static_cast<std::int16_t>(std::atoi(rest.c_str()));
        } else if (word == "separator") {
            SrvTextCopy(c->qualifierSeparator, rest.c_str(), sizeof c->qualifierSeparator);
        } else if (word == "case") {
            c->identifierCase = static_cast<std::int16_t>(std::atoi(rest.c_str()));
        } else if (word == "quoted-case") {
            c->quotedIdentifierCase = static_cast<std::int16_t>(std::atoi(rest.c_str()));
        } else if (word == "mode") {
            c->driverMode = std::atoi(rest.c_str());
        } else if (word == "log") {
            sc->logPath = rest;
        } else if (word == "password") {
            sc->password = rest;
            sc->needsPassword = true;
        } else if (word == "refuse-connect") {
            std::size_t b = rest.find(' ');
            *why = b == std::string::npos ? "" : rest.substr(b + 1);
            // The code is left in errorCode for SrvConnect to pick up. Reading stops here, so
            // later lines have no effect.
            c->errorCode = static_cast<std::int16_t>(std::atoi(rest.c_str()));
            return false;
        } else if (word == "table") {
            std::vector<std::string> p = Split(rest, ' ');
            // An owner written as "-" is stored empty, for tables that belong to no owner.
            if (p.size() >= 2) sc->tables.emplace_back(p[0] == "-" ? "" : p[0], p[1]);
        } else if (word == "owner") {
            sc->owners.push_back(rest);
        } else if (word == "column") {
            std::vector<std::string> p = Split(rest, ' ');
            if (p.size() >= 3) {
                ScriptListColumn col;
                col.table = p[0];
                col.name = p[1];
                col.code = CodeOfWord(p[2]);
                if (p.size() >= 4) col.special = static_cast<std::int16_t>(std::atoi(p[3].c_str()));
                sc->columns.push_back(col);
            }
        } else if (word == "key") {
            std::vector<std::string> p = Split(rest, ' ');
            if (p.size() >= 2) sc->keys.emplace_back(p[0], p[1]);
        } else if (word == "on") {
            sc->rules.emplace_back();
            // The pointer is taken anew after each insertion, because growing the vector moves the
            // rules. Nothing may add to the rules while an older pointer is in use.
            rule = &sc->rules.back();
            rule->pattern = Collapse(rest);
        } else if (rule && word == "columns") {
            for (const std::string& spec : Split(rest, ',')) {
                std::vector<std::string> f = Split(spec, ':');
                ScriptColumn col;
                col.name = f[0];
                // The alias starts as the name, so "noname" alone leaves a column with an alias
                // and no name.
                col.alias = f[0];
                if (f.size() > 1) col.code = CodeOfWord(f[1]);
                std::size_t at = 2;
                std::int32_t* numbers[] = {&col.width, &col.precision, &col.scale};
                // Takes up to three leading numbers by position and stops advancing at the first
                // item that is not one. "AMT:DECIMAL:12:10:2:readonly" gives width 12, precision
                // 10 and scale 2; "ID:INT:alias=K" leaves all three at their defaults and at on
                // the alias item.
                for (std::int32_t* n : numbers) {
                    if (at < f.size() && !f[at].empty() && std::isdigit(static_cast<unsigned char>(f[at][0])))
                        *n = std::atoi(f[at++].c_str());
                }
                for (; at < f.size(); ++at) {
                    if (f[at].rfind("alias=", 0) == 0) col.alias = f[at].substr(6);
                    if (f[at] == "noalias") col.alias.clear();
                    if (f[at] == "noname") col.name.clear();
                    if (f[at] == "readonly") col.editable = false;
                }
                rule->columns.push_back(col);
            }
        } else if (rule && word == "row") {
            std::vector<ScriptValue> values;
            for (const std::string& v : Split(rest, '|')) {
                ScriptValue sv;
                // Only the bare word is a null. Quoted as 'NULL' it is the four-letter text, and
                // quotes also keep blanks at the ends of a value that Split would trim.
                if (v == "NULL") {
                    sv.null = true;
                } else if (v.size() >= 2 && v.front() == '\'' && v.back() == '\'') {
                    sv.text = v.substr(1, v.size() - 2);
                } else {
                    sv.text = v;
                }
                values.push_back(sv);
            }
            rule->rows.push_back(values);
        } else if (rule && word == "error") {
            // The number ends at the first blank and the rest is the message: "error 1205 lock
            // timeout" gives 1205 and "lock timeout". The code must fit 16 bits, and 0 would mean
            // no error.
            rule->errorCode = static_cast<std::int16_t>(std::atoi(rest.c_str()));
            std::size_t b = rest.find(' ');
            rule->errorText = b == std::string::npos ? "" : rest.substr(b + 1);
        } else if (rule && word == "fail-after") {
            rule->failAfter = std::atoi(rest.c_str());
        } else if (rule && word == "once") {
            rule->once = true;
        }
    }
    return true;
}

// Releases the result buffers and resets the count, so it can be called again without harm. Null
// buffers are allowed, which matters when Answer ran out of memory halfway.
void FreeBound(SrvStatement* s) {
    if (s->columns) {
        for (std::int32_t i = 0; i < s->columnCount; ++i) std::free(s->columns[i].buffer);
        std::free(s->columns);
    }
    s->columns = nullptr;
    s->columnCount = 0;
}

int HexDigit(char ch) {
    if (ch >= '0' && ch <= '9') return ch - '0';
    if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
    return -1;
}

// Answers a text by its rule: the result columns bound to fresh buffers.
std::int16_t Answer(SrvConnection* c, SrvStatement* s) {
    ScriptConn* sc = ConnOf(c);
    ScriptStmt* st = StmtOf(s);
    // The old result goes first, so a text that fails or gives no columns leaves nothing of the
    // previous one. Column pointers the caller kept from an earlier run are invalid from here on.
    FreeBound(s);
    st->columns.clear();
    st->rows.clear();
    st->position = -1;
    st->fetched = 0;
    st->failAfter = -1;
    std::string text = Collapse(st->sql);
    ScriptRule* rule = nullptr;
    // The first matching rule in script order wins, so narrow patterns belong before broad ones. A
    // used once rule is passed over, and the next match answers instead: a once rule with an error
    // followed by a plain rule for the same text fails the first try and lets the second succeed.
    for (ScriptRule& r : sc->rules) {
        if (r.once && r.used) continue;
        if (Glob(r.pattern.c_str(), text.c_str())) {
            rule = &r;
            break;
        }
    }
    // No match counts as success with no columns and no rows.
    if (!rule) return 1;
    // Set before the error check so that a once rule that fails is used up too.
    rule->used = true;
    if (rule->errorCode) {
        SetError(c, rule->errorCode, rule->errorText, "script");
        return 0;
    }
    st->columns = rule->columns;
    st->rows = rule->rows;
    st->failAfter = rule->failAfter;
    if (st->columns.empty()) return 1;
    auto n = static_cast<std::int32_t>(st->columns.size());
    // Zeroed memory leaves each buffer pointer null until it is allocated below, so FreeBound can
    // release a partly filled array.
    s->columns =
        static_cast<SrvBoundColumn*>(std::calloc(static_cast<std::size_t>(n), sizeof(SrvBoundColumn)));
    if (!s->columns) {
        SetError(c, kSrvCodeNoDriverMemory, "");
        return 0;
    }
    s->columnCount = n;
    for (std::int32_t i = 0; i < n; ++i) {
        const ScriptColumn& col = st->columns[static_cast<std::size_t>(i)];
        SrvBoundColumn& b = s->columns[i];
        b.typeCode = col.code;
        // Eight bytes hold the double that PutRow writes for all numeric and logical types;
        // SrvBindParm reads parameters the same way.
        std::int32_t size = 8;
        // Text and date buffers hold at least 32 characters and a terminator: width 10 gives 33
        // bytes, width 100 gives 101. Binary buffers have the exact width, with no terminator.
        if (col.code == kSrvTypeChar || col.code == kSrvTypeChar2 || col.code == kSrvTypeDate)
            size = std::max(col.width, 32) + 1;
        if (col.code == kSrvTypeBinary) size = std::max(col.width, 1);
        if (col.code == kSrvTypeServerObject) size = static_cast<std::int32_t>(sizeof(SrvSdoGeometry));
        b.bufferSize = size;
        b.buffer = std::calloc(1, static_cast<std::size_t>(size));
        if (!b.buffer) {
            SetError(c, kSrvCodeNoDriverMemory, "");
            return 0;
        }
    }
    return 1;
}

// Splits like Split but leaves blanks in place; SdoNumber and ParseSdo trim the parts themselves.
std::vector<std::string> SdoParts(const std::string& text, char sep) {
    std::vector<std::string> out;
    std::string cur;
    for (char ch : text) {
        if (ch == sep) {
            out.push_back(cur);
            cur.clear();
        } else {
            cur.push_back(ch);
        }
    }
    out.push_back(cur);
    return out;
}

// The whole trimmed text must be a number: "12x" and an empty text are refused, which also catches
// a stray comma in a list.
bool SdoNumber(const std::string& text, double* x) {
    std::string t = SrvTextTrim(text);
    char* end = nullptr;
    *x = std::strtod(t.c_str(), &end);
    return !t.empty() && end && *end == 0;
}

// sdo(GTYPE, SRID, X, Y; E1, E2, ...; O1, O2, ...): the record points into
// the two arrays. SRID may be NULL (0 here).
bool ParseSdo(const std::string& text, SrvSdoGeometry* g, std::vector<std::int32_t>* elements,
              std::vector<double>* ordinates) {
    std::string t = SrvTextTrim(text);
    // Five characters is the length of "sdo()", the least that makes the subtraction below valid.
    if (t.size() < 5 || t.compare(0, 4, "sdo(") != 0 || t.back() != ')') return false;
    std::vector<std::string> lists = SdoParts(t.substr(4, t.size() - 5), ';');
    if (lists.size() != 3) return false;
    std::vector<std::string> head = SdoParts(lists[0], ',');
    if (head.size() != 4) return false;
    double v[4] = {0, 0, 0, 0};
    for (int k = 0; k < 4; ++k) {
        // Only the second item may be NULL; it keeps the 0 it was set to.
        if (k == 1 && SrvTextTrim(head[1]) == "NULL") continue;
        if (!SdoNumber(head[static_cast<std::size_t>(k)], &v[k])) return false;
    }
    elements->clear();
    ordinates->clear();
    // An empty list is allowed and gives a null pointer with count 0, as for a plain point.
    // Without this check the empty text would be split into one empty part and refused.
    if (!SrvTextTrim(lists[1]).empty())
        for (const std::string& e : SdoParts(lists[1], ',')) {
            double x = 0;
            // The bound keeps the value within 32 bits, since converting a larger double to an
            // integer is undefined.
            if (!SdoNumber(e, &x) || std::fabs(x) > 2e9) return false;
            elements->push_back(static_cast<std::int32_t>(x));
        }
    if (!SrvTextTrim(lists[2]).empty())
        for (const std::string& o : SdoParts(lists[2], ',')) {
            double x = 0;
            if (!SdoNumber(o, &x)) return false;
            ordinates->push_back(x);
        }
    if (std::fabs(v[0]) > 2e9 || std::fabs(v[1]) > 2e9) return false;
    g->gtype = static_cast<std::int32_t>(v[0]);
    // The thousands digit gives the dimensions: 2003 gives 2 and 3001 gives 3. A type below 1000
    // has no such digit and counts as two-dimensional.
    g->dims = g->gtype >= 1000 ? g->gtype / 1000 : 2;
    g->srid = static_cast<std::int32_t>(v[1]);
    g->pointX = v[2];
    g->pointY = v[3];
    g->elemCount = static_cast<std::int32_t>(elements->size());
    // These pointers are valid only until the two vectors are next changed or destroyed, so the
    // caller must keep them alive along with the record.
    g->elemInfo = elements->empty() ? nullptr : elements->data();
    g->ordCount = static_cast<std::int32_t>(ordinates->size());
    g->ordinates = ordinates->empty() ? nullptr : ordinates->data();
    return true;
}

// Writes the form that ParseSdo reads: type 2001, SRID 0 and point 10.5, 20 without arrays give
// "sdo(2001, 0, 10.5, 20; ; )". Fifteen digits keep whole 32-bit numbers exact and free of
// exponents. A null array pointer is written as an empty list whatever its count says.
std::string SdoText(const SrvSdoGeometry& g) {
    char n[40];
    auto num = [&n](double x) {
        std::snprintf(n, sizeof n, "%.15g", x == 0 ? 0.0 : x);  // no "-0"
        return std::string(n);
    };
    std::string text =
        "sdo(" + num(g.gtype) + ", " + num(g.srid) + ", " + num(g.pointX) + ", " + num(g.pointY) + "; ";
    for (std::int32_t k = 0; g.elemInfo && k < g.elemCount; ++k) text += (k ? ", " : "") + num(g.elemInfo[k]);
    text += "; ";
    for (std::int32_t k = 0; g.ordinates && k < g.ordCount; ++k)
        text += (k ? ", " : "") + num(g.ordinates[k]);
    return text + ")";
}

// Converts one script row into the bound buffers, choosing the form by column type. It relies on
// the sizes Answer gave the buffers, so a new type needs a change in both.
void PutRow(SrvStatement* s, const std::vector<ScriptValue>& row) {
    ScriptStmt* st = StmtOf(s);
    for (std::int32_t i = 0; i < s->columnCount; ++i) {
        SrvBoundColumn& b = s->columns[i];
        ScriptValue v;
        if (static_cast<std::size_t>(i) < row.size())
            v = row[static_cast<std::size_t>(i)];
        else
            v.null = true;
        // Clearing first keeps bytes of the previous row from showing behind a shorter value or a
        // null.
        std::memset(b.buffer, 0, static_cast<std::size_t>(b.bufferSize));
        if (v.null) {
            // Length -1 marks a null, here and for parameters in SrvBindParm; an empty text has
            // length 0.
            b.length = -1;
            continue;
        }
        std::uint8_t code = st->columns[static_cast<std::size_t>(i)].code;
        if (code == kSrvTypeDecimal || code == kSrvTypeInteger || code == kSrvTypeSmallInt ||
            code == kSrvTypeLogical || code == kSrvTypeFloat) {
            // Integers, decimals and logicals are handed over as doubles as well. Text that does
            // not start with a number gives 0.
            double d = std::strtod(v.text.c_str(), nullptr);
            std::memcpy(b.buffer, &d, sizeof d);
            b.length = sizeof d;
        } else if (code == kSrvTypeServerObject) {
            SrvSdoGeometry g{};
            auto k = static_cast<std::size_t>(i);
            // Growing the outer vector moves the inner ones without moving their elements, so
            // geometries already written for earlier columns of this row keep valid pointers.
            if (st->sdoElements.size() <= k) st->sdoElements.resize(k + 1);
            if (st->sdoOrdinates.size() <= k) st->sdoOrdinates.resize(k + 1);
            if (ParseSdo(v.text, &g, &st->sdoElements[k], &st->sdoOrdinates[k])) {
                std::memcpy(b.buffer, &g, sizeof g);
                b.length = static_cast<std::int32_t>(sizeof g);
            } else {
                // A value that is no well-formed geometry gives a zeroed record of length 0, which
                // differs from a null.
                b.length = 0;
            }
        } else if (code == kSrvTypeBinary) {
            // x'HEX' gives bytes; the value's length may exceed the buffer (cut short).
            std::string hex = v.text;
            if (hex.size() >= 2 && (hex[0] == 'x' || hex[0] == 'X')) hex = hex.substr(1);
            if (hex.size() >= 2 && hex.front() == '\'' && hex.back() == '\'')
                hex = hex.substr(1, hex.size() - 2);
            std::int32_t n = 0;
            // Takes the digits in pairs, ignores an odd last one and stops at the first character
            // that is not hex.
            for (std::size_t k = 0; k + 1 < hex.size(); k += 2) {
                int hi = HexDigit(hex[k]), lo = HexDigit(hex[k + 1]);
                if (hi < 0 || lo < 0) break;
                // Bytes past the buffer are counted but not stored: x'0A0B0C' in a column of width
                // 2 stores 0A 0B and reports length 3, from which the caller can tell that the
                // value was cut.
                if (n < b.bufferSize)
                    static_cast<unsigned char*>(b.buffer)[n] = static_cast<unsigned char>(hi * 16 + lo);
                ++n;
            }
            b.length = n;
        } else {
            SrvTextCopy(static_cast<char*>(b.buffer), v.text.c_str(), static_cast<std::size_t>(b.bufferSize));
            // Measured in the buffer, so it is the length of what was stored and not of the
            // script's text.
            b.length = static_cast<std::int32_t>(std::strlen(static_cast<char*>(b.buffer)));
        }
    }
}

// Column numbers start at 1. The pointer goes into the statement's own copy, so it and the name
// texts handed out from it last until the next run or the drop.
ScriptColumn* ColumnOf(SrvConnection* c, SrvStatement* s, std::int32_t column) {
    ScriptStmt* st = StmtOf(s);
    if (!st || column < 1 || column > static_cast<std::int32_t>(st->columns.size())) {
        SetError(c, kSrvCodeBadRequest, "column");
        return nullptr;
    }
    return &st->columns[static_cast<std::size_t>(column - 1)];
}

// Needs both the connected flag and the driver data. On failure it sets the error itself, so
// callers just return.
bool NeedConnected(SrvConnection* c) {
    if (c && c->connected && ConnOf(c)) return true;
    SetError(c, kSrvCodeNotConnected, c ? c->dataSource : "");
    return false;
}

// Creates the driver's part of a statement on first use. Calls that only read a statement use
// StmtOf instead and do not create one.
ScriptStmt* EnsureStmt(SrvConnection* c, SrvStatement* s) {
    if (!NeedConnected(c) || !s) return nullptr;
    ScriptStmt* st = StmtOf(s);
    if (!st) {
        st = new (std::nothrow) ScriptStmt;
        if (!st) {
            SetError(c, kSrvCodeNoDriverMemory, "");
            return nullptr;
        }
        s->driverData = st;
    }
    return st;
}

}  // namespace

SRV_EXPORT std::int16_t SrvInit(SrvDriverRec* driver) {
    if (!driver) return 0;
    const char* name = std::getenv("ORV_SRVSCRIPT_NAME");
    // Changes the name only when the variable has a value; otherwise the built-in one stays.
    if (name && name[0]) SrvTextCopy(gScriptName, name, sizeof gScriptName);
    SrvTextCopy(driver->name, gScriptName, sizeof driver->name);
    return 1;
}

// The driver holds no global resources; connections and statements are released by SrvDisconnect
// and SrvClose.
SRV_EXPORT void SrvUnloadDriver() {}

SRV_EXPORT std::int16_t SrvConnect(SrvConnection* c, const char* connectString) {
    if (!c) return 0;
    c->errorCode = 0;
    SrvConnectItems items(connectString ? connectString : "");
    std::string file = items.Value("FILE");
    // The environment is asked only when the connect string has no FILE value, so an explicit one
    // wins.
    if (file.empty())
        if (const char* named = std::getenv("ORV_SRVSCRIPT_FILE")) file = named;
    auto* sc = new (std::nothrow) ScriptConn;
    if (!sc) {
        SetError(c, kSrvCodeNoDriverMemory, "");
        return 0;
    }
    // Defaults are set before the script is read, so that its lines can override them. This
    // includes the data source and user taken from DSN and UID.
    c->qualifierUsage = 0;
    c->qualifierLocation = 1;
    c->ownerUsage = 0;
    SrvTextCopy(c->qualifierSeparator, ".", sizeof c->qualifierSeparator);
    SrvTextCopy(c->quote, "\"", sizeof c->quote);
    c->identifierCase = 4;
    c->quotedIdentifierCase = 3;
    SrvTextCopy(c->serverKind, "SCRIPT", sizeof c->serverKind);
    SrvTextCopy(c->dataSource, items.Value("DSN").c_str(), sizeof c->dataSource);
    SrvTextCopy(c->userName, items.Value("UID").c_str(), sizeof c->userName);
    std::string why;
    if (file.empty() || !ReadScript(c, file, sc, &why)) {
        // A refuse-connect line has left its own code in errorCode; an unreadable script, or a
        // code of 0, falls back to the general server error. The code must be saved before
        // SetError overwrites it.
        std::int16_t code = c->errorCode ? c->errorCode : static_cast<std::int16_t>(kSrvCodeServerError);
        delete sc;
        SetError(c, code, file.empty() ? "no script named (FILE=)" : why, "SrvConnect");
        return 0;
    }
    // Checked after the whole script is read, so the password line may stand anywhere in it. The
    // comparison regards case.
    if (sc->needsPassword && items.Value("PWD") != sc->password) {
        delete sc;
        SetError(c, kSrvCodeServerError, "the server refused the login", "SrvConnect");
        return 0;
    }
    // The LOG item overrides the script's log line, so it must come after the reading. An empty
    // LOG value turns the log off.
    if (items.Has("LOG")) sc->logPath = items.Value("LOG");
    // Driver data is attached only once the login has succeeded, and before Log, which finds its
    // path through it.
    c->driverData = sc;
    c->connected = 1;
    Log(c, "connect " + items.Value("DSN"));
    return 1;
}

SRV_EXPORT std::int16_t SrvDisconnect(SrvConnection* c) {
    if (!c) return 0;
    c->errorCode = 0;
    // Must come before the delete, since the log path goes with the connection.
    Log(c, "disconnect");
    delete ConnOf(c);
    c->driverData = nullptr;
    c->connected = 0;
    return 1;
}

SRV_EXPORT std::int16_t SrvExecute(SrvConnection* c, SrvStatement* s, const char* sql) {
    if (c) c->errorCode = 0;
    ScriptStmt* st = EnsureStmt(c, s);
    if (!st) return 0;
    st->sql = sql ? sql : "";
    // A direct execute ends any earlier prepare, so SrvExecutePrep is refused until the next
    // SrvPrepare.
    st->prepared = false;
    Log(c, "exec " + st->sql);
    return Answer(c, s);
}

// Stores and logs the text without looking at the rules. An error rule therefore fails at
// SrvExecutePrep, a once rule is not used up here, and the columns of the new text are known only
// after the run.
SRV_EXPORT std::int16_t SrvPrepare(SrvConnection* c, SrvStatement* s, const char* sql) {
    if (c) c->errorCode = 0;
    ScriptStmt* st = EnsureStmt(c, s);
    if (!st) return 0;
    st->sql = sql ? sql : "";
    st->prepared = true;
    st->parameters.clear();
    Log(c, "prepare " + st->sql);
    return 1;
}

// Turns the value into text at once, so the caller may reuse its buffer afterwards; a new value
// needs another bind. The statement must have been prepared or executed before, as this call does
// not create its state.
SRV_EXPORT std::int16_t SrvBindParm(SrvConnection* c, SrvStatement* s, SrvBoundColumn* p,
                                    std::int16_t number) {
    if (c) c->errorCode = 0;
    ScriptStmt* st = StmtOf(s);
    if (!st || !p || number < 1) {
        SetError(c, kSrvCodeBadRequest, "parameter");
        return 0;
    }
    // Parameters may be bound in any order. One that is skipped stays an empty text in the log
    // line and in the filled SQL.
    if (st->parameters.size() < static_cast<std::size_t>(number)) st->parameters.resize(number);
    char text[64];
    std::string value;
    if (p->length == -1) {
        value = "NULL";
    } else if (p->typeCode == kSrvTypeServerObject && p->buffer &&
               p->bufferSize >= static_cast<std::int32_t>(sizeof(SrvSdoGeometry))) {
        SrvSdoGeometry g{};
        std::memcpy(&g, p->buffer, sizeof g);
        value = SdoText(g);
    } else if (p->typeCode == kSrvTypeBinary && p->buffer && p->length >= 0) {
        // The bytes in the form a row of the script gives them.
        value = "x'";
        const auto* bytes = static_cast<const unsigned char*>(p->buffer);
        // Stops at the buffer's end when the stated length is larger.
        for (std::int32_t i = 0; i < p->length && i < p->bufferSize; ++i) {
            std::snprintf(text, sizeof text, "%02X", bytes[i]);
            value += text;
        }
        value += "'";
    } else if (p->typeCode == kSrvTypeBinary || p->typeCode == kSrvTypeServerObject) {
        std::snprintf(text, sizeof text, "binary %d bytes", static_cast<int>(p->bufferSize));
        value = text;
    } else if (p->typeCode == kSrvTypeChar || p->typeCode == kSrvTypeChar2 || p->typeCode == kSrvTypeDate) {
        // Text is read up to its terminator, so the buffer must have one; the length is used only
        // to detect a null.
        value = "'" + std::string(p->buffer ? static_cast<const char*>(p->buffer) : "") + "'";
    } else {
        double d = 0;
        if (p->buffer) std::memcpy(&d, p->buffer, sizeof d);
        std::snprintf(text, sizeof text, "%.15g", d);
        value = text;
    }
    st->parameters[static_cast<std::size_t>(number - 1)] = value;
    return 1;
}

SRV_EXPORT std::int16_t SrvExecutePrep(SrvConnection* c, SrvStatement* s) {
    if (c) c->errorCode = 0;
    ScriptStmt* st = StmtOf(s);
    if (!NeedConnected(c) || !st || !st->prepared) {
        // NeedConnected may have set a more exact error already; this adds one only when the
        // statement itself is at fault.
        if (c && c->errorCode == 0) SetError(c, kSrvCodeBadRequest, "statement");
        return 0;
    }
    std::string line = "run";
    for (std::size_t i = 0; i < st->parameters.size(); ++i)
        line += " ?" + std::to_string(i + 1) + "=" + st->parameters[i];
    Log(c, line);
    // A rule may answer the text with its parameters written in ("... = 7").
    std::string filled;
    std::size_t k = 0;
    // Puts the bound values in place of the question marks from left to right: "where id = ?" with
    // 7 bound becomes "where id = 7". Marks without a bound value stay as they are. Inserted
    // values are not scanned again, so a '?' inside one is left alone, but one inside a literal of
    // the SQL text takes a parameter.
    for (char ch : st->sql) {
        if (ch == '?' && k < st->parameters.size())
            filled += st->parameters[k++];
        else
            filled.push_back(ch);
    }
    // Answer reads the text from the statement, so the filled one is swapped in for the call. The
    // original must come back, or the next run would find no marks to fill with new values.
    std::string kept = st->sql;
    st->sql = filled;
    std::int16_t r = Answer(c, s);
    st->sql = kept;
    return r;
}

// Only checks that the column belongs to this statement's array. The buffers were already
// allocated by Answer, so there is nothing to bind.
SRV_EXPORT std::int16_t SrvBindColumn(SrvConnection* c, SrvStatement* s, SrvBoundColumn* column) {
    if (c) c->errorCode = 0;
    if (!s || !column || column < s->columns || column >= s->columns + s->columnCount) {
        SetError(c, kSrvCodeBadRequest, "column");
        return 0;
    }
    return 1;
}

// Fills all columns of the row whatever column is passed. The position can move both ways, and
// running off either end is reported as kSrvCodeNoMoreRows.
SRV_EXPORT std::int16_t SrvFetch(SrvConnection* c, SrvStatement* s, SrvBoundColumn*, std::int32_t direction) {
    if (c) c->errorCode = 0;
    ScriptStmt* st = StmtOf(s);
    if (!NeedConnected(c) || !st) return 0;
    // Checked before the direction is looked at: with fail-after 2 two fetches succeed and the
    // third fails, even if rows are left. With 0 the first fetch fails.
    if (st->failAfter >= 0 && st->fetched >= st->failAfter) {
        SetError(c, kSrvCodeServerError, "server closed the connection unexpectedly", "SrvFetch");
        return 0;
    }
    int rows = static_cast<int>(st->rows.size());
    int at = st->position;
    if (direction == kSrvFetchNext)
        ++at;
    else if (direction == kSrvFetchPrev)
        --at;
    else if (direction == kSrvFetchFirst)
        at = 0;
    else if (direction == kSrvFetchLast)
        at = rows - 1;
    else
        at = direction - 1;
    if (at < 0 || at >= rows) {
        // The cursor is parked just outside the rows, not further: after running past three rows
        // it stands at 3, and a step back gives the last row again.
        st->position = at < 0 ? -1 : rows;
        c->errorCode = kSrvCodeNoMoreRows;
        return 0;
    }
    st->position = at;
    ++st->fetched;
    PutRow(s, st->rows[static_cast<std::size_t>(at)]);
    return 1;
}

// Without drop the statement keeps its text, rows and buffers, and the cursor goes back before the
// first row. With drop the driver's part is deleted, and a later execute or prepare creates a new
// one.
SRV_EXPORT std::int16_t SrvClose(SrvConnection* c, SrvStatement* s, std::int16_t drop) {
    if (c) c->errorCode = 0;
    if (!s) return 0;
    if (!drop) {
        if (ScriptStmt* st = StmtOf(s)) st->position = -1;
        return 1;
    }
    FreeBound(s);
    delete StmtOf(s);
    s->driverData = nullptr;
    return 1;
}

// Gives 0 for a text without result columns and -1 without a statement.
SRV_EXPORT std::int32_t SrvNumColumns(SrvConnection* c, SrvStatement* s) {
    if (c) c->errorCode = 0;
    return s ? s->columnCount : -1;
}

// The text belongs to the statement and must be copied if it is needed after the next run or the
// drop. A bad column number gives an empty text and sets the error.
SRV_EXPORT const char* SrvColumnName(SrvConnection* c, SrvStatement* s, std::int32_t column) {
    if (c) c->errorCode = 0;
    ScriptColumn* col = ColumnOf(c, s, column);
    return col ? col->name.c_str() : "";
}

SRV_EXPORT const char* SrvColumnAlias(SrvConnection* c, SrvStatement* s, std::int32_t column) {
    if (c) c->errorCode = 0;
    ScriptColumn* col = ColumnOf(c, s, column);
    return col ? col->alias.c_str() : "";
}

SRV_EXPORT std::int16_t SrvColumnEditable(SrvConnection* c, SrvStatement* s, std::int32_t column) {
    if (c) c->errorCode = 0;
    ScriptColumn* col = ColumnOf(c, s, column);
    // A bad column number also gives 0; only the error code tells it from a read-only column.
    return col && col->editable ? 1 : 0;
}

SRV_EXPORT std::uint8_t SrvColumnType(SrvConnection* c, SrvStatement* s, std::int32_t column) {
    if (c) c->errorCode = 0;
    ScriptColumn* col = ColumnOf(c, s, column);
    return col ? col->code : 0;
}

SRV_EXPORT std::int32_t SrvColumnWidth(SrvConnection* c, SrvStatement* s, std::int32_t column) {
    if (c) c->errorCode = 0;
    ScriptColumn* col = ColumnOf(c, s, column);
    return col ? col->width : -1;
}

SRV_EXPORT std::int32_t SrvColumnPrecision(SrvConnection* c, SrvStatement* s, std::int32_t column) {
    if (c) c->errorCode = 0;
    ScriptColumn* col = ColumnOf(c, s, column);
    return col ? col->precision : 0;
}

SRV_EXPORT std::int32_t SrvColumnScale(SrvConnection* c, SrvStatement* s, std::int32_t column) {
    if (c) c->errorCode = 0;
    ScriptColumn* col = ColumnOf(c, s, column);
    return col ? col->scale : 0;
}

// Transactions are only logged, here and in commit and rollback; they do not change what the rules
// answer or bring back a used once rule.
SRV_EXPORT std::int16_t SrvBeginTransaction(SrvConnection* c) {
    if (!NeedConnected(c)) return 0;
    c->errorCode = 0;
    Log(c, "begin");
    return 1;
}

SRV_EXPORT std::int16_t SrvCommit(SrvConnection* c) {
    if (!NeedConnected(c)) return 0;
    c->errorCode = 0;
    Log(c, "commit");
    return 1;
}

SRV_EXPORT std::int16_t SrvRollback(SrvConnection* c) {
    if (!NeedConnected(c)) return 0;
    c->errorCode = 0;
    Log(c, "rollback");
    return 1;
}

// Gives a hint in place of a list of sources, since the script is named by the connect string or
// the environment.
SRV_EXPORT std::int16_t SrvSources(char* buffer, std::int32_t size) {
    if (!buffer || size <= 0) return 0;
    SrvTextCopy(buffer, "the scripted driver names its script with FILE=", static_cast<std::size_t>(size));
    return 1;
}

// One call serves three steps: begin creates the iterator, end deletes it, and any other op gives
// the next owner or 0 when none is left. End the listing before disconnecting, because the
// connection is checked before the iterator is freed.
SRV_EXPORT std::int16_t SrvIterateOwners(SrvConnection* c, std::int16_t op, SrvIterState* state,
                                         char* owner) {
    if (c) c->errorCode = 0;
    ScriptConn* sc = ConnOf(c);
    if (!sc || !state) return 0;
    if (op == kSrvIterBegin) {
        // Begin also drops an iterator left from an earlier listing, so the caller must set the
        // state's driver pointer to null before its first use.
        delete static_cast<ScriptIter*>(state->driver);
        state->driver = new (std::nothrow) ScriptIter;
        return state->driver ? 1 : 0;
    }
    auto* it = static_cast<ScriptIter*>(state->driver);
    if (op == kSrvIterEnd) {
        delete it;
        state->driver = nullptr;
        return 1;
    }
    if (!it || it->next >= sc->owners.size()) return 0;
    // The caller's buffer must hold 129 bytes.
    SrvTextCopy(owner, sc->owners[it->next++].c_str(), 129);
    return 1;
}

SRV_EXPORT std::int16_t SrvIterateTables(SrvConnection* c, std::int16_t op, SrvTableName* search,
                                         SrvIterState* state, SrvTableRecord* record) {
    if (c) c->errorCode = 0;
    ScriptConn* sc = ConnOf(c);
    if (!sc || !state) return 0;
    if (op == kSrvIterBegin) {
        delete static_cast<ScriptIter*>(state->driver);
        auto* it = new (std::nothrow) ScriptIter;
        // The owner is copied into the iterator, so the search name is not needed after the begin
        // step.
        if (it && search) it->table = search->owner;
        state->driver = it;
        if (it) Log(c, std::string("tables ") + (search ? search->owner : ""));
        return it ? 1 : 0;
    }
    auto* it = static_cast<ScriptIter*>(state->driver);
    if (op == kSrvIterEnd) {
        delete it;
        state->driver = nullptr;
        return 1;
    }
    while (it && it->next < sc->tables.size()) {
        const auto& t = sc->tables[it->next++];
        // An empty owner filter lists all tables. With a filter, tables stored without an owner
        // are left out.
        if (!it->table.empty() && !SrvTextEqualNoCase(t.first.c_str(), it->table.c_str())) continue;
        std::memset(record, 0, sizeof *record);
        SrvTextCopy(record->owner, t.first.c_str(), sizeof record->owner);
        SrvTextCopy(record->table, t.second.c_str(), sizeof record->table);
        return 1;
    }
    return 0;
}

SRV_EXPORT std::int16_t SrvIterateColumns(SrvConnection* c, std::int16_t op, SrvTableName* name,
                                          SrvIterState* state, SrvColumnRecord* record) {
    if (c) c->errorCode = 0;
    ScriptConn* sc = ConnOf(c);
    if (!sc || !state) return 0;
    if (op == kSrvIterBegin) {
        delete static_cast<ScriptIter*>(state->driver);
        auto* it = new (std::nothrow) ScriptIter;
        // Only the table name is kept, so tables of the same name under different owners share
        // their columns.
        if (it && name) it->table = name->table;
        state->driver = it;
        if (it && name) Log(c, std::string("columns ") + name->text);
        return it ? 1 : 0;
    }
    auto* it = static_cast<ScriptIter*>(state->driver);
    if (op == kSrvIterEnd) {
        delete it;
        state->driver = nullptr;
        return 1;
    }
    while (it && it->next < sc->columns.size()) {
        const ScriptListColumn& col = sc->columns[it->next++];
        if (!SrvTextEqualNoCase(col.table.c_str(), it->table.c_str())) continue;
        std::memset(record, 0, sizeof *record);
        SrvTextCopy(record->name, col.name.c_str(), sizeof record->name);
        record->typeCode = col.code;
        record->specialKind = col.special;
        return 1;
    }
    return 0;
}

// Key columns are found by table name alone, in script order. A table without keys is a success
// with count 0.
SRV_EXPORT std::int16_t SrvTableInfo(SrvConnection* c, SrvTableName*, const char*, const char* table,
                                     char* keyBuffer, SrvKeyInfo* keys) {
    if (c) c->errorCode = 0;
    ScriptConn* sc = ConnOf(c);
    if (!sc || !keyBuffer || !keys) return 0;
    // The caller must supply the full block of kSrvKeyEntries entries. Each name starts at a
    // multiple of kSrvKeyEntrySize, and unused entries stay zero.
    std::memset(keyBuffer, 0, kSrvKeyEntries * kSrvKeyEntrySize);
    int n = 0;
    for (const auto& k : sc->keys) {
        // Keys beyond the buffer's entries are left out without an error.
        if (n >= kSrvKeyEntries) break;
        if (!SrvTextEqualNoCase(k.first.c_str(), table ? table : "")) continue;
        SrvTextCopy(keyBuffer + n * kSrvKeyEntrySize, k.second.c_str(), 129);
        ++n;
    }
    keys->count = static_cast<std::int16_t>(n);
    return 1;
}

// Not supported by this driver, like the connect options and the qualifier listing below: each
// fails with kSrvCodeBadRequest and its own name as the error text.
SRV_EXPORT std::int16_t SrvColumnValue(SrvConnection* c, SrvStatement*, std::int32_t) {
    SetError(c, kSrvCodeBadRequest, "SrvColumnValue");
    return 0;
}
SRV_EXPORT std::int16_t SrvGetConnectOption(SrvConnection* c, std::int32_t, void*) {
    SetError(c, kSrvCodeBadRequest, "SrvGetConnectOption");
    return 0;
}
SRV_EXPORT std::int16_t SrvSetConnectOption(SrvConnection* c, std::int32_t, void*) {
    SetError(c, kSrvCodeBadRequest, "SrvSetConnectOption");
    return 0;
}
// Reads the code without clearing it, so it can be asked again until the next call resets it.
SRV_EXPORT std::int16_t SrvDBError(SrvConnection* c) {
    return c ? c->errorCode : 0;
}
SRV_EXPORT std::int16_t SrvIterateQualifiers(SrvConnection* c, std::int16_t, void*, char*) {
    SetError(c, kSrvCodeBadRequest, "SrvIterateQualifiers");
    return 0;
}
