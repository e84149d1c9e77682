#pragma once
// The floating special windows above the frame: the Info, theme legend and
// statistics windows. The start gives the frame their creation (made hidden
// once the frame exists) and the Info window's row statement, hands the maps'
// legend changes to the legend window, and installs the three kinds'
// handlers and workspace writers; the stop takes it all back and frees them.
void SpecialWinsStart();
// Registers the tables of the Info, theme legend and statistics windows (0 takes them back).
void SpecialKindInstall(int on);
void SpecialWinsStop();
