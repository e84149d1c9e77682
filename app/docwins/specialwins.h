#pragma once
// The floating special windows above the frame: the Info, theme legend and
// statistics windows. The start gives the frame their creation (made hidden
// once the frame exists), hands the maps' legend changes to the legend
// window, and installs the three kinds' handlers and kind tables; the stop
// takes it all back and frees them.
#include <cstdint>

struct PwlWindow;
struct TableRec;

void SpecialWinsStart();
void SpecialWinsStop();
// The Info window's row a statement names (its kind table's showRow).
std::int16_t SpecialWinsInfoRow(PwlWindow* window, TableRec* table, std::int32_t row);
// The workspace writer of the three kinds (their tables' workspace entry).
struct WsKindWriter;
const WsKindWriter* SpecialWinsWsWriter();
// Registers (1) or takes back (0) the kind operations of the three windows.
void SpecialKindInstall(int on);
