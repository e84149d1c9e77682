/*
 * Keeps the record that ties a seamless table to the sheets its rows name. A row number becomes a
 * file name, then an opened table held in a node of the record, and nearly every method reaches
 * the record through the table's seamless pointer, so TableLinkedInit has to come first. Once the
 * closing flag is set no further sheet is opened through the record. Sheets can also be closed
 * from elsewhere, so stored table pointers are checked against the open tables or cleared by
 * SeamlessForgetSheet.
 */
#include "tables/seamless.h"

#include <algorithm>
#include <cstring>

#include "core/errors.h"
#include "core/path.h"
#include "core/strings.h"
#include "tables/predicates.h"
#include "tables/rowfetch.h"
#include "tables/tablerec.h"
#include "tables/tabopen.h"

namespace {

SeamlessRec* RecOf(const TableRec* t) {
    return t ? static_cast<SeamlessRec*>(t->seamless) : nullptr;
}

// Opens a sheet's definition quietly: a sheet that is missing yields no
// node and leaves no message behind.
TableRec* OpenSheetQuietly(const char* path) {
    // The error list is cleared only if it was empty before the open, so reports already waiting
    // from earlier work survive.
    const int before = ErrCount();
    if (!OpenTableDefinitionSimple(path, "", 1, 0, 0, 1)) {
        if (before == 0) ErrClear();
        return nullptr;
    }
    return LastOpenedTable();
}

void CloseSheet(TableRec* sheet) {
    // Only the pointer is examined until the table is known to be open, so a sheet that was closed
    // elsewhere is passed over. The alias is then copied out, so that the close does not work from
    // a name inside the record it is closing.
    if (!sheet || !TableIsRegistered(sheet)) return;
    char alias[32];
    StrCopyBounded(alias, sheet->alias, sizeof alias);
    CloseTableByName(alias, 1);
}

}  // namespace

SeamlessRec* TableSeamless(const TableRec* table) {
    return RecOf(table);
}

Flag16 TableLinkedInit(TableRec* t) {
    if (!t) return 0;
    if (t->seamless) return 1;
    auto* rec = new SeamlessRec;
    // Attached before the template is looked for, because TableLinkedSource and SeamlessSheetOpen
    // both find the record through the table. On failure TableLinkedListClose detaches and frees
    // it again.
    t->seamless = rec;
    if (!TableLinkedSource(t)) {
        TableLinkedListClose(t);
        return 0;
    }
    return 1;
}

TableRec* TableLinkedSource(TableRec* t) {
    SeamlessRec* rec = RecOf(t);
    if (!rec || rec->closing) return nullptr;
    if (rec->templateSheet && TableIsRegistered(rec->templateSheet)) return rec->templateSheet;
    rec->templateSheet = nullptr;
    // The sheet of the first row.
    std::int32_t first = 0;
    {
        // Reading the first row moves the table's position, so the caller's is saved and put back
        // even when the table could not be acquired.
        RowPosition kept{};
        RowPositionSave(&kept, t);
        if (AcquireTable(t)) {
            // Before the first row, then the next.
            std::int16_t end = 0;
            FetchRow(t, kFetchFirst, 0, nullptr, nullptr, &end);
            // A failed fetch or the end of the table leaves first at 0, which the test below turns
            // into null: an empty table has no template sheet.
            if (!FetchRow(t, kFetchNext, 0, &first, nullptr, &end) || end) first = 0;
            ReleaseTable(t);
        }
        RowPositionRestore(&kept);
    }
    char name[260];
    if (first <= 0 || !SeamlessRowSheetName(t, first, name, sizeof name)) return nullptr;
    SeamlessSheet* node = SeamlessSheetOpen(name, t);
    rec->templateSheet = node ? node->table : nullptr;
    return rec->templateSheet;
}

Flag16 SeamlessRowSheetName(TableRec* t, std::int32_t row, char* out, std::size_t size) {
    if (!t || !out || size == 0 || row <= 0) return 0;
    out[0] = 0;
    QueryColumn* columns = TableColumns(t);
    if (!columns || t->columnCount < 1) return 0;
    RowPosition kept{};
    RowPositionSave(&kept, t);
    Flag16 ok = 0;
    if (AcquireTable(t)) {
        if (FetchRow(t, kFetchRow, row, nullptr, nullptr, nullptr) && QueryColumnText(&columns[0], out, size))
            ok = 1;
        ReleaseTable(t);
    }
    RowPositionRestore(&kept);
    // Trailing blanks of a fixed-width column are no part of a file name.
    std::size_t n = std::strlen(out);
    while (n > 0 && out[n - 1] == ' ') out[--n] = 0;
    // A name of blanks only is trimmed to nothing and counts as no name, while "north" padded to 8
    // characters comes out as 5.
    return ok && out[0] ? 1 : 0;
}

SeamlessSheet* SeamlessSheetOpen(const char* fileName, TableRec* t) {
    SeamlessRec* rec = RecOf(t);
    if (!rec || rec->closing || !fileName || !fileName[0]) return nullptr;
    for (SeamlessSheet* s : rec->sheets)
        if (std::strcmp(s->name, fileName) == 0) return s;
    // The name is found from the seamless table's own folder.
    char path[kPathSize];
    StrCopyBounded(path, fileName, sizeof path);
    BaseTableRec* own = t->baseCount > 0 ? t->bases[0] : nullptr;
    // Without an open definition of its own the table gives no folder, and the name is used as it
    // stands.
    if (own && own->definition > 0) PathResolveRelative(path, own->definition);
    TableRec* sheet = OpenSheetQuietly(path);
    if (!sheet) return nullptr;
    // A sheet may not itself be seamless, nor a grid.
    if (sheet == t || sheet->seamless || sheet->tableClass == kClassSeamless || TblIsGridRaster(sheet)) {
        if (sheet != t) CloseSheet(sheet);
        return nullptr;
    }
    // Nodes are allocated singly and listed by pointer, so one handed to a caller stays valid when
    // the list grows. The use count starts at 0 and is left to the callers.
    auto* node = new SeamlessSheet{};
    node->table = sheet;
    StrCopyBounded(node->name, fileName, sizeof node->name);
    node->uses = 0;
    rec->sheets.push_back(node);
    return node;
}

TableRec* TableLinkedDisplayTable(const TableRec* t) {
    const SeamlessRec* rec = RecOf(t);
    return rec ? rec->picked : nullptr;
}

void SeamlessSheetDrop(TableRec* t, SeamlessSheet* node, int close) {
    SeamlessRec* rec = RecOf(t);
    if (!rec || !node) return;
    // A node that is not in this table's list is ignored, so it is neither freed nor its sheet
    // closed. The use count is not consulted.
    auto it = std::find(rec->sheets.begin(), rec->sheets.end(), node);
    if (it == rec->sheets.end()) return;
    rec->sheets.erase(it);
    TableRec* sheet = node->table;
    // Every pointer to the sheet is cleared before the close, so nothing called during it finds
    // the sheet through this record.
    if (rec->previous == sheet) rec->previous = nullptr;
    if (rec->picked == sheet) rec->picked = nullptr;
    if (rec->templateSheet == sheet) rec->templateSheet = nullptr;
    delete node;
    if (close) CloseSheet(sheet);
}

void TableLinkedListClose(TableRec* t) {
    SeamlessRec* rec = RecOf(t);
    if (!rec) return;
    // From here TableLinkedSource and SeamlessSheetOpen give null, so code that runs during the
    // closes cannot open sheets again. The record itself is freed last, as such code may still
    // read it.
    rec->closing = 1;
    TableRec* templateSheet = rec->templateSheet;
    rec->templateSheet = nullptr;
    // Closing a sheet tells the windows, which may look at the list: it is
    // taken whole first.
    std::vector<SeamlessSheet*> sheets;
    sheets.swap(rec->sheets);
    for (SeamlessSheet* s : sheets) {
        // The template is normally one of the listed sheets; forgetting it here keeps it from
        // being closed a second time below.
        if (s->table == templateSheet) templateSheet = nullptr;
        CloseSheet(s->table);
        delete s;
    }
    if (templateSheet) CloseSheet(templateSheet);
    t->seamless = nullptr;
    delete rec;
}

void SeamlessForgetSheet(TableRec* sheet) {
    if (!sheet) return;
    // Private tables are walked as well as the user's, since a seamless table in either list may
    // hold the sheet.
    for (TableRec* list : {TableUserListFirst(), TablePrivateListFirst()})
        for (TableRec* t = list; t; t = t->next) {
            SeamlessRec* rec = RecOf(t);
            if (!rec || t == sheet) continue;
            for (SeamlessSheet* node : rec->sheets)
                if (node->table == sheet) {
                    SeamlessSheetDrop(t, node, 0);
                    // Dropping the node erases it from the vector being walked, so the loop must
                    // not go on.
                    break;
                }
            // Also covers a record that points to the sheet without listing a node for it.
            if (rec->templateSheet == sheet) rec->templateSheet = nullptr;
            if (rec->picked == sheet) rec->picked = nullptr;
            if (rec->previous == sheet) rec->previous = nullptr;
        }
}

Flag16 TableIsLinkedMember(const TableRec* table) {
    if (!table) return 0;
    for (TableRec* t = TableUserListFirst(); t; t = t->next) {
        const SeamlessRec* rec = RecOf(t);
        if (!rec || t == table) continue;
        if (rec->templateSheet == table) return 1;
        for (const SeamlessSheet* node : rec->sheets)
            if (node->table == table) return 1;
    }
    return 0;
}

std::int16_t SeamlessSetIndexMode(TableRec* table, int flag) {
    SeamlessRec* rec = RecOf(table);
    if (!rec) return 0;
    // A result of 0 means either mode 0 or no record, so it cannot tell whether the table is
    // seamless.
    const std::int16_t was = rec->indexMode;
    rec->indexMode = flag ? 1 : 0;
    return was;
}

BaseTableRec* TableLinkedBase(const TableRec* table) {
    BaseTableRec* own = TableOwnObjectBase(table);
    const SeamlessRec* rec = RecOf(table);
    if (!rec || rec->indexMode || rec->closing) return own;
    // The first sheet in the list is the one opened earliest of those still held, not necessarily
    // the first row's.
    TableRec* sheet = !rec->sheets.empty() ? rec->sheets.front()->table : rec->templateSheet;
    BaseTableRec* base = sheet && TableIsRegistered(sheet) ? BaseTableOf(sheet) : nullptr;
    return base ? base : own;
}
