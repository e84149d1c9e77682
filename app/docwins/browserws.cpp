// A browser's workspace lines: its table and columns, placement, first row
// and column, and the grid switch, written by the frame's document writer.
#include <cstring>
#include <string>

#include "docwins/browser.h"
#include "docwins/redistrict.h"
#include "frame/wsdocs.h"
#include "frame/wssave.h"
#include "kestrel/expr.h"
#include "kestrel/wsave.h"
#include "tables/tablerec.h"
#include "winkinds/winkind.h"

namespace {

// Whether the browser shows exactly its table's columns in the table's order.
bool TableColumnsInOrder(const BrowserRec* rec) {
    // The counts must match before the loop, since it indexes both column arrays with the same i.
    if (rec->columnCount != rec->table->columnCount) return false;
    QueryColumn* own = TableColumns(rec->table);
    for (int i = 0; i < rec->columnCount; ++i)
        if (!own || std::strcmp(own[i].name, rec->columns[i].name) != 0) return false;
    return true;
}

// Returns 1 when the text is written or the window is deliberately skipped, and 0 on failure. A
// browser without a table is skipped silently, while one whose table cannot be written is noted as
// left out.
Flag16 Write(PwlWindow* window, void* record, std::string* out, int sizeState, std::string*, int) {
    auto* rec = static_cast<BrowserRec*>(record);
    if (!rec || !rec->table) return 1;
    // The redistricting session's browser is written by its own module, so this test must come
    // before the ordinary table checks.
    if (window == RedistrictGetWindow()) return RedistrictWorkspaceText(window, sizeState, out);
    if (!WsTableWritable(rec->table)) {
        WsNoteLeftOut(kWsLeftWindow, WsWindowShownTitle(window));
        return 1;
    }
    WsBrowserRec b;
    b.table = rec->table;
    b.tableColumnsInOrder = TableColumnsInOrder(rec);
    // Columns are spelled out only when they differ from the table's own. Each becomes expression
    // text plus its name; if one cannot be converted, the function returns 0 before anything is
    // added to out.
    if (!b.tableColumnsInOrder) {
        for (int i = 0; i < rec->columnCount; ++i) {
            char text[512] = {};
            int type = 0, width = 0;
            if (!ExpressionToText(static_cast<ExprCode>(rec->columns[i].expression), &type, &width, text,
                                  sizeof text))
                return 0;
            b.columns.push_back(WsBrowserColumn{text, rec->columns[i].name});
        }
    }
    WsWindowPlacement(window, &b.placement.left, &b.placement.top, &b.placement.width, &b.placement.height);
    b.placement.sizeState = sizeState;
    b.firstRow = rec->firstRow;
    b.firstColumn = rec->firstColumn;
    // The sense is inverted here: gridOn 0 gives gridOff true.
    b.gridOff = rec->gridOn == 0;
    b.fontDiffers = !BrowserFontIsDefault(rec);
    b.font = rec->font;
    return WsWriteBrowser(b, out);
}

// Marks the table that the window's text depends on; for the redistricting browser that is the
// session's base table, not the browser's own.
void Mark(PwlWindow* window, void* record) {
    auto* rec = static_cast<BrowserRec*>(record);
    if (window == RedistrictGetWindow()) {
        if (TableRec* source = RedistrictGetBaseTable()) WsMarkTable(source);
        return;
    }
    if (rec && rec->table) WsMarkTable(rec->table);
}

}  // namespace

const WsKindWriter* BrowserWsWriter() {
    // Static, so the returned pointer stays valid after the call.
    static const WsKindWriter kWriter{&WsKindWrite<&Write>, &Mark, nullptr};
    return &kWriter;
}
