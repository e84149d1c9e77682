#pragma once
// The data object of a window: what the window hands other programs through
// the clipboard and automation, rendered when asked for. A window offers a
// picture (EMF and PNG) and, when it has workspace text, the statements that
// make it again ("Orvane Window Workspace").
#include <cstdint>
#include <string>
#include <vector>

#include "core/types.h"

struct PwlWindow;

struct MapDataObject {
    std::int32_t refs = 1;
    PwlWindow* window = nullptr;
    int formatCount = 0;
};

// A data object of the window with one reference; null without a window.
MapDataObject* MapDataObjectCreate(PwlWindow* window);
void MapDataObjectRelease(MapDataObject* object);
// The format offered at an index (0 .. formatCount - 1), or null.
const char* MapDataObjectFormat(const MapDataObject* object, int index);
Flag16 MapDataObjectQueryGetData(const MapDataObject* object, const char* format);
// The bytes of a format, rendered now; 0 when the format is not offered or
// the window went.
Flag16 MapDataObjectGetData(const MapDataObject* object, const char* format, std::vector<unsigned char>* out);

// Puts the front window whole on the (open, emptied) clipboard: its pictures
// and its workspace text. 1 when something went onto the clipboard.
Flag16 WinCopyToClipboardOle(PwlWindow* window, int formats);

// Runs pasted workspace text of a version as an opened workspace runs,
// restricted to what a window's text holds (kestrel/wintext.h).
Flag16 ClipRunWorkspaceText(std::uint16_t version, const std::string& text);
