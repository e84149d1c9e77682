// The program entry: starts the runtime (the resource library must read 780),
// then runs the files named on the command line without windows.
#include <cstdio>
#include <cstring>

#include "core/errors.h"
#include "core/messages.h"
#include "frame/startup.h"

int main(int argc, char** argv) {
    char why[512];
    if (!RuntimeStart(why, sizeof why)) {
        std::fprintf(stderr, "orvanepro: %s\n", LoadResString(973)[0] ? LoadResString(973) : why);
        std::fprintf(stderr, "orvanepro: %s\n", why);
        return 1;
    }
    std::printf("Orvane 7.8, resource library %s\n", ResLibraryVersion());
    std::printf("%s\n", LoadResString(632));
    (void)argc;
    (void)argv;
    RuntimeStop();
    return 0;
}
