#pragma once
// Drivers of digitizing tablets: the seven calls the program makes of a
// tablet's driver. Linux offers no driver of this kind, so two of our own
// stand behind the calls: "none", the default, whose tablet never starts
// (the program runs without one), and "script", which plays a file of puck
// positions and buttons, so that everything above the driver can be run
// and tested.
//
// A script has one entry a line; "#" starts a comment:
//   buttons N            the puck's buttons (default 4)
//   dimensions W H       the tablet's size in counts (default 1000 1000)
//   resolution X Y       counts per inch (default 500 500)
//   X Y MASK [N]         for the next N reads (default 1) the puck is at
//                        (X, Y) with the buttons of MASK down (bit 0 the first)
//   fail [N]             the next N reads fail
// Reads are answered only while the tablet is enabled; after the last entry
// the puck stays where it was.
#include <cstdint>
#include <string>

struct TabletDriver {
    const char* name;
    // 1 when the tablet is ready (queueSize: the packets it may keep).
    int (*initialize)(int queueSize);
    int (*deinitialize)();
    int (*enable)(int on);
    int (*getDimensions)(std::int32_t* width, std::int32_t* height);
    int (*getResolution)(double* x, double* y);
    int (*getNumButtons)();
    // The puck's position and the mask of the buttons held down; 0 when the
    // tablet gives no state.
    int (*getState)(std::int32_t* x, std::int32_t* y, std::uint32_t* buttons);
};

// The driver of a name ("none" or "script"; an empty name is "none"), or
// null for a name no driver has. `argument` is the script's path.
const TabletDriver* TabletDriverOpen(const std::string& name, const std::string& argument);
// Why the script driver could not start: the line of the script at fault
// (0: the file could not be read), after a failed initialize.
int TabletScriptErrorLine();
