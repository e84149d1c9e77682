// The program entry: one start for every mode. The frame starts the runtime
// and the libraries up to itself; the entry adds those above it, the same in
// every mode, and the automation service loop of an -Automation run.
#include "analysis/analysis.h"
#include "commands/dispatch.h"
#include "docwins/browser.h"
#include "docwins/graph.h"
#include "docwins/layout.h"
#include "docwins/specialwins.h"
#include "docwins/view3d.h"
#include "frame/appmain.h"
#include "interchange/autobus.h"
#include "interchange/autoreg.h"
#include "interchange/dxfcommand.h"
#include "interchange/filestmts.h"
#include "interchange/hooks.h"
#include "maptools/tools.h"
#include "mapwin/mapevents.h"
#include "mapwin/maprec.h"
#include "themes/thmtemplate.h"

namespace {

void StartAboveFrame() {
    // Map windows open for the Map statement, also in runs without windows.
    MapWinStart();
    // Their mouse tools, keys, notifications and commands.
    MapUiStart();
    // The current mouse tool, chosen from the pads, takes the maps' clicks.
    MapToolsStart();
    // Browsers open for the Browse statement and close with their tables.
    BrowserStart();
    // Layouts open for the Layout statement; windows are saved as pictures.
    LayoutStart();
    // Graphs open for the Graph statement over the chart engine and its templates.
    GraphStart();
    // 3D and prism maps of grids and regions, rendered through VTK when first made.
    View3DStart();
    // The Info, theme legend and statistics windows, made when the frame is.
    SpecialWinsStart();
    InterchangeStart();
    // Raster images and grids in their windows.
    AnalysisStart();
    // Menu choices, pad buttons and toolbars reach the command table.
    CommandsStart();
    // Import and Export read and write files of other programs in every mode.
    InterchangeStatementsInstall(1);
    // Drawings named on the command line or dropped on the frame are imported.
    DxfCommandInstall(1);
    // The theme template folder and the default templates missing from it.
    ThmTemplatesInit();
}

void StopAboveFrame() {
    ThmTemplateListFree();
    DxfCommandInstall(0);
    InterchangeStatementsInstall(0);
    CommandsStop();
    AnalysisStop();
    InterchangeStop();
    View3DStop();
    GraphStop();
    LayoutStop();
    SpecialWinsStop();
    BrowserStop();
    MapToolsStop();
    MapUiStop();
    MapWinStop();
}

}  // namespace

int main(int argc, char** argv) {
    const ProgramParts parts{StartAboveFrame, StopAboveFrame, AutomationServe, RegisterAutomationServer};
    return FrameProgramMain(argc, argv, &parts);
}
