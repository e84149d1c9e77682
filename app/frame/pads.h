#pragma once
// Button pads: named sets of buttons that float in a small window of their own
// or sit docked in the toolbar bar. Each button carries a menu command; the
// menu-state cache keeps button states in step with the menu items. This file
// owns the pad and button records, the registry of pads, the statement
// operations and the states by command; padwin.cpp lays the pads out, handles
// their windows and docking, and saves their layout.
#include <cstdint>
#include <string>
#include <vector>

#include "core/types.h"
#include "pwlwin/src/pwl.h"

struct AppRec;
struct PwlWindow;
struct PwlEvent;
struct PadSettings;
struct ButtonDef;

enum : std::int16_t { kPadButtonToggle = 2, kPadButtonTool = 4, kPadButtonSeparator = 8 };

// Drawing states of a button.
enum : int {
    kBtnDrawNormal = 2,
    kBtnDrawPressed = 3,
    kBtnDrawDisabled = 4,
    kBtnDrawChecked = 11,
    kBtnDrawDisabledChecked = 13
};

constexpr int kPadLimit = 96;
// The height of a floating pad's small caption.
constexpr int kPadSmallCaption = 16;
constexpr int kPadCustomCommand = 32000;
constexpr std::int16_t kButtonIdAlone = static_cast<std::int16_t>(0x8000);

struct ButtonRec {
    std::int16_t command = 0;
    std::int32_t icon = 0;
    std::int16_t id = 0;
    std::int16_t kind = 1;
    PwlRect rect{};  // before layout: right holds the cell width
    std::int16_t enabled = 1;
    std::int16_t checked = 0;
    char help[128] = {};
    AppRec* owner = nullptr;
    std::int16_t tool = -1;
    std::int32_t toolWord = 0;
    std::int32_t cursor = 0;
    std::int32_t cursorData = 0;
    std::int16_t drawMode = 0;
    std::int16_t toolExtra = 0;
    std::int32_t handlerFlag = 0;
};

struct ButtonPadRec {
    std::int16_t floatShown = 0;  // the floating window's shown flag (every floating record starts so)
    char name[128] = {};
    std::vector<ButtonRec> buttons;
    std::int16_t padId = 0;
    std::int16_t width = 2;  // in buttons, of the floating layout
    PwlRect floatRect{};
    PwlRect dockRect{};
    AppRec* owner = nullptr;
    std::int16_t defShown = 0;
    PwlWindow* docked = nullptr;
    PwlWindow* floating = nullptr;
    std::int16_t fixed = 0;
    std::int16_t shown = 0;
    std::int16_t dockRow = -1, dockCol = -1;
};

// What a definition gives a new pad.
struct PadDefinition {
    std::int16_t shown = 1;
    std::int16_t fixed = 0;
    std::int16_t top = -1, left = -1;  // pixels; -1 a default place
    std::int16_t width = 2;
    std::vector<ButtonRec> buttons;
    std::int16_t dockRow = -1, dockCol = -1;
    AppRec* owner = nullptr;
};

struct PadMetrics {
    int cellW, cellH, sepW, sepH, marginH, marginV;
};
const PadMetrics& PadMetricsGet();
// Large (1) or small buttons.
void PadMetricsChoose(int large);

// The frame window the pads live in (the registered frame, else the layer's task window).
PwlWindow* PadHostWindow();

struct ButtonImageSet;
// The button pictures: loaded at start in the size and colour mode of the
// preferences, made again after either changes.
const ButtonImageSet* ButtonPadImages();
void ButtonPadImagesLoad();
void ButtonPadImagesRebuild();

// ---- Registry and life ----
void ButtonPadsInit();
// Registers the table of the button pads and toolbars (0 takes it back).
void ButtonPadKindInstall(int on);
void ButtonPadsFree();
int ButtonPadCount();
int ButtonPadNewId();
// Every pad, in creation order.
int ButtonPadListCount();
ButtonPadRec* ButtonPadListAt(int index);
// The pad's current window: the docked one when fixed, else the floating one.
PwlWindow* ButtonPadCurrentWindow(const ButtonPadRec* pad);
PwlWindow* ButtonPadFindByName(const char* name);
PwlWindow* ButtonPadFindById(int id);
ButtonPadRec* ButtonPadRecord(const char* name, int id);
ButtonPadRec* ButtonPadOfWindow(PwlWindow* window);
PwlWindow* ButtonPadCreateFromDef(const char* name, int id, const PadDefinition* def);
Flag16 ButtonPadRemove(const char* name, int id);
Flag16 ButtonPadDestroy(const char* name, int id);
Flag16 ButtonPadLoadDefinition(const char* name, int id);
Flag16 ButtonPadsRestoreAll();
void ButtonPadsSaveDefinitions();
// Until the definitions are kept or the layout restored, new pads start hidden.
void ButtonPadsSetStartupMode(int on);
Flag16 ButtonPadsStartupMode();

// ---- Statement operations ----
Flag16 ButtonPadInfoGet(const char* name, int id, ButtonPadRec** record, const char* newTitle);
Flag16 ButtonPadSetTitle(const char* name, int id, const char* title);
Flag16 ButtonPadShow(const char* name, int id, int show);
Flag16 ButtonPadDock(const char* name, int id, int fixed);
// position: top-left in pixels (first word -1 keeps); dock: row, column (-1 keeps).
Flag16 ButtonPadAlterPosition(const char* name, int id, int width, const std::int16_t* position,
                              const std::int32_t* dockPosition);
Flag16 ButtonPadAlter(const char* name, int id, const ButtonRec* button);
Flag16 ButtonPadRemoveButtons(const char* name, int id, int value, int byId);
void ButtonPadsRemoveApp(AppRec* app);
std::int32_t ButtonPadLoadIcons(const char* file, int resourceId);
// The Alter ButtonPad changes, in their order.
Flag16 ButtonPadApplySettings(const char* name, int id, PadSettings* settings);
// Create ButtonPad: builds a pad from the settings (taking its buttons); name or id (-1).
Flag16 ButtonPadCreateFromSettings(const char* name, int id, PadSettings* settings);
// The pad's standard layout again; null name and id 0: every pad.
Flag16 ButtonPadLoadDefault(const char* name, int id);
// Alter Button: the buttons by command or by ID: what 1 check, 2 uncheck, 3 enable, 4 disable.
Flag16 ButtonsAlterState(int key, int byId, int what);
ButtonRec ButtonFromDef(const ButtonDef& def);

// ---- States by command ----
void ButtonPadsUpdateCommand(int slot, int command, int enabled);
void ButtonPadsRefreshCommand(int command, int enabled);
void ButtonPadsSetChecked(int command, int checked);
void ButtonPadsSetCheckedById(int id, int checked);
void ButtonPadsSetPressed(int tool, int checked);
void ButtonPadsRefreshCustom(int value);
void ButtonPadsFreeze(int freeze);
Flag16 ButtonPadsFrozen();
Flag16 ButtonFindByCommand(int tool, ButtonPadRec** pad, int* index);
void ButtonCurrentSet(int tool);
void ButtonCurrentCopy(const ButtonRec* button);
int ButtonCurrentTool();
int ButtonCurrentWord();
int ButtonCurrentCursor();
int ButtonCurrentCursorData();
int ButtonCurrentDrawMode();
// The current button's ID and whether Shift and Ctrl shape what its tool draws.
int ButtonCurrentId();
int ButtonCurrentModifiers();
// Presses a button as a click does; the command that results (0 none).
int ButtonPress(ButtonPadRec* pad, int index);
Flag16 ButtonPadRunById(int id);
// The drawing state of a button.
int ButtonDrawState(const ButtonRec* button);
// Whether a button can be pressed: its command is enabled and so is the button.
Flag16 ButtonIsLive(const ButtonRec* button);
// Redraws one button of a pad (when a pad window has been painted once).
void ButtonPadRedrawButton(ButtonPadRec* pad, int index, int state);

// The pad statements and a loaded program's tool button reach the pads (0:
// they no longer do).
void ButtonPadsInstallLanguageHooks(int install);

#if ORV_TEST_HOOKS
// Forgets every pad without windows (tests).
void ButtonPadsTestReset();
#endif

// ---- Pad windows (padwin.cpp) ----
void ButtonPadEventHandler(PwlWindow* window, PwlEvent* event, void* record);
std::int32_t ButtonPadResizing();
int ButtonPadLayout(PwlWindow* window, ButtonPadRec* pad, int* width, int measureOnly, int anchor);
// anchor -1: measure only.
int ButtonPadFitWidth(PwlWindow* window, ButtonPadRec* pad, int* width, int anchor);
int ButtonPadFitHeight(PwlWindow* window, ButtonPadRec* pad, int* height, int anchor);
int ButtonPadColumns(int width);
int ButtonPadMinWidth();
int ButtonPadHitTest(PwlWindow* window, const ButtonPadRec* pad, PwlPoint point);
void ButtonPadFrameSize(int* width, int* height);
void ButtonPadAppendButtons(ButtonPadRec* pad, const std::vector<ButtonRec>& buttons);
void ToolbarsDialogCmd();
void ButtonPadsRebuild();
void ButtonPadsSaveLayout();
void ButtonPadsRestoreLayout();
// The statement texts the toolbars dialog runs for the changed rows.
struct ToolbarRow {
    char name[128];
    std::int16_t shown, fixed, changed;
};
std::vector<ToolbarRow> ToolbarRowsBuild();
std::vector<std::string> ToolbarStatements(const std::vector<ToolbarRow>& rows);
// The dialog's settings: large, colour, tooltips, save.
struct ToolbarSettings {
    std::int16_t large, colour, tooltips, save;
};
// Applies what the dialog answered (rows and settings).
void ToolbarsDialogApply(const std::vector<ToolbarRow>& rows, const ToolbarSettings& settings);
// The dialog's stand-in: what a test answers instead of the user (null: the real dialog).
using ToolbarsDialogRunner = Flag16 (*)(std::vector<ToolbarRow>* rows, ToolbarSettings* settings);
void ToolbarsDialogSetRunner(ToolbarsDialogRunner runner);
// Window-layer points of the drag code, in the coordinates of the frame's client area.
void ButtonPadMouseDown(ButtonPadRec* pad, PwlWindow* window, PwlPoint frameAt, PwlPoint localAt,
                        int doubleClick);
void ButtonPadMouseMove(ButtonPadRec* pad, PwlWindow* window, PwlPoint frameAt, PwlPoint localAt);
void ButtonPadMouseUp(ButtonPadRec* pad, PwlWindow* window, PwlPoint frameAt, PwlPoint localAt);
// The rubber band, drawn on an overlay window of the frame (null when none is drawn).
PwlRect ButtonPadBandRect();
Flag16 ButtonPadBandShown();
// The band's windows: top, bottom, left and right side (null before the first drag).
PwlWindow* ButtonPadBandEdge(int side);
void ButtonPadBandFree();
