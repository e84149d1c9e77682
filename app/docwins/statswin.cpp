// The statistics window: sums and averages of the selection's numeric
// columns, kept current change by change.
#include "docwins/statswin.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "coordsys/xform.h"
#include "core/errors.h"
#include "core/messages.h"
#include "core/strings.h"
#include "draw/draw.h"
#include "draw/drawbusy.h"
#include "draw/text.h"
#include "frame/dispatch.h"
#include "frame/menus.h"
#include "frame/notify.h"
#include "frame/tile.h"
#include "frame/winreg.h"
#include "frame/winwrap.h"
#include "geometry/idset.h"
#include "geometry/stylemerge.h"
#include "mapwin/mapdraw.h"
#include "pwlwin/src/pwl_window.h"
#include "res/msgids.h"
#include "selection/selection.h"
#include "tables/rowfetch.h"
#include "tables/tablerec.h"
#include "values/value.h"

namespace {

// The command whose menu check follows this window's shown state; the kNotifyFloatShown case sets
// and clears it.
constexpr std::int32_t kStatsCmdShow = 607;

// The window and its record are set together in StatsWinCreate and cleared together in
// StatsWinFree. StatsWinMenus and the export functions return early while they are null.
PwlWindow* gStatsWindow = nullptr;
StatsWinRecord* gStatsRec = nullptr;

// The table whose columns the selection's rows are read in: the user table of
// the selection's base.
TableRec* StatWinSelectionTable() {
    const SelectionState* s = SelectionGet();
    if (!s->base) return nullptr;
    TableRec* owner = BaseTableOwner(s->base);
    // A base without an owner falls back to the selection's own table. With no base the result is
    // null, which StatsWinRecompute takes as nothing to sum.
    return owner ? owner : s->table;
}

std::int32_t StatWinTextWidth(PwlWindow* w, const std::string& text) {
    return DrawTextWidth(w, text.c_str(), static_cast<std::int32_t>(text.size()));
}

void StatWinText(PwlWindow* w, std::int32_t x, std::int32_t baseline, const std::string& text,
                 const CoordTransform* t) {
    const IntPoint at{x, baseline};
    DrawTextAtMapPoint(w, &at, t, text.c_str(), static_cast<std::int32_t>(text.size()));
}

void StatWinRule(PwlWindow* w, std::int32_t x1, std::int32_t x2, std::int32_t y, const CoordTransform* t) {
    const IntPoint a{x1, y}, b{x2, y};
    DrawLineMapped(w, &a, &b, t);
}

// A row's top rule and the four column separators over its height.
void StatWinRowRule(PwlWindow* w, const std::int32_t x[4], std::int32_t top, std::int32_t height,
                    const CoordTransform* t) {
    StatWinRule(w, x[0], x[3], top, t);
    for (int i = 0; i < 4; ++i) {
        const IntPoint a{x[i], top}, b{x[i], top + height};
        DrawLineMapped(w, &a, &b, t);
    }
}

std::string StatWinNumber(double value) {
    char text[64] = {};
    FormatNumberAuto(value, text, sizeof text, 1);
    return text;
}

// Cuts the name to at most `most` bytes, which bounds the width of the heading and the length of
// the message.
std::string StatWinSelectionName(std::size_t most) {
    char name[64] = {};
    SelectionDisplayName(name, sizeof name);
    std::string s = name;
    if (s.size() > most) s.resize(most);
    return s;
}

// Call this after the layout is up to date: it repaints the whole window and then tells the others
// that its content changed.
void StatWinChanged(PwlWindow* window) {
    WinInvalidateRect(window, nullptr);
    NotifyWindowChanged(window);
}

// The figures are kept current only while somebody can see them: the window is shown, or other
// windows depend on it. Otherwise selection and value changes are skipped, and the figures are
// summed afresh when the window is shown, gains a dependent or is exported.
bool StatWinLive(PwlWindow* window, const StatsWinRecord* rec) {
    return rec->scroll.shown || WinDependentCount(window) > 0;
}

// The window hears of the selection of every table, so that a selection made
// in another table reaches it; and of its own table closing.
void StatWinShowTables(PwlWindow* window, TableRec* table) {
    WinTableListAdd(1, window, table);
    WinTableListAdd(0, window, WinTableAll());
}

void StatWinForgetTable(PwlWindow* window, StatsWinRecord* rec) {
    rec->table = nullptr;
    rec->columns.clear();
    rec->sums.clear();
    rec->counts.clear();
    // Zero rows makes StatsWinMessage return the no-selection text, so layout and drawing stop
    // before they ask for the columns of a null table.
    rec->selectedRows = 0;
    StatWinShowTables(window, nullptr);
}

// A selection change: its rows, one by one, or everything again.
void StatWinSelectionChanged(PwlWindow* window, StatsWinRecord* rec, const NotifyEvent* n) {
    if (!StatWinLive(window, rec)) return;
    // Adding or subtracting single rows is valid only while the sums belong to the table the
    // selection now reads from. A row of -1, no table yet or a different table therefore means
    // summing from the start.
    if (n->row == -1 || !rec->table || StatWinSelectionTable() != rec->table) {
        StatsWinRecompute(rec, window);
    } else if (AcquireTable(rec->table)) {
        // One flag serves the whole event: all of its rows were added to the selection, or all
        // were removed.
        const int add = n->shortValue ? 1 : 0;
        // A set of ids takes precedence over the single row. The iteration starts with 1, goes on
        // with 0 and ends at the first id that is not positive.
        if (n->ids) {
            IdSetIter it{};
            for (std::int32_t id = IdSetNext(n->ids, 1, &it); id > 0; id = IdSetNext(n->ids, 0, &it))
                StatsWinApplyRow(id, rec, add);
        } else if (n->row > 0) {
            StatsWinApplyRow(n->row, rec, add);
        }
        ReleaseTable(rec->table);
        if (rec->columns.empty()) StatsWinLayout(window, rec);
    } else {
        // The table cannot be acquired, so its old sums are dropped rather than left standing for
        // a selection they no longer match.
        StatWinForgetTable(window, rec);
    }
    // The heading's count and the message may change the size.
    StatsWinLayout(window, rec);
    WinScrollFromView(window, &rec->scroll);
    StatWinChanged(window);
}

void StatWinPassOn(PwlWindow* window, PwlEvent* event) {
    PwlWindow* front = GetFrontWindow();
    // This window may itself be the front one. Dispatching to it again would come straight back
    // here without end, so the default handler takes the event instead.
    if (front && front != window)
        DispatchWindowEvent(front, event);
    else
        DefaultWindowEventHandler(nullptr, event, nullptr);
}

}  // namespace

PwlWindow* StatsWinCreate(const PwlRect* position) {
    // There is one window per session: a second call returns the existing one and ignores the
    // position.
    if (gStatsWindow) return gStatsWindow;
    auto* rec = new (std::nothrow) StatsWinRecord{};
    if (!rec) {
        ReportError(kSevError, kMsgOutOfMemory);
        return nullptr;
    }
    PwlRect where{};
    if (position) {
        where = *position;
    } else {
        PwlRect area = WinFloatPlacementArea();
        DlgFitOnScreen(&where, &area, 250, 88, 4);
    }
    FontWindowDefault(&rec->font);
    PwlWindow* w =
        WinCreate(WinScrollingDocument(&where, LoadResString(kStrStatisticsTitle), kWinKindStatistics, rec));
    // Until the window exists the record belongs to this function, so a failed creation must
    // delete it here. Afterwards StatsWinFree deletes it.
    if (!w) {
        delete rec;
        return nullptr;
    }
    // Made hidden: the Info tool, the menus and the statements show it.
    WinShow(w, 0);
    gStatsWindow = w;
    gStatsRec = rec;
    StatWinShowTables(w, nullptr);
    StatsWinLayout(w, rec);
    WinScrollFromView(w, &rec->scroll);
    return w;
}

PwlWindow* StatsWinWindow() {
    return gStatsWindow;
}

StatsWinRecord* StatsWinRecordOf() {
    return gStatsRec;
}

// With both pointers cleared, a second call does nothing and StatsWinCreate can make a new pair.
void StatsWinFree() {
    delete gStatsRec;
    gStatsRec = nullptr;
    gStatsWindow = nullptr;
}

// Rebuilds the column list and sums from nothing, then lays the window out. A null window is
// allowed: the figures are summed and the layout is left alone. Repainting is left to the caller.
void StatsWinRecompute(StatsWinRecord* rec, PwlWindow* window) {
    if (!rec) return;
    TableRec* table = StatWinSelectionTable();
    // Compared before rec->table is overwritten; the result decides below whether the window's
    // table list must be renewed.
    const bool changed = table != rec->table;
    rec->table = table;
    rec->columns.clear();
    rec->sums.clear();
    rec->counts.clear();
    rec->selectedRows = 0;
    // The table stays acquired while its columns and rows are read, and is released once the last
    // row is applied.
    if (table && AcquireTable(table)) {
        QueryColumn* columns = TableColumns(table);
        // Keeps the indices of the numeric columns, not the columns themselves. For a table of
        // text, integer, text and float columns the list is {1, 3}, and sums[1] then belongs to
        // column 3.
        for (std::int32_t i = 0; columns && i < table->columnCount; ++i)
            if (ValueTypeIsNumber(columns[i].type)) rec->columns.push_back(static_cast<int>(i));
        rec->sums.assign(rec->columns.size(), 0.0);
        rec->counts.assign(rec->columns.size(), 0);
        if (const IdSet* ids = SelectionIds()) {
            IdSetIter it{};
            for (std::int32_t id = IdSetNext(ids, 1, &it); id > 0; id = IdSetNext(ids, 0, &it))
                StatsWinApplyRow(id, rec, 1);
        }
        ReleaseTable(table);
    } else if (table) {
        // A table that cannot be acquired counts as none. The lists are already empty and the row
        // count is zero, so the message is shown.
        rec->table = nullptr;
    }
    if (window && changed) StatWinShowTables(window, rec->table);
    if (window) {
        StatsWinLayout(window, rec);
        WinScrollFromView(window, &rec->scroll);
    }
}

// The caller must hold the table acquired. The row is fetched before anything is counted, so one
// that cannot be read changes neither the row count nor the sums.
void StatsWinApplyRow(std::int32_t row, StatsWinRecord* rec, int add) {
    if (!rec || !rec->table || !FetchRowByBaseRow(rec->table, row)) return;
    rec->selectedRows += add ? 1 : -1;
    QueryColumn* columns = TableColumns(rec->table);
    for (std::size_t i = 0; columns && i < rec->columns.size(); ++i) {
        double x = 0;
        // A column without a value in this row adds to neither sum nor count, though the row
        // itself is counted. Values 10, none and 20 give selectedRows 3, sum 30 and count 2, so
        // the average is 15.
        if (!QueryColumnEvalDouble(&columns[rec->columns[i]], &x)) continue;
        if (add) {
            rec->counts[i] += 1;
            rec->sums[i] += x;
        } else {
            // Subtracting reads the row's present values, so it undoes the adding only if they
            // have not changed since. That is why kNotifyColumnValues sums everything again.
            rec->counts[i] -= 1;
            rec->sums[i] -= x;
        }
    }
}

Flag16 StatsWinMessage(const StatsWinRecord* rec, char* buffer, int size) {
    if (!rec || !buffer || size <= 0) return 0;
    std::string text;
    // The second test covers a selection that has rows of which none could be fetched and counted.
    if (SelectionIsEmpty() || rec->selectedRows <= 0) {
        text = LoadResString(kStrStatsNoSelection);
    } else if (rec->columns.empty()) {
        const std::string name = StatWinSelectionName(32), count = std::to_string(rec->selectedRows);
        // One row takes the text that needs only the name; several rows take the one that also has
        // the count.
        text = rec->selectedRows == 1
                   ? MessageFill(LoadResString(kStrStatsRowNoNumbers), {name.c_str()})
                   : MessageFill(LoadResString(kStrStatsRowsNoNumbers), {name.c_str(), count.c_str()});
    } else {
        return 0;
    }
    StrCopyBounded(buffer, text.c_str(), static_cast<std::size_t>(size));
    return 1;
}

// Measures the content for the selected font and stores the column widths that StatsWinDraw uses,
// so it must run after each change of font, columns or message and before drawing.
void StatsWinLayout(PwlWindow* w, StatsWinRecord* rec) {
    if (!w || !rec) return;
    FontSelect(w, &rec->font);
    std::int32_t leading = 0, ascent = 0, descent = 0;
    DrawFontMetrics(w, &leading, &ascent, &descent);
    const std::int32_t lh = leading + ascent + descent;
    rec->lineHeight = lh;
    rec->nameWidth = rec->numberWidth = 0;
    char message[120];
    std::int32_t width = 0, height = 0;
    if (StatsWinMessage(rec, message, sizeof message)) {
        // Four units of margin on each side, matching the offset of 4 at which StatsWinDraw places
        // the message.
        width = StatWinTextWidth(w, message) + 8;
        height = lh + 8;
    } else {
        QueryColumn* columns = TableColumns(rec->table);
        std::int32_t characters = 0;
        for (int c : rec->columns) {
            rec->nameWidth = std::max(rec->nameWidth, StatWinTextWidth(w, columns[c].name));
            // Number columns are sized in characters and converted by the width of "8". A display
            // width of 10 gives 13 characters, or 91 units when an "8" is 7 wide.
            characters = std::max<std::int32_t>(characters, columns[c].displayWidth + 3);
        }
        const std::int32_t d = StatWinTextWidth(w, "8");
        rec->numberWidth = std::max({characters * d, StatWinTextWidth(w, LoadResString(kStrStatsSumHead)),
                                     StatWinTextWidth(w, LoadResString(kStrStatsAverageHead))});
        rec->nameWidth = std::max(rec->nameWidth, StatWinTextWidth(w, LoadResString(kStrStatsColumnHead)));
        const auto rows = static_cast<std::int32_t>(rec->columns.size());
        width = 6 * d + 2 * rec->numberWidth + rec->nameWidth + 1;
        // Must add up to what StatsWinDraw uses, plus 1 for the last rule. With lh 16 and 3
        // columns this is 32 + 72 + 28 + 8 + 1 = 141, and the closing rule is drawn at 140.
        height = 2 * lh + rows * (3 * lh / 2) + 7 * lh / 4 + lh / 2 + 1;
    }
    // The scroll fields are 16 bits wide, so the size is limited before the cast. With lh 16, 2000
    // columns would need 48069 units and are held at 32000.
    rec->scroll.contentWidth = static_cast<std::int16_t>(std::clamp<std::int32_t>(width, 0, 32000));
    rec->scroll.contentHeight = static_cast<std::int16_t>(std::clamp<std::int32_t>(height, 0, 32000));
}

void StatsWinDraw(PwlWindow* w, StatsWinRecord* rec, const CoordTransform* t, int exporting) {
    if (!w || !rec) return;
    if (!t) t = XformIdentity();
    // On screen everything is shifted back by the scroll position: scrolled 30 to the right, the
    // table starts at -30. An export ignores scrolling and starts at 0.
    const std::int32_t x0 = exporting ? 0 : -rec->scroll.h, top = exporting ? 0 : -rec->scroll.v;
    if (!exporting) {
        PwlRect client{};
        WinGetRawClientRect(w, &client);
        WinFillRectSolid(w, &client, 0xFFFFFF);
    }
    FontSelect(w, &rec->font);
    std::int32_t leading = 0, ascent = 0, descent = 0;
    DrawFontMetrics(w, &leading, &ascent, &descent);
    const std::int32_t lh = leading + ascent + descent;
    // A changed copy, so that the record's own font stays as the user set it.
    FontStyle heading = rec->font;
    heading.style |= 0x01;
    char message[120];
    if (StatsWinMessage(rec, message, sizeof message)) {
        StatWinText(w, 4 + x0, top + leading + ascent + 4, message, t);
        return;
    }
    const std::int32_t d = StatWinTextWidth(w, "8");
    // The four separators, with a margin of d on both sides of each column. With name width 60,
    // number width 70 and d 7 they stand at 0, 74, 158 and 242, one less than the layout's width
    // of 243.
    const std::int32_t x[4] = {x0, x0 + rec->nameWidth + 2 * d,
                               x0 + rec->nameWidth + 4 * d + rec->numberWidth,
                               x0 + rec->nameWidth + 6 * d + 2 * rec->numberWidth};
    auto centred = [&](const std::string& text, std::int32_t width, std::int32_t left, std::int32_t right,
                       std::int32_t baseline) {
        StatWinText(w, left + (right - left - width) / 2, baseline, text, t);
    };
    // The heading: the selection's name (measured in the heading font) and its row count.
    const std::string title = std::string(LoadResString(kStrStatsSelectionOf)) + StatWinSelectionName(33);
    FontSelect(w, &heading);
    const std::int32_t titleWidth = StatWinTextWidth(w, title);
    FontSelect(w, &rec->font);
    centred(title, titleWidth, x[0], x[3], top + lh - descent);
    char count[32];
    std::snprintf(count, sizeof count, "%ld", static_cast<long>(rec->selectedRows));
    const std::string rows = std::string(LoadResString(kStrStatsRowCount)) + count;
    centred(rows, StatWinTextWidth(w, rows), x[0], x[3], top + 2 * lh - descent);
    // The column heads, ruled with the wide pen.
    const std::int32_t headTop = top + 2 * lh + lh / 2, rowHeight = 3 * lh / 2;
    DrawSetPenValues(w, 2, 2, 0x000000);
    StatWinRowRule(w, x, headTop, rowHeight, t);
    // StatWinRowRule draws only the top and the separators, so the head needs its bottom rule
    // drawn separately.
    StatWinRule(w, x[0], x[3], headTop + rowHeight, t);
    FontSelect(w, &heading);
    const MessageId heads[3] = {kStrStatsColumnHead, kStrStatsSumHead, kStrStatsAverageHead};
    for (int i = 0; i < 3; ++i) {
        const std::string text = LoadResString(heads[i]);
        centred(text, StatWinTextWidth(w, text), x[i], x[i + 1], headTop + 5 * lh / 4);
    }
    FontSelect(w, &rec->font);
    // One row per numeric column.
    DrawSetPenValues(w, 1, 2, 0x000000);
    QueryColumn* columns = TableColumns(rec->table);
    // The head is 3/2 of a line high and the rows begin 7/4 below its top, which leaves a
    // quarter-line gap between them. With lh 16 the head ends at 64 and the first row starts at
    // 68.
    std::int32_t rowTop = headTop + 7 * lh / 4;
    for (std::size_t i = 0; columns && i < rec->columns.size(); ++i, rowTop += rowHeight) {
        StatWinRowRule(w, x, rowTop, rowHeight, t);
        const std::int32_t baseline = rowTop + 5 * lh / 4 - descent;
        StatWinText(w, x[0] + d, baseline, columns[rec->columns[i]].name, t);
        const std::string sum = StatWinNumber(rec->sums[i]);
        // Numbers are set flush right, one margin before the separator, so the text's own width is
        // taken off the position.
        StatWinText(w, x[2] - d - StatWinTextWidth(w, sum), baseline, sum, t);
        // A column with no values in the selected rows shows its zero sum and a blank average,
        // which also avoids dividing by zero.
        if (rec->counts[i] != 0) {
            const std::string mean = StatWinNumber(rec->sums[i] / rec->counts[i]);
            StatWinText(w, x[3] - d - StatWinTextWidth(w, mean), baseline, mean, t);
        }
    }
    // After the loop rowTop is the bottom of the last row, so this rule closes the table.
    StatWinRule(w, x[0], x[3], rowTop, t);
}

void StatsWinExportBegin(PwlWindow* window) {
    if (!window || window != gStatsWindow || !gStatsRec) return;
    // A hidden window may have skipped selection changes; a shown one has followed them and needs
    // no new sum.
    if (!gStatsRec->scroll.shown) StatsWinRecompute(gStatsRec, window);
}

Flag16 StatsWinExportDraw(PwlWindow* window, PwlWindow* device) {
    if (!window || window != gStatsWindow || !gStatsRec || !device) return 0;
    UserBreakPending(1);
    // A copy measured on the device: the window keeps its screen layout.
    StatsWinRecord* copy = new (std::nothrow) StatsWinRecord(*gStatsRec);
    if (!copy) return 0;
    // The layout must come first: text widths depend on the device, and StatsWinDraw takes its
    // column positions from the widths stored in the copy.
    StatsWinLayout(device, copy);
    StatsWinDraw(device, copy, nullptr, 1);
    delete copy;
    return 1;
}

void StatsWinMenus() {
    PwlWindow* window = gStatsWindow;
    StatsWinRecord* rec = gStatsRec;
    // Only a different table leads to new sums here; changes of rows within the same table arrive
    // as selection events.
    if (!window || !rec || !StatWinLive(window, rec) || rec->table == StatWinSelectionTable()) return;
    StatsWinRecompute(rec, window);
    StatWinChanged(window);
}

void StatsWindowEventHandler(PwlWindow* window, PwlEvent* event, void* record) {
    auto* rec = static_cast<StatsWinRecord*>(record);
    if (!rec || !event) return;
    switch (event->kind) {
        case kPwlEvSize:
            WinScrollFromView(window, &rec->scroll);
            return;
        case kPwlEvUpdate:
            StatsWinDraw(window, rec, nullptr, 0);
            return;
        case kPwlEvClose:
            // Closing only hides the window, so its record and font remain for the next time it is
            // shown.
            FloatWinShow(window, 0, nullptr);
            return;
        case kPwlEvVScroll:
        case kPwlEvHScroll:
            WinScrollByEvent(window, event, &rec->scroll);
            return;
        case kEvStyleChange: {
            auto* change = static_cast<StyleChangePayload*>(EventPayload(event));
            if (!change) return;
            const FontStyle before = rec->font;
            // An empty mask means that every font attribute is taken from the change.
            FontMergeAttrs(&rec->font, &change->font, change->mask ? change->mask : kMergeFontAll);
            // A merge that changed nothing ends here, without a new layout or repaint.
            if (std::memcmp(&before, &rec->font, sizeof before) == 0) return;
            StatsWinLayout(window, rec);
            WinScrollFromView(window, &rec->scroll);
            StatWinChanged(window);
            return;
        }
        case kEvNotify: {
            NotifyEvent* n = EventNotify(event);
            if (!n) return;
            switch (n->code) {
                case kNotifySelectionChanged:
                    StatWinSelectionChanged(window, rec, n);
                    return;
                case kNotifyTableLeaving:
                    // An event that names no table is taken to concern this one as well.
                    if (n->table && n->table != rec->table) return;
                    StatWinForgetTable(window, rec);
                    StatsWinLayout(window, rec);
                    WinScrollFromView(window, &rec->scroll);
                    StatWinChanged(window);
                    return;
                case kNotifyColumnValues:
                    if (!StatWinLive(window, rec)) return;
                    // The event does not give the old values, so they cannot be subtracted and
                    // everything is summed again.
                    StatsWinRecompute(rec, window);
                    StatWinChanged(window);
                    return;
                case kNotifyPrintSettings:
                    if (n->sender && n->sender != window) return;
                    StatsWinLayout(window, rec);
                    WinScrollFromView(window, &rec->scroll);
                    StatWinChanged(window);
                    return;
                case kNotifyFloatShown:
                    MenuCheckCommand(kStatsCmdShow, n->row ? 1 : 0);
                    // The event's row holds the shown state. A window with dependents was kept
                    // current while hidden, so only one without them has to catch up.
                    if (n->row && WinDependentCount(window) == 0) {
                        StatsWinRecompute(rec, window);
                        StatWinChanged(window);
                    }
                    return;
                case kNotifyDependencyAdded:
                    // A shown window is already current; a hidden one may have missed changes
                    // before it gained its dependent.
                    if (rec->scroll.shown) return;
                    StatsWinRecompute(rec, window);
                    StatWinChanged(window);
                    return;
                default:
                    return;
            }
        }
        case kEvCommand:
        case kPwlEvChar:
            StatWinPassOn(window, event);
            return;
        default:
            return;
    }
}
