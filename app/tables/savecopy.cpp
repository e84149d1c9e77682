// Saving a copy of an open table. The copy is made as a hidden table under a
// spare name beside the requested one, through the same steps as a new table
// (create, index, map, insert, commit), so its files are written by the code
// that writes every table; only when it is complete and closed do its files
// take the requested names.
#include "tables/savecopy.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/charset.h"
#include "core/errors.h"
#include "core/file.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/path.h"
#include "core/progress.h"
#include "core/strings.h"
#include "core/utils.h"
#include "res/msgids.h"
#include "tables/colindex.h"
#include "tables/metadata.h"
#include "tables/predicates.h"
#include "tables/querydef.h"
#include "tables/rowedit.h"
#include "tables/rowpass.h"
#include "tables/sparetable.h"
#include "tables/storedexpr.h"
#include "tables/tabfile.h"
#include "tables/tabledef.h"
#include "tables/tabledriver.h"
#include "tables/tablemaint.h"
#include "tables/tablerec.h"
#include "tables/tabopen.h"

namespace {

// The base column a column's code reads when it is a plain column reference.
bool PlainColumnRef(MemHandle code, BaseTableRec** base, int* number) {
    return StoredExprColumnRef(code, base, number) && *base && *number < (*base)->columnCount;
}

// The copy's column for a source column: a plain reference keeps its base
// column's type and width; a computed column takes its result type.
// Names are made valid for a table ("COL2" becomes "_COL2") and kept apart.
void CopyColumnDesc(const QueryColumn& q, int number, ColumnDesc* c, ColumnNameSet* used) {
    ColumnNameOrCol(c->name, sizeof c->name, &q, number);
    MakeValidColumnName(c->name, used);
    BaseTableRec* base = nullptr;
    int n = -1;
    if (PlainColumnRef(q.expression, &base, &n)) {
        const ColumnDesc& from = base->columns[n];
        c->cell.type = from.cell.type;
        c->width = from.width;
        c->decimals = from.decimals;
        return;
    }
    switch (q.type) {
        case kValDecimal:
            c->cell.type = kColDecimal;
            c->width = q.displayWidth > 1 ? q.displayWidth : 20;
            c->decimals = q.decimals < c->width ? q.decimals : 0;
            break;
        case kValInteger:
            c->cell.type = kColInteger;
            c->width = 4;
            break;
        case kValSmallInt:
            c->cell.type = kColSmallInt;
            c->width = 2;
            break;
        case kValFloat:
            c->cell.type = kColFloat;
            c->width = 8;
            break;
        case kValDate:
            c->cell.type = kColDate;
            c->width = 4;
            break;
        case kValLogical:
            c->cell.type = kColLogical;
            c->width = 1;
            break;
        default:
            // Texts and whatever else a column computes are kept as text.
            c->cell.type = kColChar;
            c->width = q.displayWidth > 0 ? q.displayWidth : 254;
            break;
    }
}

// Appends the assignment of column `column` from a copy of a source column's
// code; false after a report, with the list freed.
bool AppendColumnCopy(ColumnAssignment** list, int column, MemHandle sourceCode) {
    MemHandle code = nullptr;
    if (StoredExprCopy(sourceCode, &code) && AssignmentListAppend(list, column, code)) return true;
    if (code) FreeHandle(&code);
    AssignmentListFree(list);
    if (ErrCount() == 0) ReportError(kSevError, kMsgNoMemoryForOperation);
    return false;
}

// A copy's definition, written with the description and metadata of the
// table it was made from.
Flag16 CopyWriteDefinition(BaseTableRec* cb, const BaseTableRec* b, const char* shownPath) {
    void* ownTree = cb->metadata;
    MemHandle ownDescription = cb->description;
    MemHandle description = nullptr;
    if (b->description) {
        const char* text = static_cast<const char*>(b->description);
        void* p = nullptr;
        std::size_t n = std::strlen(text) + 1;
        if (AllocHandle(static_cast<std::uint32_t>(n), &description, &p)) std::memcpy(p, text, n);
    }
    if (b->metadata) cb->metadata = b->metadata;
    if (description) cb->description = description;
    const Flag16 ok = SaveTableDefinition(cb);
    cb->metadata = ownTree;
    cb->description = ownDescription;
    FreeHandle(&description);
    if (!ok) ReportError(kSevError, kMsgDefinitionNotWritten, shownPath);
    return ok;
}

constexpr FileKind kSavedQueryKind = 67;

bool Creatable(int driverType) {
    return driverType == kDriverNative || driverType == kDriverDbase || driverType == kDriverText ||
           driverType == kDriverAccess;
}

constexpr FileKind kAccessRowKeyKind = 62;
constexpr FileKind kAccessDatabaseKind = 63;

// An Access copy's table and database: those the Type clause named (its
// record is the options' owner), else a table named after the copy in the
// database named after it. The database is named in full: the copy is made
// under a spare definition name.
bool AccessCopyPrepare(BaseTableRec* b, const DriverBlock* options, const char* target) {
    const BaseTableRec* named = options ? options->access.owner : nullptr;
    const TableDefinitionExtras* given =
        named ? TableDefinitionExtrasFor(const_cast<BaseTableRec*>(named), 0) : nullptr;
    TableDefinitionExtras* x = TableDefinitionExtrasFor(b, 1);
    if (!x) return false;
    b->file.block.access.owner = b;
    char alias[40] = "";
    PathToAlias(target, alias);
    StrCopyBounded(x->accessTable, given && given->accessTable[0] ? given->accessTable : alias,
                   sizeof x->accessTable);
    char database[kPathSize] = "";
    if (given && given->dataFile[0])
        StrCopyBounded(database, given->dataFile, sizeof database);
    else
        PathCopyWithKindExt(database, target, kAccessDatabaseKind);
    PathFixSeparators(database);
    if (!PathMakeAbsoluteChecked(database)) return false;
    StrCopyBounded(x->dataFile, database, sizeof x->dataFile);
    return true;
}

// The row-key file that goes with a definition path.
std::string AccessRowKeysOf(const char* definition) {
    char path[kPathSize];
    PathCopyWithKindExt(path, definition, kAccessRowKeyKind);
    return path;
}

// A query table saved as a definition of type QUERY and a query file beside
// it that holds the Select (its Into the saved table's alias): both written
// under spare names and renamed into place together.
Flag16 SaveQueryDefinition(TableRec* source, const char* newPath) {
    if (!source->queryDef.tables) {
        // The queue holds message numbers of 16 bits: the text goes as a plain message.
        ReportError(kSevError, kMsgPlainText,
                    MessageFill(LoadResString(kMsgNoRecordedSelect), {source->alias}).c_str());
        return 0;
    }
    char definition[kPathSize], queryFile[kPathSize];
    StrCopyBounded(definition, newPath, sizeof definition);
    PathFixSeparators(definition);
    if (!PathMakeAbsoluteChecked(definition)) {
        ReportError(kSevError, kMsgFileNameTooLong, "260");
        return 0;
    }
    PathCopyWithKindExt(definition, definition, kFileKindTab);
    PathCopyWithKindExt(queryFile, definition, kSavedQueryKind);
    for (const char* final : {definition, queryFile}) {
        char found[kPathSize];
        const char* real = PathFindCase(final, found, sizeof found) ? found : final;
        if (FileFindHandle(real, kFileKindAnyName) > 0) {
            ReportError(kSevError, kMsgFileAlreadyOpen, real);
            return 0;
        }
    }
    char stem[kPathSize], spareStem[kPathSize], spareDef[kPathSize], spareQuery[kPathSize];
    PathDropExtension(definition, stem);
    if (std::snprintf(spareStem, sizeof spareStem, "%s~query", stem) >=
        static_cast<int>(sizeof spareStem) - 5) {
        ReportError(kSevError, kMsgFileNameTooLong, "260");
        return 0;
    }
    PathCopyWithKindExt(spareDef, spareStem, kFileKindTab);
    PathCopyWithKindExt(spareQuery, spareStem, kSavedQueryKind);
    struct RemoveSpares {
        const char* a;
        const char* b;
        bool keep = false;
        ~RemoveSpares() {
            if (keep) return;
            PathRemove(a);
            PathRemove(b);
        }
    } spares{spareDef, spareQuery};
    char alias[32];
    PathToAlias(definition, alias);
    QueryDef def{};
    Flag16 ok = QueryDefCopy(&def, &source->queryDef);
    if (ok) ok = TextBufferGrow(&def.into, 32);
    if (ok) StrCopyBounded(static_cast<char*>(def.into), alias, 32);
    FileHandle q = ok ? FileNewHandleChecked(spareQuery, kSavedQueryKind) : 0;
    if (q > 0) {
        ok = QueryDefSave(q, &def);
        FileRelease(q);
    } else {
        ok = 0;
    }
    QueryDefFree(&def);
    FileHandle d = ok ? FileNewHandleChecked(spareDef, kFileKindTab) : 0;
    if (d > 0) {
        std::string text = std::string("!table\n!version 450\n!charset ") + CsName(SysCharset()) +
                           "\n\nDefinition Table\n  Type QUERY\n";
        ok = FileOpenStream(d, kFileAccessCreate, nullptr) > 0 && FileStreamWriteText(text.data(), d) == 0;
        if (FileClose(d) != 0) ok = 0;
        FileRelease(d);
    } else {
        ok = 0;
    }
    if (!ok) {
        if (ErrCount() == 0) ReportError(kSevError, kMsgDefinitionNotWritten, definition);
        return 0;
    }
    const char* from[2] = {spareDef, spareQuery};
    const char* to[2] = {definition, queryFile};
    if (!TableFilesPlace(from, to, 2, definition)) return 0;
    spares.keep = true;
    return 1;
}

// A raster table's copy is its definition under the new name; a grid or a
// WMS request takes a copy of its file beside the new definition, which then
// names that copy. The source's record is only borrowed and given back.
Flag16 SaveRasterCopy(TableRec* source, const char* newPath, int driverType) {
    BaseTableRec* b = source->baseCount > 0 ? source->bases[0] : nullptr;
    if (driverType == kDriverServer || !b || b->definition <= 0) {
        ReportError(kSevError, kMsgNotAvailable, "Save Copy of a raster table to this type");
        return 0;
    }
    char definition[kPathSize];
    StrCopyBounded(definition, newPath, sizeof definition);
    PathFixSeparators(definition);
    if (!PathMakeAbsoluteChecked(definition)) {
        ReportError(kSevError, kMsgFileNameTooLong, "260");
        return 0;
    }
    PathCopyWithKindExt(definition, definition, kFileKindTab);
    char own[kPathSize] = {};
    FileGetPath(b->definition, own);
    if (StrEqual(own, definition) || FileFindHandle(definition, kFileKindAnyName) > 0) {
        ReportError(kSevError, kMsgFileAlreadyOpen, definition);
        return 0;
    }
    TableDefinitionExtras* extras = TableDefinitionExtrasFor(b, 0);
    char picture[kPathSize] = {};
    if (extras) StrCopyBounded(picture, extras->dataFile, sizeof picture);
    if (picture[0] && picture[0] != '/') {
        char folder[kPathSize] = {};
        FileGetFolder(b->definition, folder);
        std::string full = std::string(folder) + "/" + picture;
        StrCopyBounded(picture, full.c_str(), sizeof picture);
    }
    char copied[kPathSize] = {};
    const bool ownFile = TblIsGridRaster(source) || TblIsWmsRaster(source);
    if (ownFile && picture[0]) {
        PathDropExtension(definition, copied);
        const char* name = std::strrchr(picture, '/');
        const char* dot = std::strrchr(name ? name : picture, '.');
        std::string target = std::string(copied) + (dot ? dot : "");
        if (target.size() >= sizeof copied || StrEqual(target.c_str(), picture)) {
            ReportError(kSevError, kMsgFileAlreadyOpen, target.c_str());
            return 0;
        }
        StrCopyBounded(copied, target.c_str(), sizeof copied);
        FileHandle from = FileNewHandleChecked(picture, kFileKindAnyName);
        FileHandle to = from > 0 ? FileNewHandleChecked(copied, kFileKindAnyName) : 0;
        Flag16 done = to > 0 && FileCopyContents(from, to, 0);
        if (to > 0) FileRelease(to);
        if (from > 0) FileRelease(from);
        if (!done) {
            PathRemove(copied);
            if (ErrCount() == 0) ReportError(kSevError, kMsgDefinitionNotWritten, definition);
            return 0;
        }
    }
    FileHandle written = FileNewHandleChecked(definition, kFileKindTab);
    if (written <= 0) {
        if (copied[0]) PathRemove(copied);
        ReportError(kSevError, kMsgDefinitionNotWritten, definition);
        return 0;
    }
    char ownPicture[kPathSize] = {};
    if (extras) StrCopyBounded(ownPicture, extras->dataFile, sizeof ownPicture);
    if (extras) StrCopyBounded(extras->dataFile, copied[0] ? copied : picture, sizeof extras->dataFile);
    const FileHandle ownDefinition = b->definition;
    b->definition = written;
    Flag16 ok = SaveTableDefinition(b);
    b->definition = ownDefinition;
    if (extras) StrCopyBounded(extras->dataFile, ownPicture, sizeof extras->dataFile);
    FileRelease(written);
    if (!ok) {
        if (copied[0]) PathRemove(copied);
        if (ErrCount() == 0) ReportError(kSevError, kMsgDefinitionNotWritten, definition);
        return 0;
    }
    return 1;
}

// One copy run of SaveCopyRows: the append pass and the rows still to do.
struct SaveCopyRowsRun {
    RowAppendPass* pass;
    std::int32_t next;
    std::int32_t last;
    bool failed;
};

constexpr std::uint32_t kSaveCopySliceTicks = 200;  // hundredths of a second per progress step
constexpr std::int32_t kSaveCopyBoxRows = 50;       // fewer rows than this are copied without the box
constexpr std::uint32_t kSaveCopyPumpTicks = 25;    // the box answers its Cancel within a quarter second

}  // namespace

Flag16 SaveCopyRowsStep(ProgressTask* task) {
    auto* run = static_cast<SaveCopyRowsRun*>(task->data);
    const std::uint32_t start = TickCount100();
    while (run->next <= run->last) {
        // A row that cannot be read is no deleted row: a report fails the copy.
        const int queued = ErrCount();
        if (!TableAppendPassRow(run->pass, run->next) || ErrCount() > queued) {
            run->failed = true;
            return 0;
        }
        ++run->next;
        // One step a row; the box is brought up to date now and then, and a
        // press of its Cancel ends the copy between two rows.
        const bool due = TickCount100() - task->lastPump >= kSaveCopyPumpTicks;
        if (!ProgressAdvance(task, 1.0, 1.0, due ? 1 : 0)) return 0;
        if (TickCount100() - start >= kSaveCopySliceTicks) return 1;
    }
    task->done = 1;
    return 0;
}

Flag16 SaveCopyRows(TableRec* source, TableRec* copy, const char* newPath, int dataOnly) {
    QueryColumn* qcols = TableColumns(source);
    const int count = source->columnCount > 0 && qcols ? source->columnCount : 0;
    ColumnAssignment* list = nullptr;
    for (int i = 0; i < count; ++i)
        if (!AppendColumnCopy(&list, i, qcols[i].expression)) return 0;
    RowAppendPass* pass = TableAppendPassBegin(copy, list, source);
    if (!pass) {
        AssignmentListFree(&list);
        return 0;
    }
    SaveCopyRowsRun run{pass, 1, TableRowCount(source), false};
    const char* slash = std::strrchr(newPath, '/');
    const std::string title = dataOnly ? MessageFill(LoadResString(kStrSaveCopyDataProgress), {source->alias})
                                       : MessageFill(LoadResString(kStrSaveCopyProgress),
                                                     {source->alias, slash ? slash + 1 : newPath});
    ProgressTask task;
    ProgressTaskInit(&task, &run, title.c_str(), 1, run.last > 0 ? run.last : 1);
    task.step = SaveCopyRowsStep;
    Flag16 ran = 0;
    if (run.last < kSaveCopyBoxRows) {
        // A few rows are copied at once, without a box that would only flash.
        while (SaveCopyRowsStep(&task)) {
        }
        ran = task.done;
    } else {
        ran = ProgressRun(&task);
    }
    TableAppendPassEnd(pass);
    AssignmentListFree(&list);
    return ran && !run.failed && run.next > run.last ? 1 : 0;
}

Flag16 SaveTableCopy(TableRec* source, const char* newPath, int driverType, const DriverBlock* driverOptions,
                     int dataOnly, const CoordSysRec* coordSys, std::int32_t version, void* queryTarget) {
    if (!source || !newPath || !newPath[0]) return 0;
    const int queuedBefore = ErrCount();
    // A source whose files cannot be read fails here.
    if (!AcquireTable(source)) return 0;
    ReleaseTable(source);
    if (source->kind == kTableRaster || source->tableClass == kClassRaster)
        return SaveRasterCopy(source, newPath, driverType);
    if (queryTarget) {
        ReportError(kSevError, kMsgNotAvailable, "Save Copy as a query definition");
        return 0;
    }
    if (driverType == kDriverQuery) return SaveQueryDefinition(source, newPath);
    if (!Creatable(driverType)) {
        ReportError(kSevError, kMsgNotAvailable, "Save Copy of this type");
        return 0;
    }
    char target[kPathSize];
    StrCopyBounded(target, newPath, sizeof target);
    PathFixSeparators(target);
    if (!PathMakeAbsoluteChecked(target)) {
        ReportError(kSevError, kMsgFileNameTooLong, "260");
        return 0;
    }
    SpareTable work;
    if (!SpareTableBegin(&work, target, driverType, dataOnly, "SaveCopy")) return 0;
    const char* definition = work.finals[0];

    // The new table's record, as Create Table fills it.
    auto* b = static_cast<BaseTableRec*>(std::calloc(1, sizeof(BaseTableRec)));
    if (!b) {
        ReportError(kSevError, kMsgOutOfMemory);
        return 0;
    }
    b->file.driverType = static_cast<std::uint8_t>(driverType);
    DriverBlockInit(driverType, &b->file.block);
    if (driverOptions) b->file.block = *driverOptions;
    if (driverType == kDriverAccess && !AccessCopyPrepare(b, driverOptions, target)) {
        TableDefinitionExtrasDrop(b);
        std::free(b);
        ReportError(kSevError, kMsgFileNameTooLong, "260");
        return 0;
    }
    TableSetVersions(b, version >= 0 ? version : 300);
    if (version < 0) TableRaiseVersions(b, source);
    QueryColumn* qcols = TableColumns(source);
    int count = source->columnCount > 0 && qcols ? source->columnCount : 0;
    b->columns = ColumnDescsAlloc(count > 0 ? count : 1);
    if (!b->columns) {
        std::free(b);
        ReportError(kSevError, kMsgOutOfMemory);
        return 0;
    }
    b->columnCount = count > 0 ? count : 1;
    if (count == 0) {
        // A source without columns still gives the copy one column.
        StrCopyBounded(b->columns[0].name, "Id", sizeof b->columns[0].name);
        b->columns[0].cell.type = kColInteger;
        b->columns[0].width = 4;
    }
    ColumnNameSet used;
    for (int i = 0; i < count; ++i) CopyColumnDesc(qcols[i], i, &b->columns[i], &used);
    TableRec* copy = SpareTableCreate(&work, b);
    Flag16 ok = copy != nullptr;
    ColumnDescsFree(b->columns, b->columnCount);
    TableDefinitionExtrasDrop(b);
    std::free(b);
    // An Access copy's row keys go with its spare definition, and out with it.
    struct SpareRowKeys {
        std::string path;
        bool keep = false;
        ~SpareRowKeys() {
            if (!path.empty() && !keep) PathRemove(path.c_str());
        }
    } spareKeys;
    if (driverType == kDriverAccess) spareKeys.path = AccessRowKeysOf(work.spare[0]);
    BaseTableRec* cb = ok ? copy->bases[0] : nullptr;
    // Text files are not edited as tables, but the copy's own new file takes its rows.
    if (ok && driverType == kDriverText) cb->readOnly = copy->readOnlyBits = 0;

    // Indexes where the source's column is a plain reference to an indexed column.
    for (int i = 0; ok && !dataOnly && i < count; ++i) {
        BaseTableRec* base = nullptr;
        int n = -1;
        if (!PlainColumnRef(qcols[i].expression, &base, &n) || !base->columns[n].index) continue;
        ok = TableOpenColumnIndex(cb, i, base->columns[n].index->unique, nullptr, nullptr);
    }
    BaseTableRec* objects = TableObjectBase(source);
    bool mapped = objects && (objects->mapPart.storageKind == 1 || objects->mapPart.storageKind == 2);
    if (ok && mapped && !dataOnly) {
        ok = CreateMapForTable(copy, coordSys ? coordSys : &objects->mapPart.coordsys);
        if (!ok && ErrCount() == 0) ReportError(kSevError, kMsgCreateFailed);
    }

    // The rows, in the source's order, each column from its source column.
    if (ok) ok = SaveCopyRows(source, copy, target, dataOnly);
    if (ok) ok = TableCommit(cb, 1);

    // The definition is written again with the source's description and metadata.
    BaseTableRec* sourceBase = source->baseCount > 0 ? source->bases[0] : nullptr;
    if (ok && !dataOnly && sourceBase) ok = CopyWriteDefinition(cb, sourceBase, definition);
    // Whatever went wrong on the way (a row that could not be read among
    // them) keeps the copy from taking the requested name.
    if (!ok || ErrCount() > queuedBefore) return 0;
    if (!SpareTablePlace(&work, dataOnly, target)) return 0;
    if (driverType == kDriverAccess) {
        const std::string keys = AccessRowKeysOf(work.finals[0]);
        if (PathRename(spareKeys.path.c_str(), keys.c_str()) != 0) {
            ReportError(kSevError, kMsgFileExamineFailed, keys.c_str());
            return 0;
        }
        spareKeys.keep = true;
    }
    return 1;
}

namespace {

std::uint8_t RestructureStoredWidth(const RestructureColumn& c) {
    switch (c.type) {
        case kColInteger:
        case kColDate:
            return 4;
        case kColSmallInt:
            return 2;
        case kColLogical:
            return 1;
        case kColFloat:
            return 8;
        default:
            return c.width;
    }
}

// Opens a table again after its files were exchanged. Its definition runs as
// statements, which a queued report would fail: the reports of the change
// wait aside meanwhile and come back after those of the open.
Flag16 RestructureReopen(const char* definition, const char* alias, int hidden) {
    struct Held {
        int severity;
        MessageId id;
        std::string text1, text2;
        bool has1, has2;
    };
    auto take = [](std::vector<Held>* into) {
        for (int i = 0; i < ErrCount(); ++i) {
            ErrEntryView e{};
            if (!ErrGetEntry(i, &e)) continue;
            into->push_back({e.severity, e.messageId, e.text1 ? e.text1 : "", e.text2 ? e.text2 : "",
                             e.text1 != nullptr, e.text2 != nullptr});
        }
        ErrClear();
    };
    std::vector<Held> held, later;
    take(&held);
    const Flag16 opened = OpenTableDefinitionSimple(definition, alias, hidden, 0, 0, 0);
    take(&later);
    for (const std::vector<Held>* list : {&held, &later})
        for (const Held& h : *list)
            ReportError(h.severity, h.id, h.has1 ? h.text1.c_str() : nullptr,
                        h.has2 ? h.text2.c_str() : nullptr);
    return opened;
}

}  // namespace

void RestructureKeptColumns(const BaseTableRec* b, std::vector<RestructureColumn>* out) {
    for (int i = 0; i < b->columnCount; ++i) {
        const ColumnDesc& d = b->columns[i];
        RestructureColumn r{};
        StrCopyBounded(r.name, d.name, sizeof r.name);
        r.type = d.cell.type;
        r.width = d.cell.type == kColChar || d.cell.type == kColDecimal ? d.width : 0;
        r.decimals = d.cell.type == kColDecimal ? d.decimals : 0;
        r.from = i;
        out->push_back(r);
    }
}

TableRec* TableCreateRestructuredCopy(const RestructureColumn* columns, int count, TableRec* old,
                                      SpareTable* work) {
    BaseTableRec* b = old && old->baseCount == 1 ? old->bases[0] : nullptr;
    char definition[kPathSize] = {};
    if (!b || b->definition <= 0 || !FileGetPath(b->definition, definition) || !definition[0] || !columns ||
        count < 1) {
        ReportError(kSevError, kMsgNoBaseTable, old ? old->alias : "");
        return nullptr;
    }
    const int driver = b->file.driverType;
    if (!SpareTableBeginInPlace(work, definition, driver, old->alias)) return nullptr;
    auto* nb = static_cast<BaseTableRec*>(std::calloc(1, sizeof(BaseTableRec)));
    if (!nb) {
        ReportError(kSevError, kMsgOutOfMemory);
        return nullptr;
    }
    nb->file.driverType = static_cast<std::uint8_t>(driver);
    // The settings of the old data file, none of its open state.
    DriverBlockInit(driver, &nb->file.block);
    nb->file.block.dbf.charset = b->file.block.dbf.charset;
    nb->file.block.dbf.widthConvention = b->file.block.dbf.widthConvention;
    TableSetVersions(nb, 300);
    TableRaiseVersions(nb, old);
    nb->columns = ColumnDescsAlloc(count);
    if (!nb->columns) {
        std::free(nb);
        ReportError(kSevError, kMsgOutOfMemory);
        return nullptr;
    }
    nb->columnCount = count;
    for (int i = 0; i < count; ++i) {
        ColumnDesc& d = nb->columns[i];
        StrCopyBounded(d.name, columns[i].name, sizeof d.name);
        d.cell.type = columns[i].type;
        d.width = RestructureStoredWidth(columns[i]);
        d.decimals = columns[i].type == kColDecimal ? columns[i].decimals : 0;
    }
    TableRec* copy = SpareTableCreate(work, nb);
    ColumnDescsFree(nb->columns, nb->columnCount);
    std::free(nb);
    if (!copy) return nullptr;
    BaseTableRec* cb = copy->bases[0];

    // A kept column keeps its index.
    QueryColumn* qcols = TableColumns(old);
    for (int i = 0; i < count; ++i) {
        const int from = columns[i].from;
        if (from < 0 || from >= old->columnCount || !qcols) continue;
        BaseTableRec* base = nullptr;
        int n = -1;
        if (!PlainColumnRef(qcols[from].expression, &base, &n) || !base->columns[n].index) continue;
        if (!TableOpenColumnIndex(cb, i, base->columns[n].index->unique, nullptr, nullptr)) return nullptr;
    }
    if (b->mapPart.storageKind == 1 || b->mapPart.storageKind == 2) {
        if (!CreateMapForTable(copy, &b->mapPart.coordsys)) {
            if (ErrCount() == 0) ReportError(kSevError, kMsgCreateFailed);
            return nullptr;
        }
    }
    return copy;
}

Flag16 TableCopyRowsRun(TableRec* old, TableRec* copy, const RestructureColumn* columns, int count) {
    if (!old || !copy || copy->baseCount < 1 || !copy->bases[0]) return 0;
    QueryColumn* qcols = TableColumns(old);
    ColumnAssignment* list = nullptr;
    for (int i = 0; i < count; ++i) {
        const int from = columns[i].from;
        if (from < 0 || from >= old->columnCount || !qcols) continue;
        if (!AppendColumnCopy(&list, i, qcols[from].expression)) return 0;
    }
    // Rows of no old value would be rows of nothing: the old table stays instead.
    if (!list) {
        ReportError(kSevError, kMsgNoOldColumnsToCopy, old->alias);
        return 0;
    }
    // The deleted rows stay behind; a row that could not be read fails the copy.
    const int queued = ErrCount();
    Flag16 ok = TableInsertRows(copy, list, old, 0, nullptr);
    AssignmentListFree(&list);
    if (ok && ErrCount() > queued) ok = 0;
    if (ok) ok = TableCommit(copy->bases[0], 1);
    return ok;
}

Flag16 TableRestructure(const char* alias, const RestructureColumn* columns, int count) {
    TableRec* t = nullptr;
    if (!alias || !FindTableByNameEx(alias, nullptr, &t, 1) || !t) {
        ReportError(kSevError, kMsgTableNotOpen, alias ? alias : "");
        return 0;
    }
    BaseTableRec* b = t->baseCount == 1 ? t->bases[0] : nullptr;
    if (t->kind != kTableBase || !b || b->owner != t || t->specialKind != 0) {
        ReportError(kSevError, kMsgNoBaseTable, t->alias);
        return 0;
    }
    const int driver = b->file.driverType;
    if (driver != kDriverNative && driver != kDriverDbase) {
        ReportError(kSevError, kMsgNotAvailable, "Rewriting a table of this type");
        return 0;
    }
    if (t->readOnlyBits != 0 || b->readOnly != 0 || t->access == 255 || t->readOnlyOpen) {
        ReportError(kSevError, kMsgCannotChange, t->alias);
        return 0;
    }
    if (b->edit) {
        ReportError(kSevError, kMsgIndexPendingEdit, t->alias);
        return 0;
    }
    // Views over it, or tables that hold it open (a seamless table's sheet),
    // would keep reading the old files.
    if (t->dependantCount > 0 || t->countedOpens > 0) {
        ReportError(kSevError, kMsgHasDependants, t->alias);
        return 0;
    }
    if (!columns || count < 1 || count > kTableMaxColumns) {
        ReportError(kSevError, kMsgColumnsUnreadable, t->alias);
        return 0;
    }
    char definition[kPathSize] = {};
    if (b->definition > 0) FileGetPath(b->definition, definition);
    if (!definition[0]) {
        ReportError(kSevError, kMsgNoBaseTable, t->alias);
        return 0;
    }
    // Only a data file named after the definition is replaced with it.
    if (b->file.data > 0) {
        char data[kPathSize] = {}, companion[kPathSize] = {};
        FileGetPath(b->file.data, data);
        PathCopyWithKindExt(companion, definition, DriverFileKind(driver));
        if (!StrEqual(data, companion)) {
            ReportError(kSevError, kMsgNotAvailable, "Rewriting a table whose data lies elsewhere");
            return 0;
        }
    }
    // The list names each old column at most once and every name once.
    const int oldCount = t->columnCount;
    std::vector<bool> taken(static_cast<std::size_t>(oldCount > 0 ? oldCount : 0), false);
    for (int i = 0; i < count; ++i) {
        const RestructureColumn& c = columns[i];
        if (c.from >= oldCount || (c.from >= 0 && taken[static_cast<std::size_t>(c.from)]) || !c.name[0]) {
            ReportError(kSevError, kMsgBadColumnName, c.name);
            return 0;
        }
        if (c.from >= 0) taken[static_cast<std::size_t>(c.from)] = true;
        for (int j = 0; j < i; ++j)
            if (StrEqualNoCase(columns[j].name, c.name)) {
                ReportError(kSevError, kMsgBadColumnName, c.name);
                return 0;
            }
    }

    SpareTable work;
    const int queued = ErrCount();
    TableRec* copy = TableCreateRestructuredCopy(columns, count, t, &work);
    Flag16 ok = copy && TableCopyRowsRun(t, copy, columns, count);
    if (ok) ok = CopyWriteDefinition(copy->bases[0], b, work.spare[0]);
    // A step that needed a report (a definition not written on the way among
    // them) keeps the copy from taking the table's place.
    if (!ok || ErrCount() > queued) return 0;

    // Complete: the old table lets go of its files and the new ones take their names.
    char name[32];
    StrCopyBounded(name, t->alias, sizeof name);
    const int hidden = t->hidden ? 1 : 0;
    // A table that programs still hold stays open under its files.
    if (!CloseTableByName(name, 0)) return 0;
    if (FindTableByNameEx(name, nullptr, &t, 1) && t) {
        ReportError(kSevError, kMsgCannotChange, name);
        return 0;
    }
    Flag16 placed = SpareTablePlace(&work, 0, definition);
    // Placed or not, the table opens again: new, or the old files brought back.
    Flag16 reopened = RestructureReopen(definition, name, hidden);
    return placed && reopened ? 1 : 0;
}
