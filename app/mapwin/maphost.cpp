// The window layer for map windows of a run without the frame.
#include "mapwin/maphost.h"

#include <cstdlib>

#include "frame/appmain.h"
#include "pwlwin/src/pwl_window.h"

namespace {
bool gBegun = false;
PwlAppConfig gConfig{};
PwlRect gTask{};

int32_t TaskHandler(PwlWindow*, PwlEvent*) {
    return 0;
}
}  // namespace

Flag16 MapWinHostEnsure() {
    if (pwl_attr_get(nullptr, kPwlAttrTaskWindow)) return 1;
    if (gBegun) return 0;
    // Nothing is shown in such a run: the windows draw into images only.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // The off-screen platform's notices (no runtime folder, no raise) are not
    // the run's errors: stderr keeps only the program's own reports.
    setenv("QT_LOGGING_RULES", "default.warning=false;qt.qpa.*=false", 0);
    if (!FrameLayerBegin("orvanepro", 1)) return 0;
    gBegun = true;
    gTask = PwlRect{0, 0, 4000, 4000};
    pwl_attr_set(nullptr, kPwlAttrTaskRect, reinterpret_cast<PwlAttrValue>(&gTask));
    gConfig.app_name = "Orvane";
    gConfig.task_title = "Orvane";
    if (pwl_app_start(nullptr, reinterpret_cast<void*>(&TaskHandler), &gConfig) != 1) return 0;
    return pwl_attr_get(nullptr, kPwlAttrTaskWindow) ? 1 : 0;
}

void MapWinHostEnd() {
    if (!gBegun) return;
    auto* task = reinterpret_cast<PwlWindow*>(pwl_attr_get(nullptr, kPwlAttrTaskWindow));
    if (pwl_win_is_valid(task)) {
        try {
            pwl_win_destroy(task);
        } catch (const PwlUnwind&) {
        }
    }
    FrameLayerEnd();
    gBegun = false;
}
