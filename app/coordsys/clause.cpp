// CoordSys clause text and the compact numeric form of a coordinate system.
#include <strings.h>

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>

#include "coordsys/coordsys.h"
#include "coordsys/hooks.h"
#include "coordsys/prjlist.h"
#include "coordsys/units.h"
#include "core/apprec.h"
#include "core/basics.h"
#include "core/errors.h"
#include "core/messages.h"
#include "core/strings.h"
#include "geometry/rect.h"
#include "res/msgids.h"

namespace {

constexpr const char* kSrsPrefix = "orvane:coordsys ";

// Fills ^0..^9 of a resource text with the given texts.
std::string FormatRes(MessageId id, std::initializer_list<std::string> args) {
    // A place without a text gives nothing.
    const char* p[10] = {};
    // Texts beyond the tenth are dropped. The array only points into the caller's strings, which
    // live until this call returns, so the message must be filled before then.
    std::size_t i = 0;
    for (const std::string& a : args)
        if (i < 10) p[i++] = a.c_str();
    return MessageFill(LoadResString(id), {p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], p[8], p[9]});
}

// "%.12f" without trailing zeros or a trailing point.
std::string Num12(double v) {
    // The largest double needs 309 digits, a point, 12 decimals and perhaps a sign, which fits in
    // 400.
    char buf[400];
    std::snprintf(buf, sizeof buf, "%.12f", v);
    std::string s = buf;
    // Zeros are cut only behind a point: 1.5 is printed with twelve decimals and comes back as
    // 1.5, and 100 loses its decimals and then the point, but keeps its own zeros.
    if (s.find('.') != std::string::npos) {
        while (!s.empty() && s.back() == '0') s.pop_back();
        if (!s.empty() && s.back() == '.') s.pop_back();
    }
    // A tiny negative value such as -1e-13 rounds to zero but keeps its sign, which is removed
    // here.
    if (s == "-0") s = "0";
    return s;
}

std::string Int(long v) {
    return std::to_string(v);
}

std::string UnitName(int unit) {
    char buf[41];
    UnitShortName(unit, buf, sizeof buf);
    return buf;
}

bool IsLonLatWorld(const DRect& b) {
    return b.x1 == -360.0 && b.y1 == -90.0 && b.x2 == 360.0 && b.y2 == 90.0;
}

}  // namespace

// The parts are appended in a fixed order: projection and datum, units and parameters, affine,
// bounds. Type 0 has no datum and splits into a layout form, which takes neither affine nor
// bounds, and a plain non-earth form.
Flag16 CoordSysToClause(const CoordSysRec* rec, char* text, std::size_t size, Flag16 withBounds) {
    if (text == nullptr || size == 0) return 0;
    std::string out;
    const std::int16_t type = rec->type;
    const bool affine = (rec->params.affineFlags & 1) != 0;
    auto affinePart = [&]() {
        if (!affine) return;
        out += FormatRes(kMsgClauseAffine, {UnitName(CSysGetUnits(rec))});
        for (double c : rec->params.affine) out += ", " + Num12(c);
    };
    auto boundsPart = [&](bool lonLat) {
        if (!withBounds) return;
        DRect b;
        CSysGetBounds(rec, &b, CSysGetUnits(rec));
        // Longitude/latitude bounds that cover the whole world are left out; the comparison is
        // exact, so a slightly different rectangle is written.
        if (lonLat && IsLonLatWorld(b)) return;
        out += FormatRes(kMsgClauseBounds, {Num12(b.x1), Num12(b.y1), Num12(b.x2), Num12(b.y2)});
    };
    if (type != 0) {
        int number;
        if (DatumFindNumber(&rec->params.datum, &number)) {
            out += FormatRes(kMsgClauseEarth, {Int(type), Int(number)});
        } else {
            const DatumRec& d = rec->params.datum;
            // A datum without a number of its own is written as 9999, followed by its ellipsoid,
            // shifts, rotations, scale and prime meridian.
            out += FormatRes(kMsgClauseEarth, {Int(type), Int(9999)});
            out += FormatRes(kMsgClauseCustomDatum,
                             {Int(d.ellipsoid), Num12(d.dX), Num12(d.dY), Num12(d.dZ), Num12(d.rX),
                              Num12(d.rY), Num12(d.rZ), Num12(d.scale), Num12(d.primeMeridian)});
        }
        // Type 1 gets no units or parameters; for the types in this range ProjParamCount says how
        // many of the stored parameters belong to the projection.
        if (type >= 2 && type <= 31) {
            out += FormatRes(kMsgClauseUnits, {UnitName(CSysGetProjUnits(rec))});
            const int n = ProjParamCount(type);
            for (int i = 0; i < n; ++i) out += ", " + Num12(rec->params.params[i]);
        }
        affinePart();
        boundsPart(type == 1);
    } else if (CSysParamsNonEarthOrientation(&rec->params) == 4) {
        out += FormatRes(kMsgClauseLayout, {UnitName(CSysGetProjUnits(rec))});
    } else {
        out += FormatRes(kMsgClauseNonEarth, {UnitName(CSysGetProjUnits(rec))});
        affinePart();
        boundsPart(false);
    }
    StrCopyBounded(text, out.c_str(), size);
    return 1;
}

namespace {

// Fourteen significant digits, not decimals: one third becomes 0.33333333333333.
void Number14Text(double value, char* out, std::size_t size) {
    std::snprintf(out, size, "%.*g", 14, value);
}

}  // namespace

Flag16 CoordSysToParamList(const CoordSysRec* rec, char* text, std::size_t size, Flag16 withBounds) {
    return CSysWriteParamList(rec, text, size, withBounds, Number14Text);
}

// The list holds the type code, then the datum, units and parameters (for type 0 just its units),
// then the affine and bounds when present. The caller's numberText decides how real numbers look;
// codes and units are written as integers. When the buffer runs out the result is 0 and the text
// holds the items that still fitted.
Flag16 CSysWriteParamList(const CoordSysRec* rec, char* text, std::size_t size, Flag16 withBounds,
                          CSysNumberText numberText) {
    if (text == nullptr || size == 0) return 0;
    text[0] = 0;
    const std::int16_t type = rec->type;
    if (!ProjTypeIsValid(type)) return 0;
    const bool affine = (rec->params.affineFlags & 1) != 0;
    DRect b{0, 0, 0, 0};
    bool writeBounds = false;
    if (withBounds) {
        CSysGetBounds(rec, &b, CSysGetUnits(rec));
        // Bounds are written only when they differ from what the type implies: the whole world for
        // type 1, CSysDefaultBounds for the others.
        if (type == 1) {
            writeBounds = !IsLonLatWorld(b);
        } else {
            DRect def;
            CSysDefaultBounds(type, &rec->params, &def);
            writeBounds = !DoublesNearlyEqual(b.x1, def.x1, 10) || !DoublesNearlyEqual(b.y1, def.y1, 10) ||
                          !DoublesNearlyEqual(b.x2, def.x2, 10) || !DoublesNearlyEqual(b.y2, def.y2, 10);
        }
    }
    auto num = [numberText](double v) {
        char buf[400];
        numberText(v, buf, sizeof buf);
        return std::string(buf);
    };
    std::size_t used = 0;
    bool first = true;
    auto put = [&](const std::string& piece) {
        const std::string s = first ? piece : "," + piece;
        // An item goes in whole or not at all, comma included, and the comparison keeps one byte
        // for the terminator: a size of 5 holds at most 4 characters.
        if (used + s.size() >= size) return false;
        std::memcpy(text + used, s.c_str(), s.size() + 1);
        used += s.size();
        first = false;
        return true;
    };
    // The first number also tells which optional parts follow: 1000 is added for an affine and
    // 2000 for bounds, so type 3 with both is written as 3003.
    if (!put(Int(type + (affine ? 1000 : 0) + (writeBounds ? 2000 : 0)))) return 0;
    if (type == 0) {
        if (!put(Int(CSysParamsNonEarthUnits(&rec->params)))) return 0;
    } else {
        int number;
        const DatumRec& d = rec->params.datum;
        if (DatumFindNumber(&d, &number)) {
            if (!put(Int(number))) return 0;
        } else {
            for (const std::string& s : {Int(9999), Int(d.ellipsoid), num(d.dX), num(d.dY), num(d.dZ),
                                         num(d.rX), num(d.rY), num(d.rZ), num(d.scale), num(d.primeMeridian)})
                if (!put(s)) return 0;
        }
        if (type >= 2) {
            if (!put(Int(rec->params.units))) return 0;
            const int n = ProjParamCount(type);
            for (int i = 0; i < n; ++i)
                if (!put(num(rec->params.params[i]))) return 0;
        }
    }
    if (affine) {
        if (!put(Int(rec->params.affineUnits))) return 0;
        for (double c : rec->params.affine)
            if (!put(num(c))) return 0;
    }
    if (writeBounds) {
        for (double v : {b.x1, b.y1, b.x2, b.y2})
            if (!put(num(v))) return 0;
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
// Reading clause text: through the statement language's own clause parser
// (CoordSysHooks)

Flag16 ClauseToCoordSys(CoordSysRec* rec, const char* text, Flag16 withBounds) {
    if (text == nullptr) return 0;
    // The error count is noted first, so that errors queued by this parse can be told from those
    // that were there before.
    const int queued = ErrCount();
    std::int16_t type = 0;
    ProjParams params;
    CSysParamsClear(&params);
    DRect bounds{0, 0, 0, 0};
    Flag16 ok = CoordSysParseClauseText(text, &type, &params, withBounds ? &bounds : nullptr);
    // Parse errors are never shown; the result tells.
    if (ErrCount() > queued) ErrClear();
    // The record is not touched until the text has been parsed, so a bad clause leaves the
    // caller's system as it was. The bounds are set after CSysInit because they go into a record
    // that must already be initialised.
    if (!ok) return 0;
    CSysInit(rec, type, &params);
    if (withBounds) CSysSetBoundsFromRect(rec, &bounds);
    return 1;
}

// ---------------------------------------------------------------------------
// The default coordinate systems kept in the preferences

namespace {

constexpr int kPrefsCoordSysSection = 4;
constexpr int kPrefsClauseSize = 300;

// The record is filled in either case: a missing preference or a clause that does not parse gives
// the default longitude/latitude system, and the 0 returned only tells that the default was used.
Flag16 FromPreferences(CoordSysRec* rec, int offset) {
    char clause[kPrefsClauseSize + 1] = {};
    if (PrefsGet(clause, kPrefsCoordSysSection, offset, kPrefsClauseSize)) {
        // The stored field may fill all 300 bytes without a terminator, so the extra byte of the
        // buffer is set to zero after the read.
        clause[kPrefsClauseSize] = 0;
        if (ClauseToCoordSys(rec, clause, 1)) return 1;
    }
    CSysDefaultLonLat(rec);
    return 0;
}

}  // namespace

Flag16 CSysFromPreferences(CoordSysRec* rec) {
    // The two stored clauses lie one field length apart: 450 + 300 = 750. A longer
    // kPrefsClauseSize would make this read run into the second clause.
    return FromPreferences(rec, 450);
}

// The result is dropped, so a caller cannot tell a stored system from the default one.
void CSysFromPreferences2(CoordSysRec* rec) {
    FromPreferences(rec, 750);
}
