/*
 * Answers the container for the embedded map: stores it, takes and reports its size, runs its
 * verbs and draws its picture. OnRenderPicture decides whether a picture can be made and notes in
 * renderingForDevice_ what it is for; OnDraw uses that note once and clears it.
 */
#include "geoframe/srvritem.h"

#include "geoframe/geoframe.h"
#include "geoframe/geoframedoc.h"
#include "geoframe/geoframeview.h"

namespace {
// Shared by all items of the process: after one map has been given the default size, no later one
// gets it this way.
bool gFirstExtentRequest = true;
}

CGeoframeSrvrItem::CGeoframeSrvrItem(CGeoframeDoc* doc) : EmbedServerItem(doc) {}

CGeoframeDoc* CGeoframeSrvrItem::GetDocument() const {
    return static_cast<CGeoframeDoc*>(Document());
}

void CGeoframeSrvrItem::Serialize(EmbedArchive& ar) {
    if (IsEmbeddedItem() && GetDocument()) GetDocument()->Serialize(ar);
}

bool CGeoframeSrvrItem::OnSetExtent(int aspect, EmbedSize size) {
    CGeoframeDoc* doc = GetDocument();
    if (doc) doc->SetExtent(size);
    if ((size.cx || size.cy) && aspect == kEmbedAspectContent && doc) doc->extentSet = true;
    return BaseSetExtent(aspect, size);
}

bool CGeoframeSrvrItem::OnGetExtent(int aspect, EmbedSize& size) {
    if (aspect != kEmbedAspectContent) return BaseGetExtent(aspect, size);
    CGeoframeDoc* doc = GetDocument();
    // Going through OnSetExtent also marks the document's extent as set. The caller gets the
    // default size together with a false return.
    if (gFirstExtentRequest && doc && !doc->extentSet) {
        OnSetExtent(kEmbedAspectContent, defaultSize_);
        size = defaultSize_;
        gFirstExtentRequest = false;
        return false;
    }
    BaseGetExtent(aspect, size);
    if (size.cx == 0 && size.cy == 0) return doc && doc->GetNaturalExtent(&size);
    return true;
}

void CGeoframeSrvrItem::OnDoVerb(int verb) {
    BaseDoVerb(verb);
    CGeoframeDoc* doc = GetDocument();
    if (verb == kEmbedVerbHide || verb == 2 || !doc) return;
    // Posted, not called, so the handler runs after the verb has returned.
    if (doc->GetFirstView() && !doc->connected)
        doc->GetFirstView()->PostMessage(CGeoframeApp::MapObjectInsertion(), 0, 0);
}

bool CGeoframeSrvrItem::OnRenderPicture(bool forDevice) {
    CGeoframeDoc* doc = GetDocument();
    renderingForDevice_ = forDevice;
    // A loaded map not restored yet keeps the container's picture, and so
    // does a map whose main program is lost.
    return doc && doc->ErrorState() == 0 && (doc->connected || !doc->storedTextPresent);
}

bool CGeoframeSrvrItem::OnDraw(EmbedDC& dc, EmbedSize& size) {
    if (!dc.HasAttributes()) {
        dc.SetAttributesDisplay();
        renderingForDevice_ = false;
    }
    OnGetExtent(kEmbedAspectContent, size);
    CGeoframeDoc* doc = GetDocument();
    CGeoframeView* view = doc ? doc->View() : nullptr;
    if (!view) return true;
    // The picture covers the rendering's whole size.
    const EmbedSize device = dc.ViewportExt();
    view->OnPrepareDC(dc);
    // OnPrepareDC may change the viewport, so the size saved before it is put back.
    dc.SetViewportExt(device);
    if (renderingForDevice_) dc.SetPrinting(true);
    const bool drawn = view->DrawForItem(dc);
    dc.SetPrinting(false);
    // Cleared even when drawing failed, so the next OnDraw does not inherit the device setting.
    renderingForDevice_ = false;
    return drawn;
}
