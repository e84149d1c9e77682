/*
 * Runs an embedded map by sending text statements to the main program through theHost and reading
 * its text answers back into window ids and flags. A map comes into being either from the
 * document's stored statements (RestoreMap) or from files the user picks (OnAddLayers); both make
 * it a child of this view, keep its id in mapWindowId_ and set the document's mapPresent, which
 * most drawing and command code tests. ResetMap is the common way back to the empty state.
 * Messages carrying a small code in wParam defer work such as taking a picture until the current
 * call is over. Errors show up in the main program's last error code, so Failed is asked straight
 * after the statement concerned.
 */
#include "geoframe/geoframeview.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "geoframe/geoframe.h"
#include "geoframe/geoframedoc.h"
#include "geoframe/gfresids.h"
#include "geoframe/hostauto.h"
#include "platform/embed/embedx11.h"

namespace {

// The window kind WindowInfo answers for a map window (the program's
// kWinKindMap; the server only reaches the program through its statements).
constexpr long kGfMapWindowKind = 1;

// The view's commands and the main program's commands they run.
enum : unsigned {
    kCmdLeaveInPlace = 32769,
    kCmdAddLayers = 32771,
    kCmdColumnTheme = 32772,
    kCmdEntireView = 32773,
    kCmdPreviousView = 32774,
    kCmdLayerControl = 32775,
    kCmdChangeView = 32776,
    kCmdToolZoomIn = 32777,
    kCmdToolZoomOut = 32778,
    kCmdToolSelect = 32779,
    kCmdToolInfo = 32780,
    kCmdToolGrabber = 32781,
    kCmdCloseTables = 32784,
    kCmdMapOptions = 32785,
    kCmdCloseAll = 32790,
    kCmdThematic = 32794,
    kCmdModifyTheme = 32795,
    kCmdLegend = 32796,
    kCmdUnselect = 32798,
    kCmdCopy = 57634,
};

// Pairs a view command with the main program's command. currentTool_ is an index into the table
// below, and index 0 is what the view falls back to, so Select must stay first and the loops'
// bound of 5 must match the table.
struct ToolBinding {
    unsigned command;
    int mainCommand;
};
// The main program's Select is 1701 and its Grabber, which moves the view,
// 1702 (its 1734 drags the window to another program).
const ToolBinding kTools[5] = {{kCmdToolSelect, 1701},
                               {kCmdToolZoomIn, 1705},
                               {kCmdToolZoomOut, 1706},
                               {kCmdToolInfo, 1707},
                               {kCmdToolGrabber, 1702}};

// Looks at the first letter alone: "T" and "true" count as true, while "F", "1" and an empty
// answer count as false.
bool AnswerIsTrue(const std::string& text) {
    return !text.empty() && (text[0] == 'T' || text[0] == 't');
}

// Do gives no result that is used here, so this is how a statement's failure is noticed. Ask
// before sending another statement, or the answer may belong to that one.
bool Failed() {
    return theHost.LastErrorCode() != 0;
}

// One remembered size for the process.
int gLastViewWidth = -1, gLastViewHeight = -1;

}  // namespace

CGeoframeView::CGeoframeView() = default;

// Withdraws the callback and the window id that SetApplicationWindow gave out, since the main
// program would otherwise keep referring to a view that is gone.
CGeoframeView::~CGeoframeView() {
    theHost.SetCallback("");
    theHost.Do("Set Application Window 0");
}

// The cast is unchecked, so the view must be attached to a CGeoframeDoc. A null document stays
// null, which is why callers test the result.
CGeoframeDoc* CGeoframeView::GetDocument() const {
    return static_cast<CGeoframeDoc*>(Document());
}

// Dispatches on the code in wParam: 0 connects and restores, 2 reparents the Info window, 3 sends
// the zoom, 4 takes a picture. Other codes are ignored, and the result is 0 in each case.
int CGeoframeView::OnMapObjectInsertion(std::uintptr_t wParam, std::intptr_t) {
    CGeoframeDoc* doc = GetDocument();
    if (!doc) return 0;
    switch (wParam) {
        case 0:
            doc->Connect();
            // Connect comes first because RestoreMap needs a connected document. RestoreMap also
            // returns without doing anything unless SetApplicationWindow has succeeded by then.
            if (doc->connected && doc->storedTextPresent && !mapRestored_) RestoreMap();
            if (doc->InPlaceState() == 4) {
                if (doc->InPlaceFrame())
                    SetFocus();
                else if (EmbedFrame* main = EmbedApp::Get()->MainWindow())
                    main->BringToFront();
            }
            break;
        case 2:
            ParentInfoWindow();
            break;
        case 3:
            SendContainerZoom();
            break;
        case 4:
            KeepMapPicture();
            break;
        default:
            break;
    }
    return 0;
}

void CGeoframeView::OnMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) {
    if (message == CGeoframeApp::MapObjectInsertion()) OnMapObjectInsertion(wParam, lParam);
}

// Clears the flag before trying, so a failed attempt leaves it false and RestoreMap will not run.
// Returns 1 on success and 0 on failure.
int CGeoframeView::SetApplicationWindow() {
    applicationWindowSet_ = false;
    char text[64];
    std::snprintf(text, sizeof text, "Set Application Window %u", WindowId());
    theHost.Do(text);
    if (Failed()) return 0;
    applicationWindowSet_ = true;
    return 1;
}

// The numbers after Calling are the same main program commands that OnCommand runs for the entire
// view (805), the previous view (806) and layer control (807), so the shortcut menu and the view's
// own commands must be kept in step.
void CGeoframeView::InstallMenuAndDialogs() {
    const std::string a = EmbedResText(kStrGfShortcutZoom), b = EmbedResText(kStrGfShortcutPrevious),
                      c = EmbedResText(kStrGfShortcutLayers);
    char text[1024];
    std::snprintf(
        text, sizeof text,
        "Create Menu \"GeoframeShortcut\" ID 17 As \"%s\" Calling %d, \"%s\" Calling %d, \"%s\" Calling %d",
        a.c_str(), 805, b.c_str(), 806, c.c_str(), 807);
    theHost.Do(text);
    theHost.Do("Alter OrvaneDialog 3640 Control 8 Disable Control 7 Disable Control 9 Disable");
    theHost.Do("Alter OrvaneDialog 1800 Control 21 Hide");
}

// Style 1 is sent just before a map is created so that it becomes a child of this view, and style
// 0 once it exists, so that later windows do not. A failure here resets the whole map state, so
// callers must not rely on earlier state afterwards.
void CGeoframeView::SetNextDocumentParent(int style) {
    char text[96];
    std::snprintf(text, sizeof text, "Set Next Document Parent %u Style %d", WindowId(), style);
    theHost.Do(text);
    if (Failed()) ResetMap();
}

// Runs the document's stored statements, then asks the main program which windows came out of
// them. Returns 1 when the map is restored or there is no text, and 0 when a precondition or a
// step fails. restoring_ guards against re-entry and also makes OnLeaveInPlace refuse and
// OnEraseBkgnd report the background as handled.
int CGeoframeView::RestoreMap() {
    CGeoframeDoc* doc = GetDocument();
    if (!doc || !applicationWindowSet_ || !doc->connected || restoring_ || mapRestored_) return 0;
    // A copy, because ResetMap can be reached through SetNextDocumentParent below and calls
    // ClearWorkspaceText on the document before the text has been run.
    const std::string text = doc->workspaceText;
    // mapRestored_ stays false here, so a later call can still restore once there is text.
    if (text.empty()) return 1;
    restoring_ = true;
    CGeoframeApp* app = CGeoframeApp::App();
    app->BeginWaitCursor();
    // Failures from here on must leave through this, or the wait cursor stays up and restoring_
    // blocks later restores.
    auto fail = [&]() {
        ResetMap();
        restoring_ = false;
        app->EndWaitCursor();
        return 0;
    };
    SetNextDocumentParent(1);
    // The text comes from a document, which anybody may have written.
    theHost.DoWindowText(text);
    if (Failed()) {
        // The style is put back on failure too; otherwise the next window the main program opens
        // would still be made a child of this view.
        SetNextDocumentParent(0);
        return fail();
    }
    SetNextDocumentParent(0);
    std::string id = theHost.Eval("WindowID(1)");
    if (Failed()) return fail();
    mapWindowId_ = static_cast<std::uint32_t>(std::strtoul(id.c_str(), nullptr, 10));
    legendShown_ = false;
    legendWindowId_ = 0;
    legendWanted_ = true;
    char expr[96];
    std::snprintf(expr, sizeof expr, "MapperInfo(%lu,%d)", static_cast<unsigned long>(mapWindowId_), 16);
    // Only the sign of m matters: above zero the map may have a legend, at zero or below it may
    // not. OnMapContentsChanged asks the same question and draws the same line.
    const long m = std::strtol(theHost.Eval(expr).c_str(), nullptr, 10);
    id = theHost.Eval("WindowID(0)");
    if (Failed()) return fail();
    legendWindowId_ = static_cast<std::uint32_t>(std::strtoul(id.c_str(), nullptr, 10));
    // The map is WindowID(1) and the legend candidate WindowID(0). If both answer 1200, say, the
    // stored text made no separate legend. When one would have been possible, legendWanted_ goes
    // off so that OnMapContentsChanged does not create a legend the stored map did not have.
    if (legendWindowId_ == mapWindowId_) {
        legendWindowId_ = 0;
        if (m > 0) legendWanted_ = false;
    } else {
        std::snprintf(expr, sizeof expr, "WindowInfo(%lu,%d)", static_cast<unsigned long>(legendWindowId_),
                      3);
        // Only a window of kind 1009 is kept as the legend. For another kind the id is dropped, so
        // that CloseLegend cannot close a window that is not the legend. A legend that answers as
        // not visible keeps its id with legendShown_ false, and the legend command then shows it
        // instead of creating a second one.
        if (std::strtol(theHost.Eval(expr).c_str(), nullptr, 10) == 1009) {
            std::snprintf(expr, sizeof expr, "WindowInfo(%lu,%d)",
                          static_cast<unsigned long>(legendWindowId_), 11);
            if (AnswerIsTrue(theHost.Eval(expr))) {
                if (m <= 0)
                    CloseLegend();
                else
                    legendShown_ = true;
            }
        } else {
            legendWindowId_ = 0;
        }
    }
    ParentInfoWindow();
    doc->LoadTables();
    // Must be set before SendContainerZoom, which returns at once while no map is present.
    doc->mapPresent = true;
    SendContainerZoom();
    restoring_ = false;
    // ResetMap leaves this set, so one view does not restore its stored text a second time.
    mapRestored_ = true;
    app->EndWaitCursor();
    if (currentTool_ == 0) theHost.RunMenuCommand(kTools[0].mainCommand);
    doc->MarkChanged(1);
    FitMapWindow();
    PostMessage(CGeoframeApp::MapObjectInsertion(), 4, 0);
    return 1;
}

// Forgets the map and brings the document back to having none. It does not close the map window
// itself; OnDestroy does that. Clearing applicationWindowSet_ makes the next OnAddLayers announce
// this window again before it creates a map.
void CGeoframeView::ResetMap() {
    CGeoframeDoc* doc = GetDocument();
    command806Available_ = false;
    currentTool_ = 0;
    // Zeroed before the statements below, so a change notice for the old map that arrives during
    // them no longer matches in OnMapContentsChanged.
    mapWindowId_ = 0;
    applicationWindowSet_ = false;
    // Without this, OnDraw could later show the old map's picture in place of a new one.
    lastPicture_.clear();
    UnparentInfoWindow();
    CloseLegend();
    if (doc) {
        doc->legendAvailable = false;
        doc->ClearWorkspaceText();
        doc->ClearTables();
        doc->mapPresent = false;
        doc->MarkChanged(1);
    }
    Invalidate(true);
}

void CGeoframeView::SendContainerZoom() {
    CGeoframeDoc* doc = GetDocument();
    if (!doc || !doc->mapPresent) return;
    char text[96];
    std::snprintf(text, sizeof text, "Set Map Window %lu Container Zoom %lf",
                  static_cast<unsigned long>(mapWindowId_), doc->ZoomRatio());
    theHost.Do(text);
}

// Picks the Info window's parent: the parent of the in-place site window while editing in place,
// else the program's main window, else 0.
void CGeoframeView::ParentInfoWindow() {
    CGeoframeDoc* doc = GetDocument();
    std::uint32_t parent = 0;
    std::uint32_t site = 0, siteParent = 0;
    bool skip = false;
    if (doc && doc->HasClientSite() && doc->InPlaceFrame() && doc->InPlaceSiteWindow(&site, &siteParent)) {
        parent = siteParent;
        // Sending 0 would detach the Info window, as UnparentInfoWindow does, so with no site
        // parent the earlier setting is left alone.
        if (!parent) skip = true;
    } else if (EmbedFrame* main = EmbedApp::Get()->MainWindow()) {
        parent = main->WindowId();
    }
    if (!skip) {
        char text[64];
        std::snprintf(text, sizeof text, "Set Window Info Parent %u", parent);
        theHost.Do(text);
    }
    // The flag enables the Info tool in OnUpdateCommand and lets UnparentInfoWindow act, so it
    // must not stay set after a failure.
    infoWindowParented_ = true;
    if (Failed())
        infoWindowParented_ = false;
    else
        theHost.Do("Set Window Info ReadOnly");
}

// Does nothing unless ParentInfoWindow succeeded. The window is closed first, then its parent is
// set back to 0, so that it is not left floating without one.
void CGeoframeView::UnparentInfoWindow() {
    if (!infoWindowParented_) return;
    theHost.Do("Close Window Info");
    theHost.Do("Set Window Info Parent 0");
}

// The parent is written as a WindowInfo expression within the statement, so the main program works
// it out itself. The map window must exist. Success turns legendWanted_ back on, which undoes the
// choice RestoreMap made for a map stored without a legend.
void CGeoframeView::CreateLegend() {
    char text[128];
    std::snprintf(text, sizeof text, "Set Next Document Parent WindowInfo(%lu,%d) Style 1",
                  static_cast<unsigned long>(mapWindowId_), 12);
    theHost.Do(text);
    std::snprintf(text, sizeof text, "Create Legend From Window %lu",
                  static_cast<unsigned long>(mapWindowId_));
    theHost.Do(text);
    if (Failed()) {
        legendWindowId_ = 0;
        legendShown_ = false;
        return;
    }
    const std::string id = theHost.Eval("WindowID(0)");
    if (Failed()) {
        CloseLegend();
        return;
    }
    legendWindowId_ = static_cast<std::uint32_t>(std::strtoul(id.c_str(), nullptr, 10));
    legendShown_ = true;
    legendWanted_ = true;
    if (CGeoframeDoc* doc = GetDocument()) doc->MarkChanged(1);
}

// Hiding keeps the window and its id, so showing it again is cheap and needs no CreateLegend.
// Callers must make sure legendWindowId_ is not 0.
void CGeoframeView::ShowLegend(bool show) {
    char text[64];
    std::snprintf(text, sizeof text, show ? "Set Window %lu Show" : "Set Window %lu Hide",
                  static_cast<unsigned long>(legendWindowId_));
    theHost.Do(text);
    legendShown_ = show;
    if (CGeoframeDoc* doc = GetDocument()) doc->MarkChanged(1);
}

// Leaves legendWanted_ on, so a legend closed because the map had nothing for it comes back later:
// when m falls from 2 to 0 OnMapContentsChanged closes it, and when m rises to 1 it creates a new
// one.
void CGeoframeView::CloseLegend() {
    if (!legendWindowId_) return;
    char text[64];
    std::snprintf(text, sizeof text, "Close Window %lu", static_cast<unsigned long>(legendWindowId_));
    theHost.Do(text);
    legendWindowId_ = 0;
    legendShown_ = false;
    legendWanted_ = true;
}

// Brings the view's state into line after the main program reports a change to a window. Notices
// for windows other than the map are ignored.
void CGeoframeView::OnMapContentsChanged(std::uint32_t windowId) {
    if (windowId != mapWindowId_) return;
    CGeoframeDoc* doc = GetDocument();
    char expr[96];
    std::snprintf(expr, sizeof expr, "WindowInfo(%lu,%d)", static_cast<unsigned long>(mapWindowId_), 3);
    const std::string kind = theHost.Eval(expr, false);
    // A failed question or another kind means the id no longer stands for a map window, so the
    // state is dropped instead of being queried further.
    if (Failed() || std::strtol(kind.c_str(), nullptr, 10) != kGfMapWindowKind) {
        ResetMap();
        return;
    }
    std::snprintf(expr, sizeof expr, "MapperInfo(%lu,%d)", static_cast<unsigned long>(windowId), 16);
    const long m = std::strtol(theHost.Eval(expr).c_str(), nullptr, 10);
    if (Failed() || m <= 0) {
        if (doc) doc->legendAvailable = false;
        CloseLegend();
    } else {
        if (doc) doc->legendAvailable = true;
        // Creates a legend only when there is none and the user or the stored map has not done
        // without it; a hidden legend still has its id and is left hidden.
        if (!legendWindowId_ && legendWanted_) CreateLegend();
    }
    CheckCommand806();
    // A picture of the map as it stands now, taken once the main program's call has ended.
    PostMessage(CGeoframeApp::MapObjectInsertion(), 4, 0);
}

// Asks the main program until the answer is true once, then stops asking; ResetMap starts it over.
// A failure overrides whatever answer came back.
void CGeoframeView::CheckCommand806() {
    CGeoframeDoc* doc = GetDocument();
    if (!doc || !doc->mapPresent || command806Available_) return;
    const std::string answer = theHost.Eval("MenuItemInfoByHandler(806,1)");
    if (AnswerIsTrue(answer)) command806Available_ = true;
    if (Failed()) command806Available_ = false;
}

// The returned pointer is not the caller's to delete. In the item case it belongs to whoever
// called DrawForItem and is valid only during that call; `own` is left untouched, and
// ReleaseDrawingDC then has nothing to free.
EmbedDC* CGeoframeView::GetDrawingDC(std::unique_ptr<EmbedDC>* own) {
    if (drawingForItem_ && itemDC_) return itemDC_;
    *own = WindowDC();
    return own->get();
}

void CGeoframeView::ReleaseDrawingDC(std::unique_ptr<EmbedDC>* own) {
    own->reset();
}

// Scales document units to the device, each axis on its own. With a window extent of 2000 and a
// viewport extent of 400, logical 1000 lands on 200. An extent the document cannot give leaves the
// context's value as it was.
void CGeoframeView::OnPrepareDC(EmbedDC& dc) {
    CGeoframeDoc* doc = GetDocument();
    dc.SetAnisotropic();
    dc.SetWindowOrg(0, 0);
    dc.SetViewportOrg(0, 0);
    EmbedSize s;
    if (doc && doc->GetWindowExtent(&s)) dc.SetWindowExt(s);
    if (doc && doc->GetViewportExtent(&s)) dc.SetViewportExt(s);
}

// Passes a new size on to the document and, while in place, stretches the map window over the
// view. Minimised and tiny sizes under 5 are dropped, so the document never takes them for the
// object's size.
void CGeoframeView::OnSize(int width, int height) {
    if (IsMinimized() || width < 5 || height < 5) return;
    if (width == gLastViewWidth && height == gLastViewHeight) return;
    CGeoframeDoc* doc = GetDocument();
    if (!doc) return;
    doc->ViewSized(this, width, height);
    doc->MarkChanged(0);
    // The size is remembered only while in place. Outside that, a repeat of the same size can
    // still reach the document.
    if (doc->InPlaceState() != 0) {
        if (std::uint32_t child = ChildWindow()) MoveChild(child, 0, 0, width, height);
        gLastViewWidth = width;
        gLastViewHeight = height;
    }
}

// True means no erasing is needed. With a map present or on its way the child window covers the
// view, and painting underneath it would flicker.
bool CGeoframeView::OnEraseBkgnd(EmbedDC& dc) {
    (void)dc;
    CGeoframeDoc* doc = GetDocument();
    return doc && (doc->mapPresent || restoring_);
}

void CGeoframeView::OnActivateView(bool activate) {
    if (activate) SetFocus();
}

// Unlike ResetMap this also closes the map window in the main program. The ids are zeroed along
// the way, so nothing is closed twice if another cleanup follows.
void CGeoframeView::OnDestroy() {
    UnparentInfoWindow();
    CloseLegend();
    if (mapWindowId_) {
        char text[64];
        std::snprintf(text, sizeof text, "Close Window %lu", static_cast<unsigned long>(mapWindowId_));
        theHost.Do(text);
        mapWindowId_ = 0;
    }
}

// ---- drawing ---------------------------------------------------------------------------------

void CGeoframeView::OnDraw(EmbedDC& dc) {
    CGeoframeDoc* doc = GetDocument();
    if (doc && doc->mapPresent && HasWindow()) {
        // The map's own window draws it; once that has gone with its main
        // program, its last picture stands in (under the box that says so).
        if (!lastPicture_.empty() && (doc->ErrorState() != 0 || !ChildWindow())) dc.PlayPicture(lastPicture_);
        return;
    }
    EmbedSize extent;
    // drawingPlaceholder_ keeps a nested paint from starting the placeholder again, and
    // DrawForItem refuses while it is set. An empty extent is turned away because there would be
    // nothing to scale by.
    if (!HasWindow() || !doc || drawingPlaceholder_ || !doc->GetWindowExtent(&extent) || extent.cx <= 0 ||
        extent.cy <= 0)
        return;
    // Also while layers are added: a box shown meanwhile leaves the picture, not a blank.
    drawingPlaceholder_ = true;
    // OnPrepareDC changes the mapping mode, origins and extents, so the caller's settings are
    // saved first and put back afterwards.
    const int saved = dc.SaveDC();
    OnPrepareDC(dc);
    DrawPlaceholder(dc);
    dc.RestoreDC(saved);
    drawingPlaceholder_ = false;
}

// The previous picture is replaced only by one that arrived and is not empty, so a failed request
// keeps the older one for OnDraw.
void CGeoframeView::KeepMapPicture() {
    CGeoframeDoc* doc = GetDocument();
    if (!doc || !doc->mapPresent || !doc->connected || !mapWindowId_) return;
    const std::string data = theHost.GetDataObject(mapWindowId_);
    if (data.empty()) return;
    std::string bytes;
    if (theHost.DataObjectQuery(data, "image/png") && theHost.DataObjectGet(data, "image/png", &bytes) &&
        !bytes.empty())
        lastPicture_ = bytes;
    // A data object that was handed out must be released on each path past the empty check,
    // whether or not a picture came of it.
    theHost.DataObjectRelease(data);
}

// Draws into the server item's context instead of the window. Without a map the placeholder counts
// as drawn, so false comes from a nested call or from DrawMapPicture.
bool CGeoframeView::DrawForItem(EmbedDC& dc) {
    if (drawingPlaceholder_) return false;
    drawingForItem_ = true;
    itemDC_ = &dc;
    CGeoframeDoc* doc = GetDocument();
    bool drawn = true;
    if (doc && doc->mapPresent)
        drawn = DrawMapPicture(dc);
    else
        DrawPlaceholder(dc);
    // The context belongs to the caller and may go once this returns, so the redirection must end
    // here.
    drawingForItem_ = false;
    itemDC_ = nullptr;
    return drawn;
}

// Gives the map window the document's viewport size. If either side is not positive, as with 300
// by 0, both sides are taken from the client area. Returns 0 when there is no child window or the
// move fails.
int CGeoframeView::FitMapWindow() {
    CGeoframeDoc* doc = GetDocument();
    std::uint32_t child = ChildWindow();
    if (!doc || !child) return 0;
    EmbedSize vp;
    doc->GetViewportExtent(&vp);
    const EmbedSize client = ClientSize();
    if (vp.cx <= 0 || vp.cy <= 0) vp = client;
    return MoveChild(child, 0, 0, vp.cx, vp.cy) ? 1 : 0;
}

// Fits the map window first, so that the picture is taken at the size in which it will be shown.
// That makes a child window necessary: without one, nothing is drawn and the result is false.
bool CGeoframeView::DrawMapPicture(EmbedDC& dc) {
    CGeoframeDoc* doc = GetDocument();
    if (!doc || !doc->mapPresent || !doc->connected || !FitMapWindow()) return false;
    const std::string data = theHost.GetDataObject(mapWindowId_);
    if (data.empty()) return false;
    // A picture of the window: PNG stands in for the metafile picture.
    std::string bytes;
    bool drawn = false;
    if (theHost.DataObjectQuery(data, "image/png") && theHost.DataObjectGet(data, "image/png", &bytes)) {
        const int saved = dc.SaveDC();
        drawn = dc.PlayPicture(bytes);
        dc.RestoreDC(saved);
        doc->needsUpdate = false;
        if (drawn) lastPicture_ = bytes;
    }
    theHost.DataObjectRelease(data);
    return drawn;
}

// Shows the picture and hint for an object without a map. It stays away when an error is standing
// or stored text exists, since a map is then expected and the hint would mislead.
void CGeoframeView::DrawPlaceholder(EmbedDC& dc) {
    CGeoframeDoc* doc = GetDocument();
    if (!doc || doc->ErrorState() != 0 || doc->storedTextPresent) return;
    std::string picture;
    // An SVG picture stands in for the placeable metafile; a missing or
    // malformed one is passed over.
    if (EmbedResData(10, 134, &picture) && picture.find("<svg") != std::string::npos) {
        const int saved = dc.SaveDC();
        dc.PlayPicture(picture);
        dc.RestoreDC(saved);
    }
    // The two lines of text are for the view's window; the item's drawing gets the picture alone.
    if (drawingForItem_) return;
    const std::string line1 = EmbedResText(kStrGfPlaceholderLine1),
                      line2 = EmbedResText(kStrGfPlaceholderLine2),
                      face = EmbedResText(kStrGfPlaceholderFont);
    EmbedSize w;
    doc->GetWindowExtent(&w);
    const int smallest = doc->PointsToUnits(2);
    int k = doc->PointsToUnits(12);
    // Shrinks the font one unit at a time until the wider line fits, or the 2 point floor is
    // reached. If 12 points were 240 units and 2 points 40, at most 201 sizes would be tried. The
    // floor ends the loop even for a very narrow object, and k keeps the size that was selected
    // last.
    for (;; --k) {
        dc.SelectFont(face, k, 400);
        const int wider = std::max(dc.TextWidth(line1), dc.TextWidth(line2));
        if (k <= smallest || wider < w.cx) break;
    }
    dc.SetTextBottomCentre(true);
    dc.SetBackgroundOpaque(true);
    // Offsets are measured up from the bottom edge in font heights. With a height of 1000 and k at
    // 100, the lines stand at 860 and 980, so they are 1.2 font heights apart.
    dc.TextOut(w.cx / 2, w.cy - static_cast<int>(1.4 * k), line1);
    dc.TextOut(w.cx / 2, w.cy - static_cast<int>(0.2 * k), line2);
    dc.SetTextBottomCentre(false);
    dc.SetBackgroundOpaque(false);
}

// ---- commands --------------------------------------------------------------------------------

bool CGeoframeView::OnUpdateCommand(EmbedCmdUI* ui) {
    CGeoframeDoc* doc = GetDocument();
    // BeginModal is in force while a dialog of either program is up, and commands that need the
    // map or the document are then greyed. Leaving in place stays enabled and is checked in
    // OnLeaveInPlace instead.
    const bool notModal = !CGeoframeApp::App()->Modal();
    const bool map = doc && doc->mapPresent;
    const bool tables = doc && doc->TableCount() > 0;
    switch (ui->id) {
        case kCmdAddLayers:
        case kCmdCopy:
            ui->Enable(notModal && doc);
            return true;
        case kCmdCloseTables:
        case kCmdMapOptions:
            ui->Enable(notModal && tables && map);
            return true;
        case kCmdCloseAll:
            ui->Enable(notModal && tables);
            return true;
        case kCmdLeaveInPlace:
            ui->Enable(true);
            return true;
        case kCmdEntireView:
        case kCmdChangeView:
        case kCmdLayerControl:
        case kCmdUnselect:
            ui->Enable(notModal && map);
            return true;
        case kCmdThematic:
            // map is true only with a document, so it must stand before the call through doc;
            // reversing the order would dereference null.
            ui->Enable(notModal && map && doc->MappableTableCount() > 0);
            return true;
        case kCmdModifyTheme:
            ui->Enable(notModal && doc && doc->legendAvailable && map && doc->MappableTableCount() > 0);
            return true;
        case kCmdColumnTheme:
            ui->Enable(notModal && map && doc->ColumnFlagTableCount() > 0);
            return true;
        case kCmdPreviousView:
            ui->Enable(notModal && map && command806Available_);
            return true;
        case kCmdLegend:
            // An existing legend window keeps the command usable even when legendAvailable is off,
            // so that the user can still hide it.
            ui->Enable(notModal && map && (doc->legendAvailable || legendWindowId_));
            ui->SetCheck(map && legendShown_ ? 1 : 0);
            return true;
        default:
            break;
    }
    for (int t = 0; t < 5; ++t)
        if (kTools[t].command == ui->id) {
            // The Info tool needs its window under the right parent, hence the extra condition.
            // The radio mark compares positions in kTools, not command numbers.
            ui->Enable(notModal && map && (ui->id != kCmdToolInfo || infoWindowParented_));
            ui->SetRadio(currentTool_ == t);
            return true;
        }
    return false;
}

// For commands that put up a dialog in the main program. The focus returned by BeginModal must go
// back to EndModal, and OnUpdateCommand keeps the menus greyed in between.
void CGeoframeView::RunBracketed(int command) {
    CGeoframeApp* app = CGeoframeApp::App();
    EmbedFrame* focus = app->BeginModal();
    theHost.RunMenuCommand(command);
    app->EndModal(focus);
}

void CGeoframeView::SelectTool(unsigned command) {
    int tool = 0;
    for (int t = 0; t < 5; ++t)
        if (kTools[t].command == command) tool = t;
    // Choosing the active tool again switches it off: Zoom In chosen twice sets currentTool_ to 1
    // and then back to 0, which is Select.
    if (command == kCmdToolSelect || tool == currentTool_) {
        currentTool_ = 0;
        theHost.RunMenuCommand(kTools[0].mainCommand);
        return;
    }
    currentTool_ = tool;
    theHost.RunMenuCommand(kTools[tool].mainCommand);
}

// Returns false for an id the view does not handle, so that the framework can offer it elsewhere.
bool CGeoframeView::OnCommand(unsigned id) {
    switch (id) {
        case kCmdAddLayers:
            OnAddLayers();
            return true;
        case kCmdCloseTables:
            OnCloseTables();
            return true;
        case kCmdCloseAll:
            OnCloseAll();
            return true;
        case kCmdLeaveInPlace:
            OnLeaveInPlace();
            return true;
        case kCmdCopy:
            CGeoframeApp::App()->BeginWaitCursor();
            if (CGeoframeDoc* doc = GetDocument())
                if (EmbedServerItem* item = doc->GetEmbeddedItem()) item->CopyToClipboard(false);
            CGeoframeApp::App()->EndWaitCursor();
            return true;
        case kCmdEntireView:
            RunBracketed(805);
            return true;
        case kCmdChangeView:
            RunBracketed(802);
            return true;
        case kCmdLayerControl:
            RunBracketed(807);
            return true;
        case kCmdMapOptions:
            RunBracketed(801);
            return true;
        case kCmdThematic:
            RunBracketed(307);
            return true;
        case kCmdModifyTheme:
            RunBracketed(308);
            return true;
        case kCmdColumnTheme:
            RunBracketed(305);
            return true;
        case kCmdPreviousView:
            theHost.RunMenuCommand(806);
            return true;
        case kCmdUnselect:
            theHost.RunMenuCommand(610);
            return true;
        case kCmdLegend:
            // Goes through three states: no window creates one, a hidden one is shown, a shown one
            // is hidden. The window is not closed here, so its id survives for the next turn.
            if (!legendShown_) {
                if (!legendWindowId_)
                    CreateLegend();
                else
                    ShowLegend(true);
            } else if (legendWindowId_) {
                ShowLegend(false);
            }
            return true;
        case kCmdToolSelect:
        case kCmdToolZoomIn:
        case kCmdToolZoomOut:
        case kCmdToolInfo:
        case kCmdToolGrabber:
            SelectTool(id);
            return true;
        default:
            return false;
    }
}

std::vector<std::string> CGeoframeView::ChooseFiles() {
    CGeoframeApp* app = CGeoframeApp::App();
    EmbedFrame* focus = app->BeginModal();
    bool tooSmall = false;
    std::vector<std::string> paths = app->OpenFilesDialog(
        EmbedResText(kStrGfAddLayersTitle), EmbedResText(kStrGfTableFilter),
        EmbedResText(kStrGfTableExtension), 2048, &tooSmall, [app]() { app->ShowHelp(159748); });
    app->EndModal(focus);
    // The message waits until EndModal, so that it does not come up inside the file dialog's modal
    // bracket.
    if (tooSmall) app->MessageBox(EmbedResText(kStrGfTooManyFiles), kEmbedMbOk);
    return paths;
}

// Opens one file and returns the alias the main program gave it. An empty result means that it
// could not be opened or has nothing to map, and the caller then skips the file.
std::string CGeoframeView::OpenOneTable(const std::string& path) {
    char text[1400];
    // The path goes in quoted; a quote inside it is doubled so it cannot end the string.
    std::string quoted;
    for (char c : path) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    std::snprintf(text, sizeof text, "Open Table \"%s\" Interactive", quoted.c_str());
    theHost.Do(text);
    if (Failed()) return std::string();
    // Table 0 is taken to be the one just opened, so these questions must follow the Open
    // statement before another table is opened.
    std::snprintf(text, sizeof text, "TableInfo(0,%d)", 1);
    const std::string alias = theHost.Eval(text);
    if (Failed() || alias.empty()) return std::string();
    std::snprintf(text, sizeof text, "TableInfo(0,%d)", 5);
    const std::string mappable = theHost.Eval(text);
    if (AnswerIsTrue(mappable)) {
        std::snprintf(text, sizeof text, "Set Table %s Readonly", alias.c_str());
        theHost.Do(text);
        return alias;
    }
    std::snprintf(text, sizeof text, "TableInfo(%s,%d)", alias.c_str(), 31);
    // The rejected table is closed only if this answers 0; otherwise it stays open. An answer that
    // is not a number also reads as 0.
    if (std::strtol(theHost.Eval(text).c_str(), nullptr, 10) == 0) {
        std::snprintf(text, sizeof text, "Close Table %s", alias.c_str());
        theHost.Do(text);
    }
    // Text 126 names the table where its "%s" stands.
    std::string message = EmbedResText(kStrGfNoMapObjects);
    std::size_t at = message.find("%s");
    // Replaced as plain text instead of through a printf format, so a percent sign in the alias or
    // the resource text does no damage. Only the first "%s" is filled in.
    if (at != std::string::npos) message.replace(at, 2, alias);
    CGeoframeApp::App()->MessageBox(message, kEmbedMbIconInformation);
    return std::string();
}

// The first file that opens creates the map, and the files after it become layers. With three
// files of which the first is rejected, the second makes the map and the third is added to it.
void CGeoframeView::OnAddLayers() {
    CGeoframeDoc* doc = GetDocument();
    if (!doc) return;
    const std::vector<std::string> paths = ChooseFiles();
    if (paths.empty()) return;
    CGeoframeApp* app = CGeoframeApp::App();
    addingLayers_ = true;
    app->BeginWaitCursor();
    // Early exits must go through this to end the wait cursor and clear addingLayers_, which would
    // otherwise keep OnLeaveInPlace refusing. The argument says whether half-made map state has to
    // be undone.
    auto stop = [&](bool reset) {
        if (reset) ResetMap();
        addingLayers_ = false;
        app->EndWaitCursor();
    };
    for (const std::string& path : paths) {
        // Asked anew for each file, since the pass that creates the map changes the answer for the
        // rest.
        if (doc->mapPresent) {
            const std::string alias = OpenOneTable(path);
            if (alias.empty()) continue;
            char text[600];
            std::snprintf(text, sizeof text, "Add Map Window %lu Auto Layer %s",
                          static_cast<unsigned long>(mapWindowId_), alias.c_str());
            theHost.Do(text);
            // The document lists the table only when the layer was accepted, so its list matches
            // what the map shows.
            if (!Failed()) doc->AddTable(path, alias);
            continue;
        }
        if (!applicationWindowSet_ && !SetApplicationWindow()) return stop(false);
        const std::string alias = OpenOneTable(path);
        if (alias.empty()) continue;
        Invalidate(true);
        SetNextDocumentParent(1);
        char text[600];
        std::snprintf(text, sizeof text, "Map From %s", alias.c_str());
        theHost.Do(text);
        if (Failed()) return stop(true);
        SetNextDocumentParent(0);
        const std::string id = theHost.Eval("WindowID(1)");
        if (Failed()) return stop(true);
        mapWindowId_ = static_cast<std::uint32_t>(std::strtoul(id.c_str(), nullptr, 10));
        // Set before SendContainerZoom, which does nothing without it.
        doc->mapPresent = true;
        doc->AddTable(path, alias);
        ParentInfoWindow();
        SendContainerZoom();
        FitMapWindow();
    }
    addingLayers_ = false;
    app->EndWaitCursor();
    if (doc->mapPresent) {
        doc->MarkChanged(1);
        if (currentTool_ == 0) theHost.RunMenuCommand(kTools[0].mainCommand);
        PostMessage(CGeoframeApp::MapObjectInsertion(), 4, 0);
    } else {
        // None of the files led to a map, so what SetApplicationWindow and the attempts left
        // behind is cleared.
        ResetMap();
    }
}

// Offers the document's tables by alias and closes the chosen ones with a single statement. The
// modal bracket spans the work as well as the dialog, and it ends on Cancel too.
void CGeoframeView::OnCloseTables() {
    CGeoframeDoc* doc = GetDocument();
    if (!doc) return;
    CTableListDlg dialog;
    for (int i = 0; i < doc->TableCount(); ++i) dialog.AddName(doc->TableAt(i)->alias);
    CGeoframeApp* app = CGeoframeApp::App();
    EmbedFrame* focus = app->BeginModal();
    if (dialog.DoModal() == kEmbedIdOk) {
        app->BeginWaitCursor();
        long sum = 0;
        std::string statement;
        for (std::string name = dialog.SelectedCount() > 0 ? dialog.GetFirstSelected() : std::string();
             !name.empty(); name = dialog.GetNextSelected()) {
            char text[600];
            std::snprintf(text, sizeof text, "TableInfo(%s,%d)", name.c_str(), 31);
            // Gathered before the tables are closed, because they can no longer be asked
            // afterwards. A sum above zero leads to the table list being loaded afresh below.
            sum += std::strtol(theHost.Eval(text).c_str(), nullptr, 10);
            statement += "Close Table " + name + " ";
            doc->RemoveTable(name);
        }
        if (!statement.empty()) {
            // RemoveTable has already run for the chosen names, so 0 means that none will be left.
            // The Info window and legend are then taken down while the tables behind them are
            // still open.
            if (doc->TableCount() == 0) {
                UnparentInfoWindow();
                CloseLegend();
            }
            theHost.Do(statement);
        }
        bool lost = doc->TableCount() == 0;
        // The document may still list tables when the main program has none left, so its own count
        // decides too.
        if (!lost && std::strtol(theHost.Eval("numtables()").c_str(), nullptr, 10) == 0) lost = true;
        if (lost) {
            ResetMap();
        } else if (sum > 0) {
            doc->ClearTables();
            doc->LoadTables();
        }
        doc->MarkChanged(1);
        app->EndWaitCursor();
    }
    app->EndModal(focus);
}

void CGeoframeView::OnCloseAll() {
    theHost.Do("Close All");
    // The legend went with Close All, so its id is dropped before ResetMap; otherwise CloseLegend
    // would send a statement for a window that no longer exists.
    legendWindowId_ = 0;
    legendShown_ = false;
    ResetMap();
    if (CGeoframeDoc* doc = GetDocument()) doc->MarkChanged(1);
}

void CGeoframeView::OnLeaveInPlace() {
    CGeoframeDoc* doc = GetDocument();
    // Adding and restoring can show boxes midway, and leaving then would pull the view away from
    // under them. The command is enabled at all times, so the check has to be here.
    if (addingLayers_ || restoring_ || !doc || doc->InPlaceState() != 4) return;
    if (CGeoframeApp::App()->MessageBox(EmbedResText(kStrGfLeaveInPlace),
                                        kEmbedMbYesNo | kEmbedMbIconQuestion) == kEmbedIdNo)
        return;
    CGeoframeApp::App()->BeginWaitCursor();
    doc->OnDeactivateUI(false);
    CGeoframeApp::App()->EndWaitCursor();
}

// ---- the table list dialog -------------------------------------------------------------------

int CTableListDlg::DoModal() {
    CGeoframeApp* app = CGeoframeApp::App();
    // Clears the last run's choice, so a dialog shown twice does not return old names.
    selected_.clear();
    position_ = 0;
    const bool ok = app->ListDialog(EmbedResText(kStrGfCloseTablesTitle), names_, &selected_,
                                    [app]() { app->OnAppCommand(57670); });
    return ok ? kEmbedIdOk : kEmbedIdCancel;
}

// Starts the walk over from the first name, so the selection can be gone through more than once.
std::string CTableListDlg::GetFirstSelected() {
    position_ = 0;
    return GetNextSelected();
}

// An empty string marks the end: with two names chosen, the third call returns it. Names offered
// must therefore not be empty, or a caller's loop would stop early.
std::string CTableListDlg::GetNextSelected() {
    if (position_ >= selected_.size()) return std::string();
    return selected_[position_++];
}
