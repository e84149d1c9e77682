// The tool manager dialog, its entry dialog, and the tool registry kept in the
// settings store.
#include "dialogs/toolmgr.h"

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/boxes.h"
#include "core/errors.h"
#include "core/file.h"
#include "core/messages.h"
#include "core/path.h"
#include "core/strings.h"
#include "core/utils.h"
#include "dialogs/dlgdef.h"
#include "dialogs/dlgrun.h"
#include "dialogs/filedlg.h"
#include "dialogs/hooks.h"
#include "kestrel/filerun.h"
#include "kestrel/program.h"
#include "kestrel/runtext.h"
#include "platform/registry/registry.h"
#include "pwlwin/src/pwl_ctl.h"
#include "pwlwin/src/pwl_window.h"
#include "res/msgids.h"

namespace {

// Keeps a list of external tools in the settings store and lets the user add, edit, remove, start
// and stop them. The registry half holds the entries in gReg and rewrites the whole key after each
// change, and it accepts changes only between ToolRegInit and ToolRegUninit. The dialog half works
// on a ToolManagerModel copied from that list, so nothing is started, stopped or saved while the
// user is still choosing. ToolManagerFinish applies the model after OK. Programs are reached
// through the gToolRunOps table, which can be replaced as a whole.
constexpr const char* kToolsKey = "Software\\Orvane\\Orvane\\Tools";
constexpr FileKind kProgramKind = 16;
constexpr int kManagerDialog = 1821, kEntryDialog = 1822;

// ---- registry -------------------------------------------------------------------------------

std::vector<ToolEntry> gReg;
// The id the next added tool receives. It starts at 1 because 0 marks an entry that has no id yet.
std::uint32_t gNextToolId = 1;
// True between ToolRegInit and ToolRegUninit. Add, update and remove refuse to work outside that
// span, since saving an unloaded list would overwrite the stored tools with an empty one.
bool gRegOpen = false;

// The id occupies the first four bytes of regBytes. It is copied out with memcpy because a byte
// array need not be aligned for a 32-bit read.
std::uint32_t IdOf(const ToolEntry& e) {
    std::uint32_t id = 0;
    std::memcpy(&id, e.regBytes, sizeof id);
    return id;
}

void SetId(ToolEntry* e, std::uint32_t id) {
    std::memcpy(e->regBytes, &id, sizeof id);
}

// Stores the number as its four raw bytes, the form GetDword copies back.
RegValue Dword(std::uint32_t v) {
    RegValue r;
    r.type = kRegDword;
    r.data.assign(reinterpret_cast<const char*>(&v), 4);
    return r;
}

RegValue Text(const char* t) {
    RegValue r;
    r.type = kRegText;
    r.data = t;
    return r;
}

// A missing value, one of another type or one that is not four bytes long reads as 0. A store
// without a Count therefore loads as an empty list.
std::uint32_t GetDword(const std::string& name) {
    RegValue v;
    std::uint32_t n = 0;
    if (RegStoreGet(kToolsKey, name, &v) && v.type == kRegDword && v.data.size() == 4)
        std::memcpy(&n, v.data.data(), 4);
    return n;
}

// The output is emptied first, so a missing value or one of another type gives an empty text. A
// longer text is cut to the buffer.
void GetText(const std::string& name, char* out, std::size_t size) {
    RegValue v;
    out[0] = '\0';
    if (RegStoreGet(kToolsKey, name, &v) && v.type == kRegText) StrCopyBounded(out, v.data.c_str(), size);
}

// Rewrites the whole key instead of single values. Value names carry the entry's position, so
// after a removal the old values of the last position would otherwise stay behind.
Flag16 Save() {
    RegStoreDeleteKey(kToolsKey);
    if (!RegStoreCreateKey(kToolsKey)) return 0;
    bool ok = RegStoreSet(kToolsKey, "Count", Dword(static_cast<std::uint32_t>(gReg.size()))) &&
              RegStoreSet(kToolsKey, "NextId", Dword(gNextToolId));
    // Stops at the first write that fails and reports 0. The list in memory is not rolled back.
    for (std::size_t i = 0; ok && i < gReg.size(); ++i) {
        const ToolEntry& e = gReg[i];
        std::string n = std::to_string(i);
        // Entry 0 is written as Id0, Title0 and so on. ToolRegInit builds the same names, so both
        // sides must change together.
        ok = RegStoreSet(kToolsKey, "Id" + n, Dword(IdOf(e))) &&
             RegStoreSet(kToolsKey, "Title" + n, Text(e.title)) &&
             RegStoreSet(kToolsKey, "Description" + n, Text(e.description)) &&
             RegStoreSet(kToolsKey, "Path" + n, Text(e.path)) &&
             RegStoreSet(kToolsKey, "Mark" + n, Text(e.mark)) &&
             RegStoreSet(kToolsKey, "Autoload" + n, Dword(static_cast<std::uint16_t>(e.autoload)));
    }
    return ok ? 1 : 0;
}

// The pointer leads into gReg and is good only until the list next grows or shrinks.
ToolEntry* FindReg(std::uint32_t id) {
    for (ToolEntry& e : gReg)
        if (IdOf(e) == id) return &e;
    return nullptr;
}

// ---- programs -------------------------------------------------------------------------------

Flag16 RealIsRunning(const ToolEntry* e) {
    // An entry without a path cannot be matched to a program and counts as not running.
    if (!e || !e->path[0]) return 0;
    char name[512];
    // The first call starts the listing and later ones continue it, which is why restart drops to
    // 0 after the first round. Paths are compared without regard to case.
    for (int restart = 1; AppListName(name, sizeof name, restart); restart = 0)
        if (StrEqualNoCase(name, e->path)) return 1;
    return 0;
}

// Stops the program by building a statement from its path and executing that text.
void RealTerminate(const ToolEntry* e) {
    char text[300];
    ToolTerminateStatement(e->path, text, sizeof text);
    ExecStatementText(text, 1);
}

Flag16 RealRun(const char* path) {
    return RunFileByHeader(path, 0, nullptr, 0);
}

// path is both the starting point and the result. It is written only when a file was chosen and
// fits, so on a return of 0 the caller still has its old text.
Flag16 RealBrowse(char* path, int size) {
    char chosen[kPathSize];
    StrCopyBounded(chosen, path, sizeof chosen);
    std::string title = LoadResString(kStrToolBrowseTitle);
    FileKind kind = kProgramKind;
    if (OpenFileDialogRun(chosen, title.c_str(), 0, &kind) != 2) return 0;
    // size includes the terminator: with 261, a path of 260 characters is accepted and one of 261
    // is refused instead of being cut.
    if (std::strlen(chosen) >= static_cast<std::size_t>(size)) return 0;
    StrCopyBounded(path, chosen, static_cast<std::size_t>(size));
    return 1;
}

const ToolRunOps kRealOps = {RealIsRunning, RealTerminate, RealRun, RealBrowse};
// The table in use. The public wrappers and ToolManagerFinish go through it, so replacing it
// redirects running, stopping and browsing at once.
ToolRunOps gToolRunOps = kRealOps;

// ---- the list -------------------------------------------------------------------------------

bool TitleBefore(const ToolEntry& a, const ToolEntry& b) {
    // Compares by the rules of the current locale, so the order can differ from plain byte order.
    return std::strcoll(a.title, b.title) < 0;
}

// Keeps the tools sorted by title and returns the row where the node landed. A node goes after
// those with an equal title: adding C to A, C, D gives row 2.
int InsertSorted(ToolManagerModel* m, const ToolNode& node) {
    auto at =
        std::upper_bound(m->tools.begin(), m->tools.end(), node,
                         [](const ToolNode& a, const ToolNode& b) { return TitleBefore(a.entry, b.entry); });
    // Taken before the insertion, which may move the storage and make the iterator invalid.
    const auto index = at - m->tools.begin();
    m->tools.insert(at, node);
    return static_cast<int>(index);
}

// Copies what the entry dialog can edit and sets the mark afresh. The id and autoload of the
// target stay, and ToolManagerEdit relies on that to update the same registry entry.
void CopyFields(ToolEntry* to, const ToolEntry& from) {
    StrCopyBounded(to->title, from.title, sizeof to->title);
    StrCopyBounded(to->description, from.description, sizeof to->description);
    StrCopyBounded(to->path, from.path, sizeof to->path);
    StrCopyBounded(to->mark, LoadResString(kStrToolEntryMark), sizeof to->mark);
}

}  // namespace

// ---- registry -------------------------------------------------------------------------------

Flag16 ToolRegInit(void*) {
    // Loading starts from an empty list, so calling this again replaces the entries instead of
    // doubling them.
    gReg.clear();
    std::uint32_t n = GetDword("Count");
    // Never below 1, so that a new id cannot be 0 even when nothing has been stored yet.
    gNextToolId = std::max<std::uint32_t>(1, GetDword("NextId"));
    // The limit of 10000 bounds the loop if the stored count is far too large.
    for (std::uint32_t i = 0; i < n && i < 10000; ++i) {
        ToolEntry e{};
        std::string k = std::to_string(i);
        SetId(&e, GetDword("Id" + k));
        GetText("Title" + k, e.title, sizeof e.title);
        GetText("Description" + k, e.description, sizeof e.description);
        GetText("Path" + k, e.path, sizeof e.path);
        GetText("Mark" + k, e.mark, sizeof e.mark);
        // Autoload is saved as an unsigned 16-bit number, so -1 is stored as 65535, and the mask
        // and cast turn it back into -1.
        e.autoload = static_cast<std::int16_t>(GetDword("Autoload" + k) & 0xFFFF);
        // An entry stored without an id gets a fresh one, because update and remove find entries
        // by id.
        if (!IdOf(e)) SetId(&e, gNextToolId++);
        // Keeps the counter above the ids read so far. With a stored NextId of 3 and an entry with
        // id 7 it moves to 8, so a later tool does not share that id.
        gNextToolId = std::max(gNextToolId, IdOf(e) + 1);
        gReg.push_back(e);
    }
    gRegOpen = true;
    return 1;
}

// Drops the list in memory and leaves the store as it was. Changes have been saved one by one
// already.
void ToolRegUninit() {
    gReg.clear();
    gRegOpen = false;
}

int ToolRegCount() {
    return static_cast<int>(gReg.size());
}

// Hands out a copy, so the caller may change it freely. A null entry or an index outside the list
// returns 0.
Flag16 ToolRegEnum(ToolEntry* entry, int index) {
    if (!entry || index < 0 || index >= ToolRegCount()) return 0;
    *entry = gReg[static_cast<std::size_t>(index)];
    return 1;
}

// Writes the new id into the caller's entry as well, so that the entry can be passed to update or
// remove later. The return value tells whether saving worked; the entry is in the list either way.
Flag16 ToolRegItemAdd(ToolEntry* entry) {
    if (!entry || !gRegOpen) return 0;
    SetId(entry, gNextToolId++);
    gReg.push_back(*entry);
    return Save();
}

// Replaces the stored entry with the same id, including autoload and mark, so the caller must pass
// a complete entry. An unknown id returns 0 without saving.
Flag16 ToolRegItemUpdate(const ToolEntry* entry) {
    ToolEntry* e = entry && gRegOpen ? FindReg(IdOf(*entry)) : nullptr;
    if (!e) return 0;
    *e = *entry;
    return Save();
}

Flag16 ToolRegItemRemove(const ToolEntry* entry) {
    if (!entry || !gRegOpen || !FindReg(IdOf(*entry))) return 0;
    // The id is copied before erasing, since erasing shifts the elements and the entry passed in
    // could itself be one of them.
    std::uint32_t id = IdOf(*entry);
    gReg.erase(std::remove_if(gReg.begin(), gReg.end(), [id](const ToolEntry& e) { return IdOf(e) == id; }),
               gReg.end());
    return Save();
}

// ---- programs -------------------------------------------------------------------------------

#if ORV_TEST_HOOKS
void ToolSetRunOps(const ToolRunOps* ops) {
    // The table is copied, so the caller's need not stay alive. Null brings the real operations
    // back.
    gToolRunOps = ops ? *ops : kRealOps;
}
#endif

// Without an operation in the table, a tool counts as not running.
Flag16 ToolIsRunning(const ToolEntry* entry) {
    return gToolRunOps.isRunning ? gToolRunOps.isRunning(entry) : 0;
}

void ToolTerminate(const ToolEntry* entry) {
    if (gToolRunOps.terminate && entry) gToolRunOps.terminate(entry);
}

// Returns 0 and leaves path alone when the table has no browse operation.
Flag16 ToolBrowse(char* path, int size) {
    return gToolRunOps.browse ? gToolRunOps.browse(path, size) : 0;
}

// Builds the statement that stops a program: the command text, one space and the quoted path. A
// space is added only if the resource text does not end in one already. A null path is treated as
// empty, and the result is cut to size.
void ToolTerminateStatement(const char* path, char* out, std::size_t size) {
    std::string text = LoadResString(kStrToolTerminate);
    if (!text.empty() && text.back() != ' ') text += ' ';
    // The path is quoted so that no file name ends the statement early.
    char quoted[600];
    StrQuoteDouble(quoted, path ? path : "", sizeof quoted);
    text += quoted;
    StrCopyBounded(out, text.c_str(), size);
}

// ---- the list -------------------------------------------------------------------------------

void ToolManagerBegin(ToolManagerModel* m) {
    // The model may hold an earlier session, so both lists are emptied before the registry is
    // read. ToolRegInit must have run, or there is nothing to read.
    m->tools.clear();
    m->removed.clear();
    for (int i = 0, n = ToolRegCount(); i < n; ++i) {
        ToolNode node;
        if (!ToolRegEnum(&node.entry, i)) continue;
        // The load tick starts out equal to the running state. ToolManagerFinish compares the two,
        // so a tool the user leaves alone is neither started nor stopped.
        node.wasRunning = node.loadNow = ToolIsRunning(&node.entry);
        InsertSorted(m, node);
    }
    // selected is -1 for an empty list and otherwise a valid row. The methods below keep this
    // true.
    m->selected = m->tools.empty() ? -1 : 0;
}

// Adds the tool to the model only. It is ticked to be loaded but not to autoload, and it gets its
// registry id when ToolManagerFinish stores it.
int ToolManagerAdd(ToolManagerModel* m, const ToolEntry& entry) {
    ToolNode node;
    CopyFields(&node.entry, entry);
    node.isNew = 1;
    node.entry.autoload = 0;
    node.wasRunning = ToolIsRunning(&node.entry);
    node.loadNow = 1;
    return m->selected = InsertSorted(m, node);
}

// Changes a row and selects it at its new place. The node is taken out and inserted again because
// a new title can move it. A row outside the list leaves the selection as it is.
int ToolManagerEdit(ToolManagerModel* m, int row, const ToolEntry& entry) {
    if (row < 0 || row >= static_cast<int>(m->tools.size())) return m->selected;
    ToolNode node = m->tools[static_cast<std::size_t>(row)];
    CopyFields(&node.entry, entry);
    // The path may now name another program, so the running state is asked again. This also resets
    // the load tick to that state.
    node.wasRunning = node.loadNow = ToolIsRunning(&node.entry);
    node.changed = 1;
    m->tools.erase(m->tools.begin() + row);
    return m->selected = InsertSorted(m, node);
}

int ToolManagerRemove(ToolManagerModel* m, int row) {
    const int n = static_cast<int>(m->tools.size());
    if (row < 0 || row >= n) return m->selected;
    ToolNode node = m->tools[static_cast<std::size_t>(row)];
    m->tools.erase(m->tools.begin() + row);
    // A tool added in this dialog never reached the registry.
    if (!node.isNew) m->removed.push_back(node);
    if (m->tools.empty()) return m->selected = -1;
    // n is the count before removal. The selection stays on the same row, which now holds the next
    // tool, or moves up if the last row went: removing row 2 of 3 selects row 1, removing row 0
    // keeps row 0.
    return m->selected = row >= n - 1 ? row - 1 : row;
}

// Column 0 is the load tick and column 1 autoload. An invalid row, including -1 for no selection,
// or another column returns 0.
Flag16 ToolManagerToggle(ToolManagerModel* m, int row, int column) {
    if (row < 0 || row >= static_cast<int>(m->tools.size())) return 0;
    ToolNode& t = m->tools[static_cast<std::size_t>(row)];
    if (column == 0) {
        // This does not set changed, because the load state is not part of the stored entry; it
        // only decides what ToolManagerFinish starts or stops.
        t.loadNow = t.loadNow ? 0 : 1;
    } else if (column == 1) {
        t.entry.autoload = t.entry.autoload ? 0 : 1;
        t.changed = 1;
    } else {
        return 0;
    }
    return 1;
}

// Applies the model to programs and registry. It has to run while the registry is open, because
// the item calls refuse otherwise.
void ToolManagerFinish(ToolManagerModel* m) {
    for (const ToolNode& t : m->removed) {
        // The running state is asked again here, as the program may have ended while the dialog
        // was open.
        if (ToolIsRunning(&t.entry)) ToolTerminate(&t.entry);
        ToolRegItemRemove(&t.entry);
    }
    for (ToolNode& t : m->tools) {
        // A tool that ran at the start can only be stopped here, and only if its tick was removed.
        // One that did not run can only be started, unless it has come up in the meantime.
        if (t.wasRunning) {
            if (!t.loadNow && ToolIsRunning(&t.entry)) ToolTerminate(&t.entry);
        } else if (t.loadNow && !ToolIsRunning(&t.entry)) {
            if (PathGivenAndExists(t.entry.path)) {
                if (gToolRunOps.run) gToolRunOps.run(t.entry.path);
            } else {
                std::string text = MessageFill(LoadResString(kMsgToolProgramNotFound), {t.entry.title});
                ShowWarningBox(text.c_str());
                char path[261];
                // The user may pick another file for a program that was not found. Browsing starts
                // from the old path in a local buffer, so declining leaves the entry unchanged.
                StrCopyBounded(path, t.entry.path, sizeof path);
                if (ToolBrowse(path, sizeof path)) {
                    StrCopyBounded(t.entry.path, path, sizeof t.entry.path);
                    if (gToolRunOps.run) gToolRunOps.run(t.entry.path);
                    // Marks the entry for saving with its new path. The registry calls come after
                    // the start for this reason; a new tool is added with the corrected path.
                    t.changed = 1;
                }
            }
        }
        if (t.isNew)
            ToolRegItemAdd(&t.entry);
        else if (t.changed)
            ToolRegItemUpdate(&t.entry);
    }
    m->tools.clear();
    m->removed.clear();
}

// A tool that is ticked to load but not to autoload reads "[x] [ ] Title". Text that does not fit
// is cut.
void ToolRowText(const ToolNode& t, char* out, std::size_t size) {
    std::snprintf(out, size, "[%c] [%c] %s", t.loadNow ? 'x' : ' ', t.entry.autoload ? 'x' : ' ',
                  t.entry.title);
}

// Returns the first problem found as a message id and the id of the field to correct, or two
// zeros. Null texts count as empty. The longest accepted lengths are 128 characters for the title,
// 256 for the description and 260 for the path.
ToolEntryProblem ToolEntryCheck(const char* title, const char* description, const char* path) {
    title = title ? title : "";
    description = description ? description : "";
    path = path ? path : "";
    if (!*title) return {kMsgToolTitleEmpty, 5};
    if (std::strlen(title) >= 129) return {kMsgToolTitleTooLong, 5};
    if (std::strlen(description) >= 257) return {kMsgToolDescriptionTooLong, 7};
    if (!*path) return {kMsgToolPathEmpty, 6};
    if (std::strlen(path) >= 261) return {kMsgToolPathTooLong, 6};
    // Comes last, so the disk is asked only about a path that is present and of acceptable length.
    if (!PathGivenAndExists(path)) return {kMsgToolPathMissing, 6};
    return {0, 0};
}

// ---- the dialogs ----------------------------------------------------------------------------

namespace {

// Asks for more room than the limit needs, so that an overlong text is refused by ToolEntryCheck
// and not silently shortened.
std::string FieldText(PwlWindow* d, int id, int size) {
    return DialogFieldText(d, id, size + 2);
}

// entry belongs to the caller of ToolEntryDialog. accepted turns true only after the checks have
// passed and the fields have been copied.
struct EntryRun {
    ToolEntry* entry;
    bool accepted = false;
};

std::int32_t EntryHandler(PwlWindow* w, PwlEvent* e) {
    auto* run = reinterpret_cast<EntryRun*>(pwl_win_get_data(w));
    if (!run) return 1;
    if (e->kind == kPwlEvControl) {
        int id = e->control.id;
        if (id == 1) {
            // One more character than a field holds is read, so an overlong text is seen.
            std::string title = FieldText(w, 5, 129), description = FieldText(w, 7, 257),
                        path = FieldText(w, 6, 261);
            ToolEntryProblem p = ToolEntryCheck(title.c_str(), description.c_str(), path.c_str());
            if (p.message) {
                std::string text = MessageFill(LoadResString(p.message), {"256"});
                ShowWarningBox(text.c_str());
                // Selects the whole text of the faulty field, so typing replaces it. The dialog
                // stays open.
                if (PwlWindow* c = pwl_ctl_get(w, p.field)) pwl_ctl_set_text_sel(c, 0, 32767);
                return 1;
            }
            // The caller's entry is written only from here on, so a failed check or Cancel leaves
            // it as it was.
            StrCopyBounded(run->entry->title, title.c_str(), sizeof run->entry->title);
            StrCopyBounded(run->entry->description, description.c_str(), sizeof run->entry->description);
            StrCopyBounded(run->entry->path, path.c_str(), sizeof run->entry->path);
            StrCopyBounded(run->entry->mark, LoadResString(kStrToolEntryMark), sizeof run->entry->mark);
            run->accepted = true;
            pwl_win_destroy(w);
        } else if (id == 2) {
            pwl_win_destroy(w);
        } else if (id == 8) {
            char path[261];
            // Browsing starts from what is typed in the path field at the moment, not from the
            // entry.
            StrCopyBounded(path, FieldText(w, 6, 260).c_str(), sizeof path);
            if (ToolBrowse(path, sizeof path)) {
                PwlWindow* c = pwl_ctl_get(w, 6);
                pwl_win_set_title(c, path);
                pwl_ctl_set_text_sel(c, 0, 32767);
            }
        } else if (id == 9) {
            DlgShowHelp(1, kEntryDialog);
        }
    } else if (e->kind == kPwlEvClose) {
        pwl_win_destroy(w);
    }
    return 1;
}

// ok decides whether the model is applied after the dialog has closed. cancelling makes the
// handler ignore control events that still arrive while the window is going away.
struct ManagerRun {
    ToolManagerModel model;
    bool ok = false, cancelling = false;
};

void ShowDescription(PwlWindow* w, const ManagerRun* r) {
    const char* text = r->model.selected >= 0
                           ? r->model.tools[static_cast<std::size_t>(r->model.selected)].entry.description
                           : "";
    if (PwlWindow* c = pwl_ctl_get(w, 13)) pwl_win_set_title(c, text);
}

// Redraws the whole list from the model and then restores the selection, because clearing the list
// loses it. Rows appear in model order, so a list position can be used directly as a row of the
// model.
void Refill(PwlWindow* w, const ManagerRun* r) {
    PwlWindow* list = pwl_ctl_get(w, 5);
    if (!list) return;
    pwl_list_clear(list);
    char row[300];
    for (const ToolNode& t : r->model.tools) {
        ToolRowText(t, row, sizeof row);
        pwl_list_insert(list, -1, row);
    }
    bool any = r->model.selected >= 0;
    if (any) pwl_list_select(list, r->model.selected, 1);
    // Edit, Remove and the two check boxes act on the selected tool and are disabled when there is
    // none.
    for (int id : {11, 12, 14, 15})
        if (PwlWindow* c = pwl_ctl_get(w, id)) pwl_win_enable(c, any);
    if (any) {
        const ToolNode& t = r->model.tools[static_cast<std::size_t>(r->model.selected)];
        pwl_ctl_set_checked(pwl_ctl_get(w, 14), t.loadNow);
        pwl_ctl_set_checked(pwl_ctl_get(w, 15), t.entry.autoload ? 1 : 0);
    }
    ShowDescription(w, r);
}

// The dialog works on a copy of the entry, so cancelling it leaves the model alone. The list is
// refilled in both cases.
void EditSelected(PwlWindow* w, ManagerRun* r) {
    if (r->model.selected < 0) return;
    ToolEntry e = r->model.tools[static_cast<std::size_t>(r->model.selected)].entry;
    if (ToolEntryDialog(&e, 1)) ToolManagerEdit(&r->model, r->model.selected, e);
    Refill(w, r);
}

std::int32_t ManagerHandler(PwlWindow* w, PwlEvent* e) {
    auto* r = reinterpret_cast<ManagerRun*>(pwl_win_get_data(w));
    if (!r) return 1;
    if (e->kind == kPwlEvCreate) {
        r->cancelling = false;
        Refill(w, r);
        return 1;
    }
    if (e->kind == kPwlEvClose) {
        r->cancelling = true;
        r->ok = false;
        pwl_win_destroy(w);
        return 1;
    }
    // Once cancelling is set, no later control event may touch the model.
    if (e->kind != kPwlEvControl || r->cancelling) return 1;
    switch (e->control.id) {
        case 5: {
            int at = pwl_list_first_selected(pwl_ctl_get(w, 5));
            if (at < 0) return 1;
            // The model follows the list before anything else happens, so that a double click
            // edits the row that was clicked.
            r->model.selected = at;
            if (e->control.a != 0)
                EditSelected(w, r);  // a double click
            else
                Refill(w, r);
            return 1;
        }
        case 14:
        case 15:
            // The check box ids 14 and 15 become columns 0 and 1 of ToolManagerToggle.
            if (ToolManagerToggle(&r->model, r->model.selected, e->control.id - 14)) Refill(w, r);
            return 1;
        case 10: {
            // Starts from an entry of zeros, so the new tool has no id and empty texts until the
            // dialog fills them.
            ToolEntry entry{};
            if (ToolEntryDialog(&entry, 0)) ToolManagerAdd(&r->model, entry);
            Refill(w, r);
            return 1;
        }
        case 11:
            EditSelected(w, r);
            return 1;
        case 12:
            // Removal goes ahead only if the question is answered with 0. It affects the model
            // alone, and Cancel in the manager still brings the tool back.
            if (r->model.selected >= 0 && AskUser("OK", LoadResString(kStrCancel), nullptr,
                                                  LoadResString(kMsgToolRemoveQuestion)) == 0) {
                ToolManagerRemove(&r->model, r->model.selected);
                Refill(w, r);
            }
            return 1;
        case 9:
            DlgShowHelp(1, kManagerDialog);
            return 1;
        // Only records the decision. The model is applied by ToolManagerDialog after the window
        // has closed.
        case 1:
            r->ok = true;
            pwl_win_destroy(w);
            return 1;
        case 2:
            r->cancelling = true;
            r->ok = false;
            pwl_win_destroy(w);
            return 1;
        default:
            return 1;
    }
}

}  // namespace

// With prefill set, the fields show the entry's texts and its title becomes the window title;
// otherwise they start empty under the title for adding. Returns 1 only if the user accepted, and
// entry is changed only then.
Flag16 ToolEntryDialog(ToolEntry* entry, int prefill) {
    if (!entry) return 0;
    EntryRun run{entry};
    std::string cancel = LoadResString(kStrCancel);
    std::string title = prefill ? entry->title : LoadResString(kMsgToolAddTitle);
    // The ids 5, 6 and 7 of the edit fields are the ones ToolEntryCheck reports, so a change here
    // must be made there as well.
    const PwlControlDef defs[] = {
        DialogDef(kPwlTypeModal, 40, 40, 170, 330, title.c_str(), 0),
        DialogDef(kPwlCtlText, 8, 6, 18, 70, "Title:", 3),
        DialogDef(kPwlCtlEdit, 6, 72, 18, 280, prefill ? entry->title : "", 5),
        DialogDef(kPwlCtlText, 26, 6, 36, 70, "Description:", 4),
        DialogDef(kPwlCtlEdit, 24, 72, 60, 280, prefill ? entry->description : "", 7),
        DialogDef(kPwlCtlText, 68, 6, 78, 70, "Program:", 10),
        DialogDef(kPwlCtlEdit, 66, 72, 78, 230, prefill ? entry->path : "", 6),
        DialogDef(kPwlCtlPushButton, 65, 234, 79, 280, "Browse...", 8),
        DialogDef(kPwlCtlPushButton, 100, 72, 114, 122, "OK", 1, kPwlCtlDefault),
        DialogDef(kPwlCtlPushButton, 100, 126, 114, 176, cancel.c_str(), 2),
        DialogDef(kPwlCtlPushButton, 100, 180, 114, 230, "Help", 9),
        PwlControlDef{},
    };
    RunModelessDialog(defs, kDlgEventMask, EntryHandler, reinterpret_cast<PwlAttrValue>(&run));
    return run.accepted ? 1 : 0;
}

void ToolManagerDialog(void* context) {
    // The registry is open only while this method runs. It must be loaded before the model is
    // filled from it.
    ToolRegInit(context);
    auto* run = new ManagerRun;
    ToolManagerBegin(&run->model);
    std::string cancel = LoadResString(kStrCancel);
    const PwlControlDef defs[] = {
        DialogDef(kPwlTypeModal, 30, 30, 230, 360, "Tool Manager", 0),
        DialogDef(kPwlCtlListBox, 6, 6, 120, 250, nullptr, 5),
        DialogDef(kPwlCtlCheckBox, 124, 6, 136, 120, "Loaded", 14),
        DialogDef(kPwlCtlCheckBox, 124, 124, 136, 250, "Autoload", 15),
        DialogDef(kPwlCtlText, 140, 6, 180, 250, "", 13),
        DialogDef(kPwlCtlPushButton, 6, 258, 20, 320, "Add...", 10),
        DialogDef(kPwlCtlPushButton, 24, 258, 38, 320, "Edit...", 11),
        DialogDef(kPwlCtlPushButton, 42, 258, 56, 320, "Remove", 12),
        DialogDef(kPwlCtlPushButton, 184, 6, 198, 56, "OK", 1, kPwlCtlDefault),
        DialogDef(kPwlCtlPushButton, 184, 60, 198, 110, cancel.c_str(), 2),
        DialogDef(kPwlCtlPushButton, 184, 114, 198, 164, "Help", 9),
        PwlControlDef{},
    };
    RunModelessDialog(defs, kDlgEventMask, ManagerHandler, reinterpret_cast<PwlAttrValue>(run));
    // Must come before ToolRegUninit, which closes the registry and would make the updates fail.
    // Without OK the model is simply discarded.
    if (run->ok) ToolManagerFinish(&run->model);
    delete run;
    ToolRegUninit();
}
