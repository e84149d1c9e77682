/*
 * Wraps the status bar's calls so that callers handle plain bools, ints and strings.
 */
#include "tests/mapwin/ui_map_testwin.h"

#include "frame/statusbar.h"

bool UiTestStatusBarMake() {
    return CreateStatusBar() != 0;
}

void UiTestStatusBarDrop() {
    StatusBarDestroy();
}

std::string UiTestPaneText(int pane) {
    const StatusPane* p = StatusBarPane(pane);
    return p ? p->text : "";
}
