// CoordSys clause text and the compact numeric form of a coordinate system.
#include <cctype>
#include <strings.h>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>

#include "coordsys/coordsys.h"
#include "coordsys/prjlist.h"
#include "coordsys/units.h"
#include "core/errors.h"
#include "core/messages.h"
#include "core/strings.h"
#include "geometry/rect.h"

namespace {

constexpr MessageId kFmtEarth = 6270;
constexpr MessageId kFmtBounds = 6271;
constexpr MessageId kFmtNonEarth = 6272;
constexpr MessageId kFmtUnits = 6273;
constexpr MessageId kFmtCustomDatum = 6274;
constexpr MessageId kFmtLayout = 6275;
constexpr MessageId kFmtAffine = 6610;
constexpr MessageId kMsgSingularAffine = 1357;
constexpr MessageId kMsgClauseUnreadable = 9432;
constexpr const char* kSrsPrefix = "orvane:coordsys ";

// Fills ^0..^9 of a resource text with the given texts.
std::string FormatRes(MessageId id, std::initializer_list<std::string> args) {
    const char* f = LoadResString(id);
    std::string out;
    const std::string* a = args.begin();
    const std::size_t n = args.size();
    for (const char* p = f; *p; ++p) {
        if (*p == '^' && p[1] >= '0' && p[1] <= '9') {
            const std::size_t i = static_cast<std::size_t>(p[1] - '0');
            if (i < n) out += a[i];
            ++p;
        } else {
            out += *p;
        }
    }
    return out;
}

// "%.12f" without trailing zeros or a trailing point.
std::string Num12(double v) {
    char buf[400];
    std::snprintf(buf, sizeof buf, "%.12f", v);
    std::string s = buf;
    if (s.find('.') != std::string::npos) {
        while (!s.empty() && s.back() == '0') s.pop_back();
        if (!s.empty() && s.back() == '.') s.pop_back();
    }
    if (s == "-0") s = "0";
    return s;
}

std::string Num14(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*g", 14, v);
    return buf;
}

std::string Int(long v) { return std::to_string(v); }

std::string UnitName(int unit) {
    char buf[41];
    UnitShortName(unit, buf, sizeof buf);
    return buf;
}

bool IsLonLatWorld(const DRect& b) { return b.x1 == -360.0 && b.y1 == -90.0 && b.x2 == 360.0 && b.y2 == 90.0; }

}  // namespace

Flag16 CoordSysToClause(const CoordSysRec* rec, char* text, std::size_t size, Flag16 withBounds) {
    if (text == nullptr || size == 0) return 0;
    std::string out;
    const std::int16_t type = rec->type;
    const bool affine = (rec->params.affineFlags & 1) != 0;
    auto affinePart = [&]() {
        if (!affine) return;
        out += FormatRes(kFmtAffine, {UnitName(CSysGetUnits(rec))});
        for (double c : rec->params.affine) out += ", " + Num12(c);
    };
    auto boundsPart = [&](bool lonLat) {
        if (!withBounds) return;
        DRect b;
        CSysGetBounds(rec, &b, CSysGetUnits(rec));
        if (lonLat && IsLonLatWorld(b)) return;
        out += FormatRes(kFmtBounds, {Num12(b.x1), Num12(b.y1), Num12(b.x2), Num12(b.y2)});
    };
    if (type != 0) {
        int number;
        if (DatumFindNumber(&rec->params.datum, &number)) {
            out += FormatRes(kFmtEarth, {Int(type), Int(number)});
        } else {
            const DatumRec& d = rec->params.datum;
            out += FormatRes(kFmtEarth, {Int(type), Int(9999)});
            out += FormatRes(kFmtCustomDatum, {Int(d.ellipsoid), Num12(d.dX), Num12(d.dY), Num12(d.dZ), Num12(d.rX),
                                               Num12(d.rY), Num12(d.rZ), Num12(d.scale), Num12(d.primeMeridian)});
        }
        if (type >= 2 && type <= 31) {
            out += FormatRes(kFmtUnits, {UnitName(CSysGetProjUnits(rec))});
            const int n = ProjParamCount(type);
            for (int i = 0; i < n; ++i) out += ", " + Num12(rec->params.params[i]);
        }
        affinePart();
        boundsPart(type == 1);
    } else if (CSysParamsNonEarthOrientation(&rec->params) == 4) {
        out += FormatRes(kFmtLayout, {UnitName(CSysGetProjUnits(rec))});
    } else {
        out += FormatRes(kFmtNonEarth, {UnitName(CSysGetProjUnits(rec))});
        affinePart();
        boundsPart(false);
    }
    StrCopyBounded(text, out.c_str(), size);
    return 1;
}

Flag16 CoordSysToParamList(const CoordSysRec* rec, char* text, std::size_t size, Flag16 withBounds) {
    if (text == nullptr || size == 0) return 0;
    text[0] = 0;
    const std::int16_t type = rec->type;
    if (!ProjTypeIsValid(type)) return 0;
    const bool affine = (rec->params.affineFlags & 1) != 0;
    DRect b{0, 0, 0, 0};
    bool writeBounds = false;
    if (withBounds) {
        CSysGetBounds(rec, &b, CSysGetUnits(rec));
        if (type == 1) {
            writeBounds = !IsLonLatWorld(b);
        } else {
            DRect def;
            CSysDefaultBounds(type, &rec->params, &def);
            writeBounds = !DoublesNearlyEqual(b.x1, def.x1, 10) || !DoublesNearlyEqual(b.y1, def.y1, 10) ||
                          !DoublesNearlyEqual(b.x2, def.x2, 10) || !DoublesNearlyEqual(b.y2, def.y2, 10);
        }
    }
    std::size_t used = 0;
    bool first = true;
    auto put = [&](const std::string& piece) {
        const std::string s = first ? piece : "," + piece;
        if (used + s.size() >= size) return false;
        std::memcpy(text + used, s.c_str(), s.size() + 1);
        used += s.size();
        first = false;
        return true;
    };
    if (!put(Int(type + (affine ? 1000 : 0) + (writeBounds ? 2000 : 0)))) return 0;
    if (type == 0) {
        if (!put(Int(CSysParamsNonEarthUnits(&rec->params)))) return 0;
    } else {
        int number;
        const DatumRec& d = rec->params.datum;
        if (DatumFindNumber(&d, &number)) {
            if (!put(Int(number))) return 0;
        } else {
            for (const std::string& s : {Int(9999), Int(d.ellipsoid), Num14(d.dX), Num14(d.dY), Num14(d.dZ),
                                         Num14(d.rX), Num14(d.rY), Num14(d.rZ), Num14(d.scale),
                                         Num14(d.primeMeridian)})
                if (!put(s)) return 0;
        }
        if (type >= 2) {
            if (!put(Int(rec->params.units))) return 0;
            const int n = ProjParamCount(type);
            for (int i = 0; i < n; ++i)
                if (!put(Num14(rec->params.params[i]))) return 0;
        }
    }
    if (affine) {
        if (!put(Int(rec->params.affineUnits))) return 0;
        for (double c : rec->params.affine)
            if (!put(Num14(c))) return 0;
    }
    if (writeBounds) {
        for (double v : {b.x1, b.y1, b.x2, b.y2})
            if (!put(Num14(v))) return 0;
    }
    return 1;
}

Flag16 CoordSysToSrsText(const CoordSysRec* rec, char* text, std::size_t, Flag16 withBounds) {
    char work[300];
    const Flag16 ok = CoordSysToParamList(rec, work, sizeof work, withBounds);
    std::strcpy(text, kSrsPrefix);
    std::strcat(text, work);
    return ok;
}

// ---------------------------------------------------------------------------
// Reading clause text

namespace {

struct Token {
    enum Kind { End, Word, Number, String, Punct } kind = End;
    std::string text;
    double number = 0;
};

class Lexer {
public:
    explicit Lexer(const char* text) : p_(text) {}

    Token Next() {
        while (*p_ && std::isspace(static_cast<unsigned char>(*p_))) ++p_;
        Token t;
        if (!*p_) return t;
        const char c = *p_;
        if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
            const char* b = p_;
            while (std::isalnum(static_cast<unsigned char>(*p_)) || *p_ == '_') ++p_;
            t.kind = Token::Word;
            t.text.assign(b, p_);
            return t;
        }
        if (c == '"') {
            ++p_;
            while (*p_) {
                if (*p_ == '"' && p_[1] == '"') {
                    t.text += '"';
                    p_ += 2;
                } else if (*p_ == '"') {
                    ++p_;
                    t.kind = Token::String;
                    return t;
                } else {
                    t.text += *p_++;
                }
            }
            t.kind = Token::Punct;  // unterminated: nothing the grammar accepts
            t.text = "\"";
            return t;
        }
        if (std::isdigit(static_cast<unsigned char>(c)) || c == '.' ||
            ((c == '-' || c == '+') && (std::isdigit(static_cast<unsigned char>(p_[1])) || p_[1] == '.'))) {
            const char* b = p_;
            if (*p_ == '+') ++b, ++p_;
            else if (*p_ == '-') ++p_;
            while (std::isdigit(static_cast<unsigned char>(*p_)) || *p_ == '.') ++p_;
            if (*p_ == 'e' || *p_ == 'E') {
                const char* e = p_ + 1;
                if (*e == '+' || *e == '-') ++e;
                if (std::isdigit(static_cast<unsigned char>(*e))) {
                    p_ = e;
                    while (std::isdigit(static_cast<unsigned char>(*p_))) ++p_;
                }
            }
            t.text.assign(b, p_);
            auto r = std::from_chars(t.text.data(), t.text.data() + t.text.size(), t.number);
            t.kind = (r.ec == std::errc() && r.ptr == t.text.data() + t.text.size() && std::isfinite(t.number))
                         ? Token::Number
                         : Token::Punct;
            return t;
        }
        t.kind = Token::Punct;
        t.text.assign(1, c);
        ++p_;
        return t;
    }

private:
    const char* p_;
};

bool IsWord(const Token& t, const char* w) { return t.kind == Token::Word && strcasecmp(t.text.c_str(), w) == 0; }
bool IsPunct(const Token& t, char c) { return t.kind == Token::Punct && t.text.size() == 1 && t.text[0] == c; }

struct ClauseParser {
    Lexer lex;
    Token tok;
    explicit ClauseParser(const char* text) : lex(text) { tok = lex.Next(); }
    void Advance() { tok = lex.Next(); }

    bool Fail(const char* what) {
        ReportError(kSevError, kMsgClauseUnreadable, what, tok.kind == Token::End ? "" : tok.text.c_str());
        return false;
    }

    bool Expect(char c) {
        if (!IsPunct(tok, c)) {
            char what[4] = {'"', c, '"', 0};
            return Fail(what);
        }
        Advance();
        return true;
    }

    bool NumberValue(double* v) {
        if (tok.kind != Token::Number) return Fail("a number");
        *v = tok.number;
        Advance();
        return true;
    }

    bool DistanceUnit(std::int16_t* unit) {
        if (!IsWord(tok, "units")) return Fail("Units");
        Advance();
        if (tok.kind != Token::String) return Fail("a unit name");
        CSysListCell cell{kListCellText, 0.0, ""};
        std::snprintf(cell.text, sizeof cell.text, "%s", tok.text.c_str());
        if (!CSysListParseUnits(&cell, unit)) return false;
        Advance();
        return true;
    }

    bool Point(DPoint* p) { return Expect('(') && NumberValue(&p->x) && Expect(',') && NumberValue(&p->y) && Expect(')'); }

    bool Bounds(DRect* b) {
        Advance();  // "Bounds"
        DPoint a, c;
        if (!Point(&a) || !Point(&c)) return false;
        *b = {std::fmin(a.x, c.x), std::fmin(a.y, c.y), std::fmax(a.x, c.x), std::fmax(a.y, c.y)};
        return true;
    }

    bool Affine(ProjParams* p) {
        Advance();  // "Affine"
        std::int16_t unit;
        if (!DistanceUnit(&unit)) return false;
        for (double& c : p->affine)
            if (!Expect(',') || !NumberValue(&c)) return false;
        p->affineUnits = unit;
        p->affineFlags |= 1;
        if (!AffineInvert(p->affine, p->affineInv)) {
            ReportError(kSevError, kMsgSingularAffine);
            return false;
        }
        return true;
    }
};

}  // namespace

Flag16 CSysParseClauseText(const char* text, std::int16_t* type, ProjParams* params, DRect* bounds) {
    if (text == nullptr) return 0;
    ClauseParser ps(text);
    if (IsWord(ps.tok, "coordsys")) ps.Advance();
    std::int16_t t = 0;
    ProjParams p;
    CSysParamsClear(&p);
    DRect b{0, 0, 0, 0};
    bool haveBounds = false;
    if (IsWord(ps.tok, "earth")) {
        ps.Advance();
        t = 1;
        CSysParamsDefault(&p);
        if (IsWord(ps.tok, "projection")) {
            ps.Advance();
            CSysListRow row;
            CSysListRowClear(&row);
            row.count = 1;
            for (int col = 1;; ++col) {
                if (col >= kCSysListColumns) return ps.Fail("at most 29 projection values");
                if (ps.tok.kind == Token::Number)
                    CSysListRowSetNumber(&row, col, ps.tok.number);
                else if (ps.tok.kind == Token::String)
                    CSysListRowSetText(&row, col, ps.tok.text.c_str());
                else
                    return ps.Fail("a projection value");
                ps.Advance();
                if (!IsPunct(ps.tok, ',')) break;
                ps.Advance();
            }
            Flag16 entryBounds = 0;
            int used = 0;
            if (!CSysListParseEntry(&row, &t, &p, &b, &entryBounds, &used)) return 0;
            if (used != row.count) return ps.Fail(used < row.count ? "no more projection values" : "more projection values");
            haveBounds = entryBounds != 0;
        }
        if (IsWord(ps.tok, "affine") && !ps.Affine(&p)) return 0;
        if (IsWord(ps.tok, "bounds")) {
            if (!ps.Bounds(&b)) return 0;
            haveBounds = true;
        }
        if (bounds && !haveBounds) CSysDefaultBounds(t, &p, &b);
    } else if (IsWord(ps.tok, "nonearth")) {
        ps.Advance();
        std::int16_t unit;
        if (!ps.DistanceUnit(&unit)) return 0;
        CSysParamsSetNonEarth(&p, 1, 1, unit, 1);
        if (IsWord(ps.tok, "affine") && !ps.Affine(&p)) return 0;
        if (IsWord(ps.tok, "bounds")) {
            if (!ps.Bounds(&b)) return 0;
            haveBounds = true;
        } else if (bounds) {
            return ps.Fail("Bounds");
        }
    } else if (IsWord(ps.tok, "layout")) {
        ps.Advance();
        std::int16_t unit;
        if (!ps.DistanceUnit(&unit)) return 0;
        CSysParamsSetNonEarth(&p, 1, 4, unit, 4);
        double v;
        UnitsConvert(&v, unit, 1e9, 10);
        b = {-v, -v, v, v};
    } else {
        return ps.Fail("Earth, NonEarth or Layout");
    }
    if (ps.tok.kind != Token::End) return ps.Fail("the end of the clause");
    *type = t;
    *params = p;
    if (bounds) *bounds = b;
    return 1;
}

Flag16 ClauseToCoordSys(CoordSysRec* rec, const char* text, Flag16 withBounds) {
    if (text == nullptr) return 0;
    std::int16_t type;
    ProjParams params;
    DRect bounds;
    const int queued = ErrCount();
    const Flag16 ok = CSysParseClauseText(text, &type, &params, withBounds ? &bounds : nullptr);
    // Parse errors are never shown; the result tells.
    if (ErrCount() > queued) ErrClear();
    if (!ok) return 0;
    CSysInit(rec, type, &params);
    if (withBounds) CSysSetBoundsFromRect(rec, &bounds);
    return 1;
}
