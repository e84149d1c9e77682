// The command dispatcher and the answer of commands not built yet.
#include "commands/dispatch.h"

#include <cstring>
#include <string>

#include "commands/conflictdlg.h"
#include "commands/dbmsdlg.h"
#include "commands/defhandler.h"
#include "commands/dlgpresets.h"
#include "commands/fileopen.h"
#include "commands/findcmd.h"
#include "commands/labeleditdlg.h"
#include "commands/objcmds.h"
#include "commands/objinfo.h"
#include "commands/projchooser.h"
#include "commands/rasterwin.h"
#include "commands/thmwizard.h"
#include "core/errors.h"
#include "core/strings.h"
#include "frame/appinit.h"
#include "frame/choicelist.h"
#include "frame/dispatch.h"
#include "frame/hooks.h"
#include "frame/menus.h"
#include "frame/winreg.h"
#include "interchange/hooks.h"
#include "kestrel/hooks.h"
#include "kestrel/windows.h"
#include "mapwin/hooks.h"
#include "mapwin/maprec.h"
#include "raster/hooks.h"
#include "res/msgids.h"

namespace {

// The frame and the map window both hand their commands to this adapter, which CommandsStart
// installs. It drops the window and the result and sends the number on with a value of 0, so
// handlers reached this way must find their window themselves.
void FromFrame(PwlWindow*, std::int32_t command) {
    CommandRecord record{command, 0};
    DispatchCommand(&record);
}

}  // namespace

// Scans the table from the top with both bounds inclusive, so the first matching line wins: where
// ranges overlap, the earlier entry takes the command. An entry for a single command has first
// equal to last.
const CommandEntry* CommandTableFind(std::int32_t command) {
    int count = 0;
    const CommandEntry* table = CommandTable(&count);
    for (int i = 0; i < count; ++i)
        if (command >= table[i].first && command <= table[i].last) return &table[i];
    return nullptr;
}

Flag16 DispatchCommand(const CommandRecord* record) {
    if (!record) return 0;
    const CommandEntry* entry = CommandTableFind(record->command);
    // An unknown number and an entry without a handler both give 0, which a caller cannot tell
    // from a handler that failed.
    if (!entry || !entry->handler) return 0;
    return entry->handler(record->command);
}

// Searches the menu slots in order and takes the first item carrying the command, so a command
// held by several menus gets the wording of the earliest one.
void CommandMenuText(std::int32_t command, char* out, int size) {
    if (!out || size <= 0) return;
    out[0] = '\0';
    for (int slot = 0; slot < kMenuSlots; ++slot) {
        const MenuRec* m = MenuSlot(slot);
        if (!m) continue;
        for (const MenuItemRec& item : m->items) {
            // Submenu and separator entries are passed over even when their number matches, since
            // their text does not name a command.
            if (item.command != command || (item.flags & (kMenuItemSubmenu | kMenuItemSeparator))) continue;
            // An item can hold two wordings; the one its textChoice selects is used.
            const char* text = item.textChoice ? item.text2 : item.text1;
            std::string plain;
            // The tab starts the shortcut, so copying stops there: "&Open...\tCtrl+O" becomes
            // "Open..." here and "Open" once the trailing dots and spaces are gone.
            for (const char* p = text; *p && *p != '\t'; ++p)
                if (*p != '&') plain += *p;
            while (!plain.empty() && (plain.back() == '.' || plain.back() == ' ')) plain.pop_back();
            StrCopyBounded(out, plain.c_str(), static_cast<std::size_t>(size));
            return;
        }
    }
    StrCopyBounded(out, std::to_string(command).c_str(), static_cast<std::size_t>(size));
}

Flag16 CommandNotBuilt(std::int32_t command) {
    char name[96];
    CommandMenuText(command, name, sizeof name);
    ReportError(kSevNotice, kMsgCommandNotBuilt, name);
    return 0;
}

// Gives 0 in three cases: no table line, a line with a null handler, and the CommandNotBuilt
// placeholder.
Flag16 CommandIsBuilt(std::int32_t command) {
    const CommandEntry* entry = CommandTableFind(command);
    return entry && entry->handler && entry->handler != CommandNotBuilt ? 1 : 0;
}

// The pointer is only looked up among the registered windows and not read through here, because
// the window may have been destroyed while a dialog ran. Null counts as closed and is reported
// too.
Flag16 CommandWindowStillOpen(PwlWindow* window) {
    if (window && WinIsRegistered(window)) return 1;
    ReportError(kSevNotice, kMsgCommandWindowClosed);
    return 0;
}

namespace {

Flag16 ChooseRasterCoordSys(CoordSysRec* rec, const char* title) {
    return ProjChooseForSystem(rec, 1, title);
}

// A table of the recent files opens as File > Open opens it.
Flag16 OpenTableFileShown(const char* path) {
    // The view flags must be set before the open call. The raster hook is given OpenTableFile
    // directly and so skips this step.
    OpenDlgSetFlags(kViewAutomatic);
    return OpenTableFile(path);
}

}  // namespace

void CommandsStart() {
    FrameSetCommandHandler(FromFrame);
    FrameSetDefaultHandler(CommandsDefaultEventHandler);
    MapWinHooks map = *MapWinGetHooks();
    map.dispatchCommand = FromFrame;
    map.themeProperties = [](PwlWindow* w, LayerRec* layer) {
        return ThemePropsFromWindow(w, MapWinFromWindow(w), layer, 0, nullptr);
    };
    map.chooseCoordSys = [](CoordSysRec* rec) { return ProjChooseForSystem(rec, 1, nullptr); };
    MapWinSetHooks(&map);
    KestrelHooks language = *KestrelGetHooks();
    language.viewChoice = FileOpenViewChoice;
    language.addrMatchDialog = [](GeocodeOptions* o) -> Flag16 {
        return FrameIsShown() ? AddrMatchDialogRun(o) : 0;
    };
    KestrelSetHooks(&language);
    InterchangeHooks interchange = InterchangeGetHooks();
    interchange.chooseCoordSys = ProjChooseForSystem;
    ProjChooserFunctionInstall(1);
    // Without a display the frame is never shown: hidden, and showing it does nothing.
    interchange.frameVisible = FrameIsShown;
    interchange.frameShow = FrameShowWithFloats;
    InterchangeSetHooks(&interchange);
    FrameHooks frame = *FrameGetHooks();
    frame.serverEditChoice = DbmsSaveChoiceDialog;
    frame.openTableFile = OpenTableFileShown;
    FrameSetHooks(&frame);
    DlgPresetsInstall(1);
    CommandsMenuStatesInstall(1);
    ObjectInfoInstall(1);
    LabelEditInstall(1);
    ConflictDialogInstall(1);
    SrvLoginDialogInstall(1);
    ObjectsCmdChoicesInstall(1);
    // Raster images placed by control points ask for their coordinate system;
    // those registered from File > Open open as it opens tables.
    RasterHooks raster = *RasterGetHooks();
    raster.chooseCoordSys = ChooseRasterCoordSys;
    raster.openTableFile = OpenTableFile;
    RasterSetHooks(&raster);
    RasterWindowInstall(1);
}

void CommandsStop() {
    FrameHooks frame = *FrameGetHooks();
    frame.serverEditChoice = nullptr;
    frame.openTableFile = nullptr;
    FrameSetHooks(&frame);
    ObjectInfoInstall(0);
    LabelEditInstall(0);
    FrameSetCommandHandler(nullptr);
    FrameSetDefaultHandler(nullptr);
    MapWinHooks map = *MapWinGetHooks();
    map.dispatchCommand = nullptr;
    map.themeProperties = nullptr;
    map.chooseCoordSys = nullptr;
    MapWinSetHooks(&map);
    KestrelHooks language = *KestrelGetHooks();
    language.viewChoice = nullptr;
    language.addrMatchDialog = nullptr;
    KestrelSetHooks(&language);
    InterchangeHooks interchange = InterchangeGetHooks();
    interchange.chooseCoordSys = nullptr;
    ProjChooserFunctionInstall(0);
    interchange.frameVisible = nullptr;
    interchange.frameShow = nullptr;
    InterchangeSetHooks(&interchange);
    DlgPresetsInstall(0);
    CommandsMenuStatesInstall(0);
    ConflictDialogInstall(0);
    SrvLoginDialogInstall(0);
    ObjectsCmdChoicesInstall(0);
    RasterHooks raster = *RasterGetHooks();
    raster.chooseCoordSys = nullptr;
    raster.openTableFile = nullptr;
    RasterSetHooks(&raster);
    RasterWindowInstall(0);
}
