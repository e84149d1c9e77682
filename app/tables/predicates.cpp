// Table predicates over the fields of the open-table record.
#include "tables/predicates.h"

#include "tables/hooks.h"
#include "tables/querydef.h"
#include "tables/tabfile.h"
#include "tables/tabledriver.h"
#include "tables/tablerec.h"

namespace {

// While this is false, NoSaveAllows accepts every table and the noSave flags are not looked at.
bool gNoSaveSeen = false;

// The first base record, or null for a null table or one without bases. The object tests use
// BaseTableOf instead.
const BaseTableRec* Base(const TableRec* t) {
    return t && t->baseCount > 0 ? t->bases[0] : nullptr;
}

// This helper and several below read t without a null test, so the public predicates must test t
// first in their && chains.
bool IsKind(const TableRec* t, int kind) {
    return t->kind == kind;
}
bool IsClass(const TableRec* t, int c) {
    return t->tableClass == c;
}
bool ReadOnlyTable(const TableRec* t) {
    return t->readOnlyTable != 0;
}
bool HasColumns(const TableRec* t) {
    return t->columns != nullptr && t->columnCount > 0;
}
// Bit value 2 blocks objects; 255 has every low bit set and so blocks them as well.
bool ObjectsReadOnly(const TableRec* t) {
    return t->readOnlyBits == 255 || (t->readOnlyBits & 2) != 0;
}
// The record keeps no edit lock or temporary flag of its own yet: both read as clear.
bool EditLock(const TableRec*) {
    return false;
}
bool Temporary(const TableRec*) {
    return false;
}
bool Linked(const TableRec* t) {
    const BaseTableRec* b = Base(t);
    return b && b->linked;
}
bool Wfs(const TableRec* t) {
    const BaseTableRec* b = Base(t);
    return b && b->wfs;
}

// Fills info with defaults before any test, so it is defined even when the result is false. A
// raster keeps the defaults if the rasterInfo hook is not set. A null table is accepted.
bool Raster(const TableRec* t, TableRasterInfo* info) {
    *info = TableRasterInfo{0, 8, 0, 0, 255};
    if (!t || !IsClass(t, kClassRaster)) return false;
    if (TablesUp().rasterInfo) TablesUp().rasterInfo(t, info);
    return true;
}

// The strictest edit test: a nonzero readOnlyBits of any value fails it, not just the bit that
// ObjectsReadOnly looks at.
bool FullyEditableBase(const TableRec* t) {
    return IsKind(t, kTableBase) && !ReadOnlyTable(t) && t->readOnlyBits == 0 && t->lockFlag == 0 &&
           !IsClass(t, kClassSeamless);
}

bool ObjectsWritable(const TableRec* t) {
    return BaseTableOf(t) != nullptr && !ObjectsReadOnly(t);
}

// Looks only at the kind of table, not at read-only bits or locks; callers that care about those
// add their own tests.
bool EditsObjects(const TableRec* t) {
    return HasColumns(t) && !IsClass(t, kClassRaster) && !IsClass(t, kClassSeamless) && !t->privateTable;
}

// The NoSave rule of packing and object edits.
bool NoSaveAllows(const TableRec* t) {
    if (!gNoSaveSeen || !IsClass(t, kClassOrdinary)) return true;
    // With at most one base the table's own flag decides. With more, the sources decide and one is
    // enough to refuse: if the second of three has noSave set, the result is false.
    if (t->baseCount <= 1) return t->noSave == 0;
    for (int i = 0; i < t->sourceCount && i < kMaxBaseTables; ++i)
        if (t->sources[i] && t->sources[i]->noSave) return false;
    return true;
}

}  // namespace

void TableSetNoSaveSeen(int on) {
    gNoSaveSeen = on != 0;
}
Flag16 TableNoSaveSeen() {
    return gNoSaveSeen ? 1 : 0;
}

// An ordinary table must be a base table or a join, so a query table fails. Raster and seamless
// tables pass whatever their kind.
Flag16 TblIsEditable(const TableRec* t) {
    if (!t || ReadOnlyTable(t)) return 0;
    if (IsClass(t, kClassOrdinary)) return IsKind(t, kTableBase) || IsKind(t, kTableJoin);
    return IsClass(t, kClassRaster) || IsClass(t, kClassSeamless);
}

// Registration keeps an editable table under its alias.
Flag16 TableIsEditable(const TableRec* t) {
    return TblIsEditable(t);
}

Flag16 TblIsWindowTable(const TableRec* t) {
    return t && (IsClass(t, kClassCosmetic) || IsClass(t, kClassLayout) || IsClass(t, kClassThematic));
}

Flag16 TblHasObjectsWritable(const TableRec* t) {
    return t && ObjectsWritable(t);
}

Flag16 TblIsWritableBase(const TableRec* t) {
    return t && IsKind(t, kTableBase) && !ReadOnlyTable(t);
}

Flag16 TblIsEditableBase(const TableRec* t) {
    return t && IsKind(t, kTableBase) && !ReadOnlyTable(t) && !IsClass(t, kClassSeamless);
}

Flag16 TblIsFullyEditableBase(const TableRec* t) {
    return t && FullyEditableBase(t);
}

// The predicates below show the raster kinds: 0 is an image, 1 a grid and 2 a WMS raster.
Flag16 TblIsRasterNotWms(const TableRec* t) {
    TableRasterInfo r;
    return Raster(t, &r) && (r.kind == 0 || r.kind == 1);
}

// Needs only the table's class, so the rasterInfo hook is not called.
Flag16 TblIsRaster(const TableRec* t) {
    return t && IsClass(t, kClassRaster);
}

Flag16 TblIsImageRaster(const TableRec* t) {
    TableRasterInfo r;
    return Raster(t, &r) && r.kind == 0;
}

Flag16 TblIsWmsRaster(const TableRec* t) {
    TableRasterInfo r;
    return Raster(t, &r) && r.kind == 2;
}

Flag16 TblIsGridRaster(const TableRec* t) {
    TableRasterInfo r;
    return Raster(t, &r) && r.kind == 1;
}

Flag16 TblIsGridPlain(const TableRec* t) {
    TableRasterInfo r;
    return Raster(t, &r) && r.kind == 1 && !r.secondFlag;
}

Flag16 TblIsGridFlagged(const TableRec* t) {
    TableRasterInfo r;
    return Raster(t, &r) && r.kind == 1 && r.secondFlag;
}

Flag16 TblIsRaster24Bit(const TableRec* t) {
    TableRasterInfo r;
    return Raster(t, &r) && r.bitsPerPixel == 24;
}

Flag16 TblRasterHasOption(const TableRec* t) {
    TableRasterInfo r;
    return Raster(t, &r) && r.option != 0;
}

// 255 counts as opaque and 254 already as translucent.
Flag16 TblRasterIsTranslucent(const TableRec* t) {
    TableRasterInfo r;
    return Raster(t, &r) && r.translucency < 255;
}

Flag16 TblIsEditableWithObjects(const TableRec* t) {
    return t && FullyEditableBase(t) && ObjectsWritable(t);
}

// Temporary is constantly false, so this holds for every table that is not null.
Flag16 TblIsNotTemporary(const TableRec* t) {
    return t && !Temporary(t);
}

Flag16 TblHasLinkFlag(const TableRec* t) {
    return t && (IsKind(t, kTableBase) || IsKind(t, kTableQuery)) && !ReadOnlyTable(t) && Linked(t);
}

Flag16 TblIsDriverType10(const TableRec* t) {
    const BaseTableRec* b = Base(t);
    return t && (IsKind(t, kTableBase) || IsKind(t, kTableQuery)) && !ReadOnlyTable(t) && b &&
           b->file.driverType == kDriverServer;
}

// A linked base table has a looser rule than the rest. With readOnlyBits 2 and no lock it can be
// saved if linked, while an unlinked one fails FullyEditableBase.
Flag16 TblCanSave(const TableRec* t) {
    if (!t) return 0;
    if (IsKind(t, kTableBase) && Linked(t) && !ReadOnlyTable(t))
        return t->readOnlyBits != 255 && !t->lockFlag;
    bool family = (IsClass(t, kClassOrdinary) && (IsKind(t, kTableBase) || IsKind(t, kTableJoin))) ||
                  IsClass(t, kClassRaster) || IsClass(t, kClassSeamless);
    if (!family || ReadOnlyTable(t)) return 0;
    // Rasters pass without the full test. A join gets this far but is refused, since
    // FullyEditableBase accepts only kTableBase.
    return IsClass(t, kClassRaster) || FullyEditableBase(t);
}

Flag16 TblCanEditStructure(const TableRec* t) {
    return t && FullyEditableBase(t) && !Linked(t);
}

// An empty source path list counts as no recorded select.
Flag16 TblHasRecordedSelect(const TableRec* t) {
    if (!t || !TablesUp().queryDef) return 0;
    const QueryDef* q = TablesUp().queryDef(t);
    return q && q->fromPaths && static_cast<const char*>(q->fromPaths)[0];
}

// The argument is not used: the answer is about the table that now bears the selection alias, and
// is 0 when there is none.
Flag16 TblSelectionIsPrivate(const TableRec*) {
    const char* alias = TableSelectionAlias();
    TableRec* s = nullptr;
    if (!alias || !alias[0] || !FindTableByNameEx(alias, nullptr, &s, 1)) return 0;
    return s->privateTable ? 1 : 0;
}

// Counts in the pending edit's map part are looked at as well as those of the base. The base needs
// no null test here because ObjectsWritable has already required one.
Flag16 TblHasPointObjects(const TableRec* t) {
    if (!t || !ObjectsWritable(t)) return 0;
    const BaseTableRec* b = BaseTableOf(t);
    if (b->mapPart.counterA > 0) return 1;
    return b->edit && b->edit->mapPart && b->edit->mapPart->counterA > 0;
}

// Not a pure query: it notifies the windows, and that can create the edit record, so b->edit must
// be read after the call.
Flag16 TblHasEditRecord(const TableRec* t) {
    const BaseTableRec* b = Base(t);
    if (!t || !IsKind(t, kTableBase) || ReadOnlyTable(t) || !b) return 0;
    // The windows finish their pending cell edits, which may make the edit record.
    TableNotifyLayers(b->owner, 10, 1);
    return b->edit != nullptr;
}

Flag16 TblHasLinkFlag2(const TableRec* t) {
    return t && IsKind(t, kTableBase) && !ReadOnlyTable(t) && Wfs(t);
}

// An edit made in place does not count as pending.
Flag16 TblBaseHasPendingFlag(const TableRec* t) {
    const BaseTableRec* b = Base(t);
    return t && IsKind(t, kTableBase) && !ReadOnlyTable(t) && b && b->edit && !b->editInPlace;
}

Flag16 TblCanPack(const TableRec* t) {
    return t && !t->privateTable && NoSaveAllows(t);
}

Flag16 TblCanEditObjects(const TableRec* t) {
    return t && EditsObjects(t);
}

Flag16 TblCanEditObjectsNoSave(const TableRec* t) {
    return t && EditsObjects(t) && NoSaveAllows(t);
}

// Here bit value 1 blocks, not 2. A table with readOnlyBits 2 can pass this test while
// ObjectsWritable refuses it.
Flag16 TblCanEditObjectsRec(const TableRec* t) {
    return t && EditsObjects(t) && t->readOnlyBits != 255 && !(t->readOnlyBits & 1) && !t->lockFlag;
}

// Decimal, integer, small integer and float columns count as numeric; one is enough. Grid rasters
// are ruled out before their columns are looked at.
Flag16 TblHasNumericColumns(const TableRec* t) {
    if (!t || t->privateTable || TblIsGridRaster(t) || !HasColumns(t)) return 0;
    const QueryColumn* cols = static_cast<const QueryColumn*>(t->columns);
    for (int i = 0; i < t->columnCount; ++i) {
        int type = cols[i].type;
        if (type == kColDecimal || type == kColInteger || type == kColSmallInt || type == kColFloat) return 1;
    }
    return 0;
}

// A seamless table passes even without columns.
Flag16 TblCanEditUnlocked(const TableRec* t) {
    if (!t) return 0;
    bool editable =
        IsClass(t, kClassSeamless) || (HasColumns(t) && !IsClass(t, kClassRaster) && !t->privateTable);
    return editable && !EditLock(t);
}

// The link flag is tested first, so other tables do not set off the window notification in
// TblHasEditRecord. A linked query table passes, because TblHasEditRecord gives 0 for anything but
// a base table.
Flag16 TblLinkFlagNoEdits(const TableRec* t) {
    return TblHasLinkFlag(t) && !TblHasEditRecord(t);
}

// A pending edit blocks a writable base table unless it is made in place. The other tables that
// TblCanSave accepts pass without this check.
Flag16 TblCanSaveNoPending(const TableRec* t) {
    if (!TblCanSave(t)) return 0;
    const BaseTableRec* b = Base(t);
    if (IsKind(t, kTableBase) && !ReadOnlyTable(t) && b) return !b->edit || b->editInPlace;
    return 1;
}

Flag16 TblIsEditableBaseWithColumns(const TableRec* t) {
    return t && IsKind(t, kTableBase) && !ReadOnlyTable(t) && EditsObjects(t);
}

Flag16 TblCanEditObjectsBase(const TableRec* t) {
    return t && ObjectsWritable(t) && EditsObjects(t);
}

// Gives the number, 1 to 4, of the largest of the four counters, with ties going to the lower
// number. Counters 2, 5, 5, 0 give 2; all zero gives 1, as does a table without an object base.
int TableMainObjectClass(const TableRec* table) {
    const BaseTableRec* base = table ? BaseTableOf(table) : nullptr;
    if (!base) return 1;
    const MapPartRec& p = base->mapPart;
    std::int32_t a = p.counterA, b = p.counterB, c = p.counterC, d = p.counterD;
    if (a >= b && a >= c && a >= d) return 1;
    if (b >= a && b >= c && b >= d) return 2;
    if (c >= a && c >= b && c >= d) return 3;
    return 4;
}
