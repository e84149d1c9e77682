// The program entry: with a display the frame window opens; without one (or
// for statement files and -server) the named files run in the terminal.
#include "docwins/browser.h"
#include "frame/appmain.h"
#include "interchange/autobus.h"
#include "interchange/automapwin.h"
#include "interchange/dxfcommand.h"
#include "interchange/filestmts.h"
#include "maptools/tools.h"
#include "mapwin/mapevents.h"
#include "mapwin/maprec.h"
#include "mapwin/texthalo.h"

int main(int argc, char** argv) {
    // The map window's text effects reach the frame's text drawing through its hooks.
    MapWinDrawStart();
    // Map windows open for the Map statement, also in runs without the frame,
    // and automation reaches them through its hooks.
    MapWinStart();
    // Their mouse tools, keys, notifications and commands go through the interactive handler.
    MapUiStart();
    // The current mouse tool, chosen from the pads, takes the maps' clicks.
    MapToolsStart();
    // Browsers open for the Browse statement and close with their tables.
    BrowserStart();
    InterchangeMapHooksInstall();
    // Import and Export read and write files of other programs in every mode.
    InterchangeStatementsInstall(1);
    // Drawings named on the command line or dropped on the frame are imported.
    DxfCommandInstall(1);
    // Started for automation: serve clients on the session bus until none holds the program.
    int served = AutomationRun(argc, argv);
    if (served >= 0) return served;
    return FrameProgramMain(argc, argv);
}
