/*
 * Answers the calls clients make on the application object and carries calls back to a client's
 * own object. A call enters through Invoke, which clears the raised mark, lets the base class
 * check and convert the arguments and run Member, and then turns errors taken over on the way into
 * an exception. AutoServerCreate has to succeed before a client can be given the object, and
 * gServer points to it until its destructor runs. Callbacks run the other way: status texts and
 * window ids are collected in gCallback, and AutomationFlushCallbacks hands them to the installed
 * sink. The state is plain globals without locks, so these functions belong on one thread.
 */
#include "interchange/automation.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <new>
#include <sstream>

#include "core/errors.h"
#include "core/messages.h"
#include "core/platform.h"
#include "core/strings.h"
#include "interchange/autoapps.h"
#include "interchange/autodataobj.h"
#include "interchange/automapgen.h"
#include "interchange/clipformats.h"
#include "interchange/dataobject.h"
#include "interchange/hooks.h"
#include "interchange/services.h"
#include "kestrel/expr.h"
#include "kestrel/runtext.h"
#include "kestrel/variables.h"
#include "res/msgids.h"
#include "values/value.h"

// The position of a row, not its id, is the number Member switches on, so a row put in the middle
// shifts the cases after it. Reading and writing a property are two rows with the same id: Visible
// is read by row 5 and written by row 6. The text gives one type letter per argument, the last
// letter the result's type.
const AutoMember kIOrvaneMembers[] = {
    {"Application", 0x60010000, kAutoGet, "", 'o'},
    {"Parent", 0x60010001, kAutoGet, "", 'o'},
    {"Name", 0, kAutoGet, "", 's'},
    {"FullName", 0x60010003, kAutoGet, "", 's'},
    {"Version", 0x60010004, kAutoGet, "", 's'},
    {"Visible", 0x60010005, kAutoGet, "", 'b'},
    {"Visible", 0x60010005, kAutoPut, "b", 0},
    {"LastErrorCode", 0x60010007, kAutoGet, "", 'i'},
    {"LastErrorCode", 0x60010007, kAutoPut, "i", 0},
    {"LastErrorMessage", 0x60010009, kAutoGet, "", 's'},
    {"KSApplications", 0x6001000a, kAutoGet, "", 'o'},
    {"Do", 0x6001000b, kAutoMethod, "s", 0},
    {"Eval", 0x6001000c, kAutoMethod, "s", 's'},
    {"RunCommand", 0x6001000d, kAutoMethod, "s", 0},
    {"RunMenuCommand", 0x6001000e, kAutoMethod, "n", 0},
    {"DataObject", 0x6001000f, kAutoMethod, "i", 'o'},
    {"SetCallback", 0x60010010, kAutoMethod, "p", 0},
    {"ProductLevel", 0x60010011, kAutoGet, "", 'i'},
    {"OVMapGen", 0x60010012, kAutoGet, "", 'o'},
    {"DoWindowText", 0x60010013, kAutoMethod, "s", 0},
};
// The count has to equal the number of rows: Invoke refuses positions from it upward and
// AutoFindMember stops there.
const AutoInterface kIOrvane = {"IOrvane", kIOrvaneMembers, 20};

namespace {

// A plain pointer that holds no reference; the destructor clears it, so it does not outlive the
// object.
AutoApplication* gServer = nullptr;
// Once raised it stays up until AutomationClearQuit, even if new objects are created meanwhile.
bool gQuit = false;
std::string gTypeLibrary;
std::string gCaller;

// ---- client callback state -----------------------------------------------------------
struct CallbackState {
    // An empty path means that callbacks are off; the bus name alone does not switch them on.
    std::string busName;
    std::string path;
    // Both stay false until the client's object has been looked up, and texts and window ids that
    // come before that are dropped.
    bool answersText = false;
    bool answersWindow = false;
    // The last text accepted, sent or still waiting; a new text is compared with it so that
    // repeats cost no call.
    char lastText[256] = {};
    bool textPending = false;
    std::int32_t windows[20] = {};
    int windowCount = 0;
    // Set while the sink is being called, so that changes caused by the delivery itself are not
    // queued again.
    bool delivering = false;
};
CallbackState gCallback;
// Starts with null functions, which is why each use tests its function first.
AutoCallbackSink gSink{};

constexpr std::size_t kNameMax = 255;
constexpr std::size_t kPathMax = 260;

// Gives an empty text when the link cannot be read. readlink writes no terminating zero, so the
// buffer has one byte more than it may fill, and n is the place for the zero.
std::string ModulePath() {
    char path[kPathMax + 1] = {};
    ssize_t n = readlink("/proc/self/exe", path, kPathMax);
    if (n <= 0) return std::string();
    path[n] = 0;
    return path;
}

}  // namespace

AutoApplication::AutoApplication() = default;

AutoApplication::~AutoApplication() {
    // The collection is part of the object; the map generator is counted, so
    // what still holds it (a client, a search result made from it) keeps it.
    delete applications;
    // Null when AutoServerCreate gave up halfway and deletes the object.
    if (mapGen) mapGen->Release();
    if (gServer == this) gServer = nullptr;
}

std::int32_t AutoApplication::Release() {
    return AutoObject::Release();
}

const AutoInterface& AutoApplication::Interface() const {
    return kIOrvane;
}

// The raised mark belongs to one call, so it is cleared before the base class runs the member;
// otherwise an error of an earlier call would make this one fail. A status other than kAutoOk
// means the member was refused, and goes back unchanged.
int AutoApplication::Invoke(int member, AutoArgs& args, AutoVariant* result, AutoException* exception) {
    AutoErrorFields* errors = AutoAppErrors();
    errors->raised = false;
    int status = AutoObject::Invoke(member, args, result, exception);
    if (status != kAutoOk) return status;
    if (errors->raised) {
        if (exception) {
            exception->code = errors->code;
            exception->text = AnsiToBstr(errors->message);
        }
        return kAutoException;
    }
    return kAutoOk;
}

void AutoApplication::Do(const std::string& command) {
    // The text is this call's own: a call that arrives while the statement
    // shows a dialog converts into the shared buffer, never into this copy.
    const char* converted = BstrToAnsi(command);
    if (converted) {
        std::string text = converted;
        ExecStatementText(text.c_str(), 0);
    }
    // Needed after success too: with no error waiting it sets the code and message back to none,
    // so LastErrorCode tells about this statement.
    AutoTakeOverErrors(AutoAppErrors());
}

void AutoApplication::DoWindowText(const std::string& text) {
    const char* converted = BstrToAnsi(text);
    if (converted) {
        std::string copy = converted;
        // The general message is reported only when the run failed without an error of its own, so
        // a more precise one stays the first.
        if (!ClipRunWorkspaceText(kClipWorkspaceNewest, copy) && ErrCount() == 0)
            ReportError(kSevError, kMsgStatementFailed);
    }
    AutoTakeOverErrors(AutoAppErrors());
}

// Gives the value in result, or 0 with result empty. Member ignores the return value, because the
// raised mark set by AutoTakeOverErrors already makes Invoke answer with an exception.
Flag16 AutoApplication::Eval(const std::string& expression, std::string* result) {
    result->clear();
    const char* converted = BstrToAnsi(expression);
    std::string text = converted ? converted : "";
    std::string value;
    bool haveText = converted && EvaluateTextQuietly(text.c_str(), &value);
    if (!haveText && ErrCount() == 0) ReportError(kSevError, kMsgStatementFailed);
    AutoErrorFields* errors = AutoAppErrors();
    // An error counts even when a value came back, so the value is then thrown away.
    if (ErrCount() > 0) {
        AutoTakeOverErrors(errors);
        return 0;
    }
    errors->code = 0;
    errors->message[0] = 0;
    *result = AnsiToBstr(value.c_str());
    return 1;
}

// Runs after AutoObject::Invoke has checked the count and types of the arguments, so args[0]
// exists wherever the table declares an argument. Called directly, it would have no such
// guarantee.
int AutoApplication::Member(int member, AutoArgs& args, AutoVariant* result) {
    const InterchangeHooks& hooks = InterchangeGetHooks();
    AutoErrorFields* errors = AutoAppErrors();
    switch (member) {
        case 0:
        case 1:
            // The variant only stores the pointer, so the reference the client will later release
            // has to be added here. The same holds for the collection and the map generator below.
            AddRef();
            *result = AutoVariant::Object(this);
            return kAutoOk;
        case 2: {
            char name[kNameMax + 1];
            StrCopyBounded(name, LoadResString(kStrFrameTitle), sizeof name);
            *result = AutoVariant::Text(AnsiToBstr(name));
            return kAutoOk;
        }
        case 3:
            *result = AutoVariant::Text(ModulePath());
            return kAutoOk;
        case 4:
            *result = AutoVariant::Text("780");
            return kAutoOk;
        case 5:
            *result = AutoVariant::Bool(hooks.frameVisible && hooks.frameVisible());
            return kAutoOk;
        case 6:
            if (hooks.frameShow) hooks.frameShow(args[0].n ? 1 : 0);
            return kAutoOk;
        case 7:
            *result = AutoVariant::Int32(errors->code);
            return kAutoOk;
        case 8:
            // Keeps the low 16 bits: 65541 is stored as 5 and -1 as 65535. The message stays as it
            // was.
            errors->code = static_cast<std::uint16_t>(args[0].n);
            return kAutoOk;
        case 9:
            *result = AutoVariant::Text(AnsiToBstr(errors->message));
            return kAutoOk;
        case 10:
            applications->AddRef();
            *result = AutoVariant::Object(applications);
            return kAutoOk;
        case 11:
        case 13:
            Do(args[0].text);
            return kAutoOk;
        case 12: {
            std::string text;
            Eval(args[0].text, &text);
            *result = AutoVariant::Text(text);
            return kAutoOk;
        }
        case 14:
            if (const InterchangeServices& services = InterchangeGetServices(); services.postMenuCommand)
                services.postMenuCommand(args[0].n);
            return kAutoOk;
        case 15:
            // A window that does not exist gives the null object.
            *result = AutoVariant::Object(AutoDataObjectOfWindow(args[0].n));
            return kAutoOk;
        case 16:
            // Callbacks go to the client whose call runs now; a client passes only the path of its
            // object, not a bus name.
            SetAutomationCallback(AutoCurrentCaller(), args[0].text.c_str());
            return kAutoOk;
        case 17:
            *result = AutoVariant::Int32(200);
            return kAutoOk;
        case 18:
            mapGen->AddRef();
            *result = AutoVariant::Object(mapGen);
            return kAutoOk;
        case 19:
            DoWindowText(args[0].text);
            return kAutoOk;
    }
    return kAutoMemberNotFound;
}

// ---- server object ------------------------------------------------------------------

Flag16 RegisterTypeLibrary() {
    // The description is read once. A failed or empty read leaves the text empty, so the next call
    // tries again.
    if (!gTypeLibrary.empty()) return 1;
    // Joined without a separator, so the folder has to end in one.
    std::string path = std::string(ProgramFolder()) + "org.orvane.Runtime.xml";
    std::ifstream in(path, std::ios::binary);
    if (!in) return 0;
    std::ostringstream text;
    text << in.rdbuf();
    gTypeLibrary = text.str();
    return gTypeLibrary.empty() ? 0 : 1;
}

const std::string& AutomationTypeLibrary() {
    return gTypeLibrary;
}

// Without the interface description no object is made. gServer is set last, so a half-built object
// is never visible to AutoServerObject.
AutoApplication* AutoServerCreate() {
    if (!RegisterTypeLibrary()) return nullptr;
    auto* app = new (std::nothrow) AutoApplication();
    if (!app) return nullptr;
    app->applications = new (std::nothrow) AutoKSApplications(app);
    app->mapGen = new (std::nothrow) AutoMapGen();
    // The application's own hold on the generator, let go in its destructor.
    if (app->mapGen) app->mapGen->AddRef();
    if (!app->applications || !app->mapGen) {
        // The destructor copes with either part being null, so one delete undoes whatever was
        // built.
        delete app;
        return nullptr;
    }
    // This is the creation reference, which the class factory later passes to the client without
    // adding another.
    app->AddRef();
    gServer = app;
    return app;
}

// Deletes at once, whatever the reference count says, so nothing may use the object afterwards.
void AutoServerDestroy(AutoApplication* object) {
    delete object;
}

AutoApplication* AutoServerObject() {
    return gServer;
}

AutoVariant AutoServerObjectValue() {
    if (gServer) gServer->AddRef();
    return AutoVariant::Object(gServer);
}

// Before the object is handed out only the creation reference exists; it is reported as 0 because
// no client holds it yet.
std::int32_t AutoServerRefCount() {
    return gServer && AutoServerHandedOut() ? gServer->RefCount() : 0;
}

void AutomationQuitIfIdle() {
    const InterchangeHooks& hooks = InterchangeGetHooks();
    // Both counts only grow, so equal counts mean that no counted object is alive: 5 created and 5
    // destroyed may end the program, 5 and 4 may not.
    if (AutoObjectsCreated() != AutoObjectsDestroyed()) return;
    if (hooks.frameVisible && hooks.frameVisible()) return;
    gQuit = true;
}

bool AutomationQuitRequested() {
    return gQuit;
}

void AutomationClearQuit() {
    gQuit = false;
}

// The pointer is good until the next AutoSetCurrentCaller; copy the text to keep it longer.
const char* AutoCurrentCaller() {
    return gCaller.c_str();
}

void AutoSetCurrentCaller(const char* name) {
    gCaller = name ? name : "";
}

// ---- client callbacks ------------------------------------------------------------------

void AutomationSetCallbackSink(const AutoCallbackSink* sink) {
    // The functions are copied, so the caller's struct need not stay; null takes the sink away.
    gSink = sink ? *sink : AutoCallbackSink{};
}

// Replaces the former client and drops what was waiting for it, so that nothing meant for one
// object reaches the next. The look-up comes last: an answer arriving during it sets the two flags
// after they were cleared here. A null path or "/" switches callbacks off.
void SetAutomationCallback(const char* busName, const char* path) {
    gCallback.busName = busName ? busName : "";
    gCallback.path = path && std::strcmp(path, "/") != 0 ? path : "";
    gCallback.answersText = false;
    gCallback.answersWindow = false;
    gCallback.textPending = false;
    gCallback.windowCount = 0;
    gCallback.lastText[0] = 0;
    // The answers are known once the client's object has described itself.
    if (!gCallback.path.empty() && gSink.lookUp)
        gSink.lookUp(gCallback.busName.c_str(), gCallback.path.c_str());
}

void AutomationCallbackAnswers(bool statusText, bool windowChanged) {
    // An answer that arrives after callbacks were switched off must not switch texts and windows
    // on again.
    if (gCallback.path.empty()) return;
    gCallback.answersText = statusText;
    gCallback.answersWindow = windowChanged;
}

void AutomationSetStatusText(const char* text) {
    if (!gCallback.answersText || gCallback.delivering) return;
    if (!text) text = "";
    char clipped[256];
    // Cut before the comparison, because lastText holds a cut text too; a long text compared whole
    // would look new each time.
    StrCopyBounded(clipped, text, sizeof clipped);
    if (std::strcmp(clipped, gCallback.lastText) == 0) return;
    std::memcpy(gCallback.lastText, clipped, sizeof clipped);
    // One text waits at a time: "A" followed by "B" before the next flush delivers only "B".
    gCallback.textPending = true;
}

// Queues each window once until the next flush, in the order of the first change: changes in 5, 7,
// 5 deliver 5 and 7.
void AutomationNotifyWindow(std::int32_t window) {
    if (!gCallback.answersWindow || gCallback.delivering) return;
    for (int i = 0; i < gCallback.windowCount; ++i)
        if (gCallback.windows[i] == window) return;
    // The list is full at 20 windows; further ones are dropped, not kept for later.
    if (gCallback.windowCount >= 20) return;
    gCallback.windows[gCallback.windowCount++] = window;
}

// A flush that starts while another is delivering returns at once, since a sink call may lead back
// here.
void AutomationFlushCallbacks() {
    if (gCallback.delivering) return;
    gCallback.delivering = true;
    const char* name = gCallback.busName.c_str();
    const char* path = gCallback.path.c_str();
    if (gCallback.textPending && gSink.callText)
        gSink.callText(name, path, "SetStatusText", AnsiToBstr(gCallback.lastText).c_str());
    // Cleared even when no sink took the text, so old texts do not pile up for a later sink.
    gCallback.textPending = false;
    for (int i = 0; i < gCallback.windowCount; ++i)
        if (gSink.callInt) gSink.callInt(name, path, "WindowContentsChanged", gCallback.windows[i]);
    gCallback.windowCount = 0;
    gCallback.delivering = false;
}

// Sends at once instead of waiting for the flush, and does not ask whether the client answers the
// method. The name is cut to fit its buffer, and a null text goes out as an empty one.
Flag16 AutomationCallText(const char* method, const char* text) {
    if (gCallback.path.empty() || !gSink.callText || !method) return 0;
    char name[80];
    StrCopyBounded(name, method, sizeof name);
    return gSink.callText(gCallback.busName.c_str(), gCallback.path.c_str(), name,
                          AnsiToBstr(text ? text : "").c_str());
}

#if ORV_TEST_HOOKS
void AutomationCallbacksReset() {
    gCallback = CallbackState{};
}
#endif
