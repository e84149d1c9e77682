#pragma once
// The session's table of interned coordinate systems, the current
// coordinate system and the current units. Object values carry a one-byte
// index into the table; index 255 is never an entry and means "the current
// one". A running application has its own current index and units.
#include "core/types.h"

struct CoordSysRec;
struct AppRec;

constexpr std::uint8_t kCoordSysCurrentIndex = 255;
constexpr int kCoordSysTableMax = 255;

enum : int { kUnitKindPaper = 0, kUnitKindDistance = 1, kUnitKindArea = 2 };

// Finds an identical entry or appends a copy; 0 when the table cannot grow
// (memory, or all 255 entries used).
Flag16 CoordSysTableIntern(const CoordSysRec* csys, std::uint8_t* index);
Flag16 CoordSysTableGet(std::uint8_t index, CoordSysRec* out);
int CoordSysTableCount();

// Start-up: interns the default longitude/latitude system and makes it current.
Flag16 InitSessionCoordSys();
// Frees the table (end of session, tests).
void FreeSessionCoordSys();

std::uint8_t CurrentCoordSysIndex();
Flag16 SetCurrentCoordSysIndex(std::uint8_t index);
Flag16 GetCurrentCoordSys(CoordSysRec* out);

std::int16_t GetCurrentUnits(int kind);
void SetCurrentUnits(int kind, std::int16_t unit);

// A newly loaded application starts from the session's index and units.
void AppInheritSessionCoordSys(AppRec* app);
