// The program entry: with a display the frame window opens; without one (or
// for statement files and -server) the named files run in the terminal.
#include "frame/appmain.h"
#include "interchange/autobus.h"
#include "mapwin/mapevents.h"
#include "mapwin/maprec.h"
#include "mapwin/texthalo.h"

int main(int argc, char** argv) {
    // Started for automation: serve clients on the session bus until none holds the program.
    int served = AutomationRun(argc, argv);
    if (served >= 0) return served;
    // The map window's text effects reach the frame's text drawing through its hooks.
    MapWinDrawStart();
    // Map windows open for the Map statement, also in runs without the frame.
    MapWinStart();
    // Their mouse tools, keys, notifications and commands go through the interactive handler.
    MapUiStart();
    return FrameProgramMain(argc, argv);
}
