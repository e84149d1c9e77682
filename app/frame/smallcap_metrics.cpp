// The frame metrics the small caption is measured with (kept apart: the
// window geometry header and the window layer's header both name rectangles).
#include "frame/smallcap.h"
#include "frame/wingeom.h"

CaptionMetrics CaptionPlatformMetrics() {
    const FrameMetrics* m = FrameMetricsGet();
    return CaptionMetrics{m->cxFrame, m->cyFrame, m->cyCaption, m->cySmallCaption};
}
