// The engine's handle tables, graphs with their attributes, data and texts,
// copies of graphs, and the nice numbers of value scales.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/chart/chartint.h"

namespace {

// Objects are handed out as numbers and kept in three tables, for graphs, draw environments and
// selection lists, each owning what it holds. Calls that take a handle look it up first, and an
// unknown one changes nothing. Then they check indexes and values and edit the record in place. A
// graph's value array and its two label lists must agree with its series and group counts.
// SetGraphDataInfo changes them together, so it has to run before values or labels beyond the
// first cell are set. The helpers for looks, colours, values and scales serve the layout, which
// reads the graph later.
template <typename T>
struct ChartTable {
    // The records sit behind unique_ptr, so a pointer from Of stays good while other handles come
    // and go, until its own entry is erased.
    std::map<ChartHandle, std::unique_ptr<T>> items;
    // Counting starts at 1 because 0 is what Clone_TIFFGraph returns for failure.
    ChartHandle next = 1;
    // Takes ownership and returns the new handle. Numbers rise with each call, so a freed handle
    // is not given out again at once.
    ChartHandle Add(std::unique_ptr<T> item) {
        // If the counter has come round to 0, skip it, so that 0 does not become a valid handle.
        if (next == 0) next = 1;
        const ChartHandle h = next++;
        items[h] = std::move(item);
        return h;
    }
    // Gives a borrowed pointer, or null for 0 and for handles that were freed or not handed out.
    T* Of(ChartHandle h) {
        auto it = items.find(h);
        return it == items.end() ? nullptr : it->second.get();
    }
};

// The table is built on first use, so it needs no set-up call. Each of the three tables counts for
// itself: the same number can name a graph and an environment at once.
ChartTable<ChartGraph>& Graphs() {
    static ChartTable<ChartGraph> t;
    return t;
}
ChartTable<ChartEnv>& Envs() {
    static ChartTable<ChartEnv> t;
    return t;
}
ChartTable<ChartList>& Lists() {
    static ChartTable<ChartList> t;
    return t;
}

// A palette that tells neighbouring series apart.
constexpr std::uint32_t kSeriesPalette[12] = {0x4472C4, 0xED7D31, 0xA5A5A5, 0xFFC000, 0x5B9BD5, 0x70AD47,
                                              0x264478, 0x9E480E, 0x636363, 0x997300, 0x255E91, 0x43682B};

// The items are a raw linked chain that ChartList does not delete by itself, so this has to run
// before a list record is dropped. It leaves the list empty and usable.
void ChartFreeItems(ChartList* list) {
    for (ChartSelItem* i = list->first; i;) {
        // Read the link first, since the item is gone after the delete.
        ChartSelItem* next = i->next;
        delete i;
        i = next;
    }
    list->first = nullptr;
    list->count = 0;
}

// Gives back the slot when it is a valid index into texts, otherwise -1.
int TextSlot(int which) {
    return which >= 0 && which < kChartTextCount ? which : -1;
}

// The text setters further down end here. A slot out of range gives the same error as an unknown
// graph.
std::int32_t SetText(ChartHandle graph, int which, const char* text) {
    ChartGraph* g = ChartGraphOf(graph);
    if (!g || TextSlot(which) < 0) return kChartErrHandle;
    // Null is stored as an empty text, which the layout skips, so passing null takes the text off
    // the chart.
    g->texts[which] = text ? text : "";
    return kChartErrNone;
}

}  // namespace

// The pointer still belongs to the table and goes stale with FreeGraphPtr or FiniTDGLIB, so look
// it up again rather than keep it.
ChartGraph* ChartGraphOf(ChartHandle graph) {
    return Graphs().Of(graph);
}
ChartEnv* ChartEnvOf(ChartHandle environment) {
    return Envs().Of(environment);
}
ChartList* ChartListOf(ChartHandle list) {
    return Lists().Of(list);
}

std::int32_t InitTDGLIB() {
    return 0;
}

// Empties the three tables, so pointers and handles from before are dead. The counters keep their
// values, so graphs made afterwards get fresh numbers and not those of old handles.
void FiniTDGLIB() {
    // This must come before the clear below, which deletes the lists but not their chains of
    // items.
    for (auto& [h, list] : Lists().items) ChartFreeItems(list.get());
    Lists().items.clear();
    Envs().items.clear();
    Graphs().items.clear();
}

ChartHandle AllocGraphPtr() {
    auto g = std::make_unique<ChartGraph>();
    // One value and one label each way, to match the 1 x 1 counts a new ChartGraph starts with.
    // Code that indexes by those counts relies on the sizes.
    g->data.assign(1, 0.0);
    g->seriesLabels.assign(1, "");
    g->groupLabels.assign(1, "");
    return Graphs().Add(std::move(g));
}

// Erasing a handle that is not in the table does nothing, so a second free of the same handle is
// harmless.
void FreeGraphPtr(ChartHandle graph) {
    Graphs().items.erase(graph);
}

// Copies the whole record, with its data, labels, looks, moved places and the items of the last
// layout. Later changes to one graph leave the other alone. An unknown graph gives 0.
ChartHandle Clone_TIFFGraph(ChartHandle graph) {
    ChartGraph* g = ChartGraphOf(graph);
    if (!g) return 0;
    return Graphs().Add(std::make_unique<ChartGraph>(*g));
}

// Decides which pairs SetGraphAttr accepts, and the layout branches on the same numbers. Type 0
// with subtype 14 passes, for instance, while type 0 with subtype 6 is refused.
std::int32_t ChartTypeKnown(std::int32_t type, std::int32_t subtype) {
    switch (type) {
        case 0:
            return (subtype >= 0 && subtype <= 5) || (subtype >= 13 && subtype <= 15);
        case 1:
        case 2:
            return subtype >= 0 && subtype <= 2;
        case 4:
            return subtype == 0;
        case 5:
            return subtype == 3 || subtype == 4 || subtype == 17;
        default:
            return 0;
    }
}

// Starts from the default of the object id and lays the graph's own settings over it. A title with
// just its colour set keeps height 760 and bold, because the height 0 and bold -1 of a new entry
// mean "not set".
ChartTextLook ChartLookOf(const ChartGraph& g, int objectId) {
    ChartTextLook look;
    std::int16_t bold = 0;
    switch (objectId) {
        case kChObjTitle:
            look.height = 760;
            bold = 1;
            break;
        case kChObjSubtitle:
        case kChObjLegendTitle:
            look.height = 560;
            // The two share a height, but of them the legend title alone is bold.
            bold = objectId == kChObjLegendTitle;
            break;
        case kChObjFootnote:
            look.height = 440;
            break;
        case kChObjGroupTitle:
        case kChObjY1Title:
        case kChObjY2Title:
            look.height = 500;
            bold = 1;
            break;
        default:
            look.height = 430;
            break;
    }
    // Looked up with find, since the graph is const and asking for a look must not create an
    // entry.
    auto it = g.looks.find(objectId);
    if (it != g.looks.end()) {
        if (it->second.height > 0) look.height = it->second.height;
        if (it->second.bold >= 0) bold = it->second.bold;
        // Colour and shown have no "not set" value. They can be copied as they are because a new
        // entry holds the same defaults as a fresh look.
        look.colour = it->second.colour;
        look.shown = it->second.shown;
    }
    // From here on bold is no longer -1, so callers need not handle the default mark.
    look.bold = bold;
    return look;
}

// A colour set for the series wins over the palette. The palette repeats after twelve, so series
// 12 looks like series 0.
std::uint32_t ChartSeriesColour(const ChartGraph& g, int series) {
    auto it = g.seriesColours.find(series);
    if (it != g.seriesColours.end()) return it->second;
    // A negative series takes the first colour, because % keeps the sign and would index before
    // the array.
    return kSeriesPalette[(series < 0 ? 0 : series) % 12];
}

// Cells outside the data and values that are not finite read as 0. The layout leans on this: a
// scatter chart asks for groups 1 and 2 even when the data have one group.
double ChartValue(const ChartGraph& g, int series, int group) {
    if (series < 0 || group < 0 || series >= g.series || group >= g.groups) return 0;
    // Values lie series after series. With 3 groups, series 2 and group 1 are at 2 * 3 + 1 = 7.
    const double v = g.data[static_cast<std::size_t>(series) * g.groups + group];
    return std::isfinite(v) ? v : 0;
}

// The pointer leads into the graph's own string, so it holds only until that text is set again or
// the graph is freed. Ids without a text give "" and not null.
const char* ChartTextOfObject(const ChartGraph& g, int objectId) {
    switch (objectId) {
        case kChObjTitle:
            return g.texts[kChartTextTitle].c_str();
        case kChObjSubtitle:
            return g.texts[kChartTextSubtitle].c_str();
        case kChObjFootnote:
            return g.texts[kChartTextFootnote].c_str();
        case kChObjGroupTitle:
            return g.texts[kChartTextGroups].c_str();
        case kChObjLegendTitle:
            return g.texts[kChartTextSeries].c_str();
        case kChObjY1Title:
            return g.texts[kChartTextY1].c_str();
        case kChObjY2Title:
            return g.texts[kChartTextY2].c_str();
        default:
            return "";
    }
}

// The attribute decides how many bytes are written to value: two 16-bit numbers for the type, one
// for flags, pick mode and angle, 32 bits for colours and text height, a double for scale ends.
// The caller's buffer must fit.
std::int32_t GetGraphAttr(ChartHandle graph, std::int32_t, std::int32_t objectId, std::int32_t series,
                          std::int32_t, std::int32_t attribute, void* value) {
    ChartGraph* g = ChartGraphOf(graph);
    if (!g || !value) return kChartErrHandle;
    // Copied bytewise, so value need not be aligned for its type.
    auto put16 = [&](std::int16_t v) { std::memcpy(value, &v, sizeof v); };
    switch (attribute) {
        case kChartAttrType: {
            const std::int16_t pair[2] = {g->type, g->subtype};
            std::memcpy(value, pair, sizeof pair);
            return 0;
        }
        case kChartAttrOrientation:
            put16(g->orientation);
            return 0;
        case kChartAttrPickMode:
            put16(g->pickMode);
            return 0;
        case kChartAttrDepth:
            put16(g->depth);
            return 0;
        case kChartAttrLegend:
            put16(g->legend);
            return 0;
        case kChartAttrGrid:
            put16(g->grid);
            return 0;
        case kChartAttrScaleAuto:
            put16(g->scaleAuto);
            return 0;
        case kChartAttrScaleMin:
            std::memcpy(value, &g->scaleMin, sizeof(double));
            return 0;
        case kChartAttrScaleMax:
            std::memcpy(value, &g->scaleMax, sizeof(double));
            return 0;
        case kChartAttrAngle:
            put16(g->angle);
            return 0;
        case kChartAttrSeriesColour: {
            // Gives the palette colour when none was set, so the answer is the colour the layout
            // uses.
            const std::uint32_t c = ChartSeriesColour(*g, series);
            std::memcpy(value, &c, sizeof c);
            return 0;
        }
        case kChartAttrTextHeight: {
            // Reports the height in effect: an item whose height was not set gives its default,
            // not 0.
            const std::int32_t h = ChartLookOf(*g, objectId).height;
            std::memcpy(value, &h, sizeof h);
            return 0;
        }
        case kChartAttrTextBold:
            put16(ChartLookOf(*g, objectId).bold);
            return 0;
        case kChartAttrTextColour: {
            const std::uint32_t c = ChartLookOf(*g, objectId).colour;
            std::memcpy(value, &c, sizeof c);
            return 0;
        }
        case kChartAttrFillColour: {
            // Only the plot has a fill of its own; other ids read the chart's background.
            const std::uint32_t c = objectId == kChObjPlot ? g->plotFill : g->background;
            std::memcpy(value, &c, sizeof c);
            return 0;
        }
        case kChartAttrShown:
            put16(ChartLookOf(*g, objectId).shown);
            return 0;
        default:
            return kChartErrFormat;
    }
}

// Reads as many bytes from value as GetGraphAttr writes for the same attribute. Checks come before
// the stores, so a refused value leaves the graph as it was. Nothing is laid out here; a change
// shows after the next ChartLayout.
std::int32_t SetGraphAttr(ChartHandle graph, std::int32_t, std::int32_t objectId, std::int32_t series,
                          std::int32_t, std::int32_t attribute, const void* value) {
    ChartGraph* g = ChartGraphOf(graph);
    if (!g || !value) return kChartErrHandle;
    std::int16_t v16 = 0;
    // Read ahead for the 16-bit attributes. The wider ones ignore v16 and copy their own size
    // again.
    std::memcpy(&v16, value, sizeof v16);
    // Flags are stored as exactly 0 or 1, so a 5 passed in becomes 1.
    auto onOff = [&](std::int16_t* field) {
        *field = v16 ? 1 : 0;
        return 0;
    };
    switch (attribute) {
        case kChartAttrType: {
            std::int16_t pair[2];
            std::memcpy(pair, value, sizeof pair);
            // The pair is checked as a whole, since a subtype means nothing without its type.
            if (!ChartTypeKnown(pair[0], pair[1])) return kChartErrFormat;
            g->type = pair[0];
            g->subtype = pair[1];
            // Places the user chose are dropped, so the new type starts from the automatic layout.
            g->places.clear();
            return 0;
        }
        case kChartAttrOrientation:
            return onOff(&g->orientation);
        case kChartAttrPickMode:
            if (v16 != 1 && v16 != 2 && v16 != 4) return kChartErrFormat;
            g->pickMode = v16;
            return 0;
        case kChartAttrDepth:
            return onOff(&g->depth);
        case kChartAttrLegend:
            return onOff(&g->legend);
        case kChartAttrGrid:
            // Bit 1 is the value grid and bit 2 the group grid; a 7 is stored as 3.
            g->grid = static_cast<std::int16_t>(v16 & 3);
            return 0;
        case kChartAttrScaleAuto:
            return onOff(&g->scaleAuto);
        case kChartAttrScaleMin:
        case kChartAttrScaleMax: {
            double d = 0;
            std::memcpy(&d, value, sizeof d);
            // A NaN or an infinity would spread through the scale into each position on the value
            // axis. The order of the two ends is not checked here, because ScaleOf sorts them.
            if (!std::isfinite(d)) return kChartErrFormat;
            (attribute == kChartAttrScaleMin ? g->scaleMin : g->scaleMax) = d;
            return 0;
        }
        case kChartAttrAngle:
            // The depth of bars and areas grows in step with this number, so the limit also bounds
            // how far they lean.
            if (v16 < 0 || v16 > 60) return kChartErrFormat;
            g->angle = v16;
            return 0;
        case kChartAttrSeriesColour: {
            // There is no upper check: a colour for a series beyond the present data is kept and
            // used once that series exists.
            if (series < 0) return kChartErrFormat;
            std::uint32_t c = 0;
            std::memcpy(&c, value, sizeof c);
            g->seriesColours[series] = c & 0xFFFFFF;
            return 0;
        }
        case kChartAttrTextHeight: {
            std::int32_t h = 0;
            std::memcpy(&h, value, sizeof h);
            // 0 is allowed and puts the item back to its default height.
            if (h < 0 || h > 4000) return kChartErrFormat;
            g->looks[objectId].height = h;
            return 0;
        }
        case kChartAttrTextBold:
            g->looks[objectId].bold = v16 ? 1 : 0;
            return 0;
        case kChartAttrTextColour: {
            std::uint32_t c = 0;
            std::memcpy(&c, value, sizeof c);
            g->looks[objectId].colour = c & 0xFFFFFF;
            return 0;
        }
        case kChartAttrFillColour: {
            std::uint32_t c = 0;
            std::memcpy(&c, value, sizeof c);
            (objectId == kChObjPlot ? g->plotFill : g->background) = c & 0xFFFFFF;
            return 0;
        }
        case kChartAttrShown:
            g->looks[objectId].shown = v16 ? 1 : 0;
            return 0;
        default:
            return kChartErrFormat;
    }
}

std::int32_t GetGraphDataInfo(ChartHandle graph, ChartDataInfo* info) {
    ChartGraph* g = ChartGraphOf(graph);
    if (!g || !info) return kChartErrHandle;
    std::memset(info, 0, sizeof *info);
    // The graph counts in 32 bits and the record in 16, so larger counts are held at 32767 instead
    // of turning negative.
    info->series = static_cast<std::int16_t>(std::min(g->series, 32767));
    info->groups = static_cast<std::int16_t>(std::min(g->groups, 32767));
    return 0;
}

// Resizes the data and keeps the values that exist in both sizes; new cells are 0 and new labels
// empty. Negative counts are taken as 0.
std::int32_t SetGraphDataInfo(ChartHandle graph, const ChartDataInfo* info) {
    ChartGraph* g = ChartGraphOf(graph);
    if (!g || !info) return kChartErrHandle;
    const std::int32_t s = std::max<std::int32_t>(info->series, 0),
                       n = std::max<std::int32_t>(info->groups, 0);
    // Multiplied in 64 bits, so large counts cannot overflow past the limit. The graph is still
    // untouched at this point.
    if (static_cast<std::int64_t>(s) * n > kChartMaxCells) return kChartErrTooMany;
    // A second array is needed because a new group count moves the cells. Going from 3 groups to
    // 2, the first value of series 1 moves from index 3 to index 2.
    std::vector<double> data(static_cast<std::size_t>(s) * n, 0.0);
    for (std::int32_t i = 0; i < std::min(s, g->series); ++i)
        for (std::int32_t j = 0; j < std::min(n, g->groups); ++j)
            data[static_cast<std::size_t>(i) * n + j] = g->data[static_cast<std::size_t>(i) * g->groups + j];
    g->data = std::move(data);
    g->series = s;
    g->groups = n;
    g->seriesLabels.resize(static_cast<std::size_t>(s));
    g->groupLabels.resize(static_cast<std::size_t>(n));
    return 0;
}

std::int32_t SetGraphRowColData(ChartHandle graph, std::int32_t series, std::int32_t group, double value) {
    ChartGraph* g = ChartGraphOf(graph);
    if (!g) return kChartErrHandle;
    if (series < 0 || group < 0 || series >= g->series || group >= g->groups) return kChartErrFormat;
    // Values that are not finite are stored as 0.
    g->data[static_cast<std::size_t>(series) * g->groups + group] = std::isfinite(value) ? value : 0;
    return 0;
}

// Unlike ChartValue, a cell outside the data is an error here, and the caller's value is left
// alone.
std::int32_t GetGraphRowColData(ChartHandle graph, std::int32_t series, std::int32_t group, double* value) {
    ChartGraph* g = ChartGraphOf(graph);
    if (!g || !value) return kChartErrHandle;
    if (series < 0 || group < 0 || series >= g->series || group >= g->groups) return kChartErrFormat;
    *value = ChartValue(*g, series, group);
    return 0;
}

// The series must exist already, so set the counts first. Null clears the label.
std::int32_t SetGraphSeriesLabel(ChartHandle graph, std::int32_t series, const char* text) {
    ChartGraph* g = ChartGraphOf(graph);
    if (!g) return kChartErrHandle;
    if (series < 0 || series >= g->series) return kChartErrFormat;
    g->seriesLabels[static_cast<std::size_t>(series)] = text ? text : "";
    return 0;
}

std::int32_t SetGraphGroupsLabel(ChartHandle graph, std::int32_t group, const char* text) {
    ChartGraph* g = ChartGraphOf(graph);
    if (!g) return kChartErrHandle;
    if (group < 0 || group >= g->groups) return kChartErrFormat;
    g->groupLabels[static_cast<std::size_t>(group)] = text ? text : "";
    return 0;
}

std::int32_t SetGraphTitle(ChartHandle graph, const char* text) {
    return SetText(graph, kChartTextTitle, text);
}
std::int32_t SetGraphSubTitle(ChartHandle graph, const char* text) {
    return SetText(graph, kChartTextSubtitle, text);
}
std::int32_t SetGraphFootNote(ChartHandle graph, const char* text) {
    return SetText(graph, kChartTextFootnote, text);
}
std::int32_t SetGraphGroupsTitle(ChartHandle graph, const char* text) {
    return SetText(graph, kChartTextGroups, text);
}
std::int32_t SetGraphSeriesTitle(ChartHandle graph, const char* text) {
    return SetText(graph, kChartTextSeries, text);
}
std::int32_t SetGraphY1AxisTitle(ChartHandle graph, const char* text) {
    return SetText(graph, kChartTextY1, text);
}
std::int32_t SetGraphY2AxisTitle(ChartHandle graph, const char* text) {
    return SetText(graph, kChartTextY2, text);
}
std::int32_t SetGraphText(ChartHandle graph, int which, const char* text) {
    return SetText(graph, which, text);
}

// Copies as much as fits and closes it with a zero. With size 5, "Revenue" comes out as "Reve".
std::int32_t GetGraphText(ChartHandle graph, int which, char* out, std::int32_t size) {
    ChartGraph* g = ChartGraphOf(graph);
    if (!g || TextSlot(which) < 0 || !out || size <= 0) return kChartErrHandle;
    const std::string& t = g->texts[which];
    // The check for size <= 0 above matters here: size - 1 would otherwise turn into a huge
    // unsigned number.
    const std::size_t n = std::min(t.size(), static_cast<std::size_t>(size - 1));
    std::memcpy(out, t.data(), n);
    out[n] = 0;
    return 0;
}

// Neither argument is used. The new environment has no port and a 640 x 480 destination, and
// without a port the layout estimates text widths.
ChartHandle AllocDrawEnvPtr(void*, std::int32_t) {
    return Envs().Add(std::make_unique<ChartEnv>());
}

void FreeDrawEnvPtr(ChartHandle environment) {
    Envs().items.erase(environment);
}

ChartHandle Select_AllocList() {
    return Lists().Add(std::make_unique<ChartList>());
}

// The items go first, because erasing the record loses the only pointer to them.
void Select_FreeList(ChartHandle list) {
    if (ChartList* l = ChartListOf(list)) ChartFreeItems(l);
    Lists().items.erase(list);
}

// The handle stays valid, and the list can be filled again.
void Select_ClearList(ChartHandle list) {
    if (ChartList* l = ChartListOf(list)) ChartFreeItems(l);
}

// Picks a step of 1, 2, 5 or 10 times a power of ten and moves both ends out to multiples of it.
// For 0..87 and 5 ticks the raw step 17.4 becomes 20 and the scale 0..100. The tick count is a
// wish, not a promise.
void ChartNiceScale(double lo, double hi, int ticks, double* min, double* max, double* step) {
    if (!std::isfinite(lo) || !std::isfinite(hi)) lo = 0, hi = 1;
    if (hi < lo) std::swap(lo, hi);
    if (ticks < 1) ticks = 1;
    const double magnitude = std::max({std::fabs(lo), std::fabs(hi), 1e-300});
    // Ends this close would make the raw step about 0, which has no usable logarithm. The test is
    // relative, so it suits tiny and huge values alike.
    if (hi - lo <= magnitude * 1e-12) {
        // One value: a span around it (0 gets 0..1).
        const double d = lo == 0 ? 1 : std::fabs(lo) * 0.1;
        // With d a tenth of the value, 0 takes this branch; 50 becomes 45..55 in the other one.
        if (lo >= 0 && lo - d < 0) {
            lo = 0;
            hi += d;
        } else {
            lo -= d;
            hi += d;
        }
    }
    const double raw = (hi - lo) / ticks;
    // The power of ten at or below raw, so f lies between 1 and 10. A raw step of 0.06 gives 0.01
    // and f = 6, which ends as a step of 0.1.
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    const double f = raw / power;
    // A little slack keeps 0.30000000000000004 from counting as more than 0.3.
    const double nice = f <= 1.000001 ? 1 : f <= 2.000001 ? 2 : f <= 5.000001 ? 5 : 10;
    const double s = nice * power;
    // The slack keeps an end that is already a multiple in place: 0.3 / 0.1 comes out just under
    // 3, and floor alone would give 2.
    double a = std::floor(lo / s + 1e-9) * s, b = std::ceil(hi / s - 1e-9) * s;
    if (b <= a) b = a + s;
    // Keep -0 out of the labels.
    if (a == 0) a = 0;
    if (b == 0) b = 0;
    *min = a;
    *max = b;
    *step = s;
}
