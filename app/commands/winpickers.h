#pragma once
// Small pieces that dialogs of several kinds share: the statements that make
// a table mappable or drop its map part, the window picker lists, the map
// windows of an XML workspace document, and which window kinds a layout
// frame can show.
#include <cstdint>
#include <string>
#include <vector>

#include "core/types.h"

struct PwlWindow;
struct CoordSysRec;

// Create Map For <target> CoordSys ...; shown: errors shown (RunStatementText).
Flag16 RunStatementWithCoordSys(const char* target, const CoordSysRec* coordSys, int shown);
Flag16 RunStatementWithCoordSysShown(const char* target, const CoordSysRec* coordSys);
Flag16 DropMapStatementRun(const char* table);

// The window picker: document windows, with flag 0x200 the legends of maps
// and graphs, then the other windows the filter accepts, then the extra
// entries of the flags (the table picker's options).
using WindowFilter = Flag16 (*)(PwlWindow* window);
enum : int { kPickLegends = 0x200 };
struct WindowPick {
    PwlWindow* window;
    int kind;  // 13 for a map's or graph's legend entry
    std::string title;
};
std::vector<WindowPick> WindowPickList(WindowFilter filter, int flags);
void DlgFillWindowList(PwlWindow* dialog, int id, WindowFilter filter, int flags);
PwlWindow* DlgGetChosenWindow(PwlWindow* dialog, int id, WindowFilter filter, int* kind, int flags);
void DlgSetWindowItem(PwlWindow* dialog, int id, PwlWindow* window, int kind);
Flag16 WinKindPrintable(PwlWindow* window);

// Saving an XML workspace document: the map windows to put in it.
Flag16 DlgRun7600(const char* fileName);
// The statement of the chosen windows (their ids) with the default one.
std::string OvwWindowsStatement(const std::vector<std::int32_t>& windows, std::int32_t defaultWindow,
                                const char* fileName);
