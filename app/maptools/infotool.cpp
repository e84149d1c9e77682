#include "maptools/infotool.h"

#include <string>

#include "core/messages.h"
#include "core/strings.h"
#include "kestrel/statements.h"
#include "maptools/toolpick.h"
#include "mapwin/maplayer.h"
#include "mapwin/mapuisys.h"
#include "mapwin/mapview.h"
#include "res/msgids.h"
#include "tables/rowfetch.h"
#include "tables/tabledriver.h"
#include "tables/tablerec.h"

namespace {

void InfoRowLines(const ToolHit& hit) {
    TableRec* table = hit.table;
    const std::string row = std::to_string(hit.row);
    PrintOutputText(
        MessageFill(LoadResString(kStrInfoOneRow), {static_cast<const char*>(table->alias), row.c_str()})
            .c_str());
    // Outside a statement the table's files are closed: they are open for the read.
    BaseTableRec* base = table->baseCount > 0 ? table->bases[0] : nullptr;
    if (!base || !BaseFileOpen(base, &base->file, 1)) return;
    const bool fetched = FetchRowByBaseRow(table, hit.row) != 0;
    QueryColumn* columns = TableColumns(table);
    for (std::int32_t i = 0; fetched && columns && i < table->columnCount; ++i) {
        char name[64] = {}, value[256] = {};
        ColumnNameOrCol(name, sizeof name, &columns[i], i + 1);
        if (!QueryColumnText(&columns[i], value, sizeof value)) value[0] = 0;
        PrintOutputText((std::string("  ") + name + ": " + value).c_str());
    }
    BaseFileClose(&base->file);
}

}  // namespace

void InfoWinShowHits(PwlWindow*, const std::vector<ToolHit>& hits) {
    if (hits.empty()) return;
    if (hits.size() == 1) {
        InfoRowLines(hits[0]);
        return;
    }
    const std::string count = std::to_string(hits.size());
    PrintOutputText(MessageFill(LoadResString(kStrInfoSeveral), {count.c_str()}).c_str());
    for (const ToolHit& hit : hits) {
        char text[256] = {};
        LayerEvalAtRowOrPoint(hit.layer, hit.table, hit.row, nullptr, text, sizeof text);
        PrintOutputText((std::string("  ") + hit.table->alias + " " + std::to_string(hit.row) +
                         (text[0] ? std::string(": ") + text : std::string()))
                            .c_str());
    }
}

void InfoToolEvent(PwlWindow* window, PwlEvent* event) {
    if (MapUiEventKind(event) != kMapUiMouseDown) return;
    int h = 0, v = 0;
    MapUiEventMouse(event, &h, &v);
    std::vector<ToolHit> hits;
    const IntPoint pixel{h, v};
    ToolHitSearch(window, &hits, &pixel, 0);
    InfoWinShowHits(window, hits);
}
