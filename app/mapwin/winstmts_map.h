#pragma once
// The map window's part of the window statements: the Set Window settings a
// map window keeps, layer references by name, Autolabel and Reload.
// Installed from MapWinStart.
void WinStmtsMapInstall(int on);
