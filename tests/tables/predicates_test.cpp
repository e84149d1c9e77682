// What a table allows: the predicates that menus and dialogs filter tables by.
#include "tables/predicates.h"

#include <gtest/gtest.h>

#include "tables/hooks.h"
#include "tables/tablerec.h"
#include "tests/support/tablefactory.h"

namespace {

// A registered table of one base record; both go when the guard does.
struct Rec {
    TableRec* t;
    BaseTableRec* b;
    Rec(const char* alias, int kind, int tableClass) {
        t = TableMinNew(alias, kind);
        b = BaseTableMinNew(alias);
        t->tableClass = static_cast<std::uint8_t>(tableClass);
        TableMinAddBase(t, b);
    }
    ~Rec() {
        TableMinFree(t);
        BaseTableMinFree(b);
    }
};

// Describes each raster as a flagged, translucent grid, whichever table is asked about.
Flag16 RasterHook(const TableRec*, TableRasterInfo* out) {
    out->kind = 1;
    out->secondFlag = 1;
    out->translucency = 100;
    return 1;
}

}  // namespace

TEST(Predicates, SeamlessTablesAreEditableButNotFullyEditableBases) {
    Rec s("Seam", kTableBase, kClassSeamless);
    EXPECT_TRUE(TblIsEditable(s.t));
    EXPECT_TRUE(TableIsEditable(s.t));
    EXPECT_TRUE(TblIsWritableBase(s.t));
    EXPECT_FALSE(TblIsEditableBase(s.t));
    EXPECT_FALSE(TblIsFullyEditableBase(s.t));
    EXPECT_FALSE(TblCanEditStructure(s.t));
    EXPECT_TRUE(TblCanEditUnlocked(s.t));
    // An ordinary table without columns gives the same answer in ObjectsAndColumns, so this result
    // does not depend on the seamless class alone.
    EXPECT_FALSE(TblCanEditObjects(s.t));
}

// One field is changed at a time and put back before the next, so each refusal has a single cause.
TEST(Predicates, EditingNeedsAWritableOrdinaryBase) {
    Rec r("Plain", kTableBase, kClassOrdinary);
    EXPECT_TRUE(TblIsFullyEditableBase(r.t));
    EXPECT_TRUE(TblCanEditStructure(r.t));
    EXPECT_TRUE(TblCanSave(r.t));
    // This bit takes away full editability only; the table still counts as an editable base.
    r.t->readOnlyBits = 1;
    EXPECT_FALSE(TblIsFullyEditableBase(r.t));
    EXPECT_TRUE(TblIsEditableBase(r.t));
    r.t->readOnlyBits = 0;
    r.t->lockFlag = 1;
    EXPECT_FALSE(TblCanEditStructure(r.t));
    r.t->lockFlag = 0;
    // The link mark sits on the base record, yet the predicates that are given the table must see
    // it.
    r.b->linked = 1;
    EXPECT_FALSE(TblCanEditStructure(r.t));
    EXPECT_TRUE(TblHasLinkFlag(r.t));
    EXPECT_TRUE(TblLinkFlagNoEdits(r.t));
    r.b->linked = 0;
    r.t->readOnlyTable = 1;
    EXPECT_FALSE(TblIsEditable(r.t));
    EXPECT_FALSE(TblIsWritableBase(r.t));
    EXPECT_FALSE(TblCanSave(r.t));
}

TEST(Predicates, RasterTablesSaveWhateverTheirReadOnlyBits) {
    Rec r("Image", kTableRaster, kClassRaster);
    r.t->readOnlyBits = 255;
    EXPECT_TRUE(TblIsRaster(r.t));
    EXPECT_TRUE(TblCanSave(r.t));
    EXPECT_TRUE(TblCanSaveNoPending(r.t));
    // Unlike the read-only bits, this field stops a raster from being saved.
    r.t->readOnlyTable = 1;
    EXPECT_FALSE(TblCanSave(r.t));
    r.t->readOnlyTable = 0;
    // Without the raster layer a raster reads as a plain image.
    EXPECT_TRUE(TblIsImageRaster(r.t));
    EXPECT_FALSE(TblIsGridRaster(r.t));
    EXPECT_FALSE(TblRasterIsTranslucent(r.t));
    const TablesHooks saved = *TablesGetHooks();
    // Only rasterInfo differs from the saved set, so the changed answers below come from that
    // hook.
    TablesHooks hooks = saved;
    hooks.rasterInfo = RasterHook;
    TablesSetHooks(&hooks);
    EXPECT_TRUE(TblIsGridRaster(r.t));
    EXPECT_TRUE(TblIsGridFlagged(r.t));
    EXPECT_FALSE(TblIsGridPlain(r.t));
    EXPECT_TRUE(TblIsRasterNotWms(r.t));
    EXPECT_FALSE(TblIsWmsRaster(r.t));
    EXPECT_TRUE(TblRasterIsTranslucent(r.t));
    // The hooks outlive the test, so they must be restored here. The checks above are EXPECTs,
    // which do not return early and skip this line.
    TablesSetHooks(&saved);
    Rec o("NotRaster", kTableBase, kClassOrdinary);
    EXPECT_FALSE(TblIsImageRaster(o.t));
}

TEST(Predicates, NoSaveTablesCannotBePackedOnceNoSaveWasUsed) {
    Rec a("Saved", kTableBase, kClassOrdinary);
    Rec b("Unsaved", kTableBase, kClassOrdinary);
    b.t->noSave = 1;
    // The noSave mark counts only once the seen flag is on: table b can be packed at 0 and not at
    // 1, while a can be packed at 1 too.
    TableSetNoSaveSeen(0);
    EXPECT_TRUE(TblCanPack(b.t));
    TableSetNoSaveSeen(1);
    EXPECT_FALSE(TblCanPack(b.t));
    EXPECT_TRUE(TblCanPack(a.t));
    // A join over a NoSave source cannot be packed either.
    Rec j("Joined", kTableJoin, kClassOrdinary);
    // The join is put together by hand: it borrows the base of a as its second one and lists both
    // tables as sources.
    j.t->baseCount = 2;
    j.t->bases[1] = a.b;
    j.t->sourceCount = 2;
    j.t->sources[0] = a.t;
    j.t->sources[1] = b.t;
    EXPECT_FALSE(TblCanPack(j.t));
    j.t->sources[1] = a.t;
    EXPECT_TRUE(TblCanPack(j.t));
    // The borrowed base belongs to a, so the count returns to the join's own single base before
    // the guards clean up.
    j.t->baseCount = 1;
    // With the seen flag off again, noSave no longer blocks packing and the refusal below comes
    // from privateTable.
    TableSetNoSaveSeen(0);
    b.t->privateTable = 1;
    EXPECT_FALSE(TblCanPack(b.t));
    b.t->privateTable = 0;
}

TEST(Predicates, ObjectsAndColumns) {
    Rec r("Objs", kTableBase, kClassOrdinary);
    EXPECT_FALSE(TblHasObjectsWritable(r.t));
    r.t->objectBase = 1;
    EXPECT_TRUE(TblHasObjectsWritable(r.t));
    EXPECT_FALSE(TblHasPointObjects(r.t));
    // A count above zero in the map part is what makes the table report point objects.
    r.b->mapPart.counterA = 2;
    EXPECT_TRUE(TblHasPointObjects(r.t));
    // The count is still 2, but this read-only bit turns both answers to false.
    r.t->readOnlyBits = 2;
    EXPECT_FALSE(TblHasObjectsWritable(r.t));
    EXPECT_FALSE(TblHasPointObjects(r.t));
    r.t->readOnlyBits = 0;
    // Without columns there is nothing to edit.
    EXPECT_FALSE(TblCanEditObjects(r.t));
    EXPECT_FALSE(TblHasNumericColumns(r.t));
}
