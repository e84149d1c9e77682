#pragma once
// The projection chooser: the categories of the projection list file in one
// list, the projections of the chosen category in another, the first entry
// equal to the current coordinate system chosen at the start; and the bounds
// of a coordinate system typed as four numbers.
#include <cstdint>
#include <string>
#include <vector>

#include "coordsys/coordsys.h"
#include "core/types.h"

// What the chooser works on: the coordinate system being chosen, its bounds
// and what the dialogs changed.
struct ProjChooserRec {
    std::int16_t type = 0;
    ProjParams params{};
    double bounds[4] = {};  // x1, y1, x2, y2
    std::int16_t boundsUnits = 0;
    Flag16 wantBounds = 0;  // the bounds of the chosen entry are wanted too
    Flag16 boundsChanged = 0;
    Flag16 changed = 0;
    Flag16 ok = 0;
};

struct ProjCategory {
    std::string name;
    std::vector<std::string> names;
    std::vector<int> entries;  // the entry numbers of the list file
};

// The bare name of a category header: leading "-" and blanks, trailing "-"
// and blanks taken off.
std::string ProjCategoryName(const char* header);
// One entry of the list file: a header starts a category; a projection goes
// into the current one (the first, named by resource text 2039, is made
// when none exists yet). Empty names are left out.
void ProjCategoriesAdd(std::vector<ProjCategory>* categories, const char* name, int entry);
// The whole list, with the category and position of the first entry equal
// to the record's system (both -1 when none is). 0 when there is no list.
Flag16 ProjListLoad(const ProjChooserRec* rec, std::vector<ProjCategory>* categories, int* category,
                    int* position);
// The chosen entry taken into the record: its system when it differs (the
// changed flag), its bounds when they are wanted and it has them. 0 with
// the reader's errors queued when the entry cannot be read.
Flag16 ProjListTakeEntry(int entry, ProjChooserRec* rec);
// Orders the bounds so that x1 <= x2 and y1 <= y2.
void ProjBoundsOrder(double bounds[4]);

// Dialog 1870: 1 when a projection was confirmed.
Flag16 ProjectionChooserDialog(ProjChooserRec* rec);
// Dialog 1880: 1 on OK (the bounds stored, ordered, when they changed).
Flag16 ProjectionBoundsDialog(ProjChooserRec* rec);
// The chooser on a coordinate system: 1 when the user confirmed a choice;
// *changed (when asked) says whether the choice differs from the system,
// also after a cancel; the system is replaced exactly when both hold. With
// bounds, a choice that brings none takes the projection's default bounds,
// and a non-earth one asks for them (dialog 1880, unless noBoundsDialog),
// starting from the system's own bounds when it is non-earth too.
Flag16 ChooseCoordSysEx(CoordSysRec* rec, int withBounds, Flag16* changed, int noBoundsDialog);
Flag16 ChooseCoordSys(CoordSysRec* rec, int withBounds, Flag16* changed);
// The chooser as the commands' hook gives it: 1 when the system was changed.
Flag16 ProjChooseForSystem(CoordSysRec* rec, int withBounds, const char* title);
// The language's ChooseProjection$ runs the chooser (installed by the commands' start).
void ProjChooserFunctionInstall(int on);
