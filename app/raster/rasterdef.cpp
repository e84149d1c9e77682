// Raster tables in statement text: the Type "RASTER" clause of a table
// definition (control points, coordinate system, display settings), read
// and written, and Register Table for the raster kinds.
#include "raster/rasterdef.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "coordsys/prjlist.h"
#include "coordsys/units.h"
#include "core/errors.h"
#include "core/file.h"
#include "core/memory.h"
#include "core/path.h"
#include "core/strings.h"
#include "kestrel/clauses.h"
#include "kestrel/kwids.h"
#include "kestrel/lexer.h"
#include "raster/rastertable.h"
#include "res/msgids.h"
#include "tables/tabfile.h"
#include "tables/tabledef.h"
#include "tables/tablerec.h"
#include "tables/tabread.h"

namespace {

// Shortest text that reads back as the same double.
std::string DefNumber(double v) {
    char text[40];
    // Plain digits for what a map holds; exponents only for the extremes.
    const double size = std::fabs(v);
    // The range keeps fixed notation inside the 40 characters: near 1e-6 a double needs about 25
    // with its sign, while 1e300 would need 301 digits. NaN fails both comparisons and takes the
    // general form.
    const bool plain = size == 0 || (size >= 1e-6 && size < 1e15);
    auto r = plain ? std::to_chars(text, text + sizeof text, v, std::chars_format::fixed)
                   : std::to_chars(text, text + sizeof text, v);
    return std::string(text, r.ptr);
}

// "(x, y) (column, row)" separated by ",".
Flag16 ParsePointList(std::vector<RasterControlPoint>* points) {
    // An absent list is accepted as empty, and a comma with no parenthesis after it ends the list
    // without an error. Only a pair that fails to parse gives 0, and the points read before it
    // stay in the vector.
    while (TestKeyword(kKwLParen)) {
        RasterControlPoint p{};
        if (!ParsePointExpr(&p.worldX, &p.worldY) || !ParseIntPair(&p.imageX, &p.imageY)) return 0;
        points->push_back(p);
        if (!TestKeyword(kKwComma)) break;
        AdvanceToken();
    }
    return 1;
}

// A display setting of the definition (the codes of "RasterStyle").
void ApplyRasterStyle(RasterPartRec* part, std::int32_t code, std::int32_t value) {
    RasterDisplayRec& d = part->display;
    switch (code) {
        case 1:
            // A value out of range is ignored, not clamped: 101 leaves the brightness the record
            // already had.
            if (value >= 0 && value <= 100) d.brightness = value;
            break;
        case 2:
            if (value >= 0 && value <= 100) d.contrast = value;
            break;
        case 3:
            d.greyScale = value != 0;
            break;
        case 4:
            d.transparent = 1;
            break;
        case 5:
            d.pixelPending = 1;
            d.pendingPixel = value;
            break;
        case 6:
            // This code changes the kind of the record and not a display setting.
            // RasterPartFromClause makes every clause other than a web map an image first, so a
            // grid becomes one only here.
            part->kind = kRasterKindGrid;
            break;
        case 7:
            d.colourKnown = 1;
            // Only the low 24 bits are kept, so -1 becomes 0xFFFFFF.
            d.transparentColour = static_cast<std::uint32_t>(value) & 0xFFFFFF;
            break;
        case 8:
            if (value >= 0 && value <= 255) d.alpha = value;
            break;
        default:
            break;
    }
}

}  // namespace

Flag16 RasterParseCoordSys(CoordSysRec* out) {
    AdvanceToken();  // "coordsys"
    std::int16_t type = 0;
    ProjParams params;
    CSysParamsClear(&params);
    DRect bounds{0, 0, 0, 0};
    if (!ParseCoordSysClause(&type, &params, &bounds)) return 0;
    // Four zeros stand for a clause without bounds; bounds written out as all zeros are therefore
    // replaced by the defaults too.
    if (bounds.x1 == 0 && bounds.y1 == 0 && bounds.x2 == 0 && bounds.y2 == 0)
        CSysDefaultBounds(type, &params, &bounds);
    CSysInitWithBounds(out, type, &params, &bounds);
    return 1;
}

Flag16 RasterPartFromClause(const RasterClauseRec& clause, MemHandle* out) {
    // Whatever the handle held is released first, even if the call then fails. When storing the
    // points fails further down, the new record stays in the handle and is the caller's to free.
    FreeHandle(out);
    if (!RasterPartNew(out, clause.wms ? kRasterKindWms : kRasterKindImage)) return 0;
    auto* part = static_cast<RasterPartRec*>(*out);
    if (clause.coordSysSet) part->def.coordSys = clause.coordSys;
    // A web map takes only its brightness, contrast, grey scale and opacity.
    for (const auto& [code, value] : clause.styles)
        if (!clause.wms || code == 1 || code == 2 || code == 3 || code == 8)
            ApplyRasterStyle(part, code, value);
    if (clause.wms) {
        part->savedDisplay = part->display;
        return 1;
    }
    std::vector<RasterControlPoint> points(clause.points.size());
    // This has to come before the units are read below, since they are taken from this system.
    // Without points the record keeps the system it was made with.
    if (!clause.coordSysSet && !points.empty()) CSysFromPreferences(&part->def.coordSys);
    // The points are given in the units named, kept in the system's own and in degrees.
    const std::int16_t own = CSysGetUnits(&part->def.coordSys);
    // Negative units mean that the clause named none, and the points then count as given in the
    // system's own.
    const std::int16_t given = clause.units >= 0 ? clause.units : own;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const RasterClausePoint& c = clause.points[i];
        RasterControlPoint& p = points[i];
        p.imageX = c.column, p.imageY = c.row;
        StrCopyBounded(p.name, c.label, sizeof p.name);
        const DPoint entered{c.x, c.y};
        DPoint world{}, degrees{};
        // Both conversions start from the entered point, so neither carries the rounding of the
        // other. With a system in metres and points given in degrees, the world pair becomes
        // metres and the display pair keeps the degrees.
        PointConvertUnits(&world, own, &entered, given, &part->def.coordSys);
        PointConvertUnits(&degrees, kUnitDegree, &entered, given, &part->def.coordSys);
        p.worldX = world.x, p.worldY = world.y;
        p.displayX = degrees.x, p.displayY = degrees.y;
        if (!p.name[0]) RasterPointName(static_cast<int>(i) + 1, p.name, sizeof p.name);
    }
    if (!RasterDefSetPoints(&part->def, points.data(), static_cast<int>(points.size()))) return 0;
    if (given == kUnitDegree) part->def.flags |= kRasterDefDegrees;
    // The fit works on the record alone, so the points must be stored in it first.
    RasterDefFit(&part->def);
    part->savedDisplay = part->display;
    return 1;
}

Flag16 RasterDefinitionTypeText(const TypeClauseWriter& w, std::string* out) {
    const RasterPartRec* part = RasterPartOfBase(w.table);
    if (!part || !out) return 0;
    if (part->kind == kRasterKindWms) {
        // A web map keeps its coordinate system and the settings it takes.
        char clause[1024];
        if (!CoordSysToClause(&part->def.coordSys, clause, sizeof clause, 0)) return 0;
        std::string s = std::string("\"WMS\"\n  ") + clause;
        const RasterDisplayRec& d = part->display;
        // Settings at 50, 50, off and 255 are left out, so a reader gets the same display back
        // only if its new record starts from these values.
        if (d.brightness != 50) s += "\n  RasterStyle 1 " + std::to_string(d.brightness);
        if (d.contrast != 50) s += "\n  RasterStyle 2 " + std::to_string(d.contrast);
        if (d.greyScale) s += "\n  RasterStyle 3 1";
        if (d.alpha != 255) s += "\n  RasterStyle 8 " + std::to_string(d.alpha);
        *out = s;
        return 1;
    }
    std::string s = "\"RASTER\"";
    const RasterDefRec& def = part->def;
    for (int i = 0; i < def.count; ++i) {
        const RasterControlPoint& p = def.points[i];
        s += "\n  (" + DefNumber(p.worldX) + "," + DefNumber(p.worldY) + ") (" + std::to_string(p.imageX) +
             "," + std::to_string(p.imageY) + ") Label " + TypeClauseQuoted(p.name) +
             (i + 1 < def.count ? "," : "");
    }
    char clause[1024];
    if (!CoordSysToClause(&def.coordSys, clause, sizeof clause, CSysGetType(&def.coordSys) == 0 ? 1 : 0))
        return 0;
    s += std::string("\n  ") + clause;
    // The points above are written from their world pair, which is in the system's own units, so
    // the clause must name those units whatever they were entered in. Points entered in degrees on
    // a metre system are written in metres.
    s += "\n  Units " + TypeClauseQuoted(UnitShortNameText(CSysGetUnits(&def.coordSys)));
    const RasterDisplayRec& d = part->display;
    auto style = [&s](int code, long value) {
        s += "\n  RasterStyle " + std::to_string(code) + " " + std::to_string(value);
    };
    if (d.brightness != 50) style(1, d.brightness);
    if (d.contrast != 50) style(2, d.contrast);
    if (d.greyScale) style(3, 1);
    if (d.transparent) style(4, 1);
    // A pixel still waiting for its colour is written only while no colour is known; after that
    // code 7 carries the colour itself.
    if (d.pixelPending && !d.colourKnown) style(5, d.pendingPixel);
    if (part->kind == kRasterKindGrid) style(6, 1);
    if (d.colourKnown) style(7, static_cast<long>(d.transparentColour & 0xFFFFFF));
    if (d.alpha != 255) style(8, d.alpha);
    *out = s;
    return 1;
}

Flag16 RasterRegisterStatement(const char* source, int kind) {
    std::vector<RasterControlPoint> points;
    CoordSysRec cs{};
    bool coordSys = false;
    int interactive = 0;
    char definition[kPathSize] = {};
    // The clauses may come in any order and may repeat: control points add up, while a later
    // CoordSys or Into replaces the earlier one. The first other token ends the loop and is left
    // for the caller.
    for (;;) {
        if (TestKeyword(kKwControlpoints)) {
            AdvanceToken();
            if (!ParsePointList(&points)) return 0;
        } else if (TestKeyword(kKwCoordSys)) {
            if (!RasterParseCoordSys(&cs)) return 0;
            coordSys = true;
        } else if (TestKeyword(kKwInteractive)) {
            AdvanceToken();
            interactive = 1;
        } else if (TestKeyword(kKwInto)) {
            AdvanceToken();
            MemHandle into = nullptr;
            if (!ParseTablePathExpr(&into)) return 0;
            StrCopyBounded(definition, static_cast<const char*>(into), sizeof definition);
            FreeHandle(&into);
        } else {
            break;
        }
    }
    // A web map needs the coordinate system its requests are made in.
    if (kind == kRasterKindWms && !coordSys) {
        // The loop stopped at a token that is not CoordSys, so this requirement cannot be met
        // here, and the statement ends with 0 either way.
        RequireKeyword(kKwCoordSys);
        return 0;
    }
    if (!definition[0]) PathCompanionName(definition, source);
    PathFixSeparators(definition);
    // Neither the raster file nor the definition may be open already. The definition's name must
    // be final by now, with its default filled in and its separators fixed, or the search would
    // look for another path.
    for (const char* held : {source, static_cast<const char*>(definition)})
        if (FileFindHandle(held, kFileKindAnyName) > 0) {
            ReportError(kSevError, kMsgRegisterFileOpen, held);
            return 0;
        }
    // This syntax has no labels, so the points are named by position, counted from 1.
    for (std::size_t i = 0; i < points.size(); ++i)
        RasterPointName(static_cast<int>(i) + 1, points[i].name, sizeof points[i].name);
    // The points carry world and image positions and a name; their display pair is still zero from
    // parsing. A null system tells the callee that the statement gave none.
    return RasterTableOpenRecord(source, definition, kind, 0, interactive, coordSys ? &cs : nullptr,
                                 static_cast<int>(points.size()), points.data());
}
