#pragma once
// The settings dialog the interpolator plug-ins share: one number field for
// each of their parameters and the sizes the program keeps ("CELL SIZE",
// "SEARCH RADIUS", "BORDER" in distance units), within the limits the program
// gives; read-only when the parameters hold "READ ONLY" = 1.
#include <string>
#include <vector>

#include "platform/grid/ovinterp.h"

struct InterpField {
    std::string name;   // the parameter's name as the list keeps it
    std::string label;  // what the dialog shows
    double fallback;    // when the list does not hold it
    double lower, upper;
    int decimals;
};

// Nonzero when the user accepted; the fields' values are then in the list.
int InterpSettingsDialog(void* parent, const char* title, NamedParamListBase* params,
                         GridDialogSettingsBase* settings, const std::vector<InterpField>& fields);

// A parameter's value, or the fallback when the list does not hold it.
double InterpParam(NamedParamListBase* params, const char* name, double fallback);
