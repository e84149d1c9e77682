#pragma once
// File > Save Workspace and File > Exit as a person gives them: the menu's
// keys, and the path typed into the save dialog.
#include <functional>
#include <string>
#include <vector>

#include "tests/support/progrun.h"
#include "tests/support/xdesk.h"

// Saves the session of the program `pid` through the frame's File menu as
// `path`; false (with `why`) when the dialog did not come or the file was not
// written; `err` gives the program's standard error for the message.
inline bool SaveWorkspaceByMenuOf(XDesk& desk, long pid, const std::function<std::string()>& err,
                                  const WindowInfo& frame, const std::string& path, std::string* why) {
    // A frame still drawing its windows is not ready for the keys yet.
    desk.WaitForStill(frame.area, 300);
    WindowInfo save;
    // A menu that took the key before it was ready is asked again, as a person would.
    for (int attempt = 0; attempt < 3 && !save.id; ++attempt) {
        desk.Activate(frame.id);
        if (!desk.Key("alt+f") || !WaitUntil([&] { return !desk.Popups().empty(); }, 5000)) continue;
        const std::vector<WindowInfo> popups = desk.Popups();
        desk.WaitForStill(popups.front().area, 200);
        desk.Key("w");
        save = desk.WaitForWindow(
            [&](const WindowInfo& w) {
                return w.pid == pid && w.id != frame.id && !w.overrideRedirect && w.area.w > 200;
            },
            ScaledMs(5000));
        if (!save.id) desk.Key("Escape");
    }
    if (!save.id) {
        KeepShot(desk.Shot(), "wsdesk-no-save-dialog");
        *why = "no save dialog\n" + err();
        return false;
    }
    desk.Activate(save.id);
    desk.Key("a", kModCtrl);
    desk.Type(path);
    desk.Key("Return");
    if (!WaitUntil([&] { return ReadTextFile(path).find("Map From") != std::string::npos; },
                   ScaledMs(30000))) {
        *why = "nothing saved at " + path + "\n" + err();
        return false;
    }
    // The dialog is gone before the next key.
    desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == save.id; }, 5000);
    return true;
}

inline bool SaveWorkspaceByMenu(XDesk& desk, DeskProgram& app, const WindowInfo& frame,
                                const std::string& path, std::string* why) {
    return SaveWorkspaceByMenuOf(
        desk, app.Pid(), [&] { return app.Err(); }, frame, path, why);
}

// File > Exit.
inline bool ExitByMenu(XDesk& desk, const WindowInfo& frame) {
    desk.WaitForStill(frame.area, 300);
    desk.Activate(frame.id);
    if (!desk.Key("alt+f") || !WaitUntil([&] { return !desk.Popups().empty(); }, 5000)) return false;
    const std::vector<WindowInfo> popups = desk.Popups();
    desk.WaitForStill(popups.front().area, 200);
    return desk.Key("x");
}
