// The frame metrics the small caption is measured with (kept apart: the
// window geometry header and the window layer's header both name rectangles).
#include "draw/wingeom.h"
#include "frame/smallcap.h"

CaptionMetrics CaptionPlatformMetrics() {
    const FrameMetrics* m = FrameMetricsGet();
    return CaptionMetrics{m->cxFrame, m->cyFrame, m->cyCaption, m->cySmallCaption};
}
