// Table > Import and Export: the kind the file dialog returns chooses the
// reader or writer; drawings go through the DXF front end, tables through
// the Import and Export statements. Delimited text and dBASE files take
// their options (delimiter, titles, character set) from the driver's options
// dialog, which the file dialog's hook runs for those kinds.
#include "commands/importexport.h"

#include <cstring>
#include <string>
#include <vector>

#include "commands/dlgvalues.h"
#include "commands/pickers.h"
#include "commands/projchooser.h"
#include "commands/tablecmds.h"
#include "coordsys/prjlist.h"
#include "core/charset.h"
#include "core/errors.h"
#include "core/messages.h"
#include "core/path.h"
#include "core/strings.h"
#include "dialogs/dlgdef.h"
#include "dialogs/dlghelp.h"
#include "dialogs/dlgrun.h"
#include "dialogs/filedlgrun.h"
#include "dialogs/prefsfile.h"
#include "frame/help.h"
#include "frame/recent.h"
#include "interchange/dxfcommand.h"
#include "interchange/gmldialog.h"
#include "kestrel/runtext.h"
#include "kestrel/wsexport.h"
#include "pwlwin/src/pwl_ctl.h"
#include "pwlwin/src/pwl_window.h"
#include "res/msgids.h"
#include "tables/predicates.h"
#include "tables/shapefile.h"

namespace {

// File kinds this code branches on. Interchange, drawing and GML files each have their own route,
// while kinds 4 and 85 share the delimited text route and differ in their delimiter.
constexpr int kImpExpInterchangeKind = 22;
constexpr int kImpExpDxfKind = 26;
constexpr int kImpExpGmlKind = 81;
constexpr int kImpExpDelimitedKind = 4;
constexpr int kImpExpDbaseKind = 18;
constexpr int kImpExpCsvKind = 85;

// The kinds the import and export dialogs start from. Each is replaced only after its own dialog
// has been accepted, so a cancel leaves the last choice in place, and importing does not change
// what exporting offers.
int gImportKind = kImpExpInterchangeKind;
int gExportKind = kImpExpInterchangeKind;
// The delimiter the delimited-text dialog offers next (other than a tab).
char gLastOtherDelimiter = ';';

// Keeps the closing slash: "/data/roads.tab" gives "/data/", while a bare "roads.tab" or a null
// path gives an empty string.
std::string ImpExpFolderOf(const char* path) {
    std::string p = path ? path : "";
    std::size_t slash = p.find_last_of('/');
    return slash == std::string::npos ? std::string() : p.substr(0, slash + 1);
}

// Only whether something was found matters here; the name written to `found` is dropped. The
// answer decides whether a statement gets its overwrite clause.
bool ImpExpExists(const char* path) {
    char found[kPathSize];
    return PathFindCase(path, found, sizeof found) != 0;
}

// A kind no reader or writer is built for is named by its extension.
void ReportKindNotAvailable(const char* what, int kind) {
    std::string name = std::string(what) + " " + FileKindExtension(kind) + " files";
    ReportError(kSevError, kMsgNotAvailable, name.c_str());
}

bool DelimitedKind(int kind) {
    return kind == kImpExpDelimitedKind || kind == kImpExpCsvKind;
}

// The options clauses of a delimited file: a delimiter other than the tab,
// the character set and the titles.
std::string TextOptionClauses(const TextFileOptions& o, bool delimited) {
    // The clauses are joined in a fixed order: delimiter, character set, titles. A comma file with
    // titles gets all three, a tab file without titles gets the character set alone, and so does a
    // dBASE file, because its caller passes `delimited` as false.
    std::string text;
    if (delimited && o.delimiter != '\t') {
        // The delimiter is made a one-character string so that it can be quoted in the same way as
        // a path.
        char one[2] = {o.delimiter, 0};
        text += MessageFill(LoadResString(kStrExportDelimiter), {QuotedPath(one).c_str()});
    }
    text += MessageFill(LoadResString(kStrExportCharset), {QuotedPath(CsName(o.charset)).c_str()});
    if (delimited && o.titles) text += LoadResString(kMsgWordTitlesJoined);
    return text;
}

// The options dialogs: 2710 for delimited text (2710 titled 3286 for comma
// files, whose delimiter is fixed), 2720 for dBASE (the character set alone).
enum : int {
    kIdOptTab = 4,
    kIdOptOther = 5,
    kIdOptOtherText = 6,
    kIdOptTitles = 7,
    kIdOptCharset = 8,
    kIdOptHelp = 9,
    kIdOptCharsetLabel = 10,
    kIdOptDelimiterBox = 11,
};
enum : int { kIdDbfCharset = 4, kIdDbfHelp = 9, kIdDbfCharsetLabel = 10 };

// What an options dialog works on. It lives on the stack of the function that runs the dialog, and
// the window holds only a pointer to it. `options` is written on OK alone, `number` is the help
// topic, and `ok` stays false when the window is cancelled or closed.
struct OptionsDialog {
    TextFileOptions* options;
    int kind;
    int number;
    bool ok = false;
};

// Reads the character set codes from a resource string separated by semicolons; empty entries and
// spaces before a number are skipped, so "3;; 7" gives 3 and 7. The list is rebuilt on each call,
// and FillCharsetList and ChosenCharset both depend on getting the same order from it.
std::vector<int> CharsetChoices() {
    std::vector<int> codes;
    int numbers[64];
    int n = 0;
    const char* list = LoadResString(kStrCharsetChoices);
    for (const char* p = list; p && *p;) {
        while (*p == ';' || *p == ' ') ++p;
        if (!*p) break;
        numbers[n++] = std::atoi(p);
        while (*p && *p != ';') ++p;
        // Stops as soon as the array is full, so a longer list is cut at 64 entries and the next
        // store cannot run past the end.
        if (n == 64) break;
    }
    // Codes without a name are dropped here, before the list is filled, so a row in the control
    // and an index in this vector mean the same entry.
    for (int i = 0; i < n; ++i)
        if (CsName(numbers[i])[0]) codes.push_back(numbers[i]);
    return codes;
}

// Fills the control and selects the row of `charset`. A character set that is not among the
// choices shows the first row.
void FillCharsetList(PwlWindow* w, int id, int charset) {
    std::vector<int> codes = CharsetChoices();
    std::vector<std::string> names;
    int chosen = 0;
    for (std::size_t i = 0; i < codes.size(); ++i) {
        names.push_back(CsName(codes[i]));
        if (codes[i] == charset) chosen = static_cast<int>(i);
    }
    CtlComboSetItems(w, id, names, 0);
    DlgListChoose(w, id, chosen);
}

// Turns the selected row back into a code through the same list that filled the control. With no
// selection, or an index outside the list, the caller's `otherwise` is returned, which is the
// value the dialog started with.
int ChosenCharset(PwlWindow* w, int id, int otherwise) {
    std::vector<int> codes = CharsetChoices();
    int at = DlgListChosenIndex(w, id);
    return at >= 0 && at < static_cast<int>(codes.size()) ? codes[static_cast<std::size_t>(at)] : otherwise;
}

// Keeps the radio buttons and the text field in step: the field takes input only while the other
// delimiter is chosen.
void ShowDelimiterChoice(PwlWindow* w, bool tab) {
    DlgCheckRadio(w, tab ? kIdOptTab : kIdOptOther, kIdOptTab, kIdOptOther);
    if (PwlWindow* edit = pwl_ctl_get(w, kIdOptOtherText)) pwl_win_enable(edit, tab ? 0 : 1);
}

std::int32_t TextOptionsProc(PwlWindow* w, PwlEvent* e) {
    auto* d = reinterpret_cast<OptionsDialog*>(pwl_win_get_data(w));
    if (!d) return 1;
    const bool csv = d->kind == kImpExpCsvKind;
    if (e->kind == kPwlEvCreate) {
        pwl_win_set_title(w, LoadResString(csv ? kStrCsvOptionsTitle : kStrTextOptionsTitle));
        const bool tab = d->options->delimiter == '\t';
        // With a tab in use the field still gets the last other delimiter, a semicolon at first,
        // so switching to the other button has a character ready.
        char other[2] = {tab ? gLastOtherDelimiter : d->options->delimiter, 0};
        DlgSetItemText(w, kIdOptOtherText, other);
        DlgLimitText(w, kIdOptOtherText, 1);
        ShowDelimiterChoice(w, tab);
        // This must come after ShowDelimiterChoice. A comma file counts as having another
        // delimiter, so that call has just enabled the text field, and the loop then disables all
        // three delimiter controls.
        for (int id : {kIdOptTab, kIdOptOther, kIdOptOtherText})
            if (csv)
                if (PwlWindow* c = pwl_ctl_get(w, id)) pwl_win_enable(c, 0);
        if (PwlWindow* box = pwl_ctl_get(w, kIdOptTitles))
            pwl_ctl_set_checked(box, d->options->titles ? 1 : 0);
        FillCharsetList(w, kIdOptCharset, d->options->charset);
        return 1;
    }
    // Closing the window acts as Cancel: `ok` is still false and the options have not been
    // touched.
    if (e->kind == kPwlEvClose) {
        pwl_win_destroy(w);
        return 1;
    }
    if (e->kind != kPwlEvControl) return 1;
    switch (e->control.id) {
        case 1: {
            // The delimiter is worked out in a local first, and the options are written only once
            // it has been accepted. The tab is the starting value, so it also serves the tab
            // button.
            char delimiter = '\t';
            if (csv) {
                delimiter = ',';
            } else if (!pwl_ctl_is_checked(pwl_ctl_get(w, kIdOptTab))) {
                std::string other = DlgControlText(w, kIdOptOtherText);
                // An empty text means a tab; a quote or a line end cannot separate fields.
                if (!other.empty()) delimiter = other[0];
                if (delimiter == '"') {
                    ReportError(kSevError, kMsgPlainText, LoadResString(kMsgTextDelimiterRefused));
                    ErrFlush(1);
                    DlgFocusControl(w, kIdOptOtherText);
                    // Returning here keeps the dialog open with the options unchanged, so the user
                    // can correct the character and press OK again.
                    return 1;
                }
            }
            d->options->delimiter = delimiter;
            // Neither a tab nor the fixed comma of a comma file is remembered, so the next
            // delimited text dialog offers the last delimiter the user really typed.
            if (delimiter != '\t' && !csv) gLastOtherDelimiter = delimiter;
            d->options->titles = pwl_ctl_is_checked(pwl_ctl_get(w, kIdOptTitles)) ? 1 : 0;
            d->options->charset = ChosenCharset(w, kIdOptCharset, d->options->charset);
            // Must be set before the caller looks at the result: RunTextOptions reads `ok` after
            // the dialog has run, and it is the only sign that OK was pressed.
            d->ok = true;
            pwl_win_destroy(w);
            return 1;
        }
        case 2:
            pwl_win_destroy(w);
            return 1;
        case kIdOptTab:
        case kIdOptOther:
            // For a comma file the choice is left alone, since ShowDelimiterChoice could enable
            // the text field again.
            if (!csv) ShowDelimiterChoice(w, e->control.id == kIdOptTab);
            return 1;
        case kIdOptTitles:
            // The box does not keep its own state: the handler flips the mark on each press, and
            // OK later reads it back from the control.
            if (PwlWindow* box = pwl_ctl_get(w, kIdOptTitles))
                pwl_ctl_set_checked(box, pwl_ctl_is_checked(box) ? 0 : 1);
            return 1;
        case kIdOptHelp:
            ShowHelpTopic(1, d->number);
            return 1;
        default:
            return 1;
    }
}

// Works like TextOptionsProc but changes the character set alone; the delimiter and titles keep
// the values the caller put there.
std::int32_t DbaseOptionsProc(PwlWindow* w, PwlEvent* e) {
    auto* d = reinterpret_cast<OptionsDialog*>(pwl_win_get_data(w));
    if (!d) return 1;
    if (e->kind == kPwlEvCreate) {
        pwl_win_set_title(w, LoadResString(kStrDbaseOptionsTitle));
        FillCharsetList(w, kIdDbfCharset, d->options->charset);
        return 1;
    }
    if (e->kind == kPwlEvClose) {
        pwl_win_destroy(w);
        return 1;
    }
    if (e->kind != kPwlEvControl) return 1;
    if (e->control.id == 1) {
        d->options->charset = ChosenCharset(w, kIdDbfCharset, d->options->charset);
        d->ok = true;
        pwl_win_destroy(w);
    } else if (e->control.id == 2) {
        pwl_win_destroy(w);
    } else if (e->control.id == kIdDbfHelp) {
        ShowHelpTopic(1, d->number);
    }
    return 1;
}

Flag16 RunTextOptions(int kind, TextFileOptions* options) {
    std::string cancel = LoadResString(kStrCancel), delimiter = LoadResString(kStrTextOptionsDelimiter);
    std::string tab = LoadResString(kStrTextOptionsTab), other = LoadResString(kStrTextOptionsOther);
    std::string titles = LoadResString(kStrTextOptionsTitles),
                charset = LoadResString(kStrTextOptionsCharset);
    // The first entry is the window itself and the empty one ends the list. The four numbers are
    // top, left, bottom and right. The entries point into the strings above, so those must stay
    // alive until the dialog has run.
    const PwlControlDef defs[] = {
        DialogDef(kPwlTypeModal, 40, 40, 150, 230, "", 0),
        DialogDef(kPwlCtlGroupBox, 6, 8, 46, 180, delimiter.c_str(), kIdOptDelimiterBox),
        DialogDef(kPwlCtlRadio, 18, 16, 28, 80, tab.c_str(), kIdOptTab),
        DialogDef(kPwlCtlRadio, 30, 16, 40, 80, other.c_str(), kIdOptOther),
        DialogDef(kPwlCtlEdit, 29, 84, 41, 110, "", kIdOptOtherText),
        DialogDef(kPwlCtlCheckBox, 52, 8, 62, 180, titles.c_str(), kIdOptTitles),
        DialogDef(kPwlCtlText, 70, 8, 80, 80, charset.c_str(), kIdOptCharsetLabel),
        DialogDef(kPwlCtlListButton, 68, 84, 140, 180, nullptr, kIdOptCharset),
        DialogDef(kPwlCtlPushButton, 90, 14, 104, 64, "OK", 1, kPwlCtlDefault),
        DialogDef(kPwlCtlPushButton, 90, 70, 104, 120, cancel.c_str(), 2),
        DialogDef(kPwlCtlPushButton, 90, 126, 104, 176, "Help", kIdOptHelp),
        PwlControlDef{},
    };
    OptionsDialog d{options, kind, 2710};
    if (!RunNumberedDialog(2710, defs, kDlgEventMask, TextOptionsProc, reinterpret_cast<PwlAttrValue>(&d)))
        return 0;
    // The dialog having run is not enough; without OK the result is 0, which callers treat as a
    // cancel of the whole import or export.
    return d.ok ? 1 : 0;
}

Flag16 RunDbaseOptions(TextFileOptions* options) {
    std::string cancel = LoadResString(kStrCancel), charset = LoadResString(kStrTextOptionsCharset);
    const PwlControlDef defs[] = {
        DialogDef(kPwlTypeModal, 40, 40, 90, 230, "", 0),
        DialogDef(kPwlCtlText, 10, 8, 20, 80, charset.c_str(), kIdDbfCharsetLabel),
        DialogDef(kPwlCtlListButton, 8, 84, 80, 180, nullptr, kIdDbfCharset),
        DialogDef(kPwlCtlPushButton, 30, 14, 44, 64, "OK", 1, kPwlCtlDefault),
        DialogDef(kPwlCtlPushButton, 30, 70, 44, 120, cancel.c_str(), 2),
        DialogDef(kPwlCtlPushButton, 30, 126, 44, 176, "Help", kIdDbfHelp),
        PwlControlDef{},
    };
    OptionsDialog d{options, kImpExpDbaseKind, 2720};
    if (!RunNumberedDialog(2720, defs, kDlgEventMask, DbaseOptionsProc, reinterpret_cast<PwlAttrValue>(&d)))
        return 0;
    return d.ok ? 1 : 0;
}

// Dialog 2725: the character set, the projection (chosen with the
// projection chooser) and the object cache of a shapefile to register.
enum : int {
    kIdShpCharset = 4,
    kIdShpProjection = 6,
    kIdShpHelp = 9,
    kIdShpCache = 10,
    kIdShpCharsetLabel = 11,
    kIdShpProjectionName = 12
};

// `coordSys` is a working copy that the projection button edits. It goes into `choice` on OK only,
// so a projection chosen before a Cancel is discarded.
struct ShapefileDialog {
    ShapefileRegisterChoice* choice;
    CoordSysRec coordSys;
    bool ok = false;
};

// The chosen system beside its button: its name in the projection list, else its clause.
void ShapefileShowProjection(PwlWindow* w, const CoordSysRec* coordSys) {
    PwlWindow* label = pwl_ctl_get(w, kIdShpProjectionName);
    if (!label) return;
    char name[256] = {};
    // The clause is tried only if the list has no name for the system. If both fail the buffer is
    // emptied, so the label shows nothing rather than whatever a failed call may have left there.
    if (!CSysListFindName(coordSys, name, sizeof name) && !CoordSysToClause(coordSys, name, sizeof name, 0))
        name[0] = 0;
    pwl_win_set_title(label, name);
}

std::int32_t ShapefileOptionsProc(PwlWindow* w, PwlEvent* e) {
    auto* d = reinterpret_cast<ShapefileDialog*>(pwl_win_get_data(w));
    if (!d) return 1;
    if (e->kind == kPwlEvCreate) {
        pwl_win_set_title(w, LoadResString(kStrShapefileOptionsTitle));
        FillCharsetList(w, kIdShpCharset, d->choice->charset);
        ShapefileShowProjection(w, &d->coordSys);
        if (PwlWindow* box = pwl_ctl_get(w, kIdShpCache))
            pwl_ctl_set_checked(box, d->choice->persistentCache ? 1 : 0);
        return 1;
    }
    if (e->kind == kPwlEvClose) {
        pwl_win_destroy(w);
        return 1;
    }
    if (e->kind != kPwlEvControl) return 1;
    switch (e->control.id) {
        case 1:
            // OK is the one place where the three settings reach the caller's record, and they are
            // written together.
            d->choice->charset = ChosenCharset(w, kIdShpCharset, d->choice->charset);
            d->choice->coordSys = d->coordSys;
            d->choice->persistentCache = pwl_ctl_is_checked(pwl_ctl_get(w, kIdShpCache)) ? 1 : 0;
            d->ok = true;
            pwl_win_destroy(w);
            return 1;
        case 2:
            pwl_win_destroy(w);
            return 1;
        case kIdShpProjection: {
            Flag16 changed = 0;
            // The chooser edits the dialog's copy. The label is refreshed whatever `changed` says,
            // which does no more than show the same system again after a cancel.
            ChooseCoordSys(&d->coordSys, 1, &changed);
            ShapefileShowProjection(w, &d->coordSys);
            return 1;
        }
        case kIdShpCache:
            if (PwlWindow* box = pwl_ctl_get(w, kIdShpCache))
                pwl_ctl_set_checked(box, pwl_ctl_is_checked(box) ? 0 : 1);
            return 1;
        case kIdShpHelp:
            ShowHelpTopic(1, 2725);
            return 1;
        default:
            return 1;
    }
}

// The file dialogs call their hook as they close with a name: the options
// of the chosen kind are asked then; a cancel goes back as a cancelled dialog.
Flag16 ImportDlgHook(int event, FileKind kind, const char*, void* data) {
    if (event != 1 || !DelimitedKind(kind)) return 1;
    return ColumnCellForDriverType(kind, static_cast<TextFileOptions*>(data));
}

}  // namespace

// A comma file starts as comma with titles and delimited text as tab with titles. Other kinds get
// a tab and no titles, but for dBASE those two are never put into the statement.
TextFileOptions TextFileDefaults(int kind) {
    TextFileOptions o;
    o.delimiter = kind == kImpExpCsvKind ? ',' : '\t';
    o.titles = DelimitedKind(kind) ? 1 : 0;
    o.charset = SysCharset();
    return o;
}

// Resets `options` to the defaults of `kind` before asking, so earlier values do not carry over.
// Returns 0 for a null pointer or a cancelled dialog, and 1 at once for kinds that have no options
// dialog.
Flag16 ColumnCellForDriverType(int kind, TextFileOptions* options) {
    if (!options) return 0;
    *options = TextFileDefaults(kind);
    if (DelimitedKind(kind)) return RunTextOptions(kind, options);
    if (kind == kImpExpDbaseKind) return RunDbaseOptions(options);
    return 1;
}

ShapefileRegisterChoice ShapefileRegisterDefaults(const char* source) {
    ShapefileRegisterChoice c;
    int code = 0;
    // The character set named beside the shapefile wins if it can be read; otherwise, or without a
    // source, the system's own is used.
    c.charset = source && ShapefileCpgCharset(source, &code) == 1 ? code : SysCharset();
    std::string clause;
    // The tests run in order, and the first that fails leads to the preferred system: no source,
    // no projection clause found for it, or a clause that cannot be turned into a coordinate
    // system.
    if (!source || !ShapefilePrjClause(source, &clause) || !ClauseToCoordSys(&c.coordSys, clause.c_str(), 1))
        CSysFromPreferences(&c.coordSys);
    return c;
}

Flag16 ShapefileOptionsDialog(ShapefileRegisterChoice* choice) {
    if (!choice) return 0;
    std::string cancel = LoadResString(kStrCancel), charset = LoadResString(kStrTextOptionsCharset);
    std::string projection = LoadResString(kStrShapefileProjection),
                cache = LoadResString(kStrShapefileCache);
    const PwlControlDef defs[] = {
        DialogDef(kPwlTypeModal, 40, 40, 134, 270, "", 0),
        DialogDef(kPwlCtlText, 10, 8, 20, 80, charset.c_str(), kIdShpCharsetLabel),
        DialogDef(kPwlCtlListButton, 8, 84, 80, 180, nullptr, kIdShpCharset),
        DialogDef(kPwlCtlPushButton, 28, 8, 42, 80, projection.c_str(), kIdShpProjection),
        // The system chosen, by its name.
        DialogDef(kPwlCtlText, 30, 84, 58, 226, "", kIdShpProjectionName),
        DialogDef(kPwlCtlCheckBox, 64, 8, 74, 180, cache.c_str(), kIdShpCache),
        DialogDef(kPwlCtlPushButton, 82, 14, 96, 64, "OK", 1, kPwlCtlDefault),
        DialogDef(kPwlCtlPushButton, 82, 70, 96, 120, cancel.c_str(), 2),
        DialogDef(kPwlCtlPushButton, 82, 126, 96, 176, "Help", kIdShpHelp),
        PwlControlDef{},
    };
    // The dialog starts from a copy of the caller's system, so `choice` holds its old values
    // unless OK is pressed.
    ShapefileDialog d{choice, choice->coordSys};
    if (!RunNumberedDialog(2725, defs, kDlgEventMask, ShapefileOptionsProc,
                           reinterpret_cast<PwlAttrValue>(&d)))
        return 0;
    return d.ok ? 1 : 0;
}

// Unlike the import hook, this one also asks for dBASE options. `data` is the record ExportCommand
// gave the file dialog, so the answers are there when the dialog returns; a cancelled options
// dialog returns 0.
Flag16 ExportDlgHook(int event, FileKind kind, const char*, void* data) {
    if (event != 1) return 1;
    if (DelimitedKind(kind) || kind == kImpExpDbaseKind)
        return ColumnCellForDriverType(kind, static_cast<TextFileOptions*>(data));
    // A drawing's options come with its own export.
    return 1;
}

// Builds an Import statement and runs it. The options come before the Into clause because they
// describe the source, and the overwrite clause comes last, only if the target exists. A comma
// file thus gives source and type, delimiter, character set, titles, target; a dBASE file gives
// just source and target.
Flag16 ImportStatementRun(const char* source, const char* target, int kind, const TextFileOptions* options) {
    // The kind's word names what the file is, whatever its extension says.
    const char* word = kind == kImpExpInterchangeKind ? LoadResString(kStrTypeInterchange)
                       : DelimitedKind(kind)          ? LoadResString(kStrTypeDelimited)
                                                      : nullptr;
    std::string text = word ? MessageFill(LoadResString(kStrImportFrom), {QuotedPath(source).c_str(), word})
                            : "Import " + QuotedPath(source);
    if (DelimitedKind(kind) && options) text += TextOptionClauses(*options, true);
    text += MessageFill(LoadResString(kStrImportInto), {QuotedPath(target).c_str()});
    if (ImpExpExists(target)) text += LoadResString(kStrExportOverwrite);
    return RunStatementText(text.c_str(), 1);
}

// Serves dBASE as well as delimited text, and null `options` mean the defaults of the kind. Comma
// files use the same type word as delimited text, so the delimiter clause is what sets them apart.
// Here the options end the statement, after any overwrite clause.
Flag16 ExportDelimitedRun(const char* alias, const char* path, int kind, const TextFileOptions* options) {
    TextFileOptions o = options ? *options : TextFileDefaults(kind);
    const char* word = LoadResString(kind == kImpExpDbaseKind ? kStrExportTypeDbase : kStrTypeDelimited);
    std::string text = MessageFill(LoadResString(kStrExportInto), {alias, QuotedPath(path).c_str(), word});
    if (ImpExpExists(path)) text += LoadResString(kStrExportOverwrite);
    text += TextOptionClauses(o, DelimitedKind(kind));
    return RunStatementText(text.c_str(), 1);
}

// Drawings and GML files leave early, through their own importers. Any other kind is imported into
// a table whose name the user confirms, and a cancel in the options or the save dialog returns 0
// before a statement has run.
Flag16 OpenFileByKind(const char* path, int kind) {
    // A drawing opens as the tables it made, each in a map, as an opened file does.
    if (kind == kImpExpDxfKind) return DxfOpenDrawing(path);
    if (kind == kImpExpGmlKind) return GmlImportFile(path, nullptr);
    char target[kPathSize] = {};
    // The save dialog opens with a target name derived from the source path.
    PathCompanionName(target, path);
    TextFileOptions options = TextFileDefaults(kind);
    // A delimited file's options first: they tell how its rows are read.
    if (DelimitedKind(kind) && !ImportDlgHook(1, kind, path, &options)) return 0;
    FileKind targetKind = 1;
    if (FileDlgSaveAs(target, LoadResString(kStrSaveImportedTable), 0x40060, &targetKind, nullptr, nullptr) !=
        2)
        return 0;
    Flag16 ok = ImportStatementRun(path, target, kind, &options);
    RecentFilesAdd(target, 1, 1, 1);
    return ok;
}

Flag16 ImportCommand() {
    char path[kPathSize] = {};
    PrefsGetKindFolder(kImpExpInterchangeKind, path, sizeof path);
    FileKind kind = gImportKind;
    // A result of 2 means a file was chosen. Anything else ends here, before the kind or the
    // folder is remembered.
    if (FileDlgOpen(path, LoadResString(kStrImportTitle), 4, &kind, nullptr) != 2) return 0;
    gImportKind = kind;
    // Import and export both store their folder under the interchange kind, whatever kind was
    // picked, so the next import starts in the folder last used by either.
    PrefsSetKindFolder(kImpExpInterchangeKind, ImpExpFolderOf(path).c_str());
    return OpenFileByKind(path, kind);
}

// Exports without asking: the null options make ExportDelimitedRun take the defaults of the kind.
Flag16 ExportByKind(const char* alias, const char* path, int kind) {
    return ExportByKindWith(alias, path, kind, nullptr);
}

Flag16 ExportByKindWith(const char* alias, const char* path, int kind, const TextFileOptions* options) {
    if (DelimitedKind(kind) || kind == kImpExpDbaseKind)
        return ExportDelimitedRun(alias, path, kind, options);
    if (kind == kImpExpDxfKind) return DxfExportTable(alias, path);
    if (kind == kImpExpInterchangeKind) return BuildExportStatementSimple(alias, path);
    // Reached by kinds that have no writer above; the user is told and the export counts as
    // failed.
    ReportKindNotAvailable("Export to", kind);
    return 0;
}

Flag16 ExportCommand() {
    std::vector<std::string> names;
    if (!DlgChooseTable(2555, TblIsNotTemporary, &names, 0) || names.empty()) return 0;
    // An empty name from the chooser stands for the selection, which a statement has to call by
    // its own name. The default path below is still made from the name as chosen.
    std::string alias = names[0].empty() ? std::string(kSelectionName) : names[0];
    char path[kPathSize] = {};
    StrCopyBounded(path, TableDefaultPath(names[0], gExportKind).c_str(), sizeof path);
    FileKind kind = gExportKind;
    // These defaults suit the kind the dialog opens with. If the user changes to another delimited
    // kind or to dBASE, ExportDlgHook resets the record for the final kind before asking.
    TextFileOptions options = TextFileDefaults(kind);
    if (FileDlgSaveEx(path, LoadResString(kStrExportTitle), 0x10, &kind, ExportDlgHook, &options, 0) != 2)
        return 0;
    gExportKind = kind;
    PrefsSetKindFolder(kImpExpInterchangeKind, ImpExpFolderOf(path).c_str());
    return ExportByKindWith(alias.c_str(), path, kind, &options);
}
