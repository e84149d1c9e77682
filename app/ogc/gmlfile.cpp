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

struct GmlColumn {
    std::string name;
    int type;  // the library's type code
    int width, decimals;
    int column;  // in the table; -1 for the geometry
};

bool ParsePen(const char* text, PenStyle* pen) {
    int w = 0, p = 0;
    unsigned long c = 0;
    if (!text || std::sscanf(text, "Pen(%d, %d, %lu)", &w, &p, &c) != 3) return false;
    *pen = PenStyle{static_cast<std::int16_t>(w), static_cast<std::uint32_t>(p), 0,
                    static_cast<std::uint32_t>(c)};
    return true;
}

bool ParseBrush(const char* text, BrushStyle* brush) {
    int p = 0;
    unsigned long f = 0, b = 0;
    if (!text) return false;
    const int n = std::sscanf(text, "Brush(%d, %lu, %lu)", &p, &f, &b);
    if (n < 2) return false;
    // Without a background colour the pattern's background is not painted.
    *brush = BrushStyle{static_cast<std::uint32_t>(p), static_cast<std::uint32_t>(f),
                        n == 3 ? static_cast<std::uint32_t>(b) : 0xFFFFFFu,
                        static_cast<std::uint8_t>(n == 3 ? 0 : 1)};
    return true;
}

bool ParseSymbol(const char* text, SymbolStyle* symbol) {
    int shape = 0, size = 0;
    unsigned long colour = 0;
    char font[64] = {};
    if (!text || std::sscanf(text, "Symbol(%d, %lu, %d, \"%63[^\"]\"", &shape, &colour, &size, font) != 4)
        return false;
    symbol->kind = kSymbolFont;
    symbol->shape = static_cast<std::int16_t>(shape);
    symbol->colour = static_cast<std::uint32_t>(colour);
    symbol->size = static_cast<std::int16_t>(size);
    StrCopyBounded(symbol->fontName, font, sizeof symbol->fontName);
    return true;
}

constexpr long kRowsPerCommit = 4096;

class GmlTableHost final : public OVKSGMLImportCB {
  public:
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
    bool End() override {
        ended = true;
        return true;
    }
    bool Progress(int position) override {
        if (task_) {
            const double target = std::min(1.0, position / size_) * task_->total;
            if (target > task_->amount) ProgressAdvance(task_, (target - task_->amount) / 100.0, 1.0, 0);
            if (ProgressTaskCancelled(task_)) cancelled = true;
        }
        return ok && !cancelled;
    }
    bool Row(OVKSAllType** row) override {
        ColumnAssignment* list = nullptr;
        for (std::size_t i = 0; ok && i < columns_.size(); ++i) ok = Cell(columns_[i], row[i], &list);
        std::int32_t last = 0;
        if (ok) ok = TableInsertRows(table_, list, nullptr, 0, &last) != 0;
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
    // A WFS table's default styles (null: the current styles).
    const ShapefileTableSpec* defaults_ = nullptr;

  private:
    const char* Text(const unsigned char* cell, unsigned pos) const {
        const unsigned ref = OvksGetU32(cell, pos);
        return ref ? static_cast<const char*>(data_(ref)) : nullptr;
    }
    static bool Add(ColumnAssignment** list, std::int32_t column, ValueCell* v) {
        return AssignmentListAppendValue(list, column, v) != 0;
    }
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
                bool drawable = false;
                const bool made = MakeObject(b, &object, &drawable);
                bool done = made;
                if (made && drawable)
                    done = MakeObjectValue(&object, csIndex_, &v) && Add(list, kColumnObject, &v);
                ObjFreeData(&object);
                return done;
            }
            default:
                return true;
        }
    }

    // The geometry record as a map object of the table's grid (the library's
    // grid of the same system); styles from the record's texts unless the
    // import takes the current styles.
    bool MakeObject(const unsigned char* b, MapObject* o, bool* drawable) {
        const int kind = b[kHostGeoKindPos];
        const unsigned partCount = OvksGetU32(b, kHostGeoPartCountPos);
        const auto* parts = static_cast<const unsigned char*>(data_(OvksGetU32(b, kHostGeoPartsPos)));
        auto partPoints = [&](unsigned k, std::int32_t* count) -> const IntPoint* {
            *count = static_cast<std::int32_t>(OvksGetU32(parts + 12 * k, kHostPartPointCountPos));
            return static_cast<const IntPoint*>(data_(OvksGetU32(parts + 12 * k, kHostPartPointsPos)));
        };
        const char* pen = autoStyle_ ? Text(b, kHostGeoPenPos) : nullptr;
        const char* brush = autoStyle_ ? Text(b, kHostGeoBrushPos) : nullptr;
        const char* font = autoStyle_ ? Text(b, kHostGeoFontPos) : nullptr;
        const char* symbolText = autoStyle_ ? Text(b, kHostGeoSymbolPos) : nullptr;
        auto begin = [&](ObjectKind k) { return ObjSetKind(o, k, 0) && ObjApplyCurrentStyle(o); };
        switch (kind) {
            case kHostGeoPoint: {
                std::int32_t n = 0;
                const IntPoint* p = parts && partCount ? partPoints(0, &n) : nullptr;
                if (!p || n < 1) return true;
                if (!begin(kObjPoint)) return false;
                SymbolStyle symbol = defaults_ && (defaults_->styleFlags & kShapeStyleSymbol)
                                         ? defaults_->styles.symbol
                                         : CurrentStyles.symbol;
                if (ParseSymbol(symbolText, &symbol))
                    symbol.rotation = static_cast<std::int16_t>(OvksGetI16(b, kHostGeoSymbolAnglePos));
                ObjSetPointAndSymbol(o, p, &symbol);
                *drawable = true;
                return true;
            }
            case kHostGeoLine:
            case kHostGeoPolyline:
            case kHostGeoRegion: {
                const bool region = kind == kHostGeoRegion;
                if (!parts || partCount == 0) return true;
                if (!begin(region ? kObjRegion : kObjPolyline)) return false;
                // Every part in one pass over the object's block, whatever their number.
                std::vector<IntPoint> nodes;
                std::vector<std::int32_t> counts;
                for (unsigned k = 0; k < partCount; ++k) {
                    std::int32_t n = 0;
                    const IntPoint* p = partPoints(k, &n);
                    if (!p) continue;
                    if (region && n > 1 && p[0].x == p[n - 1].x && p[0].y == p[n - 1].y) --n;
                    if (n < (region ? 3 : 2)) continue;
                    nodes.insert(nodes.end(), p, p + n);
                    counts.push_back(n);
                }
                if (!ObjAppendSections(o, static_cast<int>(counts.size()), counts.data(), nodes.data()))
                    return false;
                if (ObjSectionCount(o) == 0) return true;
                if (defaults_) {
                    const ShapefileStyles& d = defaults_->styles;
                    if (!region && (defaults_->styleFlags & kShapeStyleLinePen)) o->pen = d.linePen;
                    if (region && (defaults_->styleFlags & kShapeStyleRegionPen)) o->pen = d.regionPen;
                    if (region && (defaults_->styleFlags & kShapeStyleBrush)) o->brush = d.brush;
                }
                PenStyle p{};
                if (ParsePen(pen, &p)) o->pen = p;
                BrushStyle br{};
                if (region && ParseBrush(brush, &br)) o->brush = br;
                ObjRecalc(o, 1);
                *drawable = true;
                return true;
            }
            case kHostGeoText: {
                std::int32_t n = 0;
                const IntPoint* p = parts && partCount ? partPoints(0, &n) : nullptr;
                const char* text = Text(b, kHostGeoTextPos);
                if (!p || n < 1 || !text || !*text) return true;
                if (!begin(kObjText) || !ObjSetText(o, text)) return false;
                ObjTextVariant& t = o->u.text;
                t.font = CurrentStyles.font;
                if (font && *font) StrCopyBounded(t.font.faceName, font, sizeof t.font.faceName);
                if (autoStyle_) {
                    t.font.foreColour = OvksGetU32(b, kHostGeoTextColourPos);
                    if (OvksGetU16(b, kHostGeoFontStylePos) == 2) t.font.style |= 2u;
                }
                // The height is in the grid's metres; the width a guess from the length.
                double h = OvksGetF64(b, kHostGeoTextHeightPos);
                if (!(h > 0)) h = 1;
                DPoint at[1];
                CSysIntToCoords(p, at, cs_, 1);
                const double w = h * 0.6 * static_cast<double>(std::strlen(text));
                DPoint corners[2] = {at[0], {at[0].x + w, at[0].y + h}};
                IntPoint ip[2];
                CSysCoordsToInt(corners, ip, cs_, 2);
                RectFromPoints(&t.box, &ip[0], &ip[1]);
                t.height = t.box.y2 - t.box.y1;
                t.flags &= ~0xFEu;
                long angle = std::lround(OvksGetI16(b, kHostGeoTextAnglePos) % 3600);
                if (angle < 0) angle += 3600;
                t.angle = static_cast<std::int16_t>(angle);
                TextObjScaleForCoordSys(&t.box, t.angle, cs_);
                TextObjRotateBox(o);
                o->bounds = t.box;
                RectCenter(&t.box, &t.lineEnd);
                *drawable = true;
                return true;
            }
            default:
                return true;  // no geometry, or a kind the program does not draw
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

struct ImportRun {
    OVKSGMLImport* import;
    const char* table;
    std::vector<OVKSAllType>* cells;
    GmlTableHost* host;
};

Flag16 ImportStep(ProgressTask* task) {
    auto* run = static_cast<ImportRun*>(task->data);
    std::vector<OVKSAllType*> row;
    for (OVKSAllType& c : *run->cells) row.push_back(&c);
    run->import->Import(run->table, row.data(), run->host);
    task->done = 1;
    return 0;
}

// The library's error texts of the run, as one text.
std::string LibraryErrors() {
    WfsCollectErrors(0);
    return WfsErrorText();
}

// A spare native table with a column for each that has a place (names made
// identifiers, a text without width the widest, a decimal without width a
// float) and a map in the system; null after its message.
TableRec* MakeSpareTable(SpareTable* work, const char* target, const std::vector<GmlColumn>& columns,
                         int count, const CoordSysRec* cs, std::uint8_t* csIndex) {
    if (!SpareTableBegin(work, target, kDriverNative, 0, target)) return nullptr;
    auto* b = static_cast<BaseTableRec*>(std::calloc(1, sizeof(BaseTableRec)));
    if (!b) {
        ReportError(kSevError, kMsgOutOfMemory);
        return nullptr;
    }
    b->file.driverType = kDriverNative;
    DriverBlockInit(kDriverNative, &b->file.block);
    TableSetVersions(b, 300);
    b->columns = ColumnDescsAlloc(count > 0 ? count : 1);
    if (!b->columns) {
        std::free(b);
        ReportError(kSevError, kMsgOutOfMemory);
        return nullptr;
    }
    b->columnCount = count;
    for (const GmlColumn& g : columns) {
        if (g.column < 0) continue;
        ColumnDesc& c = b->columns[g.column];
        char name[32];
        StrCopyBounded(name, g.name.c_str(), sizeof name);
        MakeValidIdentifier(name);
        StrCopyBounded(c.name, name, sizeof c.name);
        switch (g.type) {
            case 1:
                c.cell.type = kColChar;
                c.width = static_cast<std::uint8_t>(g.width > 0 ? std::min(254, g.width) : 254);
                break;
            case 2:
                if (g.width > 0) {
                    c.cell.type = kColDecimal;
                    c.width = static_cast<std::uint8_t>(g.width);
                    c.decimals = static_cast<std::uint8_t>(g.decimals);
                } else {
                    c.cell.type = kColFloat;
                }
                break;
            case 3:
                c.cell.type = kColInteger;
                break;
            case 4:
                c.cell.type = kColSmallInt;
                break;
            case 5:
                c.cell.type = kColDate;
                break;
            case 6:
                c.cell.type = kColLogical;
                break;
            default:
                c.cell.type = kColFloat;
                break;
        }
    }
    TableRec* table = SpareTableCreate(work, b);
    ColumnDescsFree(b->columns, b->columnCount);
    std::free(b);
    if (!table) return nullptr;
    if (!CreateMapForTable(table, cs)) {
        if (ErrCount() == 0) ReportError(kSevError, kMsgCreateFailed);
        return nullptr;
    }
    if (!CoordSysTableIntern(cs, csIndex)) return nullptr;
    return table;
}

}  // namespace

std::string GmlNotImportedText(const char* source) {
    const std::string errors = LibraryErrors();
    if (errors.empty()) return MessageFill(LoadResString(kMsgGmlNotProduct), {source});
    return MessageFill(LoadResString(kMsgGmlImportFailed), {source, errors.c_str()});
}

void GmlReportNotImported(const char* source) {
    const std::string errors = LibraryErrors();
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
    struct Release {
        OVKSGMLImport** h;
        ~Release() { GmlImportDestroy(h); }
    } release{holder};
    const char** names = nullptr;
    const int count = import->GetTables(&names);
    std::string layer = rq.layer;
    if (count <= 0) {
        const std::string errors = LibraryErrors();
        if (!errors.empty())
            ReportError(kSevError, kMsgGmlImportFailed, src, errors.c_str());
        else
            ReportError(kSevError, kMsgGmlNoTables, src);
        return 0;
    }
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
        if (c.type != 13) g.column = next++;
        columns.push_back(g);
    }
    SpareTable work;
    std::uint8_t csIndex = 0;
    TableRec* table = MakeSpareTable(&work, target.c_str(), columns, next, &cs, &csIndex);
    if (!table) return 0;

    struct stat st {};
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
    const std::string errors = LibraryErrors();
    if (host.cancelled) {
        ReportError(kSevError, kMsgGmlImportStopped, src);
        return 0;
    }
    if (!host.ok) {
        if (ErrCount() == 0) ReportError(kSevError, kMsgGmlImportFailed, src, errors.c_str());
        return 0;
    }
    if (!host.ended) {
        ReportError(kSevError, kMsgGmlImportFailed, src,
                    errors.empty() ? "the file ends early" : errors.c_str());
        return 0;
    }
    if (!TableCommit(table->bases[0], 0)) return 0;
    return SpareTablePlace(&work, 0, target.c_str());
}

// ---- WFS tables ----

namespace {

struct WfsReadRun {
    WFSGetFeatureXml* document;
    std::vector<OVKSAllType>* cells;
    GmlTableHost* host;
    bool read;
};

Flag16 WfsReadStep(ProgressTask* task) {
    auto* run = static_cast<WfsReadRun*>(task->data);
    std::vector<OVKSAllType*> row;
    for (OVKSAllType& c : *run->cells) row.push_back(&c);
    // What was retrieved is read, without asking the server again.
    run->read = run->document->ReadFeatures(nullptr, row.data(), run->host, true, nullptr);
    task->done = 1;
    return 0;
}

// The program's coordinate system of the library's "orvane:coordsys" text.
bool WfsCoordSys(WFSGetFeatureXml* document, CoordSysRec* cs) {
    char text[512] = {};
    if (!document->GetCoordSysText(text, sizeof text)) return false;
    const char* list = std::strncmp(text, "orvane:coordsys ", 16) == 0 ? text + 16 : text;
    const std::string clause = std::string("CoordSys Earth Projection ") + list;
    return ClauseToCoordSys(cs, clause.c_str(), 1) != 0;
}

}  // namespace

// Whether a file is a WFS table description (its root element).
bool WfsDescriptionFile(const char* path) {
    std::FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    char head[512] = {};
    const std::size_t n = std::fread(head, 1, sizeof head - 1, f);
    std::fclose(f);
    return std::strstr(std::string(head, n).c_str(), "<OV_WFS_TableDefinition") != nullptr;
}

namespace {

// The WFS side of a table: its description, the default styles its features
// take, the reader while a fetch is on, and where the table is made.
struct WfsTableRecord {
    char descriptionPath[260] = {};
    ShapefileTableSpec defaults;
    WFSGetFeatureXml* reader = nullptr;
    long long fetched = 0;  // the size of the answer read
    char tablePath[kPathSize] = {};
    CoordSysRec cs{};
    std::uint8_t csIndex = 0;
    WfsTableRecord() { ShapefileSpecInit(&defaults); }
    ~WfsTableRecord() { WfsDestroyGetFeatureXml(reader); }
    WfsTableRecord(const WfsTableRecord&) = delete;
    WfsTableRecord& operator=(const WfsTableRecord&) = delete;
};

void WfsSetDescriptionPath(const char* path, std::unique_ptr<WfsTableRecord>* record) {
    if (!*record) *record = std::make_unique<WfsTableRecord>();
    StrCopyBounded((*record)->descriptionPath, path ? path : "", sizeof(*record)->descriptionPath);
}

void WfsSetDefaultStyles(const ShapefileTableSpec* styles, std::unique_ptr<WfsTableRecord>* record) {
    if (!*record) *record = std::make_unique<WfsTableRecord>();
    if (styles)
        (*record)->defaults = *styles;
    else
        ShapefileSpecInit(&(*record)->defaults);
}

long long WfsOpenReader(WfsTableRecord* record) {
    if (!record->reader) {
        if (!GmlPathExists(record->descriptionPath)) {
            ReportError(kSevError, kMsgWfsDescriptionMissing, record->descriptionPath);
            return 0;
        }
        WFSClient* client = GetWfsClient();
        if (!client) {
            ReportError(kSevError, kMsgGmlLibraryMissing);
            return 0;
        }
        WfsCollectErrors(0);
        if (!client->OpenGetFeatureXml(&record->reader, record->descriptionPath) || !record->reader) {
            record->reader = nullptr;
            ReportError(kSevError, kMsgWfsTableFailed, record->descriptionPath, LibraryErrors().c_str());
            return 0;
        }
    }
    // The size of the answer; 0 when the server gave none usable (its errors
    // wait in the library for the caller's message).
    record->fetched = record->reader->RetrieveFeatures(false, nullptr);
    return record->fetched;
}

Flag16 WfsReadColumns(int* columnCount, std::vector<GmlColumn>* descriptors, const char* descriptionPath,
                      std::unique_ptr<WfsTableRecord>* record) {
    WfsSetDescriptionPath(descriptionPath, record);
    WfsTableRecord* r = record->get();
    if (!WfsOpenReader(r)) {
        // A reader made without an answer: the server's errors name the failure.
        if (r->reader && ErrCount() == 0)
            ReportError(kSevError, kMsgWfsTableFailed, r->tablePath, LibraryErrors().c_str());
        return 0;
    }
    // One column a usable property (char, decimal, integer, smallint, date,
    // logical, float); the geometry is the object; others make no column.
    descriptors->clear();
    int next = 0;
    for (unsigned i = 0; i < r->reader->GetColumnCount(); ++i) {
        WFSColumnRecord* c = nullptr;
        if (!r->reader->GetColumn(&c, i) || !c) continue;
        GmlColumn g{c->name, c->type, c->width, c->decimals, -1};
        const bool usable = (c->type >= 1 && c->type <= 6) || c->type == 8;
        if (usable) g.column = next++;
        descriptors->push_back(g);
    }
    *columnCount = next;
    return 1;
}

TableRec* WfsCreateDataFile(SpareTable* work, WfsTableRecord* record,
                            const std::vector<GmlColumn>& descriptors, int columnCount) {
    if (!WfsCoordSys(record->reader, &record->cs)) {
        ReportError(kSevError, kMsgWfsTableFailed, record->descriptionPath,
                    "its coordinate system is not known");
        return nullptr;
    }
    TableRec* table =
        MakeSpareTable(work, record->tablePath, descriptors, columnCount, &record->cs, &record->csIndex);
    if (!table) return nullptr;
    // The WFS mark the definition carries.
    if (TableDefinitionExtras* extras = TableDefinitionExtrasFor(table->bases[0], 1)) extras->wfs = 1;
    return table;
}

Flag16 WfsImportFeatures(TableRec* table, WfsTableRecord* record, const std::vector<GmlColumn>& descriptors) {
    GmlRowDataFn data = GmlRowDataEntry();
    if (!data) {
        ReportError(kSevError, kMsgGmlLibraryMissing);
        return 0;
    }
    WFSGetFeatureXml* reader = record->reader;
    ProgressTask task;
    const std::string title = MessageFill(LoadResString(kMsgWfsReading), {reader->GetTypeName()});
    ProgressTaskInit(&task, nullptr, title.c_str(), 1, 1000);
    // The answer is in: the progress follows its reading.
    GmlTableHost host(descriptors, table, record->csIndex, &record->cs, false, data, &task,
                      static_cast<double>(record->fetched));
    host.defaults_ = &record->defaults;
    std::vector<OVKSAllType> cells(descriptors.size(), OVKSAllType{});
    WfsReadRun run{reader, &cells, &host, false};
    task.data = &run;
    task.step = WfsReadStep;
    ProgressRun(&task);
    const std::string errors = LibraryErrors();
    if (host.cancelled) {
        ReportError(kSevError, kMsgWfsTableStopped, record->tablePath);
        return 0;
    }
    if (!run.read || !host.ok || !host.ended) {
        if (ErrCount() == 0)
            ReportError(kSevError, kMsgWfsTableFailed, record->tablePath,
                        errors.empty() ? "the server's answer" : errors.c_str());
        return 0;
    }
    return TableCommit(table->bases[0], 0);
}

Flag16 WfsRegisterFill(const char* definitionPath, WfsTableRecord* record,
                       const std::vector<GmlColumn>& descriptors, int columnCount) {
    SpareTable work;
    TableRec* table = WfsCreateDataFile(&work, record, descriptors, columnCount);
    if (!table || !WfsImportFeatures(table, record, descriptors)) return 0;
    // The table keeps its system and default styles as metadata keys, read
    // again when it is refreshed.
    ShapefileTableSpec keys = record->defaults;
    keys.coordSys = record->cs;
    keys.coordSysSet = 1;
    BaseTableRec* base = table->bases[0];
    if (!base->metadata) base->metadata = MetadataNew();
    if (!base->metadata || !WriteTableMetadataKeys(static_cast<TableMetadataTree*>(base->metadata), &keys) ||
        !WriteTableDefinition(base, nullptr, nullptr))
        return 0;
    return SpareTablePlace(&work, 0, definitionPath);
}

}  // namespace

Flag16 WfsRegisterTable(const char* description, const char* definition, const ShapefileTableSpec* options) {
    std::unique_ptr<WfsTableRecord> record;
    WfsSetDescriptionPath(description, &record);
    StrCopyBounded(record->tablePath, definition, sizeof record->tablePath);
    PathMakeAbsoluteChecked(record->tablePath);
    WfsSetDefaultStyles(options, &record);
    std::vector<GmlColumn> descriptors;
    int count = 0;
    if (!WfsReadColumns(&count, &descriptors, description, &record)) return 0;
    return WfsRegisterFill(record->tablePath, record.get(), descriptors, count);
}

namespace {
// The table's definition path and its WFS table description's.
bool WfsTablePaths(const TableRec* t, char* path, char* description) {
    path[0] = description[0] = '\0';
    if (FileHandle file = TableDefinitionFile(t)) FileGetPath(file, path);
    StrCopyBounded(description, path, kPathSize);
    PathSetExtension(description, ".xml");
    return path[0] && GmlPathExists(description) && WfsDescriptionFile(description);
}
}  // namespace

bool WfsTableOfDescription(const TableRec* table) {
    char path[kPathSize], description[kPathSize];
    return table && TblHasLinkFlag2(table) && WfsTablePaths(table, path, description);
}

Flag16 WfsTableOpened(const ShapefileTableSpec* options) {
    TableRec* cursor = nullptr;
    TableRec* t = nullptr;
    if (!FindTableByName(options->alias, &cursor, &t) || !t) {
        ReportError(kSevError, kMsgTableNotOpen, options->alias);
        return 0;
    }
    if (!WfsTableOfDescription(t)) {
        ReportError(kSevError, kMsgNotWfsTable, options->alias);
        return 0;
    }
    return 1;
}

Flag16 WfsRefreshTable(const char* name) {
    TableRec* cursor = nullptr;
    TableRec* t = nullptr;
    if (!FindTableByName(name, &cursor, &t) || !t) {
        ReportError(kSevError, kMsgTableNotOpen, name);
        return 0;
    }
    char path[kPathSize], description[kPathSize];
    if (!TblHasLinkFlag2(t) || !WfsTablePaths(t, path, description)) {
        ReportError(kSevError, kMsgNotWfsTable, name);
        return 0;
    }
    // The table's default styles go on to its new features.
    ShapefileTableSpec options;
    ShapefileSpecInit(&options);
    StrCopyBounded(options.alias, name, sizeof options.alias);
    StrCopyBounded(options.path, path, sizeof options.path);
    if (t->bases[0] && t->bases[0]->metadata)
        ShapefileDefaultStyles(static_cast<TableMetadataTree*>(t->bases[0]->metadata), &options.styles,
                               &options.styleFlags);
    if (!CloseTableByName(options.alias, 0)) return 0;
    const Flag16 made = WfsRegisterTable(description, path, &options);
    // Made again or not, the table is open again under its name.
    OpenTableRequest open;
    open.path = path;
    open.alias = options.alias;
    const Flag16 opened = OpenTableDefinition(open) && WfsTableOpened(&options);
    return made && opened;
}
