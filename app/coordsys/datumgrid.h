#pragma once
// Datum grid shifts: the NADCON grid set (NAD 27 <-> NAD 83) and the support
// folder lookup the grid files and the projection list are found through.
#include <cmath>
#include <cstddef>

#include "core/types.h"
#include "geometry/rect.h"

struct NadconSet;

// Inverts a grid shift by fixed-point steps: the guess moves by the residual
// until forward(guess) meets the target within 1e-9 degrees. Gives the answer
// in *out only when it converges within ten rounds; *out is untouched otherwise.
template <class Forward>
bool InvertGridShift(Forward forward, const DPoint& target, DPoint guess, DPoint* out) {
    for (int round = 0; round < 10; ++round) {
        DPoint p;
        if (!forward(guess, &p)) return false;
        double dx = target.x - p.x, dy = target.y - p.y;
        bool moved = false;
        if (std::fabs(dx) > 1e-9) {
            guess.x += dx;
            moved = true;
        }
        if (std::fabs(dy) > 1e-9) {
            guess.y += dy;
            moved = true;
        }
        if (!moved) {
            *out = guess;
            return true;
        }
    }
    return false;
}

// Process-wide set opened at start-up; null when NADCON is not in use.
NadconSet* NadconActiveSet();

// Opens the seven areas' .los/.las pairs found among the support files; on
// any missing file or bad header nothing is kept and *out is null. The set
// that opens becomes the active one used by DatumShift.
Flag16 CheckDatumShiftFiles(NadconSet** out);
void NadconFree(NadconSet* set);

Flag16 NadconToNad83(NadconSet* set, const DPoint* in, DPoint* out);
Flag16 NadconToNad27(NadconSet* set, const DPoint* in, DPoint* out);

// For tests and diagnostics: which area's files are open (-1 none) and how
// many cell reads went to the files.
int NadconOpenArea(const NadconSet* set);
long NadconCellReads(const NadconSet* set);

// Support files of this subsystem: when a folder is set here (tests) only it
// is searched; otherwise the program's support folders, then the installed
// share folder and the source tree's res/support.
void CSysSetSupportFolder(const char* folder);
Flag16 CSysFindSupportFile(const char* name, char* path, std::size_t size);
