// The GML import table chooser and the File > Import flow of GML files.
#include "interchange/gmldialog.h"

#include <cstring>
#include <string>
#include <vector>

#include "core/boxes.h"
#include "core/errors.h"
#include "core/file.h"
#include "core/messages.h"
#include "core/path.h"
#include "core/strings.h"
#include "core/utils.h"
#include "dialogs/dlgdef.h"
#include "dialogs/dlgrun.h"
#include "dialogs/filedlgrun.h"
#include "dialogs/prefdlgs.h"
#include "frame/appinit.h"
#include "frame/help.h"
#include "frame/winwrap.h"
#include "interchange/dxfcommand.h"
#include "kestrel/runtext.h"
#include "kestrel/wsave.h"
#include "ogc/gmlbind.h"
#include "ogc/gmlfile.h"
#include "pwlwin/src/pwl_ctl.h"
#include "pwlwin/src/pwl_window.h"
#include "res/msgids.h"
#include "tables/opentables.h"

namespace {

constexpr std::int32_t kGmlChooserDialog = 1700;
constexpr int kIdTables = 4, kIdAutoOn = 5, kIdAutoOff = 6, kIdHelp = 7;
// The automatic-styles choice of the run.
std::int32_t gAutoStyleOff = 0;

// Each radio button is handed over as a list of one, and a button the dialog lacks is skipped. If
// the chosen one is missing, neither is touched.
void CheckStyle(PwlWindow* d, bool off) {
    PwlWindow* chosen = pwl_ctl_get(d, off ? kIdAutoOff : kIdAutoOn);
    for (int id : {kIdAutoOn, kIdAutoOff})
        if (PwlWindow* m = pwl_ctl_get(d, id); m && chosen) pwl_ctl_check_radio(chosen, &m, 1);
}

std::string GmlQuoted(const std::string& text) {
    // Room for 260 characters that all need doubling (520), plus 4 for the enclosing quotes and
    // the terminator.
    char quoted[2 * 260 + 4];
    StrQuoteDouble(quoted, text.c_str(), sizeof quoted);
    return quoted;
}

// With errors shown, a failure is told at once; else it waits in the queue
// for the end of the event.
Flag16 RunImport(const GmlImportChoice& c, const char* layer, const std::string& target, int showErrors = 1) {
    // The import runs as statement text, for example: Import "/in/a.gml" Type "GML" Layer "Road"
    // Style Auto On Into "/out/x". The quotes around path, layer and target come from GmlQuoted.
    std::string text = "Import " + GmlQuoted(c.path) + " Type \"GML\" Layer " + GmlQuoted(layer) +
                       " Style Auto " + (c.autoStyleOff ? "Off" : "On") + " Into " + GmlQuoted(target);
    // Added only when the target is already there. GmlImportAllLayers has the user's consent to
    // replace it by this point.
    if (GmlPathExists(target)) text += " Overwrite";
    return RunStatementText(text.c_str(), showErrors);
}

}  // namespace

// Returns 0 only without an import object. A file with no tables still gives 1 with a count of 0,
// so callers test the count themselves.
Flag16 GmlImportListTables(OVKSGMLImport** import, const char*** names, int* count) {
    if (!import || !*import) return 0;
    *count = (*import)->GetTables(names);
    return 1;
}

void GmlImportDialogEnd() {}

// Works on the GmlImportChoice that GmlImportFile passes as window data. It only records the
// choice; the import starts after the dialog has ended, and only if accepted was set.
std::int32_t GmlImportChooserProc(PwlWindow* w, PwlEvent* e) {
    auto* c = reinterpret_cast<GmlImportChoice*>(pwl_win_get_data(w));
    if (!c) return 1;
    if (e->kind == kPwlEvCreate) {
        const char** names = nullptr;
        int count = 0;
        if (!GmlImportListTables(c->import, &names, &count)) {
            ShowWarningBox(MessageFill(LoadResString(kMsgGmlNotProduct), {c->path}).c_str());
            // Ending here leaves accepted at 0, so GmlImportFile treats it as a cancel and
            // destroys the import object.
            pwl_win_destroy(w);
            return 1;
        }
        PwlWindow* list = pwl_ctl_get(w, kIdTables);
        for (int i = 0; list && i < count; ++i) pwl_list_insert(list, -1, names[i]);
        // The entry for all layers exists only when there is a choice to make, and it comes last.
        // With 3 tables they take indexes 0 to 2, and index 3, equal to count, is the entry
        // selected at the start.
        if (list && count > 1) {
            pwl_list_insert(list, -1, LoadResString(kStrAllLayers));
            pwl_list_select(list, count, 1);
        } else if (list && count == 1) {
            pwl_list_select(list, 0, 1);
        }
        CheckStyle(w, c->autoStyleOff != 0);
        return 1;
    }
    if (e->kind == kPwlEvClose) {
        pwl_win_destroy(w);
        return 1;
    }
    if (e->kind != kPwlEvControl) return 1;
    const int id = e->control.id;
    if (id == 1) {
        PwlWindow* list = pwl_ctl_get(w, kIdTables);
        const int n = list ? pwl_list_count(list) : 0;
        const int first = list ? pwl_list_first_selected(list) : -1;
        // Nothing selected, as with an empty list: the dialog stays open.
        if (first < 0) return 1;
        // The counterpart of the filling on create. With 3 tables n is 4, so index 3 means all of
        // them. With n of 1 the single entry is a table, which is why n is tested first.
        if (n > 1 && first == n - 1) {
            c->allTables = 1;
        } else {
            c->allTables = 0;
            char item[256] = {};
            pwl_list_get_text(list, first, item, sizeof item);
            StrCopyBounded(c->tableName, item, sizeof c->tableName);
        }
        c->accepted = 1;
        pwl_win_destroy(w);
    } else if (id == 2) {
        pwl_win_destroy(w);
    } else if (id == kIdAutoOn || id == kIdAutoOff) {
        c->autoStyleOff = id == kIdAutoOff ? 1 : 0;
        CheckStyle(w, c->autoStyleOff != 0);
    } else if (id == kIdHelp) {
        ShowHelpTopic(1, DlgCurrentId());
    }
    return 1;
}

Flag16 GmlImportFile(const char* path, std::vector<std::string>* made) {
    // Zeroed, so accepted stays 0 unless OK sets it; Cancel and closing the window need no code of
    // their own for this.
    GmlImportChoice c{};
    StrCopyBounded(c.path, path, sizeof c.path);
    c.autoStyleOff = gAutoStyleOff;
    c.import = GmlImportCreate(path);
    if (!c.import) {
        ShowWarningBox(GmlNotImportedText(path).c_str());
        return 0;
    }
    // Kept in named strings so that the pointers given to defs stay valid until the dialog has
    // returned.
    const std::string title = LoadResString(kStrGmlImportTitle), tables = LoadResString(kStrGmlImportTables);
    const std::string on = LoadResString(kStrGmlAutoStyleOn), off = LoadResString(kStrGmlAutoStyleOff);
    const std::string ok = ButtonCaption(kStrButtonOk), cancel = ButtonCaption(kStrButtonCancel);
    const PwlControlDef defs[] = {
        DialogDef(kPwlTypeModal, 40, 40, 210, 280, title.c_str(), 0),
        DialogDef(kPwlCtlText, 6, 8, 16, 230, tables.c_str(), 3),
        DialogDef(kPwlCtlListBox, 18, 8, 110, 230, "", kIdTables),
        DialogDef(kPwlCtlRadio, 116, 8, 126, 230, on.c_str(), kIdAutoOn),
        DialogDef(kPwlCtlRadio, 128, 8, 138, 230, off.c_str(), kIdAutoOff, kPwlCtlRadioGroupEnd),
        DialogDef(kPwlCtlPushButton, 146, 8, 160, 70, ok.c_str(), 1, kPwlCtlDefault),
        DialogDef(kPwlCtlPushButton, 146, 78, 160, 140, cancel.c_str(), 2),
        DialogDef(kPwlCtlPushButton, 146, 148, 160, 210, "Help", kIdHelp),
        PwlControlDef{},
    };
    RunNumberedDialog(kGmlChooserDialog, defs, kDlgEventMask, GmlImportChooserProc,
                      reinterpret_cast<PwlAttrValue>(&c));
    if (!c.accepted) {
        GmlImportDestroy(c.import);
        return 0;
    }
    // Remembered only after OK, so a cancelled dialog does not change the style the next one
    // starts with.
    gAutoStyleOff = c.autoStyleOff;
    if (c.allTables) {
        // The tables go where the user says, starting from the file's own folder.
        char folder[kPathSize] = {};
        StrCopyBounded(folder, path, sizeof folder);
        // Cuts after the slash, which stays: "/in/roads.gml" becomes "/in/".
        if (char* slash = std::strrchr(folder, '/')) slash[1] = '\0';
        Flag16 all = 0;
        if (ChooseFolderDialog(folder, sizeof folder)) {
            CursorBeginWait();
            all = GmlImportAllLayers(&c, folder, made);
        }
        // Also covers a cancelled folder choice, where GmlImportAllLayers never ran.
        GmlImportDestroy(c.import);
        return all;
    }
    // The import reads the file again through an object of its own.
    const std::string layer = c.tableName;
    GmlImportDestroy(c.import);
    char target[kPathSize];
    StrCopyBounded(target, GmlLayerTablePath(path, layer.c_str()).c_str(), sizeof target);
    FileKind kind = 1;
    // target goes in as the suggested path and is then the path imported into. A result other than
    // 2 ends the flow with nothing imported.
    if (FileDlgSaveAs(target, LoadResString(kStrSaveImportedTable), 0x40020, &kind, nullptr, nullptr) != 2)
        return 0;
    const Flag16 done = RunImport(c, layer.c_str(), target);
    if (done) {
        GmlImportDialogEnd();
        if (made) made->push_back(target);
    }
    return done;
}

// Works in two passes: first every target path is worked out and conflicts are settled, then the
// imports run, so a refusal leaves all tables as they were. Returns 1 when at least one table was
// made, even if others failed. It overwrites tableName and empties path in the caller's choice.
Flag16 GmlImportAllLayers(GmlImportChoice* c, const char* folder, std::vector<std::string>* made) {
    if (!c || !folder) return 0;
    const char** names = nullptr;
    int count = 0;
    if (!GmlImportListTables(c->import, &names, &count) || count <= 0) return 0;
    // Copied into strings of its own, because the import object that supplied the names is
    // destroyed next.
    std::vector<std::string> layers(names, names + count);
    // Each import makes an object of its own in the library's one place.
    GmlImportDestroy(c->import);
    struct Target {
        std::string layer, path, shown;
        bool exists, inUse;
    };
    std::vector<Target> targets;
    std::string dir = folder;
    if (!dir.empty() && dir.back() != '/') dir += '/';
    const char* slash = std::strrchr(c->path, '/');
    // The source's file name moved into the chosen folder: "/in/roads.gml" with folder "/out"
    // gives "/out/roads.gml". Only the target paths are derived from it; the import still reads
    // c->path.
    const std::string source = dir + (slash ? slash + 1 : c->path);
    bool anyExists = false, anyInUse = false;
    for (const std::string& l : layers) {
        Target t{l, GmlLayerTablePath(source.c_str(), l.c_str()), {}, false, false};
        // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole path is taken.
        std::string stem = t.path.substr(t.path.rfind('/') + 1);
        if (const std::size_t dot = stem.rfind('.'); dot != std::string::npos) stem.resize(dot);
        t.shown = stem + LoadResString(kStrDxfTableExt);
        t.exists = GmlPathExists(t.path);
        t.inUse = t.exists && PathIsInUse(t.path.c_str());
        anyExists = anyExists || t.exists;
        anyInUse = anyInUse || t.inUse;
        targets.push_back(std::move(t));
    }
    if (anyExists) {
        // In use, only those are named and nothing is imported; else the user
        // agrees to replace the existing ones.
        std::string listed;
        for (const Target& t : targets)
            if (anyInUse ? t.inUse : t.exists) listed += t.shown + ",\n";
        // Turns the last comma into a full stop: "a,\nb,\n" has 6 characters, and position 4 holds
        // that comma. The list cannot be empty here, since one of the two flags was set by a
        // target that the loop above also picks.
        listed.replace(listed.size() - 2, 1, ".");
        if (anyInUse) {
            ShowWarningBox(MessageFill(LoadResString(kStrGmlImportInUse), {listed.c_str()}).c_str());
            return 0;
        }
        const std::string question = MessageFill(LoadResString(kStrGmlImportExists), {listed.c_str()});
        if (AskQuestion(ButtonCaption(kStrButtonOk), ButtonCaption(kStrButtonCancel), nullptr,
                        question.c_str()) != 1)
            return 0;
    }
    // A table that cannot be imported (a bad feature in it) leaves the others
    // to be imported and shown; the tables not made, each with its reason,
    // are told in one box at the end. Only the user's stop ends them all.
    int imported = 0;
    std::string failed;
    for (const Target& t : targets) {
        StrCopyBounded(c->tableName, t.layer.c_str(), sizeof c->tableName);
        // Errors are left in the queue rather than shown, so that the code below can collect them
        // for the one box at the end.
        if (RunImport(*c, t.layer.c_str(), t.path, 0)) {
            ++imported;
            if (made) made->push_back(t.path);
            continue;
        }
        // The reason is taken out of the queue, where it would fail the next
        // table's statement (the file is named once, above the list).
        std::string why;
        ErrEntryView e{};
        for (int i = 0; ErrGetEntry(i, &e); ++i) {
            if (!why.empty()) why += ' ';
            // For the general import failure only its second text, when present, is taken; other
            // entries are formatted whole. Several entries are joined by spaces.
            why += e.messageId == kMsgGmlImportFailed && e.text2 ? e.text2 : ErrFormatEntry(i);
        }
        while (!why.empty() && (why.back() == '\n' || why.back() == ' ')) why.pop_back();
        // Must be asked before ErrClear, which empties the queue it looks in.
        const bool stopped = ErrIsQueued(kMsgGmlImportStopped) != 0;
        ErrClear();
        failed += t.layer + ": " + why + "\n";
        // The table being imported at the stop is already in the failed list; those after it are
        // neither tried nor listed.
        if (stopped) break;
    }
    if (!failed.empty())
        ShowWarningBox(
            MessageFill(LoadResString(kMsgGmlTablesNotImported), {c->path, failed.c_str()}).c_str());
    // Cleared last, since both the import statements and the warning above read it.
    c->path[0] = '\0';
    return imported > 0 ? 1 : 0;
}

// Opens whatever was made, so after a partly failed import of all layers the successful tables
// still appear.
Flag16 GmlOpenFile(const char* path) {
    std::vector<std::string> made;
    if (!GmlImportFile(path, &made)) return 0;
    return ImportedTablesOpenAsMaps(made);
}
