// A shapefile as a table: every shape record becomes the object of the row of
// the same number, stored in the table's map part under a progress run; and
// the metadata keys that keep a shapefile table's coordinate system, cache
// setting and default styles in its definition.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "coordsys/prjlist.h"
#include "core/charset.h"
#include "core/errors.h"
#include "core/file.h"
#include "core/messages.h"
#include "core/path.h"
#include "core/progress.h"
#include "core/strings.h"
#include "core/utils.h"
#include "geometry/mapobject.h"
#include "geometry/objderived.h"
#include "geometry/objstyle.h"
#include "geometry/rect.h"
#include "res/msgids.h"
#include "tables/mappart.h"
#include "tables/maptree.h"
#include "tables/metadata.h"
#include "tables/shapefile.h"
#include "tables/tablerec.h"

namespace {

// The state of one conversion, set up by ShapefileOpenTable, run by Convert, and handed to
// ConvertStep and ConvertText through task->data. The shape, the object and the vectors are used
// again for each record, so nothing in them outlasts the record being built.
struct Conversion {
    const ShapefileTableSpec* spec;
    ShapefileReader* reader;
    TableRec* table;
    BaseTableRec* base;
    MapPartWriteContext ctx;
    ShapefileShape shape;
    MapObject object;
    // Scratch for the part being converted: ToInternal and AddTriangles resize both vectors and
    // overwrite what the last call left.
    std::vector<DPoint> coords;
    std::vector<IntPoint> nodes;
    // The sections of the shape being built: their node counts and nodes,
    // put into the object in one pass when every part is read.
    std::vector<std::int32_t> partCounts;
    std::vector<IntPoint> partNodes;
    std::int32_t rows;
    // Counts from 1 through `order`; in a sorted load it is a position there, and the record
    // number is order[next - 1].
    std::int32_t next;  // the row read next
    // Counts the records without an object too, so processed - nulls is the number of objects
    // stored.
    std::int32_t processed;
    std::int32_t nulls;
    // The object kind of the file's shape type, used only for the progress text; BuildObject takes
    // the kind from each record.
    int kind;
    // Set when a record could not be read, built or stored, so that Convert can tell this from a
    // run that stopped for another reason.
    bool failed;
    // The records in the order their objects go into the tree (spatial), and
    // the tree's bulk-load state.
    std::vector<std::int32_t> order;
    // Begun and ended in Convert whatever the number of records, but only the sorted way of
    // storing uses it.
    MapTreeAppendState* append;
};

// Where the centre of a shape's box falls along a Hilbert curve over the
// file's box: records near each other on the curve are near on the map, so
// their objects fill the tree's leaves as neighbours.
std::uint64_t ShapeCurveKey(const ShapefileShape& s, const ShapefileHeader& h) {
    // With 65536 cells a side, a key is below 2^32.
    constexpr std::uint32_t kSide = 1u << 16;
    // For a point only the first two box values are read, as its x and y.
    const bool point = ShapefileObjectKind(s.shapeType) == kObjPoint;
    const double cx = point ? s.box[0] : (s.box[0] + s.box[2]) / 2;
    const double cy = point ? s.box[1] : (s.box[1] + s.box[3]) / 2;
    // Gives a cell from 0 to 65535: with lo 0 and hi 100, 25 falls in cell 16384 and 100 in 65535.
    // A file box without width, a value below it and a NaN all give 0, so the cast to unsigned
    // only meets fractions between 0 and 1.
    auto cell = [&](double v, double lo, double hi) {
        const double f = hi > lo ? (v - lo) / (hi - lo) : 0.0;
        if (!(f > 0)) return 0u;
        return f >= 1 ? kSide - 1 : static_cast<std::uint32_t>(f * kSide);
    };
    std::uint32_t x = cell(cx, h.xMin, h.xMax), y = cell(cy, h.yMin, h.yMax);
    std::uint64_t d = 0;
    // From the highest bit down, each pass picks a quarter of the square that is left. (3 * rx) ^
    // ry numbers the quarters 0, 1, 2, 3 for (0,0), (0,1), (1,1), (1,0), and side * side is the
    // number of cells in each, so the first pass adds 0 to 3 times 2^30.
    for (std::uint32_t side = kSide / 2; side > 0; side /= 2) {
        const std::uint32_t rx = (x & side) ? 1 : 0, ry = (y & side) ? 1 : 0;
        d += static_cast<std::uint64_t>(side) * side * ((3 * rx) ^ ry);
        // The two quarters with ry 0 hold the curve turned, so x and y are mirrored and swapped
        // for the passes below. Without this, the end of one quarter would not meet the start of
        // the next. The flip changes the higher bits too, but they are not looked at again.
        if (ry == 0) {
            if (rx == 1) {
                x = kSide - 1 - x;
                y = kSide - 1 - y;
            }
            std::swap(x, y);
        }
    }
    return d;
}

// From this many records on the tree is built in one sorted pass. Its order
// is the order a map draws the objects in; a small file keeps the order of its
// records, as inserting them one at a time gives it.
constexpr std::int32_t kSortedLoadRecords = 4096;

// Reads every record's box (the conversion reads the rest) and orders the
// records along the curve (a small file keeps its records' order); false
// after a report when a record cannot be read.
bool OrderRecords(Conversion& c) {
    c.order.clear();
    if (c.rows < kSortedLoadRecords) {
        for (std::int32_t n = 1; n <= c.rows; ++n) c.order.push_back(n);
        return true;
    }
    std::vector<std::pair<std::uint64_t, std::int32_t>> keyed;
    keyed.reserve(static_cast<std::size_t>(c.rows > 0 ? c.rows : 0));
    const ShapefileHeader& h = c.reader->MainHeader();
    for (std::int32_t n = 1; n <= c.rows; ++n) {
        // Fills the same shape that ConvertStep reads into later; only the key is kept from here.
        if (!c.reader->ReadShapeBox(n, &c.shape)) return false;
        keyed.push_back({ShapeCurveKey(c.shape, h), n});
    }
    // Pairs compare by key and then by record number, so records in the same cell keep their file
    // order and the result is the same on each run.
    std::sort(keyed.begin(), keyed.end());
    c.order.reserve(keyed.size());
    for (const auto& k : keyed) c.order.push_back(k.second);
    return true;
}

// Converts `count` points from point `first` on and leaves them in c.nodes until the next call.
// The points are x, y pairs in one array, so point 3 begins at element 6.
void ToInternal(Conversion& c, std::int32_t first, std::int32_t count) {
    c.coords.resize(static_cast<std::size_t>(count));
    c.nodes.resize(static_cast<std::size_t>(count));
    const double* p = c.shape.points.data() + 2 * static_cast<std::ptrdiff_t>(first);
    for (std::int32_t i = 0; i < count; ++i)
        c.coords[static_cast<std::size_t>(i)] = DPoint{p[2 * i], p[2 * i + 1]};
    // With no points both vectors are empty, and the conversion is not called.
    if (count > 0)
        CSysCoordsToInt(c.coords.data(), c.nodes.data(), &c.spec->coordSys,
                        static_cast<std::uint32_t>(count));
}

// One part of the shape as a section; a ring without its closing point, and
// a ring of fewer than three nodes is no ring.
void AddSection(Conversion& c, std::int32_t first, std::int32_t count, bool ring) {
    ToInternal(c, first, count);
    std::int32_t n = count;
    // The ends are compared after conversion to integers, so a ring whose ends differ only by less
    // than the map can hold counts as closed too. Five nodes with equal ends are kept as four.
    if (ring && n > 1 && c.nodes[0].x == c.nodes[static_cast<std::size_t>(n - 1)].x &&
        c.nodes[0].y == c.nodes[static_cast<std::size_t>(n - 1)].y)
        --n;
    // Tested after the closing node is taken off: a ring A, B, A comes down to two nodes and is
    // dropped.
    if (ring && n < 3) return;
    if (n < 1) return;
    c.partCounts.push_back(n);
    // Copies only the first n nodes, which leaves the closing one behind. The counts and nodes
    // must grow together, as ObjAppendSections splits the one by the other.
    c.partNodes.insert(c.partNodes.end(), c.nodes.begin(), c.nodes.begin() + n);
}

// The triangles of a multipatch strip or fan, each a ring of three.
void AddTriangles(Conversion& c, std::int32_t first, std::int32_t count, bool fan) {
    // Makes count - 2 triangles, and none from fewer than three points. Five points from 10 on
    // give 10-11-12, 11-12-13, 12-13-14 as a strip, and 10-11-12, 10-12-13, 10-13-14 as a fan.
    for (std::int32_t i = 2; i < count; ++i) {
        std::int32_t a = fan ? first : first + i - 2;
        std::int32_t idx[3] = {a, first + i - 1, first + i};
        const double* p = c.shape.points.data();
        c.coords.resize(3);
        c.nodes.resize(3);
        for (int k = 0; k < 3; ++k) c.coords[k] = DPoint{p[2 * idx[k]], p[2 * idx[k] + 1]};
        CSysCoordsToInt(c.coords.data(), c.nodes.data(), &c.spec->coordSys, 3);
        c.partCounts.push_back(3);
        c.partNodes.insert(c.partNodes.end(), c.nodes.begin(), c.nodes.end());
    }
}

// The object of the shape just read; false when it could not be built (with
// a report), true with kind 0 for a shape that has none.
bool BuildObject(Conversion& c) {
    // The object still holds the previous record's data, which must go before it is set up again.
    ObjFreeData(&c.object);
    InitMapObject(&c.object, kObjNone);
    const ShapefileShape& s = c.shape;
    // Taken from the record, not the file, so a null shape among polygons comes out as kind 0 and
    // leaves its row without an object.
    int kind = ShapefileObjectKind(s.shapeType);
    if (kind == 0 || s.pointCount == 0) return true;
    const ShapefileTableSpec& spec = *c.spec;
    // The current style goes on first; the cases below then put the table's own symbol, pen or
    // brush over it.
    if (!ObjSetKind(&c.object, static_cast<ObjectKind>(kind), 0) || !ObjApplyCurrentStyle(&c.object))
        return false;
    MapObject& o = c.object;
    bool ok = true;
    switch (kind) {
        // A point is complete once its position and symbol are set, so it returns here without the
        // ObjRecalc the other kinds go through.
        case kObjPoint:
            ToInternal(c, 0, 1);
            ObjSetPointAndSymbol(&o, &c.nodes[0], &spec.styles.symbol);
            return true;
        case kObjMultipoint:
            ToInternal(c, 0, s.pointCount);
            o.u.multipoint.symbol = spec.styles.symbol;
            ok = ObjMultipointAppend(&o, s.pointCount, c.nodes.data()) != 0;
            break;
        case kObjPolyline:
        case kObjRegion: {
            bool region = kind == kObjRegion;
            if (region) {
                o.pen = spec.styles.regionPen;
                o.brush = spec.styles.brush;
            } else {
                o.pen = spec.styles.linePen;
            }
            // Emptied for each shape, or the sections of the one before would be added again.
            c.partCounts.clear();
            c.partNodes.clear();
            for (std::int32_t i = 0; i < s.partCount; ++i) {
                std::int32_t first = s.partStarts[static_cast<std::size_t>(i)];
                // A part ends where the next begins, and the last at the end of the points: with
                // 10 points and starts 0 and 4, the parts have 4 and 6 points.
                std::int32_t end =
                    i + 1 < s.partCount ? s.partStarts[static_cast<std::size_t>(i + 1)] : s.pointCount;
                // Shapes without part types get 5 here, which takes the AddSection way below; only
                // 0 (strip) and 1 (fan) are cut into triangles.
                int type = s.partTypes.empty() ? 5 : s.partTypes[static_cast<std::size_t>(i)];
                if (type == 0 || type == 1)
                    AddTriangles(c, first, end - first, type == 1);
                else
                    AddSection(c, first, end - first, region);
            }
            ok = ObjAppendSections(&o, static_cast<int>(c.partCounts.size()), c.partCounts.data(),
                                   c.partNodes.data()) != 0;
            if (ok && ObjSectionCount(&o) == 0) {
                // Nothing drawable in it: the row gets no object.
                ObjFreeData(&o);
                InitMapObject(&o, kObjNone);
                return true;
            }
            break;
        }
        default:
            break;
    }
    // Its result says whether rings moved, not whether it worked.
    if (ok) ObjRecalc(&o, 1);
    // The general message is only for a failure that nothing has reported yet, so that a closer
    // report is not followed by a vaguer one.
    if (!ok && ErrCount() == 0)
        ReportError(kSevError, kMsgShapefileDamaged, c.reader->MainPath().c_str(), "");
    return ok;
}

// One slice of the work, with its place kept in the Conversion between calls. It returns 1 when
// its time is up with work perhaps left, 0 with task->done set at the end, and 0 without it on a
// failure.
Flag16 ConvertStep(ProgressTask* task) {
    auto* c = static_cast<Conversion*>(task->data);
    std::uint32_t start = TickCount100();
    while (c->next <= c->rows) {
        // `next` moves on before the record is read, while n stays the record's own number for the
        // store calls below.
        std::int32_t n = c->order[static_cast<std::size_t>(c->next++ - 1)];
        if (!c->reader->ReadShape(n, &c->shape) || !BuildObject(*c)) {
            c->failed = true;
            return 0;
        }
        ++c->processed;
        // A record without an object is counted and its row left as it is. Otherwise both ways of
        // storing are given n, so the object belongs to the row of its record whatever order the
        // tree is filled in.
        if (c->object.kind == kObjNone) {
            ++c->nulls;
        } else if (!(c->rows < kSortedLoadRecords
                         ? MapPartStoreObject(&c->ctx, &c->base->mapPart, &c->object, n, -1)
                         : MapPartStoreSorted(&c->ctx, &c->base->mapPart, c->append, &c->object, n))) {
            c->failed = true;
            return 0;
        }
        ProgressAdvance(task, static_cast<double>(c->processed) / c->rows, 1.0, 0);
        // Tested after a record is done, so each call gets at least one further however slow it
        // is. The unsigned difference stays right when the tick count wraps. If time runs out on
        // the last record, the next call finds the loop over and sets done.
        if (TickCount100() - start >= 200) return 1;
    }
    task->done = 1;
    return 0;
}

const char* ConvertText(ProgressTask* task, char* buffer) {
    auto* c = static_cast<Conversion*>(task->data);
    MessageId word = c->kind == 1    ? kStrShapefilePoints
                     : c->kind == 4  ? kStrShapefilePolylines
                     : c->kind == 5  ? kStrShapefileRegions
                     : c->kind == 13 ? kStrShapefileMultipoints
                                     : kStrShapefileNullShapes;
    std::string processed = std::to_string(c->processed);
    // For a file of null shapes the second number is the nulls themselves; for the others it is
    // the objects made, such as 97 after 100 records with 3 nulls.
    std::string second = std::to_string(c->kind == 0 ? c->nulls : c->processed - c->nulls);
    std::string text = MessageFill(LoadResString(kMsgShapefileProgress),
                                   {processed.c_str(), second.c_str(), LoadResString(word)});
    // The caller's buffer must have room for 256 characters; longer text is cut.
    StrCopyBounded(buffer, text.c_str(), 256);
    return buffer;
}

// The records into the map part; the part is already made and closed.
bool Convert(Conversion& c) {
    ShapefileReader& r = *c.reader;
    if (!r.Open()) {
        ReportError(kSevError, kMsgFileExamineFailed, r.MainPath().c_str());
        return false;
    }
    // Kept apart from `ok`, which later steps may clear, so that the table is released exactly
    // when it was acquired.
    bool ok = AcquireTable(c.table) != 0;
    bool acquired = ok;
    if (ok) {
        c.rows = c.base->file.rowCount;
        // Each row takes the shape of its number: the three files must hold as many.
        if (c.rows != r.RecordCount()) {
            // The first number that one side has and the other lacks: 10 rows against 8 records
            // reports 9.
            std::int32_t at = (c.rows < r.RecordCount() ? c.rows : r.RecordCount()) + 1;
            ReportError(kSevError, kMsgShapefileIndexMismatch, r.IndexPath().c_str(),
                        std::to_string(at).c_str());
            ok = false;
        }
    }
    // The objects go into the tree in one sorted pass, as a bulk load would build it.
    ok = ok && OrderRecords(c);
    // Also kept apart from `ok`: a part that was opened is closed below even when the conversion
    // fails.
    bool mapOpen = ok && MapPartOpen(&c.base->mapPart, kFileAccessUpdate) != 0;
    ok = ok && mapOpen;
    if (ok) {
        c.append = MapTreeAppendBegin();
        MapPartWriteBegin(&c.ctx, &c.base->mapPart);
        ProgressTask task;
        std::string title = MessageFill(LoadResString(kMsgShapefileReading), {c.spec->alias});
        // The total is at least 1, even for a table without rows, where the step has nothing to do
        // and sets done at once.
        ProgressTaskInit(&task, &c, title.c_str(), 1, c.rows > 0 ? c.rows : 1);
        task.step = ConvertStep;
        task.statusText = ConvertText;
        // Only `next` needs a start value; the counts and `failed` are still zero from the
        // Conversion c{} in ShapefileOpenTable.
        c.next = 1;
        Flag16 ran = ProgressRun(&task);
        ok = ran && !c.failed;
        // Speaks only for a run that stopped without a failed record and without a report, so the
        // user is told once why there is no table.
        if (!ok && !c.failed && ErrCount() == 0) ReportError(kSevError, kMsgShapefileStopped, c.spec->alias);
        MapPartWriteEnd(&c.ctx, &c.base->mapPart);
        // MapTreeAppendEnd stands first in the condition so that it is called after a failed run
        // too; the other way round, `ok` being false would skip it and leave the bulk load open.
        if (!MapTreeAppendEnd(c.append) && ok) {
            ok = false;
            if (ErrCount() == 0) ReportError(kSevError, kMsgShapefileStopped, c.spec->alias);
        }
        c.append = nullptr;
    }
    if (mapOpen && !MapPartClose(&c.base->mapPart)) ok = false;
    if (acquired) ReleaseTable(c.table);
    r.Close();
    // The last object built is still held here; BuildObject frees only the one before it.
    ObjFreeData(&c.object);
    return ok;
}

// Gives the base record a map part in the table spec's coordinate system, beside
// the definition; a part that is not to be kept goes with the table.
bool MakeMapPart(BaseTableRec* b, const ShapefileTableSpec* spec) {
    if (!MapPartInit(&b->mapPart, kStorageMapFile, b, -1, &spec->coordSys, 1, 1)) {
        if (ErrCount() == 0) ReportError(kSevError, kMsgCannotChange, b->alias);
        return false;
    }
    // ShapefileOpenTable takes this back with 0 when the conversion fails, before it tears the
    // part down.
    TableSetObjectBase(b, 1);
    return true;
}

std::string FlagText(bool on) {
    return on ? "TRUE" : "FALSE";
}

// A key with an empty value counts as missing. The value is cleared first, so it is a valid string
// even when nothing is found.
bool Present(MetadataNode* tree, const char* key, char* value, int size) {
    value[0] = '\0';
    return MetadataGet(tree, key, value, size) > 0 && value[0] != '\0';
}

// Reads up to the first character that is no digit, and gives 0 for text without a number. Where
// long has 64 bits, an unsigned value such as 4294967295 passes through here as -1 and is whole
// again when the caller casts it to uint32_t.
std::int32_t Decimal(const char* text) {
    return static_cast<std::int32_t>(std::strtol(text, nullptr, 10));
}

}  // namespace

// The zeroing leaves coordSysSet and styleFlags at 0, so WriteTableMetadataKeys writes neither a
// clause nor styles until a caller sets them. The styles are filled in all the same, as the
// conversion uses them without looking at the flags.
void ShapefileSpecInit(ShapefileTableSpec* spec) {
    std::memset(spec, 0, sizeof *spec);
    spec->styles.linePen = CurrentStyles.linePen;
    spec->styles.regionPen = CurrentStyles.borderPen;
    spec->styles.brush = CurrentStyles.brush;
    spec->styles.symbol = CurrentStyles.symbol;
    spec->persistentCache = 1;
}

void ShapefileDefaultCoordSys(ShapefileTableSpec* spec) {
    std::string clause;
    if (ShapefilePrjClause(spec->path, &clause) && ClauseToCoordSys(&spec->coordSys, clause.c_str(), 1)) {
        spec->coordSysSet = 1;
        return;
    }
    // Without one: plain coordinates in metres over the shapes' box, widened.
    DRect box{0, 0, 1, 1};
    ShapefileHeader h{};
    try {
        ShapefileMain main(spec->path);
        h = main.header;
    } catch (...) {
        // The open reports the file when it reads it.
        ErrClear();
        // coordSysSet is not set on this path, unlike the one below, so longitude and latitude
        // stand in here without being marked as chosen.
        CSysDefaultLonLat(&spec->coordSys);
        return;
    }
    // A box with an infinite or NaN side, or with its corners reversed, is passed over and the
    // unit box stays.
    if (std::isfinite(h.xMin) && std::isfinite(h.yMin) && std::isfinite(h.xMax) && std::isfinite(h.yMax) &&
        h.xMax >= h.xMin && h.yMax >= h.yMin)
        box = DRect{h.xMin, h.yMin, h.xMax, h.yMax};
    double w = box.x2 - box.x1, ht = box.y2 - box.y1;
    // Half the longer side, plus 1 so that a file with a single point still gets bounds with an
    // area. A box of 100 by 40 from the origin has a margin of 51 and bounds of (-51, -51) (151,
    // 91).
    double margin = (w > ht ? w : ht) * 0.5 + 1.0;
    char text[256];
    // Seventeen significant digits bring a double back unchanged from its text.
    std::snprintf(text, sizeof text, "CoordSys NonEarth Units \"m\" Bounds (%.17g, %.17g) (%.17g, %.17g)",
                  box.x1 - margin, box.y1 - margin, box.x2 + margin, box.y2 + margin);
    if (!ClauseToCoordSys(&spec->coordSys, text, 1)) CSysDefaultLonLat(&spec->coordSys);
    spec->coordSysSet = 1;
}

Flag16 ShapefileOpenForTable(const char* path, int* kind) {
    *kind = 0;
    try {
        ShapefileReader reader(path);
        // Every record is read once: a damaged file is refused before its
        // table is written, rather than when it opens.
        ShapefileShape shape;
        bool ok = reader.Open() != 0;
        // Stops at the first record that cannot be read. The shapes themselves are not kept; only
        // the file's kind goes back to the caller.
        for (std::int32_t n = 1; ok && n <= reader.RecordCount(); ++n) ok = reader.ReadShape(n, &shape);
        reader.Close();
        if (!ok) {
            ReportError(kSevError, kMsgShapefileNotOpened, path ? path : "");
            return 0;
        }
        *kind = ShapefileObjectKind(reader.ShapeType());
        return 1;
    } catch (...) {
        ReportError(kSevError, kMsgShapefileNotOpened, path ? path : "");
        return 0;
    }
}

Flag16 ShapefileOpenTable(const ShapefileTableSpec* spec) {
    TableRec* t = nullptr;
    if (!FindTableByNameEx(spec->alias, nullptr, &t, 1)) t = nullptr;
    // Only a base table with at least one base record can take the objects; for others the
    // function returns 0 before it has changed anything.
    BaseTableRec* b = t && t->kind == kTableBase && t->baseCount > 0 ? t->bases[0] : nullptr;
    if (!b) return 0;
    // Held through the conversion and set to 255 at the end, on success and failure alike. A
    // return added in between would leave the table locked.
    t->lockFlag = 1;
    Conversion c{};
    c.spec = spec;
    c.table = t;
    c.base = b;
    InitMapObject(&c.object, kObjNone);
    bool ok = false;
    try {
        ShapefileReader reader(spec->path);
        c.reader = &reader;
        c.kind = ShapefileObjectKind(reader.ShapeType());
        ok = MakeMapPart(b, spec);
        // A cache to keep is written under its work name and put in place
        // when whole, its stamp last: a run cut short leaves none that
        // passes for whole.
        char definition[kPathSize] = {};
        // Keeping needs a definition file to put the cache beside; without one the objects are
        // converted all the same and go with the table.
        const bool keep = ok && spec->persistentCache && b->definition > 0;
        if (keep) {
            FileGetPath(b->definition, definition);
            ok = MapPartRename(&b->mapPart, ShapefileCacheWorkPath(definition).c_str()) != 0;
        }
        if (ok) ok = Convert(c);
        // Comes before the stamp, which records the sizes of the map and id files under the
        // definition's name and would not find them under the work name.
        if (ok && keep) ok = MapPartRename(&b->mapPart, definition) != 0;
        // A stamp that could not be written does not fail the open: the delete flag stays on, so
        // the files go with the table and the next open converts again.
        if (ok) {
            // A kept cache stays beside the definition for the next open.
            if (keep && ShapefileCacheStamp(definition, spec->path, b->file.rowCount))
                b->mapPart.flags &= static_cast<std::uint16_t>(~kMapPartDeleteFiles);
        } else if (b->mapPart.storage) {
            // Nothing half-converted is left: the objects and their files go.
            TableSetObjectBase(b, 0);
            MapPartTeardown(&b->mapPart);
        }
    } catch (...) {
        ReportError(kSevError, kMsgShapefileNotOpened, spec->path);
        ok = false;
    }
    t->lockFlag = 255;
    return ok ? 1 : 0;
}

Flag16 ShapefileWriteMetadata(MetadataNode* tree, const ShapefileTableSpec* spec) {
    if (!tree || !spec) return 0;
    const bool ok =
        MetadataSet(tree, "\\Shapefile\\PersistentCache", FlagText(spec->persistentCache != 0).c_str());
    return WriteTableMetadataKeys(tree, spec) && ok ? 1 : 0;
}

Flag16 WriteTableMetadataKeys(MetadataNode* tree, const ShapefileTableSpec* spec) {
    if (!tree || !spec) return 0;
    bool ok = true;
    if (MetadataIsEmpty(tree)) ok = MetadataSet(tree, "\\IsReadOnly", "FALSE");
    char clause[512];
    // The clause is held to 300, which fits the 301-character buffer ShapefileCoordSys reads it
    // back into.
    if (spec->coordSysSet && CoordSysToClause(&spec->coordSys, clause, 300, 1))
        ok = MetadataSet(tree, "\\Spatial Reference\\Geographic\\Projection\\Clause", clause) && ok;
    // `ok` stands after the call, so a key that fails does not keep the later ones from being
    // written; the result is still 0 at the end.
    auto number = [&](const char* key, long v) {
        ok = MetadataSet(tree, key, std::to_string(v).c_str()) && ok;
    };
    const ShapefileStyles& s = spec->styles;
    if (spec->styleFlags & kShapeStyleSymbol) {
        const SymbolStyle& y = s.symbol;
        number("\\DefaultStyles\\Symbol\\Type", y.kind);
        number("\\DefaultStyles\\Symbol\\Pointsize", y.size);
        number("\\DefaultStyles\\Symbol\\Color", static_cast<long>(y.colour));
        if (y.kind == kSymbolVector || y.kind == kSymbolFont)
            number("\\DefaultStyles\\Symbol\\Code", y.shape);
        if (y.kind == kSymbolFont) {
            ok = MetadataSet(tree, "\\DefaultStyles\\Symbol\\Font\\Description", y.fontName) && ok;
            // The flags are kept as two numbers, the low byte and the rest: 513 is written as 1
            // and 2, and ShapefileDefaultStyles puts them together as 1 + 256 * 2.
            number("\\DefaultStyles\\Symbol\\Font\\Style", static_cast<long>(y.fontFlags % 256));
            number("\\DefaultStyles\\Symbol\\Font\\ExtStyle", static_cast<long>(y.fontFlags / 256));
            char rotation[32];
            // The rotation is held in tenths of a degree and written in degrees: 455 becomes 45.5.
            std::snprintf(rotation, sizeof rotation, "%g", y.rotation / 10.0);
            ok = MetadataSet(tree, "\\DefaultStyles\\Symbol\\Font\\Rotation", rotation) && ok;
        }
        if (y.kind == kSymbolBitmap) {
            ok = MetadataSet(tree, "\\DefaultStyles\\Symbol\\Bitmap\\Name", y.bitmapName) && ok;
            ok = MetadataSet(tree, "\\DefaultStyles\\Symbol\\Bitmap\\OverrideColor",
                             FlagText(y.bitmapStyle & 2).c_str()) &&
                 ok;
            ok = MetadataSet(tree, "\\DefaultStyles\\Symbol\\Bitmap\\Transparent",
                             FlagText(y.bitmapStyle & 1).c_str()) &&
                 ok;
            ok = MetadataSet(tree, "\\DefaultStyles\\Symbol\\Bitmap\\NativeSize",
                             FlagText(y.bitmapStyle & 8).c_str()) &&
                 ok;
        }
    }
    auto pen = [&](const char* group, const PenStyle& p) {
        std::string base = std::string("\\DefaultStyles\\") + group + "\\";
        number((base + "LineWidth").c_str(), p.width);
        number((base + "LineStyle").c_str(), static_cast<long>(p.extra));
        number((base + "Color").c_str(), static_cast<long>(p.colour));
        number((base + "Pattern").c_str(), static_cast<long>(p.pattern));
    };
    if (spec->styleFlags & kShapeStyleLinePen) pen("LinePen", s.linePen);
    if (spec->styleFlags & kShapeStyleRegionPen) pen("Pen", s.regionPen);
    if (spec->styleFlags & kShapeStyleBrush) {
        number("\\DefaultStyles\\Brush\\Pattern", static_cast<long>(s.brush.pattern));
        number("\\DefaultStyles\\Brush\\Forecolor", static_cast<long>(s.brush.foreColour));
        number("\\DefaultStyles\\Brush\\Backcolor", static_cast<long>(s.brush.backColour));
    }
    return ok ? 1 : 0;
}

Flag16 ShapefilePersistentCache(MetadataNode* tree) {
    if (!tree || MetadataIsEmpty(tree)) return 0;
    char v[32];
    if (!Present(tree, "\\Shapefile\\PersistentCache", v, sizeof v)) return 0;
    // Any value but FALSE, in either case, means a kept cache; a key that is missing or empty
    // means none, though a new spec starts with the cache on.
    return StrEqualNoCase(v, "FALSE") ? 0 : 1;
}

Flag16 ShapefileCoordSys(MetadataNode* tree, CoordSysRec* cs) {
    if (!tree || MetadataIsEmpty(tree)) return 0;
    char v[301];
    if (!Present(tree, "\\Spatial Reference\\Geographic\\Projection\\Clause", v, sizeof v)) return 0;
    // The word FALSE in place of a clause means that no coordinate system is given.
    if (StrEqualNoCase(v, "FALSE")) return 0;
    return ClauseToCoordSys(cs, v, 1);
}

// Reads over the styles the caller passes in: a missing key leaves its field alone, and flags are
// added but not cleared. The 1 returned says that the tree had something in it, not that a style
// was found, which only the flags tell.
Flag16 ShapefileDefaultStyles(MetadataNode* tree, ShapefileStyles* s, std::uint8_t* flags) {
    if (!tree || MetadataIsEmpty(tree)) return 0;
    char v[64];
    // Leaves the text in the shared `v`, so a value must be used before the next key is asked for.
    // One key is enough to set the flag of its whole group.
    auto get = [&](const char* key, std::uint8_t flag) {
        if (!Present(tree, key, v, sizeof v)) return false;
        *flags |= flag;
        return true;
    };
    auto pen = [&](const char* group, PenStyle* p, std::uint8_t flag) {
        std::string base = std::string("\\DefaultStyles\\") + group + "\\";
        if (get((base + "LineWidth").c_str(), flag)) p->width = static_cast<std::int16_t>(Decimal(v));
        if (get((base + "LineStyle").c_str(), flag)) p->extra = static_cast<std::uint32_t>(Decimal(v));
        if (get((base + "Color").c_str(), flag)) p->colour = static_cast<std::uint32_t>(Decimal(v));
        if (get((base + "Pattern").c_str(), flag)) p->pattern = static_cast<std::uint32_t>(Decimal(v));
    };
    pen("LinePen", &s->linePen, kShapeStyleLinePen);
    pen("Pen", &s->regionPen, kShapeStyleRegionPen);
    if (get("\\DefaultStyles\\Brush\\Pattern", kShapeStyleBrush))
        s->brush.pattern = static_cast<std::uint32_t>(Decimal(v));
    if (get("\\DefaultStyles\\Brush\\Forecolor", kShapeStyleBrush))
        s->brush.foreColour = static_cast<std::uint32_t>(Decimal(v));
    if (get("\\DefaultStyles\\Brush\\Backcolor", kShapeStyleBrush))
        s->brush.backColour = static_cast<std::uint32_t>(Decimal(v));
    SymbolStyle& y = s->symbol;
    const std::uint8_t sym = kShapeStyleSymbol;
    if (get("\\DefaultStyles\\Symbol\\Type", sym)) y.kind = static_cast<std::uint8_t>(Decimal(v));
    if (get("\\DefaultStyles\\Symbol\\Pointsize", sym)) y.size = static_cast<std::int16_t>(Decimal(v));
    if (get("\\DefaultStyles\\Symbol\\Color", sym)) y.colour = static_cast<std::uint32_t>(Decimal(v));
    if (get("\\DefaultStyles\\Symbol\\Code", sym)) y.shape = static_cast<std::int16_t>(Decimal(v));
    if (get("\\DefaultStyles\\Symbol\\Font\\Description", sym))
        StrCopyBounded(y.fontName, v, sizeof y.fontName);
    bool style = false;
    // Either half may be missing and then counts as 0: an ExtStyle of 2 alone gives 512. With
    // neither, the flags the caller passed stay.
    std::int32_t low = 0, high = 0;
    if (get("\\DefaultStyles\\Symbol\\Font\\Style", sym)) {
        low = Decimal(v);
        style = true;
    }
    if (get("\\DefaultStyles\\Symbol\\Font\\ExtStyle", sym)) {
        high = Decimal(v);
        style = true;
    }
    if (style) y.fontFlags = static_cast<std::uint32_t>(low + 256 * high);
    if (get("\\DefaultStyles\\Symbol\\Font\\Rotation", sym)) {
        double degrees = std::strtod(v, nullptr);
        // Whole turns are taken off first, which keeps the tenths within 16 bits: 405.5 degrees
        // becomes 45.5 and is stored as 455. A negative angle stays negative, so -90 gives -900.
        y.rotation = static_cast<std::int16_t>(std::lround(std::fmod(degrees, 360.0) * 10.0));
    }
    if (get("\\DefaultStyles\\Symbol\\Bitmap\\Name", sym))
        StrCopyBounded(y.bitmapName, v, sizeof y.bitmapName);
    // A missing key leaves the bit as it was; a value other than TRUE clears it.
    auto bit = [&](const char* key, std::uint32_t mask) {
        if (!get(key, sym)) return;
        if (StrEqualNoCase(v, "TRUE"))
            y.bitmapStyle |= mask;
        else
            y.bitmapStyle &= ~mask;
    };
    bit("\\DefaultStyles\\Symbol\\Bitmap\\OverrideColor", 2);
    bit("\\DefaultStyles\\Symbol\\Bitmap\\Transparent", 1);
    bit("\\DefaultStyles\\Symbol\\Bitmap\\NativeSize", 8);
    return 1;
}

// Returns 2 for UTF-8 and 1 for another known character set. Only 1 fills *charset, so a caller
// must look at the result before using it. A file that is missing, unreadable or of an unknown
// name gives 0.
int ShapefileCpgCharset(const char* shapefilePath, int* charset) {
    char path[kPathSize];
    StrCopyBounded(path, shapefilePath ? shapefilePath : "", sizeof path);
    PathSetExtension(path, ".cpg");
    char found[kPathSize];
    if (!PathFileExists(path, kFileKindAnyName)) {
        if (!PathFindCase(path, found, sizeof found)) return 0;
        StrCopyBounded(path, found, sizeof path);
    }
    char text[64] = {};
    FileHandle f = FileNewHandleAny(path, kFileKindAnyName);
    if (f <= 0) return 0;
    std::int32_t n = 0;
    if (FileOpen(f, kFileAccessRead, nullptr) >= 0) {
        // At most 63 bytes are read, which leaves room for the closing zero.
        n = FileRead(f, text, sizeof text - 1);
        FileClose(f);
    }
    // The handle is given back whether or not the file could be opened.
    FileRelease(f);
    // A failed read may give a negative count, which is taken as an empty text and matches no name
    // below.
    text[n > 0 ? n : 0] = '\0';
    // The name without white space, in upper case and without separators.
    std::string name;
    for (char* p = text; *p; ++p) {
        // isalnum and toupper are undefined for negative values, which a plain char above 127 may
        // have.
        unsigned char ch = static_cast<unsigned char>(*p);
        // Spellings of one name fall together: "ISO-8859-1" becomes ISO88591, and "Windows-1252"
        // with a line end becomes WINDOWS1252.
        if (std::isalnum(ch)) name += static_cast<char>(std::toupper(ch));
    }
    if (name == "UTF8" || name == "65001") return 2;
    struct Known {
        const char* cpg;
        const char* set;
    } const kKnown[] = {
        {"1252", "WindowsLatin1"},     {"CP1252", "WindowsLatin1"},   {"WINDOWS1252", "WindowsLatin1"},
        {"ANSI1252", "WindowsLatin1"}, {"1250", "WindowsLatin2"},     {"CP1250", "WindowsLatin2"},
        {"1251", "WindowsCyrillic"},   {"CP1251", "WindowsCyrillic"}, {"1253", "WindowsGreek"},
        {"1254", "WindowsTurkish"},    {"1255", "WindowsHebrew"},     {"1256", "WindowsArabic"},
        {"1257", "WindowsBalticRim"},  {"88591", "ISO8859_1"},        {"ISO88591", "ISO8859_1"},
        {"LATIN1", "ISO8859_1"},       {"88592", "ISO8859_2"},        {"ISO88592", "ISO8859_2"},
        {"88595", "ISO8859_5"},        {"ISO88595", "ISO8859_5"},     {"88597", "ISO8859_7"},
        {"ISO88597", "ISO8859_7"},     {"88599", "ISO8859_9"},        {"ISO88599", "ISO8859_9"},
        {"437", "CodePage437"},        {"OEM437", "CodePage437"},     {"850", "CodePage850"},
        {"OEM850", "CodePage850"},     {"852", "CodePage852"},
    };
    for (const Known& k : kKnown) {
        // The whole name must match, so a new spelling needs its own entry, in upper case and
        // without separators.
        if (name == k.cpg) {
            // A known name for which CsFromName has no code is treated like an unknown one, and
            // *charset is left alone.
            int code = CsFromName(k.set);
            if (code < 0) return 0;
            *charset = code;
            return 1;
        }
    }
    return 0;
}
