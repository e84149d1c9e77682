// The program entry: with a display the frame window opens; without one (or
// for statement files and -server) the named files run in the terminal.
#include "frame/appmain.h"
#include "mapwin/texthalo.h"

int main(int argc, char** argv) {
    // The map window's text effects reach the frame's text drawing through its hooks.
    MapWinDrawStart();
    return FrameProgramMain(argc, argv);
}
