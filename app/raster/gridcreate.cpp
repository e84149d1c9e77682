// Create Grid: the points of a table (each row's object centroid with the
// value of an expression) aggregated into cells, interpolated by a plug-in
// found by name in the program's library folder, written as a float grid by
// the grid engine and opened as a grid table.
#include "raster/gridcreate.h"

#include <dirent.h>
#include <dlfcn.h>

#include <algorithm>
#include <cfloat>
#include <chrono>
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
#include "core/messages.h"
#include "core/path.h"
#include "core/platform.h"
#include "core/progress.h"
#include "core/registry.h"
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
#include "objects/objengine.h"
#include "raster/gridmeta.h"
#include "raster/namedparams.h"
#include "raster/rasterbind.h"
#include "raster/rasterdef.h"
#include "raster/rasterrec.h"
#include "raster/rastertable.h"
#include "res/msgids.h"
#include "tables/metadata.h"
#include "tables/opentables.h"
#include "tables/rowfetch.h"
#include "tables/searchcursor.h"
#include "tables/tablerec.h"

namespace {

// Pairs past this count are still parsed, so that the clauses after them are reached, but they are
// not stored.
constexpr int kMaxInflections = 255;
// Where the preferences keep the grid handler of new grids (the map window page).
constexpr int kGridPrefsSection = 4, kGridPrefsHandlerOffset = 59, kGridPrefsHandlerSize = 255;
// Counted by position in the statement: the 65th and later parameters are parsed and dropped.
constexpr int kMaxParams = 64;
// More cells than this are refused before any memory is asked for.
constexpr double kMaxGridCells = 256.0 * 1024 * 1024;

// One "name : text" pair after Using, kept when its text begins with a number.
struct GridParam {
    std::string name;
    double value;
};

// What the statement asks for: ParseRequest fills it clause by clause and GridCreateFromRequest
// carries it out. It owns the compiled expression and the clipping objects, which its destructor
// frees on every way out, a half-parsed statement included. The table records are borrowed and are
// not released here.
struct GridRequest {
    TableRec* table = nullptr;
    ExprCode expr = nullptr;
    bool ignore = false;
    // Has a meaning only while ignore is true; 0 can be a real value to ignore, so the flag and
    // not the number tells.
    double ignored = 0;
    std::string file;
    OvInflectionBlock inflections{};
    bool byPercent = false;
    double roundBy = 0;
    std::int32_t spread = -1;  // how a theme spreads inflections added later; -1 not given
    std::string handler;       // the grid type asked for
    bool coordSysSet = false;  // the grid's own system, else the table's
    CoordSysRec coordSys{};
    // Chooses between cellSize with cellUnits (true) and minCells (false); the other group keeps
    // its defaults.
    bool cellBySize = true;
    double cellSize = 0;
    // Stays -1 when no Units clause follows the size, which is then taken in the units of the
    // grid's own system.
    std::int16_t cellUnits = -1;
    std::int32_t minCells = 0;
    // In cells, added on each of the four sides, so it counts twice in the rows and twice in the
    // columns.
    std::int32_t border = 0;
    std::string interpolator;
    std::string version;
    std::vector<GridParam> params;
    std::vector<TableRec*> clipTables;   // cells outside all their areas and objects stay null
    std::vector<ValueCell> clipObjects;  // object values of areas
    ~GridRequest() {
        FreeExprCode(&expr);
        for (ValueCell& c : clipObjects) FreeValue(&c);
    }
};

// A clipping object: any value that holds an object of an area, or one that
// becomes a region.
Flag16 ParseClipObject(GridRequest* rq) {
    // Evaluates the expression at the current token. On success the value moves into the request,
    // which frees it later; each failing path frees it here.
    ValueCell value{};
    if (!EvaluateExpressionText(&value, 0)) return 0;
    // A reference has to be turned into an object value first, as the test below and
    // GridWriterSetClip both accept nothing but kValObject.
    if (value.type == kValObjectRef && !ObjectValueFinish(&value)) {
        FreeValue(&value);
        return 0;
    }
    // A trial conversion: the region is made just to learn whether the object can become one, and
    // freed at once. GridWriterSetClip converts the kept value again when the writer needs its
    // region, so a bad object is reported while parsing, before any file is touched.
    MemHandle region = nullptr;
    if (value.type == kValObject && value.ptr)
        region = ObjToPolylineOrRegion(static_cast<const MapObject*>(value.ptr), 1);
    if (!region) {
        FreeValue(&value);
        ReportError(kSevError, kMsgBadClipObject);
        return 0;
    }
    FreeMapObject(&region);
    // The copy in the list now holds the object pointer, so the local value must not be freed
    // after this.
    rq->clipObjects.push_back(value);
    return 1;
}

// "colour : value" pairs after At.
Flag16 ParseInflections(GridRequest* rq, std::int32_t count) {
    if (!ExpectKeyword(kKwAt)) return 0;
    for (std::int32_t i = 0; i < count; ++i) {
        // The comma between pairs may be left out.
        if (i > 0 && TestKeyword(kKwComma)) AdvanceToken();
        std::int32_t colour = 0;
        double value = 0;
        if (!ParseIntExpr(&colour) || !ExpectKeyword(kKwColon) || !ParseDoubleExpr(&value)) return 0;
        // Goes on parsing without storing, so the tokens of the surplus pairs are consumed and the
        // next clause is found.
        if (i >= kMaxInflections) continue;
        OvInflectionColour& c = rq->inflections.colours[i];
        // The colour is one number 0xRRGGBB: 16744448 is 0xFF8000 and gives red 255, green 128,
        // blue 0.
        c.red = static_cast<std::uint8_t>((colour >> 16) & 0xFF);
        c.green = static_cast<std::uint8_t>((colour >> 8) & 0xFF);
        c.blue = static_cast<std::uint8_t>(colour & 0xFF);
        rq->inflections.values[i] = value;
        rq->inflections.count = static_cast<std::int16_t>(i + 1);
    }
    return 1;
}

// Reads the clauses in one fixed order; an optional clause in another place makes the next
// expected keyword fail. Results go straight into the request, and a return of 0 leaves it partly
// filled, which its destructor copes with.
Flag16 ParseRequest(GridRequest* rq) {
    AdvanceToken();  // "grid"
    if (!ExpectKeyword(kKwFrom)) return 0;
    char name[32] = {};
    rq->table = ParseOpenTable(name);
    if (!rq->table) return 0;
    if (!ExpectKeyword(kKwWith)) return 0;
    if (!CompileExpression(&rq->expr, nullptr)) return 0;
    // Names in the expression are bound against this one table, so a column of another table is
    // not found.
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
    // The text is copied into the request before its handle is freed on the next line.
    rq->file = static_cast<const char*>(path);
    FreeHandle(&path);
    if (TestKeyword(kKwType)) {
        AdvanceToken();
        if (!ParseStringExprText(&rq->handler)) return 0;
    }
    if (TestKeyword(kKwCoordSys)) {
        // No AdvanceToken before this call: the parser starts on the CoordSys keyword itself,
        // unlike the clauses around it.
        if (!RasterParseCoordSys(&rq->coordSys)) return 0;
        rq->coordSysSet = true;
    }
    if (TestKeyword(kKwClipping)) {
        AdvanceToken();
        // Any mix of tables and objects may follow, at least one of them. The continue after an
        // object jumps to the loop's condition, so the next keyword is tested there as after a
        // table.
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
    // With a count of 0 or less no At clause is read, and the inflection block stays empty.
    if (count > 0 && !ParseInflections(rq, count)) return 0;
    if (TestKeyword(kKwRound)) {
        AdvanceToken();
        if (!ParseDoubleExpr(&rq->roundBy)) return 0;
    }
    if (TestKeyword(kKwUse)) {
        AdvanceToken();
        if (!ParseIntExpr(&rq->spread)) return 0;
        // Checked while parsing, as the number goes into the grid's metadata as it stands.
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
        // ParseUnitsClause starts on the Units keyword, so it is not skipped here.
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
    // A count of 0 or less reads no pairs and leaves the interpolator with its parameters unset by
    // the statement.
    for (std::int32_t i = 0; i < params; ++i) {
        if (i > 0 && TestKeyword(kKwComma)) AdvanceToken();
        std::string pname, ptext;
        if (!ParseStringExprText(&pname) || !ExpectKeyword(kKwColon) || !ParseStringExprText(&ptext))
            return 0;
        char* end = nullptr;
        // The value comes as text, and strtod takes the number it begins with: "2.5" gives 2.5.
        // When no number can be read, end stays at the start of the text and the pair is dropped
        // without an error.
        const double v = std::strtod(ptext.c_str(), &end);
        if (i < kMaxParams && end != ptext.c_str()) rq->params.push_back({pname, v});
    }
    return 1;
}

}  // namespace

// Opens the plug-in libraries one after another, asks each for an interpolator object and compares
// the name that object reports, not the file name. The caller owns the one returned and gives it
// back with InterpolatorRelease; null when the folder cannot be read or none matches.
InterpolatorPlugin* InterpolatorFind(const char* wanted) {
    const std::string folder = ProgramLibraryFolder();
    DIR* dir = opendir(folder.c_str());
    if (!dir) return nullptr;
    std::vector<std::string> files;
    while (dirent* e = readdir(dir)) {
        const std::size_t n = std::strlen(e->d_name);
        // The ending is compared without regard to case, and a file named just ".ovi" is passed
        // over, as its length is not above 4.
        if (n > 4 && StrEqualNoCase(e->d_name + n - 4, ".ovi")) files.push_back(e->d_name);
    }
    closedir(dir);
    // readdir gives no fixed order; sorted, the same plug-in is chosen each time when two report
    // the same name.
    std::sort(files.begin(), files.end());
    // A plug-in library stays loaded once opened, as the one found must: it
    // brings the dialog toolkit and its threads' runtime with it, which are
    // not made to be unloaded from a running program.
    for (const std::string& f : files) {
        void* lib = nullptr;
        // A library that does not load, or lacks the entry point looked up below, is passed over,
        // so one broken plug-in does not hide the others.
        if (!LoadFromProgramFolder(f.c_str(), "", &lib) || !lib) continue;
        auto create = reinterpret_cast<InterpolatorPlugin* (*)()>(dlsym(lib, "CreateInterpolator"));
        InterpolatorPlugin* plugin = create ? create() : nullptr;
        if (plugin) {
            char name[65] = {};
            plugin->GetName(name, sizeof name);
            if (StrEqualNoCase(name, wanted)) return plugin;
            // The object of a plug-in that does not match is released, though its library stays
            // loaded.
            InterpolatorRelease(&plugin);
        }
    }
    return nullptr;
}

// Takes the address of the caller's pointer and sets it to null, so a second call does nothing.
void InterpolatorRelease(InterpolatorPlugin** plugin) {
    if (!plugin || !*plugin) return;
    (*plugin)->Release();
    *plugin = nullptr;
}

// ---- histogram ------------------------------------------------------------------

namespace {
// Fixes how fine percentiles can be: one bin spans a thousandth of the range.
constexpr int kHistogramBins = 1000;
}

// Sets the range and empties the bins. Values are placed by this range, so it cannot change
// without losing the counts.
void ValueHistogram::Reset(double lo, double hi) {
    minimum = lo;
    maximum = hi;
    bins.assign(kHistogramBins, 0);
    total = 0;
}

// Values are rounded to the nearest bin edge and put in the bin below it. Over 0 to 100 a bin
// spans 0.1: the value 50 gives 500 and goes to bin 499, the value 100 gives 1000 and goes to bin
// 999, and 0 stays in bin 0. When the range has no width, everything goes to bin 0.
void ValueHistogram::Add(double x) {
    if (bins.empty()) Reset(minimum, maximum);
    long i = 0;
    if (maximum > minimum) {
        i = std::lround((x - minimum) * kHistogramBins / (maximum - minimum));
        if (i > 0) --i;
        i = std::clamp(i, 0L, static_cast<long>(kHistogramBins - 1));
    }
    ++bins[static_cast<std::size_t>(i)];
    ++total;
}

// Turns a share of the values into a value by walking the bins from below until that many are used
// up. Over 0 to 100, with 150 values in bin 499 and 50 in bin 999, 50 percent asks for 100 of 200:
// bin 499 brings the rest to -50, so the answer is its upper edge, 50.
double ValueHistogram::Percentile(double percent) const {
    if (bins.empty()) return minimum;
    auto a = static_cast<long long>(static_cast<double>(total) * std::clamp(percent, 0.0, 100.0) / 100.0);
    int i = 0;
    while (a > 0 && i < kHistogramBins) a -= static_cast<long long>(bins[static_cast<std::size_t>(i++)]);
    // Below zero means the last bin taken held more than was needed, so the place is that bin and
    // not the next one.
    if (a < 0) --i;
    // The upper edge of the bin is meant, except at bin 0, which stands for the minimum itself: 0
    // percent gives the minimum.
    const int at = i > 0 ? i + 1 : i;
    // The bin's upper edge can pass the greatest value: no value lies beyond it.
    return std::clamp(minimum + (maximum - minimum) * at / kHistogramBins, minimum, maximum);
}

// The reverse question: the percentage of values in the bins below the one where x falls. Over 0
// to 100, x = 50 sums bins 0 to 499, and a value of exactly 50 is among them, as Add put it in bin
// 499. With no values or no width the answer is 0.
double ValueHistogram::PercentOf(double x) const {
    if (!(maximum > minimum) || total == 0 || bins.empty()) return 0;
    const long n = std::clamp(static_cast<long>((x - minimum) * kHistogramBins / (maximum - minimum)), 0L,
                              static_cast<long>(kHistogramBins - 1));
    std::uint64_t below = 0;
    for (long i = 0; i < n; ++i) below += bins[static_cast<std::size_t>(i)];
    return static_cast<double>(below) * 100.0 / static_cast<double>(total);
}

// ---- cell space -----------------------------------------------------------------

namespace {
// Coordinates of one system in another's, through longitude and latitude.
void GridCoordsBetween(const CoordSysRec& from, const CoordSysRec& to, const DPoint* in, DPoint* out,
                       std::uint32_t count) {
    // The datum record goes from the first call into the second together with the longitude and
    // latitude, so the two calls must stay paired for each point.
    for (std::uint32_t i = 0; i < count; ++i) {
        DPoint geo{};
        DatumRec datum{};
        CSysCoordsToGeo(&in[i], &geo, &datum, &from, 1);
        CSysGeoToCoords(&geo, &datum, &out[i], &to, 1);
    }
}
}  // namespace

// One record works in one direction, set by toGrid. Rows count down from the north edge: with west
// 100, north 500 and cells of 10, column 2.5 and row 1.5 give x 125 and y 485, and the other
// direction gives 2.5 and 1.5 back.
void GridCellXform::Apply(double x, double y, double* outX, double* outY) const {
    if (toGrid) {
        *outX = west + x * cellWidth;
        *outY = north - y * cellHeight;
    } else {
        *outX = (x - west) / cellWidth;
        *outY = (north - y) / cellHeight;
    }
}

// Derives the cell size from the box and the counts; a nonzero direction means from cells to the
// grid's system, 0 the reverse. GridWriterRasterize calls it once for each direction.
Flag16 GridCellSpace(const CoordSysRec* grid, const DRect* world, std::int32_t rows, std::int32_t columns,
                     GridCellXform* out, int direction) {
    if (!grid || !world || !out || rows <= 0 || columns <= 0) return 0;
    const double w = world->x2 - world->x1, h = world->y2 - world->y1;
    // Written as "not greater than" so that a width or height that is not a number is refused too.
    if (!(w > 0) || !(h > 0)) return 0;
    out->west = world->x1;
    out->north = world->y2;
    out->cellWidth = w / columns;
    out->cellHeight = h / rows;
    out->toGrid = direction ? 1 : 0;
    return 1;
}

// ---- the output grid ------------------------------------------------------------

GridWriterObject::GridWriterObject() = default;

GridWriterObject::~GridWriterObject() {
    Release();
}

// The grid is closed first, because CloseOutput calls through the engine record that is released
// further down. The clip regions are owned by the writer and freed here.
void GridWriterObject::Release() {
    CloseOutput();
    for (ClipArea& a : clip_) FreeMapObject(&a.region);
    clip_.clear();
    if (engine_.record) GridEngineTableRelease(&engine_);
    histogram_ = ValueHistogram{};
}

// With no grid open it succeeds, so it may be called again after an earlier close, as the
// destructor does. The handle is forgotten even when the engine reports a failure, so a failed
// close is not tried twice.
Flag16 GridWriterObject::CloseOutput() {
    if (!grid_handle_ || !engine_.record) return 1;
    const Flag16 ok = engine_.record->GE_CloseContinuousGrid(&grid_handle_) ? 1 : 0;
    grid_handle_ = 0;
    return ok;
}

// These are the limits to which WriteCell holds each value.
void GridWriterObject::SetRange(double lo, double hi) {
    minimum_ = lo;
    maximum_ = hi;
}

// Lays the cells over the source box and has to run before GridWriterCreate, which refuses without
// it, and before the points are loaded, which need it to find their cells. The north-west corner
// is the fixed point: the box's own far edges are not used, since the rows and columns have
// already been counted to cover them.
Flag16 GridWriterObject::GridWriterRasterize(const CoordSysRec* source, const CoordSysRec* grid,
                                             const DRect* rect, std::int32_t rows, std::int32_t columns,
                                             double cellSize, double margin) {
    if (!source || !grid || !rect || rows <= 0 || columns <= 0 || !(cellSize > 0)) return 0;
    source_ = *source;
    grid_ = *grid;
    // Tells whether the two systems are one; the positions themselves go through
    // GridCoordsBetween.
    MakeTransform(&sourceToGrid_, source, grid);
    const DPoint corners[4] = {
        {rect->x1, rect->y1}, {rect->x2, rect->y1}, {rect->x2, rect->y2}, {rect->x1, rect->y2}};
    // One system on both sides: the positions stay exact (a point on a cell's edge stays on it).
    sameSystem_ = XformIsIdentity(&sourceToGrid_) != 0;
    DPoint in[4] = {corners[0], corners[1], corners[2], corners[3]};
    if (!sameSystem_) GridCoordsBetween(source_, grid_, corners, in, 4);
    // All four corners are looked at, since in the other system a different corner can be the
    // westernmost or northernmost.
    double west = in[0].x, north = in[0].y;
    for (const DPoint& p : in) west = std::min(west, p.x), north = std::max(north, p.y);
    west -= margin;
    north += margin;
    // The south and east edges follow from the counts, so the rectangle is a whole number of
    // cells. With north 52, 7 rows of 10 put the south edge at -18.
    rect_ = DRect{west, north - rows * cellSize, west + columns * cellSize, north};
    rows_ = rows;
    columns_ = columns;
    if (!GridCellSpace(grid, &rect_, rows, columns, &gridToCells_, 0) ||
        !GridCellSpace(grid, &rect_, rows, columns, &cellsToGrid_, 1))
        return 0;
    // The size as given: the edges' difference over the count loses digits
    // far from the origin, and a point on a cell's edge would fall short of it.
    gridToCells_.cellWidth = gridToCells_.cellHeight = cellSize;
    cellsToGrid_.cellWidth = cellsToGrid_.cellHeight = cellSize;
    return 1;
}

// The result is fractional: the whole part is the cell and the rest the place within it. It can
// lie outside the grid, so the caller limits it.
void GridWriterObject::SourceToCells(double x, double y, double* column, double* row) const {
    DPoint in{x, y}, at = in;
    if (!sameSystem_) GridCoordsBetween(source_, grid_, &in, &at, 1);
    gridToCells_.Apply(at.x, at.y, column, row);
}

// Adds one area; calling it again adds another, and a cell counts as inside when any of them holds
// it. The object stays the caller's, as the region made from it is a new one.
Flag16 GridWriterObject::GridWriterSetClip(const ValueCell* object) {
    if (!object || object->type != kValObject || !object->ptr) return 0;
    MemHandle region = ObjToPolylineOrRegion(static_cast<const MapObject*>(object->ptr), 1);
    if (!region) return 0;
    CoordSysRec own{};
    // The low byte of the value's extra field says which coordinate system the object is in: the
    // current one or an entry of the table of systems.
    const auto index = static_cast<std::uint8_t>(object->extra & 0xff);
    if (!(index == kCoordSysCurrentIndex ? GetCurrentCoordSys(&own) : CoordSysTableGet(index, &own))) {
        FreeMapObject(&region);
        return 0;
    }
    ClipArea a{region, {}};
    // From the grid to the object's system, so that the cell centres are converted and the region
    // keeps its own shape and precision.
    MakeTransform(&a.fromGrid, &grid_, &own);
    clip_.push_back(a);
    return 1;
}

// A cell belongs to the clip by its centre alone, hence the added 0.5: cell 0, 0 is tested half a
// cell in from the west and north edges. A cell whose centre lies outside is dropped even if the
// area touches its corner.
bool GridWriterObject::Inside(std::int32_t column, std::int32_t row) const {
    double x = 0, y = 0;
    cellsToGrid_.Apply(column + 0.5, row + 0.5, &x, &y);
    const DPoint d{x, y};
    IntPoint p{};
    // The region test works on integer coordinates, so the centre is first made an integer point
    // of the grid's system and then converted to each area's.
    CSysCoordsToInt(&d, &p, &grid_, 1);
    for (const ClipArea& a : clip_) {
        IntPoint q{};
        // A centre that does not convert is outside this area, but the others are still tried.
        if (!XformPoints(&a.fromGrid, &p, &q, 1)) continue;
        if (ObjRegionContainsPoint(&q, static_cast<const MapObject*>(a.region))) return true;
    }
    return false;
}

namespace {

// The grid engine's handler of that name, as the engine spells it; false
// when the engine knows none of that name.
bool GridHandlerKnown(GridEngineRecord* ge, const char* wanted, char* out) {
    // A name that would not fit the output buffer with its terminator counts as unknown and is not
    // cut short.
    if (!wanted || !wanted[0] || std::strlen(wanted) >= kGridHandlerNameSize) return false;
    OvGridHandlerInfo info{};
    if (!ge->GE_GetHandlerInfo(1, wanted, &info)) return false;
    StrCopyBounded(out, info.name, kGridHandlerNameSize);
    return true;
}

}  // namespace

// Opens the output grid over the rectangle of GridWriterRasterize. The range given here serves
// three ends: it goes to the engine, limits what WriteCell writes, and spans the histogram, so it
// must be that of the points already loaded.
Flag16 GridWriterObject::GridWriterCreate(const char* path, const char* handler, double lo, double hi,
                                          const OvInflectionBlock* inflections) {
    if (!path || !Rasterized()) return 0;
    // Kept beyond the writing: GridTable derives the table's alias from it when the metadata is
    // written.
    StrCopyBounded(path_, path, sizeof path_);
    if (!engine_.record && !GridEngineTableMake(&engine_)) return 0;
    if (!GridEngineTableReady(engine_)) return 0;
    GridEngineRecord* ge = engine_.record;
    char chosen[kGridHandlerNameSize] = {};
    // An unknown or empty handler name is not an error: the engine's default for writing is taken,
    // and the call fails only if there is none.
    if (!GridHandlerKnown(ge, handler, chosen) && !ge->GE_GetDefaultWriteHandler(1, chosen)) return 0;
    OvGridHeader header{};
    header.magic = kGridHeaderMagic;
    header.width = columns_;
    header.height = rows_;
    CoordSysToClause(&grid_, header.coordSys, sizeof header.coordSys, 1);
    header.west = rect_.x1;
    header.east = rect_.x2;
    header.south = rect_.y1;
    header.north = rect_.y2;
    SetRange(lo, hi);
    // An empty block stands in when the caller has no inflections, so the engine gets a valid
    // pointer either way.
    OvInflectionBlock none{};
    if (!ge->GE_CreateContinuousGrid(chosen, path_, inflections ? inflections : &none, 1,
                                     RgbPack(254, 255, 255), &header, lo, hi, &grid_handle_) ||
        !grid_handle_) {
        // A failing create can still hand back a handle, which is closed so that the file can be
        // removed or moved back.
        if (grid_handle_) ge->GE_CloseGrid(&grid_handle_);
        grid_handle_ = 0;
        return 0;
    }
    // Starts the counts afresh; each cell written from now on is added.
    histogram_.Reset(lo, hi);
    return 1;
}

// The plug-in's output ends here, by way of GridPointSource::WriteCell. Returns 0 when no grid is
// open or the engine refuses the value.
int GridWriterObject::WriteCell(std::int32_t column, std::int32_t row, double value) {
    if (!grid_handle_) return 0;
    // Nothing beyond the values of the points is written.
    value = std::clamp(value, minimum_, maximum_);
    // A clipped cell is left unwritten but reported as a success, so that the interpolator does
    // not take it for a write error and stop.
    if (!clip_.empty() && !Inside(column, row)) return 1;
    const int ok = engine_.record->GE_WriteContinuousValue(grid_handle_, column, row, value);
    // The value is counted after it has been written, so clipped cells have no part in the
    // percentiles.
    if (ok) histogram_.Add(value);
    return ok;
}

// On entry the block's values are percentages; they are replaced in place by cell values. The grid
// must still be open and its cells written, as the histogram supplies the answers.
Flag16 GridWriterObject::GridWriterScaleValues(OvInflectionBlock* inflections, double step) {
    if (!inflections || !grid_handle_) return 0;
    for (int i = 0; i < inflections->count; ++i) {
        double v = histogram_.Percentile(inflections->values[i]);
        // To the nearest multiple of the step: 47.3 with a step of 5 is 9.46 steps, rounded to 9,
        // which gives 45. A step of 0 leaves the value as it is.
        if (step > 0) v = std::round(v / step) * step;
        inflections->values[i] = v;
    }
    return engine_.record->GE_SetInflections(grid_handle_, inflections) ? 1 : 0;
}

// ---- how the grid was made ------------------------------------------------------

namespace {
// At most six significant digits with trailing zeros dropped, so 2.50 is written as 2.5.
std::string GridMetaNumberText(double v) {
    char text[40];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}
}  // namespace

// Looks the grid up among the open tables by the alias its path gives. The metadata methods all go
// through this, so they fail until the grid has been opened as a table.
TableRec* GridWriterObject::GridTable() const {
    char alias[kPathSize] = {};
    PathToAlias(path_, alias);
    TableRec* grid = nullptr;
    return alias[0] && FindTableByName(alias, nullptr, &grid) ? grid : nullptr;
}

// Each key is saved as it is set; at the first failure the rest are skipped and those already
// saved remain.
Flag16 GridWriterObject::WriteKeys(const std::vector<std::pair<std::string, std::string>>& keys) const {
    TableRec* grid = GridTable();
    if (!grid) return 0;
    for (const auto& k : keys)
        if (!TableMetadataSetAndSave(grid, k.first.c_str(), k.second.c_str())) return 0;
    return 1;
}

// The parameter's name becomes the last part of its key: "Aggregation Method" with 0 is stored
// under "\Interpolator\Parameter\Aggregation Method" as "0". An empty interpolator name or version
// leaves its key out.
Flag16 GridWriterObject::GridWriterWriteParams(const std::vector<std::pair<std::string, double>>& params,
                                               const char* name, const char* version) const {
    std::vector<std::pair<std::string, std::string>> keys;
    if (name && name[0]) keys.push_back({"\\Interpolator", name});
    if (version && version[0]) keys.push_back({"\\Interpolator\\Version", version});
    for (const auto& p : params)
        keys.push_back({"\\Interpolator\\Parameter\\" + p.first, GridMetaNumberText(p.second)});
    return WriteKeys(keys);
}

namespace {
// A table recorded for making the grid again: a base table by its file, any
// other (a query, the selection) by its alias too.
void GridMetaTableKeys(const std::string& key, TableRec* table,
                       std::vector<std::pair<std::string, std::string>>* keys) {
    BaseTableRec* base = BaseTableOf(table);
    char path[kPathSize] = {};
    // Without an open definition file the path stays empty, and the key is written all the same.
    if (base && base->definition > 0) FileGetPath(base->definition, path);
    const bool permanent = table->kind == kTableBase;
    keys->push_back({key + "\\Is Permanent", permanent ? "TRUE" : "FALSE"});
    keys->push_back({key, path});
    if (!permanent) {
        char alias[33] = {};
        StrCopyBounded(alias, table->alias, sizeof alias);
        keys->push_back({key + "\\Alias", alias});
    }
}
// The decimal places of the expression's result: a Decimal column's own,
// else none.
int GridExprDecimals(TableRec* source, MemHandle expr, const char* text) {
    // First asks whether the whole expression is one column of a base table. If not, its text is
    // compared with the column names of the source, which finds a query's column; any computed
    // expression ends with 0.
    BaseTableRec* base = nullptr;
    int column = -1;
    if (ExprIsColumnRef(expr, &base, &column) && base && column >= 0 && column < base->columnCount)
        return base->columns[column].decimals;
    // Bound to a query's columns: the column of that name.
    const QueryColumn* columns = TableColumns(source);
    for (int i = 0; columns && i < source->columnCount; ++i)
        if (StrEqualNoCase(columns[i].name, text)) return columns[i].decimals;
    return 0;
}
}  // namespace

Flag16 GridWriterObject::GridWriterWriteMetadata(TableRec* source, MemHandle expr, const double* ignore,
                                                 const char* gridType) const {
    if (!source) return 0;
    std::vector<std::pair<std::string, std::string>> keys;
    GridMetaTableKeys("\\Interpolator\\Source Data\\Table", source, &keys);
    // Also used for the legend title below, so it stays an empty text when the expression is
    // missing or cannot be written out.
    char text[258] = {};
    int type = 0, width = 0;
    if (expr && ExpressionToText(expr, &type, &width, text, sizeof text)) {
        keys.push_back({"\\Interpolator\\Source Data\\Expression", text});
        keys.push_back({"\\Interpolator\\Source Data\\Expression Type", std::to_string(type)});
        keys.push_back({"\\Interpolator\\Source Data\\Expression Width", std::to_string(width)});
        keys.push_back({"\\Interpolator\\Source Data\\Expression Decimal Width",
                        std::to_string(GridExprDecimals(source, expr, text))});
    }
    // The key is present only when a value was ignored, as 0 could be such a value.
    if (ignore) keys.push_back({"\\Interpolator\\Source Data\\Ignore", GridMetaNumberText(*ignore)});
    if (gridType && gridType[0]) keys.push_back({"\\Interpolator\\Source Data\\Grid Type", gridType});
    char title[256] = {};
    if (GridDefaultTableName(source, text, title, sizeof title)) keys.push_back({"\\Legend\\Title", title});
    return WriteKeys(keys);
}

Flag16 GridWriterObject::GridWriterWriteClipTable(TableRec* clip) const {
    if (!clip) return 0;
    std::vector<std::pair<std::string, std::string>> keys;
    GridMetaTableKeys("\\Interpolator\\Source Data\\Clip Table", clip, &keys);
    return WriteKeys(keys);
}

Flag16 GridWriterObject::GridWriterSetCoordSys(const CoordSysRec* cs) const {
    char clause[kGridClauseSize] = {};
    if (!cs || !CoordSysToClause(cs, clause, sizeof clause, CSysGetType(cs) == 0 ? 1 : 0)) return 0;
    return WriteKeys({{"\\Interpolator\\Source Data\\Grid Coordsys", clause}});
}

Flag16 GridWriterObject::GridWriterWriteInflections(std::int32_t spread, double step) const {
    return WriteKeys({{"\\Inflections\\Spread Method", std::to_string(spread)},
                      {"\\Inflections\\Round By", GridMetaNumberText(step)}});
}

// ---- the points -----------------------------------------------------------------

void GridPointSourceInit(GridPointSource* s, TableRec* table, MemHandle expr, const double* ignore) {
    // Without a writer the points keep their internal coordinates instead of cells, and WriteCell
    // returns 0.
    GridPointSourceInitEx(s, table, expr, nullptr, ignore);
}

void GridPointSourceInitEx(GridPointSource* s, TableRec* table, MemHandle expr, GridWriterObject* writer,
                           const double* ignore) {
    *s = GridPointSource{};
    s->table = table;
    s->expr = expr;
    s->writer = writer;
    // The number is copied, so the caller's variable need not outlive this call.
    s->ignore = ignore != nullptr;
    s->ignored = ignore ? *ignore : 0;
}

// Drops the rows read as well, so the next GridPointsRead goes to the table again.
void GridPointSource::Release() {
    points.clear();
    read_.clear();
    wasRead_ = false;
}

int GridPointSource::Count() {
    return static_cast<int>(points.size());
}

// Points are numbered from 0 to Count() - 1 in the order GridPointsLoad leaves them: by column,
// then by row. Another index returns 0 and leaves the caller's point untouched.
int GridPointSource::GetPoint(int index, GridPoint* point) {
    if (index < 0 || index >= Count() || !point) return 0;
    *point = points[static_cast<std::size_t>(index)];
    return 1;
}

// The plug-in gets its points from this object and writes its cells back through it, so it needs
// no knowledge of the writer.
int GridPointSource::WriteCell(std::int32_t column, std::int32_t row, double value) {
    return writer ? writer->WriteCell(column, row, value) : 0;
}

// Collects each row that has both a place and a usable number, and keeps them in read_. Rows
// without an object, with a failing expression, with a value that is not finite or with the
// ignored value are left out without an error.
Flag16 GridPointSource::GridPointsRead() {
    // The rows are read once: GridCreateFromRequest calls this for the bounds, and GridPointsLoad
    // calls it again.
    if (wasRead_) return 1;
    BaseTableRec* base = BaseTableOf(table);
    if (!base || !expr || !AcquireTable(table)) return 0;
    const CoordSysRec& cs = base->mapPart.coordsys;
    SearchCursor cursor{};
    const bool cursorOpen = SearchCursorOpen(&cursor, table) != 0;
    std::int16_t end = 0;
    std::int32_t row = 0;
    FetchRow(table, kFetchFirst, 0, nullptr, nullptr, &end);
    while (cursorOpen) {
        end = 0;
        const Flag16 loaded = FetchRow(table, kFetchNext, 0, &row, nullptr, &end);
        if (end) break;
        // A row that does not load is passed over; only the end flag stops the loop.
        if (!loaded) continue;
        MapObject o;
        InitMapObject(&o, kObjNone);
        IntPoint centre{};
        const bool located =
            SearchCursorFetch(&cursor, TableObjectRowOf(table, table->currentRow), 1, &o, nullptr) &&
            ObjGetCentroid(&o, &centre);
        // Freed on both outcomes, before a row without a centroid is skipped.
        ObjFreeData(&o);
        if (!located) continue;
        ValueCell v{};
        double x = 0;
        // The count before the evaluation shows whether this row queued errors; they are cleared
        // so that one bad row does not appear as a failure of the whole statement.
        const int before = ErrCount();
        const bool ok = EvaluateExpression(expr, &v) && ValueToDouble(&v, &x) && std::isfinite(x);
        FreeValue(&v);
        if (ErrCount() > before) ErrClear();
        // An exact comparison: a value that differs in the last digit from the ignored one is
        // kept.
        if (!ok || (ignore && x == ignored)) continue;
        DPoint d{};
        // Both forms are kept: the system's coordinates for bounds and cells, the internal ones
        // for loading without a writer.
        CSysIntToCoords(&centre, &d, &cs, 1);
        read_.push_back({d, centre, x});
    }
    SearchCursorClose(&cursor);
    ReleaseTable(table);
    // A table with no usable rows still counts as read; if the cursor did not open, the next call
    // tries again.
    wasRead_ = cursorOpen;
    return cursorOpen ? 1 : 0;
}

// In the source table's system. One point alone gives a box without width or height, and no points
// give false with the box unchanged.
bool GridPointSource::Bounds(DRect* box) const {
    if (read_.empty() || !box) return false;
    *box = DRect{read_[0].at.x, read_[0].at.y, read_[0].at.x, read_[0].at.y};
    for (const Centroid& p : read_) {
        box->x1 = std::min(box->x1, p.at.x), box->y1 = std::min(box->y1, p.at.y);
        box->x2 = std::max(box->x2, p.at.x), box->y2 = std::max(box->y2, p.at.y);
    }
    return true;
}

// Turns the rows read into one point for each occupied cell and sets minimum and maximum from the
// results. It starts from read_ each time, so it can be called again with another method. Returns
// 0 when no points remain.
Flag16 GridPointSource::GridPointsLoad(int method) {
    if (!GridPointsRead()) return 0;
    points.clear();
    points.reserve(read_.size());
    const bool cells = writer && writer->Rasterized();
    for (const Centroid& p : read_) {
        // The internal coordinates stay in place when there is no laid-out writer; then just the
        // points at the very same position are merged.
        GridPoint g{p.internal.x, p.internal.y, p.value};
        if (cells) {
            double c = 0, r = 0;
            writer->SourceToCells(p.at.x, p.at.y, &c, &r);
            // A point on the east or south edge lies in the last cell.
            g.column = std::clamp(static_cast<std::int32_t>(std::floor(c)), 0, writer->Columns() - 1);
            g.row = std::clamp(static_cast<std::int32_t>(std::floor(r)), 0, writer->Rows() - 1);
        }
        points.push_back(g);
    }
    // Points in one cell become one: 0 the mean, 1 the count, 2 the least,
    // 3 the greatest, any other method the sum.
    std::sort(points.begin(), points.end(), [](const GridPoint& a, const GridPoint& b) {
        return a.column != b.column ? a.column < b.column : a.row < b.row;
    });
    std::vector<GridPoint> merged;
    // The range of the merged values, not of the rows: with the sum it can go beyond any single
    // value. It becomes the range of the grid.
    minimum = DBL_MAX, maximum = -DBL_MAX;
    for (std::size_t i = 0; i < points.size();) {
        std::size_t j = i;
        double sum = 0, lo = DBL_MAX, hi = -DBL_MAX;
        while (j < points.size() && points[j].column == points[i].column && points[j].row == points[i].row) {
            const double v = points[j].value;
            sum += v, lo = std::min(lo, v), hi = std::max(hi, v);
            ++j;
        }
        const double n = static_cast<double>(j - i);
        // With 4, 6 and 11 in one cell: method 0 gives 7, method 1 gives 3, method 2 gives 4,
        // method 3 gives 11 and any other 21.
        const double value = method == 0   ? sum / n
                             : method == 1 ? n
                             : method == 2 ? lo
                             : method == 3 ? hi
                                           : sum;
        merged.push_back({points[i].column, points[i].row, value});
        minimum = std::min(minimum, value), maximum = std::max(maximum, value);
        // Jumps to the first point of the next cell; j is at least i + 1, so the loop ends.
        i = j;
    }
    points = std::move(merged);
    return points.empty() ? 0 : 1;
}

Flag16 GridClipUnion(TableRec* table, ValueCell* value) {
    if (!table || !value) return 0;
    // The value passed in is freed first, so it has to be initialised. Afterwards the caller frees
    // it on success and on failure alike.
    FreeValue(value);
    if (!ObjectsRunOp(kObjOpUnion, table, nullptr, nullptr, kGroupNone, nullptr, value)) return 0;
    // An operation that succeeds but leaves no object counts as a failure, as there would be
    // nothing to clip by.
    return value->type == kValObject && value->ptr ? 1 : 0;
}

// ---- the run --------------------------------------------------------------------

namespace {
// Travels through the progress task's data pointer. The flag lets GridCreateRun tell a failing
// plug-in from one that is done, since the step returns 0 for both.
struct GridRunState {
    InterpolatorPlugin* plugin;
    bool failed = false;
};
// Two seconds, in the hundredths that TickCount100 counts.
constexpr std::uint32_t kGridStepHundredths = 200;
}  // namespace

// One turn of the progress run: steps the plug-in until it is done, fails or the time for a turn
// is used up. Returns 1 when there is more to do, and 0 with the task marked done when it has
// ended.
Flag16 GridCreateStep(ProgressTask* task) {
    auto* run = static_cast<GridRunState*>(task->data);
    const std::uint32_t start = TickCount100();
    for (;;) {
        int done = 0;
        if (!run->plugin->Step(&done)) {
            run->failed = true;
            task->done = 1;
            return 0;
        }
        // One unit for each plug-in step, against the total from StepCount. The last step is
        // counted too, as this comes before the test for done.
        ProgressTaskAddDone(task, 1, 1);
        if (done) {
            task->done = 1;
            return 0;
        }
        // Tested after a step, so each turn makes some progress even when a single step takes
        // longer than the limit.
        if (TickCount100() - start >= kGridStepHundredths) return 1;
    }
}

namespace {
// Bit 22 of the "Feedback" setting: how long the steps of an interpolation take.
constexpr std::int32_t kFeedbackGridTiming = 1 << 22;

// Reads the setting each time it is asked; adding 4194304 to the number turns the timing on.
bool GridTimingOn() {
    PrepareRegistryRead(kRegRootLocalMachine, kRegCommonKey, nullptr, 0, "Feedback", kRegReadNumber);
    return (ReadRegistryValue(nullptr, 0) & kFeedbackGridTiming) != 0;
}

// The time a step took since `start`, on standard error; the clock starts again.
void GridTimingNote(const char* format, std::chrono::steady_clock::time_point* start) {
    const auto now = std::chrono::steady_clock::now();
    const double seconds = std::chrono::duration<double>(now - *start).count();
    // The format must hold exactly one floating-point conversion, such as %.3f, for the seconds.
    std::fprintf(stderr, format, seconds);
    std::fputc('\n', stderr);
    std::fflush(stderr);
    *start = now;
}
}  // namespace

// Drives the plug-in in its required order: Prepare with the parameters and points, then the
// steps, then Finish. The grid must be open and clipped beforehand, as cells can be written during
// the run.
Flag16 GridCreateRun(NamedParamListBase* params, GridPointSource* points, InterpolatorPlugin* plugin) {
    if (!params || !points || !plugin) return 0;
    const bool timing = GridTimingOn();
    auto clock = std::chrono::steady_clock::now();
    // A plug-in that could not prepare is neither stepped nor finished.
    if (!plugin->Prepare(params, points)) return 0;
    if (timing) GridTimingNote("Preprocessing took %.3f second(s)", &clock);
    GridRunState run{plugin};
    ProgressTask task;
    // At least one, so the progress total is not zero when the plug-in reports no steps.
    ProgressTaskInit(&task, &run, LoadResString(kStrGridInterpolating), 1,
                     std::max<std::int32_t>(1, plugin->StepCount()));
    task.step = GridCreateStep;
    const Flag16 ran = ProgressRun(&task);
    // Called whether the steps ended well or not, once Prepare has succeeded.
    plugin->Finish();
    if (timing) GridTimingNote("Interpolation took %.3f second(s)", &clock);
    return ran && !run.failed ? 1 : 0;
}

namespace {

std::string Quoted(const std::string& text) {
    // Room for each character doubled, two quotes and the terminator: a text of 3 characters gets
    // 10 bytes.
    std::vector<char> out(text.size() * 2 + 4);
    StrQuoteDouble(out.data(), text.c_str(), out.size());
    return out.data();
}

// The file form of the new grid: the one the statement's Type names, else
// the one the preferences name for new grids (else the engine's default).
std::string GridPreferredHandler(GridEngineRecord* ge, const std::string& asked) {
    char known[kGridHandlerNameSize] = {};
    // A name the engine does not know falls through to the preference. That one is not checked
    // here, since GridWriterCreate checks it and has the default to fall back on.
    if (ge && GridHandlerKnown(ge, asked.c_str(), known)) return known;
    char preferred[kGridPrefsHandlerSize + 1] = {};
    PrefsGet(preferred, kGridPrefsSection, kGridPrefsHandlerOffset, kGridPrefsHandlerSize);
    return preferred;
}

// Files already under the output name are moved aside, and moved back when
// the grid cannot be made.
struct SavedFiles {
    // Pairs of the original and the set-aside path. There is no destructor to settle them, so
    // after Keep each way out must call Restore or Drop.
    std::vector<std::pair<std::string, std::string>> moved;
    void Keep(const std::string& path) {
        if (PathAccess(path.c_str(), 0) != 0) return;
        const std::string aside = path + ".old~";
        // A file left under the set-aside name by an earlier run is removed, so the rename does
        // not meet it.
        PathRemove(aside.c_str());
        if (PathRename(path.c_str(), aside.c_str()) == 0) moved.push_back({path, aside});
    }
    void Restore() {
        for (auto& m : moved) {
            // The half-made new file goes first, to free the name for the old one.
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

// How the grid was made, in the new grid table's metadata, so that it can
// be made again with the same settings.
Flag16 WriteGridMetadata(GridRequest* rq, GridWriterObject* writer) {
    std::vector<std::pair<std::string, double>> params;
    for (const GridParam& p : rq->params) params.push_back({p.name, p.value});
    // Without a Use clause the spread follows from the inflections: 1 when they were given by
    // percent, else 0.
    const std::int32_t spread = rq->spread >= 0 ? rq->spread : (rq->byPercent ? 1 : 0);
    // Stops at the first group that fails. Of several clipping tables the first one is recorded.
    return writer->GridWriterWriteParams(params, rq->interpolator.c_str(), rq->version.c_str()) &&
           writer->GridWriterWriteMetadata(rq->table, rq->expr, rq->ignore ? &rq->ignored : nullptr,
                                           rq->handler.c_str()) &&
           writer->GridWriterSetCoordSys(&writer->GridCoordSys()) &&
           (rq->clipTables.empty() || writer->GridWriterWriteClipTable(rq->clipTables.front())) &&
           writer->GridWriterWriteInflections(spread, rq->roundBy);
}

// The box around a source box's corners in the grid's system; false when
// they do not go into it.
bool GridBoxInSystem(const CoordSysRec& source, const CoordSysRec& grid, DRect* box) {
    CoordTransform x{};
    MakeTransform(&x, &source, &grid);
    // The box is left exactly as it was, with no rounding from a way through longitude and
    // latitude.
    if (XformIsIdentity(&x)) return true;
    const DPoint corners[4] = {
        {box->x1, box->y1}, {box->x2, box->y1}, {box->x2, box->y2}, {box->x1, box->y2}};
    DPoint out[4] = {};
    GridCoordsBetween(source, grid, corners, out, 4);
    *box = DRect{out[0].x, out[0].y, out[0].x, out[0].y};
    for (const DPoint& p : out) {
        box->x1 = std::min(box->x1, p.x), box->y1 = std::min(box->y1, p.y);
        box->x2 = std::max(box->x2, p.x), box->y2 = std::max(box->y2, p.y);
    }
    // Coordinates that do not exist in the grid's system can come out infinite or not a number,
    // and the cell count would be meaningless.
    return std::isfinite(box->x1) && std::isfinite(box->y1) && std::isfinite(box->x2) &&
           std::isfinite(box->y2);
}

// The clipping step: the union of each clipping table and each clipping
// object become the writer's clip; false when one gives no area.
bool GridClipTable(GridRequest* rq, GridWriterObject* writer) {
    for (TableRec* t : rq->clipTables) {
        ValueCell united{};
        const bool ok = GridClipUnion(t, &united) && writer->GridWriterSetClip(&united);
        // Freed on both outcomes: the writer has made its own region from it.
        FreeValue(&united);
        if (!ok) return false;
    }
    for (const ValueCell& c : rq->clipObjects)
        if (!writer->GridWriterSetClip(&c)) return false;
    return true;
}

// Everything that can be checked without touching the disk comes first: plug-in, points, cell
// count, engine and aggregation. From SavedFiles::Keep on, each failure also removes the new file
// and moves the old one back.
Flag16 GridCreateFromRequest(GridRequest* rq) {
    BaseTableRec* base = BaseTableOf(rq->table);
    if (!base) return 0;
    InterpolatorPlugin* plugin = InterpolatorFind(rq->interpolator.c_str());
    if (!plugin) {
        ReportError(kSevError, kMsgGridNoInterpolator, rq->interpolator.c_str());
        return 0;
    }
    // Gives the plug-in back on each return below.
    struct PluginGuard {
        InterpolatorPlugin* p;
        ~PluginGuard() { InterpolatorRelease(&p); }
    } guard{plugin};
    const CoordSysRec& cs = base->mapPart.coordsys;
    const CoordSysRec& gridCs = rq->coordSysSet ? rq->coordSys : cs;
    GridWriterObject writer;
    GridPointSource source;
    // The writer has no cells yet; it is attached now and used by GridPointsLoad once
    // GridWriterRasterize has run.
    GridPointSourceInitEx(&source, rq->table, rq->expr, &writer, rq->ignore ? &rq->ignored : nullptr);
    DRect box{};
    if (!source.GridPointsRead() || !source.Bounds(&box)) {
        ReportError(kSevError, kMsgGridNoPoints, base->alias);
        return 0;
    }
    // The cells are counted over the points' box in the grid's system.
    if (!GridBoxInSystem(cs, gridCs, &box)) {
        ReportError(kSevError, kMsgGridTooLarge, base->alias);
        return 0;
    }
    double size = rq->cellSize;
    if (rq->cellBySize) {
        // The size is converted to the units of the grid's system, in which the box is measured.
        if (rq->cellUnits >= 0) UnitsConvert(&size, CSysGetUnits(&gridCs), rq->cellSize, rq->cellUnits);
    } else {
        // The count asked for applies to the shorter side. A box of 1000 by 400 with 20 cells
        // gives a size of 20, hence 51 columns and 21 rows without a border.
        const double least = std::min(box.x2 - box.x1, box.y2 - box.y1);
        size = rq->minCells > 0 ? least / rq->minCells : 0;
    }
    // Counted in floating point before anything is cast to an integer, so a tiny size cannot
    // overflow. A size of zero, as from points on one horizontal or vertical line with Min,
    // becomes a huge count and is refused.
    const double cells = size > 0 && std::isfinite(size)
                             ? (std::floor((box.x2 - box.x1) / size) + 1 + 2.0 * rq->border) *
                                   (std::floor((box.y2 - box.y1) / size) + 1 + 2.0 * rq->border)
                             : HUGE_VAL;
    // Written as "not at most" so that a count that is not a number is refused as well.
    if (!(cells <= kMaxGridCells) || rq->border < 0) {
        ReportError(kSevError, kMsgGridTooLarge, base->alias);
        return 0;
    }
    // The cells' edges: the west and north edges a border away from the points.
    const auto columns = static_cast<std::int32_t>(std::floor((box.x2 - box.x1) / size)) + 1 + 2 * rq->border;
    // The extra one gives a point on the far edge a cell of its own. A box of 95 by 42 with cells
    // of 10 and a border of 1 gives 9 + 1 + 2 = 12 columns and 4 + 1 + 2 = 7 rows.
    const auto rows = static_cast<std::int32_t>(std::floor((box.y2 - box.y1) / size)) + 1 + 2 * rq->border;
    // Asked for again because box has been changed to the grid's system, while GridWriterRasterize
    // expects the source's and converts it itself.
    DRect from{};
    source.Bounds(&from);
    if (!writer.GridWriterRasterize(&cs, &gridCs, &from, rows, columns, size, rq->border * size)) {
        ReportError(kSevError, kMsgGridTooLarge, base->alias);
        return 0;
    }
    // A short-lived engine, to learn that it works and which handler to use before any file is
    // moved; the writer makes its own. It is released after the handler lookup, which calls into
    // it.
    GridEngineTable probe{};
    if (!GridEngineTableMake(&probe)) return 0;
    const bool engineThere = GridEngineTableReady(probe);
    const std::string handler = GridPreferredHandler(engineThere ? probe.record : nullptr, rq->handler);
    GridEngineTableRelease(&probe);
    if (!engineThere) {
        ReportSimpleError(kMsgRasterEngineMissing);
        return 0;
    }
    NamedParamList* params = ParamListNew();
    if (!params) return 0;
    struct ParamGuard {
        NamedParamList* p;
        ~ParamGuard() { p->Release(); }
    } paramGuard{params};
    for (const GridParam& p : rq->params) params->Set(p.name.c_str(), p.value);
    // Set after the statement's own parameters, so the real size of the grid wins over a parameter
    // of the same name.
    params->Set("Grid Height", rows);
    params->Set("Grid Width", columns);
    // Starts as 0, which is the mean.
    double method = 0;
    params->Get("Aggregation Method", &method);
    if (!source.GridPointsLoad(static_cast<int>(method))) {
        ReportError(kSevError, kMsgGridNoPoints, base->alias);
        return 0;
    }
    SavedFiles saved;
    // Before the create, which writes to this same path.
    saved.Keep(rq->file);
    if (!writer.GridWriterCreate(rq->file.c_str(), handler.c_str(), source.minimum, source.maximum,
                                 &rq->inflections)) {
        saved.Restore();
        ReportError(kSevError, kMsgGridCannotCreate, rq->file.c_str());
        return 0;
    }
    // The clip must be complete before the run, as WriteCell tests it for each cell it is given.
    if (!GridClipTable(rq, &writer)) {
        // Closed before its file is removed and the old one takes the name again.
        writer.CloseOutput();
        PathRemove(rq->file.c_str());
        saved.Restore();
        ReportError(kSevError, kMsgGridClipTable);
        return 0;
    }
    bool ran = GridCreateRun(params, &source, plugin) != 0;
    params->Remove("Grid Height");
    params->Remove("Grid Width");
    // Percentages can be turned into values only now, when the histogram holds all cells, and
    // before the close, as the engine sets them on the open grid.
    if (ran && rq->byPercent) {
        OvInflectionBlock scaled = rq->inflections;
        ran = writer.GridWriterScaleValues(&scaled, rq->roundBy) != 0;
    }
    // A grid that does not close properly counts as failed, even if all its cells were written.
    if (!writer.CloseOutput()) ran = false;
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
    // The same alias is not enough: the table must be a raster one, and its definition file the
    // very one this grid would get, which the comparison of absolute paths below decides.
    if (FindTableByName(openAlias, nullptr, &open) && open && RasterPartOf(open)) {
        const BaseTableRec* openBase = BaseTableOf(open);
        char openPath[kPathSize] = {};
        if (openBase && openBase->definition > 0) FileGetPath(openBase->definition, openPath);
        char wanted[kPathSize] = {};
        StrCopyBounded(wanted, definition, sizeof wanted);
        if (openPath[0] && PathMakeAbsoluteChecked(openPath) && PathMakeAbsoluteChecked(wanted) &&
            std::strcmp(openPath, wanted) == 0) {
            // How the grid was made is written first: the reopen tells the
            // grid's windows, whose themes read it.
            const Flag16 written = WriteGridMetadata(rq, &writer);
            return RasterTableReopen(rq->file.c_str(), openAlias, 1) && written ? 1 : 0;
        }
    }
    // A definition left from an earlier grid would describe the old file, so it is removed before
    // a new one is registered.
    PathRemove(definition);
    // Two statements in one text: the first writes the definition file for the grid, the second
    // opens that definition as a table.
    const std::string text = "Register Table " + Quoted(rq->file) + " Type \"GRID\" Into " +
                             Quoted(definition) + "\nOpen Table " + Quoted(definition);
    if (!RunStatementText(text.c_str(), 1)) return 0;
    // After the opening, as the metadata is written through the open table.
    return WriteGridMetadata(rq, &writer);
}

}  // namespace

// The request lives for this one call, so its expression and clipping objects are freed on return,
// whatever the outcome.
Flag16 CreateGridStatement() {
    GridRequest rq;
    if (!ParseRequest(&rq)) return 0;
    return GridCreateFromRequest(&rq);
}
