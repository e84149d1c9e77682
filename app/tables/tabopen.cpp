#include "tables/tabopen.h"

#include <cstdlib>
#include <cstring>

#include "core/errors.h"
#include "core/file.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/path.h"
#include "core/strings.h"
#include "res/msgids.h"
#include "tables/drilldown.h"
#include "tables/driverops.h"
#include "tables/hooks.h"
#include "tables/indexfile.h"
#include "tables/mappart.h"
#include "tables/metadata.h"
#include "tables/register.h"
#include "tables/rowedit.h"
#include "tables/shapefile.h"
#include "tables/tabfile.h"
#include "tables/tabledef.h"
#include "tables/tabledriver.h"
#include "tables/tablerec.h"
#include "tables/tabread.h"
#include "tables/wfsrecord.h"

namespace {

constexpr FileKind kDefinitionKind = 1;  // .TAB
constexpr FileKind kMapKind = 5;         // .MAP

// Opens for text from outside that are running: the opens inside them are
// restricted as they are, whoever asks for them.
int gLocalOnlyOpens = 0;

struct LocalOnlyOpenScope {
    explicit LocalOnlyOpenScope(bool on) : on_(on) {
        if (on_) ++gLocalOnlyOpens;
    }
    ~LocalOnlyOpenScope() {
        if (on_) --gLocalOnlyOpens;
    }
    LocalOnlyOpenScope(const LocalOnlyOpenScope&) = delete;
    LocalOnlyOpenScope& operator=(const LocalOnlyOpenScope&) = delete;

  private:
    bool on_;
};

// The context's blocks that no record took over.
void FreeContext(TableDefinitionContext* ctx) {
    FreeHandle(&ctx->dataFileName);
    RasterClauseFree(&ctx->rasterClause);
    FreeHandle(&ctx->shapefileRecord);
    FreeHandle(&ctx->wfsRecord);
    if (ctx->metadataTree) MetadataFree(static_cast<TableMetadataTree*>(ctx->metadataTree));
    ctx->metadataTree = nullptr;
}

void FreeBase(BaseTableRec* b) {
    if (b->metadata) MetadataFree(static_cast<TableMetadataTree*>(b->metadata));
    b->metadata = nullptr;
    TableDefinitionExtrasDrop(b);
    BaseTableFree(b);
}

// The data file: the File clause's name against the definition's folder, or
// the definition's own name with the driver's extension.
void DataFilePath(const TableDefinitionContext& ctx, const char* defPath, int driver, char* out) {
    if (ctx.dataFileName && static_cast<const char*>(ctx.dataFileName)[0]) {
        const char* name = static_cast<const char*>(ctx.dataFileName);
        if (name[0] == '/') {
            StrCopyBounded(out, name, kPathSize);
        } else {
            char folder[kPathSize];
            FileGetFolder(ctx.file, folder);
            std::size_t n = std::strlen(folder);
            StrCopyBounded(out, folder, kPathSize);
            if (n > 0 && folder[n - 1] != '/') StrCopyBounded(out + n, "/", kPathSize - n);
            std::size_t m = std::strlen(out);
            StrCopyBounded(out + m, name, kPathSize - m);
        }
        return;
    }
    PathCopyWithKindExt(out, defPath, DriverFileKind(driver));
    // The default extension may be written in either case beside the definition.
    char found[kPathSize];
    if (!PathFileExists(out, kFileKindAnyName) && PathFindCase(out, found, sizeof found))
        StrCopyBounded(out, found, kPathSize);
}

bool DataBesideDefinition(FileHandle data, FileHandle definition) {
    char a[kPathSize], b[kPathSize];
    FileGetFolder(data, a);
    FileGetFolder(definition, b);
    return a[0] && StrEqual(a, b);
}

// A raster image, grid or web map: a table without rows whose picture the
// raster owner opens from its Type clause as the clause reader read it.
Flag16 OpenRasterDefined(BaseTableRec* b, TableDefinitionContext* ctx, const char* defPath, int hide,
                         int interactive, int readOnly, int counted, int noSave) {
    const TablesHooks& up = TablesUp();
    if (!up.rasterDefine) {
        ReportError(kSevError, kMsgNotAvailable, "Open Table (raster)");
        return 0;
    }
    TableMetadataTree* tree = static_cast<TableMetadataTree*>(ctx->metadataTree);
    ctx->metadataTree = nullptr;
    if (!tree) tree = MetadataNew();
    if (!tree) {
        ReportError(kSevError, kMsgOutOfMemory);
        return 0;
    }
    b->metadata = tree;
    b->version = ctx->version;
    b->readEntireVersion = ctx->readEntireVersion;
    b->editVersion = ctx->editVersion;
    b->file.driverType = kDriverNoRows;
    // It has no rows or objects to change; only its definition may be written again.
    b->readOnly = readOnly || PathAccess(defPath, 2) != 0 ? 255 : 3;
    if (!up.rasterDefine(b, ctx, defPath)) return 0;
    TableRecRequest rq{};
    rq.tableClass = kClassRaster;
    rq.base = b;
    rq.hidden = static_cast<std::int16_t>(hide != 0);
    rq.interactive = static_cast<std::int16_t>(interactive != 0);
    rq.readOnlyOpen = static_cast<std::int16_t>(readOnly != 0);
    rq.counted = static_cast<std::int16_t>(counted != 0);
    rq.noSave = static_cast<std::int16_t>(noSave != 0);
    return TableRecCreate(&rq) ? 1 : 0;
}

// 1 when open; 0 after a failure the caller cleans up; -1 when the opened table
// was closed again (its base record and definition are gone).
Flag16 OpenDefined(BaseTableRec* b, TableDefinitionContext* ctx, const char* defPath, int hide,
                   int interactive, int readOnly, int counted, int noSave) {
    if (ctx->stage == 3)
        return OpenRasterDefined(b, ctx, defPath, hide, interactive, readOnly, counted, noSave);
    if (ctx->stage != 1) {
        // Query files need an engine that this build does not have.
        if (ctx->stage == 0)
            ReportError(kSevError, kMsgNoDefinition, b->alias);
        else
            ReportError(kSevError, kMsgNotAvailable, "Open Table (query file)");
        return 0;
    }
    if (b->columnCount < 1 || !b->columns) {
        ReportError(kSevError, kMsgNoDefinition, b->alias);
        return 0;
    }
    TableMetadataTree* tree = static_cast<TableMetadataTree*>(ctx->metadataTree);
    ctx->metadataTree = nullptr;
    if (!tree) tree = MetadataNew();
    if (!tree) {
        ReportError(kSevError, kMsgOutOfMemory);
        return 0;
    }
    b->metadata = tree;
    // The table keeps the versions its definition was written with, so that
    // a definition written again keeps its form.
    b->version = ctx->version;
    b->readEntireVersion = ctx->readEntireVersion;
    b->editVersion = ctx->editVersion;
    if (ctx->metadataWritable && !readOnly) b->readOnly = 0;
    if (ctx->readOnly) b->readOnly = 255;
    // A table linked to a server keeps what its server takes back.
    if (b->linked && b->readOnly != 255) {
        const MessageId keys[2] = {kStrSrvLinkDataReadOnlyKey, kStrSrvLinkObjectsReadOnlyKey};
        for (int i = 0; i < 2; ++i) {
            char value[8] = {};
            MetadataGet(tree, LoadResString(keys[i]), value, sizeof value);
            if (StrEqualNoCase(value, "TRUE")) b->readOnly |= static_cast<std::uint8_t>(1 << i);
        }
    }

    if (auto* wfs = static_cast<const ShapefileTableSpec*>(ctx->wfsRecord)) {
        // A WFS table's File clause names its table description (a definition
        // without one has it beside itself); its rows are in the default data
        // file, which only a refresh from the server writes.
        char description[kPathSize];
        if (ctx->dataFileName && static_cast<const char*>(ctx->dataFileName)[0]) {
            DataFilePath(*ctx, defPath, b->file.driverType, description);
        } else {
            StrCopyBounded(description, defPath, sizeof description);
            PathSetExtension(description, ".xml");
        }
        FreeHandle(&ctx->dataFileName);
        WfsSetDescriptionPath(description, &b->wfs);
        WfsSetDefaultStyles(wfs, &b->wfs);
        if (!b->wfs) return 0;
        b->readOnly = 255;
    }
    char dataPath[kPathSize];
    DataFilePath(*ctx, defPath, b->file.driverType, dataPath);
    if (b->wfs && !PathFileExists(dataPath, kFileKindAnyName) && !WfsCreateDataFile(b, dataPath)) return 0;
    // The rows of a server table live on its server: there is no local data file.
    const bool remote = (TableDriverOpsOf(b->file.driverType).flags & kDriverOpsRemote) != 0;
    // A registered foreign file that changed since its definition was written
    // is registered again first (a definition that cannot be rewritten is left).
    if (!remote && PathFileExists(dataPath, kFileKindAnyName) && PathAccess(defPath, 2) == 0 &&
        !ForeignTableRefresh(dataPath, defPath, b))
        return 0;
    int count = b->columnCount;
    ColumnDesc* columns = b->columns;
    // The driver checks the data file's structure against the definition's columns.
    if (!TableDriverOpen(remote ? nullptr : dataPath, kFileKindAnyName, &b->file, b->file.driverType, &count,
                         &columns))
        return 0;
    if (!BaseFileOpen(b, &b->file, 1)) {
        BaseFileFreeStructure(&b->file, b->columns);
        if (b->file.data > 0) FileRelease(b->file.data);
        b->file.data = 0;
        return 0;
    }
    BaseFileClose(&b->file);
    // The objects are in the map file of the definition's name, when there is one.
    char mapPath[kPathSize];
    PathCopyWithKindExt(mapPath, defPath, kMapKind);
    char mapFound[kPathSize];
    bool hasMap = PathFileExists(mapPath, kFileKindAnyName) != 0 ||
                  PathFindCase(mapPath, mapFound, sizeof mapFound) != 0;
    auto* shapes = static_cast<ShapefileTableSpec*>(ctx->shapefileRecord);
    bool shapefile = b->file.driverType == kDriverShapefile && shapes;
    if (shapefile) {
        StrCopyBounded(shapes->path, dataPath, sizeof shapes->path);
        b->file.block.dbf.shapeCache = static_cast<std::uint8_t>(shapes->persistentCache != 0);
        // Objects left by a run that was not to keep them, by a run cut short,
        // or made from other shapes, are made again.
        if (!hasMap || !shapes->persistentCache ||
            !ShapefileCacheCurrent(defPath, dataPath, b->file.rowCount)) {
            ShapefileCacheRemove(defPath);
            hasMap = false;
        }
        if (!shapes->coordSysSet) ShapefileDefaultCoordSys(shapes);
    }
    if (hasMap && !MapPartInitOpen(&b->mapPart, kStorageMapFile, b, 1)) {
        BaseFileFreeStructure(&b->file, b->columns);
        if (b->file.data > 0) FileRelease(b->file.data);
        b->file.data = 0;
        return 0;
    }
    // A definition that cannot be rewritten leaves the table wholly read-only.
    if (PathAccess(defPath, 2) != 0) b->readOnly = 255;
    // Rows are written only into a data file beside the definition: what a
    // definition names elsewhere is read, never changed on its word.
    if (b->readOnly != 255 && b->file.data > 0 && !DataBesideDefinition(b->file.data, ctx->file))
        b->readOnly |= 1;

    TableRecRequest rq{};
    rq.tableClass = ctx->seamless ? kClassSeamless : kClassOrdinary;
    rq.base = b;
    rq.hidden = static_cast<std::int16_t>(hide != 0);
    rq.interactive = static_cast<std::int16_t>(interactive != 0);
    rq.readOnlyOpen = static_cast<std::int16_t>(readOnly != 0);
    rq.counted = static_cast<std::int16_t>(counted != 0);
    rq.noSave = static_cast<std::int16_t>(noSave != 0);
    TableRec* opened = TableRecCreate(&rq);
    if (!opened) {
        BaseFileFreeStructure(&b->file, b->columns);
        if (b->file.data > 0) FileRelease(b->file.data);
        b->file.data = 0;
        return 0;
    }
    if (shapefile && !hasMap) {
        StrCopyBounded(shapes->alias, opened->alias, sizeof shapes->alias);
        if (!ShapefileOpenTable(shapes)) {
            CloseTable(opened);  // frees the base record and releases the definition
            return -1;
        }
    }
    if (ctx->drillDown) {
        // Its rows and objects are read as any table's; the component tables open beside it.
        opened->tableClass = kClassDrillDown;
        DrilldownOpenComponents(opened);
    }
    return 1;
}

// A saved query: the query driver makes its table from the query file beside the definition.
Flag16 OpenSavedQuery(const char* defPath, const char* alias) {
    const Flag16 ok = DriverOpenSavedQuery(defPath, alias);
    if (!ok && ErrCount() == 0) ReportError(kSevError, kMsgOpenTableFailed, alias);
    return ok;
}

}  // namespace

Flag16 OpenTableDefinitionSimple(const char* path, const char* alias, int hide, int interactive, int readOnly,
                                 int counted) {
    OpenTableRequest request;
    request.path = path;
    request.alias = alias;
    request.hide = static_cast<std::int16_t>(hide != 0);
    request.interactive = static_cast<std::int16_t>(interactive != 0);
    request.readOnly = static_cast<std::int16_t>(readOnly != 0);
    request.counted = static_cast<std::int16_t>(counted != 0);
    return OpenTableDefinition(request);
}

bool TableOpenLocalOnlyRunning() {
    return gLocalOnlyOpens > 0;
}

Flag16 OpenTableDefinition(const OpenTableRequest& asked) {
    OpenTableRequest request = asked;
    if (TableOpenLocalOnlyRunning()) {
        request.localOnly = 1;
        request.readOnly = 1;
    }
    LocalOnlyOpenScope restricted(request.localOnly != 0);
    const char* path = request.path;
    const char* alias = request.alias;
    const int hide = request.hide, interactive = request.interactive, readOnly = request.readOnly,
              counted = request.counted, noSave = request.noSave;
    PathListingScope listings;  // the sibling files are probed under one listing of their folder
    if (!path || !path[0]) {
        ReportError(kSevError, kMsgOpenTableFailed, alias ? alias : "");
        return 0;
    }
    TablePathResolution where;
    if (!ResolveTablePathAndAlias(path, alias, interactive, &where)) {
        ReportError(kSevError, kMsgOpenTableFailed, alias && alias[0] ? alias : "");
        return 0;
    }
    char defPath[kPathSize];
    StrCopyBounded(defPath, where.path, sizeof defPath);
    char name[32];
    StrCopyBounded(name, where.alias, sizeof name);
    if (!where.alreadyOpen && !TableCommitRecover(defPath)) {
        ReportError(kSevError, kMsgOpenTableFailed, where.alias);
        return 0;
    }

    if (where.alreadyOpen) {
        TableRec* cursor = nullptr;
        TableRec* open = nullptr;
        if (FindTableByName(name, &cursor, &open) && open) {
            if (!hide && open->hidden) {
                open->hidden = 0;
                TableUpdateMenus();
            }
            if (counted)
                ++open->countedOpens;
            else
                open->plainOpen = 1;
            SetLastOpenedTable(open);
        }
        return 1;
    }

    auto* b = static_cast<BaseTableRec*>(std::calloc(1, sizeof(BaseTableRec)));
    if (!b) {
        ReportError(kSevError, kMsgOutOfMemory);
        return 0;
    }
    StrCopyBounded(b->alias, name, sizeof b->alias);
    if (readOnly) b->readOnly = 255;
    b->file.driverType = kDriverNative;
    DriverBlockInit(kDriverNative, &b->file.block);

    // An index file beside the definition serves the Index clauses of its columns.
    char indexPath[kPathSize];
    PathCopyWithKindExt(indexPath, defPath, kIndexFileKind);
    char found[kPathSize];
    if (!PathFileExists(indexPath, kFileKindAnyName) && PathFindCase(indexPath, found, sizeof found))
        StrCopyBounded(indexPath, found, sizeof indexPath);
    if (PathFileExists(indexPath, kFileKindAnyName)) {
        auto* index = static_cast<IndexFile*>(std::calloc(1, sizeof(IndexFile)));
        if (!index || !IndexFileOpenPath(indexPath, kFileKindAnyName, index)) {
            std::free(index);
            FreeBase(b);
            ReportError(kSevError, kMsgOpenTableFailed, name);
            return 0;
        }
        index->owner = b;
        b->indexFile = index;
    }

    TableDefinitionContext ctx{};
    ctx.active = 1;
    ctx.table = b;
    ctx.file = FileNewHandleChecked(defPath, kDefinitionKind);
    Flag16 ok = 0;
    if (ctx.file > 0) {
        ok = TableDefinitionRead(&ctx);
        // A view, a saved query's Open Table lines or other statements: the
        // query driver runs them (nothing of the context was changed).
        if (ok == kDefinitionStatements) ok = DriverReadDefinition(kDriverQuery, &ctx);
        if (ok && ctx.stage == 4) {
            // A saved query: the Select of its query file makes the table, under the alias.
            FileRelease(ctx.file);
            ctx.file = 0;
            FreeContext(&ctx);
            FreeBase(b);
            return OpenSavedQuery(defPath, name);
        }
        if (ok && ctx.stage == 2) {
            // The file made a view of its own, which holds the definition file;
            // the scratch base record is not needed.
            FreeContext(&ctx);
            FreeBase(b);
            return 1;
        }
        if (ok && request.localOnly && b->linked) {
            // Before the driver opens it: a live table connects as it opens.
            ReportError(kSevError, kMsgPasteServerTableRefused, name);
            ok = 0;
        }
        if (ok) {
            // An Access database's password stays in memory with the table.
            if (b->file.driverType == kDriverAccess && request.password)
                StrCopyBounded(b->file.block.access.password, request.password,
                               sizeof b->file.block.access.password);
            b->definition = ctx.file;
            ok = OpenDefined(b, &ctx, defPath, hide, interactive, readOnly, counted, noSave);
            if (ok < 0) {
                FreeContext(&ctx);
                ReportError(kSevError, kMsgOpenTableFailed, name);
                return 0;
            }
            if (!ok) b->definition = 0;
        }
        if (!ok) FileRelease(ctx.file);
    }
    FreeContext(&ctx);
    if (!ok) {
        FreeBase(b);
        ReportError(kSevError, kMsgOpenTableFailed, name);
        return 0;
    }
    return 1;
}
