/*
 * Keeps the server side of an embedded map: its link to the main program, its activation state,
 * its table list, its stored text and its sizes. Connect opens the link through theHost, and the
 * callbacks served on the bus report changes back to the document. The activation overrides move
 * inPlaceState_, which decides whether a change marks the document and how the zoom is computed.
 * SetExtent, ViewSized and loading all end in the same window, viewport and units-per-inch values,
 * which depend on a valid zoom. Serialize asks the main program for fresh text only while
 * connected with a map present, and otherwise stores what the document already holds.
 */
#include "geoframe/geoframedoc.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "geoframe/geoframe.h"
#include "geoframe/geoframeview.h"
#include "geoframe/gfresids.h"
#include "geoframe/hostauto.h"
#include "geoframe/srvritem.h"
#include "platform/embed/embedbus.h"

namespace {

// The document constructed last. The destructor clears it only while it still points at the dying
// document, so a newer one stays active.
CGeoframeDoc* gActiveDoc = nullptr;
bool gDocumentDestroyed = false;

constexpr std::uint32_t kStoredMagic = 0x02100D02;
// Written by Serialize, which accepts 400 to 780 when reading.
constexpr std::uint16_t kStoredVersion = 780;
// One himetric unit is 0.01 mm, so 2540 make an inch; 10160 units come to 4 inches.
constexpr double kInchesPerHimetric = 0.0003937007874015748;

// Multiplies in 64 bits so the product cannot overflow, then rounds to nearest, halves away from
// zero, for a positive c. MulDiv(10, 3, 4) is (30 + 2) / 4 = 8. A zero divisor gives 0, which
// callers must expect as a result.
int MulDiv(int a, int b, int c) {
    if (c == 0) return 0;
    const long long p = static_cast<long long>(a) * b;
    return static_cast<int>((p >= 0 ? p + c / 2 : p - c / 2) / c);
}

// The text of a number or a logical the main program answered.
long ReadWhole(const std::string& text) {
    // Text without a leading number gives 0, so an empty answer reads as no tables, no columns or
    // an unknown kind.
    return std::strtol(text.c_str(), nullptr, 10);
}

// Only the first letter counts, and an empty answer is false.
bool BeginsTrue(const std::string& text) {
    return !text.empty() && (text[0] == 'T' || text[0] == 't');
}

// Multibyte-aware comparison without regard to case: the 8-bit set has no
// multibyte characters, so a byte comparison serves.
bool SameNoCase(const std::string& a, const std::string& b) {
    return strcasecmp(a.c_str(), b.c_str()) == 0;
}

}  // namespace

// The fields carry no tags, so they must be read in the order they were written: path, alias,
// flags.
void COVTableInfo::Serialize(EmbedArchive& ar) {
    if (ar.IsStoring()) {
        ar.WriteString(path);
        ar.WriteString(alias);
        ar.Write32(static_cast<std::uint32_t>(kindFlags));
    } else {
        path = ar.ReadString();
        alias = ar.ReadString();
        kindFlags = static_cast<std::int32_t>(ar.Read32());
    }
}

CGeoframeDoc::CGeoframeDoc() {
    gActiveDoc = this;
    // Paired with Unlock in the destructor.
    EmbedApp::Get()->Lock();
    ServeCallbacks();
}

CGeoframeDoc::~CGeoframeDoc() {
    EmbedApp::Get()->Unlock();
    ClearTables();
    // The served handlers hold this document's pointer, so the path must be withdrawn before the
    // object is gone.
    EmbedUnserve(kGeoframeCallbackPath);
    // ReportError reads this before it calls OnCloseDocument.
    gDocumentDestroyed = true;
    if (gActiveDoc == this) gActiveDoc = nullptr;
}

CGeoframeDoc* CGeoframeDoc::Active() {
    return gActiveDoc;
}

CGeoframeView* CGeoframeDoc::View() const {
    return static_cast<CGeoframeView*>(GetFirstView());
}

void CGeoframeDoc::ServeCallbacks() {
    std::vector<EmbedMethodDef> m;
    // A call without arguments counts as an empty text here, and as window 0 in the next handler.
    // Both answer with the method's integer result.
    m.push_back(EmbedMethodDef{
        "SetStatusText", "s", "i", [this](const DbusValues& a, DbusValues* out, std::string*, std::string*) {
            out->push_back(DbusValue::Int32(SetStatusText(a.empty() ? "" : GfFromBus(a[0].s))));
            return true;
        }});
    m.push_back(EmbedMethodDef{"WindowContentsChanged", "i", "i",
                               [this](const DbusValues& a, DbusValues* out, std::string*, std::string*) {
                                   const std::int32_t id = a.empty() ? 0 : static_cast<std::int32_t>(a[0].i);
                                   out->push_back(DbusValue::Int32(WindowContentsChanged(id)));
                                   return true;
                               }});
    EmbedServe(kGeoframeCallbackPath, "org.orvane.Map.Callback", std::move(m));
}

bool CGeoframeDoc::OnNewDocument() {
    return EmbedServerDoc::OnNewDocument();
}

EmbedServerItem* CGeoframeDoc::OnGetEmbeddedItem() {
    return new CGeoframeSrvrItem(this);
}

EmbedFrame* CGeoframeDoc::CreateInPlaceFrame(std::uint32_t parent) {
    // State 2 means shown or being created in place: content changes already mark the document,
    // but the view is not told of them until state 4. It is set before the base call so that
    // callbacks arriving meanwhile see it.
    inPlaceState_ = 2;
    return BaseCreateInPlaceFrame(parent);
}

void CGeoframeDoc::DestroyInPlaceFrame(EmbedFrame* frame) {
    inPlaceState_ = 0;
    BaseDestroyInPlaceFrame(frame);
}

void CGeoframeDoc::OnDeactivate() {
    CGeoframeApp::App()->BeginWaitCursorPlain();
    // State 1 makes ComputeZoom keep the last zoom ratio instead of taking a new one.
    inPlaceState_ = 1;
    BaseDeactivate();
    CGeoframeApp::App()->EndWaitCursorPlain();
}

void CGeoframeDoc::OnDeactivateUI(bool undoable) {
    CGeoframeApp::App()->BeginWaitCursorPlain();
    // State 3 lasts only while the user interface is taken down. WindowContentsChanged acts on
    // states 2 and 4 alone, so a callback caused by closing the info window does not mark the
    // document.
    inPlaceState_ = 3;
    theHost.Do("Close Window Info");
    if (needsUpdate) UpdateAllItems();
    BaseDeactivateUI(undoable);
    inPlaceState_ = 1;
    // Makes the next GetZoom compute again, now under the rules of state 1.
    zoomValid = false;
    CGeoframeApp::App()->EndWaitCursorPlain();
}

void CGeoframeDoc::OnFrameWindowActivate(bool activate) {
    CGeoframeApp::App()->BeginWaitCursorPlain();
    // Losing activation leaves the state alone; OnDeactivateUI and OnDeactivate move it on.
    if (activate) inPlaceState_ = 4;
    CGeoframeApp::App()->EndWaitCursorPlain();
}

void CGeoframeDoc::OnDocWindowActivate(bool activate) {
    (void)activate;
}

void CGeoframeDoc::OnShowControlBars(EmbedFrame* frame, bool show) {
    BaseShowControlBars(frame, show);
}

bool CGeoframeDoc::OnUpdateDocument() {
    CGeoframeApp::App()->BeginWaitCursorPlain();
    const bool ok = BaseUpdateDocument();
    UpdateAllItems();
    if (EmbedServerItem* item = GetEmbeddedItem()) item->NotifySaved();
    CGeoframeApp::App()->EndWaitCursorPlain();
    return ok;
}

int CGeoframeDoc::SetStatusText(const std::string&) {
    return 0;
}

// The view hears of a change only in state 4, while the document is marked in states 2 and 4. In
// the other states, or without a map, the call does nothing but answer 0.
int CGeoframeDoc::WindowContentsChanged(std::int32_t windowId) {
    if (!mapPresent) return 0;
    if (inPlaceState_ == 4 && View()) View()->OnMapContentsChanged(static_cast<std::uint32_t>(windowId));
    if (inPlaceState_ == 2 || inPlaceState_ == 4) {
        needsUpdate = true;
        if (!IsModified()) SetModifiedFlag(true);
    }
    return 0;
}

// Kind 1 asks for an item update later, kind 0 does so only when no map is present, and kind 2
// updates the items at once. These three set the modified flag; other values do nothing.
void CGeoframeDoc::MarkChanged(int kind) {
    switch (kind) {
        case 1:
            needsUpdate = true;
            break;
        case 0:
            if (!mapPresent) needsUpdate = true;
            break;
        case 2:
            if (!IsModified()) SetModifiedFlag(true);
            UpdateAllItems();
            return;
        default:
            return;
    }
    if (!IsModified()) SetModifiedFlag(true);
}

void CGeoframeDoc::Connect() {
    if (errorState_ != 0 || connected) return;
    CGeoframeApp* app = CGeoframeApp::App();
    app->BeginWaitCursorPlain();
    // Set before the host is called, so a nested Connect returns at the test above. Each failure
    // path has to clear it again.
    connected = true;
    if (!theHost.Connect()) {
        app->EndWaitCursorPlain();
        // The wait cursor ends before the box opens. errorState_ stays 0 here, so a later call may
        // try again; the failures below set it, which blocks further attempts and leaves the
        // message to ReportError.
        app->MessageBox(EmbedResText(theHost.NoAnswer() ? kStrGfNoAnswer : kStrGfNoMainProgram), kEmbedMbOk);
        connected = false;
        return;
    }
    // Starting the main program may have changed the cursor.
    app->DoWaitCursor(0);
    theHost.SetVisible(false);
    std::string version = theHost.GetVersion();
    std::size_t word = version.find("Version");
    // Drops the first 8 characters, which suits a text that begins with the word: "Version 780"
    // becomes "780" and is read as 780.0.
    if (word != std::string::npos) version = version.size() > 8 ? version.substr(8) : std::string();
    double number = 0;
    if (std::sscanf(version.c_str(), "%lf", &number) != 1 || number != 780.0) {
        app->EndWaitCursorPlain();
        errorState_ = 4;
        connected = false;
        return;
    }
    CGeoframeView* view = View();
    if (!view || !view->SetApplicationWindow()) {
        app->EndWaitCursorPlain();
        errorState_ = 7;
        connected = false;
        return;
    }
    // The main program learns the callback path only after its version and the application window
    // have been accepted.
    theHost.SetCallback(kGeoframeCallbackPath);
    view->InstallMenuAndDialogs();
    if (!app->HelpFile().empty()) {
        char text[1200];
        std::snprintf(text, sizeof text, "Set Window Help File \"%s\" Permanent", app->HelpFile().c_str());
        theHost.Do(text);
    }
    if (view) view->SetFocus();
    app->EndWaitCursorPlain();
}

// Does nothing in state 0. States without a case of their own, such as the 7 set by Connect, keep
// the application window message chosen first.
void CGeoframeDoc::ReportError() {
    if (errorState_ == 0) return;
    unsigned message = kStrGfNoApplicationWindow;
    switch (errorState_) {
        case 2:
            message = kStrGfNoApplication;
            break;
        case 3:
            message = kStrGfOleError;
            break;
        case 4:
            message = kStrGfWrongVersion;
            break;
        case 5:
            message = kStrGfStoredVersion;
            break;
        case 6:
            message = kStrGfNotAMap;
            break;
        default:
            break;
    }
    CGeoframeApp* app = CGeoframeApp::App();
    app->MessageBox(EmbedResText(message), kEmbedMbOk);
    theHost.ReleaseDispatch();
    mapPresent = false;
    // With this cleared, a Serialize reached while closing stores the text already held instead of
    // asking the host.
    connected = false;
    if (HasClientSite()) {
        DeactivateAndUndo();
        DiscardUndoState();
    }
    if (!gDocumentDestroyed) {
        OnCloseDocument();
        if (ExternalRelease()) app->PostQuit(0);
    }
    app->PostQuit(0);
}

void CGeoframeDoc::LoadTables() {
    const std::string count = theHost.Eval("numtables()");
    if (theHost.LastErrorCode() != 0) return;
    const long n = ReadWhole(count);
    char text[600];
    // The main program numbers its tables from 1. Each one is set read-only, but only those whose
    // attribute 5 answers true and whose path and alias are not empty enter the list.
    for (long i = 1; i <= n; ++i) {
        std::snprintf(text, sizeof text, "TableInfo(%ld,%d)", i, 19);
        const std::string path = theHost.Eval(text);
        std::snprintf(text, sizeof text, "TableInfo(%ld,%d)", i, 1);
        const std::string alias = theHost.Eval(text);
        std::snprintf(text, sizeof text, "Set Table %s Readonly", alias.c_str());
        theHost.Do(text);
        std::snprintf(text, sizeof text, "TableInfo(%ld,%d)", i, 5);
        if (BeginsTrue(theHost.Eval(text)) && !alias.empty() && !path.empty()) AddTable(path, alias);
    }
}

// Returns 1 when the table was added, and 0 when its path is already listed, without regard to
// case; the first alias then stays. The duplicate test must come before ClassifyTable, because
// that call raises the counts.
int CGeoframeDoc::AddTable(const std::string& path, const std::string& alias) {
    for (const auto& t : tables_)
        if (SameNoCase(t->path, path)) return 0;
    auto info = std::make_unique<COVTableInfo>();
    info->path = path;
    info->alias = alias;
    info->kindFlags = ClassifyTable(alias);
    tables_.push_back(std::move(info));
    return 1;
}

// Turns the main program's kind number into flag bits and also raises the two counts, so it must
// run once per table added. A kind of 2 gives 16; if one of its columns answers true, the flags
// become 16 + 4 = 20 and both counts grow by one.
std::int32_t CGeoframeDoc::ClassifyTable(const std::string& alias) {
    char text[600];
    std::snprintf(text, sizeof text, "TableInfo(%s,%d)", alias.c_str(), 3);
    const long k = ReadWhole(theHost.Eval(text));
    std::int32_t flags = 0;
    switch (k) {
        case 1:
            std::snprintf(text, sizeof text, "TableInfo(%s,%d)", alias.c_str(), 24);
            flags = BeginsTrue(theHost.Eval(text)) ? 2 : 1;
            break;
        case 2:
            flags = 16;
            break;
        case 3:
            flags = 32;
            break;
        case 4:
            flags = 8;
            break;
        case 5:
            flags = 1;
            break;
        default:
            break;
    }
    // Tables flagged 2 or 8 skip the column search and are not counted as mappable.
    if (flags & (1 | 16 | 32)) {
        std::snprintf(text, sizeof text, "NumCols(%s)", alias.c_str());
        const long m = ReadWhole(theHost.Eval(text));
        for (long c = 1; c <= m; ++c) {
            char column[32];
            std::snprintf(column, sizeof column, "COL%ld", c);
            std::snprintf(text, sizeof text, "ColumnInfo(%s,\"%s\",%d)", alias.c_str(), column, 6);
            if (BeginsTrue(theHost.Eval(text))) {
                flags += 4;
                // Stopping at the first match keeps the addition from being applied twice, which
                // would turn 4 into another bit.
                break;
            }
        }
    }
    if (flags & (1 | 16 | 32)) ++mappableCount_;
    if (flags & 4) ++columnFlagCount_;
    return flags;
}

// Lowers the counts from the stored flags, so the main program is not asked about the table again.
// Only the first entry with this alias goes, and the loop must stop there because erase
// invalidates the iterator.
void CGeoframeDoc::RemoveTable(const std::string& alias) {
    for (auto it = tables_.begin(); it != tables_.end(); ++it) {
        if (!SameNoCase((*it)->alias, alias)) continue;
        const std::int32_t flags = (*it)->kindFlags;
        if ((flags & (1 | 16 | 32)) && mappableCount_ > 0) --mappableCount_;
        if ((flags & 4) && columnFlagCount_ > 0) --columnFlagCount_;
        tables_.erase(it);
        break;
    }
    // The workspace text does not outlive the last table.
    if (tables_.empty()) ClearWorkspaceText();
}

void CGeoframeDoc::ClearTables() {
    tables_.clear();
    mappableCount_ = 0;
    columnFlagCount_ = 0;
    ClearWorkspaceText();
}

void CGeoframeDoc::ClearWorkspaceText() {
    workspaceText.clear();
    storedTextLength = 0;
    storedTextPresent = false;
}

// ---- stored form ----------------------------------------------------------------------------

void CGeoframeDoc::Serialize(EmbedArchive& ar) {
    if (ar.IsStoring()) {
        if (connected) {
            if (needsUpdate) UpdateAllItems();
            if (mapPresent) {
                // The stored text stays until the main program gives the new one.
                CGeoframeView* view = View();
                // An empty handle, from a missing view or a host without an answer, takes the
                // failure path below, which returns before anything is written to the archive.
                const std::string data = view ? theHost.GetDataObject(view->MapWindowId()) : std::string();
                std::string bytes;
                const char* format = "Orvane Window Workspace";
                if (data.empty() || !theHost.DataObjectQuery(data, format) ||
                    !theHost.DataObjectGet(data, format, &bytes)) {
                    theHost.DataObjectRelease(data);
                    // Nothing is stored; the document stays modified.
                    return;
                }
                theHost.DataObjectRelease(data);
                // A header of two bytes, then the text up to its zero byte.
                std::string text = bytes.size() > 2 ? bytes.substr(2) : std::string();
                std::size_t zero = text.find('\0');
                if (zero != std::string::npos) text.resize(zero);
                workspaceText = text;
            } else {
                workspaceText.clear();
            }
        }
        // Taken after the text was replaced, since the length and the presence mark written below
        // must match the string.
        const std::uint32_t length = static_cast<std::uint32_t>(workspaceText.size());
        ar.Write32(kStoredMagic);
        ar.Write16(kStoredVersion);
        ar.Write32(length);
        ar.WriteString(workspaceText);
        ar.Write16(length > 0 ? 1 : 0);
        ar.Write16(extentSet ? 1 : 0);
        ar.Write32(static_cast<std::uint32_t>(naturalExtent_.cx));
        ar.Write32(static_cast<std::uint32_t>(naturalExtent_.cy));
        ar.Write16(legendAvailable ? 1 : 0);
        storedTextLength = static_cast<std::int32_t>(length);
        storedTextPresent = length > 0;
    } else {
        try {
            // The two checks record an error without stopping the reading. If both fail, 5 stands,
            // because it is set last.
            if (ar.Read32() != kStoredMagic) errorState_ = 6;
            const std::uint16_t version = ar.Read16();
            if (version < 400 || version > 780) errorState_ = 5;
            storedTextLength = static_cast<std::int32_t>(ar.Read32());
            workspaceText = ar.ReadString();
            storedTextPresent = ar.Read16() != 0;
            extentSet = ar.Read16() != 0;
            naturalExtent_.cx = static_cast<std::int32_t>(ar.Read32());
            naturalExtent_.cy = static_cast<std::int32_t>(ar.Read32());
            legendAvailable = ar.Read16() != 0;
            // Forces GetZoom to work from the extent just read rather than from an earlier zoom.
            zoomValid = false;
            EmbedSize num, den;
            if (GetZoom(&num, &den)) {
                // The window extent is ten times the zoom denominator, so ten logical units span
                // one unzoomed pixel.
                windowExtent_ = EmbedSize{10 * den.cx, 10 * den.cy};
                viewportExtent_ = num;
                ComputeUnitsPerInch();
            }
            // The values above served only to set the extents; the first use after loading
            // computes the zoom for the state in force then.
            zoomValid = false;
        } catch (const EmbedArchiveEnd&) {
            // A stream that ends early keeps what was read before its end.
        }
    }
    if (SameAsLoad()) SetModifiedFlag(false);
}

// Divides the window extent by the natural size in inches and rounds: 3840 units over 10160
// himetric, or 4 inches, give 960 units per inch.
void CGeoframeDoc::ComputeUnitsPerInch() {
    const double w = naturalExtent_.cx * kInchesPerHimetric, h = naturalExtent_.cy * kInchesPerHimetric;
    // A zero extent leaves the units as they were (they only size placeholder fonts).
    if (w > 0) unitsPerInchX_ = static_cast<int>(windowExtent_.cx / w + 0.5);
    if (h > 0) unitsPerInchY_ = static_cast<int>(windowExtent_.cy / h + 0.5);
}

// Ignores empty, negative and unchanged sizes. When no zoom can be had, the natural extent is
// already replaced but the window and viewport extents keep their old values.
void CGeoframeDoc::SetExtent(EmbedSize size) {
    if (size.cx <= 0 || size.cy <= 0 || size == naturalExtent_) return;
    naturalExtent_ = size;
    zoomValid = false;
    EmbedSize num, den;
    if (!GetZoom(&num, &den)) return;
    windowExtent_ = EmbedSize{10 * den.cx, 10 * den.cy};
    viewportExtent_ = num;
    ComputeUnitsPerInch();
    // Only outside in-place work does a new extent mark the document and refresh the items.
    if (inPlaceState_ == 0) {
        if (!IsModified()) SetModifiedFlag(true);
        UpdateAllItems();
    }
    if (inPlaceState_ == 0 || inPlaceState_ == 1) zoomValid = false;
}

// Computes when the zoom is invalid or a new one was asked for. On false the outputs are left
// untouched, so callers must test the result.
bool CGeoframeDoc::GetZoom(EmbedSize* numerator, EmbedSize* denominator) {
    if (!zoomValid || zoomRecompute) ComputeZoom();
    if (zoomValid) {
        if (numerator) *numerator = zoomNumerator_;
        if (denominator) *denominator = zoomDenominator_;
    }
    return zoomValid;
}

bool CGeoframeDoc::ComputeZoom() {
    EmbedSize num, den;
    GetZoomFactor(&num, &den);
    // One nonzero side is enough on each, so a single side may still be zero; callers that divide
    // by a side check it themselves.
    zoomValid = (num.cx || num.cy) && (den.cx || den.cy);
    if (!zoomValid) return false;
    // Cleared only after a usable factor came back, so a failed attempt is repeated on the next
    // GetZoom.
    zoomRecompute = false;
    // A factor of 1/1 is taken as no in-place zoom. At 96 pixels per inch, 10160 by 7620 himetric
    // become 384 by 288 pixels; adding 1270 rounds to nearest.
    if (den == EmbedSize{1, 1}) {
        // Not in place: the natural extent in pixels, both ways.
        const EmbedSize px{static_cast<int>((static_cast<long long>(naturalExtent_.cx) * 96 + 1270) / 2540),
                           static_cast<int>((static_cast<long long>(naturalExtent_.cy) * 96 + 1270) / 2540)};
        num = px;
        den = px;
    }
    // Carries the previous ratio over to the new denominator: with 300/200 held and a new
    // denominator of 400, the numerator becomes 600.
    if (inPlaceState_ == 1 && zoomDenominator_.cx && zoomDenominator_.cy) {
        num.cx = MulDiv(den.cx, zoomNumerator_.cx, zoomDenominator_.cx);
        num.cy = MulDiv(den.cy, zoomNumerator_.cy, zoomDenominator_.cy);
    }
    // Posts to the view only on a real change, after the new values are stored.
    if (num != zoomNumerator_ || den != zoomDenominator_) {
        zoomNumerator_ = num;
        zoomDenominator_ = den;
        if (View() && connected && mapPresent) View()->PostMessage(CGeoframeApp::MapObjectInsertion(), 3, 0);
    }
    return true;
}

// Horizontal ratio only: 576 over 384 gives 1.5. It does not compute a zoom itself, so an invalid
// one outside state 0 yields 1.0.
double CGeoframeDoc::ZoomRatio() const {
    if ((zoomValid || inPlaceState_ == 0) && zoomDenominator_.cx)
        return static_cast<double>(zoomNumerator_.cx) / zoomDenominator_.cx;
    return 1.0;
}

// Works back from the zoomed view to the natural size. At a zoom of 576/384, a view 576 pixels
// wide is 384 unzoomed, and the window extent becomes 3840. Outside in-place work the size of the
// view says nothing about the object and is ignored.
void CGeoframeDoc::ViewSized(CGeoframeView* view, int width, int height) {
    if (!view || inPlaceState_ == 0 || !zoomValid || width <= 0 || height <= 0) return;
    viewportExtent_ = EmbedSize{width, height};
    EmbedSize num, den;
    if (!GetZoom(&num, &den) || !num.cx || !num.cy) return;
    const EmbedSize unzoomed{MulDiv(width, den.cx, num.cx), MulDiv(height, den.cy, num.cy)};
    // Also while the view draws the container's picture (a resize served meanwhile).
    std::unique_ptr<EmbedDC> own;
    // Without a drawing context the natural extent stays as it was, while the window extent still
    // follows the view.
    if (EmbedDC* dc = view->GetDrawingDC(&own)) naturalExtent_ = dc->DeviceToHimetric(unzoomed);
    view->ReleaseDrawingDC(&own);
    windowExtent_ = EmbedSize{10 * unzoomed.cx, 10 * unzoomed.cy};
    ComputeUnitsPerInch();
    if (!extentSet) extentSet = true;
}

// The output is filled in either case; false means that both sides are zero. The next two methods
// work alike.
bool CGeoframeDoc::GetWindowExtent(EmbedSize* out) const {
    *out = windowExtent_;
    return out->cx || out->cy;
}
bool CGeoframeDoc::GetViewportExtent(EmbedSize* out) const {
    *out = viewportExtent_;
    return out->cx || out->cy;
}
bool CGeoframeDoc::GetNaturalExtent(EmbedSize* out) const {
    *out = naturalExtent_;
    return out->cx || out->cy;
}

// There are 72 points to an inch, so at 960 units per inch 12 points give 160 units. The result is
// 0 until ComputeUnitsPerInch has seen a nonzero extent.
int CGeoframeDoc::PointsToUnits(int points) const {
    return MulDiv(points, unitsPerInchX_, 72);
}

void CGeoframeDoc::OnSetItemRects(const EmbedRect& position, const EmbedRect& clip) {
    CGeoframeApp* app = CGeoframeApp::App();
    app->BeginWaitCursorPlain();
    if (!zoomValid) ComputeZoom();
    // The zoom numerator is the size expected in the container. Another size means the container
    // changed the zoom, so the next GetZoom must compute again although zoomValid is still set.
    if ((position.Width() != zoomNumerator_.cx || position.Height() != zoomNumerator_.cy) &&
        !ownPositionRequest) {
        zoomRecompute = true;
        needsUpdate = true;
    }
    // The exemption covers one call only; the next differing rectangle counts as the container's
    // own change.
    ownPositionRequest = false;
    BaseSetItemRects(position, clip);
    app->EndWaitCursorPlain();
}

void CGeoframeDoc::OnShowDocument(bool show) {
    if (!show) {
        BaseShowDocument(false);
        return;
    }
    CGeoframeApp* app = CGeoframeApp::App();
    app->BeginWaitCursor();
    BaseShowDocument(true);
    inPlaceState_ = 2;
    // A document without a size gets 4 by 3 inches. State 2 is already set, so SetExtent neither
    // marks the document modified nor updates its items.
    if (naturalExtent_.cx == 0 && naturalExtent_.cy == 0) SetExtent(EmbedSize{10160, 7620});
    CGeoframeView* view = View();
    if (view && view->Frame()) {
        std::unique_ptr<EmbedDC> own;
        EmbedDC* dc = view->GetDrawingDC(&own);
        const EmbedSize device = dc ? dc->LogicalToDevice(windowExtent_) : EmbedSize{};
        view->ReleaseDrawingDC(&own);
        EmbedFrame* frame = MainFrame();
        if (frame && device.cx > 0 && device.cy > 0) {
            const EmbedSize outer = frame->OuterSize(), client = view->ClientSize();
            // The frame needs the map's size plus its own borders: for a map 384 wide, with an
            // outer width of 400 and a client width of 390, it becomes 394.
            frame->SetSizeKeepPosition(device.cx + outer.cx - client.cx, device.cy + outer.cy - client.cy);
            const EmbedSize now = view->ClientSize();
            // The client height is measured again because the frame's own parts may take a
            // different height at the new width. If 288 is wanted and 268 is left, the frame grows
            // by 20.
            if (now.cy < device.cy) {
                const EmbedSize o = frame->OuterSize();
                frame->SetSizeKeepPosition(o.cx, o.cy + device.cy - now.cy);
            }
        }
        if (!zoomValid) ComputeZoom();
        if (mapPresent) view->PostMessage(CGeoframeApp::MapObjectInsertion(), 2, 0);
        // Reached only with a framed view; otherwise the state stays 2 and content changes are not
        // passed to a view.
        inPlaceState_ = 4;
    }
    app->EndWaitCursor();
}
