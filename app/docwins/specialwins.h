#pragma once
// The floating special windows above the frame: the Info, theme legend and
// statistics windows. The start gives the frame their creation (made hidden
// once the frame exists) and the Info window's row statement, hands the maps'
// legend changes to the legend window, and installs the three kinds'
// handlers and kind tables; the stop takes it all back and frees them.
void SpecialWinsStart();
// Registers the tables of the Info, theme legend and statistics windows (0 takes them back).
void SpecialKindInstall(int on);
void SpecialWinsStop();
// The workspace writer of the three kinds (their tables' workspace entry).
struct WsKindWriter;
const WsKindWriter* SpecialWinsWsWriter();
// Registers (1) or takes back (0) the kind operations of the three windows.
void SpecialKindInstall(int on);
