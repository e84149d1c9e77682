#pragma once
// The window-layer services the map window uses, in plain terms: the map's
// own files keep the program's point and rectangle types, which the window
// layer's headers define differently.
#include <cstdint>
#include <vector>

#include "core/types.h"
#include "draw/surface.h"

struct PwlWindow;
struct PwlEvent;
struct TableRec;

int MapSysEventKind(const PwlEvent* event);
enum : int { kMapEvCreate = 0, kMapEvSize = 3, kMapEvUpdate = 4, kMapEvClose = 5 };

Flag16 MapSysIsValid(PwlWindow* window);
// Window ids of the statement language and automation.
PwlWindow* MapSysFromId(std::int32_t id);
std::int32_t MapSysIdOf(PwlWindow* window);
void MapSysClientSize(DrawSurface* window, int* width, int* height);
// A registered document window of kind 1 with the record as its data.
// A map's document window; its scroll bars shown, or there but hidden.
PwlWindow* MapSysCreateWindow(const std::int16_t* rect, void* record, int scrollBars);
void MapSysDestroy(PwlWindow* window);
void MapSysShow(PwlWindow* window);
void MapSysProcessPending();
// The whole client area is to be painted again (a paint event follows).
void MapSysInvalidate(PwlWindow* window);
void MapSysSetKindData(PwlWindow* window, void* record);
void* MapSysKindData(PwlWindow* window, int* kind);
// The registry record's window for a kind record, or null.
PwlWindow* MapSysWindowOfRecord(const void* record);
PwlWindow* MapSysLastOfKind(int kind);
// The registered windows of a kind, in registry order.
std::vector<PwlWindow*> MapSysWindowsOfKind(int kind);
Flag16 MapSysHasOwnTitle(PwlWindow* window);
void MapSysSetTitle(PwlWindow* window, const char* title);
void MapSysSetMapTitle(PwlWindow* window, const char* layers);
void MapSysSetShownTables(PwlWindow* window, const std::vector<TableRec*>& tables);

// Drawing into what the window draws into now (its picture, or the window).
void MapSysFill(DrawSurface* window, int l, int t, int r, int b, std::uint32_t rgb);
void MapSysText(DrawSurface* window, int h, int v, const char* text, std::uint32_t rgb);

// The window's own image as shown (not the picture being drawn), 0x00RRGGBB.
Flag16 MapSysScreenPixels(PwlWindow* window, int* width, int* height, std::vector<std::uint32_t>* pixels);

// Copies pixels (0x00RRGGBB, rows top-down) one to one onto a window at (x, y).
Flag16 MapSysBlitPixels(DrawSurface* window, int x, int y, int width, int height,
                        const std::vector<std::uint32_t>& pixels);
