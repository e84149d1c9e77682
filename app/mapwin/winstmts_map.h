#pragma once
// The map window's part of the window statements: the Set Window settings a
// map window keeps, its layers by index and name, its coordinate system and
// its opening by the Map statement (entries of its kind table), Autolabel
// and Reload.
// Installed from MapWinStart.
#include <cstddef>
#include <cstdint>

struct CoordSysRec;
struct DRect;
struct MapObject;
struct PwlWindow;
struct TableRec;

void WinStmtsMapInstall(int on);
// Opens a map window over the tables of a Map statement.
std::int16_t MapKindOpen(TableRec* const* tables, int count, const std::int16_t* initialRect, int positioned);
std::int16_t MapWindowOption(PwlWindow* window, int option, int value);
int MapKindRefLayerCount(PwlWindow* window);
std::int16_t MapKindRefLayerName(PwlWindow* window, int index, char* buffer, std::size_t size);
std::int16_t MapKindCoordSys(PwlWindow* window, CoordSysRec* out, DRect* bounds);
std::int16_t MapKindInsertObject(PwlWindow* window, MapObject* object, std::int32_t* rowId);
