// The embedded map server: started by a container as "geoframe -Embedding",
// one process per embedded map; started otherwise it writes its registration
// and ends.
#include "geoframe/geoframe.h"

#include <strings.h>
#include <sys/utsname.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include "geoframe/geoframedoc.h"
#include "geoframe/geoframeview.h"
#include "geoframe/gfresids.h"
#include "geoframe/hostauto.h"
#include "platform/embed/embedreg.h"

namespace {

// Points at the application object on main's stack, set just before Run and back to null after it.
// Nothing may delete it, and App() gives null outside the run.
CGeoframeApp* gApp = nullptr;
// Zero until InitInstance registers the message. The document posts this number to its view, so it
// has to be in place before a document exists.
unsigned gMapObjectInsertion = 0;
// Counts the BeginModal calls still waiting for their EndModal. A box opened from inside a dialog
// takes it to 2, and the window owner is dropped when it is back at 0.
int gModalNesting = 0;
EmbedFrame* gModalFocus = nullptr;
// The tool bar's buttons: 0 stands for a separator.
const std::vector<unsigned> kToolButtons = {32779, 32777, 32778, 32780, 0, 32773, 32781, 0, 32797};

// Counting starts at 1 to pass over the program name. One leading dash or slash is cut and case is
// ignored, so "-embedding" and "/Embedding" both match, while "--Embedding" and a lone "-" do not.
bool HasSwitch(const std::vector<std::string>& args, const char* name) {
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a.size() > 1 && (a[0] == '-' || a[0] == '/') && strcasecmp(a.c_str() + 1, name) == 0) return true;
    }
    return false;
}

void Tell(const std::string& text) {
    std::fprintf(stderr, "geoframe: %s\n", text.c_str());
}

// The template string's fields: window title, document name, new-file name,
// filter, extension, ProgID, full type name.
std::string TemplateField(int index) {
    // Each pass cuts one line off the front: for "a\nb\nc", index 1 leaves "b\nc" and gives "b".
    // Too few lines give an empty string, which WriteRegistration takes as the sign to use its
    // built-in names.
    std::string text = EmbedResText(kStrGfTemplate);
    for (int i = 0; i < index; ++i) {
        std::size_t nl = text.find('\n');
        if (nl == std::string::npos) return std::string();
        text = text.substr(nl + 1);
    }
    return text.substr(0, text.find('\n'));
}

// A path without the pair of double quotes around it.
std::string Unquoted(const std::string& s) {
    // The last quote has to be the final character, so a text that is quoted at the start alone,
    // or is a single quote, comes back unchanged.
    if (s.size() >= 2 && s.front() == '"' && s.rfind('"') == s.size() - 1) return s.substr(1, s.size() - 2);
    return s;
}

}  // namespace

CGeoframeApp* CGeoframeApp::App() {
    return gApp;
}

unsigned CGeoframeApp::MapObjectInsertion() {
    return gMapObjectInsertion;
}

// Works in three steps: the class is registered with quoted paths, the paths are read back and
// stored without quotes, then the verbs get their texts from the resources. A failed registration
// ends it at once, while a failure in a later step shows a message and makes the result false.
bool CGeoframeApp::WriteRegistration() {
    const std::string progId = TemplateField(5).empty() ? "Orvane.Map" : TemplateField(5);
    const std::string fullType = TemplateField(6).empty() ? "Orvane Map" : TemplateField(6);
    const std::string shortType = TemplateField(1);
    const std::string path = ProgramPath();
    const std::string clsid = std::string("CLSID\\") + kGeoframeClassId;
    const std::map<std::string, std::string> ifMissing = {
        {progId + "\\Insertable", ""},      {progId + "\\protocol\\StdFileEditing\\verb\\0", "&Edit"},
        {clsid + "\\Verb\\0", "&Edit,0,2"}, {clsid + "\\Verb\\1", "&Open,0,2"},
        {clsid + "\\Insertable", ""},       {clsid + "\\InprocHandler", "ole2.dll"},
    };
    const std::map<std::string, std::string> always = {
        {progId, fullType},
        {progId + "\\CLSID", kGeoframeClassId},
        {progId + "\\protocol\\StdFileEditing\\server", "\"" + path + "\""},
        {clsid, fullType},
        {clsid + "\\ProgID", progId},
        {clsid + "\\InprocHandler32", "ole32.dll"},
        {clsid + "\\LocalServer32", "\"" + path + "\""},
        {clsid + "\\AuxUserType\\2", shortType},
        {clsid + "\\AuxUserType\\3", AppName()},
        {clsid + "\\DefaultIcon", "\"" + path + "\",0"},
        {clsid + "\\MiscStatus", "1"},
        {clsid + "\\LocalServer", "\"" + path + "\""},
    };
    std::string why;
    if (!EmbedRegisterClass(progId, fullType, path + " -Embedding", kGeoframeBusName, always, ifMissing,
                            &why)) {
        Tell(why);
        return false;
    }
    // The paths as they stand on this system (no quotes), in place of the
    // short forms of another's.
    bool shortOk = true;
    {
        EmbedClassEntry e;
        EmbedFindClass(progId, &e);
        const std::string icon = e.Key(clsid + "\\DefaultIcon");
        // The icon entry has its index after the closing quote, as in "/opt/map",0, so it is split
        // at the comma before the quotes come off and joined again as /opt/map,0. Unquoted would
        // leave the whole entry as it is, because it does not end in a quote.
        const std::size_t comma = icon.find(',');
        // The chain stops at the first key that fails, and the keys after it keep their quoted
        // form.
        shortOk = EmbedSetClassKey(progId, clsid + "\\DefaultIcon",
                                   Unquoted(icon.substr(0, comma)) +
                                       (comma == std::string::npos ? "" : icon.substr(comma)),
                                   &why) &&
                  EmbedSetClassKey(progId, clsid + "\\LocalServer", Unquoted(e.Key(clsid + "\\LocalServer")),
                                   &why) &&
                  EmbedSetClassKey(progId, progId + "\\protocol\\StdFileEditing\\server",
                                   Unquoted(e.Key(progId + "\\protocol\\StdFileEditing\\server")), &why);
    }
    if (!shortOk) MessageBox("Unable to convert to short paths! OLE Registry may be corrupt!", kEmbedMbOk);
    std::string edit, open;
    bool verbsOk = true;
    // Without a resource string the English verb given at registration stays, and that is no
    // failure.
    if (EmbedResString(kStrGfVerbEdit, &edit)) {
        // The edit verb stands in two places, with the flags in the class key and without them in
        // the older protocol key. "Edit" gives "&Edit,0,2" and "&Edit".
        verbsOk = EmbedSetClassKey(progId, clsid + "\\Verb\\0", "&" + edit + ",0,2", &why) &&
                  EmbedSetClassKey(progId, progId + "\\protocol\\StdFileEditing\\verb\\0", "&" + edit, &why);
    }
    if (verbsOk && EmbedResString(kStrGfVerbOpen, &open))
        verbsOk = EmbedSetClassKey(progId, clsid + "\\Verb\\1", "&" + open + ",0,2", &why);
    if (!verbsOk)
        MessageBox("Unable to localize edit/open mode verbs! OLE Registry may be corrupt!", kEmbedMbOk);
    return shortOk && verbsOk;
}

// True means that the server goes on to run. False covers the failures and also the plain start,
// which has finished its work once the registration is written. The resource library comes first
// because the name, the version and later texts are read from it.
bool CGeoframeApp::InitInstance() {
    if (!EmbedResLoad("libGFRES780.so")) {
        BaseMessageBox("Couldn't find the Orvane Map resource library!", kEmbedMbIconInformation);
        return false;
    }
    std::string name;
    if (EmbedResString(kStrGfAppName, &name)) SetAppName(name);
    // A missing or non-numeric version text reads as 0 and so is refused like a wrong number.
    if (std::atoi(EmbedResText(kStrGfLibraryVersion).c_str()) != 780) {
        char text[128];
        std::snprintf(text, sizeof text,
                      "Incorrect Orvane Map resource library!\nRequires library version %d.", 780);
        MessageBox(text, kEmbedMbIconInformation);
        return false;
    }
    settingsKey_ = EmbedResText(kStrGfSettingsKey);
    // The template holds functions that make the document, view and frames, so none of these
    // objects is created here.
    AddTemplate(Template{[]() { return static_cast<EmbedServerDoc*>(new CGeoframeDoc); },
                         []() { return static_cast<EmbedView*>(new CGeoframeView); },
                         []() { return static_cast<EmbedFrame*>(new CMainFrame); },
                         []() { return static_cast<EmbedFrame*>(new CInPlaceFrame); }, 128, 5, 4});
    ConnectTemplate(kGeoframeClassId, kGeoframeBusName, true);
    gMapObjectInsertion = EmbedRegisterMessage("MAP_OBJECT_INSERTION");
    if (!gMapObjectInsertion) {
        MessageBox("InitInstance:RegisterWindowMessage failed!", kEmbedMbOk);
        return false;
    }
    utsname system{};
    if (uname(&system) != 0) {
        MessageBox("InitInstance:Unable to get OS Version information!", kEmbedMbOk);
        return false;
    }
    // Either switch marks a start by a container. The server registers itself as running in this
    // case alone; any other start falls through to WriteRegistration.
    if (HasSwitch(Args(), "Embedding") || HasSwitch(Args(), "Automation")) {
        std::string why;
        if (!RegisterAll(&why)) {
            Tell(why);
            MessageBox(EmbedResText(kStrGfOleFailed), kEmbedMbOk);
            return false;
        }
        return true;
    }
    WriteRegistration();
    return false;
}

// Lets go of the main program before freeing the resource library. The exit status is 0 however
// the run went.
int CGeoframeApp::ExitInstance() {
    theHost.ReleaseDispatch();
    EmbedResFree();
    return 0;
}

// Puts the modal bracket around the base box, so that commands are disabled and the window has the
// right owner while the box is open.
int CGeoframeApp::DoMessageBox(const std::string& text, unsigned type) {
    EmbedFrame* focus = BeginModal();
    const int r = BaseMessageBox(text, type);
    EndModal(focus);
    return r;
}

// Counts up to 250 just return true. Past that, an error state left by the document is reported
// from here, outside the call that ran into the error, such as Connect or the reading of a stored
// map.
bool CGeoframeApp::OnIdle(long count) {
    if (count <= 250) return true;
    CGeoframeDoc* doc = CGeoframeDoc::Active();
    if (doc && doc->ErrorState() != 0) doc->ReportError();
    return false;
}

void CGeoframeApp::BeginWaitCursor() {
    DoWaitCursor(1);
}

void CGeoframeApp::EndWaitCursor() {
    DoWaitCursor(-1);
}

// The flag is cleared before the cursor step, so DoWaitCursor leaves the mouse alone.
void CGeoframeApp::BeginWaitCursorPlain() {
    captureAllowed_ = false;
    DoWaitCursor(1);
}

// The flag comes back after the step. Set earlier, it would let DoWaitCursor release a capture
// that this wait had not taken.
void CGeoframeApp::EndWaitCursorPlain() {
    DoWaitCursor(-1);
    captureAllowed_ = true;
}

// Takes 1 to begin, -1 to end and 0 to apply the present state again, as Connect does after
// starting the main program.
void CGeoframeApp::DoWaitCursor(int step) {
    BaseDoWaitCursor(step);
    CGeoframeDoc* doc = CGeoframeDoc::Active();
    EmbedView* view = doc ? doc->GetFirstView() : nullptr;
    // A running wait counts as modal, which disables the commands in OnUpdateAppCommand until the
    // count is back at zero.
    if (WaitCount() > 0) {
        modal_ = true;
        if (captureAllowed_ && view) view->CaptureMouse(true);
    } else {
        modal_ = false;
        if (captureAllowed_ && view && view->HasCapture()) view->CaptureMouse(false);
    }
    // This holds when the outermost wait begins and also when a nested one ends and the count goes
    // from 2 to 1.
    if (WaitCount() == 1) RunIdleOnce();
}

// The returned main window has to be handed to the matching EndModal.
EmbedFrame* CGeoframeApp::BeginModal() {
    modal_ = true;
    CGeoframeDoc* doc = CGeoframeDoc::Active();
    if (doc && doc->InPlaceFrame() && doc->InPlaceFrame()->ToolBarFloatsVisible())
        doc->InPlaceFrame()->EnableFloatingToolBar(false);
    EmbedFrame* focus = MainWindow();
    if (gModalNesting++ == 0) gModalFocus = focus;
    // The in-place frame is preferred as owner, then the container's window, so that a box belongs
    // to the window the user is working in. With neither, the owner stays as it was.
    if (doc) {
        if (doc->InPlaceFrame())
            SetMainWindowOwner(doc->InPlaceFrame()->WindowId());
        else if (doc->ContainerFrameWindow())
            SetMainWindowOwner(doc->ContainerFrameWindow());
    }
    RunIdleOnce();
    return focus;
}

// Undoes BeginModal. The frame passed in serves as a yes or no: when it is not null, the
// document's first view gets the focus, not that frame.
void CGeoframeApp::EndModal(EmbedFrame* focus) {
    modal_ = false;
    CGeoframeDoc* doc = CGeoframeDoc::Active();
    if (doc && doc->InPlaceFrame()) doc->InPlaceFrame()->EnableFloatingToolBar(true);
    // The test keeps an unmatched call from taking the count below zero.
    if (gModalNesting > 0) --gModalNesting;
    if (doc && gModalNesting == 0) SetMainWindowOwner(0);
    if (focus && doc && doc->GetFirstView()) doc->GetFirstView()->SetFocus();
    RunIdleOnce();
}

void CGeoframeApp::ShowHelp(long topic) {
    (void)topic;
    // No help file comes with the server; the main program's help serves.
    if (!helpFile_.empty()) theHost.Do("Set Window Help Contents");
}

// True tells the caller that the command was handled here; any other number is left to it.
bool CGeoframeApp::OnAppCommand(unsigned id) {
    switch (id) {
        case 57664:
            theHost.RunMenuCommand(1205);
            return true;
        case 32797:
        case 32782:
        case 57670:
            ShowHelp(0);
            return true;
        default:
            return false;
    }
}

// The first command needs a document and no modal state, while the help commands work without a
// document.
bool CGeoframeApp::OnUpdateAppCommand(EmbedCmdUI* ui) {
    switch (ui->id) {
        case 57664:
            ui->Enable(ActiveDocument() && !modal_);
            return true;
        case 32797:
        case 32782:
            ui->Enable(!modal_);
            return true;
        default:
            return false;
    }
}

// A result of -1 reports that the frame could not be set up; the status bar is not tried when the
// tool bar fails.
int CMainFrame::OnCreate() {
    std::string strip;
    EmbedResData(2, 128, &strip);
    if (!CreateToolBar(strip, kToolButtons, EmbedResText(kStrGfToolBarTitle))) return -1;
    if (!CreateStatusBar()) return -1;
    return 0;
}

int CInPlaceFrame::OnCreate() {
    return 0;
}

// The in-place tool bar is built here and not in OnCreate, and the two window numbers passed in
// are not used.
bool CInPlaceFrame::OnCreateControlBars(std::uint32_t, std::uint32_t) {
    std::string strip;
    EmbedResData(2, 4, &strip);
    return CreateToolBar(strip, kToolButtons, EmbedResText(kStrGfToolBarTitle));
}

// The mark is set before the request goes out, since OnSetItemRects may be called in answer. It
// then knows that the new size is the server's own and does not take it for a new zoom.
void CInPlaceFrame::OnRequestPositionChange(const EmbedRect& rect) {
    if (CGeoframeDoc* doc = CGeoframeDoc::Active()) doc->ownPositionRequest = true;
    RequestPositionChange(rect);
}

// The pointer is set before Run because the start-up code and the documents reach the application
// through App().
int main(int argc, char** argv) {
    CGeoframeApp app;
    gApp = &app;
    const int status = app.Run(argc, argv);
    gApp = nullptr;
    return status;
}
