// File > Open, Open Workspace and Run Program.
#include "commands/fileopen.h"

#include <cstdio>
#include <cstring>

#include "commands/importexport.h"
#include "commands/tablefacts.h"
#include "coordsys/prjlist.h"
#include "core/boxes.h"
#include "core/charset.h"
#include "core/errors.h"
#include "core/file.h"
#include "core/identifier.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/path.h"
#include "core/strings.h"
#include "core/utils.h"
#include "dialogs/accessdlg.h"
#include "dialogs/filedlgrun.h"
#include "dialogs/prefsfile.h"
#include "frame/recent.h"
#include "kestrel/runtext.h"
#include "kestrel/windows.h"
#include "raster/rastertable.h"
#include "res/msgids.h"
#include "tables/tablerec.h"
#include "winkinds/registry.h"
#include "winkinds/winkind.h"

namespace {

// Turns files chosen in dialogs into statements and runs them. FileOpenCommand sorts by kind:
// workspaces and programs are run, tables are opened, and foreign files first get a definition
// file that registers them, which is then opened as a table. OpenTableFromDialog is where these
// tables arrive; it opens the table, shows it in a map or browser and adds it to the recent files.
// gPreferredView carries the dialog's choice of view there, and gRememberedKind keeps the file
// kind from one command to the next.
constexpr int kKindTable = 1;
constexpr int kKindWorkspace = 3;
constexpr int kKindProgram = 16;
constexpr int kKindServerTable = 75;
constexpr int kKindDelimited = 4;
constexpr int kKindDbase = 18;
constexpr int kKindLotus1 = 19;
constexpr int kKindLotus2 = 20;
constexpr int kKindExcel = 21;
constexpr int kKindAccess = 63;
constexpr int kKindRaster = 44;
constexpr int kKindGrid = 69;
constexpr int kKindShapefile = 76;

int gRememberedKind = kKindTable;
// Flags, not one value: OpenTableFromDialog tests single bits and may change this between the
// files of one Open command.
std::int32_t gPreferredView = kViewAutomatic;
char gLastWorkspace[kPathSize] = {};

// Keeps the closing slash, so cutting the path at the folder's length leaves the file name:
// "data/roads.dbf" gives "data/", 5 characters, and then "roads.dbf". A bare name gives an empty
// folder.
std::string FolderOfPath(const std::string& path) {
    std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Whether a definition file registers `source`: its File line names it, or
// it has none (its data file is the one beside it) and its type is the word's.
bool DefinitionNamesFile(const char* definition, const char* source, const char* word) {
    std::FILE* f = std::fopen(definition, "rb");
    if (!f) return false;
    char text[4096];
    // One byte is kept back for the zero that the string searches need. What lies beyond the first
    // 4095 bytes is not seen.
    std::size_t n = std::fread(text, 1, sizeof text - 1, f);
    std::fclose(f);
    text[n] = '\0';
    // Folders are left out of the comparison; the File line is matched by the bare name.
    std::string name = std::string(source).substr(FolderOfPath(source).size());
    // The definition writes the name as a statement string, inner quotes doubled.
    char quoted[2 * kPathSize + 4];
    StrQuoteDouble(quoted, name.c_str(), sizeof quoted);
    std::string want = std::string("File ") + quoted;
    bool fileLine = false;
    for (const char* p = text; (p = std::strstr(p, "File ")) != nullptr; ++p) {
        // Case is ignored. The closing quote belongs to the wanted text, so a longer name with the
        // same start does not match.
        if (StrEqualNoCaseN(p, want.c_str(), want.size())) return true;
        // A File line naming something else rules out the match by type below, but the search goes
        // on, as a later line may still fit.
        fileLine = true;
    }
    // The blank after the word keeps it from matching the start of a longer type name.
    return !fileLine && std::strstr(text, (std::string("Type ") + word + " ").c_str()) != nullptr;
}

// The definition of one table of an Access database: in the database's
// folder, named after the table, cut so that the path with ".TAB" fits.
std::string AccessDefinitionPath(const char* database, const char* table) {
    std::string folder = FolderOfPath(database);
    std::string name = table;
    // A slash in a table name would otherwise be read as a folder.
    for (char& c : name)
        if (c == '/' || c == '\\') c = '_';
    // The comparison comes first because the subtraction is unsigned and would wrap for a long
    // folder. If kPathSize were 260, a folder of 20 characters would leave 259 - 20 - 4 = 235 for
    // the name.
    std::size_t room = kPathSize - 1 > folder.size() + 4 ? kPathSize - 1 - folder.size() - 4 : 0;
    if (name.size() > room) name.resize(room);
    return folder + name + ".TAB";
}

// Whether a definition registers this table of this database.
bool DefinitionNamesAccessTable(const char* definition, const char* database, const char* table) {
    // The tables of one database share its file name, so matching the database is not enough; the
    // Table clause tells them apart.
    if (!DefinitionNamesFile(definition, database, "ACCESS")) return false;
    std::FILE* f = std::fopen(definition, "rb");
    if (!f) return false;
    char text[4096];
    std::size_t n = std::fread(text, 1, sizeof text - 1, f);
    std::fclose(f);
    text[n] = '\0';
    char quoted[2 * kAccessTableNameMax + 4];
    StrQuoteDouble(quoted, table, sizeof quoted);
    std::string want = std::string("Table ") + quoted;
    // Tried at every position because the comparison ignores case, which strstr does not.
    for (const char* p = text; *p; ++p)
        if (StrEqualNoCaseN(p, want.c_str(), want.size())) return true;
    return false;
}

// Registers one table of a database beside it (or takes its registration)
// and opens it; the password goes only into statements that are not recorded.
Flag16 OpenAccessTable(const char* database, const char* table, const char* password) {
    std::string definition = AccessDefinitionPath(database, table);
    char found[kPathSize];
    // An existing definition is opened when it belongs to this table and refused when it does not;
    // it is not overwritten in either case.
    if (PathFindCase(definition.c_str(), found, sizeof found)) {
        if (!DefinitionNamesAccessTable(found, database, table)) {
            ReportError(kSevError, kMsgDefinitionOfAnother, found);
            return 0;
        }
        return OpenTableFromDialog(password, found);
    }
    // In the worst case each character is a quote and doubles; the 4 leaves room for the outer
    // quotes and the zero.
    char quotedDb[2 * kPathSize + 4], quotedTable[2 * kAccessTableNameMax + 4], quotedDef[2 * kPathSize + 4];
    StrQuoteDouble(quotedDb, database, sizeof quotedDb);
    StrQuoteDouble(quotedTable, table, sizeof quotedTable);
    StrQuoteDouble(quotedDef, definition.c_str(), sizeof quotedDef);
    std::string text = std::string(LoadResString(kStrStmtRegisterTable));
    std::size_t at = text.find("%s");
    if (at == std::string::npos) return 0;
    text.replace(at, 2, quotedDb);
    // The search starts behind the inserted name, so a "%s" in the database's own path is not
    // taken for the placeholder.
    at = text.find("%s", at + std::strlen(quotedDb));
    if (at == std::string::npos) return 0;
    text.replace(at, 2, std::string("ACCESS Table ") + quotedTable);
    Flag16 ok = 0;
    if (password && password[0]) {
        char quotedPassword[2 * kAccessPasswordMax + 4];
        StrQuoteDouble(quotedPassword, password, sizeof quotedPassword);
        // The password clause belongs before " Into". Searching from the end finds the statement's
        // own word even if the path or table name contains the same text; the definition's name is
        // added afterwards.
        std::size_t into = text.rfind(" Into");
        text.insert(into == std::string::npos ? text.size() : into,
                    std::string(" Password ") + quotedPassword);
        ok = ExecStatementText((text + " " + quotedDef).c_str(), 1);
    } else {
        ok = RunStatementText((text + " " + quotedDef).c_str(), 1);
    }
    // The password is passed on because opening is a statement of its own and needs it again.
    return ok ? OpenTableFromDialog(password, definition.c_str()) : 0;
}

// An Access database chosen in the Open dialog: its password when it has
// one, the tables the user picks, each registered and opened.
Flag16 OpenAccessDatabase(const char* database) {
    char password[kAccessPasswordMax + 1] = {};
    int version = 0;
    if (!AccessFileCheck(database, password, &version)) return 0;
    AccessChooserData data{};
    int chosen = 0;
    if (!AccessTableDialog(database, password, &data, &chosen)) {
        // The dialog may have stored a handle before it was cancelled, so it is freed on this way
        // out too.
        FreeHandle(&data.chosen);
        return 0;
    }
    Flag16 ok = 0;
    for (int i = 0; i < chosen; ++i) {
        char name[kAccessTableNameMax + 1] = {};
        // An entry that cannot be read is skipped and leaves the result as it was.
        if (!KeyListGetNth(data.chosen, i, name, sizeof name, nullptr, 0)) continue;
        ok = OpenAccessTable(database, name, password);
        // Errors are shown table by table and the loop goes on, so one bad table does not keep the
        // others closed. The value returned is that of the last table tried.
        if (!ok) ErrFlush(1);
    }
    FreeHandle(&data.chosen);
    return ok;
}

// A shapefile chosen in the Open dialog: where its table's definition goes
// (a save dialog, in the folder kept for shapefile definitions, else beside
// it), then its character set, coordinate system and cache; the Register
// Table statement writes the definition. *cancelled tells a cancel apart
// from a failure.
Flag16 RegisterShapefile(const char* path, std::string* definition, bool* cancelled) {
    *cancelled = false;
    char tab[kPathSize] = {};
    // The suggestion starts as a companion of the shapefile and moves to the kept folder if there
    // is one.
    PathCompanionName(tab, path);
    char folder[kPathSize] = {};
    PrefsGetKindFolder(kKindShapefile, folder, sizeof folder);
    // A kept folder that no longer exists is passed over in favour of the shapefile's own.
    if (folder[0] && PathIsFolder(folder)) {
        std::string kept = folder;
        if (kept.back() != '/') kept += '/';
        kept += std::string(tab).substr(FolderOfPath(tab).size());
        StrCopyBounded(tab, kept.c_str(), sizeof tab);
    }
    FileKind kind = kKindTable;
    // A 2 means that a name was confirmed. Other results count as a cancel, so the caller reports
    // nothing.
    if (FileDlgSaveAs(tab, LoadResString(kStrShapefileDefinitionTitle), 0x40060, &kind, nullptr, nullptr) !=
        2) {
        *cancelled = true;
        return 0;
    }
    // Kept as soon as the name is confirmed, even if the options dialog is cancelled next.
    PrefsSetKindFolder(kKindShapefile, FolderOfPath(tab).c_str());
    ShapefileRegisterChoice choice = ShapefileRegisterDefaults(path);
    if (!ShapefileOptionsDialog(&choice)) {
        *cancelled = true;
        return 0;
    }
    char clause[301] = {};
    // From here on a 0 is a failure and not a cancel: *cancelled stays false and FileOpenCommand
    // reports it.
    if (!CoordSysToClause(&choice.coordSys, clause, sizeof clause, 1)) return 0;
    std::string text = StatementWithQuoted(kStrStmtRegisterTable, path);
    std::size_t at = text.find("%s");
    if (at == std::string::npos) return 0;
    char charset[64];
    StrQuoteDouble(charset, CsName(choice.charset), sizeof charset);
    // The type, character set, coordinate system and cache setting go in as one piece where the
    // statement expects its type; the definition's name follows at the end.
    text.replace(at, 2,
                 std::string(LoadResString(kStrTypeShapefile)) + " Charset " + charset + " " + clause +
                     " PersistentCache " + (choice.persistentCache ? "On" : "Off"));
    char quoted[2 * kPathSize + 4];
    StrQuoteDouble(quoted, tab, sizeof quoted);
    text += std::string(" ") + quoted;
    if (!RunStatementText(text.c_str(), 1)) return 0;
    *definition = tab;
    return 1;
}

}  // namespace

std::int32_t OpenDlgGetFlags() {
    return gPreferredView;
}

void OpenDlgSetFlags(std::int32_t view) {
    gPreferredView = view;
}

// Gives the live buffer and not a copy. Whoever writes to it has to stay within kPathSize, as
// RunFilesCommand does with its lastPath.
char* LastWorkspaceBuffer() {
    return gLastWorkspace;
}

Flag16 CmdOpenReportFile1803(std::int32_t) {
    constexpr FileKind kReportKind = 70;
    char path[kPathSize] = "";
    PrefsGetKindFolder(kReportKind, path, sizeof path);
    FileKind kind = kReportKind;
    // Ending the dialog without a file gives 1, so a cancel does not look like a failed command.
    if (FileDlgOpen(path, LoadResString(kStrOpenReportTitle), 0x100000, &kind, nullptr) != 2) return 1;
    PrefsSetKindFolder(kReportKind, path);
    std::string text = StatementWithQuoted(kStrStmtOpenReport, path);
    return text.empty() ? 0 : RunStatementText(text.c_str(), 1);
}

// Gives an empty text when the format has no placeholder, which callers test before running it. A
// null text is quoted as an empty string.
std::string StatementWithQuoted(MessageId format, const char* text) {
    char quoted[2 * kPathSize + 4];
    StrQuoteDouble(quoted, text ? text : "", sizeof quoted);
    std::string statement = LoadResString(format);
    // The first placeholder is the one filled; a second stays for the caller, as the register
    // statement needs for its type.
    std::size_t at = statement.find("%s");
    if (at == std::string::npos) return "";
    statement.replace(at, 2, quoted);
    return statement;
}

std::string StatementWithName(MessageId format, const char* name) {
    // Only a plain name goes into statement text as it stands.
    if (!name || !IsValidIdentifier(name)) return "";
    std::string statement = LoadResString(format);
    std::size_t at = statement.find("%s");
    if (at == std::string::npos) return "";
    statement.replace(at, 2, name);
    return statement;
}

// Falls back in steps: the path of the definition file, else the table's alias when it has no
// path, else the name passed in when no such table is open. The output is thus filled whenever
// there is room for it.
void TableFileNameOf(char* out, int size, const char* alias) {
    if (!out || size <= 0) return;
    TableRec* table = nullptr;
    if (!alias || !FindTableByName(alias, nullptr, &table) || !table) {
        StrCopyBounded(out, alias ? alias : "", static_cast<std::size_t>(size));
        return;
    }
    char path[kPathSize] = {};
    if (FileHandle file = TableDefinitionFile(table)) FileGetPath(file, path);
    if (!path[0]) {
        StrCopyBounded(out, table->alias, static_cast<std::size_t>(size));
        return;
    }
    // The extension stays: its case tells the case of the names made from it.
    StrCopyBounded(out, path, static_cast<std::size_t>(size));
}

Flag16 OpenTableFromDialog(const char* password, const char* path) {
    std::string text = StatementWithQuoted(kStrOpenTableInteractive, path);
    if (text.empty()) return 0;
    Flag16 ok = 0;
    if (password && password[0]) {
        // The password clause never reaches the statement recording.
        char quoted[64];
        StrQuoteDouble(quoted, password, sizeof quoted);
        // The clause goes before the closing keyword; searching from the end keeps a file name
        // with the same word from being split.
        std::size_t at = text.rfind(" Interactive");
        text.insert(at == std::string::npos ? text.size() : at, std::string(" Password ") + quoted);
        ok = ExecStatementText(text.c_str(), 1);
    } else {
        ok = RunStatementText(text.c_str(), 1);
    }
    if (!ok) return ok;
    // Without a table there is nothing to show or to add to the recent files, but the statement
    // itself succeeded.
    TableRec* table = LastOpenedTable();
    if (!table) return ok;
    // The statements below are built from this copy and do not depend on the table record while
    // they run.
    char alias[32];
    StrCopyBounded(alias, table->alias, sizeof alias);
    int mappable = TableMappable(table);

    std::int32_t flags = gPreferredView;
    // With the automatic view the choice depends on the table; if none is made, the flags stay as
    // they were.
    if (gPreferredView & kViewAutomatic) {
        int chosen = 0;
        if (OpenTableViewChoice(&chosen, mappable, table)) flags = chosen;
    }
    // A table without map objects can only be browsed, unless the user asked for no view at all.
    if (!mappable) flags = gPreferredView != kViewNone ? kViewBrowser : kViewNone;
    if ((flags & kViewAddToMap) && mappable) {
        // With a map window present the table joins it, and clearing the flags keeps the branches
        // below from opening another view. Without one, the request turns into a new map.
        if (WinIdLastOfKind(kWinKindMap)) {
            RunStatementText(StatementWithName(kStrStmtAddToMap, alias).c_str(), 1);
            flags = 0;
        } else {
            flags = kViewNewMap;
        }
    }
    if ((flags & kViewNewMap) && mappable) {
        // Makes several files chosen together share a map: the first opens a new one and the next
        // are added to it. It applies when a new map was the sole preference.
        if (gPreferredView == kViewNewMap) gPreferredView = kViewAddToMap;
        RunStatementText(StatementWithName(kStrStmtNewMap, alias).c_str(), 1);
    } else if (flags & kViewBrowser) {
        RunStatementText(StatementWithName(kStrStmtBrowse, alias).c_str(), 1);
    }

    // The table's file as it was named: its extension given once, in its own case.
    char name[kPathSize], recent[kPathSize];
    TableFileNameOf(name, sizeof name, alias);
    PathCopyWithKindExt(recent, name, kKindTable);
    RecentFilesAdd(recent, 1, 1, kKindTable);
    return ok;
}

// Writes a definition beside the file, or takes the one already there. On success *definition
// names the table to open, or is empty when the raster window finishes the work.
Flag16 RegisterForeignFileSimple(const char* path, int kind, std::string* definition) {
    const char* word = kind == kKindDbase                           ? "DBF"
                       : kind == kKindDelimited                     ? "ASCII"
                       : kind == kKindExcel                         ? "XLS"
                       : kind == kKindLotus1 || kind == kKindLotus2 ? "WKS"
                       : kind == kKindRaster                        ? "\"RASTER\""
                       : kind == kKindGrid                          ? "\"GRID\""
                                                                    : nullptr;
    // Kinds without a type word fail here without a report; FileOpenCommand then supplies the
    // general message.
    if (!word) return 0;
    char tab[kPathSize] = {};
    PathCopyWithKindExt(tab, path, kKindTable);
    *definition = tab;
    // A definition already beside the file is taken when it is this file's
    // registration; another table's is never written over.
    char found[kPathSize];
    if (PathFindCase(tab, found, sizeof found)) {
        if (!DefinitionNamesFile(found, path, word)) {
            ReportError(kSevError, kMsgDefinitionOfAnother, found);
            // Refusing here keeps the register statement from replacing another table's
            // definition.
            return 0;
        }
        *definition = found;
        return 1;
    }
    // A picture is registered in the raster image window when it places
    // nothing itself; the table opens once its registration is written.
    if (kind == kKindRaster) {
        // An empty definition tells FileOpenCommand that there is no table to open yet, even
        // though the result is 1.
        definition->clear();
        // Neither the picture nor its future definition may be open already; the message names the
        // one that is.
        for (const char* held : {path, static_cast<const char*>(tab)})
            if (FileFindHandle(held, kFileKindAnyName) > 0) {
                ReportError(kSevError, kMsgRegisterFileOpen, held);
                return 0;
            }
        return RasterTableOpenRecord(path, tab, kRasterKindImage, 1, 1, nullptr, 0, nullptr);
    }
    std::string text = StatementWithQuoted(kStrStmtRegisterTable, path);
    std::size_t at = text.find("%s");
    if (at == std::string::npos) return 0;
    // The statement is put together in the order of file, type word and definition, so the
    // definition is appended after the placeholder is filled.
    text.replace(at, 2, word);
    char quoted[2 * kPathSize + 4];
    StrQuoteDouble(quoted, tab, sizeof quoted);
    text += std::string(" ") + quoted;
    return RunStatementText(text.c_str(), 1);
}

Flag16 RegisterForeignFile(const char* path, int kind, std::string* definition, bool* cancelled) {
    *cancelled = false;
    // The shapefile way is the one that asks the user questions, so it alone can report a cancel.
    return kind == kKindShapefile ? RegisterShapefile(path, definition, cancelled)
                                  : RegisterForeignFileSimple(path, kind, definition);
}

Flag16 OpenTableFile(const char* path) {
    return OpenTableFromDialog(nullptr, path);
}

Flag16 RunFilesByStatement(const std::vector<std::string>& files, int kind) {
    Flag16 ok = 1;
    for (std::size_t i = 0; i < files.size(); ++i) {
        // The first file's folder stands for the whole selection.
        if (i == 0) PrefsSetKindFolder(kind, FolderOfPath(files[i]).c_str());
        std::string text = StatementWithQuoted(kStrRunApplication, files[i].c_str());
        // A failing file does not stop those after it; the result is 0 if at least one failed and
        // 1 for an empty list.
        if (text.empty() || !RunStatementText(text.c_str(), 1)) ok = 0;
    }
    return ok;
}

Flag16 FileOpenCommand(int serverForm, int kind) {
    if (serverForm) return 0;  // the server form comes with the server drivers
    // A negative kind asks for the kind used last, but this holds for workspaces, programs and
    // server tables. After a dBASE file (18) the dialog starts with tables (1) again; after a
    // workspace (3) it starts with workspaces.
    if (kind < 0) {
        if (gRememberedKind != kKindWorkspace && gRememberedKind != kKindProgram &&
            gRememberedKind != kKindServerTable)
            gRememberedKind = kKindTable;
    } else {
        gRememberedKind = kind;
    }
    int onEntry = gRememberedKind;
    FileKind chosenKind = gRememberedKind;
    char path[kPathSize] = {};
    // Server tables have no folder of their own here and use that of tables.
    PrefsGetKindFolder(gRememberedKind == kKindServerTable ? kKindTable : gRememberedKind, path, sizeof path);
    // Reset for each command, so a view chosen last time, or changed while its files were opened,
    // does not carry over.
    gPreferredView = kViewAutomatic;
    std::vector<std::string> files;
    std::int32_t count = 0;
    int result = FileDlgOpenMulti(&files, path, LoadResString(kStrOpenTitle), 0, &chosenKind, &gPreferredView,
                                  &count, 0);
    // Below 2 no file was confirmed. The remembered kind returns to its value from before the
    // dialog.
    if (result < 2) {
        gRememberedKind = onEntry;
        return 0;
    }
    gRememberedKind = chosenKind;
    // These kinds are run as they are and need none of the view handling of tables.
    if (chosenKind == kKindWorkspace || chosenKind == kKindProgram)
        return RunFilesByStatement(files, chosenKind);
    Flag16 ok = 0;
    for (std::size_t i = 0; i < files.size(); ++i) {
        // Stored under the table kind for foreign files too, so the next Open for tables starts
        // where they were found.
        if (i == 0) PrefsSetKindFolder(kKindTable, FolderOfPath(files[i]).c_str());
        if (chosenKind == kKindTable) {
            ok = OpenTableFromDialog(nullptr, files[i].c_str());
        } else if (chosenKind == kKindAccess) {
            ok = OpenAccessDatabase(files[i].c_str());
        } else {
            std::string definition;
            bool cancelled = false;
            if (RegisterForeignFile(files[i].c_str(), chosenKind, &definition, &cancelled)) {
                // An empty definition counts as success, since the registration goes on in its own
                // window.
                ok = definition.empty() ? 1 : OpenTableFromDialog(nullptr, definition.c_str());
            } else if (!cancelled) {
                // The general message is added when nothing more exact was reported; a cancel says
                // nothing.
                if (ErrCount() == 0) {
                    std::string name = files[i].substr(FolderOfPath(files[i]).size());
                    ReportError(kSevError, kMsgCannotOpenFileKind, name.c_str());
                }
                // Flushed per file, so the next one starts with no old reports and its own count
                // can be trusted.
                ErrFlush(1);
            }
        }
    }
    return ok;
}

Flag16 RunFilesCommand(MessageId title, int kind, int several, char* lastPath) {
    FileKind chosenKind = kind;
    char path[kPathSize] = {};
    PrefsGetKindFolder(kind, path, sizeof path);
    std::vector<std::string> files;
    std::int32_t count = 0;
    int result = 0;
    if (several) {
        result = FileDlgOpenMulti(&files, path, LoadResString(title), 0, &chosenKind, nullptr, &count, 0);
    } else {
        result = FileDlgOpen(path, LoadResString(title), 0, &chosenKind, nullptr);
        // A single choice is put into the list as well, so both dialogs share the loop below.
        if (result == 2) files.push_back(path);
    }
    // A 0 means that the dialog itself failed and is shown to the user; a 1 is a cancel and stays
    // silent.
    if (result == 0) {
        ShowErrorBox("%s", LoadResString(kStrFileDialogFailed));
        return 0;
    }
    if (result == 1) return 0;
    Flag16 ok = 1;
    for (std::size_t i = 0; i < files.size(); ++i) {
        // The buffer passed in needs room for kPathSize characters. It is filled before the file
        // runs and keeps the last path even if that run fails.
        if (lastPath) StrCopyBounded(lastPath, files[i].c_str(), kPathSize);
        // Files are run one by one so that lastPath matches the one running. Each call sees its
        // file as the first, so the kept folder ends up as that of the last file.
        if (!RunFilesByStatement({files[i]}, kind)) ok = 0;
    }
    return ok;
}
