// Register Table and the refresh of registered foreign tables.
#include "tables/register.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/errors.h"
#include "core/file.h"
#include "core/path.h"
#include "core/registry.h"
#include "core/strings.h"
#include "res/msgids.h"
#include "tables/colindex.h"
#include "tables/driverops.h"
#include "tables/metadata.h"
#include "tables/shapefile.h"
#include "tables/tabfile.h"
#include "tables/tabledriver.h"
#include "tables/tablerec.h"

namespace {

constexpr FileKind kKindRowKeys = 62;  // .aid
constexpr int kVersionRegistered = 300;
constexpr int kVersionAccess = 410;
constexpr int kVersionShapefile = 700;

// The latest modification of a shapefile's three files, for its refresh.
bool ShapefileNewest(const char* dbfPath, struct stat* newest) {
    bool any = false;
    for (const char* ext : {".dbf", ".shp", ".shx"}) {
        char path[kPathSize], found[kPathSize];
        StrCopyBounded(path, dbfPath, sizeof path);
        PathSetExtension(path, ext);
        if (!PathFileExists(path, kFileKindAnyName) && PathFindCase(path, found, sizeof found))
            StrCopyBounded(path, found, sizeof path);
        struct stat st {};
        if (PathStat(path, &st) != 0) {
            ReportError(kSevError, kMsgFileExamineFailed, path);
            return false;
        }
        if (!any || st.st_mtim.tv_sec > newest->st_mtim.tv_sec ||
            (st.st_mtim.tv_sec == newest->st_mtim.tv_sec && st.st_mtim.tv_nsec > newest->st_mtim.tv_nsec))
            *newest = st;
        any = true;
    }
    return any;
}

// Reads the source's columns into a record of the driver type; false after a report.
bool Inspect(BaseTableRec* b, const char* sourcePath) {
    const TableDriverOps& ops = TableDriverOpsOf(b->file.driverType);
    if (!ops.readStructure || (ops.flags & kDriverOpsOwnStructure)) return false;
    b->foreignStructure = 1;
    return BaseFileReadStructure(sourcePath, b) != 0 && b->columnCount > 0 && b->columns;
}

void FreeInspected(BaseTableRec* b) {
    if (b->columns) {
        BaseFileFreeStructure(&b->file, b->columns);
        ColumnDescsFree(b->columns, b->columnCount);
    } else if (b->file.data > 0) {
        FileRelease(b->file.data);
    }
    b->file.data = 0;
    b->columns = nullptr;
    b->columnCount = 0;
}

bool ExcelRegistersOnTimeChange() {
    PrepareRegistryRead(kRegRootLocalMachine, kRegCommonKey, nullptr, 0, "ExcelRegisterOnTimestampChange",
                        kRegReadNumber);
    return ReadRegistryValue(nullptr, 0) != 0;
}

}  // namespace

Flag16 RegisterTableWrite(const char* definitionPath, const char* sourcePath, int driverType,
                          const DriverTypeOptions& options, const ShapefileTableSpec* shapefile) {
    if (!definitionPath || !sourcePath) return 0;
    std::string inspected = sourcePath;
    if (shapefile) {
        // The shapes must be readable; the columns come from the dBASE file beside them.
        int kind = 0;
        if (!ShapefileOpenForTable(sourcePath, &kind)) return 0;
        inspected = ShapefileDbfPath(sourcePath);
        sourcePath = inspected.c_str();
    }
    auto* b = static_cast<BaseTableRec*>(std::calloc(1, sizeof(BaseTableRec)));
    if (!b) {
        ReportError(kSevError, kMsgNoMemoryForOperation);
        return 0;
    }
    b->file.driverType = static_cast<std::uint8_t>(driverType);
    DriverBlockInit(driverType, &b->file.block);
    DriverApplyTypeOptions(b, driverType, options);
    PathToAlias(definitionPath, b->alias);
    b->definition = FileNewHandleAny(definitionPath, kFileKindTab);
    int version = driverType == kDriverAccess      ? kVersionAccess
                  : driverType == kDriverShapefile ? kVersionShapefile
                                                   : kVersionRegistered;
    // Objects converted from an earlier registration are made again.
    if (shapefile) ShapefileCacheRemove(definitionPath);
    TableSetVersions(b, version);
    // An Access table's row keys are written while its columns are read: an old
    // file of them waits aside until the new definition is in place.
    char rowKeys[kPathSize] = {}, aside[kPathSize] = {};
    if (driverType == kDriverAccess) {
        PathCopyWithKindExt(rowKeys, definitionPath, kKindRowKeys);
        // No room for the mark: no old file is set aside.
        const int n = std::snprintf(aside, sizeof aside, "%s~", rowKeys);
        if (n < 0 || static_cast<std::size_t>(n) >= sizeof aside) aside[0] = '\0';
        if (aside[0] && PathAccess(rowKeys, 0) == 0 && PathRename(rowKeys, aside) != 0) aside[0] = '\0';
        if (aside[0] && PathAccess(aside, 0) != 0) aside[0] = '\0';
    }
    Flag16 ok = 0;
    if (b->definition <= 0) {
        ReportError(kSevError, kMsgDefinitionNotWritten, definitionPath);
    } else if (!Inspect(b, sourcePath)) {
        // The driver's own account of the damage stays before ours.
        if (ErrFirstCode() != 1825) ReportError(kSevError, kMsgForeignNotReadable, definitionPath);
    } else {
        b->file.columnCount = b->columnCount;
        ok = WriteTableDefinition(b, shapefile, nullptr);
        if (!ok) ReportError(kSevError, kMsgDefinitionNotWritten, definitionPath);
    }
    FreeInspected(b);
    if (b->metadata) MetadataFree(static_cast<TableMetadataTree*>(b->metadata));
    b->metadata = nullptr;
    if (rowKeys[0] && !ok) {
        PathRemove(rowKeys);
        if (aside[0]) PathRename(aside, rowKeys);
    } else if (aside[0]) {
        PathRemove(aside);
    }
    if (b->definition > 0) FileRelease(b->definition);
    TableDefinitionExtrasDrop(b);
    std::free(b);
    return ok;
}

Flag16 FileTimesCompare(const char* sourcePath, const char* definitionPath, int* sourceNewer) {
    struct stat s {
    }, d{};
    *sourceNewer = 0;
    if (PathStat(sourcePath, &s) != 0) {
        ReportError(kSevError, kMsgFileExamineFailed, sourcePath);
        return 0;
    }
    if (PathStat(definitionPath, &d) != 0) {
        ReportError(kSevError, kMsgFileExamineFailed, definitionPath);
        return 0;
    }
    *sourceNewer = s.st_mtim.tv_sec > d.st_mtim.tv_sec ||
                   (s.st_mtim.tv_sec == d.st_mtim.tv_sec && s.st_mtim.tv_nsec > d.st_mtim.tv_nsec);
    return 1;
}

Flag16 ForeignTableRefresh(const char* sourcePath, const char* definitionPath, BaseTableRec* b) {
    if (!b || !sourcePath || !definitionPath) return 0;
    const TableDriverOps& ops = TableDriverOpsOf(b->file.driverType);
    if (!(ops.flags & kDriverOpsRegistered) || !ops.readStructure) return 1;
    // A workbook is registered again on a later time only when the setting asks for it.
    if (b->file.driverType == kDriverExcel && !ExcelRegistersOnTimeChange()) return 1;
    int newer = 0;
    if (b->file.driverType == kDriverShapefile) {
        struct stat s {
        }, d{};
        if (!ShapefileNewest(sourcePath, &s)) return 0;
        if (PathStat(definitionPath, &d) != 0) {
            ReportError(kSevError, kMsgFileExamineFailed, definitionPath);
            return 0;
        }
        newer = s.st_mtim.tv_sec > d.st_mtim.tv_sec ||
                (s.st_mtim.tv_sec == d.st_mtim.tv_sec && s.st_mtim.tv_nsec > d.st_mtim.tv_nsec);
        // The objects converted from the old shapes go with them.
        if (newer) ShapefileCacheRemove(definitionPath);
    } else if (!FileTimesCompare(sourcePath, definitionPath, &newer)) {
        return 0;
    }
    if (!newer) return 1;
    // The source as it is now, read into a record of the same driver.
    auto* fresh = static_cast<BaseTableRec*>(std::calloc(1, sizeof(BaseTableRec)));
    if (!fresh) {
        ReportError(kSevError, kMsgNoMemoryForOperation);
        return 0;
    }
    fresh->file.driverType = b->file.driverType;
    fresh->file.block = b->file.block;
    if (!Inspect(fresh, sourcePath)) {
        FreeInspected(fresh);
        std::free(fresh);
        if (ErrCount() == 0) ReportError(kSevError, kMsgForeignNotReadable, definitionPath);
        return 0;
    }
    // Indexes go with the columns that keep their name and type.
    for (int i = 0; i < fresh->columnCount; ++i) {
        ColumnDesc& n = fresh->columns[i];
        for (int j = 0; j < b->columnCount; ++j) {
            ColumnDesc& o = b->columns[j];
            if (o.index && StrEqualNoCase(o.name, n.name) && o.cell.type == n.cell.type) {
                n.index = o.index;
                o.index = nullptr;
            }
        }
    }
    for (int j = 0; j < b->columnCount; ++j) {
        if (!b->columns[j].index) continue;
        IndexColumnKeyFree(b->columns[j].index);
        std::free(b->columns[j].index);
        b->columns[j].index = nullptr;
    }
    ColumnDescsFree(b->columns, b->columnCount);
    b->columns = fresh->columns;
    b->columnCount = fresh->columnCount;
    b->file.columnCount = b->columnCount;
    fresh->columns = nullptr;
    fresh->columnCount = 0;
    // The inspection's handle is not the table's: the table opens its data itself.
    BaseFileFreeStructure(&fresh->file, nullptr);
    std::free(fresh);
    // A registered definition is never written in the old form.
    if (b->version < kVersionRegistered) TableSetVersions(b, kVersionRegistered);
    // The data file is not open yet: its name goes into the File clause from here.
    if (TableDefinitionExtras* x = TableDefinitionExtrasFor(b, 1))
        StrCopyBounded(x->dataFile, sourcePath, sizeof x->dataFile);
    Flag16 ok = WriteTableDefinition(b, nullptr, nullptr);
    if (!ok) ReportError(kSevError, kMsgDefinitionNotWritten, definitionPath);
    return ok;
}
