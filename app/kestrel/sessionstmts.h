#pragma once
// Statements that register foreign files, copy files, start or end other
// work, and change settings of the running program or of the session.
#include <cstdint>

#include "core/types.h"

Flag16 RegisterStatement();
Flag16 SaveStatement();
Flag16 RunStatement();
Flag16 TerminateStatement();
Flag16 SetHandlerStatement();
Flag16 SetDateWindowStatement();
Flag16 SetFormatStatement();
Flag16 SetDragStatement();
Flag16 SetResolutionStatement();

// Whether two file names name the same program: the whole paths, else the
// file names alone, without regard to case.
Flag16 SamePath(const char* a, const char* b);

// The mouse tools' drag threshold (Set Drag Threshold, 0 to 200).
std::int32_t DragThreshold();
// The session's date and number format flags (1 local, 0 neutral), used
// outside compiled programs; a program keeps its own in its record.
int SessionDateFormatFlag();
int SessionNumberFormatFlag();
