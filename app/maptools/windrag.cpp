// Dragging a window out as its workspace statements.
#include "maptools/windrag.h"

#include "core/charset.h"
#include "frame/windrop.h"
#include "kestrel/wsave.h"
#include "mapwin/mapuisys.h"
#include "pwlwin/src/pwl_window.h"

std::string WinDragData(PwlWindow* window) {
    std::string body;
    WsResetVersion();
    // Without its position: the window takes the place it is dropped at.
    if (!WsWindowText(window, kWsNoPosition | kWsQueries, &body) || body.empty()) return std::string();
    std::string text = WsHeaderText(WsVersionMark());
    text += "!Charset ";
    text += CsName(SysCharset());
    text += "\n";
    return WindowWorkspaceData(text + body);
}

void WinDragOut(PwlWindow* window, void*, PwlEvent* event) {
    if (!window || !event || MapUiEventKind(event) != kMapUiMouseDown) return;
    const std::string data = WinDragData(window);
    if (data.empty()) return;
    pwl_win_drag_data(window, kWindowWorkspaceMime, data.data(), static_cast<int>(data.size()));
}
