// WFS tables: a native table filled with the features a WFS server gives for
// a table description, its WFS record (the description and the default
// styles) kept on its base table, which marks it. Registering reads the
// feature type's columns, measures the longest text of each text column in a
// first pass over the answer, and fills a spare table that takes its name
// only when the whole answer was read. A refresh fetches the features again
// into a spare table of the open table's columns and map, whose files then
// take the place of the table's: the table stays open, its windows keep it
// and are told it changed; a refresh that fails leaves it as it was.
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "coordsys/coordsys.h"
#include "coordsys/sessioncs.h"
#include "coordsys/xform.h"
#include "core/basics.h"
#include "core/errors.h"
#include "core/file.h"
#include "core/messages.h"
#include "core/path.h"
#include "core/progress.h"
#include "core/strings.h"
#include "geometry/mapobject.h"
#include "ogc/gmlbind.h"
#include "ogc/gmlfile.h"
#include "ogc/gmlrows.h"
#include "res/msgids.h"
#include "tables/hooks.h"
#include "tables/mappart.h"
#include "tables/metadata.h"
#include "tables/predicates.h"
#include "tables/savecopy.h"
#include "tables/shapefile.h"
#include "tables/sparetable.h"
#include "tables/tabfile.h"
#include "tables/tabledriver.h"
#include "tables/tablemaint.h"
#include "tables/tablerec.h"
#include "tables/wfsrecord.h"

namespace {

// The counters of the import under way: features stored as rows, and the
// objects stored with them.
std::int32_t gWfsFeatures = 0;
std::int32_t gWfsObjects = 0;

void WfsCountersReset() {
    gWfsFeatures = gWfsObjects = 0;
}

}  // namespace

void WfsCountFeature() {
    ++gWfsFeatures;
}

void WfsCountObject() {
    ++gWfsObjects;
}

namespace {

WFSGetFeatureXml* ReaderOf(const TableWfsRecord* record) {
    return static_cast<WFSGetFeatureXml*>(record->reader);
}

void WfsReaderFree(TableWfsRecord* record) {
    if (!record || !record->reader) return;
    auto* reader = ReaderOf(record);
    WfsDestroyGetFeatureXml(reader);
    record->reader = nullptr;
}

// A record that goes with its reader.
struct WfsRecordHold {
    TableWfsRecord* record = nullptr;
    ~WfsRecordHold() {
        WfsReaderFree(record);
        TableWfsRecordFree(&record);
    }
};

// The program's coordinate system of the description's "orvane:coordsys" text.
bool WfsDescriptionCoordSys(WFSGetFeatureXml* document, CoordSysRec* cs) {
    char text[512] = {};
    if (!document->GetCoordSysText(text, sizeof text)) return false;
    const char* list = std::strncmp(text, "orvane:coordsys ", 16) == 0 ? text + 16 : text;
    const std::string clause = std::string("CoordSys Earth Projection ") + list;
    return ClauseToCoordSys(cs, clause.c_str(), 1) != 0;
}

// The features of an answer as rows: into a base table's data file and
// objects (table mode), or only read, measuring the longest text of each
// text column still to be measured (scan mode, without a base table).
class WfsFeatureReader final : public OVKSGMLImportCB {
  public:
    WfsFeatureReader(BaseTableRec* base, std::vector<GmlColumn>* columns, const GmlObjectMaking& making,
                     ProgressTask* task, double total)
        : base_(base),
          columns_(columns),
          making_(making),
          task_(task),
          total_(total > 0 ? total : 1),
          longest_(columns->size(), 0) {}
    ~WfsFeatureReader() override { Close(); }
    WfsFeatureReader(const WfsFeatureReader&) = delete;
    WfsFeatureReader& operator=(const WfsFeatureReader&) = delete;

    bool Begin() override {
        if (!base_) return true;
        dataOpen_ = BaseFileOpen(nullptr, &base_->file, kFileAccessUpdate) != 0;
        if (!dataOpen_) return ok = false;
        if (base_->mapPart.storageKind != 0) {
            mapOpen_ = MapPartOpen(&base_->mapPart, kFileAccessUpdate) != 0;
            if (!mapOpen_) return ok = false;
            MapPartWriteBegin(&write_, &base_->mapPart);
        }
        return true;
    }
    bool Row(OVKSAllType** row) override {
        if (ProgressTaskCancelled(task_)) {
            cancelled = true;
            return false;
        }
        if (!base_) {
            Measure(row);
            return true;
        }
        ok = FillRow(row);
        return ok;
    }
    bool End() override {
        ended = true;
        Close();
        if (base_) return true;
        // A text column without a width from the server is as wide as its
        // longest text: 1 without any, at most 254.
        for (std::size_t i = 0; i < columns_->size(); ++i) {
            GmlColumn& c = (*columns_)[i];
            if (c.type != 1 || c.width != kGmlWidthUnmeasured) continue;
            const std::int32_t n = longest_[i];
            c.width = n == 0 ? 1 : n < 255 ? n : 254;
        }
        return true;
    }
    bool Progress(int position) override {
        const double target = std::min(1.0, position / total_) * task_->total;
        if (target > task_->amount) ProgressAdvance(task_, (target - task_->amount) / 100.0, 1.0, 0);
        if (ProgressTaskCancelled(task_)) cancelled = true;
        return ok && !cancelled;
    }

    bool ok = true, ended = false, cancelled = false;

  private:
    void Measure(OVKSAllType** row) {
        for (std::size_t i = 0; i < columns_->size(); ++i) {
            if (row[i]->bytes[kOvksTypePos] != kOvksText) continue;
            const char* s = OvksCellText(row[i]);
            const auto n = static_cast<std::int32_t>(s ? std::strlen(s) : 0);
            longest_[i] = std::max(longest_[i], n);
        }
    }

    bool FillRow(OVKSAllType** row) {
        MapObject object;
        InitMapObject(&object, kObjNone);
        bool done = true;
        for (std::size_t i = 0; done && i < columns_->size(); ++i) {
            const GmlColumn& c = (*columns_)[i];
            if (row[i]->bytes[kOvksTypePos] == kOvksGeometry) {
                ObjFreeData(&object);
                InitMapObject(&object, kObjNone);
                done = GmlGeometryObject(row[i]->bytes, making_, &object);
            } else if (c.column >= 0 && c.column < base_->columnCount) {
                done = GmlCellToColumn(row[i], &base_->columns[c.column]);
            }
        }
        std::int32_t at = 0;
        if (done) done = BaseFileAppendRow(&base_->file, base_->columns, &at) != 0;
        if (done) WfsCountFeature();
        if (done && object.kind != kObjNone && mapOpen_) {
            std::int32_t versions[3] = {base_->version, base_->readEntireVersion, base_->editVersion},
                         raised[3];
            if (VersionsForObject(versions, raised, &object, base_)) {
                base_->version = raised[0];
                base_->readEntireVersion = raised[1];
                base_->editVersion = raised[2];
            }
            done = MapPartStoreObject(&write_, &base_->mapPart, &object, at, -1) != 0;
            if (done) WfsCountObject();
        }
        ObjFreeData(&object);
        return done;
    }

    void Close() {
        if (mapOpen_) {
            MapPartWriteEnd(&write_, &base_->mapPart);
            if (!MapPartClose(&base_->mapPart)) ok = false;
            mapOpen_ = false;
        }
        if (dataOpen_) {
            if (!BaseFileClose(&base_->file)) ok = false;
            dataOpen_ = false;
        }
    }

    BaseTableRec* base_;
    std::vector<GmlColumn>* columns_;
    GmlObjectMaking making_;
    ProgressTask* task_;
    double total_;
    std::vector<std::int32_t> longest_;
    MapPartWriteContext write_{};
    bool dataOpen_ = false, mapOpen_ = false;
};

struct WfsImportRun {
    WFSGetFeatureXml* document;
    std::vector<OVKSAllType>* cells;
    WfsFeatureReader* reader;
    bool read;
};

Flag16 WfsImportStep(ProgressTask* task) {
    auto* run = static_cast<WfsImportRun*>(task->data);
    std::vector<OVKSAllType*> row;
    for (OVKSAllType& c : *run->cells) row.push_back(&c);
    // What was retrieved is read, without asking the server again.
    run->read = run->document->ReadFeatures(nullptr, row.data(), run->reader, true, nullptr);
    task->done = 1;
    return 0;
}

const char* WfsImportStatus(ProgressTask*, char* buffer) {
    const std::string features = std::to_string(gWfsFeatures), objects = std::to_string(gWfsObjects);
    StrCopyBounded(
        buffer, MessageFill(LoadResString(kMsgWfsReadingStatus), {features.c_str(), objects.c_str()}).c_str(),
        256);
    return buffer;
}

// The answer fetched (its size), or 0 with the server's errors in the library.
long long WfsOpenReader(TableWfsRecord* record) {
    if (!record->reader) {
        char found[kPathSize];
        if (!PathFindCase(record->descriptionPath, found, sizeof found)) {
            ReportError(kSevError, kMsgWfsDescriptionMissing, record->descriptionPath);
            return 0;
        }
        WFSClient* client = GetWfsClient();
        if (!client) {
            ReportError(kSevError, kMsgGmlLibraryMissing);
            return 0;
        }
        WfsCollectErrors(0);
        WFSGetFeatureXml* reader = nullptr;
        if (!client->OpenGetFeatureXml(&reader, found) || !reader) {
            ReportError(kSevError, kMsgWfsTableFailed, record->descriptionPath, WfsLibraryErrors().c_str());
            return 0;
        }
        record->reader = reader;
    }
    return ReaderOf(record)->RetrieveFeatures(false, nullptr);
}

// One pass over the fetched answer: into the base table's files, or
// without one only read (the text columns still to be measured measured).
// 0 after a message naming the table.
Flag16 WfsImportFeatures(BaseTableRec* base, TableWfsRecord* record, std::vector<GmlColumn>* columns,
                         const GmlObjectMaking& making, long long size, const char* table,
                         MessageId failure) {
    WFSGetFeatureXml* document = ReaderOf(record);
    WfsCountersReset();
    ProgressTask task;
    const std::string title = MessageFill(LoadResString(kMsgWfsReading), {document->GetTypeName()});
    ProgressTaskInit(&task, nullptr, title.c_str(), 1, 1000);
    task.statusText = WfsImportStatus;
    WfsFeatureReader reader(base, columns, making, &task, static_cast<double>(size));
    std::vector<OVKSAllType> cells(columns->size(), OVKSAllType{});
    WfsImportRun run{document, &cells, &reader, false};
    task.data = &run;
    task.step = WfsImportStep;
    ProgressRun(&task);
    const std::string errors = WfsLibraryErrors();
    if (reader.cancelled) {
        ErrClear();
        if (failure == kMsgWfsTableFailed)
            ReportError(kSevError, kMsgWfsTableStopped, table);
        else
            ReportError(kSevError, failure, table, LoadResString(kMsgWfsReadingStopped));
        return 0;
    }
    if (!run.read || !reader.ok || !reader.ended) {
        // What went wrong on the way (an object too large, a file not written)
        // stands before a refresh's own message.
        const char* why = !errors.empty()   ? errors.c_str()
                          : ErrCount() == 0 ? "the server's answer"
                                            : LoadResString(kMsgWfsRefreshKept);
        if (ErrCount() == 0 || failure == kMsgWfsTableNotRefreshed)
            ReportError(kSevError, failure, table, why);
        return 0;
    }
    return 1;
}

// The feature type's columns: one a usable property (char, decimal,
// integer, smallint, date, logical, float), a text without a width from the
// server still to be measured; the geometry is the object, other properties
// make no column. The number of columns made.
std::int32_t WfsColumnsOf(WFSGetFeatureXml* reader, std::vector<GmlColumn>* columns) {
    columns->clear();
    std::int32_t next = 0;
    for (unsigned i = 0; i < reader->GetColumnCount(); ++i) {
        WFSColumnRecord* c = nullptr;
        GmlColumn g{"", 0, 0, 0, -1};
        if (reader->GetColumn(&c, i) && c) {
            g = GmlColumn{c->name, c->type, c->width, c->decimals, -1};
            if ((c->type >= 1 && c->type <= 6) || c->type == 8) g.column = next++;
            if (c->type == 1 && c->width == 0) g.width = kGmlWidthUnmeasured;
        }
        columns->push_back(g);
    }
    return next;
}

// The register's inspection: the features fetched, their columns, and the
// longest text of each text column measured in a first pass.
Flag16 WfsReadColumns(std::int32_t* columnCount, std::vector<GmlColumn>* columns, TableWfsRecord* record,
                      const char* table, long long* size) {
    *size = WfsOpenReader(record);
    if (!*size) {
        // A reader made without an answer: the server's errors name the failure.
        if (record->reader && ErrCount() == 0)
            ReportError(kSevError, kMsgWfsTableFailed, table, WfsLibraryErrors().c_str());
        return 0;
    }
    *columnCount = WfsColumnsOf(ReaderOf(record), columns);
    const GmlObjectMaking none{};
    return WfsImportFeatures(nullptr, record, columns, none, *size, table, kMsgWfsTableFailed);
}

// The table's map made as Create Map makes one, while its rows are read-only;
// then the table is wholly read-only.
Flag16 WfsTableOpened(TableRec* table, const CoordSysRec* cs) {
    table->readOnlyBits = 1;
    // Quiet: what goes wrong here is the fill's failure, reported by its caller.
    const int before = ErrCount();
    const Flag16 made = CreateMapForTableByName(table->alias, cs);
    if (before == 0) ErrClear();
    if (!made) return 0;
    table->readOnlyBits = 255;
    return 1;
}

// How the features' objects are made in the table: from the description's
// grid into the table's.
struct WfsObjectGrids {
    CoordSysRec source{};
    CoordTransform xf{};
    bool moved = false;
};
GmlObjectMaking WfsMaking(const TableWfsRecord* record, WfsObjectGrids* grids, const CoordSysRec* tableCs,
                          const ShapefileTableSpec* defaults) {
    grids->moved = false;
    if (WfsDescriptionCoordSys(ReaderOf(record), &grids->source)) {
        MakeTransform(&grids->xf, &grids->source, tableCs);
        grids->moved = !XformIsIdentity(&grids->xf);
    }
    return GmlObjectMaking{GmlRowDataEntry(), tableCs, grids->moved ? &grids->xf : nullptr,
                           tableCs,           false,   defaults};
}

// The record's default styles as the objects take them.
ShapefileTableSpec WfsDefaults(const TableWfsRecord* record) {
    ShapefileTableSpec spec;
    ShapefileSpecInit(&spec);
    spec.styleFlags = record->styleFlags;
    spec.styles = record->styles;
    return spec;
}

// What a new WFS table is filled with: its definition's path, the columns
// the inspection made (measured), the character set and system of its data,
// and the size of the answer fetched.
struct WfsRegisterFillRequest {
    const char* definition;
    std::vector<GmlColumn>* columns;
    std::int32_t count;
    int charset;
    const CoordSysRec* cs;
    long long size;
};

// A newly registered table filled: made as a spare table, its map made while
// it is open as a WFS table, the features of the answer fetched stored, and
// the definition written with the WFS record (which the base table takes
// over; its reader goes) before the files take their names.
Flag16 WfsRegisterFill(const WfsRegisterFillRequest& rq, TableWfsRecord** record) {
    SpareTable work;
    std::uint8_t csIndex = 0;
    TableRec* table =
        GmlSpareTable(&work, rq.definition, *rq.columns, rq.count, rq.charset, rq.cs, false, &csIndex);
    if (!table || !WfsTableOpened(table, rq.cs)) return 0;
    BaseTableRec* base = table->bases[0];
    WfsObjectGrids grids;
    const ShapefileTableSpec defaults = WfsDefaults(*record);
    const GmlObjectMaking making = WfsMaking(*record, &grids, &base->mapPart.coordsys, &defaults);
    if (!WfsImportFeatures(base, *record, rq.columns, making, rq.size, rq.definition, kMsgWfsTableFailed))
        return 0;
    WfsReaderFree(*record);
    // The definition names the description; the system and default styles go as metadata keys.
    base->wfs = *record;
    *record = nullptr;
    ShapefileTableSpec keys = defaults;
    keys.coordSys = *rq.cs;
    keys.coordSysSet = 1;
    if (!WriteTableDefinition(base, nullptr, &keys)) return 0;
    return SpareTablePlace(&work, 0, rq.definition);
}

// An empty spare table of the open table's columns, format and map, which
// a refresh fills; null after a report.
TableRec* WfsRefreshSpare(TableRec* t, SpareTable* work) {
    std::vector<RestructureColumn> same;
    RestructureKeptColumns(t->bases[0], &same);
    return TableCreateRestructuredCopy(same.data(), static_cast<int>(same.size()), t, work);
}

// A refresh that failed: the table keeps what it had, which the message says
// after what went wrong; 0.
Flag16 WfsNotRefreshed(const TableRec* t) {
    if (!ErrIsQueued(kMsgWfsTableNotRefreshed))
        ReportError(kSevError, kMsgWfsTableNotRefreshed, t->alias, LoadResString(kMsgWfsRefreshKept));
    return 0;
}

}  // namespace

Flag16 WfsRegisterTable(const char* description, const char* definition, const ShapefileTableSpec* options,
                        int charset) {
    char target[kPathSize], source[kPathSize];
    StrCopyBounded(target, definition, sizeof target);
    PathMakeAbsoluteChecked(target);
    StrCopyBounded(source, description, sizeof source);
    PathMakeAbsoluteChecked(source);
    if (!GmlRowDataEntry()) {
        ReportError(kSevError, kMsgGmlLibraryMissing);
        return 0;
    }
    WfsRecordHold hold;
    WfsSetDescriptionPath(source, &hold.record);
    WfsSetDefaultStyles(options, &hold.record);
    if (!hold.record) return 0;
    std::vector<GmlColumn> columns;
    std::int32_t count = 0;
    long long size = 0;
    if (!WfsReadColumns(&count, &columns, hold.record, target, &size)) return 0;
    // The table is in the system the register names, else in the description's.
    CoordSysRec cs{};
    if (options && options->coordSysSet) {
        cs = options->coordSys;
    } else if (!WfsDescriptionCoordSys(ReaderOf(hold.record), &cs)) {
        ReportError(kSevError, kMsgWfsTableFailed, target, "its coordinate system is not known");
        return 0;
    }
    WfsRegisterFillRequest fill{target, &columns, count, charset, &cs, size};
    return WfsRegisterFill(fill, &hold.record);
}

bool WfsTableOfDescription(const TableRec* table) {
    return table && TblHasLinkFlag2(table) && table->bases[0]->wfs->descriptionPath[0];
}

Flag16 WfsRefreshTable(const char* name) {
    TableRec* cursor = nullptr;
    TableRec* t = nullptr;
    if (!FindTableByName(name, &cursor, &t) || !t) {
        ReportError(kSevError, kMsgTableNotOpen, name);
        return 0;
    }
    if (!WfsTableOfDescription(t)) {
        ReportError(kSevError, kMsgNotWfsTable, name);
        return 0;
    }
    BaseTableRec* b = t->bases[0];
    TableWfsRecord* record = b->wfs;
    if (b->edit || t->acquireCount > 0) {
        ReportError(kSevError, kMsgCannotChange, t->alias);
        return 0;
    }
    struct ReaderGoes {
        TableWfsRecord* record;
        ~ReaderGoes() { WfsReaderFree(record); }
    } readerGoes{record};
    const long long size = WfsOpenReader(record);
    if (!size) {
        if (ErrCount() == 0)
            ReportError(kSevError, kMsgWfsTableNotRefreshed, t->alias, WfsLibraryErrors().c_str());
        return 0;
    }
    std::vector<GmlColumn> columns;
    if (WfsColumnsOf(ReaderOf(record), &columns) != b->columnCount) {
        ReportError(kSevError, kMsgWfsTableNotRefreshed, t->alias, LoadResString(kMsgWfsColumnsChanged));
        return 0;
    }
    // The features go into a spare table of the table's columns and map, in
    // the same system; only once all of them are in do its files take the
    // place of the table's. Until then the table keeps its rows and objects.
    SpareTable work;
    TableRec* spare = WfsRefreshSpare(t, &work);
    if (!spare) return WfsNotRefreshed(t);
    BaseTableRec* s = spare->bases[0];
    WfsObjectGrids grids;
    const ShapefileTableSpec defaults = WfsDefaults(record);
    const GmlObjectMaking making = WfsMaking(record, &grids, &s->mapPart.coordsys, &defaults);
    if (!WfsImportFeatures(s, record, &columns, making, size, t->alias, kMsgWfsTableNotRefreshed))
        return WfsNotRefreshed(t);
    // The versions its new objects ask for.
    b->version = std::max(b->version, s->version);
    b->readEntireVersion = std::max(b->readEntireVersion, s->readEntireVersion);
    b->editVersion = std::max(b->editVersion, s->editVersion);
    if (!SpareTablePlaceUnder(&work, b)) return WfsNotRefreshed(t);
    t->currentRow = 0;
    NotifyTableChanged(t, nullptr, nullptr, nullptr, 0);
    return 1;
}
