// Exit and close prompts.
#include "frame/exitprompt.h"

#include <cstring>
#include <string>

#include "core/basics.h"
#include "core/messages.h"
#include "core/progress.h"
#include "dialogs/exitprompt_ui.h"
#include "frame/appinit.h"
#include "frame/hooks.h"
#include "frame/notify.h"
#include "frame/startupws.h"
#include "frame/winreg.h"
#include "frame/wssave.h"
#include "kestrel/apphandlers.h"
#include "kestrel/cmdinfo.h"
#include "kestrel/hooks.h"
#include "kestrel/scriptdlg.h"
#include "kestrel/windows.h"
#include "kestrel/wsave.h"
#include "res/msgids.h"
#include "tables/rowedit.h"
#include "tables/rowfetch.h"
#include "tables/tablerec.h"

namespace {

// One exit or close-all at a time.
struct ExitState {
    std::int16_t exiting = 0;
    std::int16_t interactive = 0;
    std::int16_t goOn = 1;
    std::int32_t answer = 0;  // 4 save all, 6 discard all
    std::int16_t closeAllMenu = 0;
    std::int16_t mapsAsked = 0;
};
ExitState gExit;

int PrefWord(int section, int offset) {
    std::int16_t v = 0;
    PrefsGet(&v, section, offset, 2);
    return v;
}

// The running programs hear the text first; CommandInfo 2 gives their answer:
// 1 ask as usual, 2 save without asking, 3 go on without saving or asking.
int ProgramsAnswer(const char* text) {
    ClearCommandInfoSlot(2);
    if (!NotifyAppsMessage(text)) return 1;
    ValueCell cell{};
    int answer = 1;
    if (GetCommandInfo(&cell, 2)) {
        if (cell.type == kValSmallInt)
            answer = cell.shrt;
        else if (cell.type == kValInteger)
            answer = cell.lng;
        else if (cell.type == kValFloat || cell.type == kValDecimal)
            answer = static_cast<int>(cell.num);
    }
    FreeValue(&cell);
    return answer == 2 || answer == 3 ? answer : 1;
}

// Yes saves the workspace first and counts only once the save went through.
int SavePromptDialogProc(int message) {
    std::string text = ExitText(message);
    for (;;) {
        int answer = ExitAskYesNoCancel(text.c_str());
        if (answer != kAskYes) return answer;
        if (WsSaveAsked()) return kAskYes;
        // Nobody can answer again (no display): a failed save cancels.
        if (ExitNoUser()) return kAskCancel;
    }
}

bool Busy() {
    return ProgressRunActive() || PrintFlagGet() || TopScriptDialog() != nullptr;
}

int MapNeeds(PwlWindow* map, TableRec* table) {
    std::int32_t kind = 0;
    void* record = nullptr;
    GetWindowKind(map, &kind, &record);
    const WinKindOps* ops = WinKindGetOps(kind);
    if (!ops || !ops->saveNeeds) return 0;
    int themes = PrefWord(4, 50), labels = PrefWord(4, 48), cosmetic = PrefWord(4, 46);
    if (!themes && !labels && !cosmetic) return 0;
    return ops->saveNeeds(map, table, themes, labels, cosmetic);
}

Flag16 HookTableClose(TableRec* table, int allowCancel, int raiseFrame) {
    return FrameTableClosePrompt(table, allowCancel, raiseFrame);
}

Flag16 HookCloseAll(int ask) {
    return FrameSessionCloseAllPrompt(ask);
}

}  // namespace

Flag16 ExitSessionPrompt() {
    // The session is written as the start-up workspace at exit anyway (when
    // the user did not decline it just now).
    if (gExit.exiting && PrefWord(0, 6)) return StartupWorkspaceAsk();
    bool unsaved = false;
    for (PwlWindow* w = ExitNextMapWindow(nullptr); w && !unsaved; w = ExitNextMapWindow(w))
        if (MapNeeds(w, nullptr)) unsaved = true;
    if (!unsaved) return 1;
    int programs = ProgramsAnswer("1_WINDOW");
    if (programs == 2) {
        WsSaveAsked();
        return 1;
    }
    if (programs == 3) return 1;
    return SavePromptDialogProc(kStrSaveSessionWorkspace) == kAskCancel ? 0 : 1;
}

Flag16 MapLayerClosePrompt(PwlWindow* map, TableRec* table, int message) {
    if (!MapNeeds(map, table)) return 1;
    ExitRaiseWindow(map, 0);
    return SavePromptDialogProc(message) == kAskCancel ? 0 : 1;
}

Flag16 TableMapWindowsClose(TableRec* table) {
    gExit.mapsAsked = 1;
    for (PwlWindow* w = ExitNextMapWindow(nullptr); w; w = ExitNextMapWindow(w))
        if (!MapLayerClosePrompt(w, table, kStrSaveSessionWorkspace)) return 0;
    return 1;
}

Flag16 MapWinClosePrompt(PwlWindow* window) {
    if (ProgramsAnswer("1_WINDOW") == 3) return 1;
    return MapLayerClosePrompt(window, nullptr, kStrSaveMapWorkspace);
}

namespace {

// The pending edits of a table about to close: saved, discarded, or the close cancelled (0).
Flag16 SettleTableEdits(TableRec* table, int programs, int allowCancel, int raiseFrame) {
    BaseTableRec* base = table->bases[0];
    if (!TableHasPendingEdit(table)) return 1;
    if (raiseFrame) ExitRaiseWindow(nullptr, 1);
    if (base->linked && FrameGetHooks()->serverEditChoice) {
        // The programs' answer stands; else the user says where the edits go.
        int choice = programs == 2 ? 1 : programs == 3 ? 3 : 0;
        if (!choice) choice = FrameGetHooks()->serverEditChoice(table->alias, allowCancel);
        if (choice == 1) return TableCommit(base, 1);
        if (choice == 3) return TableRollback(base);
        if (choice != 2) return 0;
        // Kept: written into the table's own file, not sent to the server.
        base->linked = 0;
        Flag16 kept = TableCommit(base, 1);
        base->linked = 1;
        return kept;
    }
    std::string text = MessageFill(ExitText(kStrSaveChanges).c_str(), {table->alias});
    int answer = 0;
    if (gExit.exiting) {
        // Save All and Discard All answer for the rest of the exit.
        bool standing = gExit.answer == kAnsSaveAll || gExit.answer == kAnsDiscardAll;
        answer = standing ? gExit.answer : ExitTableDialog(text.c_str());
        gExit.answer = answer;
    } else {
        answer = ExitAskSaveDiscard(text.c_str(), allowCancel);
    }
    // A failed save keeps the table open and stops the close.
    if (answer == kAnsSave || answer == kAnsSaveAll) return TableCommit(base, 1);
    if (answer == kAnsDiscard || answer == kAnsDiscardAll) return TableRollback(base);
    return 0;
}

}  // namespace

Flag16 FrameTableClosePrompt(TableRec* table, int allowCancel, int raiseFrame) {
    if (!table) return 1;
    int programs = ProgramsAnswer(table->alias);
    if (programs == 2) gExit.answer = kAnsSaveAll;
    if (programs == 3) gExit.answer = kAnsDiscardAll;
    if (programs == 1 && !gExit.exiting && gExit.interactive && !gExit.mapsAsked &&
        !TableMapWindowsClose(table))
        return 0;
    if (table->baseCount < 1 || !table->bases[0]) return 1;
    BaseTableRec* base = table->bases[0];
    // Values typed into the table's windows and not yet written count as its edits.
    NotifyTableCode10(base, 1);
    // While its edits are settled the windows know which table is going; the
    // mark goes also after a cancel, since the table then stays open.
    TableClosingSet(table);
    Flag16 result = SettleTableEdits(table, programs, allowCancel, raiseFrame);
    TableClosingSet(nullptr);
    return result;
}

void TablesClosePromptAll() {
    for (TableRec* t = TableUserListFirst(); t; t = t->next) FrameTableClosePrompt(t, 0, 1);
}

Flag16 ExitCloseTables(int ask) {
    if (Busy()) {
        ExitErrorBox(ExitText(kStrCannotExitBusy).c_str());
        ExitRaiseWindow(nullptr, 1);
        return 0;
    }
    if (ask && !ExitSessionPrompt()) return 0;
    gExit.interactive = static_cast<std::int16_t>(ask ? 1 : 0);
    gExit.goOn = 1;
    gExit.exiting = 1;
    gExit.answer = 0;
    gExit.mapsAsked = 0;
    // Edited tables are asked about even without ask; ask adds the session question.
    for (TableRec* t = TableUserListFirst(); t; t = t->next) {
        gExit.goOn = FrameTableClosePrompt(t, 1, 1) ? 1 : 0;
        if (!gExit.goOn) break;
    }
    Flag16 result = gExit.goOn;
    gExit.exiting = 0;
    gExit.interactive = 0;
    gExit.answer = 0;
    gExit.mapsAsked = 0;
    return result;
}

Flag16 FrameSessionCloseAllPrompt(int ask) {
    if (ask && !ExitCloseTables(ask)) return 0;
    char none[260] = {};
    PrefsSet(none, 7, 0, sizeof none);
    gExit.goOn = 0;
    return 1;
}

void AppExitRun(int ask) {
    if (gExit.exiting) return;
    gExit.exiting = 1;
    Flag16 allowed = ExitCloseTables(ask);
    if (allowed) FrameShutdownAndClose();
    gExit.exiting = 0;
}

void CloseAllMenuFlagSet(int on) {
    gExit.closeAllMenu = static_cast<std::int16_t>(on ? 1 : 0);
}

Flag16 CloseAllMenuFlagGet() {
    return gExit.closeAllMenu;
}

void ExitPromptsInstall(int on) {
    KestrelHooks up = *KestrelGetHooks();
    up.tableClosePrompt = on ? HookTableClose : nullptr;
    up.closeAllPrompt = on ? HookCloseAll : nullptr;
    KestrelSetHooks(&up);
}
