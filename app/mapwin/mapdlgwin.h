#pragma once
// The map window's dialogs over plain forms (the window layer and the map
// records cannot share a file): each shows the form, checks it on OK, fills
// it and answers 1; Cancel answers 0 and leaves the form alone.
#include <string>
#include <vector>

#include "core/types.h"

struct MapUnitChoice {
    int unit;
    std::string name;
};

struct MapOptionsForm {
    std::vector<MapUnitChoice> coordUnits, distanceUnits, areaUnits;
    int coordUnit = 0, distanceUnit = 0, areaUnit = 0;
    int statusMode = 0, resizeMode = 0, distanceType = 0, clipMethod = 0, coordDisplay = 0;
    bool scrollBars = false, autoscroll = false;
    bool sphericalAllowed = true, cartesianAllowed = true;
    // The projection button (null: nothing happens): true when the system
    // changed, the form's coordinate units and distance types with it.
    bool (*projection)(void* context, MapOptionsForm* form) = nullptr;
    void* context = nullptr;
};
Flag16 MapOptionsFormRun(MapOptionsForm* form);

struct MapViewForm {
    double zoom = 0, scale = 0;
    double clientWidthPaper = 0;  // scale = zoom / this
    double centreX = 0, centreY = 0;
    int edited = 0;  // out: 0 neither, 1 the zoom, 2 the scale
    std::string zoomUnit, paperUnit;
    bool degrees = false;  // the centre may be typed as degrees, minutes and seconds
    bool grid = false;     // the centre is shown and typed as a grid reference
    std::string gridRef;   // in and out
    // Reads a grid reference into the centre; false (reported) when it does not parse.
    bool (*gridRead)(void* context, const char* text, double* x, double* y) = nullptr;
    void* context = nullptr;
};
Flag16 MapViewFormRun(MapViewForm* form);

// A list to choose one line from: View Entire Layer ("(-" lines are
// separators, not shown) and the table of the cosmetic objects (an empty
// list refuses OK with the message that they cannot be saved).
Flag16 MapViewEntireFormRun(const std::vector<std::string>& entries, int* chosen);
Flag16 MapCosmeticFormRun(const std::vector<std::string>& tables, int* chosen);
