// The layout of cartographic legends: each frame measured in pixels of the
// output device and sized in inches, its title, subtitle and entry rows
// placed inside it, and the frames placed on the legend page in columns
// (portrait), in rows (landscape) or at their own positions (custom).
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/errors.h"
#include "draw/drawsurface.h"
#include "frame/notify.h"
#include "frame/winwrap.h"
#include "geometry/collection.h"
#include "geometry/mapobject.h"
#include "geometry/objattr.h"
#include "geometry/objderived.h"
#include "mapwin/cartleg.h"
#include "mapwin/hooks.h"
#include "mapwin/labelstate.h"
#include "mapwin/maplayer.h"
#include "mapwin/maprec.h"
#include "mapwin/mapscroll.h"
#include "mapwin/mapsys.h"
#include "mapwin/mapview.h"
#include "mapwin/styleset.h"
#include "mapwin/stylesetlayer.h"
#include "mapwin/themelegend.h"
#include "objects/objmove.h"
#include "res/msgids.h"
#include "themes/theme.h"

namespace {

// Both distances are in inches, the unit of frame positions and sizes, while samples and texts are
// measured in pixels and divided by the resolution. The side margin counts on both sides, so it
// adds 0.15 to a frame's width.
constexpr double kCartMargin = 0.075;
// This gap separates two neighbouring frames when both have a visible border, and it also
// separates one column or row of frames from the next.
constexpr double kCartFrameGap = 0.1;

struct CartSampleBox {
    std::int32_t width = 0, height = 0, hInset = 0, vInset = 0;
};

// This is the divisor that turns pixels into inches, so it must not be zero: a resolution of 0 or
// less is replaced by 96. At 96, 48 pixels make half an inch. CartResY uses the same value, so
// pixels count as square.
double CartResX(PwlWindow* w) {
    const std::int32_t r = DrawSurfaceOf(w).resolution;
    return r > 0 ? r : 96;
}

double CartResY(PwlWindow* w) {
    return CartResX(w);
}

// Measures one sample in pixels, with 40 by 15 as the wish when there is no legend record. The
// border's thickness is added to the width for each type, but to the height just for areas;
// CartMeasureEntry and CartRowRule both depend on that.
CartSampleBox CartLayoutSample(PwlWindow* w, const CartLegendRec* c, const StyleSet* set,
                               const FontStyle* font) {
    LegendSampleLayout l{};
    l.preferredWidth = c ? c->boxWidth : 40;
    l.minimumHeight = c ? c->boxHeight : 15;
    StyleSetMeasureSample(w, set, &l, font);
    CartSampleBox b;
    b.width = l.width;
    b.height = l.height;
    b.hInset = l.borderThickness;
    b.vInset = set->type == kStyleSetArea ? l.borderThickness : 0;
    return b;
}

LegendTextBox CartMeasureText(PwlWindow* w, const std::string& text, const FontStyle* font, int twoLines) {
    LegendTextBox box{};
    StyleSetMeasureText(w, text.c_str(), &box, font, twoLines);
    return box;
}

// Adds one entry to the running totals. The widest sample must be updated before the gap, which is
// half of it plus 8: a sample of 40 with a border of 2 gives 42 and a gap of 21 + 8 = 29. The
// row's height is the taller of sample and label plus the text offset, so 17 and 14 with an offset
// of 3 add 20.
void CartMeasureEntry(PwlWindow* w, const CartLegendRec* c, const StyleSet* set, const FontStyle* font,
                      const std::string& label, CartFrameLayout* l) {
    const CartSampleBox s = CartLayoutSample(w, c, set, font);
    l->widestSample = std::max(l->widestSample, s.width + s.hInset);
    l->gap = std::max<std::uint32_t>(l->gap, static_cast<std::uint32_t>(l->widestSample / 2 + 8));
    const LegendTextBox t = CartMeasureText(w, label, font, 0);
    l->widestLabel = std::max(l->widestLabel, t.width);
    l->totalHeight += std::max(s.height + s.vInset, t.height) + t.textOffset;
}

// The widest title is kept apart from the sample and label widths because a title runs across both
// columns; CartFrameComputeSize takes the larger of the two. An empty text or a missing font adds
// no height, and CartFramePlaceRows must skip the same cases.
void CartMeasureTitles(PwlWindow* w, const std::string& title, const FontStyle* titleFont,
                       const std::string& subtitle, const FontStyle* subtitleFont, CartFrameLayout* l) {
    std::int32_t widest = 0;
    if (!title.empty() && titleFont) {
        const LegendTextBox t = CartMeasureText(w, title, titleFont, 1);
        widest = std::max(widest, t.width);
        l->totalHeight += t.height + t.textOffset;
    }
    if (!subtitle.empty() && subtitleFont) {
        const LegendTextBox t = CartMeasureText(w, subtitle, subtitleFont, 1);
        widest = std::max(widest, t.width);
        l->totalHeight += t.height + t.textOffset;
    }
    l->widestTitle = std::max(l->widestTitle, widest);
}

// Row 2 of a frame's table is its title and row 3 its subtitle; another row number gives an empty
// text.
std::string CartText(LayerRec* frame, int row) {
    char text[260] = {};
    if (row == 2) CartLegendFrameTitle(frame, text, sizeof text);
    if (row == 3) CartLegendFrameSubtitle(frame, text, sizeof text);
    return text;
}

// The font a title row is drawn in: its own, else the entries'.
bool CartRowFont(LayerRec* frame, int row, FontStyle* font) {
    if (row == 2 && CartLegendFrameTitleFont(frame, font)) return true;
    if (row == 3 && CartLegendFrameSubtitleFont(frame, font)) return true;
    return LayerGetLabelFont(frame, font) != 0;
}

// The entries a new frame shows: the statement's own, or the source's styles.
struct CartEntryView {
    StyleSet set;
    std::string label;
};

// CartFrameMeasureNew and CartFrameBuildRows both take their entries from here, so the rows that
// are measured are the rows that get built. A change to the type filter or to the order reaches
// both.
std::vector<CartEntryView> CartNewEntries(LayerRec* frame, const CartFrameStmt* stmt) {
    std::vector<CartEntryView> out;
    auto add = [&](const StyleSet& set, const std::string& own) {
        if (set.type != kStyleSetArea && set.type != kStyleSetLine && set.type != kStyleSetSymbol &&
            set.type != kStyleSetMixed)
            return;
        CartEntryView e;
        e.set = set;
        // An entry's own text wins. Without it the statement's style text is expanded for the kind
        // of style, and without a statement the label is empty.
        e.label = !own.empty() ? own : stmt ? ExpandLegendKindText(set.type, stmt->styleText) : std::string();
        out.push_back(e);
    };
    // A statement that has entries replaces the source's styles entirely, even if the filter above
    // drops each one of them and the frame ends up with no rows.
    if (stmt && stmt->hasEntries) {
        for (const CartEntryStmt& e : stmt->entries) add(e.set, e.text);
        return out;
    }
    LayerRec* source = LayerLegendFrameRef(frame);
    StyleListRec* list = source ? LayerRecLegendItemsSync(source, CartFrameItemRec(frame)) : nullptr;
    for (StyleSet* s = list ? list->main.first : nullptr; s; s = s->next) add(*s, s->label);
    return out;
}

double CartMulDiv(double a, double b, double c) {
    return c != 0 ? a * b / c : 0;
}

// Placing a sample: an area centred on (x, m), a line through it, a point at it.
Flag16 CartPlaceSample(PwlWindow* w, const CartLegendRec* c, LayerRec* frame, const StyleSet& set,
                       const FontStyle* font, double x, double m, MapObject* out) {
    const double rx = CartResX(w), ry = CartResY(w);
    const CartSampleBox s = CartLayoutSample(w, c, &set, font);
    // x and m are the sample's centre in inches on the legend page, so the size is converted to
    // inches too, and half of it is taken to each side.
    const double sw = s.width / rx, sh = s.height / ry;
    MemHandle h = nullptr;
    MapObject* o = nullptr;
    auto setPoint = [&](MapObject* p, double px, double py) {
        const IntPoint q = CartFramePointOf(frame, px, py);
        p->u.point.x = q.x;
        p->u.point.y = q.y;
        ObjRecalc(p, 0);
    };
    auto setLine = [&](MapObject* p, double x1, double x2, double py) {
        const IntPoint a = CartFramePointOf(frame, x1, py), b = CartFramePointOf(frame, x2, py);
        p->u.line.x1 = a.x;
        p->u.line.y1 = a.y;
        p->u.line.x2 = b.x;
        p->u.line.y2 = b.y;
        ObjRecalc(p, 0);
    };
    switch (set.type) {
        case kStyleSetArea:
            if (!CartFrameMakeRect(frame, x - sw / 2, m - sh / 2, x + sw / 2, m + sh / 2, &set.borderPen,
                                   &set.brush, &h, &o))
                return 0;
            break;
        case kStyleSetLine:
            if (!StyleSetMakeSample(&set, &h, &o)) return 0;
            setLine(o, x - sw / 2, x + sw / 2, m);
            break;
        case kStyleSetSymbol:
            if (!StyleSetMakeSample(&set, &h, &o)) return 0;
            setPoint(o, x, m);
            break;
        case kStyleSetMixed: {
            if (!NewMapObject(&h, &o, kObjCollection, 0)) return 0;
            // The parts are stacked downwards in the order points, lines, regions, each with 3
            // pixels above it. In pixels, with a sample 60 high and parts of 15, y starts at m +
            // 27, the first centre is at m + 16.5, the second at m - 1.5 and the third at m -
            // 19.5.
            double y = m + sh / 2 - 3 / ry;
            const int parts[3] = {kCollMultipoint, kCollPolyline, kCollRegion};
            for (int part : parts) {
                if (!(set.partMask & part)) continue;
                // The part is measured and made from a copy of the set whose type is narrowed to
                // one kind, because the sample functions choose by type and would otherwise see a
                // mixed set again.
                StyleSet one = set;
                one.type = part == kCollMultipoint ? kStyleSetSymbol
                           : part == kCollPolyline ? kStyleSetLine
                                                   : kStyleSetArea;
                const CartSampleBox ps = CartLayoutSample(w, c, &one, font);
                const double ph = ps.height / ry, pw = ps.width / rx;
                y -= ph / 2 + 3 / ry;
                MemHandle ph2 = nullptr;
                MapObject* po = nullptr;
                Flag16 made = 0;
                if (one.type == kStyleSetArea) {
                    made = CartFrameMakeRect(frame, x - pw / 2, y - ph / 2, x + pw / 2, y + ph / 2,
                                             &one.borderPen, &one.brush, &ph2, &po);
                } else if (StyleSetMakeSample(&one, &ph2, &po)) {
                    made = 1;
                    if (one.type == kStyleSetLine)
                        setLine(po, x - pw / 2, x + pw / 2, y);
                    else
                        setPoint(po, x, y);
                }
                if (made) ObjCollAddObject(o, po, 1);
                FreeMapObject(&ph2);
                // y drops by the lower half even if the part could not be made, so the parts after
                // it keep their places.
                y -= ph / 2;
            }
            ObjRecalc(o, 0);
            break;
        }
        default:
            return 0;
    }
    // The object is copied to the caller before the handle that holds it is freed. After a success
    // the caller owns the data in out and releases it with ObjFreeData, as CartFramePlaceRows
    // does.
    Flag16 ok = ObjCopy(o, out);
    FreeMapObject(&h);
    return ok;
}

// Gives the height of one row in pixels. It must equal what CartMeasureEntry added for the same
// entry, or the rows would not fill the frame that was sized for them. The vertical inset is 0 for
// types other than areas, so both returns agree with that sum.
std::int32_t CartRowRule(PwlWindow* w, const CartLegendRec* c, const StyleSet& set, const FontStyle* font,
                         const std::string& label) {
    const CartSampleBox s = CartLayoutSample(w, c, &set, font);
    const LegendTextBox t = CartMeasureText(w, label, font, 0);
    if (set.type == kStyleSetArea) return std::max(s.height + s.vInset, t.height) + t.textOffset;
    return std::max(s.height, t.height) + t.textOffset;
}

bool CartFrameHasBorder(const CartFrameLayout* l) {
    return l && l->stmt && !PenIsInvisible(&l->stmt->border);
}

// Matches a frame to its statement by layer index, not by the order of the frames. The result
// points into the legend's own statement, so a layout record that keeps it is valid just as long
// as that statement is.
const CartFrameStmt* CartFrameStmtFor(MapWinRec* legend, LayerRec* frame) {
    CartLegendRec* c = CartLegendOf(legend);
    if (!c || !c->stmt) return nullptr;
    const std::int32_t index = CartLegendFrameLayerIndex(legend, frame);
    for (const CartFrameStmt& fs : c->stmt->frames)
        if (fs.layer == index) return &fs;
    return nullptr;
}

}  // namespace

void CartFrameLayoutInit(CartFrameLayout* layout, const PenStyle* border) {
    // The statement pointer is carried across the reset, so callers set it before this call:
    // CartFrameMeasure to null, the others to their statement. The top and bottom margins apply
    // only with a visible border, the side margins in both cases.
    const CartFrameStmt* stmt = layout->stmt;
    *layout = CartFrameLayout{};
    layout->stmt = stmt;
    layout->hMargin = kCartMargin;
    layout->vMargin = border && !PenIsInvisible(border) ? kCartMargin : 0;
}

// The maxima only grow while frames are added to them, so they have to be cleared before a full
// new measurement; otherwise a wide sample that is gone would go on widening the frames.
void CartLegendClearMaxima(CartLegendRec* legend) {
    if (!legend) return;
    legend->widestSample = 0;
    legend->largestGap = 0;
}

void CartLegendAccumMaxima(CartLegendRec* legend, const CartFrameLayout* l) {
    if (!legend || !l) return;
    legend->widestSample = std::max(legend->widestSample, l->widestSample);
    legend->largestGap = std::max(legend->largestGap, l->gap);
}

// Measures a frame that already exists, from the rows in its table. The totals stay in pixels in
// the layout record, and CartFrameComputeSize turns them into inches later.
Flag16 CartFrameMeasure(MapWinRec* legend, LayerRec* frame) {
    PwlWindow* w = legend ? legend->window : nullptr;
    CartFrameLayout* l = CartFrameLayoutRec(frame);
    if (!l) return 0;
    PenStyle border{0, 1, 0, 0};
    CartLegendFrameBorderPen(frame, &border);
    l->stmt = nullptr;
    CartFrameLayoutInit(l, &border);
    FontStyle tf{}, sf{}, ef{};
    const bool hasTitleFont = CartRowFont(frame, 2, &tf), hasSubtitleFont = CartRowFont(frame, 3, &sf);
    CartMeasureTitles(w, CartText(frame, 2), hasTitleFont ? &tf : nullptr, CartText(frame, 3),
                      hasSubtitleFont ? &sf : nullptr, l);
    // Without a font for the entries the titles alone make up the measurement, and this still
    // counts as success. CartFramePlaceRows places no entries in that case either.
    if (!CartLegendFrameFont(frame, &ef)) return 1;
    const CartLegendRec* c = CartLegendOf(legend);
    const std::int32_t n = CartLegendCountStyles(frame);
    for (std::int32_t i = 1; i <= n; ++i) {
        MapObject o;
        char label[260] = {};
        if (!CartLegendFrameStyleRow(frame, i, &o)) continue;
        CartLegendFrameRowLabel(frame, i, label, sizeof label);
        StyleSet set;
        if (StyleSetFromObject(&o, &set)) CartMeasureEntry(w, c, &set, &ef, label, l);
        ObjFreeData(&o);
    }
    return 1;
}

// Measures a frame from its statement, since its table has no rows to read yet. Without a
// statement it returns 0 and leaves the record as it was.
Flag16 CartFrameMeasureNew(MapWinRec* legend, LayerRec* frame, const CartFrameStmt* stmt) {
    PwlWindow* w = legend ? legend->window : nullptr;
    CartFrameLayout* l = CartFrameLayoutRec(frame);
    if (!l || !stmt) return 0;
    l->stmt = stmt;
    CartFrameLayoutInit(l, &stmt->border);
    CartMeasureTitles(w, stmt->title, &stmt->titleFont, stmt->subtitle, &stmt->subtitleFont, l);
    const CartLegendRec* c = CartLegendOf(legend);
    for (const CartEntryView& e : CartNewEntries(frame, stmt))
        CartMeasureEntry(w, c, &e.set, &stmt->styleFont, e.label, l);
    return 1;
}

Flag16 CartLegendThemeFrameSize(MapWinRec* legend, LayerRec* frame, double* width, double* height) {
    PwlWindow* w = legend ? legend->window : nullptr;
    LayerRec* source = LayerLegendFrameRef(frame);
    if (!source || !source->theme) return 0;
    ThmLegendTheme theme{};
    ThmLegendEntry* entries = nullptr;
    if (!ThmLegendThemeFromTheme(source->theme, &theme, &entries)) return 0;
    std::int16_t size[2] = {0, 0};
    ThmLegendColumns columns{};
    std::int32_t content = 0;
    Flag16 ok = ThmLegendLayout(w, &theme, size, &columns, &content, 1.0);
    // The entries were allocated for this call and are freed before the result is tested, so a
    // failed layout releases them too.
    std::free(entries);
    if (!ok) return 0;
    // The layout gives the height first and the width second, in pixels, and a few pixels are
    // added to each. At 96 pixels an inch, sizes of 188 and 286 give a height of 192 / 96 = 2 and
    // a width of 288 / 96 = 3 inches.
    if (width) *width = (size[1] + 2) / CartResX(w);
    if (height) *height = (size[0] + 4) / CartResY(w);
    return 1;
}

Flag16 CartFrameMeasureTheme(MapWinRec* legend, LayerRec* frame, CartFrameStmt* stmt) {
    CartFrameLayout* l = CartFrameLayoutRec(frame);
    LayerRec* source = LayerLegendFrameRef(frame);
    if (!l || !source || !source->theme) return 0;
    l->stmt = stmt;
    CartFrameLayoutInit(l, stmt ? &stmt->border : nullptr);
    if (stmt && (stmt->titleGiven || stmt->subtitleGiven)) {
        // The titles are written into the source layer's own theme, not into a copy, so the source
        // window and its dependents are notified. This comes before the measuring below, which has
        // to see the new texts.
        if (stmt->titleGiven) ThmSetLegendTitle(source->theme, stmt->title.c_str(), 1);
        if (stmt->subtitleGiven) ThmSetLegendSubtitle(source->theme, stmt->subtitle.c_str(), 1);
        CartLegendRec* c = CartLegendOf(legend);
        if (c && c->sourceWindow) {
            NotifyDependentsCode33(c->sourceWindow, 0);
            if (MapWinGetHooks()->legendNotify) MapWinGetHooks()->legendNotify(c->sourceWindow, 1);
        }
    }
    return CartLegendThemeFrameSize(legend, frame, &l->width, &l->height);
}

Flag16 CartFrameMeasureAny(MapWinRec* legend, LayerRec* frame) {
    if (CartLegendFrameIsTheme(frame)) {
        CartFrameLayout* l = CartFrameLayoutRec(frame);
        return l ? CartLegendThemeFrameSize(legend, frame, &l->width, &l->height) : 0;
    }
    return CartFrameMeasure(legend, frame);
}

// Turns the pixel totals into the frame's size in inches. At 96 pixels an inch, a label of 100, a
// gap of 29 and a sample of 42 make 171; a title of 150 is narrower, so the width is 0.15 + 171 /
// 96 = 1.93125.
void CartFrameComputeSize(DrawSurface* w, CartLegendRec* c, CartFrameLayout* l) {
    if (!l) return;
    const double rx = CartResX(w), ry = CartResY(w);
    // With this alignment each frame takes the widest sample and largest gap of the whole legend,
    // so that labels start equally far in. The frames must therefore have been measured and added
    // to the maxima before the first one is sized.
    if (c && c->alignWord == 2) {
        l->widestSample = std::max(l->widestSample, c->widestSample);
        l->gap = std::max(l->gap, c->largestGap);
    }
    l->sampleCentre = (l->widestSample / 2) / rx;
    // The label offset is the gap in points, 72 to the inch: 29 pixels at 96 make 21.75, rounded
    // to 22. It is held to 200 at most.
    l->labelOffset = static_cast<std::int32_t>(std::lround(CartMulDiv(l->gap, 72, rx)));
    if (l->labelOffset > 200) l->labelOffset = 200;
    const std::int32_t inner = std::max<std::int32_t>(
        l->widestLabel + static_cast<std::int32_t>(l->gap) + l->widestSample, l->widestTitle);
    l->width = 2 * l->hMargin + inner / rx;
    l->height = 2 * l->vMargin + l->totalHeight / ry;
}

// Returns 0 when the frame fits and a message id when it does not, so callers treat a nonzero
// result as failure. y is the top edge and the frame reaches down to y - height.
MessageId CartLegendCheckFrameRect(const MapWinRec* legend, double x, double y, double width, double height) {
    // Written as negated comparisons so that a size that is not a number is refused along with
    // zero and negative ones.
    if (!(width > 0) || !(height > 0)) return kMsgLegendFrameSizeInvalid;
    DRect b{};
    if (!CartLegendBounds(legend, &b)) return kMsgLegendFrameOutside;
    // The small tolerance lets through a frame that was computed to end exactly on the page's edge
    // but misses it by rounding.
    const double eps = 1e-9;
    if (x < b.x1 - eps || x + width > b.x2 + eps || y - height < b.y1 - eps || y > b.y2 + eps)
        return kMsgLegendFrameOutside;
    return 0;
}

// Gives the frame a new size while its top left corner stays where it is. The new rectangle takes
// its pen and brush from the old border. If the new size does not fit the page, nothing is stored
// and 0 is returned.
Flag16 CartLegendFrameReposition(MapWinRec* legend, LayerRec* frame, double width, double height) {
    DPoint corner{};
    MapObject o;
    if (!CartLegendFramePosition(frame, &corner, nullptr, nullptr) || !CartFrameFetchBorder(frame, &o))
        return 0;
    Flag16 ok = 0;
    if (!CartLegendCheckFrameRect(legend, corner.x, corner.y, width, height)) {
        MemHandle h = nullptr;
        MapObject* r = nullptr;
        if (CartFrameMakeRect(frame, corner.x, corner.y - height, corner.x + width, corner.y, &o.pen,
                              &o.brush, &h, &r)) {
            ok = CartFrameStoreBorder(frame, r) && LayerCommitTable(frame);
            FreeMapObject(&h);
        }
    }
    ObjFreeData(&o);
    return ok;
}

Flag16 CartFrameApplySize(MapWinRec* legend, LayerRec* frame) {
    PwlWindow* w = legend ? legend->window : nullptr;
    CartFrameLayout* l = CartFrameLayoutRec(frame);
    if (!l) return 0;
    if (CartLegendFrameIsTheme(frame)) return CartLegendFrameReposition(legend, frame, l->width, l->height);
    CartFrameComputeSize(w, CartLegendOf(legend), l);
    DPoint corner{};
    if (!CartLegendFramePosition(frame, &corner, nullptr, nullptr)) return 0;
    // Measuring has reset the record, corner included, so the corner is put back from the stored
    // border before CartFramePlaceRows counts from it.
    l->x = corner.x;
    l->y = corner.y;
    if (!CartLegendFrameReposition(legend, frame, l->width, l->height)) return 0;
    return CartFramePlaceRows(legend, frame);
}

// Works in two passes because a frame's size can depend on the maxima of the whole legend: first
// measure each frame, then size and place it. A frame that fails is reported by its index from 0,
// the rest are still done, and the result is 0.
Flag16 CartLegendRemeasureAll(MapWinRec* legend) {
    CartLegendRec* c = CartLegendOf(legend);
    if (!c) return 0;
    CartLegendClearMaxima(c);
    for (LayerRec* f = legend->content->layers.first; f; f = f->next) {
        CartFrameMeasureAny(legend, f);
        if (!CartLegendFrameIsTheme(f)) CartLegendAccumMaxima(c, CartFrameLayoutRec(f));
    }
    Flag16 ok = 1;
    std::int32_t number = 1;
    for (LayerRec* f = legend->content->layers.first; f; f = f->next, ++number)
        if (!CartFrameApplySize(legend, f)) {
            CartReportFrameError(kMsgLegendFrameResizeFailed, number - 1);
            ok = 0;
        }
    return ok;
}

// Walks down from the top left corner inside the margins, moving y by the heights that were summed
// during measuring. It needs the corner, the margins and the label offset in the layout record, so
// CartFrameComputeSize must have run first.
Flag16 CartFramePlaceRows(MapWinRec* legend, LayerRec* frame) {
    PwlWindow* w = legend ? legend->window : nullptr;
    CartFrameLayout* l = CartFrameLayoutRec(frame);
    if (!l || CartLegendFrameIsTheme(frame)) return 0;
    const CartLegendRec* c = CartLegendOf(legend);
    const double rx = CartResX(w), ry = CartResY(w);
    double x = l->x + l->hMargin, y = l->y - l->vMargin;
    LayerLabelSetOffset(frame, l->labelOffset);
    bool stored = false;
    for (int row = 2; row <= 3; ++row) {
        const std::string text = CartText(frame, row);
        FontStyle font{};
        const bool hasFont = CartRowFont(frame, row, &font);
        const LegendTextBox t = CartMeasureText(w, text, &font, 1);
        MemHandle h = nullptr;
        MapObject* o = nullptr;
        if (CartFrameMakeTitleObject(frame, text, hasFont ? &font : nullptr, x, y, t.width / rx, &h, &o)) {
            // The store call stands to the left of the || so that it runs for each row, even after
            // an earlier one has already set the flag. The commit at the end is made once, and
            // only if something was stored.
            stored = CartFrameStoreRow(frame, o, row) || stored;
            FreeMapObject(&h);
        }
        // The object was stored above if it could be made, but an empty title takes up no height,
        // just as CartMeasureTitles counted none.
        if (text.empty() || !hasFont) continue;
        y -= (t.height + t.textOffset) / ry;
    }
    FontStyle ef{};
    const std::int32_t n = CartLegendCountStyles(frame);
    if (n > 0 && CartLegendFrameFont(frame, &ef)) {
        // x becomes the centre of the sample column once for the whole frame, so narrow and wide
        // samples line up on the same vertical line.
        x += l->sampleCentre;
        for (std::int32_t i = 1; i <= n; ++i) {
            MapObject o;
            char label[260] = {};
            if (!CartLegendFrameStyleRow(frame, i, &o)) continue;
            CartLegendFrameRowLabel(frame, i, label, sizeof label);
            StyleSet set;
            const bool known = StyleSetFromObject(&o, &set) != 0;
            ObjFreeData(&o);
            if (!known) continue;
            const double r = CartRowRule(w, c, set, &ef, label) / ry;
            // The sample is centred in its row: with y = 5 and a row of 0.25 the middle is 4.875
            // and the next row starts at 4.75. y moves on even if the sample could not be placed,
            // so the later rows keep their measured positions.
            const double m = y - r / 2;
            MapObject placed;
            InitMapObject(&placed, kObjNone);
            if (CartPlaceSample(w, c, frame, set, &ef, x, m, &placed)) {
                stored = CartFrameStoreStyleRow(frame, &placed, i) || stored;
                ObjFreeData(&placed);
            }
            y = m - r / 2;
        }
    }
    if (stored) LayerCommitTable(frame);
    return 1;
}

// Shifts each row of the frame's table, border included. Both points are converted first and their
// difference is used for all rows, so the rows cannot drift apart by rounding. Nothing is
// committed here; the caller does that.
Flag16 CartFrameMoveRows(LayerRec* frame, const DPoint* from, const DPoint* to) {
    if (!frame || !from || !to) return 0;
    if (from->x == to->x && from->y == to->y) return 1;
    const IntPoint a = CartFramePointOf(frame, from->x, from->y), b = CartFramePointOf(frame, to->x, to->y);
    const std::int32_t dx = b.x - a.x, dy = b.y - a.y;
    TableRec* t = LayerGetTable(frame);
    const std::int32_t count = t ? TableRowCount(t) : 0;
    Flag16 ok = 1;
    for (std::int32_t row = 1; row <= count; ++row) {
        MapObject o;
        InitMapObject(&o, kObjNone);
        if (!CartFrameRowObject(frame, row, &o)) continue;
        ObjMoveBy(&o, dx, dy);
        // The store comes before the && so that the remaining rows are still moved after one has
        // failed.
        ok = CartFrameStoreRow(frame, &o, row) && ok;
        ObjFreeData(&o);
    }
    return ok;
}

Flag16 CartFrameMoveTo(MapWinRec* legend, LayerRec* frame, double x, double y) {
    DPoint corner{};
    double width = 0, height = 0;
    if (!CartLegendFramePosition(frame, &corner, &width, &height)) return 0;
    if (CartLegendCheckFrameRect(legend, x, y, width, height)) return 0;
    const DPoint to{x, y};
    if (!CartFrameMoveRows(frame, &corner, &to) || !LayerCommitTable(frame)) return 0;
    // A frame moved by hand no longer follows the columns or rows, so the legend becomes a custom
    // one. This is reached only once the move has been stored and committed.
    CartLegendSetOrientation(legend, kCartCustom);
    return 1;
}

namespace {

// Measures all the new frames before any is placed, so that the shared maxima are complete when
// the first one is sized. Frames before first are passed over but still counted, and theme frames
// add nothing to the maxima.
void CartPrepareNewFrames(MapWinRec* legend, int first) {
    CartLegendRec* c = CartLegendOf(legend);
    MapWinRebuildTransforms(legend);
    int index = 0;
    for (LayerRec* f = legend->content->layers.first; f; f = f->next, ++index) {
        if (index < first) continue;
        CartFrameLayout* l = CartFrameLayoutRec(f);
        if (!l) continue;
        const CartFrameStmt* stmt = CartFrameStmtFor(legend, f);
        l->stmt = stmt;
        if (CartLegendFrameIsTheme(f)) {
            CartFrameMeasureTheme(legend, f, const_cast<CartFrameStmt*>(stmt));
        } else {
            CartFrameMeasureNew(legend, f, stmt);
            CartLegendAccumMaxima(c, l);
        }
    }
}

// Builds one placed frame: its border and, unless it shows a theme, its rows.
Flag16 CartBuildFrame(MapWinRec* legend, LayerRec* f) {
    CartFrameLayout* l = CartFrameLayoutRec(f);
    // The border goes in before the title and subtitle, which is why these are rows 2 and 3
    // elsewhere. The record must already hold the frame's corner and size.
    if (!CartFrameInsertBorder(l, f)) return 0;
    if (CartLegendFrameIsTheme(f)) return 1;
    return CartFrameBuildRows(legend, f) && CartFramePlaceRows(legend, f);
}

}  // namespace

// Mode 1 fills columns downwards, another mode fills rows to the right; W and H are the largest
// sizes in the current column or row. With the page's bottom at 0, a start at (0.5, 8) and frames
// of 2 by 3, the tops are at 8 and 5; the third would end at -1, so it goes to x = 0.5 + 0.1 + 2 =
// 2.6 and y = 8.
Flag16 CartLegendPlaceNewFrames(MapWinRec* legend, int mode, int first, double x0, double y0) {
    PwlWindow* w = legend ? legend->window : nullptr;
    CartLegendRec* c = CartLegendOf(legend);
    if (!c) return 0;
    CursorBeginWait();
    CartPrepareNewFrames(legend, first);
    DRect b{};
    CartLegendBounds(legend, &b);
    double x = x0, y = y0, W = 0, H = 0;
    bool previousBorder = false;
    int index = 0;
    for (LayerRec* f = legend->content->layers.first; f; f = f->next, ++index) {
        if (index < first) continue;
        CartFrameLayout* l = CartFrameLayoutRec(f);
        if (!CartLegendFrameIsTheme(f)) CartFrameComputeSize(w, c, l);
        const bool border = CartFrameHasBorder(l);
        if (border && previousBorder) {
            if (mode == 1)
                y -= kCartFrameGap;
            else
                x += kCartFrameGap;
        }
        if (mode == 1 && y - l->height < b.y1) {
            x = x + kCartFrameGap + W;
            y = y0;
            W = H = 0;
        } else if (mode != 1 && x + l->width > b.x2) {
            x = x0;
            y = y - (H + kCartFrameGap);
            W = H = 0;
        }
        // A frame that still does not fit at the start of a new column or row ends the placing.
        // The frames built before it stay in the legend.
        if (MessageId m = CartLegendCheckFrameRect(legend, x, y, l->width, l->height)) {
            CartReportFrameError(m, index);
            return 0;
        }
        l->x = x;
        l->y = y;
        if (!CartBuildFrame(legend, f)) {
            CartReportFrameError(kMsgLegendFrameBuildFailed, index);
            return 0;
        }
        W = std::max(W, l->width);
        H = std::max(H, l->height);
        previousBorder = border;
        if (mode == 1)
            y -= l->height;
        else
            x += l->width;
    }
    return 1;
}

Flag16 CartLegendPlaceNewFramesCustom(MapWinRec* legend, int first) {
    PwlWindow* w = legend ? legend->window : nullptr;
    CartLegendRec* c = CartLegendOf(legend);
    if (!c) return 0;
    CursorBeginWait();
    CartPrepareNewFrames(legend, first);
    const IntRect& b = c->bounds;
    // The stored corners may come in either order, so the low and high edges are sorted out before
    // anything is compared with them.
    const double lowX = std::min(b.x1, b.x2), highX = std::max(b.x1, b.x2);
    const double lowY = std::min(b.y1, b.y2), highY = std::max(b.y1, b.y2);
    int index = 0;
    for (LayerRec* f = legend->content->layers.first; f; f = f->next, ++index) {
        if (index < first) continue;
        CartFrameLayout* l = CartFrameLayoutRec(f);
        if (!CartLegendFrameIsTheme(f)) CartFrameComputeSize(w, c, l);
        double X = l->stmt ? l->stmt->x : lowX, Y = l->stmt ? l->stmt->y : highY;
        // A position off the page is pulled back to its edge: on a page from 0 to 8, a frame 3
        // wide asked for at x = 7 lands at 5. A frame wider than the page cannot be saved this way
        // and is refused by the check below.
        if (X < lowX)
            X = lowX;
        else if (X > highX - l->width)
            X = highX - l->width;
        if (Y < lowY + l->height)
            Y = lowY + l->height;
        else if (Y > highY)
            Y = highY;
        if (MessageId m = CartLegendCheckFrameRect(legend, X, Y, l->width, l->height)) {
            CartReportFrameError(m, index);
            return 0;
        }
        l->x = X;
        l->y = Y;
        if (!CartBuildFrame(legend, f)) {
            CartReportFrameError(kMsgLegendFrameBuildFailed, index);
            return 0;
        }
    }
    return 1;
}

// Fills the table with title, subtitle and entries, in that order, all at the frame's corner.
// CartBuildFrame follows it with CartFramePlaceRows, which gives the rows their places. Both title
// inserts are made even for empty texts, to keep the row numbers fixed.
Flag16 CartFrameBuildRows(MapWinRec*, LayerRec* frame) {
    CartFrameLayout* l = CartFrameLayoutRec(frame);
    if (!l || CartLegendFrameIsTheme(frame)) return 0;
    const CartFrameStmt* stmt = l->stmt;
    static const CartFrameStmt kCartEmptyStmt{};
    if (!stmt) stmt = &kCartEmptyStmt;
    LayerLabelSetOffset(frame, l->labelOffset);
    LayerSetLabelFont(frame, &stmt->styleFont);
    LayerLabelSetPosition(frame, 5);
    if (!CartFrameInsertText(frame, stmt->title, &stmt->titleFont, l->x, l->y)) return 0;
    if (!CartFrameInsertText(frame, stmt->subtitle, &stmt->subtitleFont, l->x, l->y)) return 0;
    for (const CartEntryView& e : CartNewEntries(frame, stmt)) {
        MemHandle h = nullptr;
        MapObject* o = nullptr;
        if (!StyleSetMakeSample(&e.set, &h, &o)) return 0;
        // Placed for now at the corner; the rows' placing moves it.
        const IntPoint p = CartFramePointOf(frame, l->x, l->y);
        if (o->kind == kObjPoint) {
            o->u.point.x = p.x;
            o->u.point.y = p.y;
        } else if (o->kind == kObjLine) {
            o->u.line.x1 = o->u.line.x2 = p.x;
            o->u.line.y1 = o->u.line.y2 = p.y;
        } else if (o->kind == kObjRect) {
            o->bounds = IntRect{p.x, p.y, p.x, p.y};
        }
        ObjRecalc(o, 0);
        Flag16 ok = CartFrameInsertStyleRow(frame, o, e.label.c_str());
        FreeMapObject(&h);
        if (!ok) return 0;
    }
    return LayerCommitTable(frame);
}

// Arranges existing frames again at their present sizes, without measuring them. Hidden frames are
// passed over and keep their places, though they still count in the index used for reports. If a
// frame does not fit, those already moved stay moved.
Flag16 CartLegendFrameLayout(MapWinRec* legend, double x0, double y0, int mode) {
    CartLegendRec* c = CartLegendOf(legend);
    if (!c || (mode != 1 && mode != 2)) return 0;
    DRect b{};
    CartLegendBounds(legend, &b);
    double x = x0, y = y0, W = 0, H = 0;
    bool previousBorder = false, border = false;
    int index = 0;
    for (LayerRec* f = legend->content->layers.first; f; f = f->next, ++index) {
        if (f->displayMode == kLayerDisplayOff) continue;
        PenStyle pen{};
        if (CartLegendFrameBorderPen(f, &pen)) border = !PenIsInvisible(&pen);
        DPoint corner{};
        double width = 0, height = 0;
        if (!CartLegendFramePosition(f, &corner, &width, &height)) continue;
        if (border && previousBorder) {
            if (mode == 1)
                y -= kCartFrameGap;
            else
                x += kCartFrameGap;
        }
        if (mode == 1 && y - height < b.y1) {
            x = x + kCartFrameGap + W;
            y = y0;
            W = H = 0;
        } else if (mode != 1 && x + width > b.x2) {
            x = x0;
            y = y - (H + kCartFrameGap);
            W = H = 0;
        }
        if (MessageId m = CartLegendCheckFrameRect(legend, x, y, width, height)) {
            CartReportFrameError(m, index);
            return 0;
        }
        const DPoint to{x, y};
        CartFrameMoveRows(f, &corner, &to);
        LayerCommitTable(f);
        // The record's corner has to follow the move, since CartFramePlaceRows starts from it and
        // not from the stored border.
        if (CartFrameLayout* l = CartFrameLayoutRec(f)) {
            l->x = x;
            l->y = y;
        }
        W = std::max(W, width);
        H = std::max(H, height);
        previousBorder = border;
        if (mode == 1)
            y -= height;
        else
            x += width;
    }
    // The orientation is recorded only after the whole loop has succeeded, so a layout that
    // stopped halfway leaves the old one in force.
    CartLegendSetOrientationCode(legend, mode);
    return 1;
}

// On a page of 8 by 10 inches with its corner at 0 the start is (0.8, 9): a tenth in from the left
// and a tenth down from the top. The 300 by 300 rectangle stands in when no bounds are filled in.
void CartLegendStartPoint(const MapWinRec* legend, double* x0, double* y0) {
    DRect b{0, 0, 300, 300};
    CartLegendBounds(legend, &b);
    *x0 = (b.x1 + b.x2) / 10;
    *y0 = b.y2 - b.y2 / 10;
}

// The result tells where the point came from: 1 for the first frame's corner, 0 for the page's
// start point. Both outputs are set in either case.
Flag16 CartLegendFirstCorner(MapWinRec* legend, double* x0, double* y0) {
    DPoint corner{};
    if (!legend || !legend->content->layers.first ||
        !CartLegendFramePosition(legend->content->layers.first, &corner, nullptr, nullptr)) {
        CartLegendStartPoint(legend, x0, y0);
        return 0;
    }
    *x0 = corner.x;
    *y0 = corner.y;
    return 1;
}

Flag16 CartLegendLayoutInitial(MapWinRec* legend) {
    CartLegendRec* c = CartLegendOf(legend);
    if (!c) return 0;
    CartLegendClearMaxima(c);
    if (c->orientation == kCartCustom) return CartLegendPlaceNewFramesCustom(legend, 0);
    double x0 = 0, y0 = 0;
    CartLegendStartPoint(legend, &x0, &y0);
    // An orientation that is neither custom nor landscape is laid out in columns, as portrait is.
    return CartLegendPlaceNewFrames(legend, c->orientation == kCartLandscape ? 2 : 1, 0, x0, y0);
}

namespace {

// The frames' union in inches; 0 without frames.
bool CartFramesExtent(MapWinRec* legend, DRect* out) {
    bool any = false;
    for (LayerRec* f = legend->content->layers.first; f; f = f->next) {
        DPoint corner{};
        double width = 0, height = 0;
        if (!CartLegendFramePosition(f, &corner, &width, &height)) continue;
        const DRect r{corner.x, corner.y - height, corner.x + width, corner.y};
        // The first frame replaces the rectangle instead of being merged with it, so whatever it
        // held before cannot stretch the union.
        if (!any) {
            *out = r;
            any = true;
        } else {
            out->x1 = std::min(out->x1, r.x1);
            out->y1 = std::min(out->y1, r.y1);
            out->x2 = std::max(out->x2, r.x2);
            out->y2 = std::max(out->y2, r.y2);
        }
    }
    return any;
}

}  // namespace

// The margin is added on all four sides or not at all. With a page starting at 0 and an extent
// starting at 0.05, the left side would come to -0.025, so the extent is used as it is.
void CartLegendSetWholeBounds(MapWinRec* legend, const DRect* extent) {
    PwlWindow* w = legend ? legend->window : nullptr;
    if (!legend || !extent) return;
    DRect r = *extent;
    DRect inflated{r.x1 - kCartMargin, r.y1 - kCartMargin, r.x2 + kCartMargin, r.y2 + kCartMargin};
    DRect b{};
    if (CartLegendBounds(legend, &b) && inflated.x1 >= b.x1 && inflated.y1 >= b.y1 && inflated.x2 <= b.x2 &&
        inflated.y2 <= b.y2)
        r = inflated;
    legend->content->wholeBounds = r;
    if (w) MapWinUpdateScrollBars(legend);
}

void CartLegendRecomputeBounds(MapWinRec* legend) {
    if (!legend) return;
    // The general bounds are computed first and then replaced by the frames' extent. In a legend
    // without frames the general ones remain.
    MapWinComputeBounds(legend, nullptr, 0);
    DRect extent{};
    if (CartFramesExtent(legend, &extent)) CartLegendSetWholeBounds(legend, &extent);
}

void CartLegendScrollToFirst(MapWinRec* legend) {
    PwlWindow* w = legend ? legend->window : nullptr;
    DPoint corner{};
    if (!w || !legend || !legend->content->layers.first ||
        !CartLegendFramePosition(legend->content->layers.first, &corner, nullptr, nullptr))
        return;
    // The view starts one margin to the left of the corner and above it, so the first frame's
    // border does not sit on the window's edge.
    CartLegendViewAt(legend, corner.x - kCartMargin, corner.y + kCartMargin, 0);
}

// Shows the page at true size with the given point at the window's top left: 960 by 480 pixels at
// 96 an inch show 10 by 5 inches. Both sides are at least one pixel, so the view is never empty.
// The scroll bars are updated after the view they depend on.
void CartLegendViewAt(MapWinRec* legend, double left, double top, int redraw) {
    PwlWindow* w = legend ? legend->window : nullptr;
    if (!w || !legend) return;
    int width = 0, height = 0;
    MapSysClientSize(w, &width, &height);
    if (width <= 0) width = 1;
    if (height <= 0) height = 1;
    const double rx = CartResX(w), ry = CartResY(w);
    const DRect view{left, top - height / ry, left + width / rx, top};
    MapWinSetView(legend, &view, redraw, 0);
    MapWinUpdateScrollBars(legend);
}

// Gives 2.5 by 5 inches for portrait, 5 by 2.5 for landscape and 2.5 by 2.5 otherwise, each cut
// down to the inner area if that is smaller. An inner size of 0 or less is ignored, so the results
// stay positive.
void CartLegendDefaultSize(std::int32_t orientation, double* width, double* height) {
    *width = orientation == kCartLandscape ? 5 : 2.5;
    *height = orientation == kCartPortrait ? 5 : 2.5;
    double innerW = 0, innerH = 0;
    if (CartLegendInnerArea(&innerW, &innerH)) {
        if (innerW > 0) *width = std::min(*width, innerW);
        if (innerH > 0) *height = std::min(*height, innerH);
    }
}
