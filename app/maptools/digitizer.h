#pragma once
// The digitizer tablet: its calibration (control points pairing tablet and
// map positions, fitted by least squares), digitizer mode, the one map
// window the tablet is attached to, the 10 ms poll that moves the crosshair
// and turns the puck's buttons into mouse events, and the puck's position
// in exact map coordinates for the tools.
#include <cstdint>
#include <string>
#include <vector>

#include "coordsys/coordsys.h"
#include "core/types.h"
#include "geometry/rect.h"

struct PwlWindow;
struct PwlEvent;

// One control point: the map position (in the projection's units and in
// degrees) and the tablet position of one place, with its distance from the
// fit through all of them.
struct DigitizerControlPoint {
    double residual = 0;
    double x = 0, y = 0;
    double lon = 0, lat = 0;
    std::int32_t tabletX = 0, tabletY = 0;
    char name[32] = {};
};

enum : std::uint32_t {
    kDigClickDown = 1u << 0,
    kDigDoubleDown = 1u << 1,
    kDigCalibrated = 1u << 2,
    kDigDegrees = 1u << 3,  // the calibration's map points were entered in degrees
    kDigPositionValid = 1u << 4,
};

struct DigitizerState {
    DPoint point{};  // the puck as longitude and latitude
    DatumRec datum{};
    std::int32_t rawX = 0, rawY = 0;
    // The tablet as it was calibrated (0: not recorded): its resolution and
    // its size in counts per inch.
    std::int32_t calResolutionX = 0, calResolutionY = 0;
    std::int32_t calSizeX = 0, calSizeY = 0;
    std::int32_t eventKind = 8;  // the mouse event of the last poll: 6 press, 7 release, 8 move, 9 double
    std::int16_t clickButton = 1, doubleButton = 2;
    std::uint16_t clickMask = 1, doubleMask = 2;
    std::uint16_t lastButtons = 0;
    std::uint32_t flags = 0;
    std::uint32_t lastRelease = 0;  // hundredths of a second
    std::int16_t buttonCount = 0;
    std::vector<DigitizerControlPoint> points;
    CoordSysRec coordSys{};  // its registration affine maps tablet coordinates
    std::int16_t units = 0;  // the units the map points were entered in
    IntRect tabletArea{};
};

// The state (never null once started).
DigitizerState* DigitizerStateGet();

// Start-up: the driver bound and initialised, the hooks filled; the stop
// ends the driver and empties them.
void DigitizerStart();
void DigitizerStop();

// Digitizer mode; 1 when it is on after the call. Switching on needs an
// active tablet and a calibration of at least three points that fits.
Flag16 DigitizerModeSet(int on);
Flag16 DigitizerModeIsOn();
// Binds the tablet to a map window or releases it (null or any other window).
Flag16 DigitizerAttachWindow(PwlWindow* window);
PwlWindow* DigitizerWindow();
// One poll of the tablet, with the modifier keys held.
void DigitizerPoll(int shiftDown, int controlDown);
// Whether the event being handled came from the tablet.
void DigitizerSetEventSource(int fromTablet);
Flag16 DigitizerOwnsEvent(PwlWindow* window);
// Attached and a puck button held down.
Flag16 DigitizerIsActive();
// The tablet's event (the program's kind 103) as the mouse event of the last
// poll, handed to the tools.
void DigitizerToolEvent(PwlWindow* window, PwlEvent* event);
// Whether an event is the tablet's.
Flag16 DigitizerIsTabletEvent(const PwlEvent* event);

// The puck's position in the attached window's map (its internal
// coordinates, which are the window's pixels, as doubles), when the current
// event came from the tablet (or force) and the position is valid; else 0,
// and the caller takes the mouse's.
Flag16 DigitizerPointDouble(PwlWindow* window, DPoint* out, int force);
// The same, rounded to window pixels.
Flag16 DigitizerPointPixel(PwlWindow* window, IntPoint* out, int force);
// Draws (and so, drawn again, erases) the crosshair of the attached window.
void DigitizerDrawCursor(PwlWindow* window);
// Around a new picture of the attached window: 0 takes the crosshair off and
// keeps the polls from drawing it, 1 draws it again where the puck stands.
void DigitizerCursorSuspend(PwlWindow* window, int restore);

// The mouse event a poll makes of the buttons (6 press, 7 release, 8 move,
// 9 double click), with the state's down flags, mask and release time
// brought up to date; `now` and `doubleTime` in hundredths of a second.
int DigitizerButtonEvent(DigitizerState* state, std::uint16_t buttons, std::uint32_t now,
                         std::uint32_t doubleTime);
// After an attach: position, buttons and release time cleared, the button
// numbers brought into 1..count.
void DigitizerResetState(DigitizerState* state, int buttonCount);

// Fits the control points (tablet to map) and makes the fit the coordinate
// system's registration; the calibrated flag follows the fit. Each point's
// residual is set when it fits.
Flag16 DigitizerCalibrate(DigitizerState* state);
// The tablet's resolution and its counts per inch, from the driver or its defaults.
void DigitizerTabletResolution(std::int32_t* x, std::int32_t* y);
void DigitizerTabletSize(double* x, double* y);

// The settings a workspace keeps (with mode on and control points).
Flag16 DigitizerWriteSettings(std::string* out);
