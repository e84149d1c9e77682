// Initialisation, exit and shut-down of the application.
#include "frame/appinit.h"

#include <cstring>

#include "core/basics.h"
#include "core/boxes.h"
#include "core/errors.h"
#include "core/file.h"
#include "core/messages.h"
#include "core/path.h"
#include "core/platform.h"
#include "core/registry.h"
#include "core/strings.h"
#include "core/support.h"
#include "core/utils.h"
#include "dialogs/boxwin.h"
#include "dialogs/columndlg.h"
#include "dialogs/prefdlgs.h"
#include "dialogs/prefsfile.h"
#include "dialogs/progress_dialog.h"
#include "dialogs/scriptdlgwin.h"
#include "draw/draw.h"
#include "draw/drawbusy.h"
#include "draw/drawsurface.h"
#include "frame/appruntime.h"
#include "frame/chrome.h"
#include "frame/cmdfiles.h"
#include "frame/dispatch.h"
#include "frame/drawstart.h"
#include "frame/editctl.h"
#include "frame/exitprompt.h"
#include "frame/floatwin.h"
#include "frame/help.h"
#include "frame/hooks.h"
#include "frame/mail.h"
#include "frame/menus.h"
#include "frame/msgwin.h"
#include "frame/offscreen.h"
#include "frame/pads.h"
#include "frame/placement.h"
#include "frame/recent.h"
#include "frame/shellpolicy.h"
#include "frame/startupws.h"
#include "frame/statusbar.h"
#include "frame/stdpads.h"
#include "frame/stmtwin.h"
#include "frame/tablefacts.h"
#include "frame/tile.h"
#include "frame/timers.h"
#include "frame/winids.h"
#include "frame/winreg.h"
#include "frame/winstmts.h"
#include "geometry/mapobject.h"
#include "kestrel/dde.h"
#include "kestrel/filerun.h"
#include "kestrel/hooks.h"
#include "kestrel/runstate.h"
#include "kestrel/statements.h"
#include "kestrel/windows.h"
#include "ogc/gmlbind.h"
#include "pwlwin/src/pwl_menu.h"
#include "pwlwin/src/pwl_window.h"
#include "res/msgids.h"

namespace {

FrameModes gModes;
Flag16 gExitInProgress = 0;
Flag16 gShutdownDone = 0;
Flag16 gInitialised = 0;

PwlWindow* TaskWindow() {
    auto* t = reinterpret_cast<PwlWindow*>(pwl_attr_get(nullptr, kPwlAttrTaskWindow));
    return pwl_win_is_valid(t) ? t : nullptr;
}

void InstallKindHandlers() {
    MessageKindInstall(1);
}

// The initialisation shared by runs with and without windows.
Flag16 InitCommon() {
    LocForceNumericC();
    ReadStartupSettings();
    PrefsCreate();
    ApplyStartupPreferences();
    // The dashes and dots of patterned pens, from the program's pen pattern
    // file where the support folders hold one (solid pens without it).
    PenPatternsLoad();
    // A damaged preferences file is told of here, once, and charged to no file of the run.
    if (ErrCount()) ErrFlush(1);
    InstallKindHandlers();
    // The window statements and window clauses work with and without windows.
    WinStmtsInstall(1);
    FrameLanguageHooksInstall();
    return 1;
}

// The per-user set-up workspace "AddUser" of the program folder, after a
// start that set the user up; its errors are shown and the start goes on.
void PerUserWorkspaceRun() {
    if (!PerUserSetupDone()) return;
    std::string path = ProgramFolder();
    if (path.empty()) return;
    if (path.back() != '/') path += '/';
    path += "AddUser";
    path += FileKindExtension(3);  // the workspace kind
    char name[kPathSize];
    if (!PathFromOs(path.c_str(), name, sizeof name) || !PathFileExists(name, 0)) return;
    if (!RunFileByHeader(name, 0, nullptr, 0)) ErrFlush(1);
}

}  // namespace

namespace {
int ResNonNegative(int id) {
    if (!ResStringExists(static_cast<MessageId>(id))) return -1;
    const char* text = LoadResString(static_cast<MessageId>(id));
    std::int32_t value = 0;
    const char* end = StrToLongEx(text, &value, 0);
    return end && value >= 0 ? static_cast<int>(value) : -1;
}
}  // namespace

void ReadStartupSettings() {
    PwlWindow* frame = TaskWindow();
    if (frame) pwl_win_set_title(frame, LoadResString(kStrFrameTitle));
    // "MBRExtraPoints" and "ExcelRegisterOnTimestampChange" are read where
    // they are used, the first time; these two steer drawing from the start.
    PrepareRegistryRead(kRegRootLocalMachine, kRegCommonKey, nullptr, 1, "OffscreenBitmap", kRegReadNumber);
    OffscreenSetEnabled(ReadRegistryValue(nullptr, 0) != 0 ? 1 : 0);
    PrepareRegistryRead(kRegRootLocalMachine, kRegCommonKey, nullptr, 0, "ThinNodes", kRegReadNumber);
    DrawSetThinNodes(ReadRegistryValue(nullptr, 0) != 0 ? 1 : 0);
}

void ApplyStartupPreferences() {
    // The screen resolution of paper conversions, then the default styles.
    ScreenResolutionFromPrefs();
    CurrentStylesReset();
    PrefsApplyDefaultStyles();
}

FrameModes* FrameModesGet() {
    return &gModes;
}

void FrameModesReset() {
    gModes = FrameModes{};
}

Flag16 AppExitInProgress() {
    return gExitInProgress;
}

namespace {
struct ButtonText {
    MessageId id;
    const char* builtIn;
    char caption[41];
};
ButtonText gButtonTexts[] = {
    {kStrButtonOk, "OK", {}},
    {kStrButtonCancel, "Cancel", {}},
    {kStrButtonDelete, "Delete", {}},
    {kStrButtonIgnore, "Ignore", {}},
    {kStrButtonRespecify, "Respecify...", {}},
    {kStrButtonTopics, "Topics", {}},
    {kStrButtonPrevious, "Previous", {}},
    {kStrButtonDiscard, "Discard", {}},
    {kStrButtonContinue, "Continue", {}},
    {kStrButtonTerminate, "Terminate", {}},
    {kStrButtonReplace, "Replace", {}},
    {kStrButtonSave, "Save", {}},
    {kStrButtonHelp, "Help", {}},
    {kStrButtonRetry, "Retry", {}},
    {kStrButtonCreate, "Create...", {}},
    {kStrButtonStop, "Stop", {}},
};
}  // namespace

void ButtonTextsLoad() {
    // The library holds a caption only where it is translated: the others
    // are not asked for, so that their absence is no error.
    for (ButtonText& b : gButtonTexts) {
        const char* text = ResStringExists(b.id) ? LoadResString(b.id) : nullptr;
        StrCopyBounded(b.caption, text && *text ? text : b.builtIn, sizeof b.caption);
    }
}

const char* ButtonCaption(int stringId) {
    for (const ButtonText& b : gButtonTexts)
        if (b.id == stringId) return b.caption[0] ? b.caption : b.builtIn;
    return "";
}

void SpecialWindowsCreate() {
    // The message window opens with the frame; Print writes into it.
    PwlRect where{};
    if (TaskWindow()) {
        PwlRect client{};
        FrameGetClientArea(&client);
        int h = client.bottom - client.top, w = client.right - client.left;
        if (h > 200 && w > 300)
            where = PwlRect{static_cast<int16_t>(client.bottom - 150), static_cast<int16_t>(client.left + 10),
                            static_cast<int16_t>(client.bottom - 10),
                            static_cast<int16_t>(client.left + (w < 500 ? w - 10 : 490))};
    }
    if (CreateWindow1003(where.bottom ? &where : nullptr)) SetPrintOutput(MessageWinPrint);
    if (const FrameHooks* h = FrameGetHooks(); h && h->specialWindowsCreate) h->specialWindowsCreate();
}

Flag16 InitApplication() {
    if (gModes.windowless) {
        // Other programs reach this one through its DDE service from the start.
        if (!DdeServerStart(gModes.noExec)) return 0;
        if (!InitCommon()) return 0;
        // Statements name windows (map windows open headless too) through the registry.
        FrameLanguageHooksInstall();
        // Run Menu Command reaches the commands of the windows a run opens.
        KestrelHooks up = *KestrelGetHooks();
        up.postMenuCommand = FramePostMenuCommand;
        KestrelSetHooks(&up);
        FrameWiringCheck(0);
        return 1;
    }
    PwlWindow* frame = TaskWindow();
    // The DDE service first: without it the program does not start.
    if (!DdeServerStart(gModes.noExec)) {
        ErrFlush(1);
        return 0;
    }
    // The helper libraries XTLOADER, OVOPENH and TOOLREG, the system's common
    // controls, CTL3D and RICHED32 are Windows libraries: the window layer's
    // own controls take their place, so those steps have nothing to load.
    if (!HiddenOwnerCreate()) return 0;
    HeartbeatTimerStart();
    // Conversations are served between the windows' events.
    if (DdeServing()) DdeTimerStart();
    if (!InitCommon()) return 0;
    ButtonTextsLoad();
    // Dialogs are built in the dialog font, which also sets the dialog units.
    if (!FrameDrawingStart()) return 0;
    FrameSetHeadless(0);
    // Edit-control margins: strings 6611 and 6612 when they hold non-negative numbers.
    EditMarginsSet(ResNonNegative(6611), ResNonNegative(6612));
    // No splash window: the frame itself opens at once on Linux, and a splash
    // over it would only hide it for the moment of the start.
    // Errors and questions are shown in the frame's boxes from now on.
    FrameBoxesInstall(1);
    if (frame) {
        WindowRec own;
        own.window = frame;
        own.kind = kWinKindNone;
        own.closeBox = 1;
        WinRegister(&own);
    }
    // Long work shows the progress dialog from now on, and the busy state
    // disables the frame and reads Esc from the window side.
    ProgressDialogInstall();
    BusyServicesInstall(1);
    FrameWindowsStart();
    KestrelHooks up = *KestrelGetHooks();
    up.menuRefreshFront = FrameMenuRefreshFront;
    up.runScriptDialog = FrameRunScriptDialog;
    up.specialWindowRequest = WinIdSpecialRequest;
    KestrelSetHooks(&up);
    // Statements the menus run are echoed into the statement window.
    StatementWindowInstall(1);
    FrameProgramRunTimeInstall(1);
    // Closing tables and the session asks the frame's questions.
    ExitPromptsInstall(1);
    // Interactive imports show their columns to the user.
    ColumnListDialogInstall(1);
    // The language's End Program and Exit reach the frame's shut-down.
    SetAppExitHook([](int ask, int) { FrameAppExit(ask); });
    MenuInitDefinitions();
    RecentFilesLoad();
    RecentFilesMenuRefresh();
    MenuStatesInitial();
    FrameChromeStart();
    IsMailInstalled();
    PoliciesRead();
    // Help (FrameChromeStart) marks itself unavailable when its folder is
    // missing rather than stopping the start: the pages are optional here.
    ButtonPadsInit();
    ButtonPadsCreateStandard();
    ButtonPadsSaveDefinitions();
    // Shows the pads the preferences mark as shown and docks them (a run
    // without windows, as the server runs, never comes here).
    ButtonPadsRestoreLayout();
    // The frame was sized before the pads docked: the document area moves
    // below their rows.
    FrameChromeLayout();
    SpecialWindowsCreate();
    WinClearBeingCreated();
    MenuBarApply(1);
    if (frame) {
        // The frame opens as a program's first window does: in front, with the
        // keyboard (shown without activation the window manager leaves the
        // keyboard where it was until a click).
        PwlNativeDriver* d = pwl_native_driver();
        FramePlaceAsChosen();
        if (!gModes.server) {
            if (d->is_maximized(frame->native) || d->is_minimized(frame->native))
                pwl_win_show(frame, 1);
            else
                d->show_window(frame->native, PWLN_SW_SHOW);
        }
        pwl_win_enable(frame, 1);
    }
    FrameAcceptDrops();
    gInitialised = 1;
    FrameWiringCheck(1);
    PerUserWorkspaceRun();
    if (!OpenCommandLineFiles(gModes.words)) {
        FrameAppExit(0);
        return 1;
    }
    pwl_app_process_pending();
    ErrFlush(1);
    return 1;
}

void ShutdownApplication() {
    gExitInProgress = 1;
    SetAppExiting(1);
    if (gShutdownDone) return;
    gShutdownDone = 1;
    if (!gModes.server && !gModes.automation) RecentFilesSave();
    // The frame opens where it was left, the next time.
    if (!gModes.server && !gModes.automation && !gModes.windowless && gInitialised) FrameStorePlacement();
    HeartbeatTimerStop();
    int16_t keep = 0;
    PrefsGet(&keep, 1, 2, 2);
    if (keep) {
        int16_t flags = 0;
        PrefsGet(&flags, 0, 6, 2);
        flags = static_cast<int16_t>(flags | 1);
        PrefsSet(&flags, 0, 6, 2);
    }
    // Before the windows close: they are the session the next start opens.
    if (!gModes.server && !gModes.automation) StartupWorkspaceWrite();
    if (PrefsChanged()) PrefsSaveFile();
    // Each kind closes its windows its own way.
    WinCursor cursor;
    for (PwlWindow* w = NextDocumentWindow(1, &cursor); w; w = NextDocumentWindow(0, &cursor)) {
        if (w == FrameWindow()) continue;
        WinEnableCloseBox(w, 1);
        PwlEvent close{};
        close.kind = kPwlEvClose;
        DispatchWindowEvent(w, &close);
    }
    SessionCloseAll(0);
    // The clients of the GML library go after the tables that used them.
    GmlClientsRelease();
    FileCloseIdleAll();
    FrameStatementsClear();
    SetPrintOutput(nullptr);
    FrameLanguageHooksRemove();
    WinStmtsInstall(0);
    KestrelHooks up = *KestrelGetHooks();
    up.menuRefreshFront = nullptr;
    up.runScriptDialog = nullptr;
    up.specialWindowRequest = nullptr;
    KestrelSetHooks(&up);
    StatementWindowInstall(0);
    FrameProgramRunTimeInstall(0);
    BusyServicesInstall(0);
    FrameWindowsStop();
    ExitPromptsInstall(0);
    ColumnListDialogInstall(0);
    FrameDrawingStop();
    PenPatternsFree();
    FrameBoxesInstall(0);
    SetAppExitHook(nullptr);
    DdeTimerStop();
    DdeShutdown();
}

void FrameAppExit(int ask) {
    if (gExitInProgress) return;
    AppExitRun(ask);
}

void FrameShutdownAndClose() {
    if (gExitInProgress) return;
    ShutdownApplication();
    PwlWindow* frame = TaskWindow();
    FrameChromeStop();
    MessageWinDestroy();
    HiddenOwnerForget();
    ButtonPadsFree();
    MailUnload();
    WinRegistryReset();
    MenuRecordsFree();
    if (frame) pwl_win_destroy(frame);
}

void FrameCloseAfterFailedStart(PwlWindow* frame) {
    ShutdownApplication();
    WinRegistryReset();
    if (pwl_win_is_valid(frame)) pwl_win_destroy(frame);
}

void FrameOwnCommand(PwlWindow* window, int32_t command) {
    if (command == kCmdFileExit) {
        FrameAppExit(1);
    } else if (command == kCmdStatusBar) {
        StatusBarShow(!StatusBarIsShown());
    } else if (command == kCmdMessageWindow) {
        // Closing only hid it: it comes back with its text.
        if (PwlWindow* messages = MessageWindow()) {
            SpecialWindowRequest(kWinKindMessage, messages, 1);
            pwl_win_set_front(messages);
        }
    } else if (command == kCmdHelpContents) {
        HelpContents(1);
    } else if (command == kCmdHelpContext) {
        HelpModeSet(!HelpModeGet());
    } else if (command >= kCmdRecentFirst && command <= kCmdRecentLast) {
        RecentFileOpen(command);
    } else if (command >= kCmdWindowFirst && command < kCmdWindowFirst + 9) {
        WindowListCommand(command - kCmdWindowFirst);
    }
    (void)window;
}

int FrameRunWithoutWindows(const std::vector<std::string>& files) {
    gModes.windowless = 1;
    if (!InitApplication()) {
        ErrFlush(1);
        ShutdownApplication();
        return 1;
    }
    std::vector<char*> paths;
    for (const std::string& f : files) paths.push_back(const_cast<char*>(f.c_str()));
    PerUserWorkspaceRun();
    // The last session first, so that the files named run in it.
    const bool sessionFailed = !gModes.server && !gModes.automation && !StartupWorkspaceOpen();
    int status = RunCommandLineFiles(static_cast<int>(paths.size()), paths.data());
    if (sessionFailed) status = 1;
    if (!gModes.server && !gModes.automation && !RunStartupProgram()) status = 1;
    // A server stays while the programs it runs stay, answering their conversations.
    if (gModes.server) DdeServeWhileProgramsRun();
    ShutdownApplication();
    return status;
}

namespace {
bool gServingWithWindows = false;
}  // namespace

int FrameRunServing(int (*serve)()) {
    if (gModes.automationWindows) {
        // The frame's start made the windows (hidden, as a server's frame is).
        gServingWithWindows = true;
        int status = serve ? serve() : 1;
        gServingWithWindows = false;
        return status;
    }
    gModes.windowless = 1;
    if (!InitApplication()) {
        ErrFlush(1);
        ShutdownApplication();
        return 1;
    }
    int status = serve ? serve() : 1;
    ShutdownApplication();
    return status;
}

Flag16 FrameServesWithWindows() {
    return gServingWithWindows ? 1 : 0;
}

void FrameServeWithWindows(Flag16 (*step)(), int waitMs) {
    try {
        while (TaskWindow() && pwl_app_pump(0, 0, nullptr)) {
            if (!step || !step()) return;
            pwl_app_wait_input(waitMs);
        }
    } catch (const PwlUnwind&) {
        // The frame was closed: the service ends with it.
    }
}

Flag16 FrameIsShown() {
    // A run without windows may still draw through the layer (a map made
    // into a picture): it has no frame to show.
    if (gModes.windowless) return 0;
    PwlWindow* frame = TaskWindow();
    return frame && frame->native && pwl_native_driver()->is_visible(frame->native) ? 1 : 0;
}

void FrameShowWithFloats(int show) {
    if (!gModes.windowless && TaskWindow()) FloatWinsHideAll(show ? 1 : 0);
}

void FrameTestReset() {
    gExitInProgress = 0;
    gShutdownDone = 0;
    gInitialised = 0;
    SetAppExiting(0);
}
