// Theme layers of a map window and the Shade and Set Legend statements.
#include "mapwin/themelayer.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/apprec.h"
#include "core/boxes.h"
#include "core/errors.h"
#include "core/messages.h"
#include "core/progress.h"
#include "core/strings.h"
#include "core/utils.h"
#include "frame/notify.h"
#include "geometry/mapobject.h"
#include "geometry/objderived.h"
#include "kestrel/clauses.h"
#include "kestrel/dispatch.h"
#include "kestrel/expr.h"
#include "kestrel/kwids.h"
#include "kestrel/lexer.h"
#include "mapwin/hooks.h"
#include "mapwin/mapevents.h"
#include "mapwin/maplayer.h"
#include "mapwin/maplists.h"
#include "mapwin/mappipeline.h"
#include "mapwin/maprec.h"
#include "mapwin/maprender.h"
#include "mapwin/mapsearch.h"
#include "mapwin/mapstmts_int.h"
#include "mapwin/mapupdate.h"
#include "res/msgids.h"
#include "selection/selection.h"
#include "tables/rowfetch.h"
#include "tables/searchcursor.h"
#include "tables/tablerec.h"
#include "themes/theme.h"
#include "themes/thmcharts.h"
#include "themes/thmclass.h"
#include "themes/thmlegend.h"
#include "themes/thmranges.h"
#include "themes/thmshade.h"
#include "themes/thmstyles.h"
#include "themes/thmtext.h"

namespace {

// Broadcast once a theme layer has been added or reset by ThmAddToMap, and after each Layer group
// that SetLegendStmt applies.
constexpr std::int32_t kNotifyLayersChanged = 33;
// Size of the expression arrays in ShadeStmt. The With loop stops at this count, so a further
// expression stays unread where Ignore or the theme kind is looked for next.
constexpr int kMaxThemeExprs = 31;

// Takes the position from 0 and prints it from 1, as statements count layers: index 0 is reported
// as "1".
void ReportLayerMissing(int index) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", index + 1);
    ReportError(kSevError, kMsgNoSuchLayer, text);
}

// layerCount is a 16-bit copy of the list's length, so it has to be refreshed after a layer is
// linked in or taken out.
void SyncCount(MapWinRec* map) {
    map->content->layerCount = static_cast<std::int16_t>(LayerListCount(&map->content->layers));
}

// Links the layer in so that it ends up at `position`, counted from 0, and keeps the list's `last`
// right. Zero, a negative position or an empty list puts it first.
void InsertAt(LayerList* list, LayerRec* layer, int position) {
    if (position <= 0 || !list->first) {
        layer->next = list->first;
        list->first = layer;
        // In an empty list the new layer is the last one as well.
        if (!list->last) list->last = layer;
        return;
    }
    // Position 3 links the layer behind the one at index 2. With no layer at that index the
    // insertion is left to LayerListInsert.
    LayerRec* before = LayerListNth(list, position - 1);
    if (!before) {
        LayerListInsert(list, layer, 0);
        return;
    }
    layer->next = before->next;
    before->next = layer;
    if (list->last == before) list->last = layer;
}

// The hook is optional; without one nothing is told.
void LegendsTold(PwlWindow* window) {
    if (MapWinGetHooks()->legendNotify) MapWinGetHooks()->legendNotify(window, 1);
}

// ---- chart building ------------------------------------------------------------

struct BuildWork {
    ThemeRec* theme;
    TableRec* table;
    const CoordTransform* xf;
    // The cursor lives here and not in the step function, so that the next time slice goes on at
    // the row where the last one stopped.
    SearchCursor cursor;
    MapObject object;
    // A limit on charts stored, not on rows read; a negative value means no limit.
    std::int32_t rowLimit;
    std::int32_t built;
    // True until the first slice has begun. Later slices must not reset the maxima gathered so
    // far.
    bool first;
    // Set when a chart object cannot be made or stored, so that ThmBuildForLayer can tell this
    // from other ways the run ends and show its warning.
    bool failed;
};

// Builds charts row by row for one time slice. Returns 1 when rows may be left, 0 with task->done
// set when the rows run out or the limit is reached, and 0 with `failed` set when a chart cannot
// be made or stored.
Flag16 ThmBuildRowStep(ProgressTask* task) {
    auto* w = static_cast<BuildWork*>(task->data);
    ThemeSettings& s = w->theme->s;
    const std::uint32_t start = TickCount100();
    // Bits 7 and 8 of chartFlags form one two-bit setting, and the value 2 asks for normalized
    // bars: flags of 0x100 give (0x100 >> 7) & 3 = 2. ThmBuildForLayer makes the same test after
    // the run.
    const bool normalized = w->theme->kind == kThmBars && ((s.chartFlags >> 7) & 3) == 2;
    if (w->first) {
        w->first = false;
        // The maxima start at 2^-1022, the smallest normal double, so a series holding nothing but
        // zeros still has a maximum above zero.
        if (normalized)
            for (int i = 0; i < s.exprCount; ++i) s.slots[i].maxAbs = std::ldexp(1.0, -1022);
    }
    for (;;) {
        if (!SearchCursorNext(&w->cursor, 1, &w->object, nullptr)) {
            task->done = 1;
            return 0;
        }
        const std::int32_t row = w->object.rowId;
        // Counted before the tests below, because the task's total is the table's row count and
        // skipped rows are part of it.
        ProgressAdvance(task, 1.0, 1, 0);
        // Without a row set there is no filter and each row is considered.
        if (s.selectionRows && !IdSetContains(&s.selectionRows, row)) continue;
        IntPoint anchor{};
        // A chart needs a point to stand on, so a row whose object yields no centroid gets none.
        if (!ObjGetCentroid(&w->object, &anchor)) continue;
        if (!FetchRowByBaseRow(w->table, row)) continue;
        double total = 0;
        // Pies and stacked charts add their parts up, so negative values count as 0 there: 30, -10
        // and 20 give a total of 50, not 40.
        const bool clip = w->theme->kind == kThmPies || (s.chartFlags & kThmChartStacked);
        for (int i = 0; i < s.exprCount; ++i) {
            ValueCell v{};
            double x = 0;
            // The error count before the evaluation shows whether this expression raised errors.
            // They are cleared, and a missing or failing expression counts as 0, so one bad row
            // does not end the build.
            int before = ErrCount();
            if (!s.slots[i].expr || !EvaluateExpression(s.slots[i].expr, &v) || !ValueToDoubleOrDate(&v, &x))
                x = 0;
            FreeValue(&v);
            if (ErrCount() > before) ErrClear();
            if (clip && x < 0) x = 0;
            // The largest magnitude of each series is known only when the rows have been read, so
            // it is gathered here and applied to the finished bars by ThmBuildForLayer.
            if (normalized && std::fabs(x) > s.slots[i].maxAbs) s.slots[i].maxAbs = std::fabs(x);
            s.slots[i].value = x;
            total += x;
        }
        // The ignore value is compared with the sum of the row's series, not with each one. Adding
        // 1 to both sides makes the test hold only when the difference vanishes beside 1: a
        // difference of 1e-17 matches, 1e-15 does not.
        if ((s.options & kThmOptIgnore) && s.ignore.type) {
            double ignore = 0;
            if (ValueToDoubleOrDate(&s.ignore, &ignore) &&
                1 + std::fabs(ignore - total) < 1 + std::ldexp(1.0, -52))
                continue;
            // An ignore value that does not convert to a number skips no rows, and the error from
            // trying is dropped.
            ErrClear();
        }
        // The new object is this function's to free until ThmChartStoreAdd succeeds; after that it
        // is left to the store.
        MemHandle h = nullptr;
        MapObject* o = nullptr;
        if (!NewMapObject(&h, &o, kObjNone, 0)) {
            w->failed = true;
            return 0;
        }
        Flag16 made = 0;
        if (w->theme->kind == kThmBars)
            made = ThmBuildBars(w->theme, &anchor, total, w->xf, o);
        else if (w->theme->kind == kThmPies)
            made = ThmBuildPie(w->theme, &anchor, total, w->xf, o);
        else
            made = ThmBuildGradSymbol(w->theme, &anchor, s.exprCount > 0 ? s.slots[0].value : 0, o);
        // Ties the chart to the table row it was built from.
        o->rowId = row;
        if (!made || !ThmChartStoreAdd(&s, o, &anchor, row)) {
            FreeMapObject(&h);
            w->failed = true;
            return 0;
        }
        ++w->built;
        if (w->rowLimit >= 0 && w->built >= w->rowLimit) {
            task->done = 1;
            return 0;
        }
        // After 200 ticks the step gives control back with task->done unset; the cursor and
        // counters in the work record carry over to the next call.
        if (TickCount100() - start >= 200) return 1;
    }
}

// Set Legend: the clauses of one Layer group.
Flag16 LegendGroup(ThemeRec* t) {
    // Set once a clause has been read; a Layer group without any is a syntax error.
    bool any = false;
    for (;;) {
        // At the end of the statement the word is 0, which matches no clause and so reaches the
        // default branch that closes the group.
        const KeywordId w = HaveToken() ? CurrentKeyword() : 0;
        // Steps over the clause word, then sets or clears the bit by the On or Off that follows.
        auto flag = [&](std::uint32_t bit) {
            AdvanceToken();
            if (ParseOnOff(0))
                t->legendFlags |= bit;
            else
                t->legendFlags &= ~bit;
        };
        switch (w) {
            case kKwDisplay:
                flag(kThmLegendDisplay);
                break;
            case kKwShades:
                flag(kThmLegendShades);
                break;
            case kKwLines:
                flag(kThmLegendLines);
                break;
            case kKwSymbols:
                flag(kThmLegendSymbols);
                break;
            case kKwCount:
                flag(kThmLegendCount);
                // Ranges and values themes show a count for each entry, so turning counts on has
                // to recount them at once. Other kinds just keep the flag.
                if ((t->kind == kThmRanges || t->kind == kThmValues) && (t->legendFlags & kThmLegendCount)) {
                    t->s.recount = 1;
                    ThmRecountEntries(t);
                }
                break;
            case kKwTitle:
            case kKwSubtitle: {
                AdvanceToken();
                const bool title = w == kKwTitle;
                // Auto gives up the user's text by clearing its flag, and a string sets it. When
                // Font follows directly the text stays as it is and only the font changes.
                if (TestKeyword(kKwAuto)) {
                    AdvanceToken();
                    t->legendFlags &= ~(title ? kThmLegendTitleUser : kThmLegendSubtitleUser);
                } else if (!TestKeyword(kKwFont)) {
                    std::string text;
                    if (!ParseStringExprText(&text)) return 0;
                    if (title)
                        ThmSetLegendTitle(t, text.c_str(), 1);
                    else
                        ThmSetLegendSubtitle(t, text.c_str(), 1);
                }
                if (TestKeyword(kKwFont) && !ParseFontClause(title ? &t->titleFont : &t->subtitleFont))
                    return 0;
                break;
            }
            case kKwAscending:
                AdvanceToken();
                ThmSetLegendAscending(t, ParseOnOff(0));
                break;
            case kKwRanges: {
                AdvanceToken();
                if (TestKeyword(kKwFont) && !ParseFontClause(&t->rangesFont)) return 0;
                const std::int32_t count = ThmEntryCount(t);
                // The whole list is read before any entry is touched, so a syntax error in a later
                // item leaves the entries' texts and shown state as they were.
                std::vector<std::pair<std::string, int>> items;
                for (;;) {
                    // A second member of -1 means that no Display was given, and the entry's shown
                    // state is then left alone.
                    std::pair<std::string, int> item{"", -1};
                    bool automatic = false;
                    if (TestKeyword(kKwAuto)) {
                        AdvanceToken();
                        automatic = true;
                    } else {
                        if (!ParseStringExprText(&item.first)) return 0;
                    }
                    if (TestKeyword(kKwDisplay)) {
                        AdvanceToken();
                        item.second = ParseOnOff(0);
                    }
                    // This one-character text marks an Auto item until the list is applied below.
                    if (automatic) item.first = std::string("\x01");
                    items.push_back(item);
                    if (!TestKeyword(kKwComma)) break;
                    AdvanceToken();
                }
                // In the older syntax a ranges theme lists its items the other way round, except
                // for the first one. With 5 entries, item 0 goes to entry 0, item 1 to entry 4 and
                // item 2 to entry 3.
                const bool backwards = t->kind == kThmRanges && SyntaxVersion() < 300;
                for (std::size_t k = 0; k < items.size(); ++k) {
                    std::int32_t i = static_cast<std::int32_t>(k);
                    if (backwards && k > 0) i = count - static_cast<std::int32_t>(k);
                    // Items beyond the theme's entries are read and not kept.
                    if (i < 0 || i >= count || !ThmEntryAt(t, i)) continue;
                    // Clearing the flag only marks the text as no longer the user's; the texts are
                    // built again when the group ends.
                    if (items[k].first == "\x01")
                        ThmEntryAt(t, i)->flags &= ~kThmEntryTextUser;
                    else
                        ThmEntrySetLegendText(t, i, items[k].first.c_str(), 1);
                    if (items[k].second >= 0) ThmEntrySetShown(t, i, items[k].second);
                }
                break;
            }
            default:
                // A word that is no legend clause ends the group after at least one clause. It is
                // not consumed, so SetLegendStmt can see whether it is another Layer or the end.
                if (!any) {
                    MapStmtSyntaxError();
                    return 0;
                }
                // Done once, after all clauses of the group, so that the texts reflect the final
                // flags and entries.
                ThmBuildLegendTexts(t, 0);
                return 1;
        }
        any = true;
    }
}

}  // namespace

// Position of the selection layer counted from 0, found by comparing pointers along the list; -1
// when the map has none or it is not in the list.
int MapWinSelectionLayerIndex(MapWinRec* map) {
    LayerRec* sel = MapWinSelectionLayer(map);
    if (!sel) return -1;
    int i = 0;
    for (LayerRec* l = map->content->layers.first; l; l = l->next, ++i)
        if (l == sel) return i;
    return -1;
}

// Finds the n-th layer of a name, with n counted from 1. Theme layers are never matched but still
// count in the returned position: in the list theme, Roads, Roads, a search for the second Roads
// returns 2. The name must match exactly, either plain or as the resource string formats it; -1
// when there are too few matches.
int LayerListFindByName(const LayerList* list, const char* name, int n) {
    int i = 0, found = 0;
    for (LayerRec* l = list->first; l; l = l->next, ++i) {
        if (l->themeNumber) continue;
        char plain[65] = {};
        LayerGetName(l, plain, sizeof plain);
        const std::string formatted = MessageFill(LoadResString(kStrThemeLayerName), {plain});
        if (std::strcmp(name, plain) == 0 || std::strcmp(name, formatted.c_str()) == 0) {
            if (++found == n) return i;
        }
    }
    return -1;
}

// Zoom and distance unit come from the map, while the paper unit is the themes' own setting.
void MapWinGetZoomInfo(const MapWinRec* map, ThmZoomInfo* z) {
    z->zoom = map->content->zoom;
    z->distanceUnit = static_cast<std::int16_t>(map->content->distanceUnits.unit);
    z->paperUnit = ThmPaperUnit();
}

// Finds or makes the theme layer that a statement works on. With `set` it returns the existing
// layer at *index. Otherwise it makes a copy of the base layer with a fresh theme, not yet in the
// map's list: the caller must pass it to ThmAddToMap or free it with ThmLayerDrop. In that case
// *index may be moved to the base layer.
LayerRec* ThmCreateForShade(MapWinRec* map, int* index, int set, int selection) {
    PwlWindow* window = map ? map->window : nullptr;
    LayerRec* layer = nullptr;
    if (set) {
        layer = LayerListNth(&map->content->layers, *index);
        if (!layer) {
            ReportLayerMissing(*index);
            return nullptr;
        }
        if (!layer->theme) {
            ReportError(kSevError, kMsgThemeLayerHasNone);
            return nullptr;
        }
    } else {
        if (selection) {
            *index = MapWinSelectionLayerIndex(map);
            if (*index < 0) {
                ReportError(kSevError, kMsgThemeNoSelectionLayer);
                return nullptr;
            }
        }
        LayerRec* base = LayerListNth(&map->content->layers, *index);
        // A theme layer at the place shades the layer it was made on.
        while (base && base->themeNumber) {
            base = base->next;
            ++*index;
        }
        // A theme needs a layer with a single table behind it, so seamless layers and those
        // without a table are refused with the same message as a missing one.
        if (!base || LayerIsSeamless(base) || !base->table) {
            ReportLayerMissing(*index);
            return nullptr;
        }
        MemHandle h = nullptr;
        if (!LayerNewCopy(base, &h, &layer)) return nullptr;
        // The first theme on a layer gets number 1. A nonzero themeNumber is what marks a theme
        // layer, here and in LayerListFindByName.
        ++base->themeCount;
        layer->themeNumber = base->themeCount;
        layer->themeCount = 0;
        // The copy starts without the base layer's tables; ThmAddToMap sets them for the kinds
        // that are not drawn as charts or graduated symbols.
        layer->table = nullptr;
        layer->baseTable = nullptr;
        layer->legendFrame = nullptr;
        layer->flags &= ~(kLayerEditable | kLayerCosmetic);
        MemHandle th = nullptr;
        void* p = nullptr;
        if (!AllocHandle(static_cast<std::uint32_t>(sizeof(ThemeRec)), &th, &p)) {
            LayerFree(&h, layer);
            return nullptr;
        }
        layer->theme = static_cast<ThemeRec*>(p);
        if (!ThmInitForShade(layer->theme, window, base->table)) {
            // The theme is freed first, while the layer that points to it still exists.
            ThmFreeHandle(&layer->theme);
            LayerFree(&h, layer);
            return nullptr;
        }
        ThemeSettings& s = layer->theme->s;
        // The theme gets its own copy of the selected row ids, so later changes of the selection
        // do not alter which rows it covers. Ids are above 0, and anything else ends the walk.
        if (selection && SelectionIds() && *SelectionIds()) {
            IdSet copy = nullptr;
            if (IdSetCreate(&copy)) {
                IdSetIter it{};
                for (std::int32_t id = IdSetNext(SelectionIds(), 1, &it); id > 0;
                     id = IdSetNext(SelectionIds(), 0, &it))
                    IdSetAdd(&copy, id);
                s.selectionRows = copy;
            }
            s.chartFlags |= kThmChartSelection;
        }
    }
    // Runs for new and existing themes alike: Set Shade also takes the map's present zoom and
    // units as the theme's reference.
    ThemeSettings& s = layer->theme->s;
    s.refZoom = map->content->zoom;
    s.zoomUnit = static_cast<std::int16_t>(map->content->distanceUnits.unit);
    s.sizeUnit = ThmPaperUnit();
    return layer;
}

// Places a theme layer by draw order. From `index` it looks towards the top for the nearest layer
// of greater order and inserts right below it, or at the top when there is none. With orders 5, 1,
// 2 above index 3 and a theme of order 2, only the 5 is greater, so the theme goes to position 1.
// The caller must refresh the layer count.
int ThmInsertLayer(int index, LayerRec* themeLayer, LayerList* list) {
    const std::int32_t order = LayerThemeDrawOrder(themeLayer);
    int position = 0;
    for (int j = index - 1; j >= 0; --j) {
        LayerRec* l = LayerListNth(list, j);
        if (l && LayerThemeDrawOrder(l) > order) {
            position = j + 1;
            break;
        }
    }
    InsertAt(list, themeLayer, position);
    return position;
}

// Finishes a theme and puts its layer in the map, or with `set` refreshes one already there. The
// steps that can fail come before the insertion, so after a return of 0 a new layer is still
// outside the list and the caller can drop it.
Flag16 ThmAddToMap(MapWinRec* map, LayerRec* layer, int index, int set) {
    PwlWindow* window = map ? map->window : nullptr;
    ThemeRec* t = layer->theme;
    layer->displayMode = kLayerDisplayValue;
    switch (t->kind) {
        case kThmBars:
        case kThmPies:
            // Bars and pies have one entry for each expression.
            if (!ThmResizeEntries(t, t->s.exprCount)) return 0;
            break;
        case kThmGraduated:
            if (!ThmResizeEntries(t, 6)) return 0;
            break;
        default:
            // The remaining kinds shade the objects themselves, so the layer needs the theme's
            // table to draw from.
            layer->table = t->s.table;
            layer->baseTable = t->s.table ? BaseTableOf(t->s.table) : nullptr;
            break;
    }
    t->legendFlags |= kThmLegendDisplay;
    if (!set && t->s.table) t->s.dominantClass = static_cast<std::uint8_t>(TableMainObjectClass(t->s.table));
    // Ranges are sorted in any case, values only when they use the index. This comes before the
    // defaults and counts, which work on the entries in their final order.
    if (t->kind == kThmRanges || (t->kind == kThmValues && t->s.useIndex)) ThmSortEntries(t);
    ThmRecomputeDefaults(t, 1);
    if ((t->kind == kThmRanges || t->kind == kThmValues) && t->s.useIndex) {
        t->s.recount = 1;
        ThmRecountEntries(t);
    }
    if (!LayerKindClass(layer)) layer->flags &= ~kLayerSelectable;
    int from = 0;
    if (set) {
        // The remembered position counts from 1; "Layer Prev" in Set Legend subtracts 1 again.
        ThmSetLastAddedLayerPos(index + 1);
        from = index;
    } else {
        // The layer may land above `index`, so the change is reported from the position it really
        // got.
        const int position = ThmInsertLayer(index, layer, &map->content->layers);
        LayerSetMap(layer, map->content);
        SyncCount(map);
        ThmSetLastAddedLayerPos(position + 1);
        from = position;
    }
    SyncCount(map);
    MapWinLayersChanged(map, from, 0);
    BroadcastNotifyCode(kNotifyLayersChanged, window);
    LegendsTold(window);
    return 1;
}

// Frees a layer's theme and, unless `keepLayer` is set, the layer too. A layer that never reached
// the map's list is simply freed; a listed one is unlinked first and the count refreshed. A null
// layer is accepted.
void ThmLayerDrop(MapWinRec* map, LayerRec* layer, int keepLayer) {
    PwlWindow* window = map ? map->window : nullptr;
    if (!layer) return;
    if (layer->theme) ThmFreeHandle(&layer->theme);
    if (keepLayer) return;
    if (map && LayerListRemove(&map->content->layers, layer)) SyncCount(map);
    LayerFree(nullptr, layer);
    (void)window;
}

// Builds all charts of a bar, pie or graduated theme anew from its table. The table stays acquired
// during the run, and each way out after that releases it. A `rowLimit` of -1 builds a chart for
// all rows that qualify.
Flag16 ThmBuildForLayer(MapWinRec* map, LayerRec* themeLayer, ThemeRec* t, LayerRec* base, int rowLimit) {
    PwlWindow* window = map ? map->window : nullptr;
    (void)window;
    (void)map;
    (void)themeLayer;
    TableRec* table = t->s.table;
    if (!table || !base) return 0;
    ThmChartStoreClear(&t->s);
    ThmConvertSizeUnits(&t->s);
    // The charts stand on the base layer's objects, so its transform is the one they are built
    // with.
    const CoordTransform* xf = MapLayerXform(nullptr, base);
    if (!AcquireTable(table)) return 0;
    BuildWork w{};
    w.theme = t;
    w.table = table;
    w.xf = xf;
    w.rowLimit = rowLimit;
    w.first = true;
    InitMapObject(&w.object, kObjNone);
    Flag16 ok = 1;
    if (!SearchCursorOpen(&w.cursor, table)) {
        SearchCursorClose(&w.cursor);
        ReleaseTable(table);
        return 1;  // a table without objects makes no charts
    }
    ProgressTask task{};
    ProgressTaskInit(&task, &w, LoadResString(kStrThemeBuildingCharts), 1, TableRowCount(table));
    task.step = &ThmBuildRowStep;
    ok = ProgressRun(&task);
    ObjFreeData(&w.object);
    SearchCursorClose(&w.cursor);
    // Normalizing needs a second pass, because the series' maxima are final only after the last
    // row.
    if (ok && t->kind == kThmBars && ((t->s.chartFlags >> 7) & 3) == 2 && t->s.charts)
        for (std::int32_t i = 0; i < t->s.charts->count; ++i)
            ThmNormalizeBarObject(t, xf, t->s.charts->items[i].object);
    ThmChartStoreSort(&t->s);
    ReleaseTable(table);
    if (w.failed) {
        ShowWarningBox(LoadResString(kStrThemeChartStoreFailed));
        return 0;
    }
    return ok;
}

// Reads a layer reference. For legends, a layer that has themes but is none itself stands for the
// layer just above it: with a theme at 0 and its base at 1, naming the base gives index 0. Shade
// statements get the layer as named.
Flag16 ParseShadeLayerRef(std::int32_t window, MapWinRec* map, int forLegend, int* index) {
    if (!ParseLayerRef(window, index)) return 0;
    LayerRec* l = LayerListNth(&map->content->layers, *index);
    if (forLegend && l && !l->theme && l->themeCount > 0 && *index > 0) --*index;
    return 1;
}

// Runs Shade (`modify` 0) and Set Shade (`modify` 1). The clauses come in a fixed order: layer or
// Selection, With, Ignore, kind, the kind's own clauses, settings. Then ranges are computed or
// charts built, and ThmAddToMap comes last because it shows the result.
Flag16 ShadeStmt(int modify) {
    AdvanceToken();  // "shade"
    std::int32_t id = 0;
    PwlWindow* window = nullptr;
    MapWinRec* map = nullptr;
    if (!MapStmtWindow(&id, &window, &map)) return 0;
    bool selection = false;
    int index = 0;
    if (!modify && TestKeyword(kKwSelection)) {
        AdvanceToken();
        selection = true;
    } else if (!ParseShadeLayerRef(id, map, 0, &index)) {
        return 0;
    }
    LayerRec* layer = ThmCreateForShade(map, &index, modify, selection ? 1 : 0);
    if (!layer) return 0;
    ThemeRec* t = layer->theme;
    // Only a layer made by this statement is dropped; with Set Shade it belongs to the map and
    // must stay. If nothing has been reported yet, a syntax error is, so the statement does not
    // fail silently.
    auto fail = [&]() -> Flag16 {
        if (!modify) ThmLayerDrop(map, layer, 0);
        if (ErrCount() == 0) ReportSyntaxHere();
        return 0;
    };
    // The compiled expressions belong to this function until ThmBindExpressions succeeds. Each
    // earlier way out has to call freeExprs, and the later ones must not.
    MemHandle exprs[kMaxThemeExprs] = {};
    std::string texts[kMaxThemeExprs];
    int count = 0;
    auto freeExprs = [&]() {
        for (int i = 0; i < count; ++i)
            if (exprs[i]) FreeExprCode(&exprs[i]);
    };
    if (TestKeyword(kKwWith)) {
        AdvanceToken();
        for (;;) {
            if (count == kMaxThemeExprs) break;
            ValueCell* start = CurrentToken();
            char first[256] = {};
            if (start) TokenText(start, first, sizeof first);
            if (!CompileExpression(&exprs[count], nullptr)) {
                freeExprs();
                return fail();
            }
            // The text kept with the theme is written back from the compiled expression and
            // replaces the token's text when that works; errors from writing it do not count.
            ExpressionToText(exprs[count], nullptr, nullptr, first, sizeof first);
            ErrClear();
            texts[count] = first;
            ++count;
            if (!TestKeyword(kKwComma)) break;
            AdvanceToken();
        }
    } else if (!modify) {
        // Shade cannot do without With; Set Shade may leave it out and keeps the expressions the
        // theme has.
        ReportSyntaxHere();
        return fail();
    }
    // The ignore value waits for the expressions' type.
    ValueCell ignore{};
    bool ignoreGiven = false;
    if (TestKeyword(kKwIgnore)) {
        AdvanceToken();
        if (!EvaluateExpressionText(&ignore, 0)) {
            freeExprs();
            return fail();
        }
        ignoreGiven = true;
    }
    const std::int32_t kind = ThmKindOfWord(HaveToken() ? CurrentKeyword() : 0);
    if (kind < 0) {
        FreeValue(&ignore);
        freeExprs();
        MapStmtSyntaxError();
        return fail();
    }
    // Set Shade must name the theme's present kind, as a theme cannot turn into another one.
    if (modify && kind != t->kind) {
        FreeValue(&ignore);
        freeExprs();
        ReportError(kSevError, kMsgThemeKindFixed);
        return 0;
    }
    if (!modify) {
        if (!ThmBeginKind(t, kind)) {
            FreeValue(&ignore);
            freeExprs();
            return fail();
        }
        // Legend counts are the old programs' default only.
        ThmSetLegendCount(t, 0);
    }
    if (count > 0) {
        const char* textPtrs[kMaxThemeExprs];
        for (int i = 0; i < count; ++i) textPtrs[i] = texts[i].c_str();
        if (!ThmBindExpressions(t, exprs, textPtrs, count)) {
            FreeValue(&ignore);
            freeExprs();
            return fail();
        }
        // Chart themes need a brush and an entry for each series before their clauses are parsed.
        if (t->kind == kThmBars || t->kind == kThmPies) {
            ThmDefaultSeriesBrushes(0, t);
            if (!ThmAllocEntries(t, count)) {
                FreeValue(&ignore);
                return fail();
            }
        }
    }
    if (ignoreGiven) {
        FreeValue(&t->s.ignore);
        std::memset(&t->s.ignore, 0, sizeof t->s.ignore);
        const int type = ThmExprType(t);
        double x = 0;
        // If either the expressions or the ignore value are text, the comparison is kept as text,
        // so a number given for a text expression is stored in its written form.
        if (ThmTypeIsText(type) || ThmTypeIsText(ignore.type)) {
            char text[256] = {};
            ValueToPlainText(&ignore, text, sizeof text, -1);
            ThmSetIgnoreText(t, text, 1);
        } else if (ValueToDouble(&ignore, &x)) {
            ThmSetIgnoreValue(t, x, 1);
        }
        FreeValue(&ignore);
    } else {
        // A statement without Ignore ignores nothing.
        ThmSetIgnoreValue(t, 0, 0);
    }
    int listed = 0;
    if (!ThmParseKindClauses(t, modify, &listed)) return fail();
    // Listed ranges are the user's own, unless the settings clause names a method.
    if (listed && t->kind == kThmRanges) t->s.method = kThmMethodCustom;
    if (SyntaxVersion() >= 300 && !ThmParseSettingsClause(t)) return fail();
    if (!MapStmtAtEnd()) {
        MapStmtSyntaxError();
        return fail();
    }
    if (t->kind == kThmRanges && t->s.method != kThmMethodCustom) {
        // Computed ranges: their bounds come from the values, over as many ranges as were listed.
        ThmIndexReset(&t->s);
        if (t->s.n > 0 && ThmIndexMinMax(&t->s, t->s.table, ThmExprAt(t, 0))) {
            // A rounding step the user gave is kept; only a missing one is derived from the
            // values' span.
            if (t->s.roundStep <= 0) t->s.roundStep = ThmDefaultRoundStep(&t->s.valueMin, &t->s.valueMax);
            ThmRecomputeRanges(t);
        }
    }
    if (t->kind == kThmBars || t->kind == kThmPies || t->kind == kThmGraduated) {
        // A new theme is not in the list yet, so its base is looked for from `index`. An existing
        // one sits above its base, so the search starts at the layer below it.
        LayerRec* base =
            LayerFindThemeBase(modify ? layer->next : LayerListNth(&map->content->layers, index));
        if (!ThmBuildForLayer(map, layer, t, base, -1)) return fail();
    }
    ThemeSetSavedFlag(t, 0);
    if (!ThmAddToMap(map, layer, index, modify)) return fail();
    return 1;
}

Flag16 SetLegendStmt() {
    AdvanceToken();  // "legend"
    std::int32_t id = 0;
    PwlWindow* window = nullptr;
    MapWinRec* map = nullptr;
    if (!MapStmtWindow(&id, &window, &map)) return 0;
    // The older syntax allows a Scale clause here; it is read and has no effect.
    if (SyntaxVersion() < 300 && TestKeyword(kKwScale)) {
        AdvanceToken();
        ParseOnOff(0);
    }
    bool any = false;
    // Each group is applied as it is read, so when a later group fails the earlier ones stay in
    // force.
    while (TestKeyword(kKwLayer)) {
        AdvanceToken();
        int index = 0;
        if (TestKeyword(kKwPrev)) {
            AdvanceToken();
            index = ThmLastAddedLayerPos() - 1;
        } else if (!ParseShadeLayerRef(id, map, 1, &index)) {
            return 0;
        }
        LayerRec* layer = LayerListNth(&map->content->layers, index);
        if (!layer) {
            ReportLayerMissing(index);
            return 0;
        }
        if (!layer->theme) {
            ReportError(kSevError, kMsgThemeLayerHasNone);
            return 0;
        }
        if (!LegendGroup(layer->theme)) return 0;
        BroadcastNotifyCode(kNotifyLayersChanged, window);
        any = true;
    }
    // At least one Layer group is required, and nothing may follow the last.
    if (!any || !MapStmtAtEnd()) {
        MapStmtSyntaxError();
        return 0;
    }
    LegendsTold(window);
    MapWinInvalidate(MapWinFromWindow(window));
    return 1;
}

namespace {
// Statement handlers take no arguments, so this and the next function fix the `modify` value for
// Shade and Set Shade.
Flag16 ShadeStatement() {
    return ShadeStmt(0);
}
Flag16 SetShadeStatement() {
    return ShadeStmt(1);
}
}  // namespace

// Registers the handlers by their first and second keyword, 0 standing for no second word. With
// `on` 0 the same entries are set to null.
void ThemeStatementsInstall(int on) {
    StatementInstall(kKwShade, 0, on ? &ShadeStatement : nullptr);
    StatementInstall(kKwSet, kKwShade, on ? &SetShadeStatement : nullptr);
    StatementInstall(kKwSet, kKwLegend, on ? &SetLegendStmt : nullptr);
    StatementInstall(kKwCreate, kKwStyles, on ? &CreateStylesStmt : nullptr);
    StatementInstall(kKwCreate, kKwRanges, on ? &CreateRangesStmt : nullptr);
}
