// The command table: one line per command number or range. A command whose
// handler comes later answers through CommandNotBuilt until its line names
// the handler.
#include <cstring>
#include <string>

#include "commands/about.h"
#include "commands/browseropts.h"
#include "commands/cartlegdlg.h"
#include "commands/colourgrid.h"
#include "commands/colstats.h"
#include "commands/createpointscmd.h"
#include "commands/dbmsdlg.h"
#include "commands/digitizerdlg.h"
#include "commands/dispatch.h"
#include "commands/fileopen.h"
#include "commands/findcmd.h"
#include "commands/geocodecmd.h"
#include "commands/graphwizard.h"
#include "commands/imgstyles.h"
#include "commands/layerctl.h"
#include "commands/maintcmds.h"
#include "commands/objmenu.h"
#include "commands/pickers.h"
#include "commands/prefpages.h"
#include "commands/prefshub.h"
#include "commands/rasterwin.h"
#include "commands/redistrictdlg.h"
#include "commands/sqlselect.h"
#include "commands/stylecmds.h"
#include "commands/tablecmds.h"
#include "commands/tablestruct.h"
#include "commands/thmwizard.h"
#include "commands/updcol.h"
#include "commands/view3ddlg.h"
#include "commands/wfsrefresh.h"
#include "commands/wincmds.h"
#include "core/apprec.h"
#include "core/boxes.h"
#include "core/messages.h"
#include "dialogs/prefdlgs.h"
#include "dialogs/toolmgr.h"
#include "docwins/browser.h"
#include "docwins/layout.h"
#include "docwins/redistrict.h"
#include "docwins/view3d.h"
#include "docwins/winexport.h"
#include "frame/appinit.h"
#include "frame/floatwin.h"
#include "frame/help.h"
#include "frame/mail.h"
#include "frame/notify.h"
#include "frame/pads.h"
#include "frame/recent.h"
#include "frame/shellpolicy.h"
#include "frame/statusbar.h"
#include "frame/stmtwin.h"
#include "frame/tile.h"
#include "frame/winprint.h"
#include "frame/winreg.h"
#include "frame/winwrap.h"
#include "frame/wssave.h"
#include "geometry/idset.h"
#include "interchange/editclip.h"
#include "interchange/selection.h"
#include "interchange/wfsdialog.h"
#include "interchange/wmsdialog.h"
#include "kestrel/wsave.h"
#include "maptools/infowin.h"
#include "maptools/reshape.h"
#include "maptools/seledits.h"
#include "maptools/tools.h"
#include "mapwin/mapsys.h"
#include "mapwin/mapuisys.h"
#include "pwlwin/src/pwl_window.h"
#include "res/msgids.h"
#include "selection/selection.h"
#include "tables/rowedit.h"
#include "tables/rowpass.h"

namespace {

using C = std::int32_t;

std::int32_t SelectionCount() {
    const IdSet* ids = SelectionIds();
    return ids ? IdSetCount(ids) : 0;
}

// The registered window that holds the keyboard focus (a control's window).
PwlWindow* FocusWindow() {
    for (PwlWindow* w = WinGetFocus(); w; w = pwl_win_get_parent(w))
        if (WinIsRegistered(w)) return w;
    return nullptr;
}

Flag16 ContextHelp(C) {
    // The window with the keyboard, else the front document window (a map
    // takes no keyboard focus of its own).
    PwlWindow* w = FocusWindow();
    if (!w) w = GetFrontWindow();
    std::int32_t kind = 0;
    if (w) GetWindowKind(w, &kind, nullptr);
    // The frame itself (and what has no page) has the contents.
    if (!w || !WinKindHasHelp(kind)) return HelpContents(1);
    return ShowHelpTopic(1, 131072 + kind);
}

// A help address of the resource library: a web address goes to the desktop,
// a page name is one of the help folder's pages.
Flag16 OpenHelpAddress(MessageId text) {
    std::string address = LoadResString(text);
    if (address.find("://") != std::string::npos) return ShellOpenFile(address.c_str()) > 32 ? 1 : 0;
    return HelpOpenPage(address.c_str());
}

// Toggles a floating window of a kind; a kind that no window has yet belongs
// to the command that creates it.
Flag16 ToggleFloating(C command, int kind) {
    PwlWindow* w = WinLastOfKind(kind);
    if (!w) return CommandNotBuilt(command);
    return FloatWinShow(w, -1, nullptr);
}

// Tools of a running application: its first button of the main pad becomes
// the current button before the tool is chosen.
Flag16 ApplicationTool(C command) {
    AppRec* app = RunningApp();
    if (!app) return 0;
    // The running program's own tool button becomes the current button, and
    // its tool the current tool (which by itself would leave no button).
    const ButtonRec* own = nullptr;
    if (ButtonPadRec* pad = ButtonPadRecord(nullptr, 1)) {
        for (const ButtonRec& b : pad->buttons) {
            if (b.owner == app && b.kind == kPadButtonTool) {
                own = &b;
                break;
            }
        }
    }
    if (!own) return CommandNotBuilt(command);
    const ButtonRec button = *own;
    ToolSelect(command);
    ButtonCurrentCopy(&button);
    return 1;
}

// Undo: the windows of the table draw what the undo gave back.
Flag16 UndoCommand(C) {
    // Values typed in the Info window and not yet written are undone first.
    if (InfoWinUndoTyping()) return 1;
    BaseTableRec* table = UndoTable();
    const Flag16 undone = UndoRun();
    if (undone && table) NotifyTableChangedArea(table, nullptr, nullptr, 0, 0, 0);
    return undone;
}

// Clear in a map deletes the selection (its nodes while reshaping); a
// browser clears its own rows before the command comes here.
Flag16 ClearCommand(C command) {
    PwlWindow* front = MapUiFrontWindow();
    if (front && MapUiWindowKind(front) == kWinKindMap) return MapToolsClearCommand(front);
    return CommandNotBuilt(command);
}

// Edit > Clear Map Objects Only in a map: the selected rows lose their
// objects and keep their data.
Flag16 ClearObjectsCommand(C command) {
    PwlWindow* front = MapUiFrontWindow();
    if (!front || MapUiWindowKind(front) != kWinKindMap) return CommandNotBuilt(command);
    return TableDeleteSelectedRows(1);
}

Flag16 SmoothCommand(C command) {
    PwlWindow* front = MapUiFrontWindow();
    if (!front || MapUiWindowKind(front) != kWinKindMap) return CommandNotBuilt(command);
    return SelectionSetSmooth(front, command == 1602 ? 1 : 0);
}

// Map > Create Legend, and the legend window's Properties, Layout and Add Frames.
Flag16 CartLegendCommand(C command) {
    PwlWindow* front = MapUiFrontWindow();
    const int kind = front ? MapUiWindowKind(front) : 0;
    if (command == 816 && kind == kWinKindMap) {
        CartLegendCreateDialog(front);
        return 1;
    }
    if (kind != kWinKindCartLegend) return CommandNotBuilt(command);
    if (command == 1901) CartLegendPropertiesCmd(front);
    if (command == 1902) CartLegendLayoutDialog(front);
    if (command == 1903) CartLegendCreateDialog(front);
    return 1;
}

// Find marks its place in the front window when that shows rows: a map or a browser.
PwlWindow* FindTargetWindow() {
    PwlWindow* front = MapUiFrontWindow();
    const int kind = front ? MapUiWindowKind(front) : 0;
    return kind == kWinKindMap || kind == kWinKindBrowser ? front : nullptr;
}

// Map > Create 3D Map and Create Prism Map, over the front map window (the
// statement window standing in front of it does not count).
Flag16 View3DCreateCommand(C command) {
    PwlWindow* front = GetLastDocumentWindow();
    if (!front || MapUiWindowKind(front) != kWinKindMap) return CommandNotBuilt(command);
    if (command == 817)
        Map3DCreateDialog(front);
    else
        PrismMapCreateDialog(front);
    return 1;
}

// 3D Window > Properties and View.
Flag16 View3DPropertiesCommand(C command) {
    PwlWindow* front = GetLastDocumentWindow();
    if (!front || MapUiWindowKind(front) != kView3DKind) return CommandNotBuilt(command);
    if (command == 2107)
        View3DViewDialogRun(front);
    else
        View3DDialogRun(front);
    return 1;
}

Flag16 RedistrictWhenSelected(C command) {
    if (SelectionCount() == 0) {
        ShowWarningBox(LoadResString(kStrSelectionEmptyWarning));
        return 0;
    }
    return RedistrictMenuCommand(command);
}

Flag16 RedistrictWhenOneSelected(C command) {
    if (SelectionCount() != 1) {
        ShowWarningBox(LoadResString(kStrSelectOneWarning));
        return 0;
    }
    return RedistrictMenuCommand(command);
}

// Browse > Options of the districts browser: its grid and the district order.
Flag16 RedistrictOptionsCommand() {
    PwlWindow* browser = RedistrictGetWindow();
    BrowserRec* rec = BrowserFromWindow(browser);
    if (!rec) return RedistrictMenuCommand(709);
    std::int16_t mode = static_cast<std::int16_t>(RedistrictOrderGet());
    BrowserOptionsTarget target;
    target.window = MapSysIdOf(browser);
    target.grid = &rec->gridOn;
    target.sessionMode = &mode;
    const Flag16 ok = BrowserOptionsDialog(&target);
    RedistrictSessionOrderSet(mode);
    return ok;
}

// clang-format off
const CommandEntry kTable[] = {
    // Files.
    {101, 101, [](C) { return NewTableCommand(nullptr, 0); }},
    {102, 102, [](C) { return FileOpenCommand(0, -1); }},
    {103, 103, [](C) { return CloseTableCommand(); }},
    {104, 104, [](C) { return CloseAllCommand(); }},
    {105, 105, [](C) { return SaveTableCommand(); }},
    {106, 106, [](C) { return SaveCopyAsCommand(); }},
    {107, 107, [](C) { return RevertTableCommand(); }},
    {108, 108, [](C) { return RunFilesCommand(kStrOpenWorkspaceTitle, 3, 0, LastWorkspaceBuffer()); }},
    {109, 109, [](C) { return WsSaveAsked(); }},
    {110, 110, [](C) { return RunFilesCommand(kStrRunProgramTitle, 16, 0, nullptr); }},
    {111, 111, [](C) -> Flag16 { PrintFrontWindowCmd(); return 1; }},
    {113, 113, [](C) -> Flag16 { FrameAppExit(1); return 1; }},
    {115, 115, [](C) { return MailSendDocument(nullptr, 1); }},
    {116, 116, [](C) { return DbmsOpenTableCommand(); }},
    {117, 117, [](C) { return SaveQueryCommand(); }},
    {118, 118, [](C) { return WmsOpenCommand(); }},
    {119, 119, [](C) { return WfsOpenCommand(); }},
    {124, 124, [](C) { return CmdServerDialog124(); }},
    {125, 125, [](C) { return CmdServerConnect125(); }},
    {126, 126, [](C) { return DbmsNewServerTableCommand(); }},
    {150, 159, [](C c) { return RecentFileOpen(c); }},
    // Editing, options and queries.
    {201, 201, UndoCommand},
    {203, 203, [](C) { return EditCopy(kClipCopyAll); }},
    {204, 204, [](C) { return EditPaste(); }},
    {205, 205, ClearCommand},
    {206, 206, ClearObjectsCommand},
    {208, 208, PrefsHubCmd},
    {210, 210, [](C) { return SystemPrefsDialog(); }},
    {211, 211, [](C) { return StartupPrefsDialog(); }},
    {212, 212, [](C) { return MapWindowPrefsDialog(); }},
    {213, 213, [](C) { return AddressPrefsDialog(); }},
    {214, 214, [](C) { return FolderPrefsDialog(); }},
    {215, 215, [](C) { return LegendPrefsDialog(); }},
    {216, 216, [](C) { return WindowDefaultsPrefsDialog(); }},
    {217, 217, [](C) { return PrinterResetDefault(); }},
    {218, 218, [](C) { return StylePrefsDialog(); }},
    {301, 301, [](C) { return SelectCommand(); }},
    {302, 302, [](C) { return SqlSelectCommand(); }},
    {304, 304, [](C) { CursorBeginWait(); return SelectionSetRow(nullptr, 0, -1, 0); }},
    {305, 305, [](C) { return GeocodeCommand(nullptr, 0, FindTargetWindow()); }},
    {306, 306, [](C) { return FindCmd306(); }},
    {307, 308, [](C c) { return ThemeMapCommand(c); }},             // Create, Modify Thematic Map
    {309, 309, ColumnStatsCommand},
    {311, 311, CommandNotBuilt},                                    // Invert Selection
    // Tables and styles.
    {401, 401, [](C) { return ImportCommand(); }},
    {402, 402, [](C) { return ExportCommand(); }},
    {403, 403, [](C) { return PackTableCommand(); }},
    {404, 404, [](C) { return TableStructureCommand(); }},
    {405, 405, [](C) { return UpdateColumnCommand(nullptr, 3, nullptr, kStrUpdateColumnTitle); }},
    {406, 406, TableObjectsCommand},
    {407, 407, [](C) { return GeocodeCommand(nullptr, 1, nullptr); }},
    {408, 408, [](C) { return CreatePointsCommand(); }},
    {409, 409, [](C) { return DeleteTableCommand(); }},
    {410, 410, [](C) { return RenameTableCommand(); }},
    {411, 411, [](C) { return AppendRowsCommand(); }},
    {412, 412, [](C) { return DbmsSaveCopyCommand(); }},
    {413, 413, [](C) { return RasterCmd413(); }},  // Raster > Control Points
    {414, 414, [](C) { return RasterCmd414(); }},  // Raster > Adjust Image Styles
    {415, 415, [](C) { return CmdServerMakeMappable(); }},
    {416, 416, [](C) { return CmdServerStatement416(); }},  // Server Refresh
    {417, 417, [](C) { return CmdServerStatement417(); }},  // Unlink
    {418, 418, [](C) { return CmdServerTableStyle(); }},
    {419, 420, TableObjectsCommand},
    {421, 421, [](C) { return WmsRefreshCommand(); }},
    {422, 422, [](C) { return CmdWfsRefreshTables(); }},
    {501, 501, [](C) { return LineStyleCommand(); }},
    {502, 502, [](C) { return RegionStyleCommand(); }},
    {503, 503, [](C) { return SymbolStyleCommand(); }},
    {504, 504, [](C) { return TextStyleCommand(); }},
    // Windows.
    {601, 601, [](C) { return DlgChooseTablesRun(kStrStmtBrowse, 2570, TableIsListable); }},
    {602, 602, [](C) { return NewMapCmd(); }},
    {603, 603, [](C) -> Flag16 { GraphWizardRun(); return 1; }},
    {604, 604, [](C) { return NewLayoutCommand(); }},
    {605, 605, [](C) -> Flag16 { ToolbarsDialogCmd(); return 1; }},
    {606, 606, [](C c) { return ToggleFloating(c, kWinKindLegend); }},
    {607, 607, [](C c) { return ToggleFloating(c, kWinKindStatistics); }},
    {608, 608, [](C) { return StatementWindowShow(-1); }},
    {609, 609, [](C) { return SaveWindowAsCommand(nullptr); }},
    {610, 610, [](C) { return RedrawFrontWindowCmd(); }},
    {611, 611, [](C) -> Flag16 { return WinTile() ? 1 : 0; }},
    {612, 612, [](C) -> Flag16 { return WinCascade() ? 1 : 0; }},
    {613, 613, [](C) -> Flag16 { return WinArrangeIcons() ? 1 : 0; }},
    {614, 614, [](C) { return WindowListDialog(); }},
    {615, 615, [](C) { return RedistrictCommand(); }},
    {616, 616, [](C) -> Flag16 { StatusBarShow(!StatusBarIsShown()); return 1; }},
    {617, 617, [](C) { return ColourEditorCommand(); }},
    {618, 618, [](C c) -> Flag16 { FrameOwnCommand(nullptr, c); return 1; }},  // the message window again
    {620, 699, [](C c) { return WindowListCommand(c - 620); }},
    {702, 702, [](C c) { return BrowserFrontCommand(c); }},        // New Row
    {703, 703,
     [](C) {
         PwlWindow* w = nullptr;
         BrowserRec* r = BrowserFront(&w);
         return r ? BrowserGridDialog(r, w) : Flag16{0};
     }},
    {704, 704, [](C) { return BrowserFieldsDialog(); }},
    {705, 705, RedistrictWhenSelected},
    {706, 706, RedistrictWhenOneSelected},
    {707, 708, [](C c) { return RedistrictMenuCommand(c); }},
    {709, 709, [](C) { return RedistrictOptionsCommand(); }},
    // Maps.
    {801, 801, LayerControlCommand},
    {803, 803, [](C) { return DigitizerSetupCommand(); }},
    {816, 816, CartLegendCommand},                                  // Create Legend
    {817, 818, View3DCreateCommand},
    // Help.
    {1202, 1202, [](C) { return HelpContents(1); }},
    {1203, 1203, [](C) { return HelpSearch(""); }},
    {1204, 1204, [](C) { return HelpContents(2); }},
    {1205, 1205, [](C) { return AboutCommand(); }},
    {1206, 1206, ContextHelp},
    // A checked item: chosen again, the mode ends.
    {1207, 1207, [](C) -> Flag16 { HelpModeSet(!HelpModeGet()); return 1; }},
    {1208, 1208, [](C) { return ShowHelpTopic(1, 66744); }},
    {1209, 1209, [](C) { return OpenHelpAddress(kStrHelpAddressShortcuts); }},
    {1210, 1210, [](C) { return OpenHelpAddress(kStrHelpAddressToolbars); }},
    {1211, 1211, [](C) { return OpenHelpAddress(kStrHelpAddressWindows); }},
    {1212, 1212, [](C) { return UpdateLinkCommand(); }},
    {1213, 1213, [](C) { return OpenHelpAddress(kStrHelpAddressStatusBar); }},
    // Objects.
    {1602, 1603, SmoothCommand},
    {1604, 1607, ObjectsMenuCommand},
    {1610, 1626, ObjectsMenuCommand},
    // Tools.
    {1701, 1719, [](C c) -> Flag16 { ToolSelect(c); return 1; }},
    {1720, 1721, ApplicationTool},
    {1722, 1722, [](C c) -> Flag16 { ToolSelect(c); return 1; }},  // marquee select
    {1723, 1723, [](C c) -> Flag16 { ToolSelect(c); return 1; }},
    {1730, 1730, [](C c) -> Flag16 { ToolSelect(c); return 1; }},  // picks a control point for the raster image window
    {1733, 1733, [](C c) -> Flag16 { ToolSelect(c); return 1; }},  // polygon select
    {1734, 1734, [](C c) -> Flag16 { ToolSelect(c); return 1; }},  // Drag Window
    {1735, 1735, [](C c) -> Flag16 { ToolSelect(c); return 1; }},  // picks the rows of graph items
    {1736, 1736, [](C c) -> Flag16 { ToolSelect(c); return 1; }},  // follows hotlinks
    {1801, 1801, [](C) -> Flag16 { ToolManagerDialog(nullptr); return 1; }},
    {1802, 1802, CommandNotBuilt},  // needs the designer's component to lay a report out
    {1803, 1803, CmdOpenReportFile1803},
    // Cartographic legends.
    {1901, 1903, CartLegendCommand},
    // 3D windows.
    {2102, 2102, View3DPropertiesCommand},
    {2107, 2107, View3DPropertiesCommand},
};
// clang-format on

}  // namespace

const CommandEntry* CommandTable(int* count) {
    if (count) *count = static_cast<int>(sizeof kTable / sizeof kTable[0]);
    return kTable;
}
