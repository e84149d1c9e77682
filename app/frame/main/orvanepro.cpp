// The program entry: with a display the frame window opens; without one (or
// for statement files and -server) the named files run in the terminal.
#include "frame/appmain.h"
#include "interchange/autobus.h"

int main(int argc, char** argv) {
    // Started for automation: serve clients on the session bus until none holds the program.
    int served = AutomationRun(argc, argv);
    if (served >= 0) return served;
    return FrameProgramMain(argc, argv);
}
