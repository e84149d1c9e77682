// The program entry: with a display the frame window opens; without one (or
// for statement files and -server) the named files run in the terminal.
#include "frame/appmain.h"

int main(int argc, char** argv) {
    return FrameProgramMain(argc, argv);
}
