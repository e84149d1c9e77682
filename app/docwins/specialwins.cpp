// Wiring of the Info, theme legend, statistics and ruler windows into the program.
#include "docwins/specialwins.h"

#include <string>

#include "core/errors.h"
#include "docwins/legendwin.h"
#include "docwins/statswin.h"
#include "frame/dispatch.h"
#include "frame/floatwin.h"
#include "frame/hooks.h"
#include "frame/tile.h"
#include "frame/winreg.h"
#include "frame/winstmts.h"
#include "frame/winwrap.h"
#include "frame/wssave.h"
#include "kestrel/clauses.h"
#include "kestrel/dispatch.h"
#include "kestrel/kwids.h"
#include "kestrel/lexer.h"
#include "kestrel/wsave.h"
#include "maptools/infowin.h"
#include "mapwin/hooks.h"
#include "mapwin/mapsys.h"
#include "mapwin/ruler.h"
#include "res/msgids.h"

namespace {

// Each in the bottom right corner of what the one before left, so that
// windows shown together stand apart.
void SpecialWinsCreate() {
    PwlRect area = WinFloatPlacementArea();
    PwlRect where[3] = {};
    for (PwlRect& r : where) DlgFitOnScreen(&r, &area, 250, 88, 4);
    InfoWinCreate(&where[0]);
    LegendWinCreate(&where[1]);
    StatsWinCreate(&where[2]);
    // Made hidden: the ruler tool and Open Window Ruler show it.
    if (PwlWindow* ruler = RulerWindowCreate(0)) FloatWinShow(ruler, 0, nullptr);
}

// A workspace keeps the floating windows with their fonts; the legend
// windows made for one map are written with that map.
Flag16 SpecialWinsWrite(PwlWindow* window, void* record, std::string* out, int, std::string*, int flags) {
    std::int32_t kind = 0;
    void* data = nullptr;
    GetWindowKind(window, &kind, &data);
    const int force = (flags & kWsForceHidden) != 0;
    if (kind == kWinKindInfo)
        return WsWriteSpecialWindow(window, kind, out, force, &static_cast<InfoWinRec*>(record)->font);
    if (kind == kWinKindStatistics)
        return WsWriteSpecialWindow(window, kind, out, force, &static_cast<StatsWinRecord*>(record)->font);
    if (window != LegendWinFloating()) return 1;
    return WsWriteSpecialWindow(window, kind, out, force);
}

void SpecialWinsSyntaxError() {
    char word[64];
    word[0] = '\0';
    if (HaveToken()) TokenText(CurrentToken(), word, sizeof word);
    ReportError(kSevError, kMsgSyntax, word);
}

// Create Legend [From Window w] [Show | Hide]: a legend window bound to a map
// (the last one without From); a graph's has no legends to show.
Flag16 CreateLegendStmt() {
    AdvanceToken();  // "legend"
    std::int32_t id = 0;
    int kind = 0;
    if (TestKeyword(kKwFrom)) {
        AdvanceToken();
        if (!TestKeyword(kKwWindow)) {
            SpecialWinsSyntaxError();
            return 0;
        }
        if (!ParseWindowClause(&id, &kind, kWinKindNone)) return 0;
    } else if (!ParseWindowClause(&id, &kind, kWinKindMap)) {
        return 0;
    }
    PwlWindow* source = MapSysFromId(id);
    if (!source || (kind != kWinKindMap && kind != kWinKindGraph)) {
        ReportError(kSevError, kMsgNotMap);
        return 0;
    }
    int hide = 0;
    if (TestKeyword(kKwShow) || TestKeyword(kKwHide)) {
        hide = TestKeyword(kKwHide) ? 1 : 0;
        AdvanceToken();
    }
    if (!WinStmtAtEnd()) {
        SpecialWinsSyntaxError();
        return 0;
    }
    PwlWindow* legend = LegendWinCreateFor(nullptr, source, hide);
    if (!legend) return 0;
    WinSetMadeOverFront(legend);
    return 1;
}

void SpecialWinsHooks(bool on) {
    FrameHooks frame = *FrameGetHooks();
    frame.specialWindowsCreate = on ? SpecialWinsCreate : nullptr;
    FrameSetHooks(&frame);
    MapWinHooks map = *MapWinGetHooks();
    map.legendNotify = on ? LegendWinNotify : nullptr;
    map.legendsRender = on ? LegendWinsRenderForKey : nullptr;
    map.legendWindowsWrite = on ? LegendWinsWriteOfSource : nullptr;
    MapWinSetHooks(&map);
}

}  // namespace

const WsKindWriter* SpecialWinsWsWriter() {
    static const WsKindWriter kWriter{&WsKindWrite<&SpecialWinsWrite>, nullptr, nullptr};
    return &kWriter;
}

void SpecialWinsStart() {
    SpecialWinsHooks(true);
    SpecialKindInstall(1);
    StatementInstall(kKwCreate, kKwLegend, CreateLegendStmt);
}

void SpecialWinsStop() {
    SpecialKindInstall(0);
    StatementInstall(kKwCreate, kKwLegend, nullptr);
    SpecialWinsHooks(false);
    InfoWinFree();
    LegendWinFree();
    StatsWinFree();
}

std::int16_t SpecialWinsInfoRow(PwlWindow*, TableRec* table, std::int32_t row) {
    if (!InfoWindow()) return 0;
    // A row a statement names is no click's: what the last click found goes.
    InfoWinClear();
    return InfoWinSetRows(table, row, 1, 0);
}
