#include "interchange/dxfdialogs.h"

#include "core/boxes.h"

int DxfWarningDialog(const char* text) {
    // The statement goes on past a warning; the user sees it as a warning box.
    ShowWarningBox(text ? text : "");
    return 1;
}
