// The operations of the floating Info, theme legend and statistics windows,
// as the frame calls them.
#include "docwins/legendwin.h"
#include "docwins/specialwins.h"
#include "docwins/statswin.h"
#include "maptools/infowin.h"
#include "winkinds/winkind.h"

namespace {
// The session's shared legend window follows whichever map has the focus, so it names none.
void LegendInfoSubject(PwlWindow* window, std::string*, PwlWindow** map) {
    const LegendWinRecord* rec = LegendWinRecordOf(window);
    *map = rec && rec != LegendWinFloatingRecord() ? rec->source : nullptr;
}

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
    ops.infoSubject = &LegendInfoSubject;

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
