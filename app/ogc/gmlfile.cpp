// The import of a table of the national agency's topographic GML: the GML
// library reads the file as it goes and hands each feature over as a host
// row; each row becomes a row of a spare native table, which takes its name
// only when the whole file was read. A file that breaks off, a stopped
// import or a refused file leaves no table behind.
#include "ogc/gmlfile.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "coordsys/prjlist.h"
#include "coordsys/sessioncs.h"
#include "core/basics.h"
#include "core/errors.h"
#include "core/file.h"
#include "core/identifier.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/path.h"
#include "core/progress.h"
#include "core/strings.h"
#include "geometry/mapobject.h"
#include "geometry/objattr.h"
#include "geometry/objderived.h"
#include "geometry/objstyle.h"
#include "geometry/textobj.h"
#include "ogc/gmlbind.h"
#include "ogc/gmlrows.h"
#include "res/msgids.h"
#include "tables/metadata.h"
#include "tables/predicates.h"
#include "tables/rowedit.h"
#include "tables/rowpass.h"
#include "tables/shapefile.h"
#include "tables/sparetable.h"
#include "tables/tabfile.h"
#include "tables/tabledriver.h"
#include "tables/tablemaint.h"
#include "tables/tablerec.h"
#include "tables/tabopen.h"
#include "values/value.h"

namespace {

// The product's coordinates, the British National Grid (authority POSC, code 27700).
constexpr char kBritishNationalGrid[] =
    "CoordSys Earth Projection 8, 79, \"m\", -2, 49, 0.9996012717, 400000, -100000";

// A commit falls due when the row count is a multiple of this, so at rows 4096, 8192 and so on.
// What remains after the last multiple is committed by GmlFileImport.
constexpr long kRowsPerCommit = 4096;

// Receives the library's callbacks while Import runs and turns each host row into one inserted
// table row. It borrows what it is given, so the columns, table, coordinate system and task must
// outlive it. The outcome is left in ok, ended and cancelled, which GmlFileImport reads after the
// run.
class GmlTableHost final : public OVKSGMLImportCB {
  public:
    // A size of zero or less becomes 1, because Progress divides by it.
    GmlTableHost(const std::vector<GmlColumn>& columns, TableRec* table, std::uint8_t csIndex,
                 const CoordSysRec* cs, bool autoStyle, GmlRowDataFn data, ProgressTask* task, double size)
        : columns_(columns),
          table_(table),
          csIndex_(csIndex),
          cs_(cs),
          autoStyle_(autoStyle),
          data_(data),
          task_(task),
          size_(size > 0 ? size : 1) {}

    bool Begin() override { return true; }
    // Sets the one mark that the file was read to its end. Without it GmlFileImport refuses the
    // table even if no row failed.
    bool End() override {
        ended = true;
        return true;
    }
    // Moves the bar to the share of the file read and answers false once a row has failed or the
    // user has cancelled. The bar only goes forward: a target at or below the present amount is
    // passed over.
    bool Progress(int position) override {
        if (task_) {
            // Position 500 in a file of 2000 bytes gives a quarter of the task's total. The cap at
            // 1.0 matters when the size is only the stand-by value 1.
            const double target = std::min(1.0, position / size_) * task_->total;
            if (target > task_->amount) ProgressAdvance(task_, (target - task_->amount) / 100.0, 1.0, 0);
            if (ProgressTaskCancelled(task_)) cancelled = true;
        }
        return ok && !cancelled;
    }
    // Cells and columns run in parallel: row[i] belongs to columns_[i]. The first cell that fails
    // ends the loop and the row is not inserted. As ok stays false, later rows insert nothing
    // either.
    bool Row(OVKSAllType** row) override {
        ColumnAssignment* list = nullptr;
        for (std::size_t i = 0; ok && i < columns_.size(); ++i) ok = Cell(columns_[i], row[i], &list);
        std::int32_t last = 0;
        if (ok) ok = TableInsertRows(table_, list, nullptr, 0, &last) != 0;
        // Freed after a failure too, since the list may already hold the cells before the one that
        // failed.
        AssignmentListFree(&list);
        ++rows;
        // The new rows are written out as they come, so that the work held in
        // memory stays the same for any number of features: the table is a
        // spare one, whose files take their names only when all is read.
        if (ok && rows % kRowsPerCommit == 0) ok = TableCommit(table_->bases[0], 0) != 0;
        return ok;
    }

    bool ok = true, ended = false, cancelled = false;
    long rows = 0;

  private:
    static bool Add(ColumnAssignment** list, std::int32_t column, ValueCell* v) {
        return AssignmentListAppendValue(list, column, v) != 0;
    }
    // Adds the cell's value to the row's assignments, choosing by the type byte in the cell
    // itself. True without an addition means the column simply gets no value in this row; false
    // fails the whole import.
    bool Cell(const GmlColumn& c, const OVKSAllType* cell, ColumnAssignment** list) {
        const unsigned char* b = cell->bytes;
        ValueCell v{};
        switch (b[kOvksTypePos]) {
            case kOvksNone:
                return true;
            case kOvksText: {
                const char* s = OvksCellText(cell);
                return MakeValue(&v, kValString, s ? s : "") && Add(list, c.column, &v);
            }
            case kOvksDecimal:
            case kOvksFloat:
                // Both kinds carry a double. The column's declared type decides which value is
                // made: code 2 a decimal, any other a float.
                return MakeNumberValue(OvksGetF64(b, kOvksValuePos), c.type == 2 ? kValDecimal : kValFloat,
                                       &v) &&
                       Add(list, c.column, &v);
            case kOvksInteger:
                return MakeNumberValue(OvksGetI32(b, kOvksValuePos), kValInteger, &v) &&
                       Add(list, c.column, &v);
            case kOvksSmallInteger:
                return MakeNumberValue(OvksGetI16(b, kOvksValuePos), kValSmallInt, &v) &&
                       Add(list, c.column, &v);
            case kOvksLogical:
                return MakeValue(&v, kValLogical, static_cast<int>(b[kOvksValuePos])) &&
                       Add(list, c.column, &v);
            case kOvksGeometry: {
                MapObject object;
                InitMapObject(&object, kObjNone);
                // No transform is passed because the records and the table share one system, and
                // no default styles are given. The record's own styles count only with autoStyle_.
                const GmlObjectMaking making{data_, cs_, nullptr, cs_, autoStyle_, nullptr};
                bool done = GmlGeometryObject(b, making, &object);
                // A record without drawable geometry is no failure: the row goes in without an
                // object. The value is assigned to kColumnObject, as the geometry's own column
                // number is -1.
                if (done && object.kind != kObjNone)
                    done = MakeObjectValue(&object, csIndex_, &v) && Add(list, kColumnObject, &v);
                ObjFreeData(&object);
                return done;
            }
            default:
                return true;
        }
    }

    const std::vector<GmlColumn>& columns_;
    TableRec* table_;
    std::uint8_t csIndex_;
    const CoordSysRec* cs_;
    bool autoStyle_;
    GmlRowDataFn data_;
    ProgressTask* task_;
    double size_;
};

// Carries the import's parts through the task's data pointer. It owns none of them.
struct ImportRun {
    OVKSGMLImport* import;
    const char* table;
    std::vector<OVKSAllType>* cells;
    GmlTableHost* host;
};

// Does the whole import in a single step, with progress and cancelling handled inside the host's
// callbacks. The pointers in row lead into cells, which must not be resized while Import runs.
Flag16 ImportStep(ProgressTask* task) {
    auto* run = static_cast<ImportRun*>(task->data);
    std::vector<OVKSAllType*> row;
    for (OVKSAllType& c : *run->cells) row.push_back(&c);
    run->import->Import(run->table, row.data(), run->host);
    task->done = 1;
    return 0;
}

}  // namespace

// The errors are taken into a local first because reading them drains the library's list; a second
// call would find it empty.
std::string GmlNotImportedText(const char* source) {
    const std::string errors = WfsLibraryErrors();
    if (errors.empty()) return MessageFill(LoadResString(kMsgGmlNotProduct), {source});
    return MessageFill(LoadResString(kMsgGmlImportFailed), {source, errors.c_str()});
}

void GmlReportNotImported(const char* source) {
    const std::string errors = WfsLibraryErrors();
    if (errors.empty())
        ReportError(kSevError, kMsgGmlNotProduct, source);
    else
        ReportError(kSevError, kMsgGmlImportFailed, source, errors.c_str());
}

bool GmlPathExists(const std::string& path) {
    char found[kPathSize];
    return PathFindCase(path.c_str(), found, sizeof found) != 0;
}

std::string GmlLayerTablePath(const char* source, const char* layer) {
    std::string s = source ? source : "";
    std::size_t slash = s.find_last_of("/\\");
    std::size_t dot = s.rfind('.');
    std::string stem = s, ext;
    // A dot counts as an extension only after the last separator. "maps/roads.gml" with layer
    // "Area" becomes "maps/roads_Area.gml", while "data.v2/roads" has its dot in the folder and
    // becomes "data.v2/roads_Area".
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
        stem = s.substr(0, dot);
        ext = s.substr(dot);
    }
    std::string named = stem + "_" + (layer ? layer : "") + ext;
    char path[kPathSize];
    PathCompanionName(path, named.c_str());
    return path;
}

Flag16 GmlFileImport(const GmlFileImportRequest& rq) {
    const char* src = rq.source.c_str();
    if (!LoadGmlBridge()) {
        ReportError(kSevError, kMsgGmlLibraryMissing);
        return 0;
    }
    WfsCollectErrors(0);  // nothing of an earlier use stays with this one
    OVKSGMLImport** holder = GmlImportCreate(src);
    if (!holder) {
        GmlReportNotImported(src);
        return 0;
    }
    OVKSGMLImport* import = *holder;
    // Destroys the import on every return below. The name list and the column data are asked from
    // it, so it has to live until the run is over.
    struct Release {
        OVKSGMLImport** h;
        ~Release() { GmlImportDestroy(h); }
    } release{holder};
    const char** names = nullptr;
    const int count = import->GetTables(&names);
    std::string layer = rq.layer;
    if (count <= 0) {
        const std::string errors = WfsLibraryErrors();
        if (!errors.empty())
            ReportError(kSevError, kMsgGmlImportFailed, src, errors.c_str());
        else
            ReportError(kSevError, kMsgGmlNoTables, src);
        return 0;
    }
    // An empty layer is accepted only when the file has exactly one table to choose.
    if (layer.empty()) {
        if (count > 1) {
            ReportError(kSevError, kMsgGmlNeedLayer, src);
            return 0;
        }
        layer = names[0];
    }
    bool listed = false;
    for (int i = 0; i < count; ++i) listed = listed || std::strcmp(names[i], layer.c_str()) == 0;
    if (!listed) {
        ReportError(kSevError, kMsgGmlNoLayer, src, layer.c_str());
        return 0;
    }
    const int n = import->GetColumnCount(layer.c_str());
    std::vector<OSGBColumnInfo> info(static_cast<std::size_t>(n > 0 ? n : 0));
    char authority[8] = {};
    int code = 0;
    import->GetTableInfo(layer.c_str(), info.data(), authority, &code);
    // The table's system is fixed to the British National Grid, so a layer in any other system is
    // refused before its coordinates could be stored in the wrong grid.
    if (std::strcmp(authority, "POSC") != 0 || code != 27700) {
        const std::string system = std::string(authority) + " " + std::to_string(code);
        ReportError(kSevError, kMsgGmlCoordSysUnknown, src, system.c_str());
        return 0;
    }
    CoordSysRec cs{};
    if (!ClauseToCoordSys(&cs, kBritishNationalGrid, 1)) {
        if (ErrCount() == 0) ReportError(kSevError, kMsgCreateFailed);
        return 0;
    }
    std::string target;
    if (rq.into.empty()) {
        target = GmlLayerTablePath(src, layer.c_str());
    } else {
        char path[kPathSize];
        StrCopyBounded(path, rq.into.c_str(), sizeof path);
        PathFixSeparators(path);
        PathMakeAbsoluteChecked(path);
        target = path;
    }
    // Tested before anything is read, so a refused target costs no import.
    if (GmlPathExists(target) && !rq.overwrite) {
        ReportError(kSevError, kMsgImportTableExists, target.c_str());
        return 0;
    }
    GmlRowDataFn data = GmlRowDataEntry();
    if (!data) {
        ReportError(kSevError, kMsgGmlLibraryMissing);
        return 0;
    }

    // The table's columns: every value but the geometry, which is the object.
    std::vector<GmlColumn> columns;
    int next = 0;
    for (const OSGBColumnInfo& c : info) {
        GmlColumn g{c.name, c.type, c.width, c.decimals, -1};
        // Type 13, the geometry, takes no place but keeps its entry, so entries still match the
        // host row's cells. Types 1, 13, 2 get places 0, -1, 1, and next ends at 2, the table's
        // column count.
        if (c.type != 13) g.column = next++;
        columns.push_back(g);
    }
    SpareTable work;
    std::uint8_t csIndex = 0;
    TableRec* table = GmlSpareTable(&work, target.c_str(), columns, next, 0, &cs, true, &csIndex);
    if (!table) return 0;

    struct stat st {};
    // If the size cannot be had, 1.0 stands in and the bar fills at the first position above zero;
    // the import itself is unaffected.
    const double size = ::stat(src, &st) == 0 ? static_cast<double>(st.st_size) : 1.0;
    ProgressTask task;
    const std::string title = MessageFill(LoadResString(kMsgGmlImporting), {layer.c_str(), src});
    ProgressTaskInit(&task, nullptr, title.c_str(), 1, 1000);
    GmlTableHost host(columns, table, csIndex, &cs, rq.autoStyle, data, &task, size);
    std::vector<OVKSAllType> cells(columns.size(), OVKSAllType{});
    ImportRun run{import, layer.c_str(), &cells, &host};
    task.data = &run;
    task.step = ImportStep;
    ProgressRun(&task);
    // Drained before the outcome is judged, so the list is emptied on the stopped path as well.
    const std::string errors = WfsLibraryErrors();
    // Comes first because a stopped import has not ended either and would otherwise be reported as
    // a broken file.
    if (host.cancelled) {
        ReportError(kSevError, kMsgGmlImportStopped, src);
        return 0;
    }
    // A message queued while the row was being made says more than a general one, so it is left to
    // stand alone.
    if (!host.ok) {
        if (ErrCount() == 0) ReportError(kSevError, kMsgGmlImportFailed, src, errors.c_str());
        return 0;
    }
    // A file that breaks off can leave ok true, with every row so far inserted; only the missing
    // End shows it.
    if (!host.ended) {
        ReportError(kSevError, kMsgGmlImportFailed, src,
                    errors.empty() ? "the file ends early" : errors.c_str());
        return 0;
    }
    // Writes the rows since the last full batch: of 10000 rows, 8192 are already committed and
    // 1808 go here. This must succeed before the files take the target's name.
    if (!TableCommit(table->bases[0], 0)) return 0;
    return SpareTablePlace(&work, 0, target.c_str());
}
