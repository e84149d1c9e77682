// Create Grid: the points of a table (each row's object centroid with the
// value of an expression) aggregated into cells, interpolated by a plug-in
// found by name in the program's library folder, written as a float grid by
// the grid engine and opened as a grid table.
#include "raster/gridcreate.h"

#include <dirent.h>
#include <dlfcn.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "coordsys/coordsys.h"
#include "coordsys/prjlist.h"
#include "coordsys/sessioncs.h"
#include "coordsys/units.h"
#include "coordsys/xform.h"
#include "core/basics.h"
#include "core/errors.h"
#include "core/file.h"
#include "core/memory.h"
#include "core/path.h"
#include "core/platform.h"
#include "core/strings.h"
#include "core/utils.h"
#include "geometry/mapobject.h"
#include "geometry/objderived.h"
#include "geometry/objwalk.h"
#include "geometry/spatial.h"
#include "kestrel/clauses.h"
#include "kestrel/expr.h"
#include "kestrel/kwids.h"
#include "kestrel/lexer.h"
#include "kestrel/runtext.h"
#include "raster/namedparams.h"
#include "raster/rasterbind.h"
#include "raster/rasterrec.h"
#include "raster/rastertable.h"
#include "res/msgids.h"
#include "tables/metadata.h"
#include "tables/opentables.h"
#include "tables/rowfetch.h"
#include "tables/searchcursor.h"
#include "tables/tablerec.h"

namespace {

constexpr int kMaxInflections = 255;
// Where the preferences keep the grid handler of new grids (the map window page).
constexpr int kGridPrefsSection = 4, kGridPrefsHandlerOffset = 59, kGridPrefsHandlerSize = 255;
constexpr int kMaxParams = 64;
// More cells than this are refused before any memory is asked for.
constexpr double kMaxGridCells = 256.0 * 1024 * 1024;

struct GridParam {
    std::string name;
    double value;
};

struct GridRequest {
    TableRec* table = nullptr;
    ExprCode expr = nullptr;
    bool ignore = false;
    double ignored = 0;
    std::string file;
    OvInflectionBlock inflections{};
    bool byPercent = false;
    double roundBy = 0;
    std::int32_t spread = -1;  // how a theme spreads inflections added later; -1 not given
    std::string handler;       // the grid type asked for
    bool cellBySize = true;
    double cellSize = 0;
    std::int16_t cellUnits = -1;
    std::int32_t minCells = 0;
    std::int32_t border = 0;
    std::string interpolator;
    std::string version;
    std::vector<GridParam> params;
    std::vector<TableRec*> clipTables;  // cells outside all their areas and objects stay null
    struct ClipObject {
        MemHandle region;
        std::uint8_t coordSys;  // the value's index in the session's systems
    };
    std::vector<ClipObject> clipObjects;
    ~GridRequest() {
        FreeExprCode(&expr);
        for (ClipObject& c : clipObjects) FreeMapObject(&c.region);
    }
};

// A clipping object: any value that holds an object of an area, or one that
// becomes a region.
Flag16 ParseClipObject(GridRequest* rq) {
    ValueCell value{};
    if (!EvaluateExpressionText(&value, 0)) return 0;
    if (value.type == kValObjectRef && !ObjectValueFinish(&value)) {
        FreeValue(&value);
        return 0;
    }
    MemHandle region = nullptr;
    if (value.type == kValObject && value.ptr)
        region = ObjToPolylineOrRegion(static_cast<const MapObject*>(value.ptr), 1);
    const auto coordSys = static_cast<std::uint8_t>(value.extra & 0xff);
    FreeValue(&value);
    if (!region) {
        ReportError(kSevError, kMsgBadClipObject);
        return 0;
    }
    rq->clipObjects.push_back({region, coordSys});
    return 1;
}

// "colour : value" pairs after At.
Flag16 ParseInflections(GridRequest* rq, std::int32_t count) {
    if (!ExpectKeyword(kKwAt)) return 0;
    for (std::int32_t i = 0; i < count; ++i) {
        if (i > 0 && TestKeyword(kKwComma)) AdvanceToken();
        std::int32_t colour = 0;
        double value = 0;
        if (!ParseIntExpr(&colour) || !ExpectKeyword(kKwColon) || !ParseDoubleExpr(&value)) return 0;
        if (i >= kMaxInflections) continue;
        OvInflectionColour& c = rq->inflections.colours[i];
        c.red = static_cast<std::uint8_t>((colour >> 16) & 0xFF);
        c.green = static_cast<std::uint8_t>((colour >> 8) & 0xFF);
        c.blue = static_cast<std::uint8_t>(colour & 0xFF);
        rq->inflections.values[i] = value;
        rq->inflections.count = static_cast<std::int16_t>(i + 1);
    }
    return 1;
}

Flag16 ParseRequest(GridRequest* rq) {
    AdvanceToken();  // "grid"
    if (!ExpectKeyword(kKwFrom)) return 0;
    char name[32] = {};
    rq->table = ParseOpenTable(name);
    if (!rq->table) return 0;
    if (!ExpectKeyword(kKwWith)) return 0;
    if (!CompileExpression(&rq->expr, nullptr)) return 0;
    TableRec* tables[1] = {rq->table};
    if (!BindExpressionNames(1, tables, &rq->expr)) return 0;
    if (TestKeyword(kKwIgnore)) {
        AdvanceToken();
        if (!ParseDoubleExpr(&rq->ignored)) return 0;
        rq->ignore = true;
    }
    if (!ExpectKeyword(kKwInto)) return 0;
    MemHandle path = nullptr;
    if (!ParsePathExpr(&path)) return 0;
    rq->file = static_cast<const char*>(path);
    FreeHandle(&path);
    if (TestKeyword(kKwType)) {
        AdvanceToken();
        if (!ParseStringExprText(&rq->handler)) return 0;
    }
    if (TestKeyword(kKwCoordSys)) {
        ReportError(kSevError, kMsgNotAvailable, "Create Grid CoordSys");
        return 0;
    }
    if (TestKeyword(kKwClipping)) {
        AdvanceToken();
        do {
            if (TestKeyword(kKwObject)) {
                AdvanceToken();
                if (!ParseClipObject(rq)) return 0;
                continue;
            }
            if (!ExpectKeyword(kKwTable)) return 0;
            char clip[32] = {};
            TableRec* t = ParseOpenTable(clip);
            if (!t) return 0;
            rq->clipTables.push_back(t);
        } while (TestKeyword(kKwTable) || TestKeyword(kKwObject));
    }
    if (!ExpectKeyword(kKwInflect)) return 0;
    std::int32_t count = 0;
    if (!ParseIntExpr(&count)) return 0;
    if (TestKeyword(kKwBy)) {
        AdvanceToken();
        if (!ExpectKeyword(kKwPercent)) return 0;
        rq->byPercent = true;
    }
    if (count > 0 && !ParseInflections(rq, count)) return 0;
    if (TestKeyword(kKwRound)) {
        AdvanceToken();
        if (!ParseDoubleExpr(&rq->roundBy)) return 0;
    }
    if (TestKeyword(kKwUse)) {
        AdvanceToken();
        if (!ParseIntExpr(&rq->spread)) return 0;
        if (rq->spread < 0 || rq->spread > 3) {
            ReportError(kSevError, kMsgArgOutOfRange, KeywordText(kKwUse),
                        std::to_string(rq->spread).c_str());
            return 0;
        }
    }
    if (!ExpectKeyword(kKwCell)) return 0;
    if (TestKeyword(kKwSize)) {
        AdvanceToken();
        if (!ParseDoubleExpr(&rq->cellSize)) return 0;
        if (TestKeyword(kKwUnits) && !ParseUnitsClause(1, &rq->cellUnits)) return 0;
    } else if (TestKeyword(kKwMin)) {
        AdvanceToken();
        rq->cellBySize = false;
        if (!ParseIntExpr(&rq->minCells)) return 0;
    } else {
        ReportExpected(kKwSize);
        return 0;
    }
    if (TestKeyword(kKwBorder)) {
        AdvanceToken();
        if (!ParseIntExpr(&rq->border)) return 0;
    }
    if (!ExpectKeyword(kKwInterpolate) || !ExpectKeyword(kKwWith)) return 0;
    if (!ParseStringExprText(&rq->interpolator)) return 0;
    if (TestKeyword(kKwVersion)) {
        AdvanceToken();
        if (!ParseStringExprText(&rq->version)) return 0;
    }
    if (!ExpectKeyword(kKwUsing)) return 0;
    std::int32_t params = 0;
    if (!ParseIntExpr(&params)) return 0;
    for (std::int32_t i = 0; i < params; ++i) {
        if (i > 0 && TestKeyword(kKwComma)) AdvanceToken();
        std::string pname, ptext;
        if (!ParseStringExprText(&pname) || !ExpectKeyword(kKwColon) || !ParseStringExprText(&ptext))
            return 0;
        char* end = nullptr;
        const double v = std::strtod(ptext.c_str(), &end);
        if (i < kMaxParams && end != ptext.c_str()) rq->params.push_back({pname, v});
    }
    return 1;
}

}  // namespace

InterpolatorPlugin* InterpolatorFind(const char* wanted) {
    const std::string folder = ProgramLibraryFolder();
    DIR* dir = opendir(folder.c_str());
    if (!dir) return nullptr;
    std::vector<std::string> files;
    while (dirent* e = readdir(dir)) {
        const std::size_t n = std::strlen(e->d_name);
        if (n > 4 && StrEqualNoCase(e->d_name + n - 4, ".ovi")) files.push_back(e->d_name);
    }
    closedir(dir);
    std::sort(files.begin(), files.end());
    for (const std::string& f : files) {
        void* lib = nullptr;
        if (!LoadFromProgramFolder(f.c_str(), "", &lib) || !lib) continue;
        auto create = reinterpret_cast<InterpolatorPlugin* (*)()>(dlsym(lib, "CreateInterpolator"));
        InterpolatorPlugin* plugin = create ? create() : nullptr;
        if (plugin) {
            char name[65] = {};
            plugin->GetName(name, sizeof name);
            if (StrEqualNoCase(name, wanted)) return plugin;
            plugin->Release();
        }
        dlclose(lib);
    }
    return nullptr;
}

namespace {
// The areas of the clipping tables (regions, rectangles, rounded rectangles
// and ellipses, the latter as regions), each in its table's coordinates.
struct GridClipArea {
    MemHandle region = nullptr;
    CoordTransform toTable{};
};

class GridClip {
  public:
    ~GridClip() {
        for (GridClipArea& a : areas_) FreeMapObject(&a.region);
    }
    bool Empty() const { return areas_.empty(); }
    // The table's areas; false when it has none or cannot be read.
    bool AddTable(TableRec* table, const CoordSysRec* grid) {
        BaseTableRec* base = BaseTableOf(table);
        if (!base || !AcquireTable(table)) return false;
        const std::size_t before = areas_.size();
        SearchCursor cursor{};
        const bool open = SearchCursorOpen(&cursor, table) != 0;
        std::int16_t end = 0;
        FetchRow(table, kFetchFirst, 0, nullptr, nullptr, &end);
        while (open) {
            end = 0;
            std::int32_t row = 0;
            const Flag16 loaded = FetchRow(table, kFetchNext, 0, &row, nullptr, &end);
            if (end) break;
            if (!loaded) continue;
            MapObject o;
            InitMapObject(&o, kObjNone);
            if (SearchCursorFetch(&cursor, TableObjectRowOf(table, table->currentRow), 1, &o, nullptr) &&
                (o.kind == kObjRegion || o.kind == kObjRect || o.kind == kObjRoundRect ||
                 o.kind == kObjEllipse)) {
                GridClipArea a;
                a.region = ObjToPolylineOrRegion(&o, 1);
                if (a.region) {
                    MakeTransform(&a.toTable, grid, &base->mapPart.coordsys);
                    areas_.push_back(a);
                }
            }
            ObjFreeData(&o);
        }
        SearchCursorClose(&cursor);
        ReleaseTable(table);
        return open && areas_.size() > before;
    }
    // A region in the coordinates of `own`; the clip takes it over.
    void AddRegion(MemHandle* region, const CoordSysRec* own, const CoordSysRec* grid) {
        GridClipArea a;
        a.region = *region;
        *region = nullptr;
        MakeTransform(&a.toTable, grid, own);
        areas_.push_back(a);
    }
    // Whether the point of the grid's coordinates lies in one of the areas.
    bool Holds(const CoordSysRec* grid, double x, double y) const {
        const DPoint d{x, y};
        IntPoint p{};
        CSysCoordsToInt(&d, &p, grid, 1);
        for (const GridClipArea& a : areas_) {
            IntPoint q{};
            if (!XformPoints(&a.toTable, &p, &q, 1)) continue;
            if (ObjRegionContainsPoint(&q, static_cast<const MapObject*>(a.region))) return true;
        }
        return false;
    }

  private:
    std::vector<GridClipArea> areas_;
};

// The clipping step: the areas of the clipping tables and the clipping
// objects, in the grid's system `cs`; false when one cannot be taken.
bool GridClipTable(GridRequest* rq, const CoordSysRec* cs, GridClip* clip) {
    bool clipped = true;
    for (TableRec* t : rq->clipTables) clipped = clipped && clip->AddTable(t, cs);
    for (GridRequest::ClipObject& c : rq->clipObjects) {
        CoordSysRec own{};
        clipped = clipped && (c.coordSys == kCoordSysCurrentIndex ? GetCurrentCoordSys(&own)
                                                                  : CoordSysTableGet(c.coordSys, &own));
        if (clipped) clip->AddRegion(&c.region, &own, cs);
    }
    return clipped;
}

// The cells' places: the west and north edges and the cell size.
struct GridCellPlaces {
    const CoordSysRec* cs = nullptr;
    double west = 0, north = 0, size = 0;
};

// The points handed to the plug-in, and the grid its cells go to.
class GridPointSource final : public GridPointSourceBase {
  public:
    GridPointSource(GridEngineRecord* engine, std::uint32_t grid, double lo, double hi)
        : engine_(engine), grid_(grid), lo_(lo), hi_(hi) {}
    void Release() override {}
    int Count() override { return static_cast<int>(points.size()); }
    int GetPoint(int index, GridPoint* point) override {
        if (index < 0 || index >= Count() || !point) return 0;
        *point = points[static_cast<std::size_t>(index)];
        return 1;
    }
    int WriteCell(std::int32_t column, std::int32_t row, double value) override {
        if (clip && !clip->Empty() &&
            !clip->Holds(places.cs, places.west + (column + 0.5) * places.size,
                         places.north - (row + 0.5) * places.size))
            return engine_->GE_WriteNull(grid_, column, row);
        // Nothing beyond the values of the points is written.
        value = std::clamp(value, lo_, hi_);
        written.push_back(value);
        return engine_->GE_WriteContinuousValue(grid_, column, row, value);
    }
    std::vector<GridPoint> points;
    std::vector<double> written;
    const GridClip* clip = nullptr;
    GridCellPlaces places;

  private:
    GridEngineRecord* engine_;
    std::uint32_t grid_;
    double lo_, hi_;
};

struct RawPoint {
    double x, y, value;
};

// Every row's centroid and value (rows without an object, without a
// numeric value, or with the ignored value give none).
Flag16 CollectPoints(GridRequest* rq, const CoordSysRec* cs, std::vector<RawPoint>* out) {
    TableRec* table = rq->table;
    if (!AcquireTable(table)) return 0;
    SearchCursor cursor{};
    const bool cursorOpen = SearchCursorOpen(&cursor, table) != 0;
    std::int16_t end = 0;
    std::int32_t row = 0;
    FetchRow(table, kFetchFirst, 0, nullptr, nullptr, &end);
    while (cursorOpen) {
        end = 0;
        const Flag16 loaded = FetchRow(table, kFetchNext, 0, &row, nullptr, &end);
        if (end) break;
        if (!loaded) continue;
        MapObject o;
        InitMapObject(&o, kObjNone);
        IntPoint centre{};
        const bool located =
            SearchCursorFetch(&cursor, TableObjectRowOf(table, table->currentRow), 1, &o, nullptr) &&
            ObjGetCentroid(&o, &centre);
        ObjFreeData(&o);
        if (!located) continue;
        ValueCell v{};
        double x = 0;
        const int before = ErrCount();
        const bool ok = EvaluateExpression(rq->expr, &v) && ValueToDouble(&v, &x) && std::isfinite(x);
        FreeValue(&v);
        if (ErrCount() > before) ErrClear();
        if (!ok || (rq->ignore && x == rq->ignored)) continue;
        DPoint d{};
        CSysIntToCoords(&centre, &d, cs, 1);
        out->push_back({d.x, d.y, x});
    }
    SearchCursorClose(&cursor);
    ReleaseTable(table);
    return cursorOpen ? 1 : 0;
}

// Points in one cell become one: 0 the mean, 1 the count, 2 the least,
// 3 the greatest, any other method the sum.
void Aggregate(std::vector<GridPoint>* points, int method) {
    std::sort(points->begin(), points->end(), [](const GridPoint& a, const GridPoint& b) {
        return a.column != b.column ? a.column < b.column : a.row < b.row;
    });
    std::vector<GridPoint> cells;
    for (std::size_t i = 0; i < points->size();) {
        std::size_t j = i;
        double sum = 0, lo = DBL_MAX, hi = -DBL_MAX;
        while (j < points->size() && (*points)[j].column == (*points)[i].column &&
               (*points)[j].row == (*points)[i].row) {
            const double v = (*points)[j].value;
            sum += v, lo = std::min(lo, v), hi = std::max(hi, v);
            ++j;
        }
        const double n = static_cast<double>(j - i);
        const double value = method == 0   ? sum / n
                             : method == 1 ? n
                             : method == 2 ? lo
                             : method == 3 ? hi
                                           : sum;
        cells.push_back({(*points)[i].column, (*points)[i].row, value});
        i = j;
    }
    *points = std::move(cells);
}

// The value below which `percent` of the written cells lie.
double Percentile(std::vector<double> values, double percent) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const double at = std::clamp(percent, 0.0, 100.0) / 100.0 * static_cast<double>(values.size() - 1);
    return values[static_cast<std::size_t>(std::llround(at))];
}

std::string Quoted(const std::string& text) {
    std::vector<char> out(text.size() * 2 + 4);
    StrQuoteDouble(out.data(), text.c_str(), out.size());
    return out.data();
}

// The grid engine's handler of that name, as the engine spells it; false
// when the engine knows none of that name.
bool GridHandlerKnown(GridEngineRecord* ge, const std::string& wanted, char* out) {
    if (wanted.empty() || wanted.size() >= kGridHandlerNameSize) return false;
    OvGridHandlerInfo info{};
    if (!ge->GE_GetHandlerInfo(1, wanted.c_str(), &info)) return false;
    StrCopyBounded(out, info.name, kGridHandlerNameSize);
    return true;
}

// The file form of the new grid: the one the statement's Type names, else
// the one the preferences name for new grids, else the engine's default.
bool GridChooseHandler(GridEngineRecord* ge, const std::string& asked, char* out) {
    if (GridHandlerKnown(ge, asked, out)) return true;
    char preferred[kGridPrefsHandlerSize + 1] = {};
    PrefsGet(preferred, kGridPrefsSection, kGridPrefsHandlerOffset, kGridPrefsHandlerSize);
    if (GridHandlerKnown(ge, preferred, out)) return true;
    return ge->GE_GetDefaultWriteHandler(1, out) != 0;
}

// Files already under the output name are moved aside, and moved back when
// the grid cannot be made.
struct SavedFiles {
    std::vector<std::pair<std::string, std::string>> moved;
    void Keep(const std::string& path) {
        if (PathAccess(path.c_str(), 0) != 0) return;
        const std::string aside = path + ".old~";
        PathRemove(aside.c_str());
        if (PathRename(path.c_str(), aside.c_str()) == 0) moved.push_back({path, aside});
    }
    void Restore() {
        for (auto& m : moved) {
            PathRemove(m.first.c_str());
            PathRename(m.second.c_str(), m.first.c_str());
        }
        moved.clear();
    }
    void Drop() {
        for (auto& m : moved) PathRemove(m.second.c_str());
        moved.clear();
    }
};

std::string NumberText(double v) {
    char text[40];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

// How the grid was made, in the new grid table's metadata, so that it can
// be made again with the same settings.
Flag16 WriteGridMetadata(GridRequest* rq, const char* definition, BaseTableRec* source,
                         const CoordSysRec& cs) {
    char alias[kPathSize] = {};
    PathToAlias(definition, alias);
    TableRec* grid = nullptr;
    if (!FindTableByName(alias, nullptr, &grid) || !grid) return 0;
    std::vector<std::pair<std::string, std::string>> keys;
    keys.push_back({"\\Interpolator", rq->interpolator});
    if (!rq->version.empty()) keys.push_back({"\\Interpolator\\Version", rq->version});
    for (const GridParam& p : rq->params)
        keys.push_back({"\\Interpolator\\Parameter\\" + p.name, NumberText(p.value)});
    char path[kPathSize] = {};
    if (source->definition > 0) FileGetPath(source->definition, path);
    keys.push_back({"\\Interpolator\\Source Data\\Table\\Is Permanent", "TRUE"});
    keys.push_back({"\\Interpolator\\Source Data\\Table", path});
    char expr[257] = {};
    int type = 0, width = 0;
    if (ExpressionToText(rq->expr, &type, &width, expr, sizeof expr))
        keys.push_back({"\\Interpolator\\Source Data\\Expression", expr});
    if (rq->ignore) keys.push_back({"\\Interpolator\\Source Data\\Ignore", NumberText(rq->ignored)});
    char clause[kGridClauseSize] = {};
    if (CoordSysToClause(&cs, clause, sizeof clause, CSysGetType(&cs) == 0 ? 1 : 0))
        keys.push_back({"\\Interpolator\\Source Data\\Grid Coordsys", clause});
    keys.push_back({"\\Inflections\\Spread Method",
                    rq->spread >= 0 ? std::to_string(rq->spread) : std::string(rq->byPercent ? "1" : "0")});
    keys.push_back({"\\Inflections\\Round By", NumberText(rq->roundBy)});
    for (const auto& k : keys)
        if (!TableMetadataSetAndSave(grid, k.first.c_str(), k.second.c_str())) return 0;
    return 1;
}

Flag16 GridCreateFromRequest(GridRequest* rq) {
    BaseTableRec* base = BaseTableOf(rq->table);
    if (!base) return 0;
    InterpolatorPlugin* plugin = InterpolatorFind(rq->interpolator.c_str());
    if (!plugin) {
        ReportError(kSevError, kMsgGridNoInterpolator, rq->interpolator.c_str());
        return 0;
    }
    struct PluginGuard {
        InterpolatorPlugin* p;
        ~PluginGuard() { p->Release(); }
    } guard{plugin};
    const CoordSysRec& cs = base->mapPart.coordsys;
    std::vector<RawPoint> raw;
    if (!CollectPoints(rq, &cs, &raw) || raw.empty()) {
        ReportError(kSevError, kMsgGridNoPoints, base->alias);
        return 0;
    }
    DRect box{raw[0].x, raw[0].y, raw[0].x, raw[0].y};
    for (const RawPoint& p : raw) {
        box.x1 = std::min(box.x1, p.x), box.y1 = std::min(box.y1, p.y);
        box.x2 = std::max(box.x2, p.x), box.y2 = std::max(box.y2, p.y);
    }
    double size = rq->cellSize;
    if (rq->cellBySize) {
        if (rq->cellUnits >= 0) UnitsConvert(&size, CSysGetUnits(&cs), rq->cellSize, rq->cellUnits);
    } else {
        const double least = std::min(box.x2 - box.x1, box.y2 - box.y1);
        size = rq->minCells > 0 ? least / rq->minCells : 0;
    }
    const double cells = size > 0 && std::isfinite(size)
                             ? (std::floor((box.x2 - box.x1) / size) + 1 + 2.0 * rq->border) *
                                   (std::floor((box.y2 - box.y1) / size) + 1 + 2.0 * rq->border)
                             : HUGE_VAL;
    if (!(cells <= kMaxGridCells) || rq->border < 0) {
        ReportError(kSevError, kMsgGridTooLarge, base->alias);
        return 0;
    }
    // The cells' edges: the west and north edges a border away from the points.
    const double west = box.x1 - rq->border * size, north = box.y2 + rq->border * size;
    const auto columns = static_cast<std::int32_t>(std::floor((box.x2 - box.x1) / size)) + 1 + 2 * rq->border;
    const auto rows = static_cast<std::int32_t>(std::floor((box.y2 - box.y1) / size)) + 1 + 2 * rq->border;
    GridEngineTable engine{};
    if (!GridEngineTableMake(&engine)) return 0;
    struct EngineGuard {
        GridEngineTable* t;
        ~EngineGuard() { GridEngineTableRelease(t); }
    } engineGuard{&engine};
    if (!GridEngineTableReady(engine)) {
        ReportSimpleError(kMsgRasterEngineMissing);
        return 0;
    }
    GridEngineRecord* ge = engine.record;
    NamedParamList* params = ParamListNew();
    if (!params) return 0;
    struct ParamGuard {
        NamedParamList* p;
        ~ParamGuard() { p->Release(); }
    } paramGuard{params};
    for (const GridParam& p : rq->params) params->Set(p.name.c_str(), p.value);
    params->Set("Grid Height", rows);
    params->Set("Grid Width", columns);
    double method = 0;
    params->Get("Aggregation Method", &method);
    GridPointSource source(ge, 0, 0, 0);
    double lo = DBL_MAX, hi = -DBL_MAX;
    for (const RawPoint& p : raw) {
        const auto c = std::clamp(static_cast<std::int32_t>(std::floor((p.x - west) / size)), 0, columns - 1);
        const auto r = std::clamp(static_cast<std::int32_t>(std::floor((north - p.y) / size)), 0, rows - 1);
        source.points.push_back({c, r, p.value});
    }
    Aggregate(&source.points, static_cast<int>(method));
    for (const GridPoint& p : source.points) lo = std::min(lo, p.value), hi = std::max(hi, p.value);
    SavedFiles saved;
    saved.Keep(rq->file);
    char handler[kGridHandlerNameSize] = {};
    OvGridHeader header{};
    header.magic = kGridHeaderMagic;
    header.width = columns;
    header.height = rows;
    CoordSysToClause(&cs, header.coordSys, sizeof header.coordSys, 1);
    header.west = west;
    header.east = west + columns * size;
    header.north = north;
    header.south = north - rows * size;
    std::uint32_t grid = 0;
    if (!GridChooseHandler(ge, rq->handler, handler) ||
        !ge->GE_CreateContinuousGrid(handler, rq->file.c_str(), &rq->inflections, 1, RgbPack(254, 255, 255),
                                     &header, lo, hi, &grid) ||
        !grid) {
        saved.Restore();
        ReportError(kSevError, kMsgGridCannotCreate, rq->file.c_str());
        return 0;
    }
    GridClip clip;
    if (!GridClipTable(rq, &cs, &clip)) {
        ge->GE_CloseContinuousGrid(&grid);
        PathRemove(rq->file.c_str());
        saved.Restore();
        ReportError(kSevError, kMsgGridClipTable);
        return 0;
    }
    GridPointSource out(ge, grid, lo, hi);
    out.points = std::move(source.points);
    out.clip = &clip;
    out.places = GridCellPlaces{&cs, west, north, size};
    bool ran = plugin->Prepare(params, &out) != 0;
    for (int done = 0; ran && !done;)
        if (!plugin->Step(&done)) ran = false;
    plugin->Finish();
    params->Remove("Grid Height");
    params->Remove("Grid Width");
    if (ran && rq->byPercent) {
        OvInflectionBlock scaled = rq->inflections;
        for (int i = 0; i < scaled.count; ++i) {
            double v = Percentile(out.written, scaled.values[i]);
            if (rq->roundBy > 0) v = std::round(v / rq->roundBy) * rq->roundBy;
            scaled.values[i] = v;
        }
        ran = ge->GE_SetInflections(grid, &scaled) != 0;
    }
    if (!ge->GE_CloseContinuousGrid(&grid)) ran = false;
    if (!ran) {
        PathRemove(rq->file.c_str());
        saved.Restore();
        ReportError(kSevError, kMsgGridCreateFailed);
        return 0;
    }
    saved.Drop();
    // The grid opens as a table beside its file, registered by the grid engine.
    char definition[kPathSize] = {};
    PathCompanionName(definition, rq->file.c_str());
    // A grid made again under an open grid table: the table reads its new file.
    char openAlias[kPathSize] = {};
    PathToAlias(definition, openAlias);
    TableRec* open = nullptr;
    if (FindTableByName(openAlias, nullptr, &open) && open && RasterPartOf(open)) {
        const BaseTableRec* openBase = BaseTableOf(open);
        char openPath[kPathSize] = {};
        if (openBase && openBase->definition > 0) FileGetPath(openBase->definition, openPath);
        char wanted[kPathSize] = {};
        StrCopyBounded(wanted, definition, sizeof wanted);
        if (openPath[0] && PathMakeAbsoluteChecked(openPath) && PathMakeAbsoluteChecked(wanted) &&
            std::strcmp(openPath, wanted) == 0) {
            if (!RasterTableReopen(rq->file.c_str(), openAlias, 1)) return 0;
            return WriteGridMetadata(rq, definition, base, cs);
        }
    }
    PathRemove(definition);
    const std::string text = "Register Table " + Quoted(rq->file) + " Type \"GRID\" Into " +
                             Quoted(definition) + "\nOpen Table " + Quoted(definition);
    if (!RunStatementText(text.c_str(), 1)) return 0;
    return WriteGridMetadata(rq, definition, base, cs);
}

}  // namespace

Flag16 CreateGridStatement() {
    GridRequest rq;
    if (!ParseRequest(&rq)) return 0;
    return GridCreateFromRequest(&rq);
}
