// Object bodies of the Create statements.
#include "kestrel/objbody.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "coordsys/coordsys.h"
#include "core/errors.h"
#include "core/memory.h"
#include "core/strings.h"
#include "core/wintitle.h"
#include "geometry/arcs.h"
#include "geometry/collection.h"
#include "geometry/mapobject.h"
#include "geometry/objattr.h"
#include "geometry/objderived.h"
#include "geometry/objstyle.h"
#include "geometry/rect.h"
#include "geometry/spatial.h"
#include "geometry/textobj.h"
#include "kestrel/clauses.h"
#include "kestrel/kwids.h"
#include "kestrel/lexer.h"
#include "res/msgids.h"
#include "values/value.h"
#include "winkinds/registry.h"
#include "winkinds/winkind.h"

namespace {

// Reads the geometry and style clauses of one map object from the lexer's current token onwards
// and builds them into a MapObject. Each body sets the object's kind and the current style, reads
// points that are converted to internal integer coordinates, then loops over optional clauses
// until it meets a token it does not know, which stays unread for the caller. A parse step that
// fails returns 0, and its callers pass that up at once. Polylines and regions share one section
// reader, and the collection body runs the region, polyline and multipoint bodies on temporary
// parts. Running out of room for nodes is no parse failure: the tokens are still consumed and a
// notice follows.
constexpr std::int32_t kMaxNodeCount = 1048572;
constexpr std::int32_t kMaxSectionCount = 32767;

// Window kinds a layout frame may show.
bool FrameKindAllowed(int kind) {
    // A title that leads to a window of a kind not listed here is no error: ParseFrameBody then
    // stores the frame without a window.
    switch (kind) {
        case kWinKindMap:
        case kWinKindBrowser:
        case kWinKindLayout:
        case kWinKindGraph:
        case kWinKindHelp:
        case kWinKindStatement:
        case kWinKindMessage:
        case kWinKindInfo:
        case kWinKindLegend:
        case kWinKindStatistics:
        case kWinKindCartLegend:
        case kWinKind3D:
            return true;
        default:
            return false;
    }
}

// A count is a number token, not an expression.
Flag16 ReadCount(std::int32_t* n, std::int32_t max) {
    if (!TestKeyword(kWantNumber)) {
        ReportExpected(kWantNumber);
        return 0;
    }
    double v = 0;
    if (!ValueToDouble(CurrentToken(), &v)) return 0;
    AdvanceToken();
    // Counts out of range are clamped, not refused: -3 becomes 0, and 40000 sections become 32767.
    // Clamping before the cast also keeps the value within what an int32 can hold. A fraction is
    // cut off, so 2.7 reads as 2.
    if (v < 0) v = 0;
    if (v > max) v = max;
    *n = static_cast<std::int32_t>(v);
    return 1;
}

// The optional `given` receives the coordinates as written, before conversion. ParseArcBody
// compares them with the converted ones to detect a mirrored axis.
Flag16 ReadPoint(const CoordSysRec* cs, IntPoint* out, DPoint* given) {
    DPoint p{};
    if (!ParsePointExpr(&p.x, &p.y)) return 0;
    CSysCoordsToInt(&p, out, cs, 1);
    if (given) *given = p;
    return 1;
}

Flag16 ReadTwoPoints(const CoordSysRec* cs, IntPoint ip[2], DPoint dp[2]) {
    return ReadPoint(cs, &ip[0], &dp[0]) && ReadPoint(cs, &ip[1], &dp[1]);
}

// One Pen or Brush clause into the object: -1 when the current token is
// neither (or is not wanted), else the clause's result.
int PenBrushClause(MapObject* o, bool brush) {
    KeywordId id = CurrentKeyword();
    if (id == kKwPen) {
        // The clause is parsed into a copy, so one that fails leaves the object's pen as it was.
        // The brush below is handled in the same way.
        PenStyle pen = o->pen;
        if (!ParsePenClause(&pen)) return 0;
        SetObjectAttribute(o, kAttrPen, &pen);
        return 1;
    }
    if (brush && id == kKwBrush) {
        BrushStyle b = o->brush;
        if (!ParseBrushClause(&b)) return 0;
        SetObjectAttribute(o, kAttrBrush, &b);
        return 1;
    }
    return -1;
}

// Applies clauses in the order they are read and succeeds even when there are none. With `brush`
// false a Brush keyword ends the loop like any other foreign token and is left for the caller.
Flag16 PenBrushLoop(MapObject* o, bool brush) {
    for (;;) {
        int r = PenBrushClause(o, brush);
        if (r < 0) return 1;
        if (r == 0) return 0;
    }
}

// The current style goes on before any clause is read, so it serves as the default that later Pen,
// Brush, Symbol or Font clauses override.
Flag16 Begin(MapObject* o, ObjectKind kind) {
    if (!ObjSetKind(o, kind, 0)) return 0;
    return ObjApplyCurrentStyle(o);
}

// Stops after the two corners and reads no style clauses, because a rounded rectangle still
// expects its corner size next and a frame has clauses of its own.
Flag16 TwoPointShape(MapObject* o, const CoordSysRec* cs, ObjectKind kind) {
    if (!Begin(o, kind)) return 0;
    IntPoint ip[2];
    DPoint dp[2];
    if (!ReadTwoPoints(cs, ip, dp)) return 0;
    RectFromPoints(&o->bounds, &ip[0], &ip[1]);
    return 1;
}

// The sections of a polyline or region: for each, a node count and its nodes.
Flag16 ReadSections(MapObject* o, const CoordSysRec* cs, std::int32_t sections, bool region, bool* lost) {
    std::vector<IntPoint> nodes;
    for (std::int32_t s = 0; s < sections; ++s) {
        std::int32_t n = 0;
        if (!ReadCount(&n, kMaxNodeCount)) return 0;
        int index = -1;
        bool stored = false;
        // A section declared with 0 nodes adds nothing to the object and does not count as lost.
        if (n > 0) {
            stored = ObjAddSection(o, n, &index) != 0;
            // A region's count may include a closing node that repeats the first and is dropped
            // further down. If n nodes do not fit, one fewer may: a square written with 5 nodes
            // needs room for only 4. The error of the first attempt is cleared before the second.
            if (!stored && region) {
                ErrClear();
                stored = n > 1 && ObjAddSection(o, n - 1, &index);
            }
            if (!stored) *lost = true;
        }
        nodes.clear();
        // The reservation is capped so that a huge declared count does not claim memory before its
        // nodes have been read; beyond 4096 the vector grows by itself.
        nodes.reserve(static_cast<std::size_t>(n < 4096 ? n : 4096));
        // The nodes are read even if the section got no storage. Otherwise the next count or style
        // clause would be looked for in the middle of the coordinates.
        for (std::int32_t k = 0; k < n; ++k) {
            IntPoint p{};
            if (!ReadPoint(cs, &p, nullptr)) return 0;
            nodes.push_back(p);
        }
        // A region closes itself: a repeated first node is not stored twice.
        if (region && nodes.size() > 1 && nodes.back().x == nodes.front().x &&
            nodes.back().y == nodes.front().y)
            nodes.pop_back();
        if (!stored || nodes.empty()) continue;
        if (!ObjInsertNodes(o, index, 0, nodes.data(), static_cast<std::int32_t>(nodes.size()))) {
            // Takes the section that was just added out again, so that none without nodes stays
            // behind. Reading goes on with the next section.
            ObjDeleteSection(o, index);
            *lost = true;
        }
    }
    return 1;
}

// Lost nodes give a notice and leave the body successful. A message already in the queue is not
// added a second time.
void ReportLost(bool lost, MessageId id) {
    if (lost && !ErrIsQueued(id)) ReportError(kSevNotice, id);
}

std::int16_t AngleTenths(double degrees) {
    long tenths = std::lround(std::fmod(degrees, 360.0) * 10.0);
    if (tenths < 0) tenths += 3600;
    if (tenths >= 3600) tenths -= 3600;
    return static_cast<std::int16_t>(tenths);
}

}  // namespace

// Works in place because each step writes one character for the one or two it reads, so `out`
// never overtakes `p` and the text never grows. A carriage return with a line feed gives a single
// break. Other escapes keep their backslash, and so does a backslash at the very end, where p[1]
// is the terminator.
void DecodeTextEscapes(char* text) {
    char* out = text;
    for (const char* p = text; *p; ++p) {
        if (p[0] == '\\' && (p[1] == 'n' || p[1] == '\\')) {
            *out++ = p[1] == 'n' ? '\n' : '\\';
            ++p;
        } else if (p[0] == '\r') {
            *out++ = '\n';
            if (p[1] == '\n') ++p;
        } else {
            *out++ = *p;
        }
    }
    *out = '\0';
}

Flag16 ParseTextExpr(MemHandle* text) {
    if (!ParseStringExpr(text)) return 0;
    DecodeTextEscapes(static_cast<char*>(*text));
    return 1;
}

Flag16 ParseAngleExpr(std::int16_t* angle) {
    double v = 0;
    if (!ParseDoubleExpr(&v)) return 0;
    *angle = AngleTenths(v);
    return 1;
}

Flag16 ParsePointBody(MapObject* o, const CoordSysRec* cs) {
    if (!Begin(o, kObjPoint)) return 0;
    IntPoint p{};
    if (!ReadPoint(cs, &p, nullptr)) return 0;
    ObjSetPointAndSymbol(o, &p, nullptr);
    // Symbol clauses may repeat. Each starts from the symbol in place and is written back only
    // when it parsed.
    while (CurrentKeyword() == kKwSymbol) {
        SymbolStyle s = o->u.point.symbol;
        if (!ParseSymbolClause(&s)) return 0;
        o->u.point.symbol = s;
    }
    return 1;
}

Flag16 ParseLineBody(MapObject* o, const CoordSysRec* cs) {
    if (!Begin(o, kObjLine)) return 0;
    IntPoint ip[2];
    DPoint dp[2];
    if (!ReadTwoPoints(cs, ip, dp)) return 0;
    RectFromPoints(&o->bounds, &ip[0], &ip[1]);
    // The bounds alone do not tell which diagonal of the rectangle the line follows, nor its
    // direction, so both ends are stored in the order given.
    SetObjectAttribute(o, kAttrLineEnds, ip);
    return PenBrushLoop(o, false);
}

Flag16 ParsePlineBody(MapObject* o, const CoordSysRec* cs) {
    if (!Begin(o, kObjPolyline)) return 0;
    // Without Multiple there is one section and no section count, and the first number is already
    // its node count. With "Multiple 2" two sections follow, each led by its own node count.
    std::int32_t sections = 1;
    if (CurrentKeyword() == kKwMultiple) {
        AdvanceToken();
        if (!ReadCount(&sections, kMaxSectionCount)) return 0;
    }
    bool lost = false;
    if (!ReadSections(o, cs, sections, false, &lost)) return 0;
    // Pen and Smooth may come in any order and number, so the loop ends only when neither matches.
    for (;;) {
        int r = PenBrushClause(o, false);
        if (r == 0) return 0;
        if (r > 0) continue;
        if (CurrentKeyword() != kKwSmooth) break;
        AdvanceToken();
        std::int16_t on = 1;
        SetObjectAttribute(o, kAttrPolySmooth, &on);
    }
    ObjRecalc(o, 1);
    ReportLost(lost, kMsgPolylineTooLarge);
    return 1;
}

Flag16 ParseRegionBody(MapObject* o, const CoordSysRec* cs) {
    if (!Begin(o, kObjRegion)) return 0;
    std::int32_t polygons = 0;
    // Unlike for a polyline the count is required here. A count of 0 is accepted and gives a
    // region without sections.
    if (!ReadCount(&polygons, kMaxSectionCount)) return 0;
    bool lost = false;
    if (!ReadSections(o, cs, polygons, true, &lost)) return 0;
    bool haveCenter = false;
    IntPoint center{};
    for (;;) {
        int r = PenBrushClause(o, true);
        if (r == 0) return 0;
        if (r > 0) continue;
        if (CurrentKeyword() != kKwCenter) break;
        AdvanceToken();
        if (!ReadPoint(cs, &center, nullptr)) return 0;
        haveCenter = true;
    }
    ObjRecalc(o, haveCenter ? 0 : 1);
    // Set after the recalculation, so that the recalculation cannot replace the centre that the
    // statement gave.
    if (haveCenter) ObjSetCentroid(o, &center, 0);
    ReportLost(lost, kMsgRegionTooLarge);
    return 1;
}

Flag16 ParseArcBody(MapObject* o, const CoordSysRec* cs) {
    if (!Begin(o, kObjArc)) return 0;
    IntPoint ip[2];
    DPoint dp[2];
    if (!ReadTwoPoints(cs, ip, dp)) return 0;
    RectFromPoints(&o->u.arc.rect, &ip[0], &ip[1]);
    o->bounds = o->u.arc.rect;
    double start = 0, end = 0;
    if (!ParseDoubleExpr(&start) || !ParseDoubleExpr(&end)) return 0;
    // Negative angles stay negative here; only a mirrored axis normalises them.
    o->u.arc.start = static_cast<std::int16_t>(std::lround(std::fmod(start, 360.0) * 10.0));
    o->u.arc.end = static_cast<std::int16_t>(std::lround(std::fmod(end, 360.0) * 10.0));
    // Tells whether conversion reversed the order of the two corners along one axis. If y runs
    // from 0 to 10 as written but from 500 to 100 after conversion, the axis is mirrored and the
    // angles must follow. Equal written coordinates have no order and count as not flipped.
    auto flipped = [](double g1, double g2, std::int32_t i1, std::int32_t i2) {
        return (g1 < g2) != (i1 < i2) && g1 != g2;
    };
    int flipX = flipped(dp[0].x, dp[1].x, ip[0].x, ip[1].x) ? 1 : 0;
    int flipY = flipped(dp[0].y, dp[1].y, ip[0].y, ip[1].y) ? 1 : 0;
    ArcAnglesNormalize(&o->u.arc.start, &o->u.arc.end, flipX, flipY);
    // Replaces the provisional bounds, which were the whole rectangle. It has to wait until the
    // angles have been normalised, since the extent of an arc depends on them.
    o->bounds = ArcObjComputeBounds(o);
    return PenBrushLoop(o, false);
}

Flag16 ParseTextBody(MapObject* o, const CoordSysRec* cs) {
    MemHandle text = nullptr;
    if (!ParseTextExpr(&text)) return 0;
    // The string comes before the corners in the statement, so it is held in its own block until
    // the object has its kind. The block is freed before `ok` is tested, so that a failure does
    // not leak it.
    Flag16 ok = Begin(o, kObjText);
    if (ok && !ObjSetText(o, static_cast<const char*>(text))) {
        ReportError(kSevError, kMsgTextTooLong);
        ok = 0;
    }
    FreeHandle(&text);
    if (!ok) return 0;
    o->u.text.font = CurrentStyles.font;

    ObjTextVariant& t = o->u.text;
    IntPoint ip[2];
    DPoint dp[2];
    if (!ReadTwoPoints(cs, ip, dp)) return 0;
    RectFromPoints(&t.box, &ip[0], &ip[1]);
    t.height = t.box.y2 - t.box.y1;
    // The mask clears bits 1 to 7 and keeps bit 0, so the clauses below start from left
    // justification and no label line.
    t.flags &= ~0xFEu;  // justification, spacing and label-line bits
    t.angle = 0;
    bool labelLine = false;
    for (;;) {
        KeywordId id = CurrentKeyword();
        if (id == kKwJustify) {
            AdvanceToken();
            std::int16_t j = 0;
            switch (CurrentKeyword()) {
                case kKwCenter:
                    j = 1;
                    break;
                case kKwLeft:
                    j = 0;
                    break;
                case kKwRight:
                    j = 2;
                    break;
                default:
                    ReportError(kSevError, kMsgTextClause);
                    return 0;
            }
            AdvanceToken();
            SetObjectAttribute(o, kAttrTextJustify, &j);
        } else if (id == kKwSpacing) {
            AdvanceToken();
            double v = 0;
            if (!ParseDoubleExpr(&v)) return 0;
            long tenths = std::lround(v * 10.0);
            // Only three spacings exist: up to 1.0 gives 0, anything below 2.0 gives 1, the rest
            // 2. Thus 1.5 becomes 15 tenths and is stored as 1, while 1.04 rounds to 10 and is
            // stored as 0.
            std::int16_t s = tenths <= 10 ? 0 : tenths < 20 ? 1 : 2;
            SetObjectAttribute(o, kAttrTextSpacing, &s);
        } else if (id == kKwAngle) {
            AdvanceToken();
            std::int16_t a = 0;
            // The expression is consumed even when the angle is then ignored, so the clauses after
            // it still parse.
            if (!ParseAngleExpr(&a)) return 0;
            // Long texts are not turned.
            if (t.length <= 255) t.angle = a;
        } else if (id == kKwFont) {
            FontStyle f = t.font;
            if (!ParseFontClause(&f)) return 0;
            t.font = f;
        } else if (id == kKwLabel) {
            AdvanceToken();
            if (CurrentKeyword() != kKwLine) {
                ReportError(kSevError, kMsgTextClause);
                return 0;
            }
            AdvanceToken();
            std::int16_t kind = 0;
            if (CurrentKeyword() == kKwSimple)
                kind = 1;
            else if (CurrentKeyword() == kKwArrow)
                kind = 2;
            if (!kind) {
                ReportError(kSevError, kMsgTextClause);
                return 0;
            }
            AdvanceToken();
            IntPoint end{};
            if (!ReadPoint(cs, &end, nullptr)) return 0;
            t.lineEnd = end;
            SetObjectAttribute(o, kAttrTextLabelLine, &kind);
            labelLine = true;
        } else {
            break;
        }
    }
    // Waits for the end of the clause loop because Angle may stand anywhere among the clauses. The
    // order matters: the box is scaled first, the turned corners are made from it, and the bounds
    // come from those corners. Without a label line its end is put at the centre of the box, so
    // the field is never left unset.
    TextObjScaleForCoordSys(&t.box, t.angle, cs);
    TextObjRotateBox(o);
    // A turned text is found and drawn wherever its turned box reaches.
    o->bounds = t.box;
    if (t.angle) RectOfPoints(&o->bounds, t.rotated, 4);
    if (labelLine)
        RectExtendByPoint(&o->bounds, &t.lineEnd);
    else
        RectCenter(&t.box, &t.lineEnd);
    return 1;
}

Flag16 ParseRectBody(MapObject* o, const CoordSysRec* cs) {
    return TwoPointShape(o, cs, kObjRect) && PenBrushLoop(o, true);
}

Flag16 ParseEllipseBody(MapObject* o, const CoordSysRec* cs) {
    return TwoPointShape(o, cs, kObjEllipse) && PenBrushLoop(o, true);
}

Flag16 ParseRoundRectBody(MapObject* o, const CoordSysRec* cs) {
    if (!TwoPointShape(o, cs, kObjRoundRect)) return 0;
    double d = 0;
    if (!ParseDoubleExpr(&d)) return 0;
    // The corner size is a length, so it is converted as the distance between two points along x.
    // Taking the difference of the converted ends cancels any offset of the coordinate system.
    DPoint g[2] = {{0, 0}, {d, 0}};
    IntPoint ip[2];
    CSysCoordsToInt(g, ip, cs, 2);
    SetRoundRectCorner(o, ip);
    return PenBrushLoop(o, true);
}

void SetRoundRectCorner(MapObject* o, const IntPoint ends[2]) {
    // The subtraction is done in 64 bits because ends at -2000000000 and 2000000000 lie 4000000000
    // apart, more than an int32 holds. That result is then clamped to 2000000000. The sign is
    // dropped, so a mirrored x axis gives the same corner.
    std::int64_t size = static_cast<std::int64_t>(ends[1].x) - ends[0].x;
    if (size < 0) size = -size;
    if (size > 2000000000) size = 2000000000;
    o->u.roundRect.cornerX = o->u.roundRect.cornerY = static_cast<std::int32_t>(size);
}

Flag16 ParseFrameBody(MapObject* o, const CoordSysRec* cs) {
    if (!TwoPointShape(o, cs, kObjFrame)) return 0;
    for (;;) {
        int r = PenBrushClause(o, true);
        if (r == 0) return 0;
        if (r > 0) continue;
        KeywordId id = CurrentKeyword();
        if (id == kKwTitle) {
            AdvanceToken();
            MemHandle title = nullptr;
            if (!ParseStringExpr(&title)) return 0;
            int kind = 0;
            std::int32_t win = WinFindByTitle(static_cast<const char*>(title), &kind);
            // The title is kept with the frame, so that a stored frame can find its window again.
            StrCopyBounded(o->u.frame.windowTitle, static_cast<const char*>(title),
                           sizeof o->u.frame.windowTitle);
            FreeHandle(&title);
            // No such window, or one of an unsuitable kind, leaves the frame empty with id and
            // kind both 0. The title copied above stays.
            if (!win || !FrameKindAllowed(kind)) win = kind = 0;
            std::int32_t k = kind;
            SetObjectAttribute(o, kAttrFrameWindow, &win);
            SetObjectAttribute(o, kAttrFrameTitle, &k);
        } else if (id == kKwFrom) {
            AdvanceToken();
            if (!TestKeyword(kKwWindow)) {
                ReportExpected(kKwWindow);
                return 0;
            }
            std::int32_t win = 0;
            int kind = 0;
            if (!ParseWindowClause(&win, &kind, kWinKindNone)) return 0;
            // The theme legend window follows the map it belongs to: not kept.
            if (win && win == WinIdSpecial(1009)) win = 0;
            // The kind is kept only together with a window, so the two are never stored out of
            // step.
            std::int32_t k = win ? kind : 0;
            SetObjectAttribute(o, kAttrFrameWindow, &win);
            SetObjectAttribute(o, kAttrFrameTitle, &k);
        } else if (id == kKwFillFrame) {
            AdvanceToken();
            std::int16_t on = static_cast<std::int16_t>(ParseOnOff(1));
            SetObjectAttribute(o, kAttrFrameFlag, &on);
        } else {
            return 1;
        }
    }
}

Flag16 ParseMultipointBody(MapObject* o, const CoordSysRec* cs) {
    if (!Begin(o, kObjMultipoint)) return 0;
    std::int32_t n = 0;
    if (!ReadCount(&n, kMaxNodeCount)) return 0;
    bool full = false;
    for (std::int32_t k = 0; k < n; ++k) {
        IntPoint p{};
        if (!ReadPoint(cs, &p, nullptr)) return 0;
        // Once storage ran out (reported by the append) the rest is read and dropped.
        if (!full && !ObjMultipointAppend(o, 1, &p)) full = true;
    }
    while (CurrentKeyword() == kKwSymbol) {
        SymbolStyle s = o->u.multipoint.symbol;
        if (!ParseSymbolClause(&s)) return 0;
        o->u.multipoint.symbol = s;
    }
    ObjRecalc(o, 1);
    return 1;
}

Flag16 ParseCollectionBody(MapObject* o, const CoordSysRec* cs) {
    if (!Begin(o, kObjCollection)) return 0;
    std::int32_t parts = 3;
    // The number of parts may be left out; up to three are then tried. A larger number is clamped
    // to 3, since each of the three kinds can occur once.
    if (TestKeyword(kWantNumber) && !ReadCount(&parts, 3)) return 0;
    int seen = 0;
    Flag16 ok = 1;
    for (std::int32_t read = 0; read < parts && ok; ++read) {
        KeywordId id = CurrentKeyword();
        int bit = id == kKwRegion       ? kCollRegion
                  : id == kKwPline      ? kCollPolyline
                  : id == kKwMultipoint ? kCollMultipoint
                                        : 0;
        // Fewer parts than announced are accepted: the first keyword that names no part ends the
        // loop and stays unread.
        if (!bit) break;
        if (seen & bit) {
            ReportError(kSevError, bit == kCollRegion     ? kMsgSecondRegion
                                   : bit == kCollPolyline ? kMsgSecondPolyline
                                                          : kMsgSecondMultipoint);
            ok = 0;
            break;
        }
        seen |= bit;
        AdvanceToken();
        // Each part is read by its own body, so style clauses that follow a part's geometry belong
        // to that part and not to the collection.
        MapObject part;
        InitMapObject(&part, kObjNone);
        if (bit == kCollRegion)
            ok = ParseRegionBody(&part, cs);
        else if (bit == kCollPolyline)
            ok = ParsePlineBody(&part, cs);
        else
            ok = ParseMultipointBody(&part, cs);
        // An empty part leaves its slot empty.
        if (ok && !ObjIsEmpty(&part) && !ObjCollAddObject(o, &part, 0)) ok = 0;
        // Runs on success and failure alike, because a failing body may leave the part partly
        // built.
        ObjFreeData(&part);
    }
    if (!ok) {
        ObjFreeData(o);
        // The pointers are cleared so that a caller who frees the failed object does not meet
        // parts that are already gone.
        o->regionPart = o->polylinePart = o->multipointPart = nullptr;
        InitObjectKind(o, kObjCollection);
        return 0;
    }
    ObjUpdateBounds(o);
    return 1;
}
