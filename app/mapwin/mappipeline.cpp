// The map drawing pipeline: every layer bottom-up through a search cursor on
// the view rectangle, each object with the style its layer gives it, then the
// cosmetic layer; drawn into the window's off-screen picture with progressive
// copies to the screen, and stopped early by the user break.
#include "mapwin/mappipeline.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "coordsys/xform.h"
#include "core/errors.h"
#include "core/memory.h"
#include "core/messages.h"
#include "draw/draw.h"
#include "draw/drawbusy.h"
#include "frame/hooks.h"
#include "frame/offscreen.h"
#include "geometry/mapobject.h"
#include "geometry/spatial.h"
#include "kestrel/expr.h"
#include "mapwin/drawoverlay.h"
#include "mapwin/labellists.h"
#include "mapwin/labelpass.h"
#include "mapwin/mapclip.h"
#include "mapwin/mapdraw.h"
#include "mapwin/mapevents.h"
#include "mapwin/maphighlight.h"
#include "mapwin/maplists.h"
#include "mapwin/maprec.h"
#include "mapwin/maprender.h"
#include "mapwin/mapsys.h"
#include "mapwin/mapview.h"
#include "mapwin/objdraw.h"
#include "mapwin/rasterlayer.h"
#include "mapwin/seamlesslayer.h"
#include "mapwin/themelegend.h"
#include "objects/objops.h"
#include "res/msgids.h"
#include "selection/selection.h"
#include "tables/edittarget.h"
#include "tables/rowfetch.h"
#include "tables/searchcursor.h"
#include "tables/tablerec.h"
#include "themes/theme.h"
#include "themes/thmcharts.h"
#include "themes/thmclass.h"
#include "themes/thmstyles.h"

namespace {

// Compares addresses only and never reads through the pointer, so a layer's table pointer can be
// tested even after the table was closed. MapWinDrawLayer does this before it touches the table.
bool TableIsOpen(const TableRec* table) {
    if (!table) return false;
    for (TableRec* t = TableUserListFirst(); t; t = t->next)
        if (t == table) return true;
    for (TableRec* t = TablePrivateListFirst(); t; t = t->next)
        if (t == table) return true;
    return false;
}

// The table a layer's pass reads: its own, or for a theme layer its theme's.
TableRec* DrawTableOf(const LayerRec* layer) {
    // A layer's own table wins over its theme's. With neither the result is null, and
    // MapWinDrawLayer then draws nothing for the layer.
    if (layer->table) return layer->table;
    return layer->theme ? ThmGetTable(layer->theme) : nullptr;
}

// A theme layer has no table of its own: it draws through the layer it was made on.
const CoordTransform* DrawXformOf(const MapRenderCtx* rc, LayerRec* layer) {
    // The search for the base starts at the next layer in the list, which is the one beneath. If
    // none is found the theme layer's own transform is used.
    if (layer->table || !layer->theme) return MapLayerXform(rc, layer);
    LayerRec* base = LayerFindThemeBase(layer->next);
    return MapLayerXform(rc, base ? base : layer);
}

// The layer whose table system the objects of a layer's pass are in.
LayerRec* CoordLayerOf(LayerRec* layer) {
    // Makes the same choice as DrawXformOf. The two must stay in step, since clip objects are
    // prepared in this layer's system while objects are drawn through that transform.
    if (layer->table || !layer->theme) return layer;
    LayerRec* base = LayerFindThemeBase(layer->next);
    return base ? base : layer;
}

bool IsAreaKind(ObjectKind k) {
    return k == kObjRegion || k == kObjRect || k == kObjRoundRect || k == kObjEllipse;
}
// A collection takes a brush only through its region part, so one made of lines and points alone
// leaves brush and border pen as they were.
bool HasBrush(const MapObject* o) {
    return IsAreaKind(o->kind) || (o->kind == kObjCollection && o->regionPart);
}
bool HasPen(const MapObject* o) {
    return o->kind == kObjLine || o->kind == kObjArc || o->kind == kObjPolyline ||
           (o->kind == kObjCollection && o->polylinePart);
}
bool HasSymbol(const MapObject* o) {
    return o->kind == kObjPoint || o->kind == kObjMultipoint ||
           (o->kind == kObjCollection && o->multipointPart);
}

// The lowest pen pattern number that is put off to DeferredLinesDraw; lines with a lower one are
// drawn as soon as their row is read.
constexpr std::uint32_t kMultiPassPattern = 128;

// Judges the resolved style, not the pen stored in the object, so a layer's global pen or a theme
// above can turn an ordinary line into a deferred one. It must therefore run after
// MapLayerResolveRowStyle.
bool IsMultiPassLine(const MapObject* o, const MapRowStyle* s) {
    if (s->linePen.pattern < kMultiPassPattern) return false;
    return o->kind == kObjLine || o->kind == kObjArc || o->kind == kObjPolyline ||
           (o->kind == kObjCollection && o->polylinePart);
}

}  // namespace

// Rows whose pen is drawn in several passes, grouped by {pattern, colour},
// then table, then pen width.
struct MapDeferredLines {
    struct Width {
        std::int16_t width;
        // Owned by the enclosing MapDeferredLines and released in its Free(). The lists are handed
        // on by pointer; a copy would hold the same handles and free them again.
        IdSet rows = nullptr;
    };
    struct Table {
        TableRec* table;
        std::vector<Width> widths;
    };
    struct Group {
        std::uint32_t pattern, colour;
        std::vector<Table> tables;
    };
    std::vector<Group> groups;
    // Covers the ways out of DrawObjectLayer that never reach DeferredLinesDraw, such as a user
    // break in the middle of the rows.
    ~MapDeferredLines() { Free(); }
    void Free() {
        for (Group& g : groups)
            for (Table& t : g.tables)
                for (Width& w : t.widths) FreeHandle(&w.rows);
        // Emptying the groups lets Free() run a second time without effect: DeferredLinesDraw
        // calls it, and the destructor calls it again.
        groups.clear();
    }
};

namespace {

// Walks down group, table and width, making each level that is not there yet. With pattern 130 in
// one colour, rows 5 and 9 at width 2 share one set {5, 9}; row 12 at width 3 gets a second Width
// under the same table. A return of 0 means a set could not be made or filled, and the caller
// stops the layer.
Flag16 DeferredLineAdd(MapDeferredLines* lists, std::int32_t row, TableRec* table, const MapRowStyle* style) {
    const PenStyle& pen = style->linePen;
    MapDeferredLines::Group* group = nullptr;
    for (auto& g : lists->groups)
        if (g.pattern == pen.pattern && g.colour == pen.colour) group = &g;
    if (!group) {
        lists->groups.push_back({pen.pattern, pen.colour, {}});
        // The pointer is taken after push_back, because growing the vector may move its elements.
        // The table and width levels below follow the same order.
        group = &lists->groups.back();
    }
    MapDeferredLines::Table* t = nullptr;
    for (auto& x : group->tables)
        if (x.table == table) t = &x;
    if (!t) {
        group->tables.push_back({table, {}});
        t = &group->tables.back();
    }
    MapDeferredLines::Width* w = nullptr;
    for (auto& x : t->widths)
        if (x.width == pen.width) w = &x;
    if (!w) {
        t->widths.push_back({pen.width, nullptr});
        w = &t->widths.back();
        if (!IdSetCreate(&w->rows)) return 0;
    }
    return IdSetAdd(&w->rows, row);
}

// Runs pass by pass over a whole group: every row gets pass 0 before any row gets pass 1. Where
// lines of a group cross, a later pass thus lies over the earlier pass of all of them, which
// drawing row by row would not give.
Flag16 DeferredLinesDraw(MapDrawCtx* ctx, LayerRec* layer, int kind, int labelled, MapDeferredLines* lists) {
    Flag16 result = 1;
    for (auto& g : lists->groups) {
        std::int32_t passes = PenPatternInfo(g.pattern);
        // A pattern that reports no passes is still drawn once; otherwise its rows would be lost,
        // as DrawObjectLayer has already left them out.
        if (passes < 1) passes = 1;
        for (std::int32_t pass = 0; pass < passes && result; ++pass) {
            // The phase is a state of the window, not of the pen, so it has to be set before the
            // rows of the pass and put back at the end.
            PenPatternSetPhase(ctx->window, pass);
            for (auto& t : g.tables) {
                SearchCursor cursor;
                // A table that cannot be searched is passed over, without failing the rest of the
                // group.
                if (!SearchCursorOpen(&cursor, t.table)) {
                    SearchCursorClose(&cursor);
                    continue;
                }
                MapObject o;
                InitMapObject(&o, kObjNone);
                for (auto& w : t.widths) {
                    IdSetIter it{};
                    for (std::int32_t row = IdSetNext(&w.rows, 1, &it); row > 0 && result;
                         row = IdSetNext(&w.rows, 0, &it)) {
                        if (UserBreakPending(0)) {
                            // A zero result makes the loops around this one run out rather than
                            // return, so the object data, the cursor, the lists and the pen phase
                            // are all still put back.
                            result = 0;
                            break;
                        }
                        if (!SearchCursorFetch(&cursor, row, 1, &o, nullptr)) continue;
                        // Only pattern, width and colour were kept for the row. The other styles
                        // can be the current ones, as the flags passed below leave out the parts
                        // that would use them.
                        MapRowStyle style = CurrentStyles;
                        style.linePen = PenStyle{w.width, g.pattern, 0, g.colour};
                        int drawn = 1;
                        // The region and multipoint parts of a collection were drawn by
                        // DrawObjectLayer when the row was put off, so only the line part is drawn
                        // here.
                        if (!MapDrawLayerObject(ctx, layer, kind, &o, &style, &drawn,
                                                kSkipRegion | kSkipMultipoint)) {
                            result = 0;
                            break;
                        }
                        // Limited to the first pass so that a row becomes a label candidate once,
                        // however many passes its pattern has.
                        if (pass == 0 && labelled && drawn) LayerLabelCollect(ctx->render, layer, &o);
                    }
                }
                ObjFreeData(&o);
                SearchCursorClose(&cursor);
            }
        }
    }
    lists->Free();
    // Reached after a break as well, since nothing above returns early; later drawing in the
    // window must not inherit the last phase.
    PenPatternSetPhase(ctx->window, -1);
    return result;
}

// Whether the layer directly above is a visible ranges or values theme (every
// layer between carrying a theme number).
bool ThemeAboveVisible(MapDrawCtx* ctx, int index) {
    // Goes up the list, that is, towards index 0. For layer 5 with a graduated theme at 4 and a
    // visible ranges theme at 3 the answer is true; if layer 4 carried no theme number, the walk
    // would end there with false.
    for (int i = index - 1; i >= 0; --i) {
        LayerRec* l = LayerListNth(&ctx->rec->layers, i);
        if (!l || !l->themeNumber) return false;
        if (LayerKindCode(l) == kLayerKindRanges && LayerVisibleAtZoom(l, ctx->rec)) return true;
    }
    return false;
}

bool InVisibleThemeSet(const MapDrawCtx* ctx, int index) {
    // A missing or empty set means no restriction, so if the set could not be built the themes are
    // still applied.
    if (!ctx->visibleThemes || IdSetCount(&ctx->visibleThemes) == 0) return true;
    return IdSetContains(&ctx->visibleThemes, index) != 0;
}

// Folds the ranges and values themes stacked from index `from` upward.
Flag16 FoldThemes(MapDrawCtx* ctx, int from, MapObject* o, MapRowStyle* style, bool* applied) {
    // Goes from the lowest theme to the highest, so where two themes set the same part of the
    // style the upper one wins. The first layer that is not a ranges theme ends the stack, while
    // one outside the visible set is only stepped over.
    for (int i = from; i >= 0; --i) {
        LayerRec* t = LayerListNth(&ctx->rec->layers, i);
        if (!t || LayerKindCode(t) != kLayerKindRanges) break;
        if (!InVisibleThemeSet(ctx, i)) continue;
        TableRec* table = ThmGetTable(t->theme);
        // The theme's expression is evaluated on the table's current row, so the row has to be
        // fetched first. A failed fetch returns 0, which stops the drawing of the whole layer, not
        // just of this object.
        if (!table || !FetchRowByBaseRow(table, o->rowId)) return 0;
        // Starts out zeroed because ThmRowMatches can return before it touches the cell, and
        // FreeValue is called on it in either case.
        ValueCell v{};
        // A row counts as styled only when it matches and the theme has entries. This flag is what
        // lets a row of a hidden layer be drawn.
        if (ThmRowMatches(t->theme, o->rowId, &v) && ThmApplyEntryStyle(t->theme, &v, o, style))
            *applied = true;
        FreeValue(&v);
    }
    return 1;
}

}  // namespace

// Expects the theme's table to stand on the row already; the row number itself serves only for the
// test against the selected rows. The cell may hold data even when the answer is 0, so the caller
// frees it either way.
Flag16 ThmRowMatches(const ThemeRec* theme, std::int32_t row, ValueCell* value) {
    if (!theme || !value) return 0;
    if (theme->s.selectionRows && !IdSetContains(&theme->s.selectionRows, row)) return 0;
    // Overwrites the cell without freeing it, so the caller must pass one that owns nothing.
    std::memset(value, 0, sizeof *value);
    // The count is taken beforehand so that errors are cleared only if this evaluation added one.
    int before = ErrCount();
    MemHandle expr = ThmExprAt(theme, 0);
    // A row whose expression fails goes on with a value of type 0 and is judged by the tests below
    // like any other, so one bad row does not stop the layer.
    if (!expr || !EvaluateExpression(expr, value)) {
        FreeValue(value);
        std::memset(value, 0, sizeof *value);
        if (ErrCount() > before) ErrClear();
    }
    if (!(theme->s.options & kThmOptIgnore)) {
        // For text only the first character matters, so the short buffer is enough: an empty text
        // does not match, anything longer does.
        if (value->type == kValString || value->type == kValStringLit || value->type == kValChar) {
            char text[8] = {};
            ValueToText(value, text, sizeof text, -1, 0);
            return text[0] ? 1 : 0;
        }
        // Only the type is looked at, so a number 0 matches here. Leaving out a particular value
        // is the job of the ignore option below.
        return value->type != 0 ? 1 : 0;
    }
    int cmp = 0;
    // With an ignore value of 10, a row of 10 compares equal and is left out, and a row of 12
    // matches. A value that cannot be compared with it matches too.
    if (!CompareValues(value, &theme->s.ignore, &cmp, 0)) return 1;
    return cmp != 0 ? 1 : 0;
}

Flag16 ThmApplyEntryStyle(const ThemeRec* theme, const ValueCell* value, const MapObject* o,
                          MapRowStyle* style) {
    auto* t = const_cast<ThemeRec*>(theme);
    // Without entries the style stays untouched and the 0 tells FoldThemes that the row was not
    // styled.
    if (!t->s.entries) return 0;
    // Only a values theme that does not use its index asks ThmFindEntry for the linear search.
    const bool linear = t->kind == kThmValues && !t->s.useIndex;
    // A value no class holds takes the default entry's styles.
    const std::int32_t e = ThmFindEntry(t->s.entries, t->s.n, value, linear ? 1 : 0);
    // Just the parts the object has are replaced; the rest keeps what the layer or a lower theme
    // gave. For a polyline the pen changes and brush and symbol stay.
    if (HasBrush(o)) {
        ThmEntryResolveBrush(t, e, &style->brush);
        ThmEntryResolveBorderPen(t, e, &style->borderPen);
    }
    if (HasPen(o)) ThmEntryResolvePen(t, e, &style->linePen);
    if (o->kind == kObjText) {
        const std::uint32_t colour = ThmEntryColor(t, e);
        style->font.foreColour = colour;
        if (style->font.opaque) style->font.backColour = colour;
    }
    if (HasSymbol(o)) ThmEntryResolveSymbol(t, e, &style->symbol);
    return 1;
}

// Returns 0 only when the layer must stop; a row that is merely not shown comes back as 1 with
// *draw at 0. *styled tells DrawObjectLayer that the style is final and its pen may be deferred.
Flag16 MapLayerResolveRowStyle(MapDrawCtx* ctx, LayerRec* layer, int kind, LayerRec* above, int kindAbove,
                               MapObject* o, MapRowStyle* style, int* draw, int* styled) {
    *draw = 1;
    *styled = 0;
    bool applied = false;
    switch (kind) {
        case kLayerKindCosmetic:
            *style = ObjDrawStyleOf(o);
            *styled = 1;
            return 1;
        case kLayerKindGraphic:
        case kLayerKindVectorOther:
        case kLayerKindVector:
            if (kind == kLayerKindVector) {
                *style = CurrentStyles;
                // The layer's global styles take the place of the object's own, which are not read
                // at all in this case.
                style->linePen = layer->globalLinePen;
                style->borderPen = layer->globalBorderPen;
                style->brush = layer->globalBrush;
                style->font = layer->globalFont;
                style->symbol = layer->globalSymbol;
            } else {
                *style = ObjDrawStyleOf(o);
            }
            *styled = 1;
            // For a layer with objects of its own the stack begins one above it. A ranges layer
            // drawn by itself starts the folding at its own index instead.
            if (above && kindAbove == kLayerKindRanges &&
                !FoldThemes(ctx, ctx->layerIndex - 1, o, style, &applied))
                return 0;
            break;
        case kLayerKindChart:
        case kLayerKindGraduated:
        case kLayerKindDotDensity:
            *style = ObjDrawStyleOf(o);
            // Returns with *styled still 0, so these kinds never enter the deferred lines, and
            // before the themesOnly test, which does not apply to them.
            return 1;
        case kLayerKindRanges:
            *style = ObjDrawStyleOf(o);
            *styled = 1;
            if (!FoldThemes(ctx, ctx->layerIndex, o, style, &applied)) return 0;
            break;
        default:
            *draw = 0;
            return 1;
    }
    // When the layer itself is hidden, only rows that a theme above has styled are drawn.
    if (ctx->themesOnly && !applied) *draw = 0;
    return 1;
}

// The return value tells whether the object counts as shown, not whether an error occurred. It
// ends up in *drawn, which decides if the object becomes a label candidate.
Flag16 MapDrawStyledObject(MapObject* o, PwlWindow* window, LayerRec* layer, MapClipWork* work,
                           const CoordTransform* t, const MapRowStyle* style, int arrows, int centroids,
                           int nodes, int partFlags) {
    (void)arrows;
    MapClipWork* clip = MapClipInForce(work);
    if (!clip || clip->rec->method == kClipDisplayAll)
        return ObjDraw(window, o, t, style, nodes, centroids, 0, partFlags);
    // Has to come before the tests below, so that the clip object is ready in the coordinate
    // system of the layer's objects.
    LayerClipObjectPrepare(clip, CoordLayerOf(layer));
    // Text is never cut or tested as an object: the window's clip region trims it, and it counts
    // as drawn even if nothing of it shows.
    if (o->kind == kObjText) {
        MapClipSelectRegion(window, clip, 0);
        ObjDraw(window, o, t, style, nodes, centroids, 0, partFlags);
        return 1;
    }
    if (o->kind == kObjPoint) {
        IntPoint p{o->u.point.x, o->u.point.y};
        // A point is judged by its position alone. One just outside the clip object is left out
        // whole, even if its symbol would reach in.
        if (!LayerClipContainsPoint(clip, &p)) return 0;
        MapClipSelectRegion(window, clip, 0);
        ObjDraw(window, o, t, style, nodes, centroids, 0, partFlags);
        return 1;
    }
    // The region chosen with 1 holds for this one object and is set back to 0 right after. The
    // object is drawn in any case; MapClipSkipObject only decides whether it counts as drawn, and
    // so whether it can be labelled.
    if (clip->rec->method == kClipDisplayPolyObj) {
        MapClipSelectRegion(window, clip, 1);
        ObjDraw(window, o, t, style, nodes, centroids, 0, partFlags);
        Flag16 skip = MapClipSkipObject(clip, o);
        MapClipSelectRegion(window, clip, 0);
        return skip ? 0 : 1;
    }
    // Overlay: the part of the object inside the clip object is drawn instead.
    const MapObject* c =
        static_cast<const MapObject*>(clip->layerClip ? clip->layerClip : clip->rec->clipObject);
    // The cheap test of the bounds spares the computed overlap for objects that cannot meet the
    // clip object.
    if (!c || !ObjBoundsOverlap(o, c)) return 0;
    CoordSysRec cs;
    LayerGetCoordSys(CoordLayerOf(layer), &cs);
    MemHandle cut = ObjOverlap(o, c, &cs);
    if (!cut) {
        // No result from the overlap is treated as nothing to draw: the error state is cleared and
        // the redraw goes on with the next object.
        ErrClear();
        return 0;
    }
    MapObject* part = static_cast<MapObject*>(cut);
    Flag16 inside = 0;
    if (part->kind != kObjNone) {
        // The piece is drawn with the style resolved for the whole object, so cutting does not
        // change its look.
        ObjDraw(window, part, t, style, nodes, centroids, 0, partFlags);
        inside = MapClipSkipObject(clip, o) ? 0 : 1;
    }
    // The piece belongs to this function, and the pointer to it is taken straight from the handle,
    // so it must not be used after this.
    FreeMapObject(&cut);
    return inside;
}

// Whole dots only: a value of 1250 at 100 per dot gives 12, and a value of 90 gives none. Objects
// without an area, and values that are zero, negative or not numbers, give 0.
std::int32_t DotDensityCount(const MapObject* o, const ThemeRec* theme, const ValueCell* value) {
    if (!o || !HasBrush(o) || !value) return 0;
    double dot = ThmDensityDotValue(theme);
    // Written as a negated comparison so that a value that is not a number is refused together
    // with zero and negatives. The same form is used for the row's value.
    if (!(dot > 0)) return 0;
    double v = 0;
    if (!ValueToDouble(value, &v) || !(v > 0)) return 0;
    double n = std::trunc(v / dot);
    // Limited before the cast, because converting a double beyond the integer's range is
    // undefined.
    return n > 2147483647.0 ? 2147483647 : static_cast<std::int32_t>(n);
}

// Throws random points into the object's bounds and keeps those that fall on the object. The
// number of tries is bounded, so an object filling little of its bounds may end with fewer dots
// than asked for.
void DotDensityDraw(const ThemeRec* theme, const MapObject* o, PwlWindow* window, const MapClipWork* clip,
                    const CoordTransform* t, std::int32_t count) {
    const std::uint32_t colour = ThmDensityDotColor(theme) & 0xFFFFFF;
    const int style = ThmDensityDotStyle(theme);
    PenStyle pen = style == 0 ? PenStyle{1, 2, 0, colour} : PenStyle{0, 1, 0, 0};
    BrushStyle brush{2, colour, 0xFFFFFF, 0};
    DrawSetPen(window, &pen);
    DrawSetBrush(window, &brush);
    // The seed comes from the row and the dot colour, so an object gets the same dots at each
    // redraw instead of a new scatter. For that the two draws per try must keep their order, and
    // nothing in between may use the generator.
    std::srand(static_cast<unsigned>((o->rowId + static_cast<std::int32_t>(colour)) & 0xFFFF));
    const std::int64_t left = o->bounds.x1, top = o->bounds.y1;
    // Taken in 64 bits because the difference of two 32-bit coordinates can exceed 32 bits, as can
    // its product with the random number below.
    const std::int64_t w = static_cast<std::int64_t>(o->bounds.x2) - o->bounds.x1;
    const std::int64_t h = static_cast<std::int64_t>(o->bounds.y2) - o->bounds.y1;
    const int size = ThmDensityDotSize(theme);
    std::int32_t dots = 0;
    // The limit starts at 100 and grows by 100 with each point that hits, so after 3 hits tries up
    // to number 400 are allowed. A run of misses therefore ends the loop without cutting short an
    // object that is hit often.
    std::int64_t limit = 100;
    for (std::int64_t attempt = 0; attempt <= limit && dots < count; ++attempt) {
        if ((attempt & 63) == 0 && UserBreakPending(0)) break;
        // Two draws of the generator, x first.
        std::int64_t rx = std::rand() & 0x7FFF;
        std::int64_t ry = std::rand() & 0x7FFF;
        // Scales 0..32767 onto the bounds with both edges included: with left 1000 and w 500, rx
        // 16384 gives 1250 and rx 32767 gives 1500.
        IntPoint p{static_cast<std::int32_t>(left + rx * w / 32767),
                   static_cast<std::int32_t>(top + ry * h / 32767)};
        if (!ObjCoversPoint(&p, o)) continue;
        if (LayerClipContainsPoint(clip, &p)) DrawMarkerMapped(window, &p, t, style != 0, size);
        // A dot outside the clip counts although it is not drawn. The dots inside thus stay as
        // dense, and in the same places, as without a clip.
        ++dots;
        limit += 100;
    }
}

// Returns 0 only to stop the layer. The chart, graduated and dot density cases leave *drawn alone,
// so the caller must set it beforehand.
Flag16 MapDrawLayerObject(MapDrawCtx* ctx, LayerRec* layer, int kind, MapObject* o, const MapRowStyle* style,
                          int* drawn, int partFlags) {
    const CoordTransform* t = DrawXformOf(ctx->render, layer);
    switch (kind) {
        case kLayerKindCosmetic:
        case kLayerKindGraphic:
        case kLayerKindVector:
        case kLayerKindRanges:
        case kLayerKindVectorOther:
            *drawn = MapDrawStyledObject(o, ctx->window, layer, &ctx->clip, t, style,
                                         (layer->flags & kLayerArrows) ? 1 : 0,
                                         (layer->flags & kLayerCentroids) ? 1 : 0,
                                         (layer->flags & kLayerNodes) ? 1 : 0, partFlags)
                         ? 1
                         : 0;
            return 1;
        case kLayerKindChart:
            // Charts are drawn from the theme's built objects (DrawThemeObjects).
            return 1;
        case kLayerKindGraduated: {
            MapClipWork* clip = MapClipInForce(&ctx->clip);
            if (clip) LayerClipObjectPrepare(clip, CoordLayerOf(layer));
            // Left out as a whole object, with *drawn staying as the caller set it.
            if (clip && MapClipSkipObject(clip, o)) return 1;
            MapRowStyle s = *style;
            // The symbol stored in the point, rather than the one in the passed style, is drawn;
            // the style is copied because the caller's is const.
            if (o->kind == kObjPoint) s.symbol = o->u.point.symbol;
            ObjDraw(ctx->window, o, t, &s, 0, 0, 0, partFlags);
            return 1;
        }
        case kLayerKindDotDensity: {
            TableRec* table = ThmGetTable(layer->theme);
            // As in FoldThemes, the theme's table must stand on the object's row before the
            // expression is evaluated, and a failed fetch ends the layer.
            if (!table || !FetchRowByBaseRow(table, o->rowId)) return 0;
            MapClipWork* clip = MapClipInForce(&ctx->clip);
            if (clip) LayerClipObjectPrepare(clip, CoordLayerOf(layer));
            ValueCell v{};
            if (ThmRowMatches(layer->theme, o->rowId, &v)) {
                std::int32_t n = DotDensityCount(o, layer->theme, &v);
                if (n > 0) DotDensityDraw(layer->theme, o, ctx->window, clip, t, n);
            }
            FreeValue(&v);
            return 1;
        }
        default:
            *drawn = 0;
            return 1;
    }
}

namespace {

// The objects of one layer through a search cursor on the view.
Flag16 DrawObjectLayer(MapDrawCtx* ctx, LayerRec* layer, int kind, LayerRec* above, int kindAbove,
                       int cosmetic, int partial, MapDeferredLines* deferred) {
    // Reads the rows in view, resolves a style for each and either draws the object or puts it off
    // to the deferred lists, which are drawn last. On the way it gathers the selected and target
    // rows, so that MapWinDrawLayers can highlight them above all layers.
    TableRec* table = DrawTableOf(layer);
    const CoordTransform* xf = DrawXformOf(ctx->render, layer);
    IntRect client{};
    MapRenderDeviceRect(ctx->render, ctx->window, &client);
    // The client area widened by a margin, in the layer's data coordinates.
    IntRect view{client.x1 - 8, client.y1 - 8, client.x2 + 8, client.y2 + 8};
    IntRect data{};
    XformViewToDataRect(xf, &view, &data);
    // The transform may turn an axis round, so the corners are put back in order before the area
    // is searched.
    if (data.x1 > data.x2) std::swap(data.x1, data.x2);
    if (data.y1 > data.y2) std::swap(data.y1, data.y2);
    if (UserBreakPending(0)) return 0;
    SearchCursor cursor;
    if (!SearchCursorOpenArea(&cursor, table, &data, nullptr, 0, xf)) {
        // The cursor is closed even when opening failed; the other cursor users here do the same.
        SearchCursorClose(&cursor);
        return 1;  // a table without objects draws nothing
    }
    Flag16 result = 1;
    std::int32_t count = 0;
    // Label hook: the layer's label pass begins; drawn objects become candidates.
    const int collect =
        cosmetic || !LayerVisibleAtZoom(layer, ctx->rec) ? 0 : LayerLabelBeginPass(ctx->render, layer);
    // A theme layer that displays values takes no part in gathering selected and target rows.
    const bool rows = !(layer->theme && layer->displayMode == kLayerDisplayValue);
    MapObject o;
    InitMapObject(&o, kObjNone);
    while (SearchCursorNext(&cursor, 1, &o, nullptr)) {
        // The count moves only for rows that pass the draw test. While rows are being skipped at a
        // multiple of 64, the break is asked for at each of them.
        if ((count & 63) == 0 && UserBreakPending(0)) {
            result = 0;
            break;
        }
        // A partial redraw gathers nothing, as its caller takes care of the highlights itself.
        if (rows && !partial) {
            // Noted before the style is resolved, so a selected row is highlighted even if the
            // theme rules then leave it undrawn. If several layers show selected rows, the last
            // one drawn, that is the topmost, is kept.
            if (ctx->selRows && SelectionHasRow(table, o.rowId)) {
                IdSetAdd(&ctx->selRows, o.rowId);
                ctx->selLayer = layer;
                ctx->selTable = table;
            }
            if (ctx->tgtRows && TargetHasRow(table, o.rowId)) {
                IdSetAdd(&ctx->tgtRows, o.rowId);
                ctx->tgtLayer = layer;
                ctx->tgtTable = table;
            }
        }
        MapRowStyle style{};
        int draw = 1, styled = 0;
        if (!MapLayerResolveRowStyle(ctx, layer, kind, above, kindAbove, &o, &style, &draw, &styled)) {
            result = 0;
            break;
        }
        if (!draw) continue;
        int drawn = 1;
        if (styled && deferred && IsMultiPassLine(&o, &style)) {
            // Only row, table and pen are stored; the object is fetched again by row number when
            // the lists are drawn.
            if (!DeferredLineAdd(deferred, o.rowId, table, &style)) {
                result = 0;
                break;
            }
            // A mixed collection is split: areas and points are drawn now without the line part,
            // which follows with the deferred lines.
            if (o.kind == kObjCollection && (o.regionPart || o.multipointPart))
                MapDrawLayerObject(ctx, layer, kind, &o, &style, &drawn, kSkipPolyline);
            // Keeps the label hook below from taking the row now; DeferredLinesDraw offers it for
            // labelling in its first pass.
            drawn = 0;
        } else if (!MapDrawLayerObject(ctx, layer, kind, &o, &style, &drawn, 0)) {
            result = 0;
            break;
        }
        if (collect && drawn) LayerLabelCollect(ctx->render, layer, &o);  // label hook
        ++count;
        if ((count & 255) == 0) WinDrawTick();
    }
    ObjFreeData(&o);
    SearchCursorReset(&cursor);
    SearchCursorClose(&cursor);
    ctx->drawn += count;
    // Keeps the highest count seen in a full draw. MapWinDrawSelectionRows weighs the number of
    // selected rows against it to choose between scanning the view and fetching row by row.
    if (!partial && count > layer->drawnRowHint) layer->drawnRowHint = count;
    // Comes after the loop and the closing of the cursor, so multi-pass lines lie above all other
    // objects of the layer.
    if (result && deferred) result = DeferredLinesDraw(ctx, layer, kind, collect, deferred);
    return result;
}

}  // namespace

namespace {

// Chart and graduated-symbol themes draw the objects their build made,
// larger ones first, over the view.
Flag16 DrawThemeObjects(MapDrawCtx* ctx, LayerRec* layer) {
    const ThemeRec* theme = layer->theme;
    const ThmChartStore* store = theme ? theme->s.charts : nullptr;
    // A theme without built objects is not an error; it just draws nothing.
    if (!store) return 1;
    const CoordTransform* xf = DrawXformOf(ctx->render, layer);
    IntRect client{};
    MapRenderDeviceRect(ctx->render, ctx->window, &client);
    // The margin is wider than that for plain objects, so symbols anchored up to 64 units outside
    // the window are still drawn and can reach into it.
    IntRect view{client.x1 - 64, client.y1 - 64, client.x2 + 64, client.y2 + 64};
    IntRect data{};
    XformViewToDataRect(xf, &view, &data);
    if (data.x1 > data.x2) std::swap(data.x1, data.x2);
    if (data.y1 > data.y2) std::swap(data.y1, data.y2);
    MapClipWork* clip = MapClipInForce(&ctx->clip);
    if (clip) LayerClipObjectPrepare(clip, CoordLayerOf(layer));
    // Nothing is sorted here: the order of the store is the order of drawing, and later items
    // cover earlier ones.
    for (std::int32_t i = 0; i < store->count; ++i) {
        if ((i & 63) == 0 && UserBreakPending(0)) return 0;
        const ThmChart& c = store->items[i];
        const MapObject* o = c.object;
        if (!o) continue;
        const IntRect& b = o->bounds;
        // A symbol is tested by its anchor, anything else by whether its bounds touch the view. An
        // object lying partly inside is therefore drawn.
        const bool inside = o->kind == kObjPoint
                                ? (c.anchor.x >= data.x1 && c.anchor.x <= data.x2 && c.anchor.y >= data.y1 &&
                                   c.anchor.y <= data.y2)
                                : !(b.x2 < data.x1 || b.x1 > data.x2 || b.y2 < data.y1 || b.y1 > data.y2);
        if (!inside) continue;
        if (o->kind == kObjPoint) {
            if (clip && MapClipSkipObject(clip, o)) continue;
            MapRowStyle style = ObjDrawStyleOf(o);
            style.symbol = o->u.point.symbol;
            ObjDraw(ctx->window, const_cast<MapObject*>(o), xf, &style, 0, 0, 0, 0);
        } else {
            ThmDrawChartForObject(ctx->window, o, xf, theme);
        }
        ++ctx->drawn;
    }
    return 1;
}

}  // namespace

// Sends one layer to the routine for its kind. The caller must have set ctx->layerIndex, since the
// layer above and the themes are found from it. The result is 1 when there was nothing to draw, so
// that a layer without a table does not stop the ones above.
Flag16 MapWinDrawLayer(MapDrawCtx* ctx, LayerRec* layer, int cosmetic, int partial) {
    if (!layer) return 1;
    TableRec* table = DrawTableOf(layer);
    if (!table || !TableIsOpen(table)) return 1;
    if (!cosmetic && (layer->flags & kLayerNotDrawn)) return 1;
    LayerRec* above = cosmetic ? nullptr : LayerListNth(&ctx->rec->layers, ctx->layerIndex - 1);
    const int kind = LayerKindCode(layer);
    const int kindAbove = above ? LayerKindCode(above) : -1;
    // Belongs to one layer at a time and is set anew here, because not every return below clears
    // it.
    ctx->themesOnly = 0;
    if (!cosmetic && !LayerVisibleAtZoom(layer, ctx->rec)) {
        LayerLabelSkipPass(layer);  // label hook
        // A hidden layer still draws the rows a visible theme above it styles.
        if (!ThemeAboveVisible(ctx, ctx->layerIndex)) return 1;
        ctx->themesOnly = 1;
    }
    // A seamless layer draws the sheets its view meets, each in its place.
    if (!cosmetic && LayerIsSeamless(layer)) return MapWinDrawSeamlessLayer(ctx, layer, partial);
    if (LayerIsImageLike(layer)) return RasterLayerDraw(ctx, layer);
    // These kinds do not go through the row cursor; their objects were built beforehand and are
    // taken from the theme.
    if ((kind == kLayerKindChart || kind == kLayerKindGraduated) && layer->theme && !cosmetic) {
        // A hidden chart layer draws nothing, whatever themes stand above it.
        Flag16 drawn = ctx->themesOnly ? 1 : DrawThemeObjects(ctx, layer);
        if (drawn && !ctx->themesOnly && layer->legendFrame) ThmLegendDrawOnMap(ctx, layer);
        ctx->themesOnly = 0;
        return drawn;
    }
    const BaseTableRec* base = BaseTableOf(table);
    // A base table without stored map objects has nothing to search.
    if (!base || base->mapPart.storageKind == 0) return 1;
    // The table is held for the whole pass if the layer is, or carries, a theme. Each successful
    // AcquireTable is matched by the ReleaseTable after the drawing, also when that was broken
    // off.
    const bool acquire = layer->themeNumber || layer->themeCount || LayerIsSeamless(layer);
    if (acquire && !AcquireTable(table)) return 0;
    MapDeferredLines deferred;
    Flag16 result = DrawObjectLayer(ctx, layer, kind, above, kindAbove, cosmetic, partial, &deferred);
    if (acquire) ReleaseTable(table);
    // A legend frame layer shows the theme legend of the layer it stands for.
    if (result && !ctx->themesOnly && layer->legendFrame) ThmLegendDrawOnMap(ctx, layer);
    ctx->themesOnly = 0;
    return result;
}

// Index 0 is the top layer, so drawing runs from high to low: with 4 layers a fromLayer of 9
// becomes 3 and the order is 3, 2, 1, 0, then the cosmetic layer. The result is 0 after a user
// break or a failure, and the highlights are then left out.
Flag16 MapWinDrawLayers(const MapRenderCtx& rc, const std::int16_t* rect, int partial, int fromLayer,
                        int labels) {
    const MapContent* rec = rc.content;
    PwlWindow* window = rc.draw;
    if (!rec) return 0;
    // The labels go where the context keeps them.
    if (!rc.labels) labels = 0;
    // Asked before anything is allocated or begun; from MapClipBegin on there is no early return,
    // so the clean-up at the end is reached every time.
    if (UserBreakPending(0)) return 0;
    int top = rec->layerCount - 1;
    if (fromLayer > top) fromLayer = top;
    MapDrawCtx ctx{};
    ctx.render = &rc;
    ctx.window = window;
    ctx.rec = rec;
    MapClipBegin(&rc, &ctx.clip);
    // If the set cannot be made the map is still drawn, only without gathering selected rows.
    if (!IdSetCreate(&ctx.selRows)) ctx.selRows = nullptr;
    if (TargetIsSet() && !IdSetCreate(&ctx.tgtRows)) ctx.tgtRows = nullptr;
    MapWinVisibleValueThemeSet(rec, &ctx.visibleThemes);
    // Label hook: the label pass of this redraw.
    if (labels) MapLabelBeginRedraw(&rc, rect, fromLayer == top ? 1 : 0);
    // The lowest layer whose labels are still to be drawn. Starting from layer 5 with the labels
    // flag on layer 3, the first call covers 5 to 3, this becomes 2, and the final call covers 2
    // to 0.
    int labelFrom = fromLayer;
    Flag16 result = 1;
    for (int i = fromLayer; i >= 0 && result; --i) {
        ctx.layerIndex = i;
        LayerRec* layer = LayerListNth(&rec->layers, i);
        // Ranges and values themes are drawn with the layer beneath them.
        if (layer && LayerKindCode(layer) == kLayerKindRanges && layer->themeNumber) {
            // The theme is skipped only when the layer beneath will fold it in. With no such layer
            // it is drawn by itself through the ranges case.
            LayerRec* below = LayerListNth(&rec->layers, i + 1);
            if (below && (below->themeNumber || LayerKindClass(below))) continue;
        }
        result = MapWinDrawLayer(&ctx, layer, 0, partial);
        // Label hook: labels of the layers so far, right above them.
        if (labels && result && layer && (layer->flags & kLayerLabelsHere)) {
            MapWinDrawLabels(&ctx, labelFrom, i, 0);
            labelFrom = i - 1;
        }
    }
    if (result && rec->cosmeticLayer) {
        // The cosmetic layer is outside the numbered list. It is drawn last, whatever fromLayer
        // was, and no themes are looked for above it.
        ctx.layerIndex = -1;
        result = MapWinDrawLayer(&ctx, rec->cosmeticLayer, 1, partial);
    }
    // Label hook: the remaining labels, and the end of the pass (also after a break).
    if (labels) {
        if (result)
            MapWinDrawLabels(&ctx, labelFrom, 0, 1);
        else
            MapWinDrawLabels(&ctx, -1, 0, 1);
    }
    // In a partial redraw the caller, MapWinRefreshOrRedraw, puts the highlights back itself;
    // drawing them here too would invert them twice.
    if (!partial && result) {
        // The selection and the target over everything drawn.
        MapClipSelectRegion(window, &ctx.clip, 0);
        MapRowStyle styles{};
        if (ctx.selLayer) {
            SelectionHighlightStyles(&styles);
            LayerDrawSelectedRows(&ctx, ctx.selLayer, ctx.selTable, ctx.selRows, &styles, 1);
        } else {
            // Without selected rows the selected labels are shown instead.
            MapWinDrawSelectedLabels(window);
        }
        if (ctx.tgtLayer) {
            MapTargetHighlightStyles(&styles);
            LayerDrawSelectedRows(&ctx, ctx.tgtLayer, ctx.tgtTable, ctx.tgtRows, &styles, 0);
        }
    }
    FreeHandle(&ctx.selRows);
    FreeHandle(&ctx.tgtRows);
    FreeHandle(&ctx.visibleThemes);
    MapClipEnd(&ctx.clip);
    return result;
}

namespace {
// Counts the holds in force, so that nested ones suspend and resume the tool feedback just once.
int gFeedbackHoldDepth = 0;
}  // namespace

// With two nested holds the count goes from 0 to 1, which calls the hook, and then to 2, which
// does not. On the way back only the step from 1 to 0 resumes the feedback.
MapToolFeedbackHold::MapToolFeedbackHold(PwlWindow* window) : window_(window) {
    if (!window_) return;
    const FrameHooks* h = FrameGetHooks();
    if (gFeedbackHoldDepth++ == 0 && h->toolFeedbackSuspend) h->toolFeedbackSuspend(0, window_);
}

MapToolFeedbackHold::~MapToolFeedbackHold() {
    // A hold made without a window raised no count, so it must not lower one.
    if (!window_) return;
    const FrameHooks* h = FrameGetHooks();
    if (--gFeedbackHoldDepth == 0 && h->toolFeedbackSuspend) h->toolFeedbackSuspend(1, window_);
}

Flag16 MapWinPaint(MapWinRec* rec, PwlEvent*) {
    PwlWindow* window = rec ? rec->window : nullptr;
    if (!rec->content->layers.first || rec->paintHeld) return 1;
    // The stored picture is copied only if it exists, has no dirty area and no redraw is owed. If
    // any of this fails, or the copy itself does, the map is drawn anew.
    if (!rec->redrawOwed && WinOffscreenHasBuffer(window) && !WinOffscreenHasDirty(window) &&
        WinOffscreenPaint(window))
        return 1;
    return MapWinRedrawNow(rec);
}

Flag16 MapWinRedrawNow(MapWinRec* rec) {
    PwlWindow* window = rec ? rec->window : nullptr;
    if (!rec) return 0;
    // Asked again from inside its own redraw: that one is begun again, not nested.
    if (rec->redrawing) {
        // Marks a redraw as owed and raises the user break. The running drawing then stops, and
        // the loop below in the outer call starts its next round.
        MapWinInvalidate(rec);
        return 1;
    }
    Flag16 r = 1;
    // A change that comes while the picture is drawn stops the drawing, which
    // then starts over with the new state; a few rounds at most.
    for (int round = 0; round < 4; ++round) {
        // Cleared before drawing, so that finding it set afterwards means a change came during
        // this round. After the fourth round it may stay set, and the next paint then redraws.
        rec->redrawOwed = 0;
        WinOffscreenFit(window);
        WinOffscreenAddDirty(window, nullptr);
        MapRenderView view{};
        // View, target and settings are built again in each round; a restart with those of the
        // first would draw the old state.
        MapRenderViewOfContent(rec->content, MapWinViewport(rec), &view);
        MapRenderTarget target = MapTargetOfWindow(window);
        MapRenderSettings settings = MapRenderSettingsFor(kMapOutputScreen, view);
        settings.emptyNote = rec->nothingToShow;
        settings.editMode = rec->editMode;
        MapRenderResult result{static_cast<MapLabelState*>(rec->labelState), 0};
        // Kept raised just around the rendering. It is how MapWinInvalidate knows there is a
        // drawing to stop.
        ++rec->redrawing;
        r = MapRender(rec->content, settings, &target, &result);
        --rec->redrawing;
        if (!rec->redrawOwed) break;
    }
    return r;
}

void MapWinInvalidate(MapWinRec* rec) {
    PwlWindow* window = rec ? rec->window : nullptr;
    if (!rec) return;
    // The flag is set before the break is raised, so that the redraw loop finds it when the
    // drawing comes back stopped.
    rec->redrawOwed = 1;
    ++rec->changeSerial;
    WinOffscreenAddDirty(window, nullptr);
    if (rec->redrawing) UserBreakRaise();
    MapSysInvalidate(window);
}

Flag16 MapWinUpdateNow(MapWinRec* rec) {
    if (!rec) return 0;
    return rec->redrawOwed ? MapWinRedrawNow(rec) : 1;
}

void MapWinRedraw(MapWinRec* rec) {
    if (!rec) {
        ReportError(kSevError, kMsgWindowNotMapOrLayout);
        return;
    }
    // While suspended the request is only remembered, and several requests collapse into the one
    // flag.
    if (rec->redrawSuspended) {
        rec->pendingRedraw = 1;
        return;
    }
    // A copy is passed, so the argument stays unchanged while MapWinSetView works on the record
    // the view came from.
    DRect v = rec->content->view;
    MapWinSetView(rec, &v, 1, 0);
}

Flag16 MapWinRasterPalettes(MapWinRec*, const std::int16_t*) {
    // Raster layers are drawn by the raster engine, which keeps no palette here.
    return 0;
}

// Returns 1 when there is nothing to highlight and 0 only after a user break. The id set stays the
// caller's to free.
Flag16 LayerDrawSelectedRows(const MapDrawCtx* ctx, LayerRec* layer, TableRec* table, MemHandle ids,
                             const MapRowStyle* styles, int useEditMode) {
    if (!ctx || !layer || !table || !ids || IdSetCount(&ids) == 0) return 1;
    PwlWindow* window = ctx ? ctx->window : nullptr;
    // While reshaping the nodes of the selected object show (on the map window's own screen).
    const int editable = useEditMode ? static_cast<int>(layer->flags & kLayerEditable) : 0;
    // The edit mode counts only when drawing to the map window's own screen; any other target gets
    // 0.
    const int editMode = ctx->render && ctx->render->ownScreen ? ctx->render->editMode : 0;
    const int mode = useEditMode ? editMode : static_cast<int>(kHighlightPlain);
    SearchCursor cursor;
    if (!SearchCursorOpen(&cursor, table)) {
        SearchCursorClose(&cursor);
        return 1;
    }
    const CoordTransform* t = DrawXformOf(ctx->render, layer);
    MapObject o;
    InitMapObject(&o, kObjNone);
    Flag16 result = 1;
    IdSetIter it{};
    for (std::int32_t row = IdSetNext(&ids, 1, &it); row > 0; row = IdSetNext(&ids, 0, &it)) {
        if (UserBreakPending(0)) {
            result = 0;
            break;
        }
        // A row that can no longer be fetched is passed over and the rest are still highlighted.
        if (SearchCursorFetch(&cursor, row, 1, &o, nullptr))
            ObjDrawSelected(window, &o, t, editable, mode, styles);
        WinDrawTick();
    }
    ObjFreeData(&o);
    SearchCursorClose(&cursor);
    return result;
}

// Highlights either a set of rows or, when oneRow is above 0, that single row, within the current
// view. As highlights invert, `collected` takes the rows actually drawn, so that a caller can
// invert exactly the same ones again.
Flag16 MapWinDrawSelectionRows(MapWinRec* rec, LayerRec* layer, TableRec* table, const MemHandle* rows,
                               std::int32_t oneRow, int knownPresent, MemHandle* collected, int highlight) {
    PwlWindow* window = rec ? rec->window : nullptr;
    if (!window || !layer || !table || !rec) return 0;
    if (!rows && oneRow <= 0) return 1;
    MapRowStyle styles{};
    if (highlight)
        SelectionHighlightStyles(&styles);
    else
        MapTargetHighlightStyles(&styles);
    const CoordTransform* xf = DrawXformOf(nullptr, layer);
    IntRect client{};
    MapWinClientRect(window, &client);
    IntRect data{};
    XformViewToDataRect(xf, &client, &data);
    RectNormalize(&data);
    SearchCursor cursor;
    if (!SearchCursorOpenArea(&cursor, table, &data, nullptr, 0, xf)) {
        SearchCursorClose(&cursor);
        return 1;
    }
    Flag16 result = 1;
    MapObject o;
    InitMapObject(&o, kObjNone);
    const std::int32_t n = rows ? IdSetCount(rows) : 1;
    auto highlightOne = [&](MapObject* obj) {
        if (highlight)
            ObjDrawSelected(window, obj, xf, layer->flags & kLayerEditable, rec->editMode, &styles);
        else
            ObjDrawSelected(window, obj, xf, 0, kHighlightPlain, &styles);
        if (collected) IdSetAdd(collected, obj->rowId);
        WinDrawTick();
    };
    // With a hint of 300, 200 rows give 200 * 3 / 2 = 300 and the view is scanned; 199 rows give
    // 298 and are fetched one by one. A negative hint also leads to single fetches.
    if (rows && oneRow <= 0 && layer->drawnRowHint >= 0 && n * 3 / 2 >= layer->drawnRowHint) {
        // Many rows: the view is scanned once.
        while (SearchCursorNext(&cursor, 1, &o, nullptr)) {
            if (UserBreakPending(0)) {
                result = 0;
                break;
            }
            std::int32_t own =
                table->kind == kTableBase ? o.rowId : TableFindDerivedRow(table, o.rowId, nullptr);
            // The set holds base row numbers. For a derived table the row must also occur in that
            // table, or an object the layer does not show would be highlighted.
            if (own > 0 && IdSetContains(rows, o.rowId)) highlightOne(&o);
        }
    } else {
        IdSetIter it{};
        std::int32_t row = rows && oneRow <= 0 ? IdSetNext(rows, 1, &it) : oneRow;
        while (row > 0) {
            if (UserBreakPending(0)) {
                result = 0;
                break;
            }
            // The caller can vouch for the rows with knownPresent, which saves the lookup in a
            // derived table.
            bool present =
                knownPresent || table->kind == kTableBase || TableFindDerivedRow(table, row, nullptr) > 0;
            if (present && SearchCursorFetch(&cursor, row, 1, &o, nullptr)) highlightOne(&o);
            // For a single row the next number is 0, which ends the loop after one turn.
            row = rows && oneRow <= 0 ? IdSetNext(rows, 0, &it) : 0;
        }
    }
    ObjFreeData(&o);
    SearchCursorClose(&cursor);
    return result;
}

Flag16 MapWinPartialRedraw(MapWinRec* rec, LayerRec* layer, TableRec* table, const MemHandle* rows,
                           std::int32_t oneRow, int knownPresent, MemHandle* collected) {
    PwlWindow* window = rec ? rec->window : nullptr;
    if (!window || !rec) return 0;
    // Without an off-screen picture the highlights go straight into the window.
    if (!WinOffscreenHasBuffer(window))
        return MapWinDrawSelectionRows(rec, layer, table, rows, oneRow, knownPresent, collected, 1);
    // A redraw still owed draws every highlight; inverting these now as well
    // would take them off again.
    if (rec->redrawOwed || WinOffscreenHasDirty(window)) return 1;
    // Into the picture, so that the next paint from it keeps the highlights.
    MapToolFeedbackHold hold(window);
    WinDrawBegin(window, 0);
    Flag16 ok = MapWinDrawSelectionRows(rec, layer, table, rows, oneRow, knownPresent, collected, 1);
    WinDrawEnd(window, 1);
    return ok;
}

Flag16 MapWinDrawTargetRows(MapWinRec* rec, LayerRec* layer, TableRec* table, const MemHandle* rows) {
    return MapWinDrawSelectionRows(rec, layer, table, rows, 0, 0, nullptr, 0);
}

// Refreshes over the existing picture in a fixed order: invert the old highlights away, draw the
// changed layers, then invert the highlights back on. Doing the first step later would leave
// inverted remains.
void MapWinRefreshOrRedraw(MapWinRec* rec, int fromLayer) {
    if (!rec) return;
    PwlWindow* window = rec ? rec->window : nullptr;
    // A paint that cannot be done at once, or no picture to draw over: a full redraw.
    if (rec->redrawOwed || !WinOffscreenHasBuffer(window) || WinOffscreenHasDirty(window) ||
        MapWinRasterPalettes(rec, nullptr)) {
        MapWinRedraw(rec);
        return;
    }
    UserBreakPending(1);
    MapToolFeedbackHold hold(window);
    WinDrawBegin(window, 1);
    // The layers from the changed one up are drawn again over the picture, then the highlights.
    MemHandle collected = nullptr;
    IdSetCreate(&collected);
    Flag16 ok = 1;
    const SelectionState* sel = SelectionGet();
    LayerRec* selLayer = MapWinSelectionLayer(rec);
    // Used when MapWinSelectionLayer gives none: the first selectable vector layer on the
    // selection's base table is taken, and the loop ends once it is found.
    for (LayerRec* l = rec->content->layers.first; !selLayer && sel->base && l; l = l->next)
        if (LayerIsSelectableVector(l) && l->table && BaseTableOf(l->table) == sel->base) selLayer = l;
    // Highlights are drawn inverting: the ones on the picture are taken away
    // first, so that those under layers not drawn again do not vanish.
    const IdSet* ids = selLayer && sel->table ? SelectionIds() : nullptr;
    LayerTableRef target{};
    TableRec* owner = TargetIsSet() ? TargetOwnerTable() : nullptr;
    // Reset when the owner has no layer in this window, so the test of target.layer below leaves
    // the target out.
    if (!owner || !MapWinFindTableLayer(rec, owner, &target, 0)) target = LayerTableRef{};
    auto highlights = [&](bool first) {
        if (ids) {
            // The first call records the rows it drew, and the second draws just those, marked as
            // known present. Both calls thus touch the same rows, as inverting needs.
            if (first)
                MapWinDrawSelectionRows(rec, selLayer, selLayer->table, ids, 0, 0, &collected, 1);
            else
                MapWinDrawSelectionRows(rec, selLayer, selLayer->table, &collected, 0, 1, nullptr, 1);
        } else if (!selLayer) {
            MapWinDrawSelectedLabels(window);
        }
        if (target.layer) MapWinDrawTargetRows(rec, target.layer, owner, TargetObjectList());
    };
    highlights(true);
    if (fromLayer >= 0) {
        // The layer number passed in counts from 1: 3 becomes index 2, and 0 is raised to index 0.
        // A negative number draws no layers and only takes the highlights off and puts them on
        // again.
        int from = fromLayer - 1;
        if (from < 0) from = 0;
        const MapRenderCtx own = MapRenderCtxOwnScreen(rec->content, MapWinViewport(rec), window,
                                                       static_cast<MapLabelState*>(rec->labelState));
        ok = MapWinDrawLayers(own, nullptr, 1, from, 1);
    }
    if (ok) highlights(false);
    FreeHandle(&collected);
    WinDrawEnd(window, 1);
}
