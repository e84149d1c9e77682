// Object literals of the workspace: every object kind as the text that the
// Create statement reads back, in the coordinates of a given system.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "coordsys/coordsys.h"
#include "geometry/collection.h"
#include "geometry/mapobject.h"
#include "geometry/objattr.h"
#include "geometry/objderived.h"
#include "geometry/styleclause.h"
#include "kestrel/wsave.h"

namespace {

// Turns one map object into the text of its literal by appending to a caller's string. The entry
// point at the end picks the rounding for the object's place in the coordinate system, then a
// dispatcher on the object kind writes the keyword, the optional variable, the geometry and the
// style clauses in that order. Collections go back through the dispatcher for their region and
// polyline. Everything shares one writer that holds the output, the coordinate system and the
// point form; a failure travels up as false, and the entry point then removes the partial text.
struct Writer {
    std::string* out;
    const CoordSysRec* csys;
    bool paren;
    int decimals = -1;  // the display precision of the object's units; -1 none

    void Text(const char* s) { *out += s; }
    void Format(const char* fmt, double a) {
        char buf[64];
        std::snprintf(buf, sizeof buf, fmt, a);
        *out += buf;
    }
    // Rounds to the given number of decimals: with 2, 1.23456 becomes 123.456, then 123, then
    // 1.23. A scaled value that overflows to infinity falls back to the unrounded input, and a
    // negative or above-15 decimals setting leaves the value alone.
    double Round(double v) const {
        if (decimals < 0 || decimals > 15 || !std::isfinite(v)) return v;
        double scale = std::pow(10.0, decimals);
        double r = std::round(v * scale) / scale;
        return std::isfinite(r) ? r : v;
    }
    DPoint Convert(IntPoint p) const {
        DPoint d{};
        CSysIntToCoords(&p, &d, csys, 1);
        return d;
    }
    // Rounding happens after conversion, in the units of the target system; the format then keeps
    // at most ten significant digits.
    void Point(IntPoint p) {
        DPoint d = Convert(p);
        char buf[96];
        std::snprintf(buf, sizeof buf, paren ? "(%.10g,%.10g)" : "%.10g %.10g", Round(d.x), Round(d.y));
        *out += buf;
    }
    void Rect(const IntRect& r) {
        Point(IntPoint{r.x1, r.y1});
        Text(" ");
        Point(IntPoint{r.x2, r.y2});
    }
    void Style(const char* clause) {
        Text("    ");
        Text(clause);
        Text("\n");
    }
    // Besides writing the clause, this lets the pen raise the version the workspace requires, so
    // pens should be written through here and not by Style alone.
    void Pen(const PenStyle& pen) {
        char clause[kStyleClauseSize];
        PenClauseText(pen, clause, sizeof clause);
        WsRequireStyleVersion(pen);
        Style(clause);
    }
    void Brush(const BrushStyle& b) {
        char buf[80];
        // A transparent brush is expressed by leaving out the background colour, so the reader
        // tells the two cases apart by the number of values.
        if (b.transparent)
            std::snprintf(buf, sizeof buf, "    Brush (%u,%lu)\n", b.pattern,
                          static_cast<unsigned long>(b.foreColour));
        else
            std::snprintf(buf, sizeof buf, "    Brush (%u,%lu,%lu)\n", b.pattern,
                          static_cast<unsigned long>(b.foreColour), static_cast<unsigned long>(b.backColour));
        Text(buf);
    }
    void Symbol(const SymbolStyle& s) {
        char clause[kStyleClauseSize * 2];
        SymbolClauseText(s, clause, sizeof clause);
        Style(clause);
    }
    void Variable(const char* name) {
        if (name && name[0]) {
            Text("Into Variable ");
            Text(name);
            Text(" ");
        }
    }
    // The format must hold exactly one %ld, as the count is passed as a long.
    void Count(const char* fmt, long n) {
        char buf[48];
        std::snprintf(buf, sizeof buf, fmt, n);
        Text(buf);
    }
};

void Nodes(Writer& w, const IntPoint* p, std::int32_t n) {
    for (std::int32_t i = 0; i < n; ++i) {
        w.Point(p[i]);
        w.Text("\n");
    }
}

// A region always states its section count, while a polyline does so only from two sections up. A
// single section of 3 nodes gives just "3"; two sections give "Multiple 2" and then an indented
// node count before each list. Returns false when a section claims nodes but has no array,
// possibly after some text was already added.
bool Sections(Writer& w, const MapObject* o, bool region) {
    std::int32_t count = ObjSectionCount(o);
    if (region) {
        w.Count(" %ld\n", count);
    } else if (count >= 2) {
        w.Count("Multiple %ld\n", count);
    }
    for (std::int32_t s = 0; s < count; ++s) {
        const IntPoint* nodes = ObjSectionNodes(o, s);
        std::int32_t n = ObjSections(o)[s].nodeCount;
        if (!nodes && n > 0) return false;
        w.Count(region || count >= 2 ? "  %ld\n" : "%ld\n", n);
        Nodes(w, nodes, n);
    }
    return true;
}

// The text of a text object, escaped and quoted; pieces of 254 characters.
void QuotedText(Writer& w, const char* text, int length) {
    std::string escaped;
    for (int i = 0; i < length; ++i) {
        char c = text[i];
        if (c == '\r' || c == '\n')
            escaped += "\\n";
        else if (c == '"')
            escaped += "\"\"";
        else if (c == '\\')
            escaped += "\\\\";
        else
            escaped += c;
    }
    const std::size_t piece = 254;
    // The plain form keeps the whole text in one literal, whatever its length.
    if (!w.paren) {
        w.Text("    \"");
        w.Text(escaped.c_str());
        w.Text("\"\n");
        return;
    }
    // Pieces never split an escape: a piece ends before a lone backslash or quote pair.
    std::size_t at = 0;
    // Each piece but the last ends with a plus sign that joins it to the next. A cut moves back by
    // at most one character for each of the two tests, so every round makes progress.
    while (escaped.size() - at > piece) {
        std::size_t n = piece;
        std::size_t backslashes = 0;
        // An odd run of backslashes before the cut means the last one opens an escape whose second
        // half lies beyond it; an even run consists of complete pairs.
        for (std::size_t k = at + n; k > at && escaped[k - 1] == '\\'; --k) ++backslashes;
        if (backslashes % 2) --n;
        // Quotes work the same way. If a doubled quote occupies positions 253 and 254 of a
        // 300-character text, the run before the cut at 254 is 1, so the first piece takes 253
        // characters and the last takes 47, starting with the whole pair.
        std::size_t quotes = 0;
        for (std::size_t k = at + n; k > at && escaped[k - 1] == '"'; --k) ++quotes;
        if (quotes % 2) --n;
        w.Text("    \"");
        w.Text(escaped.substr(at, n).c_str());
        w.Text("\" +\n");
        at += n;
    }
    w.Text("    \"");
    w.Text(escaped.substr(at).c_str());
    w.Text("\"\n");
}

bool Literal(Writer& w, const MapObject* o, const char* var);

bool Multipoint(Writer& w, const MapObject* o, const char* var) {
    std::int32_t n = o->u.multipoint.count;
    w.Text("Multipoint ");
    w.Variable(var);
    w.Count(" %ld\n", n);
    const auto* points = static_cast<const IntPoint*>(o->data);
    // A missing array is accepted only for a count of zero, where the node loop never touches the
    // pointer.
    if (n > 0 && !points) return false;
    Nodes(w, points, n);
    w.Symbol(o->u.multipoint.symbol);
    WsRequireVersion(650);
    return true;
}

// Writes the literal for the object's kind, with the variable clause only when a name is given.
// False means the geometry could not be read and the text so far is incomplete; a kind that has no
// literal still counts as success.
bool Literal(Writer& w, const MapObject* o, const char* var) {
    switch (o->kind) {
        case kObjPoint:
            w.Text("Point ");
            w.Variable(var);
            w.Point(IntPoint{o->u.point.x, o->u.point.y});
            w.Text("\n");
            w.Symbol(o->u.point.symbol);
            return true;
        case kObjLine:
            w.Text("Line ");
            w.Variable(var);
            w.Point(IntPoint{o->u.line.x1, o->u.line.y1});
            w.Text(" ");
            w.Point(IntPoint{o->u.line.x2, o->u.line.y2});
            w.Text("\n");
            w.Pen(o->pen);
            return true;
        case kObjArc: {
            w.Text("Arc ");
            w.Variable(var);
            const IntRect& r = o->u.arc.rect;
            w.Rect(r);
            // Angles are stored in tenths of a degree, so 900 becomes 90, and the remainder turns
            // a full 3600 into 0.
            double start = (o->u.arc.start % 3600) / 10.0, end = (o->u.arc.end % 3600) / 10.0;
            DPoint a = w.Convert(IntPoint{r.x1, r.y1}), b = w.Convert(IntPoint{r.x2, r.y2});
            // An axis is flipped when conversion reverses the order of the two corners, for
            // instance when x rises in the stored integers but falls in coordinates. Comparing
            // both orders also copes with a rectangle whose corners were stored the other way
            // round.
            bool flipX = (b.x < a.x) != (r.x2 < r.x1), flipY = (b.y < a.y) != (r.y2 < r.y1);
            // A system whose axes run the other way mirrors the angles.
            if (flipX) {
                // Mirroring in x maps an angle to 180 minus itself and reverses the sweep, so
                // start and end also trade places. The extra 360 in 540 keeps the result from
                // going negative: 0 to 90 becomes 90 to 180.
                double s = start;
                start = std::fmod(540.0 - end, 360.0);
                end = std::fmod(540.0 - s, 360.0);
            }
            if (flipY) {
                // Mirroring in y negates the angle, again with the ends swapped: 0 to 90 becomes
                // 270 to 0. It works on the values left by the x step, so both flips combine.
                double s = start;
                start = std::fmod(360.0 - end, 360.0);
                end = std::fmod(360.0 - s, 360.0);
            }
            char buf[64];
            std::snprintf(buf, sizeof buf, " %g %g\n", start, end);
            w.Text(buf);
            w.Pen(o->pen);
            return true;
        }
        case kObjPolyline:
            w.Text("Pline ");
            w.Variable(var);
            if (!Sections(w, o, false)) return false;
            w.Pen(o->pen);
            if (o->u.poly.flags & kPolySmooth) w.Text("    Smooth\n");
            return true;
        case kObjRegion: {
            w.Text("Region ");
            w.Variable(var);
            if (!Sections(w, o, true)) return false;
            w.Pen(o->pen);
            w.Brush(o->brush);
            IntPoint c{};
            ObjGetCentroid(o, &c);
            w.Text("    Center ");
            w.Point(c);
            w.Text("\n");
            return true;
        }
        case kObjText: {
            const ObjTextVariant& t = o->u.text;
            if (var && var[0]) {
                w.Text("Text Into Variable ");
                w.Text(var);
                w.Text(" \n");
            } else {
                w.Text("Text\n");
            }
            // The extra byte leaves room for a terminator. Without data the buffer stays zeroed
            // and the literal comes out empty, because appending stops at the first zero byte.
            std::string text(static_cast<std::size_t>(t.length > 0 ? t.length : 0) + 1, '\0');
            if (o->data && t.length > 0) GetObjectAttribute(o, kAttrTextString, text.data());
            QuotedText(w, text.c_str(), t.length > 0 ? t.length : 0);
            w.Text("    ");
            w.Rect(t.box);
            w.Text("\n");
            char clause[kStyleClauseSize];
            FontClauseText(t.font, clause, sizeof clause);
            w.Style(clause);
            // The angle is also in tenths, so 450 is written as 45; an unrotated text gets no
            // clause.
            if (t.angle != 0) w.Format("    Angle %g\n", t.angle / 10.0);
            // The zero starting values select no clause, so an attribute that is left unset adds
            // nothing to the text.
            std::int16_t justify = 0, spacing = 0, labelLine = 0;
            GetObjectAttribute(o, kAttrTextJustify, &justify);
            GetObjectAttribute(o, kAttrTextSpacing, &spacing);
            GetObjectAttribute(o, kAttrTextLabelLine, &labelLine);
            if (justify == 1) w.Text("    Justify Center\n");
            if (justify == 2) w.Text("    Justify Right\n");
            if (spacing >= 1 && spacing <= 3)
                w.Format("    Spacing %g", spacing == 1 ? 1.5 : spacing == 2 ? 2.0 : 1.0);
            if (labelLine >= 1) {
                w.Text(labelLine == 1 ? "    Label Line Simple " : "    Label Line Arrow ");
                w.Point(t.lineEnd);
            }
            // The spacing and label line clauses carry no line break of their own; this one ends
            // whichever was written last.
            w.Text("\n");
            return true;
        }
        case kObjRect:
        case kObjEllipse:
            w.Text(o->kind == kObjRect ? "Rect " : "Ellipse ");
            w.Variable(var);
            w.Rect(o->bounds);
            w.Text("\n");
            w.Pen(o->pen);
            w.Brush(o->brush);
            return true;
        case kObjRoundRect: {
            w.Text("Roundrect ");
            w.Variable(var);
            w.Rect(o->bounds);
            // The corner diameter converted as a distance along x.
            DPoint a = w.Convert(IntPoint{o->bounds.x1, o->bounds.y1});
            DPoint b = w.Convert(IntPoint{o->bounds.x1 + o->u.roundRect.cornerX, o->bounds.y1});
            // The absolute value keeps the diameter positive in a system whose x axis runs the
            // other way.
            w.Format(" %.10g\n", w.Round(std::fabs(b.x - a.x)));
            w.Pen(o->pen);
            w.Brush(o->brush);
            return true;
        }
        case kObjFrame: {
            w.Text("Frame ");
            w.Variable(var);
            w.Rect(o->bounds);
            w.Text("\n");
            w.Pen(o->pen);
            w.Brush(o->brush);
            char title[128];
            char quoted[260];
            // The limit of 102 characters keeps the clause within its buffer: even if all are
            // quotes and get doubled, 204 plus the enclosing quotes, keyword and line break stay
            // below 260.
            std::snprintf(title, sizeof title, "%.102s", o->u.frame.windowTitle);
            std::string q = "\"";
            for (const char* p = title; *p; ++p) q += *p == '"' ? std::string("\"\"") : std::string(1, *p);
            q += "\"";
            std::snprintf(quoted, sizeof quoted, "    Title %s\n", q.c_str());
            w.Text(quoted);
            w.Text((o->u.frame.flags & 1) ? "    FillFrame On\n" : "    FillFrame Off\n");
            return true;
        }
        case kObjMultipoint:
            return Multipoint(w, o, var);
        case kObjCollection: {
            const MapObject* region = ObjCollPart(o, kObjRegion);
            const MapObject* pline = ObjCollPart(o, kObjPolyline);
            const MapObject* multi = ObjCollPart(o, kObjMultipoint);
            // Only parts with content are counted, and the same tests guard the writing below. The
            // two must agree, or the stated number would not match the literals that follow.
            long parts = (region && ObjSectionCount(region) > 0) + (pline && ObjSectionCount(pline) > 0) +
                         (multi && multi->u.multipoint.count > 0);
            w.Text("Collection ");
            w.Variable(var);
            w.Count(" %ld\n", parts);
            // Parts get no variable name, since the variable clause belongs to the collection as a
            // whole.
            if (region && ObjSectionCount(region) > 0 && !Literal(w, region, nullptr)) return false;
            if (pline && ObjSectionCount(pline) > 0 && !Literal(w, pline, nullptr)) return false;
            if (multi && multi->u.multipoint.count > 0 && !Multipoint(w, multi, nullptr)) return false;
            // Raised here as well, because a collection without a multipoint part needs this
            // version too.
            WsRequireVersion(650);
            return true;
        }
        default:
            return true;  // the array kinds write nothing
    }
}

}  // namespace

Flag16 WsWriteObject(std::string* out, const MapObject* o, const CoordSysRec* csys, int parenthesised,
                     const char* variableName) {
    if (!o || !csys) return 0;
    Writer w{out, csys, parenthesised != 0};
    // The sum is formed in 64 bits because two large 32-bit coordinates can overflow:
    // 2,000,000,000 twice adds up to 4,000,000,000, while the halved result fits again.
    IntPoint centre{static_cast<std::int32_t>((static_cast<std::int64_t>(o->bounds.x1) + o->bounds.x2) / 2),
                    static_cast<std::int32_t>((static_cast<std::int64_t>(o->bounds.y1) + o->bounds.y2) / 2)};
    CoordFormat coord{}, dist{}, area{};
    // Precision is asked for at the object's centre, and this one setting then applies to every
    // point of the object.
    CSysPrecisionForUnits(csys, &centre, &coord, &dist, &area);
    // A reported value of 50 becomes -1, which makes Round pass coordinates through unchanged.
    w.decimals = coord.decimals == 50 ? -1 : coord.decimals;
    // The string may already hold earlier statements, so a failure cuts back only to this length
    // and leaves them intact.
    std::size_t mark = out->size();
    if (!Literal(w, o, variableName)) {
        out->resize(mark);
        return 0;
    }
    return 1;
}
