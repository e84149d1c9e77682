// Open-table records, the registry of open tables, closing, and the columns
// that open tables present.
#include "tables/tablerec.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "core/boxes.h"
#include "core/errors.h"
#include "core/file.h"
#include "core/identifier.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/path.h"
#include "core/strings.h"
#include "res/msgids.h"
#include "tables/colindex.h"
#include "tables/collink.h"
#include "tables/dbase.h"
#include "tables/drilldown.h"
#include "tables/driverops.h"
#include "tables/edittarget.h"
#include "tables/hooks.h"
#include "tables/indexfile.h"
#include "tables/mappart.h"
#include "tables/metadata.h"
#include "tables/observe.h"
#include "tables/queryrowids.h"
#include "tables/rowedit.h"
#include "tables/rowfetch.h"
#include "tables/seamless.h"
#include "tables/storedexpr.h"
#include "tables/tabfile.h"
#include "tables/tabledriver.h"
#include "tables/wfsrecord.h"
#include "values/value.h"

namespace {

// The list is threaded through TableRec::next. A record has one such link, so it can stand in one
// list at a time and must be unlinked before it joins another.
struct TableList {
    TableRec* first;
    TableRec* last;
};
// gUser holds the ordinary, seamless, drill-down and raster tables; gPrivate holds the working
// classes and the tables moved there by TableRegistryMakePrivate. Lookups walk gUser first.
TableList gUser{};
TableList gPrivate{};
// Set when a table enters gUser through TableRegister. The paths that unlink or close a record
// clear it when it points there, so it does not outlive its record.
TableRec* gLastOpened = nullptr;

// Each counter holds the last number given and is raised before use, so the first query name after
// a reset is Query1.
std::uint32_t gCosmeticCounter = 0, gLayoutCounter = 0, gThematicCounter = 0, gQueryCounter = 0;

// CloseTableRec writes this alias over a closed record whose memory must stay because another
// table still names it as a source.
constexpr const char* kPlaceholderAlias = "1_dependant_tbl";

// A count and not a flag, since telling observers about one table can lead to another being
// forgotten inside the same call.
int gForgetNesting = 0;

// For these classes TableRecCreate makes the base record itself, and the table goes to gPrivate
// without becoming the last opened one.
bool IsWorkingClass(int c) {
    return c == kClassCosmetic || c == kClassLayout || c == kClassThematic;
}

// The link of t is overwritten, so t must not be in a list at this point. Adding at the tail keeps
// the tables in opening order.
void Append(TableList& list, TableRec* t) {
    t->next = nullptr;
    if (list.last)
        list.last->next = t;
    else
        list.first = t;
    list.last = t;
}

// Returns false when t is not in this list, which lets a caller try the other list without knowing
// where the record stands.
bool Unlink(TableList& list, TableRec* t) {
    TableRec* prev = nullptr;
    for (TableRec* p = list.first; p; prev = p, p = p->next) {
        if (p != t) continue;
        if (prev)
            prev->next = p->next;
        else
            list.first = p->next;
        // Removing the tail moves last back to the record before it, or to null when t was alone.
        // Otherwise the next Append would write through a record that has left.
        if (list.last == p) list.last = prev;
        p->next = nullptr;
        return true;
    }
    return false;
}

// Looks through both lists, because a generated or requested alias must not collide with a working
// table's alias either.
bool AliasTaken(const char* alias) {
    TableRec* t = nullptr;
    for (TableList* l : {&gUser, &gPrivate})
        for (t = l->first; t; t = t->next)
            if (StrEqualNoCase(t->alias, alias)) return true;
    return false;
}

// The three tests go together: a live table that happens to carry this alias is not taken for a
// closed record.
bool IsPlaceholder(const TableRec* t) {
    return !t->live && t->kind == kTableRaster && StrEqual(t->alias, kPlaceholderAlias);
}

// Compares addresses and reads nothing through t, so it can be asked about a pointer whose record
// may already be freed. CloseTableRec relies on this for the sources it saved.
bool IsRegistered(const TableRec* t) {
    for (TableList* l : {&gUser, &gPrivate})
        for (TableRec* p = l->first; p; p = p->next)
            if (p == t) return true;
    return false;
}

// The extra limit of kMaxBaseTables keeps the walk inside the fixed arrays whatever the count
// says.
bool BaseInList(BaseTableRec* const* list, int count, const BaseTableRec* base) {
    for (int i = 0; i < count && i < kMaxBaseTables; ++i)
        if (list[i] == base) return true;
    return false;
}

// The columns own their expression and weight handles, so these are freed one by one before the
// array that holds them.
void FreeColumns(TableRec* t) {
    TableLayoutChanged();
    QueryColumn* cols = TableColumns(t);
    if (cols) {
        for (int i = 0; i < t->columnCount; ++i) QueryColumnFree(&cols[i]);
        MemHandle h = t->columns;
        FreeHandle(&h);
    }
    t->columns = nullptr;
    t->columnCount = 0;
}

// Display width of a column by its value type.
int DisplayWidthFor(int type, int width) {
    switch (type) {
        case kValString:
        case kValDecimal:
            return width;
        case kValInteger:
        case kValFloat:
            // Eleven characters hold the longest 32-bit integer, -2147483648, and the six for a
            // small integer hold -32768.
            return 11;
        case kValSmallInt:
            return 6;
        case kValDate:
            return 10;
        case kValLogical:
            return 1;
        default:
            return 0;
    }
}

}  // namespace

// ---- registry ---------------------------------------------------------------

Flag16 FindTableByNameEx(const char* name, TableRec** cursor, TableRec** table, int includePrivate) {
    // The outputs are cleared before the first test, so a caller finds null in them after a failed
    // lookup.
    if (cursor) *cursor = nullptr;
    if (table) *table = nullptr;
    if (!name || !name[0]) return 0;
    // Every lookup passes "Selection" to the selection first.
    char resolved[32];
    if (StrEqualNoCase(name, "Selection")) {
        StrCopyBounded(resolved, name, sizeof resolved);
        // A name that is still "Selection" after the call means there is no table behind it, and
        // the lookup fails rather than search for that alias.
        if (!TableSelectionByName(resolved) || StrEqualNoCase(resolved, "Selection")) return 0;
        name = resolved;
    }
    for (TableList* l : {&gUser, &gPrivate}) {
        for (TableRec* t = l->first; t; t = t->next) {
            if (!StrEqualNoCase(t->alias, name)) continue;
            // A private match ends the search at once. The mark is set by
            // TableRegistryMakePrivate; working tables made by TableRecCreate stand in gPrivate
            // without it, so a plain lookup still finds them.
            if (t->privateTable && !includePrivate) return 0;
            if (cursor) *cursor = t;
            if (table) *table = t;
            return 1;
        }
    }
    return 0;
}

Flag16 FindTableByName(const char* name, TableRec** cursor, TableRec** table) {
    return FindTableByNameEx(name, cursor, table, 0);
}

TableRec* TableUserListFirst() {
    return gUser.first;
}
TableRec* TablePrivateListFirst() {
    return gPrivate.first;
}
TableRec* LastOpenedTable() {
    return gLastOpened;
}
void SetLastOpenedTable(TableRec* table) {
    gLastOpened = table;
}

// Links the record as it is: the alias check, the last-opened mark, the menu update and the first
// fetch belong to TableRegister.
void TableRegistryAppend(TableRec* t) {
    TableLayoutChanged();
    if (t) Append(IsWorkingClass(t->tableClass) ? gPrivate : gUser, t);
}

// Unlinks without freeing. A record that is in neither list is passed over without harm.
void TableRegistryRemove(TableRec* t) {
    TableLayoutChanged();
    if (!t) return;
    if (!Unlink(gUser, t)) Unlink(gPrivate, t);
    if (gLastOpened == t) gLastOpened = nullptr;
}

// Does nothing for a table that is not in gUser. The record keeps its address, so pointers to it
// stay good while plain lookups by name stop finding it.
void TableRegistryMakePrivate(TableRec* t) {
    if (!t || !Unlink(gUser, t)) return;
    if (gLastOpened == t) gLastOpened = nullptr;
    t->privateTable = 1;
    Append(gPrivate, t);
    TableUpdateMenus();
}

// Counts up until the alias is free in both lists: with Query1 and Query2 open and the counter at
// 0, the result is Query3. out needs 32 bytes, and the prefix must leave room for the digits
// within 31 characters.
void NextGeneratedName(char* out, const char* prefix, std::uint32_t* counter) {
    char alias[32];
    do {
        ++*counter;
        std::snprintf(alias, sizeof alias, "%s%u", prefix, *counter);
    } while (AliasTaken(alias));
    StrCopyBounded(out, alias, sizeof alias);
}

void NextQueryName(char* out) {
    NextGeneratedName(out, "Query", &gQueryCounter);
}

// Restarting is possible with tables still open, because NextGeneratedName passes over aliases
// that are taken.
void ResetQueryCounters() {
    // Thematic numbering goes on, so a theme never reuses an older theme's alias.
    gCosmeticCounter = gLayoutCounter = gQueryCounter = 0;
}

// The result reads the other way round from most functions here: 1 means the name cannot be used,
// 0 means it is free. With report zero the test is silent.
Flag16 CheckNewTableName(const char* name, int report) {
    if (StrEqualNoCase(name, "Selection")) {
        if (report) ReportError(kSevError, kMsgSelectionNameReserved);
        return 1;
    }
    if (AliasTaken(name)) {
        if (report) ReportError(kSevError, kMsgPathInUse, name);
        return 1;
    }
    return 0;
}

// Puts a finished record into its list and settles a clash of aliases: either the older table is
// closed in favour of t, or t gets a generated query name. The caller must therefore read the
// alias from the record afterwards.
void TableRegister(TableRec* t) {
    TableLayoutChanged();
    if (!t) return;
    TableRec* replaced = nullptr;
    TableRec* old = nullptr;
    // Private tables are included, since an alias must be unique across both lists. The test
    // against t covers a record that is registered already.
    if (FindTableByNameEx(t->alias, nullptr, &old, 1) && old != t) {
        // A new table built over the old one cannot replace it: closing the
        // old one would take the new one with it.
        bool overOld = false;
        for (int i = 0; i < t->sourceCount && i < kMaxBaseTables; ++i)
            if (t->sources[i] == old) overOld = true;
        // A query may read the old table's base directly without listing the table among its
        // sources. That base goes when its owner closes, and t would be closed with it.
        if (old->baseCount > 0 && old->bases[0] && old->bases[0]->owner == old &&
            BaseInList(t->bases, t->baseCount, old->bases[0]))
            overOld = true;
        if (TableIsEditable(old) || overOld) {
            char alias[32];
            NextQueryName(alias);
            // Shown, not queued: a queued notice would fail the statement that opened the table.
            char text[512];
            TableFormatMessage(text, sizeof text, kMsgAliasTakenOpenedAs, old->alias, alias);
            ShowWarningBox(text);
            StrCopyBounded(t->alias, alias, sizeof t->alias);
            // The base record takes the new alias too, but only when t owns it. The base under a
            // query belongs to another table, whose alias must not change.
            if (t->baseCount == 1 && t->bases[0] && t->bases[0]->owner == t)
                StrCopyBounded(t->bases[0]->alias, alias, sizeof t->bases[0]->alias);
        } else {
            replaced = old;
        }
    }
    if (IsWorkingClass(t->tableClass)) {
        Append(gPrivate, t);
    } else {
        Append(gUser, t);
        gLastOpened = t;
    }
    // The old table closes after t is linked and marked as last opened. CloseTableRec clears that
    // mark only when it points at the record being closed, so t keeps it.
    if (replaced) CloseTableRec(replaced, 0);
    if (!IsWorkingClass(t->tableClass)) TableUpdateMenus();
    // A new table starts before its first row.
    FetchRow(t, kFetchFirst, 0, nullptr, nullptr, nullptr);
}

// Builds the record from a request and registers it. Working classes get a new base record; the
// other classes take rq->base, which closes with the table from then on. When null comes back, the
// base is still the caller's to free.
TableRec* TableRecCreate(const TableRecRequest* rq) {
    if (!rq) return nullptr;
    int cls = rq->tableClass;
    bool working = IsWorkingClass(cls);
    if (!working && cls != kClassOrdinary && cls != kClassSeamless && cls != kClassDrillDown &&
        cls != kClassRaster)
        return nullptr;
    if (!working && !rq->base) return nullptr;
    auto* t = static_cast<TableRec*>(std::calloc(1, sizeof(TableRec)));
    if (!t) {
        ReportError(kSevError, kMsgOutOfMemory);
        return nullptr;
    }
    static std::uint32_t gTableOpenSerial = 0;
    // Serials start at 1 and go up with each record made, so a new record at a reused address can
    // be told from the old one.
    t->openSerial = ++gTableOpenSerial;
    t->hidden = static_cast<std::uint8_t>(rq->hidden ? 1 : 0);
    t->interactive = rq->interactive;
    t->readOnlyOpen = rq->readOnlyOpen;
    t->noSave = rq->noSave;
    t->secondFlag = rq->secondFlag;
    // One of the two holds is set at the start: a counted open for programs, or the plain open.
    // CloseTableByName takes them away and closes the table when both are gone.
    t->countedOpens = rq->counted ? 1 : 0;
    t->plainOpen = rq->counted ? 0 : 1;
    t->cosmeticUnchanged = 1;
    t->tableClass = static_cast<std::uint8_t>(cls);
    BaseTableRec* b = rq->base;
    if (working) {
        b = static_cast<BaseTableRec*>(std::calloc(1, sizeof(BaseTableRec)));
        if (!b) {
            std::free(t);
            ReportError(kSevError, kMsgOutOfMemory);
            return nullptr;
        }
        b->window = rq->window;
        TableSetVersions(b, 400);
        if (cls == kClassCosmetic || cls == kClassLayout) {
            // The cosmetic and layout objects live in memory: rows come only from
            // edits, which keep them until the window closes or they are discarded.
            if (!MapPartInit(&b->mapPart, kStorageList, b, -1, nullptr, 0, 0)) {
                std::free(b);
                std::free(t);
                ReportError(kSevError, kMsgOutOfMemory);
                return nullptr;
            }
        } else {
            b->mapPart.storageKind = cls == kClassThematic ? 2 : 3;
            b->mapPart.owner = b;
        }
        std::uint32_t* counter = cls == kClassCosmetic ? &gCosmeticCounter
                                 : cls == kClassLayout ? &gLayoutCounter
                                                       : &gThematicCounter;
        const char* prefix = cls == kClassCosmetic ? "Cosmetic" : cls == kClassLayout ? "Layout" : "Thematic";
        NextGeneratedName(t->alias, prefix, counter);
        StrCopyBounded(b->alias, t->alias, sizeof b->alias);
        // Theme tables are never edited; the cosmetic and layout tables take new objects.
        t->readOnlyTable = cls == kClassCosmetic || cls == kClassLayout ? 0 : 1;
        // Layout tables keep frames and lay their texts out again.
        if (cls == kClassLayout) t->specialKind = 2;
        // objectBase counts from 1, so this names bases[0]; 0 stands for a table without objects.
        t->objectBase = 1;
    } else {
        StrCopyBounded(t->alias, b->alias, sizeof t->alias);
    }
    t->baseCount = 1;
    t->bases[0] = b;
    // This link decides who closes whom: CloseTableRec frees a base, and closes the tables built
    // over it, only when it closes the base's owner.
    b->owner = t;
    t->rowSource = 2;
    t->live = 1;
    if (cls == kClassRaster) {
        // Rasters have no rows here; a grid's one column comes with the grid code.
        t->kind = kTableRaster;
        t->objectBase = 1;
        t->readOnlyBits = 255;
        // With 255 here QueryColumnInit makes a column that cannot be edited.
        b->readOnly = 255;
    } else {
        t->kind = kTableBase;
    }
    if (!working && cls != kClassRaster) {
        t->columnCount = b->columnCount & 0xff;
        if (cls == kClassDrillDown) {
            // Its objects are held in memory with the rows.
            t->readOnlyBits = 0;
            t->objectBase = 1;
            b->mapPart.flags |= kMapPartRowCache;
            b->mapPart.storageKind = 2;
            b->mapPart.owner = b;
        } else {
            // A base that arrives with a read-only mark keeps it; the driver is looked at only
            // when nothing is marked yet.
            if (b->readOnly == 0) {
                int d = b->file.driverType;
                // Only these drivers write rows back; every other data file is read-only here.
                if (d != kDriverDbase && d != kDriverNative && d != kDriverAccess && d != kDriverServer)
                    b->readOnly = 1;
            }
            t->readOnlyBits = b->readOnly;
            // A coordinate system or a storage kind is the sign that the table has a map part.
            // Without either, objectBase stays 0 and BaseTableOf gives null.
            if (b->mapPart.coordsys.type != 0 || b->mapPart.storageKind != 0) t->objectBase = 1;
        }
        if (t->columnCount > 0) {
            QueryColumn* cols = nullptr;
            MemHandle h = nullptr;
            if (!AllocHandle(static_cast<std::uint32_t>(sizeof(QueryColumn) * t->columnCount), &h, &cols)) {
                // The base outlives this failure, so its link to the record about to be freed is
                // taken back first.
                b->owner = nullptr;
                std::free(t);
                return nullptr;
            }
            // The loop below stops at the first column that fails to initialise. The columns after
            // it stay zeroed, with no expression to evaluate, and FreeColumns can still walk the
            // full count.
            std::memset(cols, 0, sizeof(QueryColumn) * t->columnCount);
            t->columns = h;
            for (int i = 0; i < t->columnCount; ++i)
                if (!QueryColumnInit(&cols[i], t, b, &b->columns[i], i)) break;
        }
        // Without its member list a seamless table is an ordinary one.
        if (cls == kClassSeamless && !TableLinkedInit(t)) {
            t->tableClass = kClassOrdinary;
            ReportError(kSevError, kMsgSeamlessMembersFailed, t->alias);
        }
    }
    // Registration comes last because it may rename the table, close another one and fetch from
    // this one, which needs the columns and the row source in place.
    TableRegister(t);
    return t;
}

// The remaining request fields stay zero, so the table counts as a plain open and is not hidden.
// Other classes are refused, since they need a base record from the caller.
TableRec* CreatePrivateTable(int tableClass, void* window) {
    if (!IsWorkingClass(tableClass)) return nullptr;
    TableRecRequest rq{};
    rq.tableClass = static_cast<std::uint8_t>(tableClass);
    rq.window = window;
    return TableRecCreate(&rq);
}

TableRec* BaseTableOwner(const BaseTableRec* base) {
    return base ? base->owner : nullptr;
}

// Files are compared by open handle and not by the text of the path: when FileFindHandle gives
// none, no table matches. outAlias may be null, otherwise it needs 32 bytes.
Flag16 FindTableByPath(const char* path, char* outAlias) {
    if (!path) return 0;
    FileHandle h = FileFindHandle(path, 1);
    if (h <= 0) return 0;
    for (TableRec* t = gUser.first; t; t = t->next) {
        bool match = false;
        if ((t->kind == kTableRaster || t->kind == kTableBase) && t->baseCount > 0 && t->bases[0])
            match = t->bases[0]->definition == h;
        else if (t->kind == kTableJoin)
            match = t->definitionFile == h;
        if (!match) continue;
        if (outAlias) StrCopyBounded(outAlias, t->alias, 32);
        return 1;
    }
    return 0;
}

// Called when a base gains its map part (created nonzero) or loses it, to bring objectBase into
// line in the tables of gUser that are built over that base.
void TableSetObjectBase(BaseTableRec* base, int created) {
    if (!base) return;
    // The objects go: the windows drop what they drew of them, the links drawing on them stop.
    if (!created) {
        TableTell(&TableObserverOps::objectsLeaving, base);
        ColumnLinksForgetTable(BaseTableOwner(base));
    }
    for (TableRec* t = gUser.first; t; t = t->next) {
        if (created) {
            // A table that already draws its objects from some base keeps that choice. Only tables
            // without objects take the new map part.
            if (t->objectBase != 0) continue;
            for (int i = 0; i < t->baseCount && i < kMaxBaseTables; ++i)
                if (t->bases[i] == base) {
                    // The stored number counts from 1: a base found at bases[2] is recorded as 3.
                    t->objectBase = i + 1;
                    break;
                }
        } else if (BaseTableOf(t) == base) {
            t->objectBase = 0;
        }
    }
    TableUpdateMenus();
}

// Gives the base whose objects the table presents, or null when it has none. Callers use the null
// to tell a table without objects.
BaseTableRec* BaseTableOf(const TableRec* t) {
    // A seamless table may stand for its sheets.
    if (t && t->seamless) return TableLinkedBase(t);
    return TableOwnObjectBase(t);
}

// objectBase 2 gives bases[1]; a number of 0 or beyond baseCount gives null.
BaseTableRec* TableOwnObjectBase(const TableRec* t) {
    if (!t || t->baseCount <= 0) return nullptr;
    int n = t->objectBase;
    if (n <= 0 || n > t->baseCount) return nullptr;
    return t->bases[n - 1];
}

// What is copied is the alias of the base record. Joins, working tables, rasters and seamless
// tables leave out empty and the result 0.
Flag16 TableFileName(const TableRec* t, char* out, std::size_t size) {
    if (!out || !size) return 0;
    out[0] = 0;
    if (t && t->baseCount == 1 && t->bases[0] && t->tableClass == kClassOrdinary && !t->readOnlyTable)
        StrCopyBounded(out, t->bases[0]->alias, size);
    return out[0] ? 1 : 0;
}

// A table's own definition file comes first. Otherwise the definition of its base is used, and
// only when there is exactly one base, as several would leave no single answer.
FileHandle TableDefinitionFile(const TableRec* t) {
    if (!t) return 0;
    if (t->definitionFile > 0) return t->definitionFile;
    if (t->baseCount == 1 && t->bases[0] && t->bases[0]->definition > 0) return t->bases[0]->definition;
    return 0;
}

void TableSetVersions(BaseTableRec* b, std::int32_t v) {
    if (b) b->version = b->readEntireVersion = b->editVersion = v;
}

// ---- acquire and release ----------------------------------------------------

namespace {
// Opening files can run driver code that asks for a table again; while this is set, such a nested
// acquire returns 0 without a message.
bool gAcquiring = false;

// The index file is closed only when OpenBaseFiles opened it. The mark is cleared at once, so a
// later close does not touch an index that someone else has opened since.
void CloseBaseFiles(BaseTableRec* b) {
    if (b->indexOpenedByAcquire && b->indexFile) IndexFileClose(b->indexFile);
    b->indexOpenedByAcquire = 0;
    BaseFileClose(&b->file);
}

// Either both files are open on return or neither is: when the index cannot be opened, the data
// file is closed again. The mode is remembered in openedForWrite for the release.
Flag16 OpenBaseFiles(BaseTableRec* b, int write) {
    if (!BaseFileOpen(b, &b->file, write ? kFileAccessUpdate : kFileAccessRead)) return 0;
    // An index file that someone else opened stays theirs to close.
    bool openIndex = b->indexFile && b->indexFile->file > 0 && !b->indexFile->openMode;
    if (openIndex && !IndexFileOpenMode(b->indexFile, 1)) {
        BaseFileClose(&b->file);
        return 0;
    }
    b->indexOpenedByAcquire = openIndex ? 1 : 0;
    b->openedForWrite = write ? 1 : 0;
    return 1;
}

// Error messages need some name, and a record with an empty alias is shown as the selection.
const char* AliasOrSelection(const TableRec* t) {
    return t->alias[0] ? t->alias : "Selection";
}
}  // namespace

namespace {
// While holding is on, up to four bases keep their files open after the last user releases them,
// so that the next acquire can take them over without opening anything.
constexpr int kHeldMax = 4;
// An entry is an unused base with open files. write tells how they were opened, which decides
// whether they can serve the next acquire.
struct HeldBase {
    BaseTableRec* base;
    bool write;
};
HeldBase gHeld[kHeldMax];
int gHeldCount = 0;
int gHoldOpens = 0;
// The held base an Insert statement kept for the next one (TableKeepForInserts).
BaseTableRec* gInsertKept = nullptr;
std::uint32_t gLayoutSerial = 1;

int HeldIndex(const BaseTableRec* b) {
    for (int i = 0; i < gHeldCount; ++i)
        if (gHeld[i].base == b) return i;
    return -1;
}

// Drops the entry and leaves the files alone; closing is the caller's decision. Moving the rest
// down keeps entry 0 the oldest, and clearing gInsertKept keeps it from naming a base that is no
// longer held.
void HeldRemoveAt(int i) {
    if (gHeld[i].base == gInsertKept) gInsertKept = nullptr;
    for (int j = i + 1; j < gHeldCount; ++j) gHeld[j - 1] = gHeld[j];
    --gHeldCount;
}

// The files of `b` as a kept open left them: true when they serve an
// acquire for `write` (the keep ends either way).
bool TakeHeld(BaseTableRec* b, bool write) {
    int i = HeldIndex(b);
    if (i < 0) return false;
    bool wrote = gHeld[i].write;
    HeldRemoveAt(i);
    // Files opened for writing also serve a reader. Files opened for reading cannot serve a
    // writer, so they are closed below and the false result makes the caller open them anew.
    if (wrote || !write) return true;
    CloseBaseFiles(b);
    return false;
}

// Only the release that brings useCount to 0 has any effect on the files: it closes them, or holds
// them while holding is on. A base with no users is passed over.
void ReleaseBase(BaseTableRec* b, bool write) {
    if (!b || b->useCount <= 0 || --b->useCount > 0) return;
    if (!gHoldOpens) {
        CloseBaseFiles(b);
        return;
    }
    // A full list gives up its oldest entry: with four bases held, a fifth release closes the
    // files of entry 0 and the new base goes in at the end.
    if (gHeldCount == kHeldMax) {
        BaseTableRec* oldest = gHeld[0].base;
        HeldRemoveAt(0);
        if (oldest->useCount == 0) CloseBaseFiles(oldest);
    }
    gHeld[gHeldCount++] = {b, write};
}
}  // namespace

std::uint32_t TableLayoutSerial() {
    return gLayoutSerial;
}
// Called when records are linked, closed or lose their columns. A serial kept from earlier that no
// longer matches tells its holder that pointers to records or columns may be stale. The wrap skips
// 0, so 0 is never a current serial.
void TableLayoutChanged() {
    if (++gLayoutSerial == 0) gLayoutSerial = 1;
}

namespace {
void HeldCloseAllBut(const BaseTableRec* keep) {
    // Runs from the end because HeldRemoveAt moves later entries down; going forward, the entry
    // after a removed one would be missed.
    for (int i = gHeldCount - 1; i >= 0; --i) {
        BaseTableRec* b = gHeld[i].base;
        if (keep && b == keep) continue;
        HeldRemoveAt(i);
        if (b->useCount == 0) CloseBaseFiles(b);
    }
}
}  // namespace

// A switch and not a nesting count: one call with 0 ends the holding whatever came before. The
// base kept for inserts stays open past that point.
void TableHoldOpens(int on) {
    gHoldOpens = on ? 1 : 0;
    if (!on) HeldCloseAllBut(gInsertKept);
}

// The insert keep is dropped first, so no base is spared.
void TableHeldCloseAll() {
    gInsertKept = nullptr;
    HeldCloseAllBut(nullptr);
}

void TableHeldCloseAllButInserts() {
    HeldCloseAllBut(gInsertKept);
}

// Only a base that is in the held list can be kept. Null, or a base that is not held, ends the
// current keep.
void TableKeepForInserts(BaseTableRec* b) {
    // New rows go to the edit's own file: the base's files serve as they were opened.
    gInsertKept = b && HeldIndex(b) >= 0 ? b : nullptr;
}

// BaseTableFree and CloseTableRec call this before a base can go, so the held list never points at
// a freed record.
void TableHeldClose(BaseTableRec* b) {
    int i = b ? HeldIndex(b) : -1;
    if (i < 0) return;
    HeldRemoveAt(i);
    if (b->useCount == 0) CloseBaseFiles(b);
}

Flag16 AcquireTable(TableRec* t) {
    return AcquireTableEx(t, 0);
}

// Opens the files of the table's bases, or counts one more use of those already open. It is all or
// nothing: on 0 no use remains counted, and each success needs one ReleaseTable.
Flag16 AcquireTableEx(TableRec* t, int writeMode) {
    if (!t) return 0;
    // Reached again from inside an acquire (a driver callback): refuse quietly.
    if (gAcquiring) return 0;
    if (t->closing || t->broken) {
        ReportError(kSevError, kMsgTableClosing, AliasOrSelection(t));
        return 0;
    }
    gAcquiring = true;
    ++t->acquireCount;
    int done = 0;
    bool ok = true;
    for (; done < t->baseCount && done < kMaxBaseTables; ++done) {
        BaseTableRec* b = t->bases[done];
        if (!b) continue;
        bool write = writeMode || b->drillDown;
        // The files are opened only for the first user. A base already in use stays in the mode it
        // was opened with, whatever writeMode says now.
        if (b->useCount == 0 && !TakeHeld(b, write) && !OpenBaseFiles(b, write)) {
            ok = false;
            break;
        }
        ++b->useCount;
        // Opening the files may have set these marks on the table. The base just counted has to be
        // undone as well, so done is moved past it before leaving the loop.
        if (t->closing || t->broken) {
            ++done;
            ok = false;
            break;
        }
    }
    // The first use of a query result opens its row-id file and index for its reads.
    if (ok && t->acquireCount == 1 && TableReadsRowIds(t) && !QueryRowIdFilesOpen(t)) ok = false;
    if (!ok) {
        // A failed open may have reported its own cause; the general message is added only when
        // there is none yet.
        if (ErrCount() == 0) ReportError(kSevError, kMsgTableClosing, AliasOrSelection(t));
        // done is the number of bases already counted. When opening fails at index 2, the bases at
        // 1 and 0 are undone; when the table turned out to be closing after index 2 was counted,
        // done is 3 and index 2 is undone too.
        while (done-- > 0) {
            BaseTableRec* b = t->bases[done];
            if (b && b->useCount > 0 && --b->useCount == 0) CloseBaseFiles(b);
        }
        --t->acquireCount;
    }
    gAcquiring = false;
    return ok ? 1 : 0;
}

void ReleaseTable(TableRec* t) {
    // A release without a matching acquire stops here; otherwise it would take away uses that
    // other tables hold on the same bases.
    if (!t || t->acquireCount <= 0) return;
    for (int i = 0; i < t->baseCount && i < kMaxBaseTables; ++i) {
        BaseTableRec* b = t->bases[i];
        // The mode goes along so that a held entry records whether its files can be written.
        ReleaseBase(b, b && b->openedForWrite);
    }
    if (--t->acquireCount == 0) QueryRowIdFilesClose(t);
}

// ---- close ------------------------------------------------------------------

void BaseTableFree(BaseTableRec* b) {
    if (!b) return;
    TableLayoutChanged();
    // The held list lets go of the base and closes its files before anything they depend on is
    // freed.
    TableHeldClose(b);
    // Edits that nobody committed go with the table.
    if (b->edit) TableRollback(b);
    // The data file and its driver state go with the record, so that the
    // table can be opened again.
    BaseFileFreeStructure(&b->file, nullptr);
    MetadataFree(static_cast<TableMetadataTree*>(b->metadata));
    b->metadata = nullptr;
    TableDefinitionExtrasDrop(b);
    TableWfsRecordFree(&b->wfs);
    // The object storage goes with its record; a temporary one takes its files along.
    MapPartTeardown(&b->mapPart);
    FreeHandle(&b->description);
    if (b->raster && TablesUp().rasterFree) TablesUp().rasterFree(b);
    FreeHandle(&b->raster);
    ColumnLinkFree(b);
    if (b->definition > 0) FileRelease(b->definition);
    b->definition = 0;
    BaseTableMinFree(b);
}

// Comes back zeroed and without an owner, which TableRecCreate fills in. Null means no memory,
// with no message given.
BaseTableRec* BaseTableNew(const char* alias) {
    auto* b = static_cast<BaseTableRec*>(std::calloc(1, sizeof(BaseTableRec)));
    if (!b) return nullptr;
    if (alias) StrCopyBounded(b->alias, alias, sizeof b->alias);
    return b;
}

// Takes the table out of use in stages: observers are told while the record is whole, its own
// resources are freed, it becomes a placeholder, the tables over its base are closed, the record
// is unlinked and freed, and hidden sources nobody needs any more are closed. With recursive
// nonzero the record is freed even when another table still names it.
void CloseTableRec(TableRec* t, int recursive) {
    if (!t) return;
    TableLayoutChanged();
    for (int i = 0; i < t->baseCount && i < kMaxBaseTables; ++i) TableHeldClose(t->bases[i]);
    // A query result is told to its windows too: a browser or graph over it
    // closes with it rather than keep a record that is about to be freed.
    if (t->live || (IsRegistered(t) && !IsPlaceholder(t))) TableForgetReferences(t);
    // Whatever path closes it, no window keeps the record once it is freed.
    TableTell(&TableObserverOps::tableFreed, t);
    // A sheet closed by any road leaves the seamless tables that opened it.
    SeamlessForgetSheet(t);
    TableLinkedListClose(t);
    DriverReleaseTable(t);
    QueryDefFree(&t->queryDef);
    DrilldownFree(t);
    // A view opened from its definition file lets the file go.
    if (t->definitionFile > 0) FileRelease(t->definitionFile);
    t->definitionFile = 0;
    FreeHandle(&t->condition);
    FreeColumns(t);
    TableExprIndexFree(t);
    std::free(t->joinSteps);
    t->joinSteps = nullptr;
    int sourceCount = 0;
    // The sources are copied out because t may be freed before they are dealt with at the end.
    TableRec* sources[kMaxBaseTables];
    // Only views count as dependants of their hidden sources.
    if (t->kind == kTableJoin) {
        sourceCount = t->sourceCount < kMaxBaseTables ? t->sourceCount : kMaxBaseTables;
        for (int i = 0; i < sourceCount; ++i) sources[i] = t->sources[i];
    }
    // Read before the placeholder marks below clear it. A record that is closed a second time as a
    // placeholder has no base left to take along.
    bool wasLive = t->live != 0;
    // Only the owner of a base file takes the tables over that file with it;
    // a query that merely reads the file must not close its own source.
    BaseTableRec* base = wasLive && t->baseCount > 0 ? t->bases[0] : nullptr;
    if (base && base->owner != t) base = nullptr;
    // The record becomes a placeholder before its dependants close, so the nested calls skip it in
    // their own walks and do not start closing it again.
    StrCopyBounded(t->alias, kPlaceholderAlias, sizeof t->alias);
    t->hidden = 1;
    t->kind = kTableRaster;
    t->live = 0;
    if (gLastOpened == t) gLastOpened = nullptr;

    // Tables built over this one's file go with it; closing one may change the list.
    bool named = false;
    for (TableList* l : {&gUser, &gPrivate}) {
        bool again = true;
        while (again) {
            again = false;
            for (TableRec* o = l->first; o; o = o->next) {
                if (o == t || IsPlaceholder(o)) continue;
                // A query over this table has the same base in its bases, or lists it in its
                // references, and could not read rows once that base is freed.
                if (base && (BaseInList(o->bases, o->baseCount, base) ||
                             BaseInList(o->references, o->referenceCount, base))) {
                    CloseTableRec(o, 1);
                    // The nested call can free the record that o->next names, and others besides,
                    // so the walk starts again from the head of the list.
                    again = true;
                    break;
                }
            }
        }
        for (TableRec* o = l->first; o; o = o->next)
            for (int i = 0; i < o->sourceCount && i < kMaxBaseTables; ++i)
                if (o != t && o->sources[i] == t) named = true;
    }
    // A record that some table still names as a source is left in the list as a placeholder, which
    // keeps that pointer valid. An owner of a base, or a recursive close, is freed regardless.
    if (!named || base || recursive) {
        TableRegistryRemove(t);
        if (base) {
            // The selection and the edit target may refer to the base, so both are cleared before
            // it is freed.
            if (const TablesHooks* up = TablesGetHooks(); up->clearSelectionOf) up->clearSelectionOf(base);
            TargetClearForTable(base);
            BaseTableFree(base);
        }
        std::free(t);
    }
    for (int i = 0; i < sourceCount; ++i) {
        TableRec* s = sources[i];
        // A source may have been closed in the loops above. The address is looked up first, and
        // its fields are read only when it is still registered.
        if (!IsRegistered(s) || !s->hidden || !s->live) continue;
        // A hidden source goes with its last view: with two views over it, closing the first
        // brings the count from 2 to 1, and closing the second brings it to 0 and closes the
        // source.
        if (s->dependantCount > 0 && --s->dependantCount == 0) CloseTableRec(s, 0);
    }
}

// Closes whatever holds remain; CloseTableByName is the way that respects them.
void CloseTable(TableRec* t) {
    CloseTableRec(t, 0);
    TableUpdateMenus();
}

// Takes away one hold and closes the table when none is left. With one plain and one counted open,
// a plain close hides the table and the later counted close really closes it.
Flag16 CloseTableByName(const char* name, int counted) {
    const char* n = name ? name : "";
    // "Selection" becomes the empty name, which no lookup finds, so closing it just refreshes the
    // menus and succeeds.
    if (StrEqualNoCase(n, "Selection")) n = "";
    TableRec* t = nullptr;
    if (!FindTableByName(n, nullptr, &t)) {
        if (!n[0]) {
            TableUpdateMenus();
            return 1;
        }
        ReportError(kSevError, kMsgTableNotOpen, n);
        return 0;
    }
    int c = t->tableClass;
    // Cosmetic, layout and thematic tables cannot be closed by name and are reported as not open.
    if (c != kClassOrdinary && c != kClassRaster && c != kClassSeamless && c != kClassDrillDown) {
        ReportError(kSevError, kMsgTableNotOpen, n);
        return 0;
    }
    if (counted) {
        if (t->countedOpens > 0) --t->countedOpens;
    } else {
        t->plainOpen = 0;
    }
    if (t->countedOpens == 0 && t->plainOpen == 0) {
        CloseTable(t);
        return 1;
    }
    if (!counted && t->countedOpens > 0) {
        // Programs still hold it: it leaves the user's view only.
        t->statusWord = 0;
        t->hidden = 1;
        if (t->kind == kTableBase && t->bases[0]) t->bases[0]->statusWord = 0;
        TableForgetReferences(t);
        TableUpdateMenus();
    }
    return 1;
}

// ---- columns ----------------------------------------------------------------

Flag16 QueryColumnInit(QueryColumn* c, TableRec* table, BaseTableRec* base, const ColumnDesc* d, int number) {
    std::memset(c, 0, sizeof *c);
    StrCopyBounded(c->name, d->name, sizeof c->name);
    c->type = d->cell.type;
    c->decimals = d->decimals;
    std::uint8_t ro = base ? base->readOnly : 0;
    // An odd readOnly on the base, 255 among them, locks its columns, and a column can be locked
    // by its own description. Without a base only the latter counts.
    c->editable = (ro != 255 && !(ro & 1) && !d->readOnly) ? 1 : 0;
    (void)table;
    c->displayWidth = static_cast<std::uint8_t>(DisplayWidthFor(c->type, d->width));
    // A starting value; QueryColumnBrowserWidth works it out again with the length of the name.
    c->browserWidth = c->displayWidth;
    // The expression reads column `number` of the base record.
    return StoredExprColumn(base, number, &c->expression);
}

// Frees what the column owns but not the column itself. The zeroing makes a second call harmless.
void QueryColumnFree(QueryColumn* c) {
    if (!c) return;
    FreeHandle(&c->expression);
    FreeHandle(&c->weight);
    std::memset(c, 0, sizeof *c);
}

Flag16 QueryColumnCopy(QueryColumn* target, const QueryColumn* source) {
    *target = *source;
    // After the plain copy the target holds the source's own handles. They are cleared before
    // anything can fail, or the cleanup below would free what the source still uses. Whatever the
    // target held before is overwritten, so it must be freed beforehand.
    target->expression = nullptr;
    target->weight = nullptr;
    for (int i = 0; i < 2; ++i) {
        MemHandle from = i == 0 ? source->expression : source->weight;
        if (!from) continue;
        if (!StoredExprCopy(from, i == 0 ? &target->expression : &target->weight)) {
            QueryColumnFree(target);
            return 0;
        }
    }
    return 1;
}

void QueryColumnSetDisplay(QueryColumn* c, int type, int width) {
    // Other types keep the width that QueryColumnInit gave them.
    if (type == 1 || type == 2 || type == 10 || type == 21 || type == 24)
        c->displayWidth = static_cast<std::uint8_t>(width);
}

// Takes the larger of the name's length and the display width, then cuts it: 10 stays 10, 20
// becomes 20 - 4 = 16, and 100 becomes 100 - 44 = 56.
void QueryColumnBrowserWidth(QueryColumn* c) {
    int w = c->displayWidth;
    int n = static_cast<int>(std::strlen(c->name));
    if (n > w) w = n;
    // Past 12 characters only half the width is shown.
    if (w >= 13) w -= (w - 12) / 2;
    c->browserWidth = static_cast<std::uint8_t>(w);
}

// Sets number to an index from 0, or to one of the special values for the object and the row ID.
// The table's own columns are tried first, so they win over the special names.
Flag16 TableColumnByName(TableRec* t, const char* name, int* number) {
    if (!t || !name) return 0;
    // "COL<n>" (no leading zero) also names column n: read once, not per column.
    long generic = -1;
    if (StrEqualNoCaseN(name, "col", 3) && name[3] >= '1' && name[3] <= '9') {
        long n = 0;
        const char* p = name + 3;
        while (*p >= '0' && *p <= '9' && n < 100000) n = n * 10 + (*p++ - '0');
        // The whole rest of the name must be digits: COL3 gives index 2, while COL3A stays an
        // ordinary name. Very long numbers stop the loop early with digits left over, so they are
        // refused here too.
        if (!*p) generic = n - 1;
    }
    QueryColumn* cols = TableColumns(t);
    for (int i = 0; cols && i < t->columnCount; ++i) {
        if (i == generic || StrEqualNoCase(cols[i].name, name)) {
            *number = i;
            return 1;
        }
    }
    if (StrEqualNoCase(name, "Object") || StrEqualNoCase(name, "Obj")) {
        // A table without a map part has no object column, so the name is not found there.
        if (!BaseTableOf(t)) return 0;
        *number = kColumnObject;
        return 1;
    }
    if (StrEqualNoCase(name, "RowID")) {
        *number = kColumnRowId;
        return 1;
    }
    return 0;
}

// With a list of tables, the name is looked for in those alone, and an unqualified column goes to
// the first table that has it. Without a list the name must be written as table.column, and the
// table is found by alias, private ones included.
Flag16 ResolveColumnRef(int tableCount, TableRec** tables, const char* name, TableRec** table, int* number) {
    if (!name) return 0;
    char tablePart[64] = {0};
    const char* column = name;
    const char* dot = std::strchr(name, '.');
    if (dot) {
        std::size_t n = static_cast<std::size_t>(dot - name);
        // A table part of 64 characters or more is refused and not cut, since a shortened name
        // could match another table.
        if (n >= sizeof tablePart) return 0;
        std::memcpy(tablePart, name, n);
        column = dot + 1;
    }
    if (tableCount > 0) {
        for (int i = 0; i < tableCount; ++i) {
            TableRec* t = tables[i];
            if (!t || (dot && !StrEqualNoCase(t->alias, tablePart))) continue;
            if (TableColumnByName(t, column, number)) {
                *table = t;
                return 1;
            }
        }
        return 0;
    }
    TableRec* t = nullptr;
    if (!dot || !FindTableByNameEx(tablePart, nullptr, &t, 1)) return 0;
    if (!TableColumnByName(t, column, number)) return 0;
    *table = t;
    return 1;
}

Flag16 CheckColumnName(const char* name) {
    if (!name || !IsValidIdentifier(name)) {
        ReportError(kSevError, kMsgBadColumnName, name ? name : "");
        return 0;
    }
    bool reserved =
        StrEqualNoCase(name, "Object") || StrEqualNoCase(name, "Obj") || StrEqualNoCase(name, "RowID");
    // COL12 is reserved because TableColumnByName reads it as a column number. COLOR and a bare
    // COL pass.
    if (!reserved && StrEqualNoCaseN(name, "col", 3) && name[3]) {
        reserved = true;
        for (const char* p = name + 3; *p; ++p)
            if (*p < '0' || *p > '9') reserved = false;
    }
    if (reserved) {
        ReportError(kSevError, kMsgReservedColumnName, name);
        return 0;
    }
    return 1;
}

// Gives a name that can stand in an expression: a column called Sum, or one that is not an
// identifier, becomes COL3 when its index is 2. TableColumnByName reads that form back to the same
// index.
void ColumnNameOrCol(char* out, std::size_t size, const QueryColumn* c, int number) {
    static const char* const kAggregates[] = {"sum", "min", "max", "avg", "count", "wtavg"};
    bool plain = IsValidIdentifier(c->name) != 0;
    for (const char* a : kAggregates)
        if (StrEqualNoCase(c->name, a)) plain = false;
    if (plain)
        StrCopyBounded(out, c->name, size);
    else
        std::snprintf(out, size, "COL%d", number + 1);
}

namespace {
// The silent form of the test in CheckColumnName, for code that repairs a name instead of refusing
// it.
bool IsReservedColumnName(const char* name) {
    if (StrEqualNoCase(name, "Object") || StrEqualNoCase(name, "Obj") || StrEqualNoCase(name, "RowID"))
        return true;
    if (!StrEqualNoCaseN(name, "col", 3) || !name[3]) return false;
    for (const char* p = name + 3; *p; ++p)
        if (*p < '0' || *p > '9') return false;
    return true;
}

// The name as the set keeps it: each byte folded as the case-blind comparison folds it.
std::string ColumnNameKey(const char* name) {
    // Has and Add both go through this key, so Name and NAME are one entry.
    std::string key = name;
    for (char& c : key) c = static_cast<char>(ChrLower(static_cast<unsigned char>(c)));
    return key;
}
}  // namespace

bool ColumnNameSet::Has(const char* name) const {
    return names_.count(ColumnNameKey(name)) != 0;
}

void ColumnNameSet::Add(const char* name) {
    names_.insert(ColumnNameKey(name));
}

// Changes the name in place when it is taken and records the result. Given Name, name and NAME in
// turn, the results are Name, name_2 and NAME_3.
void ColumnNameSet::MakeUnique(char name[32]) {
    if (Has(name)) {
        char stem[26];
        // The stem is cut to 25 characters, which leaves room for the underscore and five digits
        // within the 31 the buffer holds.
        StrCopyBounded(stem, name, sizeof stem);
        // Names only join the set, so none below the last one given is free.
        unsigned& n = next_.try_emplace(ColumnNameKey(stem), 2).first->second;
        for (;; ++n) {
            // A long stem gives way to the digits, so the name never loses them.
            const int digits = std::snprintf(nullptr, 0, "%u", n);
            // With six digits a 25-character stem is cut to 30 - 6 = 24, and 24 + 1 + 6 fills
            // exactly 31 characters.
            const int keep = std::min<int>(static_cast<int>(std::strlen(stem)), 30 - digits);
            std::snprintf(name, 32, "%.*s_%u", keep, stem, n);
            // A numbered name can itself be in the set, for instance when a column was called
            // name_2 from the start, so each candidate is tested.
            if (!Has(name)) break;
        }
        // Moves the remembered number past the one just given, which spares the next clash on this
        // stem the search from 2.
        ++n;
    }
    Add(name);
}

// Repairs the name in its own 32-byte buffer. A reserved word gets an underscore in front, so COL5
// becomes _COL5, and uniqueness comes last because the repair can itself cause a clash. With used
// null that step is left out.
void MakeValidColumnName(char* name, ColumnNameSet* used) {
    char work[32];
    StrCopyBounded(work, name, sizeof work);
    if (IsValidIdentifier(work) && IsReservedColumnName(work)) {
        // Thirty characters at most are kept, so the underscore fits without pushing the name past
        // its buffer.
        char rest[31];
        StrCopyBounded(rest, work, sizeof rest);
        std::snprintf(work, sizeof work, "_%s", rest);
    } else if (!IsValidIdentifier(work)) {
        MakeValidIdentifier(work);
    }
    if (used) used->MakeUnique(work);
    StrCopyBounded(name, work, 32);
}

// Finds the column by what it computes and not by its name: the first one whose stored expression
// equals code. Returns 0 and leaves out as it was when there is none.
Flag16 QueryColumnName(TableRec* t, MemHandle code, char* out, std::size_t size) {
    QueryColumn* cols = TableColumns(t);
    for (int i = 0; cols && i < t->columnCount; ++i) {
        if (cols[i].expression && StoredExprEqual(cols[i].expression, code)) {
            ColumnNameOrCol(out, size, &cols[i], i);
            return 1;
        }
    }
    return 0;
}

// Touches only a name that belongs to a column of t: Sum as the second column becomes COL2, and an
// unknown name stays as it is.
void QueryColumnNameFix(TableRec* t, char* name, std::size_t size) {
    QueryColumn* cols = TableColumns(t);
    for (int i = 0; cols && i < t->columnCount; ++i) {
        if (StrEqualNoCase(cols[i].name, name)) {
            ColumnNameOrCol(name, size, &cols[i], i);
            return;
        }
    }
}

Flag16 QueryColumnEval(QueryColumn* c, ValueCell* value) {
    if (!c || !c->expression) return 0;
    return StoredExprEvaluate(c->expression, value);
}

Flag16 QueryColumnEvalDouble(QueryColumn* c, double* x) {
    ValueCell v{};
    Flag16 ok = QueryColumnEval(c, &v);
    if (ok) ok = ValueToDouble(&v, x);
    // The cell is zeroed before the evaluation and freed on failure as well, so a value that was
    // fetched but could not be converted does not leak.
    FreeValue(&v);
    return ok;
}

Flag16 QueryColumnText(QueryColumn* c, char* out, std::size_t size, int localDates) {
    // Callers that ignore the result still get an empty string when the evaluation fails.
    if (out && size) out[0] = 0;
    ValueCell v{};
    Flag16 ok = QueryColumnEval(c, &v);
    if (ok)
        ok = ValueToText(&v, out, size, c->type == kValDecimal ? c->decimals : -1,
                         localDates && v.type == kValDate ? 1 : 0);
    FreeValue(&v);
    return ok;
}

// Takes the handle and the count by pointer because both change. Removing index 1 of 4 moves the
// two columns behind it down. Pointers into the array are no longer good afterwards, as it may be
// resized or freed.
void QueryColumnRemove(MemHandle* columns, std::int32_t* count, int index) {
    auto* cols = static_cast<QueryColumn*>(*columns);
    if (!cols || index < 0 || index >= *count) return;
    QueryColumnFree(&cols[index]);
    std::memmove(&cols[index], &cols[index + 1], sizeof(QueryColumn) * (*count - index - 1));
    --*count;
    // The last column takes the array with it, so an empty set is a null handle and not an array
    // of size 0.
    if (*count == 0) {
        FreeHandle(columns);
        return;
    }
    QueryColumn* p = nullptr;
    ResizeHandle(static_cast<std::uint32_t>(sizeof(QueryColumn) * *count), columns, &p);
}

Flag16 ColumnTypeClauseText(int type, int width, int decimals, char* out, std::size_t size) {
    if (!out || !size) return 0;
    out[0] = 0;
    switch (type) {
        case 1:
            std::snprintf(out, size, "%s (%d)", LoadResString(kMsgTypeChar), width);
            return 1;
        case 2:
            std::snprintf(out, size, "%s (%d, %d)", LoadResString(kMsgTypeDecimal), width, decimals);
            return 1;
        case 3:
        case 4:
        case 5:
        case 6:
        case 8:
        case 9:
            // The message numbers of these types follow the type number: type 3 loads message 6303
            // and type 9 loads 6309.
            StrCopyBounded(out, LoadResString(static_cast<MessageId>(6300 + type)), size);
            return 1;
        default:
            return 0;
    }
}

// The highest edit version decides for a table over several bases. Without bases the result is 0.
std::int32_t TableMaxEditVersion(const TableRec* t) {
    std::int32_t v = 0;
    for (int i = 0; t && i < t->baseCount && i < kMaxBaseTables; ++i)
        if (t->bases[i] && t->bases[i]->editVersion > v) v = t->bases[i]->editVersion;
    return v;
}

// Each of the three versions is raised on its own and never lowered, so the target ends at least
// as high as the highest base of t in each of them.
void TableRaiseVersions(BaseTableRec* target, const TableRec* t) {
    for (int i = 0; target && t && i < t->baseCount && i < kMaxBaseTables; ++i) {
        const BaseTableRec* b = t->bases[i];
        if (!b) continue;
        if (b->version > target->version) target->version = b->version;
        if (b->readEntireVersion > target->readEntireVersion)
            target->readEntireVersion = b->readEntireVersion;
        if (b->editVersion > target->editVersion) target->editVersion = b->editVersion;
    }
}

// Derives an alias from the path and adds a number when it is taken: with Roads open, the first
// one tried is Roads_2, since the counter starts at 1 and is raised before use. out needs 32
// bytes.
void MakeUniqueTableName(const char* path, char* out) {
    char alias[260];
    PathToAlias(path, alias);
    alias[31] = 0;
    if (CheckNewTableName(alias, 0)) {
        char stem[32];
        // Twenty-five characters of the alias are kept, so the underscore and up to five digits
        // fit in 31.
        StrCopyBounded(stem, alias, 26);
        std::size_t n = std::strlen(stem);
        stem[n] = '_';
        stem[n + 1] = 0;
        std::uint32_t counter = 1;
        NextGeneratedName(alias, stem, &counter);
    }
    StrCopyBounded(out, alias, 32);
}

// ---- references, write confirmation, path and alias resolution ------------

int TableForgetNesting() {
    return gForgetNesting;
}

// Makes windows, links and the selection drop the table while its record is still whole. It frees
// nothing, so CloseTableByName can also use it for a table that is merely being hidden.
void TableForgetReferences(TableRec* t) {
    if (!t) return;
    const TablesHooks* up = TablesGetHooks();
    // Observers can learn through TableForgetNesting that they are called from inside this
    // function; the count is taken back after the last of them.
    ++gForgetNesting;
    TableTell(&TableObserverOps::tableForgetting, t);
    // Notification 2: the table is going away.
    TableTell(&TableObserverOps::tableGoing, t, 2);
    TableNotifyLeaving(t);
    if (up->selectionForget) up->selectionForget(t);
    --gForgetNesting;
}

void TableNotifyLeaving(TableRec* t) {
    if (!t) return;
    TableTell(&TableObserverOps::tableLeaving, t);
    ColumnLinksForgetTable(t);
}

// Returns 1 when the write may go on. That includes the cases with nothing to ask: no such table,
// not a plain base table, read-only, or a data file other than dBASE with a memo column.
Flag16 ConfirmTableWrite(const char* alias, MessageId messageId, int skipAccess) {
    TableRec* t = nullptr;
    if (!FindTableByName(alias, nullptr, &t) || !t) return 1;
    if (t->kind != kTableBase || t->readOnlyTable || t->baseCount < 1 || !t->bases[0]) return 1;
    BaseTableRec* b = t->bases[0];
    if (skipAccess && b->file.driverType == kDriverAccess) return 1;
    // Access tables flag such columns in their driver; that driver is not part of this build.
    if (b->file.driverType != kDriverDbase || !DbfHasMemo(&b->file)) return 1;
    char text[512];
    TableFormatMessage(text, sizeof text, messageId, t->alias, nullptr);
    // Answer 0 is the first button, Continue; any other answer stops the write.
    return AskUser(LoadResString(kStrContinue), LoadResString(kStrCancel), nullptr, text) == 0 ? 1 : 0;
}

Flag16 ConfirmTableWriteNoAccess(const char* alias, MessageId messageId) {
    return ConfirmTableWrite(alias, messageId, 1);
}

Flag16 ConfirmTableWriteAccess(const char* alias, MessageId messageId) {
    return ConfirmTableWrite(alias, messageId, 0);
}

// Settles which file is meant and under which alias it would be open. Returns 1 with alreadyOpen
// set when a table has that file open, 1 with a free alias when none has, and 0 after a message.
Flag16 ResolveTablePathAndAlias(const char* path, const char* alias, int interactive,
                                TablePathResolution* out) {
    std::memset(out, 0, sizeof *out);
    StrCopyBounded(out->path, path ? path : "", sizeof out->path);
    PathFixSeparators(out->path);
    PathMakeAbsolute(out->path);
    // Without an extension the table kinds are tried in turn.
    const char* slash = std::strrchr(out->path, '/');
    // The dot is looked for after the last slash, so a folder such as my.data does not pass for an
    // extension. When none of the kinds exists on disk, the path stays without one.
    if (!std::strchr(slash ? slash : out->path, '.')) {
        for (FileKind kind : {FileKind(1), FileKind(2), FileKind(30)}) {
            char tried[kPathSize];
            PathCopyWithKindExt(tried, out->path, kind);
            if (PathFileExists(tried, kFileKindAnyName)) {
                StrCopyBounded(out->path, tried, sizeof out->path);
                break;
            }
        }
    }
    // The spelling on disk, so that the same file is the same table.
    char found[kPathSize];
    if (PathFindCase(out->path, found, sizeof found)) StrCopyBounded(out->path, found, sizeof out->path);

    char openAlias[32];
    if (FindTableByPath(out->path, openAlias)) {
        // One file is not opened twice under two aliases. Asking without an alias, or with the one
        // it already has, simply gives the open table.
        if (alias && alias[0] && !StrEqualNoCase(alias, openAlias)) {
            ReportError(kSevError, kMsgAlreadyOpenAsTable, out->path, openAlias);
            return 0;
        }
        out->alreadyOpen = 1;
        StrCopyBounded(out->alias, openAlias, sizeof out->alias);
        return 1;
    }
    bool requested = alias && alias[0];
    if (requested) {
        StrCopyBounded(out->alias, alias, sizeof out->alias);
        // Only an interactive open may choose another name for a requested alias.
        if (!interactive && CheckNewTableName(out->alias, 1)) return 0;
    } else {
        char derived[kPathSize];
        PathToAlias(out->path, derived);
        derived[31] = 0;
        StrCopyBounded(out->alias, derived, sizeof out->alias);
    }
    // Reached with a taken alias only when it came from the path or the open is interactive. A
    // requested alias in any other open has already been refused above.
    if (CheckNewTableName(out->alias, 0)) {
        char stem[32];
        StrCopyBounded(stem, out->alias, 26);
        std::size_t n = std::strlen(stem);
        stem[n] = '_';
        stem[n + 1] = 0;
        // Raised before use, so the first alias tried ends in _2.
        std::uint32_t counter = 1;
        char chosen[32];
        NextGeneratedName(chosen, stem, &counter);
        // No alias dialog here: the user is told which name the table got.
        if (requested) {
            char text[512];
            TableFormatMessage(text, sizeof text, kMsgAliasTakenOpenedAs, out->alias, chosen);
            ShowWarningBox(text);
        }
        StrCopyBounded(out->alias, chosen, sizeof out->alias);
    }
    return 1;
}

// The count covers what the table presents now: rows appended but not yet in the file are added
// for a base table, and rasters give 0.
std::int32_t TableRowCount(TableRec* t) {
    if (!t) return 0;
    switch (t->kind) {
        case kTableBase:
        case kTableFourth:
            return t->baseCount > 0 && t->bases[0] ? t->bases[0]->file.rowCount + t->bases[0]->appendedRows
                                                   : 0;
        case kTableJoin:
            if (t->viewLive) {
                // The driver brings resultRows up to date before it is read. A view that is not
                // live falls back on the row count of its last base.
                DriverRefreshRows(t);
                return t->resultRows;
            }
            return t->baseCount > 0 && t->bases[t->baseCount - 1] ? t->bases[t->baseCount - 1]->file.rowCount
                                                                  : 0;
        case kTableQuery:
            return t->resultRows;
        default:
            return 0;
    }
}

// Repairs the name of one column among the others. Only columns before index are compared, so the
// caller has to go through the array from 0 upwards for the names to end up different.
void MakeValidColumnName(ColumnDesc* columns, int count, int index) {
    ColumnDesc& c = columns[index];
    char name[32];
    StrCopyBounded(name, c.name, sizeof name);
    MakeValidIdentifier(name);
    if (!name[0]) std::snprintf(name, sizeof name, "COL%d", index + 1);
    // The names are written into definitions, whose reader refuses the reserved ones.
    if (IsReservedColumnName(name)) {
        char rest[31];
        StrCopyBounded(rest, name, sizeof rest);
        std::snprintf(name, sizeof name, "_%s", rest);
    }
    for (int attempt = 0;; ++attempt) {
        bool clash = false;
        for (int i = 0; i < count; ++i)
            if (i != index && i < index && StrEqualNoCase(columns[i].name, name)) clash = true;
        if (!clash) break;
        char base[32];
        // Stepping by count keeps the columns apart: among 5 columns, index 2 tries _COL3, _COL8
        // and _COL13, numbers that no other index reaches.
        std::snprintf(base, sizeof base, "_COL%d", index + 1 + attempt * count);
        StrCopyBounded(name, base, sizeof name);
    }
    StrCopyBounded(c.name, name, sizeof c.name);
}

// Tells by address whether a table is still open, so a pointer kept from earlier can be tested
// before it is used.
Flag16 TableIsRegistered(const TableRec* table) {
    return table && IsRegistered(table) ? 1 : 0;
}
