// The .ksx assembler: parses the listing, lays the file out (text head,
// header, tables, names, procedures, trailer) and patches the offsets.
#include "tests/support/ksxasm.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "kestrel/lexer.h"

namespace ksxasm {
namespace {

// One declared variable, parameter or structure member. PutVars writes its numbers; the name goes
// apart, into the name tables of Emit, and for shared variables it serves only for lookup while
// assembling.
struct Var {
    std::string name;
    int type = 0;
    int byRef = 0;
    // -1 stands for a variable without the word "array" and goes into the file as ff ff.
    int array = -1;
    int structIndex = 0;
    int width = 0;
};

// A hole left as zeros in the code, filled by Emit once the labels and header positions are known.
// This is what lets code jump or call forward.
struct Fixup {
    std::size_t at;  // position in the code
    std::string target;
    int kind;  // 0 label (16-bit), 1 procedure absolute (32-bit), 2 procedure from base (32-bit)
};

// Collects one procedure while its lines are parsed. Code, pool and labels use offsets of their
// own, counted from 0, so nothing here depends on where Emit will put the procedure.
struct Proc {
    std::string name;
    int result = 0;
    int module = 0;
    std::vector<Var> locals, shared;
    std::vector<std::uint8_t> code;
    // Strings and numbers the code refers to by a 16-bit offset.
    std::vector<std::uint8_t> pool;
    // Lists strings only; numbers lie in the pool without an entry.
    std::vector<std::pair<int, int>> texts;  // type, pool offset
    std::map<std::string, int> labels;
    std::vector<Fixup> fixups;
    // Position in the file, 0 until Emit reserves the header.
    std::uint32_t headerAt = 0;
};

struct Library {
    std::string path;
    std::vector<std::string> functions;
};

// The whole listing in parsed form. structs and structNames run parallel, and the order of
// globals, structs and procs gives the numbers by which the file refers to them.
struct Program {
    int version = 780;
    std::string charset;
    std::vector<Var> globals;
    std::vector<std::vector<Var>> structs;
    std::vector<std::string> structNames;
    std::vector<Library> libraries;
    std::vector<Proc> procs;
    std::vector<std::string> sources;
};

// Thrown for any error in the listing. Parse puts the line number in front, errors found in Emit
// go without one, and Assemble turns both into its error text.
struct Fail {
    std::string what;
};

// Low byte first, and only the low 16 bits: -1 becomes ff ff. The Put functions append, while the
// Set functions overwrite bytes that must already be there.
void Put16(std::vector<std::uint8_t>& b, int v) {
    b.push_back(static_cast<std::uint8_t>(v & 0xff));
    b.push_back(static_cast<std::uint8_t>((v >> 8) & 0xff));
}
void Put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>((v >> (8 * i)) & 0xff));
}
void Set16(std::vector<std::uint8_t>& b, std::size_t at, int v) {
    b[at] = static_cast<std::uint8_t>(v & 0xff);
    b[at + 1] = static_cast<std::uint8_t>((v >> 8) & 0xff);
}
void Set32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>((v >> (8 * i)) & 0xff);
}
// The length takes one byte, so 255 is the longest name it can describe. An empty name is a single
// zero byte.
void PutName(std::vector<std::uint8_t>& b, const std::string& s) {
    b.push_back(static_cast<std::uint8_t>(s.size()));
    b.insert(b.end(), s.begin(), s.end());
}

// Splits a line into words; quoted texts, {braced} groups and (parenthesised)
// groups stay whole.
std::vector<std::string> Words(const std::string& line) {
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < line.size()) {
        char c = line[i];
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
            continue;
        }
        // A '#' at the start of a word begins a comment, unless a digit follows: "#42" is a
        // keyword given by number, which Tokens reads.
        if (c == '#' && !(i + 1 < line.size() && std::isdigit(static_cast<unsigned char>(line[i + 1]))))
            break;
        std::size_t start = i;
        if (c == '"') {
            // There is no escape for a quote inside a text. The word keeps both quotes, and the
            // callers strip them.
            ++i;
            while (i < line.size() && line[i] != '"') ++i;
            ++i;
        } else if (c == '{' || c == '(') {
            char close = c == '{' ? '}' : ')';
            // Only brackets of the opening kind are counted, and those inside quotes are not, so
            // ({l:a} "x)") comes out as one word.
            int depth = 0;
            bool quoted = false;
            for (; i < line.size(); ++i) {
                if (line[i] == '"') quoted = !quoted;
                if (quoted) continue;
                if (line[i] == c) ++depth;
                if (line[i] == close && --depth == 0) {
                    ++i;
                    break;
                }
            }
        } else {
            while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i]))) {
                // A brace group inside a bare word may hold spaces: g:x[{l:i 1 +}] stays one word.
                // The inner loop stops on the closing brace, and the step after it moves past.
                if (line[i] == '{') {
                    int depth = 0;
                    for (; i < line.size(); ++i) {
                        if (line[i] == '{') ++depth;
                        if (line[i] == '}' && --depth == 0) break;
                    }
                }
                ++i;
            }
        }
        out.push_back(line.substr(start, i - start));
    }
    return out;
}

// A word that starts with a digit is taken as the code itself, so a listing can use types that
// have no name here.
int TypeCode(const std::string& w) {
    static const std::map<std::string, int> kTypes = {
        {"string", 1},  {"decimal", 2}, {"integer", 3}, {"smallint", 4}, {"date", 5},
        {"logical", 6}, {"float", 8},   {"pen", 11},    {"brush", 12},   {"object", 13},
        {"symbol", 14}, {"font", 15},   {"char", 16},   {"alias", 21},   {"struct", 29},
    };
    auto it = kTypes.find(w);
    if (it != kTypes.end()) return it->second;
    if (!w.empty() && std::isdigit(static_cast<unsigned char>(w[0]))) return std::atoi(w.c_str());
    throw Fail{"unknown type " + w};
}

// w[0] is the word that opened the line (global, local, shared or member) and is not looked at. An
// option that lacks its value at the end of the line is reported as an unknown word.
Var ParseVar(const std::vector<std::string>& w, const Program& p) {
    if (w.size() < 3) throw Fail{"variable needs a type and a name"};
    Var v;
    v.type = TypeCode(w[1]);
    v.name = w[2];
    for (std::size_t i = 3; i < w.size(); ++i) {
        if (w[i] == "byref") {
            v.byRef = 1;
        } else if (w[i] == "array" && i + 1 < w.size()) {
            v.array = std::atoi(w[++i].c_str());
        } else if (w[i] == "width" && i + 1 < w.size()) {
            v.width = std::atoi(w[++i].c_str());
        } else if (w[i] == "struct" && i + 1 < w.size()) {
            const std::string& s = w[++i];
            v.structIndex = -1;
            // Finds types declared so far, including the one whose members are being read, since
            // its name is stored before its block. If a name occurs twice the later type wins. A
            // word that matches none is read as an index.
            for (std::size_t k = 0; k < p.structNames.size(); ++k)
                if (p.structNames[k] == s) v.structIndex = static_cast<int>(k);
            if (v.structIndex < 0) v.structIndex = std::atoi(s.c_str());
        } else {
            throw Fail{"unknown variable word " + w[i]};
        }
    }
    return v;
}

// Eight bytes per variable: a plain integer is 03 00 ff ff 00 00 00 00. The count is not written
// here; readers get it from a header or from the count in front of a structure.
void PutVars(std::vector<std::uint8_t>& b, const std::vector<Var>& vars) {
    for (const Var& v : vars) {
        b.push_back(static_cast<std::uint8_t>(v.type));
        b.push_back(static_cast<std::uint8_t>(v.byRef));
        Put16(b, v.array);
        Put16(b, v.structIndex);
        Put16(b, v.width);
    }
}

// Turns the lines of one procedure into code bytes and pool entries. It holds only references, so
// Parse can make a new one for every line while the state stays in the Proc. The Program is needed
// for the globals and the structure names.
class ProcWriter {
  public:
    ProcWriter(Program& p, Proc& proc) : p_(p), f_(proc) {}

    // Returns the offset for the code to refer to. Equal strings are not shared: each use gets its
    // own copy and entry. After one number in the pool, "ab" lands at offset 8 and the pool grows
    // to 11 bytes with the closing zero.
    int Text(const std::string& s, int type) {
        int at = static_cast<int>(f_.pool.size());
        f_.pool.insert(f_.pool.end(), s.begin(), s.end());
        f_.pool.push_back(0);
        f_.texts.push_back({type, at});
        return at;
    }
    // Stores the eight bytes of the double as they lie in memory, at whatever offset comes next,
    // without alignment.
    int Number(double x) {
        int at = static_cast<int>(f_.pool.size());
        std::uint8_t raw[8];
        std::memcpy(raw, &x, 8);
        f_.pool.insert(f_.pool.end(), raw, raw + 8);
        return at;
    }
    void Byte(int b) { f_.code.push_back(static_cast<std::uint8_t>(b)); }
    void Word(int w) { Put16(f_.code, w); }

    // The first byte tells the two forms apart: 128 and up is a whole id, below 128 a high byte
    // follows. 200 is written c8 and 300 (0x12c) as 2c 01, but 400 (0x190) has the low byte 0x90
    // and cannot be coded.
    void Keyword(int id) {
        if (id >= 128 && id < 256) {
            Byte(id);
        } else if ((id & 0xff) < 128) {
            Byte(id & 0xff);
            Byte(id >> 8);
        } else {
            throw Fail{"keyword id cannot be coded: " + std::to_string(id)};
        }
    }

    void Label(const std::string& name) {
        // The position must be noted before the placeholder is appended, or the patch would land
        // behind it.
        f_.fixups.push_back({f_.code.size(), name, 0});
        Word(0);
    }
    // The relative form is filled with the distance from the header of the calling procedure, the
    // other with the position in the file.
    void ProcTarget(const std::string& name, bool relative) {
        f_.fixups.push_back({f_.code.size(), name, relative ? 2 : 1});
        Put32(f_.code, 0);
    }

    // Returns the first variable of that name; slot is left alone when there is none.
    const Var* FindIn(const std::vector<Var>& vars, const std::string& name, int* slot) {
        for (std::size_t i = 0; i < vars.size(); ++i)
            if (vars[i].name == name) {
                *slot = static_cast<int>(i);
                return &vars[i];
            }
        return nullptr;
    }

    // g:name[1][2], l:name, s:name; access: the byte the expression compiler takes.
    void VarRef(std::string text, int access) {
        if (text.size() < 3 || text[1] != ':') throw Fail{"bad variable " + text};
        char scope = text[0];
        std::string rest = text.substr(2);
        std::vector<std::string> subs;
        std::size_t br = rest.find('[');
        std::string name = rest.substr(0, br);
        // A subscript ends at the first ']' after its '[', so an expression used as one cannot
        // hold a subscript of its own.
        while (br != std::string::npos) {
            std::size_t close = rest.find(']', br);
            if (close == std::string::npos) throw Fail{"bad subscript in " + text};
            subs.push_back(rest.substr(br + 1, close - br - 1));
            br = rest.find('[', close);
        }
        int slot = 0;
        // Any scope letter other than g and l is looked up among the shared variables.
        int kind = scope == 'g' ? 243 : scope == 'l' ? 242 : 225;
        const std::vector<Var>& vars = scope == 'g' ? p_.globals : scope == 'l' ? f_.locals : f_.shared;
        if (!FindIn(vars, name, &slot)) {
            // A name not declared yet may be a slot number instead: l:3 is slot 3, with no
            // declaration needed.
            if (!name.empty() && std::isdigit(static_cast<unsigned char>(name[0])))
                slot = std::atoi(name.c_str());
            else
                throw Fail{"unknown variable " + text};
        }
        // With a as the first local, l:a[2] read for its value is f2 21 00 00 01 ec 02 00: kind,
        // access 33, slot, one subscript, then the literal 2.
        Byte(kind);
        Byte(access);
        Word(slot);
        Byte(static_cast<int>(subs.size()));
        for (const std::string& s : subs) {
            // A braced subscript is computed, anything else is a literal index.
            if (!s.empty() && s[0] == '{') {
                Byte(253);
                Expr(s);
            } else {
                Byte(236);
                Word(std::atoi(s.c_str()));
            }
        }
    }

    // Empty pieces are kept, and an empty text gives one empty piece, not none.
    static std::vector<std::string> Split(const std::string& text, char by) {
        std::vector<std::string> out;
        std::size_t start = 0;
        for (;;) {
            std::size_t at = text.find(by, start);
            out.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
            if (at == std::string::npos) return out;
            start = at + 1;
        }
    }
    // The declared type of each argument of a call item, "." between them (0 when not given).
    void ArgTypes(const std::string& list, int count) {
        // An empty list is taken apart here because Split would give it one empty piece, which
        // TypeCode rejects.
        std::vector<std::string> types = list.empty() ? std::vector<std::string>{} : Split(list, '.');
        // For a count of 3, "integer.string" gives 3, 1, 0. Only types at the end can be left out,
        // and surplus ones are ignored.
        for (int i = 0; i < count; ++i) Byte(i < static_cast<int>(types.size()) ? TypeCode(types[i]) : 0);
    }

    // An expression in braces: its items, then 255.
    void Expr(const std::string& braced) {
        if (braced.size() < 2 || braced.front() != '{' || braced.back() != '}')
            throw Fail{"expression must be braced: " + braced};
        // Operators are written where they stand. Nothing is reordered and there is no precedence,
        // so the listing has to give the items in the order the code needs.
        static const std::map<std::string, int> kOps = {
            {"+", 12}, {"-", 13},  {"*", 14},  {"/", 15},  {"neg", 16}, {"or", 17}, {"and", 18}, {"not", 19},
            {"=", 20}, {"<>", 21}, {"<=", 22}, {">=", 23}, {"<", 24},   {">", 25},  {"^", 30},   {"&", 37},
        };
        // Operators are tried first, so a lone & is the operator while &g:x is a reference. "-5"
        // is neither an operator nor a number; a negative value takes a number and neg.
        for (const std::string& item : Words(braced.substr(1, braced.size() - 2))) {
            auto op = kOps.find(item);
            if (op != kOps.end()) {
                Byte(op->second);
            } else if (item[0] == '"') {
                Byte(241);
                Byte(10);
                Word(Text(item.substr(1, item.size() - 2), 10));
            } else if (item[0] == '@') {
                Byte(241);
                Byte(24);
                Word(Text(item.substr(1), 24));
            } else if (std::isdigit(static_cast<unsigned char>(item[0])) || item[0] == '.') {
                Byte(241);
                Byte(2);
                Word(Number(std::atof(item.c_str())));
            } else if (item[0] == '&' && item.size() > 1) {
                // Access 0 is also what assignment targets and plain arguments use; a variable
                // read for its value takes 33.
                VarRef(item.substr(1), 0);
            } else if (item.size() > 2 && item[1] == ':' &&
                       (item[0] == 'g' || item[0] == 'l' || item[0] == 's')) {
                VarRef(item, 33);
            } else if (item.rfind("fn:", 0) == 0) {
                int index = 0, count = 0;
                // fn:12/2 gives f5 0c 00 02. Without "/2" the count stays 0.
                std::sscanf(item.c_str() + 3, "%d/%d", &index, &count);
                Byte(245);
                Word(index);
                Byte(count);
            } else if (item.rfind("pcall:", 0) == 0 || item.rfind("pcallrel:", 0) == 0) {
                // Index 5 is the colon of "pcall:" but the r of "pcallrel:"; the prefixes to cut
                // off are 6 and 9 long.
                bool relative = item[5] == 'r';
                std::vector<std::string> f = Split(item.substr(relative ? 9 : 6), '/');
                if (f.size() < 3) throw Fail{"pcall needs PROC/COUNT/TYPE: " + item};
                int count = std::atoi(f[1].c_str());
                Byte(relative ? 244 : 232);
                ProcTarget(f[0], relative);
                Byte(count);
                Byte(TypeCode(f[2]));
                ArgTypes(f.size() > 3 ? f[3] : "", count);
            } else if (item.rfind("lcall:", 0) == 0) {
                std::vector<std::string> f = Split(item.substr(6), '/');
                if (f.size() < 4) throw Fail{"lcall needs LIB/FUNCTION/COUNT/TYPE: " + item};
                int count = std::atoi(f[2].c_str());
                Byte(229);
                // Library and function are given by number here; names are not looked up.
                Word(std::atoi(f[0].c_str()));
                Word(std::atoi(f[1].c_str()));
                Byte(count);
                Byte(TypeCode(f[3]));
                ArgTypes(f.size() > 4 ? f[4] : "", count);
            } else if (item.rfind("line:", 0) == 0) {
                Byte(250);
                Word(std::atoi(item.c_str() + 5));
            } else if (item[0] == '(') {
                // A sub-select: its statement tokens.
                Byte(252);
                // Starts at word 0 because the parentheses hold nothing but the statement, whereas
                // Statement skips its "stmt". Tokens closes it with 254, and the outer expression
                // then goes on.
                Tokens(Words(item.substr(1, item.size() - 2)), 0);
            } else if (item.rfind("any:", 0) == 0 || item.rfind("all:", 0) == 0) {
                // After a sub-select: its rows are the list of the comparison.
                auto cmp = kOps.find(item.substr(4));
                if (cmp == kOps.end()) throw Fail{"unknown comparison in " + item};
                Byte(item[1] == 'n' ? 27 : 28);
                // This 255 belongs to the item and does not close the expression: any:= is 1b ff
                // 14.
                Byte(255);
                Byte(cmp->second);
            } else {
                throw Fail{"unknown expression item " + item};
            }
        }
        Byte(255);
    }

    void Args(const std::string& paren) {
        if (paren.size() < 2 || paren.front() != '(' || paren.back() != ')')
            throw Fail{"arguments must be in parentheses: " + paren};
        std::vector<std::string> items = Words(paren.substr(1, paren.size() - 2));
        // The count precedes the arguments, so the words are split before any is coded.
        Word(static_cast<int>(items.size()));
        for (const std::string& a : items) {
            // Only the first colon separates the type: integer:l:x is type integer with the value
            // l:x, whose own colon VarRef needs.
            std::size_t colon = a.find(':');
            if (colon == std::string::npos) throw Fail{"argument needs TYPE:VALUE: " + a};
            Byte(TypeCode(a.substr(0, colon)));
            std::string v = a.substr(colon + 1);
            if (!v.empty() && v[0] == '{') {
                Byte(253);
                Expr(v);
            } else {
                VarRef(v, 0);
            }
        }
    }

    void Statement(const std::vector<std::string>& w) {
        Byte(252);
        Tokens(w, 1);
    }

    // Statement tokens from w[from] on, then the end of the statement.
    void Tokens(const std::vector<std::string>& w, std::size_t from) {
        // Shared by whole statements and sub-selects. What a word becomes depends on its first
        // character, and keywords are tried only when none of the literal forms fits.
        for (std::size_t i = from; i < w.size(); ++i) {
            const std::string& t = w[i];
            if (t[0] == '{') {
                Byte(253);
                Expr(t);
            } else if (t[0] == '"') {
                Byte(241);
                Byte(10);
                Word(Text(t.substr(1, t.size() - 2), 10));
            } else if (std::isdigit(static_cast<unsigned char>(t[0]))) {
                Byte(241);
                Byte(2);
                Word(Number(std::atof(t.c_str())));
            } else if (t[0] == '#') {
                // Lets a listing write a keyword by its id.
                Keyword(std::atoi(t.c_str() + 1));
            } else {
                int length = 0;
                int id = KeywordLookup(t.c_str(), &length);
                // The lookup must cover the whole word; one that merely begins with a keyword is
                // still a name.
                if (id <= kWantNumber || length != static_cast<int>(t.size())) {
                    // A name the statement reads as a name (a procedure, a table).
                    Byte(241);
                    Byte(24);
                    Word(Text(t, 24));
                } else {
                    Keyword(id);
                }
            }
        }
        Byte(254);
    }

    // Codes one line of a procedure. Parse skips lines without words, so w[0] exists.
    void Line(const std::vector<std::string>& w) {
        const std::string& op = w[0];
        // n counts the instruction word too: need(3) asks for two operands.
        auto need = [&](std::size_t n) {
            if (w.size() < n) throw Fail{op + ": missing operand"};
        };
        if (op.back() == ':' && w.size() == 1) {
            // A label is the offset of the next byte to be written, counted from the start of this
            // procedure's code. A name used twice keeps the later place.
            f_.labels[op.substr(0, op.size() - 1)] = static_cast<int>(f_.code.size());
        } else if (op == "local") {
            // The order of declaration gives the slot, and VarRef sees only what is already
            // declared, so locals have to precede the code that names them.
            f_.locals.push_back(ParseVar(w, p_));
        } else if (op == "shared") {
            f_.shared.push_back(ParseVar(w, p_));
        } else if (op == "line") {
            need(2);
            Byte(250);
            Word(std::atoi(w[1].c_str()));
        } else if (op == "source") {
            need(2);
            Byte(251);
            Byte(std::atoi(w[1].c_str()));
        } else if (op == "end_program") {
            Byte(227);
        } else if (op == "end_session") {
            Byte(228);
            Word(w.size() > 1 && w[1] == "interactive" ? kKwInteractive : 0);
        } else if (op == "call" || op == "callrel") {
            need(3);
            Byte(op == "call" ? 237 : 238);
            // The target may be a procedure further down; only Emit checks that it exists.
            ProcTarget(w[1], op == "callrel");
            Args(w[2]);
        } else if (op == "calllib") {
            need(4);
            Byte(230);
            Word(std::atoi(w[1].c_str()));
            Word(std::atoi(w[2].c_str()));
            Args(w[3]);
        } else if (op == "assign" || op == "replace") {
            need(3);
            Byte(op == "assign" ? 235 : 249);
            VarRef(w[1], 0);
            Expr(w[2]);
        } else if (op == "result") {
            need(2);
            Byte(231);
            Expr(w[1]);
        } else if (op == "cond") {
            need(2);
            Byte(253);
            Expr(w[1]);
        } else if (op == "jt" || op == "jf" || op == "jmp") {
            need(2);
            // A 16-bit offset into the code of the same procedure follows the opcode.
            Byte(op == "jt" ? 239 : op == "jf" ? 247 : 246);
            Label(w[1]);
        } else if (op == "ret") {
            Byte(248);
        } else if (op == "onerror") {
            need(2);
            // "off" gives ea e2; a label gives ea f6 and then its offset, the same bytes jmp
            // writes.
            Byte(234);
            if (w[1] == "off") {
                Byte(226);
            } else {
                Byte(246);
                Label(w[1]);
            }
        } else if (op == "resume") {
            need(2);
            Byte(233);
            int form = std::atoi(w[1].c_str());
            Byte(form);
            // Form 3 is the one that names a place to go on from; the others end after the form
            // byte.
            if (form == 3) {
                need(3);
                Label(w[2]);
            }
        } else if (op == "stmt") {
            Statement(w);
        } else if (op == "byte") {
            // Raw codes as given, for sequences the other instructions do not write.
            for (std::size_t i = 1; i < w.size(); ++i) Byte(std::atoi(w[i].c_str()));
        } else {
            throw Fail{"unknown instruction " + op};
        }
    }

  private:
    Program& p_;
    Proc& f_;
};

// Reads the listing in one pass, with mode telling which block a line belongs to. Variables and
// structure types must therefore come before their use, while labels and procedures may come later
// because Emit resolves them.
void Parse(const std::string& text, Program* p) {
    std::istringstream in(text);
    std::string line;
    enum { kTop, kStruct, kLibrary, kProc } mode = kTop;
    int lineNo = 0;
    try {
        while (std::getline(in, line)) {
            ++lineNo;
            std::vector<std::string> w = Words(line);
            // Blank lines and lines with only a comment still count in lineNo.
            if (w.empty()) continue;
            if (mode == kStruct) {
                if (w[0] == "end")
                    mode = kTop;
                else if (w[0] == "member")
                    p->structs.back().push_back(ParseVar(w, *p));
                else
                    throw Fail{"struct: unknown " + w[0]};
                continue;
            }
            if (mode == kLibrary) {
                if (w[0] == "end")
                    mode = kTop;
                else if (w[0] == "function" && w.size() > 1)
                    p->libraries.back().functions.push_back(w[1]);
                else
                    throw Fail{"library: unknown " + w[0]};
                continue;
            }
            if (mode == kProc) {
                if (w[0] == "end") {
                    // Every procedure ends in a return, as the compiler writes it.
                    p->procs.back().code.push_back(248);
                    mode = kTop;
                    continue;
                }
                ProcWriter(*p, p->procs.back()).Line(w);
                continue;
            }
            if (w[0] == "version" && w.size() > 1) {
                p->version = std::atoi(w[1].c_str());
            } else if (w[0] == "charset" && w.size() > 1) {
                p->charset = w[1];
            } else if (w[0] == "global") {
                p->globals.push_back(ParseVar(w, *p));
            } else if (w[0] == "struct" && w.size() > 1) {
                p->structNames.push_back(w[1]);
                p->structs.emplace_back();
                mode = kStruct;
            } else if (w[0] == "library" && w.size() > 1) {
                p->libraries.push_back({w[1].substr(1, w[1].size() - 2), {}});
                mode = kLibrary;
            } else if (w[0] == "sources") {
                for (std::size_t i = 1; i < w.size(); ++i)
                    p->sources.push_back(w[i].substr(1, w[i].size() - 2));
            } else if (w[0] == "proc" && w.size() > 1) {
                Proc proc;
                proc.name = w[1];
                // Options come in pairs of word and value; pairs with other words are passed over.
                for (std::size_t i = 2; i + 1 < w.size(); i += 2) {
                    if (w[i] == "result") proc.result = TypeCode(w[i + 1]);
                    if (w[i] == "module") proc.module = std::atoi(w[i + 1].c_str());
                }
                p->procs.push_back(proc);
                mode = kProc;
            } else {
                throw Fail{"unknown line " + w[0]};
            }
        }
    } catch (Fail& f) {
        f.what = "line " + std::to_string(lineNo) + ": " + f.what;
        throw;
    }
}

// Appends the parts in file order and notes where each begins; positions not known yet stay zero
// and are patched later. Procedures change as well: headerAt is set and the holes in their code
// are filled.
std::vector<std::uint8_t> Emit(Program& p, Layout* layout) {
    std::vector<std::uint8_t> b;
    std::string head = "!Kestrel Program\n!Version " + std::to_string(p.version) + "\n";
    if (!p.charset.empty()) head += "!Charset " + p.charset + "\n";
    b.insert(b.end(), head.begin(), head.end());
    // From version 300 on the header begins at 256 whatever the text head holds; before that it
    // follows the text directly. For version 780 the globals begin at 256 + 64 = 320.
    if (p.version > 299) b.resize(256, 0);
    std::uint32_t body = static_cast<std::uint32_t>(b.size());
    b.resize(body + 64, 0);
    // Globals.
    std::uint32_t globalsAt = static_cast<std::uint32_t>(b.size());
    PutVars(b, p.globals);
    // Structure types.
    std::uint32_t structsAt = static_cast<std::uint32_t>(b.size());
    for (const auto& s : p.structs) {
        Put16(b, static_cast<int>(s.size()));
        PutVars(b, s);
    }
    // Libraries.
    std::uint32_t libsAt = static_cast<std::uint32_t>(b.size());
    for (const Library& lib : p.libraries) {
        Put16(b, static_cast<int>(lib.functions.size()));
        PutName(b, lib.path);
        for (const std::string& f : lib.functions) PutName(b, f);
    }
    // Names: global names, then the source names of module 0.
    std::uint32_t globalNamesAt = static_cast<std::uint32_t>(b.size());
    for (const Var& v : p.globals) PutName(b, v.name);
    std::uint32_t sourcesAt = static_cast<std::uint32_t>(b.size());
    // Newer versions have a zero and the number of names in front of the list; older ones have
    // only the names, ended by the empty name below.
    if (p.version >= 300) {
        Put32(b, 0);
        Put32(b, static_cast<std::uint32_t>(p.sources.size()));
    }
    for (const std::string& s : p.sources) PutName(b, s);
    b.push_back(0);
    // The local names of each procedure that has locals, in a chain of
    // tables {procedure number, next, count}, then the members' names of each
    // structure type, in a chain of tables {next, count}.
    std::uint32_t localNamesAt = 0;
    // Where the previous table keeps its "next" field. 0 can mean "no table yet" because the
    // header already fills the start of the buffer.
    std::size_t lastLink = 0;
    for (std::size_t i = 0; i < p.procs.size(); ++i) {
        // Tables are left out for procedures without locals, which is why those present carry the
        // procedure number.
        if (p.procs[i].locals.empty()) continue;
        const std::uint32_t at = static_cast<std::uint32_t>(b.size());
        if (lastLink)
            Set32(b, lastLink, at);
        else
            localNamesAt = at;
        Put32(b, static_cast<std::uint32_t>(i));
        // The link stays 0 unless another table follows, and so ends the chain.
        lastLink = b.size();
        Put32(b, 0);
        Put32(b, static_cast<std::uint32_t>(p.procs[i].locals.size()));
        for (const Var& v : p.procs[i].locals) PutName(b, v.name);
    }
    std::uint32_t memberNamesAt = 0;
    // Starts a second chain; otherwise its first table would be hung on the last table of local
    // names.
    lastLink = 0;
    for (const auto& members : p.structs) {
        const std::uint32_t at = static_cast<std::uint32_t>(b.size());
        if (lastLink)
            Set32(b, lastLink, at);
        else
            memberNamesAt = at;
        // No structure is left out, even one without members, because these tables carry no number
        // and are told apart only by their place in the chain.
        lastLink = b.size();
        Put32(b, 0);
        Put32(b, static_cast<std::uint32_t>(members.size()));
        for (const Var& v : members) PutName(b, v.name);
    }
    // The directory of the name tables, written after them so that their positions are known. A
    // part that is absent is given as 0.
    std::uint32_t namesAt = static_cast<std::uint32_t>(b.size());
    Put32(b, globalNamesAt);
    Put32(b, localNamesAt);
    Put32(b, memberNamesAt);
    Put32(b, p.sources.empty() ? 0 : sourcesAt);
    Put32(b, 0);
    // Procedure table (offsets patched below).
    std::uint32_t procsAt = static_cast<std::uint32_t>(b.size());
    // Remembers where each table entry has its offset; names differ in length, so the places
    // cannot be computed.
    std::vector<std::size_t> procSlots;
    for (const Proc& f : p.procs) {
        procSlots.push_back(b.size());
        Put32(b, 0);
        PutName(b, f.name);
    }
    // Procedures: header, code, pool with its text entries, locals, shared.
    for (std::size_t i = 0; i < p.procs.size(); ++i) {
        Proc& f = p.procs[i];
        f.headerAt = static_cast<std::uint32_t>(b.size());
        Set32(b, procSlots[i], f.headerAt);
        // All headers, 40 bytes each, are reserved before any code is written. Three procedures
        // from 1000 on get 1000, 1040 and 1080, so a call can be patched whichever way it points.
        b.resize(b.size() + 40, 0);
    }
    for (Proc& f : p.procs) {
        std::uint32_t base = f.headerAt;
        std::uint32_t codeAt = static_cast<std::uint32_t>(b.size());
        // Patches the procedure's own code before it is copied into the file; x.at counts from the
        // start of that code.
        for (const Fixup& x : f.fixups) {
            if (x.kind == 0) {
                auto it = f.labels.find(x.target);
                if (it == f.labels.end()) throw Fail{f.name + ": unknown label " + x.target};
                Set16(f.code, x.at, it->second);
            } else {
                const Proc* target = nullptr;
                for (const Proc& t : p.procs)
                    if (t.name == x.target) target = &t;
                if (!target) throw Fail{f.name + ": unknown procedure " + x.target};
                // Unsigned subtraction wraps for a procedure that lies earlier: a target at 1000
                // from a base of 1080 gives ffffffb0, which is -80 in 32 bits.
                Set32(f.code, x.at, x.kind == 1 ? target->headerAt : target->headerAt - base);
            }
        }
        b.insert(b.end(), f.code.begin(), f.code.end());
        std::uint32_t poolAt = static_cast<std::uint32_t>(b.size());
        b.insert(b.end(), f.pool.begin(), f.pool.end());
        // Three bytes each, directly behind the pool with no offset of their own in the header; a
        // reader finds them from the pool's position and size.
        for (const auto& t : f.texts) {
            b.push_back(static_cast<std::uint8_t>(t.first));
            Put16(b, t.second);
        }
        std::uint32_t localsAt = static_cast<std::uint32_t>(b.size());
        PutVars(b, f.locals);
        std::uint32_t sharedAt = static_cast<std::uint32_t>(b.size());
        PutVars(b, f.shared);
        std::size_t h = base;
        // The header holds its own position in the file; the offsets that follow are counted from
        // it.
        Set32(b, h, base);
        Set32(b, h + 4, codeAt - base);
        Set32(b, h + 8, poolAt - base);
        Set32(b, h + 12, localsAt - base);
        Set16(b, h + 16, static_cast<int>(f.pool.size()));
        Set16(b, h + 18, static_cast<int>(f.texts.size()));
        Set16(b, h + 20, static_cast<int>(f.locals.size()));
        b[h + 24] = static_cast<std::uint8_t>(f.result);
        b[h + 25] = 0;
        Set32(b, h + 28, sharedAt - base);
        Set16(b, h + 32, static_cast<int>(f.shared.size()));
        Set16(b, h + 34, f.module);
    }
    // Filled last, when each part has its place. Unlike the offsets in the procedure headers,
    // these count from the start of the file.
    Set32(b, body + 4, globalsAt);
    Set32(b, body + 8, procsAt);
    Set32(b, body + 12, structsAt);
    Set32(b, body + 16, namesAt);
    Set32(b, body + 20, libsAt);
    Set16(b, body + 24, static_cast<int>(p.globals.size()));
    Set16(b, body + 26, static_cast<int>(p.procs.size()));
    Set16(b, body + 30, static_cast<int>(p.libraries.size()));
    Put32(b, 1000000);
    // Optional, and filled only after everything has been resolved, so a failed assembly leaves
    // the caller's layout unchanged.
    if (layout) {
        layout->body = body;
        layout->header = body;
        layout->procHeaders.clear();
        for (const Proc& f : p.procs) layout->procHeaders.push_back(f.headerAt);
    }
    return b;
}

}  // namespace

// out is assigned only once Emit has returned, so it keeps its old content when the listing is
// wrong. error may be null, and it is not cleared on success.
bool Assemble(const std::string& text, std::vector<std::uint8_t>* out, std::string* error, Layout* layout) {
    try {
        Program p;
        Parse(text, &p);
        *out = Emit(p, layout);
        return true;
    } catch (const Fail& f) {
        if (error) *error = f.what;
        return false;
    }
}

bool AssembleFile(const std::string& inPath, const std::string& outPath, std::string* error) {
    std::ifstream in(inPath);
    if (!in) {
        if (error) *error = "cannot read " + inPath;
        return false;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    std::vector<std::uint8_t> bytes;
    if (!Assemble(ss.str(), &bytes, error)) return false;
    // Written beside the target and renamed at the end, so a write that fails does not touch an
    // existing file at outPath.
    std::string temp = outPath + ".tmp";
    {
        // The block ends the stream's life, which closes the file before it is renamed.
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            if (error) *error = "cannot write " + outPath;
            return false;
        }
    }
    if (std::rename(temp.c_str(), outPath.c_str()) != 0) {
        if (error) *error = "cannot write " + outPath;
        return false;
    }
    return true;
}

}  // namespace ksxasm
