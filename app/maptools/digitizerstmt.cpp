/*
 * Parses the Set Digitizer statement and turns it into a calibration or a mode switch.
 * SetDigitizerStmt reads the points, the coordinate system and the settings, in that order, into a
 * local DigitizerClauses, so a parse error returns before the shared DigitizerState is touched.
 * Once the whole statement has parsed, DigitizerApply converts the points, fills the state and
 * calls DigitizerCalibrate, and a mode clause takes effect after that. The short form with just a
 * mode skips all this.
 */
#include "maptools/digitizerstmt.h"

#include <cstring>
#include <string>
#include <vector>

#include "coordsys/coordsys.h"
#include "coordsys/units.h"
#include "core/errors.h"
#include "core/messages.h"
#include "core/strings.h"
#include "frame/winstmts.h"
#include "kestrel/clauses.h"
#include "kestrel/kwids.h"
#include "kestrel/lexer.h"
#include "maptools/digitizer.h"
#include "res/msgids.h"

namespace {

constexpr int kDigitizerDegrees = 13;

struct DigitizerClauses {
    std::vector<DigitizerControlPoint> points;
    std::int16_t type = 0;
    ProjParams params{};
    // Negative means that no units clause was given; DigitizerApply then reads the points in the
    // coordinate system's own units.
    std::int16_t units = -1;
    std::int32_t width = 0, height = 0, resolutionX = 0, resolutionY = 0;
    std::int32_t button1 = 1, button2 = 2;
    // Stays at -1 without a mode clause, and SetDigitizerStmt then makes no mode call.
    int mode = -1;
};

// One control point: the map point, the tablet point and its label.
Flag16 ParseDigitizerPoint(DigitizerClauses* c) {
    DigitizerControlPoint p;
    if (!ParsePointExpr(&p.x, &p.y)) return 0;
    if (!ParseIntPair(&p.tabletX, &p.tabletY)) return 0;
    std::string label;
    if (TestKeyword(kKwLabel)) {
        AdvanceToken();
        if (!ParseStringExprText(&label)) return 0;
    } else {
        // The number is the point's place in the list, labelled points included: with two points
        // stored, an unlabelled third one gets 3.
        const std::string number = std::to_string(c->points.size() + 1);
        label = MessageFill(LoadResString(kStrDigitizerPointName), {number.c_str()});
    }
    StrCopyBounded(p.name, label.c_str(), sizeof p.name);
    c->points.push_back(p);
    return 1;
}

Flag16 ParseDigitizerUnits(std::int16_t* unit) {
    AdvanceToken();  // "units"
    std::string name;
    if (!ParseStringExprText(&name)) return 0;
    std::int16_t code = 0;
    // Degrees are accepted by their code, other units only when linear; a known unit of another
    // sort gets the same message as an unknown name.
    if (!UnitParseShortName(name.c_str(), &code) || (code != kDigitizerDegrees && !UnitIsLinear(code))) {
        ReportError(kSevError, kMsgUnknownUnit, name.c_str());
        return 0;
    }
    *unit = code;
    return 1;
}

Flag16 ParseDigitizerSettings(DigitizerClauses* c) {
    // The clauses may come in any order, and a repeated one overwrites the earlier value. A word
    // that starts none of them is a syntax error.
    while (!WinStmtAtEnd()) {
        if (TestKeyword(kKwUnits)) {
            if (!ParseDigitizerUnits(&c->units)) return 0;
        } else if (TestKeyword(kKwWidth)) {
            AdvanceToken();
            if (!ParseIntExpr(&c->width)) return 0;
        } else if (TestKeyword(kKwHeight)) {
            AdvanceToken();
            if (!ParseIntExpr(&c->height)) return 0;
        } else if (TestKeyword(kKwResolution)) {
            AdvanceToken();
            if (!ParseIntExpr(&c->resolutionX) || !ExpectKeyword(kKwComma) || !ParseIntExpr(&c->resolutionY))
                return 0;
        } else if (TestKeyword(kKwButton)) {
            AdvanceToken();
            if (!ParseIntExpr(&c->button1) || !ExpectKeyword(kKwComma) || !ParseIntExpr(&c->button2))
                return 0;
        } else if (TestKeyword(kKwMode)) {
            AdvanceToken();
            c->mode = ParseOnOff(1);
        } else {
            return ReportSyntaxHere();
        }
    }
    return 1;
}

// The calibration goes into the digitizer's state, replacing the last.
void DigitizerApply(const DigitizerClauses& c) {
    DigitizerState* s = DigitizerStateGet();
    CoordSysRec sys;
    CSysInit(&sys, c.type, &c.params);
    const std::int16_t own = CSysGetUnits(&sys);
    const std::int16_t given = c.units >= 0 ? c.units : own;
    s->points = c.points;
    for (DigitizerControlPoint& p : s->points) {
        // Both conversions start from this copy. p.x and p.y are overwritten below, so they no
        // longer hold the entered values.
        const DPoint entered{p.x, p.y};
        DPoint projected{}, degrees{};
        PointConvertUnits(&projected, own, &entered, given, &sys);
        PointConvertUnits(&degrees, kDigitizerDegrees, &entered, given, &sys);
        p.x = projected.x;
        p.y = projected.y;
        p.lon = degrees.x;
        p.lat = degrees.y;
    }
    s->coordSys = sys;
    s->units = given;
    s->calSizeX = c.width;
    s->calSizeY = c.height;
    s->calResolutionX = c.resolutionX;
    s->calResolutionY = c.resolutionY;
    s->clickButton = static_cast<std::int16_t>(c.button1);
    s->doubleButton = static_cast<std::int16_t>(c.button2);
    // The flag is set or cleared in either case, so that none is left over from an earlier
    // calibration.
    if (given == kDigitizerDegrees)
        s->flags |= kDigDegrees;
    else
        s->flags &= ~kDigDegrees;
    // Comes last, when the points, sizes and buttons are all in the state it is handed.
    DigitizerCalibrate(s);
}

}  // namespace

Flag16 SetDigitizerStmt() {
    AdvanceToken();  // "digitizer"
    if (TestKeyword(kKwMode)) {
        AdvanceToken();
        DigitizerModeSet(ParseOnOff(1));
        return 1;
    }
    DigitizerClauses c;
    do {
        // The first pass has no comma to skip; later ones come from the loop test, which saw one.
        // The comma goes before the parenthesis is looked for, so one may also stand between the
        // last point and the coordinate system.
        if (!c.points.empty()) AdvanceToken();  // ","
        if (!TestKeyword(kKwLParen)) break;
        if (!ParseDigitizerPoint(&c)) return 0;
    } while (TestKeyword(kKwComma));
    if (c.points.empty()) {
        ReportError(kSevError, kMsgPlainText, LoadResString(kStrDigitizerPointTooFew));
        return 0;
    }
    if (!ExpectKeyword(kKwCoordSys)) return 0;
    if (!ParseCoordSysClause(&c.type, &c.params, nullptr)) return 0;
    if (!ParseDigitizerSettings(&c)) return 0;
    DigitizerApply(c);
    if (c.mode >= 0) DigitizerModeSet(c.mode);
    return 1;
}
