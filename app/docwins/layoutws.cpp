// A layout's workspace lines: the window, its coordinate system, one Create
// statement per object (frames name their windows by their titles now) and
// its display settings, written by the frame's document writer.
#include <vector>

#include "core/strings.h"
#include "docwins/layout.h"
#include "docwins/layoutsys.h"
#include "frame/winreg.h"
#include "frame/wsdocs.h"
#include "frame/wssave.h"
#include "tables/tablerec.h"

namespace {

Flag16 LywWrite(PwlWindow* window, void* record, std::string* out, int sizeState, std::string*, int) {
    auto* layout = static_cast<LayoutRec*>(record);
    if (!layout || !layout->base) return 1;
    WsLayoutRec l;
    WsWindowPlacement(window, &l.placement.left, &l.placement.top, &l.placement.width, &l.placement.height);
    l.placement.sizeState = sizeState;
    l.coordSys = layout->base->mapPart.coordsys;
    std::vector<LayoutObject> objects;
    LayoutReadObjects(layout, &objects);
    for (LayoutObject& o : objects) {
        if (o.object.kind == kObjFrame) {
            // A frame names its window by the title the window bears now.
            int frameKind = 0;
            PwlWindow* shown = LayoutFrameWindow(&o.object, &frameKind);
            char title[100] = {};
            if (shown) {
                int32_t kind = 0;
                void* shownRecord = nullptr;
                GetWindowKind(shown, &kind, &shownRecord);
                WsWindowTitleText(shown, kind, title, sizeof title);
                // The theme legend of a map or graph, in the legend form of its title.
                if (frameKind == kWinKindLegend && kind != kWinKindLegend)
                    WinTitleFormat(title, sizeof title);
            }
            StrCopyBounded(o.object.u.frame.windowTitle, title, sizeof o.object.u.frame.windowTitle);
        }
        l.objects.push_back(&o.object);
    }
    l.ruler = layout->ruler != 0;
    l.pageBreaks = layout->pageBreaks != 0;
    l.frameContents = layout->frameContents;
    l.zoom = layout->zoom;
    l.centre = DPoint{(layout->view.x1 + layout->view.x2) / 2, (layout->view.y1 + layout->view.y2) / 2};
    l.autoscroll = layout->autoscroll != 0;
    l.snapMode = layout->tools.snapMode != 0;
    l.threshold = layout->tools.snapThreshold;
    const Flag16 ok = WsWriteLayout(l, out);
    LayoutObjectsFree(&objects);
    return ok;
}

}  // namespace

const WsKindWriter* LayoutWsWriter() {
    static const WsKindWriter kWriter{&WsKindWrite<&LywWrite>, nullptr, nullptr};
    return &kWriter;
}
