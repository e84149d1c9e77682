// The CoordSys clause parser and the Set CoordSys statement.
#include <cstdio>
#include <cstring>
#include <utility>

#include "coordsys/coordsys.h"
#include "coordsys/prjlist.h"
#include "coordsys/sessioncs.h"
#include "coordsys/units.h"
#include "core/errors.h"
#include "geometry/rect.h"
#include "kestrel/clauses.h"
#include "kestrel/expr.h"
#include "kestrel/hooks.h"
#include "kestrel/kwids.h"
#include "kestrel/lexer.h"
#include "kestrel/runstate.h"
#include "res/msgids.h"
#include "tables/idfile.h"
#include "tables/opentables.h"
#include "tables/rowedit.h"
#include "tables/tablerec.h"
#include "winkinds/winkind.h"

namespace {

// Turns a CoordSys clause into a projection type, its parameters and, when asked, a bounds
// rectangle. The first keyword picks the form: Earth and NonEarth spell the system out, Layout
// needs only units, and Window and Table borrow the system of something open. Set CoordSys builds
// a record from the three results, enters it in the coordinate system table and makes its index
// current. The text variant runs the same parser over a string, with the interpreter's state saved
// around it. A form that fails may have written some outputs already, so they count only after a
// result of 1.
constexpr int kProjectionValuesMax = 29;
constexpr int kTwipsUnit = 10;
constexpr double kIntRange = 1000000000.0;

// Makes any two opposite corners into a low and a high one: (10, 5) and (0, 20) become x 0 to 10,
// y 5 to 20.
void Normalise(DRect* r) {
    if (r->x1 > r->x2) std::swap(r->x1, r->x2);
    if (r->y1 > r->y2) std::swap(r->y1, r->y2);
}

Flag16 ParseBoundsPart(DRect* r) {
    // Entered on "Bounds".
    AdvanceToken();
    if (!ParsePointExpr(&r->x1, &r->y1) || !ParsePointExpr(&r->x2, &r->y2)) return 0;
    Normalise(r);
    return 1;
}

Flag16 RequireUnits(std::int16_t* unit) {
    if (!TestKeyword(kKwUnits)) {
        ReportExpected(kKwUnits);
        return 0;
    }
    // Kind 1 asks for a distance unit.
    return ParseUnitsClause(1, unit);
}

// "Affine" "Units" unit "," A "," B "," C "," D "," E "," F
Flag16 ParseAffinePart(ProjParams* params) {
    AdvanceToken();
    std::int16_t unit = 0;
    if (!RequireUnits(&unit)) return 0;
    double c[6];
    for (double& v : c) {
        // The unit comes before the first coefficient, so all six are preceded by a comma.
        if (!ExpectKeyword(kKwComma) || !ParseDoubleExpr(&v)) return 0;
    }
    double inv[6];
    // Inverted before anything is stored, so a transform without an inverse, such as six zeros,
    // leaves the parameters untouched.
    if (!AffineInvert(c, inv)) {
        ReportError(kSevError, kMsgSingularAffine);
        return 0;
    }
    std::memcpy(params->affine, c, sizeof c);
    std::memcpy(params->affineInv, inv, sizeof inv);
    // The bit is added to the flags already there, so the caller must have filled the parameters
    // first.
    params->affineFlags |= 1;
    params->affineUnits = unit;
    return 1;
}

Flag16 ParseEarth(std::int16_t* projType, ProjParams* params, DRect* bounds) {
    AdvanceToken();
    DRect entryBounds{};
    Flag16 entryHasBounds = 0;
    if (!TestKeyword(kKwProjection)) {
        *projType = 1;
        // Earth without Projection is type 1 with the default parameters.
        CSysParamsDefault(params);
    } else {
        AdvanceToken();
        ValueCell cells[kProjectionValuesMax];
        // Zeroed so that the cleanup loop can free all the cells, including those never evaluated.
        std::memset(cells, 0, sizeof cells);
        int count = 0;
        Flag16 ok = 1;
        for (;;) {
            // Tested before evaluating, so the array is never overrun: 29 values pass, and a comma
            // after the 29th is refused.
            if (count == kProjectionValuesMax) {
                // More values than any projection takes.
                ok = 0;
                std::int32_t first = 0;
                ValueToInt(&cells[0], &first);
                char text[16];
                // The message shows the first value without its thousands: 3008 appears as 8.
                std::snprintf(text, sizeof text, "%d", static_cast<int>(first % 1000));
                ReportError(kSevError, kMsgProjTooManyValues, text);
                break;
            }
            // A failure here does not leave the loop; reading goes on while commas follow, and the
            // cells are freed below.
            if (!EvaluateExpressionText(&cells[count], 0)) ok = 0;
            ++count;
            if (!TestKeyword(kKwComma)) break;
            AdvanceToken();
        }
        if (ok) {
            // The values become the numeric columns of one projection-list entry;
            // column 0 (the name) stays empty.
            CSysListRow row;
            CSysListRowClear(&row);
            for (int i = 0; ok && i < count; ++i) {
                const char* text = nullptr;
                // Text values are entered as text; anything else must convert to a number or the
                // clause fails.
                if (ValueIsStringFamily(cells[i].type) && ValueStringPtr(&cells[i], &text)) {
                    CSysListRowSetText(&row, i + 1, text ? text : "");
                } else {
                    double x = 0;
                    ok = ValueToDouble(&cells[i], &x);
                    if (ok) CSysListRowSetNumber(&row, i + 1, x);
                }
            }
            row.count = count + 1;
            int used = 0;
            if (ok) ok = CSysListParseEntry(&row, projType, params, &entryBounds, &entryHasBounds, &used);
            // The entry must use up the row exactly. Six values make a row count of 7: if the
            // parser used only 6 there were too many values, if it wanted 8 there were too few.
            if (ok && used != count + 1) {
                char text[16];
                std::snprintf(text, sizeof text, "%d", static_cast<int>(*projType));
                ReportError(kSevError, used < count + 1 ? kMsgProjTooManyValues : kMsgProjTooFewValues, text);
                ok = 0;
            }
        }
        for (ValueCell& c : cells) FreeValue(&c);
        if (!ok) return 0;
    }
    // Affine is read after the projection has filled the parameters, as it adds to them.
    if (TestKeyword(kKwAffine) && !ParseAffinePart(params)) return 0;
    DRect given{};
    bool haveGiven = false;
    if (TestKeyword(kKwBounds)) {
        if (!ParseBoundsPart(&given)) return 0;
        haveGiven = true;
    }
    // Bounds written in the clause win, then those of the projection entry, then the default for
    // the type. With a null pointer a written Bounds part is still parsed, then dropped.
    if (bounds) {
        if (haveGiven) {
            *bounds = given;
        } else if (entryHasBounds) {
            *bounds = entryBounds;
            // Written bounds were put in order when parsed; those of the entry are put in order
            // here.
            Normalise(bounds);
        } else {
            CSysDefaultBounds(*projType, params, bounds);
        }
    }
    return 1;
}

Flag16 ParseNonEarth(std::int16_t* projType, ProjParams* params, DRect* bounds) {
    AdvanceToken();
    *projType = 0;
    std::int16_t unit = 0;
    if (!RequireUnits(&unit)) return 0;
    // Cleared before the Affine part, which only adds its bit to the flags.
    CSysParamsClear(params);
    CSysParamsSetNonEarth(params, 1, 1, unit, 1);
    if (TestKeyword(kKwAffine) && !ParseAffinePart(params)) return 0;
    if (bounds) {
        // NonEarth has no default bounds, so a caller that wants them makes the Bounds part
        // compulsory. Set CoordSys is such a caller.
        if (!TestKeyword(kKwBounds)) {
            ReportExpected(kKwBounds);
            return 0;
        }
        return ParseBoundsPart(bounds);
    }
    if (TestKeyword(kKwBounds)) {
        // Nobody wants these, but they must be read to move the cursor past the clause.
        DRect dropped{};
        return ParseBoundsPart(&dropped);
    }
    return 1;
}

Flag16 ParseLayout(std::int16_t* projType, ProjParams* params, DRect* bounds) {
    AdvanceToken();
    *projType = 0;
    std::int16_t unit = 0;
    if (!RequireUnits(&unit)) return 0;
    CSysParamsClear(params);
    CSysParamsSetNonEarth(params, 1, 4, unit, 4);
    if (bounds) {
        double v = kIntRange;
        // The bounds are a billion twips each way, expressed in the clause's unit. In inches, at
        // 1440 twips each, that is about 694,444.
        UnitsConvert(&v, unit, kIntRange, kTwipsUnit);
        *bounds = DRect{-v, -v, v, v};
    }
    return 1;
}

Flag16 ParseWindowForm(std::int16_t* projType, ProjParams* params, DRect* bounds) {
    std::int32_t window = 0;
    int kind = 0;
    if (!ParseWindowClause(&window, &kind, kWinKindNone)) return 0;
    // The Window clause was parsed without asking for a kind, so other kinds of window are turned
    // away here.
    if (kind != kWinKindMap && kind != kWinKindLayout) {
        ReportError(kSevError, kMsgWindowNotMapOrLayout);
        return 0;
    }
    PwlWindow* w = nullptr;
    const WinKindOps* ops = WinKindOpsOfId(window, kind, &w);
    CoordSysRec rec;
    DRect windowBounds{};
    // The tests run left to right, so the function is called only when the window kind supplies
    // one.
    if (!ops || !ops->coordSys || !ops->coordSys(w, &rec, &windowBounds)) {
        ReportError(kSevError, kMsgWindowNotMapOrLayout);
        return 0;
    }
    *projType = CSysGetType(&rec);
    CSysGetParams(&rec, params);
    if (bounds) {
        // A projected system takes the default bounds of its type; type 0 has none to derive and
        // uses the window's own.
        if (*projType != 0)
            CSysDefaultBounds(*projType, params, bounds);
        else
            *bounds = windowBounds;
    }
    return 1;
}

Flag16 ParseTableForm(std::int16_t* projType, ProjParams* params, DRect* bounds) {
    if (!TestKeyword(kKwTable)) {
        ReportExpected(kKwTable);
        return 0;
    }
    AdvanceToken();
    char name[32];
    if (!ParseNameExpr(name)) return 0;
    TableRec* table = FindTableByName(name);
    if (!table) {
        ReportError(kSevError, kMsgTableNotOpen, name);
        return 0;
    }
    BaseTableRec* base = TableObjectBase(table);
    // A table without map storage has no coordinate system to borrow.
    if (!base || base->mapPart.storageKind == 0) {
        ReportError(kSevError, kMsgNoMapObjects, name);
        return 0;
    }
    const CoordSysRec& rec = *MapPartCoordSysPtr(&base->mapPart);
    *projType = CSysGetType(&rec);
    CSysGetParams(&rec, params);
    if (bounds) {
        // The whole range of the table's integer coordinates.
        const IntRect all{-1000000000, -1000000000, 1000000000, 1000000000};
        // The bounds follow from the table's own integer scaling, not from a default for the
        // projection type.
        CSysIntRectToCoords(&all, bounds, &rec);
    }
    return 1;
}

}  // namespace

Flag16 ParseCoordSysClause(std::int16_t* projType, ProjParams* params, DRect* bounds) {
    KeywordId id = CurrentKeyword();
    if (id == kKwEarth) return ParseEarth(projType, params, bounds);
    if (id == kKwNonEarth) return ParseNonEarth(projType, params, bounds);
    if (id == kKwLayout) return ParseLayout(projType, params, bounds);
    if (id == kKwWindow) return ParseWindowForm(projType, params, bounds);
    // Table is the fallback, so an unknown first word is reported as a missing Table.
    return ParseTableForm(projType, params, bounds);
}

Flag16 SetCoordSysStmt() {
    // Entered on "coordsys" (the Set dispatcher consumed "set").
    AdvanceToken();
    std::int16_t type = 0;
    ProjParams params;
    std::memset(&params, 0, sizeof params);
    DRect bounds{};
    if (!ParseCoordSysClause(&type, &params, &bounds)) return 0;
    CoordSysRec rec;
    CSysInitWithBounds(&rec, type, &params, &bounds);
    std::uint8_t index = 0;
    // The current system is set by table index, so the record must be entered first. If that
    // fails, the current system stays as it was.
    if (!CoordSysTableIntern(&rec, &index)) return 0;
    return SetCurrentCoordSysIndex(index);
}

Flag16 ParseCoordSysClauseText(const char* text, std::int16_t* type, ProjParams* params, DRect* bounds) {
    InterpreterContext saved;
    // Starting on new text replaces the statement being read, so every path from here must reach
    // the restore below.
    SaveInterpreterContext(&saved);
    LexBeginText(text);
    // Loads the first token, since the clause parsers expect to be entered on it.
    AdvanceToken();
    if (TestKeyword(kKwCoordSys)) AdvanceToken();
    Flag16 ok = ParseCoordSysClause(type, params, bounds);
    // Text after the clause means it was not a clause.
    if (ok && HaveToken()) ok = 0;
    RestoreInterpreterContext(&saved);
    return ok;
}
