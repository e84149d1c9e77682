// The operations of the floating Info, theme legend and statistics windows,
// as the frame calls them.
#include "docwins/legendwin.h"
#include "docwins/specialwins.h"
#include "docwins/statswin.h"
#include "maptools/infowin.h"
#include "winkinds/winkind.h"

namespace {
const WinKindOps kInfoKindOps = [] {
    WinKindOps ops{};
    // ---- Events, tools and the status bar ----
    ops.handler = &InfoWindowEventHandler;

    // ---- Layers, coordinate systems, objects and saving ----
    ops.showRow = &SpecialWinsInfoRow;
    ops.workspace = SpecialWinsWsWriter();

    // ---- Printing and export ----

    return ops;
}();

const WinKindOps kLegendKindOps = [] {
    WinKindOps ops{};
    // ---- Events, tools and the status bar ----
    ops.handler = &LegendWindowEventHandler;
    ops.release = &LegendWinRelease;

    // ---- Layers, coordinate systems, objects and saving ----
    ops.workspace = SpecialWinsWsWriter();

    // ---- Printing and export ----

    return ops;
}();

const WinKindOps kStatisticsKindOps = [] {
    WinKindOps ops{};
    // ---- Events, tools and the status bar ----
    ops.handler = &StatsWindowEventHandler;
    ops.beforeMenuStates = &StatsWinMenus;

    // ---- Layers, coordinate systems, objects and saving ----
    ops.workspace = SpecialWinsWsWriter();

    // ---- Printing and export ----

    return ops;
}();
}  // namespace

void SpecialKindInstall(int on) {
    WinKindRegister(kWinKindInfo, on ? &kInfoKindOps : nullptr);
    WinKindRegister(kWinKindLegend, on ? &kLegendKindOps : nullptr);
    WinKindRegister(kWinKindStatistics, on ? &kStatisticsKindOps : nullptr);
}
