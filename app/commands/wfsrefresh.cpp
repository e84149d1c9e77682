/*
 * Hands the table picker a filter passing only tables that WfsTableOfDescription recognises, with
 * the refresh statement's text id.
 */
#include "commands/wfsrefresh.h"

#include "commands/pickers.h"
#include "ogc/gmlfile.h"
#include "res/msgids.h"

namespace {

Flag16 TableIsWfsTable(const TableRec* table) {
    return WfsTableOfDescription(table) ? 1 : 0;
}

}  // namespace

Flag16 CmdWfsRefreshTables() {
    return DlgChooseTablesRun(kStrStmtWfsRefresh, 2645, TableIsWfsTable);
}
