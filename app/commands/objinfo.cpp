// The object information dialog: one page per object kind, editable when the
// object's layer may be edited. Values are shown in the window's coordinate
// system and units and kept as shown, so that OK with nothing retyped changes
// nothing; what was retyped goes back through longitude and latitude into
// the table's integer coordinates.
#include "commands/objinfo.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "commands/dlgvalues.h"
#include "commands/winpickers.h"
#include "coordsys/measure.h"
#include "coordsys/units.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/strings.h"
#include "dialogs/dlgdef.h"
#include "dialogs/dlgrun.h"
#include "dialogs/styledlg.h"
#include "docwins/layout.h"
#include "docwins/layoutsys.h"
#include "frame/help.h"
#include "frame/winreg.h"
#include "frame/winwrap.h"
#include "geometry/arcs.h"
#include "geometry/objattr.h"
#include "geometry/objderived.h"
#include "geometry/stylecmp.h"
#include "geometry/textgeom.h"
#include "kestrel/runtext.h"
#include "kestrel/wsave.h"
#include "maptools/objedit.h"
#include "maptools/tooltarget.h"
#include "mapwin/distance.h"
#include "mapwin/hooks.h"
#include "mapwin/maplayer.h"
#include "mapwin/maprec.h"
#include "mapwin/mapstatus.h"
#include "mapwin/textlayout.h"
#include "pwlwin/src/pwl_ctl.h"
#include "pwlwin/src/pwl_window.h"
#include "res/msgids.h"

namespace {

// Handed to ToolStoreObject when ObjectInfoDialog stores an edited object. The layout frame page
// stores with a tag of its own, kOifStoreTag.
constexpr int kEditCodeInfo = 20;
constexpr double kPi = 3.14159265358979323846;

int OiCoordUnit(const ObjectInfoRec& r) {
    // ObjectInfoDialog fills the three unit numbers before a page is built: coordinates at 0,
    // distances at 1, areas at 2. The first comes from the window's coordinate system and the
    // other two from the map's settings, so one page can show degrees beside kilometres.
    return r.units[0];
}
int OiDistanceUnit(const ObjectInfoRec& r) {
    return r.units[1];
}
int OiAreaUnit(const ObjectInfoRec& r) {
    return r.units[2];
}

// ---- conversions ----------------------------------------------------------------------

DPoint OiToDisplay(const ObjectInfoRec& r, IntPoint p) {
    // The integers are undone with the table's system and the result projected with the window's.
    // The datum the first call fills is handed to the second, so the two calls must stay paired
    // and in this order.
    DPoint g{}, out{};
    DatumRec datum{};
    CSysIntToGeo(&p, &g, &datum, &r.tableSys, 1);
    CSysGeoToCoords(&g, &datum, &out, &r.windowSys, 1);
    return out;
}

// The reverse path of OiToDisplay. The result is rounded to the table's integer grid, so a value
// sent there and back need not return exactly; OiApplyPage therefore converts back just what
// differs from the values first shown.
IntPoint OiFromDisplay(const ObjectInfoRec& r, DPoint p) {
    DPoint g{};
    DatumRec datum{};
    CSysCoordsToGeo(&p, &g, &datum, &r.windowSys, 1);
    IntPoint out{};
    CSysGeoToInt(&g, &datum, &out, &r.tableSys, 1);
    return out;
}

// Measures between two points given in window coordinates. The distance type chosen for the map
// goes in with the call; the kind of measure that comes back is dropped here, since the callers
// want the number alone.
double OiDistance(const ObjectInfoRec& r, DPoint a, DPoint b) {
    std::int16_t kind = 0;
    return CSysDistance(&a, &b, &r.windowSys, static_cast<std::int16_t>(OiDistanceUnit(r)),
                        static_cast<std::int16_t>(OiCoordUnit(r)), r.distanceType, &kind, 1);
}

// The rectangle the page shows: the bounds, or an arc's ellipse.
IntRect OiShownRect(const MapObject& o) {
    return o.kind == kObjArc ? o.u.arc.rect : o.bounds;
}

DRect OiRectToDisplay(const ObjectInfoRec& r, IntRect ir) {
    // Only two opposite corners are converted, and the results are then sorted, because an axis
    // may run the other way in the window's system. If the corners come out with y 30 and 10, the
    // rectangle still gets y1 = 10 and y2 = 30.
    const DPoint a = OiToDisplay(r, IntPoint{ir.x1, ir.y1}), b = OiToDisplay(r, IntPoint{ir.x2, ir.y2});
    return DRect{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

IntRect OiRectFromDisplay(const ObjectInfoRec& r, DRect d) {
    // Sorting here also accepts a rectangle whose edges were typed in the wrong order: x1 = 9 and
    // x2 = 2 end up as an integer rectangle with the smaller x first.
    const IntPoint a = OiFromDisplay(r, DPoint{d.x1, d.y1}), b = OiFromDisplay(r, DPoint{d.x2, d.y2});
    return IntRect{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

// ---- shown values ---------------------------------------------------------------------

// A number shown in a control and read back as it stands there.
double OiShowValue(PwlWindow* w, int id, double v) {
    // The value is written, then parsed back from the control's text, and the caller keeps the
    // parsed number. If 1.23456789 were shown as 1.234568, the record would hold 1.234568, so a
    // later read of the untouched control compares exactly equal.
    DlgSetDouble(w, id, v);
    double shown = v;
    DlgTextToDouble(DlgControlText(w, id).c_str(), &shown);
    return shown;
}

// A typed number, or the shown one when the text cannot be read.
double OiReadValue(PwlWindow* w, int id, double shown) {
    // Callers detect typing by comparing the result with `shown` using plain equality. Text that
    // does not parse returns `shown` itself and so counts as no change.
    double v = shown;
    if (!DlgTextToDouble(DlgControlText(w, id).c_str(), &v)) return shown;
    return v;
}

std::string OiUnitText(int unit) {
    // An unknown unit may give a null name; it becomes an empty text, so the callers can use the
    // result without a test.
    const char* n = UnitLongName(unit);
    return n ? n : "";
}

// The width and height along the rectangle's middle lines, or from the
// centre to the right and top edges for half sizes.
void OiMeasureSize(ObjectInfoRec* r) {
    // With half sizes the measured line starts at the centre: for edges 2 and 10 it runs from 6 to
    // 10 instead of from 2 to 10. OiSizeToRect calls this after it has grown the rectangle, so
    // that the record's sizes match the new edges.
    const DRect& e = r->edited;
    const double my = (e.y1 + e.y2) / 2, mx = (e.x1 + e.x2) / 2;
    const bool half = r->flags & kObjInfoHalfSizes;
    r->width = OiDistance(*r, DPoint{half ? mx : e.x1, my}, DPoint{e.x2, my});
    r->height = OiDistance(*r, DPoint{mx, half ? my : e.y1}, DPoint{mx, e.y2});
}

// ---- the page ---------------------------------------------------------------------------

// The control numbers of one page.
struct PageIds {
    // Zero means that the page has no such control, and the code tests for it before use. Grouped
    // controls are numbered in sequence from the one given here, for instance x1, y1, x2, y2 from
    // `rect`.
    int dialog = 0;
    int rect = 0, rectLabel = 0;  // four controls from each
    int centre = 0, centreLabel = 0;
    int width = 0, widthLabel = 0, height = 0, heightLabel = 0;
    int lineStart = 0, lineEnd = 0, lineLabel1 = 0, lineLabel2 = 0, length = 0, lengthLabel = 0;
    int angles = 0, angleLabel = 0;  // two controls each
    int radius = 0, radiusLabel = 0;
    int measure[4] = {0, 0, 0, 0};  // texts of measures
    int smooth = 0;
    int style = 0, help = 0;
    // The text page: the string, the font button, the angle and the label-line
    // pen; radio groups of three from each of the others.
    int text = 0, font = 0, angle = 0, angleLabelId = 0, textPen = 0;
    // OiShowText walks from `justify` to `labelLine` + 2 in a single loop, so the three radio
    // groups must keep adjoining numbers with `justify` lowest and `labelLine` highest.
    int justify = 0, spacing = 0, labelLine = 0;
    enum Style { kNone, kPen, kRegion, kSymbol } styleKind = kNone;
    bool collection = false;  // the three part groups below
};

// A collection page's group for one part: its caption, measure texts, style
// button and (polylines) the smooth box.
struct CollectionGroup {
    // `measure` follows the order in which OiShowMeasuresOf writes its texts for the part's kind;
    // a zero entry is skipped.
    int caption;
    int measure[4];
    int style;
    int smooth;
    PageIds::Style styleKind;
};
// The rows stand in the order region, polyline, multipoint. OiCollectionPart and the caption list
// in OiBuildPage use the same index, so a reordering must be made in all three places.
constexpr CollectionGroup kCollectionGroups[] = {
    {29, {10, 11, 13, 12}, 20, 0, PageIds::kRegion},
    {30, {25, 23, 22, 0}, 26, 24, PageIds::kPen},
    {31, {27, 0, 0, 0}, 28, 0, PageIds::kSymbol},
};

// The state of one open page. It lives on the stack of ObjectInfoDialog and reaches OiPageProc
// through the window's data, so it must outlast the dialog; `rec` is borrowed, not owned.
struct PageRun {
    ObjectInfoRec* rec;
    PageIds ids;
    bool styleChanged = false;
    bool partSmoothChanged = false;  // the collection's polyline part
    bool lineRecorded = false;
    DPoint lineFirstStart{}, lineFirstEnd{};  // the line's ends as first shown
};

// Chooses the control numbers for a kind. The dialog number doubles as the help topic: a line
// gives 3000 + 400 = 3400 when editable and 4400 when read only. A kind without a case returns
// zeros, which ObjectInfoDialog avoids by asking OiServed first.
PageIds OiIdsFor(ObjectKind kind, bool editable) {
    PageIds p;
    const int base = editable ? 3000 : 4000;
    switch (kind) {
        case kObjPoint:
            p.dialog = base + 480;
            p.centre = 4, p.centreLabel = 7;
            p.style = 6, p.help = 9, p.styleKind = PageIds::kSymbol;
            break;
        case kObjLine:
            p.dialog = base + 400;
            p.lineStart = 4, p.lineEnd = 6, p.lineLabel1 = 9, p.lineLabel2 = 11;
            p.length = 8, p.lengthLabel = 13;
            p.style = 14, p.help = 15, p.styleKind = PageIds::kPen;
            break;
        case kObjArc:
            p.dialog = base + 460;
            p.centre = 4, p.centreLabel = 10;
            p.width = 6, p.widthLabel = 12, p.height = 7, p.heightLabel = 13;
            p.angles = 8, p.angleLabel = 14;
            p.style = 16, p.help = 17, p.styleKind = PageIds::kPen;
            break;
        case kObjEllipse:
            p.dialog = base + 430;
            p.centre = 4, p.centreLabel = 8;
            p.width = 6, p.widthLabel = 10, p.height = 7, p.heightLabel = 11;
            p.style = 12, p.help = 13, p.styleKind = PageIds::kRegion;
            break;
        case kObjRect:
            p.dialog = base + 440;
            p.rect = 4, p.rectLabel = 12, p.centre = 8, p.centreLabel = 16;
            p.width = 10, p.widthLabel = 18, p.height = 11, p.heightLabel = 19;
            p.style = 20, p.help = 21, p.styleKind = PageIds::kRegion;
            break;
        case kObjRoundRect:
            p.dialog = base + 450;
            p.rect = 4, p.rectLabel = 13, p.centre = 8, p.centreLabel = 17;
            p.width = 10, p.widthLabel = 19, p.height = 11, p.heightLabel = 20;
            p.radius = 12, p.radiusLabel = 21;
            p.style = 22, p.help = 23, p.styleKind = PageIds::kRegion;
            break;
        case kObjPolyline:
            p.dialog = base + 410;
            p.rect = 4, p.rectLabel = 14, p.centre = 8, p.centreLabel = 18;
            // The order is what OiShowMeasuresOf expects for a polyline: sections, nodes, length.
            // Swapping two numbers would put a text into the wrong row.
            p.measure[0] = 13, p.measure[1] = 11, p.measure[2] = 10;
            p.smooth = 12;
            p.style = 20, p.help = 21, p.styleKind = PageIds::kPen;
            break;
        case kObjRegion:
            p.dialog = base + 420;
            p.rect = 4, p.rectLabel = 14, p.centre = 8, p.centreLabel = 18;
            // For a region the order is area, perimeter, polygons, nodes, so the node count goes
            // to control 12 although it is listed last.
            p.measure[0] = 10, p.measure[1] = 11, p.measure[2] = 13, p.measure[3] = 12;
            p.style = 20, p.help = 21, p.styleKind = PageIds::kRegion;
            break;
        case kObjText:
            p.dialog = base + 470;
            p.text = 4, p.font = 5, p.centre = 6, p.centreLabel = 18;
            p.justify = 8, p.spacing = 11, p.labelLine = 14;
            p.angle = 17, p.angleLabelId = 20, p.textPen = 21;
            break;
        case kObjCollection:
            p.dialog = base + 415;
            p.rect = 4, p.rectLabel = 14, p.centre = 8, p.centreLabel = 18;
            p.help = 21, p.collection = true;
            break;
        case kObjMultipoint:
            p.dialog = base + 405;
            p.rect = 4, p.rectLabel = 14, p.centre = 8, p.centreLabel = 18;
            p.measure[0] = 13;
            p.style = 20, p.help = 21, p.styleKind = PageIds::kSymbol;
            break;
        default:
            break;
    }
    return p;
}

void OiSetText(PwlWindow* w, int id, const std::string& text) {
    // Id 0 stands for a control the page lacks, so callers may pass optional ids and zero entries
    // of a measure list straight through.
    if (id) DlgSetItemText(w, id, text.c_str());
}

// The resource string is the format. Up to three strings are offered and printf ignores those the
// format does not use, so a format may hold fewer %s than three. A result longer than 255
// characters is cut.
std::string OiFormatted(MessageId id, const char* a, const char* b = "", const char* c = "") {
    std::string f = LoadResString(id);
    char text[256];
    std::snprintf(text, sizeof text, f.c_str(), a, b, c);
    return text;
}

// The kind of distance a measure took, in brackets; none in a plain plane.
std::string OiDistanceTypeName(const ObjectInfoRec& r, std::int16_t planar) {
    // A table system of type 0 gets no suffix. Otherwise the flag that the measuring call returned
    // picks the word, so the text tells how the number was really obtained rather than what was
    // asked for.
    if (CSysGetType(&r.tableSys) == 0) return "";
    return std::string(" (") + LoadResString(planar ? kStrDistanceCartesian : kStrDistanceSpherical) + ")";
}

// The measures of a polyline, region or multipoint (the object or a part of
// a collection), as texts into the controls `ids`.
void OiShowMeasuresOf(PwlWindow* w, const ObjectInfoRec& r, const MapObject& o, const int ids[4]) {
    // The map's distance type is reduced to the two modes the object measures take: 1 stays 1,
    // anything else becomes 0. Distances between points, in OiDistance, take the type unreduced.
    const int mode = r.distanceType == 1 ? 1 : 0;
    std::int16_t planar = 0;
    std::int32_t nodes = 0;
    // The node total starts at 0 and is asked for before the kind is looked at; the multipoint
    // branch does not use it and shows its own point count.
    GetObjectAttribute(&o, kAttrRealNodeTotal, &nodes);
    const std::string sections = std::to_string(ObjSectionCount(&o));
    const std::string nodeText = OiFormatted(kStrObjInfoNodes, std::to_string(nodes).c_str());
    if (o.kind == kObjPolyline) {
        // Measured from the stored integer geometry in the table's system, not from the values in
        // the page. Editing the rectangle therefore leaves this text as it was when the page
        // opened.
        const double length = ObjLineLength(&o, &r.tableSys, OiDistanceUnit(r), mode, &planar);
        OiSetText(w, ids[0], OiFormatted(kStrObjInfoSections, sections.c_str()));
        OiSetText(w, ids[1], nodeText);
        OiSetText(w, ids[2],
                  OiFormatted(kStrObjInfoLength, DlgDoubleText(length).c_str(),
                              OiUnitText(OiDistanceUnit(r)).c_str(), OiDistanceTypeName(r, planar).c_str()));
    } else if (o.kind == kObjRegion) {
        const double area = ObjArea(&o, &r.tableSys, OiAreaUnit(r), mode, &planar);
        const double perimeter = ObjPerimeter(&o, &r.tableSys, OiDistanceUnit(r), mode, &planar);
        OiSetText(w, ids[0],
                  OiFormatted(kStrObjInfoArea, DlgDoubleText(area).c_str(), OiUnitText(OiAreaUnit(r)).c_str(),
                              OiDistanceTypeName(r, planar).c_str()));
        OiSetText(w, ids[1],
                  OiFormatted(kStrObjInfoPerimeter, DlgDoubleText(perimeter).c_str(),
                              OiUnitText(OiDistanceUnit(r)).c_str(), OiDistanceTypeName(r, planar).c_str()));
        OiSetText(w, ids[2], OiFormatted(kStrObjInfoPolygons, sections.c_str()));
        OiSetText(w, ids[3], nodeText);
    } else if (o.kind == kObjMultipoint) {
        OiSetText(w, ids[0], OiFormatted(kStrObjInfoPoints, std::to_string(o.u.multipoint.count).c_str()));
    }
}

void OiShowMeasures(PwlWindow* w, const PageRun& run) {
    OiShowMeasuresOf(w, *run.rec, run.rec->object, run.ids.measure);
}

MapObject* OiCollectionPart(MapObject& o, int group) {
    // Returns a pointer into the object copy, so edits through it change the copy directly. The
    // result is null for a part the collection does not have, and for an object of another kind.
    if (o.kind != kObjCollection) return nullptr;
    return group == 0   ? o.u.collection.region
           : group == 1 ? o.u.collection.polyline
                        : o.u.collection.multipoint;
}

// Each part's measures; the group of a part the collection lacks is greyed,
// its caption emptied and its style button hidden.
void OiShowCollection(PwlWindow* w, PageRun* run) {
    ObjectInfoRec& r = *run->rec;
    // Runs while the page is being created. The groups are already laid out for three parts, and
    // this loop fills or blanks them according to what the collection holds.
    for (int g = 0; g < 3; ++g) {
        const CollectionGroup& group = kCollectionGroups[g];
        const MapObject* part = OiCollectionPart(r.object, g);
        if (part) {
            OiShowMeasuresOf(w, r, *part, group.measure);
        } else {
            DlgSetItemText(w, group.caption, "");
            if (PwlWindow* c = pwl_ctl_get(w, group.style)) pwl_win_show(c, 0);
            for (int id : group.measure)
                if (id) DlgEnableControl(w, id, false);
        }
        if (group.smooth) {
            // The smooth box starts unchecked and is enabled only when the part exists and the
            // page is editable. Without the part the attribute is not asked for, so a null pointer
            // is not passed on.
            std::int16_t smooth = 0;
            if (part) GetObjectAttribute(part, kAttrPolySmooth, &smooth);
            DlgSetChecked(w, group.smooth, smooth != 0);
            DlgEnableControl(w, group.smooth, part && (r.flags & kObjInfoEditable));
        }
    }
}

void OiShowLine(PwlWindow* w, PageRun* run) {
    // Writes both ends and the length. The ends are replaced by their read-back values before the
    // length is measured, so the length shown belongs to the coordinates on the page and not to
    // hidden further digits.
    ObjectInfoRec& r = *run->rec;
    const PageIds& p = run->ids;
    r.shownStart.x = OiShowValue(w, p.lineStart, r.lineStart.x);
    r.shownStart.y = OiShowValue(w, p.lineStart + 1, r.lineStart.y);
    r.shownEnd.x = OiShowValue(w, p.lineEnd, r.lineEnd.x);
    r.shownEnd.y = OiShowValue(w, p.lineEnd + 1, r.lineEnd.y);
    r.lineStart = r.shownStart;
    r.lineEnd = r.shownEnd;
    // On a line page `width` holds the length. OiReadLine compares the length control with it to
    // tell whether the user typed a new one.
    r.width = OiShowValue(w, p.length, OiDistance(r, r.lineStart, r.lineEnd));
    // The first showing is kept as the baseline. OiReadLine calls this function again after edits,
    // and without the flag the baseline would move along, so OiApplyPage would see no change.
    if (!run->lineRecorded) {
        run->lineRecorded = true;
        run->lineFirstStart = r.shownStart;
        run->lineFirstEnd = r.shownEnd;
    }
}

void OiReadLine(PwlWindow* w, PageRun* run) {
    ObjectInfoRec& r = *run->rec;
    const PageIds& p = run->ids;
    // The ends are read before the length, so a length typed together with new ends is applied to
    // the new ends.
    r.lineStart =
        DPoint{OiReadValue(w, p.lineStart, r.shownStart.x), OiReadValue(w, p.lineStart + 1, r.shownStart.y)};
    r.lineEnd = DPoint{OiReadValue(w, p.lineEnd, r.shownEnd.x), OiReadValue(w, p.lineEnd + 1, r.shownEnd.y)};
    const double length = OiReadValue(w, p.length, r.width);
    // An untouched length equals `width` and is left alone, even when an end has moved; OiShowLine
    // then measures the new one. A typed 0 is ignored, since a line of no length has no direction
    // to keep.
    if (length != r.width && length != 0) {
        std::int16_t kind = 0;
        CSysAdjustLineLength(&r.lineStart, &r.lineEnd, &r.windowSys, length,
                             static_cast<std::int16_t>(OiDistanceUnit(r)),
                             static_cast<std::int16_t>(OiCoordUnit(r)), r.distanceType, &kind, 1, 1);
    }
    // Shows the result in either case, which also replaces unreadable text by the value still in
    // force.
    OiShowLine(w, run);
}

// The values of the rectangle, centre and sizes into their controls.
void OiShowShape(PwlWindow* w, PageRun* run) {
    const PageIds& p = run->ids;
    // ObjInfoRefresh decides by the record's flags what to write again. On the first call it
    // writes the page's controls and records the originals.
    ObjInfoRefresh(w, p.rect, p.rectLabel, p.centre, p.centreLabel, p.width, p.widthLabel, p.height,
                   p.heightLabel, run->rec);
}

// What was typed into the rectangle, centre and size controls, each change
// carried to the others; the controls are shown again.
void OiReadShape(PwlWindow* w, PageRun* run, int changedId) {
    // `changedId` names the control that was left, and its group alone is read. The matching
    // ObjInfo function then updates the record and sets the flags by which OiShowShape rewrites
    // the dependent controls.
    ObjectInfoRec& r = *run->rec;
    const PageIds& p = run->ids;
    const bool editable = r.flags & kObjInfoEditable;
    if (!editable) return;
    if (p.width && changedId == p.width) {
        const double v = OiReadValue(w, p.width, r.width);
        // Zero and negative sizes are dropped without a message, and the record keeps its former
        // size.
        if (v != r.width && v > 0) ObjInfoWidthToRect(&r, v);
    } else if (p.height && changedId == p.height) {
        const double v = OiReadValue(w, p.height, r.height);
        if (v != r.height && v > 0) ObjInfoHeightToRect(&r, v);
    } else if (p.centre && changedId >= p.centre && changedId <= p.centre + 1) {
        // Both centre values are read whichever of the two was left; the one not touched returns
        // its shown value.
        const DPoint c{OiReadValue(w, p.centre, r.editedCentre.x),
                       OiReadValue(w, p.centre + 1, r.editedCentre.y)};
        if (c.x != r.editedCentre.x || c.y != r.editedCentre.y) {
            r.editedCentre = c;
            ObjInfoCentreToRect(&r);
        }
    } else if (p.rect && changedId >= p.rect && changedId <= p.rect + 3) {
        // All four edges are read together, so several typed before this call are taken in one
        // step. The comparison is exact because `edited` holds the numbers as the controls showed
        // them.
        DRect e{OiReadValue(w, p.rect, r.edited.x1), OiReadValue(w, p.rect + 1, r.edited.y1),
                OiReadValue(w, p.rect + 2, r.edited.x2), OiReadValue(w, p.rect + 3, r.edited.y2)};
        if (e.x1 != r.edited.x1 || e.y1 != r.edited.y1 || e.x2 != r.edited.x2 || e.y2 != r.edited.y2) {
            r.edited = e;
            ObjInfoRectToCentre(&r);
        }
    } else {
        return;
    }
    OiShowShape(w, run);
}

bool OiIsShapeControl(const PageIds& p, int id) {
    // Each group is tested for being present first. On a page without a rectangle, OiTakePage
    // passes 1, 2 and 3 as `rect` + 1 to + 3; without the test they would pass for edges and
    // number 1 is the OK button.
    return (p.rect && id >= p.rect && id <= p.rect + 3) ||
           (p.centre && id >= p.centre && id <= p.centre + 1) || (p.width && id == p.width) ||
           (p.height && id == p.height);
}

// The style editor of the object or of a collection's part.
void OiRunStyleOf(PageRun* run, MapObject& o, PageIds::Style styleKind) {
    // Edits the style in the object copy. `ok` becomes true only if the confirmed style differs
    // from the old one, so confirming without a change does not mark the object as edited.
    bool ok = false;
    switch (styleKind) {
        case PageIds::kPen: {
            PenStyle pen = o.pen;
            if (StyleDlgPen(&pen)) {
                // The comparison must come before the assignment, or it would compare the new pen
                // with itself.
                ok = !PenEqual(&pen, &o.pen);
                o.pen = pen;
                // A confirmed pen also becomes the current line style, even when it equals the
                // object's and even when the information page is cancelled afterwards.
                CurrentStyles.linePen = pen;
            }
            break;
        }
        case PageIds::kRegion: {
            StyleDlgRec s;
            StyleDlgRecInit(&s);
            s.borderPen = o.pen;
            s.brush = o.brush;
            if (StyleDlgRegion(&s)) {
                ok = !PenEqual(&s.borderPen, &o.pen) || !BrushEqual(&s.brush, &o.brush);
                o.pen = s.borderPen;
                o.brush = s.brush;
                CurrentStyles.borderPen = s.borderPen;
                CurrentStyles.brush = s.brush;
            }
            break;
        }
        case PageIds::kSymbol: {
            // The symbol lies in a different member for a point and for a multipoint. Anything
            // that is not a point is taken as a multipoint, so the symbol style must not be
            // offered for other kinds.
            SymbolStyle* target = o.kind == kObjPoint ? &o.u.point.symbol : &o.u.multipoint.symbol;
            SymbolStyle symbol = *target;
            if (StyleDlgSymbol(&symbol)) {
                ok = !SymbolEqual(&symbol, target);
                *target = symbol;
                CurrentStyles.symbol = symbol;
            }
            break;
        }
        case PageIds::kNone:
            break;
    }
    // Only raised here, not lowered: a style changed and then changed back within one page still
    // counts as an edit.
    if (ok) run->styleChanged = true;
}

void OiRunStyle(PwlWindow*, PageRun* run) {
    OiRunStyleOf(run, run->rec->object, run->ids.styleKind);
}

// A collection page's style buttons and smooth box; false when the control is none of them.
bool ObjInfoCollectionProc(PwlWindow* w, PageRun* run, int id) {
    // On a read-only page this claims no control, so neither style buttons nor smooth box have an
    // effect there.
    if (!run->ids.collection || !(run->rec->flags & kObjInfoEditable)) return false;
    for (int g = 0; g < 3; ++g) {
        const CollectionGroup& group = kCollectionGroups[g];
        MapObject* part = OiCollectionPart(run->rec->object, g);
        // A missing part is skipped, so its controls are not claimed even if an event for them
        // arrives.
        if (!part) continue;
        if (id == group.style) {
            OiRunStyleOf(run, *part, group.styleKind);
            return true;
        }
        if (group.smooth && id == group.smooth) {
            // The new state comes from the object's attribute, and the box is then set to match
            // it. The object copy is thus the one source of truth, whatever the control did by
            // itself on the click.
            std::int16_t smooth = 0;
            GetObjectAttribute(part, kAttrPolySmooth, &smooth);
            smooth = smooth ? 0 : 1;
            SetObjectAttribute(part, kAttrPolySmooth, &smooth);
            DlgSetChecked(w, id, smooth != 0);
            // Flipped rather than set, so two clicks cancel out and OiApplyPage does not see a
            // change that was undone.
            run->partSmoothChanged = !run->partSmoothChanged;
            return true;
        }
    }
    return false;
}

// ---- the text page ------------------------------------------------------------------

constexpr std::int32_t kTextLongestTurned = 256;  // texts this long are never turned
// The longest text read from the edit control, without its end mark; callers add 1 for that.
// ObjInfoTextStore cuts to a shorter length when the text goes into the object.
constexpr int kTextEditCapacity = 4096;

std::int16_t OiTextAttr(const MapObject& o, int attr) {
    // Starts from 0, so an attribute that is not delivered reads as the first choice of its radio
    // group.
    std::int16_t v = 0;
    GetObjectAttribute(&o, attr, &v);
    return v;
}

void OiTextEnableAngle(PwlWindow* w, const PageIds& p, std::size_t length, bool editable) {
    // A text of 255 can still be turned, one of 256 cannot. OiTakeText uses the same limit to
    // decide whether the angle control is read.
    DlgEnableControl(w, p.angle, editable && length < static_cast<std::size_t>(kTextLongestTurned));
}

void OiShowText(PwlWindow* w, PageRun* run) {
    ObjectInfoRec& r = *run->rec;
    const PageIds& p = run->ids;
    const bool editable = r.flags & kObjInfoEditable;
    // The handle is locked only while the control takes its text, and a record without a text
    // handle shows an empty edit.
    const char* shown = r.text ? static_cast<const char*>(LockHandle(r.text)) : "";
    DlgSetItemText(w, p.text, shown);
    if (r.text) UnlockHandle(r.text);
    const MapObject& o = r.object;
    // Justification and spacing values serve directly as offsets into their groups: justification
    // 2 checks `justify` + 2, the last of the three.
    DlgCheckRadio(w, p.justify + OiTextAttr(o, kAttrTextJustify), p.justify, p.justify + 2);
    DlgCheckRadio(w, p.spacing + OiTextAttr(o, kAttrTextSpacing), p.spacing, p.spacing + 2);
    const int lineKind = OiTextAttr(o, kAttrTextLabelLine);
    // Values outside 0 to 2 are clamped so that one of the three buttons is checked. The attribute
    // itself is not altered by this.
    DlgCheckRadio(w, p.labelLine + std::clamp(lineKind, 0, 2), p.labelLine, p.labelLine + 2);
    // One loop covers justification, spacing and label line, which works because their nine
    // numbers follow each other, here 8 to 16.
    for (int id = p.justify; id <= p.labelLine + 2; ++id) DlgEnableControl(w, id, editable);
    DlgEnableControl(w, p.font, editable);
    // The pen draws the label line, so its button is usable only while a line kind other than 0 is
    // chosen. ObjInfoTextProc keeps this up to date when the choice changes.
    DlgEnableControl(w, p.textPen, editable && lineKind != 0);
    DlgSetItemText(w, p.angle, DlgDoubleText(r.shownTextAngle).c_str());
    OiTextEnableAngle(w, p, static_cast<std::size_t>(std::max<std::int16_t>(o.u.text.length, 0)), editable);
}

// The text page's own controls; false when the control is none of them.
bool ObjInfoTextProc(PwlWindow* w, PageRun* run, int id) {
    ObjectInfoRec& r = *run->rec;
    const PageIds& p = run->ids;
    // Control numbers are reused between pages: 4 is the text here but the first end on a line
    // page. Without this test the function would claim other pages' controls.
    if (!p.text) return false;
    const bool editable = r.flags & kObjInfoEditable;
    MapObject& o = r.object;
    if (id == p.text) {
        // The length in the edit control counts, not that of the object, so the angle control
        // switches on and off while the user types.
        OiTextEnableAngle(w, p, DialogFieldText(w, p.text, kTextEditCapacity + 1).size(), editable);
        return true;
    }
    // On a read-only page the text page's own controls are reported as handled, which keeps their
    // events from going on to the later tests in OiPageProc.
    if (!editable) return id == p.font || id == p.textPen || (id >= p.justify && id <= p.labelLine + 2);
    if (id == p.font) {
        // The dialog gets the present font and writes into a separate record, so a cancelled
        // choice leaves the object's font alone.
        FontStyle chosen{};
        if (FontStyleDialog(&o.u.text.font, &chosen)) {
            o.u.text.font = chosen;
            CurrentStyles.font = chosen;
            r.fontChosen = true;
        }
        return true;
    }
    if (id == p.textPen) {
        PenStyle pen = o.pen;
        // No change flag is set here. OiApplyText finds the change later by comparing the pen with
        // the one recorded when the page opened, so a pen changed back counts as unchanged.
        if (StyleDlgPen(&pen)) o.pen = pen;
        return true;
    }
    const struct {
        int first, attr;
    } groups[] = {
        {p.justify, kAttrTextJustify}, {p.spacing, kAttrTextSpacing}, {p.labelLine, kAttrTextLabelLine}};
    for (const auto& g : groups) {
        if (id < g.first || id > g.first + 2) continue;
        DlgCheckRadio(w, id, g.first, g.first + 2);
        // The button's place in its group is the attribute value: with spacing starting at 11,
        // control 13 stores 2. The resource names in OiBuildPage must therefore stand in the order
        // of the values.
        const std::int16_t v = static_cast<std::int16_t>(id - g.first);
        SetObjectAttribute(&o, g.attr, &v);
        if (g.first == p.labelLine) DlgEnableControl(w, p.textPen, v != 0);
        return true;
    }
    return false;
}

// OK on the text page: the angle in range, then the edit's text taken.
bool OiTakeText(PwlWindow* w, PageRun* run) {
    ObjectInfoRec& r = *run->rec;
    const PageIds& p = run->ids;
    // The text is taken as it stands in the edit, line ends included. ObjInfoTextStore later
    // removes the carriage returns before it compares and stores.
    const std::string text = DialogFieldText(w, p.text, kTextEditCapacity + 1);
    if (text.size() < static_cast<std::size_t>(kTextLongestTurned)) {
        // With a text too long to turn, the angle control is disabled and not checked, and
        // `textAngle` keeps the value it had. A bad angle returns false, which leaves the page
        // open.
        double a = 0;
        if (!DlgGetDoubleInRange(w, p.angle, &a, 0, 360)) return false;
        r.textAngle = a;
    }
    char* copy = nullptr;
    MemHandle h = nullptr;
    // The new handle is filled before the old one is freed, so when memory runs out the record
    // still owns its earlier text. The size includes the end mark, which the copy below relies on.
    if (!AllocHandle(static_cast<std::uint32_t>(text.size() + 1), &h, &copy)) return false;
    std::memcpy(copy, text.c_str(), text.size() + 1);
    FreeHandle(&r.text);
    r.text = h;
    return true;
}

// The text made what the page left; true when anything changed. A moved
// anchor moves the box; the layout is measured again around its corner.
bool OiApplyText(ObjectInfoRec* r) {
    MapObject& o = r->object;
    // The line height the text shows, before its string changes.
    const double lineHeight = r->window && r->view ? TextObjLineHeight(r->window, &o, r->view) : 0;
    // This must follow the line height measurement, as it replaces the string on which that
    // measurement rests. It returns nonzero only when the text differed and was stored.
    bool changed = ObjInfoTextStore(&r->text, &o) != 0;
    // The lowest flag bit is masked out of the comparison, so a difference in that bit alone does
    // not count as an edit.
    if ((o.u.text.flags & 0xFEu) != (r->shownTextFlags & 0xFEu)) changed = true;
    if (!PenEqual(&o.pen, &r->shownTextPen)) changed = true;
    const bool fontChanged = !FontEqual(&o.u.text.font, &r->shownFont);
    if (fontChanged) changed = true;
    std::int16_t angle = o.u.text.angle;
    if (r->textAngle != r->shownTextAngle) {
        // Tenths of a degree, wrapped at the full circle: 45.26 gives 453, and 360 gives 3600 %
        // 3600 = 0. An angle that was not retyped keeps its stored integer.
        angle = static_cast<std::int16_t>(std::lround(r->textAngle * 10) % 3600);
        changed = true;
    }
    const bool moved = r->editedCentre.x != r->originalCentre.x || r->editedCentre.y != r->originalCentre.y;
    if (moved) {
        // Old and new anchor are both converted and only their difference is applied to the box.
        // The rounding of the shown values enters both sides alike, and the box keeps its size.
        // The subtraction is done in 64 bits so that it cannot overflow.
        const IntPoint a = OiFromDisplay(*r, r->originalCentre), b = OiFromDisplay(*r, r->editedCentre);
        const std::int64_t dx = std::int64_t(b.x) - a.x, dy = std::int64_t(b.y) - a.y;
        IntRect& box = o.u.text.box;
        box = IntRect{static_cast<std::int32_t>(box.x1 + dx), static_cast<std::int32_t>(box.y1 + dy),
                      static_cast<std::int32_t>(box.x2 + dx), static_cast<std::int32_t>(box.y2 + dy)};
        changed = true;
    }
    // The layout needs a window and a view to measure in. The font is passed only when another one
    // was picked; the angle and the former line height go along with each update.
    if (changed && r->window && r->view)
        TextObjUpdateLayout(r->window, &o, r->view, fontChanged ? &o.u.text.font : nullptr, nullptr, &angle,
                            lineHeight);
    // The caller combines this with its own flag. Nothing has been written to the table yet; all
    // changes so far are in the object copy.
    return changed;
}

// OK: every control read, angles checked; false keeps the page open.
bool OiTakePage(PwlWindow* w, PageRun* run) {
    ObjectInfoRec& r = *run->rec;
    const PageIds& p = run->ids;
    // A read-only page has nothing to take, so OK always closes it.
    if (!(r.flags & kObjInfoEditable)) return true;
    if (p.lineStart) OiReadLine(w, run);
    // A value typed but not yet carried to the others.
    for (int id : {p.width, p.height, p.centre, p.centre + 1, p.rect, p.rect + 1, p.rect + 2, p.rect + 3})
        if (id > 0 && OiIsShapeControl(p, id)) OiReadShape(w, run, id);
    // Both angles are read before either is stored. If the second is out of range, the record
    // still holds the earlier pair and the page stays open.
    if (p.angles) {
        double a = 0, b = 0;
        if (!DlgGetDoubleInRange(w, p.angles, &a, 0, 360)) return false;
        if (!DlgGetDoubleInRange(w, p.angles + 1, &b, 0, 360)) return false;
        r.startAngle = a;
        r.endAngle = b;
    }
    // Unreadable text gives back the shown radius, which OiApplyPage then treats as unchanged.
    if (p.radius) r.radius = OiReadValue(w, p.radius, r.shownRadius);
    if (p.smooth) {
        PwlWindow* c = pwl_ctl_get(w, p.smooth);
        // The box on a polyline page is not followed while the page is open; its state is read
        // here once. A missing control reads as not smoothed.
        r.smooth = c && pwl_ctl_is_checked(c) ? 1 : 0;
    }
    if (p.text) return OiTakeText(w, run);
    return true;
}

std::int32_t OiPageProc(PwlWindow* w, PwlEvent* e) {
    auto* run = reinterpret_cast<PageRun*>(pwl_win_get_data(w));
    // Events can arrive before the window's data is set; there is no page state to work on then,
    // so they are answered and dropped.
    if (!run) return 1;
    ObjectInfoRec& r = *run->rec;
    const PageIds& p = run->ids;
    if (e->kind == kPwlEvCreate) {
        DlgCenter(w);
        // The line is shown before the shape so that its first values are recorded. The shape call
        // is made for pages without shape controls too, because it also records the originals that
        // OiApplyPage compares with.
        if (p.lineStart) OiShowLine(w, run);
        OiShowShape(w, run);
        if (p.angles) {
            // The angles are written straight from the shown values without reading them back,
            // since they come from whole tenths of a degree.
            DlgSetItemText(w, p.angles, DlgDoubleText(r.shownStartAngle).c_str());
            DlgSetItemText(w, p.angles + 1, DlgDoubleText(r.shownEndAngle).c_str());
        }
        if (p.radius) r.shownRadius = OiShowValue(w, p.radius, r.radius);
        if (p.measure[0]) OiShowMeasures(w, *run);
        if (p.collection) OiShowCollection(w, run);
        if (p.smooth)
            if (PwlWindow* c = pwl_ctl_get(w, p.smooth)) pwl_ctl_set_checked(c, r.smooth ? 1 : 0);
        if (p.text) OiShowText(w, run);
        const std::string coord = OiUnitText(OiCoordUnit(r)), dist = OiUnitText(OiDistanceUnit(r));
        for (int id : {p.lineLabel1, p.lineLabel2, p.centreLabel})
            if (id) OiSetText(w, id, coord);
        for (int i = 0; p.rectLabel && i < 4; ++i) OiSetText(w, p.rectLabel + i, coord);
        // Widths and heights carry their own labels with how they were measured.
        for (int id : {p.lengthLabel, p.radiusLabel})
            if (id) OiSetText(w, id, dist);
        if (p.angleLabelId) OiSetText(w, p.angleLabelId, OiUnitText(kUnitDegree));
        // The first entry of the page gets the focus, with its text selected so that typing
        // replaces it. A polyline page starts at its rectangle, an ellipse page, which has none,
        // at its centre.
        const int first = p.text ? p.text : p.lineStart ? p.lineStart : p.rect ? p.rect : p.centre;
        if ((r.flags & kObjInfoEditable) && first) {
            DlgFocusControl(w, first);
            if (PwlWindow* c = pwl_ctl_get(w, first)) pwl_ctl_set_text_sel(c, 0, -1);
        }
    } else if (e->kind == kPwlEvClose) {
        // Closing the window counts as Cancel. ObjectInfoDialog looks at this flag after the
        // window is gone.
        r.flags &= ~kObjInfoConfirmed;
        pwl_win_destroy(w);
    } else if (e->kind == kPwlEvControl) {
        const int id = e->control.id;
        if (id == 1) {
            // A value out of range keeps the window open and the confirmed flag is not set; the
            // user corrects it and presses OK again.
            if (!OiTakePage(w, run)) return 1;
            r.flags |= kObjInfoConfirmed;
            pwl_win_destroy(w);
        } else if (id == 2) {
            r.flags &= ~kObjInfoConfirmed;
            pwl_win_destroy(w);
        } else if (p.help && id == p.help) {
            // The page's dialog number is its topic, so editable and read-only pages have
            // different topics.
            ShowHelpTopic(1, p.dialog);
        } else if (ObjInfoTextProc(w, run, id)) {
        } else if (ObjInfoCollectionProc(w, run, id)) {
        } else if (p.style && id == p.style && (r.flags & kObjInfoEditable)) {
            // The page's single style button. Collection pages have `style` 0 and were dealt with
            // by ObjInfoCollectionProc above.
            OiRunStyle(w, run);
        } else if (OiIsShapeControl(p, id) && e->control.a && !e->control.b) {
            // The focus left a typed value: the others follow it.
            OiReadShape(w, run, id);
        } else if (p.lineStart && id >= p.lineStart && id <= p.lineEnd + 1 && e->control.a && !e->control.b) {
            // Any of the line's controls, the length included, leads to the same reading of the
            // whole line; with ends at 4 to 7 and the length at 8, the upper bound of `lineEnd` +
            // 1 stops at 7, and the length is read on OK.
            OiReadLine(w, run);
        }
    }
    return 1;
}

// ---- the page's controls ------------------------------------------------------------

struct PageLayout {
    // Builds the control list from top to bottom; `y` is the top of the next row. The object must
    // live until the dialog has run, because the definitions point at strings held in `texts`.
    std::vector<PwlControlDef> defs;
    std::vector<std::string> texts;  // kept alive while the page is created
    int y = 8;
    bool editable = false;

    // The pointer stays good only while `texts` does not reallocate: short strings may keep their
    // characters inside the string object, which would then move. The builders reserve room first,
    // and a page with more captions needs a larger reserve.
    const char* Keep(const std::string& s) {
        texts.push_back(s);
        return texts.back().c_str();
    }
    // A captioned row of `count` values from `id`, each followed by its unit label.
    void Row(const std::string& caption, int id, int count, int label, bool labelEach, int labelWidth = 60) {
        // DialogDef takes top, left, bottom, right. Captions and labels start two units lower than
        // the value so that their text lines up with it.
        defs.push_back(DialogDef(kPwlCtlText, y + 2, 8, y + 12, 70, Keep(caption), 0));
        // Two values with a label each lie at 74 to 144 and 212 to 282, their labels at 148 to 208
        // and 286 to 346. With one common label the second value starts at 148 and the label at
        // 222.
        int x = 74;
        for (int i = 0; i < count; ++i) {
            const int type = editable ? kPwlCtlEdit : kPwlCtlText;
            defs.push_back(DialogDef(type, y, x, y + 12, x + 70, "", id + i));
            x += 74;
            // With `labelEach` the labels are numbered in step with the values; otherwise a single
            // label follows the last value under the number given. A label number of 0 leaves it
            // out.
            if (label && (labelEach || i == count - 1)) {
                defs.push_back(DialogDef(kPwlCtlText, y + 2, x, y + 12, x + labelWidth, "",
                                         label + (labelEach ? i : 0)));
                x += labelWidth + 4;
            }
        }
        y += 16;
    }
    void Text(int id) {
        defs.push_back(DialogDef(kPwlCtlText, y, 8, y + 10, 380, "", id));
        y += 14;
    }
};

std::vector<PwlControlDef> OiBuildPage(const PageIds& p, bool editable, ObjectKind kind, PageLayout* l) {
    // The room must be reserved before the first Keep, because pointers handed out earlier would
    // dangle after a reallocation.
    l->texts.reserve(64);
    l->editable = editable;
    const std::string title = LoadResString(kind == kObjPoint       ? kStrObjInfoPointTitle
                                            : kind == kObjLine      ? kStrObjInfoLineTitle
                                            : kind == kObjArc       ? kStrObjInfoArcTitle
                                            : kind == kObjEllipse   ? kStrObjInfoEllipseTitle
                                            : kind == kObjRect      ? kStrObjInfoRectTitle
                                            : kind == kObjRoundRect ? kStrObjInfoRoundRectTitle
                                            : kind == kObjPolyline  ? kStrObjInfoPolylineTitle
                                            : kind == kObjRegion    ? kStrObjInfoRegionTitle
                                            : kind == kObjText      ? kStrObjInfoTextTitle
                                                                    : kStrObjInfoMultipointTitle);
    // The chain above has no case for a collection and ends in the multipoint title, so a
    // collection's title is set here.
    const std::string shownTitle = kind == kObjCollection ? std::string("Collection Object") : title;
    // The dialog itself must be the first entry, as its size is filled in through defs[0] once the
    // rows are known.
    l->defs.push_back(DialogDef(kPwlTypeModal, 40, 40, 0, 0, l->Keep(shownTitle), 0));
    if (p.text) {
        l->defs.push_back(DialogDef(kPwlCtlText, l->y + 2, 8, l->y + 12, 70,
                                    l->Keep(LoadResString(kStrObjInfoTextCaption)), 0));
        // A read-only page still uses an edit control here, with the read-only flag, while Row
        // shows single values as plain text.
        l->defs.push_back(DialogDef(kPwlCtlEdit, l->y, 74, l->y + 40, 366, "", p.text,
                                    kPwlCtlMultiple | (editable ? 0 : static_cast<int>(kPwlCtlReadOnly))));
        l->y += 44;
        l->defs.push_back(DialogDef(kPwlCtlPushButton, l->y, 74, l->y + 14, 144,
                                    l->Keep(LoadResString(kStrObjInfoFont)), p.font));
        l->y += 18;
        // Three radio groups: label line, justification, spacing.
        const struct {
            MessageId caption;
            int first;
            MessageId names[3];
        } groups[] = {
            {kStrObjInfoLabelLine,
             p.labelLine,
             {kStrObjInfoLineNone, kStrObjInfoLineSimple, kStrObjInfoLineArrow}},
            {kStrObjInfoJustify,
             p.justify,
             {kStrObjInfoJustLeft, kStrObjInfoJustCentre, kStrObjInfoJustRight}},
            {kStrObjInfoSpacing,
             p.spacing,
             {kStrObjInfoSpacingSingle, kStrObjInfoSpacingHalf, kStrObjInfoSpacingDouble}},
        };
        // The label-line group stands first on the page although its numbers are the highest;
        // position and number are independent.
        for (const auto& g : groups) {
            l->defs.push_back(
                DialogDef(kPwlCtlText, l->y + 2, 8, l->y + 12, 70, l->Keep(LoadResString(g.caption)), 0));
            for (int i = 0; i < 3; ++i)
                l->defs.push_back(DialogDef(kPwlCtlRadio, l->y, 74 + i * 74, l->y + 12, 144 + i * 74,
                                            l->Keep(LoadResString(g.names[i])), g.first + i,
                                            i == 2 ? static_cast<int>(kPwlCtlRadioGroupEnd) : 0));
            if (g.first == p.labelLine)
                l->defs.push_back(DialogDef(kPwlCtlPushButton, l->y - 1, 296, l->y + 13, 366,
                                            l->Keep(LoadResString(kStrObjInfoLinePen)), p.textPen));
            l->y += 16;
        }
        l->Row(LoadResString(kStrObjInfoAngle), p.angle, 1, p.angleLabelId, false);
    }
    if (p.lineStart) {
        l->Row(LoadResString(kStrObjInfoStart), p.lineStart, 2, p.lineLabel1, false);
        l->Row(LoadResString(kStrObjInfoEnd), p.lineEnd, 2, p.lineLabel2, false);
        l->Row(LoadResString(kStrObjInfoLengthCaption), p.length, 1, p.lengthLabel, false);
    }
    // Two rows share the four rectangle numbers: `rect` and `rect` + 1 for the lower left corner,
    // + 2 and + 3 for the upper right, with the labels in step.
    if (p.rect) {
        l->Row(LoadResString(kStrObjInfoLowerLeft), p.rect, 2, p.rectLabel, true);
        l->Row(LoadResString(kStrObjInfoUpperRight), p.rect + 2, 2, p.rectLabel + 2, true);
    }
    if (p.centre)
        l->Row(LoadResString(kind == kObjPoint ? kStrObjInfoPoint : kStrObjInfoCentre), p.centre, 2,
               p.centreLabel, false);
    if (p.width) {
        // Ellipses and arcs are captioned as half sizes. This must agree with kObjInfoHalfSizes,
        // which ObjectInfoDialog sets for the same two kinds, or caption and number would not
        // match.
        const bool half = kind == kObjEllipse || kind == kObjArc;
        // Room for the unit and the way it was measured.
        constexpr int kMeasureLabel = 130;
        l->Row(LoadResString(half ? kStrObjInfoSemiX : kStrObjInfoWidth), p.width, 1, p.widthLabel, false,
               kMeasureLabel);
        l->Row(LoadResString(half ? kStrObjInfoSemiY : kStrObjInfoHeight), p.height, 1, p.heightLabel, false,
               kMeasureLabel);
    }
    if (p.angles) l->Row(LoadResString(kStrObjInfoAngles), p.angles, 2, 0, false);
    if (p.radius) l->Row(LoadResString(kStrObjInfoRadius), p.radius, 1, p.radiusLabel, false);
    for (int id : p.measure)
        if (id) l->Text(id);
    if (p.collection) {
        // The same order as kCollectionGroups: region, polyline, multipoint.
        const MessageId captions[] = {kStrObjInfoRegionTitle, kStrObjInfoPolylineTitle,
                                      kStrObjInfoMultipointTitle};
        for (int g = 0; g < 3; ++g) {
            const CollectionGroup& group = kCollectionGroups[g];
            l->defs.push_back(DialogDef(kPwlCtlText, l->y, 8, l->y + 10, 200,
                                        l->Keep(LoadResString(captions[g])), group.caption));
            l->defs.push_back(DialogDef(kPwlCtlPushButton, l->y - 2, 296, l->y + 12, 366,
                                        l->Keep(LoadResString(kStrObjInfoStyle)), group.style,
                                        editable ? 0 : static_cast<int>(kPwlCtlDisabled)));
            l->y += 16;
            for (int id : group.measure)
                if (id) l->Text(id);
            // Only the polyline group has a smooth box. It is created enabled in both kinds of
            // page and OiShowCollection sets its real state.
            if (group.smooth) {
                l->defs.push_back(DialogDef(kPwlCtlCheckBox, l->y, 8, l->y + 12, 120,
                                            l->Keep(LoadResString(kStrObjInfoSmooth)), group.smooth));
                l->y += 16;
            }
        }
    }
    if (p.smooth) {
        l->defs.push_back(DialogDef(kPwlCtlCheckBox, l->y, 8, l->y + 12, 120,
                                    l->Keep(LoadResString(kStrObjInfoSmooth)), p.smooth,
                                    editable ? 0 : static_cast<int>(kPwlCtlDisabled)));
        l->y += 16;
    }
    // The buttons share one row below the last entry, and `x` moves on past each, so a page
    // without a style button or Cancel closes up the gap.
    const int by = l->y + 6;
    int x = 8;
    if (p.style) {
        l->defs.push_back(DialogDef(kPwlCtlPushButton, by, x, by + 14, x + 70,
                                    l->Keep(LoadResString(kStrObjInfoStyle)), p.style,
                                    editable ? 0 : static_cast<int>(kPwlCtlDisabled)));
        x += 76;
    }
    l->defs.push_back(DialogDef(kPwlCtlPushButton, by, x, by + 14, x + 50, "OK", 1, kPwlCtlDefault));
    x += 56;
    if (editable) {
        l->defs.push_back(
            DialogDef(kPwlCtlPushButton, by, x, by + 14, x + 50, l->Keep(LoadResString(kStrCancel)), 2));
        x += 56;
    }
    l->defs.push_back(DialogDef(kPwlCtlPushButton, by, x, by + 14, x + 50,
                                l->Keep(LoadResString(kStrObjInfoHelp)), p.help));
    // The dialog's size from its rows.
    int right = 0;
    // The widest control sets the dialog's width. The entry for the dialog itself still has right
    // 0 here and does not count.
    for (const PwlControlDef& d : l->defs) right = std::max<int>(right, d.rect.right);
    // The dialog's rectangle starts at 40, so 40 is added to both extents. The button row ends at
    // `by` + 14, which leaves 8 units below it; on the right there are 10.
    l->defs[0].rect.bottom = static_cast<int16_t>(40 + by + 22);
    l->defs[0].rect.right = static_cast<int16_t>(40 + right + 10);
    // An empty entry ends the list. It is added after the size has been worked out.
    l->defs.push_back(PwlControlDef{});
    return l->defs;
}

// ---- after the page -----------------------------------------------------------------

bool OiSamePoint(DPoint a, DPoint b) {
    return a.x == b.x && a.y == b.y;
}

bool OiSameRect(const DRect& a, const DRect& b) {
    return a.x1 == b.x1 && a.y1 == b.y1 && a.x2 == b.x2 && a.y2 == b.y2;
}

// Tenths of degrees, rounded half away from zero, within 0..3600.
std::int16_t OiTenths(double degrees) {
    // Examples: 12.34 gives 123, and 360 gives 3600 and stays so, whereas a text's angle wraps to
    // 0.
    const double t = std::round(degrees * 10);
    return static_cast<std::int16_t>(std::clamp(t, 0.0, 3600.0));
}

// The object copy made what the page left; true when anything changed.
bool OiApplyPage(ObjectInfoRec* r, const PageRun& run) {
    MapObject& o = r->object;
    bool changed = run.styleChanged;
    // A moved centre moves the rectangle with it (the pages keep them linked).
    const bool rectChanged = !OiSameRect(r->edited, r->original);
    switch (o.kind) {
        case kObjPoint:
            if (!OiSamePoint(r->editedCentre, r->originalCentre)) {
                const IntPoint p = OiFromDisplay(*r, r->editedCentre);
                o.u.point.x = p.x;
                o.u.point.y = p.y;
                // A point's bounds are the point itself and have to follow it.
                o.bounds = IntRect{p.x, p.y, p.x, p.y};
                changed = true;
            }
            break;
        case kObjLine:
            // Compared with the ends as first shown, not with the last shown ones, which
            // OiReadLine keeps moving.
            if (!OiSamePoint(r->lineStart, run.lineFirstStart) ||
                !OiSamePoint(r->lineEnd, run.lineFirstEnd)) {
                // Once one end has changed, both are converted back from the shown values, and the
                // bounds are rebuilt from the new integers in sorted order.
                const IntPoint a = OiFromDisplay(*r, r->lineStart), b = OiFromDisplay(*r, r->lineEnd);
                o.u.line = {a.x, a.y, b.x, b.y};
                o.bounds =
                    IntRect{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
                changed = true;
            }
            break;
        case kObjArc:
            if (rectChanged) {
                o.u.arc.rect = OiRectFromDisplay(*r, r->edited);
                changed = true;
            }
            // The two angles are written together, even if only one was retyped.
            if (r->startAngle != r->shownStartAngle || r->endAngle != r->shownEndAngle) {
                o.u.arc.start = OiTenths(r->startAngle);
                o.u.arc.end = OiTenths(r->endAngle);
                changed = true;
            }
            // An arc's bounds are those of the drawn piece, not of its ellipse, so a new rectangle
            // or new angles both require working them out afresh.
            if (changed) o.bounds = ArcObjComputeBounds(&o);
            break;
        case kObjRoundRect:
            // A negative radius is ignored. The radius is turned into coordinates at the centre of
            // the edited rectangle, which is the reverse of how ObjectInfoDialog measured it.
            if (r->radius != r->shownRadius && r->radius >= 0) {
                // A segment of twice the radius from the centre gives the corner diameter.
                const double mx = (r->edited.x1 + r->edited.x2) / 2, my = (r->edited.y1 + r->edited.y2) / 2;
                // A short starting segment that gives the direction: for edges 0 and 8 it runs
                // from 4 to just above 6. The tiny addition keeps its length above zero when the
                // rectangle has no width.
                DPoint a{mx, my}, b{mx + (r->edited.x2 - r->edited.x1) / 4 + 1e-9, my};
                std::int16_t kind = 0;
                CSysAdjustLineLength(
                    &a, &b, &r->windowSys, 2 * r->radius, static_cast<std::int16_t>(OiDistanceUnit(*r)),
                    static_cast<std::int16_t>(OiCoordUnit(*r)), r->distanceType, &kind, 0, 1);
                const IntPoint ia = OiFromDisplay(*r, a), ib = OiFromDisplay(*r, b);
                o.u.roundRect.cornerX = std::abs(ib.x - ia.x);
                o.u.roundRect.cornerY = std::abs(ib.x - ia.x);
                changed = true;
            }
            [[fallthrough]];
        case kObjRect:
        case kObjEllipse:
            if (rectChanged) {
                // A round rectangle arrives here as well by falling through, so radius and
                // rectangle can change in the same OK.
                o.bounds = OiRectFromDisplay(*r, r->edited);
                changed = true;
            }
            break;
        case kObjText:
            // The call stands first so that it is made even when a change is already known; the
            // other way round, || would skip it.
            changed = OiApplyText(r) || changed;
            break;
        case kObjPolyline:
            if (r->smooth != r->shownSmooth) {
                // From here a polyline falls through to the rectangle test below, so smoothing and
                // a new size are both applied. The collection test on the way has no effect on it,
                // as only collection pages set that flag.
                const std::int16_t v = static_cast<std::int16_t>(r->smooth);
                SetObjectAttribute(&o, kAttrPolySmooth, &v);
                changed = true;
            }
            [[fallthrough]];
        case kObjCollection:
            // The parts' styles and smoothing were edited in place.
            if (run.partSmoothChanged) changed = true;
            [[fallthrough]];
        case kObjRegion:
        case kObjMultipoint:
            if (rectChanged) {
                // These kinds have no rectangle of their own to set; their nodes are fitted into
                // the new one. The object counts as changed only if the fitting reports success.
                const IntRect target = OiRectFromDisplay(*r, r->edited);
                if (ObjFitToRect(&o, &target)) changed = true;
            }
            break;
        default:
            break;
    }
    return changed;
}

// The kinds for which OiIdsFor has a page. Both lists must grow together: a kind accepted here
// without an entry there would open a dialog with no number.
bool OiServed(ObjectKind kind) {
    switch (kind) {
        case kObjPoint:
        case kObjLine:
        case kObjArc:
        case kObjEllipse:
        case kObjRect:
        case kObjRoundRect:
        case kObjPolyline:
        case kObjRegion:
        case kObjMultipoint:
        case kObjCollection:
        case kObjText:
            return true;
        default:
            return false;
    }
}

}  // namespace

void ObjInfoRefresh(PwlWindow* dialog, int rectId, int rectLabelId, int centreId, int centreLabelId,
                    int widthId, int widthLabelId, int heightId, int heightLabelId, ObjectInfoRec* r) {
    (void)rectLabelId, (void)centreLabelId;
    // The first call shows every group the page has, whatever the flags say; later calls show just
    // the groups whose flags the ObjInfo functions have set.
    const bool first = !(r->flags & kObjInfoOriginals);
    if (rectId && (first || (r->flags & kObjInfoRectEdited))) {
        // The record takes over the numbers as shown. On pages without rectangle controls the
        // edges keep their full precision.
        r->edited.x1 = OiShowValue(dialog, rectId, r->edited.x1);
        r->edited.y1 = OiShowValue(dialog, rectId + 1, r->edited.y1);
        r->edited.x2 = OiShowValue(dialog, rectId + 2, r->edited.x2);
        r->edited.y2 = OiShowValue(dialog, rectId + 3, r->edited.y2);
    }
    if (centreId && (first || (r->flags & kObjInfoShowCentre))) {
        r->editedCentre.x = OiShowValue(dialog, centreId, r->editedCentre.x);
        r->editedCentre.y = OiShowValue(dialog, centreId + 1, r->editedCentre.y);
    }
    if (widthId && (first || (r->flags & kObjInfoShowSize))) {
        // The sizes are derived from the edited rectangle each time and not kept separately, so
        // this must come after the edges were shown and rounded.
        const int half = (r->flags & kObjInfoHalfSizes) ? 1 : 0;
        r->width = DlgSetRectWidth(dialog, widthId, widthLabelId, half, r->edited, &r->windowSys,
                                   &r->distanceFormat, OiCoordUnit(*r), r->distanceType);
        if (heightId)
            r->height = DlgSetRectHeight(dialog, heightId, heightLabelId, half, r->edited, &r->windowSys,
                                         &r->distanceFormat, OiCoordUnit(*r), r->distanceType);
    }
    if (first) {
        // Recorded after the showing above, so the baseline contains the rounded numbers. Taken
        // earlier, it would make an untouched page look edited.
        r->original = r->edited;
        r->originalCentre = r->editedCentre;
        r->flags |= kObjInfoOriginals;
    }
    // The requests are used up. A further call with nothing changed writes no control.
    r->flags &= ~(kObjInfoRectEdited | kObjInfoShowCentre | kObjInfoShowSize);
}

void ObjInfoRectToCentre(ObjectInfoRec* r) {
    const DRect& o = r->original;
    const DRect& e = r->edited;
    // A rectangle with no extent, as a point or a straight line along an axis has, would divide by
    // zero, so 1 takes the place of the extent.
    const double ow = o.x2 - o.x1 != 0 ? o.x2 - o.x1 : 1, oh = o.y2 - o.y1 != 0 ? o.y2 - o.y1 : 1;
    // The centre keeps its relative place, since a centroid need not lie in the middle. With an
    // original from 0 to 10, a centre at 4 and edges typed as 0 and 20, the new centre is 0 + 4 *
    // 20 / 10 = 8.
    r->editedCentre.x = e.x1 + (r->originalCentre.x - o.x1) * (e.x2 - e.x1) / ow;
    r->editedCentre.y = e.y1 + (r->originalCentre.y - o.y1) * (e.y2 - e.y1) / oh;
    // The centre and the sizes need showing again. The edges do not: their controls already hold
    // what was typed.
    r->flags |= kObjInfoShowCentre | kObjInfoShowSize;
    r->flags &= ~kObjInfoRectEdited;
}

void ObjInfoCentreToRect(ObjectInfoRec* r) {
    const DRect& o = r->original;
    DRect& e = r->edited;
    const double ow = o.x2 - o.x1 != 0 ? o.x2 - o.x1 : 1, oh = o.y2 - o.y1 != 0 ? o.y2 - o.y1 : 1;
    // First the place the centre has in the present rectangle, worked out as in
    // ObjInfoRectToCentre, so that earlier resizing is taken into account.
    const double px = e.x1 + (r->originalCentre.x - o.x1) * (e.x2 - e.x1) / ow;
    const double py = e.y1 + (r->originalCentre.y - o.y1) * (e.y2 - e.y1) / oh;
    // The rectangle is shifted by what is missing. Continuing with edges 0 and 20 and the centre
    // at 8, a typed 11 shifts by 3 and gives edges 3 and 23; the size in coordinates stays the
    // same.
    const double dx = r->editedCentre.x - px, dy = r->editedCentre.y - py;
    e = DRect{e.x1 + dx, e.y1 + dy, e.x2 + dx, e.y2 + dy};
    // The sizes are shown again although the coordinates' extent is unchanged, because the same
    // extent can measure differently at another place on the earth.
    r->flags |= kObjInfoRectEdited | kObjInfoShowSize;
    r->flags &= ~kObjInfoShowCentre;
}

namespace {
// A width or height typed: the middle line's far end moved until its length is
// the value, and the rectangle grown on both sides alike so its centre stays.
void OiSizeToRect(ObjectInfoRec* r, double value, bool horizontal) {
    DRect& e = r->edited;
    const bool half = r->flags & kObjInfoHalfSizes;
    // The line runs through the middle of the rectangle, the same one OiMeasureSize and the shown
    // values use, so typed and shown sizes mean the same distance.
    const double mx = (e.x1 + e.x2) / 2, my = (e.y1 + e.y2) / 2;
    DPoint a = horizontal ? DPoint{half ? mx : e.x1, my} : DPoint{mx, half ? my : e.y1};
    DPoint b = horizontal ? DPoint{e.x2, my} : DPoint{mx, e.y2};
    // The far end is remembered because the adjusting call overwrites `b`.
    const DPoint far = b;
    std::int16_t kind = 0;
    CSysAdjustLineLength(&a, &b, &r->windowSys, value, static_cast<std::int16_t>(OiDistanceUnit(*r)),
                         static_cast<std::int16_t>(OiCoordUnit(*r)), r->distanceType, &kind, half ? 0 : 1,
                         horizontal ? 1 : 0);
    if (horizontal) {
        // With half sizes, edges 6 and 14 and a centre at 10: if the typed value brings the far
        // end to 16, `d` is 2 and the edges become 4 and 16, still centred on 10.
        const double d = b.x - far.x;
        e.x1 -= d;
        e.x2 += d;
    } else {
        const double d = b.y - far.y;
        e.y1 -= d;
        e.y2 += d;
    }
    // Only the edges are to be shown again. The centre has not moved, and the size control holds
    // what the user typed.
    r->flags |= kObjInfoRectEdited;
    r->flags &= ~(kObjInfoShowCentre | kObjInfoShowSize);
    // The record's sizes are brought in line with the new edges, so the next reading of the size
    // controls compares with current values.
    OiMeasureSize(r);
}
}  // namespace

void ObjInfoWidthToRect(ObjectInfoRec* r, double width) {
    OiSizeToRect(r, width, true);
}

void ObjInfoHeightToRect(ObjectInfoRec* r, double height) {
    OiSizeToRect(r, height, false);
}

// ---- the layout frame page --------------------------------------------------------------
// Values are plain numbers in the layout's paper unit; the rectangle is the
// frame's as the layout table keeps it (y growing down the page).

namespace {

// Numbers 5 to 12 hold the geometry without a gap: four edges, two centre values, width, height.
// OifIsGeometry and the loop run on OK depend on that.
enum : int {
    kOifWindow = 4,
    kOifRect = 5,  // 5 .. 8
    kOifCentre = 9,
    kOifWidth = 11,
    kOifHeight = 12,
    kOifScaleCaption = 13,
    kOifScale = 14,
    kOifRectLabel = 15,  // 15 .. 18
    kOifCentreLabel = 19,
    kOifWidthLabel = 21,
    kOifHeightLabel = 22,
    kOifScaleUnit = 23,
    kOifFill = 24,
    kOifHelp = 25,
    kOifKeepScale = 26,
    kOifKeepZoom = 27,
};
// The window list is filled and its choice read with the same kind test and these same flags.
constexpr int kOifPickFlags = 0x204;
constexpr int kOifStoreTag = 20;

// The keep-scale choice the last confirmed frame page left, for the next one.
std::int16_t gFrameKeepScale = 0;

// The state of one open frame page. The edits go to `frame`, a copy, and ObjInfoFrameDialog writes
// it back after a confirmed OK. `layoutWindow` and `layout` are borrowed.
struct FrameRun {
    PwlWindow* layoutWindow = nullptr;
    LayoutRec* layout = nullptr;
    MapObject frame{};  // the copy the page edits
    std::int32_t row = 0;
    DRect original{}, edited{};  // paper units, as shown
    DPoint centre{};
    double width = 0, height = 0;
    double scale = -1;       // map distance (the map's unit) per paper unit
    double shownScale = -1;  // as the page showed it, to tell a typed one
    bool scaleTyped = false;
    bool ratio = false;  // the scale is shown as a plain ratio
    bool keepScale = false;
    bool editable = false, confirmed = false;
    double twipsPerUnit = kTwipsPerInch;
    int paperUnit = kUnitInch;
};

double OifToUnits(const FrameRun& r, std::int32_t twips) {
    // With 1440 twips to the unit, 2880 twips are shown as 2.
    return twips / r.twipsPerUnit;
}

IntRect OifTwips(const FrameRun& r, const DRect& d) {
    // Rounded to the nearest twip and then put in order, so edges typed crosswise still give a
    // proper rectangle. The page's own values are not reordered.
    IntRect t{static_cast<std::int32_t>(std::lround(d.x1 * r.twipsPerUnit)),
              static_cast<std::int32_t>(std::lround(d.y1 * r.twipsPerUnit)),
              static_cast<std::int32_t>(std::lround(d.x2 * r.twipsPerUnit)),
              static_cast<std::int32_t>(std::lround(d.y2 * r.twipsPerUnit))};
    RectNormalize(&t);
    return t;
}

MapWinRec* OifMap(const FrameRun& r) {
    int kind = 0;
    PwlWindow* w = LayoutFrameWindow(&r.frame, &kind);
    // Null for a frame that shows another kind of window or none. Callers use this as the test for
    // whether a scale makes sense.
    return kind == kWinKindMap ? MapWinFromWindow(w) : nullptr;
}

// The scale the frame's rectangle gives the map it shows (per paper unit), or -1.
double OifMeasureScale(FrameRun* r) {
    if (!OifMap(*r)) return -1;
    // The measure is taken on a copy that carries the edited rectangle, so the scale follows the
    // page before anything has been stored.
    MapObject probe = r->frame;
    probe.bounds = OifTwips(*r, r->edited);
    DRect inches{};
    const double perInch = LayoutFrameScale(r->layoutWindow, &probe, &inches, nullptr, nullptr);
    // From per inch to per paper unit: with a unit of 720 twips, half an inch, 10 map units per
    // inch become 10 * 720 / 1440 = 5.
    return perInch * r->twipsPerUnit / kTwipsPerInch;
}

void OifShowGeometry(PwlWindow* w, FrameRun* r, bool rect, bool centre, bool size) {
    DRect& e = r->edited;
    // Order matters: the edges are shown and rounded first, then centre and size are worked out
    // from the rounded edges, so the numbers on the page agree with each other.
    if (rect) {
        e.x1 = OiShowValue(w, kOifRect, e.x1);
        e.y1 = OiShowValue(w, kOifRect + 1, e.y1);
        e.x2 = OiShowValue(w, kOifRect + 2, e.x2);
        e.y2 = OiShowValue(w, kOifRect + 3, e.y2);
    }
    if (centre) {
        r->centre = DPoint{(e.x1 + e.x2) / 2, (e.y1 + e.y2) / 2};
        r->centre.x = OiShowValue(w, kOifCentre, r->centre.x);
        r->centre.y = OiShowValue(w, kOifCentre + 1, r->centre.y);
    }
    if (size) {
        r->width = OiShowValue(w, kOifWidth, e.x2 - e.x1);
        r->height = OiShowValue(w, kOifHeight, e.y2 - e.y1);
    }
}

// The scale row: for a map frame the scale in the map's distance unit per
// paper unit, or with the ratio preference as a plain ratio.
void OifShowScale(PwlWindow* w, FrameRun* r) {
    MapWinRec* map = OifMap(*r);
    const bool isMap = map != nullptr;
    // Caption and unit stay enabled for a map frame on a read-only page, while the entry and the
    // two radio buttons need an editable page. For a frame without a map the whole row is greyed.
    for (int id : {kOifScaleCaption, kOifScale, kOifScaleUnit, kOifKeepScale, kOifKeepZoom})
        DlgEnableControl(w, id, isMap && (r->editable || id == kOifScaleCaption || id == kOifScaleUnit));
    if (!isMap) {
        // A scale of -1 marks that there is none; OifApplyZoom does nothing for it.
        r->scale = r->shownScale = -1;
        DlgSetItemText(w, kOifScale, "");
        DlgSetItemText(w, kOifScaleUnit, "");
        return;
    }
    r->scale = OifMeasureScale(r);
    const int mapUnit = map->content->distanceUnits.unit;
    if (r->ratio) {
        double ratio = 0;
        // The scale is a map distance per paper unit. Turning that distance into the paper unit
        // gives the ratio: 1 km per centimetre is 100000.
        UnitsConvert(&ratio, r->paperUnit, r->scale, mapUnit);
        DlgSetItemText(w, kOifScaleCaption, LoadResString(kStrObjInfoFrameRatio));
        ratio = OiShowValue(w, kOifScale, ratio);
        // The rounded ratio on the page is turned back into a scale, so that reading the control
        // later gives the same scale if it was not touched.
        UnitsConvert(&r->scale, mapUnit, ratio, r->paperUnit);
        DlgSetItemText(w, kOifScaleUnit, "");
    } else {
        DlgSetItemText(w, kOifScaleCaption,
                       OiFormatted(kStrObjInfoFrameScale, OiUnitText(r->paperUnit).c_str()).c_str());
        r->scale = OiShowValue(w, kOifScale, r->scale);
        DlgSetItemText(w, kOifScaleUnit, OiUnitText(mapUnit).c_str());
    }
    // The baseline by which LayoutFrameApplyScale tells a typed scale from an untouched one.
    r->shownScale = r->scale;
}

// The fill option's box: shown, and checked by the frame's option bit, unless
// the frame shows a browser, a graph or a cartographic legend.
void LayoutFrameOptionShow(const FrameRun* r, PwlWindow* dialog) {
    int kind = 0;
    LayoutFrameWindow(&r->frame, &kind);
    const bool shown = kind != kWinKindBrowser && kind != kWinKindGraph && kind != kWinKindCartLegend;
    // The kind of window can change while the page is open, so this is called again after control
    // events and hides or shows the box each time.
    DlgShowControl(dialog, kOifFill, shown);
    if (shown) DlgSetChecked(dialog, kOifFill, (r->frame.u.frame.flags & 1) != 0);
}

// A scale typed: it becomes the frame's; with keep scale on the frame takes
// the size that shows the map's present view at that scale. Not above 0: ignored.
void LayoutFrameApplyScale(FrameRun* r, PwlWindow* dialog) {
    MapWinRec* map = OifMap(*r);
    double value = 0;
    // A frame without a map, unreadable text, zero and negative values are left without effect,
    // and the scale stays as it was.
    if (!map || !DlgTextToDouble(DlgControlText(dialog, kOifScale).c_str(), &value) || value <= 0) return;
    double scale = value;
    if (r->ratio) UnitsConvert(&scale, map->content->distanceUnits.unit, value, r->paperUnit);
    // A relative tolerance, unlike the exact tests elsewhere, because with the ratio display the
    // value goes through a unit conversion and may differ in its last digits.
    const bool typed = std::fabs(scale - r->shownScale) > 1e-12 * std::max(1.0, std::fabs(scale));
    if (!typed && !r->keepScale) return;
    r->scale = scale;
    // Once a scale has been typed the mark stays, even if a later reading finds no new one.
    // ObjInfoFrameDialog needs it to know that the map's zoom has to follow.
    r->scaleTyped = r->scaleTyped || typed;
    // Without keep scale the frame's size is left alone; OifApplyZoom adjusts the map once the
    // page has closed.
    if (!r->keepScale) return;
    // The width that shows the map's view at the scale; the height follows
    // the frame's shape when it is filled, else the map's with a margin.
    const double oldWidth = r->edited.x2 - r->edited.x1, oldHeight = r->edited.y2 - r->edited.y1;
    // The zoom is the width of the map's view in its distance unit, so a zoom of 50 at 10 per
    // paper unit needs a frame 5 wide.
    const double width = map->content->zoom / scale;
    double height = 0;
    if (r->frame.u.frame.flags & 1) {
        // A filled frame keeps its own proportions: one of 4 by 3 becomes 5 by 3.75.
        height = oldWidth > 0 ? oldHeight * width / oldWidth : oldHeight;
    } else {
        const double vw = map->content->view.x2 - map->content->view.x1,
                     vh = map->content->view.y2 - map->content->view.y1;
        // Otherwise the map's proportions count: a view of 40 by 30 gives 5 * 0.75 * 1.01 =
        // 3.7875. A view without width falls back to the old height.
        height = (vw > 0 ? width * std::fabs(vh / vw) : oldHeight) * 1.01;
    }
    const double cx = (r->edited.x1 + r->edited.x2) / 2, cy = (r->edited.y1 + r->edited.y2) / 2;
    // Grown or shrunk about its centre. The edges are then shown and rounded, and centre and sizes
    // follow from them.
    r->edited = DRect{cx - width / 2, cy - height / 2, cx + width / 2, cy + height / 2};
    OifShowGeometry(dialog, r, true, true, true);
    // The scale just applied becomes the baseline, so reading the same text again on OK does not
    // count as newly typed.
    r->shownScale = r->scale;
}

// Reads a geometry control the focus left; the others follow it.
void OifReadGeometry(PwlWindow* w, FrameRun* r, int id) {
    DRect& e = r->edited;
    if (id >= kOifRect && id < kOifRect + 4) {
        double* v[] = {&e.x1, &e.y1, &e.x2, &e.y2};
        // The array leads from the control number to its edge, for instance kOifRect + 2 to x2.
        // Only the edge that was left is read.
        const double was = *v[id - kOifRect];
        *v[id - kOifRect] = OiReadValue(w, id, was);
        if (*v[id - kOifRect] == was) return;
        OifShowGeometry(w, r, false, true, true);
    } else if (id == kOifCentre || id == kOifCentre + 1) {
        const DPoint was = r->centre;
        DPoint now{OiReadValue(w, kOifCentre, was.x), OiReadValue(w, kOifCentre + 1, was.y)};
        if (now.x == was.x && now.y == was.y) return;
        const double dx = now.x - was.x, dy = now.y - was.y;
        // The frame moves as a whole by the difference between the typed and the shown centre.
        e = DRect{e.x1 + dx, e.y1 + dy, e.x2 + dx, e.y2 + dy};
        OifShowGeometry(w, r, true, false, false);
        // The centre was not shown again, so its control keeps what was typed; the record has to
        // be given that value here to match.
        r->centre = now;
    } else if (id == kOifWidth || id == kOifHeight) {
        const bool horizontal = id == kOifWidth;
        const double was = horizontal ? r->width : r->height;
        const double now = OiReadValue(w, id, was);
        // A size of zero or less is dropped. Leaving early also skips OifShowScale, so on OK a
        // scale typed but not yet taken is not overwritten by untouched geometry.
        if (now == was || now <= 0) return;
        if (horizontal) {
            const double cx = (e.x1 + e.x2) / 2;
            // The centre stays: edges 1 and 5 with a typed width of 6 become 0 and 6.
            e.x1 = cx - now / 2, e.x2 = cx + now / 2;
        } else {
            const double cy = (e.y1 + e.y2) / 2;
            e.y1 = cy - now / 2, e.y2 = cy + now / 2;
        }
        OifShowGeometry(w, r, true, false, true);
    } else {
        return;
    }
    // Reached only after a real change: the scale depends on the frame's rectangle and is measured
    // and shown again.
    OifShowScale(w, r);
}

bool OifIsGeometry(int id) {
    return (id >= kOifRect && id <= kOifHeight);
}

void OifChooseWindow(PwlWindow* w, FrameRun* r) {
    int kind = 0;
    PwlWindow* chosen = DlgGetChosenWindow(w, kOifWindow, WinKindPrintable, &kind, kOifPickFlags);
    // No choice, or the same window of the same kind, leaves the frame as it is, so the title is
    // not rewritten and nothing counts as changed.
    if (!chosen) return;
    int wasKind = 0;
    PwlWindow* was = LayoutFrameWindow(&r->frame, &wasKind);
    if (chosen == was && kind == wasKind) return;
    r->frame.u.frame.window = LayoutSysIdOf(chosen);
    // In this record `title` holds the kind of window as a number, and the text goes into
    // `windowTitle`, cut to the room there.
    r->frame.u.frame.title = kind;
    char title[256] = {};
    LayoutSysTitle(chosen, title, sizeof title);
    StrCopyBounded(r->frame.u.frame.windowTitle, title, sizeof r->frame.u.frame.windowTitle);
    // A cartographic legend cannot have the fill option: LayoutFrameOptionShow hides its box, so a
    // bit left on could not be switched off by the user.
    if (kind == kWinKindCartLegend) r->frame.u.frame.flags &= static_cast<std::uint8_t>(~1u);
    OifShowScale(w, r);
}

std::int32_t ObjInfoFrameProc(PwlWindow* w, PwlEvent* e) {
    auto* r = reinterpret_cast<FrameRun*>(pwl_win_get_data(w));
    if (!r) return 1;
    if (e->kind == kPwlEvCreate) {
        DlgCenter(w);
        DlgFillWindowList(w, kOifWindow, WinKindPrintable, kOifPickFlags);
        int kind = 0;
        PwlWindow* shown = LayoutFrameWindow(&r->frame, &kind);
        DlgSetWindowItem(w, kOifWindow, shown, kind);
        DlgEnableControl(w, kOifWindow, r->editable);
        // The edges are rounded to what the page shows, and the baseline is taken directly
        // afterwards. In the other order an untouched page would count as changed.
        OifShowGeometry(w, r, true, true, true);
        r->original = r->edited;
        const std::string unit = OiUnitText(r->paperUnit);
        for (int id = kOifRectLabel; id <= kOifHeightLabel; ++id) OiSetText(w, id, unit);
        DlgCheckRadio(w, r->keepScale ? kOifKeepScale : kOifKeepZoom, kOifKeepScale, kOifKeepZoom);
        OifShowScale(w, r);
        LayoutFrameOptionShow(r, w);
        if (r->editable) {
            DlgFocusControl(w, kOifRect);
            if (PwlWindow* c = pwl_ctl_get(w, kOifRect)) pwl_ctl_set_text_sel(c, 0, -1);
        }
        return 1;
    }
    if (e->kind == kPwlEvClose) {
        r->confirmed = false;
        pwl_win_destroy(w);
        return 1;
    }
    if (e->kind != kPwlEvControl) return 1;
    const int id = e->control.id;
    const bool focusLeft = e->control.a && !e->control.b;
    if (id == 1) {
        if (r->editable) {
            // Takes values typed but not yet carried over, geometry before scale, because a change
            // of geometry measures the scale anew and a keep-scale frame is then resized from it.
            for (int g = kOifRect; g <= kOifHeight; ++g) OifReadGeometry(w, r, g);
            LayoutFrameApplyScale(r, w);
        }
        r->confirmed = true;
        pwl_win_destroy(w);
        return 1;
    }
    if (id == 2) {
        r->confirmed = false;
        pwl_win_destroy(w);
        return 1;
    }
    if (id == kOifHelp) {
        ShowHelpTopic(1, r->editable ? 3490 : 4490);
        return 1;
    }
    // From here on the controls would change the frame, so a read-only page stops at OK, Cancel
    // and Help.
    if (!r->editable) return 1;
    if (id == kOifWindow && !e->control.a) {
        OifChooseWindow(w, r);
    } else if (id == kOifFill) {
        // The click flips the option in the frame copy, and the scale is measured again because
        // the copy handed to the measure now carries the other setting.
        r->frame.u.frame.flags ^= 1u;
        OifShowScale(w, r);
    } else if (id == kOifKeepScale) {
        r->keepScale = true;
        DlgCheckRadio(w, kOifKeepScale, kOifKeepScale, kOifKeepZoom);
        // No positive scale equals -1, so the scale in the control counts as typed. The frame is
        // resized at once and the choice is remembered as an edit.
        r->shownScale = -1;
        LayoutFrameApplyScale(r, w);
    } else if (id == kOifKeepZoom) {
        // Going back to keep zoom does not restore the frame's former size; it only decides what
        // happens to later changes.
        r->keepScale = false;
        DlgCheckRadio(w, kOifKeepZoom, kOifKeepScale, kOifKeepZoom);
    } else if (id == kOifScale && focusLeft) {
        LayoutFrameApplyScale(r, w);
    } else if (OifIsGeometry(id) && focusLeft) {
        OifReadGeometry(w, r, id);
    }
    // The handlers above may have changed the window shown or its kind. The dialog is checked for
    // being still there before its controls are touched.
    if (pwl_win_is_valid(w)) LayoutFrameOptionShow(r, w);
    return 1;
}

std::vector<PwlControlDef> OifBuildPage(bool editable, PageLayout* l) {
    // As in OiBuildPage, the reserve keeps the caption pointers good while the list is built.
    l->texts.reserve(32);
    l->editable = editable;
    l->defs.push_back(
        DialogDef(kPwlTypeModal, 40, 40, 0, 0, l->Keep(LoadResString(kStrObjInfoFrameTitle)), 0));
    l->defs.push_back(DialogDef(kPwlCtlText, l->y + 2, 8, l->y + 12, 70,
                                l->Keep(LoadResString(kStrObjInfoFrameWindow)), 0));
    // The list button's rectangle is 80 high to leave room for the opened list, yet the row takes
    // up just 18.
    l->defs.push_back(DialogDef(kPwlCtlListButton, l->y, 74, l->y + 80, 366, "", kOifWindow));
    l->y += 18;
    // Down the page from its top left corner, as the layout measures.
    l->Row("Upper left:", kOifRect, 2, kOifRectLabel, true);
    l->Row("Lower right:", kOifRect + 2, 2, kOifRectLabel + 2, true);
    l->Row(LoadResString(kStrObjInfoCentre), kOifCentre, 2, kOifCentreLabel, false);
    l->Row(LoadResString(kStrObjInfoWidth), kOifWidth, 1, kOifWidthLabel, false);
    l->Row(LoadResString(kStrObjInfoHeight), kOifHeight, 1, kOifHeightLabel, false);
    // The scale: its caption names the paper unit, so it takes a row of its own.
    l->defs.push_back(DialogDef(kPwlCtlText, l->y + 2, 8, l->y + 12, 220, "", kOifScaleCaption));
    l->y += 14;
    l->defs.push_back(
        DialogDef(editable ? kPwlCtlEdit : kPwlCtlText, l->y, 74, l->y + 12, 144, "", kOifScale));
    l->defs.push_back(DialogDef(kPwlCtlText, l->y + 2, 148, l->y + 12, 220, "", kOifScaleUnit));
    l->y += 16;
    l->defs.push_back(DialogDef(kPwlCtlRadio, l->y, 8, l->y + 12, 180,
                                l->Keep(LoadResString(kStrObjInfoKeepScale)), kOifKeepScale));
    l->defs.push_back(DialogDef(kPwlCtlRadio, l->y, 186, l->y + 12, 366,
                                l->Keep(LoadResString(kStrObjInfoKeepZoom)), kOifKeepZoom,
                                kPwlCtlRadioGroupEnd));
    l->y += 16;
    l->defs.push_back(DialogDef(kPwlCtlCheckBox, l->y, 8, l->y + 12, 220,
                                l->Keep(LoadResString(kStrObjInfoFrameFill)), kOifFill,
                                editable ? 0 : static_cast<int>(kPwlCtlDisabled)));
    l->y += 16;
    const int by = l->y + 6;
    int x = 8;
    l->defs.push_back(DialogDef(kPwlCtlPushButton, by, x, by + 14, x + 50, "OK", 1, kPwlCtlDefault));
    x += 56;
    if (editable) {
        l->defs.push_back(
            DialogDef(kPwlCtlPushButton, by, x, by + 14, x + 50, l->Keep(LoadResString(kStrCancel)), 2));
        x += 56;
    }
    l->defs.push_back(DialogDef(kPwlCtlPushButton, by, x, by + 14, x + 50,
                                l->Keep(LoadResString(kStrObjInfoHelp)), kOifHelp));
    int right = 0;
    for (const PwlControlDef& d : l->defs) right = std::max<int>(right, d.rect.right);
    l->defs[0].rect.bottom = static_cast<int16_t>(40 + by + 22);
    l->defs[0].rect.right = static_cast<int16_t>(40 + right + 10);
    l->defs.push_back(PwlControlDef{});
    return l->defs;
}

// The map a frame shows takes the zoom that keeps the frame's scale across
// its new width; through a statement, so the statement window shows it.
void OifApplyZoom(const FrameRun& r) {
    MapWinRec* map = OifMap(r);
    // Nothing to do for a frame without a map or without a valid scale.
    if (!map || r.scale <= 0) return;
    int kind = 0;
    PwlWindow* mapWindow = LayoutFrameWindow(&r.frame, &kind);
    // The zoom belongs to the part of the frame the map really covers, so the frame's rectangle is
    // first reduced to its content rectangle, which depends on the fill option.
    IntRect content = OifTwips(r, r.edited);
    LayoutFrameContentRect(r.layoutWindow, r.layout, mapWindow, kWinKindMap, r.frame.u.frame.flags & 1,
                           &content);
    const double widthUnits = (content.x2 - content.x1) / r.twipsPerUnit;
    // A content 5 units wide at a scale of 10 needs a zoom of 50.
    const double zoom = widthUnits * r.scale;
    // Written as !(zoom > 0) so that a value that is not a number is refused too. A difference
    // within rounding runs no statement.
    if (!(zoom > 0) || std::fabs(zoom - map->content->zoom) <= 1e-9 * map->content->zoom) return;
    char number[64];
    std::snprintf(number, sizeof number, "%.10g", zoom);
    const std::string text = "Set Map Window " + std::to_string(LayoutSysIdOf(mapWindow)) + " Zoom " +
                             number + " Units " +
                             WsQuote(UnitShortNameText(map->content->distanceUnits.unit));
    RunStatementText(text.c_str(), 1);
}

}  // namespace

Flag16 ObjInfoFrameDialog(PwlWindow* layoutWindow, TableRec* table, MapObject* frame, int editable,
                          int store) {
    LayoutRec* layout = LayoutFromWindow(layoutWindow);
    // Serves frames in a layout window only; anything else returns 0 before a page is opened.
    if (!layout || !frame || frame->kind != kObjFrame) return 0;
    auto run = std::make_unique<FrameRun>();
    FrameRun& r = *run;
    r.layoutWindow = layoutWindow;
    r.layout = layout;
    r.frame = *frame;
    r.row = frame->rowId;
    r.editable = editable != 0;
    // A layout without a usable factor falls back to inches' twips, which also keeps OifToUnits
    // from dividing by zero.
    r.twipsPerUnit = layout->twipsPerUnit > 0 ? layout->twipsPerUnit : kTwipsPerInch;
    r.paperUnit = layout->coordUnit;
    std::int16_t ratio = 0;
    PrefsGet(&ratio, 4, 1052, sizeof ratio);
    r.ratio = ratio != 0;
    r.keepScale = gFrameKeepScale != 0;
    IntRect b = frame->bounds;
    // Put in order first, so that the page starts with positive width and height.
    RectNormalize(&b);
    r.edited = DRect{OifToUnits(r, b.x1), OifToUnits(r, b.y1), OifToUnits(r, b.x2), OifToUnits(r, b.y2)};
    // Must stay in scope until RunNumberedDialog returns, as the definitions point into its
    // strings.
    PageLayout page;
    const std::vector<PwlControlDef> defs = OifBuildPage(r.editable, &page);
    RunNumberedDialog(r.editable ? 3490 : 4490, defs.data(), kDlgEventMask, ObjInfoFrameProc,
                      reinterpret_cast<PwlAttrValue>(&r));
    // The layout stays in front, where its frames show their windows.
    if (GetFrontWindow() != layoutWindow) WinRaise(layoutWindow);
    if (!r.editable || !r.confirmed) return 0;
    // Remembered only after a confirmed, editable page; Cancel leaves the earlier choice for the
    // next page.
    gFrameKeepScale = r.keepScale ? 1 : 0;
    const bool rectChanged = !OiSameRect(r.edited, r.original);
    // Besides the window and its kind only the lowest flag bit is compared, the one bit of the
    // flags that this page can alter.
    const bool contentChanged = r.frame.u.frame.window != frame->u.frame.window ||
                                r.frame.u.frame.title != frame->u.frame.title ||
                                ((r.frame.u.frame.flags ^ frame->u.frame.flags) & 1);
    // A typed scale alone is enough to go on, because the map's zoom may have to change although
    // the frame does not.
    if (!rectChanged && !contentChanged && !r.scaleTyped) return 0;
    if (rectChanged) r.frame.bounds = OifTwips(r, r.edited);
    Flag16 result = 1;
    // With only a scale typed, the frame object and the table are left untouched, and the result
    // is still 1.
    if (rectChanged || contentChanged) {
        *frame = r.frame;
        // Stored only when the caller asks for it and the table is the layout's own; otherwise the
        // caller just gets the changed object.
        if (store && table == layout->table) {
            std::vector<LayoutObject> objects(1);
            objects[0].row = r.row;
            objects[0].object = r.frame;
            result = LayoutStoreObjects(layout, {r.row}, &objects, kOifStoreTag);
        }
    }
    // With keep scale on, the frame was already fitted to the map's view, so the zoom is left
    // alone.
    if (!r.keepScale && (rectChanged || r.scaleTyped)) OifApplyZoom(r);
    LayoutChanged(layoutWindow, layout);
    return result;
}

Flag16 ObjectInfoDialog(PwlWindow* window, LayerRec* layer, TableRec* table, MapObject* object, int editable,
                        int store) {
    // Frames are sent off first, because they belong to a layout window and would fail the map
    // window test below.
    if (object && object->kind == kObjFrame)
        return ObjInfoFrameDialog(window, table, object, editable, store);
    if (!window || !object || !OiServed(object->kind)) return 0;
    MapWinRec* map = MapWinFromWindow(window);
    if (!map || !layer) return 0;
    auto rec = std::make_unique<ObjectInfoRec>();
    ObjectInfoRec& r = *rec;
    // The page works on a deep copy, so Cancel needs no undoing. The copy is freed at the end of
    // the function.
    InitMapObject(&r.object, kObjNone);
    if (!ObjCopy(object, &r.object)) return 0;
    r.windowSys = map->content->coordSys;
    LayerGetCoordSys(layer, &r.tableSys);
    // A window system of type 1 is shown in degrees; other systems use the unit they define.
    r.units[0] = CSysGetType(&r.windowSys) == 1 ? static_cast<int>(kUnitDegree) : CSysGetUnits(&r.windowSys);
    r.units[1] = map->content->distanceUnits.unit;
    r.distanceFormat = map->content->distanceUnits;
    r.units[2] = map->content->areaUnits.unit;
    r.distanceType = static_cast<std::int16_t>(map->content->distanceType);
    if (editable) r.flags |= kObjInfoEditable;
    const ObjectKind kind = r.object.kind;
    // Must be set before the page is created, as the first showing of the sizes already depends on
    // it.
    if (kind == kObjEllipse || kind == kObjArc) r.flags |= kObjInfoHalfSizes;
    r.edited = OiRectToDisplay(r, OiShownRect(r.object));
    IntPoint c{};
    if (kind == kObjPoint)
        c = IntPoint{r.object.u.point.x, r.object.u.point.y};
    else if (kind == kObjArc || kind == kObjEllipse || kind == kObjRect || kind == kObjRoundRect)
        c = IntPoint{(OiShownRect(r.object).x1 + OiShownRect(r.object).x2) / 2,
                     (OiShownRect(r.object).y1 + OiShownRect(r.object).y2) / 2};
    else
        ObjGetCentroid(&r.object, &c);
    // The other kinds use the object's centroid, which need not be the middle of the rectangle.
    // ObjInfoRectToCentre and ObjInfoCentreToRect therefore work with its relative place.
    r.editedCentre = OiToDisplay(r, c);
    if (kind == kObjLine) {
        r.lineStart = OiToDisplay(r, IntPoint{r.object.u.line.x1, r.object.u.line.y1});
        r.lineEnd = OiToDisplay(r, IntPoint{r.object.u.line.x2, r.object.u.line.y2});
    }
    if (kind == kObjArc) {
        r.startAngle = r.shownStartAngle = r.object.u.arc.start / 10.0;
        r.endAngle = r.shownEndAngle = r.object.u.arc.end / 10.0;
    }
    if (kind == kObjRoundRect) {
        const IntRect& b = r.object.bounds;
        const IntPoint centre{(b.x1 + b.x2) / 2, (b.y1 + b.y2) / 2};
        // The stored corner value is a diameter, so the distance it spans from the centre is
        // halved for the radius shown: a distance of 6 is shown as 3.
        const IntPoint right{centre.x + r.object.u.roundRect.cornerX, centre.y};
        std::int16_t dk = 0;
        r.radius = CSysIntDistance(&centre, &right, &r.tableSys, static_cast<std::int16_t>(r.units[1]),
                                   r.distanceType, &dk, 1) /
                   2;
    }
    if (kind == kObjPolyline) {
        std::int16_t smooth = 0;
        GetObjectAttribute(&r.object, kAttrPolySmooth, &smooth);
        // Reduced to 0 or 1, the same two values OiTakePage reads from the box, so that a
        // comparison finds a change only if there was one.
        r.smooth = r.shownSmooth = smooth ? 1 : 0;
    }
    if (kind == kObjText) {
        ObjInfoTextGet(&r, &r.text);
        r.textAngle = r.shownTextAngle = r.object.u.text.angle / 10.0;
        // Flags, font and pen are copied before the page opens, because the page edits the object
        // copy directly and OiApplyText needs something to compare with.
        r.shownTextFlags = r.object.u.text.flags;
        r.shownFont = r.object.u.text.font;
        r.shownTextPen = r.object.pen;
        r.window = window;
        r.view = &layer->mapTransform;
    }
    PageRun run{&r, OiIdsFor(kind, editable != 0)};
    PageLayout layout;
    const std::vector<PwlControlDef> defs = OiBuildPage(run.ids, editable != 0, kind, &layout);
    RunNumberedDialog(run.ids.dialog, defs.data(), kDlgEventMask, OiPageProc,
                      reinterpret_cast<PwlAttrValue>(&run));
    Flag16 result = 0;
    // The tests run in this order on purpose: OiApplyPage alters the copy, so it is called only
    // after a confirmed, editable page.
    if (editable && (r.flags & kObjInfoConfirmed) && OiApplyPage(&r, run)) {
        // The old bounds have to be saved before the object is emptied; ToolStoreObject is given
        // them along with the new object.
        const IntRect previous = object->bounds;
        MapObject* keep = object;
        // The caller's object is released and set up again before it receives its own copy of the
        // edited one, so the two do not share data and both can be freed.
        ObjFreeData(keep);
        InitMapObject(keep, kObjNone);
        ObjCopy(&r.object, keep);
        result = 1;
        // When storing was asked for, its outcome becomes the result; the caller's object holds
        // the edited values in either case.
        if (store) result = ToolStoreObject(window, keep, layer, table, &previous, kEditCodeInfo) ? 1 : 0;
    }
    // Reached for OK and Cancel alike. The text handle may be the one OiTakeText put in place of
    // the first; the record owns just one at a time.
    ObjFreeData(&r.object);
    FreeHandle(&r.text);
    return result;
}

Flag16 ObjInfoTextGet(const ObjectInfoRec* record, MemHandle* handle) {
    if (!record || !handle || record->object.kind != kObjText) return 0;
    const MapObject& o = record->object;
    const char* text = static_cast<const char*>(ObjGetDataPtr(&o));
    // A missing text or a negative length is treated as an empty text.
    const std::int32_t n = text ? std::max<std::int16_t>(o.u.text.length, 0) : 0;
    char* copy = nullptr;
    // The object stores bare line feeds while the edit takes carriage return and line feed;
    // ObjInfoTextStore undoes this. The returned length includes the added characters, which the
    // size below is based on.
    const std::int32_t length = StrLfToCrLfHandle(handle, text ? text : "", n, &copy);
    if (!copy) return 0;
    // Room for the longest text the page takes and its end mark.
    const std::uint32_t room =
        std::max<std::uint32_t>(static_cast<std::uint32_t>(length) + 1, kTextEditCapacity + 1);
    return ResizeHandle(room, handle, &copy);
}

Flag16 ObjInfoTextStore(MemHandle* handle, MapObject* object) {
    if (!handle || !*handle || !object || object->kind != kObjText) return 0;
    // The carriage returns are taken out in the handle's own memory, so after this call the handle
    // holds the text in the object's form. The string is copied before the handle is unlocked.
    char* text = static_cast<char*>(LockHandle(*handle));
    StrRemoveCR(text);
    std::string edited(text);
    UnlockHandle(*handle);
    constexpr std::size_t kStoredLongest = 2047;
    // The page accepts up to 4096 characters, the object keeps the first 2047 and the rest is
    // dropped.
    if (edited.size() > kStoredLongest) edited.resize(kStoredLongest);
    const char* now = static_cast<const char*>(ObjGetDataPtr(object));
    const std::size_t n =
        now ? static_cast<std::size_t>(std::max<std::int16_t>(object->u.text.length, 0)) : 0;
    // An unchanged text returns 0 and is not written. The stored text is compared by its length
    // field, not by an end mark.
    if (now && edited == std::string(now, n)) return 0;
    return ObjSetText(object, edited.c_str()) ? 1 : 0;
}

void ObjectInfoInstall(int on) {
    // The present hooks are copied and one entry is replaced, so those installed by others stay.
    // Switching off sets the entry to null.
    MapWinHooks hooks = *MapWinGetHooks();
    hooks.objectInfoDialog = on ? &ObjectInfoDialog : nullptr;
    MapWinSetHooks(&hooks);
}
