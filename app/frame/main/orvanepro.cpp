// The program entry: starts the runtime (the resource library must read 780),
// then runs the files named on the command line without windows.
#include <cstdio>
#include <cstring>

#include "core/errors.h"
#include "core/messages.h"
#include "frame/startup.h"
#include "interchange/autobus.h"
#include "kestrel/filerun.h"
#include "res/msgids.h"

int main(int argc, char** argv) {
    char why[512];
    if (!RuntimeStart(why, sizeof why)) {
        // Without the resource library there is no text to show but our own.
        std::fprintf(stderr, "orvanepro: %s\n", LoadResString(kMsgResourcesMissing));
        std::fprintf(stderr, "orvanepro: %s\n", why);
        return 1;
    }
    // Started for automation: serve clients on the session bus until none holds the program.
    int status = AutomationRun(argc, argv);
    if (status < 0 && argc > 1) {
        status = RunCommandLineFiles(argc - 1, argv + 1);
    } else if (status < 0) {
        status = 0;
        std::printf("Orvane 7.8, resource library %s\n", ResLibraryVersion());
        std::printf("usage: orvanepro FILE...\n");
    }
    RuntimeStop();
    return status;
}
